/*
 * Tests the maintenance options window, the progress window and RunMaintenance(), using
 * maintenance items whose work is a function supplied by the test. The options window turns ticked
 * rows and check boxes into a list of items and a TUdrzbaOptions, handed over through OnRun. The
 * progress window runs such a list and shows a result per row plus the protocol text. The windows
 * and the run reach the open company through the callbacks in UdrzbaEnvironment(), a shared object
 * which both fixtures reset before and after each test.
 */
#include "admin/forms/QFPrgsUdrzba.h"
#include "admin/forms/QFUdrzba.h"

#include "data/DataTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"
#include "foundation/forms/FormsTestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

// A company item without folders whose data phase runs the given steps.
class StepItem : public TUdrzbaFirmaItem {
public:
    StepItem(int id, const QString& caption, std::function<void(TUdrzbaItem&)> steps)
        : TUdrzbaFirmaItem(id, caption, QString(), QString()), m_steps(std::move(steps))
    {
    }

protected:
    // Replaces the data phase of the company item with the supplied function, so a test can
    // produce warnings, report progress or note that the item ran.
    void RunDataSteps() override
    {
        // Several tests pass nullptr for an item with nothing to do, and calling an empty
        // std::function would throw std::bad_function_call.
        if (m_steps)
            m_steps(*this);
    }

private:
    // Steps that capture test locals by reference may run only while those locals are alive, so a
    // run has to end inside the test body.
    std::function<void(TUdrzbaItem&)> m_steps;
};

// Writes one line to the first list that BeginStep() hands out. That single line is what the
// progress window later counts as "Varování: 1" and numbers as "  1)" in the protocol.
void WarningStep(TUdrzbaItem& item)
{
    // BeginStep() fills in the three pointers, so they can be used only after that call.
    QStringList *w = nullptr, *e = nullptr, *c = nullptr;
    item.BeginStep(QStringLiteral("Kontrola dokladů"), w, e, c);
    w->append(QStringLiteral("Doklad 7 nemá text"));
    item.EndStep();
}

// Fixture for the windows alone. No user is logged on here, which RunRefusedWithoutTheRight
// depends on.
class MaintenanceWindows : public data::test::InstallationTest {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        InstallationTest::SetUp();
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        // Reports success for whatever company is asked for and leaves the name argument
        // untouched, so no real company data is needed.
        UdrzbaEnvironment().OpenFirmaById = [](int, QString&) { return true; };
    }
    void TearDown() override
    {
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        InstallationTest::TearDown();
    }

    // Builds rows in a fixed order that the tests address by index: 0 is the program data, 1 to 3
    // are companies 11, 12 and 13. The unique_ptrs pass ownership to the window that is created
    // from them.
    std::vector<std::unique_ptr<TUdrzbaItem>> Items()
    {
        std::vector<std::unique_ptr<TUdrzbaItem>> items;
        items.push_back(std::make_unique<TUdrzbaDataPrgItem>(QString(), QString()));
        items.push_back(std::make_unique<StepItem>(11, QStringLiteral("Alfa s.r.o."), nullptr));
        items.push_back(std::make_unique<StepItem>(12, QStringLiteral("Beta a.s."), nullptr));
        items.push_back(std::make_unique<StepItem>(13, QStringLiteral("Gama"), nullptr));
        return items;
    }
    // Reads the tick of each row from top to bottom, so a whole list can be compared with one
    // expected value.
    static QList<Qt::CheckState> States(const TfmUdrzba& w)
    {
        QList<Qt::CheckState> states;
        for (int i = 0; i < w.cklbObsah->count(); ++i)
            states.append(w.cklbObsah->item(i)->checkState());
        return states;
    }
};

TEST_F(MaintenanceWindows, OptionsPreTickTheProgramDataAndTheOpenCompany)
{
    // The second argument is the ID of the open company. ID 12 belongs to row 2, so rows 0 and 2
    // start ticked while 1 and 3 do not.
    shell::TFormPtr<TfmUdrzba> w(shell::CreateForm<TfmUdrzba>(Items(), 12));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Údržba dat"));
    EXPECT_EQ(States(*w), (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
    EXPECT_TRUE(w->btOK->isEnabled());
    EXPECT_FALSE(w->fckVsechnyFirmy->isChecked());
    // Defaults of the settings.
    EXPECT_TRUE(w->fckRepairRemoveOrphans->isChecked());
    EXPECT_FALSE(w->fckRepairPackTables->isChecked());
    EXPECT_TRUE(w->fckLogOnlyErrors->isChecked());
    // The window has not been shown, so isVisible() would be false for any child. isVisibleTo()
    // tells whether the button would appear once its window does.
    EXPECT_FALSE(w->rbRepairAllTables->isVisibleTo(w.get()));

    // No row ticked: OK is disabled.
    w->cklbObsah->item(0)->setCheckState(Qt::Unchecked);
    w->cklbObsah->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(w->btOK->isEnabled());
}

TEST_F(MaintenanceWindows, AllCompaniesTicksThemAndUntickingRestoresTheRows)
{
    shell::TFormPtr<TfmUdrzba> w(shell::CreateForm<TfmUdrzba>(Items(), 11));
    // With company 11 open, rows 0 and 1 start ticked. Adding row 3 gives a selection that differs
    // from the default, so the later comparison shows that the user's own ticks come back and not
    // just the initial ones.
    w->cklbObsah->item(3)->setCheckState(Qt::Checked);
    const auto before = States(*w);
    w->fckVsechnyFirmy->click();
    EXPECT_EQ(States(*w), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked}));
    w->fckVsechnyFirmy->click();
    EXPECT_EQ(States(*w), before);
    // Ticking the last company by hand shows "všechny firmy" ticked.
    w->cklbObsah->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w->fckVsechnyFirmy->isChecked());
}

TEST_F(MaintenanceWindows, PartialModulesShowTheHintAndOkRunsTheTickedItems)
{
    shell::TFormPtr<TfmUdrzba> w(shell::CreateForm<TfmUdrzba>(Items(), 13));
    // The hint is checked with isVisible(), which can be true only when the window itself is
    // shown.
    w->show();
    EXPECT_FALSE(w->laInfoDilciUdrzba->isVisible());
    // One click on M makes the module choice partial and brings up the hint; btCheckAllModules
    // completes the choice again. The later click on J therefore leaves J as the single module
    // switched off.
    w->fckModulyM->click();
    EXPECT_TRUE(w->laInfoDilciUdrzba->isVisible());
    w->btCheckAllModules->click();
    EXPECT_FALSE(w->laInfoDilciUdrzba->isVisible());
    w->fckModulyJ->click();
    // Each click flips a default: removing orphans starts ticked and ends false, packing tables
    // starts unticked and ends true.
    w->fckRepairRemoveOrphans->click();
    w->fckRepairPackTables->click();

    QStringList run;
    TUdrzbaOptions given;
    // Captions and options are copied out, because the expectations are checked after the callback
    // has returned. Company 13 is row 3, so rows 0 and 3 are the ones expected in the run.
    w->OnRun = [&](TUdrzbaItems& items, const TUdrzbaOptions& options) {
        for (int i = 0; i < items.Count(); ++i)
            run.append(items.Item(i)->Caption);
        given = options;
    };
    w->btOK->click();
    EXPECT_EQ(run, (QStringList{QStringLiteral("Data programu"), QStringLiteral("Gama")}));
    EXPECT_TRUE(given.RepairTables);
    EXPECT_FALSE(given.RemoveOrphans);
    EXPECT_TRUE(given.PackTables);
    EXPECT_FALSE(given.RebuildAll);
    EXPECT_TRUE(given.CheckRecords);
    EXPECT_TRUE(given.ShortProtocol);
    EXPECT_FALSE(given.ModuleJ);
    EXPECT_TRUE(given.ModuleL && given.ModuleC && given.ModuleK && given.ModuleS && given.ModuleM);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MaintenanceWindows, ProgressWindowRunsTheItemsAndShowsTheirResults)
{
    // Declared before the window, so it is destroyed after it. The test also reads the items'
    // protocol file names once the run is over.
    TUdrzbaItems items(true);
    items.Add(new StepItem(1, QStringLiteral("Alfa s.r.o."), nullptr));
    items.Add(new StepItem(2, QStringLiteral("Beta a.s."), WarningStep));
    TUdrzbaOptions options;
    options.RepairTables = true;
    options.CheckRecords = true;
    shell::TFormPtr<TfmPrgsUdrzba> w(shell::CreateForm<TfmPrgsUdrzba>(items, options, false));
    // There is no finished protocol yet; saving, printing and mailing are expected to be available
    // only after RunItems().
    EXPECT_FALSE(w->btUlozit->isEnabled());
    w->RunItems();
    EXPECT_TRUE(w->Finished());
    EXPECT_EQ(w->lbObsah->topLevelItem(0)->text(1), QStringLiteral("OK"));
    EXPECT_EQ(w->lbObsah->topLevelItem(1)->text(1), QStringLiteral("Varování: 1"));
    EXPECT_EQ(w->lbObsah->topLevelItem(1)->text(2), QStringLiteral("00:00:00"));
    EXPECT_EQ(w->laUdrzbaStatus1->text(), QStringLiteral("Údržba byla dokončena, ale záznamy obsahují varování: 1."));
    EXPECT_EQ(w->btStornoOK->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(w->btUlozit->isEnabled() && w->btTisk->isEnabled() && w->btMailTo->isEnabled());
    const QString shown = w->rePrubeh->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Beta a.s."))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("  1) Doklad 7 nemá text"))) << shown.toStdString();
    // Every line as typed: no markup shown, no hard spaces in place of blanks.
    EXPECT_FALSE(shown.contains(QStringLiteral("&nbsp;"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QChar(0x00A0))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("<span"))) << shown.toStdString();

    // Each item's protocol was saved; a row's click loads it back.
    ASSERT_FALSE(items.Item(0)->ProtocolFileName.isEmpty());
    EXPECT_TRUE(QFile::exists(items.Item(0)->ProtocolFileName));
    w->lbObsah->setCurrentItem(w->lbObsah->topLevelItem(0));
    // Setting the current item in code emits no click signal, so the click handler is called
    // directly.
    w->lbObsahClick();
    EXPECT_TRUE(w->rePrubeh->toPlainText().contains(QStringLiteral("Alfa s.r.o.")));
    EXPECT_FALSE(w->rePrubeh->toPlainText().contains(QStringLiteral("Beta a.s.")));

    // "&Uložit" writes the protocol as RTF where the user chose.
    const QString target = path(QStringLiteral("protokol"));
    // The chosen name has no extension. The window adds it, which is why the test opens the target
    // name with ".rtf" appended.
    w->OnAskSaveFileName = [&](const QString& suggested) {
        EXPECT_TRUE(suggested.contains(QStringLiteral("Exporty")));
        return target;
    };
    w->btUlozitClick();
    QFile saved(target + QStringLiteral(".rtf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Reading the file back and comparing the lines checks writer and reader together. FromRtf()
    // returns an empty optional on failure, so it is tested before it is dereferenced.
    const std::optional<TUdrzbaProtocol> back = TUdrzbaProtocol::FromRtf(saved.readAll());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Lines(), w->Protocol().Lines());
}

TEST_F(MaintenanceWindows, CancelDuringAStepStopsTheRun)
{
    TUdrzbaItems items(true);
    // The first item's step needs the window, which can be created only after the items. The step
    // captures this pointer by reference and sees the value assigned before RunItems() starts.
    TfmPrgsUdrzba* window = nullptr;
    bool secondRan = false;
    items.Add(new StepItem(1, QStringLiteral("Alfa"), [&](TUdrzbaItem& item) {
        QStringList *w = nullptr, *e = nullptr, *c = nullptr;
        item.BeginStep(QStringLiteral("Dlouhý krok"), w, e, c);
        item.StartStepProgress(QStringLiteral("Dlouhý krok"), QString(), 10);
        for (int i = 0; i < 10; ++i) {
            // Passes 0 and 1 only report progress. In pass 2 the cancel button is pressed first,
            // then StepProgress() is called, and its result tells the loop whether to stop.
            if (i == 2)
                window->btStornoOKClick();  // the user asks to stop
            if (item.StepProgress(QStringLiteral("Dlouhý krok"), QString()))
                break;
        }
        // Reached after the break as well, so a step that was begun is closed even when the run is
        // cancelled.
        item.EndStep();
    }));
    items.Add(new StepItem(2, QStringLiteral("Beta"), [&](TUdrzbaItem&) { secondRan = true; }));
    // The last argument asks for the window to close itself after the run, unlike in the previous
    // test.
    shell::TFormPtr<TfmPrgsUdrzba> w(shell::CreateForm<TfmPrgsUdrzba>(items, TUdrzbaOptions(), true));
    window = w.get();
    int asked = 0;
    w->OnAskCancel = [&] {
        ++asked;
        return true;
    };
    w->RunItems();
    // Shows that the loop got as far as pass 2 and that the user was asked once, not again for
    // each further progress call.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(w->lbObsah->topLevelItem(0)->text(1), QStringLiteral("Údržba byla přerušena"));
    EXPECT_TRUE(w->rePrubeh->toPlainText().contains(QStringLiteral("Proces byl přerušen uživatelem")));
    // Auto-close does not close a run that went wrong.
    EXPECT_EQ(w->btStornoOK->text(), QStringLiteral("&OK"));
}

TEST_F(MaintenanceWindows, RunRefusedWithoutTheRight)
{
    TUdrzbaItems items(true);
    bool ran = false;
    items.Add(new StepItem(1, QStringLiteral("Alfa"), [&](TUdrzbaItem&) { ran = true; }));
    // The right is checked before the items are started: the result is false, the step has not run
    // and one message names the missing right.
    EXPECT_FALSE(RunMaintenance(items, TUdrzbaOptions(), true, -1, -1));
    EXPECT_FALSE(ran);
    EXPECT_EQ(m_boxes.texts, QStringList{QStringLiteral("Nemáte přístupové oprávnění pro Údržba dat.")});
}

// Fixture for runs that must get past the rights check. It needs a program database and a user
// with administrator rights.
class MaintenanceRun : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        ProgramDataTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function. Without
        // this check the code below would go on without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::TBoUser admin(data::DbUser);
        admin.SetupAdministrator();
        // The administrator must be stored under ID 1, because the current user is then loaded by
        // that ID.
        ASSERT_EQ(admin.Save(), 1);
        data::CurrentUser->SetID(1);
        data::CurrentUser->Load();
        UdrzbaEnvironment() = TUdrzbaEnvironment();
    }
    void TearDown() override
    {
        // The callbacks set by a test capture its locals by reference, and those are gone by now,
        // so they are dropped before the base class cleans up.
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        ProgramDataTest::TearDown();
    }
};

TEST_P(MaintenanceRun, RefusedWhileAnotherStationUsesACompany)
{
    // Makes sure the refusal below comes from the shared data and not from a missing right.
    ASSERT_TRUE(data::CurrentUser->HasRight(7040, 101));
    const QString root = path(QStringLiteral("prog/DATA/FIRMA"));
    db::Database other(QStringLiteral("JinaStanice"));
    db::DatabaseOptions o = db::Database::defaultOptions();
    // The company's storage file does not have to exist beforehand; opening this connection may
    // create it. The connection stays open during the run and plays the other station.
    o.create = true;
    other.setOptions(o);
    other.setPath(db::storageFile(db::StoragePart::CompanyLocal, root));
    other.open();
    int closed = 0;
    QStringList reopened;
    // Follows the open company through the callbacks: 5 at the start, -1 once it is closed, and 5
    // again after it is reopened.
    int open = 5;
    UdrzbaEnvironment().OpenFirmaId = [&] { return open; };
    UdrzbaEnvironment().CloseFirma = [&] {
        ++closed;
        open = -1;
    };
    UdrzbaEnvironment().OpenFirmaById = [&](int id, QString&) {
        reopened.append(QString::number(id));
        open = id;
        return true;
    };
    TUdrzbaItems items(true);
    items.Add(new TUdrzbaFirmaItem(5, QStringLiteral("Firma"), root, root));
    EXPECT_FALSE(RunMaintenance(items, TUdrzbaOptions(), true, -1, -1));
    EXPECT_EQ(m_boxes.texts, QStringList{QStringLiteral("Data jsou sdílena. Pro požadovanou funkci je potřeba, aby "
                                                        "ostatní uživatelé v síti ukončili program.")});
    // The refusal comes before the item is started, so its state is unchanged.
    EXPECT_EQ(items.Item(0)->State(), kNotStarted);
    // The open company was closed for the test and opened again.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(reopened, QStringList{QStringLiteral("5")});
}

INSTANTIATE_TEST_SUITE_P(Sqlite, MaintenanceRun, ::testing::Values(data::test::Engine::Sqlite), data::test::engineName);

}  // namespace
}  // namespace pelorn::admin
