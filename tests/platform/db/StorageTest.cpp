/*
 * Checks where each storage part's database file lies under a root folder, how a folder name and
 * letter lead back to a part, and how a path typed in another case is found on disk. The first
 * test only compares names and creates nothing. The second builds real folders below the fixture's
 * folder and expects either the path as spelled on disk or an empty string.
 */
#include "DbTestSupport.h"

#include "platform/db/Storage.h"

#include <QDir>
#include <QFile>

namespace pelorn::db::test {
namespace {

TEST(Storage, EachPartHasOneCanonicalFile)
{
    EXPECT_EQ(storageFile(StoragePart::ProgramLocal, QStringLiteral("/data")),
              QStringLiteral("/data/GDATA/L/Pelorn-GL.db"));
    EXPECT_EQ(storageFile(StoragePart::ProgramShared, QStringLiteral("/data")),
              QStringLiteral("/data/GDATA/S/Pelorn-GS.db"));
    EXPECT_EQ(storageFile(StoragePart::CompanyLocal, QStringLiteral("/f/1")),
              QStringLiteral("/f/1/LDATA/L/Pelorn-L.db"));
    // The shared company part lies directly in the given folder, without the two folder levels the
    // other three have.
    EXPECT_EQ(storageFile(StoragePart::CompanyShared, QStringLiteral("/net/1")), QStringLiteral("/net/1/Pelorn-S.db"));

    struct Case {
        const char* folder;
        const char* letter;
        bool known;
        StoragePart part;
    };
    // Folder and letter match in any case. The last two rows fail for different reasons: an
    // unlisted folder, then a listed folder with an unlisted letter.
    const Case cases[] = {
        {"GDATA", "L", true, StoragePart::ProgramLocal},   {"gdata", "s", true, StoragePart::ProgramShared},
        {"LDATA", "L", true, StoragePart::CompanyLocal},   {"LDATA", "S", true, StoragePart::CompanyShared},
        {"CDATA", "S", true, StoragePart::CompanyShared},  {"MDATA", "S", true, StoragePart::CompanyShared},
        {"kdata", "S", true, StoragePart::CompanyShared},  {"XDATA", "S", false, StoragePart::CompanyShared},
        {"CDATA", "X", false, StoragePart::CompanyShared},
    };
    for (const Case& c : cases) {
        StoragePart part = StoragePart::CompanyShared;
        EXPECT_EQ(storagePartOf(QLatin1String(c.folder), QLatin1String(c.letter), &part), c.known) << c.folder;
        // For an unknown pair only the false answer counts, so the value left in part is not
        // compared.
        if (c.known) {
            EXPECT_EQ(part, c.part) << c.folder << c.letter;
        }
    }
}

using StorageFs = DbTest;

TEST_F(StorageFs, FindsPathsTypedInAnotherCase)
{
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("Firma1/LDATA/L")));
    QFile f(file(QStringLiteral("Firma1/LDATA/L/Pelorn-L.db")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(findPathIgnoringCase(file(QStringLiteral("FIRMA1/ldata/l/pelorn-l.DB"))), f.fileName());
    EXPECT_EQ(findPathIgnoringCase(f.fileName()), f.fileName());
    EXPECT_EQ(findPathIgnoringCase(file(QStringLiteral("Firma2/LDATA"))), QString());

    // Needs a file system that tells case apart, so that these are two folders. DVA is then
    // matched loosely and aB exactly, while AB fits both siblings equally and yields nothing.
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("dva/Ab")));
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("dva/aB")));
    EXPECT_EQ(findPathIgnoringCase(file(QStringLiteral("DVA/aB"))), file(QStringLiteral("dva/aB")));  // exact wins
    EXPECT_EQ(findPathIgnoringCase(file(QStringLiteral("dva/AB"))), QString());                       // ambiguous
}

}  // namespace
}  // namespace pelorn::db::test
