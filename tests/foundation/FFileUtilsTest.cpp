/*
 * Checks the file helpers against real files, mostly in temporary folders that vanish with each
 * test. The first tests cover pure text work on paths and names; later ones build small trees and
 * then look at both the return value and what is left on disk. Symbolic links get special care:
 * copying, deleting and searching must treat a link as an entry of its own and leave its target
 * alone. Many cases also pin down how failure is told, whether by false, -1, an empty string or an
 * exception.
 */
#include "foundation/FFileUtils.h"
#include "platform/archive/ZipArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace pelorn {
namespace {

// Creates the parent folders too, so tests can name deep paths directly. A failed ASSERT leaves
// only this helper, not the calling test, which goes on with the file missing. The file is closed
// on return, so its bytes are there for the next call.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so use it to compare
// with known content, not to test existence.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool IsLink(const QString& path) { return QFileInfo(path).isSymLink(); }

TEST(FilePaths, AddBackslash)
{
    // One slash is added only where it is missing. The empty path stays empty, since adding a
    // slash would turn it into the root folder.
    const std::pair<const char*, const char*> cases[] = {
        {"/data", "/data/"}, {"/data/", "/data/"}, {"", ""}, {"/", "/"}, {"firmy/1", "firmy/1/"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AddBackslash(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(FilePaths, FileNameEncodingRoundTrips)
{
    // Each special character becomes "%" and a single code character, and "%" itself is doubled.
    // In "A%1B%3C%%D" the codes are %1 for "/", %3 for ":" and %% for "%"; the B, C and D after
    // them are plain text. Accented letters and spaces pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"A/B:C%D", "A%1B%3C%%D"},
        {"x]y", "x%Ay"},
        {"a\\b*c?d\"e<f>g[h|i'j", "a%2b%4c%5d%6e%7f%8g%9h%Bi%Cj"},
        {"Účetnictví 2008", "Účetnictví 2008"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(EncodeFileNameChars(QString::fromUtf8(plain)), QString::fromUtf8(encoded)) << plain;
        EXPECT_EQ(DecodeFileNameChars(QString::fromUtf8(encoded)), QString::fromUtf8(plain)) << encoded;
    }
    // "%" with anything else drops both; a final "%" stays.
    EXPECT_EQ(DecodeFileNameChars(QStringLiteral("a%Zb%")), QStringLiteral("ab%"));
    // "D" is not a code, so both characters are dropped and nothing remains.
    EXPECT_EQ(DecodeFileNameChars(QStringLiteral("%D")), QString());
}

TEST(FilePaths, NamesAndExtensions)
{
    EXPECT_EQ(RemoveFileExt(QStringLiteral("/data/v1.2/faktura")), QStringLiteral("/data/v1"));
    EXPECT_EQ(RemoveFileExt(QStringLiteral("zaloha.tar.zip")), QStringLiteral("zaloha.tar"));
    EXPECT_EQ(RemoveFileExt(QStringLiteral("README")), QStringLiteral("README"));
    EXPECT_EQ(ExtractFileNameNoExt(QStringLiteral("/data/v1.2/Firma.cfg")), QStringLiteral("Firma"));
    // A colon is accepted here as part of a path, while RemoveInvalidFileChars below drops it; the
    // two functions do not share one set of characters.
    EXPECT_TRUE(IsValidFileName(QStringLiteral("/data/firma:1.db")));
    EXPECT_FALSE(IsValidFileName(QStringLiteral("a*b")));
    EXPECT_FALSE(IsValidFileName(QStringLiteral("a\\b")));
    EXPECT_FALSE(IsValidFileName(QString()));
    EXPECT_EQ(RemoveInvalidFileChars(QStringLiteral("Firma: \"Novák\" [1]")), QStringLiteral("Firma Novák 1"));
    EXPECT_TRUE(IsFullPath(QStringLiteral("/tmp")));
    EXPECT_FALSE(IsFullPath(QStringLiteral("tmp/x")));
    EXPECT_FALSE(IsFullPath(QString()));
    EXPECT_EQ(IntToHexDigits(255), QStringLiteral("FF"));
    EXPECT_EQ(IntToHexDigits(0), QStringLiteral("0"));
    EXPECT_EQ(HexToInt(QStringLiteral("1f")), 31);
    // Text that is not a hex number gives 0, so the result alone does not tell it from a real
    // zero.
    EXPECT_EQ(HexToInt(QStringLiteral("xyz")), 0);
    EXPECT_TRUE(ContainsAnyChar(QStringLiteral("a;b"), QStringLiteral(",;")));
    EXPECT_FALSE(ContainsAnyChar(QStringLiteral("ab"), QStringLiteral(",;")));
}

TEST(FilePaths, ProgramAndTemporaryFoldersAndCanonicalForm)
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    EXPECT_EQ(GetExeDir(), QFileInfo(exe).path() + "/");
    EXPECT_EQ(GetTempDir(), QDir::tempPath() + "/");
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("real"));
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.filePath("real")).constData(),
                        QFile::encodeName(tmp.filePath("link")).constData()),
              0);
    EXPECT_EQ(GetShortPath(tmp.filePath("link")), QFileInfo(tmp.filePath("real")).canonicalFilePath());
    // The canonical form exists only for a path that exists; a missing one gives an empty string.
    EXPECT_EQ(GetShortPath(tmp.filePath("missing")), QString());
    EXPECT_TRUE(DirExists(tmp.filePath("link")));
    EXPECT_FALSE(DirExists(tmp.filePath("missing")));
    EXPECT_FALSE(DirExists(QString()));
}

TEST(FilePaths, SamePathAndIsPathWithin)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QDir().mkpath(root + "/A/x");
    QDir().mkpath(root + "/AB/x");
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/A").constData(), QFile::encodeName(root + "/L").constData()), 0);

    // "/AB/x" starts with the text "/A" but lies in another folder, so a bare prefix comparison
    // would be wrong; the match must end at a separator.
    EXPECT_FALSE(IsPathWithin(root + "/AB/x", root + "/A"));
    EXPECT_TRUE(IsPathWithin(root + "/A/x", root + "/A"));
    EXPECT_TRUE(IsPathWithin(root + "/A", root + "/A"));
    // The inner path need not exist yet, which matters when a copy destination is checked before
    // it is created.
    EXPECT_TRUE(IsPathWithin(root + "/A/new/deeper", root + "/A/"));
    EXPECT_TRUE(SamePath(root + "/A/", root + "/A"));
    EXPECT_TRUE(SamePath(root + "/A/x/..", root + "/A"));
    // A link names the folder it leads to.
    EXPECT_TRUE(SamePath(root + "/L", root + "/A"));
    EXPECT_TRUE(IsPathWithin(root + "/L/x", root + "/A"));
    // Linux file names differ by case.
    EXPECT_FALSE(SamePath(root + "/A", root + "/a"));
}

TEST(FileCounts, AddSignedCounts)
{
    // A negative count marks a failure somewhere, and the mark must survive adding. The magnitudes
    // are summed, and the result is negative if either operand is: -1 and 3 give -4, not 2. The
    // last case exceeds 32 bits.
    const std::tuple<qint64, qint64, qint64> cases[] = {
        {2, 3, 5},    {-1, 3, -4}, {3, -1, -4},
        {-2, -3, -5}, {0, 0, 0},   {3'000'000'000LL, 2'000'000'000LL, 5'000'000'000LL},
    };
    for (const auto& [a, b, sum] : cases)
        EXPECT_EQ(AddSignedCounts(a, b), sum) << a << " " << b;
}

TEST(FileNames, UniqueFileNameSkipsTakenNumbers)
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("a.txt"), "1");
    WriteFile(tmp.filePath("a (2).txt"), "2");
    // Numbering starts at 2, and since "a (2).txt" is taken as well, the next free name has 3. The
    // free name "b.txt" comes back unchanged.
    EXPECT_EQ(UniqueFileName(tmp.filePath("a.txt")), tmp.filePath("a (3).txt"));
    EXPECT_EQ(UniqueFileName(tmp.filePath("b.txt")), tmp.filePath("b.txt"));
    // Percent signs of an encoded name are text, not placeholders.
    WriteFile(tmp.filePath("x%1%3.txt"), "1");
    // Building the name with QString::arg on the path itself would replace %1 and %3, so those
    // characters have to come through untouched.
    EXPECT_EQ(UniqueFileName(tmp.filePath("x%1%3.txt")), tmp.filePath("x%1%3 (2).txt"));
    // A dangling link occupies its name.
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(tmp.filePath("c.txt")).constData()), 0);
    // A plain existence test follows the link, finds no target and would call the name free, so
    // links need a check of their own.
    EXPECT_EQ(UniqueFileName(tmp.filePath("c.txt")), tmp.filePath("c (2).txt"));
}

TEST(FileNames, CreateUniqueSubDir)
{
    QTemporaryDir tmp;
    // The colon is removed first, so "Firma:1" and "Firma1" compete for the same name. The first
    // call gets it, and the next two get the prefixes _Dir1 and _Dir2.
    EXPECT_EQ(CreateUniqueSubDir(tmp.path(), QStringLiteral("Firma:1")), tmp.filePath("Firma1"));
    EXPECT_EQ(CreateUniqueSubDir(tmp.path(), QStringLiteral("Firma:1")), tmp.filePath("_Dir1Firma1"));
    EXPECT_EQ(CreateUniqueSubDir(tmp.path(), QStringLiteral("Firma1")), tmp.filePath("_Dir2Firma1"));
    // No character of this name is allowed, so only the made-up prefix is left.
    EXPECT_EQ(CreateUniqueSubDir(tmp.path(), QStringLiteral("*?:")), tmp.filePath("_Dir0"));
    EXPECT_TRUE(DirExists(tmp.filePath("_Dir2Firma1")));
    // Nothing can be created under /proc, and the failure is told by an empty path.
    EXPECT_TRUE(CreateUniqueSubDir(QStringLiteral("/proc/nemuzu"), QStringLiteral("x")).isEmpty());
}

TEST(TempFiles, CreatedExclusivelyWithPrivateRights)
{
    QTemporaryDir tmp;
    // The call creates the file and does not just invent a name, so the second call cannot return
    // the same one.
    const QString a = MakeTempFileName(tmp.path(), QStringLiteral(".tmp"));
    const QString b = MakeTempFileName(tmp.path(), QStringLiteral(".tmp"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).isFile());
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith('_'));
    EXPECT_TRUE(a.endsWith(".tmp"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
    // The mask 077 covers the rights of group and others; none of them may be set.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_TRUE(MakeTempFileName(tmp.filePath("missing"), ".tmp").isEmpty());

    EXPECT_TRUE(IsDirWritable(tmp.path()));
    EXPECT_FALSE(IsDirWritable(tmp.filePath("missing")));
    // This comes after the IsDirWritable calls on purpose: a visible trial file left behind by
    // them would raise the count above 2.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2);  // only a and b
}

// A tree with a file, a sub-folder and links leading outside the tree.
class TreeWithOutsideLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        src = tmp.filePath("src");
        outside = tmp.filePath("outside");
        WriteFile(outside + "/precious.txt", "do not touch");
        // The sizes matter to the copy tests: 5 bytes here and 1000 in b.dat make the expected
        // total of 1005. The hidden file is left out of a copy and adds nothing.
        WriteFile(src + "/a.txt", "12345");
        WriteFile(src + "/sub/b.dat", QByteArray(1000, 'b'));
        WriteFile(src + "/.hidden", "h");
        ASSERT_EQ(
            ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(src + "/sub/dirlink").constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(outside + "/precious.txt").constData(),
                            QFile::encodeName(src + "/filelink").constData()),
                  0);
    }

    QTemporaryDir tmp;
    QString src;
    QString outside;
};

TEST_F(TreeWithOutsideLinks, DeleteDirTreeRemovesLinksNotWhatTheyLeadTo)
{
    // A folder without write permission is emptied all the same.
    WriteFile(src + "/ro/c.txt", "c");
    // Removing an entry needs write permission on its folder, so with mode 0500 the deletion must
    // first change the rights of "ro".
    ASSERT_EQ(::chmod(QFile::encodeName(src + "/ro").constData(), 0500), 0);

    EXPECT_TRUE(DeleteDirTree(src));
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(ReadFile(outside + "/precious.txt"), QByteArray("do not touch"));
    EXPECT_TRUE(QFileInfo(outside).isDir());
}

TEST_F(TreeWithOutsideLinks, DeleteDirTreeOfALinkDeletesOnlyTheLink)
{
    const QString link = tmp.filePath("link-to-outside");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    // The root of the deletion may itself be a link; following it would empty the outside folder.
    EXPECT_TRUE(DeleteDirTree(link));
    EXPECT_FALSE(IsLink(link));
    EXPECT_EQ(ReadFile(outside + "/precious.txt"), QByteArray("do not touch"));
    EXPECT_FALSE(DeleteDirTree(tmp.filePath("missing")));
}

TEST_F(TreeWithOutsideLinks, CopyDirTreeCopiesLinksAsLinksAndCountsBytes)
{
    const QString dst = tmp.filePath("copy/of/src");
    // The missing parent folders "copy/of" are created on the way. The result counts bytes of
    // regular files only, so the two links add nothing to 5 + 1000.
    EXPECT_EQ(CopyDirTree(src, dst), 5 + 1000);
    EXPECT_EQ(ReadFile(dst + "/a.txt"), QByteArray("12345"));
    EXPECT_EQ(ReadFile(dst + "/sub/b.dat").size(), 1000);
    EXPECT_FALSE(QFileInfo::exists(dst + "/.hidden"));
    EXPECT_TRUE(IsLink(dst + "/sub/dirlink"));
    EXPECT_EQ(QFileInfo(dst + "/sub/dirlink").symLinkTarget(), outside);
    EXPECT_TRUE(IsLink(dst + "/filelink"));

    // Copying again overwrites, and a link planted in the copy is replaced,
    // never written through.
    QFile::remove(dst + "/a.txt");
    // Opening a.txt for writing would now follow the link and overwrite precious.txt, so the copy
    // has to remove the link before it creates the file.
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/precious.txt").constData(),
                        QFile::encodeName(dst + "/a.txt").constData()),
              0);
    EXPECT_EQ(CopyDirTree(src, dst), 5 + 1000);
    EXPECT_FALSE(IsLink(dst + "/a.txt"));
    EXPECT_EQ(ReadFile(outside + "/precious.txt"), QByteArray("do not touch"));
}

TEST_F(TreeWithOutsideLinks, CopyDirTreeRefusesItselfAndItsInside)
{
    // A destination inside the source would make the copy meet its own output. The refusal comes
    // before anything is created, as the next check shows.
    EXPECT_EQ(CopyDirTree(src, src + "/sub/B"), -1);
    EXPECT_FALSE(QFileInfo::exists(src + "/sub/B"));
    EXPECT_EQ(CopyDirTree(src, src + "/"), -1);
    EXPECT_EQ(CopyDirTree(tmp.filePath("missing"), tmp.filePath("x")), -1);
    // Through a link to the source the destination still lies within it.
    const QString link = tmp.filePath("srclink");
    ASSERT_EQ(::symlink(QFile::encodeName(src).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(CopyDirTree(src, link + "/inner"), -1);
}

TEST_F(TreeWithOutsideLinks, CopyDirTreeReportsAFileThatCannotBeRead)
{
    WriteFile(src + "/locked.txt", "x");
    ASSERT_EQ(::chmod(QFile::encodeName(src + "/locked.txt").constData(), 0), 0);
    // The superuser can read a file in spite of mode 0, in which case no failure would occur and
    // the test would prove nothing.
    if (::access(QFile::encodeName(src + "/locked.txt").constData(), R_OK) == 0)
        GTEST_SKIP() << "running with rights that read every file";
    // One unreadable file makes the result negative but does not stop the rest: a.txt must still
    // arrive.
    EXPECT_LT(CopyDirTree(src, tmp.filePath("copy")), 0);
    EXPECT_EQ(ReadFile(tmp.filePath("copy/a.txt")), QByteArray("12345"));
}

TEST_F(TreeWithOutsideLinks, ListingAndSearchingNeverEnterLinks)
{
    QStringList dirs;
    ListSubDirs(src, dirs, true);
    // "dirlink" leads to a folder, yet it is neither listed nor entered.
    EXPECT_EQ(dirs, QStringList{src + "/sub"});

    QStringList found;
    // The mask ignores case, so "*.TXT" finds a.txt. A count of 1 also shows that precious.txt was
    // not reached through the link.
    EXPECT_EQ(FindFilesByMask(src, QStringLiteral("*.TXT"), true, found), 1);
    EXPECT_EQ(found, QStringList{src + "/a.txt"});

    found.clear();
    EXPECT_EQ(FindFilesByMask(src, QStringLiteral("s*"), false, found), 1);  // folders match without recursion
    EXPECT_EQ(found, QStringList{src + "/sub"});

    found.clear();
    // A missing folder gives -1, which differs from 0 for a folder without matches; a mask with an
    // unclosed bracket throws instead.
    EXPECT_EQ(FindFilesByMask(tmp.filePath("missing"), QStringLiteral("*"), true, found), -1);
    EXPECT_THROW(FindFilesByMask(src, QStringLiteral("abc["), true, found), EInvalidMask);

    EXPECT_FALSE(DirHasNoFiles(src));
    // A missing folder counts as one without files. Sub-folders are searched as well: empty ones
    // do not matter, but a single file deeper down changes the answer.
    EXPECT_TRUE(DirHasNoFiles(tmp.filePath("missing")));
    QDir().mkpath(tmp.filePath("empty/deeper"));
    EXPECT_TRUE(DirHasNoFiles(tmp.filePath("empty")));
    WriteFile(tmp.filePath("empty/deeper/README"), "no extension");
    EXPECT_FALSE(DirHasNoFiles(tmp.filePath("empty")));
}

TEST(FilesByMask, CopyAndDelete)
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("s/A.DB"), "a");
    WriteFile(tmp.filePath("s/b.db"), "b");
    WriteFile(tmp.filePath("s/c.txt"), "c");
    // A folder whose name fits the mask, which must be neither copied nor deleted nor counted.
    QDir().mkpath(tmp.filePath("s/d.db"));

    EXPECT_EQ(CopyFilesByMask(tmp.filePath("s"), tmp.filePath("t/u"), QStringLiteral("*.db")), 2);
    EXPECT_EQ(ReadFile(tmp.filePath("t/u/A.DB")), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("t/u/d.db")));
    // The three files match "*.*"; the folder d.db would have made it four.
    EXPECT_EQ(CopyFilesByMask(tmp.filePath("s"), tmp.filePath("t/all"), QStringLiteral("*.*")), 3);
    EXPECT_EQ(CopyFilesByMask(tmp.filePath("missing"), tmp.filePath("t"), QStringLiteral("*")), -1);

    // The X must come right after the dot, so "c.txt" does not match and 0 is returned.
    EXPECT_EQ(DeleteFilesByMask(tmp.filePath("s"), QStringLiteral("*.X*")), 0);
    EXPECT_EQ(DeleteFilesByMask(tmp.filePath("s"), QStringLiteral("*.DB")), 2);
    EXPECT_TRUE(QFileInfo(tmp.filePath("s/d.db")).isDir());
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("s/c.txt")));
}

TEST(FileFacts, SizesAreSixtyFourBit)
{
    QTemporaryDir tmp;
    const QString big = tmp.filePath("big.zip");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 5 GiB does not fit in 32 bits; a size cut to that width would read as 1 GiB.
        ASSERT_TRUE(f.resize(5LL * 1024 * 1024 * 1024));  // sparse: no real disk use
    }
    EXPECT_EQ(GetFileSizeOf(big), 5LL * 1024 * 1024 * 1024);
    qint64 size = 0;
    QDateTime date;
    EXPECT_TRUE(GetFileSizeAndDate(big, size, date));
    EXPECT_EQ(size, 5LL * 1024 * 1024 * 1024);
    EXPECT_TRUE(date.isValid());

    const QDateTime marker(QDate(2008, 1, 1), QTime(0, 0));
    QDateTime untouched = marker;
    // For a folder the call succeeds but leaves the date as it was, so a caller must set it
    // beforehand.
    EXPECT_TRUE(GetFileSizeAndDate(tmp.path(), size, untouched));
    EXPECT_EQ(untouched, marker);
    EXPECT_FALSE(GetFileSizeAndDate(tmp.filePath("missing"), size, date));
    EXPECT_EQ(GetFileSizeOf(tmp.filePath("missing")), -1);
    // Here a missing file throws, unlike the size query, which returns -1, and the combined query,
    // which returns false.
    EXPECT_THROW(GetFileDateTime(tmp.filePath("missing")), EInOutError);
    EXPECT_TRUE(GetFileDateTime(big).isValid());
}

TEST(FileFacts, SameFileContent)
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("e1"), "");
    WriteFile(tmp.filePath("e2"), "");
    WriteFile(tmp.filePath("a"), QByteArray(200000, 'x'));
    QByteArray almost(200000, 'x');
    // Only the last of 200000 bytes differs, so a comparison that stops early or looks at sizes
    // alone would wrongly report equality.
    almost[199999] = 'y';
    WriteFile(tmp.filePath("b"), almost);
    WriteFile(tmp.filePath("c"), QByteArray(200000, 'x'));
    WriteFile(tmp.filePath("short"), "x");
    EXPECT_TRUE(SameFileContent(tmp.filePath("e1"), tmp.filePath("e2")));
    EXPECT_TRUE(SameFileContent(tmp.filePath("a"), tmp.filePath("c")));
    EXPECT_FALSE(SameFileContent(tmp.filePath("a"), tmp.filePath("b")));
    EXPECT_FALSE(SameFileContent(tmp.filePath("a"), tmp.filePath("short")));
    // A missing file is an error and not simply a difference, so it throws instead of returning
    // false.
    EXPECT_THROW(SameFileContent(tmp.filePath("a"), tmp.filePath("missing")), EInOutError);
}

TEST(FileFacts, SaveAndAppendText)
{
    QTemporaryDir tmp;
    const QString f = tmp.filePath("email.txt");
    EXPECT_TRUE(SaveStrToFile(f, QStringLiteral("Příliš žluťoučký kůň\n")));
    // The second text is shorter than the first, so remains of the old content would show if the
    // file were not truncated.
    EXPECT_TRUE(SaveStrToFile(f, QStringLiteral("první\n")));
    EXPECT_TRUE(AppendStrToFile(f, QStringLiteral("druhý\n")));
    EXPECT_EQ(QString::fromUtf8(ReadFile(f)), QStringLiteral("první\ndruhý\n"));
    EXPECT_TRUE(AppendStrToFile(tmp.filePath("new.log"), QStringLiteral("x")));
    // Appending creates a missing file, but saving does not create a missing folder.
    EXPECT_FALSE(SaveStrToFile(tmp.filePath("missing/x.txt"), QStringLiteral("x")));
}

TEST(Drives, FreeSpaceOfAnExistingFolderAndUnknownPaths)
{
    QTemporaryDir tmp;
    // Free space changes while the test runs, so only its sign is checked; -1 stands for a path
    // that cannot be measured.
    EXPECT_GE(DiskFreeMegabytes(tmp.path()), 0);
    // A path that does not exist yet is measured on the folder it would be in.
    EXPECT_EQ(DiskFreeMegabytes(tmp.filePath("future/folder")) >= 0, true);
    EXPECT_EQ(DiskFreeMegabytes(QString()), -1);
    EXPECT_TRUE(IsFixedOrNetworkDrive(tmp.path()));
    EXPECT_FALSE(IsFloppyDrive(tmp.path()));
    EXPECT_FALSE(IsNetworkDrive(QStringLiteral("/proc")));
}

TEST(ZipFilesOfAList, StoresNamesOrPathsAndKeepsTheOldArchiveOnFailure)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("sub/výpis.txt"));
    WriteFile(a, "obsah");
    const QString zip = dir.filePath(QStringLiteral("vypis.zip"));
    // Filled beforehand so the test can see that success clears the text.
    QString error = QStringLiteral("stale");

    ASSERT_TRUE(ZipFiles(zip, {a}, QStringLiteral("komentář"), 9, false, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(archive::ZipEntryNames(zip), QStringList{QStringLiteral("výpis.txt")});
    EXPECT_EQ(archive::ZipComment(zip), QStringLiteral("komentář"));

    ASSERT_TRUE(ZipFiles(zip, {a}, QString(), 9, true, error)) << error.toStdString();
    // With true the folder part is stored too, but without the leading slash, so the entry is
    // relative. value(0) gives an empty string for an empty archive, and the ending check then
    // fails without a crash.
    const QString stored = archive::ZipEntryNames(zip).value(0);
    EXPECT_FALSE(stored.startsWith(QLatin1Char('/')));
    EXPECT_TRUE(stored.endsWith(QStringLiteral("sub/výpis.txt"))) << stored.toStdString();

    const QByteArray before = ReadFile(zip);
    // The first file could be packed and only the second is missing, yet the old archive must stay
    // the same byte for byte.
    EXPECT_FALSE(ZipFiles(zip, {a, dir.filePath(QStringLiteral("chybí.txt"))}, QString(), 9, false, error));
    EXPECT_TRUE(error.contains(QStringLiteral("chybí.txt"))) << error.toStdString();
    EXPECT_EQ(ReadFile(zip), before);
}

}  // namespace
}  // namespace pelorn
