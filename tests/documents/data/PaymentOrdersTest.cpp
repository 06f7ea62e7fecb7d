/*
 * Drives payment orders through the data module's own tables, taPrevPrik for the order and
 * taPrevPrikP for its items, and compares totals, ordered amounts, messages and stored rows. The
 * fixture places the series list on PP and makes the order table its detail, so an appended order
 * belongs to PP. An order has to be posted before items are added, and AddItem works on whichever
 * order is current. Texts the module shows are collected in m_answers, so tests clear them just
 * before the step they judge.
 */
#include "documents/data/PaymentsTestSupport.h"

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// Payment orders of the series "PP".
class PaymentOrders : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        // A skip or fatal failure in the base only ends the base's own SetUp, so it has to be
        // asked for here before m_ledger and m_firma are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The 5 is the number the first order gets: ItemsAndTotals expects PP5.
        AddSeries(u"PP"_s, u"5"_s, u"PP"_s);
        m_ledger->taDoklRady.Refresh();
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1030, true, data::RightFull);
        // Leaves the series list standing on PP, which the master link set below hands to the
        // order table.
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"PP"_s));
        TFTable& h = m_documents->taPrevPrik;
        h.SetMasterFields(u"Rada"_s);
        h.SetMasterSource(&m_series);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that returned early, so the module may not exist. The
        // link is dropped before the base takes its objects down.
        if (m_documents)
            m_documents->taPrevPrik.SetMasterSource(nullptr);
        PaymentsTest::TearDown();
    }
    // Stores an order and leaves the table on it, so the AddItem calls that follow belong to it.
    // The series and number are not set here; they come from the series link and the module's
    // numbering.
    void NewOrder()
    {
        TFTable& h = m_documents->taPrevPrik;
        h.Append();
        h.FieldByName(u"Datum"_s)->SetValue(QDate::currentDate());
        h.FieldByName(u"DatumSpl"_s)->SetValue(NextWorkday(QDate::currentDate().addDays(3)));
        // Passes the modulo 11 check in both parts: 3*2 + 5*1 = 11 for the prefix, and 1*10 + 2*5
        // + 3*8 + 4*4 + 5*2 + 7*1 = 77 for the number.
        h.FieldByName(u"BaUcet"_s)->SetValue(u"35-123457"_s);
        h.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
        h.Post();
    }
    static QDate NextWorkday(QDate d)
    {
        // Qt counts Monday as 1, so 6 and 7 are the weekend: a Saturday moves two days, a Sunday
        // one, and a weekday stays.
        while (d.dayOfWeek() >= 6)
            d = d.addDays(1);
        return d;
    }
    void AddItem(const QString& dokladS, double castka, const QString& konSym)
    {
        TFTable& p = m_documents->taPrevPrikP;
        p.Append();
        // Named first because naming the paid document can fill the account, symbol and amount;
        // the values set afterwards then win.
        p.FieldByName(u"DokladS"_s)->SetValue(dokladS);
        p.FieldByName(u"BaUcet"_s)->SetValue(u"35-123457"_s);
        p.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
        p.FieldByName(u"VarSym"_s)->SetValue(u"2008002"_s);
        p.FieldByName(u"KonSym"_s)->SetValue(konSym);
        p.FieldByName(u"Castka"_s)->SetValue(castka);
        p.Post();
    }
    // The amount on order for document number 1 of the series, read from the paid document and not
    // from the order.
    double Ordered(const QString& rada) { return Paid(u"1"_s, u"UhrazenoPrevPrik"_s, rada); }
};

// Follows one order from its first item to its deletion; each step starts from the state the
// previous one left, so the steps can't be reordered.
TEST_P(PaymentOrders, ItemsAndTotals)
{
    TFTable& h = m_documents->taPrevPrik;
    TFTable& p = m_documents->taPrevPrikP;
    NewOrder();
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"PP5"_s);
    AddItem(u"FP1"_s, 200.0, u"0308"_s);
    AddItem(u"FP1"_s, 100.0, u"0308"_s);
    // The order shows the items' constant symbol as long as they agree.
    EXPECT_EQ(h.FieldByName(u"KonSym"_s)->AsString(), u"0308"_s);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"Celkem"_s)->AsFloat(), 300.0);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(Ordered(u"FP"_s), 300.0);
    EXPECT_EQ(PaidText(u"DatumPrevPrik"_s, u"FP"_s), h.FieldByName(u"DatumSpl"_s)->AsDate().toString(Qt::ISODate));
    // The document already has an order: the warning names it.
    m_answers.texts.clear();
    AddItem(u"FP1"_s, 50.0, u"0558"_s);
    EXPECT_TRUE(
        m_answers.texts.contains(u"Upozornění: na uhrazovaný doklad FP1 byl již vystaven příkaz k úhradě PP5."_s));
    // The third item brought 0558 beside 0308, so the order has no common symbol left to show.
    EXPECT_EQ(h.FieldByName(u"KonSym"_s)->AsString(), QString());

    // An item moved to another paid document moves its ordered amount.
    p.Edit();
    p.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
    p.Post();
    // The table still stands on the third item, so its 50 leaves FP1 (200 + 100 + 50 = 350, now
    // 300) and goes to FV1.
    EXPECT_DOUBLE_EQ(Ordered(u"FP"_s), 300.0);
    EXPECT_DOUBLE_EQ(Ordered(u"FV"_s), 50.0);

    // A rename cancelled leaves the items under the old number; stored, they move.
    h.Edit();
    h.FieldByName(u"Doklad"_s)->SetValue(u"PP7"_s);
    // While the edit lasts the items are shown where they stand.
    EXPECT_EQ(m_documents->PrevPrikItemsCislo(), u"5"_s);
    EXPECT_EQ(p.RecordCount(), 3);
    h.Cancel();
    EXPECT_EQ(p.RecordCount(), 3);
    // Counts the stored rows directly, because the linked item table shows only what the module
    // chooses to show.
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s, u"\"DoklCislo\" = '5'"_s), 3);
    h.Edit();
    h.FieldByName(u"Doklad"_s)->SetValue(u"PP7"_s);
    h.Post();
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s, u"\"DoklCislo\" = '7'"_s), 3);
    EXPECT_EQ(m_documents->PrevPrikItemsCislo(), u"7"_s);
    EXPECT_EQ(p.RecordCount(), 3);
    EXPECT_DOUBLE_EQ(Ordered(u"FP"_s), 300.0);

    // Deleting the items one by one ends at 0 and 0.
    p.Refresh();
    // Goes back to the first item each round, so the loop doesn't depend on where a delete leaves
    // the cursor.
    while (!p.IsEmpty()) {
        p.First();
        p.Delete();
    }
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 0);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"Celkem"_s)->AsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(Ordered(u"FP"_s), 0.0);
    EXPECT_DOUBLE_EQ(Ordered(u"FV"_s), 0.0);

    // The order's delete takes its items and their ordered amounts.
    AddItem(u"FP1"_s, 120.0, u"0308"_s);
    h.Delete();
    // Counted without a condition: no item of whatever number may remain.
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Ordered(u"FP"_s), 0.0);
}

// One order with one item and one with two make the link visible in the count: 2 or 1 when linked,
// 1 + 2 = 3 when not.
TEST_P(PaymentOrders, ItemsLinkAndUnlinkAsAPair)
{
    TFTable& h = m_documents->taPrevPrik;
    TFTable& p = m_documents->taPrevPrikP;
    NewOrder();
    AddItem(u"FP1"_s, 200.0, u"0308"_s);
    NewOrder();
    AddItem(u"FP1"_s, 100.0, u"0308"_s);
    AddItem(u"FP1"_s, 50.0, u"0308"_s);
    // Each answer tells whether the call changed the link, so a caller
    // gives back what it found.
    EXPECT_FALSE(m_documents->LinkPrevPrikItems());
    EXPECT_EQ(p.RecordCount(), 2);
    EXPECT_TRUE(m_documents->UnlinkPrevPrikItems());
    p.Refresh();
    EXPECT_EQ(p.RecordCount(), 3);
    EXPECT_FALSE(m_documents->UnlinkPrevPrikItems());
    EXPECT_EQ(p.RecordCount(), 3);
    EXPECT_TRUE(m_documents->LinkPrevPrikItems());
    p.Refresh();
    EXPECT_EQ(p.RecordCount(), 2);
    // Moving to the other order changes the items without a Refresh, so the restored link follows
    // the order again.
    h.First();
    EXPECT_EQ(p.RecordCount(), 1);
}

TEST_P(PaymentOrders, PaidDocumentTakesItsValues)
{
    // The selection of an order's item lists the partner's bank data.
    QList<bool> bankModes;
    TdmC::TPaidDocHooks hooks;
    // Stands in for the user's choice: returning true accepts the document, and takeAll asks for
    // all its values.
    hooks.SelectPZByDokladS = [&bankModes](const QString&, bool, bool bankMode, bool& takeAll) {
        bankModes << bankMode;
        takeAll = true;
        return true;
    };
    TdmC::SetPaidDocHooks(hooks);
    Execute(
        u"update %1 set \"TypDokladu\" = 'D', \"Celkem\" = -500, \"BaUcet\" = '19-2000145399', \"KodBanky\" = "
        "'0100' where \"DoklSRada\" = 'FP'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
        {});
    NewOrder();
    TFTable& p = m_documents->taPrevPrikP;
    // The values are the paid document's: the fields' own rules (the
    // partner's data from the address book, the checks of each value) stay
    // out of them; the store checks the item.
    QStringList ruled;
    for (const QString& name : {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"VarSym"_s, u"Castka"_s}) {
        dataset::TField* field = p.FieldByName(name);
        // The old handler is copied into the wrapper before the wrapper replaces it, so a call is
        // logged and then passed on to the original rule, if there was one.
        for (dataset::TFieldNotifyEvent* handler : {&field->OnValidate, &field->OnChange}) {
            *handler = [&ruled, name, rule = *handler](dataset::TField& f) {
                ruled << name;
                if (rule)
                    rule(f);
            };
        }
    }
    p.Append();
    p.FieldByName(u"DokladS"_s)->SetValue(u"FP1"_s);
    EXPECT_TRUE(ruled.isEmpty()) << ruled.join(u' ').toStdString();
    // The document's total of -500 arrives as a positive amount to pay.
    EXPECT_DOUBLE_EQ(p.FieldByName(u"Castka"_s)->AsFloat(), 500.0);
    EXPECT_EQ(p.FieldByName(u"BaUcet"_s)->AsString(), u"19-2000145399"_s);
    EXPECT_EQ(p.FieldByName(u"VarSym"_s)->AsString(), u"2008002"_s);
    EXPECT_EQ(p.FieldByName(u"Poznamka"_s)->AsString(), u"Nákup"_s);
    // Taking the values neither stores the item nor leaves it looking untouched.
    EXPECT_EQ(p.State(), dataset::TDataSetState::dsInsert);
    EXPECT_TRUE(p.Modified());
    // A value the user types runs them.
    p.FieldByName(u"VarSym"_s)->SetValue(u"2008003"_s);
    // The name appears twice because OnValidate and OnChange both log it.
    EXPECT_EQ(ruled, QStringList({u"VarSym"_s, u"VarSym"_s}));
    p.Cancel();
    EXPECT_EQ(bankModes, QList<bool>{true});
}

// The paid document's state and currency are told when an item names it;
// an amount in another currency is left to the user.
TEST_P(PaymentOrders, PaidDocumentCancelledPaidOrInAnotherCurrency)
{
    TdmC::TPaidDocHooks hooks;
    hooks.SelectPZByDokladS = [](const QString&, bool, bool, bool& takeAll) {
        takeAll = true;
        return true;
    };
    TdmC::SetPaidDocHooks(hooks);
    struct Case {
        const char* name;
        QString set;
        QStringList messages;
        double castka;
    };
    // The updates add up on the same row, so the order matters: the paid case first lifts the
    // cancellation, and the euro case resets Uhrazeno to 0. With 500 of 500 paid, the amount
    // offered is 0.
    const Case cases[] = {
        {"otevřený", u"\"Stornovano\" = 0"_s, {}, 500.0},
        {"stornovaný", u"\"Stornovano\" = 1"_s, {u"Upozornění: uhrazovaný doklad FP1 je stornován."_s}, 500.0},
        {"uhrazený",
         u"\"Stornovano\" = 0, \"Uhrazeno\" = 500"_s,
         {u"Upozornění: uhrazovaný doklad FP1 je již uhrazen."_s},
         0.0},
        {"v eurech",
         u"\"Uhrazeno\" = 0, \"Mena\" = 'EUR'"_s,
         {u"Měna závazku je jiná než je měna v dokladu úhrady, doplňte uhrazovanou částku ručně."_s},
         0.0},
    };
    NewOrder();
    TFTable& p = m_documents->taPrevPrikP;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Execute(u"update %1 set %2 where \"DokladS\" = 'FP1'"_s.arg(
                    db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s)), c.set),
                {});
        p.Append();
        // Cleared after Append, since the list is compared whole and may hold only what naming the
        // document says.
        m_answers.texts.clear();
        p.FieldByName(u"DokladS"_s)->SetValue(u"FP1"_s);
        EXPECT_EQ(m_answers.texts, c.messages);
        EXPECT_DOUBLE_EQ(p.FieldByName(u"Castka"_s)->AsFloat(), c.castka);
        EXPECT_EQ(p.FieldByName(u"Poznamka"_s)->AsString(), u"Nákup"_s);
        // Storing the item would put FP1 on order, and the next case would also get the warning
        // about an existing order.
        p.Cancel();
    }
}

TEST_P(PaymentOrders, Checks)
{
    TFTable& h = m_documents->taPrevPrik;
    const QString modulo = u"Chybný bankovní účet, není splněna kontrola na modulo 11. Zkontrolujte bankovní účet."_s;
    const QString slash =
        u"Nepovolený znak (/) v čísle účtu. Odtraňte lomítko z čísla účtu, kód banky zadejte do "
        "samostatného údaje."_s;
    const QString saturday =
        u"Datum splatnosti připadá na volný den (sobota, neděle nebo svátek). Pokud vaše banka "
        "provádí příkazy k úhradě jen v pracovní dny, upravte datum splatnosti."_s;
    const QString past = u"Prošlé datum splatnosti."_s;
    // The first Saturday at least a week ahead, so this case can't also be past due.
    QDate sat = QDate::currentDate().addDays(7);
    while (sat.dayOfWeek() != 6)
        sat = sat.addDays(1);
    // Warnings in neither list are ignored, so a case states only what it is about.
    struct Case {
        const char* name;
        QString baUcet;
        QDate splatnost;
        QStringList present, absent;
    };
    // In 5-10 the parts give 5 and 1*2 + 0 = 2, neither divisible by 11, while the joined digits
    // 510 give 5*4 + 1*2 + 0 = 22, which is. The case fails if the parts are ever weighed as one
    // number.
    const Case cases[] = {
        {"platný účet", u"35-123457"_s, NextWorkday(QDate::currentDate().addDays(2)), {}, {modulo, slash, saturday}},
        // The prefix and the number each pass on their own weights only.
        {"spojené váhy", u"5-10"_s, NextWorkday(QDate::currentDate().addDays(2)), {modulo}, {slash}},
        {"lomítko", u"12345/0100"_s, NextWorkday(QDate::currentDate().addDays(2)), {modulo, slash}, {}},
        {"sobota", u"35-123457"_s, sat, {saturday}, {modulo}},
        {"prošlé", u"35-123457"_s, NextWorkday(QDate::currentDate().addDays(-10)), {past}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.Append();
        // Lies before even the past due date, which is therefore late only against today.
        h.FieldByName(u"Datum"_s)->SetValue(QDate::currentDate().addDays(-20));
        h.FieldByName(u"BaUcet"_s)->SetValue(c.baUcet);
        h.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
        h.FieldByName(u"DatumSpl"_s)->SetAsDate(c.splatnost);
        data::TCheckList warnings;
        // Runs on the unsaved record, so nothing has to be stored to get the warnings.
        m_documents->CheckPrevPrikWarnings(warnings, nullptr, true);
        for (const QString& w : c.present)
            EXPECT_TRUE(warnings.Lines.contains(w)) << w.toStdString();
        for (const QString& w : c.absent)
            EXPECT_FALSE(warnings.Lines.contains(w)) << w.toStdString();
        h.Cancel();
    }
    // A past due date warns only while the order is new.
    NewOrder();
    h.Edit();
    h.FieldByName(u"DatumSpl"_s)->SetAsDate(NextWorkday(QDate::currentDate().addDays(-10)));
    data::TCheckList warnings;
    m_documents->CheckPrevPrikWarnings(warnings, nullptr, true);
    EXPECT_FALSE(warnings.Lines.contains(past));
    h.Cancel();
    // Incomplete bank data are errors.
    h.Edit();
    h.FieldByName(u"KodBanky"_s)->Clear();
    data::TCheckList errors;
    m_documents->CheckPrevPrikErrors(errors, nullptr, true);
    EXPECT_TRUE(
        errors.Lines.contains(u"Neúplné číslo bankovního účtu - chybí kód banky. Zadejte kód banky do "
                              "odpovídajícího údaje."_s));
    // The same error also stops the store itself.
    EXPECT_THROW(h.Post(), dataset::EAbort);
    h.Cancel();
}

// The own account chosen by its short name fills its number, bank code,
// specific symbol and the bank's name; a name the company has no account
// of leaves them empty.
TEST_P(PaymentOrders, OwnAccountNameFillsItsBankData)
{
    Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"PROV"_s, u"19-2000145399"_s, u"0100"_s, u"555"_s});
    Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s}, {u"DEV"_s, u"2000145401"_s, u"0999"_s});
    TFTable& h = m_documents->taPrevPrik;
    h.Append();
    struct Case {
        const char* nazev;
        const char *baUcet, *kodBanky, *specSym, *banka;
    };
    // The cases share one unsaved order, so each must also remove what the last one filled: DEV
    // clears the symbol 555 and the bank name, and NIC clears all four fields.
    for (const Case& c : {Case{"PROV", "19-2000145399", "0100", "555", "Banka"},
                          Case{"DEV", "2000145401", "0999", "", ""}, Case{"NIC", "", "", "", ""}}) {
        SCOPED_TRACE(c.nazev);
        h.FieldByName(u"NazevUctu"_s)->SetValue(QString::fromUtf8(c.nazev));
        EXPECT_EQ((QStringList{h.FieldByName(u"BaUcet"_s)->AsString(), h.FieldByName(u"KodBanky"_s)->AsString(),
                               h.FieldByName(u"SpecSym"_s)->AsString(), h.FieldByName(u"Banka"_s)->AsString()}),
                  (QStringList{QString::fromUtf8(c.baUcet), QString::fromUtf8(c.kodBanky), QString::fromUtf8(c.specSym),
                               QString::fromUtf8(c.banka)}));
    }
    h.Cancel();
}

// TEST_P bodies run only when the suite is instantiated, which this macro does.
PELORN_DATA_BOTH_ENGINES(PaymentOrders);

}  // namespace
}  // namespace pelorn::documents
