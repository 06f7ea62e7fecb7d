#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The order of the program's libraries and the check that every include
// of a library's source points at itself or at a library below it.
namespace pelorn::architecture {

// One library as the build declares it: its folder (relative to the source
// root) and the source files compiled into it (relative to that folder).
struct TLibrary {
    QString name;
    QString folder;
    QStringList sources;
};

// The libraries the build wrote, one per line:
//   <name> TAB <folder> TAB <source> <source> ...
QList<TLibrary> ParseLibraries(const QString& text);

// The declared order: one library per line, the lowest first; blank lines
// and `#` comments are skipped. An `open <from> -> <to>` line allows, for
// now, includes of library <from> into library <to> that run against the
// order (an arrow still to be turned round).
struct TLibraryOrder {
    QHash<QString, int> rank;
    QSet<QPair<QString, QString>> open;
    QStringList errors;  // lines that could not be read
};
TLibraryOrder ParseOrder(const QString& text);

// What the check found. Each text names the file, the line and the two
// libraries, or the declaration that is wrong.
struct TIncludeReport {
    QStringList upward;      // includes against the order
    QStringList undeclared;  // libraries the order does not place, or places but the build lacks
    QStringList stale;       // `open` arrows no include uses any more
    // Folder-level arrows found, "from -> to" with their include count.
    QHash<QPair<QString, QString>, int> arrows;
};

// Scans the headers and sources of every library folder under `root`.
// A header belongs to the library of the folder that compiles the source
// of the same name; other files of a folder holding several libraries
// belong to its main library (the most sources; of equal ones the lowest). Includes that name no file of the tree
// (Qt, the standard library, the system) are not checked.
TIncludeReport CheckIncludes(const QString& root, const QList<TLibrary>& libraries, const TLibraryOrder& order);

}  // namespace pelorn::architecture
