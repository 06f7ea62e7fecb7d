/*
 * Sets up a small company in which assets can be posted, and gives the tests short ways to read
 * the result back. The base fixture brings the databases, the ledger and the assets module; SetUp
 * adds the documents module, code lists, parameters and the user's rights, and FillEvents then
 * writes the source rows. SetUp fills code lists while the ledger is already open, so it refreshes
 * the ledger's tables afterwards. The readers query the shared database directly, so they see what
 * was stored. TearDown clears the process-wide settings before the objects behind them go.
 */
#include "assets/data/AssetPostingSupport.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

namespace pelorn::assets::test {

using namespace Qt::Literals::StringLiterals;

// An ASSERT leaves only this function. The fatal failure it records is what the SetUp methods look
// for with HasFatalFailure before they go on.
void AssetPostingTest::MakeMoreSharedTables(db::Database& shared)
{
    AssetsTest::MakeMoreSharedTables(shared);
    QStringList failures;
    ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
}

// The order matters: the documents module opens first, the code lists follow, and the company must
// exist before the rights, which are granted under its ID.
void AssetPostingTest::SetUp()
{
    AssetsTest::SetUp();
    // A skip or a fatal failure in the base returns only from the base, so without this check the
    // lines below would use databases and modules that may not be there.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The VAT rates by date as the program ships them.
    data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
    m_documents = std::make_unique<documents::TdmC>();
    QString error;
    ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    // Only 022 gets a PocetAU of 1, which makes it the synthetic account that OutsidePZ expects to
    // be refused for want of an analytic one. Account 999999 must stay out of this list, because
    // tests use it as the account that does not exist.
    for (const char* ucet : {"022000", "042000", "551000", "082000", "541000", "501000", "321000", "518000", "314000",
                             "538000", "343100", "343200", "022", "389000"})
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
               {QString::fromLatin1(ucet), u"A"_s, QString::fromLatin1(ucet) == u"022"_s ? 1 : 0});
    // Both accounts are in the chart above. The instalment's VAT is expected on them: 1 900.00 on
    // 343100 and 90.00 on 343200.
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
           {u"P19"_s, u"P"_s, u"343100"_s, u"343200"_s});
    // Each kind points to column 18, one of the columns inserted below. The kind QQ must stay
    // missing, because the refusal tests name it.
    for (const char* druh : {"ZM", "TZ", "OM", "VM", "DZ", "DO", "DV", "LS", "ZL", "DN"})
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s, u"Sloupec"_s},
               {QString::fromLatin1(druh), u"Druh "_s + QString::fromLatin1(druh), u"V"_s, u"18"_s});
    for (const char* sloupec : {"11", "18", "25"})
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {QString::fromLatin1(sloupec), u"V"_s});
    Insert(u"LSTRED.DB"_s, {u"Stredisko"_s}, {u"S1"_s});
    Insert(u"LVYKONY.DB"_s, {u"Vykon"_s}, {u"V1"_s});
    Insert(u"LZAKAZKY.DB"_s, {u"Zakazka"_s}, {u"Z1"_s});
    // Both series start at 1, and expected values rest on that: the first payable is LZ1, and
    // eleven internal documents leave UM at 12.
    AddSeries(u"UM"_s, u"1"_s, u"ID"_s);
    AddSeries(u"LZ"_s, u"1"_s, u"PZ"_s);
    m_ledger->taDoklRady.Refresh();
    m_ledger->SetFirmaKind(u"P"_s);
    // The update has no condition and creates nothing, so the parameter row must already be there.
    // It ties the module to the two series added above.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JPARAMMAJ.DB"_s),
                                          {u"DoklRadaUcMaj"_s, u"DoklRadaPZLeasMaj"_s}, {u"UM"_s, u"LZ"_s}));
    m_assets->taParamMaj.Refresh();
    m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    m_firma->SetPlatDPH(true);
    data::SetCurrentFirma(m_firma.get());
    data::CurrentUser->SetFirmaAccess(m_firma->ID(), true);
    // The rights are granted both for all companies and for this one. A test that withdraws a
    // right has to withdraw it under both IDs, as RefusedWithoutTheRightToRun does.
    for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
        for (int entity : {data::EntityInterniDoklady, data::EntityPohledavkyZavazky})
            data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
        for (int entity : {data::EntityZauctovaniMajetku, data::EntityPrenosLeasingu})
            data::CurrentUser->SetRight(firmaId, entity, true, data::RightPouzit);
    }
    for (TFTable* t : {&m_ledger->taRozvrh, &m_ledger->taDruhy, &m_ledger->taSDph, &m_ledger->taSloupce})
        t->Refresh();
}

void AssetPostingTest::TearDown()
{
    // The clock and the hook are static in TdmJ and outlive the test. Clearing them here also
    // covers a test that an ASSERT ended halfway, so the next one does not inherit them.
    TdmJ::SetPostingClock({});
    TdmJ::SetPostingEventHook({});
    m_documents.reset();
    // The current company is a plain pointer to m_firma, so it is cleared before the object is
    // destroyed. The documents module, which was given pointers to the databases, goes before the
    // base's own teardown.
    data::SetCurrentFirma(nullptr);
    m_firma.reset();
    AssetsTest::TearDown();
}

// Switches the ledger from P to J and refreshes the kinds after the switch. Call it after SetUp,
// which sets P, and before the run under test.
void AssetPostingTest::MakeSingleEntry()
{
    m_ledger->SetFirmaKind(u"J"_s);
    m_ledger->taDruhy.Refresh();
}

void AssetPostingTest::FillEvents()
{
    const QStringList card{u"InvCislo"_s,
                           u"Nazev"_s,
                           u"Typ"_s,
                           u"RokOdepisovani"_s,
                           u"DatumZarazeni"_s,
                           u"DokladZarazeni"_s,
                           u"UcetniVstupniCena"_s,
                           u"DruhZarazeni"_s,
                           u"UcetMDZarazeni"_s,
                           u"UcetDalZarazeni"_s,
                           u"DruhUctovaniOdpisu"_s,
                           u"UcetMDOdpisu"_s,
                           u"UcetDalOdpisu"_s,
                           u"DatumVyrazeni"_s,
                           u"DruhVyrazeni"_s,
                           u"UcetMDVyrazeni"_s,
                           u"UcetDalVyrazeni"_s,
                           u"Firma"_s,
                           u"Stredisko"_s,
                           u"Vykon"_s,
                           u"Zakazka"_s,
                           u"UcetneOdepsano"_s,
                           u"PocRecUcOdpisy"_s};
    // A null that still has the type of a date, so it can be bound to a date column.
    const QVariant noDate(QMetaType::fromType<QDate>());
    // The values follow the order of the field list above, 23 of each; a new field needs its value
    // at the same place. Only the number, the two dates, the marker and the price differ between
    // cards.
    const auto addCard = [&](const QString& inv, const QDate& placed, const QVariant& posted, double price,
                             const QVariant& disposed) {
        Insert(u"JMAJETEK.DB"_s, card,
               {inv,         u"Stroj "_s + inv, u"H"_s,  1,           placed,      posted,   price,   u"ZM"_s,
                u"022000"_s, u"042000"_s,       u"OM"_s, u"551000"_s, u"082000"_s, disposed, u"VM"_s, u"541000"_s,
                u"022000"_s, u"DODAV"_s,        u"S1"_s, u"V1"_s,     u"Z1"_s,     0.0,      0});
    };
    addCard(u"M1"_s, QDate(2008, 3, 31), {}, 120000.0, noDate);
    addCard(u"M2"_s, QDate(2008, 4, 1), {}, 80000.0, noDate);
    addCard(u"M3"_s, QDate(2008, 3, 10), {}, 0.0, noDate);
    // The marker is only a text: no document UM0001 exists, so it does not count among the
    // internal documents. What is left to post for M4 is the disposal.
    addCard(u"M4"_s, QDate(2007, 5, 2), u"UM0001"_s, 60000.0, QDate(2008, 3, 20));
    addCard(u"M5'\""_s, QDate(2008, 3, 12), {}, 30000.0, noDate);
    // The appreciation is an event of its own: M1 is still posted at 120 000.00, and these 5
    // 000.00 get a separate document.
    Insert(u"JTECHZHOD.DB"_s,
           {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Nazev"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s, u"DatumUplatneni"_s},
           {u"M1"_s, 1, QDate(2008, 3, 15), u"Přístavba"_s, 5000.0, true, QDate(2008, 3, 15)});
    for (const QDate& d : {QDate(2008, 3, 31), QDate(2008, 4, 30)})
        Insert(u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {u"M1"_s, d, 1000.0});
    const QStringList small{
        u"InvCislo"_s,           u"Nazev"_s,         u"Typ"_s,           u"JednCena"_s,       u"Mnozstvi"_s,
        u"DatumZarazeni"_s,      u"DatumVyrazeni"_s, u"DruhZarazeni"_s,  u"UcetMDZarazeni"_s, u"UcetDalZarazeni"_s,
        u"DruhUctovaniOdpisu"_s, u"UcetMDOdpisu"_s,  u"UcetDalOdpisu"_s, u"DruhVyrazeni"_s,   u"UcetMDVyrazeni"_s,
        u"UcetDalVyrazeni"_s,    u"Firma"_s,         u"Stredisko"_s,     u"Vykon"_s,          u"Zakazka"_s};
    // The amounts come from price times pieces: 1 000.00 x 3 = 3 000.00. This one row gives three
    // events: the placing, the write-off dated the same day and the disposal.
    Insert(u"JDROBMAJ.DB"_s, small, {u"D1"_s,           u"Židle"_s,         u"H"_s,      1000.0,      3.0,
                                     QDate(2008, 3, 5), QDate(2008, 3, 25), u"DZ"_s,     u"501000"_s, u"321000"_s,
                                     u"DO"_s,           u"551000"_s,        u"389000"_s, u"DV"_s,     u"541000"_s,
                                     u"501000"_s,       u"DODAV"_s,         u"S1"_s,     u"V1"_s,     u"Z1"_s});
    // Without a kind and accounts D2 is passed over silently: the expected protocol has no line
    // for it, not even a failure.
    Insert(u"JDROBMAJ.DB"_s, small,
           {u"D2"_s,   u"Stůl"_s, u"H"_s,    500.0,     1.0,       QDate(2008, 3, 6), noDate,
            QString(), QString(), QString(), QString(), QString(), QString(),         QString(),
            QString(), QString(), QString(), QString(), QString(), QString()});
    // Partner, centre, activity and job are stated here once; the documents of the instalments and
    // tax costs are expected to carry them.
    Insert(
        u"JLEASING.DB"_s,
        {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"Firma"_s, u"SmlouvaVarSym"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s},
        {u"L1"_s, u"Auto"_s, u"H"_s, u"LEAS"_s, u"2008001"_s, u"S1"_s, u"V1"_s, u"Z1"_s});
    const QStringList instalment{
        u"InvCislo"_s,        u"PorCislo"_s,          u"Datum"_s,        u"Text"_s,           u"Druh"_s,
        u"UcetMD"_s,          u"UcetDal"_s,           u"Castka"_s,       u"SazbaDPH"_s,       u"DPH"_s,
        u"TypDPH"_s,          u"ZpracovatDPH"_s,      u"CastkaFinCin"_s, u"SazbaDPHFinCin"_s, u"DPHFinCin"_s,
        u"CastkaPojisteni"_s, u"SazbaDPHPojisteni"_s, u"DPHPojisteni"_s, u"CastkaMimoDPH"_s,  u"DruhZaloha"_s,
        u"UcetMDZaloha"_s,    u"UcetDalZaloha"_s,     u"CastkaZaloha"_s};
    // The month is 2 + porCislo, so instalment 1 falls on 15.3. and instalment 2 on 15.4., outside
    // March. Both carry the same amounts, which make 13 590.00 before the advance.
    for (int porCislo : {1, 2})
        Insert(u"JSPLKAL.DB"_s, instalment,
               {u"L1"_s,
                porCislo,
                QDate(2008, 2 + porCislo, 15),
                u"Splátka %1"_s.arg(porCislo),
                u"LS"_s,
                u"518000"_s,
                u"321000"_s,
                10000.0,
                u"19"_s,
                1900.0,
                u"P19"_s,
                true,
                1000.0,
                u"9"_s,
                90.0,
                500.0,
                u"0"_s,
                0.0,
                100.0,
                u"ZL"_s,
                u"518000"_s,
                u"314000"_s,
                2000.0});
    Insert(u"JDANNAKL.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"Druh"_s, u"UcetMD"_s, u"UcetDal"_s},
           {u"L1"_s, QDate(2008, 3, 31), 3000.0, u"DN"_s, u"538000"_s, u"389000"_s});
}

// The result is false as soon as one event fails, while count holds the events tried, failed ones
// included. The protocol is emptied first, so a repeated call can be compared on its own lines.
bool AssetPostingTest::PostMarch(QStringList& protocol, int& count, const QDate& od, const QDate& doDne)
{
    protocol.clear();
    return m_assets->PostAssetsToJournal(u"UM"_s, u"UM"_s, u"UM"_s, od, doDne, protocol, count);
}

// For SQL put together as text: the name comes back already quoted. The builder's ident takes the
// plain name from requireTable instead.
QString AssetPostingTest::Table(const QString& name) const { return db::quoteIdentifier(m_shared->requireTable(name)); }

QVariant AssetPostingTest::Value(const QString& sql, const QVariantList& values) const
{
    return m_shared->scalar(sql, values);
}

// Returns the first row found. A missing row gives an invalid variant, which reads as null, as an
// empty text and as 0.
QVariant AssetPostingTest::Field(const QString& table, const QString& field, const QStringList& keyFields,
                                 const QVariantList& keyValues) const
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(m_shared->requireTable(table));
    q.where(db::SqlBuilder::equals(keyFields, keyValues));
    db::Statement st = m_shared->prepare(q);
    return st.next() ? st.value(0) : QVariant();
}

// The condition is inserted as SQL text, so the caller quotes the column names and passes the
// values for the question marks, as in "Text" = ? with one value. An empty condition counts the
// whole table.
int AssetPostingTest::Rows(const QString& table, const QString& where, const QVariantList& values) const
{
    return Value(u"select count(*) from %1%2"_s.arg(Table(table), where.isEmpty() ? QString() : u" where "_s + where),
                 values)
        .toInt();
}

}  // namespace pelorn::assets::test
