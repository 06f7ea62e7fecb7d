/*
 * Gives the register windows their shared behaviour: bound editors, grid columns, caption and the
 * reaction to a change of company. A derived constructor adds editors and column lists, and its
 * FormCreate adds the data sources before calling the one here. The column lists stay in
 * m_gridColumns, from which a grid is laid out again when its model is reset with new fields.
 */
#include "ledger/forms/QFLRegister.h"

#include "data/QAgendas.h"
#include "data/QboAccessRights.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

#include <QFormLayout>
#include <QHeaderView>

#include <algorithm>
#include <stdexcept>

namespace pelorn::ledger {

// Module() throws while this is false, so it can be asked before a window is built.
bool LedgerRegistersReady() { return dmL != nullptr; }

TfmLRegister::TfmLRegister(const data::TAgendaDef& agenda, QWidget* parent) : TfmAbsDb(parent), m_agenda(agenda) {}

TfmLRegister::~TfmLRegister()
{
    // Cuts the reset handlers before the base classes are torn down, so a late model reset queues
    // no more work on this window.
    for (TGridColumns& g : m_gridColumns)
        QObject::disconnect(g.reset);
}

TdmL& TfmLRegister::Module()
{
    if (!dmL)
        throw std::logic_error("TfmLRegister: chybí datový modul účetnictví");
    return *dmL;
}

void TfmLRegister::InitAccessEntity()
{
    // An agenda whose entity number is zero or negative gets no access entity.
    m_accessEntity = m_agenda.Entity > 0 ? data::FindAccessEntity(m_agenda.Entity) : nullptr;
}

bool TfmLRegister::IsForFirma() { return m_agenda.Serves(data::BookKindOf(Module().FirmaKind())); }

void TfmLRegister::FormCreate()
{
    // Keeps the title set by the derived constructor before RegisterCaption() replaces it.
    if (m_ownCaption.isEmpty())
        m_ownCaption = windowTitle();
    setWindowTitle(RegisterCaption());
    // The register's own columns first: the window's last view, loaded by
    // the inherited creation, is laid over them.
    // The grid sorts and keeps its views through the field information of
    // the register's table.
    if (MainDataSource()) {
        // Each binding only fills a gap, so a source or field information set earlier by a derived
        // window is kept.
        if (!FDBGrid1()->DataSource())
            FDBGrid1()->SetDataSource(MainDataSource());
        if (!fiMaster().DataSource())
            fiMaster().SetDataSource(MainDataSource());
        if (!FDBGrid1()->FieldsInfo() && FDBGrid1()->DataSource() == fiMaster().DataSource())
            FDBGrid1()->SetFieldsInfo(&fiMaster());
    }
    for (TGridColumns& g : m_gridColumns)
        ApplyGridColumns(g.grid);
    TfmAbsDb::FormCreate();
    // The loaded view survives this pass unless the inherited creation rebuilt the fields.
    for (TGridColumns& g : m_gridColumns)
        RelayGridColumns(g.grid);
}

void TfmLRegister::FirmaChanged()
{
    TfmAbsDb::FirmaChanged();
    // A window whose agenda does not serve the new company's kind of books is closed instead of
    // being relabelled.
    if (!IsForFirma()) {
        FormWindow()->close();
        return;
    }
    SetCaptionText(RegisterCaption());
    // Laid out without comparing the fields, so the register's own columns return for the new
    // company.
    for (TGridColumns& g : m_gridColumns)
        ApplyGridColumns(g.grid);
}

QFormLayout* TfmLRegister::DetailForm()
{
    // Created on first use, so a window without editors gets no form layout from here.
    if (!m_detailForm) {
        m_detailForm = new QFormLayout(DetailPanel());
        m_detailForm->setObjectName(QStringLiteral("loDetail"));
    }
    return m_detailForm;
}

TFDBEdit* TfmLRegister::AddEdit(dataset::TDataSource* source, const QString& field, const QString& label,
                                QFormLayout* form)
{
    QFormLayout* layout = form ? form : DetailForm();
    // The editor's parent is the widget that carries the layout, so a form on another page gets
    // its editors there. The object name is built from the field: Mena gives edMena.
    auto* edit = new TFDBEdit(layout->parentWidget());
    edit->setObjectName(QStringLiteral("ed") + field);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    layout->addRow(label, edit);
    return edit;
}

TFDBCheckBox* TfmLRegister::AddCheck(dataset::TDataSource* source, const QString& field, const QString& caption,
                                     QFormLayout* form)
{
    QFormLayout* layout = form ? form : DetailForm();
    auto* box = new TFDBCheckBox(layout->parentWidget());
    box->setObjectName(QStringLiteral("cb") + field);
    box->setText(caption);
    box->SetDataSource(source);
    box->SetDataField(field);
    // The box carries its own caption, so the label side of the row stays empty.
    layout->addRow(QString(), box);
    return box;
}

// A second call for the same grid replaces its list and keeps the reset connection. A grid that
// has no columns yet is only remembered here; FormCreate applies the list again once the source is
// bound.
void TfmLRegister::SetGridColumns(TFDBGrid* grid, TColumns columns)
{
    for (TGridColumns& g : m_gridColumns) {
        if (g.grid == grid) {
            g.columns = std::move(columns);
            ApplyGridColumns(grid);
            return;
        }
    }
    m_gridColumns.push_back({grid, std::move(columns), {}, nullptr, {}});
    ApplyGridColumns(grid);
}

// Hides every column, then shows the wanted ones from left to right. With fields Nazev, Mena and
// the list Mena, Nazev, column 1 moves to place 0 and column 0 to place 1.
void TfmLRegister::ApplyGridColumns(TFDBGrid* grid)
{
    if (!grid)
        return;
    auto it = std::find_if(m_gridColumns.begin(), m_gridColumns.end(),
                           [grid](const TGridColumns& g) { return g.grid == grid; });
    if (it == m_gridColumns.end())
        return;
    QAbstractItemModel* model = grid->model();
    // The columns are laid out again whenever the grid's data are read anew
    // (a table reopened for another company rebuilds its fields).
    if (model && it->model != model) {
        // A grid can be given another model, so the old connection is dropped first and one
        // handler per grid remains.
        QObject::disconnect(it->reset);
        it->model = model;
        it->reset = connect(model, &QAbstractItemModel::modelReset, this, [this, grid] {
            // Queued so that the layout runs after the reset has finished. The QPointer turns null
            // if the grid is deleted in the meantime, and RelayGridColumns then returns at once.
            QMetaObject::invokeMethod(
                this, [this, g = QPointer<TFDBGrid>(grid)] { RelayGridColumns(g); }, Qt::QueuedConnection);
        });
    }
    // Remembers which fields this layout was made for; RelayGridColumns compares against it.
    it->fields = ColumnFields(grid);
    const TColumns& wanted = it->columns;
    QHeaderView* header = grid->horizontalHeader();
    const int count = grid->ColumnCount();
    for (int c = 0; c < count; ++c)
        grid->setColumnHidden(c, true);
    int visual = 0;
    for (const auto& [name, width] : wanted) {
        for (int c = 0; c < count; ++c) {
            dataset::TField* field = grid->ColumnField(c);
            if (!field || field->FieldName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            grid->setColumnHidden(c, false);
            // The place advances only on a match, so a listed name without a column leaves no gap.
            header->moveSection(header->visualIndex(c), visual++);
            if (width > 0)
                grid->setColumnWidth(c, width);
            break;
        }
    }
}

// The list holds the field objects, not their names, so fields built anew under the same names
// normally count as different.
QList<const dataset::TField*> TfmLRegister::ColumnFields(const TFDBGrid* grid)
{
    QList<const dataset::TField*> fields;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        fields.append(grid->ColumnField(c));
    return fields;
}

void TfmLRegister::RelayGridColumns(TFDBGrid* grid)
{
    if (!grid)
        return;
    // A reset over the same fields (a filter, a new sort, a record inserted)
    // keeps the header and with it the view the user chose; only fields
    // built anew are laid out again.
    for (const TGridColumns& g : m_gridColumns)
        if (g.grid == grid && g.fields == ColumnFields(grid))
            return;
    ApplyGridColumns(grid);
}

// Walks the header by place on screen, so columns moved by the user are returned in their present
// order; hidden columns and those without a field are left out.
QStringList TfmLRegister::VisibleColumnFields(TFDBGrid* grid) const
{
    QStringList fields;
    if (!grid)
        return fields;
    QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (grid->isColumnHidden(c))
            continue;
        if (dataset::TField* field = grid->ColumnField(c))
            fields.append(field->FieldName());
    }
    return fields;
}

}  // namespace pelorn::ledger
