#include "warehouse/data/WarehouseTestSupport.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "ledger/data/DataModL.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSRefusals.h"

#include <gtest/gtest.h>

#include <map>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using dataset::TField;
using pelorn::warehouse::test::RecordingDiscrepancies;
using pelorn::warehouse::test::ScriptedBoxes;
using pelorn::warehouse::test::WarehouseTest;

namespace {

const QString kStavMessage = u"Stav objednávky může být pouze V, N, C. Změňte stav objednávky."_s;

// The warehouse company as a VAT payer of 2008 (19 % and 9 % from the
// shipped rates by date, VAT to hundredths, totals to units) that keeps
// EUR, with the general registers open, the partners "PD2" (price type D2)
// and "PMC" (price type MC), the dealer price CenaD2 80 of item A1, and the
// order tables open. The shared fixture brings the series "OV" (issued
// orders) and "OP" (received orders), both next "0001".
class Orders : public WarehouseTest {
protected:
    // The receivables and payables tables too (the take-over of an order
    // stores an invoice with its receivable), made with the company's shared
    // part: a test making them on its own would change the tables of the
    // part lent to it on the server, which then is built again.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    // The shipped registers of the shared program data.
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    void SetUp() override
    {
        WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"PouzitCiziMeny"_s}, {u"CZK"_s, -2, 0, true});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s, u"EMU"_s},
               {u"EUR"_s, u"Euro"_s, 26.0, 1.0, true});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s, u"EMU"_s},
               {u"DEM"_s, u"Marka"_s, 13.0, 100.0, true});
        for (const auto& [firma, typ] : {std::pair{u"PD2"_s, u"D2"_s}, std::pair{u"PMC"_s, u"MC"_s}})
            Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"TypCeny"_s, u"Splatnost"_s},
                   {firma, u"Odběratel "_s + typ, typ, 10});
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"SCENIK.DB"_s),
            {u"CenaD2"_s, u"Jednotka"_s, u"Jednotka1"_s, u"MnozstviJ1"_s, u"Jednotka2"_s, u"MnozstviJ2"_s},
            {80.0, u"ks"_s, u"bal"_s, 12.0, u"pul"_s, 0.5}, db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
        m_ledger->taDoklRady.Refresh();
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        S().SetTableConfirmations(false, false);
        for (TFTable* t : {&S().taObjH, &S().taObjP})
            if (!t->Active())
                t->Open();
    }
    void TearDown() override
    {
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }

    invoicing::TdmS& S() { return *m_sklad; }
    TFTable& H() { return S().taObjH; }
    TFTable& P() { return S().taObjP; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }

    // A new order stored through the rules: "OP" received, "OV" issued.
    void NewOrder(const QString& dokladS, const QString& firma = u"P1"_s, const QDate& datum = {2008, 3, 10})
    {
        H().Insert();
        F(H(), u"DokladS"_s)->SetAsString(dokladS);
        F(H(), u"Datum"_s)->SetValue(datum);
        F(H(), u"Firma"_s)->SetAsString(firma);
        H().Post();
    }
    // An item of the current order through the rules and the cascade.
    void AddItem(const QString& polozka, double mnozstvi, const QString& text = {})
    {
        P().Insert();
        F(P(), u"Sklad"_s)->SetAsString(u"00001"_s);
        if (!polozka.isEmpty())
            F(P(), u"PolozkaSkladu"_s)->SetAsString(polozka);
        else
            F(P(), u"Text"_s)->SetAsString(text);
        F(P(), u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        P().Post();
    }
    double Item(const QString& field, const QString& polozka = u"A1"_s)
    {
        return Value(u"SCENIK.DB"_s, field, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, polozka}).toDouble();
    }
    qint64 Count(const QString& table, const QStringList& keys = {}, const QVariantList& values = {})
    {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(m_shared->requireTable(table));
        if (!keys.isEmpty())
            q.where(db::SqlBuilder::equals(keys, values));
        return m_shared->scalar(q).toLongLong();
    }
    QVariant Header(const QString& field, const QString& rada = u"OP"_s, const QString& cislo = u"0001"_s)
    {
        return Value(u"SOBJH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
    }
    TSRezervaceRow Row(const QString& cislo, int klicPol, const QString& agenda, int smer, double adit,
                       const QString& polozka = u"A1"_s)
    {
        TSRezervaceRow r;
        r.DoklRada = u"X"_s;
        r.DoklCislo = cislo;
        r.KlicPol = klicPol;
        r.Agenda = agenda;
        r.Sklad = u"00001"_s;
        r.PolozkaSkladu = polozka;
        r.Mnozstvi = adit;
        r.AditMnozstvi = adit;
        r.SmerToku = smer;
        r.DatumRezervace = QDate(2008, 3, 10);
        return r;
    }
    bool Save(const TSRezervaceRow& row)
    {
        QString error, warning;
        const bool ok = S().SaveRezervaceRow(row, error, warning);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    ScriptedBoxes m_boxes;
    RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};
PELORN_DATA_BOTH_ENGINES(Orders);

// --- reservation rows and their counters ------------------------------------------------------------

TEST_P(Orders, ReservationsCounters)
{
    struct Case {
        const char* what;
        QString agenda;
        int smer;
        QString counter;
    } cases[] = {
        {"order going out", u"O"_s, -1, u"Rezervace"_s},        {"order coming in", u"O"_s, 1, u"Objednano"_s},
        {"order without direction", u"O"_s, 0, u"Objednano"_s}, {"issued invoice going out", u"VF"_s, -1, u"Blokace"_s},
        {"issued invoice coming in", u"VF"_s, 1, u"Blokace"_s},
    };
    int cislo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double before[] = {Item(u"Rezervace"_s), Item(u"Objednano"_s), Item(u"Blokace"_s)};
        ASSERT_TRUE(Save(Row(QString::number(++cislo), 1, c.agenda, c.smer, 3.0)));
        const QString names[] = {u"Rezervace"_s, u"Objednano"_s, u"Blokace"_s};
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(Item(names[i]) - before[i], names[i] == c.counter ? 3.0 : 0.0) << names[i].toStdString();
    }

    // An outgoing order line changed from 3 to 5, then back to 3; saved
    // again unchanged nothing moves.
    const double start = Item(u"Rezervace"_s);
    ASSERT_TRUE(Save(Row(u"1"_s, 1, u"O"_s, -1, 5.0)));
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), start + 2.0);
    ASSERT_TRUE(Save(Row(u"1"_s, 1, u"O"_s, -1, 3.0)));
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), start);
    const QStringList item = WarehouseTest::Row(u"SCENIK.DB"_s, {u"PolozkaSkladu"_s}, {u"A1"_s});
    ASSERT_TRUE(Save(Row(u"1"_s, 1, u"O"_s, -1, 3.0)));
    EXPECT_EQ(WarehouseTest::Row(u"SCENIK.DB"_s, {u"PolozkaSkladu"_s}, {u"A1"_s}), item);

    // Moved from A1 to B'2 with a new quantity.
    ASSERT_TRUE(Save(Row(u"1"_s, 1, u"O"_s, -1, 4.0, u"B'2"_s)));
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), start - 3.0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s, u"B'2"_s), 4.0);

    // A document of three lines loses its rows and their counters together.
    for (int klic = 1; klic <= 3; ++klic)
        ASSERT_TRUE(Save(Row(u"D'3"_s, klic, u"O"_s, -1, klic)));
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), start - 3.0 + 6.0);
    QString cenikError, deleteError;
    ASSERT_TRUE(S().DeleteDokladRezervace(u"X"_s, u"D'3"_s, u"O"_s, 0, true, cenikError, deleteError))
        << deleteError.toStdString();
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklCislo"_s}, {u"D'3"_s}), 0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), start - 3.0);

    // Renaming a document rewrites its rows of that agenda only.
    ASSERT_TRUE(Save(Row(u"R"_s, 1, u"O"_s, -1, 1.0)));
    ASSERT_TRUE(Save(Row(u"R"_s, 1, u"VF"_s, -1, 1.0)));
    QString error;
    ASSERT_TRUE(S().UpdateRezervaceDoklad(u"O"_s, u"Y"_s, u"X"_s, u"R2"_s, u"R"_s, error));
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s}, {u"Y"_s, u"R2"_s, u"O"_s}), 1);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s}, {u"X"_s, u"R"_s, u"VF"_s}), 1);
    // A new date: the rows of that document of the agenda, no others.
    ASSERT_TRUE(S().UpdateRezervaceDatum(u"VF"_s, u"X"_s, u"R"_s, QDate(2008, 4, 2), error)) << error.toStdString();
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"DatumRezervace"_s},
                    {u"X"_s, u"R"_s, u"VF"_s, QDate(2008, 4, 2)}),
              1);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"DatumRezervace"_s},
                    {u"Y"_s, u"R2"_s, u"O"_s, QDate(2008, 3, 10)}),
              1);
}

// A reservation whose item another station holds is refused with the
// holder's name; nothing is asked and no row is stored without its counter.
TEST_P(Orders, ReservationOfAHeldItemIsRefusedWithNothingStored)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    S().taCenik.SetRecordLocks(&mine);
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tA1"_s);

    QString error, warning;
    try {
        S().SaveRezervaceRow(Row(u"1"_s, 1, u"O"_s, -1, 2.0), error, warning);
        ADD_FAILURE() << "the reservation row was stored without its counter";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRelatedNotUpdated);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nelze aktualizovat údaje v tabulce Ceník. Záznam je blokován uživatelem : "
                  u"Novák. Operaci nelze provést."_s);
    }
    EXPECT_TRUE(m_boxes.shown.isEmpty());
    EXPECT_EQ(Count(u"SREZERV.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 0.0);

    // A whole document with one row on the held item: nothing goes.
    theirs.releaseAll();
    ASSERT_TRUE(Save(Row(u"D"_s, 1, u"O"_s, -1, 1.0, u"B'2"_s)));
    ASSERT_TRUE(Save(Row(u"D"_s, 2, u"O"_s, -1, 2.0)));
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tA1"_s);
    QString cenikError, deleteError;
    EXPECT_FALSE(S().DeleteDokladRezervace(u"X"_s, u"D"_s, u"O"_s, 0, true, cenikError, deleteError));
    EXPECT_EQ(deleteError, u"Záznam je blokován uživatelem : Novák. Operaci nelze provést."_s);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklCislo"_s}, {u"D"_s}), 2);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s, u"B'2"_s), 1.0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 2.0);
    theirs.releaseAll();
    S().taCenik.SetRecordLocks(nullptr);
}

// --- states -----------------------------------------------------------------------------------------------

TEST_P(Orders, StateFromDeliveredQuantities)
{
    const struct {
        double dodano;
        QString previous, expected;
    } items[] = {{0, u"C"_s, u"N"_s}, {4, u"N"_s, u"C"_s}, {10, u"C"_s, u"V"_s}, {12, u"C"_s, u"C"_s}};
    for (const auto& c : items)
        EXPECT_EQ(TdmSSklad::ObjItemStavFromDodano(10, c.dodano, c.previous), c.expected) << c.dodano;

    const struct {
        QStringList states;
        QString expected;
    } orders[] = {{{u"N"_s, u"N"_s}, u"N"_s}, {{u"V"_s, u"V"_s}, u"V"_s}, {{u"N"_s, u"V"_s}, u"C"_s}, {{}, u"N"_s}};
    int n = 0;
    for (const auto& c : orders) {
        const QString cislo = u"000"_s + QString::number(++n);
        NewOrder(u"OP"_s + cislo);
        for (const QString& stav : c.states) {
            AddItem({}, 1, u"Text"_s);
            P().Edit();
            F(P(), u"Stav"_s)->SetAsString(stav);
            P().Post();
        }
        // The open table and the statement agree.
        EXPECT_EQ(TdmSSklad::ObjStavFromItems(P()), c.expected);
        ASSERT_TRUE(S().UpdateObjednavkaStav(u"OP"_s + cislo));
        EXPECT_EQ(Header(u"Stav"_s, u"OP"_s, cislo).toString(), c.expected);
        ASSERT_TRUE(S().RecalcObjStav(false, true));
        EXPECT_EQ(Header(u"Stav"_s, u"OP"_s, cislo).toString(), c.expected);
    }
    // All orders at once: one state turned back is recomputed.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJH.DB"_s), {u"Stav"_s}, {u"X"_s}));
    ASSERT_TRUE(S().RecalcObjStav(true, false));
    EXPECT_EQ(Header(u"Stav"_s, u"OP"_s, u"0003"_s).toString(), u"C"_s);
    EXPECT_EQ(Header(u"Stav"_s, u"OP"_s, u"0004"_s).toString(), u"N"_s);
    // The switches are as they were after the current order's recount.
    EXPECT_TRUE(S().ObjHeaderRules);
    EXPECT_TRUE(S().ObjItemRules);
}

// The recount of all orders walks the headers without their calculated
// fields, and takes none of their rules away: a calculated field rule added
// while the walk is under way is kept and works out its field afterwards.
TEST_P(Orders, RecountOfAllOrdersKeepsTheCalculatedFieldRules)
{
    NewOrder(u"OP0001"_s);
    AddItem({}, 1, u"Text"_s);
    NewOrder(u"OP0002"_s);
    AddItem({}, 1, u"Text"_s);
    // Counted where the rules can reach them after the test too.
    const auto calculated = std::make_shared<int>(0);
    const auto addedRuns = std::make_shared<int>(0);
    data::Rules(H()).On(data::TRecordEvent::CalcFields, [calculated](dataset::TDataSet&) { ++*calculated; });
    bool walking = false;
    bool added = false;
    QList<int> calculatedAtScrolls;
    const dataset::TDataSetNotifyEvent keptScroll = H().AfterScroll;
    H().AfterScroll = [&](dataset::TDataSet&) {
        if (!walking)
            return;
        calculatedAtScrolls << *calculated;
        if (added)
            return;
        added = true;
        data::Rules(H()).On(data::TRecordEvent::CalcFields, [addedRuns](dataset::TDataSet&) { ++*addedRuns; });
    };
    *calculated = 0;
    walking = true;
    const bool recounted = S().RecalcObjStav(true, false);
    walking = false;
    H().AfterScroll = keptScroll;
    ASSERT_TRUE(recounted);
    EXPECT_TRUE(added);
    // Nothing was worked out while the walk went through the orders; the
    // last scroll is the return to the order the walk began on.
    ASSERT_GE(calculatedAtScrolls.size(), 2);
    const QList<int> walked = calculatedAtScrolls.first(calculatedAtScrolls.size() - 1);
    EXPECT_EQ(walked.count(0), walked.size()) << calculatedAtScrolls.size();
    *calculated = 0;
    H().Refresh();
    EXPECT_GT(*calculated, 0);
    EXPECT_GT(*addedRuns, 0);
}

// --- header life ------------------------------------------------------------------------------------------

// A typed number another station stores meanwhile refuses the save with the
// offer of the next free number: No keeps the order as typed and stores
// nothing, Yes stores it under the next free number.
TEST_P(Orders, NewOrderOnAStoredNumberAsksToRaiseIt)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0005"_s},
                                          db::SqlBuilder::equals({u"Rada"_s}, {u"OP"_s})));
    H().Insert();
    F(H(), u"DokladS"_s)->SetAsString(u"OP0009"_s);
    F(H(), u"Datum"_s)->SetValue(QDate(2008, 3, 10));
    // Another station stores the number this order took meanwhile.
    Insert(u"SOBJH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"Stav"_s},
           {u"OP"_s, u"0009"_s, u"OP0009"_s, u"O"_s, u"N"_s});
    const std::string question = "Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?";
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    EXPECT_THROW(H().Post(), dataset::EAbort);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(m_boxes.shown.last().toStdString().ends_with(question)) << m_boxes.shown.last().toStdString();
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString().toStdString(), "OP0009");
    EXPECT_EQ(Count(u"SOBJH.DB"_s), 1);
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    H().Post();
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(m_boxes.shown.last().toStdString().ends_with(question)) << m_boxes.shown.last().toStdString();
    EXPECT_EQ(Count(u"SOBJH.DB"_s), 2);
    EXPECT_EQ(Value(u"SOBJH.DB"_s, u"DokladS"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0010"_s})
                  .toString()
                  .toStdString(),
              "OP0010");
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"OP"_s}).toString().toStdString(), "0011");
}

TEST_P(Orders, RenameAndCancelRoundTrip)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 3);
    ASSERT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"OP"_s, u"0001"_s}), 1);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 3.0);

    // A rename cancelled changes nothing.
    H().Edit();
    m_boxes.answers = {IDYES};
    F(H(), u"DokladS"_s)->SetAsString(u"OP0005"_s);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"0001"_s}), 1);
    H().Cancel();
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"0001"_s}), 1);
    EXPECT_EQ(Count(u"SOBJH.DB"_s, {u"DoklSCislo"_s}, {u"0001"_s}), 1);

    // A rename stored moves the items and the reservation rows with the header.
    H().Edit();
    m_boxes.answers = {IDYES};
    F(H(), u"DokladS"_s)->SetAsString(u"OP0005"_s);
    H().Post();
    EXPECT_EQ(Count(u"SOBJH.DB"_s, {u"DoklSCislo"_s}, {u"0005"_s}), 1);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"0005"_s}), 1);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"0001"_s}), 0);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"OP"_s, u"0005"_s}), 1);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 3.0);

    // The cancellation follows into the items at the store.
    H().Edit();
    F(H(), u"Stornovano"_s)->SetAsBoolean(true);
    H().Post();
    EXPECT_TRUE(Value(u"SOBJP.DB"_s, u"Stornovano"_s, {u"DoklSCislo"_s}, {u"0005"_s}).toBool());
}

TEST_P(Orders, ReservingFollowsTheSwitchAndTheState)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 3);
    AddItem(u"L3"_s, 1);  // a service reserves nothing
    AddItem(u"B'2"_s, 2);
    const QStringList key = {u"DoklRada"_s, u"DoklCislo"_s};
    EXPECT_EQ(Count(u"SREZERV.DB"_s, key, {u"OP"_s, u"0001"_s}), 2);

    const auto set = [&](const QString& field, const QVariant& value) {
        H().Edit();
        F(H(), field)->SetValue(value);
        H().Post();
    };
    set(u"Rezervovat"_s, false);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, key, {u"OP"_s, u"0001"_s}), 0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 0.0);
    set(u"Rezervovat"_s, true);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, key, {u"OP"_s, u"0001"_s}), 2);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 3.0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s, u"B'2"_s), 2.0);
    set(u"Stav"_s, u"V"_s);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, key, {u"OP"_s, u"0001"_s}), 0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s, u"B'2"_s), 0.0);
    set(u"Stav"_s, u"C"_s);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, key, {u"OP"_s, u"0001"_s}), 2);

    // Deleting the order removes its rows, items and header together.
    H().Delete();
    EXPECT_EQ(Count(u"SREZERV.DB"_s), 0);
    EXPECT_EQ(Count(u"SOBJP.DB"_s), 0);
    EXPECT_EQ(Count(u"SOBJH.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 0.0);
}

TEST_P(Orders, OrderOutsideTheProcessedPeriod)
{
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
    NewOrder(u"OP0001"_s, u"P1"_s, QDate(2007, 6, 1));
    H().Edit();
    F(H(), u"VarSym"_s)->SetAsString(u"12A"_s);  // no check runs
    H().Post();
    EXPECT_EQ(Header(u"VarSym"_s).toString(), u"12A"_s);
    try {
        H().Delete();
        ADD_FAILURE() << "deleted outside the processed period";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalOutOfPeriod);
        EXPECT_EQ(e.Refusal().Message(), u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s);
    }
    EXPECT_EQ(Count(u"SOBJH.DB"_s), 1);
}

// The items of an order lie where their order's Datum does: those of an
// order outside the processed period are neither changed nor deleted, by
// the order rules' own refusal on a change and the base's on a delete.
TEST_P(Orders, ItemsOfAnOrderOutsideTheProcessedPeriod)
{
    NewOrder(u"OP0001"_s, u"P1"_s, QDate(2007, 6, 1));
    AddItem(u"A1"_s, 2);
    ASSERT_EQ(Count(u"SOBJP.DB"_s), 1);
    EXPECT_TRUE(P().IsInDTInterval());
    ASSERT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    ASSERT_EQ(P().State(), dataset::TDataSetState::dsBrowse);
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
    ASSERT_FALSE(P().IsEmpty());
    EXPECT_FALSE(P().IsInDTInterval());
    try {
        P().Delete();
        ADD_FAILURE() << "deleted outside the processed period";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalOutOfPeriod);
        EXPECT_EQ(e.Refusal().Message(), u"Záznam nelze smazat, protože není ve zpracovávaném období"_s);
    }
    EXPECT_THROW(P().Edit(), dataset::EAbort);
    EXPECT_EQ(P().State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(Count(u"SOBJP.DB"_s), 1);
}

// --- items ------------------------------------------------------------------------------------------------

TEST_P(Orders, NewItemsAndTheirPrices)
{
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SSKLADY.DB"_s),
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s})));
    NewOrder(u"OP0001"_s, u"PD2"_s);
    P().Insert();
    EXPECT_EQ(F(P(), u"Sklad"_s)->AsString(), u"00001"_s);
    EXPECT_DOUBLE_EQ(F(P(), u"Mnozstvi"_s)->AsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(F(P(), u"ZaklJednVJedn"_s)->AsFloat(), 1.0);
    EXPECT_EQ(F(P(), u"Stav"_s)->AsString(), u"N"_s);
    EXPECT_FALSE(F(P(), u"Rezervovat"_s)->AsBoolean());
    F(P(), u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
    EXPECT_TRUE(F(P(), u"Rezervovat"_s)->AsBoolean());
    EXPECT_DOUBLE_EQ(F(P(), u"JednCena"_s)->AsFloat(), 80.0);  // CenaD2
    // A unit of 12 and back; a unit of a half and back.
    F(P(), u"Jednotka"_s)->SetAsString(u"bal"_s);
    EXPECT_DOUBLE_EQ(F(P(), u"JednCena"_s)->AsFloat(), 960.0);
    F(P(), u"Jednotka"_s)->SetAsString(u"ks"_s);
    EXPECT_DOUBLE_EQ(F(P(), u"JednCena"_s)->AsFloat(), 80.0);
    F(P(), u"Jednotka"_s)->SetAsString(u"pul"_s);
    EXPECT_DOUBLE_EQ(F(P(), u"JednCena"_s)->AsFloat(), 40.0);
    F(P(), u"Jednotka"_s)->SetAsString(u"ks"_s);
    EXPECT_DOUBLE_EQ(F(P(), u"JednCena"_s)->AsFloat(), 80.0);
    F(P(), u"PolozkaSkladu"_s)->SetAsString(u"L3"_s);
    EXPECT_FALSE(F(P(), u"Rezervovat"_s)->AsBoolean());
    P().Cancel();

    // "MC" without MC: the sale price with its VAT, rounded to units.
    NewOrder(u"OP0002"_s, u"PMC"_s);
    P().Insert();
    F(P(), u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
    EXPECT_DOUBLE_EQ(F(P(), u"JednCena"_s)->AsFloat(), 119.0);
    P().Cancel();
}

TEST_P(Orders, OnlyAmountChangesRecomputeTheHeader)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 2);
    EXPECT_DOUBLE_EQ(Header(u"CelkemVlastni"_s).toDouble(), 200.0);
    EXPECT_EQ(Header(u"PocetPolozek"_s).toInt(), 1);
    // A total written by hand stays while only the note changes.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJH.DB"_s), {u"CelkemVlastni"_s}, {1.0}));
    P().Edit();
    F(P(), u"Poznamka"_s)->SetAsString(u"jen poznámka"_s);
    P().Post();
    EXPECT_DOUBLE_EQ(Header(u"CelkemVlastni"_s).toDouble(), 1.0);
    P().Edit();
    F(P(), u"Mnozstvi"_s)->SetAsFloat(3);
    P().Post();
    EXPECT_DOUBLE_EQ(Header(u"CelkemVlastni"_s).toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), 3.0);
}

TEST_P(Orders, BadInputIsRefusedAndStoresNothing)
{
    NewOrder(u"OP0001"_s);
    const struct {
        QString field;
        QVariant value;
        QString message;
    } cases[] = {
        {u"PolozkaSkladu"_s, u"ZZ"_s,
         u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do ceníku."_s},
        {u"CarovyKod"_s, u"999"_s,
         u"Čárový kód není v ceníku nebo neexistuje sklad. Opravte čárový kód, sklad nebo zadejte čárový kód do "
         u"ceníku."_s},
    };
    for (const auto& c : cases) {
        m_discrepancies.lines.clear();
        P().Insert();
        F(P(), u"Sklad"_s)->SetAsString(u"00001"_s);
        F(P(), c.field)->SetValue(c.value);
        if (c.field == u"CarovyKod"_s)
            F(P(), u"CarovyKod"_s)->SetValue(c.value);  // the cascade found no item
        EXPECT_THROW(P().Post(), dataset::EAbort);
        EXPECT_TRUE(m_discrepancies.lines.contains(c.message)) << m_discrepancies.lines.join(u'|').toStdString();
        P().Cancel();
    }
    P().Insert();
    EXPECT_THROW(F(P(), u"ZaklJednVJedn"_s)->SetAsFloat(0.0), dataset::ERefused);
    P().Cancel();
    EXPECT_EQ(Count(u"SOBJP.DB"_s), 0);

    H().Edit();
    F(H(), u"Mena"_s)->SetAsString(u"XYZ"_s);
    m_discrepancies.lines.clear();
    EXPECT_THROW(H().Post(), dataset::EAbort);
    EXPECT_EQ(m_discrepancies.lines,
              QStringList{u"Měna XYZ není v seznamu měn. Opravte měnu nebo ji doplňte do seznamu měn."_s});
    H().Cancel();
    EXPECT_TRUE(Header(u"Mena"_s).toString().isEmpty());
}

// --- checks -----------------------------------------------------------------------------------------------

TEST_P(Orders, Checks)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 1);
    struct Case {
        const char* what;
        bool header;
        QString field;
        QVariant value;
        QStringList errors, warnings;
    } cases[] = {
        {"unknown currency, no warnings",
         true,
         u"Mena"_s,
         u"XYZ"_s,
         {u"Měna XYZ není v seznamu měn. Opravte měnu nebo ji doplňte do seznamu měn."_s},
         {}},
        {"numeric VarSym",
         true,
         u"VarSym"_s,
         u"12A"_s,
         {u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s},
         {}},
        {"empty VarSym", true, u"VarSym"_s, u""_s, {}, {}},
        {"state X", true, u"Stav"_s, u"X"_s, {kStavMessage}, {}},
        {"empty state", true, u"Stav"_s, u""_s, {kStavMessage}, {}},
        {"unknown centre",
         true,
         u"Stredisko"_s,
         u"S9"_s,
         {},
         {u"Středisko S9 není v seznamu středisek. Opravte středisko nebo jej doplňte do seznamu."_s}},
        {"item at 21 %",
         false,
         u"SazbaDPH"_s,
         21.0,
         {u"Zkratka sazby DPH není v parametrech pro DPH v nastavení firmy. Pro zadané datum máte nastavené zkratky "
          u"19,  9,  0 nebo prázdná"_s},
         {}},
        {"item without a rate", false, u"SazbaDPH"_s, QVariant(), {}, {}},
        {"item in state X checked for its bar code", false, u"Stav"_s, u"X"_s, {kStavMessage}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFTable& t = c.header ? H() : P();
        t.Edit();
        if (c.header)
            F(t, u"Stredisko"_s)->SetAsString(c.field == u"Stredisko"_s ? c.value.toString() : QString());
        F(t, c.field)->SetValue(c.value);
        if (c.header && c.field == u"Mena"_s)
            F(t, u"Stredisko"_s)->SetAsString(u"S9"_s);  // a warning that must not be gathered
        data::TCheckList errors, warnings;
        TField* asked = c.field == u"Stav"_s && !c.header ? F(P(), u"CarovyKod"_s) : nullptr;
        if (c.header)
            S().RunObjHChecks(errors, warnings, asked);
        else
            S().RunObjPChecks(errors, warnings, asked);
        EXPECT_EQ(errors.Lines, c.errors);
        EXPECT_EQ(warnings.Lines, c.warnings);
        // With the switch off nothing is reported.
        TdmSSklad::TSwitchGuard off(c.header ? S().ObjHeaderRules : S().ObjItemRules, false);
        data::TCheckList none, noWarnings;
        EXPECT_FALSE(c.header ? S().CheckObjH(none, noWarnings, nullptr) : S().CheckObjP(none, noWarnings, nullptr));
        EXPECT_TRUE(none.IsEmpty());
        t.Cancel();
    }
}

// --- totals -----------------------------------------------------------------------------------------------

TEST_P(Orders, Totals)
{
    NewOrder(u"OP0001"_s);
    ASSERT_TRUE(Header(u"CenySDPH"_s).toBool());
    P().Insert();
    F(P(), u"Text"_s)->SetAsString(u"Práce"_s);
    F(P(), u"JednCena"_s)->SetAsFloat(121.0);
    F(P(), u"SazbaDPH"_s)->SetAsFloat(19.0);
    P().Post();
    EXPECT_DOUBLE_EQ(Header(u"DPHz"_s).toDouble(), 19.32);
    EXPECT_DOUBLE_EQ(Header(u"ZaklDPHz"_s).toDouble(), 101.68);
    EXPECT_DOUBLE_EQ(Header(u"CelkemVlastni"_s).toDouble(), 121.0);
    EXPECT_DOUBLE_EQ(Header(u"Celkem"_s).toDouble(), 121.0);

    // An item at an old rate is in the total, in no slot.
    P().Insert();
    F(P(), u"Text"_s)->SetAsString(u"Stará sazba"_s);
    F(P(), u"JednCena"_s)->SetAsFloat(105.0);
    F(P(), u"SazbaDPH"_s)->SetAsFloat(5.0);
    {
        TdmSSklad::TSwitchGuard off(S().ObjItemRules, false);
        P().Post();
    }
    EXPECT_DOUBLE_EQ(Header(u"CelkemVlastni"_s).toDouble(), 226.0);
    EXPECT_DOUBLE_EQ(Header(u"ZaklDPHz"_s).toDouble(), 101.68);
    H().Edit();
    F(H(), u"CenySDPH"_s)->SetAsBoolean(false);
    H().Post();
    S().RecalcObjTotals(true);
    // Without VAT in the prices: 121 + 19 % and 105 + 5 %.
    EXPECT_DOUBLE_EQ(Header(u"CelkemVlastni"_s).toDouble(), 254.0);

    // The last items deleted: every total 0.
    P().Last();
    P().Delete();
    P().Last();
    P().Delete();
    for (const QString& f : {u"ZaklDPHz"_s, u"DPHz"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"PocetPolozek"_s})
        EXPECT_DOUBLE_EQ(Header(f).toDouble(), 0.0) << f.toStdString();

    // A foreign order: Celkem in EUR, CelkemVlastni its conversion; Kurz alone recomputes it.
    NewOrder(u"OP0002"_s);
    H().Edit();
    F(H(), u"Mena"_s)->SetAsString(u"EUR"_s);
    H().Post();
    EXPECT_DOUBLE_EQ(Header(u"Kurz"_s, u"OP"_s, u"0002"_s).toDouble(), 26.0);
    P().Insert();
    F(P(), u"Text"_s)->SetAsString(u"Zboží"_s);
    F(P(), u"JednCenaC"_s)->SetAsFloat(10.0);
    F(P(), u"SazbaDPH"_s)->SetAsFloat(19.0);
    P().Post();
    EXPECT_DOUBLE_EQ(Header(u"Celkem"_s, u"OP"_s, u"0002"_s).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(Header(u"CelkemVlastni"_s, u"OP"_s, u"0002"_s).toDouble(), 260.0);
    H().Edit();
    F(H(), u"Kurz"_s)->SetAsFloat(27.0);
    EXPECT_DOUBLE_EQ(F(H(), u"CelkemVlastni"_s)->AsFloat(), 270.0);
    H().Post();

    // An EMU currency quoted in the units of the euro; an unknown postcode empties the town.
    H().Edit();
    F(H(), u"Mena"_s)->SetAsString(u"DEM"_s);
    F(H(), u"DokladS"_s)->SetAsString(u"OP0002"_s);
    EXPECT_DOUBLE_EQ(F(H(), u"KurzMn"_s)->AsFloat(), 1.0);
    F(H(), u"FirmaMisto"_s)->SetAsString(u"Kdesi"_s);
    F(H(), u"FirmaPSC"_s)->SetAsString(u"00000"_s);
    EXPECT_TRUE(F(H(), u"FirmaMisto"_s)->AsString().isEmpty());
    H().Cancel();
}

// Unticking "being worked on" of an order with items recomputes its state
// from the items before the order is stored, and says so once stored; an
// order still being worked on keeps the state it had.
TEST_P(Orders, FinishedWorkRecomputesTheStateFromTheItems)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 2);
    AddItem(u"B'2"_s, 1);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJP.DB"_s), {u"Stav"_s}, {u"V"_s}));
    P().Refresh();
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Stále rozpracovaná"_s);
    H().Post();
    EXPECT_EQ(Header(u"Stav"_s).toString(), u"N"_s);
    m_boxes.shown.clear();
    H().Edit();
    F(H(), u"Rozpracovano"_s)->SetAsBoolean(false);
    H().Post();
    EXPECT_EQ(Header(u"Stav"_s).toString(), u"V"_s);
    EXPECT_FALSE(Header(u"Rozpracovano"_s).toBool());
    EXPECT_EQ(m_boxes.shown, QStringList{u"Objednávky: Přepočet stavu objednávek proběhl úspěšně"_s});
    // A delivered order reserves nothing.
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"OP"_s, u"0001"_s}), 0);
}

// A new order takes its kind from its series and starts as entered by hand,
// still being worked on, nothing delivered; its recipient's block comes from
// the address book. An issued order's item takes the purchase price, the
// supplier's code of the item and the purchase rate; a received order's
// item the sale rate and no supplier's code.
TEST_P(Orders, NewOrdersOfBothKindsAndTheirItems)
{
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SCENIK.DB"_s), {u"NakupniCena"_s, u"ObjednCislo"_s, u"ESazbaDPHn"_s, u"ESazbaDPHp"_s},
        {55.0, u"DOD-A1"_s, 9.0, 19.0}, db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    const struct {
        const char* dokladS;
        const char* typ;
        double price, rate;
        const char* objCislo;
    } cases[] = {
        {"OV0001", "V", 55.0, 9.0, "DOD-A1"},
        {"OP0001", "O", 80.0, 19.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dokladS);
        NewOrder(QString::fromLatin1(c.dokladS), u"PD2"_s);
        EXPECT_EQ(F(H(), u"TypDokladu"_s)->AsString(), QString::fromLatin1(c.typ));
        EXPECT_EQ(F(H(), u"Agenda"_s)->AsString(), u"O"_s);
        EXPECT_EQ(F(H(), u"Zdroj"_s)->AsString(), u"R"_s);
        EXPECT_EQ(F(H(), u"Stav"_s)->AsString(), u"N"_s);
        EXPECT_TRUE(F(H(), u"Rozpracovano"_s)->AsBoolean());
        EXPECT_TRUE(F(H(), u"Rezervovat"_s)->AsBoolean());
        H().Edit();
        F(H(), u"Prijemce"_s)->SetAsString(u"PMC"_s);
        EXPECT_EQ(F(H(), u"PrijemceNazev"_s)->AsString(), u"Odběratel MC"_s);
        H().Post();
        P().Insert();
        F(P(), u"Sklad"_s)->SetAsString(u"00001"_s);
        F(P(), u"ObjCislo"_s)->SetAsString(u"staré"_s);
        F(P(), u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
        EXPECT_DOUBLE_EQ(F(P(), u"JednCena"_s)->AsFloat(), c.price);
        EXPECT_DOUBLE_EQ(F(P(), u"SazbaDPH"_s)->AsFloat(), c.rate);
        EXPECT_EQ(F(P(), u"ObjCislo"_s)->AsString(), QString::fromLatin1(c.objCislo));
        EXPECT_EQ(F(P(), u"Jednotka"_s)->AsString(), u"ks"_s);
        P().Cancel();
    }
}

// The values the orders window's grids offer for a field: today's date,
// the rates at the order's date for a VAT payer only, the partner's price
// level, the town of the postcode, the header's centre, activity and job
// for an item; any other field its present value.
TEST_P(Orders, FieldDefaultsOfHeaderAndItem)
{
    NewOrder(u"OP0001"_s, u"PD2"_s);
    H().Edit();
    F(H(), u"FirmaPSC"_s)->SetAsString(u"00000"_s);
    struct Case {
        bool payer;
        const char* field;
        QVariant expected;  // invalid: unassigned
    };
    const Case cases[] = {
        {true, "Datum", QDate::currentDate()},
        {true, "SazbaDPHz", 19.0},
        {true, "SazbaDPHs", 9.0},
        {false, "SazbaDPHz", QVariant()},
        {false, "SazbaDPHs", QVariant()},
        {true, "TypCeny", u"D2"_s},
        {true, "FirmaMisto", u""_s},
        {true, "FirmaNazev", u"Odběratel D2"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.payer ? " payer" : " not a payer"));
        m_firma->SetPlatDPH(c.payer);
        const QVariant value = S().GetObjHFieldDefault(QString::fromLatin1(c.field));
        EXPECT_EQ(value.isValid(), c.expected.isValid());
        if (c.expected.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(value.toDouble(), c.expected.toDouble());
        } else if (c.expected.typeId() == QMetaType::QDate) {
            EXPECT_EQ(value.toDate(), c.expected.toDate());
        } else if (c.expected.isValid()) {
            EXPECT_EQ(value.toString(), c.expected.toString());
        }
    }
    m_firma->SetPlatDPH(true);
    // Without a partner the price level stays as it is.
    F(H(), u"Firma"_s)->Clear();
    F(H(), u"TypCeny"_s)->SetAsString(u"MC"_s);
    EXPECT_EQ(S().GetObjHFieldDefault(u"TypCeny"_s).toString(), u"MC"_s);
    H().Cancel();
    // An item takes the header's centre, activity and job.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJH.DB"_s), {u"Stredisko"_s, u"Zakazka"_s},
                                          {u"S1"_s, u"Z9"_s}));
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"OP0001"_s));
    P().Insert();
    F(P(), u"Text"_s)->SetAsString(u"Práce"_s);
    EXPECT_EQ(S().GetObjPFieldDefault(u"Stredisko"_s).toString(), u"S1"_s);
    EXPECT_EQ(S().GetObjPFieldDefault(u"Zakazka"_s).toString(), u"Z9"_s);
    EXPECT_TRUE(S().GetObjPFieldDefault(u"Vykon"_s).toString().isEmpty());
    EXPECT_EQ(S().GetObjPFieldDefault(u"Text"_s).toString(), u"Práce"_s);
    P().Cancel();
}

// The lines of every order in one read-only view, each priced by the flags
// of its own order: OP0001 with prices including VAT, OP0002 without.
TEST_P(Orders, AllLinesOfAllOrders)
{
    const auto addText = [this](double price) {
        P().Insert();
        F(P(), u"Text"_s)->SetAsString(u"Práce"_s);
        F(P(), u"JednCena"_s)->SetAsFloat(price);
        F(P(), u"SazbaDPH"_s)->SetAsFloat(19.0);
        P().Post();
    };
    NewOrder(u"OP0001"_s);
    addText(121.0);
    NewOrder(u"OP0002"_s);
    H().Edit();
    F(H(), u"CenySDPH"_s)->SetAsBoolean(false);
    H().Post();
    addText(100.0);
    addText(50.0);
    TFTable& all = S().taObAllP;
    EXPECT_TRUE(all.ReadOnly());
    S().OpenTable(all);
    QStringList rows;
    for (all.First(); !all.Eof(); all.Next())
        rows << u"%1 %2 %3 %4"_s.arg(F(all, u"CaDoklad"_s)->AsString(), F(all, u"CaStavNazev"_s)->AsString())
                    .arg(F(all, u"CaCelkem"_s)->AsFloat(), 0, 'f', 2)
                    .arg(F(all, u"CaDPH"_s)->AsFloat(), 0, 'f', 2);
    rows.sort();
    const QString state = data::ObjednavkaStateText(u"N"_s);
    EXPECT_EQ(rows, (QStringList{u"OP0001 %1 121.00 19.32"_s.arg(state), u"OP0002 %1 100.00 19.00"_s.arg(state),
                                 u"OP0002 %1 50.00 9.50"_s.arg(state)}));
    EXPECT_THROW(all.Edit(), std::exception);
    all.Close();
}

// The VAT of an order line as the order's own item view shows it (what the
// order's XML writer hands on): taken out of the line total while the
// header's prices include VAT, computed on it otherwise; a line without a
// rate has none.
TEST_P(Orders, LineVatOfTheCalculatedField)
{
    const auto addLine = [this](const QString& text, double price, const QVariant& rate) {
        P().Insert();
        F(P(), u"Text"_s)->SetAsString(text);
        F(P(), u"JednCena"_s)->SetAsFloat(price);
        F(P(), u"Mnozstvi"_s)->SetAsFloat(2.0);
        F(P(), u"SazbaDPH"_s)->SetValue(rate);
        P().Post();
    };
    const auto lineVat = [this] {
        QStringList rows;
        for (P().First(); !P().Eof(); P().Next())
            rows << u"%1 %2 %3"_s.arg(F(P(), u"Text"_s)->AsString())
                        .arg(F(P(), u"CaCelkem"_s)->AsFloat(), 0, 'f', 2)
                        .arg(F(P(), u"CaDPH"_s)->AsFloat(), 0, 'f', 2);
        return rows;
    };
    NewOrder(u"OP0001"_s);
    ASSERT_TRUE(Header(u"CenySDPH"_s).toBool());
    addLine(u"Plná"_s, 60.5, 19.0);
    addLine(u"Snížená"_s, 54.5, 9.0);
    addLine(u"Bez sazby"_s, 10.0, QVariant());
    EXPECT_EQ(lineVat(), (QStringList{u"Plná 121.00 19.32"_s, u"Snížená 109.00 9.00"_s, u"Bez sazby 20.00 0.00"_s}));

    // Without VAT in the prices the same lines carry the VAT on top.
    H().Edit();
    F(H(), u"CenySDPH"_s)->SetAsBoolean(false);
    H().Post();
    P().Refresh();
    EXPECT_EQ(lineVat(), (QStringList{u"Plná 121.00 22.99"_s, u"Snížená 109.00 9.81"_s, u"Bez sazby 20.00 0.00"_s}));
}

// The item stores its VAT base and its VAT (taken out of the price when the
// prices include VAT); the shipped field descriptions name the two columns
// by what they hold, never the VAT as a total with VAT.
TEST_P(Orders, ItemVatAmountsAndTheirColumnNames)
{
    NewOrder(u"OP0001"_s);
    ASSERT_TRUE(Header(u"CenySDPH"_s).toBool());
    P().Insert();
    F(P(), u"Text"_s)->SetAsString(u"Vrtačka"_s);
    F(P(), u"JednCena"_s)->SetAsFloat(2800.0);
    F(P(), u"Mnozstvi"_s)->SetAsFloat(3.0);
    F(P(), u"SazbaDPH"_s)->SetValue(19.0);
    P().Post();
    EXPECT_EQ(QString::number(F(P(), u"ZakladDPH"_s)->AsFloat(), 'f', 2), u"7058.52"_s);
    EXPECT_EQ(QString::number(F(P(), u"CelkemDPH"_s)->AsFloat(), 'f', 2), u"1341.48"_s);

    const std::vector<QStringList> rows = data::ReadShippedRegister(u"LZFields.csv"_s);
    ASSERT_FALSE(rows.empty());
    const QStringList& header = rows.front();
    const qsizetype table = header.indexOf(u"TableName"_s), field = header.indexOf(u"FieldName"_s);
    const qsizetype label = header.indexOf(u"DisplayLabel"_s), hint = header.indexOf(u"ShortHint"_s);
    std::map<QString, QString> described;
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r].value(table).compare(u"SOBJP.DB"_s, Qt::CaseInsensitive) == 0)
            described[rows[r].value(field)] = rows[r].value(label) + u" | "_s + rows[r].value(hint);
    EXPECT_EQ(described[u"ZakladDPH"_s], u"Základ DPH | Základ DPH položky"_s);
    EXPECT_EQ(described[u"CelkemDPH"_s], u"DPH | DPH položky"_s);
}

// --- filling documents from an order ---------------------------------------------------------------------

TEST_P(Orders, FillDocuments)
{
    NewOrder(u"OP0001"_s, u"P1"_s);
    H().Edit();
    F(H(), u"VarSym"_s)->SetAsString(u"777"_s);
    H().Post();
    AddItem(u"A1"_s, 10);
    AddItem(u"B'2"_s, 5);
    AddItem({}, 3, u"Doprava"_s);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJP.DB"_s), {u"Dodano"_s}, {4.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJP.DB"_s), {u"Dodano"_s}, {5.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"B'2"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJP.DB"_s), {u"Dodano"_s}, {3.0},
                                          db::SqlBuilder::equals({u"Text"_s}, {u"Doprava"_s})));

    // An issued invoice stored without lines, filled while edited.
    AddSeries(u"FV"_s, u"0002"_s, u"VF"_s);
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"KdyVyhotUD"_s, u"Mena"_s},
           {u"FV"_s, u"0001"_s, u"FV0001"_s, QDate(2008, 3, 12), u"CZK"_s});
    TFTable& vf = S().taVydaneFaktH;
    TFTable& vfp = S().taVydaneFaktP;
    for (TFTable* t : {&vf, &vfp})
        if (!t->Active())
            t->Open();
    ASSERT_TRUE(vf.Locate(u"DokladS"_s, u"FV0001"_s));

    // A failure forced at the third line leaves the invoice and the order as they were.
    invoicing::TdmS::SetOrderFillLineHook([](int index) {
        if (index == 1)
            throw std::runtime_error("Vynucená chyba");
    });
    vf.Edit();
    EXPECT_FALSE(S().FillVydaneFaktFromObjednavka(u"OP"_s, u"0001"_s));
    invoicing::TdmS::SetOrderFillLineHook({});
    EXPECT_EQ(Count(u"SVFP.DB"_s), 0);
    EXPECT_TRUE(Header(u"Faktura"_s).toString().isEmpty());
    EXPECT_TRUE(F(vf, u"VarSym"_s)->AsString().isEmpty());

    ASSERT_TRUE(S().FillVydaneFaktFromObjednavka(u"OP"_s, u"0001"_s));
    EXPECT_EQ(F(vf, u"VarSym"_s)->AsString(), u"777"_s);
    EXPECT_EQ(F(vf, u"DatumSpl"_s)->AsDate(), QDate(2008, 4, 11));
    EXPECT_EQ(Header(u"Faktura"_s).toString(), u"FV0001"_s);
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"PolozkaSkladu"_s, u"Mnozstvi"_s, u"DokladObj"_s}).raw(u" from "_s);
    q.ident(m_shared->requireTable(u"SVFP.DB"_s)).raw(u" order by "_s).ident(u"Klic"_s);
    QStringList lines;
    for (db::Statement st = m_shared->prepare(q); st.next();)
        lines << st.text(0) + u' ' + QString::number(st.real(1)) + u' ' + st.text(2);
    EXPECT_EQ(lines, (QStringList{u"A1 6 OP0001"_s, u" 0 OP0001"_s}));

    // A received invoice keeps its own variable symbol, or takes the order's.
    AddSeries(u"FP"_s, u"0003"_s, u"PF"_s);
    Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"VarSym"_s, u"Mena"_s},
           {u"FP"_s, u"0001"_s, u"FP0001"_s, u"555"_s, u"CZK"_s});
    Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s},
           {u"FP"_s, u"0002"_s, u"FP0002"_s, u"CZK"_s});
    TFTable& pf = S().taPrijateFaktH;
    for (TFTable* t : {&pf, &S().taPrijateFaktP})
        if (!t->Active())
            t->Open();
    for (const auto& [doklad, expected] : {std::pair{u"FP0001"_s, u"555"_s}, std::pair{u"FP0002"_s, u"777"_s}}) {
        ASSERT_TRUE(pf.Locate(u"DokladS"_s, doklad));
        pf.Edit();
        ASSERT_TRUE(S().FillPrijateFaktFromObjednavka(u"OP"_s, u"0001"_s));
        EXPECT_EQ(F(pf, u"VarSym"_s)->AsString(), expected);
        pf.Cancel();
    }
}

// Another station's unfinished change of the order holds its row: after a
// short wait the order cannot name the invoice, the error box names the
// order and the reason, and the invoice keeps its lines. On a file the
// other station's change holds the whole database, so the invoice's first
// line already waits: the fill is refused and nothing is stored.
TEST_P(Orders, HeldOrderRowIsReportedAndTheInvoiceStaysFilled)
{
    NewOrder(u"OP0001"_s, u"P1"_s);
    AddItem(u"A1"_s, 10);
    AddItem({}, 1, u"Doprava"_s);
    AddSeries(u"FV"_s, u"0002"_s, u"VF"_s);
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"KdyVyhotUD"_s, u"Mena"_s},
           {u"FV"_s, u"0001"_s, u"FV0001"_s, QDate(2008, 3, 12), u"CZK"_s});
    TFTable& vf = S().taVydaneFaktH;
    for (TFTable* t : {&vf, &S().taVydaneFaktP})
        if (!t->Active())
            t->Open();
    ASSERT_TRUE(vf.Locate(u"DokladS"_s, u"FV0001"_s));

    std::unique_ptr<db::Database> other = OtherStation();
    auto held = std::make_unique<db::Transaction>(*other);
    other->exec(
        db::SqlBuilder::update(other->requireTable(u"SOBJH.DB"_s), {u"VarSym"_s}, {u"1"_s},
                               db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0001"_s})));
    m_shared->connection().setBusyTimeout(300);
    m_boxes.shown.clear();
    vf.Edit();
    bool filled = false;
    QString refusal;
    try {
        filled = S().FillVydaneFaktFromObjednavka(u"OP"_s, u"0001"_s);
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    m_shared->connection().setBusyTimeout(10000);
    held->rollback();
    held.reset();
    if (Server()) {
        EXPECT_TRUE(filled) << refusal.toStdString();
        ASSERT_EQ(m_boxes.shown.size(), 1);
        const QString box = m_boxes.shown.first();
        EXPECT_TRUE(
            box.startsWith(u"Vydané faktury: Nepodařilo se zapsat doklad faktury do objednávky OP0001 z "
                           u"důvodu:\n"_s))
            << box.toStdString();
        EXPECT_TRUE(box.endsWith(u"\nAktualizujete objednávku ručně"_s)) << box.toStdString();
        EXPECT_EQ(Count(u"SVFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV"_s, u"0001"_s}), 2);
    } else {
        EXPECT_FALSE(filled);
        EXPECT_EQ(Count(u"SVFP.DB"_s), 0);
    }
    EXPECT_TRUE(Header(u"Faktura"_s).toString().isEmpty());
    vf.Cancel();
}

TEST_P(Orders, StockDocumentLoadsTheStockItems)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 2);
    AddItem({}, 1, u"Doprava"_s);
    TFTable& so = S().taSklOperH;
    if (!so.Active())
        so.Open();
    if (!S().taSklOperP.Active())
        S().taSklOperP.Open();
    for (const bool bezDPH : {false, true}) {
        SetSklPar({u"CenyBezDPH"_s}, {bezDPH});
        const QString cislo = bezDPH ? u"2"_s : u"1"_s;
        Insert(
            u"SKLOPERH.DB"_s,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Prijem"_s, u"Agenda"_s, u"KdyUskutUP"_s},
            {u"SV"_s, cislo, u"SV"_s + cislo, u"R"_s, false, u"SO"_s, QDate(2008, 3, 12)});
        so.Refresh();
        ASSERT_TRUE(so.Locate(u"DokladS"_s, QString(u"SV"_s + cislo)));
        const double stock = Item(u"Mnozstvi"_s);
        QString reason;
        ASSERT_TRUE(S().LoadObjednavkaItems(u"OP"_s, u"0001"_s, reason)) << reason.toStdString();
        EXPECT_EQ(Count(u"SKLOPERP.DB"_s, {u"DoklSCislo"_s}, {cislo}), 1);
        // 2 × 100 with VAT: the base 168.07 and the VAT 31.93 of the order line;
        // the stock line keeps its price to hundredths.
        EXPECT_NEAR(Value(u"SKLOPERP.DB"_s, u"JednCena"_s, {u"DoklSCislo"_s}, {cislo}).toDouble(),
                    bezDPH ? 168.07 / 2 : 100.0, 0.0051);
        // The line moves the stock at once: its movement names it, and the
        // header being edited shows the totals.
        const QStringList movement = {u"DoklRada"_s, u"DoklCislo"_s};
        ASSERT_EQ(Count(u"SPOHYBY.DB"_s, movement, {u"SV"_s, cislo}), 1);
        EXPECT_EQ(Value(u"SPOHYBY.DB"_s, u"KlicPol"_s, movement, {u"SV"_s, cislo}).toInt(),
                  Value(u"SKLOPERP.DB"_s, u"Klic"_s, {u"DoklSCislo"_s}, {cislo}).toInt());
        EXPECT_DOUBLE_EQ(Value(u"SPOHYBY.DB"_s, u"AditMnozstvi"_s, movement, {u"SV"_s, cislo}).toDouble(), -2.0);
        EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), stock - 2.0);
        EXPECT_EQ(F(so, u"PocetPolozek"_s)->AsInteger(), 1);
        so.Cancel();
    }
    // An order above the stock loads nothing: no line, no movement, the
    // stock as it was, and the reason.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Mnozstvi"_s, u"Blokace"_s},
                                          {1.0, 0.0}, db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    Insert(u"SKLOPERH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Prijem"_s, u"Agenda"_s, u"KdyUskutUP"_s},
           {u"SV"_s, u"3"_s, u"SV3"_s, u"R"_s, false, u"SO"_s, QDate(2008, 3, 12)});
    so.Refresh();
    ASSERT_TRUE(so.Locate(u"DokladS"_s, u"SV3"_s));
    QString reason;
    EXPECT_FALSE(S().LoadObjednavkaItems(u"OP"_s, u"0001"_s, reason));
    EXPECT_EQ(reason, u"Na skladě není požadované množství  2.000 jednotek. Změňte požadované množství"_s);
    EXPECT_EQ(Count(u"SKLOPERP.DB"_s, {u"DoklSCislo"_s}, {u"3"_s}), 0);
    EXPECT_EQ(Count(u"SPOHYBY.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"SV"_s, u"3"_s}), 0);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 1.0);
}

// The boxes of the script, each noting whether a unit of work was open on
// the company's shared part while it was shown.
class UnitWatchingBoxes : public ScriptedBoxes {
public:
    explicit UnitWatchingBoxes(db::Database& shared) : m_shared(shared) { m_previous = SetMsgBoxHandler(this); }
    ~UnitWatchingBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString& caption, const QString& text, int flags) override
    {
        if (m_shared.transactionDepth() > 0 || dataset::TSaveUnit::Current())
            shownInUnit << text;
        return ScriptedBoxes::Show(caption, text, flags);
    }
    QStringList shownInUnit;

private:
    db::Database& m_shared;
    TMsgBoxHandler* m_previous = nullptr;
};

// An order whose issue takes an item below its minimum quantity needs the
// user's decision. Nothing is asked while the load's unit is open: the load
// stores nothing and hands the question on, which is asked after its unit
// (the offer to a stock document being edited) or after the save's unit
// (the first store of a new stock document); "no" stores no line, "yes"
// stores the line with its movement.
TEST_P(Orders, BelowTheMinimumIsAskedOnceTheUnitHasEnded)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 2);
    const auto setStock = [&] {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s),
                                              {u"Mnozstvi"_s, u"Blokace"_s, u"MinMnozstvi"_s}, {5.0, 0.0, 4.0},
                                              db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    };
    setStock();
    const QString question =
        u"Ceník: Výdejem  2.000 jednotek se dostanete pod minimální množství ( 4.000) "
        u"jednotek na skladě\r\nChcete přesto pokračovat ve výdeji"_s;
    const QString load = u"Skladové operace: Chcete načíst položky objednávky OP0001 ?"_s;
    TFTable& so = S().taSklOperH;
    for (TFTable* t : {&so, &S().taSklOperP})
        if (!t->Active())
            t->Open();
    const auto stored = [&](const QString& cislo) {
        return std::pair{Count(u"SKLOPERP.DB"_s, {u"DoklSCislo"_s}, {cislo}),
                         Count(u"SPOHYBY.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"SV"_s, cislo})};
    };

    // Without the answer the load refuses with the decision and stores nothing.
    Insert(u"SKLOPERH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Prijem"_s, u"Agenda"_s, u"KdyUskutUP"_s},
           {u"SV"_s, u"1"_s, u"SV1"_s, u"R"_s, false, u"SO"_s, QDate(2008, 3, 12)});
    so.Refresh();
    ASSERT_TRUE(so.Locate(u"DokladS"_s, u"SV1"_s));
    {
        QString reason;
        dataset::TRefusal decision;
        EXPECT_FALSE(S().LoadObjednavkaItems(u"OP"_s, u"0001"_s, reason, {}, &decision));
        EXPECT_EQ(decision.Code(), kDecisionBelowMinimum);
        EXPECT_TRUE(decision.IsDecision());
        EXPECT_EQ(decision.Caption() + u": "_s + decision.Message(), question);
        EXPECT_EQ(stored(u"1"_s), (std::pair<qint64, qint64>{0, 0}));
        EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 5.0);
    }

    // The offer to the document being edited, answered no and then yes.
    struct Case {
        const char* name;
        int answer;
        qint64 lines;
        double stock;
    };
    for (const Case c : {Case{"no", IDNO, 0, 5.0}, Case{"yes", IDYES, 1, 3.0}}) {
        SCOPED_TRACE(c.name);
        UnitWatchingBoxes boxes(*m_shared);
        boxes.answers = {IDYES, c.answer};
        so.Edit();
        F(so, u"Objednavka"_s)->SetAsString(u"OP0001"_s);
        ASSERT_GE(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown.at(0), load);
        EXPECT_EQ(boxes.shown.at(1), question);
        if (c.answer == IDNO) {
            EXPECT_EQ(boxes.shown.value(2),
                      u"Skladové operace: Nepodařilo se načíst objednávku z důvodu: Výdej pod "
                      u"minimální množství nebyl potvrzen.\nOpakujte operaci později."_s);
        }
        EXPECT_TRUE(boxes.shownInUnit.isEmpty()) << boxes.shownInUnit.join(u'\n').toStdString();
        EXPECT_EQ(stored(u"1"_s), (std::pair<qint64, qint64>{c.lines, c.lines}));
        EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), c.stock);
        so.Cancel();
    }

    // The first store of a new document: the save's unit rolls back, the
    // question follows it, and "yes" stores the document with its line.
    setStock();
    for (const Case c : {Case{"no", IDNO, 0, 5.0}, Case{"yes", IDYES, 1, 3.0}}) {
        SCOPED_TRACE(std::string("first store, ") + c.name);
        UnitWatchingBoxes boxes(*m_shared);
        boxes.answers = {IDYES, c.answer};
        so.Insert();
        F(so, u"DokladS"_s)->SetAsString(u"SV2"_s);
        F(so, u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 12));
        F(so, u"Objednavka"_s)->SetAsString(u"OP0001"_s);
        if (c.answer == IDNO) {
            EXPECT_THROW(so.Post(), dataset::EAbort);
            EXPECT_EQ(so.State(), dataset::TDataSetState::dsInsert);
            so.Cancel();
            EXPECT_EQ(Count(u"SKLOPERH.DB"_s, {u"DokladS"_s}, {u"SV2"_s}), 0);
        } else {
            so.Post();
            EXPECT_EQ(so.State(), dataset::TDataSetState::dsBrowse);
            EXPECT_EQ(Count(u"SKLOPERH.DB"_s, {u"DokladS"_s}, {u"SV2"_s}), 1);
        }
        EXPECT_EQ(boxes.shown, (QStringList{load, question}));
        EXPECT_TRUE(boxes.shownInUnit.isEmpty()) << boxes.shownInUnit.join(u'\n').toStdString();
        EXPECT_EQ(stored(u"2"_s), (std::pair<qint64, qint64>{c.lines, c.lines}));
        EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), c.stock);
    }
}

}  // namespace

namespace {

TEST_P(Orders, TakeOverAndTheOfferOfAnOrder)
{
    NewOrder(u"OP0001"_s, u"P1"_s);
    AddItem(u"A1"_s, 10);  // 10 on hand, this order's 10 reserved
    AddItem(u"B'2"_s, 5);  // 4 on hand, 5 reserved by this order, 2 blocked elsewhere
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJP.DB"_s), {u"Dodano"_s}, {4.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Blokace"_s}, {2.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"B'2"_s})));
    // The take-over stores the invoice with its receivable.
    SetFirma({u"ImplZpusobUctovani"_s}, {u"N"_s});  // the invoices are not posted
    AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
    m_ledger->taDoklRady.Refresh();
    TFTable& vf = S().taVydaneFaktH;
    for (TFTable* t : {&vf, &S().taVydaneFaktP})
        if (!t->Active())
            t->Open();
    const auto newInvoice = [&](const QString& doklad) {
        vf.Insert();
        F(vf, u"DokladS"_s)->SetAsString(doklad);
        for (const QString& datum : {u"KdyVyhotUD"_s, u"KdyUskutUP"_s, u"DatumDPH"_s})
            F(vf, datum)->SetValue(QDate(2008, 3, 12));
        F(vf, u"Mena"_s)->SetAsString(u"CZK"_s);
        F(vf, u"UcetDal"_s)->SetAsString(u"311000"_s);
    };
    invoicing::TdmS::TCheckSwitchOff noHeaderChecks(S().InvoiceCheckSwitches.VFHChecksOn);
    newInvoice(u"FV0002"_s);
    vf.Post();
    const auto lines = [&](const QString& cislo) {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"PolozkaSkladu"_s, u"Mnozstvi"_s}).raw(u" from "_s);
        q.ident(m_shared->requireTable(u"SVFP.DB"_s)).where(db::SqlBuilder::equals({u"DoklSCislo"_s}, {cislo}));
        q.raw(u" order by "_s).ident(u"Klic"_s);
        QStringList out;
        for (db::Statement st = m_shared->prepare(q); st.next();)
            out << st.text(0) + u' ' + QString::number(st.real(1));
        return out;
    };

    // Limited by the available stock: A1 10 − 10 + 10 = 10 available, 6
    // open; B'2 4 − 2 − 5 + 5 = 2 available.
    newInvoice(u"FV0001"_s);
    ASSERT_TRUE(S().TakeOverOrderToVydaneFakt(u"OP"_s, u"0001"_s, false));
    EXPECT_EQ(vf.State(), dataset::TDataSetState::dsBrowse);  // stored with its totals
    EXPECT_EQ(lines(u"0001"_s), (QStringList{u"A1 6"_s, u"B'2 2"_s}));
    EXPECT_EQ(Header(u"Faktura"_s).toString(), u"FV0001"_s);
    EXPECT_FALSE(S().TakeOverOrderToVydaneFakt(u"OP"_s, u"0099"_s, false));

    // Into an invoice already stored (browsing): it is stored again with
    // the lines, and its receivable follows its new total.
    ASSERT_TRUE(vf.Locate(u"DokladS"_s, u"FV0002"_s));
    m_boxes.shown.clear();
    ASSERT_TRUE(S().TakeOverOrderToVydaneFakt(u"OP"_s, u"0001"_s, true)) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(vf.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(lines(u"0002"_s), (QStringList{u"A1 6"_s, u"B'2 5"_s}));
    EXPECT_EQ(Header(u"Faktura"_s).toString(), u"FV0002"_s);
    const double celkem = Value(u"SVFH.DB"_s, u"Celkem"_s, {u"DokladS"_s}, {u"FV0002"_s}).toDouble();
    EXPECT_GT(celkem, 0.0);
    EXPECT_DOUBLE_EQ(
        Value(u"CPZ.DB"_s, u"Celkem"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV"_s, u"0002"_s}).toDouble(), celkem);
    // An invoice stored without its receivable: its save is refused, and
    // the take-over's lines and the order's Faktura go with it; the item
    // view shows what is stored.
    Insert(u"SVFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"KdyVyhotUD"_s, u"KdyUskutUP"_s, u"DatumDPH"_s, u"Mena"_s,
            u"TypDokladu"_s, u"Agenda"_s, u"SmerPlatby"_s, u"UcetDal"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s},
           {u"FV"_s, u"0005"_s, u"FV0005"_s, QDate(2008, 3, 12), QDate(2008, 3, 12), QDate(2008, 3, 12), u"CZK"_s,
            u"F"_s, u"VF"_s, u"P"_s, u"311000"_s, 19.0, 9.0});
    vf.Refresh();
    ASSERT_TRUE(vf.Locate(u"DokladS"_s, u"FV0005"_s));
    try {
        S().TakeOverOrderToVydaneFakt(u"OP"_s, u"0001"_s, true);
        ADD_FAILURE() << "stored";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), u"PZUpdateFailed"_s);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nelze aktualizovat záznam v pohledávkách a závazcích. Spusťte údržbu pohledávek a závazků."_s);
    }
    EXPECT_TRUE(lines(u"0005"_s).isEmpty());
    EXPECT_EQ(Header(u"Faktura"_s).toString(), u"FV0002"_s);
    int shown = 0;
    for (S().taVydaneFaktP.First(); !S().taVydaneFaktP.Eof(); S().taVydaneFaktP.Next())
        shown += S().taVydaneFaktP.FieldByName(u"DoklSCislo"_s)->AsString() == u"0005"_s ? 1 : 0;
    EXPECT_EQ(shown, 0);
    vf.Cancel();
    // Taken back out for the offers below.
    for (const QString& cislo : {u"0002"_s, u"0005"_s})
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SVFP.DB"_s),
                                              db::SqlBuilder::equals({u"DoklSCislo"_s}, {cislo})));
    S().taVydaneFaktP.Refresh();

    // The header's offer: asked once for one designation, the shortage
    // asked next; No to the first question fills nothing.
    ASSERT_TRUE(vf.Locate(u"DokladS"_s, u"FV0002"_s));
    vf.Edit();
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    F(vf, u"Objednavka"_s)->SetAsString(u"OP0001"_s);
    F(vf, u"Objednavka"_s)->SetAsString(u"OP0001"_s);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Naplnit doklad podle vybrané objednávky OP0001 ?"_s});
    EXPECT_TRUE(lines(u"0002"_s).isEmpty());
    vf.Cancel();
}

TEST_P(Orders, StockDocumentRefusesAnOrderBeingEdited)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 2);
    TFTable& so = S().taSklOperH;
    Insert(u"SKLOPERH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Prijem"_s, u"Agenda"_s, u"KdyUskutUP"_s},
           {u"SV"_s, u"1"_s, u"SV1"_s, u"R"_s, false, u"SO"_s, QDate(2008, 3, 12)});
    for (TFTable* t : {&so, &S().taSklOperP})
        if (!t->Active())
            t->Open();
    ASSERT_TRUE(so.Locate(u"DokladS"_s, u"SV1"_s));
    P().Edit();
    F(P(), u"Poznamka"_s)->SetAsString(u"rozpracováno"_s);
    so.Edit();
    m_boxes.shown.clear();
    EXPECT_THROW(F(so, u"Objednavka"_s)->SetAsString(u"OP0001"_s), dataset::EAbort);
    ASSERT_EQ(m_boxes.shown.size(), 2);
    EXPECT_TRUE(m_boxes.shown.at(0).contains(u"obsahují rozpracované a neuložené záznamy"_s))
        << m_boxes.shown.at(0).toStdString();
    EXPECT_EQ(m_boxes.shown.at(1),
              u"Skladové operace: V objednávkách je rozpracovaný a neuložený záznam. Uložte "
              u"záznam a funkci opakujte."_s);
    P().Cancel();
    so.Cancel();
    EXPECT_EQ(Count(u"SKLOPERP.DB"_s), 0);
}

}  // namespace

namespace {

// The first store of a new invoice or stock document, in its unit of work:
// the order named in Objednavka is offered, and a new invoice takes the
// lines of the stock document named in DokladSkladu.
TEST_P(Orders, FirstStoreFillsFromTheOrderAndTheStockDocument)
{
    NewOrder(u"OP0001"_s, u"P1"_s);
    H().Edit();
    F(H(), u"VarSym"_s)->SetAsString(u"777"_s);
    H().Post();
    AddItem(u"A1"_s, 10);  // 10 on hand
    AddItem({}, 1, u"Doprava"_s);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SOBJP.DB"_s), {u"Dodano"_s}, {4.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    SetFirma({u"ImplZpusobUctovani"_s}, {u"N"_s});
    AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
    AddSeries(u"FP"_s, u"0001"_s, u"PF"_s);
    m_ledger->taDoklRady.Refresh();
    invoicing::TdmS::TCheckSwitchOff noIssuedChecks(S().InvoiceCheckSwitches.VFHChecksOn);
    invoicing::TdmS::TCheckSwitchOff noReceivedChecks(S().InvoiceCheckSwitches.PFHChecksOn);
    const auto newInvoice = [&](TFTable& h, const QString& doklad, const QString& objednavka) {
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
        h.Insert();
        F(h, u"DokladS"_s)->SetAsString(doklad);
        F(h, u"TypDokladu"_s)->SetAsString(u"F"_s);
        for (const QString& datum : {u"KdyVyhotUD"_s, u"KdyUskutUP"_s, u"DatumDPH"_s})
            F(h, datum)->SetValue(QDate(2008, 3, 12));
        F(h, u"Mena"_s)->SetAsString(u"CZK"_s);
        F(h, u"Objednavka"_s)->SetAsString(objednavka);
    };
    const auto lines = [&](const QString& table, const QString& cislo) {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"PolozkaSkladu"_s, u"Mnozstvi"_s}).raw(u" from "_s);
        q.ident(m_shared->requireTable(table)).where(db::SqlBuilder::equals({u"DoklSCislo"_s}, {cislo}));
        q.raw(u" order by "_s).ident(u"Klic"_s);
        QStringList out;
        for (db::Statement st = m_shared->prepare(q); st.next();)
            out << st.text(0) + u' ' + QString::number(st.real(1));
        return out;
    };
    TFTable& vf = S().taVydaneFaktH;
    TFTable& pf = S().taPrijateFaktH;

    // A line refused at the first store refuses the store: nothing is
    // stored, the header keeps the user's values and stays in insert.
    newInvoice(vf, u"FV0001"_s, u"OP0001"_s);
    invoicing::TdmS::SetOrderFillLineHook([](int index) {
        if (index == 1)
            throw std::runtime_error("Vynucená chyba");
    });
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    try {
        vf.Post();
        ADD_FAILURE() << "the store was not refused";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), u"OrderLinesNotFilled"_s);
        EXPECT_EQ(e.Refusal().Message(), u"Vynucená chyba"_s);
    }
    invoicing::TdmS::SetOrderFillLineHook({});
    EXPECT_EQ(vf.State(), dataset::TDataSetState::dsInsert);
    EXPECT_NE(F(vf, u"VarSym"_s)->AsString(), u"777"_s);
    EXPECT_EQ(Count(u"SVFH.DB"_s), 0);
    EXPECT_EQ(Count(u"SVFP.DB"_s), 0);
    EXPECT_TRUE(Header(u"Faktura"_s).toString().isEmpty());
    EXPECT_FALSE(S().VFObjednavkaBusy);

    // Yes: the stock suffices, so no second question; the invoice is stored
    // with the open lines, its totals, its receivable and the order's Faktura.
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    vf.Post();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Naplnit doklad podle vybrané objednávky OP0001 ?"_s});
    EXPECT_EQ(vf.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(lines(u"SVFP.DB"_s, u"0001"_s), (QStringList{u"A1 6"_s, u" 1"_s}));
    EXPECT_EQ(Value(u"SVFH.DB"_s, u"VarSym"_s, {u"DokladS"_s}, {u"FV0001"_s}).toString(), u"777"_s);
    const double celkem = Value(u"SVFH.DB"_s, u"Celkem"_s, {u"DokladS"_s}, {u"FV0001"_s}).toDouble();
    EXPECT_GT(celkem, 0.0);
    EXPECT_DOUBLE_EQ(
        Value(u"CPZ.DB"_s, u"Celkem"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV"_s, u"0001"_s}).toDouble(), celkem);
    EXPECT_EQ(Header(u"Faktura"_s).toString(), u"FV0001"_s);
    EXPECT_FALSE(S().VFObjednavkaBusy);

    // A shortage asks again; No stores the invoice without the lines.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Blokace"_s}, {9.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    newInvoice(vf, u"FV0002"_s, u"OP0001"_s);
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES, IDNO};
    vf.Post();
    ASSERT_EQ(m_boxes.shown.size(), 2);
    EXPECT_EQ(m_boxes.shown.at(1),
              u"Převzetí objednávky: Na skladě není dostatečné množství pro vyřízení "
              u"objednávky.\r\nChcete přesto načíst položky objednávky?"_s);
    EXPECT_TRUE(lines(u"SVFP.DB"_s, u"0002"_s).isEmpty());
    EXPECT_EQ(Count(u"SVFH.DB"_s, {u"DokladS"_s}, {u"FV0002"_s}), 1);

    // A received invoice: No stores it unfilled and leaves no switch set.
    newInvoice(pf, u"FP0001"_s, u"OP0001"_s);
    m_boxes.answers = {IDNO};
    pf.Post();
    EXPECT_TRUE(lines(u"SPFP.DB"_s, u"0001"_s).isEmpty());
    EXPECT_FALSE(S().PFObjednavkaBusy);

    // A stock document stored for the first time offers the order too: its
    // stock line is loaded in the same unit as the header. The series "SV"
    // issues, so the goods are put on hand for it.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Mnozstvi"_s, u"Blokace"_s},
                                          {100.0, 0.0}, db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    TFTable& so = S().taSklOperH;
    for (TFTable* t : {&so, &S().taSklOperP})
        if (!t->Active())
            t->Open();
    so.Insert();
    F(so, u"DokladS"_s)->SetAsString(u"SV1"_s);
    F(so, u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 12));
    F(so, u"Objednavka"_s)->SetAsString(u"OP0001"_s);
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    so.Post();
    EXPECT_TRUE(m_boxes.shown.contains(u"Skladové operace: Chcete načíst položky objednávky OP0001 ?"_s))
        << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(so.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(lines(u"SKLOPERP.DB"_s, u"1"_s), QStringList{u"A1 10"_s});
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, {u"DokladS"_s}, {u"SV1"_s}).toInt(), 1);

    // A new issued invoice takes the lines of that stock document and
    // becomes its Faktura; a second one is told the document is taken.
    newInvoice(vf, u"FV0003"_s, QString());
    F(vf, u"DokladSkladu"_s)->SetAsString(u"SV1"_s);
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    vf.Post();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Vytvořit doklad podle zadaného dokladu ?"_s});
    EXPECT_EQ(lines(u"SVFP.DB"_s, u"0003"_s), QStringList{u"A1 10"_s});
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"Faktura"_s, {u"DokladS"_s}, {u"SV1"_s}).toString(), u"FV0003"_s);
    newInvoice(vf, u"FV0004"_s, QString());
    F(vf, u"DokladSkladu"_s)->SetAsString(u"SV1"_s);
    m_boxes.shown.clear();
    vf.Post();
    EXPECT_EQ(
        m_boxes.shown,
        QStringList{u"Vydané faktury: Skladová operace SV1 má vazbu na fakturu FV0003. Položky nebudou načteny."_s});
    EXPECT_TRUE(Value(u"SVFH.DB"_s, u"DokladSkladu"_s, {u"DokladS"_s}, {u"FV0004"_s}).toString().isEmpty());
    EXPECT_TRUE(lines(u"SVFP.DB"_s, u"0004"_s).isEmpty());
}

}  // namespace

namespace {

// The maintenance recount of an order: the header's totals from its items,
// the items' empty flags and their reservation rows written again.
TEST_P(Orders, RecountRestoresTotalsFlagsAndReservations)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 3);
    AddItem({}, 2, u"Doprava"_s);
    const QStringList totals = {u"ZaklDPHz"_s, u"DPHz"_s,          u"BezDane"_s,     u"CelkemBezOzn"_s,
                                u"Celkem"_s,   u"CelkemVlastni"_s, u"PocetPolozek"_s};
    QVariantList before;
    for (const QString& f : totals)
        before << Header(f);
    ASSERT_GT(Header(u"Celkem"_s).toDouble(), 0.0);
    const qint64 rows = Count(u"SREZERV.DB"_s);
    ASSERT_EQ(rows, 1);
    // Lost totals, empty flags and a lost reservation row.
    const QString objH = m_shared->requireTable(u"SOBJH.DB"_s);
    const QString objP = m_shared->requireTable(u"SOBJP.DB"_s);
    m_shared->exec(db::SqlBuilder::update(objH, totals, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0}));
    m_shared->exec(db::SqlBuilder::update(objP, {u"Stornovano"_s, u"Dodano"_s}, {QVariant(), QVariant()}));
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SREZERV.DB"_s)));
    H().Refresh();
    P().Refresh();

    H().Edit();
    S().RecountObjednavka();
    H().Post();
    for (int i = 0; i < totals.size(); ++i)
        EXPECT_DOUBLE_EQ(Header(totals.at(i)).toDouble(), before.at(i).toDouble()) << totals.at(i).toStdString();
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"Stornovano"_s}, {false}), 2);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"Dodano"_s}, {0.0}), 2);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"PolozkaSkladu"_s, u"AditMnozstvi"_s}, {u"A1"_s, 3.0}), 1);
    EXPECT_EQ(Count(u"SREZERV.DB"_s), rows);
}

}  // namespace

namespace {

// Two stations, each with its own connection and data module, post order
// items of the same price-list item: the station that meets the item held
// by the other is asked; No stores nothing, and its repeated post after
// the other is done counts. The reservation counter ends as the sum of the
// rows.
TEST_P(Orders, TwoStationsReserveTheSameItem)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    S().taCenik.SetRecordLocks(&mine);
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 3);
    Insert(u"SOBJH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Datum"_s, u"Agenda"_s, u"TypDokladu"_s, u"Rezervovat"_s,
            u"Stav"_s, u"Mena"_s, u"CenySDPH"_s, u"PocetPolozek"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"DPHZaokMist"_s,
            u"ZaokCelkem"_s},
           {u"OP"_s, u"0002"_s, u"OP0002"_s, QDate(2008, 3, 10), u"O"_s, u"O"_s, true, u"N"_s, u"CZK"_s, true, 0, 19.0,
            9.0, -2, 0});

    // Station B ("Svoboda") on a connection of its own.
    std::unique_ptr<db::Database> bDb = OtherStation();
    db::RecordLocks bLocks(*bDb, {u"Svoboda"_s, u"ST2"_s, 2});
    data::TdmLsys bLsys;
    ledger::TdmL bLedger;
    QString error;
    ASSERT_TRUE(bLsys.OpenData(m_local.get(), bDb.get(), false, error)) << error.toStdString();
    ASSERT_TRUE(bLedger.OpenData(m_local.get(), bDb.get(), false, error)) << error.toStdString();
    auto bModule = std::make_unique<invoicing::TdmS>(bLedger);
    ASSERT_TRUE(bModule->OpenData(m_local.get(), bDb.get(), false, error)) << error.toStdString();
    bModule->SetTableConfirmations(false, false);
    bModule->taCenik.SetRecordLocks(&bLocks);
    for (TFTable* t : {&bModule->taObjH, &bModule->taObjP})
        if (!t->Active())
            t->Open();
    struct TUseB {
        data::TdmLsys* previous;
        explicit TUseB(data::TdmLsys* b) : previous(data::dmLsys) { data::dmLsys = b; }
        ~TUseB() { data::dmLsys = previous; }
    };
    ASSERT_TRUE(bModule->taObjH.Locate(u"DokladS"_s, u"OP0002"_s));
    const auto bPost = [&](double mnozstvi) {
        TUseB asB(&bLsys);
        TFTable& p = bModule->taObjP;
        p.Insert();
        p.FieldByName(u"Sklad"_s)->SetAsString(u"00001"_s);
        p.FieldByName(u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        try {
            p.Post();
            return QString();
        } catch (const std::exception& e) {
            if (p.State() != dataset::TDataSetState::dsBrowse)
                p.Cancel();
            return u"odmítnuto: "_s + QString::fromUtf8(e.what());
        }
    };
    const auto rowsSum = [&] {
        db::SqlBuilder q;
        q.raw(u"select coalesce(sum("_s).ident(u"AditMnozstvi"_s).raw(u"), 0) from "_s);
        q.ident(m_shared->requireTable(u"SREZERV.DB"_s));
        q.where(db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s}));
        return m_shared->scalar(q).toDouble();
    };

    // A holds the item while its own item is being saved: B is refused with
    // A's name, asked nothing, and nothing of B's is stored.
    mine.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tA1"_s);
    m_boxes.shown.clear();
    const QString refused = bPost(4);
    EXPECT_TRUE(refused.startsWith(u"odmítnuto"_s)) << m_discrepancies.lines.join(u'\n').toStdString();
    EXPECT_TRUE(refused.contains(u"Záznam je blokován uživatelem : Novák. Operaci nelze provést."_s))
        << refused.toStdString();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"0002"_s}), 0);
    EXPECT_EQ(Count(u"SREZERV.DB"_s), 1);
    mine.releaseAll();

    // A is done: B's repeated post counts, and so does A's next item.
    m_boxes.shown.clear();
    EXPECT_EQ(bPost(4).toStdString(), "") << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    AddItem(u"A1"_s, 2);
    EXPECT_EQ(Count(u"SREZERV.DB"_s), 3);
    EXPECT_DOUBLE_EQ(rowsSum(), 9.0);
    EXPECT_DOUBLE_EQ(Item(u"Rezervace"_s), rowsSum());
    // Each station's order state counts only its own items.
    EXPECT_DOUBLE_EQ(Header(u"PocetPolozek"_s, u"OP"_s, u"0002"_s).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(Header(u"PocetPolozek"_s).toDouble(), 2.0);

    bModule->taCenik.SetRecordLocks(nullptr);
    bModule->CloseData();
    bLedger.CloseData();
    S().taCenik.SetRecordLocks(nullptr);
}

}  // namespace
