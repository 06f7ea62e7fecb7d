#pragma once

#include "documents/data/DataModC.h"
#include "ledger/forms/QLFormServices.h"
#include "framework/QFAbsDbNvg.h"

#include <QPointer>
#include <QString>

#include <QList>

#include <map>
#include <utility>
#include <vector>

class QAction;
class QGridLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTabBar;

namespace pelorn {
class TFDBCheckBox;
class TFDBEdit;
class TFDBGrid;
}  // namespace pelorn
namespace pelorn::ledger {
class TfmZauctovani;
}
namespace pelorn::shell {
class TAbsDbTabSet;
}

namespace pelorn::documents::forms {

// The pages of a document window: the documents, the items of the current
// document, one item's detail, the items of every document of the series,
// the document's posting, the item's posting and the document's texts
// (a page of the header: the texts above and below the items).
enum class TDocPage { List, Items, Detail, AllItems, Posting, ItemPosting, Texts };

// A command of a window's Functions menu named Name, its hint also its tip;
// a shortcut Key acts anywhere in the window.
QAction* NewFunctionCommand(QWidget* window, QMenu* functions, const QString& name, const QString& caption,
                            const QString& hint, const QKeySequence& key);

// The VAT calculator on a VAT base or VAT field (ZaklDPHz, DPHz, ZaklDPHs,
// DPHs) of its record: opened on the field's rate, the date of DateField
// (the VAT date unless told; today when empty) and its value; on OK the base and the VAT of the rate the
// calculator returns are written, provided all four fields can be changed
// (else "Údaj %s nelze změnit" naming the first that cannot, and nothing is
// written). False for another field, and when nothing was written.
bool IsVatCalculatorField(const dataset::TField* field);
bool EditVatFieldByCalculator(dataset::TField* field, const QString& dateField = QStringLiteral("DatumDPH"));

// The pick list (F12) of a coded field of the accounting documents, the
// receivables and the journal, by the field's name: the register window's
// class and its key field. A document's designation (Doklad, and DokladS of
// a receivable: Receivables true) takes the document series; the paid
// document (DokladS of the other tables) a record of the receivables; the
// kind of posting, VAT type, currency, partner, accounts, the journal's
// column, centre, activity and job their registers, and the bank account
// of a receivable the company's own accounts. False for any other field.
bool DocumentFieldRegister(const QString& fieldName, bool receivables, QString& formClass, QString& fields);
// The register of a field of the documents that the field descriptions do
// not describe (DocumentFieldRegister); a described field has the pick list
// its description names or none, which the window framework answers. The
// designations (Doklad, DokladS) keep the window's registers.
bool UndescribedFieldRegister(const dataset::TField* field, bool receivables, QString& formClass, QString& fields);

// Whether the partner code is in the address book.
bool PartnerInAddressBook(const QString& firma);
// Whether the control is shown, enabled and takes the focus.
bool CanTakeFocus(const QWidget* control);
// The place of a window's function panel: the bottom-right corner of Bevel
// in Window's coordinates; false (no panel) while the bevel is not shown or
// the detail's scroll box does not show that corner.
bool BevelCorner(const QWidget* window, const QWidget* bevel, QPoint& pos);
// The colour of the accounting document windows (cash, bank, internal
// documents, payment orders, receivables, the journal) on a screen of the
// depth: the button face at 8 bits per pixel or fewer, else their own.
shell::TColor DocumentWindowColor(int screenDepth);
// The same for the primary screen.
shell::TColor DocumentWindowColor();

// Two pages of a document's or an item's detail switched by a small tab set
// "DP&H" / "M&ěna": its VAT editors, or its currency.
struct TVatCurrencyPages {
    QTabBar* Tabs = nullptr;
    QGroupBox* Vat = nullptr;
    QGroupBox* Currency = nullptr;
};
// Shows the currency page (true) or the VAT page; the focus leaves an
// editor that gets hidden for the rate or for the VAT date.
void ShowVatCurrencyPage(const TVatCurrencyPages& pages, bool currency);
// The VAT and currency pages with their tab set ("DP&H", "M&ěna") at Row,
// Column of the parent's grid; the pages are empty groups named VatName and
// CurrencyName, the tab set TabsName; the VAT page is shown.
TVatCurrencyPages MakeVatCurrencyPages(QWidget* parent, int row, int column, const QString& tabsName,
                                       const QString& vatName, const QString& currencyName);
// The tab set only when the company uses foreign currencies (Foreign);
// otherwise the VAT page alone.
void AdaptVatCurrencyPages(const TVatCurrencyPages& pages, bool foreign);

// What one document window declares; the base does the rest.
struct TDocWindowDecl {
    TdmC::TWindowDocument Document = TdmC::TWindowDocument::Cash;
    QString Agenda;  // the series agenda: "P", "B", "ID"
    int Entity = 0;  // the access entity
    QString ReportGroup;
    QString PostingTable;  // the posting work table of the document's (or, in one tab set, the item's) page
    QString ItemPostingTable;
    // Bank statements: one tab set of list, items, detail, all items and
    // the item's posting; otherwise the pages and the items' own tab set.
    bool SingleTabSet = false;
    QStringList Tabs1, Tabs2;  // captions without the posting tab
    QString PostingTab1, PostingTab2;
    // The status-bar balance's hints; empty: no balance.
    QString BalanceHintSeries, BalanceHintRoot;
    // The field a document template is named after.
    QString TemplateNameField = QStringLiteral("Text");
    // The pages of the one tab set, in tab order (empty: list, items,
    // detail, all items and the item's posting).
    std::vector<TDocPage> SinglePages;
    // The fields that join an item to its document: the series and the number.
    QString SeriesField = QStringLiteral("DoklRada");
    QString NumberField = QStringLiteral("DoklCislo");
    // The header's date whose changes the window remembers; the remembered
    // date is what a new document's issue date is offered.
    QString RememberedDateField = QStringLiteral("KdyVystaveno");
    // The name of the items' field information (their grid's sort order,
    // tabulator and duplication flags).
    QString ItemsFieldsInfo = QStringLiteral("fiPolozky");
    // F12 on the designation opens the document series, on the paid
    // document (DokladS) the receivables: the accounting documents' windows.
    bool DesignationLookups = false;
    // The hint of the pages' tab set (empty: none).
    QString TabsHint;
    // The object name of the group under whose bottom-right corner the
    // function panel stands (empty: the window has no function panel).
    QString FunctionPanelBevel;
};

// The common window of cash documents, bank statements and internal
// documents: the series navigator, the documents and their items, the
// detail of both, the posting pages, the pages that show them and the
// commands every such window offers. A window declares its decl, places
// its editors and adds what only it does.
//
// Leaving a page stores what the user left pending there (a refusal keeps
// the page). The items are linked to the current document on the items,
// detail and item-posting pages, to the selected series on the all-items
// page (read-only there) and to nothing on the others; coming back from the
// all-items page finds the document and the item that was current.
class TfmCDocWindow : public shell::TfmAbsDbNvg, public ledger::ISourceDocumentWindow {
    Q_OBJECT
public:
    TfmCDocWindow(const TDocWindowDecl& decl, TFTable& header, dataset::TDataSource& dsHeader, TFTable& items,
                  dataset::TDataSource& dsItems, QWidget* parent = nullptr);
    ~TfmCDocWindow() override;

    const TDocWindowDecl& Decl() const { return m_decl; }
    TFTable& Header() const { return m_header; }
    TFTable& Items() const { return m_items; }
    static TdmC& Module();
    // The caption of the agenda for messages.
    virtual QString AgendaCaption() = 0;

    // --- pages ----------------------------------------------------------------------
    TDocPage CurrentPage() const { return m_page; }
    // Changes the page; false when the pending record could not be stored.
    bool ShowPage(TDocPage page);
    shell::TAbsDbTabSet* TabSet2() const { return m_tabSet2; }
    TFDBGrid* FDBGrid2() const { return m_grid2; }
    // The grid of the all-items page where the window has a view of its own
    // for it (see UseAllItemsView); null otherwise.
    TFDBGrid* grAllP() const { return m_grAllP; }
    // The field information of the items, bound to their grid.
    TFFieldsInfo& fiItems() { return m_fiItems; }
    QWidget* paDetailPolozky() const { return m_itemDetail; }
    // The scroll box around the item's detail.
    QScrollArea* FScrollBox1() const { return m_itemDetailScroll; }
    QWidget* HeaderBox() const { return m_headerBox; }
    QWidget* paZauctovani() const { return m_paZauctovani; }
    QWidget* paZauctovaniPolozky() const { return m_paZauctovaniPolozky; }
    // The texts page's panel (empty; a window that declares the page fills it).
    QWidget* paTexty() const { return m_paTexty; }
    TFDBEdit* fedDoklad() const { return m_fedDoklad; }
    bool HeaderEditorsEnabled() const;
    bool ItemsReadOnly() const { return m_items.ReadOnly(); }
    void ShowSourceList() override { ShowPage(TDocPage::List); }
    void ShowSourceItems() override { ShowPage(TDocPage::Items); }
    void TabSet1Change(int newTab, bool& allowChange) override;
    int GetTabImageIndex(int index) override;
    // The pictures of the items' tabs: the detail's by whether the
    // document has items, the all-items tab's, the item's posted state.
    virtual int GetTab2ImageIndex(int index);
    // F7: between the list and the items.
    void ChangeGrid();
    // A double click on a document opens its items (where the window
    // offers them), one on an item the list.
    void GridDoubleClicked() override;
    // Whether the window offers the items of its documents.
    virtual bool ItemsOffered() const { return true; }
    // The column of Field focused in the grid of its table: a document's
    // field on the list page, an item's on the items page (each page shown
    // first; nothing when the record left pending cannot be stored); a
    // field of any other table: nothing.
    void FocusGridField(dataset::TField* field) override;
    // The pick list of a field (F12): the one its description names; for
    // the documents' coded fields the descriptions leave out, their register
    // (the kind of posting, VAT type, currency, partner, accounts, centre,
    // activity and job), and the designations' registers.
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;

    // Of the editors, those of the centre, activity and job are editable
    // only where the company keeps them.
    static void AdaptSplitEdits(const QList<TFDBEdit*>& edits);
    // A grid's columns: these fields in this order, the others hidden.
    static void SetColumns(TFDBGrid* grid, const QStringList& fields);

    // --- rights and company ---------------------------------------------------------------
    void InitAccessEntity() override;
    void CloseIfNoAccess() override;
    void FirmaChanged() override;
    // Double-entry books and right 260: the posting tabs are there.
    bool PostingAllowed();
    void UpdatePostingTabs();
    bool HasPostingTabs() const;

    // --- commands --------------------------------------------------------------------------
    QAction* Command(const QString& name) const;
    // Shows, enables and hides the commands for the record and page.
    virtual void UpdateCommands();
    // "&Zaúčtovat" (mode "A") and "Z&rušit zaúčtování" (mode "N") of the
    // document, or of the item: stored through the rules.
    void SetPostingMode(bool item, const QString& mode);
    // "&Otevřít zaúčtování": the journal lines of the document, or of the
    // item (in one tab set the item's, unless its posting tab is the
    // document's); a record not posted yet gets the warning.
    void OpenPosting(bool item);
    void MoveItem(bool up);

    // --- the balance -------------------------------------------------------------------------
    QString BalanceText() const { return m_balanceText; }
    QString BalanceHint() const;
    void UpdateBalance();

    // --- the header store before the items ------------------------------------------------
    bool HeaderEdited() const { return m_headerEdited; }

    // --- templates -----------------------------------------------------------------------------
    QString GetRecordAsTemplate() override;
    void ApplyTemplateText(const QString& text) override;
    bool SaveTemplate(const QString& name, const QString& text) override;
    QString GetTemplateDefaultName() override;

    // --- settings ----------------------------------------------------------------------------
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    QDate LastIssueDate() const { return m_lastIssueDate; }
    // The index of the selected node counted over the whole tree (root 0).
    int SelectedNodeIndex() const;
    void SelectNodeIndex(int index);

    // --- hooks of the framework -------------------------------------------------------------
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    // While an item is being edited in the items' grid or detail, the
    // header's editors (and the navigator) are locked; back in browse they
    // are unlocked.
    void DataStateChanged(dataset::TDataSource* source) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    void RefreshDependentForms(dataset::TDataSet* dataSet) override;
    void RefreshNavigatorFor(TFTable* table) override;
    void NavigatorAction() override;
    QWidget* GetNavigatorTarget() override;
    QString GetReportGroup() override { return m_decl.ReportGroup; }
    QString GetPostingAgendaTable() override { return m_decl.PostingTable; }
    void RefreshPostingState() override;
    bool EditFieldByCalculator(dataset::TField* field) override;
    void OnLoadPohledMetaData() override { ApplySummaryLock(); }
    // Summary document: the header's amounts and VAT cannot be edited.
    void ApplySummaryLock();
    bool SummaryLocked() const { return m_summaryLocked; }
    TColor GetDefaultColorForm() const override;
    bool GetDefaultUseRootColors() const override { return false; }
    // Under the bottom-right corner of the declared bevel.
    bool GetFunctionPanelPos(QPoint& pos) override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    // The all-items page shows the read-only view Table (the items of every
    // document of the selected series, each with its document's designation)
    // in a grid of its own, while the window's items stay with the current
    // document; the grid shows Columns in their order once the view is first
    // read. Called by the constructor of a window that has such a view.
    void UseAllItemsView(TFTable& table, dataset::TDataSource& source, const QStringList& columns);
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // --- the window's declarations ----------------------------------------------------------
    // A group of editors in the header box or the item detail.
    QGroupBox* AddGroup(QWidget* parent, const QString& caption, int row, int column, int rowSpan = 1,
                        int columnSpan = 1);
    // An editor of a field with its caption (none when Label is empty) in
    // the group's next row.
    TFDBEdit* AddEdit(QGroupBox* group, dataset::TDataSource* source, const QString& field, const QString& label,
                      int width = 80);
    // A check box of a field in the group's next row.
    TFDBCheckBox* AddCheck(QGroupBox* group, dataset::TDataSource* source, const QString& field,
                           const QString& caption);
    // The VAT and currency pages with their tab set at Row, Column of the
    // parent's grid; the pages are empty groups named VatName and
    // CurrencyName, the tab set TabsName.
    TVatCurrencyPages AddVatCurrencyPages(QWidget* parent, int row, int column, const QString& tabsName,
                                          const QString& vatName, const QString& currencyName);
    // An editor that only shows its value: read-only and grey for good,
    // whatever its record, and out of the tab order.
    static TFDBEdit* DisplayOnly(TFDBEdit* edit);
    // Shows or hides an editor with its label.
    static void SetEditRowVisible(TFDBEdit* edit, bool visible);
    // The posting editors of a group by the books: the accounts and the
    // pairing mark in double entry, the column in single entry, none of
    // them (nor the posting mode) in a household's books.
    static void AdaptPostingEdits(QWidget* group);
    // The VAT editors of a document or an item: the VAT date (under
    // DateLabel), the type, the bases of both rates with the rate beside
    // each ("%"), their VAT and, with WithoutTax, the amount without tax.
    void AddVatEdits(QGroupBox* group, dataset::TDataSource* source, const QString& dateLabel, bool withoutTax = true);
    // An editor of Field in the row of Anchor, right of it, with an
    // optional text after it.
    TFDBEdit* AddEditBeside(TFDBEdit* anchor, const QString& field, const QString& after, int width = 40);
    // A read-only editor of a calculated name (or other display value) in
    // the group's next row, under Label (none when empty). The window shows
    // it only while its data set has the field.
    TFDBEdit* AddCompanion(QGroupBox* group, dataset::TDataSource* source, const QString& field, int width = 160,
                           const QString& label = QString());
    // The same right of the editor Anchor, in its row; shown only with it.
    TFDBEdit* AddCompanionBeside(TFDBEdit* anchor, const QString& field, int width = 120);
    // A text of a field (a calculated caption or unit) at Row, Column of
    // the group's grid; Column -1: the first free column right of column 1.
    QLabel* AddFieldText(QGroupBox* group, dataset::TDataSource* source, const QString& field, int row,
                         int column = -1);
    // The row of a widget in its group's grid (-1 when it is not there).
    static int RowOf(QWidget* widget);
    // The label of the home currency right of the amount Anchor; shown only
    // when the company uses foreign currencies.
    QLabel* AddHomeCurrencyLabel(TFDBEdit* anchor);
    // Read-only companions without their field are hidden, the home
    // currency labels follow the company.
    void AdaptCompanions();
    // The header's editor of the number of items: shown only while the
    // document has items.
    void SetItemCountEdit(TFDBEdit* edit) { m_itemCountEdit = edit; }
    void UpdateItemCount();
    QAction* AddCommand(const QString& name, const QString& caption, const QString& hint, const QKeySequence& key = {});
    void AddSeparator();
    QWidget* HeaderArea() const { return m_headerArea; }
    QWidget* ItemDetailArea() const { return m_itemDetail; }
    void SetHeaderDesignation(TFDBEdit* edit) { m_fedDoklad = edit; }

    // What one window does besides the shared pages.
    virtual void BalanceToDate() {}
    virtual void Renumber() {}
    virtual void AdaptLayout() {}
    // The currency of the series' balance.
    virtual QString BalanceCurrency(bool root);
    // The value the grids and editors offer for a field ("N&aplnit
    // implicitně"): the header's issue date is the one last used here; the
    // rest is the module's (nothing in the base).
    virtual QVariant DefaultValue(dataset::TField* field);
    // Whether the header's editors are locked on a page: on the all-items
    // page, and with two tab sets on the item's detail and posting.
    virtual bool HeaderLockedOn(TDocPage page) const;
    // After the navigator selected another node and the window followed it.
    virtual void NavigatorChangeDone() {}
    // After a page was shown (its links, visibility and focus set).
    virtual void PageShown(TDocPage from, TDocPage to)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
    }
    // The series and number fields joined for Locate and MasterFields.
    QString KeyFields() const;

private:
    void BuildPages();
    TDocPage PageOfTabs(int tab1, int tab2) const;
    void SyncTabs();
    bool PostPending(TDocPage from, TDocPage to);
    void ApplyPage(TDocPage from, TDocPage to);
    void LinkItemsToHeader();
    void UnlinkItems();
    // The all-items view linked to the selected series (all at the root)
    // and read anew.
    void LinkAllItemsView();
    // While hidden the items' grid reads nothing (see ApplyPage).
    void SuspendHiddenItemsGrid(bool hidden);
    void SetItemsWritable(bool writable);
    void SetHeaderEditors(bool enabled);
    void LocateNoted();
    QString SeriesOfNode() const;
    void NavigatorChanging(QTreeWidgetItem* node, bool& allow);
    void NavigatorChanged();
    int ItemsPageCount() const;
    void FillDefault(dataset::TField* field);

    TDocWindowDecl m_decl;
    TFTable& m_header;
    dataset::TDataSource& m_dsHeader;
    TFTable& m_items;
    TFTable* m_allItems = nullptr;  // not owned; the all-items view, when the window has one
    TFDBGrid* m_grAllP = nullptr;
    QStringList m_allItemsColumns;  // laid out when the view is first read
    dataset::TDataSource& m_dsItems;
    TFFieldsInfo m_fiItems;
    TDocPage m_page = TDocPage::List;
    struct TNote {
        QString Rada, Cislo;
        int Klic = 0;
        bool Valid = false;
    } m_note;
    shell::TAbsDbTabSet* m_tabSet2 = nullptr;
    TFDBGrid* m_grid2 = nullptr;
    QWidget* m_headerArea = nullptr;
    QWidget* m_headerBox = nullptr;
    QWidget* m_itemsArea = nullptr;
    QWidget* m_itemDetail = nullptr;
    QScrollArea* m_itemDetailScroll = nullptr;
    QWidget* m_paZauctovani = nullptr;
    QWidget* m_paZauctovaniPolozky = nullptr;
    QWidget* m_paTexty = nullptr;
    QPointer<ledger::TfmZauctovani> m_postingPage, m_itemPostingPage;
    TFDBEdit* m_fedDoklad = nullptr;
    TFDBEdit* m_itemCountEdit = nullptr;
    // The detail's height read from the settings, until the window applied it.
    int m_storedBoxHeight = -1;
    // The read-only companions, each with the editor it stands beside
    // (nullptr: a row of its own).
    QList<std::pair<TFDBEdit*, TFDBEdit*>> m_companions;
    QList<QLabel*> m_homeCurrencyLabels;
    QLabel* m_balanceLabel = nullptr;
    QString m_balanceText;
    std::map<QString, QAction*> m_commands;
    bool m_syncing = false;
    bool m_headerEdited = false;
    bool m_summaryLocked = false;
    bool m_navigatorHooked = false;
    QDate m_lastIssueDate;
    QTreeWidgetItem* m_previousNode = nullptr;
};

// Text of the Czech number format of "%9.2n": two decimals, the thousands
// separated, right-aligned in nine places.
QString FormatAmount92n(double value);

}  // namespace pelorn::documents::forms
