#include "architecture/IncludeOrder.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace pelorn::architecture;
using namespace Qt::StringLiterals;

namespace {

QString ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

std::string Lines(const QStringList& list) { return list.join(u'\n').toStdString(); }

// A small tree of four libraries: low and high in folders of their own,
// split_a below split_b in one folder.
class IncludeOrderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Write(u"low/Low.h"_s, u"#pragma once\n"_s);
        Write(u"low/Low.cpp"_s, u"#include \"low/Low.h\"\n#include <QtCore/QString>\n"_s);
        Write(u"high/High.h"_s, u"#pragma once\n#include \"low/Low.h\"\n"_s);
        Write(u"high/High.cpp"_s, u"#include \"High.h\"\n#include \"../low/Low.h\"\n"_s);
        Write(u"split/A.h"_s, u"#pragma once\n"_s);
        Write(u"split/A.cpp"_s, u"#include \"split/A.h\"\n#include \"split/Common.h\"\n"_s);
        Write(u"split/B.h"_s, u"#pragma once\n#include \"split/A.h\"\n"_s);
        Write(u"split/B.cpp"_s, u"#include \"split/B.h\"\n"_s);
        Write(u"split/Common.h"_s, u"#pragma once\n"_s);
        m_libraries = ParseLibraries(
            u"low\tlow\tLow.cpp\nhigh\thigh\tHigh.cpp\nsplit_a\tsplit\tA.cpp\nsplit_b\tsplit\tB.cpp\n"_s);
    }

    void Write(const QString& path, const QString& text)
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    TIncludeReport Check(const QString& order)
    {
        const TLibraryOrder parsed = ParseOrder(order);
        EXPECT_TRUE(parsed.errors.isEmpty()) << Lines(parsed.errors);
        return CheckIncludes(m_dir.path(), m_libraries, parsed);
    }

    QTemporaryDir m_dir;
    QList<TLibrary> m_libraries;
};

const QString kOrder = u"# lowest first\nlow\nsplit_a\nsplit_b\nhigh\n"_s;

}  // namespace

TEST_F(IncludeOrderTree, IncludesDownwardPassAndFolderArrowsAreCounted)
{
    const TIncludeReport report = Check(kOrder);
    EXPECT_TRUE(report.upward.isEmpty()) << Lines(report.upward);
    EXPECT_TRUE(report.undeclared.isEmpty()) << Lines(report.undeclared);
    EXPECT_TRUE(report.stale.isEmpty()) << Lines(report.stale);
    // High.h and High.cpp (the latter through a relative path) reach low;
    // B.h reaches A.h across the split folder.
    EXPECT_EQ(report.arrows.value({u"high"_s, u"low"_s}), 2);
    EXPECT_EQ(report.arrows.value({u"split_b"_s, u"split_a"_s}), 1);
    EXPECT_EQ(report.arrows.size(), 2);
}

TEST_F(IncludeOrderTree, AnArrowUpFailsWithItsFileAndLineUntilDeclaredOpen)
{
    Write(u"low/Low.cpp"_s, u"#include \"low/Low.h\"\n\n#include \"high/High.h\"\n"_s);
    // A file of the lower library of a split folder reaching the upper one,
    // beside a header without a source of its own, which belongs to the lower.
    Write(u"split/A.cpp"_s, u"#include \"split/Common.h\"\n#include \"B.h\"\n"_s);
    TIncludeReport report = Check(kOrder);
    ASSERT_EQ(report.upward.size(), 2) << Lines(report.upward);
    EXPECT_TRUE(report.upward[0].startsWith(u"low/Low.cpp:3 includes high/High.h: low includes high"_s))
        << report.upward[0].toStdString();
    EXPECT_TRUE(report.upward[1].startsWith(u"split/A.cpp:2 includes split/B.h: split_a includes split_b"_s))
        << report.upward[1].toStdString();

    report = Check(kOrder + u"open low -> high   # the journal reads invoice headers\nopen split_a -> split_b\n"_s);
    EXPECT_TRUE(report.upward.isEmpty()) << Lines(report.upward);
    EXPECT_TRUE(report.stale.isEmpty()) << Lines(report.stale);
}

TEST_F(IncludeOrderTree, DeclarationsThatNoLongerMatchTheTreeFail)
{
    // An open arrow nothing uses, a library built but not placed, one placed
    // but not built, and a line the check cannot read.
    TLibraryOrder order = ParseOrder(u"low\nsplit_a\nsplit_b\ngone\nopen low -> high\nlow high\n"_s);
    ASSERT_EQ(order.errors.size(), 1);
    EXPECT_TRUE(order.errors[0].startsWith(u"line 6"_s)) << order.errors[0].toStdString();
    const TIncludeReport report = CheckIncludes(m_dir.path(), m_libraries, order);
    EXPECT_EQ(report.stale, QStringList{u"open low -> high: no include runs that way any more"_s});
    QStringList undeclared = report.undeclared;
    undeclared.sort();
    ASSERT_EQ(undeclared.size(), 2) << Lines(undeclared);
    EXPECT_TRUE(undeclared[0].startsWith(u"gone is placed"_s));
    EXPECT_TRUE(undeclared[1].startsWith(u"high (high) is built but not placed"_s));
}

// The program's own tree: every include of a library reaches its own files
// or a library placed below it in cmake/LibraryOrder.txt.
TEST(IncludeOrder, TheProgramsLibrariesIncludeOnlyDownward)
{
    const QList<TLibrary> libraries = ParseLibraries(ReadAll(QStringLiteral(PELORN_LIBRARIES_FILE)));
    ASSERT_GT(libraries.size(), 20);
    const TLibraryOrder order = ParseOrder(ReadAll(QStringLiteral(PELORN_LIBRARY_ORDER_FILE)));
    ASSERT_TRUE(order.errors.isEmpty()) << Lines(order.errors);
    const TIncludeReport report = CheckIncludes(QStringLiteral(PELORN_SOURCE_ROOT), libraries, order);
    EXPECT_TRUE(report.undeclared.isEmpty()) << Lines(report.undeclared);
    EXPECT_TRUE(report.upward.isEmpty()) << Lines(report.upward);
    EXPECT_TRUE(report.stale.isEmpty()) << Lines(report.stale);
}
