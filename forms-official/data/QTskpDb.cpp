/*
 * Writes filled official forms to the company's forms table and reads them back. DoOpenNovyTskp
 * turns a form data text into a result with a fresh state and hands it to StoreTskpResult, where
 * new and stored forms share one path: rights, key generator, unit of work, record lock, change
 * check, post and commit. The caller's TTskpStoreState carries the row's key and last known change
 * time from one store to the next, so it must be passed again unchanged. AddTskpWindowTimes takes
 * the same lock through EditStoredTskp but adds times only, and LoadTskpRow reads a row without
 * locking it.
 */
#include "forms-official/data/QTskpDb.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/tables/MakeTables.h"
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpBody.h"
#include "foundation/FDBTable.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <stdexcept>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

std::function<void()>& TestHook()
{
    // A function-local static is built on first use and returned by reference, so
    // SetTskpStoreTestHook assigns the very object that StoreTskpResult calls.
    static std::function<void()> hook;
    return hook;
}

// A text cut to the length of its column of the forms table.
QString Cut(const QString& field, const QString& text)
{
    // The definition is searched for once and its address kept, which relies on the list from
    // TablesK staying in place while the program runs. Null means that the table is not in the
    // list.
    static const db::TableDef* def = [] {
        for (const db::TableDef& t : tables::TablesK())
            if (t.name.compare(kTskpTable, Qt::CaseInsensitive) == 0)
                return &t;
        return static_cast<const db::TableDef*>(nullptr);
    }();
    const db::FieldDef* f = def ? def->field(field) : nullptr;
    // An unknown column or one without a size leaves the text whole. The length counts QChar
    // units, as QString::left does.
    return f && f->size > 0 ? text.left(f->size) : text;
}

// The editing time of a header in days; 0 when it is no number.
double TskpDaysOf(const QString& text) { return TskpNumberOf(text).value_or(0.0); }

}  // namespace

// The minus sign puts numbered definitions below 0, apart from the built-in kinds at zero or more:
// " 25 " gives -25, "ABC" gives -1.
int TskpTypeOfDefinition(const QString& defId)
{
    bool numeric = false;
    const int defNumber = defId.trimmed().toInt(&numeric);
    return numeric ? -defNumber : -1;
}

namespace {

// The generator of the forms' keys, made or moved past the stored keys
// before the unit begins (it never goes back). The generator is named by
// the table's name in capitals; table names are looked up without case.
void SyncTskpKeys(db::Database& shared)
{
    // This table object is not opened here; it only carries the connection and the generator's
    // name to SyncKeyGenerator.
    dataset::TTable served;
    served.SetDatabase(&shared);
    served.SetTableName(kTskpKeyGenerator);
    data::dmLsys->SyncKeyGenerator(&served);
}

// The order is a contract with LoadTskpRow, which reads the columns by position 0 to 19. A column
// added in the middle shifts the numbers there.
const QStringList& RowFields()
{
    static const QStringList fields{u"Klic"_s,       u"Tskp"_s,
                                    u"UsrLock"_s,    u"RokZdanovaciObdobi"_s,
                                    u"RokPodani"_s,  u"Caption"_s,
                                    u"SysPozn"_s,    u"UsrPozn"_s,
                                    u"Period"_s,     u"DefID"_s,
                                    u"DefGroup"_s,   u"SubGroup"_s,
                                    u"Porizeno"_s,   u"Zmeneno"_s,
                                    u"Body"_s,       u"AuxOrder"_s,
                                    u"AuxSubTskp"_s, u"Characteristics"_s,
                                    u"DobaUprav"_s,  u"DobaOtevreni"_s};
    return fields;
}

// The change time as the engine keeps it (its precision may be below the
// clock's), for the comparison of the next store.
QDateTime ReadBackZmeneno(db::Database& shared, int klic)
{
    // An invalid time is returned when the row is gone; StoreTskpResult then skips its comparison
    // on the next store.
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"Zmeneno"_s).raw(u" from "_s).ident(shared.requireTable(kTskpTable));
    q.raw(u" where "_s).ident(u"Klic"_s).raw(u" = "_s).value(klic);
    db::Statement st = shared.prepare(q);
    return st.next() ? st.timestamp(0) : QDateTime();
}

// Finds the stored form and puts it into edit, which takes the engine's
// lock on its row: a form deleted meanwhile or held by another station is
// refused (the holder named), any other engine error goes on up.
dataset::TRefusal EditStoredTskp(TFTable& table, int klic)
{
    if (!table.Locate(u"Klic"_s, klic))
        return {kTskpMissing, u"Tiskopis byl mezitím smazán jiným uživatelem."_s};
    try {
        table.Edit();
    } catch (const db::EngineError& e) {
        QString holder;
        // A lock conflict without a known holder is not turned into a refusal, since the message
        // could not name anyone; it is thrown on like the other engine errors.
        if (e.isLockConflict(&holder) && !holder.isEmpty())
            return dataset::TRefusal::RecordLocked(holder, e.holderStation());
        throw;
    }
    // An empty refusal stands for success: callers test it as a condition and go on when it is
    // false.
    return {};
}

}  // namespace

void SetTskpStoreTestHook(std::function<void()> hook) { TestHook() = std::move(hook); }

dataset::TRefusal DoOpenNovyTskp(db::Database& shared, const TTskpDataText& data, int& klic)
{
    // Cleared first, so that the caller finds 0 after a refusal or an exception, not an older key.
    klic = 0;
    TTskpResult result;
    result.DefID = data.DefID();
    bool yearOk = false;
    // The year must be whole after trimming: " 2024 " gives 2024, while "2024/1" or an absent
    // value gives 0.
    const int year = data.ValueOf(u"Rok"_s).trimmed().toInt(&yearOk);
    result.PeriodYear = yearOk ? year : 0;
    result.Caption = TskpCaptionOfDefinition(result.DefID);
    result.Body = data.Text();
    // A default state has Klic 0, which makes StoreTskpResult insert a row.
    TTskpStoreState state;
    const dataset::TRefusal refusal = StoreTskpResult(shared, result, state);
    if (!refusal)
        klic = state.Klic;
    return refusal;
}

QString TskpStoredPeriod(const QString& period)
{
    QString text = period;
    // For 1,2,3,"A, B" the three passes leave "A, B" with its quotes, which are then removed, so
    // the comma inside the last part survives. With fewer commas the text after the last one
    // remains: a,b gives b.
    for (int i = 0; i < 3; ++i) {
        const qsizetype comma = text.indexOf(u',');
        if (comma < 0)
            break;
        text.remove(0, comma + 1);
    }
    text.remove(u'"');
    return text;
}

dataset::TRefusal StoreTskpResult(db::Database& shared, const TTskpResult& result, TTskpStoreState& state)
{
    // Fixed before anything is written, because the choice of the right, the row and the starting
    // times all depend on it.
    const bool isNew = state.IsNew();
    const int right = isNew ? kRightTskpNew : kRightTskpOpenSave;
    if (data::CurrentUser && !data::CurrentUser->HasRight(kEntityTiskopisy, right))
        return data::TBoUser::RightRefusal(right, kEntityTiskopisy);
    if (!data::dmLsys)
        throw std::logic_error("official forms: no key generators");
    // Done before shared.begin, so the generator is already past the stored keys when KeyGenNext
    // is called inside the unit.
    if (isNew)
        SyncTskpKeys(shared);

    TFTable table(&shared);
    table.SetTableName(kTskpTable);
    table.SetConfirmUsrPost(false);  // the store is the user's command itself
    // The memo texts are written inside the row's post, in its unit.
    table.OnSysBeforePost = [](dataset::TDataSet& ds) { static_cast<TFTable&>(ds).RunPendingWrites(); };
    table.Open();
    // One reading of the clock serves Porizeno, Zmeneno and RokPodani, so a new row cannot
    // disagree with itself around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    TTskpBody body;
    // No path below calls a rollback: refusals and exceptions alike leave the scope without commit
    // and rely on tx undoing the unit.
    auto tx = shared.begin();
    try {
        if (isNew) {
            table.Insert();
            body.Klic = data::dmLsys->KeyGenNext(kTskpKeyGenerator);
            body.Tskp = TskpTypeOfDefinition(result.DefID);
            body.RokPodani = now.date().year();
            body.Porizeno = now;
            if (data::CurrentUser)
                table.FieldByName(u"UID"_s)->SetAsInteger(data::CurrentUser->ID());
        } else {
            if (!table.Locate(u"Klic"_s, state.Klic))
                return {kTskpMissing, u"Tiskopis byl mezitím smazán jiným uživatelem."_s};
            // The user's own lock is tested before the record lock is requested, so a locked form
            // is refused even while another station holds the row.
            if (table.FieldByName(u"UsrLock"_s)->AsBoolean())
                return {kTskpLockedByUser, u"Tiskopis je uzamčen, změny nelze uložit."_s};
            if (dataset::TRefusal refused = EditStoredTskp(table, state.Klic); refused)
                return refused;
            // Compared after Edit has taken the record lock, so no other station can store between
            // this check and the post. An invalid KnownZmeneno means nothing was read before and
            // the check is passed over.
            const QDateTime stored = table.FieldByName(u"Zmeneno"_s)->AsDateTime();
            if (state.KnownZmeneno.isValid() && stored != state.KnownZmeneno && !state.OverwriteOthersChange) {
                table.Cancel();
                return dataset::TRefusal::Confirm(
                    kTskpChangedElsewhere,
                    u"Chcete uložit provedené změny?\n\nAno - uložit změny\nNe - zrušit změny\n"
                    u"Tiskopis byl v průběhu práce změněn jiným uživatelem.\n"
                    u"Uložením tiskopisu přepíšete jím provedené změny."_s);
            }
            body.Klic = state.Klic;
            const int tskp = table.FieldByName(u"Tskp"_s)->AsInteger();
            // The type of a text form is derived again from the DefID on each store, while a
            // built-in type is kept.
            body.Tskp = tskp >= 0 ? tskp : TskpTypeOfDefinition(result.DefID);
            // The body object starts empty, so the values a stored row keeps must be copied into
            // it before WriteToRecord puts it into the record.
            body.RokPodani = table.FieldByName(u"RokPodani"_s)->AsInteger();
            body.Porizeno = table.FieldByName(u"Porizeno"_s)->AsDateTime();
            body.AuxOrder = table.FieldByName(u"AuxOrder"_s)->AsInteger();
        }
        body.UsrLock = result.Locked;
        body.RokZdanovaciObdobi = result.PeriodYear;
        body.AuxSubTskp = result.AuxSubTskp;
        body.SysPozn = result.SysComment;
        body.UsrPozn = result.Comment;
        body.Zmeneno = now;
        body.Priloha = result.Priloha;
        body.Poznamka = result.Poznamka;
        body.SetText(result.Body);
        QString memoError;
        if (!body.WriteToRecord(table, memoError)) {
            table.Cancel();
            return {kTskpMemoFailed, memoError};
        }
        // The identifier in the text itself wins over the result's, which serves bodies made of
        // value lines without a header.
        const QString headDefId = TskpHeaderValue(result.Body, u"DefID"_s);
        table.FieldByName(u"Caption"_s)->SetAsString(Cut(u"Caption"_s, result.Caption));
        table.FieldByName(u"Period"_s)->SetAsString(Cut(u"Period"_s, TskpStoredPeriod(result.Period)));
        table.FieldByName(u"Characteristics"_s)->SetAsString(result.Characteristics);
        table.FieldByName(u"DefID"_s)->SetAsString(Cut(u"DefID"_s, headDefId.isEmpty() ? result.DefID : headDefId));
        table.FieldByName(u"DefGroup"_s)->SetAsString(Cut(u"DefGroup"_s, TskpHeaderValue(result.Body, u"Group"_s)));
        table.FieldByName(u"SubGroup"_s)->SetAsString(Cut(u"SubGroup"_s, TskpHeaderValue(result.Body, u"SubGroup"_s)));
        const double opened = isNew ? 0.0 : table.FieldByName(u"DobaOtevreni"_s)->AsFloat();
        // The times are fractions of a day: 0.5 stored plus 0.25 open gives 0.75, or 18 hours.
        table.FieldByName(u"DobaOtevreni"_s)->SetAsFloat(opened + result.OpenDays);
        const QString modified = TskpHeaderValue(result.Body, u"ModifiedTime"_s);
        const double edited = isNew ? 0.0 : table.FieldByName(u"DobaUprav"_s)->AsFloat();
        // ModifiedTime is a total and replaces the stored time, while EditDays is an increment and
        // is added to it. A ModifiedTime that is no number gives 0.
        table.FieldByName(u"DobaUprav"_s)
            ->SetAsFloat(modified.isEmpty() ? edited + result.EditDays : TskpDaysOf(modified));
        // Post fires OnSysBeforePost, which writes the pending memo texts before the row itself.
        table.Post();
        // An exception from the hook takes the same way out as an engine failure.
        if (const auto& hook = TestHook())
            hook();
        tx.commit();
    } catch (...) {
        // Post may have failed with the row still in edit or insert, so the table is released
        // before the exception goes on.
        if (dataset::IsEditOrInsert(table.State()))
            table.Cancel();
        throw;
    }
    // Reached only after the commit, so a failed store leaves the caller's state as it was and can
    // be repeated.
    state.Klic = body.Klic;
    state.SavedOnce = true;
    state.KnownZmeneno = ReadBackZmeneno(shared, body.Klic);
    // The consent covers one store; a later change by another station is asked about again.
    state.OverwriteOthersChange = false;
    return {};
}

// Leaving Zmeneno alone matters to other windows on the same form: their KnownZmeneno still
// matches and they are not asked about a change.
dataset::TRefusal AddTskpWindowTimes(db::Database& shared, int klic, double openDays, double editDays)
{
    if (data::CurrentUser && !data::CurrentUser->HasRight(kEntityTiskopisy, kRightTskpOpenSave))
        return data::TBoUser::RightRefusal(kRightTskpOpenSave, kEntityTiskopisy);
    TFTable table(&shared);
    table.SetTableName(kTskpTable);
    table.SetConfirmUsrPost(false);
    table.Open();
    auto tx = shared.begin();
    try {
        if (dataset::TRefusal refused = EditStoredTskp(table, klic); refused)
            return refused;
        dataset::TField* opened = table.FieldByName(u"DobaOtevreni"_s);
        // A negative time, such as after the clock was set back, counts as 0 and cannot shorten
        // the stored total.
        opened->SetAsFloat(opened->AsFloat() + std::max(openDays, 0.0));
        if (table.FieldByName(u"Tskp"_s)->AsInteger() >= 0) {
            dataset::TField* edited = table.FieldByName(u"DobaUprav"_s);
            edited->SetAsFloat(edited->AsFloat() + std::max(editDays, 0.0));
        }
        table.Post();
        tx.commit();
    } catch (...) {
        if (dataset::IsEditOrInsert(table.State()))
            table.Cancel();
        throw;
    }
    return {};
}

bool LoadTskpRow(db::Database& shared, int klic, TTskpRow& row)
{
    // Reset first, so a missing row leaves the caller with default values and not those of an
    // earlier form.
    row = {};
    db::SqlBuilder q;
    q.raw(u"select "_s).identList(RowFields()).raw(u" from "_s).ident(shared.requireTable(kTskpTable));
    q.raw(u" where "_s).ident(u"Klic"_s).raw(u" = "_s).value(klic);
    db::Statement st = shared.prepare(q);
    if (!st.next())
        return false;
    row.Klic = st.integer(0);
    row.Tskp = st.integer(1);
    row.UsrLock = st.boolean(2);
    row.RokZdanovaciObdobi = st.integer(3);
    row.RokPodani = st.integer(4);
    row.Caption = st.text(5);
    row.SysPozn = st.text(6);
    row.UsrPozn = st.text(7);
    row.Period = st.text(8);
    row.DefID = st.text(9);
    row.DefGroup = st.text(10);
    row.SubGroup = st.text(11);
    row.Porizeno = st.timestamp(12);
    row.Zmeneno = st.timestamp(13);
    row.Body = st.text(14);
    row.AuxOrder = st.integer(15);
    row.AuxSubTskp = st.integer(16);
    row.Characteristics = st.text(17);
    row.DobaUprav = st.real(18);
    row.DobaOtevreni = st.real(19);
    return true;
}

}  // namespace pelorn::forms_official
