// Two stations store cash documents that pay one receivable at the same
// time. Each save is a unit of work of a few milliseconds; a station that
// meets the other's unit waits for it and stores its document, so none of
// the saves is refused, and the receivable's paid amount, the series totals
// and the journal agree with plain sums of the stored documents afterwards.
// The test starts this test program twice as a station
// (PELORN_PAYMENTS_STATION names the station's number), each with a cash
// series of its own; both begin once the start file exists, which the test
// writes when both have opened the company.
#include "documents/data/AgendaWorkSupport.h"
#include "documents/data/KillStationSupport.h"
#include "documents/data/PaymentsTestSupport.h"

#include "data/KillLoopSupport.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSavesPerStation = 10;
constexpr double kPayment = 10.0;
constexpr int kUnitMs = 15;

// --- a station ----------------------------------------------------------------------------

// Every question answered by its default button; the texts are kept.
class KeptAnswers : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList texts;
};

void WriteResult(const QString& path, const QString& text)
{
    QFile f(path + u".tmp"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    f.close();
    QFile::rename(path + u".tmp"_s, path);  // the parent never reads half a file
}

// The variable symbol of a payment chooses the receivable FV1.
void PayFV1()
{
    TdmC::TPaidDocHooks hooks;
    hooks.SelectPZByVarSym = [](const QString&, bool, bool& takeAll, QString& dokladS) {
        takeAll = false;
        dokladS = u"FV1"_s;
        return true;
    };
    TdmC::SetPaidDocHooks(hooks);
}

// A receipt of kPayment paying FV1 in the new record of the cash documents.
void EnterPayment(TFTable& h)
{
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    h.FieldByName(u"VarSym"_s)->SetValue(u"2008001"_s);
    h.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    h.FieldByName(u"UcetMD"_s)->SetValue(u"211000"_s);
    h.FieldByName(u"UcetD"_s)->SetValue(u"311001"_s);
    h.FieldByName(u"CastkaVlastni"_s)->SetValue(kPayment);
}

// Stores kSavesPerStation receipts paying FV1 and writes "uloženo <n>" and
// the text of every refusal to its result file.
[[noreturn]] void RunPaymentsStation()
{
    const int number = qEnvironmentVariableIntValue("PELORN_PAYMENTS_STATION");
    static test::TKillStation station;
    const db::LockOwner owner{u"Pokladní %1"_s.arg(number), u"ST%1"_s.arg(number), number};
    station.Open(false, &owner);
    static KeptAnswers answers;
    SetMsgBoxHandler(&answers);
    static test::ShownDiscrepancies discrepancies;
    for (int firmaId : {data::FirmaAll, station.Firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1010, true, 260);
    data::SetGeneralDatabases(&station.Shared, &station.Shared);
    TdmC& dm = *station.Documents;
    dm.SetTableConfirmations(false, false);
    PayFV1();
    // Each unit lasts a few milliseconds more, so that the stations' units
    // surely meet.
    TdmC::SetBetweenJournalAndTurnoversHook([] { QThread::msleep(kUnitMs); });
    static dataset::TDataSource series;
    series.SetDataSet(&station.Ledger->taDoklRady);
    TFTable& h = dm.taPokladna;
    h.SetMasterFields(u"Rada"_s);
    h.SetMasterSource(&series);
    if (!station.Ledger->taDoklRady.Locate(u"Rada"_s, qEnvironmentVariable("PELORN_PAYMENTS_SERIES")))
        std::_Exit(2);
    const QString result = qEnvironmentVariable("PELORN_PAYMENTS_OUT");
    const QString start = qEnvironmentVariable("PELORN_PAYMENTS_START");
    WriteResult(result + u".ready"_s, u"ready"_s);
    while (!QFile::exists(start))
        QThread::msleep(5);
    int stored = 0;
    QStringList refusals;
    for (int i = 0; i < kSavesPerStation; ++i) {
        const char* step = "append";
        try {
            h.Append();
            step = "fields";
            EnterPayment(h);
            step = "post";
            h.Post();
            ++stored;
        } catch (const std::exception& e) {
            refusals << u"%1: %2 [%3]"_s.arg(QString::fromLatin1(step), QString::fromUtf8(e.what()),
                                             (answers.texts + discrepancies.shown).join(u" | "_s));
            try {
                h.Cancel();
            } catch (const std::exception&) {
                std::_Exit(2);
            }
        }
        answers.texts.clear();
        discrepancies.shown.clear();
    }
    WriteResult(result, (QStringList{u"uloženo %1"_s.arg(stored)} + refusals).join(u'\n'));
    std::_Exit(0);
}

class TPaymentsStation : public ::testing::Test {
    void TestBody() override { RunPaymentsStation(); }
};

[[maybe_unused]] const bool kPaymentsStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_PAYMENTS_STATION"))
        ::testing::RegisterTest("DocumentsPaymentsStation", "PaysTheInvoice", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TPaymentsStation; });
    return true;
}();

// --- the test -----------------------------------------------------------------------------

class ConcurrentPayments : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db::RecordLocks::ensureLockTable(*m_shared);
        AddSeries(u"PL"_s, u"1"_s, u"P"_s);
        m_ledger->taDoklRady.Refresh();
    }

    // Series: the station's own (StationSeries) unless given.
    pid_t StartStation(int number, const QString& series = {})
    {
        QStringList env{u"PELORN_PAYMENTS_STATION=%1"_s.arg(number), u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_PAYMENTS_OUT="_s + Result(number), u"PELORN_PAYMENTS_START="_s + StartFile(),
                        u"PELORN_PAYMENTS_SERIES="_s + (series.isEmpty() ? StationSeries(number) : series)};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        return data::test::StartSelf(u"DocumentsPaymentsStation.PaysTheInvoice"_s, env, true);
    }
    // Each station numbers its documents in a series of its own.
    static QString StationSeries(int number) { return number == 1 ? u"PK"_s : u"PL"_s; }
    QString Result(int number) const { return m_dir.filePath(u"stanice%1.txt"_s.arg(number)); }
    QString StartFile() const { return m_dir.filePath(u"start"_s); }
    QString ReadResult(int number) const
    {
        QFile f(Result(number));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : u"bez výsledku"_s;
    }
    double SumOf(const QString& sql) { return Scalar(sql).toDouble(); }
    // Both stations begin saving at once and each stores all its documents.
    void RunBothStations(const QString& series = {})
    {
        const pid_t one = StartStation(1, series);
        const pid_t two = StartStation(2, series);
        ASSERT_GT(one, 0);
        ASSERT_GT(two, 0);
        // Both have opened the company before either begins to save.
        for (int i = 0; i < 1200 && !(QFile::exists(Result(1) + u".ready"_s) && QFile::exists(Result(2) + u".ready"_s));
             ++i)
            QThread::msleep(25);
        WriteResult(StartFile(), u"start"_s);
        EXPECT_EQ(data::test::WaitChild(one), 0);
        EXPECT_EQ(data::test::WaitChild(two), 0);
        for (int number : {1, 2})
            EXPECT_EQ(ReadResult(number), u"uloženo %1"_s.arg(kSavesPerStation)) << "stanice " << number;
    }
    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
};

TEST_P(ConcurrentPayments, TwoStationsPayingOneInvoiceAtOnceAreNeitherRefusedNorLoseAnAmount)
{
    RunBothStations();

    const int stored = Rows(u"CPOKL.DB"_s);
    EXPECT_EQ(stored, 2 * kSavesPerStation);
    EXPECT_EQ(Scalar(u"select count(distinct \"Doklad\") from %1"_s.arg(Table(u"CPOKL.DB"_s))).toInt(), stored);
    // The paid amount is the sum of the payments; the series' receipts and
    // the journal's lines of the cash documents are the same sum.
    const double payments = SumOf(
        u"select coalesce(sum(\"CastkaVlastni\"), 0) from %1 where \"DokladS\" = 'FV1'"_s.arg(Table(u"CPOKL.DB"_s)));
    EXPECT_DOUBLE_EQ(payments, stored * kPayment);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), payments);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"UhrazVlastni"_s), payments);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, StationSeries(1)) + Series(u"Prijem"_s, StationSeries(2)), payments);
    EXPECT_DOUBLE_EQ(
        SumOf(
            u"select coalesce(sum(\"Celkem\"), 0) from %1 where \"DoklRada\" in ('PK', 'PL') and \"UcetD\" = '311001'"_s
                .arg(Table(u"CDENIK.DB"_s))),
        payments);
    const QStringList kept = test::Derived(*m_shared);
    const QStringList recomputed = test::Recomputed(*m_shared, *m_documents);
    EXPECT_EQ(kept, recomputed);
}

// Both stations number their documents in one series: each new document is
// proposed the series' next number, so the two stations often propose the
// same one. The save takes the number inside its unit, where the stations
// take turns: a proposed number the other station has stored meanwhile gives
// way to the next free one without a question. Every save is stored, the
// numbers run 1 to 20 without a gap or a double, and the series' next
// number follows the last.
TEST_P(ConcurrentPayments, TwoStationsNumberingInOneSeriesStoreConsecutiveNumbers)
{
    RunBothStations(u"PK"_s);

    const int stored = Rows(u"CPOKL.DB"_s);
    EXPECT_EQ(stored, 2 * kSavesPerStation);
    std::vector<int> numbers;
    {
        const QString sql =
            u"select \"DoklCislo\", \"Doklad\" from %1 where \"DoklRada\" = 'PK'"_s.arg(Table(u"CPOKL.DB"_s));
        db::Statement st = m_shared->prepare(sql);
        while (st.next()) {
            numbers.push_back(st.text(0).trimmed().toInt());
            EXPECT_EQ(st.text(1), u"PK"_s + st.text(0)) << "the designation follows the number";
        }
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(2 * kSavesPerStation);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(Scalar(u"select \"PristiCislo\" from %1 where \"Rada\" = 'PK'"_s.arg(Table(u"LDOKLADY.DB"_s)))
                  .toString()
                  .trimmed(),
              QString::number(2 * kSavesPerStation + 1));
    // The payments and the series' receipts agree as with series of their own.
    const double payments = SumOf(
        u"select coalesce(sum(\"CastkaVlastni\"), 0) from %1 where \"DokladS\" = 'FV1'"_s.arg(Table(u"CPOKL.DB"_s)));
    EXPECT_DOUBLE_EQ(payments, stored * kPayment);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), payments);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"PK"_s), payments);
    EXPECT_EQ(test::Derived(*m_shared), test::Recomputed(*m_shared, *m_documents));
}

// A receivable that another user has in edit is no short unit of work: a
// payment of it is refused at once, naming the holder and his station, and
// stores nothing; the document keeps what was typed and is stored once the
// other user has finished.
TEST_P(ConcurrentPayments, APaymentOfAnInvoiceAnotherUserEditsIsRefusedAtOnceNamingHim)
{
    db::Session& session = db::Session::defaultSession();
    session.setRecordLockOwner({u"Pokladní"_s, u"ST1"_s, 1});
    struct EndLocks {
        db::Session& session;
        ~EndLocks() { session.clearRecordLockOwner(); }
    } endLocks{session};
    ASSERT_NE(m_shared->recordLocks(), nullptr);
    ASSERT_TRUE(m_documents->taPZ.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"FV"_s, u"1"_s}));
    auto other = OtherStation();
    db::RecordLocks jana(*other, {u"Jana"_s, u"ST7"_s, 7});
    jana.acquire(m_shared->requireTable(u"CPZ.DB"_s), m_documents->taPZ.CurrentRecordKey());

    PayFV1();
    TFTable& h = m_documents->taPokladna;
    h.Append();
    EnterPayment(h);
    const QString doklad = h.FieldByName(u"Doklad"_s)->AsString();
    QElapsedTimer took;
    took.start();
    QString refusal;
    try {
        h.Post();
        ADD_FAILURE() << "the receivable is in edit elsewhere";
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    EXPECT_LT(took.elapsed(), 2000);
    const QString named = u"Záznam uzamčen uživatelem Jana (stanice ST7)."_s;
    EXPECT_TRUE(refusal.contains(named) || m_answers.texts.join(u'\n').contains(named))
        << refusal.toStdString() << " / " << m_answers.texts.join(u" | "_s).toStdString();
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 0.0);

    jana.releaseAll();
    m_answers.texts.clear();
    h.Post();
    EXPECT_EQ(Rows(u"CPOKL.DB"_s, u"\"Doklad\" = ?"_s, {doklad}), 1);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), kPayment);
}

PELORN_DATA_BOTH_ENGINES(ConcurrentPayments);

}  // namespace
}  // namespace pelorn::documents
