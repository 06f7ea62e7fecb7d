/*
 * Prepares a company with vehicles, routes, mail kinds and consumption types for the office tests,
 * and gives them ways to enter trips and mail and to check stored totals. SetUp builds on the
 * ledger fixture: it grants the rights, inserts the rows, then opens the TdmK that works on them.
 * Entries go through that module's tables, while the checks query the shared database, so a total
 * kept by the module can be compared with a recount from the rows. A separate message box handler
 * answers questions and notes whether one came during a save.
 */
#include "office/data/OfficeTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "office/data/QKAgendas.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {

using namespace Qt::Literals::StringLiterals;

// Keeps the handler it replaces and puts it back when destroyed, so nested instances must end in
// reverse order. The company database is kept by reference or copy-free use until then.
TAnswers::TAnswers(int answer, const db::Database& company) : m_answer(answer), m_company(company)
{
    m_previous = SetMsgBoxHandler(this);
}

TAnswers::~TAnswers() { SetMsgBoxHandler(m_previous); }

int TAnswers::Show(const QString&, const QString& text, int)
{
    Texts << text;
    // Once true it stays true: a later question outside a save unit and transaction does not clear
    // it.
    AskedInUnit = AskedInUnit || dataset::TSaveUnit::Current() != nullptr || m_company.transactionDepth() > 0;
    return m_answer;
}

void OfficeTest::SetUp()
{
    LedgerTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before its databases are used.
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const TKAgenda& agenda : OfficeAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    Insert(u"LADRESY.DB"_s,
           {u"Firma"_s, u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s,
            u"Stat"_s},
           {u"NOVAK"_s, u"Novák a syn, výroba a prodej stavebního materiálu s.r.o."_s, u"Ing."_s, u"Jan"_s, u"Novák"_s,
            u"Dlouhá 12"_s, u"110 00"_s, u"Praha"_s, u"CZ"_s});
    // The last reading is 12500 although the totals are 0. The kill test repeats 12500 and AU2's 0
    // as the readings of vehicles without trips, so change them together.
    Insert(u"KAUTA.DB"_s,
           {u"Vozidlo"_s, u"Nazev"_s, u"PocStavKm"_s, u"KonStavTach"_s, u"PrumSpotreba"_s, u"Sazba"_s, u"Ridic"_s,
            u"CelkemUjeteKm"_s, u"CelkemCerpano"_s, u"Celkem"_s},
           {u"AU1"_s, u"Octavia"_s, 10000, 12500, 7.5, 4.2, u"NOVAK"_s, 0, 0.0, 0.0});
    Insert(u"KAUTA.DB"_s,
           {u"Vozidlo"_s, u"Nazev"_s, u"PocStavKm"_s, u"KonStavTach"_s, u"PrumSpotreba"_s, u"Sazba"_s,
            u"CelkemUjeteKm"_s, u"CelkemCerpano"_s, u"Celkem"_s},
           {u"AU2"_s, u"Felicia"_s, 0, 0, 6.0, 3.8, 0, 0.0, 0.0});
    Insert(u"KCESTY.DB"_s, {u"Cesta"_s, u"Odkud"_s, u"Kam"_s, u"Pres"_s, u"Ucel"_s, u"Vzdalenost"_s, u"TamZpet"_s},
           {u"R40"_s, u"Praha"_s, u"Kladno"_s, u"Hostivice"_s, u"Jednání"_s, 40.0, false});
    Insert(u"KTYPYPOS.DB"_s, {u"Typ"_s, u"Nazev"_s, u"DruhPosty"_s, u"PristiCislo"_s},
           {u"DP"_s, u"Došlá pošta"_s, u"P"_s, u"2008/009"_s});
    Insert(u"KTYPYPOS.DB"_s, {u"Typ"_s, u"Nazev"_s, u"DruhPosty"_s, u"PristiCislo"_s},
           {u"FA"_s, u"Faktury"_s, u"O"_s, u"1"_s});
    Insert(u"KZASILKY.DB"_s, {u"Zasilka"_s, u"Nazev"_s}, {u"DOP"_s, u"Doporučeně"_s});
    for (const QString& typ : {u"E"_s, u"V"_s, u"P"_s})
        Insert(u"KTYPYSP.DB"_s, {u"Spotreba"_s, u"Nazev"_s}, {typ, u"Spotřeba "_s + typ});

    m_office = std::make_unique<TdmK>(*m_ledger);
    QString error;
    ASSERT_TRUE(m_office->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    m_office->SetTableConfirmations(false, false);
    // Trips follow the selected vehicle. AddTrip sets no Vozidlo itself and relies on this link.
    K().taJizdy.SetMasterSource(&K().dsAuta);
    K().taJizdy.SetMasterFields(u"Vozidlo"_s);
    K().taPosta.SetMasterSource(&K().dsTypyPos);
    K().taPosta.SetMasterFields(u"Typ"_s);
}

void OfficeTest::TearDown()
{
    // The office module was built on the ledger module, so it goes before the base fixture is torn
    // down.
    m_office.reset();
    LedgerTest::TearDown();
}

void OfficeTest::SetKind(const QString& typOrganizace) { m_ledger->SetFirmaKind(typOrganizace); }

// Leaves the new trip unposted, so that a test can fill in fields before it posts or cancels.
void OfficeTest::BeginTrip(const QString& vehicle)
{
    ASSERT_TRUE(K().taAuta.Locate(u"Vozidlo"_s, vehicle));
    K().taJizdy.Append();
}

void OfficeTest::AddTrip(const QString& vehicle, const QDate& date, int distance, double fuel, double paid,
                         const QTime& departure)
{
    BeginTrip(vehicle);
    TFTable& t = K().taJizdy;
    t.FieldByName(u"Datum"_s)->SetValue(date);
    t.FieldByName(u"CasOdjezdu"_s)->SetValue(departure);
    t.FieldByName(u"TamZpet"_s)->SetValue(false);
    t.FieldByName(u"Vzdalenost"_s)->SetValue(distance);
    t.FieldByName(u"PHM"_s)->SetValue(fuel);
    t.FieldByName(u"PlacenoPHM"_s)->SetValue(paid);
    t.Post();
}

QVariant OfficeTest::Stored(const QString& table, const QString& keyField, const QString& key, const QString& field)
{
    return Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(field),
                                                          db::quoteIdentifier(m_shared->requireTable(table)),
                                                          db::quoteIdentifier(keyField)),
                  {key});
}

// Recounts from the rows without TdmK. With 2008 as the tracked period, trips of 100 km in May
// 2008 and 50 km in January 2009 give 100.
QVariantList OfficeTest::TripSums(const QString& vehicle)
{
    db::SqlBuilder q(u"select "_s);
    q.identList({u"Datum"_s, u"Vzdalenost"_s, u"PHM"_s, u"PlacenoPHM"_s})
        .raw(u" from "_s)
        .ident(m_shared->requireTable(u"KJIZDY.DB"_s));
    q.where(db::SqlBuilder::equals({u"Vozidlo"_s}, {vehicle}));
    db::Statement st = m_shared->prepare(q);
    int km = 0;
    double fuel = 0.0, paid = 0.0;
    while (st.next()) {
        if (!m_ledger->IsInSledovaneObdobi(st.value(0).toDate()))
            continue;
        km += st.value(1).toInt();
        fuel += st.value(2).toDouble();
        paid += st.value(3).toDouble();
    }
    return {km, fuel, paid};
}

// Same order as TripSums: kilometres, fuel, amount, so the lists compare index by index.
QVariantList OfficeTest::VehicleTotals(const QString& vehicle)
{
    return {Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, vehicle, u"CelkemUjeteKm"_s).toInt(),
            Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, vehicle, u"CelkemCerpano"_s).toDouble(),
            Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, vehicle, u"Celkem"_s).toDouble()};
}

void OfficeTest::BeginMail(const QString& typ)
{
    ASSERT_TRUE(K().taTypyPos.Locate(u"Typ"_s, typ));
    K().taPosta.Append();
}

}  // namespace pelorn::office::test
