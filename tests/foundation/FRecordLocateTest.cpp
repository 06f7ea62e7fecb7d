/*
 * Finds and reads records in tables that are narrowed by a master link and a filter, and turns
 * record keys into text that leads back to the same record. LocateExStart lifts the narrowing and
 * LocateExEnd puts it back from the same TLocateExParams, so the two belong together even when the
 * search throws. LookupEx does both halves itself and leaves the current record where it was. Key
 * texts hold the key values in order, each escaped and ended by a semicolon, and they serve for a
 * saved position in an ini file and for marked rows. Two fixtures supply the data: linked invoices
 * and items, and a table with a three-part key.
 */
#include "foundation/FRecordLocate.h"

#include "foundation/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"
#include "platform/db/TableDef.h"

#include <gtest/gtest.h>

using namespace pelorn;
using dataset::TDataSetState;

namespace {

// A master table of invoices and a detail table of their items, linked by
// the invoice key and filtered to the first two items of each invoice.
class Locate : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            auto tx = db.Database().begin();
            db.AddFaktura(1, QStringLiteral("Čech"));
            db.AddFaktura(2, QStringLiteral("Šťastný"));
            db.AddFaktura(3, QStringLiteral("Žluťoučký kůň"));
            for (int f = 1; f <= 3; ++f) {
                // The text spells out its own key, for example "F2R3" for item 3 of invoice 2, so
                // reading it alone tells which record is current.
                for (int r = 1; r <= 3; ++r)
                    db.AddPolozka(f, r, QStringLiteral("F%1R%2").arg(f).arg(r));
            }
            tx.commit();
        }
        master.SetName(QStringLiteral("taFaktury"));
        master.SetTableName(QStringLiteral("FAKTURY.DB"));
        master.Open();
        detail.SetName(QStringLiteral("taPolozky"));
        detail.SetTableName(QStringLiteral("POLOZKY.DB"));
        // The name given here is the master's field. On the detail side it meets Faktura, the
        // first field of the detail's key.
        detail.SetMasterFields(QStringLiteral("Klic"));
        detail.SetMasterSource(&source);
        // While the master stands on invoice 1 the detail shows two of its nine rows, F1R1 and
        // F1R2.
        detail.SetFilter(QStringLiteral("Radek <= 2"));
        detail.SetFiltered(true);
        detail.SetConfirmUsrPost(false);
        detail.Open();
    }
    QString Text() { return detail.FieldByName(QStringLiteral("Text"))->AsString(); }

    // The order of these members matters: each later one holds the address of an earlier one, and
    // members are destroyed in reverse, so the database outlives the tables.
    test::TDataTestDb db;
    TFTable master{&db.Database()};
    dataset::TDataSource source{&master};
    TFTable detail{&db.Database()};
};

// Runs fn and returns the message of the E it throws. E cannot be deduced and has to be named by
// the caller. An exception of another type passes through and fails the test, and no exception
// gives a text that equals none of the expected messages.
template <class E>
QString MessageOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

TEST_F(Locate, LocateExSearchesPastMasterAndFilterAndEndRestoresThem)
{
    // Leaves the first row, so that coming back to F1R2 proves the position was restored and the
    // table was not just rewound.
    detail.Next();
    ASSERT_EQ(Text(), QStringLiteral("F1R2"));
    TLocateExParams p;
    p.IgnoreMaster = p.IgnoreFilter = p.KeepPosition = p.DisableControls = true;
    // F3R3 is hidden twice: the master is on invoice 1, and row 3 fails the filter. The values
    // pair with the field names by position.
    ASSERT_TRUE(LocateExStart(detail, QStringLiteral("Faktura;Radek"), QVariantList({3, 3}), 0, p));
    EXPECT_EQ(Text(), QStringLiteral("F3R3"));
    EXPECT_EQ(detail.MasterSource(), nullptr);
    EXPECT_FALSE(detail.Filtered());
    EXPECT_TRUE(detail.ControlsDisabled());
    LocateExEnd(detail, p);
    EXPECT_EQ(detail.MasterSource(), &source);
    EXPECT_TRUE(detail.Filtered());
    EXPECT_FALSE(detail.ControlsDisabled());
    EXPECT_EQ(Text(), QStringLiteral("F1R2"));
    // Two rows mean that both limits act again. The link alone would show 3, the filter alone 6,
    // neither 9.
    EXPECT_EQ(detail.RecordCount(), 2);
}

TEST_F(Locate, LocateExFindsCzechTextWithoutRegardToCase)
{
    struct Case {
        QString typed;
        dataset::TLocateOptions options;
        // Zero means that no record may be found.
        int klic;
    };
    // "šťast" is only the start of a name, so it needs loPartialKey besides the case option. The
    // last two cases fail without options, one for its case and one for its length.
    const std::vector<Case> cases = {
        {QStringLiteral("čech"), dataset::loCaseInsensitive, 1},
        {QStringLiteral("ŽLUŤOUČKÝ KŮŇ"), dataset::loCaseInsensitive, 3},
        {QStringLiteral("šťast"), dataset::loCaseInsensitive | dataset::loPartialKey, 2},
        {QStringLiteral("čech"), 0, 0},
        {QStringLiteral("Šťast"), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TLocateExParams p;
        // Every case starts at the same record, whatever the one before left current.
        master.First();
        const bool found = LocateExStart(master, QStringLiteral("Nazev"), c.typed, c.options, p);
        // Called whether or not the search succeeded. The found record is read only afterwards, so
        // with default parameters it has to stay current past this call.
        LocateExEnd(master, p);
        EXPECT_EQ(found, c.klic != 0);
        if (found) {
            EXPECT_EQ(master.FieldByName(QStringLiteral("Klic"))->AsInteger(), c.klic);
        }
    }
}

TEST_F(Locate, LocateExRefusesClosedAndEditedTablesWithClearedFlags)
{
    TLocateExParams p;
    // Set on purpose, so that the checks below can tell flags cleared by the refusal from flags
    // never set.
    p.IgnoreMaster = p.IgnoreFilter = true;
    detail.Edit();
    EXPECT_EQ(MessageOf<ELocateEx>([&] { LocateExStart(detail, QStringLiteral("Radek"), 1, 0, p); }),
              QStringLiteral("Nelze provést hledání nad rozeditovanou tabulkou (taPolozky)."));
    EXPECT_FALSE(p.IgnoreMaster);
    EXPECT_FALSE(p.IgnoreFilter);
    detail.Cancel();
    detail.Close();
    EXPECT_EQ(MessageOf<ELocateEx>([&] { LocateExStart(detail, QStringLiteral("Radek"), 1, 0, p); }),
              QStringLiteral("Nelze provést hledání nad zavřenou tabulkou (taPolozky)."));
}

TEST_F(Locate, LocateExFailureKeepsTheSuspensionForLocateExEnd)
{
    TLocateExParams p;
    p.IgnoreMaster = p.IgnoreFilter = true;
    // An unknown field makes the search fail after the link was lifted. Unlike the refusals of a
    // closed or edited table, this leaves the table suspended, so a caller must still reach
    // LocateExEnd after catching the exception.
    const QString message = MessageOf<ELocateEx>([&] { LocateExStart(detail, QStringLiteral("Neni"), 1, 0, p); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("LocateExStart on Neni\n"))) << message.toStdString();
    // Something must follow the prefix: the first line says what was searched, the rest gives the
    // cause.
    EXPECT_GT(message.size(), QStringLiteral("LocateExStart on Neni\n").size());
    EXPECT_EQ(detail.MasterSource(), nullptr);
    LocateExEnd(detail, p);
    EXPECT_EQ(detail.MasterSource(), &source);
    EXPECT_TRUE(detail.Filtered());
}

TEST_F(Locate, LookupExAnswersTheValueOrTheDefault)
{
    EXPECT_EQ(LookupEx(detail, QStringLiteral("Radek"), 2, QStringLiteral("Text"), QStringLiteral("?"), false, false),
              QVariant(QStringLiteral("F1R2")));
    // Outside the filter and the master link only when they are ignored.
    EXPECT_EQ(LookupEx(detail, QStringLiteral("Radek"), 3, QStringLiteral("Text"), QStringLiteral("?"), false, false),
              QVariant(QStringLiteral("?")));
    EXPECT_EQ(LookupEx(detail, QStringLiteral("Faktura;Radek"), QVariantList({2, 3}), QStringLiteral("Text"),
                       QVariant(), true, true),
              QVariant(QStringLiteral("F2R3")));
    // No invoice has a row 9, so the default comes back even with both limits lifted.
    EXPECT_TRUE(LookupEx(detail, QStringLiteral("Radek"), 9, QStringLiteral("Text"), QVariant(), true, true).isNull());
    // Several result fields, separated by semicolons, come back as a list in the order asked for;
    // a single one gives its bare value.
    EXPECT_EQ(LookupEx(master, QStringLiteral("Klic"), 2, QStringLiteral("Nazev;Rada"), QVariant(), false, false),
              QVariant(QVariantList({QStringLiteral("Šťastný"), QStringLiteral("FA")})));
    EXPECT_EQ(detail.MasterSource(), &source);
    // Lookups that read rows of other invoices have left the detail on its first row.
    EXPECT_EQ(Text(), QStringLiteral("F1R1"));
}

TEST_F(Locate, LookupExRestoresLinkFilterAndRecordWhenTheLookupFails)
{
    // Starts from the second row, so that a table merely rewound would be noticed below. No
    // closing call follows the failure, since LookupEx has to restore everything before its
    // exception gets out.
    detail.Next();
    const QString message = MessageOf<ELookupEx>(
        [&] { LookupEx(detail, QStringLiteral("Neni"), 1, QStringLiteral("Text"), QVariant(), true, true); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("LookupEx on Neni\n"))) << message.toStdString();
    EXPECT_EQ(detail.MasterSource(), &source);
    EXPECT_TRUE(detail.Filtered());
    EXPECT_FALSE(detail.ControlsDisabled());
    EXPECT_EQ(Text(), QStringLiteral("F1R2"));
    EXPECT_EQ(detail.RecordCount(), 2);
}

// While LookupEx lifts the link and the filter no calculation runs for the
// rows it passes; a calculation rule the table gets meanwhile stays with it.
TEST_F(Locate, LookupExHoldsTheCalculationAndKeepsARuleAddedMeanwhile)
{
    detail.Close();
    detail.AddCalcField(QStringLiteral("CaText"), dataset::TFieldType::ftString, 10);
    int calculated = 0, added = 0;
    detail.OnCalcFields = [&](dataset::TDataSet&) { ++calculated; };
    detail.Open();
    bool adding = false;
    // Hooked to both scroll events but acts once: the flag is cleared before the handler is
    // wrapped, otherwise each further scroll would add another layer and added would outrun
    // calculated.
    const auto addRule = [&](dataset::TDataSet& ds) {
        if (!adding)
            return;
        adding = false;
        // Captures the handler in place at this moment and calls it first, so the new rule extends
        // the old one and does not replace it. That handler may be empty, hence the test before
        // the call.
        ds.OnCalcFields = [&added, previous = ds.OnCalcFields](dataset::TDataSet& d) {
            if (previous)
                previous(d);
            ++added;
        };
    };
    detail.BeforeScroll = addRule;
    detail.AfterScroll = addRule;
    calculated = 0;
    // Armed just before the lookup, so the rule is added while LookupEx has the link lifted.
    adding = true;
    EXPECT_EQ(LookupEx(detail, QStringLiteral("Faktura;Radek"), QVariantList({3, 3}), QStringLiteral("Text"),
                       QVariant(), true, true),
              QVariant(QStringLiteral("F3R3")));
    // The flag falls only when a scroll event fires during the lookup. If none did, no rule was
    // added and the counts below would prove nothing.
    ASSERT_FALSE(adding) << "the table moved while its link was lifted";
    detail.BeforeScroll = nullptr;
    detail.AfterScroll = nullptr;
    // Both counters restart together, so that they can be compared after the refresh.
    calculated = 0;
    added = 0;
    detail.Refresh();
    EXPECT_GT(calculated, 0) << "the table's own calculation stays";
    // Every calculation must pass through the wrapper exactly once: it runs the table's own rule,
    // then adds one.
    EXPECT_EQ(added, calculated) << "the rule added meanwhile stays";
}

TEST_F(Locate, LookupExOnAClosedTableNamesTheTable)
{
    master.Close();
    // The message comes without the "LookupEx on ..." line that a failed search puts in front.
    EXPECT_EQ(MessageOf<ELookupEx>([&] {
                  LookupEx(master, QStringLiteral("Klic"), 1, QStringLiteral("Nazev"), QVariant(), false, false);
              }),
              QStringLiteral("Nelze provést hledání nad zavřenou tabulkou (taFaktury)."));
}

TEST_F(Locate, LookupExWhileInsertingLeavesTheNewRecordAlone)
{
    // The lookups run while a half-typed record is open. They must neither post nor drop it, nor
    // show its values as those of a stored row.
    detail.Insert();
    detail.FieldByName(QStringLiteral("Radek"))->SetAsInteger(9);
    detail.FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("Rozepsáno"));
    EXPECT_EQ(LookupEx(detail, QStringLiteral("Radek"), 2, QStringLiteral("Text"), QVariant(), false, false),
              QVariant(QStringLiteral("F1R2")));
    // Item 3 of invoice 1 is stored but filtered out, so the lookup does not see it while the
    // filter counts.
    EXPECT_TRUE(
        LookupEx(detail, QStringLiteral("Radek"), 3, QStringLiteral("Text"), QVariant(), false, false).isNull());
    EXPECT_EQ(LookupEx(detail, QStringLiteral("Faktura;Radek"), QVariantList({3, 3}), QStringLiteral("Text"),
                       QVariant(), true, true),
              QVariant(QStringLiteral("F3R3")));
    EXPECT_EQ(detail.State(), TDataSetState::dsInsert);
    EXPECT_EQ(Text(), QStringLiteral("Rozepsáno"));
    // The test never sets Faktura; the new record has it from the master link, and lifting the
    // link for a lookup must not lose it.
    EXPECT_EQ(detail.FieldByName(QStringLiteral("Faktura"))->AsInteger(), 1);
    detail.Post();
    // Nine items from SetUp and the one posted here.
    EXPECT_EQ(db.Database().rowCount(QStringLiteral("POLOZKY")), 10);
}

TEST(LocateCalc, LookupExOfACalculatedFieldInEditIsRefused)
{
    test::TDataTestDb db;
    db.AddFaktura(1, QStringLiteral("A"));
    dataset::TTable t(&db.Database());
    t.SetName(QStringLiteral("taFaktury"));
    t.SetTableName(QStringLiteral("FAKTURY"));
    t.AddCalcField(QStringLiteral("Popis"), dataset::TFieldType::ftString, 40);
    t.Open();
    // No field is altered: the edit state alone is enough for the refusal. The field asked for
    // matters too, since lookups of the stored field Text succeed in the middle of an insert.
    t.Edit();
    EXPECT_EQ(MessageOf<ELookupEx>(
                  [&] { LookupEx(t, QStringLiteral("Klic"), 1, QStringLiteral("Popis"), QVariant(), false, false); }),
              QStringLiteral("Nelze provést hledání Popis nad tabulkou (taFaktury) se změněným záznamem."));
    t.Cancel();
}

// ---------------------------------------------------------------- record keys

TEST(RecordKeys, EscapingRoundTrips)
{
    struct Case {
        QString value;
        QString escaped;
    };
    // The backslash escapes the semicolon and itself. C++ doubles it once more, so the first pair
    // reads A;B\C and A\;B\\C.
    const std::vector<Case> cases = {{QStringLiteral("A;B\\C"), QStringLiteral("A\\;B\\\\C")},
                                     {QStringLiteral("plain"), QStringLiteral("plain")},
                                     {QStringLiteral(";"), QStringLiteral("\\;")},
                                     {QStringLiteral("\\"), QStringLiteral("\\\\")}};
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeKeyValue(c.value), c.escaped);
        // In a list every value is ended by a semicolon, the last one too, so one escaped value
        // plus ";" gives back exactly one item.
        EXPECT_EQ(UnescapeKeyList(c.escaped + QLatin1Char(';')), QStringList{c.value});
    }
    EXPECT_EQ(UnescapeKeyList(QStringLiteral("A\\;B\\\\C;7;")),
              QStringList({QStringLiteral("A;B\\C"), QStringLiteral("7")}));
    // A backslash before a character that needs no escape is dropped together with it, so a\xb
    // gives "ab". A lone backslash after the last semicolon adds no item.
    EXPECT_EQ(UnescapeKeyList(QStringLiteral("a\\xb;\\")), QStringList({QStringLiteral("ab")}));
    // Semicolons end values and do not merely separate them: two of them make two empty values,
    // not three.
    EXPECT_EQ(UnescapeKeyList(QStringLiteral(";;")), QStringList({QString(), QString()}));
}

namespace {
// Rows whose keys are awkward as text: a separator and a backslash, an apostrophe, and a value of
// 300 characters. The Text field is outside the key and names each row for the checks.
class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        k.SetName(QStringLiteral("taKlice"));
        k.SetTableName(QStringLiteral("KLICE.DB"));
        k.SetConfirmUsrPost(false);
        k.Open();
        Add(QStringLiteral("A;B\\C"), QDate(2008, 3, 15), 7.5, QStringLiteral("první"));
        Add(QStringLiteral("O'Neil"), QDate(2009, 1, 31), 0.1, QStringLiteral("druhý"));
        Add(QString(300, QLatin1Char('x')), QDate(2010, 12, 1), 21, QStringLiteral("dlouhý"));
        // Posting leaves the record added last current, so the tests are given the first one as a
        // common start.
        k.First();
    }
    void Add(const QString& kod, const QDate& d, double s, const QString& text)
    {
        k.Insert();
        k.FieldByName(QStringLiteral("Kod"))->SetAsString(kod);
        k.FieldByName(QStringLiteral("Datum"))->SetAsDate(d);
        k.FieldByName(QStringLiteral("Sazba"))->SetAsFloat(s);
        k.FieldByName(QStringLiteral("Text"))->SetAsString(text);
        k.Post();
    }
    QString Text() { return k.FieldByName(QStringLiteral("Text"))->AsString(); }

    test::TDataTestDb db;
    TFTable k{&db.Database()};
};
}  // namespace

TEST_F(Keys, KeyTextFindsTheSameRecordAgain)
{
    ASSERT_TRUE(k.Locate(QStringLiteral("Text"), QStringLiteral("první")));
    const QString key = RecordKeyToStr(&k);
    // The date is written month first and the number with a decimal point: 15 March 2008 gives
    // 03.15.2008. The semicolon and the backslash inside Kod are escaped, so they are not taken
    // for the end of a value.
    EXPECT_EQ(key, QStringLiteral("A\\;B\\\\C;03.15.2008;7.5;"));
    // Moves to another record, so that the search by key text has to come back.
    k.Locate(QStringLiteral("Text"), QStringLiteral("druhý"));
    EXPECT_EQ(RecordKeyToStr(&k), QStringLiteral("O'Neil;01.31.2009;0.1;"));
    ASSERT_TRUE(LocateByKeyStr(k, key));
    EXPECT_EQ(Text(), QStringLiteral("první"));
}

TEST_F(Keys, KeyTextOfAnotherLengthIsNotFoundAndChangesNothing)
{
    // An order other than the key's, so that a change of index made for the search and not undone
    // would show.
    k.SetIndexFieldNames(QStringLiteral("Text"));
    k.Locate(QStringLiteral("Text"), QStringLiteral("druhý"));
    // Two values cannot fill a key of three fields, so this is refused although they fit the start
    // of a stored key. The next text has the right length but names no record.
    EXPECT_FALSE(LocateByKeyStr(k, QStringLiteral("O'Neil;01.31.2009;")));
    EXPECT_FALSE(LocateByKeyStr(k, QStringLiteral("Neni;01.31.2009;0.1;")));
    EXPECT_EQ(k.IndexFieldNames(), QStringLiteral("Text"));
    EXPECT_FALSE(k.ControlsDisabled());
    EXPECT_EQ(k.State(), TDataSetState::dsBrowse);
    // Found in another order, the order comes back with the record current.
    ASSERT_TRUE(LocateByKeyStr(k, QStringLiteral("A\\;B\\\\C;03.15.2008;7.5;")));
    EXPECT_EQ(k.IndexFieldNames(), QStringLiteral("Text"));
    EXPECT_EQ(Text(), QStringLiteral("první"));
}

TEST_F(Keys, LongKeysAreSavedToTheIniAndFoundAgain)
{
    k.Locate(QStringLiteral("Text"), QStringLiteral("dlouhý"));
    const QString file = db.Folder() + QStringLiteral("/uzivatel.ini");
    {
        TExIniFile ini(file);
        // An older entry in the same section. Only PK may be left after the save, so saving
        // replaces the whole section. Its name is the prefix followed by the table name without
        // ".DB".
        ini.WriteString(QStringLiteral("Grid_KLICE"), QStringLiteral("Stary"), QStringLiteral("1"));
        SaveRecordKeyToIni(k, ini, QStringLiteral("Grid_"));
        QStringList keys;
        ini.ReadSection(QStringLiteral("Grid_KLICE"), keys);
        EXPECT_EQ(keys, QStringList{QStringLiteral("PK")});
        EXPECT_GT(ini.ReadString(QStringLiteral("Grid_KLICE"), QStringLiteral("PK"), QString()).size(), 300);
        // Writes the entries out; the second TExIniFile below opens the same path and has to find
        // the key there.
        ini.UpdateFile();
    }
    k.First();
    TExIniFile ini(file);
    ASSERT_TRUE(LoadRecordKeyFromIni(k, ini, QStringLiteral("Grid_")));
    EXPECT_EQ(Text(), QStringLiteral("dlouhý"));
    // Another prefix means another section, here Jiny_KLICE, where nothing was saved.
    EXPECT_FALSE(LoadRecordKeyFromIni(k, ini, QStringLiteral("Jiny_")));
}

TEST_F(Keys, AKeyWithALineBreakIsNotWrittenToTheIni)
{
    Add(QStringLiteral("dva\nřádky"), QDate(2011, 1, 1), 1, QStringLiteral("zalomený"));
    k.Locate(QStringLiteral("Text"), QStringLiteral("zalomený"));
    TExIniFile ini(db.Folder() + QStringLiteral("/zalom.ini"));
    // An older key is in place beforehand. A key with a line break does not fit on one ini line,
    // and the old one must go as well, or loading would look for a record that was not the current
    // one.
    ini.WriteString(QStringLiteral("Grid_KLICE"), QStringLiteral("PK"), QStringLiteral("stary;"));
    SaveRecordKeyToIni(k, ini, QStringLiteral("Grid_"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Grid_KLICE"), QStringLiteral("PK")));
    k.First();
    const QString first = Text();
    EXPECT_FALSE(LoadRecordKeyFromIni(k, ini, QStringLiteral("Grid_")));
    EXPECT_EQ(Text(), first);
}

TEST_F(Keys, MarkedRowsSurviveAsKeyTexts)
{
    QStringList list;
    // No marked rows is a success with an empty list, not a failure.
    ASSERT_TRUE(MarkedRowsToKeyList(k, list));
    EXPECT_TRUE(list.isEmpty());
    for (const QString& text : {QStringLiteral("první"), QStringLiteral("dlouhý")}) {
        k.Locate(QStringLiteral("Text"), text);
        k.MarkedRows().SetMarked(true);
    }
    k.Locate(QStringLiteral("Text"), QStringLiteral("druhý"));
    ASSERT_TRUE(MarkedRowsToKeyList(k, list));
    EXPECT_EQ(list.size(), 2);
    // Collecting the keys visits the marked rows, yet the record that was current before is
    // current again.
    EXPECT_EQ(Text(), QStringLiteral("druhý"));
    k.MarkedRows().Clear();
    k.SetIndexFieldNames(QStringLiteral("Text"));
    // A key without a record: it is passed over and not counted, so three texts give two marks.
    list << QStringLiteral("Neni;01.01.2000;1;");
    EXPECT_EQ(KeyListToMarkedRows(k, list), 2);
    EXPECT_EQ(k.MarkedRows().Count(), 2);
    EXPECT_EQ(Text(), QStringLiteral("druhý"));
    EXPECT_EQ(k.IndexFieldNames(), QStringLiteral("Text")) << "the order is put back";
    QStringList marked;
    for (k.FirstMarked(); !k.EofMarked(); k.NextMarked())
        marked << Text();
    // Sorted because only the set of marked rows is checked, not the order in which they are
    // visited.
    marked.sort();
    EXPECT_EQ(marked, QStringList({QStringLiteral("dlouhý"), QStringLiteral("první")}));
}

TEST_F(Keys, RecordKeyRoutinesRequireBrowseState)
{
    k.Edit();
    // The state is checked before the key text: "x;" has one value of the three needed, yet the
    // assertion comes and not a plain false.
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { LocateByKeyStr(k, QStringLiteral("x;")); }),
              QStringLiteral("ATable.State<>dsBrowse"));
    TExIniFile ini(db.Folder() + QStringLiteral("/a.ini"));
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { SaveRecordKeyToIni(k, ini, QStringLiteral("G_")); }),
              QStringLiteral("ADataSet.State<>dsBrowse"));
    k.Cancel();
}

TEST_F(Locate, IndexRoutinesDescribeTheTable)
{
    // Asserted first because the next line dereferences the result.
    ASSERT_NE(FindPrimaryIndexDef(&master), nullptr);
    EXPECT_EQ(FindPrimaryIndexDef(&master)->fields, QStringList{QStringLiteral("Klic")});
    const auto names = [](const std::vector<dataset::TField*>& fields) {
        QStringList out;
        for (auto* f : fields)
            out << f->FieldName();
        return out;
    };
    EXPECT_EQ(names(PrimaryKeyFields(&detail)), QStringList({QStringLiteral("Faktura"), QStringLiteral("Radek")}));
    EXPECT_EQ(names(UniqueIndexFields(master)), QStringList{QStringLiteral("Klic")});
    // No index was chosen for the detail, so its primary key is the active one.
    EXPECT_EQ(ActiveIndexFields(detail), QStringLiteral("Faktura;Radek"));
    // The answer names the detail's own field, Faktura, not the master's Klic that it is linked
    // to.
    EXPECT_EQ(names(MasterLinkFields(detail)), QStringList{QStringLiteral("Faktura")});
    EXPECT_TRUE(MasterLinkFields(master).empty());
    master.SetIndexName(QStringLiteral("ixRada"));
    EXPECT_EQ(ActiveIndexFields(master), QStringLiteral("Rada;Cislo"));
    // The last argument asks for a unique index. Nazev has an index, but not a unique one; Klic
    // passes through the primary key.
    EXPECT_TRUE(HasIndexOnField(master, QStringLiteral("Nazev"), false));
    EXPECT_FALSE(HasIndexOnField(master, QStringLiteral("Nazev"), true));
    EXPECT_FALSE(HasIndexOnField(master, QStringLiteral("Rada"), true));
    EXPECT_TRUE(HasIndexOnField(master, QStringLiteral("Klic"), true));
}
