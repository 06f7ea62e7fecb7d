#include "reports/data/documents/QRepVatDuplicates.h"

#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <algorithm>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::AmountSumExpr;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

const QStringList kColumns = {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s,  u"Agenda"_s,        u"DatumDPH"_s,
                              u"TypDPH"_s,   u"VarSym"_s,    u"ParZnak"_s, u"KdyVystaveno"_s,  u"KdyUcPripad"_s,
                              u"Text"_s,     u"Druh"_s,      u"Firma"_s,   u"CastkaVlastni"_s, u"ZaklDPHz"_s,
                              u"DPHz"_s,     u"ZaklDPHs"_s,  u"DPHs"_s,    u"BezDane"_s};
const QStringList kAmounts = {u"CastkaVlastni"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s};

// The columns of the cash documents' table; the agenda as wide as the
// receivables', the designation as wide as the wider of the two.
std::vector<db::FieldDef> VatDocumentColumns()
{
    const db::TableDef& cash = DocumentsTableDef(tables::TablesC(), u"CPOKL"_s);
    const db::TableDef& pz = DocumentsTableDef(tables::TablesC(), u"CPZ"_s);
    const auto def = [](const db::TableDef& t, const QString& name) {
        for (const db::FieldDef& f : t.fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return db::FieldDef{};
    };
    std::vector<db::FieldDef> columns;
    for (const QString& c : kColumns) {
        db::FieldDef f = c == u"Agenda"_s ? def(pz, c) : def(cash, c);
        f.name = c;
        const QHash<QString, QString> receivable = {
            {u"DoklRada"_s, u"DoklSRada"_s}, {u"DoklCislo"_s, u"DoklSCislo"_s}, {u"Doklad"_s, u"DokladS"_s}};
        if (receivable.contains(c))
            f.size = std::max(f.size, def(pz, receivable.value(c)).size);
        columns.push_back(f);
    }
    return columns;
}

// One part of the union: the column expressions in the order of kColumns,
// the source and the alias whose ZpracovatDPH and DatumDPH decide.
struct TVatPart {
    QStringList Columns;
    QString From;
    const char* Alias;
};

db::SqlBuilder PartSelect(const TVatPart& part, const QString& agenda, const TrppInfo& info)
{
    db::SqlBuilder q(u"select "_s);
    for (int i = 0; i < part.Columns.size(); ++i) {
        if (i)
            q.raw(u", "_s);
        if (part.Columns.at(i).isEmpty())
            q.raw(u"cast("_s).value(agenda).raw(u" as varchar(2))"_s);
        else
            q.raw(part.Columns.at(i));
    }
    q.raw(u" from "_s + part.From + u" where "_s + Col(part.Alias, u"ZpracovatDPH"_s) + u" = "_s).value(true);
    const QString datum = Col(part.Alias, u"DatumDPH"_s);
    if (info.DateFrom.isValid())
        q.raw(u" and "_s + datum + u" >= "_s).value(info.DateFrom);
    if (info.DateTo.isValid())
        q.raw(u" and "_s + datum + u" <= "_s).value(info.DateTo);
    return q;
}

// "a.c" for every column of kColumns, with the exceptions given.
QStringList Qualified(const char* alias, const QHash<QString, QString>& exceptions = {})
{
    QStringList out;
    for (const QString& c : kColumns)
        out << exceptions.value(c, Col(alias, c));
    return out;
}

// Equal, also when both are null.
QString NullSafeEquals(const db::Database& database, const QString& a, const QString& b)
{
    return a + (database.isServer() ? u" is not distinct from "_s : u" is "_s) + b;
}

// A compared column as the groups compare it: amounts in whole hundredths,
// an unset amount as 0.
QString Compared(const db::Database& database, const char* alias, const QString& column)
{
    if (kAmounts.contains(column))
        return SqlHundredths(database, u"coalesce("_s + Col(alias, column) + u", 0)"_s);
    return Col(alias, column);
}

}  // namespace

QString BuildVatDocumentsTable(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    const std::vector<db::FieldDef> columns = VatDocumentColumns();
    const QString table = ledger::NewRunWorkTable(info, u"DPH"_s, columns);
    if (!company)
        return table;
    const auto ref = [company](const char* name) {
        return db::quoteIdentifier(company->requireTable(QString::fromLatin1(name)));
    };
    QStringList cash = Qualified("tP");
    cash[3] = QString();
    // An item of a summary document: its own dates, VAT type, text,
    // partner and amounts; the designation, symbols, dates of issue and
    // kind of its document.
    QStringList item = Qualified("tPS", {{u"Doklad"_s, Col("tPH", u"Doklad"_s)},
                                         {u"VarSym"_s, Col("tPH", u"VarSym"_s)},
                                         {u"ParZnak"_s, Col("tPH", u"ParZnak"_s)},
                                         {u"KdyVystaveno"_s, Col("tPH", u"KdyVystaveno"_s)},
                                         {u"KdyUcPripad"_s, Col("tPH", u"KdyUcPripad"_s)},
                                         {u"Druh"_s, Col("tPH", u"Druh"_s)}});
    item[3] = QString();
    const QStringList pz = Qualified("tPZ", {{u"DoklRada"_s, Col("tPZ", u"DoklSRada"_s)},
                                             {u"DoklCislo"_s, Col("tPZ", u"DoklSCislo"_s)},
                                             {u"Doklad"_s, Col("tPZ", u"DokladS"_s)},
                                             {u"CastkaVlastni"_s, Col("tPZ", u"CelkemVlastni"_s)}});
    QStringList bank =
        Qualified("tBP", {{u"Doklad"_s, Col("tB", u"Doklad"_s)}, {u"KdyVystaveno"_s, Col("tB", u"KdyVystaveno"_s)}});
    bank[3] = QString();
    QStringList internal = Qualified("tID");
    internal[3] = QString();
    const auto joined = [](const char* items, const char* itemAlias, const QString& head, const char* headAlias) {
        return items + QString::fromLatin1(" ") + QLatin1String(itemAlias) + u" join "_s + head + u" "_s +
               QLatin1String(headAlias) + u" on ("_s + Col(headAlias, u"DoklRada"_s) + u" = "_s +
               Col(itemAlias, u"DoklRada"_s) + u" and "_s + Col(headAlias, u"DoklCislo"_s) + u" = "_s +
               Col(itemAlias, u"DoklCislo"_s) + u")"_s;
    };
    db::SqlBuilder rows = PartSelect({cash, ref("CPOKL.DB") + u" tP"_s, "tP"}, u"P"_s, info);
    const TVatPart others[] = {
        {item, joined(ref("CPOKLSD.DB").toUtf8().constData(), "tPS", ref("CPOKL.DB"), "tPH"), "tPS"},
        {pz, ref("CPZ.DB") + u" tPZ"_s, "tPZ"},
        {bank, joined(ref("CBANKAP.DB").toUtf8().constData(), "tBP", ref("CBANKA.DB"), "tB"), "tBP"},
        {internal, ref("CINTDOKL.DB") + u" tID"_s, "tID"},
    };
    const QString agendas[] = {u"P"_s, QString(), u"B"_s, u"ID"_s};
    for (int i = 0; i < 4; ++i)
        rows.raw(u"\r\nunion all\r\n"_s).append(PartSelect(others[i], agendas[i], info));
    InsertRowsIntoWorkTable(*company, table, kColumns, rows);
    return table;
}

bool PrepareVatDuplicatesReport(TrppInfo& info, const QStringList& columns)
{
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    const QString table = BuildVatDocumentsTable(info);
    db::Database& work = ReportWorkDatabase();
    // The groups that occur more than once, then every document of them.
    QStringList keys, matches, order;
    for (int i = 0; i < columns.size(); ++i) {
        const QString key = u"k%1"_s.arg(i);
        keys << Compared(work, "tG", columns.at(i)) + u" as "_s + db::quoteIdentifier(key);
        // An amount is compared as a number that is never null: a plain
        // equality, which the server can match by hashing.
        if (kAmounts.contains(columns.at(i)))
            matches << Col("tD", key) + u" = "_s + Compared(work, "tA", columns.at(i));
        else
            matches << NullSafeEquals(work, Col("tD", key), Compared(work, "tA", columns.at(i)));
        order << Compared(work, "tA", columns.at(i));
    }
    QStringList grouped;
    for (int i = 0; i < columns.size(); ++i)
        grouped << Compared(work, "tG", columns.at(i));
    db::SqlBuilder q(u"select tA.* from "_s);
    q.ident(table).raw(u" tA where exists (select 1 from (select "_s + keys.join(u", "_s) + u" from "_s);
    q.ident(table).raw(u" tG group by "_s + grouped.join(u", "_s) + u" having count(*) > 1) tD where "_s +
                       matches.join(u" and "_s) + u")"_s);
    q.raw(u" order by "_s + order.join(u", "_s) + u", "_s + Col("tA", u"Doklad"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareVatDuplicatesByAmountsReport(TrppInfo& info)
{
    return PrepareVatDuplicatesReport(info, {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s});
}

bool PrepareVatDuplicatesByTypeReport(TrppInfo& info)
{
    return PrepareVatDuplicatesReport(info,
                                      {u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s});
}

bool PrepareVatDuplicatesByDateReport(TrppInfo& info)
{
    return PrepareVatDuplicatesReport(
        info, {u"DatumDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s});
}

bool PrepareVatDuplicatesByPartnerReport(TrppInfo& info)
{
    return PrepareVatDuplicatesReport(info,
                                      {u"Firma"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s});
}

bool PrepareVatDuplicatesByPartnerTypeReport(TrppInfo& info)
{
    return PrepareVatDuplicatesReport(
        info, {u"Firma"_s, u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s});
}

bool PrepareVatSummaryByKindReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    const QString table = BuildVatDocumentsTable(info);
    db::Database& work = ReportWorkDatabase();
    db::SqlBuilder q(u"select "_s);
    q.ident(u"Druh"_s);
    for (const QString& a : kAmounts)
        q.raw(u", "_s + AmountSumExpr(work, Col("tA", a)) + u" as "_s + db::quoteIdentifier(a));
    q.raw(u" from "_s).ident(table).raw(u" tA group by "_s).ident(u"Druh"_s).raw(u" order by "_s).ident(u"Druh"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace pelorn::reports::documents
