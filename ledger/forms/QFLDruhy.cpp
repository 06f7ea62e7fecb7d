/*
 * Shows the register of kinds together with a label of totals beside the status bar. The
 * constructor builds the editors, the grid columns and the label; FormCreate fills the label and
 * connects the period dialog to the menu and to a double click on the label. Later the data source
 * notifications and a change of company lead to UpdateTotalsStatus, which takes the finished text
 * from the data module.
 */
#include "ledger/forms/QFLDruhy.h"

#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"
#include "platform/dataset/TDataSource.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace pelorn::ledger {

QPointer<TfmLDruhy> fmLDruhy;

std::function<void()> TfmLDruhy::ShowSledovaneObdobiDialogHook;

TfmLDruhy::TfmLDruhy(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLDruhy"), parent)
{
    setObjectName(QStringLiteral("fmLDruhy"));
    setWindowTitle(QStringLiteral("Druhy"));
    TdmL& dm = Module();
    AddEdit(&dm.dsDruhy, QStringLiteral("Druh"), QStringLiteral("&Druh"));
    AddEdit(&dm.dsDruhy, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    AddEdit(&dm.dsDruhy, QStringLiteral("SmerPlatby"), QStringLiteral("&Směr platby"));
    AddEdit(&dm.dsDruhy, QStringLiteral("TypDPH"), QStringLiteral("&Typ DPH"));
    AddEdit(&dm.dsDruhy, QStringLiteral("UcetMD"), QStringLiteral("Účet &MD"));
    AddEdit(&dm.dsDruhy, QStringLiteral("UcetD"), QStringLiteral("Účet D&al"));
    AddEdit(&dm.dsDruhy, QStringLiteral("Sloupec"), QStringLiteral("S&loupec"));
    AddEdit(&dm.dsDruhy, QStringLiteral("TypPrijmu"), QStringLiteral("Typ &příjmu"));
    AddEdit(&dm.dsDruhy, QStringLiteral("Rozpocet"), QStringLiteral("&Rozpočet"));
    AddCheck(&dm.dsDruhy, QStringLiteral("Zdanovany"), QStringLiteral("&Zdaňovaný"));
    // Obrat is shown in the grid only, while TypPrijmu and Zdanovany are found only among the
    // editors.
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Druh"), 50},
                                {QStringLiteral("Nazev"), 200},
                                {QStringLiteral("SmerPlatby"), 30},
                                {QStringLiteral("TypDPH"), 50},
                                {QStringLiteral("UcetMD"), 55},
                                {QStringLiteral("UcetD"), 55},
                                {QStringLiteral("Sloupec"), 35},
                                {QStringLiteral("Obrat"), 95},
                                {QStringLiteral("Rozpocet"), 95}});
    // The label is a child of the status bar's parent, which also deletes it. It exists even when
    // that parent has no horizontal layout, so the other methods use m_totals without a null test.
    m_totals = new QLabel(StatusBar1()->parentWidget());
    m_totals->setObjectName(QStringLiteral("laTotals"));
    if (auto* layout = qobject_cast<QHBoxLayout*>(StatusBar1()->parentWidget()->layout()))
        layout->addWidget(m_totals);
}

TfmLDruhy::~TfmLDruhy() = default;

void TfmLDruhy::FormCreate()
{
    AddDataSource(&Module().dsDruhy);
    TfmLRegister::FormCreate();
    // The first text is set here; later ones follow from the notifications below.
    UpdateTotalsStatus();
    if (pmEditor()) {
        QAction* item = pmEditor()->FunctionsMenu()->addAction(QStringLiteral("&Sledované období ..."));
        item->setObjectName(QStringLiteral("miSledovaneObdobi"));
        connect(item, &QAction::triggered, this, [this] { ShowSledovaneObdobi(); });
    }
    // QLabel has no signal for a double click, so the window watches the label's events itself.
    m_totals->installEventFilter(this);
}

// Does nothing and returns false while no dialog is installed, so the menu item and the double
// click have no effect then.
bool TfmLDruhy::ShowSledovaneObdobi()
{
    if (!ShowSledovaneObdobiDialogHook)
        return false;
    ShowSledovaneObdobiDialogHook();
    return true;
}

// Returning true ends the handling of a double click on the totals, whether or not a dialog was
// shown. Other events go on to the base class.
bool TfmLDruhy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_totals && event->type() == QEvent::MouseButtonDblClick) {
        ShowSledovaneObdobi();
        return true;
    }
    return TfmLRegister::eventFilter(watched, event);
}

void TfmLDruhy::UpdateTotalsStatus() { m_totals->setText(Module().DruhyTotalsText()); }

// Only the browse state counts: during an edit or insert the totals stay as they were until the
// record is stored or the change is dropped.
void TfmLDruhy::DataStateChanged(dataset::TDataSource* source)
{
    TfmLRegister::DataStateChanged(source);
    // A kind stored, deleted or dropped: the sums may have moved.
    if (source == &Module().dsDruhy && source->DataSet() &&
        source->DataSet()->State() == dataset::TDataSetState::dsBrowse)
        UpdateTotalsStatus();
}

// A null field stands for a change of the record or the whole data set. A call that names a field
// concerns one value, so the totals are left alone.
void TfmLDruhy::DataChange(dataset::TDataSource* source, dataset::TField* field)
{
    TfmLRegister::DataChange(source, field);
    // The records read anew (after a delete among others).
    if (!field && source == &Module().dsDruhy && source->DataSet() &&
        source->DataSet()->State() == dataset::TDataSetState::dsBrowse)
        UpdateTotalsStatus();
}

// The base class goes first, as it closes or relabels the window for the new company; the totals
// are then read again.
void TfmLDruhy::FirmaChanged()
{
    TfmLRegister::FirmaChanged();
    UpdateTotalsStatus();
}

bool ShowLDruhyForm() { return ShowLRegisterForm(fmLDruhy); }

}  // namespace pelorn::ledger
