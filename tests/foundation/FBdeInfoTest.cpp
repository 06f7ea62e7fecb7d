/*
 * Checks the engine information object against a fake query function, so no database file is
 * opened. Creating the object runs the queries and turns their answers into version, configuration
 * and size figures; a later refresh may skip the version. The remaining tests feed the static
 * parsing helpers with fixed texts and a temporary folder.
 */
#include "foundation/FBdeInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <unistd.h>

namespace pelorn {
namespace {

// Answers the engine's queries from a table and records them.
struct TFakeEngine {
    // The returned function holds a pointer to this engine, so the engine must outlive every
    // object that may still query through it.
    TEngineQuery Query()
    {
        return [this](const QString& sql) {
            Asked << sql;
            // An unknown query yields an empty list, not a failure.
            return Answers.value(sql);
        };
    }
    QHash<QString, QVariantList> Answers;
    QStringList Asked;
};

TEST(BdeInfo, ReadsVersionConfigurationAndFiguresThroughTheConnection)
{
    QTemporaryDir tmp;
    TFakeEngine engine;
    const QString path = tmp.filePath("GDATA/data.db");
    engine.Answers = {
        {"select sqlite_version()", {"3.40.1"}},
        {"select sqlite_source_id()",
         {"2022-12-28 14:03:47 df5c253c0b3dd24916e4ec7cf77d3db5294cc9fd45ae7b9c5e82ad8197f3alt1"}},
        {"pragma cache_size", {-16384}},
        {"pragma page_size", {4096}},
        {"pragma page_count", {256}},
        {"pragma database_list", {"main", "temp"}},
    };
    const TBdeInfo info(engine.Query(), path);
    EXPECT_EQ(info.SysVersion().szVersion, QStringLiteral("3.40.1"));
    // Major times 100 plus minor: 3.40.1 gives 3*100 + 40 = 340, and the patch number is dropped.
    EXPECT_EQ(info.SysVersion().iVersion, 340);
    EXPECT_EQ(info.SysVersion().iIntfLevel, 300);
    // The seconds of the source stamp are cut, 14:03:47 becoming 14:03.
    EXPECT_EQ(info.VersionDateTime(), QDateTime(QDate(2022, 12, 28), QTime(14, 3)));
    EXPECT_EQ(info.ConfigFile(), path);
    EXPECT_EQ(info.SysConfig().szIniFile, path);
    EXPECT_EQ(info.NetType(), QStringLiteral("místní"));
    EXPECT_EQ(info.LangDriver(), QStringLiteral("anczechw"));
    EXPECT_FALSE(info.NetUserName().isEmpty());
    // SQLite reports a negative cache size in KiB, so -16384 stands for 16384 KiB.
    EXPECT_EQ(info.SysInfo().iBufferSpace, 16384);
    // Page size times page count in KiB: 4096 * 256 / 1024 = 1024.
    EXPECT_EQ(info.SysInfo().iHeapSpace, 1024);
    EXPECT_EQ(info.SysInfo().iDatabases, 2);

    // Without Full the version is not read again.
    TBdeInfo again(engine.Query(), path);
    // Creating the object has already asked for the version, so the record is emptied to show only
    // what the refresh asks.
    engine.Asked.clear();
    again.Refresh(false);
    EXPECT_FALSE(engine.Asked.contains(QStringLiteral("select sqlite_version()")));
    EXPECT_TRUE(engine.Asked.contains(QStringLiteral("pragma database_list")));
    EXPECT_EQ(again.SysVersion().iVersion, 340);
}

TEST(BdeInfo, LibraryFolderAndFiles)
{
    const QString maps = QStringLiteral(
        "7f00-7f01 r--p 00000000 08:01 1 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2\n"
        "7f02-7f03 r-xp 00000000 08:01 2 /usr/lib/x86_64-linux-gnu/libsqlite3.so.0.8.6\n"
        "7f04-7f05 rw-p 00000000 00:00 0 [heap]\n");
    EXPECT_EQ(TBdeInfo::LibraryFolder(maps, QStringLiteral("libsqlite3")), QStringLiteral("/usr/lib/x86_64-linux-gnu"));
    // Without a mapping of the library the answer is an empty string.
    EXPECT_EQ(
        TBdeInfo::LibraryFolder(QStringLiteral("7f04-7f05 rw-p 0 00:00 0 [heap]\n"), QStringLiteral("libsqlite3")),
        QString());

    QTemporaryDir tmp;
    for (const char* name : {"libsqlite3.so.0.8.6", "libz.so.1", "libsqlite3.so.0"}) {
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList files = TBdeInfo::LibraryFiles(tmp.path(), QStringLiteral("libsqlite3"));
    // Sorted because a folder listing need not come in the order the files were made.
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("libsqlite3.so.0"), QStringLiteral("libsqlite3.so.0.8.6")}));
}

TEST(BdeInfo, ParseVersionOfUnexpectedTexts)
{
    const TSysVersion v = TBdeInfo::ParseVersion(QStringLiteral("3.8"), QStringLiteral("nonsense"));
    // A version without a patch number still parses, 3*100 + 8 = 308, while the unreadable source
    // text leaves an invalid date and midnight.
    EXPECT_EQ(v.iVersion, 308);
    EXPECT_FALSE(v.dateVer.isValid());
    EXPECT_EQ(v.timeVer, QTime(0, 0));
}

}  // namespace
}  // namespace pelorn
