#pragma once

#include "data/QAccessEntities.h"
#include "platform/dataset/Refusal.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace pelorn::db {
class Database;
}

namespace pelorn::forms_official {

struct TTskpDataText;

// The access entity of the official forms and its rights.
inline constexpr int kEntityTiskopisy = data::EntityTiskopisy;
inline constexpr int kRightTskpNew = 100;
inline constexpr int kRightTskpOpenSave = 102;
inline constexpr int kRightTskpDelete = 103;
inline constexpr int kRightTskpLock = 300;
inline constexpr int kRightTskpPrint = 301;
inline constexpr int kRightTskpExport = 251;
inline constexpr int kRightTskpImport = 250;

// The company's forms table and the generator of its keys.
inline const QString kTskpTable = QStringLiteral("Ktskp.DB");
inline const QString kTskpKeyGenerator = QStringLiteral("KTSKP.DB");

// The columns of one stored form that the forms window shows.
struct TTskpRow {
    int Klic = 0;
    int Tskp = 0;
    bool UsrLock = false;
    int RokZdanovaciObdobi = 0;
    int RokPodani = 0;
    QString Caption;
    QString SysPozn;
    QString UsrPozn;
    QString Period;
    QString DefID;
    QString DefGroup;
    QString SubGroup;
    QDateTime Porizeno;
    QDateTime Zmeneno;
    QString Body;
    int AuxOrder = 0;
    int AuxSubTskp = 0;
    QString Characteristics;
    double DobaUprav = 0;
    double DobaOtevreni = 0;
};

// Stores a form data text as a new form of the external kind in the
// company's forms table, in one unit of work (StoreTskpResult of a new
// form). Shared is the company's
// shared part (it holds KTSKP), the connection the key generators of
// dmLsys use, so that the key is taken inside the unit:
//   Klic      the next key of the generator "KTSKP.DB" (made or moved past
//             the stored keys first);
//   Tskp      minus the DefID when that is an integer, else -1;
//   UsrLock, AuxOrder, AuxSubTskp  False, 0, 0;
//   RokZdanovaciObdobi  the value "Rok" of the form when it is a whole
//             number, else 0; RokPodani the year of today;
//   Caption   the name of the form definition (TskpCaptionOfDefinition);
//   Porizeno, Zmeneno  now; UID the current user;
//   Body      the data text (Data.Text());
//   DefID, DefGroup, SubGroup, DobaUprav  the header keys DefID, Group,
//             SubGroup and ModifiedTime (a number, 0 when not one).
// Texts longer than their column are cut to it (the Body keeps them whole).
// Returns the refusal when the current user lacks the right to create a
// form (entity 6010, right 100); nothing is stored then. An engine failure
// raises its error after the unit rolled back: nothing is stored and no
// key is used up. Klic receives the new row's key.
dataset::TRefusal DoOpenNovyTskp(db::Database& shared, const TTskpDataText& data, int& klic);

// What a form window hands to the store when the user applies or saves a
// form: the values of the filler's result.
struct TTskpResult {
    QString DefID;
    int PeriodYear = 0;
    QString Caption;
    QString SysComment;
    QString Comment;
    QString Period;
    bool Locked = false;
    QString Characteristics;
    QString Body;      // the form data text, or the value lines
    QString Priloha;   // the attachment
    QString Poznamka;  // the notes
    int AuxSubTskp = 0;
    // The time the form was open since the last store, in days; added to
    // the row's DobaOtevreni.
    double OpenDays = 0;
    // The time it was edited since the last store, in days: added to the
    // row's DobaUprav when the body has no "ModifiedTime" of its own (value
    // lines).
    double EditDays = 0;
};

// Where a form window stands with its row: no row until the first store,
// then the row's key and its change time as last read or stored.
struct TTskpStoreState {
    int Klic = 0;
    bool SavedOnce = false;
    QDateTime KnownZmeneno;
    // The user chose to overwrite another station's change.
    bool OverwriteOthersChange = false;
    bool IsNew() const { return Klic == 0; }
};

// The decision asked when another station changed the row since it was
// read or last stored (a Confirm refusal; yes sets OverwriteOthersChange).
inline const QString kTskpChangedElsewhere = QStringLiteral("TskpChangedElsewhere");
// A form the user locked is stored no more.
inline const QString kTskpLockedByUser = QStringLiteral("TskpLocked");
// The row was deleted meanwhile.
inline const QString kTskpMissing = QStringLiteral("TskpMissing");
// A memo text of the row could not be written.
inline const QString kTskpMemoFailed = QStringLiteral("TskpMemoFailed");

// The Period column's text of a filler's period: up to three leading parts
// ended by "," dropped, then every double quote removed.
QString TskpStoredPeriod(const QString& period);

// Stores a filled form in the company's forms table: a new row the first
// time (State.Klic 0), the row of State.Klic afterwards, in one unit of
// work with its two memo texts (the attachment and the notes). The row:
//   Tskp      minus the DefID when that is an integer, else -1 (a row of
//             the built-in kind, Tskp zero or more, keeps its type);
//   AuxOrder  0 for a new row, kept afterwards; AuxSubTskp the result's;
//   RokZdanovaciObdobi  PeriodYear; Caption, SysPozn, UsrPozn, Period
//             (TskpStoredPeriod), Characteristics, UsrLock from the result;
//   DefID, DefGroup, SubGroup, DobaUprav  the text's header keys DefID
//             (the result's DefID without one), Group, SubGroup and
//             ModifiedTime (without it, value lines: the stored time plus
//             EditDays);
//   DobaOtevreni  the stored time plus OpenDays;
//   Porizeno, RokPodani, UID  set when the row is made and kept after;
//   Zmeneno   now, on every store.
// The row's record lock is held for the write. Refusals, nothing stored:
// the right 100 (a new row) or 102 (a stored one) of entity 6010; another
// station holding the row (TRefusal::RecordLocked with its holder); a row
// locked by the user (kTskpLockedByUser); a row gone (kTskpMissing); a row
// changed by another station since State.KnownZmeneno (kTskpChangedElsewhere,
// a Confirm decision, unless OverwriteOthersChange); a memo text not
// written (kTskpMemoFailed). An engine failure raises after the unit
// rolled back. State changes only when the row was stored: its key, the
// new Zmeneno and SavedOnce.
dataset::TRefusal StoreTskpResult(db::Database& shared, const TTskpResult& result, TTskpStoreState& state);

// The times of a form window that closes, added to the row of Klic in one
// unit of work with the row's record lock held: DobaOtevreni grows by
// OpenDays and, for a row of value lines (Tskp zero or more), DobaUprav by
// EditDays (a form data text keeps its editing time in its own text);
// Zmeneno stays. Refused (nothing written): the right 102 of entity 6010,
// a row gone, another station holding the row.
dataset::TRefusal AddTskpWindowTimes(db::Database& shared, int klic, double openDays, double editDays);

// The form type of a definition: minus its number, -1 when it is no number.
int TskpTypeOfDefinition(const QString& defId);

// Reads the stored form of that key; false when the row is missing.
bool LoadTskpRow(db::Database& shared, int klic, TTskpRow& row);

// Called inside the unit of DoOpenNovyTskp and StoreTskpResult after the row was written and
// before the commit (tests break the unit there); empty to remove.
void SetTskpStoreTestHook(std::function<void()> hook);

}  // namespace pelorn::forms_official
