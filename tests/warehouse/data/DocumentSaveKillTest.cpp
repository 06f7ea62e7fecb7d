// A station killed at any moment of storing issued invoices and stock
// documents leaves the books whole: every series hands out its numbers one
// after the other, none twice and none skipped by a killed save, and its
// next number follows the last one used; an invoice's item count and totals
// equal its items and its receivable holds its total; a stock document's
// line count equals its lines, every line has its movement and the stock of
// the item equals the sum of its movements. The test starts this test
// program again as the station (PELORN_DOCUMENT_KILL_CHILD), lets it store
// with the rules on, kills it with SIGKILL at a random moment, checks by
// plain SQL, and does so many times in one test.
#include "warehouse/data/StockTestSupport.h"
#include "warehouse/data/QSAgendas.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/KillLoopSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "invoicing/data/QSAgendas.h"
#include "ledger/data/QLAgendas.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace pelorn::warehouse::test {
namespace {

using namespace Qt::Literals::StringLiterals;

const QDate kDate(2008, 3, 3);

// --- the station that is killed ---------------------------------------------------------

// Every question answered by its default button.
class DefaultAnswers : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString&, int flags) override { return MsgBoxDefaultButton(flags); }
    void BringToFront() override {}
};

// A discrepancy list nobody reads: its errors refuse the save, its warnings pass.
class SilentDiscrepancies : public data::TErrorWarningListView {
public:
    bool ReportWarnings() const override { return false; }
    data::TErrorWarningAnswer Show(const QString&, const QStringList&, const QStringList&) override { return {}; }
    void FocusField(dataset::TField*) override {}
};

// The series the stock document being made takes (the window's choice).
QString s_chosenRada;

// A new issued invoice numbered from its series, with up to three items.
void StoreInvoice(invoicing::TdmS& dm, ledger::TdmL& ledger, std::mt19937& rng)
{
    TFTable& h = dm.taVydaneFaktH;
    h.Insert();
    h.FieldByName(u"DokladS"_s)->SetAsString(ledger.GetNextDocumentNumber(u"FV"_s));
    h.FieldByName(u"Druh"_s)->SetAsString(u"VFQ"_s);
    h.FieldByName(u"TypDokladu"_s)->SetAsString(u"F"_s);
    for (const char* date : {"KdyVyhotUD", "KdyUskutUP", "DatumDPH"})
        h.FieldByName(QString::fromLatin1(date))->SetValue(kDate);
    h.FieldByName(u"Mena"_s)->SetAsString(u"CZK"_s);
    h.FieldByName(u"TypDPH"_s)->SetAsString(u"UD"_s);
    h.FieldByName(u"UcetDal"_s)->SetAsString(u"311000"_s);
    h.FieldByName(u"CenySDPH"_s)->SetAsBoolean(false);
    h.Post();
    TFTable& p = dm.taVydaneFaktP;
    const int items = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < items; ++i) {
        p.Insert();
        p.FieldByName(u"Text"_s)->SetAsString(u"Zboží"_s);
        p.FieldByName(u"SazbaDPH"_s)->SetAsFloat(std::uniform_int_distribution<int>(0, 1)(rng) ? 19.0 : 9.0);
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(std::uniform_int_distribution<int>(1, 5)(rng));
        p.FieldByName(u"JednCena"_s)->SetAsFloat(std::uniform_int_distribution<int>(100, 99999)(rng) / 100.0);
        p.Post();
    }
}

// A new receipt or issue of Z1 numbered from its series, with one line (an
// issue beyond the stock is refused and leaves the header without it).
void StoreStockDocument(invoicing::TdmS& dm, std::mt19937& rng)
{
    const bool receipt = std::uniform_int_distribution<int>(0, 2)(rng) != 0;
    s_chosenRada = receipt ? u"PRI"_s : u"VYD"_s;
    TFTable& h = dm.taSklOperH;
    h.Append();
    h.FieldByName(u"KdyUskutUP"_s)->SetValue(kDate);
    h.Post();
    TFTable& p = dm.taSklOperP;
    p.Append();
    p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
    p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
    p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(std::uniform_int_distribution<int>(1, receipt ? 6 : 3)(rng));
    p.FieldByName(u"JednCena"_s)->SetAsFloat(std::uniform_int_distribution<int>(100, 9999)(rng) / 100.0);
    p.Post();
}

// Stores until it is killed; ends with 2 when it cannot begin.
[[noreturn]] void RunDocumentStation()
{
    static data::test::ChildInstallation installation;
    for (const ledger::TLAgenda& agenda : ledger::LedgerAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    for (const invoicing::TSInvoicingAgenda& agenda : invoicing::InvoicingAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    for (const TSAgenda& agenda : WarehouseAgendas())
        for (const int entity : {agenda.Def.Entity, agenda.DataEntity})
            data::CurrentUser->SetRight(data::FirmaAll, entity, true, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    static db::Database local(u"PelornLL"_s);
    static db::Database shared(u"PelornLS"_s);
    static db::Database general(u"PelornGL"_s);
    static DefaultAnswers answers;
    static SilentDiscrepancies discrepancies;
    invoicing::TdmS* dm = nullptr;
    ledger::TdmL* ledger = nullptr;
    try {
        data::test::OpenStationDatabases(local, shared);
        general.setPath(qEnvironmentVariable("PELORN_KILL_GENERAL"));
        general.open();
        data::SetGeneralDatabases(&general, &data::ProgramSharedDatabase());
        SetMsgBoxHandler(&answers);
        data::SetErrorWarningListView(&discrepancies);
        static data::TBoFirma firma(&data::DbFirma());
        firma.SetPlatDPH(true);
        data::SetCurrentFirma(&firma);
        QString error;
        auto* lsys = new data::TdmLsys();
        if (!lsys->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        ledger = new ledger::TdmL();
        if (!ledger->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        ledger->SetFirmaKind(u"P"_s);
        dm = new invoicing::TdmS(*ledger);
        if (!dm->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        for (TFTable* t : {&dm->taVydaneFaktH, &dm->taVydaneFaktP, &dm->taSklOperH, &dm->taSklOperP, &dm->taPohyby}) {
            t->SetConfirmUsrPost(false);
            t->SetConfirmUsrDelete(false);
            if (!t->Active())
                dm->OpenTable(*t);
        }
        ledger::TdmL::SetSelectDoklRadaHandler(
            [](const QString&, const QStringList&, const QStringList&, QString& rada) {
                rada = s_chosenRada;
                return !rada.isEmpty();
            });
        // Tells the test that the saves begin now.
        QFile ready(qEnvironmentVariable("PELORN_KILL_READY"));
        if (!ready.open(QIODevice::WriteOnly))
            std::_Exit(2);
    } catch (const std::exception&) {
        std::_Exit(2);
    }
    std::mt19937 rng(static_cast<unsigned>(qEnvironmentVariableIntValue("PELORN_KILL_SEED")));
    for (;;) {
        try {
            if (std::uniform_int_distribution<int>(0, 1)(rng) == 0)
                StoreInvoice(*dm, *ledger, rng);
            else
                StoreStockDocument(*dm, rng);
        } catch (const std::exception&) {
            // A refused save stays in edit; the next document begins anew.
            for (TFTable* t : {&dm->taVydaneFaktP, &dm->taVydaneFaktH, &dm->taSklOperP, &dm->taSklOperH})
                if (t->State() != dataset::TDataSetState::dsBrowse)
                    t->Cancel();
        }
    }
}

class TDocumentStation : public ::testing::Test {
    void TestBody() override { RunDocumentStation(); }
};

// Only the station started by the test knows this test.
[[maybe_unused]] const bool kStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_DOCUMENT_KILL_CHILD"))
        ::testing::RegisterTest("DocumentSavingStation", "StoresUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TDocumentStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

// A VAT-paying double-entry company in CZK, stock method B, the invoice
// series "FV" (next number "0001") and the stock series "PRI" (receipts)
// and "VYD" (issues, never below the stock), next number "1".
class DocumentSaveKill : public StockTest {
protected:
    QString MoreSharedTablesKey() const override { return StockTest::MoreSharedTablesKey() + u"+C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        StockTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    void SetUp() override
    {
        StockTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_generalFile = db::storageFile(db::StoragePart::ProgramLocal, m_dir.path());
        ASSERT_NE(data::test::OpenGeneralLocalWithRegisters(m_generalFile), nullptr);
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"N"_s});
        AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {u"FV"_s})));
        for (const QChar typ : u"ZVPOLSNQ"_s)
            Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s}, {u"VF"_s + typ, u"UD"_s, u"P"_s});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"UD"_s, u"U"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        for (const auto& [rada, typ] : {std::pair{u"PRI"_s, u"N"_s}, std::pair{u"VYD"_s, u"R"_s}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
                   {rada, u"Řada "_s + rada, u"1"_s, u"SO"_s, typ});
        const struct {
            const char* code;
            bool prijem;
        } types[] = {{"PZ", true}, {"VZ", false}};
        for (const auto& t : types)
            Insert(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Prevod"_s, u"Ucet"_s},
                   {QString::fromLatin1(t.code), u"Typ "_s + QString::fromLatin1(t.code), false, t.prijem, false,
                    u"131000"_s});
        SetVariant(TFirmaVariant::DoubleEntryB);
        SetSklPar({u"MinusProdej"_s, u"OceneniSkladu"_s}, {false, false});
        // The station works alone on the files.
        m_sklad.reset();
    }

    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    QVariant Value(const QString& sql, const QVariantList& values = {}) { return m_shared->scalar(sql, values); }
    double Sum(const QString& sql, const QVariantList& values = {})
    {
        return RoundEx(-2, Value(sql, values).toDouble());
    }
    QStringList Column(const QString& sql, const QVariantList& values = {})
    {
        db::Statement st = m_shared->prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        QStringList out;
        while (st.next())
            out << st.text(0).trimmed();
        return out;
    }

    // The series handed out First, then each next number, none twice and
    // none left out, and its next number follows the last one used.
    void ExpectSeriesWhole(const QString& table, const QString& rada, const QString& first)
    {
        SCOPED_TRACE(rada.toStdString());
        QStringList used = Column(u"select \"DoklSCislo\" from %1 where \"DoklSRada\" = ?"_s.arg(Table(table)), {rada});
        std::sort(used.begin(), used.end(),
                  [](const QString& a, const QString& b) { return ledger::TdmL::CompareDocumentNumbers(a, b) < 0; });
        QString expected = first;
        for (const QString& cislo : used) {
            EXPECT_EQ(cislo, expected) << "used: " << used.join(u' ').toStdString();
            expected = IncAlphaNum(expected);
        }
        EXPECT_EQ(Value(u"select \"PristiCislo\" from %1 where \"Rada\" = ?"_s.arg(Table(u"LDOKLADY.DB"_s)), {rada})
                      .toString()
                      .trimmed(),
                  expected)
            << "used: " << used.join(u' ').toStdString();
    }

    // Each invoice's item count and totals equal its items; its receivable
    // holds its total.
    void ExpectInvoicesWhole()
    {
        const QString items = Table(u"SVFP.DB"_s);
        db::Statement st = m_shared->prepare(
            u"select \"DoklSCislo\", \"PocetPolozek\", \"ZaklDPHz\", \"ZaklDPHs\", \"CelkemVlastni\" from %1 where "
            u"\"DoklSRada\" = 'FV'"_s.arg(Table(u"SVFH.DB"_s)));
        while (st.next()) {
            const QString cislo = st.text(0);
            SCOPED_TRACE(("FV" + cislo).toStdString());
            const QVariantList key{u"FV"_s, cislo};
            const QString mine = u" from %1 where \"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s.arg(items);
            EXPECT_EQ(st.integer(1), Value(u"select count(*)"_s + mine, key).toInt());
            EXPECT_DOUBLE_EQ(
                RoundEx(-2, st.real(2)),
                Sum(u"select coalesce(sum(\"ZakladDPH\"), 0)"_s + mine + u" and \"SazbaDPH\" = 19"_s, key));
            EXPECT_DOUBLE_EQ(RoundEx(-2, st.real(3)),
                             Sum(u"select coalesce(sum(\"ZakladDPH\"), 0)"_s + mine + u" and \"SazbaDPH\" = 9"_s, key));
            const QString pz = u" from %1 where \"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s.arg(Table(u"CPZ.DB"_s));
            EXPECT_EQ(Value(u"select count(*)"_s + pz, key).toInt(), 1);
            EXPECT_DOUBLE_EQ(Sum(u"select \"CelkemVlastni\""_s + pz, key), RoundEx(-2, st.real(4)));
        }
    }

    // Each stock document's line count equals its lines, every line has its
    // movement and the stock of Z1 equals the sum of its movements.
    void ExpectStockWhole()
    {
        db::Statement st = m_shared->prepare(
            u"select \"DoklSRada\", \"DoklSCislo\", \"PocetPolozek\" from %1"_s.arg(Table(u"SKLOPERH.DB"_s)));
        while (st.next()) {
            const QVariantList key{st.text(0), st.text(1)};
            SCOPED_TRACE((st.text(0) + st.text(1)).toStdString());
            EXPECT_EQ(st.integer(2),
                      Value(u"select count(*) from %1 where \"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s.arg(
                                Table(u"SKLOPERP.DB"_s)),
                            key)
                          .toInt());
            EXPECT_EQ(st.integer(2),
                      Value(u"select count(*) from %1 where \"DoklRada\" = ? and \"DoklCislo\" = ?"_s.arg(
                                Table(u"SPOHYBY.DB"_s)),
                            key)
                          .toInt());
        }
        EXPECT_DOUBLE_EQ(
            Sum(u"select \"Mnozstvi\" from %1 where \"Sklad\" = '00001' and \"PolozkaSkladu\" = 'Z1'"_s.arg(
                Table(u"SCENIK.DB"_s))),
            Sum(u"select coalesce(sum(\"AditMnozstvi\"), 0) from %1 where \"Sklad\" = '00001' and \"PolozkaSkladu\" = "
                u"'Z1'"_s.arg(Table(u"SPOHYBY.DB"_s))));
    }

    void ExpectBooksWhole()
    {
        ExpectSeriesWhole(u"SVFH.DB"_s, u"FV"_s, u"0001"_s);
        ExpectSeriesWhole(u"SKLOPERH.DB"_s, u"PRI"_s, u"1"_s);
        ExpectSeriesWhole(u"SKLOPERH.DB"_s, u"VYD"_s, u"1"_s);
        ExpectInvoicesWhole();
        ExpectStockWhole();
    }

    int Stored(const QString& table) { return Value(u"select count(*) from %1"_s.arg(Table(table))).toInt(); }

    QString ReadyFile() const { return m_localFile + u".ready"_s; }

    // Waits until the station has opened the company, however loaded the machine.
    bool WaitUntilReady(pid_t station)
    {
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(ReadyFile())) {
            int status = 0;
            if (waitpid(station, &status, WNOHANG) != 0 || waited.elapsed() > 120000)
                return false;
            QThread::msleep(20);
        }
        return QFile::remove(ReadyFile());
    }

    pid_t StartStation(int seed)
    {
        QStringList env{u"PELORN_DOCUMENT_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_GENERAL="_s + m_generalFile, u"PELORN_KILL_SEED="_s + QString::number(seed),
                        u"PELORN_KILL_READY="_s + ReadyFile()};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        env << data::test::InstallationEnv();
        return data::test::StartSelf(u"DocumentSavingStation.StoresUntilKilled"_s, env, true);
    }

    QString m_generalFile;
};

TEST_P(DocumentSaveKill, SeriesAndTotalsStayWholeAfterEveryKill)
{
    const int kills = data::test::KillCount(10);
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    for (int kill = 0; kill < kills; ++kill) {
        const int seed = std::uniform_int_distribution<int>(1, 1 << 30)(rng);
        SCOPED_TRACE("pokus " + std::to_string(kill) + ", semínko " + std::to_string(seed));
        const pid_t station = StartStation(seed);
        ASSERT_GT(station, 0);
        ASSERT_TRUE(WaitUntilReady(station)) << "the station did not open the company";
        QThread::msleep(std::uniform_int_distribution<int>(20, 1000)(rng));
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ASSERT_TRUE(WIFSIGNALED(status));
        ExpectBooksWhole();
        if (HasFailure())
            break;
    }
    // On a loaded machine the random waits may all end before a station has
    // stored anything of some kind: one more station is killed only once
    // it has, so that the kills are known to have met the saves.
    const auto storedEveryKind = [this] {
        return Stored(u"SVFH.DB"_s) > 0 && Stored(u"SVFP.DB"_s) > 0 && Stored(u"SKLOPERP.DB"_s) > 0;
    };
    if (!HasFailure() && !storedEveryKind()) {
        SCOPED_TRACE("the station killed after its first stores");
        const pid_t station = StartStation(std::uniform_int_distribution<int>(1, 1 << 30)(rng));
        ASSERT_GT(station, 0);
        ASSERT_TRUE(WaitUntilReady(station)) << "the station did not open the company";
        QElapsedTimer waited;
        waited.start();
        while (!storedEveryKind() && waited.elapsed() < 120000 && waitpid(station, nullptr, WNOHANG) == 0)
            QThread::msleep(50);
        ::kill(station, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ExpectBooksWhole();
    }
    EXPECT_GT(Stored(u"SVFH.DB"_s), 0) << "the stations stored no invoice";
    EXPECT_GT(Stored(u"SVFP.DB"_s), 0) << "the stations stored no invoice item";
    EXPECT_GT(Stored(u"SKLOPERP.DB"_s), 0) << "the stations stored no stock document line";
}

PELORN_DATA_BOTH_ENGINES(DocumentSaveKill);

}  // namespace
}  // namespace pelorn::warehouse::test
