#include "documents/data/AgendaWorkSupport.h"
#include "documents/data/PaymentsTestSupport.h"
#include "platform/dataset/Refusal.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"

#include <functional>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// Bank statements of the series "BU" (its account 221000) as the bank
// statements window shows them.
class BankStatements : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            data::CurrentUser->SetRight(firmaId, 1020, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, 1020, true, 260);
        }
        TFTable& h = m_documents->taBanka;
        h.SetMasterFields(u"Rada"_s);
        h.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BU"_s));
    }
    void TearDown() override
    {
        if (m_documents)
            m_documents->taBanka.SetMasterSource(nullptr);
        PaymentsTest::TearDown();
    }
    void NewStatement()
    {
        TFTable& h = m_documents->taBanka;
        h.Append();
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
        h.Post();
    }
    // An internal document ID1 with an automatically posted item and a
    // payment order PP1 with an item paying FP1, each bound to its series
    // as their windows bind them (the binding is left for the test to undo).
    void StoreInternalDocumentAndOrder()
    {
        TFTable& intDokl = m_documents->taIntDokl;
        intDokl.SetMasterFields(u"Rada"_s);
        intDokl.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"ID"_s));
        intDokl.Append();
        intDokl.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
        intDokl.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        intDokl.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"S"_s);
        intDokl.Post();
        TFTable& intItems = m_documents->taIntDoklSD;
        intItems.Append();
        intItems.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        intItems.FieldByName(u"CastkaVlastni"_s)->SetValue(200.0);
        intItems.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
        intItems.Post();
        TFTable& order = m_documents->taPrevPrik;
        order.SetMasterFields(u"Rada"_s);
        order.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"PP"_s));
        order.Append();
        order.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 3, 10));
        order.FieldByName(u"BaUcet"_s)->SetValue(u"35-123457"_s);
        order.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
        order.Post();
        TFTable& orderItems = m_documents->taPrevPrikP;
        orderItems.Append();
        orderItems.FieldByName(u"DokladS"_s)->SetValue(u"FP1"_s);
        orderItems.FieldByName(u"BaUcet"_s)->SetValue(u"35-123457"_s);
        orderItems.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
        orderItems.FieldByName(u"VarSym"_s)->SetValue(u"2008002"_s);
        orderItems.FieldByName(u"KonSym"_s)->SetValue(u"0308"_s);
        orderItems.FieldByName(u"Castka"_s)->SetValue(100.0);
        orderItems.Post();
    }
    // Stores an item of the current statement.
    void AddItem(const QString& druh, double castka, const QString& mode = u"A"_s, const QString& dokladS = {})
    {
        TFTable& p = m_documents->taBankaP;
        p.Append();
        p.FieldByName(u"Druh"_s)->SetValue(druh);
        if (!dokladS.isEmpty())
            p.FieldByName(u"DokladS"_s)->SetValue(dokladS);
        p.FieldByName(u"Text"_s)->SetValue(u"Položka"_s);
        p.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        p.FieldByName(u"ZpusobUctovani"_s)->SetValue(mode);
        data::TCheckList errors;
        m_documents->CheckBankaPErrors(errors, nullptr, true);
        EXPECT_TRUE(errors.IsEmpty()) << errors.Lines.join(u'\n').toStdString();
        p.Post();
    }
    // The journal lines of a statement: key, line, designation, accounts, amount.
    QStringList StatementLines(const QString& rada, const QString& cislo)
    {
        QStringList out;
        db::Statement st = m_shared->prepare(
            u"select \"Klic\", \"Poradi\", \"Doklad\", \"UcetMD\", \"UcetD\", \"Celkem\" from %1 where \"DoklRada\" = "
            u"? "
            "and \"DoklCislo\" = ? order by \"Klic\", \"Poradi\""_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        st.bind(1, rada);
        st.bind(2, cislo);
        int first = -1;
        while (st.next()) {
            if (first < 0)
                first = st.integer(0);
            out << u"%1.%2 %3 %4/%5 %6"_s.arg(st.integer(0) - first)
                       .arg(st.integer(1))
                       .arg(st.text(2), st.text(3), st.text(4))
                       .arg(st.real(5), 0, 'f', 2);
        }
        return out;
    }
    double Header(const QString& field) { return m_documents->taBanka.FieldByName(field)->AsFloat(); }
    // The series BE of statements kept in euros, 26.5 CZK on 10 March 2008.
    void EuroSeries()
    {
        AddSeries(u"BE"_s, u"1"_s, u"B"_s, u"221000"_s);
        Execute(u"update %1 set \"Mena\" = 'EUR' where \"Rada\" = 'BE'"_s.arg(
                    db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
                {});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, 25.0, 1});
        Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, QDate(2008, 3, 10), 26.5});
        for (TFTable* t : {&m_ledger->taMeny, &m_ledger->taMenyKurzy, &m_ledger->taDoklRady})
            t->Refresh();
    }
    // A statement of the series BE kept in euros (26.5 on its day) with an
    // item of 10 EUR at its own rate 30 and one of 100 EUR at the
    // statement's rate, stored through the rules; answers their keys.
    std::pair<int, int> ForeignStatement()
    {
        SetFirma({u"PouzitCiziMeny"_s}, {true});
        EuroSeries();
        EXPECT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BE"_s));
        NewStatement();
        TFTable& p = m_documents->taBankaP;
        const auto item = [&](double castka, double kurz) {
            p.Append();
            p.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
            p.FieldByName(u"Text"_s)->SetValue(u"Položka"_s);
            p.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
            p.FieldByName(u"Kurz"_s)->SetValue(kurz);
            p.FieldByName(u"Castka"_s)->SetValue(castka);
            p.Post();
            return p.FieldByName(u"Klic"_s)->AsInteger();
        };
        const int own = item(10.0, 30.0);
        return {own, item(100.0, 0.0)};
    }
    // CastkaVlastni of the item Klic of the current statement.
    double ItemVlastni(int klic)
    {
        TFTable& p = m_documents->taBankaP;
        EXPECT_TRUE(p.Locate(u"Klic"_s, klic));
        return p.FieldByName(u"CastkaVlastni"_s)->AsFloat();
    }
};

TEST_P(BankStatements, Totals)
{
    TFTable& h = m_documents->taBanka;
    NewStatement();
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"BU1"_s);
    AddItem(u"PR"_s, 1000.0);
    AddItem(u"VY"_s, 300.0);
    AddItem(u"PR"_s, -50.0);
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(Header(u"CelkemKredit"_s), 1000.0);
    EXPECT_DOUBLE_EQ(Header(u"CelkemDebet"_s), 350.0);
    EXPECT_DOUBLE_EQ(Header(u"CaCelkemObrat"_s), 650.0);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 3);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BU"_s), 1000.0);
    EXPECT_DOUBLE_EQ(Series(u"Vydej"_s, u"BU"_s), 350.0);
    EXPECT_EQ(StatementLines(u"BU"_s, u"1"_s),
              (QStringList{u"0.0 BU1 221000/604000 1000.00"_s, u"1.0 BU1 604000/221000 300.00"_s,
                           u"2.0 BU1 221000/604000 -50.00"_s}));
    EXPECT_DOUBLE_EQ(m_documents->BankBalanceToDate(u"BU"_s, true, QDate(2008, 3, 10)), 650.0);
    EXPECT_DOUBLE_EQ(m_documents->BankBalanceToDate(u"BU"_s, false, QDate(2008, 3, 10)), 650.0);
    EXPECT_DOUBLE_EQ(m_documents->BankBalanceToDate(u"BU"_s, false, QDate(2008, 3, 9)), 0.0);

    // An item of the opening-balance kind makes it the opening statement.
    TFTable& p = m_documents->taBankaP;
    p.First();
    p.Edit();
    p.FieldByName(u"Druh"_s)->SetValue(u"PS"_s);
    p.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
    p.Post();
    EXPECT_TRUE(h.FieldByName(u"ZaznamPS"_s)->AsBoolean());
    EXPECT_DOUBLE_EQ(Header(u"CaCastkaPS"_s), 650.0);
    EXPECT_EQ(h.FieldByName(u"CaPSText"_s)->AsString(), u"počáteční stav"_s);
    EXPECT_DOUBLE_EQ(Series(u"PS"_s, u"BU"_s), 650.0);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BU"_s), 0.0);
    EXPECT_DOUBLE_EQ(Series(u"Vydej"_s, u"BU"_s), 0.0);

    // The units of the rate as the window shows them.
    EXPECT_EQ(h.FieldByName(u"CaKurzMnTxt"_s)->AsString(), QString());
    h.Edit();
    h.FieldByName(u"KurzMn"_s)->SetValue(100);
    EXPECT_EQ(h.FieldByName(u"CaKurzMnTxt"_s)->AsString(), u"/100"_s);
    h.Cancel();
    ExpectTotalsEqualRecount();
}

TEST_P(BankStatements, RenameCancelDelete)
{
    TFTable& h = m_documents->taBanka;
    NewStatement();
    AddItem(u"PR"_s, 1000.0);
    AddItem(u"VY"_s, 300.0);
    const QStringList lines = StatementLines(u"BU"_s, u"1"_s);
    ASSERT_EQ(lines.size(), 2);

    // A rename cancelled leaves everything under the old designation; the
    // rename itself is told to be unusual.
    h.Edit();
    m_answers.texts.clear();
    h.FieldByName(u"Doklad"_s)->SetValue(u"BV5"_s);
    EXPECT_EQ(m_answers.texts, QStringList{u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Původní hodnoty "
                                           "záznamu můžete vrátit klávesou Esc."_s});
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DoklRada\" = 'BU' and \"DoklCislo\" = '1'"_s), 2);
    h.Cancel();
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DoklRada\" = 'BU' and \"DoklCislo\" = '1'"_s), 2);
    EXPECT_EQ(StatementLines(u"BU"_s, u"1"_s), lines);

    // Stored, the items, their lines and the series totals move.
    h.Edit();
    h.FieldByName(u"Doklad"_s)->SetValue(u"BV5"_s);
    h.Post();
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DoklRada\" = 'BV' and \"DoklCislo\" = '5'"_s), 2);
    EXPECT_TRUE(StatementLines(u"BU"_s, u"1"_s).isEmpty());
    QStringList moved = lines;
    moved.replaceInStrings(u" BU1 "_s, u" BV5 "_s);
    EXPECT_EQ(StatementLines(u"BV"_s, u"5"_s), moved);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BU"_s), 0.0);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BV"_s), 1000.0);
    EXPECT_DOUBLE_EQ(Series(u"Vydej"_s, u"BV"_s), 300.0);

    // A taken number offers the next one and stores nothing.
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BV"_s));
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 11));
    m_answers.answers = {IDYES};
    h.FieldByName(u"Doklad"_s)->SetValue(u"BV5"_s);
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"BV6"_s);
    h.Cancel();
    ASSERT_TRUE(h.Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"BV"_s, u"5"_s}));

    // A delete refused by an item's VAT date changes nothing.
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 4, 1), QDate(2008, 4, 30)});
    Execute(u"update %1 set \"DatumDPH\" = ? where \"DoklRada\" = 'BV'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CBANKAP.DB"_s))),
            {QDate(2008, 3, 10)});
    EXPECT_EQ(test::RefusalOf([&] { h.Delete(); }),
              (QStringList{kRefusalVatPeriodClosed,
                           u"Záznam nelze smazat, datum DPH některé z položek je mimo "
                           "zpracovávané období DPH. Období lze změnit v nastavení firmy."_s}));
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 2);
    EXPECT_EQ(StatementLines(u"BV"_s, u"5"_s).size(), 2);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BV"_s), 1000.0);

    // Allowed, the statement goes with its items, lines and totals.
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QVariant(), QVariant()});
    h.Delete();
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 0);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 0);
    EXPECT_TRUE(StatementLines(u"BV"_s, u"5"_s).isEmpty());
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BV"_s), 0.0);
    EXPECT_DOUBLE_EQ(Series(u"Vydej"_s, u"BV"_s), 0.0);
    ExpectTotalsEqualRecount();
}

TEST_P(BankStatements, ItemsStayUnderTheStoredDesignationWhileRenamed)
{
    TFTable& h = m_documents->taBanka;
    TFTable& p = m_documents->taBankaP;
    NewStatement();
    AddItem(u"PR"_s, 1000.0);
    AddItem(u"VY"_s, 300.0);

    // Renamed and not stored: the items are shown where they stand.
    h.Edit();
    h.FieldByName(u"Doklad"_s)->SetValue(u"BV5"_s);
    EXPECT_EQ(m_documents->BankaItemsRada(), u"BU"_s);
    EXPECT_EQ(m_documents->BankaItemsCislo(), u"1"_s);
    EXPECT_EQ(p.RecordCount(), 2);
    // Cancelled, nothing moved and nothing to move back.
    h.Cancel();
    EXPECT_EQ(p.RecordCount(), 2);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DoklRada\" = 'BU' and \"DoklCislo\" = '1'"_s), 2);

    // A new item takes the designation the items stand under; its save
    // stores the renamed statement, which takes all its items along.
    h.Edit();
    h.FieldByName(u"Doklad"_s)->SetValue(u"BV5"_s);
    AddItem(u"PR"_s, 50.0);
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(Rows(u"CBANKA.DB"_s, u"\"Doklad\" = 'BV5'"_s), 1);
    // The statements window shows the series the statement went to.
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BV"_s));
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"BV5"_s);
    EXPECT_EQ(m_documents->BankaItemsRada(), u"BV"_s);
    EXPECT_EQ(m_documents->BankaItemsCislo(), u"5"_s);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DoklRada\" = 'BV' and \"DoklCislo\" = '5'"_s), 3);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DoklRada\" = 'BU'"_s), 0);
    EXPECT_EQ(p.RecordCount(), 3);
    EXPECT_DOUBLE_EQ(Header(u"CelkemKredit"_s), 1050.0);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 3);
    EXPECT_EQ(StatementLines(u"BV"_s, u"5"_s).size(), 3);
    EXPECT_TRUE(StatementLines(u"BU"_s, u"1"_s).isEmpty());
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BV"_s), 1050.0);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BU"_s), 0.0);

    // An item changed during a rename: the same.
    h.Edit();
    h.FieldByName(u"Doklad"_s)->SetValue(u"BV6"_s);
    ASSERT_TRUE(p.Locate(u"CastkaVlastni"_s, 50.0));
    p.Edit();
    p.FieldByName(u"CastkaVlastni"_s)->SetValue(60.0);
    p.Post();
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DoklRada\" = 'BV' and \"DoklCislo\" = '6'"_s), 3);
    EXPECT_EQ(p.RecordCount(), 3);
    EXPECT_DOUBLE_EQ(Header(u"CelkemKredit"_s), 1060.0);
    ExpectTotalsEqualRecount();
}

TEST_P(BankStatements, ItemsPayTheirDocuments)
{
    TFTable& p = m_documents->taBankaP;
    NewStatement();
    TdmC::TPaidDocHooks hooks;
    hooks.SelectPZByDokladS = [](const QString&, bool, bool, bool& takeAll) {
        takeAll = false;
        return true;
    };
    TdmC::SetPaidDocHooks(hooks);
    AddItem(u"PR"_s, 1210.0, u"A"_s, u"FV1"_s);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"UhrazVlastni"_s), 1210.0);
    EXPECT_EQ(PaidText(u"DatumPoslUhrady"_s), u"2008-03-10"_s);
    EXPECT_EQ(PaidText(u"StavUhrad"_s), u"U"_s);
    // The same amount as an expense takes it off.
    p.Edit();
    p.FieldByName(u"Druh"_s)->SetValue(u"VY"_s);
    p.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
    p.Post();
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), -1210.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"UhrazVlastni"_s), -1210.0);

    // Another paid document: the amount moves in one save.
    p.Edit();
    p.FieldByName(u"DokladS"_s)->SetValue(u"FP1"_s);
    p.FieldByName(u"CastkaVlastni"_s)->SetValue(500.0);
    p.Post();
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 0.0);
    EXPECT_EQ(PaidText(u"StavUhrad"_s), u"N"_s);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s, u"FP"_s), 500.0);

    // Clearing the VAT date clears the VAT data.
    p.Edit();
    p.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    EXPECT_DOUBLE_EQ(p.FieldByName(u"ESazbaDPHz"_s)->AsFloat(), 19.0);
    p.FieldByName(u"TypDPH"_s)->SetValue(u"U22"_s);
    p.FieldByName(u"ZaklDPHz"_s)->SetValue(100.0);
    EXPECT_DOUBLE_EQ(p.FieldByName(u"DPHz"_s)->AsFloat(), 19.0);
    p.FieldByName(u"DatumDPH"_s)->Clear();
    for (const QString& name : {u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ESazbaDPHz"_s})
        EXPECT_TRUE(p.FieldByName(name)->IsNull() || p.FieldByName(name)->AsString().isEmpty()) << name.toStdString();
    EXPECT_FALSE(p.FieldByName(u"ZpracovatDPH"_s)->AsBoolean());
    p.Cancel();

    // An item posted by hand cannot be deleted; nothing moves.
    Execute(u"update %1 set \"Uctovano\" = 'R'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CBANKAP.DB"_s))),
            {});
    p.Refresh();
    EXPECT_EQ(test::RefusalOf([&] { p.Delete(); }),
              (QStringList{kRefusalPostedByHand,
                           u"Záznam nelze smazat, bylo ručně účtováno. Pokud chcete záznam "
                           "smazat, smažte nejprve zaúčtování v deníku."_s}));
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s, u"FP"_s), 500.0);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 1);
}

// A statement filled by the program (an import) recounts itself once, when
// its last item is in: the payment dates and states of the documents its
// items pay follow with that recount, as they would after each item.
TEST_P(BankStatements, DeferredRecountRefreshesThePaidDocumentsOnce)
{
    TdmC::TPaidDocHooks hooks;
    hooks.SelectPZByDokladS = [](const QString&, bool, bool, bool& takeAll) {
        takeAll = false;
        return true;
    };
    TdmC::SetPaidDocHooks(hooks);
    const bool previous = m_documents->DeferBankRecount;
    m_documents->DeferBankRecount = true;
    {
        TdmC::TJournalUnit unit(*m_documents);
        NewStatement();
        AddItem(u"PR"_s, 600.0, u"A"_s, u"FV1"_s);
        AddItem(u"PR"_s, 610.0, u"A"_s, u"FV1"_s);
        // The amounts move with each item; the dates wait for the recount.
        EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
        EXPECT_EQ(PaidText(u"DatumPoslUhrady"_s), QString());
        m_documents->RecalcBankaFromItems();
        unit.Commit();
    }
    m_documents->DeferBankRecount = previous;
    EXPECT_EQ(PaidText(u"DatumPrvniUhrady"_s), u"2008-03-10"_s);
    EXPECT_EQ(PaidText(u"DatumPoslUhrady"_s), u"2008-03-10"_s);
    EXPECT_EQ(PaidText(u"StavUhrad"_s), u"U"_s);
    EXPECT_DOUBLE_EQ(Header(u"CelkemKredit"_s), 1210.0);
    EXPECT_EQ(m_documents->taBanka.FieldByName(u"PocetPolozek"_s)->AsInteger(), 2);
}

TEST_P(BankStatements, PostingLayouts)
{
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
           {u"U19"_s, u"U"_s, u"343300"_s, u"343300"_s});
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
           {u"P19"_s, u"P"_s, u"343300"_s, u"343300"_s});
    m_ledger->taSDph.Refresh();
    TFTable& p = m_documents->taBankaP;
    NewStatement();
    struct Case {
        const char* name;
        const char* druh;
        const char* typ;
        QDate datumDPH;
        QStringList lines;
    };
    const Case cases[] = {
        {"záloha přijatá",
         "PR",
         "U19",
         QDate(2004, 6, 15),
         {u"0 BU1 221000/604000 11900.00"_s, u"1 BU1 314000/343300 1900.00"_s}},
        {"záloha poskytnutá",
         "VY",
         "P19",
         QDate(2004, 6, 15),
         {u"0 BU1 604000/221000 11900.00"_s, u"1 BU1 343300/324000 1900.00"_s}},
        {"před 1. 5. 2004",
         "PR",
         "U19",
         QDate(2004, 4, 30),
         {u"0 BU1 221000/604000 10000.00"_s, u"1 BU1 221000/343300 1900.00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.Append();
        p.FieldByName(u"Druh"_s)->SetValue(QString::fromLatin1(c.druh));
        p.FieldByName(u"KdyUcPripad"_s)->SetAsDate(c.datumDPH);
        p.FieldByName(u"CastkaVlastni"_s)->SetValue(11900.0);
        p.FieldByName(u"ZalohaUct"_s)->SetValue(true);
        p.FieldByName(u"DatumDPH"_s)->SetAsDate(c.datumDPH);
        p.FieldByName(u"ZpracovatDPH"_s)->SetValue(true);
        p.FieldByName(u"TypDPH"_s)->SetValue(QString::fromLatin1(c.typ));
        p.FieldByName(u"ZaklDPHz"_s)->SetValue(10000.0);
        p.FieldByName(u"DPHz"_s)->SetValue(1900.0);
        p.Post();
        const QString prefix = u"%1."_s.arg(p.RecordCount() - 1);
        QStringList mine;
        for (const QString& l : StatementLines(u"BU"_s, u"1"_s))
            if (l.startsWith(prefix))
                mine << l.mid(prefix.size());
        EXPECT_EQ(mine, c.lines);
        EXPECT_EQ(p.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    }
    // "A" -> "N" removes that item's lines only; never "A" writes nothing.
    const int all = StatementLines(u"BU"_s, u"1"_s).size();
    p.Edit();
    p.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
    p.Post();
    EXPECT_EQ(StatementLines(u"BU"_s, u"1"_s).size(), all - 2);
    EXPECT_EQ(p.FieldByName(u"Uctovano"_s)->AsString(), u"N"_s);
    AddItem(u"PR"_s, 10.0, u"N"_s);
    EXPECT_EQ(StatementLines(u"BU"_s, u"1"_s).size(), all - 2);
    // The maintenance's call in browse state (its preparation removed the
    // lines) writes them again and keeps Uctovano.
    p.First();
    Execute(u"delete from %1 where \"Klic\" = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))),
            {p.FieldByName(u"Klic"_s)->AsInteger()});
    EXPECT_TRUE(m_documents->PostBankaPToJournal(true));
    EXPECT_EQ(StatementLines(u"BU"_s, u"1"_s).size(), all - 2);
    EXPECT_EQ(p.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);

    // Single-entry books: one line with its column and VAT.
    m_ledger->SetFirmaKind(u"F"_s);
    AddItem(u"PR"_s, 121.0);
    EXPECT_EQ(p.FieldByName(u"Sloupec"_s)->AsString(), u"11"_s);
    EXPECT_EQ(p.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"Klic\" = ? and \"Sloupec\" = '11'"_s, {p.FieldByName(u"Klic"_s)->AsInteger()}),
              1);
}

TEST_P(BankStatements, ItemChecks)
{
    NewStatement();
    TFTable& p = m_documents->taBankaP;
    struct Case {
        const char* field;
        QVariant value;
        bool full;
        const char* error;  // empty: no error of the whole item
    };
    const Case cases[] = {
        {"KonSym", u"03A8"_s, true, "Chybný nenumerický znak. Zadejte pouze číslice (0..9)."},
        {"ZpusobUctovani", u"S"_s, true, "Chybný způsob účtování S (seznam možných hodnot zobrazíte klávesou F12)."},
        {"ZpusobUctovani", u""_s, true, ""},
        {"TypDPH", u"U22"_s, false,
         "Typ DPH neodpovídá zadanému druhu (resp. typ plnění neodpovídá směru platby). Uveďte typ DPH do souladu s "
         "druhem (resp. směrem platby)- u příjmu má být uskutečněné plnění, u výdeje přijaté plnění nebo vrácení daně "
         "cizincům."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        p.Append();
        p.FieldByName(u"Druh"_s)->SetValue(u"VY"_s);
        p.FieldByName(u"CastkaVlastni"_s)->SetValue(121.0);
        if (QString::fromLatin1(c.field) == u"TypDPH"_s) {
            p.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
            p.FieldByName(u"ZaklDPHz"_s)->SetValue(100.0);
        }
        {
            const dataset::THeldEvents quiet(p, dataset::heFieldValidate);
            p.FieldByName(QString::fromLatin1(c.field))->SetValue(c.value);
        }
        data::TCheckList errors;
        m_documents->CheckBankaPErrors(errors, nullptr, c.full);
        if (*c.error)
            EXPECT_TRUE(errors.Lines.contains(QString::fromUtf8(c.error))) << errors.Lines.join(u'\n').toStdString();
        else
            EXPECT_TRUE(errors.IsEmpty()) << errors.Lines.join(u'\n').toStdString();
        p.Cancel();
    }
    // A field's validation refuses the value with its own check only.
    p.Append();
    EXPECT_THROW(p.FieldByName(u"VarSym"_s)->SetValue(u"12A"_s), dataset::EAbort);
    EXPECT_NO_THROW(p.FieldByName(u"VarSym"_s)->SetValue(u"123"_s));
    p.Cancel();
}

TEST_P(BankStatements, DefaultsAndClosedVatPeriod)
{
    EuroSeries();
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BE"_s));
    TFTable& h = m_documents->taBanka;
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
    EXPECT_EQ(h.FieldByName(u"CaMena"_s)->AsString(), u"EUR"_s);
    EXPECT_DOUBLE_EQ(m_documents->GetBankaDefaultValue(h.FieldByName(u"Kurz"_s)).toDouble(), 26.5);
    EXPECT_DOUBLE_EQ(m_documents->GetBankaDefaultValue(h.FieldByName(u"KurzMn"_s)).toDouble(), 1.0);
    h.FieldByName(u"Poznamka"_s)->SetValue(u"Výpis"_s);
    EXPECT_EQ(m_documents->GetBankaDefaultValue(h.FieldByName(u"Poznamka"_s)).toString(), u"Výpis"_s);
    h.Cancel();

    // An item's VAT data in a closed VAT period are refused, also when the
    // VAT date it had before the edit lies there.
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BU"_s));
    NewStatement();
    AddItem(u"PR"_s, 121.0);
    TFTable& p = m_documents->taBankaP;
    p.Edit();
    p.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    p.FieldByName(u"TypDPH"_s)->SetValue(u"U22"_s);
    p.FieldByName(u"ZaklDPHz"_s)->SetValue(100.0);
    p.FieldByName(u"CastkaVlastni"_s)->SetValue(119.0);
    p.Post();
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 4, 1), QDate(2008, 4, 30)});
    test::ShownDiscrepancies shown;
    p.Edit();
    EXPECT_THROW(p.FieldByName(u"ZaklDPHz"_s)->SetValue(50.0), dataset::EAbort);
    EXPECT_THROW(p.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 4, 10)), dataset::EAbort);
    EXPECT_DOUBLE_EQ(p.FieldByName(u"ZaklDPHz"_s)->AsFloat(), 100.0);
    EXPECT_EQ(shown.shown.size(), 2);
    EXPECT_EQ(shown.shown.value(0),
              u"Nesrovnalosti - Položky bankovních výpisů: Nelze měnit údaje v uzavřeném "
              "období DPH. Zadejte povolené datum DPH nebo změňte zpracovávané období DPH "
              "1.4.2008 - 30.4.2008 v nastavení firmy)."_s);
    // Other fields stay free.
    EXPECT_NO_THROW(p.FieldByName(u"Text"_s)->SetValue(u"Jiný text"_s));
    p.Cancel();
}

// What the window offers for an item's field on request: the kind's name,
// VAT type, direction and column, the VAT of a base, the sum of the VAT
// data, the statement's rate and the paid designation as the pairing mark
// (an advance keeps its own).
TEST_P(BankStatements, ItemDefaultsComeFromTheKindAndTheVatData)
{
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s, u"Sloupec"_s, u"TypDPH"_s},
           {u"PRD"_s, u"Prodej s DPH"_s, u"P"_s, u"18"_s, u"U22"_s});
    m_ledger->taDruhy.Refresh();
    SetFirma({u"UcetZalohyPrijate"_s}, {u"324100"_s});
    NewStatement();
    TFTable& h = m_documents->taBanka;
    h.Edit();
    h.FieldByName(u"Kurz"_s)->SetValue(1.5);
    h.Post();
    TFTable& p = m_documents->taBankaP;
    p.Append();
    p.FieldByName(u"Druh"_s)->SetValue(u"PRD"_s);
    const auto offered = [&](const char* field) {
        return m_documents->GetBankaPDefaultValue(p.FieldByName(QString::fromLatin1(field)));
    };
    EXPECT_EQ(offered("Text").toString(), u"Prodej s DPH"_s);
    EXPECT_EQ(offered("SmerPlatby").toString(), u"P"_s);
    EXPECT_EQ(offered("Sloupec").toString(), u"18"_s);
    EXPECT_DOUBLE_EQ(offered("Kurz").toDouble(), 1.5);
    // Without a VAT date no VAT type; without a base the VAT as it is.
    p.FieldByName(u"DatumDPH"_s)->Clear();
    EXPECT_EQ(offered("TypDPH").toString(), QString());
    p.FieldByName(u"ZaklDPHz"_s)->SetValue(0.0);
    p.FieldByName(u"DPHz"_s)->SetValue(7.0);
    EXPECT_DOUBLE_EQ(offered("DPHz").toDouble(), 7.0);
    p.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    EXPECT_EQ(offered("TypDPH").toString(), u"U22"_s);
    p.FieldByName(u"ESazbaDPHz"_s)->SetValue(19.0);
    p.FieldByName(u"ESazbaDPHs"_s)->SetValue(9.0);
    p.FieldByName(u"ZaklDPHz"_s)->SetValue(1000.0);
    p.FieldByName(u"ZaklDPHs"_s)->SetValue(100.0);
    EXPECT_DOUBLE_EQ(offered("DPHz").toDouble(), 190.0);
    EXPECT_DOUBLE_EQ(offered("DPHs").toDouble(), 9.0);
    p.FieldByName(u"DPHz"_s)->SetValue(190.0);
    p.FieldByName(u"DPHs"_s)->SetValue(9.0);
    p.FieldByName(u"BezDane"_s)->SetValue(0.5);
    EXPECT_DOUBLE_EQ(offered("CastkaVlastni").toDouble(), 1299.5);
    // The pairing mark: the paid designation, unless an account is the
    // received advances' (its synthetic part).
    p.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
    p.FieldByName(u"ParZnak"_s)->SetValue(u"Z7"_s);
    p.FieldByName(u"UcetMD"_s)->SetValue(u"221000"_s);
    p.FieldByName(u"UcetD"_s)->SetValue(u"311001"_s);
    EXPECT_EQ(offered("ParZnak").toString(), u"FV1"_s);
    p.FieldByName(u"UcetD"_s)->SetValue(u"324000"_s);
    EXPECT_EQ(offered("ParZnak").toString(), u"Z7"_s);
    EXPECT_EQ(offered("Poznamka").toString(), p.FieldByName(u"Poznamka"_s)->AsString());
    p.Cancel();
}

// A new rate of a statement kept in a foreign currency converts every item
// that has no rate of its own again and posts it again; an item with its
// own rate keeps its amount.
TEST_P(BankStatements, StatementRateConvertsAndPostsItsItemsAgain)
{
    const auto [own, statements] = ForeignStatement();
    TFTable& h = m_documents->taBanka;
    ASSERT_DOUBLE_EQ(h.FieldByName(u"Kurz"_s)->AsFloat(), 26.5);
    const auto vlastni = [this](int klic) { return ItemVlastni(klic); };
    EXPECT_DOUBLE_EQ(vlastni(own), 300.0);
    EXPECT_DOUBLE_EQ(vlastni(statements), 2650.0);
    const QString cislo = h.FieldByName(u"DoklCislo"_s)->AsString();
    EXPECT_EQ(StatementLines(u"BE"_s, cislo),
              (QStringList{u"0.0 BE1 221000/604000 300.00"_s, u"1.0 BE1 221000/604000 2650.00"_s}));
    h.Edit();
    h.FieldByName(u"Kurz"_s)->SetValue(25.0);
    h.Post();
    EXPECT_DOUBLE_EQ(vlastni(own), 300.0);
    EXPECT_DOUBLE_EQ(vlastni(statements), 2500.0);
    EXPECT_EQ(StatementLines(u"BE"_s, cislo),
              (QStringList{u"0.0 BE1 221000/604000 300.00"_s, u"1.0 BE1 221000/604000 2500.00"_s}));
    // The statement's totals are kept in its currency.
    EXPECT_DOUBLE_EQ(Header(u"CelkemKredit"_s), 110.0);
}

// "Přepočítat kurz a částky": every item of a statement in a foreign
// currency takes the statement's rate (also one that had its own) and its
// home amount is converted and posted again. A statement in the home
// currency, a user without the right to change statements and an item
// being edited are refused; an item the rules refuse leaves every item of
// the statement as it was.
TEST_P(BankStatements, RateAndAmountsAreRecalculatedForTheWholeStatement)
{
    const auto [own, statements] = ForeignStatement();
    const QString headers = db::quoteIdentifier(m_shared->requireTable(u"CBANKA.DB"_s));
    TFTable& h = m_documents->taBanka;
    TFTable& p = m_documents->taBankaP;
    const auto vlastni = [this](int klic) { return ItemVlastni(klic); };
    const QString cislo = h.FieldByName(u"DoklCislo"_s)->AsString();
    // The rate stored without the items following it, as an import or
    // another station leaves it.
    const auto storeRate = [&](double kurz) {
        Execute(u"update %1 set \"Kurz\" = ? where \"DoklRada\" = 'BE'"_s.arg(headers), {kurz});
        h.Refresh();
        p.Refresh();
    };
    storeRate(25.0);
    QString error;
    ASSERT_TRUE(m_documents->RecalcBankaRateAndAmounts(error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(vlastni(own), 250.0);
    EXPECT_DOUBLE_EQ(vlastni(statements), 2500.0);
    EXPECT_DOUBLE_EQ(p.FieldByName(u"Kurz"_s)->AsFloat(), 25.0);
    const QStringList posted{u"0.0 BE1 221000/604000 250.00"_s, u"1.0 BE1 221000/604000 2500.00"_s};
    EXPECT_EQ(StatementLines(u"BE"_s, cislo), posted);
    EXPECT_DOUBLE_EQ(Header(u"CelkemKredit"_s), 110.0);

    storeRate(20.0);
    struct TRefusal {
        const char* Name;
        std::function<void()> Before, After;
        QString Text;
    };
    const auto setBankRight = [&](bool granted) {
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int right : {data::RightFull, data::RightEditAll, data::RightEditOwn})
                data::CurrentUser->SetRight(firmaId, 1020, granted, right);
    };
    const QString unsaved = u"Výpis nebo jeho položka se právě upravuje. Uložte nejprve rozpracovaný záznam."_s;
    for (const TRefusal& c : {
             TRefusal{"no statement", [&] { ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BU"_s)); },
                      [&] { ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BE"_s)); },
                      u"Není vybrán žádný bankovní výpis."_s},
             TRefusal{"no right", [&] { setBankRight(false); }, [&] { setBankRight(true); },
                      u"Nemáte přístupové oprávnění"_s},
             TRefusal{"item edited", [&] { p.Edit(); }, [&] { p.Cancel(); }, unsaved},
         }) {
        SCOPED_TRACE(c.Name);
        c.Before();
        EXPECT_FALSE(m_documents->RecalcBankaRateAndAmounts(error));
        EXPECT_TRUE(error.startsWith(c.Text)) << error.toStdString();
        c.After();
        EXPECT_EQ(StatementLines(u"BE"_s, cislo), posted);
    }
    // A home-currency statement.
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BU"_s));
    NewStatement();
    EXPECT_FALSE(m_documents->RecalcBankaRateAndAmounts(error));
    EXPECT_EQ(error, u"Výpis je veden v domácí měně, kurz ani částky není třeba přepočítat."_s);
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BE"_s));
    // The last item has a kind the rules refuse: the items before it stay
    // as they were, with their journal lines.
    Insert(u"CBANKAP.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Druh"_s, u"Text"_s, u"SmerPlatby"_s, u"Castka"_s,
            u"CastkaVlastni"_s, u"KdyUcPripad"_s, u"ZpusobUctovani"_s, u"Uctovano"_s},
           {u"BE"_s, cislo, 999, u"XX"_s, u"Chybná"_s, u"P"_s, 1.0, 25.0, QDate(2008, 3, 10), u"N"_s, u"N"_s});
    p.Refresh();
    EXPECT_FALSE(m_documents->RecalcBankaRateAndAmounts(error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(p.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(vlastni(own), 250.0);
    EXPECT_DOUBLE_EQ(vlastni(statements), 2500.0);
    EXPECT_DOUBLE_EQ(vlastni(999), 25.0);
    EXPECT_EQ(StatementLines(u"BE"_s, cislo), posted);
}

// "Zaktualizovat BÚ v adresáři": the item's account and bank code go into
// its partner's address-book record after a question naming both; an item
// without a partner or an account, a partner missing from the address book
// and a user without the right to change the address book are refused.
TEST_P(BankStatements, PartnerAccountGoesIntoTheAddressBook)
{
    const auto setAddressRight = [&](bool granted) {
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int right : {data::RightFull, data::RightEditAll})
                data::CurrentUser->SetRight(firmaId, data::EntityAdresar, granted, right);
    };
    setAddressRight(true);
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s});
    m_ledger->taAdresy.Refresh();
    NewStatement();
    AddItem(u"PR"_s, 100.0);
    TFTable& p = m_documents->taBankaP;
    const auto stored = [&] {
        return Scalar(
                   u"select coalesce(\"BaUcet\", '') || '/' || coalesce(\"KodBanky\", '') from %1 where "
                   "\"Firma\" = 'ALFA'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"LADRESY.DB"_s))))
            .toString();
    };
    struct TCase {
        const char* Name;
        QString Firma, BaUcet;
        bool Right;
        QString Refusal;
    };
    const QString account = u"35-123457"_s;
    for (const TCase& c : {
             TCase{"no partner",
                   {},
                   account,
                   true,
                   u"Položka výpisu nemá vyplněnou firmu, bankovní účet nelze zapsat do adresáře."_s},
             TCase{"no account",
                   u"ALFA"_s,
                   {},
                   true,
                   u"Položka výpisu nemá vyplněný bankovní účet, do adresáře není co zapsat."_s},
             TCase{"unknown partner", u"BETA"_s, account, true, u"Firma BETA není v adresáři."_s},
             TCase{"no right", u"ALFA"_s, account, false,
                   data::TBoUser::RefusalText(data::RightEditAll, data::EntityAdresar)},
         }) {
        SCOPED_TRACE(c.Name);
        setAddressRight(c.Right);
        p.Edit();
        p.FieldByName(u"Firma"_s)->SetValue(c.Firma);
        p.FieldByName(u"BaUcet"_s)->SetValue(c.BaUcet);
        p.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
        TdmC::TAdresyAccount found;
        QString error;
        EXPECT_FALSE(m_documents->BankaPAccountForAdresy(found, error));
        EXPECT_EQ(error, c.Refusal);
        p.Cancel();
        if (!c.Right) {
            // Refused on the store as well.
            EXPECT_FALSE(m_documents->StoreAdresyAccount({u"ALFA"_s, account, u"0100"_s}, error));
            EXPECT_EQ(error, c.Refusal);
        }
        setAddressRight(true);
        EXPECT_EQ(stored(), u"/"_s);
    }
    p.Edit();
    p.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
    p.FieldByName(u"BaUcet"_s)->SetValue(account);
    p.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
    p.Post();
    TdmC::TAdresyAccount found;
    QString error;
    ASSERT_TRUE(m_documents->BankaPAccountForAdresy(found, error)) << error.toStdString();
    EXPECT_EQ(TdmC::AdresyAccountQuestion(found), u"Zapsat firmě ALFA do adresáře bankovní účet 35-123457/0100?"_s);
    ASSERT_TRUE(m_documents->StoreAdresyAccount(found, error)) << error.toStdString();
    EXPECT_EQ(stored(), u"35-123457/0100"_s);
}

// While a second station holds the header of a statement or of a cash
// document, no item of it is added, changed or deleted, the box names the
// holder and nothing is written; once it lets go the items are free again.
TEST_P(BankStatements, SecondStationHoldsTheHeader)
{
    NewStatement();
    AddItem(u"PR"_s, 1000.0);
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"PK"_s));
    TFTable& cash = m_documents->taPokladna;
    NewDocument(u"PR"_s, 0.0, u"S"_s);
    cash.Post();
    TFTable& cashItems = m_documents->taPokladnaSD;
    cashItems.Append();
    cashItems.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    cashItems.FieldByName(u"CastkaVlastni"_s)->SetValue(500.0);
    cashItems.Post();

    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    const QString refused =
        u"Nelze uzamknout hlavičku dokladu. Záznam je blokován uživatelem Svoboda. Položky "
        "můžete editovat až bude doklad uvolněn."_s;
    struct Case {
        const char* name;
        TFTable* header;
        TFTable* items;
        const char* table;
        const char* total;  // the header's total of its items
        const char* rada;
    };
    const Case cases[] = {{"banka", &m_documents->taBanka, &m_documents->taBankaP, "CBANKA.DB", "CelkemKredit", "BU"},
                          {"pokladna", &cash, &cashItems, "CPOKL.DB", "CastkaVlastni", "PK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, QString::fromLatin1(c.rada)));
        ASSERT_FALSE(c.header->IsEmpty());
        c.items->First();
        c.header->SetRecordLocks(&mine);
        theirs.acquire(m_shared->requireTable(QString::fromLatin1(c.table)), c.header->CurrentRecordKey());
        const QStringList before = test::Derived(*m_shared);
        const int items = c.items->RecordCount();
        const std::function<void()> changes[] = {[&] { c.items->Append(); }, [&] { c.items->Edit(); },
                                                 [&] { c.items->Delete(); }};
        for (const auto& change : changes) {
            m_answers.texts.clear();
            EXPECT_EQ(test::RefusalOf(change), (QStringList{kRefusalHeaderLocked, refused}));
            EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u"\n"_s).toStdString();
            EXPECT_EQ(c.items->State(), dataset::TDataSetState::dsBrowse);
        }
        EXPECT_EQ(test::Derived(*m_shared), before);
        EXPECT_EQ(c.items->RecordCount(), items);
        theirs.releaseAll();
        c.items->Edit();
        c.items->FieldByName(u"CastkaVlastni"_s)->SetValue(700.0);
        c.items->Post();
        EXPECT_DOUBLE_EQ(c.header->FieldByName(QString::fromLatin1(c.total))->AsFloat(), 700.0);
        c.header->SetRecordLocks(nullptr);
    }
}

// A document whose item another station is editing is not deleted with its
// items: the statement, the internal document and the payment order alike.
TEST_P(BankStatements, HeaderDeleteRefusedWhileAnItemIsEditedElsewhere)
{
    AddAgendaSeries();
    NewStatement();
    AddItem(u"PR"_s, 1000.0);
    ASSERT_NO_FATAL_FAILURE(StoreInternalDocumentAndOrder());
    TFTable& intDokl = m_documents->taIntDokl;
    TFTable& intItems = m_documents->taIntDoklSD;
    TFTable& order = m_documents->taPrevPrik;
    TFTable& orderItems = m_documents->taPrevPrikP;

    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    struct Case {
        const char* name;
        TFTable* header;
        TFTable* items;
        const char* rada;
        const char* headers;
        const char* itemsTable;
    };
    const Case cases[] = {
        {"bankovní výpis", &m_documents->taBanka, &m_documents->taBankaP, "BU", "CBANKA.DB", "CBANKAP.DB"},
        {"interní doklad", &intDokl, &intItems, "ID", "CINTDOKL.DB", "CINTDOKLSD.DB"},
        {"příkaz k úhradě", &order, &orderItems, "PP", "CPREPR.DB", "CPREPRP.DB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, QString::fromLatin1(c.rada)));
        ASSERT_FALSE(c.header->IsEmpty());
        c.items->First();
        ASSERT_FALSE(c.items->IsEmpty());
        c.header->SetRecordLocks(&mine);
        c.items->SetRecordLocks(&mine);
        const QString itemsTable = m_shared->requireTable(QString::fromLatin1(c.itemsTable));
        theirs.acquire(itemsTable, c.items->CurrentRecordKey());
        const QStringList before = test::Derived(*m_shared);
        try {
            c.header->Delete();
            ADD_FAILURE() << "deleted while another station edits an item";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), kRefusalItemsLocked);
            EXPECT_EQ(e.Refusal().Message(),
                      u"Chyba při mazání položek (Záznam uzamčen uživatelem Svoboda (stanice ST2).). \rOtevřte "
                      "záložku Položky a zrušte nejprve všechny položky dokladu."_s);
        }
        EXPECT_EQ(Rows(QString::fromLatin1(c.headers)), 1);
        EXPECT_EQ(Rows(QString::fromLatin1(c.itemsTable)), 1);
        EXPECT_EQ(test::Derived(*m_shared), before);
        // Their edit over, the document goes with its items, and no item
        // is left locked by the delete.
        theirs.releaseAll();
        c.header->Delete();
        EXPECT_EQ(Rows(QString::fromLatin1(c.headers)), 0);
        EXPECT_EQ(Rows(QString::fromLatin1(c.itemsTable)), 0);
        EXPECT_TRUE(mine.locks().empty());
        c.header->SetRecordLocks(nullptr);
        c.items->SetRecordLocks(nullptr);
    }
    intDokl.SetMasterSource(nullptr);
    order.SetMasterSource(nullptr);
}

// A value typed into a document's field is checked on its own as it is
// typed: a bad one is refused with the discrepancy list under the agenda's
// caption and the field keeps its value; a good one is taken.
TEST_P(BankStatements, TypedValuesAreCheckedFieldByField)
{
    AddAgendaSeries();
    NewStatement();
    ASSERT_NO_FATAL_FAILURE(StoreInternalDocumentAndOrder());
    const QString nonDigit = u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s;
    const QString statements = u"Bankovní výpisy"_s, internal = u"Interní doklady"_s, orders = u"Příkazy k úhradě"_s;
    struct Case {
        const char* name;
        TFTable* table;
        const char* rada;
        const char* field;
        QString bad;
        QString caption;
        QString message;
        QString good;
    };
    const Case cases[] = {
        {"statement, series of another agenda", &m_documents->taBanka, "BU", "Doklad", u"ID5"_s, statements,
         u"L003 Chybná řada dokladů, můžete použít pouze řadu odpovídající zpracovávané agendě. Agenda je určena v "
         "seznamu dokladových řad."_s,
         u"BU1"_s},
        {"statement, no number", &m_documents->taBanka, "BU", "Doklad", u"BV"_s, statements,
         u"L002 Nezadané číslo dokladu, opravte označení dokladu (musí obsahovat řadu dokladu a číslo, např. "
         "p0001)."_s,
         u"BU1"_s},
        {"internal document", &m_documents->taIntDokl, "ID", "VarSym", u"12a"_s, internal, nonDigit, u"12"_s},
        {"internal document item", &m_documents->taIntDoklSD, "ID", "VarSym", u"7b"_s, internal, nonDigit, u"7"_s},
        {"payment order", &m_documents->taPrevPrik, "PP", "KonSym", u"03a8"_s, orders, nonDigit, u"0558"_s},
        {"payment order item", &m_documents->taPrevPrikP, "PP", "VarSym", u"2008x"_s, orders, nonDigit, u"2008002"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, QString::fromLatin1(c.rada)));
        TFTable& t = *c.table;
        ASSERT_FALSE(t.IsEmpty());
        dataset::TField* field = t.FieldByName(QString::fromLatin1(c.field));
        t.Edit();
        const QVariant kept = field->Value();
        {
            test::ShownDiscrepancies list;
            EXPECT_THROW(field->SetValue(c.bad), dataset::EAbort);
            EXPECT_EQ(list.shown, QStringList{u"Nesrovnalosti - "_s + c.caption + u": "_s + c.message});
        }
        EXPECT_EQ(field->Value(), kept);
        {
            test::ShownDiscrepancies list;
            EXPECT_NO_THROW(field->SetValue(c.good));
            EXPECT_TRUE(list.shown.isEmpty()) << list.shown.join(u'\n').toStdString();
        }
        EXPECT_EQ(field->AsString(), c.good);
        t.Cancel();
    }
    m_documents->taIntDokl.SetMasterSource(nullptr);
    m_documents->taPrevPrik.SetMasterSource(nullptr);
}

// The batch form of the items against their one-by-one store: the same
// items, filled through the same field rules with the questions off (as an
// import fills them), are stored one by one by Post into one statement and
// by the batch form into another. Both give the same item rows, journal
// lines, header totals, and the same moves of the paid amounts, series
// totals and turnovers, and the same payment dates.
class BankItemsBatch : public BankStatements {
protected:
    void SetUp() override
    {
        BankStatements::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddAgendaSeries();
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
               {u"U19"_s, u"U"_s, u"343300"_s, u"343300"_s});
        m_ledger->taSDph.Refresh();
    }
    struct Item {
        const char* druh;
        const char* varSym;
        double castka;
        const char* mode;
        const char* menaCizi = "";
        double castkaCizi = 0.0;
        bool vat = false;
    };
    // Fills a new item in the order of the statement import.
    void Fill(const Item& item)
    {
        TFTable& p = m_documents->taBankaP;
        p.Append();
        p.FieldByName(u"Druh"_s)->SetValue(QString::fromLatin1(item.druh));
        p.FieldByName(u"CastkaVlastni"_s)->SetValue(item.castka);
        if (*item.varSym)
            p.FieldByName(u"VarSym"_s)->SetValue(QString::fromLatin1(item.varSym));
        if (*item.menaCizi) {
            p.FieldByName(u"MenaCizi"_s)->SetValue(QString::fromLatin1(item.menaCizi));
            p.FieldByName(u"CastkaCizi"_s)->SetValue(item.castkaCizi);
        }
        if (item.vat) {
            p.FieldByName(u"DatumDPH"_s)->SetAsDate(QDate(2008, 3, 10));
            p.FieldByName(u"ZpracovatDPH"_s)->SetValue(true);
            p.FieldByName(u"TypDPH"_s)->SetValue(u"U19"_s);
            p.FieldByName(u"ZaklDPHz"_s)->SetValue(1000.0);
            p.FieldByName(u"DPHz"_s)->SetValue(190.0);
        }
        if (p.FieldByName(u"Text"_s)->AsString().isEmpty())
            p.FieldByName(u"Text"_s)->SetValue(u"Platba"_s);
        p.FieldByName(u"ZpusobUctovani"_s)->SetValue(QString::fromLatin1(item.mode));
    }
    // The rows of a statement's items or journal lines in key order, each
    // column but the statement's number, the key (the journal's relative
    // to the statement's first), the designation and the stamps.
    QStringList RowsOf(const QString& table, const QString& cislo)
    {
        QStringList out;
        db::Statement st = m_shared->prepare(
            u"select * from %1 where \"DoklRada\" = ? and \"DoklCislo\" = ? order by "
            "\"Klic\""_s.arg(db::quoteIdentifier(m_shared->requireTable(table))) +
            (table == u"CDENIK.DB"_s ? u", \"Poradi\""_s : QString()));
        st.bind(1, u"BU"_s);
        st.bind(2, cislo);
        std::int64_t first = -1;
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QString name = st.columnName(i).toLower();
                if (name == u"klic"_s) {
                    if (first < 0)
                        first = st.int64(i);
                    row << u"klic=%1"_s.arg(st.int64(i) - first);
                    continue;
                }
                if (name == u"doklcislo"_s || name == u"doklad"_s || name == u"zmeneno"_s || name == u"rowid"_s)
                    continue;
                row << name + u'=' + st.value(i).toString();
            }
            out << row.join(u' ');
        }
        return out;
    }
    // The derived values by name (test::Derived's rows): amounts in
    // hundredths, dates and states as texts; the statements' own rows left
    // out (each run has its statement).
    static QMap<QString, QString> Values(const QStringList& derived)
    {
        QMap<QString, QString> out;
        for (const QString& row : derived) {
            const QStringList parts = row.split(u' ');
            if (parts.value(0) == u"CBANKA.DB"_s)
                continue;
            QString key = parts.value(0);
            for (const QString& part : parts.mid(1)) {
                const QString name = part.section(u'=', 0, 0);
                if (name == u"Rada"_s || name.startsWith(u"Dokl"_s) || name == u"Ucet"_s || name == u"Druh"_s ||
                    name == u"Sloupec"_s)
                    key += u' ' + part;
                else
                    out[key + u' ' + name] = part.section(u'=', 1);
            }
        }
        return out;
    }
    // What moved from Before to After: amounts by their difference, other
    // values where they changed.
    static QStringList Moves(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
    {
        QStringList out;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const QString old = before.value(it.key());
            const bool amount =
                !it.key().section(u' ', -1).startsWith(u"Datum"_s) && !it.key().section(u' ', -1).startsWith(u"Stav"_s);
            if (amount) {
                const qint64 d = it.value().toLongLong() - old.toLongLong();
                if (d != 0)
                    out << it.key() + u" += "_s + QString::number(d);
            }
        }
        return out;
    }
    QMap<QString, QString> Now() { return Values(test::Derived(*m_shared)); }
    QString StatementTotals(const QString& cislo)
    {
        QStringList out;
        for (const QString& field : {u"PocetPolozek"_s, u"CelkemKredit"_s, u"CelkemDebet"_s, u"ZaznamPS"_s})
            out << Scalar(u"select %1 from %2 where \"DoklRada\" = 'BU' and \"DoklCislo\" = ?"_s.arg(
                              db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"CBANKA.DB"_s))),
                          {cislo})
                       .toString();
        return out.join(u' ');
    }
    // Stores the items one by one by Post into a new statement (each item
    // its own save, the statement recounted by each) and by the batch form
    // into another (one unit, the statement recounted once), and expects the
    // same item rows, journal lines, statement totals, moves of the paid
    // amounts, series totals and turnovers, and payment dates. Answers the
    // moves of the one-by-one store; m_postDates holds its payment dates.
    template <size_t N>
    QStringList StoredBothWays(const Item (&items)[N], bool readAhead = false)
    {
        TdmC& m = *m_documents;
        TdmC::TQuietScope quiet(m);
        const QMap<QString, QString> start = Now();
        NewStatement();
        const QString cisloPost = m.taBanka.FieldByName(u"DoklCislo"_s)->AsString();
        for (const Item& item : items) {
            Fill(item);
            m.taBankaP.Post();
        }
        const QMap<QString, QString> afterPost = Now();
        QString cisloBatch;
        {
            TdmC::TJournalUnit unit(m);
            NewStatement();
            cisloBatch = m.taBanka.FieldByName(u"DoklCislo"_s)->AsString();
            TdmC::TBankItemsBatch batch(m);
            if (readAhead) {
                QStringList symbols;
                for (const Item& item : items)
                    symbols << QString::fromLatin1(item.varSym);
                batch.LookAhead(symbols);
            }
            for (const Item& item : items) {
                Fill(item);
                batch.Store();
                EXPECT_EQ(m.taBankaP.State(), dataset::TDataSetState::dsBrowse);
            }
            m.RecalcBankaFromItems();
            unit.Commit();
        }
        const QMap<QString, QString> afterBatch = Now();
        EXPECT_EQ(m.taBankaP.RecordCount(), int(N));

        const QStringList itemsPost = RowsOf(u"CBANKAP.DB"_s, cisloPost);
        EXPECT_EQ(itemsPost.size(), int(N));
        EXPECT_EQ(RowsOf(u"CBANKAP.DB"_s, cisloBatch), itemsPost);
        const QStringList linesPost = RowsOf(u"CDENIK.DB"_s, cisloPost);
        EXPECT_GE(linesPost.size(), int(N) - 1);
        EXPECT_EQ(RowsOf(u"CDENIK.DB"_s, cisloBatch), linesPost);
        EXPECT_EQ(StatementTotals(cisloBatch), StatementTotals(cisloPost));
        const QStringList moved = Moves(start, afterPost);
        EXPECT_EQ(Moves(afterPost, afterBatch), moved);
        // The payment dates: set by each store, and by the batch's recount.
        m_postDates.clear();
        for (auto it = afterPost.cbegin(); it != afterPost.cend(); ++it) {
            if (it.key().section(u' ', -1).startsWith(u"Datum"_s)) {
                EXPECT_EQ(afterBatch.value(it.key()), it.value()) << it.key().toStdString();
                m_postDates.insert(it.key(), it.value());
            }
        }
        EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
        return moved;
    }
    // An open receivable FV<cislo> of 1,210 with the symbol.
    void InsertReceivable(const QString& cislo, const QString& varSym)
    {
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s,
                u"VarSym"_s, u"Text"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s, u"Zalohy"_s,
                u"ZalohyVlastni"_s, u"Mena"_s, u"Druh"_s, u"StavUhrad"_s},
               {u"FV"_s, cislo, u"FV"_s + cislo, u"PZ"_s, u"P"_s, u"F"_s, varSym, u"Prodej"_s, 1210.0, 1210.0, 0.0, 0.0,
                0.0, 0.0, u"CZK"_s, u"PR"_s, u"N"_s});
    }
    QMap<QString, QString> m_postDates;
};

TEST_P(BankItemsBatch, StoresAsPostDoes)
{
    const Item items[] = {
        {"PR", "2008001", 600.0, "A"},                 // pays FV1 by its symbol
        {"PR", "", 100.0, "N"},                        // pays nothing, posted later
        {"VY", "2008002", 200.0, "A"},                 // an expense paying FP1
        {"VY", "", 50.0, "A"},                         // an expense of its own
        {"PR", "2008003", 2500.0, "A", "EUR", 100.0},  // a receivable in euros
        {"PR", "7777777", 70.0, "A"},                  // a symbol no document carries
        {"PR", "", 1190.0, "A", "", 0.0, true},        // with VAT
        {"PR", "2008001", 10.0, "A"},                  // FV1 again in the same statement
    };
    const QStringList moved = StoredBothWays(items);
    EXPECT_TRUE(moved.contains(u"CPZ.DB DoklSRada=FV DoklSCislo=1 Uhrazeno += 61000"_s))
        << moved.join(u'\n').toStdString();
    EXPECT_TRUE(moved.contains(u"CPZ.DB DoklSRada=FP DoklSCislo=1 UhrazVlastni += 20000"_s));
    EXPECT_EQ(m_postDates.value(u"CPZ.DB DoklSRada=FV DoklSCislo=1 DatumPoslUhrady"_s), u"2008-03-10"_s);
}

// The documents of the items' symbols read ahead for the whole batch: the
// items store as Post stores them, the one paying FV1 a second time with
// the amounts its first payment moved, the symbol two documents carry
// paying neither.
TEST_P(BankItemsBatch, StoresAsPostDoesWithSymbolsReadAhead)
{
    InsertReceivable(u"3"_s, u"2008777"_s);
    InsertReceivable(u"4"_s, u"2008777"_s);
    const Item items[] = {
        {"PR", "2008001", 600.0, "A"}, {"PR", "2008777", 300.0, "A"},  // carried by FV3 and FV4
        {"VY", "2008002", 200.0, "A"}, {"PR", "2008003", 2500.0, "A", "EUR", 100.0},
        {"PR", "7777777", 70.0, "A"},  {"PR", "", 100.0, "N"},
        {"PR", "2008001", 10.0, "A"},
    };
    const QStringList moved = StoredBothWays(items, true);
    EXPECT_TRUE(moved.contains(u"CPZ.DB DoklSRada=FV DoklSCislo=1 Uhrazeno += 61000"_s))
        << moved.join(u'\n').toStdString();
    EXPECT_TRUE(moved.contains(u"CPZ.DB DoklSRada=FP DoklSCislo=1 UhrazVlastni += 20000"_s));
    for (const QString& cislo : {u"3"_s, u"4"_s})
        EXPECT_DOUBLE_EQ(Paid(cislo, u"Uhrazeno"_s), 0.0);
}

// What an item's fill finds by a symbol read ahead is what its own read
// finds: the count and the one document's row (its CPZZ row with it),
// for a symbol of one document, of two, of none, in other letter case,
// and one not read ahead. A document an item paid is read again with its
// new amounts by the next item paying it.
TEST_P(BankItemsBatch, SymbolsReadAheadFindWhatTheItemReads)
{
    InsertReceivable(u"3"_s, u"2008777"_s);
    InsertReceivable(u"4"_s, u"2008777"_s);
    InsertReceivable(u"5"_s, u"55AB"_s);
    Insert(u"CPZZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Mena"_s},
           {u"FV"_s, u"5"_s, u"V"_s, u"EUR"_s});
    TdmC& m = *m_documents;
    TdmC::TQuietScope quiet(m);
    NewStatement();
    const QStringList symbols{u"2008001"_s, u"2008777"_s, u"7777777"_s, u"55AB"_s, u"55ab"_s, u"2008002"_s};
    // Each symbol as count, designation and the row's values the fill uses.
    const auto found = [&m](const QString& symbol) {
        QString dokladS;
        const int count = m.CountPZByVarSym(symbol, dokladS);
        QString out = u"%1 %2"_s.arg(count).arg(dokladS);
        if (count == 1) {
            const TdmC::TPaidRow row = m.PaidRow(dokladS.left(2), dokladS.mid(2));
            out += u" %1 %2 %3 %4 %5 %6 %7 %8"_s.arg(row.Found)
                       .arg(row.SmerPlatby, row.Mena)
                       .arg(row.Celkem)
                       .arg(row.Uhrazeno)
                       .arg(row.PzzKnown)
                       .arg(row.PzzFound)
                       .arg(row.PzzSmerPlatby + row.PzzMena);
        }
        return out;
    };
    QStringList itemRead, readAhead;
    {
        TdmC::TJournalUnit unit(m);
        TdmC::TBankItemsBatch batch(m);
        for (const QString& symbol : symbols)
            itemRead << found(symbol);
    }
    {
        TdmC::TJournalUnit unit(m);
        TdmC::TBankItemsBatch batch(m);
        batch.LookAhead(symbols.mid(0, 5));
        for (const QString& symbol : symbols)
            readAhead << found(symbol);
        EXPECT_EQ(readAhead, itemRead);
        EXPECT_TRUE(itemRead.first().startsWith(u"1 FV1 1 P CZK 1210 0"_s)) << itemRead.first().toStdString();
        EXPECT_TRUE(itemRead.at(1).startsWith(u"2 "_s)) << itemRead.at(1).toStdString();
        EXPECT_TRUE(itemRead.at(2).startsWith(u"0 "_s)) << itemRead.at(2).toStdString();
        // FV1 paid by an item: the next one paying it reads its new amounts.
        Fill({"PR", "2008001", 600.0, "A"});
        batch.Store();
        Fill({"PR", "2008001", 10.0, "A"});
        EXPECT_DOUBLE_EQ(m.PaidRow(u"FV"_s, u"1"_s).Uhrazeno, 600.0);
        batch.Store();
        m.RecalcBankaFromItems();
        unit.Commit();
    }
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 610.0);
}

// Nothing is asked inside the batch's unit: an item with errors refuses the
// batch with them, no list is shown and nothing of the batch is stored.
TEST_P(BankItemsBatch, ItemWithErrorsRefusesTheBatchWithoutAList)
{
    TdmC& m = *m_documents;
    ASSERT_TRUE(m.Interactive);
    NewStatement();
    const int before = Rows(u"CBANKAP.DB"_s);
    test::ShownDiscrepancies shown;
    m_answers.texts.clear();
    QStringList refusal;
    {
        TdmC::TJournalUnit unit(m);
        TdmC::TBankItemsBatch batch(m);
        Fill({"", "", 600.0, "A"});
        refusal = test::RefusalOf([&] { batch.Store(); });
        m.taBankaP.Cancel();
    }
    EXPECT_EQ(refusal.value(0), kRefusalDiscrepancies);
    EXPECT_EQ(refusal.value(1),
              u"Nezadaná hodnota údaje Druh.\r\nChybný směr platby  (seznam možných hodnot zobrazíte "
              "klávesou F12).\r\nNezadaná hodnota údaje UcetMD.\r\nNezadaná hodnota údaje UcetD."_s);
    EXPECT_TRUE(shown.shown.isEmpty()) << shown.shown.join(u'\n').toStdString();
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), before);
}

// An item edited inside the batch is saved by Post, which moves its paid
// document's amounts: a symbol read ahead before it is read again by the
// next item's fill, which sees the moved amounts.
TEST_P(BankItemsBatch, EditedItemDropsSymbolsReadAhead)
{
    TdmC& m = *m_documents;
    TdmC::TQuietScope quiet(m);
    NewStatement();
    TdmC::TJournalUnit unit(m);
    TdmC::TBankItemsBatch batch(m);
    Fill({"PR", "2008001", 600.0, "A"});
    batch.Store();
    TFTable& p = m.taBankaP;
    p.Refresh();
    ASSERT_EQ(p.RecordCount(), 1);
    batch.LookAhead({u"2008001"_s});
    p.Edit();
    p.FieldByName(u"Castka"_s)->SetValue(700.0);
    p.FieldByName(u"CastkaVlastni"_s)->SetValue(700.0);
    batch.Store();
    ASSERT_EQ(p.State(), dataset::TDataSetState::dsBrowse);
    Fill({"PR", "2008001", 10.0, "A"});
    EXPECT_DOUBLE_EQ(m.PaidRow(u"FV"_s, u"1"_s).Uhrazeno, 700.0);
    p.Cancel();
    m.RecalcBankaFromItems();
    unit.Commit();
}

// The direction and currency of a paid document come from its CPZZ row
// where it has one, before its own row's: FV1's row says it is paid by
// expenses, FP1's that it is kept in euros. The batch reads the CPZZ row
// with the document it finds by the symbol and stores as Post does: the
// receipt paying FV1 takes from its paid amounts, the crown expense paying
// FP1 moves only its own-currency amount.
TEST_P(BankItemsBatch, PaidDocumentsCPZZRowGoesFirst)
{
    for (const auto& [rada, smer, mena] :
         {std::tuple{u"FV"_s, u"V"_s, u"CZK"_s}, std::tuple{u"FP"_s, u"V"_s, u"EUR"_s}})
        Insert(u"CPZZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Mena"_s}, {rada, u"1"_s, smer, mena});
    const Item items[] = {
        {"PR", "2008001", 600.0, "A"},
        {"VY", "2008002", 200.0, "A"},
    };
    const QStringList moved = StoredBothWays(items);
    for (const QString& move : {u"CPZ.DB DoklSRada=FV DoklSCislo=1 Uhrazeno += -60000"_s,
                                u"CPZ.DB DoklSRada=FV DoklSCislo=1 UhrazVlastni += -60000"_s,
                                u"CPZ.DB DoklSRada=FP DoklSCislo=1 UhrazVlastni += 20000"_s})
        EXPECT_TRUE(moved.contains(move)) << move.toStdString() << "\n" << moved.join(u'\n').toStdString();
    EXPECT_FALSE(moved.contains(u"CPZ.DB DoklSRada=FP DoklSCislo=1 Uhrazeno += 20000"_s));
}

// A receivable another station edits: the batch refuses its payment as the
// one-by-one store does (the holder's name, nothing asked), and stores
// nothing of it; the lock it takes for the update it gives back.
TEST_P(BankItemsBatch, ReceivableLockedByAnotherStation)
{
    TdmC& m = *m_documents;
    TdmC::TQuietScope quiet(m);
    NewStatement();
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    m.taPZ.SetRecordLocks(&mine);
    ASSERT_TRUE(m.taPZ.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"FV"_s, u"1"_s}));
    const QString pzTable = m_shared->requireTable(u"CPZ.DB"_s);
    const QString key = m.taPZ.CurrentRecordKey();
    theirs.acquire(pzTable, key);
    const QStringList before = test::Derived(*m_shared);
    QStringList refusedBy[2];
    for (int batchForm = 0; batchForm < 2; ++batchForm) {
        SCOPED_TRACE(batchForm ? "batch" : "post");
        m_answers.texts.clear();
        {
            TdmC::TJournalUnit unit(m);
            std::optional<TdmC::TBankItemsBatch> batch;
            if (batchForm)
                batch.emplace(m);
            Fill({"PR", "2008001", 600.0, "A"});
            try {
                batch ? batch->Store() : m.taBankaP.Post();
                ADD_FAILURE() << "the payment of a receivable another station holds was stored";
            } catch (const dataset::ERefused& e) {
                refusedBy[batchForm] = QStringList{e.Refusal().Code(), e.Refusal().Message()};
            }
            m.taBankaP.Cancel();
        }
        EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
        EXPECT_EQ(test::Derived(*m_shared), before);
    }
    EXPECT_EQ(refusedBy[0],
              (QStringList{dataset::kRefusalRecordLocked, u"Záznam uzamčen uživatelem Svoboda (stanice ST2)."_s}));
    EXPECT_EQ(refusedBy[1], refusedBy[0]);
    // Released by the other station, the batch pays it; its lock for the
    // update is given back at once, as a store of the row gives it back.
    theirs.releaseAll();
    {
        TdmC::TJournalUnit unit(m);
        TdmC::TBankItemsBatch batch(m);
        Fill({"PR", "2008001", 600.0, "A"});
        batch.Store();
        EXPECT_FALSE(mine.holds(pzTable, key));
        m.RecalcBankaFromItems();
        unit.Commit();
    }
    EXPECT_TRUE(theirs.tryAcquire(pzTable, key));
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 600.0);
    m.taPZ.SetRecordLocks(nullptr);
}

// A receivable no station held when the batch paid it is locked with the
// unit's others before the unit commits: a station that took it meanwhile
// (on a server, where the other station's lock goes in beside the open
// unit) refuses the commit with its user, and the unit stores nothing.
// Without it the commit takes and gives back the locks.
TEST_P(BankItemsBatch, ReceivableLockedBeforeTheCommit)
{
    TdmC& m = *m_documents;
    TdmC::TQuietScope quiet(m);
    NewStatement();
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    m.taPZ.SetRecordLocks(&mine);
    ASSERT_TRUE(m.taPZ.Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{u"FV"_s, u"1"_s}));
    const QString pzTable = m_shared->requireTable(u"CPZ.DB"_s);
    const QString key = m.taPZ.CurrentRecordKey();
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    const double paidBefore = Paid(u"1"_s, u"Uhrazeno"_s);
    if (m_shared->isServer()) {
        const QStringList before = test::Derived(*m_shared);
        bool refused = false;
        try {
            TdmC::TJournalUnit unit(m);
            TdmC::TBankItemsBatch batch(m);
            Fill({"PR", "2008001", 600.0, "A"});
            batch.Store();
            EXPECT_FALSE(mine.holds(pzTable, key));
            theirs.acquire(pzTable, key);
            m.RecalcBankaFromItems();
            unit.Commit();
        } catch (const dataset::ERefused& e) {
            refused = true;
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"Svoboda"_s)) << e.what();
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(test::Derived(*m_shared), before);
        EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), paidBefore);
        theirs.releaseAll();
    }
    {
        TdmC::TJournalUnit unit(m);
        TdmC::TBankItemsBatch batch(m);
        Fill({"PR", "2008001", 600.0, "A"});
        batch.Store();
        Fill({"PR", "2008001", 10.0, "A"});
        batch.Store();
        m.RecalcBankaFromItems();
        unit.Commit();
    }
    EXPECT_FALSE(mine.holds(pzTable, key));
    EXPECT_TRUE(theirs.tryAcquire(pzTable, key));
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), paidBefore + 610.0);
    m.taPZ.SetRecordLocks(nullptr);
}

PELORN_DATA_BOTH_ENGINES(BankItemsBatch);

PELORN_DATA_BOTH_ENGINES(BankStatements);

}  // namespace
}  // namespace pelorn::documents
