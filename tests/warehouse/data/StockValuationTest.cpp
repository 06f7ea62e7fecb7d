/*
 * Checks how stock quantities and average prices follow from movements, on a fixed sequence, on
 * single valuation steps and on seeded random data. Movements enter through Save, which updates
 * the item at once and marks it with Prepocet when a date falls out of order; RecalcCenikItems
 * later replays them by date and clears the mark. The expected values are worked out by hand or
 * taken from the other of these two ways. StockValuation holds the single cases, while
 * StockProperties compares whole database states.
 */
#include "warehouse/data/StockTestSupport.h"

#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "warehouse/data/QStockValuation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using pelorn::warehouse::test::StockTest;

namespace {

// Starts from the empty item Z1 of StockTest and adds the movement sequence that the removal test
// builds on.
class StockValuation : public StockTest {
protected:
    // Rows 1 to 6 of the worked sequence of the writer.
    void EnterWorkedSequence()
    {
        // The values are number, line, receipt flag, date, quantity, price and, where given, base
        // units per line unit. A failed ASSERT here leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100})) << m_pohybError.toStdString() << m_cenikError.toStdString();
        ASSERT_TRUE(Save({u"2"_s, 1, true, D(5), 10, 130}));
        ASSERT_TRUE(Save({u"3"_s, 1, false, D(8), 15, 200}));
        ASSERT_TRUE(Save({u"4"_s, 1, true, D(10), 2, 1320, 12}));
        ASSERT_TRUE(Save({u"5"_s, 1, true, D(4), 10, 160}));
        ASSERT_TRUE(Save({u"6"_s, 1, true, D(12), 1, 200}));
    }
};
PELORN_DATA_BOTH_ENGINES(StockValuation);

// Enters six movements, the fifth dated before two already stored, and compares item and movement
// after each. The recalculation at the end must give the values that entry in date order would
// have given.
TEST_P(StockValuation, WriterSequenceWithBackDatedReceipt)
{
    // The first three expectations after the line concern the item, the last three the movement:
    // its own stock price, the stock after it, and whether it broke the time order.
    struct Expected {
        test::StockLine line;
        double quantity, price;
        bool prepocet;
        double movementPrice, stockAfter;
        bool porus;
    };
    // Row 2 averages to (1000 + 1300) / 20 = 115. Row 3 takes 15 out at 115, whatever its sale
    // price of 200. Row 4 is 24 ks at 1320 / 12 = 110, so (5 * 115 + 24 * 110) / 29 = 3215 / 29.
    // Row 5 is dated the 4th: the quantity grows to 39, but the price stays, the item is marked
    // and the movement's stock is left at 0. Row 6 is in order again, yet the price stays as long
    // as the mark is set.
    const Expected rows[] = {
        {{u"1"_s, 1, true, D(1), 10, 100}, 10, 100, false, 100, 10, false},
        {{u"2"_s, 1, true, D(5), 10, 130}, 20, 115, false, 130, 20, false},
        {{u"3"_s, 1, false, D(8), 15, 200}, 5, 115, false, 115, 5, false},
        {{u"4"_s, 1, true, D(10), 2, 1320, 12}, 29, 3215.0 / 29, false, 110, 29, false},
        {{u"5"_s, 1, true, D(4), 10, 160}, 39, 3215.0 / 29, true, 160, 0, true},
        {{u"6"_s, 1, true, D(12), 1, 200}, 40, 3215.0 / 29, true, 200, 40, false},
    };
    for (const Expected& e : rows) {
        SCOPED_TRACE(e.line.cislo.toStdString());
        ASSERT_TRUE(Save(e.line)) << m_pohybError.toStdString() << m_cenikError.toStdString();
        EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), e.quantity);
        EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s), e.price);
        EXPECT_EQ(Item(u"Prepocet"_s) != 0, e.prepocet);
        EXPECT_DOUBLE_EQ(Movement(u"SkladovaCena"_s, e.line.cislo).toDouble(), e.movementPrice);
        EXPECT_DOUBLE_EQ(Movement(u"AktStavSkl"_s, e.line.cislo).toDouble(), e.stockAfter);
        EXPECT_EQ(Movement(u"PorusCasPosl"_s, e.line.cislo).toBool(), e.porus);
        // The issue's own price of 200 ends up as the last sale price only.
        if (e.line.cislo == u"3"_s) {
            EXPECT_DOUBLE_EQ(Item(u"PosProdCena"_s), 200);
        }
        if (e.line.cislo == u"4"_s || e.line.cislo == u"5"_s) {
            // The back-dated receipt leaves the last purchase as it was.
            EXPECT_DOUBLE_EQ(Item(u"PosNakcena"_s), 110);
            EXPECT_DOUBLE_EQ(Item(u"NakupniCena"_s), 110);
            // Marze 20 on 110 gives 132. MarzeD1 10 on that gives 145.2, expected as 145 with
            // PocetMistZ 0.
            EXPECT_DOUBLE_EQ(Item(u"ProdejniCena"_s), 132);
            EXPECT_DOUBLE_EQ(Item(u"CenaD1"_s), 145);
        }
        // Row 6 is the latest purchase, so the purchase data follow it although the average price
        // does not: 200, then 240, then 264.
        if (e.line.cislo == u"6"_s) {
            EXPECT_DOUBLE_EQ(Item(u"PosNakcena"_s), 200);
            EXPECT_DOUBLE_EQ(Item(u"NakupniCena"_s), 200);
            EXPECT_DOUBLE_EQ(Item(u"ProdejniCena"_s), 240);
            EXPECT_DOUBLE_EQ(Item(u"CenaD1"_s), 264);
        }
    }
    // Read through Value, because Item returns numbers only.
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Dodavatel"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s}).toString(),
              u"DODA"_s);

    // Row 7: the recalculation in date order.
    QStringList failed;
    ASSERT_TRUE(m_sklad->RecalcCenikItems({{u"00001"_s, u"Z1"_s}}, &failed)) << failed.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 40);
    // In date order: 10 at 100, then 10 at 160 make 20 at 130; 10 more at 130 change nothing; 15
    // leave at 130, and 15 stay, worth 1950. With 24 at 110 the value is 4590 for 39, and with 1
    // at 200 it is 4790 / 40 = 119.75.
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s), 119.75);
    EXPECT_EQ(Item(u"Prepocet"_s), 0);
    const struct {
        const char* cislo;
        double price, after;
    } after[] = {{"1", 100, 10}, {"5", 160, 20}, {"2", 130, 30}, {"3", 130, 15}, {"4", 110, 39}, {"6", 200, 40}};
    // The list is in replay order, so the stock column can be followed from row to row. Only
    // movement 3 changes its price, from 115 to 130, because receipt 5 now precedes it.
    for (const auto& a : after) {
        SCOPED_TRACE(a.cislo);
        EXPECT_DOUBLE_EQ(Movement(u"SkladovaCena"_s, QString::fromLatin1(a.cislo)).toDouble(), a.price);
        EXPECT_DOUBLE_EQ(Movement(u"AktStavSkl"_s, QString::fromLatin1(a.cislo)).toDouble(), a.after);
        EXPECT_FALSE(Movement(u"PorusCasPosl"_s, QString::fromLatin1(a.cislo)).toBool());
    }
    // Run again on values already right: nothing is written.
    const QStringList item = Row(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s});
    ASSERT_TRUE(m_sklad->RecalcCenikItems({{u"00001"_s, u"Z1"_s}}));
    EXPECT_EQ(Row(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s}), item);
}

// Tests StockStep alone, on values in memory. It changes the state it is given and returns the
// movement's price and the stock after it.
TEST_P(StockValuation, Steps)
{
    struct Case {
        const char* name;
        bool oceneni;
        TStockState before;
        TStockMovement movement;
        double price, quantity, movementPrice;
    };
    // AditMnozstvi is in base units, so the factor counts twice: it multiplies the quantity and
    // stands in ZaklJednVJedn for dividing the price.
    const auto receipt = [](double q, double cena, double zakl = 1) {
        TStockMovement m;
        m.Datum = QDate(2008, 3, 1);
        m.Prijem = true;
        m.JednotkovaCena = cena;
        m.ZaklJednVJedn = zakl;
        m.AditMnozstvi = q * zakl;
        return m;
    };
    const auto state = [](double q, double p) {
        TStockState s;
        s.Mnozstvi = q;
        s.SkladovaCena = p;
        return s;
    };
    // The negative quantity makes AditMnozstvi -3; the flag has to be turned as well, since the
    // lambda builds receipts.
    TStockMovement issue = receipt(-3, 250);
    issue.Prijem = false;
    // The borders of the average. From -5 plus 5 the new quantity is 0, so there is nothing to
    // divide by and the receipt's price 90 is taken. A receipt at price 0 does not pull 100 down
    // to 50 but enters at 100. A factor of 0 would divide the line price by zero, and 0 is
    // expected instead.
    const Case cases[] = {
        {"receipt into -5 ks to exactly 0 takes its own price", true, state(-5, 70), receipt(5, 90), 90, 0, 90},
        {"receipt at price 0 enters at the stock price", true, state(10, 100), receipt(10, 0), 100, 20, 100},
        {"issue leaves at the stock price", true, state(10, 100), issue, 100, 7, 100},
        {"valuation off: a receipt keeps its own price, the item's stays", false, state(10, 100), receipt(10, 50), 100,
         20, 50},
        {"valuation off: an issue takes the item's price", false, state(10, 100), issue, 100, 7, 100},
        {"a line unit of no base units gives the price 0", true, state(0, 0), receipt(0, 30, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because StockStep writes the new quantity and price into its first argument.
        TStockState s = c.before;
        const TStockStepResult r = StockStep(s, c.movement, c.oceneni);
        EXPECT_DOUBLE_EQ(s.SkladovaCena, c.price);
        EXPECT_DOUBLE_EQ(s.Mnozstvi, c.quantity);
        EXPECT_DOUBLE_EQ(r.SkladovaCena, c.movementPrice);
        EXPECT_DOUBLE_EQ(r.AktStavSkl, c.quantity);
    }
}

// Within one day receipts count before issues, so a receipt entered after an issue of the same
// date is out of order even though the dates do not go back.
TEST_P(StockValuation, SameDayIssueBeforeReceiptMarksTheItem)
{
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, false, D(5), 4, 150}));
    EXPECT_EQ(Item(u"Prepocet"_s), 0);
    ASSERT_TRUE(Save({u"3"_s, 1, true, D(5), 6, 200}));
    EXPECT_EQ(Item(u"Prepocet"_s), 1);
    EXPECT_TRUE(Movement(u"PorusCasPosl"_s, u"3"_s).toBool());
    // The quantity is right at once, 10 - 4 + 6 = 12; only the prices wait for the recalculation.
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 12);
    // The recalculation takes the receipt first, so the issue leaves at the
    // average including it.
    ASSERT_TRUE(m_sklad->RecalcCenikItems({{u"00001"_s, u"Z1"_s}}));
    // Before the issue there are 10 at 100 and 6 at 200, so 2200 / 16 = 137.5.
    EXPECT_DOUBLE_EQ(Movement(u"SkladovaCena"_s, u"2"_s).toDouble(), (1000.0 + 1200.0) / 16);
    EXPECT_EQ(Item(u"Prepocet"_s), 0);
}

// An issue may change the quantity and the last sale, but not the stock price, the purchase data
// or the sale price derived from them. The odd price 999 would be noticed in any of the compared
// fields.
TEST_P(StockValuation, IssueChangesNoPurchaseData)
{
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    const QStringList fields = {u"SkladovaCena"_s, u"NakupniCena"_s, u"Dodavatel"_s, u"PosNakcena"_s,
                                u"ProdejniCena"_s};
    QStringList before;
    for (const QString& f : fields)
        before << Value(u"SCENIK.DB"_s, f, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s}).toString();
    ASSERT_TRUE(Save({u"2"_s, 1, false, D(3), 4, 999}));
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(Value(u"SCENIK.DB"_s, fields[i], {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s}).toString(),
                  before[i])
            << fields[i].toStdString();
    EXPECT_DOUBLE_EQ(Item(u"PosProdCena"_s), 999);
    EXPECT_EQ(
        Value(u"SCENIK.DB"_s, u"DatPosProdeje"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s}).toDate(),
        D(3));
}

// Saving a stored line again without a change must not count it twice or lose its posting.
TEST_P(StockValuation, SavingAgainUnchangedKeepsItemAndPosting)
{
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, true, D(5), 5, 130}));
    // The posting marks are set directly in the table, as no posting runs in this test.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPOHYBY.DB"_s), {u"Zauctovano"_s, u"DokladUct"_s},
                                          {true, u"UD1"_s}, db::SqlBuilder::equals({u"DoklCislo"_s}, {u"1"_s})));
    const QStringList item = Row(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s});
    const double after = Movement(u"AktStavSkl"_s, u"1"_s).toDouble();
    // Movement 1 is older than movement 2 by now. Treated as new it would be out of order, so the
    // unchanged item row and the clear PorusCasPosl show that it was not.
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    EXPECT_EQ(Row(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s}), item);
    EXPECT_TRUE(Movement(u"Zauctovano"_s, u"1"_s).toBool());
    EXPECT_EQ(Movement(u"DokladUct"_s, u"1"_s).toString(), u"UD1"_s);
    EXPECT_DOUBLE_EQ(Movement(u"AktStavSkl"_s, u"1"_s).toDouble(), after);
    EXPECT_FALSE(Movement(u"PorusCasPosl"_s, u"1"_s).toBool());
}

// A line saved again with another quantity replaces its row, and only the difference reaches the
// item.
TEST_P(StockValuation, ChangedQuantityAddsTheDifference)
{
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, true, D(2), 5, 130}));
    // The stock goes from 15 to 17. The value goes from 1650 to 1650 + 2 * 130 = 1910, which is
    // the same as 1000 + 7 * 130.
    ASSERT_TRUE(Save({u"2"_s, 1, true, D(2), 7, 130}));
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 17);
    EXPECT_DOUBLE_EQ(Movement(u"AktStavSkl"_s, u"2"_s).toDouble(), 17);
    // The average takes the two added pieces only: the same as entering 7.
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s), (1000.0 + 7 * 130) / 17);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 2);
}

// When a line changes its item, the old item gets its quantity back and the new one receives the
// full line.
TEST_P(StockValuation, LineMovedToAnotherItem)
{
    Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Mnozstvi"_s, u"SkladovaCena"_s},
           {u"00001"_s, u"Z2"_s, u"Vrut"_s, 10.0, 50.0});
    // Z1 keeps this receipt of 10 after the other line has left it, so its expected quantity is 10
    // and not 0.
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    test::StockLine moved{u"2"_s, 1, true, D(2), 5, 80};
    ASSERT_TRUE(Save(moved));
    moved.polozka = u"Z2"_s;
    ASSERT_TRUE(Save(moved)) << m_cenikError.toStdString();
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 10);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00001"_s, u"Z2"_s), 15);
    // (500 + 400) / 15 = 60, the average on Z2's own earlier stock.
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00001"_s, u"Z2"_s), (10 * 50.0 + 5 * 80.0) / 15);
    EXPECT_DOUBLE_EQ(Movement(u"AktStavSkl"_s, u"2"_s).toDouble(), 15);
}

// With OceneniSkladu off the item's price of 77 is fixed: a receipt keeps its own price, an issue
// takes 77, and neither the writer nor the recalculation changes the item. The quantity is still
// kept, 10 - 4 = 6.
TEST_P(StockValuation, ValuationOffKeepsTheItemPrice)
{
    SetSklPar({u"OceneniSkladu"_s}, {false});
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"SkladovaCena"_s}, {77.0},
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00001"_s})));
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, false, D(2), 4, 150}));
    EXPECT_DOUBLE_EQ(Movement(u"SkladovaCena"_s, u"1"_s).toDouble(), 100);
    EXPECT_DOUBLE_EQ(Movement(u"SkladovaCena"_s, u"2"_s).toDouble(), 77);
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s), 77);
    ASSERT_TRUE(m_sklad->RecalcCenikItems({{u"00001"_s, u"Z1"_s}}));
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s), 77);
    EXPECT_DOUBLE_EQ(Movement(u"SkladovaCena"_s, u"2"_s).toDouble(), 77);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 6);
}

// A factor of zero or below is refused before anything is stored, because a line price could not
// be turned into a price per base unit.
TEST_P(StockValuation, BadLineUnitStoresNothing)
{
    for (const double factor : {0.0, -12.0}) {
        test::StockLine line{u"1"_s, 1, true, D(1), 10, 100};
        line.zakl = factor;
        EXPECT_FALSE(Save(line));
        EXPECT_EQ(m_pohybError, TdmSSklad::ZaklJednVJednError());
    }
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 0);
}

// The movement and the item are stored together or not at all; a lock on the item makes the second
// half fail.
TEST_P(StockValuation, FailedItemWriteLeavesNoMovement)
{
    // Another station holds the item: neither the row nor the item change.
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // The lock key is the item's key with a tab between warehouse and item number; with another
    // key the two stations would not collide.
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tZ1"_s);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    m_sklad->taCenik.SetRecordLocks(&mine);
    EXPECT_FALSE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    EXPECT_EQ(m_cenikError, u"Záznam je blokován uživatelem : Novák. Operaci nelze provést."_s);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 0);
    // Once the other station lets go, the same line can be saved. The refused attempt has left
    // nothing that would turn it into a change of an existing row.
    theirs.releaseAll();
    EXPECT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 10);
    // The table gives up the pointer before the local lock object ends.
    m_sklad->taCenik.SetRecordLocks(nullptr);
}

// Removing a receipt takes its quantity off the item. The item is marked only if later movements
// exist, since their prices and stocks were built on the removed one.
TEST_P(StockValuation, RemovalTakesTheStockBack)
{
    EnterWorkedSequence();
    ASSERT_TRUE(m_sklad->RecalcCenikItems({{u"00001"_s, u"Z1"_s}}));
    // Starts as true, so that the check below proves the call sets it to false.
    bool notFound = true;
    QString message;
    // Before the item's last movement: marked.
    ASSERT_TRUE(m_sklad->DeletePohybyOfDokladItem(u"00001"_s, u"Z1"_s, u"SP"_s, u"2"_s, u"SO"_s, D(5), 1, 10, false, 0,
                                                  QString(), notFound, message))
        << message.toStdString();
    EXPECT_FALSE(notFound);
    // The recalculated stock of 40 less the 10 of receipt 2.
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 30);
    EXPECT_EQ(Item(u"Prepocet"_s), 1);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklCislo\" = ?"_s, {u"2"_s}), 0);
    // The last movement: not marked.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Prepocet"_s}, {false}));
    ASSERT_TRUE(m_sklad->DeletePohybyOfDokladItem(u"00001"_s, u"Z1"_s, u"SP"_s, u"6"_s, u"SO"_s, D(12), 1, 1, false, 0,
                                                  QString(), notFound, message));
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 29);
    EXPECT_EQ(Item(u"Prepocet"_s), 0);
}

// A transfer is two movements in two warehouses, and its removal must take back both or neither.
TEST_P(StockValuation, TransferRemovalIsOneUnit)
{
    // The transfer's lines carry the stock price of the source warehouse.
    test::StockLine issue{u"7"_s, 1, false, D(3), 5, 100};
    issue.prevod = true;
    test::StockLine receipt{u"7"_s, 2, true, D(3), 5, 100};
    receipt.prevod = true;
    receipt.sklad = u"00002"_s;
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    TSPohybRow issueRow = RowOf(issue), receiptRow = RowOf(receipt);
    receiptRow.DoklRada = issueRow.DoklRada;
    ASSERT_TRUE(Save(issueRow));
    ASSERT_TRUE(Save(receiptRow));
    ASSERT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 5);
    ASSERT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00002"_s), 5);
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00002"_s), 100);

    // A second station holds the item in 00002: nothing changes.
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // Only the receiving side is locked, so the issuing side could be changed and has to be rolled
    // back or left alone.
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00002\tZ1"_s);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    m_sklad->taCenik.SetRecordLocks(&mine);
    bool notFound = false;
    QString message;
    EXPECT_FALSE(m_sklad->DeletePohybyOfDokladItem(u"00001"_s, u"Z1"_s, u"SV"_s, u"7"_s, u"SO"_s, D(3), 1, -5, true, 2,
                                                   u"00002"_s, notFound, message));
    EXPECT_EQ(message, u"Záznam je blokován uživatelem : Novák. Operaci nelze provést."_s);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 5);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00002"_s), 5);
    // The first receipt and both halves of the transfer are still there.
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 3);
    // The same own station's own lock of 00001 is not lost meanwhile.
    theirs.releaseAll();
    ASSERT_TRUE(m_sklad->DeletePohybyOfDokladItem(u"00001"_s, u"Z1"_s, u"SV"_s, u"7"_s, u"SO"_s, D(3), 1, -5, true, 2,
                                                  u"00002"_s, notFound, message))
        << message.toStdString();
    // The 5 pieces return to 00001, 00002 goes back to 0, and of the movements only the first
    // receipt remains.
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 10);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00002"_s), 0);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 1);
    // The other station can lock the item in 00001, so the finished removal has kept no lock on
    // it.
    EXPECT_TRUE(theirs.tryAcquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tZ1"_s));
    theirs.releaseAll();
    m_sklad->taCenik.SetRecordLocks(nullptr);
}

// A price-list item that does not exist does not stop the removal of the movement: the call
// succeeds and reports the item through notFound and the message. The apostrophe in X'9 also
// checks that a key is not pasted into the SQL as it stands.
TEST_P(StockValuation, RemovalOfAMissingItemStillRemovesTheRow)
{
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    bool notFound = false;
    QString message;
    EXPECT_TRUE(m_sklad->DeletePohybyOfDokladItem(u"00001"_s, u"X'9"_s, u"SP"_s, u"1"_s, u"SO"_s, D(1), 1, 10, false, 0,
                                                  QString(), notFound, message));
    EXPECT_TRUE(notFound);
    EXPECT_EQ(message, u"Nebyla nalezena ceníková položka číslo: X'9. Operaci nelze provést."_s);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 0);
}

// Seeded random movements of a few items in two warehouses: receipts and
// issues in units of 1 and 12, prices including 0, transfers (as their two
// halves), mixes within one day, the stock crossing zero.
std::vector<test::StockLine> RandomMoves(unsigned seed, int count)
{
    // The same seed gives the same draws, so a failure can be repeated. Adding or moving a draw
    // changes the data that follow it.
    std::mt19937 rng(seed);
    std::vector<test::StockLine> moves;
    const QString items[] = {u"Z1"_s, u"Z2"_s, u"Z3"_s};
    for (int i = 0; i < count; ++i) {
        test::StockLine l;
        l.cislo = QString::number(i + 1);
        l.klicPol = 1;
        // Twenty days for so many movements, so that several of them share an item and a day.
        l.datum = QDate(2008, 3, 1).addDays(int(rng() % 20));
        l.polozka = items[rng() % 3];
        l.sklad = rng() % 3 == 0 ? u"00002"_s : u"00001"_s;
        l.prijem = rng() % 5 < 3;
        l.zakl = rng() % 4 == 0 ? 12.0 : 1.0;
        // From 1 to 9.5 line units in steps of a half; halves are exact in binary.
        l.mnozstvi = 1 + double(rng() % 9) + (rng() % 2 ? 0.5 : 0.0);
        const int price = int(rng() % 6);
        // One price in six is 0, the others lie between 10.00 and 50.99.
        l.cena = price == 0 ? 0.0 : 10.0 * price + double(rng() % 100) / 100.0;
        if (rng() % 10 == 0) {
            test::StockLine out = l, in = l;
            out.prijem = false;
            out.prevod = in.prevod = true;
            in.prijem = true;
            in.klicPol = 2;
            in.sklad = out.sklad == u"00001"_s ? u"00002"_s : u"00001"_s;
            moves.push_back(out);
            moves.push_back(in);
        } else {
            moves.push_back(l);
        }
    }
    return moves;
}

// Works on three items in each of two warehouses and can empty and read the whole stock state, so
// that one set of movements can be entered in different ways and compared.
class StockProperties : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Z1 is already in both warehouses from StockTest, so only Z2 and Z3 are added.
        for (const QString& sklad : {u"00001"_s, u"00002"_s})
            for (const QString& p : {u"Z2"_s, u"Z3"_s})
                Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Mnozstvi"_s, u"AktualDodav"_s},
                       {sklad, p, u"Položka"_s, 0.0, true});
    }
    void Enter(const test::StockLine& line)
    {
        TSPohybRow row = RowOf(line);
        // Both halves of a transfer get the series PR, so that they form one document and differ
        // by their line number.
        if (line.prevod)
            row.DoklRada = u"PR"_s;
        ASSERT_TRUE(Save(row)) << m_pohybError.toStdString() << m_cenikError.toStdString();
    }
    // Brings items and movements back to the start without a new database. The items stay as rows
    // with their values set to zero or null; this is needed because the writer judges a date
    // against what is stored.
    void Clear()
    {
        m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(u"SPOHYBY.DB"_s)));
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"SCENIK.DB"_s),
            {u"Mnozstvi"_s, u"SkladovaCena"_s, u"PosNakcena"_s, u"PosProdCena"_s, u"Prepocet"_s, u"DatPosPohybu"_s,
             u"DatPosNakupu"_s, u"DatPosProdeje"_s, u"Dodavatel"_s, u"NazevDodavatele"_s},
            {0.0, 0.0, 0.0, 0.0, false, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}));
    }
    // The six keys handed to the recalculation, the same that SetUp provides.
    std::vector<std::pair<QString, QString>> Items()
    {
        std::vector<std::pair<QString, QString>> items;
        for (const QString& sklad : {u"00001"_s, u"00002"_s})
            for (const QString& p : {u"Z1"_s, u"Z2"_s, u"Z3"_s})
                items.emplace_back(sklad, p);
        return items;
    }
    // Item and movement values the recalculation owns, by key.
    std::map<QString, std::vector<double>> State(bool withMark)
    {
        std::map<QString, std::vector<double>> s;
        db::Statement items = m_shared->prepare(
            u"select \"Sklad\", \"PolozkaSkladu\", \"Mnozstvi\", \"SkladovaCena\", \"PosNakcena\", \"PosProdCena\", "
            u"\"Prepocet\" from "_s +
            db::quoteIdentifier(m_shared->requireTable(u"SCENIK.DB"_s)));
        while (items.next()) {
            std::vector<double>& v = s[items.text(0) + u'/' + items.text(1)];
            // Columns 2 to 5 are the quantity, the stock price and the last purchase and sale
            // prices; the mark in column 6 is appended last, so that it can be cut off again.
            for (int i = 2; i < 6; ++i)
                v.push_back(items.real(i));
            if (withMark)
                v.push_back(items.boolean(6));
        }
        db::Statement moves = m_shared->prepare(
            u"select \"DoklRada\", \"DoklCislo\", \"KlicPol\", \"SkladovaCena\", "
            u"\"AktStavSkl\" from "_s +
            db::quoteIdentifier(m_shared->requireTable(u"SPOHYBY.DB"_s)));
        while (moves.next())
            s[moves.text(0) + moves.text(1) + u'/' + QString::number(moves.integer(2))] = {moves.real(3),
                                                                                           moves.real(4)};
        return s;
    }
    static void ExpectNear(const std::map<QString, std::vector<double>>& a,
                           const std::map<QString, std::vector<double>>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (const auto& [key, values] : a) {
            const auto& other = b.at(key);
            ASSERT_EQ(values.size(), other.size()) << key.toStdString();
            // The allowed difference is relative, but never less than 1e-9, so values near zero
            // are not held to an impossible precision.
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR(values[i], other[i], 1e-9 * std::max(1.0, std::abs(values[i])))
                    << key.toStdString() << " value " << i;
        }
    }
};
PELORN_DATA_BOTH_ENGINES(StockProperties);

// Three ways must lead to one state: entry in date order, recalculation after it, and entry in a
// shuffled order followed by recalculation. The stock to a date and the recount are then held
// against that state.
TEST_P(StockProperties, IncrementalEqualsRecalculation)
{
    for (const unsigned seed : {7u, 2008u}) {
        SCOPED_TRACE(seed);
        const std::vector<test::StockLine> moves = RandomMoves(seed, 150);
        // The recalculation's order: date, receipts before issues, entry.
        std::vector<size_t> order(moves.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Indices are sorted, not the lines. The sort must be stable, because lines of equal date
        // and direction have to keep the order in which they were generated.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (moves[a].datum != moves[b].datum)
                return moves[a].datum < moves[b].datum;
            return moves[a].prijem && !moves[b].prijem;
        });
        Clear();
        for (const size_t i : order) {
            Enter(moves[i]);
            // The ASSERT in Enter ends only Enter, so the loop has to stop by itself.
            if (HasFatalFailure())
                return;
        }
        const auto incremental = State(true);
        QStringList failed;
        ASSERT_TRUE(m_sklad->RecalcCenikItems(Items(), &failed)) << failed.join(u'\n').toStdString();
        const auto recalculated = State(true);
        // The mark is the recalculation's alone where the stock went below
        // zero; elsewhere both leave it clear.
        for (const auto& [key, values] : recalculated)
            if (values.size() == 5 && values[4] == 0) {
                EXPECT_EQ(incremental.at(key)[4], 0) << key.toStdString();
            }
        // Takes the map by value, so the originals keep their marks for the comparisons further
        // down.
        auto withoutMarks = [](std::map<QString, std::vector<double>> s) {
            for (auto& [key, values] : s)
                if (values.size() == 5)
                    values.pop_back();
            return s;
        };
        // Near and not equal, since the two ways may round differently in the last digits.
        ExpectNear(withoutMarks(incremental), withoutMarks(recalculated));

        // The same movements entered in a shuffled order (ties of one item,
        // day and direction keep their order, which the recalculation
        // follows), then recalculated: exactly that state.
        std::vector<size_t> shuffled = order;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed + 1));
        std::map<QString, std::vector<size_t>> ties;
        // Warehouse, item, day and direction. Lines that agree in these four are ordered by entry
        // alone, so swapping them would rightly change the result.
        const auto tieKey = [&](size_t i) {
            const test::StockLine& l = moves[i];
            return l.sklad + l.polozka + l.datum.toString(Qt::ISODate) + (l.prijem ? u"+"_s : u"-"_s);
        };
        for (const size_t i : order)
            ties[tieKey(i)].push_back(i);
        std::map<QString, size_t> next;
        for (size_t& i : shuffled) {
            const QString key = tieKey(i);
            i = ties[key][next[key]++];
        }
        Clear();
        for (const size_t i : shuffled) {
            Enter(moves[i]);
            if (HasFatalFailure())
                return;
        }
        ASSERT_TRUE(m_sklad->RecalcCenikItems(Items(), &failed)) << failed.join(u'\n').toStdString();
        const auto again = State(true);
        // Checked first, because at() below throws for a key that is absent.
        ASSERT_EQ(again.size(), recalculated.size());
        // Exact equality, marks included: the recalculation does the same sums in the same order,
        // however the lines were entered.
        for (const auto& [key, values] : recalculated)
            EXPECT_EQ(again.at(key), values) << key.toStdString();

        // The stock at the last date and the recount agree with the items.
        std::vector<TSStockRow> rows;
        std::vector<TSStockError> errors;
        // The last date lies after the latest movement in March, so the stock to that date is the
        // present one, with one row for each of the six items.
        m_sklad->StockToDate(QString(), true, QDate(2008, 12, 31), rows, errors);
        EXPECT_EQ(rows.size(), 6u);
        for (const TSStockRow& r : rows) {
            const auto& item = recalculated.at(r.Sklad + u'/' + r.PolozkaSkladu);
            EXPECT_NEAR(r.Mnozstvi, item[0], 1e-9 * std::max(1.0, std::abs(item[0])));
            EXPECT_NEAR(r.SkladovaCena, item[1], 1e-9 * std::max(1.0, std::abs(item[1])));
        }
        // Recounts the quantities from the movements. Only the first value, the quantity, is
        // compared, and the length check again leaves out the movements.
        ASSERT_TRUE(m_sklad->UpdateCenikMnozstviBySql(false, QString(), true));
        for (const auto& [key, values] : State(true))
            if (values.size() == 5) {
                EXPECT_NEAR(values[0], recalculated.at(key)[0], 1e-9 * std::max(1.0, std::abs(values[0])));
            }
    }
}

}  // namespace
