#pragma once

#include "forms-official/data/QTskpDb.h"
#include "platform/dataset/Refusal.h"

#include <QHash>
#include <QString>

#include <functional>

namespace pelorn::dataset {
class TDataSet;
class TTable;
}  // namespace pelorn::dataset

namespace pelorn::forms_official {

// The group value under which the manager files a form whose year is not set.
inline constexpr int kTskpYearUnset = 2147483647;

// The text of a group of the manager's tree: "Nezařazeno" for the unset
// year, otherwise "Rok" and the year.
QString TskpGroupCaption(int year);

// The colour (0x00BBGGRR) a row of the forms catalogue names in "Barva":
// a number (decimal, or hexadecimal after "$" or "0x") or a colour name of
// the catalogue's producers ("clRed" ...); 0 when it is neither.
int TskpColourValue(const QString& text);
// The colours of the local forms catalogue by DefID; rows without a
// usable colour are left out.
QHash<QString, int> TskpCatalogueColours(dataset::TDataSet& catalogue);

// Refusal of a form command when the current user lacks Right of the
// official forms; empty when he holds it (or nobody is logged on).
dataset::TRefusal TskpRightRefusal(int right);

// The refusal of another station holding the current row of Forms
// ("Záznam uzamčen uživatelem ..." naming the holder), empty when nobody
// else holds it. The row is neither locked nor changed by the question.
dataset::TRefusal TskpHeldElsewhere(dataset::TTable& forms);

// What a command of the forms manager did to the form of a key.
struct TTskpCommandResult {
    // The form was there (the manager reloads silently when it is not).
    bool Found = false;
    // The command changed the forms table.
    bool Done = false;
    // Why nothing was done; empty when Done or the form is missing.
    dataset::TRefusal Refusal;
    // The key of the copy (CopyTskpForm).
    int NewKlic = 0;
};

// The commands of the forms manager on the company's forms table (the
// office module's taTskp, with its rules). Each locates the form again by
// its key, checks the right of the command on entity 6010 (also when the
// window hid the button) and refuses a form another station holds, naming
// the holder; each change is one unit of work of the table.

// Locks a form for further changes, or unlocks a locked one (right 300).
TTskpCommandResult ToggleTskpLock(dataset::TTable& forms, int klic);

// Deletes a form (right 103) through Remove, the office module's delete of
// a form with its memo texts in one unit of work (TdmK::DeleteTskp). A form
// the user locked is refused: "Zamknutý tiskopis nelze smazat.".
TTskpCommandResult DeleteTskpForm(dataset::TTable& forms, int klic, const std::function<bool(int klic)>& remove);

// Copies a form of the external kind (Tskp < 0; right 100): a new row with
// every value of the copied one, its own key from the generator
// "KTSKP.DB", unlocked and created and changed now. Its two memo texts are
// copied under keys of their own, so that deleting one form never takes the
// other's texts. A form of the built-in window is not copied (Done false,
// no refusal).
TTskpCommandResult CopyTskpForm(dataset::TTable& forms, int klic);

}  // namespace pelorn::forms_official
