/*
 * Asks for a period in a modal dialog built in code: AskPeriod fills the two pickers, runs the
 * dialog and copies the dates back only after OK.
 */
#include "framework/QFAskObdobi.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::shell {

namespace {
// Both pickers get the same fixed format, so 5 March 2024 reads 05.03.2024. The parent owns the
// new picker.
QDateEdit* NewDatePicker(QWidget* parent, const QString& name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return edit;
}
}  // namespace

TfmAskObdobi::TfmAskObdobi(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAskObdobi"));
    dtpOd = NewDatePicker(this, QStringLiteral("dtpOd"));
    dtpDo = NewDatePicker(this, QStringLiteral("dtpDo"));
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Storno"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    // The & key of a label works only through its buddy: Alt+B goes to dtpOd and Alt+D to dtpDo.
    auto* laOd = new QLabel(QStringLiteral("O&bdobí od"), this);
    laOd->setBuddy(dtpOd);
    auto* laDo = new QLabel(QStringLiteral("&do"), this);
    laDo->setBuddy(dtpDo);
    form->addRow(laOd, dtpOd);
    form->addRow(laDo, dtpDo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(208, 106);
}

bool AskPeriod(QDate& dateFrom, QDate& dateTo, const QString& caption)
{
    TfmAskObdobi dialog;
    dialog.setWindowTitle(caption);
    // QDateEdit ignores an invalid date, so a null dateFrom leaves the picker at its own start
    // value, and OK then returns that value.
    dialog.dtpOd->setDate(dateFrom);
    dialog.dtpDo->setDate(dateTo);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both dates are returned as picked, without being compared with each other.
    dateFrom = dialog.dtpOd->date();
    dateTo = dialog.dtpDo->date();
    return true;
}

}  // namespace pelorn::shell
