/*
 * Finds, line by line with regular expressions, where C++ source text assigns a record event slot
 * or hands one to a function, and gathers the files to search. The slot names from one list go
 * into both patterns, so a name added there is searched for at once. DirectSlotAssignments works
 * on text alone and opens no file; DataModuleSources walks the tree and gives paths relative to
 * the root, which a caller opens and passes on as text.
 */
#include "architecture/RecordEventSlots.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace pelorn::architecture {

using namespace Qt::StringLiterals;

const QStringList& RuleEventSlots()
{
    static const QStringList names{u"AskBeforePost"_s, u"AskBeforeDelete"_s,   u"BeforePost"_s,   u"AfterPostInUnit"_s,
                                   u"BeforeDelete"_s,  u"AfterDeleteInUnit"_s, u"AfterPost"_s,    u"AfterDelete"_s,
                                   u"OnNewRecord"_s,   u"BeforeInsert"_s,      u"BeforeEdit"_s,   u"AfterEdit"_s,
                                   u"BeforeCancel"_s,  u"AfterCancel"_s,       u"OnCalcFields"_s, u"BeforeOpen"_s,
                                   u"AfterOpen"_s,     u"BeforeClose"_s,       u"AfterClose"_s,   u"BeforeRefresh"_s,
                                   u"BeforeScroll"_s,  u"OnPostError"_s,       u"OnDeleteError"_s};
    return names;
}

QStringList DirectSlotAssignments(const QString& file, const QString& text)
{
    const QString names = RuleEventSlots().join(u'|');
    static const QRegularExpression lineComment(u"//.*$"_s);
    // The lookahead turns away a second `=`, so `t.AfterOpen == nullptr` counts as a comparison
    // and not as an assignment.
    const QRegularExpression assigned(u"(?:\\.|->)\\s*(?:%1)\\s*=(?!=)"_s.arg(names));
    // A slot handed to a function as its first argument: to take its handler
    // out (std::exchange) or to chain one around it by hand.
    const QRegularExpression takenOut(u"\\b\\w+\\(\\s*[^,;()]*(?:\\.|->)\\s*(?:%1)\\s*,"_s.arg(names));
    QStringList found;
    const QStringList lines = text.split(u'\n');
    bool inBlockComment = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString code = lines[i];
        if (inBlockComment) {
            const qsizetype end = code.indexOf(u"*/"_s);
            if (end < 0)
                continue;
            code = code.mid(end + 2);
            inBlockComment = false;
        }
        if (const qsizetype start = code.indexOf(u"/*"_s); start >= 0) {
            const qsizetype end = code.indexOf(u"*/"_s, start + 2);
            inBlockComment = end < 0;
            code = code.left(start) + (end < 0 ? QString() : code.mid(end + 2));
        }
        code.remove(lineComment);
        // A line gives one entry even where both patterns match. The comments are cut from the
        // copy in `code` only, so the entry shows the whole line, trimmed.
        if (code.contains(assigned) || code.contains(takenOut))
            found << u"%1:%2: %3"_s.arg(file).arg(i + 1).arg(lines[i].trimmed());
    }
    return found;
}

QStringList DataModuleSources(const QString& root, const QStringList& exempt)
{
    const QDir dir(root);
    QStringList folders{u"data"_s};
    // Build folders and the tests are passed over by name, and a module without a data folder adds
    // nothing.
    for (const QString& module : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (module != u"tests"_s && !module.startsWith(u"build"_s) && dir.exists(module + u"/data"_s))
            folders << module + u"/data"_s;
    QStringList sources;
    for (const QString& folder : folders) {
        QDirIterator it(dir.filePath(folder), {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = dir.relativeFilePath(it.next());
            if (relative != u"data/DRules.cpp"_s && !exempt.contains(relative))
                sources << relative;
        }
    }
    // The directory walk promises no order; sorting makes the list the same on every run.
    sources.sort();
    return sources;
}

}  // namespace pelorn::architecture
