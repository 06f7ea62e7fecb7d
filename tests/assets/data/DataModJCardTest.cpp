// The asset card and its details on a company, on both engines: the card's
// stored totals move with every detail row in the row's own unit of work,
// the card is held while a detail row is worked on, the details go with
// their card, and the depreciation plans are written all or nothing.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJPlans.h"
#include "data/DataModLsys.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;

// Fixture with two cards: M1, which the tests work on, and M2, which shows whether a change spills
// over to another card. The helpers read results by SQL from the database rather than from the
// module's datasets, so a test sees what was really stored.
class AssetCard : public AssetsTest {
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // The base leaves m_assets empty or unopened when it skips or fails, and the lines below
        // use it.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The price of 100001 is chosen so that the rates do not divide evenly: 11 % gives
        // 11000.11, which the tests expect as 11001. The card is put in use in April 2008, so a
        // five-year plan has rows dated 31 December from 2008 to 2012.
        Insert(u"JMAJETEK.DB"_s,
               {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"RokOdepisovani"_s, u"DatumPorizeni"_s, u"DatumZarazeni"_s,
                u"OdpisovaSkupina"_s, u"ZvyseniSazProc"_s, u"ZpusobDanOdepisovani"_s, u"ZpusobUcOdepisovani"_s,
                u"DanovaVstupniCena"_s, u"UcetniVstupniCena"_s},
               {u"M1"_s, u"Soustruh"_s, u"H"_s, 1, QDate(2008, 4, 1), QDate(2008, 4, 15), u"2"_s, 0, u"R"_s, u"R"_s,
                100001.0, 100001.0});
        AddAsset(u"M2"_s);
        // Group 2 with increase 0, valid from 2004, matches the group, the increase and the 2008
        // dates of M1, so a plan for that card finds its rates here.
        AddRates(QDate(2004, 1, 1), u"2"_s, 0, u"Skupina 2"_s, 5, 11, 22.25, 20, 5, 6, 5);
        // The cards were inserted past the open dataset, so it is read again. Detail rows and
        // plans then apply to the card the cursor stands on, which is why it must be on M1 when a
        // test begins.
        m_assets->taMajetek.Refresh();
        ASSERT_TRUE(m_assets->taMajetek.Locate(u"InvCislo"_s, u"M1"_s));
    }
    // A stored value of the card M1 (or another), as another station reads it.
    QVariant Card(const QString& field, const QString& inv = u"M1"_s)
    {
        // A field name cannot be bound as a parameter, so it is quoted into the text, while the
        // inventory number is bound.
        return Scalar(u"select "_s + db::quoteIdentifier(field) + u" from "_s +
                          db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s)) + u" where "_s +
                          db::quoteIdentifier(u"InvCislo"_s) + u" = ?"_s,
                      {inv});
    }
    int Rows(const QString& table, const QString& inv = u"M1"_s)
    {
        return CountRows(table, u"\"InvCislo\" = ?"_s, {inv});
    }
    // Adds a row to the current card, as no InvCislo is set here. DatumUplatneni stays empty, so a
    // depreciation row made this way counts as planned and not as applied.
    void AddDetail(TFTable& t, const QDate& datum, double castka)
    {
        t.Append();
        t.FieldByName(u"Datum"_s)->SetAsDate(datum);
        t.FieldByName(u"Castka"_s)->SetAsFloat(castka);
        t.Post();
    }
    // A second connection to the same shared data, by schema on the server or by file otherwise.
    // Locks taken through it belong to someone else from the module's point of view, which a
    // second RecordLocks on m_shared would show less faithfully.
    std::unique_ptr<db::Database> OtherStation()
    {
        auto other = std::make_unique<db::Database>(u"Stanice2"_s);
        if (Server())
            other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            other->setPath(m_sharedFile);
        other->open();
        return other;
    }
};

TEST_P(AssetCard, DetailRowsMoveTheCardsTotalsInTheirOwnSave)
{
    TdmJ& j = *m_assets;
    AddDetail(j.taDanOdpisy, QDate(2008, 12, 31), 11001);
    // A planned row counts in the number of rows at once, but the amount written off and the year
    // wait for DatumUplatneni.
    EXPECT_EQ(Card(u"PocRecDanOdpisy"_s).toInt(), 1);
    EXPECT_DOUBLE_EQ(Card(u"DanoveOdepsano"_s).toDouble(), 0);
    EXPECT_EQ(Card(u"RokOdepisovani"_s).toInt(), 1);
    EXPECT_EQ(j.taMajetek.State(), TDataSetState::dsBrowse);
    // Applying the row raises what is written off and the year.
    j.taDanOdpisy.Edit();
    // With the date set, the 11001 moves into DanoveOdepsano and the year goes from 1 to 2, one
    // step for the one applied row.
    j.taDanOdpisy.FieldByName(u"DatumUplatneni"_s)->SetAsDate(QDate(2009, 3, 31));
    j.taDanOdpisy.Post();
    EXPECT_DOUBLE_EQ(Card(u"DanoveOdepsano"_s).toDouble(), 11001);
    EXPECT_EQ(Card(u"RokOdepisovani"_s).toInt(), 2);
    // Clearing it lowers both again.
    j.taDanOdpisy.Edit();
    j.taDanOdpisy.FieldByName(u"DatumUplatneni"_s)->Clear();
    j.taDanOdpisy.Post();
    EXPECT_DOUBLE_EQ(Card(u"DanoveOdepsano"_s).toDouble(), 0);
    EXPECT_EQ(Card(u"RokOdepisovani"_s).toInt(), 1);

    // Appreciation outside the price counts only in the number of rows.
    j.taTechZhod.Append();
    j.taTechZhod.FieldByName(u"Datum"_s)->SetAsDate(QDate(2009, 5, 1));
    j.taTechZhod.FieldByName(u"Castka"_s)->SetAsFloat(5000);
    j.taTechZhod.FieldByName(u"ZahrnoutDoCeny"_s)->SetAsBoolean(false);
    j.taTechZhod.Post();
    // This row does not touch ZahrnoutDoCeny, so the total of 30000 also relies on a new row
    // starting as included in the price. The 5000 above is left out of the total, yet both rows
    // are counted.
    AddDetail(j.taTechZhod, QDate(2009, 6, 1), 30000);
    EXPECT_EQ(Card(u"PocRecTechZhod"_s).toInt(), 2);
    EXPECT_DOUBLE_EQ(Card(u"TechZhodnoceni"_s).toDouble(), 30000);

    j.taUcOdpisy.Append();
    j.taUcOdpisy.FieldByName(u"Datum"_s)->SetAsDate(QDate(2008, 12, 31));
    j.taUcOdpisy.FieldByName(u"Castka"_s)->SetAsFloat(8000.5);
    // Here the date is set before the first Post, so a single save must raise both the count and
    // the amount.
    j.taUcOdpisy.FieldByName(u"DatumUplatneni"_s)->SetAsDate(QDate(2008, 12, 31));
    j.taUcOdpisy.Post();
    EXPECT_EQ(Card(u"PocRecUcOdpisy"_s).toInt(), 1);
    EXPECT_DOUBLE_EQ(Card(u"UcetneOdepsano"_s).toDouble(), 8000.5);

    for (const char* nazev : {"Lože", "Vřeteník"}) {
        j.taPolozkyMaj.Append();
        j.taPolozkyMaj.FieldByName(u"Nazev"_s)->SetAsString(QString::fromUtf8(nazev));
        j.taPolozkyMaj.Post();
    }
    EXPECT_EQ(Card(u"PocRecPolozky"_s).toInt(), 2);
    // Delete must lower the count in the same way as Post raised it, from 2 to 1, and let go of
    // the card afterwards.
    j.taPolozkyMaj.Delete();
    EXPECT_EQ(Card(u"PocRecPolozky"_s).toInt(), 1);
    EXPECT_EQ(j.taMajetek.State(), TDataSetState::dsBrowse);
    // The other card is untouched.
    EXPECT_EQ(Card(u"PocRecPolozky"_s, u"M2"_s).toInt(), 0);
}

TEST_P(AssetCard, ACancelledNewDetailRowLeavesTheCardInBrowse)
{
    TdmJ& j = *m_assets;
    j.taPolozkyMaj.Append();
    // Starting a detail row puts its card into edit, and this is how the card is held while the
    // row is worked on. Cancel has to release it, or the card would stay in edit with no row to
    // save.
    EXPECT_EQ(j.taMajetek.State(), TDataSetState::dsEdit);
    j.taPolozkyMaj.Cancel();
    EXPECT_EQ(j.taMajetek.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Rows(u"JPOLOZKY.DB"_s), 0);
}

// Rows stored past the key generators (a restored or imported table) do
// not make the next new item or appreciation row collide: the module
// brings the generators after the stored keys when it opens.
TEST_P(AssetCard, NewItemsAndAppreciationKeysContinueAfterTheStoredRowsOnOpen)
{
    TdmJ& j = *m_assets;
    // One row of each kind is made first, so the generators already stand at low keys when the
    // higher ones are stored behind them.
    j.taPolozkyMaj.Append();
    j.taPolozkyMaj.FieldByName(u"Nazev"_s)->SetAsString(u"Lože"_s);
    j.taPolozkyMaj.Post();
    AddDetail(j.taTechZhod, QDate(2009, 6, 1), 1000);
    // The keys 40 and 70 go in on M2, while the new rows are added to M1, so the generators must
    // look at the whole table and not just at one card. The two numbers differ so that mixing up
    // the tables would show.
    Insert(u"JPOLOZKY.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Nazev"_s}, {u"M2"_s, 40, u"Díl"_s});
    Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s},
           {u"M2"_s, 70, QDate(2009, 1, 5), 10.0});
    j.CloseData();
    QString error;
    ASSERT_TRUE(j.OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    // Reopening does not promise a position, so the cursor is put back on M1 before details are
    // added.
    ASSERT_TRUE(j.taMajetek.Locate(u"InvCislo"_s, u"M1"_s));
    j.taPolozkyMaj.Append();
    j.taPolozkyMaj.FieldByName(u"Nazev"_s)->SetAsString(u"Vřeteník"_s);
    j.taPolozkyMaj.Post();
    // The highest stored key is 40, so the next is 41. For appreciation, 70 leads to 71 in the
    // same way.
    EXPECT_EQ(j.taPolozkyMaj.FieldByName(u"Klic"_s)->AsInteger(), 41);
    AddDetail(j.taTechZhod, QDate(2009, 7, 1), 2000);
    EXPECT_EQ(j.taTechZhod.FieldByName(u"Klic"_s)->AsInteger(), 71);
    // Rows counts M1 only: one row from before the reopening and one from after it, without the
    // row of M2.
    EXPECT_EQ(Rows(u"JPOLOZKY.DB"_s), 2);
    EXPECT_EQ(Rows(u"JTECHZHOD.DB"_s), 2);
}

TEST_P(AssetCard, ACardHeldByAnotherStationRefusesItsDetailsWithTheHoldersName)
{
    TdmJ& j = *m_assets;
    // The lock table must exist before either side takes a lock.
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // The card and the items share one lock holder, so working on an item and holding its card
    // count as the same user.
    j.taMajetek.SetRecordLocks(&mine);
    j.taPolozkyMaj.SetRecordLocks(&mine);
    j.taPolozkyMaj.Append();
    j.taPolozkyMaj.FieldByName(u"Nazev"_s)->SetAsString(u"Lože"_s);
    j.taPolozkyMaj.Post();
    // The item is posted before this lock is taken, because adding it needs the card itself. The
    // lock is on the card's record and not on the item, so the refusal below must come from the
    // card.
    theirs.acquire(m_shared->requireTable(u"JMAJETEK.DB"_s), j.taMajetek.CurrentRecordKey());
    try {
        j.taPolozkyMaj.Edit();
        ADD_FAILURE() << "the card is held by another station";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nelze uzamknout nadřízený záznam o majetku. Je blokován uživatelem Novák. "
                  u"Záznam můžete editovat až bude nadřízený záznam o majetku uvolněn."_s);
    }
    // A refused Edit must leave neither the item nor the card half opened.
    EXPECT_EQ(j.taPolozkyMaj.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(j.taMajetek.State(), TDataSetState::dsBrowse);
    // A plan is refused the same way and writes nothing.
    const dataset::TRefusal refusal = j.GenDanOdpisy();
    EXPECT_EQ(refusal.Code(), u"AssetMasterLocked"_s);
    EXPECT_EQ(Rows(u"JDANODPISY.DB"_s), 0);
    // Once the other station lets go, the same edit goes through without reopening anything.
    theirs.releaseAll();
    j.taPolozkyMaj.Edit();
    j.taPolozkyMaj.FieldByName(u"Nazev"_s)->SetAsString(u"Lože II"_s);
    j.taPolozkyMaj.Post();
    EXPECT_EQ(j.taMajetek.State(), TDataSetState::dsBrowse);
    // The tables outlive this test body, since m_assets lives until TearDown, but the lock objects
    // are locals. They are detached here so the tables do not keep a pointer to a destroyed
    // object.
    j.taMajetek.SetRecordLocks(nullptr);
    j.taPolozkyMaj.SetRecordLocks(nullptr);
}

TEST_P(AssetCard, DeletingACardDeletesItsDetailsOrNothing)
{
    TdmJ& j = *m_assets;
    // One row in each of the four detail tables, so the checks below can expect 1 in each after a
    // refusal and 0 after a delete.
    AddDetail(j.taDanOdpisy, QDate(2008, 12, 31), 11001);
    AddDetail(j.taUcOdpisy, QDate(2008, 12, 31), 11001);
    AddDetail(j.taTechZhod, QDate(2009, 1, 10), 1000);
    j.taPolozkyMaj.Append();
    j.taPolozkyMaj.Post();

    // Another station holds an accounting row: the card stays with all of it.
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    for (TFTable* t : {&j.taMajetek, &j.taPolozkyMaj, &j.taTechZhod, &j.taDanOdpisy, &j.taUcOdpisy})
        t->SetRecordLocks(&mine);
    j.taUcOdpisy.First();
    // Only one detail row is locked and the card itself is free, so the delete gets as far as the
    // details before it is refused. Anything removed by then must come back.
    theirs.acquire(m_shared->requireTable(u"JUCODPISY.DB"_s), j.taUcOdpisy.CurrentRecordKey());
    try {
        j.taMajetek.Delete();
        ADD_FAILURE() << "an accounting row is held by another station";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Message(),
                  u"Chyba při mazání záznamů účetních odpisů. Otevřte záložku Účetní odpisy "
                  u"a zrušte nejprve všechny záznamy."_s);
    }
    // The datasets are read again after the refused delete, so they match the stored rows before
    // they are used further.
    j.taMajetek.Refresh();
    j.taPolozkyMaj.Refresh();
    EXPECT_EQ(CountRows(u"JMAJETEK.DB"_s), 2);
    for (const char* table : {"JPOLOZKY.DB", "JTECHZHOD.DB", "JDANODPISY.DB", "JUCODPISY.DB"})
        EXPECT_EQ(Rows(QString::fromLatin1(table)), 1) << table;

    theirs.releaseAll();
    // Delete takes the current card, so the cursor must be on M1. The card count then falls from 2
    // to 1, with M2 left.
    ASSERT_TRUE(j.taMajetek.Locate(u"InvCislo"_s, u"M1"_s));
    j.taMajetek.Delete();
    EXPECT_EQ(CountRows(u"JMAJETEK.DB"_s), 1);
    for (const char* table : {"JPOLOZKY.DB", "JTECHZHOD.DB", "JDANODPISY.DB", "JUCODPISY.DB"})
        EXPECT_EQ(Rows(QString::fromLatin1(table)), 0) << table;
    for (TFTable* t : {&j.taMajetek, &j.taPolozkyMaj, &j.taTechZhod, &j.taDanOdpisy, &j.taUcOdpisy})
        t->SetRecordLocks(nullptr);
}

// The card's long note is deleted with the card, in its unit: a delete
// refused for a held detail row keeps the note too.
TEST_P(AssetCard, DeletingACardDeletesItsLongNoteOrNothing)
{
    TdmJ& j = *m_assets;
    ASSERT_NE(data::dmLsys, nullptr);
    // The card must be in edit, because writing the note also stores its key in the KlicPozn
    // field, and Post then saves that key with the card.
    j.taMajetek.Edit();
    ASSERT_TRUE(data::dmLsys->WriteMemoText(j.taMajetek.FieldByName(u"KlicPozn"_s), u"Servis \"1x ročně\""_s));
    j.taMajetek.Post();
    // The key is read while the card still exists; after the delete there is no row left to read
    // it from, and the note could not be looked up.
    const int key = Card(u"KlicPozn"_s).toInt();
    ASSERT_GT(key, 0);
    const auto notes = [&] { return CountRows(u"LMEMO.DB"_s, u"\"Klic\" = ?"_s, {key}); };
    EXPECT_EQ(notes(), 1);
    AddDetail(j.taDanOdpisy, QDate(2008, 12, 31), 11001);

    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    for (TFTable* t : {&j.taMajetek, &j.taPolozkyMaj, &j.taTechZhod, &j.taDanOdpisy, &j.taUcOdpisy})
        t->SetRecordLocks(&mine);
    j.taDanOdpisy.First();
    theirs.acquire(m_shared->requireTable(u"JDANODPISY.DB"_s), j.taDanOdpisy.CurrentRecordKey());
    // The held tax row stops the delete. The note must survive along with the card, or KlicPozn
    // would point to nothing.
    EXPECT_THROW(j.taMajetek.Delete(), dataset::ERefused);
    j.taMajetek.Refresh();
    EXPECT_EQ(notes(), 1);
    EXPECT_EQ(CountRows(u"JMAJETEK.DB"_s), 2);

    theirs.releaseAll();
    ASSERT_TRUE(j.taMajetek.Locate(u"InvCislo"_s, u"M1"_s));
    j.taMajetek.Delete();
    EXPECT_EQ(CountRows(u"JMAJETEK.DB"_s), 1);
    EXPECT_EQ(notes(), 0);
    for (TFTable* t : {&j.taMajetek, &j.taPolozkyMaj, &j.taTechZhod, &j.taDanOdpisy, &j.taUcOdpisy})
        t->SetRecordLocks(nullptr);
}

// With the user's save confirmation on, writing a plan asks nothing: the
// card's store for its totals runs inside the plan's unit of work.
TEST_P(AssetCard, APlanAsksNothingWithTheSaveConfirmationOn)
{
    class TCountingBoxes : public TMsgBoxHandler {
    public:
        // Installs itself and remembers the previous handler, which the destructor puts back even
        // when an assertion leaves the test early. Texts is declared before m_previous, so it is
        // already constructed when the handler becomes active.
        TCountingBoxes() : m_previous(SetMsgBoxHandler(this)) {}
        ~TCountingBoxes() override { SetMsgBoxHandler(m_previous); }
        int Show(const QString&, const QString& text, int) override
        {
            Texts << text;
            // Every question is answered with No, so a prompt would both be recorded and decline
            // what it asked about.
            return IDNO;
        }
        void BringToFront() override {}
        QStringList Texts;

    private:
        TMsgBoxHandler* m_previous;
    } boxes;
    m_assets->SetTableConfirmations(true, true);
    // A plan returns a refusal that tests as true when there is one, so false here means the plan
    // was written.
    EXPECT_FALSE(m_assets->GenDanOdpisy());
    m_assets->SetTableConfirmations(false, false);
    EXPECT_EQ(boxes.Texts, QStringList());
    EXPECT_EQ(Rows(u"JDANODPISY.DB"_s), 5);
    EXPECT_EQ(Card(u"PocRecDanOdpisy"_s).toInt(), 5);
    EXPECT_EQ(m_assets->taMajetek.State(), dataset::TDataSetState::dsBrowse);
}

TEST_P(AssetCard, ATaxPlanReplacesOnlyWhatWasNotApplied)
{
    TdmJ& j = *m_assets;
    // Five rows cover the whole price: 11001, three times 22251 (22.25 % of 100001, rounded up)
    // and the remaining 22247, which add up to 100001.
    ASSERT_FALSE(j.GenDanOdpisy());
    EXPECT_EQ(Rows(u"JDANODPISY.DB"_s), 5);
    EXPECT_DOUBLE_EQ(
        Scalar(u"select sum(\"Castka\") from "_s + db::quoteIdentifier(m_shared->requireTable(u"JDANODPISY.DB"_s)))
            .toDouble(),
        100001);
    EXPECT_EQ(Card(u"PocRecDanOdpisy"_s).toInt(), 5);
    EXPECT_EQ(j.taMajetek.State(), TDataSetState::dsBrowse);

    // The 2009 row is applied with another amount; a second plan keeps it,
    // writes no second row for 2009 and goes on from what is left.
    m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JDANODPISY.DB"_s)) +
                       u" set \"Castka\" = ?, \"DatumUplatneni\" = ? where \"Datum\" = ?"_s,
                   {15000.0, QDate(2010, 3, 31), QDate(2009, 12, 31)});
    ASSERT_FALSE(j.GenDanOdpisy());
    // The years 2008 and 2010 to 2013 are planned anew and the applied 2009 row stays, which makes
    // six. The lower amount of 2009 pushes the plan one year further.
    EXPECT_EQ(Rows(u"JDANODPISY.DB"_s), 6);
    EXPECT_EQ(CountRows(u"JDANODPISY.DB"_s, u"\"Datum\" = ? and \"DatumUplatneni\" = ?"_s,
                        {QDate(2009, 12, 31), QDate(2010, 3, 31)}),
              1);
    // The row was applied by SQL past the module, so these totals are right only if the plan
    // recalculates the card from the stored rows.
    EXPECT_DOUBLE_EQ(Card(u"DanoveOdepsano"_s).toDouble(), 15000);
    EXPECT_EQ(Card(u"RokOdepisovani"_s).toInt(), 2);
    // The last year takes what is left: 100001 - 15000 - 11001 - 3 * 22251 = 7247.
    EXPECT_DOUBLE_EQ(
        Scalar(u"select \"Castka\" from "_s + db::quoteIdentifier(m_shared->requireTable(u"JDANODPISY.DB"_s)) +
                   u" where \"Datum\" = ?"_s,
               {QDate(2013, 12, 31)})
            .toDouble(),
        7247);
}

// The stored plan counts the appreciation included in the price in its
// year and leaves out the rest, as the plan computed from the same figures.
TEST_P(AssetCard, AStoredPlanTakesTheAppreciationIncludedInThePrice)
{
    TdmJ& j = *m_assets;
    const QStringList fields{u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s};
    // Only this row may enter the plan. The next one is not included in the price, and the third
    // belongs to M2.
    Insert(u"JTECHZHOD.DB"_s, fields, {u"M1"_s, 1, QDate(2010, 5, 1), 30000.0, true});
    Insert(u"JTECHZHOD.DB"_s, fields, {u"M1"_s, 2, QDate(2010, 6, 1), 5000.0, false});
    Insert(u"JTECHZHOD.DB"_s, fields, {u"M2"_s, 3, QDate(2009, 6, 1), 7000.0, true});
    ASSERT_FALSE(j.GenDanOdpisy());

    // Supplies the calculation with the same figures by hand: the rates of group 2, 30000 in 2010
    // and nothing written off so far. The stored plan is then compared with a result that never
    // read the database.
    class TFigures : public TPlanData {
    public:
        bool Rates(const QString&, int, const QDate&, data::TOdpSazby& out) override
        {
            out.DobaOdepisovani = 5;
            out.SazbaPrvniRok = 11;
            out.SazbaDalsiRoky = 22.25;
            out.SazbaZvysenaCena = 20;
            return true;
        }
        double TechZhodVRoce(int rok) override { return rok == 2010 ? 30000 : 0; }
        double OdpisyVRoce(int) override { return 0; }
    } figures;
    TPlanInput input;
    input.InvCislo = u"M1"_s;
    input.OdpisovaSkupina = u"2"_s;
    input.Zpusob = u"R"_s;
    input.VstupniCena = 100001;
    input.DatumZarazeni = QDate(2008, 4, 15);
    const TPlanResult expected = CalcPlanOdpisu(input, figures);
    ASSERT_FALSE(expected.Refusal);
    // The sizes must agree first, as the loop goes by the computed amounts and would miss extra
    // stored rows. Entry i belongs to 31 December of 2008 + i.
    ASSERT_EQ(Rows(u"JDANODPISY.DB"_s), int(expected.Amounts.size()));
    for (size_t i = 0; i < expected.Amounts.size(); ++i)
        EXPECT_DOUBLE_EQ(
            Scalar(u"select \"Castka\" from "_s + db::quoteIdentifier(m_shared->requireTable(u"JDANODPISY.DB"_s)) +
                       u" where \"Datum\" = ?"_s,
                   {QDate(2008 + int(i), 12, 31)})
                .toDouble(),
            expected.Amounts[i])
            << 2008 + i;
}

TEST_P(AssetCard, AFailingPlanLeavesTheEarlierPlanAndTheTotals)
{
    TdmJ& j = *m_assets;
    // The first argument chooses between the yearly plan here, with one row a year, and the
    // monthly one further down.
    ASSERT_FALSE(j.GenUcOdpisy(true, false, {}, 0));
    ASSERT_EQ(Rows(u"JUCODPISY.DB"_s), 5);
    // A posted row on 31 January 2009: the monthly plan of 2008 runs on
    // into that month (from April to March) and would write a second row on
    // its date.
    Insert(u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s},
           {u"M1"_s, QDate(2009, 1, 31), 100.0, QDate(2009, 1, 31)});
    // The row above was inserted past the module, so the card's totals are brought up to date
    // first. Otherwise the comparison with the earlier amount would start from a stale value.
    j.RecalcMajetek();
    const double before = Card(u"UcetneOdepsano"_s).toDouble();
    ASSERT_EQ(Card(u"PocRecUcOdpisy"_s).toInt(), 6);
    // The monthly plan collides with the posted row on its date partway through, after it has
    // begun to replace the earlier plan. The key error must come back as a refusal and the whole
    // unit must be undone.
    const dataset::TRefusal refusal = j.GenUcOdpisy(false, false, {}, 0);
    EXPECT_EQ(refusal.Message(),
              u"Hodnota klíčového údaje je již použitá v jiném záznamu. Zadejte jinou hodnotu klíčového údaje."_s);
    // Still the five yearly rows and the posted one. Leftover monthly rows or missing yearly rows
    // would change this number.
    EXPECT_EQ(Rows(u"JUCODPISY.DB"_s), 6);
    EXPECT_EQ(CountRows(u"JUCODPISY.DB"_s, u"\"Datum\" = ?"_s, {QDate(2008, 12, 31)}), 1);
    EXPECT_EQ(Card(u"PocRecUcOdpisy"_s).toInt(), 6);
    EXPECT_DOUBLE_EQ(Card(u"UcetneOdepsano"_s).toDouble(), before);
    EXPECT_EQ(j.taMajetek.State(), TDataSetState::dsBrowse);
}

TEST_P(AssetCard, APlanIsRefusedWhileTheCardIsEditedOrItsRatesAreZero)
{
    TdmJ& j = *m_assets;
    // An open edit holds values not yet stored, so the plan refuses instead of calculating from
    // them or saving them on its own.
    j.taMajetek.Edit();
    dataset::TRefusal refusal = j.GenDanOdpisy();
    EXPECT_EQ(refusal.Message(),
              u"Před vytvořením plánu odpisů je třeba uložit záznam majetku. Uložte záznam a pak "
              u"spusťte vytvoření plánu odpisů znovu."_s);
    j.taMajetek.Cancel();
    ASSERT_FALSE(j.GenDanOdpisy());
    ASSERT_EQ(Rows(u"JDANODPISY.DB"_s), 5);
    // A group whose rates are 0 refuses and leaves the earlier plan.
    AddRates(QDate(2004, 1, 1), u"9"_s, 0, u"Nulová"_s, 5, 0, 0, 0, 0, 0, 0);
    m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s)) +
                       u" set \"OdpisovaSkupina\" = ? where \"InvCislo\" = ?"_s,
                   {u"9"_s, u"M1"_s});
    // The group was changed by SQL, so the open card is read again before the plan is asked for.
    j.taMajetek.Refresh();
    refusal = j.GenDanOdpisy();
    EXPECT_EQ(refusal.Code(), kPlanZeroRate);
    // The five rows come from the plan made under group 2; a refusal for zero rates must not clear
    // them first.
    EXPECT_EQ(Rows(u"JDANODPISY.DB"_s), 5);
}

// GoogleTest runs TEST_P bodies only for an instantiated suite, so a new test in this fixture
// needs no registration of its own.
PELORN_DATA_BOTH_ENGINES(AssetCard);

}  // namespace
}  // namespace pelorn::assets::test
