// The creation of a payroll period's wages and the totals of concurrent
// employments.
#include "data/QBoUser.h"
#include "data/QGShippedRegisters.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageCreation.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace pelorn::payroll::test {
namespace {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;

TEST(PayrollWageCreationRules, WhoIsDueAndWhatIsValidInAPeriod)
{
    const QDate none;
    const struct {
        const char* what;
        QDate period, nastup, ukonceni;
        bool vyrazen, prehl, due;
    } cases[] = {
        {"entry on 15 March is due in March", {2008, 3, 1}, {2008, 3, 15}, none, false, false, true},
        {"and in every later month", {2008, 9, 1}, {2008, 3, 15}, none, false, false, true},
        {"but not in February", {2008, 2, 1}, {2008, 3, 15}, none, false, false, false},
        {"leaving on 10 May is due in May", {2008, 5, 1}, none, {2008, 5, 10}, false, false, true},
        {"but not in June", {2008, 6, 1}, none, {2008, 5, 10}, false, false, false},
        {"no dates: always", {1995, 1, 1}, none, none, false, false, true},
        {"an excluded employee never", {2008, 3, 1}, none, none, true, false, false},
        {"one only in the overviews never", {2008, 3, 1}, none, none, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsDueInPeriod(c.period, c.nastup, c.ukonceni, c.vyrazen, c.prehl), c.due);
    }
    // A deduction valid to 31 January goes into January, not February; one
    // without dates always.
    EXPECT_TRUE(IsValidOn({2008, 1, 1}, none, {2008, 1, 31}));
    EXPECT_FALSE(IsValidOn({2008, 2, 1}, none, {2008, 1, 31}));
    EXPECT_FALSE(IsValidOn({2008, 1, 1}, {2008, 1, 2}, none));
    EXPECT_TRUE(IsValidOn({2030, 7, 1}, none, none));

    const struct {
        int mesic, rok, nextMesic, nextRok;
    } periods[] = {{3, 2008, 4, 2008}, {12, 2008, 1, 2009}, {11, 2007, 12, 2007}};
    for (const auto& p : periods) {
        int mesic = p.mesic, rok = p.rok;
        IncMzOb(mesic, rok);
        EXPECT_EQ(mesic, p.nextMesic);
        EXPECT_EQ(rok, p.nextRok);
    }

    // Up to 2019 whatever the date; later, to the year after today's.
    const QDate in2008(2008, 3, 1), in2026(2026, 12, 17);
    const struct {
        const char *mesic, *rok;
        QDate today;
        bool ok;
    } entries[] = {{"3", "2008", in2008, true},   {"12", "2019", in2008, true},  {"1", "1991", in2008, true},
                   {"13", "2008", in2008, false}, {"0", "2008", in2008, false},  {"3", "1990", in2008, false},
                   {"3", "2020", in2008, false},  {"x", "2008", in2008, false},  {"3", "", in2008, false},
                   {"12", "2026", in2026, true},  {"1", "2027", in2026, true},   {"12", "2027", in2026, true},
                   {"1", "2028", in2026, false},  {"13", "2026", in2026, false}, {"3", "1990", in2026, false}};
    for (const auto& e : entries) {
        SCOPED_TRACE(std::string(e.mesic) + "." + e.rok + " on " + e.today.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(IsMzObEntryValid(QString::fromLatin1(e.mesic), QString::fromLatin1(e.rok), e.today), e.ok);
    }
}

// The message boxes of a test: each recorded and answered by Answer.
class TAnsweredBoxes : public TMsgBoxHandler {
public:
    explicit TAnsweredBoxes(int answer) : Answer(answer) { m_previous = SetMsgBoxHandler(this); }
    ~TAnsweredBoxes() override { SetMsgBoxHandler(m_previous); }
    TAnsweredBoxes(const TAnsweredBoxes&) = delete;
    TAnsweredBoxes& operator=(const TAnsweredBoxes&) = delete;
    int Show(const QString&, const QString& text, int) override
    {
        Texts << text;
        return Answer;
    }
    void BringToFront() override {}
    int Answer;
    QStringList Texts;

private:
    TMsgBoxHandler* m_previous = nullptr;
};

// A progress that goes on (until StopAfter employees) and keeps the failures.
class TRecordedProgress : public TMzCreateProgress {
public:
    bool Advance(int done, int) override { return StopAfter < 0 || done < StopAfter; }
    void Failed(const QString& message) override { Failures << message; }
    int StopAfter = -1;
    QStringList Failures;
};

// April 2008: NOV1 enters on 15 April with recurring items of every kind,
// NOV2 left on 10 March, O'BRIEN has no dates and one deduction, NOV3 is
// only in the overviews and NOV4 is excluded.
class PayrollWageCreation : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"DatumNastupu"_s, u"HodTarif"_s, u"PrumVydelek"_s},
               {QDate(2008, 4, 15), 120.0, 150.5});
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"DatumUkonceni"_s}, {QDate(2008, 3, 10)});
        const QStringList zamest{u"Prac"_s, u"Prijmeni"_s, u"Odvod"_s, u"PrehlOSSZ"_s, u"Vyrazen"_s};
        Insert(u"MZAMEST.DB"_s, zamest, {u"NOV3"_s, u"Třetí"_s, u"HPP"_s, true, false});
        Insert(u"MZAMEST.DB"_s, zamest, {u"NOV4"_s, u"Čtvrtý"_s, u"HPP"_s, false, true});

        const QStringList opsr{u"Klic"_s,   u"Prac"_s,       u"Nazev"_s,     u"Castka"_s,
                               u"VarSym"_s, u"PlatnostOd"_s, u"PlatnostDo"_s};
        Insert(u"MOPSR.DB"_s, opsr, {1, u"NOV1"_s, u"Spoření"_s, 500.0, u"123"_s, QVariant(), QDate(2008, 4, 30)});
        Insert(u"MOPSR.DB"_s, opsr, {2, u"NOV1"_s, u"Skončená"_s, 900.0, u"1"_s, QVariant(), QDate(2008, 3, 31)});
        Insert(u"MOPSR.DB"_s, opsr, {3, u"NOV1"_s, u"Výživné"_s, 1500.0, u"777"_s, QVariant(), QVariant()});
        Insert(u"MOPSR.DB"_s, opsr, {4, u"O'BRIEN"_s, u"Pojištění"_s, 250.0, QVariant(), QVariant(), QVariant()});

        const QStringList nezdc{u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s};
        Insert(u"MOPNEZDC.DB"_s, nezdc, {1, u"NOV1"_s, 2008, u"Z"_s, u"Poplatník"_s, 2070.0});
        Insert(u"MOPNEZDC.DB"_s, nezdc, {2, u"NOV1"_s, 2008, u"S"_s, u"Student"_s, 0.0});
        Insert(u"MOPNEZDC.DB"_s, nezdc, {3, u"NOV1"_s, 2007, u"D"_s, u"Dítě 2007"_s, 500.0});

        const QStringList sloz{u"Klic"_s,       u"Prac"_s,  u"Skladba"_s, u"DruhSkladby"_s,
                               u"TypSkladby"_s, u"Nazev"_s, u"Sazba"_s,   u"Stredisko"_s};
        Insert(u"MOPSLOZ.DB"_s, sloz, {1, u"NOV1"_s, u"NEM"_s, u"A"_s, u"N"_s, u"Nemoc"_s, 100.0, u"S1"_s});
        Insert(u"MOPSLOZ.DB"_s, sloz, {2, u"NOV1"_s, u"JD"_s, u"D"_s, QVariant(), u"Jiné dávky"_s, 300.0, u"S1"_s});
        Insert(u"MOPSLOZ.DB"_s, sloz, {3, u"NOV1"_s, u"NOC"_s, u"P"_s, u"P"_s, u"Noc"_s, 10.0, u"S1"_s});
        Insert(u"MOPSLOZ.DB"_s, sloz, {4, u"NOV1"_s, u"DOV"_s, u"N"_s, u"D"_s, u"Dovolená"_s, 0.0, u"S1"_s});
        Insert(u"MOPSLOZ.DB"_s, sloz, {5, u"NOV1"_s, u"JN"_s, u"N"_s, u"O"_s, u"Jiná náhrada"_s, 0.0, u"S1"_s});
        Insert(u"MOPSLOZ.DB"_s, sloz, {6, u"NOV1"_s, u"PREM"_s, u"S"_s, u"P"_s, u"Prémie"_s, 20.0, u"S1"_s});
        Insert(u"MOPSLOZ.DB"_s, sloz, {7, u"NOV1"_s, u"ODM"_s, u"S"_s, u"C"_s, u"Odměny"_s, 1000.0, u"S1"_s});
        Insert(u"MOPSLOZ.DB"_s, sloz, {8, u"NOV1"_s, u"XX"_s, u"X"_s, u"C"_s, u"Neznámý druh"_s, 5.0, u"S1"_s});
        // The key generators continue after the rows written here.
        ReopenPayroll();
    }

    int WageOf(const QString& prac, int rok, int mesic)
    {
        return Scalar(
                   u"select %1 from %2 where %3 = ? and %4 = ? and %5 = ?"_s.arg(
                       db::quoteIdentifier(u"Klic"_s), m_shared->requireTable(u"MMZDY.DB"_s),
                       db::quoteIdentifier(u"Prac"_s), db::quoteIdentifier(u"Rok"_s), db::quoteIdentifier(u"Mesic"_s)),
                   {prac, rok, mesic})
            .toInt();
    }
    QVariant Field(const QString& table, const QString& field, const QString& where, const QVariantList& values)
    {
        return Scalar(
            u"select %1 from %2 where %3"_s.arg(db::quoteIdentifier(field), m_shared->requireTable(table), where),
            values);
    }
    int Wages(int rok, int mesic) { return CountRows(u"MMZDY.DB"_s, u"\"Rok\" = ? and \"Mesic\" = ?"_s, {rok, mesic}); }
    int DetailRows()
    {
        int n = 0;
        for (const char* t :
             {"MSRAZKY.DB", "MNEZDC.DB", "MNEODPR.DB", "MDAVKY.DB", "MPRIPL.DB", "MNAHR.DB", "MSLOZKY.DB"})
            n += CountRows(QString::fromLatin1(t));
        return n;
    }
    static QString ByWage() { return u"\"KlicMzdy\" = ?"_s; }
};

TEST_P(PayrollWageCreation, APeriodGetsOneWagePerEmployeeDueWithItsRecurringItemsDefaultsAndTotals)
{
    TRecordedProgress progress;
    EXPECT_EQ(CreateMesMzdy(*m_payroll, 2008, 4, progress), 2);
    EXPECT_TRUE(progress.Failures.isEmpty()) << progress.Failures.join(u'\n').toStdString();
    EXPECT_EQ(Wages(2008, 4), 2);
    for (const char* notDue : {"NOV2", "NOV3", "NOV4"})
        EXPECT_EQ(WageOf(QString::fromLatin1(notDue), 2008, 4), 0) << notDue;

    const int w = WageOf(u"NOV1"_s, 2008, 4);
    ASSERT_GT(w, 0);
    // Deductions valid on 1 April: the one to 30 April and the open one.
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, ByWage(), {w}), 2);
    EXPECT_EQ(Field(u"MSRAZKY.DB"_s, u"VarSym"_s, u"\"KlicMzdy\" = ? and \"Castka\" = ?"_s, {w, 1500.0}).toString(),
              u"777"_s);
    // Tax reliefs of 2008 with an amount.
    EXPECT_EQ(CountRows(u"MNEZDC.DB"_s, ByWage(), {w}), 1);
    EXPECT_DOUBLE_EQ(Field(u"MNEZDC.DB"_s, u"Castka"_s, ByWage(), {w}).toDouble(), 2070.0);
    // Components by kind; the unknown kind nowhere.
    EXPECT_DOUBLE_EQ(Field(u"MNEODPR.DB"_s, u"Castka"_s, ByWage(), {w}).toDouble(), 100.0);
    EXPECT_EQ(Field(u"MNEODPR.DB"_s, u"TypSkladby"_s, ByWage(), {w}).toString(), u"N"_s);
    EXPECT_DOUBLE_EQ(Field(u"MDAVKY.DB"_s, u"Castka"_s, ByWage(), {w}).toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(Field(u"MPRIPL.DB"_s, u"PrumVydelek"_s, ByWage(), {w}).toDouble(), 150.5);
    EXPECT_DOUBLE_EQ(Field(u"MPRIPL.DB"_s, u"Sazba"_s, ByWage(), {w}).toDouble(), 10.0);
    EXPECT_EQ(CountRows(u"MNAHR.DB"_s, ByWage(), {w}), 2);
    EXPECT_EQ(CountRows(u"MNAHR.DB"_s, u"\"KlicMzdy\" = ? and \"Prac\" = ? and \"Rok\" = ?"_s, {w, u"NOV1"_s, 2008}),
              2);
    EXPECT_TRUE(
        Field(u"MNAHR.DB"_s, u"VlivNaOdpracD"_s, u"\"KlicMzdy\" = ? and \"TypSkladby\" = ?"_s, {w, u"D"_s}).toBool());
    EXPECT_FALSE(
        Field(u"MNAHR.DB"_s, u"VlivNaOdpracD"_s, u"\"KlicMzdy\" = ? and \"TypSkladby\" = ?"_s, {w, u"O"_s}).toBool());
    EXPECT_DOUBLE_EQ(
        Field(u"MSLOZKY.DB"_s, u"Sazba"_s, u"\"KlicMzdy\" = ? and \"TypSkladby\" = ?"_s, {w, u"P"_s}).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(
        Field(u"MSLOZKY.DB"_s, u"Celkem"_s, u"\"KlicMzdy\" = ? and \"TypSkladby\" = ?"_s, {w, u"C"_s}).toDouble(),
        1000.0);
    EXPECT_EQ(CountRows(u"MSLOZKY.DB"_s, ByWage(), {w}), 2);
    EXPECT_EQ(CountRows(u"MSLOZKY.DB"_s, u"\"Stredisko\" = ?"_s, {u"S1"_s}), 2);

    // The wage: its period, the employee's values and the totals of its rows.
    const QString byKey = u"\"Klic\" = ?"_s;
    EXPECT_EQ(Field(u"MMZDY.DB"_s, u"MzOb"_s, byKey, {w}).toDate(), QDate(2008, 4, 1));
    EXPECT_EQ(Field(u"MMZDY.DB"_s, u"Prijmeni"_s, byKey, {w}).toString(), u"Novák"_s);
    EXPECT_EQ(Field(u"MMZDY.DB"_s, u"Pojistovna"_s, byKey, {w}).toString(), u"VZP"_s);
    EXPECT_EQ(Field(u"MMZDY.DB"_s, u"Odvod"_s, byKey, {w}).toString(), u"HPP"_s);
    EXPECT_DOUBLE_EQ(Field(u"MMZDY.DB"_s, u"HodTarif"_s, byKey, {w}).toDouble(), 120.0);
    const struct {
        const char16_t* field;
        double value;
    } totals[] = {{u"Srazky", 2000}, {u"DanSleva", 2070}, {u"Neodpr", 100}, {u"Davky", 300}, {u"Slozky", 1000}};
    for (const auto& t : totals)
        EXPECT_DOUBLE_EQ(Field(u"MMZDY.DB"_s, QString::fromUtf16(t.field), byKey, {w}).toDouble(), t.value)
            << QString::fromUtf16(t.field).toStdString();

    // A personal number with an apostrophe is a bound value like any other.
    const int obrien = WageOf(u"O'BRIEN"_s, 2008, 4);
    ASSERT_GT(obrien, 0);
    EXPECT_DOUBLE_EQ(Field(u"MMZDY.DB"_s, u"Srazky"_s, byKey, {obrien}).toDouble(), 250.0);

    // Both stand marked in the wages table.
    EXPECT_EQ(m_payroll->taMzdy.MarkedRows().Count(), 2);

    // A second run creates nothing and leaves every row as it is.
    const int rows = DetailRows();
    TRecordedProgress again;
    EXPECT_EQ(CreateMesMzdy(*m_payroll, 2008, 4, again), 0);
    EXPECT_EQ(Wages(2008, 4), 2);
    EXPECT_EQ(DetailRows(), rows);
}

TEST_P(PayrollWageCreation, AnEmployeeWithAWageOfThePeriodGetsNoSecondOne)
{
    // March: NOV1 and NOV2 have their wages (NOV1 made due for it).
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"DatumNastupu"_s}, {QDate(2008, 1, 1)});
    TRecordedProgress progress;
    EXPECT_EQ(CreateMesMzdy(*m_payroll, 2008, 3, progress), 1);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Rok\" = ? and \"Mesic\" = ? and \"Prac\" = ?"_s, {2008, 3, u"NOV1"_s}), 1);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Rok\" = ? and \"Mesic\" = ? and \"Prac\" = ?"_s, {2008, 3, u"NOV2"_s}), 1);
    EXPECT_GT(WageOf(u"O'BRIEN"_s, 2008, 3), 0);
}

// The look-ups by personal number search the case-blind index but select
// the exact number: a wage of "nov1" neither stops NOV1's wage nor counts in
// its yearly bases.
TEST_P(PayrollWageCreation, AWageOfANumberDifferingInCaseIsAnotherEmployees)
{
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"DatumNastupu"_s}, {QDate(2008, 1, 1)});
    Insert(u"MMZDY.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"ZaklZP"_s}, {900, u"nov1"_s, 2008, 5, 1000.0});
    TRecordedProgress progress;
    CreateMesMzdy(*m_payroll, 2008, 5, progress);
    ASSERT_TRUE(progress.Failures.isEmpty()) << progress.Failures.join(u'\n').toStdString();
    EXPECT_GT(WageOf(u"NOV1"_s, 2008, 5), 0);
    EXPECT_DOUBLE_EQ(SumZaklZPRok(*m_shared, u"nov1"_s, 2008), 1000);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Prac\" = ? and \"Rok\" = ? and \"Mesic\" = ?"_s, {u"NOV1"_s, 2008, 5}), 1);
}

TEST_P(PayrollWageCreation, AFailedWageLeavesNothingOfItAndTheRunGoesOn)
{
    const int rows = DetailRows();
    TMzCreateRun run(*m_payroll, 2008, 4);
    int failedKey = 0;
    run.AfterDetails = [&failedKey](const QString& prac, int klic) {
        if (prac == u"NOV1"_s) {
            failedKey = klic;
            throw std::runtime_error("zkušební chyba");
        }
    };
    QStringList errors;
    QString error;
    while (run.Step(error))
        if (!error.isEmpty())
            errors << error;
    run.Finish();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(u"Nastala chyba: \n"_s)) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(u"zkušební chyba"_s));
    EXPECT_EQ(run.State().Pocet, 1);
    EXPECT_EQ(WageOf(u"NOV1"_s, 2008, 4), 0);
    ASSERT_GT(failedKey, 0);
    // Nothing NOV1's wage copied stays (its key, given back, went to the next wage).
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, u"\"VarSym\" = ?"_s, {u"777"_s}), 0);
    EXPECT_EQ(CountRows(u"MNEZDC.DB"_s), 0);
    EXPECT_EQ(CountRows(u"MSLOZKY.DB"_s, u"\"Stredisko\" = ?"_s, {u"S1"_s}), 0);
    // O'BRIEN's wage and its one deduction only.
    const int obrien = WageOf(u"O'BRIEN"_s, 2008, 4);
    EXPECT_GT(obrien, 0);
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, ByWage(), {obrien}), 1);
    EXPECT_EQ(DetailRows(), rows + 1);
    EXPECT_EQ(m_payroll->taMzdy.MarkedRows().Count(), 1);
}

TEST_P(PayrollWageCreation, ACancelKeepsTheWagesCreatedBeforeIt)
{
    // NOV1 is the first employee in order and due.
    TRecordedProgress progress;
    progress.StopAfter = 1;
    EXPECT_EQ(CreateMesMzdy(*m_payroll, 2008, 4, progress), 1);
    EXPECT_GT(WageOf(u"NOV1"_s, 2008, 4), 0);
    EXPECT_EQ(WageOf(u"O'BRIEN"_s, 2008, 4), 0);
}

TEST_P(PayrollWageCreation, ThePreChecksNameWhatStopsTheRun)
{
    EXPECT_FALSE(CanCreateMesMzdy(*m_payroll));
    m_payroll->taZa2OpSr.Append();
    const dataset::TRefusal unsaved = CanCreateMesMzdy(*m_payroll);
    m_payroll->taZa2OpSr.Cancel();
    EXPECT_EQ(unsaved.Code(), kRefusalUnsavedRecord);
    EXPECT_EQ(unsaved.Message(),
              u"Tabulka Opakované srážky obsahuje neuložený záznam.\nUložte rozpracovaný záznam a "
              "potom spusťte funkci znovu."_s);
    // A month without working days in the planning calendar is told (the
    // fund of each wage would be 0); one with them is not.
    const dataset::TRefusal noFund = CheckPlanKalMzOb(*m_payroll, 2008, 4);
    EXPECT_EQ(noFund.Code(), kRefusalPlanKalMissing);
    EXPECT_EQ(noFund.Kind(), dataset::TRefusalKind::Confirm);
    EXPECT_TRUE(noFund.Message().contains(u"měsíce 4.2008"_s)) << noFund.Message().toStdString();
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s},
           {2008, 4, 30.0, 22.0, 0.0});
    EXPECT_FALSE(CheckPlanKalMzOb(*m_payroll, 2008, 4));
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MZAMEST.DB"_s)));
    EXPECT_EQ(CanCreateMesMzdy(*m_payroll).Code(), kRefusalNoEmployees);
}

// A user without the right to add wages creates none: each due employee
// reports the missing right and nothing is written.
TEST_P(PayrollWageCreation, WithoutTheRightToAddWagesNothingIsCreated)
{
    const int rows = DetailRows();
    for (int right : {data::RightFull, data::RightEditAll, data::RightEditOwn, data::RightAppend})
        data::CurrentUser->SetRight(data::FirmaAll, m_payroll->AccessEntity(m_payroll->taMzdy), false, right);
    TRecordedProgress progress;
    EXPECT_EQ(CreateMesMzdy(*m_payroll, 2008, 4, progress), 0);
    ASSERT_EQ(progress.Failures.size(), 2);
    EXPECT_TRUE(progress.Failures.first().startsWith(u"Nastala chyba: \nNemáte přístupové oprávnění"_s))
        << progress.Failures.first().toStdString();
    EXPECT_TRUE(progress.Failures.first().contains(u"Měsíční mzdy"_s));
    EXPECT_EQ(Wages(2008, 4), 0);
    EXPECT_EQ(DetailRows(), rows);
}

// Two stations at once: an employee whose record another station holds is
// left to it (an error for that one), and a wage another station stored
// after the run began is found in the unit, so no employee gets two.
TEST_P(PayrollWageCreation, TwoStationsCreatingThePeriodGiveEveryEmployeeOneWage)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> other = OtherStation();
    db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
    m_payroll->taZamest.SetRecordLocks(&mine);
    const QString zamest = m_shared->requireTable(u"MZAMEST.DB"_s);
    theirs.acquire(zamest, u"NOV1"_s);

    TMzCreateRun run(*m_payroll, 2008, 4);
    // The other station stores O'BRIEN's wage once this run has begun.
    other->exec(db::SqlBuilder::insert(other->requireTable(u"MMZDY.DB"_s), {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s},
                                       {900, u"O'BRIEN"_s, 2008, 4}));
    QStringList errors;
    QString error;
    while (run.Step(error))
        if (!error.isEmpty())
            errors << error;
    run.Finish();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(u"Svoboda"_s)) << errors.first().toStdString();
    EXPECT_EQ(run.State().Pocet, 0);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Prac\" = ? and \"Rok\" = 2008 and \"Mesic\" = 4"_s, {u"O'BRIEN"_s}), 1);
    EXPECT_EQ(WageOf(u"NOV1"_s, 2008, 4), 0);
    EXPECT_FALSE(mine.holds(zamest, u"O'BRIEN"_s));

    // Once the other station lets go, NOV1 gets exactly one.
    theirs.release(zamest, u"NOV1"_s);
    TRecordedProgress progress;
    EXPECT_EQ(CreateMesMzdy(*m_payroll, 2008, 4, progress), 1);
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Prac\" = ? and \"Rok\" = 2008 and \"Mesic\" = 4"_s, {u"NOV1"_s}), 1);
    EXPECT_FALSE(mine.holds(zamest, u"NOV1"_s));
    m_payroll->taZamest.SetRecordLocks(nullptr);
}

// A wage entered by hand: the employee's recurring items copied into it
// while it is being inserted, its totals kept in its edit buffer; and the
// deductions of its period copied anew when its month changes.
TEST_P(PayrollWageCreation, ANewWageEnteredByHandTakesTheRecurringItems)
{
    TFTable& w = m_payroll->taMzdy;
    w.Append();
    w.FieldByName(u"Klic"_s)->SetValueQuietly(50);
    w.FieldByName(u"Prac"_s)->SetValueQuietly(u"NOV1"_s);
    w.FieldByName(u"Rok"_s)->SetValueQuietly(2008);
    w.FieldByName(u"Mesic"_s)->SetValueQuietly(4);
    CopyOpakovaneToMzda(*m_payroll, u"NOV1"_s, 2008, 4, 50);
    EXPECT_EQ(w.State(), TDataSetState::dsInsert);
    EXPECT_EQ(WageOf(u"NOV1"_s, 2008, 4), 0);
    EXPECT_DOUBLE_EQ(w.FieldByName(u"Srazky"_s)->AsFloat(), 2000);
    EXPECT_DOUBLE_EQ(w.FieldByName(u"DanSleva"_s)->AsFloat(), 2070);
    EXPECT_DOUBLE_EQ(w.FieldByName(u"Slozky"_s)->AsFloat(), 1000);
    EXPECT_EQ(CountRows(u"MNAHR.DB"_s, ByWage(), {50}), 2);

    // May: the deduction that ended in April is no longer copied.
    Update(u"MOPSR.DB"_s, {u"Klic"_s}, {3}, {u"PlatnostDo"_s}, {QDate(2008, 4, 30)});
    w.FieldByName(u"Mesic"_s)->SetAsInteger(5);
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, ByWage(), {50}), 0);
    EXPECT_DOUBLE_EQ(w.FieldByName(u"Srazky"_s)->AsFloat(), 0);
    w.FieldByName(u"Mesic"_s)->SetAsInteger(4);
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, ByWage(), {50}), 2);
    EXPECT_DOUBLE_EQ(w.FieldByName(u"Srazky"_s)->AsFloat(), 2000);
    w.Cancel();
}

PELORN_DATA_BOTH_ENGINES(PayrollWageCreation);

// The same period with the shipped yearly parameters and an April of 22
// working days: O'BRIEN has a salary of 20 000 for 40 hours a week with
// the declaration and the taxpayer's credit; NOV1 an hourly wage.
class PayrollWageCreationComputed : public PayrollWageCreation {
protected:
    void SetUp() override
    {
        PayrollWageCreation::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
        Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s},
               {2008, 4, 30.0, 22.0, 0.0});
        const QStringList week{u"TydUvazHod"_s, u"TydUvazDnu"_s};
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, week, {40.0, 5.0});
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"O'BRIEN"_s}, week + QStringList{u"MesTarif"_s, u"Prohlaseni"_s},
               {40.0, 5.0, 20000.0, true});
        Insert(u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s},
               {4, u"O'BRIEN"_s, 2008, u"Z"_s, u"Poplatník"_s, 2070.0});
    }
    QVariant Stored(int klic, const QString& field) { return Field(u"MMZDY.DB"_s, field, u"\"Klic\" = ?"_s, {klic}); }
};

// A created wage is computed: its figures follow their proposals and its
// results are stored, the same that the module stores when the wage is
// saved again; the employee's bases of the year count it.
TEST_P(PayrollWageCreationComputed, ACreatedWageHoldsTheResultsTheModuleStoresForIt)
{
    TRecordedProgress progress;
    ASSERT_EQ(CreateMesMzdy(*m_payroll, 2008, 4, progress), 2);
    ASSERT_TRUE(progress.Failures.isEmpty()) << progress.Failures.join(u'\n').toStdString();
    const int obrien = WageOf(u"O'BRIEN"_s, 2008, 4);
    ASSERT_GT(obrien, 0);
    // 20 000 for 22 days of 8 hours; base 27 000, tax 4 050 less 2 070;
    // the deduction of 250 off the pay-out.
    const struct {
        const char16_t* field;
        double value;
    } golden[] = {{u"DnyVMes", 22},      {u"HodVMes", 176},   {u"OdpracovaneH", 176}, {u"MesicniMzdaH", 176},
                  {u"HrubaMzda", 20000}, {u"ZaklZP", 20000},  {u"ZPZa", 900},         {u"ZaklSP", 20000},
                  {u"SPZa", 1600},       {u"ZaklDan", 27000}, {u"Dan", 1980},         {u"CistaMzda", 15520},
                  {u"Dobirka", 15270}};
    for (const auto& g : golden)
        EXPECT_DOUBLE_EQ(Stored(obrien, QString::fromUtf16(g.field)).toDouble(), g.value)
            << QString::fromUtf16(g.field).toStdString();
    EXPECT_EQ(Stored(obrien, u"TypDan"_s).toString(), u"Z"_s);
    EXPECT_DOUBLE_EQ(
        Field(u"MROCVZ.DB"_s, u"ZaklZP"_s, u"\"Prac\" = ? and \"Rok\" = ?"_s, {u"O'BRIEN"_s, 2008}).toDouble(), 20000);

    // Saved again through the module, neither wage changes.
    const QStringList results{u"OdpracovaneD"_s, u"OdpracovaneH"_s, u"HodinovaMzdaH"_s, u"MesicniMzdaH"_s,
                              u"ZaklZP"_s,       u"ZPZa"_s,         u"ZaklSP"_s,        u"SPZa"_s,
                              u"Dan"_s,          u"TypDan"_s,       u"NVZa"_s,          u"HrubaMzda"_s,
                              u"ZaklDan"_s,      u"CistaMzda"_s,    u"FillDbl1"_s,      u"FillDbl2"_s,
                              u"Dluh"_s,         u"Dobirka"_s,      u"ZaklDanSn"_s,     u"MzOb"_s};
    for (const int klic : {obrien, WageOf(u"NOV1"_s, 2008, 4)}) {
        SCOPED_TRACE(klic);
        QVariantList created;
        for (const QString& f : results)
            created << Stored(klic, f);
        TFTable& w = m_payroll->taMzdy;
        w.Refresh();
        ASSERT_TRUE(w.Locate(u"Klic"_s, klic));
        w.Edit();
        w.Post();
        for (int i = 0; i < results.size(); ++i)
            EXPECT_EQ(Stored(klic, results.at(i)).toString(), created.at(i).toString()) << results.at(i).toStdString();
    }
}

PELORN_DATA_BOTH_ENGINES(PayrollWageCreationComputed);

// --- concurrent employments ---------------------------------------------------------------------

// NOV1's February wage (1) is the main one; wage 10 is the wage of NOV1's
// concurrent employment in February.
class PayrollSoubeh : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddWage(10, u"NOV1"_s, 2008, 2, 0);
        m_payroll->taMzdy.Refresh();
    }
    void EditSecondary(int link, double hruba)
    {
        TFTable& w = m_payroll->taMzdy;
        ASSERT_TRUE(w.Locate(u"Klic"_s, 10));
        w.Edit();
        w.FieldByName(u"PPSKlicMzdy"_s)->SetValue(link);
        w.FieldByName(u"HrubaMzda"_s)->SetValue(hruba);
        w.FieldByName(u"ZaklZP"_s)->SetValue(hruba);
        w.FieldByName(u"ZPZa"_s)->SetValue(hruba * 0.045);
        w.FieldByName(u"ZaklSP"_s)->SetValue(hruba);
        w.FieldByName(u"SPZa"_s)->SetValue(hruba * 0.08);
    }
    // The PPS totals of the wage: gross wage, health base, premium.
    std::vector<double> Pps(int klic)
    {
        std::vector<double> out;
        for (const char* f : {"PPSHrubaMzda", "PPSZaklZP", "PPSZPZa", "PPSZaklSP", "PPSSPZa"})
            out.push_back(Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(QString::fromLatin1(f)),
                                                                         m_shared->requireTable(u"MMZDY.DB"_s),
                                                                         db::quoteIdentifier(u"Klic"_s)),
                                 {klic})
                              .toDouble());
        return out;
    }
    static std::vector<double> Of(double hruba) { return {hruba, hruba, hruba * 0.045, hruba, hruba * 0.08}; }
    static std::vector<double> Zero() { return {0, 0, 0, 0, 0}; }
};

TEST_P(PayrollSoubeh, TheSecondaryWagesShareMovesWithItsSavesAndItsDelete)
{
    const struct {
        const char* what;
        int link;
        double hruba;
        std::vector<double> main1, main3;
    } steps[] = {
        {"linked to wage 1", 1, 5000, Of(5000), Zero()},
        {"a new amount replaces the old one", 1, 6000, Of(6000), Zero()},
        {"moved to wage 3: off the old main wage, onto the new one", 3, 6000, Zero(), Of(6000)},
        {"no link: off again", 0, 6000, Zero(), Zero()},
        {"linked again", 3, 4000, Zero(), Of(4000)},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EditSecondary(s.link, s.hruba);
        PostWithoutEvents(m_payroll->taMzdy);
        EXPECT_EQ(Pps(1), s.main1);
        EXPECT_EQ(Pps(3), s.main3);
    }
    // The wage's delete takes its share off (its own question answered).
    m_payroll->SetConfirmWageDelete(false);
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, 10));
    DeleteWithoutConfirmation(m_payroll->taMzdy);
    EXPECT_EQ(Pps(3), Zero());
}

// Another station writes the main wage: the question whether to store the
// wage without its share; No leaves everything as it was with the wage in
// edit, Yes stores the wage alone with the warning to run maintenance.
TEST_P(PayrollSoubeh, AMainWageAnotherStationHoldsAsksWhetherToStoreAlone)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> other = OtherStation();
    db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
    m_payroll->taMzdy.SetRecordLocks(&mine);
    theirs.acquire(m_shared->requireTable(u"MMZDY.DB"_s), u"1"_s);
    const auto stored = [this](const char* field) {
        return Scalar(u"select %1 from %2 where %3 = 10"_s.arg(db::quoteIdentifier(QString::fromLatin1(field)),
                                                               m_shared->requireTable(u"MMZDY.DB"_s),
                                                               db::quoteIdentifier(u"Klic"_s)))
            .toDouble();
    };

    EditSecondary(1, 5000);
    {
        TAnsweredBoxes no(IDNO);
        EXPECT_THROW(PostWithoutEvents(m_payroll->taMzdy), dataset::EAbort);
        ASSERT_EQ(no.Texts.size(), 1);
        EXPECT_TRUE(
            no.Texts.first().startsWith(u"Nelze aktualizovat údaje v tabulce Měsíční mzdy. Záznam uzamčen "
                                        "uživatelem Svoboda"_s))
            << no.Texts.first().toStdString();
        EXPECT_TRUE(no.Texts.first().contains(u"Chcete přesto uložit záznam?"_s));
    }
    EXPECT_EQ(m_payroll->taMzdy.State(), TDataSetState::dsEdit);
    EXPECT_EQ(m_payroll->taMzdy.FieldByName(u"HrubaMzda"_s)->AsFloat(), 5000.0);
    EXPECT_DOUBLE_EQ(stored("PPSKlicMzdy"), 0.0);
    EXPECT_DOUBLE_EQ(stored("HrubaMzda"), 0.0);
    {
        TAnsweredBoxes yes(IDYES);
        PostWithoutEvents(m_payroll->taMzdy);
        ASSERT_EQ(yes.Texts.size(), 2);
        EXPECT_TRUE(yes.Texts.at(1).startsWith(u"Nebyla provedena aktualizace souvisejících tabulek!"_s));
    }
    EXPECT_EQ(m_payroll->taMzdy.State(), TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(stored("HrubaMzda"), 5000.0);
    EXPECT_DOUBLE_EQ(stored("PPSKlicMzdy"), 1.0);
    EXPECT_EQ(Pps(1), Zero());
    m_payroll->taMzdy.SetRecordLocks(nullptr);
}

PELORN_DATA_BOTH_ENGINES(PayrollSoubeh);

}  // namespace
}  // namespace pelorn::payroll::test
