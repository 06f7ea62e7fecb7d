// The payroll's report functions evaluated as a template evaluates them, over
// a small payroll with the yearly parameters the program ships, on both
// engines: each gives what the payroll's own routine computes.
#include "FunctionsTestSupport.h"

#include "data/DAbs.h"
#include "data/QGShippedRegisters.h"
#include "foundation/FDBTable.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrXml.h"
#include "reports/render/QqrRender.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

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
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"O'BRIEN"_s}, {u"DatumNastupu"_s, u"DatumUkonceni"_s},
           {QDate(2008, 3, 10), QDate(2008, 3, 20)});
    Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"VZP"_s}, {u"Klient"_s}, {u"123456"_s});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"DovolenaD"_s}, {2.0});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"DovolenaD"_s}, {3.0});
    // February 2008 in the planning calendar; March is left out.
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"PracDny"_s}, {2008, 2, 29.0, 21.0});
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
            Floating(u"PlanKalKalDny(2008, 2)"_s, 29),
            // Unpaid leave: the minimum health base of 2008 (8 000) for each
            // of the days, over the month's 29 calendar days, rounded to
            // whole crowns: 10 days 2 758.62, 2.5 days 689.66.
            Floating(u"NVZakl(2008, 2, 10)"_s, 2759),
            Floating(u"NVZakl(2008, 2, 2.5)"_s, 690),
            Floating(u"NVZakl(2008, 2, 29)"_s, 8000),
            Floating(u"NVZakl(2008, 2, 0)"_s, 0),
            Floating(u"NVZakl(2008, 2, -3)"_s, 0),
            Floating(u"NVZakl(2008, 3, 10)"_s, 0),
            Error(u"NVZakl(2008, 13, 10)"_s),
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
            Floating(u"CalcZaklDaneRound('Z', 100)"_s, 100),
            Floating(u"CalcZaklDaneRound('Z', 80)"_s, 80),
            Floating(u"CalcZaklDaneRound('S', 1000.50)"_s, 1000),
            Floating(u"CalcZaklDaneRound('N', 5000)"_s, 0),
            Floating(u"CalcZaklDaneRound('Z', -10)"_s, 0),
            Text(u"MzOb(2008, 3)"_s, u"3.2008"_s),
            // Days of insurance in a month: started on the 10th, left on the 20th.
            Floating(u"CalcELDPKalDny('NOV1', 2008, 3, 31)"_s, 22),
            Floating(u"CalcELDPKalDny('NOV2', 2008, 3, 31)"_s, 20),
            Floating(u"CalcELDPKalDny('O''BRIEN', 2008, 3, 31)"_s, 11),
            Floating(u"CalcELDPKalDny('O''BRIEN', 2008, 4, 30)"_s, 30),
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

    // A pay day of two digits is written as it stands (in another run: a
    // run keeps what it read).
    SetParZpr({u"DenVyplaty"_s}, {15});
    TestEvalContext nextRun;
    ExpectValues({Text(u"DenVyplaty"_s, u"15"_s)}, nextRun);
}

// A list that asks for the names of many employees in one run reads the
// register's column whole after its first keys: every text stays the one
// the payroll's own lookup gives, for keys asked before and after, a key in
// another case, an empty key, a key no employee has and a null surname.
TEST_P(PayrollFunctions, NamesOfManyEmployeesInOneRun)
{
    for (int n = 1; n <= 100; ++n)
        Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"Prijmeni"_s, u"Titul"_s},
               {u"H%1"_s.arg(n, 3, 10, QChar(u'0')), u"Příjmení %1"_s.arg(n), n % 3 ? QVariant(u"Bc."_s) : QVariant()});
    // The first keys are read a row each, the later ones from the column.
    QStringList keys;
    for (int n = 1; n <= 100; ++n)
        keys << u"H%1"_s.arg(n, 3, 10, QChar(u'0'));
    keys << u"NOV1"_s << u"nov1"_s << QString() << u"NIKDO"_s << u"O'BRIEN"_s << u"NOV2"_s;
    TestEvalContext run;
    for (const auto& [function, lookup] : {std::pair{u"GetZamestPrijmeni"_s, &payroll::GetZamestPrijmeni},
                                           std::pair{u"GetZamestTitul"_s, &payroll::GetZamestTitul}}) {
        for (const QString& key : keys) {
            SCOPED_TRACE((function + u" "_s + key).toStdString());
            const qr::TQrValue value =
                Evaluate(u"%1('%2')"_s.arg(function, QString(key).replace(u"'"_s, u"''"_s)), run);
            ASSERT_FALSE(value.IsError());
            EXPECT_EQ(value.Text, lookup(Company(), key));
        }
    }
    EXPECT_EQ(Evaluate(u"GetZamestPrijmeni('H050')"_s, run).Text, u"Příjmení 50"_s);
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
            // A type the payroll pays no benefit for: every band is 0, its
            // base too, as in the payroll's absence rows.
            Floating(NemDav(u"CalcNemDavDav1"_s, u"10.3.2008"_s, u"E"_s, 0, u"10.3.2008"_s, u"19.3.2008"_s), 0),
            Floating(NemDav(u"CalcNemDavVymZak1"_s, u"10.3.2008"_s, u"E"_s, 0, u"10.3.2008"_s, u"19.3.2008"_s), 0),
            Floating(NemDav(u"CalcNemDavDny1"_s, u"10.3.2008"_s, u"E"_s, 0, u"10.3.2008"_s, u"19.3.2008"_s), 0),
            // Maternity leave of another kind counts its base unreduced up
            // to the first limit (550 + 60 % of 240 = 694) and pays nothing.
            Floating(NemDav(u"CalcNemDavVymZak1"_s, u"10.3.2008"_s, u"M"_s, 0, u"10.3.2008"_s, u"19.3.2008"_s), 694),
            Floating(NemDav(u"CalcNemDavNDCas1"_s, u"10.3.2008"_s, u"M"_s, 0, u"10.3.2008"_s, u"19.3.2008"_s), 0),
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

    // Rows asked for in turn in one run: each keeps its own outputs.
    payroll::TNemDavkyVstup v2007 = v;
    v2007.ZacNep = QDate(2007, 3, 5);
    v2007.DatumOd = v2007.ZacNep;
    v2007.DatumDo = QDate(2007, 3, 24);
    v2007.DnyMinMes = 0;
    const payroll::TNemDavkyVystup out2007 = payroll::ComputeNemocenskeDavky(Company(), false, u"NOV1"_s, v2007);
    ASSERT_NE(out2007.Celkem[0], out.Celkem[0]);
    for (int round = 0; round < 2; ++round)
        for (int band = 0; band < 3; ++band)
            ExpectValues(
                {
                    Floating(NemDav(u"CalcNemDavNDCas%1"_s.arg(band + 1), u"5.3.2007"_s, u"N"_s, 0, u"5.3.2007"_s,
                                    u"24.3.2007"_s),
                             out2007.Celkem[band]),
                    Floating(NemDav(u"CalcNemDavNDCas%1"_s.arg(band + 1), u"4.2.2008"_s, u"N"_s, 0, u"1.4.2008"_s,
                                    u"30.4.2008"_s, 57),
                             out.Celkem[band]),
                },
                shared);
}

// A template of payslip rows of March and one absence row, printed to PDF
// and read back as text: the names with their diacritics, the period, the
// insurer and the amounts in Czech format, each computed by the payroll.
TEST_P(PayrollFunctions, PayslipsAndAbsencePrintedToPdf)
{
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"Titul"_s}, {u"Ing."_s});
    AddWage(5, u"O'BRIEN"_s, 2008, 3, 7547);
    const QStringList wage = {u"HodTarif"_s, u"OdpracovaneH"_s, u"ZaklZP"_s, u"TypDan"_s, u"ZaklDan"_s};
    // 120.50 × 160 h; 13.5 % of 20 000; the advance tax's base up to hundreds.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, wage, {120.5, 160.0, 20000.0, u"Z"_s, 26750.4});
    // 115.63 × 160 h = 18 500.80; 2 497.50 up to 2 498; 24 790 up to 24 800.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {4}, wage, {115.63, 160.0, 18500.0, u"Z"_s, 24790.0});
    // 93.75 × 80.5 h = 7 546.875; 1 018.85 up to 1 019; the withholding
    // tax's base down to whole crowns.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {5}, wage, {93.75, 80.5, 7547.0, u"S"_s, 4999.5});
    // A sickness of 14 days of NOV2 begun on Monday 8 September 2008. The
    // sickness insurance act in its wording from 1 September 2008 with the
    // yearly parameters the program ships: the daily base of 1 000 reduced
    // to 90 % of 550 + 60 % of the 240 up to 790 = 639; days 1 to 3 at 25 %
    // (159.75 up to 160 a day, 480), days 4 to 14 at 60 % (383.40 up to
    // 384 a day, 11 days 4 224).
    AddWage(6, u"NOV2"_s, 2008, 9, 18500);
    Insert(u"MNEODPR.DB"_s,
           {u"Klic"_s, u"KlicMzdy"_s, u"ZacNep"_s, u"DatumOd"_s, u"DatumDo"_s, u"Skladba"_s, u"TypSkladby"_s,
            u"PrumDav"_s},
           {2, 6, QDate(2008, 9, 8), QDate(2008, 9, 8), QDate(2008, 9, 21), u"N1"_s, u"N"_s, 1000.0});

    db::Database& company = Company();
    const auto table = [&company](const QString& name) { return db::quoteIdentifier(company.requireTable(name)); };
    const auto field = [](const QString& name) { return db::quoteIdentifier(name); };
    dataset::TQuery mzdy(&company);
    mzdy.SetName(u"Mzdy"_s);
    mzdy.SetSQL(u"select * from %1 where %2 = :Rok and %3 = :Mesic order by %4"_s.arg(
        table(u"MMZDY.DB"_s), field(u"Rok"_s), field(u"Mesic"_s), field(u"Prac"_s)));
    mzdy.ParamByName(u"Rok"_s).SetAsInteger(2008);
    mzdy.ParamByName(u"Mesic"_s).SetAsInteger(3);
    mzdy.Open();
    dataset::TQuery nepritomnost(&company);
    nepritomnost.SetName(u"Nepritomnost"_s);
    nepritomnost.SetSQL(u"select n.*, m.%1 from %2 n join %3 m on m.%4 = n.%5 where n.%4 = :Klic"_s.arg(
        field(u"Prac"_s), table(u"MNEODPR.DB"_s), table(u"MMZDY.DB"_s), field(u"Klic"_s), field(u"KlicMzdy"_s)));
    nepritomnost.ParamByName(u"Klic"_s).SetAsInteger(2);
    nepritomnost.Open();

    qr::TQrReport report = qr::LoadTemplateFile(QStringLiteral(PELORN_FUNCTIONS_TEST_DIR "/VyplatniPasky.qr2"));
    qr::TQrDataSources sources;
    sources.Add(u"Mzdy"_s, &mzdy);
    sources.Add(u"Nepritomnost"_s, &nepritomnost);
    qr::TQrLayout layout(report, qr::test::Measurer(), sources);
    layout.RunToEnd();
    EXPECT_TRUE(layout.UnknownFunctions().isEmpty()) << layout.UnknownFunctions().join(u", "_s).toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"pasky.pdf"_s);
    ASSERT_TRUE(qr::WritePdf(layout.Pages(), pdf, report.Title));
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    QStringList printed;
    for (const QString& line : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\n'))
        if (!line.trimmed().isEmpty())
            printed << line.simplified();
    EXPECT_EQ(printed, (QStringList{
                           u"Výplatní pásky"_s,
                           u"Ing. Jan Novák 3.2008 Všeobecná zdravotní pojišťovna 19 280,00 2 700,00 26 800,00"_s,
                           u"Jana Nováková 3.2008 Oborová zdravotní pojišťovna 18 501,00 2 498,00 24 800,00"_s,
                           u"Patrick O'Brien 3.2008 Všeobecná zdravotní pojišťovna 7 547,00 1 019,00 4 999,00"_s,
                           u"Jana Nováková 8.9.2008 21.9.2008 3 480,00 4 224,00"_s,
                       }));
}

PELORN_DATA_BOTH_ENGINES(PayrollFunctions);

}  // namespace
}  // namespace pelorn::reports::functions::test
