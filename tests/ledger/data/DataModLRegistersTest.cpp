/*
 * Puts the ledger's registers through the appends, edits, saves and deletes a user would make,
 * then judges the outcome mostly by plain SQL on the stored rows rather than by the table's own
 * buffer. The fixture supplies the open ledger and short helpers for adding rows and reading one
 * value back. A save often writes to other tables than its own, such as budgets, sums, counts and
 * partner codes, so the tests check both the place a value left and the place it went to. Detail
 * tables follow the current record of their master, which is why Locate comes before work on them.
 * Refused saves are checked twice: nothing may be stored, and the record must stay open with what
 * was typed.
 */
#include "ledger/data/DataModL.h"

#include "data/DataModUtils.h"
#include "data/QGShippedRegisters.h"
#include "ledger/data/LedgerTestSupport.h"
#include "ledger/data/QLAgendas.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

namespace pelorn::ledger::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The register rules on real company data of each engine.
class LedgerRegisterRules : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so this
        // method has to stop by itself before it touches m_ledger.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Switched off before a test posts or deletes, because no test here answers a
        // confirmation.
        m_ledger->SetTableConfirmations(false, false);
    }
    // Reads one value past the dataset. Names cannot be bound as parameters, so they are quoted
    // into the text, while the key is bound. A null converts to 0.0, so an expected zero does not
    // tell an empty field from a stored zero.
    double Stored(const QString& table, const QString& keyField, const QString& key, const QString& field)
    {
        return Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(field),
                                                              db::quoteIdentifier(m_shared->requireTable(table)),
                                                              db::quoteIdentifier(keyField)),
                      {key})
            .toDouble();
    }
    // Goes through Append and Post on taDruhy rather than a plain insert, so that the rules of a
    // save run and the budget of the column is brought up to date.
    void AppendKind(const QString& druh, const QString& sloupec, double rozpocet)
    {
        TFTable& t = m_ledger->taDruhy;
        t.Append();
        t.FieldByName(u"Druh"_s)->SetValue(druh);
        t.FieldByName(u"Sloupec"_s)->SetValue(sloupec);
        t.FieldByName(u"Rozpocet"_s)->SetValue(rozpocet);
        t.Post();
    }
    // A second connection to the company's shared part: another station.
    std::unique_ptr<db::Database> OtherStation()
    {
        auto other = std::make_unique<db::Database>(u"Stanice2"_s);
        // The new connection must reach the same data as m_shared: the same schema on the server,
        // or the same file otherwise. With a different one, neither its locks nor its view of the
        // rows would say anything about the first station.
        if (Server())
            other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            other->setPath(m_sharedFile);
        other->open();
        return other;
    }
    // Sets the number, the type and one amount. The split into SU and AU and the sums of the
    // synthetic account are left to the save, which is what the tests check.
    void AppendAccount(const QString& ucet, double psmd)
    {
        TFTable& t = m_ledger->taRozvrh;
        t.Append();
        t.FieldByName(u"Ucet"_s)->SetValue(ucet);
        t.FieldByName(u"TypUctu"_s)->SetValue(u"A"_s);
        t.FieldByName(u"PSMD"_s)->SetValue(psmd);
        t.Post();
    }
};

TEST_P(LedgerRegisterRules, KindsSetTheBudgetsOfTheirColumns)
{
    // The columns go in by plain insert and without a budget, so a budget found on them later can
    // come only from the kinds.
    for (const char* sloupec : {"S1", "S2"})
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {QString::fromLatin1(sloupec), u"V"_s});
    AppendKind(u"K1"_s, u"S1"_s, 1000.10);
    AppendKind(u"K2"_s, u"S1"_s, 200.20);
    // Both kinds point to S1: 1000.10 + 200.20 = 1200.30.
    EXPECT_DOUBLE_EQ(Stored(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S1"_s, u"Rozpocet"_s), 1200.30);

    // A kind moved to another column leaves the first one.
    TFTable& t = m_ledger->taDruhy;
    ASSERT_TRUE(t.Locate(u"Druh"_s, u"K2"_s));
    // Moving a kind touches two columns. Updating just the new one would leave 200.20 counted in
    // both S1 and S2.
    t.Edit();
    t.FieldByName(u"Sloupec"_s)->SetValue(u"S2"_s);
    t.Post();
    EXPECT_DOUBLE_EQ(Stored(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S1"_s, u"Rozpocet"_s), 1000.10);
    EXPECT_DOUBLE_EQ(Stored(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S2"_s, u"Rozpocet"_s), 200.20);

    ASSERT_TRUE(t.Locate(u"Druh"_s, u"K1"_s));
    t.Delete();
    // K1 was the last kind on S1, so its budget must fall to nothing and not keep the last sum.
    EXPECT_DOUBLE_EQ(Stored(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S1"_s, u"Rozpocet"_s), 0.0);

    const TdmL::TDruhyTotals totals = m_ledger->DruhyTotals();
    // K2 alone is left after the delete, so the totals are one kind and 200.20.
    EXPECT_EQ(totals.Count, 1);
    EXPECT_DOUBLE_EQ(totals.Rozpocet, 200.20);

    // The columns show their type's name and the budget left.
    TFTable& sloupce = m_ledger->taSloupce;
    // The columns were inserted and their budgets changed outside this table's own editing, so it
    // is read again before the row is looked up.
    sloupce.Refresh();
    ASSERT_TRUE(sloupce.Locate(u"Sloupec"_s, u"S2"_s));
    EXPECT_EQ(sloupce.FieldByName(u"CaNazevTypu"_s)->AsString(), u"Výdaje"_s);
    // Nothing is booked in this test, so the budget left equals the whole budget of S2.
    EXPECT_DOUBLE_EQ(sloupce.FieldByName(u"CaRozdil"_s)->AsFloat(), 200.20);
}

TEST_P(LedgerRegisterRules, ChartKeepsItsPartsAndRollsAnalyticAccountsUp)
{
    // The synthetic account comes first, with a zero amount, so that its later 150.75 is purely
    // the sum of its analytic accounts, 100.25 + 50.50.
    AppendAccount(u"311"_s, 0.0);
    AppendAccount(u"311001"_s, 100.25);
    AppendAccount(u"311002"_s, 50.50);
    TFTable& t = m_ledger->taRozvrh;
    ASSERT_TRUE(t.Locate(u"Ucet"_s, u"311002"_s));
    // The save splits the number after the third digit: 311002 gives 311 and 002.
    EXPECT_EQ(t.FieldByName(u"SU"_s)->AsString(), u"311"_s);
    EXPECT_EQ(t.FieldByName(u"AU"_s)->AsString(), u"002"_s);
    EXPECT_DOUBLE_EQ(Stored(u"LROZVRH.DB"_s, u"Ucet"_s, u"311"_s, u"PSMD"_s), 150.75);
    EXPECT_EQ(Stored(u"LROZVRH.DB"_s, u"Ucet"_s, u"311"_s, u"PocetAU"_s), 2);

    ASSERT_TRUE(t.Locate(u"Ucet"_s, u"311002"_s));
    // A delete has to roll up as a save does: 150.75 less 50.50 leaves 100.25, and the count drops
    // from 2 to 1.
    t.Delete();
    EXPECT_DOUBLE_EQ(Stored(u"LROZVRH.DB"_s, u"Ucet"_s, u"311"_s, u"PSMD"_s), 100.25);
    EXPECT_EQ(Stored(u"LROZVRH.DB"_s, u"Ucet"_s, u"311"_s, u"PocetAU"_s), 1);
}

// The chart stores only account numbers that begin with the three digits
// of their synthetic account; a refused one is not stored, and the record
// stays in insert with what was typed.
TEST_P(LedgerRegisterRules, ChartRefusesAnEmptyOrNonNumericAccount)
{
    struct Case {
        QString ucet;
        QString code;  // empty: stored
    };
    // Blanks alone count as empty. A short number (31) or a letter among the first three
    // characters (3A1) is invalid, and so is a blank or a hyphen later on. After three digits
    // letters are allowed, so 311AB is stored.
    const Case cases[] = {
        {u""_s, kRefusalUcetEmpty},
        {u"   "_s, kRefusalUcetEmpty},
        {u"ABC"_s, kRefusalUcetInvalid},
        {u"31"_s, kRefusalUcetInvalid},
        {u"3A1"_s, kRefusalUcetInvalid},
        {u"311 01"_s, kRefusalUcetInvalid},
        {u"311-1"_s, kRefusalUcetInvalid},
        {u"311"_s, {}},
        {u"311001"_s, {}},
        {u"311AB"_s, {}},
    };
    TFTable& t = m_ledger->taRozvrh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ucet.toStdString());
        t.Append();
        t.FieldByName(u"Ucet"_s)->SetValue(c.ucet);
        t.FieldByName(u"Nazev"_s)->SetValue(u"Pokus"_s);
        t.FieldByName(u"TypUctu"_s)->SetValue(u"A"_s);
        // Both stay empty when Post succeeds, so the same two comparisons below serve stored and
        // refused accounts alike.
        QString code;
        QString message;
        try {
            t.Post();
        } catch (const dataset::ERefused& e) {
            code = e.Refusal().Code();
            message = e.message();
        }
        EXPECT_EQ(code, c.code);
        // The save and the static check must give the same text. For an accepted account both are
        // empty.
        EXPECT_EQ(message, TdmL::UcetRefusal(c.ucet).Message());
        // Counts by the exact text typed, so the blank account is looked for with its blanks.
        const qint64 stored = Scalar(u"select count(*) from %1 where \"Ucet\" = ?"_s.arg(
                                         db::quoteIdentifier(m_shared->requireTable(u"LROZVRH.DB"_s))),
                                     {c.ucet})
                                  .toLongLong();
        EXPECT_EQ(stored, c.code.isEmpty() ? 1 : 0);
        if (!c.code.isEmpty()) {
            EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert);
            EXPECT_EQ(t.FieldByName(u"Nazev"_s)->AsString(), u"Pokus"_s);
            // Ends the refused insert, so that the next round starts with a record of its own.
            t.Cancel();
        }
    }
    // The wording is fixed here once as literals, since the loop compares the message only with
    // what UcetRefusal itself returns.
    EXPECT_EQ(TdmL::UcetRefusal(u""_s).Message(), u"Účet musí být vyplněn."_s);
    EXPECT_EQ(TdmL::UcetRefusal(u"ABC"_s).Message(),
              u"Účet ABC musí začínat trojmístným číslem syntetického účtu a analytika smí obsahovat jen písmena "
              u"a číslice."_s);
}

// Rows stored before the rule (older data, another program) are reported by
// data maintenance's check of the chart; older synthetic accounts with their
// trailing blanks are in order.
TEST_P(LedgerRegisterRules, MaintenanceReportsAccountsTheChartCannotHold)
{
    // Plain inserts pass by the rule of the save, which would refuse the first two rows. This is
    // how the test gets rows that the chart would not take today.
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"ABC"_s, u"Písmena"_s});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u""_s, u"Prázdný"_s});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"221   "_s, u"Starý syntetický"_s});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"221001"_s, u"Analytický"_s});
    QStringList warnings;
    QStringList errors;
    EXPECT_EQ(m_ledger->RecordCheckCaption(), u"Kontrola účtového rozvrhu"_s);
    m_ledger->CheckRecords(warnings, errors);
    // The order in which the check walks the rows is not part of the rule, so the list is sorted.
    // The empty account comes first because a quote sorts before a letter.
    errors.sort();
    EXPECT_EQ(errors, (QStringList{u"Účtový rozvrh, účet \"\" (Prázdný): Účet musí být vyplněn."_s,
                                   u"Účtový rozvrh, účet \"ABC\" (Písmena): Účet ABC musí začínat trojmístným "
                                   u"číslem syntetického účtu a analytika smí obsahovat jen písmena a číslice."_s}));
    // A bad account is an error and not a warning, and the two good rows, trailing blanks
    // included, add nothing to either list.
    EXPECT_TRUE(warnings.isEmpty());
}

// Another station holds the record lock of the synthetic account: saving an
// analytic account under it is refused with the holder's name and station,
// stores neither the row nor any total, and leaves the record in insert
// with what was typed; once the lock is released the same save goes and
// the synthetic account sums its analytic ones.
TEST_P(LedgerRegisterRules, LockedSyntheticAccountRefusesTheAnalyticSaveAndKeepsTheTypedValues)
{
    AppendAccount(u"311"_s, 0.0);
    AppendAccount(u"311001"_s, 100.25);
    // Made before either side uses a lock, since both stations keep their locks in this one table.
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    // Two owners with different users, stations and numbers, each on its own connection. With one
    // shared owner the lock would not count as somebody else's.
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    TFTable& t = m_ledger->taRozvrh;
    t.SetRecordLocks(&mine);
    // CurrentRecordKey speaks of the current record, so the cursor must stand on 311 before the
    // other station locks it.
    ASSERT_TRUE(t.Locate(u"Ucet"_s, u"311"_s));
    theirs.acquire(m_shared->requireTable(u"LROZVRH.DB"_s), t.CurrentRecordKey());

    t.Append();
    t.FieldByName(u"Ucet"_s)->SetValue(u"311002"_s);
    t.FieldByName(u"Nazev"_s)->SetValue(u"Odběratelé tuzemsko"_s);
    t.FieldByName(u"TypUctu"_s)->SetValue(u"A"_s);
    t.FieldByName(u"PSMD"_s)->SetValue(50.50);
    try {
        t.Post();
        // Not fatal, so the checks of the stored data below still run if the save wrongly goes
        // through.
        ADD_FAILURE() << "the synthetic account is locked";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), dataset::kRefusalRecordLocked);
        EXPECT_EQ(e.message(), u"Záznam uzamčen uživatelem Novák (stanice ST2)."_s);
    }
    // The user must be able to try again without retyping, so the record stays open. The later
    // Post relies on this and sets no field again.
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(t.FieldByName(u"Ucet"_s)->AsString(), u"311002"_s);
    EXPECT_EQ(t.FieldByName(u"Nazev"_s)->AsString(), u"Odběratelé tuzemsko"_s);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"PSMD"_s)->AsFloat(), 50.50);
    // Nothing of it is stored, as the other station sees the data.
    const QString rozvrh = db::quoteIdentifier(station->requireTable(u"LROZVRH.DB"_s));
    // Reads over the other connection, so a change left uncommitted on m_shared would not be
    // mistaken for stored data. A missing row comes back as null.
    const auto seen = [&](const QString& ucet, const QString& field) {
        return station->scalar(u"select %1 from %2 where \"Ucet\" = ?"_s.arg(db::quoteIdentifier(field), rozvrh),
                               {ucet});
    };
    EXPECT_TRUE(seen(u"311002"_s, u"Ucet"_s).isNull());
    // Still the sum and count from before the attempt: 311001 alone, with 100.25.
    EXPECT_DOUBLE_EQ(seen(u"311"_s, u"PSMD"_s).toDouble(), 100.25);
    EXPECT_EQ(seen(u"311"_s, u"PocetAU"_s).toInt(), 1);
    // The refusal must also close the transaction it began. One left open would take in whatever
    // the station writes next.
    EXPECT_EQ(m_shared->transactionDepth(), 0);

    theirs.releaseAll();
    // The same record is posted again, unchanged. With the lock gone, 311 rises to 100.25 + 50.50
    // = 150.75 and counts two accounts.
    t.Post();
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(seen(u"311002"_s, u"PSMD"_s).toDouble(), 50.50);
    EXPECT_DOUBLE_EQ(seen(u"311"_s, u"PSMD"_s).toDouble(), 150.75);
    EXPECT_EQ(seen(u"311"_s, u"PocetAU"_s).toInt(), 2);
    // The table was given a pointer to a local of this test, so it must let go of it before that
    // local is destroyed.
    t.SetRecordLocks(nullptr);
}

// The derived totals are written inside the save: a refusal after them (a
// later rule of the same save) takes them back with the record.
TEST_P(LedgerRegisterRules, RefusedSaveTakesItsTotalsBack)
{
    for (const char* sloupec : {"S1", "S2"})
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {QString::fromLatin1(sloupec), u"V"_s});
    AppendKind(u"K1"_s, u"S1"_s, 300.0);
    TFTable& t = m_ledger->taDruhy;
    // Kept as a copy, both for the wrapper to call and for putting it back afterwards.
    dataset::TDataSetNotifyEvent rules = t.AfterPostInUnit;
    t.AfterPostInUnit = [rules](dataset::TDataSet& ds) {
        // The real rules run first, so the totals have already moved from S1 to S2 when the
        // refusal comes. Raised before them, it would leave nothing to take back and the test
        // would prove nothing.
        rules(ds);
        dataset::TRefusal(u"Test"_s, u"Odmítnuto po součtech."_s).Raise();
    };
    ASSERT_TRUE(t.Locate(u"Druh"_s, u"K1"_s));
    t.Edit();
    t.FieldByName(u"Sloupec"_s)->SetValue(u"S2"_s);
    EXPECT_THROW(t.Post(), dataset::ERefused);
    // The original handler must be back before the second Post, or that one would be refused as
    // well.
    t.AfterPostInUnit = rules;
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsEdit);
    // The edit named S2, yet S1 still holds 300 and S2 nothing: the totals went back together with
    // the record.
    EXPECT_DOUBLE_EQ(Stored(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S1"_s, u"Rozpocet"_s), 300.0);
    EXPECT_DOUBLE_EQ(Stored(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S2"_s, u"Rozpocet"_s), 0.0);
    // The record is still in edit with S2 in it, so posting again carries out the same move, this
    // time for good.
    t.Post();
    EXPECT_DOUBLE_EQ(Stored(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S1"_s, u"Rozpocet"_s), 0.0);
    EXPECT_DOUBLE_EQ(Stored(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S2"_s, u"Rozpocet"_s), 300.0);
}

TEST_P(LedgerRegisterRules, PartnerKeepsItsAccountsAddressesAndPersons)
{
    TFTable& adresy = m_ledger->taAdresy;
    adresy.Append();
    adresy.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
    adresy.FieldByName(u"Nazev"_s)->SetValue(u"Alfa s.r.o."_s);
    adresy.Post();
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"ALFA"_s));
    // The detail rows take the partner from the address book.
    for (const char* ucet : {"19-2000145399", "2000145399"}) {
        m_ledger->taAdrUct.Append();
        m_ledger->taAdrUct.FieldByName(u"BaUcet"_s)->SetValue(QString::fromLatin1(ucet));
        m_ledger->taAdrUct.FieldByName(u"KodBanky"_s)->SetValue(u"0800"_s);
        m_ledger->taAdrUct.Post();
    }
    m_ledger->taAdrOs.Append();
    m_ledger->taAdrOs.FieldByName(u"Prijmeni"_s)->SetValue(u"Nováková"_s);
    m_ledger->taAdrOs.Post();
    m_ledger->taAdrAdr.Append();
    m_ledger->taAdrAdr.FieldByName(u"Ulice"_s)->SetValue(u"Dlouhá 5"_s);
    m_ledger->taAdrAdr.Post();
    // The partner row carries counts of its details, kept by the saves of the detail tables and
    // not by a save of the partner itself.
    EXPECT_EQ(Stored(u"LADRESY.DB"_s, u"Firma"_s, u"ALFA"_s, u"PocetUctu"_s), 2);
    EXPECT_EQ(Stored(u"LADRESY.DB"_s, u"Firma"_s, u"ALFA"_s, u"PocetOsob"_s), 1);

    // A new partner code takes the details along.
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"ALFA"_s));
    adresy.Edit();
    adresy.FieldByName(u"Firma"_s)->SetValue(u"ALFA2"_s);
    adresy.Post();
    for (const char* table : {"LADRUCT.DB", "LADRADR.DB", "LADROS.DB"}) {
        // Both checks are needed: no rows under the old code would also hold if the details had
        // been deleted, and rows under the new code would also hold if they had been copied.
        EXPECT_EQ(CountRows(QString::fromLatin1(table), u"\"Firma\" = ?"_s, {u"ALFA"_s}), 0) << table;
        EXPECT_GT(CountRows(QString::fromLatin1(table), u"\"Firma\" = ?"_s, {u"ALFA2"_s}), 0) << table;
    }
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"ALFA2"_s));
    // The detail table must follow the new code as well, and show both accounts under ALFA2.
    EXPECT_EQ(m_ledger->taAdrUct.RecordCount(), 2);

    // Deleting the partner deletes its details with it.
    m_ledger->taAdrOs.First();
    // Removing the one person takes PocetOsob from 1 to 0, so the count follows deletes too.
    m_ledger->taAdrOs.Delete();
    EXPECT_EQ(Stored(u"LADRESY.DB"_s, u"Firma"_s, u"ALFA2"_s, u"PocetOsob"_s), 0);
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"ALFA2"_s));
    adresy.Delete();
    // No other partner exists in this test, so the whole tables must be empty and a detail row
    // left under any code would show.
    for (const char* table : {"LADRESY.DB", "LADRUCT.DB", "LADRADR.DB", "LADROS.DB"})
        EXPECT_EQ(CountRows(QString::fromLatin1(table)), 0) << table;
}

// The company's own accounts and a partner's further accounts take the
// one account check: an own account that fails it is not stored, a
// partner's is reported as a warning the user may accept.
TEST_P(LedgerRegisterRules, AccountsTakeTheOneAccountCheck)
{
    TFTable& own = m_ledger->taFirmaUct;
    // Modulo 11 weighs the digits from the right by 1, 2, 4, 8 and so on. Prefix 19 gives 9*1 +
    // 1*2 = 11 and passes, while prefix 1 gives 1 and fails. The number 2000145399 sums to 121,
    // which is 11 * 11. The two zero accounts fail earlier, on having fewer than two digits other
    // than zero.
    const struct {
        const char* Account;
        QString Refusal;  // empty: stored
    } cases[] = {
        {"19-19", QString()},
        {"19-2000145399", QString()},
        {"0",
         u"Chybný bankovní účet 0: číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné než nula. "
         "Zkontrolujte bankovní účet."_s},
        {"000000-0000000000",
         u"Chybný bankovní účet 000000-0000000000: číslo účtu musí mít 2 až 10 číslic, z nich "
         "alespoň dvě jiné než nula. Zkontrolujte bankovní účet."_s},
        {"1-19", u"Chybný bankovní účet 1-19: předčíslí nesplňuje kontrolu modulo 11. Zkontrolujte bankovní účet."_s},
    };
    int name = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Account);
        own.Append();
        // A new name for each attempt, U1 to U5, so that a refusal cannot come from a repeated
        // name.
        own.FieldByName(u"NazevUctu"_s)->SetValue(u"U%1"_s.arg(++name));
        own.FieldByName(u"BaUcet"_s)->SetValue(QString::fromLatin1(c.Account));
        own.FieldByName(u"KodBanky"_s)->SetValue(u"0800"_s);
        // An account without an expected refusal is posted outside the try block, so a refusal
        // there ends the test as a failure.
        if (c.Refusal.isEmpty()) {
            own.Post();
            continue;
        }
        try {
            own.Post();
            ADD_FAILURE() << "stored";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Message(), c.Refusal);
        }
        EXPECT_EQ(own.State(), dataset::TDataSetState::dsInsert);
        own.Cancel();
    }
    // Two of the five accounts pass, and the cancelled ones leave no row.
    EXPECT_EQ(CountRows(u"LFIRMAUC.DB"_s), 2);

    // Stands in for the warning window as long as it lives. The constructor installs it and
    // remembers the view before it, and the destructor puts that one back, also when an ASSERT
    // leaves the test early.
    class ShownWarnings : public data::TErrorWarningListView {
    public:
        ShownWarnings() : m_previous(data::SetErrorWarningListView(this)) {}
        ~ShownWarnings() override { data::SetErrorWarningListView(m_previous); }
        bool ReportWarnings() const override { return true; }
        data::TErrorWarningAnswer Show(const QString& title, const QStringList&, const QStringList& warnings) override
        {
            // Keeps the warnings with their title and lets the errors go. The default answer
            // returned below counts as consent, as the account 00 is stored after it.
            for (const QString& line : warnings)
                shown << title + u": "_s + line;
            return {};
        }
        void FocusField(dataset::TField*) override {}
        QStringList shown;

    private:
        data::TErrorWarningListView* m_previous;
    } view;
    TFTable& adresy = m_ledger->taAdresy;
    adresy.Append();
    adresy.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
    adresy.Post();
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"ALFA"_s));
    // The first account passes and shows nothing. The second has no digit other than zero and
    // brings the one warning.
    for (const char* ucet : {"19-19", "00"}) {
        m_ledger->taAdrUct.Append();
        m_ledger->taAdrUct.FieldByName(u"BaUcet"_s)->SetValue(QString::fromLatin1(ucet));
        m_ledger->taAdrUct.Post();
    }
    EXPECT_EQ(view.shown, QStringList{u"Nesrovnalosti - Adresář: L031 Číslo účtu 00 neodpovídá kontrole modulo 11."_s});
    // Both rows are in the table, so for a partner a failed check does not stop the save as it
    // does for an own account.
    EXPECT_EQ(CountRows(u"LADRUCT.DB"_s), 2);
}

TEST_P(LedgerRegisterRules, CurrencyKeepsItsRates)
{
    TFTable& meny = m_ledger->taMeny;
    meny.Append();
    meny.FieldByName(u"Mena"_s)->SetValue(u"EUR"_s);
    meny.FieldByName(u"Mnozstvi"_s)->SetValue(1.0);
    meny.FieldByName(u"Kurz"_s)->SetValue(25.0);
    meny.Post();
    ASSERT_TRUE(meny.Locate(u"Mena"_s, u"EUR"_s));
    TFTable& kurzy = m_ledger->taMenyKurzy;
    kurzy.Append();  // the rate takes the currency from the register
    kurzy.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 1, 2));
    kurzy.FieldByName(u"Kurz"_s)->SetValue(26.62);
    kurzy.Post();
    // The rate entered for the day, 26.62, goes before the 25.0 that the currency itself carries.
    EXPECT_DOUBLE_EQ(m_ledger->GetCurrencyRateForDate(u"EUR"_s, QDate(2008, 1, 2)), 26.62);

    meny.Edit();
    meny.FieldByName(u"Mena"_s)->SetValue(u"EUX"_s);
    meny.Post();
    // The new currency code must reach the stored rates, or they would belong to a currency that
    // no longer exists.
    EXPECT_EQ(CountRows(u"LMENYKURZY.DB"_s, u"\"Mena\" = ?"_s, {u"EUX"_s}), 1);
    // The rates follow the current currency, so the cursor is set on EUX before they are counted
    // and before the delete.
    ASSERT_TRUE(meny.Locate(u"Mena"_s, u"EUX"_s));
    EXPECT_EQ(kurzy.RecordCount(), 1);
    meny.Delete();
    EXPECT_EQ(CountRows(u"LMENYKURZY.DB"_s), 0);
    // A currency without a record gives a rate of 0.0 and no exception, so callers must be ready
    // for zero.
    EXPECT_DOUBLE_EQ(m_ledger->GetCurrencyRateForDate(u"EUX"_s, QDate(2008, 1, 2)), 0.0);
}

TEST_P(LedgerRegisterRules, PartnerWithAnErrorIsNotStored)
{
    TFTable& adresy = m_ledger->taAdresy;
    struct Case {
        const char* firma;
        const char* symbol;
    };
    // One fault in each case: an empty code, a code that begins with a blank, and a letter in the
    // symbol of an otherwise good partner.
    for (const Case& c : {Case{"", ""}, Case{" B", ""}, Case{"BETA", "12A"}}) {
        adresy.Append();
        adresy.FieldByName(u"Firma"_s)->SetValue(QString::fromLatin1(c.firma));
        adresy.FieldByName(u"SpecSym"_s)->SetValue(QString::fromLatin1(c.symbol));
        // These errors end the save with EAbort, and the record stays in insert until it is
        // cancelled.
        EXPECT_THROW(adresy.Post(), dataset::EAbort) << c.firma << "/" << c.symbol;
        EXPECT_EQ(adresy.State(), dataset::TDataSetState::dsInsert);
        adresy.Cancel();
    }
    EXPECT_EQ(CountRows(u"LADRESY.DB"_s), 0);
}

TEST_P(LedgerRegisterRules, TextsTakeTheirKeysAndRegistersTheirCaptions)
{
    TFTable& texty = m_ledger->taTexty;
    // The test sets the text alone, so a key found afterwards was filled in by the save.
    for (const char* text : {"Nákup materiálu", "Tržba"}) {
        texty.Append();
        texty.FieldByName(u"Text"_s)->SetValue(QString::fromUtf8(text));
        texty.Post();
    }
    EXPECT_EQ(CountRows(u"LTEXTY.DB"_s, u"\"Klic\" is not null"_s), 2);
    // Counting the filled keys is not enough, since two texts with the same key would pass that.
    // The distinct count shows that the keys differ.
    EXPECT_EQ(Scalar(u"select count(distinct \"Klic\") from %1"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"LTEXTY.DB"_s))))
                  .toInt(),
              2);

    struct Case {
        const char* kind;
        const char* stred;
        const char* vykony;
        const char* zakazky;
    };
    // Kinds J and P share their captions and H has its own. H comes last, so the captions must
    // change on the same open ledger.
    for (const Case& c : {Case{"J", "Střediska", "Výkony", "Zakázky"}, Case{"P", "Střediska", "Výkony", "Zakázky"},
                          Case{"H", "Místa", "Činnosti", "Osoby"}}) {
        m_ledger->SetFirmaKind(QString::fromLatin1(c.kind));
        EXPECT_EQ(m_ledger->StrediskaCaption(), QString::fromUtf8(c.stred)) << c.kind;
        EXPECT_EQ(m_ledger->VykonyCaption(), QString::fromUtf8(c.vykony)) << c.kind;
        EXPECT_EQ(m_ledger->ZakazkyCaption(), QString::fromUtf8(c.zakazky)) << c.kind;
    }
}

// The pick lists the shipped field descriptions give to the fields of the
// ledger and of the accounting documents (F12 and the label's click open
// them): each names a register window the program has and a field that
// register describes, never a register's own code; the codes of the journal
// and of the receivables have theirs.
TEST_P(LedgerRegisterRules, FieldPickListsOpenARegisterOnAFieldItDescribes)
{
    const std::vector<QStringList> rows = data::ReadShippedRegister(u"LZFields.csv"_s);
    const QStringList& header = rows.front();
    // The columns are found by the names in the first row, so a change of their order in the file
    // does no harm.
    const qsizetype table = header.indexOf(u"TableName"_s), field = header.indexOf(u"FieldName"_s);
    const qsizetype form = header.indexOf(u"LKForm"_s), fields = header.indexOf(u"LKFields"_s);
    // indexOf gives -1 for a missing column and value(-1) gives an empty text. Without these two
    // checks a lost column would make the loop below skip the rows instead of failing.
    ASSERT_GE(form, 0);
    ASSERT_GE(fields, 0);
    // The register windows and the tables they show: the ledger's by its
    // declarations, the general registers' by their windows.
    std::map<QString, QString> registers{
        {u"TfmGObce"_s, u"GOBCE.DB"_s}, {u"TfmGBanky"_s, u"GBANKY.DB"_s}, {u"TfmGPravFrm"_s, u"GPRAVFRM.DB"_s}};
    // The first table of an agenda is taken as the one its window shows. It is a pointer to a
    // member, so it is resolved on the open ledger to get the table name.
    for (const TLAgenda& agenda : LedgerAgendas())
        registers[QString::fromLatin1(agenda.Def.FormClass)] = ((*m_ledger).*agenda.Tables.front()).TableName();
    // Keys have the form LADRESY.DB.Firma. The table part is put in capitals because the sources
    // may spell it differently, while the field name must match exactly.
    QSet<QString> described;
    for (const QString& file : {u"LZFields.csv"_s, u"GZFields.csv"_s})
        for (const QStringList& row : data::ReadShippedRegister(file))
            described.insert(row.value(0).toUpper() + u'.' + row.value(1));
    std::map<QString, QString> pickLists;
    // Starts at 1 because row 0 holds the column names.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (row.value(form).isEmpty()) {
            // A field without a window must not name a field to pick either, as half a description
            // could not be opened.
            EXPECT_TRUE(row.value(fields).isEmpty()) << row.join(u',').toStdString();
            continue;
        }
        const auto reg = registers.find(row.value(form));
        if (reg == registers.end()) {
            // Reported without stopping, so one run lists the faulty rows together.
            ADD_FAILURE() << "no register window " << row.join(u',').toStdString();
            continue;
        }
        EXPECT_TRUE(described.contains(reg->second.toUpper() + u'.' + row.value(fields)))
            << row.join(u',').toStdString();
        // A register's own code is typed, not picked from itself; another
        // field of the register may point into it (the counter-kind).
        EXPECT_FALSE(reg->second.toUpper() == row.value(table).toUpper() && row.value(field) == row.value(fields))
            << row.join(u',').toStdString();
        // Kept with the spelling of the file, so the names looked up below must use that same
        // spelling.
        pickLists[row.value(table) + u'.' + row.value(field)] = row.value(form) + u' ' + row.value(fields);
    }
    // Fixed samples guard against a file that is consistent but has lost its pick lists. A name
    // that is missing gives an empty text here and so fails the comparison.
    for (const auto& [name, pickList] : std::map<QString, QString>{
             {u"CDENIK.DB.Druh"_s, u"TfmLDruhy Druh"_s},
             {u"CDENIK.DB.UcetMD"_s, u"TfmLRozvrh Ucet"_s},
             {u"CDENIK.DB.UcetD"_s, u"TfmLRozvrh Ucet"_s},
             {u"CDENIK.DB.Firma"_s, u"TfmLAdresy Firma"_s},
             {u"CDENIK.DB.Sloupec"_s, u"TfmLSloupce Sloupec"_s},
             {u"CPZ.DB.Firma"_s, u"TfmLAdresy Firma"_s},
             {u"CPZ.DB.Mena"_s, u"TfmLMeny Mena"_s},
             {u"CPREPRP.DB.KodBanky"_s, u"TfmGBanky Kod"_s},
         })
        EXPECT_EQ(pickLists[name], pickList) << name.toStdString();
}

// TEST_P only describes the tests. They run once the suite is given its engines here.
PELORN_DATA_BOTH_ENGINES(LedgerRegisterRules);

}  // namespace
}  // namespace pelorn::ledger::test
