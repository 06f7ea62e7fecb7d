/*
 * Gives the register windows their shared life cycle: FormCreate binds the source, opens the
 * table, lays out the grid and subscribes to the table's notifications, and FormDestroy or the
 * destructor ends the subscription. The column list must be set before FormCreate, which applies
 * it once. Table and source are held by reference and must outlive the window.
 */
#include "office/forms/EGAbsRegister.h"

#include "data/DataModG.h"
#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

#include <QFormLayout>
#include <QHeaderView>

#include <stdexcept>

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TDataSource;
using dataset::TField;

namespace {
// One mask for adding and removing, so that no hook is left behind.
constexpr unsigned kRegisterHooks = data::nkDataChange | data::nkStateChange | data::nkAfterScroll;
}

TfmGAbsRegister::TfmGAbsRegister(int entity, TFTable& table, TDataSource& source, QWidget* parent)
    : TfmAbsDb(parent),
      m_entity(entity),
      m_table(table),
      m_source(source),
      m_notify(std::make_unique<data::TFormNotifyAdapter<TfmGAbsRegister>>(*this))
{
}

TfmGAbsRegister::~TfmGAbsRegister()
{
    // A window deleted without FormDestroy must not stay subscribed.
    if (m_subscribed && data::dmG) {
        // The adapter is still alive here: members are destroyed only after the destructor's body.
        if (data::TNotifyEvents* events = data::dmG->NotifyEvents(m_table.TableName()))
            events->RemoveHooks(m_notify.get(), kRegisterHooks);
    }
}

data::TdmG& TfmGAbsRegister::GeneralModule()
{
    if (!data::dmG)
        throw std::logic_error("TfmGAbsRegister: chybí datový modul obecných číselníků");
    return *data::dmG;
}

// An entity of 0 or less leaves the window without an access entity.
void TfmGAbsRegister::InitAccessEntity() { m_accessEntity = m_entity > 0 ? data::FindAccessEntity(m_entity) : nullptr; }

void TfmGAbsRegister::FormCreate()
{
    AddDataSource(&m_source);
    fiMaster().SetDataSource(&m_source);
    FDBGrid1()->SetDataSource(&m_source);
    FDBGrid1()->SetFieldsInfo(&fiMaster());
    // The declared columns are the window's own layout; its saved view,
    // loaded at the end of the inherited FormCreate, comes over them.
    if (!m_table.Active())
        m_table.Open();
    ApplyGridColumns();
    TfmAbsDb::FormCreate();
    // Without the general module or events for the table the window still opens, only
    // unsubscribed.
    if (data::dmG) {
        if (data::TNotifyEvents* events = data::dmG->NotifyEvents(m_table.TableName())) {
            events->AddHooks(m_notify.get(), kRegisterHooks);
            m_subscribed = true;
        }
    }
}

void TfmGAbsRegister::FormDestroy()
{
    if (m_subscribed && data::dmG) {
        if (data::TNotifyEvents* events = data::dmG->NotifyEvents(m_table.TableName()))
            events->RemoveHooks(m_notify.get(), kRegisterHooks);
    }
    // Keeps the destructor from removing the hooks a second time.
    m_subscribed = false;
    TfmAbsDb::FormDestroy();
}

TFDBEdit* TfmGAbsRegister::AddEdit(const QString& field, const QString& label)
{
    // The layout comes with the first edit; later edits add their rows to it.
    if (!m_detailForm) {
        m_detailForm = new QFormLayout(DetailPanel());
        m_detailForm->setObjectName(QStringLiteral("loDetail"));
    }
    auto* edit = new TFDBEdit(DetailPanel());
    edit->setObjectName(QStringLiteral("ed") + field);
    edit->SetDataSource(&m_source);
    edit->SetDataField(field);
    m_detailForm->addRow(label, edit);
    return edit;
}

// Hides all columns, then shows the declared ones from the left. With no declared columns the grid
// stays as it is.
void TfmGAbsRegister::ApplyGridColumns()
{
    TFDBGrid* grid = FDBGrid1();
    if (m_columns.isEmpty())
        return;
    QHeaderView* header = grid->horizontalHeader();
    const int count = grid->ColumnCount();
    for (int c = 0; c < count; ++c)
        grid->setColumnHidden(c, true);
    int visual = 0;
    for (const QString& name : m_columns) {
        for (int c = 0; c < count; ++c) {
            TField* field = grid->ColumnField(c);
            if (!field || field->FieldName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            grid->setColumnHidden(c, false);
            // Moves by visual positions, which shift with each move, so the current one is asked
            // for every time. For columns A, B, C and the list C, A, the first move gives C, A, B
            // and the second leaves A at position 1. A name without a column uses up no position.
            header->moveSection(header->visualIndex(c), visual++);
            break;
        }
    }
}

QStringList TfmGAbsRegister::VisibleColumnFields() const
{
    QStringList out;
    TFDBGrid* grid = FDBGrid1();
    QHeaderView* header = grid->horizontalHeader();
    // Walks the positions on screen, so columns that were moved come out in their displayed order.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        if (TField* field = grid->ColumnField(logical))
            out << field->FieldName();
    }
    return out;
}

}  // namespace pelorn::office
