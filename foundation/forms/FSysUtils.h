#pragma once

#include <QEvent>
#include <QString>

#include <functional>

class QObject;
class QPoint;
class QTextEdit;
class QWidget;

namespace pelorn::dataset {
class TDataSet;
class TDataSource;
class TField;
}  // namespace pelorn::dataset

// Focus navigation of the keyboard-driven entry style and the small
// routines the data controls and windows share: which control gets the focus
// on Enter and the arrow keys, the data behind the focused control, enabling
// a panel, unique object names and protocol texts.

namespace pelorn {

class TFFieldsInfo;
class TFDBGrid;
class TInterfaceToMarkedRows;

// What every data-aware control (grid, edit, check box, radio group) tells
// the navigation and the popup menu about itself.
class TDataControl {
public:
    virtual ~TDataControl() = default;
    // The field the control shows (the grid: the field of its selected column).
    virtual dataset::TField* DataControlField() const = 0;
    virtual TFFieldsInfo* DataControlFieldsInfo() const = 0;
    virtual TInterfaceToMarkedRows* DataControlMarkedRows() = 0;
    virtual dataset::TDataSource* DataControlSource() const = 0;
    // Fills the default value of Field (the control's OnDefaultDBValue).
    virtual void DoDefaultDBValue(dataset::TField* field) = 0;
};

// Sent (posted) to a control's window when Enter was handled by a data
// control; the data windows react to it. Control is the sender.
class TDataControlEnterEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);
    explicit TDataControlEnterEvent(QWidget* control) : QEvent(kType), m_control(control) {}
    QWidget* Control() const { return m_control; }

private:
    QWidget* m_control;  // not owned
};
// Posts the event to the top-level window of Control.
void PostDataControlEnter(QWidget* control);

// Modes of FindNextFocusControl (only the lower 7 bits of a mode count).
enum TFocusMode : int { fmFirst = 0, fmLast = 1, fmNext = 2, fmPrevious = 3, fmAbove = 4, fmBelow = 5 };

// The control that should receive the focus from Control: first, last,
// next or previous in the window's tab order (never wrapping around the
// ends for next and previous), or the nearest control above or below. The
// search moves among the tab-order fields of the field information when
// they are in effect. Control itself when nothing fits or the mode is unknown.
QWidget* FindNextFocusControl(QWidget* control, int mode);
// Gives the focus to FindNextFocusControl(Control, Mode) and returns it.
QWidget* FocusControl(QWidget* control, int mode);
QWidget* FindTabOrderControl(QWidget* control, QWidget* form, bool forward);
QWidget* FindVerticalNeighbour(QWidget* control, QWidget* form, bool up);
bool IsTabCandidate(QWidget* control, TFFieldsInfo* fieldsInfo);
// Some data control of the window is bound to a tab-order field of FieldsInfo.
bool FormHasTabField(QWidget* form, TFFieldsInfo* fieldsInfo);

// Enables or disables every descendant of Parent (not Parent itself).
void SetControlsEnabled(QWidget* parent, bool enabled);

// The marked-rows adapter, field information and field of a control; for a
// child of a data control (a radio button, the grid's cell editor or check
// box) those of that control. All null for anything else.
void GetControlDataInfo(QWidget* control, TInterfaceToMarkedRows*& markedRows, TFFieldsInfo*& fieldsInfo,
                        dataset::TField*& field);
void GetActiveControlDataInfo(TInterfaceToMarkedRows*& markedRows, TFFieldsInfo*& fieldsInfo, dataset::TField*& field);
// The data control a widget belongs to (itself or an ancestor), or null.
TDataControl* DataControlOf(QWidget* control);

// Removes the pending posted events of a kind for a receiver.
void DiscardPendingMessage(QObject* receiver, QEvent::Type type);

// Names Object BaseName, or BaseName2, BaseName3 … when a sibling already
// carries the name.
void SetUniqueComponentName(QObject* object, const QString& baseName);

bool GridHasColumnForField(dataset::TField* field, TFDBGrid* grid);

// Protocol windows: appends Text as a new line and returns the number of
// lines before it; sets and reads the whole text (rich text interpreted).
int RichEditAppendLine(QTextEdit* edit, const QString& text);
void RichEditSetText(QTextEdit* edit, const QString& text);
QString RichEditGetText(QTextEdit* edit);

// Runs Fn; a failure is shown in an error box (a silent abort shows
// nothing). True when Fn ended normally. The data controls use it wherever
// a save or another record command is started from a key, so that a record
// that could not be stored never passes unnoticed.
bool ReportedCall(const std::function<void()>& fn);
// Posts a dataset that is editing or inserting. A failure is shown and the
// record stays in edit; the answer is false then. True when nothing was
// pending or the post succeeded.
bool FlushDataSetReported(dataset::TDataSet* dataSet);

}  // namespace pelorn
