// The depreciation rates a new installation ships, on both engines: every
// group of the income tax act in force in 2007 (with the four-year group 1a
// of 2005 to 2007) and from 1 January 2008 is
// found for a date of those years, and its rates and coefficients make
// plans that last the group's period and write the whole price off. The
// Part's worked example of group 2 comes out of the shipped rows.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJPlans.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "foundation/FRounding.h"

#include <gtest/gtest.h>

#include <numeric>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The shipped rates, no year applied and no appreciation.
class TShippedRates : public TPlanData {
public:
    bool Rates(const QString& skupina, int zvyseni, const QDate& datum, data::TOdpSazby& out) override
    {
        return data::GetOdpSazby(skupina, zvyseni, datum, out);
    }
    double TechZhodVRoce(int) override { return 0; }
    double OdpisyVRoce(int) override { return 0; }
};

class ShippedRates : public AssetsTest {
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
    }
    std::vector<double> Plan(const QString& skupina, const QString& zpusob, double cena, const QDate& zarazeni)
    {
        TPlanInput input;
        input.InvCislo = u"M1"_s;
        input.OdpisovaSkupina = skupina;
        input.Zpusob = zpusob;
        input.VstupniCena = cena;
        input.DatumZarazeni = zarazeni;
        TShippedRates rates;
        const TPlanResult plan = CalcPlanOdpisu(input, rates);
        EXPECT_FALSE(plan.Refusal) << plan.Refusal.Message().toStdString();
        return plan.Amounts;
    }
};

TEST_P(ShippedRates, EveryGroupOf2007And2008WritesThePriceOffInItsPeriod)
{
    const int periods[] = {3, 5, 10, 20, 30, 50};
    for (const QDate& zarazeni : {QDate(2007, 6, 30), QDate(2008, 3, 1)}) {
        for (int g = 1; g <= 6; ++g) {
            const QString skupina = QString::number(g);
            SCOPED_TRACE(skupina.toStdString() + " " + zarazeni.toString(Qt::ISODate).toStdString());
            data::TOdpSazby row;
            ASSERT_TRUE(data::GetOdpSazby(skupina, 0, zarazeni, row));
            EXPECT_EQ(row.DobaOdepisovani, periods[g - 1]);
            EXPECT_EQ(row.Nazev, u"Odpisová skupina "_s + skupina);
            for (const QString& zpusob : {u"R"_s, u"Z"_s}) {
                const std::vector<double> plan = Plan(skupina, zpusob, 1000000, zarazeni);
                EXPECT_EQ(static_cast<int>(plan.size()), periods[g - 1]) << zpusob.toStdString();
                EXPECT_DOUBLE_EQ(RoundEx(-2, std::accumulate(plan.begin(), plan.end(), 0.0)), 1000000)
                    << zpusob.toStdString();
            }
        }
    }
    // Group 1a: four years, in the act from 2005 to 2007.
    data::TOdpSazby row1a;
    ASSERT_TRUE(data::GetOdpSazby(u"1a"_s, 0, QDate(2007, 9, 1), row1a));
    EXPECT_EQ(row1a.DobaOdepisovani, 4);
    for (const QString& zpusob : {u"R"_s, u"Z"_s}) {
        const std::vector<double> plan = Plan(u"1a"_s, zpusob, 1000000, QDate(2007, 9, 1));
        EXPECT_EQ(plan.size(), 4u) << zpusob.toStdString();
        EXPECT_DOUBLE_EQ(RoundEx(-2, std::accumulate(plan.begin(), plan.end(), 0.0)), 1000000) << zpusob.toStdString();
    }
    // A card placed in 1a keeps its group's rates in the years after 2007.
    ASSERT_TRUE(data::GetOdpSazby(u"1a"_s, 0, QDate(2009, 1, 1), row1a));
    EXPECT_DOUBLE_EQ(row1a.SazbaDalsiRoky, 28.6);
    // Before 2007 no shipped row applies.
    data::TOdpSazby none;
    EXPECT_FALSE(data::GetOdpSazby(u"1"_s, 0, QDate(2006, 12, 31), none));
}

TEST_P(ShippedRates, TheWorkedExampleOfGroup2ComesOutOfTheShippedRows)
{
    EXPECT_EQ(Plan(u"2"_s, u"R"_s, 100001, QDate(2008, 4, 15)),
              (std::vector<double>{11001, 22251, 22251, 22251, 22247}));
    EXPECT_EQ(Plan(u"2"_s, u"Z"_s, 100000, QDate(2008, 4, 15)),
              (std::vector<double>{20000, 32000, 24000, 16000, 8000}));
}

PELORN_DATA_BOTH_ENGINES(ShippedRates);

}  // namespace
}  // namespace pelorn::assets::test
