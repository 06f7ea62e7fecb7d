/*
 * Tests of the warehouse parameter row: which values ValidateSklPar reports as errors or warnings,
 * and how a store acts on them. The fixture holds the row in edit state with valid values and a
 * test changes single fields of it, so a message can be traced to its change. The first two tests
 * run the check directly and store nothing. The last two go through Post and StoreSklParValues
 * with an answering list view installed, then read the table to see what was really stored.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/DataModLsys.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;

namespace {

// Joined into one string, two lists are compared in content and order at once, and a failed test
// prints the messages as readable lines.
std::string ParLines(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// The parameter row edited in memory from a valid single-entry row: every
// default movement type of its group filled with a type of the right kind.
class SklParChecks : public test::WarehouseTest {
protected:
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that method, so it has to
        // be asked for here before m_sklad is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetVariant(test::TFirmaVariant::SingleEntry);
        if (!m_sklad->taSklPar.Active())
            m_sklad->OpenTable(m_sklad->taSklPar);
        Baseline();
    }
    // Brings the row back to the valid state the cases start from and leaves it in edit state,
    // with nothing stored. Cancel drops the edits of the case before, Refresh reads the row again
    // and Edit opens it for Set. Fields not named here keep what the table holds.
    void Baseline()
    {
        TFTable& par = m_sklad->taSklPar;
        if (par.State() != dataset::TDataSetState::dsBrowse)
            par.Cancel();
        par.Refresh();
        par.Edit();
        // A letter stands for six fields; Z gives PTypPohybuZ, VTypPohybuZ, SPTypPZ, SVTypPZ,
        // IPTypPZ and IVTypPZ. The transfer fields need PREVP and PREVV, as a plain PRIJ in
        // SPTypPZ is reported as an error.
        for (const QString& letter : {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s}) {
            Set(u"PTypPohybu"_s + letter, u"PRIJ"_s);
            Set(u"VTypPohybu"_s + letter, u"VYD"_s);
            Set(u"SPTypP"_s + letter, u"PREVP"_s);
            Set(u"SVTypP"_s + letter, u"PREVV"_s);
            Set(u"IPTypP"_s + letter, u"PRIJ"_s);
            Set(u"IVTypP"_s + letter, u"VYD"_s);
        }
        // The kinds have no S entry in this list but have one for Zaokr. Single-entry books accept
        // them empty; a double-entry company gets an error for an empty one.
        for (const QString& letter : {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"L"_s, u"N"_s, u"Zaokr"_s}) {
            Set(u"VFDruh"_s + letter, QString());
            Set(u"PFDruh"_s + letter, QString());
        }
        Set(u"MetodaSkladu"_s, u"C"_s);
        Set(u"ObrRoot"_s, QString());
        Set(u"EObchod"_s, false);
        Set(u"PocetMistPC"_s, 0);
        Set(u"PocetMistMC"_s, 0);
        Set(u"CenyBezDPH"_s, false);
    }
    void TearDown() override
    {
        if (m_sklad && m_sklad->taSklPar.Active() && m_sklad->taSklPar.State() != dataset::TDataSetState::dsBrowse)
            m_sklad->taSklPar.Cancel();
        WarehouseTest::TearDown();
    }
    // Changes the row in memory only, so the row must be in edit state. ASSERT_NE leaves just this
    // method: with a wrong field name the test is marked as failed, but its body runs on.
    void Set(const QString& field, const QVariant& value)
    {
        dataset::TField* f = m_sklad->taSklPar.FindField(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        f->SetValue(value);
    }
    // Checks the row as it is edited, without storing it. The hints are collected only because the
    // call needs the argument; they are not returned.
    std::pair<QStringList, QStringList> Check()
    {
        data::TCheckList errors, warnings, hints;
        m_sklad->ValidateSklPar(errors, warnings, nullptr, hints);
        return {errors.Lines, warnings.Lines};
    }
};
PELORN_DATA_BOTH_ENGINES(SklParChecks);

TEST_P(SklParChecks, CaseTable)
{
    QDir(m_dir.path()).mkpath(u"Obrazky/Zbozi"_s);
    // All slashes become backslashes, those of the m_dir path included. Where the file system
    // tells upper from lower case, no folder has this exact name, so the case passes only if the
    // check looks past both case and separators.
    QString folderInOtherCase = m_dir.path() + u"/OBRAZKY/zbozi"_s;
    folderInOtherCase.replace(u'/', u'\\');
    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList errors, warnings;
    } cases[] = {
        {"a single-entry company with empty kinds and method C", [] {}, {}, {}},
        {"a transfer receipt type that is a plain receipt",
         [&] { Set(u"SPTypPZ"_s, u"PRIJ"_s); },
         {u"Typ pohybu musí být příjmový. Změňte typ pohybu"_s},
         {}},
        {"an ordinary issue type that is a receipt",
         [&] { Set(u"VTypPohybuZ"_s, u"PRIJ"_s); },
         {u"Typ pohybu musí být výdajový. Změňte typ pohybu"_s},
         {}},
        {"a movement type that does not exist",
         [&] { Set(u"PTypPohybuV"_s, u"NIC"_s); },
         {u"Neexistující skladový pohyb NIC. Změňte pohyb nebo doplňte pohyb do seznamu typů pohybů."_s,
          u"Typ pohybu musí být příjmový. Změňte typ pohybu"_s},
         {}},
        {"a rounding order of 1 alone warns",
         [&] { Set(u"PocetMistPC"_s, 1); },
         {},
         {u"Zadané zaokrouhlení je větší než na koruny. Zaokrouhlení je v rozmezí -2 haléře, -1 desetníky, 0 koruny"_s}},
        {"errors hide the warnings",
         [&] {
             // PocetMistPC 1 alone gives a warning and SPTypPZ PRIJ alone an error, as two cases
             // above show. Set together, only the error may come back.
             Set(u"PocetMistPC"_s, 1);
             Set(u"SPTypPZ"_s, u"PRIJ"_s);
         },
         {u"Typ pohybu musí být příjmový. Změňte typ pohybu"_s},
         {}},
        {"the e-shop series that does not exist",
         [&] {
             Set(u"EObchod"_s, true);
             Set(u"EDoklRadaObj"_s, u"XX"_s);
         },
         {u"Dokladová řada pro E-shop neexistuje"_s},
         {}},
        {"a transfer type of services that does not exist passes", [&] { Set(u"SPTypPL"_s, u"NIC"_s); }, {}, {}},
        {"a picture folder that is missing",
         [&] { Set(u"ObrRoot"_s, m_dir.path() + u"/chybi"_s); },
         {u"Neexistuje zadaná cesta k adresáři s obrázky: %1."_s.arg(m_dir.path() + u"/chybi"_s)},
         {}},
        {"an existing folder written with backslashes and in another case",
         [&] { Set(u"ObrRoot"_s, folderInOtherCase); },
         {},
         {}},
        {"prices without VAT of a company that is no VAT payer",
         [&] { Set(u"CenyBezDPH"_s, true); },
         {},
         {u"Jako neplátce DPH nezadávejte ceny do ceníku bez DPH"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the edits would pile up: PocetMistPC 1 of one case would add its warning to
        // the cases after it.
        Baseline();
        c.change();
        const auto [errors, warnings] = Check();
        EXPECT_EQ(ParLines(errors), ParLines(c.errors));
        EXPECT_EQ(ParLines(warnings), ParLines(c.warnings));
    }
}

// Required values: an empty e-shop series gives the required error alone;
// an empty transfer type of services is required; a double-entry company
// needs its posting kinds and a method A or B.
TEST_P(SklParChecks, RequiredValues)
{
    // Expects exactly one error, the one for a missing value, and no warning. EXPECT_EQ does not
    // stop the test, so the emptiness is asked again before first() is called, which needs a line
    // to return.
    const auto only = [&](const QString& field, const QVariant& value) {
        Set(field, value);
        const auto [errors, warnings] = Check();
        EXPECT_EQ(errors.size(), 1) << ParLines(errors);
        EXPECT_TRUE(!errors.isEmpty() && errors.first().startsWith(u"Nezadaná hodnota údaje "_s)) << ParLines(errors);
        EXPECT_TRUE(warnings.isEmpty());
    };
    Set(u"EObchod"_s, true);
    only(u"EDoklRadaObj"_s, QString());
    // The e-shop is switched off again because its series is still empty and would add a second
    // error to the next check.
    Set(u"EObchod"_s, false);
    only(u"SPTypPL"_s, QString());
    Set(u"SPTypPL"_s, u"PREVP"_s);
    // An empty ordinary type of semi-products is not required.
    Set(u"PTypPohybuP"_s, QString());
    EXPECT_TRUE(Check().first.isEmpty()) << ParLines(Check().first);

    m_sklad->taSklPar.Cancel();
    SetVariant(test::TFirmaVariant::DoubleEntryB);
    Baseline();
    for (const QString& letter : {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"L"_s, u"N"_s, u"Zaokr"_s}) {
        Set(u"VFDruh"_s + letter, QString());
        // Both faults are planted eight times over: an empty VFDruh gives the error of a missing
        // value, and NEEX in PFDruh the error of an unknown kind.
        Set(u"PFDruh"_s + letter, u"NEEX"_s);
    }
    // The errors are counted by their text, as the list mixes the two groups of eight with the
    // error about the method, which comes from the C that Baseline sets.
    const QStringList errors = Check().first;
    EXPECT_EQ(errors.filter(u"Nezadaná hodnota údaje "_s).size(), 8) << ParLines(errors);
    EXPECT_EQ(errors.filter(u"Chybný druh účtování NEEX. Opravte druh nebo jej doplňte do seznamu druhů."_s).size(), 8)
        << ParLines(errors);
    EXPECT_TRUE(errors.contains(
        u"V podvojném účetnictví jsou povoleny metody vedení skladu A a B. Změňte metodu vedení skladu"_s))
        << ParLines(errors);
}

// The list of a store, answering as its user does: OK alone, or OK with the
// first warning picked to correct.
class AnsweringDiscrepancies : public data::TErrorWarningListView {
public:
    bool ReportWarnings() const override { return true; }
    // Records the call as the title, a colon and the messages joined by " | ", errors before
    // warnings. The answer carries index 0 for the first warning when one is picked and -1 when
    // none is.
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors,
                                   const QStringList& warnings) override
    {
        shown << title + u": "_s + (errors + warnings).join(u" | "_s);
        if (pickWarning && !warnings.isEmpty())
            return {true, 0, true};
        return {true, -1, false};
    }
    void FocusField(dataset::TField*) override {}
    QStringList shown;
    bool pickWarning = false;
};

// The row is checked before it is stored: an error refuses the store, and
// so does a warning the user picks to correct; a warning left alone and a
// clean row are stored.
TEST_P(SklParChecks, StoreRunsTheChecks)
{
    AnsweringDiscrepancies view;
    // The view in use is held outside the test while this one is a local object, so the previous
    // view is kept here and put back at the end.
    data::TErrorWarningListView* previous = data::SetErrorWarningListView(&view);
    TFTable& par = m_sklad->taSklPar;
    par.SetConfirmUsrPost(false);
    // Reads the table and not the dataset, so edits that were never posted do not show. No key is
    // given, as the table is expected to hold one row.
    const auto stored = [&](const QString& field) { return Value(u"SPARAMSKL.DB"_s, field, {}, {}); };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool pickWarning;
        QString shown;  // empty: no list
        bool refused;
    } cases[] = {
        {"a clean row", [] {}, false, {}, false},
        {"an error", [&] { Set(u"SPTypPZ"_s, u"PRIJ"_s); }, false,
         u"Nesrovnalosti - Parametry skladu: Typ pohybu musí být příjmový. Změňte typ pohybu"_s, true},
        {"a warning left alone", [&] { Set(u"PocetMistMC"_s, 1); }, false,
         u"Nesrovnalosti - Parametry skladu: Zadané zaokrouhlení je větší než na koruny. Zaokrouhlení je v rozmezí "
         u"-2 haléře, -1 desetníky, 0 koruny"_s,
         false},
        {"a warning picked to correct", [&] { Set(u"PocetMistMC"_s, 1); }, true,
         u"Nesrovnalosti - Parametry skladu: Zadané zaokrouhlení je větší než na koruny. Zaokrouhlení je v rozmezí "
         u"-2 haléře, -1 desetníky, 0 koruny"_s,
         true},
    };
    // Each case writes its own number to FillerA1, which shows whether its store reached the
    // table. The second case is refused with mark 2, so the table must not hold 2; the third is
    // stored and must leave 3.
    int marker = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Baseline();
        const QString mark = QString::number(++marker);
        Set(u"FillerA1"_s, mark);
        c.change();
        view.shown.clear();
        view.pickWarning = c.pickWarning;
        if (c.refused) {
            EXPECT_THROW(par.Post(), dataset::EAbort);
            EXPECT_NE(stored(u"FillerA1"_s).toString(), mark);
            par.Cancel();
        } else {
            par.Post();
            EXPECT_EQ(stored(u"FillerA1"_s).toString(), mark);
        }
        // A clean row must not open the list at all: with no call of Show the joined text is empty
        // and equals the empty expectation.
        EXPECT_EQ(view.shown.join(u'\n'), c.shown);
    }
    data::SetErrorWarningListView(previous);
}

// A company without its parameter row (a new one) gets it through the
// store of the values, checked as every store: a missing e-shop series
// refuses it and nothing is stored; once right, the row is made with the
// codes in upper case, and a later store changes that one row.
TEST_P(SklParChecks, StoringTheValuesMakesTheRowOfANewCompany)
{
    AnsweringDiscrepancies view;
    data::TErrorWarningListView* previous = data::SetErrorWarningListView(&view);
    TFTable& par = m_sklad->taSklPar;
    // The valid values are copied out of the edited row. This has to come before Cancel below,
    // which drops them, since Baseline never stored them.
    std::vector<std::pair<QString, QVariant>> valid;
    for (int i = 0; i < par.FieldCount(); ++i) {
        dataset::TField* f = par.Fields(i);
        // Null fields, fields that are not of the data kind, and ID are left out, so the list
        // holds no key for the row to be made.
        if (f->FieldKind() == dataset::TFieldKind::fkData && !f->IsNull() && f->FieldName() != u"ID"_s)
            valid.emplace_back(f->FieldName(), f->Value());
    }
    par.Cancel();
    m_shared->exec(u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"SPARAMSKL.DB"_s))));
    par.Refresh();
    ASSERT_TRUE(par.IsEmpty());
    AddSeries(u"eobj"_s, u"0001"_s, u"O"_s);
    const auto rows = [&] { return m_shared->rowCount(m_shared->requireTable(u"SPARAMSKL.DB"_s)); };

    // The copy already holds EObchod as false from Baseline, and the pair added next says true.
    // The stored value is later expected to be true, so the later pair of a field has to win.
    auto values = valid;
    values.emplace_back(u"EObchod"_s, true);
    values.emplace_back(u"EDoklRadaObj"_s, u"nic"_s);
    EXPECT_THROW(m_sklad->StoreSklParValues(values), dataset::EAbort);
    EXPECT_EQ(view.shown.join(u'\n'), u"Nesrovnalosti - Parametry skladu: Dokladová řada pro E-shop neexistuje"_s);
    EXPECT_EQ(rows(), 0);
    // The refused store has to clean up after itself: the dataset is back in browse state without
    // a Cancel by the test.
    EXPECT_EQ(par.State(), dataset::TDataSetState::dsBrowse);

    // back() is still the EDoklRadaObj pair, so the series must be replaced before another pair is
    // added. The series keeps its lower case when stored, while prij becomes PRIJ.
    values.back().second = u"eobj"_s;
    values.emplace_back(u"PTypPohybuZ"_s, u"prij"_s);
    m_sklad->StoreSklParValues(values);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(Value(u"SPARAMSKL.DB"_s, u"EObchod"_s, {}, {}).toBool());
    EXPECT_EQ(Value(u"SPARAMSKL.DB"_s, u"EDoklRadaObj"_s, {}, {}).toString(), u"eobj"_s);
    EXPECT_EQ(Value(u"SPARAMSKL.DB"_s, u"PTypPohybuZ"_s, {}, {}).toString(), u"PRIJ"_s);

    // A list with a single pair is enough once the row exists. The dataset must show the new value
    // as well, without a Refresh by the test.
    m_sklad->StoreSklParValues({{u"EObchod"_s, false}});
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(Value(u"SPARAMSKL.DB"_s, u"EObchod"_s, {}, {}).toBool());
    EXPECT_FALSE(par.FieldByName(u"EObchod"_s)->AsBoolean());
    data::SetErrorWarningListView(previous);
}

}  // namespace
