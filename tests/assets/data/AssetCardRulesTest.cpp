// The rules of an asset card and its rows on a company, on both engines:
// defaults by kind, the accounts a kind of entry brings, every check with its
// exact text, a typed value refused, the checks of a post with and without
// the asset window, and the calculated fields.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJPlanQuestions.h"
#include "assets/data/QJWindowHooks.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <QMap>

#include <functional>
#include <optional>

namespace pelorn::assets::test {
namespace {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// The discrepancy list: the lines a typed value was refused with.
class ShownList : public data::TErrorWarningListView {
public:
    // The view is one global setting: the constructor puts this object in and keeps what was
    // there, the destructor puts that back. Two of them must therefore end in the reverse order of
    // their creation, as locals of one scope do.
    ShownList() : m_previous(data::SetErrorWarningListView(this)) {}
    ~ShownList() override { data::SetErrorWarningListView(m_previous); }
    bool ReportWarnings() const override { return true; }
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList&) override
    {
        // Only errors are kept, each as "<title>: <line>"; the warnings handed in are dropped, so
        // a test that expects warnings cannot read them here.
        for (const QString& line : errors)
            shown << title + u": "_s + line;
        return {};
    }
    void FocusField(dataset::TField*) override {}
    QStringList shown;

private:
    data::TErrorWarningListView* m_previous;
};

// The asset window, open: its dialog refuses a post with errors and records
// what it showed.
class OpenAssetWindow : public TAssetWindowHooks {
public:
    // Registered for as long as the object lives, in the same way as ShownList. A test chooses by
    // the place of its local variable which posts run with a window and which without.
    OpenAssetWindow() : m_previous(SetAssetWindowHooks(this)) {}
    ~OpenAssetWindow() override { SetAssetWindowHooks(m_previous); }
    // Only the card's window counts as open; for every other window the answer is no.
    bool WindowExists(TAssetWindow window) override { return window == TAssetWindow::Majetek; }
    bool ShowDiscrepancies(TAssetWindow, const QString& caption, const data::TCheckList& errors,
                           const data::TCheckList& warnings) override
    {
        for (const QString& line : errors.Lines)
            shown << caption + u": "_s + line;
        // Warnings carry a mark in their caption, so one list holds both sorts in the order shown
        // and a test can still tell them apart.
        for (const QString& line : warnings.Lines)
            shown << caption + u" (varování): "_s + line;
        // True refuses the post. With warnings alone the answer is false, which plays a user who
        // reads them and goes on.
        return !errors.IsEmpty();
    }
    QStringList shown;

private:
    TAssetWindowHooks* m_previous;
};

// The company each test starts from: double-entry books, a small chart of accounts, two kinds of
// entry and a parameters row with a different account in each field. The helpers build a card that
// passes the checks, so a test spoils one value and sees only what follows from that.
class AssetCardRules : public AssetsTest {
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, not this one.
        // Without the check the lines below would go on with a company that may not have been
        // opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ledger->SetFirmaKind(u"P"_s);
        // The chart: analytic accounts, and a synthetic one with analytics.
        for (const auto& [ucet, pocetAU] : {std::pair{"022100", 0}, std::pair{"042100", 0}, std::pair{"551100", 0},
                                            std::pair{"013100", 0}, std::pair{"073100", 0}, std::pair{"551000", 2}})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
                   {QString::fromLatin1(ucet), u"A"_s, pocetAU});
        // ZAR brings both accounts, ODP only the debit one. Its empty credit account is the case
        // where a card must keep the account it already has.
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"UcetMD"_s, u"UcetD"_s}, {u"ZAR"_s, u"022100"_s, u"042100"_s});
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"UcetMD"_s, u"UcetD"_s}, {u"ODP"_s, u"551100"_s, QVariant()});
        // The module's accounts by kind of asset, each its own number.
        const QStringList paramFields{
            u"UcetMDZarazeniHmMaj"_s,     u"UcetDZarazeniHmMaj"_s,      u"UcetMDOdpisuHmMaj"_s,
            u"UcetDOdpisuHmMaj"_s,        u"UcetMDVyrazeniHmMaj"_s,     u"UcetDVyrazeniHmMaj"_s,
            u"UcetMDZarazeniNehmMaj"_s,   u"UcetDZarazeniNehmMaj"_s,    u"UcetMDOdpisuNehmMaj"_s,
            u"UcetDOdpisuNehmMaj"_s,      u"UcetMDVyrazeniNehmMaj"_s,   u"UcetDVyrazeniNehmMaj"_s,
            u"UcetMDZarazeniDrobHmMaj"_s, u"UcetDZarazeniDrobHmMaj"_s,  u"UcetMDOdpisuDrobHmMaj"_s,
            u"UcetDOdpisuDrobHmMaj"_s,    u"UcetMDVyrazeniDrobHmMaj"_s, u"UcetDVyrazeniDrobHmMaj"_s};
        QStringList assignments;
        QVariantList values;
        for (const QString& field : paramFields) {
            assignments << db::quoteIdentifier(field) + u" = ?"_s;
            // The right side is evaluated before the key is inserted, so the count starts at 0:
            // the first field gets 500001, the ninth 500009, the last 500018. As no two are alike,
            // a default taken from the wrong field shows up.
            m_param[field] = u"5%1"_s.arg(static_cast<int>(m_param.size()) + 1, 5, 10, QChar(u'0'));
            values << m_param[field];
        }
        // The assignments and the bound values are filled in one loop, so their order agrees; a
        // field added to one list alone would shift the accounts or break the statement.
        m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JPARAMMAJ.DB"_s)) + u" set "_s +
                           assignments.join(u", "_s),
                       values);
        // The update went to the database past the dataset, which would otherwise still hold the
        // row as it was read before.
        m_assets->taParamMaj.Refresh();
    }

public:
    // Public because the case tables below change the card from lambdas that take an
    // AssetCardRules&. Each test is a class derived from this one, and from there protected
    // members cannot be reached through a reference to the base.
    TFTable& Card() { return m_assets->taMajetek; }
    TField* F(const QString& name) { return Card().FieldByName(name); }
    // A value stored as batch work stores it, past the checks of a typed value.
    void SetUnchecked(const QString& name, const QVariant& value)
    {
        // OnValidate holds the check that refuses a typed value. With it taken off for this one
        // store, a card can hold a kind such as X, and the check of the whole card gets to see it.
        TField* field = F(name);
        const dataset::TFieldNotifyEvent validate = field->OnValidate;
        field->OnValidate = nullptr;
        field->SetValue(value);
        field->OnValidate = validate;
    }
    QString Label(const QString& name) { return F(name)->DisplayLabel(); }

    // A new card with what every check accepts, not posted.
    void NewValidCard(const QString& invCislo = u"M1"_s)
    {
        // Leaves the dataset in insert state: the caller must post or cancel. The two prices are
        // equal so that no warning about a difference appears, the method R has its group, and the
        // one account given is in the chart. The other accounts stay empty, which the checks
        // accept.
        Card().Append();
        F(u"InvCislo"_s)->SetAsString(invCislo);
        F(u"Typ"_s)->SetAsString(u"H"_s);
        F(u"DatumPorizeni"_s)->SetAsDate(QDate(2008, 4, 1));
        F(u"DatumZarazeni"_s)->SetAsDate(QDate(2008, 4, 15));
        F(u"ZpusobDanOdepisovani"_s)->SetAsString(u"R"_s);
        F(u"ZpusobUcOdepisovani"_s)->SetAsString(u"R"_s);
        F(u"OdpisovaSkupina"_s)->SetAsString(u"2"_s);
        F(u"DanovaVstupniCena"_s)->SetAsFloat(100000);
        F(u"UcetniVstupniCena"_s)->SetAsFloat(100000);
        F(u"UcetMDOdpisu"_s)->SetAsString(u"551100"_s);
    }
    QMap<QString, QString> m_param;

    // Reads the database and not the dataset, so a value that is only in the edit buffer does not
    // count as stored. When no card has the number, the result is an invalid QVariant, which a
    // test uses to show that nothing was written.
    QVariant Stored(const QString& field, const QString& inv = u"M1"_s)
    {
        return Scalar(u"select "_s + db::quoteIdentifier(field) + u" from "_s +
                          db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s)) + u" where "_s +
                          db::quoteIdentifier(u"InvCislo"_s) + u" = ?"_s,
                      {inv});
    }
};

TEST_P(AssetCardRules, ANewCardTakesItsDefaultsByKindAndTheModulesAccounts)
{
    // The expected value, or for the account fields the JPARAMMAJ field
    // whose account the kind takes.
    struct Case {
        const char* typ;
        const char* field;
        const char* expected;
    };
    // The rows with an empty kind ask what a card gets before a kind is chosen: H is proposed, and
    // the accounts are already those of kind H.
    const Case cases[] = {
        {"H", "ZpusobDanOdepisovani", "Z"},
        {"H", "ZpusobUcOdepisovani", "Z"},  // the tax method already set
        {"H", "UcetMDZarazeni", "UcetMDZarazeniHmMaj"},
        {"H", "UcetDalOdpisu", "UcetDOdpisuHmMaj"},
        {"H", "UcetDalVyrazeni", "UcetDVyrazeniHmMaj"},
        {"N", "ZpusobDanOdepisovani", "Z"},
        {"N", "UcetMDOdpisu", "UcetMDOdpisuNehmMaj"},
        {"N", "UcetDalZarazeni", "UcetDZarazeniNehmMaj"},
        {"D", "ZpusobDanOdepisovani", "N"},
        {"D", "ZpusobUcOdepisovani", "D"},
        {"D", "UcetDalZarazeni", "UcetDZarazeniDrobHmMaj"},
        {"D", "UcetMDOdpisu", "UcetMDOdpisuDrobHmMaj"},
        {"D", "UcetMDVyrazeni", "UcetMDVyrazeniDrobHmMaj"},
        {"", "Typ", "H"},
        {"", "UcetMDZarazeni", "UcetMDZarazeniHmMaj"},
        {"", "OdpisovaSkupina", "1"},
    };
    for (const Case& c : cases) {
        Card().Append();
        EXPECT_EQ(F(u"RokOdepisovani"_s)->AsInteger(), 1);
        EXPECT_EQ(F(u"ZvyseniSazProc"_s)->AsInteger(), 0);
        F(u"Typ"_s)->SetValue(QString::fromLatin1(c.typ));
        // The tax method takes its own default first, since the accounting method is asked of a
        // card that has one. Kind H gets Z and then Z; kind D gets N for tax but D for accounting.
        F(u"ZpusobDanOdepisovani"_s)->SetValue(m_assets->GetMajetekDefaultValue(F(u"ZpusobDanOdepisovani"_s)));
        const QString field = QString::fromLatin1(c.field);
        // For an account the table names the parameter field, not the number: kind N with
        // UcetMDOdpisu looks up UcetMDOdpisuNehmMaj and so expects 500009.
        const QString expected = field.startsWith(u"Ucet"_s) ? m_param.value(QString::fromLatin1(c.expected))
                                                             : QString::fromLatin1(c.expected);
        // QMap::value gives an empty string for a key it lacks. A misspelt parameter field would
        // otherwise agree with an empty default and the case would pass.
        EXPECT_FALSE(expected.isEmpty()) << c.expected;
        EXPECT_EQ(m_assets->GetMajetekDefaultValue(F(field)).toString(), expected) << c.typ << " " << c.field;
        Card().Cancel();
    }
    // The dates and prices follow each other.
    Card().Append();
    EXPECT_EQ(m_assets->GetMajetekDefaultValue(F(u"DatumPorizeni"_s)).toDate(), QDate::currentDate());
    F(u"DatumPorizeni"_s)->SetAsDate(QDate(2008, 2, 29));
    F(u"CenaPorizovaci"_s)->SetAsFloat(55000);
    EXPECT_EQ(m_assets->GetMajetekDefaultValue(F(u"DatumZarazeni"_s)).toDate(), QDate(2008, 2, 29));
    EXPECT_DOUBLE_EQ(m_assets->GetMajetekDefaultValue(F(u"DanovaVstupniCena"_s)).toDouble(), 55000);
    // The tax price is moved away from the purchase price on purpose: 54000 and not 55000 as the
    // next answer shows that the accounting price follows the tax price.
    F(u"DanovaVstupniCena"_s)->SetAsFloat(54000);
    EXPECT_DOUBLE_EQ(m_assets->GetMajetekDefaultValue(F(u"UcetniVstupniCena"_s)).toDouble(), 54000);
    F(u"Nazev"_s)->SetAsString(u"Lis"_s);
    // A name has no proposal from elsewhere; the answer is the value the card already holds.
    EXPECT_EQ(m_assets->GetMajetekDefaultValue(F(u"Nazev"_s)).toString(), u"Lis"_s);
    Card().Cancel();
}

TEST_P(AssetCardRules, AKindOfEntryBringsItsAccountsInDoubleEntryBooksOnly)
{
    struct Case {
        const char* name;
        const char* firmaKind;
        const char* druhField;
        const char* druh;
        const char* expectedMD;
        const char* expectedD;
    };
    // Each case begins with 013100 and 073100 on the card, so these two numbers in the expected
    // columns mean that the account was left alone. ODP replaces the debit account by 551100 and
    // keeps 073100, as its credit account is empty.
    const Case cases[] = {
        {"both accounts", "P", "DruhZarazeni", "ZAR", "022100", "042100"},
        {"credit account empty", "P", "DruhUctovaniOdpisu", "ODP", "551100", "073100"},
        {"unknown kind", "P", "DruhVyrazeni", "XXX", "013100", "073100"},
        {"single-entry books", "J", "DruhZarazeni", "ZAR", "013100", "073100"},
    };
    for (const Case& c : cases) {
        // Set before the card is begun, because the kind of books decides whether an entry kind
        // brings accounts at all. It is set again for every case, so the single-entry case does
        // not depend on its place in the table.
        m_ledger->SetFirmaKind(QString::fromLatin1(c.firmaKind));
        Card().Append();
        const QString druhField = QString::fromLatin1(c.druhField);
        // The names do not follow one pattern: DruhUctovaniOdpisu belongs to UcetMDOdpisu and
        // UcetDalOdpisu, so the common part is chosen by hand and cannot be cut from the field
        // name.
        const QString stem = druhField == u"DruhZarazeni"_s   ? u"Zarazeni"_s
                             : druhField == u"DruhVyrazeni"_s ? u"Vyrazeni"_s
                                                              : u"Odpisu"_s;
        F(u"UcetMD"_s + stem)->SetAsString(u"013100"_s);
        F(u"UcetDal"_s + stem)->SetAsString(u"073100"_s);
        // The accounts must be on the card before this line, since setting the entry kind is what
        // overwrites them. An unknown kind such as XXX is taken by the field without a refusal.
        F(druhField)->SetAsString(QString::fromLatin1(c.druh));
        EXPECT_EQ(F(u"UcetMD"_s + stem)->AsString(), QString::fromLatin1(c.expectedMD)) << c.name;
        EXPECT_EQ(F(u"UcetDal"_s + stem)->AsString(), QString::fromLatin1(c.expectedD)) << c.name;
        Card().Cancel();
    }
}

TEST_P(AssetCardRules, EveryCheckOfACardGivesItsText)
{
    // Each case changes a valid card and lists the full set of lines expected. The kind of books
    // comes last with a default of P, so only the single-entry cases have to name it.
    struct Case {
        const char* name;
        std::function<void(AssetCardRules&)> change;
        QStringList errors;
        QStringList warnings;
        const char* firmaKind = "P";
    };
    // Builds a change of one field. It goes past the typed-value check, which would throw at X or
    // 999999 before the check of the whole card could run. The field name is held as a pointer,
    // which is enough for a string literal.
    const auto set = [](const char* field, QVariant value) {
        return [field, value](AssetCardRules& t) { t.SetUnchecked(QString::fromLatin1(field), value); };
    };
    const Case cases[] = {
        {"a valid card", [](AssetCardRules&) {}, {}, {}},
        {"no inventory number",
         set("InvCislo", QVariant()),
         {u"Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s.arg(Label(u"InvCislo"_s))},
         {}},
        {"unknown kind",
         set("Typ", u"X"_s),
         {u"Chybný nebo nezadaný typ majetku X (seznam možných hodnot zobrazíte klávesou F12)."_s},
         {}},
        {"both methods N need no group",
         [](AssetCardRules& t) {
             // With both methods N the cleared group is not complained about. The single error
             // concerns N itself, which is not accepted as an accounting method.
             t.SetUnchecked(u"ZpusobDanOdepisovani"_s, u"N"_s);
             t.SetUnchecked(u"ZpusobUcOdepisovani"_s, u"N"_s);
             t.F(u"OdpisovaSkupina"_s)->Clear();
         },
         {u"Chybný nebo způsob účetního odepisování N (seznam možných hodnot zobrazíte klávesou F12)."_s},
         {}},
        {"accelerated without a group",
         [](AssetCardRules& t) {
             // Z is a method that needs a group, so clearing the group after it leaves the card
             // with just that one error.
             t.F(u"ZpusobDanOdepisovani"_s)->SetAsString(u"Z"_s);
             t.F(u"OdpisovaSkupina"_s)->Clear();
         },
         {u"Nezadaná odpisová skupina"_s},
         {}},
        {"no accounting method", set("ZpusobUcOdepisovani", QVariant()), {}, {}},
        {"unknown tax method",
         set("ZpusobDanOdepisovani", u"D"_s),
         {u"Chybný nebo nezadaný způsob daňového odepisování D (seznam možných hodnot zobrazíte klávesou F12)."_s},
         {}},
        {"deduction on a small asset",
         [](AssetCardRules& t) {
             // The deduction of 10 percent is what the error is about; kind D alone, without it,
             // would give no such line.
             t.SetUnchecked(u"Typ"_s, u"D"_s);
             t.F(u"OdecetZCenyProc"_s)->SetAsFloat(10);
         },
         {u"Odpočet od základu daně při pořízení nelze využít drobného dlouhodobého majetku."_s},
         {}},
        {"account missing from the chart",
         set("UcetDalVyrazeni", u"999999"_s),
         {u"Účet MD 999999 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s},
         {}},
        {"synthetic account with analytics",
         set("UcetMDOdpisu", u"551000"_s),
         {u"Použitý syntetický účet 551000 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické účty, "
          u"použijte analytický účet."_s},
         {}},
        {"accounts unchecked in single-entry books", set("UcetMDOdpisu", u"999999"_s), {}, {}, "J"},
        {"dates missing",
         [](AssetCardRules& t) {
             // Dates left out are warnings only, one for each date, and come in the order of
             // purchase and then placing.
             t.F(u"DatumPorizeni"_s)->Clear();
             t.F(u"DatumZarazeni"_s)->Clear();
         },
         {},
         {u"Nezadaná hodnota údaje %1."_s.arg(Label(u"DatumPorizeni"_s)),
          u"Nezadaná hodnota údaje %1."_s.arg(Label(u"DatumZarazeni"_s))}},
        {"small asset with tax rows",
         [](AssetCardRules& t) {
             // The card holds a stored count of its tax rows. Setting it to 1 is enough for the
             // check, so no row has to be added. On the card this is a warning, while for the row
             // itself the same state is an error.
             t.F(u"Typ"_s)->SetAsString(u"D"_s);
             t.F(u"PocRecDanOdpisy"_s)->SetAsInteger(1);
         },
         {},
         {u"Drobný dlouhodobý majetek obsahuje daňové odpisy. U drobného dlouhodobého majetku nezadávejte daňové "
          u"odpisy."_s}},
        {"tax and accounting prices differ",
         set("UcetniVstupniCena", 99999.99),
         {},
         {u"Rozdílná daňová a účetní vstupní cena majetku. Zkontrolujte daňovou a účetní vstupní cenu."_s}},
        {"prices differ by less than a heller", set("UcetniVstupniCena", 100000.004), {}, {}},
        {"prices differ in single-entry books", set("UcetniVstupniCena", 90000.0), {}, {}, "J"},
    };
    // The two price cases fix the tolerance from both sides: 99999.99 against 100000 differs by
    // 0.01 and is reported, 100000.004 differs by 0.004 and is not. In single-entry books even a
    // difference of 10000 gives no line.
    for (const Case& c : cases) {
        m_ledger->SetFirmaKind(QString::fromLatin1(c.firmaKind));
        NewValidCard();
        c.change(*this);
        data::TCheckList errors, warnings;
        // The result is true for warnings alone as well as for errors, so a caller that wants to
        // refuse has to look at the list of errors.
        EXPECT_EQ(m_assets->CheckMajetek(errors, warnings, nullptr), !c.errors.isEmpty() || !c.warnings.isEmpty())
            << c.name;
        // Whole lists are compared, so a second line that a change brings along fails the case
        // just as a lost one does.
        EXPECT_EQ(errors.Lines, c.errors) << c.name;
        EXPECT_EQ(warnings.Lines, c.warnings) << c.name;
        // Nothing was posted, so the next case can use the number M1 again and starts from an
        // untouched card.
        Card().Cancel();
    }
}

TEST_P(AssetCardRules, ATypedValueTheChecksRefuseIsShownAndNotStored)
{
    // Must exist before the first refused value, as the lines are handed to whichever view is
    // registered at that moment.
    ShownList list;
    NewValidCard();
    // A refused value throws EAbort out of the setter and the field keeps what it had: H for the
    // kind, and null for an account that had not been filled in.
    EXPECT_THROW(F(u"Typ"_s)->SetAsString(u"X"_s), dataset::EAbort);
    EXPECT_EQ(F(u"Typ"_s)->AsString(), u"H"_s);
    EXPECT_THROW(F(u"UcetMDZarazeni"_s)->SetAsString(u"999999"_s), dataset::EAbort);
    EXPECT_TRUE(F(u"UcetMDZarazeni"_s)->IsNull());
    // N is refused as an accounting method, whereas clearing the field further down is accepted.
    EXPECT_THROW(F(u"ZpusobUcOdepisovani"_s)->SetAsString(u"N"_s), dataset::EAbort);
    EXPECT_EQ(
        list.shown,
        (QStringList{u"Nesrovnalosti - Dlouhodobý majetek: Chybný nebo nezadaný typ majetku X (seznam možných hodnot "
                     u"zobrazíte klávesou F12)."_s,
                     u"Nesrovnalosti - Dlouhodobý majetek: Účet MD 999999 není v účtovém rozvrhu. Opravte účet nebo "
                     u"jej doplňte do účtového rozvrhu."_s,
                     u"Nesrovnalosti - Dlouhodobý majetek: Chybný nebo způsob účetního odepisování N (seznam možných "
                     u"hodnot zobrazíte klávesou F12)."_s}));
    // A value the checks accept, and an empty one, are stored.
    F(u"Typ"_s)->SetAsString(u"N"_s);
    F(u"UcetMDZarazeni"_s)->SetAsString(u"022100"_s);
    F(u"ZpusobUcOdepisovani"_s)->Clear();
    // Still the three lines from the refusals above: accepted values add nothing to the list.
    EXPECT_EQ(list.shown.size(), 3);
    Card().Post();
    EXPECT_EQ(Stored(u"Typ"_s).toString(), u"N"_s);
}

TEST_P(AssetCardRules, ACardWithErrorsIsRefusedInItsWindowAndStoredByBatchWork)
{
    // Batch work, no window: the post goes on.
    NewValidCard(u"B1"_s);
    // The same state gives an error in the table of checks above. Here no window is registered, so
    // the error does not hold up the post and the card is stored with its method and no group.
    F(u"ZpusobDanOdepisovani"_s)->SetAsString(u"Z"_s);
    F(u"OdpisovaSkupina"_s)->Clear();
    Card().Post();
    EXPECT_EQ(Stored(u"ZpusobDanOdepisovani"_s, u"B1"_s).toString(), u"Z"_s);

    // From here to the end of the test the card's window counts as open. Declared any earlier, it
    // would have refused the card B1 as well.
    OpenAssetWindow window;
    NewValidCard(u"W1"_s);
    F(u"OdpisovaSkupina"_s)->Clear();
    EXPECT_THROW(Card().Post(), dataset::EAbort);
    // The refused card stays in insert state with its values, which lets the steps below correct
    // it and post it again without starting over.
    EXPECT_EQ(Card().State(), TDataSetState::dsInsert);
    // The state alone would not show that no row was written, so the database is asked too.
    EXPECT_FALSE(Stored(u"InvCislo"_s, u"W1"_s).isValid());
    EXPECT_EQ(window.shown, QStringList{u"Dlouhodobý majetek: Nezadaná odpisová skupina"_s});
    // Without tax depreciation a group is still needed while an accounting
    // method other than "N" is set (and "N" is no accounting method).
    window.shown.clear();
    F(u"ZpusobDanOdepisovani"_s)->SetAsString(u"N"_s);
    F(u"ZpusobUcOdepisovani"_s)->Clear();
    EXPECT_THROW(Card().Post(), dataset::EAbort);
    EXPECT_EQ(window.shown, QStringList{u"Dlouhodobý majetek: Nezadaná odpisová skupina"_s});
    // A warning the user does not pick does not refuse.
    window.shown.clear();
    F(u"OdpisovaSkupina"_s)->SetAsString(u"1"_s);
    // 90000 against the tax price of 100000 gives a warning and no error: the window shows it and
    // the post goes through.
    F(u"UcetniVstupniCena"_s)->SetAsFloat(90000);
    Card().Post();
    EXPECT_EQ(window.shown, QStringList{u"Dlouhodobý majetek (varování): Rozdílná daňová a účetní vstupní cena "
                                        u"majetku. Zkontrolujte daňovou a účetní vstupní cenu."_s});
    EXPECT_EQ(Stored(u"OdpisovaSkupina"_s, u"W1"_s).toString(), u"1"_s);
}

TEST_P(AssetCardRules, ADepreciationRowIsNotDatedBeforeThePlacingDate)
{
    NewValidCard();
    // The card is posted before the rows are begun, and with no window open yet, so nothing is
    // shown for the card itself.
    Card().Post();
    OpenAssetWindow window;
    ShownList list;
    // Tax and accounting rows obey the same rule with texts and counters of their own, so one body
    // serves both and the address of the table tells which is meant.
    for (TFTable* rows : {&m_assets->taDanOdpisy, &m_assets->taUcOdpisy}) {
        const bool tax = rows == &m_assets->taDanOdpisy;
        const QString message = tax ? u"Datum daňového odpisu menší než datum zařazení. Zadejte datum odpisu stejné "
                                      u"nebo větší než datum zařazení."_s
                                    : u"Datum účetního odpisu menší než datum zařazení. Zadejte datum odpisu stejné "
                                      u"nebo větší než datum zařazení."_s;
        rows->Append();
        // Typed: refused at once.
        EXPECT_THROW(rows->FieldByName(u"Datum"_s)->SetAsDate(QDate(2008, 4, 14)), dataset::EAbort);
        // QList::value returns an empty string for an index outside the list. If nothing was shown
        // the test fails with a readable message where operator[] would stop the run. The last
        // entry is taken because the list grows over both passes.
        EXPECT_EQ(list.shown.value(list.shown.size() - 1), u"Nesrovnalosti - Dlouhodobý majetek: "_s + message);
        // A row without a date is refused at its post.
        rows->FieldByName(u"Castka"_s)->SetAsFloat(1000);
        // The refused date was not kept, so the row has an amount and no date when it is posted.
        EXPECT_THROW(rows->Post(), dataset::EAbort);
        EXPECT_EQ(window.shown.value(0),
                  u"Dlouhodobý majetek: Nezadaná hodnota údaje %1. Údaj musí obsahovat "
                  u"nějakou hodnotu, zadejte ji."_s.arg(rows->FieldByName(u"Datum"_s)->DisplayLabel()));
        // Emptied so that the check after the next post sees only what that post shows, and so
        // that the second pass finds its own line at index 0.
        window.shown.clear();
        // On the placing date it is stored, and the card's totals with it.
        rows->FieldByName(u"Datum"_s)->SetAsDate(QDate(2008, 4, 15));
        // The 15th equals the placing date and is accepted: the bound includes the day itself.
        rows->Post();
        EXPECT_TRUE(window.shown.isEmpty()) << window.shown.join(u'\n').toStdString();
        // Posting a row also writes its count to the card in the database, in the counter that
        // belongs to that table.
        EXPECT_EQ(Stored(tax ? u"PocRecDanOdpisy"_s : u"PocRecUcOdpisy"_s).toInt(), 1);
        // The totals reach the card without leaving it in edit state; a card left open there would
        // disturb whatever the user does next.
        EXPECT_EQ(Card().State(), TDataSetState::dsBrowse);
    }
    // Whole-row check of a stored row: the card placed later now.
    data::TCheckList errors;
    // The stored row is dated 15 April. Moving the card to 1 May makes it too early, and the check
    // sees this from the unposted value of the card being edited.
    Card().Edit();
    F(u"DatumZarazeni"_s)->SetAsDate(QDate(2008, 5, 1));
    EXPECT_TRUE(m_assets->CheckDanOdpisyErrors(errors, nullptr));
    Card().Cancel();
    // A tax row on a small asset is an error of the row.
    m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s)) + u" set \"Typ\" = ?"_s,
                   {u"D"_s});
    // The kind was changed by SQL, past the dataset, so the card has to be read again before the
    // check can see D.
    Card().Refresh();
    // The list still holds the line from the check before; emptied, it can be compared with the
    // one line expected now.
    errors.Clear();
    EXPECT_TRUE(m_assets->CheckDanOdpisyErrors(errors, nullptr));
    EXPECT_EQ(errors.Lines, QStringList{u"Drobný dlouhodobý majetek obsahuje daňové odpisy. U drobného dlouhodobého "
                                        u"majetku nezadávejte daňové odpisy."_s});
    errors.Clear();
    // The accounting row on the same small asset is accepted. Only tax rows are ruled out for kind
    // D.
    EXPECT_FALSE(m_assets->CheckUcOdpisyErrors(errors, nullptr));
}

TEST_P(AssetCardRules, TheCardsCalculatedFieldsFollowItsValuesAndRegisters)
{
    Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {u"STROJE"_s, u"Stroje a zařízení"_s});
    Insert(u"MPRACOV.DB"_s, {u"Pracoviste"_s, u"Nazev"_s}, {u"DIL1"_s, u"Dílna"_s});
    // The rates give group 2 the name that the card shows later; the valid card belongs to that
    // group.
    AddRates(QDate(2004, 1, 1), u"2"_s, 0, u"Skupina 2"_s, 5, 11, 22.25, 20, 5, 6, 5);
    NewValidCard();
    // A leap day is chosen so that the date calculated further down has to deal with a year that
    // lacks it.
    F(u"DatumZarazeni"_s)->SetAsDate(QDate(2008, 2, 29));
    F(u"Klasifikace"_s)->SetAsString(u"STROJE"_s);
    F(u"Pracoviste"_s)->SetAsString(u"DIL1"_s);
    Card().Post();
    // Appreciation included in the price and an applied tax row move the
    // stored totals the fields are calculated from.
    m_assets->taTechZhod.Append();
    m_assets->taTechZhod.FieldByName(u"Datum"_s)->SetAsDate(QDate(2008, 6, 1));
    m_assets->taTechZhod.FieldByName(u"Castka"_s)->SetAsFloat(25000);
    m_assets->taTechZhod.Post();
    m_assets->taDanOdpisy.Append();
    m_assets->taDanOdpisy.FieldByName(u"Datum"_s)->SetAsDate(QDate(2008, 12, 31));
    m_assets->taDanOdpisy.FieldByName(u"Castka"_s)->SetAsFloat(25000);
    m_assets->taDanOdpisy.FieldByName(u"DatumUplatneni"_s)->SetAsDate(QDate(2009, 3, 31));
    m_assets->taDanOdpisy.Post();
    const auto num = [this](const char* name) { return F(QString::fromLatin1(name))->AsFloat(); };
    // The price is 100000 plus 25000 of appreciation, so 125000. Of that 25000 is written off:
    // 25000 / 125000 is 20 percent, which leaves 100000, or 80 percent. The accounting side has
    // the same appreciation but no row, hence 0 and 100 percent.
    EXPECT_DOUBLE_EQ(num("caDanovaVstupniCenaZvysena"), 125000);
    EXPECT_DOUBLE_EQ(num("caDanoveOdepsanoProcent"), 20);
    EXPECT_DOUBLE_EQ(num("caDanovaZustatkovaCena"), 100000);
    EXPECT_DOUBLE_EQ(num("caDanovaZustatkovaCenaProcent"), 80);
    EXPECT_DOUBLE_EQ(num("caUcetniVstupniCenaZvysena"), 125000);
    EXPECT_DOUBLE_EQ(num("caUcetneOdepsanoProcent"), 0);
    EXPECT_DOUBLE_EQ(num("caUcetniZustatkovaCenaProcent"), 100);
    // The spaces around the name belong to the value, so they must stay in the expected text.
    EXPECT_EQ(F(u"caTypNazevProForm"_s)->AsString(), u" Hmotný majetek "_s);
    EXPECT_EQ(F(u"caZpusobDanOdepisovaniNazev"_s)->AsString(), u"Rovnoměrné odepisování"_s);
    // The placing date, 29 February 2008, moved on by a year falls on 28 February, because 2009
    // has no 29th.
    EXPECT_EQ(F(u"caAktDatumProOdpSazby"_s)->AsDate(), QDate(2009, 2, 28));
    EXPECT_EQ(F(u"caOdpisovaSkupinaNazev"_s)->AsString(), u"Skupina 2"_s);
    EXPECT_EQ(F(u"caKlasifikaceNazev"_s)->AsString(), u"Stroje a zařízení"_s);
    EXPECT_EQ(F(u"caPracovisteNazev"_s)->AsString(), u"Dílna"_s);
    // The card names no firm, and the field then gives an empty text.
    EXPECT_EQ(F(u"caFirmaNazev"_s)->AsString(), QString());
    // A row's rate is taken of the card's increased tax price.
    EXPECT_DOUBLE_EQ(m_assets->taDanOdpisy.FieldByName(u"caSazba"_s)->AsFloat(), 20);

    // A zero increased price: nothing written off in percent, everything left.
    Insert(u"JMAJETEK.DB"_s,
           {u"InvCislo"_s, u"Typ"_s, u"DanovaVstupniCena"_s, u"UcetniVstupniCena"_s, u"TechZhodnoceni"_s,
            u"DanoveOdepsano"_s, u"UcetneOdepsano"_s, u"RokOdepisovani"_s},
           {u"M2"_s, u"X"_s, 0.0, 0.0, 0.0, 500.0, 500.0, 1});
    // The card and its row are written straight to the tables, which is how a card with the
    // unknown kind X and no placing date can exist. The amounts of 500 make sure that a division
    // by the zero price would be noticed.
    Insert(u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {u"M2"_s, QDate(2008, 12, 31), 500.0});
    Card().Refresh();
    // An ASSERT, because if M2 were not found the lines below would read another card's values and
    // mislead.
    ASSERT_TRUE(Card().Locate(u"InvCislo"_s, u"M2"_s));
    EXPECT_DOUBLE_EQ(num("caDanoveOdepsanoProcent"), 0);
    EXPECT_DOUBLE_EQ(num("caUcetneOdepsanoProcent"), 0);
    EXPECT_DOUBLE_EQ(num("caDanovaZustatkovaCenaProcent"), 100);
    EXPECT_DOUBLE_EQ(num("caUcetniZustatkovaCenaProcent"), 100);
    // A kind outside the list has no name, and without a placing date there is no date for the
    // rates: the fields stay empty and nothing is raised.
    EXPECT_EQ(F(u"caTypNazev"_s)->AsString(), QString());
    EXPECT_TRUE(F(u"caAktDatumProOdpSazby"_s)->IsNull());
    EXPECT_EQ(F(u"caOdpisovaSkupinaNazev"_s)->AsString(), QString());
    // The rows follow the card the dataset stands on, so the only one seen here is the row of M2.
    // Its rate is 0 because the card's price is zero.
    EXPECT_EQ(m_assets->taUcOdpisy.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(m_assets->taUcOdpisy.FieldByName(u"caSazba"_s)->AsFloat(), 0);
}

TEST_P(AssetCardRules, AClassificationInUseIsNotDeletedAndItsNewNameShowsOnTheCards)
{
    // Of the three classifications one is used by a card, one by a row of JDROBMAJ.DB and one by
    // nobody. Both kinds of use must block a delete, and the third shows that a free one can go.
    Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {u"STROJE"_s, u"Stroje"_s});
    Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {u"NABYTEK"_s, u"Nábytek"_s});
    Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {u"KANCELAR"_s, u"Kancelář"_s});
    Insert(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"Klasifikace"_s}, {u"D1"_s, u"NABYTEK"_s});
    NewValidCard();
    F(u"Klasifikace"_s)->SetAsString(u"STROJE"_s);
    Card().Post();
    TFTable& klasifikace = m_assets->taKlasifikace;
    // The rows were inserted past this dataset; without reading again, Locate would not find them.
    klasifikace.Refresh();
    struct Case {
        const char* code;
        const char* table;
    };
    for (const Case& c : {Case{"STROJE", "JMAJETEK.DB"}, Case{"NABYTEK", "JDROBMAJ.DB"}}) {
        ASSERT_TRUE(klasifikace.Locate(u"Klasifikace"_s, QString::fromLatin1(c.code)));
        // Caught by hand and not by EXPECT_THROW, since the code and the text of the refusal are
        // checked as well. The text names the table in which the use was found.
        try {
            klasifikace.Delete();
            ADD_FAILURE() << c.code << " deleted while in use";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), TdmJ::kRefusalKlasifikaceUsed);
            EXPECT_EQ(e.message(), u"Nelze smazat položku, protože existují záznamy v souboru %1"_s.arg(
                                       QString::fromLatin1(c.table)));
        }
    }
    // Both refused rows are still in the database, so the refusal came before anything was
    // removed.
    EXPECT_EQ(CountRows(u"JKLASIF.DB"_s), 3);
    ASSERT_TRUE(klasifikace.Locate(u"Klasifikace"_s, u"KANCELAR"_s));
    klasifikace.Delete();
    EXPECT_EQ(CountRows(u"JKLASIF.DB"_s), 2);

    // A new name shows on the card the next time it is calculated.
    ASSERT_TRUE(klasifikace.Locate(u"Klasifikace"_s, u"STROJE"_s));
    klasifikace.Edit();
    klasifikace.FieldByName(u"Nazev"_s)->SetAsString(u"Stroje a přístroje"_s);
    klasifikace.Post();
    // The card stores the code STROJE, not the name. Reading it again recalculates the field,
    // which then picks up the new name.
    Card().Refresh();
    EXPECT_EQ(F(u"caKlasifikaceNazev"_s)->AsString(), u"Stroje a přístroje"_s);
}

TEST_P(AssetCardRules, TheParametersRowIsStoredWithKnownSeriesAndAccountsUnderItsRight)
{
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s}, {u"MAJ"_s, u"Majetek"_s});
    // The fixture's accounts by kind are no accounts of the chart.
    QStringList cleared;
    for (const QString& field : m_param.keys())
        cleared << db::quoteIdentifier(field) + u" = null"_s;
    m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JPARAMMAJ.DB"_s)) + u" set "_s +
                   cleared.join(u", "_s));
    // Looks in the database and not at taParamMaj, so the test can tell a value that was stored
    // from one left in the dataset.
    const auto stored = [this](const char* field) {
        return Scalar(u"select %1 from %2"_s.arg(db::quoteIdentifier(QString::fromLatin1(field)),
                                                 db::quoteIdentifier(m_shared->requireTable(u"JPARAMMAJ.DB"_s))))
            .toString();
    };
    // One series, one account and one plain number, so each sort of value is stored at least once.
    // The same list is refused first for want of the right and later accepted, which shows that
    // the right alone made the difference.
    const std::vector<std::pair<QString, QVariant>> good{
        {u"DoklRadaUcMaj"_s, u"MAJ"_s}, {u"UcetMDOdpisuHmMaj"_s, u"551100"_s}, {u"ProcOdectuVRoce"_s, 10.0}};
    // Without the right to change the company's settings.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, false, data::RightZmenit);
    dataset::TRefusal refusal = m_assets->StoreParamMajValues(good);
    // The refusal comes back as a value here and is not thrown, so the caller has to look at it.
    EXPECT_EQ(refusal.Code(), data::kRefusalRightMissing);
    EXPECT_EQ(stored("DoklRadaUcMaj"), QString());
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, true, data::RightZmenit);
    // An unknown series and an account the chart lacks.
    refusal = m_assets->StoreParamMajValues({{u"DoklRadaDrobMaj"_s, u"XX"_s}, {u"UcetZalohLeasMaj"_s, u"999999"_s}});
    // Two bad values give one refusal with both lines, parted by a line break, so a user can
    // correct everything in one go.
    EXPECT_EQ(refusal.Code(), TdmJ::kRefusalParamMaj);
    EXPECT_EQ(refusal.Message(),
              u"Dokladová řada XX není v seznamu dokladových řad. Opravte řadu nebo ji doplňte do seznamu dokladových "
              u"řad.\nÚčet 999999 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s);
    // Neither value is written when the set is refused, and the dataset is back in browse state,
    // ready for the next try.
    EXPECT_EQ(stored("DoklRadaDrobMaj"), QString());
    EXPECT_EQ(m_assets->taParamMaj.State(), TDataSetState::dsBrowse);
    // Known ones are stored.
    EXPECT_FALSE(m_assets->StoreParamMajValues(good));
    EXPECT_EQ(stored("DoklRadaUcMaj"), u"MAJ"_s);
    EXPECT_EQ(stored("UcetMDOdpisuHmMaj"), u"551100"_s);
    EXPECT_EQ(stored("ProcOdectuVRoce").toDouble(), 10.0);
    // The values went into the existing row; a second row of parameters was not added.
    EXPECT_EQ(CountRows(u"JPARAMMAJ.DB"_s), 1);
}

// The questions answered from a script; what they offered is recorded.
class ScriptedQuestions : public TUcPlanQuestions {
public:
    bool AskDate(const QString& caption, const QString& label, QDate& value) override
    {
        // Recorded before the answer overwrites it, so the entry shows the value the caller
        // proposed.
        asked << caption + u": "_s + label + u" "_s + value.toString(Qt::ISODate);
        // A script without a date plays a cancelled dialog: the value is left as it came and the
        // answer is false.
        if (!date)
            return false;
        value = *date;
        return true;
    }
    bool AskInteger(const QString& caption, const QString& label, int& value) override
    {
        asked << caption + u": "_s + label + u" "_s + QString::number(value);
        // Passed on as it is, with no lower bound, so that a test can answer 0 and see how the
        // caller deals with it.
        value = years;
        return true;
    }
    std::optional<QDate> date;
    int years = 0;
    QStringList asked;
};

TEST_P(AssetCardRules, AnEqualPartsPlanAsksItsStartAndYears)
{
    AddRates(QDate(2004, 1, 1), u"2"_s, 0, u"Skupina 2"_s, 5, 11, 22.25, 20, 5, 6, 5);
    struct Case {
        const char* name;
        const char* typ;
        const char* zpusob;
        std::optional<QDate> date;
        int years;
        bool answered;
        QDate start;
        int pocetDilu;
        QStringList asked;
    };
    // The proposed start is the placing date of the valid card, 15 April 2008.
    const QString dateQuestion = u"Zadejte: Datum zahájení účetního odepisování 2008-04-15"_s;
    // In the first case the scripted answers, 2009 and 3 years, must not appear in the result, as
    // nobody asks for them. In the second the answer 0 lies below 1, so the proposed 5 of the
    // group holds; in the third the answer 3 replaces the proposed 2. After a cancelled date the
    // years are not asked for.
    const Case cases[] = {
        {"straight-line asks nothing", "H", "R", QDate(2009, 1, 1), 3, true, QDate(2008, 4, 15), 0, {}},
        {"the group's period proposed, kept below 1",
         "H",
         "D",
         QDate(2008, 5, 1),
         0,
         true,
         QDate(2008, 5, 1),
         5,
         {dateQuestion, u"Zadejte: Počet let pro odepisování 5"_s}},
        {"a small asset proposes 2",
         "D",
         "D",
         QDate(2008, 4, 15),
         3,
         true,
         QDate(2008, 4, 15),
         3,
         {dateQuestion, u"Zadejte: Počet let pro odepisování 2"_s}},
        {"a cancelled date", "H", "D", std::nullopt, 3, false, QDate(), 0, {dateQuestion}},
    };
    NewValidCard();
    // One stored card serves every case; each sets both the kind and the method again, so nothing
    // carries over from the case before.
    Card().Post();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card().Edit();
        // Set past the typed-value check, and posted with no window open, so that a combination of
        // kind and method cannot be held up before the plan is asked for.
        SetUnchecked(u"Typ"_s, QString::fromLatin1(c.typ));
        SetUnchecked(u"ZpusobUcOdepisovani"_s, QString::fromLatin1(c.zpusob));
        Card().Post();
        ScriptedQuestions questions;
        questions.date = c.date;
        questions.years = c.years;
        TUcPlanStart start;
        EXPECT_EQ(AskUcPlanStart(*m_assets, questions, start), c.answered);
        EXPECT_EQ(questions.asked, c.asked);
        // After a cancel the start holds no answer, so only the questions asked are compared.
        if (c.answered) {
            EXPECT_EQ(start.Start, c.start);
            EXPECT_EQ(start.PocetDilu, c.pocetDilu);
        }
    }
}

// Tests written with TEST_P run only when their suite is instantiated; this line does so for both
// database engines.
PELORN_DATA_BOTH_ENGINES(AssetCardRules);

}  // namespace
}  // namespace pelorn::assets::test
