/*
 * Exercises the rules the documents module applies while closing operations, opening balances,
 * document items, receivables and the closing journal are typed, checked, posted, moved and
 * deleted. The fixture replaces the message box handler with one that gives prepared answers and
 * records the texts shown, so a test can tell a question, a silent change and a refusal apart.
 * Most tests change a dataset and then read the tables by SQL, to prove what was really stored.
 * Rights are set on the current user before the change they govern, and rows inserted by SQL need
 * a Refresh before the dataset sees them.
 */
#include "documents/data/DataModC.h"
#include "documents/data/DocumentsTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "documents/data/QCAgendas.h"
#include "exchange/csv/QCsvImportRun.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"

#include <functional>
#include <set>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

using test::AnsweringMsgBoxes;

// Fixture whose message boxes are answered by the test. m_answers must stay installed as the
// handler for as long as the module can show a box, from the end of SetUp to TearDown.
class DocumentRules : public test::DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // The handler is shared by the whole process, so the one found here is kept and put back.
        // Left installed, it would point to an object that ends with this test.
        m_previous = SetMsgBoxHandler(&m_answers);
    }
    void TearDown() override
    {
        // taPZ may still be bound to m_series, a member of this fixture, so the link is cut before
        // the base fixture takes the module down. Tests that bind another table to a source unbind
        // it themselves.
        if (m_documents)
            m_documents->taPZ.SetMasterSource(nullptr);
        SetMsgBoxHandler(m_previous);
        DocumentsTest::TearDown();
    }
    // The series chosen in the receivables window: taPZ shows its records.
    void ChoosePZSeries(const QString& rada)
    {
        // The source is attached to the register of series before the table is bound to it, and
        // the series is located last. Call it after the register has been refreshed, otherwise a
        // series just added by SQL is not found and the assertion reports it.
        m_series.SetDataSet(&m_ledger->taDoklRady);
        TFTable& t = m_documents->taPZ;
        t.SetMasterFields(u"Rada"_s);
        t.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, rada));
    }
    // Reads one value straight from the shared database, past the dataset. The condition is put
    // into the SQL as it stands, including its "where"; without one, the result is definite only
    // for a table with a single row.
    QString Text(const QString& table, const QString& field, const QString& where = {})
    {
        return Scalar(u"select %1 from %2 %3"_s.arg(db::quoteIdentifier(field),
                                                    db::quoteIdentifier(m_shared->requireTable(table)), where))
            .toString();
    }

    // Holds the answers to give, in order, and the texts of the boxes shown. The texts pile up
    // over a test, so a check looks at the last one, clears the list or compares against an
    // earlier size.
    AnsweringMsgBoxes m_answers;
    TMsgBoxHandler* m_previous = nullptr;
    dataset::TDataSource m_series;
};

// Typing the type moves the operation to the column of that type, while typing the code leaves the
// column alone. The same stored row then goes through the checks, the refusals and the question
// about a changed designation.
TEST_P(DocumentRules, ClosingOperationColumnFollowsTheType)
{
    AddSeries(u"UO"_s, u"2"_s, u"UO"_s);
    m_ledger->taDoklRady.Refresh();
    Insert(u"CUZAVOP.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"TypUzavOp"_s, u"Sloupec"_s, u"Castka"_s},
           {u"UO"_s, u"1"_s, u"UO1"_s, QDate(2000, 12, 31), u"P"_s, u"11"_s, 500.0});
    TFTable& t = m_documents->taUzavOp;
    t.Refresh();
    ASSERT_FALSE(t.IsEmpty());
    // The type and the code are typed in any case and kept in upper case.
    struct Case {
        const char* field;
        const char* typed;
        const char* value;
        const char* sloupec;
    };
    const Case cases[] = {{"TypUzavOp", "v", "V", "16"},
                          {"KodProPriznani", "k1", "K1", "16"},
                          {"TypUzavOp", "p", "P", "11"},
                          {"KodProPriznani", "K2", "K2", "11"}};
    // Each case posts its change, so the next one starts from it. V moves column 11 to 16, K1 must
    // leave 16 in place, P moves it back to 11 and K2 must leave that; the order of the cases
    // therefore matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        t.Edit();
        dataset::TField* field = t.FieldByName(QString::fromLatin1(c.field));
        // SetText goes the way of typed text, so the conversion to upper case takes part in the
        // check.
        field->SetText(QString::fromLatin1(c.typed));
        EXPECT_EQ(field->AsString(), QString::fromLatin1(c.value));
        EXPECT_EQ(t.FieldByName(u"Sloupec"_s)->AsString(), QString::fromLatin1(c.sloupec));
        t.Post();
    }
    EXPECT_EQ(TdmC::GetUzavOpTypeName(u"Z"_s), u"Položky upravující základ daně"_s);
    EXPECT_EQ(TdmC::GetUzavOpTypeName(u"X"_s), QString());

    // Neither type nor code: refused with the message, nothing stored.
    t.Edit();
    // The last case left both the type and the code filled, and either one would be enough. Both
    // are cleared to reach the error, which the check reports and Post then enforces; the stored
    // K2 afterwards shows that the failed Post wrote nothing.
    t.FieldByName(u"TypUzavOp"_s)->Clear();
    t.FieldByName(u"KodProPriznani"_s)->Clear();
    data::TCheckList errors;
    EXPECT_TRUE(m_documents->CheckUzavOpErrors(errors, nullptr));
    EXPECT_TRUE(errors.Lines.contains(u"Nevyplněný údaj. Zadejte typ uzávěrkové operace nebo kód."_s));
    EXPECT_THROW(t.Post(), dataset::EAbort);
    t.Cancel();
    EXPECT_EQ(Text(u"CUZAVOP.DB"_s, u"KodProPriznani"_s), u"K2"_s);

    // Depreciation warns from 2001 on only; a zero amount is a warning.
    struct Warn {
        QDate date;
        double castka;
        int warnings;
    };
    // The boundary is tested with type H: 10.0 in June 2000 gives no warning, the same amount on 1
    // January 2001 gives one, and 0.0 in June 2000 gives one for the amount alone. Each round is
    // cancelled, so the rounds do not influence one another.
    for (const Warn& w :
         {Warn{QDate(2000, 6, 1), 10.0, 0}, Warn{QDate(2001, 1, 1), 10.0, 1}, Warn{QDate(2000, 6, 1), 0.0, 1}}) {
        t.Edit();
        t.FieldByName(u"TypUzavOp"_s)->SetValue(u"H"_s);
        t.FieldByName(u"KdyUcPripad"_s)->SetValue(w.date);
        t.FieldByName(u"Castka"_s)->SetValue(w.castka);
        data::TCheckList warnings;
        m_documents->CheckUzavOpWarnings(warnings, nullptr);
        EXPECT_EQ(warnings.Lines.size(), w.warnings) << w.date.toString(Qt::ISODate).toStdString();
        t.Cancel();
    }
    // A new operation needs a chosen series.
    EXPECT_THROW(t.Insert(), dataset::EAbort);
    EXPECT_TRUE(m_answers.texts.last().startsWith(u"Nový záznam nelze pořídit bez výběru dokladové řady."_s));

    // A changed designation of a stored operation asks; No returns it.
    t.Edit();
    // With No, the designation returns to UO1 and DoklCislo, which is derived from it, stays 1.
    // With Yes, the typed UO7 is kept and DoklCislo becomes 7, so the two fields never disagree.
    m_answers.answers = {IDNO};
    t.FieldByName(u"Doklad"_s)->SetValue(u"UO7"_s);
    EXPECT_EQ(m_answers.texts.last(),
              u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné označení dokladu?"_s);
    EXPECT_EQ(t.FieldByName(u"Doklad"_s)->AsString(), u"UO1"_s);
    EXPECT_EQ(t.FieldByName(u"DoklCislo"_s)->AsString(), u"1"_s);
    m_answers.answers = {IDYES};
    t.FieldByName(u"Doklad"_s)->SetValue(u"UO7"_s);
    t.Post();
    EXPECT_EQ(Text(u"CUZAVOP.DB"_s, u"DoklCislo"_s), u"7"_s);
    // Quiet field rules keep the typed designation.
    {
        // The quiet scope silences the question, not the rule: UO8 is accepted without a box and
        // DoklCislo still follows to 8. The recorded texts are cleared first, since earlier
        // questions would make the check for none fail.
        TdmC::TQuietScope quiet(*m_documents);
        t.Edit();
        m_answers.texts.clear();
        t.FieldByName(u"Doklad"_s)->SetValue(u"UO8"_s);
        EXPECT_TRUE(m_answers.texts.isEmpty());
        EXPECT_EQ(t.FieldByName(u"DoklCislo"_s)->AsString(), u"8"_s);
        t.Cancel();
    }
}

// A closing operation names its type, takes the next designation of the
// series chosen in the window, refuses a designation of another series as
// it is typed, and tells the journal's readers that it changed.
TEST_P(DocumentRules, ClosingOperationsNumberTheSeriesAndStampTheJournal)
{
    AddSeries(u"UO"_s, u"2"_s, u"UO"_s);
    AddSeries(u"UX"_s, u"1"_s, u"P"_s);
    m_ledger->taDoklRady.Refresh();
    const QDateTime old(QDate(2000, 1, 1), QTime(8, 0));
    // The stamp is set far back so that any new one is clearly later. Comparing with the time just
    // before the change could fail when both fall into the same tick of the clock.
    SetFirma({u"DatumCasZmenyDeniku"_s}, {old});
    // Reads the stamp from the database each time it is called, so it sees what the module wrote
    // and not a value held by an open dataset.
    const auto stamp = [this] {
        return Scalar(u"select \"DatumCasZmenyDeniku\" from %1"_s.arg(
                          db::quoteIdentifier(m_shared->requireTable(u"LFIRMA.DB"_s))))
            .toDateTime();
    };
    TFTable& t = m_documents->taUzavOp;
    m_series.SetDataSet(&m_ledger->taDoklRady);
    t.SetMasterFields(u"Rada"_s);
    t.SetMasterSource(&m_series);
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"UO"_s));
    // The series UO was added with 2 as its number, so the new record is offered UO2 without
    // anything typed. UX1 belongs to another series; refusing it must also leave UO2 in the field.
    t.Append();
    EXPECT_EQ(t.FieldByName(u"Doklad"_s)->AsString(), u"UO2"_s);
    EXPECT_THROW(t.FieldByName(u"Doklad"_s)->SetValue(u"UX1"_s), dataset::EAbort);
    EXPECT_EQ(t.FieldByName(u"Doklad"_s)->AsString(), u"UO2"_s);
    t.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 12, 31));
    t.FieldByName(u"TypUzavOp"_s)->SetValue(u"H"_s);
    t.FieldByName(u"Castka"_s)->SetValue(300.0);
    EXPECT_EQ(t.FieldByName(u"CaNazevTypu"_s)->AsString(), u"Odpisy HIM"_s);
    t.Post();
    EXPECT_EQ(Text(u"CUZAVOP.DB"_s, u"Doklad"_s), u"UO2"_s);
    EXPECT_GT(stamp(), old);
    // Posting has already moved the stamp. It is set back once more so that the next comparison
    // proves the deletion stamps the journal on its own.
    SetFirma({u"DatumCasZmenyDeniku"_s}, {old});
    t.Delete();
    EXPECT_GT(stamp(), old);
    EXPECT_EQ(CountRows(u"CUZAVOP.DB"_s), 0);
    // TearDown unbinds only taPZ, so this table has to be released from m_series here.
    t.SetMasterSource(nullptr);
}

// Rows are added, one in the middle is deleted and another is added; keys must keep growing. The
// second half shows that a wrong side is stopped at two places, in the field and at the post.
TEST_P(DocumentRules, OpeningBalanceKeysStayUniqueAfterDeletions)
{
    // Opening balances can be changed only with the right to change the company's settings, so the
    // right is granted before the first Append.
    data::CurrentUser->SetRight(m_firma->ID(), data::EntityNastaveniFirmy, true, data::RightZmenit);
    AddSeries(u"PS"_s, u"1"_s, u"ID"_s);
    m_ledger->taDoklRady.Refresh();
    TFTable& t = m_documents->taPSSaldo;
    // Adds one complete opening balance and returns the key it holds after Post, the point at
    // which the key is final.
    const auto add = [&t](const QString& doklad) {
        t.Append();
        t.FieldByName(u"Doklad"_s)->SetValue(doklad);
        t.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 1, 1));
        t.FieldByName(u"Strana"_s)->SetValue(u"M"_s);
        t.FieldByName(u"Ucet"_s)->SetValue(u"311001"_s);
        t.FieldByName(u"Castka"_s)->SetValue(100.0);
        t.Post();
        return t.FieldByName(u"Klic"_s)->AsInteger();
    };
    const int k1 = add(u"PS1"_s);
    const int k2 = add(u"PS2"_s);
    const int k3 = add(u"PS3"_s);
    ASSERT_TRUE(t.Locate(u"Doklad"_s, u"PS2"_s));
    t.Delete();
    // Two rows are left at this point. If keys were made from the row count, rows with keys 1, 2
    // and 3 would get 3 again after the deletion and collide with PS3; the new key must instead be
    // above the highest one.
    const int k4 = add(u"PS4"_s);
    EXPECT_LT(k1, k2);
    EXPECT_LT(k2, k3);
    EXPECT_LT(k3, k4);
    // A side other than M and D is refused as it is typed, and by the
    // store when it got in past the field's check.
    t.Append();
    t.FieldByName(u"Doklad"_s)->SetValue(u"PS5"_s);
    t.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 1, 1));
    t.FieldByName(u"Ucet"_s)->SetValue(u"311001"_s);
    EXPECT_THROW(t.FieldByName(u"Strana"_s)->SetValue(u"X"_s), dataset::EAbort);
    EXPECT_TRUE(t.FieldByName(u"Strana"_s)->IsNull());
    {
        // Holding the field's validation for this block lets X into the record, as a path that
        // bypasses typing could. The hold ends before Post, so the refusal that follows comes from
        // the check made when storing.
        const dataset::THeldEvents quiet(t, dataset::heFieldValidate);
        t.FieldByName(u"Strana"_s)->SetValue(u"X"_s);
    }
    EXPECT_THROW(t.Post(), dataset::EAbort);
    t.Cancel();
    // PS1, PS3 and PS4 remain: the deleted PS2 and the refused PS5 are not among them.
    EXPECT_EQ(CountRows(u"CPSSALDO.DB"_s), 3);
}

TEST_P(DocumentRules, OpeningBalancesNeedTheRightToChangeTheCompany)
{
    // The row is written by SQL because the test is about to take away the right needed to add it
    // through the dataset.
    Insert(u"CPSSALDO.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Doklad"_s, u"Strana"_s},
           {u"PS"_s, u"1"_s, 1, u"PS1"_s, u"M"_s});
    data::CurrentUser->SetRight(m_firma->ID(), data::EntityNastaveniFirmy, false, data::RightZmenit);
    // The right is withdrawn both for this company and for the entry covering all companies, so
    // that neither can still grant it.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, false, data::RightZmenit);
    TFTable& t = m_documents->taPSSaldo;
    t.Refresh();
    // Reading must go on working; only changes are refused.
    EXPECT_EQ(t.FieldByName(u"Doklad"_s)->AsString(), u"PS1"_s);
    // Each change is refused with the text of the company settings' right.
    const QStringList refused{data::kRefusalRightMissing, u"Nemáte přístupové oprávnění pro změnu nastavení firmy."_s};
    EXPECT_EQ(test::RefusalOf([&] { t.Append(); }), refused);
    EXPECT_EQ(test::RefusalOf([&] { t.Edit(); }), refused);
    EXPECT_EQ(test::RefusalOf([&] { t.Delete(); }), refused);
    EXPECT_EQ(CountRows(u"CPSSALDO.DB"_s), 1);
}

// Moving an item exchanges its key with the neighbour's, and the journal lines posted for the
// items have to change keys with them. The test covers the ends of the list, a posted and an
// unposted neighbour, the way back, a filter and a failure in the middle.
TEST_P(DocumentRules, MoveItemSwapsItemAndJournalKeys)
{
    for (int klic : {1, 2, 3})
        Insert(u"CINTDOKLSD.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Text"_s},
               {u"ID"_s, u"1"_s, klic, u"Položka %1"_s.arg(klic)});
    // Items 1 and 2 are posted, item 3 is not.
    for (int klic : {1, 2}) {
        // The amount is 100 times the key, which makes the lines recognizable after a move: 100
        // belongs to item 1 and 200 to item 2. WithVatLines is off so that each posting leaves one
        // line. The old and new keys are equal because nothing is being renumbered here.
        TJournalPosting p = Sale(u"1"_s, 100.0 * klic, 0.0);
        p.OldDoklRada = p.DoklRada = u"ID"_s;
        p.OldKlic = p.Klic = klic;
        p.Agenda = u"ID"_s;
        p.WithVatLines = false;
        ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
    }
    // Takes a snapshot of both tables in key order, items first and journal lines after them with
    // a "J" in front. Comparing whole snapshots also catches a row that should not have been
    // touched.
    const auto items = [this]() {
        QStringList out;
        db::Statement st = m_shared->prepare(u"select \"Klic\", \"Text\" from %1 order by \"Klic\""_s.arg(
            db::quoteIdentifier(m_shared->requireTable(u"CINTDOKLSD.DB"_s))));
        while (st.next())
            out << u"%1 %2"_s.arg(st.integer(0)).arg(st.text(1));
        db::Statement j = m_shared->prepare(u"select \"Klic\", \"Celkem\" from %1 order by \"Klic\""_s.arg(
            db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        while (j.next())
            out << u"J%1 %2"_s.arg(j.integer(0)).arg(j.real(1));
        return out;
    };
    const QStringList before = items();
    TFTable& t = m_documents->taIntDoklSD;
    // All items, not those of the current document.
    m_documents->UnlinkIntDoklItems();
    t.Refresh();
    // The first item up and the last one down change nothing.
    ASSERT_TRUE(t.Locate(u"Klic"_s, 1));
    m_documents->MoveDocumentItem(t, true);
    ASSERT_TRUE(t.Locate(u"Klic"_s, 3));
    m_documents->MoveDocumentItem(t, false);
    EXPECT_EQ(items(), before);
    // Item 2 up: it takes key 1 with its journal lines; the cursor follows.
    ASSERT_TRUE(t.Locate(u"Klic"_s, 2));
    m_documents->MoveDocumentItem(t, true);
    EXPECT_EQ(items(), (QStringList{u"1 Položka 2"_s, u"2 Položka 1"_s, u"3 Položka 3"_s, u"J1 200"_s, u"J2 100"_s}));
    EXPECT_EQ(t.FieldByName(u"Text"_s)->AsString(), u"Položka 2"_s);
    // An unposted item moves alone; moving back restores the keys.
    ASSERT_TRUE(t.Locate(u"Klic"_s, 3));
    // Item 3 has no journal line and changes places with "Položka 1", whose line therefore goes
    // from key 2 to key 3. Key 2 ends up without a line, giving J1 and J3, which shows that a
    // one-sided exchange works too.
    m_documents->MoveDocumentItem(t, true);
    EXPECT_EQ(items(), (QStringList{u"1 Položka 2"_s, u"2 Položka 3"_s, u"3 Položka 1"_s, u"J1 200"_s, u"J3 100"_s}));
    // No Locate is needed here: the cursor followed the moved item to key 2, and one step down
    // returns it to 3. The second step then undoes the very first exchange.
    m_documents->MoveDocumentItem(t, false);
    ASSERT_TRUE(t.Locate(u"Klic"_s, 1));
    m_documents->MoveDocumentItem(t, false);
    EXPECT_EQ(items(), before);
    // Filtered items are refused.
    t.SetFilter(u"Klic = 1"_s);
    t.SetFiltered(true);
    EXPECT_THROW(m_documents->MoveDocumentItem(t, false), dataset::EAbort);
    EXPECT_EQ(m_answers.texts.last(), u"Pro přesun pořadí položek je potřeba vypnout filtr."_s);
    t.SetFiltered(false);
    EXPECT_EQ(items(), before);
    // A journal line the engine refuses to re-key: the box names the items'
    // table and the reason, and no key has changed.
    const QString journal = db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s));
    // Makes the database itself reject every update of the journal, written in the dialect of
    // whichever engine the test runs on. Inserts and deletes remain possible; only changing a key
    // in place fails.
    if (m_shared->isServer()) {
        m_shared->exec(
            u"create function pelorn_refuse_rekey() returns trigger language plpgsql as "
            u"$$ begin raise exception 'odmítnuto'; end $$"_s);
        m_shared->exec(
            u"create trigger refuse_rekey before update on %1 for each row execute function "
            u"pelorn_refuse_rekey()"_s.arg(journal));
    } else {
        m_shared->exec(
            u"create trigger refuse_rekey before update on %1 begin select raise(abort, 'odmítnuto'); "
            u"end"_s.arg(journal));
    }
    ASSERT_TRUE(t.Locate(u"Klic"_s, 2));
    // The items' own table would accept the exchange, so the unchanged snapshot proves that items
    // and journal are changed together or not at all. This failure ends in a message and not in an
    // exception. Only the beginning of the text is compared, because the reason after it comes
    // from the engine.
    m_documents->MoveDocumentItem(t, true);
    EXPECT_TRUE(
        m_answers.texts.last().startsWith(u"Nelze provést změnu položek v tabulce Položky interních dokladů. "_s))
        << m_answers.texts.last().toStdString();
    EXPECT_EQ(items(), before);
}

// Entering the accounting date can offer the day's exchange rate and can offer to carry the date
// over to the VAT date. The table of cases fixes when a question is asked, when the change is
// silent and where the focus goes afterwards.
TEST_P(DocumentRules, AccountingCaseDateAskMatrix)
{
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    // Three different rates show where a value came from: 20.0 is what the record holds, 25.0 is
    // the currency's general rate and 26.5 the rate of 3 March 2008. A result of 26.5 proves the
    // dated rate was used, 20.0 that nothing was changed.
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, 25.0, 1});
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, QDate(2008, 3, 3), 26.5});
    m_ledger->taMeny.Refresh();
    m_ledger->taMenyKurzy.Refresh();
    // Internal documents of the series "ID" chosen in their window.
    AddSeries(u"ID"_s, u"100"_s, u"ID"_s);
    m_ledger->taDoklRady.Refresh();
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"ID"_s));
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1040, true, data::RightFull);
    dataset::TDataSource series;
    series.SetDataSet(&m_ledger->taDoklRady);
    TFTable& t = m_documents->taIntDokl;
    t.SetMasterFields(u"Rada"_s);
    t.SetMasterSource(&series);
    // The window's part: the date's editor focused again, the focus moving on.
    QStringList focused;
    // The hooks stand in for the window. They record the field that gets the focus and add " dál"
    // when the focus is to move on, so both arguments can be compared as one text. They are set
    // for the class as a whole and are cleared at the end of the test.
    TdmC::TPaidDocHooks hooks;
    hooks.FocusEditor = [&focused](dataset::TField* field, bool moveOn) {
        focused << field->FieldName() + (moveOn ? u" dál"_s : QString());
    };
    TdmC::SetPaidDocHooks(hooks);
    struct Case {
        const char* name;
        bool insert;
        const char* mena;
        QDate datumDPH;
        bool questions;
        std::deque<int> answers;
        int asked;
        double kurz;
        QDate vatAfter;
        bool focus;
    };
    const QDate date(2008, 3, 3);
    // The rate is asked about only for an edited record in a foreign currency; a new one takes it
    // silently. The VAT date is asked about only when it is filled and differs from the new date.
    // The focus returns after the VAT question whichever answer is given, but not after the rate
    // question alone.
    const Case cases[] = {
        {"new record takes the rate silently", true, "EUR", {}, true, {}, 0, 26.5, {}, false},
        {"edited record asks, yes", false, "EUR", {}, true, {IDYES}, 1, 26.5, {}, false},
        {"edited record asks, no", false, "EUR", {}, true, {IDNO}, 1, 20.0, {}, false},
        {"home currency never asks", false, "CZK", {}, true, {}, 0, 20.0, {}, false},
        {"VAT date asked", false, "CZK", QDate(2008, 2, 1), true, {IDYES}, 1, 20.0, date, true},
        {"VAT date asked, no", false, "CZK", QDate(2008, 2, 1), true, {IDNO}, 1, 20.0, QDate(2008, 2, 1), true},
        {"rate and VAT date asked", false, "EUR", QDate(2008, 2, 1), true, {IDYES, IDYES}, 2, 26.5, date, true},
        {"equal dates ask nothing", false, "CZK", date, true, {}, 0, 20.0, date, false},
        {"nothing asked while questions are off",
         false,
         "EUR",
         QDate(2008, 2, 1),
         false,
         {},
         0,
         20.0,
         QDate(2008, 2, 1),
         false},
        {"silent rate of a new record while questions are off", true, "EUR", {}, false, {}, 0, 26.5, {}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each stored record gets its own number, so the rows inserted by earlier cases stay in
        // the table without clashing and Locate finds the right one.
        const QString cislo = QString::number(++n);
        if (!c.insert) {
            // An empty date is stored as null and not as an invalid date value, because an
            // unfilled VAT date is a case of its own here.
            Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Mena"_s, u"Kurz"_s, u"DatumDPH"_s},
                   {u"ID"_s, cislo, u"ID"_s + cislo, QString::fromLatin1(c.mena), 20.0,
                    c.datumDPH.isValid() ? QVariant(c.datumDPH) : QVariant()});
            t.Refresh();
            ASSERT_TRUE(t.Locate(u"DoklCislo"_s, cislo));
            t.Edit();
        } else {
            t.Append();
            t.FieldByName(u"Mena"_s)->SetValue(QString::fromLatin1(c.mena));
            // The currency is set first and the rate after it, so 20.0 is certainly what stands in
            // the field when the date is entered. A silent change to 26.5 is then visible.
            t.FieldByName(u"Kurz"_s)->SetValue(20.0);
        }
        // The optional carries the quiet scope beyond the if, to the end of this round, so it also
        // covers the entry of the date and the Cancel.
        std::optional<TdmC::TQuietScope> quiet;
        if (!c.questions)
            quiet.emplace(*m_documents);
        m_answers.answers = c.answers;
        const qsizetype before = m_answers.texts.size();
        focused.clear();
        t.FieldByName(u"KdyUcPripad"_s)->SetValue(date);
        EXPECT_EQ(m_answers.texts.size() - before, c.asked);
        // The rate is asked first, then the VAT date.
        QStringList asked;
        // Rebuilds the expected questions from the counts. An edited EUR record with one question
        // gives the rate only; with two, the first is the rate and the remaining one the VAT date.
        // A CZK record with one question has no rate part, so it gives the VAT date.
        if (c.asked > 0 && !c.insert && QString::fromLatin1(c.mena) == u"EUR"_s)
            asked << u"Chcete automaticky nastavit kurz pro zadané datum?"_s;
        if (c.asked > asked.size())
            asked << u"Chcete automaticky nastavit datum DPH podle data uskutečnění?"_s;
        EXPECT_EQ(m_answers.texts.mid(before), asked);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"Kurz"_s)->AsFloat(), c.kurz);
        // For cases without a VAT date both sides are an invalid QDate, so this also checks that
        // none was filled in.
        EXPECT_EQ(t.FieldByName(u"DatumDPH"_s)->AsDate(), c.vatAfter);
        EXPECT_EQ(focused, c.focus ? QStringList{u"KdyUcPripad dál"_s} : QStringList{});
        t.Cancel();
    }
    TdmC::SetPaidDocHooks({});
    // Every quiet scope opened above has ended by now, so both switches must be back on; a
    // leftover would silence questions in later work with the module.
    EXPECT_TRUE(m_documents->Interactive);
    EXPECT_TRUE(m_documents->AskOnFieldChange);
    t.SetMasterSource(nullptr);
}

// Follows one receivable from refused foreign records through its own posting, a payment, a change
// of its designation and back, to books kept without double entry. The steps build on one another,
// so amounts and line counts depend on what came before.
TEST_P(DocumentRules, ReceivableLifecycle)
{
    AddSeries(u"FV"_s, u"2"_s, u"PZ"_s);
    AddSeries(u"VF"_s, u"2"_s, u"VF"_s);
    m_ledger->taDoklRady.Refresh();
    // The company's default posting mode is automatic. The record below does not set a mode
    // itself, so its posting on Post comes from this setting.
    SetFirma({u"ImplZpusobUctovani"_s}, {u"A"_s});
    // A record of the issued invoices is kept by invoicing.
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s},
           {u"VF"_s, u"1"_s, u"VF1"_s, u"VF"_s, u"P"_s});
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"VF1"_s));
    EXPECT_THROW(t.Edit(), dataset::EAbort);
    EXPECT_EQ(m_answers.texts.last(),
              u"Záznam dokladové řady VF nelze v pohledávkách a závazcích změnit. Změňte jej v agendě vydaných "
              "faktur."_s);
    // The delete's box comes before its unit of work.
    m_answers.watched = m_shared.get();
    m_answers.depths.clear();
    EXPECT_THROW(t.Delete(), dataset::EAbort);
    EXPECT_TRUE(m_answers.texts.last().startsWith(
        u"Záznam dokladové řady VF nelze v pohledávkách a závazcích smazat. Smažte jej v agendě vydaných faktur."_s))
        << m_answers.texts.last().toStdString();
    EXPECT_EQ(m_answers.depths.count(0), m_answers.depths.size());
    m_answers.watched = nullptr;
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 1);

    // An own receivable posts itself and keeps its work-table row.
    ChoosePZSeries(u"FV"_s);
    t.Append();
    t.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
    t.FieldByName(u"Agenda"_s)->SetValue(u"PZ"_s);
    for (const QString& f : {u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"DatumSpl"_s})
        t.FieldByName(f)->SetValue(QDate(2008, 3, 1));
    t.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    t.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    t.FieldByName(u"Text"_s)->SetValue(u"Pohledávka"_s);
    t.FieldByName(u"UcetMD"_s)->SetValue(u"311001"_s);
    t.FieldByName(u"UcetD"_s)->SetValue(u"604000"_s);
    t.FieldByName(u"Celkem"_s)->SetValue(1000.0);
    t.FieldByName(u"CelkemVlastni"_s)->SetValue(1000.0);
    t.FieldByName(u"Mena"_s)->SetValue(u"CZK"_s);
    // The rate is 25.5 for 100 units, so an advance of 1000 is worth 1000 × 25.5 / 100 = 255 in
    // the home currency. The advance is set back to 0 before Post, so that it does not reduce what
    // remains to be paid later in the test.
    t.FieldByName(u"Kurz"_s)->SetValue(25.5);
    t.FieldByName(u"KurzMn"_s)->SetValue(100);
    t.FieldByName(u"Zalohy"_s)->SetValue(1000.0);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"ZalohyVlastni"_s)->AsFloat(), 255.0);
    t.FieldByName(u"Zalohy"_s)->SetValue(0.0);
    t.Post();
    EXPECT_EQ(Lines(u"1"_s).filter(u"311001/604000"_s).size(), 1);
    EXPECT_EQ(Text(u"CPZ.DB"_s, u"Uctovano"_s, u"where \"DoklSRada\" = 'FV'"_s), u"A"_s);
    EXPECT_EQ(Text(u"CPZZ.DB"_s, u"SmerPlatby"_s, u"where \"DoklSRada\" = 'FV'"_s), u"P"_s);
    EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"ObratMD"_s), 1000.0);

    // A payment in the journal; the record renamed and set back keeps it.
    TJournalPosting pay = Sale(u"9"_s, 400.0, 0.0);
    pay.WithVatLines = false;
    pay.DoklSRada = u"FV"_s;
    pay.DoklSCislo = u"1"_s;
    pay.Uhrada = true;
    ASSERT_EQ(m_documents->PostDocumentToJournal(pay), TPostResult::Written);
    // The payment went to the journal past this dataset, so the amount paid is seen only after a
    // Refresh.
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    EXPECT_DOUBLE_EQ(t.FieldByName(u"Uhrazeno"_s)->AsFloat(), 400.0);
    t.Edit();
    // As FV2 the record has no payment, so its paid amount is 0. Its journal line moves from
    // number 1 to number 2 and the work-table row of FV1 disappears. The account shows 1000 + 400
    // = 1400, proof that the move did not count the receivable twice.
    t.FieldByName(u"DokladS"_s)->SetValue(u"FV2"_s);
    t.Post();
    EXPECT_DOUBLE_EQ(t.FieldByName(u"Uhrazeno"_s)->AsFloat(), 0.0);
    EXPECT_TRUE(Lines(u"1"_s).filter(u"311001/604000"_s).isEmpty());
    EXPECT_EQ(Lines(u"2"_s).size(), 1);
    EXPECT_EQ(CountRows(u"CPZZ.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"FV"_s, u"1"_s}), 0);
    EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"ObratMD"_s), 1400.0);
    t.Edit();
    t.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
    t.Post();
    EXPECT_DOUBLE_EQ(t.FieldByName(u"Uhrazeno"_s)->AsFloat(), 400.0);
    EXPECT_EQ(t.FieldByName(u"StavUhrad"_s)->AsString(), u"C"_s);
    // Of 1000, 400 is paid, so 600 remains and the state is partly paid. The due date of 1 March
    // 2008 has passed, which adds the overdue note.
    EXPECT_EQ(m_documents->PZPaymentStateText(), u"Částečně uhrazeno, zbývá 600,00 CZK, po splatnosti"_s);

    // Single-entry books store mode "A" without posting.
    m_ledger->SetFirmaKind(u"F"_s);
    t.Edit();
    t.FieldByName(u"Text"_s)->SetValue(u"Jednoduché"_s);
    t.Post();
    EXPECT_EQ(Lines(u"1"_s).filter(u"311001/604000"_s).size(), 1);
    EXPECT_EQ(Text(u"CPZ.DB"_s, u"Text"_s, u"where \"DoklSRada\" = 'FV'"_s), u"Jednoduché"_s);
}

TEST_P(DocumentRules, ReceivablePartnerFromTheAddressBook)
{
    Insert(
        u"LADRESY.DB"_s,
        {u"Firma"_s, u"Nazev"_s, u"Prijmeni"_s, u"Misto"_s, u"ICO"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s,
         u"UrokZProdleni"_s},
        {u"ALFA"_s, u"Alfa s.r.o."_s, u"Dvořák"_s, u"Brno"_s, u"87654321"_s, u"35-123457"_s, u"0100"_s, u"77"_s, 0.05});
    AddSeries(u"FV"_s, u"1"_s, u"PZ"_s);
    m_ledger->taDoklRady.Refresh();
    ChoosePZSeries(u"FV"_s);
    TFTable& t = m_documents->taPZ;
    // Direction, credit note: penalty rate taken, bank account taken.
    const std::tuple<const char*, const char*, double, const char*> cases[] = {
        {"P", "F", 0.05, ""},
        {"P", "D", 0.0, "35-123457"},
        {"V", "F", 0.0, "35-123457"},
        {"V", "D", 0.0, ""},
    };
    for (const auto& [smer, typ, penale, ucet] : cases) {
        SCOPED_TRACE(std::string(smer) + typ);
        t.Append();
        // Direction and document type are set before the partner, because they decide which of the
        // partner's data is copied at the moment the code is typed.
        t.FieldByName(u"SmerPlatby"_s)->SetValue(QString::fromLatin1(smer));
        t.FieldByName(u"TypDokladu"_s)->SetValue(QString::fromLatin1(typ));
        t.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
        EXPECT_EQ(t.FieldByName(u"FirmaNazev"_s)->AsString(), u"Alfa s.r.o."_s);
        EXPECT_EQ(t.FieldByName(u"FirmaJmeno"_s)->AsString(), u"Dvořák"_s);
        EXPECT_EQ(t.FieldByName(u"FirmaMisto"_s)->AsString(), u"Brno"_s);
        EXPECT_EQ(t.FieldByName(u"FirmaICO"_s)->AsString(), u"87654321"_s);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"ProcPenale"_s)->AsFloat(), penale);
        EXPECT_EQ(t.FieldByName(u"BaUcet"_s)->AsString(), QString::fromLatin1(ucet));
        // The bank code goes with the account: both are taken or both stay empty. An account
        // number without its bank could not be used.
        EXPECT_EQ(t.FieldByName(u"KodBanky"_s)->AsString(), *ucet ? u"0100"_s : QString());
        t.Cancel();
    }
}

// Each case starts from a valid receivable and spoils a single field, so the error found can be
// traced to it. The same values are tried twice, as typed input refused by the field and as
// content found by the check of the record.
TEST_P(DocumentRules, ReceivablesPayablesChecks)
{
    AddSeries(u"FV"_s, u"2"_s, u"PZ"_s);
    m_ledger->taDoklRady.Refresh();
    ChoosePZSeries(u"FV"_s);
    TFTable& t = m_documents->taPZ;
    struct Case {
        const char* name;
        const char* field;
        QVariant value;
        // True asks for the full check, false for the part concerned with VAT. The same wrong
        // variable symbol is listed both ways: an error in the first, nothing in the second.
        bool full;
        const char* message;  // empty: no error
    };
    const QString vatType =
        u"Typ DPH neodpovídá zadanému druhu (resp. typ plnění neodpovídá směru platby). Uveďte typ DPH do souladu s "
        "druhem (resp. směrem platby)- u příjmu má být uskutečněné plnění, u výdeje přijaté plnění nebo vrácení "
        "daně cizincům."_s;
    const Case cases[] = {
        {"variable symbol", "VarSym", u"12a"_s, true, "Chybný nenumerický znak. Zadejte pouze číslice (0..9)."},
        {"variable symbol, VAT subset", "VarSym", u"12a"_s, false, ""},
        {"synthetic account", "UcetMD", u"311"_s, true,
         "Použitý syntetický účet 311 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické účty, "
         "použijte analytický účet."},
        {"unknown account", "UcetD", u"999999"_s, true,
         "Účet 999999 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."},
        {"direction against the kind", "SmerPlatby", u"V"_s, true,
         "Směr platby neodpovídá zadanému druhu. Opravte směr platby nebo zkontrolujte směr platby v seznamu "
         "druhů."},
        {"unknown kind", "Druh", u"XX"_s, true,
         "Chybný druh účtování XX. Opravte druh nebo jej doplňte do seznamu druhů."},
        {"advance invoice with VAT", "TypDokladu", u"Z"_s, false,
         "Zálohová faktura s DPH. U typu dokladu Z (zálohová faktura) nezadávejte informace o DPH."},
    };
    // Appends a receivable that passes the full check. A field added to the checks has to be
    // filled here as well, or the cases below would find an error they did not cause.
    const auto fill = [&t]() {
        t.Append();
        t.FieldByName(u"DokladS"_s)->SetValue(u"FV9"_s);
        t.FieldByName(u"DoklSRada"_s)->SetValue(u"FV"_s);
        t.FieldByName(u"DoklSCislo"_s)->SetValue(u"9"_s);
        t.FieldByName(u"Agenda"_s)->SetValue(u"PZ"_s);
        for (const QString& f : {u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"DatumSpl"_s, u"DatumDPH"_s})
            t.FieldByName(f)->SetValue(QDate(2008, 3, 1));
        t.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        t.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
        t.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
        t.FieldByName(u"TypDPH"_s)->SetValue(u"U22"_s);
        t.FieldByName(u"ZaklDPHz"_s)->SetValue(100.0);
        t.FieldByName(u"DPHz"_s)->SetValue(19.0);
        t.FieldByName(u"UcetMD"_s)->SetValue(u"311001"_s);
        t.FieldByName(u"UcetD"_s)->SetValue(u"604000"_s);
    };
    fill();
    // Proves the starting record has no errors before any case relies on it.
    data::TCheckList clean;
    EXPECT_FALSE(m_documents->CheckPZErrors(clean, nullptr, true)) << clean.Lines.join(u"\n"_s).toStdString();
    t.Cancel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        // A value typed in is refused by its field's check; the record's
        // check finds the same.
        if (*c.message && c.full && QByteArray(c.field) != "TypDokladu") {
            EXPECT_THROW(t.FieldByName(QString::fromLatin1(c.field))->SetValue(c.value), dataset::EAbort);
            EXPECT_NE(t.FieldByName(QString::fromLatin1(c.field))->Value(), c.value);
        }
        {
            // With validation held, the wrong value gets into the record, and the check of the
            // whole record has to find it without help from the field.
            const dataset::THeldEvents quiet(t, dataset::heFieldValidate);
            t.FieldByName(QString::fromLatin1(c.field))->SetValue(c.value);
        }
        data::TCheckList errors;
        m_documents->CheckPZErrors(errors, nullptr, c.full);
        // The message has to be among the errors but need not be the only one, since one wrong
        // value can break several rules. A case without a message must leave the list empty.
        if (*c.message)
            EXPECT_TRUE(errors.Lines.contains(QString::fromUtf8(c.message)))
                << errors.Lines.join(u"\n"_s).toStdString();
        else
            EXPECT_TRUE(errors.Lines.isEmpty()) << errors.Lines.join(u"\n"_s).toStdString();
        t.Cancel();
    }
    // A payable with supply made: the VAT type error, also in the VAT subset.
    fill();
    {
        // The outgoing direction contradicts both the kind and the VAT type. Comparing the whole
        // list shows that the VAT part reports the VAT type only and leaves the conflict with the
        // kind to the full check.
        const dataset::THeldEvents quiet(t, dataset::heFieldValidate);
        t.FieldByName(u"SmerPlatby"_s)->SetValue(u"V"_s);
    }
    data::TCheckList vat;
    m_documents->CheckPZErrors(vat, nullptr, false);
    EXPECT_EQ(vat.Lines, QStringList{vatType});
    // Records of the invoices are not checked here.
    t.FieldByName(u"Agenda"_s)->SetValue(u"VF"_s);
    t.FieldByName(u"VarSym"_s)->SetValue(u"12a"_s);
    data::TCheckList none, noWarnings;
    EXPECT_FALSE(m_documents->CheckPZErrors(none, nullptr, true));
    EXPECT_FALSE(m_documents->CheckPZWarnings(noWarnings, nullptr, true));
    t.Cancel();
    // Bank accounts: prefix and number each on their own weights.
    for (const auto& [account, valid] :
         {std::pair{u"123457"_s, true}, std::pair{u"123458"_s, false}, std::pair{u"1-123459"_s, false}}) {
        // Under the Czech modulo 11 rule, 123457 gives 7·1 + 5·2 + 4·4 + 3·8 + 2·5 + 1·10 = 77, a
        // multiple of 11, and 123458 gives 78. For 1-123459 the number gives 79 and the prefix 1.
        // Read as one number, 1123459 would give 88 and pass, so this case fails only if the two
        // parts are weighed separately.
        fill();
        t.FieldByName(u"BaUcet"_s)->SetValue(account);
        data::TCheckList warnings;
        m_documents->CheckPZWarnings(warnings, t.FieldByName(u"BaUcet"_s), true);
        EXPECT_EQ(warnings.Lines.isEmpty(), valid) << account.toStdString();
        t.Cancel();
    }
}

// Every table of every agenda the module declares takes its rights from
// the declaration: with the read right alone a new record, a change and a
// deletion are refused before any rule runs and nothing is written, and the
// CSV import is refused; with full rights the record can be changed and
// the import may run.
TEST_P(DocumentRules, EveryTableOfADeclaredAgendaRefusesChangesWithoutItsRights)
{
    // Sets exactly one level of the agenda's rights and clears the others, since each level is
    // stored as a right of its own. The import right is set separately. Both the company and the
    // entry for all companies are written, so a right left on one cannot override the other.
    const auto grant = [this](int entity, int level, bool import) {
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            for (int l : {data::RightNone, data::RightRead, data::RightAppend, data::RightEditOwn, data::RightEditAll,
                          data::RightFull})
                data::CurrentUser->SetRight(firmaId, entity, l == level, l);
            data::CurrentUser->SetRight(firmaId, entity, import, exchange::csv::kRightImport);
        }
    };
    const QStringList header = {u"DoklRada"_s, u"DoklCislo"_s};
    const QStringList item = {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s};
    // Every table gets one row by SQL under the series X, headers and items alike. Without a row,
    // the change and the deletion could not be tried.
    for (const auto& [h, p] : {std::pair{"CPOKL.DB", "CPOKLSD.DB"}, std::pair{"CBANKA.DB", "CBANKAP.DB"},
                               std::pair{"CINTDOKL.DB", "CINTDOKLSD.DB"}, std::pair{"CPREPR.DB", "CPREPRP.DB"}}) {
        Insert(QString::fromLatin1(h), header, {u"X"_s, u"1"_s});
        Insert(QString::fromLatin1(p), item, {u"X"_s, u"1"_s, 1});
    }
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"X"_s, u"1"_s});
    Insert(u"CPZZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"X"_s, u"1"_s});
    Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s}, {u"X"_s, u"1"_s, 1, 1});
    Insert(u"CUZAVOP.DB"_s, header, {u"X"_s, u"1"_s});
    const QStringList records = {u"X"_s};
    std::set<QString> edited;
    for (const TCAgenda& agenda : DocumentAgendas()) {
        // The declaration lists its tables as pointers to members of the module, so a table added
        // to an agenda there is covered here without a change to this test.
        for (TFTable TdmC::*member : agenda.Tables) {
            TFTable& table = (*m_documents).*member;
            SCOPED_TRACE((agenda.Def.FormClassName() + u" "_s + table.Name()).toStdString());
            const int entity = agenda.Def.Entity;
            EXPECT_EQ(m_documents->AccessEntity(table), entity);
            // Deleting must reach the check of rights without a confirmation being asked first.
            table.SetConfirmUsrDelete(false);
            if (!table.Active())
                m_documents->OpenTable(table);
            else
                table.Refresh();
            // Runs a change that has to fail for lack of a right. Only ERefused is caught, so
            // another exception still fails the test, and the code is compared to rule out a
            // refusal for a different reason. A table left in an editing state is returned to
            // browsing for the next attempt.
            const auto refused = [&](const std::function<void()>& change, const char* what) {
                try {
                    change();
                    ADD_FAILURE() << what << " without the right";
                } catch (const dataset::ERefused& e) {
                    EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing) << what;
                }
                if (table.State() != dataset::TDataSetState::dsBrowse)
                    table.Cancel();
            };
            grant(entity, data::RightRead, false);
            const int before = CountRows(table.TableName());
            refused([&] { table.Append(); }, "a new record");
            // An item table bound to its document may show no row at this moment. Its change and
            // deletion are then passed over here; the count at the end of the test shows whether
            // that happened.
            if (!table.IsEmpty()) {
                refused([&] { table.Edit(); }, "a change");
                refused([&] { table.Delete(); }, "a deletion");
            }
            EXPECT_EQ(CountRows(table.TableName()), before);
            std::vector<exchange::csv::TImportPair> columns;
            // The import is only constructed and asked about rights; no record is read in, so an
            // empty list of columns is enough.
            const exchange::csv::TCsvImportRun withoutRights(*m_documents, table, records, columns, {});
            EXPECT_FALSE(withoutRights.RightsRefusal().isEmpty());

            grant(entity, data::RightFull, true);
            const exchange::csv::TCsvImportRun withRights(*m_documents, table, records, columns, {});
            EXPECT_TRUE(withRights.RightsRefusal().isEmpty()) << withRights.RightsRefusal().toStdString();
            if (!table.IsEmpty()) {
                table.Edit();
                EXPECT_EQ(table.State(), dataset::TDataSetState::dsEdit);
                table.Cancel();
                edited.insert(table.Name());
            }
        }
    }
    // Four header and item pairs make 8 tables, and the receivables, their work table, the journal
    // and the closing operations make 4 more. Reaching 12 proves that no table was passed over as
    // empty, which would otherwise go unnoticed.
    EXPECT_EQ(edited.size(), 12u);
}

// The closing and opening journal belongs to the data closing: without its
// run right no row is added, changed or deleted through the dataset and the
// CSV import refuses; with it the journal takes a change.
TEST_P(DocumentRules, ClosingJournalNeedsTheRightOfTheDataClosing)
{
    TFTable& zo = m_documents->taDenikZO;
    Insert(u"CDENIKZO.DB"_s, {u"Poradi"_s, u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s}, {1, u"702"_s, u"211"_s, 600.0});
    zo.SetConfirmUsrDelete(false);
    // With both confirmations off, the outcome depends on the right alone and not on an answer to
    // a box.
    zo.SetConfirmUsrPost(false);
    if (!zo.Active())
        m_documents->OpenTable(zo);
    else
        zo.Refresh();
    // Edit and Delete need a current row. Without it, the refusals below could come from an empty
    // table and not from the right.
    ASSERT_FALSE(zo.IsEmpty());
    const auto grant = [this](bool granted) {
        // The right is granted or withdrawn at both places where it can be held, for all companies
        // and for this one.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityUzaverkaDat, granted, data::RightPouzit);
    };
    grant(false);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a new row", [&zo] { zo.Append(); }},
        {"a change", [&zo] { zo.Edit(); }},
        {"a deletion", [&zo] { zo.Delete(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // A change that goes through is reported by the failure inside the try; a refusal must
        // carry the code for a lacking right. The dataset is returned to browsing in either case,
        // so the next change starts from the same state.
        try {
            change();
            ADD_FAILURE() << "allowed without the right";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
        }
        if (zo.State() != dataset::TDataSetState::dsBrowse)
            zo.Cancel();
    }
    // The one row inserted at the start is still there and no other has been added.
    EXPECT_EQ(CountRows(u"CDENIKZO.DB"_s), 1);
    std::vector<exchange::csv::TImportPair> columns;
    const exchange::csv::TCsvImportRun import(*m_documents, zo, {u"X"_s}, columns, {});
    EXPECT_FALSE(import.RightsRefusal().isEmpty());

    grant(true);
    // The same dataset, with nothing but the right changed, now accepts the edit and the post.
    // This rules out that the refusals came from the table being read-only.
    zo.Edit();
    zo.FieldByName(u"Text"_s)->SetValue(u"Uzavření účtu 211"_s);
    zo.Post();
    EXPECT_EQ(zo.FieldByName(u"Text"_s)->AsString(), u"Uzavření účtu 211"_s);
}

// The tests above run once for each engine this line instantiates, which is why the one that
// installs a trigger asks the database which dialect to use.
PELORN_DATA_BOTH_ENGINES(DocumentRules);

}  // namespace
}  // namespace pelorn::documents
