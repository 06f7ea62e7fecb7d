/*
 * Tests three start-up steps of the updater: the periodic check for updates, the import of tax
 * dates from a text file, and the message after an installed update. The check is driven wholly
 * through hooks, which count the calls and fix the current date, so its table of cases needs no
 * network or dialog. The other two work on real files in a temporary folder, and a recorder
 * catches their message boxes so that the tests can compare the texts.
 */
#include "admin/update/QGUpdStartup.h"

#include "UpdateTestSupport.h"
#include "data/QGUpdateTables.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include "foundation/FErrors.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

// The first fields are the answers that the hooks give, and the counters and the stored date
// record what the check did with them. The counters are not reset between runs, so each case needs
// an object of its own.
struct CheckRun {
    int interval = 1;
    QDateTime last;
    bool right = true;
    bool online = true;
    bool answerYes = false;
    int searches = 0, wizards = 0, questions = 0;
    QDateTime stored;

    TStartupCheckResult Run()
    {
        TStartupCheckHooks h;
        h.HasRight = [this] { return right; };
        h.Interval = [this] { return interval; };
        h.LastCheck = [this] { return last; };
        // The new date goes to a separate field and leaves the last check as it was, so a test can
        // tell a date that was written from one that was merely given.
        h.SetLastCheck = [this](const QDateTime& d) { stored = d; };
        h.IsInternetConnected = [this] { return online; };
        // The comma counts the call and then returns false. The table still expects Searched, so
        // that result says that the search ran, not what it returned.
        h.SilentUpdateSearch = [this] { return ++searches, false; };
        h.ShowUpdateWizard = [this] { return ++wizards, false; };
        h.AskYes = [this](const QString&) { return ++questions, answerYes; };
        h.Today = [] { return QDate(2025, 3, 10); };
        return Run(h);
    }
    static TStartupCheckResult Run(const TStartupCheckHooks& h) { return StartupUpdateCheck(h); }
};

TEST(StartupUpdateCheck, HonoursRightIntervalAndConnection)
{
    const QDateTime yesterday(QDate(2025, 3, 9), QTime(0, 0));
    const QDateTime today(QDate(2025, 3, 10), QTime(8, 0));
    struct Case {
        int interval;
        QDateTime last;
        bool right, online, yes;
        TStartupCheckResult result;
        int searches, wizards, questions;
    };
    // Today is fixed at 10 March, so a check on 9 March is one day old: due with interval 1, not
    // due with interval 2. Interval 0 turns the check off even without an earlier date, while with
    // interval 1 a missing date counts as due. Without a connection the user is asked, and a yes
    // opens the wizard instead of the silent search.
    const Case cases[] = {
        {1, yesterday, true, true, false, TStartupCheckResult::Searched, 1, 0, 0},
        {1, today, true, true, false, TStartupCheckResult::NotDue, 0, 0, 0},
        {2, yesterday, true, true, false, TStartupCheckResult::NotDue, 0, 0, 0},
        {0, QDateTime(), true, true, false, TStartupCheckResult::Off, 0, 0, 0},
        {1, yesterday, false, true, false, TStartupCheckResult::NoRight, 0, 0, 0},
        {1, yesterday, true, false, false, TStartupCheckResult::Declined, 0, 0, 1},
        {1, yesterday, true, false, true, TStartupCheckResult::Asked, 0, 1, 1},
        {1, QDateTime(), true, true, false, TStartupCheckResult::Searched, 1, 0, 0},
    };
    for (const Case& c : cases) {
        CheckRun run;
        run.interval = c.interval;
        run.last = c.last;
        run.right = c.right;
        run.online = c.online;
        run.answerYes = c.yes;
        EXPECT_EQ(run.Run(), c.result);
        EXPECT_EQ(run.searches, c.searches);
        EXPECT_EQ(run.wizards, c.wizards);
        EXPECT_EQ(run.questions, c.questions);
        // The date advances only when the check really ran.
        EXPECT_EQ(run.stored.isValid(), c.searches > 0);
        // Only the date part is compared, as the time of day stored with it is left open.
        if (c.searches > 0) {
            EXPECT_EQ(run.stored.date(), QDate(2025, 3, 10));
        }
    }
    EXPECT_TRUE(StartupOfflineQuestion().startsWith(QStringLiteral("Vypršel interval pro kontrolu aktualizace.\r\n")));
}

// Each test gets a fresh folder and a table in memory that already holds one date. The recorder is
// in place from construction, so no import in these tests opens a real box.
class TaxCalendar : public ::testing::Test {
protected:
    QTemporaryDir dir;
    data::TGUpdateTables t;
    dataset::TMemTable dane;
    test::RecordingBoxes boxes;

    void SetUp() override
    {
        dane.AddFieldDef(QStringLiteral("Datum"), dataset::TFieldType::ftDate);
        dane.AddFieldDef(QStringLiteral("Popis"), dataset::TFieldType::ftString, 255);
        dane.AddFieldDef(QStringLiteral("System"), dataset::TFieldType::ftBoolean);
        dane.AddFieldDef(QStringLiteral("Comment"), dataset::TFieldType::ftMemo);
        dane.Open();
        // This record stands for a date already present. The merge test imports the same day with
        // another Popis to see which text survives.
        dane.Append();
        dane.FieldByName(QStringLiteral("Datum"))->SetValue(QDate(2025, 1, 25));
        dane.FieldByName(QStringLiteral("Popis"))->SetValue(QStringLiteral("původní"));
        dane.Post();
    }
    QString File() const { return dir.path() + QStringLiteral("/dane.txt"); }
};

TEST_F(TaxCalendar, MergesNewDatesKeepsExistingAndDeletesFile)
{
    // The header has a lower-case column name and a column that the table lacks, and neither may
    // stop the import. The first row repeats 25 January with an empty Comment, the second is new
    // and carries %c%n, which must arrive as CR LF.
    test::WriteFile(File(),
                    "\"datum\",\"Popis\",\"System\",\"Comment\",\"Jine\",\r\n"
                    "\"25/01/2025\",\"nový\",\"True\",,\"x\",\r\n"
                    "\"25/02/2025\",\"DPH za leden\",\"True\",\"řádek%c%ndruhý\",\"x\",\r\n");
    EXPECT_TRUE(ImportTaxCalendarUpdate(t, dir.path(), dane));
    EXPECT_FALSE(QFile::exists(File()));
    // One record was there and two rows came in, but one of them repeats a date: 1 + 2 - 1 = 2.
    EXPECT_EQ(dane.RecordCount(), 2);
    // The reads below use the record that Locate moved to, so the test stops here if there is
    // none.
    ASSERT_TRUE(dane.Locate(QStringLiteral("Datum"), QDate(2025, 1, 25)));
    EXPECT_EQ(dane.FieldByName(QStringLiteral("Popis"))->AsString(), QStringLiteral("původní"));
    ASSERT_TRUE(dane.Locate(QStringLiteral("Datum"), QDate(2025, 2, 25)));
    EXPECT_EQ(dane.FieldByName(QStringLiteral("Comment"))->AsString(), QStringLiteral("řádek\r\ndruhý"));
    EXPECT_TRUE(dane.FieldByName(QStringLiteral("System"))->AsBoolean());
    // Nothing to do is success.
    EXPECT_TRUE(ImportTaxCalendarUpdate(t, dir.path(), dane));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(TaxCalendar, BrokenFileStaysWithErrorBox)
{
    // 31 February does not exist, so the row fails on its date although the header is in order.
    test::WriteFile(File(), "\"Datum\",\"Popis\",\r\n\"31/02/2025\",\"špatně\",\r\n");
    EXPECT_FALSE(ImportTaxCalendarUpdate(t, dir.path(), dane));
    EXPECT_TRUE(QFile::exists(File()));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Chyba aktualizace seznamu daní.\r\n")));
    // A missing file is a failure when it is named directly, whereas the folder import above
    // counts the missing dane.txt as success.
    EXPECT_FALSE(ImportTaxCalendarFile(t, dir.path() + QStringLiteral("/none.txt"), dane));
}

// The first start after an installed update grants the administrator the
// rights of the added agendas and says so once; a start without the mark
// grants nothing, and a failure is named in the error box.
TEST(AfterProgramUpdate, OnceAfterTheMarkOfAnInstalledUpdate)
{
    QTemporaryDir root;
    const TUpdateFolders folders = TUpdateFolders::UnderRoot(root.path(), root.path() + QStringLiteral("/bin"));
    test::RecordingBoxes boxes;
    // The string from grant is the reason for a failure, and an empty one means success. The
    // failure cases expect the same box layout whether the reason was returned or thrown.
    struct Case {
        const char* name;
        bool marked;
        std::function<QString()> grant;
        bool granted;
        const char16_t* box;  // null: none
    };
    const Case cases[] = {
        {"no update installed", false, [] { return QString(); }, false, nullptr},
        {"rights granted", true, [] { return QString(); }, true,
         u"Byla provedena aktualizace programu na verzi 9.1.4."},
        {"rights refused", true, [] { return QStringLiteral("Práva nelze uložit."); }, false,
         u"Chyba při aktualizaci programu na verzi 9.1.4.\nPráva nelze uložit."},
        {"an exception", true, []() -> QString { throw Exception(QStringLiteral("Databáze není dostupná.")); }, false,
         u"Chyba při aktualizaci programu na verzi 9.1.4.\nDatabáze není dostupná."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder and the folders are shared by all cases, so texts of the previous case must
        // go first.
        boxes.texts.clear();
        if (c.marked) {
            ASSERT_TRUE(MarkProgramUpdated(folders, {QStringLiteral("bin/pelorn")}));
        }
        int calls = 0;
        const auto grant = [&] {
            // Counted before the call, so that a grant that throws is counted too.
            ++calls;
            return c.grant();
        };
        EXPECT_EQ(AfterProgramUpdate(folders, QStringLiteral("9.1.4"), grant), c.granted);
        EXPECT_EQ(calls, c.marked ? 1 : 0);
        EXPECT_EQ(boxes.texts, c.box ? QStringList{QString::fromUtf16(c.box)} : QStringList());
        // The mark counts once.
        EXPECT_FALSE(QFile::exists(folders.UpdateDir + QString::fromLatin1(kProgramUpdatedMark)));
        // The second start must not grant again, even when the first one failed: the mark is used
        // up by the attempt, not by its success.
        EXPECT_FALSE(AfterProgramUpdate(folders, QStringLiteral("9.1.4"), grant));
        EXPECT_EQ(calls, c.marked ? 1 : 0);
    }
}

}  // namespace
}  // namespace pelorn::admin
