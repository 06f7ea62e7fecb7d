// The payroll's shared small routines: quarters, progress steps, name and
// birth-number texts, bank data checks, the largest numeric personal
// number and the leave left.
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMShared.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

TEST(PayrollShared, PreviousQuarter)
{
    const QDate unset(1999, 9, 9);
    const struct {
        int rok, mesic;
        QDate from, to;
    } cases[] = {
        {2008, 2, QDate(2007, 10, 1), QDate(2007, 12, 31)},  {2008, 1, QDate(2007, 10, 1), QDate(2007, 12, 31)},
        {2008, 4, QDate(2008, 1, 1), QDate(2008, 3, 31)},    {2008, 9, QDate(2008, 4, 1), QDate(2008, 6, 30)},
        {2008, 12, QDate(2008, 7, 1), QDate(2008, 9, 30)},   {2008, 13, unset, unset},
        {2008, 0, unset, unset},
    };
    for (const auto& c : cases) {
        QDate from = unset, to = unset;
        PreviousQuarterRange(c.rok, c.mesic, from, to);
        EXPECT_EQ(from, c.from) << c.mesic;
        EXPECT_EQ(to, c.to) << c.mesic;
    }
}

TEST(PayrollShared, ProgressSteps)
{
    const std::pair<int, int> cases[] = {{0, 1}, {49, 1}, {50, 5}, {99, 5}, {100, 10}, {499, 10}, {500, 30}};
    for (const auto& [count, step] : cases)
        EXPECT_EQ(ProgressStep(count), step) << count;
}

TEST(PayrollShared, NameTexts)
{
    const struct {
        QString text, before, after;
    } blanks[] = {
        {u"Nová 12"_s, u"Nová"_s, u"12"_s},
        {u"Na Příkopě 12a"_s, u"Na Příkopě"_s, u"12a"_s},
        {u"Nová"_s, QString(), u"Nová"_s},
        {QString(), QString(), QString()},
    };
    for (const auto& c : blanks) {
        EXPECT_EQ(TextBeforeLastBlank(c.text), c.before) << c.text.toStdString();
        EXPECT_EQ(TextAfterLastBlank(c.text), c.after) << c.text.toStdString();
    }

    const std::pair<QString, bool> surnames[] = {
        {u"Nováková"_s, true}, {u"NOVÁKOVÁ"_s, true}, {u"Novák"_s, false}, {u"Á "_s, false}, {QString(), false}};
    for (const auto& [surname, female] : surnames)
        EXPECT_EQ(IsFemaleSurname(surname), female) << surname.toStdString();

    const std::pair<QString, bool> numbers[] = {
        {u"7055101234"_s, true}, {u"7062101234"_s, true}, {u"7001011234"_s, false}, {u"70"_s, false}};
    for (const auto& [rc, female] : numbers)
        EXPECT_EQ(IsRodneCisloZena(rc), female) << rc.toStdString();

    const struct {
        QString titul, jmeno, prijmeni, za, expected;
    } names[] = {
        {u"Ing."_s, u"Jan"_s, u"Novák"_s, u"CSc."_s, u"Novák Jan, Ing., CSc."_s},
        {QString(), u"Jan"_s, u"Novák"_s, QString(), u"Novák Jan"_s},
        {QString(), QString(), u"Novák"_s, u"Ph.D."_s, u"Novák, Ph.D."_s},
    };
    for (const auto& c : names)
        EXPECT_EQ(FormatNameSurnameFirst(c.titul, c.jmeno, c.prijmeni, c.za), c.expected);
}

// Bank accounts by the published rule: the prefix and the number each
// weighted on its own. "1-1009" passes only when both are read as one
// digit string.
TEST(PayrollShared, BankAccounts)
{
    const std::pair<QString, bool> cases[] = {
        {QString(), false},          {u"----------"_s, false},   {u"19-2000145399"_s, false},
        {u"2000145399"_s, false},     {u"000019-2000145399"_s, false}, {u"19-2000145398"_s, true},
        {u"18-2000145399"_s, true},   {u"1-1009"_s, true},        {u"19-20001453AB"_s, true},
    };
    for (const auto& [account, invalid] : cases)
        EXPECT_EQ(IsBankAccountInvalid(account), invalid) << account.toStdString();
}

TEST(PayrollShared, PostingRowsWithoutPartnerBankOrSymbols)
{
    EXPECT_TRUE(PostingRowHasNoPartner(1000));
    EXPECT_FALSE(PostingRowHasNoPartner(1050));
    EXPECT_TRUE(PostingRowHasNoBankAccount(3040));
    EXPECT_FALSE(PostingRowHasNoBankAccount(3090));
    EXPECT_TRUE(PostingRowHasNoSymbols(3050));
    EXPECT_FALSE(PostingRowHasNoSymbols(3040));
}

class PayrollSharedData : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FillCompany();
    }
    db::Database& Company() { return m_payroll->SharedDb(); }
};

TEST_P(PayrollSharedData, BankCodesFromTheRegisterOfBanks)
{
    m_generalLocal->exec(SqlBuilder::insert(m_generalLocal->requireTable(u"GBANKY.DB"_s), {u"Kod"_s, u"Nazev"_s},
                                            {u"0800"_s, u"Česká spořitelna"_s}));
    const struct {
        QString account, code;
        bool invalid;
    } cases[] = {
        {u"19-2000145399"_s, u"0800"_s, false},
        {u"19-2000145399"_s, QString(), true},  // an account needs its bank
        {QString(), QString(), false},
        {u"19-2000145399"_s, u"9999"_s, true},  // no such bank
        {QString(), u"9999"_s, true},
        {u"-------"_s, u"----"_s, false},  // fields that do not apply
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBankCodeInvalid(c.account, c.code), c.invalid)
            << c.account.toStdString() << "/" << c.code.toStdString();
}

TEST_P(PayrollSharedData, LargestNumericPersonalNumber)
{
    EXPECT_DOUBLE_EQ(MaxIntegerFieldValue(Company(), u"MZAMEST.DB"_s, u"Prac"_s), 0);  // NOV1, NOV2, O'BRIEN
    for (const QString& prac : {u"0099"_s, u"105"_s, u"12A"_s, u"-300"_s, u" 7 "_s})
        Insert(u"MZAMEST.DB"_s, {u"Prac"_s}, {prac});
    EXPECT_DOUBLE_EQ(MaxIntegerFieldValue(Company(), u"MZAMEST.DB"_s, u"Prac"_s), 105);
}

TEST_P(PayrollSharedData, LeaveLeftInAMonth)
{
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MDOVOL.DB"_s), {u"ZMinRoku"_s}, {2.5},
                                      SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008})));
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MMZDY.DB"_s), {u"DovolenaD"_s}, {3.0},
                                      SqlBuilder::equals({u"Prac"_s}, {u"NOV1"_s})));
    AddWage(9, u"NOV1"_s, 2007, 12, 20000);  // another year
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MMZDY.DB"_s), {u"DovolenaD"_s}, {5.0},
                                      SqlBuilder::equals({u"Klic"_s}, {9})));
    const struct {
        QString prac;
        int mesic;
        double left;
    } cases[] = {
        {u"NOV1"_s, 1, 22.5}, {u"NOV1"_s, 2, 19.5}, {u"NOV1"_s, 12, 16.5}, {u"O'BRIEN"_s, 12, 20}, {u"NIKDO"_s, 12, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RemainingLeave(Company(), c.prac, 2008, c.mesic), c.left)
            << c.prac.toStdString() << " " << c.mesic;
}

PELORN_DATA_BOTH_ENGINES(PayrollSharedData);

}  // namespace
}  // namespace pelorn::payroll::test
