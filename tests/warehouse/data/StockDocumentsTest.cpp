/*
 * Exercises stock documents: a header in SKLOPERH.DB, its lines in SKLOPERP.DB, and the movements
 * and price-list quantities that follow from them. The tests type through the module's tables, as
 * a window would, and read the stored rows back. Message boxes, the list of discrepancies and the
 * choice of a series are replaced by scripted handlers. Further helpers add a second station with
 * its own connection and locks, hooks that act in the middle of a save, and the bulk writer, whose
 * rows have to equal those of the line rules.
 */
#include "warehouse/data/StockTestSupport.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSklOperLineBulk.h"
#include "warehouse/data/QSRefusals.h"
#include "warehouse/data/QSklOperMovements.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <functional>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::RecordingDiscrepancies;
using test::ScriptedBoxes;

// The movement fields a line writes and the rebuild reproduces (the stock
// price and the stock after a movement come from the recalculation).
const QStringList kStockDocumentMovementFields = {
    u"DoklRada"_s,  u"DoklCislo"_s,   u"KlicPol"_s,        u"Doklad"_s,        u"Agenda"_s, u"Datum"_s,
    u"TypPohybu"_s, u"NazevPohybu"_s, u"Sklad"_s,          u"PolozkaSkladu"_s, u"Nazev"_s,  u"Stornovano"_s,
    u"Mnozstvi"_s,  u"Jednotka"_s,    u"JednotkovaCena"_s, u"ZaklJednVJedn"_s, u"Prevod"_s, u"PocatecniStav"_s,
    u"Firma"_s,     u"FirmaNazev"_s,  u"Faktura"_s,        u"Celkem"_s,        u"UcetMD"_s, u"UcetDal"_s,
    u"SmerToku"_s,  u"AditMnozstvi"_s};

// Fixture of the stock documents. SetUp installs handlers that point into this object, so TearDown
// has to undo them. NewDocument, AddLine and PostLine work on the current record of the module's
// header and line tables; a test that needs an earlier document has to locate it first.
class StockDocuments : public test::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // A skip or a fatal failure in the base returns here as if nothing had happened. Going on
        // would use a module that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        // One series for each kind of document, all starting at number 1: PRI receives, VYD
        // issues, PRE transfers and INV takes inventory. A header takes its TypDokladu from its
        // series.
        for (const auto& [rada, typ] : {std::pair{u"PRI"_s, u"N"_s}, std::pair{u"VYD"_s, u"R"_s},
                                        std::pair{u"PRE"_s, u"S"_s}, std::pair{u"INV"_s, u"I"_s}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
                   {rada, u"Řada "_s + rada, u"1"_s, u"SO"_s, typ});
        const struct {
            const char* code;
            bool prijem, prevod;
        } types[] = {{"PZ", true, false},  {"VZ", false, false}, {"SPZ", true, true},
                     {"SVZ", false, true}, {"IPZ", true, false}, {"IVZ", false, false}};
        // The two flags decide where a type may be used. A transfer needs types with prevod set,
        // the issuing side one without prijem and the receiving side one with it; PZ and VZ are
        // refused there.
        for (const auto& t : types)
            Insert(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Prevod"_s, u"Ucet"_s},
                   {QString::fromLatin1(t.code), u"Typ "_s + QString::fromLatin1(t.code), false, t.prijem, t.prevod,
                    u"131000"_s});
        // Stock method B: no accounts asked of the lines here.
        SetVariant(test::TFirmaVariant::DoubleEntryB);
        // Unless a test changes it, issues below zero are refused and valuation is off. With
        // valuation on, deletions and back-dating ask questions that the other tests do not
        // script.
        SetSklPar({u"MinusProdej"_s, u"OceneniSkladu"_s}, {false, false});
        // Stands in for the dialog that chooses a series: it answers with m_rada, and an empty
        // m_rada counts as no choice.
        ledger::TdmL::SetSelectDoklRadaHandler(
            [this](const QString&, const QStringList&, const QStringList&, QString& rada) {
                rada = m_rada;
                return !rada.isEmpty();
            });
        // Without this the saves and deletions would put up their own confirmation, and the boxes
        // a test looks at would not be only those it is about.
        for (TFTable* t : {&m_sklad->taSklOperH, &m_sklad->taSklOperP, &m_sklad->taPohyby}) {
            t->SetConfirmUsrPost(false);
            t->SetConfirmUsrDelete(false);
            if (!t->Active())
                m_sklad->OpenTable(*t);
        }
    }
    // The hooks and handlers are set through static functions and would outlive the test, while
    // the lambdas in them refer to its locals and to this fixture. They are taken away before the
    // base tears down the module.
    void TearDown() override
    {
        TdmSSklad::SetSklOperLinePostHook({});
        TdmSSklad::SetInventoryLineHook({});
        ledger::TdmL::SetSelectDoklRadaHandler({});
        if (m_previousView || m_previousBoxes) {
            data::SetErrorWarningListView(m_previousView);
            SetMsgBoxHandler(m_previousBoxes);
        }
        StockTest::TearDown();
    }

    // A new stored document of the series, dated Datum.
    QString NewDocument(const QString& rada, const QDate& datum, const QString& sklad = {})
    {
        m_rada = rada;
        TFTable& h = m_sklad->taSklOperH;
        h.Append();
        h.FieldByName(u"KdyUskutUP"_s)->SetValue(datum);
        if (!sklad.isEmpty())
            h.FieldByName(u"Sklad"_s)->SetValue(sklad);
        h.Post();
        return h.FieldByName(u"DokladS"_s)->AsString();
    }
    // Appends a line of the item and stores it; false when refused (the
    // line's edit is then cancelled).
    bool AddLine(const QString& polozka, double mnozstvi, double cena = 100, const QString& sklad = u"00001"_s)
    {
        TFTable& p = m_sklad->taSklOperP;
        p.Append();
        p.FieldByName(u"Sklad"_s)->SetValue(sklad);
        p.FieldByName(u"PolozkaSkladu"_s)->SetValue(polozka);
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        p.FieldByName(u"JednCena"_s)->SetAsFloat(cena);
        return PostLine();
    }
    // Stores the line; false when refused (its edit cancelled), a refusal
    // kept in m_refused as "caption: text", the way the window shows it.
    bool PostLine()
    {
        TFTable& p = m_sklad->taSklOperP;
        m_refused.clear();
        try {
            p.Post();
            return true;
        } catch (const dataset::ERefused& e) {
            m_refused = u"Skladové operace: "_s + e.Refusal().Message();
            p.Cancel();
            return false;
        } catch (const std::exception&) {
            p.Cancel();
            return false;
        }
    }
    // Reads the stored price-list row, not the open view. Mind the order of the arguments: item
    // first here, warehouse first in Item.
    double Stock(const QString& polozka = u"Z1"_s, const QString& sklad = u"00001"_s)
    {
        return Item(u"Mnozstvi"_s, sklad, polozka);
    }
    // One text per movement, ordered by document and line, for comparing whole states before and
    // after a step. A null is written as an empty text, so a change between null and empty goes
    // unnoticed.
    QStringList Movements()
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList(kStockDocumentMovementFields)
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"SPOHYBY.DB"_s));
        q.append(db::SqlBuilder::orderBy({u"DoklRada"_s, u"DoklCislo"_s, u"KlicPol"_s}, {false, false, false}));
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << (st.isNull(i) ? QString() : st.value(i).toString());
            rows << row.join(u'|');
        }
        return rows;
    }
    // Receives Quantity of Z1 into warehouse 00001.
    void Receive(double mnozstvi, const QDate& datum = D(1))
    {
        NewDocument(u"PRI"_s, datum);
        ASSERT_TRUE(AddLine(u"Z1"_s, mnozstvi)) << m_boxes.shown.join(u'\n').toStdString();
    }

    ScriptedBoxes m_boxes;
    RecordingDiscrepancies m_discrepancies;
    // What SetUp replaced. Both stay null when SetUp returned early, and TearDown then leaves the
    // installed handlers alone.
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
    // The series the replaced dialog returns. NewDocument sets it; a test that appends a header by
    // itself has to do so beforehand.
    QString m_rada;
    QString m_refused;  // PostLine's last refusal, "caption: text"
};
PELORN_DATA_BOTH_ENGINES(StockDocuments);

// Caption and text for a request of 5 pieces. Where a test catches the refusal itself, it puts the
// caption in front before comparing.
const QString kNotAvailable5 =
    u"Ceník: Na skladě není požadované množství  5.000 jednotek. Změňte požadované množství"_s;

// The series row holds the next number: it starts at 1, the two headers take 1 and 2, and 3 is
// left for the one after them.
TEST_P(StockDocuments, NewHeaderTakesTheSeriesNumber)
{
    EXPECT_EQ(NewDocument(u"PRI"_s, D(1)), u"PRI1"_s);
    EXPECT_EQ(NewDocument(u"PRI"_s, D(1)), u"PRI2"_s);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"TypDokladu"_s, {u"DokladS"_s}, {u"PRI2"_s}).toString(), u"N"_s);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"PRI"_s}).toString(), u"3"_s);
}

// The header and its series' next number are one save: a series row
// another station holds refuses the header with the reason and nothing of
// it stays; released, the same save stores both.
TEST_P(StockDocuments, SeriesHeldByAnotherStationRefusesTheHeader)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // The table of series gets this station's locks, so that moving the number on meets the lock
    // the other station holds on PRI.
    m_ledger->taDoklRady.SetRecordLocks(&mine);
    theirs.acquire(m_shared->requireTable(u"LDOKLADY.DB"_s), u"PRI"_s);
    m_rada = u"PRI"_s;
    TFTable& h = m_sklad->taSklOperH;
    h.Append();
    h.FieldByName(u"KdyUskutUP"_s)->SetValue(D(1));
    try {
        h.Post();
        ADD_FAILURE() << "the header was stored although its series could not move";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), ledger::kSeriesNotAdvanced);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nepodařilo se zvýšit číslo dokladu v řadě PRI, záznam blokován uživatelem Novák."_s);
    }
    // The header is still being inserted, so it can be saved again without retyping, and number 1
    // has not been used up.
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_TRUE(Value(u"SKLOPERH.DB"_s, u"TypDokladu"_s, {u"DokladS"_s}, {u"PRI1"_s}).isNull());
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"PRI"_s}).toString(), u"1"_s);

    theirs.releaseAll();
    // The same record is posted once more and gets the number it was refused with.
    h.Post();
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"TypDokladu"_s, {u"DokladS"_s}, {u"PRI1"_s}).toString(), u"N"_s);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"PRI"_s}).toString(), u"2"_s);
    // mine is a local object, so the table has to let go of it before the test returns.
    m_ledger->taDoklRady.SetRecordLocks(nullptr);
}

// Follows the stock through each kind of document. A receipt of 10 and an issue of 4 leave 6, with
// a header total of 4 * 100 = 400. The inventory goes on from that 6 and the rebuild covers
// everything stored before it, so the steps cannot change places.
TEST_P(StockDocuments, MovementsOfALine)
{
    Receive(10);
    EXPECT_DOUBLE_EQ(Stock(), 10);
    EXPECT_EQ(Movement(u"SmerToku"_s, u"1"_s, m_sklad->taSklOperP.FieldByName(u"Klic"_s)->AsInteger()).toInt(), 1);
    NewDocument(u"VYD"_s, D(2));
    ASSERT_TRUE(AddLine(u"Z1"_s, 4)) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Stock(), 6) << Row(u"SKLOPERP.DB"_s, {u"DoklSRada"_s}, {u"VYD"_s}).join(u' ').toStdString()
                                 << Row(u"SKLOPERH.DB"_s, {u"DoklSRada"_s}, {u"VYD"_s}).join(u' ').toStdString();
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, {u"DokladS"_s}, {u"VYD1"_s}).toDouble(), 400);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, {u"DokladS"_s}, {u"VYD1"_s}).toInt(), 1);

    // Inventory: surplus, shortage, equal after a difference, no count.
    NewDocument(u"INV"_s, D(3));
    TFTable& p = m_sklad->taSklOperP;
    // The book quantity is 6. Counting 8 gives a movement of +2, counting 4 one of -2, and
    // counting 6 none. All three are edits of one line, so each replaces the movement of the edit
    // before it: the stock reads 8, 4 and 6 instead of adding up.
    const struct {
        double counted;
        int smer;
        double adit, stock;
        int movements;
    } cases[] = {{8, 1, 2, 8, 1}, {4, -1, -2, 4, 1}, {6, 0, 0, 6, 0}};
    p.Append();
    p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
    p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
    p.FieldByName(u"PCMnozstvi"_s)->SetAsFloat(6);
    p.FieldByName(u"JednCena"_s)->SetAsFloat(100);
    // Null means not counted, which is not the same as a count of 0: no movement arises and the
    // stock stays.
    p.FieldByName(u"Mnozstvi"_s)->Clear();
    ASSERT_TRUE(PostLine());
    const int klic = p.FieldByName(u"Klic"_s)->AsInteger();
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"INV"_s}), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counted);
        p.Edit();
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(c.counted);
        ASSERT_TRUE(PostLine()) << m_boxes.shown.join(u'\n').toStdString();
        EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"INV"_s}), c.movements);
        // Direction, difference and price can be read only where a movement exists; an equal count
        // removes it.
        if (c.movements) {
            EXPECT_EQ(Movement(u"SmerToku"_s, u"1"_s, klic).toInt(), c.smer);
            EXPECT_DOUBLE_EQ(Movement(u"AditMnozstvi"_s, u"1"_s, klic).toDouble(), c.adit);
            EXPECT_DOUBLE_EQ(Movement(u"JednotkovaCena"_s, u"1"_s, klic).toDouble(), 100);
        }
        EXPECT_DOUBLE_EQ(Stock(), c.stock);
    }

    // A transfer of an item that the target warehouse does not have yet.
    Insert(u"SCENIK.DB"_s,
           {u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Nazev"_s, u"Jednotka"_s, u"GenerovatPohyb"_s,
            u"Mnozstvi"_s},
           {u"00001"_s, u"T9"_s, u"Z"_s, u"Kolo"_s, u"ks"_s, true, 0.0});
    NewDocument(u"PRI"_s, D(4));
    ASSERT_TRUE(AddLine(u"T9"_s, 7));
    NewDocument(u"PRE"_s, D(5), u"00002"_s);
    ASSERT_TRUE(AddLine(u"T9"_s, 5)) << m_boxes.shown.join(u'\n').toStdString()
                                     << m_discrepancies.lines.join(u'\n').toStdString();
    // 7 received less 5 transferred leaves 2, and the row of the target warehouse was made by the
    // transfer. One line writes two movements, an issue and a receipt, but the header counts its
    // value once, 5 * 100 = 500.
    EXPECT_DOUBLE_EQ(Stock(u"T9"_s), 2);
    EXPECT_DOUBLE_EQ(Stock(u"T9"_s, u"00002"_s), 5);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"PRE"_s}), 2);
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, {u"DokladS"_s}, {u"PRE1"_s}).toDouble(), 500);

    // The rebuild gives the same rows.
    const QStringList written = Movements();
    QString error;
    // The rebuild runs over receipts, an issue and a transfer together. The inventory line has no
    // movement by now, and the rebuild must not invent one.
    ASSERT_TRUE(m_sklad->RebuildSklOperPohyby(error)) << error.toStdString();
    EXPECT_EQ(Movements(), written);
}

// A stock receipt with its line needs the rights of the stock documents,
// with no window open: with the read right alone nothing is stored, no
// number is taken and no stock moves; the right to add stores the receipt
// and its line but deletes nothing.
TEST_P(StockDocuments, AReceiptNeedsTheRightsOfTheStockDocuments)
{
    // Sets exactly one of the five levels and takes away the other four, so that no higher right
    // left from before can let an action through.
    const auto grant = [](int level) {
        for (int l : {data::RightRead, data::RightAppend, data::RightEditOwn, data::RightEditAll, data::RightFull})
            data::CurrentUser->SetRight(data::FirmaAll, data::EntitySkladoveOperace, l == level, l);
    };
    TFTable& h = m_sklad->taSklOperH;
    grant(data::RightRead);
    EXPECT_THROW(NewDocument(u"PRI"_s, D(1)), dataset::ERefused);
    // The refusal may come before or after the record was begun, so the insert is given up only if
    // there is one.
    if (h.State() != dataset::TDataSetState::dsBrowse)
        h.Cancel();
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s), 0);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"PRI"_s}).toString(), u"1"_s);

    grant(data::RightAppend);
    Receive(10);
    EXPECT_DOUBLE_EQ(Stock(), 10);
    // Taken back to reading after the receipt is stored, so that there is a line to edit and a
    // header to delete when the refusals are tried.
    grant(data::RightRead);
    TFTable& p = m_sklad->taSklOperP;
    EXPECT_THROW(p.Append(), dataset::ERefused);
    if (p.State() != dataset::TDataSetState::dsBrowse)
        p.Cancel();
    EXPECT_THROW(p.Edit(), dataset::ERefused);
    EXPECT_THROW(h.Delete(), dataset::ERefused);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s), 1);
    EXPECT_DOUBLE_EQ(Stock(), 10);
}

// The header names 00001 as the target, and AddLine issues from 00001 by default. The finding goes
// to the list of discrepancies, and neither a line nor a change of stock remains.
TEST_P(StockDocuments, TransferIntoTheSameWarehouseIsRefused)
{
    Receive(10);
    NewDocument(u"PRE"_s, D(5), u"00001"_s);
    EXPECT_FALSE(AddLine(u"Z1"_s, 5));
    EXPECT_TRUE(
        m_discrepancies.lines.contains(u"Výdejový sklad musí být jiný než sklad pro příjem. Změňte sklad výdeje."_s))
        << m_discrepancies.lines.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Stock(), 10);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"PRE"_s}), 0);
}

// With 4 pieces in stock an issue of 5 is turned down. The result of AddLine is not looked at,
// because the point is that no movement with a quantity arises. With MinusProdej on, the same line
// goes through and leaves 4 - 5 = -1.
TEST_P(StockDocuments, AvailabilityIsCheckedAtTheSave)
{
    Receive(4);
    NewDocument(u"VYD"_s, D(2));
    // The refused quantity goes back to 0: nothing is issued.
    AddLine(u"Z1"_s, 5);
    EXPECT_TRUE(m_boxes.shown.contains(kNotAvailable5)) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ? and \"Mnozstvi\" <> 0"_s, {u"VYD"_s}), 0);
    EXPECT_DOUBLE_EQ(Stock(), 4);
    // Sales below zero allowed: no test.
    SetSklPar({u"MinusProdej"_s}, {true});
    EXPECT_TRUE(AddLine(u"Z1"_s, 5));
    EXPECT_DOUBLE_EQ(Stock(), -1);
}

// The line itself has issued all 5 pieces, so the stock reads 0 when its price is changed. The
// test of availability has to count the line's own 5 as available, or an edit that takes nothing
// more would be refused.
TEST_P(StockDocuments, EditingAnIssueCountsItsOwnQuantity)
{
    Receive(5);
    NewDocument(u"VYD"_s, D(2));
    ASSERT_TRUE(AddLine(u"Z1"_s, 5));
    TFTable& p = m_sklad->taSklOperP;
    p.Edit();
    p.FieldByName(u"JednCena"_s)->SetAsFloat(120);
    EXPECT_TRUE(PostLine()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Stock(), 0);
}

// Another station: its own connection, key generators, ledger and module,
// and record locks that name its user. While a Use object lives, the key
// generators of the process are this station's.
struct OtherStationModule {
    // Members are destroyed from the last to the first: the module goes before the ledger it was
    // built on, and the database that the others work with goes last.
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::RecordLocks> locks;
    std::unique_ptr<data::TdmLsys> lsys;
    std::unique_ptr<ledger::TdmL> ledger;
    std::unique_ptr<invoicing::TdmS> module;

    // Whatever may take a new key for the other station has to run while a Use lives, because the
    // key generators are reached through the global dmLsys. Copying is forbidden, as each copy
    // would put the old pointer back at a time of its own.
    class Use {
    public:
        explicit Use(OtherStationModule& station) : m_previous(data::dmLsys) { data::dmLsys = station.lsys.get(); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use() { data::dmLsys = m_previous; }

    private:
        data::TdmLsys* m_previous;
    };
    // The data is closed while all the objects still exist, the module's before the ledger's; the
    // members are destroyed afterwards. The null tests allow for a station that was only partly
    // built.
    ~OtherStationModule()
    {
        if (module)
            module->CloseData();
        if (ledger)
            ledger->CloseData();
    }
};

// What a save ends with: empty when stored, the engine's message for an
// engine error, "odmítnuto" when the rules refused it (their box says why).
// Refused: a refusal's text as the window shows it ("caption: text").
QString PostOutcome(TFTable& table, QString* refused = nullptr)
{
    // Unlike PostLine this does not cancel the record after a failure, so the caller can post the
    // same line again once the other station has finished.
    try {
        table.Post();
        return {};
    } catch (const db::EngineError& e) {
        // An engine error, such as a database that stays busy, has to be told from a refusal by
        // the rules, so it has a handler of its own ahead of the general one.
        return e.message();
    } catch (const dataset::ERefused& e) {
        if (refused)
            *refused = u"Skladové operace: "_s + e.Refusal().Message();
        return u"odmítnuto"_s;
    } catch (const std::exception&) {
        return u"odmítnuto"_s;
    }
}

// Two stations in one process: the fixture's own module is A, the one made by StationB is B. Both
// lock the price list under their own names, and both show their boxes through the same m_boxes,
// so a test empties it before the station it wants to hear.
class StockDocumentStations : public StockDocuments {
protected:
    void SetUp() override
    {
        StockDocuments::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db::RecordLocks::ensureLockTable(*m_shared);
        m_mine = std::make_unique<db::RecordLocks>(*m_shared, db::LockOwner{u"Novák"_s, u"ST1"_s, 1});
        m_sklad->taCenik.SetRecordLocks(m_mine.get());
    }
    // B is closed first, while the shared database is still there. Then A's table drops its locks
    // before they are destroyed, and the base fixture follows.
    void TearDown() override
    {
        m_other.reset();
        if (m_sklad)
            m_sklad->taCenik.SetRecordLocks(nullptr);
        m_mine.reset();
        StockDocuments::TearDown();
    }
    // Station B ("Svoboda"), waiting only briefly for a database another
    // station is writing to.
    OtherStationModule& StationB()
    {
        auto b = std::make_unique<OtherStationModule>();
        b->database = std::make_unique<db::Database>(u"Stanice2"_s);
        db::DatabaseOptions options = b->database->options();
        // B saves from a hook inside A's save, on the same thread. A cannot finish while B waits,
        // so a long wait could not succeed, and B has to give up soon.
        options.busyTimeoutMs = 200;
        b->database->setOptions(options);
        // Both stations have to see the same data: the same schema on the server, the same file
        // otherwise.
        if (Server())
            b->database->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            b->database->setPath(m_sharedFile);
        b->database->open();
        b->locks = std::make_unique<db::RecordLocks>(*b->database, db::LockOwner{u"Svoboda"_s, u"ST2"_s, 2});
        QString error;
        b->lsys = std::make_unique<data::TdmLsys>();
        EXPECT_TRUE(b->lsys->OpenData(m_local.get(), b->database.get(), false, error)) << error.toStdString();
        b->ledger = std::make_unique<ledger::TdmL>();
        EXPECT_TRUE(b->ledger->OpenData(m_local.get(), b->database.get(), false, error)) << error.toStdString();
        b->module = std::make_unique<invoicing::TdmS>(*b->ledger);
        EXPECT_TRUE(b->module->OpenData(m_local.get(), b->database.get(), false, error)) << error.toStdString();
        // B's own locks, under B's name. With them B's writes meet the locks of A, which are kept
        // in the shared database.
        b->module->taCenik.SetRecordLocks(b->locks.get());
        for (TFTable* t : {&b->module->taSklOperH, &b->module->taSklOperP}) {
            t->SetConfirmUsrPost(false);
            if (!t->Active())
                b->module->OpenTable(*t);
        }
        m_other = std::move(b);
        return *m_other;
    }
    // A stored header of B's, current in B's module.
    void StationBDocument(const QString& rada, const QString& cislo, const QString& typ, const QString& sklad = {})
    {
        // Inserted directly, so no number is taken from the series; the tests pass 9, away from
        // the 1 that A's header gets. Prevod follows from the type S, and the count of lines
        // starts at 0.
        Insert(u"SKLOPERH.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"TypDokladu"_s, u"Prijem"_s, u"Prevod"_s,
                u"Sklad"_s, u"KdyUskutUP"_s, u"PocetPolozek"_s, u"Stornovano"_s},
               {rada, cislo, rada + cislo, u"SO"_s, typ, false, typ == u"S"_s, sklad, D(2), 0, false});
        TFTable& h = m_other->module->taSklOperH;
        // The row came in past B's table, so the table is read again before it can stand on the
        // row. Lines typed in B's module later belong to this header.
        h.Refresh();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, rada + cislo, {}));
    }
    // Types a line into the line table without storing it.
    static void TypeLine(TFTable& p, const QString& polozka, double mnozstvi, const QString& sklad = u"00001"_s)
    {
        // The table is left inserting, which lets a test keep a line of each station open at the
        // same time. The warehouse is set before the item, because the two together name the
        // price-list row.
        p.Append();
        p.FieldByName(u"Sklad"_s)->SetValue(sklad);
        p.FieldByName(u"PolozkaSkladu"_s)->SetValue(polozka);
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        p.FieldByName(u"JednCena"_s)->SetAsFloat(100);
    }

    std::unique_ptr<db::RecordLocks> m_mine;
    std::unique_ptr<OtherStationModule> m_other;
};
PELORN_DATA_BOTH_ENGINES(StockDocumentStations);

const QString kLockedByNovak = u"Skladové operace: Záznam je blokován uživatelem : Novák. Operaci nelze provést."_s;

// A and B both want the last 5 pieces. B tries to save in the middle of A's save and once more
// after it: the first time the lock refuses, the second time the stock does. One line, one
// movement and a stock of 0 have to remain.
TEST_P(StockDocumentStations, TwoStationsIssueTheLastPieces)
{
    Receive(5);
    OtherStationModule& b = StationB();
    StationBDocument(u"VYD"_s, u"9"_s, u"R"_s);
    TFTable& bLines = b.module->taSklOperP;
    NewDocument(u"VYD"_s, D(2));
    // Both type 5 ks while the 5 ks are there; A holds the item from its choice on.
    TFTable& p = m_sklad->taSklOperP;
    TypeLine(p, u"Z1"_s, 5);
    {
        OtherStationModule::Use asB(b);
        TypeLine(bLines, u"Z1"_s, 5);
    }
    EXPECT_EQ(m_boxes.shown.join(u'\n').toStdString(), kLockedByNovak.toStdString());

    // A's save is held inside its unit, after the availability test: B's
    // save is refused, naming A, and leaves B's line in its edit.
    QStringList whileHeld;
    // Keeps this text if the hook never runs, so the comparison after A's save would show it.
    QString bOutcome = u"neproběhlo"_s;
    // Runs on A's thread before A has committed. B's boxes are copied inside the hook, since
    // m_boxes is shared and later messages would mix with them.
    TdmSSklad::SetSklOperLinePostHook([&] {
        m_boxes.shown.clear();
        OtherStationModule::Use asB(b);
        QString refused;
        bOutcome = PostOutcome(bLines, &refused);
        whileHeld = m_boxes.shown;
        if (!refused.isEmpty())
            whileHeld << refused;
    });
    EXPECT_EQ(PostOutcome(p).toStdString(), "") << m_boxes.shown.join(u'\n').toStdString();
    // The hook is static and would run again for every later line, B's included, so it is removed
    // as soon as A's save is over.
    TdmSSklad::SetSklOperLinePostHook({});
    EXPECT_EQ(bOutcome.toStdString(), "odmítnuto");
    EXPECT_EQ(whileHeld.join(u'\n').toStdString(), kLockedByNovak.toStdString());

    // A has committed: B's same save is refused by the stock inside its
    // unit, as a value the window shows.
    m_boxes.shown.clear();
    {
        // B's line is still being inserted, so the same record is posted again. The lock is free
        // by now, and it is the stock of 0 that refuses.
        OtherStationModule::Use asB(b);
        try {
            bLines.Post();
            ADD_FAILURE() << "B stored the pieces A took";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), kRefusalStockShortage);
            EXPECT_EQ((u"Ceník: "_s + e.Refusal().Message()).toStdString(), kNotAvailable5.toStdString());
        }
        bLines.Cancel();
    }
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"VYD"_s}), 1);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"VYD"_s}), 1);
    EXPECT_DOUBLE_EQ(Stock(), 0);
    // The refused saves have left B's header as it was inserted, without a total and without a
    // line counted.
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, {u"DokladS"_s}, {u"VYD9"_s}).toDouble(), 0);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, {u"DokladS"_s}, {u"VYD9"_s}).toInt(), 0);

    // Sales below zero allowed: B's line goes in as well.
    SetSklPar({u"MinusProdej"_s}, {true});
    {
        OtherStationModule::Use asB(b);
        TypeLine(bLines, u"Z1"_s, 5);
        EXPECT_EQ(PostOutcome(bLines).toStdString(), "") << m_boxes.shown.join(u'\n').toStdString();
    }
    // With MinusProdej on the stock is not tested: 0 - 5 = -5, and B's header gets 5 * 100 = 500.
    EXPECT_DOUBLE_EQ(Stock(), -5);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"VYD"_s}), 2);
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, {u"DokladS"_s}, {u"VYD9"_s}).toDouble(), 500);
}

// Both transfers touch both rows of Z1, in opposite directions. After A alone the warehouses hold
// 10 - 4 = 6 and 10 + 4 = 14; after B as well, 6 + 3 = 9 and 14 - 3 = 11. The sum stays 20
// throughout, which half a transfer would break.
TEST_P(StockDocumentStations, OppositeTransfersNeverLeaveHalfATransfer)
{
    // 10 ks in each warehouse; A moves 4 from 00001 to 00002, B 3 back.
    Receive(10);
    NewDocument(u"PRI"_s, D(1), u"00002"_s);
    ASSERT_TRUE(AddLine(u"Z1"_s, 10, 100, u"00002"_s)) << m_boxes.shown.join(u'\n').toStdString();
    OtherStationModule& b = StationB();
    // B's header names 00001 as its target, so its line issues from 00002.
    StationBDocument(u"PRE"_s, u"9"_s, u"S"_s, u"00001"_s);
    TFTable& bLines = b.module->taSklOperP;
    NewDocument(u"PRE"_s, D(2), u"00002"_s);
    TFTable& p = m_sklad->taSklOperP;
    TypeLine(p, u"Z1"_s, 4, u"00001"_s);
    {
        OtherStationModule::Use asB(b);
        TypeLine(bLines, u"Z1"_s, 3, u"00002"_s);
    }

    // B saves while A's transfer is inside its unit: refused at once,
    // naming A; nothing of B's is written.
    QString bOutcome = u"neproběhlo"_s;
    QStringList whileHeld;
    // B's transfer needs the same two price-list rows as A's, so it has to be refused before it
    // writes either of its movements.
    TdmSSklad::SetSklOperLinePostHook([&] {
        m_boxes.shown.clear();
        OtherStationModule::Use asB(b);
        QString refused;
        bOutcome = PostOutcome(bLines, &refused);
        whileHeld = m_boxes.shown;
        if (!refused.isEmpty())
            whileHeld << refused;
    });
    EXPECT_EQ(PostOutcome(p).toStdString(), "") << m_boxes.shown.join(u'\n').toStdString();
    TdmSSklad::SetSklOperLinePostHook({});
    EXPECT_EQ(bOutcome.toStdString(), "odmítnuto");
    EXPECT_EQ(whileHeld.join(u'\n').toStdString(), kLockedByNovak.toStdString());
    EXPECT_DOUBLE_EQ(Stock(u"Z1"_s, u"00001"_s), 6);
    EXPECT_DOUBLE_EQ(Stock(u"Z1"_s, u"00002"_s), 14);
    // The two sides of A's transfer and nothing of B's.
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"PRE"_s}), 2);

    // B's transfer completes after A's.
    m_boxes.shown.clear();
    {
        OtherStationModule::Use asB(b);
        // B's line stayed open after the refusal and is stored without being typed again; its
        // header gets 3 * 100 = 300.
        EXPECT_EQ(PostOutcome(bLines).toStdString(), "") << m_boxes.shown.join(u'\n').toStdString();
    }
    EXPECT_DOUBLE_EQ(Stock(u"Z1"_s, u"00001"_s), 9);
    EXPECT_DOUBLE_EQ(Stock(u"Z1"_s, u"00002"_s), 11);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"PRE"_s}), 4);
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, {u"DokladS"_s}, {u"PRE9"_s}).toDouble(), 300);
}

// PRI2 has three lines, two of Z1 and one of T9, on top of the 10 pieces of PRI1: 10 + 1 + 2 = 13.
// T9 is held, so the deletion has to fail as a whole; if each line were deleted for good by
// itself, those of the free Z1 could already be gone. After the release the same call removes
// header, lines and movements, and the stocks return to 10 and 0.
TEST_P(StockDocuments, HeaderDeletionIsAllOrNothing)
{
    Receive(10);
    Insert(u"SCENIK.DB"_s,
           {u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Nazev"_s, u"Jednotka"_s, u"GenerovatPohyb"_s,
            u"Mnozstvi"_s},
           {u"00001"_s, u"T9"_s, u"Z"_s, u"Kolo"_s, u"ks"_s, true, 0.0});
    NewDocument(u"PRI"_s, D(2));
    ASSERT_TRUE(AddLine(u"Z1"_s, 1));
    ASSERT_TRUE(AddLine(u"Z1"_s, 2));
    ASSERT_TRUE(AddLine(u"T9"_s, 3));
    EXPECT_DOUBLE_EQ(Stock(), 13);
    // Another station holds the third line's item.
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    // The key as the price list locks it: warehouse, tab, item.
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tT9"_s);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    m_sklad->taCenik.SetRecordLocks(&mine);
    // PRI2 is still the current header, since nothing has moved the table after NewDocument.
    EXPECT_THROW(m_sklad->taSklOperH.Delete(), std::exception);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"PRI"_s, u"2"_s}), 3);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ? and \"DoklCislo\" = ?"_s, {u"PRI"_s, u"2"_s}), 3);
    EXPECT_DOUBLE_EQ(Stock(), 13);
    EXPECT_DOUBLE_EQ(Stock(u"T9"_s), 3);
    theirs.releaseAll();
    m_sklad->taSklOperH.Delete();
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DokladS\" = ?"_s, {u"PRI2"_s}), 0);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"PRI"_s, u"2"_s}), 0);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ? and \"DoklCislo\" = ?"_s, {u"PRI"_s, u"2"_s}), 0);
    EXPECT_DOUBLE_EQ(Stock(), 10);
    EXPECT_DOUBLE_EQ(Stock(u"T9"_s), 0);
    m_sklad->taCenik.SetRecordLocks(nullptr);
}

// A document linked to another one asks before it goes; No keeps it. A
// line whose item another station holds stops the deletion with the
// message of the lines and movements, and nothing goes.
TEST_P(StockDocuments, DeletingALinkedDocumentAsksAndAHeldItemStopsIt)
{
    Receive(10);
    TFTable& h = m_sklad->taSklOperH;
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERH.DB"_s), {u"SouvisejiciDoklad"_s},
                                          {u"FA7"_s}, db::SqlBuilder::equals({u"DokladS"_s}, {u"PRI1"_s})));
    // The link was written straight into the database, so the view is read again and the header
    // located before Delete can see it.
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"PRI1"_s, {}));
    const QString linked = u"Doklad, který mažete je svázán s dokladem FA7. Chcete pokračovat v mazání dokladu"_s;
    m_boxes.answers = {IDNO};
    EXPECT_THROW(h.Delete(), std::exception);
    EXPECT_TRUE(m_boxes.shown.join(u'\n').contains(linked)) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DokladS\" = ?"_s, {u"PRI1"_s}), 1);

    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tZ1"_s);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    m_sklad->taCenik.SetRecordLocks(&mine);
    m_boxes.answers = {IDYES};
    QString refused;
    // Only ERefused is caught. If the deletion went through, refused would stay empty and the
    // comparison below would fail.
    try {
        h.Delete();
    } catch (const dataset::ERefused& e) {
        refused = e.Refusal().Message();
    }
    EXPECT_EQ(refused,
              u"Nepodařilo se smazat záznam v pohybech nebo položkách dokladu.\nMazání bude přerušeno. "
              u"Opakujte operaci později."_s);
    // Yes has answered the question about the link, but the held item still stops the unit, so
    // line and stock are as before.
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"PRI"_s}), 1);
    EXPECT_DOUBLE_EQ(Stock(), 10);
    theirs.releaseAll();
    m_sklad->taCenik.SetRecordLocks(nullptr);
}

// A serial number names the document that brought the piece in, DokladP, and the one that took it
// out, DokladV. Releasing a document empties DokladV where it stands there. A row that has the
// document only in DokladP is deleted. With VYD1 on both sides the issue side is emptied and the
// row stays.
TEST_P(StockDocuments, SerialNumbersAreReleased)
{
    const QStringList fields = {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s, u"DokladP"_s, u"DokladV"_s};
    const struct {
        int klic;
        const char *p, *v, *expectP, *expectV;  // expect "-": the row is gone
    } cases[] = {
        {1, "PRI1", "VYD1", "PRI1", ""},      // an issue deleted: back in stock
        {2, "VYD1", "", "-", "-"},            // the only side deleted
        {3, "VYD1", "VYD1", "VYD1", ""},      // the same document on both sides: its issue side only
        {4, "PRI2", "VYD7", "PRI2", "VYD7"},  // another document: untouched
    };
    for (const auto& c : cases)
        Insert(u"SVYRCIS.DB"_s, fields,
               {c.klic, u"00001"_s, u"Z1"_s, u"SN"_s + QString::number(c.klic), QString::fromLatin1(c.p),
                QString::fromLatin1(c.v)});
    // Series and number are passed apart and have to match the joined designation VYD1 in the
    // rows.
    m_sklad->ReleaseDokladVyrCisla(u"VYD"_s, u"1"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.klic);
        if (QString::fromLatin1(c.expectP) == u"-"_s) {
            EXPECT_EQ(CountRows(u"SVYRCIS.DB"_s, u"\"Klic\" = ?"_s, {c.klic}), 0);
            continue;
        }
        EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladP"_s, {u"Klic"_s}, {c.klic}).toString(),
                  QString::fromLatin1(c.expectP));
        EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladV"_s, {u"Klic"_s}, {c.klic}).toString(),
                  QString::fromLatin1(c.expectV));
    }
    // One item of a document: the pieces of other items and of the same
    // item in another warehouse stay.
    const struct {
        // Keys from 11 on, because rows of the first part are still in the table.
        int klic;
        const char *sklad, *polozka, *p, *v, *expectP, *expectV;
    } items[] = {
        {11, "00001", "Z1", "PRI5", "", "-", "-"},
        {12, "00001", "Z2", "PRI5", "", "PRI5", ""},
        {13, "00002", "Z1", "PRI5", "", "PRI5", ""},
        {14, "00001", "Z1", "PRI1", "PRI5", "PRI1", ""},
    };
    for (const auto& c : items)
        Insert(u"SVYRCIS.DB"_s, fields,
               {c.klic, QString::fromLatin1(c.sklad), QString::fromLatin1(c.polozka), u"SN"_s + QString::number(c.klic),
                QString::fromLatin1(c.p), QString::fromLatin1(c.v)});
    // Item and warehouse narrow the release: row 11 is deleted, 12 differs in the item, 13 in the
    // warehouse, and 14 loses only its issue side.
    m_sklad->ReleaseDokladPolozkaVyrCisla(u"PRI"_s, u"5"_s, u"Z1"_s, u"00001"_s);
    for (const auto& c : items) {
        SCOPED_TRACE(c.klic);
        if (QString::fromLatin1(c.expectP) == u"-"_s) {
            EXPECT_EQ(CountRows(u"SVYRCIS.DB"_s, u"\"Klic\" = ?"_s, {c.klic}), 0);
            continue;
        }
        EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladP"_s, {u"Klic"_s}, {c.klic}).toString(),
                  QString::fromLatin1(c.expectP));
        EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladV"_s, {u"Klic"_s}, {c.klic}).toString(),
                  QString::fromLatin1(c.expectV));
    }
}

// A new designation and the cancelled flag live at first only in the header's edit. Cancel has to
// leave lines and movements as they were, Post has to carry both changes to them.
TEST_P(StockDocuments, RenameAndCancelRoundTrip)
{
    Receive(10);
    const QStringList before = Movements();
    TFTable& h = m_sklad->taSklOperH;
    h.Edit();
    // Set before the fields change, so that the answer is ready whenever the question comes.
    m_boxes.answers = {IDYES};
    h.FieldByName(u"DokladS"_s)->SetValue(u"PRI77"_s);
    h.FieldByName(u"Stornovano"_s)->SetAsBoolean(true);
    h.Cancel();
    EXPECT_EQ(Movements(), before);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSCislo\" = ? and \"Stornovano\" = ?"_s, {u"1"_s, false}), 1);
    // Renamed and cancelled and stored: lines and movements follow in one unit.
    h.Edit();
    m_boxes.answers = {IDYES};
    h.FieldByName(u"DokladS"_s)->SetValue(u"PRI77"_s);
    h.FieldByName(u"Stornovano"_s)->SetAsBoolean(true);
    h.Post();
    // The 77 in DoklSCislo shows that the designation PRI77 was split again into series and number
    // for the lines.
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSCislo\" = ? and \"Stornovano\" = ?"_s, {u"77"_s, true}), 1);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"Doklad\" = ? and \"Stornovano\" = ?"_s, {u"PRI77"_s, true}), 1);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklCislo\" = ?"_s, {u"1"_s}), 0);
}

// The movements carry the partner's name. It reaches them from the header when a line is stored,
// and emptying Firma blanks it in the stored movements, while the header keeps the name it had.
TEST_P(StockDocuments, ClearingThePartnerBlanksTheMovements)
{
    NewDocument(u"PRI"_s, D(1));
    TFTable& h = m_sklad->taSklOperH;
    h.Edit();
    h.FieldByName(u"Firma"_s)->SetValue(u"DODA"_s);
    h.Post();
    ASSERT_TRUE(AddLine(u"Z1"_s, 3));
    EXPECT_EQ(Movement(u"FirmaNazev"_s, u"1"_s, m_sklad->taSklOperP.FieldByName(u"Klic"_s)->AsInteger()).toString(),
              u"Dodavatel a.s."_s);
    h.Edit();
    h.FieldByName(u"Firma"_s)->SetValue(QString());
    h.Post();
    // coalesce lets null and empty text both count as blank.
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklCislo\" = ? and coalesce(\"FirmaNazev\", '') = ''"_s, {u"1"_s}), 1);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"FirmaNazev"_s, {u"DokladS"_s}, {u"PRI1"_s}).toString(), u"Dodavatel a.s."_s);
}

// The movement is found under the same number with the new date, and the stock is still 10: it was
// replaced, not written a second time. KdyVyhotUD of the header moves along with KdyUskutUP.
TEST_P(StockDocuments, DateChangeWritesTheMovementsAgain)
{
    Receive(10, D(5));
    TFTable& h = m_sklad->taSklOperH;
    h.Edit();
    h.FieldByName(u"KdyUskutUP"_s)->SetValue(D(7));
    h.Post();
    EXPECT_EQ(Value(u"SPOHYBY.DB"_s, u"Datum"_s, {u"DoklCislo"_s}, {u"1"_s}).toDate(), D(7));
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"KdyVyhotUD"_s, {u"DokladS"_s}, {u"PRI1"_s}).toDate(), D(7));
    EXPECT_DOUBLE_EQ(Stock(), 10);
}

// An inventory to D(10) of all warehouses in one document. The issue of 4 on D(20) lies after the
// date, so the book quantity is 10 and not the 6 that are in stock afterwards. The fourth argument
// asks for one document per warehouse, the fifth for all warehouses.
TEST_P(StockDocuments, InventoryOfAllWarehouses)
{
    Receive(10, D(1));
    NewDocument(u"VYD"_s, D(20));
    ASSERT_TRUE(AddLine(u"Z1"_s, 4));
    QStringList created;
    ASSERT_TRUE(m_sklad->CreateInventory(QString(), u"INV"_s, D(10), false, true, &created))
        << m_boxes.shown.join(u'\n').toStdString();
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"Text"_s, {u"DokladS"_s}, {created[0]}).toString(),
              u"Inventura všech skladů ke dni 10.03.2008"_s);
    // The book quantity is the stock at the date.
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERP.DB"_s, u"PCMnozstvi"_s, {u"DoklSRada"_s, u"PolozkaSkladu"_s, u"Sklad"_s},
                           {u"INV"_s, u"Z1"_s, u"00001"_s})
                         .toDouble(),
                     10);
    // A failure halfway leaves no inventory.
    TdmSSklad::SetInventoryLineHook([] { throw db::EngineError(db::EngineErrorCode::Busy, u"porucha"_s); });
    // The exception of the hook does not reach the test: the call turns it into false, and the
    // header it had begun is gone, so the count stays at the one inventory made before.
    EXPECT_FALSE(m_sklad->CreateInventory(QString(), u"INV"_s, D(10), true, true, &created));
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DoklSRada\" = ?"_s, {u"INV"_s}), 1);
}

// Setting one field of a line fills others. The first part goes from a bar code to the whole item;
// the second changes the unit to and fro and expects factor and price to follow.
TEST_P(StockDocuments, LineCascades)
{
    Receive(10);
    Insert(u"SCENIK.DB"_s,
           {u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Nazev"_s, u"Jednotka"_s, u"GenerovatPohyb"_s,
            u"SkladovaCena"_s, u"CarovyKod"_s},
           {u"00001"_s, u"K7"_s, u"M"_s, u"Kabel"_s, u"m"_s, true, 7.5, u"8590001"_s});
    // Z1 gets a second unit of half a piece besides its package of 12, so that factors above and
    // below 1 are both tried.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SCENIK.DB"_s), {u"Jednotka2"_s, u"MnozstviJ2"_s}, {u"pul"_s, 0.5},
        db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s})));
    NewDocument(u"VYD"_s, D(2));
    TFTable& p = m_sklad->taSklOperP;
    p.Append();
    p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
    // A bar code finds the item, which fills text, price, unit, type, the
    // stock flag and the default movement type of an issue.
    p.FieldByName(u"CarovyKod"_s)->SetValue(u"8590001"_s);
    EXPECT_EQ(p.FieldByName(u"PolozkaSkladu"_s)->AsString(), u"K7"_s);
    EXPECT_EQ(p.FieldByName(u"Text"_s)->AsString(), u"Kabel"_s);
    EXPECT_DOUBLE_EQ(p.FieldByName(u"JednCena"_s)->AsFloat(), 7.5);
    EXPECT_EQ(p.FieldByName(u"Jednotka"_s)->AsString(), u"m"_s);
    EXPECT_EQ(p.FieldByName(u"TypPolozky"_s)->AsString(), u"M"_s);
    EXPECT_TRUE(p.FieldByName(u"Odepisovat"_s)->AsBoolean());
    EXPECT_EQ(p.FieldByName(u"Pohyb"_s)->AsString(), u"VM"_s);
    p.Cancel();

    // The price follows the unit.
    p.Append();
    p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
    p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
    // Half a unit, so that even in packages, 0.5 * 12 = 6 pieces, the line fits into the stock of
    // 10 and the change of unit is accepted.
    p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(0.5);
    p.FieldByName(u"JednCena"_s)->SetAsFloat(10);
    // The price is scaled by the new factor over the old one: 10 for a piece becomes 120 for a
    // package, 10 again, then 5 for half a piece and 10 once more.
    const struct {
        const char* jednotka;
        double factor, price;
    } units[] = {{"bal", 12, 120}, {"ks", 1, 10}, {"pul", 0.5, 5}, {"ks", 1, 10}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.jednotka);
        p.FieldByName(u"Jednotka"_s)->SetValue(QString::fromLatin1(u.jednotka));
        EXPECT_DOUBLE_EQ(p.FieldByName(u"ZaklJednVJedn"_s)->AsFloat(), u.factor);
        EXPECT_DOUBLE_EQ(p.FieldByName(u"JednCena"_s)->AsFloat(), u.price);
    }
    // A unit the stock cannot cover is refused with unit, factor and price back.
    p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(1);
    // One package needs 12 pieces and only 10 are there, so the choice is undone while the line is
    // still being typed, before any save.
    p.FieldByName(u"Jednotka"_s)->SetValue(u"bal"_s);
    EXPECT_EQ(p.FieldByName(u"Jednotka"_s)->AsString(), u"ks"_s);
    EXPECT_DOUBLE_EQ(p.FieldByName(u"ZaklJednVJedn"_s)->AsFloat(), 1);
    EXPECT_DOUBLE_EQ(p.FieldByName(u"JednCena"_s)->AsFloat(), 10);
    p.Cancel();
}

// Each case starts from a valid issue of one piece and spoils one field. Depending on where the
// rule sits, the message comes as a box, as a discrepancy or as a refusal, so all three places are
// searched.
TEST_P(StockDocuments, BadInputStoresNothing)
{
    Receive(10);
    const int before = CountRows(u"SPOHYBY.DB"_s);
    NewDocument(u"VYD"_s, D(2));
    TFTable& p = m_sklad->taSklOperP;
    const struct {
        const char* name;
        std::function<void()> fill;
        QString message;
    } cases[] = {
        {"factor 0", [&] { p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(0); },
         u"Skladové operace: "_s + TdmSSklad::ZaklJednVJednError()},
        {"receipt type", [&] { p.FieldByName(u"Pohyb"_s)->SetValue(u"PZ"_s); },
         u"U výdajového dokladu nelze zadat příjmový typ skladového pohybu. Změňte typ skladového pohybu"_s},
        {"unknown item", [&] { p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"NIC"_s); },
         u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do ceníku."_s},
        {"unknown bar code", [&] { p.FieldByName(u"CarovyKod"_s)->SetValue(u"000"_s); },
         u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do ceníku."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for every case, or a message left from the one before could satisfy the search;
        // the last two cases expect the same text.
        m_boxes.shown.clear();
        m_discrepancies.lines.clear();
        p.Append();
        p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
        p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(1);
        c.fill();
        // PostLine cancels the refused line, so the next round can append again.
        EXPECT_FALSE(PostLine());
        EXPECT_TRUE(m_boxes.shown.contains(c.message) || m_discrepancies.lines.contains(c.message) ||
                    m_refused == c.message)
            << m_boxes.shown.join(u'\n').toStdString() << m_discrepancies.lines.join(u'\n').toStdString()
            << m_refused.toStdString();
    }
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"VYD"_s}), 0);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), before);
    EXPECT_DOUBLE_EQ(Stock(), 10);
}

// With valuation on, the deletion of a line asks first. No ends in an exception out of Delete and
// keeps line, movement and stock. Yes removes all three and brings the header's count of lines
// down to 0.
TEST_P(StockDocuments, DeletingALineAsksFirstUnderValuation)
{
    Receive(10);
    SetSklPar({u"OceneniSkladu"_s}, {true});
    m_boxes.answers = {IDNO};
    EXPECT_THROW(m_sklad->taSklOperP.Delete(), std::exception);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"PRI"_s}), 1);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 1);
    EXPECT_DOUBLE_EQ(Stock(), 10);
    m_boxes.answers = {IDYES};
    m_sklad->taSklOperP.Delete();
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"PRI"_s}), 0);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Stock(), 0);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, {u"DokladS"_s}, {u"PRI1"_s}).toInt(), 0);
}

// The header's posted state is worked out from its lines. Both lines in the same posting document
// give A and that document, two different documents give P and an empty field, and no posted line
// gives N.
TEST_P(StockDocuments, PostedStateFollowsTheLines)
{
    Receive(10);
    SetVariant(test::TFirmaVariant::DoubleEntryA);
    TFTable& p = m_sklad->taSklOperP;
    const QString klic = p.FieldByName(u"Klic"_s)->AsString();
    // A second line, so that two posting documents can meet.
    const struct {
        const char *first, *second, *uctovano, *doklad;
    } cases[] = {{"ID1", "ID1", "A", "ID1"}, {"ID1", "ID2", "P", ""}, {"", "", "N", ""}};
    // Planted directly with quantity and price 0, so that it adds nothing to the total or the
    // stock.
    m_shared->exec(db::SqlBuilder::insert(m_shared->requireTable(u"SKLOPERP.DB"_s),
                                          {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s},
                                          {u"PRI"_s, u"1"_s, 999, 0.0, 0.0}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uctovano);
        // An empty document stands for a line that is not posted, so Uctovano is derived from it.
        for (const auto& [key, doklad] : {std::pair{klic.toInt(), c.first}, std::pair{999, c.second}})
            m_shared->exec(db::SqlBuilder::update(
                m_shared->requireTable(u"SKLOPERP.DB"_s), {u"Uctovano"_s, u"DokladUctA"_s},
                {QString::fromLatin1(doklad).isEmpty() ? false : true, QString::fromLatin1(doklad)},
                db::SqlBuilder::equals({u"DoklSRada"_s, u"Klic"_s}, {u"PRI"_s, key})));
        // The lines were changed past the module, so the header has to be worked out again by an
        // explicit call.
        m_sklad->RecalcSklOperHeader(true);
        EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"Uctovano"_s, {u"DokladS"_s}, {u"PRI1"_s}).toString(),
                  QString::fromLatin1(c.uctovano));
        EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"DokladUctA"_s, {u"DokladS"_s}, {u"PRI1"_s}).toString(),
                  QString::fromLatin1(c.doklad));
    }
}

// 10 pieces lie in 00001 and 3 in 00002. Split by warehouse, the call makes a document for each,
// and created lists them with 00002 second.
TEST_P(StockDocuments, InventoryPerWarehouseAndNegativeStock)
{
    Receive(10, D(1));
    NewDocument(u"PRI"_s, D(1));
    ASSERT_TRUE(AddLine(u"Z1"_s, 3, 100, u"00002"_s));
    QStringList created;
    ASSERT_TRUE(m_sklad->CreateInventory(QString(), u"INV"_s, D(10), true, true, &created));
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"Text"_s, {u"DokladS"_s}, {created[1]}).toString(),
              u"Inventura skladu 00002 ke dni 10.03.2008"_s);
    // One warehouse ignores the split box.
    ASSERT_TRUE(m_sklad->CreateInventory(u"00002"_s, u"INV"_s, D(10), true, false, &created));
    ASSERT_EQ(created.size(), 1);
    // mid(3) cuts the three letters of INV off the designation and leaves the number.
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"INV"_s, created[0].mid(3)}),
              1);
    // Stock below zero at the date: OK makes nothing, Ignore makes it.
    SetSklPar({u"MinusProdej"_s}, {true});
    NewDocument(u"VYD"_s, D(5));
    // 10 - 20 = -10 on D(5), which lies before the date of the inventory. Without MinusProdej the
    // line could not have been stored.
    ASSERT_TRUE(AddLine(u"Z1"_s, 20));
    // The inventories made above are stored already, so the two answers are judged by the change
    // from this count.
    const int headers = CountRows(u"SKLOPERH.DB"_s, u"\"DoklSRada\" = ?"_s, {u"INV"_s});
    m_boxes.answers = {IDOK};
    EXPECT_FALSE(m_sklad->CreateInventory(u"00001"_s, u"INV"_s, D(10), false, false, &created));
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DoklSRada\" = ?"_s, {u"INV"_s}), headers);
    m_boxes.answers = {IDIGNORE};
    EXPECT_TRUE(m_sklad->CreateInventory(u"00001"_s, u"INV"_s, D(10), false, false, &created));
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DoklSRada\" = ?"_s, {u"INV"_s}), headers + 1);
}

// With valuation on, moving a document from D(5) back to D(3) asks as soon as the date is set, not
// at the save. No gives up the whole edit: the header is browsing again and the movements are as
// before.
TEST_P(StockDocuments, BackDatingAsksAndNoChangesNothing)
{
    SetSklPar({u"OceneniSkladu"_s}, {true});
    Receive(10, D(5));
    NewDocument(u"PRI"_s, D(9));
    ASSERT_TRUE(AddLine(u"Z1"_s, 1));
    // The second receipt is the current header by now, so the first one has to be found again.
    ASSERT_TRUE(m_sklad->taSklOperH.Locate(u"DokladS"_s, u"PRI1"_s, {}));
    const QStringList before = Movements();
    TFTable& h = m_sklad->taSklOperH;
    h.Edit();
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    h.FieldByName(u"KdyUskutUP"_s)->SetValue(D(3));
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(m_boxes.shown[0].startsWith(u"Skladové operace: Chystáte se změnit datum u dokladu"_s));
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(Movements(), before);
}

// Runs the line checks directly, without a save, under different kinds of books. The wrong account
// is put into both UcetMD and UcetDal, so each account error is expected twice. The unknown centre
// XX is reported only in the case without errors, since errors hide the warnings.
TEST_P(StockDocuments, ChecksOfALine)
{
    Receive(10);
    NewDocument(u"VYD"_s, D(2));
    TFTable& p = m_sklad->taSklOperP;
    const QString accountMissing = u"Zadaný účet neexistuje v účetním rozvrhu. Změňte účet."_s;
    const QString synthetic =
        u"Použitý syntetický účet 999999 v položce je bez analytiky. Změňte účet (lze zobrazit v "
        u"pohledu - F5), zkontrolujte v seznamu druhů účtování."_s;
    const QString centre = u"Středisko XX není v seznamu středisek. Opravte středisko nebo jej doplňte do seznamu."_s;
    const struct {
        const char* name;
        test::TFirmaVariant variant;
        bool itemRules;
        QString ucet, stredisko;
        QStringList errors, warnings;
    } cases[] = {
        // An account missing from the chart gets both messages; errors hide
        // the warnings.
        {"missing account",
         test::TFirmaVariant::DoubleEntryA,
         true,
         u"999999"_s,
         u"XX"_s,
         {accountMissing, synthetic},
         {}},
        // Warnings only without errors.
        {"warning only", test::TFirmaVariant::DoubleEntryB, true, u"999999"_s, u"XX"_s, {}, {centre}},
        // No account check under method B or in single-entry books.
        {"single entry", test::TFirmaVariant::SingleEntry, true, u"999999"_s, QString(), {}, {}},
        // With the line rules off nothing at all.
        {"rules off", test::TFirmaVariant::DoubleEntryA, false, u"999999"_s, u"XX"_s, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetVariant(c.variant);
        p.Append();
        p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
        p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
        p.FieldByName(u"UcetMD"_s)->SetValue(c.ucet);
        p.FieldByName(u"UcetDal"_s)->SetValue(c.ucet);
        p.FieldByName(u"Stredisko"_s)->SetValue(c.stredisko);
        data::TCheckList errors, warnings;
        // Sets SOItemRules for this round and puts the old value back at the end of the block,
        // which the last line of the test checks.
        TdmSSklad::TSwitchGuard rules(m_sklad->SOItemRules, c.itemRules);
        const bool found = m_sklad->CheckSklOperP(errors, warnings);
        // The return value is true for a warning alone as well.
        EXPECT_EQ(found, !c.errors.isEmpty() || !c.warnings.isEmpty());
        // The order is part of the comparison: both messages of one account, then both of the
        // other.
        EXPECT_EQ(errors.Lines, QStringList(c.errors + c.errors)) << errors.Lines.join(u'\n').toStdString();
        EXPECT_EQ(warnings.Lines, c.warnings) << warnings.Lines.join(u'\n').toStdString();
        p.Cancel();
    }
    EXPECT_TRUE(m_sklad->SOItemRules);
}

// Every finding of the header and line checks on its own field: a valid
// receipt line and a valid transfer line each changed in one thing, and
// headers of a transfer, of an issue marked as a transfer and of a receipt
// with unknown registers. Warnings only where no error was found.
TEST_P(StockDocuments, EveryCheckOfHeadersAndLines)
{
    struct Finding {
        QString text, field;
    };
    // Joins every message with the name of the field it points to, so that the right text on the
    // wrong field fails too. Fields may be shorter than Lines or hold a null; both give an empty
    // name.
    const auto findings = [](const data::TCheckList& list) {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.Lines.at(i) + u" @"_s +
                       (i < int(list.Fields.size()) && list.Fields[i] ? list.Fields[i]->FieldName() : QString());
        return out;
    };
    const auto expected = [](const std::vector<Finding>& list) {
        QStringList out;
        for (const Finding& f : list)
            out << f.text + u" @"_s + f.field;
        return out;
    };
    const QString transferSeries =
        u"Skladový převod lze pořídit jen v dokladové řadě inventur. Změňte dokladovou řadu."_s;
    const auto centre = [](const QString& value) {
        return u"Středisko %1 není v seznamu středisek. Opravte středisko nebo jej doplňte do seznamu."_s.arg(value);
    };
    TFTable& h = m_sklad->taSklOperH;
    TFTable& p = m_sklad->taSklOperP;
    // Applies the values in the order given, which matters because setting one field can fill
    // others.
    const auto set = [](TFTable& t, const std::vector<std::pair<QString, QVariant>>& values) {
        for (const auto& [name, value] : values)
            t.FieldByName(name)->SetValue(value);
    };

    // Lines: the base line of the document is valid; each case changes it.
    const struct {
        const char* name;
        const char* rada;
        // Set on top of the valid line. In the bar code case the item is set again after the
        // unknown code, so that the code alone is wrong. An issue from the target warehouse gives
        // two findings, because Sklad then equals both the header's warehouse and the line's own
        // SkladP.
        std::vector<std::pair<QString, QVariant>> change;
        std::vector<Finding> errors, warnings;
    } lines[] = {
        {"base receipt", "PRI", {}, {}, {}},
        {"issue type in a receipt",
         "PRI",
         {{u"Pohyb"_s, u"VZ"_s}},
         {{u"U příjmového dokladu nelze zadat výdajový typ skladového pohybu. Změňte typ skladového pohybu"_s,
           u"Pohyb"_s}},
         {}},
        {"unknown movement type",
         "PRI",
         {{u"Pohyb"_s, u"XYZ"_s}},
         {{u"Zadaný typ skladového pohybu neexistuje v seznamu typů skladových pohybů. Změňte typ skladového "
           u"pohybu"_s,
           u"Pohyb"_s}},
         {}},
        {"item not written off",
         "PRI",
         {{u"Odepisovat"_s, false}},
         {{u"Vybraná položka skladu má nastaven příznak neodepisovat. Opravte příznak odepisovat v ceníku nebo "
           u"zadejte jinou položku."_s,
           u"PolozkaSkladu"_s}},
         {}},
        {"inventory line outside an inventory series",
         "PRI",
         {{u"Inventura"_s, true}},
         {{u"Skladovou inventuru lze pořídit jen v dokladové řadě inventur. Změňte dokladovou řadu."_s,
           u"Inventura"_s}},
         {}},
        {"transfer line outside a transfer series", "PRI", {{u"Prevod"_s, true}}, {{transferSeries, u"Prevod"_s}}, {}},
        {"unknown bar code",
         "PRI",
         {{u"CarovyKod"_s, u"999"_s}, {u"PolozkaSkladu"_s, u"Z1"_s}},
         {{u"Čárový kód není v ceníku nebo neexistuje sklad. Opravte čárový kód, sklad nebo zadejte čárový kód do "
           u"ceníku."_s,
           u"CarovyKod"_s}},
         {}},
        {"unknown centre", "PRI", {{u"Stredisko"_s, u"XX"_s}}, {}, {{centre(u"XX"_s), u"Stredisko"_s}}},
        {"base transfer", "PRE", {}, {}, {}},
        {"issue from the target warehouse",
         "PRE",
         {{u"Sklad"_s, u"00002"_s}},
         {{u"Výdejový sklad musí být jiný než sklad pro příjem. Změňte sklad výdeje."_s, u"Sklad"_s},
          {u"Při převodu mezi sklady musí být sklad pro příjem jiný než sklad pro výdej. Změňte sklad příjmu nebo "
           u"výdeje."_s,
           u"SkladP"_s}},
         {}},
        {"receipt into the issuing warehouse",
         "PRE",
         {{u"SkladP"_s, u"00001"_s}},
         {{u"Při převodu mezi sklady musí být sklad pro příjem jiný než sklad pro výdej. Změňte sklad příjmu nebo "
           u"výdeje."_s,
           u"SkladP"_s}},
         {}},
        {"plain issue type in a transfer",
         "PRE",
         {{u"Pohyb"_s, u"VZ"_s}},
         {{u"Typ pohybu pro převod musí být převodový výdajový. Změňte typ pohybu"_s, u"Pohyb"_s}},
         {}},
        {"plain receipt type on the receiving side",
         "PRE",
         {{u"PohybP"_s, u"PZ"_s}},
         {{u"Typ pohybu pro převod příjem musí být převodový příjmový. Změňte typ pohybu"_s, u"PohybP"_s}},
         {}},
        {"unknown centre of the receiving side",
         "PRE",
         {{u"StrediskoP"_s, u"XX"_s}},
         {},
         {{centre(u"XX"_s), u"StrediskoP"_s}}},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.name);
        const QString rada = QString::fromLatin1(c.rada);
        // Every case gets a document of its own, so none depends on the line given up before it.
        // Only a transfer needs a target warehouse.
        NewDocument(rada, D(1), rada == u"PRE"_s ? u"00002"_s : QString());
        p.Append();
        set(p, {{u"Sklad"_s, u"00001"_s}, {u"PolozkaSkladu"_s, u"Z1"_s}, {u"Mnozstvi"_s, 1.0}});
        set(p, c.change);
        data::TCheckList errors, warnings;
        m_sklad->CheckSklOperP(errors, warnings);
        EXPECT_EQ(findings(errors), expected(c.errors));
        EXPECT_EQ(findings(warnings), expected(c.warnings));
        p.Cancel();
    }

    // A line's grid offers the header's centre, activity and job; the
    // header's grid today's date.
    NewDocument(u"PRI"_s, D(1));
    h.Edit();
    set(h, {{u"Stredisko"_s, u"S1"_s}, {u"Vykon"_s, u"V1"_s}, {u"Zakazka"_s, u"Z100"_s}, {u"Text"_s, u"Příjem"_s}});
    // The offered values come from the header's open edit; the stored row has none of them yet.
    EXPECT_EQ(m_sklad->SklOperPDefaultValue(u"Stredisko"_s).toString(), u"S1"_s);
    EXPECT_EQ(m_sklad->SklOperPDefaultValue(u"Vykon"_s).toString(), u"V1"_s);
    EXPECT_EQ(m_sklad->SklOperPDefaultValue(u"Zakazka"_s).toString(), u"Z100"_s);
    EXPECT_EQ(m_sklad->SklOperHDefaultValue(u"KdyUskutUP"_s).toDate(), QDate::currentDate());
    EXPECT_EQ(m_sklad->SklOperHDefaultValue(u"Text"_s).toString(), u"Příjem"_s);
    h.Cancel();

    // Headers, each edited from a stored one and the edit given up.
    const struct {
        const char* name;
        const char* rada;
        // Applied to the edit of a header that was stored valid, so the findings come from these
        // fields alone. The first case empties the target the transfer was stored with.
        std::vector<std::pair<QString, QVariant>> change;
        std::vector<Finding> errors, warnings;
    } headers[] = {
        {"transfer without its target",
         "PRE",
         {{u"Sklad"_s, QString()}},
         {{u"Cílový sklad  převodu není vyplněn nebo neexistuje v seznamu skladů. Zadejte existující sklad"_s,
           u"Sklad"_s}},
         {}},
        {"transfer into an unknown warehouse",
         "PRE",
         {{u"Sklad"_s, u"00009"_s}},
         {{u"Cílový sklad 00009 převodu není vyplněn nebo neexistuje v seznamu skladů. Zadejte existující sklad"_s,
           u"Sklad"_s}},
         {}},
        {"transfer in an issue series",
         "VYD",
         {{u"Prevod"_s, true}, {u"Sklad"_s, u"00002"_s}},
         {{transferSeries, u"Prevod"_s}},
         {}},
        {"unknown registers and invoice",
         "PRI",
         {{u"Stredisko"_s, u"XX"_s}, {u"Vykon"_s, u"YY"_s}, {u"Zakazka"_s, u"ZZ"_s}, {u"Faktura"_s, u"PF77"_s}},
         {},
         {{centre(u"XX"_s), u"Stredisko"_s},
          {u"Výkon YY není v seznamu výkonů. Opravte výkon nebo jej doplňte do seznamu."_s, u"Vykon"_s},
          {u"Zakázka ZZ není v seznamu zakázek. Opravte zakázku nebo ji doplňte do seznamu."_s, u"Zakazka"_s},
          {u"Zadaný doklad neexistuje ve fakturaci. Vymažte jej nebo zadejte existující."_s, u"Faktura"_s}}},
    };
    for (const auto& c : headers) {
        SCOPED_TRACE(c.name);
        const QString rada = QString::fromLatin1(c.rada);
        NewDocument(rada, D(1), rada == u"PRE"_s ? u"00002"_s : QString());
        h.Edit();
        set(h, c.change);
        data::TCheckList errors, warnings;
        m_sklad->CheckSklOperH(errors, warnings);
        EXPECT_EQ(findings(errors), expected(c.errors));
        EXPECT_EQ(findings(warnings), expected(c.warnings));
        h.Cancel();
    }
}

// While the stock documents window is open a header's designation must be
// of a stock series: at the window's root any series of the agenda "SO",
// under a chosen series only that one. Without the window nothing is asked.
TEST_P(StockDocuments, DesignationBelongsToTheWindowsSeries)
{
    // Installs itself while it lives and puts the former hooks back when it goes. With open the
    // test can switch the window on and off between typing and checking.
    class TWindows : public TSkladWindowHooks {
    public:
        TWindows() : m_previous(SetSkladWindowHooks(this)) {}
        ~TWindows() override { SetSkladWindowHooks(m_previous); }
        bool WindowExists(const QString& className) override { return open && className == u"TfmSklOper"_s; }
        void FocusEditor(const QString&, const QString&) override {}
        bool open = false;

    private:
        TSkladWindowHooks* m_previous;
    };
    // The window's user may write stock documents.
    data::CurrentUser->SetRight(data::FirmaAll, 4020, true, data::RightFull);
    TFTable& h = m_sklad->taSklOperH;
    TFTable& series = m_ledger->taDoklRady;
    if (!series.Active())
        series.Open();
    // The data source chosen stands on this row, so PRI is the series chosen in the window.
    ASSERT_TRUE(series.Locate(u"Rada"_s, u"PRI"_s));
    TWindows windows;
    dataset::TDataSource chosen(&series);
    const QString otherAgenda =
        u"L003 Chybná řada dokladů, můžete použít pouze řadu odpovídající zpracovávané "
        u"agendě. Agenda je určena v seznamu dokladových řad."_s;
    const QString otherSeries = u"L004 Chybná řada dokladů, můžete použít pouze řadu PRI nastavenou v obsahu."_s;
    // OV0001 is not of a stock series: it passes without the window and is refused with it. VYD1
    // passes at the root of the window but not under PRI, and PRI7 passes under PRI.
    const struct {
        bool open, underSeries;
        QString doklad;
        QStringList errors;
    } cases[] = {
        {false, false, u"OV0001"_s, {}}, {true, false, u"OV0001"_s, {otherAgenda}},
        {true, false, u"VYD1"_s, {}},    {true, true, u"VYD1"_s, {otherSeries}},
        {true, true, u"PRI7"_s, {}},
    };
    m_rada = u"PRI"_s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doklad.toStdString() + (c.open ? " open" : " closed") + (c.underSeries ? " series" : ""));
        // The record is begun as the program begins it; the check runs as
        // with the window open or closed.
        windows.open = false;
        // Tying the header table to the current row of the series is how a window under one chosen
        // series is imitated.
        if (c.underSeries) {
            h.SetMasterFields(u"Rada"_s);
            h.SetMasterSource(&chosen);
        }
        try {
            h.Append();
            h.FieldByName(u"KdyUskutUP"_s)->SetValue(D(1));
            h.FieldByName(u"DokladS"_s)->SetValue(c.doklad);
        } catch (const dataset::EAbort&) {
            ADD_FAILURE() << (m_boxes.shown + m_discrepancies.lines).join(u'\n').toStdString();
        }
        windows.open = c.open;
        data::TCheckList errors;
        EXPECT_EQ(m_sklad->CheckSklOperHErrors(errors), !c.errors.isEmpty());
        EXPECT_EQ(errors.Lines, c.errors) << errors.Lines.join(u'\n').toStdString();
        h.Cancel();
        // chosen is a local object and another case may need the table without a master, so the
        // link is undone in every round.
        h.SetMasterSource(nullptr);
        h.SetMasterFields(QString());
    }
}

// Two ways of meeting a number that is taken. The proposed one is replaced during the save without
// a question, PRI1 by PRI2, and the series moves on to 3. When the write itself reports a
// duplicate key, the user is asked, and Yes puts PRI3 into the record.
TEST_P(StockDocuments, UsedNumberAsksAndOffersTheNext)
{
    NewDocument(u"PRI"_s, D(1));
    // The series still offers 1: another station stored it meanwhile.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"1"_s},
                                          db::SqlBuilder::equals({u"Rada"_s}, {u"PRI"_s})));
    TFTable& h = m_sklad->taSklOperH;
    m_rada = u"PRI"_s;
    h.Append();
    h.FieldByName(u"KdyUskutUP"_s)->SetValue(D(1));
    EXPECT_EQ(h.FieldByName(u"DokladS"_s)->AsString(), u"PRI1"_s);
    // The proposed number gives way to the next free one in the save's unit, unasked.
    m_boxes.shown.clear();
    h.Post();
    EXPECT_FALSE(m_boxes.shown.contains(
        u"Skladové operace: Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s));
    EXPECT_EQ(h.FieldByName(u"DokladS"_s)->AsString(), u"PRI2"_s);
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DoklSRada\" = ?"_s, {u"PRI"_s}), 2);
    EXPECT_EQ(CountRows(u"LDOKLADY.DB"_s, u"\"Rada\" = 'PRI' and \"PristiCislo\" = '3'"_s, {}), 1);
    // A key violation at the write itself asks the same and aborts.
    h.Append();
    h.FieldByName(u"DokladS"_s)->SetValue(u"PRI2"_s);
    m_boxes.answers = {IDYES};
    // Starts as daFail, so that daAbort below can only come from the handler. The record stays
    // open with the new number.
    dataset::TDataAction action = dataset::TDataAction::daFail;
    // ASSERT, because an unset handler must not be called on the next line.
    ASSERT_TRUE(h.OnPostError);
    h.OnPostError(h, db::EngineError(db::EngineErrorCode::KeyViolation, u"duplicate"_s), action);
    EXPECT_EQ(action, dataset::TDataAction::daAbort);
    EXPECT_EQ(h.FieldByName(u"DokladS"_s)->AsString(), u"PRI3"_s);
    h.Cancel();
}

// Under method A a posted document asks before its lines are changed or anything is deleted. No
// ends the step in an exception, Yes lets it begin. After each case the document is counted again
// to show that nothing was stored or lost.
TEST_P(StockDocuments, PostedDocumentAsksBeforeItsLinesChange)
{
    Receive(10);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERH.DB"_s), {u"Uctovano"_s}, {u"A"_s},
                                          db::SqlBuilder::equals({u"DokladS"_s}, {u"PRI1"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERP.DB"_s), {u"Uctovano"_s, u"DokladUctA"_s},
                                          {true, u"ID1"_s}, db::SqlBuilder::equals({u"DoklSRada"_s}, {u"PRI"_s})));
    TFTable& h = m_sklad->taSklOperH;
    TFTable& p = m_sklad->taSklOperP;
    // Header and line were marked as posted directly in the database, so both views have to be
    // read again before the guards can see it.
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"PRI1"_s, {}));
    p.Refresh();
    const QString question =
        u"Skladové operace: Položka je již zaúčtována.\r\nProvedené změny nebudou přeneseny do "
        u"účetnictví\r\nChcete pokračovat v započaté operaci."_s;
    enum class Op { AppendLine, EditLine, DeleteLine, DeleteHeader };
    const struct {
        test::TFirmaVariant variant;
        Op op;
        int answer;
        bool asked, proceeds;
    } cases[] = {
        {test::TFirmaVariant::DoubleEntryA, Op::AppendLine, IDNO, true, false},
        {test::TFirmaVariant::DoubleEntryA, Op::AppendLine, IDYES, true, true},
        {test::TFirmaVariant::DoubleEntryA, Op::EditLine, IDNO, true, false},
        {test::TFirmaVariant::DoubleEntryA, Op::EditLine, IDYES, true, true},
        {test::TFirmaVariant::DoubleEntryA, Op::DeleteLine, IDNO, true, false},
        {test::TFirmaVariant::DoubleEntryA, Op::DeleteHeader, IDNO, true, false},
        // Method B posts nothing: no question.
        {test::TFirmaVariant::DoubleEntryB, Op::AppendLine, IDNO, false, true},
        {test::TFirmaVariant::DoubleEntryB, Op::EditLine, IDNO, false, true},
    };
    for (const auto& c : cases) {
        // One number for the trace of each case: the operation in hundreds, the answer added to
        // it, and 1000 more for method B.
        SCOPED_TRACE(static_cast<int>(c.op) * 100 + c.answer +
                     (c.variant == test::TFirmaVariant::DoubleEntryB ? 1000 : 0));
        SetVariant(c.variant);
        m_boxes.shown.clear();
        m_boxes.answers = {c.answer};
        // An exception of whatever kind means that the step did not go on. Whether the question
        // was put is judged apart from that, by the boxes.
        bool done = true;
        try {
            switch (c.op) {
                case Op::AppendLine:
                    p.Append();
                    break;
                case Op::EditLine:
                    p.Edit();
                    break;
                case Op::DeleteLine:
                    p.Delete();
                    break;
                case Op::DeleteHeader:
                    h.Delete();
                    break;
            }
        } catch (const std::exception&) {
            done = false;
        }
        EXPECT_EQ(m_boxes.shown.contains(question), c.asked) << m_boxes.shown.join(u'\n').toStdString();
        EXPECT_EQ(done, c.proceeds);
        if (c.op == Op::AppendLine) {
            EXPECT_EQ(p.State() == dataset::TDataSetState::dsInsert, c.proceeds);
        }
        if (c.op == Op::EditLine) {
            EXPECT_EQ(p.State() == dataset::TDataSetState::dsEdit, c.proceeds);
        }
        // Ends the insert or edit that was allowed to begin. Deletions are tried with No only, so
        // the document is still whole for the next case.
        p.Cancel();
        EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DoklSRada\" = ?"_s, {u"PRI"_s}), 1);
        EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"PRI"_s}), 1);
        EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"PRI"_s}), 1);
        EXPECT_DOUBLE_EQ(Stock(), 10);
    }
}

// The program may change the stock parameters while a line is being saved. The hook reads the row,
// stores MinusProdej through the table and reads once more; the second read has to see the new
// value although the save is still going on.
TEST_P(StockDocuments, ParameterRowSavedInsideASaveIsReadAnew)
{
    Receive(5);
    NewDocument(u"VYD"_s, D(2));
    TFTable& par = m_sklad->taSklPar;
    par.SetConfirmUsrPost(false);
    CompleteSklPar();
    if (!par.Active())
        m_sklad->OpenTable(par);
    else
        par.Refresh();
    // The opposite of what is expected of each, so a hook that did not run would fail both checks.
    bool before = true, after = false;
    TdmSSklad::SetSklOperLinePostHook([&] {
        TSRecord values;
        m_sklad->ReadSklParRecord(values);
        before = values.Bool(u"MinusProdej"_s);
        par.Edit();
        par.FieldByName(u"MinusProdej"_s)->SetAsBoolean(true);
        par.Post();
        m_sklad->ReadSklParRecord(values);
        after = values.Bool(u"MinusProdej"_s);
    });
    EXPECT_TRUE(AddLine(u"Z1"_s, 1)) << m_boxes.shown.join(u'\n').toStdString();
    TdmSSklad::SetSklOperLinePostHook({});
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    // After the save the row is read from the table again.
    SetSklPar({u"MinusProdej"_s}, {false});
    TSRecord values;
    m_sklad->ReadSklParRecord(values);
    EXPECT_FALSE(values.Bool(u"MinusProdej"_s));
}

// A rename has to reach lines and movements together with the header's own write. That write fails
// here, so they still have to carry number 1, and no header PRI77 may exist.
TEST_P(StockDocuments, FailedRenameKeepsTheOldDesignation)
{
    Receive(10);
    TFTable& h = m_sklad->taSklOperH;
    h.Edit();
    m_boxes.answers = {IDYES};
    h.FieldByName(u"DokladS"_s)->SetValue(u"PRI77"_s);
    // The header's own write fails: a required field is missing.
    h.FieldByName(u"KdyUskutUP"_s)->Clear();
    EXPECT_THROW(h.Post(), std::exception);
    // The failed Post leaves the header in its edit; it is given up before the rows are counted.
    h.Cancel();
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSCislo\" = ?"_s, {u"1"_s}), 1);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklCislo\" = ?"_s, {u"1"_s}), 1);
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DokladS\" = ?"_s, {u"PRI77"_s}), 0);
}

// The issuing row in 00001 is free, but the receiving row in 00002 is held by another station. The
// line has to be refused as a whole, or 5 pieces would leave one warehouse without arriving in the
// other. After the release the same line gives 5 and 5.
TEST_P(StockDocuments, TransferWithALockedTargetChangesNothing)
{
    Receive(10);
    NewDocument(u"PRE"_s, D(5), u"00002"_s);
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00002\tZ1"_s);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    m_sklad->taCenik.SetRecordLocks(&mine);
    EXPECT_FALSE(AddLine(u"Z1"_s, 5));
    EXPECT_EQ(m_refused, u"Skladové operace: Záznam je blokován uživatelem : Svoboda. Operaci nelze provést."_s)
        << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Stock(), 10);
    EXPECT_DOUBLE_EQ(Stock(u"Z1"_s, u"00002"_s), 0);
    EXPECT_EQ(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"PRE"_s}), 0);
    theirs.releaseAll();
    EXPECT_TRUE(AddLine(u"Z1"_s, 5)) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Stock(), 5);
    EXPECT_DOUBLE_EQ(Stock(u"Z1"_s, u"00002"_s), 5);
    m_sklad->taCenik.SetRecordLocks(nullptr);
}

// Lines a program stores inside a unit of work of its own: the header's
// totals are stored with every line, and its view reads them once, when the
// unit has committed; a unit rolled back leaves the view as it was.
TEST_P(StockDocuments, HeaderViewFollowsTheOutermostCommit)
{
    Receive(10);
    const QString doklad = NewDocument(u"VYD"_s, D(5));
    TFTable& h = m_sklad->taSklOperH;
    int refreshes = 0;
    // The former handler is still called from the counting one, so the view behaves as usual. It
    // is put back at the end of the test, because the lambda refers to locals.
    const dataset::TDataSetNotifyEvent previous = h.BeforeRefresh;
    h.BeforeRefresh = [&](dataset::TDataSet& ds) {
        ++refreshes;
        if (previous)
            previous(ds);
    };
    // Reads the stored header, to be set against what the view shows.
    const auto stored = [&](const QString& field) { return Value(u"SKLOPERH.DB"_s, field, {u"DokladS"_s}, {doklad}); };
    {
        db::Transaction unit(*m_shared);
        ASSERT_TRUE(AddLine(u"Z1"_s, 1, 100)) << m_boxes.shown.join(u'\n').toStdString();
        ASSERT_TRUE(AddLine(u"Z1"_s, 2, 100)) << m_boxes.shown.join(u'\n').toStdString();
        // Inside the unit the database already counts both lines, while the view still shows 0.
        EXPECT_EQ(stored(u"PocetPolozek"_s).toInt(), 2);
        EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 0);
        EXPECT_EQ(refreshes, 0);
        unit.commit();
    }
    // Two lines, one refresh: the total is 1 * 100 + 2 * 100 = 300, and 10 - 3 = 7 pieces are
    // left.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"CelkemVlastni"_s)->AsFloat(), 300);
    EXPECT_DOUBLE_EQ(Stock(), 7);
    {
        db::Transaction unit(*m_shared);
        ASSERT_TRUE(AddLine(u"Z1"_s, 3, 100)) << m_boxes.shown.join(u'\n').toStdString();
        unit.rollback();
    }
    // The rollback brings no further refresh, and the stored count is back at 2 too, so view and
    // table agree.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 2);
    EXPECT_EQ(stored(u"PocetPolozek"_s).toInt(), 2);
    EXPECT_DOUBLE_EQ(Stock(), 7);
    // A line stored in a unit of its own shows the totals at once.
    m_sklad->taSklOperP.Refresh();
    ASSERT_TRUE(AddLine(u"Z1"_s, 1, 50)) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 3);
    // 300 + 1 * 50 = 350; the line that was rolled back adds nothing.
    EXPECT_DOUBLE_EQ(h.FieldByName(u"CelkemVlastni"_s)->AsFloat(), 350);
    h.BeforeRefresh = previous;
}

// Deleting the issue also puts its piece back in stock: DokladV is emptied, and the row stays
// because the receipt PRI1 still brought the piece in. toString gives an empty text for a null as
// well, so either form is accepted.
TEST_P(StockDocuments, DeletingAHeaderReleasesItsSerialNumbers)
{
    Receive(10);
    NewDocument(u"VYD"_s, D(2));
    ASSERT_TRUE(AddLine(u"Z1"_s, 1));
    Insert(u"SVYRCIS.DB"_s, {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s, u"DokladP"_s, u"DokladV"_s},
           {1, u"00001"_s, u"Z1"_s, u"SN1"_s, u"PRI1"_s, u"VYD1"_s});
    m_sklad->taSklOperH.Delete();
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladV"_s, {u"Klic"_s}, {1}).toString(), QString());
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"VYD"_s}), 0);
    EXPECT_DOUBLE_EQ(Stock(), 10);
}

// The lines a program fills, written by the bulk writer, store exactly what
// the line rules store one line at a time: the same scenario runs through
// both, each in a unit of work that is then rolled back, and every stored
// row they leave is compared (the keys and the stamps apart).
TEST_P(StockDocuments, BulkLinesStoreWhatTheLineRulesStore)
{
    // Valuation is on, so that the stock prices are part of the comparison too.
    SetSklPar({u"OceneniSkladu"_s}, {true});
    Insert(u"SCENIK.DB"_s,
           {u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Nazev"_s, u"Jednotka"_s, u"GenerovatPohyb"_s,
            u"Mnozstvi"_s, u"SkladovaCena"_s},
           {u"00001"_s, u"T9"_s, u"Z"_s, u"Kolo"_s, u"ks"_s, true, 0.0, 0.0});
    // One line of the scenario. An empty unit keeps the item's own, and a missing price takes the
    // item's stock price.
    struct TLine {
        QString polozka, jednotka;
        double mnozstvi;
        std::optional<double> cena;
    };
    // The receipts come first, because the later documents live on their stock. Z1 gets 10 + 2 *
    // 12 = 34 pieces worth 1000 + 2300 = 3300, and the lines without a price draw on the stock
    // price that follows from it. T9 stands only in 00001, so its transfer has to make the row in
    // 00002.
    const struct {
        QString rada, sklad;
        int day;
        std::vector<TLine> lines;
    } documents[] = {
        {u"PRI"_s,
         {},
         1,
         {{u"Z1"_s, {}, 10, 100.0}, {u"Z1"_s, u"bal"_s, 2, 1150.0}, {u"A1"_s, {}, 5, 80.0}, {u"T9"_s, {}, 7, 30.0}}},
        // Issues at the items' stock prices.
        {u"VYD"_s, {}, 2, {{u"Z1"_s, {}, 4, {}}, {u"A1"_s, {}, 3, {}}, {u"Z1"_s, u"bal"_s, 1, {}}}},
        // Transfers into 00002: Z1 is there, T9 is made there.
        {u"PRE"_s, u"00002"_s, 3, {{u"Z1"_s, {}, 2, {}}, {u"T9"_s, {}, 5, {}}}},
    };
    // Reads a whole table as texts of name=value pairs, leaving out the skipped columns. The
    // columns are not listed here, so one added to a table later is compared without a change to
    // this test.
    const auto rows = [this](const QString& table, const QStringList& skipped, const QStringList& order) {
        db::SqlBuilder q;
        q.raw(u"select * from "_s).ident(m_shared->requireTable(table));
        q.append(db::SqlBuilder::orderBy(order, std::vector<bool>(std::size_t(order.size()), false)));
        db::Statement st = m_shared->prepare(q);
        QStringList out;
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                if (!skipped.contains(st.columnName(i), Qt::CaseInsensitive))
                    row << st.columnName(i) + u'=' + (st.isNull(i) ? QString() : st.value(i).toString());
            out << row.join(u'|');
        }
        // In the order of their values: the keys the two ways take differ.
        out.sort();
        return out;
    };
    // The four tables a stock document writes to, in one list, so that equal lists mean equal
    // effects.
    const auto snapshot = [&] {
        // The keys, the stamps and the row number a server table keeps apart.
        return rows(u"SKLOPERP.DB"_s, {u"Klic"_s, u"KlicSkladP"_s, u"Zmeneno"_s, u"rowid"_s},
                    {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}) +
               rows(u"SPOHYBY.DB"_s, {u"Klic"_s, u"KlicPol"_s, u"Zmeneno"_s, u"rowid"_s},
                    {u"DoklRada"_s, u"DoklCislo"_s, u"KlicPol"_s}) +
               rows(u"SCENIK.DB"_s, {u"Zmeneno"_s, u"rowid"_s}, {u"Sklad"_s, u"PolozkaSkladu"_s}) +
               rows(u"SKLOPERH.DB"_s, {u"Zmeneno"_s, u"rowid"_s}, {u"DoklSRada"_s, u"DoklSCislo"_s});
    };
    // After a rollback the open tables may still show rows that no longer exist, so they are
    // closed and opened again.
    const auto reopen = [this] {
        for (TFTable* t : {&m_sklad->taSklOperH, &m_sklad->taSklOperP, &m_sklad->taPohyby}) {
            t->Close();
            m_sklad->OpenTable(*t);
        }
    };

    // One line at a time through the line rules.
    QStringList typed;
    {
        // This unit is there to be rolled back, so that the bulk run starts from the same rows and
        // the same series numbers.
        db::Transaction unit(*m_shared);
        TFTable& p = m_sklad->taSklOperP;
        for (const auto& d : documents) {
            NewDocument(d.rada, D(d.day), d.sklad);
            for (const TLine& l : d.lines) {
                p.Append();
                p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
                p.FieldByName(u"PolozkaSkladu"_s)->SetValue(l.polozka);
                // The unit goes before the price, since a change of unit rescales a price that is
                // already there.
                if (!l.jednotka.isEmpty())
                    p.FieldByName(u"Jednotka"_s)->SetValue(l.jednotka);
                p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(l.mnozstvi);
                if (l.cena)
                    p.FieldByName(u"JednCena"_s)->SetAsFloat(*l.cena);
                ASSERT_TRUE(PostLine()) << l.polozka.toStdString() << m_boxes.shown.join(u'\n').toStdString()
                                        << m_discrepancies.lines.join(u'\n').toStdString();
            }
        }
        // Taken inside the unit, because the rollback that follows removes the rows.
        typed = snapshot();
        unit.rollback();
    }
    reopen();
    ASSERT_EQ(CountRows(u"SKLOPERP.DB"_s), 0);

    // The same lines filled by the program in bulk.
    {
        db::Transaction unit(*m_shared);
        TSklOperLineBulk bulk(*m_sklad);
        for (const auto& d : documents) {
            NewDocument(d.rada, D(d.day), d.sklad);
            QString error;
            // The rollback has set every series back, so each document is number 1 again.
            ASSERT_TRUE(bulk.BeginDocument(d.rada, u"1"_s, error)) << error.toStdString();
            for (const TLine& l : d.lines) {
                // FillLine works out the full line from what a program gives, and AppendLine
                // stores it. The fields left out in the first run are passed empty here, so both
                // ways have to arrive at the same defaults.
                TSklOperLineValues line;
                ASSERT_TRUE(bulk.FillLine({.Sklad = u"00001"_s,
                                           .PolozkaSkladu = l.polozka,
                                           .Mnozstvi = l.mnozstvi,
                                           .Jednotka = l.jednotka,
                                           .JednCena = l.cena},
                                          line, error))
                    << error.toStdString();
                ASSERT_TRUE(bulk.AppendLine(line, error)) << l.polozka.toStdString() << error.toStdString();
            }
        }
        // Called after the last line and before the rows are read, so that the comparison sees a
        // completed run.
        bulk.Finish();
        // Every movement names its line (a transfer's receipt by the
        // line's second key), as the line rules' movements do.
        {
            const QString pohyby = m_shared->requireTable(u"SPOHYBY.DB"_s);
            const QString lines = m_shared->requireTable(u"SKLOPERP.DB"_s);
            // Counts the movements for which no line of the same document has their KlicPol in
            // either Klic or KlicSkladP. The keys are left out of the snapshots, so this is where
            // a wrong link would show.
            db::SqlBuilder q;
            q.raw(u"select count(*) from "_s).ident(pohyby).raw(u" m where not exists (select 1 from "_s).ident(lines);
            q.raw(u" l where l."_s).ident(u"DoklSRada"_s).raw(u" = m."_s).ident(u"DoklRada"_s);
            q.raw(u" and l."_s).ident(u"DoklSCislo"_s).raw(u" = m."_s).ident(u"DoklCislo"_s);
            q.raw(u" and (l."_s).ident(u"Klic"_s).raw(u" = m."_s).ident(u"KlicPol"_s);
            q.raw(u" or l."_s).ident(u"KlicSkladP"_s).raw(u" = m."_s).ident(u"KlicPol"_s).raw(u"))"_s);
            EXPECT_EQ(m_shared->scalar(q).toLongLong(), 0);
            // With no movements at all the count above would be 0 as well, so the table must not
            // be empty.
            EXPECT_GT(CountRows(u"SPOHYBY.DB"_s), 0);
        }
        const QStringList filled = snapshot();
        // ASSERT, because the loop below reads both lists by the same index.
        ASSERT_EQ(filled.size(), typed.size());
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QStringList a = filled.at(i).split(u'|'), b = typed.at(i).split(u'|');
            QStringList differences;
            // value gives an empty text past the end of a list, so rows of different length are
            // compared up to the end of the longer one.
            for (qsizetype f = 0; f < std::max(a.size(), b.size()); ++f)
                if (a.value(f) != b.value(f))
                    differences << a.value(f) + u" (line rules: "_s + b.value(f) + u')';
            EXPECT_TRUE(differences.isEmpty()) << i << ": " << differences.join(u", "_s).toStdString();
        }
        // This time the unit is kept, to see the stock and the movements after a commit as well.
        unit.commit();
    }
    // The documents' view shows the totals once the unit has committed.
    m_sklad->taSklOperH.Refresh();
    EXPECT_GT(CountRows(u"SPOHYBY.DB"_s, u"\"DoklRada\" = ?"_s, {u"PRE"_s}), 0);
    EXPECT_DOUBLE_EQ(Stock(u"T9"_s, u"00002"_s), 5);
}

// The bulk writer answers a line it cannot store with false and a text in error instead of an
// exception. Such a line stores nothing and does not end the run: the same bulk object takes a
// valid line afterwards.
TEST_P(StockDocuments, BulkLinesRefuseWhatCannotBeStored)
{
    Receive(3);
    NewDocument(u"VYD"_s, D(2));
    db::Transaction unit(*m_shared);
    TSklOperLineBulk bulk(*m_sklad);
    QString error;
    ASSERT_TRUE(bulk.BeginDocument(u"VYD"_s, u"1"_s, error)) << error.toStdString();
    const struct {
        QString polozka;
        // zakl replaces the factor between FillLine and AppendLine, so the second case brings a
        // factor of 0 into an otherwise valid line.
        double mnozstvi, zakl;
        QString message;
    } cases[] = {
        {u"Z1"_s, 5, 1, u"Na skladě není požadované množství  5.000 jednotek. Změňte požadované množství"_s},
        {u"Z1"_s, 1, 0, TdmSSklad::ZaklJednVJednError()},
        {u"NIC"_s, 1, 1,
         u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do ceníku."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.polozka.toStdString());
        TSklOperLineValues line;
        // Either step may refuse, and both leave their text in error. A line that could not be
        // filled has nothing to append, so its round ends here.
        if (!bulk.FillLine({.Sklad = u"00001"_s,
                            .PolozkaSkladu = c.polozka,
                            .Mnozstvi = c.mnozstvi,
                            .Jednotka = {},
                            .JednCena = {}},
                           line, error)) {
            EXPECT_EQ(error, c.message);
            continue;
        }
        line.ZaklJednVJedn = c.zakl;
        EXPECT_FALSE(bulk.AppendLine(line, error));
        EXPECT_EQ(error, c.message);
    }
    // The last pieces go; the stock of the run is what the next line sees.
    TSklOperLineValues line;
    ASSERT_TRUE(bulk.FillLine(
        {.Sklad = u"00001"_s, .PolozkaSkladu = u"Z1"_s, .Mnozstvi = 3, .Jednotka = {}, .JednCena = {}}, line, error));
    EXPECT_TRUE(bulk.AppendLine(line, error)) << error.toStdString();
    // FillLine still succeeds, since it does not ask for the stock. AppendLine refuses, because
    // the line before took 3 of 3 pieces although the unit has not been committed.
    ASSERT_TRUE(bulk.FillLine(
        {.Sklad = u"00001"_s, .PolozkaSkladu = u"Z1"_s, .Mnozstvi = 1, .Jednotka = {}, .JednCena = {}}, line, error));
    EXPECT_FALSE(bulk.AppendLine(line, error));
    bulk.Finish();
    // The refused lines have left nothing in the unit, so the commit keeps the line of 3 pieces
    // alone.
    unit.commit();
    EXPECT_DOUBLE_EQ(Stock(), 0);
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s, u"\"DoklSRada\" = ?"_s, {u"VYD"_s}), 1);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, {u"DokladS"_s}, {u"VYD1"_s}).toInt(), 1);
}

}  // namespace

namespace {

// Records with every box whether a unit of work held the company's data
// while the box was open.
class DepthRecordingBoxes : public ScriptedBoxes {
public:
    explicit DepthRecordingBoxes(db::Database& database) : m_database(database) {}
    int Show(const QString& caption, const QString& text, int flags) override
    {
        // Read before the box is passed on. A depth of 0 means that no transaction was open on
        // this connection at that moment.
        depths.push_back(m_database.transactionDepth());
        return ScriptedBoxes::Show(caption, text, flags);
    }
    // One entry for each box, in the order in which they were shown.
    std::vector<int> depths;

private:
    db::Database& m_database;
};

// The questions of a save are asked while nothing is held for writing:
// those of a deletion before its unit begins, the issue below the minimum
// once the unit that found it has rolled back; No stores nothing, Yes
// stores the change.
TEST_P(StockDocuments, QuestionsAreAskedOutsideTheUnit)
{
    // Takes the place of the fixture's boxes for this test. It is a local object, so the former
    // handler is put back at the end.
    DepthRecordingBoxes boxes(m_sklad->SharedDatabase());
    TMsgBoxHandler* previous = SetMsgBoxHandler(&boxes);
    // prepare brings the data to the moment before the question, change is the step that asks, and
    // changed tells whether the step was carried out.
    struct TCase {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> change;
        std::function<bool()> changed;
    };
    TFTable& h = m_sklad->taSklOperH;
    TFTable& p = m_sklad->taSklOperP;
    const auto lines = [&] { return CountRows(u"SKLOPERP.DB"_s); };
    // Filled by prepare and read by changed through references, so that every round is measured
    // against its own start.
    int linesBefore = 0;
    double stockBefore = 0;
    const TCase cases[] = {
        {"deleting a line under valuation",
         [&] {
             SetSklPar({u"OceneniSkladu"_s}, {true});
             Receive(10);
             linesBefore = lines();
         },
         [&] { p.Delete(); }, [&] { return lines() == linesBefore - 1; }},
        {"deleting a document with lines under valuation",
         [&] {
             SetSklPar({u"OceneniSkladu"_s}, {true});
             Receive(10);
             linesBefore = lines();
         },
         [&] { h.Delete(); }, [&] { return lines() == linesBefore - 1; }},
        {"an issue below the minimum",
         [&] {
             SetSklPar({u"OceneniSkladu"_s}, {false});
             Receive(10);
             // Pieces left by earlier rounds add to this receipt, so the case works with
             // differences from this value and not with fixed numbers.
             stockBefore = Stock();
             // Five pieces are there, but the minimum keeps all but two.
             m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"MinMnozstvi"_s},
                                                   {stockBefore - 2},
                                                   db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"Z1"_s})));
             // An issue of 5 leaves stockBefore - 5, which is 3 below the minimum of stockBefore -
             // 2. The pieces themselves are there, so the save asks and does not refuse.
             NewDocument(u"VYD"_s, D(2));
             // The quantity is typed while sales below zero pass, so that only
             // the save's own test, under the item's lock, finds it.
             SetSklPar({u"MinusProdej"_s}, {true});
             p.Append();
             p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
             p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
             p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(5);
             SetSklPar({u"MinusProdej"_s}, {false});
             linesBefore = lines();
         },
         [&] { p.Post(); }, [&] { return lines() == linesBefore + 1 && Stock() == stockBefore - 5; }},
    };
    for (const TCase& c : cases) {
        for (const int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.name) + (answer == IDYES ? " yes" : " no"));
            // Each answer needs a start of its own: Yes uses up the prepared line, and after No
            // the open line is given up at the end of the round.
            c.prepare();
            // Emptied after prepare, so that a box shown while preparing is not counted.
            boxes.shown.clear();
            boxes.depths.clear();
            boxes.answers = {answer};
            if (answer == IDNO)
                EXPECT_THROW(c.change(), dataset::EAbort);
            else
                EXPECT_NO_THROW(c.change());
            // ASSERT, as front below needs an entry. Exactly one box is expected, so a question
            // put again on a second attempt would fail as well.
            ASSERT_EQ(boxes.depths.size(), 1u) << boxes.shown.join(u'\n').toStdString();
            EXPECT_EQ(boxes.depths.front(), 0) << boxes.shown.front().toStdString();
            EXPECT_EQ(c.changed(), answer == IDYES);
            // After No the typed issue is still open, and the next prepare needs the table
            // browsing.
            if (p.State() != dataset::TDataSetState::dsBrowse)
                p.Cancel();
        }
    }
    SetMsgBoxHandler(previous);
}

// What the save's unit refuses it refuses as a value, its Czech text for
// the window and its code for the caller; nothing of it is stored.
TEST_P(StockDocuments, TheUnitRefusesWithCodes)
{
    Receive(4);
    TFTable& h = m_sklad->taSklOperH;
    TFTable& p = m_sklad->taSklOperP;
    struct TCase {
        const char* name;
        std::function<void()> change;
        QString code;
        QString message;
    };
    // Types an issue while sales below zero are allowed and forbids them just before Post, so that
    // the refusal comes from the save and not from the typing. The factor is set last, on a line
    // that is otherwise complete.
    const auto typeIssue = [&](double mnozstvi, double zakl) {
        NewDocument(u"VYD"_s, D(2));
        SetSklPar({u"MinusProdej"_s}, {true});
        p.Append();
        p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
        p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(zakl);
        SetSklPar({u"MinusProdej"_s}, {false});
        p.Post();
    };
    const TCase cases[] = {
        {"more than the stock", [&] { typeIssue(5, 1); }, kRefusalStockShortage,
         u"Na skladě není požadované množství  5.000 jednotek. Změňte požadované množství"_s},
        {"no base units", [&] { typeIssue(1, 0); }, kRefusalZaklJednVJedn, TdmSSklad::ZaklJednVJednError()},
        {"a document outside the processed period",
         [&] {
             // Located while the old period still holds. This case has to stay the last one: the
             // new period is not taken back, and the issues of March would then be refused for
             // their date.
             ASSERT_TRUE(h.Locate(u"DokladS"_s, u"PRI1"_s, {}));
             SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {D(1, 4), D(30, 4)});
             h.Delete();
         },
         kRefusalOutOfPeriod, u"Záznam nelze smazat, protože není ve zpracovávaném období"_s},
    };
    // Only the receipt PRI1 has movements, and every refused case has to leave this list as it is.
    const QStringList before = Movements();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.change();
            ADD_FAILURE() << "not refused";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), c.code);
            EXPECT_EQ(e.Refusal().Message(), c.message);
        }
        // The refused issue leaves its line open. The line is given up before the header it
        // belongs to.
        for (TFTable* t : {&p, &h})
            if (t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
        EXPECT_EQ(Movements(), before);
        EXPECT_DOUBLE_EQ(Stock(), 4);
    }
    // The refused deletion has left PRI1 in place.
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"DokladS\" = ?"_s, {u"PRI1"_s}), 1);
}

// A stock document lies in the processed period by its KdyUskutUP: one
// outside is neither changed, deleted nor stored (the base's refusal, the
// first check of each), except while the opening stock is filled.
TEST_P(StockDocuments, HeaderOutsideTheProcessedPeriod)
{
    Receive(4);
    TFTable& h = m_sklad->taSklOperH;
    // The receipt is of March and the period becomes April, which puts a stored document outside
    // without changing it.
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {D(1, 4), D(30, 4)});
    const QStringList before = Movements();
    struct TCase {
        const char* name;
        std::function<void()> change;
        QString message;
    };
    const TCase cases[] = {
        {"edit", [&h] { h.Edit(); }, u"Záznam nelze editovat, protože není ve zpracovávaném období"_s},
        {"delete", [&h] { h.Delete(); }, u"Záznam nelze smazat, protože není ve zpracovávaném období"_s},
        {"a new one dated outside", [this] { NewDocument(u"PRI"_s, D(2)); },
         u"Záznam nelze uložit, protože není ve zpracovávaném období"_s},
        {"one inside moved outside",
         [&] {
             // The tenth of April lies inside, so the header is stored at first, and only its move
             // to the tenth of March is refused. The stored row keeps its date in April and is not
             // among those counted below.
             h.Append();
             h.FieldByName(u"KdyUskutUP"_s)->SetValue(D(10, 4));
             h.Post();
             h.Edit();
             h.FieldByName(u"KdyUskutUP"_s)->SetValue(D(10, 3));
             h.Post();
         },
         u"Záznam nelze uložit, protože není ve zpracovávaném období"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may have made another header current, so each round finds the receipt again.
        ASSERT_TRUE(h.Locate(u"DokladS"_s, u"PRI1"_s, {}));
        EXPECT_FALSE(h.IsInDTInterval());
        m_boxes.shown.clear();
        try {
            c.change();
            ADD_FAILURE() << "not refused";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), kRefusalOutOfPeriod);
            EXPECT_EQ(e.Refusal().Message(), c.message);
        }
        // The refusal is thrown to the caller, and no box has been shown for it.
        EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
        if (h.State() != dataset::TDataSetState::dsBrowse)
            h.Cancel();
    }
    // Only PRI1 is dated before April: neither the new document nor the moved one was stored with
    // a date in March.
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s, u"\"KdyUskutUP\" < ?"_s, {D(1, 4)}), 1);
    EXPECT_EQ(Movements(), before);
    // The opening stock is filled whatever its date.
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"PRI1"_s, {}));
    {
        // The switch lets a date outside the period count as inside. The guard takes it back at
        // the closing brace, which the last line of the test checks.
        TdmSSklad::TSwitchGuard opening(m_sklad->OpeningStockMode, true);
        EXPECT_TRUE(h.IsInDTInterval());
        h.Edit();
        EXPECT_EQ(h.State(), dataset::TDataSetState::dsEdit);
        h.Cancel();
    }
    EXPECT_FALSE(h.IsInDTInterval());
}

}  // namespace
