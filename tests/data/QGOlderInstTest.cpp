/*
 * Tests the parts that deal with older installations and their data, each against files made in
 * the test's own folder. The recognisers are asked about folders holding marker files of set sizes
 * or executables with a version section. The catalog imports run with a fake opener that writes
 * and opens small data files, while lambdas stand in for the import routine and its callbacks and
 * record what reaches them. The rest checks sort flags, condition texts for fields, and starting a
 * configured outside program with an account number. Fixtures that set a global hook or opener put
 * it back in TearDown, so one test does not affect the next.
 */
#include "data/DataTestSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QGOlderInst.h"
#include "foundation/fand/FandTestFiles.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <map>

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::InstallationTest;

namespace {

class OlderInstallations : public InstallationTest {
protected:
    QString folder(const QString& name)
    {
        const QString dir = path(name);
        QDir().mkpath(dir);
        return dir;
    }
    // The size is what matters to the recognisers, so the content is plain filler. A failed
    // ASSERT_TRUE leaves this helper only; the calling test runs on and is marked as failed.
    void writeFile(const QString& dir, const QString& name, qint64 size)
    {
        QFile f(dir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // A small executable file carrying the program's version information.
    bool writeVersionedFile(const QString& dir, const QString& name, const QByteArray& version)
    {
        // The system's own "true" program serves as a small valid executable to copy. Without it
        // or objcopy the answer is false, which lets the caller skip instead of fail.
        const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
        const QString source = QStandardPaths::findExecutable(QStringLiteral("true"));
        if (objcopy.isEmpty() || source.isEmpty())
            return false;
        const QString blob = path(QStringLiteral("version.bin"));
        QFile f(blob);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The length 26 is given because the text has zero bytes inside: 8 letters and a zero,
        // then 16 letters and a zero. Without it the array would end at the first zero and lose
        // the key name.
        f.write(QByteArray("PELORNVI\0FixedFileVersion\0", 26) + version + QByteArray("\0\0", 2));
        f.close();
        QProcess p;
        // objcopy reads the source and writes the copy with the added section to the last
        // argument, so an existing file of that name is replaced. The tests use this to change a
        // version in place.
        p.start(objcopy, {QStringLiteral("--add-section"), QStringLiteral(".pelorn_version=") + blob,
                          QStringLiteral("--set-section-flags"), QStringLiteral(".pelorn_version=contents,readonly"),
                          source, dir + QLatin1Char('/') + name});
        // Finishing in time is not enough: a crash or a nonzero exit code also means that there is
        // no usable file.
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

// Which recognisers answer true for a folder.
QStringList Recognised(const QString& dir)
{
    // The order here is the order of the names in the result, and the expected lists are compared
    // with it in order. Vorm stands last, so a folder of the 2000 edition gives Vorm2000, Vorm.
    const std::vector<std::pair<const char*, bool (*)(const QString&)>> checks = {
        {"Pelorn5x", IsPelorn5xFolder},     {"Pelorn2000", IsPelorn2000Folder},
        {"Pelorn2007", IsPelorn2007Folder}, {"Vorm98", IsVorm98Folder},
        {"Vorm99", IsVorm99Folder},         {"Vorm2000", IsVorm2000Folder},
        {"Vorm2001", IsVorm2001Folder},     {"Vorm2002", IsVorm2002Folder},
        {"Vorm2003", IsVorm2003Folder},     {"Vorm2004", IsVorm2004Folder},
        {"Vorm2005", IsVorm2005Folder},     {"Vorm2006", IsVorm2006Folder},
        {"Vorm2007", IsVorm2007Folder},     {"Vorm", IsVormFolder},
    };
    QStringList out;
    for (const auto& [name, check] : checks)
        if (check(dir))
            out.append(QString::fromLatin1(name));
    return out;
}

}  // namespace

TEST_F(OlderInstallations, MarkerFilesAndTheirSizes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, qint64>> files;
        QStringList expected;
    };
    // The pairs differ in one thing at a time: pelorn0.trg counts at 523 bytes and not at 524,
    // param3.000 beside vorm2000.rdb at 1199 and not at 1200. The 2003 marker needs no second
    // file, and for 2007 a param3.000 of 5 bytes does no harm. The 98 and 99 folders answer to
    // their own recogniser but not to the general Vorm one.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"5x", {{QStringLiteral("p.rdb"), 10}, {QStringLiteral("pelorn0.trg"), 523}}, {QStringLiteral("Pelorn5x")}},
        {"5x wrong size", {{QStringLiteral("p.rdb"), 10}, {QStringLiteral("pelorn0.trg"), 524}}, {}},
        {"5x names in capitals",
         {{QStringLiteral("P.RDB"), 10}, {QStringLiteral("PELORN0.TRG"), 523}},
         {QStringLiteral("Pelorn5x")}},
        {"98", {{QStringLiteral("vorm98.rdb"), 1}, {QStringLiteral("param3.000"), 1058}}, {QStringLiteral("Vorm98")}},
        {"99", {{QStringLiteral("vorm99.rdb"), 1}, {QStringLiteral("param3.000"), 1092}}, {QStringLiteral("Vorm99")}},
        {"2000",
         {{QStringLiteral("vorm2000.rdb"), 1}, {QStringLiteral("param3.000"), 1199}},
         {QStringLiteral("Vorm2000"), QStringLiteral("Vorm")}},
        {"2000 wrong size", {{QStringLiteral("vorm2000.rdb"), 1}, {QStringLiteral("param3.000"), 1200}}, {}},
        {"2003 alone", {{QStringLiteral("vorm2003.rdb"), 0}}, {QStringLiteral("Vorm2003"), QStringLiteral("Vorm")}},
        {"2007 with others",
         {{QStringLiteral("vorm2007.rdb"), 0}, {QStringLiteral("param3.000"), 5}},
         {QStringLiteral("Vorm2007"), QStringLiteral("Vorm")}},
        {"98 marker without param", {{QStringLiteral("vorm98.rdb"), 1}}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, numbered from case0, keeps the markers of one case from being
        // seen in the next.
        const QString dir = folder(QStringLiteral("case%1").arg(n++));
        for (const auto& [name, size] : c.files)
            writeFile(dir, name, size);
        EXPECT_EQ(Recognised(dir), c.expected);
        // A folder name ending in a slash must give the same answer.
        EXPECT_EQ(Recognised(dir + QLatin1Char('/')), c.expected);
    }
    EXPECT_EQ(Recognised(path(QStringLiteral("missing"))), QStringList());
}

TEST_F(OlderInstallations, ProgramFilesAreRecognisedByTheirVersion)
{
    const QString p2000 = folder(QStringLiteral("p2000"));
    // Only the first file may skip the test. Once it has been made the tools are known to work, so
    // the later ones are asserted.
    if (!writeVersionedFile(p2000, QStringLiteral("P2000.exe"), "2.1.0.5"))
        GTEST_SKIP() << "objcopy is not available to make a versioned file";
    EXPECT_TRUE(IsPelorn2000Folder(p2000));
    // The maintenance program decides when it is there, even against P2000.exe.
    ASSERT_TRUE(writeVersionedFile(p2000, QStringLiteral("P2000DU.exe"), "2.0.0.0"));
    EXPECT_FALSE(IsPelorn2000Folder(p2000));
    ASSERT_TRUE(writeVersionedFile(p2000, QStringLiteral("P2000DU.exe"), "2.1.3.0"));
    EXPECT_TRUE(IsPelorn2000Folder(p2000));

    const QString p2007 = folder(QStringLiteral("p2007"));
    ASSERT_TRUE(writeVersionedFile(p2007, QStringLiteral("Pelorn2007.exe"), "9.1.0.0"));
    EXPECT_TRUE(IsPelorn2007Folder(p2007));
    ASSERT_TRUE(writeVersionedFile(p2007, QStringLiteral("Pelorn2007.exe"), "9.2.0.0"));
    EXPECT_FALSE(IsPelorn2007Folder(p2007));
    // Opening for writing empties the earlier executable, so 100 filler bytes are left under the
    // right name. The name alone must not be enough.
    writeFile(p2007, QStringLiteral("Pelorn2007.exe"), 100);  // no version information
    EXPECT_FALSE(IsPelorn2007Folder(p2007));
}

// --- catalog import ------------------------------------------------------------

namespace {

// An old data file of the test's folder with one four-character field;
// records that it was closed before it went.
class LoggedFile : public exchange::TFandData {
public:
    LoggedFile(const QString& dir, const QString& name, QStringList* log)
        : TFandData(dir, name, false), m_name(name), m_log(log)
    {
        // The field starts at offset 0 and is 4 characters long, which fits the records "KOD1"
        // that the opener writes.
        Fields().Add(std::make_unique<exchange::TFandFieldA>(this, QStringLiteral("Kod"), 0, 4, false));
    }
    // Active() is still valid here because the base part is destroyed after this body. The log
    // must outlive the file; it belongs to the opener, which the fixture holds.
    ~LoggedFile() override { m_log->append((Active() ? QStringLiteral("open ") : QStringLiteral("close ")) + m_name); }

private:
    QString m_name;
    QStringList* m_log;
};

// Stands in for the opener of old data files. Both kinds of catalog end in the same private
// open(), which notes the kind and the first key value, so a test can tell from the log which way
// a call came.
class FakeOpener : public TFandFileOpener {
public:
    std::unique_ptr<exchange::TFandData> OpenVormFandFile(exchange::TVormCatalog&, const QVariantList& key) override
    {
        return open(QStringLiteral("vorm"), key);
    }
    std::unique_ptr<exchange::TFandData> OpenFandFile(exchange::TPelorn5xCatalog&, const QVariantList& key) override
    {
        return open(QStringLiteral("pelorn"), key);
    }
    QString dir;
    QStringList log;
    int records = 25;

private:
    std::unique_ptr<exchange::TFandData> open(const QString& kind, const QVariantList& key)
    {
        // Logged before anything can fail, so a request for a missing file shows up too. The name
        // "chybi" is the agreed key for a file that cannot be opened.
        log.append(kind + QLatin1Char(' ') + key.value(0).toString());
        if (key.value(0).toString() == QStringLiteral("chybi"))
            return nullptr;
        const QString name = key.value(0).toString() + QStringLiteral(".DAT");
        QFile f(dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly))
            return nullptr;
        // As many equal records as the test asked for; the count decides the progress step, so
        // tests change it before a run.
        f.write(exchange::test::FandFile(QList<QByteArray>(records, QByteArrayLiteral("KOD1"))));
        f.close();
        auto file = std::make_unique<LoggedFile>(dir, name, &log);
        // Handed over already open, which the import routine of the first test checks.
        file->SetActive(true);
        return file;
    }
};

class CatalogImport : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        m_opener.dir = m_dir.path();
        // The opener is global and this one is a member of the fixture, so the earlier one is kept
        // and put back in TearDown before the member is destroyed.
        m_previous = SetFandFileOpener(&m_opener);
    }
    void TearDown() override
    {
        SetFandFileOpener(m_previous);
        InstallationTest::TearDown();
    }
    QString file(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    FakeOpener m_opener;
    TFandFileOpener* m_previous = nullptr;
    // Only passed through to the opener and the routine.
    exchange::TVormCatalog m_vorm{QString(), 2005};
    exchange::TPelorn5xCatalog m_pelorn{QString(), 13};
};

}  // namespace

TEST_F(CatalogImport, RunsTheRoutineWithStepsProgressAndTheOpenFile)
{
    QStringList events;
    // Both callbacks answer true to let the import go on and write into the same list as the
    // routine, which makes the order between the three visible.
    auto onStep = [&](int step, int count, const QString& name) {
        events << QStringLiteral("step %1/%2 %3").arg(step).arg(count).arg(name);
        return true;
    };
    auto onProgress = [&](int pos, int max, const QString& name) {
        events << QStringLiteral("progress %1/%2 %3").arg(pos).arg(max).arg(name);
        return true;
    };
    int seenStep = 0;
    quint8 seenFlags = 0;
    int seenOption = 0;
    // The routine captures this by reference, so one lambda can check both catalogs: it is pointed
    // at the second one before the second run.
    exchange::TFandCatalog* expected = &m_vorm;
    auto routine = [&](exchange::TFandData& data, exchange::TFandCatalog& cat, quint8 flags, int option,
                       const TImportProgressEvent&, int& cancel, int progressStep) {
        EXPECT_EQ(&cat, expected);
        EXPECT_TRUE(data.Active());
        seenFlags = flags;
        seenOption = option;
        EXPECT_EQ(cancel, 0);
        seenStep = progressStep;
        events << QStringLiteral("import ") + data.FileName();
        return 42;
    };
    // Traced: step 2 of 9 is announced, progress starts at 0 of 25, the routine runs with flags 5
    // and option 7, and progress ends at 25 of 25. The routine's 42 comes back as the result.
    EXPECT_EQ(RunVormCatalogImport(m_vorm, {QStringLiteral("FAKTURY")}, 7, 2, 9, onStep, onProgress, 5, routine), 42);
    EXPECT_EQ(seenStep, 2);  // a tenth of 25 records
    EXPECT_EQ(seenFlags, 5);
    EXPECT_EQ(seenOption, 7);
    const QString faktury = file(QStringLiteral("FAKTURY.DAT"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("step 2/9 ") + faktury, QStringLiteral("progress 0/25 ") + faktury,
                                   QStringLiteral("import ") + faktury, QStringLiteral("progress 25/25 ") + faktury}));
    EXPECT_EQ(m_opener.log, (QStringList{QStringLiteral("vorm FAKTURY"), QStringLiteral("close FAKTURY.DAT")}));

    m_opener.log.clear();
    m_opener.records = 3;
    expected = &m_pelorn;
    // Empty callbacks are allowed and simply not called. With 3 records a tenth would be 0 in
    // whole numbers, so the step is raised to 1.
    EXPECT_EQ(RunPelorn5xCatalogImport(m_pelorn, {QStringLiteral("SKLAD")}, 0, 1, 1, {}, {}, 0, routine), 42);
    EXPECT_EQ(seenStep, 1);  // never below 1
    EXPECT_EQ(seenFlags, 0);
    EXPECT_EQ(seenOption, 0);
    EXPECT_EQ(m_opener.log, (QStringList{QStringLiteral("pelorn SKLAD"), QStringLiteral("close SKLAD.DAT")}));
    EXPECT_EQ(WaitCursorNesting(), 0);
}

TEST_F(CatalogImport, StopsQuietlyWhenTheFileIsMissingOrACallbackSaysNo)
{
    int imported = 0;
    auto routine = [&](exchange::TFandData&, exchange::TFandCatalog&, quint8, int, const TImportProgressEvent&, int&,
                       int) {
        ++imported;
        return 1;
    };
    EXPECT_EQ(RunVormCatalogImport(m_vorm, {QStringLiteral("chybi")}, 0, 1, 1, {}, {}, 0, routine), 0);
    // The step callback refuses. The log below has both an opening and a closing of A.DAT, so the
    // question comes after the file is open and the file is still closed on the way out.
    EXPECT_EQ(
        RunVormCatalogImport(
            m_vorm, {QStringLiteral("A")}, 0, 1, 1, [](int, int, const QString&) { return false; }, {}, 0, routine),
        0);
    EXPECT_EQ(
        RunVormCatalogImport(
            m_vorm, {QStringLiteral("B")}, 0, 1, 1, {}, [](int, int, const QString&) { return false; }, 0, routine),
        0);
    EXPECT_EQ(imported, 0);
    EXPECT_EQ(m_opener.log,
              (QStringList{QStringLiteral("vorm chybi"), QStringLiteral("vorm A"), QStringLiteral("close A.DAT"),
                           QStringLiteral("vorm B"), QStringLiteral("close B.DAT")}));
    EXPECT_TRUE(m_boxes.texts.isEmpty());

    // With no opener at all the import gives 0 as well. TearDown puts the earlier opener back, so
    // nothing needs restoring here.
    SetFandFileOpener(nullptr);
    EXPECT_EQ(RunVormCatalogImport(m_vorm, {QStringLiteral("C")}, 0, 1, 1, {}, {}, 0, routine), 0);
}

TEST_F(CatalogImport, FailedRoutineIsReportedOnceAndGivesTheFailureResult)
{
    auto routine = [](exchange::TFandData&, exchange::TFandCatalog&, quint8, int, const TImportProgressEvent&,
                      int& cancel, int) -> int {
        // Cancel is set before the throw so that the two outcomes compete: the failure result must
        // come back, not that of a cancelled import.
        cancel = 1;
        throw EInOutError(QStringLiteral("Soubor je poškozen."));
    };
    EXPECT_EQ(RunPelorn5xCatalogImport(m_pelorn, {QStringLiteral("UCTY")}, 0, 1, 1, {}, {}, 0, routine),
              kCatalogImportFailed);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.first(),
              QStringLiteral("Chyba při importu ") + file(QStringLiteral("UCTY.DAT")) + "\nSoubor je poškozen.");
    EXPECT_EQ(m_boxes.icons.first(), MB_ICONERROR);
    EXPECT_TRUE(m_opener.log.contains(QStringLiteral("close UCTY.DAT")));
    // The wait cursor is counted in nested levels; 0 shows that the exception did not leave one
    // behind.
    EXPECT_EQ(WaitCursorNesting(), 0);
}

// --- grid views ------------------------------------------------------------------

TEST(SortFlags, EncodeAndDecode)
{
    // Bit 0 means descending and bit 1 carries the second flag, so descending with the second flag
    // is 1 + 2 = 3.
    EXPECT_EQ(EncodeSortFlags(true, false), 0);
    EXPECT_EQ(EncodeSortFlags(false, false), 1);
    EXPECT_EQ(EncodeSortFlags(true, true), 2);
    EXPECT_EQ(EncodeSortFlags(false, true), 3);
    for (int flags = 0; flags < 4; ++flags) {
        bool ascending = false;
        const bool second = DecodeSortFlags(flags, ascending);
        EXPECT_EQ(EncodeSortFlags(ascending, second), flags);
    }
    // Starts as true so that decoding 3 has to overwrite it; a function that left it alone would
    // fail.
    bool ascending = true;
    EXPECT_TRUE(DecodeSortFlags(3, ascending));
    EXPECT_FALSE(ascending);
}

TEST(FieldCondition, ByTypeWithQuotedTextsAndNulls)
{
    using dataset::TFieldType;
    dataset::TMemTable t;
    t.AddFieldDef(QStringLiteral("Nazev"), TFieldType::ftString, 30);
    t.AddFieldDef(QStringLiteral("Pocet"), TFieldType::ftInteger);
    t.AddFieldDef(QStringLiteral("Cena"), TFieldType::ftFloat);
    t.AddFieldDef(QStringLiteral("Platce"), TFieldType::ftBoolean);
    t.AddFieldDef(QStringLiteral("Datum"), TFieldType::ftDate);
    t.AddFieldDef(QStringLiteral("Poznamka"), TFieldType::ftMemo);
    // Never given a value in the record below, so it stays null and must give IS NULL instead of a
    // comparison.
    t.AddFieldDef(QStringLiteral("Prazdne"), TFieldType::ftInteger);
    t.Open();
    t.Append();
    t.SetFieldValue(QStringLiteral("Nazev"), QStringLiteral("O'Neil a syn"));
    t.SetFieldValue(QStringLiteral("Pocet"), 12);
    t.SetFieldValue(QStringLiteral("Cena"), 12.5);
    t.SetFieldValue(QStringLiteral("Platce"), true);
    t.SetFieldValue(QStringLiteral("Datum"), QDate(2008, 3, 15));
    t.SetFieldValue(QStringLiteral("Poznamka"), QStringLiteral("text"));
    t.Post();

    // A quote inside a text is doubled, a date is written day first, and a number keeps the
    // decimal point. A memo is not compared by content, only tested for being filled.
    const std::map<QString, QString> expected = {
        {QStringLiteral("Nazev"), QStringLiteral("Nazev='O''Neil a syn'")},
        {QStringLiteral("Pocet"), QStringLiteral("Pocet=12")},
        {QStringLiteral("Cena"), QStringLiteral("Cena=12.5")},
        {QStringLiteral("Platce"), QStringLiteral("Platce='TRUE'")},
        {QStringLiteral("Datum"), QStringLiteral("Datum='15.03.2008'")},
        {QStringLiteral("Poznamka"), QStringLiteral("Poznamka IS NOT NULL")},
        {QStringLiteral("Prazdne"), QStringLiteral("Prazdne IS NULL")},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(FieldConditionText(*t.FieldByName(field)), text) << field.toStdString();
}

// --- the outside reference program -----------------------------------------------

class Companion : public InstallationTest {
protected:
    // Writes the program's path where the search reads it. The folder is made first, since a fresh
    // test installation may not have it, and UpdateFile writes the change out before the program
    // is looked up.
    void configure(const QString& program)
    {
        QDir().mkpath(PrgParam->LocalProgramDataDir());
        TExIniFile ini(PrgParam->ConfigFileName());
        ini.WriteString(QStringLiteral("ExternalPrograms"), QStringLiteral("CompanionProgram"), program);
        ini.UpdateFile();
    }
    void TearDown() override
    {
        // The hook set by a test refers to a local variable of that test, which is gone by now.
        SetClipboardTextHook({});
        InstallationTest::TearDown();
    }
};

TEST_F(Companion, OnlyAConfiguredExecutableCounts)
{
    EXPECT_FALSE(IsCompanionInstalled());
    EXPECT_FALSE(OpenCompanionForAccount(QStringLiteral("311000")));

    const QString plain = path(QStringLiteral("ucty.txt"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    configure(plain);
    EXPECT_EQ(FindCompanionProgram(), QString());  // not executable
    configure(path(QStringLiteral("none")));
    EXPECT_FALSE(IsCompanionInstalled());
}

TEST_F(Companion, StartsWithTheSyntheticAccountAsOneArgument)
{
    const QString out = path(QStringLiteral("args.txt"));
    const QString script = path(QStringLiteral("ucty.sh"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes the number of its arguments and then each one, every item followed by
        // a bar. Two arguments would therefore show as a 2 in front.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '%1'\n").arg(out).toUtf8());
        f.close();
        // The execute right is what the search asks for; a plain file is refused in the test
        // above.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    configure(script);
    ASSERT_EQ(FindCompanionProgram(), script);
    QString clipboard;
    SetClipboardTextHook([&](const QString& text) { clipboard = text; });

    // The account is cut at the space, so "3;1 000" becomes "3;1". The semicolon is there on
    // purpose: a shell would end the command at it.
    ASSERT_TRUE(OpenCompanionForAccount(QStringLiteral("3;1 000")));
    EXPECT_EQ(clipboard, QStringLiteral("3;1"));
    QDeadlineTimer deadline(10000);
    // The program runs on its own, so the test polls for its output for up to 10 seconds.
    while (!QFile::exists(out) && !deadline.hasExpired())
        QThread::msleep(20);
    // The shell creates the file before printf writes to it, so the file may exist while still
    // empty; the short pause lets the text arrive.
    QThread::msleep(100);
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(result.readAll()), QStringLiteral("1|3;1|"));  // no shell saw the text
    EXPECT_EQ(WaitCursorNesting(), 0);
}
