/*
 * Computes a financial statement into a work copy that belongs to the report run and opens the
 * report's query over it. The report type and the data-source name together select a statement id
 * and a row rule; the id drives the period check and the computation, while the row rule and the
 * user's selection become the condition on the copy. Balance sheets take a longer way: their rows
 * are read into memory, merged into printed lines and written to a second work table, which the
 * query then reads. The account states have to exist before the computation, because it takes
 * their table as input.
 */
#include "reports/data/ledger/QRepStatements.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/QLVykazCompute.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

using namespace Qt::Literals::StringLiterals;

namespace {

// One data-source name accepted by a report type. The pointers refer to string literals, so
// entries can be copied and returned by value without owning anything.
struct TSourceEntry {
    const char* Source;
    const char* VykazId;  // null: the balance sheet of the period's year
    TStatementRows Rows;
};

using enum TStatementRows;

// The statements of the 2003 to 2005 layouts (n is the last character of
// the id); the changes of equity and the non-profit statement take the
// source names of 2003 in type 10302 and those of 2004 later.
std::vector<TSourceEntry> YearStatementSources(char n)
{
    // Only '3' selects PrehZVK3 and VykazZSUPUNP3. For '4' and '5' the names ending in 4 apply, so
    // with '5' the source PrehZVK4 leads to the id ZK5.
    const bool first = n == '3';
    static const char* const ids3[] = {"CF3", "VU3", "VP3", "ZK3", "NV3", "FP3", "DP3"};
    static const char* const ids4[] = {"CF4", "VU4", "VP4", "ZK4", "NV4", "FP4", "DP4"};
    static const char* const ids5[] = {"CF5", "VU5", "VP5", "ZK5", "NV5", "FP5", "DP5"};
    const char* const* id = n == '3' ? ids3 : n == '4' ? ids4 : ids5;
    // VykazZSUP3 and VykazZSUZ3 share id[1] and VykazZSDP3 and VykazZSDZ3 share id[2]: each pair
    // is one statement, and its second source only adds the Tisk filter.
    return {
        {"CashFlow3", id[0], All},
        {"VykazZSUP3", id[1], NonZero},
        {"VykazZSUZ3", id[1], AbridgedNonZero},
        {"VykazZSDP3", id[2], NonZero},
        {"VykazZSDZ3", id[2], AbridgedNonZero},
        {first ? "PrehZVK3" : "PrehZVK4", id[3], NonZero},
        {first ? "VykazZSUPUNP3" : "VykazZSUPUNP4", id[4], NonZero},
        {"FinAn3", id[5], All},
        {"PDPPO3", id[6], All},
    };
}

// A source name is unique within its type but not across types: AlgoritmyRozvahaP3 means RP3 in
// 10303, RP4 in 10305 and an id chosen by year in 10307. The lookup therefore needs both the type
// and the name. An unknown type gives an empty list, which ends as an empty statement id.
std::vector<TSourceEntry> SourcesOfType(int reportType)
{
    switch (reportType) {
        case 10300:
            return {{"AlgoritmyRozvahaP", "RP", All},
                    {"AlgoritmyRozvahaZ", "RZ", All},
                    {"AlgoritmyRozvahaP2", "RP2", All},
                    {"AlgoritmyRozvahaZ2", "RZ2", All}};
        case 10303:
            return {{"AlgoritmyRozvahaP3", "RP3", All},
                    {"AlgoritmyRozvahaZ3", "RP3", Abridged},
                    {"AlgoritmyRozvahaPUNP3", "NR3", All}};
        case 10305:
            return {{"AlgoritmyRozvahaP3", "RP4", All},
                    {"AlgoritmyRozvahaZ3", "RP4", Abridged},
                    {"AlgoritmyRozvahaPUNP4", "NR4", All}};
        case 10307:
            // The null id leaves the choice to BalanceSheetIdForYear, so the full and the abridged
            // source switch to the new layout together. The third source keeps its id whatever the
            // year.
            return {{"AlgoritmyRozvahaP3", nullptr, All},
                    {"AlgoritmyRozvahaZ3", nullptr, Abridged},
                    {"AlgoritmyRozvahaPUNP4", "NR5", All}};
        case 10301:
            return {{"VykazZSP", "VP", All},   {"VykazZSZ", "VZ", All},   {"CashFlow", "CF", All},
                    {"FinAnZ", "FAZ", All},    {"FinAnP", "FAP", All},    {"VykazZSP2", "VP2", All},
                    {"VykazZSZ2", "VZ2", All}, {"CashFlow2", "CF2", All}, {"FinAnZ2", "FZ2", All},
                    {"FinAnP2", "FP2", All},   {"KRoz2", "KR2", All},     {"ZK2", "ZK2", All}};
        case 10302:
            return YearStatementSources('3');
        case 10304:
            return YearStatementSources('4');
        case 10306:
            return YearStatementSources('5');
        default:
            return {};
    }
}

// These types go through the merge of gross and adjustment rows. A balance sheet type left out
// here would print its "B" and "K" rows as separate lines straight from the copy.
bool IsBalanceSheetType(int reportType)
{
    return reportType == 10300 || reportType == 10303 || reportType == 10305 || reportType == 10307;
}

// "(Field > 0.00001) or (Field < -0.00001)" for both values, the bounds bound.
db::SqlBuilder NonZeroCondition()
{
    // The band around zero absorbs floating-point residue: 0.000004 counts as zero, 0.01 and -0.01
    // do not. One value outside the band is enough, so a row with 0 now and 500 in the previous
    // period still prints. A null value satisfies neither comparison.
    db::SqlBuilder b;
    b.raw(u"("_s);
    const char* glue = "";
    for (const QString& field : {u"Hodnota"_s, u"MinulaHodnota"_s}) {
        b.raw(QLatin1String(glue)).raw(u"("_s).ident(field).raw(u" > "_s).value(0.00001).raw(u") or ("_s);
        b.ident(field).raw(u" < "_s).value(-0.00001).raw(u")"_s);
        glue = " or ";
    }
    b.raw(u")"_s);
    return b;
}

db::SqlBuilder FieldEquals(const QString& field, const QVariant& value)
{
    db::SqlBuilder b;
    b.raw(u"("_s).ident(field).raw(u" = "_s).value(value).raw(u")"_s);
    return b;
}

// The statement's rows of the copy table that the report prints.
db::SqlBuilder PrintedRowsCondition(const TStatementSource& source, const db::SqlBuilder& selection)
{
    // Up to four parts joined by "and". For VykazZSUZ3 in type 10302 they are VykazId = VU3, Tisk
    // set, the user's selection and the non-zero test; for a source with the rule All only the id
    // and the selection remain.
    db::SqlBuilder condition = FieldEquals(u"VykazId"_s, source.VykazId);
    if (source.Rows == Abridged || source.Rows == AbridgedNonZero)
        condition = db::SqlBuilder::combine(condition, u"and"_s, FieldEquals(u"Tisk"_s, true));
    condition = db::SqlBuilder::combine(condition, u"and"_s, selection);
    if (source.Rows == NonZero || source.Rows == AbridgedNonZero)
        condition = db::SqlBuilder::combine(condition, u"and"_s, NonZeroCondition());
    return condition;
}

// The sort order is part of the result: MergeBalanceSheetRows looks only at neighbouring rows, and
// ordering by statement, line and Spec puts the "B" row of a line ahead of its "K" row.
std::vector<TStatementRow> ReadStatementRows(db::Database& work, const QString& table, const db::SqlBuilder& condition)
{
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"Oznaceni"_s, u"Text"_s, u"Vzorec"_s, u"Hodnota"_s,
                    u"MinulaHodnota"_s})
        .raw(u" from "_s)
        .ident(table)
        .where(condition)
        .raw(u" order by "_s)
        .identList({u"VykazId"_s, u"Radek"_s, u"Spec"_s});
    std::vector<TStatementRow> rows;
    db::Statement st = work.prepare(q);
    while (st.next()) {
        TStatementRow r;
        // The column indexes follow the select list above, so a column inserted there shifts the
        // ones after it.
        r.VykazId = st.text(0);
        r.Radek = st.integer(1);
        r.Spec = st.text(2);
        r.Oznaceni = st.text(3);
        r.Text = st.text(4);
        r.Vzorec = st.text(5);
        // A null amount becomes 0, which lets the merge add and compare without testing for nulls.
        r.Hodnota = st.isNull(6) ? 0.0 : st.value(6).toDouble();
        r.MinulaHodnota = st.isNull(7) ? 0.0 : st.value(7).toDouble();
        rows.push_back(std::move(r));
    }
    return rows;
}

// The names are in the order in which WriteBalanceSheetTable lists its values, and they have to
// match the fields defined in BalanceSheetColumns.
const QStringList& BalanceSheetColumnNames()
{
    static const QStringList names = {u"VykazId"_s, u"Radek"_s,         u"Spec"_s,   u"Oznaceni"_s,
                                      u"Text"_s,    u"Vzorec"_s,        u"Brutto"_s, u"Korekce"_s,
                                      u"Hodnota"_s, u"MinulaHodnota"_s, u"Trideni"_s};
    return names;
}

// Hodnota and MinulaHodnota are floats because ordinary rows pass on their computed values
// unrounded; Brutto and Korekce are rounded by the merge and stored as money.
std::vector<db::FieldDef> BalanceSheetColumns()
{
    using db::FieldType;
    return {{u"VykazId"_s, FieldType::String, 3}, {u"Radek"_s, FieldType::Int32, 1},
            {u"Spec"_s, FieldType::String, 1},    {u"Oznaceni"_s, FieldType::String, 8},
            {u"Text"_s, FieldType::String, 80},   {u"Vzorec"_s, FieldType::String, 255},
            {u"Brutto"_s, FieldType::Money, 1},   {u"Korekce"_s, FieldType::Money, 1},
            {u"Hodnota"_s, FieldType::Float, 1},  {u"MinulaHodnota"_s, FieldType::Float, 1},
            {u"Trideni"_s, FieldType::String, 1}};
}

bool IsPairSpec(const QString& spec) { return spec == u"B"_s || spec == u"K"_s; }

// The balance sheet's printed lines into a work table of the run, one
// line per step; a stopped walk marks the report incomplete.
bool WriteBalanceSheetTable(TrppInfo& info, db::Database& work, const QString& table,
                            const std::vector<TBalanceSheetLine>& lines)
{
    // The inserts are built first and then run as steps. Values meet the columns by position, so a
    // new column needs a value at the same place here.
    std::vector<db::SqlBuilder> inserts;
    inserts.reserve(lines.size());
    for (const TBalanceSheetLine& l : lines)
        inserts.push_back(
            db::SqlBuilder::insert(table, BalanceSheetColumnNames(),
                                   {l.Row.VykazId, l.Row.Radek, l.Row.Spec, l.Row.Oznaceni, l.Row.Text, l.Row.Vzorec,
                                    l.Brutto, l.Korekce, l.Row.Hodnota, l.Row.MinulaHodnota, l.Trideni}));
    return RunCopySteps(info, work, u"Probíhá příprava dat pro sestavu"_s, inserts);
}

}  // namespace

// A period ending on 31.12.2007 gives RP5, one ending a day later RP8. The current date comes in
// as a parameter, so the function reads no clock itself.
QString BalanceSheetIdForYear(const QDate& datumDo, const QDate& today)
{
    const int year = datumDo.isValid() ? datumDo.year() : today.year();
    return year < 2008 ? u"RP5"_s : u"RP8"_s;
}

TStatementSource StatementSourceOf(int reportType, const QString& sourceName, const QDate& datumDo, const QDate& today)
{
    TStatementSource source;
    source.BalanceSheet = IsBalanceSheetType(reportType);
    // Type 10300 prints its zero lines; the three later balance sheet types drop them.
    source.SkipZeroLines = source.BalanceSheet && reportType != 10300;
    for (const TSourceEntry& e : SourcesOfType(reportType)) {
        // The case of the name does not matter, and the first match ends the search. Without a
        // match VykazId stays empty, and the caller passes that on to the period check.
        if (sourceName.compare(QLatin1String(e.Source), Qt::CaseInsensitive) != 0)
            continue;
        source.VykazId = e.VykazId ? QString::fromLatin1(e.VykazId) : BalanceSheetIdForYear(datumDo, today);
        source.Rows = e.Rows;
        break;
    }
    return source;
}

// One pass over the sorted rows, taking one or two of them per printed line. Example: a "B" row
// with 1000 and previous 700, followed by the "K" row of the same line with -300 and -200, gives
// Brutto 1000, Korekce -300 and the previous net amount 500.
std::vector<TBalanceSheetLine> MergeBalanceSheetRows(const std::vector<TStatementRow>& rows, bool skipZero)
{
    std::vector<TBalanceSheetLine> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TStatementRow& r = rows[i];
        TBalanceSheetLine line;
        if (!IsPairSpec(r.Spec)) {
            line.Row = r;
            line.Trideni = u"1"_s;
            // An ordinary row is tested unrounded, so an amount of 0.001 keeps it; a merged line
            // is tested after rounding.
            if (skipZero && r.Hodnota == 0 && r.MinulaHodnota == 0)
                continue;
            lines.push_back(std::move(line));
            continue;
        }
        // The gross row and the adjustment row of one line; a row without
        // its partner stands alone.
        std::vector<const TStatementRow*> pair{&r};
        // The partner has to be the very next row, with the same line number and statement id. The
        // increment of i consumes it; otherwise it would come out a second time as a lone line.
        if (i + 1 < rows.size() && IsPairSpec(rows[i + 1].Spec) && rows[i + 1].Radek == r.Radek &&
            rows[i + 1].VykazId == r.VykazId)
            pair.push_back(&rows[++i]);
        // The current amounts are kept apart by Spec, but the previous ones are simply added up:
        // an adjustment is negative, so the sum is already the net amount.
        double minula = 0;
        for (const TStatementRow* p : pair) {
            (p->Spec == u"B"_s ? line.Brutto : line.Korekce) += p->Hodnota;
            minula += p->MinulaHodnota;
        }
        // The last row supplies the key and the texts, which for a lone row is the row itself. Its
        // Hodnota comes along with the copy and is cleared, since that amount already stands in
        // Brutto or Korekce.
        line.Row = *pair.back();
        line.Row.Hodnota = 0;
        line.Row.MinulaHodnota = RoundEx(-2, minula);
        line.Brutto = RoundEx(-2, line.Brutto);
        line.Korekce = RoundEx(-2, line.Korekce);
        // Trideni is the first sort field of the printed query, so the merged lines ("0") come
        // before the ordinary ones ("1").
        line.Trideni = u"0"_s;
        if (skipZero && line.Brutto == 0 && line.Korekce == 0 && line.Row.MinulaHodnota == 0)
            continue;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Each early return happens before HandOver, so false means the query was not handed over; once
// HandOver has run, the result is true.
bool PrepareStatementReportOfType(int reportType, TrppInfo& info)
{
    TReportRunState& run = info.Report->Run();
    const TStatementSource source = StatementSourceOf(reportType, run.SourceName, info.DateTo, QDate::currentDate());
    // An unknown data source names no statement: the check says so.
    if (!CheckStatementReportPeriod(info, source.VykazId))
        return false;
    db::Database* company = LedgerRoutineCompany(info);
    if (!company)
        return false;
    db::Database& work = ReportWorkDatabase();
    TAuxQuery* query = CreateWorkQuery(info);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    // The answer is used twice, for the computation and for the "Jednotky" label, so that the
    // amounts and their caption agree.
    const bool inThousands = AskStatementsInThousands();

    // The account states of the period; a cancelled dialog prints nothing.
    const QString ucRozvrh = PrepareReportAccountStates(info, *company, StartedFromJournal(info));
    if (ucRozvrh.isEmpty())
        return false;

    // The statement's values for this run, in a copy of its rows that the
    // run drops; a failure prints nothing.
    pelorn::ledger::TComputeVykazParams params;
    params.VykazId = source.VykazId;
    params.InThousands = inThousands;
    params.UcRozvrhTable = ucRozvrh;
    params.CopyTable = NewWorkTableName(u"Vykaz"_s);
    params.Store = true;
    // The copy is registered with the run before the computation starts, so a table left by a
    // computation that fails halfway still belongs to the run.
    KeepRunWorkTable(info, work, params.CopyTable);
    pelorn::ledger::TComputeVykazResult result;
    if (!pelorn::ledger::ComputeVykaz(*company, work, params, result)) {
        MsgBoxError(QString(), result.ErrorText);
        return false;
    }

    // For a balance sheet this condition acts on single rows before the merge: a selection that
    // admits only the "B" row of a line leaves it as a line without adjustment.
    const db::SqlBuilder printed = PrintedRowsCondition(source, selection);
    db::SqlBuilder statement;
    if (source.BalanceSheet) {
        const std::vector<TBalanceSheetLine> lines =
            MergeBalanceSheetRows(ReadStatementRows(work, params.CopyTable, printed), source.SkipZeroLines);
        const QString table = NewRunWorkTable(info, u"Rozvaha"_s, BalanceSheetColumns());
        // A stopped walk prints the lines written so far, marked incomplete.
        WriteBalanceSheetTable(info, work, table, lines);
        statement.raw(u"select * from "_s).ident(table).raw(u" order by "_s);
        statement.identList({u"Trideni"_s, u"VykazId"_s, u"Radek"_s});
    } else {
        statement.raw(u"select * from "_s).ident(params.CopyTable).where(printed).raw(u" order by "_s);
        statement.identList({u"VykazId"_s, u"Radek"_s, u"Spec"_s});
    }
    if (!OpenRunQuery(info, *query, statement))
        return false;
    // The captions are added only when the query is open; a run that ended earlier has added none.
    run.LabelCaptions.emplace_back(u"Jednotky"_s, inThousands ? u"v celých tisících Kč"_s : u"v Kč"_s);
    if (info.DateTo.isValid())
        run.LabelCaptions.emplace_back(u"KeDni"_s, u"ke dni "_s + CzechDateText(info.DateTo));
    HandOver(info, query);
    return true;
}

// One routine serves all eight types. The type is captured by value, because the routine is called
// long after the loop variable has gone.
void RegisterStatementReports()
{
    for (const int type : {10300, 10301, 10302, 10303, 10304, 10305, 10306, 10307})
        TReportTypes::Instance().Add(type, [type](TrppInfo& info) { return PrepareStatementReportOfType(type, info); });
}

}  // namespace pelorn::reports::ledger
