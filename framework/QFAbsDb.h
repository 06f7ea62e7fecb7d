#pragma once

#include "foundation/FFieldsInfo.h"
#include "framework/QFAbsMdiData.h"
#include "framework/QFAbsPage.h"

#include <QDate>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QProgressBar;
class QSplitter;
class QMenu;

namespace pelorn {
class TFDBGrid;
class TFScrollBox;
}  // namespace pelorn

namespace pelorn::shell {

class TAbsDbStatusBar;
class TAbsDbMenu;
class TAbsDbTabSet;

// The abstract agenda window every data agenda of every module derives from:
// a detail panel of data-aware editors above a grid, with a splitter between
// them and a status bar below. It never owns data: its data sources belong to
// the data modules.
//
// A module window is mostly a declaration. Its constructor places its
// editors on DetailPanel() and sets its object name and caption; its
// FormCreate adds its data sources (the main one first) and calls the
// inherited FormCreate, which binds the grid and fiMaster to the main source
// when the descendant did not,
// opens the listed data sets, reads the settings, shows the counts and loads
// the window's last view. Destroying the window stores the view it shows as
// its last view while the main window's option "UkladatPohledy" is on.
//
// Records are worked through the keys of the grid and the editors (Ctrl+N
// or Insert to insert, F2 or typing to edit, F9 to save, Esc to cancel,
// Ctrl+Del to delete); the window adds Ctrl+Tab / Ctrl+Up (the register of
// the focused field), Esc (closes the window while nothing is being edited;
// in lookup mode returns to the caller without a value) and Shift+F11 (list
// and combined layout).
//
// The messages stored for the window's class and its tables (the results of
// record checks shown by the messages window) are deleted when the window is
// destroyed and whenever the main table is re-sorted through fiMaster.
//
// Opening the window never discards another window's unsaved record: when a
// listed (shared) data set is being edited or inserted, the window refuses
// to open with the message naming the window that holds the record.
//
// Edit time-out: after a key release with a record in edit state, a timer
// of the configured idle seconds starts; when it fires with the record still
// in edit and other users on the data, the time-out dialog offers to save,
// cancel or go on; its countdown running out cancels with a warning.
class TfmAbsDb : public TfmAbsMdiData {
    Q_OBJECT
public:
    explicit TfmAbsDb(QWidget* parent = nullptr);
    ~TfmAbsDb() override;

    TFDBGrid* FDBGrid1() const { return m_grid; }
    // The panel on which descendants place their detail editors.
    QWidget* DetailPanel() const { return m_detail; }
    TFScrollBox* ScrollBox1() const { return m_scrollBox; }
    QWidget* paTop() const { return m_paTop; }
    QWidget* paGrid() const { return m_paGrid; }
    TAbsDbStatusBar* StatusBar1() const { return m_statusBar; }
    QProgressBar* ProgressBar1() const { return m_progressBar; }
    // The tabs under the grid; hidden until a descendant adds tabs and shows it.
    TAbsDbTabSet* TabSet1() const { return m_tabSet; }
    // The local menu with the record and field commands and their keys.
    TAbsDbMenu* pmEditor() const { return m_pmEditor; }
    // The field information of the main data source (sort order, tabulator
    // and duplication flags). A descendant binds it and FDBGrid1 to its main
    // source before the inherited FormCreate; left unbound, FormCreate binds
    // it to the main source. FormCreate binds every grid of the window that
    // has no field information to the window's field information over the
    // grid's source (fiMaster for FDBGrid1), and FormDestroy, after storing
    // the view, unbinds them all, so that descendants may unbind the grids'
    // sources afterwards.
    TFFieldsInfo& fiMaster() { return m_fiMaster; }

    // --- layout --------------------------------------------------------------
    // 1 detail only, 2 grid only, 3 detail maximised, 4 list, 5 combined.
    virtual void SetViewMode(int mode);
    int GetViewMode() const { return m_viewMode; }
    virtual int GetDefaultViewMode() { return 5; }
    // The layouts by the height of the detail panel paTop, whatever mode set
    // it (the user may drag the splitter): list when it is at the splitter's
    // minimum (1); detail when it fills the window but for the status bar,
    // the splitter and the grid's minimum; combined when it has its default
    // height (the one of SetTopPanelHeight, or half of the room above the
    // status bar less the splitter when that is below 0). The main window
    // shows its "&Seznam" and "&Kombinovaný pohled" buttons down for the
    // list and the combined layout.
    bool IsListLayout() const;
    bool IsDetailLayout() const;
    bool IsCombinedLayout() const;
    void SetTopPanelHeight(int height);
    // A detail panel that needs Needed pixels: in the combined layout it
    // gets them where the window has room for them beside the grid's
    // header and five rows, else what is left above those, and it follows
    // the window's resizes while it keeps that height (until the splitter is
    // dragged, or another layout is chosen, and again once the combined
    // layout is).
    void SetTopPanelFit(int needed);

    // --- function panel ------------------------------------------------------
    // The place of the link panel "paFunkce": the top right corner of the
    // detail area in window coordinates. The base window has no place for
    // it: Pos becomes (0, 0), the answer is false and the panel stays hidden;
    // descendants with room for it return their corner and true.
    virtual bool GetFunctionPanelPos(QPoint& pos);

    // --- views ---------------------------------------------------------------
    // Loads and applies the window's last view (else its default system
    // view; else the current layout is first stored as the last view). Runs
    // at the end of FormCreate; descendants run it again when the open
    // company changed.
    void LoadCurrentView();

    // --- siblings and navigators ------------------------------------------------
    // The number of open MDI windows derived from TfmAbsDb (this one
    // included) whose object name begins with the same three characters as
    // this window's name.
    int CountSiblingForms() const;
    // Every open navigator window refreshes what it shows of Table.
    void NotifyNavigatorForms(TFTable* table);
    // Rebuilds what the window shows of Table besides its grid (a navigator
    // window's tree); nothing in the base.
    virtual void RefreshNavigatorFor(TFTable* /*table*/) {}

    // --- stored messages ------------------------------------------------------
    // Deletes the stored messages of every type that were written for this
    // window's class and the table DataSet (nothing for a data set that is
    // not a table, or while no company's messages are open). A failure of
    // the engine is shown in an error box.
    void DeleteFormMessages(dataset::TDataSet* dataSet);
    // fiMaster's reorder event: the messages stored for this window's class
    // and the main table point at records by their place in the old order,
    // so they are deleted.
    void FieldsInfoReordered();

    // --- hooks of the data sources --------------------------------------
    // A data change of a listed source: the status bar is repainted.
    virtual void DataChange(dataset::TDataSource* source, dataset::TField* field);
    // A state change: leaving the edit state stops the edit time-out.
    virtual void DataStateChanged(dataset::TDataSource* source);
    // After scrolling: the current row is repainted.
    virtual void DataSetChanged(dataset::TDataSet* dataSet);
    virtual void RefreshDependentForms(dataset::TDataSet* /*dataSet*/) {}
    // True when a listed data set is in one of the states.
    bool TestDataSourcesFlag(std::initializer_list<dataset::TDataSetState> states) const;
    void ShowFieldHint();
    void InvalidateStatusBar();
    void UpdateStatusBar() override;

    // --- tabs -------------------------------------------------------------------
    // The state image (see StateImages) tab Index of TabSet1 shows; -1 for
    // none. Descendants show the state of the record's items, texts or
    // posting on their tabs.
    virtual int GetTabImageIndex(int /*index*/) { return -1; }
    // TabSet1's current tab became NewTab; clearing AllowChange selects the
    // previous tab again. Here: the status bar follows the new tab (not
    // while the window is being created or destroyed).
    virtual void TabSet1Change(int newTab, bool& allowChange);

    // --- posting ----------------------------------------------------------------
    // The name of the work table of the window's posting page: "ZauctAgd"
    // made unique among the files of the current folder (UniqueFileName),
    // without the folder, followed by ".DB". Document windows name their own.
    virtual QString GetPostingAgendaTable();
    // Run after the posting state of a record may have changed; empty here.
    // Document windows refresh their posting page and redraw their tabs.
    virtual void RefreshPostingState() {}

    // --- focus -------------------------------------------------------------------
    // The window's active control (the control inside it that has or last
    // had the focus); nullptr.
    virtual QWidget* GetActiveControlHook();
    // The first control of the window's tab order (the foundation's tab
    // order search from the start, in this window only); nullptr when no
    // control of the window can take the focus by Tab.
    virtual QWidget* GetFirstTabControl();
    // The detail editor of Field inside Container (the first in tab order
    // when none is bound to it); nullptr.
    QWidget* FindDetailEditor(dataset::TField* field, QWidget* container);
    // The editor FocusDetailEditor focuses for Field: here the detail editor
    // of the detail panel; descendants with editors elsewhere (pages of a
    // tab set) find them themselves.
    virtual QWidget* FindControlByTag(dataset::TField* field);
    void FocusDetailEditor(dataset::TField* field);
    // Focuses the grid's column of Field: here FDBGrid1, when it is shown
    // and enabled and a field is given; descendants with grids of several
    // tables (pages of a tab set) show the page of the field's table first.
    virtual void FocusGridField(dataset::TField* field);
    // From the grid to the detail editor of its selected field, from
    // anywhere else to the grid's column of the focused field.
    void ToggleGridDetail();
    // "&Opis" (Shift+Alt+F6): the rows of the grid that shows the active
    // data source, printed as an automatic report of its visible columns,
    // titled with the data set's caption or the window's caption.
    void PrintListing();
    // The first grid (depth first) that shows the active data source.
    TFDBGrid* FindListingGrid() const;

    // --- reports of the window's group (GetReportGroup) -----------------------
    // "&Základní sestava" (F6): the group's default report previewed, else
    // the listing; printing prints the default report.
    void PreviewDefaultReport() override;
    void PrintDefaultReport() override;
    bool HasDefaultReport() override { return true; }
    // Rebuilds the report items of the local menu's "&Sestavy": the default
    // report, one item per report of the group the open company may see
    // (the default one bold, " (za období)" after a report with a period),
    // the listing and the reports manager.
    void RebuildReportsMenu(QMenu* menu);
    // A report of the group printed directly, or for a period asked in
    // "Období tisku" (the window keeps the period until it is shown again).
    void PrintGroupReport(const QString& fileName, bool askPeriod);
    // "&Správce sestav": the reports manager on the window's group (the
    // program installs the opener).
    void OpenReportsManagerOnGroup();
    static void SetReportsManagerOpener(std::function<void(const QString& groupName)> opener);

    // --- lookup -----------------------------------------------------------------
    void SetLookupCaller(TfmAbsMdiData* caller) override;
    void ClearLookupState() override;
    // Returns the value only in lookup mode and while nothing is being edited.
    void GridDoubleClicked() override;
    void LockDetailEditors() override;

    // --- edit time-out --------------------------------------------------------
    void StartEditTimer();
    void StopEditTimer();
    bool EditTimerActive() const { return m_editTimer.isActive(); }
    int EditTimerInterval() const { return m_editTimer.interval(); }
    // What the timer runs when it fires.
    void EditTimerFired();
    // The key release of the window (any key released in it).
    virtual void FormKeyUp();

    // --- closing ------------------------------------------------------------
    // With a listed data set editing or inserting, asks "Chcete uložit
    // provedené změny?" (Yes/No/Cancel): Yes posts every pending record (last
    // listed first) without the tables' own post confirmation, No cancels
    // them, Cancel keeps the window. True when the window may close: nothing
    // is left pending.
    virtual bool FormCloseQuery();

    // --- duplication and templates --------------------------------------------
    // The duplicate question of the window's data controls: with the main
    // window's option "AskDupl" on, overwriting needs a Yes.
    void GridDuplicateQuery(dataset::TField* field, const QVariant& newValue, bool& canRewrite);
    // --- calculator and code list ------------------------------------------------
    // The calculator on the focused field; after a stored value the focus
    // moves on. False without a focused field.
    bool OpenCalculator() override;
    // The code list of a focused string field; true when the field has one.
    bool OpenTextHelper() override;
    // The calculator on a field (see QFAbsDbCalc.h); descendants open
    // another calculator on some fields (the VAT calculator on VAT amounts).
    virtual bool EditFieldByCalculator(dataset::TField* field);
    // The field's code list from its data module; on OK the chosen entry,
    // cut to the field's size, is stored. True when a value was stored.
    bool ChooseFieldCode(dataset::TField* field);

    // One "name=value" line per field of the main data set, joined by CR.
    QString GetRecordAsTemplate() override;
    // Inserts a new record into the main data set and gives every field that
    // can be modified and is not part of the primary key the value of its
    // name in Text (an empty value when the name is missing). The record
    // stamps (creator "UID", last writer "Uzivatel", time "Zmeneno") keep
    // what the data module gives the new record: a template never names
    // the creator or the writer of a record.
    void ApplyTemplateText(const QString& text) override;
    // ApplyTemplateText with the fields Kept (besides the key and the
    // stamps) left at the new record's own values.
    void ApplyTemplateTextKeeping(const QString& text, const QStringList& kept);
    // The main data set's "Nazev", else its "Text", without the characters
    // that file names forbid.
    QString GetTemplateDefaultName() override;

    // --- embedded posting pages ---------------------------------------------------
    // The posting pages a document window embeds (of the document, and of
    // its items), set by the code that creates a page; null when none. A
    // page that is freed clears its entry by itself. The window's colours
    // and interface mode pass on to both pages, and the grids of the pages
    // are among the window's grids found by data source.
    QPointer<TfmAbsPage> FPostingPage1;
    QPointer<TfmAbsPage> FPostingPage2;

    // --- colours and interface mode ---------------------------------------------
    // Each does the inherited work and passes the value on to the posting pages.
    void SetHighlightCurrentRow(bool value) override;
    void SetColorGrid(TColor color) override;
    void SetColorCalc(TColor color) override;
    void SetColorLkp(TColor color) override;
    void SetColorSel(TColor color) override;
    void SetColorEditRowFont(TColor color) override;
    void SetColorCurRowFont(TColor color) override;
    void SetColorCurRow(TColor color) override;
    void SetInterfaceMode(TInterfaceMode mode) override;
    // The inherited search, then the grids of the posting pages.
    TFDBGrid* FindGridOfDataSource(dataset::TDataSource* source) override;

    // --- CSV import and export ----------------------------------------------------
    // "&Import" and "&Export" of the local menu: the CSV wizards for the
    // table of the active grid, run by the commands the wizards' library
    // installs (nothing happens without them). The export needs the export
    // right of the window's agenda here too; the import run checks the
    // import right and the rights of the records itself. Descendants
    // override them for their master and detail tables.
    virtual void DataImport();
    virtual void DataExport();
    struct TDataExchangeCommands {
        std::function<void(TfmAbsDb& form)> Import;
        std::function<void(TfmAbsDb& form)> Export;
    };
    static void SetDataExchangeCommands(TDataExchangeCommands commands);

    // --- analysis of the records ------------------------------------------------------
    // "Otevřít analytickou mřížku" of the local menu: runs the command the
    // office module installs over the window's active dataset. Without an
    // installed command the item is absent from the menu.
    virtual void OpenPivotGrid();
    static void SetPivotGridCommand(std::function<void(TfmAbsDb& form)> command);
    static bool HasPivotGridCommand();
    // "Otevřít v tabulkovém kalkulátoru" of the local menu: runs the
    // command the office module installs over the window's active data
    // source; without it the item is absent from the menu.
    virtual void OpenExcel();
    static void SetExcelCommand(std::function<void(TfmAbsDb& form)> command);
    static bool HasExcelCommand();

    bool CanCloseByEscape() override;
    void FormKeyDown(QKeyEvent* event) override;
    void ReadSettings(TExIniFile& ini) override;
    // Besides the window's own keys, the position of the main table: its
    // current record's key as "PK" of the section GetTableStateSection +
    // the table name without extension.
    void WriteSettings(TExIniFile& ini) override;
    // The settings section of the main table's position: GetIniSection,
    // followed by "." and the open company's ID when a company is open, so
    // that each company keeps its own record.
    QString GetTableStateSection();
    // Makes the record stored by WriteSettings current again (at the end of
    // FormCreate). A record that is gone, or a table that is not browsing,
    // leaves the table where it is.
    void RestoreTablePosition();

protected:
    // The window's controls outlive field information that is a member of
    // the window: its destructor lets go of it in every control.
    void ReleaseFieldsInfo(TFFieldsInfo& info);
    // Run at the end of FormCreate, when the data sets are open and the
    // settings read; empty here.
    virtual void AfterCreateHook() {}
    // Run at the end of FormDestroy with CountSiblingForms; empty here.
    virtual void BeforeDestroyHook(int /*count*/) {}

    void FormCreate() override;
    void FormDestroy() override;
    void FormActivate() override;
    void FormResize() override;
    void closeEvent(QCloseEvent* event) override;
    // The main window shows its view buttons for the layout now in effect.
    void RefreshViewButtons();

    // Refuses the opening when a listed data set holds an unsaved record.
    void CheckNoPendingEdits();

private:
    bool m_printPeriodLoaded = false;
    bool m_printFromSet = false;
    bool m_printToSet = false;
    QDate m_printFrom;
    QDate m_printTo;
    class TSourceLink;

    // The room the splitter takes between the detail panel and the grid.
    int SplitterHeight() const;
    // The combined layout's detail height of SetTopPanelFit at the window's
    // present height.
    int FittedTopHeight() const;

    QSplitter* m_splitter = nullptr;
    QWidget* m_paTop = nullptr;
    TFScrollBox* m_scrollBox = nullptr;
    QWidget* m_detail = nullptr;
    QWidget* m_paGrid = nullptr;
    TFDBGrid* m_grid = nullptr;
    QWidget* m_paStatusBar = nullptr;
    TAbsDbStatusBar* m_statusBar = nullptr;
    QProgressBar* m_progressBar = nullptr;
    TAbsDbTabSet* m_tabSet = nullptr;
    TAbsDbMenu* m_pmEditor = nullptr;
    TFFieldsInfo m_fiMaster;
    std::vector<std::unique_ptr<TSourceLink>> m_links;
    QTimer m_editTimer;
    int m_viewMode = 5;
    int m_topHeightSaved = -1;
    int m_topHeightDefault = -1;
    int m_topFitNeeded = -1;
    bool m_topFollowsFit = false;
};

}  // namespace pelorn::shell
