// One form as its filler edits it: the stored text given back unchanged
// byte for byte or changed only where a value changed, the filing kinds,
// values applied from lines, and the values a financial statement gives.
#include "forms-official/data/QTskpForm.h"

#include "data/QBoFirma.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kDefinition =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<TskpDefinition DefID="dz_T" Version="1">
 <Title>Přiznání</Title>
 <Year Value="Rok"/>
 <FilingKinds Regular="ckRadne" Corrective="ckOpravne" Supplementary="ckDodatecne"/>
 <Sections><Section Id="a" Title="A"/></Sections>
 <Pages><Page Number="1"><Section Id="a"/></Page></Pages>
 <Fields>
  <Field Name="Rok" Label="Rok" Section="a" Kind="integer"/>
  <Field Name="ckRadne" Label="řádné" Section="a" Kind="flag"/>
  <Field Name="ckOpravne" Label="opravné" Section="a" Kind="flag"/>
  <Field Name="ckDodatecne" Label="dodatečné" Section="a" Kind="flag"/>
  <Field Name="Zaklad" Label="Základ" Section="a" Kind="amount"/>
  <Field Name="Dan" Label="Daň" Section="a" Kind="amount"><Rule>FORMROUND(F.Zaklad * 0.19, 0)</Rule></Field>
  <Field Name="Datum" Label="Datum" Section="a" Kind="date"/>
  <Field Name="Pozn" Label="Poznámka" Section="a" Kind="text"/>
 </Fields>
</TskpDefinition>
)"_s;

// A form data text laid out as the producers write it: unknown header keys,
// a value the definition does not name, a name given twice, a comment.
const QString kText =
    u"[FormHead]\r\nDefID=dz_T\r\nGroup=Daně\r\nKlient=X;Y\r\nModifiedTime=0,25\r\n[Values]\r\n"
    u"Rok=2008\r\nckRadne=TRUE\r\nZaklad=1000\r\nNeznamy=a=b\r\nZaklad=9\r\n"
    u"[Comment]\r\nvolný text\r\n"_s;

struct TskpFormTest : ::testing::Test {
    TTskpDefinition def;
    TskpFormTest()
    {
        QString error;
        EXPECT_TRUE(ParseTskpDefinition(kDefinition.toUtf8(), u"dz_T.fdr"_s, def, error)) << error.toStdString();
    }
    TTskpForm Form(const QString& text, bool dataText = true, bool withDefinition = true)
    {
        TTskpForm form;
        QString error;
        EXPECT_TRUE(form.Load(text, dataText, withDefinition ? &def : nullptr, error)) << error.toStdString();
        return form;
    }
};

TEST_F(TskpFormTest, GivesTheTextBackAndChangesOnlyItsValues)
{
    TTskpForm form = Form(kText);
    EXPECT_EQ(form.Value(u"Zaklad"_s), u"1000"_s);
    EXPECT_EQ(form.Value(u"Neznamy"_s), u"a=b"_s);
    EXPECT_EQ(form.Definition().Sections.back().Title, kTskpOtherSection);
    EXPECT_EQ(form.Text(), kText);
    EXPECT_FALSE(form.IsChanged());
    // Values set to what they are change nothing.
    EXPECT_TRUE(form.SetValue(u"Rok"_s, u"2008"_s));
    EXPECT_TRUE(form.SetValue(u"Neznamy"_s, u"a=b"_s));
    EXPECT_EQ(form.Text(), kText);

    // An amount typed with "." is kept with ","; new values follow the
    // last value in the definition's order; the unknown ones and the
    // comment stay; the editing time adds to ModifiedTime.
    EXPECT_TRUE(form.SetValue(u"Pozn"_s, u"nová\r\nřádka"_s));
    EXPECT_TRUE(form.SetValue(u"Zaklad"_s, u"1234.5"_s));
    EXPECT_TRUE(form.SetValue(u"Datum"_s, u"05.03.2009"_s));
    EXPECT_FALSE(form.SetValue(u"Nic"_s, u"1"_s));
    form.Recalculate();
    form.AddEditingDays(0.5);
    EXPECT_TRUE(form.IsChanged());
    EXPECT_EQ(form.Text(),
              u"[FormHead]\r\nDefID=dz_T\r\nGroup=Daně\r\nKlient=X;Y\r\nModifiedTime=0,75\r\n[Values]\r\n"
              u"Rok=2008\r\nckRadne=TRUE\r\nZaklad=1234,5\r\nNeznamy=a=b\r\nZaklad=9\r\n"
              u"Dan=235\r\nDatum=5.3.2009\r\nPozn=nová řádka\r\n"
              u"[Comment]\r\nvolný text\r\n"_s);
    const TTskpResult result = form.Result();
    EXPECT_EQ(result.DefID, u"dz_T"_s);
    EXPECT_EQ(result.PeriodYear, 2008);
    EXPECT_EQ(result.AuxSubTskp, kTskpFilingRegular);
    EXPECT_EQ(result.Body, form.Text());

    // Without a definition every value is under "Ostatní údaje", as text.
    TTskpForm bare = Form(kText, true, false);
    EXPECT_EQ(bare.DefID(), u"dz_T"_s);
    EXPECT_EQ(bare.Definition().Fields.size(), 4u);
    EXPECT_TRUE(bare.SetValue(u"Neznamy"_s, u"c"_s));
    EXPECT_EQ(bare.Text(), QString(kText).replace(u"Neznamy=a=b"_s, u"Neznamy=c"_s));
}

// A form of the built-in kind keeps its value lines, its check boxes
// included, also where no definition names them.
TEST_F(TskpFormTest, KeepsTheValueLinesOfTheBuiltInKind)
{
    const QString lines = u"Rok=1;0;2007;2007;\r\nckOpravne=0;1;;ano;\r\nstary=0;0;;ne;\r\nx=1;0;a\\;b;a\\;b;\r\n"_s;
    TTskpForm form = Form(lines, false);
    EXPECT_EQ(form.Text(), lines);
    EXPECT_EQ(form.Value(u"ckOpravne"_s), u"TRUE"_s);
    EXPECT_EQ(form.Value(u"x"_s), u"a;b"_s);
    EXPECT_EQ(form.FilingKind(), kTskpFilingCorrective);
    EXPECT_TRUE(form.SetValue(u"stary"_s, u"1"_s));
    EXPECT_TRUE(form.SetValue(u"Zaklad"_s, u"10"_s));
    EXPECT_EQ(form.Text(),
              u"Rok=1;0;2007;2007;\r\nckOpravne=0;1;;ano;\r\nstary=0;1;;ano;\r\nx=1;0;a\\;b;a\\;b;\r\n"
              u"Zaklad=1;0;10;10;\r\n"_s);
}

TEST_F(TskpFormTest, TheFilingKindsExcludeEachOther)
{
    TTskpForm form = Form(kText);
    EXPECT_EQ(form.FilingKind(), kTskpFilingRegular);
    EXPECT_FALSE(form.SetValue(u"ckRadne"_s, u"FALSE"_s));  // the ticked box stays
    EXPECT_EQ(form.FilingKind(), kTskpFilingRegular);
    EXPECT_TRUE(form.SetValue(u"ckDodatecne"_s, u"FALSE"_s));  // not ticked: nothing to do
    EXPECT_EQ(form.Text(), kText);
    EXPECT_TRUE(form.SetValue(u"ckOpravne"_s, u"TRUE"_s));
    EXPECT_EQ(form.FilingKind(), kTskpFilingCorrective);
    EXPECT_EQ(form.Value(u"ckRadne"_s), u"FALSE"_s);
    EXPECT_EQ(form.Value(u"ckDodatecne"_s), QString());  // not added unticked
    EXPECT_TRUE(form.Text().contains(u"ckRadne=FALSE\r\n"_s));
    EXPECT_TRUE(form.Text().contains(u"ckOpravne=TRUE\r\n"_s));
    EXPECT_FALSE(form.Text().contains(u"ckDodatecne"_s));
    EXPECT_FALSE(form.SetFilingKind(7));
}

TEST_F(TskpFormTest, AppliesValueLines)
{
    TTskpForm form = Form(kText);
    form.ApplyValues(
        {u"  Zaklad =  2000 "_s, u"ckOpravne=1"_s, u"ckRadne=0"_s, u"Nic=5"_s, u"bez rovnítka"_s, u"Pozn= a b "_s},
        true);
    EXPECT_EQ(form.Value(u"Zaklad"_s), u"2000"_s);
    EXPECT_EQ(form.Value(u"Pozn"_s), u"a b"_s);
    EXPECT_EQ(form.Value(u"Dan"_s), u"380"_s);  // recalculated
    EXPECT_EQ(form.FilingKind(), kTskpFilingRegular);
    EXPECT_FALSE(form.Values().contains(u"Nic"_s));
}

// The forms XML carries a form as value lines: a form data text gives one
// line per value, by name as value lines are kept (a flag as a check box), and
// the lines read back apply as the same values; the filing kind is not
// taken over by an import.
TEST_F(TskpFormTest, ValueLinesForTheFormsXmlAndBack)
{
    const TTskpBody body = Form(kText).ValueLinesBody();
    EXPECT_EQ(body.Text(),
              u"ckRadne=0;1;;ano;\r\nNeznamy=1;0;a=b;a=b;\r\nRok=1;0;2008;2008;\r\n"
              u"Zaklad=1;0;1000;1000;\r\n"_s);
    const QStringList lines = TskpImportLines(body);
    EXPECT_EQ(lines, (QStringList{u"ckRadne=1"_s, u"Neznamy=a=b"_s, u"Rok=2008"_s, u"Zaklad=1000"_s}));
    TTskpForm empty = Form(u"[FormHead]\r\nDefID=dz_T\r\n[Values]\r\n"_s);
    empty.ApplyValues(lines, true);
    EXPECT_EQ(empty.Value(u"Rok"_s), u"2008"_s);
    EXPECT_EQ(empty.Value(u"Dan"_s), u"190"_s);
    EXPECT_EQ(empty.FilingKind(), kTskpFilingNone);

    // A form of the built-in kind gives its own lines as they stand.
    const QString stored = u"Zaklad=1;0;5;5 Kč;\r\nckRadne=0;1;;ano;\r\n"_s;
    EXPECT_EQ(Form(stored, false).ValueLinesBody().Text(), stored);
}

// A new form takes the company data its fields name, not into a calculated
// field and not when empty; the address is put together.
TEST(TskpPrefill, FillsTheFieldsThatNameCompanyData)
{
    data::TBoFirma firma(nullptr);
    firma.SetNazev(u"Pila s.r.o."_s);
    firma.SetDIC(u"CZ12345678"_s);
    firma.SetUlice(u"Lesní"_s);
    firma.SetCisloPopisne(u"12"_s);
    firma.SetCisloOrientacni(u"3a"_s);
    firma.SetPSC(u"500 02"_s);
    firma.SetMisto(u"Hradec\r\nKrálové"_s);
    const auto setting = [](const QString& column) { return column == u"TskpFU"_s ? u"FÚ Hradec"_s : QString(); };
    const QHash<QString, QString> data = TskpCompanyData(firma, setting, {{u"DKPrijmeni"_s, u"Dvořák"_s}});
    EXPECT_EQ(data.value(u"Adresa"_s), u"Lesní 12/3a, 500 02 Hradec\r\nKrálové"_s);

    TTskpDefinition def;
    const auto field = [&def](const QString& name, const QString& prefill, const QString& rule = {}) {
        TTskpFieldDef f;
        f.Name = name;
        f.Prefill = prefill;
        f.Rule = rule;
        def.Fields.push_back(f);
    };
    field(u"Nazev"_s, u"Nazev"_s);
    field(u"Misto"_s, u"Obec"_s);
    field(u"FU"_s, u"TskpFU"_s);
    field(u"Zastupce"_s, u"ZastupceJmeno"_s);
    field(u"Poradce"_s, u"DKPrijmeni"_s);
    field(u"ICO"_s, u"ICO"_s);
    field(u"Vypocet"_s, u"Nazev"_s, u"1"_s);
    field(u"Rok"_s, {});
    EXPECT_EQ(TskpPrefillLines(def, data),
              (QStringList{u"Nazev=Pila s.r.o."_s, u"Misto=Hradec Králové"_s, u"FU=FÚ Hradec"_s, u"Poradce=Dvořák"_s}));
}

// The identification a new form's attachment begins with: the IČO, or
// without one the birth number; the DIČ when there is one.
TEST(TskpPrefill, TheCompanyIdentificationOfTheAttachment)
{
    struct Case {
        const char* ico;
        const char* rc;
        const char* dic;
        QString expected;
    };
    const Case cases[] = {
        {"12345678", "", "CZ12345678", u"Název: Pila & syn\r\nIČO: 12345678\r\nDIČ: CZ12345678"_s},
        {"12345678", "7001011234", "", u"Název: Pila & syn\r\nIČO: 12345678"_s},
        {"", "7001011234", "CZ7001011234", u"Název: Pila & syn\r\nRČ: 7001011234\r\nDIČ: CZ7001011234"_s},
        {"", "", "", u"Název: Pila & syn"_s},
    };
    for (const Case& c : cases) {
        data::TBoFirma firma(nullptr);
        firma.SetNazev(u"Pila & syn"_s);
        firma.SetICO(QString::fromUtf8(c.ico));
        firma.SetRodneCislo(QString::fromUtf8(c.rc));
        firma.SetDIC(QString::fromUtf8(c.dic));
        EXPECT_EQ(TskpCompanyIdentificationText(&firma), c.expected) << c.ico << "/" << c.rc;
    }
    EXPECT_EQ(TskpCompanyIdentificationText(nullptr), QString());
}

TEST(TskpTimeInfo, HoursAndMinutesOfTheOpenAndEditTimes)
{
    EXPECT_EQ(TskpHoursMinutes(0), u"0 hod 0 min"_s);
    EXPECT_EQ(TskpHoursMinutes(1.5 + 5.0 / 1440), u"36 hod 5 min"_s);
    EXPECT_EQ(TskpTimeInfoText(0.25, 1.0 / 1440), u"Tiskopis byl otevřen celkem 6 hod 0 min, editován 0 hod 1 min"_s);
}

// The naming rules of the statement's values, over a small statement.
TEST(TskpStatement, ValuesByTheRowNames)
{
    struct Row {
        QVariant current, previous;
        QString text1, text2;
    };
    const QHash<QString, Row> rows{{u"R12"_s, {1500.5, 1200, u"A."_s, u"Aktiva"_s}},
                                   {u"R13"_s, {QVariant(), 3, {}, {}}},
                                   {u"RB3"_s, {100, 40, {}, {}}},
                                   {u"RK3"_s, {-10, 2, {}, {}}},
                                   {u"RB4"_s, {7, QVariant(), {}, {}}}};
    const TTskpRowValues values = [&](const QString& row, QVariant& current, QVariant& previous) {
        if (!rows.contains(row))
            return false;
        current = rows[row].current;
        previous = rows[row].previous;
        return true;
    };
    const TTskpRowTexts texts = [&](const QString& row, QString& text1, QString& text2) {
        if (!rows.contains(row))
            return false;
        text1 = rows[row].text1;
        text2 = rows[row].text2;
        return true;
    };
    const QStringList targets{u"R12"_s, u"R12s"_s, u"R12m"_s, u"R12T"_s, u"R12Z"_s, u"R13"_s,
                              u"RB3"_s, u"RK3"_s,  u"RM3"_s,  u"RB4"_s,  u"R99"_s};
    struct Case {
        QString source;
        QStringList lines;
    };
    const Case cases[] = {
        {u"R12"_s, {u"R12=1500,5"_s}},
        {u"R12s"_s, {u"R12s=1500,5"_s, u"R12m=1200"_s}},
        {u"R12T"_s, {u"R12Z=A."_s, u"R12T=Aktiva"_s}},
        {u"RB3"_s, {u"RB3=100"_s, u"RK3=-10"_s, u"RM3=42"_s}},
        {u"RB4"_s, {u"RB4=7"_s}},  // no RK4 and no previous value
        {u"R13"_s, {}},            // a null value gives nothing
        {u"R99"_s, {}},            // no such row
        {u"R"_s, {}},
        {u"X12"_s, {}},
        {u"R12x"_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TskpStatementValues({c.source}, targets, values, texts), c.lines) << c.source.toStdString();
    // A target the form does not have is skipped.
    EXPECT_EQ(TskpStatementValues({u"R12s"_s}, {u"R12s"_s}, values, texts), QStringList{u"R12s=1500,5"_s});
}

}  // namespace
}  // namespace pelorn::forms_official
