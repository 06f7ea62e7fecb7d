// The posting-state check: the decision of one document's codes and journal
// lines, and the check table filled from a query of documents with the
// journal lines counted by document or by bank item.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/DataModuleTestSupport.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/documents/QRepPostingState.h"

#include <QDate>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A plain TEST without the fixture: the decision is called directly with two codes, a line count
// and the kind of books, so no database takes part and it runs once, not per engine.
TEST(PostingStateMessages, DecisionTable)
{
    const QString deleting = u"Chyba při mazání záznamu."_s;
    const QString posting = u"Chyba při zaúčtování záznamu."_s;
    const QString splitting = u"Chyba při rozúčtování záznamu."_s;
    const QString unposting = u"Chyba při odúčtování záznamu."_s;
    // Mode and State hold the codes that Cash below stores in ZpusobUctovani and Uctovano. An
    // empty Expected means the codes and the line count agree.
    struct TCase {
        const char* Mode;
        const char* State;
        int Lines;
        bool DoubleEntry;
        QStringList Expected;
    };
    // The line count alone does not decide. With A and A, two lines are an error in single-entry
    // books and in order in double-entry ones; with A and N, one line gives the posting text but
    // three give the splitting text.
    const TCase cases[] = {
        // Posted automatically.
        {"A", "A", 0, true, {deleting}},
        {"A", "A", 0, false, {deleting}},
        {"A", "A", 1, false, {}},
        {"A", "A", 2, false, {posting}},
        {"A", "A", 2, true, {}},
        {"A", "N", 0, false, {}},
        {"A", "N", 1, true, {posting}},
        {"A", "N", 3, true, {splitting}},
        {"A", "R", 0, true, {deleting}},
        {"A", "M", 0, false, {deleting}},
        {"A", "R", 1, true, {}},
        // Not to be posted.
        {"N", "A", 0, true, {unposting}},
        {"N", "A", 1, true, {}},
        {"N", "A", 2, false, {splitting}},
        {"N", "N", 0, true, {}},
        {"N", "N", 1, true, {posting}},
        {"N", "M", 0, true, {deleting}},
        {"N", "R", 2, true, {}},
        // Later, in the items, or undecided: never a row of the table.
        {"P", "A", 0, true, {}},
        {"S", "N", 5, false, {}},
        {"?", "A", 0, true, {}},
        // Codes that are not valid are named, and the table adds nothing.
        {"X", "A", 0, true, {u"Chybný způsob účtování \"X\""_s}},
        {"A", "X", 0, true, {u"Chybné účtování \"X\""_s}},
        {"", "", 1, true, {u"Chybný způsob účtování \"\""_s, u"Chybné účtování \"\""_s}},
    };
    // EXPECT lets the loop go on after a mismatch, so the streamed case values are what tells the
    // failing row.
    for (const TCase& c : cases)
        EXPECT_EQ(
            PostingStateMessages(QString::fromLatin1(c.Mode), QString::fromLatin1(c.State), c.Lines, c.DoubleEntry),
            c.Expected)
            << c.Mode << ' ' << c.State << ' ' << c.Lines << ' ' << c.DoubleEntry;
}

class PostingStateCheck : public DocumentReportsTest {
protected:
    // The series PK and the date are fixed, which is why the expected rows of the cash tests all
    // carry 2008-03-10.
    void Cash(const QString& doklad, const char* mode, const char* state, double castka)
    {
        Insert(
            u"CPOKL.DB"_s,
            {u"DoklRada"_s, u"Doklad"_s, u"Text"_s, u"Castka"_s, u"KdyUcPripad"_s, u"ZpusobUctovani"_s, u"Uctovano"_s},
            {u"PK"_s, doklad, u"Text "_s + doklad, castka, QDate(2008, 3, 10), QString::fromLatin1(mode),
             QString::fromLatin1(state)});
    }
    // Writes count journal lines for one document. The series is PK even for a bank statement, so
    // the lines of the bank test share only Doklad and Klic with their item.
    void Lines(const QString& doklad, int klic, int count)
    {
        for (int i = 0; i < count; ++i)
            Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s},
                   {u"PK"_s, doklad, klic, ++m_poradi, doklad});
    }
    // Sets no order, so tests must not rely on the sequence in which the check meets the
    // documents.
    db::SqlBuilder CashDocuments()
    {
        db::SqlBuilder q(u"select "_s);
        q.identList({u"Doklad"_s, u"ZpusobUctovani"_s, u"Uctovano"_s, u"Text"_s, u"Castka"_s, u"KdyUcPripad"_s});
        q.raw(u" from "_s).ident(m_shared->requireTable(u"CPOKL.DB"_s));
        return q;
    }
    // Dropping texts left by the set-up lets the tests compare the message boxes with exactly what
    // their own runs showed.
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        m_boxes.texts.clear();
    }
    // The rows of the check table, sorted as texts.
    QStringList CheckRows(const QString& table)
    {
        QStringList rows =
            Rows(table, {u"Doklad"_s, u"Datum"_s, u"Text"_s, u"Castka"_s, u"Chyba"_s}, {u"Doklad"_s, u"Chyba"_s});
        // Sorting again in memory makes the order independent of the engine's collation: the
        // apostrophe has a lower code than the digits, so P'3% comes before P1.
        rows.sort();
        return rows;
    }
    // Runs on across calls of Lines, so journal lines of different documents never share a Poradi
    // within a test.
    int m_poradi = 0;
};

TEST_P(PostingStateCheck, CashDocumentsAgainstTheirJournalLines)
{
    m_ledger->SetFirmaKind(u"J"_s);
    Cash(u"P1"_s, "A", "A", 100.0);  // posted, one line: in order
    Lines(u"P1"_s, 0, 1);
    Cash(u"P2"_s, "A", "A", 200.5);    // posted, its lines deleted
    // The apostrophe would end a quoted SQL text and the percent sign is a wildcard of LIKE, so
    // this designation matches its two lines only if it is handled as a plain value.
    Cash(u"P'3%"_s, "A", "A", 300.0);  // two lines in single-entry books
    Lines(u"P'3%"_s, 0, 2);
    Cash(u"P4"_s, "N", "A", 40.0);  // not to be posted, one line left: no row
    Lines(u"P4"_s, 0, 1);
    Cash(u"P5"_s, "X", "N", 50.0);
    TrppInfo info;
    ASSERT_TRUE(RunPostingStateCheck(u"P"_s, u"Kontrola"_s, *m_shared, CashDocuments(), info));
    EXPECT_EQ(CheckRows(u"Kontrola"_s),
              (QStringList{u"P'3%|2008-03-10|Text P'3%|300.00|Chyba při zaúčtování záznamu."_s,
                           u"P2|2008-03-10|Text P2|200.50|Chyba při mazání záznamu."_s,
                           u"P5|2008-03-10|Text P5|50.00|Chybný způsob účtování \"X\""_s}));
    // Double-entry books allow several lines of one document.
    m_ledger->SetFirmaKind(u"P"_s);
    // Fills the same table again. The row of P'3% from the first run must be gone, so a run
    // replaces the earlier contents instead of adding to them.
    ASSERT_TRUE(RunPostingStateCheck(u"P"_s, u"Kontrola"_s, *m_shared, CashDocuments(), info));
    EXPECT_EQ(CheckRows(u"Kontrola"_s), (QStringList{u"P2|2008-03-10|Text P2|200.50|Chyba při mazání záznamu."_s,
                                                     u"P5|2008-03-10|Text P5|50.00|Chybný způsob účtování \"X\""_s}));
    // An agenda of no journal counts no line for any document.
    ASSERT_TRUE(RunPostingStateCheck(u"UO"_s, u"Kontrola"_s, *m_shared, CashDocuments(), info));
    // With a count of zero, P1 (A, A) now lacks its line and P4 (N, A) turns from accepted to the
    // unposting text, while P5 is still reported for its code alone.
    EXPECT_EQ(CheckRows(u"Kontrola"_s), (QStringList{u"P'3%|2008-03-10|Text P'3%|300.00|Chyba při mazání záznamu."_s,
                                                     u"P1|2008-03-10|Text P1|100.00|Chyba při mazání záznamu."_s,
                                                     u"P2|2008-03-10|Text P2|200.50|Chyba při mazání záznamu."_s,
                                                     u"P4|2008-03-10|Text P4|40.00|Chyba při odúčtování záznamu."_s,
                                                     u"P5|2008-03-10|Text P5|50.00|Chybný způsob účtování \"X\""_s}));
    EXPECT_TRUE(m_boxes.texts.isEmpty());
}

TEST_P(PostingStateCheck, BankItemsAreCountedPerItem)
{
    // Double-entry books make the test sharp: counted by statement, item 3 would appear to have
    // two lines, which A and A accept here, and its row would be missing.
    m_ledger->SetFirmaKind(u"P"_s);
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s},
           {u"BU"_s, u"1"_s, u"BU1"_s, QDate(2008, 3, 31)});
    for (int klic : {1, 2, 3})
        Insert(u"CBANKAP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Text"_s, u"Castka"_s, u"ZpusobUctovani"_s, u"Uctovano"_s},
               {u"BU"_s, u"1"_s, klic, u"Položka %1"_s.arg(klic), 10.0 * klic, u"A"_s, u"A"_s});
    // Items 1 and 2 have a line each; item 3 has none, however many the
    // statement has as a whole.
    Lines(u"BU1"_s, 1, 1);
    Lines(u"BU1"_s, 2, 1);
    // Joins the statement (h), which gives the designation and date, with its items (p), which
    // give the codes, text and amount. Klic has to be selected, as it tells the items of one
    // statement apart.
    db::SqlBuilder q(u"select h."_s);
    q.ident(u"Doklad"_s).raw(u", h."_s).ident(u"KdyVystaveno"_s);
    for (const QString& f : {u"Klic"_s, u"ZpusobUctovani"_s, u"Uctovano"_s, u"Text"_s, u"Castka"_s})
        q.raw(u", p."_s).ident(f);
    q.raw(u" from "_s).ident(m_shared->requireTable(u"CBANKA.DB"_s)).raw(u" h join "_s);
    q.ident(m_shared->requireTable(u"CBANKAP.DB"_s)).raw(u" p on p."_s).ident(u"DoklRada"_s);
    q.raw(u" = h."_s).ident(u"DoklRada"_s).raw(u" and p."_s).ident(u"DoklCislo"_s).raw(u" = h."_s);
    q.ident(u"DoklCislo"_s).raw(u" where h."_s).ident(u"DoklRada"_s).raw(u" = "_s).value(u"BU"_s);
    TrppInfo info;
    ASSERT_TRUE(RunPostingStateCheck(u"B"_s, u"KontrolaB"_s, *m_shared, q, info));
    EXPECT_EQ(CheckRows(u"KontrolaB"_s), QStringList{u"BU1|2008-03-31|Položka 3|30.00|Chyba při mazání záznamu."_s});
}

TEST_P(PostingStateCheck, StoppedRunKeepsItsRowsAndMarksTheReport)
{
    // None of the three has a journal line, so a complete run would write three rows.
    for (const QString& doklad : {u"P1"_s, u"P2"_s, u"P3"_s})
        Cash(doklad, "A", "A", 10.0);
    TReportRec report(u"02020OS@Kontrola.txt"_s, nullptr);
    // This report is local, not m_report, so TearDown does not end its preparation; the test pairs
    // the call with EndPrepare itself.
    report.BeginPrepare();
    TrppInfo info;
    info.Report = &report;
    TDirectStepRunner runner;
    // Stopping before step 1 leaves one document processed, hence the single row expected below.
    runner.StopBeforeStep = 1;
    SetStepRunner(&runner);
    // EXPECT, not ASSERT: a fatal failure would leave the test with the step runner still pointing
    // at a destroyed local object.
    EXPECT_FALSE(RunPostingStateCheck(u"P"_s, u"Kontrola"_s, *m_shared, CashDocuments(), info));
    SetStepRunner(nullptr);
    // Only the number of rows is checked, because the unordered query does not settle which
    // document comes first.
    EXPECT_EQ(CheckRows(u"Kontrola"_s).size(), 1);
    EXPECT_EQ(m_boxes.texts, QStringList{u"Byla přerušena příprava dat"_s});
    EXPECT_TRUE(report.IsIncomplete());
    report.EndPrepare();
}

// Instantiates the TEST_P cases of this fixture; without an instantiation GoogleTest has no
// parameter to run them with.
PELORN_DATA_BOTH_ENGINES(PostingStateCheck);

}  // namespace
}  // namespace pelorn::reports::documents::test
