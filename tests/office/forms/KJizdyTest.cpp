#include "office/forms/EKJizdy.h"

#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QFAskRecurrence.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "office/data/OfficeTestSupport.h"
#include "office/data/QKAgendas.h"
#include "office/data/QKWindowHooks.h"
#include "office/forms/EKAuta.h"
#include "office/forms/EKNavigator.h"
#include "office/forms/OfficeReportsWindowSupport.h"
#include "office/forms/QKFormsCommands.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using dataset::TField;
using shell::TfmAbs;
using shell::test::Flush;

// The small office of the data tests with the main window's MDI area and
// the module's and the ledger's commands and dispatchers registered.
class KJizdy : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_discrepancies = std::make_unique<TRecordedDiscrepancies>();
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
        ledger::RegisterLedgerRegisterCommands();
        RegisterOfficeKFormsCommands();
    }
    void TearDown() override
    {
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterOfficeKFormsCommands();
            for (const ledger::TLRegisterWindow& w : ledger::LedgerRegisterWindows()) {
                shell::RegisterAgendaCommand(*w.Agenda, {});
                ledger::RegisterModuleLForm(w.Agenda->FormClassName(), {});
            }
        }
        m_main.reset();
        m_discrepancies.reset();
        OfficeTest::TearDown();
    }
    // The vehicle log, opened by its opener.
    TfmKJizdy* Open()
    {
        EXPECT_FALSE(ShowKJizdyForm());
        TfmKJizdy* form = fmKJizdy.data();
        if (form) {
            form->SubWindow()->resize(980, 640);
            Flush();
        }
        return form;
    }
    QStringList Captions(const TfmKNavigatorForm* form) const
    {
        QStringList out;
        for (QTreeWidgetItem* node : form->NavigatorNodes())
            out << node->text(0);
        return out;
    }
    TFTable& Trips() { return K().taJizdy; }
    TField* Trip(const char* name) { return Trips().FieldByName(QString::fromLatin1(name)); }
    // The vehicles of the trips the window shows, in the order they show.
    QStringList ShownVehicles()
    {
        QStringList out;
        TFTable& t = Trips();
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(u"Vozidlo"_s)->AsString();
        return out;
    }
    void AddVehicle(const QString& code, const QString& name)
    {
        m_shared->exec(
            db::SqlBuilder::insert(m_shared->requireTable(u"KAUTA.DB"_s), {u"Vozidlo"_s, u"Nazev"_s}, {code, name}));
    }
    int TripCount(const QString& vehicle)
    {
        db::SqlBuilder q(u"select count(*) from "_s);
        q.ident(m_shared->requireTable(u"KJIZDY.DB"_s)).where(db::SqlBuilder::equals({u"Vozidlo"_s}, {vehicle}));
        return m_shared->scalar(q).toInt();
    }
    // The recurrence dialog, when it comes, asks for Count weekly copies.
    static void AskWeekly(int count)
    {
        shell::test::WhenModal([count](QWidget* modal) {
            auto* ask = qobject_cast<ledger::TfmAskRecurrence*>(modal);
            ASSERT_NE(ask, nullptr);
            ask->seStep->setValue(1);
            ask->cbUnit->setCurrentIndex(static_cast<int>(ledger::TRecurrenceUnit::Tyden));
            ask->rbCount->setChecked(true);
            ask->seCount->setValue(count);
            ask->btOK->click();
        });
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TRecordedDiscrepancies> m_discrepancies;
};

PELORN_DATA_BOTH_ENGINES(KJizdy);

// The window as its declaration gives it: caption, entity, command, the
// detail's groups and the grid's columns in their order.
TEST_P(KJizdy, WindowFollowsItsDeclaration)
{
    const data::TAgendaDef& agenda = OfficeAgenda("TfmKJizdy");
    ASSERT_TRUE(shell::IsMainCommandRegistered(agenda.OpenerName()));
    shell::FindMainCommand(agenda.CommandName())();
    Flush();
    TfmKJizdy* form = fmKJizdy.data();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shell::FormClassName(form), u"TfmKJizdy"_s);
    EXPECT_EQ(form->windowTitle(), u"Kniha jízd"_s);
    EXPECT_EQ(agenda.CommandName(), u"miKJizdy"_s);
    ASSERT_NE(form->AccessEntity(), nullptr);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(6030));
    EXPECT_EQ(form->MainDataSet(), &Trips());
    EXPECT_EQ(form->GetReportGroup(), u"KnihaJizd"_s);
    EXPECT_FALSE(form->GetDefaultUseRootColors());
    EXPECT_EQ(form->GetDefaultColorForm(), 0xFFD5D5u);
    QStringList groups;
    for (QGroupBox* box : form->DetailPanel()->findChildren<QGroupBox*>())
        groups << box->title();
    EXPECT_EQ(groups, QStringList({u" Jízda "_s, u" Cesta "_s, u" Vzdálenosti "_s, u" Poznámka "_s, u" PHM "_s,
                                   u" Náhrady "_s, u" Teoretické hodnoty PHM "_s}));
    EXPECT_EQ(shell::GridColumnFields(form->FDBGrid1()),
              QStringList({u"Datum"_s, u"Vozidlo"_s, u"Ucel"_s, u"Ridic"_s, u"Cesta"_s, u"Soukrome"_s, u"TamZpet"_s,
                           u"Prives"_s, u"Vzdalenost"_s, u"PocStavTachometru"_s, u"KonStavTachometru"_s}));
    for (const char* readOnly :
         {"caZobrDoba", "CaNazevAuta", "CaJmenoRidice", "caCenaPaliva", "caCelkemNahrady", "CaSpotreba"}) {
        SCOPED_TRACE(readOnly);
        TFDBEdit* edit = form->Editor(QString::fromLatin1(readOnly));
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->isEnabled());
    }
    // The link panel at the lower right corner of the first group, inside
    // it: the group reaches down to the grid, whose header it must not
    // cover.
    QPoint corner;
    ASSERT_TRUE(form->GetFunctionPanelPos(corner));
    auto* jizda = form->findChild<QGroupBox*>(u"gbJizda"_s);
    ASSERT_NE(jizda, nullptr);
    const QRect group(jizda->mapTo(form, QPoint(0, 0)), jizda->size());
    EXPECT_EQ(corner.x(), group.right() + 1);
    const int panelHeight = form->fontMetrics().height() + 6;
    EXPECT_GT(corner.y(), group.top());
    EXPECT_LE(corner.y() + 2 + panelHeight, group.bottom() + 1);
    ASSERT_NE(form->miOpakovaneZaznamy(), nullptr);
    EXPECT_EQ(form->miOpakovaneZaznamy()->text(), u"&Opakování záznamu"_s);
    // The opener brings the one window to front.
    EXPECT_TRUE(ShowKJizdyForm());
    EXPECT_EQ(fmKJizdy.data(), form);
}

// The tree lists the root and each vehicle with its code; a vehicle node
// shows its trips only, the root all of them, and the rules see the
// selected vehicle.
TEST_P(KJizdy, NavigatorListsTheVehiclesAndFiltersTheTrips)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 3), 20);
    AddTrip(u"AU2"_s, QDate(2008, 3, 4), 30);
    AddTrip(u"AU1"_s, QDate(2008, 3, 5), 40);
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    const QStringList captions = Captions(form);
    EXPECT_EQ(captions, QStringList({u"Vše"_s, u"AU1 ... Octavia"_s, u"AU2 ... Felicia"_s}));
    EXPECT_EQ(NavigatorNodeCode(form->NavigatorNodes()[2]), u"AU2"_s);
    EXPECT_EQ(NavigatorNodeCode(form->NavigatorNodes()[0]), QString());

    form->SelectNavigatorNode(0);
    EXPECT_FALSE(form->RecordsLinked());
    EXPECT_EQ(ShownVehicles().size(), 3);
    EXPECT_EQ(OfficeSelectedCode(TOfficeWindow::Jizdy), QString());
    EXPECT_FALSE(shell::test::SaveScreenshot(form, u"TfmKJizdy-root"_s).isEmpty());

    form->SelectNavigatorNode(2);
    EXPECT_TRUE(form->RecordsLinked());
    EXPECT_EQ(form->NavigatorTable().FieldByName(u"Vozidlo"_s)->AsString(), u"AU2"_s);
    EXPECT_EQ(ShownVehicles(), QStringList({u"AU2"_s}));
    EXPECT_TRUE(OfficeWindowExists(TOfficeWindow::Jizdy));
    EXPECT_EQ(OfficeSelectedCode(TOfficeWindow::Jizdy), u"AU2"_s);
    // The reports ask the window for the vehicle by the window's name.
    const reports::TNavigSelection* navig = reports::FindWindowNavig(u"fmKJizdy"_s);
    ASSERT_NE(navig, nullptr);
    EXPECT_EQ(navig->SelectedValue(), u"AU2"_s);

    form->SelectNavigatorNode(1);
    EXPECT_EQ(ShownVehicles(), QStringList({u"AU1"_s, u"AU1"_s}));
    Flush();
    EXPECT_FALSE(shell::test::SaveScreenshot(form, u"TfmKJizdy-vehicle"_s).isEmpty());

    shell::FreeForm(form);
    Flush();
    EXPECT_FALSE(OfficeWindowExists(TOfficeWindow::Jizdy));
    EXPECT_EQ(reports::FindWindowNavig(u"fmKJizdy"_s), nullptr);
    // The trips no longer follow the window's register.
    EXPECT_EQ(Trips().MasterSource(), nullptr);
}

// Without vehicles only the root is listed, and the log shows all (no) trips.
TEST_P(KJizdy, WithoutVehiclesOnlyTheRootShows)
{
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"KAUTA.DB"_s)));
    K().taAuta.Refresh();
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Captions(form), QStringList({u"Vše"_s}));
    EXPECT_EQ(form->SelectedNavigatorIndex(), 0);
    EXPECT_FALSE(form->RecordsLinked());
    EXPECT_TRUE(Trips().IsEmpty());
}

// The marks of the trips stay on the same trips over the switches.
TEST_P(KJizdy, MarksAreKeptOverTheSwitch)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 3), 20);
    AddTrip(u"AU2"_s, QDate(2008, 3, 4), 30);
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    TFTable& t = Trips();
    t.First();
    const int key = t.FieldByName(u"Klic"_s)->AsInteger();
    t.MarkedRows().SetMarked(true);
    form->SelectNavigatorNode(0);
    EXPECT_EQ(t.MarkedRows().Count(), 1);
    ASSERT_TRUE(t.Locate(u"Klic"_s, key));
    EXPECT_TRUE(t.MarkedRows().IsMarked());
    form->SelectNavigatorNode(2);
    form->SelectNavigatorNode(1);
    ASSERT_TRUE(t.Locate(u"Klic"_s, key));
    EXPECT_TRUE(t.MarkedRows().IsMarked());
}

// Moving to the root while a trip with errors is edited is refused: the
// tree keeps its vehicle, the trip stays in edit with its values.
TEST_P(KJizdy, MovingToTheRootWithATripInErrorIsRefused)
{
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    shell::test::TRecordingBoxes boxes;
    form->SelectNavigatorNode(1);
    TFTable& t = Trips();
    t.Append();
    Trip("Datum")->SetValue(QDate(2008, 3, 3));
    Trip("Vzdalenost")->SetValue(10);
    Trip("KonStavTachometru")->SetValue(5);
    form->SelectNavigatorNode(0);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 1);
    EXPECT_TRUE(form->RecordsLinked());
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    EXPECT_EQ(Trip("KonStavTachometru")->AsInteger(), 5);
    ASSERT_FALSE(m_discrepancies->Errors.isEmpty());
    EXPECT_TRUE(m_discrepancies->Errors.join(u'\n').contains(u"Konečný stav tachometru je menší"_s));
    // Once corrected, the move goes on and the trip is stored.
    Trip("KonStavTachometru")->SetValue(12510);
    m_discrepancies->Errors.clear();
    form->SelectNavigatorNode(0);
    EXPECT_TRUE(m_discrepancies->Errors.isEmpty()) << m_discrepancies->Errors.join(u'\n').toStdString();
    EXPECT_EQ(form->SelectedNavigatorIndex(), 0);
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(TripCount(u"AU1"_s), 1);
}

// "SelectedNode" is bounded by the last node and written back; the last
// dates and "SplitbarPos" are kept.
TEST_P(KJizdy, SettingsKeepTheNodeTheDatesAndTheWidth)
{
    AddVehicle(u"AU3"_s, u"Superb"_s);
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    ini.WriteInteger(form->GetIniSection(), u"SelectedNode"_s, 5);
    ini.WriteDateTime(form->GetIniSection(), u"LastDatumOdjezdu"_s, QDateTime(QDate(2008, 5, 6), QTime(7, 30)));
    form->ReadSettings(ini);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 3);
    EXPECT_EQ(form->SelectedCode(), u"AU3"_s);
    EXPECT_EQ(form->LastDatumOdjezdu(), QDateTime(QDate(2008, 5, 6), QTime(7, 30)));
    // Not kept yet: now.
    EXPECT_LE(std::abs(form->LastDatumPrijezdu().secsTo(QDateTime::currentDateTime())), 60);
    form->SelectNavigatorNode(1);
    form->SetNavigatorWidth(150);
    form->WriteSettings(ini);
    EXPECT_EQ(ini.ReadInteger(form->GetIniSection(), u"SelectedNode"_s, -1), 1);
    EXPECT_EQ(ini.ReadInteger(form->GetIniSection(), u"SplitbarPos"_s, -1), form->NavigatorWidth());
    EXPECT_EQ(ini.ReadDateTime(form->GetIniSection(), u"LastDatumOdjezdu"_s, {}),
              QDateTime(QDate(2008, 5, 6), QTime(7, 30)));
}

// The defaults of the dates are the last ones typed; the arrival's is left
// empty when it would come before the departure; the other fields take the
// data module's defaults.
TEST_P(KJizdy, DateDefaultsFollowTheLastDatesTyped)
{
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    TFTable& t = Trips();
    t.Append();
    Trip("DatumPrij")->SetValue(QDate(2008, 3, 1));
    Trip("Datum")->SetValue(QDate(2008, 3, 5));
    Trip("Datum")->Clear();
    Trip("DatumPrij")->SetValue(QDate(2008, 3, 9));
    Trip("DatumPrij")->Clear();
    EXPECT_EQ(form->LastDatumOdjezdu().date(), QDate(2008, 3, 5));
    EXPECT_EQ(form->LastDatumPrijezdu().date(), QDate(2008, 3, 9));
    TFDBEdit* datum = form->Editor(u"Datum"_s);
    TFDBEdit* datumPrij = form->Editor(u"DatumPrij"_s);
    datum->DoDefaultDBValue(Trip("Datum"));
    EXPECT_EQ(Trip("Datum")->AsDate(), QDate(2008, 3, 5));
    datumPrij->DoDefaultDBValue(Trip("DatumPrij"));
    EXPECT_EQ(Trip("DatumPrij")->AsDate(), QDate(2008, 3, 9));
    // An arrival typed before the departure typed last.
    Trip("DatumPrij")->SetValue(QDate(2008, 3, 2));
    Trip("DatumPrij")->SetValue(QDate(2008, 3, 9));
    Trip("DatumPrij")->SetValue(QDate(2008, 3, 2));
    EXPECT_LT(form->LastDatumPrijezdu(), form->LastDatumOdjezdu());
    datumPrij->DoDefaultDBValue(Trip("DatumPrij"));
    EXPECT_TRUE(Trip("DatumPrij")->IsNull());
    // The rest from the data module: the distance from the readings.
    Trip("KonStavTachometru")->SetValue(12577);
    form->Editor(u"Vzdalenost"_s)->DoDefaultDBValue(Trip("Vzdalenost"));
    EXPECT_EQ(Trip("Vzdalenost")->AsInteger(), 77);
    t.Cancel();
}

// Enter on an empty departure time skips the arrival and goes to
// "Zpáteční"; with a time it moves on as usual.
TEST_P(KJizdy, EnterOnAnEmptyDepartureTimeGoesToTheRoundTrip)
{
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    Trips().Append();
    Flush();
    TFDBEdit* cas = form->Editor(u"CasOdjezdu"_s);
    cas->setFocus();
    Flush();
    ASSERT_TRUE(cas->hasFocus());
    cas->clear();
    QTest::keyClick(cas, Qt::Key_Return);
    Flush();
    EXPECT_EQ(QApplication::focusWidget(), form->cbTamZpet());

    cas->setFocus();
    Flush();
    cas->setText(u"8:15"_s);
    QTest::keyClick(cas, Qt::Key_Return);
    Flush();
    EXPECT_NE(QApplication::focusWidget(), form->cbTamZpet());
    EXPECT_NE(QApplication::focusWidget(), cas);
    Trips().Cancel();
}

// A template makes a new trip dated today; the readings, dates and times,
// the fuel bill and the fuel are left out; the rest comes from the text.
TEST_P(KJizdy, TemplateDatesTodayAndLeavesOutTheExcludedFields)
{
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    form->ApplyTemplateText(
        u"Vozidlo=AU1\rUcel=Porada v Kladně\rOdkud=Praha\rKam=Kladno\rVzdalenost=30\rTamZpet=False\r"
        u"PocStavTachometru=99\rKonStavTachometru=129\rDatum=01.01.2000\rDatumPrij=02.01.2000\r"
        u"CasOdjezdu=06:00\rCasPrijezdu=07:00\rCisloVyuctovani=PHM-1\rPHM=40\rPlacenoPHM=1200\r"
        u"Stravne=85"_s);
    TFTable& t = Trips();
    ASSERT_EQ(t.State(), TDataSetState::dsInsert);
    EXPECT_EQ(Trip("Ucel")->AsString(), u"Porada v Kladně"_s);
    EXPECT_EQ(Trip("Kam")->AsString(), u"Kladno"_s);
    EXPECT_EQ(Trip("Vzdalenost")->AsInteger(), 30);
    EXPECT_EQ(Trip("Stravne")->AsFloat(), 85.0);
    EXPECT_EQ(Trip("Datum")->AsDate(), QDate::currentDate());
    EXPECT_EQ(Trip("DatumPrij")->AsDate(), QDate::currentDate());
    // The start reading is the vehicle's, not the template's.
    EXPECT_EQ(Trip("PocStavTachometru")->AsInteger(), 12500);
    EXPECT_NE(Trip("KonStavTachometru")->AsInteger(), 129);
    EXPECT_TRUE(Trip("CasOdjezdu")->IsNull());
    EXPECT_TRUE(Trip("CasPrijezdu")->IsNull());
    EXPECT_TRUE(Trip("CisloVyuctovani")->AsString().isEmpty());
    EXPECT_EQ(Trip("PHM")->AsFloat(), 0.0);
    EXPECT_EQ(Trip("PlacenoPHM")->AsFloat(), 0.0);
    t.Cancel();
}

// Four dates from the dialog make four marked trips in the list's order,
// each arriving the day it leaves and starting where the previous ended;
// the status bar shows the run and gets its text back.
TEST_P(KJizdy, RecurrenceMakesFourMarkedChainedTrips)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 3), 40);
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    ASSERT_TRUE(Trips().Locate(u"Datum"_s, QDate(2008, 3, 3)));
    const QString status = form->StatusBar1()->LastPanelText();
    TAnswers answers(IDYES, *m_shared);
    AskWeekly(4);
    form->miOpakovaneZaznamy()->trigger();
    Flush();
    EXPECT_EQ(answers.Texts,
              QStringList({u"Vytvořit nové záznamy (4) podle aktuálního záznamu a zadaného opakovaní?"_s}));
    EXPECT_EQ(TripCount(u"AU1"_s), 5);
    QList<QDate> dates;
    QList<int> starts;
    TFTable& t = Trips();
    for (t.First(); !t.Eof(); t.Next())
        if (t.MarkedRows().IsMarked()) {
            dates << Trip("Datum")->AsDate();
            EXPECT_EQ(Trip("DatumPrij")->AsDate(), Trip("Datum")->AsDate());
            starts << Trip("PocStavTachometru")->AsInteger();
        }
    EXPECT_EQ(dates, QList<QDate>({QDate(2008, 3, 10), QDate(2008, 3, 17), QDate(2008, 3, 24), QDate(2008, 3, 31)}));
    EXPECT_EQ(starts, QList<int>({12540, 12580, 12620, 12660}));
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU1"_s, u"KonStavTach"_s).toInt(), 12700);
    EXPECT_FALSE(form->Creating());
    EXPECT_FALSE(form->ProgressBar1()->isVisible());
    EXPECT_EQ(form->StatusBar1()->LastPanelText(), status);
}

// Esc during the run stops it after the copy under way with the
// information box; the copies made stay; other keys are swallowed.
TEST_P(KJizdy, EscStopsTheRunAfterTheCopyInProgress)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 3), 40);
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    ASSERT_TRUE(Trips().Locate(u"Datum"_s, QDate(2008, 3, 3)));
    TAnswers answers(IDYES, *m_shared);
    AskWeekly(10);
    QString status;
    bool barShown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form->Creating() || TripCount(u"AU1"_s) < 4)
            return;
        status = form->StatusBar1()->LastPanelText();
        barShown = form->ProgressBar1()->isVisible();
        // An Insert typed meanwhile does nothing, nor does closing.
        QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QCoreApplication::sendEvent(form->FDBGrid1(), &insert);
        form->SubWindow()->close();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(form->FDBGrid1(), &esc);
        watch.stop();
    });
    watch.start();
    form->miOpakovaneZaznamy()->trigger();
    Flush();
    EXPECT_EQ(status, u"Probíhá vytváření opakovaných záznamů. Lze přerušit klávesou Esc."_s);
    EXPECT_TRUE(barShown);
    EXPECT_EQ(TripCount(u"AU1"_s), 4);
    EXPECT_EQ(Trips().MarkedRows().Count(), 3);
    ASSERT_FALSE(answers.Texts.isEmpty());
    EXPECT_EQ(answers.Texts.last(), u"Vytváření opakovaných záznamů bylo přerušeno uživatelem"_s);
    EXPECT_EQ(Trips().State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(form->Creating());
    EXPECT_FALSE(form->ProgressBar1()->isVisible());
    // The window is still open: Esc stopped the run, not the window.
    ASSERT_EQ(fmKJizdy.data(), form);
    EXPECT_TRUE(form->SubWindow()->isVisible());
}

// The refusals come before the dialog: no vehicle selected, a trip with
// errors; a repetition past the processed period is refused after it.
TEST_P(KJizdy, RecurrenceRefusals)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 3), 40);
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    TAnswers answers(IDYES, *m_shared);
    form->SelectNavigatorNode(0);
    ASSERT_FALSE(Trips().IsEmpty());
    form->miOpakovaneZaznamy()->trigger();
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_TRUE(answers.Texts[0].startsWith(u"Nový záznam nelze pořídit bez výběru dokladové řady."_s));

    form->SelectNavigatorNode(1);
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 3, 31)});
    m_ledger->LoadZpracovavaneObdobi();
    m_ledger->SetCheckPeriod(true);
    answers.Texts.clear();
    AskWeekly(5);
    form->miOpakovaneZaznamy()->trigger();
    Flush();
    ASSERT_EQ(answers.Texts.size(), 2);
    EXPECT_TRUE(answers.Texts[1].startsWith(u"Datum (okamžik) některého záznamu je mimo zpracovávané období"_s));
    EXPECT_EQ(TripCount(u"AU1"_s), 1);
    m_ledger->SetCheckPeriod(false);

    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"KJIZDY.DB"_s), {u"KonStavTachometru"_s}, {5},
                                          db::SqlBuilder::equals({u"Vozidlo"_s}, {u"AU1"_s})));
    Trips().Refresh();
    answers.Texts.clear();
    form->miOpakovaneZaznamy()->trigger();
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_TRUE(answers.Texts[0].startsWith(u"Aktuální záznam obsahuje chyby"_s));
    EXPECT_EQ(TripCount(u"AU1"_s), 1);
}

// A rebuild keeps the selected vehicle while it is listed and falls back to
// the root when it is gone; the trips follow the node.
TEST_P(KJizdy, RebuildKeepsTheVehicleOrFallsBackToTheRoot)
{
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(2);
    AddVehicle(u"AU0"_s, u"Nové"_s);
    form->RefreshNavigatorFor(&K().taAuta);
    EXPECT_EQ(Captions(form).size(), 4);
    EXPECT_EQ(form->SelectedCode(), u"AU2"_s);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 3);
    // Another table is not the navigator's.
    AddVehicle(u"AU9"_s, u"Další"_s);
    form->RefreshNavigatorFor(&K().taCesty);
    EXPECT_EQ(Captions(form).size(), 4);
}

// The selected vehicle deleted in its register: when the log comes back to
// front the tree is rebuilt with the root selected and all trips show.
TEST_P(KJizdy, DeletedVehicleRebuildsTheTreeWithTheRoot)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 3), 40);
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(2);
    EXPECT_TRUE(ShownVehicles().isEmpty());
    EXPECT_FALSE(ShowKAutaForm());
    TfmKAuta* auta = fmKAuta.data();
    ASSERT_NE(auta, nullptr);
    Flush();
    ASSERT_TRUE(K().taAuta.Locate(u"Vozidlo"_s, u"AU2"_s));
    K().taAuta.Delete();
    EXPECT_FALSE(K().taAuta.Locate(u"Vozidlo"_s, u"AU2"_s));
    m_main->Area->setActiveSubWindow(form->SubWindow());
    Flush();
    EXPECT_EQ(Captions(form), QStringList({u"Vše"_s, u"AU1 ... Octavia"_s}));
    EXPECT_EQ(form->SelectedNavigatorIndex(), 0);
    EXPECT_FALSE(form->RecordsLinked());
    EXPECT_EQ(ShownVehicles(), QStringList({u"AU1"_s}));
}

// Leaving the vehicles register for another window rebuilds the log's
// tree, so that a vehicle added in the register is listed.
TEST_P(KJizdy, LeavingTheVehiclesRegisterListsTheNewVehicle)
{
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    EXPECT_FALSE(ShowKAutaForm());
    TfmKAuta* auta = fmKAuta.data();
    ASSERT_NE(auta, nullptr);
    Flush();
    ASSERT_TRUE(auta->pmEditor()->RecordInsert());
    K().taAuta.FieldByName(u"Vozidlo"_s)->SetAsString(u"AU5"_s);
    K().taAuta.FieldByName(u"Nazev"_s)->SetAsString(u"Fabia"_s);
    ASSERT_TRUE(auta->pmEditor()->PostAndRefresh());
    EXPECT_EQ(Captions(form).size(), 3);
    m_main->Area->setActiveSubWindow(form->SubWindow());
    Flush();
    EXPECT_EQ(Captions(form), QStringList({u"Vše"_s, u"AU1 ... Octavia"_s, u"AU2 ... Felicia"_s, u"AU5 ... Fabia"_s}));
    EXPECT_EQ(form->SelectedCode(), u"AU1"_s);
}

// The consumption setting of the builder: after a rebuild with the root
// selected no node is selected; a remembered type is found again; the mail
// types fall back to the root.
TEST_P(KJizdy, BuilderSettingsForConsumptionAndMail)
{
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(0);
    BuildSpotrebyNavigator(form);
    EXPECT_EQ(form->twNavig()->currentItem(), nullptr);
    const QList<QTreeWidgetItem*> nodes = form->NavigatorNodes();
    ASSERT_EQ(nodes.size(), 4);
    EXPECT_EQ(NavigatorNodeCode(nodes[1]), u"E"_s);
    form->NavigatorUpdating = true;
    form->twNavig()->setCurrentItem(nodes[2]);
    form->NavigatorUpdating = false;
    const QString code = NavigatorNodeCode(nodes[2]);
    BuildSpotrebyNavigator(form);
    EXPECT_EQ(NavigatorNodeCode(form->twNavig()->currentItem()), code);
    BuildPostaNavigator(form);
    EXPECT_EQ(form->SelectedNavigatorIndex(), 0);
    EXPECT_EQ(Captions(form), QStringList({u"Vše"_s, u"DP ... Došlá pošta"_s, u"FA ... Faktury"_s}));
}

// The trip check started from the vehicle log with a vehicle chosen and a
// trip current: the printed messages cover the trips of every vehicle, and
// the window keeps its vehicle, trip, filter and controls, also after a
// stopped run, which marks the printed pages.
TEST_P(KJizdy, TripCheckFromTheWindowLeavesItAsItWas)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 1), 120);
    AddTrip(u"AU1"_s, QDate(2008, 3, 2), 80);
    Insert(u"KJIZDY.DB"_s,
           {u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"Ridic"_s, u"PocStavTachometru"_s, u"KonStavTachometru"_s,
            u"Vzdalenost"_s},
           {u"AU2"_s, 50, QDate(2008, 3, 3), u"NIKDO"_s, 0, 5, 5});
    TfmKJizdy* form = Open();
    ASSERT_NE(form, nullptr);
    form->SelectNavigatorNode(1);
    Flush();
    ASSERT_EQ(form->SelectedCode(), u"AU1"_s);
    Trips().First();
    const int current = Trip("Klic")->AsInteger();
    const QString filter = Trips().Filter();
    const bool filtered = Trips().Filtered();
    const auto unchanged = [&] {
        EXPECT_EQ(form->SelectedCode(), u"AU1"_s);
        EXPECT_EQ(Trip("Klic")->AsInteger(), current);
        EXPECT_EQ(ShownVehicles(), QStringList({u"AU1"_s, u"AU1"_s}));
        Trips().First();
        EXPECT_EQ(Trips().Filter(), filter);
        EXPECT_EQ(Trips().Filtered(), filtered);
        EXPECT_FALSE(Trips().ControlsDisabled());
    };

    // The shipped check alone in the window's group, its default report.
    TOfficeReportsInWindow reportsRun(*m_shared, Server());
    reportsRun.Lay(u"Kancelar/KnihaJizd/Kontroly"_s, {u"61200OS@79@Kontrola knihy jízd.txt"_s}, u"KontrolaJizd.qr2"_s);
    const QString& printed = reportsRun.Kept.Text;
    TAnswers boxes(0, *m_shared);

    ASSERT_TRUE(reports::GroupHasDefaultReport(form->GetReportGroup()));
    form->PrintDefaultReport();
    Flush();
    for (const QString& text : {u"Kontrola knihy jízd"_s, u"AU2"_s, u"neexistuje řidič NIKDO"_s, u"Počet záznamů: 1"_s})
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
    EXPECT_FALSE(printed.contains(reports::IncompleteReportText()));
    unchanged();

    // Stopped at once: nothing listed, the pages marked, the window as it was.
    reports::TDirectStepRunner stopped;
    stopped.StopBeforeStep = 0;
    reports::SetStepRunner(&stopped);
    form->PrintDefaultReport();
    Flush();
    EXPECT_TRUE(printed.contains(reports::IncompleteReportText())) << printed.toStdString();
    EXPECT_FALSE(printed.contains(u"NIKDO"_s)) << printed.toStdString();
    EXPECT_TRUE(boxes.Texts.contains(u"Byla přerušena příprava dat"_s)) << boxes.Texts.join(u'\n').toStdString();
    unchanged();
}

// With the open flag the K shell restores the log in its place, only with
// a company.
TEST_P(KJizdy, StartUpRestoresTheLogAfterTheVehicles)
{
    class TFirma : public data::TFirmaIdentity {
    public:
        int FirmaId() const override { return 7; }
        int RightsKind() const override { return 0; }
    } firma;
    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    for (const char* name : {"TfmKJizdy", "TfmKcesty", "TfmKAuta"})
        ini.WriteBool(u"StartUp"_s, QString::fromLatin1(name), true);
    data::SetCurrentFirma(nullptr);
    RestoreKFormsAtStartUp(ini);
    Flush();
    EXPECT_TRUE(m_main->Area->subWindowList().isEmpty());
    data::SetCurrentFirma(&firma);
    RestoreKFormsAtStartUp(ini);
    Flush();
    QStringList classes;
    for (QMdiSubWindow* sub : m_main->Area->subWindowList(QMdiArea::CreationOrder))
        classes << shell::FormClassName(sub->widget());
    EXPECT_EQ(classes, QStringList({u"TfmKAuta"_s, u"TfmKJizdy"_s, u"TfmKcesty"_s}));
    data::SetCurrentFirma(nullptr);
}

}  // namespace
}  // namespace pelorn::office::test
