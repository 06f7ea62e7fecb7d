/*
 * Asks whether to run a fill and then shows its progress in the same dialog. Fill switches the
 * widgets from question to progress and runs the callback inside the button's click handler; the
 * callback reports through StepProgress, which moves the bar and hands back the stop wish that
 * Stop recorded. m_started decides whether Stop closes the dialog or only notes the wish.
 */
#include "office/forms/EKStatus.h"

#include "foundation/FMsgBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace pelorn::office {

TfmKStatus::TfmKStatus(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmKStatus"));
    setWindowTitle(QStringLiteral("Tabulkový kalkulátor"));
    lbDotaz = new QLabel(QStringLiteral("Naplnit tabulkový kalkulátor daty z tabulky?"), this);
    lbDotaz->setObjectName(QStringLiteral("lbDotaz"));
    QFont bold = lbDotaz->font();
    bold.setBold(true);
    lbDotaz->setFont(bold);
    lbPrubeh = new QLabel(QStringLiteral("Průběh operace"), this);
    lbPrubeh->setObjectName(QStringLiteral("lbPrubeh"));
    pbPrubeh = new QProgressBar(this);
    pbPrubeh->setObjectName(QStringLiteral("pbPrubeh"));
    pbPrubeh->setRange(0, 100);
    pbPrubeh->setValue(0);
    lbPrubeh->hide();
    pbPrubeh->hide();
    btNaplnit = new QPushButton(QStringLiteral("Naplnit"), this);
    btNaplnit->setObjectName(QStringLiteral("btNaplnit"));
    btNaplnit->setDefault(true);
    btZrusit = new QPushButton(QStringLiteral("Zrušit"), this);
    btZrusit->setObjectName(QStringLiteral("btZrusit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btNaplnit);
    buttons->addWidget(btZrusit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbDotaz);
    layout->addWidget(lbPrubeh);
    layout->addWidget(pbPrubeh);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(380, 140);
    connect(btNaplnit, &QPushButton::clicked, this, &TfmKStatus::Fill);
    connect(btZrusit, &QPushButton::clicked, this, &TfmKStatus::Stop);
}

// Steps add up as fractions and only the shown value is rounded, so small steps are not lost:
// three steps of 33.4 show 33, 67 and 100. The caller's flag is set here but never cleared.
bool TfmKStatus::StepProgress(bool& stop, double step)
{
    m_position += step;
    pbPrubeh->setValue(static_cast<int>(m_position + 0.5));
    if (m_started && m_stop)
        stop = true;
    return m_stop;
}

void TfmKStatus::Fill()
{
    lbDotaz->hide();
    m_started = true;
    m_stop = false;
    lbPrubeh->show();
    pbPrubeh->show();
    btNaplnit->setEnabled(false);
    btZrusit->setText(QStringLiteral("Přerušit"));
    try {
        if (m_callback)
            m_callback();
    } catch (const std::exception& e) {
        // The fill has put the data window and the spreadsheet back.
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
        // The base version is called because this class's reject goes to Stop, which returns while
        // m_started is true and would leave the dialog open.
        QDialog::reject();
        return;
    }
    accept();
}

void TfmKStatus::Stop()
{
    // The wish is recorded before the test, since a running fill learns of it only through m_stop;
    // Fill clears it again when it starts.
    m_stop = true;
    if (m_started)
        return;
    btNaplnit->setEnabled(true);
    m_position = 0;
    pbPrubeh->setValue(0);
    QDialog::reject();
}

void TfmKStatus::reject()
{
    // Esc and the close box act as the stop button.
    Stop();
}

}  // namespace pelorn::office
