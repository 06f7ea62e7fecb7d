/*
 * Builds the data modules and the main window on top of UsersTest's program data, and takes them
 * down again. SetUpMainWindow goes from the local database through the general, messages and
 * ledger modules to the logon, and only then creates the window and installs the services. The
 * globals dmG and dmLsys point at objects the fixture owns, so TearDownMainWindow clears each
 * before freeing its object.
 */
#include "MainWindowTestSupport.h"

#include "data/tables/MakeTables.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"
#include "shell/QFMain.h"
#include "shell/QStartUpModules.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <gtest/gtest.h>

namespace pelorn::company::test {

void MainWindowTest::SetUpMainWindow(const QString& station, bool registers)
{
    shell::MenuUpdateSuspended = false;
    data::PrgParam->SetIdStanice(station);
    data::CreateCheckLists();
    if (registers) {
        // The station's registers copied from a file built once per process.
        m_local =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        // A failed assertion leaves the method here with m_dmG and m_main still null, which is why
        // the teardown tests both.
        ASSERT_NE(m_local, nullptr);
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
    } else {
        m_local = OpenLocalGeneralDb();
        ASSERT_TRUE(tables::MakeTablesG1(*m_local));
    }
    m_dmG = std::make_unique<data::TdmG>();
    data::dmG = m_dmG.get();
    QString error;
    ASSERT_TRUE(m_dmG->dmGCreate(m_local.get(), &programDb(), error)) << error.toStdString();
    m_lsys = std::make_unique<data::TdmLsys>();
    data::dmLsys = m_lsys.get();
    m_dmL = std::make_unique<ledger::TdmL>();
    data::TModuleDataModules modules;
    modules.Lsys = m_lsys.get();
    modules.L = m_dmL.get();
    m_dmG->SetModules(modules);
    LogOn(1);
    m_main = shell::CreateForm<shell::TfmMain>();
    m_main->show();
    shell::InstallModuleServices(*m_main);
}

int MainWindowTest::OpenNewCompany(const QString& kind, const QString& oznaceni)
{
    QString message;
    data::TBoFirmy firmy;
    // For "abc" the company is named "Firma abc" and the last argument is "ABC".
    const int id = firmy.CreateFirmaWithNewData(oznaceni, QStringLiteral("Firma ") + oznaceni, true, {}, message, false,
                                                false, QDate(2008, 1, 1), kind, oznaceni.toUpper());
    EXPECT_GT(id, 0) << message.toStdString();
    if (id <= 0)
        return -1;
    QString error;
    const bool opened = m_main->OpenFirmaByIdEx(id, error, false);
    EXPECT_TRUE(opened) << error.toStdString();
    return opened ? id : -1;
}

void MainWindowTest::TearDownMainWindow()
{
    // The company is closed while the window, the services and the data modules still exist.
    if (m_main) {
        m_main->CloseFirma();
        shell::UninstallModuleServices();
        shell::FreeForm(m_main);
    }
    if (m_dmG) {
        m_dmG->CloseDataAll();
        m_dmG->CloseData();
    }
    m_dmL.reset();
    data::dmLsys = nullptr;
    m_lsys.reset();
    data::dmG = nullptr;
    m_dmG.reset();
    // The local database goes after the general data module, which was created with a plain
    // pointer to it.
    m_local.reset();
    data::FreeCheckLists();
}

}  // namespace pelorn::company::test
