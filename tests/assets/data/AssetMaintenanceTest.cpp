// The maintenance of the fixed assets on a company, on both engines: the
// stored totals of the cards and the leased assets rebuilt from their rows
// under the protocol's steps, and a cancel in the middle that leaves each
// card either recounted or as it was.
#include "admin/data/QGUdrzbaItem.h"
#include "assets/data/AssetsTestSupport.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The data phase alone: the steps go to its protocol, "caption" for a step
// and "caption: line" for each of its errors; a run is cancelled at the
// progress position CancelAt of the step CancelIn.
class TStepItem : public admin::TUdrzbaItem {
public:
    TStepItem() : TUdrzbaItem(u"Firma"_s)
    {
        // The handlers capture this, so the item has to stay at its address for as long as a run
        // may call them. The caption is kept here because the end handler takes its own caption
        // parameter unnamed and writes the kept one.
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList&, const QStringList& errors, const QStringList&,
                           std::int64_t) {
            // The caption is written when the step ends, not when it begins, so a step that was
            // cancelled still shows in the protocol while one that was never reached does not.
            Protocol << m_caption;
            for (const QString& line : errors)
                Protocol << m_caption + u": "_s + line;
        };
        // Returning true asks for the cancel. With CancelIn left empty no captioned step matches,
        // so an item with default settings runs to the end.
        OnStepProgress = [this](TUdrzbaItem&, const QString&, const QString&, int position) {
            return m_caption == CancelIn && position == CancelAt;
        };
    }
    QStringList Protocol;
    QString CancelIn;
    int CancelAt = 0;

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    QString m_caption;
};

class AssetMaintenance : public AssetsTest {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the fixture's tables are used.
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Three cards whose stored totals are all wrong, each with rows.
        for (const QString& inv : {u"M1"_s, u"M2"_s, u"M3"_s}) {
            // Every total starts at 9, a value none of the recounted totals has, so a field the
            // maintenance passes over shows up in the comparison.
            Insert(u"JMAJETEK.DB"_s,
                   {u"InvCislo"_s, u"Typ"_s, u"RokOdepisovani"_s, u"PocRecPolozky"_s, u"PocRecTechZhod"_s,
                    u"TechZhodnoceni"_s, u"PocRecDanOdpisy"_s, u"DanoveOdepsano"_s, u"PocRecUcOdpisy"_s,
                    u"UcetneOdepsano"_s},
                   {inv, u"H"_s, 9, 9, 9, 9.0, 9, 9.0, 9, 9.0});
            Insert(u"JPOLOZKY.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Nazev"_s}, {inv, 1, u"Díl"_s});
            Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s},
                   {inv, 1, QDate(2008, 6, 1), 3000.0, true});
            // This improvement is not included in the price: it raises the row count to 2 but
            // leaves the total at 3000, not 3500.
            Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s},
                   {inv, 2, QDate(2008, 7, 1), 500.0, false});
            Insert(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s},
                   {inv, QDate(2008, 12, 31), 1100.5, QDate(2009, 3, 31)});
            // No DatumUplatneni here: the row counts among the two tax rows, but its 2200 stays
            // out of the written-off sum, which is 1100.5.
            Insert(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {inv, QDate(2009, 12, 31), 2200.0});
            Insert(u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s},
                   {inv, QDate(2008, 12, 31), 800.25, QDate(2008, 12, 31)});
        }
        // The totals start at 7, which again none of the rebuilt values equals.
        Insert(u"JLEASING.DB"_s,
               {u"InvCislo"_s, u"PocRecSplatKal"_s, u"SplatkyCelkem"_s, u"ZauctovanoCelkem"_s, u"PrenesenoDoPZCelkem"_s,
                u"PocRecDanNakl"_s},
               {u"L1"_s, 7, 7.0, 7.0, 7.0, 7});
        const QStringList calendar{u"InvCislo"_s,     u"PorCislo"_s,      u"Datum"_s,     u"Castka"_s,  u"DPH"_s,
                                   u"CastkaFinCin"_s, u"CastkaMimoDPH"_s, u"DokladUct"_s, u"DokladPZ"_s};
        // The first instalment carries all four amounts, 1000 + 190 + 10 + 5 = 1205, and both
        // documents, so it enters the total, the posted and the transferred sum.
        Insert(u"JSPLKAL.DB"_s, calendar,
               {u"L1"_s, 1, QDate(2008, 1, 15), 1000.0, 190.0, 10.0, 5.0, u"UD1"_s, u"PZ1"_s});
        // The null amounts add nothing, giving 1190. With only DokladUct filled, the row is posted
        // but not transferred.
        Insert(u"JSPLKAL.DB"_s, calendar,
               {u"L1"_s, 2, QDate(2008, 2, 15), 1000.0, 190.0, QVariant(), QVariant(), u"UD2"_s, QVariant()});
        // Without either document the row adds its 1190 to the overall total only.
        Insert(u"JSPLKAL.DB"_s, calendar,
               {u"L1"_s, 3, QDate(2008, 3, 15), 1000.0, 190.0, QVariant(), QVariant(), QVariant(), QVariant()});
        Insert(u"JDANNAKL.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {u"L1"_s, QDate(2008, 12, 31), 3000.0});
        // The refresh follows the last Insert so that both master tables show the new rows to the
        // tests that move through them.
        m_assets->taMajetek.Refresh();
        m_assets->taLeasing.Refresh();
    }
    // The stored totals of a card as one text, as another station reads them.
    QString CardTotals(const QString& inv)
    {
        // The order of the fields below is the order of the numbers in kRecounted and kWrong, so
        // the three must change together. QString::number keeps six significant digits, enough for
        // 1100.5 and 800.25, but longer amounts would be rounded. A null would read as 0.
        QStringList values;
        for (const char* field : {"PocRecPolozky", "PocRecTechZhod", "TechZhodnoceni", "PocRecDanOdpisy",
                                  "DanoveOdepsano", "RokOdepisovani", "PocRecUcOdpisy", "UcetneOdepsano"})
            values << QString::number(Scalar(u"select %1 from %2 where \"InvCislo\" = ?"_s.arg(
                                                 db::quoteIdentifier(QString::fromLatin1(field)),
                                                 db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s))),
                                             {inv})
                                          .toDouble());
        return values.join(u' ');
    }
    QString LeasingTotals()
    {
        // The query has no condition on InvCislo and relies on L1 being the only leased asset.
        QStringList values;
        for (const char* field :
             {"PocRecSplatKal", "SplatkyCelkem", "ZauctovanoCelkem", "PrenesenoDoPZCelkem", "PocRecDanNakl"})
            values << QString::number(
                Scalar(u"select %1 from %2"_s.arg(db::quoteIdentifier(QString::fromLatin1(field)),
                                                  db::quoteIdentifier(m_shared->requireTable(u"JLEASING.DB"_s))))
                    .toDouble());
        return values.join(u' ');
    }
    const QString kRecounted = u"1 2 3000 2 1100.5 2 1 800.25"_s;
    const QString kWrong = u"9 9 9 9 9 9 9 9"_s;
};

TEST_P(AssetMaintenance, RebuildsTheStoredTotalsFromTheRowsUnderTheProtocolsSteps)
{
    TStepItem item;
    m_assets->MaintainData(&item);
    // The exact match also proves that no step reported an error, since each would add a "caption:
    // line" entry.
    EXPECT_EQ(item.Protocol, (QStringList{u"Inicializace údržby majetku"_s, u"Dlouhodobý majetek"_s,
                                          u"Leasingový majetek"_s, u"Dokončení údržby majetku"_s}));
    for (const QString& inv : {u"M1"_s, u"M2"_s, u"M3"_s})
        EXPECT_EQ(CardTotals(inv), kRecounted) << inv.toStdString();
    // Calendar: 1205 + 1190 + 1190; posted 1205 + 1190; transferred 1205.
    EXPECT_EQ(LeasingTotals(), u"3 3585 2395 1205 1"_s);
    // The tables work again after the batch.
    EXPECT_FALSE(m_assets->taMajetek.InBatch());
    // Every card has two tax rows, so the check holds whichever card is current; a 9 would mean
    // the table still shows the old record.
    EXPECT_EQ(m_assets->taMajetek.FieldByName(u"PocRecDanOdpisy"_s)->AsInteger(), 2);
}

TEST_P(AssetMaintenance, ACancelLeavesEachCardRecountedOrAsItWas)
{
    TStepItem item;
    item.CancelIn = u"Dlouhodobý majetek"_s;
    // Position 2 falls on the second card: M1 is already stored by then, while M2 and M3 keep
    // their nines.
    item.CancelAt = 2;
    m_assets->MaintainData(&item);
    // The cancel skips the leased assets altogether, yet the closing step still runs.
    EXPECT_EQ(item.Protocol,
              (QStringList{u"Inicializace údržby majetku"_s, u"Dlouhodobý majetek"_s, u"Dokončení údržby majetku"_s}));
    EXPECT_EQ(CardTotals(u"M1"_s), kRecounted);
    EXPECT_EQ(CardTotals(u"M2"_s), kWrong);
    EXPECT_EQ(CardTotals(u"M3"_s), kWrong);
    EXPECT_EQ(LeasingTotals(), u"7 7 7 7 7"_s);
    EXPECT_FALSE(m_assets->taLeasing.InBatch());
}

// The detail links: removed, the tax rows of every card show whichever card
// is current; set again, only the current card's; the maintenance leaves
// them as it found them.
TEST_P(AssetMaintenance, DetailLinksAreRemovedAndSetAgainAsAskedAndKeptByTheMaintenance)
{
    TdmJ& j = *m_assets;
    // Counts the rows the current link lets through: two for one card, six for all three. It moves
    // the cursor of taDanOdpisy and leaves it at the end.
    const auto taxRows = [&] {
        int rows = 0;
        for (j.taDanOdpisy.First(); !j.taDanOdpisy.Eof(); j.taDanOdpisy.Next())
            ++rows;
        return rows;
    };
    ASSERT_TRUE(j.taMajetek.Locate(u"InvCislo"_s, u"M2"_s));
    EXPECT_EQ(taxRows(), 2);
    EXPECT_TRUE(j.DetachMajetekDetails());
    // The result tells whether anything was changed, so a second call in a row returns false;
    // attaching below behaves the same way.
    EXPECT_FALSE(j.DetachMajetekDetails());
    EXPECT_EQ(taxRows(), 6);
    // Moving the master must not narrow the rows while the link is off.
    j.taMajetek.First();
    EXPECT_EQ(taxRows(), 6);
    EXPECT_TRUE(j.DetachLeasingDetails());
    // With a single leased asset the row count would be 3 either way, so the link itself is
    // checked.
    EXPECT_EQ(j.taSplatKal.MasterSource(), nullptr);

    TStepItem item;
    j.MaintainData(&item);
    // Started without links, the maintenance must still count M2's own two tax rows and not all
    // six.
    EXPECT_EQ(CardTotals(u"M2"_s), kRecounted);
    EXPECT_EQ(j.taDanOdpisy.MasterSource(), nullptr);
    EXPECT_EQ(j.taSplatKal.MasterSource(), nullptr);

    EXPECT_TRUE(j.AttachMajetekDetails());
    EXPECT_FALSE(j.AttachMajetekDetails());
    EXPECT_TRUE(j.AttachLeasingDetails());
    ASSERT_TRUE(j.taMajetek.Locate(u"InvCislo"_s, u"M3"_s));
    EXPECT_EQ(taxRows(), 2);
    // The same item serves again; its Protocol keeps growing over both runs, which is harmless as
    // this test does not read it.
    j.MaintainData(&item);
    EXPECT_EQ(j.taDanOdpisy.MasterSource(), &j.dsMajetek);
    EXPECT_EQ(j.taSplatKal.MasterSource(), &j.dsLeasing);
}

PELORN_DATA_BOTH_ENGINES(AssetMaintenance);

}  // namespace
}  // namespace pelorn::assets::test
