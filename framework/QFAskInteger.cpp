/*
 * Asks for one whole number in a small dialog and remembers it in the reports INI file. AskInteger
 * runs the whole course: it creates the dialog, has SetLimits load the remembered number, shows it
 * and reads the answer. The destructor does the saving, so the number is stored after a cancel as
 * well.
 */
#include "framework/QFAskInteger.h"

#include "data/QReportsIni.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FSpin.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace pelorn::shell {

namespace {
const QString kSection = QStringLiteral("fmAskInteger");
const QString kKey = QStringLiteral("seNumber");
}  // namespace

QString ReportsIniFileName() { return data::ReportsIniFileName(); }

void SetReportsIniFileName(const QString& fileName) { data::SetReportsIniFileName(fileName); }

TfmAskInteger::TfmAskInteger(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAskInteger"));
    laAsk = new QLabel(this);
    laAsk->setObjectName(QStringLiteral("laAsk"));
    laAsk->setWordWrap(true);
    seNumber = new TFSpinEdit(this);
    seNumber->setObjectName(kKey);
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btStorno = new QPushButton(QStringLiteral("&Storno"), this);
    btStorno->setObjectName(QStringLiteral("btStorno"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btStorno, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btStorno);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laAsk);
    layout->addWidget(seNumber);
    layout->addLayout(buttons);
    resize(233, 136);
}

// The spin box is still alive here, because child widgets are deleted only in the base
// destructors. No exception may leave a destructor, as that would end the program.
TfmAskInteger::~TfmAskInteger()
{
    // A settings file that cannot be written costs only the remembered
    // number; it never stops the answer from reaching the caller.
    try {
        TExIniFile ini(ReportsIniFileName());
        ini.WriteString(kSection, kKey, seNumber->text());
        ini.UpdateFile();
    } catch (...) {
    }
}

void TfmAskInteger::SetLimits(int min, int max)
{
    TExIniFile ini(ReportsIniFileName());
    const int remembered = ini.ReadInteger(kSection, kKey, 0);
    seNumber->SetValue(remembered);
    seNumber->SetMinValue(min);
    seNumber->SetMaxValue(max);
    // Set again once both limits stand, so that the remembered number is measured against the full
    // range and not against a half-changed one. On the first run it is 0.
    seNumber->SetValue(remembered);
}

bool AskInteger(int& value, int min, int max, const QString& caption, const QString& question, int left, int top)
{
    TfmAskInteger dialog;
    dialog.setWindowTitle(caption);
    dialog.laAsk->setText(question);
    dialog.SetLimits(min, max);
    // For each coordinate -1 means "leave as it is": left 200 with top -1 moves the dialog only
    // sideways.
    if (left != -1 || top != -1) {
        const QPoint at = dialog.pos();
        dialog.move(left != -1 ? left : at.x(), top != -1 ? top : at.y());
    }
    dialog.seNumber->setFocus();
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Written on cancel too, so the caller must check the returned flag before using it. The value
    // passed in is never read.
    value = dialog.seNumber->Value();
    return ok;
}

}  // namespace pelorn::shell
