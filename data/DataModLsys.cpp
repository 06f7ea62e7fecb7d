/*
 * Hands out record keys from a table of named generators, keeps long texts in a table of their
 * own, and stores check messages as rows. A record's field holds just the key of its text: a write
 * made during an edit takes a key from the generators at once, but the text waits in a queue that
 * runs with the record's post. Reads look in that queue before the table. Opening the tables also
 * raises the module's own generators to match the stored keys, and maintenance does so for every
 * named generator. The key routines need the generator table open.
 */
#include "data/DataModLsys.h"

#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGNotify.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>

#include <algorithm>

namespace pelorn::data {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TTable;

// The first module constructed takes this pointer and clears it when destroyed; later instances
// leave it alone.
TdmLsys* dmLsys = nullptr;
// These three lists exist between CreateCheckLists and FreeCheckLists and are null outside that
// span.
TCheckList* CheckErrors = nullptr;
TCheckList* CheckWarnings = nullptr;
TCheckList* CheckTips = nullptr;

// Both containers grow together, so index i of Lines belongs to index i of Fields. The field may
// be null for a message about no particular field.
void TCheckList::Add(const QString& line, TField* field)
{
    Lines.append(line);
    Fields.push_back(field);
}

void TCheckList::Clear()
{
    Lines.clear();
    Fields.clear();
}

// Creates just the lists that are null, so a repeated call keeps lists already filled.
void CreateCheckLists()
{
    if (!CheckErrors)
        CheckErrors = new TCheckList;
    if (!CheckWarnings)
        CheckWarnings = new TCheckList;
    if (!CheckTips)
        CheckTips = new TCheckList;
}

void FreeCheckLists()
{
    delete CheckErrors;
    delete CheckWarnings;
    delete CheckTips;
    // Resetting the pointers allows the lists to be created again and makes a second call
    // harmless, as deleting null does nothing.
    CheckErrors = CheckWarnings = CheckTips = nullptr;
}

namespace {

// The stored table of a program table as a quoted SQL identifier.
QString TableRef(db::Database& database, const QString& tableName)
{
    return db::quoteIdentifier(database.requireTable(tableName));
}

}  // namespace

// A memo text written while its record is edited, stored with the record's post.
struct TdmLsys::TPendingMemo {
    enum class Op { Insert, Update, Delete } op = Op::Insert;
    // A key of 0 on a Delete marks a text that was added and removed within one edit, so no
    // statement is run for it.
    int key = 0;
    QString text;
};

// Sets up the tables and their sources, then registers each table with the shared or the local
// database before Create() runs. The confirmations are off for texts, generators and messages,
// whose rows the program writes itself.
TdmLsys::TdmLsys()
{
    taMemo.SetName(QStringLiteral("taMemo"));
    taMemo.SetTableName(QStringLiteral("LMEMO.DB"));
    taMemo.SetIndexFieldNames(QStringLiteral("Klic"));
    taMemo.SetConfirmUsrDelete(false);
    taMemo.SetConfirmUsrPost(false);
    taKlice.SetName(QStringLiteral("taKlice"));
    taKlice.SetTableName(QStringLiteral("LKLICE.DB"));
    taKlice.SetConfirmUsrDelete(false);
    taKlice.SetConfirmUsrPost(false);
    taMsg.SetName(QStringLiteral("taMsg"));
    taMsg.SetTableName(QStringLiteral("LMSG.DB"));
    taMsg.SetFiltered(true);
    taMsg.SetConfirmUsrDelete(false);
    taMsg.SetConfirmUsrPost(false);
    taPivotDefs.SetName(QStringLiteral("taPivotDefs"));
    taPivotDefs.SetTableName(QStringLiteral("LPIVOTDEFS.DB"));
    dsMemo.SetDataSet(&taMemo);
    dsKlice.SetDataSet(&taKlice);
    dsMsg.SetDataSet(&taMsg);
    dsPivotDefs.SetDataSet(&taPivotDefs);
    RegisterDataSet(&taMemo, TModuleDb::Shared);
    RegisterDataSet(&taKlice, TModuleDb::Shared);
    RegisterDataSet(&taMsg, TModuleDb::Local);
    RegisterDataSet(&taPivotDefs, TModuleDb::Local);
    RegisterDataSource(&dsMemo);
    RegisterDataSource(&dsKlice);
    RegisterDataSource(&dsMsg);
    RegisterDataSource(&dsPivotDefs);
    Create();
    // After Create(): the multiplexer keeps the protocol's handlers as the
    // previous ones and puts them back when it ends.
    m_notifyEvents = std::make_unique<TNotifyEvents>(dsMsg);
    if (!dmLsys)
        dmLsys = this;
}

TdmLsys::~TdmLsys()
{
    if (dmLsys == this)
        dmLsys = nullptr;
    // The tables are closed while the event multiplexer still exists; it is released only
    // afterwards.
    CloseData();
    m_notifyEvents.reset();
}

// The generator table is opened before the two synchronisations, since they reach its database
// through it. The text table is not opened here, because its rows are read and written by direct
// SQL, but its generator still has to be brought up to date.
void TdmLsys::OpenTables()
{
    OpenTable(taKlice);
    OpenTable(taMsg);
    OpenTable(taPivotDefs);
    SyncKeyGenerator(&taMemo);
    SyncKeyGenerator(&taPivotDefs);
}

bool TdmLsys::ReportsKeyViolations(const TFTable& table) const
{
    // False for this module's own four tables, compared by address, and true for any other table.
    return &table != &taMemo && &table != &taKlice && &table != &taMsg && &table != &taPivotDefs;
}

void TdmLsys::CloseData()
{
    for (TFTable* t : {&taKlice, &taMsg, &taMemo, &taPivotDefs}) {
        if (!t->Active())
            continue;
        // An unfinished edit is dropped before closing, so shutting down stores no half-entered
        // row.
        t->Cancel();
        t->Close();
    }
    TdmAbsSL::CloseData();
}

void TdmLsys::RunMaintenance()
{
    // Emptied first, so the lists describe the latest run alone.
    m_maintenanceWarnings.clear();
    m_maintenanceErrors.clear();
    CheckKeyGenerators(m_maintenanceWarnings, m_maintenanceErrors);
}

// --- key generators ---------------------------------------------------------

db::Database& TdmLsys::KeyDb()
{
    db::Database* database = taKlice.Database();
    if (!database || !database->isOpen())
        throw dataset::EDatabaseError(QStringLiteral("Tabulka generátorů klíčů není otevřena."));
    return *database;
}

int TdmLsys::KeyGenNext(const QString& name) { return KeyGenBlock(name, 1); }

// Reserves count consecutive keys and returns the first. The row stores the next free key: with 41
// stored and a count of 3 the caller gets 41, owns 41 to 43, and 44 is stored. A count below 1 is
// treated as 1. When no generator can be found or made, the user is told and the call ends by an
// exception.
int TdmLsys::KeyGenBlock(const QString& name, int count)
{
    count = std::max(1, count);
    db::Database& database = KeyDb();
    const QString table = TableRef(database, taKlice.TableName());
    // The second pass exists for a generator that was missing and has just been made by the first.
    // It looks for no table again, so the loop cannot repeat further.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A write transaction from the read to the increment. Its first
        // statement writes the generator row, which locks it on every
        // engine (a server's isolation alone lets two readers see the same
        // value): another station or program instance waits there and then
        // reads the value stored here, so no key is handed out twice.
        auto tx = database.begin();
        database.exec(
            QStringLiteral("UPDATE %1 SET \"DalsiHodnota\" = \"DalsiHodnota\" WHERE \"Nazev\" = ?").arg(table), {name});
        const QVariant value =
            database.scalar(QStringLiteral("SELECT \"DalsiHodnota\" FROM %1 WHERE \"Nazev\" = ?").arg(table), {name});
        if (!value.isNull()) {
            // A stored value of 0 or -1 still gives 1 as the first key.
            const int key = std::max(1, value.toInt());
            database.exec(QStringLiteral("UPDATE %1 SET \"DalsiHodnota\" = ? WHERE \"Nazev\" = ?").arg(table),
                          {key + count, name});
            tx.commit();
            return key;
        }
        // Nothing was written: ending the unit this way leaves an outer
        // unit (a post under way) intact.
        tx.commit();
        // A missing generator is made from its table when a module has one.
        TTable* served = attempt == 0 ? FindServedTable(name) : nullptr;
        if (!served || !served->Database() || !served->Database()->tableExists(served->TableName()))
            break;
        SyncKeyGenerator(served);
    }
    MsgBoxError(QString(), QStringLiteral("Systémová chyba KeyGenNext\nGenerátor pro %1 nenalezen.").arg(name));
    // Abort leaves by an exception, which is why no value is returned here.
    dataset::Abort();
}

bool TdmLsys::SyncKeyGenerator(TTable* table)
{
    int oldValue = 0, newValue = 0;
    return SyncKeyGeneratorEx(table, oldValue, newValue);
}

// Raises the generator to one above the table's highest "Klic" and never lowers it. With 5 stored
// and a highest key of 9 it stores 10 and returns false; with 12 stored it keeps 12 and returns
// true. A generator made here also returns true, with oldValue left at -1.
bool TdmLsys::SyncKeyGeneratorEx(TTable* table, int& oldValue, int& newValue)
{
    oldValue = newValue = -1;
    if (!table)
        return false;
    db::Database& database = KeyDb();
    const QString ref = TableRef(database, taKlice.TableName());
    auto tx = database.begin();
    // A missing generator is made (-1); an existing one is locked by a write
    // that changes nothing. Either way the row is this unit's until it ends:
    // two stations opening the company at once neither fail on the second
    // insert of the row nor write from a value read before the other's.
    int value = -1;
    const bool made =
        database.exec(QStringLiteral("INSERT INTO %1 (\"Nazev\", \"DalsiHodnota\", \"UID\") VALUES (?, ?, ?) "
                                     "ON CONFLICT DO NOTHING")
                          .arg(ref),
                      {table->TableName(), -1, CurrentUserId()}) == 1;
    if (!made) {
        database.exec(QStringLiteral("UPDATE %1 SET \"DalsiHodnota\" = \"DalsiHodnota\" WHERE \"Nazev\" = ?").arg(ref),
                      {table->TableName()});
        const QVariant current = database.scalar(
            QStringLiteral("SELECT \"DalsiHodnota\" FROM %1 WHERE \"Nazev\" = ?").arg(ref), {table->TableName()});
        value = current.isNull() ? -1 : current.toInt();
        oldValue = value;
    }
    // The served table may live in another database than the generators, so its highest key is
    // read through its own connection when it has one.
    db::Database* served = table->Database() ? table->Database() : &database;
    const QVariant max = served->maxValue(served->requireTable(table->TableName()), QStringLiteral("Klic"));
    const int m = max.isNull() ? 0 : max.toInt();
    // An empty table with a new generator gives max(1, max(-1, 0 + 1)), so numbering starts at 1.
    newValue = std::max(1, std::max(value, m + 1));
    database.exec(QStringLiteral("UPDATE %1 SET \"DalsiHodnota\" = ? WHERE \"Nazev\" = ?").arg(ref),
                  {newValue, table->TableName()});
    tx.commit();
    // The row was changed by direct SQL behind the open table, which would go on showing the old
    // value without a reload.
    if (taKlice.Active())
        taKlice.Refresh();
    return oldValue == newValue || oldValue == -1;
}

// Finds the table a generator numbers, by exact table name; the name of a generator is the name of
// its table. An installed search function decides alone, even when it finds nothing.
TTable* TdmLsys::FindServedTable(const QString& name)
{
    if (m_findTable)
        return m_findTable(name);
    // Without the general data module's search: the other modules first,
    // this module last, as that search orders them.
    for (TdmAbs* module : Modules()) {
        if (module == this)
            continue;
        for (TFTable* t : module->Tables())
            if (t->TableName() == name)
                return t;
    }
    for (TFTable* t : Tables())
        if (t->TableName() == name)
            return t;
    return nullptr;
}

bool TdmLsys::SyncKeyGeneratorByName(const QString& name, int& oldValue, int& newValue)
{
    oldValue = newValue = -1;
    TTable* table = FindServedTable(name);
    // A table that is not connected or not stored has no keys to compare, so the generator is left
    // alone and both values stay -1.
    if (!table || !table->Database() || !table->Database()->tableExists(table->TableName()))
        return false;
    return SyncKeyGeneratorEx(table, oldValue, newValue);
}

void TdmLsys::CheckKeyGenerators(QStringList& warnings, QStringList& criticalErrors)
{
    try {
        db::Database& database = KeyDb();
        QStringList names;
        {
            // The names are collected first and the statement ends with this block, so it is no
            // longer reading the generator table when the loop starts to write to it.
            auto st = database.prepare(QStringLiteral("SELECT \"Nazev\" FROM %1 ORDER BY \"Nazev\"")
                                           .arg(TableRef(database, taKlice.TableName())));
            while (st.next())
                names.append(st.text(0));
        }
        for (const QString& name : names) {
            int oldValue = -1, newValue = -1;
            if (!SyncKeyGeneratorByName(name, oldValue, newValue))
                warnings.append(
                    QStringLiteral("Byl aktualizován generátor: %1 %2 -> %3").arg(name).arg(oldValue).arg(newValue));
        }
    } catch (const dataset::EAbort&) {
        // An exception ends the whole check: generators later in the order are not visited, while
        // warnings gathered so far are kept.
        criticalErrors.append(QStringLiteral("Přerušeno"));
    } catch (const std::exception& e) {
        criticalErrors.append(ErrorText(e));
    }
}

// --- memo texts -------------------------------------------------------------

QString TdmLsys::FieldLabel(const TField* field)
{
    if (!field)
        return QStringLiteral("Údaj je nil");
    QString owner;
    if (!field->DataSet())
        owner = QStringLiteral("DataSet je nil");
    else if (auto* t = dynamic_cast<const TFTable*>(field->DataSet()))
        owner = t->DisplayLabel();
    else
        owner = field->DataSet()->Name();
    return owner + u'.' + field->DisplayLabel();
}

// Gives label and value for messages, with "Null" written out for a null field. A missing field
// gets the label's own notice alone.
QString TdmLsys::FieldDesc(const TField* field)
{
    if (!field)
        return FieldLabel(field);
    return FieldLabel(field) + QStringLiteral(" = ") + (field->IsNull() ? QStringLiteral("Null") : field->AsString());
}

db::Database& TdmLsys::MemoDb()
{
    db::Database* database = taMemo.Database();
    if (!database || !database->isOpen())
        throw dataset::EDatabaseError(QStringLiteral("Tabulka textů není otevřena."));
    return *database;
}

// The map holds weak references; the queued write owns the text. Once the owner's write has been
// dropped the reference is dead, and the entry is removed here, so a finished edit cannot pass its
// text to the next one.
std::shared_ptr<TdmLsys::TPendingMemo> TdmLsys::LivePending(const TField* field)
{
    auto it = m_pendingMemo.find(field);
    if (it == m_pendingMemo.end())
        return nullptr;
    auto live = it->second.lock();
    if (!live)
        m_pendingMemo.erase(it);
    return live;
}

// Looks in the stored table only, not in the queue. Passing null for text makes it a plain test of
// existence.
bool TdmLsys::StoredMemo(int key, QString* text)
{
    db::Database& database = MemoDb();
    auto st = database.prepare(
        QStringLiteral("SELECT \"Poznamka\" FROM %1 WHERE \"Klic\" = ?").arg(TableRef(database, taMemo.TableName())));
    st.bind(1, key);
    if (!st.next())
        return false;
    if (text)
        *text = st.text(0);
    return true;
}

// Keeps at most one live change per field. The first change registers a write with the owning
// record; later ones alter the same object, which the write reads only when it runs. Typing "A",
// then "B" into a new text therefore ends in a single insert of "B".
void TdmLsys::QueueMemo(TField* field, int opCode, int key, const QString& text)
{
    const auto op = static_cast<TPendingMemo::Op>(opCode);
    TDataSet& owner = *field->DataSet();
    if (auto live = LivePending(field)) {
        // A second change in the same edit replaces the first; a row that
        // is new in this edit stays an insert.
        if (live->op == TPendingMemo::Op::Insert && live->key == key && op == TPendingMemo::Op::Update) {
            live->text = text;
            return;
        }
        if (live->op == TPendingMemo::Op::Insert && live->key == key && op == TPendingMemo::Op::Delete) {
            live->op = TPendingMemo::Op::Delete;  // deletes nothing stored
            live->key = 0;
            return;
        }
        // Any other combination takes over the new operation whole. An update followed by a delete
        // becomes a delete, for instance, because the row is already stored.
        live->op = op;
        live->key = key;
        live->text = text;
        return;
    }
    auto pending = std::make_shared<TPendingMemo>();
    pending->op = op;
    pending->key = key;
    pending->text = text;
    m_pendingMemo[field] = pending;
    // The closure shares ownership of the pending text but holds the owner by reference, so the
    // data set must outlive its queued writes.
    AddPendingWrite(owner, [this, pending, &owner]() {
        db::Database& database = MemoDb();
        // Joining the record's unit ties the text to the record: a failed post must not leave a
        // text without its record or a key without its text.
        JoinSaveUnit(owner, database);
        const QString ref = TableRef(database, taMemo.TableName());
        switch (pending->op) {
            case TPendingMemo::Op::Insert:
                database.exec(
                    QStringLiteral("INSERT INTO %1 (\"Klic\", \"Poznamka\", \"Zmeneno\", \"UID\") VALUES (?, ?, ?, ?)")
                        .arg(ref),
                    {pending->key, pending->text, QDateTime::currentDateTime(), CurrentUserId()});
                break;
            case TPendingMemo::Op::Update:
                database.exec(
                    QStringLiteral("UPDATE %1 SET \"Poznamka\" = ?, \"Zmeneno\" = ? WHERE \"Klic\" = ?").arg(ref),
                    {pending->text, QDateTime::currentDateTime(), pending->key});
                break;
            case TPendingMemo::Op::Delete:
                if (pending->key != 0)
                    database.exec(QStringLiteral("DELETE FROM %1 WHERE \"Klic\" = ?").arg(ref), {pending->key});
                break;
        }
    });
}

// Tells whether the field's key leads to a text, and clears the field when it does not. A null
// field counts as fine, having nothing to look for.
bool TdmLsys::MemoKeyExists(TField* field, bool /*reopen*/)
{
    if (!field || field->IsNull())
        return true;
    const int key = field->AsInteger();
    // A text added in this edit is not in the table yet, so without this test its valid key would
    // be cleared.
    if (auto live = LivePending(field); live && live->key == key && live->op != TPendingMemo::Op::Delete)
        return true;
    if (StoredMemo(key, nullptr))
        return true;
    field->Clear();
    return false;
}

// Returns true with an empty text for a field without a key; false means that the key leads
// nowhere or the read failed, which leaves the message to this method.
bool TdmLsys::ReadMemoText(TField* field, QString& text)
{
    text.clear();
    if (!field || field->IsNull())
        return true;
    try {
        const int key = field->AsInteger();
        // The queued text is newer than the stored one. A queued delete reads as empty, although
        // its row is still in the table until the post.
        if (auto live = LivePending(field); live && live->key == key) {
            if (live->op != TPendingMemo::Op::Delete)
                text = live->text;
            return true;
        }
        if (StoredMemo(key, &text))
            return true;
        const QString message =
            QStringLiteral("Systémová chyba: čtení textu.\nKlíč %1 nebyl nalezen.").arg(FieldDesc(field));
        // Key 0 means no text, so a failed lookup of it is shown only in an internal build.
        if (key != 0)
            MsgBoxError(QString(), message);
        else if (PrgParam && PrgParam->IsInternalBuild())
            MsgBoxError(QString(), QStringLiteral("KvobRelease: ") + message);
        return false;
    } catch (const dataset::EAbort&) {
        return false;
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QStringLiteral("Systémová chyba: čtení textu.\n%1").arg(ErrorText(e)));
        return false;
    }
}

namespace {

// A memo text's write problem is told at once, or once the save under way
// has committed: a box inside its unit would keep the company locked for
// writing while it is open.
void TellMemoWriteError(const QString& text)
{
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->AfterCommit([text] { MsgBoxError(QString(), text); });
    else
        MsgBoxError(QString(), text);
}

}  // namespace

// Stores a text for a record under edit, choosing among insert, update and delete by the field's
// key and whether its text can be found. Empty text removes the stored one. True also covers a
// lost key that was repaired; false means nothing could be queued.
bool TdmLsys::WriteMemoText(TField* field, const QString& text)
{
    if (!field || !field->DataSet())
        return false;
    // The queued write runs with the record's post, so there must be an edit whose post will come.
    if (!IsEditOrInsert(field->DataSet()->State()))
        throw EAssertionFailed(QStringLiteral("WriteMemoText: zaznam neni v editaci"));
    try {
        // A key of 0 is no text (as a null key), never a lost one.
        if (field->IsNull() || field->AsInteger() == 0) {
            // Returning before a key is taken keeps empty texts from using up numbers.
            if (text.isEmpty())
                return true;
            const int key = KeyGenNext(taMemo.TableName());
            field->SetAsInteger(key);
            QueueMemo(field, int(TPendingMemo::Op::Insert), key, text);
            return true;
        }
        const int oldKey = field->AsInteger();
        bool exists = false;
        // The queue is asked first because a text inserted in this edit has no stored row. A
        // queued delete does not count, but its row may still be stored, and the new text then
        // replaces the delete with an update.
        if (auto live = LivePending(field); live && live->key == oldKey && live->op != TPendingMemo::Op::Delete)
            exists = true;
        else
            exists = oldKey != 0 && StoredMemo(oldKey, nullptr);
        if (exists) {
            if (!text.isEmpty()) {
                QueueMemo(field, int(TPendingMemo::Op::Update), oldKey, text);
            } else {
                QueueMemo(field, int(TPendingMemo::Op::Delete), oldKey, {});
                field->Clear();
            }
            return true;
        }
        // The old key is lost and there is no text to keep, so clearing the field is enough; the
        // user is told, yet the write counts as done.
        if (text.isEmpty()) {
            field->Clear();
            TellMemoWriteError(QStringLiteral("Systémová chyba: zápis textu.\nPůvodní klíč %1 = %2 nebyl nalezen.\n"
                                              "Text byl vymazán.")
                                   .arg(FieldLabel(field))
                                   .arg(oldKey));
            return true;
        }
        // The old key is lost but the text is not: it gets a fresh key. The field is set before
        // the message is built, so FieldDesc shows the new key while oldKey names the lost one.
        const int key = KeyGenNext(taMemo.TableName());
        field->SetAsInteger(key);
        QueueMemo(field, int(TPendingMemo::Op::Insert), key, text);
        TellMemoWriteError(QStringLiteral("Systémová chyba: zápis textu.\nText byl uložen s novým klíčem %1\n"
                                          "Původní klíč %2 nebyl nalezen.")
                               .arg(FieldDesc(field))
                               .arg(oldKey));
        return true;
    } catch (const dataset::EAbort&) {
        return false;
    } catch (const std::exception& e) {
        TellMemoWriteError(QStringLiteral("Systémová chyba: zápis textu.\nChyba při zápisu textu %1.\n%2")
                               .arg(FieldDesc(field), ErrorText(e)));
        return false;
    }
}

// Works in two ways. While the record is edited the delete is queued, so cancelling the edit keeps
// the text; otherwise the row is deleted directly. keepKey leaves the key in the field, and
// matters only in the first case.
bool TdmLsys::DeleteMemoText(TField* field, bool keepKey)
{
    if (!field || field->IsNull())
        return true;
    TDataSet* owner = field->DataSet();
    const bool editing = owner && IsEditOrInsert(owner->State());
    const int key = field->AsInteger();
    try {
        if (editing) {
            // A text still waiting in the queue counts as existing, since it has no stored row to
            // find.
            const bool exists = StoredMemo(key, nullptr) || LivePending(field);
            if (!exists) {
                if (!keepKey)
                    field->Clear();
                MsgBoxError(
                    QString(),
                    QStringLiteral("Systémová chyba: mazání textu.\nKlíč %1 nebyl nalezen.").arg(FieldDesc(field)));
                return false;
            }
            QueueMemo(field, int(TPendingMemo::Op::Delete), key, {});
            if (!keepKey)
                field->Clear();
            return true;
        }
        db::Database& database = MemoDb();
        // Deleting with its record: the row goes in the record's delete unit
        // when one is open, else at once.
        std::optional<db::Transaction> own;
        if (!owner || !JoinSaveUnit(*owner, database))
            own.emplace(database.begin());
        const auto removed = database.exec(
            QStringLiteral("DELETE FROM %1 WHERE \"Klic\" = ?").arg(TableRef(database, taMemo.TableName())), {key});
        // Only a transaction begun here is committed here; a joined unit is left for the record's
        // delete to finish.
        if (own)
            own->commit();
        if (removed == 0) {
            MsgBoxError(QString(),
                        QStringLiteral("Systémová chyba: mazání textu.\nKlíč %1 nebyl nalezen.").arg(FieldDesc(field)));
            return false;
        }
        return true;
    } catch (const dataset::EAbort&) {
        return false;
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QStringLiteral("Systémová chyba: mazání textu.\nChyba při mazání textu %1.\n%2")
                                   .arg(FieldDesc(field), ErrorText(e)));
        return false;
    }
}

// --- persistent messages ------------------------------------------------------

void TdmLsys::DeleteMessages(int typ, const QString& formClass, TTable* table, TField* field, bool onlyCurrentRecord)
{
    // Each argument given narrows the deletion, and type 3 stands for all types. With nothing
    // given and type 3 there is no condition at all, and the whole message table is emptied.
    if (!taMsg.Active())
        return;
    db::Database& database = *taMsg.Database();
    QStringList conditions;
    QVariantList values;
    if (!formClass.isEmpty()) {
        conditions << QStringLiteral("\"FormClass\" = ?");
        values << formClass;
    }
    if (table) {
        conditions << QStringLiteral("\"TableName\" = ?");
        values << table->TableName();
    }
    if (field) {
        conditions << QStringLiteral("\"FieldName\" = ?");
        values << field->FieldName();
    }
    if (typ != 3) {
        conditions << QStringLiteral("\"Typ\" = ?");
        values << typ;
    }
    const QString ref = TableRef(database, taMsg.TableName());
    // Built anew at each call, because the bookmark condition is added between the search and the
    // final delete.
    auto where = [&]() {
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    };
    if (table && onlyCurrentRecord) {
        // The rows of the record as it was when its edit began, compared by
        // the table as bookmarks (an empty one matches a row without any).
        const auto* ft = dynamic_cast<const TFTable*>(table);
        const dataset::TBookmark bookmark = ft ? ft->EditBookmark() : table->GetBookmark();
        QStringList matches;
        bool matchNull = false;
        {
            auto st = database.prepare(QStringLiteral("SELECT DISTINCT \"Bookmark\" FROM %1").arg(ref) + where());
            st.bindAll(values);
            while (st.next()) {
                const bool isNull = st.isNull(0);
                const QString text = isNull ? QString() : st.text(0);
                // Equality is decided by the table's own comparison, as two bookmarks of one
                // record need not be the same text. SQL therefore only lists the candidates.
                if (table->CompareBookmarks(bookmark, DecodeBinaryText(text)) != 0)
                    continue;
                // Null is remembered apart from the texts because an SQL IN list never matches
                // NULL.
                if (isNull)
                    matchNull = true;
                else
                    matches << text;
            }
        }
        // Without this return the delete would run with no bookmark condition and remove the
        // messages of other records too.
        if (matches.isEmpty() && !matchNull)
            return;
        QStringList alternatives;
        if (!matches.isEmpty()) {
            alternatives << QStringLiteral("\"Bookmark\" IN (%1)")
                                .arg(QStringList(matches.size(), QStringLiteral("?")).join(u','));
            // Values are bound by position, so the bookmarks must follow the earlier values just
            // as their condition follows the earlier conditions.
            for (const QString& m : matches)
                values << m;
        }
        if (matchNull)
            alternatives << QStringLiteral("\"Bookmark\" IS NULL");
        conditions << u'(' + alternatives.join(QStringLiteral(" OR ")) + u')';
    }
    const QString sql = QStringLiteral("DELETE FROM %1").arg(ref) + where();
    taMsg.DisableControls();
    try {
        database.exec(sql, values);
        taMsg.Refresh();
    } catch (...) {
        // The controls are enabled again on failure as well, or the views of the messages would
        // stay frozen after the error is passed on.
        taMsg.EnableControls();
        throw;
    }
    taMsg.EnableControls();
}

// Writes one row per line and then empties the list. If a row fails, the exception passes on and
// the list keeps its lines, although earlier rows are already posted.
int TdmLsys::WriteMessageList(int typ, const QString& formClass, const TMsgForm* form, TTable* table, TCheckList& list)
{
    if (!taMsg.Active())
        return 0;
    const QString bookmark = table ? EncodeBinaryText(table->GetBookmark()) : QString();
    for (int i = 0; i < list.Count(); ++i) {
        const QString& line = list.Lines.at(i);
        // A list with fewer fields than lines is accepted; the surplus lines are stored without a
        // field name.
        TField* field = i < int(list.Fields.size()) ? list.Fields.at(i) : nullptr;
        taMsg.Insert();
        try {
            taMsg.FieldByName(QStringLiteral("FormClass"))
                ->SetValue(formClass.isEmpty() ? QVariant() : QVariant(formClass));
            taMsg.FieldByName(QStringLiteral("FormCaption"))->SetValue(form ? QVariant(form->Caption) : QVariant());
            taMsg.FieldByName(QStringLiteral("Bookmark"))->SetAsString(bookmark);
            // A line starts with a four-character code and one separator, which is dropped. "E012
            // Chybí název" is stored as code "E012" and text "Chybí název".
            taMsg.FieldByName(QStringLiteral("Kod"))->SetAsString(line.left(4));
            taMsg.FieldByName(QStringLiteral("Typ"))->SetAsInteger(typ);
            taMsg.FieldByName(QStringLiteral("Text"))->SetAsString(line.mid(5));
            taMsg.FieldByName(QStringLiteral("TableName"))->SetValue(table ? QVariant(table->TableName()) : QVariant());
            taMsg.FieldByName(QStringLiteral("FieldName"))->SetValue(field ? QVariant(field->FieldName()) : QVariant());
            taMsg.FieldByName(QStringLiteral("Valid"))->SetAsBoolean(true);
            taMsg.Post();
        } catch (...) {
            // The failed row is cancelled so the table does not stay in insert state for the next
            // user of it.
            if (IsEditOrInsert(taMsg.State()))
                taMsg.Cancel();
            throw;
        }
    }
    // Taken before Clear, which would make it 0.
    const int count = list.Count();
    list.Clear();
    return count;
}

int TdmLsys::WriteMessages(const QString& formClass, const TMsgForm* form, TTable* table, TCheckList& errors,
                           TCheckList& warnings, TCheckList& tips)
{
    // The types are fixed here: 0 for errors, 1 for warnings, 2 for tips. The sum is the number of
    // rows written.
    int count = WriteMessageList(0, formClass, form, table, errors);
    count += WriteMessageList(1, formClass, form, table, warnings);
    count += WriteMessageList(2, formClass, form, table, tips);
    return count;
}

int TdmLsys::RefreshMessages(const QString& formClass, const TMsgForm* form, TTable* table, TField* field,
                             TCheckList& errors, TCheckList& warnings, TCheckList& tips)
{
    // The old messages go first, since the same conditions would match the new rows as well. The
    // field narrows only this deletion; the new rows take their fields from the lists.
    DeleteMessages(3, formClass, table, field, true);
    return WriteMessages(formClass, form, table, errors, warnings, tips);
}

}  // namespace pelorn::data
