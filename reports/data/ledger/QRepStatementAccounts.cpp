/*
 * Builds a master and detail report that shows which statement rows read each account of the
 * chart. The chart is opened as the master query, then a walk over the selected statement rows
 * writes every matching pair of account and row into a work table. The detail query joins those
 * pairs back to the statement rows and is limited to the master's account by the parameter :Ucet.
 * The pairs table must be created before the walk and filled before the detail opens.
 */
#include "reports/data/ledger/QRepLedgerReports.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TField.h"
#include "ledger/data/QLVykazCompute.h"
#include "ledger/data/QLVykazFormula.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

using namespace Qt::StringLiterals;

// Report 10203, the accounts in statement formulas: for every account of the
// chart, the statement rows whose formula reads it, "P" for the main part
// of the formula and "Z" for its part in braces.
namespace pelorn::reports::ledger {

namespace {

struct TChartAccount {
    QString Ucet, SU, AU;
};

std::vector<db::FieldDef> StatementAccountColumns()
{
    std::vector<db::FieldDef> columns;
    // The account fields reuse the chart's own definitions, so the copied values fit their
    // columns. The three names must exist in that definition, because the result of the lookup is
    // dereferenced unchecked.
    for (const db::TableDef& def : tables::TablesL())
        if (def.name.compare(u"Lrozvrh.DB"_s, Qt::CaseInsensitive) == 0)
            for (const QString& name : {u"Ucet"_s, u"SU"_s, u"AU"_s})
                columns.push_back(*def.field(name));
    for (const db::FieldDef& f : pelorn::ledger::VykazRowColumns())
        if (f.name == u"VykazId"_s || f.name == u"Radek"_s || f.name == u"Spec"_s)
            columns.push_back(f);
    columns.push_back({u"SkupinaVzorce"_s, db::FieldType::String, 1});
    return columns;
}

// The pairs of the selected statement rows and the accounts of the chart,
// one statement row per step; a stopped walk keeps the pairs found so far.
bool FillStatementAccountsTable(TrppInfo& info, db::Database& company, db::Database& work, const QString& pairs)
{
    // The chart is read into memory once because each statement row is tested against every
    // account: 200 rows and 500 accounts make 100 000 pairs, each tested on both parts of the
    // formula.
    std::vector<TChartAccount> chart;
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"Ucet"_s, u"SU"_s, u"AU"_s}).raw(u" from "_s);
        q.ident(company.requireTable(u"LROZVRH.DB"_s)).raw(u" order by "_s).ident(u"Ucet"_s);
        db::Statement st = company.prepare(q);
        while (st.next())
            chart.push_back({st.text(0), st.text(1), st.text(2)});
    }
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder rowsQuery;
    rowsQuery.raw(u"select "_s).identList({u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"Vzorec"_s}).raw(u" from "_s);
    rowsQuery.ident(company.requireTable(u"LALGORIT.DB"_s)).raw(u" t1"_s);
    if (!selection.isEmpty())
        rowsQuery.raw(u" where "_s).append(selection);
    db::SqlBuilder countQuery;
    // The count is built before the order clause is added to rowsQuery, so it covers the same
    // selection without a needless sort.
    countQuery.raw(u"select count(*) from ("_s).append(rowsQuery).raw(u") c"_s);
    rowsQuery.raw(u" order by "_s).identList({u"VykazId"_s, u"Radek"_s, u"Spec"_s});
    db::Statement rows = company.prepare(rowsQuery);

    const QStringList fields = {u"Ucet"_s, u"SU"_s, u"AU"_s, u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"SkupinaVzorce"_s};
    // All inserts share one transaction in the work database, while the statement rows are read
    // from the company.
    auto tx = work.begin();
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Probíhá příprava dat pro sestavu"_s;
    walk.Maximum = company.scalar(countQuery).toLongLong();
    walk.Step = [&](TStepWalk& w) {
        // If the rows run out before the counted number is reached, the counter jumps to the
        // maximum so that the walk ends as completed.
        if (!rows.next()) {
            w.Counter = w.Maximum;
            return true;
        }
        QString inside, outside;
        pelorn::ledger::SplitFormulaBraces(rows.text(3), inside, outside);
        for (const TChartAccount& a : chart)
            for (const auto& [part, group] : {std::pair{&outside, u"P"_s}, std::pair{&inside, u"Z"_s}})
                if (pelorn::ledger::AccountInFormula(a.Ucet.trimmed(), *part))
                    work.queue(db::SqlBuilder::insert(
                        pairs, fields, {a.Ucet, a.SU, a.AU, rows.value(0), rows.integer(1), rows.value(2), group}));
        return true;
    };
    const bool completed = StepRunner().Run(walk);
    // Commits after a stopped walk as well, which is what keeps the pairs found so far.
    tx.commit();
    if (!completed) {
        MsgBoxInfo(QString(), u"Byla přerušena příprava dat"_s);
        info.Report->MarkIncomplete();
    }
    return completed;
}

bool PrepareStatementAccountsReport(TrppInfo& info)
{
    TReportRec& report = *info.Report;
    db::Database* company = LedgerReportCompany();
    if (!company)
        return false;
    const QString pairs = NewRunWorkTable(info, u"VzorceUcty"_s, StatementAccountColumns());

    const QString name = report.Run().SourceName;
    TAuxQuery* master = CreateReportQuery(name, report, *company);
    if (!master)
        return false;
    db::SqlBuilder chart(u"select * from "_s + CompanyTableRef(*company, u"LROZVRH.DB"_s) + u" tR\r\n order by "_s +
                         Ident(u"Ucet"_s));
    if (!OpenRunQuery(info, *master, chart))
        return false;
    // The master stands as the main dataset until HandOver puts the detail in its place at the
    // end.
    info.DataSet = master;

    // The result is not tested on purpose of the flow below: a stopped walk has already marked the
    // report incomplete, and the detail then shows the pairs that were found.
    FillStatementAccountsTable(info, *company, ReportWorkDatabase(), pairs);

    TAuxQuery* detail = CreateReportQuery(name + u"P"_s, report, *company);
    if (!detail)
        return false;
    // The pairs hold the selected statement rows only: the selection needs
    // no second application here.
    const auto tp = [](const char* f) { return u"tP."_s + Ident(QString::fromLatin1(f)); };
    const auto ta = [](const char* f) { return u"tA."_s + Ident(QString::fromLatin1(f)); };
    db::SqlBuilder q(u"select "_s);
    q.raw(QStringList{tp("Ucet"), tp("SU"), tp("AU"), tp("VykazId"), tp("Radek"), tp("Spec"), tp("SkupinaVzorce"),
                      ta("Tisk"), ta("Oznaceni"), ta("Text"), ta("Vzorec"), ta("Hodnota"), ta("MinulaHodnota")}
              .join(u", "_s));
    // The statement runs on the company's connection, so the pairs table is named through
    // WorkTableRef. Spec is compared through coalesce because two nulls are not equal in SQL, and
    // rows without a Spec would otherwise lose their text and values in the join.
    q.raw(u" from "_s + WorkTableRef(*company, pairs) + u" tP left outer join "_s +
          CompanyTableRef(*company, u"LALGORIT.DB"_s) + u" tA on ("_s + tp("VykazId") + u" = "_s + ta("VykazId") +
          u") and ("_s + tp("Radek") + u" = "_s + ta("Radek") + u") and (coalesce("_s + tp("Spec") +
          u", '') = coalesce("_s + ta("Spec") + u", ''))"_s);
    q.raw(u" where "_s + tp("Ucet") + u" = :Ucet order by "_s +
          QStringList{tp("Ucet"), tp("SkupinaVzorce"), tp("VykazId"), tp("Radek"), tp("Spec")}.join(u", "_s));
    // The text holds no bound values, only the named parameter :Ucet, so it is set directly
    // instead of through SetBoundSql.
    detail->SetSQL(q.sql());
    detail->ParamByName(u"Ucet"_s).SetValue(master->FieldByName(u"Ucet"_s)->Value());
    if (!detail->OpenChecked())
        return false;
    report.CopyFieldFormats(*detail);
    info.DataSetNames << detail->Name();
    LinkDetail(info, detail, master);
    HandOver(info, detail);
    return true;
}

}  // namespace

void RegisterStatementAccountReports() { TReportTypes::Instance().Add(10203, PrepareStatementAccountsReport); }

}  // namespace pelorn::reports::ledger
