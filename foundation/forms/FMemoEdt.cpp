/*
 * Shows a memo text in a frameless dialog and turns Escape or a right click into acceptance
 * through an event filter on the text edit. Load comes first and sets the text, the caret and the
 * modified flag; after the dialog closes, GetText and Modified give the outcome.
 */
#include "foundation/forms/FMemoEdt.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pelorn {

TMemoEdit::TMemoEdit(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MemoEdit"));
    setSizeGripEnabled(true);
    resize(213, 119);
    setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_richEdit1 = new QTextEdit(this);
    m_richEdit1->setObjectName(QStringLiteral("RichEdit1"));
    m_richEdit1->setAcceptRichText(false);
    m_richEdit1->setFrameShape(QFrame::NoFrame);
    m_richEdit1->setLineWrapMode(QTextEdit::NoWrap);
    m_richEdit1->setTabChangesFocus(false);
    m_richEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_richEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Two filters are needed: key presses arrive at the edit itself, mouse presses at its
    // viewport.
    m_richEdit1->installEventFilter(this);
    m_richEdit1->viewport()->installEventFilter(this);
    layout->addWidget(m_richEdit1);
}

void TMemoEdit::Load(const QString& text, const QString& shownText, bool caretAtStart, bool selectAll)
{
    m_richEdit1->clear();
    m_restoreText = text;
    const bool shown = !shownText.isEmpty();
    m_richEdit1->setPlainText(shown ? shownText : text);
    QTextCursor c = m_richEdit1->textCursor();
    c.movePosition(caretAtStart ? QTextCursor::Start : QTextCursor::End);
    // Selecting all overrides caretAtStart: the anchor stays at the start and the caret ends up at
    // the end.
    if (selectAll) {
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    // textCursor() returned a copy, so the moves above take effect only here.
    m_richEdit1->setTextCursor(c);
    // Comes after the text is set, so the flag reflects shownText and not the loading.
    m_richEdit1->document()->setModified(shown);
    m_richEdit1->setFocus();
}

QString TMemoEdit::GetText() const { return m_richEdit1->toPlainText(); }

bool TMemoEdit::Modified() const { return m_richEdit1->document()->isModified(); }

bool TMemoEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_richEdit1 && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Caught here because QDialog itself would answer Escape by rejecting, which would drop
        // the text.
        if (ke->key() == Qt::Key_Escape) {
            accept();
            return true;
        }
        if (ke->key() == Qt::Key_U && (ke->modifiers() & Qt::ControlModifier)) {
            m_richEdit1->clear();
            // Goes back to the text given to Load, even when shownText was displayed in its place.
            m_richEdit1->setPlainText(m_restoreText);
            return true;
        }
    }
    if (watched == m_richEdit1->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace pelorn
