/*
 * Moves the focus between the controls of a form, finds the data behind a control, and runs calls
 * whose errors must end in a message. FocusControl asks FindNextFocusControl, which turns a mode
 * into a step through Qt's focus chain or a search by screen position; both accept a control only
 * if Eligible does. When a form has fields marked as tab stops, those marks decide which data
 * controls take part. The control list and the tab rules are worked out afresh for each move, so
 * nothing has to be refreshed when a form changes.
 */
#include "foundation/forms/FSysUtils.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FFieldsInfoLink.h"

#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

#include <QApplication>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <climits>
#include <vector>

namespace pelorn {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

void PostDataControlEnter(QWidget* control)
{
    if (!control)
        return;
    // Posted, not sent, so the window handles it after the current key press is done. The event
    // queue owns the event and deletes it.
    QCoreApplication::postEvent(control->window(), new TDataControlEnterEvent(control));
}

TDataControl* DataControlOf(QWidget* control)
{
    // The window itself is still tested, but the walk does not go on to its parent. An inner
    // widget, such as a grid's cell editor, thus leads to its data control.
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (auto* dc = dynamic_cast<TDataControl*>(w))
            return dc;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

namespace {

// The window's controls in tab order (Qt's focus chain), the window itself left out.
std::vector<QWidget*> TabOrderList(QWidget* form)
{
    std::vector<QWidget*> list;
    if (!form)
        return list;
    QWidget* w = form->nextInFocusChain();
    while (w && w != form) {
        // The chain is a ring, so the loop ends on coming back to form. Hidden and disabled
        // widgets are listed too; Eligible sorts them out.
        if (form->isAncestorOf(w))
            list.push_back(w);
        w = w->nextInFocusChain();
    }
    return list;
}

bool CanReceiveFocus(QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0; }

bool IsExcludedKind(QWidget* w)
{
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))
        return true;
    if (qobject_cast<QTreeView*>(w) || dynamic_cast<TFDBGrid*>(w))
        return true;
    // Children of a data control (radio buttons of a group, the grid's
    // cell editor) are reached through their control.
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (dynamic_cast<TDataControl*>(p))
            return true;
    }
    return false;
}

// The field information of the tab-order fields when they are in effect for Control.
TFFieldsInfo* TabFieldsInfo(QWidget* control)
{
    auto* dc = dynamic_cast<TDataControl*>(control);
    if (!dc || dynamic_cast<TFDBGrid*>(control))
        return nullptr;
    TFFieldsInfo* fi = dc->DataControlFieldsInfo();
    if (!fi || fi::TabulatorCount(fi) == 0)
        return nullptr;
    // Marks that no control on the form carries are ignored. Otherwise all its data controls would
    // be refused and the focus could not move between them.
    return FormHasTabField(control->window(), fi) ? fi : nullptr;
}

bool Eligible(QWidget* w, TFFieldsInfo* tabInfo)
{
    if (!CanReceiveFocus(w) || IsExcludedKind(w))
        return false;
    return IsTabCandidate(w, tabInfo);
}

}  // namespace

bool IsTabCandidate(QWidget* control, TFFieldsInfo* fieldsInfo)
{
    if (!control)
        return false;
    if (fieldsInfo) {
        // The field's mark alone decides here, and a data control without a field is refused.
        // Other controls fall back to their focus policy.
        if (auto* dc = dynamic_cast<TDataControl*>(control)) {
            TField* f = dc->DataControlField();
            return f && fi::IsTabulator(fieldsInfo, f->FieldName());
        }
    }
    return (control->focusPolicy() & Qt::TabFocus) != 0;
}

bool FormHasTabField(QWidget* form, TFFieldsInfo* fieldsInfo)
{
    if (!form || !fieldsInfo)
        return false;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        auto* dc = dynamic_cast<TDataControl*>(w);
        if (!dc || dynamic_cast<TFDBGrid*>(w))
            continue;
        TField* f = dc->DataControlField();
        if (f && fi::IsTabulator(fieldsInfo, f->FieldName()))
            return true;
    }
    return false;
}

QWidget* FindTabOrderControl(QWidget* control, QWidget* form, bool forward)
{
    const std::vector<QWidget*> list = TabOrderList(form);
    if (list.empty())
        return nullptr;
    const int last = static_cast<int>(list.size()) - 1;
    TFFieldsInfo* tabInfo = TabFieldsInfo(control);
    int start = -1;
    for (int i = 0; i <= last; ++i) {
        if (list[i] == control)
            start = i;
    }
    const bool given = start >= 0;
    // Starting at the far end makes the first step wrap: searching forward through five controls,
    // start is 4, so 0 is tried first and 4 last. From a control in the list there is no wrap, and
    // the search ends with null at the edge.
    if (!given)
        start = forward ? last : 0;
    int i = start;
    for (;;) {
        if (forward) {
            if (i == last) {
                if (given)
                    return nullptr;
                i = 0;
            } else {
                ++i;
            }
        } else {
            if (i == 0) {
                if (given)
                    return nullptr;
                i = last;
            } else {
                --i;
            }
        }
        if (Eligible(list[i], tabInfo))
            return list[i];
        if (i == start)
            return nullptr;
    }
}

QWidget* FindVerticalNeighbour(QWidget* control, QWidget* form, bool up)
{
    if (!control)
        return nullptr;
    TFFieldsInfo* tabInfo = TabFieldsInfo(control);
    // Global coordinates make controls with different parents comparable.
    const QPoint cp = control->mapToGlobal(QPoint(0, 0));
    const int cl = cp.x(), ct = cp.y(), cw = control->width(), ch = control->height();
    QWidget* best = nullptr;
    int bestGap = INT_MAX, bestLeft = INT_MAX;
    for (QWidget* c : TabOrderList(form)) {
        if (c == control)
            continue;
        const QPoint p = c->mapToGlobal(QPoint(0, 0));
        // A candidate must share more than one pixel of width. The gap has 4 pixels of slack:
        // below a control at top 100 with height 21, one at 121 has 121 - 117 = 4, while one in
        // the same row has 100 - 117 = -17 and is skipped.
        const int overlap = std::min(p.x() + c->width(), cl + cw) - std::max(p.x(), cl);
        const int gap = up ? ct - (p.y() + c->height() - 4) : p.y() - (ct + ch - 4);
        if (overlap <= 1 || gap <= 0 || !Eligible(c, tabInfo))
            continue;
        if (gap < bestGap || (gap == bestGap && p.x() < bestLeft)) {
            best = c;
            bestGap = gap;
            bestLeft = p.x();
        }
    }
    return best;
}

QWidget* FindNextFocusControl(QWidget* control, int mode)
{
    if (!control)
        return control;
    QWidget* form = control->window();
    QWidget* found = nullptr;
    switch (mode & 0x7F) {
        case fmFirst:
            found = FindTabOrderControl(nullptr, form, true);
            break;
        case fmLast:
            found = FindTabOrderControl(nullptr, form, false);
            break;
        case fmNext:
            found = FindTabOrderControl(control, form, true);
            break;
        case fmPrevious:
            found = FindTabOrderControl(control, form, false);
            break;
        case fmAbove:
            found = FindVerticalNeighbour(control, form, true);
            break;
        case fmBelow:
            found = FindVerticalNeighbour(control, form, false);
            break;
        default:
            return control;
    }
    // Falling back to the control itself means that a non-null argument never gives null.
    return found ? found : control;
}

QWidget* FocusControl(QWidget* control, int mode)
{
    QWidget* next = FindNextFocusControl(control, mode);
    // The tab reason keeps TFEdit from taking the move for a mouse click.
    if (next)
        next->setFocus(Qt::TabFocusReason);
    return next;
}

void SetControlsEnabled(QWidget* parent, bool enabled)
{
    if (!parent)
        return;
    // Reaches children at all depths, but not parent itself. Enabling also switches on controls
    // that had been disabled one by one.
    for (QWidget* w : parent->findChildren<QWidget*>())
        w->setEnabled(enabled);
}

void GetControlDataInfo(QWidget* control, TInterfaceToMarkedRows*& markedRows, TFFieldsInfo*& fieldsInfo,
                        TField*& field)
{
    // Cleared first, so the caller gets null and not old values when no data control is found.
    markedRows = nullptr;
    fieldsInfo = nullptr;
    field = nullptr;
    TDataControl* dc = DataControlOf(control);
    if (!dc)
        return;
    markedRows = dc->DataControlMarkedRows();
    fieldsInfo = dc->DataControlFieldsInfo();
    field = dc->DataControlField();
}

void GetActiveControlDataInfo(TInterfaceToMarkedRows*& markedRows, TFFieldsInfo*& fieldsInfo, TField*& field)
{
    GetControlDataInfo(QApplication::focusWidget(), markedRows, fieldsInfo, field);
}

void DiscardPendingMessage(QObject* receiver, QEvent::Type type)
{
    // Events from PostDataControlEnter are queued for the window, so the window has to be the
    // receiver here to remove them.
    QCoreApplication::removePostedEvents(receiver, type);
}

void SetUniqueComponentName(QObject* object, const QString& baseName)
{
    if (!object)
        return;
    auto taken = [object](const QString& name) {
        QObject* parent = object->parent();
        if (!parent)
            return false;
        for (QObject* sibling : parent->children()) {
            if (sibling != object && sibling->objectName() == name)
                return true;
        }
        return false;
    };
    QString name = baseName;
    // With "Edit" and "Edit2" taken by siblings, the object becomes "Edit3". Names are unique only
    // under the same parent.
    for (int n = 2; taken(name); ++n)
        name = baseName + QString::number(n);
    object->setObjectName(name);
}

bool GridHasColumnForField(TField* field, TFDBGrid* grid)
{
    if (!field || !grid)
        return false;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        if (grid->ColumnField(c) == field)
            return true;
    }
    return false;
}

int RichEditAppendLine(QTextEdit* edit, const QString& text)
{
    if (!edit)
        return 0;
    // An empty document still counts one block, so the new line's index is 0 there and 2 after two
    // lines.
    const int before = edit->document()->blockCount() - (edit->document()->isEmpty() ? 1 : 0);
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    if (!edit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    return before;
}

void RichEditSetText(QTextEdit* edit, const QString& text)
{
    if (!edit)
        return;
    // Qt guesses from the text, so plain text that looks like markup is read as HTML.
    // RichEditGetText returns HTML in either case.
    if (Qt::mightBeRichText(text))
        edit->setHtml(text);
    else
        edit->setPlainText(text);
}

QString RichEditGetText(QTextEdit* edit) { return edit ? edit->toHtml() : QString(); }

bool ReportedCall(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const dataset::EAbort&) {
        // A silent cancel: the caller gets false, but no message is shown. The general handler
        // below would report it, so this one has to come first.
        return false;
    } catch (...) {
        const QString message = dataset::CurrentExceptionMessage();
        MsgBoxError(QString(), message);
        return false;
    }
}

bool FlushDataSetReported(TDataSet* dataSet)
{
    if (!dataSet || !dataSet->Active())
        return true;
    const TDataSetState s = dataSet->State();
    // Only an edit or insert has something to post. Otherwise the answer is true, so false means
    // that Post threw.
    if (s != TDataSetState::dsEdit && s != TDataSetState::dsInsert)
        return true;
    return ReportedCall([&] { dataSet->Post(); });
}

}  // namespace pelorn
