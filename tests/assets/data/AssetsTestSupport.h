#pragma once

#include "assets/data/DataModJ.h"
#include "ledger/data/LedgerTestSupport.h"

#include <QDate>

#include <memory>

namespace pelorn::assets::test {

// A company on each engine with the ledger and the fixed-assets data module
// open on it, the general registers read from the program data, and a user
// who holds every right of the module's agendas and of the rate register.
class AssetsTest : public ledger::test::LedgerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The module's tables and the payroll registers it reads.
    QString MoreSharedTablesKey() const override { return QStringLiteral("J+M"); }
    void MakeMoreSharedTables(db::Database& shared) override;

    // A row of the rate register, written by bound SQL into the program data.
    void AddRates(const QDate& datumOd, const QString& skupina, int zvyseni, const QString& nazev, int doba, double s1,
                  double s2, double s3, double k1, double k2, double k3);
    // An asset card written by bound SQL (the module's rules not involved).
    void AddAsset(const QString& invCislo, const QString& typ = QStringLiteral("H"));

    std::unique_ptr<db::Database> m_generalLocal;
    std::unique_ptr<TdmJ> m_assets;
};

}  // namespace pelorn::assets::test
