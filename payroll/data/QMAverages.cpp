#include "payroll/data/QMAverages.h"

#include "data/QAccessEntities.h"
#include "foundation/FRounding.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMBulk.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageDays.h"
#include "platform/dataset/TField.h"
#include "platform/db/ByteCollation.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

#include <QHash>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace pelorn::payroll {

using dataset::TRefusal;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

const QString kPrumVydelekTable = u"MZAMPV"_s;
const QString kPrumNemTable = u"MZAMPN"_s;
const QString kRefusalAveragesPeriod = u"PayrollAveragesPeriod"_s;
const QString kRefusalAveragesUnsaved = u"PayrollAveragesUnsaved"_s;
const QString kRefusalAveragesNoRows = u"PayrollAveragesNoRows"_s;

namespace {

// A month as one number, so that a period's months are one range.
int MonthIndex(int rok, int mesic) { return rok * 12 + mesic; }

// The months whose first day lies in the period: a start after the first
// day of its month leaves that month out, an end takes its whole month.
std::pair<int, int> CountedMonths(const QDate& from, const QDate& to)
{
    return {MonthIndex(from.year(), from.month()) + (from.day() > 1 ? 1 : 0), MonthIndex(to.year(), to.month())};
}

// The condition on "Rok" and "Mesic" (of Alias) of the counted months.
SqlBuilder MonthsIn(const QString& alias, const std::pair<int, int>& months)
{
    SqlBuilder q;
    q.raw(u"("_s)
        .ident(alias)
        .raw(u"."_s)
        .ident(u"Rok"_s)
        .raw(u" * 12 + "_s)
        .ident(alias)
        .raw(u"."_s)
        .ident(u"Mesic"_s)
        .raw(u") between "_s)
        .value(months.first)
        .raw(u" and "_s)
        .value(months.second);
    return q;
}

// The employees not removed from the staff (alias z).
SqlBuilder NotRemoved()
{
    SqlBuilder q;
    q.raw(u"(z."_s).ident(u"Vyrazen"_s).raw(u" is null or z."_s).ident(u"Vyrazen"_s).raw(u" = "_s).value(false);
    q.raw(u")"_s);
    return q;
}

// The personal number of Alias compared by its bytes, to select and group
// by: the column's Czech collation holds only identical texts equal, so the
// groups are the same without its cost, and each group's number is the one
// the employee's row is found by.
SqlBuilder PracBytes(const QString& alias)
{
    SqlBuilder q;
    q.ident(alias).raw(u"."_s).ident(u"Prac"_s).raw(u" collate "_s).ident(QString::fromLatin1(db::kCollationBytes));
    return q;
}

// The work database joined to the company: the company's statements name
// the work tables through Schema (empty when the two are one database).
struct TWorkJoin {
    db::Database& Work;
    QString Schema;
};

TWorkJoin JoinWork(db::Database& company)
{
    if (&reports::ReportWorkDatabase() == &company)
        return {company, {}};
    if (reports::ReportWorkAttachedTo() != &company)
        reports::AttachReportWorkDatabase(&company);
    return {reports::ReportWorkDatabase(), reports::ReportWorkSchema()};
}

db::FieldDef FloatColumn(const QString& name) { return {name, db::FieldType::Float, 1}; }

// The work table's definition: the employee's fields as the employee table
// defines them, then the figures; keyed by the personal number.
db::TableDef WorkTableDef(TdmM& module, const QString& name, const QStringList& employeeFields,
                          const QStringList& figures)
{
    db::TableDef def;
    def.name = name;
    for (const QString& field : employeeFields)
        def.fields.push_back(reports::SqlColumnDef(*module.taZamest.FieldByName(field)));
    for (const QString& figure : figures)
        def.fields.push_back(FloatColumn(figure));
    db::IndexDef key;
    key.fields = {u"Prac"_s};
    key.options = db::ixPrimary | db::ixUnique | db::ixMaintained;
    def.indexes.push_back(key);
    return def;
}

TRefusal BeforeComputation(TdmM& module, const QDate& from, const QDate& to)
{
    if (TRefusal period = CheckAveragesPeriod(from, to))
        return period;
    if (module.CheckWageEditsPending())
        return {kRefusalAveragesUnsaved, {}};
    return {};
}

QString Stored(db::Database& database, const TFTable& table) { return database.requireTable(table.TableName()); }

// Makes the work table of the definition anew and writes the rows (the
// values of each row one after another, in the definition's order) by one
// prepared insert, in one unit of work. The key is built once the rows are
// in, which costs less than keeping it up to date row by row.
void WriteWorkTable(db::Database& work, const db::TableDef& def, const std::vector<QVariant>& values)
{
    auto tx = work.begin();
    if (work.tableExists(def.name))
        work.dropTable(def.name);
    db::TableDef bare = def;
    bare.indexes.clear();
    work.createTable(bare);
    QStringList columns;
    for (const db::FieldDef& field : def.fields)
        columns << field.name;
    db::Statement st = work.prepare(SqlBuilder::insert(def.name, columns, QVariantList(columns.size())));
    const std::size_t width = def.fields.size();
    for (std::size_t row = 0; row + width <= values.size(); row += width) {
        for (std::size_t i = 0; i < width; ++i)
            st.bind(int(i) + 1, values[row + i]);
        st.queue();
        st.reset();
    }
    work.rebuildIndexes(def);
    tx.commit();
}

// The kind of average a transfer writes (earnings or sickness): its run
// right, its work table and fields, and the stamp in the parameters.
struct TTransferKind {
    int Entity;
    QString WorkTable;
    QString NewValue;  // the work table's new average
    QString Target;    // the employee's field
    // The work table's expression of what the average was divided by.
    QString Divisor;
    QStringList ParFields;
    QVariantList ParValues;
};

TAveragesTransfer Transfer(TdmM& module, const QStringList& chosen, const TTransferKind& kind)
{
    TAveragesTransfer result;
    if ((result.Refusal = bulk::RunRightMissing(kind.Entity)))
        return result;
    for (TFTable* table : {&module.taZamest, &module.taMParZpr})
        if (bulk::IsBeingEdited(*table)) {
            result.Refusal = bulk::UnsavedRefusal(*table);
            return result;
        }
    db::Database& company = module.SharedDb();
    const TWorkJoin join = JoinWork(company);
    if (!join.Work.tableExists(kind.WorkTable)) {
        result.Refusal = {kRefusalAveragesNoRows, u"Průměry nejsou vypočteny. Spusťte výpočet znovu."_s};
        return result;
    }
    // The rows chosen, with the new average and what it was divided by.
    std::vector<std::pair<QString, double>> writes;
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .ident(u"Prac"_s)
            .raw(u", "_s)
            .ident(kind.NewValue)
            .raw(u", "_s)
            .raw(kind.Divisor)
            .raw(u" from "_s)
            .ident(kind.WorkTable)
            .raw(u" order by "_s)
            .ident(u"Prac"_s);
        db::Statement st = join.Work.prepare(q);
        while (st.next()) {
            const QString prac = st.value(0).toString();
            if (!chosen.isEmpty() && !chosen.contains(prac))
                continue;
            if (RoundEx(-2, st.value(2).toDouble()) <= 0)
                result.Kept << prac;
            else
                writes.emplace_back(prac, st.value(1).toDouble());
        }
    }
    const QString zamest = Stored(company, module.taZamest);
    QVariantList pracs;
    for (const auto& write : writes)
        pracs << write.first;
    if (!pracs.isEmpty()) {
        SqlBuilder in;
        in.ident(u"Prac"_s).raw(u" in ("_s).valueList(pracs).raw(u")"_s);
        if ((result.Refusal = bulk::HeldByOther(company, module.taZamest.RecordLocks(), zamest, in))) {
            result.Kept.clear();
            return result;
        }
    }
    const QString parZpr = Stored(company, module.taMParZpr);
    if ((result.Refusal = bulk::HeldByOther(company, module.taMParZpr.RecordLocks(), parZpr, SqlBuilder(u"1 = 1"_s)))) {
        result.Kept.clear();
        return result;
    }
    {
        auto tx = company.begin();
        for (const auto& [prac, value] : writes)
            result.Count += static_cast<int>(company.exec(
                SqlBuilder::update(zamest, {kind.Target}, {value}, SqlBuilder::equals({u"Prac"_s}, {prac}))));
        company.exec(SqlBuilder::update(parZpr, kind.ParFields, kind.ParValues));
        bulk::RefreshShownAfterCommit(company, module.taZamest);
        bulk::RefreshShownAfterCommit(company, module.taMParZpr);
        tx.commit();
    }
    return result;
}

}  // namespace

void PrumVydelekDefaultPeriod(const QDate& today, QDate& from, QDate& to)
{
    PreviousQuarterRange(today.year(), today.month(), from, to);
}

void PrumNemDefaultPeriod(const QDate& today, QDate& from, QDate& to)
{
    const QDate first(today.year(), today.month(), 1);
    from = first.addYears(-1).addMonths(1);
    to = first.addMonths(1).addDays(-1);
}

QDate PrumNemNextPeriodDate(const QDate& date) { return date.addMonths(1); }

TRefusal CheckAveragesPeriod(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid())
        return {kRefusalAveragesPeriod, u"Zadejte začátek i konec období."_s};
    if (to < from)
        return {kRefusalAveragesPeriod, u"Konec období %1 předchází jeho začátku %2. Opravte období."_s.arg(
                                            to.toString(u"d.M.yyyy"_s), from.toString(u"d.M.yyyy"_s))};
    return {};
}

TAveragesComputation ComputePrumVydelekTable(TdmM& module, const QDate& from, const QDate& to, int rad)
{
    TAveragesComputation result;
    if ((result.Refusal = BeforeComputation(module, from, to)))
        return result;
    db::Database& company = module.SharedDb();
    const TWorkJoin join = JoinWork(company);
    const QStringList employee = {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"PrumVydelek"_s, u"ZaklPrVyd"_s};
    const QStringList sums = {u"OdprHod"_s, u"HrMz"_s, u"Nahr"_s};

    // The sums of the period's wages by employee, then the employees not
    // removed with their sums (none: 0); the averages computed here and the
    // rows written at once.
    QHash<QString, std::array<double, 3>> wageSums;
    {
        SqlBuilder g;
        g.raw(u"select "_s)
            .append(PracBytes(u"w"_s))
            .raw(u", sum(w."_s)
            .ident(u"OdpracovaneH"_s)
            .raw(u"), sum(w."_s)
            .ident(u"HrubaMzda"_s)
            .raw(u"), sum(w."_s)
            .ident(u"Nahrady"_s)
            .raw(u") from "_s)
            .ident(Stored(company, module.taMzdy))
            .raw(u" w where "_s)
            .append(MonthsIn(u"w"_s, CountedMonths(from, to)))
            .raw(u" group by "_s)
            .append(PracBytes(u"w"_s));
        for (db::Statement st = company.prepare(g); st.next();)
            wageSums.insert(st.text(0), {st.real(1), st.real(2), st.real(3)});
    }
    SqlBuilder q;
    q.raw(u"select "_s).identList(employee).raw(u" from "_s);
    q.ident(Stored(company, module.taZamest)).raw(u" z where "_s).append(NotRemoved());
    const db::TableDef def = WorkTableDef(module, kPrumVydelekTable, employee, sums + QStringList{u"NewPV"_s});
    std::vector<QVariant> values;
    const int zaklPrVyd = int(employee.indexOf(u"ZaklPrVyd"_s));
    const int columns = int(employee.size());
    for (db::Statement st = company.prepare(q); st.next(); ++result.Rows) {
        for (int i = 0; i < columns; ++i)
            values.push_back(st.value(i));
        const std::array<double, 3> sum = wageSums.value(st.text(0), {0.0, 0.0, 0.0});
        values.insert(values.end(),
                      {sum[0], sum[1], sum[2],
                       ComputePrumVydelekHod(rad, sum[1], st.value(zaklPrVyd).toDouble(), sum[2], sum[0])});
    }
    WriteWorkTable(join.Work, def, values);
    return result;
}

TAveragesComputation ComputePrumNemTable(TdmM& module, const QDate& from, const QDate& to)
{
    TAveragesComputation result;
    if ((result.Refusal = BeforeComputation(module, from, to)))
        return result;
    db::Database& company = module.SharedDb();
    const TWorkJoin join = JoinWork(company);
    const QStringList employee = {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"PrumerNemoc"_s};
    const QStringList figures = {u"HrMz"_s, u"ZdanitPrijem"_s, u"KalDny"_s, u"OmluvAbsence"_s, u"NewPN"_s};
    const QString zamest = Stored(company, module.taZamest);
    const QString mzdy = Stored(company, module.taMzdy);

    // The employees, less those whose absence still runs at the end of the
    // period's last month.
    const QDate lastDay(to.year(), to.month(), to.daysInMonth());
    SqlBuilder q;
    q.raw(u"select "_s);
    for (const QString& field : employee)
        q.raw(u"z."_s).ident(field).raw(u", "_s);
    q.raw(u"z."_s)
        .ident(u"DatumNastupu"_s)
        .raw(u", z."_s)
        .ident(u"DatumUkonceni"_s)
        .raw(u" from "_s)
        .ident(zamest)
        .raw(u" z where "_s)
        .append(NotRemoved())
        .raw(u" and not exists (select 1 from "_s)
        .ident(Stored(company, module.taMz2Neodpr))
        .raw(u" a join "_s)
        .ident(mzdy)
        .raw(u" w on w."_s)
        .ident(u"Klic"_s)
        .raw(u" = a."_s)
        .ident(u"KlicMzdy"_s)
        .raw(u" where w."_s)
        .ident(u"Prac"_s)
        .raw(u" = z."_s)
        .ident(u"Prac"_s)
        .raw(u" and a."_s)
        .ident(u"DatumDo"_s)
        .raw(u" = "_s)
        .value(lastDay)
        .raw(u" and (a."_s)
        .ident(u"Ukonceno"_s)
        .raw(u" is null or a."_s)
        .ident(u"Ukonceno"_s)
        .raw(u" = "_s)
        .value(false)
        .raw(u"))"_s);

    struct TSums {
        QVariantList Employee;  // the employee's fields of the work table
        QDate Start, End;
        double HrMz = 0, ZdanitPrijem = 0, KalDny = 0, OmluvAbsence = 0;
    };
    std::map<QString, TSums> sums;
    {
        const int columns = int(employee.size());
        for (db::Statement st = company.prepare(q); st.next();) {
            TSums& s = sums[st.value(0).toString()];
            for (int i = 0; i < columns; ++i)
                s.Employee << st.value(i);
            s.Start = st.date(columns);
            s.End = st.date(columns + 1);
        }
    }
    QHash<int, double> calendar;
    const auto kalDny = [&](int rok, int mesic) {
        const int index = MonthIndex(rok, mesic);
        auto it = calendar.find(index);
        if (it == calendar.end())
            it = calendar.insert(index, GetPlanKalKalDny(company, rok, mesic));
        return it.value();
    };
    // Adds the grouped rows of a month; Days: the month's days of one row
    // when the source has none of its own.
    const auto add = [&](db::Statement& st, bool ownDays) {
        while (st.next()) {
            auto it = sums.find(st.value(0).toString());
            if (it == sums.end())
                continue;
            TSums& s = it->second;
            const int rok = st.value(1).toInt();
            const int mesic = st.value(2).toInt();
            const double count = st.value(7).toDouble();
            s.HrMz += st.value(3).toDouble();
            s.ZdanitPrijem += st.value(4).toDouble();
            s.OmluvAbsence += st.value(5).toDouble();
            s.KalDny += ownDays ? st.value(6).toDouble() : count * kalDny(rok, mesic);
            // The day corrections of each row of the months the employment
            // starts and ends in.
            if (s.Start.isValid() && s.Start.year() == rok && s.Start.month() == mesic)
                s.KalDny -= count * (s.Start.day() - 1);
            if (s.End.isValid() && s.End.year() == rok && s.End.month() == mesic)
                s.KalDny -= count * (kalDny(rok, mesic) - s.End.day());
        }
    };
    const auto grouped = [&](const QString& table, const QString& base, const QString& days) {
        SqlBuilder g;
        g.raw(u"select "_s)
            .append(PracBytes(u"w"_s))
            .raw(u", w."_s)
            .ident(u"Rok"_s)
            .raw(u", w."_s)
            .ident(u"Mesic"_s)
            .raw(u", sum("_s)
            .raw(base)
            .raw(u"), sum(w."_s)
            .ident(u"ZdanitPrijem"_s)
            .raw(u"), sum(w."_s)
            .ident(u"OmluvAbsence"_s)
            .raw(u"), "_s)
            .raw(days)
            .raw(u", count(*) from "_s)
            .ident(table)
            .raw(u" w where "_s)
            .append(MonthsIn(u"w"_s, CountedMonths(from, to)))
            .raw(u" group by "_s)
            .append(PracBytes(u"w"_s))
            .raw(u", w."_s)
            .ident(u"Rok"_s)
            .raw(u", w."_s)
            .ident(u"Mesic"_s);
        return g;
    };
    {
        db::Statement wages =
            company.prepare(grouped(mzdy, u"coalesce(w.\"HrubaMzda\", 0) + coalesce(w.\"MMzPr\", 0)"_s, u"0"_s));
        add(wages, false);
    }
    {
        db::Statement archive =
            company.prepare(grouped(Stored(company, module.taZa2ArMz), u"w.\"HrubaMzda\""_s, u"sum(w.\"KalDny\")"_s));
        add(archive, true);
    }
    std::vector<QVariant> values;
    values.reserve(sums.size() * (employee.size() + figures.size()));
    for (const auto& [prac, s] : sums) {
        values.insert(values.end(), s.Employee.cbegin(), s.Employee.cend());
        values.insert(values.end(), {s.HrMz, s.ZdanitPrijem, s.KalDny, s.OmluvAbsence,
                                     ComputePrumerNemoc(s.HrMz, s.ZdanitPrijem, s.KalDny, s.OmluvAbsence)});
    }
    WriteWorkTable(join.Work, WorkTableDef(module, kPrumNemTable, employee, figures), values);
    result.Rows = int(sums.size());
    return result;
}

TAveragesTransfer TransferPrumVydelek(TdmM& module, const QStringList& chosen, const QDate& periodEnd, int rad)
{
    return Transfer(module, chosen,
                    {data::EntityPrumernyVydelek,
                     kPrumVydelekTable,
                     u"NewPV"_s,
                     u"PrumVydelek"_s,
                     u"\"OdprHod\""_s,
                     {u"LastPrumVyd"_s, u"ZaokrPrumNahr"_s},
                     {periodEnd, rad}});
}

TAveragesTransfer TransferPrumNem(TdmM& module, const QStringList& chosen, const QDate& stamp)
{
    return Transfer(module, chosen,
                    {data::EntityPrumeryNemoc,
                     kPrumNemTable,
                     u"NewPN"_s,
                     u"PrumerNemoc"_s,
                     u"\"KalDny\" - \"OmluvAbsence\""_s,
                     {u"LastPrumNem"_s},
                     {stamp}});
}

QString KeptAveragesText(const TAveragesTransfer& transfer)
{
    if (transfer.Kept.isEmpty())
        return {};
    return u"U těchto pracovníků nebyl průměr přenesen, protože za zadané období nemají čím dělit "
           u"(odpracované hodiny nebo kalendářní dny), a zůstává jim dosavadní průměr: %1"_s.arg(
               transfer.Kept.join(u", "_s));
}

}  // namespace pelorn::payroll
