// The ending of received and issued invoices: the receipt or issue made or
// repriced, the stock, the blocking rows and the orders' deliveries moved in
// one unit of work, and nothing changed by a failure.
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSklOperMovements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each test here writes an invoice straight into the tables, ends it through EndPrijateFakt or
// EndVydaneFakt, and reads back the stock document, movements, price list and orders. The ending
// works on the current record of the invoice dataset, so a test has to locate its invoice first
// and refresh the dataset after changing rows by SQL. A failure during the ending is shown in a
// message box while the call still returns true, so the tests check the collected boxes and the
// stored rows as well as the result. The failure tests compare a text snapshot taken before with
// one taken after. Handlers and hooks are process-wide and are put back after use.
const QStringList kEndingKey = {u"DoklSRada"_s, u"DoklSCislo"_s};
// Warehouse and item together name a price list row, and the movements carry the same pair, so one
// key serves both tables.
const QStringList kEndingItem = {u"Sklad"_s, u"PolozkaSkladu"_s};

// The fixture adds the company, the invoice series and the stock settings that an ending needs on
// top of the warehouse test data. Its helpers write rows directly into the shared tables, and
// tests that change rows later have to refresh the datasets themselves. The starting stock that
// the expected numbers build on is 10 of A1 and 4 of B'2, with no stock documents yet.
class InvoiceEnding : public warehouse::test::WarehouseTest {
protected:
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        // Only the shared part goes in here; the local program database is opened separately in
        // SetUp.
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    void SetUp() override
    {
        // The base goes first: the directory, the databases, the ledger and the invoicing module
        // used below come from it.
        WarehouseTest::SetUp();
        // A fatal assertion or a skip in the base SetUp only returns from that function. Without
        // this check the lines below would go on with a fixture that is half built.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Held by the fixture because only a plain pointer to it is registered two lines on.
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        // These are global plain pointers without ownership; TearDown clears them before the
        // objects behind them are destroyed.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        data::SetCurrentFirma(m_firma.get());
        // The agenda codes must agree with those AddInvoice writes: VF for the issued series FV,
        // PF for the received series FP.
        AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
        AddSeries(u"FP"_s, u"0001"_s, u"PF"_s);
        // Goods move by the plain receipt and issue; prices without VAT.
        SetSklPar({u"PTypPohybuZ"_s, u"VTypPohybuZ"_s, u"PTypPohybuM"_s, u"VTypPohybuM"_s, u"CenyBezDPH"_s},
                  {u"PRIJ"_s, u"VYD"_s, u"PRIJ"_s, u"VYD"_s, true});
        // The issues' series is of the issue type.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"R"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {u"SV"_s})));
        // The update above went by SQL past this dataset, which would otherwise still show the
        // series with its former type.
        m_ledger->taDoklRady.Refresh();
        // Installed near the end of the setup, with the former handler kept for TearDown. From
        // here on a message ends up in m_boxes.shown, where a test can read it.
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        // The tests call Refresh, Locate and Edit on these datasets, which need them open. The
        // check leaves alone those that are open already.
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
    }
    void TearDown() override
    {
        // The hook is static and would outlive the test; a throwing hook left behind would make
        // the endings of later tests fail.
        invoicing::TdmS::SetInvoiceEndingHook({});
        // The handler is a plain pointer to m_boxes, so it must be replaced before the fixture and
        // its m_boxes are destroyed.
        SetMsgBoxHandler(m_previousBoxes);
        // The global pointers are cleared first, then the base is taken down, and only then are
        // the company and the local database destroyed, so no global is left pointing at a dead
        // object.
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    invoicing::TdmS& S() { return *m_sklad; }

    // A stored invoice of type "F" and its items (warehouse "00001").
    struct TItem {
        // The item's key inside its invoice. Tests use it to address a single item in later
        // updates.
        int klic;
        // The item code also forms the stored text, "Položka " plus the code, which the tests of
        // copied lines compare.
        QString polozka, typ;
        // The base is for the whole item, not for one unit: quantity 2 with base 200 means a unit
        // price of 100.
        double mnozstvi, zaklad;
        // Whether the item is written off to stock. An item with false gives no line in the stock
        // document.
        bool odepsat;
        // The order document the item delivers from, such as OV0001. Empty is stored as null, and
        // the value is used for issued invoices only.
        QString dokladObj = {};
        // The key of the order's item that the delivery is counted on, 0 when there is none.
        int klicPolObj = 0;
        // Base units in one unit of the item: quantity 3 with factor 12 moves 36 base units of
        // stock.
        double faktor = 1.0;
    };
    // Writes the header and the items by plain inserts and then makes the new invoice the current
    // record, ready for an ending. The totals are not worked out from the items: the caller passes
    // the sum of the bases written off, for instance 300 for bases of 200 and 100. With several
    // invoices, the last one added for a direction is the one that gets ended. The costs to spread
    // are ignored for an issued invoice.
    void AddInvoice(bool received, const QString& cislo, double odepsat, double rozpustit,
                    const std::vector<TItem>& items)
    {
        const QString rada = received ? u"FP"_s : u"FV"_s;
        QStringList fields = {u"DoklSRada"_s,  u"DoklSCislo"_s, u"DokladS"_s,    u"Agenda"_s,
                              u"TypDokladu"_s, u"KdyVyhotUD"_s, u"KdyUskutUP"_s, u"CelkemOdepsat"_s,
                              u"Ukonceno"_s,   u"Firma"_s,      u"FirmaNazev"_s, u"Text"_s};
        QVariantList values = {rada,
                               cislo,
                               rada + cislo,
                               received ? u"PF"_s : u"VF"_s,
                               u"F"_s,
                               QDate(2008, 3, 10),
                               QDate(2008, 3, 10),
                               odepsat,
                               false,
                               u"P1"_s,
                               u"Alfa s.r.o."_s,
                               u"Zboží"_s};
        // Only the received header gets costs to be spread over its goods, so the field is added
        // for that direction alone.
        if (received) {
            fields << u"CelkemRozpustit"_s;
            values << rozpustit;
        }
        Insert(received ? u"SPFH.DB"_s : u"SVFH.DB"_s, fields, values);
        for (const TItem& i : items) {
            QStringList f = {u"DoklSRada"_s,  u"DoklSCislo"_s, u"Klic"_s,     u"Sklad"_s,         u"PolozkaSkladu"_s,
                             u"TypPolozky"_s, u"Text"_s,       u"Jednotka"_s, u"ZaklJednVJedn"_s, u"Mnozstvi"_s,
                             u"ZakladDPH"_s,  u"CelkemDPH"_s,  u"Odepsat"_s};
            // The VAT amount is 19 % of the base; base 200 gives 38.
            QVariantList v = {
                rada,    cislo,    i.klic,     u"00001"_s, i.polozka,       i.typ,    u"Položka "_s + i.polozka,
                u"ks"_s, i.faktor, i.mnozstvi, i.zaklad,   i.zaklad * 0.19, i.odepsat};
            // The link to an order item is written for issued invoices only, since it is their
            // goods that count as deliveries.
            if (!received) {
                f << u"DokladObj"_s << u"KlicPolObj"_s;
                // An item without an order gets null rather than an empty text.
                v << (i.dokladObj.isEmpty() ? QVariant() : QVariant(i.dokladObj)) << i.klicPolObj;
            }
            Insert(received ? u"SPFP.DB"_s : u"SVFP.DB"_s, f, v);
        }
        TFTable& h = received ? S().taPrijateFaktH : S().taVydaneFaktH;
        // The rows were inserted past the dataset, so Locate could not find the invoice without
        // this refresh.
        h.Refresh();
        // The position matters as much as the check: the ending takes the invoice the dataset
        // stands on. In a helper a failed ASSERT returns from the helper only, and the test that
        // called it goes on.
        ASSERT_TRUE(h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo})));
    }
    QVariant Invoice(bool received, const QString& cislo, const QString& field)
    {
        return Value(received ? u"SPFH.DB"_s : u"SVFH.DB"_s, field, kEndingKey, {received ? u"FP"_s : u"FV"_s, cislo});
    }
    double Stock(const QString& polozka)
    {
        return Value(u"SCENIK.DB"_s, u"Mnozstvi"_s, kEndingItem, {u"00001"_s, polozka}).toDouble();
    }
    qint64 Count(const QString& table, const QStringList& keys = {}, const QVariantList& values = {})
    {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(m_shared->requireTable(table));
        // Without keys there is no condition and the whole table is counted, which lets a test
        // show that no second document appeared.
        if (!keys.isEmpty())
            q.where(db::SqlBuilder::equals(keys, values));
        return m_shared->scalar(q).toLongLong();
    }
    // The line prices of a stock document in key order.
    std::vector<double> LinePrices(const QString& rada, const QString& cislo)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(u"JednCena"_s).raw(u" from "_s).ident(m_shared->requireTable(u"SKLOPERP.DB"_s));
        // The number is text, so the first document of a series is asked for as "1".
        q.where(db::SqlBuilder::equals(kEndingKey, {rada, cislo}));
        // Line keys grow in the order the lines were written, so the prices come out in the order
        // of the invoice's items.
        q.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
        std::vector<double> prices;
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            prices.push_back(st.real(0));
        return prices;
    }
    // Everything an ending moves, as text, for comparing before and after.
    QStringList State()
    {
        QStringList all;
        // The apostrophe in B'2 breaks any statement that pastes the item code into its text
        // unquoted.
        for (const QString& p : {u"A1"_s, u"B'2"_s})
            all << Row(u"SCENIK.DB"_s, kEndingItem, {u"00001"_s, p});
        // These tables are compared by their row counts, the price list and the orders by whole
        // rows.
        for (const QString& t : {u"SKLOPERH.DB"_s, u"SKLOPERP.DB"_s, u"SPOHYBY.DB"_s, u"SREZERV.DB"_s})
            all << t + u": "_s + QString::number(Count(t));
        // A test that has not added the order finds no such rows either time, so these entries
        // then compare equal and say nothing.
        for (const int klic : {1, 2})
            all << Row(u"SOBJP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"OV"_s, u"0001"_s, klic});
        all << Row(u"SOBJH.DB"_s, kEndingKey, {u"OV"_s, u"0001"_s});
        all << Row(u"SVFH.DB"_s, kEndingKey, {u"FV"_s, u"0001"_s});
        // Only the issue series is in the snapshot. Tests of a failing receipt take the row of
        // series SP separately.
        all << Row(u"LDOKLADY.DB"_s, {u"Rada"_s}, {u"SV"_s});
        return all;
    }
    // An order of two items and an issued invoice delivering from it, whose
    // goods are blocked.
    void AddOrderAndIssuedInvoice()
    {
        // The order starts in state N with nothing delivered. Its items ask for 5 of A1 and 2 of
        // B'2, so that one invoice can deliver the first in part and the second in full.
        Insert(u"SOBJH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"Stav"_s},
               {u"OV"_s, u"0001"_s, u"OV0001"_s, u"O"_s, u"N"_s});
        for (const auto& [klic, polozka, mnozstvi] : {std::tuple{1, u"A1"_s, 5.0}, std::tuple{2, u"B'2"_s, 2.0}})
            Insert(u"SOBJP.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s,
                    u"Dodano"_s, u"Stav"_s},
                   {u"OV"_s, u"0001"_s, klic, u"00001"_s, polozka, mnozstvi, 0.0, u"N"_s});
        // Two units of each item are delivered; the bases 200 and 100 make the 300 written off.
        // The last two values tie each item to its order item.
        AddInvoice(false, u"0001"_s, 300.0, 0.0,
                   {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true, u"OV0001"_s, 1},
                    {2, u"B'2"_s, u"M"_s, 2.0, 100.0, true, u"OV0001"_s, 2}});
        // The blocking row names the invoice and its item 1, which is how the ending can find it
        // and release it. Only A1 is blocked.
        Insert(u"SREZERV.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"KlicPol"_s, u"Agenda"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s,
                u"AditMnozstvi"_s, u"SmerToku"_s, u"ZaklJednVJedn"_s},
               {u"FV"_s, u"0001"_s, 1, u"VF"_s, u"00001"_s, u"A1"_s, 2.0, 2.0, -1, 1.0});
        // The price list holds the blocked quantity as its own sum, so it has to agree with the
        // row above: releasing 2 must bring it to 0.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Blokace"_s}, {2.0},
                                              db::SqlBuilder::equals(kEndingItem, {u"00001"_s, u"A1"_s})));
    }

    // Owned here, while the data layer only knows its plain address from SetGeneralDatabases.
    std::unique_ptr<db::Database> m_general;
    // Owned here and registered as the current company; unregistered in TearDown before it is
    // destroyed.
    std::unique_ptr<data::TBoFirma> m_firma;
    // Collects the texts shown and hands out the answers a test has prepared, so nothing waits for
    // a user.
    warehouse::test::ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
};

PELORN_DATA_BOTH_ENGINES(InvoiceEnding);

// The formula is (base + costs * base / written off) / quantity, taken without its sign. The first
// case gives (200 + 30 * 200 / 300) / 2 = 110; the credit note gives -220 / 2, returned as 110. A
// zero quantity and a zero written-off total each skip their division. The suite has its own name
// because googletest wants one fixture class per suite, and this test needs no database.
TEST(InvoiceEndingPrice, DistributedUnitPrice)
{
    const struct {
        double base, odepsat, rozpustit, mnozstvi, expected;
    } cases[] = {
        {200.0, 300.0, 30.0, 2.0, 110.0},   // the costs spread in proportion to the bases
        {100.0, 300.0, 30.0, 0.0, 110.0},   // no quantity: the adjusted base
        {200.0, 0.0, 30.0, 2.0, 100.0},     // nothing written off: no share
        {-200.0, 300.0, 30.0, 2.0, 110.0},  // a credit note's item: the price without sign
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(invoicing::TdmS::DistributedUnitPrice(c.base, c.odepsat, c.rozpustit, c.mnozstvi), c.expected);
}

TEST_P(InvoiceEnding, ReceivedCreatesReceipt)
{
    // The bases of the two written-off items make the 300; the third item's 50 is not in it, and
    // so takes no share of the 30 of costs.
    AddInvoice(true, u"0001"_s, 300.0, 30.0,
               {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true},
                {2, u"B'2"_s, u"M"_s, 4.0, 100.0, true},
                {3, u"L3"_s, u"L"_s, 1.0, 50.0, false}});
    ASSERT_TRUE(S().EndPrijateFakt());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // One receipt in the one receipt series, naming the invoice.
    EXPECT_EQ(Invoice(true, u"0001"_s, u"DokladSkladu"_s).toString(), u"SP1"_s);
    EXPECT_TRUE(Invoice(true, u"0001"_s, u"Ukonceno"_s).toBool());
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"Faktura"_s, kEndingKey, {u"SP"_s, u"1"_s}).toString(), u"FP0001"_s);
    // A1: (200 + 30 * 200 / 300) / 2 = 110. B'2: (100 + 30 * 100 / 300) / 4 = 27.5. The item that
    // is not written off has no line.
    EXPECT_EQ(LinePrices(u"SP"_s, u"1"_s), (std::vector<double>{110.0, 27.5}));
    // 2 * 110 + 4 * 27.5 = 330, which is the 300 of bases plus the 30 of costs: spreading loses
    // nothing.
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, kEndingKey, {u"SP"_s, u"1"_s}).toDouble(), 330.0);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, kEndingKey, {u"SP"_s, u"1"_s}).toInt(), 2);
    // The movements and the stock at once.
    EXPECT_EQ(Count(u"SPOHYBY.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"SP"_s, u"1"_s}), 2);
    // 10 + 2 for A1, and 4 + 4 for B'2 below.
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 12.0);
    EXPECT_DOUBLE_EQ(Stock(u"B'2"_s), 8.0);

    // Ended again after its prices changed: the same receipt is repriced
    // and its movements follow; no second receipt.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SPFP.DB"_s), {u"ZakladDPH"_s}, {300.0},
        db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FP"_s, u"0001"_s, 1})));
    // The header total does not follow an item changed by SQL, and the spreading divides by it;
    // 300 + 100 makes 400.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"CelkemOdepsat"_s}, {400.0},
                                          db::SqlBuilder::equals(kEndingKey, {u"FP"_s, u"0001"_s})));
    // The receipt's lines know their invoice items.
    db::SqlBuilder keys;
    keys.raw(u"select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(m_shared->requireTable(u"SKLOPERP.DB"_s));
    keys.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
    {
        // The inner block ends the reading statement before the ending starts to write.
        db::Statement st = m_shared->prepare(keys);
        // The n-th line belongs to invoice item n here because the written-off items are keys 1
        // and 2, at the front of the invoice.
        for (int invoiceKlic = 1; st.next(); ++invoiceKlic)
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFP.DB"_s), {u"KlicSklad"_s}, {st.value(0)},
                                                  db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s},
                                                                         {u"FP"_s, u"0001"_s, invoiceKlic})));
    }
    // Brings the total of 400 into the dataset that the ending reads.
    S().taPrijateFaktH.Refresh();
    ASSERT_TRUE(S().EndPrijateFakt());
    // The count is over the whole table, so a second receipt under any series would show.
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), 1);
    // Both lines take the new written-off total: the costs spread anew.
    EXPECT_EQ(LinePrices(u"SP"_s, u"1"_s),
              (std::vector<double>{(300.0 + 30.0 * 300.0 / 400.0) / 2.0, (100.0 + 30.0 * 100.0 / 400.0) / 4.0}));
    // The lines now cost 161.25 and 26.875, since 30 is shared as 22.5 and 7.5. The sum is 322.5 +
    // 107.5 = 430, again the bases plus the costs.
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, kEndingKey, {u"SP"_s, u"1"_s}).toDouble(),
                     2.0 * 161.25 + 4.0 * 26.875);
    // Repricing changes no quantity, so the stock stays at 10 + 2 instead of growing a second
    // time.
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 12.0);
    EXPECT_EQ(Count(u"SPOHYBY.DB"_s), 2);
}

TEST_P(InvoiceEnding, NothingWrittenOffAndMissingSeries)
{
    // Nothing written off: ended without a stock document.
    AddInvoice(true, u"0001"_s, 0.0, 0.0, {{1, u"L3"_s, u"L"_s, 1.0, 50.0, false}});
    ASSERT_TRUE(S().EndPrijateFakt());
    EXPECT_TRUE(Invoice(true, u"0001"_s, u"Ukonceno"_s).toBool());
    EXPECT_TRUE(Invoice(true, u"0001"_s, u"DokladSkladu"_s).toString().isEmpty());
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), 0);

    // No receipt series: the reason is shown and the invoice stays open.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"LDOKLADY.DB"_s),
                                          db::SqlBuilder::equals({u"Rada"_s}, {u"SP"_s})));
    // A second invoice, because the first one is already ended; adding it also makes it the
    // current record.
    AddInvoice(true, u"0002"_s, 200.0, 0.0, {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}});
    // True although the ending failed: the failure is reported through the box and the open
    // invoice, not through the result.
    ASSERT_TRUE(S().EndPrijateFakt());
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.at(0),
              u"Přijaté faktury: Nepodařilo se vytvořit skladovou příjemku z důvodu:\nV seznamu dokladových řad "
              u"neexistuje žádná dokladová řada skladových operací, která je příjemkou. Vytvořte dokladovou řadu\n"
              u"Opakujte ukončení dokladu později."_s);
    EXPECT_FALSE(Invoice(true, u"0002"_s, u"Ukonceno"_s).toBool());
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 10.0);
}

// The lines an ending makes carry the posting accounts of stock method A:
// a receipt debits the item's account against its movement type's, an issue
// the movement type's against the item's; a cancelled invoice item gives a
// cancelled line. Without method A no line has an account.
TEST_P(InvoiceEnding, LinesOfAnEndingTakeTheAccountsOfMethodA)
{
    using warehouse::test::TFirmaVariant;
    // The numbers alternate between 0001 and 0002 because the cases share one database, and an
    // invoice's series and number may occur only once.
    const struct {
        TFirmaVariant variant;
        bool received;
        const char* cislo;
        // Fields are joined by one space, so an empty account shows as two spaces in a row. B'2
        // has no account of its own: its receipt line lacks the debit side and its issue line the
        // credit side.
        QStringList lines;  // item, UcetMD, UcetDal, Stornovano
    } cases[] = {
        {TFirmaVariant::DoubleEntryA, true, "0001", {u"A1 132000 131000 0"_s, u"B'2  131000 1"_s}},
        {TFirmaVariant::DoubleEntryA, false, "0001", {u"A1 504000 132000 0"_s, u"B'2 504000  1"_s}},
        {TFirmaVariant::DoubleEntryB, true, "0002", {u"A1   0"_s, u"B'2   1"_s}},
        {TFirmaVariant::SingleEntry, false, "0002", {u"A1   0"_s, u"B'2   1"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.received ? "received " : "issued ") << c.cislo);
        // Set before the ending, because the stock method in force at that moment decides whether
        // the lines get accounts.
        SetVariant(c.variant);
        const QString cislo = QString::fromLatin1(c.cislo);
        AddInvoice(c.received, cislo, 300.0, 0.0,
                   {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}, {2, u"B'2"_s, u"Z"_s, 1.0, 100.0, true}});
        // Cancels the second item before the ending, so the lines show both values of the flag.
        // The item keeps its place in the document.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(c.received ? u"SPFP.DB"_s : u"SVFP.DB"_s),
                                              {u"Stornovano"_s}, {true},
                                              db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s},
                                                                     {c.received ? u"FP"_s : u"FV"_s, cislo, 2})));
        ASSERT_TRUE(c.received ? S().EndPrijateFakt() : S().EndVydaneFakt());
        ASSERT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
        QString rada, doklCislo;
        // The stock document's number depends on how many were made before in its series, so it is
        // read from the invoice instead of being assumed.
        m_ledger->SplitDocumentNumber(Invoice(c.received, cislo, u"DokladSkladu"_s).toString(), rada, doklCislo);
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"PolozkaSkladu"_s, u"UcetMD"_s, u"UcetDal"_s, u"Stornovano"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"SKLOPERP.DB"_s));
        q.where(db::SqlBuilder::equals(kEndingKey, {rada, doklCislo}));
        // Key order puts the A1 line first, as the expected lists have it.
        q.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
        QStringList lines;
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            lines << QStringList{st.text(0), st.text(1), st.text(2), QString::number(st.value(3).toBool())}.join(u' ');
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_P(InvoiceEnding, IssuedReleasesAndDelivers)
{
    AddOrderAndIssuedInvoice();
    const QStringList before = State();

    // A failure after the stock work leaves everything as it was.
    invoicing::TdmS::SetInvoiceEndingHook([] { throw std::runtime_error("Přerušeno"); });
    // The exception does not leave the call; it becomes the message checked below.
    ASSERT_TRUE(S().EndVydaneFakt());
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.at(0),
              u"Vydané faktury: Nepodařilo se vytvořit skladovou výdejku z důvodu:\nPřerušeno\n"
              u"Opakujte ukončení dokladu později."_s);
    // Whole rows of the invoice, the order and the issue series are compared, so the document
    // number is given back too.
    EXPECT_EQ(State(), before);
    invoicing::TdmS::SetInvoiceEndingHook({});
    m_boxes.shown.clear();

    // The same invoice is ended again without a refresh: the failed attempt leaves the dataset in
    // a state from which it can be repeated.
    ASSERT_TRUE(S().EndVydaneFakt());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(Invoice(false, u"0001"_s, u"DokladSkladu"_s).toString(), u"SV1"_s);
    EXPECT_TRUE(Invoice(false, u"0001"_s, u"Ukonceno"_s).toBool());
    EXPECT_FALSE(Value(u"SKLOPERH.DB"_s, u"Prijem"_s, kEndingKey, {u"SV"_s, u"1"_s}).toBool());
    // An issue takes the invoice's own prices: 200 / 2 and 100 / 2.
    EXPECT_EQ(LinePrices(u"SV"_s, u"1"_s), (std::vector<double>{100.0, 50.0}));
    // 10 - 2 for A1 and 4 - 2 for B'2.
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 8.0);
    EXPECT_DOUBLE_EQ(Stock(u"B'2"_s), 2.0);
    // The blocking rows go with their blocked quantity.
    EXPECT_EQ(Count(u"SREZERV.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Value(u"SCENIK.DB"_s, u"Blokace"_s, kEndingItem, {u"00001"_s, u"A1"_s}).toDouble(), 0.0);
    // The order's deliveries and states.
    const auto objP = [&](int klic, const QString& field) {
        return Value(u"SOBJP.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"OV"_s, u"0001"_s, klic});
    };
    // Ordered 5 and delivered 2 leaves the item in state C. The second item, 2 of 2, reaches V.
    EXPECT_DOUBLE_EQ(objP(1, u"Dodano"_s).toDouble(), 2.0);
    EXPECT_EQ(objP(1, u"Stav"_s).toString(), u"C"_s);
    EXPECT_DOUBLE_EQ(objP(2, u"Dodano"_s).toDouble(), 2.0);
    EXPECT_EQ(objP(2, u"Stav"_s).toString(), u"V"_s);
    // One item is still partly open, so the order as a whole stays at C.
    EXPECT_EQ(Value(u"SOBJH.DB"_s, u"Stav"_s, kEndingKey, {u"OV"_s, u"0001"_s}).toString(), u"C"_s);

    // Ended again: the deliveries are counted once.
    S().taVydaneFaktH.Refresh();
    ASSERT_TRUE(S().EndVydaneFakt());
    // Counting the delivery again would give 4 here, and issuing again would leave a stock of 6
    // below.
    EXPECT_DOUBLE_EQ(objP(1, u"Dodano"_s).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 8.0);
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), 1);
}

TEST_P(InvoiceEnding, AnotherStationHoldingTheInvoiceChangesNothing)
{
    AddOrderAndIssuedInvoice();
    const QStringList before = State();
    // Both lock objects use the table for locks in the shared database, so it is made sure of
    // before either is used.
    db::RecordLocks::ensureLockTable(*m_shared);
    // A separate connection to the same data plays the other station. It is declared before the
    // locks made on it and is therefore destroyed after them.
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // The dataset gets a plain pointer to a local object, which is taken back at the end of the
    // test.
    S().taVydaneFaktH.SetRecordLocks(&mine);
    // The other station is ending the same invoice.
    theirs.acquire(m_shared->requireTable(u"SVFH.DB"_s), u"FV\t0001"_s);
    ASSERT_TRUE(S().EndVydaneFakt());
    // One box only, naming the user who holds the lock as the reason.
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.at(0),
              u"Vydané faktury: Nepodařilo se vytvořit skladovou výdejku z důvodu:\nZáznam je "
              u"blokován uživatelem : Novák. Operaci nelze provést.\nOpakujte ukončení dokladu "
              u"později."_s);
    EXPECT_EQ(State(), before);
    // Once the lock is gone the ending counts the deliveries once.
    theirs.releaseAll();
    ASSERT_TRUE(S().EndVydaneFakt());
    EXPECT_TRUE(Invoice(false, u"0001"_s, u"Ukonceno"_s).toBool());
    EXPECT_DOUBLE_EQ(
        Value(u"SOBJP.DB"_s, u"Dodano"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"OV"_s, u"0001"_s, 1})
            .toDouble(),
        2.0);
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 8.0);
    // The lock object is a local of this test and the dataset outlives it.
    S().taVydaneFaktH.SetRecordLocks(nullptr);
}

TEST_P(InvoiceEnding, UnsavedPriceListRefuses)
{
    AddInvoice(true, u"0001"_s, 200.0, 0.0, {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}});
    // Edit needs an open dataset, and SetUp does not open the price list.
    if (!S().taCenik.Active())
        S().taCenik.Open();
    // Leaves a record in edit state, which is enough to count as unsaved even though no field is
    // changed.
    S().taCenik.Edit();
    // Refused before the work begins, and here the result is false, unlike a failure during the
    // ending, which returns true.
    EXPECT_FALSE(S().EndPrijateFakt());
    // Leaves the edit state before the checks, so that a failing ASSERT does not leave the record
    // open.
    S().taCenik.Cancel();
    ASSERT_FALSE(m_boxes.shown.isEmpty());
    EXPECT_EQ(m_boxes.shown.last(),
              u"Přijaté faktury: V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci "
              u"opakujte."_s);
    EXPECT_FALSE(Invoice(true, u"0001"_s, u"Ukonceno"_s).toBool());
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), 0);
}

}  // namespace

namespace {

TEST_P(InvoiceEnding, LineRefusedHalfwayLeavesEverythingAsBefore)
{
    // The receipt and its first line are written before the second line,
    // whose unit holds no base units, is refused: nothing of the ending stays.
    AddInvoice(true, u"0001"_s, 300.0, 0.0,
               {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}, {2, u"B'2"_s, u"M"_s, 4.0, 100.0, true, {}, 0, 0.0}});
    // Taken after the invoice is added, so that only what the ending does can make a difference.
    const QStringList before = State();
    // State covers the issue series only, and a receipt draws its number from SP.
    const QString series = Row(u"LDOKLADY.DB"_s, {u"Rada"_s}, {u"SP"_s}).join(u'|');
    // Again true, with the refusal of the second line shown in the box. The factor 0 would make 4
    // units of B'2 move no stock at all.
    ASSERT_TRUE(S().EndPrijateFakt());
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.at(0),
              u"Přijaté faktury: Nepodařilo se vytvořit skladovou příjemku z důvodu:\nPočet základních jednotek v "
              u"jednotce řádku musí být větší než nula. Pohyb nelze uložit.\nOpakujte ukončení dokladu později."_s);
    EXPECT_EQ(State(), before);
    // The number drawn for the receipt goes back as well, so no gap is left in the series.
    EXPECT_EQ(Row(u"LDOKLADY.DB"_s, {u"Rada"_s}, {u"SP"_s}).join(u'|'), series);
    EXPECT_FALSE(Invoice(true, u"0001"_s, u"Ukonceno"_s).toBool());
    EXPECT_TRUE(Invoice(true, u"0001"_s, u"DokladSkladu"_s).toString().isEmpty());
}

}  // namespace

TEST_P(InvoiceEnding, ReceiptSeriesChosenWhenThereAreTwo)
{
    // The next number is 1, which is why the receipt is called SQ1 later. With a second receipt
    // series next to SP, the ending has to ask.
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
           {u"SQ"_s, u"Řada SQ"_s, u"1"_s, u"SO"_s, u"N"_s});
    // The series was inserted past this dataset.
    m_ledger->taDoklRady.Refresh();
    QString title;
    QStringList offered;
    QString answer = u"SQ"_s;
    // The handler stands in for the selection window: it notes what was offered and returns false
    // for no choice. It refers to the test's local variables, so it must not stay installed after
    // the test.
    ledger::TdmL::SetSelectDoklRadaHandler(
        [&](const QString& t, const QStringList& rady, const QStringList&, QString& rada) {
            title = t;
            offered = rady;
            rada = answer;
            return !answer.isEmpty();
        });
    // Removes the handler when the test ends, also when an ASSERT returns early. Declared after
    // the variables the handler refers to, it is destroyed before them.
    struct TReset {
        ~TReset() { ledger::TdmL::SetSelectDoklRadaHandler({}); }
    } reset;

    // Not chosen: the invoice stays open and nothing is made.
    answer.clear();
    AddInvoice(true, u"0001"_s, 200.0, 0.0, {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}});
    ASSERT_TRUE(S().EndPrijateFakt());
    EXPECT_EQ(title, u"Vyberte dokladovou řadu Přijaté faktury"_s);
    EXPECT_EQ(offered, (QStringList{u"SP"_s, u"SQ"_s}));
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.at(0),
              u"Přijaté faktury: Nepodařilo se vytvořit skladovou příjemku z důvodu:\nNevybral jste dokladovou řadu "
              u"pro vytvoření příjemky. Doklad nemůže být ukončen. Opakujte znovu.\nOpakujte ukončení dokladu "
              u"později."_s);
    EXPECT_FALSE(Invoice(true, u"0001"_s, u"Ukonceno"_s).toBool());
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 10.0);

    // The series chosen takes the receipt.
    m_boxes.shown.clear();
    // The invoice is still the current record and still open, so it is ended again as it is.
    answer = u"SQ"_s;
    ASSERT_TRUE(S().EndPrijateFakt());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(Invoice(true, u"0001"_s, u"DokladSkladu"_s).toString(), u"SQ1"_s);
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s, {u"DoklSRada"_s}, {u"SQ"_s}), 1);
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 12.0);
}

TEST_P(InvoiceEnding, RefreshFromInvoicesMakesLinesAnew)
{
    // Brings 2 of A1 and 4 of B'2 into stock.
    AddInvoice(true, u"0001"_s, 300.0, 30.0,
               {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}, {2, u"B'2"_s, u"M"_s, 4.0, 100.0, true}});
    ASSERT_TRUE(S().EndPrijateFakt());
    // One unit of A1 leaves again, so its stock is 10 + 2 - 1 = 11.
    AddInvoice(false, u"0001"_s, 100.0, 0.0, {{1, u"A1"_s, u"Z"_s, 1.0, 100.0, true}});
    ASSERT_TRUE(S().EndVydaneFakt());
    ASSERT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    ASSERT_EQ(Invoice(true, u"0001"_s, u"DokladSkladu"_s).toString(), u"SP1"_s);
    ASSERT_EQ(Invoice(false, u"0001"_s, u"DokladSkladu"_s).toString(), u"SV1"_s);
    // The fixture's items hold 10 and 4 units without movements.
    const auto movements = [&](const QString& polozka) {
        db::SqlBuilder q;
        // Without movements the sum is null; coalesce makes it 0, so the comparison below needs no
        // special case.
        q.raw(u"select coalesce(sum("_s).ident(u"AditMnozstvi"_s).raw(u"), 0) from "_s);
        q.ident(m_shared->requireTable(u"SPOHYBY.DB"_s));
        q.where(db::SqlBuilder::equals(kEndingItem, {u"00001"_s, polozka}));
        return m_shared->scalar(q).toDouble();
    };
    // The rule to keep: the stock equals the starting quantity plus the sum of the signed
    // movements.
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 10.0 + movements(u"A1"_s));
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 11.0);

    // The received invoice now brings 3 units of A1; the issued invoice is gone.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SPFP.DB"_s), {u"Mnozstvi"_s, u"ZakladDPH"_s}, {3.0, 300.0},
        db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FP"_s, u"0001"_s, 1})));
    // The new total is 300 + 100; the costs of 30 are spread by it.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"CelkemOdepsat"_s}, {400.0},
                                          db::SqlBuilder::equals(kEndingKey, {u"FP"_s, u"0001"_s})));
    // The issue SV1 itself stays and still names the removed invoice FV0001.
    for (const QString& t : {u"SVFP.DB"_s, u"SVFH.DB"_s})
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(t),
                                              db::SqlBuilder::equals(kEndingKey, {u"FV"_s, u"0001"_s})));

    // Replacing the lines of every linked document needs full rights to stock documents.
    QStringList progress, errors;
    // Full rights for one of the two values of the flag are not enough: with the other reduced to
    // reading, the refresh is refused as a whole.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySkladoveOperace, false, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySkladoveOperace, true, data::RightRead);
    // Refused by an exception, not through the error list, which is for single documents.
    EXPECT_THROW(S().RefreshSklOpersFromInvoices(errors), dataset::ERefused);
    // The refusal comes before any replacing: SV1, whose invoice is gone, would otherwise have
    // lost its line already.
    EXPECT_EQ(Count(u"SKLOPERP.DB"_s, kEndingKey, {u"SV"_s, u"1"_s}), 1);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySkladoveOperace, true, data::RightFull);
    invoicing::TdmS::TSklOperRefreshProgress p;
    // Start is told the number of linked documents, here two: SP1 and SV1.
    p.Start = [&](int count, const QString& caption) { progress << u"%1 %2"_s.arg(caption).arg(count); };
    p.Step = [&](int done) { progress << QString::number(done); };
    p.Finish = [&] { progress << u"konec"_s; };
    S().RefreshSklOpersFromInvoices(errors, p);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(progress, (QStringList{u"Generování 2"_s, u"1"_s, u"2"_s, u"konec"_s}));
    // The receipt's lines come anew from the invoice, the costs spread over them.
    EXPECT_EQ(LinePrices(u"SP"_s, u"1"_s), (std::vector<double>{(300.0 + 30.0 * 300.0 / 400.0) / 3.0, 26.875}));
    EXPECT_EQ(Count(u"SKLOPERP.DB"_s, kEndingKey, {u"SP"_s, u"1"_s}), 2);
    // 3 * 107.5 + 4 * 26.875 = 430.
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, kEndingKey, {u"SP"_s, u"1"_s}).toDouble(), 430.0);
    // The issue without its invoice is left without lines or movements.
    EXPECT_EQ(Count(u"SKLOPERP.DB"_s, kEndingKey, {u"SV"_s, u"1"_s}), 0);
    EXPECT_EQ(Count(u"SPOHYBY.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"SV"_s, u"1"_s}), 0);
    // The header stays, with its item count brought down to 0.
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, kEndingKey, {u"SV"_s, u"1"_s}).toInt(), 0);
    // The stock counts every unit once.
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 13.0);
    EXPECT_DOUBLE_EQ(Stock(u"B'2"_s), 8.0);
    // The same rule as before the refresh: the old movements are gone and the new ones are counted
    // once.
    for (const QString& polozka : {u"A1"_s, u"B'2"_s})
        EXPECT_DOUBLE_EQ(Stock(polozka), (polozka == u"A1"_s ? 10.0 : 4.0) + movements(polozka));

    // A document whose lines cannot be made stays as it was and is listed.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SPFP.DB"_s), {u"ZaklJednVJedn"_s}, {0.0},
        db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FP"_s, u"0001"_s, 2})));
    const QStringList before = State();
    // Runs without progress callbacks this time; they are optional.
    S().RefreshSklOpersFromInvoices(errors);
    // The refusal is listed with the stock document and its invoice, and no exception is thrown.
    EXPECT_EQ(errors, QStringList{u"Doklad SP1 (faktura FP0001): Počet základních jednotek v jednotce řádku musí být "
                                  u"větší než nula. Pohyb nelze uložit."_s});
    EXPECT_EQ(State(), before);
    // The two former lines survive, so removing the old lines is undone together with the failed
    // making of the new ones.
    EXPECT_EQ(Count(u"SKLOPERP.DB"_s, kEndingKey, {u"SP"_s, u"1"_s}), 2);
}

TEST_P(InvoiceEnding, EndedAgainRepricesTheLinesItMade)
{
    // Two boxes of 12 take 24 units, more than the 4 in the starting stock.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Mnozstvi"_s}, {100.0},
                                          db::SqlBuilder::equals(kEndingItem, {u"00001"_s, u"B'2"_s})));
    AddInvoice(false, u"0001"_s, 300.0, 0.0,
               {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}, {2, u"B'2"_s, u"M"_s, 2.0, 100.0, true, {}, 0, 12.0}});
    ASSERT_TRUE(S().EndVydaneFakt());
    ASSERT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // Prices are per unit of the line, so B'2 costs 100 / 2 = 50 a box, not a share of it per
    // piece.
    ASSERT_EQ(LinePrices(u"SV"_s, u"1"_s), (std::vector<double>{100.0, 50.0}));
    // The invoice's prices change; ending again reprices the issue it made:
    // the base divided by the quantity, also for a line in boxes of 12.
    for (const auto& [klic, zaklad] : {std::pair{1, 300.0}, std::pair{2, 240.0}})
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"SVFP.DB"_s), {u"ZakladDPH"_s}, {zaklad},
            db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FV"_s, u"0001"_s, klic})));
    S().taVydaneFaktH.Refresh();
    ASSERT_TRUE(S().EndVydaneFakt());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), 1);
    // 300 / 2 and 240 / 2. Dividing by the 24 base units would give 10 for the second line.
    EXPECT_EQ(LinePrices(u"SV"_s, u"1"_s), (std::vector<double>{150.0, 120.0}));
    // 2 * 150 + 2 * 120.
    EXPECT_DOUBLE_EQ(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, kEndingKey, {u"SV"_s, u"1"_s}).toDouble(), 540.0);
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 8.0);
    // 100 - 2 * 12, taken once although the invoice was ended twice.
    EXPECT_DOUBLE_EQ(Stock(u"B'2"_s), 76.0);
}

// The items of a received invoice copied into the current issued invoice:
// warehouse, item, text, quantity, unit, unit price and VAT rate, in key
// order; the stock and the reservations stay as they were.
TEST_P(InvoiceEnding, ReceivedItemsLoadedIntoAnIssuedInvoice)
{
    AddInvoice(true, u"0001"_s, 300.0, 0.0,
               {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}, {2, u"L3"_s, u"L"_s, 1.5, 50.0, false}});
    // AddInvoice leaves the unit price and the VAT rate unset, and both are among the fields
    // copied.
    for (const auto& [klic, cena, sazba] : {std::tuple{1, 100.0, 19.0}, std::tuple{2, 33.33, 9.0}})
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"SPFP.DB"_s), {u"JednCena"_s, u"SazbaDPH"_s}, {cena, sazba},
            db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FP"_s, u"0001"_s, klic})));
    // An invoice without items, which becomes the current record and so the target of the copying.
    AddInvoice(false, u"0001"_s, 0.0, 0.0, {});
    // An invoice in the company's own currency keeps the prices as they are.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SVFH.DB"_s), {u"Mena"_s}, {S().GetFirmaMena()},
                                          db::SqlBuilder::equals(kEndingKey, {u"FV"_s, u"0001"_s})));
    S().taVydaneFaktH.Refresh();
    // The copying goes into the current issued invoice, and a refresh alone does not promise the
    // position.
    ASSERT_TRUE(S().taVydaneFaktH.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FV"_s, u"0001"_s})));
    const double stock = Stock(u"A1"_s);
    // The item L3 is copied although it is not written off to stock: the choice of items does not
    // depend on that flag.
    ASSERT_TRUE(S().LoadPrijateFaktItemsIntoVF(u"FP"_s, u"0001"_s));
    db::SqlBuilder q;
    const QStringList fields = {u"Sklad"_s,    u"PolozkaSkladu"_s, u"Text"_s,    u"Mnozstvi"_s,
                                u"Jednotka"_s, u"JednCena"_s,      u"SazbaDPH"_s};
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(m_shared->requireTable(u"SVFP.DB"_s));
    q.where(db::SqlBuilder::equals(kEndingKey, {u"FV"_s, u"0001"_s}));
    q.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
    QStringList rows;
    db::Statement st = m_shared->prepare(q);
    while (st.next()) {
        QStringList row;
        // Numbers turn into text without trailing zeros, so 2.0 is expected as 2.
        for (int i = 0; i < fields.size(); ++i)
            row << st.value(i).toString();
        rows << row.join(u'|');
    }
    EXPECT_EQ(rows, (QStringList{u"00001|A1|Položka A1|2|ks|100|19"_s, u"00001|L3|Položka L3|1.5|ks|33.33|9"_s}));
    EXPECT_EQ(Count(u"SREZERV.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), stock);
    // A received invoice without items adds nothing.
    ASSERT_TRUE(S().LoadPrijateFaktItemsIntoVF(u"FP"_s, u"0009"_s));
    EXPECT_EQ(Count(u"SVFP.DB"_s, kEndingKey, {u"FV"_s, u"0001"_s}), 2);
}

// A stock document typed into an invoice being edited: one that names
// another existing invoice is refused and cleared; a busy price list stops
// the change; one whose invoice is gone is loaded after the question.
TEST_P(InvoiceEnding, StockDocumentTypedIntoAnInvoice)
{
    AddInvoice(true, u"0001"_s, 300.0, 0.0,
               {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}, {2, u"B'2"_s, u"M"_s, 4.0, 100.0, true}});
    // Makes receipt SP1, which names FP0001 as its invoice.
    ASSERT_TRUE(S().EndPrijateFakt());
    ASSERT_EQ(Invoice(true, u"0001"_s, u"DokladSkladu"_s).toString(), u"SP1"_s);
    // An empty invoice, now the current record, into which the number is typed.
    AddInvoice(true, u"0002"_s, 0.0, 0.0, {});
    TFTable& h = S().taPrijateFaktH;
    dataset::TField* doklad = h.FieldByName(u"DokladSkladu"_s);
    m_boxes.shown.clear();
    h.Edit();
    // Setting the field sets off the check of the typed document at once, before the record is
    // posted.
    doklad->SetAsString(u"SP1"_s);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Přijaté faktury: Skladová operace SP1 má vazbu na fakturu FP0001. Položky "
                                         u"nebudou načteny."_s});
    EXPECT_TRUE(doklad->AsString().isEmpty());
    // Drops the edit so that the dataset can be refreshed and moved.
    h.Cancel();

    // The invoice it named is gone.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SPFH.DB"_s),
                                          db::SqlBuilder::equals(kEndingKey, {u"FP"_s, u"0001"_s})));
    h.Refresh();
    // After the refresh the position is set again, because the row of the other invoice has gone.
    ASSERT_TRUE(h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FP"_s, u"0002"_s})));
    // Nothing is loaded while the price list or a stock document holds an unsaved record.
    const std::pair<TFTable*, QString> busy[] = {
        {&S().taCenik,
         u"Přijaté faktury: V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s},
        {&S().taSklOperH,
         u"Přijaté faktury: Ve skladových operacích je rozpracovaný a neuložený záznam. Uložte záznam "
         u"ve skladových operacích a funkci opakujte."_s}};
    for (const auto& [table, message] : busy) {
        SCOPED_TRACE(table->TableName().toStdString());
        if (!table->Active())
            S().OpenTable(*table);
        // Any record will do: what counts is that the dataset is in edit state.
        table->First();
        table->Edit();
        m_boxes.shown.clear();
        h.Edit();
        // The change is stopped by an abort, which unwinds out of the assignment; the box has
        // already told the reason.
        EXPECT_THROW(doklad->SetAsString(u"SP1"_s), dataset::EAbort);
        // value returns an empty text for an index outside the list, so a missing message fails
        // the comparison and does not crash the test.
        EXPECT_EQ(m_boxes.shown.value(m_boxes.shown.size() - 1), message);
        // Both edits are dropped so that the next round has only its own table busy.
        table->Cancel();
        h.Cancel();
        EXPECT_EQ(Count(u"SPFP.DB"_s, kEndingKey, {u"FP"_s, u"0002"_s}), 0);
    }

    m_boxes.shown.clear();
    // The answer to the one question that loading asks.
    m_boxes.answers = {IDYES};
    h.Edit();
    doklad->SetAsString(u"SP1"_s);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Přijaté faktury: Vytvořit doklad podle zadaného dokladu ?"_s});
    // The items are in the database already, while the header is still being edited.
    EXPECT_EQ(Count(u"SPFP.DB"_s, kEndingKey, {u"FP"_s, u"0002"_s}), 2);
    // The receipt is tied to the new invoice in the same step, in place of the one removed.
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"Faktura"_s, kEndingKey, {u"SP"_s, u"1"_s}).toString(), u"FP0002"_s);
    h.Cancel();
}

namespace {

// The rows of a table that a condition selects, each as "field=value" text
// without the fields left out (keys, stamps, a server's row number), in the
// order given.
QStringList DumpRows(db::Database& database, const QString& table, const QStringList& leftOut,
                     const QStringList& keyFields, const QVariantList& keyValues, const QString& orderField)
{
    db::SqlBuilder q;
    // Selecting the whole row means that a column added to the table later is compared without a
    // change here.
    q.raw(u"select * from "_s).ident(database.requireTable(table)).where(db::SqlBuilder::equals(keyFields, keyValues));
    q.append(db::SqlBuilder::orderBy({orderField}, {false}));
    db::Statement st = database.prepare(q);
    QStringList out;
    while (st.next()) {
        QStringList row;
        // Names are matched whatever their case, since engines may report column names
        // differently.
        for (int i = 0; i < st.columnCount(); ++i)
            if (!leftOut.contains(st.columnName(i), Qt::CaseInsensitive))
                row << st.columnName(i) + u'=' + (st.isNull(i) ? u"<null>"_s : st.value(i).toString());
        // A null is written as its own word, so it differs from an empty text in the comparison.
        out << row.join(u'|');
    }
    return out;
}

// An invoice ended into stock writes its lines in bulk. The lines carry
// what the invoice gives them, the invoice items name their lines, and the
// movements and the price list end exactly as the one-by-one movement
// writer leaves them when it writes the same lines one at a time: each
// case runs that writer over the stored lines, from the price list as it
// stood before the ending, in a unit that is then undone, and compares.
TEST_P(InvoiceEnding, EndedLinesMoveTheStockAsTheOneByOneWriter)
{
    // Items with a stock and a stock price, so that the valuation counts.
    for (const auto& [polozka, mnozstvi, cena] : {std::tuple{u"A1"_s, 10.0, 80.0}, std::tuple{u"B'2"_s, 4.0, 20.0}})
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s),
                                              {u"Mnozstvi"_s, u"SkladovaCena"_s}, {mnozstvi, cena},
                                              db::SqlBuilder::equals(kEndingItem, {u"00001"_s, polozka})));
    const struct {
        bool received;
        QString rada;
        double odepsat, rozpustit;
        std::vector<TItem> items;
    } cases[] = {
        // A receipt: the costs spread over the lines, one line in boxes of 12.
        {true,
         u"SP"_s,
         300.0,
         30.0,
         {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true},
          {2, u"B'2"_s, u"M"_s, 3.0, 100.0, true, {}, 0, 12.0},
          {3, u"L3"_s, u"L"_s, 1.0, 50.0, false}}},
        // An issue beyond the stock of B'2: the invoice's goods leave
        // whatever the stock; the same item twice.
        {false,
         u"SV"_s,
         400.0,
         0.0,
         {{1, u"B'2"_s, u"M"_s, 30.0, 300.0, true},
          {2, u"A1"_s, u"Z"_s, 1.0, 100.0, true},
          {3, u"B'2"_s, u"M"_s, 2.0, 20.0, true}}},
    };
    const QStringList kItemFields = {u"Sklad"_s, u"PolozkaSkladu"_s};
    // The change stamp and the row number are left out because they differ between two writings of
    // the same content.
    const auto priceList = [&] {
        QStringList all;
        for (const QString& p : {u"A1"_s, u"B'2"_s})
            all += DumpRows(*m_shared, u"SCENIK.DB"_s, {u"Zmeneno"_s, u"rowid"_s}, kItemFields, {u"00001"_s, p},
                            u"Sklad"_s);
        return all;
    };
    // The cases build on each other: the issue starts from the stock the receipt left, 12 of A1
    // and 40 of B'2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rada.toStdString());
        // The price list as it stands before, to write the lines again from.
        std::vector<std::tuple<QString, QStringList, QVariantList>> before;
        for (const QString& p : {u"A1"_s, u"B'2"_s}) {
            db::SqlBuilder q;
            q.raw(u"select * from "_s).ident(m_shared->requireTable(u"SCENIK.DB"_s));
            q.where(db::SqlBuilder::equals(kItemFields, {u"00001"_s, p}));
            db::Statement st = m_shared->prepare(q);
            ASSERT_TRUE(st.next());
            QStringList names;
            QVariantList values;
            for (int i = 0; i < st.columnCount(); ++i)
                if (st.columnName(i).compare(u"rowid"_s, Qt::CaseInsensitive) != 0) {
                    names << st.columnName(i);
                    values << (st.isNull(i) ? QVariant() : st.value(i));
                }
            before.emplace_back(p, names, values);
        }
        // Both invoices may be called 0001 because their series differ.
        AddInvoice(c.received, u"0001"_s, c.odepsat, c.rozpustit, c.items);
        ASSERT_TRUE(c.received ? S().EndPrijateFakt() : S().EndVydaneFakt());
        ASSERT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
        const QVariantList doc = {c.rada, u"1"_s};

        // Every line as the invoice item gives it, and the item names it.
        db::SqlBuilder q;
        q.raw(u"select * from "_s)
            .ident(m_shared->requireTable(u"SKLOPERP.DB"_s))
            .where(db::SqlBuilder::equals(kEndingKey, doc));
        q.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
        std::vector<warehouse::TSklOperLineValues> lines;
        {
            db::Statement st = m_shared->prepare(q);
            // The block closes the reading statement before anything is written below.
            while (st.next())
                lines.push_back(warehouse::TSklOperLineValues::Read(
                    [&st](const QString& n) { return st.value(st.columnIndex(n)); }));
        }
        // Only the written-off items give lines, in the order of their keys, so the n-th line is
        // compared with the n-th of these.
        std::vector<TItem> moved;
        for (const TItem& i : c.items)
            if (i.odepsat)
                moved.push_back(i);
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(lines.size(), moved.size());
        double total = 0.0;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const TItem& i = moved[n];
            const warehouse::TSklOperLineValues& l = lines[n];
            SCOPED_TRACE(i.klic);
            // The receipt's B'2 line: (100 + 30 * 100 / 300) / 3, about 36.67 a box. The issue's
            // first line: 300 / 30 = 10.
            const double cena =
                c.received ? invoicing::TdmS::DistributedUnitPrice(i.zaklad, c.odepsat, c.rozpustit, i.mnozstvi)
                           : i.zaklad / i.mnozstvi;
            EXPECT_EQ(l.PolozkaSkladu, i.polozka);
            EXPECT_EQ(l.Text, u"Položka "_s + i.polozka);
            EXPECT_EQ(l.TypPolozky, i.typ);
            EXPECT_DOUBLE_EQ(l.Mnozstvi, i.mnozstvi);
            EXPECT_DOUBLE_EQ(l.ZaklJednVJedn, i.faktor);
            EXPECT_DOUBLE_EQ(l.JednCena, cena);
            // The signed quantity in base units: 3 boxes of 12 received give +36, 30 pieces issued
            // give -30.
            EXPECT_DOUBLE_EQ(l.AditMnozstvi, (c.received ? 1 : -1) * i.mnozstvi * i.faktor);
            EXPECT_EQ(l.Pohyb, c.received ? u"PRIJ"_s : u"VYD"_s);
            EXPECT_EQ(l.Prijem, c.received);
            EXPECT_TRUE(l.Odepisovat);
            EXPECT_FALSE(l.Uctovano);
            // The invoice item holds the key of the line made from it, which links the two
            // documents item by item.
            EXPECT_EQ(
                Value(c.received ? u"SPFP.DB"_s : u"SVFP.DB"_s, u"KlicSklad"_s,
                      {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {c.received ? u"FP"_s : u"FV"_s, u"0001"_s, i.klic})
                    .toInt(),
                l.Klic);
            total += cena * i.mnozstvi;
        }
        // The header total is the sum over the lines: 330 for the receipt, 420 for the issue. A
        // tolerance is needed because a third of 110 times 3 need not come back exactly.
        EXPECT_NEAR(Value(u"SKLOPERH.DB"_s, u"CelkemVlastni"_s, kEndingKey, doc).toDouble(), total, 1e-9);
        EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, kEndingKey, doc).toInt(), int(lines.size()));

        // The movements and the price list against the one-by-one writer.
        const QStringList kLeftOut = {u"Klic"_s, u"Zmeneno"_s, u"rowid"_s};
        const auto movements = [&] {
            // Sorting by the line's key pairs the movements of both writers, as their own keys
            // cannot.
            return DumpRows(*m_shared, u"SPOHYBY.DB"_s, kLeftOut, {u"DoklRada"_s, u"DoklCislo"_s}, doc, u"KlicPol"_s);
        };
        // Taken before the unit below replaces these rows.
        const QStringList bulk = movements() + priceList();
        QStringList oneByOne;
        {
            db::Transaction unit(*m_shared);
            // The movements go and the price list goes back together; leaving either in place
            // would count the same lines twice.
            m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SPOHYBY.DB"_s),
                                                  db::SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, doc)));
            for (const auto& [polozka, names, values] : before)
                m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), names, values,
                                                      db::SqlBuilder::equals(kItemFields, {u"00001"_s, polozka})));
            db::SqlBuilder hq;
            hq.raw(u"select * from "_s)
                .ident(m_shared->requireTable(u"SKLOPERH.DB"_s))
                .where(db::SqlBuilder::equals(kEndingKey, doc));
            db::Statement hst = m_shared->prepare(hq);
            ASSERT_TRUE(hst.next());
            warehouse::TSklOperHeaderValues h = warehouse::TSklOperHeaderValues::Read(
                [&hst](const QString& n) { return hst.value(hst.columnIndex(n)); });
            // Set by hand before the header goes to the writer; it is the agenda of the stock
            // document series.
            h.Agenda = u"SO"_s;
            // Written in key order, as the ending stored them. The order matters for the issue,
            // where B'2 comes twice and its second line starts from the price list the first one
            // left.
            for (const warehouse::TSklOperLineValues& l : lines) {
                QString error, warning;
                ASSERT_TRUE(S().WriteSklOperLinePohyby(h, l, error, warning)) << error.toStdString();
                EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
            }
            // Read inside the unit, while the rows of the one-by-one writer are still there.
            oneByOne = movements() + priceList();
            // Puts the ending's own rows back, on which the next case builds.
            unit.rollback();
        }
        // Fatal, since rows are then compared by the same index in both lists.
        ASSERT_EQ(bulk.size(), oneByOne.size());
        for (qsizetype r = 0; r < bulk.size(); ++r) {
            const QStringList a = bulk.at(r).split(u'|'), b = oneByOne.at(r).split(u'|');
            QStringList differences;
            // Runs to the longer of the two rows; beyond its end a list gives an empty text, so an
            // extra field shows as a difference.
            for (qsizetype f = 0; f < std::max(a.size(), b.size()); ++f)
                if (a.value(f) != b.value(f))
                    differences << a.value(f) + u" (one by one: "_s + b.value(f) + u')';
            EXPECT_TRUE(differences.isEmpty()) << r << ": " << differences.join(u", "_s).toStdString();
        }
        // One movement for each line, read after the rollback, so the ending's rows are back in
        // place.
        EXPECT_EQ(movements().size(), qsizetype(lines.size()));
    }
    // The issue went below the stock of B'2: 4 + 3 * 12 received, 32 issued.
    EXPECT_DOUBLE_EQ(Stock(u"B'2"_s), 8.0);
}

// A line refused halfway through the ending (its item held by another
// station) leaves nothing of the ending: no document, line, movement or
// stock change, and the series as it was; the holder is named.
TEST_P(InvoiceEnding, ItemHeldElsewhereHalfwayLeavesEverythingAsBefore)
{
    AddInvoice(true, u"0001"_s, 300.0, 0.0,
               {{1, u"A1"_s, u"Z"_s, 2.0, 200.0, true}, {2, u"B'2"_s, u"M"_s, 4.0, 100.0, true}});
    const QStringList before = State();
    // Kept apart because State has the row of series SV only.
    const QString series = Row(u"LDOKLADY.DB"_s, {u"Rada"_s}, {u"SP"_s}).join(u'|');
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // This time the locks go to the price list, not to the invoice, so the ending gets past its
    // start and meets the lock while moving stock.
    S().taCenik.SetRecordLocks(&mine);
    // Warehouse and item joined by a tab. B'2 is the second line, so A1 has its turn before the
    // refusal.
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tB'2"_s);
    ASSERT_TRUE(S().EndPrijateFakt());
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.at(0),
              u"Přijaté faktury: Nepodařilo se vytvořit skladovou příjemku z důvodu:\nZáznam je "
              u"blokován uživatelem : Novák. Operaci nelze provést.\nOpakujte ukončení dokladu "
              u"později."_s);
    EXPECT_EQ(State(), before);
    // The number drawn for the receipt is given back, so the repeated ending can use it.
    EXPECT_EQ(Row(u"LDOKLADY.DB"_s, {u"Rada"_s}, {u"SP"_s}).join(u'|'), series);
    EXPECT_FALSE(Invoice(true, u"0001"_s, u"Ukonceno"_s).toBool());
    // Nothing of this station's stays locked; once the other station lets
    // go, the ending goes through.
    EXPECT_EQ(mine.locks().size(), 1u);
    theirs.releaseAll();
    m_boxes.shown.clear();
    ASSERT_TRUE(S().EndPrijateFakt());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // 10 + 2 and 4 + 4: the failed attempt has added nothing of its own.
    EXPECT_DOUBLE_EQ(Stock(u"A1"_s), 12.0);
    EXPECT_DOUBLE_EQ(Stock(u"B'2"_s), 8.0);
    // The locks taken during a successful ending are released with it.
    EXPECT_TRUE(mine.locks().empty());
    // The lock object ends with this test, the dataset does not.
    S().taCenik.SetRecordLocks(nullptr);
}

}  // namespace
