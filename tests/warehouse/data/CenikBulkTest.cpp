/*
 * Checks the commands that change many rows of the price list SCENIK.DB at once: prices from
 * margins, stock price, quantity, copying to another warehouse, VAT rate and account. A test
 * writes its starting figures straight to the shared database, runs a command of m_bulk and reads
 * the stored columns back. Commands that start from the current row need GoTo first, which also
 * reloads the open table. Several tests make a command fail, through a row lock of a second
 * connection or a progress callback that returns false, compare All() snapshots, clear the
 * obstacle and run it again.
 */
#include "warehouse/data/StockTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "warehouse/commands/QSCenikBulk.h"
#include "warehouse/data/QSkladRules.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using pelorn::warehouse::test::StockTest;

namespace {

using test::kItemKey;

// The price list of warehouse 00001: A1, B'2, L3 and Z1 (the stock fixture).
class CenikBulk : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here; m_sklad may not exist then.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The user may change the price list; the rights' test takes it away.
        data::CurrentUser->SetRight(data::FirmaAll, kEntitySkladoveSeznamy, true, data::RightFull);
        m_sklad->taCenik.Refresh();
        m_bulk = std::make_unique<TCenikBulk>(*m_sklad);
    }
    // The order follows what depends on what: taCenik was given a plain pointer to m_mine, m_bulk
    // was built on *m_sklad, and m_theirs was built on the connection in m_station.
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when m_sklad can be null.
        if (m_sklad)
            m_sklad->taCenik.SetRecordLocks(nullptr);
        m_bulk.reset();
        m_theirs.reset();
        m_mine.reset();
        m_station.reset();
        StockTest::TearDown();
    }
    // Updates one row by its key through SQL, past taCenik, so the open table needs a Refresh
    // before it shows the new figures. fields and values are paired by position.
    void SetItem(const QStringList& fields, const QVariantList& values, const QString& polozka,
                 const QString& sklad = u"00001"_s)
    {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), fields, values,
                                              db::SqlBuilder::equals(kItemKey, {sklad, polozka})));
    }
    // A failed ASSERT_TRUE in here marks the test as failed but only leaves GoTo; the calling test
    // runs on.
    void GoTo(const QString& polozka, const QString& sklad = u"00001"_s)
    {
        m_sklad->taCenik.Refresh();
        ASSERT_TRUE(m_sklad->taCenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{sklad, polozka})));
    }
    QVariant Field(const QString& field, const QString& polozka, const QString& sklad = u"00001"_s)
    {
        return Value(u"SCENIK.DB"_s, field, kItemKey, {sklad, polozka});
    }
    // Every row of the price list as text, for "nothing changed".
    QStringList All()
    {
        // The order is fixed, so Z1 of 00001 is at index 3. Rows with other keys, such as M00 in
        // ManyRowsAsOneUnit, are not covered and need checks of their own.
        QStringList rows;
        for (const QString& sklad : {u"00001"_s, u"00002"_s})
            for (const QString& polozka : {u"A1"_s, u"B'2"_s, u"L3"_s, u"Z1"_s})
                rows << Row(u"SCENIK.DB"_s, kItemKey, {sklad, polozka}).join(u';');
        return rows;
    }
    // Another station ("Novák") holds the row.
    void HoldByAnotherStation(const QString& sklad, const QString& polozka)
    {
        // The lock table has to exist before either side uses it. Call this once per test at most,
        // since m_station is replaced before the m_theirs that was built on it.
        db::RecordLocks::ensureLockTable(*m_shared);
        m_station = OtherStation();
        m_theirs = std::make_unique<db::RecordLocks>(*m_station, db::LockOwner{u"Novák"_s, u"ST2"_s, 2});
        // The lock key is the row's key values joined by a tab. It has to be the same text the
        // price list uses for that row, or the two stations would not collide.
        m_theirs->acquire(m_shared->requireTable(u"SCENIK.DB"_s), sklad + u'\t' + polozka);
        // With an owner of its own attached to the table, this station meets the other's lock, and
        // the error can name Novák.
        m_mine = std::make_unique<db::RecordLocks>(*m_shared, db::LockOwner{u"Já"_s, u"ST1"_s, 1});
        m_sklad->taCenik.SetRecordLocks(m_mine.get());
    }
    std::vector<TCenikKey> Warehouse1()
    {
        // The order decides which row a progress position means; position 3 is L3.
        return {{u"00001"_s, u"A1"_s}, {u"00001"_s, u"B'2"_s}, {u"00001"_s, u"L3"_s}, {u"00001"_s, u"Z1"_s}};
    }

    std::unique_ptr<TCenikBulk> m_bulk;
    std::unique_ptr<db::Database> m_station;
    std::unique_ptr<db::RecordLocks> m_theirs, m_mine;
};
PELORN_DATA_BOTH_ENGINES(CenikBulk);

TEST_P(CenikBulk, SalePricesFromMargins)
{
    struct Case {
        const char* name;
        bool add;
        // Entry 0 drives Marze and ProdejniCena, entry 2 MarzeD2 and CenaD2. A zero entry leaves
        // its columns alone even when add is false, which is why Marze stays 20 and CenaD1 stays
        // 7.
        double margins[5];
        double marzeD2, cenaD2;
    };
    // Z1: sale price 132.4, PocetMistZ -1 (tenths), MarzeD2 20, CenaD2 1.
    const Case cases[] = {
        // Only D2 entered, not adding: CenaD2 = 132.4 * 1.1 = 145.64 -> 145.6.
        {"only D2", false, {0, 0, 10, 0, 0}, 10, 145.6},
        // Adding 5 to a margin of 20 gives 25: 132.4 * 1.25 = 165.5.
        {"adding", true, {0, 0, 5, 0, 0}, 25, 165.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case: the first one leaves MarzeD2 at 10, and adding 5 to that
        // would give 15 instead of 25.
        SetItem({u"ProdejniCena"_s, u"MarzeD2"_s, u"CenaD2"_s, u"PocetMistZ"_s, u"Marze"_s, u"CenaD1"_s},
                {132.4, 20.0, 1.0, -1, 20.0, 7.0}, u"Z1"_s);
        GoTo(u"Z1"_s);
        QStringList before = All();
        QString error;
        ASSERT_TRUE(m_bulk->RecalcPrices(m_bulk->ViewRows(false), c.add, c.margins, error)) << error.toStdString();
        EXPECT_DOUBLE_EQ(Field(u"MarzeD2"_s, u"Z1"_s).toDouble(), c.marzeD2);
        EXPECT_DOUBLE_EQ(Field(u"CenaD2"_s, u"Z1"_s).toDouble(), c.cenaD2);
        // Nothing else of the row nor any other row.
        EXPECT_DOUBLE_EQ(Field(u"ProdejniCena"_s, u"Z1"_s).toDouble(), 132.4);
        EXPECT_DOUBLE_EQ(Field(u"CenaD1"_s, u"Z1"_s).toDouble(), 7.0);
        EXPECT_DOUBLE_EQ(Field(u"Marze"_s, u"Z1"_s).toDouble(), 20.0);
        QStringList after = All();
        // Index 3 is the row that was meant to change; the other seven must match exactly.
        for (QStringList* rows : {&before, &after})
            rows->removeAt(3);
        EXPECT_EQ(after, before);
        // The price list checks have to be on after the command, whether it succeeded or, as in
        // the next test, failed.
        EXPECT_TRUE(m_sklad->InvoiceCheckSwitches.CenikChecksOn);
    }
}

TEST_P(CenikBulk, FailureOrStopInTheMiddleChangesNoRow)
{
    const double margins[5] = {10, 0, 0, 0, 0};
    SetItem({u"NakupniCena"_s}, {50.0}, u"A1"_s);
    const QStringList before = All();
    QString error;
    // A row held by another station refuses the command with the holder.
    HoldByAnotherStation(u"00001"_s, u"L3"_s);
    // The held L3 is third in the list; A1 and B'2 before it have to stay unchanged as well.
    EXPECT_FALSE(m_bulk->RecalcPrices(Warehouse1(), true, margins, error));
    EXPECT_EQ(error,
              u"Ceníková položka L3 skladu 00001: Záznam je blokován uživatelem : Novák. Operaci nelze "
              u"provést."_s);
    EXPECT_EQ(All(), before);
    EXPECT_TRUE(m_sklad->InvoiceCheckSwitches.CenikChecksOn);
    m_theirs->releaseAll();
    // A stop at the third row rolls the first two back.
    int steps = 0;
    // Positions count from 1 and total is the number of keys. False at position 3 ends the
    // command, and steps shows that no further call follows.
    m_bulk->SetProgress([&](int position, int total) {
        ++steps;
        EXPECT_EQ(total, 4);
        return position < 3;
    });
    EXPECT_FALSE(m_bulk->RecalcPrices(Warehouse1(), true, margins, error));
    EXPECT_EQ(error, u"Operace byla přerušena uživatelem"_s);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(All(), before);
    EXPECT_TRUE(m_sklad->InvoiceCheckSwitches.CenikChecksOn);
    // Run again in full: the margin is added once.
    m_bulk->SetProgress({});
    // A leftover would show here: had the stopped run kept its margin on A1, this one would reach
    // 20 and a price of 50 * 1.2 = 60 instead of 50 * 1.1 = 55.
    ASSERT_TRUE(m_bulk->RecalcPrices(Warehouse1(), true, margins, error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Field(u"Marze"_s, u"Z1"_s).toDouble(), 30);
    EXPECT_DOUBLE_EQ(Field(u"ProdejniCena"_s, u"A1"_s).toDouble(), 55);
}

// First no right at all, then only the right to edit own rows. The refusal text names the missing
// right, so comparing it also shows which right a command asks for.
TEST_P(CenikBulk, RightsOfThePriceListAreChecked)
{
    data::TBoUser& user = *data::CurrentUser;
    if (user.IsAdministrator())
        GTEST_SKIP() << "the administrator holds every right";
    for (const int right : {data::RightFull, data::RightEditAll, data::RightEditOwn, data::RightAppend})
        user.SetRight(data::FirmaAll, kEntitySkladoveSeznamy, false, right);
    const QString editAll = data::TBoUser::RefusalText(data::RightEditAll, kEntitySkladoveSeznamy);
    const double margins[5] = {10, 0, 0, 0, 0};
    // UID decides whose row it is: A1 belongs to the user, L3 to somebody else.
    SetItem({u"UID"_s}, {user.ID()}, u"A1"_s);
    SetItem({u"UID"_s}, {user.ID() + 1}, u"L3"_s);
    const QStringList before = All();
    QString error;
    int added = -1;
    // Without any right: every command is refused and nothing changes.
    EXPECT_FALSE(m_bulk->RecalcPrices(Warehouse1(), false, margins, error));
    EXPECT_EQ(error, editAll);
    EXPECT_FALSE(m_bulk->RecalcAverageStockPrice(Warehouse1(), error));
    EXPECT_EQ(error, editAll);
    // RecalcStockQuantity gets no keys; it starts from the current row.
    GoTo(u"A1"_s);
    EXPECT_FALSE(m_bulk->RecalcStockQuantity(true, error));
    EXPECT_EQ(error, editAll);
    // The copy adds rows instead of editing them, so it asks for the append right.
    EXPECT_FALSE(m_bulk->CopyCenik(u"00001"_s, u"00002"_s, added, error));
    EXPECT_EQ(error, data::TBoUser::RefusalText(data::RightAppend, kEntitySkladoveSeznamy));
    EXPECT_EQ(All(), before);
    // With the right to edit his own rows: his row passes, a row another
    // user created refuses the whole command.
    user.SetRight(data::FirmaAll, kEntitySkladoveSeznamy, true, data::RightEditOwn);
    // The user's own A1 comes first in the list, yet it keeps its account too.
    EXPECT_FALSE(m_bulk->FillAccount({{u"00001"_s, u"A1"_s}, {u"00001"_s, u"L3"_s}}, QString(), error));
    EXPECT_EQ(error, editAll);
    EXPECT_EQ(All(), before);
    // Only NakupniCena is written, so UID still marks A1 as his own.
    SetItem({u"NakupniCena"_s}, {50.0}, u"A1"_s);
    ASSERT_TRUE(m_bulk->RecalcPrices({{u"00001"_s, u"A1"_s}}, false, margins, error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Field(u"ProdejniCena"_s, u"A1"_s).toDouble(), 55);
}

TEST_P(CenikBulk, ManyRowsAsOneUnit)
{
    // Sixty rows: read by one statement, written by one prepared update.
    std::vector<TCenikKey> rows;
    // Keys M00 to M59 get purchase prices 10 to 69. The stock price 1 equals none of them, so a
    // written row can be told from an untouched one.
    for (int i = 0; i < 60; ++i) {
        const QString polozka = u"M%1"_s.arg(i, 2, 10, QChar(u'0'));
        Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"NakupniCena"_s, u"SkladovaCena"_s},
               {u"00002"_s, polozka, 10.0 + i, 1.0});
        rows.emplace_back(u"00002"_s, polozka);
    }
    rows.emplace_back(u"00002"_s, u"gone"_s);  // deleted meanwhile: skipped
    QString error;
    // M59 is the last key that exists; M00 at the other end shows that nothing was kept.
    HoldByAnotherStation(u"00002"_s, u"M59"_s);
    EXPECT_FALSE(m_bulk->FillStockPrice(rows, error));
    EXPECT_EQ(error,
              u"Ceníková položka M59 skladu 00002: Záznam je blokován uživatelem : Novák. Operaci nelze "
              u"provést."_s);
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"M00"_s, u"00002"_s).toDouble(), 1);
    m_theirs->releaseAll();
    int stops = 0;
    // Counts, then answers through the comma operator; the first false comes at position 59, after
    // 58 rows were let through.
    m_bulk->SetProgress([&](int position, int) { return ++stops, position < 59; });
    EXPECT_FALSE(m_bulk->FillStockPrice(rows, error));
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"M00"_s, u"00002"_s).toDouble(), 1);
    m_bulk->SetProgress({});
    ASSERT_TRUE(m_bulk->FillStockPrice(rows, error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"M00"_s, u"00002"_s).toDouble(), 10);
    // The last row's purchase price was 10 + 59 = 69.
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"M59"_s, u"00002"_s).toDouble(), 69);
    // The command also stamps the rows it writes: the user's ID goes to UID, and Zmeneno is
    // filled.
    EXPECT_EQ(Field(u"UID"_s, u"M59"_s, u"00002"_s).toInt(), data::CurrentUser->ID());
    EXPECT_FALSE(Field(u"Zmeneno"_s, u"M59"_s, u"00002"_s).isNull());
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"Z1"_s, u"00002"_s).toDouble(), 0);
}

TEST_P(CenikBulk, StockPriceCommands)
{
    SetItem({u"NakupniCena"_s, u"SkladovaCena"_s}, {80.0, 1.0}, u"A1"_s);
    SetItem({u"NakupniCena"_s, u"SkladovaCena"_s}, {60.0, 2.0}, u"B'2"_s);
    QString error;
    // The current row only, then the whole view.
    GoTo(u"A1"_s);
    // ViewRows(false) gives the current row and ViewRows(true) the whole view, so B'2 keeps its 2
    // until the second call.
    ASSERT_TRUE(m_bulk->FillStockPrice(m_bulk->ViewRows(false), error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"A1"_s).toDouble(), 80);
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"B'2"_s).toDouble(), 2);
    ASSERT_TRUE(m_bulk->FillStockPrice(m_bulk->ViewRows(true), error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"B'2"_s).toDouble(), 60);

    // The average stock price from the movements: 10 at 100 and 10 at 130.
    for (const test::StockLine& line :
         {test::StockLine{u"1"_s, 1, true, D(1), 10, 100}, test::StockLine{u"2"_s, 1, true, D(5), 10, 130}})
        ASSERT_TRUE(Save(line)) << m_pohybError.toStdString() << m_cenikError.toStdString();
    // Figures the movements contradict; the right ones are (10 * 100 + 10 * 130) / 20 = 115 and 10
    // + 10 = 20.
    SetItem({u"SkladovaCena"_s, u"Mnozstvi"_s}, {1.0, 3.0}, u"Z1"_s);
    const QStringList before = All();
    HoldByAnotherStation(u"00001"_s, u"Z1"_s);
    EXPECT_FALSE(m_bulk->RecalcAverageStockPrice(Warehouse1(), error));
    EXPECT_EQ(error,
              u"Ceníková položka Z1 skladu 00001: Záznam je blokován uživatelem : Novák. Operaci nelze "
              u"provést."_s);
    EXPECT_EQ(All(), before);
    m_theirs->releaseAll();
    ASSERT_TRUE(m_bulk->RecalcAverageStockPrice(Warehouse1(), error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Field(u"SkladovaCena"_s, u"Z1"_s).toDouble(), 115);
    EXPECT_DOUBLE_EQ(Field(u"Mnozstvi"_s, u"Z1"_s).toDouble(), 20);
}

TEST_P(CenikBulk, StockQuantityOfTheCurrentItemOrTheWarehouse)
{
    // The third field tells a receipt from an issue: 10 in and 4 out leave Z1 with 6.
    for (const test::StockLine& line :
         {test::StockLine{u"1"_s, 1, true, D(1), 10, 100}, test::StockLine{u"2"_s, 1, false, D(2), 4, 100}})
        ASSERT_TRUE(Save(line)) << m_pohybError.toStdString() << m_cenikError.toStdString();
    // 99 is wrong in all three rows, so a row that still has it was not recalculated.
    SetItem({u"Mnozstvi"_s}, {99.0}, u"Z1"_s);
    SetItem({u"Mnozstvi"_s}, {99.0}, u"Z1"_s, u"00002"_s);
    SetItem({u"Mnozstvi"_s}, {99.0}, u"A1"_s);
    QString error;
    // Answered No: the current item only.
    GoTo(u"Z1"_s);
    ASSERT_TRUE(m_bulk->RecalcStockQuantity(false, error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Field(u"Mnozstvi"_s, u"Z1"_s).toDouble(), 6);
    EXPECT_DOUBLE_EQ(Field(u"Mnozstvi"_s, u"A1"_s).toDouble(), 99);
    // Yes: every item of the current row's warehouse, not the other one.
    HoldByAnotherStation(u"00001"_s, u"L3"_s);
    GoTo(u"Z1"_s);
    // The current row Z1 is free and L3 is held, so this refusal shows that the warehouse is taken
    // as a whole.
    EXPECT_FALSE(m_bulk->RecalcStockQuantity(true, error));
    EXPECT_DOUBLE_EQ(Field(u"Mnozstvi"_s, u"A1"_s).toDouble(), 99);
    m_theirs->releaseAll();
    ASSERT_TRUE(m_bulk->RecalcStockQuantity(true, error)) << error.toStdString();
    // A1 has no movements, so its recalculated quantity is 0.
    EXPECT_DOUBLE_EQ(Field(u"Mnozstvi"_s, u"A1"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(Field(u"Mnozstvi"_s, u"Z1"_s, u"00002"_s).toDouble(), 99);
}

TEST_P(CenikBulk, CopyOfAnotherWarehousesPriceList)
{
    QString error;
    int added = -1;
    // Every item of 00002 (Z1) is in 00001: nothing added, still a success.
    const QStringList before = All();
    ASSERT_TRUE(m_bulk->CopyCenik(u"00002"_s, u"00001"_s, added, error)) << error.toStdString();
    EXPECT_EQ(added, 0);
    EXPECT_EQ(All(), before);

    // Gives A1 values in the columns a copy must leave empty and in two it must carry over,
    // NakupniCena and Ucet. With an empty source the checks below would prove nothing.
    SetItem({u"Mnozstvi"_s, u"SkladovaCena"_s, u"Blokace"_s, u"Rezervace"_s, u"Objednano"_s, u"PosNakcena"_s,
             u"PosProdCena"_s, u"DatPosProdeje"_s, u"DatPosNakupu"_s, u"NakupniCena"_s, u"Ucet"_s},
            {5.0, 7.0, 1.0, 2.0, 3.0, 8.0, 9.0, D(3), D(4), 42.0, u"132000"_s}, u"A1"_s);
    // A stop at the second row rolls back the row added before it.
    Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s}, {u"00002"_s, u"L3"_s, u"Jiná montáž"_s});
    int steps = 0;
    // total counts the items of the source, 4, although just two will be added. The second call
    // stops the copy after A1 was let through.
    m_bulk->SetProgress([&](int, int total) {
        EXPECT_EQ(total, 4);
        return ++steps < 2;
    });
    EXPECT_FALSE(m_bulk->CopyCenik(u"00001"_s, u"00002"_s, added, error));
    EXPECT_EQ(error, u"Operace byla přerušena uživatelem"_s);
    EXPECT_TRUE(Field(u"Nazev"_s, u"A1"_s, u"00002"_s).isNull());
    m_bulk->SetProgress({});
    ASSERT_TRUE(m_bulk->CopyCenik(u"00001"_s, u"00002"_s, added, error)) << error.toStdString();
    EXPECT_EQ(added, 2);  // A1 and B'2; L3 and Z1 were there
    // L3 was in the target under a name of its own, and the copy does not overwrite it.
    EXPECT_EQ(Field(u"Nazev"_s, u"L3"_s, u"00002"_s).toString(), u"Jiná montáž"_s);
    EXPECT_EQ(Field(u"Nazev"_s, u"A1"_s, u"00002"_s).toString(), u"Šroub"_s);
    EXPECT_DOUBLE_EQ(Field(u"NakupniCena"_s, u"A1"_s, u"00002"_s).toDouble(), 42);
    EXPECT_EQ(Field(u"Ucet"_s, u"A1"_s, u"00002"_s).toString(), u"132000"_s);
    for (const QString& f : {u"Mnozstvi"_s, u"SkladovaCena"_s, u"Blokace"_s, u"Rezervace"_s, u"Objednano"_s,
                             u"PosNakcena"_s, u"PosProdCena"_s})
        EXPECT_DOUBLE_EQ(Field(f, u"A1"_s, u"00002"_s).toDouble(), 0) << f.toStdString();
    EXPECT_TRUE(Field(u"DatPosProdeje"_s, u"A1"_s, u"00002"_s).isNull());
    EXPECT_TRUE(Field(u"DatPosNakupu"_s, u"A1"_s, u"00002"_s).isNull());
    // The source keeps its figures.
    EXPECT_DOUBLE_EQ(Field(u"Mnozstvi"_s, u"A1"_s).toDouble(), 5);
}

TEST_P(CenikBulk, VatRateOfTheMarkedRows)
{
    TFTable& cenik = m_sklad->taCenik;
    // A mark is set on the current row, so each item is located first. The marks survive the
    // Refresh in GoTo.
    for (const QString& polozka : {u"A1"_s, u"L3"_s}) {
        GoTo(polozka);
        cenik.MarkedRows().SetMarked(true);
    }
    // Ends on an unmarked row: if the command used the current row, B'2 would change.
    GoTo(u"B'2"_s);
    QString error;
    const std::vector<TCenikKey> marked = m_bulk->MarkedRows();
    ASSERT_EQ(marked.size(), 2u);
    ASSERT_TRUE(m_bulk->ChangeVatRate(marked, 9, error)) << error.toStdString();
    for (const QString& polozka : {u"A1"_s, u"L3"_s}) {
        EXPECT_DOUBLE_EQ(Field(u"ESazbaDPHn"_s, polozka).toDouble(), 9);
        EXPECT_DOUBLE_EQ(Field(u"ESazbaDPHp"_s, polozka).toDouble(), 9);
    }
    EXPECT_DOUBLE_EQ(Field(u"ESazbaDPHp"_s, u"B'2"_s).toDouble(), 19);
    // The marks stay.
    EXPECT_EQ(cenik.MarkedRows().Count(), 2);
    EXPECT_EQ(m_bulk->MarkedRows(), marked);
}

TEST_P(CenikBulk, PostingAccount)
{
    // Both accounts are in the chart, but only 132100, with PocetAU 0, can be posted to; 132 has 2
    // and is refused.
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {u"132"_s, u"A"_s, 2});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {u"132100"_s, u"A"_s, 0});
    QString error;
    const QStringList before = All();
    struct Case {
        const char* ucet;
        const char* error;
    };
    const Case refused[] = {
        {"132", "Na zadaný účet(132) nelze účtovat. Změňte účet."},
        {"999999", "Na zadaný účet(999999) nelze účtovat. Změňte účet."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.ucet);
        EXPECT_FALSE(m_bulk->FillAccount(Warehouse1(), QString::fromUtf8(c.ucet), error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(All(), before);
    }
    // The account is valid now, so the held Z1 is the one reason left for a refusal.
    HoldByAnotherStation(u"00001"_s, u"Z1"_s);
    EXPECT_FALSE(m_bulk->FillAccount(Warehouse1(), u"132100"_s, error));
    EXPECT_EQ(All(), before);
    m_theirs->releaseAll();
    ASSERT_TRUE(m_bulk->FillAccount(Warehouse1(), u"132100"_s, error)) << error.toStdString();
    for (const QString& polozka : {u"A1"_s, u"B'2"_s, u"L3"_s, u"Z1"_s})
        EXPECT_EQ(Field(u"Ucet"_s, polozka).toString(), u"132100"_s);
    // An empty account empties it.
    ASSERT_TRUE(m_bulk->FillAccount({{u"00001"_s, u"A1"_s}}, QString(), error)) << error.toStdString();
    // Null and empty text both pass as an emptied account.
    EXPECT_TRUE(Field(u"Ucet"_s, u"A1"_s).toString().isEmpty());
    EXPECT_EQ(Field(u"Ucet"_s, u"L3"_s).toString(), u"132100"_s);
    EXPECT_TRUE(m_sklad->InvoiceCheckSwitches.CenikChecksOn);
}

}  // namespace
