// What the monthly wages window asks of the payroll data module: how full
// each detail table of the wage is, how the list marks a wage, whether the
// wages of a period may be created, the link of a concurrent employment,
// the lock of one wage and the report files of the official forms.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

// The tests change rows straight in the database and read them back through the module's open
// datasets, so a dataset shows such a change only after a refresh. The helpers below take care of
// that, while Locked goes round the datasets. The fixture's wages 1 and 2 share one period, and
// wages 3 and 4 share March 2008.
class PayrollWageWindow : public PayrollFilledTest {
protected:
    TFTable& Mzdy() { return m_payroll->taMzdy; }
    // The refresh comes first so that the row found carries values written behind the dataset's
    // back. A failed ASSERT only leaves this helper, not the calling test, and needs the void
    // return type.
    void GoToWage(int klic)
    {
        Mzdy().Refresh();
        ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, klic));
    }
    // Needed when rows of detail tables were added or deleted by SQL, since GoToWage refreshes the
    // wages alone. Closed tables are passed over, and so is a table in edit or insert, whose
    // pending record is left alone.
    void RefreshAll()
    {
        for (TFTable* t : m_payroll->Tables())
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
    }
    // The keys of the wages the main-wage query of the wage finds.
    QList<int> Candidates(int klic, const QString& ppsPrac)
    {
        // The period handed to the query is read from the current row, so the cursor must stand on
        // the wage first.
        GoToWage(klic);
        const TdmM::TMainWageQuery query = m_payroll->MainWageCandidates(
            Mzdy().FieldByName(u"Rok"_s)->AsInteger(), Mzdy().FieldByName(u"Mesic"_s)->AsInteger(), klic, ppsPrac);
        dataset::TQuery q(&m_payroll->SharedDb());
        q.SetSQL(query.Sql);
        // Values are bound by name and not pasted into the SQL text, so the statement runs here
        // with the parameters the module supplies.
        for (auto it = query.Params.cbegin(); it != query.Params.cend(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.Open();
        QList<int> keys;
        for (q.First(); !q.Eof(); q.Next())
            keys << q.FieldByName(u"Klic"_s)->AsInteger();
        // Sorted so that the expected lists do not depend on the order in which an engine returns
        // the rows.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    bool Locked(int klic)
    {
        // Reads the stored flag from the database, so it shows what was really written even when
        // the dataset is stale.
        return Scalar(u"select \"Ukonceno\" from "_s + db::quoteIdentifier(m_shared->requireTable(u"MMZDY.DB"_s)) +
                          u" where \"Klic\" = ?"_s,
                      {klic})
            .toBool();
    }
};

// The lower tabs' images follow the rows and the wage's stored total of
// each detail table: none, rows whose total is 0, a total above 0.
TEST_P(PayrollWageWindow, EachDetailTableTellsWhetherItHasRowsAndAnAmount)
{
    using F = TdmM::TWageDetailFill;
    struct Case {
        const char* table;
        // A pointer to member, because the case names a table of the module without needing an
        // instance; the loop resolves it against m_payroll.
        TFTable TdmM::*detail;
        const char* total;
    };
    // MNEZDC.DB stands here three times because three totals of the wage belong to it, and any one
    // of them above 0 must be enough for Amount.
    const Case cases[] = {
        {"MVYKAZ.DB", &TdmM::taMz2Vykaz, "UkolovaMzda"}, {"MPRIPL.DB", &TdmM::taMz2Pripl, "Priplatky"},
        {"MNAHR.DB", &TdmM::taMz2Nahr, "Nahrady"},       {"MSLOZKY.DB", &TdmM::taMz2Slozky, "Slozky"},
        {"MNEZDC.DB", &TdmM::taMz2NezdC, "NezdCastky"},  {"MNEZDC.DB", &TdmM::taMz2NezdC, "DanZvyh"},
        {"MNEZDC.DB", &TdmM::taMz2NezdC, "DanSleva"},    {"MSRAZKY.DB", &TdmM::taMz2Srazky, "Srazky"},
        {"MNEODPR.DB", &TdmM::taMz2Neodpr, "Neodpr"},    {"MDAVKY.DB", &TdmM::taMz2Davky, "Davky"},
    };
    AddWage(20, u"O'BRIEN"_s, 2008, 4, 15000);
    // Raised before each use, so the ten cases add detail rows 901 to 910 and no key repeats, not
    // even for the three rows of MNEZDC.DB (905 to 907).
    int klic = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.total);
        TFTable& detail = m_payroll.get()->*c.detail;
        // The second and third MNEZDC.DB cases would otherwise find the row of the case before and
        // report Rows where None is expected.
        m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(QString::fromLatin1(c.table))) +
                       u" where \"KlicMzdy\" = 20"_s);
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {20}, {QString::fromLatin1(c.total)}, {0.0});
        RefreshAll();
        GoToWage(20);
        EXPECT_EQ(m_payroll->WageDetailFill(detail), F::None);
        AddWageDetail(QString::fromLatin1(c.table), ++klic, 20, u"O'BRIEN"_s);
        RefreshAll();
        GoToWage(20);
        EXPECT_EQ(m_payroll->WageDetailFill(detail), F::Rows);
        // Half a hundredth rounds to nothing.
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {20}, {QString::fromLatin1(c.total)}, {0.004});
        // Only the wage's total has changed, so refreshing the wages is enough here; the detail
        // rows are already loaded.
        GoToWage(20);
        EXPECT_EQ(m_payroll->WageDetailFill(detail), F::Rows);
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {20}, {QString::fromLatin1(c.total)}, {120.5});
        GoToWage(20);
        EXPECT_EQ(m_payroll->WageDetailFill(detail), F::Amount);
        // Back to 0 for the next case: a NezdCastky left at 120.5 would turn the Rows expected for
        // DanZvyh, over the same detail table, into Amount.
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {20}, {QString::fromLatin1(c.total)}, {0.0});
    }
}

TEST_P(PayrollWageWindow, TheListMarksLockedAndConcurrentWages)
{
    using M = TdmM::TWageListMark;
    struct Case {
        bool ukonceno;
        int ppsKlic;
        double ppsHruba;
        bool inserting;
        M mark;
    };
    // The cases also fix the precedence: a locked wage that is linked to wage 4 is marked Locked,
    // not Secondary, and a row being inserted gets no mark even with the lock flag set.
    const Case cases[] = {
        {false, 0, 0.0, false, M::None},      {true, 0, 0.0, false, M::Locked},   {true, 0, 0.0, true, M::None},
        {false, 4, 0.0, false, M::Secondary}, {false, 0, 5000.0, false, M::Main}, {true, 4, 0.0, false, M::Locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mark));
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"Ukonceno"_s, u"PPSKlicMzdy"_s, u"PPSHrubaMzda"_s},
               {c.ukonceno, c.ppsKlic, c.ppsHruba});
        GoToWage(3);
        EXPECT_EQ(TdmM::WageListMark(Mzdy(), c.inserting), c.mark);
    }
}

TEST_P(PayrollWageWindow, WagesAreCreatedOnlyWithEmployeesAndNothingUnsaved)
{
    // A refusal converts to true, so false means that the creation may go ahead.
    EXPECT_FALSE(m_payroll->CheckWageCreationReady());

    GoToWage(1);
    Mzdy().Edit();
    Mzdy().FieldByName(u"Poznamka"_s)->SetAsString(u"rozpracováno"_s);
    dataset::TRefusal refusal = m_payroll->CheckWageCreationReady();
    EXPECT_EQ(refusal.Code(), kRefusalUnsavedRecord);
    EXPECT_EQ(refusal.Message(),
              u"Tabulka %1 obsahuje neuložený záznam.\nUložte rozpracovaný záznam a potom spusťte "
              u"funkci znovu."_s.arg(Mzdy().DisplayLabel()));
    // Without the cancel the wages would still be unsaved, and the next refusal would not prove
    // that taZa2Dovol is checked too.
    Mzdy().Cancel();
    // No field is changed here: being in edit state already counts as unsaved.
    m_payroll->taZa2Dovol.Edit();
    EXPECT_EQ(m_payroll->CheckWageCreationReady().Code(), kRefusalUnsavedRecord);
    m_payroll->taZa2Dovol.Cancel();

    m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(u"MZAMEST.DB"_s)));
    refusal = m_payroll->CheckWageCreationReady();
    EXPECT_EQ(refusal.Code(), kRefusalNoEmployees);
    EXPECT_EQ(refusal.Message(),
              u"V personalistice není pořízen žádný pracovník. Nelze ve vytvoření měsíčních mezd "
              u"pokračovat."_s);
}

// A wage is attached to the main wage of the period: the tax fields are
// cleared, the main wage is found again, and a wage that pays the taxes of
// others is not attached.
TEST_P(PayrollWageWindow, AConcurrentEmploymentIsLinkedFoundAndCancelled)
{
    // The tax fields start with values other than the expected "N" and 0, so that the clearing can
    // be seen.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"TypDan"_s, u"Dan"_s, u"ZdanitPrijem"_s, u"ZaklDanZv"_s},
           {u"Z"_s, 3000.0, 500.0, 200.0});
    GoToWage(3);
    EXPECT_FALSE(m_payroll->CanBecomeSecondaryWage());
    // Works on the current wage and leaves it in edit; nothing is stored until the caller posts.
    m_payroll->LinkToMainWage(4);
    EXPECT_EQ(Mzdy().State(), TDataSetState::dsEdit);
    Mzdy().Post();
    EXPECT_EQ(Scalar(u"select \"PPSKlicMzdy\" from "_s + db::quoteIdentifier(m_shared->requireTable(u"MMZDY.DB"_s)) +
                     u" where \"Klic\" = 3"_s)
                  .toInt(),
              4);
    EXPECT_EQ(Mzdy().FieldByName(u"TypDan"_s)->AsString(), u"N"_s);
    for (const QString& field : {u"Dan"_s, u"ZdanitPrijem"_s, u"ZaklDanZv"_s})
        EXPECT_EQ(Mzdy().FieldByName(field)->AsFloat(), 0.0) << field.toStdString();
    // Starts from wage 3, follows its stored link and moves the cursor to wage 4.
    EXPECT_TRUE(m_payroll->LocateMainWage());
    EXPECT_EQ(Mzdy().FieldByName(u"Klic"_s)->AsInteger(), 4);
    // A link to a wage that is gone finds nothing.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"PPSKlicMzdy"_s}, {77});
    GoToWage(1);
    EXPECT_FALSE(m_payroll->LocateMainWage());
    // A failed search must leave the cursor where it was.
    EXPECT_EQ(Mzdy().FieldByName(u"Klic"_s)->AsInteger(), 1);

    // A PPSHrubaMzda above 0 is what makes a wage the payer of others' taxes, the same field that
    // gives the Main mark in the list.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {4}, {u"PPSHrubaMzda"_s}, {20000.0});
    GoToWage(4);
    const dataset::TRefusal refusal = m_payroll->CanBecomeSecondaryWage();
    EXPECT_EQ(refusal.Code(), kRefusalWageCarriesTaxes);
    EXPECT_TRUE(refusal.Message().startsWith(u"Nelze tuto mzdu přiřadit k jiné mzdě"_s));
}

// The wages offered as the main wage: the same period, not the wage itself,
// no secondary wage, of the main employment's number when given (a number
// with an apostrophe is a value like any other).
TEST_P(PayrollWageWindow, TheMainWageIsPickedAmongThePeriodsOtherWages)
{
    AddWage(21, u"O'BRIEN"_s, 2008, 3, 9000);
    AddWage(22, u"NOV2"_s, 2008, 3, 4000);
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {22}, {u"PPSKlicMzdy"_s}, {4});
    // March holds wages 3, 4, 21 and 22: 3 is the wage itself and 22 is linked to 4, which leaves
    // 4 and 21.
    EXPECT_EQ(Candidates(3, {}), (QList<int>{4, 21}));
    // NOV2 has wages 4 and 22 in March, but 22 is secondary and drops out.
    EXPECT_EQ(Candidates(3, u"NOV2"_s), (QList<int>{4}));
    EXPECT_EQ(Candidates(3, u"O'BRIEN"_s), (QList<int>{21}));
    EXPECT_EQ(Candidates(3, u"XYZ"_s), (QList<int>{}));
    EXPECT_EQ(Candidates(1, {}), (QList<int>{2}));
}

TEST_P(PayrollWageWindow, OneWageIsLockedAndUnlockedWithTheRightAndWhenNoOtherStationHoldsIt)
{
    GoToWage(3);
    EXPECT_FALSE(m_payroll->SetWageLock(3, true));
    EXPECT_TRUE(Locked(3));
    EXPECT_FALSE(Locked(1));
    // Checked without GoToWage, so the refresh has to come from SetWageLock itself.
    EXPECT_TRUE(Mzdy().FieldByName(u"Ukonceno"_s)->AsBoolean()) << "the wages are refreshed";
    EXPECT_FALSE(m_payroll->SetWageLock(3, false));
    EXPECT_FALSE(Locked(3));

    // The full right is taken away and only reading granted, which is not enough to lock a wage.
    // The full right is given back below, or the later refusals would be about the right and not
    // about the other station.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, false, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, true, data::RightRead);
    dataset::TRefusal refusal = m_payroll->SetWageLock(3, true);
    EXPECT_EQ(refusal.Code(), data::kRefusalRightMissing);
    EXPECT_FALSE(Locked(3));
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, true, data::RightFull);

    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    // The second station has its own connection, declared before its locks so that it outlives
    // them.
    const std::unique_ptr<db::Database> other = OtherStation();
    db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
    Mzdy().SetRecordLocks(&mine);
    const QString wages = m_shared->requireTable(u"MMZDY.DB"_s);
    // A record lock is named by the table and the wage's key as text.
    theirs.acquire(wages, u"3"_s);
    refusal = m_payroll->SetWageLock(3, true);
    EXPECT_EQ(refusal.Code(), kRefusalWagesLocked);
    EXPECT_TRUE(refusal.Message().contains(u"Svoboda"_s)) << refusal.Message().toStdString();
    EXPECT_FALSE(Locked(3));
    theirs.release(wages, u"3"_s);
    EXPECT_FALSE(m_payroll->SetWageLock(3, true));
    EXPECT_TRUE(Locked(3));
    // The record lock is held only for the change; the wage's own Ukonceno flag is what stays.
    EXPECT_FALSE(mine.holds(wages, u"3"_s)) << "the lock is given back";
    // The unlock waits for the other station the same way.
    theirs.acquire(wages, u"3"_s);
    refusal = m_payroll->SetWageLock(3, false);
    EXPECT_EQ(refusal.Code(), kRefusalWagesLocked);
    EXPECT_TRUE(refusal.Message().contains(u"Svoboda"_s)) << refusal.Message().toStdString();
    EXPECT_TRUE(Locked(3));
    theirs.release(wages, u"3"_s);
    EXPECT_FALSE(m_payroll->SetWageLock(3, false));
    EXPECT_FALSE(Locked(3));
    // The locks object is local to this test while the table belongs to the fixture, so it must be
    // detached before it goes out of scope.
    Mzdy().SetRecordLocks(nullptr);
}

// A form's report file is found in its folder whatever the case of the
// folders' names; a missing one gives nothing.
TEST_P(PayrollWageWindow, TheReportFilesOfTheOfficialForms)
{
    using W = TdmM::TWageForm;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (W form : {W::ELDP, W::PotvrzeniOPrij, W::VypDane})
        EXPECT_TRUE(TdmM::WageFormReportFile(form, dir.path()).isEmpty());
    EXPECT_TRUE(TdmM::WageFormReportFile(W::ELDP, {}).isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"MZDY/mesmzdy/eldp"_s));
    // The expected result is this path with the case used on disk, not the case the module
    // searches with.
    const QString eldp = dir.filePath(u"MZDY/mesmzdy/eldp/103000OS@JCPRVN@Naplnění tiskopisu.txt"_s);
    QFile file(eldp);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty: it is found by its place and name, not by its content.
    file.close();
    EXPECT_EQ(TdmM::WageFormReportFile(W::ELDP, dir.path()), eldp);
    // The ELDP file must not be offered for another form.
    EXPECT_TRUE(TdmM::WageFormReportFile(W::VypDane, dir.path()).isEmpty());
    EXPECT_TRUE(TdmM::WageFormReportFile(W::PotvrzeniOPrij, dir.path()).isEmpty());
}

// A TEST_P suite runs only once it is instantiated, so without this line none of the tests above
// would run.
PELORN_DATA_BOTH_ENGINES(PayrollWageWindow);

}  // namespace
}  // namespace pelorn::payroll::test
