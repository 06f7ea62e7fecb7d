/*
 * Checks the company's system module TdmLsys: key generators, memo texts stored together with
 * their record, and the table of check messages. The Lsys fixture opens a company on either engine
 * and reads or bends the stored generators by SQL, so results are verified apart from the module.
 * For the two-instance tests it starts this same program as a child process that runs one
 * PartnerInstance test on the same company. Environment variables name the company and an output
 * file, a ready file marks the start of the common work, and the parent judges the stored data
 * after the child has ended.
 */
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModuleTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <cstdlib>

namespace pelorn::data::test {
namespace {

using dataset::EAbort;

class Lsys : public CompanyEngineTest {
protected:
    void SetUp() override
    {
        CompanyEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenModules();
    }
    // Reads the stored value without drawing a key. DalsiHodnota is the next key to hand out, not
    // the last one used, so a fresh generator reads 1. Names are stored in upper case and compared
    // exactly.
    int Generator(const QString& name)
    {
        return Scalar(QStringLiteral("SELECT \"DalsiHodnota\" FROM %1 WHERE \"Nazev\" = ?")
                          .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("LKlice.DB")))),
                      {name})
            .toInt();
    }
    // Changes the value behind the module's back to stage a generator out of step with its table.
    // An UPDATE does nothing when the row is absent, so the generator has to exist.
    void SetGenerator(const QString& name, int value)
    {
        m_shared->exec(QStringLiteral("UPDATE %1 SET \"DalsiHodnota\" = ? WHERE \"Nazev\" = ?")
                           .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("LKlice.DB")))),
                       {value, name});
    }
    // There is no condition, so all trips get this key. It suits only tests that have stored a
    // single trip.
    void SetTripKey(int key)
    {
        m_shared->exec(QStringLiteral("UPDATE %1 SET \"Klic\" = ?")
                           .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("Kjizdy.DB")))),
                       {key});
    }
    // Starts another instance of the program on this company (the test
    // `partner` in a child process) and waits until it is ready to work at
    // the same time as this one.
    void StartPartner(QProcess& child, const char* partner, const QString& outFile)
    {
        // The child inherits the parent's environment, including the server connection that the
        // partner reads on its own; added are the company's folder, the output file and, on a
        // server, the schema. Without a schema the partner opens the shared database as a file.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELORN_PARTNER_COMPANY"), path(QStringLiteral("prog/DATA/FIRMA")));
        env.insert(QStringLiteral("PELORN_PARTNER_OUT"), outFile);
        if (Server())
            env.insert(QStringLiteral("PELORN_PARTNER_SCHEMA"), m_sharedSchema);
        child.setProcessEnvironment(env);
        // Both output channels are joined, so that a failed start or test can show everything the
        // child wrote.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // On Linux this path leads to the running executable, so the partner has the same code and
        // constants as the parent. The filter limits it to the one test named.
        child.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--gtest_filter=") + QString::fromLatin1(partner)});
        ASSERT_TRUE(child.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        // The wait ends in one of three ways: the ready file appears, the child ends early, or 60
        // seconds pass. The assertion after it tells success from the other two. A fatal assertion
        // leaves only this helper, so callers have to test HasFatalFailure before they go on.
        while (!QFile::exists(outFile + QStringLiteral(".ready")) && child.state() == QProcess::Running &&
               waited.elapsed() < 60000)
            QThread::msleep(2);
        ASSERT_TRUE(QFile::exists(outFile + QStringLiteral(".ready"))) << child.readAll().toStdString();
    }
    void FinishPartner(QProcess& child)
    {
        // A skipped test also ends with exit code 0, so the code alone does not prove that the
        // partner worked. The summary line with one passed test does.
        ASSERT_TRUE(child.waitForFinished(120000));
        const std::string output = child.readAll().toStdString();
        ASSERT_EQ(child.exitCode(), 0) << output;
        // Ran, not skipped.
        ASSERT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    }
    TFTable& Tskp() { return m_agenda->taTskp; }
    // This field holds the key of the text's row in LMemo, not the text itself. It is null or 0
    // while the record has no text.
    dataset::TField* Memo() { return Tskp().FieldByName(QStringLiteral("PoznKlic")); }
    int MemoRows() { return CountRows(QStringLiteral("LMemo.DB")); }
};
PELORN_DATA_BOTH_ENGINES(Lsys);

TEST_P(Lsys, OpeningCreatesTheGeneratorsOfKeyedTables)
{
    for (const char* name : {"LMEMO.DB", "LPIVOTDEFS.DB", "KJIZDY.DB", "KTSKP.DB"})
        EXPECT_EQ(Generator(QString::fromLatin1(name)), 1) << name;
    // From 1 the calls hand out 1 and 2 and leave 3 stored. The block of five then covers 3 to 7,
    // so 8 is stored and is also the next single key.
    EXPECT_EQ(m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")), 1);
    EXPECT_EQ(m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")), 2);
    EXPECT_EQ(Generator(QStringLiteral("KJIZDY.DB")), 3);
    // A block of keys: its first, the generator after its last.
    EXPECT_EQ(m_lsys->KeyGenBlock(QStringLiteral("KJIZDY.DB"), 5), 3);
    EXPECT_EQ(Generator(QStringLiteral("KJIZDY.DB")), 8);
    EXPECT_EQ(m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")), 8);
}

TEST_P(Lsys, MissingGeneratorIsCreatedFromItsTable)
{
    // The trip refers to a vehicle, so that is added first. The trip's key is then raised to 120
    // and the generator row deleted; the next key must be built from the highest one in the table,
    // 120 + 1 = 121, without telling the user.
    AddVehicle(QStringLiteral("A"));
    m_agenda->taJizdy.Insert();
    m_agenda->taJizdy.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    m_agenda->taJizdy.Post();
    SetTripKey(120);
    m_shared->exec(QStringLiteral("DELETE FROM %1 WHERE \"Nazev\" = ?")
                       .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("LKlice.DB")))),
                   {QStringLiteral("KJIZDY.DB")});
    EXPECT_EQ(m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")), 121);
    EXPECT_TRUE(m_boxes.texts.isEmpty());
}

TEST_P(Lsys, UnknownGeneratorAbortsWithoutKeyZero)
{
    // This name has no generator, and there is no table to make one from. Returning 0 would let a
    // caller store a record under a useless key, so the call shows one box and aborts.
    EXPECT_THROW(m_lsys->KeyGenNext(QStringLiteral("NEZNAMA.DB")), EAbort);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.first(), QStringLiteral("Systémová chyba KeyGenNext\nGenerátor pro NEZNAMA.DB nenalezen."));
}

TEST_P(Lsys, SyncKeyGeneratorKeepsTheInvariant)
{
    AddVehicle(QStringLiteral("A"));
    m_agenda->taJizdy.Insert();
    m_agenda->taJizdy.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    m_agenda->taJizdy.Post();
    SetTripKey(120);
    // The rule is that the stored value must lie above the highest key, here 120. With 500 it
    // holds and nothing changes. With 50 or -5 it does not, so the generator is raised to 121 and
    // the result is false. The old value is handed back as it was stored, negative or not.
    struct Case {
        int stored, expectedOld, expectedNew;
        bool consistent;
    };
    for (const Case c : {Case{500, 500, 500, true}, Case{50, 50, 121, false}, Case{-5, -5, 121, false}}) {
        SetGenerator(QStringLiteral("KJIZDY.DB"), c.stored);
        int oldValue = 0, newValue = 0;
        EXPECT_EQ(m_lsys->SyncKeyGeneratorEx(&m_agenda->taJizdy, oldValue, newValue), c.consistent) << c.stored;
        EXPECT_EQ(oldValue, c.expectedOld);
        EXPECT_EQ(newValue, c.expectedNew);
    }
    // Without a table there is nothing to compare, so both values come back as -1. The same pair
    // appears in the maintenance report for a generator whose table is unknown.
    int oldValue = 0, newValue = 0;
    EXPECT_FALSE(m_lsys->SyncKeyGeneratorEx(nullptr, oldValue, newValue));
    EXPECT_EQ(oldValue, -1);
    EXPECT_EQ(newValue, -1);
}

TEST_P(Lsys, MaintenanceReportsRaisedAndOrphanGenerators)
{
    // The module asks this callback for the table behind each generator. It knows only the trips,
    // so the other generators look like orphans to the check.
    m_lsys->SetFindTableByName([this](const QString& name) -> dataset::TTable* {
        return name == m_agenda->taJizdy.TableName() ? &m_agenda->taJizdy : nullptr;
    });
    AddVehicle(QStringLiteral("A"));
    m_agenda->taJizdy.Insert();
    m_agenda->taJizdy.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    m_agenda->taJizdy.Post();
    SetTripKey(120);
    SetGenerator(QStringLiteral("KJIZDY.DB"), 50);
    QStringList warnings, errors;
    m_lsys->CheckKeyGenerators(warnings, errors);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(warnings.contains(QStringLiteral("Byl aktualizován generátor: KJIZDY.DB 50 -> 121")));
    // An orphan is reported with -1 -> -1, and as a warning, not an error. Its stored value stays
    // at 1, as the check has no keys to derive a better one from.
    EXPECT_TRUE(warnings.contains(QStringLiteral("Byl aktualizován generátor: KTSKP.DB -1 -> -1")));
    EXPECT_EQ(Generator(QStringLiteral("KTSKP.DB")), 1);
}

// The other program instance of the two-instance tests, run in a child
// process on the company the parent names: its own connections to the
// company's databases, its own modules.
constexpr int kKeysPerInstance = 400;
// Parent and child both work by these counts, so the totals expected after a run are twice the
// number, such as 120 trips.
constexpr int kTripsPerInstance = 60;

class PartnerInstance : public InstallationTest {
protected:
    // In an ordinary run the variable is not set and the partner tests skip themselves. When
    // started by a parent, the fixture opens the company by connections of its own; an empty
    // schema means the shared database is a file, otherwise it is on the server.
    void SetUp() override
    {
        InstallationTest::SetUp();
        m_company = qEnvironmentVariable("PELORN_PARTNER_COMPANY");
        if (m_company.isEmpty())
            GTEST_SKIP() << "run by the two-instance tests of Lsys";
        CurrentUser->SetID(8);
        m_localDb.setPath(m_company + QStringLiteral("/LDATA/L/Pelorn-L.db"));
        const QString schema = qEnvironmentVariable("PELORN_PARTNER_SCHEMA");
        if (schema.isEmpty())
            m_sharedDb.setPath(m_company + QStringLiteral("/Pelorn-S.db"));
        else
            m_sharedDb.setServer(qEnvironmentVariable("PELORN_TEST_PG"), schema);
        m_lsys = std::make_unique<TdmLsys>();
        QString error;
        ASSERT_TRUE(m_lsys->OpenData(&m_localDb, &m_sharedDb, false, error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The module goes before the databases it was opened on. After a skipped set-up the
        // pointer is empty and the call does nothing.
        m_lsys.reset();
        InstallationTest::TearDown();
    }
    // Tells the parent to start: both work at the same time from here on.
    void SignalReady()
    {
        // The file's existence is the whole signal and its content stays empty. Everything slow
        // must be done before this call, or the parent would be finished before the partner
        // begins.
        QFile ready(qEnvironmentVariable("PELORN_PARTNER_OUT") + QStringLiteral(".ready"));
        ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    }

    QString m_company;
    db::Database m_localDb{QStringLiteral("PelornLsysL")};
    db::Database m_sharedDb{QStringLiteral("PelornLsysS")};
    std::unique_ptr<TdmLsys> m_lsys;
};

// Writes one key per line for the parent to compare. The stream is declared after the file and so
// is destroyed first, which flushes the last keys before the file closes.
TEST_F(PartnerInstance, TakeKeys)
{
    QFile out(qEnvironmentVariable("PELORN_PARTNER_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
    SignalReady();
    QTextStream stream(&out);
    for (int i = 0; i < kKeysPerInstance; ++i)
        stream << m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")) << '\n';
}

TEST_F(PartnerInstance, InsertTrips)
{
    TdmTestAgenda agenda;
    QString error;
    ASSERT_TRUE(agenda.OpenData(&m_localDb, &m_sharedDb, false, error)) << error.toStdString();
    SignalReady();
    for (int i = 0; i < kTripsPerInstance; ++i) {
        agenda.taJizdy.Insert();
        agenda.taJizdy.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
        // The partner drives 2 a trip and the parent 1, so the vehicle's total shows whose
        // additions got lost, if some did.
        agenda.taJizdy.FieldByName(QStringLiteral("Vzdalenost"))->SetAsInteger(2);
        agenda.taJizdy.Post();
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
}

// Makes the trips' generator anew, again and again: the start-up of a
// company whose generator row is missing.
void RemakeTripGenerator(TdmLsys& lsys, dataset::TTable& trips, db::Database& shared)
{
    const QString generators = db::quoteIdentifier(shared.requireTable(QStringLiteral("LKlice.DB")));
    // Deleting and remaking are separate steps, so the other process can come in between them,
    // delete the new row or make its own. With 200 rounds in both processes such meetings become
    // likely.
    for (int i = 0; i < kKeysPerInstance / 2; ++i) {
        shared.exec(QStringLiteral("DELETE FROM %1 WHERE \"Nazev\" = ?").arg(generators),
                    {QStringLiteral("KJIZDY.DB")});
        lsys.SyncKeyGenerator(&trips);
    }
}

TEST_F(PartnerInstance, RemakeGenerator)
{
    // The agenda is opened for its trips table, from which the generator's value is derived.
    TdmTestAgenda agenda;
    QString error;
    ASSERT_TRUE(agenda.OpenData(&m_localDb, &m_sharedDb, false, error)) << error.toStdString();
    SignalReady();
    RemakeTripGenerator(*m_lsys, agenda.taJizdy, m_sharedDb);
}

// Two instances making the same missing generator at once both succeed and
// leave one row.
TEST_P(Lsys, GeneratorMadeByTwoProgramInstancesAtOnce)
{
    QProcess child;
    StartPartner(child, "PartnerInstance.RemakeGenerator", path(QStringLiteral("child-sync.txt")));
    if (HasFatalFailure())
        return;
    RemakeTripGenerator(*m_lsys, m_agenda->taJizdy, *m_shared);
    FinishPartner(child);
    // A last call with the partner gone settles the state. One row must be left, not one for each
    // process, and its value is 1 because there are no trips and no key was drawn.
    m_lsys->SyncKeyGenerator(&m_agenda->taJizdy);
    EXPECT_EQ(CountRows(QStringLiteral("LKlice.DB"), QStringLiteral("\"Nazev\" = 'KJIZDY.DB'")), 1);
    EXPECT_EQ(Generator(QStringLiteral("KJIZDY.DB")), 1);
}

TEST_P(Lsys, KeysUniqueAcrossTwoProgramInstances)
{
    const QString outFile = path(QStringLiteral("child-keys.txt"));
    QProcess child;
    StartPartner(child, "PartnerInstance.TakeKeys", outFile);
    if (HasFatalFailure())
        return;
    // Drawn while the child draws its own 400 from the same generator. Waiting for the child comes
    // after the loop; before it, the two would work one after the other and prove nothing.
    QList<int> mine;
    for (int i = 0; i < kKeysPerInstance; ++i)
        mine.append(m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")));
    FinishPartner(child);
    QFile in(outFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    // The set starts with the parent's keys and takes in the child's. A key given out twice would
    // be kept once and leave fewer than 800. The child's lines are counted separately, so a short
    // file is not mistaken for duplicates.
    QSet<int> all(mine.begin(), mine.end());
    int childCount = 0;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        ++childCount;
        all.insert(line.toInt());
    }
    EXPECT_EQ(childCount, kKeysPerInstance);
    EXPECT_EQ(all.size(), 2 * kKeysPerInstance);  // no key handed out twice
    // 800 keys were drawn from 1 upward, so 801 comes next: none was repeated and none left out.
    EXPECT_EQ(Generator(QStringLiteral("KJIZDY.DB")), 2 * kKeysPerInstance + 1);
}

// Two instances insert trips of one vehicle at the same time: every trip
// gets its own key from the generator, is stored, and counts in the
// vehicle's total (no addition of one instance lost to the other's).
TEST_P(Lsys, TwoProgramInstancesInsertAtOnce)
{
    // The vehicle must be stored before the partner starts, because its trips refer to it too.
    AddVehicle(QStringLiteral("A"));
    QProcess child;
    StartPartner(child, "PartnerInstance.InsertTrips", path(QStringLiteral("child-trips.txt")));
    if (HasFatalFailure())
        return;
    auto& trips = m_agenda->taJizdy;
    for (int i = 0; i < kTripsPerInstance; ++i) {
        trips.Insert();
        trips.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
        trips.FieldByName(QStringLiteral("Vzdalenost"))->SetAsInteger(1);
        trips.Post();
    }
    FinishPartner(child);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
    const QString table = db::quoteIdentifier(m_shared->requireTable(QStringLiteral("Kjizdy.DB")));
    EXPECT_EQ(CountRows(QStringLiteral("Kjizdy.DB")), 2 * kTripsPerInstance);
    // 120 distinct keys with 120 as the highest means that the keys run from 1 to 120 without a
    // gap.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(DISTINCT \"Klic\") FROM ") + table).toInt(), 2 * kTripsPerInstance);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(\"Klic\") FROM ") + table).toInt(), 2 * kTripsPerInstance);
    // 60 trips of 1 and 60 trips of 2 make 180. A smaller total would mean that one process
    // overwrote a sum the other had just raised.
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), kTripsPerInstance + 2 * kTripsPerInstance);
}

TEST_P(Lsys, MemoTextIsStoredWithItsRecord)
{
    Tskp().Insert();
    // Gives the field a key at once but keeps the text waiting for the record's Post. Reading in
    // between returns the waiting text, so the user sees what he typed although LMemo is still
    // empty.
    EXPECT_TRUE(m_lsys->WriteMemoText(Memo(), QStringLiteral("Poznámka k položce")));
    EXPECT_FALSE(Memo()->IsNull());
    EXPECT_EQ(MemoRows(), 0);  // not before the record's post
    QString text;
    EXPECT_TRUE(m_lsys->ReadMemoText(Memo(), text));
    EXPECT_EQ(text, QStringLiteral("Poznámka k položce"));
    Tskp().Post();
    EXPECT_EQ(MemoRows(), 1);
    EXPECT_TRUE(m_lsys->ReadMemoText(Memo(), text));
    EXPECT_EQ(text, QStringLiteral("Poznámka k položce"));
    EXPECT_TRUE(m_lsys->MemoKeyExists(Memo(), true));
    EXPECT_TRUE(m_boxes.texts.isEmpty());  // a record's first text is no error

    // Changed, then emptied: the row follows each post.
    Tskp().Edit();
    EXPECT_TRUE(m_lsys->WriteMemoText(Memo(), QStringLiteral("Jiný text")));
    Tskp().Post();
    EXPECT_TRUE(m_lsys->ReadMemoText(Memo(), text));
    EXPECT_EQ(text, QStringLiteral("Jiný text"));
    Tskp().Edit();
    // An empty text means no text: the field becomes null at once, and the row is removed when the
    // record is posted.
    EXPECT_TRUE(m_lsys->WriteMemoText(Memo(), QString()));
    EXPECT_TRUE(Memo()->IsNull());
    Tskp().Post();
    EXPECT_EQ(MemoRows(), 0);
}

TEST_P(Lsys, CancelledEditLeavesNoMemoRow)
{
    // Cancelling an insert drops the waiting text with the record. The second half cancels the
    // emptying of a stored text: its row was to be removed only at Post, so both the key and the
    // text are still there.
    Tskp().Insert();
    m_lsys->WriteMemoText(Memo(), QStringLiteral("zahodit"));
    Tskp().Cancel();
    EXPECT_EQ(MemoRows(), 0);

    Tskp().Insert();
    m_lsys->WriteMemoText(Memo(), QStringLiteral("platí"));
    Tskp().Post();
    Tskp().Edit();
    m_lsys->WriteMemoText(Memo(), QString());
    Tskp().Cancel();
    QString text;
    EXPECT_TRUE(m_lsys->ReadMemoText(Memo(), text));
    EXPECT_EQ(text, QStringLiteral("platí"));
}

TEST_P(Lsys, MissingOldKeyIsReportedAndTheTextStoredAnew)
{
    Tskp().Insert();
    // Key 999 has no row in LMemo. The user is told so, but his new text is not given up: it gets
    // a fresh key and is stored with the record.
    Memo()->SetAsInteger(999);
    EXPECT_TRUE(m_lsys->WriteMemoText(Memo(), QStringLiteral("nový")));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.first().endsWith(QStringLiteral("Původní klíč 999 nebyl nalezen.")));
    EXPECT_NE(Memo()->AsInteger(), 999);
    Tskp().Post();
    EXPECT_EQ(MemoRows(), 1);
}

// A key of 0 is a record without text: its first text is no error. A
// missing key met by a rule inside a save is told once the save has
// committed, never while its unit holds the company.
TEST_P(Lsys, KeyZeroIsNoTextAndAMissingKeyInsideASaveIsToldAfterTheCommit)
{
    Tskp().Insert();
    Memo()->SetAsInteger(0);
    EXPECT_TRUE(m_lsys->WriteMemoText(Memo(), QStringLiteral("první")));
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
    EXPECT_NE(Memo()->AsInteger(), 0);
    Tskp().Post();
    EXPECT_EQ(MemoRows(), 1);

    // The rule stays attached to the table, so this switch lets it act for one chosen post only.
    // The rule turns it off itself.
    bool inRule = false;
    // Starts at -1 so that a rule which did not run cannot pass for one that saw no box.
    qsizetype boxesInUnit = -1;
    data::Rules(Tskp()).InUnit(data::TUnitStep::BeforePost, [&](dataset::TDataSet&) {
        if (!inRule)
            return;
        inRule = false;
        Memo()->SetAsInteger(999);
        EXPECT_TRUE(m_lsys->WriteMemoText(Memo(), QStringLiteral("v ukládání")));
        boxesInUnit = m_boxes.texts.size();
    });
    // The rule meets the unknown key in the middle of the save. No box may appear at that point,
    // as the open unit would hold up other users while the message waits for an answer; the count
    // is 0 inside the unit and 1 once Post has returned.
    Tskp().Insert();
    inRule = true;
    Tskp().Post();
    EXPECT_EQ(boxesInUnit, 0);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.first().endsWith(QStringLiteral("Původní klíč 999 nebyl nalezen.")));
    EXPECT_EQ(MemoRows(), 2);
}

TEST_P(Lsys, MemoTextIsRemovedWithItsRecord)
{
    Tskp().Insert();
    m_lsys->WriteMemoText(Memo(), QStringLiteral("smazat s položkou"));
    Tskp().Post();
    ASSERT_EQ(MemoRows(), 1);
    // One delete has to take both rows, the record and its text. The transaction depth of 0 shows
    // that the unit around them was closed.
    Tskp().Delete();
    EXPECT_EQ(MemoRows(), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Ktskp.DB")), 0);
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

// A save refused after the memo text was written takes the text back with
// the record, and keeps it for the user's next attempt, which stores it once.
TEST_P(Lsys, MemoTextOfARefusedSaveGoesWithTheNextOne)
{
    Tskp().Insert();
    const int usedKey = Tskp().FieldByName(QStringLiteral("Klic"))->AsInteger();
    Tskp().Post();
    Tskp().Insert();
    ASSERT_TRUE(m_lsys->WriteMemoText(Memo(), QStringLiteral("druhý pokus")));
    const int memoKey = Memo()->AsInteger();
    const int ownKey = Tskp().FieldByName(QStringLiteral("Klic"))->AsInteger();
    // Borrows the first record's key to make the save fail. Its own key was noted before, so the
    // second attempt can be a valid one.
    Tskp().FieldByName(QStringLiteral("Klic"))->SetAsInteger(usedKey);
    EXPECT_THROW(Tskp().Post(), dataset::EAbort);  // the key is used: the list was shown
    EXPECT_EQ(Tskp().State(), dataset::TDataSetState::dsInsert);
    // The failed save took the text row back, yet the text still waits with the record. The next
    // Post therefore stores it once and under the memo key given at the start, so the key in the
    // field stays right.
    EXPECT_EQ(MemoRows(), 0);
    EXPECT_TRUE(TdmAbs::HasPendingWrites(Tskp()));

    Tskp().FieldByName(QStringLiteral("Klic"))->SetAsInteger(ownKey);
    Tskp().Post();
    EXPECT_EQ(MemoRows(), 1);
    EXPECT_FALSE(TdmAbs::HasPendingWrites(Tskp()));
    QString text;
    EXPECT_TRUE(m_lsys->ReadMemoText(Memo(), text));
    EXPECT_EQ(Memo()->AsInteger(), memoKey);
    EXPECT_EQ(text, QStringLiteral("druhý pokus"));
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

TEST_P(Lsys, MemoTextOfBatchWorkIsStoredAtOnce)
{
    // Batch work must not leave texts waiting for a later save: after closing, the row is stored,
    // nothing is pending and no transaction is open.
    ASSERT_TRUE(Tskp().OpenForBatch(false));
    Tskp().Insert();
    m_lsys->WriteMemoText(Memo(), QStringLiteral("dávka"));
    Tskp().Post();
    Tskp().CloseForBatch();
    EXPECT_EQ(MemoRows(), 1);
    EXPECT_FALSE(TdmAbs::HasPendingWrites(Tskp()));
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

TEST_P(Lsys, FieldLabelAndDesc)
{
    // Both helpers serve error messages, so they must cope with bad input: a null field gives a
    // text instead of a crash, and an empty value is written as Null. The description joins the
    // table's label, the field's label and the value.
    EXPECT_EQ(TdmLsys::FieldLabel(nullptr), QStringLiteral("Údaj je nil"));
    Memo()->SetDisplayLabel(QStringLiteral("Poznámka"));
    Tskp().SetDisplayLabel(QStringLiteral("Vydané faktury"));
    Tskp().Insert();
    EXPECT_EQ(TdmLsys::FieldDesc(Memo()), QStringLiteral("Vydané faktury.Poznámka = Null"));
    Memo()->SetAsInteger(123);
    EXPECT_EQ(TdmLsys::FieldDesc(Memo()), QStringLiteral("Vydané faktury.Poznámka = 123"));
    Tskp().Cancel();
}

TEST_P(Lsys, MessagesAreStoredFoundAndRemoved)
{
    AddVehicle(QStringLiteral("A"));
    AddVehicle(QStringLiteral("B"));
    auto& cars = m_agenda->taAuta;
    const TMsgForm form{QStringLiteral("TfmKAuta"), QStringLiteral("Vozidla")};
    TCheckList errors, warnings, tips;
    // A message belongs to the record the table stands on, so the table is moved to A before its
    // messages are written.
    cars.Locate(QStringLiteral("Vozidlo"), QStringLiteral("A"));
    errors.Add(QStringLiteral("G004 Neni to kratky nazev obce? Praha"), cars.FieldByName(QStringLiteral("Nazev")));
    warnings.Add(QStringLiteral("K001 Chybí SPZ"));
    // Returns how many messages were stored, one error and one warning, and empties the lists, so
    // the same lists can be used again below without storing anything twice.
    EXPECT_EQ(m_lsys->WriteMessages(form.ClassName, &form, &cars, errors, warnings, tips), 2);
    EXPECT_TRUE(errors.IsEmpty());
    auto& msg = m_lsys->taMsg;
    ASSERT_TRUE(msg.Locate(QStringLiteral("Kod"), QStringLiteral("G004")));
    // The leading code is split off into Kod and the rest stored as Text. Type 0 marks an entry
    // from the error list, and the field passed with it supplies the names of the field and its
    // table.
    EXPECT_EQ(msg.FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("Neni to kratky nazev obce? Praha"));
    EXPECT_EQ(msg.FieldByName(QStringLiteral("Typ"))->AsInteger(), 0);
    EXPECT_EQ(msg.FieldByName(QStringLiteral("FieldName"))->AsString(), QStringLiteral("Nazev"));
    EXPECT_EQ(msg.FieldByName(QStringLiteral("TableName"))->AsString(), QStringLiteral("KAUTA.DB"));
    EXPECT_EQ(msg.FieldByName(QStringLiteral("UID"))->AsInteger(), 7);
    EXPECT_TRUE(msg.FieldByName(QStringLiteral("Valid"))->AsBoolean());

    // Another record's message survives the refresh of the first one.
    cars.Locate(QStringLiteral("Vozidlo"), QStringLiteral("B"));
    tips.Add(QStringLiteral("K002 Tip pro B"));
    m_lsys->WriteMessages(form.ClassName, &form, &cars, errors, warnings, tips);
    cars.Locate(QStringLiteral("Vozidlo"), QStringLiteral("A"));
    cars.Edit();
    // Refreshing A with nothing found removes its two messages. B's tip must stay, so the refresh
    // has to tell records apart and not just forms, as both records share the form.
    m_lsys->RefreshMessages(form.ClassName, &form, &cars, nullptr, errors, warnings, tips);
    cars.Cancel();
    EXPECT_EQ(CountRows(QStringLiteral("LMsg.DB")), 1);
    EXPECT_EQ(CountRows(QStringLiteral("LMsg.DB"), QStringLiteral("\"Kod\" = 'K002'")), 1);

    m_lsys->DeleteMessages(3, QString(), nullptr, nullptr, false);
    EXPECT_EQ(CountRows(QStringLiteral("LMsg.DB")), 0);
}

// The module is used without opening a company. Writing must store nothing and report 0, and the
// list keeps its entry, unlike after a successful write, so the finding is not lost.
TEST(LsysClosed, MessagesDoNothingWithoutCompany)
{
    TdmLsys lsys;
    TCheckList list;
    list.Add(QStringLiteral("X001 text"));
    EXPECT_EQ(lsys.WriteMessageList(0, QString(), nullptr, nullptr, list), 0);
    lsys.DeleteMessages(3, QString(), nullptr, nullptr, false);
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace pelorn::data::test
