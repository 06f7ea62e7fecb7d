#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "foundation/FVerInfo.h"
#include "shell/QStartUp.h"

#include <QApplication>

// The program's version: the data-version rule, the single-instance guard's
// name and the version texts are read from here.
PELORN_VERSION_RESOURCE(pelornProgramVersion, "10.0.0.1",
                        "FileVersion\0"
                        "10.0.0.1\0"
                        "ProductName\0"
                        "Pelorn 2008\0");

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(pelorn::shell::ProgramTitle());
    const QStringList arguments = QCoreApplication::arguments();

    // A second start of this version hands its command line to the running
    // one and ends here.
    pelorn::RunSingleInstanceGuard(arguments);
    pelorn::data::InitProgramDir(arguments);
    pelorn::shell::InstallProgramServices();
    pelorn::data::CreateDataGlobals();

    int exitCode = 0;
    {
        pelorn::shell::TStartUp startUp;
        exitCode = startUp.Execute();
    }
    pelorn::data::CloseProgramSharedDatabase();
    pelorn::data::FreeDataGlobals();
    return exitCode;
}
