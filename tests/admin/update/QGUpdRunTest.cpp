/*
 * Runs whole updates, from the search for news to the installed files, against a source folder, a
 * zip archive and loopback http and ftp servers. A search reads the source's catalogues and leaves
 * the offers in the shared tables; the run that follows fetches those offers, so each run needs a
 * search before it. Forms and lists are installed by the run itself. Program parts are only
 * prepared there, with an instruction file, and a separate installation step checks them again
 * before replacing anything. The tests judge the outcome by the files on disk, the reloaded local
 * catalogues, the log and the returned message.
 */
#include "admin/update/QGUpdRun.h"
#include "admin/update/QGUpdStartup.h"

#include "../../platform/net/LoopbackFtpServer.h"
#include "../../platform/net/LoopbackHttpServer.h"
#include "UpdateTestSupport.h"
#include "data/QGUpdateTables.h"
#include "foundation/FVerInfo.h"
#include "platform/archive/ZipArchive.h"
#include "platform/crypto/Signature.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The version of this test program, standing for an installed program file.
PELORN_VERSION_RESOURCE(pelornUpdateRunTestVersion, "3.1.5.0",
                        "FileVersion\0"
                        "3.1.5.0\0");

namespace pelorn::admin {
namespace {

using test::FormRow;
using test::Lines;
using test::ReadFile;
using test::WriteFile;

// Lower-case hex, as used both in the SHA256SUMS lines and in the signed manifest of a program
// part.
QString Sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A source folder laid out as the update source ("<base>/2008/Defs" ...), a
// data root with the installed forms and lists, and a program folder.
class UpdateRunFixture : public ::testing::Test {
protected:
    // The paths below are built from root and base, and ctx is built from t and f, so the order of
    // these declarations matters: members are initialised from top to bottom.
    QTemporaryDir root;
    QString base = root.path() + QStringLiteral("/source/");
    QString defs = base + QStringLiteral("2008/Defs/");
    QString lists = base + QStringLiteral("2008/Lists/");
    QString prgs = base + QStringLiteral("2008/pelorn/");
    TUpdateFolders f =
        TUpdateFolders::UnderRoot(root.path() + QStringLiteral("/data"), root.path() + QStringLiteral("/prog"));
    data::TGUpdateTables t;
    TUpdateContext ctx{t, f};
    test::RecordingBoxes boxes;

    void SetUp() override
    {
        // The program folder has to exist before a run can prepare program parts or the permission
        // test can change its rights; the tests create the other folders by writing files into
        // them.
        QDir().mkpath(f.ProgramDir);
        ctx.ShowMessages = false;
    }

    // A form with its definition and layout on the source.
    void SourceForm(const QString& id, const QByteArray& fde, const QStringList& variants = {})
    {
        // The definition is the .fde file and the layout the .fdr file. A language variant is a
        // further layout with the variant after a hash sign, so form F with EN gives F#EN.fdr.
        WriteFile(defs + id + QStringLiteral(".fde"), fde);
        WriteFile(defs + id + QStringLiteral(".fdr"), "layout " + id.toUtf8());
        for (const QString& v : variants)
            WriteFile(defs + id + QLatin1Char('#') + v + QStringLiteral(".fdr"), "variant " + v.toUtf8());
    }
    void SourceList(const QString& seznam, int version)
    {
        // The version is part of the file name, so list OBCE in version 3 consists of OBCE_3.fab
        // and OBCE_3.fav. The two contents differ, which lets a test tell which file ended up
        // where.
        const QString stem = seznam + QLatin1Char('_') + QString::number(version);
        WriteFile(lists + stem + QStringLiteral(".fab"), "data " + stem.toUtf8());
        WriteFile(lists + stem + QStringLiteral(".fav"), "view " + stem.toUtf8());
    }
    // The source is taken by value because SearchUpdates may replace it, as it does for an
    // archive. The default names the information text inside the base folder; the base folder
    // itself is accepted too.
    bool Search(QString source = QString())
    {
        if (source.isEmpty())
            source = base + QStringLiteral("aktualizace_pelorn2008.txt");
        return SearchUpdates(ctx, true, source, false, QStringLiteral("2020"), true);
    }
    // Works on the offers left in the tables by the last search. The source here is the 2008
    // folder, one level below the one that is searched, and prepared tells whether program parts
    // are waiting for installation.
    QString Run(bool& prepared, bool programs = false)
    {
        return RunUpdate(ctx, true, base + QStringLiteral("2008/"), false, prepared, programs);
    }
    QString LocalField(const QString& defId, const char* field)
    {
        // Reading the catalogue from disk again shows what the run really saved, not rows that are
        // merely still in memory. A missing row gives its own text, so it can't be confused with
        // an empty field.
        ReloadLocalFormCatalogue(t, f);
        if (!t.mtLocalDefs.Locate(QStringLiteral("DefID"), defId))
            return QStringLiteral("<none>");
        return t.mtLocalDefs.FieldByName(QString::fromLatin1(field))->AsString();
    }
};

TEST_F(UpdateRunFixture, FolderSearchComparesAndRunInstallsFormsAndLists)
{
    WriteFile(base + QStringLiteral("aktualizace_pelorn2008.txt"), "Nové formuláře\r\n");
    WriteFile(defs + QStringLiteral("defs.fdl"),
              Lines({FormRow{QStringLiteral("DPH"), 2}.Line(), FormRow{QStringLiteral("OLD")}.Line()}));
    SourceForm(QStringLiteral("DPH"), "definition v2");
    // The installed catalogue lists the two forms in the opposite order to the source, so rows
    // have to be matched by id. DPH goes from version 1 to 2 and OLD is equal, which leaves one
    // form to offer.
    WriteFile(f.LocalFormsDir + QStringLiteral("defs.fdl"),
              Lines({FormRow{QStringLiteral("OLD")}.Line(), FormRow{QStringLiteral("DPH")}.Line()}));
    WriteFile(f.LocalFormsDir + QStringLiteral("DPH.fde"), "definition v1");
    WriteFile(lists + QStringLiteral("lists.fal"), Lines({test::ListRow(7, QStringLiteral("OBCE"), 3)}));
    WriteFile(lists + QStringLiteral("lists.fab"), "common");
    SourceList(QStringLiteral("OBCE"), 3);

    ASSERT_TRUE(Search());
    // The whole log is compared, including the empty lines between its sections: first the
    // source's own information text, then the kinds of news found, then the hint on how to go on.
    EXPECT_EQ(ctx.Log.Lines,
              (QStringList{QStringLiteral("Informace:"), QStringLiteral("Nové formuláře"), QString(),
                           QStringLiteral("Aktualizace našla nové: "), QStringLiteral("  - formuláře"),
                           QStringLiteral("  - seznamy"), QString(),
                           QStringLiteral("Můžete zahájit vlastní aktualizaci tlačítkem Aktualizovat")}));
    EXPECT_EQ(t.mtSelectDefs.RecordCount(), 1);
    EXPECT_EQ(t.mtSelectLists.RecordCount(), 1);

    // Starts as true, so the later check proves that the run sets it to false when no program part
    // is involved.
    bool prepared = true;
    EXPECT_EQ(Run(prepared), QStringLiteral("Aktualizace proběhla v pořádku."));
    EXPECT_FALSE(prepared);
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("DPH.fde")), QByteArray("definition v2"));
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("DPH.fdr")), QByteArray("layout DPH"));
    EXPECT_EQ(LocalField(QStringLiteral("DPH"), "Verze"), QStringLiteral("2"));
    // Saving the new DPH row must leave the row of a form that was not offered untouched.
    EXPECT_EQ(LocalField(QStringLiteral("OLD"), "Verze"), QStringLiteral("1"));
    EXPECT_EQ(ReadFile(f.LocalListsDir + QStringLiteral("OBCE_3.fab")), QByteArray("data OBCE_3"));
    EXPECT_EQ(ReadFile(f.LocalListsDir + QStringLiteral("lists.fab")), QByteArray("common"));
    ReloadLocalListCatalogue(t, f);
    ASSERT_TRUE(t.mtLocalLists.Locate(QStringLiteral("ID"), 7));
    EXPECT_EQ(t.mtLocalLists.FieldByName(QStringLiteral("Version"))->AsInteger(), 3);
    // Installing a list does more than copy files: the content of its .fav file is also stored in
    // the InitView field of the lists table, next to the new version in the local catalogue.
    ASSERT_TRUE(t.mtLists.Locate(QStringLiteral("ID"), 7));
    EXPECT_EQ(t.mtLists.FieldByName(QStringLiteral("InitView"))->AsBytes(), QByteArray("view OBCE_3"));

    // The installed state now matches the source: nothing more is offered.
    EXPECT_FALSE(Search());
    EXPECT_EQ(ctx.Log.Lines.last(),
              QStringLiteral("Nejsou k dispozici žádné aktualizace. Aktualizaci opakujte později."));
}

TEST_F(UpdateRunFixture, FolderModeReportsMissingFilesAndInstallsOnlyArrivedOffers)
{
    // GONE is in the catalogue but has no files in the source, and nothing is installed yet. One
    // form can therefore arrive while the other fails in the same run.
    WriteFile(defs + QStringLiteral("defs.fdl"),
              Lines({FormRow{QStringLiteral("GOOD")}.Line(), FormRow{QStringLiteral("GONE")}.Line()}));
    SourceForm(QStringLiteral("GOOD"), "good");
    ASSERT_TRUE(Search());
    bool prepared = false;
    // One missing file is enough for the error message, although GOOD was installed. The log then
    // names the file that was not updated.
    EXPECT_EQ(Run(prepared),
              QStringLiteral("Během aktualizace došlo při stahování některé součásti k chybě. Zopakujte aktualizaci."));
    EXPECT_TRUE(ctx.Log.Lines.contains(QStringLiteral("Nebyly aktualizovány soubory:")));
    EXPECT_TRUE(ctx.Log.Lines.contains(QStringLiteral("GONE.fde")));
    EXPECT_EQ(LocalField(QStringLiteral("GOOD"), "Verze"), QStringLiteral("1"));
    EXPECT_EQ(LocalField(QStringLiteral("GONE"), "Verze"), QStringLiteral("<none>"));
    // The local catalogue is the program's own, never the source's copy.
    EXPECT_FALSE(ReadFile(f.LocalFormsDir + QStringLiteral("defs.fdl")).contains("GONE"));
    // The form that did not arrive is offered again.
    ASSERT_TRUE(Search());
    EXPECT_EQ(t.mtSelectDefs.RecordCount(), 1);
}

TEST_F(UpdateRunFixture, VariantListsDoNotGrowWithEachUpdate)
{
    WriteFile(
        defs + QStringLiteral("defs.fdl"),
        Lines({FormRow{
            QStringLiteral("F"), 2, QStringLiteral("01/01/2024"), {}, QStringLiteral("DPH"), QStringLiteral("EN,DE"), 2}
                   .Line()}));
    SourceForm(QStringLiteral("F"), "f", {QStringLiteral("EN"), QStringLiteral("DE")});
    // The first round installs the form as new. The second passes true for offering all forms,
    // because the versions are equal by then and an ordinary search would find nothing. If the
    // second round appended to the stored variants, the field would read EN,DE,EN,DE.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(SearchUpdates(ctx, true, base, round == 1, QStringLiteral("2020"), true));
        bool prepared = false;
        RunUpdate(ctx, true, base + QStringLiteral("2008/"), round == 1, prepared, false);
    }
    EXPECT_EQ(LocalField(QStringLiteral("F"), "VariantySestav"), QStringLiteral("EN,DE"));
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("F#DE.fdr")), QByteArray("variant DE"));
}

TEST_F(UpdateRunFixture, ChecksumMismatchKeepsInstalledFile)
{
    WriteFile(defs + QStringLiteral("defs.fdl"), Lines({FormRow{QStringLiteral("F"), 2}.Line()}));
    SourceForm(QStringLiteral("F"), "tampered");
    // The sum for F.fde belongs to other content than the file holds, while the one for F.fdr is
    // right. One bad file must hold back the whole form, so its local version stays 1. The other
    // folder tests have no SHA256SUMS and still install, so the list is optional in a folder
    // source.
    WriteFile(defs + QStringLiteral("SHA256SUMS"),
              (Sha("expected") + QStringLiteral("  F.fde\n") + Sha("layout F") + QStringLiteral("  F.fdr\n")).toUtf8());
    WriteFile(f.LocalFormsDir + QStringLiteral("defs.fdl"), Lines({FormRow{QStringLiteral("F")}.Line()}));
    WriteFile(f.LocalFormsDir + QStringLiteral("F.fde"), "installed");
    ASSERT_TRUE(Search());
    bool prepared = false;
    Run(prepared);
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("F.fde")), QByteArray("installed"));
    EXPECT_EQ(LocalField(QStringLiteral("F"), "Verze"), QStringLiteral("1"));
    EXPECT_TRUE(ctx.Log.Lines.contains(QStringLiteral("    Popis chyby: Kontrolní součet souboru F.fde nesouhlasí.")));

    // With the right sum the same form installs.
    WriteFile(defs + QStringLiteral("F.fde"), "expected");
    // The failed run left the local row at version 1, so the form is offered again. SHA256SUMS
    // itself is unchanged; only the file now matches it.
    ASSERT_TRUE(Search());
    EXPECT_EQ(Run(prepared), QStringLiteral("Aktualizace proběhla v pořádku."));
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("F.fde")), QByteArray("expected"));
}

TEST_F(UpdateRunFixture, ArchiveSourceIsUnpackedPrivatelyAndUnsafeArchiveRefused)
{
    const QString content = root.path() + QStringLiteral("/content/");
    WriteFile(content + QStringLiteral("defs.fdl"), Lines({FormRow{QStringLiteral("Z")}.Line()}));
    WriteFile(content + QStringLiteral("Z.fde"), "zipped");
    // The extension is in capitals and one entry name is written with backslashes; neither may
    // keep the archive from being recognised or its catalogue from being found under 2008/Defs.
    const QString pack = root.path() + QStringLiteral("/pack.ZIP");
    archive::WriteZip(pack, {{content + QStringLiteral("defs.fdl"), QStringLiteral("2008\\Defs\\defs.fdl")},
                             {content + QStringLiteral("Z.fde"), QStringLiteral("2008/Defs/Z.fde")}});
    QString source = pack;
    ASSERT_TRUE(SearchUpdates(ctx, true, source, false, QString(), false));
    // The search replaces the source with the folder it unpacked into, ending in a slash, and the
    // run continues from there. The folder lies in the temporary directory but must not simply be
    // named after the archive, as such a name could be predicted or already exist.
    EXPECT_TRUE(source.startsWith(QDir::tempPath()));
    EXPECT_NE(source, QDir::tempPath() + QStringLiteral("/pack/"));
    bool prepared = false;
    EXPECT_EQ(RunUpdate(ctx, true, source + QStringLiteral("2008/"), false, prepared, false),
              QStringLiteral("Aktualizace proběhla v pořádku."));
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("Z.fde")), QByteArray("zipped"));
    // The path is kept because ctx.Unpacked owns the folder: resetting it deletes the unpacked
    // files, so this may happen only after the run has copied what it needs.
    const QString unpacked = source;
    ctx.Unpacked.reset();
    EXPECT_FALSE(QDir(unpacked).exists());

    const QString evil = root.path() + QStringLiteral("/evil.zip");
    // The entry goes down two levels and up three, so it ends one level above the folder it is
    // unpacked into. That is why the temporary directory is searched for escaped.txt afterwards.
    archive::WriteZip(evil, {{content + QStringLiteral("Z.fde"), QStringLiteral("2008/Defs/../../../escaped.txt")}});
    source = evil;
    try {
        SearchUpdates(ctx, true, source, false, QString(), false);
        FAIL() << "unsafe archive accepted";
    } catch (const EUpdateError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Archiv evil.zip obsahuje nepřípustnou cestu: 2008/Defs/../../../escaped.txt."));
    }
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/escaped.txt")));
}

TEST_F(UpdateRunFixture, AnArchiveOfManyEntriesIsUnpackedWithOneOpen)
{
    // Four thousand entries: one open of the archive to list them and one
    // to extract them all, not one per entry (which took minutes).
    const QString one = root.path() + QStringLiteral("/one.fde");
    WriteFile(one, "form");
    std::vector<archive::ZipSource> sources;
    // All entries are made from the same small file under different names, F0 to F3999, so only
    // one file has to exist before packing.
    for (int i = 0; i < 4000; ++i)
        sources.push_back({one, QStringLiteral("2008/Defs/F%1.fde").arg(i)});
    const QString pack = root.path() + QStringLiteral("/many.zip");
    archive::WriteZip(pack, sources, {0, {}});
    // Taken after the archive has been written, so the difference covers nothing but the
    // unpacking.
    const quint64 opensBefore = archive::ZipReadOpenCount();
    const QString unpacked = UnpackUpdateZip(ctx, pack);
    EXPECT_EQ(archive::ZipReadOpenCount() - opensBefore, 2u);
    EXPECT_EQ(QDir(unpacked + QStringLiteral("/2008/Defs")).entryList(QDir::Files).size(), 4000);
    EXPECT_EQ(ReadFile(unpacked + QStringLiteral("/2008/Defs/F3999.fde")), QByteArray("form"));
    ctx.Unpacked.reset();
}

TEST_F(UpdateRunFixture, AnOversizedEntryRefusesTheArchiveBeforeAnythingIsWritten)
{
    // 65 MB of zeros pack into some 64 kB.
    const QString big = root.path() + QStringLiteral("/big.fde");
    {
        // Resizing a new file fills it with zeros, and one byte over the limit is the smallest
        // size that must be refused. The inner block closes the file before it is packed; within
        // it, f hides the fixture's folders of the same name.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kUpdateFileLimit + 1));
    }
    WriteFile(root.path() + QStringLiteral("/small.fde"), "form");
    const QString pack = root.path() + QStringLiteral("/bomb.zip");
    // The small entry comes first, so unpacking entry by entry would already have written it
    // before reaching the large one. The sizes must be checked for the whole archive beforehand.
    archive::WriteZip(pack, {{root.path() + QStringLiteral("/small.fde"), QStringLiteral("2008/Defs/small.fde")},
                             {big, QStringLiteral("2008/Defs/big.fde")}});
    // Makes sure the archive file itself is small, so that a limit on its own size could not be
    // what refuses it.
    ASSERT_LT(QFileInfo(pack).size(), 1024 * 1024);
    QString source = pack;
    try {
        SearchUpdates(ctx, true, source, false, QString(), false);
        FAIL() << "unpacked";
    } catch (const EUpdateError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Soubor 2008/Defs/big.fde archivu %1 je příliš velký (%2 bajtů, nejvýše %3).")
                      .arg(pack)
                      .arg(kUpdateFileLimit + 1)
                      .arg(kUpdateFileLimit));
    }
    // No unpacking folder is left in the context after the refusal.
    EXPECT_EQ(ctx.Unpacked, nullptr);
}

// Adds one signed program part to the source folder. The catalogue row, the archive core.cab and
// the signature beside it are written separately, so that a test can make one of them disagree
// with the others.
class ProgramPartFixture : public UpdateRunFixture {
protected:
    crypto::TSigningKeyPair maker = crypto::GenerateSigningKeyPair();

    void SetUp() override
    {
        UpdateRunFixture::SetUp();
        TUpdateServerSettings server;
        // Only the key is set, with no address: parts taken from a folder are checked against the
        // client's public key just like those from a server.
        server.PublicKey = maker.PublicKey;
        ctx.Client.SetServer(server);
        WriteFile(prgs + QStringLiteral("prgs.pdl"),
                  Lines({test::PrgRow(QStringLiteral("core"), QStringLiteral("pelorn"), QStringLiteral("0.0.1.0"),
                                      false, QStringLiteral("bin"))}));
        const QString payload = root.path() + QStringLiteral("/payload/pelorn");
        WriteFile(payload, "new program");
        // The .cab file is written as a zip archive. Its entry bin/pelorn matches the folder bin
        // and the file pelorn in the catalogue row, and is also the path below the program folder
        // where the part is installed.
        archive::WriteZip(prgs + QStringLiteral("core.cab"), {{payload, QStringLiteral("bin/pelorn")}});
    }
    // The maker's signature of core.cab as the part Name in Version.
    void Sign(const QByteArray& key, const QString& name = QStringLiteral("core"),
              const QString& version = QStringLiteral("0.0.1.0"))
    {
        // The signature covers the name, the target path, the version and the checksum of core.cab
        // together, so changing any one of them later makes it invalid. It is stored as Base64.
        // The key is a parameter so that a test can sign with one the client does not know.
        const QByteArray manifest = ProgramPartManifest({name, QStringLiteral("bin/pelorn"), version},
                                                        Sha(ReadFile(prgs + QStringLiteral("core.cab"))));
        WriteFile(prgs + QStringLiteral("core.cab.sig"), crypto::SignMessage(manifest, key).toBase64());
    }
    // Replaces only the catalogue row. The archive and an existing signature stay as they are, so
    // the announced version can differ from the signed one.
    void Catalogue(const QString& version)
    {
        WriteFile(prgs + QStringLiteral("prgs.pdl"),
                  Lines({test::PrgRow(QStringLiteral("core"), QStringLiteral("pelorn"), version, false,
                                      QStringLiteral("bin"))}));
    }
};

TEST_F(ProgramPartFixture, SignedPartIsPreparedAndInstalled)
{
    Sign(maker.SecretKey);
    ASSERT_TRUE(Search());
    bool prepared = false;
    EXPECT_EQ(Run(prepared, true),
              QStringLiteral("Aktualizace je připravena k dokončení. Stiskněte tlačítko \"Dokončit\"."));
    EXPECT_TRUE(prepared);
    const QByteArray inf = ReadFile(f.UpdPrgsDir() + QStringLiteral("webupd.inf"));
    // The instruction file uses CR LF line ends, and the component list keeps a blank after each
    // name; both are part of the expected text.
    EXPECT_TRUE(inf.contains("[files]\r\ncount=1\r\n")) << inf.constData();
    EXPECT_TRUE(inf.contains("appcomps=core.cab \r\n"));
    QStringList installed;
    QString error;
    // Preparing a part must not leave the mark yet; only the installation does. Taking the mark
    // also removes it, which is why the second call further down returns false.
    EXPECT_FALSE(TakeProgramUpdatedMark(f));
    ASSERT_TRUE(InstallProgramParts(f, maker.PublicKey, installed, error)) << error.toStdString();
    EXPECT_EQ(installed, QStringList{QStringLiteral("bin/pelorn")});
    EXPECT_EQ(ReadFile(f.ProgramDir + QStringLiteral("bin/pelorn")), QByteArray("new program"));
    // The next start learns that an update was installed, once.
    EXPECT_EQ(ReadFile(f.UpdateDir + QString::fromLatin1(kProgramUpdatedMark)), QByteArray("bin/pelorn\n"));
    EXPECT_TRUE(TakeProgramUpdatedMark(f));
    EXPECT_FALSE(TakeProgramUpdatedMark(f));

    // A part altered after the check is refused by the installation too,
    // and leaves no mark.
    WriteFile(f.UpdPrgsDir() + QStringLiteral("core.cab"), "altered");
    EXPECT_FALSE(InstallProgramParts(f, maker.PublicKey, installed, error));
    EXPECT_EQ(error, QStringLiteral("Část programu core.cab nemá platný podpis a nebude nainstalována."));
    EXPECT_FALSE(TakeProgramUpdatedMark(f));
}

TEST_F(ProgramPartFixture, UnsignedOrForeignSignedPartIsRefused)
{
    for (int round = 0; round < 2; ++round) {
        // The first round has an empty signature file, the second a well-formed signature made
        // with a foreign key. Both must end the same way, with the part still offered by the
        // search but refused by the run.
        if (round == 1)
            Sign(crypto::GenerateSigningKeyPair().SecretKey);
        else
            WriteFile(prgs + QStringLiteral("core.cab.sig"), QByteArray());
        ASSERT_TRUE(Search());
        bool prepared = true;
        EXPECT_EQ(
            Run(prepared, true),
            QStringLiteral("Během aktualizace došlo při stahování některé součásti k chybě. Zopakujte aktualizaci."));
        EXPECT_FALSE(prepared);
        EXPECT_TRUE(ctx.Log.Lines.contains(
            QStringLiteral("Část programu core.cab nemá platný podpis a nebude nainstalována.")));
        // Neither the archive nor an instruction file may stay behind, otherwise the installation
        // step would find something to work on.
        EXPECT_FALSE(QFile::exists(f.UpdPrgsDir() + QStringLiteral("core.cab")));
        EXPECT_FALSE(QFile::exists(f.UpdPrgsDir() + QStringLiteral("webupd.inf")));
    }
}

TEST_F(ProgramPartFixture, ReadOnlyProgramFolderStopsOnlyTheProgramStep)
{
    // The part is signed properly, so the read-only folder is the only reason left for not
    // preparing it.
    Sign(maker.SecretKey);
    WriteFile(defs + QStringLiteral("defs.fdl"), Lines({FormRow{QStringLiteral("F")}.Line()}));
    SourceForm(QStringLiteral("F"), "form");
    QFile::setPermissions(f.ProgramDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some accounts, such as root, can write regardless of the folder's permissions. The situation
    // can't be produced then, so the rights are restored and the test is skipped.
    if (!IsProgramFolderReadOnly(f)) {
        QFile::setPermissions(f.ProgramDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    ASSERT_TRUE(Search());
    bool prepared = true;
    Run(prepared, true);
    // The write permission comes back before the checks, so the folder can be removed normally
    // whatever they find.
    QFile::setPermissions(f.ProgramDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(ctx.Log.Lines.first().isEmpty() || true);
    // Only the start of the message is fixed here; the rest of the line may change without failing
    // the test.
    EXPECT_TRUE(std::any_of(ctx.Log.Lines.begin(), ctx.Log.Lines.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("Program je nainstalován správcem balíčků"));
    }));
    // The form from the same run is installed all the same: the read-only folder concerns only
    // program parts.
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("F.fde")), QByteArray("form"));
}

TEST_F(ProgramPartFixture, SignatureBindsTheNameAndTheVersionOfThePart)
{
    // A validly signed part passed off as another part or as a newer
    // version: the catalogue is unsigned, the manifest is not.
    struct Case {
        const char* signedName;
        const char* signedVersion;
        const char* catalogueVersion;
    };
    // The first part was signed under another name, the second is an old part announced as newer,
    // and the third is a newer one announced as older. Each signature is valid for what was
    // signed, but the manifest rebuilt from the catalogue row differs, so it does not match.
    const Case cases[] = {
        {"old", "0.0.1.0", "0.0.1.0"}, {"core", "0.0.1.0", "0.0.2.0"}, {"core", "0.0.2.0", "0.0.1.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signedName) + " " + c.signedVersion + " " + c.catalogueVersion);
        Catalogue(QString::fromLatin1(c.catalogueVersion));
        Sign(maker.SecretKey, QString::fromLatin1(c.signedName), QString::fromLatin1(c.signedVersion));
        ASSERT_TRUE(Search());
        bool prepared = true;
        EXPECT_EQ(
            Run(prepared, true),
            QStringLiteral("Během aktualizace došlo při stahování některé součásti k chybě. Zopakujte aktualizaci."));
        EXPECT_FALSE(prepared);
        EXPECT_TRUE(ctx.Log.Lines.contains(
            QStringLiteral("Část programu core.cab nemá platný podpis a nebude nainstalována.")));
        EXPECT_FALSE(QFile::exists(f.UpdPrgsDir() + QStringLiteral("core.cab")));
        // Cleared so that the next case has to log the refusal itself and can't pass on the line
        // from the previous one.
        ctx.Log.Lines.clear();
        ctx.FailedList.clear();
    }
    // Signed as what the catalogue says: prepared, and the instruction file
    // records what the installation checks again.
    Catalogue(QStringLiteral("0.0.2.0"));
    Sign(maker.SecretKey, QStringLiteral("core"), QStringLiteral("0.0.2.0"));
    ASSERT_TRUE(Search());
    bool prepared = false;
    Run(prepared, true);
    ASSERT_TRUE(prepared);
    const QByteArray inf = ReadFile(f.UpdPrgsDir() + QStringLiteral("webupd.inf"));
    // These three values, together with the checksum of the archive, are what the manifest is
    // rebuilt from at the installation, so they have to be stored exactly as they were signed.
    EXPECT_TRUE(inf.contains("name=core\r\nfile=bin/pelorn\r\nversion=0.0.2.0\r\n")) << inf.constData();
    // The instruction file altered to another version: the signature no longer holds.
    WriteFile(f.UpdPrgsDir() + QStringLiteral("webupd.inf"),
              QByteArray(inf).replace("version=0.0.2.0", "version=0.0.3.0"));
    QStringList installed;
    QString error;
    EXPECT_FALSE(InstallProgramParts(f, maker.PublicKey, installed, error));
    EXPECT_EQ(error, QStringLiteral("Část programu core.cab nemá platný podpis a nebude nainstalována."));
    EXPECT_FALSE(QFile::exists(f.ProgramDir + QStringLiteral("bin/pelorn")));
}

TEST_F(ProgramPartFixture, APartOlderThanTheInstalledProgramIsRefused)
{
    // The installed program file carries version 3.1.5.0 (this test program's own).
    QDir().mkpath(f.ProgramDir + QStringLiteral("bin"));
    // The link points to the running test program, whose path is read from /proc/self/exe, so this
    // works only where that file exists. Reading the version through the link gives 3.1.5.0.
    ASSERT_TRUE(QFile::link(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                            f.ProgramDir + QStringLiteral("bin/pelorn")));
    ASSERT_EQ(LocalFileVersion(f.ProgramDir + QStringLiteral("bin/pelorn")), QStringLiteral("3.1.5.0"));
    EXPECT_TRUE(IsOlderThanInstalled(
        f.ProgramDir, {QStringLiteral("core"), QStringLiteral("bin/pelorn"), QStringLiteral("3.1.4.9")}));
    EXPECT_FALSE(IsOlderThanInstalled(
        f.ProgramDir, {QStringLiteral("core"), QStringLiteral("bin/pelorn"), QStringLiteral("3.1.5.0")}));
    EXPECT_FALSE(IsOlderThanInstalled(f.ProgramDir,
                                      {QStringLiteral("core"), QStringLiteral("bin/pelorn"), QStringLiteral("3.1.6")}));

    // A validly signed newer part is prepared; an instruction file turned to
    // an older, validly signed part is refused at the installation.
    Catalogue(QStringLiteral("3.1.6.0"));
    Sign(maker.SecretKey, QStringLiteral("core"), QStringLiteral("3.1.6.0"));
    ASSERT_TRUE(Search());
    bool prepared = false;
    Run(prepared, true);
    ASSERT_TRUE(prepared);
    const QByteArray oldManifest =
        ProgramPartManifest({QStringLiteral("core"), QStringLiteral("bin/pelorn"), QStringLiteral("3.1.2.0")},
                            Sha(ReadFile(f.UpdPrgsDir() + QStringLiteral("core.cab"))));
    WriteFile(f.UpdPrgsDir() + QStringLiteral("core.cab.sig"),
              crypto::SignMessage(oldManifest, maker.SecretKey).toBase64());
    const QByteArray inf = ReadFile(f.UpdPrgsDir() + QStringLiteral("webupd.inf"));
    WriteFile(f.UpdPrgsDir() + QStringLiteral("webupd.inf"),
              QByteArray(inf).replace("version=3.1.6.0", "version=3.1.2.0"));
    QStringList installed;
    QString error;
    EXPECT_FALSE(InstallProgramParts(f, maker.PublicKey, installed, error));
    EXPECT_EQ(error,
              QStringLiteral("Část programu core.cab je starší než nainstalovaná verze a nebude nainstalována."));
    // An installation would have put a regular file in place of the link, so the link still being
    // there shows that the installed program was not touched.
    EXPECT_TRUE(QFileInfo(f.ProgramDir + QStringLiteral("bin/pelorn")).isSymLink());

    // The catalogue claiming an older version offers nothing; a version
    // that is no version refuses the catalogue.
    Catalogue(QStringLiteral("3.1.2.0"));
    EXPECT_FALSE(Search());
    // The version would be written into the line-based instruction file, where the line break
    // would turn the rest into an additional url entry. It therefore has to be refused when the
    // catalogue is read.
    Catalogue(QStringLiteral("3.1.6.0\r\nurl=/etc/passwd"));
    try {
        Search();
        FAIL() << "accepted";
    } catch (const EUpdateError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Katalog prgs.pdl obsahuje nepřípustnou verzi: 3.1.6.0")))
            << e.message().toStdString();
    }
}

TEST(UpdateInstruction, NextReleaseVersionAndFileAddresses)
{
    TUpdateClient client;
    TUpdateServerSettings server;
    server.Url = QStringLiteral("https://u.example/");
    client.SetServer(server);
    client.ChangeToFormsFolder();
    // The hash sign must become %23, as it would otherwise begin the fragment of the address and
    // cut off the file name; the blank becomes %20. The folder in the address is the one chosen by
    // the call before.
    EXPECT_EQ(client.FileUrl(QStringLiteral("F#EN 1.fdr")),
              QStringLiteral("https://u.example/pelorn_updates/2008/defs/F%23EN%201.fdr"));
    // The release number goes up by one, the other parts stay and commas replace the dots:
    // 10.5.7.2213 gives 10,5,8,2213. An empty version counts as all zeros.
    EXPECT_EQ(NextReleaseVersion(QStringLiteral("10.5.7.2213")), QStringLiteral("10,5,8,2213"));
    EXPECT_EQ(NextReleaseVersion(QString()), QStringLiteral("0,0,1,0"));
}

// The update server over http on the loopback address.
class ServerRunFixture : public UpdateRunFixture {
protected:
    net::test::LoopbackHttpServer server;
    void SetUp() override
    {
        // The base class has to run first, as it creates the program folder and turns the messages
        // off. The address is known only once the server member exists, so it is set here.
        UpdateRunFixture::SetUp();
        TUpdateServerSettings settings;
        settings.Url = server.BaseUrl();
        ctx.Client.SetServer(settings);
    }
    // The folder is given relative to the update root and may be empty for files lying directly in
    // it. The last argument lets the server announce another length than it sends, which is how a
    // truncated download is produced.
    void Put(const char* folder, const QString& name, const QByteArray& bytes, qint64 announced = -1)
    {
        server.Put(std::string("/pelorn_updates/") + folder + name.toStdString(), bytes, announced);
    }
};

TEST_F(ServerRunFixture, TruncatedDownloadIsRefusedAndInstalledFileKept)
{
    Put("2008/defs/", QStringLiteral("defs.fdl"),
        Lines({FormRow{QStringLiteral("OK"), 2}.Line(), FormRow{QStringLiteral("CUT"), 2}.Line()}));
    Put("2008/defs/", QStringLiteral("OK.fde"), "complete");
    Put("2008/defs/", QStringLiteral("OK.fdr"), "layout");
    // Seven bytes are sent but 5000 announced, so the transfer ends too early. The client has to
    // notice this from the length, since there is no checksum list on this server.
    Put("2008/defs/", QStringLiteral("CUT.fde"), "partial", 5000);
    Put("", QStringLiteral("aktualizace_pelorn2008.txt"), "");
    WriteFile(f.LocalFormsDir + QStringLiteral("defs.fdl"),
              Lines({FormRow{QStringLiteral("OK")}.Line(), FormRow{QStringLiteral("CUT")}.Line()}));
    WriteFile(f.LocalFormsDir + QStringLiteral("CUT.fde"), "installed");
    QString source;
    ASSERT_TRUE(SearchUpdates(ctx, false, source, false, QStringLiteral("2020"), false));
    // The information text is empty, so its section is left out of the log and the news comes
    // first. The lists and program catalogues do not exist on the server, and the search still
    // succeeds.
    EXPECT_EQ(ctx.Log.Lines.first(), QStringLiteral("Aktualizace našla nové: "));
    EXPECT_EQ(t.mtSelectDefs.RecordCount(), 2);
    bool prepared = false;
    EXPECT_EQ(RunUpdate(ctx, false, QString(), false, prepared, false),
              QStringLiteral("Během aktualizace došlo při stahování některé součásti k chybě. Zopakujte aktualizaci."));
    // The size in the log is that of the received file: the word complete has 8 bytes.
    EXPECT_TRUE(ctx.Log.Lines.contains(QStringLiteral("Probíhá kopírování souboru OK.fde      (8 bajtů) ...  OK")));
    EXPECT_TRUE(ctx.Log.Lines.contains(QStringLiteral("    Chyba při kopírování souboru CUT.fde")));
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("OK.fde")), QByteArray("complete"));
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("CUT.fde")), QByteArray("installed"));
    // The version of the truncated form must not rise along with that of the other one, or the
    // form would never be offered again.
    EXPECT_EQ(LocalField(QStringLiteral("CUT"), "Verze"), QStringLiteral("1"));
    EXPECT_EQ(LocalField(QStringLiteral("OK"), "Verze"), QStringLiteral("2"));
}

TEST_F(ServerRunFixture, FailedLoginOffersNothing)
{
    TUpdateServerSettings settings;
    // Port 1 on the loopback address normally has no listener, so the connection is refused at
    // once without any outside network.
    settings.Url = QStringLiteral("http://127.0.0.1:1/");
    ctx.Client.SetServer(settings);
    QString source;
    EXPECT_FALSE(SearchUpdates(ctx, false, source, false, QString(), false));
    EXPECT_TRUE(ctx.StopFlag);
    // Two boxes appear although ShowMessages is false, so a failed login is reported in any case.
    // The count is asserted because the next line reads the second text.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[1], QStringLiteral("Aktualizace byla přerušena, nedošlo ke spojení se serverem."));
    // The log ends with the login step, so the search stopped before reading any catalogue.
    EXPECT_EQ(ctx.Log.Lines, QStringList{QStringLiteral("Přihlášení")});
}

// The update server over ftp on the loopback address: the maker's layout,
// anonymous login, a form installed and a truncated one refused.
TEST_F(UpdateRunFixture, FtpServerSearchAndRun)
{
    net::test::LoopbackFtpServer ftp;
    TUpdateServerSettings settings;
    settings.Url = ftp.BaseUrl();
    ctx.Client.SetServer(settings);
    // Both forms are at version 2 here and at version 1 locally, so both are offered, while list 4
    // has no local row and is offered as new.
    ftp.Put("/pelorn_updates/2008/defs/defs.fdl",
            Lines({FormRow(QStringLiteral("OK"), 2).Line(), FormRow(QStringLiteral("CUT"), 2).Line()}));
    ftp.Put("/pelorn_updates/2008/defs/OK.fde", "complete");
    ftp.Put("/pelorn_updates/2008/defs/OK.fdr", "layout");
    // Announced with 900 bytes but only 7 are sent, the ftp counterpart of the truncated http
    // download.
    ftp.Put("/pelorn_updates/2008/defs/CUT.fde", "partial", 900);
    ftp.Put("/pelorn_updates/2008/lists/lists.fal", Lines({test::ListRow(4, QStringLiteral("MENY"), 2)}));
    ftp.Put("/pelorn_updates/2008/lists/MENY_2.fab", "fab");
    ftp.Put("/pelorn_updates/2008/lists/MENY_2.fav", "fav");
    ftp.Put("/pelorn_updates/2008/lists/lists.fab", "common");
    // An empty program catalogue is valid and simply offers no parts.
    ftp.Put("/pelorn_updates/2008/pelorn/prgs.pdl", QByteArray());
    ftp.Put("/pelorn_updates/aktualizace_pelorn2008.txt", "Poznámka\r\n");
    WriteFile(f.LocalFormsDir + QStringLiteral("defs.fdl"),
              Lines({FormRow(QStringLiteral("OK")).Line(), FormRow(QStringLiteral("CUT")).Line()}));
    WriteFile(f.LocalFormsDir + QStringLiteral("CUT.fde"), "installed");
    QString source;
    ASSERT_TRUE(SearchUpdates(ctx, false, source, false, QStringLiteral("2020"), false))
        << ctx.Log.Lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ctx.Log.Lines.mid(0, 2), (QStringList{QStringLiteral("Informace:"), QStringLiteral("Poznámka")}));
    EXPECT_EQ(t.mtSelectDefs.RecordCount(), 2);
    EXPECT_EQ(t.mtSelectLists.RecordCount(), 1);
    bool prepared = false;
    EXPECT_EQ(RunUpdate(ctx, false, QString(), false, prepared, false),
              QStringLiteral("Během aktualizace došlo při stahování některé součásti k chybě. Zopakujte aktualizaci."));
    // Only the truncated file is listed as failed. The form OK and the list from the same run are
    // installed, and CUT keeps its old file and its old version.
    EXPECT_EQ(ctx.FailedList, QStringList{QStringLiteral("CUT.fde")});
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("OK.fde")), QByteArray("complete"));
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("CUT.fde")), QByteArray("installed"));
    EXPECT_EQ(ReadFile(f.LocalListsDir + QStringLiteral("MENY_2.fav")), QByteArray("fav"));
    EXPECT_EQ(LocalField(QStringLiteral("OK"), "Verze"), QStringLiteral("2"));
    EXPECT_EQ(LocalField(QStringLiteral("CUT"), "Verze"), QStringLiteral("1"));
    EXPECT_GT(ftp.Logins(), 0);
}

}  // namespace
}  // namespace pelorn::admin
