#include "platform/archive/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn::archive;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

}  // namespace

TEST(ZipArchive, WritesEntriesWithUtf8NamesContentAndComment)
{
    QTemporaryDir dir;
    const QByteArray big(200000, 'x');
    const QString a = writeFile(dir, QStringLiteral("účetní deník.txt"), "Řádek 1\n");
    const QString b = writeFile(dir, QStringLiteral("data.bin"), big);
    const QString zip = dir.filePath(QStringLiteral("záloha.zip"));

    WriteZip(zip, {{a, QStringLiteral("LDATA/S/účetní deník.txt")}, {b, QStringLiteral("data.bin")}},
             {9, QStringLiteral("Záloha firmy")});

    EXPECT_EQ(ZipEntryNames(zip), QStringList({QStringLiteral("LDATA/S/účetní deník.txt"), QStringLiteral("data.bin")}));
    EXPECT_EQ(ZipComment(zip), QStringLiteral("Záloha firmy"));
    EXPECT_EQ(ReadZipEntry(zip, QStringLiteral("LDATA/S/účetní deník.txt")), QByteArray("Řádek 1\n"));
    EXPECT_EQ(ReadZipEntry(zip, QStringLiteral("data.bin")), big);
    EXPECT_LT(QFileInfo(zip).size(), 10000) << "deflate must have compressed the repeated bytes";
}

TEST(ZipArchive, FailureKeepsTheExistingArchive)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir, QStringLiteral("a.txt"), "old");
    const QString zip = dir.filePath(QStringLiteral("z.zip"));
    WriteZip(zip, {{a, QStringLiteral("a.txt")}});
    const QByteArray before = [&] { QFile f(zip); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    try {
        WriteZip(zip, {{a, QStringLiteral("a.txt")}, {dir.filePath(QStringLiteral("chybí.txt")), QStringLiteral("x")}});
        FAIL() << "a missing source file must raise";
    } catch (const ArchiveError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("chybí.txt"))) << e.message().toStdString();
    }
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file may be left";
}

TEST(ZipArchive, EmptyListGivesAReadableEmptyArchive)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("prazdny.zip"));
    WriteZip(zip, {});
    EXPECT_TRUE(ZipEntryNames(zip).isEmpty());
}

TEST(ZipArchive, ReadingErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString notZip = writeFile(dir, QStringLiteral("text.zip"), "not an archive");
    EXPECT_THROW(ZipEntryNames(notZip), ArchiveError);
    const QString a = writeFile(dir, QStringLiteral("a.txt"), "a");
    const QString zip = dir.filePath(QStringLiteral("z.zip"));
    WriteZip(zip, {{a, QStringLiteral("a.txt")}});
    try {
        ReadZipEntry(zip, QStringLiteral("b.txt"));
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Archiv %1 neobsahuje soubor b.txt.").arg(zip));
    }
}
