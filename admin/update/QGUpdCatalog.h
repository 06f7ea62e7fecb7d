#pragma once

#include "foundation/FErrors.h"

#include <QString>
#include <QStringList>

namespace pelorn::data {
class TGUpdateTables;
}

namespace pelorn::admin {

// A refusal of the online update that ends the search or run: an unusable
// catalogue, archive or signature. The message is Czech and complete.
class EUpdateError : public Exception {
public:
    using Exception::Exception;
};

// The folders of the online update, every one with a trailing "/". The
// working folder and the installed forms and lists live in the writable
// data root; program parts are compared with (and installed into) the
// program folder, which a package-managed installation keeps read-only.
struct TUpdateFolders {
    QString UpdateDir;      // "<data root>/Update/": one search and run
    QString LocalFormsDir;  // "<data root>/Forms/DataPrg/Defs/"
    QString LocalListsDir;  // "<data root>/Forms/DataPrg/Lists/"
    QString ProgramDir;     // the installed program files
    // The stored form-group selection (beside the local "Pelorn.cfg").
    QString GroupSelectionFile;
    // The local configuration file, read once for a selection stored in
    // its section "[SelDefGr]" by older versions.
    QString ConfigFileName;

    QString UpdDefsDir() const { return UpdateDir + QStringLiteral("Defs/"); }
    QString UpdListsDir() const { return UpdateDir + QStringLiteral("Lists/"); }
    QString UpdPrgsDir() const { return UpdateDir + QStringLiteral("pelorn/"); }

    // The folders of this installation: the data root of the parameters
    // object and the folder of the executable.
    static TUpdateFolders FromPrgParam();
    // Every folder below Root (tests and portable installations).
    static TUpdateFolders UnderRoot(const QString& root, const QString& programDir);
};

// Catalogue and file names.
inline constexpr const char* kFormsCatalogue = "defs.fdl";
inline constexpr const char* kListsCatalogue = "lists.fal";
inline constexpr const char* kProgramCatalogue = "prgs.pdl";
inline constexpr const char* kReleaseNotes = "aktualizace_pelorn2008.txt";
inline constexpr const char* kCommonListFile = "lists.fab";
inline constexpr const char* kInstructionFile = "webupd.inf";
// The optional list of SHA-256 sums of a kind's files on the update source
// (the "sha256sum" form: hex digest, two blanks, file name).
inline constexpr const char* kChecksumFile = "SHA256SUMS";

// The largest file an update archive may hold once extracted: a form, a
// list or a catalogue (kUpdateFileLimit), a file of the program
// (kProgramFileLimit). A larger one refuses its archive before anything is
// written.
inline constexpr qint64 kUpdateFileLimit = 64 * 1024 * 1024;
inline constexpr qint64 kProgramFileLimit = 512 * 1024 * 1024;

// A name from a downloaded catalogue may become a file name: it is not
// empty, not longer than 200 characters, holds only letters, digits, blanks
// and "_-.#+()", does not start with "." or a blank and has no separator,
// drive or "..".
bool IsSafeUpdateFileName(const QString& name);
// A relative folder of a program part ("" or segments of safe names joined
// by "/" or "\").
bool IsSafeUpdateSubPath(const QString& path);

// --- catalogues ---------------------------------------------------------------
// Each Load* of a source catalogue empties its table and loads Dir +
// catalogue when the file exists. Every name that will become a file name
// is checked; a catalogue with one unsafe name is refused whole (the table
// is left empty) with EUpdateError "Katalog %s obsahuje nepřípustný název
// souboru: %s". The program catalogue's versions must be one to four
// numbers joined by dots ("Katalog %s obsahuje nepřípustnou verzi: %s").
// Other read errors reach the caller.
void LoadServerFormCatalogue(data::TGUpdateTables& t, const QString& dir);
void LoadServerListCatalogue(data::TGUpdateTables& t, const QString& dir);
void LoadServerProgramCatalogue(data::TGUpdateTables& t, const QString& dir);
// Empty the installed catalogue and load it when its file exists.
void ReloadLocalFormCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f);
void ReloadLocalListCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f);
// Adds the installed forms catalogue's rows; EInOutError when the file is
// missing.
void LoadLocalFormCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f);
// Write the installed catalogues; each file is replaced only once complete.
void SaveLocalFormCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f);
void SaveLocalListCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f);

// The offers. Each empties its offer table and fills it from the source
// catalogue and the installed state; StopFlag set ends the walk silently
// (the offers found so far stay). ProcessMessages runs before every row.
// AktJazVer: report variants are offered too.
void CompareFormCatalogues(data::TGUpdateTables& t, int year, const bool& stopFlag, bool formsAll, bool aktJazVer);
void CompareListCatalogues(data::TGUpdateTables& t, const bool& stopFlag);
void CompareProgramCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f, const bool& stopFlag);

struct TVersion {
    int Major = 0, Minor = 0, Release = 0, Build = 0;
};
// Splits "a.b.c.d" at "."; missing parts are 0, a fifth is ignored; a part
// that is not a decimal number raises EConvertError.
TVersion ParseVersion(const QString& text);
// The file's version as "major.minor.release.build"; empty when the file does
// not exist or carries no version.
QString LocalFileVersion(const QString& fileName);
// The names between commas, empty ones skipped.
QStringList VariantNames(const QString& variantySestav);

// --- form groups ----------------------------------------------------------------
// Empties mtSelDefGr and loads the stored selection.
void LoadFormGroupSelection(data::TGUpdateTables& t, const TUpdateFolders& f);
// Stores mtSelDefGr (its own file, replaced only once complete).
void SaveFormGroupSelection(data::TGUpdateTables& t, const TUpdateFolders& f);
// LoadFormGroupSelection, the installed catalogue, and every group of the
// installed forms not yet listed appended as selected.
void PrepareFormGroups(data::TGUpdateTables& t, const TUpdateFolders& f);

// Lets the application process pending events (when there is one).
void ProcessUpdateMessages();

// A folder with "/" separators and one "/" at its end; empty stays empty.
QString Slash(QString dir);

}  // namespace pelorn::admin
