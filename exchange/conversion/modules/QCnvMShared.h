#pragma once

#include "data/QGConversionRun.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace pelorn {
class TFTable;
}
namespace pelorn::db {
class Database;
}
namespace pelorn::exchange {
class TFandData;
class TFandField;
}  // namespace pelorn::exchange
namespace pelorn::payroll {
class TdmM;
}

// What the payroll's steps of the DOS edition's conversion share: the
// symbol prefixes and the symbol split, the import year, the table groups
// held for batch work, the emptying of the employee and wage tables, the
// key generators, and the common course of a step (its fields, its records
// each in a record unit, its error lines, progress and count line).
namespace pelorn::exchange::conversion {

using TMValues = std::vector<std::pair<QString, QVariant>>;

// --- symbols and the import year ---------------------------------------------------
struct TMSymbolPrefixes {
    QString PrefVS, PrefKS;
};
// "PrefVS" and "PrefKS" of "PREFIXES.INI" (the user's copy, then the
// program's), "v" and "k" when missing or empty.
TMSymbolPrefixes ReadPayrollSymbolPrefixes();
// The variable and constant symbols of an old symbol text: every "/"
// removed, the variable symbol cut out by PrefVS, then the constant symbol
// out of what is left by PrefKS.
struct TMSymbols {
    QString VarSym, KonSym;
};
TMSymbols SplitPayrollSymbol(const QString& text, const TMSymbolPrefixes& prefixes);
// The year of the old payroll period the first step stored (the run's
// "MzOb"); without one the current year, and the protocol says so.
int ImportedPayrollYear(data::TConversionRun& run);

// --- table groups ------------------------------------------------------------------
// Tables held for batch work in their order; when one cannot be held,
// those taken are given back and the group is not held. Released (in
// reverse order) at the end of its scope at the latest. Outside a company's
// unit of work the tables are held for exclusive use; inside one the
// conversion holds the new company for itself already, and the engine
// cannot take a table's exclusive use within an open unit.
class TMBatchGroup {
public:
    TMBatchGroup(const data::TConversionRun& run, const std::vector<TFTable*>& tables);
    ~TMBatchGroup();
    TMBatchGroup(const TMBatchGroup&) = delete;
    TMBatchGroup& operator=(const TMBatchGroup&) = delete;
    bool Held() const { return m_held; }
    void Release();

private:
    std::vector<TFTable*> m_taken;
    bool m_held = false;
};
// The employee group (the address book, the employees with their detail
// tables and the key generators' table) and the wage group (the wages and
// their eight detail tables).
std::vector<TFTable*> EmployeeTableGroup(payroll::TdmM& module);
std::vector<TFTable*> WageTableGroup(payroll::TdmM& module);
// Every row of MZAMEST, MDETI, MPRIJM, MOPSLOZ, MOPSR, MDOVOL and MROCVZ,
// and of MMZDY and its detail tables but MNEZDC, deleted.
void EmptyEmployeeTables(payroll::TdmM& module);
void EmptyWageTables(payroll::TdmM& module);
// The key generators of MOPNEZDC, MOPSLOZ and MOPSR, and of MMZDY and its
// eight detail tables, raised above their tables' largest keys.
void SyncRepeatedItemKeyGenerators(payroll::TdmM& module);
void SyncWageKeyGenerators(payroll::TdmM& module);

// --- rows ----------------------------------------------------------------------------
// Appends a row of the module's table with the values: texts without their
// trailing blanks and cut to the field's size, the change stamps added when
// the table has them. Bound values only.
void InsertPayrollRow(db::Database& database, TFTable& table, const TMValues& values);
// Sets the values (cut as above) on the rows whose Keys hold KeyValues.
void UpdatePayrollRows(db::Database& database, TFTable& table, const TMValues& values, const QStringList& keys,
                       const QVariantList& keyValues);
// A text of an old field as stored: the raw text without trailing blanks
// (empty for a field the layout lacks).
QString OldText(const exchange::TFandField* field);
// The date of an old date field; invalid when the field holds none (or is
// no date field).
QDateTime OldDate(const exchange::TFandField* field);
// Refuses a row whose key the table holds already, before it is written:
// "<Caption> <value> již existuje.".
void RefuseStoredKey(db::Database& database, TFTable& table, const QStringList& keys, const QVariantList& values,
                     const QString& caption);

// The next key of the table's generator.
int NextPayrollKey(TFTable& table);

// The names of the pattern with each of the letters for its "%1".
QStringList LetteredNames(const QString& pattern, const QString& letters);

// The deduction columns of an old record (the repeated deductions and the
// monthly wages share them): "Spoření", "Pojištění", "Výživné" and A to F.
// Nazev is the fixed name when it equals Castka, else the old text field.
struct TMDeductionColumns {
    QString Nazev, Castka, Firma, Ucet, BaUcet, Symb, SpecSym;
};
std::vector<TMDeductionColumns> PayrollDeductionColumns();
// The old fields those columns read.
QStringList DeductionFieldNames(const std::vector<TMDeductionColumns>& columns);

// --- the common course of a step ---------------------------------------------------
class TMStepCourse {
public:
    TMStepCourse(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                 const data::TImportProgressFunc& progress, int& errors, int interval);
    // The old field of the name. A required field the layout lacks is
    // noted (RequireFields raises); an optional one reads as empty, with one
    // protocol line.
    exchange::TFandField* Field(const QString& name, bool required = true);
    // Raises EFandDataError "Nebyly nalezeny definice údajů pro %s", naming
    // the file and the first field missing.
    void RequireFields() const;
    // Writes the heading line into the work log.
    void Heading(const QString& text) const;
    // Every old record in a record unit of its own: Record writes it and
    // names it by two values. A failure rolls the record's rows back,
    // writes "<id1> <id2>" and "  chyba: <message>" (Logged) and is
    // counted. The progress is called every Interval records; a false
    // answer ends the walk and the result is false.
    bool Records(const std::function<void(QString& id1, QString& id2)>& record, bool logged = true);
    // The count line: "přeneseno záznamů: %d" and "nepřeneseno: %d".
    void CountLine() const;
    // A row that may fail alone: written in a unit of its own; a failure is
    // cancelled and counted in the driver's counter and, with a Label, logged
    // as "<label>" and "  chyba: <message>".
    void Item(const std::function<void()>& write, const QString& label = QString());

    payroll::TdmM& Module;
    data::TConversionRun& Run;
    exchange::TFandData& File;
    db::Database& Database;
    int Interval;
    int Transferred = 0, Failed = 0;

private:
    const data::TImportProgressFunc& m_progress;
    int& m_errors;
    QStringList m_missing;
};

// The old fields of a step by name, all required: RequireFields raises
// for those the layout lacks.
class TMFields {
public:
    TMFields(TMStepCourse& c, const QStringList& names);
    QString Text(const QString& name) const { return OldText(m_fields.value(name)); }
    double Number(const QString& name) const { return m_fields.value(name)->AsFloat(); }
    bool Flag(const QString& name) const { return m_fields.value(name)->AsBoolean(); }
    QDateTime Date(const QString& name) const { return OldDate(m_fields.value(name)); }

private:
    QHash<QString, exchange::TFandField*> m_fields;
};

// The values of a deduction row of the old record's columns: Nazev,
// Castka, Firma, UcetMD empty, UcetD, BaUcet and KodBanky by the account
// split, VarSym and KonSym by the symbol split, SpecSym, Druh empty.
TMValues DeductionValues(const TMFields& f, const TMDeductionColumns& d, const TMSymbolPrefixes& prefixes);

// The message of an exception as the work log shows it.
QString FailureText(const std::exception& e);

}  // namespace pelorn::exchange::conversion
