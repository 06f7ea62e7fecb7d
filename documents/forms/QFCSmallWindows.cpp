/*
 * Holds two small windows over tables of dmC: closing operations chosen by document series, and
 * the opening balances of receivables and payables. In the first, the navigator tree picks a
 * series and NavigatorDoklRadyChange applies it to dsUzavOp, both on a click and after each
 * refill. NavigatorUpdating marks changes the code makes in the tree, so that they are not taken
 * for the user's choice. The second window is a plain grid with its own columns and access entity.
 * dmC has to exist before either window is set up.
 */
#include "documents/forms/QFCSmallWindows.h"

#include "data/QboAccessRights.h"
#include "documents/data/DataModC.h"
#include "documents/forms/QFCDocWindow.h"
#include "data/QAccessEntities.h"
#include "documents/data/QCAgendas.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QLNavigator.h"
#include "ledger/forms/QLWindowHelpers.h"

#include <QFormLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QTreeWidgetItemIterator>

namespace pelorn::documents::forms {

using namespace Qt::Literals::StringLiterals;

// Both pointers turn null by themselves when their window is destroyed.
QPointer<TfmCUzavOp> fmCUzavOp;
QPointer<TfmCPSSaldo> fmCPSSaldo;

TfmCUzavOp::TfmCUzavOp(QWidget* parent) : TfmAbsDbNvg(parent)
{
    setObjectName(u"fmCUzavOp"_s);
    setWindowTitle(u"Uzávěrkové operace"_s);
    twNavig()->setToolTip(u"Výběr dokladové řady, poklepáním otevřete seznam"_s);
    // The operation's editors in a box of their own at the detail's top.
    auto* detailLayout = new QVBoxLayout(DetailPanel());
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto* editors = new QWidget(DetailPanel());
    editors->setObjectName(u"bevDPH"_s);
    detailLayout->addWidget(editors);
    detailLayout->addStretch(1);
    auto* form = new QFormLayout(editors);
    // Adds one bound editor as a labelled row. The object name comes from the field, so Castka
    // becomes "fedCastka". The editor is returned for those that need more setting up below.
    const auto add = [&](const QString& field, const QString& label) {
        auto* edit = new TFDBEdit(editors);
        edit->setObjectName(u"fed"_s + field);
        edit->SetDataSource(&dmC->dsUzavOp);
        edit->SetDataField(field);
        form->addRow(label, edit);
        return edit;
    };
    add(u"Doklad"_s, u"Dok&lad"_s);
    TFDBEdit* text = add(u"Text"_s, u"Te&xt"_s);
    add(u"TypUzavOp"_s, u"&Typ"_s);
    m_typeName = add(u"CaNazevTypu"_s, QString());
    add(u"KdyUcPripad"_s, u"Uskutečnění"_s);
    add(u"Castka"_s, u"Č&ástka"_s);
    TFDBEdit* note = add(u"Poznamka"_s, u"Po&zn."_s);
    // The code for the tax return is kept by the rules, not entered here.
    m_codeEdits = {add(u"KodProPriznani"_s, u"&Kód"_s), add(u"CaNazevKodu"_s, QString())};
    for (TFDBEdit* e : m_codeEdits)
        form->setRowVisible(e, false);
    // Texts: completion from the texts register while typing.
    for (TFDBEdit* e : {text, note})
        connect(e, &QLineEdit::textEdited, e, [e] { ledger::AutoCompleteEditFromTexty(e); });
    connect(twNavig(), &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                if (NavigatorUpdating || IsLoadingOrDestroying())
                    return;
                // False means the change of series was refused. The tree then goes back to the
                // previous node, and because that emits currentItemChanged again, the flag keeps
                // this handler from running a second time.
                if (!ledger::NavigatorDoklRadyChange(this, current, &dmC->dsUzavOp)) {
                    NavigatorUpdating = true;
                    twNavig()->setCurrentItem(previous);
                    NavigatorUpdating = false;
                }
                InvalidateStatusBar();
            });
}

// Finds the box by the object name the constructor gave it; the two have to stay equal.
bool TfmCUzavOp::GetFunctionPanelPos(QPoint& pos) { return BevelCorner(this, findChild<QWidget*>(u"bevDPH"_s), pos); }

void TfmCUzavOp::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(DocumentAgenda("TfmCUzavOp").Entity); }

// The tree is filled before the base set-up and the series applied after it, so the operations
// follow the node that is current by then. FirmaChanged comes last, as it may close the window.
void TfmCUzavOp::FormCreate()
{
    AddDataSource(&dmC->dsUzavOp);
    NavigatorTable().SetDatabase(ledger::dmL ? ledger::dmL->taDoklRady.Database() : nullptr);
    NavigatorTable().SetTableName(u"LDOKLADY.DB"_s);
    if (ledger::dmL && ledger::dmL->IsFirmaOpen())
        ledger::FillNavigatorWithAgendaDoklRady(this, u"UO"_s);
    TfmAbsDbNvg::FormCreate();
    if (ledger::dmL && ledger::dmL->IsFirmaOpen())
        ledger::NavigatorDoklRadyChange(this, twNavig()->currentItem(), &dmC->dsUzavOp);
    FirmaChanged();
}

// Adapts the window to the open company and leaves it alone when none is open. Under double entry
// or for a household the window closes instead of being refilled.
void TfmCUzavOp::FirmaChanged()
{
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    if (ledger::dmL->IsDoubleEntry() || ledger::dmL->IsHousehold()) {
        FormWindow()->close();
        return;
    }
    // The refill moves the current node; with the flag up the handler ignores this, and the series
    // is applied once, after the tree is complete.
    NavigatorUpdating = true;
    ledger::FillNavigatorWithAgendaDoklRady(this, u"UO"_s);
    NavigatorUpdating = false;
    // The operations follow the node selected after the refill.
    ledger::NavigatorDoklRadyChange(this, twNavig()->currentItem(), &dmC->dsUzavOp);
    // The type's name only where the data module names it.
    auto* form = static_cast<QFormLayout*>(DetailPanel()->layout());
    form->setRowVisible(m_typeName, dmC->taUzavOp.FindField(u"CaNazevTypu"_s) != nullptr);
    TfmCDocWindow::SetColumns(FDBGrid1(), {u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"TypUzavOp"_s, u"Castka"_s});
}

void TfmCUzavOp::RefreshNavigatorFor(TFTable* table)
{
    // Only a change in the table of document series alters the tree; other tables and a null
    // pointer are ignored.
    if (table && ledger::dmL && table == &ledger::dmL->taDoklRady)
        ledger::FillNavigatorWithAgendaDoklRady(this, u"UO"_s);
}

void TfmCUzavOp::NavigatorAction() { ledger::ShowLDoklRadyForm(); }

void TfmCUzavOp::ApplyTemplateText(const QString& text)
{
    // The new operation keeps its own designation and date.
    ApplyTemplateTextKeeping(text, {u"Doklad"_s, u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s});
}

void TfmCUzavOp::ReadSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::ReadSettings(ini);
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it)
        nodes << *it;
    // The saved number is a position among all nodes, and the tree may have shrunk since: 7 with
    // four nodes becomes 3. With nothing saved the second node is taken, or the only one. An empty
    // tree is left out, as std::clamp needs an upper bound not below the lower.
    if (!nodes.isEmpty())
        twNavig()->setCurrentItem(nodes.at(
            std::clamp(ini.ReadInteger(GetIniSection(), u"SelectedRada"_s, 1), 0, static_cast<int>(nodes.size()) - 1)));
    SetNavigatorWidth(ini.ReadInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth()));
}

void TfmCUzavOp::WriteSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::WriteSettings(ini);
    int index = 0;
    // Counts the nodes in the same iterator order as ReadSettings, which makes the number fit.
    // With no current node no selection is written here.
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it, ++index)
        if (*it == twNavig()->currentItem())
            ini.WriteInteger(GetIniSection(), u"SelectedRada"_s, index);
    ini.WriteInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth());
}

TfmCPSSaldo::TfmCPSSaldo(QWidget* parent) : TfmAbsDb(parent)
{
    setObjectName(u"fmCPSSaldo"_s);
    setWindowTitle(u"Saldokonto - počáteční zůstatky"_s);
}

void TfmCPSSaldo::InitAccessEntity()
{
    // The receivables and payables' entity guards the reading.
    m_accessEntity = data::FindAccessEntity(data::EntityPohledavkyZavazky);
}

// The source is registered before the base set-up, and the columns are chosen after it.
void TfmCPSSaldo::FormCreate()
{
    AddDataSource(&dmC->dsPSSaldo);
    TfmAbsDb::FormCreate();
    TfmCDocWindow::SetColumns(FDBGrid1(), {u"KdyUcPripad"_s, u"Doklad"_s, u"ParZnak"_s, u"Text"_s, u"Ucet"_s,
                                           u"Strana"_s, u"Castka"_s, u"Firma"_s});
}

}  // namespace pelorn::documents::forms
