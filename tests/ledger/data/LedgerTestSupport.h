#pragma once

#include "data/DataModuleTestSupport.h"
#include "ledger/data/DataModL.h"

#include <QVariantList>

#include <memory>

namespace pelorn::ledger::test {

// A company on each engine (its local part a file of the station, its
// shared part a file or a server schema) with the ledger tables made by the
// table structures and the ledger data module open on them.
class LedgerTest : public data::test::CompanyEngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Appends a row to a table of the shared part by bound SQL.
    void Insert(const QString& table, const QStringList& fields, const QVariantList& values);
    // Changes the single settings row by bound SQL and rereads it.
    void SetFirma(const QStringList& fields, const QVariantList& values);
    void AddSeries(const QString& rada, const QString& pristiCislo, const QString& agenda = QStringLiteral("P"),
                   const QString& ucet = {});

    std::unique_ptr<TdmL> m_ledger;
};

}  // namespace pelorn::ledger::test
