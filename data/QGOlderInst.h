#pragma once

#include "data/QGConversionRun.h"
#include "foundation/fand/QGFandCatalog.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace pelorn::dataset {
class TField;
}

// Process-wide services that the settings, the views and the import of older
// data share: recognising the folders of older installations of this program
// and of the older accounting product Vorm, running one data file of their
// catalogs through an import routine, the sort flags and condition texts of
// the grid views, and the outside reference program for an account.
namespace pelorn::data {

// --- older installations ------------------------------------------------------
// Each is true when the folder holds the marker files of that installation
// (names matched without regard to case, as such folders come from other
// systems). File versions are read from the files' version information.
bool IsPelorn5xFolder(const QString& folder);    // "p.rdb" and "pelorn0.trg" of 523 bytes
bool IsPelorn2000Folder(const QString& folder);  // "P2000DU.exe" 2.1, or without it "P2000.exe" 2.1
bool IsPelorn2007Folder(const QString& folder);  // "Pelorn2007.exe" 9.1
bool IsVorm98Folder(const QString& folder);      // "vorm98.rdb" and "param3.000" of 1058 bytes
bool IsVorm99Folder(const QString& folder);      // "vorm99.rdb" and "param3.000" of 1092 bytes
bool IsVorm2000Folder(const QString& folder);    // "vorm2000.rdb" and "param3.000" of 1199 bytes
bool IsVorm2001Folder(const QString& folder);    // "vorm2001.rdb"
bool IsVorm2002Folder(const QString& folder);
bool IsVorm2003Folder(const QString& folder);
bool IsVorm2004Folder(const QString& folder);
bool IsVorm2005Folder(const QString& folder);
bool IsVorm2006Folder(const QString& folder);
bool IsVorm2007Folder(const QString& folder);  // "vorm2007.rdb"
bool IsVormFolder(const QString& folder);      // any of 2000 to 2007 (not 98 and 99)

// --- catalog import ------------------------------------------------------------
// Opens data files from the catalogs of older data; the general data module
// installs one built on its openers. FileKey names the file within its
// catalog and is passed on unchanged; the catalog's Version gives the older
// edition or year. Null when the file cannot be opened.
class TFandFileOpener {
public:
    virtual ~TFandFileOpener() = default;
    // A data file of a catalog of the older product Vorm.
    virtual std::unique_ptr<exchange::TFandData> OpenVormFandFile(exchange::TVormCatalog& catalog,
                                                                  const QVariantList& fileKey) = 0;
    // A data file of a catalog of the older version of this program.
    virtual std::unique_ptr<exchange::TFandData> OpenFandFile(exchange::TPelorn5xCatalog& catalog,
                                                              const QVariantList& fileKey) = 0;
};
// Installs the opener (not owned; null: none). Returns the one before.
TFandFileOpener* SetFandFileOpener(TFandFileOpener* opener);

// The step callback (step number, step count, file name) and the progress
// callback (position, maximum, file name); false stops the import.
using TImportStepEvent = std::function<bool(int step, int stepCount, const QString& fileName)>;
using TImportProgressEvent = TImportProgressFunc;
// The import routine: the open file, its catalog, the flags, the option, the
// progress callback, the cancel flag its loop tests and the progress step.
// Its result is the import's result.
using TImportRoutine =
    std::function<int(exchange::TFandData& file, exchange::TFandCatalog& catalog, quint8 flags, int option,
                      const TImportProgressEvent& onProgress, int& cancel, int progressStep)>;

// Result of a catalog import whose routine failed (after its error box).
inline constexpr int kCatalogImportFailed = -1;

// Runs one data file of a Vorm catalog (RunVormCatalogImport) or of a
// catalog of the older version of this program (RunPelorn5xCatalogImport)
// through the import routine, under the wait cursor: 0 and nothing else when
// the file cannot be opened (or no opener is installed); 0 when a callback
// stops the run before the routine; otherwise the routine's result. An error
// of the routine is shown in the error box "Přenos dat" as "Chyba při
// importu " + file name + line break + its text, and the result is
// kCatalogImportFailed. The file is closed in every case.
int RunVormCatalogImport(exchange::TVormCatalog& catalog, const QVariantList& fileKey, int option, int step,
                         int stepCount, const TImportStepEvent& onStep, const TImportProgressEvent& onProgress,
                         quint8 flags, const TImportRoutine& importRoutine);
int RunPelorn5xCatalogImport(exchange::TPelorn5xCatalog& catalog, const QVariantList& fileKey, int option, int step,
                             int stepCount, const TImportStepEvent& onStep, const TImportProgressEvent& onProgress,
                             quint8 flags, const TImportRoutine& importRoutine);

// The drivers inside a conversion: the file key from the run's folders, the
// run's flag and option, its table progress for the step and its record
// progress. While the run is active (TActiveConversionRun), a file the old
// data do not hold is skipped with its protocol line, and a file that does
// not open or an error of the routine fails the company
// (EConversionFailed) instead of showing a box.
int RunVormCatalogImport(TConversionRun& run, exchange::TVormCatalog& catalog, const QString& tableName, int step,
                         int stepCount, const TImportRoutine& importRoutine);
int RunPelorn5xCatalogImport(TConversionRun& run, exchange::TPelorn5xCatalog& catalog, const QString& tableName,
                             int step, int stepCount, const TImportRoutine& importRoutine);

// --- grid views ------------------------------------------------------------------
// 1 when not ascending, plus 2 when the second flag is set.
int EncodeSortFlags(bool ascending, bool secondFlag);
// Ascending := bit 0 clear; returns the second flag (bit 1).
bool DecodeSortFlags(int flags, bool& ascending);
// A filter condition on the field's current value: the name, then " IS NULL"
// for a null value; "=" and the filter literal of the value for text, date,
// time, date-time, integer, boolean and float fields (texts quoted with
// apostrophes doubled); " IS NOT NULL" for any other type.
QString FieldConditionText(const dataset::TField& field);

// --- the outside reference program -----------------------------------------------
// The program is named in the local configuration file, section
// "ExternalPrograms", key "CompanionProgram"; it counts only when that path
// names an existing executable file.
QString FindCompanionProgram();
bool IsCompanionInstalled();
// Puts the synthetic account (the first three characters) on the clipboard
// (through the hook the window layer sets) and starts the program with it as
// its one argument, not waiting for it. False when the program is not
// installed or could not be started.
bool OpenCompanionForAccount(const QString& account);
// The clipboard of the window layer (null: none).
void SetClipboardTextHook(std::function<void(const QString&)> hook);

}  // namespace pelorn::data
