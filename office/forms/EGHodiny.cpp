/*
 * Asks for a start and an end time in a small dialog. The caller fills both edits with SetHours,
 * runs the dialog and reads them back with From and To. The edits keep what was typed after a
 * cancel too, so the result of exec has to decide whether the times count.
 */
#include "office/forms/EGHodiny.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace pelorn::office {

TfmGPracovniHodiny::TfmGPracovniHodiny(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGPracovniHodiny"));
    setWindowTitle(QStringLiteral("Zobrazení pracovní doby"));
    auto* form = new QFormLayout;
    edFrom = new QTimeEdit(this);
    edTo = new QTimeEdit(this);
    for (QTimeEdit* e : {edFrom, edTo})
        e->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("Počátek"), edFrom);
    form->addRow(QStringLiteral("Konec"), edTo);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Zrušit"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // The form layout was created without a parent; adding it here gives it to the dialog's
    // layout.
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// QTimeEdit ignores an invalid time, so such a value leaves the edit as it was.
void TfmGPracovniHodiny::SetHours(const QTime& from, const QTime& to)
{
    edFrom->setTime(from);
    edTo->setTime(to);
}

QTime TfmGPracovniHodiny::From() const { return edFrom->time(); }

QTime TfmGPracovniHodiny::To() const { return edTo->time(); }

}  // namespace pelorn::office
