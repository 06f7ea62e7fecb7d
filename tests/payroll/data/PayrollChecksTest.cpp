// The record checks of the payroll parameters, registers and employees:
// the drivers, the rule tables case by case, and the refusals through the
// tables' own handlers.
#include "data/QGShippedRegisters.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMCheckTexts.h"
#include "payroll/data/QMChecks.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

#include <QMap>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TField;
namespace t = checktext;

using TValues = std::vector<std::pair<QString, QVariant>>;
using TDriver = bool (*)(TdmM&, TDataSet&, data::TCheckList&, data::TCheckList&, data::TCheckList&, TField*);

// A line of a list and the field it names ("" for the whole record).
QString L(const QString& text, const QString& field = {}) { return text + u" @"_s + field; }

// Turns a check list into strings that compare directly with the expected lines built by L. Lines
// and Fields are read by the same index, and a null field gives an empty name, so a line for the
// whole record ends in " @" with nothing after it. An error on Prac ends in " @Prac". Because the
// field is part of the string, a case fails when the right message is attached to the wrong field,
// and also when the lines come in another order.
QStringList Lines(const data::TCheckList& list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << L(list.Lines.at(i), list.Fields.at(i) ? list.Fields.at(i)->FieldName() : QString());
    return lines;
}

// The discrepancy dialog of the tests: it remembers what it showed and the
// field it focused; the user reports warnings or not and picks a line or
// not.
class TShown : public data::TErrorWarningListView {
public:
    // The view installs itself for the time the object lives and keeps the one it replaced, which
    // the destructor puts back. A test must therefore declare it before the first action that may
    // open the dialog, and the previous view must outlive it.
    TShown() { m_previous = data::SetErrorWarningListView(this); }
    ~TShown() override { data::SetErrorWarningListView(m_previous); }
    // A copy would restore the previous view in its own destructor while the original still counts
    // on being installed, so copying is ruled out.
    TShown(const TShown&) = delete;
    TShown& operator=(const TShown&) = delete;
    bool ReportWarnings() const override { return Report; }
    // Each call appends to the lists and none is replaced. A test that expects the lines of one
    // dialog either lets only one be shown or clears the lists first. Titles gets one entry a
    // call, so its size is the number of dialogs shown.
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors,
                                   const QStringList& warnings) override
    {
        Titles << title;
        Errors << errors;
        Warnings << warnings;
        return Answer;
    }
    // The field is only noted and nothing is really focused, so a test can compare the pointer
    // with the field it expects.
    void FocusField(TField* field) override { Focused = field; }

    bool Report = true;
    // This is handed back unchanged by Show, so it has to be set before the action under test.
    // With {true, 0, true} the save test below gets a refusal and the focus on the field of the
    // first line.
    data::TErrorWarningAnswer Answer{true, -1, false};
    QStringList Titles, Errors, Warnings;
    TField* Focused = nullptr;

private:
    // Not owned. It is only passed back in the destructor.
    data::TErrorWarningListView* m_previous = nullptr;
};

// One row of a family's case table: the values of the record, the field of
// a field-level run (empty: the whole record), the lines expected in the
// error and warning lists of the driver, and the kind of bookkeeping.
struct TCase {
    // Only the pointer is kept, so the text must outlive the case. Literals do. Names built at run
    // time need storage of their own, as in ComponentKindsAndTypes.
    const char* Name;
    // Written in order over the base row of the test, so only the differences are listed, and when
    // a name occurs twice the later value wins.
    TValues Values;
    QString Field;
    QStringList Errors, Warnings;
    // Kept last with a default so that the brace lists of the cases can leave it out. Only the
    // cases for single-entry bookkeeping spell out the trailing true.
    bool SingleEntry = false;
};

// The common fixture of the check tests. It adds to the filled payroll data the few register rows
// that the valid base records refer to, and offers the runners that put a table of cases through a
// driver. The drivers are given the open payroll module, so a rule that looks into a register sees
// the rows inserted here and in the test itself.
class PayrollChecks : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        // A skip or a fatal failure in the parent's SetUp ends only that function. Without this
        // test the inserts below would run against databases that may never have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The base records depend on these rows: Employee() has the family state S and the bank
        // code 0800, and the case "class T1" needs the tariff class. Another code in the base
        // record needs its register row here, or every "valid" case that uses it starts to report
        // a line.
        Insert(u"MSTAV.DB"_s, {u"Stav"_s, u"Nazev"_s}, {u"S"_s, u"Svobodný"_s});
        Insert(u"MTRIDY.DB"_s, {u"Trida"_s, u"HodTarif"_s, u"MesTarif"_s}, {u"T1"_s, 90.0, 15000.0});
        m_generalLocal->exec(db::SqlBuilder::insert(m_generalLocal->requireTable(u"GBANKY.DB"_s),
                                                    {u"Kod"_s, u"Nazev"_s}, {u"0800"_s, u"Česká spořitelna"_s}));
        // The three series that PayrollParameters uses as its valid base. A code outside these
        // three, such as "xx", serves there as the unknown one.
        for (const QString& rada : {u"um"_s, u"pm"_s, u"zm"_s})
            AddSeries(rada, u"1"_s);
        // Remembered because RunCases switches the kind of bookkeeping for single cases and has to
        // return to the one the filled data came with.
        m_kind = m_ledger->FirmaKind();
    }

    // The record's values; computed fields are the wage computation's.
    static void SetValues(TDataSet& ds, const TValues& values)
    {
        // The values are set quietly, so the field-level checks do not run while a record is being
        // put together. A case can thus hold a wrong value that SetAsString would refuse with an
        // exception. Names of fields that are not fkData are passed over: with CaDluh 10 and
        // NaUcet 5 only NaUcet is written. Each name must exist in the table, as the found field
        // is used at once.
        for (const auto& [name, value] : values)
            if (TField* field = ds.FieldByName(name); field->FieldKind() == dataset::TFieldKind::fkData)
                field->SetValueQuietly(value);
    }

    // Each case on the table's current row (Start puts the table in edit
    // or insert), the driver's lists compared, the row cancelled.
    void RunCases(TFTable& table, TDriver driver, const std::vector<TCase>& cases,
                  const std::function<void(const TCase&)>& start)
    {
        for (const TCase& c : cases) {
            // Set anew for every case, so a single-entry case does not influence the one after it.
            // It comes before the driver, whose rules on accounts, posting series and posting
            // kinds give different results by the kind of bookkeeping.
            m_ledger->SetFirmaKind(c.SingleEntry ? u"J"_s : m_kind);
            // The start function must leave the table in edit or insert with the base values in
            // place. The values of the case go over them in the next step, so this order decides
            // which of the two wins.
            start(c);
            SetValues(table, c.Values);
            data::TCheckList errors, warnings, hints;
            // A leftover line put in on purpose. The hints must come back empty, which shows that
            // the driver clears the list even though no case expects a hint.
            hints.Add(u"stará nápověda"_s);
            // A null field asks the driver for the whole record. Any other field limits the run to
            // the rules that field triggers, while the reported line may still belong to another
            // field.
            TField* field = c.Field.isEmpty() ? nullptr : table.FieldByName(c.Field);
            const bool reported = driver(*m_payroll, table, errors, warnings, hints, field);
            // These are EXPECT checks and not ASSERT ones, so a failing case still reaches the
            // Cancel below and the restored kind after the loop, and the remaining cases run from
            // a proper state.
            EXPECT_EQ(Lines(errors), c.Errors) << c.Name;
            EXPECT_EQ(Lines(warnings), c.Warnings) << c.Name;
            EXPECT_TRUE(hints.IsEmpty()) << c.Name;
            // The answer of the driver must agree with its lists: true exactly when at least one
            // error or warning is expected.
            EXPECT_EQ(reported, !c.Errors.isEmpty() || !c.Warnings.isEmpty()) << c.Name;
            // Nothing of a case is stored, so the cases do not depend on each other and can be
            // reordered or added freely. It also leaves the table ready for the next Append,
            // Locate or Edit.
            table.Cancel();
        }
        m_ledger->SetFirmaKind(m_kind);
    }
    void RunAppendCases(TFTable& table, TDriver driver, const TValues& base, const std::vector<TCase>& cases)
    {
        // Every case begins with a fresh row that gets the base values, and RunCases then lays the
        // values of the case over them. The lambda holds references to table and base, which is
        // enough because RunCases calls it only before it returns.
        RunCases(table, driver, cases, [&](const TCase&) {
            table.Append();
            SetValues(table, base);
        });
    }

    // A valid employee: no error and no warning.
    static TValues Employee()
    {
        // Each value here keeps some rule silent, so a change can break many cases of the
        // Employees test at once. The monthly tariff is 20000 and the hourly one 0 because exactly
        // one of them may be filled: both give TwoTariffs and neither gives NoTariff. The wage
        // does not go to the account, as otherwise the missing variable symbol would be reported.
        return {{u"Prac"_s, u"T1"_s},
                {u"KrestniJmeno"_s, u"Eva"_s},
                {u"Prijmeni"_s, u"Malá"_s},
                {u"RodinnyStav"_s, u"S"_s},
                {u"PracPravVztah"_s, u"P"_s},
                {u"Pojistovna"_s, u"VZP"_s},
                {u"Odvod"_s, u"HPP"_s},
                {u"TydUvazDnu"_s, 5.0},
                {u"TydUvazHod"_s, 40.0},
                {u"MesTarif"_s, 20000.0},
                {u"HodTarif"_s, 0.0},
                {u"PrumVydelek"_s, 150.0},
                {u"Vyrazen"_s, false},
                {u"MzdaNaUcet"_s, false},
                {u"DatumNastupu"_s, QDate(2008, 1, 2)},
                {u"BaUcet"_s, u"19-2000145399"_s},
                {u"KodBanky"_s, u"0800"_s}};
    }

    // The kind of bookkeeping found at SetUp. RunCases uses it for cases without SingleEntry and
    // sets it back at the end.
    QString m_kind;
};

// --- the framework --------------------------------------------------------------------------------

// A small family of the test's own: the driver reports errors first and
// warnings only once the record has none; the field-level run takes only
// the rules of its field.
TEST_P(PayrollChecks, TheDriverReportsWarningsOnlyOnceTheRecordHasNoErrors)
{
    // In both rules the first argument lists the fields whose change runs the rule, and the second
    // names the field the line is attached to. The warning names none, so its line belongs to the
    // whole record and is compared with L without a field.
    const TMFamily family{{
        ErrorRule({u"Nazev"_s}, u"Nazev"_s,
                  [](const TMCheckContext& c) { return MessageIf(c.Trimmed(u"Nazev"_s).isEmpty(), u"Název"_s); }),
        WarningRule({u"Poznamka"_s}, {},
                    [](const TMCheckContext& c) { return MessageIf(c.Str(u"Poznamka"_s).isEmpty(), u"Pozn."_s); }),
    }};
    TFTable& pracov = m_payroll->taPracov;
    pracov.Append();
    SetValues(pracov, {{u"Pracoviste"_s, u"SKL"_s}, {u"Nazev"_s, QString()}, {u"Poznamka"_s, QString()}});
    data::TCheckList errors, warnings, hints;
    // A line that looks left over from an earlier run. It must be gone after the driver has run,
    // although this run finds only an error.
    warnings.Add(u"z minulého běhu"_s);
    // Both the name and the note are empty, so both rules would have something to say. Only the
    // error may appear, as the warnings wait until there are no errors.
    EXPECT_TRUE(RunFamilyChecks(family, *m_payroll, pracov, errors, warnings, hints, nullptr));
    EXPECT_EQ(Lines(errors), QStringList{L(u"Název"_s, u"Nazev"_s)});
    EXPECT_TRUE(warnings.IsEmpty());
    // With the error mended, the same lists are passed again without being emptied by the test.
    // The old error must disappear and the warning, true all along, must now come through.
    pracov.FieldByName(u"Nazev"_s)->SetValueQuietly(u"Sklad"_s);
    EXPECT_TRUE(RunFamilyChecks(family, *m_payroll, pracov, errors, warnings, hints, nullptr));
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_EQ(Lines(warnings), QStringList{L(u"Pozn."_s)});
    // The run for one field takes only its rules.
    EXPECT_FALSE(RunFamilyChecks(family, *m_payroll, pracov, errors, warnings, hints, pracov.FieldByName(u"Nazev"_s)));
    // The note is still empty, so an empty list shows two things: the rule of the other field was
    // not run, and the line from the previous run was cleared.
    EXPECT_TRUE(warnings.IsEmpty());
    pracov.Cancel();
}

// The check report calls the error and the warning rules itself and gets
// both lists of the same record; the driver gives only the errors.
TEST_P(PayrollChecks, TheErrorAndWarningRulesCalledDirectlyBothFillTheirLists)
{
    TFTable& zamest = m_payroll->taZamest;
    zamest.Append();
    SetValues(zamest, Employee());
    // The second call overrides two values of the valid employee. The personal number of one space
    // counts as missing and is an error, while the zero average earnings are a warning, so one
    // record has something for both lists.
    SetValues(zamest, {{u"Prac"_s, u" "_s}, {u"PrumVydelek"_s, 0.0}});
    data::TCheckList errors, warnings, hints;
    // Called directly, each function fills only the list it is given and does not ask whether the
    // other kind found anything. That is why the warning appears here next to an error, which the
    // driver below suppresses.
    EXPECT_TRUE(CheckZamestErrors(*m_payroll, zamest, errors));
    EXPECT_TRUE(CheckZamestWarnings(*m_payroll, zamest, warnings));
    EXPECT_EQ(Lines(errors), QStringList{L(t::NoPrac, u"Prac"_s)});
    EXPECT_EQ(Lines(warnings), QStringList{L(t::NoPrumVydelek, u"PrumVydelek"_s)});
    EXPECT_FALSE(CheckZamestHints(*m_payroll, zamest, hints));
    // The lists still hold the lines of the direct calls. One error and not two shows that the
    // driver clears them before it adds its own, and the empty warnings show that it holds them
    // back because of the error.
    EXPECT_TRUE(RunZamestChecks(*m_payroll, zamest, errors, warnings, hints));
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_TRUE(warnings.IsEmpty());
    zamest.Cancel();
}

// Workplaces and family states have no rules: the driver clears the lists
// and answers false, and their posts go on.
TEST_P(PayrollChecks, TablesWithoutRulesClearTheListsAndStore)
{
    TShown shown;
    // The drivers share one signature, so the two tables can go through the same loop. A table
    // without rules still needs a driver that clears all three lists, as a caller may pass lists
    // that hold old lines.
    const std::pair<TFTable*, TDriver> tables[] = {{&m_payroll->taPracov, RunPracovChecks},
                                                   {&m_payroll->taStav, RunStavChecks}};
    for (const auto& [table, driver] : tables) {
        table->Append();
        data::TCheckList errors, warnings, hints;
        // One old line in each list, so that the check for emptiness below cannot pass merely
        // because the lists were new.
        errors.Add(u"a"_s);
        warnings.Add(u"b"_s);
        hints.Add(u"c"_s);
        EXPECT_FALSE(driver(*m_payroll, *table, errors, warnings, hints, nullptr));
        EXPECT_TRUE(errors.IsEmpty() && warnings.IsEmpty() && hints.IsEmpty());
        table->Cancel();
    }
    // This goes through Post, and so through the table's own handler and not only the driver. The
    // register then holds two rows: the state S from SetUp and this one.
    m_payroll->taStav.Append();
    m_payroll->taStav.FieldByName(u"Stav"_s)->SetAsString(u"Z"_s);
    m_payroll->taStav.Post();
    EXPECT_EQ(CountRows(u"MSTAV.DB"_s), 2);
    EXPECT_TRUE(shown.Titles.isEmpty());
}

// A field-level run shows its errors alone under the pair caption and
// refuses the change, the field keeping its value; warnings found there are
// not shown and the change is taken.
TEST_P(PayrollChecks, AFieldChangeIsRefusedOnlyForErrors)
{
    TShown shown;
    TFTable& pojist = m_payroll->taPojist;
    // The test needs an insurer that is already stored. ASSERT stops it here, as an Edit on some
    // other row would make the later comparisons meaningless.
    ASSERT_TRUE(pojist.Locate(u"Pojistovna"_s, u"VZP"_s));
    pojist.Edit();
    pojist.FieldByName(u"KonSym"_s)->SetAsString(u"0308"_s);
    // The third character is the letter O and not a zero. SetAsString runs the field-level checks,
    // the error is shown, and EAbort leaves the field at the 0308 accepted just before.
    EXPECT_THROW(pojist.FieldByName(u"KonSym"_s)->SetAsString(u"03O8"_s), dataset::EAbort);
    EXPECT_EQ(pojist.FieldByName(u"KonSym"_s)->AsString(), u"0308"_s);
    // One title in all, although KonSym was changed twice: the accepted value has opened no
    // dialog.
    ASSERT_EQ(shown.Titles, QStringList{u"Nesrovnalosti - Zdravotní pojišťovny"_s});
    EXPECT_EQ(shown.Errors, QStringList{t::KonSymDigits});
    // A wrong account is only a warning: nothing shown, the value taken.
    pojist.FieldByName(u"KodBanky"_s)->SetAsString(u"0800"_s);
    // The bank code is known, so the only thing wrong is the prefix 18. The driver reports that as
    // a warning, and a warning at field level neither opens the dialog nor stops the change.
    pojist.FieldByName(u"BaUcet"_s)->SetAsString(u"18-2000145399"_s);
    EXPECT_EQ(pojist.FieldByName(u"BaUcet"_s)->AsString(), u"18-2000145399"_s);
    EXPECT_EQ(shown.Titles.size(), 1);
    pojist.Cancel();
}

// Warnings of a record without errors: not reported, the record is stored
// without a dialog; reported and one picked, the save is refused and the
// picked line's field gets the focus; while a master-total update runs the
// checks run and nothing is shown.
TEST_P(PayrollChecks, WarningsAtSaveFollowTheUsersChoice)
{
    TShown shown;
    TFTable& pojist = m_payroll->taPojist;
    // Builds a record whose only discrepancy is the account with the wrong prefix, a warning. Each
    // call needs its own code because some of the records are really stored.
    const auto append = [&](const QString& code) {
        pojist.Append();
        SetValues(pojist, {{u"Pojistovna"_s, code}, {u"BaUcet"_s, u"18-2000145399"_s}, {u"KodBanky"_s, u"0800"_s}});
    };
    // With reporting switched off the warning does not hold up the save. P1 becomes the fourth
    // insurer, which is the count the refused save below must leave unchanged.
    shown.Report = false;
    append(u"P1"_s);
    pojist.Post();
    EXPECT_TRUE(shown.Titles.isEmpty());
    EXPECT_EQ(CountRows(u"MPOJIST.DB"_s), 4);

    shown.Report = true;
    shown.Answer = {true, 0, true};
    append(u"P2"_s);
    EXPECT_THROW(pojist.Post(), dataset::EAbort);
    EXPECT_EQ(pojist.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(shown.Warnings, QStringList{t::BadBankAccount});
    EXPECT_EQ(shown.Focused, pojist.FieldByName(u"BaUcet"_s));
    EXPECT_EQ(CountRows(u"MPOJIST.DB"_s), 4);
    pojist.Cancel();

    // The dialog for P2 left its title here, and the last part has to prove that no new one is
    // added.
    shown.Titles.clear();
    // Reporting is still on and the answer would still refuse the save, so the silent store of P3
    // can only come from the master update. The begin and the end belong together: whatever is
    // saved between them goes without a dialog.
    data::BeginMasterUpdate();
    append(u"P3"_s);
    pojist.Post();
    data::EndMasterUpdate();
    EXPECT_TRUE(shown.Titles.isEmpty());
    EXPECT_EQ(CountRows(u"MPOJIST.DB"_s), 5);
}

// A register the rules cannot read refuses the save with the engine's
// error, and nothing is stored.
TEST_P(PayrollChecks, ARuleWhoseRegisterCannotBeReadRefusesTheSave)
{
    TShown shown;
    // The table name is resolved by requireTable and added through ident, while the fixed keywords
    // go in raw. The same statement then serves both engines.
    db::SqlBuilder drop;
    drop.raw(u"drop table "_s).ident(m_shared->requireTable(u"MSTAV.DB"_s));
    m_shared->exec(drop);
    TFTable& zamest = m_payroll->taZamest;
    // Counted before the attempt, so the test does not depend on how many employees the filled
    // data holds.
    const int before = CountRows(u"MZAMEST.DB"_s);
    zamest.Append();
    // A valid employee, so no rule has a discrepancy of its own to report. What stops the save is
    // the lookup of the family state in the dropped register. The values go in quietly, since a
    // normal change of RodinnyStav would already raise here.
    SetValues(zamest, Employee());
    // Any exception is accepted because the error comes from the database engine, and the test
    // runs on both.
    EXPECT_ANY_THROW(zamest.Post());
    EXPECT_EQ(zamest.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(CountRows(u"MZAMEST.DB"_s), before);
    // The field-level run raises the same way and the field keeps its value.
    EXPECT_ANY_THROW(zamest.FieldByName(u"RodinnyStav"_s)->SetAsString(u"Z"_s));
    // The S was written quietly before. The change to Z went through the checks and raised, so the
    // old value must still be there.
    EXPECT_EQ(zamest.FieldByName(u"RodinnyStav"_s)->AsString(), u"S"_s);
    zamest.Cancel();
}

// --- parameters and registers ----------------------------------------------------------------------

TEST_P(PayrollChecks, PayrollParameters)
{
    // A pay day within the range and the three series inserted by SetUp. The cases change only
    // what they are about.
    const TValues ok{
        {u"DenVyplaty"_s, 8}, {u"DoklRadaU"_s, u"um"_s}, {u"DoklRadaP"_s, u"pm"_s}, {u"DoklRadaZ"_s, u"zm"_s}};
    // After the name come the values, the field of the run, the errors and the warnings. The
    // limits of the pay day are tried from both sides: 1 and 31 pass, 0 has a message of its own
    // and 32 gets BadDenVyplaty with the number filled in. Two empty series count as equal, which
    // adds a third line to the two about missing ones. In the run for DoklRadaZ with both at "zm"
    // only the equality is left, as that series exists.
    const std::vector<TCase> cases{
        {"valid", {}, {}, {}, {}},
        {"equal empty series",
         {{u"DoklRadaP"_s, QString()}, {u"DoklRadaZ"_s, QString()}},
         {},
         {},
         {L(t::NoRadaP), L(t::NoRadaZ), L(t::SameRadaPZ, u"DoklRadaZ"_s)}},
        {"pay day 0",
         {{u"DenVyplaty"_s, 0}},
         {},
         {},
         {L(u"Den výplaty nemůže být 0. Zadejte den v rozsahu 1 až 31."_s, u"DenVyplaty"_s)}},
        {"pay day 1", {{u"DenVyplaty"_s, 1}}, {}, {}, {}},
        {"pay day 31", {{u"DenVyplaty"_s, 31}}, {}, {}, {}},
        {"pay day 32", {{u"DenVyplaty"_s, 32}}, {}, {}, {L(t::BadDenVyplaty.arg(u"32"_s), u"DenVyplaty"_s)}},
        {"unknown posting series", {{u"DoklRadaU"_s, u"xx"_s}}, {}, {}, {L(t::MissingRadaU)}},
        {"no posting series", {{u"DoklRadaU"_s, QString()}}, {}, {}, {L(t::NoRadaU)}},
        {"no posting series, single entry", {{u"DoklRadaU"_s, QString()}}, {}, {}, {}, true},
        {"unknown receivable series", {{u"DoklRadaP"_s, u"xx"_s}}, u"DoklRadaP"_s, {}, {L(t::MissingRadaP)}},
        {"equal series for the payable field",
         {{u"DoklRadaP"_s, u"zm"_s}},
         u"DoklRadaZ"_s,
         {},
         {L(t::SameRadaPZ, u"DoklRadaZ"_s)}},
        {"the pay day's field does not look at the series", {{u"DoklRadaP"_s, QString()}}, u"DenVyplaty"_s, {}, {}},
    };
    TFTable& par = m_payroll->taMParZpr;
    // The parameters are edited on the first row and not appended. The valid values are written
    // again for each case, so what the filled data holds there does not matter.
    RunCases(par, RunMParZprChecks, cases, [&](const TCase&) {
        par.First();
        par.Edit();
        SetValues(par, ok);
    });
}

TEST_P(PayrollChecks, PostingParameters)
{
    // The valid base has the posting kind MZ, which must be in the register. The code XX is left
    // out for the case of an unknown kind.
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s}, {u"MZ"_s, u"Mzdy"_s});
    const TValues ok{{u"SpecSym"_s, u"12"_s},
                     {u"KonSym"_s, u"0308"_s},
                     {u"Druh"_s, u"MZ"_s},
                     {u"ZpAUMD"_s, QString()},
                     {u"ZpAUD"_s, u"AP"_s}};
    TFTable& par = m_payroll->taMParUct;
    // The cases look rows up by ID, and with the filter off Locate is not limited to the rows the
    // filter lets through.
    par.SetFiltered(false);
    ASSERT_TRUE(par.Locate(u"ID"_s, 3000));
    // The expected message contains the caption of the field. It is taken from the table, so a
    // changed caption does not break the test.
    const QString druhLabel = par.FieldByName(u"Druh"_s)->DisplayLabel();
    // The row's ID goes with the case because the rules depend on it: a symbol that is wrong on
    // row 3010 is accepted on rows 3000 and 3050.
    struct TRow {
        int Id;
        TCase Case;
    };
    // The processing codes show that blanks around a code are ignored: " PA " in ZpAUMD passes
    // while "NA" in ZpAUD is reported. An empty code passes as well, as the base has one. The
    // missing kind is an error only in single entry, and there even the run for ZpAUD reports it,
    // with the line attached to Druh.
    const std::vector<TRow> rows{
        {3010, {"valid", {}, {}, {}, {}}},
        {3010, {"specific symbol", {{u"SpecSym"_s, u"1a"_s}}, {}, {L(t::SpecSymDigits, u"SpecSym"_s)}, {}}},
        {3010, {"constant symbol", {{u"KonSym"_s, u"x"_s}}, u"KonSym"_s, {L(t::KonSymDigits, u"KonSym"_s)}, {}}},
        {3000, {"row 3000 exempt", {{u"SpecSym"_s, u"1a"_s}, {u"KonSym"_s, u"x"_s}}, {}, {}, {}}},
        {3050, {"row 3050 exempt", {{u"SpecSym"_s, u"1a"_s}, {u"KonSym"_s, u"x"_s}}, {}, {}, {}}},
        {3010, {"no kind, double entry", {{u"Druh"_s, QString()}}, {}, {}, {}}},
        {3010,
         {"no kind, single entry",
          {{u"Druh"_s, QString()}},
          u"ZpAUD"_s,
          {L(u"Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s.arg(druhLabel),
             u"Druh"_s)},
          {},
          true}},
        {3010, {"unknown kind", {{u"Druh"_s, u"XX"_s}}, u"Druh"_s, {L(t::UnknownDruh.arg(u"XX"_s), u"Druh"_s)}, {}}},
        {3010, {"processing code", {{u"ZpAUMD"_s, u"X"_s}}, {}, {}, {L(t::BadZpAU, u"ZpAUMD"_s)}}},
        {3010,
         {"processing codes", {{u"ZpAUMD"_s, u" PA "_s}, {u"ZpAUD"_s, u"NA"_s}}, {}, {}, {L(t::BadZpAU, u"ZpAUD"_s)}}},
    };
    // Every case stands on a row of its own choice, so RunCases is called with one case at a time
    // and the lambda finds that case's row.
    for (const TRow& row : rows)
        RunCases(par, RunMParUctChecks, {row.Case}, [&](const TCase&) {
            ASSERT_TRUE(par.Locate(u"ID"_s, row.Id));
            par.Edit();
            SetValues(par, ok);
        });
}

TEST_P(PayrollChecks, EmployeeCategories)
{
    // One accepted letter for each of the three insurance codes, with a category code that is not
    // blank.
    const TValues ok{{u"Odvod"_s, u"X"_s}, {u"ZdrPoj"_s, u"P"_s}, {u"SocPoj"_s, u"R"_s}, {u"Nem"_s, u"N"_s}};
    // The same letter is not valid everywhere: "0" passes as the health code but is an error as
    // Nem. An empty health code is an error, while a blank category code is only a warning. The
    // run for Nem leaves out the equally wrong SocPoj, so the rules of the three codes are tied to
    // their own fields.
    RunAppendCases(m_payroll->taOdvody, RunOdvodyChecks, ok,
                   {
                       {"valid", {}, {}, {}, {}},
                       {"empty health code", {{u"ZdrPoj"_s, QString()}}, {}, {L(t::BadZdrPoj, u"ZdrPoj"_s)}, {}},
                       {"codes",
                        {{u"ZdrPoj"_s, u"0"_s}, {u"SocPoj"_s, u"X"_s}, {u"Nem"_s, u"0"_s}},
                        {},
                        {L(t::BadSocPoj, u"SocPoj"_s), L(t::BadNem, u"Nem"_s)},
                        {}},
                       {"the field of the run only",
                        {{u"SocPoj"_s, u"X"_s}, {u"Nem"_s, u"0"_s}},
                        u"Nem"_s,
                        {L(t::BadNem, u"Nem"_s)},
                        {}},
                       {"no category code", {{u"Odvod"_s, u" "_s}}, {}, {}, {L(t::NoOdvod, u"Odvod"_s)}},
                   });
}

// Every kind against every type letter: the allowed pairs of each kind.
TEST_P(PayrollChecks, ComponentKindsAndTypes)
{
    // For each kind the second string holds the letters of its types. The kind D is missing on
    // purpose, as every type is accepted with it.
    const std::pair<QString, QString> allowed[] = {
        {u"P"_s, u"PC"_s}, {u"N"_s, u"DPSO"_s}, {u"S"_s, u"POS"_s}, {u"A"_s, u"NOCMPVDUER"_s}};
    // The full texts are written out here and not taken from the shared constants, so a change of
    // wording in the rules shows up as a failure.
    const QMap<QString, QString> messages{
        {u"P"_s, u"Při použití druhu \"P\" může být typ \"P\", nebo \"C\""_s},
        {u"N"_s, u"Při použití druhu \"N\" může být typ \"D\", \"P\", \"S\", nebo \"O\""_s},
        {u"S"_s, u"Při použití druhu \"S\" může být typ \"P\", \"O\", nebo \"S\""_s},
        {u"A"_s,
         u"Při použití druhu \"A\" může být typ \"N\", \"U\", \"O\", \"M\", \"P\", \"V\", \"E\", \"R\" nebo \"C\""_s}};
    std::vector<TCase> cases;
    std::vector<std::string> names;
    // The cases keep c_str() pointers into these strings. If the vector grew, the strings would
    // move, and short ones hold their characters inside the object, so the pointers would dangle.
    // Five kinds times thirteen types make 65 names, well within the 200 reserved. Raise the
    // number if the lists below ever outgrow it.
    names.reserve(200);
    for (const QString& druh : {u"P"_s, u"N"_s, u"S"_s, u"A"_s, u"D"_s})
        for (const QString& typ : QString(u"PCDSONMVUERX "_s).split(QString(), Qt::SkipEmptyParts)) {
            // The default is that every type is allowed, and it stays in force for D, which has no
            // entry in the table. The blank at the end of the letters stands for an empty type: it
            // is trimmed away when the value is set, but is still looked up here as a blank.
            QString ok = u"PCDSONMVUERX "_s;
            for (const auto& [kind, types] : allowed)
                if (kind == druh)
                    ok = types;
            names.push_back((druh + u"/"_s + typ).toStdString());
            // The run is for the kind field, while the line is expected on the type field. The
            // rule reacts to a change of the kind and points at the type that no longer fits.
            TCase c{names.back().c_str(),
                    {{u"DruhSkladby"_s, druh}, {u"TypSkladby"_s, typ.trimmed()}},
                    u"DruhSkladby"_s,
                    {},
                    {}};
            // For kind P and type C nothing is expected, for P and D the message of P. The empty
            // type is expected to be refused with P, N, S and A, as none of their lists contains
            // the blank. With D nothing is ever added.
            if (!ok.contains(typ))
                c.Errors << L(messages.value(druh), u"TypSkladby"_s);
            cases.push_back(c);
        }
    cases.push_back({"unknown kind",
                     {{u"DruhSkladby"_s, u"X"_s}, {u"TypSkladby"_s, u"P"_s}},
                     {},
                     {L(u"Druh složky může být \"P\", \"N\", \"S\", \"A\", nebo \"D\""_s, u"DruhSkladby"_s)},
                     {}});
    // P with O is a forbidden pair, yet the run for the type field reports nothing. The pair is
    // judged only when the kind changes or the whole record is checked.
    cases.push_back({"type field runs no kind rule",
                     {{u"DruhSkladby"_s, u"P"_s}, {u"TypSkladby"_s, u"O"_s}},
                     u"TypSkladby"_s,
                     {},
                     {}});
    // The kind and type come from the base, P with P, which is an allowed pair, so the only line
    // left is the one about the certificate.
    cases.push_back({"leaving certificate of a supplement",
                     {{u"ZapList"_s, true}},
                     {},
                     {},
                     {L(t::ZapListOnlyAbsence.arg(u"Nepřítomnost (absence)"_s), u"ZapList"_s)}});
    cases.push_back({"leaving certificate of an absence",
                     {{u"DruhSkladby"_s, u"A"_s}, {u"TypSkladby"_s, u"N"_s}, {u"ZapList"_s, true}},
                     {},
                     {},
                     {}});
    // The base is a valid supplement. The generated cases override its kind and type, and the
    // certificate cases rely on it.
    RunAppendCases(m_payroll->taSkladby, RunSkladbyChecks,
                   {{u"Skladba"_s, u"X1"_s}, {u"DruhSkladby"_s, u"P"_s}, {u"TypSkladby"_s, u"P"_s}}, cases);
}

TEST_P(PayrollChecks, PlanningCalendar)
{
    // The message names the last allowed day, so each case states how many days its month has.
    const auto kalDny = [](int days) {
        return L(u"Kalendářní dny mohou být v rozsahu 1 až %1 (dnů)"_s.arg(days), u"KalDny"_s);
    };
    // The upper limit follows the month and the year: 29 for February 2008, a leap year, 28 for
    // February 2009 and 31 for January. A month of 13 gives only the line about the month and none
    // about the days. The years 1900 and 2050 are the outermost accepted ones. The year cases use
    // 28 days, which every February has, so that the day rule stays silent.
    RunAppendCases(m_payroll->taPlankal, RunPlankalChecks, {{u"Rok"_s, 2008}, {u"Mesic"_s, 2}, {u"KalDny"_s, 29.0}},
                   {
                       {"February 2008 has 29 days", {}, {}, {}, {}},
                       {"not 30", {{u"KalDny"_s, 30.0}}, {}, {kalDny(29)}, {}},
                       {"February 2009 has 28", {{u"Rok"_s, 2009}}, {}, {kalDny(28)}, {}},
                       {"no days", {{u"Mesic"_s, 1}, {u"KalDny"_s, 0.0}}, u"KalDny"_s, {kalDny(31)}, {}},
                       {"month 13", {{u"Mesic"_s, 13}}, {}, {L(t::BadMesic, u"Mesic"_s)}, {}},
                       {"month 0", {{u"Mesic"_s, 0}}, u"Mesic"_s, {L(t::BadMesic, u"Mesic"_s)}, {}},
                       {"year 1900", {{u"Rok"_s, 1900}, {u"KalDny"_s, 28.0}}, {}, {}, {}},
                       {"year 2050", {{u"Rok"_s, 2050}, {u"KalDny"_s, 28.0}}, {}, {}, {}},
                       {"year 1899", {{u"Rok"_s, 1899}, {u"KalDny"_s, 28.0}}, u"Rok"_s, {L(t::BadRok, u"Rok"_s)}, {}},
                       {"year 2051", {{u"Rok"_s, 2051}, {u"KalDny"_s, 28.0}}, {}, {L(t::BadRok, u"Rok"_s)}, {}},
                   });
}

// The bank account of the insurers is checked once (its prefix and number
// each by the central bank's weights): one wrong account gives one line.
TEST_P(PayrollChecks, HealthInsurers)
{
    // The code is part of the message. An account without a bank therefore expects the same text
    // with nothing filled in.
    const auto bank = [](const QString& code) { return L(t::UnknownBankCode.arg(code), u"KodBanky"_s); };
    // The weighted sum must divide by 11. Prefix 19 gives 1*2 + 9*1 = 11 and passes, 18 gives 10
    // and fails. Number 2000145399 gives 12 + 10 + 20 + 40 + 12 + 18 + 9 = 121, which is 11 times
    // 11, while a last digit of 8 gives 120 and fails. For the identification number 12345679 the
    // weights 8 down to 2 give 112, the remainder by 11 is 2, and 11 - 2 = 9 is the last digit.
    // With 8 at the end it is refused.
    RunAppendCases(
        m_payroll->taPojist, RunPojistChecks,
        {{u"Pojistovna"_s, u"ZP"_s},
         {u"ICO"_s, u"12345679"_s},
         {u"BaUcet"_s, u"19-2000145399"_s},
         {u"KodBanky"_s, u"0800"_s},
         {u"KonSym"_s, u"0308"_s},
         {u"SpecSym"_s, QString()}},
        {
            {"valid", {}, {}, {}, {}},
            {"no code", {{u"Pojistovna"_s, u"  "_s}}, {}, {L(t::NoPojistovna, u"Pojistovna"_s)}, {}},
            {"symbols",
             {{u"KonSym"_s, u"0 308"_s}, {u"SpecSym"_s, u"x"_s}},
             {},
             {L(t::KonSymDigits, u"KonSym"_s), L(t::SpecSymDigits, u"SpecSym"_s)},
             {}},
            {"identification number", {{u"ICO"_s, u"12345678"_s}}, u"ICO"_s, {L(t::BadIco, u"ICO"_s)}, {}},
            {"no identification number", {{u"ICO"_s, QString()}}, {}, {}, {}},
            {"account without a bank", {{u"KodBanky"_s, QString()}}, {}, {bank(QString())}, {}},
            {"unknown bank", {{u"KodBanky"_s, u"9999"_s}}, u"KodBanky"_s, {bank(u"9999"_s)}, {}},
            {"no account, no bank", {{u"BaUcet"_s, QString()}, {u"KodBanky"_s, QString()}}, {}, {}, {}},
            {"account without a prefix", {{u"BaUcet"_s, u"2000145399"_s}}, {}, {}, {}},
            {"wrong prefix", {{u"BaUcet"_s, u"18-2000145399"_s}}, {}, {}, {L(t::BadBankAccount, u"BaUcet"_s)}},
            {"wrong number", {{u"BaUcet"_s, u"2000145398"_s}}, u"BaUcet"_s, {}, {L(t::BadBankAccount, u"BaUcet"_s)}},
        });
}

// --- employees ------------------------------------------------------------------------------------

TEST_P(PayrollChecks, Employees)
{
    // Only a blank personal number and symbols with other characters than digits are errors. The
    // rest are warnings, and they disappear for a removed employee or next to an error. The empty
    // relation is reported twice, as missing and as none of the allowed ones. Several runs for one
    // field expect the line elsewhere: a changed start date is reported on the end date, and a
    // changed monthly tariff on the hourly one. Limits are inclusive, so 7 days a week and an end
    // on the first day pass.
    RunAppendCases(
        m_payroll->taZamest, RunZamestChecks, Employee(),
        {
            {"valid", {}, {}, {}, {}},
            {"removed: no warnings",
             {{u"Vyrazen"_s, true}, {u"KrestniJmeno"_s, QString()}, {u"MesTarif"_s, 0.0}},
             {},
             {},
             {}},
            {"removed without a personal number",
             {{u"Vyrazen"_s, true}, {u"Prac"_s, u" "_s}},
             {},
             {L(t::NoPrac, u"Prac"_s)},
             {}},
            {"symbols",
             {{u"SpecSym"_s, u"1-2"_s}, {u"KonSym"_s, u"a"_s}},
             {},
             {L(t::SpecSymDigits, u"SpecSym"_s), L(t::KonSymDigits, u"KonSym"_s)},
             {}},
            {"names",
             {{u"KrestniJmeno"_s, QString()}, {u"Prijmeni"_s, QString()}},
             {},
             {},
             {L(t::NoKrestniJmeno, u"KrestniJmeno"_s), L(u"Zadejte příjmení pracovníka"_s, u"Prijmeni"_s)}},
            {"family state", {{u"RodinnyStav"_s, u"X"_s}}, {}, {}, {L(t::UnknownStav, u"RodinnyStav"_s)}},
            {"no family state", {{u"RodinnyStav"_s, QString()}}, {}, {}, {L(t::NoStav, u"RodinnyStav"_s)}},
            {"no relation: both messages",
             {{u"PracPravVztah"_s, QString()}},
             {},
             {},
             {L(t::NoPracPravVztah, u"PracPravVztah"_s),
              L(t::BadPracPravVztah.arg(u"P"_s, u"M"_s), u"PracPravVztah"_s)}},
            {"relation M", {{u"PracPravVztah"_s, u"M"_s}}, {}, {}, {}},
            {"reduced capacity",
             {{u"ZPS"_s, u"ZT"_s}},
             {},
             {},
             {L(t::BadZPS.arg(u"N"_s, u"ZTP"_s, u"ZTPP"_s), u"ZPS"_s)}},
            {"unknown insurer", {{u"Pojistovna"_s, u"XYZ"_s}}, {}, {}, {L(t::UnknownPojistovna, u"Pojistovna"_s)}},
            {"no insurer", {{u"Pojistovna"_s, QString()}}, {}, {}, {L(t::NoZamestPojistovna, u"Pojistovna"_s)}},
            {"no insurer in a category without health insurance",
             {{u"Pojistovna"_s, QString()}, {u"Odvod"_s, u"DPP"_s}},
             {},
             {},
             {}},
            {"unknown category",
             {{u"Odvod"_s, u"ABC"_s}},
             {},
             {},
             {L(u"Zkratka kategorie není v seznamu kategorií (odvodů). Zkratku najdete na záložce \"Zařazení\" (Alt+A)"_s,
                u"Odvod"_s)}},
            {"registers",
             {{u"Funkce"_s, u"F"_s}, {u"Pracoviste"_s, u"W"_s}, {u"Vzdelani"_s, u"V"_s}},
             {},
             {},
             {L(t::UnknownFunkce, u"Funkce"_s), L(t::UnknownPracoviste, u"Pracoviste"_s),
              L(t::UnknownVzdelani, u"Vzdelani"_s)}},
            {"end date equal to the start", {{u"DatumUkonceni"_s, QDate(2008, 1, 2)}}, {}, {}, {}},
            {"end date before the start",
             {{u"DatumUkonceni"_s, QDate(2008, 1, 1)}},
             u"DatumNastupu"_s,
             {},
             {L(t::UkonceniBeforeNastup, u"DatumUkonceni"_s)}},
            {"7 days a week", {{u"TydUvazDnu"_s, 7.0}}, {}, {}, {}},
            {"7.5 days a week", {{u"TydUvazDnu"_s, 7.5}}, {}, {}, {L(t::TydUvazDnuOver7, u"TydUvazDnu"_s)}},
            {"0 days a week", {{u"TydUvazDnu"_s, 0.0}}, {}, {}, {L(t::NoTydUvazDnu, u"TydUvazDnu"_s)}},
            {"no hours", {{u"TydUvazHod"_s, 0.0}}, {}, {}, {L(t::NoTydUvazHod, u"TydUvazHod"_s)}},
            {"class 00", {{u"Trida"_s, u"00"_s}}, {}, {}, {}},
            {"class T1", {{u"Trida"_s, u"T1"_s}}, {}, {}, {}},
            {"unknown class", {{u"Trida"_s, u"T9"_s}}, {}, {}, {L(t::UnknownTrida, u"Trida"_s)}},
            {"bank",
             {{u"BaUcet"_s, u"18-2000145399"_s}, {u"KodBanky"_s, u"9999"_s}},
             {},
             {},
             {L(t::BadBankAccount, u"BaUcet"_s), L(t::UnknownBankCode.arg(u"9999"_s), u"KodBanky"_s)}},
            {"wage to the account",
             {{u"MzdaNaUcet"_s, true}, {u"BaUcet"_s, QString()}, {u"KodBanky"_s, QString()}},
             {},
             {},
             {L(t::MzdaNaUcetNoBaUcet, u"BaUcet"_s), L(t::MzdaNaUcetNoVarSym, u"VarSym"_s)}},
            {"variable symbol field, not to the account", {}, u"VarSym"_s, {}, {}},
            {"variable symbol field",
             {{u"MzdaNaUcet"_s, true}},
             u"VarSym"_s,
             {},
             {L(t::MzdaNaUcetNoVarSym, u"VarSym"_s)}},
            {"the switch checks the account, not the symbol",
             {{u"MzdaNaUcet"_s, true}, {u"BaUcet"_s, QString()}, {u"KodBanky"_s, QString()}},
             u"MzdaNaUcet"_s,
             {},
             {L(t::MzdaNaUcetNoBaUcet, u"BaUcet"_s)}},
            {"two tariffs", {{u"HodTarif"_s, 90.0}}, {}, {}, {L(t::TwoTariffs, u"HodTarif"_s)}},
            {"no tariff", {{u"MesTarif"_s, 0.0}}, u"MesTarif"_s, {}, {L(t::NoTariff, u"HodTarif"_s)}},
            {"negative average earnings", {{u"PrumVydelek"_s, -5.0}}, {}, {}, {}},
            {"no average earnings", {{u"PrumVydelek"_s, 0.0}}, {}, {}, {L(t::NoPrumVydelek, u"PrumVydelek"_s)}},
            {"an error hides the warnings",
             {{u"Prac"_s, QString()}, {u"PrumVydelek"_s, 0.0}},
             {},
             {L(t::NoPrac, u"Prac"_s)},
             {}},
        });
}

// --- employee detail tables ------------------------------------------------------------------------

TEST_P(PayrollChecks, RecurringComponents)
{
    // Written out in full because the text differs from the one for the kind A in
    // ComponentKindsAndTypes. The two messages must not be exchanged.
    const QString absenceTypes =
        u"Při použití druhu \"A\" může být typ \"N\", \"U\", \"O\", \"M\", \"P\", \"E\", \"R\", \"C\" nebo \"D\""_s;
    // The base is a component with a rate of 10. Changing it to the compensation N with D leaves
    // that rate in place, and that is what gets reported. A fine, type S, has to be negative: -100
    // passes and +100 is warned of. Accounts missing from the chart are reported for each side on
    // its own, but not at all in a single-entry company.
    RunAppendCases(m_payroll->taZa2OpSloz, RunZa2OpSlozChecks,
                   {{u"Prac"_s, u"NOV1"_s},
                    {u"Skladba"_s, u"S1"_s},
                    {u"DruhSkladby"_s, u"S"_s},
                    {u"TypSkladby"_s, u"P"_s},
                    {u"Sazba"_s, 10.0}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"no employee", {{u"Prac"_s, u" "_s}}, {}, {L(t::NoPrac, u"Prac"_s)}, {}},
                       {"compensation with a rate",
                        {{u"DruhSkladby"_s, u"N"_s}, {u"TypSkladby"_s, u"D"_s}},
                        {},
                        {},
                        {L(t::SazbaForNahrada, u"Sazba"_s)}},
                       {"fine of -100", {{u"TypSkladby"_s, u"S"_s}, {u"Sazba"_s, -100.0}}, {}, {}, {}},
                       {"fine of +100",
                        {{u"TypSkladby"_s, u"S"_s}, {u"Sazba"_s, 100.0}},
                        u"Sazba"_s,
                        {},
                        {L(t::SankceNegative, u"Sazba"_s)}},
                       {"absence of type V", {{u"DruhSkladby"_s, u"A"_s}, {u"TypSkladby"_s, u"V"_s}}, {}, {}, {}},
                       {"absence of type X",
                        {{u"DruhSkladby"_s, u"A"_s}, {u"TypSkladby"_s, u"X"_s}},
                        {},
                        {L(absenceTypes, u"TypSkladby"_s)},
                        {}},
                       {"unknown kind of posting",
                        {{u"Druh"_s, u"XX"_s}},
                        u"Druh"_s,
                        {L(t::UnknownDruh.arg(u"XX"_s), u"Druh"_s)},
                        {}},
                       {"unknown code", {{u"Skladba"_s, u"ZZ"_s}}, {}, {}, {L(t::UnknownSkladba, u"Skladba"_s)}},
                       {"accounts not in the chart",
                        {{u"UcetMD"_s, u"999999"_s}, {u"UcetD"_s, u"999998"_s}},
                        {},
                        {},
                        {L(t::UcetNotInRozvrh, u"UcetMD"_s), L(t::UcetNotInRozvrh, u"UcetD"_s)}},
                       {"accounts of a single-entry company", {{u"UcetMD"_s, u"999999"_s}}, {}, {}, {}, true},
                   });
}

TEST_P(PayrollChecks, AbsenceAndWageArchives)
{
    // An empty code gives only the message that an absence is required, while the unknown ZZ also
    // gets the one about the register. A known supplement, P1, is refused for its kind alone.
    RunAppendCases(
        m_payroll->taZa2Nesch, RunZa2NeschChecks,
        {{u"Prac"_s, u"NOV1"_s}, {u"Skladba"_s, u"A1"_s}, {u"TypSkladby"_s, u"N"_s}},
        {
            {"valid", {}, {}, {}, {}},
            {"no code: only the kind", {{u"Skladba"_s, QString()}}, {}, {L(t::NeschOnlyAbsence, u"Skladba"_s)}, {}},
            {"unknown code",
             {{u"Skladba"_s, u"ZZ"_s}},
             {},
             {L(t::UnknownSkladba, u"Skladba"_s), L(t::NeschOnlyAbsence, u"Skladba"_s)},
             {}},
            {"a supplement", {{u"Skladba"_s, u"P1"_s}}, u"Skladba"_s, {L(t::NeschOnlyAbsence, u"Skladba"_s)}, {}},
            {"absence type",
             {{u"TypSkladby"_s, u"X"_s}},
             {},
             {L(u"Typ skladby u nepřítomnosti může být pouze \"N\", \"U\", \"O\", \"M\", \"P\", \"E\", "
                "\"R\", \"C\" nebo \"D\""_s,
                u"TypSkladby"_s)},
             {}},
        });
    // The archive accepts years from 1990 on, so 1990 passes and 1989 does not. This limit is its
    // own: the planning calendar goes back to 1900, though both use the same message.
    RunAppendCases(m_payroll->taZa2ArMz, RunZa2ArMzChecks, {{u"Prac"_s, u"NOV1"_s}, {u"Rok"_s, 2000}, {u"Mesic"_s, 1}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"year 1990", {{u"Rok"_s, 1990}}, {}, {}, {}},
                       {"year 1989", {{u"Rok"_s, 1989}}, {}, {L(t::BadRok, u"Rok"_s)}, {}},
                       {"month 13", {{u"Mesic"_s, 13}}, {}, {L(t::BadMesic, u"Mesic"_s)}, {}},
                   });
}

TEST_P(PayrollChecks, RecurringNonTaxablePartsAndDeductions)
{
    // NOV2 gets a signed declaration so that the base record passes. The case without one only
    // switches to NOV1.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"Prohlaseni"_s}, {true});
    const QString typy =
        u"Druh nezdanitelné části základu daně může být \"Z\", \"D\", \"N\", \"C\", \"P\", "
        "\"T\", \"S\", \"A\", \"E\", \"I\", \"O\", \"U\", \"V\", \"L\", \"M\" nebo "
        "\"R\". Vyberte ze seznamu."_s;
    // The monthly 2070 and the yearly 24840, twelve times as much, may not stand side by side even
    // when they agree. The clash is looked for only when the whole record is checked, so the run
    // for MesCastka with the same values stays silent.
    RunAppendCases(
        m_payroll->taZa2OpNezdC, RunZa2OpNezdCChecks,
        {{u"Prac"_s, u"NOV2"_s}, {u"Typ"_s, u"Z"_s}, {u"Rok"_s, 2008}, {u"MesCastka"_s, 2070.0}, {u"RocCastka"_s, 0.0}},
        {
            {"valid", {}, {}, {}, {}},
            {"type", {{u"Typ"_s, u"X"_s}}, u"Typ"_s, {L(typy, u"Typ"_s)}, {}},
            {"no year", {{u"Rok"_s, 0}}, {}, {L(t::NoRok, u"Rok"_s)}, {}},
            {"no declaration",
             {{u"Prac"_s, u"NOV1"_s}},
             u"MesCastka"_s,
             {},
             {L(t::NezdCWithoutProhlaseni, u"MesCastka"_s)}},
            {"yearly and monthly amount",
             {{u"RocCastka"_s, 24840.0}},
             {},
             {},
             {L(t::RocCastkaWithMesCastka, u"RocCastka"_s)}},
            {"the yearly amount only for the whole record", {{u"RocCastka"_s, 24840.0}}, u"MesCastka"_s, {}, {}},
        });
    // The insurer's code VZP is accepted as a partner here. The wrong account number comes without
    // a bank code, so two lines are expected, the second with an empty code in its text. A
    // validity with only the start filled in is open and is not compared.
    RunAppendCases(m_payroll->taZa2OpSr, RunZa2OpSrChecks, {{u"Prac"_s, u"NOV1"_s}, {u"Firma"_s, u"VZP"_s}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"symbols",
                        {{u"SpecSym"_s, u"x"_s}, {u"KonSym"_s, u"1 2"_s}},
                        {},
                        {L(t::SpecSymDigits, u"SpecSym"_s), L(t::KonSymDigits, u"KonSym"_s)},
                        {}},
                       {"unknown partner", {{u"Firma"_s, u"XX"_s}}, {}, {}, {L(t::UnknownFirma, u"Firma"_s)}},
                       {"validity",
                        {{u"PlatnostOd"_s, QDate(2008, 2, 1)}, {u"PlatnostDo"_s, QDate(2008, 1, 31)}},
                        u"PlatnostOd"_s,
                        {},
                        {L(t::PlatnostDoBeforeOd, u"PlatnostDo"_s)}},
                       {"open validity", {{u"PlatnostOd"_s, QDate(2008, 2, 1)}}, {}, {}, {}},
                       {"bank",
                        {{u"BaUcet"_s, u"2000145398"_s}},
                        {},
                        {},
                        {L(t::BadBankAccount, u"BaUcet"_s), L(t::UnknownBankCode.arg(QString()), u"KodBanky"_s)}},
                       {"account of a single-entry company", {{u"UcetD"_s, u"999999"_s}}, {}, {}, {}, true},
                   });
}

TEST_P(PayrollChecks, ChildrenLeaveAndSurnames)
{
    // The two employees get different relations because a missing leave entitlement is reported
    // for P but not for M.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"PracPravVztah"_s}, {u"P"_s});
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"PracPravVztah"_s}, {u"M"_s});
    // The blank birth number counts as missing, and the date is emptied with a null value. Both
    // are warnings, so neither stops a save.
    RunAppendCases(m_payroll->taZa2Deti, RunZa2DetiChecks,
                   {{u"Prac"_s, u"NOV1"_s}, {u"RC"_s, u"085312/1234"_s}, {u"Narozeni"_s, QDate(2008, 3, 12)}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"no birth data",
                        {{u"RC"_s, u" "_s}, {u"Narozeni"_s, QVariant()}},
                        {},
                        {},
                        {L(t::NoRC, u"RC"_s), L(t::NoNarozeni, u"Narozeni"_s)}},
                   });
    // The same entitlement of 0 is reported for NOV1 and accepted for NOV2. The only difference
    // between the two cases is the relation set above.
    RunAppendCases(m_payroll->taZa2Dovol, RunZa2DovolChecks,
                   {{u"Prac"_s, u"NOV1"_s}, {u"Rok"_s, 2009}, {u"Narok"_s, 20.0}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"no entitlement", {{u"Narok"_s, 0.0}}, {}, {}, {L(t::NoNarok, u"Narok"_s)}},
                       {"no entitlement of relation M", {{u"Prac"_s, u"NOV2"_s}, {u"Narok"_s, 0.0}}, {}, {}, {}},
                       {"no year", {{u"Rok"_s, 0}}, u"Rok"_s, {}, {L(t::NoRok, u"Rok"_s)}},
                   });
    // A surname made of one space counts as empty.
    RunAppendCases(m_payroll->taZa2Prijm, RunZa2PrijmChecks, {{u"Prac"_s, u"NOV1"_s}, {u"Prijmeni"_s, u"Nová"_s}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"no surname", {{u"Prijmeni"_s, u" "_s}}, {}, {}, {L(t::NoPrijmeniHistory, u"Prijmeni"_s)}},
                   });
}

// --- monthly wages ----------------------------------------------------------------------------------

// A cursor of the monthly wages of its own with the computed amounts the
// wage computation gives, their values set by the test.
class PayrollWageChecks : public PayrollChecks {
protected:
    void SetUp() override
    {
        PayrollChecks::SetUp();
        // The parent's SetUp may have returned early, which does not stop this one. The state is
        // therefore tested again before the module and its database are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The yearly parameters of the wages' months (a month without them
        // is warned of).
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
        // A separate table on the same database as taMzdy. The calculated fields and the handler
        // added below stay off the module's own wage table.
        m_wages = std::make_unique<TFTable>(m_payroll->taMzdy.Database());
        m_wages->SetTableName(u"MMZDY.DB"_s);
        // The fields have to be declared before Open, and each name a case gives with "Ca" must be
        // among them or be the text field below, since the handler looks it up by name.
        for (const char* name : {"CaZaklZPPr", "CaZaklSPPr", "CaZPZaPr", "CaSPZaPr", "CaNVZaPr", "CaDanPr",
                                 "CaCistaMzda", "CaVyplata", "CaDobirka", "CaVHotovosti", "CaDluh"})
            m_wages->AddCalcField(QString::fromLatin1(name), dataset::TFieldType::ftFloat);
        m_wages->AddCalcField(u"CaTypDanPr"_s, dataset::TFieldType::ftString, 1);
        // Stands in for the wage computation: whenever calculated fields are wanted, it copies in
        // the values of the current case. Fields the case does not mention are left alone. The
        // handler keeps a pointer to the fixture, so the table must not outlive it.
        data::Rules(*m_wages).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
            for (auto it = m_computed.cbegin(); it != m_computed.cend(); ++it)
                ds.FieldByName(it.key())->SetValue(it.value());
        });
        // Opened last, once the table name, the calculated fields and the handler that fills them
        // are in place.
        m_wages->Open();
    }
    void TearDown() override
    {
        // The table goes first because it works on the payroll module's database, which the
        // parent's TearDown takes down.
        m_wages.reset();
        PayrollChecks::TearDown();
    }
    // A new wage of NOV1 in February 2008 that agrees with his card, the
    // computed values of the case (the fields beginning with "Ca") taken
    // apart from the record's.
    void RunWageCases(const std::vector<TCase>& cases)
    {
        RunCases(*m_wages, RunMzdyChecks, cases, [this](const TCase& c) {
            // Emptied for every case, otherwise the computed amounts of one case would turn up in
            // the next. It is filled before Append, so the handler already finds the right values
            // when the new row is calculated.
            m_computed.clear();
            for (const auto& [name, value] : c.Values)
                if (name.startsWith(u"Ca"_s))
                    m_computed[name] = value;
            m_wages->Append();
            // The key 99 is not arbitrary: MonthlyWages stores an absence row for that wage, and
            // the expected days come from it. The category, insurer, tariff and declaration repeat
            // NOV1's card, as each difference from it would be a warning.
            SetValues(*m_wages, {{u"Klic"_s, 99},
                                 {u"Prac"_s, u"NOV1"_s},
                                 {u"Rok"_s, 2008},
                                 {u"Mesic"_s, 2},
                                 {u"Odvod"_s, u"HPP"_s},
                                 {u"Pojistovna"_s, u"VZP"_s},
                                 {u"MesTarif"_s, 20000.0},
                                 {u"DnyVMes"_s, 21.0},
                                 {u"Prohlaseni"_s, false}});
        });
    }
    // Owned here and released in TearDown before the parent's part runs.
    std::unique_ptr<TFTable> m_wages;
    // The computed values of the running case by field name, written by RunWageCases and read by
    // the CalcFields handler.
    QMap<QString, QVariant> m_computed;
};

TEST_P(PayrollWageChecks, MonthlyWages)
{
    // In the category RR both insurances have the code R. The case "category R" enters a health
    // base of 100 and a social amount of 5 that nothing computed matches, and still expects only
    // the difference from the card.
    Insert(u"MODVODY.DB"_s, {u"Odvod"_s, u"ZdrPoj"_s, u"SocPoj"_s, u"Nem"_s}, {u"RR"_s, u"R"_s, u"R"_s, u"A"_s});
    // The component A2 counts both as excused absence and as an excluded period, so one stored row
    // is enough to test both day counts.
    Insert(u"MSKLADBY.DB"_s, {u"Skladba"_s, u"DruhSkladby"_s, u"TypSkladby"_s, u"OmluvAbs"_s, u"VyloucDoby"_s},
           {u"A2"_s, u"A"_s, u"N"_s, true, true});
    // This row belongs to wage 99, the one each case appends. Its 3 days become the expected
    // excused absence and excluded periods, and its 2 working days the expected unpaid days.
    Insert(u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"TypSkladby"_s, u"Dny"_s, u"DnyPrac"_s},
           {50, 99, u"A2"_s, u"E"_s, 3.0, 2.0});
    // NOV2 is marked as removed and O'BRIEN as being in the overviews. Either is enough to refuse
    // a new wage. The apostrophe in the second code also takes a quote character through the
    // update and the lookups.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"Vyrazen"_s, u"MzdaNaUcet"_s}, {true, true});
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"O'BRIEN"_s}, {u"PrehlOSSZ"_s}, {true});
    // The days the absence row asks for: unpaid days, excused absence and
    // excluded periods.
    const TValues absence{{u"NVDny"_s, 2.0}, {u"OmluvAbsence"_s, 3.0}, {u"VylouceneDoby"_s, 3.0}};
    // The absence days go in front of the case's own values. SetValues writes in order, so the
    // case wins: with OmluvAbsence 1 in the case, 3 is written first and then 1. Put at the end,
    // they would undo what the case is about.
    auto with = [&absence](TValues values) {
        values.insert(values.begin(), absence.begin(), absence.end());
        return values;
    };
    // Amounts are compared with a small tolerance: a health base of 100 agrees with the computed
    // 100.004, while the social base of 100 without a computed value is reported. The month sets
    // the ceiling for days: 29 pass in February 2008 and 30 do not, 31 excused days are too many
    // in April, and without a year no ceiling is known. A closed wage may differ from the card in
    // category, insurer, declaration and payment without any line.
    RunWageCases({
        {"valid", with({}), {}, {}, {}},
        {"no month and year",
         with({{u"Mesic"_s, 0}, {u"Rok"_s, 0}}),
         {},
         {L(t::NoMesic, u"Mesic"_s), L(t::NoRok, u"Rok"_s)},
         {}},
        {"unknown employee", with({{u"Prac"_s, u"XX"_s}}), u"Prac"_s, {L(t::UnknownPrac, u"Prac"_s)}, {}},
        {"new wage of a removed employee",
         with({{u"Prac"_s, u"NOV2"_s}}),
         u"Prac"_s,
         {L(t::PracVyrazen, u"Prac"_s)},
         {}},
        {"new wage of one in the overviews",
         with({{u"Prac"_s, u"O'BRIEN"_s}}),
         {},
         {L(t::PracPrehlOSSZ, u"Prac"_s)},
         {}},
        {"unpaid days", {}, u"NVDny"_s, {}, {L(t::NVDnyDiffers, u"NVDny"_s)}},
        {"days below the absence rows",
         with({{u"OmluvAbsence"_s, 1.0}, {u"VylouceneDoby"_s, 2.0}}),
         {},
         {},
         {L(t::OmluvAbsenceBelow, u"OmluvAbsence"_s), L(t::VylouceneDobyBelow, u"VylouceneDoby"_s)}},
        {"the expected days only for their own field", with({{u"VylouceneDoby"_s, 2.0}}), u"OmluvAbsence"_s, {}, {}},
        {"excused absence of 31 days in April",
         with({{u"Mesic"_s, 4}, {u"OmluvAbsence"_s, 31.0}}),
         u"VylouceneDoby"_s,
         {},
         {L(t::OmluvAbsenceOverMonth, u"OmluvAbsence"_s)}},
        {"no maximum without a year", with({{u"Rok"_s, 0}, {u"OmluvAbsence"_s, 40.0}}), u"OmluvAbsence"_s, {}, {}},
        {"29 days of February 2008", with({{u"DnyVMes"_s, 29.0}}), {}, {}, {}},
        {"30 days of February 2008", with({{u"DnyVMes"_s, 30.0}}), {}, {}, {L(t::DnyVMesOver, u"DnyVMes"_s)}},
        {"category R",
         with({{u"Odvod"_s, u"RR"_s}, {u"ZaklZP"_s, 100.0}, {u"SPZa"_s, 5.0}}),
         {},
         {},
         {L(t::OdvodNotAsCard, u"Odvod"_s)}},
        {"computed bases",
         with({{u"ZaklZP"_s, 100.0}, {u"CaZaklZPPr"_s, 100.004}, {u"ZaklSP"_s, 100.0}}),
         {},
         {},
         {L(t::ZaklSPDiffers, u"ZaklSP"_s)}},
        {"category 0 needs no insurer",
         with({{u"Odvod"_s, u"DPP"_s}, {u"Pojistovna"_s, QString()}}),
         {},
         {},
         {L(t::OdvodNotAsCard, u"Odvod"_s)}},
        {"no insurer",
         with({{u"Pojistovna"_s, QString()}}),
         {},
         {},
         {L(t::NoMzdaPojistovna, u"Pojistovna"_s), L(t::PojistovnaNotAsCard, u"Pojistovna"_s)}},
        {"a closed wage is not compared with the card",
         with({{u"Ukonceno"_s, true},
               {u"Odvod"_s, u"DPP"_s},
               {u"Prohlaseni"_s, true},
               {u"Pojistovna"_s, u"OZP"_s},
               {u"NaUcet"_s, 100.0},
               {u"CaVHotovosti"_s, 50.0}}),
         {},
         {},
         {}},
        {"credit without declaration",
         with({{u"DanSleva"_s, 2070.0}}),
         {},
         {},
         {L(t::NezdCWithoutProhlaseni, u"Prohlaseni"_s)}},
        {"empty tax kind: one message", with({{u"CaTypDanPr"_s, u"Z"_s}}), {}, {}, {L(t::TypDanDiffers, u"TypDan"_s)}},
        {"other tax kind",
         with({{u"TypDan"_s, u"S"_s}, {u"CaTypDanPr"_s, u"Z"_s}}),
         {},
         {},
         {L(t::TypDanDiffers, u"TypDan"_s), L(t::TypDanNotPrescribed, u"TypDan"_s)}},
        {"deductions over the payout",
         with({{u"CaDluh"_s, 10.0}, {u"NaUcet"_s, 5.0}, {u"CaVyplata"_s, -10.0}}),
         {},
         {},
         {L(t::DluhOverVyplata, u"CaDluh"_s), L(t::LowerNaUcet, u"NaUcet"_s), L(t::NegativeVyplata, u"CaVyplata"_s)}},
        {"cash although the card pays to the account",
         with({{u"Prac"_s, u"NOV1"_s}, {u"NaUcet"_s, 0.0}, {u"CaVHotovosti"_s, 50.0}}),
         {},
         {},
         {}},
    });
    // An existing wage of the removed employee can still be changed.
    m_wages->First();
    // Wage 2 is already stored and belongs to the removed employee. The steps after this make
    // sense only on that row, so a miss ends the test.
    ASSERT_TRUE(m_wages->Locate(u"Klic"_s, 2));
    // Edit and not Append is the point here: the refusal of a removed employee, expected above for
    // a new wage, must not appear for a stored one.
    m_wages->Edit();
    data::TCheckList errors;
    // Called directly for the errors only, since warnings about this older wage do not matter. If
    // the check fails, its lines are printed to show which rule spoke.
    EXPECT_FALSE(CheckMzdyErrors(*m_payroll, *m_wages, errors)) << errors.Lines.join(u'\n').toStdString();
    m_wages->Cancel();
}

TEST_P(PayrollWageChecks, CashOfAnEmployeePaidToTheAccount)
{
    // A card that pays to the account with the amount 0 stands for the whole wage. Any cash left
    // over then contradicts it.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"MzdaNaUcet"_s, u"NaUcet"_s}, {true, 0.0});
    // The first case runs for the field Dan and still expects the line on NaUcet, so a change of
    // the tax leads to the cash being judged again. In the second the wage itself has 10 for the
    // account where the card has 0, which adds the line about the difference from the card.
    RunWageCases({
        {"cash", {{u"CaVHotovosti"_s, 50.0}}, u"Dan"_s, {}, {L(t::CashDespiteWholeWage, u"NaUcet"_s)}},
        {"cash and an amount",
         {{u"CaVHotovosti"_s, 50.0}, {u"NaUcet"_s, 10.0}},
         {},
         {},
         {L(t::CashDespiteWholeWage, u"NaUcet"_s), L(t::NaUcetNotAsCard, u"NaUcet"_s)}},
    });
}

// --- wage detail tables ---------------------------------------------------------------------------

TEST_P(PayrollChecks, WageDetailRowsAndTheirKinds)
{
    // The expected text is built by the same function the rules have for it, because it depends on
    // the kind of the chosen component. These cases thus check when the line appears and on which
    // field, not how it is worded.
    const auto kind = [this](const QString& skladba) {
        return L(ChybnyDruhMzdyText(Company(), skladba), u"Skladba"_s);
    };
    // Pins down the wording once, for the supplement P1, since the comparisons below would follow
    // any change of the function.
    EXPECT_EQ(ChybnyDruhMzdyText(Company(), u"P1"_s),
              u"Chybně vybraný druh mzdy. Vámi pořizovaný druh mzdy Příplatek zadáte na záložce Příplatky."_s);
    // A detail row without the key of its wage is an error, while an unknown partner is only a
    // warning.
    RunAppendCases(m_payroll->taMz2Srazky, RunMz2SrazkyChecks, {{u"KlicMzdy"_s, 1}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"no wage", {{u"KlicMzdy"_s, QVariant()}}, {}, {L(t::NoMzda, u"KlicMzdy"_s)}, {}},
                       {"partner", {{u"Firma"_s, u"XX"_s}}, {}, {}, {L(t::UnknownFirmaAdresar, u"Firma"_s)}},
                   });
    // A code of another kind gives one line. A code that is in no register gives two, as it is
    // both unknown and not a supplement. Two hours without average earnings are only a warning.
    RunAppendCases(m_payroll->taMz2Pripl, RunMz2PriplChecks,
                   {{u"KlicMzdy"_s, 1}, {u"Skladba"_s, u"P1"_s}, {u"TypSkladby"_s, u"C"_s}},
                   {
                       {"type C", {}, {}, {}, {}},
                       {"type O", {{u"TypSkladby"_s, u"O"_s}}, {}, {L(t::BadPriplTyp, u"TypSkladby"_s)}, {}},
                       {"a component code", {{u"Skladba"_s, u"S1"_s}}, u"Skladba"_s, {kind(u"S1"_s)}, {}},
                       {"unknown code",
                        {{u"Skladba"_s, u"ZZ"_s}},
                        {},
                        {L(t::SkladbaNotInRegister, u"Skladba"_s), kind(u"ZZ"_s)},
                        {}},
                       {"hours without average", {{u"Hod"_s, 2.0}}, {}, {}, {L(t::NoPrumVydelekRow, u"PrumVydelek"_s)}},
                   });
    // The total is checked against the base and the rate: 10 percent of 1000 is 100, so 90 is
    // reported, with both amounts in the message. A fine is judged by its sign instead, and the
    // positive 5 gives only that line and none about the total.
    RunAppendCases(m_payroll->taMz2Slozky, RunMz2SlozkyChecks,
                   {{u"KlicMzdy"_s, 1},
                    {u"Skladba"_s, u"S1"_s},
                    {u"TypSkladby"_s, u"P"_s},
                    {u"Zaklad"_s, 1000.0},
                    {u"Sazba"_s, 10.0},
                    {u"Celkem"_s, 100.0}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"absence code", {{u"Skladba"_s, u"A1"_s}}, {}, {kind(u"A1"_s)}, {}},
                       {"other total",
                        {{u"Celkem"_s, 90.0}},
                        u"Celkem"_s,
                        {},
                        {L(t::SlozkaCelkem.arg(u"100,00"_s, u"90,00"_s), u"Celkem"_s)}},
                       {"positive fine",
                        {{u"TypSkladby"_s, u"S"_s}, {u"Celkem"_s, 5.0}},
                        {},
                        {},
                        {L(t::SankceNegative, u"Celkem"_s)}},
                   });
    // Two days of leave fit into NOV1's entitlement and 21 do not. Eight hours at 150 without a
    // total ask for the amount, while the base row, with days only, does not.
    RunAppendCases(
        m_payroll->taMz2Nahr, RunMz2NahrChecks,
        {{u"KlicMzdy"_s, 1}, {u"Skladba"_s, u"N1"_s}, {u"TypSkladby"_s, u"D"_s}, {u"Dny"_s, 2.0}},
        {
            {"valid", {}, {}, {}, {}},
            {"a supplement code", {{u"Skladba"_s, u"P1"_s}}, {}, {kind(u"P1"_s)}, {}},
            {"type C", {{u"TypSkladby"_s, u"C"_s}}, {}, {L(t::BadNahrTyp, u"TypSkladby"_s)}, {}},
            {"no total", {{u"Hod"_s, 8.0}, {u"PrumVydelek"_s, 150.0}}, {}, {}, {L(t::NoNahrCelkem, u"Celkem"_s)}},
            {"more leave than the entitlement", {{u"Dny"_s, 21.0}}, {}, {}, {L(t::LeaveOverEntitlement, u"Dny"_s)}},
        });
    // The name is the only thing asked of a benefit, and a blank one is merely a warning.
    RunAppendCases(m_payroll->taMz2Davky, RunMz2DavkyChecks, {{u"KlicMzdy"_s, 1}, {u"Nazev"_s, u"Dávka"_s}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"no name", {{u"Nazev"_s, u" "_s}}, {}, {}, {L(t::NoDavkaNazev, u"Nazev"_s)}},
                   });
    // An unknown work code and a missing date are independent, so both are reported for the same
    // row. An empty code is accepted, as the valid row has none.
    RunAppendCases(m_payroll->taMz2Vykaz, RunMz2VykazChecks, {{u"KlicMzdy"_s, 1}, {u"Datum"_s, QDate(2008, 2, 4)}},
                   {
                       {"valid", {}, {}, {}, {}},
                       {"unknown work, no date",
                        {{u"Prace"_s, u"X"_s}, {u"Datum"_s, QVariant()}},
                        {},
                        {},
                        {L(t::UnknownPrace, u"Prace"_s), L(t::NoDatum, u"Datum"_s)}},
                   });
}

// Editing a compensation to the same days never reports the leave; more
// days than the balance holds do.
TEST_P(PayrollChecks, TheLeaveBalanceOfACompensation)
{
    // The three updates make a consistent state: an entitlement of 30 days, one leave row of 25
    // days, and the wage's own sum of 25. On paper 5 days are left, but the row being edited
    // already holds 25 of those used, so it may grow up to 30.
    Update(u"MDOVOL.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"Narok"_s}, {30.0});
    Update(u"MNAHR.DB"_s, {u"Klic"_s}, {7}, {u"Skladba"_s, u"TypSkladby"_s, u"Dny"_s}, {u"N1"_s, u"D"_s, 25.0});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {4}, {u"DovolenaD"_s}, {25.0});
    // The compensations hang on the current wage, so wage 4 has to be the current one before its
    // row is looked up.
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, 4));
    TFTable& nahr = m_payroll->taMz2Nahr;
    // The rows were changed behind the open table, straight in the database. Without reading them
    // again, the row would still show its old code and days.
    nahr.Refresh();
    ASSERT_TRUE(nahr.Locate(u"Klic"_s, 7));
    // 25 is the stored value and 30 uses up the balance exactly, so both pass. 31 is the first
    // number of days that exceeds it. A rule that forgot to give back the row's own 25 would
    // already report the unchanged row.
    for (const auto& [dny, reported] : {std::pair{25.0, false}, std::pair{30.0, false}, std::pair{31.0, true}}) {
        nahr.Edit();
        nahr.FieldByName(u"Dny"_s)->SetValueQuietly(dny);
        // A fresh list for each round, because the warning function is called directly here and
        // not through the driver that clears the lists.
        data::TCheckList warnings;
        EXPECT_EQ(CheckMz2NahrWarnings(*m_payroll, nahr, warnings), reported) << dny;
        // Puts the row back to its stored 25 days, from which the next round starts.
        nahr.Cancel();
    }
}

TEST_P(PayrollChecks, AbsenceRows)
{
    // A wage of December 2007, needed only for the case showing that the rate is not compared
    // before 2008. Every other case uses wage 1 of February 2008.
    AddWage(20, u"NOV1"_s, 2007, 12, 20000);
    // A week of 40 hours in 5 days, so that the Monday to Friday of the base row counts as five
    // working days.
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"TydUvazHod"_s, u"TydUvazDnu"_s}, {40.0, 5.0});
    // 4 to 8 February 2008: five working days; the component's rate is 0.
    const TValues ok{{u"KlicMzdy"_s, 1},
                     {u"Skladba"_s, u"A1"_s},
                     {u"TypSkladby"_s, u"O"_s},
                     {u"DatumOd"_s, QDate(2008, 2, 4)},
                     {u"DatumDo"_s, QDate(2008, 2, 8)},
                     {u"ZacNep"_s, QDate(2008, 2, 4)},
                     {u"Dny"_s, 5.0},
                     {u"DnyPrac"_s, 5.0},
                     {u"DnyOCR"_s, 0.0}};
    // The base row passes because its dates, calendar days and working days agree. The date cases
    // run for DatumOd only, which keeps the day counts, now wrong for the new dates, out of the
    // result. An absence that began on 20 January needs the days before the month, and 15 entered
    // there satisfy the rule. A rate of 55 differs from the component's 0 and is reported for
    // 2008, but not for the wage of 2007.
    RunAppendCases(
        m_payroll->taMz2Neodpr, RunMz2NeodprChecks, ok,
        {
            {"valid", {}, {}, {}, {}},
            {"a supplement code",
             {{u"Skladba"_s, u"P1"_s}},
             u"Skladba"_s,
             {L(ChybnyDruhMzdyText(Company(), u"P1"_s), u"Skladba"_s)},
             {}},
            {"30 January to 2 February",
             {{u"DatumOd"_s, QDate(2008, 1, 30)}, {u"DatumDo"_s, QDate(2008, 2, 2)}},
             u"DatumOd"_s,
             {},
             {L(t::DatesInTwoMonths, u"DatumOd"_s)}},
            {"ending before it starts",
             {{u"DatumOd"_s, QDate(2008, 2, 8)}, {u"DatumDo"_s, QDate(2008, 2, 4)}},
             u"DatumOd"_s,
             {},
             {L(t::DatumDoBeforeOd, u"DatumOd"_s)}},
            {"working days", {{u"DnyPrac"_s, 4.0}}, {}, {}, {L(t::DnyPracDiffers, u"DnyPrac"_s)}},
            {"hours", {{u"HodZac"_s, 9.0}, {u"HodKon"_s, 8.0}}, {}, {}, {L(t::HodZacOver, u"HodZac"_s)}},
            {"rate of 2008", {{u"Sazba"_s, 55.0}}, u"Sazba"_s, {}, {L(t::SazbaDiffers, u"Sazba"_s)}},
            {"rate of 2007", {{u"KlicMzdy"_s, 20}, {u"Sazba"_s, 55.0}}, u"Sazba"_s, {}, {}},
            {"began in January", {{u"ZacNep"_s, QDate(2008, 1, 20)}}, {}, {}, {L(t::DnyMinMesDiffers, u"DnyMinMes"_s)}},
            {"days before the month", {{u"ZacNep"_s, QDate(2008, 1, 20)}, {u"DnyMinMes"_s, 15.0}}, {}, {}, {}},
            {"no start of the whole absence", {{u"ZacNep"_s, QVariant()}}, {}, {}, {L(t::NoZacNep, u"ZacNep"_s)}},
            {"calendar days", {{u"Dny"_s, 4.0}}, {}, {}, {L(t::DnyDiffers, u"Dny"_s)}},
        });
    // A small organisation enters no amount; without one only the account
    // and working-day warnings are left.
    Update(u"MPARZPR.DB"_s, {}, {}, {u"MalaOrg"_s}, {true});
    // The same base is run again under the changed parameter. An amount is now an error. In the
    // second case the calendar days and the missing start of the absence are wrong too, and both
    // were reported above, but without an amount they are no longer looked at.
    RunAppendCases(m_payroll->taMz2Neodpr, RunMz2NeodprChecks, ok,
                   {
                       {"an amount", {{u"Castka"_s, 100.0}}, {}, {L(t::MalaOrgCastka, u"Castka"_s)}, {}},
                       {"no amount",
                        {{u"DnyPrac"_s, 4.0}, {u"Dny"_s, 1.0}, {u"ZacNep"_s, QVariant()}, {u"UcetMD"_s, u"999999"_s}},
                        {},
                        {},
                        {L(t::UcetNotInRozvrh, u"UcetMD"_s), L(t::DnyPracDiffers, u"DnyPrac"_s)}},
                   });
}

// The reliefs of a wage of 2031, whose yearly parameters the test gives.
TEST_P(PayrollChecks, NonTaxablePartsOfAWage)
{
    db::Database& general = programDb();
    const QString parRok = general.requireTable(u"GPARROK.DB"_s);
    db::SqlBuilder later;
    // The condition is built apart and handed to the delete, so it covers the whole range from
    // 2031 on and not just one date.
    later.ident(u"DatumOd"_s).raw(u" >= "_s).value(QDate(2031, 1, 1));
    // Any parameters valid from 2031 on are removed first, so that the row inserted next is the
    // only one that can apply to the wage.
    general.exec(db::SqlBuilder::remove(parRok, later));
    general.exec(db::SqlBuilder::insert(parRok, {u"DatumOd"_s, u"NezdanitelneMinimum"_s, u"Dite"_s},
                                        {QDate(2031, 1, 1), 24840.0, 10680.0}));
    AddWage(30, u"NOV1"_s, 2031, 1, 20000);
    // The amounts are asked for after the parameters have been replaced. The yearly 10680 for a
    // child gives 10680 / 12 = 890 a month.
    const double child = MonthlyTaxCreditAmount(u"D"_s, 2031);
    const double own = MonthlyTaxCreditAmount(u"Z"_s, 2031);
    // Stops the test if the parameters did not take effect. All the amounts below are multiples of
    // this number or compared with it, and would otherwise fail in confusing ways.
    ASSERT_EQ(child, 890);
    const QString mena = m_ledger->FirmaString(u"Mena"_s);
    // The message contains the year, the name of the relief, the formatted amount and the currency
    // of the company. The currency is read from the ledger, so the test does not depend on how the
    // company is set up.
    const auto credit = [&](const QString& typ, double amount) {
        return L(t::CreditAmount.arg(u"2031"_s, SlevaKodText(typ), dataset::FormatFloat(u",0.00"_s, amount), mena),
                 u"Castka"_s);
    };
    // This case has to run before the update that follows, while wage 30 has no signed
    // declaration. The amount itself is right, so that is the only thing reported.
    RunAppendCases(m_payroll->taMz2NezdC, RunMz2NezdCChecks, {{u"KlicMzdy"_s, 30}, {u"Typ"_s, u"D"_s}},
                   {{"no declaration", {{u"Castka"_s, child}}, {}, {}, {L(t::NezdCWithoutProhlaseni, u"Castka"_s)}}});
    // Signed from here on, which silences the warning about the declaration and leaves the amounts
    // as the only subject of the next cases.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {30}, {u"Prohlaseni"_s}, {true});
    // The child relief may be entered once or doubled, 890 or 1780, while three times, 2670, is
    // reported with the single amount in the message. For the taxpayer one unit over the monthly
    // amount is enough. The amount is judged in the run for Castka but not in the one for Typ,
    // where 1 passes. The unknown type fills a message that lists all sixteen codes.
    RunAppendCases(
        m_payroll->taMz2NezdC, RunMz2NezdCChecks, {{u"KlicMzdy"_s, 30}, {u"Typ"_s, u"D"_s}},
        {
            {"a child", {{u"Castka"_s, child}}, {}, {}, {}},
            {"a child twice", {{u"Castka"_s, 2 * child}}, {}, {}, {}},
            {"a child three times", {{u"Castka"_s, 3 * child}}, {}, {}, {credit(u"D"_s, child)}},
            {"the taxpayer", {{u"Typ"_s, u"Z"_s}, {u"Castka"_s, own + 1}}, u"Castka"_s, {}, {credit(u"Z"_s, own)}},
            {"the type field runs no amount rule", {{u"Typ"_s, u"Z"_s}, {u"Castka"_s, 1.0}}, u"Typ"_s, {}, {}},
            {"unknown type",
             {{u"Typ"_s, u"X"_s}},
             u"Typ"_s,
             {L(FillArgs(t::BadNezdCTyp, {u"Z"_s, u"D"_s, u"N"_s, u"C"_s, u"P"_s, u"T"_s, u"S"_s, u"A"_s, u"E"_s,
                                          u"I"_s, u"O"_s, u"U"_s, u"V"_s, u"L"_s, u"M"_s, u"R"_s}),
                u"Typ"_s)},
             {}},
        });
}

// --- bad input through the tables' own handlers ---------------------------------------------------

// Refused at save with the messages: the record stays in edit with the typed
// values and nothing is stored.
TEST_P(PayrollChecks, RegisterSavesRefusedOnErrors)
{
    TShown shown;
    // Each entry has exactly one discrepancy, so both the title and the list of errors can be
    // compared whole. In the second, for instance, only the health code Q is wrong and the other
    // two codes are accepted ones.
    struct TSave {
        TFTable* Table;
        const char* CountTable;
        TValues Values;
        QString Caption;
        QStringList Errors;
    } saves[] = {
        {&m_payroll->taPojist,
         "MPOJIST.DB",
         {{u"Pojistovna"_s, QString()}, {u"Nazev"_s, u"Nová"_s}},
         u"Nesrovnalosti - Zdravotní pojišťovny"_s,
         {t::NoPojistovna}},
        {&m_payroll->taOdvody,
         "MODVODY.DB",
         {{u"Odvod"_s, u"X"_s}, {u"ZdrPoj"_s, u"Q"_s}, {u"SocPoj"_s, u"P"_s}, {u"Nem"_s, u"A"_s}},
         u"Nesrovnalosti - Kategorie pracovníků"_s,
         {t::BadZdrPoj}},
        {&m_payroll->taPlankal,
         "MPLANKAL.DB",
         {{u"Rok"_s, 2008}, {u"Mesic"_s, 13}, {u"KalDny"_s, 30.0}},
         u"Nesrovnalosti - Plánovací kalendář"_s,
         {t::BadMesic}},
    };
    for (const TSave& save : saves) {
        // Taken anew for each table, right before its own attempt.
        const int before = CountRows(QString::fromLatin1(save.CountTable));
        // Show appends to these lists, so without clearing them the second table would also be
        // compared with the lines of the first.
        shown.Titles.clear();
        shown.Errors.clear();
        save.Table->Append();
        SetValues(*save.Table, save.Values);
        // A real Post, so the refusal comes from the handler attached to the table and not from a
        // driver called by the test.
        EXPECT_THROW(save.Table->Post(), dataset::EAbort) << save.CountTable;
        EXPECT_EQ(save.Table->State(), dataset::TDataSetState::dsInsert);
        // Compared as text, which lets one loop serve strings, whole numbers and days. The empty
        // code of the insurer equals an empty field.
        for (const auto& [name, value] : save.Values)
            EXPECT_EQ(save.Table->FieldByName(name)->AsString(), value.toString()) << save.CountTable;
        EXPECT_EQ(shown.Titles, QStringList{save.Caption});
        EXPECT_EQ(shown.Errors, save.Errors);
        EXPECT_EQ(CountRows(QString::fromLatin1(save.CountTable)), before);
        // The refused record is still in insert. It is dropped so that no unsaved row is left
        // behind in the module's table.
        save.Table->Cancel();
    }
}

}  // namespace

// A TEST_P body runs only once its fixture has been given parameters, here the two engines.
PELORN_DATA_BOTH_ENGINES(PayrollChecks);
// The derived fixture is a suite of its own and is not covered by the line above. It runs only its
// own tests and does not repeat those of PayrollChecks.
PELORN_DATA_BOTH_ENGINES(PayrollWageChecks);

}  // namespace pelorn::payroll::test
