#include "ledger/forms/QLWindowHelpers.h"

#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "framework/QFColors.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>

namespace pelorn::ledger {

namespace {

// Keeps an edit read-only while it is locked: a data edit sets its read-only
// state from its field on every record it shows, and the lock must outlast
// those reloads. Owned by the edit.
class TEditLock : public QObject {
public:
    explicit TEditLock(QLineEdit* edit) : QObject(edit), m_edit(edit), m_focusPolicy(edit->focusPolicy())
    {
        setObjectName(QStringLiteral("EditLock"));
        edit->installEventFilter(this);
    }

    static TEditLock* Of(QLineEdit* edit)
    {
        return edit->findChild<TEditLock*>(QStringLiteral("EditLock"), Qt::FindDirectChildrenOnly);
    }

    bool Locked = false;
    Qt::FocusPolicy FocusPolicy() const { return m_focusPolicy; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit && event->type() == QEvent::ReadOnlyChange && Locked && !m_edit->isReadOnly())
            m_edit->setReadOnly(true);
        return false;
    }

private:
    QLineEdit* m_edit;  // not owned: the parent
    Qt::FocusPolicy m_focusPolicy;
};

// Whether an edit is read-only by its own nature: a data edit whose field
// or data set cannot be changed.
bool NaturallyReadOnly(QLineEdit* edit)
{
    auto* dbEdit = qobject_cast<TFDBEdit*>(edit);
    if (!dbEdit)
        return false;
    dataset::TField* field = dbEdit->Field();
    return !field || field->ReadOnly() || !dbEdit->DataSet() || !dbEdit->DataSet()->CanModify();
}

void SetEditColor(QLineEdit* edit, const QColor& color)
{
    if (auto* dbEdit = qobject_cast<TFDBEdit*>(edit)) {
        dbEdit->SetNormalColor(color);
        return;
    }
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, color);
    edit->setPalette(pal);
}

// The length of the text the user had typed when the edit was last
// completed or changed; kept by a data edit itself, by a property otherwise.
constexpr const char* kLastTextLen = "pelornLastTextLen";

int LastTextLen(QLineEdit* edit)
{
    if (auto* dbEdit = qobject_cast<TFDBEdit*>(edit))
        return dbEdit->LastTextLen();
    return edit->property(kLastTextLen).toInt();
}

void SetLastTextLen(QLineEdit* edit, int length)
{
    if (auto* dbEdit = qobject_cast<TFDBEdit*>(edit))
        dbEdit->SetLastTextLen(length);
    else
        edit->setProperty(kLastTextLen, length);
}

}  // namespace

void SetEditEditable(QLineEdit* edit, bool editable)
{
    if (!edit || edit->hasFocus())
        return;
    TEditLock* lock = TEditLock::Of(edit);
    if (!editable) {
        if (!lock)
            lock = new TEditLock(edit);
        lock->Locked = true;
        edit->setReadOnly(true);
        edit->setFocusPolicy(lock->FocusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::ClickFocus);
        SetEditColor(edit, shell::ColorToQColor(shell::clBtnFace));
        return;
    }
    if (lock) {
        lock->Locked = false;
        edit->setFocusPolicy(lock->FocusPolicy());
    }
    edit->setReadOnly(NaturallyReadOnly(edit));
    SetEditColor(edit, shell::ColorToQColor(shell::clWindow));
}

void SetFieldReadOnlyInControls(dataset::TField* field, TFDBGrid* grid, QLineEdit* edit, bool readOnly)
{
    SetEditEditable(edit, !readOnly);
    if (!grid)
        return;
    if (!field) {
        if (auto* dbEdit = qobject_cast<TFDBEdit*>(edit))
            field = dbEdit->Field();
    }
    if (field)
        grid->SetColumnReadOnly(field->FieldName(), readOnly);
}

bool TrySetFocus(QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus)
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

void AutoCompleteEditFromTexty(QLineEdit* edit)
{
    if (!edit)
        return;
    const QString typed = edit->text();
    const int lastLength = LastTextLen(edit);
    SetLastTextLen(edit, static_cast<int>(typed.size()));
    // Only the user's typing that added characters at the end is completed:
    // a deletion must be able to remove a completion.
    if (!edit->isModified() || edit->isReadOnly() || typed.size() <= lastLength || edit->hasSelectedText() ||
        edit->cursorPosition() != typed.size())
        return;
    if (!dmL || !dmL->IsFirmaOpen())
        return;
    const QString text = dmL->CompleteFromTexty(typed);
    if (text.size() <= typed.size())
        return;
    edit->setText(text);
    // setText clears the flag; the text is still the user's, not the record's.
    edit->setModified(true);
    const int shown = static_cast<int>(edit->text().size());
    if (shown > typed.size())
        edit->setSelection(static_cast<int>(typed.size()), shown - static_cast<int>(typed.size()));
}

bool AddEditTextToTexty(QLineEdit* edit)
{
    if (!edit || !dmL || !dmL->IsFirmaOpen())
        return false;
    return dmL->AddTextToTexty(edit->text());
}

}  // namespace pelorn::ledger
