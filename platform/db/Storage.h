#pragma once

#include <QString>

namespace pelorn::db {

// Where the engine databases live. One engine database is one file; the
// program data keep their two parts in their own folders, a company keeps its
// local part in "LDATA/L" and ALL its shared module folders ("LDATA/S",
// "CDATA/S", "KDATA/S", "JDATA/S", "SDATA/S", "MDATA/S") in one file at the
// root of its shared folder, because a posting writes the ledger's and the
// documents' tables in one transaction that must commit atomically. The module
// folders still exist for the other files that live in them.
enum class StoragePart {
    ProgramLocal,   // "GDATA/L"
    ProgramShared,  // "GDATA/S"
    CompanyLocal,   // "LDATA/L" (and every module's L folder)
    CompanyShared,  // every module's S folder
};

// The canonical file names, spelled exactly so.
inline constexpr const char* kProgramLocalFile = "GDATA/L/Pelorn-GL.db";
inline constexpr const char* kProgramSharedFile = "GDATA/S/Pelorn-GS.db";
inline constexpr const char* kCompanyLocalFile = "LDATA/L/Pelorn-L.db";
inline constexpr const char* kCompanySharedFile = "Pelorn-S.db";
inline constexpr const char* kWorkFile = "Pelorn-Work.db";

// The database file of a part under its root: the program data folder for
// the program parts, the company's local or shared folder for the others.
QString storageFile(StoragePart part, const QString& root);
// The part a module folder and part letter belong to ("CDATA", "S" ->
// CompanyShared; "GDATA", "L" -> ProgramLocal). Folder and letter are
// compared without case; an unknown folder or letter answers false.
bool storagePartOf(const QString& moduleFolder, const QString& partLetter, StoragePart* part);

// An existing path found without regard to the case of its components, as
// names typed by users or read from older settings must be: every component
// that does not exist as spelled is matched against its folder's entries
// without case (an exact match wins; several inexact matches are ambiguous
// and give an empty result). Answers the path as stored on disk, or an empty
// string. Symbolic links are not followed while listing.
QString findPathIgnoringCase(const QString& path);

}  // namespace pelorn::db
