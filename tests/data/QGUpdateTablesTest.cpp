/*
 * Checks the in-memory tables held by TGUpdateTables and the two CSV formats that come with them.
 * The catalogue format, mtDefsCSVFormat, has no header line: it fills fields by position and saves
 * just the rows the filter lets through. The header format, mtCSVStream, matches columns by name
 * and saves all rows. Each test creates its own TGUpdateTables, so rows, list numbers and
 * listeners do not carry over, and the round trips load into a second instance to prove that the
 * values come from the saved bytes.
 */
#include "data/QGUpdateTables.h"

#include "foundation/FErrors.h"
#include "platform/dataset/TField.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::data;
using dataset::TFieldType;
using dataset::TMemTable;
using namespace Qt::Literals::StringLiterals;

namespace {

QString Text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

// Fields not named here stay null, and so does PlatnostOd when the caller leaves it out. The
// cursor stays on the new row after Post, which lets a caller go on with Edit on that row.
void AppendDef(TMemTable& t, const QString& defId, const QVariant& aktualizovat, const QVariant& verze,
               const QVariant& platnostOd = {})
{
    t.Append();
    t.FieldByName(u"DefID"_s)->SetValue(defId);
    t.FieldByName(u"Aktualizovat"_s)->SetValue(aktualizovat);
    t.FieldByName(u"Verze"_s)->SetValue(verze);
    t.FieldByName(u"PlatnostOd"_s)->SetValue(platnostOd);
    t.Post();
}

TEST(UpdateTables, AreCreatedOpenAndEmptyWithTheirFields)
{
    TGUpdateTables tables;
    for (TMemTable* t : {&tables.mtUpdDefs, &tables.mtLocalDefs, &tables.mtSelectDefs, &tables.mtUpdPrgs,
                         &tables.mtSelectPrgs, &tables.mtLocalPrgs, &tables.mtUpdLists, &tables.mtLocalLists,
                         &tables.mtSelectLists, &tables.mtLists, &tables.mtSelDefGr, &tables.mtUpdateDane}) {
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
        EXPECT_TRUE(t->IsEmpty()) << t->Name().toStdString();
    }
    // The catalogue format goes by position, so the number and order of these fields are part of
    // the file layout. With 17 fields the last index is 16, and a field inserted in the middle
    // would shift the values read from existing files.
    EXPECT_EQ(tables.mtLocalDefs.FieldCount(), 17);
    EXPECT_EQ(tables.mtLocalDefs.Fields(16)->FieldName(), u"VelikostReportVariants"_s);
    EXPECT_EQ(tables.mtSelDefGr.FieldByName(u"Group"_s)->DisplayLabel(), u"Skupina"_s);
    EXPECT_EQ(tables.mtSelDefGr.FieldByName(u"Select"_s)->DisplayLabel(), u"Používat"_s);
    EXPECT_EQ(tables.mtSelDefGr.FieldByName(u"Group"_s)->Size(), 40);
    EXPECT_EQ(tables.mtSelectDefs.FieldByName(u"DefID"_s)->DisplayLabel(), u"Označení definice"_s);
    EXPECT_EQ(tables.mtUpdateDane.FieldByName(u"Comment"_s)->DataType(), TFieldType::ftMemo);
    EXPECT_EQ(tables.dsSelDefGr.DataSet(), &tables.mtSelDefGr);
    EXPECT_EQ(tables.dsSelectDefs.DataSet(), &tables.mtSelectDefs);
    EXPECT_FALSE(tables.mtDefsCSVFormat.HeaderLine());
    EXPECT_TRUE(tables.mtCSVStream.HeaderLine());
}

// VelikostAll is never set here: it is computed from the three stored sizes, 10 + 5 + 2 = 17.
TEST(UpdateTables, CalculatedSizeAndAutomaticListIds)
{
    TGUpdateTables tables;
    TMemTable& offer = tables.mtSelectDefs;
    offer.Append();
    offer.FieldByName(u"Velikost"_s)->SetValue(10);
    offer.FieldByName(u"VelikostReport"_s)->SetValue(5);
    offer.FieldByName(u"VelikostReportVariants"_s)->SetValue(2);
    offer.Post();
    EXPECT_EQ(offer.FieldByName(u"VelikostAll"_s)->AsInteger(), 17);

    TMemTable& lists = tables.mtLists;
    lists.Append();
    lists.FieldByName(u"ID"_s)->SetValue(7);
    lists.Post();
    // A key given by hand moves the counter: after 7 the next automatic ID is 8. Deleting row 8
    // does not move it back, so the row after that gets 9.
    lists.Append();
    lists.Post();
    EXPECT_EQ(lists.FieldByName(u"ID"_s)->AsInteger(), 8);
    lists.Delete();
    lists.Append();
    lists.Post();
    EXPECT_EQ(lists.FieldByName(u"ID"_s)->AsInteger(), 9);  // numbers are not reused
}

// A stored row of an offer tells the window once; the list offer keeps
// numbering its rows while the window listens; marking all rows sets every
// flag, keeps the row the user was on and tells the window once.
TEST(UpdateTables, OffersTellTheWindowOfTheSelectionAndKeepTheirKeys)
{
    TGUpdateTables tables;
    int told = 0;
    tables.OnSelectionChanged = [&told] { ++told; };
    TMemTable& lists = tables.mtSelectLists;
    for (int i = 0; i < 3; ++i) {
        lists.Append();
        lists.FieldByName(u"Aktualizovat"_s)->SetValue(false);
        lists.Post();
        // The ID is filled in although the test sets only the flag, so the listener must not
        // displace the numbering done when a row is stored.
        EXPECT_EQ(lists.FieldByName(u"ID"_s)->AsInteger(), i + 1);
    }
    EXPECT_EQ(told, 3);
    AppendDef(tables.mtSelectDefs, u"A"_s, false, 1);
    AppendDef(tables.mtSelectDefs, u"B"_s, false, 1);
    // Three list rows and two definition rows, one call each, give 5.
    EXPECT_EQ(told, 5);

    // The group table expects 0 calls because a change of its rows is not reported through
    // OnSelectionChanged.
    const struct {
        TMemTable* table;
        const char* flag;
        int toldAfter;
    } cases[] = {{&tables.mtSelectLists, "Aktualizovat", 1},
                 {&tables.mtSelectDefs, "Aktualizovat", 1},
                 {&tables.mtSelDefGr, "Select", 0}};
    TMemTable& groups = tables.mtSelDefGr;
    for (const char* g : {"DPH", "Mzdy"}) {
        groups.Append();
        groups.FieldByName(u"Group"_s)->SetValue(QString::fromLatin1(g));
        groups.FieldByName(u"Select"_s)->SetValue(false);
        groups.Post();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag + (u" "_s + c.table->Name()).toStdString());
        // Filling the tables has already raised the counter, so it starts from zero for each
        // table.
        told = 0;
        // The second row is chosen because a cursor left on the first row or at the end after the
        // marking would then show up.
        c.table->First();
        c.table->Next();
        const int position = c.table->RecNo();
        tables.MarkAll(*c.table, QString::fromLatin1(c.flag), true);
        EXPECT_EQ(told, c.toldAfter);
        EXPECT_EQ(c.table->RecNo(), position);
        for (c.table->First(); !c.table->Eof(); c.table->Next())
            EXPECT_TRUE(c.table->FieldByName(QString::fromLatin1(c.flag))->AsBoolean());
    }
    // Marking edited and stored all three list rows, yet the next new row gets 4, so storing an
    // existing row uses up no number.
    lists.Append();
    lists.Post();
    EXPECT_EQ(lists.FieldByName(u"ID"_s)->AsInteger(), 4);
}

// SetText is the way typed input enters a field, unlike SetValue. Leading and trailing spaces
// survive it, and an empty text clears the field to null. The row is cancelled at the end, so
// nothing is stored.
TEST(UpdateTables, GroupTypedTextIsStoredUnchangedAndEmptyAsNull)
{
    TGUpdateTables tables;
    TMemTable& t = tables.mtSelDefGr;
    t.Append();
    t.FieldByName(u"Group"_s)->SetText(u"  Daně z příjmů "_s);
    EXPECT_EQ(t.FieldByName(u"Group"_s)->Value().toString(), u"  Daně z příjmů "_s);
    t.FieldByName(u"Group"_s)->SetText(QString());
    EXPECT_TRUE(t.FieldByName(u"Group"_s)->IsNull());
    t.Cancel();
}

TEST(CatalogueFormat, WritesQuotedValuesWithRecordDelimiterAndNoHeader)
{
    TGUpdateTables tables;
    TMemTable& t = tables.mtSelDefGr;
    t.Append();
    t.FieldByName(u"Group"_s)->SetValue(u"DPH \"A\""_s);
    t.FieldByName(u"Select"_s)->SetValue(true);
    t.Post();
    t.Append();
    t.FieldByName(u"Group"_s)->SetValue(u"Mzdy"_s);
    t.FieldByName(u"Select"_s)->SetValue(false);
    t.Post();
    t.Append();
    t.FieldByName(u"Group"_s)->SetValue(u"Bez volby"_s);
    t.Post();
    // A comma follows each value, the last one too, and a record ends with CR LF. Quotes inside a
    // value are doubled, so DPH "A" is written as "DPH ""A""". A null has no quotes at all, which
    // leaves two commas side by side after "Bez volby".
    EXPECT_EQ(Text(tables.mtDefsCSVFormat.SaveToBytes(t)),
              u"\"DPH \"\"A\"\"\",\"True\",\r\n\"Mzdy\",\"False\",\r\n\"Bez volby\",,\r\n"_s);
}

TEST(CatalogueFormat, SavesOnlyTheFilteredRowsAndKeepsThePosition)
{
    TGUpdateTables tables;
    TMemTable& t = tables.mtLocalDefs;
    AppendDef(t, u"A"_s, true, 1);
    AppendDef(t, u"B"_s, false, 2);
    AppendDef(t, u"C"_s, true, 3);
    // The filter compares the flag with the text TRUE although the file spells it True. It lets A
    // and C through and hides B.
    t.SetFilter(u"Aktualizovat = 'TRUE'"_s);
    t.SetFiltered(true);
    // Saving has to walk the rows, so the cursor is put on C first to show that it returns there.
    t.Last();
    const QString saved = Text(tables.mtDefsCSVFormat.SaveToBytes(t));
    EXPECT_TRUE(saved.startsWith(u"\"A\",\"True\",\"1\","_s)) << saved.toStdString();
    EXPECT_FALSE(saved.contains(u"\"B\""_s));
    EXPECT_TRUE(saved.contains(u"\"C\",\"True\",\"3\","_s));
    EXPECT_EQ(t.FieldByName(u"DefID"_s)->AsString(), u"C"_s);
    EXPECT_TRUE(t.Filtered());

    // The header format writes every row, whatever the filter.
    const QString all = Text(tables.mtCSVStream.SaveToBytes(t));
    EXPECT_TRUE(all.startsWith(u"\"DefID\",\"Aktualizovat\",\"Verze\","_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"\"B\",\"False\",\"2\","_s));
    EXPECT_TRUE(t.Filtered());
}

// A line of only the first three values leaves the remaining fields empty.
TEST(CatalogueFormat, ShortLineFillsTheFirstFieldsByPosition)
{
    TGUpdateTables tables;
    TMemTable& t = tables.mtLocalDefs;
    // The comma after the third value ends that value and does not begin an empty fourth one.
    tables.mtDefsCSVFormat.LoadFromBytes(t, "\"ABC\",\"True\",\"3\",\r\n");
    ASSERT_EQ(t.RecordCount(), 1);
    t.First();
    EXPECT_EQ(t.FieldByName(u"DefID"_s)->AsString(), u"ABC"_s);
    EXPECT_TRUE(t.FieldByName(u"Aktualizovat"_s)->AsBoolean());
    EXPECT_EQ(t.FieldByName(u"Verze"_s)->AsInteger(), 3);
    for (int i = 3; i < t.FieldCount(); ++i)
        EXPECT_TRUE(t.Fields(i)->IsNull()) << i;
}

// One input line, without its line end, and the value expected in one field after loading it.
struct TReadCase {
    const char* line;
    const char* field;
    QVariant expected;  // invalid: null
};

TEST(CatalogueFormat, ReadsEachKindOfValue)
{
    // Empty places move a value to the field under test: Aktualizovat is second, Verze third and
    // PlatnostOd fourth. Dates are day/month/year, so 01/05/2004 is the first of May. In the
    // escaped text %% becomes %, and %c%n becomes CR LF. The DefID of 43 characters is cut to the
    // field's 40, and values beyond the last field are dropped without an error.
    const TReadCase cases[] = {
        {"\"X\",\"true\",", "Aktualizovat", false},  // only exactly "True" is true
        {"\"X\",True,", "Aktualizovat", true},       // unquoted values are accepted
        {"\"X\",,", "Aktualizovat", QVariant()},
        {"\"X\",\"True\",\"\",", "Verze", QVariant()},
        {"\"X\",,\"-12\",", "Verze", -12},
        {"\"X\",,,\"01/05/2004\",", "PlatnostOd", QDateTime(QDate(2004, 5, 1), QTime(0, 0))},
        {"\"X\",,,\"31/12/2008 13:45:10\",", "PlatnostOd", QDateTime(QDate(2008, 12, 31), QTime(13, 45, 10))},
        {"\"50%% sleva%c%nřádek\",", "DefID", u"50% sleva\r\nřádek"_s},
        {"\"0123456789012345678901234567890123456789XYZ\",", "DefID", u"0123456789012345678901234567890123456789"_s},
        {"\"X\",,,,,,,,,,,,,,,,,\"surplus\",\"values\",", "VelikostReportVariants", QVariant()},
    };
    for (const TReadCase& c : cases) {
        // Loading adds to what a table already holds, so a fresh set per case keeps the record
        // count at 1.
        TGUpdateTables tables;
        tables.mtDefsCSVFormat.LoadFromBytes(tables.mtLocalDefs, QByteArray(c.line) + "\r\n");
        ASSERT_EQ(tables.mtLocalDefs.RecordCount(), 1) << c.line;
        tables.mtLocalDefs.First();
        const QVariant v = tables.mtLocalDefs.FieldByName(QString::fromLatin1(c.field))->Value();
        // A null may arrive as an invalid variant or as a typed null, and both are accepted.
        if (!c.expected.isValid()) {
            EXPECT_TRUE(v.isNull() || !v.isValid()) << c.line;
        } else if (c.expected.typeId() == QMetaType::QDateTime) {
            EXPECT_EQ(v.toDateTime(), c.expected.toDateTime()) << c.line;
        } else {
            // Comparing as text lets one branch serve booleans, numbers and strings: -12 is
            // compared as "-12".
            EXPECT_EQ(v.toString(), c.expected.toString()) << c.line;
        }
    }
}

// Rows are stored one by one while reading, so A is already in the table when B fails on "x1". The
// half-filled row B must be dropped and the table must return to browsing, or the next operation
// would start inside an unfinished insert.
TEST(CatalogueFormat, BadNumberRaisesAConversionErrorAndKeepsEarlierRows)
{
    TGUpdateTables tables;
    TMemTable& t = tables.mtLocalDefs;
    try {
        tables.mtDefsCSVFormat.LoadFromBytes(t, "\"A\",,\"1\",\r\n\"B\",,\"x1\",\r\n");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"'x1' není platné celé číslo pole Verze."_s);
    }
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
}

TEST(CatalogueFormat, RoundTripThroughAFileKeepsEveryValue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"defs.fdl"_s);
    TGUpdateTables tables;
    TMemTable& t = tables.mtLocalDefs;
    AppendDef(t, u"DPHv1 \"přiznání\""_s, true, 4, QDateTime(QDate(2009, 1, 1), QTime(0, 0)));
    // Edit continues on the row AppendDef has just stored. Its values cover quotes, a line break,
    // a percent sign, a date with a time and one without.
    t.Edit();
    t.FieldByName(u"PlatnostDo"_s)->SetValue(QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59)));
    t.FieldByName(u"PopisZmen"_s)->SetValue(u"Řádek 1\r\nŘádek 2 (100 %)"_s);
    t.FieldByName(u"BezTisku"_s)->SetValue(false);
    t.Post();
    // Apart from its DefID this row is all nulls, which must come back as nulls and not as zero or
    // False.
    AppendDef(t, u"Prázdný"_s, QVariant(), QVariant());
    tables.mtDefsCSVFormat.SaveToFile(t, file);

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(raw.readAll());
    // The line break is written as %c%n and the percent sign is doubled, so the record stays on
    // one physical line.
    EXPECT_TRUE(written.contains(u"\"Řádek 1%c%nŘádek 2 (100 %%)\""_s)) << written.toStdString();
    EXPECT_TRUE(written.contains(u"\"31/12/2009 23:59:59\""_s));
    // A time of midnight is left out and the date stands alone, while 23:59:59 above is written in
    // full.
    EXPECT_TRUE(written.contains(u"\"01/01/2009\","_s));

    TGUpdateTables other;
    other.mtDefsCSVFormat.LoadFromFile(other.mtLocalDefs, file);
    ASSERT_EQ(other.mtLocalDefs.RecordCount(), 2);
    t.First();
    other.mtLocalDefs.First();
    // Both tables move forward together, so rows are compared by order. The record count asserted
    // above keeps the second cursor from running out early.
    for (; !t.Eof(); t.Next(), other.mtLocalDefs.Next()) {
        for (int i = 0; i < t.FieldCount(); ++i)
            EXPECT_EQ(other.mtLocalDefs.Fields(i)->Value(), t.Fields(i)->Value())
                << t.Fields(i)->FieldName().toStdString();
    }

    // Loading again adds the rows to those already there.
    other.mtDefsCSVFormat.LoadFromFile(other.mtLocalDefs, file);
    EXPECT_EQ(other.mtLocalDefs.RecordCount(), 4);
}

TEST(CatalogueFormat, BlobBytesSurviveTheRoundTrip)
{
    TGUpdateTables tables;
    // The length is given explicitly because the data begins with a zero byte, where a constructor
    // that looks for the terminator would stop and give an empty array.
    const QByteArray view("\x00\x01\r\n%\xff\"", 7);
    tables.mtLists.Append();
    tables.mtLists.FieldByName(u"Seznam"_s)->SetValue(u"BANKY"_s);
    tables.mtLists.FieldByName(u"InitView"_s)->SetValue(view);
    tables.mtLists.Post();
    const QByteArray saved = tables.mtDefsCSVFormat.SaveToBytes(tables.mtLists);
    // The single newline is the end of the record. The one inside the blob has to be escaped, or
    // the loader would see two records.
    EXPECT_EQ(saved.count('\n'), 1);

    TGUpdateTables other;
    other.mtDefsCSVFormat.LoadFromBytes(other.mtLists, saved);
    other.mtLists.First();
    EXPECT_EQ(other.mtLists.FieldByName(u"InitView"_s)->AsBytes(), view);
    EXPECT_EQ(other.mtLists.FieldByName(u"ID"_s)->AsInteger(), 1);
}

// The folder does not exist, so both directions fail. Reading and writing have different messages,
// each with the full path.
TEST(CatalogueFormat, FileErrorsNameTheFile)
{
    TGUpdateTables tables;
    const QString missing = u"/nonexistent-folder/defs.fdl"_s;
    try {
        tables.mtDefsCSVFormat.LoadFromFile(tables.mtLocalDefs, missing);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.message(), u"Soubor /nonexistent-folder/defs.fdl nelze otevřít."_s);
    }
    try {
        tables.mtDefsCSVFormat.SaveToFile(tables.mtLocalDefs, missing);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.message(), u"Soubor /nonexistent-folder/defs.fdl nelze zapsat."_s);
    }
}

TEST(HeaderFormat, MatchesColumnsByNameWithoutRegardToCase)
{
    TGUpdateTables tables;
    // A tax-calendar file of the update source, in windows-1250.
    QStringEncoder cp1250("windows-1250");
    // The columns stand in another order and another letter case than the table's fields, and
    // System and Comment must still be found after the additional column Navic. The bytes are
    // windows-1250 here and UTF-8 in the next test, and the same format object has to read both.
    const QByteArray file = cp1250(
        u"\"popis\",\"DATUM\",\"Navic\",\"System\",\"Comment\",\r\n"
        "\"Daň z příjmů\",\"31/03/2009\",\"x\",\"True\",\"řádek%c%ndruhý\",\r\n"
        "\"Silniční daň\",\"15/04/2009\",,\"False\",,\r\n"_s);
    tables.mtCSVStream.LoadFromBytes(tables.mtUpdateDane, file);
    TMemTable& t = tables.mtUpdateDane;
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName(u"Datum"_s)->AsDate(), QDate(2009, 3, 31));
    EXPECT_EQ(t.FieldByName(u"Popis"_s)->AsString(), u"Daň z příjmů"_s);
    EXPECT_TRUE(t.FieldByName(u"System"_s)->AsBoolean());
    EXPECT_EQ(t.FieldByName(u"Comment"_s)->AsString(), u"řádek\r\ndruhý"_s);
    t.Next();
    EXPECT_EQ(t.FieldByName(u"Popis"_s)->AsString(), u"Silniční daň"_s);
    EXPECT_FALSE(t.FieldByName(u"System"_s)->AsBoolean());
    // Nothing between two commas is read as null here too.
    EXPECT_TRUE(t.FieldByName(u"Comment"_s)->IsNull());
}

TEST(HeaderFormat, TableWithoutDefinitionsTakesThemFromTheFile)
{
    TGUpdateTables tables;
    TMemTable loose;
    // This table has no fields before loading, so the header line has to create them. The value
    // 0100 keeps its leading zero, which means the new fields hold text and not numbers.
    tables.mtCSVStream.LoadFromBytes(loose, "\"Kod\",\"Nazev\",\r\n\"0100\",\"Komerční banka\",\r\n");
    ASSERT_EQ(loose.FieldCount(), 2);
    EXPECT_EQ(loose.Fields(1)->FieldName(), u"Nazev"_s);
    loose.First();
    EXPECT_EQ(loose.FieldByName(u"Kod"_s)->AsString(), u"0100"_s);
    EXPECT_EQ(loose.FieldByName(u"Nazev"_s)->AsString(), u"Komerční banka"_s);

    // Saved again, the header and the row come back as they were.
    EXPECT_EQ(Text(tables.mtCSVStream.SaveToBytes(loose)), u"\"Kod\",\"Nazev\",\r\n\"0100\",\"Komerční banka\",\r\n"_s);
}

TEST(CatalogueFormat, EscapesAreInverse)
{
    // The text "%c stays" holds a real percent sign followed by c. Escaping doubles the percent
    // sign, and without that the text would come back with a carriage return in it.
    const QString texts[] = {u"100 %"_s, u"a\r\nb"_s, QString(QChar(u'\0')) + u"x"_s, u"%c stays"_s, u"%"_s};
    for (const QString& t : texts)
        EXPECT_EQ(TMemTableCSVFormat::UnescapeText(TMemTableCSVFormat::EscapeText(t)), t);
    // Each character is escaped on its own: % gives %%, CR gives %c and LF gives %n.
    EXPECT_EQ(TMemTableCSVFormat::EscapeText(u"%\r\n"_s), u"%%%c%n"_s);
    // An unknown escape and a lone percent sign at the end are left as they are, so text that was
    // never escaped is not damaged or rejected.
    EXPECT_EQ(TMemTableCSVFormat::UnescapeText(u"%x%"_s), u"%x%"_s);
}

}  // namespace
