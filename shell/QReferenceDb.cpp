#include "shell/QReferenceDb.h"

#include "data/tables/MakeTables.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "foundation/FErrors.h"
#include "foundation/FFileUtils.h"
#include "ledger/data/QLStartingData.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProgressBar>

namespace pelorn::shell {

namespace {

using Creator = bool (*)(db::Database&, const db::TMakeTablesProgress&, QStringList*);

struct TReferenceStep {
    bool newFirmaRoot;  // false: the image root
    const char* subFolder;
    db::StoragePart part;
    Creator creator;
};

// The folders of the reference database in the order they are built.
const TReferenceStep kSteps[] = {
    {false, "GDATA/L", db::StoragePart::ProgramLocal, &tables::MakeTablesG1},
    {false, "GDATA/S", db::StoragePart::ProgramShared, &tables::MakeTablesG2},
    {true, "LDATA/L", db::StoragePart::CompanyLocal, &tables::MakeTablesLsys},
    {true, "LDATA/S", db::StoragePart::CompanyShared, &tables::MakeTablesL},
    {true, "CDATA/S", db::StoragePart::CompanyShared, &tables::MakeTablesC},
    {true, "KDATA/S", db::StoragePart::CompanyShared, &tables::MakeTablesK},
    {true, "SDATA/S", db::StoragePart::CompanyShared, &tables::MakeTablesS},
    {true, "MDATA/S", db::StoragePart::CompanyShared, &tables::MakeTablesM},
};

void StepProgress(QProgressBar* progressBar)
{
    if (progressBar)
        progressBar->setValue(std::min(progressBar->value() + 1, progressBar->maximum()));
    // Painted now: the build runs before the message loop (input waits).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

db::DatabaseOptions CreatingOptions()
{
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    return options;
}

// The registers the program carries go into the program data image, so that
// program data made from it start with them; rows already there are kept.
void LoadImageRegisters(const QString& imageRoot, db::Database& shared)
{
    db::Database local(QStringLiteral("ObrazGL"));
    local.setOptions(CreatingOptions());
    local.setPath(db::storageFile(db::StoragePart::ProgramLocal, imageRoot));
    local.open();
    data::LoadShippedRegisters(local, shared);
}

// Every folder in order; failures of single tables are collected.
void BuildSteps(const QString& imageRoot, const QString& newFirmaRoot, db::Database& database,
                QProgressBar* progressBar, QStringList& failures)
{
    for (const TReferenceStep& step : kSteps) {
        const QString root = step.newFirmaRoot ? newFirmaRoot : imageRoot;
        PointReferenceDatabase(root, QString::fromLatin1(step.subFolder), db::storageFile(step.part, root), database,
                               progressBar);
        step.creator(database, {}, &failures);
        if (step.part == db::StoragePart::ProgramShared && failures.isEmpty())
            LoadImageRegisters(imageRoot, database);
    }
}

}  // namespace

QString PointReferenceDatabase(const QString& root, const QString& subFolder, const QString& file,
                               db::Database& database, QProgressBar* progressBar)
{
    const QString folder = QDir::cleanPath(root + QLatin1Char('/') + subFolder);
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folder)));
    database.close();
    database.setPath(file);
    StepProgress(progressBar);
    return folder;
}

void BuildReferenceDatabase(QProgressBar* progressBar)
{
    if (progressBar)
        progressBar->setMaximum(progressBar->maximum() + 9);

    const QString imageRoot = data::ImagesDir();
    const QString newFirmaRoot = data::NewFirmaCommonImageDir();
    // The engine database of the build, pointed at one folder after another;
    // it is closed and freed when the build ends, also after an error.
    db::Database database(QStringLiteral("Obraz"));
    database.setOptions(CreatingOptions());

    // The marker folder is made by the first step; a build that fails takes
    // it away again, so that the next start builds the whole image anew
    // instead of taking a half-built one for complete.
    const QString marker = data::GDataImageDir();
    const bool markerExisted = QFileInfo(marker).isDir();
    QStringList failures;
    try {
        BuildSteps(imageRoot, newFirmaRoot, database, progressBar, failures);
        // The starting data of new companies go into the per-kind and
        // per-year images made from the common one.
        database.close();
        if (failures.isEmpty())
            ledger::BuildStartingDataImages();
    } catch (...) {
        database.close();
        if (!markerExisted)
            DeleteDirTree(marker);
        throw;
    }
    database.close();
    if (!failures.isEmpty()) {
        if (!markerExisted)
            DeleteDirTree(marker);
        throw Exception(QStringLiteral("Referenční databázi nelze vytvořit.\n") + failures.join(QLatin1Char('\n')));
    }
    StepProgress(progressBar);
}

}  // namespace pelorn::shell
