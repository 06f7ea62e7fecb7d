#include "reports/data/documents/QRepVatDuplicates.h"

#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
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

// One part of the union: the column expressions in the order of kColumns
// (an empty one the part's agenda, bound), the source, the alias whose
// ZpracovatDPH and DatumDPH decide, and the condition that joins the
// source's tables (empty for one table).
struct TVatPart {
    QStringList Columns;
    QString From;
    const char* Alias;
    QString Agenda;
    QString Join;
};

// The part's expression of a column of kColumns.
db::SqlBuilder PartColumn(const TVatPart& part, const QString& column)
{
    const QString expression = part.Columns.at(kColumns.indexOf(column));
    if (!expression.isEmpty())
        return db::SqlBuilder(expression);
    db::SqlBuilder agenda(u"cast("_s);
    agenda.value(part.Agenda).raw(u" as varchar(2))"_s);
    return agenda;
}

// The part's rows of the run's period marked for the VAT return: Select as
// the select list, Also (when not empty) as a further condition.
db::SqlBuilder PartSelect(const TVatPart& part, const db::SqlBuilder& select, const TrppInfo& info,
                          const db::SqlBuilder& also = {})
{
    db::SqlBuilder q(u"select "_s);
    q.append(select);
    q.raw(u" from "_s + part.From + u" where "_s);
    if (!part.Join.isEmpty())
        q.raw(part.Join + u" and "_s);
    q.raw(Col(part.Alias, u"ZpracovatDPH"_s) + u" = "_s).value(true);
    const QString datum = Col(part.Alias, u"DatumDPH"_s);
    if (info.DateFrom.isValid())
        q.raw(u" and "_s + datum + u" >= "_s).value(info.DateFrom);
    if (info.DateTo.isValid())
        q.raw(u" and "_s + datum + u" <= "_s).value(info.DateTo);
    if (!also.sql().isEmpty())
        q.raw(u" and "_s).append(also);
    return q;
}

// Every column of kColumns as the part gives it.
db::SqlBuilder PartColumns(const TVatPart& part)
{
    db::SqlBuilder q;
    for (int i = 0; i < kColumns.size(); ++i) {
        if (i)
            q.raw(u", "_s);
        q.append(PartColumn(part, kColumns.at(i)));
    }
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
QString Compared(const db::Database& database, const QString& column, const QString& expression)
{
    if (kAmounts.contains(column))
        return SqlHundredths(database, u"coalesce("_s + expression + u", 0)"_s);
    return expression;
}
QString Compared(const db::Database& database, const char* alias, const QString& column)
{
    return Compared(database, column, Col(alias, column));
}
// A compared column as a part gives it (an amount is always one of the
// part's columns).
db::SqlBuilder Compared(const db::Database& database, const TVatPart& part, const QString& column)
{
    if (!kAmounts.contains(column))
        return PartColumn(part, column);
    return db::SqlBuilder(Compared(database, column, part.Columns.at(kColumns.indexOf(column))));
}

// The five parts of the VAT documents: the cash documents, the items of
// cash summary documents (their own dates, VAT type, text, partner and
// amounts; the designation, symbols, dates of issue and kind of their
// document), the receivables and payables, the bank items (the statement's
// designation and date of issue) and the internal documents.
std::vector<TVatPart> VatParts(db::Database& company)
{
    const auto ref = [&company](const char* name) {
        return db::quoteIdentifier(company.requireTable(QString::fromLatin1(name)));
    };
    QStringList cash = Qualified("tP");
    cash[3] = QString();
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
    // The item and its document share the designation.
    const auto joins = [](const char* itemAlias, const char* headAlias) {
        return u"("_s + Col(headAlias, u"DoklRada"_s) + u" = "_s + Col(itemAlias, u"DoklRada"_s) + u" and "_s +
               Col(headAlias, u"DoklCislo"_s) + u" = "_s + Col(itemAlias, u"DoklCislo"_s) + u")"_s;
    };
    // A summary document has few items: they are read first. A statement
    // has many: the statements are read first, each with its items in the
    // order of their key (the engine keeps the order written).
    return {
        {cash, ref("CPOKL.DB") + u" tP"_s, "tP", u"P"_s, QString()},
        {item, ref("CPOKLSD.DB") + u" tPS join "_s + ref("CPOKL.DB") + u" tPH on "_s + joins("tPS", "tPH"), "tPS",
         u"P"_s, QString()},
        {pz, ref("CPZ.DB") + u" tPZ"_s, "tPZ", QString(), QString()},
        {bank, ref("CBANKA.DB") + u" tB cross join "_s + ref("CBANKAP.DB") + u" tBP"_s, "tBP", u"B"_s,
         joins("tBP", "tB")},
        {internal, ref("CINTDOKL.DB") + u" tID"_s, "tID", u"ID"_s, QString()},
    };
}

// The union of the parts, each selecting Select(part) and restricted by
// Also(part) (when not empty).
template <typename SelectFn, typename AlsoFn>
db::SqlBuilder VatUnion(const std::vector<TVatPart>& parts, const TrppInfo& info, SelectFn select, AlsoFn also)
{
    db::SqlBuilder rows;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            rows.raw(u"\r\nunion all\r\n"_s);
        rows.append(PartSelect(parts[i], select(parts[i]), info, also(parts[i])));
    }
    return rows;
}

// Writes the rows of the company's query Rows, few out of many read, into
// the work table (columns Names). A server plans a plain query over several
// of its processes and an INSERT ... SELECT over one: there the rows are
// read and written back in one unit of work.
void WriteFewRows(db::Database& company, const QString& table, const QStringList& names, const db::SqlBuilder& rows)
{
    if (!company.isServer()) {
        InsertRowsIntoWorkTable(company, table, names, rows);
        return;
    }
    db::Database& work = ReportWorkDatabase();
    db::Statement st = company.prepare(rows);
    const QString insert = db::SqlBuilder::insert(table, names, QVariantList(names.size())).sql();
    auto tx = work.begin();
    while (st.next()) {
        QVariantList values;
        for (int i = 0; i < st.columnCount(); ++i)
            values << st.value(i);
        work.queue(insert, values);
    }
    tx.commit();
}

// The company reaches the work tables in one statement.
bool WorkReachable(db::Database& company)
{
    return &company == &ReportWorkDatabase() || company.attachedSchemas().contains(ReportWorkSchema());
}

// A new work table of the run with the VAT documents (as
// BuildVatDocumentsTable gives them) whose compared columns equal those of
// another one: the groups that occur more than once are found over the
// compared columns alone and kept in a work table of their own, then only
// the documents of those groups are copied. The company reaches the work
// tables.
QString BuildVatDuplicatesTable(TrppInfo& info, db::Database& company, const QStringList& columns)
{
    db::Database& work = ReportWorkDatabase();
    const std::vector<TVatPart> parts = VatParts(company);
    // The groups: a column a compared column, amounts in hundredths.
    std::vector<db::FieldDef> keyColumns;
    QStringList keys;
    const std::vector<db::FieldDef> documentColumns = VatDocumentColumns();
    for (int i = 0; i < columns.size(); ++i) {
        db::FieldDef f = documentColumns.at(std::size_t(kColumns.indexOf(columns.at(i))));
        f.name = u"k%1"_s.arg(i);
        if (kAmounts.contains(columns.at(i))) {
            // Whole hundredths, held exactly up to 2^53.
            f.type = db::FieldType::Float;
            f.size = 1;
        }
        keyColumns.push_back(f);
        keys << f.name;
    }
    const QString groups = NewWorkTableName(u"DPHSk"_s);
    {
        db::TableDef def;
        def.name = groups;
        def.fields = keyColumns;
        db::IndexDef key;
        key.name = u"Klic"_s;
        key.fields = keys;
        def.indexes.push_back(key);
        work.createTable(def);
        ledger::KeepRunWorkTable(info, work, groups);
    }
    const QString groupsRef = ledger::WorkTableRef(company, groups);
    db::SqlBuilder all = VatUnion(
        parts, info,
        [&](const TVatPart& part) {
            db::SqlBuilder s;
            for (int i = 0; i < columns.size(); ++i) {
                if (i)
                    s.raw(u", "_s);
                s.append(Compared(company, part, columns.at(i))).raw(u" as "_s + db::quoteIdentifier(keys.at(i)));
            }
            return s;
        },
        [](const TVatPart&) { return db::SqlBuilder(); });
    db::SqlBuilder found(u"select "_s);
    found.identList(keys).raw(u" from ("_s).append(all);
    found.raw(u") tU group by "_s).identList(keys).raw(u" having count(*) > 1"_s);
    WriteFewRows(company, groups, keys, found);
    if (work.isServer())
        work.exec(u"analyze "_s + db::quoteIdentifier(groups));
    // The documents of those groups.
    const QString table = ledger::NewRunWorkTable(info, u"DPH"_s, documentColumns);
    db::SqlBuilder rows = VatUnion(
        parts, info, [](const TVatPart& part) { return PartColumns(part); },
        [&](const TVatPart& part) {
            // The amounts (numbers never null) by a plain match of the
            // row, which either engine looks up once a document; the
            // other columns, which may be null, then among the groups
            // found.
            db::SqlBuilder amounts(u"("_s), found, others;
            QStringList amountKeys;
            for (int i = 0; i < columns.size(); ++i) {
                const db::SqlBuilder compared = Compared(company, part, columns.at(i));
                if (kAmounts.contains(columns.at(i))) {
                    if (!amountKeys.isEmpty())
                        amounts.raw(u", "_s);
                    amounts.append(compared);
                    amountKeys << keys.at(i);
                } else {
                    others.raw(others.sql().isEmpty() ? QString() : u" and "_s);
                    others.raw(NullSafeEquals(company, Col("tD", keys.at(i)), QString())).append(compared);
                }
            }
            if (!amountKeys.isEmpty()) {
                found.append(amounts)
                    .raw(u") in (select "_s)
                    .identList(amountKeys)
                    .raw(u" from "_s + groupsRef + u")"_s);
                if (!others.sql().isEmpty())
                    found.raw(u" and "_s);
            }
            if (!others.sql().isEmpty()) {
                found.raw(u"exists (select 1 from "_s + groupsRef + u" tD where "_s).append(others);
                for (int i = 0; i < columns.size(); ++i)
                    if (kAmounts.contains(columns.at(i)))
                        found.raw(u" and "_s + Col("tD", keys.at(i)) + u" = "_s)
                            .append(Compared(company, part, columns.at(i)));
                found.raw(u")"_s);
            }
            return found;
        });
    InsertRowsIntoWorkTable(company, table, kColumns, rows);
    return table;
}

}  // namespace

QString BuildVatDocumentsTable(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    const QString table = ledger::NewRunWorkTable(info, u"DPH"_s, VatDocumentColumns());
    if (!company)
        return table;
    const db::SqlBuilder rows = VatUnion(
        VatParts(*company), info, [](const TVatPart& part) { return PartColumns(part); },
        [](const TVatPart&) { return db::SqlBuilder(); });
    InsertRowsIntoWorkTable(*company, table, kColumns, rows);
    return table;
}

bool PrepareVatDuplicatesReport(TrppInfo& info, const QStringList& columns)
{
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    QStringList order;
    for (const QString& c : columns)
        order << Compared(work, "tA", c);
    db::Database* source = FindReportDatabase(QString());
    if (source && WorkReachable(*source)) {
        // Only the documents of the groups that occur more than once.
        const QString table = BuildVatDuplicatesTable(info, *source, columns);
        db::SqlBuilder q(u"select tA.* from "_s);
        q.ident(table).raw(u" tA order by "_s + order.join(u", "_s) + u", "_s + Col("tA", u"Doklad"_s));
        return OpenCashJournalReportQuery(info, *query, q);
    }
    // The work tables are apart from the company: every VAT document
    // copied, the groups that occur more than once found among them, then
    // every document of them.
    const QString table = BuildVatDocumentsTable(info);
    QStringList keys, matches, grouped;
    for (int i = 0; i < columns.size(); ++i) {
        const QString key = u"k%1"_s.arg(i);
        keys << Compared(work, "tG", columns.at(i)) + u" as "_s + db::quoteIdentifier(key);
        // An amount is compared as a number that is never null: a plain
        // equality, which the server can match by hashing.
        if (kAmounts.contains(columns.at(i)))
            matches << Col("tD", key) + u" = "_s + Compared(work, "tA", columns.at(i));
        else
            matches << NullSafeEquals(work, Col("tD", key), Compared(work, "tA", columns.at(i)));
        grouped << Compared(work, "tG", columns.at(i));
    }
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
