#pragma once

#include "foundation/FFieldsInfo.h"
#include "foundation/forms/FDBCtrls.h"

#include "platform/dataset/DataSetModel.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;

// The data-aware grid of every agenda window: a view over the dataset's
// item model (rows are read from the table as they are shown, never
// copied), with the program's keyboard dialect, marked rows, sorting by a
// title click through the field information, duplication of fields into a
// new record, the in-cell check box of boolean fields and the pop-up memo
// editor of memo fields.

namespace pelorn {

class TFDBGrid;
class TMemoEdit;

enum class TGraphicMode { gmNo, gmStretch, gmAdjust };

// (grid, data column, data row, highlighted in/out, the row is marked);
// the handler may also set the cell's background.
using TCalcCellColorEvent = std::function<void(TFDBGrid* Sender, int DataCol, int DataRow, bool& Highlighted,
                                               bool CurrentRowMarked, QColor& Background)>;
// (grid, data column, data row, the cell's font in/out): the handler may
// change the font a cell's text is drawn in (struck out, bold).
using TCalcCellFontEvent = std::function<void(TFDBGrid* Sender, int DataCol, int DataRow, QFont& Font)>;
// (grid, data column, data row, the text colour in/out) for a cell not
// drawn highlighted: the handler may change the colour of its text.
using TCalcCellTextColorEvent = std::function<void(TFDBGrid* Sender, int DataCol, int DataRow, QColor& Color)>;
using TUpperLeftClickEvent = std::function<void(Qt::MouseButton Button, Qt::KeyboardModifiers Shift)>;
// Called before the grid acts on a key; setting Key to 0 clears it.
using TGridKeyDownEvent = std::function<void(TFDBGrid* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

// The grid's adapter: the edits' operations plus selecting a row, marking a
// range, clearing and the walk's ends.
class TGridMarkedRows : public TControlMarkedRows {
public:
    using TControlMarkedRows::TControlMarkedRows;
    void SelectRow(bool ctrl) override;
    void MarkRange(const dataset::TBookmark& from, const dataset::TBookmark& to) override;
    void Clear() override;
    bool Bof() override;
    bool Eof() override;
};

// The check box placed over the focused boolean cell: it shows the value,
// changes it with keys and writes it into the field when the user leaves.
class TFInplaceCkBox : public QWidget {
    Q_OBJECT
public:
    explicit TFInplaceCkBox(TFDBGrid* grid);

    TFDBGrid* Grid() const { return m_grid; }
    dataset::TField* Field() const { return m_field; }
    int Column() const { return m_column; }
    bool Selected() const { return m_selected; }
    bool Attached() const { return m_field != nullptr; }
    // True while the box writes its value and detaches.
    bool Committing() const { return m_committing; }

    // Attaches the box to a boolean column (internal check otherwise).
    void Attach(int column);
    // The field or the record changed outside the box (the program, another
    // control, a post or a cancel): the box shows the field's value again.
    void FieldChanged();
    // Writes the value the user chose into the field while the record is
    // being saved, so a save started elsewhere (a button, the window's close)
    // stores what the box shows. The box stays attached.
    void WritePending();
    // Writes the displayed value when it differs and the dataset may be
    // changed, then detaches. False when writing failed (the failure was
    // shown); the box is detached all the same.
    bool CommitAndDetach();
    void StartEdit();
    bool Checked() const;
    void SetChecked(bool value);
    void ShowAt(const QRect& rect);
    void ReloadAfterDuplicate(bool commit);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void HideBox();

    TFDBGrid* m_grid;                    // not owned: the parent
    dataset::TField* m_field = nullptr;  // not owned
    int m_column = -1;
    QVariant m_entryValue;
    QVariant m_displayedValue;
    bool m_selected = false;
    bool m_committing = false;
};

class TFDBGrid : public QTableView, public TDataControl, public TFieldsInfoGrid {
    Q_OBJECT
public:
    explicit TFDBGrid(QWidget* parent = nullptr);
    ~TFDBGrid() override;

    dataset::TDataSource* DataSource() const { return m_dataSource; }
    // Binds the grid to a data source: a model over its dataset is made.
    void SetDataSource(dataset::TDataSource* source);
    dataset::TDataSet* DataSet() const;
    dataset::TDataSetModel* DataSetModel() const { return m_model.get(); }

    int ColumnCount() const;
    dataset::TField* ColumnField(int column) const;
    int SelectedIndex() const;
    // The first column in display order that is not hidden.
    int FirstShownColumn() const;
    void SetSelectedIndex(int column);
    dataset::TField* SelectedField() const { return ColumnField(SelectedIndex()); }
    // The column at SelectedIndex, or -1.
    int SelectedColumn() const { return SelectedIndex(); }
    bool ColumnTabStop(int column) const;
    void SetColumnTabStop(int column, bool value);
    // Whether the user may not change the column's value: the grid, the
    // column (SetColumnReadOnly) or its field is read-only, or the field is
    // not a data field.
    bool ColumnReadOnly(int column) const;
    // Keeps a column read-only for the user whatever its field allows, so a
    // window can lock a value that its own code still writes (the field's
    // ReadOnly would block those writes too). The flag belongs to the field
    // name and follows it through column moves, layouts and a new data source.
    void SetColumnReadOnly(int column, bool value);
    void SetColumnReadOnly(const QString& fieldName, bool value);
    // The grid's own read-only flag of the column (not the field's).
    bool ColumnReadOnlyFlag(int column) const;
    bool ColumnReadOnlyFlag(const QString& fieldName) const;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    TInterfaceMode InterfaceMode() const { return m_interfaceMode; }
    void SetInterfaceMode(TInterfaceMode mode) { m_interfaceMode = mode; }
    bool IsOldInterface() const { return m_interfaceMode == TInterfaceMode::imOld; }
    bool IsNewInterface() const { return m_interfaceMode == TInterfaceMode::imNew; }
    bool LkpMode() const { return m_lkpMode; }
    void SetLkpMode(bool value);
    bool LkpModeByFieldTag() const { return m_lkpModeByFieldTag; }
    void SetLkpModeByFieldTag(bool value);
    QColor LkpColor() const { return m_lkpColor; }
    void SetLkpColor(const QColor& color);
    bool IsLookupColumn(int column) const;
    bool RowSizingAllowed() const { return m_rowSizingAllowed; }
    void SetRowSizingAllowed(bool value);
    TGraphicMode GraphicMode() const { return m_graphicMode; }
    void SetGraphicMode(TGraphicMode mode)
    {
        m_graphicMode = mode;
        viewport()->update();
    }
    int MemoEditWidth() const { return m_memoEditWidth; }
    void SetMemoEditWidth(int value) { m_memoEditWidth = value; }
    int MemoEditHeight() const { return m_memoEditHeight; }
    void SetMemoEditHeight(int value) { m_memoEditHeight = value; }
    bool MultiLineHeader() const { return m_multiLineHeader; }
    void SetMultiLineHeader(bool value);
    bool SortOnTitleClick() const { return m_sortOnTitleClick; }
    void SetSortOnTitleClick(bool value) { m_sortOnTitleClick = value; }
    TFFieldsInfo* FieldsInfo() const { return m_fieldsInfo; }
    void SetFieldsInfo(TFFieldsInfo* info);
    // FieldsInfo is assigned, active and over the grid's data source.
    bool HasFieldsInfo() const;
    // SortOnTitleClick and an active FieldsInfo.
    bool CanSortOnTitle() const;
    TInterfaceToMarkedRows& MarkedRows() { return *m_markedRows; }
    TFInplaceCkBox* CheckBox() const { return m_checkBox; }
    TMemoEdit* MemoEditor() const { return m_memoEdit; }
    // The popup of the grid (not owned); a TFEdPopMenu is prepared before it shows.
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    // Whether a row of the view is marked (the current row: its mark).
    bool RowMarked(int row);

    TCalcCellColorEvent OnCalcCellColor;
    TCalcCellFontEvent OnCalcCellFont;
    TCalcCellTextColorEvent OnCalcCellTextColor;
    TDuplicateQueryEvent OnDuplicateQuery;
    TDefaultDBValueEvent OnDefaultDBValue;
    TUpperLeftClickEvent OnUpperLeftClick;
    TGridKeyDownEvent OnKeyDown;

    // Title row height from the captions and the title marks.
    void UpdateTitleHeight();
    // Tab stops from the field information's tab-order fields (every column
    // when it has none).
    void ApplyFieldsInfoTabStops();
    // Repaints a row (0: the titles).
    void InvalidateGridRow(int row);
    void InvalidateCurrentRows();
    // TFieldsInfoGrid: the registry calls these when its order or flags change.
    QString FieldsInfoGridName() const override { return objectName(); }
    void FieldsInfoLayoutChanged() override;
    void FieldsInfoTabStopsChanged() override { ApplyFieldsInfoTabStops(); }
    void FieldsInfoFieldChanged(const QString& fieldName) override;
    void FieldsInfoDestroyed() override { m_fieldsInfo = nullptr; }

    // Selects the first tab column at or after DataCol (no move when none
    // follows); a boolean field then gets the in-cell check box.
    void SelectTabColumnFrom(int dataCol);
    // The first shown tab column after DataCol in the order on screen
    // (-1: from the first); DataCol itself when none follows.
    int NextTabColumn(int dataCol) const;
    void ActivateCheckBox(int column);
    void DeactivateCheckBox();
    void PositionCheckBox();
    // The memo editor over the current cell; the field gets its text when
    // the editor is accepted with a change.
    void EditMemo(bool selectAll, bool caretAtStart, const QString& initialText);
    bool IsMemoSelected() const;
    // The text a memo cell shows; Unreadable when the engine could not give
    // it (the cell then shows "(Memo)+").
    QString MemoCellText(int row, int column, bool& unreadable) const;
    // The screen rectangle of the memo editor for a cell rectangle (screen).
    QRect MemoEditorBounds(const QRect& cell) const;
    // The key handling of the grid (also used by the in-cell check box).
    void HandleKey(int key, Qt::KeyboardModifiers mods, const QString& text = QString());
    // Pops the popup up (a TFEdPopMenu prepared first).
    void ShowPopupAt(const QPoint& globalPos);

    // F7 on a lookup column: a list of the lookup dataset's result values
    // over the current cell; choosing one stores that record's lookup key
    // values into the key fields of the grid's record. Nothing opens on a
    // read-only grid, table or key field, or without an open lookup dataset.
    bool DropDownLookupList();
    // The list while it is open, else nullptr.
    QComboBox* LookupList() const;

    // Counted locks: painting stays off while either lock is held at any
    // level; the layout lock re-lays out the grid (title height, geometry)
    // when its last level ends. An end without a begin is ignored.
    void BeginUpdate();
    void EndUpdate();
    void BeginLayout();
    void EndLayout();
    int UpdateLock() const { return m_updateLock; }
    int LayoutLock() const { return m_layoutLock; }
    // The title column shown pressed while a left press on it that may
    // re-sort lasts (-1: none; the corner cell is not a section).
    int PressedTitle() const { return m_pressedTitle; }

    // TDataControl
    dataset::TField* DataControlField() const override { return SelectedField(); }
    TFFieldsInfo* DataControlFieldsInfo() const override { return m_fieldsInfo; }
    TInterfaceToMarkedRows* DataControlMarkedRows() override { return m_markedRows.get(); }
    dataset::TDataSource* DataControlSource() const override { return m_dataSource; }
    void DoDefaultDBValue(dataset::TField* field) override;

    // For the cell painting and the editor.
    QColor CellBackground(int row, int column, bool selected, bool& highlighted);
    bool CommitEditor();
    void WritePendingEditor();
    bool EditorKey(QWidget* editor, QKeyEvent* e);
    // The user changed the cell editor's text: the record goes into edit at
    // once (the window's save command follows). A record that may not be
    // edited (the refusal shown) gets its cell back and the editor closes.
    void EditorTextEdited(QLineEdit* editor);
    bool WriteEditorText(int column, const QString& text);
    // The cell editor lost the focus. To a control outside the grid in the
    // same window: the typed text is written; a text the field refuses (the
    // refusal was shown) stays in the editor, which takes the focus back, and
    // true tells the editor to stay open. While a message box or a popup
    // has the focus the editor stays as it is: true. False: the usual ending
    // (nothing typed, the text written, the focus within the grid, in
    // another window of the program or outside it).
    bool EditorFocusLeft(QLineEdit* editor);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    class TFGridDataLink;
    class TDelegate;
    class THeader;
    class TIndicator;
    class TLookupList;
    friend class TIndicator;
    friend class THeader;

    void CurrentRowChanged(int row);
    // The model numbered its rows afresh: the same records stay in sight.
    void RowsRenumbered(int shift);
    void SelectColumn(int column);
    bool MoveRecords(int distance);
    void TabKey();
    void InsertStarted();
    bool DuplicateRowOnInsert();
    void AfterInsertHook(dataset::TDataSet& dataSet);
    void RewriteSelectedField();
    void TitleClicked(int column, Qt::KeyboardModifiers mods);
    void IndicatorPressed(int row, Qt::KeyboardModifiers mods);
    void OpenCellEditor(bool caretAtStart, bool clear, bool selectAll);
    QLineEdit* CellEditor() const;
    void DeleteRecords();
    void SwitchAppendOrInsert();
    void DefaultValueForSelected();
    void DefaultForNullOnInsert();
    void LookupChosen(int item);
    void CloseLookupList();

    dataset::TDataSource* m_dataSource = nullptr;  // not owned
    std::unique_ptr<dataset::TDataSetModel> m_model;
    std::unique_ptr<TFGridDataLink> m_gridLink;
    std::unique_ptr<TInterfaceToMarkedRows> m_markedRows;
    TDelegate* m_delegate = nullptr;       // owned by the view
    THeader* m_header = nullptr;           // owned by the view
    TIndicator* m_indicator = nullptr;     // owned by the view
    TFInplaceCkBox* m_checkBox = nullptr;  // owned by the view
    TMemoEdit* m_memoEdit = nullptr;       // owned by the view, made on first use
    TFFieldsInfo* m_fieldsInfo = nullptr;  // not owned
    std::vector<char> m_tabStops;
    QSet<QString> m_readOnlyFields;  // lower-case field names
    bool m_readOnly = false;
    TInterfaceMode m_interfaceMode = TInterfaceMode::imOld;
    bool m_lkpMode = false;
    bool m_lkpModeByFieldTag = true;
    QColor m_lkpColor = Qt::blue;
    bool m_rowSizingAllowed = false;
    TGraphicMode m_graphicMode = TGraphicMode::gmNo;
    int m_memoEditWidth = 120;
    int m_memoEditHeight = 45;
    bool m_multiLineHeader = true;
    bool m_sortOnTitleClick = true;
    bool m_syncing = false;
    bool m_insertInProgress = false;
    bool m_appending = false;
    bool m_duplicated = false;
    bool m_commitFailed = false;
    bool m_writingOnFocusOut = false;
    bool m_insertHookSet = false;
    dataset::TDataSetNotifyEvent m_savedAfterInsert;
    QPoint m_memoCell{-1, -1};
    int m_selectedColumn = -1;     // -1: none chosen, the first shown column
    QMenu* m_popupMenu = nullptr;  // not owned
    QHash<int, bool> m_rowMarks;   // rows painted since the last paint began
    int m_scrollBeforeReset = 0;   // the vertical scroll position as a model reset began
    int m_updateLock = 0;
    int m_layoutLock = 0;
    int m_pressedTitle = -1;
    TLookupList* m_lookupList = nullptr;  // owned by the view
};

// Locks of any grid's painting and layout for callers outside the grid.
void DBGridBeginUpdate(TFDBGrid* grid);
void DBGridEndUpdate(TFDBGrid* grid);
void DBGridBeginLayout(TFDBGrid* grid);
void DBGridEndLayout(TFDBGrid* grid);
void InvalidateGridCell(TFDBGrid* grid, int col, int row);
void SelectTabColumnFrom(TFDBGrid* grid, int dataCol);

}  // namespace pelorn
