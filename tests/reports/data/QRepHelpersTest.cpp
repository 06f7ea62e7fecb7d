/*
 * Checks the helpers that turn a report's settings into SQL conditions, read totals and single
 * values, and fill the work tables a report prints from. The condition tests compare SQL text,
 * bound values and the Czech description without any database. The ReportHelpers tests run against
 * a program database with three known documents and a separate work database, and they read
 * message boxes back from m_boxes. Several helpers rely on global state, such as the step runner
 * and the attached work database, so the tests that set it also take it down.
 */
#include "reports/data/QRepHelpers.h"

#include "ledger/data/QLVykazy.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepStepStates.h"
#include "reports/data/QRepTypes.h"
#include "tests/reports/data/ReportsTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace pelorn::reports::test {
namespace {

TEST(ReportConditions, DateAndNumberRanges)
{
    struct Case {
        bool useFrom, useTo;
        QDate from, to;
        const char* sql;
        int values;
        const char* description;
    };
    const QDate jan1(2008, 1, 1), jan31(2008, 1, 31);
    // A bound that is switched on but has no valid date counts as absent: the fourth case asks for
    // both bounds, yet gets one placeholder, one value and the text for "do" alone. With neither
    // date the condition and the description are both empty.
    const Case cases[] = {
        {true, true, jan1, jan31, "((\"Datum\">=?)) and ((\"Datum\"<=?))", 2, "Období 1.1.2008 až 31.1.2008 (Datum)"},
        {true, false, jan1, jan31, "(\"Datum\">=?)", 1, "Období od 1.1.2008 (Datum)"},
        {false, true, jan1, jan31, "(\"Datum\"<=?)", 1, "Období do 31.1.2008 (Datum)"},
        {true, true, {}, jan31, "(\"Datum\"<=?)", 1, "Období do 31.1.2008 (Datum)"},
        {true, true, {}, {}, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        db::SqlBuilder condition;
        // The old text is there to prove that the description is replaced, even by an empty one in
        // the last case.
        QString description = QStringLiteral("staré");
        AddDateRangeCondition(QStringLiteral("Datum"), c.useFrom, c.useTo, c.from, c.to, condition, description);
        EXPECT_EQ(condition.sql(), QString::fromUtf8(c.sql));
        EXPECT_EQ(condition.values().size(), c.values);
        EXPECT_EQ(description, QString::fromUtf8(c.description));
    }
    // Joined to an existing condition with "and".
    db::SqlBuilder condition(QStringLiteral("\"Rada\" = 'FA'"));
    QString description;
    AddDateRangeCondition(QStringLiteral("Datum"), true, false, jan1, {}, condition, description);
    // Each side gets its own parentheses, so an "or" inside the earlier condition could not change
    // the meaning of the whole.
    EXPECT_EQ(condition.sql(), QStringLiteral("(\"Rada\" = 'FA') and ((\"Datum\">=?))"));
    EXPECT_EQ(condition.values(), QVariantList{jan1});

    // The number range replaces the condition; one bound alone has no outer parentheses.
    db::SqlBuilder range(QStringLiteral("x"));
    AddNumberRangeCondition(QStringLiteral("Datum"), range, {}, jan31);
    EXPECT_EQ(range.sql(), QStringLiteral("(\"Datum\"<=?)"));
    // The builder still holds the result of the previous call, so this also shows that a second
    // call starts over and does not join with "and".
    AddNumberRangeCondition(QStringLiteral("Datum"), range, jan1, jan31);
    EXPECT_EQ(range.sql(), QStringLiteral("((\"Datum\">=?)) and ((\"Datum\"<=?))"));
    AddNumberRangeCondition(QStringLiteral("Datum"), range, {}, {});
    EXPECT_TRUE(range.isEmpty());
}

TEST(ReportConditions, JoinWithComma)
{
    // An empty part brings no separator, so the result has no leading or trailing comma.
    EXPECT_EQ(JoinWithComma(QStringLiteral("Praha"), QString()), QStringLiteral("Praha"));
    EXPECT_EQ(JoinWithComma(QString(), QStringLiteral("Brno")), QStringLiteral("Brno"));
    EXPECT_EQ(JoinWithComma(QStringLiteral("Praha"), QStringLiteral("Brno")), QStringLiteral("Praha, Brno"));
    EXPECT_EQ(JoinWithComma(QString(), QString()), QString());
}

// A navigation whose selection is a plain string; an empty value means that nothing is selected.
class Navig : public TNavigSelection {
public:
    bool HasSelection() const override { return !value.isEmpty(); }
    QString SelectedValue() const override { return value; }
    QString value;
};

TEST(ReportConditions, SeriesOfTheNavigationIsBound)
{
    Navig navig;
    db::SqlBuilder condition(QStringLiteral("old"));
    QString description = QStringLiteral("Všechny záznamy");
    // Without a navigation the call returns false and still clears the earlier condition, while
    // the description keeps its text.
    EXPECT_FALSE(AddNavigSeriesCondition(nullptr, condition, description, QStringLiteral("DoklRada"),
                                         QStringLiteral("Dokladová řada %s ")));
    EXPECT_TRUE(condition.isEmpty());
    navig.value = QStringLiteral("O'N");
    EXPECT_TRUE(AddNavigSeriesCondition(&navig, condition, description, QStringLiteral("DoklRada"),
                                        QStringLiteral("Dokladová řada %s ")));
    EXPECT_EQ(condition.sql(), QStringLiteral("(\"DoklRada\"=?)"));
    // The value is bound as it stands, so its apostrophe needs no doubling and cannot end a
    // literal in the SQL.
    EXPECT_EQ(condition.values(), QVariantList{QStringLiteral("O'N")});
    // The series goes on a new line below the existing description, and the blank after %s in the
    // format is kept.
    EXPECT_EQ(description, QStringLiteral("Všechny záznamy\r\nDokladová řada O'N "));
}

// Gives each test three documents: FA 1 for 100.10, FA 2 for 250.25 and O'N 5 for 0.05. The
// expected sums, counts and highest number below follow from these rows, so a change here must be
// carried into them.
class ReportHelpers : public ReportDataTest {
protected:
    void SetUp() override
    {
        ReportDataTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function. Without
        // this check the inserts would go on with a database that was not prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddDoklad(1, QStringLiteral("FA"), 1, QDate(2008, 2, 10), 100.10);
        AddDoklad(2, QStringLiteral("FA"), 2, QDate(2008, 3, 5), 250.25);
        AddDoklad(3, QStringLiteral("O'N"), 5, QDate(2008, 3, 20), 0.05);
    }
};

TEST_P(ReportHelpers, AggregatesAndScalars)
{
    db::Database& db = programDb();
    // 100.10 + 250.25 + 0.05 = 350.40; an empty condition takes the whole table.
    EXPECT_DOUBLE_EQ(SqlSumOfField(db, QStringLiteral("Doklady"), QStringLiteral("Castka"), {}), 350.40);
    db::SqlBuilder fa;
    fa.ident(QStringLiteral("Rada")).raw(QStringLiteral(" = ")).value(QStringLiteral("O'N"));
    EXPECT_EQ(SqlRecordCount(db, QStringLiteral("Doklady"), fa), 1);
    EXPECT_DOUBLE_EQ(SqlCountOfTable(db, QStringLiteral("Doklady"), {}), 3.0);
    db::SqlBuilder none;
    none.ident(QStringLiteral("Rada")).raw(QStringLiteral(" = ")).value(QStringLiteral("XX"));
    // SQL gives null for a sum over no rows, and the helper turns it into 0.
    EXPECT_DOUBLE_EQ(SqlSumOfField(db, QStringLiteral("Doklady"), QStringLiteral("Castka"), none), 0.0);

    QVariant value;
    db::SqlBuilder noRow(QStringLiteral("select \"Text\" from \"Doklady\" where \"ID\" = 99"));
    SqlScalarValue(db, noRow, QStringLiteral("výchozí"), value);
    EXPECT_EQ(value.toInt(), 0);
    db::SqlBuilder nullRow(QStringLiteral("select \"Text\" from \"Doklady\" where \"ID\" = 1"));
    // The row exists but its text was never filled in, so the default is returned in its place.
    SqlScalarValue(db, nullRow, QStringLiteral("výchozí"), value);
    EXPECT_EQ(value.toString(), QStringLiteral("výchozí"));
    db::SqlBuilder maxRow(QStringLiteral("select max(\"Cislo\") from \"Doklady\""));
    EXPECT_EQ(SqlInt64Value(db, maxRow), 5);
    // The whole text has to be a number: "12a" gives 0 and not the leading 12.
    EXPECT_EQ(StrToInt64OrZero(QStringLiteral("12a")), 0);
}

TEST_P(ReportHelpers, SeriesWithAnApostropheMatchesBound)
{
    Navig navig;
    navig.value = QStringLiteral("O'N");
    db::SqlBuilder condition;
    QString description;
    ASSERT_TRUE(AddNavigSeriesCondition(&navig, condition, description, QStringLiteral("Rada"), QStringLiteral("%s")));
    // The condition is run here and not just compared as text: the bound O'N has to find document
    // 3 and nothing else.
    EXPECT_EQ(SqlRecordCount(programDb(), QStringLiteral("Doklady"), condition), 1);
}

TEST_P(ReportHelpers, AReportQueryNameIsBusyWhileAnotherRunHoldsIt)
{
    // Both reports are in preparation at the same time. A query name belongs to the run that
    // created it until that run's EndPrepare. The test never deletes the queries it gets, and it
    // uses none of them after the EndPrepare of their report.
    TReportRec first(QStringLiteral("00010OS@První.txt"), nullptr);
    TReportRec second(QStringLiteral("00020OS@Druhá.txt"), nullptr);
    first.BeginPrepare();
    second.BeginPrepare();
    TAuxQuery* q = CreateReportQuery(QStringLiteral("Dotaz"), first, programDb());
    ASSERT_NE(q, nullptr);
    q->SetSQL(QStringLiteral("select \"ID\" from \"Doklady\""));
    EXPECT_TRUE(q->OpenChecked());
    // The second run gets null and the user one message; the caller has to be ready for the null.
    EXPECT_EQ(CreateReportQuery(QStringLiteral("Dotaz"), second, programDb()), nullptr);
    EXPECT_EQ(m_boxes.texts, QStringList{QStringLiteral("Prosím vyčtejte až bude dokončena příprava sestavy.")});
    // Only the name is blocked: under another name the second run gets its query while the first
    // still holds "Dotaz".
    TAuxQuery* bad = CreateReportQuery(QStringLiteral("Jiny"), second, programDb());
    ASSERT_NE(bad, nullptr);
    bad->SetSQL(QStringLiteral("select * from \"Neni\""));
    // The engine's error about an unknown table does not come out as an exception. OpenChecked
    // returns false and shows a message.
    EXPECT_FALSE(bad->OpenChecked());
    EXPECT_EQ(m_boxes.texts.last(), QStringLiteral("Pro tisk sestavy nelze použít nastavený filtr"));
    first.EndPrepare();
    // The end of the first run has released the name, so the same request now succeeds.
    EXPECT_NE(CreateReportQuery(QStringLiteral("Dotaz"), second, programDb()), nullptr);
    second.EndPrepare();
}

TEST_P(ReportHelpers, SelectionOfTheFourKinds)
{
    TrppInfo info;
    // One-letter conditions show which part was chosen: S for the selection, P for the period, and
    // X for the text that was there before the call.
    info.SelectionSql = db::SqlBuilder(QStringLiteral("S"));
    info.PeriodSql = db::SqlBuilder(QStringLiteral("P"));
    info.SelectionFilter = QStringLiteral("ID = 2");
    info.FilterOptions = dataset::foCaseInsensitive;
    struct Case {
        int kind;
        const char* withQuery;
        const char* withoutQuery;
    };
    // Only the filter kind depends on the query. With a query the filter is set on the query
    // itself, so the SQL needs just the period; without one the SQL has to carry the selection.
    // Kind 7 is none of the four and leaves the condition as it was.
    const Case cases[] = {
        {skAll, "P", "P"}, {skCurrent, "S", "S"}, {skMarked, "S", "S"}, {skFilter, "P", "S"}, {7, "X", "X"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        info.SelectionKind = c.kind;
        db::SqlBuilder condition(QStringLiteral("X"));
        ApplyReportSelection(info, nullptr, condition);
        EXPECT_EQ(condition.sql(), QString::fromUtf8(c.withoutQuery));
        condition = db::SqlBuilder(QStringLiteral("X"));
        // The query is shared by all the cases, so its filter is taken off first; otherwise a case
        // could pass on what the previous one left behind.
        m_doklady->SetFiltered(false);
        m_doklady->SetFilter({});
        ApplyReportSelection(info, m_doklady.get(), condition);
        EXPECT_EQ(condition.sql(), QString::fromUtf8(c.withQuery));
        // For each of the four kinds the selection filter also ends up on the query and leaves
        // document 2 alone. The unknown kind is left out of this check.
        if (c.kind <= skFilter) {
            EXPECT_EQ(m_doklady->Filter(), QStringLiteral("ID = 2"));
            EXPECT_EQ(Column(*m_doklady, QStringLiteral("ID")), QStringList{QStringLiteral("2")});
        }
    }
    info.SelectionKind = skAll;
    info.SelectionFilter.clear();
    db::SqlBuilder condition;
    ApplyReportSelection(info, m_doklady.get(), condition);
    // With an empty filter text the query has to end up unfiltered.
    EXPECT_FALSE(m_doklady->Filtered());
}

TEST_P(ReportHelpers, MissingNumbers)
{
    db::Database& db = programDb();
    // The documents of the fixture have numbers of their own that would disturb the series, so the
    // table is emptied first.
    db.exec(QStringLiteral("delete from \"Doklady\""));
    int id = 0;
    // The gaps are 3 to 4 and 8 to 9. The repeated 6 is there to show that a duplicate is not
    // taken for a gap.
    for (int n : {1, 2, 5, 6, 6, 7, 10})
        db.exec(db::SqlBuilder::insert(QStringLiteral("Doklady"),
                                       {QStringLiteral("ID"), QStringLiteral("Rada"), QStringLiteral("Cislo")},
                                       {++id, QStringLiteral("FA"), n}));
    TReportRec report(QStringLiteral("00010OS@Chybějící.txt"), nullptr);
    report.BeginPrepare();
    TrppInfo info;
    info.Report = &report;
    db::Database& work = m_work->database();
    // The result is read from the work database, not from the one that holds the documents. Each
    // row becomes one string, so a whole table is compared at once.
    auto ranges = [&work](const QString& table) {
        QStringList out;
        db::Statement st = work.prepare(QStringLiteral("select \"Doklad\", \"Cislo\", \"Rozmezi\", \"Msg\" from ") +
                                        db::quoteIdentifier(table) + QStringLiteral(" order by \"Rozmezi\""));
        while (st.next())
            out << st.text(0) + QLatin1Char('|') + st.text(1) + QLatin1Char('|') + st.text(2) + QLatin1Char('|') +
                       st.text(3);
        return out;
    };
    EXPECT_TRUE(PrepareMissingNumbersTable(db, QStringLiteral("Doklady"), QStringLiteral("Chybi"), {},
                                           QStringLiteral("Rada"), QStringLiteral("Cislo"), info));
    EXPECT_EQ(ranges(QStringLiteral("Chybi")),
              (QStringList{QStringLiteral("0|0|3 až 4|... chybí"), QStringLiteral("0|0|8 až 9|... chybí")}));
    EXPECT_FALSE(report.IsIncomplete());
    EXPECT_TRUE(m_boxes.texts.isEmpty());

    // A walk stopped before its fourth step keeps the gap found and marks the report.
    TDirectStepRunner runner;
    // Steps are counted from zero, so 3 lets three steps run.
    runner.StopBeforeStep = 3;
    SetStepRunner(&runner);
    // A second table name keeps this result apart from that of the full walk above.
    EXPECT_FALSE(PrepareMissingNumbersTable(db, QStringLiteral("Doklady"), QStringLiteral("Chybi2"), {},
                                            QStringLiteral("Rada"), QStringLiteral("Cislo"), info));
    // The runner is a local object known to global code, so it is taken out right after the call,
    // before the checks.
    SetStepRunner(nullptr);
    // The stopped walk leaves the range as 3 alone, where the full walk gave 3 až 4.
    EXPECT_EQ(ranges(QStringLiteral("Chybi2")), QStringList{QStringLiteral("0|0|3|... chybí")});
    EXPECT_EQ(m_boxes.texts, QStringList{QStringLiteral("Byla přerušena příprava dat")});
    EXPECT_TRUE(report.IsIncomplete());
    report.EndPrepare();
}

TEST_P(ReportHelpers, CheckErrorTableKeepsCzechTexts)
{
    db::Database& work = m_work->database();
    // The table has to be created before the first row goes in; the insert is given only its name.
    CreateCheckErrorTable(work, QStringLiteral("Kontrola"));
    InsertCheckErrorRow(work, QStringLiteral("Kontrola"), QStringLiteral("PD0001"), QDate(2008, 5, 6),
                        QStringLiteral("PD"), QStringLiteral("D1"), QStringLiteral("O'Neil"),
                        QStringLiteral("Žluťoučký kůň s.r.o."), QStringLiteral("Úhrada"), 1234.565,
                        QStringLiteral("Ch"), QStringLiteral("Chybí účet Má dáti"));
    db::Statement st = work.prepare(QStringLiteral(
        "select \"Datum\", \"VarSym\", \"FirmaNazev\", \"Castka\", \"TypChyby\", \"Chyba\" from \"Kontrola\""));
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.date(0), QDate(2008, 5, 6));
    EXPECT_EQ(st.text(1), QStringLiteral("O'Neil"));
    EXPECT_EQ(st.text(2), QStringLiteral("Žluťoučký kůň s.r.o."));
    // The amount is stored rounded to two decimals: 1234.565 comes back as 1234.57.
    EXPECT_DOUBLE_EQ(st.real(3), 1234.57);
    EXPECT_EQ(st.text(4), QStringLiteral("Ch"));
    EXPECT_EQ(st.text(5), QStringLiteral("Chybí účet Má dáti"));
    EXPECT_FALSE(st.next());
}

// The work database attached to the company's database: one statement of
// the company joins a work table; taken down, the work table is out of its
// reach again.
TEST_P(ReportHelpers, WorkTablesJoinTheCompanysTables)
{
    db::Database& db = programDb();
    AttachReportWorkDatabase(&db);
    EXPECT_EQ(ReportWorkAttachedTo(), &db);
    db::Database& work = ReportWorkDatabase();
    // The helpers have a work database of their own here, separate from the one of the fixture.
    EXPECT_NE(&work, &m_work->database());
    const QString table = NewWorkTableName();
    CreateWorkTable(work, table, {{QStringLiteral("ID"), db::FieldType::Int32, 0}});
    // The bare name is enough inside the work database; the company's statement below has to add
    // ReportWorkSchema to reach the same table. The single row 2 makes the join return the amount
    // of document 2, 250.25.
    work.exec(db::SqlBuilder::insert(table, {QStringLiteral("ID")}, {2}));
    db::SqlBuilder q;
    q.raw(QStringLiteral("select d.")).ident(QStringLiteral("Castka")).raw(QStringLiteral(" from "));
    q.ident(QStringLiteral("Doklady")).raw(QStringLiteral(" d join ")).table(table, ReportWorkSchema());
    q.raw(QStringLiteral(" w on w."))
        .ident(QStringLiteral("ID"))
        .raw(QStringLiteral(" = d."))
        .ident(QStringLiteral("ID"));
    EXPECT_DOUBLE_EQ(db.scalar(q).toDouble(), 250.25);

    // On a file the instance's work file removed under the running program
    // (a cleaner of the temporary folder): the next work table call makes it
    // anew with its tables, and the company joins the new file. A row added
    // now is seen through the company. (On a server the work tables are the
    // session's temporary tables.)
    if (!db.isServer()) {
        // The path is copied before the folder is removed, because the same object has another
        // path afterwards.
        const QString before = work.path();
        ASSERT_TRUE(QDir(QFileInfo(before).absolutePath()).removeRecursively());
        db::Database& again = ReportWorkDatabase();
        // The database object stays the same and only its file changes, so references taken
        // earlier remain usable.
        EXPECT_EQ(&again, &work);
        EXPECT_NE(again.path(), before);
        EXPECT_TRUE(QFileInfo::exists(again.path()));
        again.exec(db::SqlBuilder::insert(table, {QStringLiteral("ID")}, {1}));
        db::SqlBuilder sum;
        sum.raw(QStringLiteral("select sum(d.")).ident(QStringLiteral("Castka")).raw(QStringLiteral(") from "));
        sum.ident(QStringLiteral("Doklady")).raw(QStringLiteral(" d join ")).table(table, ReportWorkSchema());
        sum.raw(QStringLiteral(" w on w."))
            .ident(QStringLiteral("ID"))
            .raw(QStringLiteral(" = d."))
            .ident(QStringLiteral("ID"));
        // 250.25 + 100.10 = 350.35: besides the new row 1, the row 2 put in before the file was
        // removed is counted too, so the contents came along with the table.
        EXPECT_DOUBLE_EQ(db.scalar(sum).toDouble(), 350.35);
        EXPECT_EQ(ReportWorkAttachedTo(), &db);
    }

    AttachReportWorkDatabase(nullptr);
    EXPECT_EQ(ReportWorkAttachedTo(), nullptr);
    EXPECT_FALSE(db.attachedSchemas().contains(ReportWorkSchema()));
    // This is the statement that worked above; it fails now because the schema it names is no
    // longer attached.
    EXPECT_THROW(db.scalar(q), db::EngineError);
}

// A check walk's row with two errors and a warning: three rows of the check
// table, the errors as "Ch" and the warning as "V", each with the document.
TEST_P(ReportHelpers, CheckWalkStoresErrorsThenWarnings)
{
    db::Database& work = m_work->database();
    CreateCheckErrorTable(work, QStringLiteral("Kontrola2"));
    // The data carries the target database, the table name and the messages of one document; the
    // document's own fields come separately and are repeated in each row.
    TSRepKontData data;
    data.Query = &work;
    data.FileName = QStringLiteral("Kontrola2");
    data.Errors = QStringList{QStringLiteral("Chybí datum"), QStringLiteral("Chybí účet Dal")};
    data.Warnings = QStringList{QStringLiteral("Nulová částka")};
    TCheckedDocument document;
    document.Doklad = QStringLiteral("PD0002");
    document.Datum = QDate(2008, 6, 1);
    document.DoklRada = QStringLiteral("PD");
    document.Text = QStringLiteral("Výběr");
    // The result is the number of rows written: two errors and one warning.
    EXPECT_EQ(InsertCheckMessages(data, document), 3);
    QStringList rows;
    db::Statement st =
        work.prepare(QStringLiteral("select \"TypChyby\", \"Chyba\", \"Doklad\", \"Datum\", \"Text\" "
                                    "from \"Kontrola2\" order by 1, 2"));
    while (st.next())
        rows << QStringList{st.text(0), st.text(1), st.text(2), st.date(3).toString(Qt::ISODate), st.text(4)}.join(
            u'|');
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Ch|Chybí datum|PD0002|2008-06-01|Výběr"),
                                 QStringLiteral("Ch|Chybí účet Dal|PD0002|2008-06-01|Výběr"),
                                 QStringLiteral("V|Nulová částka|PD0002|2008-06-01|Výběr")}));
    // A row without messages writes nothing.
    data.Errors.clear();
    data.Warnings.clear();
    EXPECT_EQ(InsertCheckMessages(data, document), 0);
    // The three rows of the first call are still there, and none was added.
    EXPECT_EQ(work.rowCount(QStringLiteral("Kontrola2")), 3);
}

TEST_P(ReportHelpers, StatementPeriodCheck)
{
    db::Database& db = programDb();
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("LAlgorit.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("VykazId"), db::FieldType::String, 3);
    b.AddFieldDesc(QStringLiteral("Radek"), db::FieldType::Int32);
    b.AddPrimaryKey({QStringLiteral("VykazId"), QStringLiteral("Radek")});
    db.createTable(b.Finish());
    // Only RP5 gets a row in the table of algorithms, so it passes the check below and RP8, which
    // has none, is refused.
    db.exec(db::SqlBuilder::insert(QStringLiteral("LAlgorit"), {QStringLiteral("VykazId"), QStringLiteral("Radek")},
                                   {QStringLiteral("RP5"), 1}));
    TReportRec report(QStringLiteral("00010OS@Rozvaha.txt"), nullptr);
    TrppInfo info;
    info.Report = &report;
    info.DateFrom = QDate(2004, 1, 1);
    info.DateTo = QDate(2004, 12, 31);
    EXPECT_TRUE(CheckStatementReportPeriod(info, QStringLiteral("RP5")));
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    EXPECT_FALSE(CheckStatementReportPeriod(info, QStringLiteral("RP8")));
    // This has to stop the test on failure, because the first text is read just below.
    ASSERT_EQ(m_boxes.texts.size(), 1);
    QString reason;
    // The reason is asked from the ledger directly, so the test fixes how the message is put
    // together and not the ledger's own wording.
    EXPECT_FALSE(ledger::CheckVykazAlgorithmExists(db, QStringLiteral("RP8"), reason));
    EXPECT_EQ(m_boxes.texts.at(0),
              QStringLiteral("Nelze zobrazit sestavu Rozvaha.\n\n") + reason +
                  QStringLiteral(
                      "\nPro období 1.1.2004 - 31.12.2004 doporučujeme použít sestavu ze složky Výkazy/Do roku 2001."));
    EXPECT_EQ(ledger::TVykazyDesc::GetRok(QStringLiteral("RP8")), 2008);
    // An unknown statement has no year and gives -1.
    EXPECT_EQ(ledger::TVykazyDesc::GetRok(QStringLiteral("XX")), -1);
}

// The TEST_P cases of the fixture get their parameters here; without this line they would not run.
PELORN_DATA_BOTH_ENGINES(ReportHelpers);

}  // namespace
}  // namespace pelorn::reports::test
