#pragma once

#include "CompanyFormsTestSupport.h"

#include <QString>

#include <memory>

namespace pelorn::db {
class Database;
}
namespace pelorn::data {
class TdmG;
class TdmLsys;
}  // namespace pelorn::data
namespace pelorn::ledger {
class TdmL;
}
namespace pelorn::shell {
class TfmMain;
}

namespace pelorn::company::test {

// The users' program data with the station's general data module, the
// messages and ledger modules, and the real main window with the modules'
// services installed, the administrator logged on.
class MainWindowTest : public UsersTest {
protected:
    // Call after UsersTest::SetUp, on the station given; with Registers the
    // shipped registers are loaded into the general tables first.
    void SetUpMainWindow(const QString& station, bool registers);
    // Call before UsersTest::TearDown, after freeing the test's own windows.
    void TearDownMainWindow();
    // A company of the kind made from new data opening its books on
    // 1.1.2008, opened in the main window; answers its ID (-1 with a test
    // failure when it could not be made or opened).
    int OpenNewCompany(const QString& kind, const QString& oznaceni);

    std::unique_ptr<db::Database> m_local;
    std::unique_ptr<data::TdmG> m_dmG;
    std::unique_ptr<data::TdmLsys> m_lsys;
    std::unique_ptr<ledger::TdmL> m_dmL;
    shell::TfmMain* m_main = nullptr;
};

}  // namespace pelorn::company::test
