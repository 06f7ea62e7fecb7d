#pragma once

#include "office/data/QKWindowHooks.h"
#include "framework/QFAbsDbNvg.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>

class QTreeWidgetItem;

namespace pelorn {
class TFTable;
}
namespace pelorn::data {
class TNotifyTarget;
}
namespace pelorn::dataset {
class TDataSource;
}

// The navigators of the office module's three agenda windows (the vehicle
// log, the mail book, the consumption records): a tree with the root "Vše"
// and one node per row of a register of the module (vehicles, mail types,
// consumption types); choosing a node shows only that row's records.
namespace pelorn::office {

// The data a register node carries: the register's code.
struct TAuxKeyString {
    QString Key;
};

// The root node's text.
inline constexpr const char* kNavigatorRootText = "Vše";

// One navigator of the module: the window it belongs to, the register it
// lists (a table of the module's database), the register's code and name
// fields, and what the tree selects after a rebuild when no register node
// was selected before or that node's row is gone: the root (RootWhenLost)
// or nothing.
struct TKNavigatorDef {
    TOfficeWindow Window;
    const char* TableName;
    const char* CodeField;
    const char* NameField;
    bool RootWhenLost;
};

// The three navigators: vehicles (KAUTA.DB by Vozidlo), mail types
// (KTYPYPOS.DB by Typ) and consumption types (KTYPYSP.DB by Spotreba, no
// node after a rebuild without a remembered type).
const TKNavigatorDef& JizdyNavigatorDef();
const TKNavigatorDef& PostaNavigatorDef();
const TKNavigatorDef& SpotrebyNavigatorDef();

// The code a node carries; empty for the root, for no node and for a node
// without a code.
QString NavigatorNodeCode(const QTreeWidgetItem* node);

// Rebuilds the window's tree from one bound query of the register's codes
// and names in the register's order: the root "Vše", expanded, and under it
// one node per row captioned "<code> ... <name>" and carrying its
// TAuxKeyString. The register node selected before is selected again when
// its code is still listed; otherwise the root or nothing, as Def says. The
// window's NavigatorUpdating is set meanwhile (its change handlers do
// nothing) and the tree is not redrawn until the end. Without an open
// company only the root is listed.
void BuildKNavigator(shell::TfmAbsDbNvg* form, const TKNavigatorDef& def);
void BuildJizdyNavigator(shell::TfmAbsDbNvg* form);
void BuildPostaNavigator(shell::TfmAbsDbNvg* form);
void BuildSpotrebyNavigator(shell::TfmAbsDbNvg* form);

// The common frame of the module's agenda windows with a navigator, over the
// records table of the office data module that the navigator filters.
//
// The window's NavigatorTable is opened on the register the tree lists, and
// while a register node is selected the records are linked to it by their
// MasterField, so only that row's records show; the root shows them all.
// Before the selection moves, a record in edit or insert is stored (its
// fields' validation handlers detached meanwhile, so that only the record's
// own checks speak); a record that cannot be stored keeps the tree on its
// node. When KeepMarks, the marks of the records are kept over the change of
// the link by the records' keys. After the move the NavigatorTable stands on
// the node's row and the status bar is refreshed.
//
// The tree is rebuilt when the company changes and when a register window
// tells that the register's table changed; the records then follow the
// node the rebuild selected.
//
// Settings besides those of the frame: "SelectedNode" (the absolute index of
// the selected node, the root 0; default 1, bounded by the last node) and
// "SplitbarPos" (the navigator's width). "SelectedNode" is written only
// while a node is selected.
//
// While the window exists it answers the office rules' questions about its
// navigator (OfficeWindowExists, OfficeSelectedCode).
class TfmKNavigatorForm : public shell::TfmAbsDbNvg {
    Q_OBJECT
public:
    // Hooks: the notification kinds of Source the window follows
    // (data::TNotifyKind bits).
    TfmKNavigatorForm(const TKNavigatorDef& def, TFTable& records, dataset::TDataSource& source,
                      const QString& masterField, unsigned hooks, bool keepMarks, QWidget* parent = nullptr);
    ~TfmKNavigatorForm() override;

    const TKNavigatorDef& NavigatorDef() const { return m_def; }
    TFTable& Records() const { return m_records; }
    dataset::TDataSource& RecordsSource() const { return m_source; }
    // The code of the selected node; empty for the root or no node. While
    // the selection moves, until the pending record is stored, the code of
    // the node it moves from.
    QString SelectedCode() const;
    // Whether the records are linked to the navigator's register now.
    bool RecordsLinked() const;

    // Rebuilds the tree (BuildKNavigator with the window's settings) and
    // makes the records follow the node it selected.
    void RebuildNavigator();
    // A register changed: the tree is rebuilt when it is the one listed.
    void RefreshNavigatorFor(TFTable* table) override;
    void FirmaChanged() override;

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void SetViewMode(int mode) override;

    // The nodes in the order of their absolute index (the root 0).
    QList<QTreeWidgetItem*> NavigatorNodes() const;
    // Selects the node of that absolute index (bounded by the last node).
    void SelectNavigatorNode(int index);
    // The absolute index of the selected node; -1 with none.
    int SelectedNavigatorIndex() const;

    // The grid shows only the columns of these fields, in this order, until
    // the user's saved view comes over them; set before the window is made.
    void SetGridColumns(const QStringList& fields) { m_columns = fields; }

    // Consumption puts the focus on its type editor; nothing by default.
    virtual void FocusTypeEditor() {}

    // The register the tree lists, opened or brought to front: the
    // navigator command, and a double click in the tree after the focus went
    // to the detail. Nothing by default.
    virtual void ShowNavigatorRegister() {}
    void NavigatorAction() override { ShowNavigatorRegister(); }
    // The registers a field of the window is looked up in: the office
    // module's dispatcher and the chain behind it.
    shell::TfmAbsMdiData* OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                             bool create) override;

    // The window keeps its designed background rather than the main
    // window's colours.
    bool GetDefaultUseRootColors() const override { return false; }
    // The designed colour, or the button face on a display of 256 colours
    // or fewer.
    static shell::TColor DesignedColor(shell::TColor designed);

    // The status bar follows a state change that ends in browse, a refresh
    // of the data and the activation of the window.
    void DataStateChanged(dataset::TDataSource* source) override;
    void RefreshData() override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormActivate() override;

    // Before the selection moves to Node: a pending record is stored
    // (Allow false when it cannot be), then the records' link follows the
    // kind of the move.
    virtual void NavigatorChanging(QTreeWidgetItem* node, bool& allow);
    // After the selection moved: the navigator table goes to the node's
    // row, and the status bar is refreshed.
    virtual void NavigatorChanged(QTreeWidgetItem* node);

    // Links the records to the navigator's register, or removes the link;
    // the marks are kept when the window keeps them.
    void LinkRecords(bool linked);

private:
    void CurrentNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    bool PostPendingRecord();
    void FollowSelectedNode();
    void Subscribe();
    void Unsubscribe();

    const TKNavigatorDef& m_def;
    TFTable& m_records;
    dataset::TDataSource& m_source;
    QString m_masterField;
    unsigned m_hooks;
    bool m_keepMarks;
    bool m_syncing = false;
    bool m_changing = false;
    QTreeWidgetItem* m_changingFrom = nullptr;
    bool m_subscribed = false;
    int m_splitbarPos = -1;
    QStringList m_columns;
    std::unique_ptr<data::TNotifyTarget> m_notify;
};

}  // namespace pelorn::office

Q_DECLARE_METATYPE(pelorn::office::TAuxKeyString)
