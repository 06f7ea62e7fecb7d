/*
 * Builds the program data a window suite runs over and takes it down again. SetUp goes from
 * folders to globals, databases, user rights, the general data module and at last the main window.
 * TearDown goes back the other way, since the later objects use the earlier ones.
 */
#include "GeneralDataSuite.h"

#include "data/DataModG.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::office::test {

void TGeneralDataSuite::SetUp(std::initializer_list<int> fullRights, bool loggedOn)
{
    shell::test::EnsureApp();
    Dir = new QTemporaryDir;
    const QString prog = Dir->filePath(QStringLiteral("prog"));
    QDir().mkpath(prog);
    QDir().mkpath(Dir->filePath(QStringLiteral("install")));
    data::SetProgramDir(prog);
    data::SetInstallDir(Dir->filePath(QStringLiteral("install")));
    data::CreateDataGlobals();
    data::PrgParam->SetNetFileDir(prog);
    data::CreateCheckLists();
    db::DatabaseOptions options = db::Database::defaultOptions();
    // The temporary folder starts empty, so opening has to create the file.
    options.create = true;
    Local = new db::Database(QStringLiteral("PelornGL"));
    Local->setPath(db::storageFile(db::StoragePart::ProgramLocal, Dir->path()));
    Local->setOptions(options);
    Local->open();
    // A failed ASSERT returns from SetUp at once and leaves the later pointers null, which
    // TearDown accepts.
    ASSERT_TRUE(tables::MakeTablesG1(*Local));
    ASSERT_TRUE(tables::MakeTablesG2(data::ProgramSharedDatabase()));
    data::LoadShippedRegisters(*Local, data::ProgramSharedDatabase());
    data::CurrentUser->SetID(3);
    for (int entity : fullRights)
        data::CurrentUser->SetRight(data::FirmaAll, entity, true, data::RightFull);
    data::CurrentUser->SetLoggedOn(loggedOn);
    dmG = new data::TdmG;
    data::dmG = dmG;
    QString error;
    ASSERT_TRUE(dmG->dmGCreate(Local, &data::ProgramSharedDatabase(), error)) << error.toStdString();
    Main = new shell::test::TFakeMain;
    Main->Window.show();
}

void TGeneralDataSuite::TearDown()
{
    data::CurrentUser->SetLoggedOn(false);
    delete Main;
    Main = nullptr;
    if (dmG) {
        dmG->CloseData();
        dmG->dmGDestroy();
    }
    // Cleared before the module is deleted, so the global pointer does not outlive its object.
    data::dmG = nullptr;
    delete dmG;
    dmG = nullptr;
    // The module was created over this database, so it has to go first.
    delete Local;
    Local = nullptr;
    data::FreeCheckLists();
    data::SetProgramSharedDatabase(nullptr);
    data::CloseProgramSharedDatabase();
    data::FreeDataGlobals();
    data::SetProgramDir({});
    data::SetInstallDir({});
    // Deleting the QTemporaryDir removes the folder, so the databases in it are closed by then.
    delete Dir;
    Dir = nullptr;
}

}  // namespace pelorn::office::test
