/*
 * Builds a small payroll company for the tests on top of the ledger fixture and takes it down
 * again. PayrollTest::SetUp grants rights, lays out a general database with one town and opens the
 * payroll module on the databases the base fixture prepared; the derived fixtures add
 * FillCompany's data and then the documents module. Rows are written by SQL straight into the
 * shared database, past the module's open datasets, so these have to be refreshed or reopened to
 * show them. Teardown goes in reverse order, because modules and global settings hold pointers to
 * databases the fixtures own.
 */
#include "payroll/PayrollTestSupport.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGDescriptions.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/QLStartingData.h"
#include "payroll/data/QMAgendas.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepRun.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

#include <tuple>

namespace pelorn::payroll::test {

using namespace Qt::Literals::StringLiterals;

void PayrollTest::SetUp()
{
    LedgerTest::SetUp();
    // A skip or fatal failure in the base SetUp only ends that call, not this one. Without the
    // check the code below would use databases and a ledger that may not exist.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The list of agendas drives the grants, so an agenda added to PayrollAgendas gets its right
    // here without a change.
    for (const TMAgenda& agenda : PayrollAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    // The kind is in place before the payroll module opens, since the opening runs on this ledger.
    m_ledger->SetFirmaKind(u"P"_s);
    // The insurers' towns come from the general registers.
    m_generalLocal = OpenLocalGeneralDb();
    ASSERT_TRUE(tables::MakeTablesG1(*m_generalLocal));
    // This is the one postal code the general register holds. The insurer test relies on 10100
    // giving Praha and on a code such as 99999 being absent.
    m_generalLocal->exec(db::SqlBuilder::insert(m_generalLocal->requireTable(u"GOBCE.DB"_s),
                                                {u"PSC"_s, u"Obec"_s, u"HlavniPosta"_s},
                                                {u"10100"_s, u"Praha"_s, true}));
    // These are raw pointers kept outside the fixture; TearDown has to clear them before
    // m_generalLocal goes.
    data::SetGeneralDatabases(m_generalLocal.get(), &programDb());
    m_payroll = std::make_unique<TdmM>(*m_ledger);
    QString error;
    ASSERT_TRUE(m_payroll->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    m_payroll->SetTableConfirmations(false, false);
}

// GoogleTest calls TearDown after a skipped or failed SetUp too, so the members may still be null
// here; resetting an empty pointer does nothing.
void PayrollTest::TearDown()
{
    if (m_work) {
        // The reports were given the address of the work database, so they let go of it before it
        // is destroyed.
        reports::ClearReportDatabases();
        m_work.reset();
    }
    m_payroll.reset();
    data::SetGeneralDatabases(nullptr, nullptr);
    m_generalLocal.reset();
    // The base comes last: its ledger and its databases were in use by the payroll module until
    // the reset above.
    LedgerTest::TearDown();
}

// Needs a finished SetUp with the company open, because Company() asks the payroll module for its
// shared database. On the server the work database is made from that connection, otherwise from a
// path of its own.
void PayrollTest::OpenWorkDatabase()
{
    m_work =
        Server() ? std::make_unique<db::WorkDatabase>(Company()) : std::make_unique<db::WorkDatabase>(path(u"WORK"_s));
    reports::SetReportDatabase(u"WORK"_s, &m_work->database());
}

void PayrollTest::MakeMoreSharedTables(db::Database& shared)
{
    LedgerTest::MakeMoreSharedTables(shared);
    QStringList failures;
    ASSERT_TRUE(tables::MakeTablesM(shared, {}, &failures)) << failures.join(u'\n').toStdString();
}

// Only the ledger's kind changes. A test that wants the payroll opened under the new kind calls
// ReopenPayroll afterwards.
void PayrollTest::UseSingleEntry() { m_ledger->SetFirmaKind(u"J"_s); }

void PayrollTest::MakeStartingDataImage()
{
    const QString dir = data::NewFirmaCommonImageDir();
    ASSERT_TRUE(QDir().mkpath(dir));
    db::Database image(u"ObrazTest"_s);
    db::DatabaseOptions options = db::Database::defaultOptions();
    // The image does not exist yet, so creation is switched on, and the options and path are set
    // before open() uses them.
    options.create = true;
    image.setOptions(options);
    image.setPath(db::storageFile(db::StoragePart::CompanyShared, dir));
    image.open();
    QStringList failures;
    tables::MakeTablesM(image, {}, &failures);
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    // The starting data holds further tables, the posting rows MPARUCT among them; only these two
    // are copied. Each row brings its own field list, matched to its values by position.
    for (const ledger::TStartingTable& t : ledger::StartingData(u"J"_s, 0))
        if (t.tableName == u"MODVODY.DB"_s || t.tableName == u"MSKLADBY.DB"_s)
            for (const ledger::TStartingRow& row : t.rows)
                image.exec(db::SqlBuilder::insert(image.requireTable(t.tableName), row.fields, row.values));
}

// Runs the module's opening work again on the same databases: reducing the parameter rows to one,
// adding missing posting rows, setting the key generators. Tests alter tables by SQL and then call
// this to see the effect.
void PayrollTest::ReopenPayroll()
{
    m_payroll->CloseData();
    QString error;
    ASSERT_TRUE(m_payroll->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
}

void PayrollTest::AddWage(int klic, const QString& prac, int rok, int mesic, double hrubaMzda)
{
    // The wage takes the employee's insurer; its period date is the month's first day.
    const QVariant pojistovna = Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(u"Pojistovna"_s),
                                                                               m_shared->requireTable(u"MZAMEST.DB"_s),
                                                                               db::quoteIdentifier(u"Prac"_s)),
                                       {prac});
    // The employee's row must be written before the wage, as the insurer is read from it now.
    // AddWage(1, "NOV1", 2008, 2, 20000) stores MzOb 1 February 2008, insurer VZP and CistaMzda
    // 15000, a flat three quarters of the gross.
    Insert(u"MMZDY.DB"_s,
           {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"Pojistovna"_s, u"HrubaMzda"_s, u"CistaMzda"_s},
           {klic, prac, rok, mesic, QDate(rok, mesic, 1), pojistovna, hrubaMzda, hrubaMzda * 0.75});
}

void PayrollTest::Update(const QString& table, const QStringList& keys, const QVariantList& keyValues,
                         const QStringList& fields, const QVariantList& values)
{
    // Keys pair with keyValues, and fields with values, by position. An empty builder stands for
    // no condition.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(table), fields, values,
                                          keys.isEmpty() ? db::SqlBuilder() : db::SqlBuilder::equals(keys, keyValues)));
}

std::unique_ptr<db::Database> PayrollTest::OtherStation()
{
    auto other = std::make_unique<db::Database>(u"Stanice2"_s);
    // Both branches lead to the storage the fixture itself uses, the same schema or the same file,
    // so each connection sees what the other has committed. The caller owns the result.
    if (Server())
        other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        other->setPath(m_sharedFile);
    other->open();
    return other;
}

void PayrollFilledTest::SetUp()
{
    PayrollTest::SetUp();
    // FillCompany works through m_payroll and the shared database, which need not exist after a
    // skip or failure.
    if (IsSkipped() || HasFatalFailure())
        return;
    FillCompany();
}

void PayrollDocumentsTest::MakeMoreSharedTables(db::Database& shared)
{
    PayrollFilledTest::MakeMoreSharedTables(shared);
    QStringList failures;
    ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
}

void PayrollDocumentsTest::SetUp()
{
    PayrollFilledTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    m_documents = std::make_unique<documents::TdmC>();
    QString error;
    ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    // The current company is a global raw pointer to m_firma; TearDown sets it to null before
    // m_firma is freed.
    data::SetCurrentFirma(m_firma.get());
    data::CurrentUser->SetFirmaAccess(m_firma->ID(), true);
}

void PayrollDocumentsTest::TearDown()
{
    // The documents module goes first, while the databases it was opened on still exist; the base
    // TearDown releases those.
    m_documents.reset();
    data::SetCurrentFirma(nullptr);
    m_firma.reset();
    PayrollFilledTest::TearDown();
}

void PayrollDocumentsTest::PrepareInsurancePayable()
{
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s, u"Sloupec"_s},
           {u"ZP"_s, u"Zákonné pojištění"_s, u"V"_s, u"18"_s});
    Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {u"18"_s, u"V"_s});
    // The series "zm" is the one a fresh parameter row names in DoklRadaZ, so payables find it
    // without further setup.
    AddSeries(u"zm"_s, u"1"_s, u"PZ"_s);
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"Celkem"_s},
           {u"zm"_s, u"1"_s, u"zm1"_s, u"PZ"_s, 1.0});  // the series' next number is taken
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"KOOP"_s, u"Kooperativa"_s});
    // Row 3090 is already there, because opening the payroll module adds the fixed posting rows;
    // hence an update and not an insert.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"MPARUCT.DB"_s),
        {u"Firma"_s, u"KonSym"_s, u"VarSym"_s, u"Druh"_s, u"Text"_s, u"BaUcet"_s, u"KodBanky"_s},
        {u"KOOP"_s, u"3558"_s, u"123456"_s, u"ZP"_s, u"Zákonné pojištění"_s, u"19-2000145399"_s, QVariant()},
        db::SqlBuilder::equals({u"ID"_s}, {3090})));
    // These ledger tables were open while their rows were written by SQL, so they are read again.
    for (TFTable* t : {&m_ledger->taDruhy, &m_ledger->taSloupce, &m_ledger->taDoklRady})
        t->Refresh();
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityPohledavkyZavazky, true, data::RightFull);
    m_ledger->SetCheckPeriod(true);
    // The period covers the whole of 2008 and so takes in the wages FillCompany writes for
    // February and March.
    m_ledger->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 12, 31), QTime()));
}

void PayrollTest::AddWageDetail(const QString& table, int klic, int klicMzdy, const QString& prac)
{
    Q_UNUSED(prac);
    // A detail row hangs on its wage through KlicMzdy alone: key 7 with wage 4 in MNAHR belongs to
    // NOV2's March wage.
    Insert(table, {u"Klic"_s, u"KlicMzdy"_s}, {klic, klicMzdy});
}

void PayrollTest::FillCompany()
{
    Insert(u"MODVODY.DB"_s, {u"Odvod"_s, u"Nazev"_s, u"ZdrPoj"_s, u"SocPoj"_s, u"Nem"_s},
           {u"HPP"_s, u"Hlavní pracovní poměr"_s, u"P"_s, u"P"_s, u"A"_s});
    Insert(u"MODVODY.DB"_s, {u"Odvod"_s, u"Nazev"_s, u"ZdrPoj"_s, u"SocPoj"_s, u"Nem"_s},
           {u"DPP"_s, u"Dohoda o provedení práce"_s, u"0"_s, u"0"_s, u"N"_s});
    // VZP is the only one of the three insurers below that is also a partner, so tests have both
    // situations at hand.
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"ICO"_s, u"BaUcet"_s},
           {u"VZP"_s, u"Všeobecná zdravotní pojišťovna"_s, u"Orlická 4"_s, u"13000"_s, u"Praha 3"_s, u"41197518"_s,
            u"1011-7720001"_s});
    for (const auto& [kod, kodZP, nazev] : {std::tuple{u"VZP"_s, u"111"_s, u"Všeobecná zdravotní pojišťovna"_s},
                                            std::tuple{u"VOZP"_s, u"201"_s, u"Vojenská zdravotní pojišťovna"_s},
                                            std::tuple{u"OZP"_s, u"207"_s, u"Oborová zdravotní pojišťovna"_s}})
        Insert(u"MPOJIST.DB"_s, {u"Pojistovna"_s, u"KodZP"_s, u"Nazev"_s}, {kod, kodZP, nazev});
    Insert(u"MPRACOV.DB"_s, {u"Pracoviste"_s, u"Nazev"_s}, {u"DIL"_s, u"Dílna"_s});
    const char* kinds = "PNSDA";
    // Each letter makes one component type: k = 2 gives code "S1", name "Složka S", kind "S" and
    // type "P". Kind D (k = 3) gets no type, since its type list offers nothing but a blank entry.
    for (int k = 0; k < 5; ++k)
        Insert(u"MSKLADBY.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"DruhSkladby"_s, u"TypSkladby"_s},
               {QString(QLatin1Char(kinds[k])) + u"1"_s, u"Složka "_s + QLatin1Char(kinds[k]),
                QString(QLatin1Char(kinds[k])), k == 3 ? QVariant() : QVariant(u"P"_s)});
    // The apostrophe in O'BRIEN tests quoting wherever the employee code reaches SQL, a search or
    // a master-detail link. This employee gets no wages.
    for (const auto& [prac, jmeno, prijmeni, pojistovna] :
         {std::tuple{u"NOV1"_s, u"Jan"_s, u"Novák"_s, u"VZP"_s},
          std::tuple{u"NOV2"_s, u"Jana"_s, u"Nováková"_s, u"OZP"_s},
          std::tuple{u"O'BRIEN"_s, u"Patrick"_s, u"O'Brien"_s, u"VZP"_s}}) {
        Insert(u"MZAMEST.DB"_s,
               {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Pojistovna"_s, u"Odvod"_s, u"Pracoviste"_s},
               {prac, jmeno, prijmeni, pojistovna, u"HPP"_s, u"DIL"_s});
        Insert(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s}, {prac, 2008, 20.0});
        Insert(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s, u"ZaklZP"_s, u"ZaklSP"_s}, {prac, 2008, 40000.0, 40000.0});
    }
    AddWage(1, u"NOV1"_s, 2008, 2, 20000);
    AddWage(2, u"NOV2"_s, 2008, 2, 18000);
    AddWage(3, u"NOV1"_s, 2008, 3, 20000);
    AddWage(4, u"NOV2"_s, 2008, 3, 18500);
    // Wages 1 to 4 each get one detail row, spread over three tables. Tests count on this, for
    // example on one MNAHR row under wage 4.
    AddWageDetail(u"MSLOZKY.DB"_s, 1, 1, u"NOV1"_s);
    AddWageDetail(u"MSLOZKY.DB"_s, 2, 3, u"NOV1"_s);
    AddWageDetail(u"MNEODPR.DB"_s, 1, 2, u"NOV2"_s);
    AddWageDetail(u"MNAHR.DB"_s, 7, 4, u"NOV2"_s);
    // Closed tables are passed over; the open ones were opened before these rows existed.
    for (TFTable* t : m_payroll->Tables())
        if (t->Active())
            t->Refresh();
}

void PayrollTest::ApplyShippedDescriptions()
{
    // The descriptions are loaded first because the loop below looks its labels up. It asks for
    // them under kind "P", even after UseSingleEntry.
    data::LoadShippedDescriptions(*m_generalLocal);
    for (TFTable* table : m_payroll->Tables()) {
        table->SetDisplayLabel(data::TableDisplayLabelFor(table->TableName(), table->Tag(), u"P"_s, true));
        data::ApplyFieldDescriptions(*table, u"P"_s);
    }
}

}  // namespace pelorn::payroll::test
