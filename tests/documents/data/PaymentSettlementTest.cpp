#include "documents/data/PaymentsTestSupport.h"

#include <optional>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// A VAT payer's 2008 books with invoices (AddInvoices), a bank statement
// of the series BU and the series of internal documents ID, the headers
// following the series list as their windows do.
class PaymentSettlement : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddAgendaSeries();
        AddInvoices();
        if (HasFatalFailure())
            return;
        for (TFTable* t : {&m_documents->taBanka, &m_documents->taIntDokl, &m_documents->taPrevPrik}) {
            t->SetMasterFields(u"Rada"_s);
            t->SetMasterSource(&m_series);
        }
        TdmC::TPaidDocHooks hooks;
        // "Převzít údaje": every value of the chosen document.
        hooks.SelectPZByDokladS = [](const QString&, bool, bool, bool& takeAll) {
            takeAll = true;
            return true;
        };
        TdmC::SetPaidDocHooks(hooks);
    }
    void TearDown() override
    {
        if (m_documents)
            for (TFTable* t : {&m_documents->taBanka, &m_documents->taIntDokl, &m_documents->taPrevPrik})
                t->SetMasterSource(nullptr);
        PaymentsTest::TearDown();
    }
    void Series(const QString& rada) { ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, rada)); }
    // A stored statement of BU dated 20 March 2008; its number.
    QString NewStatement()
    {
        Series(u"BU"_s);
        TFTable& h = m_documents->taBanka;
        h.Append();
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 20));
        h.Post();
        return h.FieldByName(u"DoklCislo"_s)->AsString();
    }
    QString Field(TFTable& t, const QString& name) { return t.FieldByName(name)->AsString(); }
    // The VAT a paying record carries: type, date, flag, base and VAT.
    QString Vat(TFTable& t)
    {
        return u"%1 %2 %3 %4 %5"_s
            .arg(Field(t, u"TypDPH"_s), t.FieldByName(u"DatumDPH"_s)->AsDate().toString(Qt::ISODate),
                 t.FieldByName(u"ZpracovatDPH"_s)->AsBoolean() ? u"zprac"_s : u"-"_s)
            .arg(t.FieldByName(u"ZaklDPHz"_s)->AsFloat(), 0, 'f', 2)
            .arg(t.FieldByName(u"DPHz"_s)->AsFloat(), 0, 'f', 2);
    }
};

// A cash receipt and a bank item paying the issued invoice take the kind
// that settles it and post the receivable's account against cash and bank:
// the revenue and the VAT stay the invoice's, the receivable is paid.
TEST_P(PaymentSettlement, CashAndBankPaymentsSettleTheReceivable)
{
    test::ShownDiscrepancies shown;
    TFTable& h = m_documents->taPokladna;
    Series(u"PK"_s);
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"CastkaVlastni"_s)->SetValue(500.0);
    h.FieldByName(u"DokladS"_s)->SetValue(u"FA1"_s);
    EXPECT_EQ(Field(h, u"Druh"_s), u"UHV"_s);
    EXPECT_EQ(Field(h, u"SmerPlatby"_s), u"P"_s);
    EXPECT_EQ(Field(h, u"UcetMD"_s), u"211000"_s);
    EXPECT_EQ(Field(h, u"UcetD"_s), u"311001"_s);
    EXPECT_EQ(Field(h, u"Text"_s), u"Služby za březen"_s);
    EXPECT_EQ(Vat(h), u"  - 0.00 0.00"_s);
    h.Post();
    const QString cash = Field(h, u"DoklCislo"_s);

    const QString statement = NewStatement();
    TFTable& p = m_documents->taBankaP;
    p.Append();
    p.FieldByName(u"CastkaVlastni"_s)->SetValue(690.0);
    p.FieldByName(u"DokladS"_s)->SetValue(u"FA1"_s);
    EXPECT_EQ(Field(p, u"Druh"_s), u"UHV"_s);
    EXPECT_EQ(Field(p, u"UcetMD"_s), u"221000"_s);
    EXPECT_EQ(Field(p, u"UcetD"_s), u"311001"_s);
    EXPECT_EQ(Vat(p), u"  - 0.00 0.00"_s);
    p.Post();
    EXPECT_TRUE(shown.shown.filter(u"Chyb"_s).isEmpty()) << shown.shown.join(u'\n').toStdString();

    EXPECT_EQ(DocumentLines(u"PK"_s, cash), QStringList{u"211000/311001 500.00"_s});
    EXPECT_EQ(DocumentLines(u"BU"_s, statement), QStringList{u"221000/311001 690.00"_s});
    // The revenue and the VAT once, the receivable settled.
    EXPECT_DOUBLE_EQ(JournalBalance(u"604000"_s), -1000.0);
    EXPECT_DOUBLE_EQ(JournalBalance(u"343100"_s), -190.0);
    EXPECT_DOUBLE_EQ(JournalBalance(u"311001"_s), 0.0);
    EXPECT_DOUBLE_EQ(JournalBalance(u"211000"_s), 500.0);
    EXPECT_DOUBLE_EQ(JournalBalance(u"221000"_s), 690.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s, u"FA"_s), 1190.0);
    EXPECT_EQ(PaidText(u"StavUhrad"_s, u"FA"_s), u"U"_s);
    EXPECT_EQ(Rows(u"CPOKL.DB"_s, u"\"DoklCislo\" = ? and \"ZaklDPHz\" <> 0"_s, {cash}), 0);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DatumDPH\" is not null"_s), 0);
}

// The kind a payment takes: the company's kind for paying the document when
// it settles the document's account, else the kind that does, else the
// company's or the document's own kind, whose revenue or cost side the
// payment replaces with the settled account.
TEST_P(PaymentSettlement, KindThatSettlesTheDocument)
{
    struct Case {
        const char* name;
        const char* rada;     // the paid row, number 1
        const char* druhFAV;  // LFIRMA.DruhFAV
        bool withoutUHV;      // the kind UHV removed
        const char* druh;     // the kind chosen
        const char* account;  // the settled account
    };
    const Case cases[] = {
        {"faktura, druh firmy je druh faktury", "FA", "FAV", false, "UHV", "311001"},
        {"faktura, druh firmy platí", "FA", "UHV", false, "UHV", "311001"},
        {"přijatá faktura", "FB", "FAV", false, "UHP", "321000"},
        {"zálohová faktura", "ZA", "FAV", false, "UHV", "311001"},
        {"bez druhu úhrady, druh firmy", "FA", "FAV", true, "FAV", "311001"},
        {"bez druhu úhrady ani druhu firmy", "FA", "", true, "FAV", "311001"},
        // A receivable without accounts pays by its own kind.
        {"pohledávka bez účtů", "FP", "FAV", false, "VY", ""},
    };
    const QString druhy = db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFirma({u"DruhFAV"_s}, {QString::fromLatin1(c.druhFAV)});
        if (c.withoutUHV)
            Execute(u"delete from %1 where \"Druh\" = 'UHV'"_s.arg(druhy), {});
        const TdmC::TPaidRow row = m_documents->PaidRow(QString::fromLatin1(c.rada), u"1"_s);
        ASSERT_TRUE(row.Found);
        const TdmC::TSettlement s = m_documents->SettlementOf(row);
        EXPECT_EQ(s.Druh, QString::fromLatin1(c.druh));
        EXPECT_EQ(s.SettledAccount, QString::fromLatin1(c.account));
    }

    // With no kind that settles the invoice, a cash receipt still posts the
    // receivable's account, not the invoice's revenue.
    Series(u"PK"_s);
    TFTable& h = m_documents->taPokladna;
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"CastkaVlastni"_s)->SetValue(1190.0);
    h.FieldByName(u"DokladS"_s)->SetValue(u"FA1"_s);
    EXPECT_EQ(Field(h, u"Druh"_s), u"FAV"_s);
    EXPECT_EQ(Field(h, u"UcetMD"_s), u"211000"_s);
    EXPECT_EQ(Field(h, u"UcetD"_s), u"311001"_s);
    h.Post();
    EXPECT_EQ(DocumentLines(u"PK"_s, Field(h, u"DoklCislo"_s)), QStringList{u"211000/311001 1190.00"_s});
    EXPECT_DOUBLE_EQ(JournalBalance(u"604000"_s), -1000.0);
    EXPECT_DOUBLE_EQ(JournalBalance(u"311001"_s), 0.0);

    // A payable: the expense debits the payable's account.
    Series(u"PK"_s);
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"DokladS"_s)->SetValue(u"FB1"_s);
    EXPECT_EQ(Field(h, u"Druh"_s), u"UHP"_s);
    EXPECT_EQ(Field(h, u"SmerPlatby"_s), u"V"_s);
    EXPECT_EQ(Field(h, u"UcetMD"_s), u"321000"_s);
    EXPECT_EQ(Field(h, u"UcetD"_s), u"211000"_s);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"CastkaVlastni"_s)->AsFloat(), 595.0);
    h.Cancel();
}

// The payment of an advance invoice carries its VAT, prorated to the paid
// amount, under the payment's date, and posts it apart on the advance VAT
// accounts (ZalohaUct).
TEST_P(PaymentSettlement, AdvancePaymentCarriesItsVat)
{
    struct Case {
        double castka;
        const char* vat;
        QStringList lines;
    };
    const Case cases[] = {
        {1190.0, "U22 2008-03-20 zprac 1000.00 190.00", {u"221000/311001 1190.00"_s, u"314000/343100 190.00"_s}},
        {595.0, "U22 2008-03-20 zprac 500.00 95.00", {u"221000/311001 595.00"_s, u"314000/343100 95.00"_s}},
    };
    TFTable& p = m_documents->taBankaP;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.castka);
        const QString statement = NewStatement();
        p.Append();
        p.FieldByName(u"CastkaVlastni"_s)->SetValue(c.castka);
        p.FieldByName(u"DokladS"_s)->SetValue(u"ZA1"_s);
        EXPECT_EQ(Field(p, u"Druh"_s), u"UHV"_s);
        EXPECT_EQ(Vat(p), QString::fromLatin1(c.vat));
        EXPECT_TRUE(p.FieldByName(u"ZalohaUct"_s)->AsBoolean());
        p.Post();
        EXPECT_EQ(DocumentLines(u"BU"_s, statement), c.lines);
    }
    // Choosing an invoice instead takes the advance's VAT off again.
    NewStatement();
    p.Append();
    p.FieldByName(u"CastkaVlastni"_s)->SetValue(100.0);
    p.FieldByName(u"DokladS"_s)->SetValue(u"ZA1"_s);
    p.FieldByName(u"DokladS"_s)->SetValue(u"FA1"_s);
    EXPECT_EQ(Vat(p), u"  - 0.00 0.00"_s);
    EXPECT_FALSE(p.FieldByName(u"ZalohaUct"_s)->AsBoolean());
    p.Cancel();
}

// What VAT a payment takes from the document it pays: an advance's with the
// flag and the payment's date; in single-entry books an invoice's under the
// invoice's date without the flag; in double-entry books none of an invoice.
TEST_P(PaymentSettlement, VatTakenFromThePaidDocument)
{
    struct Case {
        const char* kind;  // TypOrganizace
        const char* rada;
        bool taken;
        const char* vat;  // type, date, flag, base, VAT
    };
    const Case cases[] = {
        {"P", "FA", false, ""},
        {"P", "ZA", true, "U22 2008-03-20 zprac 500.00 95.00"},
        {"F", "FA", true, "U22 2008-03-05 - 500.00 95.00"},
        {"F", "ZA", true, "U22 2008-03-20 zprac 500.00 95.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.rada);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.kind));
        TdmC::TVatBreakdown vat;
        ASSERT_EQ(
            m_documents->TakeVatFromPaidDocument(QString::fromLatin1(c.rada), u"1"_s, 595.0, QDate(2008, 3, 20), vat),
            c.taken);
        if (!c.taken)
            continue;
        EXPECT_EQ(u"%1 %2 %3 %4 %5"_s
                      .arg(vat.TypDPH, vat.DatumDPH.toString(Qt::ISODate), vat.ZpracovatDPH ? u"zprac"_s : u"-"_s)
                      .arg(vat.ZaklDPHz, 0, 'f', 2)
                      .arg(vat.DPHz, 0, 'f', 2),
                  QString::fromLatin1(c.vat));
    }
}

// A kind fills the accounts that are empty or that a kind gave; an account
// typed by hand is replaced only when the user answers Yes, and kept
// without a question while the rules are quiet (imports, batch fills).
TEST_P(PaymentSettlement, KindKeepsAccountsTypedByHand)
{
    enum class Member { Cash, Bank, Internal };
    enum class Before { Nothing, TypedCredit, OtherKind };
    struct Case {
        const char* name;
        Member member;
        Before before;
        int answer;  // 0: no question expected
        bool quiet;
        const char* md;
        const char* d;
    };
    const Case cases[] = {
        {"pokladna, prázdné účty", Member::Cash, Before::Nothing, 0, false, "321000", "211000"},
        {"pokladna, ruční Dal, ne", Member::Cash, Before::TypedCredit, IDNO, false, "321000", "389000"},
        {"pokladna, ruční Dal, ano", Member::Cash, Before::TypedCredit, IDYES, false, "321000", "211000"},
        {"pokladna, jiný druh", Member::Cash, Before::OtherKind, 0, false, "321000", "211000"},
        {"banka, ruční Dal, ne", Member::Bank, Before::TypedCredit, IDNO, false, "321000", "389000"},
        {"banka, ruční Dal, import", Member::Bank, Before::TypedCredit, 0, true, "321000", "389000"},
        {"banka, jiný druh", Member::Bank, Before::OtherKind, 0, false, "321000", "221000"},
        {"interní doklad, prázdné účty", Member::Internal, Before::Nothing, 0, false, "321000", "221000"},
        {"interní doklad, ruční Dal, ne", Member::Internal, Before::TypedCredit, IDNO, false, "321000", "389000"},
        {"interní doklad, ruční Dal, ano", Member::Internal, Before::TypedCredit, IDYES, false, "321000", "221000"},
        {"interní doklad, jiný druh", Member::Internal, Before::OtherKind, 0, false, "321000", "221000"},
        {"interní doklad, ruční Dal, import", Member::Internal, Before::TypedCredit, 0, true, "321000", "389000"},
    };
    NewStatement();
    const QString question = u"Nastavit účty podle druhu účtování?"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFTable& t = c.member == Member::Cash   ? m_documents->taPokladna
                     : c.member == Member::Bank ? m_documents->taBankaP
                                                : m_documents->taIntDokl;
        Series(c.member == Member::Cash ? u"PK"_s : c.member == Member::Bank ? u"BU"_s : u"ID"_s);
        t.Append();
        if (c.before == Before::TypedCredit)
            t.FieldByName(u"UcetD"_s)->SetValue(u"389000"_s);
        if (c.before == Before::OtherKind)
            t.FieldByName(u"Druh"_s)->SetValue(u"VZAP"_s);
        m_answers.texts.clear();
        m_answers.answers.clear();
        if (c.answer)
            m_answers.answers = {c.answer};
        {
            std::optional<TdmC::TQuietScope> quiet;
            if (c.quiet)
                quiet.emplace(*m_documents);
            t.FieldByName(u"Druh"_s)->SetValue(u"UHP"_s);
        }
        EXPECT_EQ(m_answers.texts.contains(question), c.answer != 0) << m_answers.texts.join(u'\n').toStdString();
        EXPECT_EQ(Field(t, u"UcetMD"_s), QString::fromLatin1(c.md));
        EXPECT_EQ(Field(t, u"UcetD"_s), QString::fromLatin1(c.d));
        t.Cancel();
    }
}

// A stored record's accounts that its kind gave follow a new kind; those
// typed by hand are asked about.
TEST_P(PaymentSettlement, StoredRecordKindAccounts)
{
    Series(u"ID"_s);
    TFTable& h = m_documents->taIntDokl;
    const auto store = [&](const char* ucetD) {
        h.Append();
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
        h.FieldByName(u"Text"_s)->SetValue(u"Převod"_s);
        h.FieldByName(u"Druh"_s)->SetValue(u"VZAP"_s);
        if (ucetD)
            h.FieldByName(u"UcetD"_s)->SetValue(QString::fromLatin1(ucetD));
        h.FieldByName(u"CastkaVlastni"_s)->SetValue(100.0);
        h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
        h.Post();
    };
    store(nullptr);
    // A fresh module: nothing remembers what the kind gave.
    h.Edit();
    m_answers.texts.clear();
    h.FieldByName(u"Druh"_s)->SetValue(u"UHP"_s);
    EXPECT_TRUE(m_answers.texts.isEmpty());
    EXPECT_EQ(Field(h, u"UcetMD"_s), u"321000"_s);
    EXPECT_EQ(Field(h, u"UcetD"_s), u"221000"_s);
    h.Cancel();
    store("389000");
    h.Edit();
    m_answers.answers = {IDNO};
    h.FieldByName(u"Druh"_s)->SetValue(u"UHP"_s);
    EXPECT_TRUE(m_answers.texts.contains(u"Nastavit účty podle druhu účtování?"_s));
    EXPECT_EQ(Field(h, u"UcetMD"_s), u"321000"_s);
    EXPECT_EQ(Field(h, u"UcetD"_s), u"389000"_s);
    h.Cancel();
}

// The date proposed for a new document lies inside the company's periods:
// the wanted date when it does, else the latest date the agenda uses
// there, else the nearest bound.
TEST_P(PaymentSettlement, ProposedDatesStayInTheCompanysPeriods)
{
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s, u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s},
             {QDate(2008, 1, 1), QDate(2008, 12, 31), QDate(2008, 1, 1), QDate(2008, 12, 31)});
    m_ledger->LoadZpracovavaneObdobi();
    using A = TdmC::TDatedAgenda;
    TdmC& m = *m_documents;
    struct Case {
        A agenda;
        QDate wanted, proposed;
    };
    // Today lies after 2008; the agendas hold no document yet.
    for (const Case& c :
         {Case{A::Cash, QDate(), QDate(2008, 12, 31)}, Case{A::Cash, QDate(2007, 6, 1), QDate(2008, 1, 1)},
          Case{A::Bank, QDate(2008, 5, 5), QDate(2008, 5, 5)}, Case{A::PayOrder, QDate(), QDate(2008, 12, 31)},
          Case{A::PZ, QDate(2009, 2, 1), QDate(2008, 3, 5)}})
        EXPECT_EQ(m.ProposedDocumentDate(c.agenda, c.wanted), c.proposed)
            << c.wanted.toString(Qt::ISODate).toStdString();

    // The latest date of the agenda inside the periods; one outside them does not count.
    for (const auto& [cislo, date] : {std::pair{"91", QDate(2008, 3, 10)}, std::pair{"92", QDate(2009, 1, 5)}})
        Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s},
               {u"PK"_s, QString::fromLatin1(cislo), u"PK"_s + QString::fromLatin1(cislo), date, date});
    EXPECT_EQ(m.ProposedDocumentDate(A::Cash), QDate(2008, 3, 10));
    // A monitored period inside the processed one narrows the proposal.
    SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QDate(2008, 4, 1), QDate(2008, 6, 30)});
    EXPECT_EQ(m.ProposedDocumentDate(A::Cash), QDate(2008, 6, 30));
    EXPECT_EQ(m.ProposedDocumentDate(A::Cash, QDate(2008, 2, 1)), QDate(2008, 4, 1));
    SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});

    // New documents and the defaults asked for take the proposal.
    Series(u"PK"_s);
    m.taPokladna.Append();
    EXPECT_EQ(m.taPokladna.FieldByName(u"KdyVystaveno"_s)->AsDate(), QDate(2008, 3, 10));
    EXPECT_EQ(m.taPokladna.FieldByName(u"KdyUcPripad"_s)->AsDate(), QDate(2008, 3, 10));
    m.taPokladna.Cancel();
    Series(u"PP"_s);
    m.taPrevPrik.Append();
    EXPECT_EQ(m.taPrevPrik.FieldByName(u"Datum"_s)->AsDate(), QDate(2008, 12, 31));
    EXPECT_EQ(m.GetPrevPrikDefaultValue(m.taPrevPrik.FieldByName(u"Datum"_s)).toDate(), QDate(2008, 12, 31));
    m.taPrevPrik.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 3, 15));  // a Saturday
    EXPECT_EQ(m.GetPrevPrikDefaultValue(m.taPrevPrik.FieldByName(u"DatumSpl"_s)).toDate(), QDate(2008, 3, 17));
    m.taPrevPrik.Cancel();
}

// A VAT line reads "DPH" and the document's text; a document without text
// leaves no dangling separator.
TEST_P(PaymentSettlement, VatLineTexts)
{
    for (const QString& text : {QString(), u"Prodej"_s}) {
        SCOPED_TRACE(text.toStdString());
        TJournalPosting p;
        p.OldDoklRada = p.DoklRada = u"ID"_s;
        p.OldDoklCislo = p.DoklCislo = u"77"_s;
        p.KdyUcPripad = QDate(2008, 3, 10);
        p.Agenda = u"ID"_s;
        p.Doklad = u"ID77"_s;
        p.Text = text;
        p.SmerPlatby = u"P"_s;
        p.Celkem = 1190.0;
        p.WithVatLines = true;
        p.UcetMD = u"311001"_s;
        p.UcetD = u"604000"_s;
        p.TypDPH = u"U22"_s;
        p.DPHz = 190.0;
        ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
        QStringList texts;
        db::Statement st = m_shared->prepare(
            u"select \"Text\" from %1 where \"DoklRada\" = 'ID' and \"DoklCislo\" = '77' order by \"Poradi\""_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        while (st.next())
            texts << st.text(0);
        EXPECT_EQ(texts, (QStringList{text, text.isEmpty() ? u"DPH"_s : u"DPH "_s + text}));
    }
}

// The paired cash record's text: the counter-kind's name and the source
// series in brackets, no blank in front of them for a kind without a name.
TEST_P(PaymentSettlement, PairedTransferText)
{
    Execute(u"update %1 set \"Nazev\" = ? where \"Druh\" = ?"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
            {u"Převod peněz"_s, u"PR"_s});
    m_ledger->taDruhy.Refresh();
    EXPECT_EQ(m_documents->PairedTransferText(u"PR"_s, u"P K"_s), u"Převod peněz (PK)"_s);
    EXPECT_EQ(m_documents->PairedTransferText(u"VY"_s, u"PK"_s), u"(PK)"_s);
}

// A record the program stores for the user's record (a statement's totals
// after its item, a summary cash document's after its item) asks nothing:
// the user confirms storing his own record once.
TEST_P(PaymentSettlement, StoringAnItemAsksOnce)
{
    const QString question = u"Chcete uložit rozpracovaný záznam?\n\nAno - uložit záznam\nNe - pokračovat v editaci"_s;
    test::ShownDiscrepancies shown;
    NewStatement();
    Series(u"PK"_s);
    NewDocument(u"PR"_s, 0.0, u"S"_s);
    m_documents->taPokladna.Post();
    m_documents->LinkPokladnaItems();
    m_documents->SetTableConfirmations(true, true);
    for (const auto& [rada, items] :
         {std::pair{u"BU"_s, &m_documents->taBankaP}, std::pair{u"PK"_s, &m_documents->taPokladnaSD}}) {
        SCOPED_TRACE(rada.toStdString());
        Series(rada);
        items->Append();
        items->FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        items->FieldByName(u"CastkaVlastni"_s)->SetValue(100.0);
        m_answers.texts.clear();
        m_answers.answers = {IDYES, IDYES, IDYES};
        items->Post();
        EXPECT_EQ(m_answers.texts.count(question), 1)
            << m_answers.texts.join(u'\n').toStdString() << shown.shown.join(u'\n').toStdString();
        EXPECT_EQ(items->State(), dataset::TDataSetState::dsBrowse);
    }
    m_documents->SetTableConfirmations(false, false);
    m_documents->UnlinkPokladnaItems();
}

PELORN_DATA_BOTH_ENGINES(PaymentSettlement);

}  // namespace
}  // namespace pelorn::documents
