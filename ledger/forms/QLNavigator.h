#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;

namespace pelorn::dataset {
class TDataSource;
}
namespace pelorn::shell {
class TfmAbsDbNvg;
}

// The document-series navigator of the document windows: a tree with the
// root "Vše" and one node per document series of the window's agendas;
// choosing a series shows only that series' documents.
namespace pelorn::ledger {

// The data a series node carries: its series code.
struct TAuxRada {
    QString Rada;
};

// The root node's text.
inline constexpr const char* kNavigatorRootText = "Vše";

// The series of a node; empty for the root, for no node and for a node
// without series.
QString NodeRada(const QTreeWidgetItem* node);

// Rebuilds the window's tree from its series cursor (the window's
// NavigatorTable; when it is not open, it is opened on the open company's
// "Ldoklady.DB"): the root "Vše" and, in series order, one node per series
// of the agendas, captioned "<series> ... <name>" and carrying its TAuxRada.
// The series selected before is selected again when it is still there,
// otherwise the root. The window's NavigatorUpdating is set meanwhile, so its
// change handler does nothing; the series cursor ends on the selected series.
void FillNavigatorWithDoklRady(shell::TfmAbsDbNvg* form, const QStringList& agendas);
// The same for one agenda.
void FillNavigatorWithAgendaDoklRady(shell::TfmAbsDbNvg* form, const QString& agenda);

// A change of the navigator's selection to Node. First the pending record of
// Source's table is posted; a refused post (its message shown) answers false
// and the selection stays. Then, for a series node, the series cursor goes to
// that series and the table (a TTable whose index begins with its series
// field) is linked to the cursor by MasterFields (the cursor's fields, "Rada"
// when empty); for the root the link is removed. True when the change may go on.
bool NavigatorDoklRadyChange(shell::TfmAbsDbNvg* form, QTreeWidgetItem* node, dataset::TDataSource* source,
                             const QString& masterFields = {});

}  // namespace pelorn::ledger

Q_DECLARE_METATYPE(pelorn::ledger::TAuxRada)
