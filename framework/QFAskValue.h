#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;

namespace pelorn {
class TFEdit;
}

namespace pelorn::shell {

// The button kinds of the run-time dialogs, numbered from 0 (Yes) to 10
// (Help). Each closes the dialog with its modal result (TDlgButtonResult);
// Help's result 0 leaves the dialog open.
enum class TDlgButton { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };
using TDlgButtons = QList<TDlgButton>;

QString TDlgButtonCaption(TDlgButton kind);
int TDlgButtonResult(TDlgButton kind);

// A dialog built at run time from labelled edits and standard buttons. It
// names what it creates "ed" + n, "la" + n and "bt" + n with one running
// number from 0.
class TfmAbsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbsDialog(QWidget* parent = nullptr);
    QString NextName(const QString& prefix);

private:
    int m_nameNumber = 0;
};

// The dialog of the AskValue functions.
class TfmAskValue : public TfmAbsDialog {
    Q_OBJECT
public:
    enum class TEditKind { Integer, Text, Date };
    explicit TfmAskValue(QWidget* parent = nullptr);

    // An edit on the current line with its label, vertically centred on it.
    TFEdit* AddLabeledEdit(const QString& label, TEditKind kind);
    // Labels right-justified at the widest label + 9, edits from + 17.
    void AlignLabels();
    // The buttons one row 15 pixels below the lowest edit, read from left to
    // right: Yes, No, OK, Ignore, Cancel, Retry, Abort, All, NoToAll,
    // YesToAll, Help (only the kinds given).
    void AddButtons(const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton);
    // Sizes the client area around the controls (+ ExtraWidth), places the
    // window at X, Y (-1 centres over the main window in that direction) and
    // focuses FocusEdit.
    void FinishLayout(TFEdit* focusEdit, int x, int y, int extraWidth);

    QPushButton* Button(TDlgButton kind) const;
    const QList<TFEdit*>& Edits() const { return m_edits; }

    // Esc and the close box end with the cancel button's result (IDCANCEL
    // without a cancel button).
    void reject() override;

private:
    int m_line = 15;
    QList<QLabel*> m_labels;
    QList<TFEdit*> m_edits;
    QList<QPair<TDlgButton, QPushButton*>> m_buttons;
    int m_cancelResult = 2;
};

// Each answers the modal result (see TDlgButtonResult).
// Value is replaced by the edit's value whenever its text is a valid integer.
int AskValueInt(const QString& caption, const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton,
                const QString& label, int& value, int x = -1, int y = -1);
// Value is always replaced by the edit's text (callers act on the result).
int AskValueStr(const QString& caption, const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton,
                const QString& label, QString& value, int x = -1, int y = -1, int extraWidth = 0);
// Value is replaced whenever the edit holds a valid date.
int AskValueDate(const QString& caption, const TDlgButtons& buttons, TDlgButton defaultButton, TDlgButton cancelButton,
                 const QString& label, QDate& value, int x = -1, int y = -1);
int AskValueDatePair(const QString& caption, const TDlgButtons& buttons, TDlgButton defaultButton,
                     TDlgButton cancelButton, const QString& label1, QDate& value1, const QString& label2,
                     QDate& value2, int x = -1, int y = -1);

}  // namespace pelorn::shell
