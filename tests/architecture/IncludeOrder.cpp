/*
 * Checks that quoted includes between libraries run only from higher to lower ones in a declared
 * order. ParseLibraries reads what is built, ParseOrder reads the ranks and the exceptions, and
 * CheckIncludes takes both, scans the files of each library folder and reports what does not fit.
 * Ownership is worked out per file, because several libraries may share one folder.
 */
#include "architecture/IncludeOrder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>

namespace pelorn::architecture {

using namespace Qt::StringLiterals;

namespace {

// Only the last suffix is cut, so Foo.h and Foo.cpp share the key Foo, and a header belongs to the
// library that compiles its source.
QString BaseName(const QString& file) { return QFileInfo(file).completeBaseName(); }

QString Clean(const QString& path) { return QDir::cleanPath(path); }

// Which library owns each file of the library folders.
class TOwners {
public:
    // The order is kept by reference and must outlive this object. If two libraries of one folder
    // list the same base name, the later one in the list owns it.
    TOwners(const QList<TLibrary>& libraries, const TLibraryOrder& order) : m_order(order)
    {
        QHash<QString, qsizetype> size;
        for (const TLibrary& lib : libraries) {
            m_byFolder[lib.folder].append(lib.name);
            size.insert(lib.name, lib.sources.size());
            for (const QString& src : lib.sources)
                m_bySource.insert(Clean(lib.folder + u'/' + BaseName(src)), lib.name);
        }
        // The folder's main library first: the one of the most sources, of
        // equal ones the lowest.
        for (auto it = m_byFolder.begin(); it != m_byFolder.end(); ++it)
            std::sort(it->begin(), it->end(), [&](const QString& a, const QString& b) {
                // With 12 and 3 sources the library of 12 comes first. On a tie the lower rank
                // wins, and a library without a rank gets 1 << 20 and so sorts behind the ranked
                // ones.
                if (size.value(a) != size.value(b))
                    return size.value(a) > size.value(b);
                return m_order.rank.value(a, 1 << 20) < m_order.rank.value(b, 1 << 20);
            });
    }

    QStringList Folders() const { return m_byFolder.keys(); }

    // The library owning the file (relative to the root), or empty.
    QString Of(const QString& file) const
    {
        // The folder must match exactly, so a file in a subfolder has no owner unless that
        // subfolder is itself a library folder.
        const QFileInfo info(file);
        const QString folder = info.path();
        const auto inFolder = m_byFolder.constFind(folder);
        if (inFolder == m_byFolder.cend())
            return {};
        const QString key = Clean(folder + u'/' + info.completeBaseName());
        const auto bySource = m_bySource.constFind(key);
        if (bySource != m_bySource.cend())
            return *bySource;
        // A file without a source of the same base name, such as a lone header, falls to the
        // folder's main library.
        return inFolder->first();
    }

private:
    const TLibraryOrder& m_order;
    QHash<QString, QStringList> m_byFolder;
    QHash<QString, QString> m_bySource;
};

}  // namespace

// Each line holds a name, a folder and optionally the sources, parted by tabs, with spaces between
// the sources. Lines with fewer than two fields are skipped.
QList<TLibrary> ParseLibraries(const QString& text)
{
    QList<TLibrary> libraries;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() < 2)
            continue;
        TLibrary lib;
        lib.name = parts[0].trimmed();
        lib.folder = Clean(parts[1].trimmed());
        if (parts.size() > 2)
            lib.sources = parts[2].split(u' ', Qt::SkipEmptyParts);
        libraries.append(lib);
    }
    return libraries;
}

TLibraryOrder ParseOrder(const QString& text)
{
    // Text after the second name is allowed if a space parts it, so an exception can carry its
    // reason on the same line.
    static const QRegularExpression open(uR"(^open\s+(\S+)\s*->\s*(\S+)(\s.*)?$)"_s);
    static const QRegularExpression name(uR"(^[A-Za-z0-9_]+$)"_s);
    TLibraryOrder order;
    int lineNo = 0;
    int next = 0;
    // Empty lines are kept in the split and skipped later, so that the line numbers in the errors
    // match the text.
    for (const QString& raw : text.split(u'\n')) {
        ++lineNo;
        const QString line = raw.section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        if (const auto m = open.match(line); m.hasMatch()) {
            order.open.insert({m.captured(1), m.captured(2)});
        } else if (name.match(line).hasMatch()) {
            if (order.rank.contains(line))
                order.errors.append(u"line %1: library %2 is placed twice"_s.arg(lineNo).arg(line));
            // Ranks grow down the list: the first library gets 0 and is the lowest. A repeated
            // name is reported and takes the later rank.
            order.rank.insert(line, next++);
        } else {
            order.errors.append(u"line %1: cannot read \"%2\""_s.arg(lineNo).arg(line));
        }
    }
    return order;
}

TIncludeReport CheckIncludes(const QString& root, const QList<TLibrary>& libraries, const TLibraryOrder& order)
{
    static const QRegularExpression include(uR"re(^\s*#\s*include\s*"([^"]+)")re"_s);
    TIncludeReport report;
    QSet<QString> built;
    // The built libraries and the order are compared both ways, so neither can gain or lose a
    // library unnoticed.
    for (const TLibrary& lib : libraries) {
        built.insert(lib.name);
        if (!order.rank.contains(lib.name))
            report.undeclared.append(
                u"%1 (%2) is built but not placed in the library order"_s.arg(lib.name, lib.folder));
    }
    for (auto it = order.rank.cbegin(); it != order.rank.cend(); ++it)
        if (!built.contains(it.key()))
            report.undeclared.append(u"%1 is placed in the library order but not built"_s.arg(it.key()));

    const TOwners owners(libraries, order);
    const QDir rootDir(root);
    QSet<QPair<QString, QString>> openUsed;
    QStringList folders = owners.Folders();
    // The keys come from a hash in no fixed order; sorting them and the file names keeps the
    // report the same from run to run.
    std::sort(folders.begin(), folders.end());
    for (const QString& folder : folders) {
        QStringList files = QDir(rootDir.filePath(folder)).entryList({u"*.h"_s, u"*.cpp"_s}, QDir::Files);
        std::sort(files.begin(), files.end());
        for (const QString& name : files) {
            const QString file = folder + u'/' + name;
            const QString from = owners.Of(file);
            QFile in(rootDir.filePath(file));
            if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            QTextStream stream(&in);
            int lineNo = 0;
            while (!stream.atEnd()) {
                const QString line = stream.readLine();
                ++lineNo;
                const auto m = include.match(line);
                if (!m.hasMatch())
                    continue;
                // Quoted includes are found beside the file first, then from
                // the source root.
                QString target = Clean(folder + u'/' + m.captured(1));
                if (!QFileInfo::exists(rootDir.filePath(target))) {
                    // A header found in neither place is skipped, as its owner cannot be told.
                    target = Clean(m.captured(1));
                    if (!QFileInfo::exists(rootDir.filePath(target)))
                        continue;
                }
                const QString to = owners.Of(target);
                if (to.isEmpty() || to == from)
                    continue;
                // Counted before the ranks are looked at, so the arrows include permitted and
                // upward includes alike.
                ++report.arrows[{from, to}];
                const int fromRank = order.rank.value(from, -1);
                const int toRank = order.rank.value(to, -1);
                // A library without a rank was already reported above. With ranks 0 and 2, an
                // include from 2 to 0 passes here, and one from 0 to 2 goes on to the exceptions.
                if (fromRank < 0 || toRank < 0 || toRank < fromRank)
                    continue;
                if (order.open.contains({from, to})) {
                    openUsed.insert({from, to});
                    continue;
                }
                report.upward.append(
                    u"%1:%2 includes %3: %4 includes %5, which stands above it"_s.arg(file).arg(lineNo).arg(target,
                                                                                                            from, to));
            }
        }
    }
    // An exception counts as used only when an upward include needed it. One whose includes run
    // downward, or whose libraries have no rank, is listed as stale too.
    for (const auto& arrow : order.open)
        if (!openUsed.contains(arrow))
            report.stale.append(u"open %1 -> %2: no include runs that way any more"_s.arg(arrow.first, arrow.second));
    report.stale.sort();
    return report;
}

}  // namespace pelorn::architecture
