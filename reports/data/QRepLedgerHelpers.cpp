/*
 * Looks up single texts for the accounting reports. Two private lookups carry most of the work:
 * FirstText reads a table held by ledger::dmL, and DocumentValue finds a table by its file name in
 * the report database. The public functions choose table, field and key, and test LedgerOpen
 * before anything dereferences dmL. Address fields and the agenda of a series come from dmL's own
 * lookup methods instead, and the company's address line from data::CurrentFirma.
 */
#include "reports/data/QRepLedgerHelpers.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "reports/data/QRepRun.h"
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
    // The table object supplies only its database and name. The rows come from a separate
    // statement, so a filter or index set on the object has no influence on the answer.
    db::Database* database = table.Database();
    if (!database || !database->isOpen())
        return {};
    const QString name = database->findTable(table.TableName());
    if (name.isEmpty())
        return {};
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(name).raw(u" where "_s).ident(keyField).raw(u" in ("_s);
    // Keys must hold at least one value, because an empty list would leave "in ()" in the
    // statement. Two keys give "in (k1, k2)", both bound.
    for (int i = 0; i < keys.size(); ++i) {
        if (i > 0)
            q.raw(u", "_s);
        q.value(keys.at(i));
    }
    // Only the first row is read, so the key column's sort order decides between several matches,
    // not the order of keys.
    q.raw(u") order by "_s).ident(keyField);
    db::Statement st = database->prepare(q);
    return st.next() ? st.text(0) : QString();
}

// The pointer is tested first, so the call is never made through a null dmL.
bool LedgerOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen(); }

// Dereferences dmL without a test of its own, so a caller must have seen LedgerOpen answer true.
QString ColumnName(const QString& column)
{
    return FirstText(ledger::dmL->taSloupce, u"Nazev"_s, u"Sloupec"_s, {column});
}

QString AddressField(const QString& firma, const QString& field)
{
    return LedgerOpen() ? ledger::dmL->LookupAdresyField(firma, field) : QString();
}

// The first value of Field in the company table Table (of the shared part)
// where every key field equals its value; null when no row matches.
QVariant DocumentValue(const QString& table, const QString& field, const QStringList& keys, const QVariantList& values)
{
    if (!LedgerOpen())
        return {};
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return {};
    db::Database& database = *company;
    const QString name = database.findTable(table);
    if (name.isEmpty())
        return {};
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(name);
    // Keys and values pair up by position and must be equally long.
    q.where(db::SqlBuilder::equals(keys, values));
    db::Statement st = database.prepare(q);
    // A missing row and a null field both end as an invalid QVariant, which callers turn into an
    // empty text or an invalid date.
    return st.next() && !st.isNull(0) ? st.value(0) : QVariant();
}

bool IsReceivableAgenda(const QString& agenda) { return agenda == u"PZ"_s || agenda == u"PF"_s || agenda == u"VF"_s; }

// Trimmed because callers compare the code exactly; "P" with trailing blanks would match no
// agenda.
QString SeriesAgenda(const QString& series)
{
    return LedgerOpen() ? ledger::dmL->LookupDoklRadyAgenda(series).trimmed() : QString();
}

}  // namespace

// Account "221100" is looked up as "221" with three blanks and as plain "221". An account whose
// first three characters are blank is answered without a query.
QString SyntheticAccountName(const QString& account)
{
    const QString su = account.left(3);
    if (!LedgerOpen() || su.trimmed().isEmpty())
        return {};
    // The synthetic row is stored as the three characters followed by three
    // blanks; data converted from older versions may lack the blanks.
    return FirstText(ledger::dmL->taRozvrh, u"Nazev"_s, u"Ucet"_s, {su + u"   "_s, su});
}

// The comparison is case-sensitive: "a" gives "Z", as does a null character.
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

// Kind C is accepted here besides J, whereas the income column is given for J alone.
QString ExpenseVatColumnName()
{
    if (!LedgerOpen())
        return {};
    const QString kind = ledger::dmL->FirmaKind();
    if (kind != u"J"_s && kind != u"C"_s)
        return {};
    return ColumnName(u"25"_s);
}

QString GetAdresaNazevByFirma(const QString& firma) { return AddressField(firma, u"Nazev"_s); }
QString GetAdresaOddeleniByFirma(const QString& firma) { return AddressField(firma, u"Oddeleni"_s); }
QString GetAdresaStatByFirma(const QString& firma) { return AddressField(firma, u"Stat"_s); }
QString GetAdresaICOByFirma(const QString& firma) { return AddressField(firma, u"ICO"_s); }
QString GetAdresaDICByFirma(const QString& firma) { return AddressField(firma, u"DIC"_s); }
QString GetAdresaFaxByFirma(const QString& firma) { return AddressField(firma, u"Fax"_s); }

// toInt answers 0 for text that is not a whole number, so "14" with blanks around it gives 14, but
// "14 x" gives 0.
int GetAdresaSplatnostByFirma(const QString& firma) { return AddressField(firma, u"Splatnost"_s).trimmed().toInt(); }

QString GetSloupecTyp(const QString& sloupec)
{
    return LedgerOpen() ? FirstText(ledger::dmL->taSloupce, u"Typ"_s, u"Sloupec"_s, {sloupec}) : QString();
}

QString GetSloupecNazev(const QString& sloupec) { return LedgerOpen() ? ColumnName(sloupec) : QString(); }

QString GetDruhTypPrijmu(const QString& druh)
{
    return LedgerOpen() ? FirstText(ledger::dmL->taDruhy, u"TypPrijmu"_s, u"Druh"_s, {druh}) : QString();
}

// The agenda of the series selects the table and its key fields. Only a bank line needs lineKey,
// since series and number are shared by the lines of one statement; the other branches ignore it.
// CPZ is searched by DoklSRada and DoklSCislo, not by DoklRada and DoklCislo. An unlisted agenda
// leaves the variant invalid, which reads as an empty text.
QString VarSymOfDocument(const QString& series, const QString& number, int lineKey)
{
    const QString agenda = SeriesAgenda(series);
    QVariant v;
    if (agenda == u"P"_s)
        v = DocumentValue(u"CPOKL.DB"_s, u"VarSym"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {series, number});
    else if (agenda == u"ID"_s)
        v = DocumentValue(u"CINTDOKL.DB"_s, u"VarSym"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {series, number});
    else if (agenda == u"B"_s)
        v = DocumentValue(u"CBANKAP.DB"_s, u"VarSym"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s},
                          {series, number, lineKey});
    else if (IsReceivableAgenda(agenda))
        v = DocumentValue(u"CPZ.DB"_s, u"VarSym"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {series, number});
    return v.toString();
}

QString DueDateTextOfDocument(const QString& series, const QString& number)
{
    if (!IsReceivableAgenda(SeriesAgenda(series)))
        return {};
    const QVariant v = DocumentValue(u"CPZ.DB"_s, u"DatumSpl"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {series, number});
    // A missing row or a null date becomes an invalid QDate here and then an empty text.
    const QDate date = v.toDate();
    return date.isValid() ? CzechDateText(date) : QString();
}

QString CompanyAddressLine()
{
    // The cast also yields null when the current object is not a TBoFirma, so one test covers both
    // cases.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (!firma)
        return {};
    // The inner trim removes the joining blank when either the street or the house number is
    // empty.
    QString line = firma->Nazev().trimmed() + u", "_s + (firma->Ulice() + u" "_s + firma->CisloPopisne()).trimmed();
    if (!firma->POBox().isEmpty())
        line = JoinAddressParts(line + u" "_s, u"P.O.Box "_s + firma->POBox(), false);
    return line + u", "_s + firma->PSC() + u" "_s + firma->Misto();
}

}  // namespace pelorn::reports
