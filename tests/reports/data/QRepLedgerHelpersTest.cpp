/*
 * Checks the texts a report takes from the open ledger: the name of a synthetic account, the names
 * of the VAT columns and the balance or result kind of an account. It also checks how a database
 * name from a description file leads to a database of the open company. The fixture fills the
 * chart of accounts and the column table; the plain TEST cases run without it and so show the
 * answers when no ledger is open.
 */
#include "ledger/data/LedgerTestSupport.h"
#include "data/QDb.h"
#include "ledger/data/DataModLRozvrh.h"
#include "reports/data/QRepLedgerHelpers.h"
#include "reports/data/QRepRun.h"

using namespace pelorn;
using namespace pelorn::reports;
using namespace Qt::Literals::StringLiterals;

namespace {

class ReportLedgerTexts : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The synthetic account is padded with three blanks to the six characters of an analytic
        // account such as 311100.
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"311   "_s, u"Odběratelé"_s});
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"311100"_s, u"Odběratelé tuzemsko"_s});
        // A synthetic row of older data, stored without its three blanks.
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"221"_s, u"Bankovní účty"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s}, {u"18"_s, u"DPH na vstupu příjmů"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s}, {u"25"_s, u"DPH výdaje"_s});
        // The rows went in behind the back of the chart's data set, which has to be read again to
        // see them.
        m_ledger->taRozvrh.Refresh();
    }
};

}  // namespace

TEST_P(ReportLedgerTexts, SyntheticAccountNameIsTheChartRowOfTheFirstThreeCharacters)
{
    // The lookup goes through the chart that the user may have open, so its current record is
    // noted here and compared at the end.
    const int before = m_ledger->taRozvrh.RecNo();
    EXPECT_EQ(SyntheticAccountName(u"311100"_s), u"Odběratelé"_s);
    EXPECT_EQ(SyntheticAccountName(u"311"_s), u"Odběratelé"_s);
    // 221010 is cut to 221 and found although that row has no blanks; 604000 below has no
    // synthetic row and gives an empty text.
    EXPECT_EQ(SyntheticAccountName(u"221010"_s), u"Bankovní účty"_s);
    EXPECT_EQ(SyntheticAccountName(u"604000"_s), QString());
    EXPECT_EQ(SyntheticAccountName(QString()), QString());
    // The lookup leaves the chart's window where it was.
    EXPECT_EQ(m_ledger->taRozvrh.RecNo(), before);
}

TEST_P(ReportLedgerTexts, VatColumnNamesFollowTheKindOfBookkeeping)
{
    struct Case {
        const char* kind;
        QString income;
        QString expense;
    };
    // Kind J has both columns, C only the one for expenses, and P and H have neither, although the
    // rows are in the table for all four.
    const Case cases[] = {
        {"J", u"DPH na vstupu příjmů"_s, u"DPH výdaje"_s},
        {"C", {}, u"DPH výdaje"_s},
        {"P", {}, {}},
        {"H", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.kind));
        EXPECT_EQ(IncomeVatColumnName(), c.income);
        EXPECT_EQ(ExpenseVatColumnName(), c.expense);
    }
}

TEST(ReportLedgerKinds, BalanceOrResultKindOfEveryLetter)
{
    // Only capital A, P, N and V have a kind of their own. Anything else, a small letter or a null
    // character included, falls to Z.
    const std::pair<QChar, QString> cases[] = {
        {u'A', u"R"_s}, {u'P', u"R"_s}, {u'N', u"V"_s},    {u'V', u"V"_s},
        {u'O', u"Z"_s}, {u' ', u"Z"_s}, {QChar(), u"Z"_s}, {u'a', u"Z"_s},
    };
    for (const auto& [letter, kind] : cases)
        EXPECT_EQ(BalanceOrResultKind(letter), kind) << QString(letter).toStdString();
}

TEST(ReportLedgerKinds, NoLedgerOpenGivesEmptyTexts)
{
    EXPECT_EQ(SyntheticAccountName(u"311100"_s), QString());
    EXPECT_EQ(IncomeVatColumnName(), QString());
    EXPECT_EQ(ExpenseVatColumnName(), QString());
}

PELORN_DATA_BOTH_ENGINES(ReportLedgerTexts);

// A description file names the company's parts, the program data and the
// work database; with no registration they are the databases the data
// modules of the open company use, a registration wins, and any other name
// finds nothing.
TEST_P(ReportLedgerTexts, DescriptionDatabaseNamesFindTheOpenCompanysParts)
{
    // Registrations are global, so those left by earlier tests are removed before the defaults are
    // checked.
    ClearReportDatabases();
    struct Case {
        QString name;
        db::Database* database;
    };
    // Names are compared without regard to case or surrounding blanks, and an empty name means the
    // shared database.
    const Case cases[] = {
        {QString(), m_shared.get()},
        {u"PELORNSS"_s, m_shared.get()},
        {u" pelornls "_s, m_local.get()},
        {u"PelornPrg"_s, &data::ProgramSharedDatabase()},
        {u"WORK"_s, &ledger::LedgerWorkDatabase()},
        {u"Cizi"_s, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(FindReportDatabase(c.name), c.database);
    }
    SetReportDatabase(u"PELORNLS"_s, m_shared.get());
    EXPECT_EQ(FindReportDatabase(u"pelornls"_s), m_shared.get());
    // Registering null takes the registration back, and the lookup returns to the company's own
    // database.
    SetReportDatabase(u"PELORNLS"_s, nullptr);
    EXPECT_EQ(FindReportDatabase(u"PELORNLS"_s), m_local.get());
}
