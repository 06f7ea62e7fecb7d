// The guide docs/adding-an-agenda.md shows only code that is there: each
// code block names where it comes from on the line before it, either
//   <!-- example: NAME -->   the region "[snippet NAME]" … "[end NAME]" of
//                            tests/docs/AddingAnAgendaExample.cpp, exactly
//                            (the region's common indentation removed), or
//   <!-- from: PATH -->      lines of the file PATH of the tree, in order and
//                            next to each other (compared without their
//                            indentation); a line "..." stands for lines left out.
// A block without either, a region no block shows, a region or file that is
// not there, and a block that differs from its source fail the test.
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace pelorn::docs::test {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kGuide = u"docs/adding-an-agenda.md"_s;
const QString kExample = u"tests/docs/AddingAnAgendaExample.cpp"_s;

std::optional<QStringList> ReadLines(const QString& relative)
{
    QFile file(QStringLiteral(PELORN_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(u"\r\n"_s, u"\n"_s);
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString Indent(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i) == u' ')
        ++i;
    return line.left(i);
}

// The lines with their common indentation removed (blank lines count for none).
QStringList Dedented(const QStringList& lines)
{
    std::optional<qsizetype> common;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            common = std::min(common.value_or(line.size()), Indent(line).size());
    QStringList out;
    for (const QString& line : lines)
        out << (line.trimmed().isEmpty() ? QString() : line.mid(common.value_or(0)));
    return out;
}

struct TBlock {
    int Line = 0;      // of the opening fence, counted from 1
    QString Marker;    // the line before the fence
    QStringList Code;  // the lines between the fences
};

std::vector<TBlock> CodeBlocks(const QStringList& guide)
{
    std::vector<TBlock> blocks;
    std::optional<TBlock> open;
    QString previous;
    for (qsizetype i = 0; i < guide.size(); ++i) {
        const QString& line = guide.at(i);
        if (line.trimmed().startsWith(u"```"_s)) {
            if (open) {
                blocks.push_back(*open);
                open.reset();
            } else {
                open = TBlock{int(i + 1), previous.trimmed(), {}};
            }
            continue;
        }
        if (open)
            open->Code << line;
        else if (!line.trimmed().isEmpty())
            previous = line;
    }
    if (open)
        blocks.push_back(*open);
    return blocks;
}

// The regions of the example by name.
std::map<QString, QStringList> Regions(const QStringList& source, QStringList& faults)
{
    static const QRegularExpression begin(u"^\\s*// \\[snippet ([a-z0-9-]+)\\]$"_s);
    static const QRegularExpression end(u"^\\s*// \\[end ([a-z0-9-]+)\\]$"_s);
    std::map<QString, QStringList> regions;
    QString name;
    QStringList lines;
    for (const QString& line : source) {
        if (const QRegularExpressionMatch m = begin.match(line); m.hasMatch()) {
            if (!name.isEmpty())
                faults << u"%1: region %2 begins inside %3"_s.arg(kExample, m.captured(1), name);
            name = m.captured(1);
            lines.clear();
        } else if (const QRegularExpressionMatch m = end.match(line); m.hasMatch()) {
            if (m.captured(1) != name)
                faults << u"%1: end of %2 outside its region"_s.arg(kExample, m.captured(1));
            else if (!regions.emplace(name, Dedented(lines)).second)
                faults << u"%1: region %2 twice"_s.arg(kExample, name);
            name.clear();
        } else if (!name.isEmpty()) {
            lines << line;
        }
    }
    if (!name.isEmpty())
        faults << u"%1: region %2 has no end"_s.arg(kExample, name);
    return regions;
}

// Whether the excerpt's lines stand in the file in order, each run between
// two "..." lines next to each other; lines are compared trimmed.
bool ExcerptOf(const QStringList& excerpt, const QStringList& file)
{
    std::vector<QStringList> runs(1);
    for (const QString& line : excerpt) {
        if (line.trimmed() == u"..."_s)
            runs.emplace_back();
        else
            runs.back() << line.trimmed();
    }
    qsizetype from = 0;
    for (const QStringList& run : runs) {
        if (run.isEmpty())
            continue;
        bool found = false;
        for (qsizetype at = from; !found && at + run.size() <= file.size(); ++at) {
            bool same = true;
            for (qsizetype k = 0; same && k < run.size(); ++k)
                same = file.at(at + k).trimmed() == run.at(k);
            if (same) {
                found = true;
                from = at + run.size();
            }
        }
        if (!found)
            return false;
    }
    return true;
}

QString Shown(const QStringList& lines) { return lines.join(u'\n'); }

TEST(AddingAnAgendaGuide, EveryCodeBlockIsTheExampleOrTheTree)
{
    const std::optional<QStringList> guide = ReadLines(kGuide);
    const std::optional<QStringList> example = ReadLines(kExample);
    ASSERT_TRUE(guide) << kGuide.toStdString();
    ASSERT_TRUE(example) << kExample.toStdString();
    QStringList faults;
    const std::map<QString, QStringList> regions = Regions(*example, faults);
    static const QRegularExpression marker(u"^<!-- (example|from): (\\S+) -->$"_s);
    std::map<QString, int> shown;
    for (const TBlock& block : CodeBlocks(*guide)) {
        const QString where = u"%1:%2"_s.arg(kGuide).arg(block.Line);
        const QRegularExpressionMatch m = marker.match(block.Marker);
        if (!m.hasMatch()) {
            faults << where + u": the block names no source (<!-- example: … --> or <!-- from: … -->)"_s;
            continue;
        }
        const QString source = m.captured(2);
        if (m.captured(1) == u"example"_s) {
            const auto region = regions.find(source);
            if (region == regions.end()) {
                faults << where + u": no region "_s + source;
                continue;
            }
            ++shown[source];
            if (Dedented(block.Code) != region->second)
                faults << where + u": differs from the region "_s + source + u" of the example:\n"_s +
                              Shown(region->second);
        } else {
            const std::optional<QStringList> file = ReadLines(source);
            if (!file)
                faults << where + u": no file "_s + source;
            else if (!ExcerptOf(block.Code, *file))
                faults << where + u": not in "_s + source;
        }
    }
    for (const auto& [name, lines] : regions)
        if (shown.find(name) == shown.end())
            faults << u"%1: the region %2 is in no block of the guide"_s.arg(kExample, name);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n\n"_s).toStdString();
}

// The check itself: an excerpt found with its gaps, a changed or reordered
// line not found; the regions of a source with their indentation removed.
TEST(AddingAnAgendaGuide, ExcerptsAndRegionsAreMatchedExactly)
{
    const QStringList file{u"a();"_s, u"    b();"_s, u"c();"_s, u"d();"_s, u"e();"_s};
    struct Case {
        const char* name;
        QStringList excerpt;
        bool found;
    };
    const Case cases[] = {
        {"contiguous, indentation aside", {u"b();"_s, u"  c();"_s}, true},
        {"with a gap", {u"a();"_s, u"..."_s, u"e();"_s}, true},
        {"a line changed", {u"b();"_s, u"c(1);"_s}, false},
        {"not next to each other", {u"a();"_s, u"c();"_s}, false},
        {"out of order", {u"d();"_s, u"..."_s, u"b();"_s}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExcerptOf(c.excerpt, file), c.found) << c.name;

    QStringList faults;
    const auto regions = Regions({u"x"_s, u"    // [snippet one]"_s, u"    f();"_s, u""_s, u"        g();"_s,
                                  u"    // [end one]"_s, u"// [snippet two]"_s},
                                 faults);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions.at(u"one"_s), QStringList({u"f();"_s, QString(), u"    g();"_s}));
    EXPECT_EQ(faults, QStringList{kExample + u": region two has no end"_s});
}

}  // namespace
}  // namespace pelorn::docs::test
