/*
 * Tests a window that has a navigation tree beside its grid and detail panel. A small firms window
 * derives from the abstract one, fills the tree with banks and turns the chosen node into a filter
 * on the firms table, so grid and editor follow. The fixture builds that window over in-memory
 * test data and its own ini file, and each test then drives tree, keys, locks, width or warnings
 * and looks at focus, rows and settings. The window reads the fixture's tables, so it is freed in
 * TearDown, before the fixture's members are destroyed.
 */
#include "framework/QFAbsDbNvg.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// The firms by bank: the tree lists "Všechny firmy" and below it one node
// per bank; choosing a bank shows its firms only.
class TfmTestNvgFirmy : public TfmAbsDbNvg {
public:
    explicit TfmTestNvgFirmy(TAgendaData& data) : m_data(data)
    {
        // The settings section comes from this name without its "fm": the width test reads
        // "NvgFirmy". Renaming the object breaks that test.
        setObjectName(QStringLiteral("fmNvgFirmy"));
        setWindowTitle(QStringLiteral("Firmy podle bank"));
        auto* form = new QFormLayout(DetailPanel());
        // The panel is the Qt parent and deletes the editor, so the raw pointer needs no cleanup
        // here.
        edNazev = new TFDBEdit(DetailPanel());
        edNazev->setObjectName(QStringLiteral("edNazev"));
        edNazev->SetDataSource(&data.dsFirmy);
        edNazev->SetDataField(QStringLiteral("Nazev"));
        form->addRow(QStringLiteral("Název"), edNazev);
        // Connected before FormCreate fills the tree, which is why the filling has to be fenced
        // off with NavigatorUpdating.
        connect(twNavig(), &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* item) { NodeChanged(item); });
    }
    QString GetIniFileName() override { return TestIniFileName(); }
    void NavigatorAction() override { ++navigatorActions; }

    TFDBEdit* edNazev;
    int navigatorActions = 0;
    int nodeChanges = 0;

protected:
    void FormCreate() override
    {
        AddDataSource(&m_data.dsFirmy);
        TfmAbsDbNvg::FormCreate();
        // Keeps NodeChanged quiet while nodes are added. Without it a current item set during the
        // filling could count as a user's choice and touch the filter.
        NavigatorUpdating = true;
        auto* all = new QTreeWidgetItem(twNavig(), {QStringLiteral("Všechny firmy")});
        for (const char* bank : {"0100", "0300", "0800"}) {
            auto* node = new QTreeWidgetItem(all, {QString::fromLatin1(bank)});
            // The bank code is kept as data of the node. The root gets none, and NodeChanged reads
            // that absence as "no filter".
            node->setData(0, Qt::UserRole, QString::fromLatin1(bank));
        }
        twNavig()->expandAll();
        NavigatorUpdating = false;
    }

private:
    // Turns the node into a table filter: the node "0300" gives Banka = '0300' and switches
    // filtering on, while the root gives an empty filter and switches it off. Between two banks
    // filtering stays on and just the expression changes. The item is null when the tree has no
    // current node.
    void NodeChanged(QTreeWidgetItem* item)
    {
        if (NavigatorUpdating || !item)
            return;
        ++nodeChanges;
        const QString bank = item->data(0, Qt::UserRole).toString();
        m_data.taFirmy.SetFilter(bank.isEmpty() ? QString() : QStringLiteral("Banka = '%1'").arg(bank));
        m_data.taFirmy.SetFiltered(!bank.isEmpty());
    }
    TAgendaData& m_data;
};

// Records the keys a widget receives.
class TKeyRecorder : public QObject {
public:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<Key> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            keys.push_back({k->key(), k->modifiers()});
        }
        // False passes the event on, so the grid still acts on the keys that are recorded.
        return false;
    }
};

// Fixture with three firms: Alfa, which the test data brings along under bank 0300, and Beta and
// Gama, added here under 0100.
class NavigatorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the window is created, because its GetIniFileName returns this name.
        SetTestIniFileName(ini.FileName());
        ShowMainActive(main);
        for (const auto& [klic, nazev, banka] : {std::tuple{2, "Beta", "0100"}, std::tuple{3, "Gama", "0100"}}) {
            data.taFirmy.Open();
            data.taFirmy.Append();
            data.taFirmy.FieldByName(QStringLiteral("Klic"))->SetAsInteger(klic);
            data.taFirmy.FieldByName(QStringLiteral("Nazev"))->SetAsString(QString::fromLatin1(nazev));
            data.taFirmy.FieldByName(QStringLiteral("Banka"))->SetAsString(QString::fromLatin1(banka));
            data.taFirmy.Post();
        }
        Open();
    }
    void TearDown() override
    {
        FreeForm(form);
        Flush();
    }
    // Separate from SetUp so that a test can close the window and open a new one over the same
    // data and ini file.
    void Open()
    {
        form = CreateForm<TfmTestNvgFirmy>(data);
        Flush();
    }
    // Counts the rows the grid shows, so a filter on the table is reflected here.
    int Rows() { return form->FDBGrid1()->DataSetModel()->rowCount(); }
    // Index follows the filling order below the single root: 0 is "0100", 1 is "0300", 2 is
    // "0800".
    QTreeWidgetItem* Bank(int index) { return form->twNavig()->topLevelItem(0)->child(index); }
    void FocusTree()
    {
        form->twNavig()->setFocus();
        Flush();
        // ASSERT needs a void function and leaves just this helper on failure; the calling test
        // goes on.
        ASSERT_EQ(QApplication::focusWidget(), form->twNavig());
    }

    TFakeMain main;
    TTestIni ini;
    TLoggedOnUser user;
    TAgendaData data;
    TRecordingBoxes boxes;
    TfmTestNvgFirmy* form = nullptr;
};

TEST_F(NavigatorWindow, ChoosingANodeMovesTheGrid)
{
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(form->nodeChanges, 0);  // filling the tree changed nothing
    form->twNavig()->setCurrentItem(Bank(0));
    Flush();
    // Beta and Gama belong to 0100, and the editor shows the first of them.
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(form->edNazev->text(), QStringLiteral("Beta"));
    EXPECT_TRUE(form->HasSubNodeSelected());
    form->twNavig()->setCurrentItem(Bank(1));
    Flush();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(form->edNazev->text(), QStringLiteral("Alfa"));
    form->twNavig()->setCurrentItem(form->twNavig()->topLevelItem(0));
    Flush();
    EXPECT_EQ(Rows(), 3);
    EXPECT_FALSE(form->HasSubNodeSelected());

    // A node never collapses.
    form->twNavig()->collapseItem(form->twNavig()->topLevelItem(0));
    EXPECT_TRUE(form->twNavig()->topLevelItem(0)->isExpanded());
    form->ClearNavigator();
    EXPECT_EQ(form->twNavig()->topLevelItemCount(), 0);
}

TEST_F(NavigatorWindow, KeysOfTheTreeGoToTheGrid)
{
    TKeyRecorder recorder;
    // The recorder sits on the grid, not on the tree, so it sees just what is handed over.
    form->FDBGrid1()->installEventFilter(&recorder);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        // Focus and key are separate results: F8 moves the focus to the grid although the grid
        // gets no key press, and Alt+F8 delivers the key while the focus stays.
        bool focusToGrid;
        bool gridGetsKey;
        Qt::KeyboardModifiers gridModifiers;
        int marks;  // the marked records after the key
    };
    // F8 reaches the grid as the window's mark command and marks the
    // record; Alt+F8 marks nothing and the tree keeps Shift+F8 (-1: the
    // marks are not looked at).
    const Case cases[] = {
        {Qt::Key_F8, Qt::NoModifier, true, false, Qt::NoModifier, 1},
        {Qt::Key_F8, Qt::AltModifier, false, true, Qt::AltModifier, 1},
        {Qt::Key_F8, Qt::ShiftModifier, false, false, Qt::NoModifier, 1},
        {Qt::Key_F8, Qt::ControlModifier, true, true, Qt::ControlModifier, -1},
        {Qt::Key_Escape, Qt::NoModifier, true, false, Qt::NoModifier, -1},
        {Qt::Key_Down, Qt::NoModifier, false, false, Qt::NoModifier, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        // An earlier case may have left the focus in the grid, so each one starts again from the
        // tree with an empty record.
        FocusTree();
        recorder.keys.clear();
        QTest::keyClick(form->twNavig(), static_cast<Qt::Key>(c.key), c.modifiers);
        Flush();
        EXPECT_EQ(QApplication::focusWidget() == form->FDBGrid1(), c.focusToGrid);
        const bool got = !recorder.keys.empty() && recorder.keys.front().key == c.key;
        EXPECT_EQ(got, c.gridGetsKey);
        if (got) {
            EXPECT_EQ(recorder.keys.front().modifiers, c.gridModifiers);
        }
        if (c.marks >= 0) {
            // Marks are not reset between cases. The first F8 makes the count 1, so the 1 expected
            // after Alt+F8 and Shift+F8 means "unchanged"; the order of these rows matters.
            EXPECT_EQ(data.taFirmy.MarkedRows().Count(), c.marks);
        }
    }
    // Esc in the tree did not close the window.
    EXPECT_TRUE(form->isVisible());
    form->FDBGrid1()->removeEventFilter(&recorder);
}

TEST_F(NavigatorWindow, EnterMovesToTheDetailAndF12RunsTheLookupOfTheGrid)
{
    FocusTree();
    QTest::keyClick(form->twNavig(), Qt::Key_Return);
    Flush();
    EXPECT_EQ(QApplication::focusWidget(), form->edNazev);

    // The navigator command in the tree is the window's own.
    FocusTree();
    // With the tree focused the call ends in the window's NavigatorAction, counted once, and
    // returns false.
    EXPECT_FALSE(form->OpenFieldLookup());
    EXPECT_EQ(form->navigatorActions, 1);
}

TEST_F(NavigatorWindow, LockingTheDetailLocksTheTree)
{
    form->LockDetailEditors();
    EXPECT_FALSE(form->twNavig()->isEnabled());
    EXPECT_FALSE(form->AreEditorsUnlocked());
    form->UnlockDetailEditors();
    EXPECT_TRUE(form->twNavig()->isEnabled());
    EXPECT_TRUE(form->AreEditorsUnlocked());

    // A tree disabled by its window stays so after the lock.
    form->twNavig()->setEnabled(false);
    // Unlocking has to bring back the state found at locking, not simply enable the tree.
    form->LockDetailEditors();
    form->UnlockDetailEditors();
    EXPECT_FALSE(form->twNavig()->isEnabled());
}

TEST_F(NavigatorWindow, NavigatorWidthIsKeptInTheSettings)
{
    // Without "NvgW" the designed width.
    EXPECT_EQ(form->NavigatorWidth(), TfmAbsDbNvg::kDesignedNavigatorWidth);
    form->SetNavigatorWidth(160);
    Flush();
    EXPECT_EQ(form->NavigatorWidth(), 160);
    // Closing and reopening proves that the width travels through the ini file rather than
    // surviving in the object.
    FreeForm(form);
    form = nullptr;
    Flush();
    TExIniFile settings(ini.FileName());
    // The default of -1 tells a missing entry apart from a stored width.
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("NvgFirmy"), QStringLiteral("NvgW"), -1), 160);
    Open();
    EXPECT_EQ(form->NavigatorWidth(), 160);
    EXPECT_EQ(form->PendingNavigatorWidth(), -1);

    // The default size takes the designed width back and the user's size the remembered one.
    form->RestoreDefaultSize();
    EXPECT_EQ(form->NavigatorWidth(), TfmAbsDbNvg::kDesignedNavigatorWidth);
    form->RestoreUserSize();
    Flush();
    EXPECT_EQ(form->NavigatorWidth(), 160);
}

// A discrepancy list that picks the first warning.
class TPickingView : public data::TErrorWarningListView {
public:
    bool ReportWarnings() const override { return true; }
    data::TErrorWarningAnswer Show(const QString&, const QStringList&, const QStringList&) override
    {
        ++shown;
        // Answers at once with index 0, standing in for a user who picks the first entry.
        return {true, 0, true};
    }
    // Does nothing, so a focus change seen in the test does not come from this view.
    void FocusField(dataset::TField*) override {}
    int shown = 0;
};

TEST_F(NavigatorWindow, DiscrepancyOfAFieldWithoutEditorLeavesTheTree)
{
    TPickingView view;
    // The view is a local object, so the previous one must be put back before the test returns.
    // The checks in between are EXPECTs, which carry on after a failure; an ASSERT would skip the
    // restore and leave a dangling pointer.
    data::TErrorWarningListView* previous = data::SetErrorWarningListView(&view);
    data.taBanky.Open();
    data::TCheckList errors, warnings;
    // The bank of a firm has neither editor nor column in this window's
    // tab order before the tree; the tree is no editor of the firms.
    warnings.Add(QStringLiteral("W001 Banka bez názvu"), data.taBanky.FieldByName(QStringLiteral("Nazev")));
    // Starts outside the tree, so finding the focus there afterwards could only mean that the call
    // moved it.
    form->FDBGrid1()->setFocus();
    Flush();
    EXPECT_TRUE(ShowDiscrepanciesNvg(form, QStringLiteral("Firmy"), errors, warnings));
    Flush();
    EXPECT_EQ(view.shown, 1);
    EXPECT_NE(QApplication::focusWidget(), form->twNavig());

    // A warning of a field with an editor puts the focus there.
    data::TCheckList warnings2;
    // A fresh list, because the view picks the first entry and would otherwise take the bank's
    // warning again.
    warnings2.Add(QStringLiteral("W002 Krátký název"), data.taFirmy.FieldByName(QStringLiteral("Nazev")));
    EXPECT_TRUE(ShowDiscrepanciesNvg(form, QStringLiteral("Firmy"), errors, warnings2));
    Flush();
    EXPECT_EQ(QApplication::focusWidget(), form->edNazev);
    data::SetErrorWarningListView(previous);
}

}  // namespace
}  // namespace pelorn::shell::test
