/*
 * Commands and lookups over the company's forms table: colours and captions for the list, and
 * lock, delete and copy for a single form. The three commands begin with PrepareCommand, which
 * checks the right, moves the table to the form's row and asks whether another station holds that
 * row; a command goes on only when it returns true, because the fields it then reads and writes
 * are those of the current row. Expected obstacles come back in TTskpCommandResult, while a
 * failure during the copy cancels the new row and is thrown on.
 */
#include "forms-official/data/QTskpManager.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

#include <QDateTime>
#include <QVariant>

#include <stdexcept>
#include <utility>
#include <vector>

namespace pelorn::forms_official {

using dataset::TField;
using dataset::TRefusal;
using dataset::TTable;
using namespace Qt::Literals::StringLiterals;

namespace {

// The order of the names matters: CopyTskpForm collects the texts in this order and pairs them
// with the fields again by index.
const QStringList& MemoKeyFields()
{
    static const QStringList fields{u"PoznKlic"_s, u"PoznamkaKlic"_s};
    return fields;
}

// The form of the key located, the right checked and another station's
// hold refused; Result.Found tells whether the form is there.
bool PrepareCommand(TTable& forms, int klic, int right, TTskpCommandResult& result)
{
    // The assignment inside the condition is meant: a refusal counts as true and is already stored
    // in the result. The right is checked before the row is looked up, so Found stays false for a
    // user without it.
    if ((result.Refusal = TskpRightRefusal(right)))
        return false;
    // Locate also sets the current row, on which TskpHeldElsewhere and the commands then work.
    if (!forms.Active() || !forms.Locate(u"Klic"_s, klic))
        return false;
    result.Found = true;
    result.Refusal = TskpHeldElsewhere(forms);
    return !result.Refusal;
}

}  // namespace

int TskpColourValue(const QString& text)
{
    // The keys are in lower case because the text is lowered before the lookup. Blue is the high
    // byte and red the low one: clred is 0x0000FF, clblue 0xFF0000.
    static const QHash<QString, int> names{
        {u"clblack"_s, 0x000000},      {u"clmaroon"_s, 0x000080},  {u"clgreen"_s, 0x008000}, {u"clolive"_s, 0x008080},
        {u"clnavy"_s, 0x800000},       {u"clpurple"_s, 0x800080},  {u"clteal"_s, 0x808000},  {u"clgray"_s, 0x808080},
        {u"clsilver"_s, 0xC0C0C0},     {u"clred"_s, 0x0000FF},     {u"cllime"_s, 0x00FF00},  {u"clyellow"_s, 0x00FFFF},
        {u"clblue"_s, 0xFF0000},       {u"clfuchsia"_s, 0xFF00FF}, {u"claqua"_s, 0xFFFF00},  {u"clwhite"_s, 0xFFFFFF},
        {u"clmoneygreen"_s, 0xC0DCC0}, {u"clskyblue"_s, 0xF0CAA6}, {u"clcream"_s, 0xF0FBFF}, {u"clmedgray"_s, 0xA4A0A0},
    };
    const QString t = text.trimmed();
    bool ok = false;
    int value = 0;
    if (t.startsWith(u'$'))
        value = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(u"0x"_s, Qt::CaseInsensitive))
        value = t.mid(2).toInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    // "$FF" gives 255; a negative number gives 0. Black is 0 as well, so TskpCatalogueColours
    // leaves it out like a row without a colour.
    if (ok)
        return value > 0 ? value : 0;
    return names.value(t.toLower(), 0);
}

QHash<QString, int> TskpCatalogueColours(dataset::TDataSet& catalogue)
{
    QHash<QString, int> colours;
    TField* defId = catalogue.FindField(u"DefID"_s);
    TField* barva = catalogue.FindField(u"Barva"_s);
    if (!catalogue.Active() || !defId || !barva)
        return colours;
    // The walk leaves the catalogue at its end. When a DefID occurs more than once, the last row
    // with a colour wins, since insert replaces the earlier value.
    for (catalogue.First(); !catalogue.Eof(); catalogue.Next())
        if (const int colour = TskpColourValue(barva->AsString()))
            colours.insert(defId->AsString().trimmed(), colour);
    return colours;
}

QString TskpGroupCaption(int year) { return year == kTskpYearUnset ? u"Nezařazeno"_s : u"Rok %1"_s.arg(year); }

TRefusal TskpRightRefusal(int right)
{
    if (data::CurrentUser && !data::CurrentUser->HasRight(kEntityTiskopisy, right))
        return data::TBoUser::RightRefusal(right, kEntityTiskopisy);
    return {};
}

TRefusal TskpHeldElsewhere(TTable& forms)
{
    db::RecordLocks* locks = forms.RecordLocks();
    db::Database* database = forms.Database();
    const QString key = forms.CurrentRecordKey();
    // Without locks, a database or a record key there is nothing to ask, and the row counts as
    // free.
    if (!locks || !database || key.isEmpty())
        return {};
    const QString table = database->requireTable(forms.TableName());
    // This must come before the trial below: a lock already held here would otherwise be given up
    // by the release at the end.
    if (locks->holds(table, key))
        return {};
    db::LockInfo holder;
    // The question is put by taking the lock for a moment. A failure fills in the holder for the
    // message; a success is released at once.
    if (!locks->tryAcquire(table, key, &holder))
        return TRefusal::RecordLocked(holder.user, holder.station);
    locks->release(table, key);
    return {};
}

TTskpCommandResult ToggleTskpLock(TTable& forms, int klic)
{
    TTskpCommandResult result;
    if (!PrepareCommand(forms, klic, kRightTskpLock, result))
        return result;
    forms.Edit();
    TField* lock = forms.FieldByName(u"UsrLock"_s);
    lock->SetValue(!lock->AsBoolean());
    forms.Post();
    result.Done = true;
    return result;
}

TTskpCommandResult DeleteTskpForm(TTable& forms, int klic, const std::function<bool(int klic)>& remove)
{
    TTskpCommandResult result;
    if (!PrepareCommand(forms, klic, kRightTskpDelete, result))
        return result;
    if (forms.FieldByName(u"UsrLock"_s)->AsBoolean()) {
        result.Refusal = TRefusal(u"TskpLocked"_s, u"Zamknutý tiskopis nelze smazat."_s);
        return result;
    }
    // A false from Remove is reported as a missing form, so Found follows its answer.
    result.Done = remove(klic);
    result.Found = result.Done;
    return result;
}

TTskpCommandResult CopyTskpForm(TTable& forms, int klic)
{
    TTskpCommandResult result;
    if (!PrepareCommand(forms, klic, kRightTskpNew, result))
        return result;
    // Found is true here while Done is false and Refusal empty, which is how a caller tells this
    // case from a missing form.
    if (forms.FieldByName(u"Tskp"_s)->AsInteger() >= 0)
        return result;
    if (!data::dmLsys)
        throw std::logic_error("official forms: no key generators");

    // The values are taken before Append, because afterwards the same TField objects stand for the
    // new row. The memo keys are left out, as the copy must not share them.
    std::vector<std::pair<TField*, QVariant>> values;
    QStringList memoTexts;
    for (int i = 0; i < forms.FieldCount(); ++i) {
        TField* field = forms.Fields(i);
        if (field->FieldKind() == dataset::TFieldKind::fkData && !MemoKeyFields().contains(field->FieldName()))
            values.emplace_back(field, field->Value());
    }
    for (const QString& name : MemoKeyFields()) {
        QString text;
        TField* field = forms.FieldByName(name);
        if (!field->IsNull() && field->AsInteger() != 0 && !data::dmLsys->ReadMemoText(field, text))
            text.clear();
        // One entry is added in every case, empty for no key or a failed read, so that the indexes
        // stay in step with MemoKeyFields.
        memoTexts << text;
    }

    // The generator moves past the stored keys first (it never goes back).
    data::dmLsys->SyncKeyGenerator(&forms);
    const QDateTime now = QDateTime::currentDateTime();
    forms.Append();
    try {
        // The source's values go in first; the key, lock and times set below must follow, or the
        // loop would overwrite them.
        for (const auto& [field, value] : values)
            field->SetValue(value);
        const int key = data::dmLsys->KeyGenNext(kTskpKeyGenerator);
        forms.FieldByName(u"Klic"_s)->SetValue(key);
        forms.FieldByName(u"UsrLock"_s)->SetValue(false);
        forms.FieldByName(u"Porizeno"_s)->SetValue(now);
        forms.FieldByName(u"Zmeneno"_s)->SetValue(now);
        for (int i = 0; i < MemoKeyFields().size(); ++i) {
            TField* field = forms.FieldByName(MemoKeyFields().at(i));
            field->Clear();
            if (!memoTexts.at(i).isEmpty())
                data::dmLsys->WriteMemoText(field, memoTexts.at(i));
        }
        forms.Post();
        // The key is reported only once Post has succeeded.
        result.NewKlic = key;
    } catch (...) {
        forms.Cancel();
        throw;
    }
    result.Done = true;
    return result;
}

}  // namespace pelorn::forms_official
