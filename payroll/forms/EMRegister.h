#pragma once

#include "data/QAgendas.h"
#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDb.h"
#include "framework/QGridViews.h"
#include "payroll/data/DataModM.h"
#include "platform/dataset/DataSetTypes.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QFormLayout;

namespace pelorn {
class TFDBEdit;
}

namespace pelorn::payroll {

// The payroll data module the module's windows show (the program's one); a
// logic error without one.
TdmM& PayrollModule();

// The common frame of the payroll's small register windows: one grid over
// one table of the payroll data module, bound to the window's declaration
// (class, command, access entity), shown grid-only by default. While it
// lives the window follows the data change, state change, scroll and insert
// notifications of its data source. The rules and rights of the records
// belong to the payroll data module.
class TfmMRegisterBase : public shell::TfmAbsDb {
public:
    TfmMRegisterBase(const data::TAgendaDef& agenda, TFTable& table, dataset::TDataSource& source,
                     const QStringList& columns, QWidget* parent)
        : shell::TfmAbsDb(parent),
          m_agenda(agenda),
          m_table(table),
          m_source(source),
          m_columns(columns),
          m_notify(std::make_unique<data::TFormNotifyAdapter<shell::TfmAbsDb>>(*this))
    {
    }
    ~TfmMRegisterBase() override { Unsubscribe(); }

    // The values a register's fields propose (a provider of the payroll
    // defaults): asked by the grid and by every editor of the detail.
    using TDefaultProvider = QVariant (*)(TdmM& module, dataset::TField* field);

    const data::TAgendaDef& Agenda() const { return m_agenda; }
    TFTable& Table() const { return m_table; }

    void InitAccessEntity() override { m_accessEntity = data::FindAccessEntity(m_agenda.Entity); }
    // Grid only.
    int GetDefaultViewMode() override { return 2; }
    // The fields shown as grid columns, in their visual order.
    QStringList VisibleColumnFields() const { return shell::GridColumnFields(FDBGrid1()); }

protected:
    static constexpr unsigned kHooks =
        data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert;

    // The register's fields take their proposed values from Provider (set
    // in the constructor).
    void SetDefaultProvider(TDefaultProvider provider) { m_defaults = provider; }
    // An edit of a field of the register's table on the detail panel, with
    // its label (the field's own when empty).
    TFDBEdit* AddEdit(const QString& field, const QString& label = {});
    // The same with a label of the window's own.
    TFDBEdit* AddEdit(const QString& field, QWidget* label);
    QFormLayout* DetailForm();
    // An item of the window's functions submenu that runs Command.
    QAction* AddFunction(const QString& name, const QString& caption, std::function<void()> command);
    // The field's proposed value, when it differs, assigned to it.
    void FillDefaultValue(dataset::TField* field);

    void FormCreate() override
    {
        AddDataSource(&m_source);
        fiMaster().SetDataSource(&m_source);
        FDBGrid1()->SetDataSource(&m_source);
        FDBGrid1()->SetFieldsInfo(&fiMaster());
        if (!m_table.Active())
            m_table.Open();
        shell::ShowGridColumns(FDBGrid1(), m_columns);
        WireDefaults();
        shell::TfmAbsDb::FormCreate();
        PayrollModule().Notify(m_source).AddHooks(m_notify.get(), kHooks);
        m_subscribed = true;
    }
    void FormDestroy() override
    {
        Unsubscribe();
        shell::TfmAbsDb::FormDestroy();
    }

private:
    TFDBEdit* NewEdit(const QString& field);
    void WireDefaults();
    void Unsubscribe()
    {
        if (m_subscribed && dmM)
            dmM->Notify(m_source).RemoveHooks(m_notify.get(), kHooks);
        m_subscribed = false;
    }

    const data::TAgendaDef& m_agenda;
    TFTable& m_table;
    dataset::TDataSource& m_source;
    QStringList m_columns;
    std::unique_ptr<data::TFormNotifyAdapter<shell::TfmAbsDb>> m_notify;
    bool m_subscribed = false;
    TDefaultProvider m_defaults = nullptr;
    QFormLayout* m_detailForm = nullptr;
};

}  // namespace pelorn::payroll
