/*
 * Checks grid views, which are kept as text: a section for each grid, parts such as COLUMNS, ORDER
 * and FILTER inside it, and lines of the form name.KEY=value. The plain tests work on lists of
 * lines, titles and files without a grid. The fixture tests send lines through ApplyViewLines to a
 * window with one grid, look at the header, the table and the field flags, and read the state back
 * with SaveViewToLines. Filters take the same road as condition lines converted by TViewFilter.
 * The field gate and the program directory are global state, so whoever changes them puts the old
 * value back.
 */
#include "framework/QGridViews.h"

#include "data/QDbFirma.h"
#include "foundation/FFieldsInfo.h"
#include "foundation/forms/DataControlsSupport.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// Every field is described as shown except Poznamka.
class TGateAllButPoznamka {
public:
    // SetViewFieldGate hands back the gate it replaces. Keeping that one and returning it in the
    // destructor limits the change to the life of this object, even when a test ends early.
    TGateAllButPoznamka()
    {
        m_previous = SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField& f, bool& readOnly) {
            readOnly = false;
            return f.FieldName() != QLatin1String("Poznamka");
        });
    }
    ~TGateAllButPoznamka() { SetViewFieldGate(std::move(m_previous)); }

private:
    TViewFieldGate m_previous;
};

// A window "fmTest" with one grid "grFirmy" over the company table.
class GridViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // The base caption is what the title is built on: loading a view named "Základní" turns
        // "Firmy" into "Firmy - Základní".
        window.SetBaseCaption(QStringLiteral("Firmy"));
        window.setWindowTitle(QStringLiteral("Firmy"));
        grid = new TFDBGrid(&window);
        // The object name is the first half of the grid's key in a view, "grFirmy_FIRMY"; sections
        // under another key are not applied to it.
        grid->setObjectName(QStringLiteral("grFirmy"));
        grid->SetDataSource(&data.Source());
        info.SetDataSource(&data.Source());
        grid->SetFieldsInfo(&info);
    }
    // The field info is declared after the window and so is destroyed before it. Detaching it here
    // keeps the grid from holding a pointer to a dead object.
    void TearDown() override { grid->SetFieldsInfo(nullptr); }

    QStringList VisibleFields() const
    {
        QStringList out;
        QHeaderView* h = grid->horizontalHeader();
        // Walks the header by visual position and translates each one to its logical column,
        // because moving a column changes the first and not the second. Hidden columns are left
        // out, so the result is what a user sees from left to right.
        for (int v = 0; v < h->count(); ++v) {
            const int l = h->logicalIndex(v);
            if (!h->isSectionHidden(l))
                out << grid->ColumnField(l)->FieldName();
        }
        return out;
    }
    // Returns -1 for a field without a column, which no real width can equal.
    int Width(const QString& field) const
    {
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c)->FieldName() == field)
                return grid->horizontalHeader()->sectionSize(c);
        return -1;
    }
    // Moves the cursor to the first record, so the name it returns reveals the direction of the
    // sort.
    QString FirstNazev()
    {
        data.Table().First();
        return data.Table().FieldByName(QStringLiteral("Nazev"))->AsString();
    }

    TGateAllButPoznamka gate;
    pelorn::test::TFirmyData data{5};
    TTestForm window{QStringLiteral("fmTest")};
    // Owned by the window, its parent, so the fixture does not delete it.
    TFDBGrid* grid = nullptr;
    TFFieldsInfo info;
    TRecordingBoxes boxes;
};

// Both sections have a COLUMNS part with a width for Nazev, so a lookup that strays into the other
// section returns the wrong number. The tests below count on the positions: the first width is at
// index 4 and "[ORDER]" at index 5.
const QStringList kSample = {
    QStringLiteral("ignored before the first section"),
    QStringLiteral("[*grA_T1]"),
    QStringLiteral("[COLUMNS]"),
    QStringLiteral("Nazev.ENABLE=1"),
    QStringLiteral("Nazev.WIDTH=80"),
    QStringLiteral("[ORDER]"),
    QStringLiteral("ORDER.SORTDIR=2"),
    QStringLiteral("[*grB_T2]"),
    QStringLiteral("[COLUMNS]"),
    QStringLiteral("Nazev.WIDTH=33"),
};

TEST(GridViewText, LookupsIgnoreCaseAndStayInTheirSection)
{
    QString v;
    // The section, the part, the field and the key are all given in another case than in the
    // sample, and the width 80 of the first section is still found.
    EXPECT_TRUE(FindViewValue(QStringLiteral("GRA_t1"), QStringLiteral("columns"), QStringLiteral("NAZEV"), v, kSample,
                              QStringLiteral("width")));
    EXPECT_EQ(v, QStringLiteral("80"));
    EXPECT_TRUE(FindViewValue(QStringLiteral("grB_T2"), QStringLiteral("COLUMNS"), QStringLiteral("Nazev"), v, kSample,
                              QStringLiteral("WIDTH")));
    EXPECT_EQ(v, QStringLiteral("33"));
    // The first section has an ORDER part but this one has none, and the lookup does not borrow
    // it.
    EXPECT_FALSE(FindViewValue(QStringLiteral("grB_T2"), QStringLiteral("ORDER"), QStringLiteral("ORDER"), v, kSample,
                               QStringLiteral("SORTDIR")));
    // The result stops at the next heading and leaves the headings themselves out.
    EXPECT_EQ(GetGridViewPart(QStringLiteral("grA_T1"), QStringLiteral("COLUMNS"), kSample),
              QStringList({QStringLiteral("Nazev.ENABLE=1"), QStringLiteral("Nazev.WIDTH=80")}));
}

TEST(GridViewText, SetViewValueReplacesInsertsOrAddsThePart)
{
    QStringList lines = kSample;
    SetViewValue(QStringLiteral("grA_T1"), QStringLiteral("COLUMNS"), QStringLiteral("Nazev"), QStringLiteral("90"),
                 lines, QStringLiteral("WIDTH"));
    // An existing line is replaced where it stands, so the lines after it keep their positions.
    EXPECT_EQ(lines[4], QStringLiteral("Nazev.WIDTH=90"));
    SetViewValue(QStringLiteral("grA_T1"), QStringLiteral("COLUMNS"), QStringLiteral("Mesto"), QStringLiteral("50"),
                 lines, QStringLiteral("WIDTH"));
    // A field new to the part goes to the end of that part: the new line takes index 5 and pushes
    // "[ORDER]" to 6.
    EXPECT_EQ(lines[5], QStringLiteral("Mesto.WIDTH=50"));
    EXPECT_EQ(lines[6], QStringLiteral("[ORDER]"));
    // A part the section lacks is added to that section, not to the next one.
    SetViewValue(QStringLiteral("grA_T1"), QStringLiteral("TABULATORS"), QStringLiteral("Nazev"), QStringLiteral("1"),
                 lines, QStringLiteral("ENABLE"));
    QString v;
    EXPECT_TRUE(FindViewValue(QStringLiteral("grA_T1"), QStringLiteral("TABULATORS"), QStringLiteral("Nazev"), v, lines,
                              QStringLiteral("ENABLE")));
    EXPECT_FALSE(FindViewValue(QStringLiteral("grB_T2"), QStringLiteral("TABULATORS"), QStringLiteral("Nazev"), v,
                               lines, QStringLiteral("ENABLE")));
}

TEST(GridViewText, SplitsLinesAndFileNames)
{
    QString n, k, v;
    // The first dot and the first equals sign split the line; later ones belong to the value, so
    // "a.b=c" stays whole.
    ASSERT_TRUE(SplitViewLine(QStringLiteral("FILTER.WHERE=a.b=c"), n, k, v));
    EXPECT_EQ(n, QStringLiteral("FILTER"));
    EXPECT_EQ(k, QStringLiteral("WHERE"));
    EXPECT_EQ(v, QStringLiteral("a.b=c"));
    EXPECT_FALSE(SplitViewLine(QStringLiteral("noseparator"), n, k, v));

    struct Case {
        const char* name;
        // Set for a name whose prefix carries a grid key. The key has an underscore of its own,
        // and "T1" must not be taken for the number.
        bool keep;
        const char* prefix;
        const char* number;
        const char* title;
    } cases[] = {
        {"fmCPokladna_00000_Základní", false, "fmCPokladna", "00000", "Základní"},
        {"fmCPokladna-grA_T1_00010_Jen dnes", true, "fmCPokladna-grA_T1", "00010", "Jen dnes"},
        {"fmCPokladna_00020_Můj_pohled", false, "fmCPokladna", "00020", "Můj_pohled"},
        {"_fmCPokladna", false, "", "fmCPokladna", ""},
        {"fmX", false, "fmX", "", ""},
    };
    // The pieces are told apart by place, not by content: "_fmCPokladna" has an empty prefix and
    // its name lands in the number. Underscores after the number stay in the title, as in
    // "Můj_pohled".
    for (const auto& c : cases) {
        QString p, num, t;
        SplitViewFileName(QString::fromUtf8(c.name), c.keep, p, num, t);
        EXPECT_EQ(p, QString::fromUtf8(c.prefix)) << c.name;
        EXPECT_EQ(num, QString::fromUtf8(c.number)) << c.name;
        EXPECT_EQ(t, QString::fromUtf8(c.title)) << c.name;
    }
}

TEST(GridViewNames, HostileTitlesAreRefused)
{
    const char* hostile[] = {"../ven", "a/b", "a\\b", "..",   ".skryty", "a:b", "a*b",
                             "a?b",    "a|b", "a<b",  "a\"b", "",        "   ", "a\nb"};
    for (const char* t : hostile) {
        // Declared inside the loop so that a message left by an earlier title cannot pass for this
        // one's.
        QString error;
        EXPECT_FALSE(CheckViewTitle(QString::fromUtf8(t), error)) << t;
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    CheckViewTitle(QStringLiteral("../ven"), error);
    EXPECT_EQ(error, QStringLiteral("Název „../ven“ nelze použít: nesmí obsahovat znaky * / \\ ? : < > | \" ani "
                                    "\"..\" a nesmí začínat tečkou."));
    CheckViewTitle(QString(), error);
    EXPECT_EQ(error, QStringLiteral("Nebyl zadán název pohledu."));
    EXPECT_TRUE(CheckViewTitle(QStringLiteral("Dlužníci 2026 (kopie)"), error));
    // Cleaning drops the forbidden characters and keeps the rest, where the title check refuses
    // the whole text.
    EXPECT_EQ(CleanFileNameText(QStringLiteral("a/b:c*d?e\"f<g>h|i\\j")), QStringLiteral("abcdefghij"));
}

TEST(GridViewNames, NewNameTakesTheNextFreeTenAndListsBackByPrefix)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    for (const char* n : {"fmA_00000_Můj.txt", "fmA_00010_Můj.txt", "fmB_00000_Cizí.txt", "fmA_00000_Jiný.txt"})
        QFile(QDir(f).filePath(QString::fromUtf8(n))).open(QIODevice::WriteOnly);
    // Numbers 00000 and 00010 are taken for this title, so the next step of ten is 00020. The name
    // is worked out without creating the file, which is why the listing below does not contain it.
    EXPECT_EQ(NewViewFileName(f, QStringLiteral("fmA"), QStringLiteral("Můj")),
              QDir(f).filePath(QStringLiteral("fmA_00020_Můj.txt")));
    // A refused title gives an empty name, which callers must not use as a path.
    EXPECT_EQ(NewViewFileName(f, QStringLiteral("fmA"), QStringLiteral("../Můj")), QString());
    // A link in the folder is not listed.
    QFile::link(QDir(f).filePath(QStringLiteral("fmB_00000_Cizí.txt")),
                QDir(f).filePath(QStringLiteral("fmA_00030_Link.txt")));

    std::vector<TViewFrm> list;
    ListViews(f, QStringLiteral("FMA"), true, false, list);
    // The prefix is matched without regard to case, the fmB file and the link are left out, and
    // three remain. They come ordered by title and then by number: "Jiný", then "Můj" 00000 and
    // 00010.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Title, QStringLiteral("Jiný"));
    EXPECT_EQ(list[1].Number, QStringLiteral("00000"));
    EXPECT_EQ(list[2].Number, QStringLiteral("00010"));
    EXPECT_TRUE(list[2].IsSystem);
    EXPECT_EQ(list[2].FileName, QDir(f).filePath(QStringLiteral("fmA_00010_Můj.txt")));

    EXPECT_TRUE(PathIsInFolder(QDir(f).filePath(QStringLiteral("x.txt")), f));
    // Lying above the folder and lying in a subfolder both count as outside; a file has to be
    // directly in it.
    EXPECT_FALSE(PathIsInFolder(QDir(f).filePath(QStringLiteral("../x.txt")), f));
    EXPECT_FALSE(PathIsInFolder(QDir(f).filePath(QStringLiteral("sub/x.txt")), f));
}

TEST(GridViewNames, LastAndDefaultViewFiles)
{
    EnsureApp();
    QTemporaryDir dir;
    // The program directory is global; the checks below use EXPECT, which does not leave the test,
    // so the line that restores it is reached even after a failure.
    const QString previous = data::ProgramDir();
    data::SetProgramDir(dir.path());
    // Without a window the name part is empty and just the underscore and the extension remain.
    EXPECT_EQ(QFileInfo(LastViewFileName(nullptr)).fileName(), QStringLiteral("_.txt"));
    QWidget w;
    w.setObjectName(QStringLiteral("fmCPokladna"));
    EXPECT_EQ(LastViewFileName(&w), QDir(data::LastViewsDir()).filePath(QStringLiteral("_fmCPokladna.txt")));
    EXPECT_EQ(DefaultViewFileName(data::SystemViewsDir(), QStringLiteral("fmCPokladna")),
              QDir(data::SystemViewsDir()).filePath(QStringLiteral("fmCPokladna_00000_Základní.txt")));
    data::SetProgramDir(previous);
}

TEST(GridViewFiles, WrittenInWindows1250WithCrLfAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("v.txt"));
    QString error;
    ASSERT_TRUE(SaveLinesToFile(file, {QStringLiteral("[*grA_T]"), QStringLiteral("Žluťoučký kůň")}, error))
        << error.toStdString();
    QFile f(file);
    // Opened without the text flag, so the line ends arrive as they were written.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The raw bytes are compared because a round trip alone would not reveal a wrong encoding:
    // text written and read in UTF-8 would come back right as well. The last line has its CRLF
    // too.
    EXPECT_EQ(bytes, QByteArray("[*grA_T]\r\n\x8Elu\x9Do\x75\xE8k\xFD k\xF9\xF2\r\n"));
    QStringList lines;
    ASSERT_TRUE(ReadViewFile(file, lines, error));
    EXPECT_EQ(lines, QStringList({QStringLiteral("[*grA_T]"), QStringLiteral("Žluťoučký kůň")}));
    // A missing file makes the read fail instead of giving an empty view.
    EXPECT_FALSE(ReadViewFile(dir.filePath(QStringLiteral("chybi.txt")), lines, error));
}

TEST_F(GridViewTest, ColumnsOrderWidthsSortAndFlagsSurviveSaveAndApply)
{
    EXPECT_EQ(GridViewKey(grid), QStringLiteral("grFirmy_FIRMY"));
    const QStringList view = {
        QStringLiteral("[*grFirmy_FIRMY]"),
        QStringLiteral("[COLUMNS]"),
        QStringLiteral("Mesto.ENABLE=1"),
        QStringLiteral("Mesto.WIDTH=120"),
        QStringLiteral("Nazev.ENABLE=1"),
        QStringLiteral("Castka.WIDTH=77"),      // a width without ENABLE: the column stays hidden
        QStringLiteral("Poznamka.ENABLE=1"),    // not shown by the descriptions
        QStringLiteral("Neexistuje.ENABLE=1"),  // a field the table lacks
        QStringLiteral("[ORDER]"),
        QStringLiteral("ORDER.SORTDIR=2"),
        QStringLiteral("Nazev.ORDERNO=0"),
        QStringLiteral("Nazev.ENABLE=1"),
        QStringLiteral("Neexistuje.ENABLE=1"),
        QStringLiteral("[TABULATORS]"),
        QStringLiteral("Mesto.ENABLE=1"),
        QStringLiteral("[DUPLICATORS]"),
        QStringLiteral("Nazev.ENABLE=1"),
        QStringLiteral("Nazev.ENABLE=0"),
    };
    ApplyViewLines(&window, view);
    // The columns follow the order of their lines, so Mesto comes before Nazev. Of the others,
    // Castka has no ENABLE line, the gate hides Poznamka, and Neexistuje is passed over.
    EXPECT_EQ(VisibleFields(), QStringList({QStringLiteral("Mesto"), QStringLiteral("Nazev")}));
    EXPECT_EQ(Width(QStringLiteral("Mesto")), 120);
    // SORTDIR=2 sorts downwards, so the last company comes first; SORTDIR=1 further down gives
    // "Firma 1".
    EXPECT_EQ(FirstNazev(), QStringLiteral("Firma 5"));
    EXPECT_TRUE(info.IsTabulator(QStringLiteral("Mesto")));
    // Flags are read from their own part: Nazev is enabled among the columns and in the sort, but
    // not among the tabulators.
    EXPECT_FALSE(info.IsTabulator(QStringLiteral("Nazev")));
    // The part enables this field and then disables it, and the flag ends up off.
    EXPECT_FALSE(info.IsDuplicate(QStringLiteral("Nazev")));

    QStringList saved;
    SaveViewToLines(&window, saved);
    // Saving writes the visible columns, each with its width. Nazev had no width in the lines
    // applied, so the expected number is read from the header. The unknown and the hidden fields
    // are gone.
    EXPECT_EQ(
        saved.mid(0, 9),
        QStringList({QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[COLUMNS]"), QStringLiteral("Mesto.ENABLE=1"),
                     QStringLiteral("Mesto.WIDTH=120"), QStringLiteral("Nazev.ENABLE=1"),
                     QStringLiteral("Nazev.WIDTH=%1").arg(Width(QStringLiteral("Nazev"))), QStringLiteral("[ORDER]"),
                     QStringLiteral("ORDER.SORTDIR=2"), QStringLiteral("Nazev.ORDERNO=0")}));
    EXPECT_TRUE(saved.contains(QStringLiteral("[TABULATORS]")));
    // The same text also stands in the COLUMNS part at index 2. Starting at index 10 skips it, so
    // the hit has to be the line right after the TABULATORS heading.
    EXPECT_EQ(saved.indexOf(QStringLiteral("Mesto.ENABLE=1"), 10), saved.indexOf(QStringLiteral("[TABULATORS]")) + 1);

    // Another arrangement, then the saved one back.
    ApplyViewLines(&window,
                   {QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[COLUMNS]"), QStringLiteral("Castka.ENABLE=1"),
                    QStringLiteral("[ORDER]"), QStringLiteral("ORDER.SORTDIR=1"), QStringLiteral("Nazev.ENABLE=1")});
    // Columns a view does not list are hidden, even those the previous view had shown.
    EXPECT_EQ(VisibleFields(), QStringList({QStringLiteral("Castka")}));
    EXPECT_EQ(FirstNazev(), QStringLiteral("Firma 1"));
    // These lines have no TABULATORS part, and applying them clears the flag left by the earlier
    // view. Without that, the flag found after the next step would prove nothing.
    EXPECT_FALSE(info.IsTabulator(QStringLiteral("Mesto")));
    ApplyViewLines(&window, saved);
    EXPECT_EQ(VisibleFields(), QStringList({QStringLiteral("Mesto"), QStringLiteral("Nazev")}));
    EXPECT_EQ(Width(QStringLiteral("Mesto")), 120);
    EXPECT_EQ(FirstNazev(), QStringLiteral("Firma 5"));
    EXPECT_TRUE(info.IsTabulator(QStringLiteral("Mesto")));
    // Unknown and hidden fields are skipped silently; a view that names them opens no message box.
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
}

// A column the descriptions mark read-only is locked for the user; its
// field stays writable, since the program's own rules keep such values
// (a total, a count) up to date.
TEST_F(GridViewTest, ReadOnlyDescriptionLocksTheColumnNotTheField)
{
    // Takes the place of the fixture's gate for one call of ApplyViewLines. The lock it causes is
    // kept by the grid, so the checks still see it after the old gate is back.
    const TViewFieldGate previous =
        SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField& f, bool& readOnly) {
            readOnly = f.FieldName() == QLatin1String("Castka");
            return true;
        });
    ApplyViewLines(&window, {QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[COLUMNS]"),
                             QStringLiteral("Nazev.ENABLE=1"), QStringLiteral("Castka.ENABLE=1")});
    SetViewFieldGate(previous);
    dataset::TField* castka = data.Table().FieldByName(QStringLiteral("Castka"));
    EXPECT_FALSE(castka->ReadOnly());
    EXPECT_TRUE(grid->ColumnReadOnlyFlag(QStringLiteral("Castka")));
    EXPECT_FALSE(grid->ColumnReadOnlyFlag(QStringLiteral("Nazev")));
    data.Table().First();
    // The value is set in edit mode, where a read-only field would be the one obstacle left;
    // Cancel then drops the change.
    data.Table().Edit();
    EXPECT_NO_THROW(castka->SetValue(12.5));
    data.Table().Cancel();
}

TEST_F(GridViewTest, ASectionOfAnotherGridChangesNothing)
{
    ApplyViewLines(&window,
                   {QStringLiteral("[*grJiny_FIRMY]"), QStringLiteral("[COLUMNS]"), QStringLiteral("Nazev.ENABLE=1")});
    // Had the section been applied, Nazev alone would be visible. Every column still shows, even
    // Poznamka, which the gate would hide.
    EXPECT_EQ(VisibleFields().size(), grid->ColumnCount());
}

TEST_F(GridViewTest, FilterSavedAndRestoredWithTheView)
{
    TViewFilter filter;
    // The last member is the second bound, which Between uses; the other operators leave it empty.
    // Both conditions have to hold, and four of the five companies meet them.
    filter.Conditions = {{QStringLiteral("Castka"), TViewFilterCond::GreaterEq, QStringLiteral("20"), {}},
                         {QStringLiteral("Nazev"), TViewFilterCond::Contains, QStringLiteral("irma"), {}}};
    QStringList lines = {QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[FILTEROPTIONS]"),
                         QStringLiteral("FILTER.CASESENS=1"), QStringLiteral("[FILTER]")};
    lines << filter.ToLines();
    ApplyViewLines(&window, lines);
    ASSERT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(data.Table().Filtered());
    EXPECT_EQ(data.Table().RecordCount(), 4);
    // CASESENS=1 has to clear the option that ignores case, since the two say opposite things.
    EXPECT_EQ(data.Table().FilterOptions() & dataset::foCaseInsensitive, 0u);

    QStringList saved;
    SaveViewToLines(&window, saved);
    // The switch, the filter text and the stored conditions are all cleared, so the four records
    // seen after the next apply can come from the saved lines alone.
    data.Table().SetFiltered(false);
    data.Table().SetFilter(QString());
    data.Table().SetAdvFilterDfmText(QString());
    EXPECT_EQ(data.Table().RecordCount(), 5);
    ApplyViewLines(&window, saved);
    EXPECT_EQ(data.Table().RecordCount(), 4);
    TViewFilter back;
    QString error;
    // The table carries the conditions as lines joined by line feeds, and a filter rebuilt from
    // them equals the one first applied.
    ASSERT_TRUE(back.FromLines(data.Table().AdvFilterDfmText().split(QLatin1Char('\n')), error));
    EXPECT_EQ(back.Conditions, filter.Conditions);

    // An empty FILTER part switches the filter off.
    ApplyViewLines(&window, {QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[FILTEROPTIONS]"),
                             QStringLiteral("FILTER.FILTERED=1"), QStringLiteral("[FILTER]"), QString()});
    // FILTERED=1 does not suffice by itself: with no condition to apply, the filter is switched
    // off and all five records return.
    EXPECT_FALSE(data.Table().Filtered());
    EXPECT_EQ(data.Table().RecordCount(), 5);
}

TEST_F(GridViewTest, ApostropheAndOperatorsInAValueStayAValue)
{
    data.Table().First();
    data.Table().Edit();
    data.Table().FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("O'Neil' or 1=1"));
    data.Table().Post();
    TViewFilter filter;
    filter.Conditions = {{QStringLiteral("Nazev"), TViewFilterCond::Equal, QStringLiteral("O'Neil' or 1=1"), {}}};
    QString text, error;
    ASSERT_TRUE(filter.ToFilterText(data.Table(), text, error));
    // Each apostrophe in the value is doubled and the whole is quoted, so "or 1=1" stays inside
    // the text. Were it read as an operator, all five records would pass instead of one.
    EXPECT_EQ(text, QStringLiteral("[Nazev] = 'O''Neil'' or 1=1'"));
    QStringList lines = {QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[FILTER]")};
    ApplyViewLines(&window, lines << filter.ToLines());
    EXPECT_EQ(data.Table().RecordCount(), 1);
}

TEST_F(GridViewTest, HostileFilterFilesAreRefusedAndLeaveTheFilterAlone)
{
    // The messages show at which step a line is refused: the field cannot be filtered this way,
    // the value does not suit the field, or the line cannot be read at all. "1%ZZ" fails as bad
    // notation, before it is looked at as a number.
    struct Case {
        QString line;
        QString message;
    } cases[] = {
        {QStringLiteral("COND=Neexistuje|je rovno|1|"), QStringLiteral("Položku 'Neexistuje' nelze použít ve filtru.")},
        {QStringLiteral("COND=Poznamka|obsahuje|x|"), QStringLiteral("Položku 'Poznamka' nelze použít ve filtru.")},
        {QStringLiteral("COND=Nazev] = 'x' or [Klic|je rovno|1|"),
         QStringLiteral("Položku 'Nazev] = 'x' or [Klic' nelze použít ve filtru.")},
        {QStringLiteral("COND=Klic|obsahuje|1|"), QStringLiteral("Položku 'Klic' nelze použít ve filtru.")},
        {QStringLiteral("COND=Castka|je větší|10 or 1=1|"),
         QStringLiteral("Byla zadána neplatná hodnota v podmínce pro výběr.\nOperaci nelze provést.")},
        {QStringLiteral("Castka > 10"), QStringLiteral("Neplatný zápis filtru: Castka > 10")},
        {QStringLiteral("COND=Castka|DROP TABLE|1|"),
         QStringLiteral("Neplatný zápis filtru: COND=Castka|DROP TABLE|1|")},
        {QStringLiteral("COND=Castka|je větší|1%ZZ|"),
         QStringLiteral("Neplatný zápis filtru: COND=Castka|je větší|1%ZZ|")},
    };
    for (const auto& c : cases) {
        // Cleared in each round so that the single message expected below belongs to this case.
        boxes.Texts.clear();
        ApplyViewLines(&window, {QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[COLUMNS]"),
                                 QStringLiteral("Nazev.ENABLE=1"), QStringLiteral("[FILTER]"), c.line});
        // An ASSERT, because the next line reads the first message and there may be none.
        ASSERT_EQ(boxes.Texts.size(), 1) << c.line.toStdString();
        EXPECT_EQ(boxes.Texts[0], c.message);
        EXPECT_FALSE(data.Table().Filtered());
        EXPECT_EQ(data.Table().RecordCount(), 5);
        // The rest of the view is applied all the same.
        EXPECT_EQ(VisibleFields(), QStringList({QStringLiteral("Nazev")}));
    }
}

TEST_F(GridViewTest, FilterFileAndViewFileRoundTrip)
{
    QTemporaryDir dir;
    TViewFilter filter;
    // The upper bound is written with a decimal comma and has to survive both the file and the
    // comparison with the amounts; two companies lie between 20 and 30,5.
    filter.Conditions = {
        {QStringLiteral("Castka"), TViewFilterCond::Between, QStringLiteral("20"), QStringLiteral("30,5")}};
    // A filter file's name joins the window's name, a hyphen and the grid's key, then the number
    // and title as in view files.
    const QString file = dir.filePath(QStringLiteral("fmTest-grFirmy_FIRMY_00000_Střed.txt"));
    QString error;
    ASSERT_TRUE(SaveFilterFile(grid, filter, file, false, error));
    QStringList lines;
    ASSERT_TRUE(ReadViewFile(file, lines, error));
    QString v;
    EXPECT_TRUE(FindViewValue(GridViewKey(grid), QStringLiteral("FILTEROPTIONS"), QStringLiteral("FILTER"), v, lines,
                              QStringLiteral("CASESENS")));
    // The false passed to SaveFilterFile is stored as CASESENS=0, and applying the file then turns
    // on the option that ignores case.
    EXPECT_EQ(v, QStringLiteral("0"));
    TViewFilter box;
    ASSERT_TRUE(ApplyGridFilter(lines, grid, box, false, true, true));
    // Applying the file also hands the conditions back through the box argument, not just to the
    // table.
    EXPECT_EQ(box.Conditions, filter.Conditions);
    EXPECT_EQ(data.Table().RecordCount(), 2);
    EXPECT_NE(data.Table().FilterOptions() & dataset::foCaseInsensitive, 0u);

    const QString viewFile = dir.filePath(QStringLiteral("fmTest_00000_Základní.txt"));
    // A file that does not exist yet leaves the window alone, its title included.
    EXPECT_FALSE(LoadViewFile(&window, viewFile));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Firmy"));
    ASSERT_TRUE(SaveViewToFile(&window, viewFile, error));
    EXPECT_TRUE(LoadViewFile(&window, viewFile));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Firmy - Základní"));
    // The filter applied above was saved as part of the view, so loading it still leaves two
    // records.
    EXPECT_EQ(data.Table().RecordCount(), 2);
}

TEST_F(GridViewTest, ViewIsNotAppliedWhileAGridIsEdited)
{
    EXPECT_TRUE(AllGridsBrowsing(CollectViewGrids(&window)));
    // Putting the table into edit mode is enough, with no cell open and nothing typed: the state
    // of the data set behind the grid decides.
    data.Table().Edit();
    EXPECT_FALSE(AllGridsBrowsing(CollectViewGrids(&window)));
    data.Table().Cancel();
}

}  // namespace
}  // namespace pelorn::shell::test
