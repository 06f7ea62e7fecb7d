// The values the payroll records' fields propose.
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMDefaults.h"
#include "platform/dataset/TField.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TField;

using TValues = std::vector<std::pair<QString, QVariant>>;
using TProvider = QVariant (*)(TdmM&, TField*);

// A field of the record with its values, and what the provider proposes.
struct TDefaultCase {
    // The tables below fill these four fields by position in brace lists, so moving a field here
    // silently shifts or breaks the cases. The name is used only as the text of a failed
    // expectation.
    const char* Name;
    // Written after the shared base values of RunCases, so a pair here overrides a base value of
    // the same field.
    TValues Values;
    QString Field;
    // A default-constructed QVariant, written {} in the tables, means that the provider must
    // propose nothing. It is a different expectation from a kept value or a zero.
    QVariant Expected;
};

// The cases work on rows that are appended and then cancelled, so a whole table of cases can run
// against one filled company without storing anything.
class PayrollDefaults : public PayrollFilledTest {
protected:
    // Takes the base class of the tables and writes in list order, so the later of two pairs for
    // one field wins. FieldByName looks each field up by its name, so a case can set fields in
    // whatever order it needs.
    static void SetValues(TDataSet& ds, const TValues& values)
    {
        for (const auto& [name, value] : values)
            ds.FieldByName(name)->SetValueQuietly(value);
    }
    // Each case on a new row of the table: the values set, the provider
    // asked, the row cancelled.
    void RunCases(TFTable& table, TProvider provider, const TValues& base, const std::vector<TDefaultCase>& cases)
    {
        // A new row for each case keeps the values of one case from leaking into the next.
        for (const TDefaultCase& c : cases) {
            table.Append();
            // The base goes first and the case second: with a base of Rok 2008 and a case of Rok
            // 2009, the provider sees February 2009 and must answer 28 days.
            SetValues(table, base);
            SetValues(table, c.Values);
            // The provider is given the module and a field of the row still being inserted, so the
            // table passed in has to be one of m_payroll's own.
            const QVariant value = provider(*m_payroll, table.FieldByName(c.Field));
            // Nullness is compared on its own because a null QVariant converts to an empty text,
            // which toString alone could not tell from a proposed empty value.
            EXPECT_EQ(value.isNull(), c.Expected.isNull()) << c.Name;
            if (!c.Expected.isNull()) {
                // Comparing as text makes the number type irrelevant: 29 and 29.0 both read "29".
                // A case therefore checks the value and not whether it is an integer or a double.
                EXPECT_EQ(value.toString(), c.Expected.toString()) << c.Name;
            }
            // Ends the insert before the next Append. The row is never posted, so a case may leave
            // out key fields or repeat those of another case.
            table.Cancel();
        }
    }
};

TEST_P(PayrollDefaults, NoFieldGivesNoValue)
{
    // Each provider listed here must test the field pointer before it reads the field's name or
    // value. A new provider belongs in this list too.
    for (TProvider provider : {MParZprDefaultValue, PlankalDefaultValue, PojistDefaultValue, SkladbyDefaultValue,
                               ZamestDefaultValue, MzdyDefaultValue, Mz2NeodprDefaultValue, Mz2SlozkyDefaultValue})
        EXPECT_TRUE(provider(*m_payroll, nullptr).isNull());
}

// Asks about the stored parameter row instead of an appended one, so RunCases is not used and
// nothing has to be cancelled.
TEST_P(PayrollDefaults, PayrollParameters)
{
    TFTable& par = m_payroll->taMParZpr;
    // The fields give the values of the current row, so the table is positioned before the
    // expectation for Rok is read from it.
    par.First();
    // The year is expected to be whatever the row holds, so the test does not depend on the year
    // of the filled company.
    const std::pair<QString, QVariant> cases[] = {
        {u"DenVyplaty"_s, 8},
        {u"ZaokrPrumNahr"_s, -2},
        {u"UctovatZaPrac"_s, false},
        {u"Saldo331"_s, true},
        {u"DoklRadaU"_s, u"um"_s},
        {u"DoklRadaP"_s, u"pm"_s},
        {u"DoklRadaZ"_s, u"zm"_s},
        {u"TydUvazDnu"_s, 5.0},
        {u"ZaklDovol"_s, 20.0},
        {u"Prescas"_s, 25.0},
        {u"Svatek"_s, 100.0},
        {u"Noc"_s, 10.0},
        {u"Prostredi"_s, 4.81},  // a field no provider row names keeps its value
        {u"Rok"_s, par.FieldByName(u"Rok"_s)->Value()}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(MParZprDefaultValue(*m_payroll, par.FieldByName(name)).toString(), expected.toString())
            << name.toStdString();
}

// The base often gives the asked field a value that differs from the right proposal, so a kept
// value shows. For the insurer, BaUcet starts as "1": a partner replaces it with the address
// book's account, and an insurer that is no partner gives null, not "1".
TEST_P(PayrollDefaults, RegistersAndComponentCodes)
{
    // 2008 is a leap year, hence 29 days against 28 in 2009. Month 13 has no length, so the 3.0
    // already in the field comes back.
    RunCases(m_payroll->taPlankal, PlankalDefaultValue, {{u"Rok"_s, 2008}, {u"Mesic"_s, 2}, {u"KalDny"_s, 3.0}},
             {
                 {"February 2008", {}, u"KalDny"_s, 29.0},
                 {"February 2009", {{u"Rok"_s, 2009}}, u"KalDny"_s, 28.0},
                 {"its name", {}, u"Nazev"_s, u"únor"_s},
                 {"month 13 keeps the days", {{u"Mesic"_s, 13}}, u"KalDny"_s, 3.0},
             });
    // TypSkladby follows from DruhSkladby: A gives N, N gives D, P gives P and S gives O. For D
    // the answer is null even though the row already holds P, so this case drops the old value
    // where an unknown field would keep it.
    RunCases(
        m_payroll->taSkladby, SkladbyDefaultValue, {{u"Skladba"_s, u"X"_s}},
        {
            {"kind", {}, u"DruhSkladby"_s, u"P"_s},
            {"absence", {{u"DruhSkladby"_s, u"A"_s}}, u"TypSkladby"_s, u"N"_s},
            {"compensation", {{u"DruhSkladby"_s, u"N"_s}}, u"TypSkladby"_s, u"D"_s},
            {"supplement", {{u"DruhSkladby"_s, u"P"_s}}, u"TypSkladby"_s, u"P"_s},
            {"component", {{u"DruhSkladby"_s, u"S"_s}}, u"TypSkladby"_s, u"O"_s},
            {"other benefit: no type", {{u"DruhSkladby"_s, u"D"_s}, {u"TypSkladby"_s, u"P"_s}}, u"TypSkladby"_s, {}},
            {"unknown field", {{u"Nazev"_s, u"Odměna"_s}}, u"Nazev"_s, u"Odměna"_s},
        });
    // The insurer's bank data from the address book (VZP is a partner).
    RunCases(m_payroll->taPojist, PojistDefaultValue, {{u"Pojistovna"_s, u"VZP"_s}, {u"BaUcet"_s, u"1"_s}},
             {
                 {"account", {}, u"BaUcet"_s, u"1011-7720001"_s},
                 {"no bank code there", {{u"KodBanky"_s, u"0100"_s}}, u"KodBanky"_s, {}},
                 {"not a partner", {{u"Pojistovna"_s, u"OZP"_s}}, u"BaUcet"_s, {}},
                 {"unknown field", {{u"Nazev"_s, u"Pojišťovna"_s}}, u"Nazev"_s, u"Pojišťovna"_s},
             });
}

TEST_P(PayrollDefaults, Employees)
{
    // The class and the employee below are both called T1, but they are matched separately: the
    // tariffs through Trida, the names through the address book's Firma.
    Insert(u"MTRIDY.DB"_s, {u"Trida"_s, u"HodTarif"_s, u"MesTarif"_s}, {u"T1"_s, 90.0, 15000.0});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Misto"_s},
           {u"T1"_s, u"Eva"_s, u"Malá"_s, u"Brno"_s});
    // Gives the digits 85, 03 and 12. A woman's month is raised by 50, so 03 becomes 53 and the
    // start of the number is 855312. The two cases differ only in the surname, Malá or Malý, so
    // the choice rests on it.
    const QDate born(1985, 3, 12);
    // Each tariff is proposed from the class when the other one is 0: MesTarif 0 gives HodTarif
    // 90. With MesTarif 20000 the hourly tariff stays at 1. An employee missing from the address
    // book, T2, gives null for Titul although the row holds "Ing.".
    RunCases(m_payroll->taZamest, ZamestDefaultValue,
             {{u"Prac"_s, u"T1"_s}, {u"Narozeni"_s, born}, {u"Trida"_s, u"T1"_s}, {u"Poznamka"_s, u"x"_s}},
             {
                 {"a woman's birth number", {{u"Prijmeni"_s, u"Malá"_s}}, u"RC"_s, u"855312/"_s},
                 {"a man's birth number", {{u"Prijmeni"_s, u"Malý"_s}}, u"RC"_s, u"850312/"_s},
                 {"no birth date", {{u"Narozeni"_s, QVariant()}}, u"RC"_s, u""_s},
                 {"first name from the address book", {}, u"KrestniJmeno"_s, u"Eva"_s},
                 {"town from the address book", {{u"PSC"_s, u"13000"_s}}, u"Misto"_s, u"Brno"_s},
                 {"not in the address book", {{u"Prac"_s, u"T2"_s}, {u"Titul"_s, u"Ing."_s}}, u"Titul"_s, {}},
                 {"relation", {}, u"PracPravVztah"_s, u"P"_s},
                 {"reduced capacity", {}, u"ZPS"_s, u"N"_s},
                 {"days a week from the parameters", {}, u"TydUvazDnu"_s, 5.0},
                 {"hourly tariff of the class", {{u"MesTarif"_s, 0.0}}, u"HodTarif"_s, 90.0},
                 {"a monthly tariff keeps the hourly one",
                  {{u"MesTarif"_s, 20000.0}, {u"HodTarif"_s, 1.0}},
                  u"HodTarif"_s,
                  1.0},
                 {"monthly tariff of the class", {{u"HodTarif"_s, 0.0}}, u"MesTarif"_s, 15000.0},
                 {"unknown field", {}, u"Poznamka"_s, u"x"_s},
             });
}

// The module proposes the town when a postal code is typed, and the
// sickness average of a new absence row.
TEST_P(PayrollDefaults, TheModuleAsksTheDefaultsItself)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Misto"_s}, {u"T1"_s, u"Brno"_s});
    TFTable& zamest = m_payroll->taZamest;
    // Both rows get the same postal code. T1 has an address book entry and must get its town, T2
    // has none and must get the town of the code.
    for (const auto& [prac, misto] : {std::pair{u"T1"_s, u"Brno"_s}, std::pair{u"T2"_s, u"Praha"_s}}) {
        zamest.Append();
        // The number has to be set before the postal code, because the proposal made at the code
        // looks the employee up by it.
        zamest.FieldByName(u"Prac"_s)->SetAsString(prac);
        zamest.FieldByName(u"PSC"_s)->SetAsString(u"10100"_s);
        EXPECT_EQ(zamest.FieldByName(u"Misto"_s)->AsString(), misto);
        zamest.Cancel();
    }
    // The average has to be stored with the employee before the absence row is appended, since the
    // proposal is made during Append.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"PrumerNemoc"_s}, {850.5});
    // The absence rows belong to the current wage, so a wage of NOV1 must be selected first.
    // ASSERT stops here because the rest would test the wrong wage.
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, 1));
    m_payroll->taMz2Neodpr.Append();
    EXPECT_DOUBLE_EQ(m_payroll->taMz2Neodpr.FieldByName(u"PrumDav"_s)->AsFloat(), 850.5);
    m_payroll->taMz2Neodpr.Cancel();
}

// The amount sent to the account: a fixed amount, but not more than the
// payout and not below 0; without one the payout above 0.
TEST(PayrollDefaultAmounts, WageToTheAccount)
{
    // With a fixed amount the result is held between 0 and the payout: 5000 of 3000 gives 3000,
    // and of -100 gives 0. Without one the payout is rounded to two decimals, 6000.456 to 6000.46,
    // and a payout of 0 or less gives no value.
    const struct {
        double fixed, payout;
        QVariant expected;
    } cases[] = {{5000, 3000, 3000.0},   {5000, 6000, 5000.0}, {5000, -100, 0.0},
                 {0, 6000.456, 6000.46}, {0, -5, QVariant()},  {0, 0, QVariant()}};
    for (const auto& c : cases) {
        const QVariant value = NaUcetDefault(c.fixed, c.payout);
        // A null value also converts to 0, so this line is what separates the proposed 0 of {5000,
        // -100} from the missing value of {0, -5}.
        EXPECT_EQ(value.isNull(), c.expected.isNull()) << c.fixed << " " << c.payout;
        EXPECT_DOUBLE_EQ(value.toDouble(), c.expected.toDouble()) << c.fixed << " " << c.payout;
    }
    // The hours of an hourly and of a monthly wage by the two tariffs.
    EXPECT_DOUBLE_EQ(HoursForHourlyWage(90, 0, 160, 40), 160);
    // With both tariffs set the fourth argument is taken off the third, 160 - 40 = 120. With one
    // tariff alone the wage of that tariff gets the full 160.
    EXPECT_DOUBLE_EQ(HoursForHourlyWage(90, 20000, 160, 40), 120);
    // Without its own tariff a wage gets no hours at all, whatever the other arguments say.
    EXPECT_DOUBLE_EQ(HoursForHourlyWage(0, 20000, 160, 40), 0);
    EXPECT_DOUBLE_EQ(HoursForMonthlySalary(0, 20000, 160, 40), 160);
    EXPECT_DOUBLE_EQ(HoursForMonthlySalary(90, 20000, 160, 40), 120);
    EXPECT_DOUBLE_EQ(HoursForMonthlySalary(90, 0, 160, 40), 0);
}

TEST_P(PayrollDefaults, MonthlyWages)
{
    // The monthly tariff gives the provider a value to find with the employee, and the false
    // MzdaNaUcet is what makes the NaUcet case keep its 7.0.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"MesTarif"_s, u"MzdaNaUcet"_s}, {21000.0, false});
    TFTable& mzdy = m_payroll->taMzdy;
    // Days worked are 21 - 2 - 3 = 16. Without a personal number even Rok, which the row holds as
    // 2008, gives null. With a monthly tariff alone all 128 worked hours go to the monthly salary.
    RunCases(mzdy, MzdyDefaultValue, {{u"Prac"_s, u"NOV1"_s}, {u"NaUcet"_s, 7.0}},
             {
                 {"no personal number: no value", {{u"Prac"_s, QString()}, {u"Rok"_s, 2008}}, u"Rok"_s, {}},
                 {"the processed year", {}, u"Rok"_s, m_payroll->taMParZpr.FieldByName(u"Rok"_s)->Value()},
                 {"first name", {}, u"KrestniJmeno"_s, u"Jan"_s},
                 {"monthly tariff", {}, u"MesTarif"_s, 21000.0},
                 {"insurer", {}, u"Pojistovna"_s, u"VZP"_s},
                 {"not paid to an account keeps the amount", {}, u"NaUcet"_s, 7.0},
                 {"days worked",
                  {{u"DnyVMes"_s, 21.0}, {u"FillDbl3"_s, 2.0}, {u"NeodprPracDny"_s, 3.0}},
                  u"OdpracovaneD"_s,
                  16.0},
                 {"hours of the monthly salary",
                  {{u"MesTarif"_s, 21000.0}, {u"HodTarif"_s, 0.0}, {u"OdpracovaneH"_s, 128.0}},
                  u"MesicniMzdaH"_s,
                  128.0},
                 {"unknown field", {{u"Poznamka"_s, u"x"_s}}, u"Poznamka"_s, u"x"_s},
             });
}

// The absence of a wage in June that began on 20 May: it starts on 1 June
// of the wage and 12 days lie before it.
TEST_P(PayrollDefaults, AbsenceRows)
{
    AddWage(10, u"NOV1"_s, 2008, 6, 20000);
    TFTable& mzdy = m_payroll->taMzdy;
    // The wage was added beside the open table, which has to reread its rows before Locate can
    // find key 10.
    mzdy.Refresh();
    ASSERT_TRUE(mzdy.Locate(u"Klic"_s, 10));
    // Both ends of a period count: 20 to 31 May is 12 days, 1 to 10 June is 10, and 3 days from 1
    // June end on 3 June. The start is the later of ZacNep and the first of the wage's month, so 5
    // June stays as it is.
    RunCases(
        m_payroll->taMz2Neodpr, Mz2NeodprDefaultValue, {{u"ZacNep"_s, QDate(2008, 5, 20)}},
        {
            {"start in the wage's month", {}, u"DatumOd"_s, QDate(2008, 6, 1)},
            {"began in the month", {{u"ZacNep"_s, QDate(2008, 6, 5)}}, u"DatumOd"_s, QDate(2008, 6, 5)},
            {"days before the month", {{u"DatumOd"_s, QDate(2008, 6, 1)}}, u"DnyMinMes"_s, 12.0},
            {"no start", {}, u"DnyMinMes"_s, 0.0},
            {"end by the days", {{u"DatumOd"_s, QDate(2008, 6, 1)}, {u"Dny"_s, 3.0}}, u"DatumDo"_s, QDate(2008, 6, 3)},
            {"days by the dates",
             {{u"DatumOd"_s, QDate(2008, 6, 1)}, {u"DatumDo"_s, QDate(2008, 6, 10)}},
             u"Dny"_s,
             10.0},
            {"name of the component", {{u"Skladba"_s, u"A1"_s}}, u"Nazev"_s, u"Složka A"_s},
        });
}

// The premium base of a component of type "P" sums the parts of the wage
// the parameters' switches name; other types keep their base.
TEST_P(PayrollDefaults, PremiumBaseByTheParameters)
{
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"UkolovaMzda"_s, u"Priplatky"_s}, {1200.0, 300.0});
    TFTable& mzdy = m_payroll->taMzdy;
    mzdy.Refresh();
    ASSERT_TRUE(mzdy.Locate(u"Klic"_s, 1));
    // All four combinations, so that each switch is seen to add its own part alone: 1200, 300, and
    // together 1500.
    const struct {
        bool ukol, pripl;
        double expected;
    } switches[] = {{false, false, 0}, {true, false, 1200}, {false, true, 300}, {true, true, 1500}};
    for (const auto& s : switches) {
        // The empty key lists address the parameters without a key. The providers must take up the
        // new switches in each round, as the test does not refresh taMParZpr itself.
        Update(u"MPARZPR.DB"_s, {}, {}, {u"ZaklPremUkolM"_s, u"ZaklPremPripl"_s}, {s.ukol, s.pripl});
        // The base of 5 equals none of the four sums, so a kept base cannot be mistaken for a
        // computed one.
        RunCases(m_payroll->taMz2Slozky, Mz2SlozkyDefaultValue, {{u"Zaklad"_s, 5.0}},
                 {{"premium", {{u"TypSkladby"_s, u"P"_s}}, u"Zaklad"_s, s.expected},
                  {"other type", {{u"TypSkladby"_s, u"O"_s}}, u"Zaklad"_s, 5.0}});
    }
}

}  // namespace

// A TEST_P body runs only once its suite is instantiated, which this does for the fixture. The
// plain TEST above has a suite name of its own, as googletest does not let it share the fixture's.
PELORN_DATA_BOTH_ENGINES(PayrollDefaults);

}  // namespace pelorn::payroll::test
