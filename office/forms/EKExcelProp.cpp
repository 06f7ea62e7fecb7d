/*
 * Asks which kind of cells to insert or delete and turns the answer into a number. The flag passed
 * to the constructor changes only the texts, so both uses share the same buttons and numbers.
 * Execute runs the dialog modally and reads Kind only after it was accepted.
 */
#include "office/forms/EKExcelProp.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelorn::office {

TfmKExcelProp::TfmKExcelProp(bool insert, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmKExcelProp"));
    const QString caption = insert ? QStringLiteral("Vložit objekt") : QStringLiteral("Smazat objekt");
    setWindowTitle(caption);
    gbObjekt = new QGroupBox(caption, this);
    gbObjekt->setObjectName(QStringLiteral("gbObjekt"));
    // When deleting, this button reads "posun doleva" though its name stays rbDoprava; it stands
    // for the sideways shift in either direction.
    rbDoprava = new QRadioButton(
        insert ? QStringLiteral("Buňka - posun doprava") : QStringLiteral("Buňka - posun doleva"), gbObjekt);
    rbDoprava->setObjectName(QStringLiteral("rbDoprava"));
    rbDolu = new QRadioButton(insert ? QStringLiteral("Buňka - posun dolů") : QStringLiteral("Buňka - posun nahoru"),
                              gbObjekt);
    rbDolu->setObjectName(QStringLiteral("rbDolu"));
    rbRadek = new QRadioButton(QStringLiteral("Řádek"), gbObjekt);
    rbRadek->setObjectName(QStringLiteral("rbRadek"));
    rbSloupec = new QRadioButton(QStringLiteral("Sloupec"), gbObjekt);
    rbSloupec->setObjectName(QStringLiteral("rbSloupec"));
    // Radio buttons with one parent exclude each other, so from here on one option is always
    // checked.
    rbDoprava->setChecked(true);
    auto* options = new QVBoxLayout(gbObjekt);
    for (QRadioButton* rb : {rbDoprava, rbDolu, rbRadek, rbSloupec})
        options->addWidget(rb);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btStorno = new QPushButton(QStringLiteral("Storno"), this);
    btStorno->setObjectName(QStringLiteral("btStorno"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btStorno);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbObjekt);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btStorno, &QPushButton::clicked, this, &QDialog::reject);
}

int TfmKExcelProp::Kind() const
{
    // The numbers do not follow the order on screen: the third option, "Řádek", gives 3 and the
    // fourth, "Sloupec", gives 2.
    if (rbDolu->isChecked())
        return 1;
    if (rbSloupec->isChecked())
        return 2;
    if (rbRadek->isChecked())
        return 3;
    return 0;
}

bool TfmKExcelProp::Execute(bool insert, int& kind, QWidget* parent)
{
    TfmKExcelProp dialog(insert, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only after OK; on a cancel the caller's variable keeps its value.
    kind = dialog.Kind();
    return true;
}

}  // namespace pelorn::office
