#pragma once

#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "framework/QFAbsDb.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <optional>

#include <utility>
#include <vector>

class QFormLayout;

namespace pelorn {
class TFDBCheckBox;
class TFDBEdit;
class TFDBGrid;
}  // namespace pelorn
namespace pelorn::data {
struct TAgendaDef;
}
namespace pelorn::ledger {
class TdmL;
}

namespace pelorn::ledger {

// The common frame of the ledger's register windows (series, kinds, VAT
// types, currencies, the chart of accounts, columns, address book, centres,
// activities, jobs, texts and account classes): an agenda window over
// tables of the ledger data module, guarded by an access entity, with its
// editors in a form on the detail panel and its chosen grid columns.
//
// A register is a declaration: its agenda (LedgerAgendas: class, command,
// access entity, kinds of bookkeeping, restore) is declared once in the
// ledger data module; its constructor names the window, places the editors
// (AddEdit, AddCheck) and names the grid columns (SetGridColumns); its
// FormCreate adds the module's data sources. The rules and rights of the
// records live in TdmL. The caption may follow the open company
// (RegisterCaption), and a register that the open company's kind of
// bookkeeping does not keep closes (IsForFirma).
class TfmLRegister : public shell::TfmAbsDb {
    Q_OBJECT
public:
    // The grid columns: field name and width in pixels (0: the grid's own).
    using TColumns = std::vector<std::pair<QString, int>>;

    // Agenda: the window's declaration (LedgerAgenda), which lives for the run.
    explicit TfmLRegister(const data::TAgendaDef& agenda, QWidget* parent = nullptr);
    ~TfmLRegister() override;

    // The ledger data module the window shows (the program's one).
    static TdmL& Module();

    // The caption for the open company; the base keeps the window's own.
    virtual QString RegisterCaption() { return m_ownCaption; }
    const data::TAgendaDef& Agenda() const { return m_agenda; }
    // Whether the open company keeps this register: its kind of bookkeeping
    // is one of the declaration's.
    bool IsForFirma();

    void InitAccessEntity() override;
    // The caption follows the company; a company that does not keep the
    // register closes the window.
    void FirmaChanged() override;

    // The grid's columns as the window lays them out: the named fields in their order and
    // widths; every other field's column is hidden. Kept when the grid's
    // data are read anew.
    void SetGridColumns(TFDBGrid* grid, TColumns columns);
    // The fields shown as columns of the grid, in their visual order.
    QStringList VisibleColumnFields(TFDBGrid* grid) const;

protected:
    void FormCreate() override;

    // The form of the detail panel (label, editor rows).
    QFormLayout* DetailForm();
    // An edit of a field of Source with its label on the detail panel (or
    // in Form when given).
    TFDBEdit* AddEdit(dataset::TDataSource* source, const QString& field, const QString& label,
                      QFormLayout* form = nullptr);
    TFDBCheckBox* AddCheck(dataset::TDataSource* source, const QString& field, const QString& caption,
                           QFormLayout* form = nullptr);

private:
    void ApplyGridColumns(TFDBGrid* grid);
    // After a reset of the grid's model: laid out again only when its fields were built anew.
    void RelayGridColumns(TFDBGrid* grid);

    const data::TAgendaDef& m_agenda;
    QString m_ownCaption;
    QFormLayout* m_detailForm = nullptr;
    struct TGridColumns {
        QPointer<TFDBGrid> grid;
        TColumns columns;
        QMetaObject::Connection reset;
        QObject* model = nullptr;              // not owned: the grid's model the connection follows
        QList<const dataset::TField*> fields;  // the grid's columns when they were laid out
    };
    // The fields behind the grid's columns, in column order.
    static QList<const dataset::TField*> ColumnFields(const TFDBGrid* grid);
    std::vector<TGridColumns> m_gridColumns;
};

// Brings the window held in Form to front (true), or creates it under the
// wait cursor (unless NoWaitCursor) and answers false. A window refused for
// the user's rights (its message shown) leaves Form empty.
template <class T>
bool ShowLRegisterForm(QPointer<T>& form, bool noWaitCursor = false);

// The ledger data module exists (its register rules are installed with
// it); a register never opens without it.
bool LedgerRegistersReady();

template <class T>
bool ShowLRegisterForm(QPointer<T>& form, bool noWaitCursor)
{
    if (form) {
        form->ShowAndActivate();
        return true;
    }
    if (!LedgerRegistersReady())
        return false;
    std::optional<TWaitCursorScope> wait;
    if (!noWaitCursor)
        wait.emplace();
    try {
        form = shell::CreateForm<T>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

}  // namespace pelorn::ledger
