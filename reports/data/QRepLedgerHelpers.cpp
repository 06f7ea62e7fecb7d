#include "reports/data/QRepLedgerHelpers.h"

#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/dataset/TTable.h"

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The first Field of Table's rows where KeyField is one of Keys; empty when
// no row has one.
QString FirstText(const dataset::TTable& table, const QString& field, const QString& keyField, const QStringList& keys)
{
    db::Database* database = table.Database();
    if (!database || !database->isOpen())
        return {};
    const QString name = database->findTable(table.TableName());
    if (name.isEmpty())
        return {};
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(name).raw(u" where "_s).ident(keyField).raw(u" in ("_s);
    for (int i = 0; i < keys.size(); ++i) {
        if (i > 0)
            q.raw(u", "_s);
        q.value(keys.at(i));
    }
    q.raw(u") order by "_s).ident(keyField);
    db::Statement st = database->prepare(q);
    return st.next() ? st.text(0) : QString();
}

bool LedgerOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen(); }

QString ColumnName(const QString& column)
{
    return FirstText(ledger::dmL->taSloupce, u"Nazev"_s, u"Sloupec"_s, {column});
}

}  // namespace

QString SyntheticAccountName(const QString& account)
{
    const QString su = account.left(3);
    if (!LedgerOpen() || su.trimmed().isEmpty())
        return {};
    // The synthetic row is stored as the three characters followed by three
    // blanks; data converted from older versions may lack the blanks.
    return FirstText(ledger::dmL->taRozvrh, u"Nazev"_s, u"Ucet"_s, {su + u"   "_s, su});
}

QString BalanceOrResultKind(QChar letter)
{
    if (letter == u'A' || letter == u'P')
        return u"R"_s;
    if (letter == u'N' || letter == u'V')
        return u"V"_s;
    return u"Z"_s;
}

QString IncomeVatColumnName()
{
    if (!LedgerOpen() || ledger::dmL->FirmaKind() != u"J"_s)
        return {};
    return ColumnName(u"18"_s);
}

QString ExpenseVatColumnName()
{
    if (!LedgerOpen())
        return {};
    const QString kind = ledger::dmL->FirmaKind();
    if (kind != u"J"_s && kind != u"C"_s)
        return {};
    return ColumnName(u"25"_s);
}

}  // namespace pelorn::reports
