/*
 * Lets the user pick one of four rounding codes for an invoice total and returns the choice to the
 * caller. ShowRoundingDialog works in a fixed order: SetValue checks the button of the current
 * code, exec waits for the user, and Value turns the checked button back into a code. The shared
 * button group keeps at most one button checked, so the two mappings mirror each other for the
 * four codes.
 */
#include "invoicing/forms/QFSVydaneDoklZaokr.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

TfmSZaokr::TfmSZaokr(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmSZaokr"_s);
    setWindowTitle(u"Zaokrouhlení částky celkem"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Zaokrouhlení vydané faktury na"_s, this));
    // Exclusive by hand: a value none of the four leaves all unchecked.
    auto* group = new QButtonGroup(this);
    // The button is passed by reference, so each call fills the member that SetValue and Value
    // read later. The order of the calls is the order on screen.
    const auto add = [&](QRadioButton*& button, const char* name, const QString& text) {
        button = new QRadioButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        group->addButton(button);
        layout->addWidget(button);
    };
    add(rbZaokr2, "rbZaokr2", u"haléře"_s);
    add(rbZaokr1, "rbZaokr1", u"desetníky"_s);
    add(rbZaokr0, "rbZaokr0", u"koruny"_s);
    add(rbZaokr05, "rbZaokr05", u"padesátníky"_s);
    auto* buttons = new QHBoxLayout();
    btnOK = new QPushButton(u"&OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    btnStorno = new QPushButton(u"&Storno"_s, this);
    btnStorno->setObjectName(u"btnStorno"_s);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnStorno);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmSZaokr::SetValue(int value)
{
    QRadioButton* button = value == 0    ? rbZaokr0
                           : value == -1 ? rbZaokr1
                           : value == -2 ? rbZaokr2
                           : value == -5 ? rbZaokr05
                                         : nullptr;
    if (button) {
        button->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the moment of clearing and then restored. A code such as 3 ends here.
    for (QRadioButton* b : {rbZaokr0, rbZaokr1, rbZaokr2, rbZaokr05}) {
        b->group()->setExclusive(false);
        b->setChecked(false);
        b->group()->setExclusive(true);
    }
}

int TfmSZaokr::Value() const
{
    if (rbZaokr0->isChecked())
        return 0;
    if (rbZaokr1->isChecked())
        return -1;
    if (rbZaokr05->isChecked())
        return -5;
    return -2;
}

int ShowRoundingDialog(int current, int& newValue)
{
    TfmSZaokr dialog;
    dialog.SetValue(current);
    // After a cancel newValue keeps what it held, so the caller may pass one variable for both
    // arguments.
    const int result = dialog.exec();
    if (result == QDialog::Accepted)
        newValue = dialog.Value();
    return result;
}

}  // namespace pelorn::invoicing::forms
