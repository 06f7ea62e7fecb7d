#pragma once

#include <QDialog>

class QTextEdit;

// The small borderless window in which a grid edits a memo field. It has no
// button: Esc or a right click accepts the text; closing it any other way
// counts as no change.

namespace pelorn {

class TMemoEdit : public QDialog {
    Q_OBJECT
public:
    explicit TMemoEdit(QWidget* parent = nullptr);

    // Text: what Ctrl+U restores. ShownText (when not empty) is shown
    // instead of Text and counts as a change already made.
    void Load(const QString& text, const QString& shownText, bool caretAtStart, bool selectAll);
    QString GetText() const;
    bool Modified() const;
    QTextEdit* RichEdit1() const { return m_richEdit1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit* m_richEdit1;  // owned by the dialog
    QString m_restoreText;
};

}  // namespace pelorn
