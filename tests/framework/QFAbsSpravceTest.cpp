/*
 * Runs the commands of a list manager window through its buttons, keys and double clicks, and
 * compares the log of what ran with what should have. Creating the window calls InitList, which
 * fills the list from fixed name and ID pairs and updates the buttons. Commands other than the New
 * button need a selected item with a text, and the keys obey the same disabled state as the
 * buttons. The ID, which need not be unique, is what carries a selection over a reload.
 */
#include "FrameworkTestSupport.h"

#include "framework/QFAbsSpravce.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace pelorn::shell::test {
namespace {

// A manager over a fixed list that records the commands it runs.
class TTestSpravce : public TfmAbsSpravce {
public:
    // The items are stored by the constructor and read later by ReloadList: a virtual call reaches
    // this class's InitList only when the base constructors are done.
    explicit TTestSpravce(QList<QPair<QString, int>> items, bool mayEdit = true)
        : m_items(std::move(items)), m_mayEdit(mayEdit)
    {
        setObjectName(QStringLiteral("fmTestSpravce"));
    }
    QString GetIniFileName() override { return TestIniFileName(); }
    void DoNew() override { Log << QStringLiteral("new"); }
    void DoCopy() override { Log << QStringLiteral("copy"); }
    void DoDelete() override { Log << QStringLiteral("delete"); }
    void DoProperties() override { Log << QStringLiteral("properties"); }
    // The name is logged too, so the test sees which item the command was run for.
    void DoUse() override { Log << QStringLiteral("use:") + GetSelectedName(); }
    void ReloadList() override
    {
        // Without clearing, each reload would add the items a second time.
        lbSeznam->clear();
        for (const auto& item : m_items)
            AddItem(item.first, item.second);
    }
    void InitList() override
    {
        ReloadList();
        UpdateButtons();
    }
    void UpdateButtons() override
    {
        ++ButtonUpdates;
        // Only deleting and creating depend on the right to edit; the other buttons are left as
        // they are.
        btSmazat->setEnabled(m_mayEdit);
        btNovy->setEnabled(m_mayEdit);
    }
    QStringList Log;
    int ButtonUpdates = 0;

private:
    QList<QPair<QString, int>> m_items;
    bool m_mayEdit;
};

class Manager : public ::testing::Test {
protected:
    TTestIni ini;
    TLoggedOnUser user;
    TFakeMain main;
};

TEST_F(Manager, EmptyListRunsOnlyTheNewButton)
{
    TFormPtr<TTestSpravce> form(CreateForm<TTestSpravce>(QList<QPair<QString, int>>{}));
    EXPECT_EQ(form->GetSelectedName(), QString());
    // Without a selection the name is empty and the ID is -1, so neither looks like a real item.
    EXPECT_EQ(form->GetSelectedId(), -1);
    for (QPushButton* b : {form->btZkopirovat, form->btSmazat, form->btVlastnosti, form->btPouzit})
        b->click();
    // Insert stands for New but, unlike the button, does nothing while no item is selected.
    for (int key : {Qt::Key_Return, Qt::Key_Insert, Qt::Key_Delete})
        QTest::keyClick(form->lbSeznam, Qt::Key(key));
    EXPECT_TRUE(form->Log.isEmpty()) << form->Log.join(QLatin1Char(',')).toStdString();
    form->btNovy->click();
    EXPECT_EQ(form->Log, QStringList{QStringLiteral("new")}) << "Nová needs no selection";
    EXPECT_EQ(form->GetDefaultTop(), 1);
    EXPECT_EQ(form->GetDefaultLeft(), 1);
}

TEST_F(Manager, ButtonsKeysAndDoubleClickRunTheirCommands)
{
    TFormPtr<TTestSpravce> form(CreateForm<TTestSpravce>(
        QList<QPair<QString, int>>{{QStringLiteral("Banky"), 10}, {QStringLiteral("Obce"), 20}}));
    EXPECT_GE(form->ButtonUpdates, 2) << "InitList and the end of construction";
    EXPECT_EQ(form->btPouzit->text(), QStringLiteral("&Použít"));
    EXPECT_TRUE(form->btPouzit->isDefault());
    form->lbSeznam->setCurrentRow(1);
    EXPECT_EQ(form->GetSelectedName(), QStringLiteral("Obce"));
    EXPECT_EQ(form->GetSelectedId(), 20);

    QTest::keyClick(form->lbSeznam, Qt::Key_Return);
    QTest::keyClick(form->lbSeznam, Qt::Key_Insert);
    QTest::keyClick(form->lbSeznam, Qt::Key_Delete);
    form->btZkopirovat->click();
    form->btPouzit->click();
    // The signal is emitted directly, which needs no mouse position. A double click runs Use,
    // whereas Return opens the properties.
    emit form->lbSeznam->itemDoubleClicked(form->lbSeznam->item(1));
    EXPECT_EQ(form->Log, (QStringList{QStringLiteral("properties"), QStringLiteral("new"), QStringLiteral("delete"),
                                      QStringLiteral("copy"), QStringLiteral("use:Obce"), QStringLiteral("use:Obce")}));
}

TEST_F(Manager, DisabledCommandsDoNotRunFromKeysEither)
{
    TFormPtr<TTestSpravce> form(
        CreateForm<TTestSpravce>(QList<QPair<QString, int>>{{QStringLiteral("Banky"), 10}}, false));
    // A row is selected, so the empty log can only come from the disabled buttons and not from a
    // missing selection.
    form->lbSeznam->setCurrentRow(0);
    QTest::keyClick(form->lbSeznam, Qt::Key_Insert);
    QTest::keyClick(form->lbSeznam, Qt::Key_Delete);
    form->btSmazat->click();
    EXPECT_TRUE(form->Log.isEmpty()) << form->Log.join(QLatin1Char(',')).toStdString();
}

TEST_F(Manager, ItemWithEmptyTextCountsAsNoSelection)
{
    // The row exists and has ID 5, yet nothing runs: the selection is judged by its text.
    TFormPtr<TTestSpravce> form(CreateForm<TTestSpravce>(QList<QPair<QString, int>>{{QString(), 5}}));
    form->lbSeznam->setCurrentRow(0);
    form->btPouzit->click();
    QTest::keyClick(form->lbSeznam, Qt::Key_Return);
    EXPECT_TRUE(form->Log.isEmpty());
}

TEST_F(Manager, RememberedIdIsSelectedAgainOrTheFirstItem)
{
    // B and C share ID 9, so a search for 9 stops at row 1 and never reaches row 2.
    TFormPtr<TTestSpravce> form(CreateForm<TTestSpravce>(
        QList<QPair<QString, int>>{{QStringLiteral("A"), 7}, {QStringLiteral("B"), 9}, {QStringLiteral("C"), 9}}));
    EXPECT_EQ(form->IndexOfId(9), 1);
    EXPECT_EQ(form->IndexOfId(3), -1);
    EXPECT_TRUE(form->ContainsId(7));
    EXPECT_EQ(form->GetIdAt(2), 9);

    form->lbSeznam->setCurrentRow(2);
    // Only the ID is kept, not the row: row 2 is remembered as 9, and after the reload 9 leads to
    // row 1.
    form->RememberSelectedId();
    EXPECT_EQ(form->RememberedId(), 9);
    form->ReloadList();
    form->SelectRememberedId();
    EXPECT_EQ(form->lbSeznam->currentRow(), 1) << "the first item carrying the ID";

    form->SetRememberedId(42);
    // Moved away from row 0 first, so that ending on row 0 proves the fallback for the unknown ID
    // 42.
    form->lbSeznam->setCurrentRow(2);
    form->SelectRememberedId();
    EXPECT_EQ(form->lbSeznam->currentRow(), 0);
}

TEST_F(Manager, KonecAndEscCloseTheWindow)
{
    // Held by a plain pointer, because Esc closes the window and the closing frees it.
    auto* form = CreateForm<TTestSpravce>(QList<QPair<QString, int>>{{QStringLiteral("A"), 1}});
    EXPECT_EQ(form->btKonec->text(), QStringLiteral("&Konec"));
    QTest::keyClick(form->lbSeznam, Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(main.Area->subWindowList().isEmpty());
}

}  // namespace
}  // namespace pelorn::shell::test
