#include "data/DMasterTotals.h"

#include "data/DAbs.h"
#include "data/DataModUtils.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <optional>

namespace pelorn::data {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

namespace {

int s_updateNesting = 0;

QVariant KeyValues(const QVariantList& values) { return values.size() == 1 ? values.first() : QVariant(values); }

double AsNumber(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The master table prepared for one update and restored afterwards, in
// the order the restore must run.
class TMasterWork {
public:
    explicit TMasterWork(TFTable& master)
    {
        if (master.Active() && master.State() == TDataSetState::dsBrowse) {
            m_work = &master;
        } else {
            // The user edits the master: the update works on a copy of it.
            m_copy = std::make_unique<TFTable>(master.Database());
            m_copy->SetName(master.Name());
            m_copy->SetTableName(master.TableName());
            m_copy->SetDisplayLabel(master.DisplayLabel());
            m_copy->OnSysBeforeEdit = master.OnSysBeforeEdit;
            m_copy->OnSysBeforePost = master.OnSysBeforePost;
            // An update outside a save is the user's change of the master:
            // the copy asks for the master's rights as the master would.
            m_copy->OnSysCheckRights = master.OnSysCheckRights;
            m_copy->OnIsInDTInterval = master.OnIsInDTInterval;
            m_copy->Open();
            m_work = m_copy.get();
        }
        ++s_updateNesting;
        m_confirm = m_work->ConfirmUsrPost();
        m_work->SetConfirmUsrPost(false);
        m_work->DisableControls();
        m_bookmark = m_work->GetBookmark();
        m_filtered = m_work->Filtered();
        m_work->SetFiltered(false);
        // A table that follows no master keeps its rows: setting "no master"
        // again would read its window anew, twice for every update.
        m_masterSource = m_work->MasterSource();
        if (m_masterSource)
            m_work->SetMasterSource(nullptr);
        // The totals are the master's derived values: its own handlers
        // stay out of their store; its rights and system events do not.
        m_held = std::make_unique<dataset::THeldEvents>(*m_work, dataset::heAll & ~dataset::heFieldText);
    }
    ~TMasterWork()
    {
        if (m_work->State() == TDataSetState::dsEdit || m_work->State() == TDataSetState::dsInsert) {
            try {
                m_work->Cancel();
            } catch (const std::exception&) {
                // The edit is given up either way.
            }
        }
        m_held.reset();
        try {
            if (m_masterSource)
                m_work->SetMasterSource(m_masterSource);
            m_work->SetFiltered(m_filtered);
            // One read: a bookmark of a row gone is refused by the move itself.
            if (!m_bookmark.isEmpty())
                m_work->GotoBookmark(m_bookmark);
        } catch (const std::exception&) {
            // The record the user was on may be gone; the table stays usable.
        }
        m_work->EnableControls();
        m_work->SetConfirmUsrPost(m_confirm);
        --s_updateNesting;
    }
    TFTable& Work() { return *m_work; }

private:
    TFTable* m_work;  // not owned
    std::unique_ptr<TFTable> m_copy;
    std::unique_ptr<dataset::THeldEvents> m_held;
    bool m_confirm = false;
    bool m_filtered = false;
    dataset::TBookmark m_bookmark;
    dataset::TDataSource* m_masterSource = nullptr;
};

QString MasterName(TFTable& t) { return t.Name().isEmpty() ? t.TableName() : t.Name(); }

// Puts the master row into edit; another station's lock is refused with
// the holder's name and station.
void EditMaster(TFTable& work)
{
    try {
        work.Edit();
    } catch (const db::EngineError& e) {
        QString user;
        if (e.isLockConflict(&user) && !user.isEmpty())
            dataset::TRefusal::RecordLocked(user, e.holderStation()).Raise();
        throw;
    }
}

// Locks the master row of the key in the unit of work under way before it
// is read for the update: a write that changes nothing holds the row until
// the unit ends on every engine. A server reads the last committed row
// without waiting, so two stations adding to one total at once would
// otherwise both add to the same old value and one addition would be lost.
void LockMasterRow(TFTable& work, const QString& masterKeyFields, const QVariantList& key,
                   const QString& masterFieldName)
{
    db::Database* database = work.Database();
    if (!database)
        return;
    // Field names as the table spells them (callers name them without case).
    QStringList fields;
    for (const QString& name : masterKeyFields.split(u';', Qt::SkipEmptyParts)) {
        TField* f = work.FindField(name.trimmed());
        if (!f)
            return;
        fields << f->FieldName();
    }
    TField* total = work.FindField(masterFieldName);
    if (!total || fields.isEmpty() || fields.size() != key.size())
        return;
    for (const QVariant& v : key)
        if (v.isNull())
            return;  // no master row has a null key
    db::SqlBuilder lock;
    lock.raw(QStringLiteral("update ")).ident(database->requireTable(work.TableName())).raw(QStringLiteral(" set "));
    lock.ident(total->FieldName()).raw(QStringLiteral(" = ")).ident(total->FieldName());
    lock.where(db::SqlBuilder::equals(fields, key));
    database->exec(lock);
}

}  // namespace

QVariantList DetailOldValues(TDataSet& detail)
{
    QVariantList out;
    if (detail.State() != TDataSetState::dsEdit)
        return out;
    for (int i = 0; i < detail.FieldCount(); ++i)
        out.append(detail.Fields(i)->OldValue());
    return out;
}

void UpdateMasterTotals(TFTable& masterTable, const QString& masterKeyFields, const std::vector<int>& detailKeyIndexes,
                        TField& detailField, const QString& masterFieldName, const QVariantList& oldValues,
                        bool removing, bool additive, bool required)
{
    UpdateMasterTotals(masterTable, masterKeyFields, detailKeyIndexes, {{&detailField, masterFieldName}}, oldValues,
                       removing, additive, required);
}

void UpdateMasterTotals(TFTable& masterTable, const QString& masterKeyFields, const std::vector<int>& detailKeyIndexes,
                        const std::vector<TMasterTotal>& totals, const QVariantList& oldValues, bool removing,
                        bool additive, bool required)
{
    if (totals.empty())
        return;
    TDataSet& detail = *totals.front().DetailField->DataSet();
    db::Database* database = masterTable.Database();
    // The master writes belong to the detail's save; outside one they
    // form a unit of their own.
    std::optional<db::Transaction> own;
    std::optional<db::Savepoint> part;
    if (database) {
        if (!TdmAbs::JoinSaveUnit(detail, *database))
            own.emplace(database->begin());
        // Nothing of a failed update stays: the masters are as they were and
        // the caller decides whether the detail is stored without it.
        part.emplace(*database);
    }
    {
        TMasterWork work(masterTable);
        TFTable& t = work.Work();
        std::vector<TField*> masterFields;
        for (const TMasterTotal& total : totals)
            masterFields.push_back(t.FieldByName(total.MasterFieldName));
        QVariantList old = oldValues;
        auto oldDetail = [&](const TMasterTotal& total) {
            return old.isEmpty() ? 0.0 : AsNumber(old.value(total.DetailField->Index()));
        };

        QVariantList currentKey, oldKey;
        bool keyChanged = false;
        for (int idx : detailKeyIndexes) {
            currentKey.append(detail.Fields(idx)->Value());
            if (!old.isEmpty()) {
                oldKey.append(old.value(idx));
                if (old.value(idx) != detail.Fields(idx)->Value())
                    keyChanged = true;
            }
        }
        if (removing && old.isEmpty()) {
            // A row being deleted: its stored values are the current ones.
            oldKey = currentKey;
            for (int i = 0; i < detail.FieldCount(); ++i)
                old.append(detail.Fields(i)->Value());
        }
        if (removing || (!old.isEmpty() && keyChanged)) {
            LockMasterRow(t, masterKeyFields, oldKey, totals.front().MasterFieldName);
            if (t.Locate(masterKeyFields, KeyValues(oldKey))) {
                EditMaster(t);
                for (std::size_t i = 0; i < totals.size(); ++i) {
                    if (additive)
                        masterFields[i]->SetValue(AsNumber(masterFields[i]->Value()) - oldDetail(totals[i]));
                    else
                        masterFields[i]->Clear();
                }
                t.Post();
            } else if (required) {
                throw dataset::EDatabaseError(QStringLiteral("Neexistuje nadřízený záznam - %1").arg(MasterName(t)));
            }
            old.clear();
        }
        if (!removing) {
            LockMasterRow(t, masterKeyFields, currentKey, totals.front().MasterFieldName);
            if (t.Locate(masterKeyFields, KeyValues(currentKey))) {
                EditMaster(t);
                for (std::size_t i = 0; i < totals.size(); ++i) {
                    const double newValue = AsNumber(totals[i].DetailField->Value());
                    if (additive)
                        masterFields[i]->SetValue(newValue + AsNumber(masterFields[i]->Value()) - oldDetail(totals[i]));
                    else
                        masterFields[i]->SetValue(newValue);
                }
                t.Post();
            } else if (required) {
                throw dataset::EDatabaseError(QStringLiteral("Neexistuje nadřízený záznam - %1").arg(MasterName(t)));
            }
        }
    }
    if (part)
        part->release();
    if (own)
        own->commit();
}

bool MasterSumUpdateIdle() { return s_updateNesting == 0; }
void BeginMasterUpdate() { ++s_updateNesting; }
void EndMasterUpdate() { --s_updateNesting; }

dataset::TRefusal RelatedUpdateRefusal(const QString& tableName, const std::exception& error)
{
    if (const auto* refused = dynamic_cast<const dataset::ERefused*>(&error))
        return refused->Refusal();
    return RelatedUpdateRefusal(tableName, ErrorText(error));
}

dataset::TRefusal RelatedUpdateRefusal(const QString& tableName, const QString& reason)
{
    return dataset::TRefusal(kRefusalRelatedNotUpdated,
                             QStringLiteral("Nelze aktualizovat údaje v tabulce %1. %2").arg(tableName, reason));
}

void RefuseRelatedUpdate(const QString& tableName, const std::exception& error)
{
    RelatedUpdateRefusal(tableName, error).Raise();
}

bool AskSaveWithoutMasterUpdate(TDataSet& record, const QString& caption, const QString& tableName,
                                const QString& errorText)
{
    if (record.Decision(kDecisionSaveWithoutMasterUpdate).value_or(false)) {
        const auto warn = [caption] {
            MsgBoxWarning(caption, QStringLiteral("Nebyla provedena aktualizace souvisejících tabulek! Pro opravu "
                                                  "součtovaných údajů a vazeb spusťte údržbu dat."));
        };
        if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
            unit->AfterCommit(warn);
        else
            warn();
        return true;
    }
    dataset::TRefusal::Confirm(kDecisionSaveWithoutMasterUpdate,
                               QStringLiteral("Nelze aktualizovat údaje v tabulce %1. %2").arg(tableName, errorText) +
                                   QStringLiteral("\n\nChcete přesto uložit záznam?\n\n"
                                                  "Ano - záznam bude uložen, ale nezaktualizují se související "
                                                  "tabulky. Vazby lze později opravit údržbou dat.\n"
                                                  "Ne - vrátíte se zpět do editace záznamu."),
                               caption)
        .Raise();
}

void HandleKeyViolation(TDataSet& table, const std::exception& error, dataset::TDataAction& action)
{
    auto* engine = dynamic_cast<const db::EngineError*>(&error);
    if (!engine || !engine->isKeyViolation())
        return;
    QString label;
    if (auto* t = dynamic_cast<TFTable*>(&table))
        label = t->DisplayLabel().isEmpty() ? t->TableName() : t->DisplayLabel();
    ShowDiscrepancyList(label, {QStringLiteral("Hodnota klíčového údaje je již použitá v jiném záznamu. "
                                               "Zadejte jinou hodnotu klíčového údaje.")});
    action = dataset::TDataAction::daAbort;
    if (auto* t = dynamic_cast<dataset::TTable*>(&table)) {
        const db::IndexDef* pk = t->TableDef().primaryKey();
        const QString first = pk ? pk->fields.value(0) : QString();
        TField* field = first.isEmpty() ? nullptr : t->FindField(first);
        if (field && ErrorWarningListView())
            ErrorWarningListView()->FocusField(field);
    }
}

}  // namespace pelorn::data
