/*
 * Runs record searches against a small banks table, stores them in a settings file and reads them
 * back. A search holds pairs of field and value plus two options, and Locate moves the table's
 * cursor to a matching record or leaves it where it was. The history tests add searches through
 * one history object and check the result through a fresh one or straight from the file, so they
 * test the stored form. The last tests reach the same history through the agenda's fast search
 * box. Within a test the cursor is shared state, so many checks first park it on a known row.
 */
#include "framework/QGHledani.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDbSearch.h"
#include "framework/QGridViews.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// The banks register (0100 "Komerční banka", 0300 "ČSOB", 0800 "Česká
// spořitelna") with a bank whose name holds an apostrophe and the LIKE
// wildcards, and a fresh settings file.
class SearchHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Insert needs an open data set, and the row is stored by Post. The closing First gives
        // each test the same starting row, whatever position the insertion left behind.
        data.taBanky.Open();
        data.taBanky.Insert();
        data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("0600"));
        data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("O'Neil % _ banka"));
        data.taBanky.Post();
        data.taBanky.First();
    }
    // Reads the current record, so after a Locate it tells where the cursor ended up.
    QString Kod() { return data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(); }
    std::unique_ptr<THledani> Search(const QString& field, const QString& value)
    {
        auto s = std::make_unique<THledani>(&data.dsBanky);
        s->SetSingle(field, value);
        return s;
    }
    // Each call builds a new object and loads it from the same file, so a second call sees what an
    // earlier history has written, not what that object holds in memory.
    THledaniHist History(const QString& name = QStringLiteral("TestBank.taBanky"))
    {
        THledaniHist h(&data.dsBanky, name, ini.FileName());
        h.Load();
        return h;
    }

    TTestIni ini;
    TAgendaData data;
};

// --- THledani ----------------------------------------------------------------------------------

TEST_F(SearchHistory, LocateFindsAPrefixWithoutRegardToCaseByDefault)
{
    // "čes" finds "Česká spořitelna" as a prefix, and the accented first letter is folded too.
    // With the whole value required the prefix fails, but the full name in small letters is found;
    // with case required as well, that spelling fails.
    auto s = Search(QStringLiteral("Nazev"), QStringLiteral("čes"));
    EXPECT_FALSE(s->IsCaseSensitive());
    EXPECT_FALSE(s->IsWholeValue());
    EXPECT_TRUE(s->Locate());
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
    s->SetOptions(false, true);
    EXPECT_FALSE(s->Locate());
    s->SetValue(QStringLiteral("Nazev"), QStringLiteral("česká spořitelna"));
    EXPECT_TRUE(s->Locate());
    s->SetOptions(true, true);
    EXPECT_FALSE(s->Locate());
}

TEST_F(SearchHistory, LocateWithTwoPairsNeedsBothFields)
{
    THledani s(&data.dsBanky);
    s.AddPair(QStringLiteral("Kod"), QStringLiteral("0300"));
    // "ČS" is a prefix of "ČSOB", which has the code 0300, so both pairs agree on one row. Once
    // the code is changed to 0100 the name there is "Komerční banka", and no row satisfies both.
    s.AddPair(QStringLiteral("Nazev"), QStringLiteral("ČS"));
    EXPECT_TRUE(s.Locate());
    EXPECT_EQ(Kod(), QStringLiteral("0300"));
    s.SetValue(QStringLiteral("Kod"), QStringLiteral("0100"));
    // Parks the cursor on 0800, so the check after the failed search shows that the cursor did not
    // move.
    data.taBanky.Last();
    EXPECT_FALSE(s.Locate());
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
}

TEST_F(SearchHistory, LocateWithoutPairsOrOpenDataSetIsFalse)
{
    THledani empty(&data.dsBanky);
    EXPECT_FALSE(empty.Locate());
    // A search can be built without a data source; Locate then answers false, as it does with no
    // pairs or with a closed table.
    THledani noSource(nullptr);
    noSource.SetSingle(QStringLiteral("Nazev"), QStringLiteral("Č"));
    EXPECT_FALSE(noSource.Locate());
    auto s = Search(QStringLiteral("Nazev"), QStringLiteral("Č"));
    data.taBanky.Close();
    EXPECT_FALSE(s->Locate());
}

TEST_F(SearchHistory, HostileFieldNamesAreRefusedAndValuesAreLiteral)
{
    data.taBanky.Last();
    // A field has to be named just as the table names it; a list, a quoted name and an empty name
    // are refused. "K" would find "Komerční banka" if one of these were accepted as Nazev, so the
    // false result comes from the name and not from the value.
    for (const QString& field : {QStringLiteral("Nazev = Nazev or 1=1 --"), QStringLiteral("Nazev;Kod"),
                                 QStringLiteral("\"Nazev\""), QStringLiteral("Neni"), QString()}) {
        SCOPED_TRACE(field.toStdString());
        EXPECT_FALSE(Search(field, QStringLiteral("K"))->Locate());
        EXPECT_EQ(Kod(), QStringLiteral("0800"));
    }
    // Read as patterns, "%" would match every name and "_SOB" would match "ČSOB". Read as plain
    // text, no name begins with them; the added bank holds both characters, but further on.
    for (const QString& value : {QStringLiteral("%"), QStringLiteral("_SOB"), QStringLiteral("x' or '1'='1")}) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_FALSE(Search(QStringLiteral("Nazev"), value)->Locate());
        EXPECT_EQ(Kod(), QStringLiteral("0800"));
    }
    EXPECT_TRUE(Search(QStringLiteral("Nazev"), QStringLiteral("O'Neil % _"))->Locate());
    EXPECT_EQ(Kod(), QStringLiteral("0600"));
    // Statement text as a value is only a value: nothing found, nothing run.
    data.taBanky.Last();
    EXPECT_FALSE(Search(QStringLiteral("Kod"), QStringLiteral("'; drop table GBANKY; --"))->Locate());
    // Three banks of the register and the one added in SetUp.
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 4);
}

TEST(Hledani, SameSearchComparesPairsValuesCaseAndOptions)
{
    // Comparing needs the pairs and options alone, so no data source is given.
    THledani a(nullptr), b(nullptr);
    a.SetSingle(QStringLiteral("Nazev"), QStringLiteral("abc"));
    b.SetSingle(QStringLiteral("Nazev"), QStringLiteral("abc"));
    EXPECT_TRUE(a.SameSearch(b));
    b.SetValue(QStringLiteral("Nazev"), QStringLiteral("ABC"));
    // Values are compared with regard to case even though the search itself ignores case by
    // default.
    EXPECT_FALSE(a.SameSearch(b));
    b.SetValue(QStringLiteral("Nazev"), QStringLiteral("abc"));
    b.SetOptions(true, false);
    EXPECT_FALSE(a.SameSearch(b));
    b.SetSingle(QStringLiteral("Nazev"), QStringLiteral("abc"));
    b.AddPair(QStringLiteral("Kod"), QStringLiteral("1"));
    // The extra pair is enough to make the searches differ, although the Nazev pair is equal in
    // both.
    EXPECT_FALSE(a.SameSearch(b));
    // SetValue names the field exactly; another spelling changes nothing.
    a.SetValue(QStringLiteral("nazev"), QStringLiteral("x"));
    EXPECT_EQ(a.Node(0).Value, QStringLiteral("abc"));
    EXPECT_EQ(a.Node(0).Owner(), &a);
}

TEST(Hledani, NamesAreUniqueWithinOneSecond)
{
    QStringList names;
    // Fifty names are made far faster than one a second, so a name taken from the time in seconds
    // alone would repeat. The history uses the name to find a search's section, where a repeat
    // would mix two searches.
    for (int i = 0; i < 50; ++i)
        names << THledani(nullptr).Name();
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 50);
    EXPECT_TRUE(names.first().startsWith(QLatin1Char('<')));
    EXPECT_TRUE(names.first().contains(QLatin1Char('>')));
}

// --- THledaniHist ------------------------------------------------------------------------------

TEST_F(SearchHistory, KeepsTheNewestThreeAndErasesTheDroppedSection)
{
    THledaniHist h = History();
    EXPECT_EQ(h.MaxCount(), 3);
    QStringList added;
    // With room for three, adding a, b, c and d leaves d, c and b, newest first, and a is dropped.
    for (const char* v : {"a", "b", "c", "d"}) {
        auto s = Search(QStringLiteral("Nazev"), QLatin1String(v));
        h.AddSearch(*s);
        added << s->Name();
    }
    EXPECT_EQ(h.Names(), (QStringList{added[3], added[2], added[1]}));
    // Opened after the additions, so it reads what AddSearch has already put in the file while the
    // history object is still alive.
    TExIniFile file(ini.FileName());
    QStringList keys;
    file.ReadSection(h.SearchSection(added[0]), keys);
    // A dropped search loses its section as well as its place in the list; otherwise the file
    // would grow with each new search.
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(file.ReadInteger(QStringLiteral("TestBank.taBanky.sHist"), QStringLiteral("Cnt"), 0), 3);
    // Pairs are stored under their index, so the first pair of a search is "0.Name" and "0.Val".
    EXPECT_EQ(file.ReadString(h.SearchSection(added[3]), QStringLiteral("0.Name"), QString()), QStringLiteral("Nazev"));
    EXPECT_EQ(file.ReadString(h.SearchSection(added[3]), QStringLiteral("0.Val"), QString()), QStringLiteral("d"));
}

TEST_F(SearchHistory, RepeatingASearchMovesItToTheTopUnderItsNewName)
{
    THledaniHist h = History();
    auto first = Search(QStringLiteral("Nazev"), QStringLiteral("Česká"));
    auto second = Search(QStringLiteral("Nazev"), QStringLiteral("ČSOB"));
    h.AddSearch(*first);
    h.AddSearch(*second);
    auto again = Search(QStringLiteral("Nazev"), QStringLiteral("Česká"));
    h.AddSearch(*again);
    // The repeated search takes one place, not two: the entry under the first name goes, and the
    // new name leads the list.
    EXPECT_EQ(h.Names(), (QStringList{again->Name(), second->Name()}));
    // A value that differs only in case is another search.
    auto upper = Search(QStringLiteral("Nazev"), QStringLiteral("ČESKÁ"));
    h.AddSearch(*upper);
    EXPECT_EQ(h.Names(), (QStringList{upper->Name(), again->Name(), second->Name()}));
}

TEST_F(SearchHistory, ReloadsFromTheSettingsFileWithPairsAndOptions)
{
    {
        // The scope ends the first history and its search, so everything checked below comes from
        // the file. The value holds an equals sign and quotes, which have a meaning of their own
        // in settings files.
        THledaniHist h = History();
        THledani s(&data.dsBanky);
        s.AddPair(QStringLiteral("Kod"), QStringLiteral("0300"));
        s.AddPair(QStringLiteral("Nazev"), QStringLiteral("O'Neil = \"x\""));
        s.SetOptions(true, true);
        h.AddSearch(s);
    }
    THledaniHist h = History();
    ASSERT_EQ(h.Names().size(), 1);
    EXPECT_TRUE(h.CaseSensitive());
    EXPECT_TRUE(h.WholeValue());
    TExIniFile file(ini.FileName());
    const std::unique_ptr<THledani> s = h.LoadSearch(file, h.Names().first());
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Count(), 2);
    EXPECT_EQ(s->Node(1).FieldName, QStringLiteral("Nazev"));
    EXPECT_EQ(s->Node(1).Value, QStringLiteral("O'Neil = \"x\""));
    EXPECT_TRUE(s->IsCaseSensitive());
    EXPECT_TRUE(s->IsWholeValue());
    EXPECT_EQ(s->DataSource(), &data.dsBanky);
    // An unknown name gives a null pointer, so callers have to test the result before using it.
    EXPECT_FALSE(h.LoadSearch(file, QStringLiteral("<není>")));
}

TEST_F(SearchHistory, EachWindowAndDataSourceHasItsOwnHistory)
{
    THledaniHist banky = History(QStringLiteral("TestBank.taBanky"));
    THledaniHist other = History(QStringLiteral("Jine.taBanky"));
    auto s = Search(QStringLiteral("Nazev"), QStringLiteral("K"));
    banky.AddSearch(*s);
    // Both histories share one file and one table; the name given to the history is what keeps
    // their sections apart.
    EXPECT_EQ(History(QStringLiteral("TestBank.taBanky")).Names().size(), 1);
    EXPECT_TRUE(History(QStringLiteral("Jine.taBanky")).Names().isEmpty());
}

TEST_F(SearchHistory, ANameAlreadyListedIsMadeUnique)
{
    THledaniHist h = History();
    auto a = Search(QStringLiteral("Nazev"), QStringLiteral("a"));
    h.AddSearch(*a);
    auto b = Search(QStringLiteral("Nazev"), QStringLiteral("b"));
    // Two searches under one name would share a section, and the second would overwrite the first.
    // Loading both by their listed names shows that each kept its own value.
    b->SetName(a->Name());
    h.AddSearch(*b);
    ASSERT_EQ(h.Names().size(), 2);
    EXPECT_NE(h.Names().at(0), h.Names().at(1));
    TExIniFile file(ini.FileName());
    EXPECT_EQ(h.LoadSearch(file, h.Names().at(0))->Node(0).Value, QStringLiteral("b"));
    EXPECT_EQ(h.LoadSearch(file, h.Names().at(1))->Node(0).Value, QStringLiteral("a"));
}

TEST_F(SearchHistory, MaxCountFromTheFileAndItsLimits)
{
    THledaniHist h = History();
    // Each search is destroyed as soon as it has been added, so the history cannot rely on the
    // object it was given.
    for (const char* v : {"a", "b", "c"})
        h.AddSearch(*Search(QStringLiteral("Nazev"), QLatin1String(v)));
    // Limits below one are ignored: the old limit and the three entries stay. A lower valid limit
    // trims the list at once and is written to the file, as the reload shows.
    h.SetMaxCount(0);
    h.SetMaxCount(-4);
    EXPECT_EQ(h.MaxCount(), 3);
    EXPECT_EQ(h.Names().size(), 3);
    h.SetMaxCount(2);
    EXPECT_EQ(h.Names().size(), 2);
    THledaniHist reloaded = History();
    EXPECT_EQ(reloaded.MaxCount(), 2);
    EXPECT_EQ(reloaded.Names(), h.Names());
}

TEST_F(SearchHistory, AnEditedFileCannotMakeTheHistoryMisbehave)
{
    {
        TExIniFile file(ini.FileName());
        const QString hist = QStringLiteral("TestBank.taBanky.sHist");
        // The count promises two billion entries while two exist, both with the same name. Loading
        // has to stop at what is there and list the name once.
        file.WriteInteger(hist, QStringLiteral("Cnt"), 2000000000);
        file.WriteString(hist, QStringLiteral("0"), QStringLiteral("<x>"));
        file.WriteString(hist, QStringLiteral("1"), QStringLiteral("<x>"));
        file.WriteInteger(hist + QStringLiteral(".<x>"), QStringLiteral("Cnt"), 2000000000);
        file.WriteString(hist + QStringLiteral(".<x>"), QStringLiteral("0.Name"), QStringLiteral("Nazev) or (1=1"));
        file.WriteString(hist + QStringLiteral(".<x>"), QStringLiteral("0.Val"), QStringLiteral("%"));
        file.UpdateFile();
    }
    THledaniHist h = History();
    EXPECT_EQ(h.Names(), QStringList{QStringLiteral("<x>")});
    TExIniFile file(ini.FileName());
    const std::unique_ptr<THledani> s = h.LoadSearch(file, QStringLiteral("<x>"));
    ASSERT_TRUE(s);
    // One pair has text in the file, so the stored count must not decide how many pairs are built.
    EXPECT_LE(s->Count(), 2);
    data.taBanky.Last();
    // A field name read from the file passes the same check as one set by the program, and this
    // one is no column of the table.
    EXPECT_FALSE(s->Locate());
    EXPECT_EQ(Kod(), QStringLiteral("0800"));
}

// --- the agenda's fast search remembers its searches ----------------------------------------

class AgendaSearchHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file, the program directory and the field gate are global, so they are set
        // before the window is created and the old directory and gate are kept for TearDown.
        SetTestIniFileName(ini.FileName());
        m_previousDir = data::ProgramDir();
        data::SetProgramDir(data.Root());
        m_previousGate = SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField&, bool& readOnly) {
            readOnly = false;
            return true;
        });
        ShowMainActive(main);
        form = CreateForm<TfmTestBanky>(data);
        Flush();
        data.taBanky.First();
        // The fast search works on the selected column, so Nazev is selected here; the tests below
        // expect it as the stored field.
        TFDBGrid* grid = form->FDBGrid1();
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == QStringLiteral("Nazev"))
                grid->SetSelectedIndex(c);
        grid->setFocus();
        Flush();
    }
    void TearDown() override
    {
        // The window goes first, while the gate, the directory and the data it was created with
        // are still in place.
        FreeForm(form);
        Flush();
        SetViewFieldGate(std::move(m_previousGate));
        data::SetProgramDir(m_previousDir);
    }
    // The closing key decides the outcome: Return and Down keep the search, Escape abandons it. A
    // failed ASSERT leaves this helper but not the calling test.
    void SearchFor(const QString& text, Qt::Key endKey)
    {
        TAgendaSearch* search = TAgendaSearch::Of(form);
        search->ToggleFastSearch();
        Flush();
        ASSERT_TRUE(search->FastSearching());
        search->edFastSearch()->setText(text);
        Flush();
        QTest::keyClick(search->edFastSearch(), endKey);
        Flush();
        EXPECT_FALSE(search->FastSearching());
    }
    THledaniHist History()
    {
        // The name comes from the same function the first test below checks, built from the
        // window's settings section and the table's name.
        THledaniHist h(&data.dsBanky, SearchHistoryName(form, &data.dsBanky), ini.FileName());
        h.Load();
        return h;
    }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    TfmTestBanky* form = nullptr;
    QString m_previousDir;
    TViewFieldGate m_previousGate;
};

TEST_F(AgendaSearchHistory, AKeptSearchIsRememberedForTheWindowsDataSource)
{
    EXPECT_EQ(SearchHistoryName(form, &data.dsBanky), form->GetIniSection() + QStringLiteral(".taBanky"));
    SearchFor(QStringLiteral("čsob"), Qt::Key_Return);
    SearchFor(QStringLiteral("kom"), Qt::Key_Down);
    THledaniHist h = History();
    ASSERT_EQ(h.Names().size(), 2);
    TExIniFile file(ini.FileName());
    const std::unique_ptr<THledani> newest = h.LoadSearch(file, h.Names().at(0));
    ASSERT_TRUE(newest);
    ASSERT_EQ(newest->Count(), 1);
    EXPECT_EQ(newest->Node(0).FieldName, QStringLiteral("Nazev"));
    // What is remembered is the text as typed, not the name of the bank it found.
    EXPECT_EQ(newest->Node(0).Value, QStringLiteral("kom"));
    // Applied again through the data set, it finds its record.
    data.taBanky.Last();
    // The second entry is the older search, "čsob", which leads from the last row to 0300.
    EXPECT_TRUE(h.LoadSearch(file, h.Names().at(1))->Locate());
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("0300"));
}

TEST_F(AgendaSearchHistory, AnAbandonedSearchIsNotRemembered)
{
    SearchFor(QStringLiteral("čsob"), Qt::Key_Escape);
    EXPECT_TRUE(History().Names().isEmpty());
}

}  // namespace
}  // namespace pelorn::shell::test
