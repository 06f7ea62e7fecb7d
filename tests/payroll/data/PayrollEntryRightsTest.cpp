// The entry points that change the payroll's stored data check the rights
// of their access entity themselves, whatever window or routine calls them:
// a user without the right gets the refusal (its code and text) and nothing
// changes.
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Declared ahead because the functions of TEntryCase take the fixture, while the table of cases
// needs both types.
class PayrollEntryRights;

// One entry point: the right it needs, the change it makes, the refusal's
// text and a reading of the stored data the change would alter.
struct TEntryCase {
    // Shown by SCOPED_TRACE with each failure, as all cases run inside one test.
    const char* Name;
    int Entity;
    // This right is taken from the user before the first attempt and given back before the second.
    int Right;
    // Called twice from the same starting state, first refused and then stored. It therefore has
    // to find its row again by itself and may not rely on a position left by an earlier call.
    std::function<void(PayrollEntryRights&)> Change;
    // A function and not a text, because the table is built as a static object before main, and
    // the settings text asks the data layer for a noun that should be fetched only while the test
    // runs.
    std::function<QString()> Message;
    // Reads with SQL from the stored tables and not from the module's open ones, so a change held
    // only in a record buffer does not count.
    std::function<QString(PayrollEntryRights&)> Stored;
};

// The members used by the cases are public because the lambdas of the table are not members of the
// fixture and reach it only through the reference they are given.
class PayrollEntryRights : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FillCompany();
        // Adds the row that the case SmazaniFunkce deletes. The open table is refreshed after it,
        // as it would not yet hold a row inserted beside it.
        Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"UCT"_s, u"Účetní"_s});
        m_payroll->taFunkce.Refresh();
        // A wage of NOV1's concurrent employment in February.
        AddWage(10, u"NOV1"_s, 2008, 2, 5000);
        // Needed for the case SoubehMzdy, which locates wage 10 in this open table.
        m_payroll->taMzdy.Refresh();
    }

public:
    // The count is given as text so that it can be compared, or joined with other values, like the
    // field readings.
    QString Rows(const QString& table) { return QString::number(CountRows(table)); }
    // Names of tables and fields cannot be bound as parameters and are quoted into the statement,
    // while the key is bound. The reading is a single value, so the key has to match one row.
    QString Value(const QString& table, const QString& keyField, const QVariant& key, const QString& field)
    {
        return Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(field),
                                                              db::quoteIdentifier(m_shared->requireTable(table)),
                                                              db::quoteIdentifier(keyField)),
                      {key})
            .toString();
    }
    // Reads without a condition, because the parameters are a single row.
    QString ParZpr(const QString& field)
    {
        return Scalar(u"select %1 from %2"_s.arg(db::quoteIdentifier(field),
                                                 db::quoteIdentifier(m_shared->requireTable(u"MPARZPR.DB"_s))))
            .toString();
    }
    // Append, set and Post form one change. A refusal is an exception and may leave the table in
    // insert state, which the test clears up afterwards.
    static void Append(TFTable& t, const QString& field, const QVariant& value)
    {
        t.Append();
        t.FieldByName(field)->SetValue(value);
        t.Post();
    }
    static void Change(TFTable& t, const QString& keyField, const QVariant& key, const QString& field,
                       const QVariant& value)
    {
        // ASSERT returns only from this helper, which is why it is void. The edit is then skipped,
        // so no other row is changed by mistake.
        ASSERT_TRUE(t.Locate(keyField, key));
        t.Edit();
        t.FieldByName(field)->SetValue(value);
        t.Post();
    }
    static void Remove(TFTable& t, const QString& keyField, const QVariant& key)
    {
        ASSERT_TRUE(t.Locate(keyField, key));
        t.Delete();
    }
    TdmM& M() { return *m_payroll; }
};

std::function<QString()> Text(const char* text)
{
    // Captures just the pointer, so the argument has to outlive the function. The string literals
    // passed in the table do.
    return [text] { return QString::fromUtf8(text); };
}
std::function<QString()> SettingsText()
{
    // The noun is put in at the moment of the call, so the expected text follows the same current
    // setting as the message it is compared with.
    return [] { return u"Nemáte přístupové oprávnění pro změnu nastavení %1."_s.arg(data::SubjectNounByCase(2)); };
}

// The cases run in this order on one database, so a later case sees what earlier ones stored. The
// refusal's text follows the operation and not the right withdrawn: the RightFull cases name
// 'zápis nových' for a new row, 'zápis a změna všech' for a change and 'bez omezení' for a
// deletion.
const TEntryCase kCases[] = {
    {"ParametryZpracovani", data::EntityNastaveniFirmy, data::RightZmenit,
     [](PayrollEntryRights& f) {
         f.M().taMParZpr.Edit();
         f.M().taMParZpr.FieldByName(u"DenVyplaty"_s)->SetValue(15);
         f.M().taMParZpr.Post();
     },
     SettingsText(), [](PayrollEntryRights& f) { return f.ParZpr(u"DenVyplaty"_s); }},
    {"ParametryUctovani", data::EntityNastaveniFirmy, data::RightZmenit,
     [](PayrollEntryRights& f) {
         // The filter is switched off so that row 1000 can be located whatever part of the entries
         // the filter shows.
         f.M().taMParUct.SetFiltered(false);
         PayrollEntryRights::Change(f.M().taMParUct, u"ID"_s, 1000, u"UcetMD"_s, u"521"_s);
     },
     SettingsText(), [](PayrollEntryRights& f) { return f.Value(u"MPARUCT.DB"_s, u"ID"_s, 1000, u"UcetMD"_s); }},
    {"NovaPojistovna", 5110, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Append(f.M().taPojist, u"Pojistovna"_s, u"ZPS"_s); },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Pojišťovny."),
     [](PayrollEntryRights& f) { return f.Rows(u"MPOJIST.DB"_s); }},
    {"ZmenaKategorie", 5120, data::RightFull,
     [](PayrollEntryRights& f) {
         PayrollEntryRights::Change(f.M().taOdvody, u"Odvod"_s, u"DPP"_s, u"Nazev"_s, u"Dohoda"_s);
     },
     Text("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Kategorie."),
     [](PayrollEntryRights& f) { return f.Value(u"MODVODY.DB"_s, u"Odvod"_s, u"DPP"_s, u"Nazev"_s); }},
    {"SmazaniSkladby", 5130, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Remove(f.M().taSkladby, u"Skladba"_s, u"D1"_s); },
     Text("Nemáte přístupové oprávnění\n'bez omezení' pro Skladby."),
     [](PayrollEntryRights& f) { return f.Rows(u"MSKLADBY.DB"_s); }},
    {"NovaPrace", 5140, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Append(f.M().taPrace, u"Prace"_s, u"SOU"_s); },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Práce."),
     [](PayrollEntryRights& f) { return f.Rows(u"MPRACE.DB"_s); }},
    {"NovyStav", 5150, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Append(f.M().taStav, u"Stav"_s, u"ZEN"_s); },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Stavy."),
     [](PayrollEntryRights& f) { return f.Rows(u"MSTAV.DB"_s); }},
    {"ZmenaPracoviste", 5160, data::RightFull,
     [](PayrollEntryRights& f) {
         PayrollEntryRights::Change(f.M().taPracov, u"Pracoviste"_s, u"DIL"_s, u"Nazev"_s, u"Sklad"_s);
     },
     Text("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Pracoviště."),
     [](PayrollEntryRights& f) { return f.Value(u"MPRACOV.DB"_s, u"Pracoviste"_s, u"DIL"_s, u"Nazev"_s); }},
    {"SmazaniFunkce", 5170, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Remove(f.M().taFunkce, u"Funkce"_s, u"UCT"_s); },
     Text("Nemáte přístupové oprávnění\n'bez omezení' pro Funkce."),
     [](PayrollEntryRights& f) { return f.Rows(u"MFUNKCE.DB"_s); }},
    {"NoveVzdelani", 5180, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Append(f.M().taVzdel, u"Vzdelani"_s, u"VS"_s); },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Vzdělání."),
     [](PayrollEntryRights& f) { return f.Rows(u"MVZDEL.DB"_s); }},
    {"NovaTrida", 5190, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Append(f.M().taPlTridy, u"Trida"_s, u"T1"_s); },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Platové třídy."),
     [](PayrollEntryRights& f) { return f.Rows(u"MTRIDY.DB"_s); }},
    {"NovyMesicKalendare", 5200, data::RightFull,
     [](PayrollEntryRights& f) {
         // Written out instead of using Append because this row gets three fields before Post: the
         // year, the month and the number of days.
         f.M().taPlankal.Append();
         f.M().taPlankal.FieldByName(u"Rok"_s)->SetValue(2008);
         f.M().taPlankal.FieldByName(u"Mesic"_s)->SetValue(1);
         f.M().taPlankal.FieldByName(u"KalDny"_s)->SetValue(31.0);
         f.M().taPlankal.Post();
     },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Plánovací kalendář."),
     [](PayrollEntryRights& f) { return f.Rows(u"MPLANKAL.DB"_s); }},
    {"NovePlatidlo", 5210, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Append(f.M().taPlatidl, u"Castka"_s, 5000.0); },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Platidla."),
     [](PayrollEntryRights& f) { return f.Rows(u"MPLATIDL.DB"_s); }},
    {"NovaDochazka", 5220, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Append(f.M().taDoch, u"Prac"_s, u"NOV1"_s); },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Docházka."),
     [](PayrollEntryRights& f) { return f.Rows(u"MDOCH.DB"_s); }},
    {"ZmenaZamestnance", 5010, data::RightFull,
     [](PayrollEntryRights& f) {
         PayrollEntryRights::Change(f.M().taZamest, u"Prac"_s, u"NOV1"_s, u"Titul"_s, u"Ing."_s);
     },
     Text("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Personalistika."),
     [](PayrollEntryRights& f) { return f.Value(u"MZAMEST.DB"_s, u"Prac"_s, u"NOV1"_s, u"Titul"_s); }},
    {"NovaDovolena", 5010, data::RightFull,
     [](PayrollEntryRights& f) {
         // The new holiday row belongs to the current employee, so NOV1 is selected before it is
         // appended.
         ASSERT_TRUE(f.M().taZamest.Locate(u"Prac"_s, u"NOV1"_s));
         PayrollEntryRights::Append(f.M().taZa2Dovol, u"Rok"_s, 2009);
     },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Personalistika."),
     [](PayrollEntryRights& f) { return f.Rows(u"MDOVOL.DB"_s); }},
    {"ZmenaMzdy", 5020, data::RightFull,
     [](PayrollEntryRights& f) {
         PayrollEntryRights::Change(f.M().taMzdy, u"Klic"_s, 3, u"Poznamka"_s, u"Opraveno"_s);
     },
     Text("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Měsíční mzdy."),
     [](PayrollEntryRights& f) { return f.Value(u"MMZDY.DB"_s, u"Klic"_s, 3, u"Poznamka"_s); }},
    // The row and the wage's total it moves.
    {"NovaSrazka", 5020, data::RightFull,
     [](PayrollEntryRights& f) {
         // Wage 3 has to be current, as the deduction is appended to it and changes its total.
         ASSERT_TRUE(f.M().taMzdy.Locate(u"Klic"_s, 3));
         PayrollEntryRights::Append(f.M().taMz2Srazky, u"Castka"_s, 700.0);
     },
     Text("Nemáte přístupové oprávnění\n'zápis nových' pro Měsíční mzdy."),
     [](PayrollEntryRights& f) {
         // Count and total are joined so that one comparison covers both. A refused row that had
         // still moved the wage's Srazky would show as a difference.
         return f.Rows(u"MSRAZKY.DB"_s) + u'/' + f.Value(u"MMZDY.DB"_s, u"Klic"_s, 3, u"Srazky"_s);
     }},
    // The link of a concurrent employment and the main wage's totals.
    {"SoubehMzdy", 5020, data::RightFull,
     [](PayrollEntryRights& f) { PayrollEntryRights::Change(f.M().taMzdy, u"Klic"_s, 10, u"PPSKlicMzdy"_s, 1); },
     Text("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Měsíční mzdy."),
     [](PayrollEntryRights& f) {
         // Reads the link of wage 10 together with two totals of wage 1, because posting the link
         // also changes the main wage. A refusal must leave both wages untouched.
         return f.Value(u"MMZDY.DB"_s, u"Klic"_s, 10, u"PPSKlicMzdy"_s) + u'/' +
                f.Value(u"MMZDY.DB"_s, u"Klic"_s, 1, u"PPSHrubaMzda"_s) + u'/' +
                f.Value(u"MMZDY.DB"_s, u"Klic"_s, 1, u"PPSZaklZP"_s);
     }},
    {"SmazaniMzdy", 5020, data::RightFull,
     [](PayrollEntryRights& f) {
         // The wage's own question is not the point here.
         f.M().SetConfirmWageDelete(false);
         // Wage 4 is used by no other case, so deleting it takes nothing away from them.
         PayrollEntryRights::Remove(f.M().taMzdy, u"Klic"_s, 4);
     },
     Text("Nemáte přístupové oprávnění\n'bez omezení' pro Měsíční mzdy."),
     [](PayrollEntryRights& f) { return f.Rows(u"MMZDY.DB"_s); }},
};

// Each entry point: without its right the change is refused with the code
// and text of the missing right and nothing changes, nothing is shown by
// the data layer; with the right the same change is stored.
TEST_P(PayrollEntryRights, EachChangeNeedsItsRight)
{
    for (const TEntryCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Taken anew for each case, after the changes stored by the cases before it.
        const QString before = c.Stored(*this);
        // The right is withdrawn only now, as the starting state was prepared with it.
        data::CurrentUser->SetRight(data::FirmaAll, c.Entity, false, c.Right);
        try {
            c.Change(*this);
            // Records the failure without leaving the loop, so the remaining checks and cases
            // still run.
            ADD_FAILURE() << "not refused";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
            // The text is compared in full, including its line break, so a message with the right
            // code but for another entity or operation fails.
            EXPECT_EQ(e.message(), c.Message());
        }
        // A refused change can leave its table in edit or insert state. All open edits are
        // dropped, so that the second attempt starts clean and does not post the leftovers of the
        // first.
        for (TFTable* t : m_payroll->Tables())
            if (t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
        EXPECT_EQ(c.Stored(*this), before);
        // The data layer reports by throwing. A message box collected here would mean that it also
        // spoke to the user itself.
        EXPECT_TRUE(m_boxes.texts.isEmpty()) << "only the windows show refusals";

        data::CurrentUser->SetRight(data::FirmaAll, c.Entity, true, c.Right);
        // The same change must now pass. It shows that the refusal came from the right and not
        // from bad data in the case.
        c.Change(*this);
        // Guards against a case whose reading does not cover its change: such a case would pass
        // the check for an unchanged value without proving anything.
        EXPECT_NE(c.Stored(*this), before);
    }
}

// Rows the program writes at opening need no right of the user.
TEST_P(PayrollEntryRights, OpeningAddsTheProgramsRowsForAUserWithoutRights)
{
    // This is the right that the first two cases need to change the same two tables.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, false, data::RightZmenit);
    // Both tables are emptied directly in the database, so the module finds no rows when it opens
    // again and has to add its own.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MPARZPR.DB"_s)));
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MPARUCT.DB"_s)));
    // The rows are added while the module opens, so the counts are read only after this.
    ReopenPayroll();
    EXPECT_EQ(Rows(u"MPARZPR.DB"_s), u"1"_s);
    // The accounting parameters are a fixed set of 36 rows, so adding or removing one of the
    // program's rows changes this number.
    EXPECT_EQ(Rows(u"MPARUCT.DB"_s), u"36"_s);
}

// Instantiates the fixture's tests for both engines, so the rights are checked on each of them.
PELORN_DATA_BOTH_ENGINES(PayrollEntryRights);

}  // namespace
}  // namespace pelorn::payroll::test
