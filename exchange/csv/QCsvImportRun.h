#pragma once

#include "data/DAbs.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn {
class TFTable;
}
namespace pelorn::dataset {
class TField;
class TTable;
}  // namespace pelorn::dataset

// The import of a CSV file's lines into a table through its data module:
// every line is posted through the table with all the module's rules
// attached (checks, stamps, rights, key handling, the save's unit of work
// with its totals), so a line is stored whole with everything its save
// writes, or not at all. The rights are checked before any line is read.
// A question a rule asks during a line is not shown: the run answers it as
// a refusal and the line fails with the question's text. The run's own
// questions (generated values, link fields, the error count, cancelling)
// go to the user through the message boxes.
namespace pelorn::exchange::csv {

// The rights of the agenda windows' local menu: import and export.
inline constexpr int kRightImport = 250;
inline constexpr int kRightExport = 251;

// One column of the file: its name in the header and the field it is
// mapped to (none: not imported); a column is imported when checked and
// mapped.
struct TImportPair {
    QString Name;
    dataset::TField* Field = nullptr;  // not owned
    bool Checked = false;
    QString GetFieldLabel() const;
};

// The first field of the table, in field order, that the import may write
// (IsImportTarget) and whose display label equals Text exactly
// (case-sensitive); none when there is none. A calculated field showing a
// stored one under the same label (the address book's full name before its
// name) never hides the stored field.
dataset::TField* FindImportTargetByDisplayLabel(dataset::TDataSet& table, const QString& text);
// The columns of a header: each mapped to the field
// FindImportTargetByDisplayLabel finds, checked exactly when there is one.
// A file the export wrote from the same table thereby maps every column it
// wrote from a stored field.
std::vector<TImportPair> BuildImportMapping(dataset::TDataSet& table, const QStringList& header);
// Unchecks every other column with the same target as column Index.
void UncheckDuplicateTargets(std::vector<TImportPair>& columns, int index);
// The fields of the table's primary index.
std::vector<dataset::TField*> PrimaryIndexFields(dataset::TTable& table);

// A field that may need a generated value: of a unique index, or a link to
// the master table.
struct TGenUniqueField {
    dataset::TField* Field = nullptr;  // not owned
    bool Mapped = false;
    bool IsMasterLink = false;
    bool IsUnique = false;
};

// The fields of the table's unique indexes and its master link fields.
class TGenUniqueFields {
public:
    explicit TGenUniqueFields(dataset::TTable& table);
    std::vector<TGenUniqueField>& Items() { return m_items; }
    TGenUniqueField* FindField(const dataset::TField* field);
    // The start values: the next value after each field's greatest value
    // in the table (TdmAbs::ReadUniqueMaxValues).
    void ReadStartValues(data::TdmAbs& module);
    // The next value of each field (all, or only the unmapped ones).
    void AdvanceValues(data::TdmAbs& module, bool all);
    // Gives every field that is no master link and, unless All, not mapped
    // its next value.
    void SetGeneratedValues(bool all);

private:
    dataset::TTable& m_table;
    std::vector<TGenUniqueField> m_items;
    std::vector<data::TUniqueValueGenerator> m_generators;  // parallel to m_items
};

enum class TCsvDuplicateMode { KeepOld = 0, Overwrite = 1, CreateNew = 2 };

struct TCsvImportParams {
    QChar Separator = QLatin1Char(';');
    QChar Delimiter = QLatin1Char('"');
    // Data lines to import (counted from the first after the header);
    // negative: all.
    int LineCount = -1;
    TCsvDuplicateMode Mode = TCsvDuplicateMode::KeepOld;
    // The master option: import into the current master record (the link
    // fields come from it); its caption names it in the question.
    bool WithMaster = false;
    QString MasterCaption;
    // Fields that must receive a value from the file.
    std::vector<dataset::TField*> RequiredFields;
};

class TCsvImportRun {
public:
    // Records: the file's records (SplitCsvRecords), the header first.
    // Columns: the wizard's mapping, changed by the checks (link fields the
    // user agreed not to import become unchecked).
    TCsvImportRun(data::TdmAbs& module, TFTable& table, const QStringList& records, std::vector<TImportPair>& columns,
                  TCsvImportParams params);
    ~TCsvImportRun();
    TCsvImportRun(const TCsvImportRun&) = delete;
    TCsvImportRun& operator=(const TCsvImportRun&) = delete;

    // The checks before a run: the rights (import 250 on the table's
    // entity, a new record, and in the overwrite mode a change), the link
    // fields, the required fields and the generated-values question. False
    // when refused (the reason was shown); the run must then not start.
    bool CheckBeforeRun();
    // The refusal of the rights alone: empty when the user may import (right
    // 250 and the rights to add, and to change for an overwrite, on the
    // table's access entity); a table without an entity is refused.
    QString RightsRefusal() const;

    // Imports the lines. OnLine is called after every line (progress and
    // pending events); OnCancelRequested answers whether the user asked to
    // stop, which is then confirmed with "Opravdu chcete přerušit import
    // dat?". The table's confirmations, index, filter and master link are
    // restored afterwards, also after an exception.
    void Run();
    std::function<void(int line)> OnLine;
    std::function<bool()> OnCancelRequested;
    // Called when the user declined to stop, to clear the request.
    std::function<void()> OnCancelDeclined;

    // The lines of the error list: per failed line a heading and a reason.
    const QStringList& Errors() const { return m_errors; }
    int ImportedCount() const { return m_imported; }
    int FailedCount() const { return m_errorCount; }
    bool Cancelled() const { return m_cancelled; }
    // Shows the results: the error list under "Seznam chybových hlášení po
    // importu dat" through ShowErrors, otherwise "Import dat nebyl
    // dokončen." or "Import dat byl proveden.".
    void ShowResults(const std::function<void(const QString& caption, const QStringList& lines)>& showErrors) const;

private:
    bool CheckLinkFields();
    bool CheckRequiredFields();
    bool ConfirmGeneratedValues(bool linksExcluded);
    bool IsFieldMapped(const dataset::TField* field) const;
    void ApplyMappedFlags();
    void ImportRows();
    // One line; true when it failed (its reason is in the error list).
    bool ImportLine(int lineNo);
    void AssignRowValues(int lineNo, const QStringList& values);
    bool LocateByPrimaryKey(const QStringList& values);
    QString MappedUniqueFieldNames() const;
    void AddLineError(int lineNo, const QString& reason);
    // Counts a failed line; false when the user chose to stop.
    bool CountImportError();

    data::TdmAbs& m_module;
    TFTable& m_table;
    const QStringList& m_records;
    std::vector<TImportPair>& m_columns;
    TCsvImportParams m_params;
    TGenUniqueFields m_gen;
    std::vector<dataset::TField*> m_keyFields;
    QStringList m_errors;
    int m_errorCount = 0;
    int m_imported = 0;
    bool m_askOnErrors = true;
    bool m_cancelled = false;
};

}  // namespace pelorn::exchange::csv
