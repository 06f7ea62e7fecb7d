// The employer's statutory insurance of a period: the premium and its
// rounding, the base of the period's wages, the print table and the
// shipped report over it.
#include "foundation/FRounding.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMFormulas.h"
#include "payroll/data/QMZakPoj.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrXml.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The worked examples: 1 234 567 at 5 per mille is 6 172.835 before
// rounding; the way stored in the parameters (0 "nahoru", 1 "aritmeticky",
// 2 "dolů", any other value up) decides the rounding. Each case names the
// rule of decree No. 125/1993 Sb. (in its text of 2008) it follows: § 12
// sets the premium as a rate in per mille of the employer's assessment base
// for a calendar quarter, the base being the sum of the employees'
// social-insurance assessment bases; the note under annex No. 2 (the rates by
// the employer's main activity) sets the minimum premium of 100 CZK for a
// calendar quarter. The rate of the cases, 5 per mille, stands for one rate
// of annex No. 2; the rounding of the premium could not be confirmed from a
// public text: those cases keep the user's stored choice and the program's
// default (up).
TEST(ZakPojPremium, RoundsByTheStoredOrderAndWayAndKeepsTheMinimum)
{
    struct Case {
        double Base;
        int Order, StoredWay;
        double Premium;
        const char* Rule;
    };
    const Case cases[] = {
        {1234567, 0, 0, 6173, "§ 12 rate per mille of the base; rounding up to crowns: unconfirmed, the default"},
        {1234567, 0, 2, 6172, "§ 12; rounding down: the user's stored choice, no published rule"},
        {1234567, 0, 1, 6173, "§ 12; arithmetic rounding: the user's stored choice, no published rule"},
        {1234567, -2, 0, 6172.84, "§ 12; up to hellers: the user's stored order, no published rule"},
        {1234567, -1, 2, 6172.8, "§ 12; down to tenths: the user's stored order, no published rule"},
        {1234567, 0, 7, 6173, "a stored way outside 0-2 rounds up: the program's default, unconfirmed"},
        {1234567, 0, -1, 6173, "a stored way outside 0-2 rounds up: the program's default, unconfirmed"},
        {1200000, 0, 0, 6000, "§ 12: a whole product of rate and base is not raised by the rounding"},
        {10000, 0, 0, 100, "annex No. 2, note: 50 CZK is below the minimum premium of 100 CZK a quarter"},
        {0, 0, 0, 100, "annex No. 2, note: the minimum premium of a quarter also without wages"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeUrazovePojisteni(c.Order, ZakPojComputationWay(c.StoredWay), c.Base, 5.0, kZakPojMinimum),
                    c.Premium, 1e-9)
            << c.Base << " " << c.Order << " " << c.StoredWay << " (" << c.Rule << ")";
}

// Decree No. 125/1993 Sb., § 12: the premium is assessed and paid for a
// calendar quarter, so the wizard proposes the last whole quarter.
TEST(ZakPojPremium, TheProposedPeriodIsThePreviousQuarter)
{
    for (const auto& [today, from, to] : {std::tuple{QDate(2009, 3, 20), QDate(2008, 10, 1), QDate(2008, 12, 31)},
                                          std::tuple{QDate(2008, 4, 1), QDate(2008, 1, 1), QDate(2008, 3, 31)},
                                          std::tuple{QDate(2008, 12, 31), QDate(2008, 7, 1), QDate(2008, 9, 30)}}) {
        QDate f, t;
        ProposedZakPojPeriod(today, f, t);
        EXPECT_EQ(f, from) << today.toString().toStdString();
        EXPECT_EQ(t, to) << today.toString().toStdString();
    }
}

class ZakPojData : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The first quarter's wages of February and March and one of April.
        for (const auto& [klic, zaklSP] :
             {std::pair{1, 300000.5}, std::pair{2, 400000.0}, std::pair{3, 234566.5}, std::pair{4, 300000.0}})
            Update(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, {u"ZaklSP"_s}, {zaklSP});
        AddWage(6, u"NOV1"_s, 2008, 4, 20000);
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {6}, {u"ZaklSP"_s}, {99999.0});
    }
};

// Decree No. 125/1993 Sb., § 12: the assessment base is the sum of the
// social-insurance assessment bases (ZaklSP) of the wages of the period;
// the note under annex No. 2 keeps the minimum of 100 CZK for a quarter
// without wages.
TEST_P(ZakPojData, TheBaseIsTheSumOfThePeriodsWages)
{
    const TZakPojVypocet q = ComputeZakPoj(*m_shared, QDate(2008, 1, 1), QDate(2008, 3, 31), 5.0, 0, 0);
    EXPECT_DOUBLE_EQ(q.Zaklad, 1234567.0);
    EXPECT_DOUBLE_EQ(q.Pojistne, 6173.0);
    EXPECT_DOUBLE_EQ(ComputeZakPoj(*m_shared, QDate(2008, 3, 1), QDate(2008, 3, 31), 5.0, 0, 0).Zaklad, 534566.5);
    // A period without wages: base 0, the minimum premium.
    const TZakPojVypocet none = ComputeZakPoj(*m_shared, QDate(2007, 10, 1), QDate(2007, 12, 31), 5.0, 0, 0);
    EXPECT_DOUBLE_EQ(none.Zaklad, 0.0);
    EXPECT_DOUBLE_EQ(none.Pojistne, 100.0);
    // The quarter with the stored way "dolů".
    const TZakPojVypocet q1 = ComputeZakPoj(*m_shared, QDate(2008, 1, 1), QDate(2008, 3, 31), 5.0, 0, 2);
    EXPECT_EQ(q1.Zpusob, 0);
    EXPECT_DOUBLE_EQ(q1.Pojistne, 6172.0);
}

TEST_P(ZakPojData, ThePrintTableHoldsOneComputationAndTheReportShowsIt)
{
    TZakPojVypocet v = ComputeZakPoj(*m_shared, QDate(2008, 1, 1), QDate(2008, 3, 31), 5.0, -2, 0);
    // An earlier computation's row does not stay.
    FillZakPojTable(*m_shared, ComputeZakPoj(*m_shared, QDate(2007, 10, 1), QDate(2007, 12, 31), 5.0, 0, 0));
    FillZakPojTable(*m_shared, v);
    const QString table = m_shared->requireTable(QString::fromLatin1(kZakPojTable));
    EXPECT_EQ(m_shared->rowCount(table), 1);
    const auto value = [&](const QString& field) {
        return m_shared->scalar(db::SqlBuilder(u"select "_s).ident(field).raw(u" from "_s).ident(table));
    };
    EXPECT_DOUBLE_EQ(value(u"Zaklad"_s).toDouble(), 1234567.0);
    EXPECT_DOUBLE_EQ(value(u"SazbaPoj"_s).toDouble(), 5.0);
    EXPECT_NEAR(value(u"Pojistne"_s).toDouble(), 6172.84, 1e-9);
    EXPECT_DOUBLE_EQ(value(u"MinPojistne"_s).toDouble(), 100.0);
    EXPECT_EQ(value(u"ZaokrouhleniM"_s).toString(), u"haléře"_s);
    EXPECT_EQ(value(u"ZpusZaokr"_s).toString(), u"nahoru"_s);
    EXPECT_EQ(value(u"DatumOd"_s).toDate(), QDate(2008, 1, 1));
    EXPECT_EQ(value(u"DatumDo"_s).toDate(), QDate(2008, 3, 31));

    // The shipped template over the table.
    reports::SetReportsRootDir(QStringLiteral(PELORN_SHIPPED_REPORTS));
    reports::TReportRec report(u"ZakPoj.QR2"_s, nullptr);
    report.BeginPrepare();
    PrepareZakPojReport(report, *m_shared, v);
    EXPECT_EQ(report.Run().TemplateFile, QStringLiteral(PELORN_SHIPPED_REPORTS "/Mzdy/ZakPoj.QR2"));
    reports::qr::TQrReport t = reports::qr::LoadTemplateFile(report.Run().TemplateFile);
    reports::qr::AfterReportLoaded(report, t);
    reports::qr::TQrDataSources sources;
    reports::qr::AddRunDataSources(report, sources);
    const std::vector<reports::qr::TQrPage> pages =
        reports::qr::LayoutReport(t, reports::qr::test::Measurer(), sources);
    ASSERT_EQ(pages.size(), 1u);
    const QString text = pages.front().PlainText().replace(QChar(0x00A0), u' ');
    for (const QString& expected : {u"Výpočet zákonného pojištění"_s, u"1 234 567,00"_s, u"5,000"_s, u"6 172,84"_s,
                                    u"100,00"_s, u"haléře"_s, u"nahoru"_s, u"01.01.2008"_s, u"31.03.2008"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    report.EndPrepare();
    reports::SetReportsRootDir(QString());
}

PELORN_DATA_BOTH_ENGINES(ZakPojData);

}  // namespace
}  // namespace pelorn::payroll::test
