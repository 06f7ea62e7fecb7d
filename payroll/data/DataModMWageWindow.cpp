// The services the monthly wages window asks of the payroll data module:
// what its tabs and list show of the current wage, whether the wages of a
// period may be created, the concurrent-employment link, the lock of a
// single wage and the report files of the three official forms.
#include "payroll/data/DataModM.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FRounding.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QDir>

namespace pelorn::payroll {

using dataset::TDataSetState;
using dataset::TRefusal;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Each of these codes is the first member of a returned TRefusal, next to the Czech text shown to
// the user; a default-built TRefusal stands for consent.
const QString kRefusalNoEmployees = u"PayrollNoEmployees"_s;
const QString kRefusalUnsavedRecord = u"PayrollUnsavedRecord"_s;
const QString kRefusalWageCarriesTaxes = u"PayrollWageCarriesTaxes"_s;

namespace {

// A data set without the named column reads as 0.0 instead of failing, so the "greater than zero"
// tests below treat a missing column like an empty amount.
double FieldAmount(const dataset::TDataSet& ds, const QString& name)
{
    const dataset::TField* field = ds.FindField(name);
    return field ? field->AsFloat() : 0.0;
}

}  // namespace

// The wage's stored totals are asked before the detail rows, so Amount can be returned even when
// the detail set shows no row. A table not listed here gets no totals and is judged by its rows
// alone.
TdmM::TWageDetailFill TdmM::WageDetailFill(const TFTable& detail) const
{
    if (!taMzdy.Active() || taMzdy.IsEmpty() || !detail.Active())
        return TWageDetailFill::None;
    // The wage's stored sum of each detail table.
    QStringList totals;
    if (&detail == &taMz2Vykaz)
        totals = {u"UkolovaMzda"_s};
    else if (&detail == &taMz2Pripl)
        totals = {u"Priplatky"_s};
    else if (&detail == &taMz2Nahr)
        totals = {u"Nahrady"_s};
    else if (&detail == &taMz2Slozky)
        totals = {u"Slozky"_s};
    else if (&detail == &taMz2NezdC)
        totals = {u"NezdCastky"_s, u"DanZvyh"_s, u"DanSleva"_s};
    else if (&detail == &taMz2Srazky)
        totals = {u"Srazky"_s};
    else if (&detail == &taMz2Neodpr)
        totals = {u"Neodpr"_s};
    else if (&detail == &taMz2Davky)
        totals = {u"Davky"_s};
    // One positive total is enough: NezdCastky 0, DanZvyh 0 and DanSleva 500 give Amount. A
    // negative total does not count, so NezdCastky -300 with the other two at zero falls through
    // to the row test and gives Rows if the detail has any.
    for (const QString& total : totals)
        if (RoundEx(-2, FieldAmount(taMzdy, total)) > 0)
            return TWageDetailFill::Amount;
    return detail.IsEmpty() ? TWageDetailFill::None : TWageDetailFill::Rows;
}

// The first match wins, so a wage with Ukonceno set and PPSKlicMzdy 12 is marked Locked, not
// Secondary. While a wage is being inserted, Ukonceno is ignored and only the link and the amount
// decide.
TdmM::TWageListMark TdmM::WageListMark(const dataset::TDataSet& wage, bool inserting)
{
    const dataset::TField* ukonceno = wage.FindField(u"Ukonceno"_s);
    if (!inserting && ukonceno && ukonceno->AsBoolean())
        return TWageListMark::Locked;
    const dataset::TField* link = wage.FindField(u"PPSKlicMzdy"_s);
    if (link && link->AsInteger() > 0)
        return TWageListMark::Secondary;
    if (RoundEx(-2, FieldAmount(wage, u"PPSHrubaMzda"_s)) > 0)
        return TWageListMark::Main;
    return TWageListMark::None;
}

// The employees are counted in the database table itself, so the position or state of the open
// taZamest plays no part. The first obstacle found is returned and the rest are not looked at.
TRefusal TdmM::CheckWageCreationReady()
{
    db::Database& database = SharedDb();
    SqlBuilder any(u"select count(*) from "_s);
    any.ident(database.requireTable(taZamest.TableName()));
    if (database.scalar(any).toInt() == 0)
        return {kRefusalNoEmployees,
                u"V personalistice není pořízen žádný pracovník. Nelze ve vytvoření měsíčních mezd pokračovat."_s};
    // Every table of the employees and the wages (those named "taMz…" and
    // "taZa…").
    for (dataset::TDataSet* ds : DataSets()) {
        // Data sets that are not a TFTable give null here and are skipped. The choice rests on the
        // component name, so a table named with another prefix is not checked for unsaved records.
        auto* table = dynamic_cast<TFTable*>(ds);
        if (!table || !(table->Name().startsWith(u"taMz"_s) || table->Name().startsWith(u"taZa"_s)))
            continue;
        const TDataSetState state = table->State();
        if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert || state == TDataSetState::dsSetKey)
            return {kRefusalUnsavedRecord,
                    u"Tabulka %1 obsahuje neuložený záznam.\nUložte rozpracovaný záznam a "
                    u"potom spusťte funkci znovu."_s.arg(table->DisplayLabel())};
    }
    return {};
}

// Uses the same PPSHrubaMzda test that makes WageListMark answer Main, so the two must change
// together. Refusing such a wage keeps links one level deep: a wage that others point to does not
// itself point to another.
TRefusal TdmM::CanBecomeSecondaryWage() const
{
    if (RoundEx(-2, FieldAmount(taMzdy, u"PPSHrubaMzda"_s)) <= 0)
        return {};
    return {kRefusalWageCarriesTaxes,
            u"Nelze tuto mzdu přiřadit k jiné mzdě, ve které by se provedl odvod daní z důvodu, že mzda již odvádí "
            u"daň z jiných souběhů. Pokud chcete tuto mzdu přiřadit k jiné, nejprve zrušte u ostatních mezd jejich "
            u"souběh na tuto měsíční mzdu."_s};
}

// Changes the edit buffer only; the caller has to post it. CanBecomeSecondaryWage is not consulted
// here, so it must be asked beforehand.
void TdmM::LinkToMainWage(int mainKlic)
{
    // Edit is called only when no edit is under way, so a wage being inserted stays in insert.
    if (!dataset::IsEditOrInsert(taMzdy.State()))
        taMzdy.Edit();
    taMzdy.FieldByName(u"PPSKlicMzdy"_s)->SetAsInteger(mainKlic);
    // The main wage pays the tax of both.
    taMzdy.FieldByName(u"ZdanitPrijem"_s)->SetAsFloat(0);
    taMzdy.FieldByName(u"TypDan"_s)->SetAsString(u"N"_s);
    taMzdy.FieldByName(u"ZaklDanZv"_s)->SetAsFloat(0);
    taMzdy.FieldByName(u"Dan"_s)->SetAsFloat(0);
}

// On success taMzdy itself has moved to the main wage, and the wage it came from is no longer
// current. Without a link the result is false and the cursor does not move.
bool TdmM::LocateMainWage()
{
    const int mainKlic = taMzdy.FieldByName(u"PPSKlicMzdy"_s)->AsInteger();
    return mainKlic > 0 && taMzdy.Locate(u"Klic"_s, mainKlic);
}

// Only builds the statement and its parameters; the caller runs it. The wage itself and wages
// already linked elsewhere are left out. COALESCE is needed because a NULL compared with 0 is not
// true in SQL, which would drop the unlinked wages.
TdmM::TMainWageQuery TdmM::MainWageCandidates(int rok, int mesic, int klic, const QString& ppsPrac) const
{
    db::Database& database = SharedDb();
    const auto id = [](const QString& name) { return db::quoteIdentifier(name); };
    TMainWageQuery query;
    // A wage without a link (an empty PPSKlicMzdy) is no secondary wage.
    query.Sql = u"SELECT * FROM "_s + id(database.requireTable(taMzdy.TableName())) + u" WHERE ("_s + id(u"Rok"_s) +
                u"=:ARok) AND ("_s + id(u"Mesic"_s) + u"=:AMes) AND ("_s + id(u"Klic"_s) +
                u"<>:AKlicAktMz) AND (COALESCE("_s + id(u"PPSKlicMzdy"_s) + u", 0)<=0)"_s;
    // The keys must match the placeholders in the text without their colon.
    query.Params = {{u"ARok"_s, rok}, {u"AMes"_s, mesic}, {u"AKlicAktMz"_s, klic}};
    // A blank ppsPrac leaves the candidates open to the whole month; otherwise they are narrowed
    // to that one Prac. Trimming serves the test only, and the value is bound as given.
    if (!ppsPrac.trimmed().isEmpty()) {
        query.Sql += u"\nAND ("_s + id(u"Prac"_s) + u"=:APPSPrac)"_s;
        query.Params.insert(u"APPSPrac"_s, ppsPrac);
    }
    return query;
}

TRefusal TdmM::SetWageLock(int klic, bool lock)
{
    // Either of the two rights is enough; the refusal names RightEditAll.
    if (data::CurrentUser && !data::CurrentUser->HasRight(data::EntityMesicniMzdy, data::RightFull) &&
        !data::CurrentUser->HasRight(data::EntityMesicniMzdy, data::RightEditAll))
        return data::TBoUser::RightRefusal(data::RightEditAll, data::EntityMesicniMzdy);
    db::Database& database = SharedDb();
    const QString wages = database.requireTable(taMzdy.TableName());
    db::RecordLocks* locks = taMzdy.RecordLocks();
    SqlBuilder key(u"select "_s);
    key.ident(u"Klic"_s).raw(u" from "_s).ident(wages).where(SqlBuilder::equals({u"Klic"_s}, {klic}));
    try {
        // The record lock is taken before the transaction begins, so a wage held elsewhere is
        // refused before anything is written.
        const QStringList taken = TakeRecordLocks(database, locks, wages, key, kRefusalWagesLocked,
                                                  u"Měsíční mzdu nelze zamknout ani odemknout: %2"_s);
        ReleaseWhenSaveEnds(locks, wages, taken);
        auto tx = database.begin();
        // If this throws, the commit below is not reached.
        SetMzdaUkonceno(klic, lock);
        tx.commit();
    } catch (const dataset::ERefused& e) {
        // Only refusals become a return value; other exceptions pass on to the caller.
        return e.Refusal();
    }
    return {};
}

// The ELDP and VypDane files have the same name, so the folder alone tells them apart.
QString TdmM::WageFormReportFile(TWageForm form, const QString& reportsDir)
{
    QString folder;
    QString file;
    switch (form) {
        case TWageForm::ELDP:
            folder = u"Mzdy/MesMzdy/ELDP"_s;
            file = u"103000OS@JCPRVN@Naplnění tiskopisu.txt"_s;
            break;
        case TWageForm::PotvrzeniOPrij:
            folder = u"Mzdy/MesMzdy/RocniZuctovaniZaloh/PotvrzeniOPrij"_s;
            file = u"103200OS@JCPRVN@Naplnění tiskopisu vz. 16.txt"_s;
            break;
        case TWageForm::VypDane:
            folder = u"Mzdy/MesMzdy/RocniZuctovaniZaloh/VypDane"_s;
            file = u"103000OS@JCPRVN@Naplnění tiskopisu.txt"_s;
            break;
    }
    // An empty QDir path means the current directory, so without this test the search would run
    // relative to wherever the program was started.
    if (reportsDir.isEmpty())
        return {};
    return db::findPathIgnoringCase(QDir(QDir(reportsDir).filePath(folder)).filePath(file));
}

}  // namespace pelorn::payroll
