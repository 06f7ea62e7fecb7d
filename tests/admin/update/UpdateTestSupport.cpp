/*
 * Builds input for the updater's tests and stands in for the user at message boxes. The row
 * functions produce one comma-separated line without its ending, Lines joins such rows into UTF-8
 * bytes, and WriteFile puts the bytes on disk.
 */
#include "UpdateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelorn::admin::test {

int RecordingBoxes::Show(const QString&, const QString& text, int)
{
    // The text is kept even when no answer is queued. Every box takes one answer, so a plain
    // notice shown before a question uses up the front entry.
    texts << text;
    if (answers.empty())
        return IDNO;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

namespace {
// An empty value stays without quotes and leaves a blank field between two commas. Quotes inside a
// value are not doubled, so callers pass values without them.
QString Q(const QString& v) { return v.isEmpty() ? QString() : QLatin1Char('"') + v + QLatin1Char('"'); }
QString B(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

QString FormRow::Line() const
{
    // Fields count by position, so blanks must keep their places. FormRow("X") starts with
    // "X",True,"1","01/01/2024",,"DPH", where the gap is the open end date.
    const QStringList v = {Q(defId),
                           B(true),
                           Q(QString::number(verze)),
                           Q(od),
                           Q(doo),
                           Q(skupina),
                           QString(),
                           Q(QStringLiteral("Formulář ") + defId),
                           QString(),
                           Q(varianty),
                           Q(QStringLiteral("10")),
                           B(bezTisku),
                           Q(QString::number(verzeRep)),
                           QString(),
                           QString(),
                           Q(QStringLiteral("4")),
                           Q(QStringLiteral("2"))};
    // The line ends with a comma after the last field, as in the other row functions.
    return v.join(QLatin1Char(',')) + QLatin1Char(',');
}

QString ListRow(int id, const QString& seznam, int version, const QString& platiOd)
{
    const QStringList v = {Q(QString::number(id)),
                           Q(seznam),
                           Q(QStringLiteral("Seznam ") + seznam),
                           Q(platiOd),
                           Q(QString::number(version)),
                           QString(),
                           QString(),
                           Q(QStringLiteral("3"))};
    return v.join(QLatin1Char(',')) + QLatin1Char(',');
}

QString PrgRow(const QString& updateName, const QString& programName, const QString& version, bool testMinor,
               const QString& path)
{
    const QStringList v = {Q(updateName), Q(programName), Q(version),  Q(QStringLiteral("100")),
                           QString(),     Q(path),        B(testMinor)};
    return v.join(QLatin1Char(',')) + QLatin1Char(',');
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // The parent folders are created first, so a test can write straight into a deep path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A missing file and an empty one both give an empty array; a test that must tell them apart has
// to check existence itself.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Lines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

}  // namespace pelorn::admin::test
