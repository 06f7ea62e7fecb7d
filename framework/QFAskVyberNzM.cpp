/*
 * Asks the user to tick items in a list and gives back the ticks as 0 or 1. AskCheckedItems builds
 * the dialog on the stack, lets Setup fill the list, runs it modally and then reads CheckStates.
 * The ticks live only in the list items; CheckStates reads them from there both for the result and
 * for enabling the OK button.
 */
#include "framework/QFAskVyberNzM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::shell {

TfmVyberMzN::TfmVyberMzN(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmVyberMzN"));
    laVyberte = new QLabel(QStringLiteral("&Vyberte"), this);
    laVyberte->setObjectName(QStringLiteral("laVyberte"));
    laVyberte->setWordWrap(true);
    cklbItems = new QListWidget(this);
    cklbItems->setObjectName(QStringLiteral("cklbItems"));
    laVyberte->setBuddy(cklbItems);
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Storno"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cklbItems, &QListWidget::itemChanged, this, [this] { UpdateOkButton(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laVyberte);
    layout->addWidget(cklbItems);
    layout->addLayout(buttons);
    resize(358, 195);
}

void TfmVyberMzN::Setup(const QString& caption, const QString& prompt, const QStringList& items,
                        const QList<int>& checks, bool useListChecks, bool checkAll)
{
    setWindowTitle(caption);
    laVyberte->setText(prompt);
    setMinimumWidth(laVyberte->sizeHint().width() + 4 * laVyberte->x() + 40);
    // Building the rows changes flags and check states, which would emit itemChanged and run
    // UpdateOkButton again and again. The signals are held back here, so the button must be
    // updated by hand once the list is complete.
    const QSignalBlocker block(cklbItems);
    cklbItems->clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(items.at(i), cklbItems);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A checks list shorter than items is allowed: with checks {1, 0} and three items, the
        // third row starts unticked.
        const bool ticked = useListChecks ? (i < checks.size() && checks.at(i) != 0) : checkAll;
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    UpdateOkButton();
}

QList<int> TfmVyberMzN::CheckStates() const
{
    QList<int> states;
    for (int i = 0; i < cklbItems->count(); ++i)
        states.append(cklbItems->item(i)->checkState() == Qt::Checked ? 1 : 0);
    return states;
}

// With an empty list there is no 1 to find, so OK stays disabled and the dialog can only be
// cancelled.
void TfmVyberMzN::UpdateOkButton() { btOK->setEnabled(CheckStates().contains(1)); }

bool AskCheckedItems(const QString& caption, const QString& prompt, const QStringList& items, QList<int>& checks,
                     bool useListChecks, bool checkAll)
{
    TfmVyberMzN dialog;
    dialog.Setup(caption, prompt, items, checks, useListChecks, checkAll);
    const bool ok = dialog.exec() == QDialog::Accepted;
    checks = dialog.CheckStates();
    return ok;
}

}  // namespace pelorn::shell
