#pragma once

#include <QString>

class QProgressBar;

namespace pelorn::db {
class Database;
}

// The reference database ("Obraz"): the empty tables of the current
// structure from which fresh program data and new companies take their
// tables. The program data image lies in GDataImageDir (its marker folder:
// when it is missing the start-up builds the whole reference database), the
// new-company image in NewFirmaCommonImageDir.
namespace pelorn::shell {

// Builds every folder and table of the reference database, in this order:
// image root "GDATA/L" (program tables, local part, filled with the
// registers the program carries), "GDATA/S" (shared part), then below the
// new-company root "LDATA/L", "LDATA/S", "CDATA/S", "KDATA/S", "SDATA/S",
// "MDATA/S". Existing tables are never overwritten: their creators keep
// their fields and records and rebuild their indexes. The fixed-assets
// tables are not part of the reference database.
//
// With a progress bar its maximum is raised by 9 and it is stepped 9 times
// (once per folder, once at the end). A table that cannot be made raises
// pelorn::Exception "Referenční databázi nelze vytvořit." with one line per
// table; engine errors reach the caller as they are. The engine database
// used for the build exists only during the call.
void BuildReferenceDatabase(QProgressBar* progressBar);

// Prepares one folder of the build: Root + "/" + SubFolder is created with
// its missing parents, Database is closed and pointed at File (its engine
// file for that folder), and the progress bar (when given) is stepped once.
// Answers the folder.
QString PointReferenceDatabase(const QString& root, const QString& subFolder, const QString& file,
                               db::Database& database, QProgressBar* progressBar);

}  // namespace pelorn::shell
