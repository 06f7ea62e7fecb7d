/*
 * Paints a dataset as a grid, edits its cells in place and keeps the view's current cell and the
 * dataset's current record in step. Keys, mouse presses and the wheel become dataset calls, mostly
 * run through ReportedCall. The dataset's answers come back through the model's signals and a data
 * link, which move the current cell, place the in-cell check box and prepare a new record. Text
 * typed into a cell goes from the delegate's line editor to WriteEditorText, while booleans go
 * through TFInplaceCkBox, which holds a pending value until it is committed. That box is therefore
 * committed before the grid changes column, record or data source, and m_syncing keeps the grid's
 * own cell changes from being taken for the user's.
 */
#include "foundation/forms/FDBGrids.h"

#include "foundation/FErrors.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FEdPopMenu.h"
#include "foundation/forms/FFieldsInfoLink.h"
#include "foundation/forms/FMemoEdt.h"

#include "platform/dataset/TField.h"
#include "platform/db/EngineError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace pelorn {

using dataset::TBookmark;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;

namespace {

// These widths are shared by Marks, paintSection and UpdateTitleHeight. A title must be measured
// with the same deductions it is painted with, or its wrapped text would not fit the measured
// height.
constexpr int kTabMarkWidth = 9;
constexpr int kSortMarkWidth = 12;
constexpr int kMinTitleText = 26;

// Entering a search key counts as editing too, so Tab after the last tab column posts in that
// state and Escape cancels it, just as in edit and insert.
bool IsEditingState(TDataSetState s)
{
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert || s == TDataSetState::dsSetKey;
}

// Red is taken from bits 16 to 23, green from 8 to 15 and blue from the lowest eight: 0xFF8000
// gives red 255, green 128, blue 0.
QColor ToQColor(TColor c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The check-box glyph of a boolean cell, placed by the column's alignment.
void DrawCheckGlyph(QPainter* p, QWidget* w, const QRect& cell, bool checked, Qt::Alignment align, const QColor& color)
{
    // The glyph keeps half its width as a margin at the aligned side. In a cell starting at 100
    // and 60 wide it starts at 105 when left aligned, at 124 when centred and at 144 when right
    // aligned; in a cell 20 high it starts 4 below the top.
    const int gw = 11, gh = 12;
    int x;
    if (align & Qt::AlignRight)
        x = cell.left() + cell.width() - gw - gw / 2;
    else if (align & Qt::AlignHCenter)
        x = cell.left() + (cell.width() - gw) / 2;
    else
        x = cell.left() + gw / 2;
    const int y = cell.top() + (cell.height() - gh) / 2;
    QStyleOptionButton opt;
    opt.initFrom(w);
    opt.rect = QRect(x, y, gw + 2, gh + 1);
    opt.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    opt.palette.setColor(QPalette::Text, color);
    opt.palette.setColor(QPalette::WindowText, color);
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p, w);
}

// Tab and duplication mark at the right edge of a title: T, D or both.
void DrawTabMark(QPainter* p, const QRect& r, int kind)
{
    p->save();
    QFont f = p->font();
    f.setPixelSize(9);
    f.setBold(true);
    p->setFont(f);
    // QRect::right() is the last pixel inside the rectangle, hence the +1: with a right edge of 99
    // the mark covers pixels 91 to 99, the strip that the caption's width leaves free.
    const QRect mark(r.right() - kTabMarkWidth + 1, r.top() + 1, kTabMarkWidth, 14);
    p->setPen(kind == 1 ? QColor(Qt::darkGreen) : QColor(Qt::darkBlue));
    // The kinds are those Marks hands out: 0 for a tab column, 1 for a duplicated one and 2 for
    // both, which is drawn as a plus sign because two letters would not fit the strip.
    p->drawText(mark, Qt::AlignCenter,
                kind == 0   ? QStringLiteral("T")
                : kind == 1 ? QStringLiteral("D")
                            : QStringLiteral("+"));
    p->restore();
}

// The triangle is filled with the colour of the painter's current pen, so the caller has to set
// the pen first. It points down for a descending order and up for an ascending one.
void DrawSortMark(QPainter* p, int x, int top, bool descending)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(p->pen().color());
    QPolygon tri;
    if (descending)
        tri << QPoint(x + 2, top + 4) << QPoint(x + 10, top + 4) << QPoint(x + 6, top + 10);
    else
        tri << QPoint(x + 2, top + 10) << QPoint(x + 10, top + 10) << QPoint(x + 6, top + 4);
    p->drawPolygon(tri);
    p->restore();
}

}  // namespace

// ---------------------------------------------------------------------------
// Adapter

void TGridMarkedRows::SelectRow(bool ctrl)
{
    // With no marked rows bound there is nothing to select and the call does nothing; the same
    // guard stands in the other forwarding methods, so callers need not test the kind of dataset.
    if (MarkedRows())
        MarkedRows()->SelectRow(ctrl);
}

void TGridMarkedRows::MarkRange(const TBookmark& from, const TBookmark& to)
{
    if (MarkedRows())
        MarkedRows()->MarkRange(from, to);
}

void TGridMarkedRows::Clear()
{
    if (MarkedRows())
        MarkedRows()->Clear();
}

// Without marked rows Bof answers false and Eof true, so a walk over the marks that runs until Eof
// ends before its first step.
bool TGridMarkedRows::Bof() { return MarkedRows() ? MarkedRows()->Bof() : false; }

bool TGridMarkedRows::Eof() { return MarkedRows() ? MarkedRows()->Eof() : true; }

// ---------------------------------------------------------------------------
// Internal parts of the grid

// Reports that the dataset entered the insert state, keeps the in-cell
// check box on the field's value and lets it write the user's choice when
// the record is saved.
class TFDBGrid::TFGridDataLink : public dataset::TDataLink {
public:
    explicit TFGridDataLink(TFDBGrid& grid) : m_grid(grid) {}

protected:
    void EditingChanged() override
    {
        // InsertStarted comes first because it may copy values into the new record; the check box
        // then reads the field as it stands after the copying.
        TDataSet* ds = DataSet();
        if (ds && ds->State() == TDataSetState::dsInsert)
            m_grid.InsertStarted();
        m_grid.m_checkBox->FieldChanged();
    }
    void RecordChanged(TField* field) override
    {
        // A null field means that the whole record may have changed, so the box reads its field
        // again in that case as well as when its own field is named.
        if (!field || field == m_grid.m_checkBox->Field())
            m_grid.m_checkBox->FieldChanged();
    }
    void UpdateData() override
    {
        // Called while the record is being saved. Both writes let a refusal out as an exception,
        // so a value the field does not take stops the save instead of being lost.
        m_grid.m_checkBox->WritePending();
        m_grid.WritePendingEditor();
    }

private:
    TFDBGrid& m_grid;
};

// Paints the cells and supplies the line editor for text. The editor's content does not pass
// through the model: setModelData hands it to the grid, which writes the field and reports a
// refusal.
class TFDBGrid::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TFDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // A guarded pointer, because the view destroys the editor on its own schedule after closing
    // it. Readers go through CellEditor, which also leaves out an editor that is already hidden.
    QPointer<QLineEdit> editor;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TField* field = m_grid->ColumnField(index.column());
        const bool current = index.row() == m_grid->m_model->CurrentRow() && index.column() == m_grid->SelectedIndex();
        const bool selected = current && m_grid->hasFocus();
        // CellBackground takes this by reference and its OnCalcCellColor handler may change it, so
        // the call has to come before the fill and the text colour, which both depend on the final
        // value.
        bool highlighted = selected;
        const QColor bg = m_grid->CellBackground(index.row(), index.column(), selected, highlighted);
        const QPalette& pal = m_grid->palette();
        p->fillRect(option.rect, highlighted ? pal.color(QPalette::Highlight) : bg);
        QColor fg = highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        if (!highlighted && m_grid->OnCalcCellTextColor)
            m_grid->OnCalcCellTextColor(m_grid, index.column(), index.row(), fg);
        if (!field)
            return;
        const QString text = index.data(Qt::DisplayRole).toString();
        const Qt::Alignment align = field->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft;
        if (field->DataType() == TFieldType::ftBoolean) {
            // The first part of the display values is the text for true: with "Yes;No" a cell
            // showing "Yes" is checked. The test for empty text keeps a null value unchecked even
            // when the field has no display values and both strings are empty.
            const QString trueText = field->DisplayValues().section(QLatin1Char(';'), 0, 0);
            const bool checked = !text.isEmpty() && text == trueText;
            // While the in-cell check box is attached to the current cell it draws its own glyph
            // with the pending value; painting the field's value here as well would show two
            // states in one place.
            if (!(current && m_grid->m_checkBox->Attached()))
                DrawCheckGlyph(p, m_grid, option.rect, checked, align, fg);
            return;
        }
        if (field->DataType() == TFieldType::ftMemo) {
            // Remembers which memo cell was last painted as highlighted. mousePressEvent compares
            // with it, so that a press on a cell the user already sees highlighted opens the memo
            // editor, while the press that first selects the cell does not.
            if (highlighted)
                m_grid->m_memoCell = QPoint(index.column(), index.row());
            p->setPen(fg);
            bool unreadable = false;
            const QString memo = m_grid->MemoCellText(index.row(), index.column(), unreadable);
            if (unreadable) {
                p->drawText(option.rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                            QStringLiteral("(Memo)+"));
            } else {
                p->drawText(option.rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, memo);
            }
            return;
        }
        if (field->DataType() == TFieldType::ftBlob && m_grid->m_graphicMode != TGraphicMode::gmNo) {
            QImage img;
            img.loadFromData(field->AsBytes());
            if (!img.isNull()) {
                QRect target = option.rect;
                if (m_grid->m_graphicMode == TGraphicMode::gmAdjust) {
                    // The smaller of the two ratios fits the whole picture without distorting it.
                    // A picture of 200 by 100 in a cell of 100 by 20 gives 0.5 and 0.2, so it is
                    // drawn 40 by 20 around the middle of the cell. In the other graphic mode the
                    // target stays the full cell and the picture is stretched to it.
                    const double rx = img.width() ? double(option.rect.width()) / img.width() : 0;
                    const double ry = img.height() ? double(option.rect.height()) / img.height() : 0;
                    const double r = std::min(rx, ry);
                    const QSize size(int(img.width() * r), int(img.height() * r));
                    target = QRect(option.rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
                }
                p->drawImage(target, img);
            }
            return;
        }
        p->setPen(fg);
        if (m_grid->OnCalcCellFont) {
            QFont font = option.font;
            m_grid->OnCalcCellFont(m_grid, index.column(), index.row(), font);
            p->setFont(font);
        }
        p->drawText(option.rect.adjusted(2, 0, -2, 0), align | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        const_cast<TDelegate*>(this)->editor = e;
        TFDBGrid* grid = m_grid;
        // textEdited is emitted for the user's typing and not for setText, so loading the field's
        // value into the editor does not put the record into edit, while the first typed character
        // does.
        connect(e, &QLineEdit::textEdited, grid, [grid, e] { grid->EditorTextEdited(e); });
        return e;
    }

    // The view calls this again whenever the record changes (the record
    // going into edit at the first key among them): what the user typed is
    // kept, an editor not typed into follows the field.
    void setEditorData(QWidget* w, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(w);
        // setText also clears the modified flag. An editor that merely shows the field thus stays
        // unmodified, and setModelData writes nothing for it.
        if (e && !e->isModified())
            e->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* w, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(w);
        // Leaving a cell without typing must not put the record into edit, so an unmodified editor
        // is passed over.
        if (!e || !e->isModified())
            return;
        // The view's interface gives no way to return a failure from here. The flag carries it to
        // CommitEditor, which clears it before the commit and reads it after.
        if (!m_grid->WriteEditorText(index.column(), e->text()))
            m_grid->m_commitFailed = true;
        else
            e->setModified(false);
    }

    bool eventFilter(QObject* o, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            // The grid sees the key first; the base class handles only what EditorKey leaves, for
            // instance Escape.
            if (m_grid->EditorKey(qobject_cast<QWidget*>(o), static_cast<QKeyEvent*>(ev)))
                return true;
        }
        if (ev->type() == QEvent::FocusOut) {
            // Returning false lets the editor process its loss of focus but skips the base filter,
            // which would commit the text and close the editor.
            if (auto* e = qobject_cast<QLineEdit*>(o); e && m_grid->EditorFocusLeft(e))
                return false;
        }
        return QStyledItemDelegate::eventFilter(o, ev);
    }

private:
    TFDBGrid* m_grid;
};

// The title row: captions word-wrapped, the sort and tab marks, the lookup
// letter; a click re-sorts through the field information.
class TFDBGrid::THeader : public QHeaderView {
public:
    explicit THeader(TFDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        // The modifiers are read at the click because the signal does not carry them; Shift
        // decides in TitleClicked whether the column is added to the order or replaces it.
        connect(this, &QHeaderView::sectionClicked, this,
                [this](int section) { m_grid->TitleClicked(section, QApplication::keyboardModifiers()); });
        // A resized column may wrap its title otherwise. Within a layout
        // lock the titles are measured once when its last level ends: a
        // window hiding or sizing many columns would otherwise measure every
        // title again for each of them.
        connect(this, &QHeaderView::sectionResized, this, [this] {
            if (m_grid->m_multiLineHeader && m_grid->m_layoutLock == 0)
                m_grid->UpdateTitleHeight();
        });
    }

    int titleHeight = 20;

    // The table view takes only the height of its title row's hint, which
    // is the measured title height. The base class would measure the
    // contents of up to 200 sections for a width nobody reads, every time
    // the columns change.
    QSize sizeHint() const override { return QSize(length(), titleHeight); }

    // The widths of the marks a column's title shows within Width.
    void Marks(int column, int width, int& tabKind, bool& sorted, bool& desc) const
    {
        // Both results start as "no mark", which is what a column without a field, without active
        // field information or unknown to it keeps.
        tabKind = -1;
        sorted = desc = false;
        TField* f = m_grid->ColumnField(column);
        if (!f || !m_grid->HasFieldsInfo() || !fi::HasItem(m_grid->m_fieldsInfo, f->FieldName()))
            return;
        const bool tab = fi::IsTabulator(m_grid->m_fieldsInfo, f->FieldName());
        const bool dup = fi::IsDuplicate(m_grid->m_fieldsInfo, f->FieldName());
        tabKind = tab && dup ? 2 : dup ? 1 : tab ? 0 : -1;
        int pos = -1;
        const int order = fi::GetFieldOrder(m_grid->m_fieldsInfo, f->FieldName(), pos);
        sorted = order != fi::kOrderNone;
        desc = order == fi::kOrderDesc;
        // The caption has to keep 26 pixels, and the sort mark gives way before the tab mark. With
        // both marks wanted, a width of 50 leaves 29 and keeps both; a width of 40 leaves 19, so
        // the sort mark goes and 31 remain; a width of 30 leaves 21 even then, so the tab mark
        // goes too.
        int avail = width - (sorted ? kSortMarkWidth : 0) - (tabKind >= 0 ? kTabMarkWidth : 0);
        if (avail < kMinTitleText && sorted) {
            sorted = false;
            avail = width - (tabKind >= 0 ? kTabMarkWidth : 0);
        }
        if (avail < kMinTitleText)
            tabKind = -1;
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override
    {
        p->save();
        const QPalette& pal = m_grid->palette();
        p->fillRect(rect, pal.color(QPalette::Button));
        p->setPen(pal.color(QPalette::Mid));
        p->drawRect(rect.adjusted(0, 0, -1, -1));
        const QRect r = rect.adjusted(1, 1, -1, -1);
        int tabKind;
        bool sorted, desc;
        Marks(logicalIndex, r.width(), tabKind, sorted, desc);
        const int textWidth = r.width() - (sorted ? kSortMarkWidth : 0) - (tabKind >= 0 ? kTabMarkWidth : 0);
        // The text begins one pixel inside the border and ends before the marks. For a section 103
        // wide without marks this gives 100 pixels, the same width UpdateTitleHeight measures
        // with.
        const QRect textRect(r.left() + 1, r.top() + 1, std::max(0, textWidth - 1), r.height() - 1);
        TField* f = m_grid->ColumnField(logicalIndex);
        const QString caption = f ? f->DisplayLabel() : QString();
        const int flags =
            Qt::AlignLeft | Qt::AlignTop | (m_grid->m_multiLineHeader ? Qt::TextWordWrap : Qt::TextSingleLine);
        p->setPen(pal.color(QPalette::ButtonText));
        p->drawText(textRect, flags, caption);
        // The first letter is painted again at the same place in the lookup colour, over the
        // caption already drawn, so the rest of the title keeps its normal colour.
        if (m_grid->IsLookupColumn(logicalIndex) && !caption.isEmpty()) {
            p->setPen(m_grid->m_lkpColor);
            p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, caption.left(1));
        }
        p->setPen(pal.color(QPalette::ButtonText));
        if (sorted)
            DrawSortMark(p, textRect.right() + 1, r.top(), desc);
        if (tabKind >= 0)
            DrawTabMark(p, r, tabKind);
        // A press that may re-sort shows the title inverted until release.
        if (logicalIndex == m_grid->m_pressedTitle) {
            // Drawing white with exclusive-or inverts each colour beneath it. It has to come last,
            // after text and marks, and the restore below brings back the normal drawing mode.
            p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p->fillRect(rect, Qt::white);
        }
        p->restore();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const int section = logicalIndexAt(e->position().toPoint());
        // The inverted look is limited to titles that can sort. The base class gets the press in
        // either case, since its click signal depends on seeing both press and release.
        if (e->button() == Qt::LeftButton && section >= 0 && m_grid->CanSortOnTitle()) {
            m_grid->m_pressedTitle = section;
            updateSection(section);
        }
        QHeaderView::mousePressEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The pressed title is forgotten before the base class handles the release, because that
        // may emit the click and start a re-sort; repaints caused by the sorting then show the
        // title in its normal look.
        const int pressed = std::exchange(m_grid->m_pressedTitle, -1);
        if (pressed >= 0)
            updateSection(pressed);
        QHeaderView::mouseReleaseEvent(e);
    }

private:
    TFDBGrid* m_grid;
};

// The indicator column: the current row's arrow, the append mark, and the
// presses that mark rows.
class TFDBGrid::TIndicator : public QHeaderView {
public:
    explicit TIndicator(TFDBGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        // The sections cannot be clicked and have a fixed height at first; SetRowSizingAllowed
        // later switches the resize mode. A row is as high as the header's font plus four pixels.
        setSectionsClickable(false);
        setDefaultSectionSize(fontMetrics().height() + 4);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override { return QSize(12, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override
    {
        p->save();
        const QPalette& pal = m_grid->palette();
        p->fillRect(rect, pal.color(QPalette::Button));
        p->setPen(pal.color(QPalette::Mid));
        p->drawRect(rect.adjusted(0, 0, -1, -1));
        if (logicalIndex == m_grid->m_model->CurrentRow()) {
            auto* ft = dynamic_cast<TFTable*>(m_grid->DataSet());
            p->setPen(pal.color(QPalette::ButtonText));
            p->setBrush(pal.color(QPalette::ButtonText));
            const int cy = rect.center().y();
            // The star stands for the append mode, which only a TFTable has. For another kind of
            // dataset the cast gives null and the arrow is drawn.
            if (ft && ft->AppendMode()) {
                p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
            } else {
                QPolygon tri;
                tri << QPoint(rect.left() + 2, cy - 4) << QPoint(rect.left() + 2, cy + 4)
                    << QPoint(rect.left() + 7, cy);
                p->drawPolygon(tri);
            }
        }
        p->restore();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const int row = logicalIndexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && row >= 0) {
            // The press belongs to the grid alone: it moves to the row and sets marks. The base
            // class does not see it, so it starts no selection of its own.
            m_grid->IndicatorPressed(row, e->modifiers());
            return;
        }
        if (m_grid->m_rowSizingAllowed)
            QHeaderView::mousePressEvent(e);
    }

private:
    TFDBGrid* m_grid;
};

// The drop-down list of a lookup column: one item per record of the lookup
// dataset, holding that record's lookup key values. It closes itself (after
// a choice was handled) as soon as its popup is gone.
class TFDBGrid::TLookupList : public QComboBox {
public:
    // The list is a child of the viewport, so the cell rectangle from visualRect can be used as
    // its geometry unchanged. activated is emitted for the user's choice only, which lets
    // DropDownLookupList preset the current item without writing anything.
    explicit TLookupList(TFDBGrid* grid) : QComboBox(grid->viewport()), m_grid(grid)
    {
        setFrame(false);
        connect(this, qOverload<int>(&QComboBox::activated), this, [this](int item) { m_grid->LookupChosen(item); });
    }

    // Entry i belongs to list item i. The two are cleared and filled together in
    // DropDownLookupList, and LookupChosen relies on the match.
    std::vector<QVariantList> keys;

    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Queued: the choice that hid the popup is handled first.
        QTimer::singleShot(0, this, [this] { m_grid->CloseLookupList(); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            m_grid->CloseLookupList();
            return;
        }
        QComboBox::keyPressEvent(e);
    }

private:
    TFDBGrid* m_grid;
};

// ---------------------------------------------------------------------------
// The grid

TFDBGrid::TFDBGrid(QWidget* parent) : QTableView(parent)
{
    m_gridLink = std::make_unique<TFGridDataLink>(*this);
    // The adapter gets a function rather than a pointer, so it asks for the data source at the
    // time of use and follows a later SetDataSource.
    m_markedRows = std::make_unique<TGridMarkedRows>([this] { return m_dataSource; });
    m_delegate = new TDelegate(this);
    setItemDelegate(m_delegate);
    m_header = new THeader(this);
    setHorizontalHeader(m_header);
    m_indicator = new TIndicator(this);
    setVerticalHeader(m_indicator);
    // Presses on titles and the indicator are the grid's own (sorting and
    // marking), not the view's column and row selection.
    disconnect(m_header, SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(m_header, SIGNAL(sectionEntered(int)), this, nullptr);
    disconnect(m_indicator, SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(m_indicator, SIGNAL(sectionEntered(int)), this, nullptr);
    if (auto* corner = findChild<QAbstractButton*>()) {
        // The view connects its corner button to selecting everything. That connection is cut so
        // that a click there does nothing but call OnUpperLeftClick, when one is set.
        corner->disconnect(this);
        connect(corner, &QAbstractButton::clicked, this, [this] {
            if (OnUpperLeftClick)
                OnUpperLeftClick(Qt::LeftButton, QApplication::keyboardModifiers());
        });
    }
    // The view keeps no selection: the delegate derives the highlighted cell from the model's
    // current row and the selected column. Tab navigation is off because TabKey decides which
    // column comes next.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);
    setWordWrap(false);
    m_checkBox = new TFInplaceCkBox(this);
}

TFDBGrid::~TFDBGrid()
{
    // The link is released first, so that no dataset event reaches a grid whose parts are being
    // destroyed. The model is taken from the view at the end of the body, before the member that
    // owns it is freed.
    m_gridLink->SetDataSource(nullptr);
    if (m_fieldsInfo)
        fi::RemoveGrid(m_fieldsInfo, this);
    setModel(nullptr);
}

void TFDBGrid::SetDataSource(dataset::TDataSource* source)
{
    // A pending check box value is written while the old data source is still in place. Afterwards
    // the view lets go of the model before the model is deleted, otherwise it would point to a
    // destroyed object.
    DeactivateCheckBox();
    m_dataSource = source;
    m_gridLink->SetDataSource(source);
    m_selectedColumn = -1;
    setModel(nullptr);
    m_model.reset();
    if (source && source->DataSet()) {
        m_model = std::make_unique<dataset::TDataSetModel>(source->DataSet());
        setModel(m_model.get());
        // These connections are made after setModel, and Qt calls slots in the order they were
        // connected. On a reset the view has therefore already dropped its old rows when the
        // grid's handler runs.
        connect(m_model.get(), &dataset::TDataSetModel::currentRowChanged, this, &TFDBGrid::CurrentRowChanged);
        connect(m_model.get(), &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { m_scrollBeforeReset = verticalScrollBar()->value(); });
        connect(m_model.get(), &dataset::TDataSetModel::rowsRenumbered, this, &TFDBGrid::RowsRenumbered);
        connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
            // resize keeps the tab stops of the columns that remain and makes added columns tab
            // stops; active field information then overrides both.
            m_tabStops.resize(static_cast<size_t>(ColumnCount()), 1);
            ApplyFieldsInfoTabStops();
        });
    }
    m_tabStops.assign(static_cast<size_t>(ColumnCount()), 1);
    m_markedRows->BindMarkedRows();
    ApplyFieldsInfoTabStops();
    UpdateTitleHeight();
    if (m_model)
        CurrentRowChanged(m_model->CurrentRow());
}

TDataSet* TFDBGrid::DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

int TFDBGrid::ColumnCount() const { return m_model ? m_model->columnCount() : 0; }

TField* TFDBGrid::ColumnField(int column) const { return m_model ? m_model->ColumnField(column) : nullptr; }

int TFDBGrid::SelectedIndex() const
{
    if (ColumnCount() == 0)
        return -1;
    // Until a column is chosen the current one is the first the grid shows,
    // wherever the window moved its columns.
    if (m_selectedColumn < 0)
        return FirstShownColumn();
    // The chosen column is remembered even when the dataset has lost columns. With column 7 chosen
    // and five columns left, the answer is 4, and 7 is valid again when the columns return.
    const int column = std::min(m_selectedColumn, ColumnCount() - 1);
    if (!isColumnHidden(column))
        return column;
    // A hidden column is never the current one: the grid would scroll to
    // where the hidden sections lie, past its last shown column.
    return FirstShownColumn();
}

int TFDBGrid::FirstShownColumn() const
{
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!isColumnHidden(logical))
            return logical;
    }
    // When all columns are hidden, column 0 stands in so that callers still get a valid index; -1
    // is kept for a grid that has no columns.
    return ColumnCount() > 0 ? 0 : -1;
}

void TFDBGrid::SetSelectedIndex(int column) { SelectColumn(column); }

bool TFDBGrid::ColumnTabStop(int column) const
{
    return column >= 0 && column < static_cast<int>(m_tabStops.size()) && m_tabStops[column];
}

void TFDBGrid::SetColumnTabStop(int column, bool value)
{
    if (column >= 0 && column < static_cast<int>(m_tabStops.size()))
        m_tabStops[column] = value;
}

bool TFDBGrid::ColumnReadOnly(int column) const
{
    TField* f = ColumnField(column);
    // Only plain data fields can be typed into, so calculated and lookup fields count as read-only
    // here. The lookup list and the check box ask ColumnReadOnlyFlag instead, which knows just the
    // lock set on this grid by field name.
    return m_readOnly || !f || f->ReadOnly() || f->FieldKind() != dataset::TFieldKind::fkData ||
           m_readOnlyFields.contains(f->FieldName().toLower());
}

void TFDBGrid::SetColumnReadOnly(int column, bool value)
{
    if (TField* f = ColumnField(column))
        SetColumnReadOnly(f->FieldName(), value);
}

void TFDBGrid::SetColumnReadOnly(const QString& fieldName, bool value)
{
    if (fieldName.isEmpty())
        return;
    // Locks are kept by lower-case field name, not by column number, so they match in any spelling
    // and survive a change of the columns.
    const QString key = fieldName.toLower();
    if (value == m_readOnlyFields.contains(key))
        return;
    if (value) {
        m_readOnlyFields.insert(key);
        // A cell being edited in that column loses its editor without writing.
        TField* selected = SelectedField();
        if (selected && selected->FieldName().toLower() == key) {
            if (QLineEdit* e = CellEditor())
                closeEditor(e, QAbstractItemDelegate::RevertModelCache);
        }
    } else {
        m_readOnlyFields.remove(key);
    }
    viewport()->update();
}

bool TFDBGrid::ColumnReadOnlyFlag(int column) const
{
    TField* f = ColumnField(column);
    return f && m_readOnlyFields.contains(f->FieldName().toLower());
}

bool TFDBGrid::ColumnReadOnlyFlag(const QString& fieldName) const
{
    return m_readOnlyFields.contains(fieldName.toLower());
}

void TFDBGrid::SetReadOnly(bool value)
{
    m_readOnly = value;
    // Switching the triggers off stops the view from opening an editor on a key. The grid's own
    // openings are stopped by ColumnReadOnly, which reads the same flag.
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void TFDBGrid::SetLkpMode(bool value)
{
    if (value == m_lkpMode)
        return;
    m_lkpMode = value;
    InvalidateGridRow(0);
}

void TFDBGrid::SetLkpModeByFieldTag(bool value)
{
    if (value == m_lkpModeByFieldTag)
        return;
    m_lkpModeByFieldTag = value;
    InvalidateGridRow(0);
}

void TFDBGrid::SetLkpColor(const QColor& color)
{
    if (color == m_lkpColor)
        return;
    m_lkpColor = color;
    InvalidateGridRow(0);
}

bool TFDBGrid::IsLookupColumn(int column) const
{
    if (m_lkpMode)
        return true;
    TField* f = ColumnField(column);
    return m_lkpModeByFieldTag && f && f->Tag() != 0;
}

void TFDBGrid::SetRowSizingAllowed(bool value)
{
    if (value == m_rowSizingAllowed)
        return;
    m_rowSizingAllowed = value;
    m_indicator->setSectionResizeMode(value ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TFDBGrid::SetMultiLineHeader(bool value)
{
    if (value == m_multiLineHeader)
        return;
    m_multiLineHeader = value;
    UpdateTitleHeight();
}

void TFDBGrid::SetFieldsInfo(TFFieldsInfo* info)
{
    if (info == m_fieldsInfo)
        return;
    // The field information keeps a list of its grids. The grid leaves the old one before joining
    // the new, so that changes in the old one no longer reach it.
    if (m_fieldsInfo)
        fi::RemoveGrid(m_fieldsInfo, this);
    m_fieldsInfo = info;
    if (info)
        fi::AddGrid(info, this);
    ApplyFieldsInfoTabStops();
    InvalidateGridRow(0);
}

bool TFDBGrid::HasFieldsInfo() const
{
    if (!m_fieldsInfo || !fi::IsActive(m_fieldsInfo))
        return false;
    // Sort order and tab marks of another data source would be applied to the wrong columns, so a
    // mismatch is raised as an error instead of being answered with false. Missing or inactive
    // field information is an ordinary case and gives false.
    if (fi::DataSource(m_fieldsInfo) != m_dataSource) {
        throw EAssertionFailed(objectName() + QStringLiteral(".DataSource<>") + objectName() +
                               QStringLiteral(".FieldsInfo.DataSource"));
    }
    return true;
}

// Used while a mouse press is handled; it leaves out the comparison of data sources and therefore
// does not throw, which HasFieldsInfo can.
bool TFDBGrid::CanSortOnTitle() const { return m_sortOnTitleClick && m_fieldsInfo && fi::IsActive(m_fieldsInfo); }

void TFDBGrid::UpdateTitleHeight()
{
    int height = 14;
    const QFontMetrics fm(m_header->font());
    const QString fontKey = m_header->font().key();
    for (int c = 0; c < ColumnCount(); ++c) {
        // A hidden column has no width to wrap its title in.
        if (m_header->isSectionHidden(c))
            continue;
        TField* f = ColumnField(c);
        // Two pixels for the border and one for the gap before the text, matching paintSection, so
        // that a title wraps here at the width it is painted with.
        const int width = m_header->sectionSize(c) - 2 - 1;
        int tabKind;
        bool sorted, desc;
        m_header->Marks(c, width, tabKind, sorted, desc);
        const int avail = std::max(1, width - (sorted ? kSortMarkWidth : 0) - (tabKind >= 0 ? kTabMarkWidth : 0));
        const QString caption = f ? f->DisplayLabel() : QString();
        const int flags = m_multiLineHeader ? Qt::TextWordWrap : Qt::TextSingleLine;
        // Every resized column measures every title again; the text of the
        // others has mostly been measured at the same width before.
        const QString key = fontKey + u'|' + QString::number(avail) + u'|' + QString::number(flags) + u'|' + caption;
        // (A height depends on nothing else; the grids of the program share
        // the measures, all in the one GUI thread.)
        static QHash<QString, int> measured;
        auto known = measured.constFind(key);
        if (known == measured.cend()) {
            // Dragging a column edge yields a new width at each step, so the store is emptied once
            // it has passed 4096 entries. The iterator is assigned again right after, since
            // clearing makes the old one invalid.
            if (measured.size() > 4096)
                measured.clear();
            known = measured.insert(key, fm.boundingRect(QRect(0, 0, avail, 10000), flags, caption).height());
        }
        height = std::max(height, *known);
    }
    m_header->titleHeight = m_multiLineHeader && height > 20 ? height + 4 : height + 3;
    m_header->updateGeometry();
    // The new height takes effect only when the view lays out its headers again and asks for the
    // size hint, so both calls are needed after titleHeight changes.
    updateGeometries();
}

void TFDBGrid::ApplyFieldsInfoTabStops()
{
    if (!HasFieldsInfo())
        return;
    // Field information without a single tabulator would leave no column to go to, so in that case
    // all columns stay tab stops. Otherwise a column it knows follows its setting, and a column it
    // does not know remains a stop.
    const bool any = fi::TabulatorCount(m_fieldsInfo) > 0;
    m_tabStops.assign(static_cast<size_t>(ColumnCount()), 1);
    for (int c = 0; c < ColumnCount(); ++c) {
        TField* f = ColumnField(c);
        if (any && f && fi::HasItem(m_fieldsInfo, f->FieldName())) {
            m_tabStops[c] = fi::IsTabulator(m_fieldsInfo, f->FieldName());
        }
    }
    UpdateTitleHeight();
}

void TFDBGrid::InvalidateGridRow(int row)
{
    // Rows are counted here with the title as row 0, so row 3 means model row 2. The rectangle of
    // the first cell is widened by the width of the viewport to cover the rest of the row.
    if (row == 0) {
        m_header->viewport()->update();
        return;
    }
    if (m_model)
        viewport()->update(visualRect(m_model->index(row - 1, 0)).adjusted(0, 0, viewport()->width(), 0));
}

void TFDBGrid::InvalidateCurrentRows() { viewport()->update(); }

void TFDBGrid::FieldsInfoLayoutChanged()
{
    ApplyFieldsInfoTabStops();
    InvalidateGridRow(0);
}

void TFDBGrid::FieldsInfoFieldChanged(const QString&) { InvalidateGridRow(0); }

int TFDBGrid::NextTabColumn(int dataCol) const
{
    // "After" is in the order the user sees the columns (a view or a window
    // may move them), and a hidden column is never one to go to.
    const QHeaderView* header = horizontalHeader();
    // When no further tab column exists, the argument itself comes back, and callers compare the
    // two to notice it. With the columns shown in the order 2, 0, 1, all of them stops, the one
    // after 2 is 0 and the one after 1 is 1 again. A negative argument starts before the first
    // shown column.
    const int from = dataCol < 0 ? -1 : header->visualIndex(dataCol);
    for (int v = from + 1; v < ColumnCount(); ++v) {
        const int c = header->logicalIndex(v);
        if (c >= 0 && !isColumnHidden(c) && ColumnTabStop(c))
            return c;
    }
    return dataCol;
}

void TFDBGrid::SelectTabColumnFrom(int dataCol)
{
    // Passing the column before makes the search include dataCol itself when the columns stand in
    // their original order. With 0 it passes -1, so the search starts at the first shown column.
    // If nothing is found the selection stays as it is.
    const int c = NextTabColumn(dataCol - 1);
    if (c == dataCol - 1)
        return;
    SelectColumn(c);
    TField* f = SelectedField();
    if (f && f->DataType() == TFieldType::ftBoolean) {
        // PositionCheckBox places the box only when the grid or the box has the focus, so the
        // focus must be taken before it is called.
        setFocus();
        PositionCheckBox();
    }
}

void TFDBGrid::SelectColumn(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    const int old = m_selectedColumn;
    // The pending check box value belongs to the column being left, so it is written before the
    // selected column changes.
    if (old != column)
        DeactivateCheckBox();
    m_selectedColumn = column;
    if (m_model && m_model->CurrentRow() >= 0) {
        // The view's current cell is the one the grid shows as current: a
        // hidden column chosen stays behind the first shown one, so that no
        // typed key opens an editor nobody sees.
        m_syncing = true;
        setCurrentIndex(m_model->index(m_model->CurrentRow(), SelectedIndex()));
        m_syncing = false;
        scrollTo(currentIndex());
    }
    // A default is filled in only on arrival at a different column. Selecting the same column
    // again must not write to the record.
    if (old != column)
        DefaultForNullOnInsert();
    PositionCheckBox();
    viewport()->update();
}

void TFDBGrid::CurrentRowChanged(int row)
{
    if (!m_model)
        return;
    // The remembered marks are stored by row number, and a number may stand for another record
    // after the dataset has moved.
    m_rowMarks.clear();
    if (row >= 0 && ColumnCount() > 0) {
        // This is the path from dataset to view: the record has already changed, so the flag keeps
        // currentChanged from asking the dataset to move again.
        m_syncing = true;
        setCurrentIndex(m_model->index(row, SelectedIndex()));
        m_syncing = false;
        scrollTo(currentIndex());
    }
    viewport()->update();
    m_indicator->viewport()->update();
    PositionCheckBox();
}

void TFDBGrid::RowsRenumbered(int shift)
{
    if (!m_model)
        return;
    m_rowMarks.clear();
    // The scroll bar's range has to fit the new number of rows first, because setValue cuts a
    // value to the range it finds.
    updateGeometries();
    const int perRow = verticalScrollMode() == QAbstractItemView::ScrollPerItem
                           ? 1
                           : std::max(1, verticalHeader()->defaultSectionSize());
    // Keeps the same records in sight when rows were added before them. With item scrolling, a
    // value of 40 and a shift of 10 gives 50; with pixel scrolling and rows 20 high the same shift
    // adds 200. There is no scrollTo here, as it could move the view away from that position.
    verticalScrollBar()->setValue(m_scrollBeforeReset + shift * perRow);
    const int row = m_model->CurrentRow();
    if (row >= 0 && ColumnCount() > 0) {
        m_syncing = true;
        setCurrentIndex(m_model->index(row, SelectedIndex()));
        m_syncing = false;
    }
    viewport()->update();
    m_indicator->viewport()->update();
    PositionCheckBox();
}

void TFDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_model || !current.isValid())
        return;
    if (current.row() != m_model->CurrentRow() && m_model->CurrentRow() >= 0) {
        // The column is read before the move, because a successful move sets the view's current
        // cell again through CurrentRowChanged. The row comes first and the column second, so that
        // the column is selected on the new record.
        const int target = current.column();
        if (!MoveRecords(current.row() - m_model->CurrentRow())) {
            // The dataset refused to move, so the view is put back on the row where the dataset
            // still stands.
            CurrentRowChanged(m_model->CurrentRow());
            return;
        }
        SelectColumn(target);
        return;
    }
    if (current.column() != m_selectedColumn)
        SelectColumn(current.column());
}

bool TFDBGrid::MoveRecords(int distance)
{
    TDataSet* ds = DataSet();
    // Having nothing to move counts as success; callers treat false as a refusal and stop what
    // they were doing.
    if (!ds || !ds->Active() || distance == 0)
        return true;
    // A check box value the field refuses keeps the grid on its record, since moving on would
    // leave the user's change behind.
    if (!m_checkBox->CommitAndDetach())
        return false;
    const bool ok = ReportedCall([&] { ds->MoveBy(distance); });
    DefaultForNullOnInsert();
    return ok;
}

bool TFDBGrid::RowMarked(int row)
{
    TMarkedRows* marks = m_markedRows->MarkedRows();
    if (!marks || marks->Count() == 0 || !m_model)
        return false;
    // The current row is asked from the marks directly, without the cache, so a mark just toggled
    // there is answered at once.
    if (row == m_model->CurrentRow())
        return marks->IsMarked();
    auto it = m_rowMarks.find(row);
    if (it != m_rowMarks.end())
        return *it;
    bool marked = false;
    TDataSet* ds = DataSet();
    if (ds && ds->State() == TDataSetState::dsBrowse) {
        // The row as the model read it for painting: its block of rows is
        // read once, not a query per row at the row's position.
        const dataset::TRecordBuffer* rec = m_model->RowRecord(row);
        if (rec) {
            // The marks are kept sorted in the table's bookmark order.
            int lo = 0, hi = marks->Count() - 1;
            // A binary search, which works because of that order. With five marks the middle is
            // item 2; if it sorts before the row, items 3 and 4 remain and item 3 is compared
            // next. The loop ends with lo above hi when the row is not marked.
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                const int cmp = ds->CompareBookmarks(marks->GetItem(mid), rec->bookmark);
                if (cmp == 0) {
                    marked = true;
                    break;
                }
                if (cmp < 0)
                    lo = mid + 1;
                else
                    hi = mid - 1;
            }
        }
    }
    // Misses are stored as well as hits. A row is painted cell by cell, so without this the search
    // would be repeated for each column.
    m_rowMarks.insert(row, marked);
    return marked;
}

QColor TFDBGrid::CellBackground(int row, int column, bool selected, bool& highlighted)
{
    (void)selected;
    QColor bg = palette().color(QPalette::Base);
    const bool marked = RowMarked(row);
    // The colour of the marks replaces the base colour first, and the handler has the last word:
    // it is told whether the row is marked and may change both the colour and the highlight.
    if (marked && m_markedRows->MarkedRows())
        bg = ToQColor(m_markedRows->MarkedRows()->MarkColor());
    if (OnCalcCellColor)
        OnCalcCellColor(this, column, row, highlighted, marked, bg);
    return bg;
}

void TFDBGrid::paintEvent(QPaintEvent* e)
{
    // The cache lasts for one painting, so marks set or removed since the last one show up without
    // each change having to clear it.
    m_rowMarks.clear();
    QTableView::paintEvent(e);
}

// --- check box --------------------------------------------------------------

void TFDBGrid::ActivateCheckBox(int column)
{
    // The box already sits on this column and may hold a choice not yet written; attaching it
    // again would replace that choice with the field's value.
    if (m_checkBox->Attached() && m_checkBox->Column() == column)
        return;
    m_checkBox->CommitAndDetach();
    m_checkBox->Attach(column);
}

void TFDBGrid::DeactivateCheckBox() { m_checkBox->CommitAndDetach(); }

void TFDBGrid::PositionCheckBox()
{
    TField* f = SelectedField();
    TDataSet* ds = DataSet();
    const bool focused = hasFocus() || m_checkBox->hasFocus();
    // Writing the box's value makes the dataset send events that end up here. Placing the box in
    // the middle of that would attach it again while it is being detached.
    if (m_checkBox->Committing())
        return;
    if (!f || !ds || !ds->Active() || f->DataType() != TFieldType::ftBoolean || !focused || !m_model ||
        m_model->CurrentRow() < 0) {
        // The box is taken away here only when the column is no longer a boolean one. Losing the
        // focus is dealt with by focusOutEvent and by the box itself.
        if (m_checkBox->Attached() && (!f || f->DataType() != TFieldType::ftBoolean))
            m_checkBox->CommitAndDetach();
        return;
    }
    ActivateCheckBox(SelectedIndex());
    m_checkBox->ShowAt(visualRect(m_model->index(m_model->CurrentRow(), SelectedIndex())));
}

// --- default values, insert handling --------------------------------------

void TFDBGrid::DoDefaultDBValue(TField* field)
{
    TDataSet* ds = DataSet();
    if (!OnDefaultDBValue || !field || !ds)
        return;
    ReportedCall([&] {
        // A record being inserted can take the value as it is; in any other state the dataset is
        // asked to edit before the handler assigns to the field. A refusal ends the call before
        // the handler runs.
        if (ds->State() != TDataSetState::dsInsert)
            ds->Edit();
        OnDefaultDBValue(this, ds, field);
    });
}

void TFDBGrid::DefaultForNullOnInsert()
{
    TField* f = SelectedField();
    // Only an empty field of a new record is filled, so a value that was typed or copied from the
    // neighbouring record is not replaced.
    if (f && m_dataSource && m_dataSource->State() == TDataSetState::dsInsert && f->IsNull())
        DoDefaultDBValue(f);
}

void TFDBGrid::DefaultValueForSelected() { DoDefaultDBValue(SelectedField()); }

void TFDBGrid::InsertStarted()
{
    if (!HasFieldsInfo())
        return;
    TDataSet* ds = DataSet();
    int target = -1;
    // The first column marked as a tabulator becomes the target. The search is in column order and
    // stops at the first hit, since target is part of the loop condition.
    for (int c = 0; c < ColumnCount() && target < 0; ++c) {
        TField* f = ColumnField(c);
        if (f && fi::IsTabulator(m_fieldsInfo, f->FieldName()))
            target = c;
    }
    if (target < 0)
        target = ds->RecordCount() > 0 ? FirstShownColumn() : SelectedIndex();
    m_duplicated = DuplicateRowOnInsert();
    // Set directly, without SelectColumn, so no default is filled in while the insert is still
    // under way. The view's cell follows at the next CurrentRowChanged or RowsRenumbered, which
    // both ask SelectedIndex.
    m_selectedColumn = target;
    if (m_insertHookSet) {
        // The previous insert failed before its after-insert step (its
        // new-record handler refused): its own handler goes back first, so
        // that the pairing holds for this insert.
        ds->AfterInsert = m_savedAfterInsert;
        m_savedAfterInsert = nullptr;
        m_insertHookSet = false;
    }
    if (m_duplicated) {
        // The dataset's own after-insert handler is kept aside and replaced for this one insert.
        // AfterInsertHook runs the kept handler, finishes the duplication and puts the handler
        // back.
        m_savedAfterInsert = ds->AfterInsert;
        m_insertHookSet = true;
        ds->AfterInsert = [this](TDataSet& d) { AfterInsertHook(d); };
    }
}

bool TFDBGrid::DuplicateRowOnInsert()
{
    TDataSet* ds = DataSet();
    if (!HasFieldsInfo() || !fi::HasDuplicates(m_fieldsInfo) || !ds)
        return false;
    if (ds->State() != TDataSetState::dsInsert)
        throw EAssertionFailed(QStringLiteral("Navrzeno pro Duplikaci v operaci Insert"));
    // The guard sets the tag back to 0 on each way out, the early returns and exceptions included.
    struct TTagGuard {
        TDataSet* ds;
        ~TTagGuard() { ds->SetTag(0); }
    } guard{ds};
    ds->SetTag(100);
    // The neighbour is read by position without leaving the new record, so
    // that the insert and everything already assigned to it stay as they are.
    auto* ft = dynamic_cast<TFTable*>(ds);
    // Decides which record is the neighbour. At an append it is the last one, index RecordCount
    // minus 1. At an insert it is the one before the cursor: CursorRecNo counts from 1, so 5 gives
    // index 3, the fourth record. Before the first record, or in an empty dataset, source stays
    // negative and nothing is copied.
    const bool appending = m_appending || ds->Eof() || !ft || ft->AppendMode();
    int source = -1;
    if (appending)
        source = ds->RecordCount() - 1;
    else if (ft->CursorRecNo() > 1)
        source = ft->CursorRecNo() - 2;
    if (source < 0)
        return false;
    std::vector<dataset::TRecordBuffer> rows;
    ds->PeekRecords(source, 1, rows);
    if (rows.empty())
        return false;
    bool copied = false;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        if (!f->CanModify() || !fi::IsDuplicate(m_fieldsInfo, f->FieldName()))
            continue;
        // The values of a peeked record are stored by field position, so the same index serves the
        // field and its value.
        const QVariant& v = rows.front().values.at(i);
        // An empty value is not copied, so whatever the new record already holds in that field
        // stays.
        if (!v.isValid() || v.isNull())
            continue;
        f->SetValue(v);
        copied = true;
    }
    return copied;
}

void TFDBGrid::AfterInsertHook(TDataSet& dataSet)
{
    // Two conditions of the pairing made in InsertStarted: the hook belongs to this grid's dataset
    // and was set because something was duplicated. Either one failing means that the handlers
    // were mixed up.
    if (&dataSet != DataSet())
        throw EAssertionFailed(QStringLiteral("spatne navazani"));
    if (!m_duplicated)
        throw EAssertionFailed(QStringLiteral("Nema vyznam provadet jestlize neprobehla Duplikace pri Insert"));
    // The handler being run is replaced at the end; nothing of it is used after that.
    dataset::TDataSetNotifyEvent saved = m_savedAfterInsert;
    // The restoring sits in a destructor so that the dataset gets its own handler back even when
    // that handler throws. It runs after RewriteSelectedField, at the very end.
    struct TRestore {
        TFDBGrid* grid;
        TDataSet* ds;
        dataset::TDataSetNotifyEvent handler;
        ~TRestore()
        {
            grid->m_savedAfterInsert = nullptr;
            grid->m_insertHookSet = false;
            ds->AfterInsert = handler;
        }
    } restore{this, &dataSet, saved};
    if (saved)
        saved(dataSet);
    RewriteSelectedField();
}

void TFDBGrid::RewriteSelectedField()
{
    if (!m_duplicated)
        return;
    // Cleared before the work, so one duplication leads to one rewrite even if writing the field
    // triggers further events.
    m_duplicated = false;
    TField* f = SelectedField();
    // The selected field may not be modifiable; then the first modifiable field of the dataset
    // takes its place, and with none there is nothing to do. The value is cleared and set again,
    // so it ends as it was, but has been written once after the after-insert handler ran.
    if (!f || !f->CanModify()) {
        f = nullptr;
        TDataSet* ds = DataSet();
        for (int i = 0; ds && i < ds->FieldCount() && !f; ++i) {
            if (ds->Fields(i)->CanModify())
                f = ds->Fields(i);
        }
    }
    if (!f)
        return;
    const QVariant v = f->Value();
    f->Clear();
    f->SetValue(v);
}

// --- keys -----------------------------------------------------------------

bool TFDBGrid::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // QWidget::event would first try to move the focus to another control with these two keys.
        // They are caught here so that they move between columns.
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QTableView::event(e);
}

void TFDBGrid::HandleKey(int key, Qt::KeyboardModifiers mods, const QString& text)
{
    // Calls the key handler directly with a made-up event, so the cell editor and the check box
    // can pass keys on without depending on where the focus is.
    QKeyEvent ev(QEvent::KeyPress, key, mods, text);
    keyPressEvent(&ev);
}

void TFDBGrid::TabKey()
{
    TDataSet* ds = DataSet();
    const int sel = SelectedIndex();
    if (NextTabColumn(sel) != sel) {
        SelectColumn(NextTabColumn(sel));
        return;
    }
    // Past the last tab column: an edited record is stored, while an unedited one gives way to the
    // next record, and either way the first tab column is selected. Updates are locked so that the
    // two steps appear as one.
    BeginUpdate();
    m_checkBox->CommitAndDetach();
    ReportedCall([&] {
        if (IsEditingState(ds->State()))
            ds->Post();
        else
            ds->Next();
    });
    SelectTabColumnFrom(0);
    EndUpdate();
}

void TFDBGrid::OpenCellEditor(bool caretAtStart, bool clear, bool selectAll)
{
    if (!m_model || m_model->CurrentRow() < 0 || ColumnReadOnly(SelectedIndex()))
        return;
    const QModelIndex idx = m_model->index(m_model->CurrentRow(), SelectedIndex());
    // The call passes through the grid's own edit, which refuses hidden, boolean and blob columns.
    // There is then no editor, and the method ends below.
    edit(idx, QAbstractItemView::AllEditTriggers, nullptr);
    QLineEdit* e = CellEditor();
    if (!e)
        return;
    if (clear) {
        e->clear();
        // Marks the emptied cell as changed by the user. Without the flag setModelData would skip
        // it and Delete would leave the field's old value.
        e->setModified(true);
    }
    if (selectAll)
        e->selectAll();
    else if (caretAtStart)
        e->setCursorPosition(0);
    else
        e->deselect();
}

QLineEdit* TFDBGrid::CellEditor() const
{
    QLineEdit* e = m_delegate->editor.data();
    // A closed editor is hidden at once but may be destroyed later, so one that is not visible
    // counts as gone.
    return e && e->isVisible() ? e : nullptr;
}

bool TFDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // All ways of opening an editor pass here, the view's own key triggers included, which makes
    // this the one place that keeps unsuitable columns from getting a line editor. Booleans are
    // edited by the check box and memos by the memo editor.
    if (ColumnReadOnly(index.column()) || isColumnHidden(index.column()))
        return false;
    TField* f = ColumnField(index.column());
    if (f && (f->DataType() == TFieldType::ftBoolean || f->IsBlob()))
        return false;
    return QTableView::edit(index, trigger, event);
}

bool TFDBGrid::WriteEditorText(int column, const QString& text)
{
    TField* f = ColumnField(column);
    TDataSet* ds = DataSet();
    if (!f || !ds)
        return false;
    // A column locked while its editor was open keeps its value.
    if (ColumnReadOnlyFlag(column))
        return true;
    return ReportedCall([&] {
        if (ds->State() == TDataSetState::dsBrowse)
            ds->Edit();
        f->SetText(text);
    });
}

void TFDBGrid::EditorTextEdited(QLineEdit* editor)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->State() != TDataSetState::dsBrowse)
        return;
    // The record goes into edit at the first typed character, not at the commit, so a record that
    // cannot be edited is noticed before more is typed.
    if (ReportedCall([&] { ds->Edit(); }) && IsEditingState(ds->State()))
        return;
    QPointer<QLineEdit> guard(editor);
    if (!guard || !guard->isVisible())
        return;
    // The typed text is given up. Without the modified flag no later commit tries to write it, and
    // the editor closes showing the field's value again.
    guard->setModified(false);
    closeEditor(guard, QAbstractItemDelegate::RevertModelCache);
    setFocus();
}

// Answers whether the editor is to be kept open. With false the base delegate ends the editing as
// usual; with true its handling is skipped and the editor stays with its text.
bool TFDBGrid::EditorFocusLeft(QLineEdit* editor)
{
    // A box the write shows takes the focus from the editor in its turn.
    if (m_writingOnFocusOut)
        return true;
    QWidget* now = QApplication::focusWidget();
    if (!now || now == this || isAncestorOf(now))
        return false;
    // A box or a popup over the window leaves the editor as it is; another
    // window of the program ends the editing as usual.
    if (now->window() != editor->window())
        return QApplication::activeModalWidget() || QApplication::activePopupWidget();
    if (!editor->isModified())
        return false;
    const int column = currentIndex().column();
    bool written = false;
    {
        const QScopedValueRollback writing(m_writingOnFocusOut, true);
        written = WriteEditorText(column, editor->text());
    }
    if (written) {
        // The text is in the field now. Clearing the flag keeps the base delegate, which commits
        // next, from writing it a second time.
        editor->setModified(false);
        return false;
    }
    // Taken back once the change of focus under way is complete.
    QTimer::singleShot(0, editor, [guard = QPointer<QLineEdit>(editor)] {
        if (guard && guard->isVisible())
            guard->setFocus(Qt::OtherFocusReason);
    });
    // The field refused the text, so the editor stays open for the user to correct it.
    return true;
}

void TFDBGrid::WritePendingEditor()
{
    // A save started by another control (a button that takes no focus)
    // stores the text typed into the open cell editor; a text the field
    // refuses, told by the write, refuses the save as well.
    QLineEdit* e = CellEditor();
    // The flag is set while a write of this editor is already running; a save set off by that
    // write must not start another one.
    if (!e || !e->isModified() || m_writingOnFocusOut)
        return;
    bool written = false;
    {
        const QScopedValueRollback writing(m_writingOnFocusOut, true);
        written = WriteEditorText(currentIndex().column(), e->text());
    }
    // EAbort ends the save silently, because the refusal itself was already reported by the write.
    if (!written)
        throw dataset::EAbort();
    e->setModified(false);
}

bool TFDBGrid::CommitEditor()
{
    QLineEdit* e = CellEditor();
    // With no editor open there is nothing that could fail, so callers may use this as a plain
    // check before acting.
    if (!e)
        return true;
    // commitData ends in the delegate's setModelData, whose only way to tell of a failure is this
    // flag. After a failure the editor stays open with its text.
    m_commitFailed = false;
    commitData(e);
    if (m_commitFailed)
        return false;
    closeEditor(e, QAbstractItemDelegate::NoHint);
    setFocus();
    return true;
}

// Keys are taken here before the line edit sees them. True means the key is used up; false leaves
// it to the delegate and the editor. Commands that act on the record commit the text first and
// stop when it is refused.
bool TFDBGrid::EditorKey(QWidget* editor, QKeyEvent* e)
{
    auto* le = qobject_cast<QLineEdit*>(editor);
    if (!le)
        return false;
    TDataSet* ds = DataSet();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ctrl) {
                if (CommitEditor())
                    FlushDataSetReported(ds);
                return true;
            }
            if (!CommitEditor())
                return true;
            if (e->key() == Qt::Key_Tab)
                TabKey();
            else
                HandleKey(Qt::Key_Return, Qt::NoModifier);
            return true;
        case Qt::Key_Insert:
            if (ctrl) {
                if (CommitEditor()) {
                    ReportedCall([&] {
                        m_appending = true;
                        // The flag tells DuplicateRowOnInsert, which runs inside Append, to copy
                        // from the last record. It is cleared in a destructor, so an append that
                        // throws does not leave it set for the next insert.
                        struct TEnd {
                            bool& flag;
                            ~TEnd() { flag = false; }
                        } end{m_appending};
                        ds->Append();
                    });
                    SelectTabColumnFrom(0);
                    DefaultValueForSelected();
                }
                return true;
            }
            if (ds && ds->State() == TDataSetState::dsBrowse) {
                // Success needs both a call that did not fail and a dataset that really is
                // inserting, because only then is there a new record to fill with a default.
                if (CommitEditor() && ReportedCall([&] { ds->Insert(); }) && ds->State() == TDataSetState::dsInsert) {
                    SelectTabColumnFrom(0);
                    DefaultValueForSelected();
                }
            }
            return true;
        case Qt::Key_F4:
            if (shift)
                return false;
            // Changes the character left of the caret to its next accent variant: with the caret
            // at 3 it is the character at index 2. When the variant is the same character, nothing
            // is marked as modified.
            if (!le->hasSelectedText() && le->cursorPosition() > 0) {
                const int pos = le->cursorPosition();
                QString t = le->text();
                const QChar next = NextAccentVariant(t.at(pos - 1));
                if (next != t.at(pos - 1)) {
                    t[pos - 1] = next;
                    le->setText(t);
                    // setText has cleared the modified flag and moved the caret, so both are set
                    // again. Without the flag the new letter would not be written at the commit.
                    le->setModified(true);
                    le->setCursorPosition(pos);
                }
            }
            return true;
        case Qt::Key_F9:
            if (!CommitEditor())
                return true;
            FlushDataSetReported(ds);
            return true;
        default:
            return false;
    }
}

void TFDBGrid::DeleteRecords()
{
    TDataSet* ds = DataSet();
    if (m_readOnly || ds->IsEmpty() || !ds->CanModify())
        return;
    ReportedCall([&] {
        // With marked rows the command applies to all of them; without any it applies to the
        // current record.
        if (m_markedRows->Count() == 0)
            ds->Delete();
        else
            m_markedRows->DeleteMarked();
    });
    PositionCheckBox();
}

void TFDBGrid::SwitchAppendOrInsert()
{
    TDataSet* ds = DataSet();
    if (auto* ft = dynamic_cast<TFTable*>(ds)) {
        // The first tab column is selected before the append mode is turned on, and only if it can
        // be: the table must be modifiable, allow inserts and not be in that mode already.
        if (ft->CanModify() && !(ft->ExMode() & emNoInsert) && !ft->AppendMode())
            SelectTabColumnFrom(0);
        // The same call turns the mode on or off, so the default is filled in only when the table
        // is in append mode afterwards.
        if (ReportedCall([&] { ft->SetAppendMode(!ft->AppendMode()); }) && ft->AppendMode())
            DefaultValueForSelected();
    } else if (ds->CanModify()) {
        SelectTabColumnFrom(0);
        if (ReportedCall([&] { ds->Insert(); }))
            DefaultValueForSelected();
    }
}

void TFDBGrid::ShowPopupAt(const QPoint& globalPos)
{
    if (!m_popupMenu)
        return;
    if (auto* pm = qobject_cast<TFEdPopMenu*>(m_popupMenu))
        pm->UpdateItems(this);
    m_popupMenu->popup(globalPos);
}

void TFDBGrid::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (OnKeyDown) {
        // The handler may replace the key or set it to 0 to consume it. A replaced key steers the
        // switch below, while what falls through to the base class is the original event.
        OnKeyDown(this, key, mods);
        if (key == 0)
            return;
    }
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || !m_model) {
        QTableView::keyPressEvent(e);
        return;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    TInterfaceToMarkedRows& marks = *m_markedRows;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter walks through the tab columns like Tab; after the last one
            // the record is stored and the first tab column selected.
            if (ctrl) {
                m_checkBox->CommitAndDetach();
                FlushDataSetReported(ds);
                return;
            }
            PostDataControlEnter(this);
            TabKey();
            return;
        case Qt::Key_Tab:
            TabKey();
            return;
        case Qt::Key_Backtab:
            for (int c = SelectedIndex() - 1; c >= 0; --c) {
                if (ColumnTabStop(c)) {
                    SelectColumn(c);
                    break;
                }
            }
            return;
        case Qt::Key_Space:
            if (ColumnReadOnly(SelectedIndex()))
                return;
            if (IsMemoSelected()) {
                DefaultValueForSelected();
                EditMemo(false, true, QString());
                return;
            }
            // The editor is opened before the default is filled in, so it may show the value from
            // before. That is why its text is read from the field again below and selected for
            // overtyping.
            OpenCellEditor(false, false, true);
            DefaultValueForSelected();
            if (QLineEdit* le = CellEditor()) {
                le->setText(SelectedField() ? SelectedField()->Text() : QString());
                le->selectAll();
            }
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const bool up = key == Qt::Key_PageUp;
            if (ctrl) {
                m_checkBox->CommitAndDetach();
                ReportedCall([&] { up ? ds->First() : ds->Last(); });
                return;
            }
            if (alt) {
                ReportedCall([&] { up ? marks.First() : marks.Last(); });
                return;
            }
            // A page is one row less than fits, so that a row stays in sight as a link: 400 pixels
            // with rows of 20 give 19. Both limits keep it at 1 or more and avoid dividing by a
            // row height of 0.
            const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)) - 1);
            MoveRecords(up ? -page : page);
            viewport()->update();
            return;
        }
        case Qt::Key_End:
        case Qt::Key_Home:
            if (ctrl) {
                MoveRecords(key == Qt::Key_End ? 1 : -1);
                return;
            }
            SelectColumn(key == Qt::Key_Home ? 0 : ColumnCount() - 1);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const bool up = key == Qt::Key_Up;
            if (ctrl) {
                // Taken here without moving, so the view's own handling of Ctrl with the arrows
                // does not change the current cell.
                viewport()->update();
                return;
            }
            if (alt) {
                ReportedCall([&] { up ? marks.Prior() : marks.Next(); });
                return;
            }
            if (shift) {
                // Down marks the row and then leaves it; Up moves first and then toggles the row
                // reached. Going down from row 1 to 3 marks rows 1 and 2, and going up again takes
                // the marks off 2 and 1. The other order would toggle the wrong row on turning
                // back.
                if (up) {
                    if (MoveRecords(-1))
                        ReportedCall([&] { marks.ToggleMark(); });
                } else {
                    ReportedCall([&] { marks.ToggleMark(); });
                    MoveRecords(1);
                }
                return;
            }
            MoveRecords(up ? -1 : 1);
            return;
        }
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (!ctrl) {
                const int c = SelectedIndex() + (key == Qt::Key_Left ? -1 : 1);
                if (c >= 0 && c < ColumnCount())
                    SelectColumn(c);
            } else {
                SelectColumn(key == Qt::Key_Left ? 0 : ColumnCount() - 1);
            }
            return;
        case Qt::Key_F7:
            DropDownLookupList();
            return;
        case Qt::Key_Insert:
            if (IsMemoSelected()) {
                EditMemo(false, true, QString());
                return;
            }
            if (ctrl) {
                m_checkBox->CommitAndDetach();
                ReportedCall([&] {
                    m_appending = true;
                    struct TEnd {
                        bool& flag;
                        ~TEnd() { flag = false; }
                    } end{m_appending};
                    ds->Append();
                });
                SelectTabColumnFrom(0);
                DefaultValueForSelected();
                return;
            }
            // The base grid's Insert: a new record at the current one, its first
            // tab column selected and its default filled in.
            if (!m_readOnly && ds->CanModify() && ds->State() == TDataSetState::dsBrowse) {
                SelectTabColumnFrom(0);
                m_checkBox->CommitAndDetach();
                // While the flag is set, F2 opens the cell editor instead of switching the append
                // mode, which matters when a handler sends that key during the insert.
                m_insertInProgress = true;
                const bool inserted = ReportedCall([&] { ds->Insert(); });
                m_insertInProgress = false;
                if (inserted)
                    DefaultValueForSelected();
                return;
            }
            // Reached when no new record can be started now, for instance while the record is
            // being edited: Insert then opens the cell with the caret at the start.
            m_insertInProgress = true;
            OpenCellEditor(true, false, false);
            m_insertInProgress = false;
            return;
        case Qt::Key_Delete:
            if (ctrl) {
                DeleteRecords();
                return;
            }
            // Opens the cell already emptied. The field itself is written only at the commit, so
            // Escape still brings the old value back.
            OpenCellEditor(false, true, false);
            return;
        case Qt::Key_Y:
            if (ctrl) {
                DeleteRecords();
                return;
            }
            break;
        case Qt::Key_N:
            if (ctrl) {
                SelectTabColumnFrom(0);
                m_checkBox->CommitAndDetach();
                if (ReportedCall([&] { ds->Insert(); }))
                    DefaultValueForSelected();
                return;
            }
            break;
        case Qt::Key_U:
            if (ctrl) {
                m_checkBox->CommitAndDetach();
                // Changes not yet saved are dropped first, and then the rows are read afresh.
                ReportedCall([&] {
                    ds->Cancel();
                    ds->Refresh();
                });
                return;
            }
            break;
        case Qt::Key_Escape:
            if (IsEditingState(ds->State()))
                ReportedCall([&] { ds->Cancel(); });
            return;
        case Qt::Key_F2:
            // The new keyboard dialect uses F2 for editing the cell and leaves the append switch
            // to Shift+F2; in the old one F2 switches either way.
            if (m_insertInProgress || (IsNewInterface() && !shift)) {
                OpenCellEditor(false, false, false);
                return;
            }
            SwitchAppendOrInsert();
            return;
        case Qt::Key_F4: {
            TField* f = SelectedField();
            if (ColumnReadOnly(SelectedIndex()) || !CanDuplicateField(f))
                return;
            if (mods == Qt::ShiftModifier) {
                DoDefaultDBValue(f);
            } else if (mods == Qt::NoModifier) {
                bool copied = false;
                // After a successful copy the selection goes on to the next tab column, so
                // repeated F4 fills a record from its predecessor. With no tab column left, it
                // stays where it is.
                if (ReportedCall([&] { copied = DuplicateFromPreviousRecord(ds, f, OnDuplicateQuery); }) && copied) {
                    SelectTabColumnFrom(SelectedIndex() + 1);
                }
            }
            return;
        }
        case Qt::Key_F5:
            if (IsOldInterface()) {
                // The grid's own popup, or else the menu of the window that
                // holds it (which takes the grid's context-menu requests).
                const QRect r = visualRect(currentIndex());
                const QPoint at = viewport()->mapToGlobal(r.topLeft());
                if (m_popupMenu) {
                    ShowPopupAt(at);
                } else {
                    QContextMenuEvent request(QContextMenuEvent::Keyboard, mapFromGlobal(at), at, mods);
                    QApplication::sendEvent(this, &request);
                }
            } else {
                ReportedCall([&] {
                    ds->Cancel();
                    ds->Refresh();
                });
            }
            return;
        case Qt::Key_F8:
            if (alt)
                return;  // the keyboard layouts are the desktop's own
            if (shift) {
                ReportedCall([&] { marks.UnmarkAll(); });
                return;
            }
            // The box is committed before the mark is toggled, then the grid moves on, so holding
            // F8 marks row after row.
            m_checkBox->CommitAndDetach();
            ReportedCall([&] { marks.ToggleMark(); });
            MoveRecords(1);
            return;
        case Qt::Key_F9:
            m_checkBox->CommitAndDetach();
            FlushDataSetReported(ds);
            return;
        case Qt::Key_Backslash:
            if (ctrl) {
                MoveRecords(1);
                SelectColumn(0);
                return;
            }
            break;
        default:
            break;
    }
    // A typed character on a memo cell opens the memo editor with it.
    if (IsMemoSelected() && !e->text().isEmpty() && e->text().at(0).unicode() >= 32 && !ctrl && !alt) {
        EditMemo(false, false, e->text());
        return;
    }
    QString text = e->text();
    TField* f = SelectedField();
    if (f && (f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftCurrency) &&
        (text == QStringLiteral(",") || text == QStringLiteral("."))) {
        // Either key gives the decimal separator of the user's locale: where that is a comma, a
        // typed point becomes a comma. The replaced event goes to the base class, which opens the
        // editor with that character.
        text = QLocale().decimalPoint();
        QKeyEvent replaced(e->type(), e->key(), e->modifiers(), text);
        QTableView::keyPressEvent(&replaced);
        return;
    }
    QTableView::keyPressEvent(e);
}

// --- memo editor ------------------------------------------------------------

QString TFDBGrid::MemoCellText(int row, int column, bool& unreadable) const
{
    unreadable = false;
    TField* field = ColumnField(column);
    if (!m_model || !field)
        return QString();
    // The current record may hold changes not yet saved, so its text comes from the field; the
    // other rows come from the model. A read that fails in the engine is told through the flag, so
    // painting goes on with a placeholder.
    if (row == m_model->CurrentRow()) {
        try {
            return field->AsString();
        } catch (const db::EngineError&) {
            unreadable = true;
            return QString();
        }
    }
    // The model answers no value at all for a row whose record could not be
    // read from the engine (it reported that failure itself).
    const QVariant value = m_model->data(m_model->index(row, column), Qt::DisplayRole);
    if (!value.isValid())
        unreadable = true;
    return value.toString();
}

bool TFDBGrid::IsMemoSelected() const
{
    TDataSet* ds = DataSet();
    TField* f = SelectedField();
    return ds && ds->Active() && f && f->DataType() == TFieldType::ftMemo;
}

QRect TFDBGrid::MemoEditorBounds(const QRect& cell) const
{
    const QScreen* scr = screen();
    const QRect screenRect = scr ? scr->geometry() : QRect(0, 0, 1024, 768);
    const int h = screenRect.height(), w = screenRect.width();
    const QPoint p1 = cell.topLeft(), p2 = cell.bottomRight();
    int top, bottom, left, right;
    // Below the cell if the full height fits, else below with what is left if that is more than
    // above, else above. On a screen 768 high with an editor height of 200, a cell ending at 300
    // gives 301 to 500; a cell from 700 to 720 leaves 47 below, so the editor takes 500 to 699.
    if (m_memoEditHeight < h - p2.y() - 1) {
        top = p2.y() + 1;
        bottom = p2.y() + m_memoEditHeight;
    } else if (p1.y() < h - p2.y() - 1) {
        top = p2.y() + 1;
        bottom = h - 1;
    } else {
        top = std::max(0, p1.y() - m_memoEditHeight);
        bottom = p1.y() - 1;
    }
    // The same choice sideways: aligned with the cell's left edge if the width fits, cut at the
    // screen edge if that side has more room, else aligned with the right edge. At 1024 wide with
    // an editor width of 300, a cell from 900 to 980 gives 681 to 980.
    if (m_memoEditWidth < w - p1.x() - 1) {
        left = p1.x();
        right = p1.x() + m_memoEditWidth - 1;
    } else if (p2.x() < w - p1.x() - 1) {
        left = p1.x();
        right = w - 1;
    } else {
        left = std::max(0, p2.x() - m_memoEditWidth + 1);
        right = p2.x();
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TFDBGrid::EditMemo(bool selectAll, bool caretAtStart, const QString& initialText)
{
    TField* f = SelectedField();
    TDataSet* ds = DataSet();
    if (!f || !ds || !m_model || m_model->CurrentRow() < 0)
        return;
    m_memoCell = QPoint(SelectedIndex(), m_model->CurrentRow());
    const QRect cell = visualRect(m_model->index(m_model->CurrentRow(), SelectedIndex()));
    // The editor is a window of its own and its bounds are worked out against the screen, so the
    // cell's corners are turned from viewport into screen coordinates first.
    const QRect screenCell(viewport()->mapToGlobal(cell.topLeft()), viewport()->mapToGlobal(cell.bottomRight()));
    const QRect bounds = MemoEditorBounds(screenCell);
    if (!m_memoEdit)
        m_memoEdit = new TMemoEdit(this);
    m_memoEdit->hide();
    m_memoEdit->setGeometry(bounds.left(), bounds.top(), bounds.width() + 1, bounds.height() + 1);
    const QString text = f->AsString();
    m_memoEdit->Load(text, initialText, caretAtStart, selectAll);
    const int result = m_memoEdit->exec();
    window()->activateWindow();
    setFocus();
    // The size the user gave the editor is kept, also after a cancel, and MemoEditorBounds uses it
    // the next time.
    m_memoEditWidth = m_memoEdit->width();
    m_memoEditHeight = m_memoEdit->height();
    // The editor also opens on read-only columns for reading, so the write needs three things:
    // accepted, changed, and a column that may be written.
    if (result == QDialog::Accepted && m_memoEdit->Modified() && !ColumnReadOnly(SelectedIndex())) {
        const QString newText = m_memoEdit->GetText();
        ReportedCall([&] {
            if (ds->State() == TDataSetState::dsBrowse)
                ds->Edit();
            f->SetAsString(newText);
        });
    }
    viewport()->update();
}

// --- mouse ------------------------------------------------------------------

void TFDBGrid::mousePressEvent(QMouseEvent* e)
{
    // A check box value the field refuses cancels the press, so the user stays on the cell that
    // needs correcting.
    if (!m_checkBox->CommitAndDetach())
        return;
    const QModelIndex idx = indexAt(e->position().toPoint());
    // Opens the memo editor when the press hits the memo cell that is already current and was
    // painted highlighted. All other presses just select a cell.
    if (e->button() == Qt::LeftButton && idx.isValid() && IsMemoSelected() &&
        m_memoCell == QPoint(idx.column(), idx.row()) && m_model && idx.row() == m_model->CurrentRow() &&
        idx.column() == SelectedIndex()) {
        setFocus();
        EditMemo(true, false, QString());
        return;
    }
    setFocus();
    if (idx.isValid() && m_model) {
        // When the dataset refuses to move, the column stays as well and no popup opens, since it
        // would act on a row other than the one clicked.
        if (idx.row() != m_model->CurrentRow() && !MoveRecords(idx.row() - m_model->CurrentRow()))
            return;
        SelectColumn(idx.column());
    }
    if (e->button() == Qt::RightButton)
        ShowPopupAt(e->globalPosition().toPoint());
}

void TFDBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press acts as a press; then the windows hear of the double
    // click (a register returns its value, a journal opens its document),
    // as long as the grid stands on the row clicked: a move the dataset
    // refused leaves the double click without effect.
    const QModelIndex idx = indexAt(e->position().toPoint());
    mousePressEvent(e);
    if (e->button() == Qt::LeftButton && idx.isValid() && m_model && m_model->CurrentRow() == idx.row())
        emit doubleClicked(idx);
}

void TFDBGrid::IndicatorPressed(int row, Qt::KeyboardModifiers mods)
{
    if (!m_model || !m_checkBox->CommitAndDetach())
        return;
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    setFocus();
    // Taken before the move, because a Shift press marks the range from the row the grid stood on
    // to the row pressed.
    const TBookmark before = ds->GetBookmark();
    if (row != m_model->CurrentRow() && !MoveRecords(row - m_model->CurrentRow()))
        return;
    ReportedCall([&] {
        if (mods & Qt::ShiftModifier)
            m_markedRows->MarkRange(before, ds->GetBookmark());
        else
            m_markedRows->SelectRow(mods & Qt::ControlModifier);
    });
    viewport()->update();
}

void TFDBGrid::TitleClicked(int column, Qt::KeyboardModifiers mods)
{
    if (!m_sortOnTitleClick || !HasFieldsInfo())
        return;
    const bool add = mods & Qt::ShiftModifier;
    m_checkBox->CommitAndDetach();
    ReportedCall([&] {
        TField* f = ColumnField(column);
        if (f && CanSortByField(f)) {
            int pos = -1;
            const int current = fi::GetFieldOrder(m_fieldsInfo, f->FieldName(), pos);
            int next = fi::NextOrderState(m_fieldsInfo, f->FieldName(), add);
            // When the next state would equal the present one and the column leads the order, its
            // order is removed instead, so the click still has an effect.
            if (next == current && pos == 0)
                next = fi::kOrderNone;
            fi::SetOrder(m_fieldsInfo, f->FieldName(), next, add);
        }
        fi::ReOrderDataSet(m_fieldsInfo);
    });
    InvalidateGridRow(0);
    // An empty layout lock, used for what its end does: it measures the titles again, since the
    // sort marks take space from the captions, and repaints the grid.
    BeginLayout();
    EndLayout();
}

QComboBox* TFDBGrid::LookupList() const { return m_lookupList && m_lookupList->isVisible() ? m_lookupList : nullptr; }

bool TFDBGrid::DropDownLookupList()
{
    TDataSet* ds = DataSet();
    TField* field = SelectedField();
    if (!ds || !ds->Active() || !m_model || m_model->CurrentRow() < 0 || !field || !field->Lookup())
        return false;
    TDataSet* lookup = field->LookupDataSet();
    // A lookup field itself is always read-only; whether the user may
    // change it is decided by its key fields below.
    if (m_readOnly || ColumnReadOnlyFlag(SelectedIndex()) || !ds->CanModify() || !lookup || !lookup->Active())
        return false;
    std::vector<TField*> keyFields;
    std::vector<TField*> lookupKeys;
    TField* result = nullptr;
    std::vector<dataset::TRecordBuffer> records;
    const bool read = ReportedCall([&] {
        keyFields = ds->FieldList(field->KeyFields());
        lookupKeys = lookup->FieldList(field->LookupKeyFields());
        result = lookup->FieldByName(field->LookupResultField());
        lookup->PeekRecords(0, lookup->RecordCount(), records);
    });
    // Keys are compared and written pairwise, so the two lists must have the same length.
    if (!read || keyFields.size() != lookupKeys.size())
        return false;
    // The choice is stored in the key fields, so one locked key field is enough to refuse the
    // list.
    for (TField* k : keyFields) {
        if (k->ReadOnly() || ColumnReadOnlyFlag(k->FieldName()))
            return false;
    }
    m_checkBox->CommitAndDetach();
    if (!m_lookupList)
        m_lookupList = new TLookupList(this);
    m_lookupList->clear();
    m_lookupList->keys.clear();
    QVariantList current;
    for (TField* k : keyFields)
        current << k->Value();
    int currentItem = -1;
    for (const auto& rec : records) {
        QVariantList values;
        for (TField* k : lookupKeys)
            values << rec.values.at(k->Index());
        // The item is preselected when all its key values equal those of the record. If none
        // matches, currentItem stays -1 and the list opens with nothing selected.
        if (values == current)
            currentItem = static_cast<int>(m_lookupList->keys.size());
        m_lookupList->addItem(rec.values.at(result->Index()).toString());
        m_lookupList->keys.push_back(values);
    }
    m_lookupList->setCurrentIndex(currentItem);
    // The list is placed over the cell and shown before its popup opens, as the popup is
    // positioned by the combo box it belongs to.
    m_lookupList->setGeometry(visualRect(m_model->index(m_model->CurrentRow(), SelectedIndex())));
    m_lookupList->show();
    m_lookupList->setFocus();
    m_lookupList->showPopup();
    return true;
}

void TFDBGrid::LookupChosen(int item)
{
    TDataSet* ds = DataSet();
    TField* field = SelectedField();
    // Guards against a choice that arrives after the list was refilled or the selected column has
    // no field any more.
    if (!m_lookupList || item < 0 || item >= static_cast<int>(m_lookupList->keys.size()) || !ds || !field)
        return;
    const QVariantList values = m_lookupList->keys[item];
    ReportedCall([&] {
        const std::vector<TField*> keyFields = ds->FieldList(field->KeyFields());
        if (ds->State() == TDataSetState::dsBrowse)
            ds->Edit();
        // The key fields are written and not the lookup field, whose shown value follows from
        // them. All go into one edit of the record.
        for (size_t i = 0; i < keyFields.size() && i < static_cast<size_t>(values.size()); ++i) {
            keyFields[i]->SetValue(values[static_cast<int>(i)]);
        }
    });
    viewport()->update();
}

void TFDBGrid::CloseLookupList()
{
    if (!m_lookupList || !m_lookupList->isVisible())
        return;
    m_lookupList->hide();
    setFocus();
    viewport()->update();
}

void TFDBGrid::BeginUpdate()
{
    // The two locks nest and share one switch: painting stops with the first lock of either kind
    // and returns when both counts are 0. After BeginUpdate, BeginLayout and EndUpdate the grid is
    // still frozen, and EndLayout releases it.
    if (m_updateLock++ == 0 && m_layoutLock == 0)
        setUpdatesEnabled(false);
}

void TFDBGrid::EndUpdate()
{
    // A surplus end is ignored, so the count cannot become negative and upset later pairs.
    if (m_updateLock == 0)
        return;
    if (--m_updateLock == 0 && m_layoutLock == 0)
        setUpdatesEnabled(true);
}

void TFDBGrid::BeginLayout()
{
    if (m_layoutLock++ == 0 && m_updateLock == 0)
        setUpdatesEnabled(false);
}

void TFDBGrid::EndLayout()
{
    if (m_layoutLock == 0)
        return;
    if (--m_layoutLock > 0)
        return;
    if (m_updateLock == 0)
        setUpdatesEnabled(true);
    // The titles are measured once here, because THeader skips measuring while the layout lock is
    // held.
    UpdateTitleHeight();
    updateGeometries();
    viewport()->update();
}

void TFDBGrid::wheelEvent(QWheelEvent* e)
{
    TDataSet* ds = DataSet();
    // The wheel moves the record, so it works only while nothing is being edited; otherwise the
    // event is left to the parent widget.
    if (!ds || !ds->Active() || ds->State() != TDataSetState::dsBrowse) {
        e->ignore();
        return;
    }
    auto* ft = dynamic_cast<TFTable*>(ds);
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    ReportedCall([&] {
        if (e->angleDelta().y() < 0) {
            // Turning down marks the row being left, turning up the row reached, as with Shift and
            // the arrows. Shift toggles the mark, while Ctrl only sets it: a row already marked
            // stays marked.
            if (ft && (shift || (ctrl && !ft->MarkedRows().IsMarked())))
                ft->MarkedRows().ToggleMark();
            ds->Next();
        } else if (e->angleDelta().y() > 0) {
            ds->Prior();
            if (ft && shift)
                ft->MarkedRows().ToggleMark();
            else if (ft && ctrl && !ft->MarkedRows().IsMarked())
                ft->MarkedRows().SetMarked(true);
        }
    });
    e->accept();
}

// --- focus and layout ---------------------------------------------------------

void TFDBGrid::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    // Bound again each time the grid gets the focus, so that the marks belong to the dataset the
    // source has now.
    m_markedRows->BindMarkedRows();
    DefaultForNullOnInsert();
    PositionCheckBox();
    viewport()->update();
}

void TFDBGrid::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    QWidget* now = QApplication::focusWidget();
    // The cell editor, the check box and the lookup list are inside the grid. Focus passing to one
    // of them is not a departure, and committing the box then would detach it just as it is being
    // used.
    if (now && isAncestorOf(now))
        return;
    m_checkBox->CommitAndDetach();
    viewport()->update();
}

void TFDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The box is a widget over the cell, not part of the painted content, so it has to be placed
    // again when the cells move beneath it.
    if (m_checkBox->Attached())
        PositionCheckBox();
}

void TFDBGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    if (m_checkBox->Attached())
        PositionCheckBox();
}

// ---------------------------------------------------------------------------
// In-cell check box

TFInplaceCkBox::TFInplaceCkBox(TFDBGrid* grid) : QWidget(grid->viewport()), m_grid(grid)
{
    setFocusPolicy(Qt::StrongFocus);
    HideBox();
}

void TFInplaceCkBox::HideBox()
{
    lower();
    setGeometry(0, 0, 0, 0);
    hide();
}

void TFInplaceCkBox::Attach(int column)
{
    TField* f = m_grid->ColumnField(column);
    if (!f || f->DataType() != TFieldType::ftBoolean)
        throw EAssertionFailed(QStringLiteral("FColumn.Field neni BooleanField"));
    m_field = f;
    m_column = column;
    // Two values are kept from here on: the entry value, to which Escape returns, and the
    // displayed value, which holds the user's choice until it is written. They start equal, so an
    // untouched box writes nothing.
    m_entryValue = f->Value();
    m_displayedValue = m_entryValue;
    // A box starts selected, like a highlighted cell: Insert, F2, F4 and Escape then act on the
    // record or the grid. Setting a value by key or pressing the mouse ends this state.
    m_selected = true;
    raise();
}

void TFInplaceCkBox::FieldChanged()
{
    // The box's own write changes the field too. Taking the value over in the middle of that would
    // replace the user's choice before it is stored.
    if (!m_field || m_committing)
        return;
    m_entryValue = m_field->Value();
    m_displayedValue = m_entryValue;
    update();
}

void TFInplaceCkBox::WritePending()
{
    if (!m_field || m_committing)
        return;
    TDataSet* ds = m_field->DataSet();
    // Equal values are left alone so that a save does not write a field the user did not change.
    if (!ds || !ds->CanModify() || m_field->ReadOnly() || m_grid->ColumnReadOnlyFlag(m_field->FieldName()) ||
        SameVariantValue(m_field->Value(), m_displayedValue))
        return;
    // The value goes in as the user's: a refusal fails the save.
    const QVariant value = m_displayedValue;
    m_committing = true;
    struct TEnd {
        bool& flag;
        ~TEnd() { flag = false; }
    } end{m_committing};
    m_field->SetValue(value);
    m_entryValue = value;
}

bool TFInplaceCkBox::CommitAndDetach()
{
    // Being detached, or in the middle of a commit, counts as success, so callers can call this
    // freely before any action.
    if (!m_field || m_committing)
        return true;
    m_committing = true;
    TField* f = m_field;
    // Copied before the dataset is touched, since the events set off by Edit and SetValue must not
    // influence what is written.
    const QVariant value = m_displayedValue;
    TDataSet* ds = f->DataSet();
    bool ok = true;
    if (ds && ds->CanModify() && !f->ReadOnly() && !m_grid->ColumnReadOnlyFlag(f->FieldName()) &&
        !SameVariantValue(f->Value(), value)) {
        ok = ReportedCall([&] {
            if (ds->State() == TDataSetState::dsBrowse)
                ds->Edit();
            f->SetValue(value);
        });
    }
    // The box is detached even when the write failed; the result tells the caller, who then
    // refrains from moving on.
    m_field = nullptr;
    m_column = -1;
    m_selected = false;
    // Asked before hiding, because hiding takes the focus away and the grid would then not get it
    // back.
    const bool hadFocus = hasFocus();
    HideBox();
    // Reset before the focus goes to the grid: its focus handler calls PositionCheckBox, which
    // does nothing during a commit. The box may thus be attached again when this method returns.
    m_committing = false;
    if (hadFocus)
        m_grid->setFocus();
    m_grid->viewport()->update();
    return ok;
}

void TFInplaceCkBox::StartEdit()
{
    if (!m_field)
        return;
    TDataSet* ds = m_field->DataSet();
    if (ds && ds->CanModify() && ds->State() == TDataSetState::dsBrowse)
        ReportedCall([&] { ds->Edit(); });
    update();
}

bool TFInplaceCkBox::Checked() const
{
    // A null value shows as unchecked.
    return m_displayedValue.isValid() && !m_displayedValue.isNull() && m_displayedValue.toBool();
}

void TFInplaceCkBox::SetChecked(bool value)
{
    if (!m_field || m_field->ReadOnly() || m_grid->ColumnReadOnlyFlag(m_field->FieldName()) ||
        !m_field->DataSet()->CanModify())
        return;
    // A null is not the same as false: choosing "no" on an empty field goes on and stores false,
    // although the box looks the same before and after.
    if (m_displayedValue.isValid() && !m_displayedValue.isNull() && m_displayedValue.toBool() == value)
        return;
    // The record goes into edit first (which shows the field's value again),
    // then the box shows the user's choice; a record that cannot be edited
    // keeps its value.
    TDataSet* ds = m_field->DataSet();
    if (ds->State() == TDataSetState::dsBrowse)
        StartEdit();
    // Edit may have been refused, or its events may have detached the box. Then there is no record
    // in edit to hold the choice.
    if (!m_field || ds->State() == TDataSetState::dsBrowse)
        return;
    m_displayedValue = value;
    update();
}

void TFInplaceCkBox::ShowAt(const QRect& rect)
{
    setGeometry(rect);
    show();
    raise();
    update();
    // The box takes the focus over from the grid, so that its own keys work at once; if the focus
    // is elsewhere, it is left there.
    if (m_grid->hasFocus())
        setFocus();
}

void TFInplaceCkBox::ReloadAfterDuplicate(bool commit)
{
    // The copied value is already in the field. Showing it makes both values equal, so the commit
    // below writes nothing.
    if (m_field)
        m_displayedValue = m_field->Value();
    update();
    if (commit) {
        CommitAndDetach();
        m_grid->setFocus();
        m_grid->SelectTabColumnFrom(m_grid->SelectedIndex() + 1);
    }
}

void TFInplaceCkBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), m_selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    if (!m_field)
        return;
    const Qt::Alignment align = m_field->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft;
    DrawCheckGlyph(&p, this, rect(), Checked(), align,
                   m_selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    QStyleOptionFocusRect fr;
    fr.initFrom(this);
    fr.rect = rect().adjusted(0, 0, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
}

void TFInplaceCkBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        m_grid->ShowPopupAt(e->globalPosition().toPoint());
        return;
    }
    setFocus();
    if (m_selected) {
        m_selected = false;
        update();
    }
}

bool TFInplaceCkBox::event(QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        // Commits when the focus leaves the grid altogether. On its way to the grid or one of its
        // children, the grid's own handling decides what becomes of the box.
        QWidget* now = QApplication::focusWidget();
        if (m_field && now != m_grid && !(now && m_grid->isAncestorOf(now)))
            CommitAndDetach();
    }
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QWidget::event(e);
}

void TFInplaceCkBox::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    // Fetched before anything is committed, since the commit clears m_field and several keys need
    // the dataset afterwards.
    TDataSet* ds = m_field ? m_field->DataSet() : m_grid->DataSet();
    // The keypad modifier is removed because the grid compares some modifiers exactly, for
    // instance F4 without any.
    auto handToGrid = [&](int k, Qt::KeyboardModifiers m) {
        m_grid->setFocus();
        m_grid->HandleKey(k, m & ~Qt::KeypadModifier, e->text());
    };
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!CommitAndDetach())
                return;
            m_grid->setFocus();
            if (ctrl)
                FlushDataSetReported(ds);
            else
                m_grid->HandleKey(Qt::Key_Return, Qt::NoModifier);
            return;
        case Qt::Key_Escape:
            // Escape works in two stages. In a changed box the first one restores the entry value
            // and selects the box again; in a selected box it cancels the record's changes and
            // leaves the box.
            if (m_selected && m_field) {
                TField* f = m_field;
                ReportedCall([&] {
                    if (ds->State() != TDataSetState::dsBrowse)
                        ds->Cancel();
                });
                // Cancelling sends events that may detach the box. While it is still on the same
                // field, it takes over the restored value, so the commit below does not write the
                // cancelled one.
                if (m_field == f)
                    m_displayedValue = f->Value();
                CommitAndDetach();
                m_grid->setFocus();
            } else {
                m_selected = true;
                m_displayedValue = m_entryValue;
                update();
            }
            return;
        case Qt::Key_Space:
            m_selected = false;
            SetChecked(!Checked());
            update();
            return;
        case Qt::Key_A:
        case Qt::Key_T:
        case Qt::Key_Y:
            // With Ctrl these letters are commands of the grid, such as Ctrl+Y for deleting, so
            // they leave the switch and are handed over at the end. The same holds for Ctrl+N
            // below.
            if (ctrl)
                break;
            m_selected = false;
            SetChecked(true);
            update();
            return;
        case Qt::Key_Plus:
            if (!keypad)
                break;
            m_selected = false;
            SetChecked(true);
            update();
            return;
        case Qt::Key_F:
        case Qt::Key_N:
            if (ctrl)
                break;
            m_selected = false;
            SetChecked(false);
            update();
            return;
        case Qt::Key_Minus:
            if (!keypad)
                break;
            m_selected = false;
            SetChecked(false);
            update();
            return;
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // The value is written first. If the field refuses it, the key is dropped and the grid
            // stays on the cell.
            if (!CommitAndDetach())
                return;
            handToGrid(key, mods);
            return;
        case Qt::Key_Insert:
            if (!m_field)
                throw EAssertionFailed(QStringLiteral("FBoolField<>nil je nil"));
            // A changed box is written before the new record starts. In a selected box Ctrl+Insert
            // appends, and Insert alone just ends the selected state.
            if (!m_selected) {
                if (!CommitAndDetach())
                    return;
                ReportedCall([&] { ctrl ? ds->Append() : ds->Insert(); });
                m_grid->setFocus();
                m_grid->SelectTabColumnFrom(0);
            } else if (ctrl) {
                m_selected = false;
                m_entryValue = false;
                m_displayedValue = false;
                // Detached by hand rather than by CommitAndDetach, so nothing is written to the
                // record that is being left.
                m_field = nullptr;
                HideBox();
                m_grid->setFocus();
                ReportedCall([&] { ds->Append(); });
                m_grid->SelectTabColumnFrom(0);
            } else {
                m_selected = false;
            }
            update();
            return;
        case Qt::Key_F2:
            if (!m_selected)
                break;
            // In the old dialect, or with Shift, F2 belongs to the grid and switches the append
            // mode; in the new one it starts editing the box.
            if (shift || !m_grid->IsNewInterface()) {
                handToGrid(key, mods);
            } else {
                m_selected = false;
                update();
            }
            return;
        case Qt::Key_F4:
            if (m_selected && CanDuplicateField(m_field) && !m_grid->ColumnReadOnly(m_grid->SelectedIndex())) {
                if (!shift) {
                    bool copied = false;
                    ReportedCall([&] { copied = DuplicateFromPreviousRecord(ds, m_field, m_grid->OnDuplicateQuery); });
                    // When something was copied, the box is left for the next tab column;
                    // otherwise it just shows the field's value again.
                    ReloadAfterDuplicate(copied);
                } else if (mods == Qt::ShiftModifier) {
                    m_grid->DoDefaultDBValue(m_field);
                    ReloadAfterDuplicate(false);
                }
            }
            return;
        case Qt::Key_F8:
            if (!CommitAndDetach())
                return;
            handToGrid(key, mods);
            return;
        default:
            break;
    }
    // A modifier pressed alone must not give the focus back to the grid, or a combination such as
    // Shift+F4 would end before its second key arrives.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return;
    // Any key the box has no use for goes to the grid together with its text, so the grid's
    // commands work from a boolean cell as well.
    handToGrid(key, mods);
}

// ---------------------------------------------------------------------------

void DBGridBeginUpdate(TFDBGrid* grid) { grid->BeginUpdate(); }
void DBGridEndUpdate(TFDBGrid* grid) { grid->EndUpdate(); }
void DBGridBeginLayout(TFDBGrid* grid) { grid->BeginLayout(); }
void DBGridEndLayout(TFDBGrid* grid) { grid->EndLayout(); }
void InvalidateGridCell(TFDBGrid* grid, int col, int row)
{
    // Without a model there are no cells to repaint. Rows count as in InvalidateGridRow, with 0
    // for the title, so row 1 is model row 0; for the title the whole row is repainted and the
    // column is ignored.
    if (!grid->DataSetModel())
        return;
    if (row == 0)
        grid->InvalidateGridRow(0);
    else
        grid->viewport()->update(grid->visualRect(grid->DataSetModel()->index(row - 1, col)));
}
void SelectTabColumnFrom(TFDBGrid* grid, int dataCol) { grid->SelectTabColumnFrom(dataCol); }

}  // namespace pelorn
