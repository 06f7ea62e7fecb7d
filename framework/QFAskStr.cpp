/*
 * Asks for one line of text in a modal dialog; AskReportCopyName sets the window's texts, passes
 * the current name in and takes the edited one back only after OK.
 */
#include "framework/QFAskStr.h"

#include "foundation/forms/FStdCtrls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::shell {

TfmAskStr::TfmAskStr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAskStr"));
    laPopis = new QLabel(this);
    laPopis->setObjectName(QStringLiteral("laPopis"));
    feStr = new TFEdit(this);
    feStr->setObjectName(QStringLiteral("feStr"));
    laPopis->setBuddy(feStr);
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    // Enter in the edit presses the default button, so it accepts the dialog just as a click does.
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Storno"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laPopis);
    layout->addWidget(feStr);
    layout->addLayout(buttons);
    resize(260, 141);
}

bool AskReportCopyName(QString& name)
{
    TfmAskStr dialog;
    dialog.setWindowTitle(QStringLiteral("Vytvořit kopii sestavy"));
    dialog.laPopis->setText(QStringLiteral("Zadejte název kopie sestavy"));
    dialog.feStr->setText(name);
    // Focus set before exec() is kept until the window appears, so typing starts in the edit.
    dialog.feStr->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The text is passed on without trimming or a check for empty, so the caller has to judge the
    // name.
    name = dialog.feStr->text();
    return true;
}

}  // namespace pelorn::shell
