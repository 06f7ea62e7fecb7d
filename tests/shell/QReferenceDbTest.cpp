/*
 * Builds the reference database in a temporary installation and checks what is left on disk: the
 * image folders, the tables in the engine files, the carried data, and the state after a rebuild
 * or a failure. The fixture points the global install and program folders into its own temporary
 * folder before each test and clears them afterwards. The tests call BuildReferenceDatabase and
 * then open the engine files themselves to read the result. The folder GDataImageDir marks a
 * finished build, which the last two tests rely on.
 */
#include "shell/QReferenceDb.h"

#include "data/tables/MakeTables.h"
#include "data/QDbFirma.h"
#include "foundation/FErrors.h"
#include "foundation/forms/FormsTestSupport.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace pelorn::shell {
namespace {

using db::StoragePart;

// An installation folder of its own per test, with no reference database.
class ReferenceDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        ASSERT_TRUE(m_dir.isValid());
        data::SetInstallDir(m_dir.filePath(QStringLiteral("install")));
        data::SetProgramDir(m_dir.filePath(QStringLiteral("prog")));
        m_progress = std::make_unique<QProgressBar>();
        // The progress checks start from this maximum: a build adds 9 to it and leaves 20.
        m_progress->setRange(0, 11);
        m_progress->setValue(0);
    }
    void TearDown() override
    {
        // These settings outlive the fixture; left as they are, they would point later tests at a
        // folder that goes away with m_dir.
        data::SetInstallDir({});
        data::SetProgramDir({});
    }

    // The tables stored in one engine file of the image.
    static QStringList StoredTables(StoragePart part, const QString& root)
    {
        db::Database database(QStringLiteral("Kontrola"));
        database.setPath(db::storageFile(part, root));
        database.open();
        // Names are put in upper case here and in StoredName, so the comparison does not depend on
        // case.
        QStringList names;
        for (const QString& name : database.tableNames())
            names << name.toUpper();
        return names;
    }
    // Brings the name of a definition to the form StoredTables gives: "GSVATKY.DB" loses three
    // characters and becomes "GSVATKY". A name without that ending is only put in upper case.
    static QString StoredName(const db::TableDef& def)
    {
        QString name = def.name;
        if (name.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
            name.chop(3);
        return name.toUpper();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QProgressBar> m_progress;  // made once the application exists
};

TEST_F(ReferenceDatabase, BuildsEveryFolderAndTableOfTheCreators)
{
    BuildReferenceDatabase(m_progress.get());

    struct Expected {
        const char* what;
        StoragePart part;
        QString root;
        const std::vector<db::TableDef>& (*tables)();
    };
    const QString image = data::ImagesDir();
    const QString nova = data::NewFirmaCommonImageDir();
    // The five company rows ending in S share one CompanyShared file, so they read the same list
    // of stored tables and differ only in the folder and the tables expected.
    const Expected cases[] = {
        {"GDATA/L", StoragePart::ProgramLocal, image, &tables::TablesG1},
        {"GDATA/S", StoragePart::ProgramShared, image, &tables::TablesG2},
        {"LDATA/L", StoragePart::CompanyLocal, nova, &tables::TablesLsys},
        {"LDATA/S", StoragePart::CompanyShared, nova, &tables::TablesL},
        {"CDATA/S", StoragePart::CompanyShared, nova, &tables::TablesC},
        {"KDATA/S", StoragePart::CompanyShared, nova, &tables::TablesK},
        {"SDATA/S", StoragePart::CompanyShared, nova, &tables::TablesS},
        {"MDATA/S", StoragePart::CompanyShared, nova, &tables::TablesM},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = (c.root == image ? image : nova) + QLatin1Char('/') + QLatin1String(c.what);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        const QStringList stored = StoredTables(c.part, c.root);
        for (const db::TableDef& def : c.tables())
            EXPECT_TRUE(stored.contains(StoredName(def))) << def.name.toStdString();
    }
    // The fixed-assets tables are no part of the image.
    const QStringList shared = StoredTables(StoragePart::CompanyShared, nova);
    for (const db::TableDef& def : tables::TablesJ())
        EXPECT_FALSE(shared.contains(StoredName(def))) << def.name.toStdString();
    EXPECT_FALSE(QFileInfo(nova + QStringLiteral("/JDATA")).exists());
    EXPECT_TRUE(QFileInfo(data::GDataImageDir()).isDir());
}

TEST_F(ReferenceDatabase, RaisesTheProgressMaximumByNineAndStepsNineTimes)
{
    // Starting at 2 shows that the steps are added to the value already there: 2 + 9 = 11.
    m_progress->setValue(2);
    BuildReferenceDatabase(m_progress.get());
    EXPECT_EQ(m_progress->maximum(), 20);
    EXPECT_EQ(m_progress->value(), 11);
}

TEST_F(ReferenceDatabase, FillsTheProgramImageWithTheCarriedRegisters)
{
    // The progress bar is optional: with null the database is built without reporting.
    BuildReferenceDatabase(nullptr);
    db::Database local(QStringLiteral("Kontrola"));
    local.setPath(db::storageFile(StoragePart::ProgramLocal, data::ImagesDir()));
    local.open();
    // The table alone would also be there if it were empty; the rows show that its data was
    // carried in.
    EXPECT_GT(local.rowCount(local.requireTable(QStringLiteral("GSVATKY.DB"))), 0);
}

TEST_F(ReferenceDatabase, RebuildAfterTheMarkerWentKeepsTheCompanyImage)
{
    BuildReferenceDatabase(nullptr);
    const QString file = db::storageFile(StoragePart::CompanyShared, data::NewFirmaCommonImageDir());
    {
        // The extra table with the value 7 marks this very file: one made anew by the rebuild
        // would not have it. The block ends the connection's life before the rebuild starts.
        db::Database shared(QStringLiteral("Kontrola"));
        shared.setPath(file);
        shared.open();
        shared.exec(QStringLiteral("create table \"Navic\" (\"Klic\" integer)"));
        shared.exec(QStringLiteral("insert into \"Navic\" values (?)"), {7});
    }
    ASSERT_TRUE(QDir(data::GDataImageDir()).removeRecursively());

    BuildReferenceDatabase(m_progress.get());

    // The first build ran without the bar, so 11 + 9 = 20 proves that the second call really built
    // and did not return early.
    EXPECT_EQ(m_progress->maximum(), 20);
    EXPECT_TRUE(QFileInfo(data::GDataImageDir()).isDir());
    db::Database shared(QStringLiteral("Kontrola"));
    shared.setPath(file);
    shared.open();
    EXPECT_EQ(shared.scalar(QStringLiteral("select \"Klic\" from \"Navic\"")).toInt(), 7);
    EXPECT_TRUE(shared.tableExists(tables::TablesM().back().name));
}

TEST_F(ReferenceDatabase, AFailedBuildLeavesNoMarkerFolder)
{
    // A file where the new-company image must go: its folders cannot be made.
    const QString uc = data::AccountingImageDir();
    // Only the parent folder is made; the path itself becomes a plain file, and no folder can be
    // created below a file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(uc).path()));
    QFile blocker(uc);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    try {
        BuildReferenceDatabase(m_progress.get());
        FAIL() << "the build must fail";
    } catch (const Exception& e) {
        // Just the fixed words at both ends are compared, as the temporary folder's name differs
        // from run to run.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Složku "))) << e.what();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(" nelze vytvořit."))) << e.what();
    }
    // A marker left behind by a failed build would pass for a finished one.
    EXPECT_FALSE(QFileInfo(data::GDataImageDir()).exists());
}

}  // namespace
}  // namespace pelorn::shell
