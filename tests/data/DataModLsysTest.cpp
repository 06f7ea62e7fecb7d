#include "data/DataModLsys.h"
#include "data/DataModuleTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTextStream>

#include <cstdlib>

namespace pelorn::data::test {
namespace {

using dataset::EAbort;

class Lsys : public CompanyDataTest {
protected:
    void SetUp() override {
        CompanyDataTest::SetUp();
        OpenModules();
    }
    int Generator(const QString& name) {
        return Scalar(QStringLiteral("SELECT \"DalsiHodnota\" FROM %1 WHERE \"Nazev\" = ?")
                          .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("LKlice.DB")))),
                      {name})
            .toInt();
    }
    void SetGenerator(const QString& name, int value) {
        m_shared->exec(QStringLiteral("UPDATE %1 SET \"DalsiHodnota\" = ? WHERE \"Nazev\" = ?")
                           .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("LKlice.DB")))),
                       {value, name});
    }
    void SetTripKey(int key) {
        m_shared->exec(QStringLiteral("UPDATE %1 SET \"Klic\" = ?")
                           .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("Kjizdy.DB")))),
                       {key});
    }
    TFTable& Tskp() { return m_agenda->taTskp; }
    dataset::TField* Memo() { return Tskp().FieldByName(QStringLiteral("PoznKlic")); }
    int MemoRows() { return CountRows(QStringLiteral("LMemo.DB")); }
};

TEST_F(Lsys, OpeningCreatesTheGeneratorsOfKeyedTables) {
    for (const char* name : {"LMEMO.DB", "LPIVOTDEFS.DB", "KJIZDY.DB", "KTSKP.DB"})
        EXPECT_EQ(Generator(QString::fromLatin1(name)), 1) << name;
    EXPECT_EQ(m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")), 1);
    EXPECT_EQ(m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")), 2);
    EXPECT_EQ(Generator(QStringLiteral("KJIZDY.DB")), 3);
}

TEST_F(Lsys, MissingGeneratorIsCreatedFromItsTable) {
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

TEST_F(Lsys, UnknownGeneratorAbortsWithoutKeyZero) {
    EXPECT_THROW(m_lsys->KeyGenNext(QStringLiteral("NEZNAMA.DB")), EAbort);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.first(), QStringLiteral("Systémová chyba KeyGenNext\nGenerátor pro NEZNAMA.DB nenalezen."));
}

TEST_F(Lsys, SyncKeyGeneratorKeepsTheInvariant) {
    AddVehicle(QStringLiteral("A"));
    m_agenda->taJizdy.Insert();
    m_agenda->taJizdy.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    m_agenda->taJizdy.Post();
    SetTripKey(120);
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
    int oldValue = 0, newValue = 0;
    EXPECT_FALSE(m_lsys->SyncKeyGeneratorEx(nullptr, oldValue, newValue));
    EXPECT_EQ(oldValue, -1);
    EXPECT_EQ(newValue, -1);
}

TEST_F(Lsys, MaintenanceReportsRaisedAndOrphanGenerators) {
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
    EXPECT_TRUE(warnings.contains(QStringLiteral("Byl aktualizován generátor: KTSKP.DB -1 -> -1")));
    EXPECT_EQ(Generator(QStringLiteral("KTSKP.DB")), 1);
}

// The child half of the two-instance test: takes keys and writes them to a file.
TEST(KeyGenChild, TakeKeys) {
    const QString dir = qEnvironmentVariable("PELORN_KEYGEN_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "run by Lsys.KeysUniqueAcrossTwoProgramInstances";
    db::Database local(QStringLiteral("PelornLsysL")), shared(QStringLiteral("PelornLsysS"));
    local.setPath(dir + QStringLiteral("/LDATA/L/Pelorn-L.db"));
    shared.setPath(dir + QStringLiteral("/Pelorn-S.db"));
    TdmLsys lsys;
    QString error;
    ASSERT_TRUE(lsys.OpenData(&local, &shared, false, error)) << error.toStdString();
    QFile out(qEnvironmentVariable("PELORN_KEYGEN_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream stream(&out);
    for (int i = 0; i < 200; ++i) stream << lsys.KeyGenNext(QStringLiteral("KJIZDY.DB")) << '\n';
}

TEST_F(Lsys, KeysUniqueAcrossTwoProgramInstances) {
    const QString outFile = path(QStringLiteral("child-keys.txt"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELORN_KEYGEN_DIR"), path(QStringLiteral("prog/DATA/FIRMA")));
    env.insert(QStringLiteral("PELORN_KEYGEN_OUT"), outFile);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=KeyGenChild.TakeKeys")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QList<int> mine;
    for (int i = 0; i < 200; ++i) mine.append(m_lsys->KeyGenNext(QStringLiteral("KJIZDY.DB")));
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    QFile in(outFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<int> all(mine.begin(), mine.end());
    int childCount = 0;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        if (line.isEmpty()) continue;
        ++childCount;
        all.insert(line.toInt());
    }
    EXPECT_EQ(childCount, 200);
    EXPECT_EQ(all.size(), 400);  // no key handed out twice
    EXPECT_EQ(Generator(QStringLiteral("KJIZDY.DB")), 401);
}

TEST_F(Lsys, MemoTextIsStoredWithItsRecord) {
    Tskp().Insert();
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
    EXPECT_TRUE(m_lsys->WriteMemoText(Memo(), QString()));
    EXPECT_TRUE(Memo()->IsNull());
    Tskp().Post();
    EXPECT_EQ(MemoRows(), 0);
}

TEST_F(Lsys, CancelledEditLeavesNoMemoRow) {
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

TEST_F(Lsys, MissingOldKeyIsReportedAndTheTextStoredAnew) {
    Tskp().Insert();
    Memo()->SetAsInteger(999);
    EXPECT_TRUE(m_lsys->WriteMemoText(Memo(), QStringLiteral("nový")));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.first().endsWith(QStringLiteral("Původní klíč 999 nebyl nalezen.")));
    EXPECT_NE(Memo()->AsInteger(), 999);
    Tskp().Post();
    EXPECT_EQ(MemoRows(), 1);
}

TEST_F(Lsys, MemoTextIsRemovedWithItsRecord) {
    Tskp().Insert();
    m_lsys->WriteMemoText(Memo(), QStringLiteral("smazat s položkou"));
    Tskp().Post();
    ASSERT_EQ(MemoRows(), 1);
    Tskp().Delete();
    EXPECT_EQ(MemoRows(), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Ktskp.DB")), 0);
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

TEST_F(Lsys, MemoTextOfBatchWorkIsStoredAtOnce) {
    ASSERT_TRUE(Tskp().OpenForBatch(false));
    Tskp().Insert();
    m_lsys->WriteMemoText(Memo(), QStringLiteral("dávka"));
    Tskp().Post();
    Tskp().CloseForBatch();
    EXPECT_EQ(MemoRows(), 1);
    EXPECT_FALSE(TdmAbs::HasPostUnit(Tskp()));
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

TEST_F(Lsys, FieldLabelAndDesc) {
    EXPECT_EQ(TdmLsys::FieldLabel(nullptr), QStringLiteral("Údaj je nil"));
    Memo()->SetDisplayLabel(QStringLiteral("Poznámka"));
    Tskp().SetDisplayLabel(QStringLiteral("Vydané faktury"));
    Tskp().Insert();
    EXPECT_EQ(TdmLsys::FieldDesc(Memo()), QStringLiteral("Vydané faktury.Poznámka = Null"));
    Memo()->SetAsInteger(123);
    EXPECT_EQ(TdmLsys::FieldDesc(Memo()), QStringLiteral("Vydané faktury.Poznámka = 123"));
    Tskp().Cancel();
}

TEST_F(Lsys, MessagesAreStoredFoundAndRemoved) {
    AddVehicle(QStringLiteral("A"));
    AddVehicle(QStringLiteral("B"));
    auto& cars = m_agenda->taAuta;
    const TMsgForm form{QStringLiteral("TfmKAuta"), QStringLiteral("Vozidla")};
    TCheckList errors, warnings, tips;
    cars.Locate(QStringLiteral("Vozidlo"), QStringLiteral("A"));
    errors.Add(QStringLiteral("G004 Neni to kratky nazev obce? Praha"), cars.FieldByName(QStringLiteral("Nazev")));
    warnings.Add(QStringLiteral("K001 Chybí SPZ"));
    EXPECT_EQ(m_lsys->WriteMessages(form.ClassName, &form, &cars, errors, warnings, tips), 2);
    EXPECT_TRUE(errors.IsEmpty());
    auto& msg = m_lsys->taMsg;
    ASSERT_TRUE(msg.Locate(QStringLiteral("Kod"), QStringLiteral("G004")));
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
    m_lsys->RefreshMessages(form.ClassName, &form, &cars, nullptr, errors, warnings, tips);
    cars.Cancel();
    EXPECT_EQ(CountRows(QStringLiteral("LMsg.DB")), 1);
    EXPECT_EQ(CountRows(QStringLiteral("LMsg.DB"), QStringLiteral("\"Kod\" = 'K002'")), 1);

    m_lsys->DeleteMessages(3, QString(), nullptr, nullptr, false);
    EXPECT_EQ(CountRows(QStringLiteral("LMsg.DB")), 0);
}

TEST(LsysClosed, MessagesDoNothingWithoutCompany) {
    TdmLsys lsys;
    TCheckList list;
    list.Add(QStringLiteral("X001 text"));
    EXPECT_EQ(lsys.WriteMessageList(0, QString(), nullptr, nullptr, list), 0);
    lsys.DeleteMessages(3, QString(), nullptr, nullptr, false);
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace pelorn::data::test
