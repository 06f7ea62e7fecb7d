// The companies manager, the new-company wizard and the company settings on
// the program's own main window, with the general, accounting-system and
// ledger data modules over real company data.

#include "CompanyFormsTestSupport.h"
#include "MainWindowTestSupport.h"

#include "data/tables/MakeTables.h"
#include "documents/bankfiles/HBStatementRows.h"
#include "exchange/conversion/QCnvCompany.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "company/forms/QFFirmaPages.h"
#include "company/forms/QFFirmaPruvA.h"
#include "company/forms/QFFirmy.h"
#include "company/forms/QFLFirmaUct.h"
#include "company/forms/QFirmaEnvironment.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QAgendas.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGDescriptions.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FStageDir.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "office/forms/QOfficeFormsCommands.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "shell/QFMain.h"
#include "shell/QStartUpModules.h"
#include "framework/FrameworkTestSupport.h"
#include "shell/QReferenceDb.h"
#include "framework/QFAbsDb.h"
#include "framework/QMainCommandRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pelorn::company::test {
namespace {

using data::CurrentUser;

// The station name SetUp gives the main window; the companies made by the wizard are bound to it,
// so the settings test expects it as the sole entry of Stations().
constexpr const char* kStation = "ST1";

using shell::test::SaveScreenshot;

// A column's header is a Czech label: not empty, and not the field's name
// unless the descriptions give that very word (Czech "Kurz", "Text").
bool Described(const QString& header, const dataset::TField& field)
{
    if (header.isEmpty())
        return false;
    // A header that differs from the field name passes at once, so the text itself is not checked
    // for being Czech. Only an identical header needs the lookup below.
    if (header != field.FieldName())
        return true;
    // The cast yields null for a field whose data set is no TTable. The return below then gives
    // false, so a header equal to such a field's name counts as not described.
    const auto* table = dynamic_cast<const dataset::TTable*>(field.DataSet());
    data::TFieldInfo info;
    return table && data::FindFieldInfo(table->TableName(), field.FieldName(), QString(), info) &&
           info.DisplayLabel == header;
}

// Each test starts with the main window up on station ST1 and without a company; the tests create
// theirs through the wizard. The helpers below drive the real windows, while FirmaRows and
// CompaniesDir look at the stored rows and folders, so that a test can tell what a window shows
// from what was really written or removed.
class Firmy : public MainWindowTest {
protected:
    void SetUp() override
    {
        UsersTest::SetUp();
        // A skip or a fatal failure in the base set-up returns only from that function, so it has
        // to be asked for here; otherwise the main window would be built on data that were not
        // prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetUpMainWindow(QString::fromLatin1(kStation), true);
    }
    void TearDown() override
    {
        // The forms go before the main window that carries them, and the users' data go last, the
        // reverse of SetUp. The pointers are tested because many tests open neither window, and a
        // settings window that was closed has already cleared its pointer. Google Test calls
        // TearDown also when SetUp returned early.
        if (fmFirmaNastaveni)
            shell::FreeForm(fmFirmaNastaveni);
        if (fmFirmy)
            shell::FreeForm(fmFirmy);
        TearDownMainWindow();
        UsersTest::TearDown();
    }

    // Runs the wizard through the user's steps: the kind, the designation
    // and name (the folder proposed from them), the new data; then
    // Dokončit. Answers the question whether to open the company with
    // OpenIt, and the messages shown before it (errorsBefore) with OK.
    // Adjust, when given, changes the identity page after the names are typed.
    int RunWizard(const QString& kind, const QString& oznaceni, bool openIt, int errorsBefore = 0,
                  const std::function<void(TfmFirmaPruvA*)>& adjust = {})
    {
        // The script stands before the wizard opens and lives to the end of this method, so it
        // covers both the messages inside the wizard and the question about opening the company.
        TScriptedBoxes boxes;
        for (int i = 0; i < errorsBefore; ++i)
            boxes.Answers.append(IDOK);
        // Answers are used up in order, so the errors' OKs must precede this one. With
        // errorsBefore = 1 and openIt = true the script is OK, Yes.
        boxes.Answers.append(openIt ? IDYES : IDNO);
        // Only registers what to do once the wizard is up. It must come before ShowNewFirmaWizard,
        // which does not return until the modal wizard is closed.
        WhenModal<TfmFirmaPruvA>([&](TfmFirmaPruvA* wizard) {
            wizard->SetKind(kind);
            wizard->bibDalsi->click();
            wizard->leOznaceni->setText(oznaceni);
            // The name is derived from the designation, so "Alfa" becomes "Firma Alfa"; later
            // tests compare the stored name and the window title with that form.
            wizard->leNazev->setText(QStringLiteral("Firma ") + oznaceni);
            if (adjust)
                adjust(wizard);
            // Next until the wizard finishes (a refused page stays once).
            for (int i = 0; i < 6 && !wizard->IsClosed(); ++i) {
                // From the identity page three clicks finish an undisturbed run: to the data
                // source, to the summary, and Dokončit. One refused page costs one click more, so
                // six rounds leave room and still end if a page keeps refusing.
                if (wizard->PageIndex == wizard->LastPage)
                    SaveScreenshot(wizard, QStringLiteral("FirmaPruvA"));
                wizard->bibDalsi->click();
            }
            // A wizard that has not finished is cancelled, because the modal call below would
            // otherwise wait for a user. The caller then sees the failure in the returned id.
            if (!wizard->IsClosed())
                wizard->bibStorno->click();
        });
        const int id = ShowNewFirmaWizard();
        // The texts are copied out because the script object ends with this method; tests read
        // them for their checks and for failure messages.
        m_texts = boxes.Texts;
        return id;
    }
    TfmFirmy* Manager()
    {
        ShowFirmyForm();
        return fmFirmy;
    }
    void Select(TfmFirmy* manager, int id)
    {
        // Selects by id and not by row, so a test does not depend on the list's order. The buttons
        // are updated explicitly, since the tests go on to check or click them for the company
        // just selected.
        manager->SetRememberedId(id);
        manager->SelectRememberedId();
        manager->UpdateButtons();
    }
    qint64 FirmaRows(int id)
    {
        // Counts in the program's own table, past the business object and its access checks. So 0
        // means the row is gone, not merely hidden from the logged-on user, and 1 means a refused
        // deletion left it alone.
        return programDb().rowCount(programDb().requireTable(QStringLiteral("GFIRMY.DB")),
                                    db::SqlBuilder::equals({QStringLiteral("Id")}, {id}));
    }
    // Only composes the path and creates nothing, so exists() on the result is a true test of what
    // the program did. An empty name gives the companies folder itself with a slash at its end.
    QString CompaniesDir(const QString& name) const { return data::LocalCompaniesDir() + QLatin1Char('/') + name; }

    QStringList m_texts;
};

TEST_P(Firmy, WizardCreatesEveryKindWhichIsListedOpenedAndRemovedOnThisStation)
{
    struct TCase {
        const char* Kind;
        const char* Oznaceni;
        const char* Folder;
    };
    // The expected folder is the designation in capitals, as the wizard proposes it; the test
    // never types a folder. The order matters too: the list positions used below, 2 for Podnik and
    // 6 for Domov, are positions in this table.
    const TCase cases[] = {{"J", "Jedna", "JEDNA"},   {"C", "Spolek", "SPOLEK"}, {"P", "Podnik", "PODNIK"},
                           {"N", "Nadace", "NADACE"}, {"R", "Obec", "OBEC"},     {"V", "Skola", "SKOLA"},
                           {"H", "Domov", "DOMOV"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        // Answers No to opening, so that no company is open when the manager is tested and opening
        // Podnik from the list is the first opening.
        const int id = RunWizard(QString::fromLatin1(c.Kind), QString::fromLatin1(c.Oznaceni), false);
        // Stops at the first kind that fails and prints the messages the wizard showed; without an
        // id the checks below would load a company that does not exist.
        ASSERT_GT(id, 1) << m_texts.join(QLatin1Char('|')).toStdString();
        const auto firma = data::TBoFirmy().LoadFirma(id);
        EXPECT_EQ(firma->TypOrganizace(), QString::fromLatin1(c.Kind));
        EXPECT_EQ(firma->Adresar(), QString::fromLatin1(c.Folder));
        EXPECT_TRUE(firma->HasLedgerData());
        EXPECT_TRUE(m_texts.last().startsWith(QStringLiteral("Firma %1 byla zavedena.").arg(c.Oznaceni)));
    }

    TfmFirmy* manager = Manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->lbSeznam->count(), 7);
    EXPECT_EQ(manager->lbSeznam->item(2)->text(), QStringLiteral("Podnik"));

    // Opened from the list: the main window shows it.
    const int podnik = manager->GetIdAt(2);
    Select(manager, podnik);
    manager->btPouzit->click();
    ASSERT_TRUE(m_main->IsFirmaOpen());
    // Opening is checked at three places that must agree: the main window's company, its title and
    // the ledger module, which opens its own data for the company.
    EXPECT_EQ(m_main->Firma()->ID(), podnik);
    EXPECT_TRUE(m_main->windowTitle().contains(QStringLiteral("Firma Podnik")));
    EXPECT_TRUE(ledger::dmL->IsFirmaOpen());
    EXPECT_TRUE(data::TBoFirmy().LoadFirma(podnik)->KdyPouziti().isValid());  // last use stored

    // The open company cannot be deleted.
    EXPECT_FALSE(manager->btSmazat->isEnabled());

    // Removed on this station: the rows go, the data stay unless asked.
    const int domov = manager->GetIdAt(6);
    // Domov is not the open company, so its delete button is usable; for Podnik the button was
    // just seen disabled.
    Select(manager, domov);
    TScriptedBoxes boxes;
    boxes.Answers = {IDYES, IDNO};  // delete? yes; data from disk? no
    manager->btSmazat->click();
    EXPECT_EQ(FirmaRows(domov), 0);
    // The second answer was No, so only the row and the list entry may go. The folder must
    // survive, as it holds the company's books.
    EXPECT_TRUE(QDir(CompaniesDir(QStringLiteral("DOMOV"))).exists());
    EXPECT_EQ(manager->lbSeznam->count(), 6);
    // Index 1 is the second question, asked after the row was removed; index 0 was the question
    // whether to delete at all.
    EXPECT_EQ(boxes.Texts.at(1), QStringLiteral("Firma byla zrušena.\nChcete také smazat data Domov z disku?"));
}

// A company made from the example of its kind works like any other: its
// document series, kinds and chart of accounts are there.
TEST_P(Firmy, WizardExampleCompanyHasTheRegistersOfItsKind)
{
    // The installation's images of new companies, as the first start makes them.
    ASSERT_FALSE(QFileInfo::exists(data::NewFirmaImageRootDir()));
    shell::BuildReferenceDatabase(nullptr);
    // The example is chosen while the wizard still stands on the identity page. The radio button
    // of the later page exists already, and its choice is still in force when the run gets there.
    const int id = RunWizard(QStringLiteral("P"), QStringLiteral("Vzor"), false, 0,
                             [](TfmFirmaPruvA* wizard) { wizard->rbPriklad->setChecked(true); });
    ASSERT_GT(id, 1) << m_texts.join(QLatin1Char('|')).toStdString();
    QString error;
    ASSERT_TRUE(m_main->OpenFirmaByIdEx(id, error, false)) << error.toStdString();
    for (auto* table : {&ledger::dmL->taDoklRady, &ledger::dmL->taDruhy}) {
        // The tables are read anew before counting, so the count reflects the stored rows and not
        // a state held in memory.
        table->Refresh();
        EXPECT_GT(table->RecordCount(), 0) << table->TableName().toStdString();
    }
    // More than zero rows could be any rows; finding the series "FV" shows that real content of
    // the example arrived.
    EXPECT_TRUE(ledger::dmL->taDoklRady.Locate(QStringLiteral("Rada"), QStringLiteral("FV")));
}

TEST_P(Firmy, WizardOffersToOpenTheNewCompanyAndKeepsDesignationsUnique)
{
    // The designation "Alfa" and then "alfa" differ only in case, so the second run also shows
    // that uniqueness ignores case.
    const int first = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    ASSERT_GT(first, 1);
    // The same designation again: the wizard proposes "alfa v2" and the
    // folder proposed from it.
    const int second = RunWizard(QStringLiteral("P"), QStringLiteral("alfa"), true, 1);
    ASSERT_GT(second, first) << m_texts.join(QLatin1Char('|')).toStdString();
    const auto firma = data::TBoFirmy().LoadFirma(second);
    EXPECT_EQ(firma->Oznaceni(), QStringLiteral("alfa v2"));
    // The folder follows the corrected designation: "alfa v2" loses its space and is put in
    // capitals, giving ALFAV2. Had it stayed at the first proposal, both companies would point to
    // ALFA.
    EXPECT_EQ(firma->Adresar(), QStringLiteral("ALFAV2"));
    EXPECT_TRUE(m_texts.first().contains(QStringLiteral("Navrženo označení „alfa v2“")));
    ASSERT_TRUE(m_main->IsFirmaOpen());
    EXPECT_EQ(m_main->Firma()->ID(), second);
}

// The summary names the opening date only where the wizard gives it (new
// data), before "Dokončit" and after it; an example or another company's
// data bring their own.
TEST_P(Firmy, WizardSummaryShowsTheOpeningDateOfNewData)
{
    // Builds the images that the example case takes its data from; the case with new data runs in
    // the same environment.
    shell::BuildReferenceDatabase(nullptr);
    struct TCase {
        const char* Name;
        const char* Oznaceni;
        // Run when the wizard stands on the data source page; it picks the source whose summary is
        // then compared.
        std::function<void(TfmFirmaPruvA*)> Source;
        QString DateLine;  // empty: no line with the date
    };
    const QString line = QStringLiteral("Otevření účetních knih:");
    const TCase cases[] = {
        {"NewData", "Nova", [](TfmFirmaPruvA* w) { w->rbNova->setChecked(true); }, line + QStringLiteral(" 1.1.2008")},
        {"Example", "Vzor", [](TfmFirmaPruvA* w) { w->rbPriklad->setChecked(true); }, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedBoxes boxes;
        // The single answer is No to opening, so the second case starts without an open company,
        // as the first did.
        boxes.Answers = {IDNO};
        QString before;
        QString after;
        WhenModal<TfmFirmaPruvA>([&](TfmFirmaPruvA* wizard) {
            wizard->SetKind(QStringLiteral("P"));
            wizard->bibDalsi->click();
            wizard->leOznaceni->setText(QString::fromLatin1(c.Oznaceni));
            // Set in both cases, also for the example, so the missing line there cannot be
            // explained by a missing date.
            wizard->deOtevreni->setDate(QDate(2008, 1, 1));
            wizard->bibDalsi->click();
            c.Source(wizard);
            wizard->bibDalsi->click();
            // Three clicks lead from the kind to the summary. This makes sure the label is read on
            // the summary page and that the next click is Dokončit.
            ASSERT_EQ(wizard->PageIndex, wizard->LastPage);
            before = wizard->lbSouhrn->text();
            wizard->bibDalsi->click();
            // Read inside the callback, while the wizard object still exists even if it has
            // closed; after ShowNewFirmaWizard returns the label could no longer be used.
            after = wizard->lbSouhrn->text();
            if (!wizard->IsClosed())
                wizard->bibStorno->click();
        });
        EXPECT_GT(ShowNewFirmaWizard(), 1) << boxes.Texts.join(QLatin1Char('|')).toStdString();
        for (const QString& summary : {before, after}) {
            // The filter keeps each line containing the caption, and the whole list is compared.
            // So new data must give exactly one line, "Otevření účetních knih: 1.1.2008", and the
            // example none; a doubled line fails too.
            const QStringList lines = summary.split(QLatin1Char('\n')).filter(line);
            EXPECT_EQ(lines, c.DateLine.isEmpty() ? QStringList() : QStringList{c.DateLine}) << summary.toStdString();
        }
    }
}

TEST_P(Firmy, WizardRefusesAFolderThatIsNotOnePlainName)
{
    // The wizard is created without being shown modally, so the page check can be called directly
    // many times with no message boxes; the reason comes back as a value.
    shell::TFormPtr<TfmFirmaPruvA> wizard(shell::CreateForm<TfmFirmaPruvA>());
    wizard->StartWizard();
    wizard->leOznaceni->setText(QStringLiteral("Beta"));
    // The folder name is joined to the companies folder, so a value that is empty, names the same
    // or the parent folder, or contains either kind of slash would lead to another place than one
    // direct subfolder.
    for (const char* folder : {"", "..", ".", "a/b", "../ven", "x\\y"}) {
        SCOPED_TRACE(folder);
        wizard->leAdresar->setText(QString::fromLatin1(folder));
        QString reason;
        EXPECT_FALSE(wizard->ValidatePage(1, reason));
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Složka dat"))) << reason.toStdString();
    }
    // The counter-check: with the same other fields a plain name passes, so the refusals above
    // came from the folder and from nothing else on the page.
    wizard->leAdresar->setText(QStringLiteral("BETA"));
    QString reason;
    EXPECT_TRUE(wizard->ValidatePage(1, reason)) << reason.toStdString();
    // The proposal drops the accents, the spaces and the full stop and puts the rest in capitals.
    // The ".." on the next line leaves nothing usable, so the fixed name FIRMA is proposed instead
    // of an empty one.
    EXPECT_EQ(TfmFirmaPruvA::ProposeFolder(QStringLiteral("Účetní kancelář č. 1")), QStringLiteral("UCETNIKANCELARC1"));
    EXPECT_EQ(TfmFirmaPruvA::ProposeFolder(QStringLiteral("..")), QStringLiteral("FIRMA"));
}

// Cancels in the middle of the creation and then looks for leftovers in both places a company
// lives: the folder on disk and the list of this station.
TEST_P(Firmy, WizardStoppedHalfWayLeavesNoCompanyBehind)
{
    TScriptedBoxes boxes;
    bool stopClicked = false;
    WhenModal<TfmFirmaPruvA>([&](TfmFirmaPruvA* wizard) {
        wizard->SetKind(QStringLiteral("P"));
        wizard->bibDalsi->click();
        wizard->leOznaceni->setText(QStringLiteral("Gama"));
        wizard->bibDalsi->click();
        wizard->bibDalsi->click();
        // Storno while the data are being made.
        auto* timer = new QTimer(wizard);
        // An interval of 0 fires on each pass of the event loop. The click on Dokončit below
        // returns only after the creation has ended, so the cancel has to come from an event
        // handled while it is at work.
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, wizard, [wizard, timer, &stopClicked] {
            // The first ticks may come before the work has begun; a Storno then would simply close
            // the wizard and test nothing. The timer stops after one click, so the stop is
            // requested once.
            if (wizard->IsRunning()) {
                wizard->bibStorno->click();
                stopClicked = true;
                timer->stop();
            }
        });
        timer->start();
        wizard->bibDalsi->click();
        // The first Storno ends the work but leaves the wizard on the screen, so a second one is
        // needed to close it and let the modal call return -1.
        EXPECT_FALSE(wizard->IsClosed());
        wizard->bibStorno->click();
    });
    EXPECT_EQ(ShowNewFirmaWizard(), -1);
    // Without this check the test could pass although no creation was ever interrupted, for
    // instance when the work ended before the timer saw it running.
    EXPECT_TRUE(stopClicked);
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("Zavedení firmy bylo přerušeno. Firma nebyla zavedena.")));
    // The data made up to the stop must be gone; a folder left behind would stand in the way of a
    // later company with the same designation.
    EXPECT_FALSE(QDir(CompaniesDir(QStringLiteral("GAMA"))).exists());
    data::TBoFirmy firmy;
    // The list is loaded from storage, so a row written before the stop would show up here even if
    // no window knew of it.
    firmy.LoadForThisStation();
    EXPECT_EQ(firmy.Count(), 0);
}

// Three states in which a deletion must not go on, each with a different message. The scripted
// answers would agree to everything, so a missing check would show as lost rows or folders.
TEST_P(Firmy, DeletingRefusesAVanishedRowAnEmptyFolderAndTheOpenCompany)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    const int beta = RunWizard(QStringLiteral("J"), QStringLiteral("Beta"), false);
    ASSERT_GT(beta, alfa);
    // A row whose folder name is empty (damaged data): refused, nothing changes.
    data::TFirmaRow row;
    QStringList stations;
    // Reads and writes the row beneath the wizard's checks, since the wizard would refuse an empty
    // folder. Writing under the same id must return that id, which shows that the row was changed
    // and not added.
    ASSERT_TRUE(data::DbFirma().ReadFirma(beta, row, stations));
    row.Adresar.clear();
    ASSERT_EQ(data::DbFirma().WriteFirma(beta, row, stations), beta);

    TfmFirmy* manager = Manager();
    {
        TScriptedBoxes boxes;
        // Yes to both questions, the deletion and the files. If the refusal did not come first,
        // the answers would let the removal run to its end.
        boxes.Answers = {IDYES, IDYES};
        Select(manager, beta);
        manager->btSmazat->click();
        ASSERT_FALSE(boxes.Texts.isEmpty());
        EXPECT_TRUE(boxes.Texts.first().contains(QStringLiteral("není platný"))) << boxes.Texts.first().toStdString();
        EXPECT_EQ(boxes.Texts.size(), 1);  // not even asked
        EXPECT_EQ(FirmaRows(beta), 1);
        // With an empty folder name the path of the data would be the companies folder itself, so
        // a careless removal would take ALFA along with BETA. Both are checked for that reason.
        EXPECT_TRUE(QDir(CompaniesDir(QStringLiteral("ALFA"))).exists());
        EXPECT_TRUE(QDir(CompaniesDir(QStringLiteral("BETA"))).exists());
    }
    {
        // The row vanished (another station removed it) while listed here.
        data::DbFirma().Delete(alfa);
        // The list was not refreshed after the row was deleted, so it still offers Alfa. The
        // manager has to find out at the moment of deletion that the company is no longer there.
        TScriptedBoxes boxes;
        boxes.Answers = {IDYES, IDYES};
        Select(manager, alfa);
        manager->btSmazat->click();
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Texts.first(), QStringLiteral("Firma Alfa již neexistuje."));
        EXPECT_TRUE(QDir(CompaniesDir(QStringLiteral("ALFA"))).exists());
        // The folder of the vanished company and the root above it stay: another station may have
        // kept the data on purpose.
        EXPECT_TRUE(QDir(data::LocalCompaniesDir()).exists());
    }
    {
        const int gama = RunWizard(QStringLiteral("P"), QStringLiteral("Gama"), true);
        ASSERT_TRUE(m_main->IsFirmaOpen());
        // Gama was created after the manager had loaded its list; without a refresh there would be
        // no entry to select.
        manager->RefreshData();
        Select(manager, gama);
        TScriptedBoxes boxes;
        // Called directly because the button is disabled for the open company. The rule must hold
        // in the method itself, and it must speak before any question is asked, hence the
        // comparison with a list of one text.
        manager->DoDelete();
        EXPECT_EQ(boxes.Texts,
                  QStringList{QStringLiteral("Otevřenou firmu nelze zrušit. Nejprve otevřete jinou firmu.")});
        EXPECT_EQ(FirmaRows(gama), 1);
    }
}

// The rights are checked twice, by the buttons when the window shows and by the methods when they
// run; the test takes both ways because a command can arrive without its button.
TEST_P(Firmy, ManagerChecksTheRightsOfItsEntityAtEveryChange)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    ASSERT_GT(alfa, 1);
    auto jana = Load(m_jana);
    // Jana gets access to Alfa but loses the rights to create and to delete, set for all
    // companies. What is refused below is therefore due to the rights and not to missing access.
    jana->SetFirmaAccess(alfa, true);
    jana->SetRight(data::FirmaAll, data::EntitySpravceFirem, false, data::RightZalozit);
    jana->SetRight(data::FirmaAll, data::EntitySpravceFirem, false, data::RightSmazat);
    ASSERT_GT(jana->Save(), 0) << jana->LastError().toStdString();
    // Comes after Save, because the rights that apply are those loaded at log-on. The companies
    // had to be made before it, while the user still had the right to.
    LogOn(m_jana);

    TfmFirmy* manager = Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->btNovy->isEnabled());
    EXPECT_FALSE(manager->btSmazat->isEnabled());
    // Called past the buttons, the window refuses by itself.
    TScriptedBoxes boxes;
    Select(manager, alfa);
    manager->DoDelete();
    manager->DoNew();
    EXPECT_EQ(ShowNewFirmaWizard(), -1);
    // One message for each of the three calls: DoDelete, DoNew and the wizard opened directly. A
    // second message in any of them would break the count.
    ASSERT_EQ(boxes.Texts.size(), 3);
    for (const QString& text : boxes.Texts)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Nemáte přístupové oprávnění"))) << text.toStdString();
    EXPECT_EQ(FirmaRows(alfa), 1);
    // Opening needs no right of the manager.
    manager->DoUse();
    ASSERT_TRUE(m_main->IsFirmaOpen());
    EXPECT_EQ(m_main->Firma()->ID(), alfa);
}

// Jana may manage companies but is given Alfa only: the manager lists Alfa
// alone, and the companies' business object refuses to remove Beta.
TEST_P(Firmy, ARestrictedUserSeesOnlyHerCompaniesAndCannotRemoveAnother)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    const int beta = RunWizard(QStringLiteral("J"), QStringLiteral("Beta"), false);
    ASSERT_GT(beta, alfa);
    auto jana = Load(m_jana);
    // Both rights are granted here, the opposite of the previous test, so that the refusal below
    // can only come from her missing access to Beta.
    for (int right : {data::RightZalozit, data::RightSmazat})
        jana->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, right);
    jana->SetFirmaAccess(alfa, true, &jana->CompanyRights(data::FirmaAll));
    ASSERT_GT(jana->Save(), 0) << jana->LastError().toStdString();
    LogOn(m_jana);
    // A precondition: a user with access to all companies would see Beta as well and the checks
    // below would say nothing.
    ASSERT_FALSE(CurrentUser->HasAccessToAllFirmy());

    TfmFirmy* manager = Manager();
    ASSERT_NE(manager, nullptr);
    SaveScreenshot(manager, QStringLiteral("FirmyOmezenyUzivatel"));
    ASSERT_EQ(manager->lbSeznam->count(), 1);
    EXPECT_EQ(manager->lbSeznam->item(0)->text(), QStringLiteral("Alfa"));
    // The id is looked up as well as the count, so Beta is neither shown nor reachable through a
    // remembered selection.
    EXPECT_EQ(manager->IndexOfId(beta), -1);

    TScriptedBoxes boxes;
    boxes.Answers = {IDYES, IDYES};
    data::TBoFirmy firmy;
    // The business object returns false and keeps the reason in LastRefusal instead of showing it.
    // The unused script with two Yes answers proves that nothing was asked.
    EXPECT_FALSE(firmy.DeleteFirmaById(beta));
    EXPECT_EQ(firmy.LastRefusal().Message(), QStringLiteral("Nemáte přístup k firmě Beta."));
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_EQ(FirmaRows(beta), 1);
    EXPECT_TRUE(QDir(CompaniesDir(QStringLiteral("BETA"))).exists());
}

// Every data window of the registers shows each column of its grids under a
// Czech label, never under the name of its field, and its title is no
// table's name; in a company of each kind of bookkeeping the registers of
// that kind are walked.
TEST_P(Firmy, EveryDataWindowLabelsItsColumnsInCzech)
{
    // Offending columns are collected and reported together at the end, so one run names them all
    // as window and field instead of stopping at the first.
    QStringList bad;
    int walked = 0;
    for (const char* kind : {"P", "J"}) {
        // The designations become FirmaP and FirmaJ, so the two runs do not collide, and each
        // company is opened at once because the registers need an open one. The second takes the
        // place of the first.
        const int id =
            RunWizard(QString::fromLatin1(kind), QStringLiteral("Firma%1").arg(QString::fromLatin1(kind)), true);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(m_main->IsFirmaOpen());
        const QString kindText = QString::fromLatin1(kind);
        for (const ledger::TLRegisterWindow& w : ledger::LedgerRegisterWindows()) {
            // A register that does not open for this kind of bookkeeping is passed over. The count
            // of walked columns at the end guards against too many being skipped.
            if (!w.Open())
                continue;
            // Lets pending events run, so that the grids have their columns and headers before
            // they are read.
            shell::test::Flush();
            shell::TfmAbs* form = w.Window();
            ASSERT_NE(form, nullptr) << w.Agenda->FormClassName().toStdString();
            SaveScreenshot(form, kindText + w.Agenda->FormClassName());
            if (form->windowTitle().contains(QStringLiteral(".DB"), Qt::CaseInsensitive))
                bad << form->windowTitle();
            for (TFDBGrid* grid : form->findChildren<TFDBGrid*>()) {
                for (int c = 0; c < grid->ColumnCount(); ++c) {
                    const dataset::TField* field = grid->ColumnField(c);
                    // A column without a field has nothing to describe, and a hidden one is not
                    // seen by the user; neither counts as walked.
                    if (!field || grid->isColumnHidden(c))
                        continue;
                    ++walked;
                    const QString header = grid->model()->headerData(c, Qt::Horizontal).toString();
                    if (!Described(header, *field))
                        bad << w.Agenda->FormClassName() + QLatin1Char('.') + field->FieldName();
                }
            }
            // Each window is freed before the next opens, and the events are flushed again, so no
            // earlier form holds its tables when the company changes.
            shell::FreeForm(form);
            shell::test::Flush();
        }
    }
    // The general registers shared by all companies.
    for (const char* className : {"TfmGBanky", "TfmGObce", "TfmGPravFrm"}) {
        bool opened = false;
        bool found = false;
        // The flag found tells whether the class name is known at all, apart from the returned
        // form. The two are asserted separately so that a misspelt name and a window that failed
        // to open can be told apart.
        shell::TfmAbs* form = office::OpenGFormByClassName(QString::fromLatin1(className), opened, true, found);
        ASSERT_TRUE(found) << className;
        ASSERT_NE(form, nullptr) << className;
        shell::test::Flush();
        for (TFDBGrid* grid : form->findChildren<TFDBGrid*>())
            for (int c = 0; c < grid->ColumnCount(); ++c) {
                const dataset::TField* field = grid->ColumnField(c);
                if (!field || grid->isColumnHidden(c))
                    continue;
                ++walked;
                const QString header = grid->model()->headerData(c, Qt::Horizontal).toString();
                if (!Described(header, *field))
                    bad << QString::fromLatin1(className) + QLatin1Char('.') + field->FieldName();
            }
        shell::FreeForm(form);
        shell::test::Flush();
    }
    // Protects the next check: with no window opened, the list of bad columns would be empty and
    // the test would pass without having looked at anything.
    EXPECT_GT(walked, 60);
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QStringLiteral(", ")).toStdString();
}

// The wizard asks whether the company pays VAT, proposes the latest year
// with starting data and refuses a year without them.
TEST_P(Firmy, WizardAsksForVatAndOpensTheBooksInAYearWithStartingData)
{
    // The folders alone, without any files, make a year available; 2007 and 2008 are the years
    // named in the refusal further down, and 2008, the later one, is proposed.
    for (int year : {2007, 2008})
        ASSERT_TRUE(QDir().mkpath(data::NewFirmaYearImageDir(QStringLiteral("P"), year)));
    QStringList texts;
    bool checked = false;
    WhenModal<TfmFirmaPruvA>([&](TfmFirmaPruvA* wizard) {
        TScriptedBoxes boxes;
        // OK closes the message about the year 2026, No answers the question whether to open the
        // new company.
        boxes.Answers = {IDOK, IDNO};
        wizard->SetKind(QStringLiteral("P"));
        wizard->bibDalsi->click();
        EXPECT_EQ(wizard->deOtevreni->date(), QDate(2008, 1, 1));
        EXPECT_TRUE(wizard->cbPlatceDPH->isChecked());
        // Tab walks the identity from the designation down the page.
        QWidget* expected[] = {wizard->leNazev, wizard->leAdresar, wizard->cbSitovaData, wizard->cbPlatceDPH};
        // Qt reports a focus widget only for the active window, so the wizard is activated before
        // the focus is set and the key presses are sent.
        QApplication::setActiveWindow(wizard);
        wizard->leOznaceni->setFocus();
        for (QWidget* next : expected) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            // The key goes to whatever holds the focus, not to a fixed widget, so one step in the
            // wrong order makes the following ones fail as well and shows where the chain breaks.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next)
                << next->objectName().toStdString() << " after Tab, not "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        }
        wizard->leOznaceni->setText(QStringLiteral("Delta"));
        // No folder was made for 2026, so the click on the next line must end in a message and
        // leave the wizard on page 1.
        wizard->deOtevreni->setDate(QDate(2026, 1, 1));
        wizard->bibDalsi->click();
        EXPECT_EQ(wizard->PageIndex, 1) << "a year without starting data stays on the page";
        wizard->deOtevreni->setDate(QDate(2008, 1, 1));
        wizard->cbPlatceDPH->setChecked(false);
        SaveScreenshot(wizard, QStringLiteral("FirmaPruvAIdentita"));
        // Three clicks finish from the identity page, the fourth is a reserve; the bound keeps a
        // page that refuses again from looping without end.
        for (int i = 0; i < 4 && !wizard->IsClosed(); ++i)
            wizard->bibDalsi->click();
        // The script object lives only in this callback, so its texts are copied for the checks
        // after the wizard has closed.
        texts = boxes.Texts;
        checked = true;
        if (!wizard->IsClosed())
            wizard->bibStorno->click();
    });
    const int id = ShowNewFirmaWizard();
    // A failed ASSERT in the callback leaves only the callback, not the test. The flag, set at its
    // end, shows that it was run through.
    ASSERT_TRUE(checked);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), QStringLiteral("Pro rok 2026 nejsou k dispozici počáteční data. Zvolte datum otevření "
                                            "účetních knih v roce 2007 nebo 2008."));
    ASSERT_GT(id, 0) << texts.join(u'|').toStdString();
    const auto firma = data::TBoFirmy().LoadFirma(id);
    // The box was ticked by default and cleared by hand, so a stored false can only come from the
    // page; a wizard that ignored the box would store the default.
    EXPECT_FALSE(firma->PlatDPH());
    EXPECT_EQ(firma->DatumOtevUcetKnih(), QDate(2008, 1, 1));
}

// Follows a change from the edit fields to each place that uses it: the ledger's defaults, the
// stored company, the main window's copy and its title, and at last a fresh read of the ledger's
// row.
TEST_P(Firmy, SettingsAreStoredAndReachTheLedgerAndTheMainWindow)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), true);
    ASSERT_TRUE(m_main->IsFirmaOpen());
    // The window is opened through the command registry under its menu name, so the registration
    // is tested together with the window.
    const shell::TMainCommandHandler command = shell::FindMainCommand(QStringLiteral("miYNastaveniFirmy"));
    ASSERT_TRUE(command);
    command();
    TfmFirmaNastaveni* window = fmFirmaNastaveni;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Nastavení firmy"));
    // The six pages of the company module, the documents module's account
    // recount, the warehouse parameters, the fixed-assets parameters and the
    // four payroll pages (processing and three of posting); the warehouse
    // page, left as it is in a company without warehouse parameters, does
    // not stop the save.
    EXPECT_EQ(window->pcStranky->count(), 13);
    EXPECT_NE(window->PageByCaption(QStringLiteral("Zpracování mezd")), nullptr);
    EXPECT_NE(window->PageByCaption(QStringLiteral("Majetek")), nullptr);
    EXPECT_NE(window->PageByCaption(QStringLiteral("Sklad")), nullptr);
    EXPECT_NE(window->PageByCaption(QStringLiteral("Přepočet")), nullptr);

    // The static casts rely on the caption belonging to a page of that class; a page that is
    // missing gives null, which the assertions catch before the first use.
    auto* ident = static_cast<TfmFirmaIdentPage*>(window->PageByCaption(QStringLiteral("Firma")));
    auto* uctovani = static_cast<TfmLFirmaFieldsPage*>(window->PageByCaption(QStringLiteral("Účtování")));
    ASSERT_NE(ident, nullptr);
    ASSERT_NE(uctovani, nullptr);
    EXPECT_EQ(ident->Edit(QStringLiteral("Nazev"))->text(), QStringLiteral("Firma Alfa"));
    auto* mode = static_cast<QComboBox*>(uctovani->Control(QStringLiteral("ImplZpusobUctovani")));
    // The starting value "A" is checked first, so that "P" read back later is known to be the
    // change and not a default.
    EXPECT_EQ(mode->currentData().toString(), QStringLiteral("A"));

    ident->Edit(QStringLiteral("Nazev"))->setText(QStringLiteral("Alfa a syn s.r.o."));
    ident->Edit(QStringLiteral("ICO"))->setText(QStringLiteral("25596641"));
    mode->setCurrentIndex(mode->findData(QStringLiteral("P")));
    static_cast<QLineEdit*>(uctovani->Control(QStringLiteral("Mena")))->setText(QStringLiteral("EUR"));
    // One call stores the pages of all modules, so the company's name and the ledger's fields are
    // checked together after it.
    ASSERT_TRUE(window->SaveAll());
    window->pcStranky->setCurrentWidget(uctovani);
    SaveScreenshot(window->FormWindow(), QStringLiteral("FirmaNastaveni"));

    // What a new record of the ledger reads as the company's default.
    EXPECT_EQ(ledger::dmL->FirmaString(QStringLiteral("ImplZpusobUctovani")), QStringLiteral("P"));
    EXPECT_EQ(ledger::dmL->FirmaString(QStringLiteral("Mena")), QStringLiteral("EUR"));
    const auto stored = data::TBoFirmy().LoadFirma(alfa);
    EXPECT_EQ(stored->Nazev(), QStringLiteral("Alfa a syn s.r.o."));
    EXPECT_EQ(stored->ICO(), QStringLiteral("25596641"));
    EXPECT_EQ(stored->Stations(), QStringList{QString::fromLatin1(kStation)});
    // The main window keeps its own company object; it must take up the new name without the
    // company being opened again.
    EXPECT_EQ(m_main->Firma()->Nazev(), QStringLiteral("Alfa a syn s.r.o."));
    EXPECT_TRUE(m_main->windowTitle().contains(QStringLiteral("Alfa a syn s.r.o.")));

    // Read back from the file, the row keeps what was stored.
    ledger::dmL->taFirma.Refresh();
    EXPECT_EQ(ledger::dmL->FirmaString(QStringLiteral("ImplZpusobUctovani")), QStringLiteral("P"));

    // Closing the company destroys the window at once.
    m_main->CloseFirma();
    // Checked with no event processing in between. A window destroyed later would for a while
    // refer to tables that the closing has already shut.
    EXPECT_TRUE(fmFirmaNastaveni.isNull());
}

// "Zavřít" closes the window with its frame, also after "Obnovit": no
// empty frame is left in the main window.
TEST_P(Firmy, SettingsWindowClosesWithItsFrame)
{
    RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), true);
    ASSERT_TRUE(m_main->IsFirmaOpen());
    // Two rounds in one company: closing straight away and closing after a reload. The second also
    // shows that the window can be opened again after the first was closed.
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "after Obnovit" : "at once");
        ShowFirmaNastaveniForm();
        TfmFirmaNastaveni* window = fmFirmaNastaveni;
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->SubWindow(), nullptr);
        EXPECT_EQ(m_main->MdiArea()->subWindowList().size(), 1);
        if (reload)
            window->btObnovit->click();
        window->btZavrit->click();
        // Objects released with deleteLater go only when this event is delivered, which normally
        // happens in the event loop. Sending it by hand makes the result visible on the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(fmFirmaNastaveni.isNull());
        // The frame is a separate object around the form; the pointer to the form may be null
        // while the frame still stands, so both are checked.
        EXPECT_TRUE(m_main->MdiArea()->subWindowList().isEmpty());
    }
}

TEST_P(Firmy, SettingsHonourTheVatLockAndRefuseBadDates)
{
    RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), true);
    ASSERT_TRUE(m_main->IsFirmaOpen());
    // The period has to exist before a part of it can be locked: the whole of 2008 is set and its
    // first quarter locked.
    ASSERT_EQ(ledger::dmL->SetObdobiDPH(QDate(2008, 1, 1), QDate(2008, 12, 31)), ledger::TObdobiDPHResult::Done);
    ASSERT_EQ(ledger::dmL->LockObdobiDPH(QDate(2008, 1, 1), QDate(2008, 3, 31)), ledger::TObdobiDPHResult::Done);
    ShowFirmaNastaveniForm();
    TfmFirmaNastaveni* window = fmFirmaNastaveni;
    ASSERT_NE(window, nullptr);
    auto* obdobi = static_cast<TfmLFirmaObdobiPage*>(window->PageByCaption(QStringLiteral("Období")));
    ASSERT_NE(obdobi, nullptr);
    EXPECT_TRUE(obdobi->leObdobiDPHOd->isReadOnly());
    EXPECT_TRUE(obdobi->lbZamek->text().startsWith(QStringLiteral("Období DPH je uzamčeno")));
    // Both dates are remembered before the attempt, since the check afterwards is that they did
    // not change, whatever their values are.
    const QDate lockedFrom = ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHOd"));
    const QDate monitoredFrom = ledger::dmL->FirmaDate(QStringLiteral("SledovaneObdobiOd"));

    TScriptedBoxes boxes;
    // Read-only stops the user's typing but not setText, so the value gets into the field and the
    // refusal has to come from the save itself.
    obdobi->leObdobiDPHOd->setText(QStringLiteral("1.1.2008"));
    // A valid change to a field that is not locked, sent along on purpose: it must not be stored
    // when another field of the same save is refused.
    static_cast<QLineEdit*>(obdobi->Control(QStringLiteral("SledovaneObdobiOd")))->setText(QStringLiteral("1.2.2008"));
    EXPECT_FALSE(window->SaveAll());
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts.first().startsWith(QStringLiteral("Období DPH je uzamčeno")))
        << boxes.Texts.first().toStdString();
    // Nothing of any page was stored.
    EXPECT_EQ(ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHOd")), lockedFrom);
    EXPECT_EQ(ledger::dmL->FirmaDate(QStringLiteral("SledovaneObdobiOd")), monitoredFrom);

    // Drops the refused texts and loads the stored values; otherwise the locked field would be
    // refused again before the bad date was reached.
    window->LoadAll();
    // Looks like a date but February has no 31st, so the text must be refused and not moved to a
    // day in March.
    static_cast<QLineEdit*>(obdobi->Control(QStringLiteral("ZpracovavaneObdobiOd")))
        ->setText(QStringLiteral("31.2.2008"));
    EXPECT_FALSE(window->SaveAll());
    EXPECT_TRUE(boxes.Texts.last().contains(QStringLiteral("není platné datum"))) << boxes.Texts.last().toStdString();

    // Unlocked, the VAT period changes through the ledger's rule.
    window->LoadAll();
    ASSERT_EQ(ledger::dmL->UnlockObdobiDPH(), ledger::TObdobiDPHResult::Done);
    // The page learns of the unlocking only by loading again; until then it would still treat the
    // two VAT fields as locked.
    window->LoadAll();
    obdobi->leObdobiDPHOd->setText(QStringLiteral("1.7.2008"));
    obdobi->leObdobiDPHDo->setText(QStringLiteral("30.9.2008"));
    ASSERT_TRUE(window->SaveAll()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHOd")), QDate(2008, 7, 1));
    EXPECT_EQ(ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHDo")), QDate(2008, 9, 30));
}

// The right to change the settings is tested at three levels: the disabled button, the save of the
// window, and the ledger's table that the bank account page edits directly.
TEST_P(Firmy, SettingsWindowChecksItsRightAtEveryChange)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    auto jana = Load(m_jana);
    jana->SetFirmaAccess(alfa, true);
    // The right is withdrawn for Alfa itself, not for all companies, and Jana keeps her access, so
    // she can open the company and look at its settings.
    jana->SetRight(alfa, EntityNastaveniFirmy, false, data::RightZmenit);
    ASSERT_GT(jana->Save(), 0) << jana->LastError().toStdString();
    LogOn(m_jana);
    QString error;
    ASSERT_TRUE(m_main->OpenFirmaByIdEx(alfa, error, false)) << error.toStdString();

    ShowFirmaNastaveniForm();
    TfmFirmaNastaveni* window = fmFirmaNastaveni;
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->btUlozit->isEnabled());
    auto* ident = static_cast<TfmFirmaIdentPage*>(window->PageByCaption(QStringLiteral("Firma")));
    ident->Edit(QStringLiteral("Nazev"))->setText(QStringLiteral("Cizí zásah"));
    TScriptedBoxes boxes;
    // Called past the disabled button; it must refuse with one message and leave the name typed
    // above out of the stored company, which is checked further down.
    EXPECT_FALSE(window->SaveAll());
    // The bank accounts edit the ledger's table directly: the ledger refuses
    // the change itself (a value, nothing shown), the page shows its refusal.
    auto* ucty = static_cast<TfmLFirmaUct*>(window->PageByCaption(QStringLiteral("Bankovní účty")));
    ASSERT_NE(ucty, nullptr);
    try {
        // The refusal comes as an exception that carries its code and text. Reaching the next line
        // means the table accepted the change, so it is recorded as a failure.
        ledger::dmL->taFirmaUct.Append();
        ADD_FAILURE() << "no right to change the company settings";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
        EXPECT_EQ(e.message(), QStringLiteral("Nemáte přístupové oprávnění\n'změnit' pro Nastavení firmy."));
    }
    // Still the one message from SaveAll: the ledger raised its refusal without showing it. The
    // page's NewAccount below catches the same refusal and shows it, which makes two.
    EXPECT_EQ(boxes.Texts.size(), 1);
    ucty->NewAccount();
    ASSERT_EQ(boxes.Texts.size(), 2);
    for (const QString& text : boxes.Texts)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Nemáte přístupové oprávnění"))) << text.toStdString();
    EXPECT_EQ(data::TBoFirmy().LoadFirma(alfa)->Nazev(), QStringLiteral("Firma Alfa"));
    EXPECT_TRUE(ledger::dmL->taFirmaUct.IsEmpty());

    // With the right the account is stored. The log-off of the user closed
    // the settings window: they are opened again.
    LogOn(1);
    EXPECT_EQ(fmFirmaNastaveni, nullptr);
    ShowFirmaNastaveniForm();
    ASSERT_NE(fmFirmaNastaveni, nullptr);
    // The page was destroyed with the old window, so the pointer from above is dead and has to be
    // fetched again from the new one.
    ucty = static_cast<TfmLFirmaUct*>(fmFirmaNastaveni->PageByCaption(QStringLiteral("Bankovní účty")));
    ASSERT_NE(ucty, nullptr);
    ucty->NewAccount();
    ledger::dmL->taFirmaUct.FieldByName(QStringLiteral("NazevUctu"))->SetValue(QStringLiteral("KB"));
    ledger::dmL->taFirmaUct.FieldByName(QStringLiteral("BaUcet"))->SetValue(QStringLiteral("123457"));
    ledger::dmL->taFirmaUct.FieldByName(QStringLiteral("Hlavni"))->SetValue(true);
    ucty->PostAccount();
    // Read through the ledger, which looks for the account marked Hlavni, so the number proves
    // that both the account and its mark were stored.
    EXPECT_EQ(ledger::dmL->GetMainFirmaUctBaUcet(), QStringLiteral("123457"));
}

// The bank accounts show the account's own columns under Czech labels, not
// the table's stamps and reserves; the home-banking format is chosen from
// exactly the formats whose statements the program reads, and is stored.
TEST_P(Firmy, BankAccountsShowTheirColumnsAndOfferTheFormatsTheImportReads)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    QString error;
    ASSERT_TRUE(m_main->OpenFirmaByIdEx(alfa, error, false)) << error.toStdString();
    ShowFirmaNastaveniForm();
    TfmFirmaNastaveni* window = fmFirmaNastaveni;
    ASSERT_NE(window, nullptr);
    auto* ucty = static_cast<TfmLFirmaUct*>(window->PageByCaption(QStringLiteral("Bankovní účty")));
    ASSERT_NE(ucty, nullptr);
    window->pcStranky->setCurrentWidget(ucty);
    shell::test::Flush();
    TFDBGrid* grid = ucty->FDBGridUcty;
    QStringList shown;
    QStringList headers;
    for (int v = 0; v < grid->horizontalHeader()->count(); ++v) {
        // Walks the columns from left to right as the user sees them and translates each position
        // into the model's column. The list can then be compared with AccountColumns() including
        // its order.
        const int c = grid->horizontalHeader()->logicalIndex(v);
        if (grid->isColumnHidden(c))
            continue;
        shown << grid->ColumnField(c)->FieldName();
        headers << grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_TRUE(Described(headers.last(), *grid->ColumnField(c))) << shown.last().toStdString();
    }
    EXPECT_EQ(shown, TfmLFirmaUct::AccountColumns());
    for (const char* internal : {"Zmeneno", "Vyber", "UID", "Filler1", "Filler2", "Filler3", "Filler4", "Filler5"})
        EXPECT_FALSE(shown.contains(QString::fromLatin1(internal))) << internal;
    EXPECT_TRUE(headers.contains(QStringLiteral("Formát HB"))) << headers.join(u'|').toStdString();

    // Exactly the formats that have a statement reader.
    QStringList readable;
    for (const char* code : documents::bankfiles::kHBFormatCodes)
        if (documents::bankfiles::HasHBReader(QString::fromLatin1(code)))
            readable << QString::fromLatin1(code);
    // The offer must equal the codes that have a reader, in the order of the code table. A new
    // reader therefore extends the expected list by itself.
    EXPECT_EQ(ucty->OfferedFormats(), readable);
    int formatColumn = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c)->FieldName() == QLatin1String("FormatHB"))
            formatColumn = c;
    ASSERT_GE(formatColumn, 0);
    EXPECT_TRUE(grid->ColumnReadOnly(formatColumn)) << "chosen from the list, never typed";

    TScriptedBoxes boxes;
    // With no account there is no record to take the format, so the box is enabled only after
    // NewAccount has begun one.
    EXPECT_FALSE(ucty->cbFormatHB->isEnabled()) << "no account yet";
    ucty->NewAccount();
    EXPECT_TRUE(ucty->cbFormatHB->isEnabled());
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    table.FieldByName(QStringLiteral("NazevUctu"))->SetValue(QStringLiteral("KB"));
    table.FieldByName(QStringLiteral("BaUcet"))->SetValue(QStringLiteral("123457"));
    table.FieldByName(QStringLiteral("PouzivaHB"))->SetValue(true);
    const int gemini = ucty->cbFormatHB->findData(QStringLiteral("GEMINI"));
    // Excludes -1, which findData gives for an unknown code, and also the first entry of the box.
    ASSERT_GT(gemini, 0);
    ucty->cbFormatHB->setCurrentIndex(gemini);
    // Qt sends activated only for a user's choice, not for setCurrentIndex. It is emitted by hand
    // so that the page writes the chosen format into the record.
    emit ucty->cbFormatHB->activated(gemini);
    ucty->PostAccount();
    // Back in browse means the record was posted. After a refusal it would still be in insert, and
    // the collected messages tell why.
    ASSERT_EQ(table.State(), dataset::TDataSetState::dsBrowse) << boxes.Texts.join(u'|').toStdString();
    table.Refresh();
    ASSERT_TRUE(table.Locate(QStringLiteral("NazevUctu"), QStringLiteral("KB")));
    EXPECT_EQ(table.FieldByName(QStringLiteral("FormatHB"))->AsString(), QStringLiteral("GEMINI"));
    EXPECT_EQ(ucty->cbFormatHB->currentData().toString(), QStringLiteral("GEMINI"));
    SaveScreenshot(window->FormWindow(), QStringLiteral("FirmaNastaveniUcty"));
}

// What a creation killed on this station or another left is removed when
// the manager opens: a stage folder no process holds, and on a server a
// schema whose creating program has ended; a creation at work keeps both.
TEST_P(Firmy, OpeningTheManagerRemovesWhatAKilledCreationLeft)
{
    const QString stale = CompaniesDir(QStringLiteral(".nova-x1Y2z3"));
    // The folder has subfolders, so the cleaning has to remove a whole tree and not just an empty
    // directory. No process holds it, as it was made here by plain mkpath.
    ASSERT_TRUE(QDir().mkpath(stale + QStringLiteral("/LDATA/L")));
    // Stands for a creation at work: this object holds its stage folder until the test ends, so
    // the manager must leave it alone although the name has the same prefix.
    const TStageDir working(data::LocalCompaniesDir(), QString::fromLatin1(data::kNewFirmaStagePrefix));
    db::Database& program = programDb();
    QString killedSchema;
    // Schemas exist only on a server; with the other engine killedSchema stays empty and the last
    // check is left out.
    if (program.isServer()) {
        // The mark of a creation whose program's server session has ended.
        std::int64_t deadKey = 0;
        {
            // A second connection in its own block: its session key is noted, and leaving the
            // block closes the connection, which yields the key of a session that has really
            // existed and ended.
            db::Database gone(QStringLiteral("PelornGS"));
            gone.setServer(qEnvironmentVariable("PELORN_TEST_PG"), program.serverSchema());
            gone.open();
            deadKey = gone.serverSessionKey();
        }
        // The server may take a moment to drop a closed session, so it is asked up to 100 times
        // with 50 ms between, about five seconds at most.
        for (int i = 0; i < 100 && program.serverSessionAlive(deadKey); ++i)
            QTest::qWait(50);
        killedSchema = data::FirmaServerSchema(QStringLiteral("ZABITA"), program.serverSchema());
        program.exec(QStringLiteral("create schema ") + db::quoteIdentifier(killedSchema));
        // The mark is the schema's comment: a fixed word, the program's schema in hexadecimal and
        // the session key, parted by spaces. A program schema "public" would give 7075626c6963.
        // Hexadecimal digits contain no space or quote, so the three parts stay separable.
        program.exec(QStringLiteral("comment on schema ") + db::quoteIdentifier(killedSchema) + QStringLiteral(" is ") +
                     db::quoteLiteral(QStringLiteral("pelorn-nova %1 %2")
                                          .arg(QString::fromLatin1(program.serverSchema().toUtf8().toHex()))
                                          .arg(deadKey)));
    }
    // Opening the manager is the whole action under test; the cleaning has been done by the time
    // it returns.
    ASSERT_NE(Manager(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo(working.Path()).isDir());
    if (!killedSchema.isEmpty()) {
        EXPECT_FALSE(data::TDbFirma::HasServerSchema(killedSchema));
    }
}

// The first account of a new company is its main one; a click on "Hlavní"
// of another account only moves there, Space turns it on, and the save
// moves the mark.
TEST_P(Firmy, HlavniOfAnotherAccountMovesTheMainMark)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    QString error;
    ASSERT_TRUE(m_main->OpenFirmaByIdEx(alfa, error, false)) << error.toStdString();
    ShowFirmaNastaveniForm();
    TfmFirmaNastaveni* window = fmFirmaNastaveni;
    ASSERT_NE(window, nullptr);
    auto* ucty = static_cast<TfmLFirmaUct*>(window->PageByCaption(QStringLiteral("Bankovní účty")));
    ASSERT_NE(ucty, nullptr);
    window->pcStranky->setCurrentWidget(ucty);
    QWidget* top = ucty->window();
    // The test sends real mouse and key events, which need a visible and active window; otherwise
    // there would be no focus widget to take the Space below.
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    shell::test::Flush();
    TScriptedBoxes boxes;
    dataset::TDataSet& table = ledger::dmL->taFirmaUct;
    // Neither account sets Hlavni itself. KB becomes the main one because it is the first, and CS
    // must not take the mark away merely by being added.
    for (const char* name : {"KB", "CS"}) {
        ucty->NewAccount();
        table.FieldByName(QStringLiteral("NazevUctu"))->SetValue(QString::fromLatin1(name));
        table.FieldByName(QStringLiteral("BaUcet"))->SetValue(QStringLiteral("123457"));
        ucty->PostAccount();
        ASSERT_EQ(table.State(), dataset::TDataSetState::dsBrowse) << boxes.Texts.join(u'|').toStdString();
    }
    EXPECT_EQ(ledger::dmL->GetMainFirmaUctNazevUctu(), QStringLiteral("KB"));

    TFDBGrid* grid = ucty->FDBGridUcty;
    // Makes CS the current record, and the flush lets the grid follow, because the cell below is
    // taken from the grid's current row.
    ASSERT_TRUE(table.Locate(QStringLiteral("NazevUctu"), QStringLiteral("CS")));
    shell::test::Flush();
    int hlavni = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c)->FieldName() == QLatin1String("Hlavni"))
            hlavni = c;
    ASSERT_GE(hlavni, 0);
    const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), hlavni);
    // The click is aimed at the cell's rectangle in the viewport, so the column has to be scrolled
    // into view first.
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    EXPECT_FALSE(table.FieldByName(QStringLiteral("Hlavni"))->AsBoolean()) << "a click never changes the box";
    // After the click the focus is on whatever the grid uses for the cell, so the key is sent
    // there and not to the grid itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // At this point only the box has changed; KB keeps the mark until the record is saved with the
    // button.
    EXPECT_TRUE(grid->CheckBox()->Checked());
    QTest::mouseClick(ucty->btUlozit, Qt::LeftButton);
    EXPECT_EQ(table.State(), dataset::TDataSetState::dsBrowse) << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(ledger::dmL->GetMainFirmaUctNazevUctu(), QStringLiteral("CS"));
    ledger::TFirmaUctData main;
    // Reads the database anew instead of the ledger's open table, so it also shows that the mark
    // was taken from KB and not just added to CS.
    EXPECT_TRUE(ledger::ReadMainBankAccount(*ledger::dmL->taFirmaUct.Database(), main)) << "one main account";
}

// An account typed through the grid: Tab walks the columns as they are
// shown, from "Doklady řady" onto the home-banking check box; the flags set
// while the box holds the cell and the click on "Uložit účet" store the
// account with them, and the window leaves edit.
TEST_P(Firmy, AccountTypedInTheGridIsStoredWithTheFlagsSetBesideTheCheckBox)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    QString error;
    ASSERT_TRUE(m_main->OpenFirmaByIdEx(alfa, error, false)) << error.toStdString();
    ShowFirmaNastaveniForm();
    TfmFirmaNastaveni* window = fmFirmaNastaveni;
    ASSERT_NE(window, nullptr);
    auto* ucty = static_cast<TfmLFirmaUct*>(window->PageByCaption(QStringLiteral("Bankovní účty")));
    ASSERT_NE(ucty, nullptr);
    window->pcStranky->setCurrentWidget(ucty);
    QWidget* top = ucty->window();
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    shell::test::Flush();
    TScriptedBoxes boxes;
    auto& table = ledger::dmL->taFirmaUct;
    TFDBGrid* grid = ucty->FDBGridUcty;
    // Finds the column by field name, so the test does not depend on positions in the model; -1
    // means there is no such column.
    const auto column = [grid](const char* name) {
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c)->FieldName() == QLatin1String(name))
                return c;
        return -1;
    };
    const auto selected = [grid] { return grid->SelectedField() ? grid->SelectedField()->FieldName() : QString(); };
    QTest::mouseClick(ucty->btNovy, Qt::LeftButton);
    ASSERT_EQ(table.State(), dataset::TDataSetState::dsInsert) << boxes.Texts.join(u'|').toStdString();
    grid->setFocus();
    grid->SetSelectedIndex(column("NazevUctu"));
    // Three values for three neighbouring columns: NazevUctu, BaUcet and KodBanky. For "Bezny" the
    // grid gets "B", the editor that opens gets "ezny", and Tab stores it and moves on, which
    // leaves the cursor on SpecSym after the third.
    for (const char* text : {"Bezny", "123457", "0800"}) {
        // The first key opens the cell editor, the rest goes to it.
        const QString typed = QString::fromLatin1(text);
        QTest::keyClicks(grid, typed.left(1));
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(selected(), QStringLiteral("SpecSym")) << "the columns in the order shown";
    grid->SetSelectedIndex(column("DoklRada"));
    QTest::keyClick(grid, Qt::Key_Tab);
    ASSERT_EQ(selected(), QStringLiteral("PouzivaHB"));
    // The box must really sit on the PouzivaHB cell, since the case under test is a flag changed
    // in the record while the box holds the old state of the same field.
    ASSERT_TRUE(grid->CheckBox()->Attached());
    const int abo = ucty->cbFormatHB->findData(QStringLiteral("ABO"));
    ASSERT_GT(abo, 0);
    ucty->cbFormatHB->setCurrentIndex(abo);
    emit ucty->cbFormatHB->activated(abo);
    table.FieldByName(QStringLiteral("Hlavni"))->SetAsBoolean(true);
    // Set in the record and not through the box. When the save takes the box off the cell, it must
    // not write its own earlier state over this value.
    table.FieldByName(QStringLiteral("PouzivaHB"))->SetAsBoolean(true);
    QTest::mouseClick(ucty->btUlozit, Qt::LeftButton);
    shell::test::Flush();
    EXPECT_EQ(table.State(), dataset::TDataSetState::dsBrowse) << boxes.Texts.join(u'|').toStdString();
    ledger::TFirmaUctData main;
    ASSERT_TRUE(ledger::ReadMainBankAccount(*table.Database(), main));
    EXPECT_EQ(main.BaUcet, QStringLiteral("123457"));
    // Asks the database by SQL, past the table's buffer. No condition is needed, as the account
    // typed here is the only row.
    const QVariant stored =
        table.Database()->scalar(QStringLiteral("select \"PouzivaHB\" from ") +
                                 db::quoteIdentifier(table.Database()->requireTable(QStringLiteral("LFIRMAUC.DB"))));
    EXPECT_TRUE(stored.toBool()) << "the flag set beside the box is stored";
    table.Refresh();
    ASSERT_TRUE(table.Locate(QStringLiteral("NazevUctu"), QStringLiteral("Bezny")));
    EXPECT_EQ(table.FieldByName(QStringLiteral("BaUcet"))->AsString(), QStringLiteral("123457"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("KodBanky"))->AsString(), QStringLiteral("0800"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("FormatHB"))->AsString(), QStringLiteral("ABO"));
    // The click on the button asks for one confirmation. A second text would mean that a field or
    // the whole record met with a refusal on the way.
    ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join(u'|').toStdString();
    EXPECT_TRUE(boxes.Texts.first().startsWith(QStringLiteral("Chcete uložit rozpracovaný záznam?")))
        << "only the save is confirmed";
}

// A company whose conversion from older data was cut short (its marker is
// left in the folder) is offered for removal when it is opened: No opens
// it, Yes removes it without the question about its files.
TEST_P(Firmy, UnfinishedConversionIsOfferedForRemoval)
{
    const int alfa = RunWizard(QStringLiteral("P"), QStringLiteral("Alfa"), false);
    const int beta = RunWizard(QStringLiteral("P"), QStringLiteral("Beta"), false);
    ASSERT_GT(beta, alfa);
    for (int id : {alfa, beta}) {
        // An empty file in the company's data folder is enough as the marker. The file object ends
        // with each round of the loop, which closes it before the company is opened.
        QFile marker(data::TBoFirmy().LoadFirma(id)->DataDir() + u'/' +
                     QString::fromUtf16(exchange::conversion::kConversionMarker));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    TfmFirmy* manager = Manager();
    ASSERT_NE(manager, nullptr);
    TScriptedBoxes boxes;
    // One answer for each company: No opens Alfa in spite of the marker, Yes removes Beta. There
    // is no third answer, as the files are to go without a question of their own.
    boxes.Answers = {IDNO, IDYES};
    Select(manager, alfa);
    manager->DoUse();
    ASSERT_TRUE(m_main->IsFirmaOpen());
    EXPECT_EQ(m_main->Firma()->ID(), alfa);
    Select(manager, beta);
    manager->DoUse();
    // Agreeing to the removal must not open Beta or close the company at work, so Alfa is still
    // the open one.
    EXPECT_EQ(m_main->Firma()->ID(), alfa);
    EXPECT_EQ(FirmaRows(beta), 0);
    EXPECT_FALSE(QDir(CompaniesDir(QStringLiteral("BETA"))).exists());
    ASSERT_EQ(boxes.Texts.size(), 2) << boxes.Texts.join(u'|').toStdString();
    EXPECT_TRUE(boxes.Texts.at(1).startsWith(QStringLiteral("Převod dat do firmy Beta nebyl dokončen")))
        << boxes.Texts.at(1).toStdString();
}

// Instantiates the fixture for the data engines; a TEST_P body runs only through such an
// instantiation. A new test in this fixture must therefore hold on each engine or ask isServer(),
// as the test of the killed creation does.
PELORN_DATA_BOTH_ENGINES(Firmy);

}  // namespace
}  // namespace pelorn::company::test
