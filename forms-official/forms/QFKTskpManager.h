#pragma once

#include "framework/QFAbsSpravce.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>

#include <memory>

class QComboBox;
class QMenu;
class QAction;
class QPlainTextEdit;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::dataset {
class TDataSource;
class TQuery;
}  // namespace pelorn::dataset

namespace pelorn::forms_official {

class TfmKAbsTskp;
class TfmKDefTskp;

// "Tiskopisy": the official forms of the open company, grouped by the year
// of the tax period or of filing in a tree, or listed in a table. The
// forms are opened in an official-form window (a form shown in one is
// brought to front and can be neither deleted nor locked), deleted,
// locked or unlocked, and copied (forms of the external kind only). The
// buttons follow the rights of the official forms (entity 6010: 100 new
// and copy, 102 open, 103 delete, 300 lock); each command checks its right
// again, and the data commands (QTskpManager.h) refuse a form another
// station holds, naming the holder.
//
// Settings: "Klc" (the selected form's key) and "Ord" (the view 0 to 2).
class TfmKTiskopisy : public shell::TfmAbsSpravce {
    Q_OBJECT
public:
    enum TView { vwByObdobi = 0, vwByPodani = 1, vwGrid = 2 };
    // The item roles of the tree's form nodes.
    enum TNodeRole { RoleKlic = Qt::UserRole + 1, RoleYear, RoleLocked, RoleChanged, RoleImage };

    explicit TfmKTiskopisy(QWidget* parent = nullptr);
    ~TfmKTiskopisy() override;

    void InitAccessEntity() override;
    void InitList() override;
    void UpdateButtons() override;
    void RefreshData() override;
    void FirmaChanged() override { RefreshData(); }
    void CloseIfNoAccess() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    QString GetSelectedName() override;
    void ShowAndActivate() override;
    int GetDefaultLeft() override;
    int GetDefaultTop() override;
    void FormKeyDown(QKeyEvent* event) override;

    // The commands.
    void DoNewForm();
    void DoProperties() override;
    void DoDelete() override;
    void DoCopy() override;
    void ToggleLock();

    // Rebuilds the tree (and the table) keeping the selected form.
    void RefreshList() { RefreshData(); }
    void ReloadTree();
    // Selects the form of the key; false when the tree has none.
    bool SelectNodeByKey(int klic);
    // The selected form's key; -1 for a group or nothing.
    int SelectedKlic() const;
    int CurrentKlic() const { return m_currentKlic; }
    TView View() const;
    void SetView(TView view);
    // The key of the form that would be selected after the selected one
    // went: its next sibling, its previous one, the first form of the next
    // group, the last of the previous; -1 when none.
    int NeighbourKlic() const;
    // The colours of the forms' definitions (the local forms catalogue's
    // "Barva" by DefID), read when the window is made; the table paints a
    // row of such a definition with its colour.
    void LoadLocalFormDefinitions();
    const QHash<QString, int>& DefinitionColours() const { return m_colours; }
    // The background of a row of the table; invalid when it has none.
    QColor RowColour(int row) const;
    // The official-form window showing the form of the key, or null.
    static TfmKAbsTskp* FindOpenWindow(int klic);
    static TfmKDefTskp* FindOpenDefWindow(int klic);
    // Some window shows the form of the key.
    static bool IsFormShown(int klic) { return FindOpenWindow(klic) || FindOpenDefWindow(klic); }

    QComboBox* cbSetrideni;
    QTreeView* tvTiskopisy;
    QWidget* paGrid;
    TFDBGrid* grTiskopisy;
    // The grid's navigator: the previous and next page and row.
    QToolButton* nvPriorPage;
    QToolButton* nvPrior;
    QToolButton* nvNext;
    QToolButton* nvNextPage;
    // The grid's header menu: a column shown or hidden per item.
    QMenu* pmColumns;
    QPlainTextEdit* meCharakteristika;
    QPushButton* btFA;
    QPushButton* btZamknout;
    QPushButton* btFunkce;
    QMenu* pmHotKeys;
    QAction* miZkopirovat;
    QAction* miNahled;
    QAction* miExport;
    QAction* miExportVsech;
    QAction* miImport;

protected:
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTree();
    void ShowNodeStatus();
    void SyncTreeToGrid();
    void SyncGridToTree();
    void OpenGridQuery();
    void ShowCharacteristics();
    bool IsFirmaOpen() const;
    bool HasRight(int right) const;
    QStandardItem* SelectedItem() const;
    // Moves the grid's row by Rows and follows it in the tree.
    void MoveGridBy(int rows);
    // The incremental search of the grid: the text typed so far is looked
    // for from the current row on in the selected column.
    bool IncrementalSearch(const QString& typed);
    // The refusal of a command in an error box; true when there was one.
    bool ShowRefusal(const QString& message);

    QStandardItemModel* m_model;
    std::unique_ptr<dataset::TQuery> m_taTskpPrac;
    std::unique_ptr<dataset::TDataSource> m_dsTskpPrac;
    QMetaObject::Connection m_gridRowChanged;
    QHash<QString, int> m_colours;
    int m_currentKlic = -1;
    QString m_searchText;
    QElapsedTimer m_searchTimer;
    int m_view = vwByObdobi;
    bool m_building = false;
};

// The one forms manager while it is open.
extern QPointer<TfmKTiskopisy> fmKTiskopisy;

// Brings the forms manager to front or creates it; true when it existed.
bool ShowKTiskopisyForm();
// The forms manager for the window dispatchers and the restore at start:
// for the class name "TfmKTiskopisy" the open window, or with Open a new
// one; null otherwise.
shell::TfmAbs* FindKTiskopisyForm(const QString& className, bool open);
// Registers the main command "miKTiskopisy" (the menu and the program map)
// and takes it back.
void RegisterTskpFormsCommands();
void UnregisterTskpFormsCommands();

}  // namespace pelorn::forms_official
