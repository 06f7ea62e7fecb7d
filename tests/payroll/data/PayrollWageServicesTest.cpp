// The services of a wage record and its employee, the detail links, the
// posts without the rules or with a key tried again, the payroll's folder
// of other files, and what the ledger asks of payroll before it deletes or
// renames a kind or an account.
#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModUtils.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMShared.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using db::SqlBuilder;

class PayrollWage : public PayrollFilledTest {
protected:
    TFTable& Mzdy() { return m_payroll->taMzdy; }
    // The wage with the key in edit.
    void EditWage(int klic)
    {
        // Refreshed first because tests write rows by SQL behind the data set. ASSERT_TRUE leaves
        // only this helper when the key is missing, so Edit never opens a wrong record, but the
        // calling test goes on.
        Mzdy().Refresh();
        ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, klic));
        Mzdy().Edit();
    }
    // Reads the data set's current record, so in an edit or insert it gives the unsaved value, not
    // the stored one.
    double WageValue(const char* field) { return Mzdy().FieldByName(QString::fromLatin1(field))->AsFloat(); }
    // Copies that write one deduction (one relief) row of the wage.
    TdmM::TWageCopies RecordingCopies()
    {
        // Each copy notes its call in m_copies and writes a row whose key tells which period it
        // came from: month 4 gives key 504 and amount 1000, year 2009 gives key 609.
        TdmM::TWageCopies copies;
        copies.CopyOpSr = [this](const QString& prac, int rok, int mesic, int klicMzdy) {
            m_copies << u"Sr %1 %2 %3"_s.arg(prac).arg(rok).arg(mesic);
            // The key depends on the month alone, so two copies for the same month in different
            // years write the same key. The second fits only when the recopy has removed the first
            // row.
            Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Castka"_s}, {500 + mesic, klicMzdy, 250.0 * mesic});
        };
        copies.CopyOpNezdC = [this](const QString& prac, int rok, int klicMzdy) {
            m_copies << u"NezdC %1 %2"_s.arg(prac).arg(rok);
            Insert(u"MNEZDC.DB"_s, {u"Klic"_s, u"KlicMzdy"_s}, {600 + rok % 100, klicMzdy});
        };
        // Writes nothing; the note alone shows that the recalculation came after the copy of the
        // reliefs.
        copies.RecalcNezdC = [this] { m_copies << u"Recalc"_s; };
        return copies;
    }
    // The calls in the order they came, compared as a whole list, so a missing, extra or swapped
    // call fails the test.
    QStringList m_copies;
};

// FillMzdaFromZamest writes the employee's values into the wage in edit. Most fields are
// overwritten even when the employee is unknown; the advance and the amount to the account are
// replaced only under their own conditions.
TEST_P(PayrollWage, AWageTakesItsEmployeesData)
{
    // The two employees are opposites: NOV1 has an advance but is not paid to the account,
    // although an amount of 3000 is filled in; NOV2 has no advance and is paid to the account.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s},
           {u"MesTarif"_s, u"HodTarif"_s, u"Stredisko"_s, u"Zaloha"_s, u"NaUcet"_s, u"MzdaNaUcet"_s, u"Prohlaseni"_s},
           {25000.0, 150.0, u"S1"_s, 1000.0, 3000.0, false, true});
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"MesTarif"_s, u"Zaloha"_s, u"NaUcet"_s, u"MzdaNaUcet"_s},
           {18000.0, 0.0, 5000.0, true});
    // The expected results, where 77 means that the wage kept the value it had before the call.
    const struct {
        int klic;
        QString prac;
        double mesTarif, zaloha, naUcet;
        QString pojistovna;
    } cases[] = {
        // The advance taken, the amount to the account not (not paid so).
        {1, u"NOV1"_s, 25000, 1000, 77, u"VZP"_s},
        // No advance kept the wage's; paid to the account.
        {2, u"NOV2"_s, 18000, 77, 5000, u"OZP"_s},
        // An employee nobody has: the values cleared, the optional ones kept.
        {3, u"NIKDO"_s, 0, 77, 77, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prac.toStdString());
        EditWage(c.klic);
        // 77 is a marker neither employee has. Without it a field left alone could not be told
        // from one filled with a zero.
        Mzdy().FieldByName(u"Zaloha"_s)->SetAsFloat(77);
        Mzdy().FieldByName(u"NaUcet"_s)->SetAsFloat(77);
        m_payroll->FillMzdaFromZamest(c.prac);
        EXPECT_DOUBLE_EQ(WageValue("MesTarif"), c.mesTarif);
        EXPECT_DOUBLE_EQ(WageValue("Zaloha"), c.zaloha);
        EXPECT_DOUBLE_EQ(WageValue("NaUcet"), c.naUcet);
        EXPECT_EQ(Mzdy().FieldByName(u"Pojistovna"_s)->AsString(), c.pojistovna);
        // Both known employees carry HPP in this field; for the unknown one it is cleared, like
        // the insurer and the monthly rate.
        EXPECT_EQ(Mzdy().FieldByName(u"Odvod"_s)->AsString(), c.prac == u"NIKDO"_s ? QString() : u"HPP"_s);
        // Drops the edit, so each case starts from the wage as stored.
        Mzdy().Cancel();
    }
}

// The compensations follow the wage's year; rows of other wages stay.
TEST_P(PayrollWage, CompensationsTakeTheWagesYear)
{
    // Rows 8 and 9 belong to wage 3, one with an old year and one with none. Row 3 belongs to wage
    // 1, but its own key equals the key of the wage in edit, which catches a sync that compares
    // Klic instead of KlicMzdy.
    Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s, u"Rok"_s}, {8, 3, u"NOV1"_s, 2008});
    Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s}, {9, 3, u"NOV1"_s});
    Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s, u"Rok"_s}, {3, 1, u"NOV1"_s, 2008});
    // Only the compensation rows with a key of their own equal to the wage's.
    m_payroll->taMz2Nahr.SetFilter(u"Klic = 8"_s);
    // The filter shows only row 8. Row 9 must get the new year all the same, and the filter must
    // still be on afterwards, so the sync may neither trust the visible rows nor leave the view
    // changed.
    m_payroll->taMz2Nahr.SetFiltered(true);
    EditWage(3);
    Mzdy().FieldByName(u"Rok"_s)->SetAsInteger(2009);  // the change runs the sync
    // The wage's own change is dropped, yet the rows below read 2009: the sync stores the years at
    // once and does not wait for the wage to be saved.
    Mzdy().Cancel();
    // Reads by SQL, past the data set and its filter, which would hide row 9.
    const auto rok = [this](int klic) {
        return Scalar(u"select \"Rok\" from %1 where \"Klic\" = ?"_s.arg(m_shared->requireTable(u"MNAHR.DB"_s)),
                      {klic});
    };
    EXPECT_EQ(rok(8).toInt(), 2009);
    EXPECT_EQ(rok(9).toInt(), 2009);
    EXPECT_EQ(rok(3).toInt(), 2008);
    EXPECT_EQ(rok(7), QVariant());  // of the wage of NOV2
    EXPECT_TRUE(m_payroll->taMz2Nahr.Filtered());
    m_payroll->taMz2Nahr.SetFiltered(false);
    // Nothing to do once the years agree; nothing outside an edit.
    EditWage(3);
    // Set quietly so that the change does not start the sync itself. The call by hand then finds
    // the rows at 2009 already and answers false.
    Mzdy().FieldByName(u"Rok"_s)->SetValueQuietly(2009);
    EXPECT_FALSE(m_payroll->SyncNahrRok());
    Mzdy().Cancel();
    // After the cancel the wage is in browse, and the service answers false without an edit or
    // insert to follow.
    EXPECT_FALSE(m_payroll->SyncNahrRok());
}

// While a wage is being inserted, a change of its month or year replaces the rows copied for the
// former period. The test goes through the module without copies, then with them, then a stored
// wage and a new wage without a month.
TEST_P(PayrollWage, DeductionsAndReliefsOfANewWageCopiedAnew)
{
    // Without the copies a recopy would only lose rows: nothing runs (the
    // module's own copies taken off).
    m_payroll->SetWageCopies({});
    // Row 1 belongs to wage 9, which is inserted below; row 2 belongs to the stored wage 3 and
    // must survive every step.
    Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Castka"_s}, {1, 9, 100.0});
    Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Castka"_s}, {2, 3, 100.0});
    Insert(u"MNEZDC.DB"_s, {u"Klic"_s, u"KlicMzdy"_s}, {1, 9});
    Mzdy().Append();
    // The quiet setters fill in the key, the employee and the year without starting a recopy, so
    // the first recopies are the two calls by hand below.
    Mzdy().FieldByName(u"Klic"_s)->SetValueQuietly(9);
    Mzdy().FieldByName(u"Prac"_s)->SetValueQuietly(u"NOV1"_s);
    Mzdy().FieldByName(u"Rok"_s)->SetValueQuietly(2008);
    // False has to mean that nothing was touched: the old rows are still counted below. Deleting
    // before looking for a copy would lose them.
    EXPECT_FALSE(m_payroll->RecopyOpSrOnPeriodChange(u"NOV1"_s, 2008, 4, 9));
    EXPECT_FALSE(m_payroll->RecopyOpNezdCToMzda(u"NOV1"_s, 2008, 9));
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, u"\"KlicMzdy\" = ?"_s, {9}), 1);
    EXPECT_EQ(CountRows(u"MNEZDC.DB"_s, u"\"KlicMzdy\" = ?"_s, {9}), 1);

    m_payroll->SetWageCopies(RecordingCopies());
    // From here the field changes drive the recopy. The month changes the deductions only; the
    // year changes the reliefs, recalculates them and then changes the deductions again, since
    // these depend on both month and year.
    Mzdy().FieldByName(u"Mesic"_s)->SetAsInteger(4);
    Mzdy().FieldByName(u"Rok"_s)->SetAsInteger(2009);
    // The first entry still has 2008, because the month was set before the year.
    EXPECT_EQ(m_copies, (QStringList{u"Sr NOV1 2008 4"_s, u"NezdC NOV1 2009"_s, u"Recalc"_s, u"Sr NOV1 2009 4"_s}));
    // The wage's own rows replaced; the rows of other wages kept.
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, u"\"KlicMzdy\" = ?"_s, {9}), 1);
    // Key 504 is 500 + month 4, the row written by the copy; the row with key 1 that stood there
    // before is gone.
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, u"\"Klic\" = ?"_s, {504}), 1);
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, u"\"KlicMzdy\" = ?"_s, {3}), 1);
    // Key 609 is 600 + 2009 % 100. Together with the next count of one, it shows that the old
    // relief with key 1 was removed.
    EXPECT_EQ(CountRows(u"MNEZDC.DB"_s, u"\"KlicMzdy\" = ? and \"Klic\" = ?"_s, {9, 609}), 1);
    EXPECT_EQ(CountRows(u"MNEZDC.DB"_s, u"\"KlicMzdy\" = ?"_s, {9}), 1);
    // One deduction of 250 x 4 = 1000. The total in the edit buffer follows the recopied rows; the
    // 100 of the replaced row must not be left in it.
    EXPECT_DOUBLE_EQ(WageValue("Srazky"), 1000);
    Mzdy().Cancel();

    // A stored wage keeps its deductions when its month changes.
    m_copies.clear();
    // Here the same kind of change is made in an edit, not an insert. The copies are still set, so
    // the empty m_copies shows that the stored wage itself stops the recopy.
    EditWage(3);
    Mzdy().FieldByName(u"Mesic"_s)->SetAsInteger(5);
    Mzdy().Cancel();
    EXPECT_TRUE(m_copies.isEmpty());
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, u"\"KlicMzdy\" = ?"_s, {3}), 1);
    // A new wage without its month gets none.
    Mzdy().Append();
    // Month 0 stands for a month not filled in yet. The copies are available this time, so the
    // false comes from the period.
    EXPECT_FALSE(m_payroll->RecopyOpSrOnPeriodChange(u"NOV1"_s, 2008, 0, 10));
    Mzdy().Cancel();
}

// A copy that fails leaves the wage's rows as they were.
TEST_P(PayrollWage, AFailedCopyKeepsTheWagesRows)
{
    // The row that has to survive. It hangs on key 9, for which the recopy is called below.
    Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Castka"_s}, {1, 9, 100.0});
    TdmM::TWageCopies copies;
    // Throws from inside the recopy, at the point where new rows would be written.
    copies.CopyOpSr = [](const QString&, int, int, int) { throw std::runtime_error("copy failed"); };
    m_payroll->SetWageCopies(copies);
    Mzdy().Append();
    // The error must reach the caller, not turn into a false, which elsewhere means that there was
    // nothing to do.
    EXPECT_THROW(m_payroll->RecopyOpSrOnPeriodChange(u"NOV1"_s, 2008, 4, 9), std::runtime_error);
    Mzdy().Cancel();
    EXPECT_EQ(CountRows(u"MSRAZKY.DB"_s, u"\"KlicMzdy\" = ?"_s, {9}), 1);
}

// LocateOpenNeodpr looks for an absence of the employee that is not ended and whose last day is
// the last day of the given date's month. For 10 February 2008 that is the 29th.
TEST_P(PayrollWage, TheOpenAbsenceAtAMonthsEnd)
{
    // Row 1 differs from row 2 only in being ended (and in its name), so the first case fails if
    // the flag is ignored.
    Insert(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s, u"DatumDo"_s, u"Ukonceno"_s, u"Nazev"_s},
           {1, u"NOV1"_s, QDate(2008, 2, 29), true, u"uzavřená"_s});
    Insert(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s, u"DatumDo"_s, u"Ukonceno"_s, u"Nazev"_s},
           {2, u"NOV1"_s, QDate(2008, 2, 29), false, u"otevřená"_s});
    // The apostrophe in the employee's code would break a condition that pasted the code in
    // unquoted.
    Insert(u"MNESCH.DB"_s, {u"Klic"_s, u"Prac"_s, u"DatumDo"_s, u"Ukonceno"_s, u"Nazev"_s},
           {3, u"O'BRIEN"_s, QDate(2008, 3, 31), false, u"březen"_s});
    TFTable& nesch = m_payroll->taZa2Nesch;
    // Taken off its master, the table shows the absences of all employees. In key order the ended
    // row 1 comes before the open row 2, so a search stopping at the first match of employee and
    // date would stop on the wrong one.
    nesch.SetMasterSource(nullptr);
    nesch.SetIndexFieldNames(u"Klic"_s);
    nesch.Refresh();
    // Covers a hit, a month without an absence, the apostrophe, an employee without absences and
    // an invalid date, which finds nothing.
    const struct {
        QString prac;
        QDate date;
        int klic;  // 0: none
    } cases[] = {
        {u"NOV1"_s, QDate(2008, 2, 10), 2},
        {u"NOV1"_s, QDate(2008, 3, 10), 0},
        {u"O'BRIEN"_s, QDate(2008, 3, 1), 3},
        {u"NOV2"_s, QDate(2008, 2, 10), 0},
        {u"NOV1"_s, QDate(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TdmM::LocateOpenNeodpr(nesch, c.prac, c.date), c.klic != 0) << c.prac.toStdString();
        if (c.klic) {
            // A hit also leaves the cursor on the found row, which callers can then read or edit.
            EXPECT_EQ(nesch.FieldByName(u"Klic"_s)->AsInteger(), c.klic);
        }
    }
}

// The Ensure functions answer true when they set the link and false when they leave the table as
// it is. A link consists of the master source, the master's field and the detail's index field.
TEST_P(PayrollWage, DetailTablesLinkedToTheirMaster)
{
    // One table has no settings at all; the other gets an index name below.
    TFTable loose, indexed;
    EXPECT_TRUE(m_payroll->EnsureMzdaDetailLink(loose));
    EXPECT_EQ(loose.MasterSource(), &m_payroll->dsMzdy);
    EXPECT_EQ(loose.MasterFields(), u"Klic"_s);
    EXPECT_EQ(loose.IndexFieldNames(), u"KlicMzdy"_s);
    EXPECT_FALSE(m_payroll->EnsureMzdaDetailLink(loose));  // linked already
    // The table already hangs under the wage, so asking for the employee link does not move it.
    EXPECT_FALSE(m_payroll->EnsureZamestDetailLink(loose));
    TFTable employee;
    EXPECT_TRUE(m_payroll->EnsureZamestDetailLink(employee));
    EXPECT_EQ(employee.MasterSource(), &m_payroll->dsZamest);
    EXPECT_EQ(employee.MasterFields(), u"Prac"_s);
    // A table with an index name of its own is left alone: the call answers false and sets no
    // master.
    indexed.SetIndexName(u"ixKlicMzdy"_s);
    EXPECT_FALSE(m_payroll->EnsureMzdaDetailLink(indexed));
    EXPECT_EQ(indexed.MasterSource(), nullptr);
    // The relink puts every wage detail under the wage, by KlicMzdy.
    m_payroll->RelinkMzdaDetails();
    // The loop goes over the module's own list of wage details, so a detail added to that list is
    // checked here too.
    for (TFTable* t : m_payroll->WageDetailTables()) {
        EXPECT_EQ(t->MasterSource(), &m_payroll->dsMzdy) << t->TableName().toStdString();
        EXPECT_EQ(t->IndexFieldNames(), u"KlicMzdy"_s);
    }
    ASSERT_TRUE(Mzdy().Locate(u"Klic"_s, 3));
    m_payroll->taMz2Slozky.Open();
    // With the wage table on wage 3 the opened detail shows one component, the one belonging to
    // that wage, which proves that the link works and is not just set.
    EXPECT_EQ(m_payroll->taMz2Slozky.RecordCount(), 1);
}

// Compares the complete list of account fields in order, so a payroll table that gains or loses
// such a field changes this expectation.
TEST_P(PayrollWage, TheAccountFieldsOfThePayrollTables)
{
    std::vector<dataset::TField*> fields;
    m_payroll->ListAccountFields(fields);
    QStringList names;
    // The cast is unchecked: each field listed must belong to a TFTable, because the table's name
    // is read through it.
    for (dataset::TField* f : fields)
        names << static_cast<TFTable*>(f->DataSet())->TableName() + u'.' + f->FieldName();
    EXPECT_EQ(names, (QStringList{u"MPARUCT.DB.UcetMD"_s, u"MPARUCT.DB.UcetD"_s, u"MOPSR.DB.UcetMD"_s,
                                  u"MOPSR.DB.UcetD"_s, u"MSRAZKY.DB.UcetMD"_s, u"MSRAZKY.DB.UcetD"_s,
                                  u"MOPSLOZ.DB.UcetMD"_s, u"MOPSLOZ.DB.UcetD"_s, u"MDAVKY.DB.UcetMD"_s,
                                  u"MDAVKY.DB.UcetD"_s, u"MNEODPR.DB.UcetMD"_s, u"MNEODPR.DB.UcetD"_s}));
}

// The wages window is refused only while a wage is being inserted, and the refusal tells the user
// why.
TEST_P(PayrollWage, TheWagesWindowWaitsForANewWage)
{
    // Cleared so that the count below holds only the messages of this test.
    m_boxes.texts.clear();
    EXPECT_FALSE(m_payroll->RefuseMzdyFormWhileInserting());
    Mzdy().Append();
    EXPECT_TRUE(m_payroll->RefuseMzdyFormWhileInserting());
    Mzdy().Cancel();
    // Exactly one message: the call in browse showed none. It is an ASSERT because last() must not
    // be called on an empty list.
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.captions.last(), u"Mzda"_s);
    EXPECT_EQ(m_boxes.texts.last(), u"Nelze otevřít formulář mezd, pokud pořizujete novou mzdu"_s);
}

// --- posts without the rules, keys tried again ------------------------------------------------

TEST_P(PayrollWage, APostWithoutTheRulesStillStampsTheRow)
{
    TFTable& stav = m_payroll->taStav;
    int checks = 0;
    // The check adds an error each time it runs, so a post with the rules on must fail, and the
    // counter tells whether the check was reached at all.
    m_payroll->SetRecordCheck(stav, [&checks](dataset::TDataSet&, data::TCheckList& errors, data::TCheckList&) {
        ++checks;
        errors.Add(u"Chyba"_s);
    });
    TPayrollDiscrepancies shown;
    stav.Append();
    stav.FieldByName(u"Stav"_s)->SetAsString(u"S"_s);
    // Skips the record check, yet the row still gets its time of change, which the count below
    // asks for.
    PostWithoutEvents(stav);
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(CountRows(u"MSTAV.DB"_s, u"\"Stav\" = ? and \"Zmeneno\" is not null"_s, {u"S"_s}), 1);
    // The rules work again, also after a failed post.
    stav.Append();
    stav.FieldByName(u"Stav"_s)->SetAsString(u"S"_s);
    // The key S is stored already, so this post fails in spite of the skipped check. The failure
    // is the point: the rules must be put back on the way out through an exception as well.
    EXPECT_ANY_THROW(PostWithoutEvents(stav));
    stav.Cancel();
    stav.Append();
    stav.FieldByName(u"Stav"_s)->SetAsString(u"R"_s);
    EXPECT_ANY_THROW(stav.Post());
    // One run for three posts: only the last, ordinary one reached the check.
    EXPECT_EQ(checks, 1);
    stav.Cancel();
    // The check holds a reference to the local counter, so it is taken off before the test ends.
    m_payroll->SetRecordCheck(stav, {});
    // A delete asks nothing and the confirmation comes back.
    m_boxes.texts.clear();
    // Turned on first; otherwise a missing question would prove nothing and there would be no
    // setting to restore.
    stav.SetConfirmUsrDelete(true);
    ASSERT_TRUE(stav.Locate(u"Stav"_s, u"S"_s));
    DeleteWithoutConfirmation(stav);
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    EXPECT_TRUE(stav.ConfirmUsrDelete());
    EXPECT_EQ(CountRows(u"MSTAV.DB"_s, u"\"Stav\" = ?"_s, {u"S"_s}), 0);
}

// PostWithKeyRetry goes on to the next key while the engine reports the key as taken. Text and
// number keys are both tried, each with the first two candidates occupied.
TEST_P(PayrollWage, ATakenKeyIsTriedAgainWithTheNext)
{
    // UCETN is the key typed below and UCET2 the first one derived from it, so two attempts fail
    // before UCET3 goes through.
    for (const QString& funkce : {u"UCETN"_s, u"UCET2"_s})
        Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s}, {funkce});
    Insert(u"MDOCH.DB"_s, {u"Klic"_s, u"Prac"_s}, {41, u"NOV1"_s});
    Insert(u"MDOCH.DB"_s, {u"Klic"_s, u"Prac"_s}, {42, u"NOV1"_s});
    TFTable& funkce = m_payroll->taFunkce;
    funkce.Refresh();
    funkce.Append();
    funkce.FieldByName(u"Funkce"_s)->SetAsString(u"UCETN"_s);
    PostWithKeyRetry(funkce, u"Funkce"_s);  // UCET2 is taken too, cut to the field's five characters
    // Back in browse: the record is posted and not left in insert by the failed attempts.
    EXPECT_EQ(funkce.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(CountRows(u"MFUNKCE.DB"_s, u"\"Funkce\" = ?"_s, {u"UCET3"_s}), 1);
    TFTable& doch = m_payroll->taDoch;
    doch.Refresh();
    doch.Append();
    doch.FieldByName(u"Klic"_s)->SetAsInteger(41);
    doch.FieldByName(u"Prac"_s)->SetAsString(u"NOV2"_s);
    // A number counts up: 41 and 42 are taken, so the row is stored under 43. The employee NOV2 in
    // the count tells it from the prepared rows.
    PostWithKeyRetry(doch, u"Klic"_s);
    EXPECT_EQ(CountRows(u"MDOCH.DB"_s, u"\"Klic\" = ? and \"Prac\" = ?"_s, {43, u"NOV2"_s}), 1);
}

// Only a taken key may lead to another attempt. Any other engine error has to come out unchanged,
// with the record still in the user's hands.
TEST_P(PayrollWage, AnotherEngineErrorIsNotTriedAgain)
{
    TFTable& funkce = m_payroll->taFunkce;
    funkce.Append();
    funkce.FieldByName(u"Funkce"_s)->SetAsString(u"NOVA"_s);
    // Dropped after the record was started, so that the post itself meets an error that has
    // nothing to do with the key.
    m_shared->dropTable(m_shared->requireTable(u"MFUNKCE.DB"_s));
    try {
        PostWithKeyRetry(funkce, u"Funkce"_s);
        ADD_FAILURE() << "posted";
    } catch (const db::EngineError& e) {
        EXPECT_FALSE(e.isKeyViolation());
    }
    // Still in insert with the typed key: no next key was put into the field on the way.
    EXPECT_EQ(funkce.State(), TDataSetState::dsInsert);
    EXPECT_EQ(funkce.FieldByName(u"Funkce"_s)->AsString(), u"NOVA"_s);
    funkce.Cancel();
}

// A key another station is writing in its unit of work: the post meets the
// engine's lock, not a taken key, and the conflict reaches the caller at
// once with the record still in insert under its own key; a new key tried
// after it would have gone through on the server and shows on either engine.
TEST_P(PayrollWage, ALockConflictIsNotTriedAgain)
{
    const std::unique_ptr<db::Database> other = OtherStation();
    // Held in an optional so that the unit of work can be ended in the middle of the test, before
    // the checks. The insert below stays uncommitted until then.
    std::optional<db::Transaction> held(std::in_place, *other);
    other->exec(SqlBuilder::insert(other->requireTable(u"MFUNKCE.DB"_s), {u"Funkce"_s}, {u"NOVA"_s}));
    TFTable& funkce = m_payroll->taFunkce;
    funkce.Refresh();
    funkce.Append();
    funkce.FieldByName(u"Funkce"_s)->SetAsString(u"NOVA"_s);
    // Shortened so that the test does not sit through the whole wait for a lock that cannot be
    // released meanwhile: the same thread holds it.
    m_shared->connection().setBusyTimeout(200);
    // The error is copied out of the catch, so that the timeout is set back and the other station
    // rolled back before an assertion can leave the test.
    std::optional<db::EngineError> error;
    try {
        PostWithKeyRetry(funkce, u"Funkce"_s);
    } catch (const db::EngineError& e) {
        error = e;
    }
    m_shared->connection().setBusyTimeout(10000);
    held->rollback();
    held.reset();
    ASSERT_TRUE(error) << "posted as " << funkce.FieldByName(u"Funkce"_s)->AsString().toStdString();
    EXPECT_TRUE(error->isLockConflict()) << error->message().toStdString();
    EXPECT_EQ(funkce.State(), TDataSetState::dsInsert);
    EXPECT_EQ(funkce.FieldByName(u"Funkce"_s)->AsString(), u"NOVA"_s);
    funkce.Cancel();
    // The pattern also finds a key derived from NOVA, such as NOVA2, so a hidden retry would show.
    // The other station's own NOVA went with its rollback.
    EXPECT_EQ(CountRows(u"MFUNKCE.DB"_s, u"\"Funkce\" like ?"_s, {u"NOVA%"_s}), 0);
}

// --- what the ledger asks -------------------------------------------------------------------------

TEST_P(PayrollWage, TheLedgerKeepsTheKindsAndAccountsOfPayroll)
{
    m_ledger->SetTableConfirmations(false, false);
    // Puts account 333100 on an absence and kind MZ on the payroll parameters, the two places that
    // the refusals below have to name.
    Update(u"MNEODPR.DB"_s, {u"Klic"_s}, {1}, {u"UcetD"_s}, {u"333100"_s});
    Update(u"MPARUCT.DB"_s, {u"ID"_s}, {1000}, {u"Druh"_s}, {u"MZ"_s});
    // Each table gets one used and one unused value; the unused one proves that the refusal is not
    // given to everything.
    for (const char* druh : {"MZ", "MY"})
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s}, {QString::fromLatin1(druh), u"P"_s});
    for (const char* ucet : {"333100", "333200"})
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {QString::fromLatin1(ucet), u"P"_s, 0});
    const struct {
        const char* what;
        TFTable* table;
        QString field, used, unused, text;
    } cases[] = {
        {"kind", &m_ledger->taDruhy, u"Druh"_s, u"MZ"_s, u"MY"_s,
         u"Druh účtování MZ nelze smazat, protože je použit v agendách:\nParametry zpracování mezd"_s},
        {"account", &m_ledger->taRozvrh, u"Ucet"_s, u"333100"_s, u"333200"_s,
         u"Účet 333100 nelze smazat, protože je použit v agendách:\nNepřítomnost"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.table->Refresh();
        ASSERT_TRUE(c.table->Locate(c.field, c.used));
        try {
            c.table->Delete();
            ADD_FAILURE() << "deleted";
        } catch (const dataset::ERefused& e) {
            // The whole text is compared, with the place of use as the user sees it, so renaming
            // that place changes this expectation.
            EXPECT_EQ(e.Refusal().Message(), c.text);
        }
        // Counted by SQL, since the refusal must leave the stored row and not just the one on the
        // screen.
        EXPECT_EQ(CountRows(c.table->TableName(), db::quoteIdentifier(c.field) + u" = ?"_s, {c.used}), 1);
        ASSERT_TRUE(c.table->Locate(c.field, c.unused));
        c.table->Delete();
        EXPECT_EQ(CountRows(c.table->TableName(), db::quoteIdentifier(c.field) + u" = ?"_s, {c.unused}), 0);
    }
    // Payroll tables that cannot be read keep every account.
    m_shared->dropTable(m_shared->requireTable(u"MOPSR.DB"_s));
    // No payroll row prepared here uses account 333300; the refusal comes only from the dropped
    // table. The drop comes last because the cases above need payroll to be readable.
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {u"333300"_s, u"P"_s, 0});
    m_ledger->taRozvrh.Refresh();
    ASSERT_TRUE(m_ledger->taRozvrh.Locate(u"Ucet"_s, u"333300"_s));
    try {
        m_ledger->taRozvrh.Delete();
        ADD_FAILURE() << "deleted";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Message(),
                  u"Účet 333300 nelze smazat, protože je použit v agendách:\n"
                  u"Mzdy - Nepodařilo se prověřit agendu. Opakujte později"_s);
    }
}

// --- maintenance ---------------------------------------------------------------------------------

class PayrollProtocolItem : public admin::TUdrzbaItem {
public:
    // Records what the maintenance reports. A step enters Steps when it ends, not when it begins,
    // so a step begun but never ended would be missing from the list.
    PayrollProtocolItem() : TUdrzbaItem(u"Firma"_s)
    {
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList& warnings, const QStringList& errors,
                           const QStringList& critical, std::int64_t) {
            Steps << m_caption;
            // Warnings, errors and critical lines are joined in this order, each under its step's
            // caption, so the tests see where a line came from but not how severe it was.
            for (const QString& line : warnings + errors + critical)
                Lines << m_caption + u": "_s + line;
        };
    }
    QStringList Steps, Lines;

protected:
    // Neither a folder database nor rule modules are needed, because the tests call RunMaintenance
    // on the payroll module directly.
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    // Carried from the begin to the end of a step, as the end handler is not given the caption.
    QString m_caption;
};

// Three runs: with record checks, without them, and with an unsaved record that stops the
// maintenance after its first step.
TEST_P(PayrollWage, TheMaintenanceRunsItsStepsInOrder)
{
    // One row the check rejects and one it accepts; only X may appear in the protocol.
    Insert(u"MSTAV.DB"_s, {u"Stav"_s, u"Nazev"_s}, {u"X"_s, u"Chybný"_s});
    Insert(u"MSTAV.DB"_s, {u"Stav"_s, u"Nazev"_s}, {u"Y"_s, u"Dobrý"_s});
    // Only the check of the test runs: the module's own checks are taken off.
    for (TFTable* t : m_payroll->Tables())
        m_payroll->SetRecordCheck(*t, {});
    m_payroll->SetRecordCheck(m_payroll->taStav,
                              [](dataset::TDataSet& ds, data::TCheckList& errors, data::TCheckList&) {
                                  if (ds.FieldByName(u"Stav"_s)->AsString() == u"X"_s)
                                      errors.Add(u"chybný stav"_s);
                              });
    QStringList ran;
    TdmM::TMaintenanceSteps steps;
    steps.RecalcWages = [&ran](admin::TUdrzbaItem*) { ran << u"mzdy"_s; };
    // Fails in the middle on purpose: the step after it must still run, and the text of the
    // exception must land in the protocol of this step.
    steps.RecalcLeave = [&ran](admin::TUdrzbaItem*) { throw std::runtime_error("dovolená selhala"); };
    steps.RecalcYearlyBases = [&ran](admin::TUdrzbaItem*) { ran << u"základy"_s; };
    m_payroll->SetMaintenanceSteps(steps);
    // The module finds its item through the global current item, so it is set just for the run and
    // cleared before the local item goes away.
    const auto run = [this](PayrollProtocolItem& item) {
        admin::SetCurrentUdrzbaItem(&item);
        m_payroll->RunMaintenance();
        admin::SetCurrentUdrzbaItem(nullptr);
    };
    PayrollProtocolItem item;
    item.Options.CheckRecords = true;
    run(item);
    // The recalculations come before the record checks, so the checks see recalculated data, and
    // the closing step ends the list although a step failed.
    EXPECT_EQ(item.Steps,
              (QStringList{u"Inicializace tabulek mezd"_s, u"Přepočet měsíčních mezd"_s, u"Přepočet dovolené"_s,
                           u"Přepočet ročních vyměřovacích základů"_s, u"Kategorie pracovníků - kontrola chyb"_s,
                           u"Číselník skladeb - kontrola chyb"_s, u"Plánovací kalendář - kontrola chyb"_s,
                           u"Zdravotní pojišťovny - kontrola chyb"_s, u"Pracoviště - kontrola chyb"_s,
                           u"Rodinné stavy - kontrola chyb"_s, u"Zaměstnanci - kontrola chyb"_s,
                           u"Mzdy - kontrola chyb"_s, u"Ukončení údržby mezd"_s}));
    // The yearly bases ran after the failed leave step, which left no entry of its own.
    EXPECT_EQ(ran, (QStringList{u"mzdy"_s, u"základy"_s}));
    // A line of a record check begins with the record's key, here X.
    EXPECT_EQ(item.Lines, (QStringList{u"Přepočet dovolené: dovolená selhala"_s,
                                       u"Rodinné stavy - kontrola chyb: X: chybný stav"_s}));
    // Without the option no record is checked.
    PayrollProtocolItem noCheck;
    run(noCheck);
    // Only the check steps are asked about: the option governs those.
    EXPECT_TRUE(noCheck.Steps.filter(u" - kontrola chyb"_s).isEmpty());
    // A record waiting to be saved: only the first step, which says why.
    ran.clear();
    // An open edit on an employee is enough, even with nothing changed in it.
    m_payroll->taZamest.Edit();
    PayrollProtocolItem pending;
    run(pending);
    m_payroll->taZamest.Cancel();
    EXPECT_EQ(pending.Steps, QStringList{u"Inicializace tabulek mezd"_s});
    ASSERT_EQ(pending.Lines.size(), 1);
    // The message names the table that holds the waiting record, so the user can find it.
    EXPECT_TRUE(pending.Lines.first().contains(u"[MZAMEST.DB]"_s)) << pending.Lines.first().toStdString();
    EXPECT_TRUE(ran.isEmpty());
    m_payroll->SetRecordCheck(m_payroll->taStav, {});
}

// Runs the cases above on both engines; a TEST_P suite without an instantiation does not run. The
// folder test below touches only the disk and is a plain TEST.
PELORN_DATA_BOTH_ENGINES(PayrollWage);

// --- the folder of other files ------------------------------------------------------------------

TEST(PayrollFolders, TheFolderOfOtherFilesIsMadeBelowTheCompany)
{
    // The directory and everything made in it are removed when the object goes out of scope.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString company = root.filePath(u"Firma"_s);
    EXPECT_EQ(PayrollOtherDir(company), company + u"/MDATA/Ostatni"_s);
    // No company gives no path; joining the parts anyway would point to a folder at the root of
    // the disk.
    EXPECT_EQ(PayrollOtherDir(QString()), QString());
    // Only the folders below the company are made. A missing company folder is an error and is not
    // created along the way.
    EXPECT_FALSE(ForcePayrollOtherDir(company));  // no company folder
    ASSERT_TRUE(QDir().mkpath(company));
    EXPECT_TRUE(ForcePayrollOtherDir(company));
    EXPECT_TRUE(QFileInfo(company + u"/MDATA/Ostatni"_s).isDir());
    EXPECT_TRUE(ForcePayrollOtherDir(company));  // there already

    // A link on the way is not followed.
    const QString other = root.filePath(u"Jinde"_s);
    const QString linked = root.filePath(u"Odkaz"_s);
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QDir().mkpath(linked));
    // MDATA of this company is a link to a folder elsewhere. It exists and leads to a directory,
    // so a plain check for existence would accept it.
    ASSERT_TRUE(QFile::link(other, linked + u"/MDATA"_s));
    EXPECT_FALSE(ForcePayrollOtherDir(linked));
    // The false alone would not be enough: nothing may have been made at the link's target before
    // the refusal.
    EXPECT_FALSE(QFileInfo::exists(other + u"/Ostatni"_s));
    // A file of the folder's name.
    const QString withFile = root.filePath(u"Soubor"_s);
    ASSERT_TRUE(QDir().mkpath(withFile));
    // Here MDATA is an ordinary file, so the folder below it cannot be made, and the call has to
    // answer false.
    QFile file(withFile + u"/MDATA"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(ForcePayrollOtherDir(withFile));
}

}  // namespace
}  // namespace pelorn::payroll::test
