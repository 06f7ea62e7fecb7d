/*
 * Tests the fast search, the filter switch and the saved views of agenda windows. The first tests
 * check how typed text becomes a value of the field's type; the rest open a real window over test
 * tables, type into the search box and read the current record to see where the search went. A
 * search belongs to its window, works on the grid's selected column and remembers the record it
 * started from, so a test selects the column and record before starting it. Filters are put on the
 * table as text and views are written as files before the window is asked to use them.
 */
#include "framework/QFAbsDbSearch.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "data/QDbFirma.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"
#include "framework/QGridViews.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

using dataset::TFieldType;

// --- the typed text as a value ----------------------------------------------------------------

struct ValueCase {
    TFieldType Type;
    const char* Text;
    bool Valid;
    // Compared just for valid cases; the rejected ones leave it empty.
    QVariant Value;
};

// Text is taken as a whole or not at all: "1 or 1=1" is no integer, although it begins with one.
// Blanks between digits are dropped, so "1 000" gives 1000, and a float may have a comma or a
// point. An empty text is no integer, and the month 13 makes a date invalid.
TEST(FastSearchValue, TypedTextBecomesAValueOfTheFieldsTypeOrNothing)
{
    const ValueCase cases[] = {
        {TFieldType::ftInteger, "1 000", true, qlonglong(1000)},
        {TFieldType::ftInteger, "12a", false, {}},
        {TFieldType::ftInteger, "1 or 1=1", false, {}},
        {TFieldType::ftInteger, "", false, {}},
        {TFieldType::ftFloat, "1 234,5", true, 1234.5},
        {TFieldType::ftFloat, "12.25", true, 12.25},
        {TFieldType::ftFloat, "abc", false, {}},
        {TFieldType::ftFloat, "1=1", false, {}},
        {TFieldType::ftBoolean, "ano", true, true},
        {TFieldType::ftBoolean, "t", true, true},
        {TFieldType::ftBoolean, "ne", true, false},
        {TFieldType::ftDate, "31.12.2008", true, QDate(2008, 12, 31)},
        {TFieldType::ftDate, "31.13.2008", false, {}},
        {TFieldType::ftString, "O'Neil", true, QStringLiteral("O'Neil")},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TFastSearchValue v = FastSearchValue(c.Type, QString::fromUtf8(c.Text));
        EXPECT_EQ(v.Valid, c.Valid);
        if (c.Valid) {
            // The comparison covers the content for the field's type, for instance a real date for
            // ftDate and not its text.
            EXPECT_EQ(v.Value, c.Value);
        }
    }
}

// The star is a switch and is cut off; what follows, with its blank and wildcard characters, stays
// untouched as "% _".
TEST(FastSearchValue, LeadingStarSearchesInsideTheText)
{
    const TFastSearchValue v = FastSearchValue(TFieldType::ftString, QStringLiteral("*% _"));
    EXPECT_TRUE(v.Contains);
    EXPECT_EQ(v.Value.toString(), QStringLiteral("% _"));
}

// --- the fast search in the banks agenda ----------------------------------------------------

// The banks agenda with two more banks whose names hold an apostrophe, the
// LIKE wildcards and operators; the grid focused on the name column.
class AgendaSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        // Program directory and field gate are set through free functions and outlive the fixture,
        // so the old values are kept here and put back in TearDown.
        m_previousDir = data::ProgramDir();
        data::SetProgramDir(data.Root());
        // Lets every field through as writable, so the tests do not depend on whatever gate was
        // installed before.
        m_previousGate = SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField&, bool& readOnly) {
            readOnly = false;
            return true;
        });
        // Together with 0100, 0300 and 0800 from the test data this makes five banks, the number
        // the filter test counts on.
        AddBank(QStringLiteral("0600"), QStringLiteral("O'Neil % _ banka"));
        AddBank(QStringLiteral("0700"), QStringLiteral("Banka' or '1'='1"));
        ShowMainActive(main);
        form = CreateForm<TfmTestBanky>(data);
        Flush();
        // The inserts may have moved the table, and many tests rely on starting at 0100.
        data.taBanky.First();
        FocusColumn(QStringLiteral("Nazev"));
    }
    void TearDown() override
    {
        // The window goes first, while the gate and directory it was created under are still in
        // place.
        FreeForm(form);
        Flush();
        SetViewFieldGate(std::move(m_previousGate));
        data::SetProgramDir(m_previousDir);
    }
    void AddBank(const QString& kod, const QString& nazev)
    {
        data.taBanky.Open();
        data.taBanky.Insert();
        data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(kod);
        data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(nazev);
        data.taBanky.Post();
    }
    // Selects the column that shows the field, which decides what the next search looks in.
    // Columns without a field are passed over, and an unknown name leaves the selection as it was.
    void FocusColumn(const QString& field)
    {
        TFDBGrid* grid = form->FDBGrid1();
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == field)
                grid->SetSelectedIndex(c);
        grid->setFocus();
        Flush();
    }
    QString Kod() { return data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(); }
    // Replaces the whole text in one step, so there is no search for the partial texts that real
    // typing would produce. Needs a search obtained by Start or by the test itself.
    void Type(const QString& text)
    {
        search->edFastSearch()->setText(text);
        Flush();
    }
    void Start()
    {
        search = TAgendaSearch::Of(form);
        // This is a toggle: called while a search is running it would end it, so a test has to
        // finish one search before starting the next.
        search->ToggleFastSearch();
        Flush();
        ASSERT_TRUE(search->FastSearching());
    }
    // Lists fields by column index, not by the position a user may have dragged a column to.
    QStringList VisibleFields()
    {
        QStringList out;
        TFDBGrid* grid = form->FDBGrid1();
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (!grid->isColumnHidden(c) && grid->ColumnField(c))
                out << grid->ColumnField(c)->FieldName();
        return out;
    }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    TfmTestBanky* form = nullptr;
    // Set when a test starts a search and owned by the other side; it must not be used once the
    // window is freed.
    TAgendaSearch* search = nullptr;
    QString m_previousDir;
    TViewFieldGate m_previousGate;
};

TEST_F(AgendaSearch, StartShowsTheFieldAndTakesTheFocus)
{
    data.taBanky.Last();
    Start();
    EXPECT_TRUE(search->paFastSearch()->isVisible());
    EXPECT_EQ(search->laSearchFieldName()->text(), QStringLiteral("Nazev =  "));
    // The box is filled from the record that was current at the start, 0800, before the search
    // moves the table to the first one.
    EXPECT_EQ(search->edFastSearch()->text(), QStringLiteral("Česká spořitelna"));
    EXPECT_EQ(QApplication::focusWidget(), search->edFastSearch());
    EXPECT_EQ(Kod(), QStringLiteral("0100"));  // the search runs from the first record
}

TEST_F(AgendaSearch, CzechTextIsFoundWithoutRegardToCaseFromTheCurrentRecordOn)
{
    Start();
    Type(QStringLiteral("č"));
    EXPECT_EQ(Kod(), QStringLiteral("0300"));
    Type(QStringLiteral("čE"));
    // ČSOB at 0300 fits "č" but no longer "čE", so the search goes on to Česká spořitelna at 0800.
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
    Type(QStringLiteral("ČESKÁ SPOŘ"));
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
    Type(QStringLiteral("česka"));  // without the diacritics it is another text
    // No name fits, and a miss leaves the table where it was.
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
    // The star finds the text in the middle of "Česká spořitelna", again without regard to case.
    Type(QStringLiteral("*SPOŘITEL"));
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
}

TEST_F(AgendaSearch, ApostrophesWildcardsAndOperatorsAreSearchedLiterally)
{
    Start();
    Type(QStringLiteral("Banka' or '1'='1"));
    EXPECT_EQ(Kod(), QStringLiteral("0700"));
    // Esc ends the search and returns to 0100, so the next Start opens a new one from the same
    // place.
    QTest::keyClick(search->edFastSearch(), Qt::Key_Escape);
    Flush();
    Start();
    Type(QStringLiteral("O'Neil"));
    EXPECT_EQ(Kod(), QStringLiteral("0600"));
    QTest::keyClick(search->edFastSearch(), Qt::Key_Escape);
    Flush();
    // Text that would match everything as an expression or a LIKE pattern
    // matches nothing here: the position stays.
    for (const QString& text :
         {QStringLiteral("x' or 'a'='a"), QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("*%x")}) {
        SCOPED_TRACE(text.toStdString());
        Start();
        // Each text starts at 0100 and has to stay there. Read as a pattern or expression, it
        // could have moved the table to some other bank. "*%x" looks for a literal "%x" inside the
        // names, which none of them holds.
        Type(text);
        EXPECT_EQ(Kod(), QStringLiteral("0100"));
        QTest::keyClick(search->edFastSearch(), Qt::Key_Escape);
        Flush();
    }
    Start();
    Type(QStringLiteral("*% _"));
    // Only "O'Neil % _ banka" contains the characters "% _" in this order.
    EXPECT_EQ(Kod(), QStringLiteral("0600"));
}

TEST_F(AgendaSearch, EscReturnsToTheStartAndEnterKeepsAChangedPosition)
{
    data.taBanky.Last();  // 0800
    Start();
    // ČSOB lies before the starting record 0800 and is still found, because the start moves the
    // table to the first record.
    Type(QStringLiteral("ČSOB"));
    EXPECT_EQ(Kod(), QStringLiteral("0300"));
    QTest::keyClick(search->edFastSearch(), Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(search->FastSearching());
    EXPECT_FALSE(search->paFastSearch()->isVisible());
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
    EXPECT_EQ(QApplication::focusWidget(), form->FDBGrid1());

    Start();
    Type(QStringLiteral("ČSOB"));
    QTest::keyClick(search->edFastSearch(), Qt::Key_Return);
    Flush();
    EXPECT_FALSE(search->FastSearching());
    // The same text ended with Enter keeps the record found, where Esc went back to 0800.
    EXPECT_EQ(Kod(), QStringLiteral("0300"));
}

TEST_F(AgendaSearch, F3OfTheWindowStartsAndEndsTheSearchAndCtrlF3TogglesTheFilter)
{
    QTest::keyClick(form->FDBGrid1(), Qt::Key_F3);
    Flush();
    // The key started the search here instead of Start, so the pointer that Type uses has to be
    // fetched by hand.
    search = TAgendaSearch::Of(form);
    ASSERT_TRUE(search->FastSearching());
    Type(QStringLiteral("česká"));
    QTest::keyClick(search->edFastSearch(), Qt::Key_F3);
    Flush();
    EXPECT_FALSE(search->FastSearching());
    // F3 inside the box ends the search the way Enter does: the record found stays, not the
    // starting one, 0100.
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
    EXPECT_TRUE(form->isVisible());

    TViewFilter filter;
    filter.Conditions.push_back({QStringLiteral("Kod"), TViewFilterCond::Equal, QStringLiteral("0300"), {}});
    // Setting the filter text does not switch it on; the first Ctrl+F3 does, and the second takes
    // it off again.
    data.taBanky.SetAdvFilterDfmText(filter.ToLines().join(QLatin1Char('\n')));
    QTest::keyClick(form->FDBGrid1(), Qt::Key_F3, Qt::ControlModifier);
    Flush();
    EXPECT_TRUE(IsFiltered(&data.taBanky));
    EXPECT_EQ(data.taBanky.RecordCount(), 1);
    QTest::keyClick(form->FDBGrid1(), Qt::Key_F3, Qt::ControlModifier);
    Flush();
    EXPECT_FALSE(IsFiltered(&data.taBanky));
}

TEST_F(AgendaSearch, ClosingTheWindowEndsTheSearchWithoutKeepingThePosition)
{
    data.taBanky.Last();
    Start();
    Type(QStringLiteral("ČSOB"));
    ASSERT_EQ(Kod(), QStringLiteral("0300"));
    FreeForm(form);
    // Keeps TearDown from being handed the pointer of the closed window.
    form = nullptr;
    Flush();
    // The table outlives the window, so its position can still be read: closing went back to 0800
    // as Esc does.
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
}

TEST_F(AgendaSearch, EnterWithTheStartTextReturnsToTheStart)
{
    data.taBanky.Last();
    Start();
    // The text was not changed, so Enter has nothing to keep. The start had moved the table to
    // 0100, and it must return to 0800.
    QTest::keyClick(search->edFastSearch(), Qt::Key_Return);
    Flush();
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
}

TEST_F(AgendaSearch, CodeFieldWithNonNumericLikeTextStaysAText)
{
    FocusColumn(QStringLiteral("Kod"));
    Start();
    // As a number this would be 7; as text it is the beginning of "0700".
    Type(QStringLiteral("07"));
    EXPECT_EQ(Kod(), QStringLiteral("0700"));
}

// --- a number field ---------------------------------------------------------------------------

class FirmySearch : public ::testing::Test {
protected:
    // Adds a firm with the key 1000 to the one with key 1 and selects the number column, so a
    // search starts at 1 and has one distant target.
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        data.taFirmy.Open();
        data.taFirmy.Insert();
        data.taFirmy.FieldByName(QStringLiteral("Klic"))->SetValue(1000);
        data.taFirmy.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Beta"));
        data.taFirmy.Post();
        ShowMainActive(main);
        form = CreateForm<TfmTestFirmy>(data);
        Flush();
        data.taFirmy.First();
        TFDBGrid* grid = form->FDBGrid1();
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == QLatin1String("Klic"))
                grid->SetSelectedIndex(c);
        grid->setFocus();
        Flush();
    }
    void TearDown() override
    {
        FreeForm(form);
        Flush();
    }
    int Klic() { return data.taFirmy.FieldByName(QStringLiteral("Klic"))->AsInteger(); }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    TfmTestFirmy* form = nullptr;
};

TEST_F(FirmySearch, NumberWithBlanksIsFoundAndOtherTextIgnored)
{
    TAgendaSearch* search = TAgendaSearch::Of(form);
    search->ToggleFastSearch();
    Flush();
    ASSERT_TRUE(search->FastSearching());
    EXPECT_EQ(search->laSearchFieldName()->text(), QStringLiteral("Klic =  "));
    search->edFastSearch()->setText(QStringLiteral("1 000"));
    // Read without a Flush in between: the search has to run while the text is being set.
    EXPECT_EQ(Klic(), 1000);
    for (const QString& text : {QStringLiteral("1x"), QStringLiteral("1 or 1=1"), QStringLiteral("abc")}) {
        search->edFastSearch()->setText(text);
        // Text that is no number must not move the table, so it stays on the record found before.
        EXPECT_EQ(Klic(), 1000) << text.toStdString();
    }
    // False drops the position found and goes back to the starting record, the firm with key 1.
    search->EndFastSearch(false);
    EXPECT_EQ(Klic(), 1);
}

// --- filter -----------------------------------------------------------------------------------

TEST_F(AgendaSearch, FilterBuiltSwitchesOnAndOffKeepingTheRecord)
{
    data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0800"));
    // There is no filter to switch on yet. Later the answer is false again because the filter is
    // already on.
    EXPECT_FALSE(CanSwitchFilterOn(&data.taBanky));
    TViewFilter filter;
    filter.Conditions.push_back({QStringLiteral("Nazev"), TViewFilterCond::StartsWith, QStringLiteral("Č"), {}});
    data.taBanky.SetAdvFilterDfmText(filter.ToLines().join(QLatin1Char('\n')));
    EXPECT_TRUE(CanSwitchFilterOn(&data.taBanky));

    ToggleFilter(form);
    EXPECT_TRUE(IsFiltered(&data.taBanky));
    EXPECT_FALSE(CanSwitchFilterOn(&data.taBanky));
    // ČSOB and Česká spořitelna begin with "Č". The current record 0800 is one of them, so it can
    // stay current through both switches.
    EXPECT_EQ(data.taBanky.RecordCount(), 2);
    EXPECT_EQ(Kod(), QStringLiteral("0800"));

    ToggleFilter(form);
    EXPECT_FALSE(IsFiltered(&data.taBanky));
    EXPECT_EQ(data.taBanky.RecordCount(), 5);
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
}

TEST_F(AgendaSearch, FilterValueWithAnApostropheStaysAValue)
{
    TViewFilter filter;
    filter.Conditions.push_back(
        {QStringLiteral("Nazev"), TViewFilterCond::Equal, QStringLiteral("Banka' or '1'='1"), {}});
    data.taBanky.SetAdvFilterDfmText(filter.ToLines().join(QLatin1Char('\n')));
    ToggleFilter(form);
    ASSERT_TRUE(IsFiltered(&data.taBanky));
    // Exactly one bank has this name. If the quotes ended the value early, the rest would act as a
    // condition and the count would differ.
    EXPECT_EQ(data.taBanky.RecordCount(), 1);
    EXPECT_EQ(Kod(), QStringLiteral("0700"));
}

// --- views ------------------------------------------------------------------------------------

TEST_F(AgendaSearch, ViewsAreListedSystemFirstAndSwitchedByTheirItem)
{
    // The files are written directly, so both directories have to exist first.
    QDir().mkpath(data::SystemViewsDir());
    QDir().mkpath(data::UserViewsDir());
    QString error;
    ASSERT_TRUE(
        SaveLinesToFile(QDir(data::SystemViewsDir()).filePath(QStringLiteral("fmGBanky_00000_Základní.txt")),
                        {QStringLiteral("[*") + GridViewKey(form->FDBGrid1()) + QLatin1Char(']'),
                         QStringLiteral("[COLUMNS]"), QStringLiteral("Kod.ENABLE=1"), QStringLiteral("Nazev.ENABLE=1")},
                        error));
    ASSERT_TRUE(SaveLinesToFile(QDir(data::UserViewsDir()).filePath(QStringLiteral("fmGBanky_00000_Názvy.txt")),
                                {QStringLiteral("[*") + GridViewKey(form->FDBGrid1()) + QLatin1Char(']'),
                                 QStringLiteral("[COLUMNS]"), QStringLiteral("Nazev.ENABLE=1")},
                                error));
    const std::vector<TViewFrm> views = ListWindowViews(form);
    ASSERT_EQ(views.size(), 2u);
    // By title "Názvy" would come before "Základní", so this order shows that system views are
    // placed ahead of the user's.
    EXPECT_EQ(views[0].Title, QStringLiteral("Základní"));
    EXPECT_TRUE(views[0].IsSystem);
    EXPECT_EQ(views[1].Title, QStringLiteral("Názvy"));

    EXPECT_TRUE(ApplyWindowView(form, 1));
    // The view's file does not list Kod, and a column that is not listed gets hidden.
    EXPECT_EQ(VisibleFields(), QStringList{QStringLiteral("Nazev")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Banky - Názvy"));

    // Not while a record is being inserted.
    data.taBanky.Insert();
    EXPECT_FALSE(ApplyWindowView(form, 0));
    // value(0) yields an empty string when no box was shown, so the check fails cleanly instead of
    // reading past the list.
    EXPECT_EQ(boxes.Texts.value(0),
              QStringLiteral("Pohled můžete použít pokud jsou všechna data uložena. Nejprve uložte záznamy."));
    EXPECT_EQ(VisibleFields(), QStringList{QStringLiteral("Nazev")});
    // Ends the insert; the same view that was refused above can then be applied.
    data.taBanky.Cancel();

    EXPECT_TRUE(ApplyWindowView(form, 0));
    EXPECT_EQ(VisibleFields(), (QStringList{QStringLiteral("Kod"), QStringLiteral("Nazev")}));
    // The index refers to the list of two views, so 2 lies just past its end and is refused.
    EXPECT_FALSE(ApplyWindowView(form, 2));
}

TEST_F(AgendaSearch, ViewEditorIsRefusedWhileARecordIsBeingEdited)
{
    data.taBanky.Edit();
    EditView(form, true);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Úpravu pohledů lze provést, pokud jsou všechna data uložena. "
                                                      "Nejprve uložte záznamy a pak upravte formulář.")});
    // The refusal neither posts nor cancels the record: the user's edit is still open.
    EXPECT_EQ(data.taBanky.State(), dataset::TDataSetState::dsEdit);
    data.taBanky.Cancel();
}

TEST_F(AgendaSearch, CurrentViewWithoutFilesIsSavedAsTheLastView)
{
    const QString last = LastViewFileName(form);
    // Opening the window may already have written this file. With it removed, the file found below
    // must come from LoadCurrentView.
    QFile::remove(last);
    LoadCurrentView(form);
    EXPECT_TRUE(QFile::exists(last));
    EXPECT_TRUE(SaveCurrentView(form));
}

}  // namespace
}  // namespace pelorn::shell::test
