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

#include <optional>

#include <functional>
#include <utility>
#include <vector>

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

// Copies Count rows into Target by one statement: Klic numbered from a
// block of the generator KeyGen in the order of the source rows' own Klic
// (Alias.Klic), the Stamps as bound values, then the Fields from the
// select list Columns writes, over the From part (" from ... where ...").
void CopyWithKeyBlock(db::Database& database, const QString& target, const QString& keyGen, int count,
                      const QStringList& fields, const std::function<void(SqlBuilder&)>& columns, const QString& alias,
                      const SqlBuilder& from, const std::vector<std::pair<QString, QVariant>>& stamps)
{
    const int first = data::dmLsys->KeyGenBlock(keyGen, count);
    SqlBuilder insert;
    insert.raw(u"insert into "_s).ident(target).raw(u" ("_s).ident(u"Klic"_s);
    for (const auto& stamp : stamps)
        insert.raw(u", "_s).ident(stamp.first);
    insert.raw(u", "_s).identList(fields).raw(u") select "_s).value(first - 1);
    insert.raw(u" + row_number() over (order by "_s + alias + u'.').ident(u"Klic"_s).raw(u")"_s);
    for (const auto& stamp : stamps)
        insert.raw(u", "_s).value(stamp.second);
    insert.raw(u", "_s);
    columns(insert);
    insert.append(from);
    database.exec(insert);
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
    // whole run is refused, naming the holder. The run asks the lock table
    // which of the rows to archive other stations hold (a handful, where a
    // lock of every row would be hundreds of thousands); its transaction
    // keeps the rows from them until it ends.
    db::RecordLocks* locks = taMzdy.RecordLocks();
    try {
        if (locks) {
            std::vector<std::pair<QString, SqlBuilder>> rows;
            {
                SqlBuilder wageRow;
                wageRow.raw(u"select 1 from "_s).ident(wages).raw(u" where "_s).append(archived);
                rows.emplace_back(wages, wageRow);
            }
            for (TFTable* detail : WageDetailTables()) {
                const QString table = database.requireTable(detail->TableName());
                SqlBuilder q;
                q.raw(u"select 1 from "_s).ident(table).raw(u" where "_s).ident(u"KlicMzdy"_s);
                q.raw(u" in (select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(wages);
                q.raw(u" where "_s).append(archived).raw(u")"_s);
                rows.emplace_back(table, q);
            }
            const auto otherHolder = [&]() -> std::optional<db::LockInfo> {
                for (const db::LockInfo& lock : locks->locks()) {
                    if (locks->holds(lock.table, lock.recordKey))
                        continue;
                    for (const auto& [table, query] : rows) {
                        if (lock.table.compare(table, Qt::CaseInsensitive) != 0)
                            continue;
                        bool numeric = false;
                        const qint64 klic = lock.recordKey.toLongLong(&numeric);
                        if (!numeric) {
                            if (lock.recordKey == db::ExclusiveUse::allRecords())
                                return lock;
                            continue;
                        }
                        SqlBuilder q(query);
                        q.raw(u" and "_s).ident(u"Klic"_s).raw(u" = "_s).value(klic);
                        if (database.prepare(q).next())
                            return lock;
                    }
                }
                return std::nullopt;
            };
            std::optional<db::LockInfo> holder = otherHolder();
            // A holder whose station is gone holds nothing.
            if (holder && db::RecordLocks::clearDeadHolders(database) > 0)
                holder = otherHolder();
            if (holder)
                dataset::TRefusal(
                    kRefusalWagesLocked,
                    u"Mzdy nelze archivovat, mzdu nebo její položku právě upravuje jiný uživatel (%1)."_s.arg(
                        dataset::TRefusal::RecordLocked(holder->user, holder->station).Message()))
                    .Raise();
        }

        auto tx = database.begin();
        // 1. The absences of the wages of the year before D into the history,
        //    by one statement, their keys a block of the generator in the
        //    order of the absences' own.
        {
            const db::TableDef from = database.tableDef(absences);
            const db::TableDef to = database.tableDef(history);
            QStringList common;
            for (const db::FieldDef& f : from.fields)
                if (to.field(f.name) &&
                    !QStringList{u"Klic"_s, u"Prac"_s, u"CisPozn"_s, u"UID"_s, u"Zmeneno"_s}.contains(
                        f.name, Qt::CaseInsensitive))
                    common << f.name;
            SqlBuilder ofYear;
            ofYear.raw(u" from "_s).ident(absences).raw(u" a join "_s).ident(wages).raw(u" w on w."_s).ident(u"Klic"_s);
            ofYear.raw(u" = a."_s)
                .ident(u"KlicMzdy"_s)
                .raw(u" where "_s)
                .append(Not(FirstDayBefore(yearBefore, u"w"_s)));
            ofYear.raw(u" and "_s).append(FirstDayBefore(d, u"w"_s));
            SqlBuilder count;
            count.raw(u"select count(*)"_s).append(ofYear);
            const int copies = database.scalar(count).toInt();
            if (copies > 0)
                CopyWithKeyBlock(database, history, taZa2Nesch.TableName(), copies, QStringList{u"Prac"_s} + common,
                                 [&](SqlBuilder& q) {
                                     q.raw(u"w."_s).ident(u"Prac"_s);
                                     for (const QString& f : common)
                                         q.raw(u", a."_s).ident(f);
                                 },
                                 u"a"_s, ofYear, {{u"CisPozn"_s, -1}, {u"Zmeneno"_s, now}, {u"UID"_s, uid}});
        }
        // 2. History rows that ended a year before D go.
        {
            SqlBuilder old;
            old.ident(u"DatumDo"_s).raw(u" <= "_s).value(yearBefore);
            database.exec(SqlBuilder::remove(history, old));
        }
        // 3. The wages up to D into the archive, by one statement, without
        //    their detail rows; the calendar days of the month from the
        //    planning calendar (0 without the month).
        {
            // The planning calendar holds one row a month.
            const QString calendar = database.requireTable(taPlankal.TableName());
            SqlBuilder upToD;
            upToD.raw(u" from "_s).ident(wages).raw(u" w left join "_s).ident(calendar).raw(u" p on p."_s);
            upToD.ident(u"Rok"_s).raw(u" = w."_s).ident(u"Rok"_s).raw(u" and p."_s).ident(u"Mesic"_s).raw(u" = w."_s);
            upToD.ident(u"Mesic"_s).raw(u" where "_s).append(FirstDayNotAfter(d, u"w"_s));
            SqlBuilder count;
            count.raw(u"select count(*)"_s).append(upToD);
            const int rows = database.scalar(count).toInt();
            if (rows > 0) {
                const QStringList fields{u"Prac"_s,         u"Rok"_s,           u"Mesic"_s,   u"CistaMzda"_s,
                                         u"HrubaMzda"_s,    u"ZdanitPrijem"_s,  u"ZaklSP"_s,  u"ZaklZP"_s,
                                         u"OmluvAbsence"_s, u"VylouceneDoby"_s, u"Poznamka"_s};
                CopyWithKeyBlock(database, archive, taZa2ArMz.TableName(), rows, fields + QStringList{u"KalDny"_s},
                                 [&](SqlBuilder& q) {
                                     for (const QString& f : fields)
                                         q.raw(f == fields.first() ? u"w."_s : u", w."_s).ident(f);
                                     q.raw(u", coalesce(p."_s).ident(u"KalDny"_s).raw(u", 0)"_s);
                                 },
                                 u"w"_s, upToD, {{u"Zmeneno"_s, now}, {u"UID"_s, uid}});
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
        errorText = e.Refusal().Message();
        return false;
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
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
