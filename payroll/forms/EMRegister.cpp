/*
 * Supplies the register windows with detail editors, function menu items and proposed values.
 * Editors are bound to the register's data source as they are added, and WireDefaults, called from
 * FormCreate, later gives them and the grid one shared handler.
 */
#include "payroll/forms/EMRegister.h"

#include "foundation/forms/FDBCtrls.h"
#include "framework/QFAbsDbMenu.h"
#include "platform/dataset/TField.h"

#include <QAction>
#include <QFormLayout>
#include <QMenu>

#include <utility>

namespace pelorn::payroll {

// Created on first use, so a window without editors gets no layout; the panel passed as parent
// owns it.
QFormLayout* TfmMRegisterBase::DetailForm()
{
    if (!m_detailForm) {
        m_detailForm = new QFormLayout(DetailPanel());
        m_detailForm->setObjectName(QStringLiteral("loDetail"));
    }
    return m_detailForm;
}

TFDBEdit* TfmMRegisterBase::NewEdit(const QString& field)
{
    auto* edit = new TFDBEdit(DetailPanel());
    edit->setObjectName(QStringLiteral("ed") + field);
    edit->SetDataSource(&m_source);
    edit->SetDataField(field);
    return edit;
}

// The caption is the given label, else the field's display label, else the field name, which also
// covers a field the table does not have.
TFDBEdit* TfmMRegisterBase::AddEdit(const QString& field, const QString& label)
{
    TFDBEdit* edit = NewEdit(field);
    QString caption = label;
    if (caption.isEmpty())
        if (const dataset::TField* f = m_table.FindField(field))
            caption = f->DisplayLabel();
    DetailForm()->addRow(caption.isEmpty() ? field : caption, edit);
    return edit;
}

TFDBEdit* TfmMRegisterBase::AddEdit(const QString& field, QWidget* label)
{
    TFDBEdit* edit = NewEdit(field);
    DetailForm()->addRow(label, edit);
    return edit;
}

QAction* TfmMRegisterBase::AddFunction(const QString& name, const QString& caption, std::function<void()> command)
{
    QAction* item = pmEditor()->FunctionsMenu()->addAction(caption);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, [command = std::move(command)] { command(); });
    return item;
}

void TfmMRegisterBase::FillDefaultValue(dataset::TField* field)
{
    if (!field || !m_defaults)
        return;
    const QVariant value = m_defaults(PayrollModule(), field);
    // An equal value is not assigned again, so the field is written only for a real change.
    if (value != field->Value())
        field->SetValue(value);
}

void TfmMRegisterBase::WireDefaults()
{
    if (!m_defaults)
        return;
    const auto fill = [this](QObject*, dataset::TDataSet*, dataset::TField* field) { FillDefaultValue(field); };
    FDBGrid1()->OnDefaultDBValue = fill;
    // The search covers nested children too, but an editor added after this call gets no
    // proposals.
    for (TFDBEdit* edit : DetailPanel()->findChildren<TFDBEdit*>())
        edit->OnDefaultDBValue = fill;
    for (TFDBCheckBox* box : DetailPanel()->findChildren<TFDBCheckBox*>())
        box->OnDefaultDBValue = fill;
}

}  // namespace pelorn::payroll
