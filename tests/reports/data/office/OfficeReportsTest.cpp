// The reports of the office agenda: the meter readings with their amounts
// per reading, type, date and month, and the trips of the vehicle log,
// each narrowed by the code selected in its window.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/tables/MakeTables.h"
#include "platform/dataset/TDataSet.h"
#include "reports/data/office/QRepOffice.h"

#include <QDate>

namespace pelorn::reports::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using cashjournal::test::JoinedRows;
using cashjournal::test::RowsText;
using documents::test::DocumentReportsTest;

class OfficeReports : public DocumentReportsTest {
protected:
    QString MoreSharedTablesKey() const override { return u"CJK"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        DocumentReportsTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesK(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const auto& [code, name, unit] : {std::tuple{"E", "Elektřina", "kWh"}, std::tuple{"V", "Voda", "m3"}})
            Insert(u"KTYPYSP.DB"_s, {u"Spotreba"_s, u"Nazev"_s, u"Jednotka"_s},
                   {QString::fromLatin1(code), QString::fromUtf8(name), QString::fromLatin1(unit)});
        // E in March twice (one without reduced tariff, with an advance
        // above its amount), E in April, V in March.
        const std::tuple<const char*, QDate, double, double, double, double, double, double, double, double>
            readings[] = {
                {"E", {2008, 3, 10}, 100, 150, 0, 0, 4.0, 2.0, 50.0, 300.0},
                {"E", {2008, 3, 31}, 150, 160, 20, 30, 4.0, 2.0, 50.0, 100.0},
                {"E", {2008, 4, 30}, 160, 170, 30, 30, 4.0, 2.0, 0.0, 0.0},
                {"V", {2008, 3, 10}, 10, 12, 0, 0, 30.5, 0.0, 10.0, 60.0},
            };
        for (const auto& [code, datum, poc, kon, pocS, konS, sazba, sazbaS, pausal, zaloha] : readings)
            Insert(u"KSPOTREB.DB"_s,
                   {u"Spotreba"_s, u"Datum"_s, u"PocStav"_s, u"KonStav"_s, u"PocStavSnizena"_s, u"KonStavSnizena"_s,
                    u"Sazba"_s, u"SazbaSnizena"_s, u"Pausal"_s, u"Zaloha"_s},
                   {QString::fromLatin1(code), datum, poc, kon, pocS, konS, sazba, sazbaS, pausal, zaloha});
    }
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields)
    {
        return RunReport(type, routine, fields, u"Kancelar"_s);
    }
};

// Amount = used * rate + used reduced * reduced rate + flat charge; the
// difference is the advance minus the amount; a type selected in the
// window narrows every report but the totals per type; the months sum both
// readings of March, with the month's first day as a date.
TEST_P(OfficeReports, ConsumptionPerReadingTypeDateAndMonth)
{
    EXPECT_EQ(Run(kSpotrebyListType, PrepareSpotrebyList,
                  {u"Spotreba"_s, u"NazevSpotreby"_s, u"Datum"_s, u"Spotrebovano"_s, u"SpotrebovanoSnizena"_s,
                   u"Jednotka"_s, u"CelkovaCastka"_s, u"Rozdil"_s}),
              JoinedRows({u"E|Elektřina|10.3.2008|50.00|0.00|kWh|250.00|50.00"_s,
                          u"E|Elektřina|31.3.2008|10.00|10.00|kWh|110.00|-10.00"_s,
                          u"E|Elektřina|30.4.2008|10.00|0.00|kWh|40.00|-40.00"_s,
                          u"V|Voda|10.3.2008|2.00|0.00|m3|71.00|-11.00"_s}));
    SelectWindowSeries(u"fmKSpotreby"_s, u"E"_s);
    EXPECT_EQ(Run(kSpotrebyTotalsType, PrepareSpotrebyTotals, {u"Spotreba"_s, u"NazevSpotreby"_s, u"CelkovaCastka"_s}),
              JoinedRows({u"E|Elektřina|400.00"_s, u"V|Voda|71.00"_s}));
    EXPECT_EQ(Run(kSpotrebyByDateType, PrepareSpotrebyByDate, {u"Datum"_s, u"CelkovaCastka"_s, u"Zalohy"_s}),
              JoinedRows({u"10.3.2008|250.00|300.00"_s, u"31.3.2008|110.00|100.00"_s, u"30.4.2008|40.00|0.00"_s}));
    EXPECT_EQ(m_info.Description, u"\r\nSpotřeba - E "_s);
    EXPECT_EQ(
        Run(kSpotrebyByMonthType, PrepareSpotrebyByMonth, {u"DenMesRok"_s, u"MesRok"_s, u"Celkem"_s, u"Zalohy"_s}),
        JoinedRows({u"1.3.2008|03/2008|360.00|400.00"_s, u"1.4.2008|04/2008|40.00|0.00"_s}));
    SetWindowNavigLookup(nullptr);
    EXPECT_EQ(Run(kSpotrebyByMonthType, PrepareSpotrebyByMonth, {u"MesRok"_s, u"Celkem"_s, u"Zalohy"_s}),
              JoinedRows({u"03/2008|431.00|460.00"_s, u"04/2008|40.00|0.00"_s}));
}

// The business and the private trips add up to the whole log: an unset
// flag is a business trip; the selected vehicle narrows them all.
TEST_P(OfficeReports, TripsBusinessAndPrivateMakeTheWholeLog)
{
    for (const char* vozidlo : {"AU1", "AU2"})
        Insert(u"KAUTA.DB"_s, {u"Vozidlo"_s, u"Nazev"_s}, {QString::fromLatin1(vozidlo), u"Auto"_s});
    const std::tuple<const char*, int, QDate, int, QVariant> trips[] = {
        {"AU1", 1, {2008, 5, 2}, 120, true},
        {"AU1", 2, {2008, 5, 2}, 100, false},
        {"AU1", 3, {2008, 5, 3}, 150, QVariant()},
        {"AU2", 1, {2008, 5, 1}, 10, false},
    };
    for (const auto& [vozidlo, klic, datum, tachometr, soukrome] : trips)
        Insert(u"KJIZDY.DB"_s, {u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"KonStavTachometru"_s, u"Soukrome"_s},
               {QString::fromLatin1(vozidlo), klic, datum, tachometr, soukrome});
    const QStringList fields = {u"Vozidlo"_s, u"Klic"_s};
    EXPECT_EQ(Run(kJizdyListType, PrepareJizdyList, fields),
              JoinedRows({u"AU1|2"_s, u"AU1|1"_s, u"AU1|3"_s, u"AU2|1"_s}));
    EXPECT_EQ(Run(kJizdyBusinessType, PrepareJizdyBusiness, fields), JoinedRows({u"AU1|2"_s, u"AU1|3"_s, u"AU2|1"_s}));
    EXPECT_EQ(Run(kJizdyPrivateType, PrepareJizdyPrivate, fields), JoinedRows({u"AU1|1"_s}));
    SelectWindowSeries(u"fmKJizdy"_s, u"AU2"_s);
    EXPECT_EQ(Run(kJizdyBusinessType, PrepareJizdyBusiness, fields), JoinedRows({u"AU2|1"_s}));
    EXPECT_EQ(m_info.Description, u"\r\nVozidlo - AU2 "_s);
}

PELORN_DATA_BOTH_ENGINES(OfficeReports);

}  // namespace
}  // namespace pelorn::reports::office::test
