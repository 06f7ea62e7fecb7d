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

    std::unique_ptr<db::Database> m_local;
    std::unique_ptr<data::TdmG> m_dmG;
    std::unique_ptr<data::TdmLsys> m_lsys;
    std::unique_ptr<ledger::TdmL> m_dmL;
    shell::TfmMain* m_main = nullptr;
};

}  // namespace pelorn::company::test
