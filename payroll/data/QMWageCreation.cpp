// The creation of the monthly wages of a payroll period and the copies of
// an employee's recurring items into a wage.
#include "payroll/data/QMWageCreation.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageDays.h"
#include "payroll/data/QMWageTotals.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace pelorn::payroll {

using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Decides whether an employee gets a wage in the period. Both employment dates are moved back to
// the first of their month, so any employment within the month counts: someone who starts on 20
// March or leaves on 5 March is due in March, as 1 March is compared with 1 March. periodFirst
// must therefore be the first of a month. A missing date stays invalid and leaves its side open.
bool IsDueInPeriod(const QDate& periodFirst, const QDate& nastup, const QDate& ukonceni, bool vyrazen, bool prehlOSSZ)
{
    if (vyrazen || prehlOSSZ)
        return false;
    const auto monthOf = [](const QDate& d) { return d.isValid() ? QDate(d.year(), d.month(), 1) : QDate(); };
    return IsValidOn(periodFirst, monthOf(nastup), monthOf(ukonceni));
}

// Both ends are inclusive and an invalid date means no limit on that side, so two invalid dates
// accept every day. An interval whose end lies before its start accepts none.
bool IsValidOn(const QDate& day, const QDate& od, const QDate& doDne)
{
    return (!od.isValid() || day >= od) && (!doDne.isValid() || day <= doDne);
}

// Moves the period on in place: 11/2024 becomes 12/2024, and 12/2024 becomes 1/2025. A month above
// 12 also lands on January of the next year.
void IncMzOb(int& mesic, int& rok)
{
    if (mesic >= 12) {
        mesic = 1;
        ++rok;
    } else {
        ++mesic;
    }
}

// Checks a period typed as text. Surrounding spaces are ignored; an empty or non-numeric entry
// fails the conversion and is refused.
bool IsMzObEntryValid(const QString& mesic, const QString& rok, const QDate& today)
{
    bool mesicOk = false, rokOk = false;
    const int m = mesic.trimmed().toInt(&mesicOk);
    const int r = rok.trimmed().toInt(&rokOk);
    // The current period is always accepted, and the next year's first.
    const int posledni = std::max(2019, today.year() + 1);
    // The lowest year accepted is 1991. With today in 2024 the highest is 2025, with all twelve
    // months; a clock set to 2010 still leaves 2019 as the limit.
    return mesicOk && rokOk && m > 0 && m < 13 && r > 1990 && r <= posledni;
}

// --- the copies ---------------------------------------------------------------------------------

namespace {

using TRow = std::vector<std::pair<QString, QVariant>>;

// Reads one column as the type the table definition declares, so that the value can be bound
// unchanged in the insert of the copy. A null gives an invalid QVariant, which keeps it apart from
// a zero or an empty text. Types not listed are read as text.
QVariant ReadTyped(const db::Statement& st, int column, db::FieldType type)
{
    if (st.isNull(column))
        return {};
    switch (type) {
        case db::FieldType::Date:
            return st.date(column);
        case db::FieldType::Timestamp:
            return st.timestamp(column);
        case db::FieldType::Time:
            return st.time(column);
        case db::FieldType::Bool:
            return st.boolean(column);
        case db::FieldType::Int16:
        case db::FieldType::Int32:
            return st.integer(column);
        case db::FieldType::Float:
        case db::FieldType::Money:
            return st.real(column);
        case db::FieldType::BlobBinary:
            return st.blob(column);
        default:
            return st.text(column);
    }
}

}  // namespace

// The recurring rows a run reads once: of each table, every employee's rows
// by personal number.
struct TMzCreateRun::TOpakovane {
    // A table is found here by its name alone: the first read fixes which fields and which
    // condition its rows have, so every later call of the run must ask for the same ones.
    std::map<QString, std::map<QString, std::vector<TRow>>> Tables;
    QStringList OpSrFields;  // the fields a deduction takes from its recurring row
};

namespace {

// The rows of Table of the employee (and the extra condition) with the
// fields named, each as its declared type, in key order. With Run the rows
// of every employee are read once and kept there (the condition is the
// same for the whole run).
std::vector<TRow> ReadEmployeeRows(db::Database& database, const QString& table, const QString& prac,
                                   const QStringList& fields, const SqlBuilder& extra = {},
                                   TMzCreateRun::TOpakovane* run = nullptr)
{
    // A table already read is answered from memory, and the fields and extra condition of this
    // call are not looked at. An employee without rows gets an empty list, not a new query. The
    // rows are returned as copies, so a caller may change them.
    if (run) {
        if (const auto read = run->Tables.find(table); read != run->Tables.end()) {
            const auto found = read->second.find(prac);
            return found == read->second.end() ? std::vector<TRow>() : found->second;
        }
    }
    const db::TableDef def = database.tableDef(table);
    SqlBuilder q;
    // Prac goes last, so field i of the list is column i of the result and the employee's number
    // is the column just after them.
    q.raw(u"select "_s).identList(fields + QStringList{u"Prac"_s}).raw(u" from "_s).ident(database.requireTable(table));
    // For a run the employee is left out of the condition: one query fetches everybody's rows and
    // the loop below sorts them by Prac. Without a run only this employee's rows are read.
    SqlBuilder where = run ? SqlBuilder() : SqlBuilder::equals({u"Prac"_s}, {prac});
    if (!extra.isEmpty())
        where = where.isEmpty() ? extra : SqlBuilder::combine(where, u"and"_s, extra);
    if (!where.isEmpty())
        q.where(where);
    q.raw(u" order by "_s).ident(u"Klic"_s);
    std::map<QString, std::vector<TRow>> byPrac;
    db::Statement st = database.prepare(q);
    while (st.next()) {
        TRow row;
        for (int i = 0; i < fields.size(); ++i) {
            // The type comes from the table definition; a field the definition does not know is
            // read as text.
            const db::FieldDef* f = def.field(fields.at(i));
            row.emplace_back(fields.at(i), ReadTyped(st, i, f ? f->type : db::FieldType::String));
        }
        // Rows are added in the order of the query, so each employee's list stays in key order and
        // the copies get their new keys in the same order.
        byPrac[st.text(int(fields.size()))].push_back(std::move(row));
    }
    // Copied before the map is moved into the run, which would leave nothing to read here. For an
    // employee without rows the index operator adds an empty list. The map is kept only once the
    // whole query has been read, so a failed read is tried again for the next employee.
    std::vector<TRow> rows = byPrac[prac];
    if (run)
        run->Tables.emplace(table, std::move(byPrac));
    return rows;
}

// Compares names exactly, case included, and returns the first match. A name the row lacks gives
// an invalid QVariant, the same as a null value.
QVariant ValueOf(const TRow& row, const QString& name)
{
    for (const auto& [field, value] : row)
        if (field == name)
            return value;
    return {};
}

// Appends a detail row of the wage with the table's next key, the creator
// and the time of the change.
void AppendWageRow(db::Database& database, const QString& table, int klicMzdy, const TRow& values)
{
    QStringList fields{u"Klic"_s, u"KlicMzdy"_s, u"UID"_s, u"Zmeneno"_s};
    QVariantList bound{data::dmLsys->KeyGenNext(table), klicMzdy, data::CurrentUserId(), QDateTime::currentDateTime()};
    for (const auto& [name, value] : values) {
        fields << name;
        bound << value;
    }
    database.exec(SqlBuilder::insert(database.requireTable(table), fields, bound));
}

QStringList FieldNames(const db::TableDef& def)
{
    QStringList names;
    for (const db::FieldDef& f : def.fields)
        names << f.name;
    return names;
}

}  // namespace

namespace {

// Every field the recurring deduction has under the same name as the
// deduction, except those the row takes from the wage and the program.
QStringList OpSrCommonFields(TdmM& module)
{
    db::Database& database = module.SharedDb();
    const QStringList own{u"Klic"_s, u"KlicMzdy"_s, u"UID"_s, u"Zmeneno"_s, u"CisPozn"_s, u"Vyber"_s};
    const QStringList targetFields = FieldNames(database.tableDef(module.taMz2Srazky.TableName()));
    QStringList common;
    for (const QString& name : FieldNames(database.tableDef(module.taZa2OpSr.TableName())))
        if (targetFields.contains(name, Qt::CaseInsensitive) && !own.contains(name, Qt::CaseInsensitive))
            common << name;
    return common;
}

// Copies the deductions valid on the first day of the period. Unlike the employment dates, these
// are not rounded to months: with the period starting on 1 March, a deduction valid from 10 March
// first appears in April, while one ending on 10 March is still in March's wage.
void CopyOpSr(TdmM& module, const QString& prac, int rok, int mesic, int klicMzdy, TMzCreateRun::TOpakovane* run)
{
    db::Database& database = module.SharedDb();
    const QDate first = FirstDayOfMzdoveObdobi(rok, mesic);
    const QString target = module.taMz2Srazky.TableName();
    // The field list is the same for every employee, so a run works it out with the first one and
    // keeps it.
    if (run && run->OpSrFields.isEmpty())
        run->OpSrFields = OpSrCommonFields(module);
    const QStringList common = run ? run->OpSrFields : OpSrCommonFields(module);
    // The validity is read whether the deduction row keeps it or not.
    const QStringList read = common + QStringList{u"PlatnostOd"_s, u"PlatnostDo"_s};
    for (TRow row : ReadEmployeeRows(database, module.taZa2OpSr.TableName(), prac, read, {}, run)) {
        if (!IsValidOn(first, ValueOf(row, u"PlatnostOd"_s).toDate(), ValueOf(row, u"PlatnostDo"_s).toDate()))
            continue;
        // Cuts off the two validity values added at the end for the test above. If the deduction
        // table has those fields itself, they are already among the common ones and stay; without
        // the cut the insert would name them twice, or name fields the table lacks.
        row.resize(common.size());
        AppendWageRow(database, target, klicMzdy, row);
    }
}

// Copies the rows of the wage's year that have a monthly amount; MesCastka of the recurring row
// becomes Castka of the wage's row.
void CopyOpNezdC(TdmM& module, const QString& prac, int rok, int klicMzdy, TMzCreateRun::TOpakovane* run)
{
    db::Database& database = module.SharedDb();
    // In SQL a null is not different from 0, so rows with an empty MesCastka are left out like
    // those with zero. The year may be part of the condition kept for a run because a run has just
    // one period.
    SqlBuilder ofYear = SqlBuilder::equals({u"Rok"_s}, {rok});
    ofYear.raw(u" and "_s).ident(u"MesCastka"_s).raw(u" <> 0"_s);
    for (const TRow& row : ReadEmployeeRows(database, module.taZa2OpNezdC.TableName(), prac,
                                            {u"Nazev"_s, u"Typ"_s, u"MesCastka"_s, u"Poznamka"_s}, ofYear, run))
        AppendWageRow(database, module.taMz2NezdC.TableName(), klicMzdy,
                      {{u"Nazev"_s, ValueOf(row, u"Nazev"_s)},
                       {u"Typ"_s, ValueOf(row, u"Typ"_s)},
                       {u"Castka"_s, ValueOf(row, u"MesCastka"_s)},
                       {u"Poznamka"_s, ValueOf(row, u"Poznamka"_s)}});
}

// Spreads the recurring items over five detail tables by the letter in DruhSkladby: A, D, P, N or
// S. The letter is trimmed and upper-cased first, so " p" counts as P; a row with another letter
// or none is copied nowhere. Sazba lands in a different field by kind: Castka for A and D, Sazba
// for P, Sazba or Celkem for S, and it is not carried over for N.
void CopyOpSloz(TdmM& module, const QString& prac, int rok, int klicMzdy, TMzCreateRun::TOpakovane* run)
{
    db::Database& database = module.SharedDb();
    const QStringList fields{u"Skladba"_s, u"DruhSkladby"_s, u"TypSkladby"_s, u"Nazev"_s,  u"Sazba"_s, u"Stredisko"_s,
                             u"Vykon"_s,   u"Zakazka"_s,     u"Druh"_s,       u"UcetMD"_s, u"UcetD"_s, u"Poznamka"_s};
    const std::vector<TRow> rows = ReadEmployeeRows(database, module.taZa2OpSloz.TableName(), prac, fields, {}, run);
    // Returning here saves the look-up of the average earnings for an employee with nothing to
    // copy.
    if (rows.empty())
        return;
    // Looked up once and used for all P and N rows of the employee.
    const double prumVydelek = GetZamestPrumVydelek(database, prac);
    for (const TRow& row : rows) {
        const auto v = [&row](const char16_t* name) { return ValueOf(row, QString::fromUtf16(name)); };
        const QString druh = v(u"DruhSkladby").toString().trimmed().toUpper();
        const QString typ = v(u"TypSkladby").toString();
        // These three fields go into the rows of all five kinds; with() puts them in front of the
        // fields of the kind.
        const TRow centre{{u"Stredisko"_s, v(u"Stredisko")}, {u"Vykon"_s, v(u"Vykon")}, {u"Zakazka"_s, v(u"Zakazka")}};
        const auto with = [&centre](TRow more) {
            more.insert(more.begin(), centre.begin(), centre.end());
            return more;
        };
        // For an S row further down, the type decides the field: type P stores Sazba as the rate,
        // any other type stores it as Celkem, the finished amount.
        if (druh == u"A"_s)
            AppendWageRow(database, module.taMz2Neodpr.TableName(), klicMzdy,
                          with({{u"Skladba"_s, v(u"Skladba")},
                                {u"TypSkladby"_s, typ},
                                {u"Nazev"_s, v(u"Nazev")},
                                {u"Castka"_s, v(u"Sazba")},
                                {u"Druh"_s, v(u"Druh")},
                                {u"UcetMD"_s, v(u"UcetMD")},
                                {u"UcetD"_s, v(u"UcetD")},
                                {u"Poznamka"_s, v(u"Poznamka")}}));
        else if (druh == u"D"_s)
            AppendWageRow(database, module.taMz2Davky.TableName(), klicMzdy,
                          with({{u"Nazev"_s, v(u"Nazev")},
                                {u"Skladba"_s, v(u"Skladba")},
                                {u"Castka"_s, v(u"Sazba")},
                                {u"Druh"_s, v(u"Druh")},
                                {u"UcetMD"_s, v(u"UcetMD")},
                                {u"UcetD"_s, v(u"UcetD")},
                                {u"Poznamka"_s, v(u"Poznamka")}}));
        else if (druh == u"P"_s)
            AppendWageRow(database, module.taMz2Pripl.TableName(), klicMzdy,
                          with({{u"Skladba"_s, v(u"Skladba")},
                                {u"TypSkladby"_s, typ},
                                {u"Nazev"_s, v(u"Nazev")},
                                {u"Sazba"_s, v(u"Sazba")},
                                {u"PrumVydelek"_s, prumVydelek},
                                {u"Poznamka"_s, v(u"Poznamka")}}));
        else if (druh == u"N"_s)
            AppendWageRow(database, module.taMz2Nahr.TableName(), klicMzdy,
                          with({{u"Prac"_s, prac},
                                {u"Rok"_s, rok},
                                {u"Skladba"_s, v(u"Skladba")},
                                {u"TypSkladby"_s, typ},
                                {u"Nazev"_s, v(u"Nazev")},
                                {u"PrumVydelek"_s, prumVydelek},
                                {u"Poznamka"_s, v(u"Poznamka")},
                                {u"VlivNaOdpracD"_s, IsDovolenaTyp(typ)}}));
        else if (druh == u"S"_s)
            AppendWageRow(database, module.taMz2Slozky.TableName(), klicMzdy,
                          with({{u"Skladba"_s, v(u"Skladba")},
                                {u"Nazev"_s, v(u"Nazev")},
                                {u"TypSkladby"_s, typ},
                                {u"Poznamka"_s, v(u"Poznamka")},
                                {typ.trimmed().toUpper() == u"P"_s ? u"Sazba"_s : u"Celkem"_s, v(u"Sazba")}}));
    }
}

// The three copies in the unit under way.
void CopyAllOpakovane(TdmM& module, const QString& prac, int rok, int mesic, int klicMzdy,
                      TMzCreateRun::TOpakovane* run = nullptr)
{
    // The three write to different detail tables, so none depends on the rows of another. If a
    // later one throws, the rows of the earlier ones are still in the caller's transaction, which
    // must be the one to drop them.
    CopyOpSr(module, prac, rok, mesic, klicMzdy, run);
    CopyOpNezdC(module, prac, rok, klicMzdy, run);
    CopyOpSloz(module, prac, rok, klicMzdy, run);
}

// Waits for the outermost commit because the copy may run inside a larger transaction whose rows
// are not final yet. Only detail tables that are open and browsing are refreshed; one being edited
// is left alone. The module is held by a plain pointer and must still exist when the commit comes.
void RefreshWageDetailsAfterCommit(TdmM& module, db::Database& database)
{
    TdmM* m = &module;
    database.runAfterOutermostCommit([m] {
        for (TFTable* t : m->WageDetailTables())
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
    });
}

}  // namespace

// The three single copies read the recurring rows afresh, begin no transaction and refresh no
// table; the caller sees to both.
void CopyOpSrToMzda(TdmM& module, const QString& prac, int rok, int mesic, int klicMzdy)
{
    CopyOpSr(module, prac, rok, mesic, klicMzdy, nullptr);
}

// Takes no month, since these rows are chosen by year only.
void CopyOpNezdCToMzda(TdmM& module, const QString& prac, int rok, int klicMzdy)
{
    CopyOpNezdC(module, prac, rok, klicMzdy, nullptr);
}

// The items have no validity test here; the year is used only as the Rok of the N rows.
void CopyOpSlozToMzda(TdmM& module, const QString& prac, int rok, int klicMzdy)
{
    CopyOpSloz(module, prac, rok, klicMzdy, nullptr);
}

// Copies all recurring items into an existing wage and brings its totals up to date. Without an
// employee, month or year it does nothing. The rows are added to those the wage already has, so
// calling it twice copies them twice.
void CopyOpakovaneToMzda(TdmM& module, const QString& prac, int rok, int mesic, int klicMzdy)
{
    if (prac.trimmed().isEmpty() || mesic <= 0 || rok <= 0)
        return;
    TWaitCursorScope wait;
    db::Database& database = module.SharedDb();
    {
        // The transaction has a block of its own so that it is committed and closed before the
        // tables are refreshed and the totals worked out from the stored rows.
        auto tx = database.begin();
        CopyAllOpakovane(module, prac, rok, mesic, klicMzdy);
        tx.commit();
    }
    RefreshWageDetailsAfterCommit(module, database);
    module.RecalcMzdaTotals();
    // A wage being inserted keeps its totals for its own save.
    if (module.taMzdy.State() == TDataSetState::dsEdit)
        PostWithoutEvents(module.taMzdy);
}

// --- the run ------------------------------------------------------------------------------------

dataset::TRefusal CanCreateMesMzdy(TdmM& module) { return module.CheckWageCreationReady(); }

const QString kRefusalPlanKalMissing = u"PayrollPlanKalMissing"_s;

// Returns an empty refusal when the planning calendar has working days for the month. Otherwise
// the refusal is of the Confirm kind, a question the user can accept, not a ban. For month 3 of
// 2024 the text names the period as 3.2024.
dataset::TRefusal CheckPlanKalMzOb(TdmM& module, int rok, int mesic)
{
    if (GetPlanKalPracDny(module.SharedDb(), rok, mesic) > 0)
        return {};
    return {
        kRefusalPlanKalMissing,
        u"V plánovacím kalendáři není zadán počet pracovních dnů měsíce %1.%2. Vytvořené mzdy by měly nulový "
        "fond pracovní doby, dokud měsíc v plánovacím kalendáři nedoplníte a fond ve mzdách neopravíte."_s.arg(mesic)
            .arg(rok),
        dataset::TRefusalKind::Confirm};
}

// What the run needs to know of an employee to decide whether a wage is due. It is read once when
// the run starts, so later changes to the dates or flags do not affect a run under way. A flag
// that is null in the table counts as false.
struct TMzCreateRun::TEmployee {
    QString Prac;
    QDate Nastup, Ukonceni;
    bool Vyrazen = false, PrehlOSSZ = false;
};

// Reads everything the run shares before the first wage. The wages are appended through a table
// object of the run's own, so the user's position and record in taMzdy stay untouched until
// Finish.
TMzCreateRun::TMzCreateRun(TdmM& module, int rok, int mesic) : m_module(module)
{
    m_state.Datum = FirstDayOfMzdoveObdobi(rok, mesic);
    m_state.Rok = rok;
    m_state.Mesic = mesic;
    db::Database& database = module.SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Prac"_s, u"DatumNastupu"_s, u"DatumUkonceni"_s, u"Vyrazen"_s, u"PrehlOSSZ"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(module.taZamest.TableName()))
        .raw(u" order by "_s)
        .ident(u"Prac"_s);
    db::Statement st = database.prepare(q);
    while (st.next())
        m_employees.push_back(
            {st.text(0), st.date(1), st.date(2), !st.isNull(3) && st.boolean(3), !st.isNull(4) && st.boolean(4)});
    // The employees' and the period's facts are read afresh for the run,
    // and the recurring rows once.
    module.ClearMzdaKontext();
    m_opakovane = std::make_unique<TOpakovane>();
    m_wage = std::make_unique<TFTable>(&database);
    m_wage->SetName(u"taMzdyCreate"_s);
    m_wage->SetTableName(module.taMzdy.TableName());
    m_wage->SetDisplayLabel(module.taMzdy.DisplayLabel());
    m_wage->SetConfirmUsrPost(false);
    m_wage->Open();
}

// Covers a run abandoned before Finish was called. The exception must stop here: one leaving a
// destructor would end the program.
TMzCreateRun::~TMzCreateRun()
{
    try {
        Finish();
    } catch (const std::exception&) {
        // The wages are stored; only their marks are missing.
    }
}

int TMzCreateRun::EmployeeCount() const { return int(m_employees.size()); }

bool TMzCreateRun::AtEnd() const { return m_next >= m_employees.size(); }

// Takes one employee and returns true whenever there was one, even if no wage was due, it already
// existed or it failed; false means only that the list is used up. A failure is told by error
// alone. With three employees and the second failing, the calls give true, true with a text, true,
// then false.
bool TMzCreateRun::Step(QString& error)
{
    error.clear();
    if (AtEnd())
        return false;
    // The index moves on before the work, so an employee who fails is not tried again.
    const TEmployee& e = m_employees.at(m_next++);
    if (!IsDueInPeriod(m_state.Datum, e.Nastup, e.Ukonceni, e.Vyrazen, e.PrehlOSSZ))
        return true;
    // When the catch runs, the transaction and the lock of CreateMesMzda have already been given
    // up on the way out. Only the record begun in m_wage remains, and it must be cancelled so that
    // the next Append starts from a browsing table.
    try {
        // A key of 0 means the employee already had a wage for the period, which is neither an
        // error nor counted.
        if (const int klic = CreateMesMzda(e.Prac)) {
            m_created << klic;
            ++m_state.Pocet;
        }
    } catch (const std::exception& ex) {
        // Nothing of the wage stays; the run goes on with the next employee.
        if (m_wage->State() != TDataSetState::dsBrowse)
            m_wage->Cancel();
        error = u"Nastala chyba: \n%1"_s.arg(ErrorText(ex));
    }
    return true;
}

// Creates the whole wage of one employee in one transaction and returns its key, or 0 if the
// period already has one. The order matters: lock, look for the wage, draw the key, copy the
// details under that key, total them, compute the wage, store it, then renew the yearly bases.
int TMzCreateRun::CreateMesMzda(const QString& prac)
{
    TdmM& m = m_module;
    db::Database& database = m.SharedDb();
    if (data::CurrentUser)
        data::CurrentUser->CheckCanAppend(m.AccessEntity(m.taMzdy));
    // Two stations creating the period at once take turns per employee:
    // the lock is seen by the other station before the wage is looked for.
    db::RecordLocks* locks = m.taZamest.RecordLocks();
    const QString lockTable = database.requireTable(m.taZamest.TableName());
    bool locked = false;
    // A lock this program already holds on the employee is used as it is and stays with its holder
    // afterwards: locked remains false, so the release below skips it.
    if (locks && !locks->holds(lockTable, prac)) {
        db::LockInfo holder;
        // An employee locked elsewhere ends this wage with an error naming the holder; Step passes
        // it on and the run continues.
        if (!locks->tryAcquire(lockTable, prac, &holder))
            dataset::TRefusal::RecordLocked(holder.user, holder.station).Raise();
        locked = true;
    }
    // Declared before the transaction and therefore destroyed after it: the lock is let go only
    // once the wage is committed or dropped. Released sooner, another station could look for the
    // wage before it is visible and create a second one. When active is false, locks may be null
    // and is not touched.
    struct TRelease {
        db::RecordLocks* locks;
        QString table, key;
        bool active;
        ~TRelease()
        {
            if (!active)
                return;
            try {
                locks->release(table, key);
            } catch (const std::exception&) {
                // A lock left behind ends with the session.
            }
        }
    } release{locks, lockTable, prac, locked};

    auto tx = database.begin();
    SqlBuilder exists;
    exists.raw(u"select count(*) from "_s).ident(database.requireTable(m.taMzdy.TableName()));
    exists.where(IndexedEquals({u"Prac"_s, u"Rok"_s, u"Mesic"_s}, {prac, m_state.Rok, m_state.Mesic}));
    // Leaves before a key is drawn or a row written, so the open transaction has nothing to keep.
    if (database.scalar(exists).toLongLong() > 0)
        return 0;
    // Drawn before the wage row exists, because the detail rows need it as their KlicMzdy.
    const int klic = data::dmLsys->KeyGenNext(m.taMzdy.TableName());
    CopyAllOpakovane(m, prac, m_state.Rok, m_state.Mesic, klic, m_opakovane.get());
    // Runs inside the transaction and before the totals are read, so rows the callback adds under
    // this key are counted in the wage.
    if (AfterDetails)
        AfterDetails(prac, klic);

    TFTable& w = *m_wage;
    w.Append();
    // The key, employee and period are set before the first computation, which finds the facts of
    // the month and the employee by them.
    w.FieldByName(u"Klic"_s)->SetValue(klic);
    w.FieldByName(u"Prac"_s)->SetValue(prac);
    w.FieldByName(u"Rok"_s)->SetValue(m_state.Rok);
    w.FieldByName(u"Mesic"_s)->SetValue(m_state.Mesic);
    w.FieldByName(u"UID"_s)->SetValue(data::CurrentUserId());
    // The totals of the rows just copied.
    for (const auto& [name, value] : MzdaTotalValues(ReadMzdaTotals(database, klic, m_state.Rok, prac)))
        w.FieldByName(name)->SetValue(value);
    // The computation of the new wage: its figures follow their proposals
    // (from none, so every one follows).
    TMzdaSledovane proposals;
    // For example, a new record's hours of 0 equal the remembered 0 and so take the proposed
    // hours. The same proposals object goes into each later pass, so that a value changed in
    // between can be told from one that merely followed.
    TMzdaVypocet pass = m.FollowWage(w, proposals);
    // Every field takes the value it proposes (those without a rule keep
    // theirs, the totals among them), in the table's order; a value the
    // computation reads computes the wage again.
    const QStringList& inputs = MzdaVstupPole();
    for (int i = 0; i < w.FieldCount(); ++i) {
        TField* f = w.Fields(i);
        // Calculated and look-up fields are not stored and get no default.
        if (f->FieldKind() != dataset::TFieldKind::fkData)
            continue;
        const QString name = f->FieldName();
        // These four identify the wage and are already set; a default must not replace them.
        if (name == u"Rok"_s || name == u"Mesic"_s || name == u"Prac"_s || name == u"Klic"_s)
            continue;
        // The default may come from the latest pass, which is why a changed input is computed at
        // once and not after the loop: the fields that follow must see its effect.
        const QVariant value = MzdyPassDefaultValue(m, f, pass);
        // An unchanged value needs no new computation.
        if (f->Value() == value)
            continue;
        f->SetValue(value);
        if (inputs.contains(name, Qt::CaseInsensitive))
            pass = m.FollowWage(w, proposals);
    }
    // Written after the last pass, so the stored results belong to the final inputs.
    TdmM::WriteWageResults(w, pass);
    w.FieldByName(u"Zmeneno"_s)->SetValue(QDateTime::currentDateTime());
    w.Post();
    // The employee's bases of the year with this wage.
    m.RefreshRocniZaklady(prac, m_state.Rok);
    // The wage, its details and the renewed yearly bases become valid together; an exception
    // before this line leaves none of them.
    tx.commit();
    return klic;
}

// Shows the new wages in the user's table and marks them. The flag is set before any work, so a
// second call, or the destructor after a failure here, does nothing. A run that created no wage
// leaves the user's table as it was.
void TMzCreateRun::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_created.isEmpty())
        return;
    // The yearly bases the run stored.
    m_module.ClearMzdaKontext();
    TFTable& mzdy = m_module.taMzdy;
    RefreshWageDetailsAfterCommit(m_module, m_module.SharedDb());
    // A table being edited is neither refreshed nor marked, as that would disturb the user's
    // unsaved record.
    if (!mzdy.Active() || mzdy.State() != TDataSetState::dsBrowse)
        return;
    // Taken before the refresh so that the user can be put back on the same row after the marking.
    const dataset::TBookmark at = mzdy.GetBookmark();
    mzdy.Refresh();
    // The new wages marked in one read of the table (a look-up of each key
    // would read it again for every wage).
    if (const TField* klic = mzdy.FindField(u"Klic"_s)) {
        // The field gives the key of whichever row the table is on, so the same pointer serves for
        // every row MarkWhere visits.
        const QSet<int> keys(m_created.cbegin(), m_created.cend());
        mzdy.MarkedRows().MarkWhere([&keys, klic] { return keys.contains(klic->AsInteger()); });
    }
    if (!at.isEmpty())
        try {
            mzdy.GotoBookmark(at);
        } catch (const std::exception&) {
            // The row the user was on is gone; the table stays where it is.
        }
}

// Runs all employees and returns the number of wages created, not of employees handled. With 50
// employees, 3 not due and 2 already having a wage, progress reaches 50 of 50 and the result is
// 45. An error is reported before the step is counted.
int CreateMesMzdy(TdmM& module, int rok, int mesic, TMzCreateProgress& progress)
{
    TWaitCursorScope wait;
    TMzCreateRun run(module, rok, mesic);
    int done = 0;
    QString error;
    while (run.Step(error)) {
        if (!error.isEmpty())
            progress.Failed(error);
        // A false answer stops the run after the current employee; the wages created so far stay,
        // as each had its own transaction.
        if (!progress.Advance(++done, run.EmployeeCount()))
            break;
    }
    // Called here as well as in the destructor so that an error while refreshing or marking
    // reaches the caller instead of being swallowed.
    run.Finish();
    return run.State().Pocet;
}

}  // namespace pelorn::payroll
