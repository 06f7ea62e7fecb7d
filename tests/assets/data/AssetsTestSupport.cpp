/*
 * Builds the fixture state that the fixed-assets tests run on. Setup goes from the ledger base to
 * user rights, then the general databases, and last the data module, which opens on the base's
 * local and shared databases. Teardown takes the same things apart in reverse. The row helpers
 * write straight to the tables by SQL, so a dataset that is already open needs a Refresh before it
 * shows their rows.
 */
#include "assets/data/AssetsTestSupport.h"

#include "assets/data/QJAgendas.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::assets::test {

using namespace Qt::Literals::StringLiterals;

void AssetsTest::SetUp()
{
    LedgerTest::SetUp();
    // A skip or fatal assertion inside the base call ends only that call, so it has to be checked
    // here before its databases are used.
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const TJAgenda& agenda : AssetAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    m_generalLocal = OpenLocalGeneralDb();
    data::SetGeneralDatabases(m_generalLocal.get(), &programDb());
    m_assets = std::make_unique<TdmJ>(*m_ledger);
    QString error;
    ASSERT_TRUE(m_assets->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    m_assets->SetTableConfirmations(false, false);
}

void AssetsTest::MakeMoreSharedTables(db::Database& shared)
{
    LedgerTest::MakeMoreSharedTables(shared);
    QStringList failures;
    ASSERT_TRUE(tables::MakeTablesJ(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    ASSERT_TRUE(tables::MakeTablesM(shared, {}, &failures)) << failures.join(u'\n').toStdString();
}

void AssetsTest::TearDown()
{
    m_assets.reset();
    // The globals hold raw pointers, so they are cleared before the local general database is
    // destroyed.
    data::SetGeneralDatabases(nullptr, nullptr);
    m_generalLocal.reset();
    LedgerTest::TearDown();
}

void AssetsTest::AddRates(const QDate& datumOd, const QString& skupina, int zvyseni, const QString& nazev, int doba,
                          double s1, double s2, double s3, double k1, double k2, double k3)
{
    db::Database& db = programDb();
    // Columns and values pair up by position, eleven of each.
    db.exec(db::SqlBuilder::insert(
        db.requireTable(u"GODPSAZ.DB"_s),
        {u"DatumOd"_s, u"OdpSkupina"_s, u"ZvyseniSazProc"_s, u"Nazev"_s, u"DobaOdepisovani"_s, u"SazbaPrvniRok"_s,
         u"SazbaDalsiRoky"_s, u"SazbaZvysenaCena"_s, u"KoefPrvniRok"_s, u"KoefDalsiRoky"_s, u"KoefZvysCena"_s},
        {datumOd, skupina, zvyseni, nazev, doba, s1, s2, s3, k1, k2, k3}));
}

void AssetsTest::AddAsset(const QString& invCislo, const QString& typ)
{
    Insert(u"JMAJETEK.DB"_s, {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"RokOdepisovani"_s},
           {invCislo, u"Majetek "_s + invCislo, typ, 1});
}

}  // namespace pelorn::assets::test
