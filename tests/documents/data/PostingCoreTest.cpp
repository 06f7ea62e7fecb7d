/*
 * Checks how documents become journal lines, and how account turnovers, kind turnovers, paid
 * amounts and the marks of source documents follow them. The database tests post through
 * PostDocumentToJournal or edit the journal table by hand, then compare what is stored; Lines
 * gives each row as "line debit/credit amount text". Refusals are tested together with the state
 * they must leave behind: no line, no total changed. The plain TEST cases near the end compute
 * states and amounts from values alone. The macro on the last line runs the DocumentsTest cases on
 * both database engines.
 */
#include "documents/data/DataModC.h"
#include "documents/data/DocumentsTestSupport.h"
#include "documents/data/PaymentsTestSupport.h"
#include "invoicing/data/QSInvoicePosting.h"

#include "data/DMasterTotals.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/LedgerTestSupport.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::AnsweringMsgBoxes;
using test::DocumentsTest;

// The base line is the total less its VAT. Line numbers are fixed by role: 0 for the base, 1 for
// the standard rate, 2 for the reduced rate.
TEST_P(DocumentsTest, SplitsVatByAccounts)
{
    // The total carries a surplus of 0.004 that must be rounded away: 1210.00 - 210.00 leaves
    // 1000.00, and the turnovers below are exact.
    ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(u"001"_s, 1210.004, 210.0)), TPostResult::Written);
    EXPECT_EQ(Lines(u"001"_s),
              (QStringList{u"0 311001/604000 1000.00 Prodej"_s, u"1 311001/343100 210.00 DPH Prodej"_s}));
    // Both lines debit 311001, so its turnover is the whole 1210. The three-digit account 311
    // collects the same sum from the accounts under it.
    EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"ObratMD"_s), 1210.0);
    EXPECT_DOUBLE_EQ(Account(u"311"_s, u"ObratMD"_s), 1210.0);
    EXPECT_DOUBLE_EQ(Account(u"604000"_s, u"ObratD"_s), 1000.0);
    EXPECT_DOUBLE_EQ(Account(u"343100"_s, u"ObratD"_s), 210.0);

    // Both rates on their own accounts; the reduced rate alone; one account for both.
    ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(u"002"_s, 1315.0, 210.0, 105.0)), TPostResult::Written);
    // 1315 - 210 - 105 = 1000 for the base.
    EXPECT_EQ(Lines(u"002"_s), (QStringList{u"0 311001/604000 1000.00 Prodej"_s, u"1 311001/343100 210.00 DPH Prodej"_s,
                                            u"2 311001/343200 105.00 DPH Prodej"_s}));
    ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(u"003"_s, 1050.0, 0.0, 50.0)), TPostResult::Written);
    EXPECT_EQ(Lines(u"003"_s),
              (QStringList{u"0 311001/604000 1000.00 Prodej"_s, u"2 311001/343200 50.00 DPH Prodej"_s}));
    TJournalPosting same = Sale(u"004"_s, 1315.0, 210.0, 105.0);
    same.TypDPH = u"U23"_s;
    ASSERT_EQ(m_documents->PostDocumentToJournal(same), TPostResult::Written);
    EXPECT_EQ(Lines(u"004"_s),
              (QStringList{u"0 311001/604000 1000.00 Prodej"_s, u"1 311001/343100 315.00 DPH Prodej"_s}));
    // A VAT type that is missing: one VAT line on the base accounts.
    TJournalPosting missing = Sale(u"005"_s, 1315.0, 210.0, 105.0);
    missing.TypDPH = u"XX"_s;
    ASSERT_EQ(m_documents->PostDocumentToJournal(missing), TPostResult::Written);
    EXPECT_EQ(Lines(u"005"_s),
              (QStringList{u"0 311001/604000 1000.00 Prodej"_s, u"1 311001/604000 315.00 DPH Prodej"_s}));
    // A company that pays no VAT: one line.
    m_firma->SetPlatDPH(false);
    // The VAT of 210 passed in stays inside the single line of 1210. The payer setting is not put
    // back, so cases that need VAT lines belong above this one.
    ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(u"006"_s, 1210.0, 210.0)), TPostResult::Written);
    EXPECT_EQ(Lines(u"006"_s), (QStringList{u"0 311001/604000 1210.00 Prodej"_s}));
}

TEST_P(DocumentsTest, TurnoverColumnByDate)
{
    // The fields ps and obrat are the expected changes of the opening balance and of the turnover
    // when 100 is posted.
    struct Case {
        const char* name;
        QDate date;
        const char* druh;
        bool period;
        double ps, obrat;
    };
    // Before the period the amount goes to the opening balance, inside it to the turnover, after
    // it to neither. The kind PS goes to the opening balance even in mid-period, and without a
    // period any date counts as turnover.
    const Case cases[] = {
        {"before the period", QDate(2007, 12, 31), "PR", true, 100.0, 0.0},
        {"inside the period", QDate(2008, 6, 1), "PR", true, 0.0, 100.0},
        {"after the period", QDate(2009, 1, 1), "PR", true, 0.0, 0.0},
        {"opening-balance kind", QDate(2008, 6, 1), "PS", true, 100.0, 0.0},
        {"no period", QDate(2009, 1, 1), "PR", false, 0.0, 100.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings last from one case to the next, so the case without a period has to clear
        // both dates with null values.
        if (c.period)
            SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
        else
            SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QVariant(), QVariant()});
        // The cases add up in the same accounts, so each is measured as the difference from these
        // earlier readings.
        const double ps0 = Account(u"311001"_s, u"PSMD"_s), obrat0 = Account(u"311001"_s, u"ObratMD"_s);
        const double druh0 = Scalar(u"select \"Obrat\" from %1 where \"Druh\" = ?"_s.arg(
                                        db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
                                    {QString::fromLatin1(c.druh)})
                                 .toDouble();
        // A fresh number for each case; reusing one would replace the earlier case's line and
        // spoil the differences.
        TJournalPosting p = Sale(QString::number(++n), 100.0, 0.0);
        p.WithVatLines = false;
        p.KdyUcPripad = c.date;
        p.Druh = QString::fromLatin1(c.druh);
        ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
        EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"PSMD"_s) - ps0, c.ps);
        EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"ObratMD"_s) - obrat0, c.obrat);
        // Each posting moves debit and credit alike, whichever column it falls in. The sums grow
        // together by 100 + 100 + 0 + 100 + 100 over the five cases.
        EXPECT_DOUBLE_EQ(Account(u"604000"_s, u"PSD"_s) + Account(u"604000"_s, u"ObratD"_s),
                         Account(u"311001"_s, u"PSMD"_s) + Account(u"311001"_s, u"ObratMD"_s));
        // The kind follows the turnover.
        EXPECT_DOUBLE_EQ(Scalar(u"select \"Obrat\" from %1 where \"Druh\" = ?"_s.arg(
                                    db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
                                {QString::fromLatin1(c.druh)})
                                 .toDouble() -
                             druh0,
                         c.obrat);
    }
}

TEST_P(DocumentsTest, PaymentSignAndCurrency)
{
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s,
            u"CelkemVlastni"_s, u"Mena"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s},
           {u"FV"_s, u"001"_s, u"FV001"_s, u"PZ"_s, u"P"_s, 1000.0, 1000.0, u"CZK"_s, 0.0, 0.0});
    // Posts a payment under its own number. DoklSRada and DoklSCislo name the document being paid,
    // and Uhrada marks the line as a payment that counts towards it.
    const auto pay = [this](const QString& cislo, const QString& smer, double amount, const QDate& date) {
        TJournalPosting p = Sale(cislo, amount, 0.0);
        p.WithVatLines = false;
        p.SmerPlatby = smer;
        p.KdyUcPripad = date;
        p.DoklSRada = u"FV"_s;
        p.DoklSCislo = u"001"_s;
        p.Uhrada = true;
        return m_documents->PostDocumentToJournal(p);
    };
    // A payment in the document's own direction P adds to the paid amount. 400 of 1000 is a part
    // payment, state "C".
    ASSERT_EQ(pay(u"101"_s, u"P"_s, 400.0, QDate(2008, 3, 12)), TPostResult::Written);
    EXPECT_DOUBLE_EQ(PZ(u"Uhrazeno"_s), 400.0);
    EXPECT_DOUBLE_EQ(PZ(u"UhrazVlastni"_s), 400.0);
    EXPECT_EQ(PZValue(u"StavUhrad"_s).toString(), u"C"_s);
    // The opposite direction takes away: 400 - 100 = 300. It is posted second but dated a week
    // earlier, which the date checks below rely on.
    ASSERT_EQ(pay(u"102"_s, u"V"_s, 100.0, QDate(2008, 3, 5)), TPostResult::Written);
    EXPECT_DOUBLE_EQ(PZ(u"Uhrazeno"_s), 300.0);
    // The earliest and the latest payment, whatever order they were posted in.
    EXPECT_EQ(PZValue(u"DatumPrvniUhrady"_s).toDate(), QDate(2008, 3, 5));
    EXPECT_EQ(PZValue(u"DatumPoslUhrady"_s).toDate(), QDate(2008, 3, 12));
    EXPECT_EQ(Lines(u"102"_s).size(), 1);
    // Taking both payments out of the journal must also undo their effect on the receivable:
    // amount back to zero, no last payment date, state "N".
    ASSERT_EQ(m_documents->UnpostDocumentFromJournal(u"P"_s, u"101"_s, 0, true, 0), TPostResult::Written);
    ASSERT_EQ(m_documents->UnpostDocumentFromJournal(u"P"_s, u"102"_s, 0, true, 0), TPostResult::Written);
    EXPECT_DOUBLE_EQ(PZ(u"Uhrazeno"_s), 0.0);
    EXPECT_TRUE(PZValue(u"DatumPoslUhrady"_s).isNull());
    EXPECT_EQ(PZValue(u"StavUhrad"_s).toString(), u"N"_s);

    // A document in a foreign currency: only the home-currency amount moves.
    m_shared->exec(u"update %1 set \"Mena\" = 'EUR'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))));
    // The amount is not converted into euros. Seeing exactly 250 also shows that the unposting
    // above brought the home-currency amount back to zero.
    ASSERT_EQ(pay(u"103"_s, u"P"_s, 250.0, QDate(2008, 4, 1)), TPostResult::Written);
    EXPECT_DOUBLE_EQ(PZ(u"Uhrazeno"_s), 0.0);
    EXPECT_DOUBLE_EQ(PZ(u"UhrazVlastni"_s), 250.0);
}

TEST_P(DocumentsTest, RefusesWhileJournalUnsavedAndReplacesLines)
{
    ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(u"001"_s, 1210.0, 210.0)), TPostResult::Written);
    // Re-posting under a new number takes the old lines and their totals away.
    TJournalPosting renumbered = Sale(u"002"_s, 605.0, 105.0);
    // The old number names the lines to take away, the new one the lines to write. The turnover
    // must end at 605, not at 1210 + 605 = 1815.
    renumbered.OldDoklCislo = u"001"_s;
    ASSERT_EQ(m_documents->PostDocumentToJournal(renumbered), TPostResult::Written);
    EXPECT_TRUE(Lines(u"001"_s).isEmpty());
    EXPECT_EQ(Lines(u"002"_s).size(), 2);
    EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"ObratMD"_s), 605.0);
    EXPECT_DOUBLE_EQ(Account(u"311"_s, u"ObratMD"_s), 605.0);

    TFTable& denik = m_documents->taDenik;
    denik.Refresh();
    denik.First();
    // This leaves an unsaved row in the journal table. While it is pending, a posting returns
    // Refused and shows a box instead of throwing.
    m_documents->InsertJournalSplitRow();
    ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(u"003"_s, 100.0, 0.0)), TPostResult::Refused);
    // The last text recorded. QList::value gives an empty string for an index out of range, so a
    // missing box fails the comparison and does not crash the test.
    EXPECT_EQ(m_boxes.texts.value(m_boxes.texts.size() - 1),
              u"Nelze provést zaúčtování, protože v deníku je rozpracovaný a neuložený záznam. Uložte nejprve "
              "rozpracovaný záznam v deníku."_s);
    EXPECT_TRUE(Lines(u"003"_s).isEmpty());
    // Drops the pending row, which would otherwise still block postings.
    denik.Cancel();
}

TEST_P(DocumentsTest, InvoicePostingRefusedWithTheCoresReason)
{
    // The invoicing module posts through this shared object, which has to be there before the test
    // can use it.
    invoicing::TInvoiceJournal* journal = invoicing::InvoiceJournal();
    ASSERT_NE(journal, nullptr);
    invoicing::TInvoiceJournalDocument doc;
    doc.Agenda = u"P"_s;
    // The old and the new designation are equal, so Replace further down aims at the line that
    // Append writes here.
    doc.DoklSRada = doc.OldRada = u"P"_s;
    doc.DoklSCislo = doc.OldCislo = u"007"_s;
    doc.DokladS = u"P007"_s;
    doc.SmerPlatby = u"P"_s;
    doc.KdyUskutUP = QDate(2008, 3, 10);
    invoicing::TPostingEntry entry;
    entry.Text = u"Prodej"_s;
    entry.Druh = u"PR"_s;
    entry.UcetMD = u"311001"_s;
    entry.UcetD = u"604000"_s;
    entry.Amount = 100.0;
    journal->Append(doc, {entry});
    EXPECT_EQ(Lines(u"007"_s).size(), 1);
    // Without the documents' journal open the core refuses; the invoice's
    // posting fails with the core's reason, and nothing is written.
    m_documents->taDenik.Close();
    // The reason is copied out of the exception, so that the journal can be opened again before
    // anything is checked. The posting at the end needs it open.
    std::string failure;
    try {
        journal->Replace(doc, {entry});
    } catch (const std::exception& e) {
        failure = e.what();
    }
    m_documents->taDenik.Open();
    EXPECT_EQ(failure, "Data účetních dokladů nejsou otevřena (není otevřena žádná firma).");
    EXPECT_EQ(m_documents->LastPostRefusal(), u"Data účetních dokladů nejsou otevřena (není otevřena žádná firma)."_s);
    // Replace must fail before it removes anything: the line written by Append is still there.
    EXPECT_EQ(Lines(u"007"_s).size(), 1);
    // A posting that succeeds clears the reason kept from the last refusal.
    ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(u"008"_s, 100.0, 0.0)), TPostResult::Written);
    EXPECT_TRUE(m_documents->LastPostRefusal().isEmpty());
}

TEST_P(DocumentsTest, JournalRulesSplitArithmeticAndSourceMarks)
{
    // The cash document that the lines come from. Its mark Uctovano starts as "A", becomes "R"
    // once the posting is split, and "N" when the last line is gone.
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Uctovano"_s},
           {u"P"_s, u"001"_s, u"P001"_s, u"A"_s});
    TJournalPosting p = Sale(u"001"_s, 1000.0, 0.0);
    p.WithVatLines = false;
    ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
    TFTable& denik = m_documents->taDenik;
    denik.Refresh();
    ASSERT_TRUE(denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{u"001"_s, 0}));
    // Enters a split row by hand, as a user of the journal would. A line number of 0 asks
    // NextJournalPoradi for the next free one, which is 4 for the first split here; another value
    // forces that number.
    const auto addSplit = [&](double amount, const QString& smer, int poradi = 0) {
        m_documents->InsertJournalSplitRow();
        for (const QString& f : {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Agenda"_s, u"Druh"_s, u"Text"_s})
            denik.FieldByName(f)->SetValue(f == u"DoklRada"_s    ? u"P"_s
                                           : f == u"DoklCislo"_s ? u"001"_s
                                           : f == u"Doklad"_s    ? u"P001"_s
                                           : f == u"Agenda"_s    ? u"P"_s
                                           : f == u"Druh"_s      ? u"PR"_s
                                                                 : u"Rozúčtování"_s);
        denik.FieldByName(u"Klic"_s)->SetValue(0);
        denik.FieldByName(u"Poradi"_s)->SetValue(poradi ? poradi : m_documents->NextJournalPoradi(u"P"_s, u"001"_s, 0));
        denik.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 10));
        denik.FieldByName(u"UcetMD"_s)->SetValue(u"311001"_s);
        denik.FieldByName(u"UcetD"_s)->SetValue(u"211000"_s);
        denik.FieldByName(u"SmerPlatby"_s)->SetValue(smer);
        denik.FieldByName(u"Celkem"_s)->SetValue(amount);
        // Saving the row also rewrites the document's base line and the account totals, which is
        // what the checks after each call look at.
        denik.Post();
    };
    const auto base = [this]() { return Lines(u"001"_s).value(0); };
    // The stored hand change leaves the program's check lists with what the
    // stored row gives (nothing), not what an earlier record left there.
    data::CreateCheckLists();
    data::CheckErrors->Add(u"Nález jiného záznamu"_s, nullptr);
    data::CheckWarnings->Add(u"Nález jiného záznamu"_s, nullptr);
    addSplit(300.0, u"P"_s);
    EXPECT_TRUE(data::CheckErrors->IsEmpty());
    EXPECT_TRUE(data::CheckWarnings->IsEmpty());
    // The split is taken out of the base line: 1000 - 300 = 700. Both lines debit 311001, so its
    // turnover stays at 1000 while the credit is shared between 604000 and 211000.
    EXPECT_EQ(base(), u"0 311001/604000 700.00 Prodej"_s);
    EXPECT_DOUBLE_EQ(Account(u"604000"_s, u"ObratD"_s), 700.0);
    EXPECT_DOUBLE_EQ(Account(u"211000"_s, u"ObratD"_s), 300.0);
    EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"ObratMD"_s), 1000.0);
    EXPECT_EQ(Scalar(u"select \"Uctovano\" from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))))
                  .toString(),
              u"R"_s);
    // A split row whose write fails (its key is taken) moves no total and
    // leaves the base line as it was.
    EXPECT_THROW(addSplit(50.0, u"P"_s, 4), dataset::EAbort);
    EXPECT_EQ(m_boxes.texts.value(m_boxes.texts.size() - 1),
              u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s);
    // After a failed save the row is still being edited and has to be dropped before the table can
    // move on.
    denik.Cancel();
    EXPECT_EQ(base(), u"0 311001/604000 700.00 Prodej"_s);
    EXPECT_DOUBLE_EQ(Account(u"211000"_s, u"ObratD"_s), 300.0);
    EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"ObratMD"_s), 1000.0);
    // The split line turns its direction: the base line is the amount
    // plus the opposite split.
    ASSERT_TRUE(denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{u"001"_s, 4}));
    denik.Edit();
    denik.FieldByName(u"SmerPlatby"_s)->SetValue(u"V"_s);
    denik.Post();
    // With the split turned to V, the base line has to cover it as well: 1000 + 300 = 1300.
    EXPECT_EQ(base(), u"0 311001/604000 1300.00 Prodej"_s);
    // A value typed into a line is checked on its own: a bad one is refused
    // with the discrepancy list and the line keeps its value.
    denik.Edit();
    // The same "title: line" form in which ShownDiscrepancies records an error.
    const QString caption = u"Nesrovnalosti - "_s + m_ledger->JournalCaption() + u": "_s;
    for (const auto& [field, value, message] :
         {std::tuple{u"VarSym"_s, u"12a"_s, u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s},
          std::tuple{u"UcetMD"_s, u"999999"_s,
                     u"Účet 999999 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s}}) {
        // The check runs as the value is set, before any Post. The list is made anew in each
        // round, so it holds the message of this one field, and its destructor puts the earlier
        // view back.
        const QVariant kept = denik.FieldByName(field)->Value();
        test::ShownDiscrepancies list;
        EXPECT_THROW(denik.FieldByName(field)->SetValue(value), dataset::EAbort) << field.toStdString();
        EXPECT_EQ(list.shown, QStringList{caption + message});
        EXPECT_EQ(denik.FieldByName(field)->Value(), kept);
    }
    denik.Cancel();
    // The base line of a split document cannot go.
    ASSERT_TRUE(denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{u"001"_s, 0}));
    // The splits have to be deleted first. The base line carries what is left of the document's
    // amount and is reckoned from them.
    EXPECT_THROW(denik.Delete(), dataset::EAbort);
    EXPECT_EQ(m_boxes.texts.value(m_boxes.texts.size() - 1),
              u"Rozúčtovaný záznam nelze smazat. Smažte nejprve rozúčtování."_s);
    // The split line deleted: the base line is the document's amount again.
    ASSERT_TRUE(denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{u"001"_s, 4}));
    denik.Delete();
    // Deleting the V split of 300 takes its effect back: 1300 - 300 = 1000, and 211000 returns to
    // zero.
    EXPECT_EQ(base(), u"0 311001/604000 1000.00 Prodej"_s);
    EXPECT_DOUBLE_EQ(Account(u"211000"_s, u"ObratD"_s), 0.0);
    EXPECT_DOUBLE_EQ(Account(u"604000"_s, u"ObratD"_s), 1000.0);
    // The only line deleted: the cash document is not posted any more.
    ASSERT_TRUE(denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{u"001"_s, 0}));
    denik.Delete();
    EXPECT_TRUE(Lines(u"001"_s).isEmpty());
    // With its last line gone, the document leaves nothing in the turnovers either.
    EXPECT_DOUBLE_EQ(Account(u"311001"_s, u"ObratMD"_s), 0.0);
    EXPECT_EQ(Scalar(u"select \"Uctovano\" from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))))
                  .toString(),
              u"N"_s);
}

// A split line whose document's base line cannot be written is not stored:
// the save is refused with the reason and no total moves.
TEST_P(DocumentsTest, SplitLineRefusedWhenItsBaseLineCannotBeWritten)
{
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Uctovano"_s},
           {u"P"_s, u"001"_s, u"P001"_s, u"A"_s});
    TJournalPosting p = Sale(u"001"_s, 1000.0, 0.0);
    p.WithVatLines = false;
    ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
    const QString journal = db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s));
    if (Server()) {
        m_shared->exec(
            u"create function pelorn_refuse_base_line() returns trigger language plpgsql as "
            u"$$ begin if new.\"Poradi\" = 0 then raise exception 'odmítnuto'; end if; return new; end $$"_s);
        m_shared->exec(
            u"create trigger refuse_base_line before update on %1 for each row execute function "
            u"pelorn_refuse_base_line()"_s.arg(journal));
    } else {
        m_shared->exec(
            u"create trigger refuse_base_line before update on %1 when new.\"Poradi\" = 0 begin "
            u"select raise(abort, 'odmítnuto'); end"_s.arg(journal));
    }
    TFTable& denik = m_documents->taDenik;
    // The posting wrote its line outside this table's loaded rows, so they are read again before
    // the line is located.
    denik.Refresh();
    ASSERT_TRUE(denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{u"001"_s, 0}));
    m_documents->InsertJournalSplitRow();
    // The amount is a plain 300 in the document's direction, which would bring the base line from
    // 1000 to 700, and that is the update the trigger stops.
    const std::pair<const char*, QVariant> values[] = {{"Doklad", u"P001"_s},
                                                       {"Agenda", u"P"_s},
                                                       {"Druh", u"PR"_s},
                                                       {"Text", u"Rozúčtování"_s},
                                                       {"Klic", 0},
                                                       {"Poradi", 1},
                                                       {"UcetMD", u"311001"_s},
                                                       {"UcetD", u"211000"_s},
                                                       {"SmerPlatby", u"P"_s},
                                                       {"Celkem", 300.0},
                                                       {"KdyUcPripad", QDate(2008, 3, 10)}};
    for (const auto& [field, value] : values)
        denik.FieldByName(QString::fromLatin1(field))->SetValue(value);
    const QStringList refusal = test::RefusalOf([&] { denik.Post(); });
    // The list holds the refusal's code and then its message. ASSERT stops here when the size is
    // wrong, with the parts that did come printed.
    ASSERT_EQ(refusal.size(), 2) << refusal.join(u'\n').toStdString();
    EXPECT_EQ(refusal.value(0), data::kRefusalRelatedNotUpdated);
    // Only the start of the message is compared, since the rest may depend on the database engine.
    EXPECT_TRUE(refusal.value(1).startsWith(u"Nelze aktualizovat záznam, který byl původně rozúčtován. "_s +
                                            m_ledger->JournalCaption() + u": "_s))
        << refusal.value(1).toStdString();
    denik.Cancel();
    // The split's insert is undone together with the failed update: one line of 1000 remains and
    // 211000 has not moved.
    EXPECT_EQ(Lines(u"001"_s), QStringList{u"0 311001/604000 1000.00 Prodej"_s});
    EXPECT_DOUBLE_EQ(Account(u"211000"_s, u"ObratD"_s), 0.0);
    EXPECT_DOUBLE_EQ(Account(u"604000"_s, u"ObratD"_s), 1000.0);
}

// A new journal row bound to a series (the journal window's navigator)
// gets the series' next designation; unbound it gets none.
TEST_P(DocumentsTest, JournalNewRowTakesTheNextDesignationOfItsSeries)
{
    TFTable& denik = m_documents->taDenik;
    m_documents->InsertJournalSplitRow();
    EXPECT_EQ(denik.FieldByName(u"Doklad"_s)->AsString(), QString());
    denik.Cancel();
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"P"_s));
    // A local object, so the journal table has to be released from it below before the test
    // returns.
    dataset::TDataSource series;
    series.SetDataSet(&m_ledger->taDoklRady);
    denik.SetMasterFields(u"Rada"_s);
    denik.SetMasterSource(&series);
    m_documents->InsertJournalSplitRow();
    // The designation joins the series P and its next number 100; the two parts also stand in
    // their own fields.
    EXPECT_EQ(denik.FieldByName(u"Doklad"_s)->AsString(), u"P100"_s);
    EXPECT_EQ(denik.FieldByName(u"DoklRada"_s)->AsString(), u"P"_s);
    EXPECT_EQ(denik.FieldByName(u"DoklCislo"_s)->AsString(), u"100"_s);
    denik.Cancel();
    // Unties the table while the source still exists, and clears the link field with it.
    denik.SetMasterSource(nullptr);
    denik.SetMasterFields(QString());
}

// Writing fails on an account that is not in the chart: the posting is
// refused with the table and the reason, nothing is asked, and the database
// is exactly as before.
TEST_P(DocumentsTest, FailedPostingRefusesWithTheReasonAndWritesNothing)
{
    ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(u"001"_s, 1210.0, 210.0)), TPostResult::Written);
    // Takes every row of the journal, the chart and the kinds as text. The column Zmeneno is left
    // out because it may change without any change of content; compare gives 0 for equal names, so
    // a nonzero result keeps the column. Sorting makes up for the select having no order.
    const auto snapshot = [this]() {
        QStringList rows;
        for (const QString& table : {u"CDENIK.DB"_s, u"LROZVRH.DB"_s, u"LDRUHY.DB"_s}) {
            db::Statement st =
                m_shared->prepare(u"select * from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(table))));
            while (st.next()) {
                QStringList values;
                for (int i = 0; i < st.columnCount(); ++i)
                    if (st.columnName(i).compare(u"Zmeneno"_s, Qt::CaseInsensitive))
                        values << st.value(i).toString();
                rows << values.join(u'|');
            }
        }
        rows.sort();
        return rows;
    };
    const QStringList before = snapshot();
    // The same number as the document posted above. Its lines are due to be replaced, so the
    // failure must also leave those old lines in place.
    TJournalPosting wrong = Sale(u"001"_s, 500.0, 0.0);
    wrong.UcetD = u"999999"_s;
    // A handler of its own for this one posting, so that an empty list proves that no box was
    // shown.
    test::AnsweringMsgBoxes answers;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&answers);
    try {
        m_documents->PostDocumentToJournal(wrong);
        ADD_FAILURE() << "a posting to an account not in the chart was written";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRelatedNotUpdated);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nelze aktualizovat údaje v tabulce Účtový rozvrh. Neexistuje nadřízený záznam - LROZVRH.DB"_s);
    }
    SetMsgBoxHandler(previous);
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u"\n"_s).toStdString();
    EXPECT_EQ(snapshot(), before);

    // In batch mode the failure reaches the caller.
    wrong.BatchMode = true;
    // Number 002 is new, so nothing is replaced and any trace of it would show in the snapshot.
    wrong.OldDoklCislo = wrong.DoklCislo = u"002"_s;
    wrong.Poradi = 0;
    {
        // Inside a unit the bad account does not show at once. Both calls return Written, in batch
        // mode and out of it, and the error comes from Commit as EDatabaseError. The inner block
        // ends the unit before the snapshot is taken, and nothing of it may remain.
        TdmC::TJournalUnit unit(*m_documents);
        ASSERT_EQ(m_documents->PostDocumentToJournal(wrong), TPostResult::Written);
        wrong.BatchMode = false;
        ASSERT_EQ(m_documents->PostDocumentToJournal(wrong), TPostResult::Written);
        EXPECT_THROW(unit.Commit(), dataset::EDatabaseError);
    }
    EXPECT_EQ(snapshot(), before);
}

// Posting a list of documents in groups gives exactly what posting them one
// by one gives: the same journal rows and the same turnovers, when documents
// replace earlier lines, move to a new number, replace a line of their
// group, keep their other lines, pay a receivable or come in batch mode,
// and across a group's end.
TEST_P(DocumentsTest, GroupedPostingsEqualSinglePostings)
{
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s,
            u"CelkemVlastni"_s, u"Mena"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s},
           {u"FV"_s, u"001"_s, u"FV001"_s, u"PZ"_s, u"P"_s, 1000.0, 1000.0, u"CZK"_s, 0.0, 0.0});
    // Earlier lines of the documents 1 to 300.
    {
        // One unit around all 300 postings, written for good by its Commit. Document i has a base
        // of 100 × i: number 280 is 33880 with VAT of 5880, which leaves 28000.
        TdmC::TJournalUnit unit(*m_documents);
        for (int i = 1; i <= 300; ++i)
            ASSERT_EQ(m_documents->PostDocumentToJournal(Sale(QString::number(i), 121.0 * i, 21.0 * i)),
                      TPostResult::Written);
        unit.Commit();
    }
    std::vector<TJournalPosting> postings;
    for (int i = 1; i <= 260; ++i)  // replaced, over more than one group
        postings.push_back(Sale(QString::number(i), 1210.0, 210.0, i % 3 ? 0.0 : 105.0));
    TJournalPosting moved = Sale(u"900"_s, 605.0, 105.0);  // renumbered: 270 moves to 900 ...
    // Document 270 is moved away and brought back within the list. The result depends on the order
    // being kept: 270 must end with 300 and 900 with no line.
    moved.OldDoklCislo = u"270"_s;
    postings.push_back(moved);
    TJournalPosting back = Sale(u"270"_s, 300.0, 0.0);  // ... and back, in what would be the same group
    back.OldDoklCislo = u"900"_s;
    postings.push_back(back);
    // Number 5 was already posted in the loop above, and the later posting has to win: one line of
    // 500.
    postings.push_back(Sale(u"5"_s, 500.0, 0.0));         // a document of the group posted again
    TJournalPosting oneLine = Sale(u"280"_s, 99.0, 0.0);  // only the line 1 replaced
    oneLine.DeleteAllLines = false;
    oneLine.Poradi = 1;
    oneLine.WithVatLines = false;
    postings.push_back(oneLine);
    TJournalPosting payment = Sale(u"290"_s, 400.0, 0.0);
    payment.WithVatLines = false;
    payment.DoklSRada = u"FV"_s;
    payment.DoklSCislo = u"001"_s;
    // Counts towards the receivable FV 001, so CPZ.DB changes too and is part of the snapshot
    // below.
    payment.Uhrada = true;
    postings.push_back(payment);
    TJournalPosting batch = Sale(u"950"_s, 50.0, 0.0);
    batch.BatchMode = true;
    postings.push_back(batch);

    const auto snapshot = [this]() {
        QStringList rows;
        for (const QString& table : {u"CDENIK.DB"_s, u"LROZVRH.DB"_s, u"LDRUHY.DB"_s, u"CPZ.DB"_s}) {
            db::Statement st =
                m_shared->prepare(u"select * from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(table))));
            while (st.next()) {
                // Each row starts with its table's name, so that rows of different tables cannot
                // be taken for each other once all are sorted together.
                QStringList values{table};
                for (int i = 0; i < st.columnCount(); ++i)
                    // The time stamp, and the server's row identity (not
                    // given back by a rollback).
                    if (st.columnName(i).compare(u"Zmeneno"_s, Qt::CaseInsensitive) &&
                        st.columnName(i).compare(u"rowid"_s, Qt::CaseInsensitive))
                        values << st.value(i).toString();
                rows << values.join(u'|');
            }
        }
        rows.sort();
        return rows;
    };
    const QStringList before = snapshot();
    // Each way inside a unit that is rolled back afterwards.
    const auto run = [&](bool grouped) {
        QStringList after;
        db::Transaction outer(*m_shared);
        {
            TdmC::TJournalUnit unit(*m_documents);
            if (grouped) {
                EXPECT_EQ(m_documents->PostDocumentsToJournal(postings), TPostResult::Written);
            } else {
                for (const TJournalPosting& p : postings)
                    EXPECT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
            }
            unit.Commit();
        }
        after = snapshot();
        // What the postings give, seen in a few documents.
        EXPECT_EQ(Lines(u"270"_s), (QStringList{u"0 311001/604000 300.00 Prodej"_s}));
        EXPECT_TRUE(Lines(u"900"_s).isEmpty());  // moved back to 270
        EXPECT_EQ(Lines(u"5"_s), (QStringList{u"0 311001/604000 500.00 Prodej"_s}));
        EXPECT_EQ(Lines(u"280"_s),
                  (QStringList{u"0 311001/604000 28000.00 Prodej"_s, u"1 311001/604000 99.00 Prodej"_s}));
        EXPECT_EQ(Lines(u"950"_s), (QStringList{u"0 311001/604000 50.00 Prodej"_s}));
        EXPECT_DOUBLE_EQ(PZ(u"Uhrazeno"_s), 400.0);
        return after;
    };
    const QStringList single = run(false);
    // The rollback must have been complete, or the second way would start from other data and the
    // comparison would mean nothing.
    EXPECT_EQ(snapshot(), before);
    const QStringList grouped = run(true);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(grouped, single);
    // Without a unit each document is its own unit.
    ASSERT_EQ(m_documents->PostDocumentsToJournal({Sale(u"1"_s, 242.0, 42.0)}), TPostResult::Written);
    EXPECT_EQ(Lines(u"1"_s), (QStringList{u"0 311001/604000 200.00 Prodej"_s, u"1 311001/343100 42.00 DPH Prodej"_s}));
}

// The variable symbol is a bound value: an apostrophe finds nothing.
TEST_P(DocumentsTest, CountsReceivablesByBoundVariableSymbol)
{
    for (const char* cislo : {"1", "2"})
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"VarSym"_s},
               {u"FV"_s, QString::fromLatin1(cislo), u"FV"_s + QString::fromLatin1(cislo),
                QString::fromLatin1(cislo) == u"1"_s ? u"111"_s : u"222"_s});
    QString doklad;
    // One of the two rows matches, and its designation comes back through the second argument.
    EXPECT_EQ(m_documents->CountPZByVarSym(u"111"_s, doklad), 1);
    EXPECT_EQ(doklad, u"FV1"_s);
    // Pasted into the SQL text, this value would match both rows. A count of zero also has to
    // clear the designation left by the call before.
    EXPECT_EQ(m_documents->CountPZByVarSym(u"1' OR '1'='1"_s, doklad), 0);
    EXPECT_TRUE(doklad.isEmpty());
}

TEST_P(DocumentsTest, TakesVatFromThePaidDocument)
{
    // The parts add up to the total: 500 + 95 + 650 + 45 + 10 = 1300.
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"DatumDPH"_s, u"TypDPH"_s,
            u"CelkemVlastni"_s, u"BezDane"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s},
           {u"FV"_s, u"1"_s, u"FV1"_s, u"Z"_s, QDate(2008, 2, 1), u"U22"_s, 1300.0, 10.0, 500.0, 95.0, 650.0, 45.0});
    TdmC::TVatBreakdown vat;
    // 650 is half of 1300, so every part is halved: 250, 47.50, 325, 22.50 and 5, which add up to
    // 650 again.
    ASSERT_TRUE(m_documents->TakeVatFromPaidDocument(u"FV"_s, u"1"_s, 650.0, QDate(2008, 3, 5), vat));
    EXPECT_EQ(vat.TypDPH, u"U22"_s);
    EXPECT_DOUBLE_EQ(vat.ZaklDPHz, 250.0);
    EXPECT_DOUBLE_EQ(vat.DPHz, 47.5);
    EXPECT_DOUBLE_EQ(vat.ZaklDPHs, 325.0);
    EXPECT_DOUBLE_EQ(vat.DPHs, 22.5);
    EXPECT_DOUBLE_EQ(vat.BezDane, 5.0);
    EXPECT_TRUE(vat.ZpracovatDPH);
    // The VAT date is the one passed in, not the paid document's own date of 1 February.
    EXPECT_EQ(vat.DatumDPH, QDate(2008, 3, 5));
    TdmC::TVatBreakdown none;
    // There is no document number 2, so the call returns false and the breakdown keeps its empty
    // VAT type.
    EXPECT_FALSE(m_documents->TakeVatFromPaidDocument(u"FV"_s, u"2"_s, 650.0, QDate(2008, 3, 5), none));
    EXPECT_TRUE(none.TypDPH.isEmpty());
}

TEST(PaymentState, CodeAndText)
{
    struct Case {
        const char* typ;
        double celkem, uhrazeno, zalohy;
        bool storno;
        const char* code;
        const char* text;
    };
    // What remains is the total less payments and advances. -1000 + 400 leaves -600, a part
    // payment. 1000 - 999.996 leaves 0.004, which counts as paid. An overpayment is shown with the
    // document's own sign: -200 for the total of -1000, 200 for 1000.
    const Case cases[] = {
        {"F", 0.0, 0.0, 0.0, false, "U", "Nulová částka k úhradě"},
        {"D", -1000.0, -400.0, 0.0, false, "C", "Částečně uhrazeno, zbývá -600,00 CZK"},
        {"D", -1000.0, -1200.0, 0.0, false, "V", "Uhrazeno více o -200,00 CZK"},
        {"F", 1000.0, 1200.0, 0.0, false, "V", "Uhrazeno více o 200,00 CZK"},
        {"F", 1000.0, 999.996, 0.0, false, "U", "Uhrazeno"},
        {"F", 1000.0, 0.0, 300.0, true, "C", "Stornováno (placeno zálohami)"},
        {"F", 1000.0, 0.0, 0.0, false, "N", "Bez úhrad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TPZState s;
        s.TypDokladu = QString::fromLatin1(c.typ);
        s.Mena = u"CZK"_s;
        s.Celkem = c.celkem;
        s.Uhrazeno = c.uhrazeno;
        s.Zalohy = c.zalohy;
        s.Stornovano = c.storno;
        const double vyrovnano = c.uhrazeno + c.zalohy;
        // The code is worked out without c.storno. The cancelled document therefore gets "C" for
        // its 300 of advances, while its text speaks of the cancellation.
        EXPECT_EQ(PaymentStateCode(s.TypDokladu, false, c.celkem - vyrovnano, vyrovnano), QString::fromLatin1(c.code));
        EXPECT_EQ(PaymentStateText(s, u"CZK"_s, QDate(2008, 1, 1)), QString::fromUtf8(c.text));
    }
    // Nothing paid in the document's currency, but in the home currency.
    TPZState eur;
    eur.Mena = u"EUR"_s;
    eur.Celkem = 100.0;
    // The amount paid in euros stays 0 while the home-currency amount is 2500, so the text has to
    // name the currency in which nothing was paid.
    eur.UhrazVlastni = 2500.0;
    EXPECT_EQ(PaymentStateText(eur, u"CZK"_s, QDate(2008, 1, 1)), u"Bez úhrad (v EUR)"_s);
}

TEST(ReceivablesPayablesChecks, BankAccountsCheckPrefixAndNumberApart)
{
    // The digits are weighted from the right by 1, 2, 4, 8, 5, 10, 9 and the sum must divide by
    // 11. 123457 gives 77 and passes, 123458 gives 78 and fails. In the last case the number
    // 123459 gives 79 and fails, although prefix and number run together as 1123459 would give 88
    // and pass.
    EXPECT_TRUE(ledger::IsValidBankAccount(u"123457"_s));
    EXPECT_FALSE(ledger::IsValidBankAccount(u"123458"_s));
    EXPECT_FALSE(ledger::IsValidBankAccount(u"1-123459"_s));
}

TEST(JournalAmounts, OneDefinitionForEveryBookkeeping)
{
    TJournalSettings single;
    single.Books = TJournalSettings::TBooks::SingleEntry;
    single.Mena = u"CZK"_s;
    TJournalLine line;
    line.Sloupec = u"11"_s;
    line.SmerPlatby = u"P"_s;
    line.Celkem = 121.0;
    line.DPH = 21.0;
    line.KdyUcPripad = QDate(2008, 5, 1);
    // The results are whole hundredths: 121.00 - 21.00 = 100.00 is 10000. The VAT gets a column of
    // its own, 18 for this income line.
    TJournalLineAmounts a = ComputeJournalLineAmounts(line, single, {});
    EXPECT_EQ(a.CastkaMinusDPH, 10000);
    EXPECT_EQ(a.CastkaDPH, 2100);
    EXPECT_EQ(a.SloupecDPH, u"18"_s);
    line.TypDokladuS = u"D"_s;
    a = ComputeJournalLineAmounts(line, single, {});
    // For type "D" the total changes its sign but the VAT of 21 is still taken off: -12100 - 2100
    // = -14200. The VAT column changes from 18 to 25.
    EXPECT_EQ(a.CastkaMinusDPH, -14200);
    EXPECT_EQ(a.SloupecDPH, u"25"_s);
    // A payment against the paid document's direction counts against it.
    line.Uhrada = true;
    line.TypDokladuS.clear();
    // The last argument describes the paid document by direction and currency. The line runs P
    // against a document of direction V, so its 121.00 counts as -12100.
    a = ComputeJournalLineAmounts(line, single, {true, u"V"_s, u"CZK"_s});
    EXPECT_EQ(a.CastkaZn, -12100);
    a = ComputeJournalLineAmounts(line, single, {true, u"P"_s, u"EUR"_s});
    // The paid document is in euros and the books are in CZK. The amount in the document's
    // currency is therefore 0, and the home-currency amount carries the full 12100, now positive
    // because the directions agree.
    EXPECT_EQ(a.CastkaZn, 0);
    EXPECT_EQ(a.CastkaVlastniZn, 12100);
}

// Supplies the engines as parameters for the TEST_P cases of DocumentsTest above; the TEST cases
// do not depend on it.
PELORN_DATA_BOTH_ENGINES(DocumentsTest);

}  // namespace
}  // namespace pelorn::documents
