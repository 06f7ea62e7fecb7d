/*
 * Drives the ledger's register windows against real database files in a temporary folder. A
 * TRegisterSuite makes the tables, the TdmL module, the user and the current company once for a
 * whole test suite, and the LedgerRegisters fixture resets the company kind, the rights and the
 * open windows around each test. The tests of LedgerRegisters run once for each row of kRegisters;
 * those of LedgerRegisterWindows, an alias of the same fixture, run once with a single row and
 * open the windows they need themselves. As the tables outlive a test, records a test stores have
 * to be removed by it again.
 */
#include "ledger/forms/QLRegisterCommands.h"

#include "data/tables/MakeTables.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "data/QAgendas.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"
#include "ledger/forms/QFLAdresy.h"
#include "ledger/forms/QFLAlgoritmy.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QFLDruhy.h"
#include "ledger/forms/QFLMeny.h"
#include "ledger/forms/QFLRozvrh.h"
#include "ledger/forms/QFLSDph.h"
#include "ledger/forms/QFLSkupZazPv.h"
#include "ledger/forms/QFLSloupce.h"
#include "ledger/forms/QFLStred.h"
#include "ledger/forms/QFLTexty.h"
#include "ledger/forms/QFLTridy.h"
#include "ledger/forms/QFLVykony.h"
#include "ledger/forms/QFLZakazky.h"
#include "ledger/forms/QLFormServices.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "exchange/csv/QCsvImportRun.h"
#include "exchange/forms/QCsvCommands.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QFormLayout>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelorn::ledger::test {
namespace {

using dataset::TDataSetState;
using shell::test::Flush;

// The company stands for every kind of bookkeeping the registers know.
class TTestFirma : public data::TFirmaIdentity {
public:
    // The user's access and rights are stored under this number, so the tests have to pass the
    // same one when they change a right.
    int FirmaId() const override { return 7; }
    int RightsKind() const override { return 0; }
};

// One company for the whole suite: the ledger tables made by the table
// creators, the ledger data module open on them with its register rules,
// a user with full rights on the registers and the main window's MDI area.
struct TRegisterSuite {
    TRegisterSuite()
    {
        shell::test::EnsureApp();
        // Kept for the destructor, because the program folder is a global setting that outlives
        // this suite.
        previousProgramDir = data::ProgramDir();
        // The user's settings file lies in the program folder of the run.
        data::SetProgramDir(dir.path());
        local = std::make_unique<db::Database>(QStringLiteral("PelornLL"));
        shared = std::make_unique<db::Database>(QStringLiteral("PelornLS"));
        // The temporary folder starts empty, so both databases need the create option before they
        // are opened.
        db::DatabaseOptions options;
        options.create = true;
        local->setOptions(options);
        shared->setOptions(options);
        local->setPath(dir.filePath(QStringLiteral("Pelorn-L.db")));
        shared->setPath(dir.filePath(QStringLiteral("Pelorn-S.db")));
        local->open();
        shared->open();
        // The two databases have different table creators. Both must have run before OpenData
        // below, which opens the ledger on these tables.
        tables::MakeTablesLsys(*local);
        tables::MakeTablesL(*shared);
        const QStringList series{QStringLiteral("Rada"), QStringLiteral("Nazev"), QStringLiteral("PristiCislo"),
                                 QStringLiteral("Agenda")};
        shared->exec(db::SqlBuilder::insert(
            shared->requireTable(QStringLiteral("LDOKLADY.DB")), series,
            {QStringLiteral("P"), QStringLiteral("Pokladna"), QStringLiteral("0005"), QStringLiteral("P")}));
        // This row is what the lookup test works with: series FV and next number 2008001 together
        // make the document number FV2008001.
        shared->exec(db::SqlBuilder::insert(
            shared->requireTable(QStringLiteral("LDOKLADY.DB")), series,
            {QStringLiteral("FV"), QStringLiteral("Vydané faktury"), QStringLiteral("2008001"), QStringLiteral("VF")}));
        // A document table whose number field takes the series' next number.
        db::TableDescBuilder b;
        // The single record names the series FV in DoklSRada and leaves DokladS empty. The lookup
        // locates the register on the former and fills the latter.
        b.NewTableDesc(QStringLiteral("XDOKLAD.DB"), 2048);
        b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("DoklSRada"), db::FieldType::String, 5);
        b.AddFieldDesc(QStringLiteral("DokladS"), db::FieldType::String, 16);
        b.AddPrimaryKey({QStringLiteral("Klic")});
        shared->createTable(b.Finish());
        shared->exec(db::SqlBuilder::insert(QStringLiteral("XDOKLAD"),
                                            {QStringLiteral("Klic"), QStringLiteral("DoklSRada")},
                                            {1, QStringLiteral("FV")}));

        ledger = std::make_unique<TdmL>();
        // OpenData reports a failure by its result and a text. A constructor can return neither,
        // so the text travels in an exception and no test runs on a ledger that is not open.
        QString error;
        if (!ledger->OpenData(local.get(), shared.get(), false, error))
            throw std::runtime_error(error.toStdString());
        // With confirmations off, Post and Delete go through without a question that a test would
        // have to answer.
        ledger->SetTableConfirmations(false, false);
        ledger->SetFirmaKind(QStringLiteral("P"));
        user = std::make_unique<shell::test::TLoggedOnUser>();
        user->User.SetFirmaAccess(firma.FirmaId(), true);
        // Every change of a register needs its agenda's rights in the data
        // module; the user holds them all.
        for (const TLAgenda& agenda : LedgerAgendas())
            user->User.SetRight(firma.FirmaId(), agenda.Def.Entity, true, data::RightFull);
        // Set last, when the ledger and the user's rights for this company are ready. The global
        // keeps a pointer to a member of this object, so the destructor has to clear it.
        data::SetCurrentFirma(&firma);
    }
    ~TRegisterSuite()
    {
        // Takes things down in the reverse order of their making: first the global pointer to the
        // company, then the ledger, which was given plain pointers to both databases, and only
        // then the databases themselves. Resetting a database earlier would leave the ledger with
        // a dangling pointer.
        data::SetCurrentFirma(nullptr);
        user.reset();
        ledger.reset();
        shared.reset();
        local.reset();
        data::SetProgramDir(previousProgramDir);
    }

    // Declared first and therefore destroyed last: the folder is removed only after the members
    // that work with files in it, also when the constructor throws halfway.
    QTemporaryDir dir;
    QString previousProgramDir;
    std::unique_ptr<db::Database> local, shared;
    std::unique_ptr<TdmL> ledger;
    TTestFirma firma;
    std::unique_ptr<shell::test::TLoggedOnUser> user;
    shell::test::TFakeMain main;
};

// One register: its class, whose declaration (LedgerAgendas) gives the
// command, opener, access entity, kinds of bookkeeping and restore the
// tests drive it by; the caption it shows for a company of its first kind,
// and the key field that leads its grid with a value of it for a new record.
struct TRegisterCase {
    const char* className;
    // The caption and the key value hold UTF-8 and are read with fromUtf8; the class and field
    // names are plain ASCII and are read as Latin-1.
    const char* caption;
    const char* keyField;
    const char* keyValue;
};

// GoogleTest finds this function by the argument's type and prints the class name for a failing
// parameter instead of the raw bytes of the struct.
void PrintTo(const TRegisterCase& c, std::ostream* os) { *os << c.className; }

// The register window bound to the declaration of the case's class.
const TLRegisterWindow& WindowOf(const TRegisterCase& c)
{
    // The class name is the only link between a test case and its declaration. A name that no
    // window declares throws, so a mistyped row of kRegisters cannot pass unnoticed.
    for (const TLRegisterWindow& w : LedgerRegisterWindows())
        if (w.Agenda->FormClassName() == QLatin1String(c.className))
            return w;
    throw std::logic_error(std::string("no register window ") + c.className);
}

// A kind of bookkeeping the declaration keeps, as the company's TypOrganizace.
QString KindFor(const data::TAgendaDef& agenda)
{
    // The order of the questions decides for a register that serves several kinds: double entry
    // wins, then single entry, and "H" is what remains. The columns' register is not kept in
    // double-entry books, so it is tested as "J" and shows the caption of that kind, not the one
    // it has for "H".
    if (agenda.Serves(data::bkDoubleEntry))
        return QStringLiteral("P");
    return agenda.Serves(data::bkSingleEntry) ? QStringLiteral("J") : QStringLiteral("H");
}

// A key value must not occur in the freshly made tables, since the editing test deletes its record
// and then expects Locate to find nothing. The position of a row matters too: the instantiation at
// the end of the file picks the third one by its index.
const TRegisterCase kRegisters[] = {
    {"TfmLDoklRady", "Dokladové řady", "Rada", "TST"},
    {"TfmLRozvrh", "Účtový rozvrh", "Ucet", "999"},
    {"TfmLDruhy", "Druhy", "Druh", "TST"},
    {"TfmLSDph", "Typy DPH", "TypDPH", "TST"},
    {"TfmLMeny", "Měny", "Mena", "TST"},
    {"TfmLSloupce", "Sloupce peněžního deníku", "Sloupec", "T1"},
    {"TfmLAdresy", "Adresář", "Firma", "TST"},
    {"TfmLStred", "Střediska", "Stredisko", "TST"},
    {"TfmLVykony", "Výkony", "Vykon", "TST"},
    {"TfmLZakazky", "Zakázky", "Zakazka", "TST"},
    {"TfmLTexty", "Texty", "Text", "Testovací text"},
    {"TfmLTridy", "Třídy účtů", "Trida", "9"},
    {"TfmLAlgoritmy", "Algoritmy výkazů", "VykazId", "TST"},
    {"TfmLSkupZazPv", "Skupiny záznamní povinnosti", "Poradi", "99"},
};

class LedgerRegisters : public ::testing::TestWithParam<TRegisterCase> {
protected:
    // Runs once for each test suite, not for each test. LedgerRegisters and LedgerRegisterWindows
    // are two suites on one fixture, so each of them gets newly made databases and the static
    // pointer is filled twice in a full run.
    static void SetUpTestSuite() { s_suite = new TRegisterSuite(); }
    static void TearDownTestSuite()
    {
        delete s_suite;
        s_suite = nullptr;
    }
    void SetUp() override
    {
        // Repeated for each test, because TearDown takes the dispatcher away again.
        RegisterLedgerFormsDispatcher();
        RegisterLedgerRegisterCommands();
        // Some tests switch the company to another kind and leave it so; setting it here makes
        // each test start with a kind its register serves. The right state below likewise undoes
        // the refusal test, which sets it to 0.
        Dm().SetFirmaKind(KindFor(Agenda()));
        // The no-rights level is not held.
        s_suite->user->User.SetRightState(s_suite->firma.FirmaId(), Agenda().Entity, 1, shell::TfmAbs::kNoRightsLevel);
    }
    void TearDown() override
    {
        // A test may stop at a failed ASSERT with windows still open, so this list has to name the
        // window pointer of each register. A new register belongs here as well, or its window
        // would stay open into the next test. Pointers of closed windows are null and are skipped.
        for (TfmLRegister* form :
             {static_cast<TfmLRegister*>(fmLDoklRady.data()), static_cast<TfmLRegister*>(fmLRozvrh.data()),
              static_cast<TfmLRegister*>(fmLDruhy.data()), static_cast<TfmLRegister*>(fmLSDph.data()),
              static_cast<TfmLRegister*>(fmLMeny.data()), static_cast<TfmLRegister*>(fmLSloupce.data()),
              static_cast<TfmLRegister*>(fmLAdresy.data()), static_cast<TfmLRegister*>(fmLStred.data()),
              static_cast<TfmLRegister*>(fmLVykony.data()), static_cast<TfmLRegister*>(fmLZakazky.data()),
              static_cast<TfmLRegister*>(fmLTexty.data()), static_cast<TfmLRegister*>(fmLTridy.data()),
              static_cast<TfmLRegister*>(fmLAlgoritmy.data()), static_cast<TfmLRegister*>(fmLSkupZazPv.data())})
            if (form) {
                // The tables belong to the shared data module and not to the window, so a record
                // left in insert or edit state would meet the next test. It is cancelled before
                // the window goes.
                for (dataset::TDataSource* source : form->DataSources())
                    if (source->DataSet()->State() != TDataSetState::dsBrowse)
                        source->DataSet()->Cancel();
                shell::FreeForm(form);
            }
        // Lookup mode is global and would otherwise change how the next test's register opens.
        shell::SetLookupMode(false);
        Flush();
        // An empty dispatcher replaces the one SetUp registered.
        shell::RegisterFormDispatcher(shell::TFormModule::LedgerRegisters, {});
    }
    static TdmL& Dm() { return *s_suite->ledger; }
    static const data::TAgendaDef& Agenda() { return *WindowOf(GetParam()).Agenda; }
    static TfmLRegister* Window() { return static_cast<TfmLRegister*>(WindowOf(GetParam()).Window()); }
    static bool Opener() { return WindowOf(GetParam()).Open(); }
    static TfmLRegister* Open()
    {
        // Goes the way of the menu: the command is looked up by its name and run. EXPECT is used,
        // as GoogleTest's ASSERT cannot stand in a function that returns a value; hence the
        // separate test of the handler before the call.
        shell::TMainCommandHandler handler = shell::FindMainCommand(Agenda().CommandName());
        EXPECT_TRUE(handler) << Agenda().Command;
        if (handler)
            handler();
        Flush();
        return Window();
    }

    // Made anew for each test, so the texts it holds come from the running test alone. Many tests
    // end by expecting none, and print the texts if there are some.
    shell::test::TRecordingBoxes boxes;
    static TRegisterSuite* s_suite;
};

TRegisterSuite* LedgerRegisters::s_suite = nullptr;

// Opened from its menu command (the next command brings it to front), the
// register edits its records and finds them for a lookup.
TEST_P(LedgerRegisters, OpensFromItsCommandEditsAndLooksUp)
{
    const TRegisterCase& c = GetParam();
    TfmLRegister* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shell::FormClassName(form), QString::fromLatin1(c.className));
    // The addresses are compared: the window and its registration must share one declaration, not
    // hold equal copies.
    EXPECT_EQ(&form->Agenda(), &Agenda());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    ASSERT_NE(form->AccessEntity(), nullptr);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(Agenda().Entity));
    // The grid is led by the register's key.
    const QStringList columns = form->VisibleColumnFields(form->FDBGrid1());
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_EQ(columns.first(), QString::fromLatin1(c.keyField));
    EXPECT_FALSE(columns.contains(QStringLiteral("UID")));
    // A true result means that the window was already open. The pointer is compared afterwards,
    // because a second window of the same class would also satisfy a check of the result alone.
    EXPECT_TRUE(Opener()) << "the open window comes to front";
    EXPECT_EQ(Window(), form);
    // The opener other windows call by name opens the same window.
    shell::TMainCommandHandler opener = shell::FindMainCommand(Agenda().OpenerName());
    ASSERT_TRUE(opener) << Agenda().Opener;
    opener();
    EXPECT_EQ(Window(), form);
    bool shown = false, found = false;
    EXPECT_EQ(FindOrShowModuleLForm(QString::fromLatin1(c.className), shown, false, found), form);
    EXPECT_TRUE(found);

    dataset::TDataSet* table = form->MainDataSet();
    ASSERT_NE(table, nullptr);
    const QString key = QString::fromLatin1(c.keyField);
    const QString value = QString::fromUtf8(c.keyValue);
    table->Append();
    table->FieldByName(key)->SetValue(value);
    // Not every register has a Nazev field. FindField answers null for those, and the steps that
    // write and correct the name are left out.
    if (dataset::TField* nazev = table->FindField(QStringLiteral("Nazev")))
        nazev->SetValue(QStringLiteral("Zkouška"));
    table->Post();
    // Moves to the first record, so that in a register with other records LocateLookupValue has to
    // find the new one itself.
    table->First();
    form->LocateLookupValue(key, value);
    EXPECT_EQ(table->FieldByName(key)->AsString(), value);
    if (table->FindField(QStringLiteral("Nazev"))) {
        table->Edit();
        table->FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Opraveno"));
        table->Post();
        EXPECT_EQ(table->Lookup(key, value, QStringLiteral("Nazev")).toString(), QStringLiteral("Opraveno"));
    }
    // The cursor is still on the test's own record, so this removes it from the shared tables and
    // leaves the register as it was found.
    table->Delete();
    EXPECT_FALSE(table->Locate(key, value));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}

// The menu knows the command by the register's declaration.
TEST_P(LedgerRegisters, ItsCommandCarriesItsDeclaration)
{
    const data::TAgendaDef* declared = shell::FindAgendaCommand(Agenda().CommandName());
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->Entity, Agenda().Entity);
    EXPECT_EQ(declared->Kinds, Agenda().Kinds);
    EXPECT_EQ(declared->FormClassName(), QString::fromLatin1(GetParam().className));
}

TEST_P(LedgerRegisters, IsRefusedWithoutItsRight)
{
    const data::TAccessEntity* entity = data::FindAccessEntity(Agenda().Entity);
    ASSERT_NE(entity, nullptr);
    // Takes back the one level that SetUp grants; the user's full right on the register stays. The
    // next SetUp restores it.
    s_suite->user->User.SetRightState(s_suite->firma.FirmaId(), Agenda().Entity, 0, shell::TfmAbs::kNoRightsLevel);
    // The false result does not prove a refusal by itself, as opening a window for the first time
    // gives false too. The missing window and the single message complete the proof.
    EXPECT_FALSE(Opener());
    EXPECT_EQ(Window(), nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.first(), QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(entity->Caption()));
}

TEST_P(LedgerRegisters, ReopensAtTheNextStartWhenItWasOpen)
{
    const TRegisterCase& c = GetParam();
    shell::test::TTestIni file;
    TExIniFile ini(file.FileName());
    // A window is remembered under its class name in the StartUp section, which is where
    // ReopenLFormsAtStartUp looks for it.
    ini.WriteBool(QStringLiteral("StartUp"), QString::fromLatin1(c.className), true);
    ReopenLFormsAtStartUp(ini);
    Flush();
    // Both directions are checked in one line: a register declared with Restore must be back, one
    // without it must stay closed even though the file asks for it.
    EXPECT_EQ(Window() != nullptr, Agenda().Restore);
    // Without a company nothing returns.
    if (TfmLRegister* form = Window())
        shell::FreeForm(form);
    // The window of the first round must be gone before the second call, or the last check would
    // find it. The company is put back before that check, since the suite's later tests need it.
    Flush();
    data::SetCurrentFirma(nullptr);
    ReopenLFormsAtStartUp(ini);
    data::SetCurrentFirma(&s_suite->firma);
    EXPECT_EQ(Window(), nullptr);
}

// A company of a kind the register does not keep does not bring it back.
TEST_P(LedgerRegisters, IsNotReopenedForAKindItDoesNotServe)
{
    const data::TAgendaDef& agenda = Agenda();
    // A register kept by all kinds has no kind to be refused for, and one without Restore stays
    // closed for that reason alone, so neither could show anything here.
    if (agenda.Kinds == data::bkAllKinds || !agenda.Restore)
        GTEST_SKIP() << "every company keeps it";
    // Picks a kind the register does not keep: "J" for one that serves double entry, "P" for the
    // others. This works as long as no restorable register serves both of these without serving
    // all kinds.
    Dm().SetFirmaKind(agenda.Serves(data::bkDoubleEntry) ? QStringLiteral("J") : QStringLiteral("P"));
    shell::test::TTestIni file;
    TExIniFile ini(file.FileName());
    ini.WriteBool(QStringLiteral("StartUp"), agenda.FormClassName(), true);
    ReopenLFormsAtStartUp(ini);
    Flush();
    EXPECT_EQ(Window(), nullptr);
}

// The class name becomes part of the test's name. GoogleTest allows letters, digits and
// underscores there and wants each name once, which the class names fulfil.
INSTANTIATE_TEST_SUITE_P(Registers, LedgerRegisters, ::testing::ValuesIn(kRegisters),
                         [](const ::testing::TestParamInfo<TRegisterCase>& info) {
                             return std::string(info.param.className);
                         });

// --- the windows' own behaviour ----------------------------------------------------------

// The series register answers a document-number field with the series' next
// document number.
class TfmTestDoklad : public shell::TfmAbsDb {
public:
    explicit TfmTestDoklad(db::Database& database)
    {
        setObjectName(QStringLiteral("fmTestDoklad"));
        setWindowTitle(QStringLiteral("Doklady"));
        table.SetDatabase(&database);
        table.SetTableName(QStringLiteral("XDOKLAD"));
        // This table is the window's own and not one of the data module's, so the confirmations
        // switched off in the suite do not cover it.
        table.SetConfirmUsrPost(false);
        source.SetDataSet(&table);
        auto* form = new QFormLayout(DetailPanel());
        edDokladS = new TFDBEdit(DetailPanel());
        edDokladS->SetDataSource(&source);
        edDokladS->SetDataField(QStringLiteral("DokladS"));
        form->addRow(QStringLiteral("Doklad"), edDokladS);
    }
    ~TfmTestDoklad() override
    {
        // The members are destroyed before the child widgets, which the base class deletes later.
        // The source therefore lets go of the table before the table is closed.
        source.SetDataSet(nullptr);
        table.Close();
    }
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override
    {
        // DokladS alone has a lookup; other fields, and a missing one, are answered with false.
        // The field asked of the register is Rada, yet the register answers this document-number
        // field with series and number together.
        if (!field || field->FieldName() != QLatin1String("DokladS"))
            return false;
        formClass = QStringLiteral("TfmLDoklRady");
        fields = QStringLiteral("Rada");
        return true;
    }
    TFTable table;
    dataset::TDataSource source;
    TFDBEdit* edDokladS;

protected:
    void FormCreate() override
    {
        // Added before the base class's FormCreate, so that the step there already finds the
        // window's source.
        AddDataSource(&source);
        TfmAbsDb::FormCreate();
    }
};

using LedgerRegisterWindows = LedgerRegisters;

// The register returns its value on the window's double-click routine and
// on a real double click of the mouse on the grid's row.
TEST_P(LedgerRegisterWindows, SeriesRegisterAnswersALookupWithTheNextNumber)
{
    // The focus and the real double click need an active window. The result of the wait is dropped
    // on purpose, so a platform that does not activate windows goes on to the checks.
    s_suite->main.Window.show();
    s_suite->main.Window.activateWindow();
    (void)QTest::qWaitForWindowActive(&s_suite->main.Window);
    for (const bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "mouse" : "routine");
        auto* caller = shell::CreateForm<TfmTestDoklad>(*s_suite->shared);
        caller->ShowAndActivate();
        // OpenFieldLookup takes no argument, so the field it looks up follows from the editor that
        // has the focus.
        caller->edDokladS->setFocus();
        Flush();
        ASSERT_TRUE(caller->OpenFieldLookup());
        ASSERT_TRUE(fmLDoklRady);
        EXPECT_EQ(fmLDoklRady->LookupCaller(), caller);
        // Located on the series named by the record's DoklSRada.
        EXPECT_EQ(Dm().taDoklRady.FieldByName(QStringLiteral("Rada"))->AsString(), QStringLiteral("FV"));
        if (mouse) {
            TFDBGrid* grid = fmLDoklRady->FDBGrid1();
            // The lookup has placed the cursor on the FV row, so the current cell is the one to
            // hit. Mouse positions in an item view count from its viewport, not from the grid.
            const QRect cell = grid->visualRect(grid->currentIndex());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        } else {
            fmLDoklRady->GridDoubleClicked();
        }
        Flush();
        EXPECT_EQ(caller->table.FieldByName(QStringLiteral("DokladS"))->AsString(), QStringLiteral("FV2008001"));
        EXPECT_FALSE(fmLDoklRady) << "the register opened for the lookup closes";
        // The number stands only in the record being edited. Cancelling it leaves the stored
        // record without one for the second round, which expects FV2008001 again: choosing a
        // series and cancelling must not use its number up.
        caller->table.Cancel();
        shell::FreeForm(caller);
        Flush();
    }
}

TEST_P(LedgerRegisterWindows, KindsWindowShowsTheTotalsOfAllKinds)
{
    TfmLRegister* form = Open();
    ASSERT_TRUE(fmLDruhy);
    TFTable& druhy = Dm().taDruhy;
    druhy.Append();
    druhy.FieldByName(QStringLiteral("Druh"))->SetValue(QStringLiteral("K1"));
    druhy.FieldByName(QStringLiteral("Obrat"))->SetValue(1200.5);
    druhy.FieldByName(QStringLiteral("Rozpocet"))->SetValue(2000.0);
    druhy.Post();
    // No refresh is called before this check, so storing the record has to bring the label up to
    // date by itself.
    EXPECT_EQ(fmLDruhy->laTotals()->text(), Dm().DruhyTotalsText());
    EXPECT_TRUE(fmLDruhy->laTotals()->text().contains(QStringLiteral("1")));
    EXPECT_EQ(Dm().DruhyTotals().Rozpocet, 2000.0);
    druhy.Delete();
    // After the delete the label is refreshed by hand. The count of 0 below also requires that no
    // earlier test has left a kind behind.
    fmLDruhy->UpdateTotalsStatus();
    EXPECT_EQ(Dm().DruhyTotals().Count, 0);
    EXPECT_EQ(fmLDruhy->laTotals()->text(), Dm().DruhyTotalsText());
    EXPECT_EQ(form, fmLDruhy.data());
}

// The groups' register opens on the groups of the returns from May 2004,
// also when the ledger's table pointed at the older groups, and shows a
// group with its parent, lines, print mark and condition.
TEST_P(LedgerRegisterWindows, VatRecordGroupsOpenOnTheGroupsOfTheCurrentReturns)
{
    // Points the ledger at the older groups first; without this the check of the table's name
    // could pass although opening the window switched nothing.
    Dm().SetSkZazPvTable(false);
    // False means that the window was opened now and had not been open before.
    ASSERT_FALSE(ShowLSkupZazPvForm());
    Flush();
    ASSERT_TRUE(fmLSkupZazPv);
    TFTable& t = Dm().taSkZazPv;
    EXPECT_EQ(t.TableName().toUpper(), QStringLiteral("LSKZPV11.DB"));
    EXPECT_EQ(fmLSkupZazPv->MainDataSet(), &t);
    const QStringList fields{QStringLiteral("Poradi"),       QStringLiteral("Skupina"), QStringLiteral("Nadskupina"),
                             QStringLiteral("Nazev"),        QStringLiteral("Radky"),   QStringLiteral("Tisknout"),
                             QStringLiteral("VerzeSestavy"), QStringLiteral("Podminka")};
    EXPECT_EQ(fmLSkupZazPv->VisibleColumnFields(fmLSkupZazPv->FDBGrid1()), fields);
    // The values stand in the order of the fields above and are paired with them by index, so the
    // two lists have to be changed together. The first row is a top group and has an empty
    // Nadskupina; the second names group A as its parent.
    const QVariantList rows[] = {
        {10, QStringLiteral("A"), QString(), QStringLiteral("uskutečněná plnění"), QString(), true, 0,
         QStringLiteral("Agenda IN ('VF', 'P')")},
        {20, QStringLiteral("A1"), QStringLiteral("A"), QStringLiteral("základní sazba"), QStringLiteral("210"), false,
         1, QStringLiteral("RadekZaklad = '210'")},
    };
    for (const QVariantList& row : rows) {
        t.Append();
        for (qsizetype i = 0; i < fields.size(); ++i)
            t.FieldByName(fields[i])->SetValue(row[i]);
        t.Post();
    }
    shell::test::SaveScreenshot(fmLSkupZazPv, QStringLiteral("LSkupZazPv"));
    // Stored in the table of the current returns, not in the older one.
    EXPECT_EQ(s_suite->shared->scalar(QStringLiteral("SELECT COUNT(*) FROM LSKZPV11")).toInt(), 2);
    EXPECT_EQ(s_suite->shared->scalar(QStringLiteral("SELECT COUNT(*) FROM LSKZAZPV")).toInt(), 0);
    ASSERT_TRUE(t.Locate(QStringLiteral("Poradi"), 20));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Podminka"))->AsString(), QStringLiteral("RadekZaklad = '210'"));
    // Deletes from the front until nothing is left, because the table stays for the other tests of
    // the suite.
    while (!t.IsEmpty()) {
        t.First();
        t.Delete();
    }
    shell::FreeForm(fmLSkupZazPv.data());
    Flush();
}

// The VAT types window's button opens the groups' register on the groups
// of the current returns.
TEST_P(LedgerRegisterWindows, VatTypesButtonOpensTheRecordGroups)
{
    // Starts from the older groups again, so that the switch seen at the end is the work of the
    // button.
    Dm().SetSkZazPvTable(false);
    ASSERT_FALSE(ShowLSDphForm());
    Flush();
    ASSERT_TRUE(fmLSDph);
    EXPECT_EQ(fmLSDph->btSkupinyZazPv->text(), QStringLiteral("&Skupiny záznamní povinnosti"));
    ASSERT_FALSE(fmLSkupZazPv);
    fmLSDph->btSkupinyZazPv->click();
    Flush();
    ASSERT_TRUE(fmLSkupZazPv);
    EXPECT_EQ(Dm().taSkZazPv.TableName().toUpper(), QStringLiteral("LSKZPV11.DB"));
    shell::FreeForm(fmLSkupZazPv.data());
    shell::FreeForm(fmLSDph.data());
    Flush();
}

TEST_P(LedgerRegisterWindows, CompanyKindSetsCaptionsAndClosesRegistersItDoesNotKeep)
{
    // The kind has to be set before the windows open, as they take their captions from it.
    Dm().SetFirmaKind(QStringLiteral("H"));
    ShowLSloupceForm();
    ShowLStredForm();
    Flush();
    ASSERT_TRUE(fmLSloupce && fmLStred);
    EXPECT_EQ(fmLSloupce->windowTitle(), QStringLiteral("Skupiny příjmů a výdajů"));
    EXPECT_EQ(fmLStred->windowTitle(), QStringLiteral("Místa"));
    EXPECT_EQ(fmLSloupce->VisibleColumnFields(fmLSloupce->FDBGrid1()),
              QStringList({QStringLiteral("Sloupec"), QStringLiteral("Nazev"), QStringLiteral("Typ"),
                           QStringLiteral("CaNazevTypu"), QStringLiteral("Obrat"), QStringLiteral("Rozpocet"),
                           QStringLiteral("CaRozdil")}));
    // Changing the kind in the data module does not reach windows that are already open. Each
    // learns of it through FirmaChanged, which gives one window its new caption and closes the
    // other, after which its pointer is null.
    Dm().SetFirmaKind(QStringLiteral("P"));
    fmLStred->FirmaChanged();
    fmLSloupce->FirmaChanged();
    Flush();
    EXPECT_EQ(fmLStred->windowTitle(), QStringLiteral("Střediska"));
    EXPECT_FALSE(fmLSloupce) << "double-entry books keep no columns";
}

TEST_P(LedgerRegisterWindows, CurrencyAndPartnerShowTheirDetailsBelow)
{
    ShowLMenyForm();
    ShowLAdresyForm();
    Flush();
    ASSERT_TRUE(fmLMeny && fmLAdresy);
    EXPECT_EQ(fmLMeny->FDBGridKurzy()->DataSource(), &Dm().dsMenyKurzy);
    EXPECT_EQ(fmLMeny->VisibleColumnFields(fmLMeny->FDBGridKurzy()),
              QStringList({QStringLiteral("Datum"), QStringLiteral("Kurz")}));
    EXPECT_EQ(fmLAdresy->FDBGridUcty()->DataSource(), &Dm().dsAdrUct);
    EXPECT_EQ(fmLAdresy->FDBGridAdresy()->DataSource(), &Dm().dsAdrAdr);
    EXPECT_EQ(fmLAdresy->FDBGridOsoby()->DataSource(), &Dm().dsAdrOs);
    EXPECT_EQ(fmLAdresy->VisibleColumnFields(fmLAdresy->FDBGridUcty()).first(), QStringLiteral("BaUcet"));

    // A rate typed in the currency's grid belongs to that currency.
    TFTable& meny = Dm().taMeny;
    meny.Append();
    meny.FieldByName(QStringLiteral("Mena"))->SetValue(QStringLiteral("USD"));
    // The currency is stored and current before a rate is added, because the rate takes its Mena
    // from the currency's current record. The test never fills that field and still expects USD in
    // it.
    meny.Post();
    TFTable& kurzy = Dm().taMenyKurzy;
    kurzy.Append();
    kurzy.FieldByName(QStringLiteral("Datum"))->SetValue(QDate(2008, 3, 3));
    kurzy.FieldByName(QStringLiteral("Kurz"))->SetValue(17.5);
    kurzy.Post();
    EXPECT_EQ(kurzy.FieldByName(QStringLiteral("Mena"))->AsString(), QStringLiteral("USD"));
    EXPECT_EQ(fmLMeny->FDBGridKurzy()->model()->rowCount(), 1);
    // Removes the test's currency; the rates shown below it must then be empty as well.
    meny.Delete();
    EXPECT_TRUE(kurzy.IsEmpty());
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}

// F12 on a partner's postcode, on the book's page and on a further
// address, takes the municipality's postcode and place together; the
// invoicing address its own pair; other registers and fields as described.
TEST_P(LedgerRegisterWindows, PostcodeFromTheMunicipalitiesBringsThePlace)
{
    ShowLAdresyForm();
    Flush();
    ASSERT_TRUE(fmLAdresy);
    struct TCase {
        const char* formClass;
        TFTable* table;
        const char* field;
        QString registerFields, callerFields;
    };
    const TCase cases[] = {
        {"TfmGObce", &Dm().taAdresy, "PSC", QStringLiteral("PSC;Obec"), QStringLiteral("PSC;Misto")},
        {"TfmGObce", &Dm().taAdresy, "Misto", QStringLiteral("PSC;Obec"), QStringLiteral("PSC;Misto")},
        {"TfmGObce", &Dm().taAdresy, "FakPSC", QStringLiteral("PSC;Obec"), QStringLiteral("FakPSC;FakMisto")},
        {"TfmGObce", &Dm().taAdrAdr, "PSC", QStringLiteral("PSC;Obec"), QStringLiteral("PSC;Misto")},
        {"TfmGObce", &Dm().taAdresy, "Ulice", QStringLiteral("PSC"), QStringLiteral("Ulice")},
        {"TfmGBanky", &Dm().taAdresy, "KodBanky", QStringLiteral("Kod"), QStringLiteral("KodBanky")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.formClass) + ' ' + c.field);
        dataset::TField* field = c.table->FieldByName(QString::fromLatin1(c.field));
        // Both strings are passed in with the plain pair and may be changed by the call. FakPSC
        // starts as "PSC" and "FakPSC" and comes back as "PSC;Obec" and "FakPSC;FakMisto", matched
        // by position; Ulice has no partner field and stays as it was. The class name is compared
        // through std::string, since comparing two char pointers would compare addresses.
        QString registerFields =
            c.formClass == std::string("TfmGBanky") ? QStringLiteral("Kod") : QStringLiteral("PSC");
        QString callerFields = field->FieldName();
        fmLAdresy->MapLookupFields(QString::fromLatin1(c.formClass), field, registerFields, callerFields);
        EXPECT_EQ(registerFields, c.registerFields);
        EXPECT_EQ(callerFields, c.callerFields);
    }
}

// "&Import" and "&Export" of the local menu are there only with the
// window's import (250) and export (251) rights.
TEST_P(LedgerRegisterWindows, ImportAndExportItemsFollowTheirRights)
{
    ShowLAdresyForm();
    Flush();
    ASSERT_TRUE(fmLAdresy);
    shell::TAbsDbMenu* menu = fmLAdresy->pmEditor();
    const int firma = s_suite->firma.FirmaId();
    const int entity = fmLAdresy->AccessEntity()->ID();
    // The four combinations show that neither right stands in for the other. The second member is
    // called exportRight because export is a C++ keyword.
    const struct {
        bool import, exportRight;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.import << c.exportRight);
        s_suite->user->User.SetRight(firma, entity, c.import, exchange::csv::kRightImport);
        s_suite->user->User.SetRight(firma, entity, c.exportRight, exchange::csv::kRightExport);
        // The items take their visibility from the rights when the menu is updated, so the update
        // has to follow each change of a right.
        menu->UpdatePopupMenu();
        EXPECT_EQ(menu->Item(QStringLiteral("miDataImport"))->isVisible(), c.import);
        EXPECT_EQ(menu->Item(QStringLiteral("miDataExport"))->isVisible(), c.exportRight);
    }
}

// The address book's partners are imported and exported without the master
// option, its three detail tables (accounts, addresses, persons) with it,
// under their own captions and ticked; the chosen file's folder becomes the
// import/export folder.
TEST_P(LedgerRegisterWindows, AddressBookCsvCommandsKeepTheChosenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both functions installed below hold a reference to this local variable. They must not
    // outlive the test, and so they are taken out again at its end.
    QString folder = dir.path();
    exchange::forms::InstallDataExchangeCommands([&folder] { return folder; },
                                                 [&folder](const QString& chosen) { folder = chosen; });
    s_suite->main.Window.show();
    s_suite->main.Window.activateWindow();
    (void)QTest::qWaitForWindowActive(&s_suite->main.Window);
    ShowLAdresyForm();
    Flush();
    ASSERT_TRUE(fmLAdresy);
    fmLAdresy->ShowAndActivate();
    Flush();
    const int firma = s_suite->firma.FirmaId();
    const int entity = fmLAdresy->AccessEntity()->ID();
    s_suite->user->User.SetRight(firma, entity, true, exchange::csv::kRightImport);
    s_suite->user->User.SetRight(firma, entity, true, exchange::csv::kRightExport);
    // The file lies one folder below the starting one; otherwise the change of the import folder
    // could not be seen.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("sub/ucty.csv"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Kód banky\r\n0100\r\n");
    }
    // Empty captions mark the partners' own grid, which has no master option. The captions of a
    // detail table differ, as its import goes to the current partner and its export can take in
    // all of them.
    const struct {
        TFDBGrid* grid;
        const char *importCaption, *exportCaption;
    } cases[] = {{fmLAdresy->FDBGrid1(), "", ""},
                 {fmLAdresy->FDBGridUcty(), "Účty k aktuální firmě", "Účty všech firem"},
                 {fmLAdresy->FDBGridAdresy(), "Adresy k aktuální firmě", "Adresy všech firem"},
                 {fmLAdresy->FDBGridOsoby(), "Osoby k aktuální firmě", "Osoby všech firem"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exportCaption);
        // The wizards of the case before leave no window active.
        s_suite->main.Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&s_suite->main.Window);
        // A grid on a hidden page cannot take the focus, so its page comes first. The commands
        // work on the active data source, which the assertion below confirms before a wizard
        // opens.
        fmLAdresy->pcDetail()->setCurrentWidget(c.grid->parentWidget());
        c.grid->setFocus();
        Flush();
        ASSERT_EQ(fmLAdresy->GetActiveDataSource(), c.grid->DataSource());
        const bool detail = *c.importCaption != 0;
        QString caption, hint;
        bool shown = false, checked = false;
        shell::test::WhenModal([&](QWidget* modal) {
            auto* wizard = dynamic_cast<exchange::forms::TfmExportCSVPruv*>(modal);
            ASSERT_NE(wizard, nullptr);
            caption = wizard->ckDisconnectMaster->text();
            hint = wizard->ckDisconnectMaster->toolTip();
            // Asks whether the option itself was hidden. isVisible would also be false while the
            // option's page of the wizard is not the one in front.
            shown = !wizard->ckDisconnectMaster->isHidden();
            checked = wizard->ckDisconnectMaster->isChecked();
            wizard->CancelWizard();
        });
        fmLAdresy->DataExport();
        EXPECT_EQ(shown, detail);
        if (detail) {
            EXPECT_EQ(caption, QString::fromUtf8(c.exportCaption));
            EXPECT_EQ(hint, QStringLiteral("Zaškrtnutím umožníte exportovat záznamy ze všech firem, jinak pouze "
                                           "z aktuální firmy"));
            EXPECT_TRUE(checked);
        }
        // The import of the previous case has moved the folder to "sub"; each case has to start
        // from the same place.
        folder = dir.path();
        QString dialogFolder;
        shown = checked = false;
        caption.clear();
        // The import shows two modal windows in a row. The timer fires inside the file dialog's
        // own event loop, and the handler for the wizard is prepared there, before the dialog is
        // accepted, because the wizard opens while DataImport is still running.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialogFolder = dialog->directory().absolutePath();
            dialog->selectFile(file);
            shell::test::WhenModal([&](QWidget* modal) {
                auto* wizard = dynamic_cast<exchange::forms::TfmImportCSVPruv*>(modal);
                ASSERT_NE(wizard, nullptr);
                caption = wizard->ckWithMaster->text();
                shown = !wizard->ckWithMaster->isHidden();
                checked = wizard->ckWithMaster->isChecked();
                wizard->CancelWizard();
            });
            // QFileDialog declares accept as protected, QDialog as public. The call through the
            // base class compiles and, being virtual, still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();
        });
        fmLAdresy->DataImport();
        EXPECT_EQ(dialogFolder, QDir(dir.path()).absolutePath());
        EXPECT_EQ(folder, QFileInfo(file).absolutePath());
        EXPECT_EQ(shown, detail);
        if (detail) {
            EXPECT_EQ(caption, QString::fromUtf8(c.importCaption));
            EXPECT_TRUE(checked);
        }
    }
    // Ends the use of the local folder variable before it goes out of scope.
    exchange::forms::InstallDataExchangeCommands({});
    shell::TfmAbsDb::SetDataExchangeCommands({});
}

// In the main window of a 1280 × 800 screen, maximised: the partner's name,
// identity and address are all in sight on the first page of the detail,
// without scrolling it.
TEST_P(LedgerRegisterWindows, AddressBookShowsThePartnerWholeWhenMaximised)
{
    QWidget& main = s_suite->main.Window;
    // The main window is shared by the suite, so its size is put back at the end.
    const QSize before = main.size();
    main.resize(1280, 740);
    main.show();
    ShowLAdresyForm();
    Flush();
    ASSERT_TRUE(fmLAdresy);
    fmLAdresy->SubWindow()->showMaximized();
    fmLAdresy->pcDetail()->setCurrentIndex(0);
    Flush();
    const QWidget* viewport = fmLAdresy->ScrollBox1()->viewport();
    for (const char* name : {"edFirma", "edNazev", "edUlice", "edPSC", "edMisto", "edStat", "edICO", "edDIC",
                             "edTelefon", "edEmail", "cbPlatDPH"}) {
        SCOPED_TRACE(name);
        const QWidget* edit = fmLAdresy->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        // The field's rectangle is moved into the coordinates of the viewport. Being wholly inside
        // the viewport's own rectangle means that it is seen without scrolling; a field cut off at
        // the edge fails.
        const QRect shown(edit->mapTo(viewport, QPoint(0, 0)), edit->size());
        EXPECT_TRUE(viewport->rect().contains(shown))
            << "at " << shown.y() << ".." << shown.bottom() << " of " << viewport->height();
    }
    // The grid keeps the rest of the window.
    EXPECT_GT(fmLAdresy->FDBGrid1()->height(), 200);
    fmLAdresy->SubWindow()->showNormal();
    main.resize(before);
}

// At its designed size the address book leaves the grid its header and five
// rows under the detail; maximised, the detail takes the height it needs;
// back at the designed size, the grid has its rows again.
TEST_P(LedgerRegisterWindows, AddressBookKeepsTheGridInSightAtItsDesignedSize)
{
    QWidget& main = s_suite->main.Window;
    const QSize before = main.size();
    main.resize(1280, 740);
    main.show();
    ShowLAdresyForm();
    Flush();
    ASSERT_TRUE(fmLAdresy);
    fmLAdresy->SubWindow()->showNormal();
    // The window has to be in its normal state for this, as a maximised one takes its size from
    // the main window.
    fmLAdresy->RestoreDefaultSize();
    Flush();
    ASSERT_TRUE(fmLAdresy->IsDefaultSize());
    TFDBGrid* grid = fmLAdresy->FDBGrid1();
    // The grid's viewport does not include the header, so five times the height of a row is
    // compared with the space for records alone.
    const int rows = 5 * grid->verticalHeader()->defaultSectionSize();
    const auto gridRows = [grid] { return grid->viewport()->height(); };
    // The height at which the detail needs no scrolling: what its layout asks for plus the scroll
    // area's frame at the top and the bottom. It is worked out anew at each check, since the
    // layout may change with the width.
    const auto detailNeeded = [] {
        return fmLAdresy->DetailPanel()->sizeHint().height() + 2 * fmLAdresy->ScrollBox1()->frameWidth();
    };
    EXPECT_GE(gridRows(), rows) << "the detail leaves the grid its rows";
    EXPECT_TRUE(fmLAdresy->IsCombinedLayout());

    fmLAdresy->SubWindow()->showMaximized();
    Flush();
    EXPECT_GE(fmLAdresy->paTop()->height(), detailNeeded()) << "maximised, the detail has the height it needs";
    EXPECT_GE(gridRows(), rows);
    EXPECT_TRUE(fmLAdresy->IsCombinedLayout());

    fmLAdresy->SubWindow()->showNormal();
    fmLAdresy->RestoreDefaultSize();
    Flush();
    EXPECT_GE(gridRows(), rows) << "back at the designed size";
    // At this size the detail gets less than it needs and has to scroll, which is the price of
    // keeping the grid's rows.
    EXPECT_LT(fmLAdresy->paTop()->height(), detailNeeded());
    main.resize(before);
}

// The series register's "CaDoklad" is made of the series and its next
// number: an editor of it shows the new document number as soon as the
// next number is changed, not only when the record is read again.
TEST_P(LedgerRegisterWindows, CalculatedFieldEditorFollowsTheFieldsItIsMadeOf)
{
    ShowLDoklRadyForm();
    Flush();
    ASSERT_TRUE(fmLDoklRady);
    TFTable& rady = Dm().taDoklRady;
    // The editor is a child of the register but lives on the stack. It is destroyed at the end of
    // the test, before TearDown frees the register, and so is never deleted twice.
    TFDBEdit calculated(fmLDoklRady);
    calculated.SetDataSource(&Dm().dsDoklRady);
    calculated.SetDataField(QStringLiteral("CaDoklad"));
    rady.Append();
    rady.FieldByName(QStringLiteral("Rada"))->SetValue(QStringLiteral("TST"));
    // With no next number yet only the series is expected; blanks around it do not count.
    EXPECT_EQ(calculated.text().trimmed(), QStringLiteral("TST"));
    rady.FieldByName(QStringLiteral("PristiCislo"))->SetValue(QStringLiteral("2008001"));
    EXPECT_EQ(calculated.text(), QStringLiteral("TST2008001"));
    TFDBGrid* grid = fmLDoklRady->FDBGrid1();
    // The column is sought by its field, so the test does not depend on the order of the grid's
    // columns.
    int column = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c)->FieldName() == QLatin1String("CaDoklad"))
            column = c;
    ASSERT_GE(column, 0);
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), column).data().toString(), QStringLiteral("TST2008001"));
    // The new series was never stored, and cancelling it leaves the table unchanged for the other
    // tests.
    rady.Cancel();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}

// The statements window loads a shipped statement the company lacks, once;
// the current value cannot be typed.
TEST_P(LedgerRegisterWindows, StatementsWindowLoadsAShippedStatementOnce)
{
    ShowLAlgoritmyForm();
    Flush();
    ASSERT_TRUE(fmLAlgoritmy);
    TFTable& rows = Dm().taAlgoritmy;
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("Hodnota"))->ReadOnly());
    QStringList offered;
    // The hook stands in for the question to the user: it receives the identifiers on offer and
    // returns the chosen one. It keeps a reference to the local list and is therefore cleared once
    // the loading has been checked.
    TfmLAlgoritmy::ChooseVykazHook = [&offered](const QStringList& ids) {
        offered = ids;
        return QStringLiteral("VP5");
    };
    EXPECT_TRUE(fmLAlgoritmy->LoadShippedVykaz());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("RP8"), QStringLiteral("VP5")}));
    EXPECT_TRUE(rows.Locate(QStringLiteral("VykazId"), QStringLiteral("VP5")));
    // Offered no more; the one left is RP8, and a cancelled choice loads nothing.
    TfmLAlgoritmy::ChooseVykazHook = [&offered](const QStringList& ids) {
        offered = ids;
        return QString();
    };
    EXPECT_FALSE(fmLAlgoritmy->LoadShippedVykaz());
    EXPECT_EQ(offered, QStringList{QStringLiteral("RP8")});
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
    TfmLAlgoritmy::ChooseVykazHook = {};

    // A formula that does not parse is refused with the parser's message.
    dataset::TDataSet* table = fmLAlgoritmy->MainDataSet();
    ASSERT_EQ(table, &rows);
    // Counted after VP5 has been loaded, so the comparison below shows whether the refused row got
    // into the table.
    const int before = rows.RecordCount();
    table->Append();
    table->FieldByName(QStringLiteral("VykazId"))->SetValue(QStringLiteral("RP8"));
    table->FieldByName(QStringLiteral("Radek"))->SetValue(1);
    // The position in the expected message counts from 1: "u211 + " takes seven characters, so the
    // range that lacks its prefix begins at the eighth.
    table->FieldByName(QStringLiteral("Vzorec"))->SetValue(QStringLiteral("u211 + 311..315"));
    try {
        table->Post();
        // Reached only if Post did not throw, which means that the faulty formula was accepted.
        ADD_FAILURE() << "stored";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Message(), QStringLiteral("Chyba ve vzorci na pozici 8: rozsah účtů bez předpony."));
    }
    // A refused Post leaves the new record in the insert state, so it has to be dropped before the
    // table is read again.
    table->Cancel();
    rows.Refresh();
    EXPECT_EQ(rows.RecordCount(), before);
    // Removes the loaded statement by SQL, past the data set; the Refresh that follows makes the
    // open table notice it.
    s_suite->shared->exec(QStringLiteral("delete from ") +
                          db::quoteIdentifier(s_suite->shared->requireTable(QStringLiteral("LALGORIT.DB"))));
    rows.Refresh();
}

// One row is enough, as these tests open their windows by name. The third row is TfmLDruhy: its
// window is the one that Open brings up in the test of the totals, and its kind is the one SetUp
// gives the company. The test name is written out, so it must be changed along with the index.
INSTANTIATE_TEST_SUITE_P(Windows, LedgerRegisterWindows, ::testing::Values(kRegisters[2]),
                         [](const ::testing::TestParamInfo<TRegisterCase>&) { return std::string("TfmLDruhy"); });

}  // namespace
}  // namespace pelorn::ledger::test
