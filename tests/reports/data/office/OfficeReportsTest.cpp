// The reports of the office agenda: the meter readings with their amounts
// per reading, type, date and month, the trips of the vehicle log and the
// items of the mail book, each narrowed by the code selected in its window,
// and the checks of the trips and the mail items.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/tables/MakeTables.h"
#include "foundation/FDBTable.h"
#include "office/data/DataModK.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepSeed.h"
#include "reports/data/office/QRepOffice.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrXml.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

#include <QDate>

namespace pelorn::reports::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using cashjournal::test::JoinedRows;
using cashjournal::test::RowsText;
using documents::test::DocumentReportsTest;

class OfficeReports : public DocumentReportsTest {
protected:
    QString MoreSharedTablesKey() const override { return u"CJK"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        DocumentReportsTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesK(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const auto& [code, name, unit] : {std::tuple{"E", "Elektřina", "kWh"}, std::tuple{"V", "Voda", "m3"}})
            Insert(u"KTYPYSP.DB"_s, {u"Spotreba"_s, u"Nazev"_s, u"Jednotka"_s},
                   {QString::fromLatin1(code), QString::fromUtf8(name), QString::fromLatin1(unit)});
        // E in March twice (one without reduced tariff, with an advance
        // above its amount), E in April, V in March.
        const std::tuple<const char*, QDate, double, double, double, double, double, double, double, double>
            readings[] = {
                {"E", {2008, 3, 10}, 100, 150, 0, 0, 4.0, 2.0, 50.0, 300.0},
                {"E", {2008, 3, 31}, 150, 160, 20, 30, 4.0, 2.0, 50.0, 100.0},
                {"E", {2008, 4, 30}, 160, 170, 30, 30, 4.0, 2.0, 0.0, 0.0},
                {"V", {2008, 3, 10}, 10, 12, 0, 0, 30.5, 0.0, 10.0, 60.0},
            };
        for (const auto& [code, datum, poc, kon, pocS, konS, sazba, sazbaS, pausal, zaloha] : readings)
            Insert(u"KSPOTREB.DB"_s,
                   {u"Spotreba"_s, u"Datum"_s, u"PocStav"_s, u"KonStav"_s, u"PocStavSnizena"_s, u"KonStavSnizena"_s,
                    u"Sazba"_s, u"SazbaSnizena"_s, u"Pausal"_s, u"Zaloha"_s},
                   {QString::fromLatin1(code), datum, poc, kon, pocS, konS, sazba, sazbaS, pausal, zaloha});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"NOVAK"_s, u"Jan Novák"_s});
    }
    void TearDown() override
    {
        // The report's datasets and the module go before the company.
        if (m_report)
            m_report->EndPrepare();
        m_report.reset();
        m_office.reset();
        DocumentReportsTest::TearDown();
    }
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields)
    {
        return RunReport(type, routine, fields, u"Kancelar"_s);
    }
    // Runs the routine over the records Selection picks (the current one).
    std::string RunSelected(int type, bool (*routine)(TrppInfo&), const db::SqlBuilder& selection,
                            const QStringList& fields)
    {
        if (m_report)
            m_report->EndPrepare();
        m_report = Report(type, u"Kancelar"_s);
        m_info = TrppInfo{};
        m_info.Report = m_report.get();
        m_info.SelectionKind = skCurrent;
        m_info.SelectionSql = selection;
        if (!routine(m_info))
            return "not prepared";
        return RowsText(m_info.DataSet, fields);
    }
    // The office module on the company, as the company switch opens it.
    ::pelorn::office::TdmK& OpenOffice()
    {
        m_office = std::make_unique<::pelorn::office::TdmK>(*m_ledger);
        QString error;
        EXPECT_TRUE(m_office->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        return *m_office;
    }
    // The rows of a plain bound query over the company's tables as
    // "value|value", dates as d.M.yyyy: the expectation read past the
    // report's routine.
    QStringList Sql(const db::SqlBuilder& query)
    {
        QStringList rows;
        db::Statement st = m_shared->prepare(query);
        while (st.next()) {
            QStringList values;
            for (int c = 0; c < st.columnCount(); ++c)
                values << (st.isNull(c) ? QString()
                           : st.columnName(c).compare(u"Datum"_s, Qt::CaseInsensitive) == 0
                               ? st.date(c).toString(u"d.M.yyyy"_s)
                               : st.text(c));
            rows << values.join(u'|');
        }
        return rows;
    }
    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    // The rows of the last run whose message starts with Message, as
    // "<Fields>".
    QStringList RowsWith(const QString& message, const QStringList& fields)
    {
        QStringList rows;
        dataset::TDataSet& ds = *m_info.DataSet;
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName(u"Chyba"_s)->AsString().startsWith(message)) {
                QStringList values;
                for (const QString& f : fields)
                    values << ds.FieldByName(f)->AsString();
                rows << values.join(u'|');
            }
        return rows;
    }

    // The vehicles AU1 and AU2, the route R40, four trips: a sound one, one
    // that ends below its start with a driver not in the address book, one
    // of a vehicle that does not exist whose distance disagrees, one that
    // arrives before it leaves on a route that does not exist.
    void TripsFixture()
    {
        Insert(u"KAUTA.DB"_s, {u"Vozidlo"_s, u"Nazev"_s}, {u"AU1"_s, u"Octavia"_s});
        Insert(u"KAUTA.DB"_s, {u"Vozidlo"_s, u"Nazev"_s}, {u"AU2"_s, u"Felicia"_s});
        Insert(u"KCESTY.DB"_s, {u"Cesta"_s, u"Odkud"_s, u"Kam"_s}, {u"R40"_s, u"Praha"_s, u"Kladno"_s});
        const QVariant none;
        // Vehicle, key, date, arrival, driver, route, start, end, distance.
        const std::tuple<const char*, int, QDate, QVariant, QVariant, QVariant, int, int, int> trips[] = {
            {"AU1", 1, {2008, 5, 2}, QDate(2008, 5, 2), u"NOVAK"_s, u"R40"_s, 100, 140, 40},  // sound
            {"AU1", 2, {2008, 5, 3}, none, u"XX"_s, none, 200, 150, -50},                     // end < start, driver
            {"AU9", 1, {2008, 5, 4}, none, u"NOVAK"_s, none, 0, 10, 12},                      // vehicle, distance
            {"AU2", 1, {2008, 5, 1}, QDate(2008, 4, 30), none, u"R99"_s, 0, 5, 5},            // arrival, route
        };
        for (const auto& [vozidlo, klic, datum, prijezd, ridic, cesta, poc, kon, vzdalenost] : trips)
            Insert(u"KJIZDY.DB"_s,
                   {u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"DatumPrij"_s, u"Ridic"_s, u"Cesta"_s, u"PocStavTachometru"_s,
                    u"KonStavTachometru"_s, u"Vzdalenost"_s},
                   {QString::fromLatin1(vozidlo), klic, datum, prijezd, ridic, cesta, poc, kon, vzdalenost});
    }
    // The mail types DP (received) and FA (sent), the consignment kind DOP,
    // four items: two sound ones, one with a wrong direction and a partner
    // not in the address book, one with an unknown consignment kind and a
    // subject longer than the check table's column.
    void MailFixture()
    {
        Insert(u"KTYPYPOS.DB"_s, {u"Typ"_s, u"Nazev"_s, u"DruhPosty"_s}, {u"DP"_s, u"Došlá pošta"_s, u"P"_s});
        Insert(u"KTYPYPOS.DB"_s, {u"Typ"_s, u"Nazev"_s, u"DruhPosty"_s}, {u"FA"_s, u"Faktury"_s, u"O"_s});
        Insert(u"KZASILKY.DB"_s, {u"Zasilka"_s, u"Nazev"_s}, {u"DOP"_s, u"Doporučeně"_s});
        // Type, key, number, date, direction, consignment, partner, subject.
        const std::tuple<const char*, int, const char*, QDate, const char*, QVariant, QVariant, QString> items[] = {
            {"DP", 1, "2008/001", {2008, 4, 2}, "P", u"DOP"_s, u"NOVAK"_s, u"Objednávka"_s},   // sound
            {"DP", 2, "2008/002", {2008, 4, 3}, "X", QVariant(), u"NIKDO"_s, u"Reklamace"_s},  // direction, partner
            {"FA", 2, "2", {2008, 4, 5}, "O", QVariant(), QVariant(), u"Faktura"_s},           // sound
            {"FA", 1, "1", {2008, 4, 1}, "O", u"XYZ"_s, QVariant(), longSubject},              // consignment
        };
        for (const auto& [typ, klic, cislo, datum, druh, zasilka, firma, vec] : items)
            Insert(u"KPOSTA.DB"_s,
                   {u"Typ"_s, u"Klic"_s, u"EvidencniCislo"_s, u"Datum"_s, u"DruhPosty"_s, u"DruhZasilky"_s, u"Firma"_s,
                    u"Vec"_s},
                   {QString::fromLatin1(typ), klic, QString::fromLatin1(cislo), datum, QString::fromLatin1(druh),
                    zasilka, firma, vec});
    }

    const QString longSubject = u"Upomínka k faktuře 2008/117 za dodávku řeziva"_s;
    std::unique_ptr<::pelorn::office::TdmK> m_office;
};

// Amount = used * rate + used reduced * reduced rate + flat charge; the
// difference is the advance minus the amount; a type selected in the
// window narrows every report but the totals per type; the months sum both
// readings of March, with the month's first day as a date.
TEST_P(OfficeReports, ConsumptionPerReadingTypeDateAndMonth)
{
    EXPECT_EQ(Run(kSpotrebyListType, PrepareSpotrebyList,
                  {u"Spotreba"_s, u"NazevSpotreby"_s, u"Datum"_s, u"Spotrebovano"_s, u"SpotrebovanoSnizena"_s,
                   u"Jednotka"_s, u"CelkovaCastka"_s, u"Rozdil"_s}),
              JoinedRows({u"E|Elektřina|10.3.2008|50.00|0.00|kWh|250.00|50.00"_s,
                          u"E|Elektřina|31.3.2008|10.00|10.00|kWh|110.00|-10.00"_s,
                          u"E|Elektřina|30.4.2008|10.00|0.00|kWh|40.00|-40.00"_s,
                          u"V|Voda|10.3.2008|2.00|0.00|m3|71.00|-11.00"_s}));
    SelectWindowSeries(u"fmKSpotreby"_s, u"E"_s);
    EXPECT_EQ(Run(kSpotrebyTotalsType, PrepareSpotrebyTotals, {u"Spotreba"_s, u"NazevSpotreby"_s, u"CelkovaCastka"_s}),
              JoinedRows({u"E|Elektřina|400.00"_s, u"V|Voda|71.00"_s}));
    EXPECT_EQ(Run(kSpotrebyByDateType, PrepareSpotrebyByDate, {u"Datum"_s, u"CelkovaCastka"_s, u"Zalohy"_s}),
              JoinedRows({u"10.3.2008|250.00|300.00"_s, u"31.3.2008|110.00|100.00"_s, u"30.4.2008|40.00|0.00"_s}));
    EXPECT_EQ(m_info.Description, u"\r\nSpotřeba - E "_s);
    EXPECT_EQ(
        Run(kSpotrebyByMonthType, PrepareSpotrebyByMonth, {u"DenMesRok"_s, u"MesRok"_s, u"Celkem"_s, u"Zalohy"_s}),
        JoinedRows({u"1.3.2008|03/2008|360.00|400.00"_s, u"1.4.2008|04/2008|40.00|0.00"_s}));
    SetWindowNavigLookup(nullptr);
    EXPECT_EQ(Run(kSpotrebyByMonthType, PrepareSpotrebyByMonth, {u"MesRok"_s, u"Celkem"_s, u"Zalohy"_s}),
              JoinedRows({u"03/2008|431.00|460.00"_s, u"04/2008|40.00|0.00"_s}));
}

// The business and the private trips add up to the whole log: an unset
// flag is a business trip; the selected vehicle narrows them all.
TEST_P(OfficeReports, TripsBusinessAndPrivateMakeTheWholeLog)
{
    for (const char* vozidlo : {"AU1", "AU2"})
        Insert(u"KAUTA.DB"_s, {u"Vozidlo"_s, u"Nazev"_s}, {QString::fromLatin1(vozidlo), u"Auto"_s});
    const std::tuple<const char*, int, QDate, int, QVariant> trips[] = {
        {"AU1", 1, {2008, 5, 2}, 120, true},
        {"AU1", 2, {2008, 5, 2}, 100, false},
        {"AU1", 3, {2008, 5, 3}, 150, QVariant()},
        {"AU2", 1, {2008, 5, 1}, 10, false},
    };
    for (const auto& [vozidlo, klic, datum, tachometr, soukrome] : trips)
        Insert(u"KJIZDY.DB"_s, {u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"KonStavTachometru"_s, u"Soukrome"_s},
               {QString::fromLatin1(vozidlo), klic, datum, tachometr, soukrome});
    const QStringList fields = {u"Vozidlo"_s, u"Klic"_s};
    EXPECT_EQ(Run(kJizdyListType, PrepareJizdyList, fields),
              JoinedRows({u"AU1|2"_s, u"AU1|1"_s, u"AU1|3"_s, u"AU2|1"_s}));
    EXPECT_EQ(Run(kJizdyBusinessType, PrepareJizdyBusiness, fields), JoinedRows({u"AU1|2"_s, u"AU1|3"_s, u"AU2|1"_s}));
    EXPECT_EQ(Run(kJizdyPrivateType, PrepareJizdyPrivate, fields), JoinedRows({u"AU1|1"_s}));
    SelectWindowSeries(u"fmKJizdy"_s, u"AU2"_s);
    EXPECT_EQ(Run(kJizdyBusinessType, PrepareJizdyBusiness, fields), JoinedRows({u"AU2|1"_s}));
    EXPECT_EQ(m_info.Description, u"\r\nVozidlo - AU2 "_s);
}

// 6120: a trip's errors before its warnings, one row per message with the
// vehicle, date and driver; a sound trip gives none; the rows agree with
// plain queries of the conditions; the vehicle log's table keeps its
// filter, row and controls, also after a stopped walk, which lists what it
// found and marks the report.
TEST_P(OfficeReports, TripCheckLeavesTheWindowAlone)
{
    TripsFixture();
    TFTable& window = OpenOffice().taJizdy;
    window.SetFilter(u"Vozidlo = 'AU1'"_s);
    window.SetFiltered(true);
    window.Refresh();
    window.Last();
    ASSERT_EQ(window.FieldByName(u"Klic"_s)->AsInteger(), 2);
    const auto unchanged = [&window] {
        EXPECT_EQ(window.Filter(), u"Vozidlo = 'AU1'"_s);
        EXPECT_TRUE(window.Filtered());
        EXPECT_FALSE(window.ControlsDisabled());
        EXPECT_EQ(window.FieldByName(u"Vozidlo"_s)->AsString(), u"AU1"_s);
        EXPECT_EQ(window.FieldByName(u"Klic"_s)->AsInteger(), 2);
        EXPECT_EQ(window.RecordCount(), 2);
    };

    const QStringList columns = {u"Doklad"_s, u"Datum"_s,  u"DoklRada"_s, u"DokladS"_s,
                                 u"VarSym"_s, u"Castka"_s, u"TypChyby"_s, u"Chyba"_s};
    const QString endBelow =
        u"Konečný stav tachometru je menší než počáteční stav. Zkontrolujte a upravte počáteční a koncový stav "
        u"tachometru."_s;
    const QString difference =
        u"Existuje rozdíl mezi stavem tachometru a vzdáleností. Zkontrolujte a upravte stav tachometru nebo "
        u"vzdálenost."_s;
    EXPECT_EQ(Run(kJizdyCheckType, PrepareJizdyCheck, columns),
              JoinedRows({u"AU1|3.5.2008||XX||0.00|Ch|"_s + endBelow,
                          u"AU1|3.5.2008||XX||0.00|V|V adresáři firem nebo osob neexistuje řidič XX. Vyberte řidiče z "
                          u"adresáře firem."_s,
                          u"AU2|1.5.2008||||0.00|Ch|Datum příjezdu je menší než datum odjezdu. Změňte datum příjezdu"_s,
                          u"AU2|1.5.2008||||0.00|V|Zadaná cesta neexistuje v seznamu opakovaných cest. Změňte zkratku "
                          u"cesty"_s,
                          u"AU9|4.5.2008||NOVAK||0.00|Ch|V seznamu vozidel neexistuje vozidlo AU9. Vyberte vozidlo ze "
                          u"seznamu."_s,
                          u"AU9|4.5.2008||NOVAK||0.00|V|"_s + difference}));
    EXPECT_FALSE(m_report->IsIncomplete());
    unchanged();
    // The same trips as plain queries of the rules' conditions find them.
    const QString trips = Table(u"KJIZDY.DB"_s);
    const QString order = u" order by \"Vozidlo\", \"Datum\""_s;
    const QStringList fields = {u"Doklad"_s, u"Datum"_s};
    EXPECT_EQ(RowsWith(endBelow, fields),
              Sql(db::SqlBuilder(u"select \"Vozidlo\", \"Datum\" from "_s + trips +
                                 u" where \"KonStavTachometru\" < \"PocStavTachometru\""_s + order)));
    EXPECT_EQ(RowsWith(difference, fields),
              Sql(db::SqlBuilder(u"select \"Vozidlo\", \"Datum\" from "_s + trips +
                                 u" where \"KonStavTachometru\" - \"PocStavTachometru\" <> \"Vzdalenost\""_s + order)));
    EXPECT_EQ(RowsWith(u"V seznamu vozidel neexistuje"_s, fields),
              Sql(db::SqlBuilder(u"select \"Vozidlo\", \"Datum\" from "_s + trips +
                                 u" where \"Vozidlo\" not in (select \"Vozidlo\" from "_s + Table(u"KAUTA.DB"_s) +
                                 u")"_s + order)));

    // The selection narrows the trips checked.
    EXPECT_EQ(RunSelected(kJizdyCheckType, PrepareJizdyCheck, db::SqlBuilder::equals({u"Vozidlo"_s}, {u"AU2"_s}),
                          {u"Doklad"_s, u"TypChyby"_s}),
              JoinedRows({u"AU2|Ch"_s, u"AU2|V"_s}));

    // Stopped before the third trip: the messages of the first two (AU1's,
    // one sound), and the report marked.
    TDirectStepRunner stopping;
    stopping.StopBeforeStep = 2;
    SetStepRunner(&stopping);
    EXPECT_EQ(Run(kJizdyCheckType, PrepareJizdyCheck, {u"Doklad"_s, u"TypChyby"_s}),
              JoinedRows({u"AU1|Ch"_s, u"AU1|V"_s}));
    EXPECT_TRUE(m_report->IsIncomplete());
    EXPECT_EQ(m_boxes.texts, QStringList{u"Byla přerušena příprava dat"_s});
    unchanged();
    SetStepRunner(nullptr);
}

// 6200 to 6202: every mail item, the sent and the received ones, as plain
// queries of the direction give them; the selected type narrows them and
// names itself in the description. 6220: the errors before the warnings
// with the number, date, type and subject (cut to the column); the mail
// book's table keeps its filter and row.
TEST_P(OfficeReports, MailBookListsAndCheck)
{
    MailFixture();
    TFTable& window = OpenOffice().taPosta;
    window.SetFilter(u"Typ = 'FA'"_s);
    window.SetFiltered(true);
    window.Refresh();
    ASSERT_TRUE(window.Locate(u"EvidencniCislo"_s, u"2"_s));

    const QStringList fields = {u"Typ"_s, u"EvidencniCislo"_s, u"Datum"_s, u"DruhPosty"_s};
    const QString posta =
        u"select \"Typ\", \"EvidencniCislo\", \"Datum\", \"DruhPosty\" from "_s + Table(u"KPOSTA.DB"_s);
    const QString order = u" order by \"Typ\", \"Datum\", \"EvidencniCislo\""_s;
    const std::string all = Run(kPostaListType, PreparePostaList, fields);
    EXPECT_EQ(all, JoinedRows({u"DP|2008/001|2.4.2008|P"_s, u"DP|2008/002|3.4.2008|X"_s, u"FA|1|1.4.2008|O"_s,
                               u"FA|2|5.4.2008|O"_s}));
    EXPECT_EQ(all, JoinedRows(Sql(db::SqlBuilder(posta + order))));
    const struct {
        int type;
        bool (*routine)(TrppInfo&);
        QString druh;
    } directions[] = {{kPostaSentType, PreparePostaSent, u"O"_s}, {kPostaReceivedType, PreparePostaReceived, u"P"_s}};
    for (const auto& d : directions) {
        db::SqlBuilder q(posta + u" where \"DruhPosty\" = "_s);
        q.value(d.druh).raw(order);
        const QStringList expected = Sql(q);
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(Run(d.type, d.routine, fields), JoinedRows(expected)) << d.type;
    }
    SelectWindowSeries(u"fmKPosta"_s, u"DP"_s);
    EXPECT_EQ(Run(kPostaListType, PreparePostaList, {u"EvidencniCislo"_s}), JoinedRows({u"2008/001"_s, u"2008/002"_s}));
    EXPECT_EQ(m_info.Description, u"\r\nTyp pošty - Došlá pošta (DP)"_s);
    EXPECT_EQ(Run(kPostaSentType, PreparePostaSent, {u"EvidencniCislo"_s}), "");

    // The check has no navigation condition: every item is checked.
    const QStringList columns = {u"DoklRada"_s, u"Doklad"_s, u"Datum"_s,    u"DokladS"_s,
                                 u"VarSym"_s,   u"Castka"_s, u"TypChyby"_s, u"Chyba"_s};
    EXPECT_EQ(Run(kPostaCheckType, PreparePostaCheck, columns),
              JoinedRows({u"DP|2008/002|3.4.2008||Reklamace|0.00|Ch|Nezadaný nebo chybně zadaný Druh pošty (seznam "
                          u"možných hodnot zobrazíte klávesou F12)."_s,
                          u"DP|2008/002|3.4.2008||Reklamace|0.00|V|V adresáři firem nebo osob neexistuje firma NIKDO. "
                          u"Vyberte firmu z adresáře firem."_s,
                          u"FA|1|1.4.2008||"_s + longSubject.left(DocumentsFieldSize(u"CDENIK"_s, u"VarSym"_s)) +
                              u"|0.00|V|Zadaný druh zásilky neexistuje v seznamu druhů. Zkontrolujte zkratku druhu "
                              u"zásilky"_s}));
    EXPECT_FALSE(m_report->IsIncomplete());
    // The items with a wrong direction, as a plain query finds them.
    db::SqlBuilder wrong(u"select \"Typ\", \"EvidencniCislo\" from "_s + Table(u"KPOSTA.DB"_s) +
                         u" where \"DruhPosty\" not in ("_s);
    wrong.value(u"P"_s).raw(u", "_s).value(u"O"_s).raw(u")"_s + order);
    EXPECT_EQ(RowsWith(u"Nezadaný nebo chybně zadaný Druh pošty"_s, {u"DoklRada"_s, u"Doklad"_s}), Sql(wrong));
    EXPECT_EQ(window.Filter(), u"Typ = 'FA'"_s);
    EXPECT_TRUE(window.Filtered());
    EXPECT_FALSE(window.ControlsDisabled());
    EXPECT_EQ(window.FieldByName(u"EvidencniCislo"_s)->AsString(), u"2"_s);
}

// The shipped descriptions of the consumption, the vehicle log and the
// mail book, seeded as the program seeds them: one of every type, every
// dataset and field their templates name is there after the routine ran;
// the trip check and the mail book print to PDF with their texts.
TEST_P(OfficeReports, ShippedReportsBindAndPrint)
{
    qr::test::Measurer();
    RegisterOfficeReportTypes();
    TripsFixture();
    MailFixture();
    OpenOffice();
    m_firma->SetNazev(u"Truhlářství Žďár"_s);
    m_firma->SetICO(u"12345678"_s);
    SeedShippedReports(QStringLiteral(PELORN_SHIPPED_REPORTS), m_reports.path());
    auto root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    const QDir dir(m_reports.path());
    std::map<QString, TReportGroup*> groups;
    std::vector<std::pair<QString, TReportGroup*>> found;
    for (const QString& folder : {u"Kancelar/Spotreby"_s, u"Kancelar/KnihaJizd"_s, u"Kancelar/Posta"_s})
        for (QDirIterator it(dir.filePath(folder), {u"*.txt"_s}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            TReportGroup* group = root.get();
            QString path;
            for (const QString& part : dir.relativeFilePath(QFileInfo(file).path()).split(u'/')) {
                path += u'/' + part;
                auto [g, added] = groups.try_emplace(path, nullptr);
                if (added)
                    g->second = group->AddSubgroup(part, part, QString());
                group = g->second;
            }
            found.emplace_back(QFileInfo(file).fileName(), group);
        }
    root->Reload(TReportCompany::Of(u'J'));
    std::map<int, TReportRec*> byType;
    TPrepareRequest request;
    const QRegularExpression reference(u"\\b([A-Za-z]\\w*)\\.([A-Za-z]\\w*)"_s);
    for (const auto& [file, group] : found) {
        TReportRec* r = group->FindReport(file);
        ASSERT_NE(r, nullptr) << file.toStdString();
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(byType.contains(r->GetTypeNumber()));
        byType[r->GetTypeNumber()] = r;
        r->BeginPrepare();
        ASSERT_TRUE(r->Prepare(request));
        std::map<QString, dataset::TDataSet*> datasets;
        for (const auto& ds : r->Run().PreparedDataSets)
            datasets[ds->Name().toLower()] = ds.get();
        for (const TDataSetEntry& e : r->Run().DataSets)
            datasets[e.Name.toLower()] = e.Table ? e.Table : FindTableByName(e.Name);
        const auto field = [&](const QString& ds, const QString& name) {
            const auto d = datasets.find(ds.toLower());
            return d != datasets.end() && d->second && d->second->FindField(name) != nullptr;
        };
        const qr::TQrReport t = qr::LoadTemplateFile(
            QFileInfo(r->FullFileName()).dir().filePath(u"Predlohy/"_s + r->ReadTemplateFile().section(u'/', -1)));
        EXPECT_TRUE(datasets.contains(t.DataSet.toLower())) << t.DataSet.toStdString();
        for (const qr::TQrBand& band : t.Bands)
            for (const qr::TQrComponent& c : band.Components) {
                if (!c.Field.isEmpty()) {
                    EXPECT_TRUE(field(c.DataSet, c.Field)) << c.DataSet.toStdString() << "." << c.Field.toStdString();
                }
                for (const auto& m : reference.globalMatch(c.Expression))
                    if (datasets.contains(m.captured(1).toLower())) {
                        EXPECT_TRUE(field(m.captured(1), m.captured(2))) << c.Expression.toStdString();
                    }
            }
        r->EndPrepare();
    }
    for (int type : {6000, 6001, 6002, 6003, 6100, 6101, 6102, 6120, 6200, 6201, 6202, 6220})
        EXPECT_TRUE(byType.contains(type)) << type;

    // Printed: the title, the company head and the rows of the fixture in
    // Czech format.
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    QTemporaryDir out;
    const struct {
        int type;
        QStringList texts;
    } printed[] = {
        {6120,
         {u"Kontrola knihy jízd"_s, u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"AU9"_s,
          u"V seznamu vozidel neexistuje vozidlo AU9"_s, u"neexistuje řidič XX"_s, u"Počet záznamů: 6"_s}},
        {6200, {u"Kniha pošty"_s, u"Truhlářství Žďár"_s, u"2008/002"_s, u"Reklamace"_s, u"Počet záznamů: 4"_s}},
        {6100, {u"Kniha jízd"_s, u"AU9"_s, u"AU9 4.5.2008 NOVAK 0 10 12"_s, u"NOVAK"_s, u"Počet záznamů: 4"_s}},
        // The consumption: every reading whatever the window shows, the
        // sums of the amounts and advances under the rows.
        {6000,
         {u"Spotřeby"_s, u"Truhlářství Žďár"_s, u"Snížená Jedn."_s, u"E Elektřina 10.3.2008 50,00 0,00 kWh"_s,
          u"250,00 300,00 50,00"_s, u"V Voda 10.3.2008 2,00"_s, u"71,00 60,00 -11,00"_s,
          u"Počet záznamů: 4 471,00 460,00 -11,00"_s}},
        {6001, {u"Spotřeby podle druhů"_s, u"E Elektřina 400,00"_s, u"V Voda 71,00"_s, u"Počet záznamů: 2 471,00"_s}},
        {6002,
         {u"Spotřeby podle data"_s, u"10.3.2008 321,00 360,00"_s, u"31.3.2008 110,00 100,00"_s,
          u"30.4.2008 40,00 0,00"_s, u"Počet záznamů: 3 471,00 460,00"_s}},
        {6003,
         {u"Spotřeby podle měsíců"_s, u"03/2008 431,00 460,00"_s, u"04/2008 40,00 0,00"_s,
          u"Počet záznamů: 2 471,00 460,00"_s}},
    };
    for (const auto& p : printed) {
        SCOPED_TRACE(p.type);
        ASSERT_TRUE(byType.contains(p.type));
        const QString text =
            qr::test::PrintToPdfText(*byType[p.type], request, QDir(out.path()).filePath(u"%1.pdf"_s.arg(p.type)))
                .simplified();
        for (const QString& t : p.texts)
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
    }
    SetTemplateHooks({});
}

PELORN_DATA_BOTH_ENGINES(OfficeReports);

}  // namespace
}  // namespace pelorn::reports::office::test
