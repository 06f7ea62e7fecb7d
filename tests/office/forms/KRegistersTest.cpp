/*
 * Runs the office module's five registers (vehicles, trips, consumption types, mail types and
 * consignment kinds) through their windows against a small prepared office. A case table holds
 * what differs between them, so one loop can check layout, titles, commands and notifications for
 * each register; the remaining tests take a single window for behaviour of its own. The openers
 * return only a flag, so a test calls the opener first and then reads the window from its global
 * pointer. The fixture registers the module's and the ledger's commands before a test and takes
 * them back after its forms are freed.
 */
#include "office/forms/EKAuta.h"
#include "office/forms/EKCesty.h"
#include "office/forms/EKTypyPosty.h"
#include "office/forms/EKTypySpotreb.h"
#include "office/forms/EKZasilky.h"
#include "office/forms/QKFormsCommands.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/QLAgendas.h"
#include "ledger/forms/QFLStred.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "office/data/OfficeTestSupport.h"
#include "office/data/QKAgendas.h"
#include "platform/dataset/TField.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbSearch.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using shell::TfmAbs;
using shell::test::Flush;

// A window that shows something of the office tables besides its grid, as
// the agenda windows' navigators do: it records each table it was told of.
class TfmTestNavigator : public shell::TfmAbsDb {
    Q_OBJECT
public:
    explicit TfmTestNavigator(QWidget* parent = nullptr) : TfmAbsDb(parent)
    {
        setObjectName(u"fmTestNavigator"_s);
        setWindowTitle(u"Navigátor"_s);
    }
    // Appends without dropping repeats, so a table announced twice stands in the list twice and a
    // comparison with a one-element list fails.
    void RefreshNavigatorFor(TFTable* table) override { Told << table; }
    QList<TFTable*> Told;
};

// The company stands open while the windows are restored.
class TKTestFirma : public data::TFirmaIdentity {
public:
    // Restoring needs a current company to be set; the test object supplies one with fixed
    // answers. It lives on the test's stack, so the global pointer to it has to be cleared before
    // the test returns.
    int FirmaId() const override { return 7; }
    int RightsKind() const override { return 0; }
};

// One register of the module: its class, opener, window, caption, table,
// default layout, the first grid columns, and whether leaving it tells the
// navigator windows of its table.
struct TKCase {
    // Serves both as the expected class name of the window and as the key for its agenda
    // declaration, so its letter case has to match the declaration, as in "TfmKcesty" with a small
    // c.
    const char* className;
    // Answers false when it has just made the window, and also when the user is refused; true
    // means the window already stood open.
    bool (*show)();
    // Reads the global window pointer at the time of the call. Take the result after the opener
    // has run, and do not keep it once the form is freed.
    std::function<shell::TfmAbsDb*()> window;
    const char* caption;
    // A pointer to a member, so the case list can be built without an office at hand; a test binds
    // it to the current one with K().*c.table.
    TFTable TdmK::*table;
    int viewMode;
    QStringList firstColumns;
    // Decides how firstColumns is read: true makes it a prefix that at least one more column must
    // follow, false makes it the complete list of visible columns.
    bool othersFollow;
    // False for the trips alone: leaving that register must tell the navigator windows nothing.
    bool notifies;
};

// The order here is the order in which the tests walk the registers, not the order in which the
// start-up restore opens them. The vehicles give no first columns, so for them the prefix check
// compares two empty lists and what remains is that the grid shows at least one column.
std::vector<TKCase> KCases()
{
    return {
        {"TfmKAuta",
         ShowKAutaForm,
         [] { return static_cast<shell::TfmAbsDb*>(fmKAuta.data()); },
         "Seznam vozidel",
         &TdmK::taAuta,
         5,
         {},
         true,
         true},
        {"TfmKcesty",
         ShowKCestyForm,
         [] { return static_cast<shell::TfmAbsDb*>(fmKcesty.data()); },
         "Seznam cest",
         &TdmK::taCesty,
         2,
         {u"Cesta"_s, u"Odkud"_s, u"Pres"_s, u"Kam"_s, u"Ucel"_s, u"Vzdalenost"_s, u"TamZpet"_s},
         true,
         false},
        {"TfmKTypySpotreb",
         ShowKTypySpotrebForm,
         [] { return static_cast<shell::TfmAbsDb*>(fmKTypySpotreb.data()); },
         "Typy spotřeb",
         &TdmK::taTypySP,
         2,
         {u"Spotreba"_s, u"Nazev"_s, u"Jednotka"_s, u"Sazba"_s, u"SazbaSnizena"_s, u"Pausal"_s, u"Zaloha"_s,
          u"PoslStav"_s, u"PoslStavSniz"_s},
         true,
         true},
        {"TfmKTypyPosty",
         ShowKTypyPostyForm,
         [] { return static_cast<shell::TfmAbsDb*>(fmKTypyPosty.data()); },
         "Typy pošty",
         &TdmK::taTypyPos,
         5,
         {u"Typ"_s, u"Nazev"_s, u"Poznamka"_s},
         false,
         true},
        {"TfmKZasilky",
         ShowKZasilkyForm,
         [] { return static_cast<shell::TfmAbsDb*>(fmKZasilky.data()); },
         "Druh zásilky",
         &TdmK::taZasilky,
         2,
         {u"Zasilka"_s, u"Nazev"_s, u"Poznamka"_s},
         false,
         true},
    };
}

// The small office of the data tests with the main window's MDI area; the
// module's commands and dispatcher, and the ledger's, are registered for
// each test.
class KRegisters : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be asked for here; otherwise the windows would be set up over an office that was not
        // prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The global office must be the one this fixture owns, or the windows and the assertions
        // could be looking at different tables.
        ASSERT_EQ(dmK, m_office.get());
        // The checks before a post are recorded, whatever list view an
        // earlier test left installed.
        m_discrepancies = std::make_unique<TRecordedDiscrepancies>();
        // The main window is made, shown and activated before any register opens, because several
        // tests depend on which MDI window is active. The result of the wait is dropped: a
        // platform that never reports activation does not fail the set-up.
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
        ledger::RegisterLedgerRegisterCommands();
        RegisterOfficeKFormsCommands();
    }
    void TearDown() override
    {
        // The company a test sets is a local object that is gone by now, so the pointer is cleared
        // before the forms are freed, also for a test that ended early.
        data::SetCurrentFirma(nullptr);
        // Null when SetUp returned before making the main window; then there are no forms to free
        // and no commands to take back.
        if (m_main) {
            // Qt returns this list by value, so freeing a form inside the loop does not disturb
            // the iteration. The cast passes over subwindows whose widget is not one of the
            // framework's forms.
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterOfficeKFormsCommands();
            // The ledger's registration is undone entry by entry: each window's command and each
            // form's opener is registered again with an empty value, so nothing of it carries over
            // into the next test.
            for (const ledger::TLRegisterWindow& w : ledger::LedgerRegisterWindows()) {
                shell::RegisterAgendaCommand(*w.Agenda, {});
                ledger::RegisterModuleLForm(w.Agenda->FormClassName(), {});
            }
        }
        // The main window goes only after its forms have been freed, and the base fixture comes
        // last.
        m_main.reset();
        m_discrepancies.reset();
        OfficeTest::TearDown();
    }
    // The MDI windows in the order they were made.
    QStringList WindowClasses() const
    {
        QStringList out;
        for (QMdiSubWindow* sub : m_main->Area->subWindowList(QMdiArea::CreationOrder))
            out << shell::FormClassName(sub->widget());
        return out;
    }
    // Tells whether a row with that key exists, by reading the key column back: 1 or 0, not a
    // count, so two matching rows also give 1. It hides the base's four-argument form, which is
    // why tests that want another column write OfficeTest::Stored.
    int Stored(const QString& table, const QString& key, const QString& value)
    {
        return OfficeTest::Stored(table, key, value, key).isValid() ? 1 : 0;
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TRecordedDiscrepancies> m_discrepancies;
};

PELORN_DATA_BOTH_ENGINES(KRegisters);

TEST_P(KRegisters, EachRegisterShowsItsTableCaptionColumnsAndLayout)
{
    // The window is freed at the end of each pass, so every opener is expected to answer false,
    // meaning newly made.
    for (const TKCase& c : KCases()) {
        SCOPED_TRACE(c.className);
        EXPECT_FALSE(c.show());
        shell::TfmAbsDb* window = c.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(shell::FormClassName(window), QString::fromLatin1(c.className));
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(window->MainDataSet(), &(K().*c.table));
        EXPECT_EQ(window->GetViewMode(), c.viewMode);
        ASSERT_NE(window->AccessEntity(), nullptr);
        EXPECT_EQ(window->AccessEntity(), data::FindAccessEntity(OfficeAgenda(c.className).Entity));
        const QStringList visible = shell::GridColumnFields(window->FDBGrid1());
        // For the trips this compares the first seven visible columns with the seven listed; the
        // check below then requires at least an eighth. For the mail types the whole list must be
        // equal.
        EXPECT_EQ(visible.mid(0, c.firstColumns.size()), c.firstColumns);
        if (!c.othersFollow) {
            EXPECT_EQ(visible, c.firstColumns);
        } else {
            EXPECT_GT(visible.size(), c.firstColumns.size());
        }
        // An empty grid would pass the column checks, so the prepared office must hold at least
        // one row for every register.
        EXPECT_GT(window->FDBGrid1()->model()->rowCount(), 0);
        window->SubWindow()->resize(720, 520);
        Flush();
        EXPECT_FALSE(shell::test::SaveScreenshot(window, QString::fromLatin1(c.className)).isEmpty());
        shell::FreeForm(window);
        Flush();
    }
}

// Every column the registers show, and every field of the office tables
// that an agenda window or a view may show, has its Czech title (the
// reserve fields of the table format have none) in the shipped field descriptions;
// without one the grid is captioned by the field's name. Calculated fields
// are no exception.
TEST_P(KRegisters, ShownColumnsAndOfficeFieldsHaveCzechTitles)
{
    // Keyed by the upper-cased table name, a dot and the field name exactly as written, so the
    // field part is case sensitive: caJmenoRidice and CaJmenoRidice are different keys. If a pair
    // occurs twice in the register, the later row wins.
    std::map<QString, QString> labels;
    for (const QStringList& row : data::ReadShippedRegister(u"LZFields.csv"_s))
        labels[row.value(0).toUpper() + u'.' + row.value(1)] = row.value(4);
    // Gives an empty string both for a field without a row and for a row with a blank title, so
    // one isEmpty check catches either.
    auto title = [&](const TFTable& table, const QString& field) {
        const auto found = labels.find(table.TableName().toUpper() + u'.' + field);
        return found == labels.end() ? QString() : found->second;
    };
    for (const TKCase& c : KCases()) {
        SCOPED_TRACE(c.className);
        EXPECT_FALSE(c.show());
        shell::TfmAbsDb* window = c.window();
        ASSERT_NE(window, nullptr);
        const QStringList shown = shell::GridColumnFields(window->FDBGrid1());
        EXPECT_FALSE(shown.isEmpty());
        for (const QString& field : shown) {
            if (field.startsWith(u"Filler"_s))
                continue;
            EXPECT_FALSE(title(K().*c.table, field).isEmpty()) << field.toStdString();
        }
        shell::FreeForm(window);
        Flush();
    }
    // Wider than the register cases: taJizdy, taPosta and taSpotreby have no window in KCases, yet
    // their fields need titles as well.
    for (TFTable* table : {&K().taAuta, &K().taCesty, &K().taJizdy, &K().taPosta, &K().taTypyPos, &K().taZasilky,
                           &K().taTypySP, &K().taSpotreby}) {
        // A table may already be open at this point, so it is opened only when it is not active.
        if (!table->Active())
            table->Open();
        int calculated = 0;
        for (int i = 0; i < table->FieldCount(); ++i) {
            const dataset::TField* field = table->Fields(i);
            if (field->FieldName().startsWith(u"Filler"_s))
                continue;
            calculated += field->FieldKind() == dataset::TFieldKind::fkCalculated ? 1 : 0;
            EXPECT_FALSE(title(*table, field->FieldName()).isEmpty())
                << table->TableName().toStdString() << '.' << field->FieldName().toStdString();
        }
        // Guards the loop above against passing emptily: if these three tables lost their
        // calculated fields, no calculated title would be tested in them and nothing else would
        // report it.
        if (table == &K().taJizdy || table == &K().taPosta || table == &K().taSpotreby) {
            EXPECT_GT(calculated, 0) << table->TableName().toStdString();
        }
    }
    // Exact texts for three fields, since the loops above prove only that some title is present.
    EXPECT_EQ(title(K().taAuta, u"caJmenoRidice"_s), u"Jméno řidiče"_s);
    EXPECT_EQ(title(K().taAuta, u"CisMotoru"_s), u"Číslo motoru"_s);
    EXPECT_EQ(title(K().taJizdy, u"CaNazevAuta"_s), u"Název vozidla"_s);
}

TEST_P(KRegisters, VehiclesDetailShowsTheGroupsAndKeepsTheTotalsReadOnly)
{
    EXPECT_FALSE(ShowKAutaForm());
    TfmKAuta* auta = fmKAuta.data();
    ASSERT_NE(auta, nullptr);
    QStringList groups;
    // The search goes through nested children too, and the titles are compared in the order found,
    // so an added, missing or reordered group box fails the test.
    for (QGroupBox* box : auta->DetailPanel()->findChildren<QGroupBox*>())
        groups << box->title();
    EXPECT_EQ(groups, QStringList({u" Vozidlo "_s, u" Počáteční stavy "_s, u" Celkové hodnoty "_s, u" Kontroly "_s,
                                   u" Poznámka "_s}));
    // The editors follow the table's current record, so the cursor is put on AU1 before their
    // texts are read below.
    ASSERT_TRUE(K().taAuta.Locate(u"Vozidlo"_s, u"AU1"_s, {}));
    Flush();
    struct Editor {
        const char* field;
        bool readOnly;
    };
    // Three fields that are typed by hand and six that are totals or calculated names. An editor
    // is found by its object name, "ed" and the field, as in edKonStavTach, so renaming an editor
    // breaks the lookup.
    for (const Editor& e : {Editor{"Vozidlo", false}, Editor{"Nazev", false}, Editor{"PocStavKm", false},
                            Editor{"KonStavTach", true}, Editor{"CelkemUjeteKm", true}, Editor{"CelkemCerpano", true},
                            Editor{"Celkem", true}, Editor{"caJmenoRidice", true}, Editor{"caNazevKategorie", true}}) {
        SCOPED_TRACE(e.field);
        auto* edit = auta->findChild<TFDBEdit*>(u"ed"_s + QString::fromLatin1(e.field));
        ASSERT_NE(edit, nullptr);
        // The two checks work in both directions: a read-only editor must be disabled and out of
        // the tab order, an editable one must be enabled and able to take the focus.
        EXPECT_EQ(edit->isEnabled(), !e.readOnly);
        EXPECT_EQ(edit->focusPolicy() == Qt::NoFocus, e.readOnly);
    }
    EXPECT_EQ(auta->findChild<TFDBEdit*>(u"edVozidlo"_s)->text(), u"AU1"_s);
    // Thousands may be grouped with a no-break or a plain space, so both are removed first: "12
    // 500" is compared as "12500".
    EXPECT_EQ(auta->findChild<TFDBEdit*>(u"edKonStavTach"_s)->text().remove(QChar(0x00A0)).remove(u' '), u"12500"_s);
    EXPECT_EQ(auta->findChild<TFDBEdit*>(u"edcaJmenoRidice"_s)->text(),
              K().taAuta.FieldByName(u"caJmenoRidice"_s)->AsString());
    // Two empty strings would also satisfy the comparison above, so the driver's name must really
    // be there.
    EXPECT_FALSE(K().taAuta.FieldByName(u"caJmenoRidice"_s)->AsString().isEmpty());
    auta->SubWindow()->resize(760, 720);
    Flush();
    EXPECT_FALSE(shell::test::SaveScreenshot(auta, u"TfmKAuta-detail"_s).isEmpty());
}

// The first call makes the window and answers false; the second must find the same object, make no
// other and leave it active.
TEST_P(KRegisters, OpenerCalledTwiceMakesOneWindowAndAnswersTrue)
{
    EXPECT_FALSE(ShowKAutaForm());
    TfmKAuta* first = fmKAuta.data();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ShowKAutaForm());
    EXPECT_EQ(fmKAuta.data(), first);
    EXPECT_EQ(WindowClasses(), QStringList({u"TfmKAuta"_s}));
    EXPECT_EQ(m_main->Area->activeSubWindow(), first->SubWindow());
}

TEST_P(KRegisters, DispatcherFindsTheRegistersByNameAndPassesOtherNamesToTheLedger)
{
    // Both outputs start with the opposite of what is expected, so the checks pass only if the
    // dispatcher writes them.
    bool existed = true;
    bool handled = false;
    // With the open flag off a closed window gives none but is handled.
    EXPECT_EQ(OpenKFormByClassName(u"tfmkauta"_s, existed, false, handled), nullptr);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(existed);
    TfmAbs* auta = OpenKFormByClassName(u"tfmkauta"_s, existed, true, handled);
    ASSERT_NE(auta, nullptr);
    EXPECT_EQ(auta, fmKAuta.data());
    EXPECT_FALSE(existed);
    // The same window under another letter case: the name is matched without regard to case, and
    // this time the window is reported as existing.
    EXPECT_EQ(OpenKFormByClassName(u"TFMKAUTA"_s, existed, true, handled), auta);
    EXPECT_TRUE(existed);
    TfmAbs* cesty = OpenKFormByClassName(u"TfmKcesty"_s, existed, true, handled);
    ASSERT_NE(cesty, nullptr);
    EXPECT_EQ(cesty, fmKcesty.data());

    // A ledger register: the ledger's answer, closed and then opened.
    bool shown = false;
    bool found = false;
    // Both calls have the open flag off, so neither opens the window and they can be compared side
    // by side. The handled flag is held against the ledger's own answer instead of a fixed value.
    EXPECT_EQ(OpenKFormByClassName(u"TfmLStred"_s, existed, false, handled),
              ledger::FindOrShowModuleLForm(u"TfmLStred"_s, shown, false, found));
    EXPECT_EQ(handled, found);
    TfmAbs* stred = OpenKFormByClassName(u"TfmLStred"_s, existed, true, handled);
    ASSERT_NE(stred, nullptr);
    EXPECT_EQ(stred, ledger::fmLStred.data());
    EXPECT_TRUE(handled);
    // No module knows the name.
    EXPECT_EQ(OpenKFormByClassName(u"TfmKNeznamy"_s, existed, true, handled), nullptr);
    EXPECT_FALSE(handled);
    // Any window finds them through the program's chain.
    TfmAbs* zasilky = shell::FindModuleFormByClassName(u"tfmkzasilky"_s, true);
    ASSERT_NE(zasilky, nullptr);
    EXPECT_EQ(zasilky, fmKZasilky.data());
}

TEST_P(KRegisters, CommandsFollowTheDeclarationsAndOpenTheRegisters)
{
    // The windows stay open from pass to pass and are freed in TearDown; each pass looks only at
    // the window of its own case.
    for (const TKCase& c : KCases()) {
        SCOPED_TRACE(c.className);
        const data::TAgendaDef& agenda = OfficeAgenda(c.className);
        const data::TAgendaDef* declared = shell::FindAgendaCommand(agenda.CommandName());
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(declared->Entity, agenda.Entity);
        ASSERT_TRUE(shell::IsMainCommandRegistered(agenda.OpenerName()));
        shell::FindMainCommand(agenda.CommandName())();
        Flush();
        ASSERT_NE(c.window(), nullptr);
        EXPECT_EQ(shell::FormClassName(c.window()), QString::fromLatin1(c.className));
    }
    EXPECT_EQ(OfficeAgenda("TfmKTypySpotreb").CommandName(), u"miKTypySpotreb"_s);
    EXPECT_EQ(OfficeAgenda("TfmKTypySpotreb").Entity, 6130);
    // This agenda is not among the cases above, so its command name and entity are checked
    // directly.
    EXPECT_EQ(OfficeAgenda("TfmKSpotreby").CommandName(), u"miKSpotreby"_s);
    EXPECT_EQ(OfficeAgenda("TfmKSpotreby").Entity, 6040);
}

TEST_P(KRegisters, UserWithoutTheRightIsRefusedTheRegister)
{
    // The recorder has to stand before the opener runs, so that the refusal is caught as text. The
    // opener's false does not tell a refusal from a new window; the null window pointer and the
    // single message do.
    shell::test::TRecordingBoxes boxes;
    data::CurrentUser->SetRightState(data::FirmaAll, data::EntityVozidla, 0, TfmAbs::kNoRightsLevel);
    EXPECT_FALSE(ShowKAutaForm());
    EXPECT_EQ(fmKAuta.data(), nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(u"Nemáte přístupové oprávnění pro "_s)) << boxes.Texts[0].toStdString();
}

TEST_P(KRegisters, LeavingARegisterTellsTheNavigatorWindowsOfItsTable)
{
    for (const TKCase& c : KCases()) {
        SCOPED_TRACE(c.className);
        EXPECT_FALSE(c.show());
        shell::TfmAbsDb* reg = c.window();
        ASSERT_NE(reg, nullptr);
        // A fresh navigator for each register, made after the register is open, so that there is
        // another window to leave it for.
        auto* navigator = shell::CreateForm<TfmTestNavigator>();
        ASSERT_NE(navigator, nullptr);
        Flush();
        // Making the navigator already took the activation from the register and may have been
        // announced; clearing the list leaves only what the steps below cause.
        navigator->Told.clear();
        // Back to the register, then over to the other window.
        m_main->Area->setActiveSubWindow(reg->SubWindow());
        Flush();
        // Entering a register must announce nothing; the notice belongs to leaving it.
        EXPECT_TRUE(navigator->Told.isEmpty());
        m_main->Area->setActiveSubWindow(navigator->SubWindow());
        Flush();
        if (c.notifies) {
            // Equality of the lists asks for exactly one notice, carrying this register's table
            // and no other.
            EXPECT_EQ(navigator->Told, QList<TFTable*>({&(K().*c.table)}));
        } else {
            EXPECT_TRUE(navigator->Told.isEmpty());
        }
        shell::FreeForm(navigator);
        shell::FreeForm(reg);
        Flush();
    }
}

TEST_P(KRegisters, StartUpRestoresTheRegistersOnlyWithACompanyInTheirOrder)
{
    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"user.ini"_s));
    for (const TKCase& c : KCases())
        ini.WriteBool(u"StartUp"_s, QString::fromLatin1(c.className), true);
    // The ledger's windows are not the module's.
    ini.WriteBool(u"StartUp"_s, u"TfmLStred"_s, true);

    // Every register is marked for restoring, so an empty window list here can only come from the
    // absent company.
    data::SetCurrentFirma(nullptr);
    RestoreKFormsAtStartUp(ini);
    Flush();
    EXPECT_TRUE(WindowClasses().isEmpty());

    TKTestFirma firma;
    data::SetCurrentFirma(&firma);
    RestoreKFormsAtStartUp(ini);
    Flush();
    // The windows are compared in the order they were made. The consumption types come before the
    // trips although the file was written with the trips first, so the order belongs to the
    // restore and not to the file. TfmLStred is marked too, yet must not appear.
    EXPECT_EQ(WindowClasses(),
              QStringList({u"TfmKAuta"_s, u"TfmKTypySpotreb"_s, u"TfmKcesty"_s, u"TfmKTypyPosty"_s, u"TfmKZasilky"_s}));
    // A window that exists is not made again.
    RestoreKFormsAtStartUp(ini);
    Flush();
    EXPECT_EQ(WindowClasses().size(), 5);
    data::SetCurrentFirma(nullptr);
}

// A code typed with an apostrophe and a double quote is a value like any
// other: saved, found by the fast search and deleted as typed.
TEST_P(KRegisters, CodeWithQuotesIsSavedFoundAndDeletedAsTyped)
{
    // Five characters, O'K"1, holding both kinds of quote, so a query or filter that pasted the
    // value in without quoting it properly would break on one of them.
    const QString code = u"O'K\"1"_s;
    EXPECT_FALSE(ShowKCestyForm());
    TfmKcesty* cesty = fmKcesty.data();
    ASSERT_NE(cesty, nullptr);
    shell::TAbsDbMenu* menu = cesty->pmEditor();
    ASSERT_TRUE(menu->RecordInsert());
    K().taCesty.FieldByName(u"Cesta"_s)->SetAsString(code);
    K().taCesty.FieldByName(u"Odkud"_s)->SetAsString(u"Brno"_s);
    K().taCesty.FieldByName(u"Kam"_s)->SetAsString(u"Olomouc"_s);
    ASSERT_TRUE(menu->PostAndRefresh());
    EXPECT_EQ(Stored(u"KCESTY.DB"_s, u"Cesta"_s, code), 1);
    EXPECT_EQ(OfficeTest::Stored(u"KCESTY.DB"_s, u"Cesta"_s, code, u"Kam"_s).toString(), u"Olomouc"_s);

    K().taCesty.First();
    cesty->FDBGrid1()->setFocus();
    // A grid column may have no field, so the pointer is tested before its name is read. The
    // column of the code is selected before the fast search is switched on.
    for (int c = 0; c < cesty->FDBGrid1()->ColumnCount(); ++c)
        if (cesty->FDBGrid1()->ColumnField(c) && cesty->FDBGrid1()->ColumnField(c)->FieldName() == u"Cesta"_s)
            cesty->FDBGrid1()->SetSelectedIndex(c);
    Flush();
    shell::TAgendaSearch* search = shell::TAgendaSearch::Of(cesty);
    search->ToggleFastSearch();
    Flush();
    ASSERT_TRUE(search->FastSearching());
    // Only the first four of the five characters are typed, so the search has to find the record
    // by its beginning, with both quotes in the text.
    search->edFastSearch()->setText(u"O'K\""_s);
    Flush();
    EXPECT_EQ(K().taCesty.FieldByName(u"Cesta"_s)->AsString(), code);
    search->EndFastSearch(true);

    // Deletes the record the search stopped on. The route R40 must survive, which shows that the
    // quotes did not widen the deletion to other rows.
    ASSERT_TRUE(menu->RecordDelete());
    EXPECT_EQ(Stored(u"KCESTY.DB"_s, u"Cesta"_s, code), 0);
    EXPECT_EQ(Stored(u"KCESTY.DB"_s, u"Cesta"_s, u"R40"_s), 1);
}

// A save the rules refuse keeps the window in edit with what was typed.
TEST_P(KRegisters, RefusedSaveKeepsTheRecordInEditWithTheTypedValues)
{
    shell::test::TRecordingBoxes boxes;
    EXPECT_FALSE(ShowKTypyPostyForm());
    TfmKTypyPosty* typy = fmKTypyPosty.data();
    ASSERT_NE(typy, nullptr);
    shell::TAbsDbMenu* menu = typy->pmEditor();
    ASSERT_TRUE(menu->RecordInsert());
    // The code of an existing type.
    K().taTypyPos.FieldByName(u"Typ"_s)->SetAsString(u"DP"_s);
    K().taTypyPos.FieldByName(u"Nazev"_s)->SetAsString(u"Druhá došlá"_s);
    // The code DP is already taken, so the save is refused; the dataset must stay in insert with
    // the typed name, and the stored DP must keep its old one.
    EXPECT_FALSE(menu->PostAndRefresh());
    EXPECT_EQ(K().taTypyPos.State(), TDataSetState::dsInsert);
    EXPECT_EQ(K().taTypyPos.FieldByName(u"Nazev"_s)->AsString(), u"Druhá došlá"_s);
    // The refusal was shown: as the check's error or in a message box.
    EXPECT_FALSE(m_discrepancies->Errors.isEmpty() && boxes.Texts.isEmpty());
    EXPECT_EQ(OfficeTest::Stored(u"KTYPYPOS.DB"_s, u"Typ"_s, u"DP"_s, u"Nazev"_s).toString(), u"Došlá pošta"_s);
    // The refused record is still pending, so it is dropped here before TearDown frees the window.
    K().taTypyPos.Cancel();
}

}  // namespace
}  // namespace pelorn::office::test

#include "KRegistersTest.moc"
