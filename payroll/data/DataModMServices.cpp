// The services of the payroll data module that act on several payroll
// tables at once: renaming an employee's personal number everywhere, the
// usual recurring items of a new employee, carrying a wage's compensation
// rows along, the wage lock, the link of a concurrent employment and the
// reminder of the computations a new period needs.
#include "payroll/data/DataModM.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

namespace pelorn::payroll {

using dataset::TDataSet;
using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Carries out payroll changes that reach over several tables by writing SQL directly, then brings
// the open datasets up to date. Such a change may run inside the save of another record, so
// refreshes wait for the outermost commit and record locks taken during a save are released when
// that save ends. Renaming a personal number first looks for collisions, then takes the locks on
// the wages, and only then updates the tables; a refusal at either earlier step leaves the data as
// it was. The reminder is split into a part that reads the parameters and a part that works out
// the text.
const QString kRefusalPracCollision = u"PayrollPracCollision"_s;
// A separate code from the collision, so a caller can tell wages in use, which may be free later,
// from a conflict in the data.
const QString kRefusalPracLocked = u"PayrollPracLocked"_s;

namespace {

// The tables that hold an employee's personal number, in the order they
// are renamed; the second key field of those keyed by (Prac, ...).
struct TPracTable {
    const char16_t* table;
    // Null means the table has no second key field to compare, so it skips the collision test but
    // is still renamed.
    const char16_t* secondKey;
};
// Both the collision test and the update walk this list. A table with a Prac column that is left
// out would keep the old number, and its dataset also belongs in the refresh list of
// RenamePracEverywhere.
constexpr TPracTable kPracTables[] = {
    {u"MDETI.DB", u"Jmeno"},  {u"MDOVOL.DB", u"Rok"},    {u"MOPSR.DB", nullptr},  {u"MPRIJM.DB", u"Prijmeni"},
    {u"MOPSLOZ.DB", nullptr}, {u"MOPNEZDC.DB", nullptr}, {u"MNESCH.DB", nullptr}, {u"MARMZ.DB", nullptr},
    {u"MROCVZ.DB", u"Rok"},   {u"MMZDY.DB", nullptr},    {u"MNAHR.DB", nullptr},
};

// Refreshes a browsing table once the unit under way has committed (at once
// outside one).
void RefreshAfterCommit(db::Database& database, TFTable& table)
{
    // The callback may run long after this function returns, so it holds a pointer to the table,
    // which must still exist at commit.
    TFTable* shown = &table;
    database.runAfterOutermostCommit([shown] {
        // The state is tested at commit time, not when the refresh is requested, so a record the
        // user has begun to edit meanwhile is not disturbed.
        if (shown->Active() && shown->State() == TDataSetState::dsBrowse)
            shown->Refresh();
    });
}

}  // namespace

// --- renaming a personal number -----------------------------------------------------------------

QStringList TdmM::TakeRecordLocks(db::Database& database, db::RecordLocks* locks, const QString& table,
                                  const SqlBuilder& keyQuery, const QString& refusalCode, const QString& refusalText)
{
    // Without a lock service nothing is locked, and the empty list makes ReleaseWhenSaveEnds do
    // nothing.
    if (!locks)
        return {};
    QStringList keys;
    {
        db::Statement st = database.prepare(keyQuery);
        while (st.next()) {
            // The query must return the numeric record key as its first column.
            const QString key = QString::number(st.int64(0));
            if (!locks->holds(table, key))
                keys << key;
        }
    }
    db::LockInfo holder;
    // The locks are requested as one set, and a failure raises a refusal naming the user and
    // station that hold one. The holder's message replaces "%2" in the text the caller prepared.
    if (!keys.isEmpty() && !locks->tryAcquireAll(table, keys, &holder))
        dataset::TRefusal(refusalCode,
                          QString(refusalText)
                              .replace(u"%2"_s, dataset::TRefusal::RecordLocked(holder.user, holder.station).Message()))
            .Raise();
    return keys;
}

void TdmM::ReleaseWhenSaveEnds(db::RecordLocks* locks, const QString& table, const QStringList& keys)
{
    if (!locks || keys.isEmpty())
        return;
    const auto release = [locks, table, keys] {
        try {
            locks->release(table, keys);
        } catch (const std::exception&) {
            // A lock left behind ends with the session.
        }
    };
    // Outside a save the engine holds the rows written until the
    // transaction ends; the record locks have served once they are.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current()) {
        // Both outcomes are registered, since a save ends in either a commit or a rollback and the
        // locks must go in both.
        unit->AfterCommit(release);
        unit->OnRollback(release);
    } else {
        release();
    }
}

// Moves an employee's rows to a new personal number in the tables of kPracTables. An empty old
// number or an unchanged one has nothing to move.
void TdmM::RenamePracEverywhere(const QString& oldPrac, const QString& newPrac)
{
    if (oldPrac.isEmpty() || oldPrac == newPrac)
        return;
    db::Database& database = SharedDb();
    // A row of the new number under the same second key would be lost or
    // refused half-way: nothing moves.
    for (const TPracTable& t : kPracTables) {
        if (!t.secondKey)
            continue;
        const QString table = database.requireTable(QString::fromUtf16(t.table));
        const QString second = QString::fromUtf16(t.secondKey);
        SqlBuilder q;
        // Joins the table to itself: row a belongs to the old number, row b to the new one, and
        // both share the second key. If employees 12 and 15 each have a leave row for 2008,
        // renaming 12 to 15 is refused and the message names 2008.
        q.raw(u"select a."_s).ident(second).raw(u" from "_s).ident(table).raw(u" a where a."_s).ident(u"Prac"_s);
        q.raw(u" = "_s).value(oldPrac).raw(u" and exists (select 1 from "_s).ident(table).raw(u" b where b."_s);
        q.ident(u"Prac"_s).raw(u" = "_s).value(newPrac).raw(u" and b."_s).ident(second).raw(u" = a."_s).ident(second);
        q.raw(u")"_s);
        db::Statement st = database.prepare(q);
        if (st.next())
            dataset::TRefusal(kRefusalPracCollision,
                              u"Osobní číslo nelze změnit: pracovník %1 již má v tabulce %2 záznam %3."_s.arg(
                                  newPrac, QString::fromUtf16(t.table), st.text(0).trimmed()))
                .Raise();
    }
    // The employee's wages another station edits stay as they are.
    const QString wages = database.requireTable(taMzdy.TableName());
    db::RecordLocks* locks = taMzdy.RecordLocks();
    SqlBuilder ofEmployee;
    ofEmployee.raw(u"select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(wages);
    ofEmployee.where(SqlBuilder::equals({u"Prac"_s}, {oldPrac}));
    // Only "%1" is filled in here; "%2" stays in the text for TakeRecordLocks to replace with the
    // holder.
    const QStringList taken =
        TakeRecordLocks(database, locks, wages, ofEmployee, kRefusalPracLocked,
                        u"Osobní číslo nelze změnit, mzdy pracovníka %1 jsou právě upravovány (%2)."_s.arg(oldPrac));
    ReleaseWhenSaveEnds(locks, wages, taken);
    auto tx = database.begin();
    // The tables change in one transaction, so the number is not left renamed in some of them and
    // old in others.
    for (const TPracTable& t : kPracTables)
        database.exec(SqlBuilder::update(database.requireTable(QString::fromUtf16(t.table)), {u"Prac"_s}, {newPrac},
                                         SqlBuilder::equals({u"Prac"_s}, {oldPrac})));
    tx.commit();
    // These are the datasets over the renamed tables; each is refreshed only if it is open and
    // browsing after the commit.
    for (TFTable* t : {&taZa2Deti, &taZa2Dovol, &taZa2OpSr, &taZa2Prijm, &taZa2OpSloz, &taZa2OpNezdC, &taZa2Nesch,
                       &taZa2ArMz, &taZa2RocVz, &taMzdy, &taMz2Nahr})
        RefreshAfterCommit(database, *t);
}

void TdmM::InstallEmployeeRules()
{
    // A changed personal number moves the employee's rows in the unit of
    // the employee's save: the save is refused as a whole when they cannot.
    data::Rules(taZamest).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        // A new employee has no rows under a former number, so only an edit can lead to a rename.
        if (ds.State() != TDataSetState::dsEdit)
            return;
        dataset::TField* prac = ds.FieldByName(u"Prac"_s);
        // The old value is the number still stored in the dependent tables; the field itself
        // already holds the new one.
        const QString oldPrac = prac->OldValue().toString();
        if (!oldPrac.isEmpty() && oldPrac != prac->AsString())
            RenamePracEverywhere(oldPrac, prac->AsString());
    });
}

// --- wages ----------------------------------------------------------------------------------------------

void TdmM::MoveMzdaNahr(const QString& newPrac, int newRok, int klicMzdy)
{
    db::Database& database = SharedDb();
    database.exec(SqlBuilder::update(database.requireTable(taMz2Nahr.TableName()), {u"Prac"_s, u"Rok"_s, u"Zmeneno"_s},
                                     {newPrac, newRok, QDateTime::currentDateTime()},
                                     SqlBuilder::equals({u"KlicMzdy"_s}, {klicMzdy})));
    RefreshAfterCommit(database, taMz2Nahr);
}

// Sets or clears the finished flag of one wage by SQL, without putting taMzdy into edit; the open
// table shows it after the refresh.
void TdmM::SetMzdaUkonceno(int klic, bool ukonceno)
{
    db::Database& database = SharedDb();
    database.exec(SqlBuilder::update(database.requireTable(taMzdy.TableName()), {u"Ukonceno"_s, u"Zmeneno"_s},
                                     {ukonceno, QDateTime::currentDateTime()},
                                     SqlBuilder::equals({u"Klic"_s}, {klic})));
    RefreshAfterCommit(database, taMzdy);
}

bool TdmM::HasNoPPSLink() const { return taMzdy.FieldByName(u"PPSKlicMzdy"_s)->AsInteger() == 0; }

// Sets the link to 0 and returns whether there was one to clear. A record already in edit or
// insert is left open for the caller to post; otherwise the method opens and posts it itself.
bool TdmM::ClearPPSLink()
{
    if (HasNoPPSLink())
        return false;
    const bool wasEditing = taMzdy.State() == TDataSetState::dsEdit || taMzdy.State() == TDataSetState::dsInsert;
    if (!wasEditing)
        taMzdy.Edit();
    taMzdy.FieldByName(u"PPSKlicMzdy"_s)->SetAsInteger(0);
    if (!wasEditing)
        taMzdy.Post();
    return true;
}

// --- the usual items of a new employee ---------------------------------------------------------------

void TdmM::CreateZamestDefaults(const QString& prac, bool withNonTaxable)
{
    struct TComponent {
        const char16_t *skladba, *druh, *typ;
        double sazba;
        const char16_t* nazev;
    };
    // The rates 25, 100, 10 and 4.81 equal the defaults of Prescas, Svatek, Noc and Prostredi in
    // ParZprDefaults. They are written out here, so changing the parameter row does not change
    // them. Some codes occur twice under different names, so the code alone does not identify an
    // item.
    static const TComponent components[] = {
        {u"PRES", u"P", u"P", 25, u"Přesčas"},
        {u"SV", u"P", u"P", 100, u"Svátek"},
        {u"NOC", u"P", u"P", 10, u"Noc"},
        {u"SONE", u"P", u"P", 10, u"Soboty, neděle"},
        {u"PROS", u"P", u"C", 4.81, u"Prostředí"},
        {u"JPP", u"P", u"P", 0, u"Jiný příplatek (%)"},
        {u"JPC", u"P", u"C", 0, u"Jiný příplatek (,-)"},
        {u"DOV", u"N", u"D", 0, u"Dovolená"},
        {u"PDOV", u"N", u"P", 0, u"Proplacená dovolená"},
        {u"SVN", u"N", u"S", 0, u"Svátek"},
        {u"JN", u"N", u"O", 0, u"Jiná náhrada"},
        {u"PREM", u"S", u"P", 0, u"Prémie"},
        {u"ODM", u"S", u"O", 0, u"Odměny"},
        {u"ODM", u"S", u"O", 0, u"Jiné odměny"},
        {u"SAN", u"S", u"S", 0, u"Sankce"},
        {u"SAN", u"S", u"S", 0, u"Penále"},
        {u"NEM", u"A", u"N", 0, u"Nemoc"},
        {u"OCR", u"A", u"O", 0, u"Ošetřování člena rodiny"},
        {u"VOJ", u"A", u"C", 0, u"Vojenské cvičení"},
        {u"PPM", u"A", u"P", 0, u"Peněžitá pomoc v mateřství"},
        {u"VPM", u"A", u"V", 0, u"Vyrovnávací příspěvek v těhotenství a mateřství"},
        {u"NV", u"A", u"E", 0, u"Neplacené volno"},
        {u"NN", u"A", u"R", 0, u"Neomluvená nepřítomnost"},
        {u"JD", u"D", nullptr, 0, u"Jiné dávky"},
    };
    static const char16_t* const deductions[] = {u"Spoření", u"Pojištění", u"Výživné", u"Jiná srážka"};
    static const char16_t* const nonTaxable = u"ZDNCPTSIOEAU";

    db::Database& database = SharedDb();
    const int rok = QDate::currentDate().year();
    const QDateTime now = QDateTime::currentDateTime();
    const int uid = data::CurrentUserId();
    // Adds to the given fields the ones shared by these tables, in matching order of names and
    // values; the key is drawn for the table being written.
    const auto append = [&](TFTable& table, QStringList fields, QVariantList values) {
        fields << u"Klic"_s << u"Prac"_s << u"Zmeneno"_s << u"UID"_s;
        values << data::dmLsys->KeyGenNext(table.TableName()) << prac << now << uid;
        database.exec(SqlBuilder::insert(database.requireTable(table.TableName()), fields, values));
    };
    auto tx = database.begin();
    // Each character of the string is one type code and becomes one row for the current year; the
    // loop ends at the terminating null.
    if (withNonTaxable)
        for (const char16_t* typ = nonTaxable; *typ; ++typ) {
            const QString code{QChar(*typ)};
            append(taZa2OpNezdC, {u"Rok"_s, u"Typ"_s, u"Nazev"_s}, {rok, code, SlevaKodText(code)});
        }
    for (const TComponent& c : components)
        append(taZa2OpSloz, {u"Skladba"_s, u"DruhSkladby"_s, u"TypSkladby"_s, u"Sazba"_s, u"Nazev"_s},
               {QString::fromUtf16(c.skladba), QString::fromUtf16(c.druh),
                c.typ ? QVariant(QString::fromUtf16(c.typ)) : QVariant(), c.sazba, QString::fromUtf16(c.nazev)});
    for (const char16_t* nazev : deductions)
        append(taZa2OpSr, {u"Nazev"_s}, {QString::fromUtf16(nazev)});
    // The leave row of the year, unless the employee has one already.
    const QString dovol = database.requireTable(taZa2Dovol.TableName());
    SqlBuilder leave;
    leave.raw(u"insert into "_s).ident(dovol).raw(u" ("_s);
    leave.identList({u"Prac"_s, u"Rok"_s, u"Narok"_s, u"Zmeneno"_s, u"UID"_s}).raw(u") select "_s);
    // The entitlement of 20 equals the ZaklDovol default. An existing row for this employee and
    // year is left with its own figures.
    leave.valueList({prac, rok, 20.0, now, uid}).raw(u" where not exists (select 1 from "_s).ident(dovol);
    leave.raw(u" where "_s).append(SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {prac, rok})).raw(u")"_s);
    database.exec(leave);
    tx.commit();
    for (TFTable* t : {&taZa2OpNezdC, &taZa2OpSloz, &taZa2OpSr, &taZa2Dovol})
        RefreshAfterCommit(database, *t);
}

// --- the reminder of a new period ---------------------------------------------------------------------

QString TdmM::PeriodComputationsReminder(const TPeriodState& state, int rok, int mesic)
{
    // Guards the dates built below: a month of 0 or a year outside 1990 to 2040 gives no reminder
    // instead of an invalid date.
    const auto valid = [](int y, int m) { return y >= 1990 && y <= 2040 && m >= 1 && m <= 12; };
    if (!valid(state.Rok, state.Mesic) || !valid(rok, mesic))
        return {};
    const QDate parFirst(state.Rok, state.Mesic, 1);
    const QDate askedFirst(rok, mesic, 1);
    const QDate dayBefore = askedFirst.addDays(-1);
    const bool quarterStart = mesic == 1 || mesic == 4 || mesic == 7 || mesic == 10;
    // A date never computed counts as earlier than any day.
    const auto before = [](const QDate& last, const QDate& day) { return !last.isValid() || last < day; };
    QStringList phrases;
    // Asked every month except for a small organisation, and only when the asked period lies after
    // the one in the parameters. With parameters at 2008/3, April 2008 asked and the last run on
    // 31 March, the run is before 1 April and is named.
    if (!state.MalaOrg && parFirst < askedFirst && before(state.LastPrumNem, askedFirst))
        phrases << u"průměry pro nemocenské dávky"_s;
    // Only for the first month of a quarter, and a run on the last day of the previous quarter is
    // enough. For April 2008 the limit is 31 March: a run on 30 March is reported, one on 31 March
    // is not.
    if (quarterStart && parFirst < dayBefore && before(state.LastPrumVyd, dayBefore))
        phrases << u"průměry pro průměrný výdělek"_s;
    if (quarterStart && parFirst < dayBefore && before(state.LastZakPoj, dayBefore))
        phrases << u"zákonné pojištění"_s;
    if (phrases.isEmpty())
        return {};
    return u"Před zahájením pořizování měsíčních mezd v novém období vypočtěte \r\n"_s + phrases.join(u", "_s);
}

// Reads the period and the last computation dates from the database, so taMParZpr need not be
// open. Returns true only when a message was shown; an empty parameter table gives false.
bool TdmM::RemindPeriodComputations(int rok, int mesic)
{
    db::Database& database = SharedDb();
    TPeriodState state;
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Rok"_s, u"Mesic"_s, u"MalaOrg"_s, u"LastPrumNem"_s, u"LastPrumVyd"_s, u"LastZakPoj"_s});
    q.raw(u" from "_s).ident(database.requireTable(taMParZpr.TableName()));
    {
        db::Statement st = database.prepare(q);
        if (!st.next())
            return false;
        // The values fill the state by position, so the column list of the query must keep the
        // order of the members of TPeriodState.
        state = {st.integer(0), st.integer(1), st.boolean(2), st.date(3), st.date(4), st.date(5)};
    }
    const QString text = PeriodComputationsReminder(state, rok, mesic);
    if (text.isEmpty())
        return false;
    MsgBoxInfo(u"Měsíční mzdy"_s, text);
    return true;
}

}  // namespace pelorn::payroll
