/*
 * Evaluates the report functions that give the open company's data, its main bank account and the
 * tax adviser, and compares kind and value with what a report should print. One name table drives
 * two tests: the look-up in the function library and the evaluation with no company open. The
 * fixture puts a company object, an adviser and a message box handler into program-wide state
 * before each parameterised test and takes them out afterwards. The tests then change that state
 * directly and evaluate again, because the functions are expected to read it at the moment of
 * evaluation.
 */
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/LedgerTestSupport.h"
#include "reports/engine/QqrExpr.h"
#include "reports/functions/QRepFunctionState.h"
#include "reports/functions/QRepFunctions.h"

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::reports::functions::companytest {
namespace {

using namespace Qt::Literals::StringLiterals;
using qr::TQrKind;
using qr::TQrValue;

// No report function may ever show a box.
class TNoBoxes : public TMsgBoxHandler {
public:
    // ADD_FAILURE records the failure without ending the test, so the evaluation that raised the
    // box runs on with 0 as its answer.
    int Show(const QString& caption, const QString& text, int) override
    {
        ADD_FAILURE() << "box shown: " << caption.toStdString() << ": " << text.toStdString();
        return 0;
    }
    void BringToFront() override {}
};

// A context that offers no dataset at all, so an expression evaluated in it can draw only on the
// functions' own sources. Names the engine cannot resolve collect in Unknown.
class TNoDataSets : public qr::TQrEvalContext {
public:
    dataset::TDataSet* FindDataSet(const QString&) override { return nullptr; }
    void UnknownFunction(const QString& name) override { Unknown << name; }
    QStringList Unknown;
};

// Parses and evaluates in a context of its own, so an unknown name met by one call cannot show up
// in the next. Both checks are EXPECT, so a value comes back even after a failed parse and the
// caller's comparisons still run.
TQrValue Eval(const QString& expression)
{
    TNoDataSets context;
    qr::TQrExpression parsed = qr::TQrExpression::Parse(expression);
    EXPECT_TRUE(parsed.Valid()) << expression.toStdString();
    const TQrValue value = parsed.Evaluate(context);
    EXPECT_TRUE(context.Unknown.isEmpty()) << expression.toStdString();
    return value;
}

// The tax adviser the options keep.
TTaxAdviser StoredAdviser()
{
    // The values are matched by position, so they must follow the declaration order of
    // TTaxAdviser. No two of them are equal, which makes a function that reads a neighbouring
    // field fail.
    return {u"12345"_s, u"Marie"_s, u"Dvořáková"_s, u"Ing."_s,   u"655101/1234"_s,      u"CZ6551011234"_s,
            u"Brno"_s,  u"Česká"_s, u"12"_s,        u"602 00"_s, u"+420 541 000 111"_s, u"+420 541 000 112"_s};
}

// The names of the unit, in its order, with the kind each gives with a
// company open.
struct TUctFyName {
    const char16_t* Name;
    TQrKind Kind;
};
// The order of the rows matters twice: the look-up test requires rising positions in the library,
// and the test with no company pairs the DKUsr rows, from top to bottom, with its list of adviser
// values. A new row has to fit both.
const TUctFyName kUctFyNames[] = {
    {u"UctFyNazev", TQrKind::Text},
    {u"UctFyAdresar", TQrKind::Text},
    {u"UctFySitovaData", TQrKind::Logical},
    {u"UctFyKdyPouziti", TQrKind::Text},
    {u"UctFyKdyZaloha", TQrKind::Text},
    {u"UctFyTypOrganizace", TQrKind::Text},
    {u"UctFyDatumOtevUcetKnih", TQrKind::Text},
    {u"UctFyObchJmeno", TQrKind::Text},
    {u"UctFyDodatekObJmena", TQrKind::Text},
    {u"UctFyOddeleni", TQrKind::Text},
    {u"UctFyJmeno", TQrKind::Text},
    {u"UctFyPrijmeni", TQrKind::Text},
    {u"UctFyRodnePrijmeni", TQrKind::Text},
    {u"UctFyTitul", TQrKind::Text},
    {u"UctFyRodneCislo", TQrKind::Text},
    {u"UctFyCisloOP", TQrKind::Text},
    {u"UctFyStatniPrislusnost", TQrKind::Text},
    {u"UctFyUlice", TQrKind::Text},
    {u"UctFyCisloPopisne", TQrKind::Text},
    {u"UctFyPOBox", TQrKind::Text},
    {u"UctFyPSC", TQrKind::Text},
    {u"UctFyMisto", TQrKind::Text},
    {u"UctFyOkres", TQrKind::Text},
    {u"UctFyStat", TQrKind::Text},
    {u"UctFyICO", TQrKind::Text},
    {u"UctFyDIC", TQrKind::Text},
    {u"UctFyTelefon", TQrKind::Text},
    {u"UctFyFax", TQrKind::Text},
    {u"UctFyMobil", TQrKind::Text},
    {u"UctFyEmail", TQrKind::Text},
    {u"UctFyWWW", TQrKind::Text},
    {u"UctFyKodBanky", TQrKind::Text},
    {u"UctFyBaUcet", TQrKind::Text},
    {u"UctFySpecSym", TQrKind::Text},
    {u"UctFyAdresaBanky", TQrKind::Text},
    {u"UctFyIBAN", TQrKind::Text},
    {u"UctFySWIFT", TQrKind::Text},
    {u"UctFyMistoBaUctu", TQrKind::Text},
    {u"UctFyNazevBaUctu", TQrKind::Text},
    {u"UctFyPlatDPH", TQrKind::Logical},
    {u"UctFyCtvrtletniPlatceDPH", TQrKind::Logical},
    {u"UctFyPravnickaOsoba", TQrKind::Logical},
    {u"UctFyPoznamka", TQrKind::Text},
    {u"DKUsrEvCislo", TQrKind::Text},
    {u"DKUsrJmeno", TQrKind::Text},
    {u"DKUsrPrijmeni", TQrKind::Text},
    {u"DKUsrTitul", TQrKind::Text},
    {u"DKUsrRC", TQrKind::Text},
    {u"DKUsrDIC", TQrKind::Text},
    {u"DKUsrObec", TQrKind::Text},
    {u"DKUsrUlice", TQrKind::Text},
    {u"DKUsrCisloPop", TQrKind::Text},
    {u"DKUsrPSC", TQrKind::Text},
    {u"DKUsrTelefon", TQrKind::Text},
    {u"DKUsrFax", TQrKind::Text},
};

TEST(CompanyFunctionNames, EveryNameResolvesInAnyCaseInTheUnitsOrder)
{
    // This is a plain TEST without the fixture, so it has to register the functions itself before
    // looking them up.
    RegisterProgramReportFunctions();
    const auto& entries = qr::TQrFunctionLibrary::Instance().Entries();
    // Together with the strict comparison below, starting from 0 means that the first name may not
    // stand at position 0: some other entry has to come before this unit's.
    size_t previous = 0;
    for (const TUctFyName& n : kUctFyNames) {
        const QString name = QString::fromUtf16(n.Name);
        SCOPED_TRACE(name.toStdString());
        const qr::TQrFunctionEntry* entry = qr::TQrFunctionLibrary::Instance().Find(name);
        // A missing name ends the test here, because the checks below dereference the entry.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Name, name);
        // Addresses are compared, not contents, so a second entry registered under a different
        // spelling would fail even if it looked the same.
        EXPECT_EQ(qr::TQrFunctionLibrary::Instance().Find(name.toLower()), entry);
        EXPECT_EQ(qr::TQrFunctionLibrary::Instance().Find(name.toUpper()), entry);
        EXPECT_EQ(entry->Signature, u"7"_s);
        EXPECT_EQ(entry->CategoryText, u"Účtovaná firma"_s);
        EXPECT_EQ(entry->ResultKind, n.Kind);
        // The syntax part before the bar is the bare name, with no brackets or parameters: for
        // UctFyICO the description has to begin with "UctFyICO|".
        EXPECT_TRUE(entry->Description.startsWith(name + u'|')) << entry->Description.toStdString();
        // The subtraction gives an index only because Find returns a pointer to an element of the
        // same contiguous storage that Entries() exposes.
        const size_t position = size_t(entry - entries.data());
        EXPECT_GT(position, previous);
        previous = position;
    }
}

// A company on each engine with the ledger open on it, its row loaded as
// the company switch loads it, and the tax adviser in the options.
class CompanyFunctionsTest : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // asked for here. TearDown runs even then, and finds m_previousBoxes and m_firma still
        // null.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterProgramReportFunctions();
        // Installed before the company is opened, so a box raised while opening it fails the test
        // as well.
        m_previousBoxes = SetMsgBoxHandler(&m_noBoxes);
        TReportProgramState state;
        // Only the adviser is supplied; the other members of the state stay as the default
        // constructor leaves them.
        state.Adviser = [] { return StoredAdviser(); };
        SetReportProgramState(std::move(state));
        m_firma = MakeFirma(u"Alfa stavby s.r.o."_s, u"25596641"_s);
        // The program gets a plain pointer while m_firma keeps the ownership, so the object has to
        // stay alive for as long as it is the current company.
        data::SetCurrentFirma(m_firma.get());
    }
    void TearDown() override
    {
        // The current company is cleared first, so that the program never holds a pointer to the
        // object destroyed a few lines below.
        data::SetCurrentFirma(nullptr);
        SetReportProgramState({});
        if (m_previousBoxes)
            SetMsgBoxHandler(m_previousBoxes);
        // The company was built on DbFirma(), so it is released before the base class takes its
        // own set-up down.
        m_firma.reset();
        LedgerTest::TearDown();
    }

    // Fills a company object through its setters, with no call to save it. The DIC is derived from
    // the ICO: "25596641" gives "CZ25596641". What is not set here, such as the value behind
    // UctFyOkres, is expected to print as empty text.
    static std::unique_ptr<data::TBoFirma> MakeFirma(const QString& nazev, const QString& ico)
    {
        auto firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        firma->SetNazev(nazev);
        firma->SetICO(ico);
        firma->SetDIC(u"CZ"_s + ico);
        firma->SetTypOrganizace(u"P"_s);
        firma->SetDatumOtevUcetKnih(QDate(2008, 1, 1));
        // The 30 seconds must not appear in print: the value test expects "13.12.2008 9:05".
        firma->SetKdyPouziti(QDateTime(QDate(2008, 12, 13), QTime(9, 5, 30)));
        firma->SetPOBox(u"P.O.Box 17"_s);
        firma->SetPlatDPH(true);
        firma->SetPravnickaOsoba(false);
        firma->SetSitovaData(true);
        // The companies table's own account is never the one printed.
        firma->SetBaUcet(u"999999"_s);
        firma->SetKodBanky(u"9999"_s);
        return firma;
    }

    // Adds one row to LFIRMAUC.DB, columns and values being matched by position. Only the name,
    // the main flag, the account number and the IBAN vary between calls; the bank code, specific
    // symbol, town, SWIFT and address are constants that the bank test repeats in its expected
    // list.
    void AddOwnAccount(const QString& nazev, bool hlavni, const QString& baUcet, const QString& iban)
    {
        Insert(u"LFIRMAUC.DB"_s,
               {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"Hlavni"_s, u"Misto"_s, u"IBAN"_s,
                u"SWIFT"_s, u"AdresaBanky"_s},
               {nazev, baUcet, u"0800"_s, u"77"_s, hlavni, u"Praha"_s, iban, u"GIBACZPX"_s, u"Na Příkopě 29"_s});
    }

    // SetMsgBoxHandler receives the address of this member, so the handler has to be replaced
    // before the fixture object goes.
    TNoBoxes m_noBoxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    std::unique_ptr<data::TBoFirma> m_firma;
};

TEST_P(CompanyFunctionsTest, WithNoCompanyTextsSayItLogicalsAreFalseTimesEmptyAdviserStays)
{
    // SetUp has already opened a company, so it is closed here before anything is evaluated.
    data::SetCurrentFirma(nullptr);
    const TTaxAdviser adviser = StoredAdviser();
    const QStringList adviserValues = {adviser.EvCislo,  adviser.Jmeno, adviser.Prijmeni, adviser.Titul,
                                       adviser.RC,       adviser.DIC,   adviser.Obec,     adviser.Ulice,
                                       adviser.CisloPop, adviser.PSC,   adviser.Telefon,  adviser.Fax};
    // Moves on only at the DKUsr rows, so it pairs them with adviserValues in table order:
    // DKUsrEvCislo takes index 0 and DKUsrFax index 11.
    int adviserIndex = 0;
    for (const TUctFyName& n : kUctFyNames) {
        const QString name = QString::fromUtf16(n.Name);
        SCOPED_TRACE(name.toStdString());
        const TQrValue v = Eval(name);
        // The order of the branches decides the outcome. Adviser values do not depend on a
        // company, logicals turn false and the two times named below turn empty. All other rows,
        // UctFyDatumOtevUcetKnih among them although it prints a date, give the message text.
        if (name.startsWith(u"DKUsr"_s)) {
            ASSERT_EQ(v.Kind, TQrKind::Text);
            EXPECT_EQ(v.Text, adviserValues.at(adviserIndex++));
        } else if (n.Kind == TQrKind::Logical) {
            ASSERT_EQ(v.Kind, TQrKind::Logical);
            EXPECT_FALSE(v.Bool);
        } else if (name == u"UctFyKdyPouziti"_s || name == u"UctFyKdyZaloha"_s) {
            ASSERT_EQ(v.Kind, TQrKind::Text);
            EXPECT_EQ(v.Text, QString());
        } else {
            ASSERT_EQ(v.Kind, TQrKind::Text);
            EXPECT_EQ(v.Text, u"Firma není aktivní"_s);
        }
    }
    // Proves that the adviser branch was really taken for all twelve values; a table that had lost
    // its DKUsr rows would otherwise pass unnoticed.
    EXPECT_EQ(adviserIndex, 12);
    // A print condition stays logical with no company.
    EXPECT_EQ(qr::DisplayText(Eval(u"IF(UctFyPlatDPH, 'plátce', 'neplátce')"_s)), u"neplátce"_s);
}

TEST_P(CompanyFunctionsTest, CompanyValuesAsTheReportEvaluatesThem)
{
    // The displayed text is compared, not the stored value, so logicals appear as "Ano" or "Ne"
    // and dates lose their leading zeros: 1 January 2008 prints as "1.1.2008". The lower-case name
    // and the calls with extra arguments have to give the same as the plain name.
    const struct {
        const char16_t* Expression;
        const char16_t* Shown;
    } cases[] = {
        {u"UctFyNazev", u"Alfa stavby s.r.o."},
        {u"uctfyico", u"25596641"},
        // A superfluous argument is ignored.
        {u"UctFyICO('navíc')", u"25596641"},
        {u"UctFyICO(1, 2)", u"25596641"},
        {u"UctFyDIC", u"CZ25596641"},
        {u"UctFyTypOrganizace", u"P"},
        {u"UctFyPOBox", u"P.O.Box 17"},
        {u"UctFyOkres", u""},
        {u"UctFyDatumOtevUcetKnih", u"1.1.2008"},
        {u"UctFyKdyPouziti", u"13.12.2008 9:05"},
        {u"UctFyKdyZaloha", u""},
        {u"UctFyPlatDPH", u"Ano"},
        {u"UctFyPravnickaOsoba", u"Ne"},
        {u"UctFySitovaData", u"Ano"},
        {u"DKUsrPrijmeni", u"Dvořáková"},
        {u"DKUsrEvCislo('x')", u"12345"},
    };
    for (const auto& c : cases) {
        const QString expression = QString::fromUtf16(c.Expression);
        SCOPED_TRACE(expression.toStdString());
        const TQrValue v = Eval(expression);
        // An error value ends the test at this case, before its text could be compared with the
        // expected one.
        ASSERT_FALSE(v.IsError());
        EXPECT_EQ(qr::DisplayText(v), QString::fromUtf16(c.Shown));
    }
}

TEST_P(CompanyFunctionsTest, BankValuesFollowTheMainOwnAccountOnly)
{
    const QStringList bank = {u"UctFyKodBanky"_s, u"UctFyBaUcet"_s, u"UctFySpecSym"_s,     u"UctFyAdresaBanky"_s,
                              u"UctFyIBAN"_s,     u"UctFySWIFT"_s,  u"UctFyMistoBaUctu"_s, u"UctFyNazevBaUctu"_s};
    // No own account, then one that is not the main one: nothing to print,
    // and never the account of the companies table.
    for (int step = 0; step < 2; ++step) {
        // The rows are added while the company stays open and after the functions have already
        // answered once, so an account remembered from an earlier evaluation would fail the later
        // checks.
        if (step == 1)
            AddOwnAccount(u"VED"_s, false, u"19-2000145399"_s, u"CZ6508000000192000145399"_s);
        for (const QString& name : bank) {
            SCOPED_TRACE(name.toStdString());
            const TQrValue v = Eval(name);
            ASSERT_EQ(v.Kind, TQrKind::Text);
            EXPECT_EQ(v.Text, QString());
        }
    }
    // The main account joins the one that is already there, so the right row now has to be picked
    // out of two.
    AddOwnAccount(u"HLA"_s, true, u"1234567/0800"_s, u"CZ1208000000000001234567"_s);
    // Runs parallel to bank, entry by entry. The account number comes back exactly as stored,
    // "1234567/0800", although the bank code is also a value of its own.
    const QStringList expected = {
        u"0800"_s,     u"1234567/0800"_s, u"77"_s, u"Na Příkopě 29"_s, u"CZ1208000000000001234567"_s,
        u"GIBACZPX"_s, u"Praha"_s,        u"HLA"_s};
    for (int i = 0; i < bank.size(); ++i) {
        SCOPED_TRACE(bank.at(i).toStdString());
        EXPECT_EQ(Eval(bank.at(i)).Text, expected.at(i));
    }
}

TEST_P(CompanyFunctionsTest, TheNextEvaluationAfterACompanySwitchShowsTheNewCompany)
{
    TNoDataSets context;
    // Each expression is parsed once and evaluated again after the company changes, which shows
    // that neither the parse nor an earlier evaluation fixes the value.
    qr::TQrExpression name = qr::TQrExpression::Parse(u"UctFyNazev + ' ' + UctFyICO"_s);
    ASSERT_TRUE(name.Valid());
    qr::TQrExpression payer = qr::TQrExpression::Parse(u"UctFyPlatDPH"_s);
    EXPECT_EQ(name.Evaluate(context).Text, u"Alfa stavby s.r.o. 25596641"_s);
    EXPECT_TRUE(payer.Evaluate(context).Bool);

    // This company lives only to the end of the test, so it must have stopped being the current
    // one by then.
    std::unique_ptr<data::TBoFirma> other = MakeFirma(u"Beta obchod"_s, u"47114983"_s);
    other->SetPlatDPH(false);
    data::SetCurrentFirma(other.get());
    EXPECT_EQ(name.Evaluate(context).Text, u"Beta obchod 47114983"_s);
    EXPECT_FALSE(payer.Evaluate(context).Bool);

    data::SetCurrentFirma(nullptr);
    // Both functions answer with the message, so it appears twice, joined by the blank from the
    // expression.
    EXPECT_EQ(name.Evaluate(context).Text, u"Firma není aktivní Firma není aktivní"_s);
    data::SetCurrentFirma(m_firma.get());
}

// Supplies the engines as parameters; a TEST_P suite without an instantiation runs none of its
// tests.
PELORN_DATA_BOTH_ENGINES(CompanyFunctionsTest);

}  // namespace
}  // namespace pelorn::reports::functions::companytest
