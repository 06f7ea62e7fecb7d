/*
 * Drives a document window through its navigator tree and its posting page, and checks what the
 * data sets then show. Selecting a tree node links the documents to the navigator's source for a
 * series, or unlinks them for the root, after any pending edit has been posted. The posting page
 * follows the current document or item through a data source that is handed on when the page is
 * replaced. The fixture owns the data and the window only points to it, so the window is freed
 * first.
 */
#include "ledger/forms/QLNavigator.h"

#include "LedgerFormsTestSupport.h"

#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QFZauctovani.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/SqlBuilder.h"

#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace pelorn::ledger::test {
namespace {

using shell::test::Flush;

// The document window open in the main window on the series of agenda "ID".
class DocumentWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::test::SetTestIniFileName(ini.FileName());
        main.Window.show();
        // The form is created after the main window is shown and is given the fixture's data by
        // reference to work on, so tests can read the effect of a selection directly from data.
        form = shell::CreateForm<TfmCIntDokl>(data);
        Flush();
    }
    void TearDown() override
    {
        shell::FreeForm(form);
        Flush();
    }
    QTreeWidgetItem* Root() { return form->twNavig()->topLevelItem(0); }
    // Finds a node by the series it carries, not by its caption or position, so tests keep working
    // when a rebuild changes the order. Gives null when the series is not in the tree.
    QTreeWidgetItem* SeriesNode(const QString& rada)
    {
        for (int i = 0; i < Root()->childCount(); ++i)
            if (NodeRada(Root()->child(i)) == rada)
                return Root()->child(i);
        return nullptr;
    }
    // Selects as a user would, through the tree's current item, so the window's own change
    // handling runs rather than a direct call to NavigatorDoklRadyChange.
    void Select(QTreeWidgetItem* node)
    {
        form->twNavig()->setCurrentItem(node);
        Flush();
    }
    // Counts the documents under the current link: 3 at the root, 2 for series ID and 1 for IDB.
    int Documents() { return data.taDoklady.RecordCount(); }

    shell::test::TFakeMain main;
    shell::test::TTestIni ini;
    TLedgerDocData data;
    shell::test::TRecordingBoxes boxes;
    TfmCIntDokl* form = nullptr;
};

TEST_F(DocumentWindow, NavigatorListsTheSeriesOfTheAgendaUnderTheRoot)
{
    ASSERT_EQ(form->twNavig()->topLevelItemCount(), 1);
    EXPECT_EQ(Root()->text(0), QStringLiteral("Vše"));
    // An empty series is what tells the root apart from the series nodes.
    EXPECT_TRUE(NodeRada(Root()).isEmpty());
    ASSERT_EQ(Root()->childCount(), 2);  // the cash series "P" belongs to another agenda
    EXPECT_EQ(Root()->child(0)->text(0), QStringLiteral("ID ... Interní doklady"));
    EXPECT_EQ(Root()->child(1)->text(0), QStringLiteral("IDB ... Interní banka"));
    EXPECT_EQ(NodeRada(Root()->child(1)), QStringLiteral("IDB"));
    EXPECT_EQ(form->twNavig()->currentItem(), Root());
    // The flag must be down again after filling, since the build itself changes the tree.
    EXPECT_FALSE(form->NavigatorUpdating);
    EXPECT_EQ(Documents(), 3);
}

TEST_F(DocumentWindow, ChoosingASeriesShowsItsDocumentsAndTheRootShowsAll)
{
    Select(SeriesNode(QStringLiteral("IDB")));
    EXPECT_EQ(data.taDoklady.MasterSource(), &form->NavigatorSource());
    EXPECT_EQ(form->NavigatorTable().FieldValue(QStringLiteral("Rada")).toString(), QStringLiteral("IDB"));
    EXPECT_EQ(Documents(), 1);
    EXPECT_EQ(data.taDoklady.FieldValue(QStringLiteral("Doklad")).toString(), QStringLiteral("IDB1"));
    Select(SeriesNode(QStringLiteral("ID")));
    EXPECT_EQ(Documents(), 2);
    Select(Root());
    // The root removes the master link instead of pointing it at an empty series, so all 3
    // documents return.
    EXPECT_EQ(data.taDoklady.MasterSource(), nullptr);
    EXPECT_EQ(Documents(), 3);
}

TEST_F(DocumentWindow, RebuildKeepsTheSelectedSeriesWhileItExists)
{
    Select(SeriesNode(QStringLiteral("IDB")));
    // The row is written straight to the database, past the navigator's open table, which is why
    // that table is refreshed before the tree is filled again.
    data.Db().exec(db::SqlBuilder::insert(QStringLiteral("Ldoklady"),
                                          {QStringLiteral("Rada"), QStringLiteral("Nazev"), QStringLiteral("Agenda")},
                                          {QStringLiteral("IDA"), QStringLiteral("Interní A"), QStringLiteral("ID")}));
    form->NavigatorTable().Refresh();
    FillNavigatorWithAgendaDoklRady(form, QStringLiteral("ID"));
    EXPECT_EQ(Root()->childCount(), 3);
    // Refilling makes the series 3 instead of 2, and the selection is carried over by series, not
    // by index.
    EXPECT_EQ(NodeRada(form->twNavig()->currentItem()), QStringLiteral("IDB"));
    EXPECT_FALSE(form->NavigatorUpdating);

    // This list has no IDB, so the former selection cannot be restored and the root becomes
    // current.
    FillNavigatorWithDoklRady(form, {QStringLiteral("P")});
    ASSERT_EQ(Root()->childCount(), 1);
    EXPECT_EQ(NodeRada(Root()->child(0)), QStringLiteral("P"));
    EXPECT_EQ(form->twNavig()->currentItem(), Root());
}

TEST_F(DocumentWindow, PendingRecordIsPostedBeforeTheChangeAndARefusalKeepsTheSelection)
{
    // The edit is left open on ID1 on purpose: changing the node has to post it before the
    // documents are narrowed to IDB, where ID1 no longer appears.
    data.taDoklady.Edit();
    data.taDoklady.FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("Opraveno"));
    Select(SeriesNode(QStringLiteral("IDB")));
    EXPECT_EQ(data.taDoklady.State(), dataset::TDataSetState::dsBrowse);
    // Reading with a separate query proves that the text reached the table and not just the record
    // buffer.
    EXPECT_EQ(data.Db().scalar(QStringLiteral("select Text from XDOKLADY where Doklad = 'ID1'")).toString(),
              QStringLiteral("Opraveno"));

    Select(Root());
    // Abort in BeforePost stands for a record that cannot be saved. The change must then report
    // false, leave the documents unlinked as at the root, and keep the edit open so the user's
    // input is not lost.
    data.taDoklady.BeforePost = [](dataset::TDataSet&) { dataset::Abort(); };
    data.taDoklady.Edit();
    // Called directly because the return value, which tells the caller whether the change went
    // through, cannot be seen through Select.
    EXPECT_FALSE(NavigatorDoklRadyChange(form, SeriesNode(QStringLiteral("ID")), &data.dsDoklady));
    EXPECT_EQ(data.taDoklady.MasterSource(), nullptr);
    EXPECT_EQ(data.taDoklady.State(), dataset::TDataSetState::dsEdit);
    // The edit is cancelled while the refusing handler is still set, since cancelling does not
    // post; the handler goes next so that teardown cannot meet it.
    data.taDoklady.Cancel();
    data.taDoklady.BeforePost = nullptr;
}

TEST_F(DocumentWindow, PostingPageShowsTheJournalLinesOfTheCurrentDocument)
{
    TfmZauctovani* page = form->Page;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), form->paZauctovani);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->FDBGridZauctovani()->DataSource(), &page->dsZauctovani());
    // The page's source has to be in the window's list as well as on the grid, because the window
    // handles its sources through that list.
    EXPECT_NE(std::find(form->DataSources().begin(), form->DataSources().end(), &page->dsZauctovani()),
              form->DataSources().end());
    EXPECT_EQ(page->Agenda(), QStringLiteral("ID"));
    EXPECT_EQ(page->taZauctovani.RecordCount(), 3);  // ID/1: both items
    EXPECT_EQ(page->FDBGridZauctovani()->model()->rowCount(), 3);
    // Moving from ID1 to ID2 takes the page from 3 lines to the single line with total 7.5.
    data.taDoklady.Next();
    Flush();
    EXPECT_EQ(page->taZauctovani.RecordCount(), 1);
    EXPECT_EQ(page->taZauctovani.FieldValue(QStringLiteral("Celkem")).toDouble(), 7.5);

    // A line written meanwhile appears after the page is refreshed.
    data.Db().exec(db::SqlBuilder::insert(
        QStringLiteral("Cdenik"),
        {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"), QStringLiteral("Poradi")},
        {QStringLiteral("ID"), QStringLiteral("2"), 1, 2}));
    // The open page does not see a row inserted behind its back; refreshing the window raises ID/2
    // from 1 line to 2.
    form->RefreshData();
    EXPECT_EQ(page->taZauctovani.RecordCount(), 2);
}

TEST_F(DocumentWindow, PostingPageRefusesHandEdits)
{
    TfmZauctovani* page = form->Page;
    // Each way of changing a line by hand is kept as a callable, so one loop can apply the same
    // checks to all three.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"insert", [&] { page->taZauctovani.Insert(); }},
        {"edit", [&] { page->taZauctovani.Edit(); }},
        {"delete", [&] { page->taZauctovani.Delete(); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Cleared in every round so the comparison demands exactly one message per attempt.
        boxes.Texts.clear();
        EXPECT_THROW(edit(), dataset::EAbort);
        EXPECT_EQ(boxes.Texts, QStringList(QString::fromUtf8(kZauctovaniReadOnlyText)));
        EXPECT_EQ(page->taZauctovani.State(), dataset::TDataSetState::dsBrowse);
    }
    // All 5 journal lines are still there, so the refused delete did not reach the table.
    EXPECT_EQ(data.Db().scalar(QStringLiteral("select count(*) from Cdenik")).toInt(), 5);
}

TEST_F(DocumentWindow, ItemPageReplacesTheDocumentPageAndKeepsItsDataSource)
{
    // The address is taken before the page is replaced, to show later that the same source object
    // was passed on, and that controls bound to it need no rebinding.
    dataset::TDataSource* source = &form->Page->dsZauctovani();
    const size_t listed = form->DataSources().size();
    data.taPolozky.Open();
    TZauctovaniFields fields;
    // Naming the item key narrows the link from document to item: the 3 lines of ID/1 split into 2
    // for item 1 and 1 for item 2.
    fields.Klic = QStringLiteral("Klic");
    form->Page =
        CreateZauctovaniPage(form, form->Page, form->paZauctovani, fields, QStringLiteral("ID"), &data.dsPolozky);
    Flush();
    EXPECT_EQ(&form->Page->dsZauctovani(), source);
    EXPECT_EQ(source->DataSet(), &form->Page->taZauctovani);
    // An unchanged count shows that replacing the page neither lists the source twice nor drops
    // it.
    EXPECT_EQ(form->DataSources().size(), listed);
    EXPECT_EQ(form->paZauctovani->findChildren<TfmZauctovani*>().size(), 1);
    EXPECT_EQ(form->Page->taZauctovani.RecordCount(), 2);  // ID/1 item 1
    data.taPolozky.Next();
    EXPECT_EQ(form->Page->taZauctovani.RecordCount(), 1);

    // Freeing clears the caller's pointer but not the source, which outlives the page and is left
    // without a data set. The window must still answer IsEditing in that state.
    FreeZauctovaniPage(form->Page);
    EXPECT_EQ(form->Page, nullptr);
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_FALSE(form->IsEditing());
}

}  // namespace
}  // namespace pelorn::ledger::test
