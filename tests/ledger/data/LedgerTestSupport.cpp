/*
 * Prepares a ledger that tests can change at once: rights are granted first, then the modules are
 * opened, then a TdmL is opened on the company's local and shared databases. The helpers write by
 * SQL past the open tables. Insert therefore leaves rereading to its caller, while SetFirma
 * refreshes the settings itself. TearDown drops the ledger before the base takes down the
 * databases it was opened on.
 */
#include "ledger/data/LedgerTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "ledger/data/QLAgendas.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::ledger::test {

void LedgerTest::SetUp()
{
    data::test::CompanyEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The user may change every register of the ledger and the company's
    // own bank accounts.
    for (const TLAgenda& agenda : LedgerAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, true, data::RightZmenit);
    OpenModules();
    m_ledger = std::make_unique<TdmL>();
    QString error;
    ASSERT_TRUE(m_ledger->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
}

void LedgerTest::TearDown()
{
    m_ledger.reset();
    data::test::CompanyEngineTest::TearDown();
}

void LedgerTest::Insert(const QString& table, const QStringList& fields, const QVariantList& values)
{
    m_shared->exec(db::SqlBuilder::insert(m_shared->requireTable(table), fields, values));
}

void LedgerTest::SetFirma(const QStringList& fields, const QVariantList& values)
{
    // The update names no key, so it relies on the table holding a single row.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(QStringLiteral("LFIRMA.DB")), fields, values));
    m_ledger->taFirma.Refresh();
    m_ledger->LoadZpracovavaneObdobi();
}

void LedgerTest::AddSeries(const QString& rada, const QString& pristiCislo, const QString& agenda, const QString& ucet)
{
    // An empty account is stored as null, not as an empty string.
    Insert(QStringLiteral("LDOKLADY.DB"),
           {QStringLiteral("Rada"), QStringLiteral("Nazev"), QStringLiteral("PristiCislo"), QStringLiteral("Agenda"),
            QStringLiteral("Ucet")},
           {rada, QStringLiteral("Řada ") + rada, pristiCislo, agenda, ucet.isEmpty() ? QVariant() : QVariant(ucet)});
}

}  // namespace pelorn::ledger::test
