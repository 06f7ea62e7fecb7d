// The windows of the accounting documents on a small company: the cash
// book, the bank statements, the journal, the small windows and the
// selection of the paid document, through the real windows offscreen.
#include "documents/forms/DocumentWindowsTestSupport.h"
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCDenik.h"
#include "documents/forms/QFCDocuments.h"
#include "documents/forms/QFCHomebanking.h"
#include "documents/forms/QFCPrevPrik.h"
#include "documents/forms/QFCSmallWindows.h"

#include "data/QGShippedRegisters.h"
#include "documents/bankfiles/HBFileLayouts.h"
#include "documents/data/PaymentsTestSupport.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FStdCtrls.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepHelpers.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAskValue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace pelorn::documents::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Drives the real document windows over a small test company and compares what the widgets show
// with what the tables then hold. A typical case sets the company kind, the rights or some rows,
// opens a window, picks a series in its tree, moves between the pages and reads the result back
// from the data module or by a direct query. The windows sit in global guarded pointers, so a case
// that tries several companies frees the window before it opens the next. Messages are collected
// in m_answers, which also supplies the replies, while real modal dialogs are worked by timers
// queued before the blocking call.
class DocumentWindows : public DocumentWindowsFixture {};

// The posting tab needs both double-entry books and right 260 on entity 1010. Kind "P" with the
// right gives 3 and 4 tabs. Taking away either the right or the kind removes one tab from each
// row, leaving 2 and 3.
TEST_P(DocumentWindows, PostingTabsFollowTheRightAndTheCompanyKind)
{
    struct TCase {
        const char* Kind;
        bool Right;
        int Tabs1, Tabs2;
    };
    for (const TCase& c : {TCase{"P", true, 3, 4}, TCase{"P", false, 2, 3}, TCase{"J", true, 2, 3}}) {
        // Kind and rights are set while no cash window exists, so the counts below show what a
        // newly opened window makes of them.
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        // The right is written for all companies and for this company alike, so the outcome does
        // not hang on which of the two entries is consulted.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1010, true, c.Right ? 260 : 14);
        // The first turn granted 260, and that grant would still stand here. The turn without the
        // right therefore has to withdraw it expressly, as granting number 14 above does not touch
        // it.
        if (!c.Right)
            for (int firmaId : {data::FirmaAll, m_firma->ID()})
                data::CurrentUser->SetRight(firmaId, 1010, false, 260);
        TfmCPokladna& w = OpenCash();
        EXPECT_EQ(w.TabSet1()->count(), c.Tabs1) << c.Kind << c.Right;
        EXPECT_EQ(w.TabSet2()->count(), c.Tabs2) << c.Kind << c.Right;
        // Freeing the window makes the next turn build a new one under its own kind and rights
        // instead of reusing this one.
        shell::FreeForm(fmCPokladna);
        Flush();
    }
    // The right granted again brings the tabs back at the company change.
    m_ledger->SetFirmaKind(u"P"_s);
    // The right is taken away before the window opens, so it starts with two tabs and the later
    // change to three can come only from FirmaChanged.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1010, false, 260);
    TfmCPokladna& w = OpenCash();
    EXPECT_EQ(w.TabSet1()->count(), 2);
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1010, true, 260);
    // Granting the right leaves the open window as it was built; the company change is the point
    // where the tabs are rebuilt. The regained tab comes last in both rows, at index 2 and at
    // index 3.
    w.FirmaChanged();
    EXPECT_EQ(w.TabSet1()->count(), 3);
    EXPECT_EQ(w.TabSet1()->tabText(2), u"&Zaúčtování"_s);
    EXPECT_EQ(w.TabSet2()->tabText(3), u"Za&účtování položky"_s);
}

TEST_P(DocumentWindows, CashBalanceAtTheRootAndInASeries)
{
    // Kind PR adds to the cash and VY takes from it: 1500.00 - 300.25 = 1199.75. Written with a
    // separator that is eight characters, so the width of nine puts one blank in front.
    StoreCash(u"PR"_s, 1500.0);
    StoreCash(u"VY"_s, 300.25);
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    // "%9.2n": two decimals, thousands separated, nine places.
    EXPECT_EQ(FormatAmount92n(1199.75), u" 1"_s + QChar(0x00A0) + u"199,75"_s);
    EXPECT_EQ(w.BalanceText(), u"Zůstatek "_s + FormatAmount92n(1199.75) + u" CZK"_s);
    // At the root the sum runs over all cash series, so only the two ends of the text are checked
    // here, not the amount between them.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    EXPECT_TRUE(w.BalanceText().startsWith(u"Zůstatek "_s));
    EXPECT_TRUE(w.BalanceText().endsWith(u" CZK"_s));
    EXPECT_EQ(w.BalanceHint(),
              u"Součet zůstatků hotovosti ve všech dokladových řadách, u cizích měn v přepočtu na vlastní měnu."_s);
    // The data module gives for the series the same number the window has just shown, so the text
    // and the calculation are tested apart.
    EXPECT_DOUBLE_EQ(m_documents->DocumentsBalance(TdmC::TWindowDocument::Cash, u"PK"_s), 1199.75);
    // A series code holding an apostrophe is only a value.
    EXPECT_DOUBLE_EQ(m_documents->DocumentsBalance(TdmC::TWindowDocument::Cash, u"P'K"_s), 0.0);
    shell::test::SaveScreenshot(&w, u"cash-list"_s);
}

// The items table is shared by the pages and relinked at each change: to the current document on
// the items page, to the tree on the page of all items, to nothing on the list. The test walks
// through the pages in that order and checks the link, the suspension of the grid and the
// read-only state at each stop.
TEST_P(DocumentWindows, PagesRelinkTheItemsAndKeepTheCurrentOne)
{
    StoreCash(u"PR"_s, 100.0);
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    // The items' grid reads the items only while it is shown.
    EXPECT_TRUE(w.FDBGrid2()->DataSetModel()->Suspended());
    // A suspended model reports no rows at all, whatever the table behind it holds.
    EXPECT_EQ(w.FDBGrid2()->model()->rowCount(), 0);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // With the header as master, the items table is narrowed to the items of the current cash
    // document.
    EXPECT_EQ(m_documents->taPokladnaSD.MasterSource(), &m_documents->dsPokladna);
    EXPECT_FALSE(w.FDBGrid2()->DataSetModel()->Suspended());
    EXPECT_EQ(w.FDBGrid2()->model()->rowCount(), m_documents->taPokladnaSD.RecordCount());
    EXPECT_FALSE(w.ItemsReadOnly());
    EXPECT_TRUE(w.HeaderEditorsEnabled());
    shell::test::SaveScreenshot(&w, u"cash-items"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
    // On the item's detail the cash header is locked. The bank window differs here: its header
    // editors stay enabled on the same page.
    EXPECT_FALSE(w.HeaderEditorsEnabled());
    shell::test::SaveScreenshot(&w, u"cash-item-detail"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    // On this page the items follow the tree's selection and not one current document, and they
    // can only be read. Going back to the list lifts the lock again.
    EXPECT_TRUE(w.ItemsReadOnly());
    EXPECT_EQ(m_documents->taPokladnaSD.MasterSource(), &w.NavigatorSource());
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    EXPECT_FALSE(w.ItemsReadOnly());
    // Leaving the items has to clear the master as well as suspend the grid, otherwise the table
    // would stay narrowed by the last link.
    EXPECT_EQ(m_documents->taPokladnaSD.MasterSource(), nullptr);
    EXPECT_TRUE(w.FDBGrid2()->DataSetModel()->Suspended());
    // F7 between the list and the items.
    w.ChangeGrid();
    EXPECT_EQ(w.CurrentPage(), TDocPage::Items);
    w.ChangeGrid();
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
}

TEST_P(DocumentWindows, SelectedSeriesIsReadWithinTheTree)
{
    // The tree: the root and the cash series P and PK (index 2 is the last).
    struct TCase {
        // The index as written in the settings file, beside the index the window is expected to
        // select. 0 and 1 are taken as they stand, while 99 lies beyond the tree and falls back to
        // its last node, 2.
        int Stored;
        int Selected;
    };
    for (const TCase& c : {TCase{0, 0}, TCase{1, 1}, TCase{99, 2}}) {
        // The window is opened once only to learn which file and section it reads. It is closed
        // before the value is written, so that nothing saved on closing can replace the value
        // under test.
        TfmCPokladna& w = OpenCash();
        const QString file = w.GetIniFileName();
        const QString section = w.GetIniSection();
        shell::FreeForm(fmCPokladna);
        Flush();
        {
            // The inner block ends the life of the ini object before the window is opened again,
            // and UpdateFile has put the value on disk by then.
            TExIniFile ini(file);
            ini.WriteInteger(section, u"SelectedRada"_s, c.Stored);
            ini.UpdateFile();
        }
        EXPECT_EQ(OpenCash().SelectedNodeIndex(), c.Selected) << c.Stored;
        shell::FreeForm(fmCPokladna);
        Flush();
    }
}

// Leaving the list with an unsaved header means posting it first. When the post is refused, the
// page change must be given up as a whole: the call returns false, and both the page and the
// selected tab stay on the list.
TEST_P(DocumentWindows, RefusedPostKeepsThePage)
{
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    TFTable& h = m_documents->taPokladna;
    h.Append();
    h.FieldByName(u"Druh"_s)->SetValue(u"XX"_s);  // no such kind: the checks refuse
    EXPECT_FALSE(w.ShowPage(TDocPage::Items));
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
    // The tab is checked apart from the page, because a tab left on the items while the list is
    // still shown would mislead the user.
    EXPECT_EQ(w.TabSet1()->currentIndex(), 0);
    // The refused record is still open in the table, and Cancel drops it so that it is not posted
    // later by some other step.
    h.Cancel();
}

TEST_P(DocumentWindows, OpenPostingOfAnUnpostedDocumentWarns)
{
    StoreCash(u"PR"_s, 100.0);
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    m_answers.texts.clear();
    w.UpdateCommands();
    // With the document unposted, neither the command that opens the posting nor the one that
    // posts an item is offered.
    EXPECT_FALSE(w.Command(u"miOpenDenik"_s)->isEnabled());
    EXPECT_FALSE(w.Command(u"miZauctovatPol"_s)->isEnabled());
    // The method is called directly although its command is disabled. It has to check the state
    // itself and answer with a message instead of opening the journal.
    w.OpenPosting(false);
    EXPECT_EQ(m_answers.texts, QStringList{u"Nelze otevřít zaúčtování. Doklad nebyl dosud zaúčtován."_s});
    // Posting through the rules, and the command follows.
    w.SetPostingMode(false, u"A"_s);
    EXPECT_EQ(m_documents->taPokladna.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    // Mode "A" writes a journal line for document 1 at once, and mode "N" further down removes it
    // again, so the mark on the header and the journal move together.
    EXPECT_EQ(CashLines(u"1"_s).size(), 1);
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miOpenDenik"_s)->isEnabled());
    w.SetPostingMode(false, u"N"_s);
    EXPECT_TRUE(CashLines(u"1"_s).isEmpty());
}

// A template is the text of a stored document, and applying it builds a new document that passes
// the same checks as one typed by hand. The three attempts cover the root, where nothing may be
// created, a proper series, and a template the checks refuse.
TEST_P(DocumentWindows, DocumentTemplateCreatesTheDocumentThroughTheRules)
{
    StoreCash(u"PR"_s, 100.0);
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    const QString text = m_documents->DocumentTemplateText(TdmC::TWindowDocument::Cash);
    // The text opens with the number of items it carries, and this document has none.
    EXPECT_TRUE(text.startsWith(u"Recs=0\r"_s));
    const int before = Rows(u"CPOKL.DB"_s);
    // At the root: the warning and nothing created.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    m_answers.texts.clear();
    w.ApplyTemplateText(text);
    EXPECT_EQ(m_answers.texts, QStringList{u"Nový výpis podle vzoru lze uložit pouze do konkrétní řady dokladů. "
                                           u"Vyberte řadu v obsahu (Alt+B)."_s});
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), before);
    // In the series: a header dated today, numbered by the series.
    SelectSeries(w, u"PK"_s);
    w.ApplyTemplateText(text);
    // The row count shows that exactly one header was added. The query on the date below then
    // finds one document dated today, so the copy does not take over the date of its pattern.
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), before + 1);
    EXPECT_EQ(Rows(u"CPOKL.DB"_s, u"\"KdyVystaveno\" = ?"_s, {QDate::currentDate()}), 1);
    // The new document also moved the totals of the series: 100 from the stored document and 100
    // from its copy give 200.
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 200.0);
    // A refused document leaves nothing.
    w.ApplyTemplateText(QString(text).replace(u"Druh=PR"_s, u"Druh=XX"_s));
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), before + 1);
}

// Carries a whole document with items through the template text and back. It first proves that a
// refusal halfway leaves no trace, then that a successful run repeats the effects of the items,
// the payment included.
TEST_P(DocumentWindows, TemplateOfADocumentWithItemsRunsTheItemRules)
{
    // A summary document with three items, the third paying FV1.
    StoreCash(u"PR"_s, 0.0);
    TFTable& sd = m_documents->taPokladnaSD;
    for (int i = 1; i <= 3; ++i) {
        sd.Append();
        sd.FieldByName(u"Text"_s)->SetValue(u"Položka %1"_s.arg(i));
        sd.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        // The items come to 100, 200 and 300, together 600, while the header was stored with 0.
        // Any amount found in the header later must therefore have come from the items.
        sd.FieldByName(u"CastkaVlastni"_s)->SetValue(100.0 * i);
        sd.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
        if (i == 3)
            sd.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
        sd.Post();
    }
    ASSERT_EQ(Rows(u"CPOKLSD.DB"_s), 3);
    // Only the third item names FV1 as the document it pays, so the amount paid starts at 300 and
    // not at 600.
    const double paidBefore = Paid(u"1"_s, u"Uhrazeno"_s);
    EXPECT_DOUBLE_EQ(paidBefore, 300.0);
    const QString text = m_documents->DocumentTemplateText(TdmC::TWindowDocument::Cash);
    EXPECT_TRUE(text.startsWith(u"Recs=3\r"_s));
    // Each item's fields carry its number as a prefix, which is what lets the test spoil the
    // second item alone further down.
    EXPECT_TRUE(text.contains(u"\r@2Text=Položka 2"_s));
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    const int headers = Rows(u"CPOKL.DB"_s);

    // A refused item leaves no document and moves nothing.
    w.ApplyTemplateText(QString(text).replace(u"@2Druh=PR"_s, u"@2Druh=XX"_s));
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), headers);
    // The refused item is the second of three, so a first item already accepted has to be taken
    // back together with the new header. The item count stays at 3, and the receivable keeps its
    // 300.
    EXPECT_EQ(Rows(u"CPOKLSD.DB"_s), 3);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), paidBefore);

    // Applied: a document dated today, three items with fresh keys, the
    // header's amount from its items and the receivable paid once more.
    w.ApplyTemplateText(text);
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), headers + 1);
    EXPECT_EQ(Rows(u"CPOKLSD.DB"_s), 6);
    // Six distinct keys over six rows prove that the copied items were given new keys and did not
    // bring the keys of their pattern along.
    EXPECT_EQ(Scalar(u"select count(distinct \"Klic\") from %1"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPOKLSD.DB"_s))))
                  .toInt(),
              6);
    // The copy holds the paying item too, so the same receivable receives another 300 and stands
    // at 600.
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), paidBefore + 300.0);
    // The date picks out the new document, as the pattern carries another one. Its amount is 100 +
    // 200 + 300 = 600, the sum of its items.
    EXPECT_DOUBLE_EQ(Scalar(u"select \"CastkaVlastni\" from %1 where \"KdyVystaveno\" = ?"_s.arg(
                                db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
                            {QDate::currentDate()})
                         .toDouble(),
                     600.0);

    // An item template applied twice gives two items with their own keys.
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // The text of a single item is taken from the item that is current on this page. It has
    // another beginning than the text of a document, and ApplyTemplateText accepts both.
    const QString item = m_documents->ItemTemplateText(TdmC::TWindowDocument::Cash);
    EXPECT_TRUE(item.startsWith(u"@#13"_s));
    w.ApplyTemplateText(item);
    w.ApplyTemplateText(item);
    // The two applications add one row each to the six, and no header is created for them.
    EXPECT_EQ(Rows(u"CPOKLSD.DB"_s), 8);
    EXPECT_EQ(Scalar(u"select count(distinct \"Klic\") from %1"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPOKLSD.DB"_s))))
                  .toInt(),
              8);
}

// The offer depends on the counter kind entered in the register of kinds. PR is given VY as its
// counter kind while VY has none, so storing a PR document asks once and storing a VY document
// does not ask.
TEST_P(DocumentWindows, PairedTransferIsOfferedOnlyForAKindWithACounterKind)
{
    Execute(u"update %1 set \"ProtiDruh\" = ? where \"Druh\" = ?"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
            {u"VY"_s, u"PR"_s});
    // The register was changed by a direct query, so the open table has to be read again before
    // the rules can see the counter kind.
    m_ledger->taDruhy.Refresh();
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    TdmC::TPaidDocHooks hooks;
    // The data module knows nothing of windows and reaches the cash book through this hook. The
    // pointer is tested first because the hook can outlive the window.
    hooks.OfferPairedTransfer = [] {
        if (fmCPokladna)
            fmCPokladna->OfferPairedTransfer();
    };
    TdmC::SetPaidDocHooks(hooks);
    const QString question = u"Vytvořit párový záznam pro příjem peněz v jiné dokladové řadě?"_s;
    struct TCase {
        const char* Druh;
        int Questions;
    };
    for (const TCase& c : {TCase{"PR", 1}, TCase{"VY", 0}}) {
        m_answers.texts.clear();
        // The answer No is set anew for each turn, so the question is counted without a paired
        // record being created.
        m_answers.answers = {IDNO};
        NewDocument(QString::fromLatin1(c.Druh), 100.0, u"N"_s);
        m_documents->taPokladna.Post();
        EXPECT_EQ(m_answers.texts.count(question), c.Questions) << c.Druh;
    }
    // Editing the stored document asks again.
    ASSERT_TRUE(m_documents->taPokladna.Locate(u"Druh"_s, u"PR"_s));
    // The located record is the PR document of the first turn. The earlier question is cleared
    // away, so that the count of 1 belongs to this edit alone.
    m_answers.texts.clear();
    m_answers.answers = {IDNO};
    m_documents->taPokladna.Edit();
    m_documents->taPokladna.FieldByName(u"Text"_s)->SetValue(u"Převod"_s);
    m_documents->taPokladna.Post();
    EXPECT_EQ(m_answers.texts.count(question), 1);
    // The hooks are set on the class and not on one data module, so they would stay in force for
    // the cases that follow unless they were emptied here.
    TdmC::SetPaidDocHooks({});
}

// Every column of the journal's grid and of the bank statement's items has
// a title in the shipped field descriptions, the partner's reckoned name
// too, so that no column is captioned by its calculated field's name.
TEST_P(DocumentWindows, JournalAndBankItemColumnsHaveTitles)
{
    // Titles are looked up under the table and the field, as in "CDENIK.DB.CaFirmaNazev". The
    // table's part is put in upper case both here and at the lookup, so the two sources may differ
    // in its case.
    std::map<QString, QString> labels;
    for (const QStringList& row : data::ReadShippedRegister(u"LZFields.csv"_s))
        labels[row.value(0).toUpper() + u'.' + row.value(1)] = row.value(4);
    ShowCDenikForm();
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCDenik);
    ASSERT_TRUE(fmCBanka);
    // The bank window's second grid holds the items, while the journal's lines are in its first.
    // Columns that are hidden or have no field are passed over, as the user sees no title for
    // them.
    for (TFDBGrid* grid : {fmCDenik->FDBGrid1(), fmCBanka->FDBGrid2()}) {
        QStringList shown;
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            const dataset::TField* f = grid->ColumnField(c);
            if (!f || grid->isColumnHidden(c))
                continue;
            shown << f->FieldName();
            const auto* table = dynamic_cast<const TFTable*>(f->DataSet());
            ASSERT_NE(table, nullptr);
            // The index operator of the map gives an empty string for an unknown key, so a field
            // without any description fails the next check in the same way as one with an empty
            // title.
            const QString label = labels[table->TableName().toUpper() + u'.' + f->FieldName()];
            EXPECT_FALSE(label.isEmpty()) << table->TableName().toStdString() << '.' << f->FieldName().toStdString();
        }
        // Besides looking for the partner's calculated name, this makes sure the loop met real
        // columns: with none shown, the title checks above would pass without testing anything.
        EXPECT_TRUE(shown.contains(u"CaFirmaNazev"_s)) << shown.join(u',').toStdString();
    }
    EXPECT_EQ(labels[u"CDENIK.DB.CaFirmaNazev"_s], u"Název firmy"_s);
    EXPECT_EQ(labels[u"CBANKAP.DB.CaFirmaNazev"_s], u"Název firmy"_s);
}

TEST_P(DocumentWindows, JournalSplitGetsTheNextLineNumber)
{
    TJournalPosting p = Sale(u"001"_s, 1210.0, 210.0);
    ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
    // Lines 0 and 1 from the core; a hand line 3.
    Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"Agenda"_s},
           {u"P"_s, u"001"_s, 0, 3, u"P001"_s, u"P"_s});
    // The hand line was inserted past the open table, so the table must be refreshed before the
    // window works with it.
    m_documents->taDenik.Refresh();
    ShowCDenikForm();
    Flush();
    ASSERT_TRUE(fmCDenik);
    TfmCDenik& w = *fmCDenik;
    EXPECT_EQ(w.windowTitle(), u"Účetní deník"_s);
    // The window opens on the first series; the root shows every line.
    EXPECT_NE(w.twNavig()->currentItem(), w.twNavig()->topLevelItem(0));
    // The reports started from the window take the series of its tree; the
    // root is no series.
    const reports::TNavigSelection* navig = reports::FindWindowNavig(u"fmCDenik"_s);
    ASSERT_NE(navig, nullptr);
    // The reports look the selection up by the name of the window. It has to agree with the node
    // of the tree now, and has to be empty once the root is chosen below.
    EXPECT_TRUE(navig->HasSelection());
    EXPECT_EQ(navig->SelectedValue(), ledger::NodeRada(w.twNavig()->currentItem()));
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    EXPECT_FALSE(navig->HasSelection());
    TFTable& d = m_documents->taDenik;
    ASSERT_TRUE(d.Locate(u"DoklRada;DoklCislo;Klic;Poradi"_s, QVariantList{u"P"_s, u"001"_s, 0, 0}));
    EXPECT_FALSE(w.CompanyLayout()->isHidden());
    // Double entry: a number ending in an odd digit shades its rows.
    EXPECT_TRUE(w.RowShaded());
    // The shading goes by the last digit of the document number, so all lines of one document look
    // alike: 001 and 003 are shaded, 004 is not.
    for (const auto& [cislo, shaded] : {std::pair{u"003"_s, true}, std::pair{u"004"_s, false}}) {
        Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s},
               {u"P"_s, cislo, 0, 5, u"P"_s});
        d.Refresh();
        ASSERT_TRUE(d.Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"P"_s, cislo}));
        EXPECT_EQ(w.RowShaded(), shaded) << cislo.toStdString();
    }
    // "311" and three blanks; an account of seven places cut to six.
    Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"UcetMD"_s, u"UcetD"_s},
           {u"P"_s, u"006"_s, 0, 0, u"311"_s, u"6040001"_s});
    d.Refresh();
    ASSERT_TRUE(d.Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"P"_s, u"006"_s}));
    // Each account takes six places, followed by " ... ". For "311" the three blanks of padding
    // and the blank before the dots make the four blanks expected here.
    EXPECT_TRUE(w.AccountBalancesText().contains(u"\r\n\r\n311    ... "_s)) << w.AccountBalancesText().toStdString();
    // "6040001" has seven places and loses the last one, giving "604000".
    EXPECT_TRUE(w.AccountBalancesText().contains(u"\r\n604000 ... "_s)) << w.AccountBalancesText().toStdString();
    ASSERT_TRUE(d.Locate(u"DoklRada;DoklCislo;Klic;Poradi"_s, QVariantList{u"P"_s, u"001"_s, 0, 0}));
    // Balance text: "311" and three blanks, an account cut to six places.
    EXPECT_TRUE(w.AccountBalancesText().contains(u"311001 ... "_s));
    EXPECT_TRUE(w.AccountBalancesText().contains(u"604000 ... "_s));
    // The split starts from the current line, so the row located above decides which document the
    // new line belongs to.
    w.SplitJournalLine();
    EXPECT_EQ(d.State(), dataset::TDataSetState::dsInsert);
    // One above the highest number, which is the hand line's 3. The document designation P001 is
    // copied from the split line as well.
    EXPECT_EQ(d.FieldByName(u"Poradi"_s)->AsInteger(), 4);
    EXPECT_EQ(d.FieldByName(u"Doklad"_s)->AsString(), u"P001"_s);
    // Refused while unsaved.
    m_answers.texts.clear();
    // The new line is still in insert state, so a second split is refused with a message and
    // leaves the unfinished record alone.
    w.SplitJournalLine();
    EXPECT_EQ(m_answers.texts,
              QStringList{u"Záznam není uložen. Před rozúčtováním dokladu nejprve uložte změny v rozpracovaném "
                          u"záznamu."_s});
    d.Cancel();
    shell::test::SaveScreenshot(&w, u"journal-double-entry"_s);
}

// One journal window serves both kinds of books. Under "P" it shows the accounts and the pairing
// mark, under "J" the money-journal column, the VAT and the direction of payment, and the two
// groups are never on view together.
TEST_P(DocumentWindows, JournalLayoutFollowsTheBooks)
{
    struct TCase {
        const char* Kind;
        bool DoubleEntry;
    };
    for (const TCase& c : {TCase{"P", true}, TCase{"J", false}}) {
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        ShowCDenikForm();
        Flush();
        ASSERT_TRUE(fmCDenik);
        TfmCDenik& w = *fmCDenik;
        // The journal keeps its own colours, not the main window's: the
        // documents' colour, the button face on a screen of 8 bits or fewer.
        EXPECT_FALSE(w.UseRootColors());
        EXPECT_EQ(w.GetColorForm(), DocumentWindowColor());
        // The argument is the colour depth of the screen. 8 is the highest depth that still gets
        // the button face, and 24 gets the documents' own colour.
        EXPECT_EQ(DocumentWindowColor(8), shell::clBtnFace);
        EXPECT_EQ(DocumentWindowColor(24), shell::TColor(16771317));
        // The money-journal column only where there is no double entry.
        bool columnShown = false;
        // The flag stays false when the column is hidden and also when the grid lacks it, so
        // either way of leaving it out satisfies the double-entry case.
        for (int col = 0; col < w.FDBGrid1()->ColumnCount(); ++col)
            if (dataset::TField* f = w.FDBGrid1()->ColumnField(col); f && f->FieldName() == u"Sloupec"_s)
                columnShown = !w.FDBGrid1()->isColumnHidden(col);
        EXPECT_EQ(columnShown, !c.DoubleEntry) << c.Kind;
        // Only editors bound to one of the listed fields are checked, and the rest of the layout
        // is passed over.
        for (TFDBEdit* e : w.CompanyLayout()->findChildren<TFDBEdit*>()) {
            const QString f = e->DataField();
            if (f == u"UcetMD"_s || f == u"UcetD"_s || f == u"ParZnak"_s) {
                EXPECT_EQ(e->isHidden(), !c.DoubleEntry) << c.Kind << ' ' << f.toStdString();
            }
            if (f == u"Sloupec"_s || f == u"DPH"_s || f == u"SmerPlatby"_s) {
                EXPECT_EQ(e->isHidden(), c.DoubleEntry) << c.Kind << ' ' << f.toStdString();
            }
        }
        shell::test::SaveScreenshot(
            &w, c.DoubleEntry ? u"journal-layout-double-entry"_s : u"journal-layout-single-entry"_s);
        shell::FreeForm(fmCDenik);
        Flush();
        // A closed journal window gives the reports no series.
        EXPECT_EQ(reports::FindWindowNavig(u"fmCDenik"_s), nullptr);
    }
}

// Follows the link between a document and its journal lines in both directions, and then the two
// ways it can break: a line that never had a source and a line whose source is not there.
TEST_P(DocumentWindows, JournalLeadsToTheSourceDocumentAndBack)
{
    NewDocument(u"PR"_s, 250.0, u"A"_s);
    // The posting mode "A" makes the journal line appear as part of storing the document, with no
    // separate posting step.
    m_documents->taPokladna.Post();
    ASSERT_FALSE(CashLines(u"1"_s).isEmpty());
    TfmCPokladna& cash = OpenCash();
    SelectSeries(cash, u"PK"_s);
    // "&Otevřít zaúčtování": the journal at the document's line.
    cash.OpenPosting(false);
    ASSERT_TRUE(fmCDenik);
    TFTable& d = m_documents->taDenik;
    EXPECT_EQ(d.FieldByName(u"DoklRada"_s)->AsString(), u"PK"_s);
    EXPECT_EQ(d.FieldByName(u"DoklCislo"_s)->AsString(), u"1"_s);
    // Back: the cash book at its root, on its list, at the document.
    cash.twNavig()->setCurrentItem(cash.twNavig()->topLevelItem(1));
    // The tree was moved off the root just before, so finding the root selected afterwards proves
    // that the jump reset it. At the root no series can hide the document looked for.
    fmCDenik->OpenSourceDocument();
    EXPECT_EQ(cash.twNavig()->currentItem(), cash.twNavig()->topLevelItem(0));
    EXPECT_EQ(cash.CurrentPage(), TDocPage::List);
    EXPECT_EQ(m_documents->taPokladna.FieldByName(u"DoklCislo"_s)->AsString(), u"1"_s);

    // A line without a source, and a source that is gone.
    Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s},
           {u"XX"_s, u"1"_s, 0, 0, u""_s});
    // This line names the agenda of internal documents, but no internal document 9 was ever
    // stored.
    Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s},
           {u"ID"_s, u"9"_s, 0, 0, u"ID"_s});
    struct TCase {
        const char* Rada;
        QString Message;
    };
    for (const TCase& c :
         {TCase{"XX", u"Záznam byl pořízen přímo do deníku, nemá odpovídající záznam v prvotní evidenci"_s},
          TCase{"ID", u"V agendě Interní doklady není odpovídající záznam"_s}}) {
        // The journal was last used for a line of series PK. Going back to the root brings lines
        // of the other series within reach of the search.
        fmCDenik->twNavig()->setCurrentItem(fmCDenik->twNavig()->topLevelItem(0));
        d.Refresh();
        ASSERT_TRUE(d.Locate(u"DoklRada"_s, QString::fromLatin1(c.Rada))) << c.Rada;
        m_answers.texts.clear();
        fmCDenik->ShowAndActivate();
        fmCDenik->OpenSourceDocument();
        EXPECT_EQ(m_answers.texts, QStringList{c.Message}) << c.Rada;
    }
}

TEST_P(DocumentWindows, HeaderIsStoredWhenTheFocusEntersTheItems)
{
    StoreCash(u"PR"_s, 100.0);
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    // Keyboard focus goes only to a widget that is visible, so this case has to show the window
    // before it sets the focus below.
    w.show();
    TFDBEdit* text = nullptr;
    TFDBEdit* datum = nullptr;
    for (TFDBEdit* e : w.HeaderBox()->findChildren<TFDBEdit*>()) {
        if (e->DataField() == u"Text"_s)
            text = e;
        if (e->DataField() == u"DatumDPH"_s)
            datum = e;
    }
    ASSERT_TRUE(text && datum);
    // Enter on an empty VAT date goes to the own amount.
    QWidget* next = nullptr;
    // The handler leaves its choice in the reference. A null left there means the usual next
    // control, so any other value is a deliberate jump.
    datum->DoKeyEnterPress(next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(static_cast<TFDBEdit*>(next)->DataField(), u"CastkaVlastni"_s);

    TFTable& h = m_documents->taPokladna;
    h.Edit();
    h.FieldByName(u"Text"_s)->SetValue(u"Změněný text"_s);
    text->setFocus();
    Flush();
    // Going to the items has to post the edited header first, because the items depend on a stored
    // document.
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    // The text is read from the table by a query and not from the open record, which would show
    // the new text even if nothing had been stored.
    EXPECT_EQ(
        Scalar(u"select \"Text\" from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s)))).toString(),
        u"Změněný text"_s);
}

TEST_P(DocumentWindows, InternalDocumentsWindowAndTheHousehold)
{
    ShowCIntDoklForm();
    Flush();
    ASSERT_TRUE(fmCIntDokl);
    EXPECT_EQ(fmCIntDokl->windowTitle(), u"Interní doklady"_s);
    EXPECT_EQ(fmCIntDokl->TabSet2()->count(), 3);  // no right 260 on entity 1040
    shell::test::SaveScreenshot(fmCIntDokl, u"internal-documents"_s);
    // A household closes the window.
    m_ledger->SetFirmaKind(u"H"_s);
    // Setting the kind does not reach windows that are already open; this call does. The internal
    // documents have no place in a household, so the window closes itself and its guarded pointer
    // becomes null.
    fmCIntDokl->FirmaChanged();
    Flush();
    EXPECT_TRUE(fmCIntDokl.isNull());
    // Its journal is the money journal, in the household layout.
    ShowCDenikForm();
    Flush();
    ASSERT_TRUE(fmCDenik);
    EXPECT_EQ(fmCDenik->windowTitle(), u"Peněžní deník"_s);
    fmCDenik->UpdateCommands();
    // Splitting a line is withdrawn altogether for a household, not merely disabled.
    EXPECT_FALSE(fmCDenik->Command(u"miRozuctovani"_s)->isVisible());
    EXPECT_FALSE(fmCDenik->HouseholdLayout()->isHidden());
    EXPECT_TRUE(fmCDenik->CompanyLayout()->isHidden());
    shell::test::SaveScreenshot(fmCDenik, u"journal-household"_s);
}

// The variable symbol holds an apostrophe, which would break a query put together from text.
// Finding the row shows that the symbol travels as a bound value.
TEST_P(DocumentWindows, PaidDocumentQueryBindsTheKey)
{
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"VarSym"_s, u"Druh"_s, u"ParZnak"_s},
           {u"FV"_s, u"7"_s, u"FV7"_s, u"O'Neil"_s, u"PR"_s, u"PZ7"_s});
    // The selection blocks in its own event loop until the dialog is closed. The timer is queued
    // beforehand, fires inside that loop and presses the button from there.
    QTimer::singleShot(0, [] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        shell::test::SaveScreenshot(dialog, u"paid-document"_s);
        dialog->findChild<QPushButton*>(u"btOK"_s)->click();
    });
    bool takeAll = false;
    QVariantList values;
    ASSERT_TRUE(SelectPZByVarSym(u"O'Neil"_s, true, takeAll, values));
    EXPECT_TRUE(takeAll);
    // The places in the list are fixed and read by position: 0 is the designation of the paid
    // document and 13 the pairing mark.
    ASSERT_EQ(values.size(), 16);
    EXPECT_EQ(values.at(0).toString(), u"FV7"_s);
    EXPECT_EQ(values.at(13).toString(), u"PZ7"_s);  // double entry: ParZnak
    // No rows: only "S&torno".
    QTimer::singleShot(0, [] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->findChild<QPushButton*>(u"btOK"_s)->isVisible());
        dialog->findChild<QPushButton*>(u"btCancel"_s)->click();
    });
    // A search that finds nothing returns false and must also empty the list, which still holds
    // the 16 values of the search before it.
    EXPECT_FALSE(SelectPZByDokladS(u"ZZ'9"_s, false, false, takeAll, values));
    EXPECT_TRUE(values.isEmpty());
}

TEST_P(DocumentWindows, PaidDocumentDialogListsTheDataTakenOverAndKeepsItsLayout)
{
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"VarSym"_s},
           {u"FV"_s, u"8"_s, u"FV8"_s, u"2008001"_s});
    // These are filled by the lambda through references. That is sound because the lambda runs
    // inside the blocking call below, while the locals are still alive.
    int width = 0;
    QString listed, first, restoredFirst;
    QTimer::singleShot(0, [&] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* tabs = dialog->findChild<QTabBar*>(u"TabSet1"_s);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(1), u"Ú&daje k převzetí"_s);
        // The second tab puts the text list in place of the grid, and going back to the first
        // restores the grid.
        tabs->setCurrentIndex(1);
        listed = dialog->findChild<QPlainTextEdit*>(u"meSeznamUdaju"_s)->toPlainText();
        EXPECT_TRUE(dialog->findChild<TFDBGrid*>(u"FDBGrid1"_s)->isHidden());
        tabs->setCurrentIndex(0);
        auto* grid = dialog->findChild<TFDBGrid*>(u"FDBGrid1"_s);
        EXPECT_FALSE(grid->isHidden());
        grid->horizontalHeader()->resizeSection(0, 177);
        // The second column moved to the front.
        grid->horizontalHeader()->moveSection(1, 0);
        // After the move the leftmost place no longer holds column 0, so the place is turned into
        // a column number before its field is read.
        first = grid->ColumnField(grid->horizontalHeader()->logicalIndex(0))->FieldName();
        // The dialog is left by cancelling, so the layout has to be kept even when no document was
        // chosen.
        dialog->findChild<QPushButton*>(u"btCancel"_s)->click();
    });
    bool takeAll = false;
    QVariantList values;
    EXPECT_FALSE(SelectPZByVarSym(u"2008001"_s, true, takeAll, values));
    // The text on the tab must match the list worked out for this company, one name on each line,
    // with the VAT entry depending on whether the company pays VAT.
    EXPECT_EQ(listed, PZFieldsToTake(true, true, false, false, m_firma->PlatDPH()).join(u'\n'));
    // The layout of the list is restored the next time.
    QTimer::singleShot(0, [&] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* grid = dialog->findChild<TFDBGrid*>(u"FDBGrid1"_s);
        // The width is asked for by column number and not by place, so this is still the column
        // that was widened before the other one was moved in front of it.
        width = grid->horizontalHeader()->sectionSize(0);
        restoredFirst = grid->ColumnField(grid->horizontalHeader()->logicalIndex(0))->FieldName();
        dialog->findChild<QPushButton*>(u"btCancel"_s)->click();
    });
    // The second dialog is opened through the other search, by designation and not by variable
    // symbol, so the stored layout is shown to serve both.
    EXPECT_FALSE(SelectPZByDokladS(u"FV8"_s, false, false, takeAll, values));
    EXPECT_EQ(width, 177);
    EXPECT_EQ(restoredFirst, first);
    EXPECT_EQ(first, u"Celkem"_s);
}

// Checks the list as a plain function of five flags, with no window or data. The designation and
// the amount come first when asked for, then the text and the partner. VAT information needs a VAT
// payer that is not a household. The rest is the bank details in bank mode, and otherwise the
// centre, activity and job, or the place, activity and person of a household.
TEST(PaidDocumentFields, ListByCompanyAndMode)
{
    struct TCase {
        bool Designation, Amount, Bank, Household, PlatDPH;
        QStringList Expected;
    };
    const std::vector<TCase> cases{
        {true,
         true,
         false,
         false,
         true,
         {u"Uhrazovaný doklad"_s, u"Částka"_s, u"Text"_s, u"Firma"_s, u"Informace o DPH"_s, u"Středisko"_s, u"Výkon"_s,
          u"Zakázka"_s}},
        {false, false, false, false, false, {u"Text"_s, u"Firma"_s, u"Středisko"_s, u"Výkon"_s, u"Zakázka"_s}},
        {false,
         false,
         true,
         false,
         true,
         {u"Text"_s, u"Firma"_s, u"Informace o DPH"_s, u"Bankovní účet"_s, u"Kód banky"_s, u"Variabilní symbol"_s}},
        {true,
         false,
         false,
         true,
         true,
         {u"Uhrazovaný doklad"_s, u"Text"_s, u"Firma"_s, u"Místo"_s, u"Činnost"_s, u"Osoba"_s}},
        {false,
         true,
         true,
         true,
         false,
         {u"Částka"_s, u"Text"_s, u"Firma"_s, u"Bankovní účet"_s, u"Kód banky"_s, u"Variabilní symbol"_s}},
    };
    // The lists are compared in order, so a change in the sequence of the names fails as well as a
    // missing one.
    for (const TCase& c : cases)
        EXPECT_EQ(PZFieldsToTake(c.Designation, c.Amount, c.Bank, c.Household, c.PlatDPH), c.Expected)
            << c.Designation << c.Amount << c.Bank << c.Household << c.PlatDPH;
}

// A household gets its own panel in place of the company's. The case follows where Enter and a
// finished lookup send the focus there; a null result throughout means that the usual next control
// is kept.
TEST_P(DocumentWindows, CashBookOfAHousehold)
{
    m_ledger->SetFirmaKind(u"H"_s);
    TfmCPokladna& w = OpenCash();
    EXPECT_EQ(w.windowTitle(), u"Hotovost"_s);
    EXPECT_FALSE(w.HouseholdPanel()->isHidden());
    for (QWidget* g : w.CompanyPanels())
        EXPECT_TRUE(g->isHidden()) << g->objectName().toStdString();
    EXPECT_TRUE(w.paMenaH()->isHidden());  // no foreign currencies
    // Enter in a filled kind moves to the text of the panel; an empty one stays.
    SelectSeries(w, u"PK"_s);
    TFTable& h = m_documents->taPokladna;
    h.Append();
    // The search stays inside the household panel, because the hidden company panels can hold
    // editors of the same fields.
    const auto edit = [&w](const QString& field) {
        for (TFDBEdit* e : w.HouseholdPanel()->findChildren<TFDBEdit*>())
            if (e->DataField() == field)
                return e;
        return static_cast<TFDBEdit*>(nullptr);
    };
    for (const auto& [druh, moves] : {std::pair{u"PR"_s, true}, std::pair{QString(), false}}) {
        // An empty kind is stored as a null value and not as an empty text.
        h.FieldByName(u"Druh"_s)->SetValue(druh.isEmpty() ? QVariant() : QVariant(druh));
        QWidget* next = nullptr;
        edit(u"Druh"_s)->OnKeyEnterPress(edit(u"Druh"_s), next);
        EXPECT_EQ(next, moves ? edit(u"Text"_s) : nullptr) << druh.toStdString();
        // The amount moves to the place only for a document with a kind.
        next = nullptr;
        edit(u"CastkaVlastni"_s)->OnKeyEnterPress(edit(u"CastkaVlastni"_s), next);
        EXPECT_EQ(next, moves ? edit(u"Stredisko"_s) : nullptr) << druh.toStdString();
        // The household panel has no kind name: a chosen kind keeps the
        // usual next control.
        EXPECT_EQ(w.FocusAfterLookup(edit(u"Druh"_s)), nullptr) << druh.toStdString();
    }
    // After a lookup in the partner: a partner of the address book goes on
    // to the amount, an unknown one keeps the usual next control; the
    // company header's partner is hidden and never the looked-up editor.
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"DOMOV"_s, u"Domov s.r.o."_s});
    struct TCase {
        const char* Firma;
        bool ToAmount;
    };
    // Only DOMOV was put into the address book. NIKDO is a filled partner that the book does not
    // know, so a filled field alone is not enough for the jump.
    for (const TCase& c : {TCase{"DOMOV", true}, TCase{"NIKDO", false}, TCase{"", false}}) {
        SCOPED_TRACE(c.Firma);
        h.FieldByName(u"Firma"_s)->SetValue(QString::fromLatin1(c.Firma));
        EXPECT_EQ(w.FocusAfterLookup(edit(u"Firma"_s)), c.ToAmount ? edit(u"CastkaVlastni"_s) : nullptr);
    }
    // With the household amount unable to take the focus, no jump.
    h.FieldByName(u"Firma"_s)->SetValue(u"DOMOV"_s);
    edit(u"CastkaVlastni"_s)->setEnabled(false);
    EXPECT_EQ(w.FocusAfterLookup(edit(u"Firma"_s)), nullptr);
    edit(u"CastkaVlastni"_s)->setEnabled(true);
    h.Cancel();
    shell::test::SaveScreenshot(&w, u"cash-household"_s);
}

TEST_P(DocumentWindows, SmallWindowsFollowTheCompanyAndTheRights)
{
    // Double entry closes the closing operations.
    ShowCUzavOpForm();
    Flush();
    EXPECT_TRUE(fmCUzavOp.isNull());
    // The opening balances need the receivables' entity.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1050, true, shell::TfmAbs::kNoRightsLevel);
    ShowCPSSaldoForm();
    Flush();
    EXPECT_TRUE(fmCPSSaldo.isNull());
    // The list was not cleared after the first window, so this single message also shows that the
    // closing operations closed without a word.
    EXPECT_EQ(m_answers.texts, QStringList{u"Nemáte přístupové oprávnění pro Pohledávky a závazky."_s});
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1050, false, shell::TfmAbs::kNoRightsLevel);
    m_answers.texts.clear();
    ShowCPSSaldoForm();
    Flush();
    ASSERT_FALSE(fmCPSSaldo.isNull());
    shell::test::SaveScreenshot(fmCPSSaldo, u"opening-balances"_s);
}

TEST_P(DocumentWindows, BankStatementsWindow)
{
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& w = *fmCBanka;
    EXPECT_EQ(w.TabSet1()->count(), 4);  // no right 260 on the bank statements
    EXPECT_EQ(w.TabSet1()->toolTip(), u"Záložku lze přepnout také poklepáním myší na tabulku nebo klávesou F7"_s);
    SelectSeries(w, u"BU"_s);
    EXPECT_TRUE(w.BalanceText().startsWith(u"Zůstatek "_s));
    shell::test::SaveScreenshot(&w, u"bank-list"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    shell::test::SaveScreenshot(&w, u"bank-items"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
    // Unlike in the cash book, the statement's header remains editable while one of its items is
    // shown in detail.
    EXPECT_TRUE(w.HeaderEditorsEnabled());
    shell::test::SaveScreenshot(&w, u"bank-detail"_s);
    // From the detail the switch leads to the grid of items and not straight to the list.
    w.ChangeGrid();
    EXPECT_EQ(w.CurrentPage(), TDocPage::Items);
}

// The window's record commands (the main navigator's "Vložit" too) act on
// the data the page shows: the statements on the list, the items on the
// items grid and on the item's detail, whatever control had the focus.
TEST_P(DocumentWindows, BankRecordCommandsFollowThePage)
{
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& w = *fmCBanka;
    SelectSeries(w, u"BU"_s);
    // The list stands at both ends of the sequence, so the way back from the detail is tested as
    // well as the way in.
    const struct {
        TDocPage Page;
        dataset::TDataSource* Source;
    } cases[] = {{TDocPage::List, &m_documents->dsBanka},
                 {TDocPage::Items, &m_documents->dsBankaP},
                 {TDocPage::Detail, &m_documents->dsBankaP},
                 {TDocPage::List, &m_documents->dsBanka}};
    for (const auto& c : cases) {
        ASSERT_TRUE(w.ShowPage(c.Page));
        Flush();
        // The focus is put on the tab bar, which belongs to no table. The active source can then
        // follow only from the page shown.
        w.TabSet1()->setFocus();
        EXPECT_EQ(w.GetActiveDataSource(), c.Source) << static_cast<int>(c.Page);
        EXPECT_EQ(w.GetActiveDataSet(), c.Source->DataSet()) << static_cast<int>(c.Page);
    }
}

// From a field to the grid (F11 from the detail): the page of the field's
// table is shown and the grid's column of the field focused.
TEST_P(DocumentWindows, FieldGoesToTheGridOfItsTable)
{
    // The test needs full rights on entity 1030 before the three windows are opened, and the two
    // series below must be in the register so that their trees have something to show.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1030, true, data::RightFull);
    AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
    AddSeries(u"PP"_s, u"1"_s, u"PP"_s);
    m_ledger->taDoklRady.Refresh();
    ShowCBankaForm();
    ShowCIntDoklForm();
    ShowCPrevPrikForm();
    Flush();
    ASSERT_TRUE(fmCBanka && fmCIntDokl && fmCPrevPrik);
    // Not the column a grid selects by itself.
    const auto secondShown = [](TFDBGrid* grid) -> dataset::TField* {
        int shown = 0;
        // The counter rises only for a visible column that has a field, as the conditions before
        // it must hold first. The loop stops at the second such column.
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (!grid->isColumnHidden(c) && grid->ColumnField(c) && ++shown == 2)
                return grid->ColumnField(c);
        return nullptr;
    };
    for (TfmCDocWindow* w :
         {static_cast<TfmCDocWindow*>(fmCBanka.data()), static_cast<TfmCDocWindow*>(fmCIntDokl.data()),
          static_cast<TfmCDocWindow*>(fmCPrevPrik.data())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->ShowAndActivate();
        Flush();
        // The fields are collected on the items page first and on the list last. The window is
        // thus on the list when the first jump starts, and the item's field has to change the
        // page.
        ASSERT_TRUE(w->ShowPage(TDocPage::Items));
        dataset::TField* itemField = secondShown(w->FDBGrid2());
        ASSERT_TRUE(w->ShowPage(TDocPage::List));
        dataset::TField* headerField = secondShown(w->FDBGrid1());
        ASSERT_NE(itemField, nullptr);
        ASSERT_NE(headerField, nullptr);
        // Each field must belong to the table its page shows, otherwise the jumps below would
        // prove nothing about choosing the page by the table.
        ASSERT_EQ(itemField->DataSet(), &w->Items());
        ASSERT_EQ(headerField->DataSet(), &w->Header());

        w->FocusGridField(itemField);
        Flush();
        EXPECT_EQ(w->CurrentPage(), TDocPage::Items);
        EXPECT_EQ(QApplication::focusWidget(), w->FDBGrid2());
        // The page and the focus alone would also be right with the wrong column, so the selected
        // field is compared too.
        EXPECT_EQ(w->FDBGrid2()->SelectedField(), itemField);

        w->FocusGridField(headerField);
        Flush();
        EXPECT_EQ(w->CurrentPage(), TDocPage::List);
        EXPECT_EQ(QApplication::focusWidget(), w->FDBGrid1());
        EXPECT_EQ(w->FDBGrid1()->SelectedField(), headerField);

        // A field of another table leaves the window as it is.
        w->FocusGridField(m_documents->taDenik.FieldByName(u"Text"_s));
        EXPECT_EQ(w->CurrentPage(), TDocPage::List);
    }
    shell::FreeForm(fmCPrevPrik.data());
    Flush();
}

// "Naplnit implicitně" on a header field offers the data module's default
// of the statement and of the internal document.
TEST_P(DocumentWindows, HeaderDefaultsComeFromTheDocumentRules)
{
    AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
    m_ledger->taDoklRady.Refresh();
    ShowCBankaForm();
    ShowCIntDoklForm();
    Flush();
    ASSERT_TRUE(fmCBanka && fmCIntDokl);
    TFTable& banka = m_documents->taBanka;
    SelectSeries(*fmCBanka, u"BU"_s);
    banka.Append();
    banka.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
    banka.FieldByName(u"KurzMn"_s)->SetValue(7.0);
    const QVariant units = m_documents->GetBankaDefaultValue(banka.FieldByName(u"KurzMn"_s));
    // The field was set to 7 on purpose, and the default must be something else. If the two were
    // equal, the check after the call would pass even if nothing had been filled in.
    ASSERT_NE(units.toDouble(), 7.0);
    // The grid's "fill with the default" runs the window's default.
    fmCBanka->FDBGrid1()->OnDefaultDBValue(nullptr, &banka, banka.FieldByName(u"KurzMn"_s));
    EXPECT_DOUBLE_EQ(banka.FieldByName(u"KurzMn"_s)->AsFloat(), units.toDouble());
    banka.Cancel();

    TFTable& intDokl = m_documents->taIntDokl;
    SelectSeries(*fmCIntDokl, u"ID"_s);
    intDokl.Append();
    intDokl.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 12));
    intDokl.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 1));
    fmCIntDokl->FDBGrid1()->OnDefaultDBValue(nullptr, &intDokl, intDokl.FieldByName(u"KdyUcPripad"_s));
    // The day of the accounting event was set to 1 March and the day of issue to 12 March. The
    // default takes over the day of issue, so the field moves to the 12th.
    EXPECT_EQ(intDokl.FieldByName(u"KdyUcPripad"_s)->AsDate(), QDate(2008, 3, 12));
    intDokl.Cancel();
}

// A 2008 company is never proposed today's date: a new cash document and
// the date the windows offer lie in the company's periods, and the date the
// user gave last is offered while it lies there.
TEST_P(DocumentWindows, ProposedDatesStayInTheCompanysPeriods)
{
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s, u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s},
             {QDate(2008, 1, 1), QDate(2008, 12, 31), QDate(2008, 1, 1), QDate(2008, 12, 31)});
    // The periods were changed in the company's record, and the ledger module has to load them
    // again before any date is proposed.
    m_ledger->LoadZpracovavaneObdobi();
    TfmCPokladna& cash = OpenCash();
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TFTable& pokladna = m_documents->taPokladna;
    SelectSeries(cash, u"PK"_s);
    pokladna.Append();
    // The company's periods end with 2008, so today's date is past them and is brought back to
    // their last day, 31 December.
    EXPECT_EQ(pokladna.FieldByName(u"KdyVystaveno"_s)->AsDate(), QDate(2008, 12, 31));
    pokladna.FieldByName(u"KdyVystaveno"_s)->Clear();
    // The field was emptied first, so the date found afterwards comes from the offered default and
    // not from the new record.
    cash.FDBGrid1()->OnDefaultDBValue(nullptr, &pokladna, pokladna.FieldByName(u"KdyVystaveno"_s));
    EXPECT_EQ(pokladna.FieldByName(u"KdyVystaveno"_s)->AsDate(), QDate(2008, 12, 31));
    // The date the user gives is the next one offered.
    pokladna.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 4, 2));
    pokladna.FieldByName(u"KdyVystaveno"_s)->Clear();
    // The field is empty again at this point, yet 2 April comes back: the date is remembered when
    // it is entered and survives the clearing. It lies within 2008, so it needs no correction.
    cash.FDBGrid1()->OnDefaultDBValue(nullptr, &pokladna, pokladna.FieldByName(u"KdyVystaveno"_s));
    EXPECT_EQ(pokladna.FieldByName(u"KdyVystaveno"_s)->AsDate(), QDate(2008, 4, 2));
    pokladna.Cancel();

    TFTable& banka = m_documents->taBanka;
    SelectSeries(*fmCBanka, u"BU"_s);
    banka.Append();
    fmCBanka->FDBGrid1()->OnDefaultDBValue(nullptr, &banka, banka.FieldByName(u"KdyVystaveno"_s));
    // The 2 April given in the cash book is not offered here. The bank statement falls back to the
    // end of its period.
    EXPECT_EQ(banka.FieldByName(u"KdyVystaveno"_s)->AsDate(), QDate(2008, 12, 31));
    banka.Cancel();
}

// The homebanking import hangs on right 200 alone. The postal import needs right 270 and a company
// that is not a household: "J" with 270 shows it, "H" with 270 does not.
TEST_P(DocumentWindows, BankImportCommandsFollowTheRightsAndTheBooks)
{
    struct TCase {
        const char* Kind;
        bool Right200, Right270;
        bool HomebankingShown, PostalShown;
    };
    for (const TCase& c : {TCase{"P", true, true, true, true}, TCase{"P", false, false, false, false},
                           TCase{"J", false, true, false, true}, TCase{"H", true, true, true, false}}) {
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            // Both rights are written in every turn, granted or withdrawn, so that nothing is
            // carried over from the company before.
            data::CurrentUser->SetRight(firmaId, 1020, c.Right200, 200);
            data::CurrentUser->SetRight(firmaId, 1020, c.Right270, 270);
        }
        ShowCBankaForm();
        Flush();
        ASSERT_TRUE(fmCBanka);
        TfmCBanka& w = *fmCBanka;
        w.UpdateCommands();
        EXPECT_EQ(w.Command(u"miImportHB"_s)->isVisible(), c.HomebankingShown) << c.Kind;
        // The button beside the menu command has to follow the same right, or the import could
        // still be started from there.
        EXPECT_EQ(!w.btImportHB()->isHidden(), c.HomebankingShown) << c.Kind;
        EXPECT_EQ(w.Command(u"miImportAV"_s)->isVisible(), c.PostalShown) << c.Kind;
        // The postal orders only from the items.
        EXPECT_FALSE(w.Command(u"miImportAV"_s)->isEnabled()) << c.Kind;
        // The item's posting editors follow the books.
        const bool doubleEntry = QString::fromLatin1(c.Kind) == u"P"_s;
        const bool household = QString::fromLatin1(c.Kind) == u"H"_s;
        // The accounts and the pairing mark belong to double entry only, the money-journal column
        // to "J" only, and the way of posting to both of them but not to a household.
        for (TFDBEdit* e : w.paDetailPolozky()->findChildren<TFDBEdit*>()) {
            const QString f = e->DataField();
            if (f == u"UcetMD"_s || f == u"ParZnak"_s) {
                EXPECT_EQ(e->isHidden(), !doubleEntry) << c.Kind << ' ' << f.toStdString();
            } else if (f == u"Sloupec"_s) {
                EXPECT_EQ(e->isHidden(), doubleEntry || household) << c.Kind;
            } else if (f == u"ZpusobUctovani"_s) {
                EXPECT_EQ(e->isHidden(), household) << c.Kind;
            }
        }
        shell::FreeForm(fmCBanka);
        Flush();
    }
}

// Runs the import from start to finish: the refusal at the root, the file dialog opened in the
// account's own folder, the statement stored with its item, and the folder kept in the settings.
TEST_P(DocumentWindows, BankHomebankingImportsTheChosenFile)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1020, true, 200);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Insert(
        u"LFIRMAUC.DB"_s,
        {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"PouzivaHB"_s, u"FormatHB"_s, u"DoklRada"_s, u"CestaKVypisu"_s},
        {u"BU"_s, u"1234567890"_s, u"0300"_s, true, u"ABO"_s, u"BU"_s, dir.path()});
    bankfiles::THBRow header;
    header.Hlavicka = true;
    // The file carries the account as sixteen digits with leading zeros, while the register holds
    // "1234567890". The import has to recognise the two as the same account.
    header.BaUcetFirmy = u"0000001234567890"_s;
    header.DatumVypisu = QDate(2008, 3, 25);
    header.CisloVypisu = u"012"_s;
    // The item starts as a copy of the header, so the account and the statement date agree in
    // both, and only what belongs to an item is changed below.
    bankfiles::THBRow item = header;
    item.Hlavicka = false;
    item.CisloVypisu.clear();
    item.SmerPlatby = u"P"_s;
    item.VS = u"2008001"_s;
    item.Text = u"Žluťoučký kůň"_s;
    item.BaUcet = u"987654321"_s;
    item.KodBanky = u"0100"_s;
    item.Castka = 1210.0;
    item.DatumSpl = QDate(2008, 3, 24);
    const QString path = dir.path() + u"/25030012.GPC"_s;
    {
        // The block closes the file when it ends, so all the bytes are written before the import
        // reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bankfiles::test::FileBytes(bankfiles::test::AboLines({header, item})));
    }
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& w = *fmCBanka;
    // The root "Vše" is refused before any dialog.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    m_answers.texts.clear();
    // No timer is queued for this call, so it has to be refused with the message alone; a dialog
    // would wait here for an answer.
    w.Command(u"miImportHB"_s)->trigger();
    EXPECT_EQ(
        m_answers.texts,
        QStringList{u"Import bankovního výpisu nelze provést při výběru Vše. Vyberte konkrétní dokladovou řadu."_s});
    // In the series the file is chosen in the dialog and imported.
    SelectSeries(w, u"BU"_s);
    m_answers.texts.clear();
    QString dialogFolder;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), u"Importovat"_s);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialogFolder = dialog->directory().absolutePath();
        dialog->selectFile(path);
        // QFileDialog declares accept as protected, while in QDialog it is public, hence the cast
        // to the base class.
        static_cast<QDialog*>(dialog)->accept();
    });
    w.btImportHB()->click();
    // The dialog starts in the folder entered for the account whose series is selected.
    EXPECT_EQ(dialogFolder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(m_answers.texts, QStringList{u"Import ukončen, souborů: vybráno 1, zpracováno 1"_s});
    // The window remembers the folder of the chosen file, and this is the value written to the
    // settings below.
    EXPECT_EQ(w.ImportDir(), QFileInfo(path).absolutePath());
    EXPECT_EQ(m_documents->taBanka.RecordCount(), 1);
    EXPECT_EQ(m_documents->taBanka.FieldByName(u"PocetPolozek"_s)->AsInteger(), 1);
    // The item's direction "P" is money received, so its 1210 appears in the credit total of the
    // statement.
    EXPECT_DOUBLE_EQ(m_documents->taBanka.FieldByName(u"CelkemKredit"_s)->AsFloat(), 1210.0);
    // The folder of the import is kept for the next start.
    TExIniFile ini(dir.path() + u"/user.ini"_s);
    w.WriteSettings(ini);
    EXPECT_EQ(ini.ReadString(w.GetIniSection(), u"ImportDir"_s, {}), QFileInfo(path).absolutePath());
    Flush();
    shell::test::SaveScreenshot(&w, u"bank-after-import"_s);
}

TEST_P(DocumentWindows, OrderExportAsksInTheWindowsDialogs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"PouzivaHB"_s, u"FormatHB"_s},
           {u"KB"_s, u"19-2000145399"_s, u"0100"_s, true, u"ABO"_s});
    const QDate due = QDate::currentDate().addDays(10);
    Insert(u"CPREPR.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"DatumSpl"_s, u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s,
            u"Celkem"_s},
           {u"PU"_s, u"0007"_s, u"PU0007"_s, due, u"KB"_s, u"19-2000145399"_s, u"0100"_s, 1000.0});
    // The folder is passed by reference. It proposes where to save, and after a successful export
    // it holds the folder that was really used.
    QString exportDir = dir.path();
    // Without items: refused with its message.
    m_answers.texts.clear();
    // The order has its header but no items yet, so the export ends with a message before any
    // dialog is opened.
    EXPECT_FALSE(ExportOrderToHomebanking(nullptr, u"Příkazy k úhradě"_s, u"PU"_s, u"0007"_s, exportDir));
    EXPECT_EQ(m_answers.texts, QStringList{u"Příkaz k úhradě neobsahuje žádnou položku, export nelze provést"_s});
    Insert(u"CPREPRP.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"BaUcet"_s, u"KodBanky"_s, u"Castka"_s, u"VarSym"_s},
           {u"PU"_s, u"0007"_s, 1, u"123457"_s, u"0800"_s, 1000.0, u"2008001"_s});
    // The accounting-file number in the value dialog, the file in the save dialog.
    const QString path = dir.path() + u"/prikaz.kpc"_s;
    QString offered;
    // Two dialogs follow one another inside a single blocking call. The outer timer serves the
    // first and, before closing it, queues the inner timer for the second.
    QTimer::singleShot(0, [&] {
        auto* ask = qobject_cast<shell::TfmAskValue*>(QApplication::activeModalWidget());
        ASSERT_NE(ask, nullptr);
        // The 7 typed here is written with three digits and turns up in the file's header line as
        // "007".
        ask->Edits().first()->setText(u"7"_s);
        QTimer::singleShot(0, [&] {
            auto* save = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(save, nullptr);
            EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
            offered = save->selectedFiles().value(0);
            save->selectFile(path);
            static_cast<QDialog*>(save)->accept();
        });
        // The click has to come last, because it closes this dialog and lets the export go on to
        // the save dialog.
        ask->Button(shell::TDlgButton::OK)->click();
    });
    m_answers.texts.clear();
    ASSERT_TRUE(ExportOrderToHomebanking(nullptr, u"Příkazy k úhradě"_s, u"PU"_s, u"0007"_s, exportDir));
    // The name is read before the test picks its own, so the ending .KPC is the one proposed by
    // the export.
    EXPECT_TRUE(offered.endsWith(u".KPC"_s)) << offered.toStdString();
    EXPECT_EQ(m_answers.texts, QStringList{u"Export příkazu k úhradě do souboru %1 byl proveden."_s.arg(path)});
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The number asked is the accounting file's number in the header.
    EXPECT_TRUE(written.readAll().contains("\r\n1 1501 007"));
    EXPECT_EQ(exportDir, QFileInfo(path).absolutePath());
}

// A company has the VAT panel, and the currency panel joins it behind tabs once foreign currencies
// are in use. A household has the currency panel in either case and no VAT. The rate of the
// statement depends on the use of foreign currencies alone.
TEST_P(DocumentWindows, BankItemDetailShowsTheVatOrTheCurrency)
{
    struct TCase {
        const char* Kind;
        bool Foreign;
        bool TabsShown, CurrencyShown, StatementRateShown;
    };
    for (const TCase& c : {TCase{"P", false, false, false, false}, TCase{"P", true, true, false, true},
                           TCase{"H", false, false, true, false}, TCase{"H", true, false, true, true}}) {
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        SetFirma({u"PouzitCiziMeny"_s}, {c.Foreign});
        ShowCBankaForm();
        Flush();
        ASSERT_TRUE(fmCBanka);
        TfmCBanka& w = *fmCBanka;
        EXPECT_EQ(!w.TabSetDPHCizi()->isHidden(), c.TabsShown) << c.Kind << c.Foreign;
        EXPECT_EQ(!w.paCiziMeny()->isHidden(), c.CurrencyShown) << c.Kind << c.Foreign;
        // The two panels share one place, so exactly one of them is shown in each of the four
        // cases.
        EXPECT_EQ(!w.paDPH()->isHidden(), !c.CurrencyShown) << c.Kind << c.Foreign;
        EXPECT_EQ(!w.paCiziMeny2()->isHidden(), c.StatementRateShown) << c.Kind << c.Foreign;
        if (c.TabsShown) {
            // Tab 1 is the currency and tab 0 the VAT; switching must hide one panel as it shows
            // the other.
            w.TabSetDPHCizi()->setCurrentIndex(1);
            EXPECT_FALSE(w.paCiziMeny()->isHidden());
            EXPECT_TRUE(w.paDPH()->isHidden());
            ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
            shell::test::SaveScreenshot(&w, u"bank-detail-currency"_s);
            w.TabSetDPHCizi()->setCurrentIndex(0);
            EXPECT_TRUE(w.paCiziMeny()->isHidden());
        }
        shell::FreeForm(fmCBanka);
        Flush();
    }
}

TEST_P(DocumentWindows, CashHeaderPartnerLinesAndVatOrCurrencyPages)
{
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"O'NEIL"_s, u"O'Neil a syn"_s});
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    // The header box also contains the household panel with editors of the same fields. Leaving
    // that panel out, and asking for the cash header as the source, makes sure the company's
    // editor is found.
    const auto edit = [this, &w](const QString& field) {
        for (TFDBEdit* e : w.HeaderBox()->findChildren<TFDBEdit*>())
            if (e->DataSource() == &m_documents->dsPokladna && e->DataField() == field &&
                !w.HouseholdPanel()->isAncestorOf(e))
                return e;
        return static_cast<TFDBEdit*>(nullptr);
    };
    // The partner's address with the second line of its name.
    for (const char* field : {"FirmaNazev", "FirmaJmeno", "FirmaUlice", "FirmaPSC", "FirmaMisto", "FirmaStat",
                              "FirmaICO", "FirmaDIC", "SmerPlatby", "Stredisko", "Vykon", "Zakazka"})
        EXPECT_NE(edit(QString::fromLatin1(field)), nullptr) << field;
    // With foreign currencies the document and the item switch between VAT and currency.
    const TVatCurrencyPages& pages = w.HeaderPages();
    EXPECT_FALSE(pages.Tabs->isHidden());
    EXPECT_FALSE(w.ItemPages().Tabs->isHidden());
    EXPECT_FALSE(pages.Vat->isHidden());
    EXPECT_TRUE(pages.Currency->isHidden());
    EXPECT_NE(pages.Vat->findChild<TFDBCheckBox*>(u"cbZpracovatDPH"_s), nullptr);
    EXPECT_FALSE(pages.Vat->findChild<TFDBCheckBox*>(u"cbZalohaUct"_s)->isHidden());  // double entry

    TFTable& h = m_documents->taPokladna;
    h.Append();
    // A partner, the page open beside it and the field Enter should reach. A known partner leads
    // to the first field of the open page, the VAT date or the rate, and an unknown one leaves the
    // usual next control.
    struct TCase {
        const char* Firma;
        int Page;                // 0 VAT, 1 currency
        const char* EnterFirma;  // the field Enter in the partner moves to; "" stays
    };
    for (const TCase& c : {TCase{"O'NEIL", 0, "DatumDPH"}, TCase{"O'NEIL", 1, "Kurz"}, TCase{"NIKDO", 0, ""}}) {
        SCOPED_TRACE(std::string(c.Firma) + " " + std::to_string(c.Page));
        pages.Tabs->setCurrentIndex(c.Page);
        EXPECT_EQ(pages.Currency->isHidden(), c.Page == 0);
        h.FieldByName(u"Firma"_s)->SetValue(QString::fromUtf8(c.Firma));
        QWidget* next = nullptr;
        // The jump depends on the page that is open when Enter is pressed, so the tab is switched
        // before the key is simulated.
        edit(u"Firma"_s)->DoKeyEnterPress(next);
        const QString expected = QString::fromLatin1(c.EnterFirma);
        EXPECT_EQ(next, expected.isEmpty() ? nullptr : static_cast<QWidget*>(edit(expected)));
        // After a lookup the same jump, without a fallback to the name.
        EXPECT_EQ(w.FocusAfterLookup(edit(u"Firma"_s)),
                  expected.isEmpty() ? nullptr : static_cast<QWidget*>(edit(expected)));
    }
    pages.Tabs->setCurrentIndex(0);
    // Enter in an empty second name line under an empty name skips the address.
    h.FieldByName(u"FirmaNazev"_s)->Clear();
    QWidget* next = nullptr;
    edit(u"FirmaJmeno"_s)->DoKeyEnterPress(next);
    // Both name lines are empty here, so there is no address to fill in and the focus passes on to
    // the VAT date. With "Novák" as the name, the next check expects no jump.
    EXPECT_EQ(next, edit(u"DatumDPH"_s));
    h.FieldByName(u"FirmaNazev"_s)->SetValue(u"Novák"_s);
    next = nullptr;
    edit(u"FirmaJmeno"_s)->DoKeyEnterPress(next);
    EXPECT_EQ(next, nullptr);
    // An empty VAT date after a lookup: on to the amount.
    EXPECT_EQ(w.FocusAfterLookup(edit(u"DatumDPH"_s)), edit(u"CastkaVlastni"_s));
    // A kind chosen from the register: on to its name, shown read-only
    // beside it; without a kind the usual next control.
    Execute(u"update %1 set \"Nazev\" = ? where \"Druh\" = ?"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
            {u"Tržba za zboží"_s, u"PR"_s});
    // The kind's name was changed by a direct query, so the register is read again before the
    // header can show it.
    m_ledger->taDruhy.Refresh();
    ASSERT_NE(edit(u"CaNazevDruhu"_s), nullptr);
    EXPECT_TRUE(edit(u"CaNazevDruhu"_s)->isReadOnly());
    h.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    EXPECT_EQ(w.FocusAfterLookup(edit(u"Druh"_s)), edit(u"CaNazevDruhu"_s));
    EXPECT_EQ(edit(u"CaNazevDruhu"_s)->text(), u"Tržba za zboží"_s);
    h.FieldByName(u"Druh"_s)->Clear();
    EXPECT_EQ(w.FocusAfterLookup(edit(u"Druh"_s)), nullptr);
    // The name beside the kind is looked up and not stored in the document, so clearing the kind
    // empties it as well.
    EXPECT_TRUE(edit(u"CaNazevDruhu"_s)->text().isEmpty());
    h.Cancel();
    shell::test::SaveScreenshot(&w, u"cash-header-currency"_s);
    // The company settings change next, so this window is freed and the one below is built from
    // the new ones.
    shell::FreeForm(fmCPokladna);
    Flush();
    // Without foreign currencies the VAT pages stand alone; the advance box
    // only in double-entry books.
    SetFirma({u"PouzitCiziMeny"_s}, {false});
    m_ledger->SetFirmaKind(u"J"_s);
    TfmCPokladna& j = OpenCash();
    EXPECT_TRUE(j.HeaderPages().Tabs->isHidden());
    EXPECT_FALSE(j.HeaderPages().Vat->isHidden());
    // The box is present in the panel but hidden, so it is looked up first and then asked for its
    // state. The item's page has a box of its own that must behave alike.
    EXPECT_TRUE(j.HeaderPages().Vat->findChild<TFDBCheckBox*>(u"cbZalohaUct"_s)->isHidden());
    EXPECT_TRUE(j.ItemPages().Vat->findChild<TFDBCheckBox*>(u"cbZalohaUctPolozka"_s)->isHidden());
}

// Checks the editors of a bank item one by one: their link to the items table, the three fields
// that follow the company's settings, and the advance box that belongs to double entry.
TEST_P(DocumentWindows, BankItemDetailEditors)
{
    struct TCase {
        const char* Kind;
        bool Strediska, Vykony, Zakazky;
        bool Zaloha;
    };
    // The two companies have opposite settings for centres, activities and jobs, so each of the
    // three editors is seen both open and read-only.
    for (const TCase& c : {TCase{"P", true, false, true, true}, TCase{"J", false, true, false, false}}) {
        SCOPED_TRACE(c.Kind);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        SetFirma({u"Strediska"_s, u"Vykony"_s, u"Zakazky"_s}, {c.Strediska, c.Vykony, c.Zakazky});
        ShowCBankaForm();
        Flush();
        ASSERT_TRUE(fmCBanka);
        TfmCBanka& w = *fmCBanka;
        const auto edit = [&w](const QString& field) {
            // The editors are found by object name, put together from the field: "KonSym" gives
            // "fedKonSymPolozka".
            return w.paDetailPolozky()->findChild<TFDBEdit*>(u"fed"_s + field + u"Polozka"_s);
        };
        for (const char* field : {"KonSym", "SpecSym", "BaUcet", "KodBanky"}) {
            ASSERT_NE(edit(QString::fromLatin1(field)), nullptr) << field;
            EXPECT_EQ(edit(QString::fromLatin1(field))->DataSource(), &m_documents->dsBankaP) << field;
        }
        // Centres, activities and jobs are editable where the company keeps them.
        EXPECT_EQ(edit(u"Stredisko"_s)->isReadOnly(), !c.Strediska);
        EXPECT_EQ(edit(u"Vykon"_s)->isReadOnly(), !c.Vykony);
        EXPECT_EQ(edit(u"Zakazka"_s)->isReadOnly(), !c.Zakazky);
        auto* zahrnout = w.paDPH()->findChild<TFDBCheckBox*>(u"cbZpracovatDPHPolozka"_s);
        auto* zaloha = w.paDPH()->findChild<TFDBCheckBox*>(u"cbZalohaUctPolozka"_s);
        ASSERT_TRUE(zahrnout && zaloha);
        EXPECT_EQ(zahrnout->text(), u"Zahrnout do zprac."_s);
        EXPECT_EQ(zaloha->text(), u"Záloha"_s);
        // The advance box exists under both kinds of books, and only its visibility changes.
        EXPECT_EQ(zaloha->isHidden(), !c.Zaloha);
        if (c.Zaloha) {
            ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
            shell::test::SaveScreenshot(&w, u"bank-detail-editors"_s);
        }
        shell::FreeForm(fmCBanka);
        Flush();
    }
}

// Supplies the parameters for the TEST_P cases of this fixture. Googletest does not run such cases
// without an instantiation, so this line has to stay with them.
PELORN_DATA_BOTH_ENGINES(DocumentWindows);

}  // namespace
}  // namespace pelorn::documents::forms
