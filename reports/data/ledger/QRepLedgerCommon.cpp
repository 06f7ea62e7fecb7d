/*
 * Prepares data for the ledger reports: creates work tables that belong to a run, fills or narrows
 * them with SQL and opens report queries over them. The run record carries the state between the
 * steps, namely the period, the selection filter, the main dataset and the dataset names offered
 * to the template. Work tables are registered with KeepRunWorkTable, while OpenRunQuery sets the
 * text through SetBoundSql and opens the query, after which LinkDetail and HandOver pass it on.
 * The small condition builders return SQL fragments with their values bound, to be joined into
 * larger statements. The installed prompt is the only state kept here between runs.
 */
#include "reports/data/ledger/QRepLedgerCommon.h"

#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"

namespace pelorn::reports::ledger {

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds the one pointer that the setter and the getter share. It starts as null, and nothing here
// deletes the prompt, so whoever installs it must keep it alive or set null before destroying it.
TAccountStatePrompt*& InstalledPrompt()
{
    static TAccountStatePrompt* prompt = nullptr;
    return prompt;
}

// A stored zero date (at or before 30.12.1899) is no date.
QDate SettingDate(const db::Statement& st, int column)
{
    const QDate d = st.isNull(column) ? QDate() : st.date(column);
    // The comparison is strict, so 31.12.1899 is the earliest date that counts as set; an invalid
    // date also becomes the empty one.
    return d.isValid() && d > QDate(1899, 12, 30) ? d : QDate();
}

}  // namespace

void SetAccountStatePrompt(TAccountStatePrompt* prompt) { InstalledPrompt() = prompt; }
TAccountStatePrompt* AccountStatePrompt() { return InstalledPrompt(); }

TLedgerSettings ReadLedgerSettings(db::Database& company)
{
    TLedgerSettings s;
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"DruhPS"_s, u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s, u"UcetKonecnyRozvazny"_s,
                    u"UcetZiskuAZtrat"_s, u"UcetPocatecniRozvazny"_s})
        .raw(u" from "_s)
        .ident(company.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = company.prepare(q);
    // Only the first row is read, and an empty table leaves all settings empty. The column numbers
    // follow the order of the identList above, so the two must change together.
    if (st.next()) {
        s.DruhPS = st.text(0).trimmed();
        s.SledovaneOd = SettingDate(st, 1);
        s.SledovaneDo = SettingDate(st, 2);
        s.UcetKonecnyRozvazny = st.text(3);
        s.UcetZiskuAZtrat = st.text(4);
        s.UcetPocatecniRozvazny = st.text(5);
    }
    return s;
}

db::Database* LedgerReportCompany() { return FindReportDatabase(QString()); }

db::Database* LedgerRoutineCompany(const TrppInfo& info) { return info.Report ? LedgerReportCompany() : nullptr; }

TAuxQuery* CreateWorkQuery(TrppInfo& info, const QString& suffix)
{
    return CreateReportQuery(info.Report->Run().SourceName + suffix, *info.Report, ReportWorkDatabase());
}

bool StartedFrom(const TrppInfo& info, const QString& tableName)
{
    // Preparing is tested before Run is touched, so a report outside its preparation counts as
    // started elsewhere.
    if (!info.Report || !info.Report->Preparing())
        return false;
    const TFTable* source = info.Report->Run().MarkedSource;
    return source && source->Name() == tableName;
}

QString PrepareReportAccountStates(TrppInfo& info, db::Database& company,
                                   const pelorn::ledger::TPrepareUcRozvrhParams& asked)
{
    db::Database& work = ReportWorkDatabase();
    // A copy, because the prompt may write another period into it while the caller's parameters
    // stay as they were.
    pelorn::ledger::TPrepareUcRozvrhParams params = asked;
    QString table;
    if (TAccountStatePrompt* prompt = AccountStatePrompt()) {
        // With a prompt installed, the choice of current values is left to it; the settings are
        // consulted only in the other branch.
        table = prompt->Prepare(company, work, params);
    } else {
        const TLedgerSettings s = ReadLedgerSettings(company);
        // A caller that already asked for current values keeps them; otherwise the period, the
        // filter and the tracked period from the settings decide.
        params.UseCurrentValues = params.UseCurrentValues || pelorn::ledger::CanUseCurrentUcRozvrhValues(
                                                                 params.DatumOd, params.DatumDo, params.JournalFilter,
                                                                 s.SledovaneOd, s.SledovaneDo);
        table = pelorn::ledger::PrepareUcRozvrh(company, work, params);
    }
    // Leaves before the run record is touched, so a cancelled prompt keeps the run's old period
    // and registers no table.
    if (table.isEmpty())
        return {};
    KeepRunWorkTable(info, work, table);
    info.DateFrom = params.DatumOd;
    info.DateTo = params.DatumDo;
    return table;
}

QString PrepareReportAccountStates(TrppInfo& info, db::Database& company, bool journalSelection,
                                   const QString& journalFilter)
{
    pelorn::ledger::TPrepareUcRozvrhParams params;
    params.DatumOd = info.DateFrom;
    params.DatumDo = info.DateTo;
    // A filter passed in wins. Without one, journalSelection picks the filter of the run's
    // selection, and if that is false too the states are prepared with an empty filter.
    params.JournalFilter = journalFilter.isEmpty() && journalSelection ? info.SelectionFilter : journalFilter;
    params.DruhPS = ReadLedgerSettings(company).DruhPS;
    return PrepareReportAccountStates(info, company, params);
}

QString CurrentAccountOfWindow(const TrppInfo& info)
{
    // Falls through to an empty text at each missing link: no report, not preparing, no marked
    // source, or a source without the field Ucet.
    const TFTable* chart = info.Report && info.Report->Preparing() ? info.Report->Run().MarkedSource : nullptr;
    const dataset::TField* field = chart ? chart->FindField(u"Ucet"_s) : nullptr;
    return field ? field->AsString() : QString();
}

db::SqlBuilder EitherSideOfCurrentAccount(const TrppInfo& info, const QString& alias)
{
    const QString account = CurrentAccountOfWindow(info);
    db::SqlBuilder q;
    // The account is bound twice, once for each column, so a statement that takes this condition
    // gains two placeholders.
    q.raw(u"(("_s + alias + Ident(u"UcetMD"_s) + u" = "_s).value(account).raw(u") or ("_s + alias);
    q.raw(Ident(u"UcetD"_s) + u" = "_s).value(account).raw(u"))"_s);
    return q;
}

void KeepRunWorkTable(TrppInfo& info, db::Database& work, const QString& name)
{
    // Outside a preparation nothing is registered, and the table is then not dropped with the run.
    if (info.Report && info.Report->Preparing())
        info.Report->Run().WorkTables.push_back({&work, name});
}

TSRepKontData StartRunCheckTable(TrppInfo& info, const QString& prefix)
{
    db::Database& work = ReportWorkDatabase();
    TSRepKontData state;
    state.Query = &work;
    state.FileName = NewWorkTableName(prefix);
    state.Info = info;
    // The table is created before it is registered, so the run's list does not name a table whose
    // creation failed.
    CreateCheckErrorTable(work, state.FileName);
    KeepRunWorkTable(info, work, state.FileName);
    return state;
}

void OpenSelectedRecords(TrppInfo& info, db::Database& company, dataset::TQuery& cursor, const QString& table,
                         const QStringList& orderFields)
{
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder records(u"select * from "_s);
    records.ident(company.requireTable(table)).raw(u" t1"_s).where(selection);
    QStringList order;
    // The prefix t1 must match the alias given to the table above. The order clause is always
    // written, so orderFields needs at least one name.
    for (const QString& f : orderFields)
        order << u"t1."_s + db::quoteIdentifier(f);
    records.raw(u" order by "_s + order.join(u", "_s));
    SetReportQueryStatement(cursor, records);
    cursor.Open();
}

QString NewRunWorkTable(TrppInfo& info, const QString& prefix, const std::vector<db::FieldDef>& columns)
{
    db::Database& work = ReportWorkDatabase();
    const QString name = NewWorkTableName(prefix);
    CreateWorkTable(work, name, columns);
    KeepRunWorkTable(info, work, name);
    return name;
}

QString WorkTableRef(db::Database& company, const QString& name)
{
    // The plain name serves when the company is the work database itself or has no work schema
    // attached; otherwise the schema goes in front, as the statement runs on the company's
    // connection.
    if (&company == &ReportWorkDatabase() || !company.attachedSchemas().contains(ReportWorkSchema()))
        return db::quoteIdentifier(name);
    return db::quoteIdentifier(ReportWorkSchema()) + u"."_s + db::quoteIdentifier(name);
}

QString CompanyTableRef(db::Database& company, const QString& logicalName)
{
    return db::quoteIdentifier(company.requireTable(logicalName));
}

bool RunCopySteps(TrppInfo& info, db::Database& company, const QString& action,
                  const std::vector<db::SqlBuilder>& statements)
{
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = action;
    walk.Maximum = std::int64_t(statements.size());
    walk.Step = [&](TStepWalk& w) {
        // The walk's counter is the index into the statements, so Maximum has to equal their
        // number. Each statement runs without a surrounding transaction here, which is why a
        // stopped walk leaves the earlier rows in place.
        company.exec(statements[std::size_t(w.Counter)]);
        return true;
    };
    if (StepRunner().Run(walk))
        return true;
    MsgBoxInfo(QString(), u"Byla přerušena příprava dat"_s);
    if (info.Report)
        info.Report->MarkIncomplete();
    return false;
}

bool NarrowWorkTable(db::Database& work, const QString& table, const db::SqlBuilder& condition)
{
    if (condition.isEmpty())
        return true;
    db::SqlBuilder q;
    // The case expression also removes rows for which the condition is null. For a condition such
    // as "amount > 100" and a missing amount, the test is neither true nor false, so else gives 1
    // and the row goes; a plain "not" would have kept it.
    q.raw(u"delete from "_s).ident(table).raw(u" where case when ("_s).append(condition);
    q.raw(u") then 0 else 1 end = 1"_s);
    // Only an engine error is turned into the filter message; any other exception passes on to the
    // caller.
    try {
        work.exec(q);
    } catch (const db::EngineError&) {
        MsgBoxError(QString(), u"Pro tisk sestavy nelze použít nastavený filtr"_s);
        return false;
    }
    return true;
}

void FillMonthColumn(db::Database& work, const QString& table, const QString& dateField, const QString& monthField)
{
    QDate first, last;
    {
        db::SqlBuilder range;
        range.raw(u"select min("_s).ident(dateField).raw(u"), max("_s).ident(dateField).raw(u") from "_s).ident(table);
        db::Statement st = work.prepare(range);
        // The minimum is null when the table is empty or has no dates at all, and then there is no
        // month to fill.
        if (!st.next() || st.isNull(0))
            return;
        first = st.date(0);
        last = st.date(1);
    }
    auto tx = work.begin();
    // Starting on the first of the month keeps the last month in the walk. Dates from 15.1.2024 to
    // 3.3.2024 give 1.1., 1.2. and 1.3.; stepping from the 15th would pass 3.3. before reaching
    // March. Rows without a date match no range and keep their month column unchanged.
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1)) {
        db::SqlBuilder cond;
        cond.raw(u"("_s).ident(dateField).raw(u" >= "_s).value(month).raw(u") and ("_s);
        // The last day of the month comes from the next month's first day less one, so February
        // 2024 ends on the 29th.
        cond.ident(dateField).raw(u" <= "_s).value(month.addMonths(1).addDays(-1)).raw(u")"_s);
        work.queue(db::SqlBuilder::update(table, {monthField}, {month}, cond));
    }
    tx.commit();
}

void SetBoundSql(dataset::TQuery& query, const db::SqlBuilder& statement)
{
    // Splitting at the question marks gives one part more than there are placeholders: "a = ? and
    // b = ?" yields three parts and becomes "a = :P1 and b = :P2", with P1 taking value 0. Every
    // question mark counts, even one inside a literal, so such text has to be bound.
    const QStringList parts = statement.sql().split(u'?');
    QString sql;
    for (int i = 0; i < parts.size(); ++i) {
        sql += parts.at(i);
        if (i + 1 < parts.size())
            sql += u":P"_s + QString::number(i + 1);
    }
    query.SetSQL(sql);
    for (int i = 0; i + 1 < parts.size(); ++i)
        query.ParamByName(u"P"_s + QString::number(i + 1)).SetValue(statement.values().value(i));
}

db::SqlBuilder SqlBalanceOrResultKind(const QString& expression)
{
    // The letter's text is used twice in the statement, so the expression must not hold
    // placeholders of its own. A null expression is read as empty and ends in the else branch,
    // "Z".
    const QString letter = u"substr(coalesce("_s + expression + u", ''), 1, 1)"_s;
    db::SqlBuilder b;
    // A and P give "R", N and V give "V", anything else "Z". The values must be bound in the order
    // in which their places appear in the text.
    b.raw(u"case when "_s + letter + u" in ("_s).value(u"A"_s).raw(u", "_s).value(u"P"_s).raw(u") then "_s);
    b.value(u"R"_s).raw(u" when "_s + letter + u" in ("_s).value(u"N"_s).raw(u", "_s).value(u"V"_s);
    b.raw(u") then "_s).value(u"V"_s).raw(u" else "_s).value(u"Z"_s).raw(u" end"_s);
    return b;
}

bool OpenRunQuery(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement)
{
    SetBoundSql(query, statement);
    if (!query.OpenChecked())
        return false;
    // The formats are copied after opening, when the fields of the result are known.
    info.Report->CopyFieldFormats(query);
    // Opening the same query again must not offer its name to the template twice.
    if (!info.DataSetNames.contains(query.Name()))
        info.DataSetNames << query.Name();
    return true;
}

void HandOver(TrppInfo& info, dataset::TDataSet* main)
{
    info.DataSet = main;
    // Without an installed logo hook, whatever hook the run already has stays.
    if (TemplateHooks().LogoAndLabels)
        info.Report->Run().AfterLoadHook = TemplateHooks().LogoAndLabels;
}

void LinkDetail(TrppInfo& info, dataset::TQuery* detail, dataset::TDataSet* master)
{
    info.Report->Run().DetailLinks.push_back({detail, master});
}

QStringList OtherColumns(db::Database& database, const QString& table, const QString& alias, QStringList taken)
{
    // Both sides are compared in lower case, so a taken "Ucet" also excludes a column "UCET". The
    // list came by value, and the caller's copy is not changed.
    for (QString& t : taken)
        t = t.toLower();
    QStringList columns;
    for (const db::FieldDef& f : database.tableDef(table).fields)
        if (!taken.contains(f.name.toLower()))
            columns << alias + u"."_s + db::quoteIdentifier(f.name);
    return columns;
}

db::SqlBuilder AnyAmount(const QString& alias)
{
    db::SqlBuilder any;
    for (const char* f : {"ObratMD", "ObratD", "PSMD", "PSD"}) {
        db::SqlBuilder one;
        // Half a hundredth is the limit: 0.004 counts as zero, while 0.01 and -0.01 count as
        // amounts. A null amount is read as 0.
        one.raw(u"(abs(coalesce("_s + alias + Ident(QLatin1String(f)) + u", 0)) >= "_s).value(0.005).raw(u")"_s);
        any = db::SqlBuilder::combine(any, u"or"_s, one);
    }
    return any;
}

db::SqlBuilder SyntheticWithAmounts(const QString& alias)
{
    db::SqlBuilder synthetic;
    synthetic.raw(u"(coalesce("_s + alias + Ident(u"AU"_s) + u", '') = '')"_s);
    return db::SqlBuilder::combine(AnyAmount(alias), u"and"_s, synthetic);
}

db::SqlBuilder TypeIn(const QString& alias, const QString& a, const QString& b)
{
    db::SqlBuilder q;
    // There is no coalesce here, so a row with a null type never matches, unlike in TypeCondition.
    q.raw(u"("_s + alias + Ident(u"TypUctu"_s) + u" in ("_s).value(a).raw(u", "_s).value(b).raw(u"))"_s);
    return q;
}

bool OpenAccountDetail(TrppInfo& info, TAuxQuery& detail, dataset::TDataSet& master, const db::SqlBuilder& statement)
{
    SetBoundSql(detail, statement);
    detail.ParamByName(u"Ucet"_s).SetValue(master.Active() && !master.IsEmpty() ? master.FieldByName(u"Ucet"_s)->Value()
                                                                                : QVariant(QString()));
    if (!OpenRunQuery(info, detail, statement))
        return false;
    // Reached only when the detail opened; a failure leaves the links and the main dataset as they
    // were.
    LinkDetail(info, &detail, &master);
    HandOver(info, &detail);
    return true;
}

db::SqlBuilder TypeCondition(const QString& alias, const char* op, const QString& letter)
{
    db::SqlBuilder b;
    // Reading a null type as empty matters for "<>": the test '' <> 'P' is true and keeps the row,
    // where a null comparison would drop it. Op goes into the text unquoted and must be an SQL
    // comparison operator.
    b.raw(u"(coalesce("_s + alias + db::quoteIdentifier(u"TypUctu"_s) + u", '') "_s + QLatin1String(op) + u" "_s)
        .value(letter);
    b.raw(u")"_s);
    return b;
}

}  // namespace pelorn::reports::ledger
