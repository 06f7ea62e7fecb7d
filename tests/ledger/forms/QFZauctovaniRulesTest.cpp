// The posting page of a document window under the journal's rules: a line
// changed there is saved with its totals and marks its source document "R".
#include "ledger/forms/QFZauctovani.h"

#include "documents/data/DocumentsTestSupport.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace pelorn::ledger::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class PostingPageRules : public documents::test::DocumentsTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        DocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The rules are installed globally and the lambda holds this, so TearDown has to remove
        // them before the fixture goes away.
        SetZauctovaniRules([this](TFTable& journal) { m_documents->AttachJournalRules(journal); });
        // The handler replaced here is kept so that TearDown can put it back.
        m_previous = SetMsgBoxHandler(&m_answers);
    }
    void TearDown() override
    {
        SetMsgBoxHandler(m_previous);
        SetZauctovaniRules({});
        DocumentsTest::TearDown();
    }
    // Reads from the database rather than from an open table, so it sees what was really saved.
    // The query has no condition and is meant for a table with a single row.
    QString Stored(const QString& table, const QString& field)
    {
        return Scalar(u"select %1 from %2"_s.arg(db::quoteIdentifier(field),
                                                 db::quoteIdentifier(m_shared->requireTable(table))))
            .toString();
    }

    documents::test::AnsweringMsgBoxes m_answers;
    TMsgBoxHandler* m_previous = nullptr;
};

TEST_P(PostingPageRules, ChangedLineMovesItsTotalsAndMarksItsSource)
{
    // The document starts as "A", so an "R" found later can only come from the changed line. Its
    // number 001 matches the sale posted below.
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Uctovano"_s},
           {u"P"_s, u"001"_s, u"P001"_s, u"A"_s});
    documents::TJournalPosting p = Sale(u"001"_s, 1000.0, 0.0);
    p.WithVatLines = false;
    ASSERT_EQ(m_documents->PostDocumentToJournal(p), documents::TPostResult::Written);

    // A document-like window: the cash documents and their posting page.
    TFTable documents;
    documents.SetTableName(u"CPOKL.DB"_s);
    documents.SetDatabase(m_shared.get());
    dataset::TDataSource source;
    source.SetDataSet(&documents);
    documents.Open();
    QWidget window;
    auto* page = new TfmZauctovani(&window);
    page->Link(&source, {}, u"P"_s);
    window.show();
    EXPECT_FALSE(page->FDBGridZauctovani()->ReadOnly());
    TFTable& lines = page->taZauctovani;
    ASSERT_FALSE(lines.IsEmpty());
    lines.First();
    // Must be set before Post, which is where the journal rules ask their question.
    m_answers.answers = {IDYES};  // change the posting only
    lines.Edit();
    lines.FieldByName(u"UcetD"_s)->SetValue(u"211000"_s);
    lines.Post();
    EXPECT_EQ(Stored(u"CPOKL.DB"_s, u"Uctovano"_s), u"R"_s);
    // The whole 1000.0 moves: the new account 211000 gains it and 604000, credited by the sale,
    // falls back to 0.0.
    EXPECT_DOUBLE_EQ(Account(u"211000"_s, u"ObratD"_s), 1000.0);
    EXPECT_DOUBLE_EQ(Account(u"604000"_s, u"ObratD"_s), 0.0);

    // The page is linked to the source over documents, so it goes before that table is closed.
    // Deleting a child widget also takes it off its parent, so the window won't delete it again.
    delete page;
    documents.Close();
}

PELORN_DATA_BOTH_ENGINES(PostingPageRules);

}  // namespace
}  // namespace pelorn::ledger::test
