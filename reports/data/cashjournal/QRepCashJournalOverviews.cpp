/*
 * Builds the statements of the overviews by column, which read the company's journal directly
 * instead of a work table. A report obtains its query, lets OverviewRunCondition turn the date
 * range and the record selection into one condition, and joins shared pieces of SQL into the
 * statement it opens. The pieces rely on fixed aliases: t1 is the column register, t2 the journal
 * and t3 the kinds. VAT rows are further union parts over the same journal lines, so their select
 * lists have to follow the first part position by position. The reports with two datasets open
 * receipts first and expenses second, under a common condition.
 */
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"

#include "ledger/data/DataModL.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepLedgerHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"

namespace pelorn::reports::cashjournal {

using namespace Qt::Literals::StringLiterals;

namespace {

QString T1(const QString& field) { return u"t1."_s + db::quoteIdentifier(field); }
QString T2(const QString& field) { return u"t2."_s + db::quoteIdentifier(field); }
QString As(const QString& name) { return u" as "_s + db::quoteIdentifier(name); }
// Fields of a table, each named after itself (an ORDER BY of the statement
// then names them unambiguously).
QString Named(const char* alias, const QStringList& fields)
{
    // Named("t2", {"Druh"}) gives t2."Druh" as "Druh"; the alias tells the field apart from one of
    // the same name in a joined table.
    QStringList out;
    for (const QString& f : fields)
        out << QLatin1String(alias) + u"."_s + db::quoteIdentifier(f) + As(f);
    return out.join(u", "_s);
}

// The journal with the register of its columns; a line without a column stays.
QString JournalWithColumns(db::Database& company)
{
    // The journal is the left side of the join, so a line whose Sloupec is empty or unknown stays,
    // with null in the t1 fields. Conditions on those fields must allow for null, as
    // ColumnExclusion does with coalesce.
    return u" from "_s + db::quoteIdentifier(company.requireTable(u"CDENIK.DB"_s)) + u" t2 left outer join "_s +
           db::quoteIdentifier(company.requireTable(u"LSLOUPCE.DB"_s)) + u" t1 on ("_s + T1(u"Sloupec"_s) + u" = "_s +
           T2(u"Sloupec"_s) + u")"_s;
}

// Without the ledger's data module the kind is empty, so ShowsVatRows answers false.
QString CompanyKind() { return ledger::dmL ? ledger::dmL->FirmaKind().left(1) : QString(); }

// The VAT rows are shown for a VAT payer of kind J.
bool ShowsVatRows(bool vatPayer) { return vatPayer && CompanyKind() == u"J"_s; }

db::SqlBuilder And(const db::SqlBuilder& a, const db::SqlBuilder& b) { return db::SqlBuilder::combine(a, u"and"_s, b); }

// Opens a further dataset of a two-dataset report: registered with the run,
// its formats copied and its name offered; it becomes the main dataset.
bool OpenFurtherQuery(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement)
{
    return OpenCashJournalReportQuery(info, query, statement);
}

// One part of the union of a VAT column: the code and name of the column,
// the type, the direction and the VAT as the amount.
db::SqlBuilder VatEntriesPart(db::Database& company, const QString& code, const QString& name, const QString& typ,
                              const QString& smer, const db::SqlBuilder& condition)
{
    // The eleven columns stand in the order of the first select in PrepareColumnEntriesReport; a
    // field added there needs its counterpart here. Rozpocet is still that of the line's own
    // column, not of the VAT column.
    db::SqlBuilder q;
    q.raw(u"select "_s).append(TypedText(code, 2)).raw(As(u"Sloupec"_s) + u", "_s);
    q.append(TypedText(name, ColumnNameSize())).raw(As(u"Nazev"_s) + u", "_s);
    q.append(TypedText(typ, 2)).raw(As(u"Typ"_s) + u", "_s + T1(u"Rozpocet"_s) + u", "_s);
    q.append(TypedText(smer, 1))
        .raw(As(u"SmerPlatby"_s) + u", coalesce("_s + T2(u"DPH"_s) + u", 0)"_s + As(u"Celkem"_s) + u", "_s);
    q.raw(
        QStringList{T2(u"KdyUcPripad"_s), T2(u"Doklad"_s), T2(u"Druh"_s), T2(u"Text"_s), T2(u"Firma"_s)}.join(u", "_s));
    q.raw(JournalWithColumns(company));
    // The direction keeps receipts out of the expense VAT and the reverse. Lines without VAT are
    // not filtered out and give a row with amount 0.
    q.where(And(condition, DirectionCondition(smer)));
    return q;
}

bool PrepareColumnIncomeExpense(TrppInfo& info, bool daily)
{
    TReportRec& report = *info.Report;
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    const QString incomeName = daily ? u"SloupceVyvojPVDenPrijmy"_s : u"SloupcePrehlPVSPrijem"_s;
    const QString expenseName = daily ? u"SloupceVyvojPVDenVydaje"_s : u"SloupcePrehlPVSVydaje"_s;
    TAuxQuery* income = CreateReportQuery(incomeName, report, *company);
    if (!income)
        return false;
    // OverviewRunCondition is called just once, for the income query, because it also enters the
    // date range into info.
    db::SqlBuilder condition = OverviewRunCondition(info, income);
    TAuxQuery* expense = CreateReportQuery(expenseName, report, *company);
    if (!expense)
        return false;
    // The expense query needs the record selection applied to it as well, but the condition this
    // yields is dropped: both statements use the one built above.
    db::SqlBuilder unused;
    ApplyReportSelection(info, expense, unused);
    condition =
        And(And(condition, ColumnExclusion(CompanyKeepsDoubleEntryBooks())), OpeningBalanceExclusion(OverviewDruhPS()));
    const bool vatPayer = CompanyIsVatPayer();

    auto statement = [&](const QString& smer) {
        db::SqlBuilder q;
        // The daily variant sums the whole Celkem, VAT included, into one row per day, and so
        // needs no VAT part.
        if (daily) {
            q.raw(u"select "_s + T2(u"KdyUcPripad"_s) + u", "_s +
                  AmountSumExpr(*company, u"coalesce("_s + T2(u"Celkem"_s) + u", 0)"_s) + As(u"Celkem"_s));
            q.raw(JournalWithColumns(*company));
            q.where(And(condition, DirectionCondition(smer)));
            q.raw(u" group by "_s + T2(u"KdyUcPripad"_s) + u" order by "_s + T2(u"KdyUcPripad"_s));
            return q;
        }
        // Each line's net amount in its column, its VAT in "18" (receipts) or
        // "25" (expenses); then the sums of the direction per column.
        db::SqlBuilder lines;
        lines.raw(u"select "_s + T1(u"Sloupec"_s) + u", "_s + T1(u"Nazev"_s) + u", "_s + T2(u"SmerPlatby"_s) + u", "_s +
                  ColumnAmountExpr(vatPayer) + As(u"Celkem"_s));
        lines.raw(JournalWithColumns(*company));
        lines.where(And(condition, DirectionCondition(smer)));
        // A receipt of 121 with VAT 21 in column "07" gives 100 under "07" from the first part and
        // 21 under "18" from this one, so the two still add up to 121. The payer flag alone
        // decides here; the company's kind, which ShowsVatRows tests, plays no part.
        if (vatPayer) {
            const bool receipt = smer == u"P"_s;
            lines.raw(u" union all select "_s).append(TypedText(receipt ? u"18"_s : u"25"_s, 2));
            lines.raw(As(u"Sloupec"_s) + u", "_s);
            lines.append(TypedText(receipt ? IncomeVatColumnName() : ExpenseVatColumnName(), ColumnNameSize()));
            lines.raw(As(u"Nazev"_s) + u", "_s + T2(u"SmerPlatby"_s) + u", coalesce("_s + T2(u"DPH"_s) + u", 0)"_s +
                      As(u"Celkem"_s));
            lines.raw(JournalWithColumns(*company));
            lines.where(And(condition, DirectionCondition(smer)));
        }
        q.raw(u"select "_s + QStringList{db::quoteIdentifier(u"Sloupec"_s), db::quoteIdentifier(u"Nazev"_s),
                                         db::quoteIdentifier(u"SmerPlatby"_s)}
                                 .join(u", "_s));
        q.raw(u", "_s + AmountSumExpr(*company, db::quoteIdentifier(u"Celkem"_s)) + As(u"Celkem"_s));
        q.raw(u" from ("_s).append(lines).raw(u") u group by "_s);
        // Nazev is grouped as well, so the VAT joins the lines booked directly to column 18 or 25
        // only if the names agree too.
        q.identList({u"Sloupec"_s, u"Nazev"_s, u"SmerPlatby"_s});
        q.append(db::SqlBuilder::orderBy({u"Sloupec"_s, u"Nazev"_s, u"SmerPlatby"_s}, {false, false, false}));
        return q;
    };
    // The order counts: the dataset opened last becomes the main one, which is the expense query.
    // If the income query does not open, the expense query is not tried.
    if (!OpenFurtherQuery(info, *income, statement(u"P"_s)))
        return false;
    return OpenFurtherQuery(info, *expense, statement(u"V"_s));
}

}  // namespace

// --- the family's pieces ------------------------------------------------------------------

QString ColumnAmountExpr(bool vatPayer)
{
    // Each field has its own coalesce, since a null DPH would otherwise make the whole difference
    // null and lose the amount. The outer brackets let callers place the result inside a larger
    // expression.
    const QString celkem = u"coalesce("_s + T2(u"Celkem"_s) + u", 0)"_s;
    return vatPayer ? u"("_s + celkem + u" - coalesce("_s + T2(u"DPH"_s) + u", 0))"_s : celkem;
}

QString AmountSumExpr(const db::Database& database, const QString& expression)
{
    // Amounts are added up in hundredths and divided once at the end, which keeps binary fractions
    // from piling up: 10.10 and 20.20 become 3030, then 30.30. The coalesce makes the sum of no
    // rows 0 instead of null.
    return u"(cast(coalesce("_s + SqlHundredthsSum(database, u"("_s + expression + u")"_s) +
           u", 0) as double precision) / 100)"_s;
}

QString ColumnSumsExpr(const db::Database& database, bool vatPayer)
{
    // Celkem includes the VAT here, unlike in ColumnAmountExpr. A company that takes no VAT still
    // gets a DPH column, a typed zero, so the number and types of the columns don't depend on the
    // company.
    return AmountSumExpr(database, u"coalesce("_s + T2(u"Celkem"_s) + u", 0)"_s) + As(u"Celkem"_s) + u", "_s +
           (vatPayer ? AmountSumExpr(database, u"coalesce("_s + T2(u"DPH"_s) + u", 0)"_s)
                     : u"cast(0 as double precision)"_s) +
           As(u"DPH"_s);
}

db::SqlBuilder DirectionCondition(const QString& smerPlatby, const char* alias)
{
    db::SqlBuilder b;
    // A line with a null SmerPlatby meets neither direction, as a comparison with null is not
    // true. The brackets keep the term whole when it is combined with others.
    b.raw(u"("_s + QLatin1String(alias) + u"."_s + db::quoteIdentifier(u"SmerPlatby"_s) + u" = "_s)
        .value(smerPlatby)
        .raw(u")"_s);
    return b;
}

db::SqlBuilder ColumnExclusion(bool doubleEntry, const char* alias)
{
    db::SqlBuilder b;
    // Double-entry books get an empty condition. Otherwise columns of type "X" are left out, while
    // a line without a column stays: its null Typ is read as '', whereas null <> 'X' would drop
    // it.
    if (!doubleEntry)
        b.raw(u"(coalesce("_s + QLatin1String(alias) + u"."_s + db::quoteIdentifier(u"Typ"_s) + u", '') <> "_s)
            .value(u"X"_s)
            .raw(u")"_s);
    return b;
}

QString OverviewDruhPS() { return ledger::dmL ? ledger::dmL->FirmaString(u"DruhPS"_s) : QString(); }

db::SqlBuilder OverviewRunCondition(TrppInfo& info, dataset::TDataSet* query)
{
    // The date range reaches the condition only by way of info, so it has to be entered before
    // ApplyReportSelection reads info. The call changes info, so a second one in the same run
    // would enter the range again.
    AddDateRangeCondition(u"KdyUcPripad"_s, info.UseDateFrom, info.UseDateTo, info.DateFrom, info.DateTo,
                          info.PeriodSql, info.Description);
    db::SqlBuilder condition;
    ApplyReportSelection(info, query, condition);
    return condition;
}

db::SqlBuilder OpeningBalanceExclusion(const QString& druhPS, const char* alias)
{
    const QString druh = u"coalesce("_s + QLatin1String(alias) + u"."_s + db::quoteIdentifier(u"Druh"_s) + u", '')"_s;
    db::SqlBuilder b;
    // A company without an opening-balance kind keeps every line: its kind
    // is compared with an empty text, never with null.
    b.raw(u"(("_s + druh + u" <> "_s).value(StoredText(druhPS)).raw(u") or ("_s + druh + u" = ''))"_s);
    return b;
}

db::SqlBuilder TypedText(const QString& value, int size)
{
    db::SqlBuilder b;
    // The cast gives a bound constant a definite type, which the parts of a union have to agree
    // on. A null text is bound as an empty one, so the column holds no null.
    b.raw(u"cast("_s).value(value.isNull() ? u""_s : value).raw(u" as varchar("_s + QString::number(size) + u"))"_s);
    return b;
}

// The names of the VAT columns are cast to the length of the register's Nazev, so they share a
// union column with it.
int ColumnNameSize() { return CompanyFieldSize(u"LSLOUPCE"_s, u"Nazev"_s); }

// --- the overviews by column ----------------------------------------------------------------

bool PrepareColumnEntriesReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    const db::SqlBuilder condition = OverviewRunCondition(info, query);
    const bool vatPayer = CompanyIsVatPayer();
    db::SqlBuilder q;
    q.raw(u"select "_s + Named("t1", {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s, u"Rozpocet"_s}) + u", "_s +
          Named("t2", {u"SmerPlatby"_s}));
    q.raw(u", "_s + ColumnAmountExpr(vatPayer) + As(u"Celkem"_s) + u", "_s);
    q.raw(Named("t2", {u"KdyUcPripad"_s, u"Doklad"_s, u"Druh"_s, u"Text"_s, u"Firma"_s}));
    q.raw(JournalWithColumns(*company));
    q.where(condition);
    if (ShowsVatRows(vatPayer)) {
        // "union all" matters: a plain union would merge equal rows, and two identical entries of
        // one day would count once.
        q.raw(u" union all "_s)
            .append(VatEntriesPart(*company, u"18"_s, IncomeVatColumnName(), u"OP"_s, u"P"_s, condition));
        q.raw(u" union all "_s)
            .append(VatEntriesPart(*company, u"25"_s, ExpenseVatColumnName(), u"OV"_s, u"V"_s, condition));
    }
    // A union can be ordered only by its result names, which is why the first select names its
    // fields through Named and As.
    q.append(
        db::SqlBuilder::orderBy({u"Typ"_s, u"Sloupec"_s, u"Nazev"_s, u"SmerPlatby"_s, u"KdyUcPripad"_s, u"Doklad"_s},
                                std::vector<bool>(6, false)));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareColumnIncomeExpenseReport(TrppInfo& info) { return PrepareColumnIncomeExpense(info, false); }

bool PrepareColumnByKindReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder condition = OverviewRunCondition(info, query);
    QString column;
    // If no column is chosen the report ends here; the query, already created but not opened, is
    // still handed over in info.
    if (!AskColumn(*company, column)) {
        info.DataSet = query;
        return false;
    }
    db::SqlBuilder chosen;
    // Comparing with the chosen column also drops the lines without one, since their t1 fields are
    // null.
    chosen.raw(u"("_s + T1(u"Sloupec"_s) + u" = "_s).value(column).raw(u")"_s);
    condition = And(condition, chosen);
    // The list serves both the grouping and the order, so it must hold every selected field that
    // is not summed. The kind's name is among them and is null for a kind missing from LDRUHY.
    const QStringList groups = {T1(u"Sloupec"_s), T1(u"Nazev"_s), T2(u"Druh"_s),
                                u"t3."_s + db::quoteIdentifier(u"Nazev"_s), T2(u"SmerPlatby"_s)};
    db::SqlBuilder q;
    q.raw(u"select "_s + T1(u"Sloupec"_s) + u", "_s + T1(u"Nazev"_s) + u", "_s + T2(u"Druh"_s) + u", t3."_s +
          db::quoteIdentifier(u"Nazev"_s) + As(u"NazevDruhu"_s) + u", "_s + T2(u"SmerPlatby"_s) + u", "_s +
          AmountSumExpr(*company, ColumnAmountExpr(CompanyIsVatPayer())) + As(u"Celkem"_s));
    q.raw(JournalWithColumns(*company) + u" left outer join "_s +
          db::quoteIdentifier(company->requireTable(u"LDRUHY.DB"_s)) + u" t3 on ("_s + T2(u"Druh"_s) + u" = t3."_s +
          db::quoteIdentifier(u"Druh"_s) + u")"_s);
    q.where(condition);
    // The separator puts "nulls first" after every field but the last, which gets its own at the
    // end.
    q.raw(u" group by "_s + groups.join(u", "_s) + u" order by "_s + groups.join(u" nulls first, "_s) +
          u" nulls first"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareColumnDailyReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    const db::SqlBuilder condition = OverviewRunCondition(info, query);
    const bool vatPayer = CompanyIsVatPayer();
    db::SqlBuilder q;
    // These are the unsummed fields of the select below, in the same order, and the grouping must
    // cover them all.
    const QStringList fields = {T1(u"Typ"_s), T2(u"SmerPlatby"_s), T1(u"Sloupec"_s), T1(u"Nazev"_s),
                                T2(u"KdyUcPripad"_s)};
    q.raw(u"select "_s + Named("t1", {u"Typ"_s}) + u", "_s + Named("t2", {u"SmerPlatby"_s}) + u", "_s +
          Named("t1", {u"Sloupec"_s, u"Nazev"_s}) + u", "_s + Named("t2", {u"KdyUcPripad"_s}) + u", "_s +
          ColumnSumsExpr(*company, vatPayer));
    q.raw(JournalWithColumns(*company));
    q.where(condition);
    q.raw(u" group by "_s + fields.join(u", "_s));
    if (ShowsVatRows(vatPayer)) {
        // Each pair adds one row per day for its VAT column. The parts are matched to the first
        // select by position, so their expressions need no names of their own.
        const std::pair<const char*, const char*> parts[] = {{"P", "18"}, {"V", "25"}};
        for (const auto& [smer, code] : parts) {
            const bool receipt = QLatin1String(smer) == u"P"_s;
            q.raw(u" union all select "_s).append(TypedText(receipt ? u"OP"_s : u"OV"_s, 2)).raw(u", "_s);
            q.append(TypedText(QString::fromLatin1(smer), 1)).raw(u", "_s);
            q.append(TypedText(QString::fromLatin1(code), 2)).raw(u", "_s);
            q.append(TypedText(receipt ? IncomeVatColumnName() : ExpenseVatColumnName(), ColumnNameSize()));
            // Celkem is 0 in a VAT row because the first part's Celkem already contains the VAT. A
            // receipt of 121 with VAT 21 gives Celkem 121 and DPH 21 in its own column, then 0 and
            // 21 in column 18, so Celkem still adds up to 121.
            q.raw(u", "_s + T2(u"KdyUcPripad"_s) + u", cast(0 as double precision), "_s +
                  AmountSumExpr(*company, u"coalesce("_s + T2(u"DPH"_s) + u", 0)"_s));
            q.raw(JournalWithColumns(*company));
            q.where(And(condition, DirectionCondition(QString::fromLatin1(smer))));
            // The other unsummed fields of this part are constants, so the day alone is enough for
            // the grouping.
            q.raw(u" group by "_s + T2(u"KdyUcPripad"_s));
        }
    }
    q.append(db::SqlBuilder::orderBy({u"Typ"_s, u"Sloupec"_s, u"Nazev"_s, u"SmerPlatby"_s, u"KdyUcPripad"_s},
                                     std::vector<bool>(5, false)));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareColumnDailyIncomeExpenseReport(TrppInfo& info) { return PrepareColumnIncomeExpense(info, true); }

}  // namespace pelorn::reports::cashjournal
