#pragma once

#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "data/QAgendas.h"
#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "office/data/DataModK.h"
#include "framework/QFAbsDb.h"
#include "framework/QGridViews.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace pelorn::office {

// The office data module the module's windows show (the program's one); a
// logic error without one.
TdmK& OfficeModule();

// The common frame of the office module's register windows (vehicles,
// routes, consumption types, mail types, consignment kinds), over the
// window frame Base (the agenda frame, or its navigator variant): a window
// over one table of the office data module, bound to its declaration
// (OfficeAgenda: class, command, access entity, restore), with its editors
// on the detail panel (in groups where the window has them) and its grid
// columns. While it lives the window follows the change notifications of
// its data source that it names. A register whose table feeds the navigator
// of the module's agenda windows tells every navigator window that the
// table changed when it loses the focus to another window. The rules and
// rights of the records belong to the office data module.
template <class Base>
class TfmKRegisterBase : public Base {
public:
    // Hooks: the notification kinds followed (data::TNotifyKind bits);
    // ViewMode: the default layout (0: the frame's); NotifyNavigators: the
    // navigator windows are told of the table when the window is left.
    TfmKRegisterBase(const data::TAgendaDef& agenda, TFTable& table, dataset::TDataSource& source, unsigned hooks,
                     int viewMode, bool notifyNavigators, QWidget* parent)
        : Base(parent),
          m_agenda(agenda),
          m_table(table),
          m_source(source),
          m_hooks(hooks),
          m_viewMode(viewMode),
          m_notifyNavigators(notifyNavigators),
          m_notify(std::make_unique<data::TFormNotifyAdapter<shell::TfmAbsDb>>(*this))
    {
    }
    ~TfmKRegisterBase() override { Unsubscribe(); }

    const data::TAgendaDef& Agenda() const { return m_agenda; }
    TFTable& Table() const { return m_table; }

    void InitAccessEntity() override
    {
        this->m_accessEntity = m_agenda.Entity > 0 ? data::FindAccessEntity(m_agenda.Entity) : nullptr;
    }
    int GetDefaultViewMode() override { return m_viewMode > 0 ? m_viewMode : Base::GetDefaultViewMode(); }

    // The fields shown as grid columns, in their visual order.
    QStringList VisibleColumnFields() const { return shell::GridColumnFields(this->FDBGrid1()); }

    // The window has lost the focus to another window: the navigator
    // windows rebuild what they show of the register's table.
    virtual void FormDeactivate()
    {
        if (m_notifyNavigators)
            this->NotifyNavigatorForms(&m_table);
    }

protected:
    void FormCreate() override
    {
        this->AddDataSource(&m_source);
        this->fiMaster().SetDataSource(&m_source);
        this->FDBGrid1()->SetDataSource(&m_source);
        this->FDBGrid1()->SetFieldsInfo(&this->fiMaster());
        if (!m_table.Active())
            m_table.Open();
        // The declared columns first; the window's saved view comes over them.
        ApplyGridColumns();
        Base::FormCreate();
        if (m_hooks) {
            OfficeModule().Notify(m_source).AddHooks(m_notify.get(), m_hooks);
            m_subscribed = true;
        }
        if (QMdiSubWindow* frame = this->SubWindow()) {
            QObject::connect(frame, &QMdiSubWindow::windowStateChanged, this,
                             [this](Qt::WindowStates before, Qt::WindowStates now) {
                                 if ((before & Qt::WindowActive) && !(now & Qt::WindowActive) && this->IsCreated() &&
                                     !this->IsDestroying())
                                     FormDeactivate();
                             });
        }
    }
    void FormDestroy() override
    {
        Unsubscribe();
        Base::FormDestroy();
    }

    // The form of the detail panel, made on first use.
    QFormLayout* DetailForm()
    {
        if (!m_detailForm) {
            m_detailForm = new QFormLayout(this->DetailPanel());
            m_detailForm->setObjectName(QStringLiteral("loDetail"));
        }
        return m_detailForm;
    }
    // A titled group of editors on the detail panel.
    QFormLayout* AddGroup(const QString& name, const QString& title)
    {
        auto* box = new QGroupBox(title, this->DetailPanel());
        box->setObjectName(name);
        auto* form = new QFormLayout(box);
        DetailForm()->addRow(box);
        return form;
    }
    // An edit of a field of the register's table with its label (in Form,
    // else on the detail panel); a read-only one is disabled and takes no
    // focus.
    TFDBEdit* AddEdit(const QString& field, const QString& label, QFormLayout* form = nullptr, bool readOnly = false)
    {
        QFormLayout* layout = form ? form : DetailForm();
        TFDBEdit* edit = MakeEdit(field, layout->parentWidget(), readOnly);
        layout->addRow(label, edit);
        return edit;
    }
    // Two edits on one row under one label: a code and its name, the name
    // read-only when NameReadOnly.
    void AddEditPair(const QString& field, const QString& nameField, const QString& label, QFormLayout* form,
                     bool nameReadOnly)
    {
        auto* row = new QWidget(form->parentWidget());
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(MakeEdit(field, row, false), 1);
        box->addWidget(MakeEdit(nameField, row, nameReadOnly), 3);
        form->addRow(label, row);
    }
    TFDBCheckBox* AddCheck(const QString& field, const QString& caption, QFormLayout* form = nullptr)
    {
        QFormLayout* layout = form ? form : DetailForm();
        auto* box = new TFDBCheckBox(layout->parentWidget());
        box->setObjectName(QStringLiteral("cb") + field);
        box->setText(caption);
        box->SetDataSource(&m_source);
        box->SetDataField(field);
        layout->addRow(QString(), box);
        return box;
    }
    // The grid columns of the window: the named fields first, in this order;
    // the other fields' columns follow them when OthersFollow, else they are
    // hidden. The tables' spare fields ("Filler…") are never shown.
    void SetGridColumns(const QStringList& fields, bool othersFollow = false)
    {
        m_columns = fields;
        m_othersFollow = othersFollow;
    }

private:
    TFDBEdit* MakeEdit(const QString& field, QWidget* parent, bool readOnly)
    {
        auto* edit = new TFDBEdit(parent);
        edit->setObjectName(QStringLiteral("ed") + field);
        edit->SetDataSource(&m_source);
        edit->SetDataField(field);
        if (readOnly) {
            // The edit follows its field's own read-only state as the record
            // moves; a value the window only shows is disabled outright.
            edit->setEnabled(false);
            edit->setFocusPolicy(Qt::NoFocus);
        }
        return edit;
    }
    void ApplyGridColumns()
    {
        TFDBGrid* grid = this->FDBGrid1();
        if (!m_columns.isEmpty() && !m_othersFollow) {
            shell::ShowGridColumns(grid, m_columns);
            return;
        }
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (const dataset::TField* field = grid->ColumnField(c))
                grid->setColumnHidden(c, field->FieldName().startsWith(QStringLiteral("Filler"), Qt::CaseInsensitive));
        QHeaderView* header = grid->horizontalHeader();
        int visual = 0;
        for (const QString& name : m_columns) {
            for (int c = 0; c < grid->ColumnCount(); ++c) {
                dataset::TField* field = grid->ColumnField(c);
                if (!field || field->FieldName().compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                grid->setColumnHidden(c, false);
                header->moveSection(header->visualIndex(c), visual++);
                break;
            }
        }
    }
    void Unsubscribe()
    {
        if (m_subscribed && dmK)
            dmK->Notify(m_source).RemoveHooks(m_notify.get(), m_hooks);
        m_subscribed = false;
    }

    const data::TAgendaDef& m_agenda;
    TFTable& m_table;
    dataset::TDataSource& m_source;
    unsigned m_hooks;
    int m_viewMode;
    bool m_notifyNavigators;
    QFormLayout* m_detailForm = nullptr;
    QStringList m_columns;
    bool m_othersFollow = false;
    std::unique_ptr<data::TFormNotifyAdapter<shell::TfmAbsDb>> m_notify;
    bool m_subscribed = false;
};

// Brings the window held in Form to the front (restoring it when minimised)
// and answers true, or creates it as an MDI child (under the wait cursor
// when WaitCursor) and answers false. Nothing is made without the office
// data module. A window refused for the user's rights (its message shown)
// leaves Form empty.
template <class T>
bool ShowKForm(QPointer<T>& form, bool waitCursor = true)
{
    if (form) {
        form->ShowAndActivate();
        return true;
    }
    if (!dmK)
        return false;
    std::unique_ptr<TWaitCursorScope> wait;
    if (waitCursor)
        wait = std::make_unique<TWaitCursorScope>();
    try {
        form = shell::CreateForm<T>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

}  // namespace pelorn::office
