/*
 * Asks in a modal dialog which kind of date difference to look for and hands the answer to the VAT
 * check as a number. InstallVatCheckDialog registers an adapter whose Show runs the one shared
 * form and then reads its CheckKind. Each showing clears the answer first, and only btnOkClick
 * sets it again, while the radio buttons keep their last state between showings.
 */
#include "forms-official/forms/QFRCheckDPH.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

QRadioButton* NewRadio(QWidget* parent, const QString& name, const QString& caption)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(name);
    return radio;
}

// Shows the dialog of the run modally.
class TVatCheckDialogForm : public TVatCheckDialog {
public:
    void Show(int& kind) override
    {
        TfmRCheckDPH* form = VatCheckDialogForm();
        form->exec();
        // Written however the dialog ended, so the caller gets vdcNone after a cancel and not its
        // old value.
        kind = form->CheckKind();
    }
};

}  // namespace

TfmRCheckDPH::TfmRCheckDPH(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(u"fmRCheckDPH"_s);
    setWindowTitle(u"Rozdíl data DPH a data pro zaúčtování"_s);
    setModal(true);
    auto* frame = new QGroupBox(u"Kontrola DPH"_s, this);
    frame->setObjectName(u"gbKontrolaDPH"_s);
    rbDen = NewRadio(frame, u"rbDen"_s, u"rozdíl v datu DPH a datu uskutečnění účetního případu"_s);
    rbMes = NewRadio(frame, u"rbMes"_s, u"rozdíl v měsíci data DPH a data uskutečnění účetního případu"_s);
    rbRok = NewRadio(frame, u"rbRok"_s, u"rozdíl v roku data DPH a data uskutečnění účetního případu"_s);
    // Done only at construction, so later showings start from the user's last choice.
    rbDen->setChecked(true);
    auto* radios = new QVBoxLayout(frame);
    for (QRadioButton* radio : {rbDen, rbMes, rbRok})
        radios->addWidget(radio);

    btnOk = new QPushButton(u"Z&kontrolovat"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    btnOk->setDefault(true);
    Button2 = new QPushButton(u"&Zavřít"_s, this);
    Button2->setObjectName(u"Button2"_s);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // reject leaves m_checkKind as showEvent set it, which is how closing comes to mean no answer.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
}

int TfmRCheckDPH::ChosenKind() const
{
    if (rbDen->isChecked())
        return vdcDay;
    if (rbMes->isChecked())
        return vdcMonth;
    if (rbRok->isChecked())
        return vdcYear;
    return vdcNone;
}

void TfmRCheckDPH::btnOkClick()
{
    // Stored before accept, because accept ends the exec that Show is waiting in.
    m_checkKind = ChosenKind();
    accept();
}

void TfmRCheckDPH::showEvent(QShowEvent* event)
{
    // Every showing starts unanswered: only "Z&kontrolovat" answers.
    m_checkKind = vdcNone;
    QDialog::showEvent(event);
}

TfmRCheckDPH* VatCheckDialogForm()
{
    static TfmRCheckDPH* form = nullptr;
    if (!form) {
        form = new TfmRCheckDPH;
        // The form has no parent to delete it, and a widget must not outlive the application
        // object, so it is deleted when the application is about to quit. Clearing the pointer
        // keeps a later call from returning a deleted form. The application object must exist
        // before the first call.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            delete form;
            form = nullptr;
        });
    }
    return form;
}

void InstallVatCheckDialog()
{
    // Static, because the check is given only its address and uses it after this function has
    // returned.
    static TVatCheckDialogForm dialog;
    SetVatCheckDialog(&dialog);
}

}  // namespace pelorn::forms_official
