// The life of a monthly wage record and of its detail rows: the period and
// key of a new wage, its employee chosen or changed, the locked wage that
// refuses every change, the names, results and period stored with the wage,
// the compensations and yearly bases that follow it, the cancel of a new
// wage and the delete of a wage with its detail rows. The detail rows take
// their keys and their wage, and compensations move the employee's leave.
#include "payroll/data/DataModM.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMSickness.h"
#include "payroll/data/QMWageDays.h"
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
using dataset::TField;
using dataset::TFieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

const QString kRefusalWageLocked = u"PayrollWageLocked"_s;
const QString kRefusalNoWage = u"PayrollDetailWithoutWage"_s;

namespace {

const QString kMzdyCaption = u"Měsíční mzdy"_s;

bool IsEditing(const TDataSet& ds)
{
    return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

// The leave days a compensation row moves: "D" taken, "P" paid out.
struct TNahrLeave {
    QString Prac;
    int Rok = 0;
    // At most one of the two is filled by NahrLeaveOf. A row of another type carries zero in both,
    // and AddLeaveDays then does nothing.
    double Vybrana = 0, Proplacena = 0;
};

// Three days of type "D" give Vybrana 3 and Proplacena 0; the same days of type "P" give 0 and 3.
TNahrLeave NahrLeaveOf(const QString& prac, int rok, const QString& typ, double dny)
{
    return {prac, rok, typ == u"D"_s ? dny : 0.0, typ == u"P"_s ? dny : 0.0};
}

// The values of the row's fields as its edit began (Old) or as they stand.
TNahrLeave NahrLeave(TDataSet& ds, bool old)
{
    // The choice between old and present values lets UpdateDovolenaFromNahrady take back what an
    // edited row had moved before it adds the new days.
    const auto v = [&ds, old](const char16_t* name) {
        TField* f = ds.FieldByName(QString::fromUtf16(name));
        return old ? f->OldValue() : f->Value();
    };
    return NahrLeaveOf(v(u"Prac").toString(), v(u"Rok").toInt(), v(u"TypSkladby").toString(), v(u"Dny").toDouble());
}

}  // namespace

// A zero parameter means not set and is taken from the month before today. With both at zero on 10
// January 2025 the new wage gets month 12 and year 2024, as the year is read from the shifted
// date.
void TdmM::NewWagePeriod(int parRok, int parMesic, const QDate& today, int& rok, int& mesic)
{
    const QDate monthBefore = today.addMonths(-1);
    mesic = parMesic != 0 ? parMesic : monthBefore.month();
    rok = parRok != 0 ? parRok : monthBefore.year();
}

// Returns a refusal instead of raising it, so that callers can test it or call RaiseIfRefused. A
// zero key stands for no wage and is not refused.
dataset::TRefusal TdmM::WageLockedRefusal(int klicMzdy)
{
    if (klicMzdy == 0 || !WageValue(klicMzdy, u"Ukonceno"_s).toBool())
        return {};
    return dataset::TRefusal(kRefusalWageLocked,
                             u"Mzda je uzamčena a nelze ji měnit. Pokud chcete provést změnu v měsíční mzdě, použijte "
                             "funkci F10/ Odemknout."_s);
}

// Does nothing outside an edit. It runs on a change of employee and again before each post, so the
// stored names are those the employee has at the save. The quiet writes are meant to leave the
// field events out.
void TdmM::CopyZamestJmeno(const QString& prac)
{
    if (!IsEditing(taMzdy))
        return;
    QString titul, krestniJmeno, prijmeni;
    db::Database& company = SharedDb();
    titul = GetZamestTitul(company, prac);
    krestniJmeno = GetZamestKrestniJmeno(company, prac);
    prijmeni = GetZamestPrijmeni(company, prac);
    taMzdy.FieldByName(u"KrestniJmeno"_s)->SetValueQuietly(krestniJmeno);
    taMzdy.FieldByName(u"Prijmeni"_s)->SetValueQuietly(prijmeni);
    taMzdy.FieldByName(u"Titul"_s)->SetValueQuietly(titul);
}

void TdmM::AppendRocniZakladyRow(const QString& prac, int rok)
{
    db::Database& company = SharedDb();
    company.exec(SqlBuilder::insert(company.requireTable(taZa2RocVz.TableName()),
                                    {u"Prac"_s, u"Rok"_s, u"Zmeneno"_s, u"UID"_s},
                                    {prac, rok, QDateTime::currentDateTime(), data::CurrentUserId()}));
}

// AddLeaveDays calls this when the employee has no row for the year yet; the entitlement starts at
// 20.
void TdmM::AppendDovolenaRok(const QString& prac, int rok)
{
    db::Database& company = SharedDb();
    company.exec(SqlBuilder::insert(company.requireTable(taZa2Dovol.TableName()),
                                    {u"Prac"_s, u"Rok"_s, u"Narok"_s, u"Zmeneno"_s, u"UID"_s},
                                    {prac, rok, 20.0, QDateTime::currentDateTime(), data::CurrentUserId()}));
}

// The yearly bases are summed anew from the wages and not corrected by a difference, so repeating
// the call does no harm. It must run after the wage's post or delete, or the sums would miss that
// change.
void TdmM::RefreshRocniZaklady(const QString& prac, int rok)
{
    if (prac.isEmpty() || rok == 0)
        return;
    db::Database& company = SharedDb();
    StoreRocVzZaklady(*this, prac, rok, SumZaklZPRok(company, prac, rok), SumZaklSPRok(company, prac, rok));
}

// A direct delete in the database: the rules installed on the detail table do not run for these
// rows. For compensations the caller must therefore give the leave days back itself, as
// DeleteWageDetails does.
void TdmM::DeleteWageDetailRows(const TFTable& table, int klicMzdy)
{
    db::Database& company = SharedDb();
    company.exec(
        SqlBuilder::remove(company.requireTable(table.TableName()), SqlBuilder::equals({u"KlicMzdy"_s}, {klicMzdy})));
}

// Adds the days to the employee's leave year, or takes them off when add is false. The row is
// changed by an update relative to its stored value, so several calls in one save build on each
// other.
void TdmM::AddLeaveDays(const QString& prac, int rok, double vybrana, double proplacena, bool add)
{
    // Leaves before the lock is taken, so a row that moves no leave neither blocks another station
    // nor creates a leave year.
    if (prac.isEmpty() || rok == 0 || (vybrana == 0 && proplacena == 0))
        return;
    db::Database& company = SharedDb();
    const QString table = company.requireTable(taZa2Dovol.TableName());
    // The leave year another station holds refuses, naming the holder.
    if (db::RecordLocks* locks = taZa2Dovol.RecordLocks()) {
        const QString key = prac + u'\t' + QString::number(rok);
        // A lock already held is neither taken nor handed over for release here. Only one obtained
        // by this call is released at the end of the save, so a second call for the same employee
        // and year finds it still held.
        if (!locks->holds(table, key)) {
            db::LockInfo holder;
            if (!locks->tryAcquireAll(table, {key}, &holder))
                dataset::TRefusal::RecordLocked(holder.user, holder.station).Raise();
            ReleaseWhenSaveEnds(locks, table, {key});
        }
    }
    const db::SqlBuilder where = SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {prac, rok});
    // The row must exist before the update, which would otherwise match nothing and lose the days
    // without an error.
    if (company.rowCount(taZa2Dovol.TableName(), where) == 0)
        AppendDovolenaRok(prac, rok);
    const double sign = add ? 1.0 : -1.0;
    SqlBuilder up;
    up.raw(u"update "_s).ident(table).raw(u" set "_s);
    // An empty field counts as zero, since null plus a number stays null in SQL. Taking 3 days
    // from 5 writes 5 + (-3) = 2. Each part ends with a comma, so the change time has to follow as
    // the last one.
    for (const auto& [field, value] : {std::pair{u"Vybrana"_s, vybrana}, std::pair{u"Proplacena"_s, proplacena}})
        up.ident(field).raw(u" = coalesce("_s).ident(field).raw(u", 0) + "_s).value(sign * value).raw(u", "_s);
    up.ident(u"Zmeneno"_s).raw(u" = "_s).value(QDateTime::currentDateTime());
    up.where(where);
    company.exec(up);
    TFTable* shown = &taZa2Dovol;
    company.runAfterOutermostCommit([shown] {
        if (shown->Active() && shown->State() == TDataSetState::dsBrowse)
            shown->Refresh();
    });
}

namespace {

// The leave days of the wage's compensation rows, by employee and year.
std::vector<TNahrLeave> WageNahrLeave(db::Database& company, const QString& nahrTable, int klicMzdy)
{
    // Read from the database and not through the table, so a filter or cursor there has no effect.
    // The rows are collected before they are returned, and the callers write the leave only after
    // the reading has ended.
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Prac"_s, u"Rok"_s, u"TypSkladby"_s, u"Dny"_s}).raw(u" from "_s);
    q.ident(company.requireTable(nahrTable)).where(SqlBuilder::equals({u"KlicMzdy"_s}, {klicMzdy}));
    std::vector<TNahrLeave> out;
    db::Statement st = company.prepare(q);
    while (st.next())
        out.push_back(
            NahrLeaveOf(st.text(0), st.isNull(1) ? 0 : int(st.integer(1)), st.text(2), st.isNull(3) ? 0 : st.real(3)));
    return out;
}

}  // namespace

void TdmM::DeleteWageDetails(int klicMzdy, bool zeroTotals)
{
    db::Database& company = SharedDb();
    // Inside a running save the company database joins its unit, so the deletes and the leave days
    // stand or fall with the wage. Outside one the transaction below holds them together.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->Join(company);
    auto tx = company.begin();
    // Compensations are left out of this list on purpose of order: their leave days must be read
    // from the rows before those are deleted.
    for (TFTable* t : {&taMz2NezdC, &taMz2Srazky, &taMz2Neodpr, &taMz2Davky, &taMz2Pripl, &taMz2Vykaz, &taMz2Slozky})
        DeleteWageDetailRows(*t, klicMzdy);
    // The compensations give their leave days back.
    for (const TNahrLeave& days : WageNahrLeave(company, taMz2Nahr.TableName(), klicMzdy))
        AddLeaveDays(days.Prac, days.Rok, days.Vybrana, days.Proplacena, false);
    DeleteWageDetailRows(taMz2Nahr, klicMzdy);
    // Needed when the wage itself stays and only its details go, as on a change of employee. The
    // cancel of a new wage and the delete of a wage pass false, because the wage row goes too.
    if (zeroTotals) {
        TWageValues zeros;
        for (const char16_t* name : {u"NezdCastky", u"DanSleva", u"DanZvyh", u"Srazky", u"Neodpr", u"Davky",
                                     u"Priplatky", u"UkolovaMzda", u"Nahrady", u"Slozky"})
            zeros.emplace_back(QString::fromUtf16(name), 0.0);
        WriteWageTotals(klicMzdy, zeros, false);
    }
    tx.commit();
    for (TFTable* t : WageDetailTables()) {
        // Each callback captures its own table pointer; the refresh waits for the commit and
        // passes over a closed or edited table.
        TFTable* shown = t;
        company.runAfterOutermostCommit([shown] {
            if (shown->Active() && shown->State() == TDataSetState::dsBrowse)
                shown->Refresh();
        });
    }
}

// Moves the leave of the current compensation row: a delete gives its days back, an edit takes off
// the old days before adding the new ones. A change from 3 to 5 days of type "D" moves -3 and +5,
// and the same two steps also cover a changed type, employee or year.
void TdmM::UpdateDovolenaFromNahrady(bool removing)
{
    TDataSet& ds = taMz2Nahr;
    const auto move = [this](const TNahrLeave& days, bool add) {
        AddLeaveDays(days.Prac, days.Rok, days.Vybrana, days.Proplacena, add);
    };
    if (removing) {
        move(NahrLeave(ds, false), false);
        return;
    }
    // An inserted row has moved nothing before, so it has no old days to take back.
    if (ds.State() == TDataSetState::dsEdit)
        move(NahrLeave(ds, true), false);
    move(NahrLeave(ds, false), true);
}

// Runs when the employee field changes. m_lastPrac holds the last accepted employee: it is the
// value compared with, and the one put back when the user declines. On an edited wage a change is
// only confirmed; a new wage is also refilled.
void TdmM::MzdyPracChange(TField& field)
{
    const QString prac = field.AsString();
    if (prac != m_lastPrac) {
        if (taMzdy.State() == TDataSetState::dsEdit) {
            if (MsgBoxQuestion(kMzdyCaption, u"Chcete změnit pracovníka"_s, MB_YESNO | MB_DEFBUTTON2) == IDYES)
                m_lastPrac = prac;
            else
                field.SetValueQuietly(m_lastPrac);
        } else if (taMzdy.State() == TDataSetState::dsInsert && m_newWagePending && !prac.isEmpty()) {
            // The first employee of a new wage is taken without a question, since m_lastPrac was
            // cleared before the insert. Later changes ask, with No as the default button.
            const bool refill =
                m_lastPrac.isEmpty() ||
                MsgBoxQuestion(kMzdyCaption,
                               u"Chcete změnit zkratku pracovníka a vytvořit novou mzdu podle údajů v personalistice"_s,
                               MB_YESNO | MB_DEFBUTTON2) == IDYES;
            if (refill) {
                // The wage is filled anew from the employee; the rows made
                // for the previous one go.
                m_newWagePending = false;
                // The steps depend on this order: the previous employee's detail rows are deleted
                // before the recurring items are copied under the same key, or the fresh copies
                // would go too. The flag is off meanwhile, so a change of employee raised within
                // the refill cannot start another.
                const int klic = taMzdy.FieldByName(u"Klic"_s)->AsInteger();
                FillMzdaFromZamest(prac);
                DeleteWageDetails(klic);
                if (m_wageCopies.CopyOpakovane)
                    m_wageCopies.CopyOpakovane(prac, taMzdy.FieldByName(u"Rok"_s)->AsInteger(),
                                               taMzdy.FieldByName(u"Mesic"_s)->AsInteger(), klic);
                m_newWagePending = true;
                m_lastPrac = prac;
            } else {
                field.SetValueQuietly(m_lastPrac);
            }
        }
    }
    // The field is read again, because a declined change has put the previous employee back and
    // the names must belong to that one.
    CopyZamestJmeno(field.AsString());
}

void TdmM::InstallWageRecordRules()
{
    data::Rules(taMzdy).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        m_newWagePending = true;
        // The key is drawn at the start and not at the post, because detail rows are stored under
        // it while the wage is still being entered.
        ds.FieldByName(u"Klic"_s)->SetValueQuietly(data::dmLsys->KeyGenNext(taMzdy.TableName()));
        db::Database& company = SharedDb();
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Rok"_s, u"Mesic"_s, u"NVOdvZa"_s}).raw(u" from "_s);
        q.ident(company.requireTable(taMParZpr.TableName()));
        int parRok = 0, parMesic = 0;
        QVariant nvOdvZa;
        {
            db::Statement st = company.prepare(q);
            // Without a parameter row, or with empty values in it, the period stays at zero and
            // NewWagePeriod takes the month before today.
            if (st.next()) {
                parRok = st.isNull(0) ? 0 : int(st.integer(0));
                parMesic = st.isNull(1) ? 0 : int(st.integer(1));
                nvOdvZa = st.isNull(2) ? QVariant() : QVariant(st.boolean(2));
            }
        }
        int rok = 0, mesic = 0;
        NewWagePeriod(parRok, parMesic, QDate::currentDate(), rok, mesic);
        ds.FieldByName(u"NVOdvZa"_s)->SetValueQuietly(nvOdvZa);
        ds.FieldByName(u"Mesic"_s)->SetValueQuietly(mesic);
        ds.FieldByName(u"Rok"_s)->SetValueQuietly(rok);
    });
    data::Rules(taMzdy).On(data::TRecordEvent::BeforeInsert, [this](TDataSet&) {
        // Aborts the insert while edits of the employee are still pending; m_lastPrac is cleared
        // only once the insert may go on.
        if (CheckEmployeeEditsPending())
            dataset::Abort();
        m_lastPrac.clear();
    });
    // A locked wage refuses every change.
    data::Rules(taMzdy).On(data::TRecordEvent::BeforeEdit, [this](TDataSet& ds) {
        // The refusal comes first, so a locked wage leaves the remembered employee and period
        // untouched. They are the values later changes are compared with.
        WageLockedRefusal(ds.FieldByName(u"Klic"_s)->AsInteger()).RaiseIfRefused();
        m_lastPrac = ds.FieldByName(u"Prac"_s)->AsString();
        m_lastRok = ds.FieldByName(u"Rok"_s)->AsInteger();
        m_lastMesic = ds.FieldByName(u"Mesic"_s)->AsInteger();
    });
    data::Rules(taMzdy).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        // The handler is attached after the table opens. MzdyPracChange goes first, as it may put
        // the former employee back, and the pass then works with the final one.
        if (TField* prac = ds.FindField(u"Prac"_s))
            prac->OnChange = [this](TField& field) {
                MzdyPracChange(field);
                // The pass follows the new employee as any other input.
                ApplyMzdyFollow();
            };
    });
    data::Rules(taMzdy).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        CopyZamestJmeno(ds.FieldByName(u"Prac"_s)->AsString());
        TField* klic = ds.FieldByName(u"Klic"_s);
        // A wage normally has its key from NewRecord; this gives one to a row that reaches the
        // save with an empty or zero key.
        if (klic->IsNull() || klic->AsInteger() == 0)
            klic->SetValueQuietly(data::dmLsys->KeyGenNext(taMzdy.TableName()));
        // A new wage's period is the one the next new wage starts from.
        if (ds.State() == TDataSetState::dsInsert) {
            // Written in the wage's own unit, so a failed save leaves the parameters as they were.
            // After a new wage for 5/2024 is stored, NewWagePeriod gets 2024 and 5 and proposes
            // the same month again.
            db::Database& company = SharedDb();
            company.exec(SqlBuilder::update(
                company.requireTable(taMParZpr.TableName()), {u"Rok"_s, u"Mesic"_s},
                {ds.FieldByName(u"Rok"_s)->AsInteger(), ds.FieldByName(u"Mesic"_s)->AsInteger()}, SqlBuilder()));
            TFTable* shown = &taMParZpr;
            company.runAfterOutermostCommit([shown] {
                if (shown->Active() && shown->State() == TDataSetState::dsBrowse)
                    shown->Refresh();
            });
        }
    });
    // The compensations carry the wage's employee and year; the yearly
    // bases of the employee (and of the one the wage left) follow.
    data::Rules(taMzdy).InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
        const QString prac = ds.FieldByName(u"Prac"_s)->AsString();
        const int rok = ds.FieldByName(u"Rok"_s)->AsInteger();
        const int klic = ds.FieldByName(u"Klic"_s)->AsInteger();
        // For a new wage the old values are set equal to the present ones, so the second refresh
        // of the yearly bases below is not run.
        const bool editing = ds.State() == TDataSetState::dsEdit;
        const QString oldPrac = editing ? ds.FieldByName(u"Prac"_s)->OldValue().toString() : prac;
        const int oldRok = editing ? ds.FieldByName(u"Rok"_s)->OldValue().toInt() : rok;
        db::Database& company = SharedDb();
        // The leave days of the compensations move with them.
        std::vector<TNahrLeave> moved;
        // Works in two passes around the move of the rows: days are taken from the former employee
        // and year, then added to the present ones. With 2 days of type "D" and a changed
        // employee, one loses 2 and the other gains 2. Rows that already match are left alone.
        for (TNahrLeave& days : WageNahrLeave(company, taMz2Nahr.TableName(), klic))
            if (days.Prac != prac || days.Rok != rok) {
                AddLeaveDays(days.Prac, days.Rok, days.Vybrana, days.Proplacena, false);
                moved.push_back(std::move(days));
            }
        if (!moved.empty())
            MoveMzdaNahr(prac, rok, klic);
        for (TNahrLeave days : moved) {
            days.Prac = prac;
            days.Rok = rok;
            AddLeaveDays(days.Prac, days.Rok, days.Vybrana, days.Proplacena, true);
        }
        RefreshRocniZaklady(prac, rok);
        // Both the employee and the year are compared, as a change of either takes the wage out of
        // an earlier yearly sum.
        if (oldPrac != prac || oldRok != rok)
            RefreshRocniZaklady(oldPrac, oldRok);
    });
    data::Rules(taMzdy).On(data::TRecordEvent::BeforeCancel, [this](TDataSet& ds) {
        m_newWagePending = false;
        // The rows made or entered for a new wage go with it.
        if (ds.State() == TDataSetState::dsInsert)
            DeleteWageDetails(ds.FieldByName(u"Klic"_s)->AsInteger(), false);
    });
    // The lock and the question are handled before the unit starts, so no transaction waits for
    // the user's answer. With the confirmation off only the lock is tested.
    data::Rules(taMzdy).Before(data::TSaveOp::Delete, [this](TDataSet& ds) {
        WageLockedRefusal(ds.FieldByName(u"Klic"_s)->AsInteger()).RaiseIfRefused();
        if (!m_confirmWageDelete)
            return;
        const QString jmeno = FormatPersonName(QString(), ds.FieldByName(u"KrestniJmeno"_s)->AsString(),
                                               ds.FieldByName(u"Prijmeni"_s)->AsString(), QString(), QString());
        if (MsgBoxQuestion(u"Smazání mzdy"_s,
                           u"Chcete opravdu zrušit mzdu %1.%2 pracovníka %3 a všechny její složky"_s.arg(
                               QString::number(ds.FieldByName(u"Mesic"_s)->AsInteger()),
                               QString::number(ds.FieldByName(u"Rok"_s)->AsInteger()), jmeno),
                           MB_YESNO | MB_DEFBUTTON2) != IDYES)
            dataset::Abort();
    });
    data::Rules(taMzdy).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        const int klic = ds.FieldByName(u"Klic"_s)->AsInteger();
        // Locked meanwhile by another station: the stored mark decides.
        const dataset::TRefusal locked = WageLockedRefusal(klic);
        // When WageValue shows no lock, the mark is read directly from the database within the
        // unit, and a lock found there stops the delete.
        if (!locked) {
            db::Database& company = SharedDb();
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"Ukonceno"_s).raw(u" from "_s).ident(company.requireTable(taMzdy.TableName()));
            q.where(SqlBuilder::equals({u"Klic"_s}, {klic}));
            if (company.scalar(q).toBool())
                dataset::TRefusal(kRefusalWageLocked, u"Mzda je uzamčena a nelze ji měnit."_s).Raise();
        }
        locked.RaiseIfRefused();
        // Remembered now because the row is gone when AfterDelete sums the yearly bases, which
        // needs the employee and year.
        m_lastPrac = ds.FieldByName(u"Prac"_s)->AsString();
        m_lastRok = ds.FieldByName(u"Rok"_s)->AsInteger();
        // With the question off the caller deletes the details itself.
        if (m_confirmWageDelete)
            DeleteWageDetails(klic, false);
    });
    data::Rules(taMzdy).InUnit(data::TUnitStep::AfterDelete,
                               [this](TDataSet&) { RefreshRocniZaklady(m_lastPrac, m_lastRok); });
}

void TdmM::InstallWageDetailRules()
{
    for (TFTable* table : WageDetailTables()) {
        TFTable* t = table;
        // The table pointer is captured by value, so each rule asks about the wage of its own
        // table's row. Insert and edit are refused at their start, a delete inside its unit.
        const auto refuseLocked = [this, t](TDataSet&) { WageLockedRefusal(DetailWageKey(*t)).RaiseIfRefused(); };
        data::Rules(*t).On(data::TRecordEvent::BeforeInsert, refuseLocked);
        data::Rules(*t).On(data::TRecordEvent::BeforeEdit, refuseLocked);
        data::Rules(*t).InUnit(data::TUnitStep::BeforeDelete, refuseLocked);
        data::Rules(*t).On(data::TRecordEvent::NewRecord, [t](TDataSet& ds) {
            ds.FieldByName(u"Klic"_s)->SetValueQuietly(data::dmLsys->KeyGenNext(t->TableName()));
        });
        // A row belongs to a wage that exists (or is being inserted), and
        // never to a locked one.
        data::Rules(*t).InUnit(data::TUnitStep::BeforePost, [this, t](TDataSet& ds) {
            TField* klicMzdy = ds.FieldByName(u"KlicMzdy"_s);
            // A row without a wage takes the wage being edited or inserted. With no wage in edit
            // the key stays zero and the row is refused just below.
            if ((klicMzdy->IsNull() || klicMzdy->AsInteger() == 0) && IsEditing(taMzdy))
                klicMzdy->SetValueQuietly(taMzdy.FieldByName(u"Klic"_s)->Value());
            const int wage = klicMzdy->AsInteger();
            // The current wage is accepted by its key alone, since a new one has no stored row
            // yet. Another wage must be found by its key.
            if (wage == 0 || (!IsCurrentWage(wage) && WageValue(wage, u"Klic"_s).isNull()))
                dataset::TRefusal(kRefusalNoWage, u"Položku nelze uložit: měsíční mzda, ke které patří, neexistuje."_s)
                    .Raise();
            // Tested again at the post, as the wage may have been locked since the row's edit
            // began, or the row may have just received its wage.
            WageLockedRefusal(wage).RaiseIfRefused();
            TField* klic = ds.FieldByName(u"Klic"_s);
            if (klic->IsNull() || klic->AsInteger() == 0)
                klic->SetValueQuietly(data::dmLsys->KeyGenNext(t->TableName()));
        });
    }
    // Supplements and compensations take the employee's average earnings;
    // compensations the wage's employee and year.
    for (TFTable* t : {&taMz2Pripl, &taMz2Nahr})
        data::Rules(*t).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
            // With the wage table closed or empty there is no employee to ask about, and the
            // average earnings start at zero.
            const QString prac =
                taMzdy.Active() && !taMzdy.IsEmpty() ? taMzdy.FieldByName(u"Prac"_s)->AsString() : QString();
            ds.FieldByName(u"PrumVydelek"_s)
                ->SetValueQuietly(prac.isEmpty() ? 0.0 : GetZamestPrumVydelek(SharedDb(), prac));
        });
    data::Rules(taMz2Nahr).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        ds.FieldByName(u"VlivNaOdpracD"_s)->SetValueQuietly(true);
        if (taMzdy.Active() && !taMzdy.IsEmpty()) {
            ds.FieldByName(u"Prac"_s)->SetValueQuietly(taMzdy.FieldByName(u"Prac"_s)->Value());
            ds.FieldByName(u"Rok"_s)->SetValueQuietly(taMzdy.FieldByName(u"Rok"_s)->Value());
        }
    });
    data::Rules(taMz2Nahr).On(data::TRecordEvent::AfterOpen, [](TDataSet& ds) {
        if (TField* typ = ds.FindField(u"TypSkladby"_s))
            typ->OnChange = [](TField& field) {
                // Follows the type only while the row is new: "D" sets the mark, another type
                // clears it. In a later edit the user's choice stays when the type changes.
                if (field.DataSet()->State() == TDataSetState::dsInsert)
                    field.DataSet()->FieldByName(u"VlivNaOdpracD"_s)->SetValue(field.AsString() == u"D"_s);
            };
    });
    // The compensation's employee and year are its wage's; its leave days
    // move in the same unit as the row.
    data::Rules(taMz2Nahr).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        // Relies on KlicMzdy, which the general rule above fills when it is missing. The employee
        // and year set here are also what the leave update after the post reads.
        const int wage = ds.FieldByName(u"KlicMzdy"_s)->AsInteger();
        ds.FieldByName(u"Prac"_s)->SetValueQuietly(WageValue(wage, u"Prac"_s));
        ds.FieldByName(u"Rok"_s)->SetValueQuietly(WageValue(wage, u"Rok"_s));
    });
    // The leave is moved after the post, when employee and year are final, but before a delete,
    // while the row can still be read.
    data::Rules(taMz2Nahr)
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet&) { UpdateDovolenaFromNahrady(false); })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet&) { UpdateDovolenaFromNahrady(true); });
    // Wage components, supplements and compensations take the type of
    // their component type (kept when it is unknown).
    for (TFTable* t : {&taMz2Pripl, &taMz2Slozky, &taMz2Nahr})
        data::Rules(*t).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
            if (TField* skladba = ds.FindField(u"Skladba"_s))
                skladba->OnChange = [this](TField& field) {
                    TField* typ = field.DataSet()->FieldByName(u"TypSkladby"_s);
                    // Set with the ordinary SetValue, so on compensations the handler of
                    // TypSkladby follows and sets VlivNaOdpracD of a new row. The present type is
                    // passed as the value to keep for an unknown component.
                    typ->SetValue(GetSkladbaTypOr(SharedDb(), field.AsString(), typ->AsString()));
                };
        });
    InstallNeodprRules();

    // The calculated fields of the simple detail tables.
    taMz2Srazky.AddCalcField(u"CaNazevFirmy"_s, TFieldType::ftString, 30);
    taMz2Vykaz.AddCalcField(u"CaNazevPrace"_s, TFieldType::ftString, 30);
    taMz2Vykaz.AddCalcField(u"CaCelkem"_s, TFieldType::ftFloat);
    taMz2Pripl.AddCalcField(u"CaNazevTypu"_s, TFieldType::ftString, 30);
    taMz2Pripl.AddCalcField(u"CaCelkem"_s, TFieldType::ftFloat);
    taMz2Nahr.AddCalcField(u"CaNazevTypu"_s, TFieldType::ftString, 30);
    taMz2Nahr.AddCalcField(u"CaDovolenaD"_s, TFieldType::ftFloat);
    taMz2Nahr.AddCalcField(u"CaDovolenaPropD"_s, TFieldType::ftFloat);
    data::Rules(taMz2Srazky).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        const QString firma = ds.FieldByName(u"Firma"_s)->AsString();
        ds.FieldByName(u"CaNazevFirmy"_s)
            ->SetValue(firma.trimmed().isEmpty() ? QString() : m_ledger.LookupAdresyField(firma, u"Nazev"_s));
    });
    data::Rules(taMz2Vykaz).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        const QString prace = ds.FieldByName(u"Prace"_s)->AsString();
        ds.FieldByName(u"CaNazevPrace"_s)->SetValue(prace.isEmpty() ? QString() : GetPraceNazev(SharedDb(), prace));
        // Unrounded: the piece-work total sums the rows as they are.
        ds.FieldByName(u"CaCelkem"_s)
            ->SetValue(ds.FieldByName(u"Mnozstvi"_s)->AsFloat() * ds.FieldByName(u"Sazba"_s)->AsFloat());
    });
    data::Rules(taMz2Pripl).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        const QString typ = ds.FieldByName(u"TypSkladby"_s)->AsString();
        ds.FieldByName(u"CaNazevTypu"_s)
            ->SetValue(typ == u"C"_s   ? u"Částkou (paušální)"_s
                       : typ == u"P"_s ? u"Procentuální"_s
                                       : QString());
        // Computed from the row's own hours, rate and average earnings, so a later change of the
        // employee's average does not alter this row.
        ds.FieldByName(u"CaCelkem"_s)
            ->SetValue(ComputePriplatek(typ, ds.FieldByName(u"Hod"_s)->AsFloat(), ds.FieldByName(u"Sazba"_s)->AsFloat(),
                                        ds.FieldByName(u"PrumVydelek"_s)->AsFloat()));
    });
    data::Rules(taMz2Nahr).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        const QString typ = ds.FieldByName(u"TypSkladby"_s)->AsString();
        const double dny = ds.FieldByName(u"Dny"_s)->AsFloat();
        QString caption, unit, typeText;
        SkladbaTypTexty(u"N"_s, typ, QString(), caption, unit, typeText);
        ds.FieldByName(u"CaNazevTypu"_s)->SetValue(typeText);
        // The same split as in NahrLeaveOf: "D" days are shown as taken, "P" days as paid out, and
        // other types show zero in both.
        ds.FieldByName(u"CaDovolenaD"_s)->SetValue(typ == u"D"_s ? dny : 0.0);
        ds.FieldByName(u"CaDovolenaPropD"_s)->SetValue(typ == u"P"_s ? dny : 0.0);
    });
}

// --- absences: the sickness figures and the amount that follows them ---------------------------------

namespace {

// These are the row fields NeodprFigures reads. A field added there has to be added here too, or
// changing it would not update the proposed amount.
const char16_t* const kNeodprInputs[] = {u"TypSkladby", u"ZacNep", u"Sazba",     u"DatumOd", u"DatumDo", u"PrumDav",
                                         u"HodZac",     u"HodKon", u"DnyMinMes", u"DnyOCR",  u"UprZv",   u"UprSn"};

}  // namespace

// Gathers the row's inputs and computes the sickness figures without writing anything. It serves
// both the calculated fields and FollowNeodprProposal, so the shown figures and the proposed
// amount come from one computation.
TNemDavkyVystup TdmM::NeodprFigures(TDataSet& ds)
{
    db::Database& company = SharedDb();
    const auto num = [&ds](const char16_t* name) { return ds.FieldByName(QString::fromUtf16(name))->AsFloat(); };
    const auto date = [&ds](const char16_t* name) { return ds.FieldByName(QString::fromUtf16(name))->AsDate(); };
    TNemDavkyVstup in;
    in.TypSkladby = ds.FieldByName(u"TypSkladby"_s)->AsString();
    in.ZacNep = date(u"ZacNep");
    in.Sazba = num(u"Sazba");
    in.DatumOd = date(u"DatumOd");
    in.DatumDo = date(u"DatumDo");
    in.PrumDav = num(u"PrumDav");
    in.HodZac = num(u"HodZac");
    in.HodKon = num(u"HodKon");
    in.DnyMinMes = num(u"DnyMinMes");
    in.DnyOCR = num(u"DnyOCR");
    in.UprZv = num(u"UprZv");
    in.UprSn = num(u"UprSn");
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"MalaOrg"_s).raw(u" from "_s).ident(company.requireTable(taMParZpr.TableName()));
    const bool malaOrg = company.scalar(q).toBool();
    // When nothing is to be computed for this start of the incapacity, an empty result is returned
    // and the wage's employee is not looked up.
    if (!NemDavkyPocitat(malaOrg, in.ZacNep))
        return {};
    const QString prac = WageValue(DetailWageKey(taMz2Neodpr), u"Prac"_s).toString();
    return ComputeNemocenskeDavky(company, malaOrg, prac, in);
}

void TdmM::InstallNeodprRules()
{
    taMz2Neodpr.AddCalcField(u"CaNazevSkladby"_s, TFieldType::ftString, 40);
    QStringList figures{u"CaVylDoby"_s, u"CaOmlAbs"_s, u"CaDnySum"_s, u"CaCelkemSum"_s, u"CaCastkaPr"_s};
    // Four bands with five figures each give 20 names, CaSazba1 to CaCelkem4, besides the five
    // listed above. CalcFields builds the same names, so a renamed field must change in both
    // places.
    for (int band = 1; band <= 4; ++band)
        for (const char16_t* name : {u"CaSazba", u"CaVymZak", u"CaDav", u"CaDny", u"CaCelkem"})
            figures << QString::fromUtf16(name) + QString::number(band);
    for (const QString& name : figures)
        taMz2Neodpr.AddCalcField(name, TFieldType::ftFloat);

    data::Rules(taMz2Neodpr).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        db::Database& company = SharedDb();
        const QString skladba = ds.FieldByName(u"Skladba"_s)->AsString();
        const double dny = ds.FieldByName(u"Dny"_s)->AsFloat();
        // Without a component code nothing is looked up: the name stays empty and both day counts
        // are zero.
        const bool known = !skladba.isEmpty();
        ds.FieldByName(u"CaNazevSkladby"_s)->SetValue(known ? GetSkladbaNazev(company, skladba) : QString());
        ds.FieldByName(u"CaVylDoby"_s)->SetValue(known && GetSkladbaVyloucDoby(company, skladba) ? dny : 0.0);
        ds.FieldByName(u"CaOmlAbs"_s)->SetValue(known && GetSkladbaOmluvAbs(company, skladba) ? dny : 0.0);
        const TNemDavkyVystup out = NeodprFigures(ds);
        // The result arrays count from 0 and the field names from 1, so index 0 fills CaSazba1 and
        // index 3 fills CaSazba4.
        for (int i = 0; i < 4; ++i) {
            const QString band = QString::number(i + 1);
            ds.FieldByName(u"CaSazba"_s + band)->SetValue(out.Sazba[i]);
            ds.FieldByName(u"CaVymZak"_s + band)->SetValue(out.VymZak[i]);
            ds.FieldByName(u"CaDav"_s + band)->SetValue(out.Dav[i]);
            ds.FieldByName(u"CaDny"_s + band)->SetValue(out.Dny[i]);
            ds.FieldByName(u"CaCelkem"_s + band)->SetValue(out.Celkem[i]);
        }
        ds.FieldByName(u"CaDnySum"_s)->SetValue(out.DnySum);
        ds.FieldByName(u"CaCelkemSum"_s)->SetValue(out.CelkemSum);
        ds.FieldByName(u"CaCastkaPr"_s)->SetValue(out.CastkaPr);
    });
    data::Rules(taMz2Neodpr).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        m_inCalcNeodpr = false;
        // A new row's amount follows its proposal from the start.
        m_lastCastkaPr = 0;
        ds.FieldByName(u"Ukonceno"_s)->SetValueQuietly(true);
    });
    data::Rules(taMz2Neodpr).On(data::TRecordEvent::BeforeEdit, [this](TDataSet& ds) {
        m_inCalcNeodpr = false;
        // The proposal as the edit begins is the measure for the amount: an amount equal to it is
        // taken as untouched and follows later changes of the inputs.
        m_lastCastkaPr = ds.FieldByName(u"CaCastkaPr"_s)->AsFloat();
    });
    data::Rules(taMz2Neodpr).On(data::TRecordEvent::BeforeCancel, [this](TDataSet&) { m_inCalcNeodpr = false; });
    // Whether the incapacity ends in the month is asked before the unit.
    data::Rules(taMz2Neodpr).Before(data::TSaveOp::Post, [](TDataSet& ds) {
        // Asked for new rows only, and not while a master sum update is under way; the mark then
        // keeps its value, which NewRecord presets to true.
        if (ds.State() != TDataSetState::dsInsert || !data::MasterSumUpdateIdle())
            return;
        const bool ended =
            MsgBoxQuestion(u"Nepřítomnost"_s,
                           u"Je pracovní neschopnost ukončena nebo přechází do dalšího měsíce? Ukončit pracovní "
                           "neschopnost?"_s,
                           MB_YESNO | MB_ICONQUESTION) == IDYES;
        ds.FieldByName(u"Ukonceno"_s)->SetValueQuietly(ended);
    });
    data::Rules(taMz2Neodpr).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        if (TField* skladba = ds.FindField(u"Skladba"_s))
            skladba->OnChange = [this](TField& field) {
                TDataSet& row = *field.DataSet();
                TField* typ = row.FieldByName(u"TypSkladby"_s);
                const QString code = field.AsString();
                // The type is set before the rate, which is looked up by it. Both writes are
                // quiet, and the proposal is followed once at the end, with both values in place.
                typ->SetValueQuietly(GetSkladbaTypOr(SharedDb(), code, typ->AsString()));
                row.FieldByName(u"Sazba"_s)->SetValueQuietly(AbsenceRateOfComponent(SharedDb(), code, typ->AsString()));
                FollowNeodprProposal(row);
            };
        for (const char16_t* name : kNeodprInputs)
            if (TField* f = ds.FindField(QString::fromUtf16(name))) {
                // TypSkladby and the others may already have a handler, which is kept and called
                // first. It can be empty, hence the test before the call.
                auto previous = f->OnChange;
                f->OnChange = [this, previous](TField& field) {
                    if (previous)
                        previous(field);
                    FollowNeodprProposal(*field.DataSet());
                };
            }
    });
}

void TdmM::FollowNeodprProposal(TDataSet& ds)
{
    // The flag stops a nested call when a write made here raises another field change. Outside an
    // edit there is no amount to follow.
    if (m_inCalcNeodpr || !IsEditing(ds))
        return;
    m_inCalcNeodpr = true;
    try {
        const double proposal = NeodprFigures(ds).CastkaPr;
        TField* castka = ds.FieldByName(u"Castka"_s);
        // An amount typed over stays; an untouched one follows.
        if (RoundEx(-2, castka->AsFloat()) == RoundEx(-2, m_lastCastkaPr))
            castka->SetValueQuietly(proposal);
        // Remembered even when the typed amount stayed, so the next comparison is made with the
        // newest proposal.
        m_lastCastkaPr = proposal;
    } catch (...) {
        // Without this reset a failed computation would leave the flag on, and the amount would
        // stop following until another edit, insert or cancel clears it.
        m_inCalcNeodpr = false;
        throw;
    }
    m_inCalcNeodpr = false;
}

}  // namespace pelorn::payroll
