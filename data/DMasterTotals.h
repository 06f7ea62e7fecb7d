#pragma once

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <vector>

namespace pelorn {
class TFTable;
}

namespace pelorn::data {

// Keeps a total of detail rows in their master row. Moves the detail
// field's value out of the master row the detail belonged to (old values)
// and into the one it belongs to now. The master writes join the unit of
// work of the detail's save (dataset::TSaveUnit), so they are committed with
// the detail row and rolled back when the detail's post or delete fails; a
// failed update undoes its own writes at once and the detail's save is
// refused (RefuseRelatedUpdate): no detail is stored without its totals.
//
// DetailKeyIndexes are field indexes of the detail dataset holding the
// master key values (paired with MasterKeyFields, ";"-separated). OldValues
// are the detail record's values by field index before the change, empty
// for a new record. Refuses with "Záznam uzamčen uživatelem %s." (the
// holder and his station, dataset::ERefused) when another user holds the
// master row; raises "Neexistuje nadřízený záznam - %s" with the
// master table's name when Required and no master row matches.
void UpdateMasterTotals(TFTable& masterTable, const QString& masterKeyFields, const std::vector<int>& detailKeyIndexes,
                        dataset::TField& detailField, const QString& masterFieldName, const QVariantList& oldValues,
                        bool removing, bool additive, bool required);

// One total of UpdateMasterTotals: the detail field summed into the
// master field.
struct TMasterTotal {
    dataset::TField* DetailField = nullptr;
    QString MasterFieldName;
};

// Several totals of one master row moved together: the row is located,
// locked, edited and stored once for all of them.
void UpdateMasterTotals(TFTable& masterTable, const QString& masterKeyFields, const std::vector<int>& detailKeyIndexes,
                        const std::vector<TMasterTotal>& totals, const QVariantList& oldValues, bool removing,
                        bool additive, bool required);

// The detail record's values by field index as they were when its edit
// began (empty while inserting): the OldValues of UpdateMasterTotals.
QVariantList DetailOldValues(dataset::TDataSet& detail);

// No update runs (UpdateNesting is 0); before-post rules of the modules
// stand aside while it is false.
bool MasterSumUpdateIdle();
void BeginMasterUpdate();
void EndMasterUpdate();

// The code of a save refused because a row it moves (a master total, a
// journal line, a reservation, a paid amount) could not be written.
inline const QString kRefusalRelatedNotUpdated = QStringLiteral("RelatedNotUpdated");
// The refusal of a save whose related rows in TableName (the table's
// caption) could not be written for Error: code kRefusalRelatedNotUpdated,
// "Nelze aktualizovat údaje v tabulce <table>. <reason>". A refusal the
// update raised itself (a row another station holds, "Záznam uzamčen
// uživatelem …") is answered as it is.
dataset::TRefusal RelatedUpdateRefusal(const QString& tableName, const std::exception& error);
dataset::TRefusal RelatedUpdateRefusal(const QString& tableName, const QString& reason);
// Raises RelatedUpdateRefusal as ERefused: the record is not stored, the
// dataset stays in edit with the user's values and nothing of the save stays.
[[noreturn]] void RefuseRelatedUpdate(const QString& tableName, const std::exception& error);

// The decision whether to store a record whose related totals could not be
// updated.
inline const QString kDecisionSaveWithoutMasterUpdate = QStringLiteral("SaveWithoutMasterUpdate");
// In a rule of Record's save unit, after an update of related totals failed
// and undid its own writes (caption of the record's agenda, the table not
// updated, the error). The question "Nelze aktualizovat údaje v tabulce %s.
// %s ... Chcete přesto uložit záznam?" is the save's decision, asked once
// its unit has rolled back (dataset::TRefusal::Confirm raised here): No
// leaves the record in edit with nothing stored; Yes saves again, and then
// this answers true, the record is stored without the update and the
// warning to run data maintenance follows the commit.
bool AskSaveWithoutMasterUpdate(dataset::TDataSet& record, const QString& caption, const QString& tableName,
                                const QString& errorText);

// The post-error handler of program tables: a key violation shows the
// discrepancy list "Nesrovnalosti - <label>" with "Hodnota klíčového údaje
// je již použitá v jiném záznamu. Zadejte jinou hodnotu klíčového údaje."
// and turns into a silent abort; other errors pass unchanged.
void HandleKeyViolation(dataset::TDataSet& table, const std::exception& error, dataset::TDataAction& action);

}  // namespace pelorn::data
