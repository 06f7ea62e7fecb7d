/*
 * Builds small question dialogs at run time, with absolute positions instead of Qt layouts. The
 * AskValue functions create a dialog, add labelled edits with their start values and hand over to
 * Finish, which aligns, adds buttons, sizes the window and runs it. That order matters: the
 * buttons are placed from the edits' final positions, and the window is measured around both. The
 * functions return the number of the pressed button and read the edits back whichever button it
 * was.
 */
#include "framework/QFAskValue.h"

#include "foundation/FDateUtils.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFMainLink.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace pelorn::shell {

QString TDlgButtonCaption(TDlgButton kind)
{
    switch (kind) {
        case TDlgButton::Yes:
            return QStringLiteral("&Ano");
        case TDlgButton::No:
            return QStringLiteral("&Ne");
        case TDlgButton::OK:
            return QStringLiteral("&OK");
        case TDlgButton::Cancel:
            return QStringLiteral("&Storno");
        case TDlgButton::Abort:
            return QStringLiteral("&Přerušit");
        case TDlgButton::Retry:
            return QStringLiteral("O&pakovat");
        case TDlgButton::Ignore:
            return QStringLiteral("&Ignorovat");
        case TDlgButton::All:
            return QStringLiteral("&Vše");
        case TDlgButton::NoToAll:
            return QStringLiteral("N&e všem");
        case TDlgButton::YesToAll:
            return QStringLiteral("Ano v&šem");
        case TDlgButton::Help:
            return QStringLiteral("N&ápověda");
    }
    return {};
}

// These numbers are what exec() returns to the caller. 0 marks a button that does not close the
// dialog, which is how AddButtons treats Help.
int TDlgButtonResult(TDlgButton kind)
{
    switch (kind) {
        case TDlgButton::Yes:
            return 6;
        case TDlgButton::No:
            return 7;
        case TDlgButton::OK:
            return 1;
        case TDlgButton::Cancel:
            return 2;
        case TDlgButton::Abort:
            return 3;
        case TDlgButton::Retry:
            return 4;
        case TDlgButton::Ignore:
            return 5;
        case TDlgButton::All:
            return 8;
        case TDlgButton::NoToAll:
            return 9;
        case TDlgButton::YesToAll:
            return 10;
        case TDlgButton::Help:
            return 0;
    }
    return 0;
}

TfmAbsDialog::TfmAbsDialog(QWidget* parent) : QDialog(parent) {}

// One counter serves all prefixes, so the numbers never repeat within a dialog: an edit numbered n
// is followed by its label numbered n + 1.
QString TfmAbsDialog::NextName(const QString& prefix) { return prefix + QString::number(m_nameNumber++); }

TfmAskValue::TfmAskValue(QWidget* parent) : TfmAbsDialog(parent) { setObjectName(QStringLiteral("fmAskValue")); }

// Adds one row at m_line and moves m_line below it. The x positions are provisional until
// AlignLabels. Only Date changes the edit's behaviour here; Integer and Text give the same edit,
// and AskValueInt checks the number when it reads it.
TFEdit* TfmAskValue::AddLabeledEdit(const QString& label, TEditKind kind)
{
    auto* edit = new TFEdit(this);
    edit->setObjectName(NextName(QStringLiteral("ed")));
    edit->move(0, m_line);
    edit->resize(121, edit->sizeHint().height());
    auto* la = new QLabel(label, this);
    la->setObjectName(NextName(QStringLiteral("la")));
    la->setBuddy(edit);
    la->adjustSize();
    // Centres the label on the edit: with an edit 24 high and a label 16 high it sits 4 lower than
    // the edit's top.
    la->move(0, edit->y() + (edit->height() - la->height()) / 2);
    m_line += edit->height() + 8;
    if (kind == TEditKind::Date) {
        edit->SetEditValueType(TEditValueType::evtDate);
        // Leaving the edit completes the entry: blank gives today, anything
        // else is completed against today; an entry that is no date stays
        // as typed and is not taken back.
        connect(edit, &QLineEdit::editingFinished, edit, [edit] {
            QString text = edit->text().trimmed();
            if (text.isEmpty()) {
                edit->SetAsDate(QDate::currentDate());
                return;
            }
            if (CompleteDateEntry(text, QDate::currentDate()))
                edit->setText(text);
        });
    }
    m_labels.append(la);
    m_edits.append(edit);
    return edit;
}

// Right-aligns the labels against the widest one and puts the edits behind them. With labels 40
// and 60 wide, w is 60: the labels start at 29 and 9, both end at 69, and the edits start at 77.
// Call it after the last row is added, since a later label would not be counted.
void TfmAskValue::AlignLabels()
{
    int w = 0;
    for (QLabel* la : m_labels)
        w = std::max(w, la->width());
    for (QLabel* la : m_labels)
        la->move(w + 9 - la->width(), la->y());
    for (TFEdit* ed : m_edits)
        ed->move(w + 17, ed->y());
}

void TfmAskValue::AddButtons(const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton)
{
    // Fixes the order on screen from right to left, whatever the order in buttons: Yes, No and
    // Cancel always read in that order from the left.
    static const TDlgButton kCreationOrder[] = {TDlgButton::Help,   TDlgButton::YesToAll, TDlgButton::NoToAll,
                                                TDlgButton::All,    TDlgButton::Abort,    TDlgButton::Retry,
                                                TDlgButton::Cancel, TDlgButton::Ignore,   TDlgButton::OK,
                                                TDlgButton::No,     TDlgButton::Yes};
    int bottom = 0;
    int right = 0;
    for (TFEdit* ed : m_edits) {
        // QRect::bottom() and right() name the last pixel inside, so 1 is added to get the edge.
        bottom = std::max(bottom, ed->geometry().bottom() + 1);
        right = std::max(right, ed->geometry().right() + 1);
    }
    const int top = bottom + 15;
    int edge = right;
    QWidget* previous = nullptr;
    for (TDlgButton kind : kCreationOrder) {
        if (!buttons.contains(kind))
            continue;
        auto* bt = new QPushButton(TDlgButtonCaption(kind), this);
        bt->setObjectName(NextName(QStringLiteral("bt")));
        bt->resize(75, 25);
        // The first button ends at the edits' right edge and each next one goes 83 to the left.
        // With the edge at 198 three buttons get x = 123, 40 and -43; FinishLayout corrects the
        // negative one.
        bt->move(edge - 75, top);
        edge -= 75 + 8;
        // Auto-default would let a focused button take over as the default; only defaultButton is
        // to answer Enter from an edit.
        bt->setAutoDefault(false);
        bt->setDefault(kind == defaultButton);
        const int result = TDlgButtonResult(kind);
        if (result != 0)
            connect(bt, &QPushButton::clicked, this, [this, result] { done(result); });
        // Set only when cancelButton is among the buttons; reject() then gives the same result as
        // a click on it.
        if (kind == cancelButton)
            m_cancelResult = result;
        // Created from right to left, each one first in the tab order: the
        // tab order runs from left to right.
        if (previous)
            setTabOrder(bt, previous);
        previous = bt;
        m_buttons.append({kind, bt});
    }
}

QPushButton* TfmAskValue::Button(TDlgButton kind) const
{
    for (const auto& pair : m_buttons) {
        if (pair.first == kind)
            return pair.second;
    }
    return nullptr;
}

// Needs all labels, edits and buttons in place, because the window is sized from their geometry.
// The measuring comes before anything is moved or widened, so extraWidth enters the width once.
void TfmAskValue::FinishLayout(TFEdit* focusEdit, int x, int y, int extraWidth)
{
    int right = 0;
    int bottom = 0;
    int leftmost = 0;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        right = std::max(right, child->geometry().right() + 1);
        bottom = std::max(bottom, child->geometry().bottom() + 1);
        leftmost = std::min(leftmost, child->x());
    }
    // Spans from the leftmost child to the rightmost, plus a margin of 9. With right = 198,
    // leftmost = -43 and no extra width this gives 250, and all children then move 43 to the right
    // so that none is cut off.
    const int width = right + 9 + extraWidth - leftmost;
    if (leftmost < 0) {
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->move(child->x() - leftmost, child->y());
    }
    // The edits grow by extraWidth and the buttons move by the same amount, so their right edges
    // stay in line.
    for (TFEdit* ed : m_edits)
        ed->resize(ed->width() + extraWidth, ed->height());
    for (const auto& pair : m_buttons)
        pair.second->move(pair.second->x() + extraWidth, pair.second->y());
    setFixedSize(width, bottom + 8);

    QRect area;
    // Centres over the main window when there is one, otherwise on the free area of the primary
    // screen.
    if (QWidget* main = MainFormLink() ? MainFormLink()->MainWidget() : nullptr)
        area = main->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // -1 stands for "centre" on each axis separately, so x can be given while y is still centred.
    const int left = x != -1 ? x : area.left() + (area.width() - this->width()) / 2;
    const int top = y != -1 ? y : area.top() + (area.height() - this->height()) / 2;
    move(left, top);
    if (focusEdit)
        focusEdit->setFocus();
}

// Esc and the window's close button end here. QDialog's own version would return 0 instead of the
// cancel button's number.
void TfmAskValue::reject() { done(m_cancelResult); }

namespace {

TfmAskValue* BuildDialog(const QString& caption)
{
    auto* dialog = new TfmAskValue;
    dialog->setWindowTitle(caption);
    return dialog;
}

int Finish(TfmAskValue& dialog, const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton, int x,
           int y, int extraWidth)
{
    dialog.AlignLabels();
    dialog.AddButtons(buttons, defaultButton, cancelButton);
    // value(0) gives a null pointer for an empty list, and FinishLayout then sets no focus.
    dialog.FinishLayout(dialog.Edits().value(0), x, y, extraWidth);
    return dialog.exec();
}

// Writes value only for a valid date; otherwise the caller's date stays as it was.
bool ReadDate(TFEdit* edit, QDate& value)
{
    QDate date;
    if (!TryStrToDate(edit->text().trimmed(), date) || !date.isValid())
        return false;
    value = date;
    return true;
}

}  // namespace

int AskValueInt(const QString& caption, const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton,
                const QString& label, int& value, int x, int y)
{
    std::unique_ptr<TfmAskValue> dialog(BuildDialog(caption));
    TFEdit* edit = dialog->AddLabeledEdit(label, TfmAskValue::TEditKind::Integer);
    edit->setText(QString::number(value));
    const int result = Finish(*dialog, buttons, defaultButton, cancelButton, x, y, 0);
    bool ok = false;
    // toInt() fails for empty text, for "12a" and for a number beyond the int range; value then
    // keeps what the caller passed in.
    const int number = edit->text().trimmed().toInt(&ok);
    if (ok)
        value = number;
    return result;
}

int AskValueStr(const QString& caption, const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton,
                const QString& label, QString& value, int x, int y, int extraWidth)
{
    std::unique_ptr<TfmAskValue> dialog(BuildDialog(caption));
    TFEdit* edit = dialog->AddLabeledEdit(label, TfmAskValue::TEditKind::Text);
    edit->setText(value);
    const int result = Finish(*dialog, buttons, defaultButton, cancelButton, x, y, extraWidth);
    // Taken over after the cancel button too, so the caller decides by the result whether to use
    // it.
    value = edit->text();
    return result;
}

int AskValueDate(const QString& caption, const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton,
                 const QString& label, QDate& value, int x, int y)
{
    std::unique_ptr<TfmAskValue> dialog(BuildDialog(caption));
    TFEdit* edit = dialog->AddLabeledEdit(label, TfmAskValue::TEditKind::Date);
    edit->SetAsDate(value);
    const int result = Finish(*dialog, buttons, defaultButton, cancelButton, x, y, 0);
    // The outcome of the read is not reported: an unreadable entry leaves value unchanged and the
    // result still names the pressed button.
    ReadDate(edit, value);
    return result;
}

int AskValueDatePair(const QString& caption, const TDlgButtons& buttons, TDlgButton defaultButton,
                     TDlgButton cancelButton, const QString& label1, QDate& value1, const QString& label2,
                     QDate& value2, int x, int y)
{
    std::unique_ptr<TfmAskValue> dialog(BuildDialog(caption));
    TFEdit* edit1 = dialog->AddLabeledEdit(label1, TfmAskValue::TEditKind::Date);
    edit1->SetAsDate(value1);
    TFEdit* edit2 = dialog->AddLabeledEdit(label2, TfmAskValue::TEditKind::Date);
    edit2->SetAsDate(value2);
    const int result = Finish(*dialog, buttons, defaultButton, cancelButton, x, y, 0);
    // The dates are read independently, so one can change while the other keeps its old value;
    // their order is not compared.
    ReadDate(edit1, value1);
    ReadDate(edit2, value2);
    return result;
}

}  // namespace pelorn::shell
