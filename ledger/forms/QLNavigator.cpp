/*
 * Builds a window's tree of document series and narrows the window's table to the series picked in
 * it. Filling the tree reads the window's series cursor and stores each code in its node; a change
 * of node reads the code back, moves the same cursor to it and links the table to the window's
 * series source. The root carries no code, so choosing it removes that link. Pending edits are
 * posted before the link or the cursor changes.
 */
#include "ledger/forms/QLNavigator.h"

#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"
#include "platform/db/EngineError.h"
#include "framework/QFAbsDbNvg.h"

#include <QTreeWidgetItem>

namespace pelorn::ledger {

namespace {

const QString kDoklRadyTable = QStringLiteral("Ldoklady.DB");

// The window's series cursor, opened on the company's series when the window
// has not opened it itself; null when there is nothing to open it on.
dataset::TTable* SeriesCursor(shell::TfmAbsDbNvg* form)
{
    dataset::TTable& cursor = form->NavigatorTable();
    // A cursor the window has already opened is used as it stands; otherwise only a missing
    // database or table name is filled in before opening.
    if (cursor.Active())
        return &cursor;
    if (!cursor.Database()) {
        if (!dmL || !dmL->dbS())
            return nullptr;
        cursor.SetDatabase(dmL->dbS());
    }
    if (cursor.TableName().isEmpty())
        cursor.SetTableName(kDoklRadyTable);
    cursor.Open();
    return &cursor;
}

// Keeps NavigatorUpdating set for the length of a rebuild.
class UpdatingGuard {
public:
    // The earlier value is kept and put back, so a rebuild nested in another does not clear the
    // flag too soon.
    explicit UpdatingGuard(shell::TfmAbsDbNvg* form) : m_form(form), m_was(form->NavigatorUpdating)
    {
        form->NavigatorUpdating = true;
    }
    ~UpdatingGuard() { m_form->NavigatorUpdating = m_was; }

private:
    shell::TfmAbsDbNvg* m_form;
    bool m_was;
};

// A series node reads as its series code, as the window framework asks the
// selected node for the code the reports narrow their data by.
void RegisterNodeTextConversion()
{
    // Qt accepts one converter per pair of types, so the static initialiser registers it once
    // however often trees are filled.
    static const bool registered =
        QMetaType::registerConverter<TAuxRada, QString>([](const TAuxRada& node) { return node.Rada; });
    Q_UNUSED(registered);
}

}  // namespace

QString NodeRada(const QTreeWidgetItem* node)
{
    if (!node)
        return {};
    const QVariant data = node->data(0, Qt::UserRole);
    // A node without stored data, such as the root, gives an empty code just as a null node does.
    return data.canConvert<TAuxRada>() ? data.value<TAuxRada>().Rada : QString();
}

void FillNavigatorWithDoklRady(shell::TfmAbsDbNvg* form, const QStringList& agendas)
{
    RegisterNodeTextConversion();
    // Lives until the function returns, so the flag also covers the final setCurrentItem and is
    // restored if reading the series throws.
    UpdatingGuard updating(form);
    QTreeWidget* tree = form->twNavig();
    // Must be read before the tree is cleared, since the selection is restored by code and not by
    // node.
    const QString previous = NodeRada(tree->currentItem());
    form->ClearNavigator();
    auto* root = new QTreeWidgetItem(tree, QStringList(QString::fromUtf8(kNavigatorRootText)));
    QTreeWidgetItem* selected = root;
    if (dataset::TTable* cursor = SeriesCursor(form)) {
        dataset::TField* rada = cursor->FieldByName(QStringLiteral("Rada"));
        dataset::TField* nazev = cursor->FieldByName(QStringLiteral("Nazev"));
        dataset::TField* agenda = cursor->FieldByName(QStringLiteral("Agenda"));
        cursor->DisableControls();
        try {
            for (cursor->First(); !cursor->Eof(); cursor->Next()) {
                if (!agendas.contains(agenda->AsString()))
                    continue;
                const QString code = rada->AsString();
                auto* node =
                    new QTreeWidgetItem(root, QStringList(QStringLiteral("%1 ... %2").arg(code, nazev->AsString())));
                node->setData(0, Qt::UserRole, QVariant::fromValue(TAuxRada{code}));
                if (!previous.isEmpty() && code == previous)
                    selected = node;
            }
            // The loop leaves the cursor at its end, so it is moved back to the reselected series.
            // If the previous code is no longer listed, the root stays selected and this is
            // skipped.
            if (selected != root)
                cursor->Locate(QStringLiteral("Rada"), previous);
        } catch (...) {
            cursor->EnableControls();
            throw;
        }
        cursor->EnableControls();
    }
    root->setExpanded(true);
    tree->setCurrentItem(selected);
}

void FillNavigatorWithAgendaDoklRady(shell::TfmAbsDbNvg* form, const QString& agenda)
{
    FillNavigatorWithDoklRady(form, QStringList(agenda));
}

bool NavigatorDoklRadyChange(shell::TfmAbsDbNvg* form, QTreeWidgetItem* node, dataset::TDataSource* source,
                             const QString& masterFields)
{
    auto* table = source ? dynamic_cast<dataset::TTable*>(source->DataSet()) : nullptr;
    if (!table)
        return true;
    // An unsaved row is posted while the table still shows its old range. A failed post returns
    // false with link and cursor untouched; EAbort adds no message here.
    if (table->State() == dataset::TDataSetState::dsEdit || table->State() == dataset::TDataSetState::dsInsert) {
        try {
            table->Post();
        } catch (const dataset::EAbort&) {
            return false;
        } catch (const dataset::EDatabaseError& e) {
            MsgBoxError(form->windowTitle(), e.message());
            return false;
        } catch (const db::EngineError& e) {
            MsgBoxError(form->windowTitle(), e.message());
            return false;
        }
    }
    const QString rada = NodeRada(node);
    dataset::TDataSource* series = &form->NavigatorSource();
    if (rada.isEmpty()) {
        // Only a link to the series source is removed; a table linked to another master keeps it.
        if (table->MasterSource() == series)
            table->SetMasterSource(nullptr);
        return true;
    }
    // Runs even when the table is already linked, where moving the cursor is the only step taken.
    if (dataset::TTable* cursor = SeriesCursor(form))
        cursor->Locate(QStringLiteral("Rada"), rada);
    if (table->MasterSource() != series) {
        table->SetMasterFields(masterFields.isEmpty() ? QStringLiteral("Rada") : masterFields);
        table->SetMasterSource(series);
    }
    return true;
}

}  // namespace pelorn::ledger
