// The conditions of the VAT record groups: the language they are read in
// (what it accepts and how it is written as SQL with bound values, what it
// refuses), their counts over VAT records on each engine, the record groups
// with their parents and the statements of the group reports.
#include "forms-official/data/QDphPodminka.h"
#include "forms-official/data/QDphSkupiny.h"
#include "forms-official/data/QDphTabulky.h"

#include "data/DataTestSupport.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepHelpers.h"

#include <gtest/gtest.h>

#include <QDate>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// The SQL of a condition with its bound values after " | ".
QString Written(const QString& text)
{
    // A refused text comes back with its reason, so a comparison that fails shows why the
    // condition was not read.
    QString error;
    const auto condition = TDphPodminka::Parse(text, error);
    if (!condition)
        return u"refused: "_s + error;
    const db::SqlBuilder sql = condition->Sql();
    QStringList values;
    // Dates are written in ISO form whatever way the condition gave them; logical values come out
    // as true or false.
    for (const QVariant& v : sql.values())
        values << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
    return sql.sql() + u" | "_s + values.join(u", "_s);
}

// Each accepted text is compared with its exact SQL and the list of bound values. No literal may
// appear in the SQL itself, only a question mark, and column names are written as the table spells
// them, whatever their case in the condition.
TEST(DphPodminka, AcceptedConditionsAreWrittenWithEveryLiteralBound)
{
    struct Case {
        const char* name;
        QString text, expected;
    };
    // Each and/or pair gets its own parentheses from the left, so three dates joined by AND give
    // ((a and b) and c). A logical column alone is compared with a bound true. In LIKE both sides
    // are folded, so 'Sk%' is bound as sk%, and a backslash is doubled to stand for itself while
    // the underscore after it stays a wildcard. A date with slashes is read month first:
    // 07/01/2008 is 1 July.
    const std::vector<Case> cases = {
        {"Empty", u"   "_s, u" | "_s},
        {"TextCompare", u"RadekZaklad = '410'"_s, u"\"RadekZaklad\" = ? | 410"_s},
        {"CaseOfNamesAndWords", u"radekzaklad <> '410' and \"Agenda\" != 'PF'"_s,
         u"(\"RadekZaklad\" <> ? and \"Agenda\" <> ?) | 410, PF"_s},
        {"NumberAndSign", u"Zaklad >= -100.5 OR DPH < 0"_s, u"(\"Zaklad\" >= ? or \"DPH\" < ?) | -100.5, 0"_s},
        {"Precedence", u"NOT EU AND Kraceni OR Sazba = 'Z'"_s,
         u"((not (\"EU\" = ?) and \"Kraceni\" = ?) or \"Sazba\" = ?) | true, true, Z"_s},
        {"Parentheses", u"Agenda = 'P' AND (Sazba = 'Z' OR Sazba = 'S')"_s,
         u"(\"Agenda\" = ? and (\"Sazba\" = ? or \"Sazba\" = ?)) | P, Z, S"_s},
        {"In", u"RadekDan NOT IN ('1', '2')"_s, u"\"RadekDan\" not in (?, ?) | 1, 2"_s},
        {"IsNull", u"DatumUskutDPH IS NOT NULL and FirmaDIC is null"_s,
         u"(\"DatumUskutDPH\" is not null and \"FirmaDIC\" is null) | "_s},
        {"LikeFolded", u"FirmaDIC LIKE 'Sk%' AND Text NOT LIKE 'Čaj\\_'"_s,
         u"(pelorn_fold(\"FirmaDIC\") like ? escape '\\' and pelorn_fold(\"Text\") not like ? escape '\\') | "
         u"sk%, caj\\\\_"_s},
        {"Logicals", u"EU = TRUE AND Zahranicni = false"_s, u"(\"EU\" = ? and \"Zahranicni\" = ?) | true, false"_s},
        {"Dates", u"DatumDPH >= '1.4.2008' AND DatumDPH <= '2008-06-30' AND DatumUskutDPH < '07/01/2008'"_s,
         u"((\"DatumDPH\" >= ? and \"DatumDPH\" <= ?) and \"DatumUskutDPH\" < ?) | 2008-04-01, 2008-06-30, "
         u"2008-07-01"_s},
        {"TwoColumns", u"Zaklad > DPH"_s, u"\"Zaklad\" > \"DPH\" | "_s},
        {"LiteralFirst", u"'410' = RadekZaklad"_s, u"? = \"RadekZaklad\" | 410"_s},
        {"QuoteInsideText", u"Text = 'O''Neil'"_s, u"\"Text\" = ? | O'Neil"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.text), c.expected) << c.name;
}

// Checks that the language takes only what it knows: columns of the VAT records, literals of the
// column's kind and its own operators. Anything else gives no condition at all and a message that
// names the cause.
TEST(DphPodminka, ConditionsOutsideTheLanguageAreRefused)
{
    struct Case {
        const char* name;
        QString text, reason;
    };
    // The reason is a part of the message, enough to tell that the text was refused for the right
    // cause. Positions count from 1: in the Comment case the first dash is character 14. 31.2.2008
    // has the form of a date but is no day of the calendar, so it does not fit the column.
    const std::vector<Case> cases = {
        {"Subquery", u"Doklad IN (SELECT Doklad FROM ZazPvDPH)"_s, u"hodnota"_s},
        {"SubqueryInParentheses", u"(select 1) = 1"_s, u"'select'"_s},
        {"UnknownColumn", u"Castka > 0"_s, u"Neznámý sloupec 'Castka'"_s},
        {"OtherTable", u"LADRESY.Nazev = 'x'"_s, u"Nedovolený znak '.'"_s},
        {"FunctionCall", u"upper(Text) = 'A'"_s, u"Volání funkce 'upper'"_s},
        {"Semicolon", u"Agenda = 'P'; DROP TABLE ZazPvDPH"_s, u"Nedovolený znak ';'"_s},
        {"Comment", u"Agenda = 'P' -- x"_s, u"pozici 14"_s},
        {"UnterminatedText", u"Agenda = 'P"_s, u"není ukončen apostrofem"_s},
        {"TextForNumber", u"Zaklad = '10'"_s, u"nepatří ke sloupci 'Zaklad'"_s},
        {"NumberForText", u"RadekZaklad = 410"_s, u"nepatří ke sloupci 'RadekZaklad'"_s},
        {"BadDate", u"DatumDPH = '31.2.2008'"_s, u"nepatří ke sloupci 'DatumDPH'"_s},
        {"BadNumber", u"Zaklad > 1.2.3"_s, u"Chybné číslo"_s},
        {"TextForLogical", u"EU = 'ano'"_s, u"nepatří ke sloupci 'EU'"_s},
        {"LikeOnNumber", u"Zaklad LIKE '1%'"_s, u"LIKE"_s},
        {"TwoLiterals", u"1 = 1"_s, u"musí obsahovat sloupec"_s},
        {"ColumnsOfTwoKinds", u"Zaklad = Doklad"_s, u"nelze porovnat"_s},
        {"TextColumnAlone", u"Agenda"_s, u"očekává porovnání"_s},
        {"NullLiteral", u"Agenda = NULL"_s, u"'NULL'"_s},
        {"MissingParenthesis", u"(Agenda = 'P'"_s, u"pravá závorka"_s},
        {"TrailingText", u"Agenda = 'P' Sazba"_s, u"Nečekaný text 'Sazba'"_s},
        {"EmptyIn", u"Agenda IN ()"_s, u"hodnota"_s},
    };
    for (const Case& c : cases) {
        // A new text for each case, so a message cannot be left over from the case before.
        QString error;
        EXPECT_EQ(TDphPodminka::Parse(c.text, error), nullptr) << c.name;
        EXPECT_TRUE(error.contains(c.reason)) << c.name << ": " << error.toStdString();
    }
}

// A group definition as a row of the table gives it.
TSkZazPv G(int poradi, const QString& skupina, const QString& nadskupina, const QString& radky, const QString& nazev,
           const QString& podminka)
{
    // Only the columns of the definition are set. The template, the count and the parent link keep
    // their defaults until loading, counting or linking fills them.
    TSkZazPv g;
    g.Poradi = poradi;
    g.Skupina = skupina;
    g.Nadskupina = nadskupina;
    g.Radky = radky;
    g.Nazev = nazev;
    g.Podminka = podminka;
    return g;
}

// Covers the parts that need no database: the template by version, the link to the parent by name,
// the condition joined from the parents, and the two texts made from a group, its report title and
// its caption in the tree.
TEST(DphSkupiny, TemplatesTitlesCaptionsAndParents)
{
    EXPECT_EQ(SestavaOfVerze(0), u"ZazPvDPHv0.QR2"_s);
    EXPECT_EQ(SestavaOfVerze(3), u"ZazPvDPHv1PoDnech.QR2"_s);
    // A version outside the known ones gives an empty name instead of a default template.
    EXPECT_EQ(SestavaOfVerze(4), QString());
    // Neither the folder nor the case of the letters matters for recognising the name.
    EXPECT_TRUE(IsPerDayTemplate(u"/x/zazpvdphv1podnech.qr2"_s));
    EXPECT_FALSE(IsPerDayTemplate(u"ZazPvDPHv1.QR2"_s));

    TSkZazPvList list;
    list.AddGroup(G(1, u"A"_s, QString(), QString(), u"uskutečněná plnění"_s, u"Agenda = 'VF'"_s));
    list.AddGroup(G(2, u"A1"_s, u"A"_s, u"1, 2"_s, u"Tuzemsko"_s, u"Sazba = 'Z'"_s));
    list.AddGroup(G(3, u"A11"_s, u"A1"_s, u"1"_s, u"Základní sazba"_s, QString()));
    list.AddGroup(G(4, u"X"_s, u"NIC"_s, u"40"_s, u"Sirotek"_s, u"EU"_s));
    // The links point at the list's own elements, so it is called once all the groups have been
    // added.
    list.LinkParents();
    EXPECT_EQ(list[2].NadrizenaSkupina, &list[1]);
    // The parent NIC is not in the list, so the group stays without one and is treated as a top
    // group.
    EXPECT_EQ(list[3].NadrizenaSkupina, nullptr);
    // The parent's condition comes first and each part has its own parentheses, so an OR inside
    // one part cannot change the meaning of the whole.
    EXPECT_EQ(GetFullCondition(list[1]), u"(Agenda = 'VF') and (Sazba = 'Z')"_s);
    // A child without a condition of its own counts with its parents'.
    EXPECT_EQ(GetFullCondition(list[2]), u"(Agenda = 'VF') and (Sazba = 'Z')"_s);
    // Built from the top group down. The top name gets a capital letter and is followed by a dash;
    // the groups below it are joined by commas, with their rows added.
    EXPECT_EQ(GetReportTitle(list[2]), u"Uskutečněná plnění - Tuzemsko, ř. 1, 2, Základní sazba, ř. 1"_s);
    // A top group is given without its rows: the 40 of this group does not appear.
    EXPECT_EQ(GetReportTitle(list[3]), u"Sirotek"_s);
    list[1].PocetZaznamu = u"7"_s;
    // The caption has only the group's own name, its rows and the count; the parents are left to
    // the tree.
    EXPECT_EQ(GetNodeCaption(list[1]), u"Tuzemsko, ř. 1, 2 (7)"_s);
    // Not counted yet, so the parentheses are empty. Unlike in the title, the first letter stays
    // as it is.
    EXPECT_EQ(GetNodeCaption(list[0]), u"uskutečněná plnění ()"_s);
}

// Loads four definitions from a table in memory and checks what is derived from them: the template
// from VerzeSestavy, the parent link, the joined condition and which groups can be printed.
TEST(DphSkupiny, LoadedFromTheDefinitionsInTheirOrder)
{
    using dataset::TFieldType;
    dataset::TMemTable t;
    t.AddFieldDef(u"Poradi"_s, TFieldType::ftInteger);
    for (const char* name : {"Skupina", "Nadskupina", "Radky", "Nazev", "Podminka"})
        t.AddFieldDef(QString::fromLatin1(name), TFieldType::ftString, 250);
    t.AddFieldDef(u"Tisknout"_s, TFieldType::ftBoolean);
    t.AddFieldDef(u"VerzeSestavy"_s, TFieldType::ftInteger);
    t.Open();
    // The condition is made from the group's name, so group P gets Agenda = 'P'. The version is a
    // variant, so that it can be left empty.
    const auto row = [&](int poradi, const QString& skupina, const QString& nadskupina, bool tisknout,
                         const QVariant& verze) {
        t.Append();
        t.FieldByName(u"Poradi"_s)->SetAsInteger(poradi);
        t.FieldByName(u"Skupina"_s)->SetAsString(skupina);
        t.FieldByName(u"Nadskupina"_s)->SetAsString(nadskupina);
        t.FieldByName(u"Nazev"_s)->SetAsString(u"Skupina "_s + skupina);
        t.FieldByName(u"Podminka"_s)->SetAsString(u"Agenda = '"_s + skupina + u"'"_s);
        t.FieldByName(u"Tisknout"_s)->SetAsBoolean(tisknout);
        t.FieldByName(u"VerzeSestavy"_s)->SetValue(verze);
        t.Post();
    };
    row(1, u"P"_s, QString(), true, 1);
    row(2, u"D"_s, u"P"_s, false, 2);
    row(3, u"N"_s, u"P"_s, true, 4);
    row(4, u"X"_s, QString(), true, QVariant());
    const auto list = LoadGroups(t);
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ((*list)[0].Sestava, u"ZazPvDPHv1.QR2"_s);
    EXPECT_EQ((*list)[1].Sestava, u"ZazPvDPHv0PoDnech.QR2"_s);
    // VerzeSestavy 4 and an empty one give no template.
    EXPECT_EQ((*list)[2].Sestava, QString());
    EXPECT_EQ((*list)[3].Sestava, QString());
    // LoadGroups links the parents itself; the test does not call LinkParents.
    EXPECT_EQ((*list)[2].NadrizenaSkupina, &(*list)[0]);
    EXPECT_EQ(GetFullCondition((*list)[1]), u"(Agenda = 'P') and (Agenda = 'D')"_s);
    // Groups P, N and X. D is loaded like the others but is not marked for printing.
    EXPECT_EQ(list->MarkedCount(), 3);
    // Printable: marked, with records and a template.
    for (int i = 0; i < list->Count(); ++i)
        (*list)[i].MaZaznamy = i != 0;
    // Each group lacks one thing: P has no records, D is not marked, and N and X have no template.
    EXPECT_TRUE(list->PrintableGroups().empty());
    (*list)[0].MaZaznamy = true;
    // Once P has records it meets all three conditions and is the only group to do so.
    ASSERT_EQ(list->PrintableGroups().size(), 1u);
    EXPECT_EQ(list->PrintableGroups().front(), &(*list)[0]);
}

// VAT records in a table of the test's database.
class VatRecordConditions : public data::test::ProgramDataTest {
protected:
    // Makes the table from the program's own column list and fills it with four records, chosen so
    // that the conditions below split them differently: two of agenda VF, one from the EU, one
    // reduced, one with negative amounts and no text.
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // The base SetUp returns normally even after a skip or a fatal failure, so it has to be
        // asked before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        reports::CreateWorkTable(programDb(), QString::fromLatin1(kZazPvDphTable), ZazPvDphColumns());
        // Doklad, Agenda, Text, FirmaDIC, DatumDPH, RadekZaklad, EU, Kraceni, Sazba, Zaklad, DPH
        Add(u"F1"_s, u"VF"_s, u"Čaj"_s, u"SK123"_s, QDate(2008, 4, 1), u"1"_s, false, false, u"Z"_s, 100, 19);
        Add(u"F2"_s, u"VF"_s, u"Káva"_s, u"DE9"_s, QDate(2008, 4, 1), u"410"_s, true, false, u"0"_s, 200, 0);
        Add(u"F3"_s, u"PF"_s, u"O'Neil"_s, u"CZ1"_s, QDate(2008, 4, 2), u"40"_s, false, true, u"Z"_s, 50, 9.5);
        Add(u"P1"_s, u"P"_s, QString(), QString(), QDate(2008, 4, 3), u"3"_s, false, false, u"S"_s, -10, -0.9);
    }
    void Add(const QString& doklad, const QString& agenda, const QString& text, const QString& dic, const QDate& datum,
             const QString& radek, bool eu, bool kraceni, const QString& sazba, double zaklad, double dph)
    {
        // Empty texts are stored as null, so that IS NULL finds them in the same way on both
        // engines.
        programDb().exec(db::SqlBuilder::insert(
            QString::fromLatin1(kZazPvDphTable),
            {u"Doklad"_s, u"Agenda"_s, u"Text"_s, u"FirmaDIC"_s, u"DatumDPH"_s, u"RadekZaklad"_s, u"EU"_s, u"Kraceni"_s,
             u"Sazba"_s, u"Zaklad"_s, u"DPH"_s},
            {doklad, agenda, text.isEmpty() ? QVariant() : QVariant(text), dic.isEmpty() ? QVariant() : QVariant(dic),
             datum, radek, eu, kraceni, sazba, zaklad, dph}));
    }
    // Counts the records that meet a condition, through the same statement the program builds. An
    // empty condition counts them all.
    std::int64_t Count(const QString& text)
    {
        QString error;
        const auto condition = TDphPodminka::Parse(text, error);
        // Not an ASSERT, since that cannot be used in a function that returns a value. The -1
        // below cannot be mistaken for a count.
        EXPECT_NE(condition, nullptr) << error.toStdString();
        if (!condition)
            return -1;
        return programDb().scalar(ZazPvCountStatement(*condition, QString::fromLatin1(kZazPvDphTable))).toLongLong();
    }
    // Gives each row of a statement as its columns joined by a bar, in the order the database
    // returns them; nothing is sorted, because the order is what gets tested.
    QStringList Rows(const db::SqlBuilder& statement)
    {
        QStringList rows;
        db::Statement st = programDb().prepare(statement);
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.text(i);
            rows << row.join(u'|');
        }
        return rows;
    }
};

PELORN_DATA_BOTH_ENGINES(VatRecordConditions);

// Runs the conditions over the four records, so that the SQL is not only well written but also
// means the same on both engines.
TEST_P(VatRecordConditions, CountsAsTheConditionSaysAndOutsideTextStaysALiteral)
{
    struct Case {
        QString text;
        std::int64_t count;
    };
    // For example, Zaklad > DPH holds for 100 and 19, 200 and 0, and 50 and 9.5, but not for -10
    // and -0.9, which gives 3. DPH > 10 takes only F1 and Zaklad < 0 only P1, together 2. The
    // range from 2 to 3 April takes F3 and P1, with its two ends written in different date forms.
    const std::vector<Case> cases = {
        {QString(), 4},
        {u"Agenda = 'VF'"_s, 2},
        {u"Agenda IN ('VF', 'P') AND NOT EU"_s, 2},
        {u"Kraceni"_s, 1},
        {u"EU = FALSE AND Kraceni = FALSE"_s, 2},
        {u"Zaklad < 0 OR DPH > 10"_s, 2},
        {u"DatumDPH >= '2.4.2008' AND DatumDPH <= '2008-04-03'"_s, 2},
        {u"Text IS NULL"_s, 1},
        {u"FirmaDIC IS NOT NULL AND FirmaDIC NOT LIKE 'cz%'"_s, 2},
        // Compared without regard to case and accents.
        {u"Text LIKE 'CAJ'"_s, 1},
        {u"Text LIKE 'k_va'"_s, 1},
        {u"Text = 'O''Neil'"_s, 1},
        {u"Zaklad > DPH"_s, 3},
        // What would break out of a pasted condition is a text like any other.
        {u"Agenda = 'VF'' OR ''1''=''1'"_s, 0},
        {u"Text LIKE '%'' OR 1=1 --'"_s, 0},
        {u"Doklad = 'F1''; DELETE FROM ZazPvDPH; --'"_s, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Count(c.text), c.count) << c.text.toStdString();
    // All four records are still there after the texts above, so the DELETE inside one of them was
    // only compared and not carried out.
    EXPECT_EQ(Count(QString()), 4);
}

// The condition leaves out F3, the only record of agenda PF, so both statements must keep to it as
// well as order or sum.
TEST_P(VatRecordConditions, GroupReportStatementsOrderAndSumPerDay)
{
    QString error;
    const auto all = TDphPodminka::Parse(u"Agenda <> 'PF'"_s, error);
    ASSERT_NE(all, nullptr);
    const QString table = QString::fromLatin1(kZazPvDphTable);
    const auto doklady = [&](bool byDate) {
        QStringList result;
        // The first column of the records statement is the document, which is enough to see the
        // order.
        for (const QString& row : Rows(ZazPvRecordsStatement(*all, byDate, table)))
            result << row.section(u'|', 0, 0);
        return result.join(u',');
    };
    // The latest date with the first name in the alphabet, so the two orders differ: it comes last
    // by date and first by document.
    Add(u"A9"_s, u"P"_s, u"x"_s, QString(), QDate(2008, 4, 5), u"3"_s, false, false, u"S"_s, 1, 0.1);
    EXPECT_EQ(doklady(true), u"F1,F2,P1,A9"_s);
    EXPECT_EQ(doklady(false), u"A9,F1,F2,P1"_s);
    // One row per VAT date with the base and the VAT summed.
    QStringList days;
    // Read by column type instead of through Rows, so that a date looks the same whichever way an
    // engine stores it.
    db::Statement st = programDb().prepare(ZazPvPerDayStatement(*all, table));
    while (st.next())
        days << st.date(0).toString(Qt::ISODate) + u" "_s + QString::number(st.real(1)) + u" "_s +
                    QString::number(st.real(2));
    // F1 and F2 share 1 April: 100 + 200 = 300 and 19 + 0 = 19. There is no row for 2 April,
    // because its only record is F3.
    EXPECT_EQ(days, QStringList({u"2008-04-01 300 19"_s, u"2008-04-03 -10 -0.9"_s, u"2008-04-05 1 0.1"_s}));
}

// Counting goes through the list in order and ends at the first condition that cannot be read. The
// counts made before it stay, and the result names the group and the cause.
TEST_P(VatRecordConditions, AFaultyConditionIsChybaAndTheFollowingGroupsStayUncounted)
{
    TSkZazPvList list;
    list.AddGroup(G(1, u"V"_s, QString(), QString(), u"výstup"_s, u"Agenda = 'VF'"_s));
    list.AddGroup(G(2, u"V1"_s, u"V"_s, u"1"_s, u"Základ"_s, u"Sazba = 'Z'"_s));
    list.AddGroup(G(3, u"V2"_s, u"V"_s, QString(), u"Bez podmínky"_s, QString()));
    list.AddGroup(G(4, u"E"_s, QString(), QString(), u"Chybná"_s, u"Doklad IN (SELECT Doklad FROM LADRESY)"_s));
    list.AddGroup(G(5, u"Z"_s, QString(), QString(), u"Poslední"_s, u"Agenda = 'P'"_s));
    list.LinkParents();
    const TGroupCount result = CountGroupRecords(list, programDb(), QString::fromLatin1(kZazPvDphTable));
    EXPECT_FALSE(result.Completed);
    // The index counts from 0, so this is the fourth group.
    EXPECT_EQ(result.ErrorGroup, 3);
    EXPECT_EQ(result.ErrorText,
              u"Chyba v podmínce 'Doklad IN (SELECT Doklad FROM LADRESY)' pro výběr záznamů do\n"
              u"skupiny záznamní povinnosti 'Chybná'."_s);
    // A plus sign marks a group that is noted as having records, so the count and the flag are
    // compared together.
    QStringList counts;
    for (int i = 0; i < list.Count(); ++i)
        counts << list[i].PocetZaznamu + (list[i].MaZaznamy ? u"+"_s : QString());
    // The child counts with its parent's condition.
    EXPECT_EQ(counts, QStringList({u"2+"_s, u"1+"_s, u"2+"_s, u"chyba"_s, QString()}));
    // Records found before the error still count here, even though the counting was not completed.
    EXPECT_TRUE(result.AnyRecords);

    // A stop before the second group leaves it and the rest uncounted.
    TSkZazPvList again;
    // Neither group has a parent, so the list needs no linking.
    again.AddGroup(G(1, u"V"_s, QString(), QString(), u"výstup"_s, u"Agenda = 'VF'"_s));
    again.AddGroup(G(2, u"Z"_s, QString(), QString(), u"Poslední"_s, u"Agenda = 'P'"_s));
    // The callback is asked before each group with its index, and false ends the counting: 0 goes
    // on, 1 stops.
    const TGroupCount stopped =
        CountGroupRecords(again, programDb(), QString::fromLatin1(kZazPvDphTable), [](int i, int) { return i < 1; });
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(again[0].PocetZaznamu, u"2"_s);
    // Empty and not 0: the group was not counted, which is different from having no records.
    EXPECT_EQ(again[1].PocetZaznamu, QString());
}

}  // namespace
}  // namespace pelorn::forms_official
