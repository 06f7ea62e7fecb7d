#pragma once

#include "data/DAbsSL.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/TDataSource.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace pelorn::data {

class TNotifyEvents;

// What a check-message row refers to: the window class and caption whose
// checks produced it (empty: none).
struct TMsgForm {
    QString ClassName;
    QString Caption;
};

// A list of check results: each line is a 4-character check code, one
// separating character and the text; Fields[i] is the field line i is
// about, or null.
struct TCheckList {
    QStringList Lines;
    std::vector<dataset::TField*> Fields;  // not owned
    void Add(const QString& line, dataset::TField* field = nullptr);
    void Clear();
    bool IsEmpty() const { return Lines.isEmpty(); }
    int Count() const { return Lines.size(); }
};

// The program-wide check lists (filled by record checks, shown by
// ShowDiscrepancies).
extern TCheckList* CheckErrors;
extern TCheckList* CheckWarnings;
extern TCheckList* CheckTips;
void CreateCheckLists();
void FreeCheckLists();

// The accounting-system data module of the open company: the key
// generators (LKLICE), the memo texts (LMEMO) and the persistent check
// messages (LMSG), and the pivot-table definitions (LPIVOTDEFS).
class TdmLsys : public TdmAbsSL {
public:
    TdmLsys();
    ~TdmLsys() override;

    QString ClassName() const override { return QStringLiteral("TdmLsys"); }
    QString DatabaseNameS() const override { return QStringLiteral("PelornLsysS"); }
    QString DatabaseNameL() const override { return QStringLiteral("PelornLsysL"); }
    QString ModuleFolder() const override { return QStringLiteral("LDATA"); }

    // Opens LKLICE, LMSG and LPIVOTDEFS and synchronises the generators of
    // LMEMO and LPIVOTDEFS. LMEMO stays closed.
    void OpenTables() override;
    // The generator, memo, message and pivot tables get no general answer
    // to a key violation: their errors go to the callers.
    bool ReportsKeyViolations(const TFTable& table) const override;
    void CloseData() override;
    void RunMaintenance() override;

    // --- key generators ----------------------------------------------------
    // The next key of the generator Name. The generator row is read and
    // incremented inside a write transaction, so two stations or two
    // program instances never get the same key. A missing generator is
    // created on demand from its table when a module owns a table of that
    // name; otherwise an error box ("Systémová chyba KeyGenNext\nGenerátor
    // pro <name> nenalezen.") and a silent abort: no record gets key 0.
    int KeyGenNext(const QString& name);
    // A block of Count consecutive keys of the generator Name taken in one
    // step, as KeyGenNext takes one (a bulk writer's rows): the first of
    // them; the generator then stands after the last.
    int KeyGenBlock(const QString& name, int count);
    bool SyncKeyGenerator(dataset::TTable* table);
    // OldValue −1 when the generator was missing; both −1 for a null table.
    bool SyncKeyGeneratorEx(dataset::TTable* table, int& oldValue, int& newValue);
    bool SyncKeyGeneratorByName(const QString& name, int& oldValue, int& newValue);
    // The maintenance step over all generators; warnings get
    // "Byl aktualizován generátor: %s %d -> %d", a failure its message in
    // CriticalErrors.
    void CheckKeyGenerators(QStringList& warnings, QStringList& criticalErrors);

    // Finds the table a generator serves among the modules' tables (set by
    // the general data module; without it every module alive is searched,
    // this one last).
    using TFindTableByName = std::function<dataset::TTable*(const QString& tableName)>;
    void SetFindTableByName(TFindTableByName finder) { m_findTable = std::move(finder); }

    // --- memo texts ----------------------------------------------------------
    bool MemoKeyExists(dataset::TField* field, bool reopen);
    // The text of the key in Field; a text written but not yet posted with
    // its record is read as written.
    bool ReadMemoText(dataset::TField* field, QString& text);
    // Sets the text of the record's memo key field. The field's dataset must
    // be in edit or insert; the row is written (or deleted) inside the post
    // of the owning record and dropped when the record is cancelled. A new
    // text takes a fresh key at once. An old non-null key whose row is
    // missing gives "Systémová chyba: zápis textu.\nText byl uložen s novým
    // klíčem ...\nPůvodní klíč %d nebyl nalezen.".
    bool WriteMemoText(dataset::TField* field, const QString& text);
    // Deletes the text with the owning record's post (at once when the
    // record is browsing, as when the record itself is deleted).
    bool DeleteMemoText(dataset::TField* field, bool keepKey);
    static QString FieldLabel(const dataset::TField* field);
    static QString FieldDesc(const dataset::TField* field);

    // --- persistent messages ----------------------------------------------------
    // Typ 0 errors, 1 warnings, 2 tips, 3 all. Nothing while LMSG is closed.
    void DeleteMessages(int typ, const QString& formClass, dataset::TTable* table, dataset::TField* field,
                        bool onlyCurrentRecord);
    int WriteMessageList(int typ, const QString& formClass, const TMsgForm* form, dataset::TTable* table,
                         TCheckList& list);
    int WriteMessages(const QString& formClass, const TMsgForm* form, dataset::TTable* table, TCheckList& errors,
                      TCheckList& warnings, TCheckList& tips);
    int RefreshMessages(const QString& formClass, const TMsgForm* form, dataset::TTable* table, dataset::TField* field,
                        TCheckList& errors, TCheckList& warnings, TCheckList& tips);

    TFTable taMemo, taKlice, taMsg, taPivotDefs;
    dataset::TDataSource dsMemo, dsKlice, dsMsg, dsPivotDefs;
    TNotifyEvents* NotifyEvents() const { return m_notifyEvents.get(); }

    // What the last RunMaintenance found.
    const QStringList& MaintenanceWarnings() const { return m_maintenanceWarnings; }
    const QStringList& MaintenanceErrors() const { return m_maintenanceErrors; }

private:
    struct TPendingMemo;
    dataset::TTable* FindServedTable(const QString& name);
    db::Database& KeyDb();
    db::Database& MemoDb();
    std::shared_ptr<TPendingMemo> LivePending(const dataset::TField* field);
    bool StoredMemo(int key, QString* text);
    void QueueMemo(dataset::TField* field, int op, int key, const QString& text);

    std::unique_ptr<TNotifyEvents> m_notifyEvents;
    TFindTableByName m_findTable;
    // The memo change of each field not yet posted; expires with the
    // pending write of the owning record (posted or dropped).
    std::map<const dataset::TField*, std::weak_ptr<TPendingMemo>> m_pendingMemo;
    QStringList m_maintenanceWarnings;
    QStringList m_maintenanceErrors;
};

// The accounting-system data module of the program (null until created).
extern TdmLsys* dmLsys;

}  // namespace pelorn::data
