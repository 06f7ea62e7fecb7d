#pragma once

#include "data/QAccessEntities.h"
#include "framework/QFAbsDb.h"
#include "framework/QGridViews.h"

#include <QPointer>
#include <QStringList>

namespace pelorn {
class TFDBGrid;
class TFTable;
}  // namespace pelorn
namespace pelorn::dataset {
class TDataSource;
}

// The code lists of the warehouse part of the invoicing and warehouse
// module: warehouses, stock groups, movement types, serial numbers, the
// Intrastat goods codes, and the e-shop's producers and departments. Each is a plain grid over one table of the
// module's data module; the records' keys, defaults and checks are the data module's, the record commands, views and
// filters the agenda frame's.
namespace pelorn::warehouse::registers {

// The access entity of the warehouse code lists.
inline constexpr int kEntitySkladoveSeznamy = data::EntitySklady;
// The access entity the Intrastat goods codes are kept under.
inline constexpr int kEntityKodyIntrastatu = data::EntityPrijateFaktury;

using shell::GridColumnFields;
using shell::ShowGridColumns;

// The frame of the code-list windows: the table's source bound to the field
// information and the grid, the access entity, the grid-only layout and the
// declared columns (every field of the table when none are declared).
class TfmSAbsRegister : public shell::TfmAbsDb {
    Q_OBJECT
public:
    TfmSAbsRegister(int entity, TFTable& table, dataset::TDataSource& source, QWidget* parent = nullptr);

    void InitAccessEntity() override;
    int GetDefaultViewMode() override { return 2; }
    // The fields shown as grid columns, in their visual order.
    QStringList VisibleColumnFields() const;
    TFTable& Table() const { return m_table; }

protected:
    void FormCreate() override;
    void SetGridColumns(const QStringList& fields) { m_columns = fields; }

private:
    void ApplyGridColumns();
    int m_entity;
    TFTable& m_table;
    dataset::TDataSource& m_source;
    QStringList m_columns;
};

// "Seznam skladů": a change of the warehouses stored or cancelled rebuilds
// the warehouse trees of the open navigator windows.
class TfmSklady : public TfmSAbsRegister {
    Q_OBJECT
public:
    explicit TfmSklady(QWidget* parent = nullptr);
    void DataStateChanged(dataset::TDataSource* source) override;
    void RefreshDependentForms(dataset::TDataSet* dataSet) override;
};

class TfmSkupiny : public TfmSAbsRegister {
    Q_OBJECT
public:
    explicit TfmSkupiny(QWidget* parent = nullptr);
};

class TfmTypyPohybu : public TfmSAbsRegister {
    Q_OBJECT
public:
    explicit TfmTypyPohybu(QWidget* parent = nullptr);
};

// "Seznam výrobních čísel": like the warehouses, it tells the navigator
// windows when the serial numbers changed.
class TfmSVyrobniCisla : public TfmSAbsRegister {
    Q_OBJECT
public:
    explicit TfmSVyrobniCisla(QWidget* parent = nullptr);
    void DataStateChanged(dataset::TDataSource* source) override;
    void RefreshDependentForms(dataset::TDataSet* dataSet) override;
};

class TfmKodyIntra : public TfmSAbsRegister {
    Q_OBJECT
public:
    explicit TfmKodyIntra(QWidget* parent = nullptr);
};

// "Výrobci": the producers of the goods offered in the e-shop.
class TfmEVyrobci : public TfmSAbsRegister {
    Q_OBJECT
public:
    explicit TfmEVyrobci(QWidget* parent = nullptr);
};

// "Oddělení E-obchodu": the departments of the e-shop.
class TfmESkupiny : public TfmSAbsRegister {
    Q_OBJECT
public:
    explicit TfmESkupiny(QWidget* parent = nullptr);
};

extern QPointer<TfmSklady> fmSklady;
extern QPointer<TfmSkupiny> fmSkupiny;
extern QPointer<TfmTypyPohybu> fmTypyPohybu;
extern QPointer<TfmSVyrobniCisla> fmSVyrobniCisla;
extern QPointer<TfmKodyIntra> fmKodyIntra;
extern QPointer<TfmEVyrobci> fmEVyrobci;
extern QPointer<TfmESkupiny> fmESkupiny;

// The openers: true when the window existed (brought to the front), false
// when it was created (or refused for the user's rights, the refusal shown).
bool ShowSkladyForm();
bool ShowSkupinyForm();
bool ShowTypyPohybuForm();
bool ShowSVyrobniCislaForm();
bool ShowKodyIntraForm();
bool ShowEVyrobciForm();
bool ShowESkupinyForm();

// Registers the windows of this library with the module's dispatcher and
// the main window's commands (the code lists, the movements browser and the
// Intrastat statement wizard); called once by the start-up.
void RegisterWarehouseRegisters();
void UnregisterWarehouseRegisters();

}  // namespace pelorn::warehouse::registers
