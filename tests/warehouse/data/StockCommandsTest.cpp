/*
 * Exercises the stock module's commands and views over the price list SCENIK.DB and the movements
 * SPOHYBY.DB: stock to a date, recalculation, prices, copies, deletion guards and the movement
 * views. A test stores movements through Save or plants rows directly with SetItem or Insert,
 * calls a command of m_sklad and, for stored effects, reads the tables back. Another station is
 * played by a second connection whose record locks the price list has to respect. A date D(n) is a
 * day of March 2008 unless a month is given.
 */
#include "warehouse/data/StockTestSupport.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"
#include "warehouse/data/QSRefusals.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using pelorn::warehouse::test::StockTest;

namespace {

using test::kItemKey;

// Adds to the common stock fixture a ready sequence of movements, direct writes to a price-list
// row, and a second station that holds an item. taCenik uses the lock objects through a raw
// pointer, so they have to live until TearDown has detached them.
class StockCommands : public StockTest {
protected:
    // Six movements in the order of typing, not of date: number 5, dated D(4), comes after the
    // issue of D(8). By date the stock runs 10, 20, 30, 15, 39 and 40, because number 4 receives 2
    // packages of 12. The ASSERT ends only this helper, so a test learns of a failed save from its
    // own checks.
    void EnterWorkedSequence()
    {
        for (const test::StockLine& line :
             {test::StockLine{u"1"_s, 1, true, D(1), 10, 100}, test::StockLine{u"2"_s, 1, true, D(5), 10, 130},
              test::StockLine{u"3"_s, 1, false, D(8), 15, 200}, test::StockLine{u"4"_s, 1, true, D(10), 2, 1320, 12},
              test::StockLine{u"5"_s, 1, true, D(4), 10, 160}, test::StockLine{u"6"_s, 1, true, D(12), 1, 200}})
            ASSERT_TRUE(Save(line)) << m_pohybError.toStdString() << m_cenikError.toStdString();
        // Number 5 was entered behind later dates, so the item is recalculated before a test reads
        // prices or quantities.
        ASSERT_TRUE(m_sklad->RecalcCenikItems({{u"00001"_s, u"Z1"_s}}));
    }
    // Writes the columns straight into the item's row of warehouse 00001, past the table object
    // and its rules. A test that needs the values in an open view has to have the view read again.
    void SetItem(const QStringList& fields, const QVariantList& values, const QString& polozka = u"Z1"_s)
    {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), fields, values,
                                              db::SqlBuilder::equals(kItemKey, {u"00001"_s, polozka})));
    }
    // Another station's locks, named "Novák".
    void HoldByAnotherStation(const QString& sklad, const QString& polozka)
    {
        // The lock table has to exist before either station asks for a lock.
        db::RecordLocks::ensureLockTable(*m_shared);
        m_station = OtherStation();
        m_theirs = std::make_unique<db::RecordLocks>(*m_station, db::LockOwner{u"Novák"_s, u"ST2"_s, 2});
        // The lock key is the warehouse and the item joined by a tab. It has to be spelled as the
        // price-list table spells it, or the lock would hold nothing.
        m_theirs->acquire(m_shared->requireTable(u"SCENIK.DB"_s), sklad + u'\t' + polozka);
        m_mine = std::make_unique<db::RecordLocks>(*m_shared, db::LockOwner{u"Já"_s, u"ST1"_s, 1});
        // The module's own table gets this station's locks, so that its writes meet the one just
        // acquired over the other connection.
        m_sklad->taCenik.SetRecordLocks(m_mine.get());
    }
    // The order matters: taCenik drops its raw pointer first, then both lock objects go, then the
    // connection m_theirs works on, and the base tears down the rest. The null test covers a
    // set-up that made no module.
    void TearDown() override
    {
        if (m_sklad)
            m_sklad->taCenik.SetRecordLocks(nullptr);
        m_theirs.reset();
        m_mine.reset();
        m_station.reset();
        StockTest::TearDown();
    }

    // Declared ahead of the locks, so that it outlives m_theirs even if the members are destroyed
    // without TearDown.
    std::unique_ptr<db::Database> m_station;
    std::unique_ptr<db::RecordLocks> m_theirs, m_mine;
};
PELORN_DATA_BOTH_ENGINES(StockCommands);

// Up to D(8) the receipts are 10 at 100, 10 at 160 and 10 at 130, together 30 pieces worth 3900,
// an average of 130. The issue of 15 on D(8) itself still counts, which leaves 15 pieces and 15 *
// 130 = 1950; its sale price of 200 plays no part.
TEST_P(StockCommands, StockToDate)
{
    EnterWorkedSequence();
    std::vector<TSStockRow> rows;
    std::vector<TSStockError> errors;
    EXPECT_TRUE(m_sklad->StockToDate(u"00001"_s, false, D(8), rows, errors));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].PolozkaSkladu, u"Z1"_s);
    EXPECT_EQ(rows[0].Nazev, u"Hřebík"_s);
    EXPECT_EQ(rows[0].Jednotka, u"ks"_s);
    EXPECT_DOUBLE_EQ(rows[0].Mnozstvi, 15);
    EXPECT_DOUBLE_EQ(rows[0].SkladovaCena, 130);
    EXPECT_DOUBLE_EQ(rows[0].CelkemSkl, 1950);
    EXPECT_TRUE(errors.empty());

    // Nothing up to the date: no row, no error.
    EXPECT_TRUE(m_sklad->StockToDate(QString(), true, D(28, 2), rows, errors));
    // The vector still held the row of the first call, so finding it empty also shows that the
    // call clears its output.
    EXPECT_TRUE(rows.empty());
}

// Movement sets whose stock touches or passes zero. The result depends on the days on the way, not
// only on the last one: in the third case the stock goes 4, 1, -1 on D(9) and then up to 4, and
// the call still returns false with that one error. A receipt covers an issue of the same day even
// when it was entered later.
TEST_P(StockCommands, StockToDateBelowZero)
{
    struct Case {
        const char* name;
        std::vector<test::StockLine> lines;
        bool ok;
        std::vector<QDate> errorDates;
        double quantity;
    };
    const Case cases[] = {
        {"a same-day issue covered by a same-day receipt",
         {{u"1"_s, 1, false, D(3), 4, 50}, {u"2"_s, 1, true, D(3), 4, 100}},
         true,
         {},
         0},
        {"a stock of -0.0000005 is no error",
         {{u"1"_s, 1, true, D(1), 4, 100}, {u"2"_s, 1, false, D(2), 4.0000005, 50}},
         true,
         {},
         -0.0000005},
        {"the movement that takes the stock below zero gives the date",
         {{u"1"_s, 1, true, D(1), 4, 100},
          {u"2"_s, 1, false, D(6), 3, 50},
          {u"3"_s, 1, false, D(9), 2, 50},
          {u"4"_s, 1, true, D(11), 5, 100}},
         false,
         {D(9)},
         4},
        {"zero quantity still has a row",
         {{u"1"_s, 1, true, D(1), 4, 100}, {u"2"_s, 1, false, D(2), 4, 50}},
         true,
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one item. Plain SQL deletes the movements without touching the
        // price-list row, so its quantity and dates are reset by hand; otherwise the next case
        // would start from the old stock.
        m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(u"SPOHYBY.DB"_s)));
        SetItem({u"Mnozstvi"_s, u"DatPosPohybu"_s, u"DatPosNakupu"_s, u"DatPosProdeje"_s},
                {0.0, QVariant(), QVariant(), QVariant()});
        for (const test::StockLine& line : c.lines)
            ASSERT_TRUE(Save(line));
        std::vector<TSStockRow> rows;
        std::vector<TSStockError> errors;
        EXPECT_EQ(m_sklad->StockToDate(QString(), true, D(31), rows, errors), c.ok);
        ASSERT_EQ(errors.size(), c.errorDates.size());
        for (size_t i = 0; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].Datum, c.errorDates[i]);
            EXPECT_EQ(errors[i].Nazev, u"Hřebík"_s);
            // Only the third case gets here: 4 - 3 - 2 = -1 on the day of the error, although its
            // row ends at 4.
            EXPECT_DOUBLE_EQ(errors[i].Mnozstvi, -1);
        }
        ASSERT_EQ(rows.size(), 1u);
        // The difference 4 - 4.0000005 is not exact in binary, so the quantity is compared within
        // 1e-12, still far finer than the 0.0000005 under test.
        EXPECT_NEAR(rows[0].Mnozstvi, c.quantity, 1e-12);
    }
}

// With OceneniSkladu off the price is the one that stands in the price-list row, 77, while the
// total still comes from the movements: 10 * 100 + 10 * 130 = 2300, not 20 * 77 = 1540.
TEST_P(StockCommands, StockToDateWithValuationOff)
{
    SetSklPar({u"OceneniSkladu"_s}, {false});
    SetItem({u"SkladovaCena"_s}, {77.0});
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, true, D(2), 10, 130}));
    std::vector<TSStockRow> rows;
    std::vector<TSStockError> errors;
    ASSERT_TRUE(m_sklad->StockToDate(u"00001"_s, false, D(31), rows, errors));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].SkladovaCena, 77);
    EXPECT_DOUBLE_EQ(rows[0].CelkemSkl, 2300);
}

// The check writes its result into work tables and returns false, because 4 - 5 leaves -1 piece,
// worth -1 * 100 = -100. SERRTAB gets the day on which the stock fell below zero, D(6).
TEST_P(StockCommands, CheckStockToDateFillsTheWorkTables)
{
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 4, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, false, D(6), 5, 50}));
    // The work tables go through the shared database on the server and into the test's directory
    // otherwise. The object has to outlive the statements prepared on it.
    std::unique_ptr<db::WorkDatabase> work =
        Server() ? std::make_unique<db::WorkDatabase>(*m_shared) : std::make_unique<db::WorkDatabase>(m_dir.path());
    QString table;
    EXPECT_FALSE(m_sklad->CheckStockToDate(work->database(), table, D(31)));
    EXPECT_EQ(table.toUpper(), u"SKONTRSKL"_s);
    {
        // The enclosing braces end both statements before the next check, which replaces the
        // tables they read.
        db::Statement result = work->database().prepare(
            u"select \"PolozkaSkladu\", \"Mnozstvi\", \"CELKEMSKL\" from "_s + db::quoteIdentifier(table));
        ASSERT_TRUE(result.next());
        EXPECT_EQ(result.text(0), u"Z1"_s);
        EXPECT_DOUBLE_EQ(result.real(1), -1);
        EXPECT_DOUBLE_EQ(result.real(2), -100);
        db::Statement error =
            work->database().prepare(u"select \"Datum\", \"Mnozstvi\" from "_s +
                                     db::quoteIdentifier(work->database().requireTable(u"SERRTAB"_s)));
        ASSERT_TRUE(error.next());
        EXPECT_EQ(error.date(0), D(6));
    }
    // A second check makes the tables anew.
    ASSERT_TRUE(Save({u"3"_s, 1, true, D(7), 5, 50}));
    // Up to D(5) only the receipt of 4 counts. The issue of D(6), which failed the first check,
    // lies beyond the date.
    EXPECT_TRUE(m_sklad->CheckStockToDate(work->database(), table, D(5)));
}

// Of two items in one recalculation one is held by another station. The call returns false and
// names the held item with the reason, yet the free one is completed. The apostrophe in Z'2 has to
// survive its way into the statements.
TEST_P(StockCommands, FailedItemOfTheRecalculationIsNamed)
{
    Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s}, {u"00001"_s, u"Z'2"_s, u"Vrut"_s});
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(5), 10, 100}));
    test::StockLine other{u"2"_s, 1, true, D(5), 3, 40};
    other.polozka = u"Z'2"_s;
    ASSERT_TRUE(Save(other));
    ASSERT_TRUE(Save({u"3"_s, 1, true, D(1), 10, 50}));
    ASSERT_TRUE(Save({u"4"_s, 1, true, D(1), 1, 40, 1, u"00001"_s, u"Z'2"_s}));
    // Taken only now, since the saves above change the same price-list row.
    HoldByAnotherStation(u"00001"_s, u"Z1"_s);
    const QStringList held = Row(u"SCENIK.DB"_s, kItemKey, {u"00001"_s, u"Z1"_s});
    QStringList failed;
    EXPECT_FALSE(m_sklad->RecalcCenikItems({{u"00001"_s, u"Z'2"_s}, {u"00001"_s, u"Z1"_s}}, &failed));
    EXPECT_EQ(failed, QStringList{u"00001/Z1: Záznam je blokován uživatelem : Novák. Operaci nelze provést."_s});
    EXPECT_EQ(Row(u"SCENIK.DB"_s, kItemKey, {u"00001"_s, u"Z1"_s}), held);
    // Number 3 is dated before number 1, which is why it carries PorusCasPosl. The flag stays,
    // because the recalculation of Z1 did not take place.
    EXPECT_TRUE(Movement(u"PorusCasPosl"_s, u"3"_s).toBool());
    // The other item is done.
    EXPECT_EQ(Item(u"Prepocet"_s, u"00001"_s, u"Z'2"_s), 0);
    // 3 * 40 + 1 * 40 = 160 for 4 pieces.
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00001"_s, u"Z'2"_s), 160.0 / 4);
}

// The command works on the rows taCenik shows, so the filter decides what is recalculated. Z1 is
// first given a wrong quantity of 1 and has to return to 40, the end of the worked sequence. Z2
// carries 8 pieces and a price of 3 with no movement behind them.
TEST_P(StockCommands, RecalculationOfThePriceListView)
{
    EnterWorkedSequence();
    Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Mnozstvi"_s, u"PosNakcena"_s},
           {u"00001"_s, u"Z2"_s, u"Bez pohybů"_s, 8.0, 3.0});
    SetItem({u"Mnozstvi"_s, u"Prepocet"_s}, {1.0, true});
    // The rows were written past the table, so the view is read again before the command walks
    // through it.
    m_sklad->taCenik.Refresh();
    // Only warehouse 00002 in view: 00001 stays as it is.
    m_sklad->taCenik.SetFilter(u"Sklad = '00002'"_s);
    m_sklad->taCenik.SetFiltered(true);
    ASSERT_TRUE(m_sklad->RecalcCenikFromPohyby(true));
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 1);
    m_sklad->taCenik.SetFiltered(false);
    ASSERT_TRUE(m_sklad->RecalcCenikFromPohyby(true));
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 40);
    EXPECT_EQ(Item(u"Prepocet"_s), 0);
    // An item without movements: all zero.
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00001"_s, u"Z2"_s), 0);
    EXPECT_DOUBLE_EQ(Item(u"PosNakcena"_s, u"00001"_s, u"Z2"_s), 0);
}

// Recounts quantities as the sum of the movements: 10 - 2.5 = 7.5 has to replace the planted 99.
TEST_P(StockCommands, RecountFromMovements)
{
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, false, D(2), 2.5, 100}));
    SetItem({u"Mnozstvi"_s}, {99.0});
    SetItem({u"Mnozstvi"_s}, {5.0}, u"A1"_s);
    // The one-item shape wins over the warehouse.
    ASSERT_TRUE(m_sklad->taCenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"Z1"_s})));
    // The call names no item, so the current row of taCenik decides which one is recounted. A1
    // keeps its 5 although its warehouse is passed too.
    ASSERT_TRUE(m_sklad->UpdateCenikMnozstviBySql(true, u"00001"_s, true));
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 7.5);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00001"_s, u"A1"_s), 5);
    // An item without movements gets 0, not nothing.
    ASSERT_TRUE(m_sklad->UpdateCenikMnozstviBySql(false, u"00001"_s, false));
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Mnozstvi"_s, kItemKey, {u"00001"_s, u"A1"_s}), QVariant(0.0));
    // An unknown warehouse recounts nothing.
    SetItem({u"Mnozstvi"_s}, {99.0});
    EXPECT_FALSE(m_sklad->UpdateCenikMnozstviBySql(false, u"0'9"_s, false));
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 99);
    // With neither the one-item shape nor a warehouse the call reports success and recounts
    // nothing.
    EXPECT_TRUE(m_sklad->UpdateCenikMnozstviBySql(false, QString(), false));
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 99);
}

// The registers refuse a change that would take away something still in use or break a rule of the
// movement types. Deletions are refused with ERefused, whose code and text are compared.
// CheckTypyPohErrors returns true when it found something and puts the texts into the list.
TEST_P(StockCommands, RegisterGuards)
{
    // A warehouse used by a price-list row.
    TFTable& sklady = m_sklad->taSklady;
    ASSERT_TRUE(sklady.Locate(u"Sklad"_s, u"00001"_s));
    // An exception other than ERefused leaves the lambda and fails the test; a deletion that goes
    // through is reported by ADD_FAILURE.
    const auto expectRefused = [](TFTable& table, const QString& code, const QString& message) {
        try {
            table.Delete();
            ADD_FAILURE() << table.Name().toStdString() << " deleted";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), code);
            EXPECT_EQ(e.Refusal().Message(), message);
        }
    };
    expectRefused(
        sklady, kRefusalWarehouseInUse,
        u"Sklad nelze smazat, protože je použitý v ceníkových kartách. Odstraňte ceníkové karty ze skladu."_s);
    EXPECT_EQ(CountRows(u"SSKLADY.DB"_s), 2);
    // A movement type of an opening stock that is an issue.
    TFTable& typy = m_sklad->taTypyPoh;
    ASSERT_TRUE(typy.Locate(u"TypPohybu"_s, u"PSV"_s));
    data::TCheckList errors;
    EXPECT_TRUE(m_sklad->CheckTypyPohErrors(errors));
    EXPECT_TRUE(errors.Lines.contains(u"Počáteční stav může být pouze příjem. Změňte výdej na příjem"_s));
    typy.Edit();
    typy.FieldByName(u"Nazev"_s)->SetAsString(u"Jinak"_s);
    // The finding of the check stops the save as well. Cancel then gives up the edit before the
    // table is moved to another row.
    EXPECT_THROW(typy.Post(), dataset::EAbort);
    typy.Cancel();
    // Under stock method A a receipt type needs an account of the chart.
    SetVariant(test::TFirmaVariant::DoubleEntryA);
    ASSERT_TRUE(typy.Locate(u"TypPohybu"_s, u"PRIJ"_s));
    typy.Edit();
    typy.FieldByName(u"Ucet"_s)->SetAsString(u"999999"_s);
    // Emptied, so that the exact comparison below sees the findings of this check alone.
    errors.Clear();
    EXPECT_TRUE(m_sklad->CheckTypyPohErrors(errors));
    EXPECT_EQ(errors.Lines, QStringList{u"Zadaný účet neexistuje v účetním rozvrhu"_s});
    typy.Cancel();
    // An item with a reservation but no movement.
    Insert(u"SREZERV.DB"_s,
           {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s,
            u"Mnozstvi"_s},
           {1, u"00001"_s, u"Z1"_s, u"OV"_s, u"1"_s, u"O"_s, 1, 2.0});
    ASSERT_TRUE(m_sklad->taCenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"Z1"_s})));
    // A reservation is enough to keep the item, under the same text as movements.
    expectRefused(m_sklad->taCenik, kRefusalStockItemInUse,
                  u"Skladovou položku nelze smazat, protože má skladové pohyby. Odstraňte nejprve pohyby."_s);
    // Z1 stands in both warehouses, so two rows have to remain.
    EXPECT_EQ(CountRows(u"SCENIK.DB"_s, u"\"PolozkaSkladu\" = ?"_s, {u"Z1"_s}), 2);
}

// The return value says whether the question could be asked, and exists holds the answer. When it
// could not be asked, exists is set to true, so a caller that looks only at exists treats the row
// as used and keeps it.
TEST_P(StockCommands, ExistRowsWhereFailsClosed)
{
    bool exists = false;
    EXPECT_TRUE(m_sklad->ExistRowsWhere(m_sklad->taCenik, u"PolozkaSkladu"_s, QString(), u"B'2"_s, QVariant(), exists));
    EXPECT_TRUE(exists);
    EXPECT_TRUE(
        m_sklad->ExistRowsWhere(m_sklad->taCenik, u"Sklad"_s, u"PolozkaSkladu"_s, u"00002"_s, u"B'2"_s, exists));
    EXPECT_FALSE(exists);
    // A text that is no column name makes the call fail. The call before left exists false, so the
    // true below was set by this one.
    EXPECT_FALSE(
        m_sklad->ExistRowsWhere(m_sklad->taCenik, u"Sklad\" or 1=1 --"_s, QString(), u"x"_s, QVariant(), exists));
    EXPECT_TRUE(exists);
}

// The sale price is purchase * (1 + margin / 100) + surcharge, and a dealer price puts its own
// margin on the sale price. First case: 100 * 1.30 + 5 = 135, D1 is 135 * 1.10 = 148.5, rounded to
// 149, and D4 with margin 0 equals 135. A margin given as 0 leaves the stored one alone: with D4
// only, the sale price stays 132 and CenaD4 becomes 132 * 1.15 = 151.8, rounded to 152.
TEST_P(StockCommands, MarginsAsOneTable)
{
    struct Case {
        const char* name;
        // True adds the given margin to the stored one, 20 + 5 = 25; false puts it in its place.
        bool add;
        // The base margin first, then those of the dealer prices 1 to 4.
        double margins[5];
        // Goes into PocetMistZ: 0 rounds to whole units, -1 to tenths, so that 138 * 1.10 stays
        // 151.8.
        int order;
        double marze, prodejni, cenaD1, cenaD4;
    };
    // The item: purchase 100, surcharge 5, Marze 20, MarzeD1 10, MarzeD4 0,
    // sale 132, dealer prices 1 and 4: 140 and 120.
    const Case cases[] = {
        {"the base margin only", false, {30, 0, 0, 0, 0}, 0, 30, 135, 149, 135},
        {"D4 only", false, {0, 0, 0, 0, 15}, 0, 20, 132, 140, 152},
        {"all zero", false, {0, 0, 0, 0, 0}, 0, 20, 132, 140, 120},
        {"add", true, {5, 0, 0, 0, 0}, 0, 25, 130, 143, 130},
        {"replace", false, {5, 0, 0, 0, 0}, 0, 5, 110, 121, 110},
        {"rounded to tenths", false, {33, 0, 0, 0, 0}, -1, 33, 138, 151.8, 138},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same row. Zmeneno is emptied, so that a value in it
        // afterwards proves the row was written.
        SetItem({u"NakupniCena"_s, u"Prirazka"_s, u"Marze"_s, u"MarzeD1"_s, u"MarzeD4"_s, u"ProdejniCena"_s,
                 u"CenaD1"_s, u"CenaD4"_s, u"PocetMistZ"_s, u"Zmeneno"_s},
                {100.0, 5.0, 20.0, 10.0, 0.0, 132.0, 140.0, 120.0, c.order, QVariant()});
        ASSERT_TRUE(m_sklad->taCenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"Z1"_s})));
        QString error;
        ASSERT_TRUE(m_sklad->RecalcCenikPricesFromMargins(false, c.add, c.margins[0], c.margins[1], c.margins[2],
                                                          c.margins[3], c.margins[4], &error))
            << error.toStdString();
        EXPECT_DOUBLE_EQ(Item(u"Marze"_s), c.marze);
        EXPECT_DOUBLE_EQ(Item(u"ProdejniCena"_s), c.prodejni);
        EXPECT_DOUBLE_EQ(Item(u"CenaD1"_s), c.cenaD1);
        EXPECT_DOUBLE_EQ(Item(u"CenaD4"_s), c.cenaD4);
        // Every row is stored, also when nothing changed.
        EXPECT_FALSE(Value(u"SCENIK.DB"_s, u"Zmeneno"_s, kItemKey, {u"00001"_s, u"Z1"_s}).isNull());
    }
}

// FillCenikSkladovaCena copies NakupniCena into SkladovaCena. A1 is free and Z1 is held, so a
// command that committed row by row could leave A1 at 60 when Z1 stops it; both rows have to be as
// before. Once the lock is released, the same call gives 80 and 60.
TEST_P(StockCommands, CommandOverAllRowsIsOneUnit)
{
    SetItem({u"NakupniCena"_s, u"SkladovaCena"_s}, {80.0, 1.0});
    SetItem({u"NakupniCena"_s, u"SkladovaCena"_s}, {60.0, 2.0}, u"A1"_s);
    HoldByAnotherStation(u"00001"_s, u"Z1"_s);
    const QStringList before = {Row(u"SCENIK.DB"_s, kItemKey, {u"00001"_s, u"A1"_s}).join(u';'),
                                Row(u"SCENIK.DB"_s, kItemKey, {u"00001"_s, u"Z1"_s}).join(u';')};
    QString error;
    EXPECT_FALSE(m_sklad->FillCenikSkladovaCena(true, &error));
    EXPECT_EQ(error,
              u"Ceníková položka Z1 skladu 00001: Záznam je blokován uživatelem : Novák. Operaci nelze "
              u"provést."_s);
    // The additional parentheses keep the commas inside the braces from being read as separators
    // of the macro's arguments.
    EXPECT_EQ((QStringList{Row(u"SCENIK.DB"_s, kItemKey, {u"00001"_s, u"A1"_s}).join(u';'),
                           Row(u"SCENIK.DB"_s, kItemKey, {u"00001"_s, u"Z1"_s}).join(u';')}),
              before);
    m_theirs->releaseAll();
    ASSERT_TRUE(m_sklad->FillCenikSkladovaCena(true, &error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s), 80);
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00001"_s, u"A1"_s), 60);
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00002"_s, u"Z1"_s), 0);
}

// A new price-list row takes its margin and rounding from the stock parameters, PocetMistPC going
// into PocetMistZ, and is stamped in UID and Zmeneno. The partner becomes Dodavatel for an item
// from PF and is left out for VF. Key and name carry apostrophes to show that they are stored as
// given.
TEST_P(StockCommands, ItemFromInvoiceLine)
{
    SetSklPar({u"Marze"_s, u"PocetMistPC"_s}, {25.0, -1});
    ASSERT_TRUE(m_sklad->InsertCenikFromInvoiceItem(u"PF"_s, u"00001"_s, u"N'1"_s, u"123"_s, u"Šroub 'M8'"_s, u"Z"_s,
                                                    10.5, 14.0, u"ks"_s, 19, 19, u"DODA"_s, u"Dodavatel a.s."_s));
    ASSERT_TRUE(m_sklad->InsertCenikFromInvoiceItem(u"VF"_s, u"00001"_s, u"N2"_s, QString(), u"Matka"_s, u"Z"_s, 1, 2,
                                                    u"ks"_s, 19, 19, u"ODB"_s, u"Odběratel s.r.o."_s));
    const QVariantList n1 = {u"00001"_s, u"N'1"_s};
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Nazev"_s, kItemKey, n1).toString(), u"Šroub 'M8'"_s);
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Dodavatel"_s, kItemKey, n1).toString(), u"DODA"_s);
    EXPECT_DOUBLE_EQ(Value(u"SCENIK.DB"_s, u"Marze"_s, kItemKey, n1).toDouble(), 25);
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"PocetMistZ"_s, kItemKey, n1).toInt(), -1);
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"UID"_s, kItemKey, n1).toInt(), data::CurrentUser->ID());
    EXPECT_FALSE(Value(u"SCENIK.DB"_s, u"Zmeneno"_s, kItemKey, n1).isNull());
    EXPECT_TRUE(Value(u"SCENIK.DB"_s, u"Dodavatel"_s, kItemKey, {u"00001"_s, u"N2"_s}).toString().isEmpty());
    // The same key again fails without a message.
    EXPECT_FALSE(m_sklad->InsertCenikFromInvoiceItem(u"PF"_s, u"00001"_s, u"N'1"_s, QString(), u"x"_s, u"Z"_s, 1, 1,
                                                     u"ks"_s, 19, 19, QString(), QString()));
}

// The copy takes the data of the item but not its stock: the price 42 goes along, while the
// quantity 7 becomes 0, as nothing was moved into the target. A bar code already used there only
// warns, and the copy is made all the same.
TEST_P(StockCommands, CopyItemToAnotherWarehouse)
{
    SetItem({u"CarovyKod"_s, u"NakupniCena"_s, u"Mnozstvi"_s}, {u"859"_s, 42.0, 7.0}, u"A1"_s);
    Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"CarovyKod"_s}, {u"00002"_s, u"X"_s, u"859"_s});
    QStringList messages;
    EXPECT_TRUE(m_sklad->CopyCenikItemToSklad(u"00001"_s, u"00002"_s, u"A1"_s, messages));
    EXPECT_EQ(messages, QStringList{u"V cílovém skladu 00002 existuje položka, která má stejný čárový kód 859 jako "
                                    u"položka vytvářená"_s});
    const QVariantList copy = {u"00002"_s, u"A1"_s};
    EXPECT_DOUBLE_EQ(Value(u"SCENIK.DB"_s, u"NakupniCena"_s, kItemKey, copy).toDouble(), 42);
    EXPECT_DOUBLE_EQ(Value(u"SCENIK.DB"_s, u"Mnozstvi"_s, kItemKey, copy).toDouble(), 0);
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Nazev"_s, kItemKey, copy).toString(), u"Šroub"_s);
    // Already there: nothing, no message.
    EXPECT_TRUE(m_sklad->CopyCenikItemToSklad(u"00001"_s, u"00002"_s, u"A1"_s, messages));
    // The list still held the warning of the first call, so the call empties it.
    EXPECT_TRUE(messages.isEmpty());
    // An empty bar code never warns; a key with an apostrophe is copied.
    EXPECT_TRUE(m_sklad->CopyCenikItemToSklad(u"00001"_s, u"00002"_s, u"B'2"_s, messages));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Nazev"_s, kItemKey, {u"00002"_s, u"B'2"_s}).toString(), u"Plech"_s);
}

// The sum is quantity times unit price over the lines of the document, 3 * 10.5 + 2 * 4 = 39.5.
// The start values of -1 show that both outputs are written; a document without lines succeeds
// with 0 and 0.
TEST_P(StockCommands, DocumentItemQueries)
{
    Insert(u"SKLOPERP.DB"_s,
           {u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s, u"JednCena"_s},
           {1, u"SP"_s, u"O'1"_s, u"00001"_s, u"Z1"_s, 3.0, 10.5});
    Insert(u"SKLOPERP.DB"_s,
           {u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s, u"JednCena"_s},
           {2, u"SP"_s, u"O'1"_s, u"00001"_s, u"A1"_s, 2.0, 4.0});
    double total = -1;
    int count = -1;
    ASSERT_TRUE(m_sklad->SumSklOperPolozky(u"SP"_s, u"O'1"_s, total, count));
    EXPECT_DOUBLE_EQ(total, 39.5);
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(m_sklad->SumSklOperPolozky(u"SP"_s, u"9"_s, total, count));
    EXPECT_DOUBLE_EQ(total, 0);
    EXPECT_EQ(count, 0);

    ASSERT_TRUE(Save({u"1"_s, 1, true, D(10), 1, 10}));
    EXPECT_TRUE(m_sklad->HasLaterCenikMovements(u"SO"_s, u"SP"_s, u"O'1"_s, D(9)));
    // Later means strictly after the date: the only movement is of D(10) itself.
    EXPECT_FALSE(m_sklad->HasLaterCenikMovements(u"SO"_s, u"SP"_s, u"O'1"_s, D(10)));
    SetSklPar({u"OceneniSkladu"_s}, {false});
    // With valuation off the answer is false even for the date that gave true above.
    EXPECT_FALSE(m_sklad->HasLaterCenikMovements(u"SO"_s, u"SP"_s, u"O'1"_s, D(9)));
}

}  // namespace

namespace {

// Stands in for the user interface: asked which windows exist, it admits only the movements
// window. Requests to move the focus are dropped, as there is no editor.
class MovementsWindow : public TSkladWindowHooks {
public:
    bool WindowExists(const QString& className) override { return className == u"TfmSPohyb"_s; }
    void FocusEditor(const QString&, const QString&) override {}
};

// The calculated fields of a movement and the rules against changing it by hand. Nothing was
// received, so no cost is set against the issue and the whole price is profit: 150 / 12 = 12.5 a
// piece and 12.5 * 24 = 300.
TEST_P(StockCommands, MovementViewRules)
{
    ASSERT_TRUE(Save({u"1"_s, 1, false, D(1), 2, 150, 12}));
    TFTable& pohyby = m_sklad->taPohyby;
    m_sklad->OpenTable(pohyby);
    ASSERT_FALSE(pohyby.IsEmpty());
    // The shown values of an issue of 2 packages of 12 at 150 the package.
    EXPECT_DOUBLE_EQ(pohyby.FieldByName(u"caUpdateMnozstvi"_s)->AsFloat(), -24);
    EXPECT_DOUBLE_EQ(pohyby.FieldByName(u"caCelkem"_s)->AsFloat(), 300);
    EXPECT_DOUBLE_EQ(pohyby.FieldByName(u"caZisk"_s)->AsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(pohyby.FieldByName(u"caZiskCelkem"_s)->AsFloat(), 300);
    EXPECT_EQ(pohyby.FieldByName(u"CaNazevOperace"_s)->AsString(), u"Výdej ze skladu"_s);
    EXPECT_EQ(pohyby.FieldByName(u"caNazevAgendy"_s)->AsString(), u"Skladové operace"_s);
    EXPECT_EQ(pohyby.FieldByName(u"CaUctovanoText"_s)->AsString(), u"Neúčtováno"_s);

    // While the movements window is the active form, nobody changes a
    // movement by hand there; the system's writers still do.
    MovementsWindow window;
    // window is a local object, so the hooks that were there before have to be put back before the
    // test ends.
    TSkladWindowHooks* previous = SetSkladWindowHooks(&window);
    // Without the rights of the registers: refused with the rights' message.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySklady, false, data::RightFull);
    try {
        pohyby.Edit();
        ADD_FAILURE() << "a change without the right to change";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
    }
    // The right is given back, so that what follows is stopped by the active window alone.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySklady, true, data::RightFull);
    m_boxes.texts.clear();
    TdmSSklad::SetPohybyWindowActive(true);
    EXPECT_THROW(pohyby.Edit(), dataset::EAbort);
    EXPECT_THROW(pohyby.Delete(), dataset::EAbort);
    EXPECT_THROW(pohyby.Insert(), dataset::EAbort);
    // Silently: only the table's own question before a deletion was shown.
    EXPECT_EQ(m_boxes.texts, QStringList{u"Smazat záznam?"_s});
    // Same number and key as the first save, so the movement is written again with quantity 3 and
    // the table still ends with one row.
    EXPECT_TRUE(Save({u"1"_s, 1, false, D(1), 3, 150, 12}));
    TdmSSklad::SetPohybyWindowActive(false);
    pohyby.Edit();
    pohyby.Cancel();
    SetSkladWindowHooks(previous);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 1);
}

// Admits only the price-list window, to show that its presence changes nothing in the guards of
// the item's movements.
class PriceListWindow : public TSkladWindowHooks {
public:
    bool WindowExists(const QString& className) override { return className == u"TfmSCenik"_s; }
    void FocusEditor(const QString&, const QString&) override {}
};

// A movement row typed by hand starts with its key, one unit of one, a
// receipt, no flag set, and the warehouse only when there is just one.
TEST_P(StockCommands, NewMovementRowTakesItsDefaults)
{
    TFTable& pohyby = m_sklad->taPohyby;
    m_sklad->OpenTable(pohyby);
    // Two warehouses first: the deletion of 00002 is not undone, so the round with a single
    // warehouse has to come second.
    for (const bool oneWarehouse : {false, true}) {
        SCOPED_TRACE(oneWarehouse);
        if (oneWarehouse)
            m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SSKLADY.DB"_s),
                                                  db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s})));
        pohyby.Append();
        EXPECT_GT(pohyby.FieldByName(u"Klic"_s)->AsInteger(), 0);
        EXPECT_DOUBLE_EQ(pohyby.FieldByName(u"ZaklJednVJedn"_s)->AsFloat(), 1);
        EXPECT_DOUBLE_EQ(pohyby.FieldByName(u"Mnozstvi"_s)->AsFloat(), 1);
        EXPECT_EQ(pohyby.FieldByName(u"SmerToku"_s)->AsInteger(), 1);
        // Null is not accepted for false here; the flag has to be filled.
        for (const QString& flag :
             {u"Stornovano"_s, u"Prevod"_s, u"PocatecniStav"_s, u"PorusCasPosl"_s, u"Zauctovano"_s})
            EXPECT_FALSE(pohyby.FieldByName(flag)->IsNull() || pohyby.FieldByName(flag)->AsBoolean())
                << flag.toStdString();
        EXPECT_EQ(pohyby.FieldByName(u"Sklad"_s)->AsString(), oneWarehouse ? u"00001"_s : QString());
        pohyby.Cancel();
    }
}

// The price list shows the movements of its current item, read-only, with
// the shown values of the movements window.
TEST_P(StockCommands, PriceListItemMovements)
{
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(1), 10, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, false, D(2), 1, 150, 12}));
    test::StockLine other{u"3"_s, 1, true, D(3), 4, 10};
    other.sklad = u"00002"_s;
    ASSERT_TRUE(Save(other));
    TFTable& cenik = m_sklad->taCenik;
    TFTable& movements = m_sklad->taCenikP;
    m_sklad->OpenTable(cenik);
    m_sklad->OpenTable(movements);
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariantList{u"00001"_s, u"Z1"_s}));
    // taCenikP follows the current row of taCenik: first the two movements of Z1 in 00001 and,
    // after the second Locate, the single one in 00002.
    EXPECT_EQ(movements.RecordCount(), 2);
    QStringList kinds;
    for (movements.First(); !movements.Eof(); movements.Next())
        kinds << movements.FieldByName(u"caNazevOperace"_s)->AsString();
    // Sorted, because the order of the rows is not under test.
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{u"Příjem na sklad"_s, u"Výdej ze skladu"_s}));
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariantList{u"00002"_s, u"Z1"_s}));
    EXPECT_EQ(movements.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(movements.FieldByName(u"caUpdateMnozstvi"_s)->AsFloat(), 4);

    // The view never stores a change; its guards ask for the registers'
    // rights, with the price-list window open or not, and for nothing else.
    EXPECT_ANY_THROW(movements.Edit());
    const auto changes = {TTableChange::Insert, TTableChange::Edit, TTableChange::Delete};
    // The guard is called directly, because Edit on this view throws whatever the rights are.
    for (TTableChange change : changes)
        EXPECT_NO_THROW(movements.OnSysCheckRights(movements, change));
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySklady, false, data::RightFull);
    for (TTableChange change : changes)
        EXPECT_THROW(movements.OnSysCheckRights(movements, change), dataset::ERefused);
    PriceListWindow window;
    TSkladWindowHooks* previous = SetSkladWindowHooks(&window);
    for (TTableChange change : changes) {
        try {
            movements.OnSysCheckRights(movements, change);
            ADD_FAILURE() << "a change without the right";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
        }
    }
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySklady, true, data::RightFull);
    EXPECT_NO_THROW(movements.OnSysCheckRights(movements, TTableChange::Edit));
    SetSkladWindowHooks(previous);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 3);
}

}  // namespace

namespace {

// Many items are read by one ordered statement over all movements: only
// the listed ones change.
TEST_P(StockCommands, ManyItemsInOneRead)
{
    // Z1 gets a back-dated receipt in both warehouses, but only the one of 00001 is listed. Its
    // price becomes (10 * 100 + 10 * 50) / 20 = 75 and its marks are cleared, while the item of
    // 00002 keeps Prepocet and the flag on number 4.
    ASSERT_TRUE(Save({u"1"_s, 1, true, D(5), 10, 100}));
    ASSERT_TRUE(Save({u"2"_s, 1, true, D(1), 10, 50}));
    test::StockLine other{u"3"_s, 1, true, D(5), 4, 10};
    other.sklad = u"00002"_s;
    ASSERT_TRUE(Save(other));
    ASSERT_TRUE(Save({u"4"_s, 1, true, D(1), 4, 30, 1, u"00002"_s}));
    std::vector<std::pair<QString, QString>> items;
    // Names without a price-list row make the list long. They do not fail the call, and the row
    // count at the end shows that none of them was created.
    for (int i = 0; i < 600; ++i)
        items.emplace_back(u"00001"_s, u"N%1"_s.arg(i));
    items.emplace_back(u"00001"_s, u"Z1"_s);
    ASSERT_TRUE(m_sklad->RecalcCenikItems(items));
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s), 75);
    EXPECT_EQ(Item(u"Prepocet"_s), 0);
    EXPECT_EQ(Item(u"Prepocet"_s, u"00002"_s), 1);
    EXPECT_TRUE(Movement(u"PorusCasPosl"_s, u"4"_s).toBool());
    EXPECT_FALSE(Movement(u"PorusCasPosl"_s, u"2"_s).toBool());
    EXPECT_EQ(CountRows(u"SCENIK.DB"_s), 5);
}

}  // namespace
