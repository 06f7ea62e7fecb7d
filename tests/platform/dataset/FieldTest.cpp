/*
 * Checks how fields turn texts and values into stored data and back: cutting, range checks,
 * parsing, display formats, the order of events, calculated and lookup fields, and finding a field
 * by name. Tests on the fixture start with a table in insert state, so they can set fields at
 * once; those that add calculated or lookup fields first cancel that record and close the table.
 * Refusals are mostly read through a helper that turns a thrown EDatabaseError into its message.
 * The number and date formatting functions are also called directly, with no data set.
 */
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"

#include <gtest/gtest.h>

using namespace pelorn::dataset;

namespace {

// A memory table with one field of every kind, open and in insert state.
class FieldRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Size 5 is what the cutting tests rely on: the seven letters of "Pražská" become "Pražs".
        t.AddFieldDef("Nazev", TFieldType::ftString, 5);
        t.AddFieldDef("Pocet", TFieldType::ftSmallint);
        t.AddFieldDef("Klic", TFieldType::ftInteger);
        t.AddFieldDef("Castka", TFieldType::ftCurrency);
        t.AddFieldDef("Kurz", TFieldType::ftFloat);
        t.AddFieldDef("Datum", TFieldType::ftDate);
        t.AddFieldDef("Cas", TFieldType::ftTime);
        t.AddFieldDef("Zmeneno", TFieldType::ftDateTime);
        t.AddFieldDef("Aktivni", TFieldType::ftBoolean);
        t.AddFieldDef("Poznamka", TFieldType::ftMemo);
        t.Open();
        // Append puts the table into insert state. Outside edit and insert the field setters
        // throw, so without this line the tests could not store anything.
        t.Append();
    }
    TField* f(const char* name) { return t.FieldByName(name); }
    TMemTable t;
};

// Runs fn and gives the message of the EDatabaseError it throws, or an empty string when it
// returns normally. The callers compare with a full message, so a missing exception fails the test
// too.
QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

TEST_F(FieldRules, StringIsCutToItsSize)
{
    // The cut is made when the value is set, so it shows before Post, and Post changes nothing
    // more. The size counts characters, not UTF-8 bytes: "Pražs" has five characters but six
    // bytes.
    f("Nazev")->SetAsString("Pražská");
    EXPECT_EQ(f("Nazev")->AsString(), "Pražs");
    t.Post();
    EXPECT_EQ(f("Nazev")->AsString(), "Pražs");
}

TEST_F(FieldRules, EmptyStringAndNullAreOneValue)
{
    f("Nazev")->SetAsString("");
    EXPECT_TRUE(f("Nazev")->IsNull());
    // The null shows in the raw value as well: the QVariant is invalid, not one that holds an
    // empty string.
    EXPECT_FALSE(f("Nazev")->Value().isValid());
    EXPECT_EQ(f("Nazev")->AsString(), "");
    f("Nazev")->SetValue(QString());
    EXPECT_TRUE(f("Nazev")->IsNull());
    // A real value goes in first, because the field is already null here and the check after Clear
    // would otherwise pass even if Clear did nothing.
    f("Nazev")->SetAsString("x");
    f("Nazev")->Clear();
    EXPECT_TRUE(f("Nazev")->IsNull());
    t.Post();
    EXPECT_TRUE(f("Nazev")->IsNull());
}

TEST_F(FieldRules, SmallintRefusesValuesOutsideItsRange)
{
    f("Pocet")->SetAsInteger(32767);
    EXPECT_EQ(f("Pocet")->AsInteger(), 32767);
    f("Pocet")->SetAsInteger(-32768);
    // 32768 is one above the upper limit. The value is refused with a message naming the field and
    // its range; it is not wrapped round or cut to 32767.
    EXPECT_EQ(errorOf([&] { f("Pocet")->SetAsInteger(32768); }),
              "32768 není platná hodnota pro položku 'Pocet'. Povolený rozsah je -32768 až 32767");
    // A text goes through the same range check. "-40000" is a well-formed whole number, so the
    // message is about the range and not about the notation.
    EXPECT_EQ(errorOf([&] { f("Pocet")->SetAsString("-40000"); }),
              "-40000 není platná hodnota pro položku 'Pocet'. Povolený rozsah je -32768 až 32767");
    // A refused value leaves the field as it was: -32768, set before the two refusals, is still
    // there.
    EXPECT_EQ(f("Pocet")->AsInteger(), -32768);
}

TEST_F(FieldRules, BadTextsAreRefusedWithCzechMessages)
{
    // The message depends on the kind of field. "1,5" fails for Klic because an integer field
    // takes no decimals, and 31.2.2008 has the shape of a date but names a day that February does
    // not have.
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    } cases[] = {
        {"Klic", "12a", "'12a' není platné celé číslo pro položku 'Klic'"},
        {"Klic", "1,5", "'1,5' není platné celé číslo pro položku 'Klic'"},
        {"Castka", "abc", "'abc' není platné číslo pro položku 'Castka'"},
        {"Datum", "31.2.2008", "'31.2.2008' není platné datum pro položku 'Datum'"},
        {"Aktivni", "možná", "'možná' není platná logická hodnota pro položku 'Aktivni'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { f(c.field)->SetAsString(QString::fromUtf8(c.text)); }), QString::fromUtf8(c.message))
            << c.field << " " << c.text;
        // Every case for these fields is refused, so the field must still be null; a part of the
        // text, such as the 12 of "12a", must not be stored.
        EXPECT_TRUE(f(c.field)->IsNull()) << c.field;
    }
}

TEST_F(FieldRules, TextsInCzechNotationAreRead)
{
    // The space groups the thousands and the comma is the decimal mark, so "1 234,50" reads as
    // 1234.5.
    f("Castka")->SetAsString("1 234,50");
    EXPECT_DOUBLE_EQ(f("Castka")->AsFloat(), 1234.5);
    // A decimal point is accepted as well as a comma.
    f("Kurz")->SetAsString("25.125");
    EXPECT_DOUBLE_EQ(f("Kurz")->AsFloat(), 25.125);
    f("Datum")->SetAsString("15.3.2008");
    EXPECT_EQ(f("Datum")->AsDate(), QDate(2008, 3, 15));
    f("Cas")->SetAsString("14:05:09");
    EXPECT_EQ(f("Cas")->AsTime(), QTime(14, 5, 9));
    // The day comes before the month, so 1.2.2008 is 1 February.
    f("Zmeneno")->SetAsString("1.2.2008 8:30:00");
    EXPECT_EQ(f("Zmeneno")->AsDateTime(), QDateTime(QDate(2008, 2, 1), QTime(8, 30)));
    f("Aktivni")->SetAsString("Ano");
    EXPECT_TRUE(f("Aktivni")->AsBoolean());
    // The field holds true from the line before, so reading false proves that "FALSE" was
    // understood, in capitals and in English next to the Czech "Ano".
    f("Aktivni")->SetAsString("FALSE");
    EXPECT_FALSE(f("Aktivni")->AsBoolean());
}

TEST_F(FieldRules, DisplayAndEditTextsFollowTheFormats)
{
    f("Castka")->SetAsFloat(1234567.5);
    // With no format set, a currency field shows two decimals, the currency sign and groups parted
    // by no-break spaces (U+00A0). A plain space in the expected text would not match.
    EXPECT_EQ(f("Castka")->DisplayText(), QString::fromUtf8("1\u00a0234\u00a0567,50 Kč"));
    // A format set on the field replaces the default as a whole, so the currency sign goes too.
    f("Castka")->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(f("Castka")->DisplayText(), QString::fromUtf8("1\u00a0234\u00a0567,50"));
    // Text() is the form for editing: it ignores the display format, leaves out the grouping and
    // shows only the decimals the value has.
    EXPECT_EQ(f("Castka")->Text(), "1234567,5");
    // -0.004 rounds to zero at two decimals, and a zero result must lose its minus sign: "0,00",
    // not "-0,00".
    f("Castka")->SetAsFloat(-0.004);
    EXPECT_EQ(f("Castka")->DisplayText(), "0,00");
    f("Datum")->SetAsDate(QDate(2008, 3, 5));
    EXPECT_EQ(f("Datum")->DisplayText(), "5.3.2008");
    f("Datum")->SetDisplayFormat("dd.mm.yyyy");
    EXPECT_EQ(f("Datum")->DisplayText(), "05.03.2008");
    f("Aktivni")->SetAsBoolean(true);
    EXPECT_EQ(f("Aktivni")->DisplayText(), "Ano");
    f("Pocet")->SetAsInteger(7);
    // Each 0 in the format is a digit that must appear, so 7 is padded to 007.
    f("Pocet")->SetDisplayFormat("000");
    EXPECT_EQ(f("Pocet")->DisplayText(), "007");
}

// A format may have three sections split by semicolons, for positive, negative and zero values.
// The negative section brings its own marking, so -5 gives "(5,00)" without a minus. A # digit
// appears only when needed: "0.##" turns 2.5 into "2,5" and 2.0 into "2", without the decimal
// mark.
TEST(DisplayFormat, NumberFormatsOfTheProgram)
{
    // Halves round away from zero, judged by the decimal digits as written and not by the binary
    // value. 1.005 is held as slightly less than 1.005, so rounding the raw double would give
    // 1,00, yet 1,01 is expected; 0.285, -2.675 and 9.995 are cases of the same kind. 999.6 shows
    // the carry reaching a new group.
    struct Case {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"#,##0.00", 1234.5, "1\u00a0234,50"},
        {"#,##0.00", -1234.5, "-1\u00a0234,50"},
        {"0.00", 0.125, "0,13"},
        {"#,##0", 999.6, "1\u00a0000"},
        {"0.##", 2.5, "2,5"},
        {"0.##", 2.0, "2"},
        {"#,##0.00;(#,##0.00);nula", -5, "(5,00)"},
        {"#,##0.00;(#,##0.00);nula", 0, "nula"},
        {"0.00 'Kč'", 3, "3,00 Kč"},
        {"", 0.1, "0,1"},
        {",0.00", 7, "7,00"},
        {",0.00", 1234567.891, "1\u00a0234\u00a0567,89"},
        {"0.00", 0.285, "0,29"},
        {"0.00", 1.005, "1,01"},
        {"0.00", -2.675, "-2,68"},
        {"0", 0.5, "1"},
        {"0.00", 9.995, "10,00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
    }
}

TEST(DisplayFormat, DateFormatsOfTheProgram)
{
    const QDateTime dt(QDate(2008, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", dt), "05.03.2008");
    EXPECT_EQ(FormatDateTime("d.m.yy", dt), "5.3.08");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", dt), "14:07:09");
    // After hh, mm means minutes; elsewhere it means the month. The next case has both meanings in
    // one format, and its slashes come out as the Czech date separator, a point.
    EXPECT_EQ(FormatDateTime("hh:mm", dt), "14:07");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:mm:ss", dt), "05.03.2008 14:07:09");
    EXPECT_EQ(FormatDateTime("mmmm yyyy", dt), QString::fromUtf8("březen 2008"));
    EXPECT_EQ(FormatDateTime("dddd", dt), QString::fromUtf8("středa"));
    // The AM/PM mark switches hh to the twelve-hour clock, so 14 becomes 02.
    EXPECT_EQ(FormatDateTime("hh:nn AM/PM", dt), "02:07 PM");
}

// The weekday names the calendar shows, Monday to Sunday; none without a date.
TEST(DisplayFormat, DayNames)
{
    // 3 March 2008 is a Monday, so the first four dates touch both ends of one week, and 29
    // February is a leap day. The names expected are full words, although the function's name says
    // short.
    const std::pair<QDate, const char*> cases[] = {{QDate(2008, 3, 3), "pondělí"}, {QDate(2008, 3, 4), "úterý"},
                                                   {QDate(2008, 3, 8), "sobota"},  {QDate(2008, 3, 9), "neděle"},
                                                   {QDate(2008, 2, 29), "pátek"},  {QDate(), ""}};
    for (const auto& [date, name] : cases)
        EXPECT_EQ(ShortDayNameOfDate(date), QString::fromUtf8(name)) << date.toString(Qt::ISODate).toStdString();
}

TEST_F(FieldRules, FieldEventsRunAroundTheValue)
{
    QStringList log;
    TField* nazev = f("Nazev");
    // While OnValidate runs, the field already reads as the new value: the log gets
    // "validate:ABC", not the value before it.
    nazev->OnValidate = [&](TField& s) { log << "validate:" + s.AsString(); };
    nazev->OnChange = [&](TField& s) { log << "change:" + s.AsString(); };
    // The handler receives the finished text and may change it. The flag is true for DisplayText
    // and false for Text, so the brackets stay out of the text being edited.
    nazev->OnGetText = [&](TField&, QString& text, bool display) {
        if (display)
            text = "<" + text + ">";
    };
    // With OnSetText set, SetText leaves the storing to the handler. Here "abc" becomes "ABC" and
    // goes through SetAsString, which then runs OnValidate and OnChange once each.
    nazev->OnSetText = [&](TField& s, const QString& text) { s.SetAsString(text.toUpper()); };
    nazev->SetText("abc");
    EXPECT_EQ(log, QStringList({"validate:ABC", "change:ABC"}));
    EXPECT_EQ(nazev->DisplayText(), "<ABC>");
    EXPECT_EQ(nazev->Text(), "ABC");

    // An exception from OnValidate reaches the caller and the previous value comes back, although
    // the handler could already read the new one.
    nazev->OnValidate = [](TField&) { Abort(); };
    EXPECT_THROW(nazev->SetAsString("xyz"), EAbort);
    EXPECT_EQ(nazev->AsString(), "ABC");
}

// A rule's own value: stored and shown, the record's state and calculated
// fields as after any change, but neither the field's validation nor its
// change rule runs, so a change rule that sets a field it depends on
// settles at once instead of calling itself again.
TEST_F(FieldRules, QuietValueSkipsTheFieldsHandlersAndKeepsTheRecordCurrent)
{
    t.Cancel();
    t.Close();
    t.AddCalcField("Dvakrat", TFieldType::ftFloat);
    t.OnCalcFields = [](TDataSet& ds) { ds.FieldByName("Dvakrat")->SetAsFloat(ds.FieldByName("Kurz")->AsFloat() * 2); };
    t.Open();
    t.Append();
    f("Nazev")->SetAsString("A");
    t.Post();
    t.Edit();
    QStringList log;
    TDataSource source(&t);
    // Notices without a field are skipped, so the log holds only those that name the field
    // changed.
    source.OnDataChange = [&](TDataSource&, TField* changed) {
        if (changed)
            log << "shown:" + changed->FieldName();
    };
    // Kurz and Castka follow each other: either one set by the user sets
    // the other quietly.
    f("Kurz")->OnValidate = [&](TField&) { log << "validate:Kurz"; };
    f("Kurz")->OnChange = [&](TField& s) {
        log << "change:Kurz";
        f("Castka")->SetValueQuietly(s.AsFloat() * 10);
    };
    // This handler would abort an ordinary set of Castka. That the quiet set inside the change
    // rule of Kurz goes through shows that validation is left out.
    f("Castka")->OnValidate = [](TField&) { Abort(); };
    f("Castka")->OnChange = [&](TField& s) {
        log << "change:Castka";
        f("Kurz")->SetValueQuietly(s.AsFloat() / 10);
    };
    f("Kurz")->SetAsFloat(2.5);
    // Castka is shown first because its quiet set ends inside the OnChange of Kurz, and the notice
    // for Kurz goes out after that handler returns. The values follow from 2.5: Castka is 2.5 * 10
    // = 25 and Dvakrat is 2.5 * 2 = 5.
    EXPECT_EQ(log, QStringList({"validate:Kurz", "change:Kurz", "shown:Castka", "shown:Kurz"}));
    EXPECT_EQ(f("Castka")->AsFloat(), 25.0);
    EXPECT_EQ(f("Dvakrat")->AsFloat(), 5.0);
    EXPECT_EQ(t.State(), TDataSetState::dsEdit);
    EXPECT_TRUE(t.Modified());

    log.clear();
    // The same quiet set, reached through the data set by field name. Dvakrat is recalculated to 3
    // * 2 = 6, but Castka keeps 25 instead of becoming 30.
    t.SetFieldValueQuietly("Kurz", 3.0);
    EXPECT_EQ(log, QStringList({"shown:Kurz"}));
    EXPECT_EQ(f("Dvakrat")->AsFloat(), 6.0);
    EXPECT_EQ(f("Castka")->AsFloat(), 25.0) << "the change rule of Kurz did not run";
    t.Post();
    EXPECT_EQ(f("Kurz")->AsFloat(), 3.0);
    EXPECT_EQ(f("Castka")->AsFloat(), 25.0);

    // The field's own checks hold as for any value.
    EXPECT_EQ(errorOf([&] { f("Kurz")->SetValueQuietly(1.0); }),
              QString::fromUtf8("Datová sada není v režimu editace ani vkládání"));
    t.Edit();
    f("Nazev")->SetValueQuietly("Pražská");
    EXPECT_EQ(f("Nazev")->AsString(), "Pražs");
    f("Klic")->SetReadOnly(true);
    EXPECT_EQ(errorOf([&] { f("Klic")->SetValueQuietly(1); }), QString::fromUtf8("Položku 'Klic' nelze měnit"));
    // 1e9 lies far outside the smallint range, so the range check still throws.
    EXPECT_THROW(f("Pocet")->SetValueQuietly(1e9), EDatabaseError);
    t.Cancel();
}

TEST_F(FieldRules, ReadOnlyAndRequiredFieldsAreEnforced)
{
    f("Klic")->SetReadOnly(true);
    EXPECT_EQ(errorOf([&] { f("Klic")->SetAsInteger(1); }), QString::fromUtf8("Položku 'Klic' nelze měnit"));
    f("Nazev")->SetRequired(true);
    f("Nazev")->SetDisplayLabel(QString::fromUtf8("Název"));
    // A required field is checked at Post, not when other fields are set. The message uses the
    // display label, 'Název', and the refused record stays in insert state, so it can still be
    // completed or cancelled.
    EXPECT_EQ(errorOf([&] { t.Post(); }), QString::fromUtf8("Položka 'Název' musí mít hodnotu"));
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    t.Cancel();
    EXPECT_EQ(errorOf([&] { f("Nazev")->SetAsString("x"); }),
              QString::fromUtf8("Datová sada není v režimu editace ani vkládání"));
}

TEST_F(FieldRules, CalculatedAndLookupFieldsAreComputedPerRecord)
{
    t.Cancel();
    t.Close();
    TMemTable mesta;
    mesta.AddFieldDef("Kod", TFieldType::ftInteger);
    mesta.AddFieldDef("Jmeno", TFieldType::ftString, 20);
    mesta.Open();
    for (auto [kod, jmeno] : {std::pair{1, "Brno"}, std::pair{2, "Ostrava"}}) {
        mesta.Append();
        mesta.FieldByName("Kod")->SetAsInteger(kod);
        mesta.FieldByName("Jmeno")->SetAsString(jmeno);
        mesta.Post();
    }
    // Puts the lookup table on record 1, the position that the last check of this test compares
    // with.
    mesta.First();
    t.AddCalcField("Dvojnasobek", TFieldType::ftInteger);
    // Mesto takes the value of Klic, finds the record of mesta with the same Kod and shows its
    // Jmeno: Klic 2 gives "Ostrava".
    t.AddLookupField("Mesto", TFieldType::ftString, 20, "Klic", &mesta, "Kod", "Jmeno");
    t.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("Dvojnasobek")->SetAsInteger(d.FieldByName("Klic")->AsInteger() * 2);
    };
    t.Open();
    t.Append();
    t.FieldByName("Klic")->SetAsInteger(2);
    // Both computed fields follow the new Klic at once, before the record is posted.
    EXPECT_EQ(t.FieldByName("Dvojnasobek")->AsInteger(), 4);
    EXPECT_EQ(t.FieldByName("Mesto")->AsString(), "Ostrava");
    t.Post();
    t.Append();
    t.FieldByName("Klic")->SetAsInteger(3);
    t.Post();
    // Moving between records computes the fields again for each one. The first has Klic 2 and
    // finds Ostrava; the second has Klic 3, which gives 6 but matches no Kod, so its lookup field
    // is null.
    t.First();
    EXPECT_EQ(t.FieldByName("Mesto")->AsString(), "Ostrava");
    t.Next();
    EXPECT_EQ(t.FieldByName("Dvojnasobek")->AsInteger(), 6);
    EXPECT_TRUE(t.FieldByName("Mesto")->IsNull());
    EXPECT_EQ(mesta.RecNo(), 1) << "a lookup does not move the lookup table";
}

// A field is found by its name as written or in another case; a name no
// field has finds none, also after fields were looked up and more were
// added; a field added after a look-up is found by the next one.
TEST(FieldNames, FoundAsWrittenOrWithoutCase)
{
    TMemTable t;
    t.AddFieldDef("Nazev", TFieldType::ftString, 5);
    t.AddFieldDef("DoklSCislo", TFieldType::ftString, 11);
    TField* early = t.AddCalcField("CaNazev", TFieldType::ftString, 5);
    // A calculated field exists as soon as it is added, while the table is still closed.
    EXPECT_EQ(t.FindField("canazev"), early);
    EXPECT_EQ(t.FindField("Nazev"), nullptr) << "the stored fields are made at the open";
    TField* later = t.AddCalcField("CaDoklad", TFieldType::ftString, 16);
    // Names that differ only in case count as the same name, so the second field is refused when
    // it is added.
    EXPECT_THROW(t.AddCalcField("CADOKLAD", TFieldType::ftString, 16), EDatabaseError);
    t.Open();
    // The names expected to find nothing are near misses: a trailing space, a letter short, an
    // empty name and a digit too many. Only the whole name matches.
    const struct {
        const char* name;
        const char* found;  // the field's own name; nullptr: none
    } cases[] = {
        {"Nazev", "Nazev"},
        {"NAZEV", "Nazev"},
        {"nAzEv", "Nazev"},
        {"DoklSCislo", "DoklSCislo"},
        {"dokLscislo", "DoklSCislo"},
        {"CaNazev", "CaNazev"},
        {"CaDoklad", "CaDoklad"},
        {"cadoklad", "CaDoklad"},
        {"Nazev ", nullptr},
        {"Naze", nullptr},
        {"", nullptr},
        {"DoklSCislo2", nullptr},
    };
    for (const auto& c : cases) {
        TField* f = t.FindField(c.name);
        if (!c.found) {
            EXPECT_EQ(f, nullptr) << c.name;
            // For a missing name FindField gives null while FieldByName throws, so only the result
            // of FindField needs a null check.
            EXPECT_THROW(t.FieldByName(c.name), EDatabaseError) << c.name;
            continue;
        }
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->FieldName(), QString::fromLatin1(c.found)) << c.name;
        EXPECT_EQ(t.FieldByName(c.name), f) << c.name;
        EXPECT_EQ(t.Fields(f->Index()), f) << c.name;
    }
    // The pointer taken before Open is still the field found now: opening adds the stored fields
    // and keeps the calculated ones.
    EXPECT_EQ(t.FindField("cadoklad"), later);
}
