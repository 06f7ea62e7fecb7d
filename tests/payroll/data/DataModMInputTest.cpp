// The code lists of the payroll's coded fields and the text entry its
// tables share.
#include "foundation/FErrors.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/TField.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::payroll::test {
namespace {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// Every test here starts from the data of FillCompany: most of them need employees, wages and
// component types to stand on, and each runs once per engine.
class PayrollInput : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // The base SetUp may have skipped or failed, and then there is no open module for
        // FillCompany to fill.
        if (IsSkipped() || HasFatalFailure())
            return;
        FillCompany();
    }
};

// One line of the code list table: where to look, what to put in the row first and which list must
// come back.
struct TCodeListCase {
    const char* Name;
    // Picks the dataset at run time, as the module belongs to the fixture of the running test.
    std::function<TFTable&(TdmM&)> Table;
    const char* Field;
    // Values set in the edited row before the list is asked for (field, value).
    std::vector<std::pair<const char*, const char*>> Row;
    // Zero stands for a field without codes; FillFieldCodeList must then return false and leave
    // the list empty.
    int Count;
    // Position of the row's present value in the list, counted from 0, or -1 when the value is not
    // among the codes.
    int Index;
    const char* Item;  // the item at Index (or the first when Index is -1)
};

TEST_P(PayrollInput, CodeListsOfferTheFieldsCodes)
{
    // An item is the code padded to a width common to its list, then " ... " and the text, so ZTP
    // and ZTPP bring their dots to the same column. The pairs ZTP/ZTPP and P/PA make sure that the
    // whole code is compared and not just its beginning. The list for TypSkladby depends on
    // DruhSkladby: one blank entry for kind D, ten for kind A.
    const TCodeListCase cases[] = {
        {"ZTP is not ZTPP",
         [](TdmM& m) -> TFTable& { return m.taZamest; },
         "ZPS",
         {{"ZPS", "ZTP"}},
         3,
         1,
         "ZTP   ... Zvlášť tělesně postižený"},
        {"ZTPP",
         [](TdmM& m) -> TFTable& { return m.taZamest; },
         "ZPS",
         {{"ZPS", "ZTPP"}},
         3,
         2,
         "ZTPP  ... Zvlášť tělesně postižený s průvodcem"},
        {"benefit type",
         [](TdmM& m) -> TFTable& { return m.taSkladby; },
         "TypSkladby",
         {{"DruhSkladby", "D"}, {"TypSkladby", ""}},
         1,
         0,
         "  ... Neurčeno"},
        {"absence type",
         [](TdmM& m) -> TFTable& { return m.taSkladby; },
         "TypSkladby",
         {{"DruhSkladby", "A"}, {"TypSkladby", "R"}},
         10,
         7,
         "R ... Neomluvená nepřítomnost"},
        {"kind",
         [](TdmM& m) -> TFTable& { return m.taSkladby; },
         "DruhSkladby",
         {{"DruhSkladby", "S"}},
         5,
         2,
         "S ... Mzdová složka"},
        {"change codes",
         [](TdmM& m) -> TFTable& { return m.taZamest; },
         "ZPKodZmeny",
         {{"ZPKodZmeny", "M"}},
         32,
         7,
         "M ... Nástup zaměstnankyně na mateřskou dovolenou nebo rodičovskou dovolenou."},
        {"change codes heading",
         [](TdmM& m) -> TFTable& { return m.taZamest; },
         "ZPKodZmeny",
         {{"ZPKodZmeny", ""}},
         32,
         0,
         "  ... PŘIHLÁŠENÍ SE K PLATBĚ POJISTNÉHO ZA ZAMĚSTNANCE, ODHLÁŠENÍ SE OD PLATBY POJISTNÉHO ZA "
         "ZAMĚSTNANCE:"},
        {"insurer codes",
         [](TdmM& m) -> TFTable& { return m.taPojist; },
         "KodZP",
         {{"KodZP", "207"}},
         12,
         3,
         "207   ... Oborová zdravotnická pojišťovna zaměstnanců bank a pojišťoven, Praha"},
        {"analytical part P",
         [](TdmM& m) -> TFTable& { return m.taMParUct; },
         "ZpAUMD",
         {{"ZpAUMD", "P"}},
         5,
         2,
         "P  ... Dosadit AU zdravotní pojišťovny"},
        {"analytical part PA",
         [](TdmM& m) -> TFTable& { return m.taMParUct; },
         "ZpAUD",
         {{"ZpAUD", "PA"}},
         5,
         4,
         "PA ... Dosadit AU zdravotní pojišťovny nebo AU pracovníka"},
        {"insurance",
         [](TdmM& m) -> TFTable& { return m.taOdvody; },
         "ZdrPoj",
         {{"ZdrPoj", "R"}},
         5,
         4,
         "R ... Pojistné zadáte ručně"},
        {"sickness",
         [](TdmM& m) -> TFTable& { return m.taOdvody; },
         "Nem",
         {{"Nem", "N"}},
         3,
         1,
         "N ... Není nikdy účastný na nemocenském pojištění"},
        {"pension",
         [](TdmM& m) -> TFTable& { return m.taZamest; },
         "DuchodDruh",
         {{"DuchodDruh", "B"}},
         5,
         4,
         "B ... Cizí charakteru invalidního plného"},
        {"relation",
         [](TdmM& m) -> TFTable& { return m.taZamest; },
         "PracPravVztah",
         {{"PracPravVztah", "M"}},
         2,
         1,
         "M ... Mimopracovní poměr"},
        {"unknown code",
         [](TdmM& m) -> TFTable& { return m.taZamest; },
         "PracPravVztah",
         {{"PracPravVztah", "X"}},
         2,
         -1,
         "P ... Pracovní poměr"},
        {"other insurance",
         [](TdmM& m) -> TFTable& { return m.taOdvody; },
         "SocPoj",
         {{"SocPoj", "0"}},
         5,
         0,
         "0 ... Pojistné se neodvádí"},
        {"tax kind",
         [](TdmM& m) -> TFTable& { return m.taMzdy; },
         "TypDan",
         {{"TypDan", "S"}},
         2,
         1,
         "S ... Srážková daň"},
        {"supplement",
         [](TdmM& m) -> TFTable& { return m.taMz2Pripl; },
         "TypSkladby",
         {{"TypSkladby", "C"}},
         2,
         1,
         "C ... Částkou (paušální)"},
        {"compensation",
         [](TdmM& m) -> TFTable& { return m.taMz2Nahr; },
         "TypSkladby",
         {{"TypSkladby", "S"}},
         4,
         2,
         "S ... Svátek"},
        {"component",
         [](TdmM& m) -> TFTable& { return m.taMz2Slozky; },
         "TypSkladby",
         {{"TypSkladby", "O"}},
         3,
         1,
         "O ... Odměny"},
        {"absence",
         [](TdmM& m) -> TFTable& { return m.taMz2Neodpr; },
         "TypSkladby",
         {{"TypSkladby", "O"}},
         10,
         2,
         "O ... OČR"},
        {"recurring kind",
         [](TdmM& m) -> TFTable& { return m.taZa2OpSloz; },
         "DruhSkladby",
         // The type first: the kind is checked against it when it is set.
         {{"TypSkladby", "N"}, {"DruhSkladby", "A"}},
         5,
         4,
         "A ... Nepřítomnost (absence)"},
        {"recurring type",
         [](TdmM& m) -> TFTable& { return m.taZa2OpSloz; },
         "TypSkladby",
         {{"TypSkladby", "P"}, {"DruhSkladby", "N"}},
         4,
         1,
         "P ... Proplacená dovolená"},
        {"not coded", [](TdmM& m) -> TFTable& { return m.taZamest; }, "Prijmeni", {}, 0, -1, ""},
    };
    for (const TCodeListCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFTable& t = c.Table(*m_payroll);
        // A filter left on the table, such as the group filter of the posting rows, could hide its
        // rows from First().
        t.SetFiltered(false);
        t.First();
        // The list is chosen by the values of the current row, so there has to be a row in edit.
        // Tables FillCompany leaves empty, such as the supplements, get a new one.
        if (t.IsEmpty())
            t.Append();
        else
            t.Edit();
        // The values go in the order the case lists them, which matters where setting one field
        // checks it against another.
        for (const auto& [field, value] : c.Row)
            t.FieldByName(QString::fromLatin1(field))->SetValue(QString::fromUtf8(value));
        // The stale item and the index 99 must both be gone afterwards. This shows that the call
        // replaces the list and sets the index, even for a field that has no codes.
        QStringList items{u"stará položka"_s};
        int index = 99;
        const bool any = m_payroll->FillFieldCodeList(t.FieldByName(QString::fromLatin1(c.Field)), items, index);
        // Nothing is posted, so the next case finds the table out of edit and its data unchanged.
        t.Cancel();
        EXPECT_EQ(any, c.Count > 0);
        EXPECT_EQ(items.size(), c.Count);
        EXPECT_EQ(index, c.Index);
        if (c.Count > 0) {
            // With no matching code the first item is compared instead: for the unknown code X
            // that is "P ... Pracovní poměr".
            EXPECT_EQ(items.at(c.Index < 0 ? 0 : c.Index), QString::fromUtf8(c.Item));
        }
    }
}

// The field Typ has the same name in both tables but a list of its own in each: 16 entries for the
// employee's reliefs, 10 for the wage's. "R" is the last of the former and "Z" the first of the
// latter.
TEST_P(PayrollInput, TaxReliefListsDependOnTheTable)
{
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Typ"_s}, {1, u"NOV1"_s, u"R"_s});
    Insert(u"MNEZDC.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Typ"_s}, {1, 1, u"Z"_s});
    // Both rows were written past the open datasets; reopening brings them in.
    ReopenPayroll();
    // The relief tables are details and show just the rows of their current master, so employee
    // NOV1 and wage 1 are made current first.
    ASSERT_TRUE(m_payroll->taZamest.Locate(u"Prac"_s, u"NOV1"_s));
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, 1));
    QStringList items;
    int index = -1;
    ASSERT_TRUE(m_payroll->FillFieldCodeList(m_payroll->taZa2OpNezdC.FieldByName(u"Typ"_s), items, index));
    EXPECT_EQ(items.size(), 16);
    EXPECT_EQ(index, 15);
    ASSERT_TRUE(m_payroll->FillFieldCodeList(m_payroll->taMz2NezdC.FieldByName(u"Typ"_s), items, index));
    EXPECT_EQ(items.size(), 10);
    EXPECT_EQ(index, 0);
}

// Typed is the text as a user enters it. A null Stored means the entry empties the field.
struct TFloatCase {
    const char* Field;
    const char* Typed;
    QVariant Stored;
};

// The tariff class's hourly tariff shows "0.00", its monthly tariff ",0";
// the notes and coins' count has no format.
TEST_P(PayrollInput, FloatEntryRoundsToTheDisplayFormat)
{
    // With no decimals 1234,5 becomes 1235 and -2,5 becomes -3, so halves move away from zero;
    // with two decimals 12,345 becomes 12.35. Comma and point both serve as decimal separator, and
    // a space between thousands is skipped: "1 234,567" gives 1234.57.
    const TFloatCase cases[] = {
        {"MesTarif", "1234,5", 1235.0}, {"MesTarif", "1234,4", 1234.0}, {"MesTarif", "-2,5", -3.0},
        {"HodTarif", "12,345", 12.35},  {"HodTarif", "1.5", 1.5},       {"HodTarif", "1 234,567", 1234.57},
        {"MesTarif", "  ", QVariant()}, {"HodTarif", "", QVariant()},
    };
    Insert(u"MTRIDY.DB"_s, {u"Trida"_s, u"HodTarif"_s, u"MesTarif"_s}, {u"1"_s, 80.0, 14000.0});
    TFTable& tridy = m_payroll->taPlTridy;
    tridy.Refresh();
    ASSERT_TRUE(tridy.Locate(u"Trida"_s, u"1"_s));
    for (const TFloatCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " '" + c.Typed + "'");
        tridy.Edit();
        TField* field = tridy.FieldByName(QString::fromLatin1(c.Field));
        field->SetText(QString::fromUtf8(c.Typed));
        // Blank text is checked in the edited row only and then cancelled, so the stored tariffs
        // stay as they were for the next case.
        if (c.Stored.isNull()) {
            EXPECT_TRUE(field->IsNull());
            tridy.Cancel();
            continue;
        }
        tridy.Post();
        // The value is read back from the database, which proves that the number itself was
        // rounded and not only its display.
        const QVariant stored = Scalar(u"select %1 from %2 where Trida = '1'"_s.arg(
            QString::fromLatin1(c.Field), m_shared->requireTable(u"MTRIDY.DB"_s)));
        EXPECT_DOUBLE_EQ(stored.toDouble(), c.Stored.toDouble());
    }
    // Without a display format blank text is 0.
    Insert(u"MPLATIDL.DB"_s, {u"Castka"_s, u"Kolik"_s}, {1000.0, 3.0});
    TFTable& platidla = m_payroll->taPlatidl;
    platidla.Refresh();
    ASSERT_TRUE(platidla.Locate(u"Castka"_s, 1000.0));
    platidla.Edit();
    platidla.FieldByName(u"Kolik"_s)->SetText(QString());
    // The null check is needed beside the comparison: blank text must leave a real 0 here, where
    // the tariffs above become null.
    EXPECT_FALSE(platidla.FieldByName(u"Kolik"_s)->IsNull());
    EXPECT_DOUBLE_EQ(platidla.FieldByName(u"Kolik"_s)->AsFloat(), 0.0);
    // No format also means no rounding: 2,5 stays 2.5, whereas in MesTarif it would be rounded to
    // a whole number.
    platidla.FieldByName(u"Kolik"_s)->SetText(u"2,5"_s);
    EXPECT_DOUBLE_EQ(platidla.FieldByName(u"Kolik"_s)->AsFloat(), 2.5);
    platidla.Cancel();
}

TEST_P(PayrollInput, TextThatIsNoNumberIsRefusedAndTheValueKept)
{
    Insert(u"MTRIDY.DB"_s, {u"Trida"_s, u"HodTarif"_s, u"MesTarif"_s}, {u"1"_s, 80.0, 14000.0});
    TFTable& tridy = m_payroll->taPlTridy;
    tridy.Refresh();
    ASSERT_TRUE(tridy.Locate(u"Trida"_s, u"1"_s));
    tridy.Edit();
    // Both fields are tried within one edit, so the first refusal must leave the row in edit for
    // the second.
    for (const char* field : {"HodTarif", "MesTarif"}) {
        try {
            tridy.FieldByName(QString::fromLatin1(field))->SetText(u"dvanáct"_s);
            // Reached only when no exception came. ADD_FAILURE does not end the test, so the other
            // field is still tried.
            ADD_FAILURE() << field << ": text taken as a number";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), u"'dvanáct' není platná číselná hodnota"_s);
        }
    }
    // The refused text must not have touched the values the row was loaded with.
    EXPECT_DOUBLE_EQ(tridy.FieldByName(u"HodTarif"_s)->AsFloat(), 80.0);
    EXPECT_DOUBLE_EQ(tridy.FieldByName(u"MesTarif"_s)->AsFloat(), 14000.0);
    tridy.Cancel();
}

// Payroll codes (ZPS, Odvod) are turned to upper case on entry, while a name such as Prijmeni
// keeps what was typed.
TEST_P(PayrollInput, CodesAreUpperCasedAndDatesCompleted)
{
    TFTable& zamest = m_payroll->taZamest;
    ASSERT_TRUE(zamest.Locate(u"Prac"_s, u"NOV1"_s));
    zamest.Edit();
    zamest.FieldByName(u"ZPS"_s)->SetText(u"ztp"_s);
    zamest.FieldByName(u"Odvod"_s)->SetText(u"hpp"_s);
    zamest.FieldByName(u"Prijmeni"_s)->SetText(u"novák"_s);
    zamest.FieldByName(u"Stredisko"_s)->SetText(u"vyr"_s);
    EXPECT_EQ(zamest.FieldByName(u"ZPS"_s)->AsString(), u"ZTP"_s);
    EXPECT_EQ(zamest.FieldByName(u"Odvod"_s)->AsString(), u"HPP"_s);
    EXPECT_EQ(zamest.FieldByName(u"Prijmeni"_s)->AsString(), u"novák"_s);
    // The ledger's codes keep the case the ledger keeps them in.
    EXPECT_EQ(zamest.FieldByName(u"Stredisko"_s)->AsString(), u"vyr"_s);
    // A day and month without a year take the current year, so the expected date is worked out
    // from today's and not fixed.
    zamest.FieldByName(u"Narozeni"_s)->SetText(u"15.3"_s);
    EXPECT_EQ(zamest.FieldByName(u"Narozeni"_s)->AsDate(), QDate(QDate::currentDate().year(), 3, 15));
    zamest.FieldByName(u"Narozeni"_s)->SetText(u"1.2.1970"_s);
    EXPECT_EQ(zamest.FieldByName(u"Narozeni"_s)->AsDate(), QDate(1970, 2, 1));
    // Empty text clears a date to null and raises no conversion error.
    zamest.FieldByName(u"Narozeni"_s)->SetText(QString());
    EXPECT_TRUE(zamest.FieldByName(u"Narozeni"_s)->IsNull());
    zamest.Cancel();
}

// Parameterised tests run only when instantiated; this does so for both database engines.
PELORN_DATA_BOTH_ENGINES(PayrollInput);

}  // namespace
}  // namespace pelorn::payroll::test
