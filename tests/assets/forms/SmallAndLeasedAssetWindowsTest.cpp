// The windows of the small assets and of the leased assets offscreen, on
// both engines: they open from their commands on a company and show its
// rows, a new record takes the data module's defaults, a refused save keeps
// the record in edit with its message, the tabs follow the kind of
// bookkeeping and the rows of the current leased asset, a calendar row is
// repeated on the dates of a recurrence (Esc stops after the copy under
// way) and the yearly tax costs are generated after the window's questions.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJAgendas.h"
#include "assets/data/QJWindowHooks.h"
#include "assets/forms/QFJDrobMaj.h"
#include "assets/forms/QFJKlasifikace.h"
#include "assets/forms/QFJLeasMaj.h"
#include "assets/forms/QJFormCommands.h"
#include "data/DataModG.h"
#include "data/DataModUtils.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QFirmaIdentity.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAskTestSupport.h"
#include "exchange/csv/QCsvImportRun.h"
#include "exchange/forms/QCsvCommands.h"
#include "exchange/forms/QFExportCSVPruv.h"
#include "exchange/forms/QFImportCSVPruv.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "ledger/forms/QFAskRecurrence.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// The company the fixture makes current. Its number 7 is the key under which SetUp grants access
// and rights and the tests add the export and import rights, so they read it through FirmaId()
// instead of repeating the number.
class TLeasingTestFirma : public data::TFirmaIdentity {
public:
    int FirmaId() const override { return 7; }
    int RightsKind() const override { return 0; }
};

// The message boxes: each text recorded, answered from the list (then by
// the box's default button).
class TAnsweredBoxes : public TMsgBoxHandler {
public:
    // The handler installs itself for its own lifetime and puts back the one it found, so
    // instances may be nested as long as they end in reverse order, which local variables do.
    TAnsweredBoxes() : m_previous(SetMsgBoxHandler(this)) {}
    ~TAnsweredBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString&, const QString& text, int flags) override
    {
        // The text is recorded before an answer is chosen, so texts holds the boxes in the order
        // shown, including those answered by refused or by the default button.
        texts << text;
        // The test for an empty pattern is needed because QString::contains is true for an empty
        // one, which would answer No to each box. A match takes nothing from answers, so the list
        // stays in step with the other questions.
        if (!refused.isEmpty() && text.contains(refused))
            return IDNO;
        // With answers {IDYES} and two boxes, the first gets Yes and the second its default
        // button. A test therefore lists answers just for the leading questions it wants to steer.
        return answers.isEmpty() ? MsgBoxDefaultButton(flags) : answers.takeFirst();
    }
    void BringToFront() override {}
    QStringList texts;
    QList<int> answers;
    // A question with this text is answered No, before the answers are taken.
    QString refused;

private:
    TMsgBoxHandler* m_previous;
};

// The discrepancy lists the windows show before a post.
class TShownDiscrepancies : public data::TErrorWarningListView {
public:
    // Installed and restored like TAnsweredBoxes: it is the current view from its construction to
    // the end of the scope, so a test declares it before the save it expects to be refused.
    TShownDiscrepancies() : m_previous(data::SetErrorWarningListView(this)) {}
    ~TShownDiscrepancies() override { data::SetErrorWarningListView(m_previous); }
    bool ReportWarnings() const override { return true; }
    // Each error becomes one "title: line" entry, the form the tests compare with. The warnings
    // are not recorded, so an empty shown means that no error was listed, not that no warning was.
    // The default answer is returned without a dialog to wait for.
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList&) override
    {
        for (const QString& line : errors)
            shown << title + u": "_s + line;
        return {};
    }
    // Nothing is focused, so after a refused save the focus stays where the window itself left it,
    // and the focus checks measure the window alone.
    void FocusField(dataset::TField*) override {}
    QStringList shown;

private:
    data::TErrorWarningListView* m_previous;
};

// The fixture builds the window tests' surroundings on top of AssetsTest: data module, registers,
// rights, current company, accounts, parameters, a main window and the commands. Rows are mostly
// inserted by SQL behind the open tables, so a test has to call Refresh on a table before its
// window or Locate can be expected to see them.
class SmallAndLeasedAssetWindows : public AssetsTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        AssetsTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it has
        // to be asked about here. GoogleTest still calls TearDown afterwards, which is why that
        // method copes with members never created.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CreateCheckLists();
        m_dmG = std::make_unique<data::TdmG>();
        // The global pointer is set before dmGCreate and borrows the object that m_dmG owns;
        // TearDown clears it once the object is gone.
        data::dmG = m_dmG.get();
        QString error;
        m_registers = data::test::OpenGeneralLocalWithRegisters(path(u"registers/PelornGL.db"_s));
        ASSERT_NE(m_registers, nullptr);
        ASSERT_TRUE(m_dmG->dmGCreate(m_registers.get(), &programDb(), error)) << error.toStdString();
        // Access to the company and the right to each agenda are granted separately, both under
        // the company's number. The export and import tests add their own right on top of these.
        data::CurrentUser->SetFirmaAccess(m_firma.FirmaId(), true);
        for (const TJAgenda& agenda : AssetAgendas())
            data::CurrentUser->SetRight(m_firma.FirmaId(), agenda.Def.Entity, true, data::RightFull);
        data::SetCurrentFirma(&m_firma);
        // "P" gives double-entry books, under which the small assets have three tabs. One test
        // switches to "J" to see the single-entry layout.
        m_ledger->SetFirmaKind(u"P"_s);
        // The accounts exist before the parameters below name them: 518100, 325100, 471100, 518200
        // and 518300 are the ones the calendar defaults and the tax costs are later expected to
        // carry.
        for (const char* ucet : {"022100", "042100", "518100", "325100", "471100", "518200", "518300"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {QString::fromLatin1(ucet), u"A"_s, 0});
        // These parameters are the source of several expected values: 100.0 writes off a small
        // asset in full at entry, the next three accounts are the defaults of a calendar row, and
        // the last two are the debit and credit of the generated tax costs.
        m_shared->exec(
            db::SqlBuilder::update(m_shared->requireTable(u"JPARAMMAJ.DB"_s),
                                   {u"OdpisDrobMajPriZarazeni"_s, u"UcetMDSplatkaLeasMaj"_s, u"UcetDSplatkaLeasMaj"_s,
                                    u"UcetZalohLeasMaj"_s, u"UcetMDDanNaklLeasMaj"_s, u"UcetDDanNaklLeasMaj"_s},
                                   {100.0, u"518100"_s, u"325100"_s, u"471100"_s, u"518200"_s, u"518300"_s}));
        // The update above went straight to the database, so the parameter table has to be read
        // again before the defaults are taken from it.
        m_assets->taParamMaj.Refresh();
        m_main = std::make_unique<shell::test::TFakeMain>();
        // Registered last, when the data module, the company and the main window are in place,
        // because a command may open its window as soon as it is called. TearDown takes the steps
        // back with the windows first.
        RegisterAssetsFormsCommands();
    }
    void TearDown() override
    {
        // The casts give the list one element type. A window that was not opened, or that the test
        // has already freed, leaves its QPointer null and is passed over.
        for (shell::TfmAbsDb* form :
             {static_cast<shell::TfmAbsDb*>(fmJDrobMaj.data()), static_cast<shell::TfmAbsDb*>(fmJLeasMaj.data())})
            if (form) {
                // A check that failed halfway can leave a record in edit or insert. It is
                // cancelled before the window is freed, so that closing does not have to deal with
                // an unsaved record.
                for (dataset::TDataSource* source : form->DataSources())
                    if (source->DataSet()->State() != TDataSetState::dsBrowse)
                        source->DataSet()->Cancel();
                shell::FreeForm(form);
            }
        Flush();
        m_main.reset();
        UnregisterAssetsFormsCommands();
        // The current company points to a member of the fixture, so it is cleared before the
        // fixture object is destroyed.
        data::SetCurrentFirma(nullptr);
        if (m_dmG) {
            // The data is closed while the registers it was created on are still open; m_registers
            // is dropped further down. The test for null covers a SetUp that returned early.
            m_dmG->CloseData();
            m_dmG.reset();
        }
        data::dmG = nullptr;
        data::FreeCheckLists();
        m_registers.reset();
        AssetsTest::TearDown();
    }
    // Runs a registered command as the menu would and answers the window from the global pointer
    // that the command fills. The pointer is passed by reference and read after Flush, since the
    // handler itself returns nothing used here. The result is null when the command is missing or
    // opened no window, so callers assert on it.
    template <class T>
    T* Open(const QString& command, QPointer<T>& form)
    {
        shell::TMainCommandHandler handler = shell::FindMainCommand(command);
        // A function with a return value cannot use ASSERT, which returns without one; hence
        // EXPECT and the separate test before the call.
        EXPECT_TRUE(handler) << command.toStdString();
        if (handler)
            handler();
        Flush();
        return form.data();
    }
    // The window shown and active, so that its controls take the focus.
    void Activate(shell::TfmAbs* form)
    {
        // The main window is activated before the form because Qt gives the keyboard focus to a
        // widget of the active window. The result of the wait is dropped: if activation fails, the
        // focus checks of the test report it.
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
        form->ShowAndActivate();
        Flush();
    }
    void AddLease(const QString& inv, const QDate& zarazeni = QDate(2008, 3, 10), int mesicu = 36,
                  double najemne = 36000)
    {
        // The default lease runs from 10.03.2008 over 36 months with a total rent of 36 000, so 1
        // 000 falls on a month. Both row counters start at 0 and have to be kept by whoever
        // inserts detail rows.
        Insert(u"JLEASING.DB"_s,
               {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"DatumZarazeni"_s, u"PocMesicuLeasingu"_s, u"CelkoveNajemne"_s,
                u"CenaCelkem"_s, u"PocRecSplatKal"_s, u"PocRecDanNakl"_s},
               {inv, u"Auto "_s + inv, u"H"_s, zarazeni, mesicu, najemne, 50000.0, 0, 0});
    }
    void AddInstalment(const QString& inv, int porCislo, const QDate& datum, double castka)
    {
        // The VAT is worked out at the 19 % rate stored beside it, so an instalment of 1 000
        // carries 190.
        Insert(u"JSPLKAL.DB"_s,
               {u"InvCislo"_s, u"PorCislo"_s, u"Datum"_s, u"Castka"_s, u"SazbaDPH"_s, u"DPH"_s, u"Text"_s},
               {inv, porCislo, datum, castka, u"19"_s, castka * 0.19, u"Splátka"_s});
        // The row was inserted behind the data module, so the lease's counter is set here from the
        // rows actually stored. The lease must exist already, or the update finds no row to
        // change.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JLEASING.DB"_s), {u"PocRecSplatKal"_s},
                                              {Rows(u"JSPLKAL.DB"_s, inv)},
                                              db::SqlBuilder::equals({u"InvCislo"_s}, {inv})));
    }
    int Rows(const QString& table, const QString& inv) { return CountRows(table, u"\"InvCislo\" = ?"_s, {inv}); }
    // Answers each tax cost as "date|amount|debit|credit", for example
    // "31.12.2009|12000|518200|518300", read from the database and not from the window. Sorting by
    // date makes the list comparable on both engines, as SQL promises no order by itself.
    QStringList TaxCosts(const QString& inv)
    {
        QStringList rows;
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"Datum"_s, u"Castka"_s, u"UcetMD"_s, u"UcetDal"_s});
        q.raw(u" from "_s).ident(m_shared->requireTable(u"JDANNAKL.DB"_s));
        q.where(db::SqlBuilder::equals({u"InvCislo"_s}, {inv}));
        q.raw(u" order by "_s).ident(u"Datum"_s);
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            rows << u"%1|%2|%3|%4"_s.arg(st.date(0).toString(u"dd.MM.yyyy"_s))
                        .arg(st.real(1))
                        .arg(st.text(2), st.text(3));
        return rows;
    }
    // Runs the window's import command on a file of Csv: the file is
    // chosen in the dialog, Setup sets the wizard's options before it runs.
    // Answers the texts of the message boxes; the question of the data
    // maintenance after the import is answered No.
    QStringList RunImport(shell::TfmAbsDb& form, const QByteArray& csv,
                          const std::function<void(exchange::forms::TfmImportCSVPruv&)>& setup)
    {
        // The directory and the file in it are removed when the method returns, after the import
        // has finished with them.
        QTemporaryDir dir;
        EXPECT_TRUE(dir.isValid());
        const QString file = QDir(dir.path()).filePath(u"import.csv"_s);
        {
            // The inner block closes the file, and so writes out its contents, before the import
            // opens it.
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(csv);
        }
        QString folder = dir.path();
        // Both callbacks hold a reference to the local folder: one answers where the dialog
        // starts, the other keeps the folder chosen. They are replaced by empty ones before this
        // method returns, since a later call would reach a variable that no longer exists.
        exchange::forms::InstallDataExchangeCommands([&folder] { return folder; },
                                                     [&folder](const QString& chosen) { folder = chosen; });
        TAnsweredBoxes boxes;
        // The question is matched by a part of its text because its place among the boxes depends
        // on the import; being refused by text, it needs no entry in answers.
        boxes.refused = u"údržbu dat"_s;
        bool wizardSeen = false;
        // DataImport blocks while its dialogs are open, so the steps are arranged beforehand. The
        // zero timer fires in the event loop of the file dialog, picks the file and arms the
        // handler for the wizard, and only then accepts the dialog, which lets the wizard open.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // An ASSERT in a lambda leaves the lambda alone, not the test. If the wizard is not
            // reached, wizardSeen stays false and the check after the import fails.
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(file);
            shell::test::WhenModal([&](QWidget* modal) {
                auto* wizard = dynamic_cast<exchange::forms::TfmImportCSVPruv*>(modal);
                ASSERT_NE(wizard, nullptr);
                wizardSeen = true;
                // The caller checks and sets the options while the wizard is open and still
                // unstarted; NextPage then starts the run with them.
                setup(*wizard);
                wizard->NextPage();
                // A run the checks refused leaves the wizard open.
                if (wizard->isVisible())
                    wizard->CancelWizard();
            });
            // QFileDialog declares accept as protected, while it is public in QDialog. The cast
            // makes the call possible, and being virtual it still runs the file dialog's own
            // version.
            static_cast<QDialog*>(dialog)->accept();
        });
        // The error list after a run is recorded and closed.
        QTimer errorList;
        // A repeating timer is used because it is not known in advance whether or when the list
        // opens. It goes on firing inside nested modal loops, ignores other dialogs by their
        // object name, and closes the list so that the import can go on.
        QObject::connect(&errorList, &QTimer::timeout, [&boxes] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != u"fmShowRTF"_s)
                return;
            // The list is stored as "window title: text" next to the message boxes, so a test
            // finds both kinds in one result, in the order they appeared.
            for (const QTextEdit* text : modal->findChildren<QTextEdit*>())
                boxes.texts << modal->windowTitle() + u": "_s + text->toPlainText();
            modal->close();
        });
        errorList.start(50);
        // The call returns once all dialogs are closed. The timers and the box handler set up
        // above do their work during it.
        form.DataImport();
        Flush();
        exchange::forms::InstallDataExchangeCommands({});
        EXPECT_TRUE(wizardSeen);
        return boxes.texts;
    }
    static QStringList TabTexts(QTabBar* tabs)
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }

    // Declared first and so destroyed last, after the objects that may still refer to the current
    // company.
    TLeasingTestFirma m_firma;
    std::unique_ptr<db::Database> m_registers;
    std::unique_ptr<data::TdmG> m_dmG;
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// Every column the two windows show has its Czech label in the shipped
// field descriptions (without one the grid shows the field's name).
TEST(SmallAndLeasedAssetLabels, EveryShownColumnIsDescribed)
{
    // The map goes from "table.field" to the label in the fifth column. Shorter lines are skipped,
    // and a field that is absent reads as an empty string, so a missing line and an empty label
    // fail in the same way.
    QHash<QString, QString> labels;
    for (const QStringList& row : data::ReadShippedRegister(u"LZFields.csv"_s))
        if (row.size() > 4)
            labels.insert(row.at(0) + u'.' + row.at(1), row.at(4));
    const struct {
        const char* table;
        QStringList fields;
    } shown[] = {
        {"JDROBMAJ.DB", {u"InvCislo"_s, u"Nazev"_s, u"DatumPorizeni"_s, u"JednCena"_s, u"Mnozstvi"_s, u"Poznamka"_s}},
        {"JLEASING.DB", {u"InvCislo"_s, u"Nazev"_s, u"DatumZarazeni"_s, u"CenaCelkem"_s, u"Poznamka"_s}},
        {"JSPLKAL.DB",
         {u"PorCislo"_s,
          u"Datum"_s,
          u"Castka"_s,
          u"SazbaDPH"_s,
          u"DPH"_s,
          u"Druh"_s,
          u"UcetMD"_s,
          u"UcetDal"_s,
          u"CastkaFinCin"_s,
          u"SazbaDPHFinCin"_s,
          u"DPHFinCin"_s,
          u"CastkaPojisteni"_s,
          u"CastkaMimoDPH"_s,
          u"caSplatkaCelkem"_s,
          u"ZpracovatDPH"_s,
          u"TypDPH"_s,
          u"DatumUct"_s,
          u"DokladUct"_s,
          u"CastkaZaloha"_s,
          u"DruhZaloha"_s,
          u"UcetMDZaloha"_s,
          u"UcetDalZaloha"_s,
          u"DokladUctZaloha"_s,
          u"caKUhrade"_s,
          u"DatumPZ"_s,
          u"DokladPZ"_s,
          u"Text"_s}},
        {"JDANNAKL.DB",
         {u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s, u"Druh"_s, u"UcetMD"_s, u"UcetDal"_s, u"DokladUct"_s}},
    };
    // The lists repeat the visible columns of the two windows by hand. A column added to a grid
    // has to be added here too, or its label goes unchecked; the calendar's 27 fields match the
    // number its window test expects.
    for (const auto& t : shown)
        for (const QString& field : t.fields)
            EXPECT_FALSE(labels.value(QString::fromLatin1(t.table) + u'.' + field).isEmpty())
                << t.table << " " << field.toStdString();
}

// --- small assets ---------------------------------------------------------------------------------

TEST_P(SmallAndLeasedAssetWindows, TheSmallAssetsShowTheirRowsTabsAndPanels)
{
    // One chair record with a unit price of 1 500.00 and a quantity of 4, from which the window
    // has to calculate a total of 6 000.00.
    Insert(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"JednCena"_s, u"Mnozstvi"_s},
           {u"D1"_s, u"Židle"_s, u"H"_s, 1500.0, 4.0});
    m_assets->taDrobMaj.Refresh();
    TfmJDrobMaj* form = Open(u"miJDrobnyMajetek"_s, fmJDrobMaj);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Drobný majetek"_s);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(8020));
    EXPECT_EQ(form->GetReportGroup(), u"Drobny"_s);
    EXPECT_EQ(form->VisibleColumnFields(form->FDBGrid1()), (QStringList{u"InvCislo"_s, u"Nazev"_s, u"DatumPorizeni"_s,
                                                                        u"JednCena"_s, u"Mnozstvi"_s, u"Poznamka"_s}));
    EXPECT_EQ(form->MainDataSet()->RecordCount(), 1);
    // The field is calculated, and the expected text is its formatted form: a decimal comma and no
    // thousands separator.
    EXPECT_EQ(form->Edit(u"caCelkovaCena"_s)->Field()->DisplayText(), u"6000,00"_s);
    EXPECT_TRUE(AssetWindowExists(TAssetWindow::DrobMaj));
    Activate(form);

    // Double-entry books: three tabs; the posting panels stay hidden.
    struct TTab {
        // One expected state of the window: the tab chosen, the one panel that may be visible, the
        // heading over it and the field that receives the focus.
        int index;
        QWidget* panel;
        const char* heading;
        const char* focus;
    };
    EXPECT_EQ(TabTexts(form->TabSet2()), (QStringList{u"&Zařazení"_s, u"&Odpisy"_s, u"&Vyřazení"_s}));
    EXPECT_TRUE(form->TabSet2()->isVisible());
    // The order 1, 2, 0 makes each step a real change from the tab before it. QTabBar signals a
    // change just when the index differs, so starting with 0 on a window that opens there would
    // test nothing.
    const TTab pu[] = {{1, form->paOdpisy(), " Odpisy ", "CastkaOdpisu"},
                       {2, form->paVyrazeni(), " Vyřazení ", "ZpusobVyrazeni"},
                       {0, form->paZarazeni(), " Zařazení ", "Pracoviste"}};
    for (const TTab& t : pu) {
        form->TabSet2()->setCurrentIndex(t.index);
        Flush();
        // All three panels are looked at on each tab, so a panel left visible under the new one is
        // found as well.
        for (QWidget* panel : {form->paZarazeni(), form->paOdpisy(), form->paVyrazeni()})
            EXPECT_EQ(panel->isVisible(), panel == t.panel) << t.index << " " << panel->objectName().toStdString();
        EXPECT_EQ(form->laPravyPanel()->text(), QString::fromUtf8(t.heading));
        EXPECT_EQ(QApplication::focusWidget(), form->Edit(QString::fromLatin1(t.focus)))
            << t.index << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        for (QWidget* posting : {form->paZarazeniUcet(), form->paOdpisyUcet(), form->paVyrazeniUcet()})
            EXPECT_FALSE(posting->isVisible());
        shell::test::SaveScreenshot(form->FormWindow(), u"assets-drobmaj-tab%1"_s.arg(t.index));
    }

    // Single-entry books: two tabs, the second the retirement.
    m_ledger->SetFirmaKind(u"J"_s);
    // The open window still has the tabs of the former kind of books; FirmaChanged makes it build
    // them again from the new one.
    form->FirmaChanged();
    Flush();
    EXPECT_EQ(TabTexts(form->TabSet2()), (QStringList{u"&Zařazení"_s, u"&Vyřazení"_s}));
    // Index 1 has changed its meaning: with three tabs it was the write-offs, with two it is the
    // retirement. The panel therefore has to be chosen by more than the bare index.
    form->TabSet2()->setCurrentIndex(1);
    Flush();
    EXPECT_TRUE(form->paVyrazeni()->isVisible());
    EXPECT_FALSE(form->paOdpisy()->isVisible());
    EXPECT_EQ(form->laPravyPanel()->text(), u" Vyřazení "_s);

    // Enter in the job with no posting panel goes on to the second tab.
    form->TabSet2()->setCurrentIndex(0);
    Flush();
    TFDBEdit* zakazka = form->Edit(u"Zakazka"_s);
    zakazka->setFocus();
    Flush();
    // The key press goes to the edit directly. With the posting panel hidden there is no further
    // field on this tab, so the window must change the tab and also move the focus to its first
    // field.
    QTest::keyClick(zakazka, Qt::Key_Return);
    Flush();
    EXPECT_EQ(form->TabSet2()->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit(u"ZpusobVyrazeni"_s));
}

// Covers a new record from Append to the stored row: the tab shown, the defaults, a write-off that
// depends on other fields, a refused save and the same record saved after the correction.
TEST_P(SmallAndLeasedAssetWindows, ANewSmallAssetTakesItsDefaultsAndARefusedSaveStaysInEdit)
{
    TfmJDrobMaj* form = Open(u"miJDrobnyMajetek"_s, fmJDrobMaj);
    ASSERT_NE(form, nullptr);
    Activate(form);
    // The last tab is chosen first, so that the return to tab 0 on Append can be told from a
    // window that was there all along.
    form->TabSet2()->setCurrentIndex(2);
    Flush();
    TFTable& d = m_assets->taDrobMaj;
    d.Append();
    Flush();
    // A new record shows the first tab again.
    EXPECT_EQ(form->TabSet2()->currentIndex(), 0);
    EXPECT_TRUE(form->paZarazeni()->isVisible());
    // Each default is requested through the edit bound to the field, so the test covers the way
    // from the control to the data module and not just the module's own rule.
    for (const char* field : {"Typ", "DatumPorizeni", "DatumZarazeni", "DatumUctOdpisu", "Mnozstvi"}) {
        TFDBEdit* edit = form->Edit(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        edit->DoDefaultDBValue(edit->Field());
    }
    EXPECT_EQ(d.FieldByName(u"Typ"_s)->AsString(), u"H"_s);
    EXPECT_EQ(d.FieldByName(u"DatumPorizeni"_s)->AsDate(), QDate::currentDate());
    EXPECT_EQ(d.FieldByName(u"DatumZarazeni"_s)->AsDate(), QDate::currentDate());
    EXPECT_EQ(d.FieldByName(u"DatumUctOdpisu"_s)->AsDate(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(d.FieldByName(u"Mnozstvi"_s)->AsFloat(), 1.0);
    // Three pieces at 1 000.00, all written off at entry.
    d.FieldByName(u"JednCena"_s)->SetAsFloat(1000);
    d.FieldByName(u"Mnozstvi"_s)->SetAsFloat(3);
    // The write-off is requested after price and quantity because it is calculated from them: 3 ×
    // 1 000.00 at the 100 % set in SetUp gives 3 000.00 and leaves a remaining value of 0.
    form->Edit(u"CastkaOdpisu"_s)->DoDefaultDBValue(d.FieldByName(u"CastkaOdpisu"_s));
    EXPECT_DOUBLE_EQ(d.FieldByName(u"CastkaOdpisu"_s)->AsFloat(), 3000.0);
    EXPECT_DOUBLE_EQ(d.FieldByName(u"caZustatkovaCena"_s)->AsFloat(), 0.0);

    // Without an inventory number the save is refused and the record stays.
    TShownDiscrepancies shown;
    form->Edit(u"Nazev"_s)->setFocus();
    Flush();
    EXPECT_FALSE(form->pmEditor()->PostAndRefresh());
    // The state must still be insert: the refusal may neither cancel the record nor store it, so
    // that the user can complete the same one.
    EXPECT_EQ(d.State(), TDataSetState::dsInsert);
    ASSERT_FALSE(shown.shown.isEmpty());
    // The label is taken from the field at run time, so the check holds whatever label the field
    // has been given.
    EXPECT_EQ(
        shown.shown.first(),
        u"Nesrovnalosti - Drobný majetek: Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s
            .arg(d.FieldByName(u"InvCislo"_s)->DisplayLabel()));
    EXPECT_EQ(CountRows(u"JDROBMAJ.DB"_s), 0);
    // The inventory number is the one thing added, which shows that its absence was the whole
    // reason for the refusal and that the other values survived it.
    d.FieldByName(u"InvCislo"_s)->SetAsString(u"D7"_s);
    EXPECT_TRUE(form->pmEditor()->PostAndRefresh());
    EXPECT_EQ(CountRows(u"JDROBMAJ.DB"_s), 1);
}

// --- leased assets --------------------------------------------------------------------------------

TEST_P(SmallAndLeasedAssetWindows, TheLeasedAssetsShowTheirRowsOnThreeTabsWithTheirImages)
{
    AddLease(u"L1"_s);
    AddLease(u"L2"_s);
    AddInstalment(u"L1"_s, 1, QDate(2008, 4, 15), 1000);
    AddInstalment(u"L1"_s, 2, QDate(2008, 5, 15), 1000);
    AddInstalment(u"L2"_s, 1, QDate(2008, 4, 20), 2000);
    m_assets->taLeasing.Refresh();
    // False means that the call had to create the window, true that it found an open one. The
    // pointer compared afterwards proves that no second window was made.
    EXPECT_FALSE(ShowJLeasMajForm());
    TfmJLeasMaj* form = fmJLeasMaj.data();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(ShowJLeasMajForm()) << "the second call finds the window";
    EXPECT_EQ(fmJLeasMaj.data(), form);
    Flush();
    EXPECT_EQ(form->windowTitle(), u"Leasingový majetek"_s);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(8030));
    EXPECT_EQ(form->GetReportGroup(), u"Leasingovy"_s);
    EXPECT_TRUE(AssetWindowExists(TAssetWindow::Leasing));
    EXPECT_EQ(TabTexts(form->TabSet1()), (QStringList{u"&Seznam"_s, u"S&plátkový kalendář"_s, u"&Daňové náklady"_s}));
    EXPECT_EQ(form->VisibleColumnFields(form->FDBGrid1()),
              (QStringList{u"InvCislo"_s, u"Nazev"_s, u"DatumZarazeni"_s, u"CenaCelkem"_s, u"Poznamka"_s}));
    EXPECT_EQ(form->VisibleColumnFields(form->FDBGridDanNakl()),
              (QStringList{u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s, u"Druh"_s, u"UcetMD"_s, u"UcetDal"_s,
                           u"DokladUct"_s}));
    const QStringList calendar = form->VisibleColumnFields(form->FDBGridSplatKal());
    ASSERT_EQ(calendar.size(), 27);
    EXPECT_EQ(calendar.first(), u"PorCislo"_s);
    EXPECT_EQ(calendar.last(), u"Text"_s);
    Activate(form);

    TFTable& leasing = m_assets->taLeasing;
    // The calendar and the tax costs follow the current lease, so L1 is made current before the
    // tab images and the row counts are checked.
    ASSERT_TRUE(leasing.Locate(u"InvCislo"_s, u"L1"_s));
    Flush();
    // The list tab has no image. Of the other two, 6 stands for a tab with rows and 7 for an empty
    // one: L1 has two instalments and no tax costs yet.
    EXPECT_EQ(form->GetTabImageIndex(0), -1);
    EXPECT_EQ(form->GetTabImageIndex(1), 6);
    EXPECT_EQ(form->GetTabImageIndex(2), 7);
    EXPECT_EQ(form->TabSet1()->TabImageIndex(1), 6);
    // The list shows every leased asset; the calendar only the current one's rows.
    EXPECT_TRUE(form->FDBGrid1()->isVisible());
    EXPECT_FALSE(form->miOpakovani()->isVisible());
    EXPECT_EQ(form->GetActiveDataSource(), &m_assets->dsLeasing);
    struct TTab {
        int index;
        TFDBGrid* grid;
        dataset::TDataSource* source;
        int rows;
    };
    // L1 has two instalments, and the third belongs to L2, so a calendar showing 3 rows would have
    // lost its link to the current lease. The list itself shows both leases. The order again makes
    // each step a change of tab.
    const TTab tabs[] = {{1, form->FDBGridSplatKal(), &m_assets->dsSplatKal, 2},
                         {2, form->FDBGridDanNakl(), &m_assets->dsDanNakl, 0},
                         {0, form->FDBGrid1(), &m_assets->dsLeasing, 2}};
    for (const TTab& t : tabs) {
        form->TabSet1()->setCurrentIndex(t.index);
        Flush();
        for (TFDBGrid* grid : {form->FDBGrid1(), form->FDBGridSplatKal(), form->FDBGridDanNakl()})
            EXPECT_EQ(grid->isVisible(), grid == t.grid) << t.index;
        EXPECT_EQ(form->GetActiveDataSource(), t.source);
        EXPECT_EQ(t.source->DataSet()->RecordCount(), t.rows) << t.index;
        // Repeating works on a calendar row, so its menu item is offered on that tab and hidden on
        // the other two.
        EXPECT_EQ(form->miOpakovani()->isVisible(), t.index == 1);
        shell::test::SaveScreenshot(form->FormWindow(), u"assets-leasing-tab%1"_s.arg(t.index));
    }
    // Without the window the calendar follows its leased asset again.
    shell::FreeForm(form);
    Flush();
    EXPECT_EQ(fmJLeasMaj.data(), nullptr);
    EXPECT_NE(m_assets->taSplatKal.MasterSource(), nullptr);
}

// Covers a new calendar row: its defaults, a save refused for want of a date, and the counter on
// the lease once the row is stored.
TEST_P(SmallAndLeasedAssetWindows, ACalendarRowTakesItsDefaultsAndARefusedSaveStaysInEdit)
{
    AddLease(u"L1"_s);
    AddInstalment(u"L1"_s, 1, QDate(2008, 4, 15), 1000);
    // The gap in the numbers is intended. The next number has to be the highest plus one, 4 + 1 =
    // 5; counting the rows would give 3.
    AddInstalment(u"L1"_s, 4, QDate(2008, 5, 15), 1000);
    m_assets->taLeasing.Refresh();
    TfmJLeasMaj* form = Open(u"miJLeasingovyMajetek"_s, fmJLeasMaj);
    ASSERT_NE(form, nullptr);
    Activate(form);
    ASSERT_TRUE(m_assets->taLeasing.Locate(u"InvCislo"_s, u"L1"_s));
    form->TabSet1()->setCurrentIndex(1);
    Flush();
    TFTable& k = m_assets->taSplatKal;
    TFDBGrid* grid = form->FDBGridSplatKal();
    grid->setFocus();
    Flush();
    k.Append();
    struct TDefault {
        const char* field;
        QVariant value;
    };
    // The three accounts are the ones SetUp wrote into the parameters for the instalment's debit,
    // its credit and the advance.
    const TDefault defaults[] = {
        {"PorCislo", 5},
        {"TypDPH", u"P"_s},
        {"UcetMD", u"518100"_s},
        {"UcetDal", u"325100"_s},
        {"UcetDalZaloha", u"471100"_s},
    };
    for (const TDefault& def : defaults) {
        dataset::TField* field = k.FieldByName(QString::fromLatin1(def.field));
        grid->DoDefaultDBValue(field);
        // Compared as text, so that a number and a string can share one table whatever type the
        // field's value has.
        EXPECT_EQ(field->Value().toString(), def.value.toString()) << def.field;
    }
    // No date: refused, the row stays new with the values typed.
    TShownDiscrepancies shown;
    k.FieldByName(u"Castka"_s)->SetAsFloat(1500);
    // The amount is typed and the date left out, so the date is what the message has to name.
    EXPECT_FALSE(form->pmEditor()->PostAndRefresh());
    EXPECT_EQ(k.State(), TDataSetState::dsInsert);
    ASSERT_FALSE(shown.shown.isEmpty());
    EXPECT_EQ(
        shown.shown.first(),
        u"Nesrovnalosti - Leasingový majetek: Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s
            .arg(k.FieldByName(u"Datum"_s)->DisplayLabel()));
    EXPECT_DOUBLE_EQ(k.FieldByName(u"Castka"_s)->AsFloat(), 1500.0);
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L1"_s), 2);
    k.FieldByName(u"Datum"_s)->SetAsDate(QDate(2008, 6, 15));
    EXPECT_TRUE(form->pmEditor()->PostAndRefresh());
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L1"_s), 3);
    // The counter went from 2 to 3 with the post itself; this row was not added by AddInstalment,
    // which sets the counter on its own.
    EXPECT_EQ(m_assets->taLeasing.FieldByName(u"PocRecSplatKal"_s)->AsInteger(), 3);
}

// Entering the calendar after an edit of the leased asset stores it first;
// a store refused keeps the focus in the detail and the leased asset in edit.
TEST_P(SmallAndLeasedAssetWindows, EnteringTheCalendarAfterAnEditStoresTheLeasedAsset)
{
    AddLease(u"L1"_s);
    m_assets->taLeasing.Refresh();
    TfmJLeasMaj* form = Open(u"miJLeasingovyMajetek"_s, fmJLeasMaj);
    ASSERT_NE(form, nullptr);
    Activate(form);
    ASSERT_TRUE(m_assets->taLeasing.Locate(u"InvCislo"_s, u"L1"_s));
    form->TabSet1()->setCurrentIndex(1);
    Flush();
    TFTable& leasing = m_assets->taLeasing;
    TShownDiscrepancies shown;
    struct TCase {
        const char* field;
        QVariant value;
        bool stored;
    };
    // The order matters: the first case is refused and leaves L1 in edit, and the second carries
    // on in that same edit and is stored.
    const TCase cases[] = {{"InvCislo", QString(), false}, {"Nazev", u"Dodávka"_s, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.field);
        TFDBEdit* edit = form->Edit(QString::fromLatin1(c.field));
        edit->setFocus();
        Flush();
        // True in the first round alone. In the second the record is still in edit from the
        // refusal.
        if (leasing.State() == TDataSetState::dsBrowse)
            leasing.Edit();
        // Puts back the number that the first case cleared, so that the second case fails or
        // passes on the name alone. In the first case the next line overwrites it at once.
        leasing.FieldByName(u"InvCislo"_s)->SetAsString(u"L1"_s);
        leasing.FieldByName(QString::fromLatin1(c.field))->SetValue(c.value);
        // Moving the focus into the grid is what triggers the store; the test does not post by
        // itself.
        form->FDBGridSplatKal()->setFocus();
        Flush();
        EXPECT_EQ(leasing.State() == TDataSetState::dsBrowse, c.stored);
        // A refused store must send the focus back. Otherwise the user could work on the calendar
        // of a lease whose own record is not stored.
        EXPECT_EQ(QApplication::focusWidget() == form->FDBGridSplatKal(), c.stored);
        EXPECT_EQ(shown.shown.isEmpty(), c.stored) << shown.shown.join(u'\n').toStdString();
        shown.shown.clear();
    }
    EXPECT_EQ(CountRows(u"JLEASING.DB"_s, u"\"Nazev\" = ?"_s, {u"Dodávka"_s}), 1);
}

// The export of the tab shown: the calendar and the tax costs offer the
// rows of every leased asset, the list of leased assets no such choice.
TEST_P(SmallAndLeasedAssetWindows, TheExportOffersTheRowsOfEveryLeasedAsset)
{
    AddLease(u"L1"_s);
    m_assets->taLeasing.Refresh();
    // The export is a right of its own, so it is granted here for the leased assets in addition to
    // what SetUp gives.
    data::CurrentUser->SetRight(m_firma.FirmaId(), data::EntityLeasingovyMajetek, true, exchange::csv::kRightExport);
    TfmJLeasMaj* form = Open(u"miJLeasingovyMajetek"_s, fmJLeasMaj);
    ASSERT_NE(form, nullptr);
    struct TCase {
        int tab;
        const char* caption;
    };
    // A null caption stands for a tab on which the choice must not be offered.
    const TCase cases[] = {
        {1, "Splátkový kalendář leasingového majetku"}, {2, "Daňové náklady leasingového majetku"}, {0, nullptr}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.tab);
        form->TabSet1()->setCurrentIndex(c.tab);
        Flush();
        bool seen = false;
        // Armed before DataExport, which blocks until the wizard is closed. The flag seen is
        // checked afterwards, because the checks inside would simply not run if no wizard opened.
        shell::test::WhenModal([&](QWidget* modal) {
            auto* wizard = dynamic_cast<exchange::forms::TfmExportCSVPruv*>(modal);
            ASSERT_NE(wizard, nullptr);
            seen = true;
            // isHidden asks whether the control itself was hidden, while isVisible would also be
            // false for as long as a parent of it is not on the screen.
            EXPECT_EQ(!wizard->ckDisconnectMaster->isHidden(), c.caption != nullptr);
            if (c.caption) {
                EXPECT_EQ(wizard->ckDisconnectMaster->text(), QString::fromUtf8(c.caption));
                EXPECT_EQ(wizard->ckDisconnectMaster->toolTip(),
                          u"Zaškrtnutím umožníte exportovat záznamy ze všech předmětů leasingového majetku, jinak "
                          u"pouze z aktuálního předmětu"_s);
            }
            // Closing the wizard ends its modal loop, lets DataExport return and leaves no file
            // behind from this test.
            wizard->CancelWizard();
        });
        form->DataExport();
        EXPECT_TRUE(seen);
    }
}

// The import of the calendar through the window's command goes into the
// current leased asset: a row of the same number is overwritten (a new one
// is never made for it, so that choice is not offered), a new number is
// added, another leased asset keeps its rows, and the totals follow.
TEST_P(SmallAndLeasedAssetWindows, TheCalendarIsImportedIntoTheCurrentLeasedAsset)
{
    AddLease(u"L1"_s);
    AddLease(u"L2"_s);
    AddInstalment(u"L1"_s, 1, QDate(2008, 4, 10), 1000);
    // L2 has a row with the same number and date as L1, so an import that matched rows by number
    // without the lease would damage it and be noticed.
    AddInstalment(u"L2"_s, 1, QDate(2008, 4, 10), 700);
    m_assets->taLeasing.Refresh();
    data::CurrentUser->SetRight(m_firma.FirmaId(), data::EntityLeasingovyMajetek, true, exchange::csv::kRightImport);
    // The file's columns carry the fields' Czech labels.
    m_dmG->ApplyDisplayLabels(*m_assets);
    TfmJLeasMaj* form = Open(u"miJLeasingovyMajetek"_s, fmJLeasMaj);
    ASSERT_NE(form, nullptr);
    Activate(form);
    ASSERT_TRUE(m_assets->taLeasing.Locate(u"InvCislo"_s, u"L1"_s));
    form->TabSet1()->setCurrentIndex(1);
    Flush();
    ASSERT_EQ(form->GetActiveDataSource(), &m_assets->dsSplatKal);
    const QStringList texts = RunImport(
        *form,
        "Po\xC5\x99. \xC4\x8D.;Datum;Spl\xC3\xA1tka;Text\r\n1;10.04.2008;1200;Prvn\xC3\xAD\r\n"
        "2;10.05.2008;1000;Druh\xC3\xA1\r\n",
        [](exchange::forms::TfmImportCSVPruv& wizard) {
            EXPECT_FALSE(wizard.ckWithMaster->isHidden());
            EXPECT_EQ(wizard.ckWithMaster->text(), u"Splátkový kalendář k aktuálnímu předmětu leasingového majetku"_s);
            EXPECT_TRUE(wizard.ckWithMaster->isChecked());
            EXPECT_TRUE(wizard.rbKVKeepOld->isEnabled());
            EXPECT_TRUE(wizard.rbKVOverwrite->isEnabled());
            EXPECT_FALSE(wizard.rbKVCreateNew->isEnabled());
            wizard.rbKVOverwrite->setChecked(true);
        });
    EXPECT_TRUE(texts.contains(u"Import dat byl proveden."_s)) << texts.join(u" | "_s).toStdString();
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L1"_s), 2);
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L2"_s), 1);
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"PorCislo"_s, u"Datum"_s, u"Castka"_s, u"Text"_s}).raw(u" from "_s);
    q.ident(m_shared->requireTable(u"JSPLKAL.DB"_s)).where(db::SqlBuilder::equals({u"InvCislo"_s}, {u"L1"_s}));
    q.raw(u" order by "_s).ident(u"PorCislo"_s);
    QStringList rows;
    db::Statement st = m_shared->prepare(q);
    while (st.next())
        rows << u"%1|%2|%3|%4"_s.arg(st.integer(0))
                    .arg(st.date(1).toString(u"dd.MM.yyyy"_s))
                    .arg(st.real(2))
                    .arg(st.text(3));
    // The first row has the new amount and text, the second is the added one. Reading them by SQL
    // shows what was stored, not what the grid happens to display.
    EXPECT_EQ(rows, (QStringList{u"1|10.04.2008|1200|První"_s, u"2|10.05.2008|1000|Druhá"_s}));
    // Reads one column of a lease straight from the database, past the open table, whose copy
    // might be older than the import.
    const auto stored = [this](const QString& field, const QString& inv) {
        return Scalar(u"select "_s + db::quoteIdentifier(field) + u" from "_s +
                          db::quoteIdentifier(m_shared->requireTable(u"JLEASING.DB"_s)) + u" where "_s +
                          db::quoteIdentifier(u"InvCislo"_s) + u" = ?"_s,
                      {inv});
    };
    // L1's counter rises from 1 to 2 with the added row; the overwritten one must not count again.
    // L2 stays at 1.
    EXPECT_EQ(stored(u"PocRecSplatKal"_s, u"L1"_s).toInt(), 2);
    EXPECT_EQ(stored(u"PocRecSplatKal"_s, u"L2"_s).toInt(), 1);
}

// The list of small assets is imported without the choice of a master; an
// inventory number already there is kept with the old choice.
TEST_P(SmallAndLeasedAssetWindows, SmallAssetsAreImportedIntoTheList)
{
    Insert(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s}, {u"D1"_s, u"Židle"_s, u"H"_s});
    m_assets->taDrobMaj.Refresh();
    data::CurrentUser->SetRight(m_firma.FirmaId(), data::EntityDrobnyMajetek, true, exchange::csv::kRightImport);
    m_dmG->ApplyDisplayLabels(*m_assets);
    TfmJDrobMaj* form = Open(u"miJDrobnyMajetek"_s, fmJDrobMaj);
    ASSERT_NE(form, nullptr);
    Activate(form);
    // D1 is already in the list under another name, so its line must be left out, while D2 is new
    // and must be added. Choosing to keep the old record decides what happens to D1.
    const QStringList texts =
        RunImport(*form,
                  "Inv. \xC4\x8D\xC3\xADslo;N\xC3\xA1zev;Typ\r\nD1;St\xC5\xAFl;H\r\nD2;Sk\xC5\x99\xC3\xAD"
                  "\xC5\x88;N\r\n",
                  [](exchange::forms::TfmImportCSVPruv& wizard) {
                      EXPECT_TRUE(wizard.ckWithMaster->isHidden());
                      EXPECT_TRUE(wizard.rbKVCreateNew->isEnabled());
                      wizard.rbKVKeepOld->setChecked(true);
                  });
    // The kept line is listed.
    ASSERT_FALSE(texts.isEmpty());
    // The first text is the error list as RunImport records it, window title first. It quotes the
    // line left out, so the user can see which one was not imported.
    EXPECT_EQ(texts.first(),
              u"Seznam chybových hlášení po importu dat: Řádek nebyl importován \"D1;Stůl;H\"\n"
              u"- v tabulce již existuje odpovídající záznam."_s);
    EXPECT_EQ(CountRows(u"JDROBMAJ.DB"_s), 2);
    const auto stored = [this](const QString& field, const QString& inv) {
        return Scalar(u"select "_s + db::quoteIdentifier(field) + u" from "_s +
                          db::quoteIdentifier(m_shared->requireTable(u"JDROBMAJ.DB"_s)) + u" where "_s +
                          db::quoteIdentifier(u"InvCislo"_s) + u" = ?"_s,
                      {inv});
    };
    // The name stays as it was, which shows that D1 was not overwritten by the line reported
    // above.
    EXPECT_EQ(stored(u"Nazev"_s, u"D1"_s).toString(), u"Židle"_s);
    EXPECT_EQ(stored(u"Nazev"_s, u"D2"_s).toString(), u"Skříň"_s);
    EXPECT_EQ(stored(u"Typ"_s, u"D2"_s).toString(), u"N"_s);
    EXPECT_EQ(form->MainDataSet()->RecordCount(), 2);
}

// The classification and the workplace of a small or leased asset are
// picked in their registers; the classification comes back from the
// module's register chosen there.
TEST_P(SmallAndLeasedAssetWindows, TheClassificationAndTheWorkplaceArePickedInTheirRegisters)
{
    for (const QString& code : {u"K1"_s, u"K2"_s})
        Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {code, u"Třída "_s + code});
    Insert(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"Klasifikace"_s},
           {u"D1"_s, u"Židle"_s, u"H"_s, u"K1"_s});
    m_assets->taDrobMaj.Refresh();
    m_assets->taKlasifikace.Refresh();
    TfmJDrobMaj* small = Open(u"miJDrobnyMajetek"_s, fmJDrobMaj);
    TfmJLeasMaj* leased = Open(u"miJLeasingovyMajetek"_s, fmJLeasMaj);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(leased, nullptr);
    // One row for each field and the register expected for it. Empty strings mean that the field
    // has none, in which case the call must answer false and leave both results empty.
    const struct {
        shell::TfmAbsMdiData* form;
        TFTable* table;
        const char* field;
        const char* formClass;
        const char* fields;
    } cases[] = {
        {small, &m_assets->taDrobMaj, "Klasifikace", "TfmJKlasifikace", "Klasifikace"},
        {small, &m_assets->taDrobMaj, "Pracoviste", "TfmMPracov", "Pracoviste"},
        {small, &m_assets->taDrobMaj, "Stredisko", "TfmLStred", "Stredisko"},
        {small, &m_assets->taDrobMaj, "Nazev", "", ""},
        {leased, &m_assets->taLeasing, "Klasifikace", "TfmJKlasifikace", "Klasifikace"},
        {leased, &m_assets->taLeasing, "Pracoviste", "TfmMPracov", "Pracoviste"},
        {leased, &m_assets->taLeasing, "Nazev", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Declared inside the loop, so that the result of one case cannot pass for that of the
        // next.
        QString formClass, fields;
        EXPECT_EQ(c.form->GetLookupForField(c.table->FieldByName(QString::fromLatin1(c.field)), formClass, fields),
                  *c.formClass != 0);
        EXPECT_EQ(formClass, QString::fromLatin1(c.formClass));
        EXPECT_EQ(fields, QString::fromLatin1(c.fields));
    }

    // The leased assets were opened last, so the small assets have to be brought to the front
    // before a field of theirs can take the focus and decide which register is opened.
    Activate(small);
    ASSERT_TRUE(m_assets->taDrobMaj.Locate(u"InvCislo"_s, u"D1"_s));
    small->Edit(u"Klasifikace"_s)->setFocus();
    Flush();
    ASSERT_TRUE(small->OpenFieldLookup());
    Flush();
    ASSERT_TRUE(fmJKlasifikace);
    // The register opens on K1, the value the asset already has. The test then moves to K2, so the
    // value checked below cannot be there by chance.
    EXPECT_EQ(m_assets->taKlasifikace.FieldByName(u"Klasifikace"_s)->AsString(), u"K1"_s);
    ASSERT_TRUE(m_assets->taKlasifikace.Locate(u"Klasifikace"_s, u"K2"_s));
    // The double click makes the choice: it writes the code to the asset, lets the name calculated
    // from it follow, and closes the register, whose pointer must then be null.
    fmJKlasifikace->GridDoubleClicked();
    Flush();
    EXPECT_EQ(m_assets->taDrobMaj.FieldByName(u"Klasifikace"_s)->AsString(), u"K2"_s);
    EXPECT_EQ(m_assets->taDrobMaj.FieldByName(u"caKlasifikaceNazev"_s)->AsString(), u"Třída K2"_s);
    EXPECT_FALSE(fmJKlasifikace);
    // The picked value was only needed for the checks, so the change is dropped instead of being
    // stored.
    m_assets->taDrobMaj.Cancel();
}

// Covers four runs of the repetition: refused for its dates, interrupted by Esc, declined at the
// question, and refused because the pattern row is in edit.
TEST_P(SmallAndLeasedAssetWindows, RepeatingACalendarRowStopsOnEscAfterTheCopyUnderWay)
{
    // The VAT period limits the dates a copy may have. From the pattern of 15.04.2008, 20 monthly
    // copies would still fit, the last on 15.12.2009.
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 1, 1), QDate(2009, 12, 31)});
    AddLease(u"L1"_s);
    AddInstalment(u"L1"_s, 1, QDate(2008, 4, 15), 1000);
    m_assets->taLeasing.Refresh();
    TfmJLeasMaj* form = Open(u"miJLeasingovyMajetek"_s, fmJLeasMaj);
    ASSERT_NE(form, nullptr);
    Activate(form);
    ASSERT_TRUE(m_assets->taLeasing.Locate(u"InvCislo"_s, u"L1"_s));
    form->TabSet1()->setCurrentIndex(1);
    Flush();
    TFTable& k = m_assets->taSplatKal;
    ASSERT_TRUE(k.Locate(u"PorCislo"_s, 1));
    TAnsweredBoxes boxes;
    // Arms the answer to the recurrence dialog, so it has to be called before RepeatSplatKal,
    // which opens it. Only the number of copies is set; the monthly step is what the dialog offers
    // untouched. The count is captured by value because the handler runs after this lambda has
    // returned.
    const auto askMonthly = [](int count) {
        shell::test::WhenModal([count](QWidget* modal) {
            auto* ask = dynamic_cast<ledger::TfmAskRecurrence*>(modal);
            ASSERT_NE(ask, nullptr);
            ask->rbCount->setChecked(true);
            ask->seCount->setValue(count);
            ask->btOK->click();
        });
    };

    // Beyond the VAT period: refused before anything is made.
    askMonthly(24);
    boxes.answers = {IDYES};
    form->RepeatSplatKal();
    EXPECT_EQ(boxes.texts,
              (QStringList{u"Vytvořit nové záznamy (24) podle aktuálního záznamu a zadaného opakovaní?"_s,
                           u"Datum některého záznamu je mimo zpracovávané období DPH (01.01.2008 - 31.12.2009).\r\n"
                           u"Zadejte znovu způsob a rozsah opakování záznamu."_s}));
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L1"_s), 1);

    // Ten monthly copies; Esc arrives once the fifth is stored.
    askMonthly(10);
    boxes.texts.clear();
    boxes.answers = {IDYES};
    QString status;
    bool barShown = false;
    QTimer watch;
    // An interval of zero fires whenever events are processed. The watch therefore depends on the
    // repetition letting events through between its copies, which is also what lets a real key
    // press in.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Six rows are the pattern and five copies. Until then the watch just returns and is
        // called again.
        if (!form->Repeating() || Rows(u"JSPLKAL.DB"_s, u"L1"_s) < 6)
            return;
        // The status text and the progress bar belong to the running repetition, so they are read
        // here; after it the bar is expected to be hidden again.
        status = form->StatusBar1()->LastPanelText();
        barShown = form->ProgressBar1()->isVisible();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key at once, while the copying is under way, so the request to
        // stop is in place before the next copy.
        QCoreApplication::sendEvent(form->FDBGridSplatKal(), &esc);
        watch.stop();
    });
    watch.start();
    form->RepeatSplatKal();
    // Ten copies were asked for and five exist, which leaves 1 + 5 rows: the copies made before
    // Esc are kept, and none is started after it.
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L1"_s), 6) << boxes.texts.join(u'\n').toStdString();
    // The new copies are left marked in the grid, without the pattern row.
    EXPECT_EQ(k.MarkedRows().Count(), 5);
    EXPECT_EQ(status, u"Probíhá vytváření opakovaných záznamů. Lze přerušit klávesou Esc."_s);
    EXPECT_TRUE(barShown);
    EXPECT_FALSE(form->ProgressBar1()->isVisible());
    EXPECT_FALSE(form->Repeating());
    EXPECT_EQ(boxes.texts.last(), u"Vytváření opakovaných záznamů bylo přerušeno uživatelem"_s);
    EXPECT_EQ(CountRows(u"JSPLKAL.DB"_s, u"\"InvCislo\" = ? and \"PorCislo\" between 2 and 6 and \"Castka\" = ?"_s,
                        {u"L1"_s, 1000.0}),
              5);
    // The fifth copy has the number 6 and the date five months after 15.04.2008, so 15.09.2008.
    EXPECT_EQ(CountRows(u"JSPLKAL.DB"_s, u"\"InvCislo\" = ? and \"Datum\" = ?"_s, {u"L1"_s, QDate(2008, 9, 15)}), 1);

    // Answered No: nothing is made; a row in edit is no pattern.
    askMonthly(2);
    boxes.texts.clear();
    boxes.answers = {IDNO};
    form->RepeatSplatKal();
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L1"_s), 6);
    // A row in edit may hold values not yet stored, so it is refused with a message, and before
    // the recurrence dialog is opened: no answer to one is prepared here.
    k.Edit();
    boxes.texts.clear();
    form->RepeatSplatKal();
    EXPECT_EQ(boxes.texts,
              QStringList{u"Opakovaný záznam lze vytvořit jen podle nějakého již zadaného a uloženého záznamu."_s});
    k.Cancel();
}

// The steps build on each other: the edit begun for the second one is still open in the third, and
// the costs generated there are the ones the last step expects to find untouched.
TEST_P(SmallAndLeasedAssetWindows, TheTaxCostsAreGeneratedAfterTheQuestions)
{
    AddLease(u"L1"_s, QDate(2008, 3, 10), 36, 36000);
    m_assets->taLeasing.Refresh();
    TfmJLeasMaj* form = Open(u"miJLeasingovyMajetek"_s, fmJLeasMaj);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(m_assets->taLeasing.Locate(u"InvCislo"_s, u"L1"_s));
    TAnsweredBoxes boxes;

    // Answered No: nothing.
    boxes.answers = {IDNO};
    form->CreateDanNakl();
    EXPECT_EQ(boxes.texts, QStringList{u"Chcete vygenerovat daňové náklady?"_s});
    EXPECT_TRUE(TaxCosts(u"L1"_s).isEmpty());

    // The leased asset in edit and not to be stored: refused, nothing written.
    TFTable& leasing = m_assets->taLeasing;
    leasing.Edit();
    leasing.FieldByName(u"Nazev"_s)->SetAsString(u"Dodávka"_s);
    boxes.texts.clear();
    // Yes to the generation, No to storing the lease. The two messages that follow have no answer
    // listed and take their default button.
    boxes.answers = {IDYES, IDNO};
    form->CreateDanNakl();
    EXPECT_EQ(boxes.texts,
              (QStringList{u"Chcete vygenerovat daňové náklady?"_s,
                           u"Před vytvořením daňových nákladů je třeba uložit záznam leasingového majetku. Chcete jej "
                           u"uložit?"_s,
                           u"Před vytvořením daňových nákladů je třeba uložit záznam leasingového majetku. Uložte "
                           u"záznam a pak spusťte vytvoření daňových nákladů znovu."_s,
                           u"Generování daňových nákladů nebylo možné dokončit. Zkontrolujte záznamy v záložce Daňové "
                           u"náklady, zavřete a znovu otevřete formulář leasingového majetku a zkuste vytvořit daňové "
                           u"náklady znovu."_s}));
    EXPECT_TRUE(TaxCosts(u"L1"_s).isEmpty());

    // Stored on the question, then generated.
    boxes.texts.clear();
    // The lease is still in edit with the new name, so the same two questions come again; this
    // time the second Yes stores it and the generation goes on.
    boxes.answers = {IDYES, IDYES};
    form->CreateDanNakl();
    EXPECT_EQ(boxes.texts.last(),
              u"Generování daňových nákladů bylo dokončeno, můžete je zkontrolovat v záložce Daňové náklady."_s);
    EXPECT_EQ(leasing.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(CountRows(u"JLEASING.DB"_s, u"\"Nazev\" = ?"_s, {u"Dodávka"_s}), 1);
    // The rent of 36 000 over 36 months is 1 000 a month, and March 2008 counts as a whole month.
    // That gives 10 months in 2008, 12 in 2009 and in 2010, and the last 2 in 2011, together 36
    // 000, each posted on 31 December.
    EXPECT_EQ(TaxCosts(u"L1"_s),
              (QStringList{u"31.12.2008|10000|518200|518300"_s, u"31.12.2009|12000|518200|518300"_s,
                           u"31.12.2010|12000|518200|518300"_s, u"31.12.2011|2000|518200|518300"_s}));
    // The image of the tax costs tab has changed to the one for a tab with rows.
    EXPECT_EQ(form->GetTabImageIndex(2), 6);

    // No months: the refusal and the closing warning.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JLEASING.DB"_s), {u"PocMesicuLeasingu"_s}, {0},
                                          db::SqlBuilder::equals({u"InvCislo"_s}, {u"L1"_s})));
    leasing.Refresh();
    boxes.texts.clear();
    boxes.answers = {IDYES};
    form->CreateDanNakl();
    // Three boxes: the question, the reason for the refusal and the closing warning. The lease is
    // not in edit here, so nothing is asked about storing it.
    ASSERT_EQ(boxes.texts.size(), 3);
    EXPECT_EQ(boxes.texts.at(1), u"Pro výpočet leasingových nákladů zadejte počet měsíců trvání leasingu."_s);
    // The four costs of the earlier run are still there: a refused generation does not delete what
    // it cannot replace.
    EXPECT_EQ(TaxCosts(u"L1"_s).size(), 4);
}

// Creates the runs of each TEST_P above for both database engines; without it GoogleTest would
// have no parameters to run them with. The label test is a plain TEST and runs once.
PELORN_DATA_BOTH_ENGINES(SmallAndLeasedAssetWindows);

}  // namespace
}  // namespace pelorn::assets::test
