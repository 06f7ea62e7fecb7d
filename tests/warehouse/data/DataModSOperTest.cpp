/*
 * Checks how the stock module numbers its document headers, finds documents by their designation,
 * tells where a series, account or kind is in use, and offers lists to choose from. Numbers come
 * from the counter in the series row of LDOKLADY.DB, and a header and its counter have to change
 * together or not at all. The usage checks also serve the ledger, which refuses to delete or
 * rename a value they report. Tests put rows straight into the shared database, call m_sklad or
 * m_ledger, and compare the results with stored values. In the picker tests a scripted object
 * answers in place of the windows.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSRefusals.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using pelorn::warehouse::test::TFirmaVariant;
using pelorn::warehouse::test::WarehouseTest;

namespace {

class SklOperNumbering : public WarehouseTest {
protected:
    // The counter is text and holds the number the next document will get, so it reads 2 once SP1
    // exists.
    QString PristiCislo(const QString& rada)
    {
        return Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {rada}).toString();
    }
    // Sets the counter by SQL, past the ledger's table, which lets a test put it on a number
    // already taken.
    void SetPristiCislo(const QString& rada, const QString& cislo)
    {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {cislo},
                                              db::SqlBuilder::equals({u"Rada"_s}, {rada})));
    }
    // Stores a header without the module, so no counter moves. DokladS is series and number
    // joined, FP and 12 giving FP12; the extra fields and values are paired by position.
    void AddHeader(const QString& table, const QString& rada, const QString& cislo, const QStringList& fields = {},
                   const QVariantList& values = {})
    {
        Insert(table, QStringList{u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s} + fields,
               QVariantList{rada, cislo, rada + cislo} + values);
    }
    // Kind, agenda and direction are not set here, so creation has to fill those columns itself.
    // The invoice PF12 is only a text with no stored invoice behind it.
    TSSklOperHeader Header(const QString& rada)
    {
        TSSklOperHeader h;
        h.Rada = rada;
        h.Datum = QDate(2008, 3, 14);
        h.Text = u"Příjem z faktury"_s;
        h.Firma = u"P1"_s;
        h.FirmaNazev = u"Alfa s.r.o."_s;
        h.Faktura = u"PF12"_s;
        return h;
    }
};
PELORN_DATA_BOTH_ENGINES(SklOperNumbering);

// Adds nothing but a suite name. GoogleTest instantiates parameterised tests by suite, so a
// derived fixture needs a line of its own for that.
class SklUsedIn : public SklOperNumbering {};
PELORN_DATA_BOTH_ENGINES(SklUsedIn);

// Chooses from the rows a statement lists as the record-list window would,
// and remembers what it showed.
class ScriptedPickers : public TSkladPickers {
public:
    // Runs the query itself, so the tests see the rows in the order the module asked for. value
    // becomes the first column of the row at pick; on a cancelled or too high pick it is left as
    // it was, and clearing it is up to the caller.
    bool SelectFromRecordList(const QString& caption, db::Database& database, const db::SqlBuilder& query,
                              QString& value) override
    {
        // Captions of successive calls add up, while rows holds only the last list.
        captions << caption;
        rows.clear();
        db::Statement st = database.prepare(query);
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.text(i);
            rows << row.join(u'|');
        }
        if (pick < 0 || pick >= rows.size())
            return false;
        value = rows.at(pick).section(u'|', 0, 0);
        return true;
    }
    // Unlike the record list this does not compare pick with the number of lines, so a test has to
    // choose one that exists. index is set even when the answer is Cancel.
    bool ShowMsgListOkCancel(const QString& caption, const QStringList& lines, int& index) override
    {
        captions << caption;
        rows = lines;
        index = pick;
        return pick >= 0;
    }
    QStringList captions;
    QStringList rows;
    // Zero-based row to choose; a negative value stands for Cancel.
    int pick = 0;
};

class SklPickers : public SklOperNumbering {
protected:
    void SetUp() override
    {
        SklOperNumbering::SetUp();
        // The pickers are set outside the fixture and outlive it, so the previous ones are kept
        // for TearDown.
        m_previous = SetSkladPickers(&m_pickers);
    }
    void TearDown() override
    {
        // m_pickers dies with the fixture; without this step a later test could call a destroyed
        // object.
        SetSkladPickers(m_previous);
        SklOperNumbering::TearDown();
    }
    ScriptedPickers m_pickers;
    TSkladPickers* m_previous = nullptr;
};
PELORN_DATA_BOTH_ENGINES(SklPickers);

}  // namespace

TEST_P(SklOperNumbering, NewHeaderTakesTheSeriesNumberAndItsKind)
{
    QString doklad, error;
    // The counter of SP stands at 1, so the document becomes SP1 and the same call moves the
    // counter to 2.
    ASSERT_TRUE(m_sklad->CreateSklOperHeader(Header(u"SP"_s), doklad, error)) << error.toStdString();
    EXPECT_EQ(doklad, u"SP1"_s);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(PristiCislo(u"SP"_s), u"2"_s);
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    // Header() gave no values for Agenda, TypDokladu and Prijem. Prijem is true for SP and false
    // for SV below, so it depends on the series.
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"Agenda"_s, key, {u"SP"_s, u"1"_s}).toString(), u"SO"_s);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"TypDokladu"_s, key, {u"SP"_s, u"1"_s}).toString(), u"N"_s);
    EXPECT_TRUE(Value(u"SKLOPERH.DB"_s, u"Prijem"_s, key, {u"SP"_s, u"1"_s}).toBool());
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"Faktura"_s, key, {u"SP"_s, u"1"_s}).toString(), u"PF12"_s);
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"KdyVyhotUD"_s, key, {u"SP"_s, u"1"_s}).toDate(), QDate(2008, 3, 14));
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"UID"_s, key, {u"SP"_s, u"1"_s}).toInt(), data::CurrentUser->ID());
    EXPECT_EQ(Value(u"SKLOPERH.DB"_s, u"PocetPolozek"_s, key, {u"SP"_s, u"1"_s}).toInt(), 0);

    ASSERT_TRUE(m_sklad->CreateSklOperHeader(Header(u"SV"_s), doklad, error)) << error.toStdString();
    EXPECT_EQ(doklad, u"SV1"_s);
    EXPECT_FALSE(Value(u"SKLOPERH.DB"_s, u"Prijem"_s, key, {u"SV"_s, u"1"_s}).toBool());

    // Found again by designation; a designation of no series is not found,
    // even when a header carries that text.
    QString rada, cislo;
    // Splits SP1 into series and number, and leaves taSklOperH on the header it found.
    ASSERT_TRUE(m_sklad->LocateSklOperByDoklad(u"SP1"_s, rada, cislo));
    EXPECT_EQ(rada, u"SP"_s);
    EXPECT_EQ(cislo, u"1"_s);
    EXPECT_EQ(m_sklad->taSklOperH.FieldByName(u"DokladS"_s)->AsString(), u"SP1"_s);
    AddHeader(u"SKLOPERH.DB"_s, u"XX"_s, u"1"_s);
    EXPECT_FALSE(m_sklad->LocateSklOperByDoklad(u"XX1"_s, rada, cislo));
    EXPECT_FALSE(m_sklad->LocateSklOperByDoklad(QString(), rada, cislo));
}

TEST_P(SklOperNumbering, TakenNumberIsFollowedByTheOneAfterTheHighestInNumberOrder)
{
    // "10" sorts before "9" as text; in number order it is the highest.
    AddHeader(u"SKLOPERH.DB"_s, u"SP"_s, u"9"_s, {u"TypDokladu"_s}, {u"N"_s});
    AddHeader(u"SKLOPERH.DB"_s, u"SP"_s, u"10"_s, {u"TypDokladu"_s}, {u"N"_s});
    // Puts the counter on a number already stored, so creation has to look for a free one. By text
    // order 9 would be the highest and 10, the next, is taken; by number order 10 is the highest
    // and 11 is free.
    SetPristiCislo(u"SP"_s, u"10"_s);
    QString highest;
    ASSERT_TRUE(m_sklad->FindMaxSklOperCislo(u"SP"_s, u"N"_s, highest));
    EXPECT_EQ(highest, u"10"_s);
    QString doklad, error;
    ASSERT_TRUE(m_sklad->CreateSklOperHeader(Header(u"SP"_s), doklad, error)) << error.toStdString();
    EXPECT_EQ(doklad, u"SP11"_s);
    EXPECT_EQ(PristiCislo(u"SP"_s), u"12"_s);
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s), 3);

    QString rada = u"?"_s;
    // Returns how many series fit the kind and names the one found. With none it returns 0 and
    // empties rada, so the earlier SP does not linger.
    EXPECT_EQ(m_sklad->FindSklOperDoklRada(u"N"_s, rada), 1);
    EXPECT_EQ(rada, u"SP"_s);
    EXPECT_EQ(m_sklad->FindSklOperDoklRada(u"I"_s, rada), 0);
    EXPECT_TRUE(rada.isEmpty());
    // Having no document of this kind is not a failure: the call succeeds with an empty number.
    ASSERT_TRUE(m_sklad->FindMaxSklOperCislo(u"SV"_s, u"R"_s, highest));
    EXPECT_TRUE(highest.isEmpty());
}

TEST_P(SklOperNumbering, TwoStationsInOneSeriesGetDifferentNumbers)
{
    // The second station's ledger and module on a connection of its own.
    const std::unique_ptr<db::Database> station = OtherStation();
    // Declared after station, so ledger and module are destroyed before the connection they work
    // on.
    ledger::TdmL otherLedger;
    invoicing::TdmS otherModule(otherLedger);
    QString error;
    ASSERT_TRUE(otherLedger.OpenData(m_local.get(), station.get(), false, error)) << error.toStdString();
    ASSERT_TRUE(otherModule.OpenData(m_local.get(), station.get(), false, error)) << error.toStdString();

    // Both read the next number "1"; the other station stores first.
    QString theirs, mine;
    ASSERT_TRUE(otherModule.CreateSklOperHeader(Header(u"SP"_s), theirs, error)) << error.toStdString();
    // The first creation moved the counter to 2. Turning it back to 1 gives this station what it
    // would have read at the same moment; SP1 is then taken, so it goes on to SP2 and the counter
    // to 3.
    SetPristiCislo(u"SP"_s, u"1"_s);
    ASSERT_TRUE(m_sklad->CreateSklOperHeader(Header(u"SP"_s), mine, error)) << error.toStdString();
    EXPECT_EQ(theirs, u"SP1"_s);
    EXPECT_EQ(mine, u"SP2"_s);
    EXPECT_EQ(PristiCislo(u"SP"_s), u"3"_s);
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s), 2);
    // The module was built on the ledger, so it is closed first.
    otherModule.CloseData();
    otherLedger.CloseData();
}

TEST_P(SklOperNumbering, CreationThatFailsStoresNothing)
{
    QString doklad, error;
    EXPECT_FALSE(m_sklad->CreateSklOperHeader(Header(u"NENI"_s), doklad, error));
    EXPECT_EQ(error,
              u"Řada dokladu není v seznamu dokladových řad, opravte označení dokladu, případně zkontrolujte "
              u"seznam dokladových řad."_s);
    EXPECT_TRUE(doklad.isEmpty());
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s), 0);

    // The series row held by another station: its number cannot move, so
    // the header is not stored either.
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    // The series table gets the locks of Já, so the attempt to move the counter meets the lock of
    // the other owner.
    m_ledger->taDoklRady.SetRecordLocks(&mine);
    // CurrentRecordKey below speaks of the current row, so SP has to be located before its lock is
    // taken.
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"SP"_s));
    theirs.acquire(m_shared->requireTable(u"LDOKLADY.DB"_s), m_ledger->taDoklRady.CurrentRecordKey());
    EXPECT_FALSE(m_sklad->CreateSklOperHeader(Header(u"SP"_s), doklad, error));
    EXPECT_EQ(error, u"Nepodařilo se zvýšit číslo dokladu v řadě SP, záznam blokován uživatelem Novák."_s);
    EXPECT_TRUE(doklad.isEmpty());
    EXPECT_EQ(CountRows(u"SKLOPERH.DB"_s), 0);
    EXPECT_EQ(PristiCislo(u"SP"_s), u"1"_s);
    theirs.releaseAll();
    // The failed attempt used up no number: the retry still gets SP1.
    ASSERT_TRUE(m_sklad->CreateSklOperHeader(Header(u"SP"_s), doklad, error)) << error.toStdString();
    EXPECT_EQ(doklad, u"SP1"_s);
    // mine is a local object, so the table must not keep a pointer to it after the test.
    m_ledger->taDoklRady.SetRecordLocks(nullptr);
}

TEST_P(SklUsedIn, SeriesByPlace)
{
    QString doklad, error;
    ASSERT_TRUE(m_sklad->CreateSklOperHeader(Header(u"SP"_s), doklad, error)) << error.toStdString();
    AddHeader(u"SVFH.DB"_s, u"FV"_s, u"1"_s);
    AddHeader(u"SOBJH.DB"_s, u"OB"_s, u"1"_s);
    struct Case {
        const char* rada;
        QStringList places;
    };
    // SV is a known series that no document carries. S'P checks that an apostrophe in the value is
    // matched as text and does not break the query.
    const Case cases[] = {
        {"SP", {u"Skladové operace"_s}},
        {"FV", {u"Vydané faktury"_s}},
        {"OB", {u"Objednávky"_s}},
        {"SV", {}},
        {"S'P", {}},
    };
    for (const Case& c : cases) {
        // Filled beforehand to see that the check empties both lists and does not append to them.
        QStringList list{u"stale"_s}, unchecked{u"stale"_s};
        EXPECT_EQ(m_sklad->IsDoklRadaUsedInS(QString::fromUtf8(c.rada), list, unchecked), !c.places.isEmpty())
            << c.rada;
        EXPECT_EQ(list, c.places) << c.rada;
        EXPECT_TRUE(unchecked.isEmpty()) << c.rada;
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty());
}

TEST_P(SklUsedIn, AccountByPlaceAndStockMethod)
{
    // One item with different accounts in UcetMD and UcetDal; either of them must count as use.
    Insert(u"SVFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"UcetMD"_s, u"UcetDal"_s},
           {u"FV"_s, u"1"_s, 1, u"311000"_s, u"604000"_s});
    Insert(u"SKLOPERP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"UcetMD"_s},
           {u"SP"_s, u"1"_s, 1, u"112000"_s});
    struct Case {
        TFirmaVariant variant;
        const char* ucet;
        QStringList places;
    };
    // This test inserts neither 132000 nor 131000; they come from the fixture's data. The row with
    // 112000 stays stored under each variant, so its empty result under DoubleEntryB means the
    // place was not asked.
    const Case cases[] = {
        {TFirmaVariant::DoubleEntryA, "604000", {u"Položky vydaných faktur"_s}},
        {TFirmaVariant::DoubleEntryA, "311000", {u"Položky vydaných faktur"_s}},
        {TFirmaVariant::DoubleEntryA, "112000", {u"Položky skladových operací"_s}},
        {TFirmaVariant::DoubleEntryA, "132000", {u"Ceník"_s}},
        {TFirmaVariant::DoubleEntryA, "131000", {u"Typy skladových pohybů"_s}},
        // Method "B" skips the last three places.
        {TFirmaVariant::DoubleEntryB, "132000", {}},
        {TFirmaVariant::DoubleEntryB, "131000", {}},
        {TFirmaVariant::DoubleEntryB, "112000", {}},
        {TFirmaVariant::DoubleEntryB, "604000", {u"Položky vydaných faktur"_s}},
        {TFirmaVariant::SingleEntry, "132000", {}},
        {TFirmaVariant::DoubleEntryA, "999999", {}},
    };
    for (const Case& c : cases) {
        SetVariant(c.variant);
        QStringList list, unchecked;
        EXPECT_EQ(m_sklad->IsUcetUsedInS(QString::fromUtf8(c.ucet), list, unchecked), !c.places.isEmpty()) << c.ucet;
        EXPECT_EQ(list, c.places) << c.ucet;
    }
}

TEST_P(SklUsedIn, KindByPlaceAndParameters)
{
    // One kind on the invoice header and another on an item, which tells the two places apart.
    AddHeader(u"SPFH.DB"_s, u"FP"_s, u"1"_s, {u"Druh"_s}, {u"FAP"_s});
    Insert(u"SPFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Druh"_s}, {u"FP"_s, u"1"_s, 1, u"POL"_s});
    // A kind both parameter groups give is listed once; the M kind counts.
    SetSklPar({u"PFDruhZ"_s, u"VFDruhM"_s, u"PFDruhM"_s}, {u"VFZ"_s, u"MATV"_s, u"MATP"_s});
    struct Case {
        const char* druh;
        QStringList places;
    };
    // PFQ is not set in this test, so it comes from the parameters the fixture provides. An empty
    // kind counts as used nowhere.
    const Case cases[] = {
        {"FAP", {u"Přijaté faktury"_s}},
        {"POL", {u"Položky přijatých faktur"_s}},
        {"VFZ", {u"Parametry skladu"_s}},
        {"MATV", {u"Parametry skladu"_s}},
        {"MATP", {u"Parametry skladu"_s}},
        {"PFQ", {u"Parametry skladu"_s}},
        {"NIC", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        QStringList list, unchecked;
        EXPECT_EQ(m_sklad->IsDruhUsedInS(QString::fromUtf8(c.druh), list, unchecked), !c.places.isEmpty()) << c.druh;
        EXPECT_EQ(list, c.places) << c.druh;
    }
}

// A check that cannot be answered counts its place as using the value and
// names it among the unchecked places; nothing is shown meanwhile, also
// when the check runs inside a unit of work (the ledger's delete of a
// series asks while its save is under way), and the caller has the text.
TEST_P(SklUsedIn, FailedCheckCountsThePlaceAsUsedAndAsksNothing)
{
    // All three checks below read this table, so without it each of them has one place it cannot
    // answer for.
    m_shared->dropTable(m_shared->requireTable(u"SPFH.DB"_s));
    // The values are used nowhere, so the failed place is the only one that can appear in the
    // lists.
    const std::vector<std::pair<const char*, std::function<bool(QStringList&, QStringList&)>>> checks = {
        {"series", [&](QStringList& l, QStringList& u) { return m_sklad->IsDoklRadaUsedInS(u"SV"_s, l, u); }},
        {"account", [&](QStringList& l, QStringList& u) { return m_sklad->IsUcetUsedInS(u"999999"_s, l, u); }},
        {"kind", [&](QStringList& l, QStringList& u) { return m_sklad->IsDruhUsedInS(u"NIC"_s, l, u); }},
    };
    for (const bool inUnit : {false, true}) {
        for (const auto& [what, check] : checks) {
            SCOPED_TRACE(std::string(what) + (inUnit ? " in a unit" : ""));
            // Begun only in the second round; the optional keeps the transaction open across the
            // check and lets the first round go without one.
            std::optional<db::Transaction> unit;
            if (inUnit)
                unit.emplace(m_shared->begin());
            QStringList list, unchecked;
            EXPECT_TRUE(check(list, unchecked));
            EXPECT_EQ(list, QStringList{u"Přijaté faktury"_s});
            EXPECT_EQ(unchecked, QStringList{u"Přijaté faktury"_s});
            EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
            // Ends the unit before the next check begins another on the same connection.
            if (unit)
                unit->rollback();
        }
    }
    const dataset::TRefusal failed = TdmSSklad::PlaceNotCheckedRefusal();
    EXPECT_EQ(failed.Code(), kRefusalPlaceNotChecked);
    EXPECT_EQ(failed.Message(), u"Nepodařilo se prověřit agendu. Opakujte později"_s);
}

// The ledger neither deletes nor renames a series, a kind or an account
// that an invoice, order or stock document names; an unused one goes. A
// place that cannot be checked counts as using the value.
TEST_P(SklUsedIn, LedgerKeepsTheValuesInvoicesAndStockUse)
{
    SetVariant(TFirmaVariant::DoubleEntryA);
    // Turned off so that Delete and Post run without a question; m_boxes has to be empty at the
    // end.
    m_ledger->SetTableConfirmations(false, false);
    AddHeader(u"SVFH.DB"_s, u"FX"_s, u"1"_s);
    Insert(u"SPFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Druh"_s}, {u"FP"_s, u"1"_s, 1, u"DX"_s});
    Insert(u"SVFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"UcetMD"_s, u"UcetDal"_s},
           {u"FV"_s, u"1"_s, 1, u"311000"_s, u"604900"_s});
    // Each of the three lists gets one value that an invoice names and one that nothing uses. The
    // second shows that the ledger does not simply refuse everything.
    for (const char* rada : {"FX", "FY"})
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"PristiCislo"_s, u"Agenda"_s},
               {QString::fromLatin1(rada), u"1"_s, u"VF"_s});
    for (const char* druh : {"DX", "DY"})
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s}, {QString::fromLatin1(druh), u"P"_s});
    for (const char* ucet : {"604900", "604901"})
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {QString::fromLatin1(ucet), u"V"_s, 0});
    struct Case {
        const char* what;
        TFTable* table;
        QString field, used, unused, renamed;
        QString deleteText, renameText;
        QString place;
    };
    const Case cases[] = {
        {"series", &m_ledger->taDoklRady, u"Rada"_s, u"FX"_s, u"FY"_s, u"FZ"_s,
         u"Dokladovou řadu FX nelze smazat, protože je použita v agendách:"_s,
         u"Označení dokladové řady FX nelze změnit, protože je použita v agendách:"_s, u"Vydané faktury"_s},
        {"kind", &m_ledger->taDruhy, u"Druh"_s, u"DX"_s, u"DY"_s, u"DZ"_s,
         u"Druh účtování DX nelze smazat, protože je použit v agendách:"_s,
         u"Označení druhu účtování DX nelze změnit, protože je použit v agendách:"_s, u"Položky přijatých faktur"_s},
        {"account", &m_ledger->taRozvrh, u"Ucet"_s, u"604900"_s, u"604901"_s, u"604902"_s,
         u"Účet 604900 nelze smazat, protože je použit v agendách:"_s,
         u"Číslo účtu 604900 nelze změnit, protože je použit v agendách:"_s, u"Položky vydaných faktur"_s},
    };
    // Counts by a query of its own, independent of what the open table shows after a refusal. The
    // column name is quoted and the value bound.
    const auto stored = [this](const Case& c, const QString& value) {
        return CountRows(c.table->TableName(), db::quoteIdentifier(c.field) + u" = ?"_s, {value});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFTable& t = *c.table;
        // The rows were inserted by SQL, past the open table, so it has to reload before Locate
        // can find them.
        t.Refresh();
        ASSERT_TRUE(t.Locate(c.field, c.used, {}));
        try {
            t.Delete();
            // Reached only when Delete did not throw, which is the failure here.
            ADD_FAILURE() << "deleted";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), ledger::kRefusalValueInUse);
            EXPECT_EQ(e.Refusal().Message(), c.deleteText + u'\n' + c.place);
        }
        EXPECT_EQ(stored(c, c.used), 1);
        // Locates anew, so the rename does not rest on where the refused Delete left the table.
        ASSERT_TRUE(t.Locate(c.field, c.used, {}));
        t.Edit();
        t.FieldByName(c.field)->SetValue(c.renamed);
        try {
            t.Post();
            ADD_FAILURE() << "renamed";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), ledger::kRefusalValueInUse);
            EXPECT_EQ(e.Refusal().Message(), c.renameText + u'\n' + c.place);
        }
        // Drops the pending rename before the table moves to another row.
        t.Cancel();
        EXPECT_EQ(stored(c, c.used), 1);
        EXPECT_EQ(stored(c, c.renamed), 0);
        ASSERT_TRUE(t.Locate(c.field, c.unused, {}));
        // There is no try around this one: a refusal would escape and fail the test.
        t.Delete();
        EXPECT_EQ(stored(c, c.unused), 0);
    }
    // A place that cannot be checked keeps the value, and says so.
    m_shared->dropTable(m_shared->requireTable(u"SPFH.DB"_s));
    // FW is used nowhere, so the only thing against deleting it is the place that can no longer be
    // read. The message then adds the reason after the name of the place.
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"PristiCislo"_s, u"Agenda"_s}, {u"FW"_s, u"1"_s, u"PF"_s});
    m_ledger->taDoklRady.Refresh();
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FW"_s, {}));
    try {
        m_ledger->taDoklRady.Delete();
        ADD_FAILURE() << "deleted";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), ledger::kRefusalValueInUse);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Dokladovou řadu FW nelze smazat, protože je použita v agendách:\n"
                  "Přijaté faktury - Nepodařilo se prověřit agendu. Opakujte později"_s);
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
}

TEST_P(SklPickers, OtherWarehouseSeriesAndReceivedInvoice)
{
    QString chosen;
    // The warehouse passed in is left out of the list, so 00002 alone is offered.
    ASSERT_TRUE(m_sklad->SelectOtherSklad(u"Převod"_s, u"00001"_s, chosen));
    EXPECT_EQ(m_pickers.rows, QStringList{u"00002|Materiál"_s});
    EXPECT_EQ(chosen, u"00002"_s);
    m_pickers.pick = -1;
    // The picker does not touch chosen on Cancel, so the empty text shows that SelectOtherSklad
    // clears the earlier 00002.
    EXPECT_FALSE(m_sklad->SelectOtherSklad(u"Převod"_s, u"00001"_s, chosen));
    EXPECT_TRUE(chosen.isEmpty());

    // Row 1 is the second one. The rows show the code together with the name, but only the code SV
    // comes back.
    m_pickers.pick = 1;
    m_sklad->SelectDoklRadaOfAgenda(u"Řady skladu"_s, u"SO"_s, chosen);
    EXPECT_EQ(m_pickers.rows, (QStringList{u"SP    ... Řada SP"_s, u"SV    ... Řada SV"_s}));
    EXPECT_EQ(chosen, u"SV"_s);

    // In descending text order FP9 stands above FP10, because 9 is greater than 1 at the third
    // character. FX1 belongs to another series and stays out of the two rows.
    AddHeader(u"SPFH.DB"_s, u"FP"_s, u"9"_s, {u"VarSym"_s}, {u"9"_s});
    AddHeader(u"SPFH.DB"_s, u"FP"_s, u"10"_s, {u"VarSym"_s}, {u"10"_s});
    AddHeader(u"SPFH.DB"_s, u"FX"_s, u"1"_s);
    m_pickers.pick = 0;
    ASSERT_TRUE(m_sklad->SelectPrijataFaktura(u"Faktury"_s, u"FP"_s, chosen));
    EXPECT_EQ(m_pickers.rows.size(), 2);
    EXPECT_EQ(chosen, u"FP9"_s);  // newest designation first, as text
}

TEST_P(SklPickers, OpenOrdersByPartnerOrByNameThenNewest)
{
    // OB1, OB2, OB3 and OB6 count as open. OB4 with Stav V and OB5 with TypDokladu P stay out,
    // while the null Stav of OB6 does not exclude it.
    const QStringList fields = {u"Firma"_s, u"FirmaNazev"_s, u"Datum"_s, u"Stav"_s, u"TypDokladu"_s};
    AddHeader(u"SOBJH.DB"_s, u"OB"_s, u"1"_s, fields, {u"P2"_s, u"Beta"_s, QDate(2008, 1, 5), u"N"_s, u"O"_s});
    AddHeader(u"SOBJH.DB"_s, u"OB"_s, u"2"_s, fields, {u"P1"_s, u"Alfa"_s, QDate(2008, 1, 7), u"N"_s, u"O"_s});
    AddHeader(u"SOBJH.DB"_s, u"OB"_s, u"3"_s, fields, {u"P1"_s, u"Alfa"_s, QDate(2008, 2, 1), u"C"_s, u"O"_s});
    AddHeader(u"SOBJH.DB"_s, u"OB"_s, u"4"_s, fields, {u"P1"_s, u"Alfa"_s, QDate(2008, 3, 1), u"V"_s, u"O"_s});
    AddHeader(u"SOBJH.DB"_s, u"OB"_s, u"5"_s, fields, {u"P1"_s, u"Alfa"_s, QDate(2008, 3, 2), u"N"_s, u"P"_s});
    AddHeader(u"SOBJH.DB"_s, u"OB"_s, u"6"_s, fields,
              {u"O'NEIL"_s, u"O'Neil"_s, QDate(2008, 1, 1), QVariant(), u"O"_s});
    QString chosen;
    ASSERT_TRUE(m_sklad->SelectOpenObjednavka(u"Objednávky"_s, QString(), chosen));
    QStringList order;
    for (const QString& row : m_pickers.rows)
        order << row.section(u'|', 0, 0);
    // The names come first: Alfa, Beta, O'Neil. Within Alfa the later date leads, 1 February
    // before 7 January, hence OB3 before OB2.
    EXPECT_EQ(order, (QStringList{u"OB3"_s, u"OB2"_s, u"OB1"_s, u"OB6"_s}));
    EXPECT_EQ(chosen, u"OB3"_s);
    ASSERT_TRUE(m_sklad->SelectOpenObjednavka(u"Objednávky"_s, u"O'NEIL"_s, chosen));
    EXPECT_EQ(m_pickers.rows.size(), 1);
    EXPECT_EQ(chosen, u"OB6"_s);
    // P1 has four orders, of which only OB3 and OB2 are open.
    ASSERT_TRUE(m_sklad->SelectOpenObjednavka(u"Objednávky"_s, u"P1"_s, chosen));
    EXPECT_EQ(m_pickers.rows.size(), 2);
    EXPECT_EQ(chosen, u"OB3"_s);
}

TEST_P(SklOperNumbering, InvoiceOfAStockDocument)
{
    // The series has to be listed, since a designation is only resolved through a known series.
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
           {u"FP"_s, u"Přijaté"_s, u"1"_s, u"PF"_s});
    AddHeader(u"SPFH.DB"_s, u"FP"_s, u"12"_s);
    TSSklOperHeader h = Header(u"SP"_s);
    h.Faktura = u"FP12"_s;
    QString doklad, error;
    // The three documents become SP1 with FP12, SP2 with FP13 and SP3 without an invoice; the
    // cases below name them by number.
    ASSERT_TRUE(m_sklad->CreateSklOperHeader(h, doklad, error)) << error.toStdString();
    h.Faktura = u"FP13"_s;
    ASSERT_TRUE(m_sklad->CreateSklOperHeader(h, doklad, error)) << error.toStdString();
    h.Faktura.clear();
    ASSERT_TRUE(m_sklad->CreateSklOperHeader(h, doklad, error)) << error.toStdString();
    struct Case {
        const char* agenda;
        const char* cislo;
        const char* faktura;
        bool linked;
    };
    // A link needs agenda PF and a stored invoice. The text comes back even without a link, FP13
    // for SP2 being an example; SP3 has no invoice and SP9 does not exist, so theirs is empty.
    const Case cases[] = {
        {"PF", "1", "FP12", true},  {"VF", "1", "FP12", false}, {"SO", "1", "FP12", false},
        {"PF", "2", "FP13", false}, {"PF", "3", "", false},     {"PF", "9", "", false},
    };
    for (const Case& c : cases) {
        QString faktura = u"?"_s;
        EXPECT_EQ(
            m_sklad->SklOperLinkedInvoice(QString::fromUtf8(c.agenda), u"SP"_s, QString::fromUtf8(c.cislo), faktura),
            c.linked)
            << c.agenda << c.cislo;
        EXPECT_EQ(faktura, QString::fromUtf8(c.faktura)) << c.agenda << c.cislo;
    }
    QString rada, cislo;
    ASSERT_TRUE(m_sklad->LocateFakturaByDoklad(u"PF"_s, u"FP12"_s, rada, cislo));
    EXPECT_EQ(m_sklad->taPrijateFaktH.FieldByName(u"DokladS"_s)->AsString(), u"FP12"_s);
    EXPECT_EQ(cislo, u"12"_s);
}

// An order by its designation: found with its series, number and kind and
// the order headers left on it; an unknown number, a designation of no
// series and an empty one are not found and give nothing back.
TEST_P(SklOperNumbering, OrderByItsDesignation)
{
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
           {u"OBV"_s, u"Objednávky vydané"_s, u"1"_s, u"O"_s});
    // Two kinds in one series: unlike the list of open orders, this search finds both and reports
    // the kind.
    AddHeader(u"SOBJH.DB"_s, u"OBV"_s, u"7"_s, {u"TypDokladu"_s}, {u"O"_s});
    AddHeader(u"SOBJH.DB"_s, u"OBV"_s, u"8"_s, {u"TypDokladu"_s}, {u"P"_s});
    const struct {
        const char* designation;
        bool found;
        const char *rada, *cislo, *typ;
    } cases[] = {
        {"OBV8", true, "OBV", "8", "P"}, {"OBV7", true, "OBV", "7", "O"}, {"OBV9", false, "OBV", "9", ""},
        {"XY7", false, "", "", ""},      {"", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.designation);
        QString rada = u"?"_s, cislo = u"?"_s, typ = u"?"_s;
        EXPECT_EQ(m_sklad->LocateObjByDoklad(QString::fromLatin1(c.designation), rada, cislo, typ), c.found);
        EXPECT_EQ(typ, QString::fromLatin1(c.typ));
        // Series and number are compared only for a found order. The kind above is compared in
        // each case and must be empty when nothing is found.
        if (c.found) {
            EXPECT_EQ(rada, QString::fromLatin1(c.rada));
            EXPECT_EQ(cislo, QString::fromLatin1(c.cislo));
            EXPECT_EQ(m_sklad->taObjH.FieldByName(u"DokladS"_s)->AsString(), QString::fromLatin1(c.designation));
        }
    }
}
