#pragma once

#include "data/QGConversionRun.h"
#include "platform/dataset/DataSetTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pelorn {
class TFTable;
class TExIniFile;
}  // namespace pelorn
namespace pelorn::db {
class Database;
}  // namespace pelorn::db
namespace pelorn::dataset {
class TDataSet;
class TDataSource;
class TField;
class TTable;
}  // namespace pelorn::dataset

namespace pelorn::data {

// The code of the period check's refusal: a record outside the processed
// period is neither edited, deleted nor stored.
inline const QString kRefusalOutOfPeriod = QStringLiteral("OutOfPeriod");
// The user and time stamps of a record being stored could not be set.
inline const QString kRefusalStampNotWritten = QStringLiteral("StampNotWritten");

// One generator of unique values for an import: one field of a table's
// primary or unique index, with the value it started from, the value it is
// at and whether it is held still.
struct TUniqueValueGenerator {
    QString FieldName;
    QVariant StartValue;
    QVariant CurrentValue;
    bool Locked = false;
};

// Which of the module's databases a registered dataset works on.
enum class TModuleDb { Shared, Local, None };

// The base of every data module. A module owns its components (tables,
// queries, data sources) as members and registers them in its constructor;
// at the end of its constructor it calls Create(), which attaches the
// protocol every module follows to the registered tables:
//  - the system events of every TFTable (period checks, the stamps
//    Uzivatel and Zmeneno, the creator stamp UID, the record's pending
//    writes such as its memo texts), run by the module that
//    SystemEventsOwner() names (the general data module once it exists, so
//    that its CheckPeriod governs every module);
//  - the rights of the user on the access entity of each table that has
//    one (SetAccessEntity): a new, changed or deleted record is refused
//    without them, whatever window or routine asked for it;
//  - the post-error handler turning key violations into a message;
//  - the duplication rule of fields.
// Every post and delete is one unit of work (dataset::TSaveUnit). A module
// adds its rules through data::Rules (DRules.h) before Create(): the
// questions before the unit begins (Before), the checks and writes inside
// it before or after the record's write (InUnit), and the refreshing after
// the commit (AfterCommit). The rights are checked by the table before any
// rule; Create fails (EAssertionFailed naming the table and the event) when
// a handler was assigned over the rules of any module's table.
class TdmAbs {
public:
    TdmAbs();
    TdmAbs(const TdmAbs&) = delete;
    TdmAbs& operator=(const TdmAbs&) = delete;
    virtual ~TdmAbs();

    // The module's class name ("TdmLsys"): the section of its settings.
    virtual QString ClassName() const = 0;

    // --- components ---------------------------------------------------------
    // Registers a table or query of the module (not owned; it lives as long
    // as the module). Tables are registered before Create().
    // OpenData gives it that database (TTable, TQuery).
    void RegisterDataSet(dataset::TDataSet* dataSet, TModuleDb db = TModuleDb::Shared);
    TModuleDb DataSetDb(const dataset::TDataSet* dataSet) const;
    void RegisterDataSource(dataset::TDataSource* source);
    const std::vector<dataset::TDataSet*>& DataSets() const { return m_dataSets; }
    // The registered TFTable components, in registration order.
    std::vector<TFTable*> Tables() const;
    const std::vector<dataset::TDataSource*>& DataSources() const { return m_dataSources; }

    // Attaches the protocol to the registered tables (steps above); called
    // once, at the end of the most derived constructor.
    void Create();

    // The module whose CheckEditInPeriod, CheckDeleteInPeriod,
    // CheckPostInPeriod and WriteCreatorUid run for every module's tables;
    // null: each module runs its own. The general data module sets itself.
    // Every data module alive, in order of creation.
    static const std::vector<TdmAbs*>& Modules();

    static TdmAbs* SystemEventsOwner();
    static void SetSystemEventsOwner(TdmAbs* module);

    // --- processed period ---------------------------------------------------
    bool CheckPeriod() const { return m_checkPeriod; }
    const QDateTime& PeriodFrom() const { return m_periodFrom; }
    const QDateTime& PeriodTo() const { return m_periodTo; }
    bool SepThousand() const { return m_sepThousand; }

    virtual void OpenTables() {}
    // Uzivatel := the current user's ID, Zmeneno := now, in edit or insert
    // state, for the fields the dataset has. A failure refuses the save
    // (dataset::ERefused, code kRefusalStampNotWritten, "Chyba v
    // DoWriteSysInfo <name>" and the failure's text on the next line): no
    // record is stored without its stamps. It runs inside the save's unit,
    // so it shows nothing; the window that started the save shows the text.
    virtual void DoWriteSysInfo(dataset::TDataSet& dataSet);
    // Outside the processed period: refused (dataset::ERefused) with code
    // kRefusalOutOfPeriod and "Záznam nelze editovat|smazat|uložit, protože
    // není ve zpracovávaném období"; the window that started the operation
    // shows the text. CheckPostInPeriod then stamps the record.
    virtual void CheckEditInPeriod(dataset::TDataSet& dataSet);
    virtual void CheckDeleteInPeriod(dataset::TDataSet& dataSet);
    virtual void CheckPostInPeriod(dataset::TDataSet& dataSet);
    // UID := the current user's ID when the dataset has that field.
    virtual void WriteCreatorUid(dataset::TDataSet& dataSet);
    virtual void SetCheckPeriod(bool value);
    virtual void SetPeriodFrom(const QDateTime& value);
    virtual void SetPeriodTo(const QDateTime& value);
    virtual void SetPeriod(const QDateTime& from, const QDateTime& to);
    virtual QString GetIniFileName() const;
    virtual void SetSepThousand(bool value);
    // Start and current value of each generator := the next value after
    // MAX(field) of the table (IncFieldValue rule). A maximum that cannot
    // grow within its field raises IncFieldValue's ERangeError.
    virtual void ReadUniqueMaxValues(dataset::TTable& table, std::vector<TUniqueValueGenerator>& generators);
    // Advances the current value of every generator (only the unlocked ones
    // unless All); false as soon as one came back to its start value or has
    // no next value within its field (IncFieldValue's overflow refusal: no
    // values left; that generator keeps its current value).
    virtual bool UniqueValuesUnchanged(dataset::TTable& table, std::vector<TUniqueValueGenerator>& generators,
                                       bool all);

    // --- overridable protocol ----------------------------------------------
    // Where a module adds the rules of its tables that Create must find in
    // place: the handlers of a refused write (data::Rules(...).OnWriteError)
    // added here run before the general answer to a key another record
    // holds, which Create adds afterwards.
    virtual void HookTables();
    // Whether a refused write of the table gets the general answer to a key
    // another record holds (HandlePostError); a table whose errors go to
    // its callers does not.
    virtual bool ReportsKeyViolations(const TFTable& table) const;
    virtual void WriteCheckRules(TExIniFile& iniFile);
    // Connects the module to the company's (or the program's) engine
    // databases and opens its tables unless NoTables. The base reports
    // failure with an empty error text.
    virtual bool OpenData(db::Database* local, db::Database* shared, bool noTables, QString& errorText);
    virtual void CloseData() {}
    virtual void FirmaChanged();
    virtual bool IsOpen() const { return false; }
    // "LDATA", "CDATA", ...; empty in the base.
    virtual QString ModuleFolder() const { return {}; }
    virtual bool OwnsDataSet(const dataset::TDataSet* dataSet) const;
    virtual void RunMaintenance() {}
    // A company's data phase once every module's RunMaintenance has run
    // (totals that depend on what later modules wrote).
    virtual void RunMaintenanceAfterModules() {}
    // Data maintenance's check of the stored records against the module's
    // rules: the caption of its step (empty: the module has none), and the
    // texts of the records that break them.
    virtual QString RecordCheckCaption() const { return {}; }
    virtual void CheckRecords(QStringList& /*warnings*/, QStringList& /*errors*/) {}
    virtual void CloseDataSets() {}
    virtual void CloseDataSetsL() {}
    virtual void CloseDataSetsS() {}
    virtual bool ReopenDataSets() { return true; }
    virtual bool ReopenDataSetsL() { return true; }
    virtual bool ReopenDataSetsS() { return true; }
    void LoadSettings();
    void SaveSettings();
    virtual void ReadSettings(TExIniFile& iniFile);
    virtual void WriteSettings(TExIniFile& iniFile);
    // DisplayLabel of every TFTable from TableDisplayLabelProvider() (the
    // table descriptions of the general data module) when one is set.
    virtual void SetDisplayLabels();
    virtual void SetTableConfirmations(bool confirmPost, bool confirmDelete);
    virtual bool FillFieldCodeList(dataset::TField* field, QStringList& items, int& value);
    virtual bool IsInPeriod(TFTable& table);
    // The module's part of the conversion of older data, for the DOS edition
    // of this program and for the other older product: the run names the
    // old data and takes the progress, the protocol and the values carried
    // between steps. The base runs the steps installed for the module's
    // folder (InstallConversionEntry), and without them only announces no
    // steps (a table progress of 0 and 0).
    virtual void ImportVormData(TConversionRun& run);
    virtual void ImportPelorn5xData(TConversionRun& run);

    void ApplySepThousand(bool on);
    // Opens the table; a missing work index "PracIndex" falls back to the
    // master fields or the primary key.
    void OpenTable(dataset::TTable& table);
    // Writes Folder/"OCHECK.INI" anew with exactly the rules of WriteCheckRules.
    void WriteCheckRulesFile(const QString& folder);
    // Writes rule RuleNo of DetailTable's orphan check: its master (the
    // master source's table when none is given), the master fields (the
    // detail's MasterFields when empty) and the detail fields (when empty,
    // the leading fields of the detail's index, as many as the master fields).
    void WriteMasterDetailCheck(TExIniFile& iniFile, dataset::TTable& detailTable, QString detailFields,
                                QString masterFields, int ruleNo, dataset::TTable* masterTable);

    // --- rights ------------------------------------------------------------
    // The access entity whose rights every new record (right to append),
    // change (to edit all records, or one's own with the right to edit
    // one's own) and delete (full rights) of the table needs; set before
    // Create(). They are checked when the change begins (insert, edit,
    // delete) and again when it is stored (post). A refusal is the value of
    // TBoUser::AppendRefusal and its kin, raised as dataset::ERefused, and
    // nothing is written. Writes that a rule makes for another record's
    // save (a master row's total) are no entry points and are not checked.
    void SetAccessEntity(TFTable& table, int entity);
    // The same, except for the writes the program makes itself while
    // SystemWrite answers true (the client list brought into line with the
    // companies): they store what the program derives, not what the user
    // typed, and pass for every user; the table's other changes need the
    // rights as above.
    void SetAccessEntity(TFTable& table, int entity, std::function<bool()> systemWrite);
    // The same for a function entity: every change of the table needs the
    // one function right (the company settings' own bank accounts: right
    // 102 of entity 7010).
    void SetAccessRight(TFTable& table, int entity, int rightId);
    // The same with the table's own text of the refusal (read when a
    // change is refused).
    void SetAccessRight(TFTable& table, int entity, int rightId, std::function<QString()> refusalText);
    // The entity of the table, 0 for none.
    int AccessEntity(const dataset::TDataSet& table) const;

    // --- the save's unit of work --------------------------------------------
    // Joins the database to the unit of the post or delete under way on the
    // dataset, so that a rule's write there commits and rolls back with the
    // record; false when no save is under way (the caller then works in a
    // unit of its own).
    static bool JoinSaveUnit(dataset::TDataSet& dataSet, db::Database& database);
    // A write to run inside the owning record's next save, after the period
    // check and the stamps (memo texts of the record); the owner must be a
    // TFTable. It stays until a save of the record commits (a refused save
    // runs it again on the next attempt) and is dropped on cancel.
    static void AddPendingWrite(dataset::TDataSet& owner, std::function<void()> write);
    static bool HasPendingWrites(const dataset::TDataSet& owner);

    // Shared handlers the protocol installs.
    static void HandlePostError(dataset::TDataSet& dataSet, const std::exception& e, dataset::TDataAction& action);

    // The table descriptions of the general data module (set by it).
    using TTableLabelProvider = std::function<QString(const QString& tableName)>;
    using TFieldReadOnlyProvider = std::function<bool(const QString& tableName, const QString& fieldName)>;
    static void SetTableDisplayLabelProvider(TTableLabelProvider provider);
    static void SetFieldIsReadOnlyProvider(TFieldReadOnlyProvider provider);
    static QString TableDisplayLabel(const QString& tableName);

private:
    struct TTableRights {
        const dataset::TDataSet* table;  // not owned
        int entity;
        int right;                             // a function right, or 0 for the levels of an agenda
        std::function<bool()> systemWrite;     // while true the program writes and no right is needed
        std::function<QString()> refusalText;  // the table's own text of a refusal; empty: the general one
    };
    void AttachRightsChecks(TFTable& table, const TTableRights& rights);

    bool m_checkPeriod = true;
    QDateTime m_periodFrom;
    QDateTime m_periodTo;
    bool m_sepThousand = false;
    bool m_created = false;
    std::vector<dataset::TDataSet*> m_dataSets;  // not owned
    std::vector<TModuleDb> m_dataSetDbs;
    std::vector<dataset::TDataSource*> m_dataSources;  // not owned
    std::vector<TTableRights> m_rights;
};

}  // namespace pelorn::data
