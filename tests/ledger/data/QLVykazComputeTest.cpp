#include "ledger/data/QLVykazCompute.h"

#include "data/tables/MakeTables.h"
#include "ledger/data/DataModLRozvrh.h"
#include "ledger/data/QLVykazFormula.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <gtest/gtest.h>

#include <map>

using namespace pelorn;
using namespace pelorn::ledger;
using namespace Qt::Literals::StringLiterals;
using pelorn::ledger::test::LedgerTest;

namespace {

struct TChartRow {
    const char* Ucet;
    int PocetAU;
    double PSMD, PSD, ObratMD, ObratD;
};

// Synthetic rows hold their analytic accounts, as the account states do.
const TChartRow kChart[] = {
    {"211", 0, 1000, 0, 500, 300},   // p 1000, o 200, u 1200
    {"311", 1, 100, 0, 50, 400},     // u -250, at the start 100
    {"311100", 0, 100, 0, 50, 400},  //
    {"313", 0, 0, 0, 70, 0},         // u 70, at the start 0
    {"315", 1, 10, 0, 0, 0},         // u 10
    {"315100", 0, 10, 0, 0, 0},      //
    {"343", 0, 0, 40, 100, 20},      // u 40 (debit), at the start -40 (credit)
    {"411", 0, 0, 2000, 0, 0},       // u -2000
    {"601", 0, 0, 0, 0, 1234.56},    // o -1234.56
    {"602", 0, 0, 0, 0, 1400},       //
    {"604", 0, 0, 0, 0, 1400},       //
    {"605", 0, 0, 0, 0, 1500},       //
    {"606", 0, 0, 1500, 0, 0},       // opening credit 1500, no turnover
};

struct TAlgRow {
    int Radek;
    const char* Spec;
    const char* Vzorec;
    double MinulaHodnota = 0;
};

class Statements : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!m_shared->tableExists(u"Cdenik"_s))
            for (const db::TableDef& def : tables::TablesC())
                if (def.name.compare(u"Cdenik.DB"_s, Qt::CaseInsensitive) == 0)
                    m_shared->createTable(def);
        for (const TChartRow& r : kChart) {
            const QString ucet = QString::fromUtf8(r.Ucet);
            Insert(u"LROZVRH.DB"_s,
                   {u"Ucet"_s, u"SU"_s, u"AU"_s, u"Nazev"_s, u"TypUctu"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s,
                    u"ObratD"_s, u"PocetAU"_s},
                   {ucet, ucet.left(3), ucet.mid(3), u"Účet "_s + ucet, u"A"_s, r.PSMD, r.PSD, r.ObratMD, r.ObratD,
                    r.PocetAU});
        }
        m_work = std::make_unique<db::WorkDatabase>(path(u"WORK"_s));
        TPrepareUcRozvrhParams p;
        p.UseCurrentValues = true;
        m_state = PrepareUcRozvrh(*m_shared, m_work->database(), p);
        ASSERT_FALSE(m_state.isEmpty());
    }

    void TearDown() override
    {
        m_work.reset();
        LedgerTest::TearDown();
    }

    void AddRows(const QString& vykazId, const std::vector<TAlgRow>& rows)
    {
        for (const TAlgRow& r : rows)
            Insert(u"LALGORIT.DB"_s,
                   {u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"Tisk"_s, u"Oznaceni"_s, u"Text"_s, u"Vzorec"_s, u"Hodnota"_s,
                    u"MinulaHodnota"_s},
                   {vykazId, r.Radek, QString::fromUtf8(r.Spec), r.Radek % 2 == 0, u"A."_s, u"Řádek %1"_s.arg(r.Radek),
                    QString::fromUtf8(r.Vzorec), -1.0, r.MinulaHodnota});
    }

    TComputeVykazParams Params(const QString& vykazId, bool thousands = false)
    {
        TComputeVykazParams p;
        p.VykazId = vykazId;
        p.InThousands = thousands;
        p.UcRozvrhTable = m_state;
        return p;
    }

    // The stored values by "Radek" + Spec.
    std::map<QString, std::pair<double, double>> Stored(const QString& vykazId)
    {
        std::map<QString, std::pair<double, double>> values;
        db::SqlBuilder q;
        q.raw(u"select \"Radek\", \"Spec\", \"Hodnota\", \"MinulaHodnota\" from "_s)
            .ident(m_shared->requireTable(u"LALGORIT.DB"_s))
            .raw(u" where \"VykazId\" = "_s)
            .value(vykazId);
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            values[QString::number(st.integer(0)) + st.text(1).trimmed()] = {st.real(2), st.real(3)};
        return values;
    }

    std::unique_ptr<db::WorkDatabase> m_work;
    QString m_state;
};
PELORN_DATA_BOTH_ENGINES(Statements);

struct TValueCase {
    const char* Vzorec;
    double Hodnota;
    double Minula;
};

}  // namespace

// Each prefix on accounts with known opening balances and turnovers; a
// balance sheet's previous value is the same formula on the state at the
// period's start, where "u" is the opening balance and "o" is 0.
TEST_P(Statements, StatementFormulasReadEveryPrefixOnTheAccountStates)
{
    const TValueCase cases[] = {
        {"u211", 1200, 1000},
        {"p211", 1000, 1000},
        {"o211", 200, 0},
        {"um211", 1500, 1000},
        {"pm211", 1000, 1000},
        {"om211", 500, 0},
        {"ud211", 300, 0},
        {"pd211", 0, 0},
        {"od211", 300, 0},
        {"ua343", 40, 0},
        {"up343", 0, 40},
        {"u311100", -250, 100},
        {"u311..315", -170, 110},  // synthetic rows only: the analytics are in them
        {"ua311..315", 80, 110},   // each account by the side of its own balance
        {"up311..315", 250, 0},
        {"-u411", 2000, 2000},
        {"u999", 0, 0},  // not in the chart
        {"-o601", 1234.56, 0},
        {"2 * (u211 - 200) / 4", 500, 400},
        {"u211 / (u313 - o313)", 0, 0},  // division by zero
        {"-o601 / 3", 411.52, 0},        // rounded to hundredths
        {"", 0, 0},
        {"u211 {p211 * 2}", 1200, 2000},
        {"u211 {}", 1200, 0},
    };
    std::vector<TAlgRow> rows;
    for (const TValueCase& c : cases)
        rows.push_back({int(rows.size()) + 1, "", c.Vzorec});
    AddRows(u"RP8"_s, rows);

    TComputeVykazResult result;
    ASSERT_TRUE(ComputeVykaz(*m_shared, m_work->database(), Params(u"RP8"_s), result))
        << result.ErrorText.toStdString();
    ASSERT_EQ(result.Rows.size(), std::size(cases));
    const auto stored = Stored(u"RP8"_s);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Vzorec);
        EXPECT_EQ(result.Rows[i].Radek, int(i) + 1);
        EXPECT_DOUBLE_EQ(result.Rows[i].Hodnota, cases[i].Hodnota);
        EXPECT_DOUBLE_EQ(result.Rows[i].MinulaHodnota, cases[i].Minula);
        EXPECT_DOUBLE_EQ(stored.at(QString::number(i + 1)).first, cases[i].Hodnota);
        EXPECT_DOUBLE_EQ(stored.at(QString::number(i + 1)).second, cases[i].Minula);
    }
}

// Outside the balance sheets the previous value is the stored one unless
// the formula has a brace part; "R" of a two-row line is gross plus
// adjustment; rows are computed in the order of their references; the run's
// copy holds the rows with the new values.
TEST_P(Statements, StatementFormulasFollowRowReferencesAndKeepTypedPreviousValues)
{
    AddRows(u"VP5"_s, {
                          {1, "", "R2 + R3B + R3K {R2 + R3}", 11},
                          {2, "", "-o601", 70},
                          {3, "B", "u211", 5},
                          {3, "K", "-R3B / 4", 6},
                          {4, "", "R1 - R3", 12},
                          {5, "", "", 13},
                      });
    TComputeVykazParams params = Params(u"VP5"_s);
    params.CopyTable = u"Kopie1"_s;
    TComputeVykazResult result;
    ASSERT_TRUE(ComputeVykaz(*m_shared, m_work->database(), params, result)) << result.ErrorText.toStdString();
    const auto stored = Stored(u"VP5"_s);
    const std::map<QString, std::pair<double, double>> expected = {
        {u"1"_s, {2134.56, 81}},  // previous: 70 + 5 + 6
        {u"2"_s, {1234.56, 70}}, {u"3B"_s, {1200, 5}}, {u"3K"_s, {-300, 6}}, {u"4"_s, {1234.56, 12}}, {u"5"_s, {0, 13}},
    };
    EXPECT_EQ(stored, expected);

    std::map<QString, std::pair<double, double>> copy;
    db::Statement st = m_work->database().prepare(
        u"select \"Radek\", \"Spec\", \"Hodnota\", \"MinulaHodnota\", \"Text\", \"Tisk\" from "_s +
        db::quoteIdentifier(m_work->database().requireTable(u"Kopie1"_s)));
    int rows = 0;
    while (st.next()) {
        copy[QString::number(st.integer(0)) + st.text(1).trimmed()] = {st.real(2), st.real(3)};
        EXPECT_EQ(st.text(4), u"Řádek %1"_s.arg(st.integer(0)));
        EXPECT_EQ(st.boolean(5), st.integer(0) % 2 == 0);
        ++rows;
    }
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(copy, expected);
}

// In thousands each row is rounded to whole thousands (halves away from
// zero) and totals add the rounded rows, so the printed statement adds up.
TEST_P(Statements, StatementFormulasInThousandsAddTheRoundedRows)
{
    AddRows(u"RP8"_s, {
                          {1, "", "-o602"},           // 1.4 -> 1
                          {2, "", "-o604"},           // 1.4 -> 1
                          {3, "", "R1 + R2"},         // 2, not the rounded sum 3
                          {4, "", "-o605"},           // 1.5 -> 2
                          {5, "", "o605"},            // -1.5 -> -2
                          {6, "", "-(o602 + o604)"},  // 2.8 -> 3
                          {7, "", "-u606"},           // at the start too: 2
                      });
    TComputeVykazResult result;
    ASSERT_TRUE(ComputeVykaz(*m_shared, m_work->database(), Params(u"RP8"_s, true), result));
    const std::map<QString, std::pair<double, double>> expected = {
        {u"1"_s, {1, 0}},  {u"2"_s, {1, 0}}, {u"3"_s, {2, 0}}, {u"4"_s, {2, 0}},
        {u"5"_s, {-2, 0}}, {u"6"_s, {3, 0}}, {u"7"_s, {2, 2}},
    };
    EXPECT_EQ(Stored(u"RP8"_s), expected);
}

// A fault stops the computation with a message that names the statement and
// the row; nothing is stored and no copy is made.
TEST_P(Statements, StatementFormulasFaultsStoreNothing)
{
    struct TCase {
        std::vector<TAlgRow> Rows;
        const char* Error;
    };
    const TCase cases[] = {
        {{{1, "", "u211"}, {2, "B", "u211 + ,u311"}},
         "Výkaz RP8, řádek 2B: chyba ve vzorci na pozici 8: neznámý znak „,“"},
        {{{1, "", "u211"}, {2, "", "R1 + R40K"}},
         "Výkaz RP8, řádek 2: vzorec odkazuje na řádek R40K, který výkaz nemá."},
        {{{1, "", "R2"}, {2, "", "u211 + R3"}, {3, "", "R1"}, {4, "", "R1"}},
         "Výkaz RP8: řádky R1, R2, R3, R1 na sebe odkazují v kruhu."},
        {{{1, "", "u211 {R1}"}}, "Výkaz RP8: řádky R1, R1 na sebe odkazují v kruhu."},
        {{}, "Algoritmus RP8 - Rozvaha chybí v seznamu algoritmů výkazů firmy."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Error);
        m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(u"LALGORIT.DB"_s)));
        AddRows(u"RP8"_s, c.Rows);
        TComputeVykazParams params = Params(u"RP8"_s);
        params.CopyTable = u"Kopie2"_s;
        TComputeVykazResult result;
        EXPECT_FALSE(ComputeVykaz(*m_shared, m_work->database(), params, result));
        EXPECT_EQ(result.ErrorText, QString::fromUtf8(c.Error));
        EXPECT_TRUE(result.Rows.empty());
        for (const auto& [row, values] : Stored(u"RP8"_s))
            EXPECT_EQ(values.first, -1.0) << row.toStdString();
        EXPECT_FALSE(m_work->database().tableExists(u"Kopie2"_s));
    }
}

// The store waits for nobody: a row in edit on this station asks for its
// save first, another station's lock on the statement refuses with its
// holder; once free the values are stored and the locks are given back.
TEST_P(Statements, StatementStoreRespectsTheRecordLocks)
{
    AddRows(u"VP5"_s, {{1, "", "-o601"}});
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"STANICE1"_s, 1});
    db::RecordLocks other(*m_shared, {u"Novák"_s, u"STANICE2"_s, 2});
    const QString table = m_shared->requireTable(u"LALGORIT.DB"_s);
    TComputeVykazParams params = Params(u"VP5"_s);
    params.Locks = &mine;
    TComputeVykazResult result;

    mine.acquire(table, u"VP5\t1\t"_s);
    EXPECT_FALSE(ComputeVykaz(*m_shared, m_work->database(), params, result));
    EXPECT_EQ(result.ErrorText, u"Výpočet algoritmu VP5 nelze provést.\nUložte nejprve změněný záznam."_s);
    mine.releaseAll();

    other.acquire(table, VykazLockKey(u"VP5"_s));
    EXPECT_FALSE(ComputeVykaz(*m_shared, m_work->database(), params, result));
    EXPECT_EQ(result.ErrorText, u"Záznam uzamčen uživatelem Novák (stanice STANICE2)."_s);
    EXPECT_EQ(Stored(u"VP5"_s).at(u"1"_s).first, -1.0);
    other.releaseAll();

    ASSERT_TRUE(ComputeVykaz(*m_shared, m_work->database(), params, result)) << result.ErrorText.toStdString();
    EXPECT_EQ(Stored(u"VP5"_s).at(u"1"_s).first, 1234.56);
    EXPECT_FALSE(mine.holds(table, VykazLockKey(u"VP5"_s)));
    EXPECT_TRUE(other.tryAcquire(table, VykazLockKey(u"VP5"_s)));
}

// The shipped statements of entrepreneurs load into a company that lacks
// them, never over one it has, and compute over the account states: every
// shipped formula parses and every row it names is there.
TEST_P(Statements, ShippedStatementsLoadOnceAndCompute)
{
    const QStringList shipped = ShippedVykazIds(u"P"_s);
    ASSERT_TRUE(shipped.contains(u"RP8"_s));
    ASSERT_TRUE(shipped.contains(u"VP5"_s));
    EXPECT_TRUE(ShippedVykazIds(u"J"_s).isEmpty());
    QString error;
    AddRows(u"VP5"_s, {{1, "", "u211"}});
    EXPECT_EQ(LoadShippedVykaz(*m_shared, u"P"_s, u"VP5"_s, error), 0);
    EXPECT_EQ(error, u"Výkaz VP5 už ve firmě je, jeho řádky zůstávají beze změny."_s);
    EXPECT_EQ(CountRows(u"LALGORIT.DB"_s), 1);
    EXPECT_EQ(LoadShippedVykaz(*m_shared, u"J"_s, u"RP8"_s, error), 0);
    EXPECT_EQ(error, u"Výkaz RP8 se s programem pro tento druh účetnictví nedodává."_s);
    EXPECT_EQ(CountRows(u"LALGORIT.DB"_s), 1);

    const int written = LoadShippedVykaz(*m_shared, u"P"_s, u"RP8"_s, error);
    EXPECT_GT(written, 50);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(CountRows(u"LALGORIT.DB"_s, u"\"VykazId\" = ?"_s, {u"RP8"_s}), written);
    for (const bool thousands : {false, true}) {
        TComputeVykazResult result;
        EXPECT_TRUE(ComputeVykaz(*m_shared, m_work->database(), Params(u"RP8"_s, thousands), result))
            << result.ErrorText.toStdString();
        EXPECT_EQ(int(result.Rows.size()), written);
    }
    m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(u"LALGORIT.DB"_s)));
    ASSERT_GT(LoadShippedVykaz(*m_shared, u"P"_s, u"VP5"_s, error), 0);
    TComputeVykazResult result;
    EXPECT_TRUE(ComputeVykaz(*m_shared, m_work->database(), Params(u"VP5"_s), result))
        << result.ErrorText.toStdString();
}

// A statement row whose formula does not parse is refused on save with the
// parser's message and nothing is stored; the current value is read-only.
TEST_P(Statements, RowWithAFormulaThatDoesNotParseIsNotStored)
{
    TFTable& t = m_ledger->taAlgoritmy;
    t.Refresh();
    EXPECT_TRUE(t.FieldByName(u"Hodnota"_s)->ReadOnly());
    EXPECT_FALSE(t.FieldByName(u"MinulaHodnota"_s)->ReadOnly());
    t.Append();
    t.FieldByName(u"VykazId"_s)->SetValue(u"VP5"_s);
    t.FieldByName(u"Radek"_s)->SetValue(1);
    t.FieldByName(u"Vzorec"_s)->SetValue(u"u211 + (u311"_s);
    try {
        t.Post();
        ADD_FAILURE() << "stored";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), QString::fromLatin1(kRefusalVykazFormula));
        EXPECT_EQ(e.Refusal().Message(), u"Chyba ve vzorci na pozici 13: chybí „)“."_s);
    }
    EXPECT_EQ(CountRows(u"LALGORIT.DB"_s), 0);
    t.FieldByName(u"Vzorec"_s)->SetValue(u"u211 + (u311)"_s);
    t.Post();
    EXPECT_EQ(CountRows(u"LALGORIT.DB"_s), 1);
}

// Two stations print the statement for different periods: each run reads
// its own values from its copy, the company's table holds one complete
// computation, and a store under way at one station holds the other back
// (refused with its holder when it lasts), leaving the stored values whole.
TEST_P(Statements, TwoStations)
{
    const QStringList journal = {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s,  u"Poradi"_s, u"KdyUcPripad"_s,
                                 u"Druh"_s,     u"UcetMD"_s,    u"UcetD"_s, u"Celkem"_s};
    Insert(u"CDENIK.DB"_s, journal, {u"B"_s, u"1"_s, 1, 1, QDate(2008, 2, 1), u""_s, u"211"_s, u"601"_s, 100.0});
    Insert(u"CDENIK.DB"_s, journal, {u"B"_s, u"2"_s, 2, 2, QDate(2008, 5, 1), u""_s, u"211"_s, u"601"_s, 50.0});
    AddRows(u"RP8"_s, {{1, "", "u211"}, {2, "", "-o601"}, {3, "", "R1 + R2"}});

    // The second station: its own connection to the company and its own work.
    db::DatabaseOptions options = db::Database::defaultOptions();
    auto second = std::make_unique<db::Database>(u"PelornStanice2"_s);
    second->setOptions(options);
    if (Server())
        second->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        second->setPath(m_sharedFile);
    second->open();
    db::WorkDatabase secondWork(path(u"WORK2"_s));

    struct TStation {
        db::Database* Company;
        db::Database* Work;
        QDate Do;
        QString Copy;
        std::map<QString, std::pair<double, double>> Expected;
    };
    TStation stations[] = {
        {m_shared.get(),
         &m_work->database(),
         QDate(2008, 3, 31),
         u"KopieQ1"_s,
         {{u"1"_s, {100, 0}}, {u"2"_s, {100, 0}}, {u"3"_s, {200, 0}}}},
        {second.get(),
         &secondWork.database(),
         QDate(2008, 6, 30),
         u"KopieH1"_s,
         {{u"1"_s, {150, 0}}, {u"2"_s, {150, 0}}, {u"3"_s, {300, 0}}}},
    };
    for (TStation& s : stations) {
        TPrepareUcRozvrhParams p;
        p.DatumOd = QDate(2008, 1, 1);
        p.DatumDo = s.Do;
        TComputeVykazParams params;
        params.VykazId = u"RP8"_s;
        params.UcRozvrhTable = PrepareUcRozvrh(*s.Company, *s.Work, p);
        params.CopyTable = s.Copy;
        TComputeVykazResult result;
        ASSERT_TRUE(ComputeVykaz(*s.Company, *s.Work, params, result)) << result.ErrorText.toStdString();
    }
    for (const TStation& s : stations) {
        SCOPED_TRACE(s.Copy.toStdString());
        std::map<QString, std::pair<double, double>> copy;
        db::Statement st = s.Work->prepare(u"select \"Radek\", \"Hodnota\", \"MinulaHodnota\" from "_s +
                                           db::quoteIdentifier(s.Work->requireTable(s.Copy)));
        while (st.next())
            copy[QString::number(st.integer(0))] = {st.real(1), st.real(2)};
        EXPECT_EQ(copy, s.Expected);
    }
    EXPECT_EQ(Stored(u"RP8"_s), stations[1].Expected);

    // The second station's store under way: the first waits, then gives up
    // naming it; the stored values stay those of the second station whole.
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"STANICE1"_s, 1});
    db::RecordLocks storing(*second, {u"Novák"_s, u"STANICE2"_s, 2});
    storing.acquire(second->requireTable(u"LALGORIT.DB"_s), VykazLockKey(u"RP8"_s));
    TPrepareUcRozvrhParams p;
    p.DatumOd = QDate(2008, 1, 1);
    p.DatumDo = QDate(2008, 3, 31);
    TComputeVykazParams params;
    params.VykazId = u"RP8"_s;
    params.UcRozvrhTable = PrepareUcRozvrh(*m_shared, m_work->database(), p);
    params.CopyTable = u"KopieQ1b"_s;
    params.Locks = &mine;
    TComputeVykazResult result;
    EXPECT_FALSE(ComputeVykaz(*m_shared, m_work->database(), params, result));
    EXPECT_EQ(result.ErrorText, u"Záznam uzamčen uživatelem Novák (stanice STANICE2)."_s);
    EXPECT_FALSE(m_work->database().tableExists(u"KopieQ1b"_s));
    EXPECT_EQ(Stored(u"RP8"_s), stations[1].Expected);
    storing.releaseAll();
}

// The official forms read a computed statement's rows by name: "R" and the
// row, "RB"/"RK" and the row for the two rows of a balance-sheet line.
TEST_P(Statements, StoredValuesReadByRowName)
{
    AddRows(u"RP8"_s, {{1, "B", "u211", 7}, {1, "K", "-u211 / 4", 8}, {2, "", "-u411", 9}});
    TComputeVykazResult result;
    ASSERT_TRUE(ComputeVykaz(*m_shared, m_work->database(), Params(u"RP8"_s), result));
    const TVykaz vykaz(*m_shared, 2008, u"RP8"_s);
    EXPECT_EQ(vykaz.Year(), 2008);
    const struct {
        const char* Name;
        bool Found;
        double Current, Previous;
    } cases[] = {
        {"RB1", true, 1200, 1000}, {"RK1", true, -300, -250}, {"R2", true, 2000, 2000},
        {"rb1", true, 1200, 1000}, {"R1", false, 0, 0},       {"R3", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QVariant current, previous;
        ASSERT_EQ(vykaz.GetRowValues(QString::fromLatin1(c.Name), current, previous), c.Found);
        if (c.Found) {
            EXPECT_EQ(current.toDouble(), c.Current);
            EXPECT_EQ(previous.toDouble(), c.Previous);
        }
    }
    QString text1, text2;
    ASSERT_TRUE(vykaz.GetRowTexts(u"R2"_s, text1, text2));
    EXPECT_EQ(text1, u"A."_s);
    EXPECT_EQ(text2, u"Řádek 2"_s);
    EXPECT_FALSE(vykaz.GetRowTexts(u"R9"_s, text1, text2));
}
