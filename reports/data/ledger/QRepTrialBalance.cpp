#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

using namespace Qt::Literals::StringLiterals;

namespace {

// The body of 2435 and 2438: the synthetic accounts with an opening balance
// or a turnover whose type passes Op Letter, ordered by account. The closed
// query stays with the run when the period is cancelled.
bool PrepareAccountBalancesReport(TrppInfo& info, const char* op, const QString& letter)
{
    db::Database* company = LedgerRoutineCompany(info);
    TAuxQuery* query = company ? CreateWorkQuery(info) : nullptr;
    if (!query)
        return false;
    const QString states = PrepareReportAccountStates(info, *company, StartedFromJournal(info));
    bool ok = false;
    if (!states.isEmpty()) {
        db::SqlBuilder sql;
        sql.raw(u"select * from "_s + Ident(states));
        sql.where(
            db::SqlBuilder::combine(SyntheticWithAmounts(QString()), u"and"_s, TypeCondition(QString(), op, letter)));
        sql.raw(u" order by "_s + Ident(u"Ucet"_s));
        ok = OpenRunQuery(info, *query, sql);
    } else if (!info.DataSetNames.contains(query->Name())) {
        info.DataSetNames << query->Name();
    }
    HandOver(info, query);
    return ok;
}

// The sum of Celkem in whole hundredths over the journal lines (joined with
// the account states by Side when given) that pass Condition.
std::int64_t JournalTotal(db::Database& company, const QString& states, const QString& side,
                          const db::SqlBuilder& condition)
{
    db::SqlBuilder q;
    q.raw(u"select coalesce("_s + SqlHundredthsSum(company, u"tD."_s + Ident(u"Celkem"_s)) + u", 0) from "_s +
          CompanyTableRef(company, u"CDENIK.DB"_s) + u" tD"_s);
    if (!side.isEmpty())
        q.raw(u" left outer join "_s + WorkTableRef(company, states) + u" tR on (tD."_s + Ident(side) + u" = tR."_s +
              Ident(u"Ucet"_s) + u")"_s);
    q.where(condition);
    return company.scalar(q).toLongLong();
}

db::SqlBuilder HasAccount(const QString& side)
{
    return db::SqlBuilder(u"(coalesce(tD."_s + Ident(side) + u", '') <> '')"_s);
}

// Report type 2436: one row of the journal's control totals over the lines
// the record selection admits, whatever their date.
bool PrepareJournalControlTotalsReport(TrppInfo& info)
{
    db::Database* company = LedgerRoutineCompany(info);
    const QString states = company ? PrepareReportAccountStates(info, *company, StartedFromJournal(info)) : QString();
    TAuxQuery* query = states.isEmpty() ? nullptr : CreateWorkQuery(info);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    // The selection's condition over the journal (the window's filter too);
    // no dataset filter goes on the one-row table.
    db::SqlBuilder sel;
    ApplyReportSelection(info, nullptr, sel);
    const auto with = [&sel](const db::SqlBuilder& c) { return db::SqlBuilder::combine(c, u"and"_s, sel); };
    const std::int64_t totals[6] = {
        JournalTotal(*company, states, QString(), with(HasAccount(u"UcetMD"_s))),
        JournalTotal(*company, states, QString(), with(HasAccount(u"UcetD"_s))),
        JournalTotal(*company, states, u"UcetMD"_s, with(TypeIn(u"tR."_s, u"N"_s, u"V"_s))),
        JournalTotal(*company, states, u"UcetD"_s, with(TypeIn(u"tR."_s, u"N"_s, u"V"_s))),
        JournalTotal(*company, states, u"UcetMD"_s, with(TypeIn(u"tR."_s, u"A"_s, u"P"_s))),
        JournalTotal(*company, states, u"UcetD"_s, with(TypeIn(u"tR."_s, u"A"_s, u"P"_s))),
    };
    const QStringList columns = {u"ObrMD"_s, u"ObrD"_s, u"VyslMD"_s, u"VyslD"_s, u"RozvMD"_s, u"RozvD"_s};
    std::vector<db::FieldDef> defs;
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i) {
        defs.push_back({columns.at(i), db::FieldType::Money, 1});
        values << double(totals[i]) / 100.0;
    }
    const QString table = NewRunWorkTable(info, u"KontrSoucty"_s, defs);
    work.exec(db::SqlBuilder::insert(table, columns, values));
    const bool ok = OpenRunQuery(info, *query, db::SqlBuilder(u"select * from "_s + Ident(table)));
    HandOver(info, query);
    return ok;
}

}  // namespace

void RegisterTrialBalanceReports()
{
    TReportTypes::Instance().Add(2435, [](TrppInfo& info) { return PrepareAccountBalancesReport(info, "<>", u"O"_s); });
    TReportTypes::Instance().Add(2438, [](TrppInfo& info) { return PrepareAccountBalancesReport(info, "=", u"O"_s); });
    TReportTypes::Instance().Add(2436, PrepareJournalControlTotalsReport);
}

}  // namespace pelorn::reports::ledger
