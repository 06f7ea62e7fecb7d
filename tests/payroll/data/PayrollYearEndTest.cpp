// The payroll's part of the ledger's year-end closing: the wage archive runs
// in the closing's unit of work, so that a wage another station edits
// refuses the whole closing, the ledger's part included, and a closing that
// succeeds archives the wages together with the ledger's opening documents.
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMYearEnd.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using documents::TdmC;

// The payroll company with the documents module open, single-entry books,
// the cash series "PK", and besides the wages of 2008 two wages of 2007
// (NOV1's of December, NOV2's of June with an item, key 23) for the archive.
class PayrollYearEnd : public PayrollDocumentsTest {
protected:
    void SetUp() override
    {
        PayrollDocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ledger->SetFirmaKind(u"F"_s);
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
        for (const auto& [rada, nazev, agenda] :
             {std::tuple{u"ID"_s, u"Interní doklady"_s, u"ID"_s}, std::tuple{u"PK"_s, u"Pokladna"_s, u"P"_s}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
                   {rada, nazev, u"1"_s, agenda});
        m_ledger->taDoklRady.Refresh();
        AddWage(11, u"NOV1"_s, 2007, 12, 21000);
        AddWage(12, u"NOV2"_s, 2007, 6, 17000);
        AddWageDetail(u"MSLOZKY.DB"_s, 23, 12, u"NOV2"_s);
        m_payroll->taMzdy.Refresh();
    }
    void TearDown() override
    {
        if (m_payroll)
            m_payroll->taMzdy.SetRecordLocks(nullptr);
        PayrollDocumentsTest::TearDown();
    }
    qint64 CashDocuments() { return m_shared->rowCount(m_shared->requireTable(u"CPOKL.DB"_s)); }
    QDate PeriodStart()
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(u"UcetniObdobiOd"_s).raw(u" from "_s).ident(m_shared->requireTable(u"LFIRMA.DB"_s));
        db::Statement st = m_shared->prepare(q);
        return st.next() && !st.isNull(0) ? st.timestamp(0).date() : QDate();
    }
    const QDate m_d{2007, 12, 31};
};

PELORN_DATA_BOTH_ENGINES(PayrollYearEnd);

// The closing takes the company for itself: while another station edits a
// wage it is refused before anything is written, naming the reason.
TEST_P(PayrollYearEnd, AWageAnotherStationEditsRefusesTheClosing)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    m_payroll->taMzdy.SetRecordLocks(&mine);
    const int wages = CountRows(u"MMZDY.DB"_s);
    {
        const std::unique_ptr<db::Database> other = OtherStation();
        db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
        const QString items = m_shared->requireTable(u"MSLOZKY.DB"_s);
        theirs.acquire(items, u"23"_s);  // the item of NOV2's June wage
        QString error;
        EXPECT_EQ(m_documents->YearEndClosing(u"ID"_s, m_d, error, {PayrollYearEndModule(*m_payroll)}),
                  TdmC::TMaintResult::Refused);
        EXPECT_EQ(
            error,
            u"Data jsou sdílena. Pro požadovanou funkci je potřeba, aby ostatní uživatelé v síti ukončili program."_s);
        theirs.release(items, u"23"_s);
    }
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s), wages);
    EXPECT_EQ(CountRows(u"MARMZ.DB"_s), 0);
    EXPECT_EQ(CashDocuments(), 0);
    EXPECT_FALSE(PeriodStart().isValid());
}

// An archive that fails inside the closing (a key of the archive taken
// meanwhile) rolls the whole closing back, the ledger's part included, and
// its reason is the closing's; once the key is free the closing archives
// the wages in the same unit as the ledger's opening documents.
TEST_P(PayrollYearEnd, TheArchiveRunsInTheClosingsUnitOfWork)
{
    const int next = data::dmLsys->KeyGenNext(u"MARMZ.DB"_s);
    Insert(u"MARMZ.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s}, {next + 1, u"NOV2"_s, 2006, 5});
    const int wages = CountRows(u"MMZDY.DB"_s);
    QString error;
    EXPECT_EQ(m_documents->YearEndClosing(u"ID"_s, m_d, error, {PayrollYearEndModule(*m_payroll)}),
              TdmC::TMaintResult::Refused);
    EXPECT_FALSE(error.isEmpty());
    // The archive alone fails the same way: its reason is the closing's.
    {
        auto unit = m_shared->begin();
        QString archiveError;
        EXPECT_FALSE(m_payroll->ArchiveWagesUpTo(m_d, archiveError));
        EXPECT_EQ(error, archiveError);
        unit.rollback();
    }
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s), wages);
    EXPECT_EQ(CountRows(u"MARMZ.DB"_s), 1);
    EXPECT_EQ(CountRows(u"MSLOZKY.DB"_s, u"\"Klic\" = 23"_s), 1);
    EXPECT_EQ(CashDocuments(), 0);
    EXPECT_FALSE(PeriodStart().isValid());

    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MARMZ.DB"_s)));
    QStringList steps;
    ASSERT_EQ(m_documents->YearEndClosing(u"ID"_s, m_d, error, {PayrollYearEndModule(*m_payroll)},
                                          [&](const QString& caption, int, int) { steps << caption; }),
              TdmC::TMaintResult::Done)
        << error.toStdString();
    EXPECT_EQ(steps.last(), u"Mzdy"_s);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s), wages - 2);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Rok\" = 2007"_s), 0);
    EXPECT_EQ(CountRows(u"MARMZ.DB"_s, u"\"Rok\" = 2007"_s), 2);
    EXPECT_EQ(CountRows(u"MSLOZKY.DB"_s, u"\"Klic\" = 23"_s), 0);
    EXPECT_EQ(CashDocuments(), 1);
    EXPECT_EQ(PeriodStart(), QDate(2008, 1, 1));
    // The module's tables show the archived state.
    EXPECT_FALSE(m_payroll->taMzdy.Locate(u"Klic"_s, 11));
}

}  // namespace
}  // namespace pelorn::payroll::test
