/*
 * Runs the warehouse maintenance and the year-end closing on real tables and compares what they
 * leave with what entering the documents had given. Stock documents go in through the tables' own
 * rules, while orders and invoices are written as bare rows; direct SQL then spoils derived
 * columns before a run. A ProtocolItem set as the current maintenance item turns the run's
 * callbacks into step captions and finding lines. Tables are read back as text rows, so whole
 * states compare as strings. The message box handler, the series handler and the current item are
 * shared program-wide, so they are set before use and taken back afterwards.
 */
#include "warehouse/data/StockTestSupport.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::ScriptedBoxes;

// One text for a whole list makes a failed comparison print the rows under each other, and a
// missing or extra row shows up in the same comparison as a changed one.
std::string J(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// A maintenance item that records its protocol: each step's caption, then
// "caption: line" for its errors and critical errors.
class ProtocolItem : public admin::TUdrzbaItem {
public:
    // The callbacks capture this, so the item has to stay at its address while they can be called;
    // the tests keep it as a local and pass it by reference.
    ProtocolItem() : TUdrzbaItem(u"Firma"_s)
    {
        // The caption is remembered here because the end callback is not given one. The progress
        // callback uses it as well, to recognise the step that is to be cancelled.
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList&, const QStringList& errors, const QStringList& critical,
                           std::int64_t) {
            // A step is recorded when it ends, even without findings, so Steps holds finished
            // steps in the order they finished. A step that began and never ended would be missing
            // from it.
            Steps << m_caption;
            for (const QString& line : errors + critical)
                Lines << m_caption + u": "_s + line;
        };
        // Returning true asks the run to cancel. With CancelIn left empty the answer is false for
        // every step, so an ordinary run goes through to its end.
        OnStepProgress = [this](TUdrzbaItem&, const QString&, const QString&, int) {
            return !CancelIn.isEmpty() && m_caption == CancelIn;
        };
    }
    QStringList Steps, Lines;
    QString CancelIn;

protected:
    // The item brings no database and no rule modules of its own; the tests call the maintenance
    // on the fixture's warehouse module directly.
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    QString m_caption;
};

// The stock company with receipt and issue series of stock documents, their
// movement types and the opening-state type PSZ; the stock valuation on.
class WarehouseMaintenance : public test::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // A skipped or failed base setup may leave the modules uncreated, so nothing below may
        // touch them. TearDown still runs in that case, which is why it tests m_sklad and
        // m_previousBoxes before using them.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        // POC has document type N like PRI, so the year-end closing takes it as a receipt series.
        // VYD has type R and is refused there.
        for (const auto& [rada, typ] :
             {std::pair{u"PRI"_s, u"N"_s}, std::pair{u"VYD"_s, u"R"_s}, std::pair{u"POC"_s, u"N"_s}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
                   {rada, u"Řada "_s + rada, u"1"_s, u"SO"_s, typ});
        // PZ and PSZ are both receipts, but PSZ alone also has the opening-state flag. The
        // year-end test needs both, one to be refused and one to be accepted.
        const struct {
            const char* code;
            bool prijem, pocStav;
        } types[] = {{"PZ", true, false}, {"VZ", false, false}, {"PSZ", true, true}};
        for (const auto& t : types)
            Insert(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Prevod"_s, u"Ucet"_s},
                   {QString::fromLatin1(t.code), u"Typ "_s + QString::fromLatin1(t.code), t.pocStav, t.prijem, false,
                    u"131000"_s});
        SetVariant(test::TFirmaVariant::DoubleEntryB);
        // The handler answers the question for a document series without a window. It reads m_rada
        // at the moment of the call and returns false while that is empty. It captures the
        // fixture, so TearDown has to remove it.
        ledger::TdmL::SetSelectDoklRadaHandler(
            [this](const QString&, const QStringList&, const QStringList&, QString& rada) {
                rada = m_rada;
                return !rada.isEmpty();
            });
        for (TFTable* t : {&m_sklad->taSklOperH, &m_sklad->taSklOperP, &m_sklad->taPohyby}) {
            t->SetConfirmUsrPost(false);
            t->SetConfirmUsrDelete(false);
            if (!t->Active())
                m_sklad->OpenTable(*t);
        }
    }
    void TearDown() override
    {
        // The price list is detached first because it holds a plain pointer to m_mine. The other
        // station's locks then go before its connection, which they refer to, and all of it before
        // the base class takes down the shared database.
        if (m_sklad)
            m_sklad->taCenik.SetRecordLocks(nullptr);
        m_theirs.reset();
        m_mine.reset();
        m_station.reset();
        ledger::TdmL::SetSelectDoklRadaHandler({});
        if (m_previousBoxes)
            SetMsgBoxHandler(m_previousBoxes);
        StockTest::TearDown();
    }

    // Adds a header and returns its document name, such as VYD1. The series is stored in m_rada
    // before the append, since the handler takes it from there. The new header stays the current
    // record, and the lines that follow belong to it.
    QString NewDocument(const QString& rada, const QDate& datum)
    {
        m_rada = rada;
        TFTable& h = m_sklad->taSklOperH;
        h.Append();
        h.FieldByName(u"KdyUskutUP"_s)->SetValue(datum);
        h.Post();
        return h.FieldByName(u"DokladS"_s)->AsString();
    }
    // Adds one line of item Z1 in warehouse 00001. No document is named here, so NewDocument has
    // to come first. Quantity and price are both per the given unit: 1 bal at 1320 is 12 pieces at
    // 110 each.
    void AddLine(double mnozstvi, double cena, const QString& jednotka = u"ks"_s)
    {
        TFTable& p = m_sklad->taSklOperP;
        p.Append();
        p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
        p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
        p.FieldByName(u"Jednotka"_s)->SetValue(jednotka);
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        p.FieldByName(u"JednCena"_s)->SetAsFloat(cena);
        try {
            p.Post();
        } catch (const std::exception& e) {
            // A refused line is cancelled so that the table does not stay in insert state for the
            // next call. The failure is not fatal: the test goes on and the output shows the error
            // with the message boxes seen so far.
            p.Cancel();
            ADD_FAILURE() << e.what() << J(m_boxes.shown);
        }
    }
    // Receipts and issues of Z1 through the documents' own rules.
    void EnterDocuments()
    {
        // Traced in pieces, the stock goes 10, then 22 after the box of 12, 18 after the issue of
        // 4, 23 after the receipt of 5 and 20 after the issue of 3. That makes four documents,
        // PRI1, VYD1, PRI2 and VYD2, with five movements.
        NewDocument(u"PRI"_s, D(1));
        AddLine(10, 100);
        AddLine(1, 1320, u"bal"_s);
        NewDocument(u"VYD"_s, D(5));
        AddLine(4, 150);
        NewDocument(u"PRI"_s, D(20));
        AddLine(5, 130);
        NewDocument(u"VYD"_s, D(25));
        AddLine(3, 160);
    }
    // Reads the named columns of a whole table as lines joined by bars, ordered by the given
    // columns. A fixed order is needed because the rows are compared as text and a select without
    // one promises none.
    QStringList Rows(const QString& table, const QStringList& fields, const QStringList& order)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(m_shared->requireTable(table));
        // One false for each column means ascending order; the vector has to be as long as the
        // list of columns.
        q.append(db::SqlBuilder::orderBy(order, std::vector<bool>(order.size(), false)));
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList row;
            // NULL is shown as a dash, so it can be told from an empty text or a zero in the
            // comparison.
            for (int i = 0; i < st.columnCount(); ++i)
                row << (st.isNull(i) ? u"-"_s : st.value(i).toString());
            rows << row.join(u'|');
        }
        return rows;
    }
    // The stock items Z1 of both warehouses.
    QStringList Cenik()
    {
        // Blokace, Rezervace and Objednano have to stay the last three columns: the rebuild test
        // cuts off their six characters "|0|0|0" and appends the expected sums.
        return Rows(
                   u"SCENIK.DB"_s,
                   {u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s, u"SkladovaCena"_s, u"DatPosNakupu"_s,
                    u"DatPosProdeje"_s, u"DatPosPohybu"_s, u"Prepocet"_s, u"Blokace"_s, u"Rezervace"_s, u"Objednano"_s},
                   {u"Sklad"_s, u"PolozkaSkladu"_s})
            .filter(u"|Z1|"_s);
    }
    QStringList Pohyby()
    {
        return Rows(u"SPOHYBY.DB"_s,
                    {u"DoklRada"_s, u"DoklCislo"_s, u"KlicPol"_s, u"Doklad"_s, u"Agenda"_s, u"Datum"_s, u"TypPohybu"_s,
                     u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s, u"JednotkovaCena"_s, u"ZaklJednVJedn"_s,
                     u"SmerToku"_s, u"AditMnozstvi"_s, u"SkladovaCena"_s, u"AktStavSkl"_s},
                    {u"DoklRada"_s, u"DoklCislo"_s, u"KlicPol"_s});
    }
    QStringList Headers()
    {
        // Ordering by series before number puts POC before PRI and VYD, which the year-end test
        // relies on when it looks at the first header.
        return Rows(u"SKLOPERH.DB"_s,
                    {u"DokladS"_s, u"KdyUskutUP"_s, u"PocetPolozek"_s, u"CelkemVlastni"_s, u"Uctovano"_s, u"Text"_s},
                    {u"DoklSRada"_s, u"DoklSCislo"_s});
    }
    QStringList Rezervace()
    {
        return Rows(u"SREZERV.DB"_s,
                    {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s, u"Sklad"_s, u"PolozkaSkladu"_s,
                     u"DatumRezervace"_s, u"Mnozstvi"_s, u"AditMnozstvi"_s, u"SmerToku"_s, u"Typ"_s, u"FirmaNazev"_s},
                    {u"Agenda"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KlicPol"_s});
    }
    // The state compared before and after a run. Orders and invoices themselves are not part of
    // it, so a test that expects orders to stay has to read them in addition.
    QStringList Everything() { return Cenik() + Pohyby() + Headers() + Rezervace(); }
    // An order reserving (or ordering) Z1 and an open issued invoice
    // blocking it, written as stored rows.
    void AddOrder(const QString& cislo, const QDate& datum, const QString& typ, double mnozstvi, double dodano)
    {
        // The rows bypass the order rules, so no sums or reservation rows arise until a
        // maintenance run counts them. What is left to deliver is mnozstvi less dodano, for
        // example 5 - 2 = 3.
        Insert(u"SOBJH.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"TypDokladu"_s, u"Datum"_s,
                u"Rezervovat"_s, u"PocetPolozek"_s, u"FirmaNazev"_s, u"Stav"_s},
               {u"OB"_s, cislo, u"OB"_s + cislo, u"O"_s, typ, datum, true, 1, u"Odběratel s.r.o."_s, u"C"_s});
        Insert(
            u"SOBJP.DB"_s,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"KlicSklad"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s,
             u"Dodano"_s, u"Jednotka"_s, u"ZaklJednVJedn"_s, u"JednCena"_s, u"Rezervovat"_s, u"Stav"_s},
            {u"OB"_s, cislo, 1, 1, u"00001"_s, u"Z1"_s, mnozstvi, dodano, u"ks"_s, 1.0, 90.0, true, u"C"_s});
    }
    void AddInvoice(const QString& cislo, const QString& typ, bool ukonceno, double mnozstvi)
    {
        // Every invoice is dated 3 March and has one line in boxes of 12, so mnozstvi 2 blocks 24
        // pieces. The line's KlicSklad is 7 while its Klic is 1, and the expected reservation row
        // carries the 7, which shows which of the two keys is used.
        Insert(
            u"SVFH.DB"_s,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"TypDokladu"_s, u"KdyVyhotUD"_s,
             u"KdyUskutUP"_s, u"Ukonceno"_s, u"PocetPolozek"_s, u"FirmaNazev"_s, u"Mena"_s},
            {u"FV"_s, cislo, u"FV"_s + cislo, u"VF"_s, typ, D(3), D(3), ukonceno, 1, u"Odběratel s.r.o."_s, u"CZK"_s});
        Insert(u"SVFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"KlicSklad"_s, u"Sklad"_s, u"PolozkaSkladu"_s,
                u"Mnozstvi"_s, u"Jednotka"_s, u"ZaklJednVJedn"_s, u"JednCena"_s, u"Odepsat"_s},
               {u"FV"_s, cislo, 1, 7, u"00001"_s, u"Z1"_s, mnozstvi, u"bal"_s, 12.0, 1500.0, true});
    }
    QStringList RunMaintenance(ProtocolItem& item)
    {
        // The run finds its protocol through this global pointer. It is cleared afterwards because
        // the item is a local of the calling test and would otherwise be pointed to after its end.
        admin::SetCurrentUdrzbaItem(&item);
        m_sklad->RunMaintenance();
        admin::SetCurrentUdrzbaItem(nullptr);
        return item.Steps;
    }
    double SumOfMovements()
    {
        // The signed quantities of Z1 in warehouse 00001 added up; receipts count as plus and
        // issues as minus, so the sum has to equal the stock in the price list.
        return m_shared->sum(m_shared->requireTable(u"SPOHYBY.DB"_s), u"AditMnozstvi"_s,
                             db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s}));
    }
    void HoldZ1ByAnotherStation()
    {
        // The lock table has to exist before either side works with locks. The foreign lock is
        // taken over a second connection under another owner, with the key written as warehouse,
        // tab, item number.
        db::RecordLocks::ensureLockTable(*m_shared);
        m_station = OtherStation();
        m_theirs = std::make_unique<db::RecordLocks>(*m_station, db::LockOwner{u"Novák"_s, u"ST2"_s, 2});
        m_theirs->acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tZ1"_s);
        m_mine = std::make_unique<db::RecordLocks>(*m_shared, db::LockOwner{u"Já"_s, u"ST1"_s, 1});
        // From here on the price list respects record locks, so a change to Z1 meets the other
        // station's lock. Tests that go on working with Z1 have to detach this again.
        m_sklad->taCenik.SetRecordLocks(m_mine.get());
    }

    ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    QString m_rada;
    std::unique_ptr<db::Database> m_station;
    std::unique_ptr<db::RecordLocks> m_theirs, m_mine;
};
PELORN_DATA_BOTH_ENGINES(WarehouseMaintenance);

// The order matters: sums are zeroed before they are counted anew, and the movements are generated
// before the stock and the price are recounted from them.
const QStringList kRebuildSteps = {u"Inicializace údržby skladu"_s,
                                   u"Nulování součtů blokací a rezervací a objednávek"_s,
                                   u"Nápočet blokovaných položek ve vydaných fakturách"_s,
                                   u"Nápočet položek do hlaviček skladových operací"_s,
                                   u"Generování pohybů ze skladových operací"_s,
                                   u"Přepočet stavu skladu z pohybů"_s,
                                   u"Přepočet skladové ceny"_s,
                                   u"Nápočet položek do hlaviček objednávek"_s};

// The derived data damaged by hand come back exactly as entering the
// documents gave them; the reservation rows and the committed sums come
// from the open orders and invoices.
TEST_P(WarehouseMaintenance, RebuildRestoresDerivedState)
{
    // The state is kept before the orders and invoices are added, so it holds what the stock
    // documents alone gave, with zeros in the three committed sums.
    EnterDocuments();
    const QStringList cenik = Cenik(), pohyby = Pohyby(), headers = Headers();
    ASSERT_EQ(pohyby.size(), 5) << J(pohyby);
    AddOrder(u"1"_s, D(2), u"O"_s, 5, 2);  // 3 reserved for a customer
    AddOrder(u"2"_s, D(2), u"V"_s, 4, 0);  // 4 ordered from a supplier
    AddInvoice(u"1"_s, u"F"_s, false, 2);  // 2 boxes of 12 blocked
    AddInvoice(u"2"_s, u"F"_s, true, 1);   // ended: blocks nothing
    AddInvoice(u"3"_s, u"Z"_s, false, 1);  // an advance invoice: nothing

    const QString cenikTable = m_shared->requireTable(u"SCENIK.DB"_s);
    // The update has no condition and so spoils the items of both warehouses. The item in 00002
    // has no movements and must come back to zero, not merely be left alone.
    m_shared->exec(db::SqlBuilder::update(
        cenikTable, {u"Mnozstvi"_s, u"SkladovaCena"_s, u"Blokace"_s, u"Rezervace"_s, u"Objednano"_s, u"DatPosNakupu"_s},
        {99.0, 1.0, 5.0, 5.0, 5.0, QVariant(QMetaType::fromType<QDate>())}));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERH.DB"_s),
                                          {u"PocetPolozek"_s, u"CelkemVlastni"_s}, {0, 0.0}));
    // Both issue movements go missing, so a recount from the movements that are left would give 27
    // instead of 20. The run has to generate them again from the documents first.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SPOHYBY.DB"_s),
                                          db::SqlBuilder::equals({u"DoklRada"_s}, {u"VYD"_s})));
    // A reservation of 50 pieces for a document that does not exist. It has to disappear, which
    // shows that the reservation rows are built anew and not just added to.
    Insert(u"SREZERV.DB"_s,
           {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s,
            u"AditMnozstvi"_s, u"SmerToku"_s},
           {900, u"00001"_s, u"Z1"_s, u"XX"_s, u"1"_s, u"O"_s, 1, 50.0, -1});

    ProtocolItem item;
    item.Options.ModuleS = true;
    const QStringList steps = RunMaintenance(item);
    // Only the first eight steps are compared, since further ones may follow the rebuild; the
    // closing step is checked separately as the last.
    EXPECT_EQ(J(steps.mid(0, kRebuildSteps.size())), J(kRebuildSteps)) << J(item.Lines);
    EXPECT_EQ(steps.last(), u"Ukončení údržby skladu"_s);
    EXPECT_EQ(J(Pohyby()), J(pohyby));
    EXPECT_EQ(J(Headers()), J(headers));
    QStringList expected = cenik;
    ASSERT_EQ(expected.size(), 2) << J(cenik);
    // Blocked are 2 boxes of 12, so 24; reserved 5 - 2 = 3; ordered 4 - 0 = 4. The ended invoice
    // and the advance invoice add nothing, else the first number would be 36 or more.
    expected[0] = expected[0].chopped(6) + u"|24|3|4"_s;
    expected[1] = expected[1].chopped(6) + u"|0|0|0"_s;
    EXPECT_EQ(J(Cenik()), J(expected));
    // The rows are ordered by agenda, so the orders stand before the invoice. The eighth value is
    // in the document's unit and the ninth in pieces: 2 boxes give 2 and 24. Goods on order have
    // direction 1, reserved and blocked goods -1.
    EXPECT_EQ(J(Rezervace()), J({u"OB|1|O|1|00001|Z1|2008-03-02|3|3|-1|R|Odběratel s.r.o."_s,
                                 u"OB|2|O|1|00001|Z1|2008-03-02|4|4|1|O|Odběratel s.r.o."_s,
                                 u"FV|1|VF|7|00001|Z1|2008-03-03|2|24|-1|B|Odběratel s.r.o."_s}));
    // A second run changes nothing.
    const QStringList once = Everything();
    ProtocolItem again;
    RunMaintenance(again);
    EXPECT_EQ(J(Everything()), J(once));
    // The rebuilt movements have keys of their own, counted on from the
    // first their generator gave; the generator then stands after the
    // last, so the next movement follows it.
    const QString pohybyTable = db::quoteIdentifier(m_shared->requireTable(u"SPOHYBY.DB"_s));
    // The number of distinct keys has to equal the number of movements, so no key is used twice.
    // The generator has to continue at the highest key plus one, or the next movement entered
    // would collide with a rebuilt one or leave a gap.
    const int last = m_shared->scalar(u"select max(\"Klic\") from "_s + pohybyTable).toInt();
    EXPECT_EQ(m_shared->scalar(u"select count(distinct \"Klic\") from "_s + pohybyTable).toInt(), pohyby.size());
    ASSERT_TRUE(data::dmLsys);
    EXPECT_EQ(data::dmLsys->KeyGenNext(m_sklad->taPohyby.TableName()), last + 1);
}

// A cancel while the movements are generated leaves every table as it was
// before the run, and the protocol says so.
TEST_P(WarehouseMaintenance, CancelLeavesEverythingAsItWas)
{
    EnterDocuments();
    AddOrder(u"1"_s, D(2), u"O"_s, 5, 2);
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SPOHYBY.DB"_s),
                                          db::SqlBuilder::equals({u"DoklRada"_s}, {u"VYD"_s})));
    // With two movements missing and the quantity at 77, a finished rebuild would visibly change
    // the tables. Without such damage an unchanged state would prove nothing.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Mnozstvi"_s}, {77.0}));
    const QStringList before = Everything();
    ProtocolItem item;
    // This step is the fifth, so the sums have already been zeroed and the headers counted when
    // the cancel comes. Their changes have to be undone as well.
    item.CancelIn = u"Generování pohybů ze skladových operací"_s;
    const QStringList steps = RunMaintenance(item);
    EXPECT_EQ(J(Everything()), J(before));
    EXPECT_TRUE(
        item.Lines.contains(u"Generování pohybů ze skladových operací: Přestavba skladových údajů nebyla "
                            u"dokončena, všechny tabulky skladu zůstaly beze změny."_s))
        << J(item.Lines);
    EXPECT_FALSE(steps.contains(u"Přepočet skladové ceny"_s));
    EXPECT_EQ(steps.last(), u"Ukončení údržby skladu"_s);
}

// Only this station works on the data while the maintenance runs: with
// another station in, nothing is done and the protocol says why; alone, the
// run holds the data so that no station can come in meanwhile.
TEST_P(WarehouseMaintenance, RunsOnlyWhileNoOtherStationUsesTheData)
{
    EnterDocuments();
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Mnozstvi"_s}, {77.0}));
    const QStringList before = Everything();
    // The open connection alone stands for the other station; it does not have to lock or change
    // anything for the run to be refused.
    m_station = OtherStation();
    ProtocolItem refused;
    const QStringList steps = RunMaintenance(refused);
    EXPECT_EQ(J(Everything()), J(before));
    // A refused run stops within its first step and does not even reach the closing step, unlike a
    // cancelled one.
    EXPECT_EQ(steps, QStringList{u"Inicializace údržby skladu"_s});
    ASSERT_EQ(refused.Lines.size(), 1) << J(refused.Lines);
    EXPECT_TRUE(
        refused.Lines[0].startsWith(u"Inicializace údržby skladu: Údržbu skladu a faktur nelze provést: s "
                                    u"daty firmy právě pracuje jiný uživatel nebo program ("_s))
        << J(refused.Lines);
    // A refusal must not leave tables in batch mode, as they are used normally afterwards. Three
    // tables are taken as a sample.
    for (TFTable* t : {&m_sklad->taVydaneFaktH, &m_sklad->taPrijateFaktP, &m_sklad->taCenik})
        EXPECT_FALSE(t->InBatch()) << t->TableName().toStdString();
    m_station.reset();

    ProtocolItem item;
    bool otherCameIn = true;
    // The handler is wrapped, not replaced. The capture copies the old one before the assignment
    // overwrites it, so the captions are still recorded.
    item.OnStepBegin = [&, recordStep = item.OnStepBegin](admin::TUdrzbaItem& i, const QString& caption) {
        recordStep(i, caption);
        // The attempt is made in the middle of the rebuild. If the connection were let in, no
        // exception would come, otherCameIn would stay true and the test would fail.
        if (caption == u"Přepočet stavu skladu z pohybů"_s) {
            try {
                OtherStation();
            } catch (const db::EngineError&) {
                otherCameIn = false;
            }
        }
    };
    RunMaintenance(item);
    EXPECT_TRUE(item.Lines.isEmpty()) << J(item.Lines);
    EXPECT_FALSE(otherCameIn);
    EXPECT_NE(Item(u"Mnozstvi"_s), 77.0);
    // Released at the end.
    EXPECT_NO_THROW(m_station = OtherStation());
}

// Items whose movements all lie before 2 January 1990 get no dates; an item
// without movements gets nothing in stock.
TEST_P(WarehouseMaintenance, OldMovementsGiveNoDates)
{
    NewDocument(u"PRI"_s, QDate(1990, 1, 1));
    AddLine(10, 100);
    ProtocolItem item;
    RunMaintenance(item);
    // The old receipt still counts in full, with quantity 10 and price 100; just the three dates
    // stay NULL, shown as dashes. The item in 00002 gets zeros.
    EXPECT_EQ(J(Cenik()), J({u"00001|Z1|10|100|-|-|-|0|0|0|0"_s, u"00002|Z1|0|0|-|-|-|0|0|0|0"_s})) << J(item.Lines);
}

TEST(WarehousePostedState, ChangesOfPostingDocuments)
{
    const QDate d1(2008, 3, 1), d2(2008, 3, 2), d3(2008, 3, 3);
    // Each case gives the posting document and date of the lines and the expected state of the
    // header. One document gives A with its name, X and Y together give P with no name, and lines
    // without a document give N, with the line's date ignored.
    struct Case {
        std::vector<std::pair<QString, QDate>> lines;
        QString uctovano, doklad;
        QDate datum;
    } cases[] = {
        {{{u"X"_s, d1}, {u"X"_s, d2}, {u"Y"_s, d3}}, u"P"_s, QString(), d3},
        {{{u"X"_s, d1}}, u"A"_s, u"X"_s, d1},
        {{{u"X"_s, d1}, {u"X"_s, d2}}, u"A"_s, u"X"_s, d2},
        {{{u"X"_s, d1}, {u"Y"_s, d2}, {u"X"_s, d3}}, u"P"_s, QString(), d3},
        {{{QString(), d1}}, u"N"_s, QString(), QDate()},
        {{}, u"N"_s, QString(), QDate()},
    };
    for (const Case& c : cases) {
        // In the cases with a posted line the expected date is the last one: X on the 1st and X on
        // the 2nd give the 2nd. The function needs no module or database, hence a plain test.
        const TdmSSklad::TSPostedState s = TdmSSklad::SklOperPostedState(c.lines);
        EXPECT_EQ(s.Uctovano, c.uctovano);
        EXPECT_EQ(s.DokladUctA, c.doklad);
        EXPECT_EQ(s.DatumUctA, c.datum);
    }
}

// The checks list every movement after which the stock fell below zero,
// prefixed with its date, document, warehouse and item.
TEST_P(WarehouseMaintenance, ChecksListNegativeMovements)
{
    // Selling into minus has to be allowed, or the issue of 4 from an empty stock could not be
    // entered. It leaves the stock at -4.
    SetSklPar({u"MinusProdej"_s}, {true});
    NewDocument(u"VYD"_s, D(2));
    AddLine(4, 150);
    ProtocolItem item;
    item.Options.CheckRecords = true;
    const QStringList steps = RunMaintenance(item);
    const QStringList checks = {u"Kontroly objednávek"_s, u"Kontroly skladových operací"_s,
                                u"Kontroly vydaných faktur"_s, u"Kontroly přijatých faktur"_s,
                                u"Kontroly pohybů do mínusu"_s};
    // The position of the first check is looked up because the rebuild steps come before it; the
    // five checks then have to follow each other without a gap.
    const qsizetype first = steps.indexOf(checks.first());
    ASSERT_GE(first, 0) << J(steps);
    EXPECT_EQ(J(steps.mid(first, checks.size())), J(checks));
    EXPECT_TRUE(item.Lines.contains(
        u"Kontroly pohybů do mínusu: 2.3.2008 VYD1 00001 Z1: Pohybem klesl stav skladu do mínusu"_s))
        << J(item.Lines);
}

// With the record checks the recount of the stock checks the price list:
// each finding once, named by the item's warehouse and number; without the
// checks the price list is not examined.
TEST_P(WarehouseMaintenance, ChecksOfThePriceList)
{
    NewDocument(u"PRI"_s, D(2));
    AddLine(4, 150);
    // The invalid type is written by SQL, past the rules that would refuse it. It is set for the
    // item in warehouse 00001 alone.
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"TypPolozky"_s}, {u"Q"_s},
                               db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"Z1"_s})));
    const QString finding =
        u"Přepočet stavu skladu z pohybů: Ceník sklad: 00001  položka: Z1: Položka skladu může "
        u"být pouze Z, V, M, P, O, L, S, N. Změňte zkratku položky skladu."_s;
    // The run without checks comes first and on the same data, so the finding in the second run
    // also shows that the first did not alter the type.
    for (const bool checkRecords : {false, true}) {
        SCOPED_TRACE(checkRecords ? "checked" : "not checked");
        ProtocolItem item;
        item.Options.CheckRecords = checkRecords;
        const QStringList steps = RunMaintenance(item);
        ASSERT_TRUE(steps.contains(u"Přepočet stavu skladu z pohybů"_s)) << J(steps);
        EXPECT_EQ(item.Lines.count(finding), checkRecords ? 1 : 0) << J(item.Lines);
        // Counts lines by a part of their text. The exact finding might be there once next to
        // another finding for the same item; counting by the item's prefix rules that out.
        const auto linesOf = [&item](const QString& text) {
            return std::count_if(item.Lines.begin(), item.Lines.end(),
                                 [&text](const QString& line) { return line.contains(text); });
        };
        EXPECT_EQ(linesOf(u"Ceník sklad: 00001  položka: Z1: "_s), checkRecords ? 1 : 0) << J(item.Lines);
        if (!checkRecords) {
            EXPECT_EQ(linesOf(u"Ceník sklad: "_s), 0) << J(item.Lines);
        }
    }
}

// Orders and invoices are checked in maintenance as the stock documents
// are: a finding carries its document; an order its rules refuse to store
// ends its step with a critical error, and the other steps still run.
TEST_P(WarehouseMaintenance, ChecksOfOrdersAndInvoices)
{
    SetSklPar({u"MinusProdej"_s}, {true});
    NewDocument(u"VYD"_s, D(2));
    AddLine(4, 150);
    AddOrder(u"1"_s, D(2), u"O"_s, 5, 2);
    // A letter in a field that takes digits only makes the order's own rules refuse it when the
    // maintenance stores it again.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJH.DB"_s), {u"VarSym"_s}, {u"12A"_s}));
    AddInvoice(u"1"_s, u"F"_s, false, 2);
    ProtocolItem item;
    item.Options.CheckRecords = true;
    const QStringList steps = RunMaintenance(item);
    const QString orderError = u"Kontroly objednávek: OB1: Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s;
    EXPECT_TRUE(item.Lines.contains(orderError)) << J(item.Lines);
    EXPECT_TRUE(steps.contains(u"Kontroly vydaných faktur"_s)) << J(steps);
    EXPECT_TRUE(item.Lines.contains(
        u"Kontroly pohybů do mínusu: 2.3.2008 VYD1 00001 Z1: Pohybem klesl stav skladu do mínusu"_s))
        << J(item.Lines);
    EXPECT_EQ(steps.last(), u"Ukončení údržby skladu"_s);
}

// The documents stored again by the record checks show no list of
// discrepancies in the middle of the step (their findings are in the
// protocol); the list the windows had installed is theirs again afterwards.
TEST_P(WarehouseMaintenance, ChecksShowNoListOfDiscrepancies)
{
    NewDocument(u"VYD"_s, D(2));
    AddLine(4, 150);
    AddOrder(u"1"_s, D(2), u"O"_s, 5, 2);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJH.DB"_s), {u"VarSym"_s}, {u"12A"_s}));
    AddInvoice(u"1"_s, u"F"_s, false, 2);
    test::RecordingDiscrepancies shown;
    // The recorder stands in for the windows' list. It is a local, so the previous view has to be
    // put back before the test ends.
    data::TErrorWarningListView* previous = data::SetErrorWarningListView(&shown);
    ProtocolItem item;
    item.Options.CheckRecords = true;
    const QStringList steps = RunMaintenance(item);
    // Checked before the previous view is restored: the run may set the list aside while it works,
    // but has to put the same one back.
    EXPECT_EQ(data::ErrorWarningListView(), &shown);
    data::SetErrorWarningListView(previous);
    EXPECT_TRUE(shown.titles.isEmpty()) << J(shown.titles) << J(shown.lines);
    EXPECT_TRUE(steps.contains(u"Kontroly vydaných faktur"_s)) << J(steps);
    EXPECT_TRUE(
        item.Lines.contains(u"Kontroly objednávek: OB1: Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s))
        << J(item.Lines);
}

// A document whose own checks refuse its re-store is named in the
// protocol in Czech, not by the platform's text of a silent abort.
TEST_P(WarehouseMaintenance, ARefusedReStoreIsToldInCzech)
{
    AddOrder(u"1"_s, D(2), u"O"_s, 5, 2);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJH.DB"_s), {u"VarSym"_s}, {u"12A"_s}));
    ProtocolItem item;
    item.Options.CheckRecords = true;
    RunMaintenance(item);
    // An abort without a message of its own would bring the platform's English text into the
    // protocol; the Czech sentence has to stand in its place.
    EXPECT_TRUE(item.Lines.filter(u"Operation aborted"_s).isEmpty()) << J(item.Lines);
    EXPECT_TRUE(item.Lines.contains(u"Kontroly objednávek: Záznam nelze uložit, kontroly záznamu uložení odmítly."_s))
        << J(item.Lines);
}

// The movements rebuilt from a line posted continuously carry its posting
// document and date only under stock method "A" in double-entry books;
// otherwise no movement is marked posted.
TEST_P(WarehouseMaintenance, RebuiltMovementsKeepTheLinesPostingOnlyUnderMethodA)
{
    NewDocument(u"PRI"_s, D(1));
    AddLine(10, 100);
    AddLine(2, 110);
    // Only the line with quantity 10 is marked as posted. The line with quantity 2 stays unposted
    // and shows that the mark is taken from each line and not from the document.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERP.DB"_s),
                                          {u"Uctovano"_s, u"DokladUctA"_s, u"DatumUctA"_s}, {true, u"ID7"_s, D(3)},
                                          db::SqlBuilder::equals({u"Mnozstvi"_s}, {10.0})));
    const struct {
        test::TFirmaVariant variant;
        QStringList movements;  // quantity|Zauctovano|DokladUct|DatumUctA
    } cases[] = {
        {test::TFirmaVariant::DoubleEntryA, {u"10|1|ID7|2008-03-03"_s, u"2|0|-|-"_s}},
        {test::TFirmaVariant::DoubleEntryB, {u"10|0|-|-"_s, u"2|0|-|-"_s}},
        {test::TFirmaVariant::SingleEntry, {u"10|0|-|-"_s, u"2|0|-|-"_s}},
    };
    // The variants run one after another on the same documents. Method A comes first, so the later
    // runs also have to drop the marks that it left on the movement of 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.variant));
        SetVariant(c.variant);
        ProtocolItem item;
        RunMaintenance(item);
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Mnozstvi"_s, u"Zauctovano"_s, u"DokladUct"_s, u"DatumUctA"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"SPOHYBY.DB"_s));
        // True means descending, so the movement of 10 comes before that of 2, as the expected
        // rows are written.
        q.append(db::SqlBuilder::orderBy({u"Mnozstvi"_s}, {true}));
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next())
            rows << QStringList{QString::number(st.real(0)), QString::number(int(st.boolean(1))),
                                st.isNull(2) || st.text(2).isEmpty() ? u"-"_s : st.text(2),
                                st.isNull(3) ? u"-"_s : st.value(3).toDate().toString(Qt::ISODate)}
                        .join(u'|');
        EXPECT_EQ(J(rows), J(c.movements)) << J(item.Lines);
    }
}

// A finding of an order's item names the order and the item's place among
// its items.
TEST_P(WarehouseMaintenance, ItemFindingsNameTheirDocumentAndPlace)
{
    AddOrder(u"1"_s, D(2), u"O"_s, 5, 2);
    // The second item has a bar code that the price list does not know. AddOrder writes no bar
    // code to the first item, so a finding for place 1 would mean that the place is counted
    // wrongly.
    Insert(u"SOBJP.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"KlicSklad"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"CarovyKod"_s,
            u"Mnozstvi"_s, u"Dodano"_s, u"Jednotka"_s, u"ZaklJednVJedn"_s, u"JednCena"_s, u"Rezervovat"_s, u"Stav"_s},
           {u"OB"_s, u"1"_s, 2, 2, u"00001"_s, u"Z1"_s, u"999"_s, 1.0, 0.0, u"ks"_s, 1.0, 90.0, false, u"N"_s});
    ProtocolItem item;
    item.Options.CheckRecords = true;
    RunMaintenance(item);
    EXPECT_TRUE(
        item.Lines.contains(u"Kontroly objednávek: OB1 položka(2): Čárový kód není v ceníku nebo neexistuje "
                            u"sklad. Opravte čárový kód, sklad nebo zadejte čárový kód do ceníku."_s))
        << J(item.Lines);
    EXPECT_TRUE(item.Lines.filter(u"položka(1)"_s).isEmpty()) << J(item.Lines);
}

// Maintenance re-stores the documents of every period: a stock document
// and an order dated before the processed period are checked like the
// others, none refused for its date, and the ledger's period check is back
// on afterwards.
TEST_P(WarehouseMaintenance, DocumentsBeforeTheProcessedPeriodAreChecked)
{
    SetSklPar({u"MinusProdej"_s}, {true});
    NewDocument(u"VYD"_s, D(2));
    AddLine(4, 150);
    AddOrder(u"1"_s, D(2), u"O"_s, 5, 2);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJH.DB"_s), {u"VarSym"_s}, {u"12A"_s}));
    // The period is moved to April after the documents of 2 March were entered; set earlier, it
    // could have stopped their entry.
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {D(1, 4), D(30, 4)});
    m_ledger->SetCheckPeriod(true);
    ProtocolItem item;
    item.Options.CheckRecords = true;
    const QStringList steps = RunMaintenance(item);
    EXPECT_TRUE(
        item.Lines.contains(u"Kontroly objednávek: OB1: Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s))
        << J(item.Lines);
    EXPECT_TRUE(item.Lines.contains(
        u"Kontroly pohybů do mínusu: 2.3.2008 VYD1 00001 Z1: Pohybem klesl stav skladu do mínusu"_s))
        << J(item.Lines);
    // The message about the processed period must not appear in any step, not just in those for
    // orders and stock documents.
    for (const QString& line : item.Lines)
        EXPECT_FALSE(line.contains(u"zpracovávaném období"_s)) << line.toStdString();
    EXPECT_EQ(steps.last(), u"Ukončení údržby skladu"_s);
    EXPECT_TRUE(m_ledger->CheckPeriod());
    // Confirms that VYD1 really lies outside the period once the check is back. Otherwise the test
    // would pass even if the period had no effect.
    ASSERT_TRUE(m_sklad->taSklOperH.Locate(u"DokladS"_s, u"VYD1"_s, {}));
    EXPECT_FALSE(m_sklad->taSklOperH.IsInDTInterval());
}

// The year-end closing at D: the stock carried over as one opening receipt,
// nothing up to D left, quantities and prices as before, the open invoice
// still blocking its goods.
TEST_P(WarehouseMaintenance, YearEndStockCarriedOver)
{
    // The closing date will be 10 March. PRI1, VYD1 and order 1 lie before it, PRI2, VYD2 and
    // order 2 after it. The invoice of 3 March lies before it too, but is still open.
    EnterDocuments();
    AddOrder(u"1"_s, D(2), u"O"_s, 5, 2);
    AddOrder(u"2"_s, D(15), u"O"_s, 2, 0);
    AddInvoice(u"1"_s, u"F"_s, false, 2);
    ProtocolItem item;
    RunMaintenance(item);  // the reservation rows and sums of the fixture
    const double mnozstvi = Item(u"Mnozstvi"_s), cena = Item(u"SkladovaCena"_s);
    ASSERT_DOUBLE_EQ(mnozstvi, 20);

    // A database kept in a folder gets its work database by path, one without a folder gets it
    // from the shared connection, so the test runs on both engines.
    const std::unique_ptr<db::WorkDatabase> work = m_shared->folder().isEmpty()
                                                       ? std::make_unique<db::WorkDatabase>(*m_shared)
                                                       : std::make_unique<db::WorkDatabase>(m_dir.path());
    QString error;
    // The wizard's choices are checked.
    EXPECT_FALSE(m_sklad->CloseWarehouseYear(work->database(), D(10), u"VYD"_s, u"PSZ"_s, error));
    // The series and the movement type are refused separately, each with its own message: VYD is
    // no receipt series, and PZ is a receipt but no opening state.
    EXPECT_EQ(error, u"Dokladová řada VYD není řadou skladových příjemek. Vyberte řadu příjemek."_s);
    EXPECT_FALSE(m_sklad->CloseWarehouseYear(work->database(), D(10), u"POC"_s, u"PZ"_s, error));
    EXPECT_EQ(error, u"Typ pohybu PZ není pohybem počátečního stavu. Vyberte pohyb počátečního stavu."_s);

    // A failure halfway (another station holds the item) changes nothing.
    const QStringList before = Everything() + Rows(u"SOBJH.DB"_s, {u"DokladS"_s}, {u"DokladS"_s});
    // The choices are now valid, so the closing gets as far as the price list and meets the
    // foreign lock there. The error has to name the holder of the lock.
    HoldZ1ByAnotherStation();
    EXPECT_FALSE(m_sklad->CloseWarehouseYear(work->database(), D(10), u"POC"_s, u"PSZ"_s, error));
    EXPECT_TRUE(error.contains(u"Novák"_s)) << error.toStdString();
    EXPECT_EQ(J(Everything() + Rows(u"SOBJH.DB"_s, {u"DokladS"_s}, {u"DokladS"_s})), J(before));
    // The price list lets go of its locks and the other station gives up its own, so that the same
    // call can succeed now.
    m_sklad->taCenik.SetRecordLocks(nullptr);
    m_theirs.reset();

    ASSERT_TRUE(m_sklad->CloseWarehouseYear(work->database(), D(10), u"POC"_s, u"PSZ"_s, error)) << error.toStdString();
    const QStringList headers = Headers();
    // The opening receipt, PRI2 and VYD2. The opening document is dated the day after the closing
    // date, 11 March, and its text gives that same day.
    ASSERT_EQ(headers.size(), 3) << J(headers);
    EXPECT_TRUE(headers[0].startsWith(u"POC1|2008-03-11|1|"_s)) << J(headers);
    EXPECT_TRUE(headers[0].endsWith(u"|N|Počáteční stav k: 11.03.2008"_s)) << J(headers);
    // The later documents keep their numbers and totals: 5 at 130 is 650 and 3 at 160 is 480.
    EXPECT_EQ(J(headers.mid(1)), J({u"PRI2|2008-03-20|1|650|N|-"_s, u"VYD2|2008-03-25|1|480|N|-"_s}));
    EXPECT_EQ(J(Rows(u"SOBJH.DB"_s, {u"DokladS"_s}, {u"DokladS"_s})), J({u"OB2"_s}));
    EXPECT_EQ(J(Rows(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"DoklSCislo"_s})), J({u"2"_s}));
    // Up to 10 March the stock was 22 - 4 = 18. The opening receipt carries those 18, and the
    // later movements bring them to 18 + 5 - 3 = 20 as before. The price is compared with a
    // tolerance because it is computed anew.
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), mnozstvi);
    EXPECT_NEAR(Item(u"SkladovaCena"_s), cena, 1e-9);
    EXPECT_DOUBLE_EQ(SumOfMovements(), mnozstvi);
    // The reservation of the closed order 1 is gone, order 2 still reserves its 2 pieces, and the
    // invoice keeps its date of 3 March and its 24 blocked pieces.
    EXPECT_EQ(J(Rezervace()), J({u"OB|2|O|1|00001|Z1|2008-03-15|2|2|-1|R|Odběratel s.r.o."_s,
                                 u"FV|1|VF|7|00001|Z1|2008-03-03|2|24|-1|B|Odběratel s.r.o."_s}));
    EXPECT_DOUBLE_EQ(Item(u"Blokace"_s), 24);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 2);
    EXPECT_DOUBLE_EQ(Item(u"Objednano"_s), 0);
    // No movement up to D is left: the opening one and those after D.
    const QStringList pohyby = Pohyby();
    ASSERT_EQ(pohyby.size(), 3) << J(pohyby);
    EXPECT_TRUE(pohyby[0].startsWith(u"POC|1|"_s)) << J(pohyby);
}

}  // namespace
