// The payroll's shared small routines: quarters, progress steps, name and
// birth-number texts, bank data checks, the largest numeric personal
// number and the leave left.
#include "foundation/FMsgBoxes.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMShared.h"
#include "platform/db/Database.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/WorkDatabase.h"

#include <QTemporaryDir>

#include <QDate>
#include <tuple>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

TEST(PayrollShared, PreviousQuarter)
{
    // Stands for an output that was not written. It is neither the first nor the last day of a
    // quarter, so it cannot be mistaken for a result. Months 13 and 0 are expected to leave both
    // dates at this value.
    const QDate unset(1999, 9, 9);
    const struct {
        int rok, mesic;
        QDate from, to;
    } cases[] = {
        {2008, 2, QDate(2007, 10, 1), QDate(2007, 12, 31)},
        {2008, 1, QDate(2007, 10, 1), QDate(2007, 12, 31)},
        {2008, 4, QDate(2008, 1, 1), QDate(2008, 3, 31)},
        {2008, 9, QDate(2008, 4, 1), QDate(2008, 6, 30)},
        {2008, 12, QDate(2008, 7, 1), QDate(2008, 9, 30)},
        {2008, 13, unset, unset},
        {2008, 0, unset, unset},
    };
    for (const auto& c : cases) {
        // Both outputs are set back for every case, otherwise a range from the case before could
        // hide a call that wrote nothing.
        QDate from = unset, to = unset;
        PreviousQuarterRange(c.rok, c.mesic, from, to);
        EXPECT_EQ(from, c.from) << c.mesic;
        EXPECT_EQ(to, c.to) << c.mesic;
    }
}

TEST(PayrollShared, ProgressSteps)
{
    // The counts sit on both sides of each change of step: 49 still gives 1 and 50 gives 5, 99
    // gives 5 and 100 gives 10, 499 gives 10 and 500 gives 30. Zero gives 1, not 0.
    const std::pair<int, int> cases[] = {{0, 1}, {49, 1}, {50, 5}, {99, 5}, {100, 10}, {499, 10}, {500, 30}};
    for (const auto& [count, step] : cases)
        EXPECT_EQ(ProgressStep(count), step) << count;
}

TEST(PayrollShared, NameTexts)
{
    // The text is split at the last blank, so "Na Příkopě 12a" keeps the blank inside the street
    // name. Without a blank the whole text counts as the part after it and the part before is
    // empty.
    const struct {
        QString text, before, after;
    } blanks[] = {
        {u"Nová 12"_s, u"Nová"_s, u"12"_s},
        {u"Na Příkopě 12a"_s, u"Na Příkopě"_s, u"12a"_s},
        {u"Nová"_s, QString(), u"Nová"_s},
        {QString(), QString(), QString()},
    };
    for (const auto& c : blanks) {
        // QString compares a null and an empty string as equal, so these checks do not tell which
        // of the two is returned.
        EXPECT_EQ(TextBeforeLastBlank(c.text), c.before) << c.text.toStdString();
        EXPECT_EQ(TextAfterLastBlank(c.text), c.after) << c.text.toStdString();
    }

    // The ending decides, in capitals as well as in small letters. A text that ends in a blank
    // after the Á does not count, nor does an empty one.
    const std::pair<QString, bool> surnames[] = {
        {u"Nováková"_s, true}, {u"NOVÁKOVÁ"_s, true}, {u"Novák"_s, false}, {u"Á "_s, false}, {QString(), false}};
    for (const auto& [surname, female] : surnames)
        EXPECT_EQ(IsFemaleSurname(surname), female) << surname.toStdString();

    // The third and fourth digits carry the month, with 50 added for women: 55 is May and 62 is
    // December, while 01 is a man's January. A text too short to hold the month gives false.
    const std::pair<QString, bool> numbers[] = {
        {u"7055101234"_s, true}, {u"7062101234"_s, true}, {u"7001011234"_s, false}, {u"70"_s, false}};
    for (const auto& [rc, female] : numbers)
        EXPECT_EQ(IsRodneCisloZena(rc), female) << rc.toStdString();

    // The titles follow the name after commas, the one before the name first. A missing part takes
    // its comma or blank with it: with no first name and no leading title the result is "Novák,
    // Ph.D.".
    const struct {
        QString titul, jmeno, prijmeni, za, expected;
    } names[] = {
        {u"Ing."_s, u"Jan"_s, u"Novák"_s, u"CSc."_s, u"Novák Jan, Ing., CSc."_s},
        {QString(), u"Jan"_s, u"Novák"_s, QString(), u"Novák Jan"_s},
        {QString(), QString(), u"Novák"_s, u"Ph.D."_s, u"Novák, Ph.D."_s},
    };
    for (const auto& c : names)
        EXPECT_EQ(FormatNameSurnameFirst(c.titul, c.jmeno, c.prijmeni, c.za), c.expected);
}

// Bank accounts by the published rule: the prefix and the number each
// weighted on its own. "1-1009" passes only when both are read as one
// digit string.
TEST(PayrollShared, BankAccounts)
{
    // True means invalid. An empty account and one made of dashes pass. For 19-2000145399 the
    // weighted sums are 11 for the prefix and 121 for the number, both divisible by 11. Changing
    // the last digit of either part gives 10 or 120 and fails. Leading zeros in the prefix add
    // nothing to the sum, and letters make the account invalid.
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {u"----------"_s, false},
        {u"19-2000145399"_s, false},
        {u"2000145399"_s, false},
        {u"000019-2000145399"_s, false},
        {u"19-2000145398"_s, true},
        {u"18-2000145399"_s, true},
        {u"1-1009"_s, true},
        {u"19-20001453AB"_s, true},
    };
    for (const auto& [account, invalid] : cases)
        EXPECT_EQ(IsBankAccountInvalid(account), invalid) << account.toStdString();
}

TEST(PayrollShared, PostingRowsWithoutPartnerBankOrSymbols)
{
    EXPECT_TRUE(PostingRowHasNoPartner(1000));
    EXPECT_FALSE(PostingRowHasNoPartner(1050));
    // The bank and symbol rules are separate: 3040 has no bank account but does have symbols, as
    // the last check shows.
    EXPECT_TRUE(PostingRowHasNoBankAccount(3040));
    EXPECT_FALSE(PostingRowHasNoBankAccount(3090));
    EXPECT_TRUE(PostingRowHasNoSymbols(3050));
    EXPECT_FALSE(PostingRowHasNoSymbols(3040));
}

// The empty subclass gives these parameterised tests a suite name of their own, which the
// instantiation further down refers to.
class PayrollSharedData : public PayrollFilledTest {};

TEST_P(PayrollSharedData, BankCodesFromTheRegisterOfBanks)
{
    // The valid case below depends on this row, because a code is accepted when the register holds
    // it.
    m_generalLocal->exec(SqlBuilder::insert(m_generalLocal->requireTable(u"GBANKY.DB"_s), {u"Kod"_s, u"Nazev"_s},
                                            {u"0800"_s, u"Česká spořitelna"_s}));
    // The code is checked even when the account is empty, so an unknown code alone is invalid.
    // Both fields empty, or both filled with dashes, are valid.
    const struct {
        QString account, code;
        bool invalid;
    } cases[] = {
        {u"19-2000145399"_s, u"0800"_s, false}, {u"19-2000145399"_s, QString(), true},  // an account needs its bank
        {QString(), QString(), false},          {u"19-2000145399"_s, u"9999"_s, true},  // no such bank
        {QString(), u"9999"_s, true},           {u"-------"_s, u"----"_s, false},       // fields that do not apply
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBankCodeInvalid(c.account, c.code), c.invalid)
            << c.account.toStdString() << "/" << c.code.toStdString();
}

TEST_P(PayrollSharedData, LargestNumericPersonalNumber)
{
    EXPECT_DOUBLE_EQ(MaxIntegerFieldValue(Company(), u"MZAMEST.DB"_s, u"Prac"_s), 0);  // NOV1, NOV2, O'BRIEN
    // "0099" counts as 99, "12A" is no number and -300 is lower, so 105 is the largest. Compared
    // as text, "12A" would come after "105".
    for (const QString& prac : {u"0099"_s, u"105"_s, u"12A"_s, u"-300"_s, u" 7 "_s})
        Insert(u"MZAMEST.DB"_s, {u"Prac"_s}, {prac});
    EXPECT_DOUBLE_EQ(MaxIntegerFieldValue(Company(), u"MZAMEST.DB"_s, u"Prac"_s), 105);
}

TEST_P(PayrollSharedData, LeaveLeftInAMonth)
{
    // With 2.5 days from the year before, NOV1 starts at 22.5. The case for month 2 has 3 days of
    // one wage taken off, giving 19.5, and month 12 has two wages taken off, giving 16.5.
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MDOVOL.DB"_s), {u"ZMinRoku"_s}, {2.5},
                                      SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008})));
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MMZDY.DB"_s), {u"DovolenaD"_s}, {3.0},
                                      SqlBuilder::equals({u"Prac"_s}, {u"NOV1"_s})));
    AddWage(9, u"NOV1"_s, 2007, 12, 20000);  // another year
    // These 5 days belong to 2007 and must not lower the result for 2008. If they were counted,
    // month 12 would give 11.5 instead of 16.5.
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MMZDY.DB"_s), {u"DovolenaD"_s}, {5.0},
                                      SqlBuilder::equals({u"Klic"_s}, {9})));
    // An employee with no leave taken keeps the full 20, and an unknown personal number gives 0
    // rather than an error.
    const struct {
        QString prac;
        int mesic;
        double left;
    } cases[] = {
        {u"NOV1"_s, 1, 22.5}, {u"NOV1"_s, 2, 19.5}, {u"NOV1"_s, 12, 16.5}, {u"O'BRIEN"_s, 12, 20}, {u"NIKDO"_s, 12, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RemainingLeave(Company(), c.prac, 2008, c.mesic), c.left)
            << c.prac.toStdString() << " " << c.mesic;
}

// The supplied categories merged into the company's: the missing ones
// added with their values, the company's own kept as they are.
TEST_P(PayrollSharedData, MissingRegisterRowsComeFromTheSuppliedData)
{
    // Declared before the database whose file lies in it, so it is destroyed after that database
    // object and the folder is removed last.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    db::Database supplied(u"Dodana"_s);
    supplied.setPath(folder.filePath(u"supplied.db"_s));
    db::DatabaseOptions options = db::Database::defaultOptions();
    // The file does not exist yet, so creation has to be switched on before open() is called.
    options.create = true;
    supplied.setOptions(options);
    supplied.open();
    ASSERT_TRUE(tables::MakeTablesM(supplied));
    const QString odvody = supplied.requireTable(u"MODVODY.DB"_s);
    // HPP is already in the company's table under another name, DPČ has no Druh, and O'X has an
    // apostrophe in its key, which must survive the merge.
    for (const auto& [odvod, nazev, druh] : {std::tuple{u"HPP"_s, u"Jiný název"_s, QVariant(u"X"_s)},
                                             std::tuple{u"DPČ"_s, u"Dohoda o pracovní činnosti"_s, QVariant()},
                                             std::tuple{u"O'X"_s, u"Se apostrofem"_s, QVariant(u"A"_s)}})
        supplied.exec(SqlBuilder::insert(odvody, {u"Odvod"_s, u"Nazev"_s, u"Druh"_s}, {odvod, nazev, druh}));

    // The result is the number of rows added: two of the three supplied, as HPP exists already.
    // With the company's own two rows that makes four.
    EXPECT_EQ(MergeMissingRows(Company(), u"MODVODY.DB"_s, u"Odvod"_s, supplied), 2);
    EXPECT_EQ(CountRows(u"MODVODY.DB"_s), 4);
    EXPECT_EQ(CountRows(u"MODVODY.DB"_s, u"\"Odvod\" = ? and \"Nazev\" = ?"_s, {u"HPP"_s, u"Hlavní pracovní poměr"_s}),
              1);
    // An empty Druh stays null instead of turning into an empty text, and Zmeneno is filled
    // although the insert above does not name it.
    EXPECT_EQ(
        CountRows(u"MODVODY.DB"_s, u"\"Odvod\" = ? and \"Druh\" is null and \"Zmeneno\" is not null"_s, {u"DPČ"_s}), 1);
    EXPECT_EQ(CountRows(u"MODVODY.DB"_s, u"\"Odvod\" = ? and \"Druh\" = ?"_s, {u"O'X"_s, u"A"_s}), 1);
    // A second merge finds nothing missing.
    EXPECT_EQ(MergeMissingRows(Company(), u"MODVODY.DB"_s, u"Odvod"_s, supplied), 0);
    EXPECT_THROW(MergeMissingRows(Company(), u"MODVODY.DB"_s, u"Kod"_s, supplied), dataset::EDatabaseError);
}

TEST_P(PayrollSharedData, RowsByTheirKlic)
{
    TFTable& mzdy = m_payroll->taMzdy;
    EXPECT_TRUE(LocateByKlic(mzdy, 3));
    EXPECT_EQ(GetKlicValue(mzdy), 3);
    // A search that finds nothing leaves the table on the row it was on, so the key read
    // afterwards is still 3.
    EXPECT_FALSE(LocateByKlic(mzdy, 99));
    EXPECT_FALSE(LocateByKlic(mzdy, -1));
    EXPECT_EQ(GetKlicValue(mzdy), 3);
    EXPECT_EQ(GetKlicValue(m_payroll->taFunkce), 0);  // no such field
    EXPECT_EQ(GetKlicValue(m_payroll->taDoch), 0);    // no row
    // A row in edit stays where it is.
    mzdy.Edit();
    // Moving away would end the edit, so the search is refused. The state and the key are checked
    // together to show that the edit goes on in the same row.
    EXPECT_FALSE(LocateByKlic(mzdy, 4));
    EXPECT_EQ(mzdy.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(GetKlicValue(mzdy), 3);
    mzdy.Cancel();
}

TEST_P(PayrollSharedData, ValuesCopiedByFieldName)
{
    TFTable& zamest = m_payroll->taZamest;
    ASSERT_TRUE(zamest.Locate(u"Prac"_s, u"NOV2"_s));
    TFTable& mzdy = m_payroll->taMzdy;
    ASSERT_TRUE(LocateByKlic(mzdy, 1));
    mzdy.Edit();
    // The copy must pass over a read-only field, so the wage keeps VZP whatever the employee has.
    mzdy.FieldByName(u"Pojistovna"_s)->SetReadOnly(true);
    // A stored wage asks before it takes another employee: Yes.
    struct TYes : TMsgBoxHandler {
        int Show(const QString&, const QString&, int) override { return IDYES; }
        void BringToFront() override {}
    } yes;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&yes);
    CopyQueryFieldValues(mzdy, zamest);
    // Put back straight after the copy, because the handler is a local object and must not stay
    // installed once the test has returned.
    SetMsgBoxHandler(previous);
    EXPECT_EQ(mzdy.FieldByName(u"Prijmeni"_s)->AsString(), u"Nováková"_s);
    EXPECT_EQ(mzdy.FieldByName(u"Pojistovna"_s)->AsString(), u"VZP"_s);  // not to be changed
    // The wage keeps its own Klic. Taking over another one would turn it into a different row.
    EXPECT_EQ(GetKlicValue(mzdy), 1);
    EXPECT_EQ(mzdy.FieldByName(u"Prac"_s)->AsString(), u"NOV2"_s);
    EXPECT_DOUBLE_EQ(mzdy.FieldByName(u"HrubaMzda"_s)->AsFloat(), 20000);  // the employees have none
    mzdy.Cancel();
    // The flag is set on a field of the open table and Cancel() concerns the row's values, so it
    // is cleared separately.
    mzdy.FieldByName(u"Pojistovna"_s)->SetReadOnly(false);
}

// Tests written with TEST_P run only for a suite that is instantiated, so the fixture has to be
// named here.
PELORN_DATA_BOTH_ENGINES(PayrollSharedData);

TEST(PayrollShared, EmptyWorkTableLikeAQuery)
{
    db::WorkDatabase work;
    db::Database& w = work.database();
    w.exec(u"create table Src (a text, b integer)"_s);
    // The source has a row on purpose: a table created together with the query's data would then
    // count 1 instead of 0.
    w.exec(u"insert into Src values ('x', 1)"_s);
    const SqlBuilder query(u"select a, b from Src"_s);
    CreateEmptyTableLikeQuery(w, u"Tmp_1"_s, query);
    EXPECT_EQ(w.rowCount(u"Tmp_1"_s), 0);
    // The insert names both columns, so it fails unless the new table took them over from the
    // query.
    w.exec(u"insert into Tmp_1 (a, b) values ('y', 2)"_s);
    EXPECT_EQ(w.rowCount(u"Tmp_1"_s), 1);
    // Made anew: empty again.
    CreateEmptyTableLikeQuery(w, u"Tmp_1"_s, query);
    EXPECT_EQ(w.rowCount(u"Tmp_1"_s), 0);
    // A table name cannot be bound as a parameter, so anything but a plain name must be refused: a
    // second statement, a leading digit, a qualified name and an empty one. Src must still exist
    // after each attempt.
    for (const QString& name : {u"Tmp; drop table Src"_s, u"1Tmp"_s, u"work.Tmp"_s, QString()}) {
        EXPECT_THROW(CreateEmptyTableLikeQuery(w, name, query), dataset::EDatabaseError) << name.toStdString();
        EXPECT_TRUE(w.tableExists(u"Src"_s));
    }
}

}  // namespace
}  // namespace pelorn::payroll::test
