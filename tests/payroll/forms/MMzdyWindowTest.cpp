// The monthly wages window: its list and the eight detail tables of a wage
// on the lower tabs, the panels of the wage, the absence detail, the
// commands of its local menu and the main-wage picker "Vyberte mzdu".
#include "data/QAccessEntities.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QFirmaIdentity.h"
#include "data/QReportsIni.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFAskValue.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFColors.h"
#include "framework/QFormServices.h"
#include "framework/QGridViews.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/forms/MWindowCaptions.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/forms/EMMzdy.h"
#include "payroll/forms/EMSelMz.h"
#include "payroll/forms/QMFormsCommands.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/SqlBuilder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using shell::test::Flush;
using shell::test::SaveScreenshot;

// Records the boxes and answers every question Yes (others OK).
class TYesBoxes : public TMsgBoxHandler {
public:
    // Installs itself as the handler and keeps the one before it, which the destructor puts back.
    // Nested handlers must therefore be destroyed in the reverse order of their making.
    TYesBoxes() { m_previous = SetMsgBoxHandler(this); }
    ~TYesBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString&, const QString& text, int flags) override
    {
        Texts << text;
        const QList<int> buttons = MsgBoxButtons(flags);
        // A box with a Yes button gets Yes; one without it gets its default button, so a plain
        // message is closed as well.
        return buttons.contains(IDYES) ? IDYES : MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList Texts;

private:
    TMsgBoxHandler* m_previous = nullptr;
};

// A fixed company identity, made the current one while the windows are restored from the settings.
class TWageFirma : public data::TFirmaIdentity {
public:
    int FirmaId() const override { return 7; }
    int RightsKind() const override { return 0; }
};

class MMzdyWindow : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The company's wages must exist first, since the detail rows below point to wage 3
        // through KlicMzdy.
        FillCompany();
        // The March wage of NOV1 has rows in several detail tables.
        Insert(u"MPRIPL.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"Nazev"_s, u"Hod"_s, u"Sazba"_s},
               {11, 3, u"P1"_s, u"Přesčas"_s, 4.0, 25.0});
        Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s}, {12, 3, u"Spoření"_s, 500.0});
        Insert(u"MVYKAZ.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Datum"_s, u"Mnozstvi"_s, u"Sazba"_s},
               {13, 3, QDate(2008, 3, 5), 10.0, 12.5});
        Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"Nazev"_s, u"DatumOd"_s, u"DatumDo"_s},
               {14, 3, u"A1"_s, u"Nemoc"_s, QDate(2008, 3, 10), QDate(2008, 3, 14)});
        // The totals match two of the rows: the deduction of 500, and piece work of 10 × 12.5 =
        // 125. The supplement row of 4 × 25 = 100 gets no total in the wage here, and the test of
        // the tab images builds on that difference.
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"Srazky"_s, u"UkolovaMzda"_s}, {500.0, 125.0});
        // The rows were written to the tables of the database, so the data sets already open have
        // to read them again.
        for (TFTable* t : m_payroll->Tables())
            if (t->Active())
                t->Refresh();
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        RegisterPayrollFormsCommands();
        m_boxes = std::make_unique<TYesBoxes>();
    }
    void TearDown() override
    {
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<shell::TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterPayrollFormsCommands();
        }
        // The creation routine belongs to the class and outlives the window. It is cleared after
        // each test because one test sets a lambda that refers to its own local counter.
        TfmMMzdy::SetPeriodCreation({});
        m_boxes.reset();
        m_main.reset();
        PayrollTest::TearDown();
    }
    // The module made again with concurrent employments on.
    void WithConcurrentEmployments()
    {
        // The parameter is on only while the module is constructed and is put back straight after.
        // SoubehEnabled still being true at the end shows that the module keeps what it read then.
        // The old module is destroyed before the new one is made, so this has to be called before
        // a window is opened or a table reference taken.
        data::PrgParam->SetSoubehMezd(true);
        m_payroll.reset();
        m_payroll = std::make_unique<TdmM>(*m_ledger);
        data::PrgParam->SetSoubehMezd(false);
        QString error;
        ASSERT_TRUE(m_payroll->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        m_payroll->SetTableConfirmations(false, false);
        ASSERT_TRUE(m_payroll->SoubehEnabled());
    }
    // Opens the window and then moves the wage table to the given key, so the window follows the
    // cursor as it would for a user. It returns null when no window came up, which is why the
    // tests assert the result first.
    TfmMMzdy* Open(int klic)
    {
        EXPECT_FALSE(ShowMMzdyForm());
        Flush();
        TfmMMzdy* window = fmMMzdy.data();
        if (window) {
            EXPECT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, klic));
        }
        Flush();
        return window;
    }
    // Asks the module on each call, because WithConcurrentEmployments replaces it and a stored
    // reference would dangle.
    TFTable& Mzdy() { return m_payroll->taMzdy; }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TYesBoxes> m_boxes;
};

// Every lower tab shows its grid with the columns of its table, the
// absence page its list or its detail, and the wage's four panels.
TEST_P(MMzdyWindow, EveryTabPanelAndTheAbsenceDetailOfAWageWithRows)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Měsíční mzdy"_s);
    EXPECT_EQ(window->AccessEntity(), data::FindAccessEntity(data::EntityMesicniMzdy));
    EXPECT_EQ(window->MainDataSet(), &Mzdy());
    EXPECT_EQ(window->GetReportGroup(), u"MesMzdyZakladni"_s);
    // The list's columns as far as the wage has their fields.
    QStringList list;
    // The order counts too: the grid must show the fields it has in this sequence.
    for (const QString& f : {u"Rok"_s, u"Mesic"_s, u"Prac"_s, u"Prijmeni"_s, u"KrestniJmeno"_s, u"CaCelMzdaHMU"_s,
                             u"CaHrubaMzda"_s, u"CaCistaMzda"_s, u"Poznamka"_s})
        if (Mzdy().FindField(f))
            list << f;
    EXPECT_EQ(shell::GridColumnFields(window->FDBGrid1()), list);
    SaveScreenshot(window, u"MMzdy-Seznam"_s);

    // For each tab, the rows expected for wage 3 and the field of the first column. Supplements,
    // deductions, piece work and absences have the one row that SetUp inserts; the row of
    // tabSlozky is not among those.
    const struct {
        int tab;
        int rows;
        const char* firstColumn;
        const char* shot;
    } tabs[] = {
        {TfmMMzdy::tabVykaz, 1, "Datum", "MMzdy-Vykaz"},
        {TfmMMzdy::tabPripl, 1, "Skladba", "MMzdy-Priplatky"},
        {TfmMMzdy::tabNahr, 0, "Skladba", "MMzdy-Nahrady"},
        {TfmMMzdy::tabSlozky, 1, "Skladba", "MMzdy-Slozky"},
        {TfmMMzdy::tabNezdC, 0, "Typ", "MMzdy-Slevy"},
        {TfmMMzdy::tabSrazky, 1, "Nazev", "MMzdy-Srazky"},
        {TfmMMzdy::tabNeodpr, 1, "Skladba", "MMzdy-Nepritomnost"},
        {TfmMMzdy::tabDavky, 0, "Nazev", "MMzdy-Davky"},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.shot);
        window->TabSet1()->setCurrentIndex(t.tab);
        Flush();
        TFDBGrid* grid = window->GridOfTab(t.tab);
        EXPECT_TRUE(grid->isVisible());
        // Checks the other tabs as well, so a grid left visible from the tab before is caught.
        for (int other = 0; other < TfmMMzdy::kTabCount; ++other)
            if (other != t.tab) {
                EXPECT_FALSE(window->GridOfTab(other)->isVisible()) << other;
            }
        EXPECT_EQ(window->Panel(u"paNeodpr"_s)->isVisible(), t.tab == TfmMMzdy::tabNeodpr);
        EXPECT_EQ(grid->model()->rowCount(), t.rows);
        // Stops here when the grid has no columns, because first() must not be called on an empty
        // list.
        ASSERT_FALSE(shell::GridColumnFields(grid).isEmpty());
        EXPECT_EQ(shell::GridColumnFields(grid).first(), QString::fromLatin1(t.firstColumn));
        SaveScreenshot(window, QString::fromLatin1(t.shot));
    }
    // The absences: their detail and back to their list.
    window->TabSet1()->setCurrentIndex(TfmMMzdy::tabNeodpr);
    // Index 1 of the inner bar is the detail of the absence and 0 its list. The two exclude each
    // other, so the grid must be hidden while the detail shows.
    window->tsNeodpr()->setCurrentIndex(1);
    Flush();
    EXPECT_TRUE(window->Panel(u"sbNeodpr"_s)->isVisible());
    EXPECT_FALSE(window->GridOfTab(TfmMMzdy::tabNeodpr)->isVisible());
    ASSERT_NE(window->Editor(u"edNDatumOd"_s), nullptr);
    // The start of the absence, 10 March 2008, shown without leading zeros.
    EXPECT_EQ(window->Editor(u"edNDatumOd"_s)->text(), u"10.3.2008"_s);
    SaveScreenshot(window, u"MMzdy-NepritomnostDetail"_s);
    window->tsNeodpr()->setCurrentIndex(0);
    Flush();
    EXPECT_TRUE(window->GridOfTab(TfmMMzdy::tabNeodpr)->isVisible());

    window->TabSet1()->setCurrentIndex(TfmMMzdy::tabSeznam);
    const char* const panels[] = {"paRekapitulace", "paPojistne", "paNV", "paDan"};
    for (int i = 0; i < 4; ++i) {
        window->TbSSloz()->setCurrentIndex(i);
        Flush();
        EXPECT_EQ(window->CurrentPanel()->objectName(), QString::fromLatin1(panels[i]));
        SaveScreenshot(window, u"MMzdy-"_s + QString::fromLatin1(panels[i]));
    }
    EXPECT_EQ(window->Editor(u"Prac"_s)->text(), u"NOV1"_s);
    // Enter in the last editor of a panel moves to the next one.
    const struct {
        const char* editor;
        int tab;
    } enters[] = {{"NaUcet", 1}, {"OmluvAbsence", 3}, {"NVZPZa", 3}, {"Dan", 0}};
    for (const auto& e : enters) {
        // The starting panel differs from the expected one, 3 when panel 0 is expected and 0
        // otherwise. A key press that moved nothing would therefore fail.
        window->TbSSloz()->setCurrentIndex(e.tab == 0 ? 3 : 0);
        QWidget* next = nullptr;
        window->Editor(QString::fromLatin1(e.editor))->DoKeyEnterPress(next);
        EXPECT_EQ(window->TbSSloz()->currentIndex(), e.tab) << e.editor;
    }
}

// With the descriptions of the fields applied, as the company's opening
// applies them, every column of the list and of the eight detail grids is
// headed by its Czech caption, and the payroll's tables keep theirs (the
// refusals name them).
TEST_P(MMzdyWindow, EveryColumnAndTableHasItsCaption)
{
    // Applied before the window opens, so the grids are built with the captions already in place.
    ApplyShippedDescriptions();
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    for (int tab = 0; tab < TfmMMzdy::kTabCount; ++tab) {
        SCOPED_TRACE(tab);
        ExpectColumnsCaptioned(window->GridOfTab(tab));
    }
    for (const TFTable* table : m_payroll->Tables())
        EXPECT_FALSE(table->DisplayLabel().isEmpty()) << table->TableName().toStdString();
    EXPECT_EQ(Mzdy().DisplayLabel(), u"Měsíční mzdy"_s);
    SaveScreenshot(window, u"MMzdy-Popisky"_s);
}

// A stored figure the user moved away from its proposal is marked "!"
// beside it, on its panel and in the recapitulation's summary mark.
TEST_P(MMzdyWindow, AFigureThatLeavesItsProposalIsMarked)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    const QStringList marks = {u"CaNesouladZaklZP"_s, u"CaNesouladZaklZPZP"_s, u"NVCaNesouladZaklZP"_s,
                               u"CaNesouladZaklSP"_s};
    // The marks start empty and are read-only, since they are computed and not typed. Without this
    // check, a mark that was always set would pass the test below.
    for (const QString& mark : marks) {
        ASSERT_NE(window->Editor(mark), nullptr) << mark.toStdString();
        EXPECT_TRUE(window->Editor(mark)->isReadOnly()) << mark.toStdString();
        EXPECT_EQ(window->Editor(mark)->text(), QString()) << mark.toStdString();
    }
    window->TbSSloz()->setCurrentIndex(1);
    Flush();
    EXPECT_LT(window->Editor(u"CaNesouladZaklZP"_s)->width(), window->Editor(u"ZaklZP"_s)->width());
    Mzdy().Edit();
    // Adds 1000 to the proposal, whatever it is, so the stored figure is sure to differ. The
    // change is not posted: the marks must follow the edited record, and Cancel must clear them
    // again.
    Mzdy().FieldByName(u"ZaklZP"_s)->SetValue(Mzdy().FieldByName(u"CaZaklZPPr"_s)->AsFloat() + 1000.0);
    Flush();
    for (const QString& mark : {u"CaNesouladZaklZP"_s, u"CaNesouladZaklZPZP"_s, u"NVCaNesouladZaklZP"_s})
        EXPECT_EQ(window->Editor(mark)->text(), u"!"_s) << mark.toStdString();
    // Only ZaklZP was changed, so the mark of the other base must stay empty.
    EXPECT_EQ(window->Editor(u"CaNesouladZaklSP"_s)->text(), QString());
    SaveScreenshot(window, u"MMzdy-Nesoulad"_s);
    Mzdy().Cancel();
    Flush();
    EXPECT_EQ(window->Editor(u"CaNesouladZaklZP"_s)->text(), QString());
}

// A field's grid column is reached on the lower tab of its table (the
// absences' list, not their detail); the three tab bars take the window's
// colour; a template of a wage is named after its employee.
TEST_P(MMzdyWindow, TheFieldsTabTheTabBarsColourAndTheTemplatesName)
{
    // The name is written to the table of the database, so the wage table is refreshed before the
    // window reads it.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"KrestniJmeno"_s, u"Prijmeni"_s}, {u"Jan"_s, u"Novák"_s});
    Mzdy().Refresh();
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    // Starts on the detail of the absences, so the first case has to change the inner bar back to
    // the list as well as select the column.
    window->TabSet1()->setCurrentIndex(TfmMMzdy::tabNeodpr);
    window->tsNeodpr()->setCurrentIndex(1);
    Flush();
    const struct {
        TFTable* table;
        const char* field;
        int tab;
    } cases[] = {
        {&m_payroll->taMz2Neodpr, "DatumOd", TfmMMzdy::tabNeodpr},
        {&m_payroll->taMz2Srazky, "Castka", TfmMMzdy::tabSrazky},
        {&m_payroll->taMzdy, "Poznamka", TfmMMzdy::tabSeznam},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        dataset::TField* field = c.table->FieldByName(QString::fromLatin1(c.field));
        window->FocusGridField(field);
        Flush();
        EXPECT_EQ(window->TabSet1()->currentIndex(), c.tab);
        EXPECT_TRUE(window->GridOfTab(c.tab)->isVisible());
        // Besides the tab, the grid must have the very field as its selected column.
        EXPECT_EQ(window->GridOfTab(c.tab)->SelectedField(), field);
    }
    EXPECT_EQ(window->tsNeodpr()->currentIndex(), 0);

    constexpr shell::TColor kColor = 0x00C0E0F0u;
    window->SetColorForm(kColor);
    // The casts give the three bars one common type, which the braced list needs to be looped
    // over.
    for (QWidget* tabs : {static_cast<QWidget*>(window->TabSet1()), static_cast<QWidget*>(window->TbSSloz()),
                          static_cast<QWidget*>(window->tsNeodpr())})
        EXPECT_EQ(tabs->palette().color(QPalette::Window), shell::ColorToQColor(kColor))
            << tabs->objectName().toStdString();
    EXPECT_FALSE(window->GetDefaultUseRootColors());

    EXPECT_EQ(window->GetTemplateDefaultName(), Mzdy().FieldByName(u"CaJmeno"_s)->AsString());
    // The comparison above would also hold for two empty names; this one requires the surname to
    // be there.
    EXPECT_TRUE(window->GetTemplateDefaultName().contains(u"Novák"_s));
}

// The editors of the wage ask the wage's defaults: the period of the
// payroll parameters, the employee's tariff.
TEST_P(MMzdyWindow, TheWagesEditorsProposeTheWagesDefaults)
{
    // The tariff is set on the employee and not on the wage, so 21500 can reach the wage only
    // through the proposal.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"MesTarif"_s}, {21500.0});
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    for (const char* field : {"Rok", "Mesic", "MesTarif"}) {
        TFDBEdit* edit = window->Editor(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        // Asks for the default directly, without typing. Writing it puts the wage table into edit,
        // which is checked next, and the closing Cancel drops the proposed values.
        edit->DoDefaultDBValue(edit->Field());
    }
    EXPECT_EQ(Mzdy().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Mzdy().FieldByName(u"Rok"_s)->AsInteger(), ParZprValue(*m_payroll, u"Rok"_s).toInt());
    EXPECT_EQ(Mzdy().FieldByName(u"Mesic"_s)->AsInteger(), ParZprValue(*m_payroll, u"Mesic"_s).toInt());
    EXPECT_DOUBLE_EQ(Mzdy().FieldByName(u"MesTarif"_s)->AsFloat(), 21500.0);
    Mzdy().Cancel();
}

// Centres, activities and jobs are typed only where the company keeps them.
TEST_P(MMzdyWindow, CentresActivitiesAndJobsFollowTheCompany)
{
    // The two lists pair by position: centres are kept, activities and jobs are not. The flags are
    // set before the window opens.
    SetFirma({u"Strediska"_s, u"Vykony"_s, u"Zakazky"_s}, {true, false, false});
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    // The wage and the absence detail have editors of the same fields, told apart by the prefix:
    // "ed" gives edStredisko and "edN" gives edNStredisko.
    for (const char* prefix : {"ed", "edN"}) {
        SCOPED_TRACE(prefix);
        const QString p = QString::fromLatin1(prefix);
        EXPECT_FALSE(window->Editor(p + u"Stredisko"_s)->isReadOnly());
        EXPECT_TRUE(window->Editor(p + u"Vykon"_s)->isReadOnly());
        EXPECT_TRUE(window->Editor(p + u"Zakazka"_s)->isReadOnly());
    }
}

// A detail row that cannot be stored keeps its tab.
TEST_P(MMzdyWindow, LeavingATabWhoseRowIsRefusedKeepsTheTab)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    window->TabSet1()->setCurrentIndex(TfmMMzdy::tabSrazky);
    Flush();
    TFTable& srazky = m_payroll->taMz2Srazky;
    srazky.Edit();
    srazky.FieldByName(u"Castka"_s)->SetAsFloat(700);
    // The right is taken away after the row went into edit, so it is storing the row on leaving
    // the tab that is refused, not the start of the edit.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, false, data::RightFull);
    window->TabSet1()->setCurrentIndex(TfmMMzdy::tabSeznam);
    Flush();
    EXPECT_EQ(window->TabSet1()->currentIndex(), TfmMMzdy::tabSrazky);
    EXPECT_TRUE(window->GridOfTab(TfmMMzdy::tabSrazky)->isVisible());
    // The refused row is not lost: it is still in edit and holds the 700 entered.
    EXPECT_EQ(srazky.State(), TDataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(srazky.FieldByName(u"Castka"_s)->AsFloat(), 700);
    // With the right back, the same change of tab succeeds and stores the row. The count then
    // reads the database, which proves that the 700 was written and not just dropped from the
    // edit.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, true, data::RightFull);
    window->TabSet1()->setCurrentIndex(TfmMMzdy::tabSeznam);
    Flush();
    EXPECT_EQ(window->TabSet1()->currentIndex(), TfmMMzdy::tabSeznam);
    EXPECT_EQ(srazky.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, u"\"Castka\" = ?"_s, {700.0}), 1);
}

// A new piece-work row proposes the last date entered there, and the
// window keeps that date in its settings.
TEST_P(MMzdyWindow, ANewPieceWorkRowTakesTheLastDateEntered)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    window->TabSet1()->setCurrentIndex(TfmMMzdy::tabVykaz);
    Flush();
    TFTable& vykaz = m_payroll->taMz2Vykaz;
    vykaz.Edit();
    vykaz.FieldByName(u"Datum"_s)->SetAsDate(QDate(2008, 3, 7));
    vykaz.Post();
    // Posting the row is what makes the window remember its date.
    EXPECT_EQ(window->LastVyDatum(), QDate(2008, 3, 7));
    vykaz.Append();
    TFDBGrid* grid = window->GridOfTab(TfmMMzdy::tabVykaz);
    // Calls the grid's handler directly for the new row, as no key is pressed here. It must give 7
    // March, the date just posted, and not the 5 March the row had at first.
    grid->OnDefaultDBValue(grid, &vykaz, vykaz.FieldByName(u"Datum"_s));
    EXPECT_EQ(vykaz.FieldByName(u"Datum"_s)->AsDate(), QDate(2008, 3, 7));
    vykaz.Cancel();
    shell::test::TTestIni file;
    TExIniFile ini(file.FileName());
    window->WriteSettings(ini);
    // The fallback is an invalid date, so an entry that was not written cannot pass as the right
    // one.
    EXPECT_EQ(ini.ReadDate(window->GetIniSection(), u"LastVyDatum"_s, QDate()), QDate(2008, 3, 7));
}

TEST_P(MMzdyWindow, TheWindowDoesNotOpenWhileANewWageIsEntered)
{
    Mzdy().Append();
    // ShowMMzdyForm answers false both when it refuses and when it opens a new window; true means
    // an open window was brought forward. The window pointer is therefore checked each time to
    // tell the first two apart.
    EXPECT_FALSE(ShowMMzdyForm());
    Flush();
    EXPECT_EQ(fmMMzdy.data(), nullptr);
    EXPECT_FALSE(IsMMzdyFormOpen());
    ASSERT_FALSE(m_boxes->Texts.isEmpty());
    EXPECT_EQ(m_boxes->Texts.last(), u"Nelze otevřít formulář mezd, pokud pořizujete novou mzdu"_s);
    Mzdy().Cancel();
    EXPECT_FALSE(ShowMMzdyForm());
    EXPECT_NE(fmMMzdy.data(), nullptr);
    EXPECT_TRUE(IsMMzdyFormOpen());
    // The class name is given in lower case on purpose of the lookup, which must ignore case.
    EXPECT_EQ(shell::FindModuleFormByClassName(u"tfmmmzdy"_s, false), fmMMzdy.data());
    EXPECT_TRUE(ShowMMzdyForm()) << "brought forward";
    // Freed first, so the window found after the restoring can only be a new one.
    shell::FreeForm(fmMMzdy.data());
    Flush();

    // The window comes back at the next start when it was open at the exit.
    shell::test::TTestIni file;
    TExIniFile ini(file.FileName());
    ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), u"TfmMMzdy"_s, true);
    TWageFirma firma;
    // The identity is a local, so the pointer to it is taken back before the test ends.
    data::SetCurrentFirma(&firma);
    RestoreMForms(ini);
    Flush();
    data::SetCurrentFirma(nullptr);
    EXPECT_NE(fmMMzdy.data(), nullptr);
}

// The supplements' tab: image 7 without rows, 5 with rows whose total is
// 0, 6 with a total above 0.
TEST_P(MMzdyWindow, TheSupplementsTabShowsWhetherItHasRowsAndAnAmount)
{
    TfmMMzdy* window = Open(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTabImageIndex(TfmMMzdy::tabPripl), 7);
    // Wage 1 has component rows without an amount, hence 5, and no supplements, hence 7. The
    // list's own tab has no image and gives -1.
    EXPECT_EQ(window->GetTabImageIndex(TfmMMzdy::tabSlozky), 5);
    EXPECT_EQ(window->GetTabImageIndex(TfmMMzdy::tabSeznam), -1);
    ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, 3));
    // Wage 3 has a supplement row but no stored total, so the image is 5. Deductions of 500 and
    // piece work of 125 give 6.
    EXPECT_EQ(window->GetTabImageIndex(TfmMMzdy::tabPripl), 5);
    EXPECT_EQ(window->GetTabImageIndex(TfmMMzdy::tabSrazky), 6);
    EXPECT_EQ(window->GetTabImageIndex(TfmMMzdy::tabVykaz), 6) << Mzdy().FieldByName(u"UkolovaMzda"_s)->AsFloat();
    // Only the wage's total changes and the row stays as it was, so the move from 5 to 6 shows
    // that the image follows the stored total and not the sum of the rows.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"Priplatky"_s}, {100.0});
    Mzdy().Refresh();
    EXPECT_EQ(window->GetTabImageIndex(TfmMMzdy::tabPripl), 6);
}

// A detail row being edited locks the wage's editors until it is stored
// or cancelled.
TEST_P(MMzdyWindow, ADetailRowInEditLocksTheWagesEditors)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    window->TabSet1()->setCurrentIndex(TfmMMzdy::tabSrazky);
    Flush();
    TFDBEdit* zaloha = window->Editor(u"Zaloha"_s);
    ASSERT_NE(zaloha, nullptr);
    // Editable before the row goes into edit, so the lock seen next comes from the detail row and
    // not from the wage itself.
    EXPECT_FALSE(zaloha->isReadOnly());
    m_payroll->taMz2Srazky.Edit();
    Flush();
    EXPECT_TRUE(zaloha->isReadOnly());
    m_payroll->taMz2Srazky.Cancel();
    Flush();
    EXPECT_FALSE(zaloha->isReadOnly());
}

// The functions opened from the function panel (not from the local menu)
// show the items of the current wage too: an unlocked wage offers to lock.
TEST_P(MMzdyWindow, TheFunctionsFromThePanelFollowTheCurrentWage)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    QMenu* functions = window->pmEditor()->FunctionsMenu();
    for (const bool locked : {false, true}) {
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"Ukonceno"_s}, {locked});
        Mzdy().Refresh();
        // Emitted by hand in place of opening the menu. UpdateMenuItems is not called here, so the
        // items can be right only if the menu brings them up to date itself.
        emit functions->aboutToShow();
        EXPECT_EQ(window->MenuItem(u"miMZamknout"_s)->isVisible(), !locked);
        EXPECT_EQ(window->MenuItem(u"miMOdemnkout"_s)->isVisible(), locked);
        // The module was opened without concurrent employments, so this item stays hidden whether
        // the wage is locked or not.
        EXPECT_FALSE(window->MenuItem(u"miMSouhPP"_s)->isVisible());
    }
}

TEST_P(MMzdyWindow, WithoutConcurrentEmploymentsTheirItemsAndLabelAreHidden)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    window->UpdateMenuItems();
    for (const QString& item : {u"miMSouhPP"_s, u"miMSouhPPOd"_s, u"muMPPSFindMz"_s, u"muMPPSZrus"_s})
        EXPECT_FALSE(window->MenuItem(item)->isVisible()) << item.toStdString();
    // Panel 3 holds the label and the editor. It has to be the current one, because a widget on a
    // hidden page is reported as not visible anyway and the checks would prove nothing.
    window->TbSSloz()->setCurrentIndex(3);
    Flush();
    ASSERT_NE(window->laPPSHrubaMzda(), nullptr);
    EXPECT_FALSE(window->laPPSHrubaMzda()->isVisible());
    EXPECT_FALSE(window->Editor(u"PPSHrubaMzda"_s)->isVisible());
}

// A secondary wage shows its tax editors disabled and may be cancelled; a
// wage is attached through "Vyberte mzdu"; a wage paying the taxes of
// others is not.
TEST_P(MMzdyWindow, ConcurrentEmploymentAttachedFoundAndCancelled)
{
    // Comes first because it replaces the payroll module that the window is going to show.
    WithConcurrentEmployments();
    // Wage 1 points to wage 2, which makes 1 the secondary wage and 2 the one that pays the tax.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"PPSKlicMzdy"_s}, {2});
    m_payroll->taMzdy.Refresh();
    TfmMMzdy* window = Open(1);
    ASSERT_NE(window, nullptr);
    window->TbSSloz()->setCurrentIndex(3);
    Flush();
    EXPECT_TRUE(window->laPPSHrubaMzda()->isVisible());
    window->UpdateMenuItems();
    EXPECT_TRUE(window->MenuItem(u"muMPPSZrus"_s)->isVisible());
    EXPECT_TRUE(window->MenuItem(u"muMPPSZrus"_s)->isEnabled());
    for (const QString& field : {u"Dan"_s, u"TypDan"_s, u"ZaklDanZv"_s, u"RocniVyuct"_s})
        EXPECT_FALSE(window->Editor(field)->isEnabled()) << field.toStdString();
    SaveScreenshot(window, u"MMzdy-Soubeh"_s);

    // Moves the cursor of the wage table from 1 to 2, so the test has to return to wage 1 before
    // it cancels the link.
    window->FindMainWage();
    EXPECT_EQ(Mzdy().FieldByName(u"Klic"_s)->AsInteger(), 2);
    ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, 1));
    Flush();
    EXPECT_TRUE(window->CancelSoubeh());
    EXPECT_EQ(m_boxes->Texts.last(),
              u"Upravte v měsíční mzdě, která odvádí daň z více pracovních souběhů odvod daně."_s);
    // With the link gone the wage pays its own tax again, so the same four editors must be
    // enabled.
    for (const QString& field : {u"Dan"_s, u"TypDan"_s, u"ZaklDanZv"_s, u"RocniVyuct"_s})
        EXPECT_TRUE(window->Editor(field)->isEnabled()) << field.toStdString();
    window->UpdateMenuItems();
    EXPECT_FALSE(window->MenuItem(u"muMPPSZrus"_s)->isEnabled());

    // Attached again through the picker, confirmed by Tab.
    QTimer::singleShot(0, [] {
        // Runs inside the dialog's own event loop, since AttachToMainWage does not return until
        // the dialog closes. A failed ASSERT leaves only this lambda, not the test.
        auto* dialog = qobject_cast<TfmMSelMz*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->btPripojit->isEnabled());
        SaveScreenshot(dialog, u"MSelMz"_s);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(dialog->dbgMzdy, &tab);
    });
    EXPECT_TRUE(window->AttachToMainWage());
    // Attaching fills in the key of the main wage but leaves the record in edit; the caller has to
    // post it.
    EXPECT_EQ(Mzdy().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Mzdy().FieldByName(u"PPSKlicMzdy"_s)->AsInteger(), 2);
    EXPECT_FALSE(window->Editor(u"Dan"_s)->isEnabled());
    Mzdy().Post();

    // A wage paying the tax of another is not attached.
    ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, 3));
    // A gross wage taken over from others, 1000 here, marks wage 3 as one that pays their tax. The
    // refusal comes as a box, and no picker may be left open.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"PPSHrubaMzda"_s}, {1000.0});
    Mzdy().Refresh();
    EXPECT_FALSE(window->AttachToMainWage());
    EXPECT_TRUE(m_boxes->Texts.last().startsWith(u"Nelze tuto mzdu přiřadit k jiné mzdě"_s));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_P(MMzdyWindow, ThePickerOffersNothingToAttachWhenThePeriodHasNoOtherWage)
{
    // The only wage of July 2008. Init is given its key, 30, as the wage to leave out, so the list
    // is empty, the button is off and the chosen key is 0.
    AddWage(30, u"O'BRIEN"_s, 2008, 7, 9000);
    TfmMSelMz dialog;
    dialog.Init(2008, 7, 30, {});
    EXPECT_EQ(dialog.windowTitle(), u"Vyberte mzdu"_s);
    EXPECT_FALSE(dialog.btPripojit->isEnabled());
    EXPECT_EQ(dialog.ChosenKlic(), 0);
    // Shown without a modal loop, so the test goes on and can take the picture.
    dialog.show();
    Flush();
    SaveScreenshot(&dialog, u"MSelMz-Prazdny"_s);
    // The wages of another period are offered, labelled as the wages are.
    TfmMSelMz march;
    // March without wage 3, with NOV2 as the employee given: the chosen wage is number 4.
    march.Init(2008, 3, 3, u"NOV2"_s);
    EXPECT_TRUE(march.btPripojit->isEnabled());
    EXPECT_EQ(march.ChosenKlic(), 4);
    EXPECT_EQ(march.qMzdyS().FieldByName(u"Prijmeni"_s)->DisplayLabel(),
              Mzdy().FieldByName(u"Prijmeni"_s)->DisplayLabel());
    EXPECT_EQ(march.qMzdyS().FieldByName(u"Prijmeni"_s)->DisplayWidth(), 20);
}

TEST_P(MMzdyWindow, ALockedWageIsGreyAndUnlockedAgain)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    window->UpdateMenuItems();
    EXPECT_TRUE(window->MenuItem(u"miMZamknout"_s)->isVisible());
    EXPECT_FALSE(window->MenuItem(u"miMOdemnkout"_s)->isVisible());
    EXPECT_TRUE(window->SetCurrentWageLock(true));
    EXPECT_EQ(m_boxes->Texts.last(), u"Měsíční mzda byla zamknuta"_s);
    // The wage is located again before its flag is read, so the check does not depend on where
    // locking left the cursor.
    ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, 3));
    EXPECT_TRUE(Mzdy().FieldByName(u"Ukonceno"_s)->AsBoolean());
    window->UpdateMenuItems();
    EXPECT_FALSE(window->MenuItem(u"miMZamknout"_s)->isVisible());
    EXPECT_TRUE(window->MenuItem(u"miMOdemnkout"_s)->isVisible());
    TFDBGrid* grid = window->FDBGrid1();
    // The handler gets the colour by reference and may change it. It starts as black, so grey can
    // come only from the locked wage.
    QColor color(Qt::black);
    grid->OnCalcCellTextColor(grid, 0, grid->DataSetModel()->CurrentRow(), color);
    EXPECT_EQ(color, QColor(128, 128, 128));
    SaveScreenshot(window, u"MMzdy-Zamknuta"_s);
    EXPECT_TRUE(window->SetCurrentWageLock(false));
    EXPECT_EQ(m_boxes->Texts.last(), u"Měsíční mzda byla odemknuta"_s);
    // Reset, because the variable still holds the grey of the first call, and an unlocked wage is
    // expected to leave the colour as it is.
    color = Qt::black;
    grid->OnCalcCellTextColor(grid, 0, grid->DataSetModel()->CurrentRow(), color);
    EXPECT_EQ(color, QColor(Qt::black));
}

// The official forms are offered only where their report files exist.
TEST_P(MMzdyWindow, TheFormsFollowTheirReportFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The new program folder is empty, so no report file is found and both form menus must be
    // hidden at first.
    data::SetProgramDir(dir.path());
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    window->UpdateMenuItems();
    EXPECT_FALSE(window->MenuItem(u"miTiskopisy"_s)->isVisible());
    EXPECT_FALSE(window->MenuItem(u"miTiskopisyOd"_s)->isVisible());
    const QString folder = QDir(data::ReportsDir()).filePath(u"Mzdy/MesMzdy/RocniZuctovaniZaloh/VypDane"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    // An empty file is enough, since the menu asks whether the file exists and not what is in it.
    // It belongs to miTskpVD alone, so the menus appear while the other two forms stay hidden.
    QFile file(QDir(folder).filePath(u"103000OS@JCPRVN@Naplnění tiskopisu.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    window->UpdateMenuItems();
    EXPECT_TRUE(window->MenuItem(u"miTiskopisy"_s)->isVisible());
    EXPECT_TRUE(window->MenuItem(u"miTiskopisyOd"_s)->isVisible());
    EXPECT_TRUE(window->MenuItem(u"miTskpVD"_s)->isVisible());
    EXPECT_FALSE(window->MenuItem(u"miTskpELDP"_s)->isVisible());
    EXPECT_FALSE(window->MenuItem(u"miTskpPOP"_s)->isVisible());
    data::SetProgramDir({});
}

// "Zamknout do data" and "Odemknout od data" are always offered and run the
// commands over many wages with the date the user enters.
TEST_P(MMzdyWindow, WagesLockedUpToAndUnlockedFromADate)
{
    QTemporaryDir dir;
    // Points the reports' settings at a file in the temporary folder while the commands run; the
    // name is cleared at the end.
    data::SetReportsIniFileName(dir.path() + u"/Reports.Ini"_s);
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    window->UpdateMenuItems();
    const int all = CountRows(u"MMZDY.DB"_s);
    ASSERT_GT(all, 0);
    // Arranges the reply to the next modal dialog, so it has to be called before the command that
    // opens it is triggered.
    const auto answer = [](const QString& text) {
        shell::test::WhenModal([text](QWidget* modal) {
            auto* dialog = qobject_cast<shell::TfmAskValue*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->Edits().first()->setText(text);
            dialog->Button(shell::TDlgButton::OK)->click();
        });
    };
    for (const char16_t* name : {u"miZamknoutdodata", u"miOdemknoutoddata"}) {
        QAction* item = window->MenuItem(QString::fromUtf16(name));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible() && item->isEnabled());
    }
    // The date lies after all the wages, so the number locked must equal the number of rows
    // counted before.
    answer(u"31.12.2099"_s);
    window->MenuItem(u"miZamknoutdodata"_s)->trigger();
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Ukonceno\" = ?"_s, {true}), all);
    // The date lies before all the wages, so unlocking from it must leave none locked.
    answer(u"1.1.1990"_s);
    window->MenuItem(u"miOdemknoutoddata"_s)->trigger();
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Ukonceno\" = ?"_s, {true}), 0);
    data::SetReportsIniFileName({});
}

TEST_P(MMzdyWindow, CreatingWagesIsRefusedWithAnUnsavedRecordAndTellsWhatWasMade)
{
    TfmMMzdy* window = Open(3);
    ASSERT_NE(window, nullptr);
    // The program provides the period's creation; without one the item is off.
    TfmMMzdy::SetPeriodCreation({});
    window->UpdateMenuItems();
    EXPECT_FALSE(window->MenuItem(u"Vytvoitvechnymzdy1"_s)->isEnabled()) << "no creation provided";
    int runs = 0;
    // The routine reports through its reference parameters. The first run gives a count of 0 and
    // the second 2, so both messages come up for the same period. The counter also shows whether
    // the window called it at all.
    TfmMMzdy::SetPeriodCreation([&runs](int& rok, int& mesic, int& count) {
        ++runs;
        rok = 2008;
        mesic = 3;
        count = runs == 1 ? 0 : 2;
        return true;
    });
    window->UpdateMenuItems();
    EXPECT_TRUE(window->MenuItem(u"Vytvoitvechnymzdy1"_s)->isEnabled());
    Mzdy().Edit();
    EXPECT_FALSE(window->CreateWagesOfEmployees());
    // The unsaved record is noticed before the routine is called, so the counter is still 0.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(
        m_boxes->Texts.last().startsWith(u"Tabulka %1 obsahuje neuložený záznam."_s.arg(Mzdy().DisplayLabel())));
    Mzdy().Cancel();
    // The first run: success with a count of 0 is told as all wages having been made already, not
    // as a failure. The second run below gives the number made.
    EXPECT_TRUE(window->CreateWagesOfEmployees());
    EXPECT_EQ(m_boxes->Texts.last(),
              u"Ve mzdovém období 3.2008 nebyly vytvořeny žádné měsíční mzdy. Mzdy všem "
              u"zaměstnancům za toto mzdové období jsou již vytvořené."_s);
    EXPECT_TRUE(window->CreateWagesOfEmployees());
    EXPECT_EQ(m_boxes->Texts.last(), u"Počet vytvořených měsíčních mezd ve mzdovém období 3.2008: 2"_s);
}

PELORN_DATA_BOTH_ENGINES(MMzdyWindow);

}  // namespace
}  // namespace pelorn::payroll::test
