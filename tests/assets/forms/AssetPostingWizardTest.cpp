// The asset posting wizard offscreen, on both engines, over the month of
// posting events of the fixture company: its pages in both modes, the
// settings check, the run and its protocol, the window held open while the
// run goes on; and the module's shell: its commands, its link in the chain
// of window dispatchers and the windows' return at start-up.
#include "assets/data/AssetPostingSupport.h"
#include "assets/forms/QFJKlasifikace.h"
#include "assets/forms/QFJZauctPruv.h"
#include "assets/forms/QJFormCommands.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFMsgList.h"
#include "framework/QFShowRTF.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "ledger/forms/QLFormServices.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepFiles.h"
#include "reports/forms/QFSestavy.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

QDate AsDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

void SetToday(const QDate& today)
{
    TdmJ::SetPostingClock([today] { return QDateTime(today, QTime(9, 30)); });
}

// Answers the message lists shown while it lives: remembers the caption and
// lines of the last one and closes it.
class TListAnswer : public QObject {
public:
    TListAnswer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* list = qobject_cast<shell::TfmMsgList*>(QApplication::activeModalWidget());
            if (!list || !list->isVisible())
                return;
            Caption = list->windowTitle();
            Lines = list->Messages();
            IgnoreShown = list->btIgnorovat->isVisible();
            list->reject();
        });
        m_timer.start(1);
    }
    QString Caption;
    QStringList Lines;
    bool IgnoreShown = false;

private:
    QTimer m_timer;
};

class AssetPostingWizard : public AssetPostingTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        AssetPostingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main = std::make_unique<shell::test::TFakeMain>();
        SetToday(QDate(2008, 4, 15));
        RegisterAssetsFormsCommands();
    }
    void TearDown() override
    {
        TfmJZauctPruv::SetAfterRowHook({});
        for (shell::TfmAbs* form :
             {static_cast<shell::TfmAbs*>(fmJZauctPruv.data()), static_cast<shell::TfmAbs*>(fmJKlasifikace.data()),
              static_cast<shell::TfmAbs*>(reports::ReportsManager())})
            shell::FreeForm(form);
        Flush();
        shell::RegisterFormDispatcher(shell::TFormModule::Payroll, {});
        UnregisterAssetsFormsCommands();
        m_main.reset();
        AssetPostingTest::TearDown();
    }

    TfmJZauctPruv* Open(bool transfer)
    {
        ShowJZauctPruvForm(transfer);
        Flush();
        return fmJZauctPruv.data();
    }
    // From page 0 through page 1 into the run of page 2.
    void RunToEnd(TfmJZauctPruv* form)
    {
        form->bibDalsi->click();
        ASSERT_EQ(form->PageIndex, 1);
        form->bibDalsi->click();
    }
    void SetSeries(const QString& series)
    {
        m_shared->exec(
            db::SqlBuilder::update(m_shared->requireTable(u"JPARAMMAJ.DB"_s), {u"DoklRadaUcMaj"_s}, {series}));
        m_assets->taParamMaj.Refresh();
    }
    // The protocol lines of the events made: "<text> - <designation kind>: <designation>".
    int MadeLines(const QStringList& protocol, const QString& marker)
    {
        int made = 0;
        for (const QString& line : protocol)
            made += line.contains(marker) ? 1 : 0;
        return made;
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// The period the wizard proposes is the month before today, and it stays
// as the user left it when the user comes back from the run's page.
TEST_P(AssetPostingWizard, ProposesTheMonthBeforeTodayAndKeepsAPeriodComingBack)
{
    const struct {
        QDate today, od, doDne;
    } cases[] = {
        {QDate(2009, 1, 15), QDate(2008, 12, 1), QDate(2008, 12, 31)},
        {QDate(2008, 3, 31), QDate(2008, 2, 1), QDate(2008, 2, 29)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        SetToday(c.today);
        TfmJZauctPruv* form = Open(false);
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->bibZpet->isVisibleTo(form)) << "no way back from page 0";
        form->bibDalsi->click();
        ASSERT_EQ(form->PageIndex, 1);
        EXPECT_EQ(form->fedDatumOd->text(), c.od.toString(u"dd.MM.yyyy"_s));
        EXPECT_EQ(form->fedDatumDo->text(), c.doDne.toString(u"dd.MM.yyyy"_s));
        EXPECT_TRUE(form->bibDalsi->isEnabled());
        // Forward from page 0 proposes the period again.
        form->fedDatumOd->setText(u"01.01.2001"_s);
        form->bibZpet->click();
        form->bibDalsi->click();
        EXPECT_EQ(form->fedDatumOd->text(), c.od.toString(u"dd.MM.yyyy"_s));
        shell::FreeForm(form);
        Flush();
    }
    // Back from the run's page the period stays: nothing to post in 2001,
    // and Yes to the question goes back to page 1.
    shell::test::TAnsweringBoxes yes(IDYES);
    TfmJZauctPruv* form = Open(false);
    form->bibDalsi->click();
    form->fedDatumOd->setText(u"01.01.2001"_s);
    form->fedDatumDo->setText(u"31.01.2001"_s);
    form->bibDalsi->click();
    ASSERT_EQ(yes.Texts.size(), 1);
    EXPECT_EQ(yes.Texts[0],
              u"V zadaném období nejsou žádné záznamy k zaúčtování. Chcete změnit období pro "
              u"zaúčtování?"_s);
    EXPECT_EQ(yes.Captions[0], u"Průvodce zaúčtováním majetku"_s);
    EXPECT_EQ(form->PageIndex, 1);
    EXPECT_EQ(form->fedDatumOd->text(), u"01.01.2001"_s);
    EXPECT_EQ(form->fedDatumDo->text(), u"31.01.2001"_s);
    EXPECT_TRUE(form->bibDalsi->isEnabled());
    EXPECT_TRUE(form->MayClose());
}

// No to the question leaves the wizard on its last page with "Dokončit",
// which closes it.
TEST_P(AssetPostingWizard, AnEmptyPeriodAnsweredNoStaysOnTheLastPage)
{
    shell::test::TAnsweringBoxes no(IDNO);
    TfmJZauctPruv* form = Open(true);
    ASSERT_NE(form, nullptr);
    form->bibDalsi->click();
    form->fedDatumOd->setText(u"01.01.2001"_s);
    form->fedDatumDo->setText(u"31.01.2001"_s);
    form->bibDalsi->click();
    ASSERT_EQ(no.Texts.size(), 1);
    EXPECT_EQ(no.Texts[0], u"V zadaném období nejsou žádné záznamy k přenosu. Chcete změnit období pro přenos?"_s);
    EXPECT_EQ(form->PageIndex, 2);
    EXPECT_EQ(form->bibDalsi->text(), u"&Dokončit"_s);
    EXPECT_TRUE(form->bibDalsi->isEnabled());
    EXPECT_FALSE(form->laVysledekPZ->isVisibleTo(form));
    EXPECT_FALSE(form->laProbihaPZ->isVisibleTo(form));
    form->bibDalsi->click();
    Flush();
    EXPECT_EQ(fmJZauctPruv, nullptr) << "Dokončit closes the wizard";
}

// A date entry that is no date stops the job before anything is made; the
// wizard can then only be closed.
TEST_P(AssetPostingWizard, APeriodThatIsNoDateMakesNothing)
{
    FillEvents();
    shell::test::TRecordingBoxes boxes;
    TfmJZauctPruv* form = Open(false);
    form->bibDalsi->click();
    // Leaving an edit completes a short entry, keeps a blank one and
    // refuses what is no date.
    const struct {
        const char* typed;
        const char* shown;
        bool refused;
    } exits[] = {{"5.3.08", "05.03.2008", false}, {"", "", false}, {"xx", "xx", true}};
    for (const auto& e : exits) {
        SCOPED_TRACE(e.typed);
        boxes.Texts.clear();
        form->fedDatumDo->setText(QString::fromLatin1(e.typed));
        form->DateEditExit(form->fedDatumDo);
        EXPECT_EQ(form->fedDatumDo->text(), QString::fromLatin1(e.shown));
        EXPECT_EQ(boxes.Texts, e.refused ? QStringList{u"Chybné formátování data"_s} : QStringList());
    }
    // The job reads the edits again: nothing is made.
    boxes.Texts.clear();
    form->bibDalsi->click();
    EXPECT_EQ(form->PageIndex, 2);
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_EQ(boxes.Texts.last(), u"Chybné formátování data"_s);
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 0);
    EXPECT_FALSE(form->bibDalsi->isEnabled());
    EXPECT_FALSE(form->bibZpet->isVisibleTo(form));
    EXPECT_FALSE(form->bibStorno->isVisibleTo(form));
    EXPECT_TRUE(form->MayClose());
}

// Before page 1 is left the posting series must be one of internal
// documents, in both modes; a single-entry company passes whatever it is.
TEST_P(AssetPostingWizard, TheSeriesCheckRefusesASeriesOfAnotherAgenda)
{
    const struct {
        const char* kind;
        const char* series;
        bool transfer;
        bool refused;
    } cases[] = {
        {"P", "LZ", false, true},
        {"P", "LZ", true, true},
        {"P", "UM", false, false},
        {"J", "LZ", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.series + (c.transfer ? " transfer" : " posting"));
        if (QString::fromLatin1(c.kind) == u"J"_s)
            MakeSingleEntry();
        SetSeries(QString::fromLatin1(c.series));
        shell::test::TAnsweringBoxes no(IDNO);
        TfmJZauctPruv* form = Open(c.transfer);
        ASSERT_NE(form, nullptr);
        form->bibDalsi->click();
        TListAnswer list;
        form->bibDalsi->click();
        const QString caption = list.Caption;
        const QStringList lines = list.Lines;
        if (c.refused) {
            EXPECT_EQ(caption, u"Chyby v nastavení firmy - parametry majetku"_s);
            EXPECT_EQ(lines, QStringList{u"Chybná dokladová řada pro ..."_s});
            EXPECT_FALSE(list.IgnoreShown);
            EXPECT_EQ(form->PageIndex, 1);
            EXPECT_TRUE(no.Texts.isEmpty()) << "nothing ran";
            shell::test::SaveScreenshot(form->FormWindow(), u"assets-zauctovani-strana2"_s);
        } else {
            EXPECT_TRUE(lines.isEmpty());
            EXPECT_EQ(form->PageIndex, 2);
        }
        shell::FreeForm(form);
        Flush();
    }
}

// The run over March 2008 posts its events and shows the protocol's lines
// in the text viewer; the result page tells of the event that failed.
TEST_P(AssetPostingWizard, ARunPostsThePeriodAndShowsItsProtocol)
{
    FillEvents();
    shell::test::TRecordingBoxes boxes;
    TfmJZauctPruv* form = Open(false);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Průvodce zaúčtováním majetku"_s);
    EXPECT_TRUE(form->paZauct1->isVisibleTo(form));
    EXPECT_FALSE(form->paPrenos1->isVisibleTo(form));
    shell::test::SaveScreenshot(form->FormWindow(), u"assets-zauctovani-strana1"_s);
    RunToEnd(form);
    ASSERT_EQ(form->PageIndex, 2);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
    const QStringList protocol = form->Protocol();
    ASSERT_FALSE(protocol.isEmpty());
    EXPECT_EQ(protocol.first(), u"Protokol o zaúčtování majetku"_s);
    const QString m1 = Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {u"M1"_s}).toString();
    ASSERT_FALSE(m1.isEmpty());
    EXPECT_TRUE(protocol.contains(u"Zařazení majetku inv. č. M1 - interní doklad: "_s + m1));
    EXPECT_TRUE(Field(u"JMAJETEK.DB"_s, u"DokladZarazeni"_s, {u"InvCislo"_s}, {u"M3"_s}).toString().isEmpty());
    EXPECT_EQ(MadeLines(protocol, u"Zařazení majetku inv. č. M3 - CHYBA: "_s), 1);
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), MadeLines(protocol, u" - interní doklad: "_s));
    EXPECT_GT(Rows(u"CINTDOKL.DB"_s), 0);
    // The result of a run with a failed event.
    EXPECT_TRUE(form->laVysledek->isVisibleTo(form));
    EXPECT_TRUE(form->laChyba->isVisibleTo(form));
    EXPECT_TRUE(form->laDokoncit->isVisibleTo(form));
    EXPECT_FALSE(form->laProbiha->isVisibleTo(form));
    EXPECT_TRUE(form->btProtokol->isEnabled());
    EXPECT_TRUE(form->btOpenID->isEnabled());
    EXPECT_EQ(form->bibDalsi->text(), u"&Dokončit"_s);
    EXPECT_TRUE(form->bibDalsi->isEnabled());
    EXPECT_FALSE(form->bibZpet->isVisibleTo(form));
    EXPECT_FALSE(form->bibStorno->isVisibleTo(form));
    shell::test::SaveScreenshot(form->FormWindow(), u"assets-zauctovani-strana3"_s);

    QString caption, text;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* viewer = qobject_cast<shell::TfmShowRTF*>(modal);
        ASSERT_NE(viewer, nullptr);
        caption = viewer->windowTitle();
        text = viewer->RichEdit1->toPlainText();
        viewer->btZavrit->click();
    });
    form->btProtokol->click();
    EXPECT_EQ(caption, u"Průvodce zaúčtováním majetku"_s);
    EXPECT_EQ(text, protocol.join(u'\n'));
}

// While the run goes on the window refuses to close, by its close box and
// by Esc; afterwards it closes.
TEST_P(AssetPostingWizard, TheWindowRefusesToCloseDuringTheRun)
{
    FillEvents();
    shell::test::TRecordingBoxes boxes;
    TfmJZauctPruv* form = Open(false);
    ASSERT_NE(form, nullptr);
    int rows = 0;
    bool closed = false, mayClose = true;
    TfmJZauctPruv::SetAfterRowHook([&](TfmJZauctPruv& running) {
        if (rows++ > 0)
            return;
        mayClose = running.MayClose();
        closed = running.FormWindow()->close();
        running.bibStornoClick();
        closed = closed || running.IsClosed() || !fmJZauctPruv;
    });
    RunToEnd(form);
    Flush();
    EXPECT_GT(rows, 1);
    EXPECT_FALSE(mayClose);
    EXPECT_FALSE(closed);
    ASSERT_EQ(fmJZauctPruv, form);
    EXPECT_GT(Rows(u"CINTDOKL.DB"_s), 0) << "the run went on";
    EXPECT_TRUE(form->MayClose());
    EXPECT_TRUE(form->FormWindow()->close());
    Flush();
    EXPECT_EQ(fmJZauctPruv, nullptr);
}

// The transfer mode: its captions and panels, the lead days read from the
// page, and a payable for the instalment of the period.
TEST_P(AssetPostingWizard, TheTransferModeMakesPayablesDueByTheLeadDays)
{
    FillEvents();
    shell::test::TRecordingBoxes boxes;
    TfmJZauctPruv* form = Open(true);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Průvodce přenosem do pohledávek a závazků"_s);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(data::EntityPrenosLeasingu));
    EXPECT_TRUE(form->paPrenos1->isVisibleTo(form));
    EXPECT_FALSE(form->paZauct1->isVisibleTo(form));
    EXPECT_EQ(form->fePredstihPZ->text(), u"5"_s);
    shell::test::SaveScreenshot(form->FormWindow(), u"assets-prenos-strana1"_s);
    form->bibDalsi->click();
    EXPECT_EQ(form->laObdobi->text(), u"&Přenést splátky v období od"_s);
    EXPECT_TRUE(form->fePredstihPZ->isVisibleTo(form));
    shell::test::SaveScreenshot(form->FormWindow(), u"assets-prenos-strana2"_s);
    // Lead days that are no whole number stop the job before anything is made.
    form->fePredstihPZ->setText(u"pět"_s);
    form->bibDalsi->click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(Rows(u"CPZ.DB"_s), 0);
    EXPECT_FALSE(form->bibDalsi->isEnabled());
    // Opened again, the wizard starts anew.
    EXPECT_TRUE(ShowJZauctPruvForm(true));
    EXPECT_EQ(form->PageIndex, 0);
    EXPECT_EQ(form->fePredstihPZ->text(), u"5"_s);
    form->bibDalsi->click();
    form->fePredstihPZ->setText(u"3"_s);
    form->bibDalsi->click();
    ASSERT_EQ(form->PageIndex, 2);
    const QString doklad =
        Field(u"JSPLKAL.DB"_s, u"DokladPZ"_s, {u"InvCislo"_s, u"PorCislo"_s}, {u"L1"_s, 1}).toString();
    ASSERT_FALSE(doklad.isEmpty()) << form->Protocol().join(u'\n').toStdString();
    EXPECT_EQ(Rows(u"CPZ.DB"_s), 1);
    EXPECT_EQ(AsDate(Field(u"CPZ.DB"_s, u"DatumSpl"_s, {u"DokladS"_s}, {doklad})), QDate(2008, 3, 12));
    EXPECT_EQ(form->Protocol().first(), u"Protokol o přenosu splátek leasingu do pohledávek a závazků"_s);
    EXPECT_TRUE(form->Protocol().contains(u"Splátka leasing. majetku inv. č. L1 - doklad: "_s + doklad));
    EXPECT_TRUE(form->laVysledekPZ->isVisibleTo(form));
    EXPECT_FALSE(form->laChybaPZ->isVisibleTo(form));
    EXPECT_TRUE(form->btProtokolPZ->isEnabled());
    EXPECT_TRUE(form->btOpenPZ->isEnabled());
    EXPECT_FALSE(form->laVysledek->isVisibleTo(form)) << "the posting panel stays hidden";
    shell::test::SaveScreenshot(form->FormWindow(), u"assets-prenos-strana3"_s);
}

// "Sestavy kontrol" brings the reports manager forward on the mode's group.
TEST_P(AssetPostingWizard, TheCheckReportsOpenTheModesReportGroup)
{
    shell::test::TRecordingBoxes boxes;
    QTemporaryDir root;
    reports::SetReportsRootDir(root.path());
    reports::BuildReportGroupTree();
    const struct {
        bool transfer;
        const char* group;
    } cases[] = {{false, "Dlouhodoby"}, {true, "Leasingovy"}};
    // The manager shows the groups of a double-entry company.
    reports::TfmSestavy* opened = reports::OpenReportsManager();
    ASSERT_NE(opened, nullptr);
    opened->CompanySource = [] { return reports::TReportCompany::Of(u'P'); };
    opened->RebuildTree();
    for (const auto& c : cases) {
        TfmJZauctPruv* form = Open(c.transfer);
        ASSERT_NE(form, nullptr);
        (c.transfer ? form->btSestavyKontrolLeas : form->btSestavyKontrol)->click();
        reports::TfmSestavy* manager = reports::ReportsManager();
        ASSERT_EQ(manager, opened);
        ASSERT_NE(manager->SelectedGroup(), nullptr);
        EXPECT_EQ(manager->SelectedGroup()->Name(), QString::fromLatin1(c.group));
    }
    reports::SetReportsRootDir(QString());
}

// The module's commands, and the wizard's opener: one window, brought to
// front, switched to the mode asked and started again.
TEST_P(AssetPostingWizard, TheCommandsOpenOneWizardInTheModeAsked)
{
    for (const char* command :
         {"miJZauctovani", "miJPrenosPZ", "miJKlasifikace", "ShowJKlasifikaceForm", "miJOdpSazby", "ShowJOdpSazbyForm"})
        EXPECT_TRUE(shell::IsMainCommandRegistered(QString::fromLatin1(command))) << command;
    shell::FindMainCommand(u"miJZauctovani"_s)();
    Flush();
    QPointer<TfmJZauctPruv> form = fmJZauctPruv.data();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsTransfer());
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(data::EntityZauctovaniMajetku));
    form->bibDalsi->click();
    ASSERT_EQ(form->PageIndex, 1);
    shell::FindMainCommand(u"miJPrenosPZ"_s)();
    Flush();
    EXPECT_EQ(fmJZauctPruv, form) << "one wizard";
    EXPECT_TRUE(form->IsTransfer());
    EXPECT_EQ(form->PageIndex, 0);
    EXPECT_EQ(form->windowTitle(), u"Průvodce přenosem do pohledávek a závazků"_s);
    EXPECT_TRUE(ShowJZauctPruvForm(false));
    EXPECT_FALSE(form->IsTransfer());
    UnregisterAssetsFormsCommands();
    for (const char* command : {"miJZauctovani", "miJPrenosPZ", "miJKlasifikace"})
        EXPECT_FALSE(shell::IsMainCommandRegistered(QString::fromLatin1(command))) << command;
}

// The module's dispatcher answers its own classes (whatever their case)
// without creating a window unless asked, and hands other names on to the
// ledger's registers and to the modules after it, the payroll's among them.
TEST_P(AssetPostingWizard, TheDispatcherFindsItsClassesAndHandsOthersOn)
{
    bool opened = true, found = false;
    EXPECT_EQ(OpenJFormByClassName(u"tfmjklasifikace"_s, opened, false, found), nullptr);
    EXPECT_TRUE(found);
    EXPECT_FALSE(opened);
    EXPECT_EQ(fmJKlasifikace, nullptr) << "nothing created without Show";
    shell::TfmAbs* form = OpenJFormByClassName(u"TfmJKlasifikace"_s, opened, true, found);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form, fmJKlasifikace.data());
    EXPECT_FALSE(opened);
    EXPECT_EQ(OpenJFormByClassName(u"TfmJKlasifikace"_s, opened, true, found), form);
    EXPECT_TRUE(opened) << "the window existed";
    EXPECT_EQ(OpenJFormByClassName(u"TfmJKlasifikace"_s, opened, false, found), form);
    EXPECT_EQ(shell::FindModuleFormByClassName(u"TfmJKlasifikace"_s, false), form);

    QPointer<shell::TfmAbs> ledgerForm, payrollForm;
    ledger::RegisterModuleLForm(u"TfmLZkouska"_s, [&ledgerForm](bool open) -> shell::TfmAbs* {
        if (open && !ledgerForm)
            ledgerForm = shell::CreateForm<shell::test::TTestMdiForm>(u"fmLZkouska"_s, u"Registr"_s);
        return ledgerForm.data();
    });
    shell::RegisterFormDispatcher(shell::TFormModule::Payroll,
                                  [&payrollForm](const QString& className, bool open) -> shell::TfmAbs* {
                                      if (className != u"TfmMPracovnici"_s)
                                          return nullptr;
                                      if (open && !payrollForm)
                                          payrollForm = shell::CreateForm<shell::test::TTestMdiOther>(u"Pracovníci"_s);
                                      return payrollForm.data();
                                  });
    const struct {
        const char* className;
        QPointer<shell::TfmAbs>* window;
    } chain[] = {{"TfmLZkouska", &ledgerForm}, {"TfmMPracovnici", &payrollForm}};
    for (const auto& c : chain) {
        SCOPED_TRACE(c.className);
        found = false;
        shell::TfmAbs* other = OpenJFormByClassName(QString::fromLatin1(c.className), opened, true, found);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other, c.window->data());
        EXPECT_TRUE(found);
    }
    found = true;
    EXPECT_EQ(OpenJFormByClassName(u"TfmNeznamy"_s, opened, true, found), nullptr);
    EXPECT_FALSE(found);
    ledger::RegisterModuleLForm(u"TfmLZkouska"_s, {});
    shell::FreeForm(ledgerForm.data());
    shell::FreeForm(payrollForm.data());
    Flush();
}

// At start-up the module's windows come back only with a company open, and
// the wizard never does.
TEST_P(AssetPostingWizard, OnlyTheAgendaWindowsReturnAtStartUpAndOnlyWithACompany)
{
    shell::test::TTestIni file;
    TExIniFile ini(file.FileName());
    for (const char* className : {"TfmJKlasifikace", "TfmJZauctPruv"})
        ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), QString::fromLatin1(className), true);
    data::SetCurrentFirma(nullptr);
    RestoreJForms(ini);
    Flush();
    EXPECT_EQ(fmJKlasifikace, nullptr);
    data::SetCurrentFirma(m_firma.get());
    RestoreJForms(ini);
    Flush();
    EXPECT_NE(fmJKlasifikace, nullptr);
    EXPECT_EQ(fmJZauctPruv, nullptr);
}

PELORN_DATA_BOTH_ENGINES(AssetPostingWizard);

}  // namespace
}  // namespace pelorn::assets::test
