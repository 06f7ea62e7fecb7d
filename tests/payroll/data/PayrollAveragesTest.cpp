// The average earnings and the sickness averages computed from the stored
// wages into their work tables, and their transfer into the employees with
// the run's stamp: all chosen rows or nothing.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FRounding.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMAverages.h"
#include "payroll/data/QMBulk.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMSickness.h"
#include "payroll/data/QMWageDays.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The formulas the two averages rest on. Sources: the Labour Code (Act
// No. 262/2006 Sb. as in force in 2008, §351-362): the average earnings are
// the gross wage of the reference period (the previous calendar quarter)
// divided by the hours worked in it; the sickness insurance act (No.
// 54/1956 Sb. as in force in 2008): the daily assessment base is the
// income of the reference period divided by its calendar days less the
// excluded days. An average over no day or hour is no average: 0, which
// the transfer never writes.
TEST(PayrollAverageFormulas, AveragesDivideWhatThePeriodHasAndNeverByNothing)
{
    struct TCase {
        const char* source;
        int rad;
        double hrubaMzda, uprava, nahrady, hodiny, expected;
    };
    const TCase earnings[] = {
        {"the worked example, hundredths", -2, 30000, 0, 2000, 168, 166.67},
        {"the worked example, whole crowns", 0, 30000, 0, 2000, 168, 167},
        {"the adjustment of the base adds", -2, 30000, 1000, 2000, 168, 172.62},
        {"no hours worked", -2, 30000, 0, 0, 0, 0},
    };
    for (const TCase& c : earnings)
        EXPECT_DOUBLE_EQ(ComputePrumVydelekHod(c.rad, c.hrubaMzda, c.uprava, c.nahrady, c.hodiny), c.expected)
            << c.source;
    struct TSickCase {
        const char* source;
        double base, excluded, kalDny, absence, expected;
    };
    const TSickCase sickness[] = {
        {"the worked example 90 000 / 181", 90000, 0, 181, 0, 497.24},
        {"excluded income and excused days leave the divisor", 93000, 3000, 366, 6, 250},
        {"calendar days equal to the absences", 30000, 0, 31, 31, 0},
        {"absences above the calendar days give no negative average", 30000, 0, 31, 40, 0},
    };
    for (const TSickCase& c : sickness)
        EXPECT_DOUBLE_EQ(ComputePrumerNemoc(c.base, c.excluded, c.kalDny, c.absence), c.expected) << c.source;
}

TEST(PayrollAverageFormulas, PeriodsProposedAndChecked)
{
    QDate from, to;
    PrumVydelekDefaultPeriod(QDate(2008, 2, 14), from, to);
    EXPECT_EQ(from, QDate(2007, 10, 1));
    EXPECT_EQ(to, QDate(2007, 12, 31));
    PrumVydelekDefaultPeriod(QDate(2008, 5, 2), from, to);
    EXPECT_EQ(from, QDate(2008, 1, 1));
    EXPECT_EQ(to, QDate(2008, 3, 31));
    PrumNemDefaultPeriod(QDate(2008, 5, 15), from, to);
    EXPECT_EQ(from, QDate(2007, 6, 1));
    EXPECT_EQ(to, QDate(2008, 5, 31));
    // After a run for 1.5.2007-30.4.2008 the next proposes 1.6.2007-30.5.2008.
    EXPECT_EQ(PrumNemNextPeriodDate(QDate(2007, 5, 1)), QDate(2007, 6, 1));
    EXPECT_EQ(PrumNemNextPeriodDate(QDate(2008, 4, 30)), QDate(2008, 5, 30));
    EXPECT_EQ(PrumNemNextPeriodDate(QDate(2008, 1, 31)), QDate(2008, 2, 29));
    EXPECT_FALSE(CheckAveragesPeriod(QDate(2008, 1, 1), QDate(2008, 1, 1)));
    const dataset::TRefusal reversed = CheckAveragesPeriod(QDate(2008, 3, 31), QDate(2008, 1, 1));
    EXPECT_EQ(reversed.Code(), kRefusalAveragesPeriod);
    EXPECT_EQ(reversed.Message(), u"Konec období 1.1.2008 předchází jeho začátku 31.3.2008. Opravte období."_s);
    EXPECT_EQ(CheckAveragesPeriod(QDate(), QDate(2008, 1, 1)).Code(), kRefusalAveragesPeriod);
}

class PayrollAverages : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenWorkDatabase();
        m_payroll->SeedPlanKal2008();
        for (int entity : {data::EntityPrumernyVydelek, data::EntityPrumeryNemoc})
            data::CurrentUser->SetRight(data::FirmaAll, entity, true, data::RightPouzit);
    }

    void Employee(const QString& prac, double prumVydelek = 100, double prumerNemoc = 400, const QDate& nastup = {},
                  const QDate& ukonceni = {}, bool vyrazen = false)
    {
        Insert(u"MZAMEST.DB"_s,
               {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"PrumVydelek"_s, u"PrumerNemoc"_s, u"ZaklPrVyd"_s,
                u"DatumNastupu"_s, u"DatumUkonceni"_s, u"Vyrazen"_s},
               {prac, u"Jan"_s, u"Novák "_s + prac, prumVydelek, prumerNemoc, 0.0,
                nastup.isValid() ? QVariant(nastup) : QVariant(), ukonceni.isValid() ? QVariant(ukonceni) : QVariant(),
                vyrazen});
    }
    // A wage with its hours, compensations and sickness figures.
    void Wage(const QString& prac, int rok, int mesic, double hrubaMzda, double hodiny, double nahrady = 0,
              double omluv = 0, double mmzPr = 0, double zdanit = 0)
    {
        ++m_klic;
        AddWage(m_klic, prac, rok, mesic, hrubaMzda);
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {m_klic},
               {u"OdpracovaneH"_s, u"Nahrady"_s, u"OmluvAbsence"_s, u"MMzPr"_s, u"ZdanitPrijem"_s},
               {hodiny, nahrady, omluv, mmzPr, zdanit});
    }
    QVariant Work(const QString& table, const QString& prac, const QString& column)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(column).raw(u" from "_s).ident(table).raw(u" where "_s).ident(u"Prac"_s);
        q.raw(u" = "_s).value(prac);
        db::Statement st = reports::ReportWorkDatabase().prepare(q);
        return st.next() ? st.value(0) : QVariant();
    }
    double Stored(const QString& prac, const QString& field)
    {
        return Scalar(u"select %1 from %2 where \"Prac\" = ?"_s.arg(db::quoteIdentifier(field),
                                                                    m_shared->requireTable(u"MZAMEST.DB"_s)),
                      {prac})
            .toDouble();
    }
    QDate Stamp(const QString& field)
    {
        return Scalar(u"select %1 from %2"_s.arg(db::quoteIdentifier(field), m_shared->requireTable(u"MPARZPR.DB"_s)))
            .toDate();
    }
    // Another station holding the employee's row while the call runs.
    template <class F>
    TAveragesTransfer WhileHeld(const QString& prac, F call)
    {
        db::RecordLocks::ensureLockTable(*m_shared);
        db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
        const std::unique_ptr<db::Database> other = OtherStation();
        db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
        m_payroll->taZamest.SetRecordLocks(&mine);
        theirs.acquire(m_shared->requireTable(u"MZAMEST.DB"_s), prac);
        const TAveragesTransfer result = call();
        m_payroll->taZamest.SetRecordLocks(nullptr);
        return result;
    }
    int m_klic = 100;
};

// The wages of September 2007 to January 2008 with 10, 20, 30, 40 and 50
// hours: a month counts when its first day lies in the period.
TEST_P(PayrollAverages, AverageEarningsSumTheMonthsWhoseFirstDayLiesInThePeriod)
{
    Employee(u"E"_s);
    const int months[][2] = {{2007, 9}, {2007, 10}, {2007, 11}, {2007, 12}, {2008, 1}};
    for (int i = 0; i < 5; ++i)
        Wage(u"E"_s, months[i][0], months[i][1], 1000.0 * (i + 1), 10.0 * (i + 1), 100);
    struct TCase {
        const char* name;
        QDate from, to;
        double hodiny, hrubaMzda, nahrady, newPV;
    };
    const TCase cases[] = {
        {"the quarter", QDate(2007, 10, 1), QDate(2007, 12, 31), 90, 9000, 300, 96.67},
        {"a start on the last day of a month leaves that month out", QDate(2007, 9, 30), QDate(2007, 12, 31), 90, 9000,
         300, 96.67},
        {"an end on the first day of a month takes it", QDate(2007, 10, 1), QDate(2007, 12, 1), 90, 9000, 300, 96.67},
        {"an end in the middle takes its whole month", QDate(2007, 10, 1), QDate(2007, 11, 15), 50, 5000, 200, 96},
        {"a start on the first day of a month takes it", QDate(2007, 9, 1), QDate(2008, 1, 31), 150, 15000, 500, 96.67},
        {"a period without wages", QDate(2006, 1, 1), QDate(2006, 3, 31), 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TAveragesComputation result = ComputePrumVydelekTable(*m_payroll, c.from, c.to, -2);
        ASSERT_FALSE(result.Refusal) << result.Refusal.Message().toStdString();
        EXPECT_EQ(result.Rows, 1);
        EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, u"E"_s, u"OdprHod"_s).toDouble(), c.hodiny);
        EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, u"E"_s, u"HrMz"_s).toDouble(), c.hrubaMzda);
        EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, u"E"_s, u"Nahr"_s).toDouble(), c.nahrady);
        EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, u"E"_s, u"NewPV"_s).toDouble(), c.newPV);
    }
    // The reversed period is refused before anything is made.
    EXPECT_EQ(ComputePrumVydelekTable(*m_payroll, QDate(2008, 1, 1), QDate(2007, 10, 1), -2).Refusal.Code(),
              kRefusalAveragesPeriod);
}

// Personal numbers that differ only by a diacritic or a letter's case are
// summed apart in both work tables, whose rows stay keyed by the number.
TEST_P(PayrollAverages, WorkTablesSumEveryPersonalNumberApartAndKeepTheirKey)
{
    struct TCase {
        QString prac;
        double hrubaMzda, hodiny;
    };
    const TCase cases[] = {{u"C1"_s, 16000, 160}, {u"Č1"_s, 24000, 120}, {u"c1"_s, 10000, 100}};
    for (const TCase& c : cases) {
        Employee(c.prac);
        for (int mesic = 1; mesic <= 3; ++mesic)
            Wage(c.prac, 2008, mesic, c.hrubaMzda, c.hodiny, 0, 0, 0, 0);
    }
    ASSERT_FALSE(ComputePrumVydelekTable(*m_payroll, QDate(2008, 1, 1), QDate(2008, 3, 31), -2).Refusal);
    ASSERT_FALSE(ComputePrumNemTable(*m_payroll, QDate(2008, 1, 1), QDate(2008, 3, 31)).Refusal);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.prac.toStdString());
        EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, c.prac, u"HrMz"_s).toDouble(), 3 * c.hrubaMzda);
        EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, c.prac, u"NewPV"_s).toDouble(), RoundEx(-2, c.hrubaMzda / c.hodiny));
        EXPECT_DOUBLE_EQ(Work(kPrumNemTable, c.prac, u"HrMz"_s).toDouble(), 3 * c.hrubaMzda);
    }
    for (const QString& table : {kPrumVydelekTable, kPrumNemTable}) {
        SCOPED_TRACE(table.toStdString());
        const db::TableDef def = reports::ReportWorkDatabase().tableDef(table);
        const db::IndexDef* key = def.primaryKey();
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->fields, QStringList{u"Prac"_s});
        EXPECT_EQ(reports::ReportWorkDatabase().rowCount(table), 3);
    }
}

// The worked example of the quarter 1.10.-31.12.2007 for three employees,
// a removed one and one without hours; Finish of marked rows, then of all.
TEST_P(PayrollAverages, AverageEarningsTransferTheChosenRowsAndTheStamp)
{
    Employee(u"A"_s, 150);
    Employee(u"B"_s, 120);
    Employee(u"C"_s, 110);
    Employee(u"NOHOURS"_s, 90);
    Employee(u"GONE"_s, 80, 400, {}, {}, true);
    Wage(u"A"_s, 2007, 10, 10000, 56, 2000);
    Wage(u"A"_s, 2007, 11, 10000, 56);
    Wage(u"A"_s, 2007, 12, 10000, 56);
    Wage(u"B"_s, 2007, 12, 20000, 100);
    Wage(u"C"_s, 2007, 12, 15000, 100);
    Wage(u"GONE"_s, 2007, 12, 15000, 100);
    Wage(u"NOHOURS"_s, 2007, 12, 5000, 0);
    const QDate from(2007, 10, 1), to(2007, 12, 31);
    TAveragesComputation computed = ComputePrumVydelekTable(*m_payroll, from, to, 0);
    ASSERT_FALSE(computed.Refusal);
    EXPECT_EQ(computed.Rows, 4);
    EXPECT_FALSE(Work(kPrumVydelekTable, u"GONE"_s, u"NewPV"_s).isValid());
    EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, u"A"_s, u"NewPV"_s).toDouble(), 167);
    EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, u"A"_s, u"PrumVydelek"_s).toDouble(), 150);
    computed = ComputePrumVydelekTable(*m_payroll, from, to, -2);
    EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, u"A"_s, u"NewPV"_s).toDouble(), 166.67);
    EXPECT_DOUBLE_EQ(Work(kPrumVydelekTable, u"NOHOURS"_s, u"NewPV"_s).toDouble(), 0);

    // Two rows chosen: only they change.
    TAveragesTransfer done = TransferPrumVydelek(*m_payroll, {u"A"_s, u"B"_s}, to, -2);
    ASSERT_FALSE(done.Refusal) << done.Refusal.Message().toStdString();
    EXPECT_EQ(done.Count, 2);
    EXPECT_TRUE(done.Kept.isEmpty());
    EXPECT_DOUBLE_EQ(Stored(u"A"_s, u"PrumVydelek"_s), 166.67);
    EXPECT_DOUBLE_EQ(Stored(u"B"_s, u"PrumVydelek"_s), 200);
    EXPECT_DOUBLE_EQ(Stored(u"C"_s, u"PrumVydelek"_s), 110);
    EXPECT_EQ(Stamp(u"LastPrumVyd"_s), to);
    EXPECT_EQ(Scalar(u"select \"ZaokrPrumNahr\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toInt(), -2);
    // None chosen: every row, but the one without hours keeps its average
    // and is named.
    done = TransferPrumVydelek(*m_payroll, {}, QDate(2007, 12, 30), -2);
    ASSERT_FALSE(done.Refusal);
    EXPECT_EQ(done.Count, 3);
    EXPECT_EQ(done.Kept, QStringList{u"NOHOURS"_s});
    EXPECT_DOUBLE_EQ(Stored(u"C"_s, u"PrumVydelek"_s), 150);
    EXPECT_DOUBLE_EQ(Stored(u"NOHOURS"_s, u"PrumVydelek"_s), 90);
    EXPECT_DOUBLE_EQ(Stored(u"GONE"_s, u"PrumVydelek"_s), 80);
    EXPECT_TRUE(KeptAveragesText(done).endsWith(u"průměr: NOHOURS"_s));
    EXPECT_EQ(Stamp(u"LastPrumVyd"_s), QDate(2007, 12, 30));
}

// A refused transfer writes nothing: no employee, no stamp.
TEST_P(PayrollAverages, ARefusedTransferLeavesEveryRowAndTheStamps)
{
    Employee(u"A"_s, 150, 400);
    Employee(u"B"_s, 120, 300);
    Wage(u"A"_s, 2008, 1, 31000, 100);
    Wage(u"B"_s, 2008, 1, 62000, 100);
    const QDate from(2008, 1, 1), to(2008, 1, 31);
    ASSERT_FALSE(ComputePrumVydelekTable(*m_payroll, from, to, -2).Refusal);
    ASSERT_FALSE(ComputePrumNemTable(*m_payroll, from, to).Refusal);
    const QDate stampVyd = Stamp(u"LastPrumVyd"_s), stampNem = Stamp(u"LastPrumNem"_s);
    const auto unchanged = [&] {
        EXPECT_DOUBLE_EQ(Stored(u"A"_s, u"PrumVydelek"_s), 150);
        EXPECT_DOUBLE_EQ(Stored(u"B"_s, u"PrumVydelek"_s), 120);
        EXPECT_DOUBLE_EQ(Stored(u"A"_s, u"PrumerNemoc"_s), 400);
        EXPECT_DOUBLE_EQ(Stored(u"B"_s, u"PrumerNemoc"_s), 300);
        EXPECT_EQ(Stamp(u"LastPrumVyd"_s), stampVyd);
        EXPECT_EQ(Stamp(u"LastPrumNem"_s), stampNem);
    };
    // B is held by another station: the message names the holder.
    TAveragesTransfer held = WhileHeld(u"B"_s, [&] { return TransferPrumVydelek(*m_payroll, {}, to, -2); });
    EXPECT_EQ(held.Refusal.Code(), kRefusalBulkLocked);
    EXPECT_TRUE(held.Refusal.Message().contains(u"Svoboda"_s)) << held.Refusal.Message().toStdString();
    held = WhileHeld(u"B"_s, [&] { return TransferPrumNem(*m_payroll, {}, to.addMonths(1)); });
    EXPECT_EQ(held.Refusal.Code(), kRefusalBulkLocked);
    unchanged();
    // Held, but not chosen: the transfer of A goes on.
    held = WhileHeld(u"B"_s, [&] { return TransferPrumNem(*m_payroll, {u"A"_s}, to.addMonths(1)); });
    EXPECT_FALSE(held.Refusal);
    EXPECT_DOUBLE_EQ(Stored(u"A"_s, u"PrumerNemoc"_s), 1000);
    // Without the run right of each wizard.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"A"_s}, {u"PrumerNemoc"_s}, {400.0});
    for (const auto& [entity, transfer] :
         {std::pair{data::EntityPrumernyVydelek,
                    std::function<TAveragesTransfer()>([&] { return TransferPrumVydelek(*m_payroll, {}, to, -2); })},
          std::pair{data::EntityPrumeryNemoc,
                    std::function<TAveragesTransfer()>([&] { return TransferPrumNem(*m_payroll, {}, to); })}}) {
        data::CurrentUser->SetRight(data::FirmaAll, entity, false, data::RightPouzit);
        data::CurrentUser->SetRight(data::FirmaAll, entity, false, data::RightFull);
        const TAveragesTransfer refused = transfer();
        EXPECT_TRUE(refused.Refusal) << entity;
        EXPECT_EQ(refused.Count, 0);
    }
    EXPECT_DOUBLE_EQ(Stored(u"A"_s, u"PrumVydelek"_s), 150);
    EXPECT_DOUBLE_EQ(Stored(u"A"_s, u"PrumerNemoc"_s), 400);
    EXPECT_EQ(Stamp(u"LastPrumVyd"_s), stampVyd);
}

// The sickness averages of the first quarter of 2008 (31 + 29 + 31 = 91
// calendar days in the planning calendar).
TEST_P(PayrollAverages, SicknessAveragesOverTheCalendarDaysOfThePeriod)
{
    Employee(u"FULL"_s);
    Employee(u"HIRED"_s, 100, 400, QDate(2008, 1, 10));
    Employee(u"LEFT"_s, 100, 400, QDate(2000, 1, 1), QDate(2008, 2, 20));
    Employee(u"OPEN"_s, 100, 444);
    Employee(u"CLOSED"_s);
    Employee(u"ABSENT"_s, 100, 333);
    Employee(u"ARCHIVE"_s);
    int openWage = 0;  // OPEN's March wage
    for (int mesic = 1; mesic <= 3; ++mesic) {
        Wage(u"FULL"_s, 2008, mesic, 30000, 160, 0, 1, 500, 1000);
        Wage(u"HIRED"_s, 2008, mesic, 20500, 160);
        Wage(u"OPEN"_s, 2008, mesic, 9100, 160);
        openWage = m_klic;
        Wage(u"CLOSED"_s, 2008, mesic, 9100, 160);
        Wage(u"ABSENT"_s, 2008, mesic, 0, 0, 0, mesic == 2 ? 29 : 31);
    }
    Wage(u"LEFT"_s, 2008, 1, 10200, 160);
    Wage(u"LEFT"_s, 2008, 2, 5100, 100);
    Wage(u"FULL"_s, 2007, 12, 99999, 160);
    // The absences of the last month: one still running, one finished.
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"DatumOd"_s, u"DatumDo"_s, u"Ukonceno"_s},
           {1, openWage, QDate(2008, 3, 20), QDate(2008, 3, 31), false});
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"DatumOd"_s, u"DatumDo"_s, u"Ukonceno"_s},
           {2, openWage + 1, QDate(2008, 3, 20), QDate(2008, 3, 31), true});
    // Archive months count with their own days.
    Insert(
        u"MARMZ.DB"_s,
        {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"HrubaMzda"_s, u"ZdanitPrijem"_s, u"OmluvAbsence"_s},
        {1, u"ARCHIVE"_s, 2008, 1, 30.0, 30000.0, 0.0, 0.0});
    Insert(
        u"MARMZ.DB"_s,
        {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"HrubaMzda"_s, u"ZdanitPrijem"_s, u"OmluvAbsence"_s},
        {2, u"ARCHIVE"_s, 2007, 12, 31.0, 99999.0, 0.0, 0.0});
    Wage(u"ARCHIVE"_s, 2008, 2, 29000, 160);
    Wage(u"ARCHIVE"_s, 2008, 3, 31000, 160);

    const TAveragesComputation computed = ComputePrumNemTable(*m_payroll, QDate(2008, 1, 1), QDate(2008, 3, 31));
    ASSERT_FALSE(computed.Refusal) << computed.Refusal.Message().toStdString();
    struct TRow {
        const char* prac;
        double hrMz, zdanit, kalDny, omluv, newPN;
    };
    const TRow rows[] = {
        // (3 x (30 000 + 500) - 3 000) / (91 - 3)
        {"FULL", 91500, 3000, 91, 3, 1005.68},
        // hired on the 10th: January counts 31 - 9 days
        {"HIRED", 61500, 0, 82, 0, 750},
        // left on the 20th of February: 31 + 20 days
        {"LEFT", 15300, 0, 51, 0, 300},
        {"CLOSED", 27300, 0, 91, 0, 300},
        {"ABSENT", 0, 0, 91, 91, 0},
        // 30 archive days of January, then 29 + 31
        {"ARCHIVE", 90000, 0, 90, 0, 1000},
    };
    EXPECT_EQ(computed.Rows, 6);
    for (const TRow& r : rows) {
        const QString prac = QString::fromLatin1(r.prac);
        SCOPED_TRACE(r.prac);
        EXPECT_DOUBLE_EQ(Work(kPrumNemTable, prac, u"HrMz"_s).toDouble(), r.hrMz);
        EXPECT_DOUBLE_EQ(Work(kPrumNemTable, prac, u"ZdanitPrijem"_s).toDouble(), r.zdanit);
        EXPECT_DOUBLE_EQ(Work(kPrumNemTable, prac, u"KalDny"_s).toDouble(), r.kalDny);
        EXPECT_DOUBLE_EQ(Work(kPrumNemTable, prac, u"OmluvAbsence"_s).toDouble(), r.omluv);
        EXPECT_DOUBLE_EQ(Work(kPrumNemTable, prac, u"NewPN"_s).toDouble(), r.newPN);
    }
    // The employee whose absence runs on is missing and keeps his average.
    EXPECT_FALSE(Work(kPrumNemTable, u"OPEN"_s, u"NewPN"_s).isValid());

    // The average of FULL as the daily base of an incapacity of April 2008
    // through the reduction bands of 2008 (Act No. 54/1956 Sb. as in force
    // in 2008: 90 % up to 550, 60 % from 550 to 790, nothing above; the
    // benefit 60 % of the reduced base from the fourth day): 550 x 0.9 +
    // 240 x 0.6 = 639, the published maximum of 2008, and 383.40 up to 384.
    data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
    TNemDavkyVstup incapacity;
    incapacity.TypSkladby = u"N"_s;
    incapacity.PrumDav = Work(kPrumNemTable, u"FULL"_s, u"NewPN"_s).toDouble();
    incapacity.ZacNep = QDate(2008, 4, 1);
    incapacity.DatumOd = incapacity.ZacNep;
    incapacity.DatumDo = QDate(2008, 4, 10);
    const TNemDavkyVystup benefit = ComputeNemocenskeDavky(Company(), false, u"FULL"_s, incapacity);
    EXPECT_DOUBLE_EQ(benefit.VymZak[0], 639);
    EXPECT_DOUBLE_EQ(benefit.Dav[1], 384);

    const QDate stamp = PrumNemNextPeriodDate(QDate(2008, 3, 31));
    const TAveragesTransfer done = TransferPrumNem(*m_payroll, {}, stamp);
    ASSERT_FALSE(done.Refusal) << done.Refusal.Message().toStdString();
    EXPECT_EQ(done.Count, 5);
    EXPECT_EQ(done.Kept, QStringList{u"ABSENT"_s});
    EXPECT_DOUBLE_EQ(Stored(u"FULL"_s, u"PrumerNemoc"_s), 1005.68);
    EXPECT_DOUBLE_EQ(Stored(u"ABSENT"_s, u"PrumerNemoc"_s), 333);
    EXPECT_DOUBLE_EQ(Stored(u"OPEN"_s, u"PrumerNemoc"_s), 444);
    EXPECT_EQ(Stamp(u"LastPrumNem"_s), QDate(2008, 4, 30));
}

// Unsaved wage edits stop the computation with the data module's message.
TEST_P(PayrollAverages, UnsavedWageEditsStopTheComputation)
{
    Employee(u"A"_s);
    Wage(u"A"_s, 2008, 1, 31000, 100);
    m_payroll->taMzdy.Refresh();
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, m_klic));
    m_payroll->taMzdy.Edit();
    EXPECT_EQ(ComputePrumNemTable(*m_payroll, QDate(2008, 1, 1), QDate(2008, 1, 31)).Refusal.Code(),
              kRefusalAveragesUnsaved);
    EXPECT_EQ(ComputePrumVydelekTable(*m_payroll, QDate(2008, 1, 1), QDate(2008, 1, 31), -2).Refusal.Code(),
              kRefusalAveragesUnsaved);
    m_payroll->taMzdy.Cancel();
    EXPECT_FALSE(reports::ReportWorkDatabase().tableExists(kPrumVydelekTable));
}

PELORN_DATA_BOTH_ENGINES(PayrollAverages);

}  // namespace
}  // namespace pelorn::payroll::test
