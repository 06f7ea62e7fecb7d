#pragma once

#include "framework/FrameworkTestSupport.h"

#include <initializer_list>

class QTemporaryDir;

namespace pelorn::db {
class Database;
}
namespace pelorn::data {
class TdmG;
}

namespace pelorn::office::test {

// The program data of a window suite over the general data module: the
// program folders in a temporary folder, the local and shared program
// databases with their tables and shipped registers, user 3 with the given
// full rights, the general data module over them and the main window. Made
// once per suite and taken down after it.
struct TGeneralDataSuite {
    // LoggedOn: the windows write their settings at closing.
    void SetUp(std::initializer_list<int> fullRights, bool loggedOn);
    void TearDown();

    QTemporaryDir* Dir = nullptr;
    db::Database* Local = nullptr;
    data::TdmG* dmG = nullptr;
    shell::test::TFakeMain* Main = nullptr;
};

}  // namespace pelorn::office::test
