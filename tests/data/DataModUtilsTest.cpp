/*
 * Runs the data module helpers against their real collaborators where it can and against a
 * recording view where a dialog would appear. The discrepancy tests swap that view in and set its
 * answer before the call. The plain helpers are checked on fixed numbers and texts. The table
 * tests work on an open company database through the agenda module, and read results back with SQL
 * counts and the texts collected in m_boxes. Hooks, views and providers set in a test outlive the
 * call that uses them, so the tests put them back before they end.
 */
#include "data/tables/MakeTables.h"
#include "data/DataModUtils.h"
#include "data/DataModuleTestSupport.h"
#include "platform/dataset/TMemTable.h"

namespace pelorn::data::test {
namespace {

// Takes the place of the dialog: it keeps what Show and FocusField were given and returns a preset
// answer. A test sets answer and reportWarnings first, makes the call, then reads the recorded
// fields.
class TFakeListView : public TErrorWarningListView {
public:
    // With false here, a list that holds warnings alone is not shown at all.
    bool ReportWarnings() const override { return reportWarnings; }
    TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList& warnings) override
    {
        ++shown;
        lastTitle = title;
        lastErrors = errors;
        lastWarnings = warnings;
        return answer;
    }
    void FocusField(dataset::TField* field) override { focused = field; }
    bool reportWarnings = true;
    // Filled by position. In the tests {true, 0, true} refuses the post and focuses the field of
    // warning 0, while {false, -1, false} lets the post go on.
    TErrorWarningAnswer answer;
    int shown = 0;
    QString lastTitle;
    QStringList lastErrors, lastWarnings;
    dataset::TField* focused = nullptr;
};

// SetErrorWarningListView returns the view it replaces, and that pointer is kept so that the swap
// can be undone.
class Discrepancies : public ::testing::Test {
protected:
    void SetUp() override { previous = SetErrorWarningListView(&view); }
    // The view is a member of the fixture and dies with it, so the global pointer must not go on
    // pointing at it.
    void TearDown() override { SetErrorWarningListView(previous); }
    TFakeListView view;
    TErrorWarningListView* previous = nullptr;
    TCheckList errors, warnings;
};

// Covers both ways to a silent false: no entries at all, and a warning while the view declines
// warnings. The counter is checked once at the end for both calls.
TEST_F(Discrepancies, EmptyListsShowNothing)
{
    EXPECT_FALSE(ShowDiscrepancies(QStringLiteral("Obce"), errors, warnings));
    warnings.Add(QStringLiteral("G004 varování"));
    view.reportWarnings = false;
    EXPECT_FALSE(ShowDiscrepancies(QStringLiteral("Obce"), errors, warnings));
    EXPECT_EQ(view.shown, 0);
}

// An error refuses the post even though the view's answer was never set. With warnings alone, the
// result follows the answer.
TEST_F(Discrepancies, ErrorsRefuseThePostAndPickedWarningToo)
{
    errors.Add(QStringLiteral("G001 chyba"));
    EXPECT_TRUE(ShowDiscrepancies(QStringLiteral("Obce"), errors, warnings));
    EXPECT_EQ(view.lastTitle, QStringLiteral("Nesrovnalosti - Obce"));
    // Any error left here would refuse the later calls by itself and hide what the answer does.
    errors.Clear();

    dataset::TMemTable table;
    table.AddFieldDef(QStringLiteral("Nazev"), dataset::TFieldType::ftString, 20);
    table.Open();
    // The field travels with the warning, which is how picking the warning can lead to the focus
    // checked below.
    warnings.Add(QStringLiteral("G004 Neni to kratky nazev obce?"), table.FieldByName(QStringLiteral("Nazev")));
    view.answer = {true, 0, true};
    EXPECT_TRUE(ShowDiscrepancies(QStringLiteral("Obce"), errors, warnings));
    EXPECT_EQ(view.focused, table.FieldByName(QStringLiteral("Nazev")));
    // The warning is still in the list. Only the answer has changed, and that alone turns the
    // result to false.
    view.answer = {false, -1, false};
    EXPECT_FALSE(ShowDiscrepancies(QStringLiteral("Obce"), errors, warnings));
}

// A zero divisor must give 0 rather than infinity. The other numbers can be worked by hand: 100 /
// 2 - 40 = 10 for the profit, 100 / (2 * 5) = 10 for the linked value, and 100 / 5 = 20 where the
// -5 counts by its size.
TEST(DataModHelpers, ZeroUnitsPerBaseGivesZero)
{
    EXPECT_EQ(PohybUnitProfit(100, 40, 0, -1), 0.0);
    EXPECT_DOUBLE_EQ(PohybUnitProfit(100, 40, 2, -1), 10.0);
    // The same amounts that gave 10 with -1 give 0 with 1, so the last argument decides whether
    // there is a profit at all.
    EXPECT_EQ(PohybUnitProfit(100, 40, 2, 1), 0.0);
    EXPECT_EQ(LinkedUnitValue(false, 0, 5, 100, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(LinkedUnitValue(false, 2, 5, 100, 0, 0), 10.0);
    EXPECT_DOUBLE_EQ(LinkedUnitValue(true, 0, -5, 100, 0, 0), 20.0);
    // Zero as the third argument does not end in 0 here, because the last two arguments, 4 and 2,
    // give the ratio instead.
    EXPECT_DOUBLE_EQ(LinkedUnitValue(true, 0, 0, 100, 4, 2), 150.0);
}

// Each row pairs a helper's result with the exact text. The first row has both flags set and shows
// that the opening state wins over the transfer. An unknown document code reads as undetermined,
// but an unknown unit gives an empty text, and unit codes are case sensitive. Joining skips the
// empty part without leaving a double space.
TEST(DataModHelpers, CodeTexts)
{
    struct Case {
        QString actual, expected;
    };
    const std::vector<Case> cases = {
        {PohybKindText(1, true, true), QStringLiteral("Počáteční stav")},
        {PohybKindText(0, false, true), QStringLiteral("Převod mezi sklady výdej")},
        {PohybKindText(1, false, false), QStringLiteral("Příjem na sklad")},
        {CenikItemKindText(QString()), QStringLiteral("Neurčeno")},
        {CenikItemKindText(QStringLiteral("L")), QStringLiteral("Služba")},
        {IntrastatUnitText(QStringLiteral("KGM")), QStringLiteral("Kilogram")},
        {IntrastatUnitText(QStringLiteral("kgm")), QString()},
        {FakturaKindText(QStringLiteral("Z")), QStringLiteral(" Zálohová faktura ")},
        {DokladKindText(QStringLiteral("X")), QStringLiteral("Neurčeno")},
        {JoinWithSpaces(QStringLiteral("Ing."), QString(), QStringLiteral("Jan"), QStringLiteral("Novák")),
         QStringLiteral("Ing. Jan Novák")},
    };
    // All rows share this one check, so the printed index, counted from 0, is what tells which row
    // failed.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].actual, cases[i].expected) << i;
    EXPECT_EQ(AccountSideSign(QStringLiteral("R"), 50, 50, 60, 40), 1);
    EXPECT_EQ(AccountSideSign(QStringLiteral("V"), 500, 0, 0, 0), -1);
    // The true flag gives 0 whatever the amounts are. In the next line a bare 100.4 - 100 in
    // doubles is about 0.4000000000000057, too far from 0.4 for EXPECT_DOUBLE_EQ, so the helper
    // has to return a rounded difference.
    EXPECT_EQ(RoundingDifference(true, 1, 2, 3, 4), 0.0);
    EXPECT_DOUBLE_EQ(RoundingDifference(false, 0, 100, 0, 100.4), 0.4);
}

// The base SetUp creates the databases and modules, so it must run before OpenModules can open
// them.
class TableHelpers : public CompanyDataTest {
protected:
    void SetUp() override
    {
        CompanyDataTest::SetUp();
        OpenModules();
    }
};

// Goes through all four pairs of flags, because a restore that simply switched both on, or mixed
// them up, would pass with only one pair.
TEST_F(TableHelpers, ConfirmationsSuspendAndRestore)
{
    auto& t = m_agenda->taAuta;
    for (bool post : {false, true})
        for (bool del : {false, true}) {
            t.SetConfirmUsrPost(post);
            t.SetConfirmUsrDelete(del);
            // The returned value carries both old settings and is the only record of them, so it
            // must go back to the same table.
            const quint16 saved = SuspendTableConfirmations(t);
            EXPECT_FALSE(t.ConfirmUsrPost());
            EXPECT_FALSE(t.ConfirmUsrDelete());
            RestoreTableConfirmations(t, saved);
            EXPECT_EQ(t.ConfirmUsrPost(), post);
            EXPECT_EQ(t.ConfirmUsrDelete(), del);
        }
}

// A table in browse state adds nothing and gives false. Edited tables, in edit or insert state
// alike, are appended in call order with a comma between them, in upper case.
TEST_F(TableHelpers, CollectEditingTableNamesEditedTables)
{
    AddVehicle(QStringLiteral("A"));
    QString names;
    EXPECT_FALSE(CollectEditingTable(m_agenda->taAuta, names));
    m_agenda->taAuta.Edit();
    m_agenda->taJizdy.Insert();
    EXPECT_TRUE(CollectEditingTable(m_agenda->taAuta, names));
    EXPECT_TRUE(CollectEditingTable(m_agenda->taJizdy, names));
    EXPECT_EQ(names, QStringLiteral("KAUTA.DB, KJIZDY.DB"));
    // The trips table is being edited too, yet the message names only the table that was asked
    // about.
    EXPECT_TRUE(WarnIfTableEditing(m_agenda->taAuta));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.first().startsWith(
        QStringLiteral("Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [KAUTA.DB]")));
    m_agenda->taJizdy.Cancel();
    m_agenda->taAuta.Cancel();
}

// A successful copy replaces the rows of the target, and a failed one must leave them as they
// were. The row STARA is the witness: it survives the first call and is gone after the second.
TEST_F(TableHelpers, CopyTableRowsIsAllOrNothing)
{
    AddVehicle(QStringLiteral("A"));
    AddVehicle(QStringLiteral("B"));
    auto& source = m_agenda->taAuta;
    TFTable target(m_shared.get());
    target.SetTableName(QStringLiteral("Kcesty.DB"));
    // Posting the witness row must not stop at a confirmation question.
    target.SetConfirmUsrPost(false);
    target.Open();
    target.Insert();
    target.FieldByName(QStringLiteral("Cesta"))->SetAsString(QStringLiteral("STARA"));
    target.Post();

    // Both vehicles map to one key: the second row fails, the old row stays.
    source.First();
    source.Edit();
    source.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("STEJNY"));
    source.Post();
    source.Last();
    source.Edit();
    source.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("STEJNY"));
    source.Post();
    // A map entry reads target field = source field. Both vehicles are named STEJNY by now, so
    // Cesta would get the same key twice.
    EXPECT_FALSE(CopyTableRows(source, target, {QStringLiteral("Cesta=Nazev")}, {}));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.first().startsWith(QStringLiteral("Chyba při převodu dat z tabulky ")));
    EXPECT_EQ(CountRows(QStringLiteral("Kcesty.DB")), 1);
    EXPECT_EQ(CountRows(QStringLiteral("Kcesty.DB"), QStringLiteral("\"Cesta\" = 'STARA'")), 1);

    int calls = 0;
    // Vozidlo is unique (A and B), so the same source rows now fit. The equal names go to Odkud,
    // which accepts duplicates.
    EXPECT_TRUE(CopyTableRows(source, target, {QStringLiteral("Cesta=Vozidlo"), QStringLiteral("Odkud=Nazev")},
                              [&](int&, int& total) {
                                  ++calls;
                                  EXPECT_EQ(total, 2);
                              }));
    // Two rows make 4 calls while total stays 2, so a progress callback must not take one call for
    // one row.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(CountRows(QStringLiteral("Kcesty.DB")), 2);
    EXPECT_EQ(CountRows(QStringLiteral("Kcesty.DB"), QStringLiteral("\"Odkud\" = 'STEJNY'")), 2);
}

}  // namespace
}  // namespace pelorn::data::test

namespace pelorn::data::test {
namespace {

// 19 % of 101.23 is 19.2337. Without flags it rounds to 19.23, the first flag rounds it to tenths
// (19.2), and the second rounds it up to tenths (19.3).
TEST(DataModHelpers, FirmaVatFollowsTheCompanyFlags)
{
    struct Case {
        TFirmaVatFlags flags;
        double expected;
    };
    for (const Case& c : {Case{{false, false}, 19.23}, Case{{true, false}, 19.2}, Case{{false, true}, 19.3}}) {
        SetFirmaVatFlagsProvider([&] { return c.flags; });
        EXPECT_DOUBLE_EQ(FirmaVatAmount(19, 101.23, 9), c.expected);
    }
    // The provider refers to the loop variable, which no longer exists here, so it has to be
    // replaced before any further call asks for the flags.
    SetFirmaVatFlagsProvider({});
    EXPECT_DOUBLE_EQ(RoundPriceWithVat(0, true, false, 100, 19), 119.0);
}

// A duplicate key reaches the user through the discrepancy view, and the post then ends with
// EAbort. The record stays in insert with the typed key, so the user can correct it.
TEST_F(TableHelpers, KeyViolationShowsTheDiscrepancyAndFocusesTheKey)
{
    TFakeListView view;
    TErrorWarningListView* previous = SetErrorWarningListView(&view);
    AddVehicle(QStringLiteral("A"));
    auto& t = m_agenda->taAuta;
    t.Insert();
    t.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    EXPECT_THROW(t.Post(), dataset::EAbort);
    // The second half of the title is the display label that the agenda gives to taAuta.
    EXPECT_EQ(view.lastTitle, QStringLiteral("Nesrovnalosti - Vozidla"));
    EXPECT_EQ(view.lastErrors, QStringList{QStringLiteral(
                                   "Hodnota klíčového údaje je již použitá v jiném záznamu. Zadejte jinou hodnotu "
                                   "klíčového údaje.")});
    EXPECT_EQ(view.focused, t.FieldByName(QStringLiteral("Vozidlo")));
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert);
    t.Cancel();
    SetErrorWarningListView(previous);
}

// Copies from a second database that has its own Kauta.DB. Vozidlo and Nazev match by name, while
// the map sends SPZ to Poznamka.
TEST_F(TableHelpers, CopyTableFromDatabaseMapsFieldsByNameAndMap)
{
    db::Database older(QStringLiteral("Starsi"));
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    older.setOptions(options);
    older.setPath(path(QStringLiteral("starsi/Pelorn-S.db")));
    older.open();
    QStringList failures;
    ASSERT_TRUE(tables::MakeTablesK(older, {}, &failures));
    older.exec(QStringLiteral("INSERT INTO %1 (\"Vozidlo\", \"Nazev\", \"SPZ\") VALUES ('V1', 'Felicie', '1A2 3456')")
                   .arg(db::quoteIdentifier(older.requireTable(QStringLiteral("Kauta.DB")))));
    // This row must disappear: the count of 1 after the copy holds only if the old contents are
    // replaced.
    AddVehicle(QStringLiteral("STARE"));
    auto& target = m_agenda->taAuta;
    // The copy has to work on a closed target and hand it back closed.
    target.Close();
    EXPECT_TRUE(CopyTableFromDatabase(older, target, {}, {QStringLiteral("Poznamka=SPZ")}, {}));
    EXPECT_FALSE(target.Active());  // left as it was
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB")), 1);
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB"),
                        QStringLiteral("\"Vozidlo\" = 'V1' AND \"Nazev\" = 'Felicie' AND \"Poznamka\" = '1A2 3456'")),
              1);
    // The last argument names the source table. One that does not exist gives a message and false,
    // and the row copied before stays.
    EXPECT_FALSE(CopyTableFromDatabase(older, target, {}, {}, QStringLiteral("Neni.DB")));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.first().startsWith(QStringLiteral("Chyba při převodu dat z tabulky ")));
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB")), 1);
}

// Walks through the four outcomes: nothing to post is a success, a key violation fails without a
// message box, a database error fails with one, and a valid record is posted.
TEST_F(TableHelpers, PostWithErrorMessageAnswersEveryOutcome)
{
    auto& t = m_agenda->taAuta;
    EXPECT_TRUE(PostWithErrorMessage(t));  // nothing to post
    AddVehicle(QStringLiteral("A"));
    t.Insert();
    t.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    EXPECT_FALSE(PostWithErrorMessage(t));  // key violation: shown as a discrepancy, then a silent abort
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    t.Cancel();
    // Raises an ordinary database error before anything is written, which tells this path from the
    // key violation above.
    t.BeforePost = [](dataset::TDataSet&) { throw dataset::EDatabaseError(QStringLiteral("Chybný údaj")); };
    t.Insert();
    t.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("C"));
    EXPECT_FALSE(PostWithErrorMessage(t));
    EXPECT_EQ(m_boxes.texts, QStringList{QStringLiteral("Nastala chyba: \nChybný údaj")});
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert);
    t.Cancel();
    // Without this the next post would be refused as well.
    t.BeforePost = nullptr;
    t.Insert();
    t.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("D"));
    EXPECT_TRUE(PostWithErrorMessage(t));
    // Only A and D are stored. The second A and C were refused and cancelled.
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB")), 2);
}

// A value an editor still holds is checked as it goes into the record:
// one its field's check refuses is not stored, and the record stays in
// insert with what was typed before it.
TEST_F(TableHelpers, PostWithErrorMessageChecksTheValueAnEditorStillHolds)
{
    // An editor of Nazev whose typed text is written at the post.
    class TTypedName : public dataset::TDataLink {
    public:
        QString Text;

    protected:
        // The post calls this to collect the pending text. An exception from the field's check
        // leaves through here and stops the post.
        void UpdateData() override { DataSet()->FieldByName(QStringLiteral("Nazev"))->SetAsString(Text); }
    } editor;
    auto& t = m_agenda->taAuta;
    editor.SetDataSource(&m_agenda->dsAuta);
    t.FieldByName(QStringLiteral("Nazev"))->OnValidate = [](dataset::TField& f) {
        if (f.AsString().contains(u'?'))
            throw dataset::EDatabaseError(QStringLiteral("Název nesmí obsahovat otazník"));
    };
    t.Insert();
    t.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("E"));
    editor.Text = QStringLiteral("Felicie?");
    // The field itself holds an acceptable value, so the refusal can come only from the text in
    // the editor, which is written over it during the post.
    t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Felicie"));
    EXPECT_FALSE(PostWithErrorMessage(t));
    EXPECT_EQ(m_boxes.texts, QStringList{QStringLiteral("Nastala chyba: \nNázev nesmí obsahovat otazník")});
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB")), 0);
    editor.Text = QStringLiteral("Felicie");
    // The record was never left, so correcting the editor's text is enough for the same insert to
    // be stored.
    EXPECT_TRUE(PostWithErrorMessage(t));
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB"), QStringLiteral("\"Nazev\" = 'Felicie'")), 1);
    t.FieldByName(QStringLiteral("Nazev"))->OnValidate = nullptr;
    // The editor is a local and ends before TearDown takes the module apart, so it lets go of the
    // data source first.
    editor.SetDataSource(nullptr);
}

// OpenTable must still open a table whose named index does not exist, and it then orders the table
// by its master fields so that the link to the master keeps working.
TEST_F(TableHelpers, MissingWorkIndexFallsBackToTheMasterFields)
{
    // The index is chosen while the table is closed, so that OpenTable is the call that meets the
    // missing one.
    m_agenda->taJizdy.Close();
    m_agenda->taJizdy.SetIndexName(QStringLiteral("PracIndex"));
    m_agenda->taJizdy.SetMasterFields(QStringLiteral("Vozidlo"));
    m_agenda->OpenTable(m_agenda->taJizdy);
    EXPECT_TRUE(m_agenda->taJizdy.Active());
    EXPECT_EQ(m_agenda->taJizdy.IndexFieldNames(), QStringLiteral("Vozidlo"));
    m_agenda->taJizdy.SetMasterFields(QString());
}

}  // namespace
}  // namespace pelorn::data::test
