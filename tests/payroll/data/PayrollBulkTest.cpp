// The payroll commands that change many rows at once: the new leave year,
// the leave carried over, the new year of tax reliefs, the clearing of
// employee fields and the lock of the wages by date; each writes all its
// rows or none, and refuses while an employee is being edited, without the
// right, or while another station holds one of its rows.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QReportsIni.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMBulk.h"
#include "payroll/data/QMFormulasDb.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers the questions from a list (Yes when it is empty) and remembers
// every box.
class TAnswers : public TMsgBoxHandler {
public:
    int Show(const QString& caption, const QString& text, int flags) override
    {
        Captions << caption;
        Texts << text;
        if ((flags & MB_TYPEMASK) != MB_YESNO)
            return IDOK;
        Questions << text;
        return Replies.isEmpty() ? IDYES : Replies.takeFirst();
    }
    void BringToFront() override {}
    QStringList Captions, Texts, Questions;
    QList<int> Replies;
};

// The year and date dialogs: the value typed, or Cancel.
class TDialogs : public TMBulkAsk {
public:
    bool AskYear(const QString& caption, const QString& prompt, int& year) override
    {
        Prompts << caption + u": "_s + prompt;
        Proposed = QDate(year, 1, 1);
        if (!Year)
            return false;
        year = *Year;
        return true;
    }
    bool AskDate(const QString& caption, const QString& prompt, QDate& date) override
    {
        Prompts << caption + u": "_s + prompt;
        Proposed = date;
        if (!Date)
            return false;
        date = *Date;
        return true;
    }
    std::optional<int> Year;
    std::optional<QDate> Date;
    QDate Proposed;
    QStringList Prompts;
};

class PayrollBulk : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previous = SetMsgBoxHandler(&m_answers);
        data::SetReportsIniFileName(m_dir.path() + u"/Reports.Ini"_s);
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityUzavreniMezd, true, data::RightPouzit);
    }
    void TearDown() override
    {
        data::SetReportsIniFileName({});
        SetMsgBoxHandler(m_previous);
        PayrollFilledTest::TearDown();
    }

    // The leave row's Narok, Vybrana, Proplacena, ZMinRoku; empty without one.
    QVariantList Leave(const QString& prac, int rok)
    {
        if (CountRows(u"MDOVOL.DB"_s, u"\"Prac\" = ? and \"Rok\" = ?"_s, {prac, rok}) == 0)
            return {};
        QVariantList values;
        for (const QString& f : {u"Narok"_s, u"Vybrana"_s, u"Proplacena"_s, u"ZMinRoku"_s})
            values << Scalar(
                          u"select \"%1\" from %2 where \"Prac\" = ? and \"Rok\" = ?"_s.arg(f, Table(u"MDOVOL.DB"_s)),
                          {prac, rok})
                          .toDouble();
        return values;
    }
    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    // Whether the employee's leave row of the year is marked in the
    // employee's detail.
    bool LeaveMarked(const QString& prac, int rok)
    {
        EXPECT_TRUE(m_payroll->taZamest.Locate(u"Prac"_s, prac));
        return m_payroll->taZa2Dovol.Locate(u"Rok"_s, rok) && m_payroll->taZa2Dovol.MarkedRows().IsMarked();
    }
    void Mark(const QString& prac)
    {
        ASSERT_TRUE(m_payroll->taZamest.Locate(u"Prac"_s, prac));
        m_payroll->taZamest.MarkedRows().SetMarked(true);
    }
    // The locked wages' keys in key order.
    QList<int> LockedWages()
    {
        QList<int> keys;
        for (int klic = 1; klic <= 7; ++klic)
            if (Scalar(u"select \"Ukonceno\" from %1 where \"Klic\" = ?"_s.arg(Table(u"MMZDY.DB"_s)), {klic}).toBool())
                keys << klic;
        return keys;
    }
    // Another station holding a row of the table while the call runs.
    template <class F>
    TMBulkResult WhileHeld(const QString& table, const QString& key, F call)
    {
        db::RecordLocks::ensureLockTable(*m_shared);
        db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
        const std::unique_ptr<db::Database> other = OtherStation();
        db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
        std::vector<TFTable*> tables = {&m_payroll->taZamest, &m_payroll->taZa2Dovol, &m_payroll->taMzdy};
        for (TFTable* t : tables)
            t->SetRecordLocks(&mine);
        theirs.acquire(m_shared->requireTable(table), key);
        const TMBulkResult result = call();
        for (TFTable* t : tables)
            t->SetRecordLocks(nullptr);
        return result;
    }

    TAnswers m_answers;
    TMsgBoxHandler* m_previous = nullptr;
    TDialogs m_dialogs;
};

// A 2009 row for NOV1 from its 2008 entitlement of 25; NOV2 has its 2009
// row already and O'BRIEN no 2008 row: they get nothing, and only the row
// made counts.
TEST_P(PayrollBulk, ANewLeaveYearTakesTheEntitlementOfTheYearBefore)
{
    Update(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008}, {u"Narok"_s, u"Vybrana"_s, u"ZMinRoku"_s},
           {25.0, 10.0, 2.0});
    Insert(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s, u"Vybrana"_s}, {u"NOV2"_s, 2009, 22.0, 1.0});
    m_shared->exec(u"delete from %1 where \"Prac\" = ?"_s.arg(Table(u"MDOVOL.DB"_s)), {u"O'BRIEN"_s});
    m_dialogs.Year = 2009;
    const TMBulkResult result = CreateLeaveYearForEmployees(*m_payroll, m_dialogs);
    ASSERT_FALSE(result.Refusal) << result.Refusal.Message().toStdString();
    EXPECT_EQ(result.Count, 1);
    EXPECT_EQ(m_dialogs.Proposed.year(), QDate::currentDate().year());
    EXPECT_EQ(Leave(u"NOV1"_s, 2009), (QVariantList{25.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(Leave(u"NOV2"_s, 2009), (QVariantList{22.0, 1.0, 0.0, 0.0}));
    EXPECT_TRUE(Leave(u"O'BRIEN"_s, 2009).isEmpty());
    ASSERT_EQ(m_answers.Questions.size(), 2);
    EXPECT_EQ(m_answers.Questions.at(0),
              u"Funkce vytvoří novou dovolenou pro rok 2009 s nárokem, který měl pracovník "
              u"v roce 2008. Chcete pokračovat?"_s);
    EXPECT_EQ(m_answers.Questions.at(1), u"Chcete doplnit pracovníkům (3) novou dovolenou?"_s);
    EXPECT_EQ(m_answers.Texts.last(), u"Bylo vytvořeno 1 záznamů dovolené"_s);
    // The row made is marked, the one that was there is not.
    EXPECT_EQ(m_payroll->taZa2Dovol.MarkedRows().Count(), 1);
    EXPECT_TRUE(LeaveMarked(u"NOV1"_s, 2009));
    EXPECT_FALSE(LeaveMarked(u"NOV2"_s, 2009));
    EXPECT_FALSE(LeaveMarked(u"NOV1"_s, 2008));
    // A second run makes nothing.
    EXPECT_EQ(CreateLeaveYearForEmployees(*m_payroll, m_dialogs).Count, 0);
    EXPECT_EQ(CountRows(u"MDOVOL.DB"_s, u"\"Rok\" = 2009"_s), 2);
    // The one-employee form tells that the row is there.
    EXPECT_TRUE(CreateLeaveYear(*m_payroll, u"NOV1"_s, 2009));
    EXPECT_FALSE(CreateLeaveYear(*m_payroll, u"NOV2"_s, 2010));
    EXPECT_EQ(Leave(u"NOV2"_s, 2010), (QVariantList{22.0, 0.0, 0.0, 0.0}));
}

// 2008: entitlement 25, carried 3, taken 20, paid out 2: a balance of 6.
TEST_P(PayrollBulk, TheLeaveCarriedOverIsTheBalanceOfTheYearBefore)
{
    struct TCase {
        const char* name;
        double vybrana2008;  // 20 gives the balance 6, 26 a balance of 0
        double zMinRoku2009;
        QList<int> replies;
        double expected;
        bool asked;
    };
    const TCase cases[] = {
        {"empty carried days take the balance", 20, 0, {}, 6, false},
        {"other carried days are asked, Yes", 20, 4, {IDYES}, 6, true},
        {"other carried days are asked, No", 20, 4, {IDNO}, 4, true},
        {"the balance it has already", 20, 6, {}, 6, false},
        {"a balance of 0", 26, 0, {}, 0, false},
    };
    Insert(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s}, {u"NOV1"_s, 2009, 25.0});
    Insert(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s}, {u"NOV2"_s, 2009, 20.0});
    Mark(u"NOV1"_s);
    m_dialogs.Year = 2009;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Update(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008},
               {u"Narok"_s, u"ZMinRoku"_s, u"Vybrana"_s, u"Proplacena"_s}, {25.0, 3.0, c.vybrana2008, 2.0});
        Update(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2009}, {u"ZMinRoku"_s}, {c.zMinRoku2009});
        m_answers.Questions.clear();
        m_answers.Replies = QList<int>{IDYES} + c.replies;
        const TMBulkResult result = UpdateCarriedLeaveForEmployees(*m_payroll, m_dialogs);
        EXPECT_FALSE(result.Refusal);
        EXPECT_EQ(Leave(u"NOV1"_s, 2009).value(3).toDouble(), c.expected);
        EXPECT_EQ(result.Count, c.expected != c.zMinRoku2009 ? 1 : 0);
        // The row changed is marked.
        EXPECT_EQ(m_payroll->taZa2Dovol.MarkedRows().Count(), result.Count);
        ASSERT_FALSE(m_answers.Questions.isEmpty());
        EXPECT_EQ(m_answers.Questions.first(),
                  u"Chcete aktualizovat označeným pracovníkům (1) zůstatek dovolené z minulého roku?"_s);
        EXPECT_EQ(m_answers.Questions.size(), c.asked ? 2 : 1);
        if (c.asked) {
            EXPECT_EQ(m_answers.Questions.last(),
                      u"Pracovník Jan Novák má již zůstatek dovolené z minulého roku "
                      u"zadán. Chcete ho přepsat podle skutečného zůstatku z minulého "
                      u"roku?"_s);
        }
        EXPECT_EQ(Leave(u"NOV2"_s, 2009).value(3).toDouble(), 0.0) << "not marked";
        EXPECT_EQ(LeaveMarked(u"NOV1"_s, 2009), result.Count == 1);
        EXPECT_FALSE(LeaveMarked(u"NOV2"_s, 2009));
    }
}

// 2007 reliefs copied into 2008: the spouse's monthly amount becomes the
// yearly amount of 2008, the taxpayer's monthly credit the one of 2008; a
// second run copies no twin again.
TEST_P(PayrollBulk, TheReliefsOfANewYearFollowItsRules)
{
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s, u"RocCastka"_s},
           {501, u"NOV1"_s, 2007, u"N"_s, u"Manželka"_s, 1075.0, 0.0});
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s, u"RocCastka"_s},
           {502, u"NOV1"_s, 2007, u"Z"_s, u"Poplatník"_s, 3170.0, 0.0});
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s, u"RocCastka"_s},
           {503, u"NOV2"_s, 2007, u"Z"_s, u"Poplatník"_s, 3170.0, 0.0});
    m_payroll->taZa2OpNezdC.Refresh();
    // The credits of 2008 from the yearly parameters valid on 1 January.
    db::Database& general = programDb();
    const QString parRok = general.requireTable(u"GPARROK.DB"_s);
    general.exec(db::SqlBuilder::remove(parRok, db::SqlBuilder::equals({u"DatumOd"_s}, {QDate(2008, 1, 1)})));
    general.exec(db::SqlBuilder::insert(parRok, {u"DatumOd"_s, u"NezdanitelneMinimum"_s, u"Manzelka"_s},
                                        {QDate(2008, 1, 1), 24840.0, 4140.0}));
    m_dialogs.Year = 2008;
    TMBulkResult result = CreateNonTaxableYearForEmployees(*m_payroll, m_dialogs);
    EXPECT_FALSE(result.Refusal);
    EXPECT_EQ(result.Count, 2);  // employees
    const QString opNezdC = Table(u"MOPNEZDC.DB"_s);
    const auto amounts = [&](const QString& prac, const QString& typ) {
        return QVariantList{
            Scalar(u"select \"MesCastka\" from %1 where \"Prac\" = ? and \"Rok\" = 2008 and \"Typ\" = ?"_s.arg(opNezdC),
                   {prac, typ})
                .toDouble(),
            Scalar(u"select \"RocCastka\" from %1 where \"Prac\" = ? and \"Rok\" = 2008 and \"Typ\" = ?"_s.arg(opNezdC),
                   {prac, typ})
                .toDouble()};
    };
    EXPECT_EQ(AnnualTaxCreditAmount(u"N"_s, 2008), 4140.0);
    EXPECT_EQ(MonthlyTaxCreditAmount(u"Z"_s, 2008), 2070.0);
    EXPECT_EQ(amounts(u"NOV1"_s, u"N"_s), (QVariantList{0.0, 4140.0}));
    EXPECT_EQ(amounts(u"NOV1"_s, u"Z"_s), (QVariantList{2070.0, 0.0}));
    EXPECT_EQ(Scalar(u"select \"Nazev\" from %1 where \"Prac\" = ? and \"Rok\" = 2008 and \"Typ\" = ?"_s.arg(opNezdC),
                     {u"NOV1"_s, u"N"_s})
                  .toString(),
              u"Manželka"_s);
    EXPECT_EQ(CountRows(u"MOPNEZDC.DB"_s, u"\"Rok\" = 2008"_s), 3);
    EXPECT_EQ(m_answers.Texts.last(), u"Bylo vytvořeno 2 záznamů opakovaných nezdanitelných částek"_s);

    // The second run: every relief has its twin in 2008.
    result = CreateNonTaxableYearForEmployees(*m_payroll, m_dialogs);
    EXPECT_EQ(result.Count, 0);
    EXPECT_EQ(result.Skipped, 3);
    EXPECT_EQ(CountRows(u"MOPNEZDC.DB"_s, u"\"Rok\" = 2008"_s), 3);
    EXPECT_EQ(m_answers.Texts.last(),
              u"Bylo vytvořeno 0 záznamů opakovaných nezdanitelných částek\nNezkopírováno 3 "
              u"položek, které již pracovníci v roce 2008 mají."_s);
}

// Marked employees when any are marked, else those the filter shows, with
// the filter note first.
TEST_P(PayrollBulk, ClearingFieldsWorksOnTheMarkedOrTheFilteredEmployees)
{
    for (const QString& prac : {u"NOV1"_s, u"NOV2"_s, u"O'BRIEN"_s})
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {prac},
               {u"ZPKodZmeny"_s, u"ZPDatumZmeny"_s, u"ZakladDane"_s, u"OdvedUhrn"_s},
               {u"1"_s, QDate(2008, 3, 1), 1000.0, 150.0});
    m_payroll->taZamest.Refresh();
    const auto cleared = [&](const QString& prac) {
        return Scalar(u"select \"ZPKodZmeny\" from %1 where \"Prac\" = ?"_s.arg(Table(u"MZAMEST.DB"_s)), {prac})
                   .toString()
                   .isEmpty() &&
               Scalar(u"select \"ZPDatumZmeny\" from %1 where \"Prac\" = ?"_s.arg(Table(u"MZAMEST.DB"_s)), {prac})
                   .isNull();
    };
    const auto taxCleared = [&](const QString& prac) {
        return Scalar(u"select \"ZakladDane\" from %1 where \"Prac\" = ?"_s.arg(Table(u"MZAMEST.DB"_s)), {prac})
                       .toDouble() == 0 &&
               Scalar(u"select \"OdvedUhrn\" from %1 where \"Prac\" = ?"_s.arg(Table(u"MZAMEST.DB"_s)), {prac})
                       .toDouble() == 0;
    };

    // The filter lets NOV1 and O'BRIEN through.
    m_payroll->taZamest.SetFilter(u"Pojistovna = 'VZP'"_s);
    m_payroll->taZamest.SetFiltered(true);
    TMBulkResult result = ClearHealthReportFields(*m_payroll);
    EXPECT_FALSE(result.Refusal);
    EXPECT_EQ(result.Count, 2);
    ASSERT_GE(m_answers.Texts.size(), 3);
    EXPECT_TRUE(m_answers.Texts.at(0).startsWith(u"Smazaní záznamu se provede nad vybraným filtrem."_s));
    EXPECT_EQ(m_answers.Texts.at(1),
              u"Chcete smazat u pracovníků (2) hodnoty, které vstupují do Hromadného oznámení "
              u"zaměstnavatele pro zdravotní pojišťovnu?"_s);
    EXPECT_EQ(m_answers.Texts.at(2), u"Bylo provedeno smazání hodnot v údajích ve 2 záznamech"_s);
    EXPECT_TRUE(cleared(u"O'BRIEN"_s));
    EXPECT_TRUE(cleared(u"NOV1"_s));
    EXPECT_FALSE(cleared(u"NOV2"_s));

    // A mark wins over the filter and says nothing of it.
    m_answers.Texts.clear();
    Mark(u"O'BRIEN"_s);
    // The warning first: No changes nothing.
    m_answers.Replies = {IDNO};
    EXPECT_EQ(ClearTaxSettlementFields(*m_payroll).Count, 0);
    EXPECT_FALSE(taxCleared(u"O'BRIEN"_s));
    result = ClearTaxSettlementFields(*m_payroll);
    EXPECT_EQ(result.Count, 1);
    EXPECT_TRUE(taxCleared(u"O'BRIEN"_s));
    EXPECT_FALSE(taxCleared(u"NOV1"_s));
    EXPECT_FALSE(taxCleared(u"NOV2"_s));
    EXPECT_FALSE(m_answers.Texts.join(u'|').contains(u"filtrem"_s));
    EXPECT_TRUE(
        m_answers.Questions.contains(u"Chcete smazat u pracovníků (1) hodnoty odvedené daně a základu "
                                     u"odvedené daně, které vstupují do ročního zúčtování daně."_s));
}

// The wages of November 2007 to January 2008 besides those of February and
// March: the lock up to 31.12.2007 takes November and December, the unlock
// from 1.12.2007 opens December onwards; the date is kept.
TEST_P(PayrollBulk, TheWagesLockUpToADateAndUnlockFromOne)
{
    AddWage(5, u"NOV1"_s, 2007, 11, 19000);
    AddWage(6, u"NOV1"_s, 2007, 12, 19000);
    AddWage(7, u"NOV2"_s, 2008, 1, 18000);
    m_payroll->taMzdy.Refresh();
    m_dialogs.Date = QDate(2007, 12, 31);
    TMBulkResult result = LockWagesUpTo(*m_payroll, m_dialogs, TWageLockCaller::MainMenu);
    EXPECT_FALSE(result.Refusal);
    EXPECT_EQ(result.Count, 2);
    EXPECT_EQ(LockedWages(), (QList<int>{5, 6}));
    EXPECT_EQ(m_answers.Texts.last(), u"Měsíční mzdy byly zamknuty"_s);
    EXPECT_EQ(m_answers.Captions.last(), u"Měsíční mzdy"_s);
    EXPECT_EQ(TExIniFile(data::ReportsIniFileName()).ReadString(u"AskDateLock"_s, u"Datum"_s, {}), u"31.12.2007"_s);

    Update(u"MMZDY.DB"_s, {}, {}, {u"Ukonceno"_s}, {true});
    m_dialogs.Date = QDate(2007, 12, 1);
    result = UnlockWagesFrom(*m_payroll, m_dialogs, TWageLockCaller::WagesWindow);
    EXPECT_EQ(m_dialogs.Proposed, QDate(2007, 12, 31)) << "the date kept";
    EXPECT_EQ(result.Count, 6);
    EXPECT_EQ(LockedWages(), (QList<int>{5}));
    EXPECT_EQ(m_answers.Texts.last(), u"Měsíční mzdy byly odemknuty"_s);

    // Cancel changes nothing; without the right nothing is asked.
    m_dialogs.Date.reset();
    EXPECT_EQ(LockWagesUpTo(*m_payroll, m_dialogs, TWageLockCaller::MainMenu).Count, 0);
    EXPECT_EQ(LockedWages(), (QList<int>{5}));
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityUzavreniMezd, false, data::RightPouzit);
    m_dialogs.Date = QDate(2008, 12, 31);
    const int asked = m_dialogs.Prompts.size();
    result = LockWagesUpTo(*m_payroll, m_dialogs, TWageLockCaller::MainMenu);
    EXPECT_EQ(result.Refusal.Code(), data::kRefusalRightMissing);
    EXPECT_EQ(m_dialogs.Prompts.size(), asked);
    EXPECT_EQ(LockedWages(), (QList<int>{5}));
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, false, data::RightFull);
    EXPECT_EQ(UnlockWagesFrom(*m_payroll, m_dialogs, TWageLockCaller::WagesWindow).Refusal.Code(),
              data::kRefusalRightMissing);
}

// Each command: an employee being edited, Cancel in its dialog, No to its
// question, or a row another station holds leaves every row as it was.
TEST_P(PayrollBulk, ACommandThatCannotRunChangesNothing)
{
    Update(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"NOV1"_s, 2008}, {u"Narok"_s, u"ZMinRoku"_s}, {25.0, 5.0});
    Insert(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s}, {u"NOV1"_s, 2009, 25.0});
    Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"MesCastka"_s},
           {501, u"NOV1"_s, 2008, u"Z"_s, 2070.0});
    Update(u"MZAMEST.DB"_s, {}, {}, {u"ZPKodZmeny"_s, u"ZakladDane"_s, u"OdvedUhrn"_s}, {u"1"_s, 1000.0, 150.0});
    m_payroll->taZamest.Refresh();
    const auto state = [&] {
        QStringList rows;
        for (const QString& table : {u"MDOVOL.DB"_s, u"MOPNEZDC.DB"_s})
            rows << QString::number(CountRows(table));
        rows << QString::number(CountRows(u"MDOVOL.DB"_s, u"\"ZMinRoku\" <> 0"_s));
        rows << QString::number(CountRows(u"MZAMEST.DB"_s, u"\"ZPKodZmeny\" = '1'"_s));
        rows << QString::number(CountRows(u"MZAMEST.DB"_s, u"\"ZakladDane\" <> 0 and \"OdvedUhrn\" <> 0"_s));
        rows << QString::number(CountRows(u"MMZDY.DB"_s, u"\"Ukonceno\" = ?"_s, {true}));
        return rows.join(u',');
    };
    const QString before = state();

    struct TCommand {
        const char* name;
        std::function<TMBulkResult()> run;
        const char* heldTable;
        const char* heldKey;
        int questions;  // asked before the writing
    };
    const std::vector<TCommand> commands = {
        {"new leave year", [&] { return CreateLeaveYearForEmployees(*m_payroll, m_dialogs); }, "MZAMEST.DB", "NOV2", 2},
        {"leave carried over", [&] { return UpdateCarriedLeaveForEmployees(*m_payroll, m_dialogs); }, "MDOVOL.DB",
         "NOV1\t2010", 1},
        {"reliefs", [&] { return CreateNonTaxableYearForEmployees(*m_payroll, m_dialogs); }, "MZAMEST.DB", "NOV1", 2},
        {"clearing", [&] { return ClearHealthReportFields(*m_payroll); }, "MZAMEST.DB", "O'BRIEN", 1},
        {"tax clearing", [&] { return ClearTaxSettlementFields(*m_payroll); }, "MZAMEST.DB", "NOV2", 2},
        {"lock", [&] { return LockWagesUpTo(*m_payroll, m_dialogs, TWageLockCaller::MainMenu); }, "MMZDY.DB", "3", 0},
        {"unlock", [&] { return UnlockWagesFrom(*m_payroll, m_dialogs, TWageLockCaller::WagesWindow); }, "MMZDY.DB",
         "4", 0},
    };
    for (const TCommand& c : commands) {
        SCOPED_TRACE(c.name);
        const bool unlock = std::string(c.name) == "unlock";
        const bool employees = std::string(c.name) != "lock" && !unlock;
        // The unlock from March 2008 would open the locked wages 3 and 4.
        m_dialogs.Date = unlock ? QDate(2008, 3, 1) : QDate(2008, 12, 31);
        if (unlock)
            Update(u"MMZDY.DB"_s, {}, {}, {u"Ukonceno"_s}, {true});
        // NOV1's 2009 row is the year before 2010, whose row of the
        // carried leave another station holds.
        Insert(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s}, {u"NOV1"_s, 2010, 25.0});
        const QString withRow = state();
        // Each command would change rows: NOV2 and O'BRIEN get the leave of
        // 2009, NOV1 the balance of 2009 in 2010 and the reliefs of 2009.
        m_dialogs.Year = std::string(c.name) == "leave carried over" ? 2010 : 2009;

        // An employee being edited.
        if (employees) {
            m_payroll->taZamest.Edit();
            const TMBulkResult result = c.run();
            EXPECT_EQ(result.Refusal.Code(), kRefusalBulkUnsaved);
            EXPECT_EQ(result.Refusal.Message(),
                      u"Tabulka %1 obsahuje neuložený záznam.\nUložte rozpracovaný záznam a potom spusťte funkci "
                      u"znovu."_s.arg(m_payroll->taZamest.DisplayLabel()));
            m_payroll->taZamest.Cancel();
            EXPECT_EQ(state(), withRow);
        }
        // Cancel in the dialog.
        if (std::string(c.name) != "clearing" && std::string(c.name) != "tax clearing") {
            std::optional<int> year = m_dialogs.Year;
            std::optional<QDate> date = m_dialogs.Date;
            m_dialogs.Year.reset();
            m_dialogs.Date.reset();
            EXPECT_FALSE(c.run().Refusal);
            EXPECT_EQ(state(), withRow);
            m_dialogs.Year = year;
            m_dialogs.Date = date;
        }
        // No to each question.
        for (int q = 0; q < c.questions; ++q) {
            m_answers.Replies = QList<int>(q, IDYES) + QList<int>{IDNO};
            EXPECT_FALSE(c.run().Refusal);
            EXPECT_EQ(state(), withRow) << "No to question " << q;
        }
        m_answers.Replies.clear();
        // A row another station holds.
        const TMBulkResult held = WhileHeld(QString::fromUtf8(c.heldTable), QString::fromUtf8(c.heldKey), c.run);
        EXPECT_EQ(held.Refusal.Code(), kRefusalBulkLocked);
        EXPECT_TRUE(held.Refusal.Message().contains(u"Svoboda"_s)) << held.Refusal.Message().toStdString();
        EXPECT_EQ(state(), withRow);
        m_shared->exec(u"delete from %1 where \"Prac\" = ? and \"Rok\" = 2010"_s.arg(Table(u"MDOVOL.DB"_s)),
                       {u"NOV1"_s});
        if (unlock)
            Update(u"MMZDY.DB"_s, {}, {}, {u"Ukonceno"_s}, {false});
    }
    EXPECT_EQ(state(), before);
}

PELORN_DATA_BOTH_ENGINES(PayrollBulk);

}  // namespace
}  // namespace pelorn::payroll::test
