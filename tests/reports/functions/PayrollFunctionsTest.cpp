// The payroll's report functions evaluated as a template evaluates them, over
// a small payroll with the yearly parameters the program ships, on both
// engines: each gives what the payroll's own routine computes.
#include "FunctionsTestSupport.h"

#include "data/DAbs.h"
#include "data/QGShippedRegisters.h"
#include "foundation/FDBTable.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMFormulasDb.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

namespace pelorn::reports::functions::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class PayrollFunctions : public payroll::test::PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
        m_environment = std::make_unique<FunctionsEnvironment>();
    }
    void TearDown() override
    {
        m_environment.reset();
        PayrollFilledTest::TearDown();
    }

    // The payroll parameters' one row with the values given.
    void SetParZpr(const QStringList& fields, const QVariantList& values)
    {
        if (Company().rowCount(Company().requireTable(u"MPARZPR.DB"_s)) == 0)
            Insert(u"MPARZPR.DB"_s, {u"Rok"_s, u"Mesic"_s}, {2008, 1});
        Update(u"MPARZPR.DB"_s, {}, {}, fields, values);
    }

    std::unique_ptr<FunctionsEnvironment> m_environment;
    TestEvalContext m_context;
};

TEST_P(PayrollFunctions, Values)
{
    SetParZpr({u"DenVyplaty"_s}, {5});
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"DatumNastupu"_s, u"RC"_s, u"Titul"_s},
           {QDate(2008, 3, 10), u"8003101234"_s, u"Ing."_s});
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"DatumUkonceni"_s}, {QDate(2008, 3, 20)});
    Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"VZP"_s}, {u"Klient"_s}, {u"123456"_s});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"DovolenaD"_s}, {2.0});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"DovolenaD"_s}, {3.0});
    ExpectValues(
        {
            Text(u"DenVyplaty"_s, u"05"_s),
            Logical(u"IsZena('80')"_s, false),
            Logical(u"IsZena('8553101234')"_s, true),
            Text(u"NazevPojistovny('VZP')"_s, u"Všeobecná zdravotní pojišťovna"_s),
            Text(u"KodPojistovny('OZP')"_s, u"207"_s),
            Text(u"PojistovnaKlient('VZP')"_s, u"123456"_s),
            Text(u"NazevPojistovny('XYZ')"_s, QString()),
            Error(u"NazevPojistovny(1)"_s),
            // Wages, premiums and the tax base.
            Floating(u"MesMzda(20000, 80, 160)"_s, 10000),
            Floating(u"MesMzda(20000, 160, 160)"_s, 20000),
            Floating(u"MesMzda(20000, 80, 0)"_s, 0),
            Floating(u"HodMzda(120.5, 7)"_s, 844),
            Floating(u"CalcMesPrumer(0, 20000)"_s, 0),
            Floating(u"CalcDobVHot(100, 300)"_s, 0),
            Floating(u"CalcPriplatek('P', 10, 25, 200)"_s, 500),
            Floating(u"CalcPriplatek('p', 10, 25, 200)"_s, 250),
            Floating(u"ZPCelkem(2008, 3, 10001)"_s, 1351),
            Floating(u"ZPCelkem(2007, 3, 10001)"_s, 1351),
            Floating(u"ZPPodnik(2008, 3, 10001, 451)"_s, 900),
            Floating(u"SPPodnik(2008, 3, 10001)"_s, 2601),
            Floating(u"ParZPPrac(2008, 3)"_s, 4.5),
            Floating(u"UkolMzda(100.5)"_s, 101),
            Floating(u"CalcNahrada(150, 8.5)"_s, 1275),
            Floating(u"CalcUkolPrace(2.5, 3)"_s, 7.5),
            Floating(u"PlanKalKalDny(2008, 3)"_s, 0),
            Error(u"PlanKalKalDny(2008.0, 3)"_s),
            // The March wage of NOV1 is with the VZP.
            Integer(u"CalcZPPocetPrac('VZP', 2008, 3)"_s, 1),
            Text(u"GetNazevDane('S')"_s, u"Srážková daň"_s),
            Text(u"CalcNazevDuchodDruh('1')"_s, u"Starobní"_s),
            Text(u"CalcFullNamePrac('Ing.', 'Jan', 'Novák', 'CSc.')"_s, u"Ing. Jan Novák, CSc."_s),
            Text(u"CalcPrijJmTitHod('Ing.', 'Jan', 'Novák', 'CSc.')"_s, u"Novák Jan, Ing., CSc."_s),
            Text(u"PracovnikID('Novák', 'Jan', ' NOV1 ')"_s, u"Novák Jan (NOV1)"_s),
            Error(u"ZPCelkem(2008, 13, 10001)"_s),
            Error(u"ZPCelkem(2008.0, 3, 10001)"_s),
            Floating(u"CalcZaklDaneRound('Z', 12300)"_s, 12300),
            Floating(u"CalcZaklDaneRound('Z', 12350)"_s, 12400),
            Floating(u"CalcZaklDaneRound('Z', 80)"_s, 80),
            Floating(u"CalcZaklDaneRound('S', 1000.50)"_s, 1000),
            Floating(u"CalcZaklDaneRound('N', 5000)"_s, 0),
            Floating(u"CalcZaklDaneRound('Z', -10)"_s, 0),
            Text(u"MzOb(2008, 3)"_s, u"3.2008"_s),
            // Days of insurance in a month: started on the 10th, left on the 20th.
            Floating(u"CalcELDPKalDny('NOV1', 2008, 3, 31)"_s, 22),
            Floating(u"CalcELDPKalDny('NOV2', 2008, 3, 31)"_s, 20),
            Floating(u"CalcELDPKalDny('NEZNAMY', 2008, 3, 31)"_s, 31),
            // The record sheet's dates: a leap February with no end.
            Text(u"CalcMzELPDDatumDo('', 2008, 2)"_s, u"29.2.2008"_s),
            Text(u"CalcMzELPDDatumDo('20.3.2008', 2008, 3)"_s, u"20.3.2008"_s),
            Text(u"CalcMzELPDDatumOd('10.3.2008', 2008, 3)"_s, u"10.3.2008"_s),
            Text(u"CalcMzELPDDatumOd('10.3.2007', 2008, 1)"_s, u"1.1.2008"_s),
            Error(u"CalcMzELPDDatumOd('', 2008, 0)"_s),
            Integer(u"CalcMzELPDDny('1.2.2008', '29.2.2008')"_s, 29),
            Integer(u"CalcMzELPDDny('', '29.2.2008')"_s, 0),
            Integer(u"CalcPocetKalDnu('1.1.2008', '31.1.2008')"_s, 31),
            Integer(u"CalcPocetKalDnu('31.1.2008', '1.1.2008')"_s, -29),
            Integer(u"CalcPocetKalDnu('', '31.1.2008')"_s, 0),
            Integer(u"CalcPocetPracDnu('8.3.2008', '9.3.2008', false)"_s, 0),
            Integer(u"CalcPocetPracDnu('9.3.2008', '3.3.2008', false)"_s, 0),
            Error(u"CalcPocetPracDnu('3.3.2008', '9.3.2008')"_s),
            Text(u"GetFullNamePrac('NOV1')"_s, u"Ing. Jan Novák"_s),
            Text(u"GetZamestDatumNastupu('NOV1')"_s, u"10.3.2008"_s),
            Text(u"GetZamestDatumUkonceni('NOV1')"_s, QString()),
            Error(u"GetZamestDatumNastupu('NOV1', 'X')"_s),
            Logical(u"DosazenZPZakl('NOV1', 2007, 3)"_s, false),
            Logical(u"DosazenZPZakl('NOV1', 2008, 3)"_s, false),
            // Leave of 20 days less 2 taken in February and 3 in March.
            Floating(u"ZustatekDovolene('NOV1', 2008, 2)"_s, 18),
            Floating(u"ZustatekDovolene('NOV1', 2008, 12)"_s, 15),
            // Every wage row of both employees.
            Floating(u"CalcMzAVGHrubaMzda('', '', '')"_s, 19125),
            Floating(u"CalcMzAVGHrubaMzda('NOV2', '1.3.2008', '')"_s, 18500),
        },
        m_context);
}

TEST_P(PayrollFunctions, MaximumBasesOf2008AndHolidays)
{
    // The yearly maximum of 2008 (1 034 880) is reached by the health base
    // only; before 2008 there is none.
    Update(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008}, {u"ZaklZP"_s, u"ZaklSP"_s},
           {1034880.0, 1034879.0});
    Insert(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s, u"ZaklZP"_s, u"ZaklSP"_s}, {u"NOV1"_s, 2007, 2e6, 2e6});
    // 17.11.2010 is a Wednesday holiday of the shipped calendar.
    data::LoadShippedRegisters(*m_generalLocal, data::TShippedPart::Local);
    ExpectValues(
        {
            Logical(u"DosazenZPZakl('NOV1', 2008, 11)"_s, true),
            Logical(u"DosazenSPZakl('NOV1', 2008, 11)"_s, false),
            Logical(u"DosazenZPZakl('NOV1', 2007, 11)"_s, false),
            Logical(u"DosazenZPZakl('', 2008, 11)"_s, false),
            Integer(u"CalcPocetPracDnu('15.11.2010', '19.11.2010', false)"_s, 4),
            Integer(u"CalcPocetPracDnu('15.11.2010', '19.11.2010', true)"_s, 5),
        },
        m_context);
}

// A module that registers the users' table, open on the company's database.
class TdmUsers : public data::TdmAbs {
public:
    explicit TdmUsers(db::Database& database) : taUsers(&database)
    {
        taUsers.SetName(u"taUsers"_s);
        taUsers.SetTableName(u"GUSR.DB"_s);
        RegisterDataSet(&taUsers);
        Create();
    }
    QString ClassName() const override { return u"TdmUsers"_s; }
    TFTable taUsers;
};

// The template's lookup reads a table of a module by its exact name, and
// never the users' table, whichever module registers it.
TEST_P(PayrollFunctions, LookupRepReadsOnlyWhatAReportMayRead)
{
    TdmUsers users(Company());
    ExpectValues(
        {
            Text(u"LookupRep('dmM', 'taPojist', 'Pojistovna', 'OZP', 'KodZP')"_s, u"207"_s),
            Text(u"LookupRep('dmM', 'taZamest', 'Prac', 'NOV1', 'KrestniJmeno;Prijmeni')"_s, u"Jan;Novák"_s),
            Text(u"LookupRep('DMM', 'taPojist', 'Pojistovna', 'OZP', 'KodZP')"_s, QString()),
            Text(u"LookupRep('dmM', 'taPojist', 'Pojistovna', 'OZP', 'KodZP;Heslo')"_s, QString()),
            Text(u"LookupRep('dmUsers', 'taUsers', 'Jmeno', 'ADMIN', 'Heslo')"_s, QString()),
            Error(u"LookupRep('dmM', 'taPojist', 'Pojistovna', 'OZP')"_s),
        },
        m_context);
}

// An incapacity's arguments: the first day, the type, the row's rate, the
// days inside the period and those before it, a daily base of 1 000.
QString NemDav(const QString& function, const QString& zacNep, const QString& typ, double sazba, const QString& od,
               const QString& do_, double dnyMinMes = 0, double dnyOCR = 0)
{
    return u"%1('%2', 'NOV1', 'N1', '%3', %4, '%5', '%6', 1000, 0, 0, %7, %8, 0, 0)"_s.arg(function, zacNep, typ)
        .arg(sazba)
        .arg(od, do_)
        .arg(dnyMinMes)
        .arg(dnyOCR);
}

// The cases and their sources are those of the payroll's own benefit
// tests: the sickness insurance act of 2007 and of 2008 with the shipped
// yearly parameters; a daily base of 1 000 lies above the second limit.
TEST_P(PayrollFunctions, SicknessBenefitBands)
{
    ExpectValues(
        {
            // 2007: three bands, at most 160 a day for the first three days.
            Floating(NemDav(u"CalcNemDavDav1"_s, u"5.3.2007"_s, u"N"_s, 0, u"5.3.2007"_s, u"24.3.2007"_s), 160),
            Floating(NemDav(u"CalcNemDavDny1"_s, u"5.3.2007"_s, u"N"_s, 0, u"5.3.2007"_s, u"24.3.2007"_s), 3),
            Floating(NemDav(u"CalcNemDavDav3"_s, u"5.3.2007"_s, u"N"_s, 0, u"5.3.2007"_s, u"24.3.2007"_s), 479),
            Floating(NemDav(u"CalcNemDavNDCas3"_s, u"5.3.2007"_s, u"N"_s, 0, u"5.3.2007"_s, u"24.3.2007"_s), 2874),
            Floating(NemDav(u"CalcNemDavDav4"_s, u"5.3.2007"_s, u"N"_s, 0, u"5.3.2007"_s, u"24.3.2007"_s), 0),
            // An incapacity begun on 31.12.2007 stays under the 2007 rules in
            // January; one begun on 1.1.2008 has four bands.
            Floating(NemDav(u"CalcNemDavSazba4"_s, u"31.12.2007"_s, u"N"_s, 0, u"1.1.2008"_s, u"31.1.2008"_s, 1), 0),
            Floating(NemDav(u"CalcNemDavSazba4"_s, u"1.1.2008"_s, u"N"_s, 0, u"1.1.2008"_s, u"31.1.2008"_s), 72),
            // 2008 before 30 June: nothing for the first three days, 60 %
            // of the reduced base 639 to the 30th day.
            Floating(NemDav(u"CalcNemDavVymZak1"_s, u"4.2.2008"_s, u"N"_s, 0, u"4.2.2008"_s, u"29.2.2008"_s), 639),
            Floating(NemDav(u"CalcNemDavDav2"_s, u"4.2.2008"_s, u"N"_s, 0, u"4.2.2008"_s, u"29.2.2008"_s), 384),
            Floating(NemDav(u"CalcNemDavDny2"_s, u"4.2.2008"_s, u"N"_s, 0, u"4.2.2008"_s, u"29.2.2008"_s), 23),
            Floating(NemDav(u"CalcNemDavNDCas2"_s, u"4.2.2008"_s, u"N"_s, 0, u"4.2.2008"_s, u"29.2.2008"_s), 8832),
            Floating(NemDav(u"CalcNemDavDny4"_s, u"4.2.2008"_s, u"N"_s, 0, u"1.4.2008"_s, u"30.4.2008"_s, 57), 27),
            Floating(NemDav(u"CalcNemDavNDCas4"_s, u"4.2.2008"_s, u"N"_s, 0, u"1.4.2008"_s, u"30.4.2008"_s, 57), 12447),
            // Nursing: 9 paid days of a 10-day row at the row's rate.
            Floating(NemDav(u"CalcNemDavDny1"_s, u"10.3.2008"_s, u"O"_s, 60, u"10.3.2008"_s, u"19.3.2008"_s, 0, 9), 9),
            Floating(NemDav(u"CalcNemDavSazba1"_s, u"10.3.2008"_s, u"O"_s, 60, u"10.3.2008"_s, u"19.3.2008"_s, 0, 9),
                     60),
            Floating(NemDav(u"CalcNemDavNDCas1"_s, u"10.3.2008"_s, u"O"_s, 60, u"10.3.2008"_s, u"19.3.2008"_s, 0, 9),
                     3456),
            // Unpaid leave: no benefit, the reduced base still computed.
            Floating(NemDav(u"CalcNemDavDav1"_s, u"10.3.2008"_s, u"E"_s, 0, u"10.3.2008"_s, u"19.3.2008"_s), 0),
            // An empty first day gives zeros; a date that is none, the error.
            Floating(NemDav(u"CalcNemDavDny1"_s, QString(), u"N"_s, 0, u"4.2.2008"_s, u"29.2.2008"_s), 0),
            Error(NemDav(u"CalcNemDavDny1"_s, u"32.1.2008"_s, u"N"_s, 0, u"4.2.2008"_s, u"29.2.2008"_s)),
            Error(u"CalcNemDavDny1('4.2.2008', 'NOV1', 'N1', 'N', 0, '4.2.2008', '29.2.2008', 1000, 0, 0, 0, 0, 0)"_s),
            Error(u"CalcNemDavDny1('4.2.2008', 'NOV1', 'N1', 'N', '0', '4.2.2008', '29.2.2008', 1000, 0, 0, 0, 0, 0, "
                  u"0)"_s),
        },
        m_context);

    // A small organisation pays no benefits itself.
    SetParZpr({u"MalaOrg"_s}, {true});
    TestEvalContext fresh;
    ExpectValues({Floating(NemDav(u"CalcNemDavNDCas2"_s, u"4.2.2008"_s, u"N"_s, 0, u"4.2.2008"_s, u"29.2.2008"_s), 0)},
                 fresh);
}

// A partial first day of 4 of the employee's 8 hours, and maternity.
TEST_P(PayrollFunctions, FirstDayHoursAndMaternity)
{
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"TydUvazHod"_s, u"TydUvazDnu"_s}, {40.0, 5.0});
    const auto hodiny = [](const QString& function, const QString& zacNep, const QString& do_) {
        return u"%1('%2', 'NOV1', 'N1', 'N', 0, '%2', '%3', 1000, 4, 0, 0, 0, 0, 0)"_s.arg(function, zacNep, do_);
    };
    ExpectValues(
        {
            // Before 30 June 2008 half of the first day is off band 1's days.
            Floating(hodiny(u"CalcNemDavDny1"_s, u"4.2.2008"_s, u"13.2.2008"_s), 2.5),
            // From 30 June the band keeps the day and its amount leaves it out.
            Floating(hodiny(u"CalcNemDavDny1"_s, u"7.7.2008"_s, u"16.7.2008"_s), 3),
            Floating(hodiny(u"CalcNemDavNDCas1"_s, u"7.7.2008"_s, u"16.7.2008"_s), 768),
            // Maternity: every day in band 1 at the row's rate.
            Floating(NemDav(u"CalcNemDavDny1"_s, u"15.2.2008"_s, u"P"_s, 69, u"1.3.2008"_s, u"31.3.2008"_s, 15), 31),
            Floating(NemDav(u"CalcNemDavDav1"_s, u"15.2.2008"_s, u"P"_s, 69, u"1.3.2008"_s, u"31.3.2008"_s, 15), 479),
            Floating(NemDav(u"CalcNemDavSazba1"_s, u"15.2.2008"_s, u"P"_s, 69, u"1.3.2008"_s, u"31.3.2008"_s, 15), 69),
        },
        m_context);
}

// Each of the twenty functions returns its output of the payroll's one
// computation, whether the row is computed for it alone or kept for the run.
TEST_P(PayrollFunctions, EachSicknessFunctionIsItsOutputOfTheComputation)
{
    payroll::TNemDavkyVstup v;
    v.TypSkladby = u"N"_s;
    v.ZacNep = QDate(2008, 2, 4);
    v.DatumOd = QDate(2008, 4, 1);
    v.DatumDo = QDate(2008, 4, 30);
    v.DnyMinMes = 57;
    v.PrumDav = 1000;
    const payroll::TNemDavkyVystup out = payroll::ComputeNemocenskeDavky(Company(), false, u"NOV1"_s, v);
    const struct {
        const char16_t* Figure;
        const double* Values;
    } figures[] = {
        {u"Dav", out.Dav}, {u"Dny", out.Dny}, {u"Sazba", out.Sazba}, {u"VymZak", out.VymZak}, {u"NDCas", out.Celkem}};
    TestEvalContext shared;
    for (const auto& f : figures)
        for (int band = 0; band < 4; ++band) {
            const QString expression = NemDav(u"CalcNemDav%1%2"_s.arg(QString::fromUtf16(f.Figure)).arg(band + 1),
                                              u"4.2.2008"_s, u"N"_s, 0, u"1.4.2008"_s, u"30.4.2008"_s, 57);
            TestEvalContext alone;
            ExpectValues({Floating(expression, f.Values[band])}, alone);
            ExpectValues({Floating(expression, f.Values[band])}, shared);
        }
}

PELORN_DATA_BOTH_ENGINES(PayrollFunctions);

}  // namespace
}  // namespace pelorn::reports::functions::test
