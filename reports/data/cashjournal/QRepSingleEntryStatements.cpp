/*
 * Works out the income and expenditure statement of single-entry books and delivers it as a
 * dataset of one row. The preparing routine has the money journal built as a work table, sums its
 * S columns there and the closing operations in the company's database, then writes the eight
 * amounts into a second work table that the report's query reads. Journal and closing operations
 * are bounded by the same dates on KdyUcPripad, so the adjustments subtracted belong to the same
 * period as the sums.
 */
#include "reports/data/cashjournal/QRepSingleEntryStatements.h"

#include "foundation/FRounding.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"

namespace pelorn::reports::cashjournal {

using namespace Qt::Literals::StringLiterals;

namespace {

// The accounting date within the period; an open end is no bound.
db::SqlBuilder PeriodCondition(const QDate& from, const QDate& to)
{
    db::SqlBuilder condition;
    // The helper also needs a place for its printable text, which is dropped here.
    QString description;
    AddDateRangeCondition(u"KdyUcPripad"_s, true, true, from, to, condition, description);
    return condition;
}

}  // namespace

const QStringList& IncomeExpenditureColumns()
{
    // The order is a contract: the insert below pairs these names with its values by position.
    static const QStringList columns = {
        u"VpvProdZVS"_s, u"VpvOstPrijmy"_s, u"VpvUzavUprPrij"_s, u"VpvNakupMZ"_s,
        u"VpvMzdy"_s,    u"VpvPojistne"_s,  u"VpvProvRezie"_s,   u"VpvUzavUprVyd"_s,
    };
    return columns;
}

// The sum is taken in whole hundredths and divided once at the end, so a total of 12345 is
// returned as 123.45. Without matching rows the SQL sum is null, which coalesce turns into 0.
double SumClosingOperations(db::Database& company, const QString& typUzavOp, const QDate& from, const QDate& to)
{
    db::SqlBuilder type;
    type.raw(u"("_s).ident(u"TypUzavOp"_s).raw(u" = "_s).value(typUzavOp).raw(u")"_s);
    db::SqlBuilder q;
    q.raw(u"select coalesce("_s + SqlHundredthsSum(company, db::quoteIdentifier(u"Castka"_s)) + u", 0) from "_s);
    q.ident(company.requireTable(u"CUZAVOP.DB"_s)).raw(u" tU"_s);
    q.where(db::SqlBuilder::combine(type, u"and"_s, PeriodCondition(from, to)));
    return double(company.scalar(q).toLongLong()) / 100.0;
}

TIncomeExpenditure ComputeIncomeAndExpenditure(db::Database& company, db::Database& work, const QString& journalTable,
                                               const QDate& from, const QDate& to)
{
    const db::SqlBuilder period = PeriodCondition(from, to);
    auto sum = [&](const QStringList& columns) { return SumCashJournalColumns(work, journalTable, columns, period); };
    TIncomeExpenditure r;
    // Both closing sums must be known before the lines that subtract them. With 1000.00 in S11 and
    // 150.25 of type "P", OstPrijmy becomes 849.75 and the 150.25 stands in its own column.
    r.UzavUprPrij = SumClosingOperations(company, u"P"_s, from, to);
    r.ProdZVS = sum({u"S09"_s, u"S10"_s});
    r.OstPrijmy = RoundEx(-2, sum({u"S11"_s}) - r.UzavUprPrij);
    r.UzavUprVyd = SumClosingOperations(company, u"V"_s, from, to);
    r.NakupMZ = sum({u"S12"_s, u"S13"_s});
    r.Mzdy = sum({u"S14"_s});
    r.Pojistne = sum({u"S15"_s});
    r.ProvRezie = RoundEx(-2, sum({u"S16"_s}) - r.UzavUprVyd);
    return r;
}

bool PrepareIncomeExpenditureStatementReport(TrppInfo& info)
{
    TReportRec& report = *info.Report;
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    // The period as the condition text the template prints.
    db::SqlBuilder unused;
    AddDateRangeCondition(u"KdyUcPripad"_s, info.UseDateFrom, info.UseDateTo, info.DateFrom, info.DateTo, unused,
                          info.Description);
    const QString table = NewWorkTableName(u"Vpv"_s);
    // The report learns the name before the table is created, so a failure further down still
    // leaves it on record.
    KeepRunTable(report, work, table);
    std::vector<db::FieldDef> columns;
    for (const QString& c : IncomeExpenditureColumns())
        columns.push_back({c, db::FieldType::Money, 1});
    CreateWorkTable(work, table, columns);
    const TCashJournalBuild build = BuildCashJournalForReport(report, *company, work);
    const TIncomeExpenditure v = ComputeIncomeAndExpenditure(*company, work, build.Table, info.DateFrom, info.DateTo);
    // The row is committed before the report's query is opened on the table.
    auto tx = work.begin();
    work.exec(db::SqlBuilder::insert(
        table, IncomeExpenditureColumns(),
        {v.ProdZVS, v.OstPrijmy, v.UzavUprPrij, v.NakupMZ, v.Mzdy, v.Pojistne, v.ProvRezie, v.UzavUprVyd}));
    tx.commit();
    db::SqlBuilder q;
    q.raw(u"select * from "_s).ident(table).raw(u" t1"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace pelorn::reports::cashjournal
