/*
 * Builds the settings page with its recount button and result label, and runs the recount through
 * the data module as soon as the button is clicked, so nothing waits for the page to be saved.
 */
#include "documents/forms/QFLPreuctovani.h"

#include "documents/data/DataModC.h"
#include "foundation/FMsgBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::documents {

using namespace Qt::Literals::StringLiterals;

TfmLPreuctovani::TfmLPreuctovani(QWidget* parent) : TfmFirmaAbsPage(parent)
{
    setObjectName(u"fmLPreuctovani"_s);
    btPrepocet = new QPushButton(u"Přepočet obratů účtů ..."_s, PageArea());
    btPrepocet->setObjectName(u"btPrepocet"_s);
    laStav = new QLabel(PageArea());
    laStav->setObjectName(u"laStav"_s);
    laStav->setWordWrap(true);
    auto* layout = new QVBoxLayout(PageArea());
    layout->addWidget(btPrepocet);
    layout->addWidget(laStav);
    layout->addStretch();
    connect(btPrepocet, &QPushButton::clicked, this, [this] { btPrepocetClick(); });
}

QString TfmLPreuctovani::PageCaption() const { return u"Přepočet"_s; }

void TfmLPreuctovani::LoadPage() { laStav->clear(); }

// The page keeps no pending values, so saving succeeds at once and the reason is left untouched.
bool TfmLPreuctovani::SavePage(QString&) { return true; }

void TfmLPreuctovani::SetEditable(bool editable) { btPrepocet->setEnabled(editable); }

bool TfmLPreuctovani::btPrepocetClick()
{
    // Without the data module the click ends silently: no box, and the label keeps its text.
    if (!dmC)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const TdmC::TMaintResult result = dmC->RecountAccountTurnovers(error);
    // Taken back before the result is looked at, so the warning box does not open under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (result != TdmC::TMaintResult::Done) {
        MsgBoxWarning(u"Přepočet obratů účtů"_s, error);
        return false;
    }
    laStav->setText(u"Obraty účtů byly přepočteny."_s);
    return true;
}

}  // namespace pelorn::documents
