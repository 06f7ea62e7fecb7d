// A form data text stored as a new form of the company's forms table, on
// each engine: the row, its key from the generator, the right it needs, and
// nothing stored when the unit fails.
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDb.h"

#include "data/DataModuleTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

class TskpStore : public data::test::CompanyEngineTest {
protected:
    void SetUp() override
    {
        data::test::CompanyEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenModules();
        data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, kRightTskpNew);
    }
    void TearDown() override
    {
        SetTskpStoreTestHook({});
        data::test::CompanyEngineTest::TearDown();
    }
    static TTskpDataText Sheet(const QString& defId)
    {
        TTskpDataText data;
        QString error;
        EXPECT_TRUE(
            ParseTskpDataText(u"[FormHead]\r\nDefID=%1\r\nGroup=Statistika\r\nSubGroup=Měsíční\r\n"
                              u"ModifiedTime=2\r\n[Values]\r\nRok=2008\r\nMesic=2\r\nPocRadku=0\r\n"_s.arg(defId),
                              data, error))
            << error.toStdString();
        return data;
    }
    int Forms() { return CountRows(kTskpTable); }
};

PELORN_DATA_BOTH_ENGINES(TskpStore);

TEST_P(TskpStore, StoresTheTextAsANewFormUnderTheNextKey)
{
    const int next = m_lsys->KeyGenNext(kTskpKeyGenerator) + 1;
    const TTskpDataText sheet = Sheet(u"ni_05IntrastatPrijeti"_s);
    int klic = 0;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_FALSE(DoOpenNovyTskp(*m_shared, sheet, klic));
    EXPECT_EQ(klic, next);
    TTskpRow row;
    ASSERT_TRUE(LoadTskpRow(*m_shared, klic, row));
    EXPECT_EQ(row.Klic, klic);
    EXPECT_EQ(row.Tskp, -1);  // a definition named by text, not by number
    EXPECT_FALSE(row.UsrLock);
    EXPECT_EQ(row.RokZdanovaciObdobi, 2008);
    EXPECT_EQ(row.RokPodani, QDate::currentDate().year());
    EXPECT_EQ(row.Caption, u"Intrastat - přijetí"_s);
    EXPECT_EQ(row.DefID, u"ni_05IntrastatPrijeti"_s);
    EXPECT_EQ(row.DefGroup, u"Statistika"_s);
    EXPECT_EQ(row.SubGroup, u"Měsíční"_s);
    EXPECT_EQ(row.Body, sheet.Text());
    EXPECT_GE(row.Porizeno, before);
    EXPECT_EQ(row.Zmeneno, row.Porizeno);
    EXPECT_DOUBLE_EQ(Scalar(u"SELECT \"DobaUprav\" FROM %1 WHERE \"Klic\" = ?"_s.arg(
                                db::quoteIdentifier(m_shared->requireTable(kTskpTable))),
                            {klic})
                         .toDouble(),
                     2.0);
    EXPECT_EQ(
        CountRows(kTskpTable, u"\"UID\" = ? AND \"AuxOrder\" = 0 AND \"AuxSubTskp\" = 0"_s, {data::CurrentUser->ID()}),
        1);

    // A second form takes the following key; a numbered definition gives
    // its negative number as the form type.
    int second = 0;
    ASSERT_FALSE(DoOpenNovyTskp(*m_shared, Sheet(u"17"_s), second));
    EXPECT_EQ(second, next + 1);
    ASSERT_TRUE(LoadTskpRow(*m_shared, second, row));
    EXPECT_EQ(row.Tskp, -17);
    EXPECT_EQ(row.Caption, u"17"_s);
    EXPECT_EQ(Forms(), 2);
    EXPECT_FALSE(LoadTskpRow(*m_shared, second + 1, row));
}

// The generator stands behind keys stored by other means before the unit.
TEST_P(TskpStore, KeysFollowTheStoredRows)
{
    m_shared->exec(db::SqlBuilder::insert(m_shared->requireTable(kTskpTable), {u"Klic"_s, u"Tskp"_s, u"Body"_s},
                                          {500, -1, u"[FormHead]\r\nDefID=x\r\n[Values]\r\n"_s}));
    int klic = 0;
    ASSERT_FALSE(DoOpenNovyTskp(*m_shared, Sheet(u"x"_s), klic));
    EXPECT_EQ(klic, 501);
}

TEST_P(TskpStore, WithoutTheRightNothingIsStored)
{
    data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, false, kRightTskpNew);
    int klic = -5;
    const dataset::TRefusal refusal = DoOpenNovyTskp(*m_shared, Sheet(u"x"_s), klic);
    EXPECT_TRUE(refusal);
    EXPECT_EQ(refusal, data::TBoUser::RightRefusal(kRightTskpNew, kEntityTiskopisy));
    EXPECT_EQ(klic, 0);
    EXPECT_EQ(Forms(), 0);
}

// A failure after the row was written takes the row and the key back.
TEST_P(TskpStore, AFailureInTheUnitStoresNothingAndUsesNoKey)
{
    int klic = 0;
    ASSERT_FALSE(DoOpenNovyTskp(*m_shared, Sheet(u"x"_s), klic));
    const int first = klic;
    SetTskpStoreTestHook([] { throw std::runtime_error("přerušeno"); });
    EXPECT_THROW(DoOpenNovyTskp(*m_shared, Sheet(u"y"_s), klic), std::runtime_error);
    EXPECT_EQ(klic, 0);
    EXPECT_EQ(Forms(), 1);
    EXPECT_EQ(CountRows(kTskpTable, u"\"DefID\" = ?"_s, {u"y"_s}), 0);
    SetTskpStoreTestHook({});
    ASSERT_FALSE(DoOpenNovyTskp(*m_shared, Sheet(u"y"_s), klic));
    EXPECT_EQ(klic, first + 1);
}

}  // namespace
}  // namespace pelorn::forms_official
