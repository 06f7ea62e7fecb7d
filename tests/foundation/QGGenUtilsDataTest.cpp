/*
 * Checks record lookup, filter changes and saved filter states on a linked pair of tables. The
 * fixture stores two invoices with three lines each, opens the master on the first and shows its
 * lines through both a master link and a filter. The tests then look for records outside that
 * view, or change the filter, and verify that position, link, filter and edit state come through
 * as they were.
 */
#include "foundation/QGGenUtilsData.h"

#include "foundation/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "foundation/FRecordLocate.h"
#include "foundation/SystemTestSupport.h"

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"
#include "platform/dataset/TTable.h"

#include <gtest/gtest.h>

using namespace pelorn;
using dataset::TDataSetState;

namespace {

class GenData : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureCoreApp();
        {
            // Committed in a block of its own, so the records are stored before the tables are
            // opened.
            auto tx = db.Database().begin();
            for (int f = 1; f <= 2; ++f) {
                db.AddFaktura(f, QStringLiteral("F%1").arg(f));
                for (int r = 1; r <= 3; ++r)
                    db.AddPolozka(f, r, QStringLiteral("F%1R%2").arg(f).arg(r));
            }
            tx.commit();
        }
        master.SetTableName(QStringLiteral("FAKTURY.DB"));
        master.Open();
        detail.SetName(QStringLiteral("taPolozky"));
        detail.SetTableName(QStringLiteral("POLOZKY.DB"));
        detail.SetMasterFields(QStringLiteral("Klic"));
        detail.SetMasterSource(&source);
        detail.SetFilter(QStringLiteral("Radek >= 2"));
        detail.SetFiltered(true);
        detail.SetConfirmUsrPost(false);
        detail.Open();
    }
    QString Text() { return detail.FieldByName(QStringLiteral("Text"))->AsString(); }

    // The order of these members matters: each one takes the address of an earlier one, and
    // destruction runs in reverse, so the database goes last.
    test::TDataTestDb db;
    TFTable master{&db.Database()};
    dataset::TDataSource source{&master};
    TFTable detail{&db.Database()};
};

}  // namespace

TEST_F(GenData, RecExistsLooksPastLinkAndFilterAndKeepsThePosition)
{
    detail.Last();
    ASSERT_EQ(Text(), QStringLiteral("F1R3"));
    EXPECT_TRUE(RecExists(&detail, QStringLiteral("Faktura;Radek"), QVariantList({2, 1}), 0, true));
    EXPECT_FALSE(RecExists(&detail, QStringLiteral("Faktura;Radek"), QVariantList({3, 1}), 0, true));
    EXPECT_EQ(Text(), QStringLiteral("F1R3"));
    EXPECT_EQ(detail.MasterSource(), &source);
    EXPECT_TRUE(detail.Filtered());
    EXPECT_EQ(detail.RecordCount(), 2);
    // The stored name is F2, so lower-case f2 matches only through the case-insensitive option.
    EXPECT_TRUE(RecExists(&master, QStringLiteral("Nazev"), QStringLiteral("f2"), dataset::loCaseInsensitive, false));
}

TEST_F(GenData, RecExistsInEditFindsCommittedRecordsWithoutLeavingTheEdit)
{
    detail.Edit();
    detail.FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("Rozepsáno"));
    EXPECT_TRUE(RecExists(&detail, QStringLiteral("Text"), QStringLiteral("F2R1"), 0, true));
    // The search looks at stored records, so text typed but not yet posted is not found.
    EXPECT_FALSE(RecExists(&detail, QStringLiteral("Text"), QStringLiteral("Rozepsáno"), 0, true));
    EXPECT_EQ(detail.State(), TDataSetState::dsEdit);
    EXPECT_EQ(Text(), QStringLiteral("Rozepsáno"));
    detail.Cancel();
}

TEST_F(GenData, RecExistsOnAClosedTableRaises)
{
    detail.Close();
    try {
        RecExists(&detail, QStringLiteral("Radek"), 1, 0, false);
        // FAIL() records a failure and returns without throwing, so it cannot end up in the catch
        // below.
        FAIL() << "no error";
    } catch (const ELocateEx& e) {
        // The message carries the name given with SetName(), not the table name.
        EXPECT_EQ(e.message(), QStringLiteral("Nelze provést RecExists nad zavřenou tabulkou (taPolozky)."));
    }
}

TEST_F(GenData, ApplyFilterSafelyReportsAnUnreadableExpressionAndKeepsTheFilter)
{
    test::TRecordingMsgBoxes boxes(IDOK);
    // The closing quote is missing, so the expression cannot be read; the user gets one error box
    // and the table stays unfiltered.
    EXPECT_FALSE(ApplyFilterSafely(&master, QStringLiteral("Nazev = 'F1"), 0));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text,
              QStringLiteral("Byla zadána neplatná hodnota v podmínce pro výběr.\nOperaci nelze provést."));
    EXPECT_EQ(boxes.Boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_FALSE(master.Filtered());
    EXPECT_EQ(master.RecordCount(), 2);

    EXPECT_TRUE(ApplyFilterSafely(&master, QStringLiteral("Nazev = 'f2'"), dataset::foCaseInsensitive));
    EXPECT_EQ(master.RecordCount(), 1);
    // A second unreadable expression must leave the working filter in force, not clear it.
    EXPECT_FALSE(ApplyFilterSafely(&master, QStringLiteral("(Nazev = "), 0));
    EXPECT_TRUE(master.Filtered());
    EXPECT_EQ(master.Filter(), QStringLiteral("Nazev = 'f2'"));
    EXPECT_EQ(master.RecordCount(), 1);
}

TEST_F(GenData, FilterStatesAreSavedAndGivenBackPerDataSource)
{
    TDataSources sources;
    dataset::TDataSource detailSource(&detail);
    auto saved = std::make_unique<TFilterInfo>(&detail);
    saved->SaveFrom();
    // The list takes over the saved state. The next entry is added without one and still gets a
    // state bound to its source's data set.
    sources.Add(&detailSource, std::move(saved));
    sources.Add(&source);
    ASSERT_EQ(sources.Count(), 2);
    EXPECT_EQ(sources.GetDataSource(1), &source);
    EXPECT_EQ(sources.FilterInfo(1).DataSet(), &master);
    EXPECT_FALSE(sources.FilterInfo(1).Filtered);
    EXPECT_TRUE(sources.FilterInfo(1).Filter.isEmpty());

    detail.SetFiltered(false);
    detail.SetFilter(QString());
    // Three lines and not six: the filter is gone but the master link still holds.
    EXPECT_EQ(detail.RecordCount(), 3);
    sources.FilterInfo(0).RestoreTo();
    EXPECT_TRUE(detail.Filtered());
    EXPECT_EQ(detail.Filter(), QStringLiteral("Radek >= 2"));
    EXPECT_EQ(detail.RecordCount(), 2);
}
