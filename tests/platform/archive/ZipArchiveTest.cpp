/*
 * Archives are written into a temporary folder, read back and extracted, and both the results and
 * the files left on disk are compared. WriteZip takes pairs of source path and entry name; the
 * reading calls and ExtractZipEntries then address the content by entry name. Failures come as
 * ArchiveError, and a progress callback that returns false ends the work with ArchiveCancelled.
 * Several tests check that a failed or cancelled call leaves the earlier file byte for byte as it
 * was. Split archives are joined by the program itself and, where zip and unzip are installed, by
 * those tools too.
 */
#include "platform/archive/ZipArchive.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn::archive;

namespace {

// Opening for writing truncates, so a second call with the same name replaces the content. QFile
// creates no folders: a name such as "cil/F1/b.bin" needs its folder to exist already. The file is
// flushed and closed when f goes out of scope, before the caller uses the path. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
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
    // One repeated byte makes the size check at the end meaningful: stored without compression,
    // this entry alone would take 200000 bytes, far above the limit of 10000.
    const QByteArray big(200000, 'x');
    const QString a = writeFile(dir, QStringLiteral("účetní deník.txt"), "Řádek 1\n");
    const QString b = writeFile(dir, QStringLiteral("data.bin"), big);
    const QString zip = dir.filePath(QStringLiteral("záloha.zip"));

    WriteZip(zip, {{a, QStringLiteral("LDATA/S/účetní deník.txt")}, {b, QStringLiteral("data.bin")}},
             {9, QStringLiteral("Záloha firmy")});

    // The names come back in the order of the list given to WriteZip, with the folder part and the
    // accented letters intact.
    EXPECT_EQ(ZipEntryNames(zip),
              QStringList({QStringLiteral("LDATA/S/účetní deník.txt"), QStringLiteral("data.bin")}));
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
    // The bytes are read inside a lambda so that the file is closed again before WriteZip works on
    // the same path.
    const QByteArray before = [&] {
        QFile f(zip);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    try {
        // The first source exists and the second does not, so one good entry at the head of the
        // list must not be enough to touch the old archive.
        WriteZip(zip, {{a, QStringLiteral("a.txt")}, {dir.filePath(QStringLiteral("chybí.txt")), QStringLiteral("x")}});
        FAIL() << "a missing source file must raise";
    } catch (const ArchiveError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("chybí.txt"))) << e.message().toStdString();
    }
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The two files are a.txt and z.zip. Hidden files are listed as well, because a leftover with
    // a leading dot would otherwise escape the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file may be left";
}

TEST(ZipArchive, EmptyListGivesAReadableEmptyArchive)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("prazdny.zip"));
    // An empty list is valid input: the result is an archive that opens and lists no names, not an
    // error or a missing file.
    WriteZip(zip, {});
    EXPECT_TRUE(ZipEntryNames(zip).isEmpty());
}

TEST(ZipArchive, ReadingErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString notZip = writeFile(dir, QStringLiteral("text.zip"), "not an archive");
    // The file opens normally but its content is no archive, so the error has to come from reading
    // the structure.
    EXPECT_THROW(ZipEntryNames(notZip), ArchiveError);
    const QString a = writeFile(dir, QStringLiteral("a.txt"), "a");
    const QString zip = dir.filePath(QStringLiteral("z.zip"));
    WriteZip(zip, {{a, QStringLiteral("a.txt")}});
    try {
        ReadZipEntry(zip, QStringLiteral("b.txt"));
        FAIL();
    } catch (const ArchiveError& e) {
        // The whole message is compared: it holds the full path of the archive and the name of the
        // entry asked for, so a change of wording has to be made here too.
        EXPECT_EQ(e.message(), QStringLiteral("Archiv %1 neobsahuje soubor b.txt.").arg(zip));
    }
}

TEST(ZipArchive, EntryPathsNeverLeaveTheirFolder)
{
    // An empty safe path means that the entry is refused. Backslashes count as separators, and "."
    // parts and doubled slashes drop out. A ".." refuses the path even where it would resolve
    // inside the folder: "DATA/F1/../../evil.txt" comes down to "evil.txt" and is still refused.
    // Absolute, server and drive paths are refused too, including "c:x.txt", which has no slash.
    const struct {
        const char* entry;
        const char* safe;
    } cases[] = {
        {"DATA/F1/LDATA/L/Pelorn-L.db", "DATA/F1/LDATA/L/Pelorn-L.db"},
        {"DATA\\F1\\LDATA\\L\\x.db", "DATA/F1/LDATA/L/x.db"},  // older archives
        {"./a//b/./c.txt", "a/b/c.txt"},
        {"../evil.txt", ""},
        {"DATA/F1/../../evil.txt", ""},
        {"a/..", ""},
        {"/etc/passwd", ""},
        {"\\\\server\\share\\x", ""},
        {"C:/Windows/x.txt", ""},
        {"c:x.txt", ""},
        {"", ""},
        {"./", ""},
    };
    // QString treats a null and an empty string as equal, so a refusal may return either. The
    // entry is printed on failure because the loop gives no other hint of the case.
    for (const auto& c : cases)
        EXPECT_EQ(SafeEntryPath(QString::fromUtf8(c.entry)), QString::fromUtf8(c.safe)) << c.entry;
}

TEST(ZipArchive, ExtractsListedEntriesReplacingFilesWhole)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir, QStringLiteral("a.txt"), "nový obsah");
    const QString b = writeFile(dir, QStringLiteral("b.bin"), QByteArray(300000, 'b'));
    const QString zip = dir.filePath(QStringLiteral("z.zip"));
    // The folders in the entry names differ from those on disk, so the extraction below has to go
    // by the entry name and not by the source path.
    WriteZip(zip, {{a, QStringLiteral("Sestavy/a.txt")}, {b, QStringLiteral("DATA/F1/b.bin")}});

    const QString target = dir.filePath(QStringLiteral("cil"));
    // Only Sestavy is made beforehand, with an older a.txt in it. F1 does not exist yet, so the
    // same call covers replacing a file and creating a folder.
    QDir().mkpath(target + QStringLiteral("/Sestavy"));
    writeFile(dir, QStringLiteral("cil/Sestavy/a.txt"), "starý");
    std::vector<double> reports;
    // Each item pairs the entry name with the path below the target. The two may differ:
    // DATA/F1/b.bin lands in F1/b.bin.
    ExtractZipEntries(zip, target,
                      {{QStringLiteral("Sestavy/a.txt"), QStringLiteral("Sestavy/a.txt")},
                       {QStringLiteral("DATA/F1/b.bin"), QStringLiteral("F1/b.bin")}},
                      [&](double done) {
                          reports.push_back(done);
                          // Returning true lets the extraction go on; false would cancel it.
                          return true;
                      });
    QFile fa(target + QStringLiteral("/Sestavy/a.txt"));
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), QByteArray("nový obsah"));
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/F1/b.bin")).size(), 300000);
    // This must be an ASSERT, since back() on an empty vector is undefined. The last report has to
    // be exactly the finished state, 1.0.
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);
    EXPECT_TRUE(QDir(target + QStringLiteral("/Sestavy")).entryList(QDir::Hidden | QDir::Files).size() == 1)
        << "no temporary file may be left";

    // A cancel leaves the file that was being replaced as it was.
    writeFile(dir, QStringLiteral("cil/F1/b.bin"), "stará data");
    // The callback refuses at its first call. The old text must survive although the entry holds
    // 300000 other bytes, so the target may not be truncated or partly overwritten before the
    // extraction is complete.
    EXPECT_THROW(ExtractZipEntries(zip, target, {{QStringLiteral("DATA/F1/b.bin"), QStringLiteral("F1/b.bin")}},
                                   [](double) { return false; }),
                 ArchiveCancelled);
    QFile fb(target + QStringLiteral("/F1/b.bin"));
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fb.readAll(), QByteArray("stará data"));
}

TEST(ZipArchive, ExtractionRefusesEscapesAndLinksBeforeWritingAnything)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir, QStringLiteral("a.txt"), "a");
    const QString zip = dir.filePath(QStringLiteral("z.zip"));
    // WriteZip stores the names as given, even those that point outside. That lets the test build
    // such an archive, and it means that the check belongs to the extraction.
    WriteZip(zip, {{a, QStringLiteral("../a.txt")}, {a, QStringLiteral("ok.txt")}, {a, QStringLiteral("/abs.txt")}});
    EXPECT_EQ(ZipEntryNames(zip),
              QStringList({QStringLiteral("../a.txt"), QStringLiteral("ok.txt"), QStringLiteral("/abs.txt")}));
    // The target lies two levels deep so that "../a.txt" would land in cil/a.txt, still inside the
    // temporary folder, where the test can look for it.
    const QString target = dir.filePath(QStringLiteral("cil/vnitrek"));
    for (const char* name : {"../a.txt", "/abs.txt"}) {
        const QString entry = QString::fromUtf8(name);
        // The good entry stands first on purpose. If paths were checked one by one while writing,
        // ok.txt would already be on disk when the bad entry is reached.
        EXPECT_THROW(
            ExtractZipEntries(zip, target, {{QStringLiteral("ok.txt"), QStringLiteral("ok.txt")}, {entry, entry}}),
            ArchiveError)
            << name;
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/ok.txt"))) << "checked before the first write";
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("cil/a.txt"))));
    }

    // A folder of the target that is a link is never followed.
    const QString outside = dir.filePath(QStringLiteral("jinde"));
    QDir().mkpath(outside);
    // The target must exist before a link can be placed in it; the refused extractions above are
    // not relied on to have created it.
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/odkaz")));
    // The path "odkaz/ok.txt" has no ".." and is harmless as text. Only a look at the disk shows
    // that its folder leads elsewhere, so checking the string is not enough.
    EXPECT_THROW(ExtractZipEntries(zip, target, {{QStringLiteral("ok.txt"), QStringLiteral("odkaz/ok.txt")}}),
                 ArchiveError);
    EXPECT_TRUE(QDir(outside).isEmpty());

    // A file at the target that is a link is replaced, not written through.
    const QString victim = writeFile(dir, QStringLiteral("obet.txt"), "zůstane");
    ASSERT_TRUE(QFile::link(victim, target + QStringLiteral("/ok.txt")));
    ExtractZipEntries(zip, target, {{QStringLiteral("ok.txt"), QStringLiteral("ok.txt")}});
    // Both halves matter: the name must now be an ordinary file, and the file the link pointed to
    // must keep its content.
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/ok.txt")).isSymLink());
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("zůstane"));
}

TEST(ZipArchive, EntriesAboveTheirLimitAreRefusedBeforeAnythingIsWritten)
{
    // 2 MB of zeros pack into a few kilobytes: the archive is small, what
    // it declares is not.
    QTemporaryDir dir;
    // The size is 2 * 1024 * 1024 = 2097152 bytes against a limit of 1024 * 1024 = 1048576; both
    // numbers appear in the expected message.
    const QString big = writeFile(dir, QStringLiteral("big.ini"), QByteArray(2 * 1024 * 1024, '\0'));
    const QString small = writeFile(dir, QStringLiteral("small.ini"), "[S]\nk=v\n");
    const QString zip = dir.filePath(QStringLiteral("z.zip"));
    WriteZip(zip, {{small, QStringLiteral("small.ini")}, {big, QStringLiteral("big.ini")}});
    ASSERT_LT(QFileInfo(zip).size(), 64 * 1024);
    const QString tooLarge =
        QStringLiteral("Soubor big.ini archivu %1 je příliš velký (2097152 bajtů, nejvýše 1048576).").arg(zip);
    try {
        // The third argument is the limit in bytes for this one read. Exceeding it raises an error
        // and does not return a shortened content.
        ReadZipEntry(zip, QStringLiteral("big.ini"), 1024 * 1024);
        FAIL() << "read whole";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.message(), tooLarge);
    }
    // The limit concerns the entry asked for, not the archive: small.ini has 8 bytes and is
    // readable beside the oversized one.
    EXPECT_EQ(ReadZipEntry(zip, QStringLiteral("small.ini"), 1024 * 1024), QByteArray("[S]\nk=v\n"));

    const QString target = dir.filePath(QStringLiteral("cil"));
    try {
        // The small entry comes first and is within its limit, so its absence afterwards shows
        // that the sizes were compared before any file was written.
        ExtractZipEntries(zip, target,
                          {{QStringLiteral("small.ini"), QStringLiteral("small.ini"), 1024 * 1024},
                           {QStringLiteral("big.ini"), QStringLiteral("big.ini"), 1024 * 1024}});
        FAIL() << "extracted";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.message(), tooLarge);
    }
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/small.ini"))) << "checked before the first write";
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/big.ini")));
    // Without a limit of its own the entry is bounded only by the disk.
    ExtractZipEntries(zip, target, {{QStringLiteral("big.ini"), QStringLiteral("big.ini")}});
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/big.ini")).size(), 2 * 1024 * 1024);
}

TEST(ZipArchive, ListsEntriesWithSizesAndCancelsWriting)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir, QStringLiteral("a.txt"), QByteArray(5000, 'a'));
    const QString zip = dir.filePath(QStringLiteral("z.zip"));
    WriteZip(zip, {{a, QStringLiteral("x/a.txt")}});
    const std::vector<ZipEntryInfo> entries = ZipEntries(zip);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, QStringLiteral("x/a.txt"));
    // This is the unpacked size of the source, not the space that the entry takes in the archive.
    EXPECT_EQ(entries[0].size, 5000);
    EXPECT_FALSE(entries[0].isDir);
    EXPECT_FALSE(entries[0].isLink);

    const QByteArray before = [&] {
        QFile f(zip);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The archive already exists, so a cancelled write must leave it whole; the new entry name
    // would otherwise show in the bytes compared below.
    EXPECT_THROW(WriteZip(zip, {{a, QStringLiteral("jiny.txt")}}, {}, [](double) { return false; }), ArchiveCancelled);
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST(ZipArchive, SplitArchiveIsJoinedByZipTools)
{
    QTemporaryDir dir;
    QByteArray noise;
    // A fixed seed gives the same bytes in each run, and unsigned overflow simply wraps. Only the
    // top byte is taken, as the low bits of such a generator repeat quickly. The noise hardly
    // compresses, so the archive stays near 400000 bytes, which the number of parts depends on.
    quint32 x = 12345;
    for (int i = 0; i < 400000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char(x >> 24));
    }
    const QString a = writeFile(dir, QStringLiteral("a.bin"), noise);
    const QString b = writeFile(dir, QStringLiteral("b.txt"), "malý soubor");
    const QString zip = dir.filePath(QStringLiteral("zaloha.zip"));
    WriteZip(zip, {{a, QStringLiteral("DATA/F1/a.bin")}, {b, QStringLiteral("b.txt")}},
             {6, QStringLiteral("Poznámka")});
    // A part with a high number left by some earlier split: it shares the base name but is not
    // written by the split below, and must stay.
    writeFile(dir, QStringLiteral("zaloha.z09"), "stará část");

    // The first size is for the first part, the second for the following ones. Of about 400000
    // bytes, 102400 go to the first part and 153600 to the second; the remaining 144000 or so fit
    // in a third.
    const QStringList parts = SplitZip(zip, 100 * 1024, 150 * 1024);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(QFileInfo(parts[0]).fileName(), QStringLiteral("zaloha.z01"));
    // The last part keeps the name of the archive, so after the split this path no longer holds a
    // whole archive.
    EXPECT_EQ(parts.last(), zip);
    EXPECT_EQ(QFileInfo(parts[0]).size(), 100 * 1024);
    // The first part was checked for its exact size above, and the last one is left out; with
    // three parts only the middle one is tested.
    for (int i = 1; i + 1 < parts.size(); ++i)
        EXPECT_LE(QFileInfo(parts[i]).size(), 150 * 1024);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("zaloha.z09")))) << "not one of the new parts";
    EXPECT_TRUE(IsSplitZip(zip));

    // The program joins its parts again.
    const QString own = dir.filePath(QStringLiteral("vlastni.zip"));
    // Only the path of the last part is passed; the other parts are found from it.
    JoinSplitZip(zip, own);
    EXPECT_FALSE(IsSplitZip(own));
    EXPECT_EQ(ReadZipEntry(own, QStringLiteral("DATA/F1/a.bin")), noise);
    EXPECT_EQ(ReadZipEntry(own, QStringLiteral("b.txt")), QByteArray("malý soubor"));
    // Without its middle part the set must be refused, not joined with a gap. This also spoils the
    // set for later use, so the tools below get a new one.
    QFile::remove(parts[1]);
    EXPECT_THROW(JoinSplitZip(zip, dir.filePath(QStringLiteral("x.zip"))), ArchiveError);

    const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzipTool = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // The skip comes after the program's own checks, so those run on machines without the tools as
    // well.
    if (zipTool.isEmpty() || unzipTool.isEmpty())
        GTEST_SKIP() << "zip and unzip are not installed";
    // The joined copy is split again, and own becomes the last part of the new set.
    const QStringList again = SplitZip(own, 100 * 1024, 150 * 1024);
    ASSERT_EQ(again.size(), 3);
    const QString joined = dir.filePath(QStringLiteral("spojeny.zip"));
    QProcess join;
    // A split size of 0 tells zip to write a single archive, and --out puts it in a new file.
    join.start(zipTool,
               {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), own, QStringLiteral("--out"), joined});
    ASSERT_TRUE(join.waitForFinished(60000));
    ASSERT_EQ(join.exitCode(), 0) << join.readAllStandardError().toStdString();
    QProcess test;
    // The -t option makes unzip check the data of the entries without extracting them.
    test.start(unzipTool, {QStringLiteral("-tq"), joined});
    ASSERT_TRUE(test.waitForFinished(60000));
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
    EXPECT_EQ(ReadZipEntry(joined, QStringLiteral("DATA/F1/a.bin")), noise);
    // The comment was given to the first WriteZip and has come through two splits and two joins.
    EXPECT_EQ(ZipComment(joined), QStringLiteral("Poznámka"));
}
