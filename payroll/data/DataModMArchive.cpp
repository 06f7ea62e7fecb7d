// The year-end archive of the wages: the absences of the last year kept in
// the employees' absence history, the wages up to the closing date moved
// into the wage archive without their detail rows, and the archive and
// history rows older than a year dropped, all in one unit of work.
#include "payroll/data/DataModM.h"

#include "data/DataModLsys.h"
#include "data/QDataGlobals.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMYearEnd.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QHash>

namespace pelorn::payroll {

using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

const QString kRefusalWagesLocked = u"PayrollWagesLocked"_s;

namespace {

// The wages (by Rok and Mesic) whose first day is before the date.
SqlBuilder FirstDayBefore(const QDate& date, const QString& alias = {})
{
    const QDate month = date.day() > 1 ? date : date.addMonths(-1);
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    SqlBuilder c;
    c.raw(u"("_s + prefix).ident(u"Rok"_s).raw(u" < "_s).value(month.year());
    c.raw(u" or ("_s + prefix).ident(u"Rok"_s).raw(u" = "_s).value(month.year());
    c.raw(u" and "_s + prefix).ident(u"Mesic"_s).raw(u" <= "_s).value(month.month()).raw(u"))"_s);
    return c;
}

// The wages whose first day is not after the date.
SqlBuilder FirstDayNotAfter(const QDate& date, const QString& alias = {})
{
    return FirstDayBefore(date.addDays(1), alias);
}

SqlBuilder Not(const SqlBuilder& condition)
{
    SqlBuilder c;
    c.raw(u"not "_s).append(condition);
    return c;
}

}  // namespace

bool TdmM::ArchiveWagesUpTo(const QDate& d, QString& errorText)
{
    errorText.clear();
    if (!d.isValid()) {
        errorText = u"Není zadáno datum, do kterého se mzdy archivují."_s;
        return false;
    }
    db::Database& database = SharedDb();
    const QDate yearBefore = d.addYears(-1);
    const QString wages = database.requireTable(taMzdy.TableName());
    const QString archive = database.requireTable(taZa2ArMz.TableName());
    const QString history = database.requireTable(taZa2Nesch.TableName());
    const QString absences = database.requireTable(taMz2Neodpr.TableName());
    const SqlBuilder archived = FirstDayNotAfter(d);
    const QDateTime now = QDateTime::currentDateTime();
    const int uid = data::CurrentUserId();

    // The wages and detail rows another station edits stay as they are: the
    // whole run is refused, naming the holder. Held until the unit ends.
    struct THeld {
        QString table;
        QStringList keys;
    };
    std::vector<THeld> held;
    db::RecordLocks* locks = taMzdy.RecordLocks();
    const auto releaseHeld = [locks, &held] {
        for (const THeld& h : held)
            try {
                locks->release(h.table, h.keys);
            } catch (const std::exception&) {
                // A lock left behind ends with the session.
            }
        held.clear();
    };
    try {
        if (locks) {
            std::vector<std::pair<QString, SqlBuilder>> rows;
            SqlBuilder wageQuery;
            wageQuery.raw(u"select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(wages).where(archived);
            rows.emplace_back(wages, wageQuery);
            for (TFTable* detail : WageDetailTables()) {
                const QString table = database.requireTable(detail->TableName());
                SqlBuilder q;
                q.raw(u"select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(table).raw(u" where "_s);
                q.ident(u"KlicMzdy"_s).raw(u" in (select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(wages);
                q.raw(u" where "_s).append(archived).raw(u")"_s);
                rows.emplace_back(table, q);
            }
            for (const auto& [table, query] : rows) {
                const QStringList keys = TakeRecordLocks(
                    database, locks, table, query, kRefusalWagesLocked,
                    u"Mzdy nelze archivovat, mzdu nebo její položku právě upravuje jiný uživatel (%2)."_s);
                if (!keys.isEmpty())
                    held.push_back({table, keys});
            }
        }

        auto tx = database.begin();
        // 1. The absences of the wages of the year before D into the history.
        {
            const db::TableDef from = database.tableDef(absences);
            const db::TableDef to = database.tableDef(history);
            QStringList common;
            for (const db::FieldDef& f : from.fields)
                if (to.field(f.name) &&
                    !QStringList{u"Klic"_s, u"Prac"_s, u"CisPozn"_s, u"UID"_s, u"Zmeneno"_s}.contains(
                        f.name, Qt::CaseInsensitive))
                    common << f.name;
            SqlBuilder q;
            q.raw(u"select w."_s).ident(u"Prac"_s);
            for (const QString& f : common)
                q.raw(u", a."_s).ident(f);
            q.raw(u" from "_s).ident(absences).raw(u" a join "_s).ident(wages).raw(u" w on w."_s).ident(u"Klic"_s);
            q.raw(u" = a."_s).ident(u"KlicMzdy"_s).raw(u" where "_s).append(Not(FirstDayBefore(yearBefore, u"w"_s)));
            q.raw(u" and "_s).append(FirstDayBefore(d, u"w"_s)).raw(u" order by a."_s).ident(u"Klic"_s);
            std::vector<QVariantList> copies;
            {
                db::Statement st = database.prepare(q);
                while (st.next()) {
                    QVariantList values;
                    for (int column = 0; column < st.columnCount(); ++column)
                        values << st.value(column);
                    copies.push_back(values);
                }
            }
            if (!copies.empty()) {
                const QStringList fields =
                    QStringList{u"Klic"_s, u"CisPozn"_s, u"Zmeneno"_s, u"UID"_s, u"Prac"_s} + common;
                int klic = data::dmLsys->KeyGenBlock(taZa2Nesch.TableName(), int(copies.size()));
                for (QVariantList& values : copies) {
                    values.prepend(uid);
                    values.prepend(now);
                    values.prepend(-1);
                    values.prepend(klic++);
                    database.exec(SqlBuilder::insert(history, fields, values));
                }
            }
        }
        // 2. History rows that ended a year before D go.
        {
            SqlBuilder old;
            old.ident(u"DatumDo"_s).raw(u" <= "_s).value(yearBefore);
            database.exec(SqlBuilder::remove(history, old));
        }
        // 3. The wages up to D into the archive, without their detail rows.
        {
            SqlBuilder q;
            q.raw(u"select "_s)
                .identList({u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"CistaMzda"_s, u"HrubaMzda"_s, u"ZdanitPrijem"_s,
                            u"ZaklSP"_s, u"ZaklZP"_s, u"OmluvAbsence"_s, u"VylouceneDoby"_s, u"Poznamka"_s});
            q.raw(u" from "_s).ident(wages).where(archived).raw(u" order by "_s).ident(u"Klic"_s);
            std::vector<QVariantList> rows;
            {
                db::Statement st = database.prepare(q);
                while (st.next()) {
                    QVariantList values;
                    for (int column = 0; column < st.columnCount(); ++column)
                        values << st.value(column);
                    rows.push_back(values);
                }
            }
            if (!rows.empty()) {
                QHash<int, double> kalDny;  // by Rok * 100 + Mesic
                int klic = data::dmLsys->KeyGenBlock(taZa2ArMz.TableName(), int(rows.size()));
                for (QVariantList& values : rows) {
                    const int rok = values.at(1).toInt();
                    const int mesic = values.at(2).toInt();
                    const int month = rok * 100 + mesic;
                    if (!kalDny.contains(month))
                        kalDny.insert(month, GetPlanKalKalDny(database, rok, mesic));
                    values << kalDny.value(month) << klic++ << now << uid;
                    database.exec(SqlBuilder::insert(
                        archive,
                        {u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"CistaMzda"_s, u"HrubaMzda"_s, u"ZdanitPrijem"_s,
                         u"ZaklSP"_s, u"ZaklZP"_s, u"OmluvAbsence"_s, u"VylouceneDoby"_s, u"Poznamka"_s, u"KalDny"_s,
                         u"Klic"_s, u"Zmeneno"_s, u"UID"_s},
                        values));
                }
                for (TFTable* detail : WageDetailTables()) {
                    SqlBuilder of;
                    of.ident(u"KlicMzdy"_s).raw(u" in (select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(wages);
                    of.raw(u" where "_s).append(archived).raw(u")"_s);
                    database.exec(SqlBuilder::remove(database.requireTable(detail->TableName()), of));
                }
                database.exec(SqlBuilder::remove(wages, archived));
            }
        }
        // 4. Archive rows of no valid month, or a year before D, go.
        {
            SqlBuilder invalid;
            invalid.ident(u"Rok"_s).raw(u" is null or "_s).ident(u"Mesic"_s).raw(u" is null or "_s);
            invalid.ident(u"Rok"_s).raw(u" < 1990 or "_s).ident(u"Rok"_s).raw(u" > 2050 or "_s);
            invalid.ident(u"Mesic"_s).raw(u" < 1 or "_s).ident(u"Mesic"_s).raw(u" > 12 or "_s);
            invalid.append(FirstDayNotAfter(yearBefore));
            database.exec(SqlBuilder::remove(archive, invalid));
        }
        tx.commit();
    } catch (const dataset::ERefused& e) {
        releaseHeld();
        errorText = e.Refusal().Message();
        return false;
    } catch (const std::exception& e) {
        releaseHeld();
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    // The locks are given back when the save the archive joined ends.
    for (const THeld& h : held)
        ReleaseWhenSaveEnds(locks, h.table, h.keys);
    for (TFTable* t : {&taZa2Nesch, &taZa2ArMz, &taMzdy})
        database.runAfterOutermostCommit([t] {
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
        });
    return true;
}

documents::TYearEndModule PayrollYearEndModule(TdmM& payroll)
{
    documents::TYearEndModule module;
    module.Run = [&payroll](const QDate& d, QString& errorText) { return payroll.ArchiveWagesUpTo(d, errorText); };
    module.Refresh = [&payroll] {
        for (TFTable* t : payroll.Tables())
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
    };
    module.Caption = u"Mzdy"_s;
    return module;
}

}  // namespace pelorn::payroll
