#include "data/DataTestSupport.h"
#include "data/KillLoopSupport.h"

#include "admin/data/QGObnova.h"
#include "admin/data/QGZaloha.h"
#include "data/tables/MakeTables.h"
#include "data/QBoFirma.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "platform/archive/ZipArchive.h"
#include "platform/db/Database.h"
#include "platform/db/DbBackup.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

using namespace pelorn;
using namespace pelorn::admin;
using namespace pelorn::data;
using pelorn::data::test::Engine;
using pelorn::data::test::InstallationTest;
using pelorn::data::test::ProgramDataTest;

namespace {

void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One value of every field type, cut to the field's size.
QVariant SampleValue(const db::FieldDef& f, int n)
{
    switch (f.type) {
        case db::FieldType::String:
            return QStringLiteral("Ž%1%2").arg(n).arg(f.name).left(std::max(1, f.size));
        case db::FieldType::Date:
            return QDate(2008, 2, 29);
        case db::FieldType::BlobMemo:
            return QStringLiteral("poznámka\r\nřádek %1").arg(n);
        case db::FieldType::BlobBinary:
            return QByteArray("\x00\x01\xfe", 3);
        case db::FieldType::Bool:
            return true;
        case db::FieldType::Int16:
            return 7 + n;
        case db::FieldType::Int32:
            return 1000 + n;
        case db::FieldType::Float:
            return 1.0 / 3.0;
        case db::FieldType::Money:
            return 1234.56;
        case db::FieldType::Time:
            return QTime(10, 11, 12, 125);
        case db::FieldType::Timestamp:
            return QDateTime(QDate(2008, 3, 4), QTime(10, 11, 12, 345));
    }
    return {};
}

// Puts one row into every table of the database; answers the tables that refused it.
QStringList FillEveryTable(db::Database& database)
{
    QStringList refused;
    int n = 0;
    for (const QString& table : database.tableNames()) {
        const db::TableDef def = database.tableDef(table);
        QStringList fields;
        QVariantList values;
        for (const db::FieldDef& f : def.fields) {
            fields.append(f.name);
            values.append(SampleValue(f, ++n));
        }
        try {
            database.exec(db::SqlBuilder::insert(table, fields, values));
        } catch (const db::EngineError& e) {
            refused.append(table + QStringLiteral(": ") + e.message());
        }
    }
    return refused;
}

// Every row of every table as text, by table.
QMap<QString, QStringList> DumpRows(db::Database& database)
{
    QMap<QString, QStringList> dump;
    for (const QString& table : database.tableNames()) {
        const db::TableDef def = database.tableDef(table);
        QStringList names;
        for (const db::FieldDef& f : def.fields)
            names.append(f.name);
        db::SqlBuilder q;
        q.raw(QStringLiteral("select ")).identList(names).raw(QStringLiteral(" from ")).ident(table);
        db::Statement st = database.prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList cells;
            for (int i = 0; i < int(def.fields.size()); ++i) {
                if (st.isNull(i)) {
                    cells.append(QStringLiteral("<null>"));
                    continue;
                }
                switch (def.fields[size_t(i)].type) {
                    case db::FieldType::Date:
                        cells.append(st.date(i).toString(Qt::ISODate));
                        break;
                    case db::FieldType::Time:
                        cells.append(st.time(i).toString(Qt::ISODateWithMs));
                        break;
                    case db::FieldType::Timestamp:
                        cells.append(st.timestamp(i).toString(Qt::ISODateWithMs));
                        break;
                    case db::FieldType::Float:
                    case db::FieldType::Money:
                        cells.append(QString::number(st.real(i), 'g', 17));
                        break;
                    case db::FieldType::Bool:
                    case db::FieldType::Int16:
                    case db::FieldType::Int32:
                        cells.append(QString::number(st.int64(i)));
                        break;
                    case db::FieldType::BlobBinary:
                        cells.append(QString::fromLatin1(st.blob(i).toHex()));
                        break;
                    default:
                        cells.append(st.text(i));
                        break;
                }
            }
            rows.append(cells.join(QLatin1Char('|')));
        }
        rows.sort();
        dump.insert(table.toUpper(), rows);
    }
    return dump;
}

std::unique_ptr<db::Database> OpenLocal(const TBoFirma& firma)
{
    auto database = std::make_unique<db::Database>();
    database->setPath(db::storageFile(db::StoragePart::CompanyLocal, firma.LocalDataDir()));
    database->open();
    return database;
}

// Both parts of a company, dumped.
QMap<QString, QStringList> DumpFirma(const TBoFirma& firma)
{
    QMap<QString, QStringList> all;
    {
        auto local = OpenLocal(firma);
        const auto d = DumpRows(*local);
        for (auto it = d.begin(); it != d.end(); ++it)
            all.insert(QStringLiteral("L:") + it.key(), it.value());
    }
    auto shared = firma.OpenSharedDatabase(true);
    const auto d = DumpRows(*shared);
    for (auto it = d.begin(); it != d.end(); ++it)
        all.insert(QStringLiteral("S:") + it.key(), it.value());
    return all;
}

// Answers the restore's questions as a script says.
class ScriptedPrompts : public TObnovaPrompts {
public:
    int overwrite = IDYES;
    int abortAfterSteps = -1;
    int steps = 0;
    QList<int> failed;
    int AskOverwrite(const QString&) override { return overwrite; }
    void StepDone(int) override { ++steps; }
    void StepFailed(int i) override { failed.append(i); }
    bool AbortRequested() override { return abortAfterSteps >= 0 && steps >= abortAfterSteps; }
    bool LogOn(int, const QString&) override { return true; }
};

class Zaloha : public ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PrgParam->SetIdStanice(QStringLiteral("{STANICE-A}"));
    }
    void TearDown() override
    {
        ProgramDataTest::TearDown();
        for (const QString& schema : std::as_const(m_companySchemas))
            data::test::ReleaseServerSchema(schema);
    }

    bool OnServer() const { return GetParam() == Engine::Postgres; }

    std::unique_ptr<TBoFirma> MakeCompany(const QString& oznaceni, const QString& folder)
    {
        TBoFirmy firmy;
        auto firma = firmy.NewFirmaObjectBasic(oznaceni, folder, OnServer());
        firma->SetNazev(QStringLiteral("Název ") + oznaceni);
        firma->SetICO(QStringLiteral("12345678"));
        firma->SetPoznamka(QStringLiteral("první řádek\r\ndruhý řádek"));
        EXPECT_GT(firma->Save(), 0) << firma->LastError().toStdString();
        // The company's tables, made once per test process (copied files, a
        // schema lent on the server).
        EXPECT_TRUE(data::test::MakeFirmaTablesForTest(firma->LocalDataDir(), firma->DataDir(), firma->SharedSchema()));
        if (!firma->SharedSchema().isEmpty())
            m_companySchemas << firma->SharedSchema();
        return firma;
    }

    void FillCompany(const TBoFirma& firma)
    {
        auto local = OpenLocal(firma);
        EXPECT_EQ(FillEveryTable(*local), QStringList());
        auto shared = firma.OpenSharedDatabase(false);
        EXPECT_EQ(FillEveryTable(*shared), QStringList());
        WriteFile(firma.TemplatesDir() + QStringLiteral("/Faktura.txt"), "vzor");
        WriteFile(firma.LogoFileName(), "BMlogo");
        WriteFile(firma.DataDir() + QStringLiteral("/SDATA/PICTURES/zbozi.jpg"), "JPEG");
        WriteFile(firma.DataDir() + QStringLiteral("/LDATA/S/PDOXUSRS.LCK"), "zámek");
    }

    QString Backup(std::unique_ptr<TBoFirma> firma, const QString& name, bool withIndexes = false, qint64 blocks = 0)
    {
        TArchivaceItem item(std::move(firma));
        TBackupRequest request;
        request.WithIndexes = withIndexes;
        request.FirstBlock = blocks;
        request.NextBlock = blocks;
        request.FileName = path(QStringLiteral("zalohy/") + name);
        request.Items = {&item};
        request.PackLevel = 6;
        request.UserNote = QStringLiteral("Před uzávěrkou");
        EXPECT_GT(MakeBackupArchive(request), 0);
        return request.FileName;
    }

    void DeleteCompany(int id)
    {
        auto firma = TBoFirmy().LoadFirma(id);
        if (OnServer()) {
            ASSERT_TRUE(DbFirma().DropFirmaSchema(id)) << DbFirma().LastError().toStdString();
        }
        DbFirma().Delete(id);
        QString error;
        ASSERT_TRUE(DeleteFirmaFolder(firma->LocalDataDir(), LocalCompaniesDir(), error)) << error.toStdString();
        ASSERT_TRUE(DeleteFirmaFolder(firma->DataDir(), SharedCompaniesDir(), error)) << error.toStdString();
    }

    static void ExpectUnzipAccepts(const QString& zip)
    {
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty()) {
            return;
        }
        QProcess p;
        p.start(unzip, {QStringLiteral("-tq"), zip});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }

    static QStringList LeftoversIn(const QString& dir)
    {
        return QDir(dir)
            .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
            .filter(QStringLiteral(".obnova"));
    }

    QStringList m_companySchemas;  // lent to the test
};

TEST_P(Zaloha, CompanyIsBackedUpDeletedAndRestoredIdentical)
{
    std::unique_ptr<TBoFirma> firma = MakeCompany(QStringLiteral("Alfa s.r.o."), QStringLiteral("ALFA"));
    FillCompany(*firma);
    const int id = firma->ID();
    const QMap<QString, QStringList> before = DumpFirma(*firma);
    ASSERT_GT(before.size(), 100);
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString();

    // Written in parts of 64 kB, which the program joins for its own reading.
    const QString split = Backup(std::move(firma), QStringLiteral("1231Alfa.zip"), false, 64 * 1024);
    ASSERT_TRUE(archive::IsSplitZip(split));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("zalohy/1231Alfa.z01"))));
    const QString zip = path(QStringLiteral("spojena.zip"));
    archive::JoinSplitZip(split, zip);
    ExpectUnzipAccepts(zip);
    const QStringList names = archive::ZipEntryNames(zip);
    for (const QString& expected :
         {QStringLiteral("firma%1.ini").arg(id), QStringLiteral("obsah.ini"),
          QStringLiteral("DATA/ALFA/LDATA/L/Pelorn-L.db"), QStringLiteral("DATA/ALFA/Pelorn-S.db"),
          QStringLiteral("DATA/ALFA/Vzory/Faktura.txt"), QStringLiteral("DATA/ALFA/logo.bmp"),
          QStringLiteral("DATA/ALFA/SDATA/PICTURES/zbozi.jpg")})
        EXPECT_TRUE(names.contains(expected)) << expected.toStdString();
    EXPECT_TRUE(names.filter(QStringLiteral(".LCK"), Qt::CaseInsensitive).isEmpty());
    EXPECT_TRUE(names.filter(QStringLiteral("-wal")).isEmpty());
    EXPECT_TRUE(archive::ZipComment(zip).startsWith(QStringLiteral("Před uzávěrkou\r\nZáloha programu ")));
    EXPECT_TRUE(archive::ZipComment(zip).endsWith(QStringLiteral("\r\n- Alfa s.r.o.")));

    // A second backup into the same file that is cancelled leaves the first one whole.
    const QByteArray written = ReadFile(split);
    const QStringList files = QDir(QFileInfo(split).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    {
        TArchivaceItem again(TBoFirmy().LoadFirma(id));
        TBackupRequest request;
        request.FileName = split;
        request.Items = {&again};
        int calls = 0;
        request.Progress = [&calls](const QString&, double) { return ++calls < 3; };
        EXPECT_THROW(MakeBackupArchive(request), EUserCancelled);
    }
    EXPECT_EQ(ReadFile(split), written);
    EXPECT_EQ(QDir(QFileInfo(split).absolutePath()).entryList(QDir::Files | QDir::Hidden), files);

    DeleteCompany(id);
    ASSERT_EQ(TBoFirmy().LoadFirma(id)->Exists(), false);

    TZalohaObsah obsah;
    obsah.Load(split);
    ASSERT_TRUE(obsah.CanRestore()) << obsah.RefusalText().toStdString();
    ASSERT_EQ(obsah.Items().size(), 1u);
    TObnovaItem& item = *obsah.Items().front();
    EXPECT_EQ(item.Caption, QStringLiteral("Alfa s.r.o."));
    EXPECT_EQ(item.ZipRoot, QStringLiteral("DATA/ALFA"));
    item.Ticked = true;
    ScriptedPrompts prompts;
    TObnova run(obsah, prompts);
    run.Shared = OnServer();
    ASSERT_TRUE(run.Restore()) << run.FinalMessage(false).toStdString();
    EXPECT_EQ(run.FinalMessage(true), QStringLiteral("Obnova dat ze zálohy byla dokončena."));

    TBoFirmy firmy;
    firmy.SetFilterAndLoad(true, true, true, PrgParam->IdStanice());
    TBoFirma* restored = firmy.FindByOznaceni(QStringLiteral("Alfa s.r.o."));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Adresar(), QStringLiteral("ALFA"));
    EXPECT_EQ(restored->Nazev(), QStringLiteral("Název Alfa s.r.o."));
    EXPECT_EQ(restored->Poznamka(), QStringLiteral("první řádek\r\ndruhý řádek"));
    EXPECT_EQ(restored->SitovaData(), OnServer());
    const QMap<QString, QStringList> after = DumpFirma(*restored);
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(ReadFile(restored->TemplatesDir() + QStringLiteral("/Faktura.txt")), QByteArray("vzor"));
    EXPECT_EQ(ReadFile(restored->LogoFileName()), QByteArray("BMlogo"));
    EXPECT_FALSE(QFileInfo::exists(restored->DataDir() + QStringLiteral("/LDATA/S/PDOXUSRS.LCK")));
    EXPECT_TRUE(LeftoversIn(LocalCompaniesDir()).isEmpty());
    if (OnServer())
        DbFirma().DropFirmaSchema(restored->ID());
}

// The restore over an existing company breaks down after its L part was
// extracted: the company keeps every row and file it had.
TEST_P(Zaloha, FailedRestoreOverACompanyLeavesItIntact)
{
    std::unique_ptr<TBoFirma> firma = MakeCompany(QStringLiteral("Beta"), QStringLiteral("BETA"));
    FillCompany(*firma);
    const int id = firma->ID();
    const QString zip = Backup(TBoFirmy().LoadFirma(id), QStringLiteral("beta.zip"), true);

    // The archive again, its shared database damaged.
    const QString unpacked = path(QStringLiteral("rozbaleno"));
    std::vector<archive::ZipExtractItem> all;
    for (const QString& name : archive::ZipEntryNames(zip))
        all.push_back({name, name});
    archive::ExtractZipEntries(zip, unpacked, all);
    WriteFile(unpacked + QStringLiteral("/DATA/BETA/Pelorn-S.db"), QByteArray(8192, 'x'));
    std::vector<archive::ZipSource> sources;
    for (const auto& e : all)
        sources.push_back({unpacked + QLatin1Char('/') + e.relativePath, e.entryName});
    const QString damaged = path(QStringLiteral("zalohy/poskozena.zip"));
    archive::WriteZip(damaged, sources);

    // Meanwhile the company changed; the restore must keep this state.
    {
        auto local = OpenLocal(*firma);
        const QString first = local->tableNames().first();
        local->exec(QStringLiteral("delete from ") + db::quoteIdentifier(first));
    }
    WriteFile(firma->TemplatesDir() + QStringLiteral("/Novy.txt"), "nový vzor");
    const QMap<QString, QStringList> before = DumpFirma(*firma);

    TZalohaObsah obsah;
    obsah.Load(damaged);
    ASSERT_TRUE(obsah.CanRestore());
    obsah.Items().front()->Ticked = true;
    ScriptedPrompts prompts;
    TObnova run(obsah, prompts);
    run.Shared = OnServer();
    run.NoAsk = true;
    EXPECT_FALSE(run.Restore());
    EXPECT_EQ(run.Failed(), QStringList{QStringLiteral("Beta")});
    EXPECT_TRUE(run.FinalMessage(false).startsWith(QStringLiteral("Obnova dat ze zálohy nebyla dokončena.")));
    EXPECT_TRUE(run.FinalMessage(false).contains(QStringLiteral("Beta")));
    EXPECT_EQ(prompts.failed, QList<int>{0});
    ASSERT_FALSE(m_boxes.texts.isEmpty());
    EXPECT_TRUE(m_boxes.texts.last().startsWith(QStringLiteral("Obnova dat Beta nebyla dokončena.\n")));

    const auto kept = TBoFirmy().LoadFirma(id);
    EXPECT_EQ(DumpFirma(*kept), before);
    EXPECT_EQ(ReadFile(kept->TemplatesDir() + QStringLiteral("/Novy.txt")), QByteArray("nový vzor"));
    EXPECT_TRUE(LeftoversIn(LocalCompaniesDir()).isEmpty());

    // The good archive then overwrites it as it was backed up.
    TZalohaObsah good;
    good.Load(zip);
    good.Items().front()->Ticked = true;
    TObnova again(good, prompts);
    again.Shared = OnServer();
    again.NoAsk = true;
    ASSERT_TRUE(again.Restore()) << again.FinalMessage(false).toStdString();
    const auto restored = TBoFirmy().LoadFirma(id);
    EXPECT_NE(DumpFirma(*restored), before);
    EXPECT_FALSE(QFileInfo::exists(restored->TemplatesDir() + QStringLiteral("/Novy.txt")));
    if (OnServer())
        DbFirma().DropFirmaSchema(id);
}

TEST_P(Zaloha, ProgramRegistersComeBackAndTheUserListNeedsTheAdministrator)
{
    db::Database local;
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    local.setOptions(options);
    local.setPath(db::storageFile(db::StoragePart::ProgramLocal, ProgramDataDir()));
    local.open();
    ASSERT_TRUE(tables::MakeTablesG1(local));
    local.exec(db::SqlBuilder::insert(QStringLiteral("GBANKY"), {QStringLiteral("Kod"), QStringLiteral("Nazev")},
                                      {QStringLiteral("0800"), QStringLiteral("Česká spořitelna")}));
    const QString kalendar = programDb().findTable(QStringLiteral("GKALEND"));
    ASSERT_FALSE(kalendar.isEmpty());
    const auto beforeShared = DumpRows(programDb());
    const auto beforeLocal = DumpRows(local);

    TArchivaceItem seznamy(kGroupSeznamyProgramu);
    TArchivaceItem system(kGroupSystemoveTabulky);
    TBackupRequest request;
    request.FileName = path(QStringLiteral("zalohy/dp.zip"));
    request.Items = {&seznamy, &system};
    MakeBackupArchive(request);
    ExpectUnzipAccepts(request.FileName);
    const QStringList names = archive::ZipEntryNames(request.FileName);
    EXPECT_TRUE(names.contains(GroupSnapshotEntry(kGroupSeznamyProgramu, false)));
    EXPECT_TRUE(names.contains(GroupSnapshotEntry(kGroupSeznamyProgramu, true)));
    EXPECT_TRUE(names.contains(GroupSnapshotEntry(kGroupSystemoveTabulky, true)));

    // The group snapshot holds its own tables only.
    local.exec(db::SqlBuilder::remove(QStringLiteral("GBANKY")));
    TZalohaObsah obsah;
    obsah.Load(request.FileName);
    ASSERT_EQ(obsah.Items().size(), 2u);
    EXPECT_TRUE(obsah.Items()[0]->HasCode(kGroupSeznamyProgramu));
    for (auto& item : obsah.Items())
        item->Ticked = true;
    ScriptedPrompts prompts;
    {
        TObnova refused(obsah, prompts);
        EXPECT_FALSE(refused.Restore()) << "nobody is logged on";
        EXPECT_EQ(local.rowCount(QStringLiteral("GBANKY")), 0) << "nothing restored";
        EXPECT_TRUE(m_boxes.texts.last().contains(QStringLiteral("pouze správce programu")));
    }
    obsah.GroupItem(kGroupSystemoveTabulky)->Ticked = false;
    local.close();  // the restore must be the only user of the program data
    TObnova run(obsah, prompts);
    ASSERT_TRUE(run.Restore()) << run.FinalMessage(false).toStdString();
    local.open();
    EXPECT_EQ(DumpRows(local), beforeLocal);
    EXPECT_EQ(DumpRows(programDb()), beforeShared);
}

TEST_P(Zaloha, CraftedArchiveWritesNothingOutsideItsTargets)
{
    const QString outside = path(QStringLiteral("venku"));
    const QString payload = path(QStringLiteral("payload.txt"));
    WriteFile(payload, "zlé");
    const QString content = path(QStringLiteral("craft/obsah.ini"));
    {
        QDir().mkpath(path(QStringLiteral("craft")));
        TExIniFile ini(content);
        ini.WriteInteger(QStringLiteral("Verze"), QStringLiteral("Major"), PrgParam->VersionMajor());
        ini.WriteString(QStringLiteral("Verze"), QStringLiteral("Databaze"), db::snapshotEngineName());
        ini.WriteInteger(QStringLiteral("Verze"), QStringLiteral("FormatDatabaze"), db::snapshotFormatVersion());
        ini.WriteInteger(QStringLiteral("Firmy"), QStringLiteral("0"), 5);
        ini.WriteInteger(QStringLiteral("Firmy"), QStringLiteral("1"), 6);
        ini.WriteInteger(QStringLiteral("Program"), QStringLiteral("0"), kGroupSestavy);
        ini.UpdateFile();
        TExIniFile absolute(path(QStringLiteral("craft/firma5.ini")));
        absolute.WriteString(QStringLiteral("5"), QStringLiteral("Oznaceni"), QStringLiteral("Absolutní"));
        absolute.WriteString(QStringLiteral("5"), QStringLiteral("Adresar"), outside);
        absolute.UpdateFile();
        TExIniFile dots(path(QStringLiteral("craft/firma6.ini")));
        dots.WriteString(QStringLiteral("6"), QStringLiteral("Oznaceni"), QStringLiteral("Tečky"));
        dots.WriteString(QStringLiteral("6"), QStringLiteral("Adresar"), QStringLiteral("X"));
        dots.UpdateFile();
    }
    const QString zip = path(QStringLiteral("zalohy/zla.zip"));
    QDir().mkpath(path(QStringLiteral("zalohy")));
    archive::WriteZip(zip, {{content, QStringLiteral("obsah.ini")},
                            {path(QStringLiteral("craft/firma5.ini")), QStringLiteral("firma5.ini")},
                            {path(QStringLiteral("craft/firma6.ini")), QStringLiteral("firma6.ini")},
                            {payload, outside.mid(1) + QStringLiteral("/LDATA/L/a.txt")},
                            {payload, QStringLiteral("DATA/X/../../../venku/L/a.txt")},
                            {payload, QStringLiteral("DATA/X/Pelorn-S.db")},
                            {payload, QStringLiteral("Sestavy/../../venku/b.txt")},
                            {payload, QStringLiteral("/venku/c.txt")}});

    TZalohaObsah obsah;
    obsah.Load(zip);
    ASSERT_TRUE(obsah.CanRestore());
    ASSERT_EQ(obsah.Items().size(), 3u);
    for (auto& item : obsah.Items())
        item->Ticked = true;
    // Group 10 alone first: refused before its text files are touched.
    WriteFile(ReportsDir() + QStringLiteral("/popis.txt"), "zůstane");
    ScriptedPrompts prompts;
    TObnova run(obsah, prompts);
    EXPECT_FALSE(run.Restore());
    EXPECT_TRUE(run.FinalMessage(false).startsWith(QStringLiteral("Obnova dat ze zálohy nebyla dokončena.")));
    EXPECT_EQ(ReadFile(ReportsDir() + QStringLiteral("/popis.txt")), QByteArray("zůstane"));

    obsah.GroupItem(kGroupSestavy)->Ticked = false;
    TObnova companies(obsah, prompts);
    EXPECT_FALSE(companies.Restore());
    EXPECT_EQ(companies.Failed(), (QStringList{QStringLiteral("Absolutní"), QStringLiteral("Tečky")}));
    EXPECT_FALSE(QFileInfo::exists(outside));
    QDirIterator it(path(QString()), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_FALSE(ReadFile(file) == "zlé" && !file.startsWith(path(QStringLiteral("craft"))) &&
                     !file.startsWith(path(QStringLiteral("zalohy"))) && file != payload)
            << file.toStdString();
    }
    EXPECT_TRUE(LeftoversIn(LocalCompaniesDir()).isEmpty());
}

// The child of the restore's kill loop: restores the first company of the
// archive PELORN_CHILD_ARCHIVE over the company of the same designation.
int RestoreCompanyInChild()
{
    data::test::ChildInstallation installation;
    TZalohaObsah obsah;
    obsah.Load(qEnvironmentVariable("PELORN_CHILD_ARCHIVE"));
    if (!obsah.CanRestore() || obsah.Items().empty())
        return 2;
    obsah.Items().front()->Ticked = true;
    ScriptedPrompts prompts;
    TObnova run(obsah, prompts);
    run.Shared = installation.OnServer();
    run.NoAsk = true;
    return run.Restore() ? 0 : 1;
}
[[maybe_unused]] const bool kRestoreJob = data::test::RegisterChildJob("obnov-firmu", &RestoreCompanyInChild);

TEST_P(Zaloha, ARestoreKilledAnywhereLeavesTheOldOrTheNewCompanyAndNoStage)
{
    std::unique_ptr<TBoFirma> firma = MakeCompany(QStringLiteral("Gama"), QStringLiteral("GAMA"));
    FillCompany(*firma);
    const int id = firma->ID();
    const QString zip = Backup(TBoFirmy().LoadFirma(id), QStringLiteral("gama.zip"), true);
    const auto local = [&] {
        auto database = OpenLocal(*TBoFirmy().LoadFirma(id));
        return DumpRows(*database);
    };
    const auto shared = [&] {
        auto database = TBoFirmy().LoadFirma(id)->OpenSharedDatabase(true);
        return DumpRows(*database);
    };
    const QMap<QString, QStringList> newLocal = local();
    const QMap<QString, QStringList> newShared = shared();
    // The company as it is before each restore: a table emptied since the backup.
    const auto change = [&] {
        auto database = OpenLocal(*firma);
        database->exec(QStringLiteral("delete from ") + db::quoteIdentifier(database->tableNames().first()));
    };
    change();
    const QMap<QString, QStringList> oldLocal = local();
    ASSERT_NE(oldLocal, newLocal);

    const QStringList env = data::test::InstallationEnv() << QStringLiteral("PELORN_CHILD_ARCHIVE=") + zip;
    QElapsedTimer timer;
    timer.start();
    const pid_t whole = data::test::StartChildJob("obnov-firmu", env);
    ASSERT_GT(whole, 0);
    ASSERT_EQ(data::test::WaitChild(whole), 0);
    const qint64 duration = timer.elapsed();
    EXPECT_EQ(local(), newLocal);

    const auto debris = [&] {
        QStringList found;
        for (const QString& root : {LocalCompaniesDir(), SharedCompaniesDir()})
            for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
                if (name.startsWith(QLatin1Char('.')))
                    found << root + QLatin1Char('/') + name;
        return found;
    };
    // What a restore extracts for its work (the archive's description
    // files, joined parts) lies in the work folders of the instances.
    const auto workDebris = [&] {
        QStringList found;
        QDirIterator it(WorkRootDir(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            if (entry.contains(QLatin1String("obnova")))
                found << entry;
        }
        return found;
    };
    const int kills = data::test::KillCount(6);
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE(i);
        change();
        const pid_t child = data::test::StartChildJob("obnov-firmu", env);
        ASSERT_GT(child, 0);
        QThread::msleep(static_cast<unsigned long>(duration * (i + 1) / (kills + 1)));
        data::test::KillChild(child);
        // The next start cleans; the company is then the old one or the
        // restored one, each part whole, and nothing else lies beside it
        // nor in the work folders.
        ASSERT_EQ(data::test::RunStart(), 0);
        EXPECT_TRUE(debris().isEmpty()) << debris().join(u' ').toStdString();
        EXPECT_TRUE(workDebris().isEmpty()) << workDebris().join(u' ').toStdString();
        const QMap<QString, QStringList> nowLocal = local();
        EXPECT_TRUE(nowLocal == oldLocal || nowLocal == newLocal);
        EXPECT_EQ(shared(), newShared);
    }
    // A restore after the kills completes and leaves no stage either.
    const pid_t last = data::test::StartChildJob("obnov-firmu", env);
    ASSERT_EQ(data::test::WaitChild(last), 0);
    EXPECT_EQ(local(), newLocal);
    EXPECT_TRUE(debris().isEmpty()) << debris().join(u' ').toStdString();
    if (OnServer())
        DbFirma().DropFirmaSchema(id);
}

TEST_P(Zaloha, ViewsAndReportsWithADamagedEntryKeepTheOldFiles)
{
    // An archive of two views and two reports, written stored so that a
    // byte of the second file of each group can be damaged in place.
    const QString views = path(QStringLiteral("zdroj/DATAPRG/POHLEDY/UZIVATELSKE"));
    const QString reports = path(QStringLiteral("zdroj/Sestavy/Faktury"));
    WriteFile(views + QStringLiteral("/prvni.txt"), "pohled jedna");
    WriteFile(views + QStringLiteral("/druhy.txt"), "pohled dva POSKOZENO");
    WriteFile(reports + QStringLiteral("/a.txt"), "sestava jedna");
    WriteFile(reports + QStringLiteral("/b.txt"), "sestava dva POSKOZENO");
    const QString content = path(QStringLiteral("zdroj/obsah.ini"));
    {
        TExIniFile ini(content);
        ini.WriteInteger(QStringLiteral("Verze"), QStringLiteral("Major"), PrgParam->VersionMajor());
        ini.WriteString(QStringLiteral("Verze"), QStringLiteral("Databaze"), db::snapshotEngineName());
        ini.WriteInteger(QStringLiteral("Verze"), QStringLiteral("FormatDatabaze"), db::snapshotFormatVersion());
        ini.WriteInteger(QStringLiteral("Program"), QStringLiteral("0"), kGroupSestavy);
        ini.WriteInteger(QStringLiteral("Program"), QStringLiteral("1"), kGroupPohledyAFiltry);
        ini.UpdateFile();
    }
    const QString zip = path(QStringLiteral("zalohy/pohledy.zip"));
    QDir().mkpath(path(QStringLiteral("zalohy")));
    archive::ZipOptions stored;
    stored.level = 0;
    archive::WriteZip(zip,
                      {{content, QStringLiteral("obsah.ini")},
                       {views + QStringLiteral("/prvni.txt"), QStringLiteral("DATAPRG/POHLEDY/UZIVATELSKE/prvni.txt")},
                       {views + QStringLiteral("/druhy.txt"), QStringLiteral("DATAPRG/POHLEDY/UZIVATELSKE/druhy.txt")},
                       {reports + QStringLiteral("/a.txt"), QStringLiteral("Sestavy/Faktury/a.txt")},
                       {reports + QStringLiteral("/b.txt"), QStringLiteral("Sestavy/Faktury/b.txt")}},
                      stored);
    QByteArray bytes = ReadFile(zip);
    for (int n = 0; n < 2; ++n) {
        const qsizetype at = bytes.indexOf("POSKOZENO");
        ASSERT_GE(at, 0);
        bytes[at] = 'X';
    }
    WriteFile(zip, bytes);

    // The user's views and reports as they are now.
    WriteFile(UserViewsDir() + QStringLiteral("/stary.txt"), "starý pohled");
    WriteFile(ReportsDir() + QStringLiteral("/Faktury/stara.txt"), "stará sestava");
    for (int code : {kGroupPohledyAFiltry, kGroupSestavy}) {
        SCOPED_TRACE(code);
        TZalohaObsah obsah;
        obsah.Load(zip);
        ASSERT_TRUE(obsah.CanRestore()) << obsah.RefusalText().toStdString();
        for (auto& item : obsah.Items())
            item->Ticked = item->HasCode(code);
        ScriptedPrompts prompts;
        TObnova run(obsah, prompts);
        EXPECT_FALSE(run.Restore());
        EXPECT_FALSE(run.Failed().isEmpty());
    }
    EXPECT_EQ(ReadFile(UserViewsDir() + QStringLiteral("/stary.txt")), QByteArray("starý pohled"));
    EXPECT_EQ(ReadFile(ReportsDir() + QStringLiteral("/Faktury/stara.txt")), QByteArray("stará sestava"));
    EXPECT_FALSE(QFileInfo::exists(UserViewsDir() + QStringLiteral("/prvni.txt")));
    EXPECT_FALSE(QFileInfo::exists(ReportsDir() + QStringLiteral("/Faktury/a.txt")));
    EXPECT_TRUE(LeftoversIn(ProgramDir()).isEmpty());

    // The archive whole again: the new files replace the old ones.
    WriteFile(zip, QByteArray(bytes).replace("XOSKOZENO", "POSKOZENO"));
    TZalohaObsah obsah;
    obsah.Load(zip);
    for (auto& item : obsah.Items())
        item->Ticked = true;
    ScriptedPrompts prompts;
    TObnova run(obsah, prompts);
    ASSERT_TRUE(run.Restore()) << run.FinalMessage(false).toStdString();
    EXPECT_FALSE(QFileInfo::exists(UserViewsDir() + QStringLiteral("/stary.txt")));
    EXPECT_FALSE(QFileInfo::exists(ReportsDir() + QStringLiteral("/Faktury/stara.txt")));
    EXPECT_EQ(ReadFile(UserViewsDir() + QStringLiteral("/druhy.txt")), QByteArray("pohled dva POSKOZENO"));
    EXPECT_EQ(ReadFile(ReportsDir() + QStringLiteral("/Faktury/b.txt")), QByteArray("sestava dva POSKOZENO"));
    EXPECT_TRUE(LeftoversIn(ProgramDir()).isEmpty());
}

TEST_P(Zaloha, AnOversizedCompanyDescriptionIsRefusedBeforeItIsWritten)
{
    const QString content = path(QStringLiteral("zdroj/obsah.ini"));
    QDir().mkpath(path(QStringLiteral("zdroj")));
    {
        TExIniFile ini(content);
        ini.WriteInteger(QStringLiteral("Verze"), QStringLiteral("Major"), PrgParam->VersionMajor());
        ini.WriteInteger(QStringLiteral("Firmy"), QStringLiteral("0"), 5);
        ini.UpdateFile();
    }
    // 8 MB of blanks pack into a few kilobytes.
    WriteFile(path(QStringLiteral("zdroj/firma5.ini")), "[5]\nOznaceni=Velka\n" + QByteArray(8 * 1024 * 1024, ' '));
    const QString zip = path(QStringLiteral("zalohy/velka.zip"));
    QDir().mkpath(path(QStringLiteral("zalohy")));
    archive::WriteZip(zip, {{content, QStringLiteral("obsah.ini")},
                            {path(QStringLiteral("zdroj/firma5.ini")), QStringLiteral("firma5.ini")}});
    ASSERT_LT(QFileInfo(zip).size(), 256 * 1024);
    TZalohaObsah obsah;
    try {
        obsah.Load(zip);
        FAIL() << "read whole";
    } catch (const archive::ArchiveError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Soubor firma5.ini archivu %1 je příliš velký (%2 bajtů, nejvýše 1048576).")
                      .arg(zip)
                      .arg(8 * 1024 * 1024 + 19));
    }
    // Nothing of it reached the work folder (its stages are hidden).
    QDirIterator it(CurrentWorkDir().isEmpty() ? QDir::tempPath() : CurrentWorkDir(), {QStringLiteral("firma5.ini")},
                    QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext());
}

PELORN_DATA_BOTH_ENGINES(Zaloha);

class ZalohaObsahu : public InstallationTest {};

TEST_F(ZalohaObsahu, ZipRootMatchesTheCompanyFolderAsAWholeSegment)
{
    const auto entry = [](const char* name) {
        archive::ZipEntryInfo e;
        e.name = QString::fromUtf8(name);
        return e;
    };
    const std::vector<archive::ZipEntryInfo> entries = {entry("DATA/MOJEFIRMA/Pelorn-S.db"),
                                                        entry("_SDILENA_/DATA/firma/Pelorn-S.db"),
                                                        entry("DATA\\STARA\\PELORN-S.DB")};
    EXPECT_EQ(FindZipRoot(entries, QStringLiteral("FIRMA")), QStringLiteral("_SDILENA_/DATA/firma"));
    EXPECT_EQ(FindZipRoot(entries, QStringLiteral("MOJEFIRMA")), QStringLiteral("DATA/MOJEFIRMA"));
    EXPECT_EQ(FindZipRoot(entries, QStringLiteral("STARA")), QStringLiteral("DATA/STARA"));
    EXPECT_EQ(FindZipRoot(entries, QStringLiteral("JEFIRMA")), QStringLiteral("JEFIRMA/S-nenalezeno"));
    EXPECT_EQ(FindZipRoot(entries, QString()), QStringLiteral("/S-nenalezeno"));
}

TEST_F(ZalohaObsahu, ArchiveNamesFollowTheChoice)
{
    const QDate day(2008, 3, 7);
    const struct {
        TArchiveNameChoice choice;
        const char* name;
    } cases[] = {
        {{1, 3, 0, QStringLiteral("Alfa/Beta: (x)%"), {}}, "0307Alfa%1Beta%3 %9x%a%%.zip"},
        {{3, 3, 0, {}, {}}, "0307všechny firmy.zip"},
        {{2, 3, 0, {}, {}}, "0307výběr firem.zip"},
        {{0, 3, 1, {}, QStringLiteral("pohledy a filtry")}, "0307dp pohledy a filtry.zip"},
        {{0, 3, 5, {}, {}}, "0307vše.zip"},
        {{0, 3, 2, {}, {}}, "0307výběr.zip"},
        {{3, 3, 5, {}, {}}, "0307vše.zip"},
        {{1, 3, 1, {}, {}}, "0307výběr.zip"},
        {{0, 3, 0, {}, {}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultArchiveFileName(c.choice, day), QString::fromUtf8(c.name)) << c.name;
    EXPECT_EQ(CompanyArchiveFileName(QStringLiteral("Firma 'A'"), day), QStringLiteral("0307Firma %cA%c.zip"));
    EXPECT_EQ(ProgramDataArchiveFileName(5, {}, day), QStringLiteral("0307dp vše.zip"));
}

TEST_F(ZalohaObsahu, ContentFileCarriesNoConfigurationSecrets)
{
    PrgParam->SetIdStanice(QStringLiteral("{STANICE-Z}"));
    PrgParam->SetProxy(true);
    PrgParam->SetProxyAdr(QStringLiteral("proxy.example"));
    TArchivaceItem group(kGroupPohledyAFiltry);
    const QString file = path(QStringLiteral("obsah.ini"));
    WriteContentFile(file, {&group}, true);
    const QString text = QString::fromUtf8(ReadFile(file));
    EXPECT_TRUE(text.contains(QStringLiteral("IdStanice={STANICE-Z}")));
    EXPECT_FALSE(text.contains(QStringLiteral("proxy")));
    EXPECT_FALSE(text.contains(QStringLiteral("[Firmy]"))) << "groups only";
    const TExIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Program"), QStringLiteral("0"), 0), kGroupPohledyAFiltry);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Verze"), QStringLiteral("VcetneIndexu"), 0), 1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Verze"), QStringLiteral("Databaze"), {}), QStringLiteral("SQLite"));
}

TEST_F(ZalohaObsahu, ArchivesOfAnotherVersionOrStorageAreRefused)
{
    const QString dir = path(QStringLiteral("a"));
    const struct {
        const char* major;
        const char* engine;
        const char* message;
    } cases[] = {
        {"9", "SQLite", "Záloha byla vytvořena v programu verze 9\n"},
        {nullptr, "Paradox", "ve formátu Paradox 3"},
        {nullptr, nullptr, "ve formátu (neuveden) 0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString content = dir + QStringLiteral("/obsah%1.ini").arg(++n);
        QDir().mkpath(dir);
        {
            TExIniFile ini(content);
            ini.WriteString(QStringLiteral("Verze"), QStringLiteral("Major"),
                            c.major ? QString::fromUtf8(c.major) : QString::number(PrgParam->VersionMajor()));
            if (c.engine) {
                ini.WriteString(QStringLiteral("Verze"), QStringLiteral("Databaze"), QString::fromUtf8(c.engine));
                ini.WriteInteger(QStringLiteral("Verze"), QStringLiteral("FormatDatabaze"), 3);
            }
            ini.WriteInteger(QStringLiteral("Program"), QStringLiteral("0"), 60);
            ini.UpdateFile();
        }
        const QString zip = dir + QStringLiteral("/z%1.zip").arg(n);
        archive::WriteZip(zip, {{content, QStringLiteral("obsah.ini")}});
        TZalohaObsah obsah;
        obsah.Load(zip);
        EXPECT_FALSE(obsah.CanRestore()) << c.message;
        EXPECT_TRUE(obsah.Items().empty()) << "nothing can be ticked";
        EXPECT_TRUE(obsah.RefusalText().startsWith(QStringLiteral("Obnovu dat nelze provést.\n\n")));
        EXPECT_TRUE(obsah.RefusalText().contains(QString::fromUtf8(c.message))) << obsah.RefusalText().toStdString();
    }
}

// The snapshot is one committed state while another connection writes.
TEST_F(ZalohaObsahu, DatabaseSnapshotHoldsCommittedRowsOnly)
{
    db::Database live;
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    live.setOptions(options);
    live.setPath(path(QStringLiteral("zivy/Pelorn-S.db")));
    live.open();
    live.exec(QStringLiteral("create table T (Id integer primary key, Text text)"));
    {
        auto fill = live.begin();
        for (int i = 0; i < 2000; ++i)
            live.exec(QStringLiteral("insert into T (Id, Text) values (?, ?)"), {i, QStringLiteral("řádek %1").arg(i)});
        fill.commit();
    }
    auto open = live.begin();
    live.exec(QStringLiteral("insert into T (Id, Text) values (5000, 'neuloženo')"));

    const QString copy = path(QStringLiteral("kopie.db"));
    db::BackupDatabaseFile(live.path(), copy);
    open.rollback();
    EXPECT_TRUE(db::IsReadableSnapshot(copy));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")));
    db::Database snapshot;
    snapshot.setPath(copy);
    snapshot.open();
    EXPECT_EQ(snapshot.scalar(QStringLiteral("select count(*) from T")).toInt(), 2000);
    EXPECT_THROW(db::BackupDatabaseFile(live.path(), copy), db::EngineError)
        << "an existing target is never overwritten";
    WriteFile(path(QStringLiteral("poskozena.db")), QByteArray(4096, 'x'));
    EXPECT_FALSE(db::IsReadableSnapshot(path(QStringLiteral("poskozena.db"))));
}

}  // namespace
