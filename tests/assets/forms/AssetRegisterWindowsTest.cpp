// The two register windows of the fixed assets offscreen, on both engines:
// "Klasifikace" and "Odpisové sazby" open from their commands, show their
// columns, store what is typed, and refuse what the data module refuses.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJAgendas.h"
#include "assets/data/QJWindowHooks.h"
#include "assets/forms/QFJKlasifikace.h"
#include "assets/forms/QFJOdpSazby.h"
#include "assets/forms/QFJParametry.h"
#include "assets/forms/QJFormCommands.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QFirmaIdentity.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// A fixed company for the fixture. Rights are recorded under FirmaId(), so the number given to
// SetRight must be the one this object returns while it is the current company.
class TTestFirma : public data::TFirmaIdentity {
public:
    int FirmaId() const override { return 7; }
    int RightsKind() const override { return 0; }
};

// Builds a general data module on top of the asset fixture, because the rates belong to that
// module while the classification belongs to the asset module. The fixture owns everything it
// hands out through globals, so TearDown has to clear those globals itself.
class AssetRegisterWindows : public AssetsTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        AssetsTest::SetUp();
        // A skip or a fatal failure in the base class only returns from the base's SetUp, so it
        // has to be tested here before anything is built on databases that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CreateCheckLists();
        // The fixture owns the module and data::dmG merely points to it. The global is set before
        // dmGCreate and goes back to null in TearDown.
        m_dmG = std::make_unique<data::TdmG>();
        data::dmG = m_dmG.get();
        QString error;
        // The general module opens the station's registers too.
        m_registers = data::test::OpenGeneralLocalWithRegisters(path(u"registers/PelornGL.db"_s));
        // The module is given a bare pointer to this database, so m_registers has to outlive the
        // module's use of it. TearDown therefore releases it after m_dmG.
        ASSERT_NE(m_registers, nullptr);
        ASSERT_TRUE(m_dmG->dmGCreate(m_registers.get(), &programDb(), error)) << error.toStdString();
        data::CurrentUser->SetFirmaAccess(m_firma.FirmaId(), true);
        // Grants the right to every agenda of the module for this one company, which is made
        // current straight afterwards. Tests that need a refusal withdraw a right themselves.
        for (const TJAgenda& agenda : AssetAgendas())
            data::CurrentUser->SetRight(m_firma.FirmaId(), agenda.Def.Entity, true, data::RightFull);
        data::SetCurrentFirma(&m_firma);
        m_main = std::make_unique<shell::test::TFakeMain>();
        RegisterAssetsFormsCommands();
    }
    // Takes things down from the windows to the data: windows first, then commands, the company,
    // the general module and its registers. It also runs after a SetUp that returned early, so it
    // must cope with members that were never filled.
    void TearDown() override
    {
        // The casts give both windows one type for the list. A window that is closed, or was never
        // opened, comes through the cast as null and is passed over.
        for (ledger::TfmLRegister* form : {static_cast<ledger::TfmLRegister*>(fmJKlasifikace.data()),
                                           static_cast<ledger::TfmLRegister*>(fmJOdpSazby.data())})
            if (form) {
                // A test that stopped half-way can leave a row in edit or insert. It is cancelled
                // here so that the window is freed with its data sets back in browse and no
                // half-typed row pending.
                for (dataset::TDataSource* source : form->DataSources())
                    if (source->DataSet()->State() != dataset::TDataSetState::dsBrowse)
                        source->DataSet()->Cancel();
                shell::FreeForm(form);
            }
        Flush();
        m_main.reset();
        UnregisterAssetsFormsCommands();
        data::SetCurrentFirma(nullptr);
        // Null when SetUp returned before creating the module, for example after a skip.
        if (m_dmG) {
            m_dmG->CloseData();
            m_dmG.reset();
        }
        data::dmG = nullptr;
        data::FreeCheckLists();
        m_registers.reset();
        AssetsTest::TearDown();
    }
    // Opens a window the way the menu does, through its registered command. The QPointer comes by
    // reference and is read only after the handler has run, so the result is the window the
    // handler made, or null. The EXPECT does not stop the test, which is why callers assert the
    // result.
    template <class T>
    T* Open(const QString& command, QPointer<T>& form)
    {
        shell::TMainCommandHandler handler = shell::FindMainCommand(command);
        EXPECT_TRUE(handler) << command.toStdString();
        if (handler)
            handler();
        Flush();
        return form.data();
    }

    // The rates window shown and active, its grid focused on Field's column.
    TFDBGrid* ShowRatesGrid(TfmJOdpSazby* form, const QString& field)
    {
        // Simulated keys are later sent to QApplication::focusWidget(), which needs an active
        // window. The result of the wait is dropped, so a timeout does not fail at this point but
        // in the checks that follow.
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
        form->ShowAndActivate();
        Flush();
        TFDBGrid* grid = form->FDBGrid1();
        grid->setFocus();
        // A column may have no field and is then skipped. When no column carries the wanted field,
        // the selection stays where it was.
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == field)
                grid->SetSelectedIndex(c);
        Flush();
        return grid;
    }
    // Counts by SQL in the table itself and not through the data set, so a new row that is only
    // being typed is not counted.
    int StoredRates()
    {
        return programDb()
            .scalar(u"select count(*) from "_s + db::quoteIdentifier(programDb().requireTable(u"GODPSAZ.DB"_s)))
            .toInt();
    }

    TTestFirma m_firma;
    std::unique_ptr<db::Database> m_registers;
    std::unique_ptr<data::TdmG> m_dmG;
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// Every column the two registers show has its Czech label in the shipped
// field descriptions (without one the grid shows the field's name).
TEST(AssetRegisterLabels, EveryShownColumnIsDescribed)
{
    // Maps "table.field" to its label, for example "JKLASIF.DB.Nazev". The label is the fifth
    // value of a row, so rows with four values or fewer are left out. If both files describe the
    // same field, the second one read wins.
    QHash<QString, QString> labels;
    for (const QString& file : {u"GZFields.csv"_s, u"LZFields.csv"_s})
        for (const QStringList& row : data::ReadShippedRegister(file))
            if (row.size() > 4)
                labels.insert(row.at(0) + u'.' + row.at(1), row.at(4));
    const struct {
        const char* table;
        QStringList fields;
    } shown[] = {
        {"JKLASIF.DB", {u"Klasifikace"_s, u"Nazev"_s}},
        {"GODPSAZ.DB",
         {u"DatumOd"_s, u"OdpSkupina"_s, u"Nazev"_s, u"DobaOdepisovani"_s, u"SazbaPrvniRok"_s, u"SazbaDalsiRoky"_s,
          u"SazbaZvysenaCena"_s, u"KoefPrvniRok"_s, u"KoefDalsiRoky"_s, u"KoefZvysCena"_s}},
    };
    for (const auto& t : shown)
        for (const QString& field : t.fields) {
            // A field with no description gives an empty string here, so a missing row and a blank
            // label fail alike.
            const QString label = labels.value(QString::fromLatin1(t.table) + u'.' + field);
            EXPECT_FALSE(label.isEmpty()) << t.table << " " << field.toStdString();
        }
}

// One code is in use by an asset and a second one is added through the window's data set. The used
// one must then refuse deletion, and the table is counted again to show that nothing went.
TEST_P(AssetRegisterWindows, TheClassificationRegisterStoresAndKeepsTheCodesAssetsUse)
{
    AddAsset(u"M1"_s);
    Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {u"STROJE"_s, u"Stroje"_s});
    // The update has no condition, so every asset gets the code; M1 is the one added here. It goes
    // past the data set, and the refresh after it lets the open data set see the inserted code.
    m_shared->exec(
        u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s)) + u" set \"Klasifikace\" = ?"_s,
        {u"STROJE"_s});
    m_assets->taKlasifikace.Refresh();
    TfmJKlasifikace* form = Open(u"miJKlasifikace"_s, fmJKlasifikace);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Klasifikace"_s);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(8110));
    EXPECT_EQ(form->VisibleColumnFields(form->FDBGrid1()), (QStringList{u"Klasifikace"_s, u"Nazev"_s}));
    dataset::TDataSet* table = form->MainDataSet();
    ASSERT_EQ(table, &m_assets->taKlasifikace);
    table->Append();
    table->FieldByName(u"Klasifikace"_s)->SetValue(u"VOZY"_s);
    table->FieldByName(u"Nazev"_s)->SetValue(u"Dopravní prostředky"_s);
    table->Post();
    EXPECT_EQ(CountRows(u"JKLASIF.DB"_s), 2);
    // Post left the cursor on the new code VOZY, which no asset uses. Delete works on the current
    // row, so the cursor must first move to STROJE for the refusal to be the one under test.
    ASSERT_TRUE(table->Locate(u"Klasifikace"_s, u"STROJE"_s));
    EXPECT_THROW(table->Delete(), dataset::ERefused);
    EXPECT_EQ(CountRows(u"JKLASIF.DB"_s), 2);
    // No asset card window is open: the card rules' hooks answer no window.
    ASSERT_NE(AssetWindowHooks(), nullptr);
    EXPECT_FALSE(AssetWindowExists(TAssetWindow::Majetek));
    shell::test::SaveScreenshot(form->FormWindow(), u"assets-klasifikace"_s);
}

// Tries the same change of a name twice, first with the right withdrawn and then with it granted,
// and finally reads the name back by SQL to see that it reached the table.
TEST_P(AssetRegisterWindows, TheRateRegisterShowsItsColumnsAndStoresOnlyWithItsRight)
{
    AddRates(QDate(2008, 1, 1), u"1"_s, 0, u"Skupina 1"_s, 3, 20, 40, 33.3, 3, 4, 3);
    data::dmG->taOdpSazby.Refresh();
    TfmJOdpSazby* form = Open(u"miJOdpSazby"_s, fmJOdpSazby);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Odpisové sazby"_s);
    EXPECT_EQ(form->VisibleColumnFields(form->FDBGrid1()),
              (QStringList{u"DatumOd"_s, u"OdpSkupina"_s, u"Nazev"_s, u"DobaOdepisovani"_s, u"SazbaPrvniRok"_s,
                           u"SazbaDalsiRoky"_s, u"SazbaZvysenaCena"_s, u"KoefPrvniRok"_s, u"KoefDalsiRoky"_s,
                           u"KoefZvysCena"_s}));
    dataset::TDataSet* table = form->MainDataSet();
    ASSERT_EQ(table, &data::dmG->taOdpSazby);
    EXPECT_EQ(table->RecordCount(), 1);
    // Without the register's right the rates are read, not changed.
    data::CurrentUser->SetRight(data::FirmaAll, 7250, false, data::RightFull);
    // The three calls stand together because the test does not fix which of them refuses; a
    // refusal at Edit, at the assignment or at Post passes equally.
    EXPECT_THROW(
        {
            table->Edit();
            table->FieldByName(u"Nazev"_s)->SetValue(u"Jiná"_s);
            table->Post();
        },
        dataset::ERefused);
    // If the refusal came after Edit had succeeded, the row is still in edit. Cancelling drops the
    // refused name before the permitted change begins.
    if (table->State() != dataset::TDataSetState::dsBrowse)
        table->Cancel();
    data::CurrentUser->SetRight(data::FirmaAll, 7250, true, data::RightFull);
    table->Edit();
    table->FieldByName(u"Nazev"_s)->SetValue(u"Skupina 1 (2008)"_s);
    table->Post();
    EXPECT_EQ(programDb()
                  .scalar(u"select \"Nazev\" from "_s + db::quoteIdentifier(programDb().requireTable(u"GODPSAZ.DB"_s)))
                  .toString(),
              u"Skupina 1 (2008)"_s);
    shell::test::SaveScreenshot(form->FormWindow(), u"assets-odpisove-sazby"_s);
}

// A double-click on a cell and a typed key: the rate goes into edit at the
// first key (the save command follows it), not only when the cell is left.
TEST_P(AssetRegisterWindows, TypingIntoARateCellPutsTheRateIntoEditAtTheFirstKey)
{
    AddRates(QDate(2008, 1, 1), u"1"_s, 0, u"Skupina 1"_s, 3, 20, 40, 33.3, 3, 4, 3);
    data::dmG->taOdpSazby.Refresh();
    TfmJOdpSazby* form = Open(u"miJOdpSazby"_s, fmJOdpSazby);
    ASSERT_NE(form, nullptr);
    shell::test::TRecordingBoxes boxes;
    data::CurrentUser->SetRight(data::FirmaAll, 7250, true, data::RightFull);
    TFDBGrid* grid = ShowRatesGrid(form, u"Nazev"_s);
    dataset::TDataSet& table = data::dmG->taOdpSazby;
    const QRect cell = grid->visualRect(grid->currentIndex());
    // The double-click alone must leave the data set in browse. Only the key after it may start
    // the edit, otherwise the check at the first key would prove nothing.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(table.State(), dataset::TDataSetState::dsBrowse);
    // The key goes to the grid, which opens the cell editor and passes the character on. The
    // editor then holds just "x" and not the old name, so with "yz" typed into it the stored name
    // becomes "xyz".
    QTest::keyClick(grid, Qt::Key_X);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the cell editor opens on the key";
    EXPECT_EQ(editor->text(), u"x"_s);
    EXPECT_EQ(table.State(), dataset::TDataSetState::dsEdit) << "in edit at the first key";
    QTest::keyClicks(editor, u"yz"_s);
    // Ctrl+Enter in the editor stores the whole row, as the return to browse and the SQL read
    // below show.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(table.State(), dataset::TDataSetState::dsBrowse) << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(programDb()
                  .scalar(u"select \"Nazev\" from "_s + db::quoteIdentifier(programDb().requireTable(u"GODPSAZ.DB"_s)))
                  .toString(),
              u"xyz"_s);

    // Without the register's right the first key is refused: the cell keeps
    // its text and the rate stays unchanged.
    data::CurrentUser->SetRight(data::FirmaAll, 7250, false, data::RightFull);
    boxes.Texts.clear();
    // The key has to start from the grid again, as the first one did, so that it is once more a
    // first key on a cell with no editor open.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Q);
    EXPECT_EQ(table.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_FALSE(boxes.Texts.isEmpty()) << "the refusal is shown";
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the editor closed";
    EXPECT_EQ(table.FieldByName(u"Nazev"_s)->AsString(), u"xyz"_s);
    data::CurrentUser->SetRight(data::FirmaAll, 7250, true, data::RightFull);
}

// A new rate whose typed date was refused: Esc takes the typed text back and
// then the new row, never closes the window with the row stored.
TEST_P(AssetRegisterWindows, EscAfterARefusedCellValueCancelsTheNewRate)
{
    // This is the only stored rate, so a count of 1 at the end means that the new row was never
    // written.
    AddRates(QDate(2008, 1, 1), u"1"_s, 0, u"Skupina 1"_s, 3, 20, 40, 33.3, 3, 4, 3);
    data::dmG->taOdpSazby.Refresh();
    TfmJOdpSazby* form = Open(u"miJOdpSazby"_s, fmJOdpSazby);
    ASSERT_NE(form, nullptr);
    shell::test::TRecordingBoxes boxes;
    data::CurrentUser->SetRight(data::FirmaAll, 7250, true, data::RightFull);
    TFDBGrid* grid = ShowRatesGrid(form, u"DatumOd"_s);
    dataset::TDataSet& table = data::dmG->taOdpSazby;
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(table.State(), dataset::TDataSetState::dsInsert) << boxes.Texts.join(u'|').toStdString();
    // The selection is put on the first shown column of the new row, and the next line makes sure
    // that this is the date, since "xx" is refused only in a field that cannot take such text.
    grid->SetSelectedIndex(grid->FirstShownColumn());
    ASSERT_EQ(grid->SelectedField()->FieldName(), u"DatumOd"_s);
    QTest::keyClicks(grid, u"xx"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(boxes.Texts.isEmpty()) << "the date is refused";
    // Emptied so that the later check sees only messages raised by Esc itself.
    boxes.Texts.clear();
    // Two presses are expected: one for the typed text, one for the row. The loop also ends if the
    // window goes away, and the focused widget is asked for anew each time because focus can move
    // from the cell editor back to the grid.
    for (int press = 0; press < 2 && fmJOdpSazby; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        Flush();
    }
    // Must stop the test on failure, because the grid used below belongs to this window and would
    // be gone with it.
    ASSERT_TRUE(fmJOdpSazby) << "Esc closed the window: " << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(table.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(StoredRates(), 1) << "the new row is not stored";
    QTest::keyClick(grid, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(fmJOdpSazby) << "a third Esc closes the window";
    EXPECT_EQ(StoredRates(), 1);
}

// Saves the page three times: untouched, with a series missing from the list, and with one that is
// in it. The series is typed in small letters and compared in capitals, so "xx" is reported as XX
// and "maj" is stored as MAJ.
TEST_P(AssetRegisterWindows, TheSettingsPageStoresItsRowAndRefusesAnUnknownSeries)
{
    EXPECT_TRUE(company::FirmaSettingsPageNames().contains(u"tsMajetek"_s));
    // The one series in the list that the page can accept in this test.
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s}, {u"MAJ"_s, u"Majetek"_s});
    // The right to change the company settings is granted both under FirmaAll and under the
    // company's own number.
    for (int firmaId : {data::FirmaAll, m_firma.FirmaId()})
        data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
    TfmJParametry page;
    EXPECT_EQ(page.PageCaption(), u"Majetek"_s);
    page.LoadPage();
    auto* series = qobject_cast<QLineEdit*>(page.Control(u"DoklRadaUcMaj"_s));
    ASSERT_NE(series, nullptr);
    QString reason;
    EXPECT_TRUE(page.SavePage(reason)) << "a page left as it was stores nothing";
    series->setText(u"xx"_s);
    EXPECT_FALSE(page.SavePage(reason));
    EXPECT_EQ(reason,
              u"Dokladová řada XX není v seznamu dokladových řad. Opravte řadu nebo ji doplňte do seznamu "
              u"dokladových řad."_s);
    series->setText(u"maj"_s);
    EXPECT_TRUE(page.SavePage(reason)) << reason.toStdString();
    EXPECT_EQ(
        Scalar(u"select \"DoklRadaUcMaj\" from "_s + db::quoteIdentifier(m_shared->requireTable(u"JPARAMMAJ.DB"_s)))
            .toString(),
        u"MAJ"_s);
    // Loading again fills the same edit, so the pointer taken earlier is still good and now shows
    // the stored capitals in place of the typed "maj".
    page.LoadPage();
    EXPECT_EQ(series->text(), u"MAJ"_s);
}

// Both registers come back at the next start when they were open at the
// exit, are found and opened by their class through the module's
// dispatcher, and stay closed without a company.
TEST_P(AssetRegisterWindows, TheRegistersReopenAtTheNextStartAndAreFoundByTheirClass)
{
    // The window is given as a function because the global pointer changes during the test; a
    // value taken when the table is built would stay null.
    struct TCase {
        const char* className;
        std::function<shell::TfmAbs*()> window;
    };
    const TCase cases[] = {
        {"TfmJKlasifikace", [] { return static_cast<shell::TfmAbs*>(fmJKlasifikace.data()); }},
        {"TfmJOdpSazby", [] { return static_cast<shell::TfmAbs*>(fmJOdpSazby.data()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.className);
        const QString className = QString::fromLatin1(c.className);
        // Each class gets its own settings file, so the start-up mark written for the first
        // register cannot reopen it during the second round.
        shell::test::TTestIni file;
        TExIniFile ini(file.FileName());
        RestoreJForms(ini);
        Flush();
        EXPECT_EQ(c.window(), nullptr) << "not open at the last exit";
        ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), className, true);
        // The mark stays in the file while no company is open. The next restore reads the same
        // file with the company back, so the company is the only difference between the two calls.
        data::SetCurrentFirma(nullptr);
        RestoreJForms(ini);
        Flush();
        EXPECT_EQ(c.window(), nullptr) << "no company";
        data::SetCurrentFirma(&m_firma);
        RestoreJForms(ini);
        Flush();
        shell::TfmAbs* form = c.window();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(shell::FindModuleFormByClassName(className, false), form);
        shell::FreeForm(form);
        Flush();
        // With false the dispatcher only looks for an existing window. Null here shows that the
        // freed window is no longer found and that asking did not create another.
        EXPECT_EQ(shell::FindModuleFormByClassName(className, false), nullptr);
        shell::TfmAbs* opened = shell::FindModuleFormByClassName(className, true);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened, c.window());
        shell::FreeForm(c.window());
        Flush();
    }
    // Even when asked to open, a class that nobody knows gives null.
    EXPECT_EQ(shell::FindModuleFormByClassName(u"TfmJNeznamy"_s, true), nullptr);
}

// TEST_P cases run only once they are instantiated, which this does for both database engines. The
// label test above is a plain TEST and needs no engine.
PELORN_DATA_BOTH_ENGINES(AssetRegisterWindows);

}  // namespace
}  // namespace pelorn::assets::test
