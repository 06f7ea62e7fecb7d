// The rules every paying record shares (a cash document, a bank-statement
// item, an internal document and its item): the search by variable symbol,
// the paid document's warnings and the record's warnings.
#include "documents/data/PaymentsTestSupport.h"

#include "data/QBoUser.h"

#include <functional>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;

// Puts cash, bank and internal records through the same payment rules and compares the messages
// and warnings that come back. Open gives each case a new unsaved record, the case writes the
// fields it is about, and Cancel drops the record before the next case. Messages raised while a
// field is written are read from m_answers.texts; warnings on the finished record come from
// Warnings. The position in the document series, the firm kind, right 10 and the CPZ.DB table
// outlive a case, so each loop sets or resets what it depends on.
enum class Member { Cash, Bank, IntHeader, IntItem };

// Labels for SCOPED_TRACE, so a failure inside a loop tells which kind of record it was.
const char* NameOf(Member m)
{
    switch (m) {
        case Member::Cash:
            return "pokladna";
        case Member::Bank:
            return "banka";
        case Member::IntHeader:
            return "interní doklad";
        case Member::IntItem:
            return "položka interního dokladu";
    }
    // Reached only if m holds a value that is none of the enumerators.
    return "";
}

class PaidCascade : public test::PaymentsTest {
protected:
    // The base fixture must come first: the ledger, the documents and the firm used below are
    // taken from it.
    void SetUp() override
    {
        PaymentsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here. Without the check the lines below would use a fixture that is not
        // set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Open looks this series up for internal documents. The insert goes to the database, and
        // the Refresh after it lets taDoklRady find the new row.
        AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
        m_ledger->taDoklRady.Refresh();
        // Rights are granted both for FirmaAll and for the test's own firm, the same pair
        // SetRight10 uses for entity 1050.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int entity : {1020, 1040}) {
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
                data::CurrentUser->SetRight(firmaId, entity, true, 260);
            }
        // Links statements and internal documents to the series through Rada. Open depends on
        // this: it moves to a series first and only then asks whether the table is empty or
        // appends to it.
        for (TFTable* t : {&m_documents->taBanka, &m_documents->taIntDokl}) {
            t->SetMasterFields(u"Rada"_s);
            t->SetMasterSource(&m_series);
        }
    }
    // GoogleTest calls TearDown even when SetUp was skipped or failed, so m_documents may still be
    // null here. The tables let go of m_series before the base class takes the fixture down.
    void TearDown() override
    {
        if (m_documents)
            for (TFTable* t : {&m_documents->taBanka, &m_documents->taIntDokl})
                t->SetMasterSource(nullptr);
        PaymentsTest::TearDown();
    }
    // A new record of the member in insert state: of kind PR, dated
    // 10.3.2008, without an amount; a bank item on a stored statement, an
    // internal document's item on a stored composite document.
    TFTable& Open(Member m)
    {
        TdmC& d = *m_documents;
        // A series that is not found is recorded as a failure but does not stop Open, so later
        // errors in the same trace may only follow from this one.
        const auto locate = [this](const char* rada) {
            EXPECT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, QString::fromLatin1(rada)));
        };
        TFTable* t = nullptr;
        switch (m) {
            case Member::Cash:
                locate("PK");
                NewDocument(u"PR"_s, 0.0, u"N"_s);
                t = &d.taPokladna;
                break;
            case Member::Bank:
                locate("BU");
                // An item needs a stored statement above it. It is created by the first call and
                // reused afterwards, since the tests cancel only the item.
                if (d.taBanka.IsEmpty()) {
                    d.taBanka.Append();
                    d.taBanka.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
                    d.taBanka.Post();
                }
                d.taBankaP.Append();
                d.taBankaP.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
                d.taBankaP.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
                t = &d.taBankaP;
                break;
            case Member::IntHeader:
            case Member::IntItem:
                locate("ID");
                // Only the item needs a stored parent. The parent is of kind S while the record
                // under test is N, and like the statement it is posted once and then reused.
                if (m == Member::IntItem && d.taIntDokl.IsEmpty()) {
                    d.taIntDokl.Append();
                    d.taIntDokl.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
                    d.taIntDokl.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 10));
                    d.taIntDokl.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
                    d.taIntDokl.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"S"_s);
                    d.taIntDokl.Post();
                }
                // From here the header and the item share their steps; only the table differs, and
                // the issue date, which is set on the header alone.
                t = m == Member::IntItem ? &d.taIntDoklSD : &d.taIntDokl;
                t->Append();
                t->FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 10));
                t->FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
                t->FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
                if (m == Member::IntHeader)
                    t->FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
                break;
        }
        return *t;
    }
    // Translates the test's own enum into the one CheckPaymentWarnings takes; the return after the
    // switch is reached only for a value outside the enumerators.
    TdmC::TPaidMember PaidMember(Member m)
    {
        switch (m) {
            case Member::Cash:
                return TdmC::TPaidMember::CashHeader;
            case Member::Bank:
                return TdmC::TPaidMember::BankItem;
            case Member::IntHeader:
                return TdmC::TPaidMember::IntHeader;
            case Member::IntItem:
                return TdmC::TPaidMember::IntItem;
        }
        return TdmC::TPaidMember::CashHeader;
    }
    // Checks the record as it stands, still unsaved. The list is new on each call, so the lines
    // returned belong to this check alone.
    QStringList Warnings(Member m)
    {
        data::TCheckList warnings;
        m_documents->CheckPaymentWarnings(PaidMember(m), warnings, nullptr, true);
        return warnings.Lines;
    }
    // Grants or withdraws for both firm ids at once, so that a grant left under one of them cannot
    // outlast a case that expects none.
    void SetRight10(bool granted)
    {
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1050, granted, 10);
    }
    // There is no where clause, so every row of the table changes. The statement also goes past
    // the open datasets, and the caller must refresh the one it reads from. Both parts are put in
    // by a single arg call, so a percent sign in the set text is not taken for a placeholder.
    void Update(const QString& table, const QString& set)
    {
        Execute(u"update %1 set %2"_s.arg(db::quoteIdentifier(m_shared->requireTable(table)), set), {});
    }
};

const QString kNotInList = u"V seznamu pohledávek a závazků není variabilní symbol 999."_s;
const QString kCompanyWording =
    u"V pohledávkách a závazcích neexistuje variabilní symbol 999.\r\nPokud chcete "
    "pohledávky a závazky otevřít, použijte Navigátor (F12) z údaje Uhrazovaný doklad."_s;
const QString kHouseholdWording =
    u"V plánovaných příjmech a výdajích neexistuje variabilní symbol 999.\r\nPokud "
    "chcete plánované příjmy a výdaje otevřít, použijte Navigátor (F12) z údaje "
    "Uhrazovaný doklad."_s;

// A variable symbol no receivable carries: a user who may not open the
// receivables (right 10) is only told so, and the bank item and the
// internal document hand the focus back to the symbol; anyone else is sent
// to the navigator, in the household's words where the member uses them.
TEST_P(PaidCascade, VariableSymbolNotFound)
{
    // message is the one text expected; focus tells whether the hook must be called for VarSym.
    struct Case {
        Member member;
        bool right10;
        bool household;
        QString message;
        bool focus;
    };
    // The household wording is expected only from the bank item and the internal header; the cash
    // document and the internal item keep the company wording even in a household. Right 10 is
    // tried only with a company.
    const Case cases[] = {
        {Member::Cash, true, false, kNotInList, false},
        {Member::Cash, false, false, kCompanyWording, false},
        {Member::Cash, false, true, kCompanyWording, false},
        {Member::Bank, true, false, kNotInList, true},
        {Member::Bank, false, false, kCompanyWording, false},
        {Member::Bank, false, true, kHouseholdWording, false},
        {Member::IntHeader, true, false, kNotInList, true},
        {Member::IntHeader, false, true, kHouseholdWording, false},
        {Member::IntItem, true, false, kNotInList, false},
        {Member::IntItem, false, true, kCompanyWording, false},
    };
    QStringList focused;
    TdmC::TPaidDocHooks hooks;
    // Records the field name and adds a suffix when moveOn is set, so the expected "VarSym dál"
    // checks both arguments at once.
    hooks.FocusEditor = [&focused](dataset::TField* field, bool moveOn) {
        focused << field->FieldName() + (moveOn ? u" dál"_s : QString());
    };
    TdmC::SetPaidDocHooks(hooks);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.member)) + (c.right10 ? " právo 10" : "") +
                     (c.household ? " domácnost" : ""));
        // The record is opened as a company's every time, as the previous case may have left a
        // household behind. The right and the kind under test are set only once the record is
        // open.
        m_ledger->SetFirmaKind(u"P"_s);
        TFTable& t = Open(c.member);
        SetRight10(c.right10);
        m_ledger->SetFirmaKind(c.household ? u"H"_s : u"P"_s);
        // Cleared after opening, so that only what the write to VarSym causes is compared.
        m_answers.texts.clear();
        focused.clear();
        t.FieldByName(u"VarSym"_s)->SetValue(u"999"_s);
        // The whole list is compared: a second message fails the case just as a missing one does.
        EXPECT_EQ(m_answers.texts, QStringList{c.message});
        EXPECT_EQ(focused, c.focus ? QStringList{u"VarSym dál"_s} : QStringList{});
        // A symbol that was not found must not leave a paid document filled in.
        EXPECT_EQ(t.FieldByName(u"DokladS"_s)->AsString(), QString());
        t.Cancel();
    }
    m_ledger->SetFirmaKind(u"P"_s);
    SetRight10(false);
}

// The paid document's state and currency are told, its values still taken.
TEST_P(PaidCascade, PaidDocumentCancelledPaidOrInAnotherCurrency)
{
    TdmC::TPaidDocHooks hooks;
    // Answers the selection at once, asking for all values to be taken, so no choice has to be
    // made during the test.
    hooks.SelectPZByDokladS = [](const QString&, bool, bool, bool& takeAll) {
        takeAll = true;
        return true;
    };
    TdmC::SetPaidDocHooks(hooks);
    const QString cancelled = u"Upozornění: uhrazovaný doklad FV1 je stornován."_s;
    const QString paid = u"Upozornění: uhrazovaný doklad FV1 je již uhrazen."_s;
    const QString currency =
        u"Měna pohledávky/závazku je jiná než je měna v dokladu úhrady, doplňte uhrazovanou "
        "částku ručně (ve vlastní měně i v měně pohledávky/závazku)."_s;
    struct Case {
        const char* name;
        QString set;
        QStringList messages;
        double castka;
    };
    // The cases build on each other and their order matters: each changes the same data and undoes
    // what the one before it set. The open amount is 1210, and 1210 is still offered when the
    // document is cancelled; once 1210 is paid, 0 remains. With EUR against CZK the amount stays
    // 0, to be filled in by hand.
    const Case cases[] = {
        {"otevřený", u"\"Stornovano\" = 0"_s, {}, 1210.0},
        {"stornovaný", u"\"Stornovano\" = 1"_s, {cancelled}, 1210.0},
        {"uhrazený", u"\"Stornovano\" = 0, \"Uhrazeno\" = 1210, \"UhrazVlastni\" = 1210"_s, {paid}, 0.0},
        {"v eurech", u"\"Uhrazeno\" = 0, \"UhrazVlastni\" = 0, \"Mena\" = 'EUR'"_s, {currency}, 0.0},
    };
    for (const Member m : {Member::Cash, Member::Bank, Member::IntHeader}) {
        // The last case leaves the currency at EUR, so each member starts again from an open CZK
        // document.
        Update(u"CPZ.DB"_s, u"\"Stornovano\" = 0, \"Uhrazeno\" = 0, \"UhrazVlastni\" = 0, \"Mena\" = 'CZK'"_s);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(m)) + " " + c.name);
            Update(u"CPZ.DB"_s, c.set);
            // The update was made in SQL, so taPZ has to be read again before DokladS is looked
            // up.
            m_documents->taPZ.Refresh();
            TFTable& t = Open(m);
            m_answers.texts.clear();
            t.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
            EXPECT_EQ(m_answers.texts, c.messages);
            // The text is expected in every case, which shows that a message does not stop the
            // values from being taken.
            EXPECT_EQ(t.FieldByName(u"Text"_s)->AsString(), u"Prodej zboží"_s);
            EXPECT_DOUBLE_EQ(t.FieldByName(u"Castka"_s)->AsFloat(), c.castka);
            t.Cancel();
        }
    }
}

// The warnings of a paying record, whole record: each case sets what it
// needs on a new record of kind PR (no VAT type) and asks whether its one
// warning is there, for the cash document, the bank item and the internal
// document.
TEST_P(PaidCascade, PaymentWarnings)
{
    // Fills the basic rate only: with a base of 1000 and a tax of 190 the record agrees with 19%.
    // It also writes both rates, so a case that wants another rate must set it after this call.
    const auto vat = [](TDataSet& t, double zaklad, double dph) {
        t.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
        t.FieldByName(u"TypDPH"_s)->SetValue(u"U22"_s);
        t.FieldByName(u"ZpracovatDPH"_s)->SetValue(true);
        t.FieldByName(u"ZaklDPHz"_s)->SetValue(zaklad);
        t.FieldByName(u"DPHz"_s)->SetValue(dph);
        t.FieldByName(u"ESazbaDPHz"_s)->SetValue(19.0);
        t.FieldByName(u"ESazbaDPHs"_s)->SetValue(5.0);
    };
    const auto amount = [](TDataSet& t, double castka) {
        t.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        t.FieldByName(u"Castka"_s)->SetValue(castka);
    };
    // The quiet scope ends with this lambda and covers the write to DokladS alone. That write can
    // fill in Castka from the paid document, which is why the cases call paying first and set VAT
    // and amount afterwards.
    const auto paying = [this](TDataSet& t) {
        TdmC::TQuietScope quiet(*m_documents);
        t.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
    };
    const QString basicRate = u"Základní sazba DPH je rozdílná od sazby zadané v legislativních parametrech."_s;
    const QString reducedRate = u"Snížená sazba DPH je rozdílná od sazby zadané v legislativních parametrech."_s;
    const QString kindWithoutVat =
        u"Použitý druh účtování PR není nastaven pro doklad s DPH. Zkontrolujte, zda se "
        "jedná o doklad s DPH nebo použijte jiný druh účtování."_s;
    const QString tolerance =
        u"Daň neodpovídá základu daně v sazbě 19% (větší rozdíl, než jaký vzniká výpočtem z "
        "ceny s daní a zaokrouhlením)."_s;
    const QString returnLines =
        u"Vyplnění údajů DPH neodpovídá zadanému typu DPH. U typu U22 se nezadává základ daně "
        "v základní sazbě, daň v základní sazbě. Vyplňte jen údaje, které mají uveden řádek "
        "přiznání v seznamu typů DPH."_s;
    const QString flagOnPayment =
        u"Nastaven příznak \"Zahrnout do zpracování DPH\" u úhrady pohledávky nebo "
        "závazku. Zkontrolujte, zda není příznak zpracování DPH nastaven v uhrazovaném "
        "dokladu v záznamu pohledávek a závazků nebo vystavených či přijatých faktur."_s;
    const QString flagVsDate =
        u"Příznak \"Zahrnout do zpracování DPH\" neodpovídá nastavení data DPH. U "
        "zdanitelných plnění příznak nastavte, u záznamů bez DPH zrušte."_s;
    const QString total =
        u"Celková částka neodpovídá součtu základů daně, DPH a nezdanitelného plnění. "
        "Zkontrolujte zda chcete záznam takto ponechat."_s;
    const QString zero = u"Nulová částka."_s;
    const QString belowVat = u"Celková částka je menší než DPH. Zkontrolujte."_s;
    struct Case {
        const char* name;
        std::function<void(TDataSet&)> set;
        QString warning;
        bool cash, bank, internal;  // whether each member warns
    };
    // Most rules get one input that must warn and one that must not. Only the named warning is
    // looked for, and others may be present: the same 1000, 190 and 1190 serve both as a clean
    // example for the tolerance and as a wrong one for the return lines.
    const Case cases[] = {
        {"sazby podle data",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 1190.0);
         },
         basicRate, false, false, false},
        {"jiná základní sazba",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 1190.0);
             t.FieldByName(u"ESazbaDPHz"_s)->SetValue(20.0);
         },
         basicRate, true, true, true},
        {"jiná snížená sazba",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 1190.0);
             t.FieldByName(u"ESazbaDPHs"_s)->SetValue(10.0);
         },
         reducedRate, true, true, true},
        {"druh bez DPH s DPH",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 1190.0);
         },
         kindWithoutVat, true, true, true},
        {"druh bez DPH bez DPH", [&](TDataSet& t) { amount(t, 1190.0); }, kindWithoutVat, false, false, false},
        {"daň mimo toleranci",
         [&](TDataSet& t) {
             // 19% of 1000 is 190, so a tax of 250 is 60 off. The amount of 1250 equals base plus
             // tax, which keeps the total itself in agreement.
             vat(t, 1000.0, 250.0);
             amount(t, 1250.0);
         },
         tolerance, true, true, true},
        {"daň v toleranci",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 1190.0);
         },
         tolerance, false, false, false},
        {"částky bez řádku přiznání",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 1190.0);
         },
         returnLines, true, true, true},
        {"příznak DPH u úhrady",
         [&](TDataSet& t) {
             paying(t);
             vat(t, 1000.0, 190.0);
             amount(t, 1190.0);
         },
         flagOnPayment, true, true, true},
        {"úhrada bez příznaku DPH",
         [&](TDataSet& t) {
             paying(t);
             amount(t, 1190.0);
         },
         flagOnPayment, false, false, false},
        {"příznak DPH bez data",
         [&](TDataSet& t) {
             amount(t, 1190.0);
             t.FieldByName(u"ZpracovatDPH"_s)->SetValue(true);
         },
         flagVsDate, true, true, true},
        {"příznak DPH s datem",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 1190.0);
         },
         flagVsDate, false, false, false},
        {"částka neodpovídá údajům DPH",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             // Base and tax give 1190, so 1500 is 310 too much; the counterpart below is only 0.5
             // off and must pass.
             amount(t, 1500.0);
         },
         total, true, true, true},
        {"částka odpovídá údajům DPH",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 1190.5);
         },
         total, false, false, false},
        // A composite internal document takes its amount from its lines:
        // its header never warns of a zero amount.
        {"nulová částka", [&](TDataSet& t) { amount(t, 0.0); }, zero, true, true, false},
        {"částka", [&](TDataSet& t) { amount(t, 10.0); }, zero, false, false, false},
        {"částka menší než DPH",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             amount(t, 100.0);
         },
         belowVat, true, true, true},
        {"částka větší než DPH",
         [&](TDataSet& t) {
             vat(t, 1000.0, 190.0);
             // The limit itself: an amount equal to the tax of 190 is not below it, so no warning
             // is due, although it does not cover the base.
             amount(t, 190.0);
         },
         belowVat, false, false, false},
    };
    for (const Member m : {Member::Cash, Member::Bank, Member::IntHeader}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(m)) + ": " + c.name);
            TFTable& t = Open(m);
            c.set(t);
            // The loop leaves out the internal item, so the last branch stands for the internal
            // header.
            const bool expected = m == Member::Cash ? c.cash : m == Member::Bank ? c.bank : c.internal;
            const QStringList warnings = Warnings(m);
            // On failure all the warnings found are printed, which shows whether the text differs
            // or the warning is missing.
            EXPECT_EQ(warnings.contains(c.warning), expected) << warnings.join(u'\n').toStdString();
            t.Cancel();
        }
    }
    // An amount in a foreign currency is asked for where the record is kept
    // in one; the internal document points to its currency page.
    TFTable& t = Open(Member::IntHeader);
    t.FieldByName(u"Mena"_s)->SetValue(u"EUR"_s);
    t.FieldByName(u"CastkaVlastni"_s)->SetValue(250.0);
    // Written last, so that zero is what the check finds whatever the earlier writes did to this
    // field.
    t.FieldByName(u"Castka"_s)->SetValue(0.0);
    EXPECT_TRUE(Warnings(Member::IntHeader)
                    .contains(u"Nezadaná částka v cizí měně. U dokladové řady s cizí měnou zadejte částku v cizí "
                              "měně (v záložce Měna)."_s));
    t.Cancel();
}

// TEST_P bodies run only once the suite is instantiated, which this macro does.
PELORN_DATA_BOTH_ENGINES(PaidCascade);

}  // namespace
}  // namespace pelorn::documents
