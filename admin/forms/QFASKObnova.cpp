/*
 * Asks how and where to restore a company that already exists, and turns the answer into one
 * number. AskRestoreMode creates the dialog, has Prepare fill in the texts and the preselected
 * choices, and runs ShowModal, which waits in its own event loop until the window is hidden. OK is
 * told from every other way of closing by m_accepted alone, and Mode is then read from the radio
 * buttons of the closed dialog.
 */
#include "admin/forms/QFASKObnova.h"

#include "data/QBoFirma.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelorn::admin {

TfmAskObnova::TfmAskObnova(QWidget* parent) : TfmAbs(parent)
{
    setObjectName(QStringLiteral("fmAskObnova"));
    setWindowFlags(Qt::Dialog);
    auto* layout = new QVBoxLayout(this);
    laSubjektExistuje1 = new QLabel(this);
    laOpravduObnovit = new QLabel(QStringLiteral("Vyberte způsob obnovy a umístění dat."), this);
    laSubjektExistuje2 = new QLabel(this);
    layout->addWidget(laSubjektExistuje1);
    layout->addWidget(laSubjektExistuje2);
    layout->addWidget(laOpravduObnovit);
    auto* location = new QGroupBox(QStringLiteral(" &Umístění dat "), this);
    auto* locationLayout = new QVBoxLayout(location);
    rbJakoLokalni = new QRadioButton(QStringLiteral("lo&kální data"), location);
    rbJakoLokalni->setObjectName(QStringLiteral("rbJakoLokalni"));
    rbJakoLokalni->setToolTip(
        QStringLiteral("Data budou umístěna na tomto počítači. \r\nNebude je možno sdílet z "
                       "jiných počítačů v počítačové síti."));
    rbJakoSdilena = new QRadioButton(QStringLiteral("s&dílená data"), location);
    rbJakoSdilena->setObjectName(QStringLiteral("rbJakoSdilena"));
    rbJakoSdilena->setToolTip(QStringLiteral("Data bude možno sdílet z jiných počítačů v počítačové síti."));
    locationLayout->addWidget(rbJakoLokalni);
    locationLayout->addWidget(rbJakoSdilena);
    auto* way = new QGroupBox(QStringLiteral(" &Způsob obnovy "), this);
    auto* wayLayout = new QVBoxLayout(way);
    rbObnovitData = new QRadioButton(way);
    rbObnovitData->setObjectName(QStringLiteral("rbObnovitData"));
    rbObnovitData->setToolTip(QStringLiteral("Data ze zálohy přepíší stávající data."));
    rbZalozitNovySubjekt = new QRadioButton(way);
    rbZalozitNovySubjekt->setObjectName(QStringLiteral("rbZalozitNovySubjekt"));
    rbZalozitNovySubjekt->setToolTip(QStringLiteral("Data ze zálohy budou obnovena do nového subjektu."));
    wayLayout->addWidget(rbObnovitData);
    wayLayout->addWidget(rbZalozitNovySubjekt);
    auto* groups = new QHBoxLayout;
    groups->addWidget(location);
    groups->addWidget(way);
    layout->addLayout(groups);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btOK->setToolTip(QStringLiteral("Provést obnovu dat"));
    btStorno = new QPushButton(QStringLiteral("&Storno"), this);
    btStorno->setObjectName(QStringLiteral("btStorno"));
    btStorno->setToolTip(QStringLiteral("Zrušit obnovu dat"));
    buttons->addWidget(btOK);
    buttons->addWidget(btStorno);
    layout->addLayout(buttons);
    // The two groups are separate choices.
    for (QRadioButton* rb : {rbJakoLokalni, rbJakoSdilena, rbObnovitData, rbZalozitNovySubjekt}) {
        // Exclusivity works among buttons with the same parent, so it is the two group boxes as
        // parents that keep a choice of location from clearing the choice of way.
        rb->setAutoExclusive(true);
        connect(rb, &QRadioButton::clicked, this, &TfmAskObnova::UpdateOkButton);
    }
    connect(btOK, &QPushButton::clicked, this, &TfmAskObnova::Accept);
    connect(btStorno, &QPushButton::clicked, this, &QWidget::close);
}

void TfmAskObnova::Prepare(const QString& name, bool isShared)
{
    setWindowTitle(QStringLiteral("Obnovit %1").arg(name));
    // Both texts go into one arg call, which replaces the markers in a single pass, so a company
    // name that itself contains %1 stays as it is.
    QString first = QStringLiteral("%1 %2 již existuje,").arg(data::SubjectNounByCase(1), name);
    if (!first.isEmpty())
        first[0] = first[0].toUpper();
    laSubjektExistuje1->setText(first);
    laSubjektExistuje2->setText(
        QStringLiteral("ale data %1 jsou %2.")
            .arg(data::SubjectNounByCase(2), isShared ? QStringLiteral("sdílená") : QStringLiteral("lokální")));
    rbObnovitData->setText(QStringLiteral("&přepsat %1").arg(name));
    rbZalozitNovySubjekt->setText(
        QStringLiteral("&založit %1 %2").arg(QStringLiteral("novou"), data::SubjectNounByCase(4)));
    // The preselection is to overwrite the data where they are now: Mode gives 1 straight after
    // Prepare for shared data and 0 for local data.
    rbObnovitData->setChecked(true);
    (isShared ? rbJakoSdilena : rbJakoLokalni)->setChecked(true);
    // The buttons are connected by clicked, which setChecked does not emit, so the state of OK has
    // to be refreshed here.
    UpdateOkButton();
}

int TfmAskObnova::Mode() const
{
    // The way counts 0 or 2 and the location 0 or 1, so the sum is unique: a new company with
    // shared data gives 2 + 1 = 3.
    const int base = rbZalozitNovySubjekt->isChecked() ? 2 : 0;
    return base + (rbJakoSdilena->isChecked() ? 1 : 0);
}

void TfmAskObnova::UpdateOkButton()
{
    // OK needs one choice in each group.
    btOK->setEnabled((rbObnovitData->isChecked() || rbZalozitNovySubjekt->isChecked()) &&
                     (rbJakoLokalni->isChecked() || rbJakoSdilena->isChecked()));
}

void TfmAskObnova::Accept()
{
    // Set before the closing, which ends the loop in ShowModal. The Storno button is connected to
    // close directly and leaves the flag false.
    m_accepted = true;
    close();
}

bool TfmAskObnova::ShowModal()
{
    // Reset so that a second showing does not return the OK of the first.
    m_accepted = false;
    // Modality takes effect when a window is shown, so it has to be set before show.
    setWindowModality(Qt::ApplicationModal);
    show();
    // WaitForMoreEvents sleeps until an event arrives, so the loop does not use up the processor
    // while the user decides.
    while (isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return m_accepted;
}

int AskRestoreMode(const QString& name, bool isShared, int left, int top)
{
    shell::TFormPtr<TfmAskObnova> dialog(shell::CreateForm<TfmAskObnova>());
    dialog->Prepare(name, isShared);
    // Both coordinates are needed: with left 100 and top -1 the dialog is not moved.
    if (left != -1 && top != -1)
        dialog->move(left, top);
    // The value 4 lies outside the 0 to 3 of Mode, so a cancelled dialog cannot be taken for a
    // choice.
    return dialog->ShowModal() ? dialog->Mode() : 4;
}

}  // namespace pelorn::admin
