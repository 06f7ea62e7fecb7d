// Form definitions: what the loader refuses and where, what it carries,
// the calculated fields, the row's texts of a filled form, the section of
// the values a definition does not name, and the shipped definitions laid
// into the local forms folder.
#include "forms-official/data/QTskpDb.h"
#include "forms-official/data/QTskpDef.h"

#include "admin/update/QGUpdCatalog.h"
#include "data/QGUpdateTables.h"
#include "platform/dataset/TMemTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// A small definition: three pages, nested sections, a calculated amount
// over two inputs, a date, a flag and the filing kinds.
QString Small(const QString& fields = {}, const QString& pages = {})
{
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<TskpDefinition DefID="T1" Version="3">
 <Title>Zkušební přiznání</Title>
 <Group>Daně</Group>
 <ValidFrom>2020-01-01</ValidFrom>
 <ValidTo>2020-12-31</ValidTo>
 <Colour>#ff8000</Colour>
 <Year Value="Rok"/>
 <Period>'rok ' + F.Rok</Period>
 <Characteristics>IF(F.Opravne, 'opravné', 'řádné') + ' ' + F.Celkem</Characteristics>
 <FilingKinds Regular="Radne" Corrective="Opravne" Supplementary="Dodatecne"/>
 <Statement Id="ROZV"/>
 <Instructions>&lt;p&gt;Vyplňte&lt;/p&gt;</Instructions>
 <Sections>
  <Section Id="hlava" Title="Záhlaví"/>
  <Section Id="dane" Title="Daň">
   <Section Id="d1" Title="Základ"/>
   <Section Id="d2" Title="Výpočet"/>
  </Section>
 </Sections>
 <Pages>%2
 </Pages>
 <Fields>
  <Field Name="Rok" Label="Rok" Section="hlava" Kind="integer"/>
  <Field Name="Datum" Label="Datum" Section="hlava" Kind="date" Prefill="Datum"><Help>Den podání</Help></Field>
  <Field Name="Radne" Label="řádné" Section="hlava" Kind="flag"/>
  <Field Name="Opravne" Label="opravné" Section="hlava" Kind="flag"/>
  <Field Name="Dodatecne" Label="dodatečné" Section="hlava" Kind="flag"/>
  <Field Name="Celkem" Label="Celkem" Section="d2" Kind="amount" Decimals="2"><Rule>FORMROUND(F.Dan + F.Prirazka, -1)</Rule></Field>
  <Field Name="Dan" Label="Daň" Section="d2" Kind="amount"><Rule>FORMSUM(F.Zaklad * 0.15, FORMMAX(F.Sleva, 0) * -1)</Rule></Field>
  <Field Name="Zaklad" Label="Základ" Section="d1" Kind="amount" Decimals="0"/>
  <Field Name="Sleva" Label="Sleva" Section="d1" Kind="amount"/>
  <Field Name="Prirazka" Label="Přirážka" Section="d1" Kind="amount"/>
  <Field Name="Vysoka" Label="Vysoká daň" Section="d2" Kind="flag" Flag="1"><Rule>F.Celkem &gt; 1000</Rule></Field>
  <Field Name="Min" Label="Menší" Section="d2" Kind="amount"><Rule>FORMMIN(F.Zaklad, F.Sleva)</Rule></Field>%1
 </Fields>
 <Print BlankPdf="t1.pdf">
  <Page Number="1"><Box Field="Rok" X="10.5" Y="20" Width="30" Height="5"/></Page>
  <PdfField Field="Celkem" Name="celkem"/>
  <PdfField Field="Rok" Page="1" X="12" Y="14.5"/>
 </Print>
</TskpDefinition>
)"_s.arg(fields, pages.isEmpty() ? uR"(
  <Page Number="1"><Section Id="hlava"/></Page>
  <Page Number="2"><Section Id="d1"/></Page>
  <Page Number="3"><Section Id="d2"/></Page>)"_s
                                 : pages);
}

// EXPECT is used because a GoogleTest ASSERT can only stand in a function that returns void. After
// a failure the caller therefore goes on with whatever the parser left in the definition.
TTskpDefinition Load(const QString& text)
{
    TTskpDefinition def;
    QString error;
    EXPECT_TRUE(ParseTskpDefinition(text.toUtf8(), u"T1.fdr"_s, def, error)) << error.toStdString();
    return def;
}

// Small lists Celkem before Dan although its rule reads Dan, so the calculation order expected
// below cannot be the order of the fields: Dan comes first, then Celkem, then Vysoka, which reads
// Celkem. Min reads only entered fields.
TEST(TskpDefinition, CarriesEveryPart)
{
    const TTskpDefinition def = Load(Small());
    EXPECT_EQ(def.DefID, u"T1"_s);
    EXPECT_EQ(def.Version, 3);
    EXPECT_EQ(def.Title, u"Zkušební přiznání"_s);
    // The definition is valid from 2020-01-01 to 2020-12-31, so the second date is the first day
    // after the end.
    EXPECT_TRUE(def.ValidOn(QDate(2020, 6, 1)));
    EXPECT_FALSE(def.ValidOn(QDate(2021, 1, 1)));
    EXPECT_EQ(def.Colour, u"#ff8000"_s);
    EXPECT_EQ(def.YearValue, u"Rok"_s);
    EXPECT_TRUE(def.HasFilingKinds());
    EXPECT_EQ(def.FilingCorrective, u"Opravne"_s);
    EXPECT_EQ(def.StatementId, u"ROZV"_s);
    // The instructions are written with escaped brackets. Reading the XML turns them back into
    // markup, which is carried as plain text.
    EXPECT_EQ(def.Instructions, u"<p>Vyplňte</p>"_s);
    // Nested sections are kept as one flat list in the order of the document: hlava, dane, d1, d2.
    // Index 2 is therefore d1, and only its Parent tells that it belongs to dane.
    ASSERT_EQ(def.Sections.size(), 4u);
    EXPECT_EQ(def.Sections[2].Parent, u"dane"_s);
    ASSERT_EQ(def.Pages.size(), 3u);
    EXPECT_EQ(def.Pages[2].Sections, QStringList{u"d2"_s});
    EXPECT_EQ(def.Field(u"Datum"_s)->Help, u"Den podání"_s);
    EXPECT_EQ(def.Field(u"Datum"_s)->Prefill, u"Datum"_s);
    // The attribute Flag="1" chooses this form. It makes the calculated flag come out as "1" or
    // "0" where the other form writes TRUE or FALSE.
    EXPECT_EQ(def.Field(u"Vysoka"_s)->FlagForm, TTskpFlagForm::OneZero);
    EXPECT_EQ(def.Field(u"rok"_s), nullptr);  // names count case
    // Every rule after the fields it reads.
    EXPECT_EQ(def.CalculationOrder, (QStringList{u"Dan"_s, u"Celkem"_s, u"Vysoka"_s, u"Min"_s}));
    ASSERT_EQ(def.Print.Pages.size(), 1u);
    EXPECT_DOUBLE_EQ(def.Print.Pages[0].Boxes[0].X, 10.5);
    EXPECT_EQ(def.Print.BlankPdf, u"t1.pdf"_s);
    // The two entries show both ways to reach a place in the blank PDF: Celkem by the name of a
    // PDF field, Rok by a page and coordinates.
    ASSERT_EQ(def.Print.PdfFields.size(), 2u);
    EXPECT_EQ(def.Print.PdfFields[0].PdfName, u"celkem"_s);
    EXPECT_DOUBLE_EQ(def.Print.PdfFields[1].Y, 14.5);
}

// Each case gives the line that must be reported and a part of the message. The parts leave out
// the wording around them, while the start with file and line is compared exactly.
TEST(TskpDefinition, RefusesWithFileAndLine)
{
    struct Case {
        const char* name;
        QString text;
        int line;
        QString message;
    };
    QString xmlError = Small();
    xmlError.replace(u"<Group>Daně</Group>"_s, u"<Group>Daně</Grup>"_s);
    QString unknownElement = Small();
    unknownElement.replace(u" <Colour>"_s, u" <Barva/>\n <Colour>"_s);
    QString unknownAttribute = Small();
    unknownAttribute.replace(u"<Year Value=\"Rok\"/>"_s, u"<Year Value=\"Rok\" Kdy=\"1\"/>"_s);
    QString entity = Small();
    entity.replace(u"<TskpDefinition"_s, u"<!DOCTYPE x [<!ENTITY e \"x\">]>\n<TskpDefinition"_s);
    QString twice = Small();
    twice.replace(u"<Title>"_s, u"<Title>a</Title>\n <Title>"_s);
    const Case cases[] = {
        {"malformed", xmlError, 4, u"chybný zápis XML"_s},
        {"unknown element", unknownElement, 7, u"neznámý prvek Barva"_s},
        {"unknown attribute", unknownAttribute, 8, u"neznámý atribut Kdy prvku Year"_s},
        {"document type", entity, 2, u"deklarace typu dokumentu není dovolena"_s},
        {"element twice", twice, 4, u"prvek Title je uveden dvakrát"_s},
        {"no pages", Small({}, u"\n"_s), 43, u"definice nemá žádnou stranu"_s},
        {"a field of an unknown section", Small(u"\n  <Field Name=\"X\" Label=\"X\" Section=\"nic\" Kind=\"text\"/>"_s),
         39, u"údaj X patří do neznámého oddílu nic"_s},
        {"an unknown kind", Small(u"\n  <Field Name=\"X\" Label=\"X\" Section=\"d1\" Kind=\"money\"/>"_s), 39,
         u"neznámý druh údaje money"_s},
        {"a field twice", Small(u"\n  <Field Name=\"Rok\" Label=\"X\" Section=\"d1\" Kind=\"text\"/>"_s), 39,
         u"údaj Rok je uveden dvakrát"_s},
        {"a cycle",
         Small(u"\n  <Field Name=\"A\" Label=\"A\" Section=\"d1\" Kind=\"amount\"><Rule>F.B + 1</Rule></Field>"
               u"\n  <Field Name=\"B\" Label=\"B\" Section=\"d1\" Kind=\"amount\"><Rule>F.A * 2</Rule></Field>"_s),
         39, u"výpočty údajů tvoří kruh: A → B → A"_s},
        {"reading other data",
         Small(u"\n  <Field Name=\"A\" Label=\"A\" Section=\"d1\" Kind=\"amount\"><Rule>Firma.ICO</Rule></Field>"_s),
         39, u"čte Firma.ICO"_s},
        {"a function of the reports",
         Small(u"\n  <Field Name=\"A\" Label=\"A\" Section=\"d1\" Kind=\"text\"><Rule>DATE</Rule></Field>"_s), 39,
         u"volá funkci DATE"_s},
        {"an unreadable rule",
         Small(u"\n  <Field Name=\"A\" Label=\"A\" Section=\"d1\" Kind=\"amount\"><Rule>F.Dan +</Rule></Field>"_s), 39,
         u"výpočet údaje A nelze přečíst"_s},
        {"a page of an unknown section",
         Small({}, u"\n  <Page Number=\"1\"><Section Id=\"hlava\"/><Section Id=\"x\"/></Page>"_s), 22,
         u"strana 1 uvádí neznámý oddíl x"_s},
        {"a section on no page", Small({}, u"\n  <Page Number=\"1\"><Section Id=\"hlava\"/></Page>"_s), 43,
         u"oddíl d1 není na žádné straně"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTskpDefinition def;
        // The definition gets an identification before the call, so that the checks below can show
        // it is cleared by a refusal.
        def.DefID = u"stale"_s;
        QString error;
        EXPECT_FALSE(ParseTskpDefinition(c.text.toUtf8(), u"/defs/T1.fdr"_s, def, error));
        // The path is repeated in the message just as it was passed in, folder included.
        EXPECT_TRUE(error.startsWith(u"Chyba v definici tiskopisu /defs/T1.fdr, řádek %1: "_s.arg(c.line)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_TRUE(def.DefID.isEmpty());  // never half loaded
        EXPECT_TRUE(def.Fields.empty());
    }
    TTskpDefinition def;
    QString error;
    // One byte over the limit. The message has to speak of the size, not of the XML fault that a
    // text of blanks would also be.
    EXPECT_FALSE(ParseTskpDefinition(QByteArray(kTskpDefinitionLimit + 1, ' '), u"big.fdr"_s, def, error));
    EXPECT_TRUE(error.contains(u"větší než"_s)) << error.toStdString();
}

// The rules recompute in their order; amounts are rounded to their
// decimals and written with the decimal comma; a flag in its own form.
TEST(TskpDefinition, CalculatesTheRulesOverTheFormsFields)
{
    const TTskpDefinition def = Load(Small());
    // The inputs come in the forms people type: a blank between thousands, a decimal comma and a
    // decimal point. All of them have to be read as numbers.
    TTskpValues values{{u"Zaklad"_s, u"10 000"_s},
                       {u"Sleva"_s, u"250,5"_s},
                       {u"Prirazka"_s, u"12.34"_s},
                       {u"Rok"_s, u"2020"_s},
                       {u"Opravne"_s, u"TRUE"_s}};
    QStringList failed;
    CalculateTskpFields(def, values, &failed);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u',').toStdString();
    // Dan is 10000 * 0.15 = 1500 less the Sleva of 250.5, which gives 1249.5. Adding 12.34 makes
    // 1261.84, and FORMROUND with -1 keeps one decimal, so Celkem is 1261,8. That is above 1000,
    // so Vysoka becomes "1". Min takes the smaller of 10000 and 250.5.
    EXPECT_EQ(values.value(u"Dan"_s), u"1249,5"_s);
    EXPECT_EQ(values.value(u"Celkem"_s), u"1261,8"_s);
    EXPECT_EQ(values.value(u"Vysoka"_s), u"1"_s);
    EXPECT_EQ(values.value(u"Min"_s), u"250,5"_s);

    // An emptied amount counts as zero, and FORMMAX holds the negative Sleva at zero, so Dan is 0.
    // Celkem falls to about 12.3, which turns Vysoka from "1" to "0": the results of the first
    // calculation are overwritten, not kept. Min has no such lower bound and gives -3.
    values.insert(u"Zaklad"_s, {});
    values.insert(u"Sleva"_s, u"-3"_s);
    CalculateTskpFields(def, values, &failed);
    EXPECT_EQ(values.value(u"Dan"_s), u"0"_s);
    EXPECT_EQ(values.value(u"Vysoka"_s), u"0"_s);
    EXPECT_EQ(values.value(u"Min"_s), u"-3"_s);

    TTskpResult result;
    // The body is set before the call because FillTskpResult has to leave it alone; it fills the
    // texts beside it.
    result.Body = u"tělo"_s;
    FillTskpResult(def, values, result);
    EXPECT_EQ(result.DefID, u"T1"_s);
    EXPECT_EQ(result.Caption, u"Zkušební přiznání"_s);
    // The year is the number in the field that the Year element names, here Rok. The period comes
    // from the rule 'rok ' + F.Rok.
    EXPECT_EQ(result.PeriodYear, 2020);
    EXPECT_EQ(result.Period, u"rok 2020"_s);
    // Opravne is TRUE, so the rule picks 'opravné'. Only the start is compared, because the
    // recalculated Celkem follows it.
    EXPECT_TRUE(result.Characteristics.startsWith(u"opravné "_s)) << result.Characteristics.toStdString();
    EXPECT_EQ(result.Body, u"tělo"_s);
}

TEST(TskpDefinition, TheTextFormsOfTheProducers)
{
    // Builds a field with just the three properties that decide the written form. The defaults let
    // each kind below name only what matters for it.
    const auto field = [](TTskpFieldKind kind, int decimals = 0, TTskpFlagForm form = TTskpFlagForm::TrueFalse) {
        TTskpFieldDef f;
        f.Kind = kind;
        f.Decimals = decimals;
        f.FlagForm = form;
        return f;
    };
    const TTskpFieldDef amount = field(TTskpFieldKind::Amount, 2);
    const TTskpFieldDef whole = field(TTskpFieldKind::Amount, 0);
    const TTskpFieldDef integer = field(TTskpFieldKind::Integer);
    const TTskpFieldDef date = field(TTskpFieldKind::Date);
    const TTskpFieldDef check = field(TTskpFieldKind::Flag);
    const TTskpFieldDef payroll = field(TTskpFieldKind::Flag, 0, TTskpFlagForm::OneZero);
    const TTskpFieldDef text = field(TTskpFieldKind::Text);
    // A case points to one of the fields above instead of holding a copy, so those have to live as
    // long as the table.
    struct Case {
        const TTskpFieldDef* field;
        QString typed, written;
    };
    // An amount is rounded to its decimals and loses trailing zeros: 1234.567 becomes "1234,57"
    // and "2,00" becomes "2". A half goes up, so 2.5 without decimals is 3, where rounding to even
    // would give 2. Text that is no number stays as typed, so the user's entry is not lost. An
    // empty flag is written as not set, and a CR LF within a text becomes one blank, not two.
    const Case cases[] = {
        {&amount, u"1.5"_s, u"1,5"_s},
        {&amount, u"1 234,567"_s, u"1234,57"_s},
        {&amount, u"2,00"_s, u"2"_s},
        {&amount, u"abc"_s, u"abc"_s},
        {&whole, u"2,5"_s, u"3"_s},
        {&integer, u" 42 "_s, u"42"_s},
        {&date, u"05.03.2008"_s, u"5.3.2008"_s},
        {&check, u"1"_s, u"TRUE"_s},
        {&check, u"false"_s, u"FALSE"_s},
        {&payroll, u"true"_s, u"1"_s},
        {&payroll, u""_s, u"0"_s},
        {&text, u"a\r\nb"_s, u"a b"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TskpFieldText(*c.field, c.typed), c.written) << c.typed.toStdString();
}

TEST(TskpDefinition, ValuesNotNamedGoToOtherData)
{
    const TTskpDefinition def = Load(Small());
    // Only Rok is named by the definition. Neznamy is stored twice and aaa has an empty value, to
    // show that a name gives one field however often it occurs and that an empty value is still
    // shown.
    const QList<TTskpValue> stored{
        {u"Rok"_s, u"2020"_s}, {u"zRok"_s, u"x"_s}, {u"Neznamy"_s, u"1"_s}, {u"Neznamy"_s, u"2"_s}, {u"aaa"_s, u""_s}};
    const TTskpDefinition shown = TskpDefinitionWithFallback(&def, def.DefID, stored);
    // The definition has three pages, so the other data get a page of their own with the next
    // number, 4.
    ASSERT_EQ(shown.Pages.size(), 4u);
    EXPECT_EQ(shown.Pages.back().Number, 4);
    EXPECT_EQ(shown.Sections.back().Title, kTskpOtherSection);
    QStringList others;
    for (const TTskpFieldDef& f : shown.Fields)
        if (f.Section == kTskpOtherSectionId) {
            EXPECT_EQ(f.Kind, TTskpFieldKind::Text);
            others << f.Name;
        }
    // The fields come in the order of their first stored line, not sorted: zRok stands before aaa.
    EXPECT_EQ(others, (QStringList{u"zRok"_s, u"Neznamy"_s, u"aaa"_s}));

    // No definition: every value, the DefID as the title, one page.
    const TTskpDefinition bare = TskpDefinitionWithFallback(nullptr, u"dz_07DPFO5405_14"_s, stored);
    EXPECT_EQ(bare.Title, u"dz_07DPFO5405_14"_s);
    ASSERT_EQ(bare.Pages.size(), 1u);
    EXPECT_EQ(bare.Pages[0].Number, 1);
    // Five values are stored but Neznamy occurs twice, so four fields are made. Rok is among them
    // now, since no definition names it.
    EXPECT_EQ(bare.Fields.size(), 4u);
    // Nothing unnamed, nothing added.
    EXPECT_EQ(TskpDefinitionWithFallback(&def, def.DefID, {{u"Rok"_s, u"1"_s}}).Pages.size(), 3u);
}

// Row rules make the numbered fields: a fixed table of rows and columns
// with a calculated sum per row, and rows of a person with a nested day
// column whose further rows the form's values carry go to the
// continuation section, in their place before the fields after the rule.
TEST(TskpDefinition, RowRulesMakeTheNumberedFields)
{
    // The variables are replaced in names, labels, sections and rules alike: for R = 2 the sum S2
    // goes to section d2 and reads T1R2C1 and T1R2C3. The second rule leaves out From and starts
    // at 1. Its To gives the rows always present, and More names the section for rows beyond them.
    const QString rows =
        uR"(
  <Rows Var="R" From="1" To="2">
   <Rows Var="C" From="1" To="3">
    <Field Name="T1R{R}C{C}" Label="Řádek {R}, sloupec {C}" Section="d{R}" Kind="amount" Decimals="0"/>
   </Rows>
   <Field Name="S{R}" Label="Součet řádku {R}" Section="d{R}" Kind="amount"><Rule>FORMSUM(F.T1R{R}C1, F.T1R{R}C3)</Rule></Field>
  </Rows>
  <Rows Var="N" To="2" More="d2">
   <Field Name="Jm{N}" Label="Jméno {N}" Section="d1" Kind="text"/>
   <Rows Var="D" From="1" To="2"><Field Name="Den{D}R{N}" Label="{D}. den" Section="d1" Kind="text"/></Rows>
  </Rows>
  <Field Name="Za" Label="Za" Section="d1" Kind="text"/>)"_s;
    const TTskpDefinition def = Load(Small(rows));
    QStringList made;
    for (const TTskpFieldDef& f : def.Fields)
        made << f.Name;
    // An inner rule is run through completely for each outer row, and its fields keep their place
    // among their neighbours. So S1 follows the three columns of row 1, and the two days follow
    // the name of their person.
    const QStringList fixed{u"T1R1C1"_s, u"T1R1C2"_s, u"T1R1C3"_s, u"S1"_s,     u"T1R2C1"_s,
                            u"T1R2C2"_s, u"T1R2C3"_s, u"S2"_s,     u"Jm1"_s,    u"Den1R1"_s,
                            u"Den2R1"_s, u"Jm2"_s,    u"Den1R2"_s, u"Den2R2"_s, u"Za"_s};
    // The list is cut at the first made field, which leaves out the fields of Small. Comparing all
    // the rest also shows that nothing extra is made after Za.
    EXPECT_EQ(made.mid(made.indexOf(u"T1R1C1"_s)), fixed);
    EXPECT_EQ(def.Field(u"T1R2C3"_s)->Label, u"Řádek 2, sloupec 3"_s);
    EXPECT_EQ(def.Field(u"T1R2C3"_s)->Section, u"d2"_s);
    EXPECT_EQ(def.Field(u"T1R2C3"_s)->Decimals, 0);
    // The label uses only the inner variable D, so the same day has the same label in every row.
    EXPECT_EQ(def.Field(u"Den2R1"_s)->Label, u"2. den"_s);

    // The rule adds columns 1 and 3 of its own row: 100 + 20.5 = 120.5. Column 3 has no decimals,
    // yet the entered 20,5 goes into the sum unrounded. S1 has no inputs and still gets a written
    // 0. The list of failed fields may be left out of the call.
    TTskpValues values{{u"T1R2C1"_s, u"100"_s}, {u"T1R2C3"_s, u"20,5"_s}};
    CalculateTskpFields(def, values);
    EXPECT_EQ(values.value(u"S2"_s), u"120,5"_s);
    EXPECT_EQ(values.value(u"S1"_s), u"0"_s);

    // Rows 3 and 4 (4 by a nested day only) are shown on the continuation;
    // a number beyond the rows a rule shows stays with the other data.
    const QList<TTskpValue> stored{{u"Jm1"_s, u"A"_s},       {u"Jm3"_s, u"C"_s},   {u"Den2R4"_s, u"x"_s},
                                   {u"Den1R5000"_s, u"y"_s}, {u"Jmeno"_s, u"z"_s}, {u"Jm03"_s, u"w"_s}};
    // One stored value is enough to make its whole row. Jm3 brings both day fields of row 3 with
    // it, and Den2R4 brings Jm4 and Den1R4, although nothing is stored for them. Jmeno begins like
    // Jm{N} but has no number after it, so it belongs to no row.
    const TTskpDefinition shown = TskpDefinitionWithFallback(&def, def.DefID, stored);
    QStringList names, others;
    for (const TTskpFieldDef& f : shown.Fields) {
        if (f.Section == kTskpOtherSectionId)
            others << f.Name;
        else
            names << f.Name;
    }
    EXPECT_EQ(names.mid(names.indexOf(u"Den2R2"_s)), (QStringList{u"Den2R2"_s, u"Jm3"_s, u"Den1R3"_s, u"Den2R3"_s,
                                                                  u"Jm4"_s, u"Den1R4"_s, u"Den2R4"_s, u"Za"_s}));
    // The index found in names fits shown.Fields only while no field left out of names stands
    // before it. The section is the one named by More, d2, not the d1 that the rule gives its
    // first two rows.
    EXPECT_EQ(shown.Fields[size_t(names.indexOf(u"Jm3"_s))].Section, u"d2"_s);
    EXPECT_EQ(shown.Fields[size_t(names.indexOf(u"Jm4"_s))].Label, u"Jméno 4"_s);
    // A name with a leading zero is another value: kept with the other data.
    EXPECT_EQ(others, (QStringList{u"Den1R5000"_s, u"Jmeno"_s, u"Jm03"_s}));
    // No further rows: nothing made.
    EXPECT_EQ(TskpDefinitionWithFallback(&def, def.DefID, {{u"Jm2"_s, u"B"_s}}).Fields.size(), def.Fields.size());

    struct Case {
        const char* name;
        QString rows;
        QString message;
    };
    // The checks look at the fields as made, not just at the pattern. With R up to 3 the section
    // d{R} fails only at X3, because d1 and d2 exist. In X{R}{Q} the known variable is already
    // replaced when the name is refused, which is why the message shows X1{Q}. A row beyond To
    // comes from stored values, so its fields cannot have a rule.
    const Case refused[] = {
        {"no number in a name",
         u"\n  <Rows Var=\"R\" From=\"1\" To=\"2\"><Field Name=\"X\" Section=\"d1\" Kind=\"text\"/></Rows>"_s,
         u"název údaje X neobsahuje {R}"_s},
        {"a field made twice",
         u"\n  <Rows Var=\"R\" From=\"1\" To=\"2\"><Field Name=\"X{R}\" Section=\"d1\" Kind=\"text\"/>"
         u"<Field Name=\"X{R}\" Section=\"d2\" Kind=\"text\"/></Rows>"_s,
         u"údaj X1 je uveden dvakrát"_s},
        {"an unknown section made",
         u"\n  <Rows Var=\"R\" From=\"1\" To=\"3\"><Field Name=\"X{R}\" Section=\"d{R}\" Kind=\"text\"/></Rows>"_s,
         u"údaj X3 patří do neznámého oddílu d3"_s},
        {"an unknown variable",
         u"\n  <Rows Var=\"R\" From=\"1\" To=\"1\"><Field Name=\"X{R}{Q}\" Section=\"d1\" Kind=\"text\"/></Rows>"_s,
         u"chybný název údaje „X1{Q}“"_s},
        {"no end and no further rows",
         u"\n  <Rows Var=\"R\"><Field Name=\"X{R}\" Section=\"d1\" Kind=\"text\"/></Rows>"_s,
         u"bez atributu To musí mít More"_s},
        {"further rows of a nested rule",
         u"\n  <Rows Var=\"R\" To=\"1\"><Rows Var=\"C\" More=\"d1\"><Field Name=\"X{R}{C}\" Section=\"d1\" Kind=\"text\"/></Rows></Rows>"_s,
         u"jen vnější pravidlo"_s},
        {"a variable used twice",
         u"\n  <Rows Var=\"R\" To=\"1\"><Rows Var=\"R\" To=\"1\"><Field Name=\"X{R}\" Section=\"d1\" Kind=\"text\"/></Rows></Rows>"_s,
         u"chybná proměnná řádků R"_s},
        {"a calculated further row",
         u"\n  <Rows Var=\"R\" More=\"d1\"><Field Name=\"X{R}\" Section=\"d1\" Kind=\"amount\"><Rule>1</Rule></Field></Rows>"_s,
         u"nemůže být vypočtený"_s},
        {"too many rows",
         u"\n  <Rows Var=\"R\" From=\"1\" To=\"5000\"><Field Name=\"X{R}\" Section=\"d1\" Kind=\"text\"/></Rows>"_s,
         u"chybný rozsah řádků 1 až 5000"_s},
        {"a rule without fields", u"\n  <Rows Var=\"R\" To=\"1\"></Rows>"_s, u"nemá žádný údaj"_s},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        TTskpDefinition refusedDef;
        QString error;
        EXPECT_FALSE(ParseTskpDefinition(Small(c.rows).toUtf8(), u"T1.fdr"_s, refusedDef, error));
        EXPECT_TRUE(error.startsWith(u"Chyba v definici tiskopisu T1.fdr, řádek 39: "_s)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
    }
}

// The shipped definitions load, and are laid into the forms folder and its
// catalogue without replacing a newer one.
TEST(TskpDefinition, SeedsTheShippedDefinitionsKeepingNewerOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // filePath only puts the path together. The folder does not exist yet, so the first seeding
    // also has to create it.
    const QString forms = dir.filePath(u"Defs"_s);
    TTskpSeedResult r = SeedTskpDefinitions(forms);
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
    const QStringList intrastat{u"ni_04IntrastatOdesl"_s, u"ni_04IntrastatPrijeti"_s, u"ni_05IntrastatOdesl"_s,
                                u"ni_05IntrastatPrijeti"_s};
    // The Intrastat definitions among the others shipped (the payroll's,
    // whose checks stand with the payroll forms).
    QStringList installedIntrastat;
    // Picking by the prefix keeps this test independent of how many other definitions are shipped.
    // The order is not changed, so the comparison also fixes the order in which they are reported.
    for (const QString& id : r.Installed)
        if (id.startsWith(u"ni_"_s))
            installedIntrastat << id;
    EXPECT_EQ(installedIntrastat, intrastat);
    for (const QString& id : intrastat) {
        TTskpDefinition def;
        QString error;
        EXPECT_TRUE(LoadTskpDefinition(forms, id, def, error)) << error.toStdString();
        EXPECT_EQ(def.Group, u"Statistika"_s);
    }
    // The catalogue is loaded from the folder just seeded, which ties the two together: colour,
    // title and version in its rows have to be those of the definition files.
    admin::TUpdateFolders folders;
    folders.LocalFormsDir = admin::Slash(forms);
    data::TGUpdateTables tables;
    admin::ReloadLocalFormCatalogue(tables, folders);
    // Locate also moves the table to the row found, and the three checks below read that current
    // row. Without the ASSERT they would go on with some other row.
    ASSERT_TRUE(tables.mtLocalDefs.Locate(u"DefID"_s, u"ni_05IntrastatPrijeti"_s));
    EXPECT_EQ(tables.mtLocalDefs.FieldByName(u"Barva"_s)->AsString(), u"#d8e8f8"_s);
    EXPECT_EQ(tables.mtLocalDefs.FieldByName(u"Nazev"_s)->AsString(), u"Intrastat - přijetí"_s);
    EXPECT_EQ(tables.mtLocalDefs.FieldByName(u"Verze"_s)->AsInteger(), 1);

    // The statistical definitions valid on a day; the 2004 forms no longer.
    const auto valid = [&](const QDate& day) {
        // Only the statistical group is kept, so definitions of other groups valid on the same day
        // do not disturb the comparison. The order is that of the list itself.
        QStringList ids;
        for (const TTskpCatalogueEntry& e : TskpDefinitionsValidOn(forms, day))
            if (e.Group == u"Statistika"_s)
                ids << e.DefID;
        return ids;
    };
    EXPECT_EQ(valid(QDate(2008, 3, 1)), (QStringList{u"ni_05IntrastatOdesl"_s, u"ni_05IntrastatPrijeti"_s}));
    EXPECT_EQ(valid(QDate(2005, 1, 1)), (QStringList{u"ni_04IntrastatOdesl"_s, u"ni_04IntrastatPrijeti"_s}));
    // On this day no statistical form is valid yet, so the start of the validity is checked as
    // well as its end.
    EXPECT_TRUE(valid(QDate(2004, 1, 1)).isEmpty());
    // The list follows the files now in the folder: a removed definition is gone at the next call,
    // without a new seeding.
    QFile::remove(forms + u"/ni_05IntrastatOdesl.fdr"_s);
    EXPECT_EQ(valid(QDate(2008, 3, 1)), QStringList{u"ni_05IntrastatPrijeti"_s});
    // Seeding again brings back a file that is missing. The list is not filtered by group here, so
    // back() is the last definition valid on that day in any group.
    ASSERT_TRUE(SeedTskpDefinitions(forms).Errors.isEmpty());
    EXPECT_EQ(TskpDefinitionsValidOn(forms, QDate(2008, 3, 1)).back().Colour, u"#d8e8f8"_s);

    // A newer installed one and an unreadable one stay; an older one goes.
    const auto write = [&](const QString& id, const QByteArray& bytes) {
        // The file is closed when f goes out of scope, so the bytes are on disk before the next
        // seeding or reading. A failed ASSERT in a lambda leaves only the lambda; the test itself
        // would go on.
        QFile f(forms + u'/' + id + u".fdr"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto read = [&](const QString& id) {
        QFile f(forms + u'/' + id + u".fdr"_s);
        // A file that cannot be opened reads as empty bytes, so the comparisons at the end fail
        // for it instead of passing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray newer = read(u"ni_04IntrastatOdesl"_s);
    // The search counts case and includes the closing quote, so it changes the Version of the
    // definition and not the version="1.0" of the XML declaration.
    newer.replace("Version=\"1\"", "Version=\"7\"");
    write(u"ni_04IntrastatOdesl"_s, newer);
    QByteArray older = read(u"ni_05IntrastatOdesl"_s);
    // Version 0 is below the shipped version 1, so this is the one file that has to be replaced.
    older.replace("Version=\"1\"", "Version=\"0\"");
    write(u"ni_05IntrastatOdesl"_s, older);
    write(u"ni_04IntrastatPrijeti"_s, "<nesmysl");
    // The four Intrastat files now cover each outcome: version 7 is newer and stays, the
    // unreadable one stays, version 0 is replaced, and the untouched one has the same version and
    // stays too. An equal version therefore counts as kept, not as installed.
    r = SeedTskpDefinitions(forms);
    EXPECT_EQ(r.Installed, QStringList{u"ni_05IntrastatOdesl"_s});
    QStringList keptIntrastat;
    for (const QString& id : r.Kept)
        if (id.startsWith(u"ni_"_s))
            keptIntrastat << id;
    EXPECT_EQ(keptIntrastat,
              (QStringList{u"ni_04IntrastatOdesl"_s, u"ni_04IntrastatPrijeti"_s, u"ni_05IntrastatPrijeti"_s}));
    // The unreadable file is listed as kept and also gives the only error, so its state is
    // reported although nothing was overwritten.
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].contains(u"ni_04IntrastatPrijeti.fdr"_s)) << r.Errors[0].toStdString();
    // The bytes are compared whole, because a rewritten file could have the right version and
    // still have lost local changes.
    EXPECT_EQ(read(u"ni_04IntrastatOdesl"_s), newer);
    EXPECT_EQ(read(u"ni_04IntrastatPrijeti"_s), QByteArray("<nesmysl"));
    EXPECT_TRUE(read(u"ni_05IntrastatOdesl"_s).contains("Version=\"1\""));
}

}  // namespace
}  // namespace pelorn::forms_official
