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
inline constexpr int kRightTskpPrint = 301;
inline constexpr int kRightTskpExport = 251;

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
};

// Stores a form data text as a new form of the external kind in the
// company's forms table, in one unit of work. Shared is the company's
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

// Reads the stored form of that key; false when the row is missing.
bool LoadTskpRow(db::Database& shared, int klic, TTskpRow& row);

// Called inside the unit of DoOpenNovyTskp after the row was written and
// before the commit (tests break the unit there); empty to remove.
void SetTskpStoreTestHook(std::function<void()> hook);

}  // namespace pelorn::forms_official
