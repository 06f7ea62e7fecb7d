#pragma once

#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "data/QGNotify.h"
#include "framework/QFAbsDb.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QFormLayout;

namespace pelorn {
class TFDBEdit;
class TFTable;
}  // namespace pelorn
namespace pelorn::dataset {
class TDataSource;
}
namespace pelorn::data {
class TdmG;
}

namespace pelorn::office {

// The common frame of the general registers' windows (municipalities, banks,
// legal forms): an agenda window over one table of the general data module,
// guarded by an access entity, opening as a plain grid (view mode 2) with the
// columns it declares; the detail panel holds an edit per column for the
// detail layouts. The window follows the table's change notifications of the
// general data module (data change, state change, after scroll) while it
// lives. The rules of the records (rights, checks, stamps) belong to the
// general data module; everything else comes from the agenda frame, whose
// field information (fiMaster) is bound to the table's source and the grid.
class TfmGAbsRegister : public shell::TfmAbsDb {
    Q_OBJECT
public:
    // Entity: the access entity (0: none). Table and Source belong to the
    // general data module.
    TfmGAbsRegister(int entity, TFTable& table, dataset::TDataSource& source, QWidget* parent = nullptr);
    ~TfmGAbsRegister() override;

    // The program's general data module; a logic error without one.
    static data::TdmG& GeneralModule();

    void InitAccessEntity() override;
    int GetDefaultViewMode() override { return 2; }

    // The fields shown as grid columns, in their visual order.
    QStringList VisibleColumnFields() const;

protected:
    void FormCreate() override;
    void FormDestroy() override;

    // An edit of a field of the register's table with its label on the
    // detail panel.
    TFDBEdit* AddEdit(const QString& field, const QString& label);
    // The grid columns of the window: the named fields in this order; the other
    // fields' columns are hidden.
    void SetGridColumns(const QStringList& fields) { m_columns = fields; }

private:
    friend class data::TFormNotifyAdapter<TfmGAbsRegister>;
    void ApplyGridColumns();

    int m_entity;
    TFTable& m_table;
    dataset::TDataSource& m_source;
    QFormLayout* m_detailForm = nullptr;
    QStringList m_columns;
    std::unique_ptr<data::TFormNotifyAdapter<TfmGAbsRegister>> m_notify;
    bool m_subscribed = false;
};

// Brings the window held in Form to the front (restoring it when minimised)
// and answers true, or creates it as an MDI child under the wait cursor and
// answers false. A window refused for the user's rights (its message shown)
// leaves Form empty.
template <class T>
bool ShowGRegisterForm(QPointer<T>& form)
{
    if (form) {
        form->ShowAndActivate();
        return true;
    }
    TWaitCursorScope wait;
    try {
        form = shell::CreateForm<T>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

}  // namespace pelorn::office
