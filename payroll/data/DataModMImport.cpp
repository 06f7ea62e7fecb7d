// The payroll's entry of the conversion of the DOS edition's data: the old
// payroll files in their order, each run through its routine by the driver
// of the old catalogs.
#include "payroll/data/QMImport.h"

#include "data/QDbFirma.h"
#include "data/QGOlderInst.h"
#include "foundation/fand/QGFandCatalog.h"
#include "payroll/data/DataModM.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFileInfo>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

TPelornDosSteps& InstalledSteps()
{
    // Built on the first call, so steps can be installed during static initialisation, whatever
    // the order of the source files.
    static TPelornDosSteps steps;
    return steps;
}

}  // namespace

// The order is a contract with the step table: one index picks both the file name here and its
// routine in ImportPelorn5xData, so a name moved here needs its step moved too.
const std::array<QString, kPelornDosPayrollFiles>& PelornDosPayrollFiles()
{
    static const std::array<QString, kPelornDosPayrollFiles> files = {
        u"MFIRMA"_s, u"MPAR"_s,    u"MFUNKCE"_s, u"MODVODY"_s, u"MPLATIDL"_s, u"MPOJIST"_s,
        u"MPRACE"_s, u"MPRACOV"_s, u"MVZDEL"_s,  u"MZAMEST"_s, u"MPRIP"_s,    u"MSLOZ"_s,
        u"MDANE"_s,  u"MSRAZ"_s,   u"MDAVK"_s,   u"MZDY"_s,    u"MZDYar"_s};
    return files;
}

int PelornDosPayrollStepCount(int version) { return version >= 8 ? 19 : 14; }

// The swap hands the caller the previous table, which can be passed back later to restore it.
TPelornDosSteps SetPelornDosSteps(TPelornDosSteps steps)
{
    std::swap(InstalledSteps(), steps);
    return steps;
}

std::unique_ptr<db::Database> OpenPayrollStartingImage()
{
    const QString file = db::storageFile(db::StoragePart::CompanyShared, data::NewFirmaCommonImageDir());
    if (!QFileInfo(file).isFile())
        throw Exception(
            u"Počáteční data nových firem nelze přečíst: chybí obraz dat %1."_s.arg(QDir::toNativeSeparators(file)));
    auto image = std::make_unique<db::Database>(u"ObrazPocatecnichDatMezd"_s);
    db::DatabaseOptions options = db::Database::defaultOptions();
    // Must be set before the open, so that a file that vanished after the check above is not
    // replaced by a new empty database.
    options.create = false;
    image->setOptions(options);
    image->setPath(file);
    image->open();
    return image;
}

void TdmM::ImportPelorn5xData(data::TConversionRun& run)
{
    // An unset version counts as 13, which gives 19 steps; a version 7 gives 14.
    const int version = run.Version > 0 ? run.Version : 13;
    const int stepCount = PelornDosPayrollStepCount(version);
    if (!run.Table(0, stepCount, QString()))
        return;
    exchange::TPelorn5xCatalog* catalog = run.PelornCatalog();
    // Declared outside the branch because catalog may point into it until the loop ends; a catalog
    // supplied by the run is used as it is and not owned here.
    std::unique_ptr<exchange::TPelorn5xCatalog> own;
    if (!catalog) {
        own = std::make_unique<exchange::TPelorn5xCatalog>(run.CatalogFolder(), 13);
        own->SetActive(true);
        catalog = own.get();
    }
    // A copy: a step never sees the table change under it.
    const TPelornDosSteps steps = InstalledSteps();
    for (int i = 0; i < kPelornDosPayrollFiles; ++i) {
        const TPelornDosStep& step = steps.at(static_cast<size_t>(i));
        // A file without a routine is passed over but keeps its number: with index 2 empty, the
        // reported positions go from 2 to 4.
        if (!step)
            continue;
        data::RunPelorn5xCatalogImport(
            run, *catalog, PelornDosPayrollFiles().at(static_cast<size_t>(i)), i + 1, stepCount,
            [this, &run, &step](exchange::TFandData& file, exchange::TFandCatalog&, quint8, int,
                                const data::TImportProgressEvent& progress, int& errors,
                                int interval) { return step(*this, run, file, progress, errors, interval) ? 1 : 0; });
    }
}

}  // namespace pelorn::payroll
