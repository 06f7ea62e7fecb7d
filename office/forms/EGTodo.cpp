/*
 * Edits one to-do row in a modal dialog. NewTodoDialog runs it with empty fields, EditTodoDialog
 * loads a row through SetRow first, and both read the result with Row only after an accept. The
 * dialog keeps m_filled, a snapshot of its own fields, and reject compares the fields with it to
 * decide whether to ask before closing.
 */
#include "office/forms/EGTodo.h"

#include "foundation/FMsgBoxes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::office {

namespace {

// The date edit shows its minimum as an empty field: no due date.
const QDate kNoDate(1900, 1, 1);

}  // namespace

TfmGTodo::TfmGTodo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGTodo"));
    auto* form = new QFormLayout;
    edUkol = new QLineEdit(this);
    edUkol->setMaxLength(255);
    edDatum = new QDateEdit(this);
    edDatum->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    edDatum->setCalendarPopup(true);
    edDatum->setMinimumDate(kNoDate);
    edDatum->setSpecialValueText(QStringLiteral(" "));
    edDatum->setDate(kNoDate);
    edPopis = new QPlainTextEdit(this);
    cbDokonceno = new QCheckBox(QStringLiteral("Dokončeno"), this);
    form->addRow(QStringLiteral("Úkol"), edUkol);
    form->addRow(QStringLiteral("Dokončit do data"), edDatum);
    form->addRow(QStringLiteral("Popis"), edPopis);
    form->addRow(QString(), cbDokonceno);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmGTodo::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(380, 260);
    // Read back from the widgets, so an untouched dialog compares equal to it; SetRow replaces
    // this snapshot.
    m_filled = Row();
}

void TfmGTodo::SetRow(const data::TTodoRow& row)
{
    edUkol->setText(row.Description);
    edDatum->setDate(row.DueDate.isValid() ? row.DueDate.date() : kNoDate);
    edPopis->setPlainText(row.Detail);
    cbDokonceno->setChecked(row.Complete);
    // Taken last, once all four fields are set. It holds what the widgets made of the row, so a
    // text cut at 255 characters or a dropped time of day does not count as an entry.
    m_filled = Row();
}

data::TTodoRow TfmGTodo::Row(const data::TTodoRow& base) const
{
    data::TTodoRow row = base;
    row.Description = edUkol->text();
    const QDate due = edDatum->date();
    // The field holds a day without a time: a row due on 5.3. at 14:30 comes back due on 5.3. at
    // 0:00.
    row.DueDate = due.isValid() && due != kNoDate ? QDateTime(due, QTime(0, 0)) : QDateTime();
    row.Detail = edPopis->toPlainText();
    row.Complete = cbDokonceno->isChecked();
    return row;
}

bool TfmGTodo::Entered() const { return data::TodoChanged(m_filled, Row()); }

void TfmGTodo::reject()
{
    if (Entered() && MsgBoxQuestion(windowTitle(), QStringLiteral("Chcete zrušit vytvoření nového úkolu"),
                                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    QDialog::reject();
}

void TfmGTodo::keyPressEvent(QKeyEvent* event)
{
    // Plain Enter in the description starts a new line, so confirming from there needs Ctrl.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<data::TTodoRow> NewTodoDialog(QWidget* parent)
{
    TfmGTodo dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Nový úkol"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Row();
}

bool EditTodoDialog(QWidget* parent, data::TTodoRow& row)
{
    TfmGTodo dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Úprava úkolu"));
    dialog.SetRow(row);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The old row is the base, so values the dialog does not show are kept.
    const data::TTodoRow edited = dialog.Row(row);
    if (!data::TodoChanged(row, edited))
        return false;
    row = edited;
    return true;
}

}  // namespace pelorn::office
