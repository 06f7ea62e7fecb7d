/*
 * Edit, check box and radio group controls bound to one field of a data set, plus a scroll box. A
 * shared base looks the field up by name, holds the link to the data source and handles the record
 * keys common to the controls; each control adds its own keys and a Reload that shows the field's
 * value. User changes put the record into edit and reach the field through ReportedCall, whose
 * false result makes the caller restore the display or stop. An m_loading flag separates changes
 * made by the code from those made by the user. The edit also switches between a framed state,
 * where keys move between controls and records, and an editing state, where they change text.
 */
#include "foundation/forms/FDBCtrls.h"

#include "foundation/FErrors.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FEdPopMenu.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace pelorn {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;

namespace {

// False for a null data set too, so callers that test for "not browsing" check the pointer first.
bool IsBrowsing(TDataSet* ds) { return ds && ds->State() == TDataSetState::dsBrowse; }

bool IsFloatField(TField* f)
{
    return f && (f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftCurrency);
}

// Appends (or inserts) a record through the reporting boundary.
bool NewRecord(TDataSet* ds, bool append)
{
    // The result is false when the call failed, and callers then skip asking for a default value.
    return ReportedCall([&] { append ? ds->Append() : ds->Insert(); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Adapters

void TControlMarkedRows::BindMarkedRows()
{
    // The source is asked for again on every call, so a binding made before the data set changed
    // is replaced here. Any data set that is not a TFTable leaves no marked rows bound.
    dataset::TDataSource* src = m_source ? m_source() : nullptr;
    auto* table = src ? dynamic_cast<TFTable*>(src->DataSet()) : nullptr;
    SetMarkedRows(table ? &table->MarkedRows() : nullptr);
}

TColor TControlMarkedRows::MarkedColor(TColor defaultColor)
{
    // With nothing bound the base class chooses the colour. With rows bound, an unmarked row keeps
    // the default colour passed in.
    if (!MarkedRows())
        return TInterfaceToMarkedRows::MarkedColor(defaultColor);
    return MarkedRows()->IsMarked() ? MarkedRows()->MarkColor() : defaultColor;
}

void TControlMarkedRows::UnmarkAll()
{
    if (MarkedRows())
        MarkedRows()->UnmarkAll();
}

void TControlMarkedRows::ToggleMark()
{
    if (MarkedRows())
        MarkedRows()->ToggleMark();
}

void TControlMarkedRows::DeleteMarked()
{
    if (MarkedRows())
        MarkedRows()->DeleteMarked();
}

// Unbound rows answer false here and 0 in Count, so callers need no check of their own.
// CommonRecordKey relies on that zero to delete the current record when the data set has no marks.
bool TControlMarkedRows::Next() { return MarkedRows() ? MarkedRows()->Next() : false; }
bool TControlMarkedRows::Prior() { return MarkedRows() ? MarkedRows()->Prior() : false; }
bool TControlMarkedRows::First() { return MarkedRows() ? MarkedRows()->First() : false; }
bool TControlMarkedRows::Last() { return MarkedRows() ? MarkedRows()->Last() : false; }
int TControlMarkedRows::Count() { return MarkedRows() ? MarkedRows()->Count() : 0; }
bool TControlMarkedRows::IsMarked() { return MarkedRows() ? MarkedRows()->IsMarked() : false; }

// ---------------------------------------------------------------------------
// Unit routines

TField* GetDataControlField(QWidget* control)
{
    // A widget that is not a data control, or a null pointer, gives a null field.
    auto* dc = dynamic_cast<TDataControl*>(control);
    return dc ? dc->DataControlField() : nullptr;
}

// Matches on the data set and not on the data source, so a grid with its own source over the same
// data is found as well. Hidden grids are passed over, and the first match wins.
TFDBGrid* FindGridForDataSource(QWidget* owner, dataset::TDataSource* dataSource)
{
    if (!owner || !dataSource)
        return nullptr;
    for (TFDBGrid* g : owner->findChildren<TFDBGrid*>()) {
        if (g->isVisible() && g->DataSet() && g->DataSet() == dataSource->DataSet())
            return g;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The shared part of the field controls

TFDBFieldControl::TFDBFieldControl(QWidget* self, std::function<void()> reload)
    : m_self(self), m_reload(std::move(reload))
{
    // The lambda reads DataSource() at the time of each binding, so a source set later is picked
    // up.
    m_markedRows = std::make_unique<TControlMarkedRows>([this] { return DataSource(); });
}

// The derived control's own part is already destroyed at this point, and the stored callback would
// call into it. The callback must therefore be replaced before the link is cleared.
TFDBFieldControl::~TFDBFieldControl()
{
    // The control is being destroyed: unlinking must not reload it.
    m_reload = [] {};
    m_link.SetDataSource(nullptr);
}

void TFDBFieldControl::SetDataSource(dataset::TDataSource* source)
{
    // The link must hold the new source before the reload, because Field() finds the data set
    // through the link.
    m_link.SetDataSource(source);
    m_markedRows->BindMarkedRows();
    m_reload();
}

void TFDBFieldControl::SetDataField(const QString& name)
{
    m_fieldName = name;
    m_reload();
}

// Looks the field up afresh on each call and caches nothing. The result is null without a data
// set, while the data set is inactive, or while no field name is set, so callers must test it.
TField* TFDBFieldControl::Field() const
{
    TDataSet* ds = m_link.DataSet();
    return ds && ds->Active() && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

void TFDBFieldControl::DoDefaultDBValue(TField* field)
{
    TDataSet* ds = DataSet();
    if (!OnDefaultDBValue || !field || !ds)
        return;
    // Edit and the handler share one reported call: if the record cannot be put into edit, the
    // handler does not run. A record being inserted already accepts values and needs no Edit.
    ReportedCall([&] {
        if (ds->State() != TDataSetState::dsInsert)
            ds->Edit();
        OnDefaultDBValue(m_self, ds, field);
    });
}

void TFDBFieldControl::ShowPopupAt(const QPoint& globalPos)
{
    if (!m_popupMenu)
        return;
    // The items are brought up to date for this control before the menu opens. Other kinds of menu
    // are shown as they are.
    if (auto* pm = qobject_cast<TFEdPopMenu*>(m_popupMenu))
        pm->UpdateItems(m_self);
    m_popupMenu->popup(globalPos);
}

void TFDBFieldControl::MoveBy(int distance)
{
    TDataSet* ds = DataSet();
    if (ds)
        ReportedCall([&] { ds->MoveBy(distance); });
}

// Moves on after Enter. If the search for the next control comes back to this one, there is
// nowhere further to go in the record, so the data set steps to the next record and the focus
// returns to the first control. The caller passes null when it has no Enter handler.
void TFDBFieldControl::EnterMove(TKeyEnterPressEvent* onKeyEnterPress)
{
    TDataSet* ds = DataSet();
    QWidget* next = FindNextFocusControl(m_self, fmNext);
    if (next == m_self) {
        QWidget* first = FindNextFocusControl(m_self, fmFirst);
        // The handler runs before the record moves and before the focus is set, so it still sees
        // the current record.
        if (onKeyEnterPress && *onKeyEnterPress)
            (*onKeyEnterPress)(m_self, first);
        // At the end of the data the record stays where it is, unless a new one is being inserted.
        if (ds && ds->Active() && (!ds->Eof() || ds->State() == TDataSetState::dsInsert)) {
            ReportedCall([&] { ds->Next(); });
        }
        if (first)
            first->setFocus(Qt::TabFocusReason);
    } else {
        if (onKeyEnterPress && *onKeyEnterPress)
            (*onKeyEnterPress)(m_self, next);
        if (next)
            next->setFocus(Qt::TabFocusReason);
    }
    PostDataControlEnter(m_self);
}

// Handles the record and navigation keys shared by the three field controls. True means the key is
// used up, even if nothing could be done; false hands it back to the control, which usually passes
// it to its Qt base class.
bool TFDBFieldControl::CommonRecordKey(int key, Qt::KeyboardModifiers mods)
{
    TDataSet* ds = DataSet();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    TField* field = Field();
    switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!ds)
                return true;
            // Alt is tested before Ctrl, so Alt with Page Up or Page Down moves among the marked
            // rows even if Ctrl is down too. Ctrl alone goes to the ends of the data set, and the
            // plain key moves one record.
            if (alt) {
                ReportedCall([&] { key == Qt::Key_PageUp ? m_markedRows->First() : m_markedRows->Last(); });
            } else if (ctrl) {
                ReportedCall([&] { key == Qt::Key_PageUp ? ds->First() : ds->Last(); });
            } else {
                MoveBy(key == Qt::Key_PageUp ? -1 : 1);
            }
            return true;
        case Qt::Key_End:
        case Qt::Key_Home:
            // With Ctrl these keys step one record, End forward and Home back; without it they
            // move the focus within the form.
            if (ctrl)
                MoveBy(key == Qt::Key_End ? 1 : -1);
            else
                FocusControl(m_self, key == Qt::Key_End ? fmLast : fmFirst);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Shift with an arrow is left to the control, where a line edit uses it to select
            // text.
            if (shift)
                return false;
            if (ctrl)
                FocusControl(m_self, key == Qt::Key_Left ? fmFirst : fmLast);
            else
                FocusControl(m_self, key == Qt::Key_Left ? fmPrevious : fmNext);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (ctrl)
                return false;
            if (alt) {
                ReportedCall([&] { key == Qt::Key_Up ? m_markedRows->Prior() : m_markedRows->Next(); });
                return true;
            }
            FocusControl(m_self, key == Qt::Key_Up ? fmAbove : fmBelow);
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Y:
            if (!ctrl)
                return false;
            // A read-only field under the cursor blocks deleting the whole record from this
            // control. The key still counts as handled, so the control does not act on it either.
            if (ds && !ds->IsEmpty() && ds->CanModify() && !(field && field->ReadOnly())) {
                ReportedCall([&] {
                    // Any marked rows take precedence over the current record.
                    if (m_markedRows->Count() == 0)
                        ds->Delete();
                    else
                        m_markedRows->DeleteMarked();
                });
            }
            return true;
        case Qt::Key_N:
            if (!ctrl)
                return false;
            if (ds) {
                // The focus moves before the record is inserted, so an edit that loses it can
                // still write its pending text to the old record. The default is then asked of the
                // first control, not of this one.
                QWidget* first = FocusControl(m_self, fmFirst);
                if (NewRecord(ds, false)) {
                    if (TDataControl* dc = DataControlOf(first))
                        dc->DoDefaultDBValue(dc->DataControlField());
                }
            }
            return true;
        case Qt::Key_U:
            if (!ctrl)
                return false;
            if (ds)
                ReportedCall([&] {
                    // Both steps are in one reported call, so a Cancel that throws also skips the
                    // Refresh.
                    ds->Cancel();
                    ds->Refresh();
                });
            return true;
        case Qt::Key_F4:
            // Returning false lets the control give F4 its own meaning when the field cannot be
            // duplicated.
            if (!field || field->ReadOnly() || !CanDuplicateField(field))
                return false;
            if (shift) {
                DoDefaultDBValue(field);
            } else {
                // Stays false if the copy throws, and the focus then remains here. It moves on
                // only after a value was really copied.
                bool copied = false;
                ReportedCall([&] { copied = DuplicateFromPreviousRecord(ds, field, OnDuplicateQuery); });
                if (copied)
                    FocusControl(m_self, fmNext);
            }
            return true;
        case Qt::Key_F9:
            FlushDataSetReported(ds);
            return true;
        case Qt::Key_Backslash:
            if (!ctrl)
                return false;
            // Goes to the next record and then to the first control, a shortcut for starting on
            // the following record.
            MoveBy(1);
            FocusControl(m_self, fmFirst);
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------
// TFDBEdit

TFDBEdit::TFDBEdit(QWidget* parent) : QLineEdit(parent), TFDBFieldControl(this, [this] { Reload(); })
{
    // Taken before the frame ever changes the palette, so it is the colour to return to when the
    // frame goes.
    m_normalColor = palette().color(QPalette::Base);
    // Qt emits textEdited for user edits but not for setText, so Reload does not start an edit.
    // Code that changes the text on the user's behalf must emit the signal or set m_modified
    // itself.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_loading)
            return;
        // Only the first change since the last load or write has to put the record into edit;
        // later keystrokes skip this.
        if (!m_modified) {
            TDataSet* ds = DataSet();
            // The text just typed stays while the record goes into edit.
            m_loading = true;
            const bool ok = ds && ReportedCall([&] {
                                // Turns a refused edit into an exception, so refusal and failure
                                // are reported alike and both give false.
                                if (!m_link.Edit())
                                    throw dataset::EDatabaseError(QStringLiteral("Záznam nelze upravit"));
                            });
            m_loading = false;
            // The typed text is dropped and the field's value shown again, because the record
            // cannot take the change.
            if (!ok) {
                Reload();
                return;
            }
        }
        m_modified = true;
    });
}

void TFDBEdit::Reload()
{
    // Stops a reload that arrives while the record is being put into edit, which would overwrite
    // what the user just typed.
    if (m_loading)
        return;
    m_loading = true;
    TField* f = Field();
    setText(f ? f->Text() : QString());
    // The order of the tests matters: a field is found only through an active data set, so
    // DataSet() is not dereferenced when there is no field.
    setReadOnly(!f || f->ReadOnly() || !DataSet()->CanModify());
    if (f && f->Size() > 0 && f->DataType() == TFieldType::ftString)
        setMaxLength(f->Size());
    m_modified = false;
    m_loading = false;
    // setText clears the selection, and a framed edit keeps its whole text selected.
    if (m_frame)
        selectAll();
    update();
}

void TFDBEdit::WriteToField()
{
    TField* f = Field();
    if (!f || !m_modified)
        return;
    // The flag is cleared after SetText returns. If that call throws, the text still counts as
    // modified and can be written again.
    f->SetText(text());
    m_modified = false;
}

// While the edit is framed the colour is only remembered; SetFrame(false) applies it later.
void TFDBEdit::SetNormalColor(const QColor& color)
{
    m_normalColor = color;
    if (!m_frame)
        ApplyColors();
}

void TFDBEdit::ApplyColors()
{
    QPalette pal = palette();
    // The text colour comes from the application palette because this widget's own palette may
    // still hold the highlight colours of the framed state.
    const QPalette app = QApplication::palette(this);
    pal.setColor(QPalette::Base, m_frame ? app.color(QPalette::Highlight) : m_normalColor);
    pal.setColor(QPalette::Text, m_frame ? app.color(QPalette::HighlightedText) : app.color(QPalette::Text));
    setPalette(pal);
}

// Switches between the two states. The flag decides which key handler runs, how the mouse behaves
// and whether the edit paints itself, so it is best changed through here to keep the colours in
// step.
void TFDBEdit::SetFrame(bool value)
{
    m_frame = value;
    ApplyColors();
    if (value)
        selectAll();
    update();
}

void TFDBEdit::DoKeyEnterPress(QWidget*& nextControl)
{
    if (OnKeyEnterPress)
        OnKeyEnterPress(this, nextControl);
}

void TFDBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    m_markedRows->BindMarkedRows();
    // Remembers that a click brought the focus, so that the release of the same click does not end
    // the framed state.
    m_click = e->reason() == Qt::MouseFocusReason;
    SetFrame(true);
}

void TFDBEdit::focusOutEvent(QFocusEvent* e)
{
    SetFrame(false);
    m_click = false;
    // Untouched text is not written, so passing through a control does not change the record. The
    // focus leaves even if the write fails, since the result is not used.
    if (m_modified)
        ReportedCall([&] { m_link.UpdateRecord(); });
    QLineEdit::focusOutEvent(e);
}

void TFDBEdit::mousePressEvent(QMouseEvent* e)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // The popup comes with the context-menu request that follows the press.
    if (e->button() == Qt::RightButton)
        return;
    // A framed edit ignores the press; the release decides whether editing starts.
    if (m_frame)
        return;
    QLineEdit::mousePressEvent(e);
}

void TFDBEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // An edit given a popup shows it (a mouse request where the mouse is,
    // a keyboard request below the edit), never the platform's edit menu.
    if (!PopupMenu()) {
        QLineEdit::contextMenuEvent(e);
        return;
    }
    e->accept();
    ShowPopupAt(e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().bottomLeft()) : e->globalPos());
}

// The first click focuses and frames the edit, and its release only clears m_click. The release of
// a second click finds m_click false, drops the frame and selects the text, and later clicks go to
// QLineEdit to place the caret.
void TFDBEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_frame) {
        if (m_click) {
            m_click = false;
        } else {
            SetFrame(false);
            selectAll();
        }
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

// Text not yet written takes precedence over the field's formatted value, so an edit that returns
// to the framed state still shows what was typed.
QString TFDBEdit::FieldDisplayText() const
{
    TField* f = Field();
    QString t = f ? (m_modified ? text() : f->DisplayText()) : text();
    if (echoMode() == QLineEdit::Password || echoMode() == QLineEdit::PasswordEchoOnEdit) {
        // Masking keeps the length: a text of 6 characters becomes 6 mask characters.
        t = QString(t.size(), QChar(0x25CF));
    }
    return t;
}

void TFDBEdit::paintEvent(QPaintEvent* e)
{
    // While the user is typing, QLineEdit draws the raw text, the selection and the caret.
    if (hasFocus() && !m_frame) {
        QLineEdit::paintEvent(e);
        return;
    }
    // Framed or without the focus, the edit shows the field's display text
    // (formatted, password characters masked) and no caret.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    // Leaves 2 pixels free on each side: contents 100 wide starting at x = 3 give a text area 96
    // wide starting at x = 5.
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).adjusted(2, 0, -2, 0);
    TField* f = Field();
    Qt::Alignment align = Qt::AlignLeft;
    if (f && f->IsNumeric())
        align = Qt::AlignRight;
    p.setPen(palette().color(QPalette::Text));
    p.drawText(r, align | Qt::AlignVCenter, FieldDisplayText());
    if (m_frame && hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = r;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
}

// Prepares the edit for a key that QLineEdit will handle next. With everything selected, that key
// replaces the old text.
void TFDBEdit::TypingKey()
{
    SetFrame(false);
    selectAll();
}

// Keys for the framed state. True ends the handling, while false passes the key to QLineEdit,
// often after TypingKey has opened the edit. Typing 7 over 125 reaches the last test, selects 125
// and returns false, so QLineEdit leaves just 7.
bool TFDBEdit::FramedKey(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    TDataSet* ds = DataSet();
    TField* field = Field();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ctrl) {
                FlushDataSetReported(ds);
                PostDataControlEnter(this);
            } else {
                EnterMove(&OnKeyEnterPress);
            }
            return true;
        case Qt::Key_Escape:
            // A record in edit or insert is cancelled. When there is nothing to cancel, the key
            // goes on to QLineEdit.
            if (ds && !IsBrowsing(ds)) {
                ReportedCall([&] { ds->Cancel(); });
                return true;
            }
            return false;
        case Qt::Key_Space:
            if (isReadOnly())
                return true;
            TypingKey();
            // Space clears the field and asks for its default. The flag keeps a reload during Edit
            // from touching the text, and is lowered again on both the failing and the successful
            // path.
            m_loading = true;
            if (!ReportedCall([&] {
                    if (!m_link.Edit())
                        throw dataset::EDatabaseError(QStringLiteral("Záznam nelze upravit"));
                })) {
                m_loading = false;
                return true;
            }
            m_loading = false;
            setText(QString());
            // setText does not emit textEdited, so the change has to be recorded by hand.
            m_modified = true;
            DoDefaultDBValue(field);
            selectAll();
            return true;
        case Qt::Key_Right:
            if (shift && !ctrl) {
                TypingKey();
                return false;
            }
            break;
        case Qt::Key_Insert:
            if (ctrl) {
                if (!ds)
                    return true;
                // As with the other new-record keys, the focus moves first and the default goes to
                // the control that received it.
                QWidget* first = FocusControl(this, fmFirst);
                if (NewRecord(ds, true)) {
                    if (TDataControl* dc = DataControlOf(first))
                        dc->DoDefaultDBValue(dc->DataControlField());
                }
            } else {
                // Plain Insert opens the text for editing with the caret at the start and nothing
                // selected, so typing adds to the text instead of replacing it.
                SetFrame(false);
                deselect();
                setCursorPosition(0);
            }
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Y:
            // Without Ctrl these are ordinary text keys: Delete empties the selected text and the
            // letter replaces it. With Ctrl, CommonRecordKey deletes records.
            if (!ctrl) {
                TypingKey();
                return false;
            }
            break;
        case Qt::Key_F2:
            if (IsNewInterface() && !shift) {
                SetFrame(false);
                deselect();
                setCursorPosition(text().size());
                return true;
            }
            // A TFTable switches its append mode on or off here, while any other modifiable data
            // set just gets a new record inserted.
            if (auto* ft = dynamic_cast<TFTable*>(ds)) {
                if (ft->CanModify() && !(ft->ExMode() & emNoInsert)) {
                    // The mode is still off at this test, so the focus jumps to the first control
                    // only when it is about to be switched on.
                    if (!ft->AppendMode())
                        FocusControl(this, fmFirst);
                    // AppendMode is read again after the switch, because a default value is wanted
                    // only when the mode has just been turned on.
                    if (ReportedCall([&] { ft->SetAppendMode(!ft->AppendMode()); }) && ft->AppendMode()) {
                        if (TDataControl* dc = DataControlOf(QApplication::focusWidget()))
                            dc->DoDefaultDBValue(dc->DataControlField());
                    }
                }
            } else if (ds && ds->CanModify()) {
                QWidget* first = FocusControl(this, fmFirst);
                if (NewRecord(ds, false)) {
                    if (TDataControl* dc = DataControlOf(first))
                        dc->DoDefaultDBValue(dc->DataControlField());
                }
            }
            return true;
        case Qt::Key_F4:
            // A field that can be duplicated goes on to CommonRecordKey. Otherwise the edit opens,
            // and the next F4 reaches EditingKey, which has its own use for it.
            if (!isReadOnly() && CanDuplicateField(field))
                break;
            TypingKey();
            return false;
        case Qt::Key_F5:
            if (IsOldInterface()) {
                ShowPopupAt(mapToGlobal(rect().bottomLeft()));
            } else if (ds) {
                ReportedCall([&] {
                    ds->Cancel();
                    ds->Refresh();
                });
            }
            return false;
        case Qt::Key_F8:
            if (mods & Qt::AltModifier)
                return true;  // the keyboard layouts are the desktop's own
            if (shift) {
                ReportedCall([&] { m_markedRows->UnmarkAll(); });
            } else if (ds) {
                ReportedCall([&] {
                    // The mark goes on the current row, so it must be toggled before Next moves
                    // away. Repeated presses mark consecutive rows.
                    m_markedRows->ToggleMark();
                    ds->Next();
                });
            }
            TypingKey();
            return false;
        default:
            break;
    }
    if (CommonRecordKey(key, mods))
        return true;
    // Backspace is named separately because its text is a control character and fails the
    // printable test. Keys that produce no text, such as a lone Shift, leave the frame on.
    if (key == Qt::Key_Backspace || (!e->text().isEmpty() && e->text().at(0).isPrint())) {
        TypingKey();
    }
    return false;
}

// Keys for the editing state, after the frame has been dropped. Anything not listed returns false
// and is handled by QLineEdit as normal typing.
bool TFDBEdit::EditingKey(QKeyEvent* e)
{
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    TDataSet* ds = DataSet();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            SetFrame(true);
            if (ctrl) {
                FlushDataSetReported(ds);
                return true;
            }
            QWidget* next = FindNextFocusControl(this, fmNext);
            if (next == this) {
                next = FindNextFocusControl(this, fmFirst);
                DoKeyEnterPress(next);
                // The text is written before the data set moves, so it lands in the right record.
                // If the write fails, the focus and the record stay put for the user to correct
                // it.
                if (m_modified && !ReportedCall([&] { m_link.UpdateRecord(); }))
                    return true;
                if (ds && ds->Active())
                    ReportedCall([&] { ds->Next(); });
            } else {
                // No write is needed here: leaving the control runs focusOutEvent, which writes
                // modified text.
                DoKeyEnterPress(next);
            }
            if (next)
                next->setFocus(Qt::TabFocusReason);
            return true;
        }
        case Qt::Key_Escape:
            // Only ends the editing state; the typed text and m_modified remain. A second Escape
            // reaches FramedKey, which cancels the record.
            SetFrame(true);
            return true;
        case Qt::Key_Insert:
            if (ds) {
                QWidget* first = FocusControl(this, fmFirst);
                if (NewRecord(ds, ctrl)) {
                    if (TDataControl* dc = DataControlOf(first))
                        dc->DoDefaultDBValue(dc->DataControlField());
                }
            }
            return true;
        case Qt::Key_F4:
            // Changes the character before the caret to its next variant. With the caret at 3 in a
            // three-letter text, the character at index 2 is replaced. At position 0, or with a
            // selection, nothing happens.
            if (!hasSelectedText() && cursorPosition() > 0) {
                const int pos = cursorPosition();
                QString t = text();
                const QChar next = NextAccentVariant(t.at(pos - 1));
                if (next != t.at(pos - 1)) {
                    t[pos - 1] = next;
                    setText(t);
                    // setText moves the caret to the end, so it is put back where it was; pressing
                    // F4 again then continues with the same character.
                    setCursorPosition(pos);
                    // Emitted by hand so that the handler set in the constructor puts the record
                    // into edit and marks the text as modified.
                    emit textEdited(t);
                }
            }
            return true;
        case Qt::Key_F9:
            // Pending text must reach the field before the data set is flushed, and a failed write
            // stops the flush.
            if (m_modified && !ReportedCall([&] { m_link.UpdateRecord(); }))
                return true;
            FlushDataSetReported(ds);
            return true;
        default:
            return false;
    }
}

void TFDBEdit::keyPressEvent(QKeyEvent* e)
{
    // The state is read once, before the handler runs. A framed key may drop the frame and return
    // false, and QLineEdit then receives that same key as the first one of the edit.
    const bool handled = m_frame ? FramedKey(e) : EditingKey(e);
    if (handled)
        return;
    if (m_frame && e->key() == Qt::Key_Space)
        return;
    TField* f = Field();
    // Either decimal key works whatever the locale: where the decimal point is a comma, typing
    // 12.5 gives 12,5. Other field types get the character unchanged.
    if (IsFloatField(f) && (e->text() == QStringLiteral(",") || e->text() == QStringLiteral("."))) {
        QKeyEvent replaced(e->type(), e->key(), e->modifiers(), QString(QLocale().decimalPoint()));
        QLineEdit::keyPressEvent(&replaced);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TFDBCheckBox

TFDBCheckBox::TFDBCheckBox(QWidget* parent) : QCheckBox(parent), TFDBFieldControl(this, [this] { Reload(); })
{
    // Runs for every change of state, whether from a click or from setChecked in the key handler,
    // so both write the field here. Reload raises m_loading to keep its own changes out.
    connect(this, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_loading)
            return;
        m_clicked = true;
        TField* f = Field();
        TDataSet* ds = DataSet();
        if (!f || !ds)
            return;
        if (!ReportedCall([&] {
                // Only a browsing record needs Edit; one already in edit or insert takes the value
                // directly.
                if (ds->State() == TDataSetState::dsBrowse)
                    ds->Edit();
                f->SetAsBoolean(checked);
            })) {
            Reload();
        }
    });
}

void TFDBCheckBox::Reload()
{
    m_loading = true;
    TField* f = Field();
    // A null field shows as unchecked, just like false.
    setChecked(f && !f->IsNull() && f->AsBoolean());
    // The flag records that the box was disabled here for lack of a field. A box disabled by other
    // code is therefore not enabled when a field appears.
    if (!f && isEnabled()) {
        setEnabled(false);
        m_disabledWithoutField = true;
    } else if (f && m_disabledWithoutField) {
        setEnabled(true);
        m_disabledWithoutField = false;
    }
    m_loading = false;
}

void TFDBCheckBox::focusInEvent(QFocusEvent* e)
{
    QCheckBox::focusInEvent(e);
    m_markedRows->BindMarkedRows();
    // Kept for Escape, which returns the box to the state it had when the focus arrived.
    m_entryState = isChecked();
    m_clicked = false;
    TField* f = Field();
    // The default is offered only for an empty field of a new record, so entering the box does not
    // alter existing data.
    if (f && f->IsNull() && DataSource() && DataSource()->State() == TDataSetState::dsInsert)
        DoDefaultDBValue(f);
}

void TFDBCheckBox::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    TDataSet* ds = DataSet();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ctrl) {
                FlushDataSetReported(ds);
                PostDataControlEnter(this);
            } else {
                EnterMove(nullptr);
            }
            return;
        case Qt::Key_Escape:
            if (m_clicked) {
                // Back to the state at entry without counting as a click.
                const bool entry = m_entryState;
                if (isChecked() != entry)
                    setChecked(entry);
                // Must follow setChecked: that call emits toggled, whose handler writes the old
                // state back to the field and sets m_clicked again.
                m_clicked = false;
                QCheckBox::keyPressEvent(e);
                return;
            }
            if (ds && !IsBrowsing(ds)) {
                ReportedCall([&] { ds->Cancel(); });
                return;
            }
            QCheckBox::keyPressEvent(e);
            return;
        case Qt::Key_Insert:
            if (!ds)
                return;
            if (ctrl) {
                QWidget* first = FocusControl(this, fmFirst);
                if (NewRecord(ds, true)) {
                    if (TDataControl* dc = DataControlOf(first))
                        dc->DoDefaultDBValue(dc->DataControlField());
                }
            } else {
                NewRecord(ds, false);
            }
            return;
        case Qt::Key_A:
        case Qt::Key_T:
            // Letters with Ctrl are left to CommonRecordKey. Without Ctrl, setChecked writes
            // through the toggled handler; if the box is already checked, no signal comes and the
            // record is not put into edit.
            if (ctrl)
                break;
            setChecked(true);
            return;
        case Qt::Key_Delete:
        case Qt::Key_Y:
            if (ctrl)
                break;
            setChecked(true);
            return;
        case Qt::Key_Plus:
            // Only the keypad sign answers the box; the one on the main keyboard goes on to the
            // common handling.
            if (!keypad)
                break;
            setChecked(true);
            return;
        case Qt::Key_N:
        case Qt::Key_F:
            if (ctrl)
                break;
            setChecked(false);
            return;
        case Qt::Key_Minus:
            if (!keypad)
                break;
            setChecked(false);
            return;
        case Qt::Key_F2:
        case Qt::Key_F5:
        case Qt::Key_F8:
            QCheckBox::keyPressEvent(e);
            return;
        default:
            break;
    }
    if (CommonRecordKey(key, mods))
        return;
    QCheckBox::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TFDBRadioGroup

TFDBRadioGroup::TFDBRadioGroup(QWidget* parent) : QGroupBox(parent), TFDBFieldControl(this, [this] { Reload(); })
{
    setFocusPolicy(Qt::StrongFocus);
    // The layout belongs to the group box, and SetItems reaches it through layout().
    new QVBoxLayout(this);
}

void TFDBRadioGroup::SetItems(const QStringList& items)
{
    // Deleting a button also takes it out of its parent and the layout, so only the list of
    // pointers is left to clear.
    for (QRadioButton* b : m_buttons)
        delete b;
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // The buttons take the focus by click but not by Tab, so the group is a single tab stop
        // and focusInEvent picks the button.
        b->setFocusPolicy(Qt::ClickFocus);
        b->installEventFilter(this);
        layout()->addWidget(b);
        m_buttons.push_back(b);
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of choice toggles two buttons, one off and one on. Only the one switched on
            // writes its value, so the field is set once.
            if (m_loading || !on)
                return;
            TField* f = Field();
            TDataSet* ds = DataSet();
            if (!f || !ds)
                return;
            if (ReportedCall([&] {
                    if (ds->State() == TDataSetState::dsBrowse)
                        ds->Edit();
                    f->SetAsString(ItemValue(i));
                })) {
                m_changed = true;
            } else {
                Reload();
            }
        });
    }
    // The new buttons start unchecked, so the field's value has to be shown on them.
    Reload();
}

// Stored values are paired with the items by position, and items without one use their caption.
// With 2 values and 3 items, index 2 gives the third caption. The index must not be negative.
QString TFDBRadioGroup::ItemValue(int index) const
{
    return index < m_values.size() ? m_values[index] : m_items.value(index);
}

// Gives -1 when no button is checked, which Button() turns into a null pointer.
int TFDBRadioGroup::ItemIndex() const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->isChecked())
            return static_cast<int>(i);
    }
    return -1;
}

QRadioButton* TFDBRadioGroup::Button(int index) const
{
    return index >= 0 && index < static_cast<int>(m_buttons.size()) ? m_buttons[index] : nullptr;
}

void TFDBRadioGroup::Reload()
{
    m_loading = true;
    TField* f = Field();
    const QString value = f ? f->AsString() : QString();
    int index = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        // A null field, or a value that matches no item, leaves every button unchecked. If two
        // items share a value, the later one is chosen.
        if (f && !f->IsNull() && ItemValue(i) == value)
            index = i;
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted while the state is set. Without this, a choice could not be cleared for a null
        // field.
        m_buttons[i]->setAutoExclusive(false);
        m_buttons[i]->setChecked(static_cast<int>(i) == index);
        m_buttons[i]->setAutoExclusive(true);
    }
    m_loading = false;
}

void TFDBRadioGroup::focusInEvent(QFocusEvent* e)
{
    QGroupBox::focusInEvent(e);
    m_markedRows->BindMarkedRows();
    m_changed = false;
    TField* f = Field();
    if (f && f->IsNull() && DataSource() && DataSource()->State() == TDataSetState::dsInsert)
        DoDefaultDBValue(f);
    // The focus goes on to the checked button, or to the first one if none is checked. An empty
    // group keeps the focus itself.
    QRadioButton* b = Button(ItemIndex());
    if (!b)
        b = Button(0);
    if (b)
        b->setFocus(e->reason());
}

bool TFDBRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    // The focused button, not the group, receives the keys, so they are caught here before the
    // button's own arrow handling. True from GroupKey stops the event; false lets the button have
    // it.
    if (event->type() == QEvent::KeyPress && qobject_cast<QRadioButton*>(watched)) {
        return GroupKey(static_cast<QKeyEvent*>(event));
    }
    return QGroupBox::eventFilter(watched, event);
}

bool TFDBRadioGroup::GroupKey(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    TDataSet* ds = DataSet();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EnterMove(nullptr);
            return true;
        case Qt::Key_Escape:
            if (m_changed) {
                Reload();
                m_changed = false;
                if (QRadioButton* b = Button(ItemIndex()))
                    b->setFocus();
                return true;
            }
            if (ds && !IsBrowsing(ds)) {
                ReportedCall([&] { ds->Cancel(); });
                if (QRadioButton* b = Button(ItemIndex()))
                    b->setFocus();
                return true;
            }
            return false;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // With Ctrl, CommonRecordKey goes to the first or last record.
            if (ctrl)
                break;
            // A visible grid over the same data set handles the page key itself. Without one, the
            // move is a single record.
            if (TFDBGrid* grid = FindGridForDataSource(window(), DataSource())) {
                grid->HandleKey(key, Qt::NoModifier);
                return true;
            }
            MoveBy(key == Qt::Key_PageUp ? -1 : 1);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (ctrl)
                return false;
            // Up and Down change the record and not the selected button, so moving through the
            // data does not alter the field.
            if (ds)
                MoveBy(key == Qt::Key_Up ? -1 : 1);
            return true;
        case Qt::Key_Insert:
        case Qt::Key_F2:
        case Qt::Key_F5:
        case Qt::Key_F8:
            return false;
        default:
            break;
    }
    return CommonRecordKey(key, mods);
}

// ---------------------------------------------------------------------------
// TFScrollBox

TFScrollBox::TFScrollBox(QWidget* parent) : QScrollArea(parent) {}

void TFScrollBox::SetFullRepaint(bool value)
{
    m_fullRepaint = value;
    // Without a full repaint, a resize repaints only the uncovered part.
    viewport()->setAttribute(Qt::WA_StaticContents, !value);
    // The attribute affects only later resizes, so one repaint is requested now to bring the whole
    // view up to date.
    viewport()->update();
}

}  // namespace pelorn
