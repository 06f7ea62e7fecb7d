/*
 * Tests SelectMarkedFromRecordList, which copies the rows of a query into a work table, shows that
 * table in a list and hands back the marked rows. The partners live in one database shared by the
 * suite, while the work table is made anew before each test in the work folder below a temporary
 * program folder. A test queues its user actions with WhenModal first and calls Select afterwards,
 * because that call returns only when the list has been closed. Results come back through values
 * and count, whose shape depends on whether rows were marked.
 */
#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "data/QDbFirma.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/TableDef.h"
#include "framework/QFRecordList.h"
#include "framework/QReportTables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace pelorn::shell::test {
namespace {

// Four partners in a database of their own, and the work table "VYBER.DB"
// (Kod, Nazev, Obrat and Poznamka, which no query column fills) in the work
// folder of the running instance, holding a row left from an earlier use.
class MarkedRecordList : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application object comes first, and the program folder is switched before
        // CurrentWorkDir is asked for, so that the work folder is created inside the temporary
        // directory and not in the real one.
        EnsureApp();
        s_dir = new QTemporaryDir;
        s_previousProgramDir = data::ProgramDir();
        data::SetProgramDir(s_dir->path());
        ASSERT_TRUE(QDir().mkpath(data::CurrentWorkDir()));
        // The partners are only read by the tests, so one database serves the whole suite.
        s_firmy = new db::Database(QStringLiteral("MARKEDFIRMY"));
        s_firmy->setPath(s_dir->filePath(QStringLiteral("firmy.db")));
        db::DatabaseOptions options = s_firmy->options();
        options.create = true;
        s_firmy->setOptions(options);
        s_firmy->open();
        s_firmy->exec(QStringLiteral("CREATE TABLE Firmy (Kod TEXT, Nazev TEXT, Obrat REAL)"));
        const std::tuple<const char*, QString, double> rows[] = {{"ALFA", QStringLiteral("Alfa"), 10.5},
                                                                 {"BETA", QStringLiteral("Beta a syn"), 20.0},
                                                                 {"GAMA", QStringLiteral("Gama"), 30.25},
                                                                 {"ZETA", QStringLiteral("Žeta"), 40.0}};
        for (const auto& [kod, nazev, obrat] : rows)
            s_firmy->exec(QStringLiteral("INSERT INTO Firmy VALUES (?, ?, ?)"),
                          {QString::fromLatin1(kod), nazev, obrat});
    }
    static void TearDownTestSuite()
    {
        // The database goes before the directory that holds its file, and the previous program
        // folder is back in force before the temporary one disappears.
        delete s_firmy;
        s_firmy = nullptr;
        data::SetProgramDir(s_previousProgramDir);
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        // A fresh work table per test, made as a caller makes it; the
        // caller's connection is closed before the list opens the table.
        QFile::remove(WorkFolderDatabaseFile());
        db::Database work(QStringLiteral("MARKEDWORK"));
        work.setPath(WorkFolderDatabaseFile());
        db::DatabaseOptions options = work.options();
        options.create = true;
        work.setOptions(options);
        work.open();
        db::TableDescBuilder b;
        b.NewTableDesc(QStringLiteral("VYBER.DB"), 2048);
        b.AddFieldDesc(QStringLiteral("Kod"), db::FieldType::String, 10);
        b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 40);
        b.AddFieldDesc(QStringLiteral("Obrat"), db::FieldType::Float);
        b.AddFieldDesc(QStringLiteral("Poznamka"), db::FieldType::String, 20);
        b.AddPrimaryKey({QStringLiteral("Kod")});
        work.createTable(b.Finish());
        // The leftover row uses a code that no partner has. If the list failed to empty the table
        // first, the row would stay beside the four copied ones and be counted.
        work.exec(QStringLiteral("INSERT INTO VYBER (Kod, Nazev) VALUES (?, ?)"),
                  {QStringLiteral("STARE"), QStringLiteral("Z minula")});
    }

    TRecordListQuery All() { return {s_firmy, QStringLiteral("SELECT Kod, Nazev, Obrat FROM Firmy ORDER BY Kod"), {}}; }
    // Runs the list over all four partners; only the table name and the visibility of the first
    // field vary between the tests.
    bool Select(const QString& workTable, QVariantList& values, int& count, bool showFirstField = false)
    {
        return SelectMarkedFromRecordList(QStringLiteral("Výběr firem"), All(), workTable, {}, false, values, count,
                                          true, showFirstField);
    }
    // Marking works on the current row, so the row is looked up first and stays current
    // afterwards. A failed ASSERT_TRUE leaves only this helper; the calling lambda goes on to its
    // next line.
    static void Mark(TfmRecordList* form, const QString& kod)
    {
        ASSERT_TRUE(form->taQ().Locate(QStringLiteral("Kod"), kod)) << kod.toStdString();
        form->taQ().MarkedRows().SetMarked(true);
    }

    TRecordingBoxes boxes;
    // Held by pointer so that they are created after EnsureApp() and destroyed at the end of the
    // suite instead of at program exit.
    static QTemporaryDir* s_dir;
    static QString s_previousProgramDir;
    static db::Database* s_firmy;
};

QTemporaryDir* MarkedRecordList::s_dir = nullptr;
QString MarkedRecordList::s_previousProgramDir;
db::Database* MarkedRecordList::s_firmy = nullptr;

TEST_F(MarkedRecordList, WithoutMarksOkGivesTheCurrentRowAndCountZero)
{
    int shownColumns = -1;
    int workRows = -1;
    bool gridOnWorkTable = false;
    bool readOnly = false;
    bool offeredToReports = false;
    // The checks on the open list are stored in locals and compared after Select returns, since
    // the form is reachable only while the list is shown.
    WhenModal([&](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        gridOnWorkTable = form->FDBGrid1->DataSet() == &form->taQ();
        offeredToReports = FindWindowReportTable(QStringLiteral("taQ")) == &form->taQ();
        readOnly = form->FDBGrid1->ReadOnly();
        shownColumns = form->FDBGrid1->ColumnCount();
        workRows = form->taQ().RecordCount();
        // Moves to a row that is neither first nor last, so that the answer can come only from the
        // current position.
        ASSERT_TRUE(form->taQ().Locate(QStringLiteral("Kod"), QStringLiteral("GAMA")));
        form->btOK->click();
    });
    // Starts with a foreign entry and a count of -1, so that results left untouched would show.
    QVariantList values{1};
    int count = -1;
    ASSERT_TRUE(Select(QStringLiteral("VYBER.DB"), values, count));
    EXPECT_TRUE(gridOnWorkTable);
    // Reports read the rows by the table's name while the list is open.
    EXPECT_TRUE(offeredToReports);
    EXPECT_EQ(FindWindowReportTable(QStringLiteral("taQ")), nullptr);
    EXPECT_TRUE(readOnly);
    // Four partners copied; a surviving "STARE" would make it five.
    EXPECT_EQ(workRows, 4) << "the work table was emptied before the rows were copied";
    // The work table has four fields, and one of them is not shown.
    EXPECT_EQ(shownColumns, 3) << "the first field is hidden";
    EXPECT_EQ(count, 0);
    // Without marks, values is the flat current row and count is 0. It has all four fields of the
    // work table: the hidden Kod is still at index 0, and Poznamka is there although the query
    // does not supply it.
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values.at(0).toString(), QStringLiteral("GAMA"));
    EXPECT_EQ(values.at(1).toString(), QStringLiteral("Gama"));
    EXPECT_DOUBLE_EQ(values.at(2).toDouble(), 30.25);
}

TEST_F(MarkedRecordList, ThreeMarkedRowsComeInMarkedRowOrder)
{
    QStringList labels;
    int shownColumns = -1;
    WhenModal([&](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        shownColumns = form->FDBGrid1->ColumnCount();
        for (int i = 0; i < form->taQ().FieldCount(); ++i)
            labels << form->taQ().Fields(i)->DisplayLabel();
        // Marked out of order on purpose: ZETA, ALFA, GAMA must come back as ALFA, GAMA, ZETA.
        Mark(form, QStringLiteral("ZETA"));
        Mark(form, QStringLiteral("ALFA"));
        Mark(form, QStringLiteral("GAMA"));
        form->btOK->click();
    });
    QVariantList values;
    int count = -1;
    // The name is given in lower case and without an extension, and still reaches the table
    // created as "VYBER.DB".
    ASSERT_TRUE(Select(QStringLiteral("vyber"), values, count, true));
    EXPECT_EQ(shownColumns, 4) << "ShowFirstField keeps the first field";
    EXPECT_EQ(labels.value(0), QStringLiteral("Kod"));
    ASSERT_EQ(count, 3);
    // With marks, each entry of values is itself a list holding one row, unlike the flat row
    // returned without marks.
    ASSERT_EQ(values.size(), 3);
    const QStringList expected{QStringLiteral("ALFA"), QStringLiteral("GAMA"), QStringLiteral("ZETA")};
    for (int r = 0; r < 3; ++r) {
        const QVariantList row = values.at(r).toList();
        ASSERT_EQ(row.size(), 4) << "row " << r;
        EXPECT_EQ(row.at(0).toString(), expected.at(r)) << "row " << r;
    }
    EXPECT_EQ(values.at(2).toList().at(1).toString(), QStringLiteral("Žeta"));
    EXPECT_DOUBLE_EQ(values.at(1).toList().at(2).toDouble(), 30.25);
}

TEST_F(MarkedRecordList, ClosingWithZavritReturnsFalse)
{
    WhenModal([](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        // The mark is set so that the test shows closing the list discards it: values is emptied
        // and count goes to 0, although a row was marked.
        Mark(form, QStringLiteral("BETA"));
        form->btCancel->click();
    });
    QVariantList values{1};
    int count = -1;
    EXPECT_FALSE(Select(QStringLiteral("VYBER.DB"), values, count));
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(count, 0);
}

TEST_F(MarkedRecordList, WorkTableNameMustBeOnePlainFileName)
{
    // Covers the empty name, the two dot names, both kinds of slash, a drive prefix, a line break
    // and an absolute path.
    const QString bad[] = {QString(),
                           QStringLiteral("."),
                           QStringLiteral(".."),
                           QStringLiteral("../VYBER.DB"),
                           QStringLiteral("WORK/VYBER.DB"),
                           QStringLiteral("WORK\\VYBER.DB"),
                           QStringLiteral("C:VYBER.DB"),
                           QStringLiteral("VYBER.DB\nDROP"),
                           QStringLiteral("/tmp/VYBER.DB")};
    const int nesting = WaitCursorNesting();
    for (const QString& name : bad) {
        QVariantList values;
        int count = -1;
        // Caught by hand instead of with EXPECT_THROW, because the message has to be compared too:
        // it must quote the rejected name unchanged.
        try {
            Select(name, values, count);
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const dataset::EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Neplatný název pracovní tabulky \"%1\".").arg(name));
        }
        EXPECT_EQ(WaitCursorNesting(), nesting);
    }
    // Spaces and accented letters are allowed. The check function is called directly, as the
    // second name has no table to open.
    for (const QString& good : {QStringLiteral("VYBER.DB"), QStringLiteral("Výběr firem.DB")})
        EXPECT_TRUE(IsPlainWorkTableName(good)) << good.toStdString();
}

TEST_F(MarkedRecordList, MissingOrUsedWorkTableReachesTheCaller)
{
    // The nesting depth is taken before the calls and must be the same after each failure;
    // otherwise the wait cursor would stay on for the caller.
    const int nesting = WaitCursorNesting();
    QVariantList values;
    int count = -1;
    // The name is a valid one, so it passes the name check and fails only when the engine finds no
    // such table.
    EXPECT_THROW(Select(QStringLiteral("NENI.DB"), values, count), db::EngineError);
    EXPECT_EQ(WaitCursorNesting(), nesting);

    // Another connection to the work folder's database: the table cannot be
    // opened exclusively.
    db::Database other(QStringLiteral("MARKEDOTHER"));
    other.setPath(WorkFolderDatabaseFile());
    other.open();
    EXPECT_THROW(Select(QStringLiteral("VYBER.DB"), values, count), db::EngineError);
    EXPECT_EQ(WaitCursorNesting(), nesting);
    // The one row is "STARE" from SetUp: opening fails before the step that empties the table, so
    // a refused call loses no data.
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT COUNT(*) FROM VYBER")).toInt(), 1) << "nothing was emptied";
}

}  // namespace
}  // namespace pelorn::shell::test
