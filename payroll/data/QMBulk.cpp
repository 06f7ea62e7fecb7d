#include "payroll/data/QMBulk.h"

#include "data/DataModLsys.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QReportsIni.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/FRounding.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace pelorn::payroll {

using dataset::TDataSetState;
using dataset::TRefusal;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

const QString kRefusalBulkUnsaved = u"PayrollBulkUnsaved"_s;
const QString kRefusalBulkLocked = u"PayrollBulkLocked"_s;

// The helpers of the bulk commands (named: the module is built in one
// unit with its neighbours).

namespace bulk {

const QString kZamestnanci = u"Zaměstnanci"_s;
const QString kDovolena = u"Dovolená"_s;
const QString kMesicniMzdy = u"Měsíční mzdy"_s;

bool Ask(const QString& caption, const QString& text)
{
    return MsgBoxQuestion(caption, text, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

bool IsBeingEdited(const TFTable& table)
{
    return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

TRefusal UnsavedRefusal(const TFTable& table)
{
    return {kRefusalBulkUnsaved,
            u"Tabulka %1 obsahuje neuložený záznam.\nUložte rozpracovaný záznam a potom spusťte funkci znovu."_s.arg(
                table.DisplayLabel().isEmpty() ? table.TableName() : table.DisplayLabel())};
}

// The right of a function (run), to add records of an agenda, or to change
// every record of it.
TRefusal RunRightMissing(int entity)
{
    if (data::CurrentUser && data::CurrentUser->HasRight(entity, data::RightPouzit))
        return {};
    return data::TBoUser::RightRefusal(data::RightPouzit, entity);
}
TRefusal AppendRightMissing(int entity)
{
    if (!data::CurrentUser)
        return data::TBoUser::RightRefusal(data::RightAppend, entity);
    return data::CurrentUser->AppendRefusal(entity);
}
TRefusal EditRightMissing(int entity)
{
    if (data::CurrentUser && (data::CurrentUser->HasRight(entity, data::RightFull) ||
                              data::CurrentUser->HasRight(entity, data::RightEditAll)))
        return {};
    return data::TBoUser::RightRefusal(data::RightEditAll, entity);
}

// A value of a key text's part for a bound comparison with its column.
QVariant KeyPartValue(const db::TableDef& def, const QString& field, const QString& text)
{
    const db::FieldDef* f = def.field(field);
    if (!f)
        return text;
    switch (f->type) {
        case db::FieldType::Int16:
        case db::FieldType::Int32:
            return text.toLongLong();
        case db::FieldType::Float:
        case db::FieldType::Money:
            return text.toDouble();
        default:
            return text;
    }
}

// Refused, naming the holder, when another station holds a row of Table
// that Condition (over the table's own columns) selects. The command's
// transaction keeps the rows from others once it has begun; the lock table
// is asked only for the rows others hold, never a lock per row taken.
TRefusal HeldByOther(db::Database& database, db::RecordLocks* locks, const QString& table, const SqlBuilder& condition)
{
    if (!locks)
        return {};
    const db::TableDef def = database.tableDef(table);
    const auto holder = [&]() -> std::optional<db::LockInfo> {
        for (const db::LockInfo& lock : locks->locks()) {
            if (lock.table.compare(table, Qt::CaseInsensitive) != 0 || locks->holds(lock.table, lock.recordKey))
                continue;
            if (lock.recordKey == db::ExclusiveUse::allRecords())
                return lock;
            const QStringList parts = lock.recordKey.split(u'\t');
            if (!def.primaryKey() || parts.size() != def.primaryKey()->fields.size())
                continue;
            const QStringList& keyFields = def.primaryKey()->fields;
            SqlBuilder q;
            q.raw(u"select 1 from "_s).ident(table).raw(u" where ("_s).append(condition).raw(u")"_s);
            for (qsizetype i = 0; i < parts.size(); ++i)
                q.raw(u" and "_s)
                    .ident(keyFields.at(i))
                    .raw(u" = "_s)
                    .value(KeyPartValue(def, keyFields.at(i), parts.at(i)));
            if (database.prepare(q).next())
                return lock;
        }
        return std::nullopt;
    };
    std::optional<db::LockInfo> held = holder();
    // A holder whose station is gone holds nothing.
    if (held && db::RecordLocks::clearDeadHolders(database) > 0)
        held = holder();
    if (!held)
        return {};
    return {kRefusalBulkLocked, u"Funkci nelze provést, záznam tabulky %1 právě upravuje jiný uživatel (%2)."_s.arg(
                                    table, TRefusal::RecordLocked(held->user, held->station).Message())};
}

// Refreshes a browsing table once the unit under way has committed.
void RefreshShownAfterCommit(db::Database& database, TFTable& table)
{
    TFTable* shown = &table;
    database.runAfterOutermostCommit([shown] {
        if (shown->Active() && shown->State() == TDataSetState::dsBrowse)
            shown->Refresh();
    });
}

// The employees a command works on and the frame around it: the marked
// employees, else those the table shows; the current employee found again
// when the command ends.
class TEmployeeRun {
public:
    explicit TEmployeeRun(TdmM& module)
        : m_module(module),
          m_database(module.SharedDb()),
          m_table(m_database.requireTable(module.taZamest.TableName())),
          m_key(RecordKeyToStr(&module.taZamest))
    {
    }
    TEmployeeRun(const TEmployeeRun&) = delete;
    TEmployeeRun& operator=(const TEmployeeRun&) = delete;
    ~TEmployeeRun()
    {
        TFTable& zamest = m_module.taZamest;
        try {
            if (!m_key.isEmpty() && zamest.Active() && zamest.State() == TDataSetState::dsBrowse)
                LocateByKeyStr(zamest, m_key);
        } catch (const std::exception&) {
            // The position is a convenience; the command's result stands.
        }
    }

    // Reads the set; the refusal of an employee being edited.
    TRefusal Begin()
    {
        TFTable& zamest = m_module.taZamest;
        if (IsBeingEdited(zamest))
            return UnsavedRefusal(zamest);
        m_marked = zamest.MarkedRows().Count() > 0;
        m_filtered = !m_marked && zamest.Filtered() && !zamest.Filter().trimmed().isEmpty();
        if (m_marked) {
            m_condition = zamest.MarkedRows().GetSqlCondition();
        } else {
            bool complete = false;
            m_condition = zamest.ViewCondition(&complete);
            if (!complete) {
                // The filter says more than SQL: the rows it lets through.
                QVariantList pracs;
                zamest.DisableControls();
                try {
                    for (zamest.First(); !zamest.Eof(); zamest.Next())
                        pracs << zamest.FieldByName(u"Prac"_s)->AsString();
                } catch (...) {
                    zamest.EnableControls();
                    throw;
                }
                zamest.EnableControls();
                m_condition = SqlBuilder();
                if (pracs.isEmpty())
                    m_condition.raw(u"1 = 0"_s);
                else
                    m_condition.ident(u"Prac"_s).raw(u" in ("_s).valueList(pracs).raw(u")"_s);
            }
        }
        SqlBuilder count;
        count.raw(u"select count(*) from "_s).ident(m_table);
        if (!m_condition.isEmpty())
            count.raw(u" where "_s).append(m_condition);
        db::Statement st = m_database.prepare(count);
        m_count = st.next() ? static_cast<int>(st.int64(0)) : 0;
        return {};
    }

    bool Marked() const { return m_marked; }
    bool Filtered() const { return m_filtered; }
    int Count() const { return m_count; }
    // The condition of the set over the employee table's own columns
    // (empty: every employee).
    const SqlBuilder& Condition() const { return m_condition; }
    const QString& Table() const { return m_table; }
    db::Database& Database() const { return m_database; }
    // "select Prac from MZAMEST where ...": the personal numbers of the set.
    SqlBuilder PracQuery() const
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Prac"_s).raw(u" from "_s).ident(m_table);
        if (!m_condition.isEmpty())
            q.raw(u" where "_s).append(m_condition);
        return q;
    }
    // "<Alias>.Prac in (select Prac ...)".
    SqlBuilder PracIn(const QString& alias = {}) const
    {
        SqlBuilder q;
        if (!alias.isEmpty())
            q.ident(alias).raw(u"."_s);
        q.ident(u"Prac"_s).raw(u" in ("_s).append(PracQuery()).raw(u")"_s);
        return q;
    }
    // The question of the set: the marked pattern with the marks' count,
    // else the other with the count of the employees shown.
    bool AskForSet(const QString& markedQuestion, const QString& allQuestion) const
    {
        return Ask(kZamestnanci, (m_marked ? markedQuestion : allQuestion).arg(m_count));
    }
    // Refused when another station holds one of the employees.
    TRefusal HeldEmployees() const
    {
        return HeldByOther(m_database, m_module.taZamest.RecordLocks(), m_table, PracIn());
    }

private:
    TdmM& m_module;
    db::Database& m_database;
    QString m_table;
    QString m_key;
    SqlBuilder m_condition;
    bool m_marked = false;
    bool m_filtered = false;
    int m_count = 0;
};

// --- leave ---------------------------------------------------------------------------------------

// Adds, for the employees Of selects, the leave rows of Rok; answers the
// rows made.
// The rows of the alias whose employee is not excluded (Vyrazen false or
// empty).
SqlBuilder ActiveEmployeesCondition(TdmM& module, db::Database& database, const QString& alias)
{
    const QString zamest = database.requireTable(module.taZamest.TableName());
    SqlBuilder q;
    q.ident(alias).raw(u"."_s).ident(u"Prac"_s).raw(u" in (select z."_s).ident(u"Prac"_s).raw(u" from "_s);
    q.ident(zamest).raw(u" z where z."_s).ident(u"Vyrazen"_s).raw(u" is null or z."_s).ident(u"Vyrazen"_s);
    q.raw(u" = "_s).value(false).raw(u")"_s);
    return q;
}

int InsertLeaveYear(TdmM& module, db::Database& database, const SqlBuilder& of, int rok)
{
    const QString dovol = database.requireTable(module.taZa2Dovol.TableName());
    SqlBuilder q;
    q.raw(u"insert into "_s).ident(dovol).raw(u" ("_s);
    q.identList(
        {u"Prac"_s, u"Rok"_s, u"Narok"_s, u"Vybrana"_s, u"Proplacena"_s, u"ZMinRoku"_s, u"Zmeneno"_s, u"UID"_s});
    q.raw(u") select p."_s).ident(u"Prac"_s).raw(u", "_s).value(rok).raw(u", coalesce(p."_s).ident(u"Narok"_s);
    q.raw(u", 0), "_s).valueList({0.0, 0.0, 0.0, QDateTime::currentDateTime(), data::CurrentUserId()});
    q.raw(u" from "_s).ident(dovol).raw(u" p where p."_s).ident(u"Rok"_s).raw(u" = "_s).value(rok - 1);
    q.raw(u" and "_s).append(of).raw(u" and not exists (select 1 from "_s).ident(dovol).raw(u" c where c."_s);
    q.ident(u"Prac"_s).raw(u" = p."_s).ident(u"Prac"_s).raw(u" and c."_s).ident(u"Rok"_s).raw(u" = "_s).value(rok);
    q.raw(u")"_s);
    return static_cast<int>(database.exec(q));
}

struct TCarried {
    QString Prac;
    double ZMinRoku = 0, Balance = 0;
};

// The rows of Rok of the employees Of selects with the balance of the year
// before (a missing row counts as zeros), by personal number.
std::vector<TCarried> ReadCarried(TdmM& module, db::Database& database, const SqlBuilder& of, int rok)
{
    const QString dovol = database.requireTable(module.taZa2Dovol.TableName());
    const auto col = [](SqlBuilder& q, const QString& alias, const QString& field) {
        q.raw(u"coalesce("_s).ident(alias).raw(u"."_s).ident(field).raw(u", 0)"_s);
    };
    SqlBuilder q;
    q.raw(u"select c."_s).ident(u"Prac"_s).raw(u", "_s);
    col(q, u"c"_s, u"ZMinRoku"_s);
    for (const QString& f : {u"Narok"_s, u"ZMinRoku"_s, u"Vybrana"_s, u"Proplacena"_s}) {
        q.raw(u", "_s);
        col(q, u"p"_s, f);
    }
    q.raw(u" from "_s).ident(dovol).raw(u" c left join "_s).ident(dovol).raw(u" p on p."_s).ident(u"Prac"_s);
    q.raw(u" = c."_s).ident(u"Prac"_s).raw(u" and p."_s).ident(u"Rok"_s).raw(u" = "_s).value(rok - 1);
    q.raw(u" where c."_s).ident(u"Rok"_s).raw(u" = "_s).value(rok).raw(u" and "_s).append(of);
    q.raw(u" order by c."_s).ident(u"Prac"_s);
    std::vector<TCarried> rows;
    db::Statement st = database.prepare(q);
    while (st.next()) {
        TCarried row;
        row.Prac = st.text(0);
        row.ZMinRoku = RoundEx(-2, st.real(1));
        row.Balance = RoundEx(-2, st.real(2) + st.real(3) - (st.real(4) + st.real(5)));
        rows.push_back(row);
    }
    return rows;
}

// Whether the row takes its balance: at once over 0 carried days, after the
// question over others; never for a balance of 0 or the one it has.
bool TakesBalance(db::Database& database, const TCarried& row)
{
    if (row.Balance == 0 || row.ZMinRoku == row.Balance)
        return false;
    if (row.ZMinRoku == 0)
        return true;
    return Ask(kDovolena,
               u"Pracovník %1 má již zůstatek dovolené z minulého roku zadán. Chcete ho přepsat podle "
               u"skutečného zůstatku z minulého roku?"_s.arg(GetZamestFullName(database, row.Prac)));
}

void WriteCarried(TdmM& module, db::Database& database, int rok, const std::vector<TCarried>& rows)
{
    const QString dovol = database.requireTable(module.taZa2Dovol.TableName());
    const QDateTime now = QDateTime::currentDateTime();
    const int uid = data::CurrentUserId();
    for (const TCarried& row : rows)
        database.exec(SqlBuilder::update(dovol, {u"ZMinRoku"_s, u"Zmeneno"_s, u"UID"_s}, {row.Balance, now, uid},
                                         SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {row.Prac, rok})));
}

// Marks the leave rows of Rok of the employees Pracs in the employee's
// detail. The rows are the leave table's keys (Prac, Rok): they are marked
// by their keys, without reading them. A table keyed otherwise reads that
// year's rows once: while it runs, the detail shows every employee's rows
// of the year (its link and filter are put back afterwards, and the detail
// returns to its row).
void MarkLeaveRows(TFTable& dovol, const QSet<QString>& pracs, int rok)
{
    if (dovol.State() != TDataSetState::dsBrowse || pracs.isEmpty())
        return;
    if (const db::IndexDef* key = dovol.TableDef().primaryKey();
        key && key->fields.size() == 2 && key->fields.at(0).compare(u"Prac"_s, Qt::CaseInsensitive) == 0 &&
        key->fields.at(1).compare(u"Rok"_s, Qt::CaseInsensitive) == 0) {
        std::vector<dataset::TBookmark> rows;
        rows.reserve(static_cast<std::size_t>(pracs.size()));
        // In the marks' own order (by personal number), so that they need
        // no sorting by their bookmarks.
        QStringList ordered = pracs.values();
        std::sort(ordered.begin(), ordered.end(),
                  [](const QString& a, const QString& b) { return dataset::CzechCompare(a, b, false) < 0; });
        for (const QString& prac : ordered) {
            // An empty personal number is stored otherwise than the field
            // holds it: such rows are read.
            dataset::TBookmark row = prac.isEmpty() ? dataset::TBookmark() : dovol.BookmarkOfKey({prac, rok});
            if (row.isEmpty())
                break;
            rows.push_back(std::move(row));
        }
        if (rows.size() == static_cast<std::size_t>(pracs.size())) {
            dovol.MarkedRows().MarkBookmarks(std::move(rows));
            return;
        }
    }
    dovol.DisableControls();
    struct TBack {
        TFTable& t;
        dataset::TBookmark at = t.GetBookmark();
        dataset::TDataSource* master = t.MasterSource();
        QString filter = t.Filter();
        bool filtered = t.Filtered();
        ~TBack()
        {
            try {
                t.SetFiltered(false);
                t.SetFilter(filter);
                t.SetMasterSource(master);
                t.SetFiltered(filtered);
                if (!at.isEmpty() && t.BookmarkValid(at))
                    t.GotoBookmark(at);
            } catch (const std::exception&) {
                // The link and filter are put back as far as the engine lets them.
            }
            t.EnableControls();
        }
    } back{dovol};
    dovol.SetMasterSource(nullptr);
    dovol.SetFiltered(false);
    dovol.SetFilter(u"Rok="_s + QString::number(rok));
    dovol.SetFiltered(true);
    TField* prac = dovol.FieldByName(u"Prac"_s);
    dovol.MarkedRows().MarkWhere([&] { return pracs.contains(prac->AsString()); });
}

bool AskYear(TMBulkAsk& ask, const QString& caption, const QString& prompt, int& rok)
{
    rok = QDate::currentDate().year();
    return ask.AskYear(caption, prompt, rok);
}

// A column read as its field's type keeps it (a null stays null).
QVariant ColumnValue(const db::Statement& st, int column, db::FieldType type)
{
    if (st.isNull(column))
        return {};
    switch (type) {
        case db::FieldType::Date:
            return st.date(column);
        case db::FieldType::Time:
            return st.time(column);
        case db::FieldType::Timestamp:
            return st.timestamp(column);
        case db::FieldType::Bool:
            return st.boolean(column);
        default:
            return st.value(column);
    }
}

// --- reliefs -------------------------------------------------------------------------------------

struct TRelief {
    QString Prac, Typ, Nazev;
    double MesCastka = 0, RocCastka = 0;
    QVariantList Values;  // of the copied columns
};

// The amounts of a relief of the year before under the rules of Rok.
void BringToYear(TRelief& r, int rok)
{
    if (rok == 2008 && r.MesCastka != 0 && r.Typ == u"N"_s)
        r.RocCastka = AnnualTaxCreditAmount(r.Typ, rok);
    if (r.MesCastka != 0)
        r.MesCastka = RoundEx(-2, MonthlyTaxCreditAmount(r.Typ, rok));
    if (r.RocCastka != 0)
        r.RocCastka = RoundEx(-2, AnnualTaxCreditAmount(r.Typ, rok));
}

// Copies into Rok the reliefs of the year before of the employees Of
// selects (over the alias "a"), in the unit under way, with the amounts of
// Rok's rules; a relief whose twin (type and name) the employee has in Rok
// already is left out (Skipped). Answers the employees who got a row.
int CopyReliefs(TdmM& module, db::Database& database, const SqlBuilder& of, int rok, int& skipped)
{
    int employees = 0;
    const QString opNezdC = database.requireTable(module.taZa2OpNezdC.TableName());
    const QStringList fixed = {u"Klic"_s, u"Rok"_s, u"Zmeneno"_s, u"UID"_s, u"MesCastka"_s, u"RocCastka"_s};
    QStringList copied;
    std::vector<db::FieldType> copiedTypes;
    for (const db::FieldDef& f : database.tableDef(opNezdC).fields)
        if (!fixed.contains(f.name, Qt::CaseInsensitive)) {
            copied << f.name;
            copiedTypes.push_back(f.type);
        }
    {
        // The reliefs of the year before, and whether the employee has the
        // twin in the year already.
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"MesCastka"_s).raw(u", "_s).ident(u"RocCastka"_s);
        for (const QString& f : copied)
            q.raw(u", a."_s).ident(f);
        q.raw(u", (select count(*) from "_s).ident(opNezdC).raw(u" b where b."_s).ident(u"Prac"_s);
        q.raw(u" = a."_s).ident(u"Prac"_s).raw(u" and b."_s).ident(u"Rok"_s).raw(u" = "_s).value(rok);
        q.raw(u" and coalesce(b."_s).ident(u"Typ"_s).raw(u", '') = coalesce(a."_s).ident(u"Typ"_s);
        q.raw(u", '') and coalesce(b."_s).ident(u"Nazev"_s).raw(u", '') = coalesce(a."_s).ident(u"Nazev"_s);
        q.raw(u", '')) from "_s).ident(opNezdC).raw(u" a where a."_s).ident(u"Rok"_s).raw(u" = "_s).value(rok - 1);
        q.raw(u" and "_s).append(of).raw(u" order by a."_s).ident(u"Prac"_s);
        q.raw(u", a."_s).ident(u"Klic"_s);
        std::vector<TRelief> reliefs;
        {
            const int prac = static_cast<int>(copied.indexOf(u"Prac"_s));
            const int typ = static_cast<int>(copied.indexOf(u"Typ"_s));
            const int nazev = static_cast<int>(copied.indexOf(u"Nazev"_s));
            const int twins = 2 + static_cast<int>(copied.size());
            db::Statement st = database.prepare(q);
            while (st.next()) {
                if (st.int64(twins) > 0) {
                    ++skipped;
                    continue;
                }
                TRelief r;
                r.MesCastka = st.real(0);
                r.RocCastka = st.real(1);
                for (int i = 0; i < copied.size(); ++i)
                    r.Values << ColumnValue(st, 2 + i, copiedTypes.at(i));
                r.Prac = r.Values.value(prac).toString();
                r.Typ = r.Values.value(typ).toString().trimmed();
                r.Nazev = r.Values.value(nazev).toString();
                reliefs.push_back(std::move(r));
            }
        }
        if (!reliefs.empty()) {
            int klic = data::dmLsys->KeyGenBlock(module.taZa2OpNezdC.TableName(), static_cast<int>(reliefs.size()));
            const QDateTime now = QDateTime::currentDateTime();
            const int uid = data::CurrentUserId();
            QString lastPrac;
            bool first = true;
            for (TRelief& r : reliefs) {
                BringToYear(r, rok);
                QStringList fields = copied;
                QVariantList values = r.Values;
                fields << u"Klic"_s << u"Rok"_s << u"MesCastka"_s << u"RocCastka"_s << u"Zmeneno"_s << u"UID"_s;
                values << klic++ << rok << r.MesCastka << r.RocCastka << now << uid;
                database.exec(SqlBuilder::insert(opNezdC, fields, values));
                if (first || r.Prac != lastPrac)
                    ++employees;
                first = false;
                lastPrac = r.Prac;
            }
        }
    }
    return employees;
}

// The texts of a command that makes the rows of a new year.
struct TNewYearTexts {
    QString YearCaption, YearPrompt, Question, MarkedQuestion, AllQuestion;
};

// The frame of a command that makes the rows of a new year: the employee
// being edited and the right refuse it; the year asked, the question with
// the year and the year before, the marks of the table cleared, the
// question over the employees, and no other station holding one of them.
// False (Refusal set when refused) when the command ends there.
bool StartNewYearCommand(TEmployeeRun& run, TMBulkResult& result, TMBulkAsk& ask, const TNewYearTexts& texts,
                         TFTable& marked, int& rok)
{
    if ((result.Refusal = run.Begin()))
        return false;
    if ((result.Refusal = AppendRightMissing(data::EntityPersonalistika)))
        return false;
    if (!AskYear(ask, texts.YearCaption, texts.YearPrompt, rok))
        return false;
    if (!Ask(kZamestnanci, texts.Question.arg(rok).arg(rok - 1)))
        return false;
    marked.MarkedRows().UnmarkAll();
    if (!run.AskForSet(texts.MarkedQuestion, texts.AllQuestion))
        return false;
    result.Refusal = run.HeldEmployees();
    return !result.Refusal;
}

}  // namespace bulk

using namespace bulk;

// --- the new leave year ----------------------------------------------------------------------------

TMBulkResult CreateLeaveYearForEmployees(TdmM& module, TMBulkAsk& ask)
{
    TMBulkResult result;
    TEmployeeRun run(module);
    int rok = 0;
    if (!StartNewYearCommand(run, result, ask,
                             {kDovolena, u"Zadejte rok vytvoření dovolené"_s,
                              u"Funkce vytvoří novou dovolenou pro rok %1 s nárokem, který měl "
                              u"pracovník v roce %2. Chcete pokračovat?"_s,
                              u"Chcete doplnit označeným pracovníkům (%1) novou dovolenou?"_s,
                              u"Chcete doplnit pracovníkům (%1) novou dovolenou?"_s},
                             module.taZa2Dovol, rok))
        return result;
    db::Database& database = run.Database();
    QSet<QString> made;
    {
        TWaitCursorScope wait;
        auto tx = database.begin();
        const QString dovol = database.requireTable(module.taZa2Dovol.TableName());
        // The employees who get a row, read in the unit that makes them.
        SqlBuilder who;
        who.raw(u"select p."_s).ident(u"Prac"_s).raw(u" from "_s).ident(dovol).raw(u" p where p."_s).ident(u"Rok"_s);
        who.raw(u" = "_s).value(rok - 1).raw(u" and "_s).append(run.PracIn(u"p"_s));
        who.raw(u" and not exists (select 1 from "_s).ident(dovol).raw(u" c where c."_s).ident(u"Prac"_s);
        who.raw(u" = p."_s).ident(u"Prac"_s).raw(u" and c."_s).ident(u"Rok"_s).raw(u" = "_s).value(rok).raw(u")"_s);
        for (db::Statement st = database.prepare(who); st.next();)
            made.insert(st.text(0));
        result.Count = InsertLeaveYear(module, database, run.PracIn(u"p"_s), rok);
        RefreshShownAfterCommit(database, module.taZa2Dovol);
        tx.commit();
    }
    // The new rows stay marked in the employee's leave.
    MarkLeaveRows(module.taZa2Dovol, made, rok);
    MsgBoxInfo({}, u"Bylo vytvořeno %1 záznamů dovolené"_s.arg(result.Count));
    return result;
}

bool CreateLeaveYear(TdmM& module, const QString& prac, int rok)
{
    db::Database& database = module.SharedDb();
    if (DovolenaExists(database, prac, rok))
        return true;
    SqlBuilder of;
    of.raw(u"p."_s).ident(u"Prac"_s).raw(u" = "_s).value(prac);
    auto tx = database.begin();
    InsertLeaveYear(module, database, of, rok);
    RefreshShownAfterCommit(database, module.taZa2Dovol);
    tx.commit();
    return false;
}

int CreateLeaveYearForActive(TdmM& module, int rok)
{
    db::Database& database = module.SharedDb();
    auto tx = database.begin();
    const int made = InsertLeaveYear(module, database, ActiveEmployeesCondition(module, database, u"p"_s), rok);
    RefreshShownAfterCommit(database, module.taZa2Dovol);
    tx.commit();
    return made;
}

// --- the leave carried over ------------------------------------------------------------------------

TMBulkResult UpdateCarriedLeaveForEmployees(TdmM& module, TMBulkAsk& ask)
{
    TMBulkResult result;
    TEmployeeRun run(module);
    if ((result.Refusal = run.Begin()))
        return result;
    if ((result.Refusal = EditRightMissing(data::EntityPersonalistika)))
        return result;
    MsgBoxInfo({},
               u"Funkce naplní v zadaném roce údaj Počet nevyčerpaných dnů z minulého roku podle zůstatku "
               u"dovolené v předešlém roce."_s);
    int rok = 0;
    if (!AskYear(ask, kDovolena, u"Zadejte rok dovolené, ve kterém se má aktualizovat údaj dovolená z minulého roku."_s,
                 rok))
        return result;
    module.taZa2Dovol.MarkedRows().UnmarkAll();
    if (!run.AskForSet(u"Chcete aktualizovat označeným pracovníkům (%1) zůstatek dovolené z minulého roku?"_s,
                       u"Chcete aktualizovat pracovníkům (%1) zůstatek dovolené z minulého roku?"_s))
        return result;
    db::Database& database = run.Database();
    std::vector<TCarried> changed;
    for (const TCarried& row : ReadCarried(module, database, run.PracIn(u"c"_s), rok))
        if (TakesBalance(database, row))
            changed.push_back(row);
    if (changed.empty()) {
        MsgBoxInfo({}, u"Bylo aktualizováno %1 záznamů dovolené"_s.arg(0));
        return result;
    }
    // The rows to change, as the leave table keys them.
    SqlBuilder rows;
    {
        QVariantList pracs;
        for (const TCarried& row : changed)
            pracs << row.Prac;
        rows.ident(u"Rok"_s).raw(u" = "_s).value(rok).raw(u" and "_s).ident(u"Prac"_s).raw(u" in ("_s);
        rows.valueList(pracs).raw(u")"_s);
    }
    const QString dovol = database.requireTable(module.taZa2Dovol.TableName());
    if ((result.Refusal = HeldByOther(database, module.taZa2Dovol.RecordLocks(), dovol, rows)))
        return result;
    {
        TWaitCursorScope wait;
        auto tx = database.begin();
        WriteCarried(module, database, rok, changed);
        RefreshShownAfterCommit(database, module.taZa2Dovol);
        tx.commit();
    }
    result.Count = static_cast<int>(changed.size());
    QSet<QString> pracs;
    for (const TCarried& row : changed)
        pracs.insert(row.Prac);
    MarkLeaveRows(module.taZa2Dovol, pracs, rok);
    MsgBoxInfo({}, u"Bylo aktualizováno %1 záznamů dovolené"_s.arg(result.Count));
    return result;
}

bool UpdateCarriedLeave(TdmM& module, const QString& prac, int rok)
{
    db::Database& database = module.SharedDb();
    SqlBuilder of;
    of.raw(u"c."_s).ident(u"Prac"_s).raw(u" = "_s).value(prac);
    const std::vector<TCarried> rows = ReadCarried(module, database, of, rok);
    if (rows.empty() || !TakesBalance(database, rows.front()))
        return false;
    auto tx = database.begin();
    WriteCarried(module, database, rok, rows);
    RefreshShownAfterCommit(database, module.taZa2Dovol);
    tx.commit();
    return true;
}

// --- the new year of reliefs -------------------------------------------------------------------------

TMBulkResult CreateNonTaxableYearForEmployees(TdmM& module, TMBulkAsk& ask)
{
    TMBulkResult result;
    TEmployeeRun run(module);
    int rok = 0;
    if (!StartNewYearCommand(
            run, result, ask,
            {kZamestnanci, u"Zadejte rok vytvoření opakovaných nezdanitelných částek"_s,
             u"Funkce vytvoří nové nezdanitelné částky pro rok %1 podle nezdanitelných částek použitých v roce %2. "
             u"Pokud již v roce %1 máte nějaké nezdanitelné částky, nově vytvořené záznamy se připojí k těmto "
             u"položkám. Chcete pokračovat?"_s,
             u"Chcete doplnit označeným pracovníkům (%1) nové nezdanitelné částky?"_s,
             u"Chcete doplnit pracovníkům (%1) nové nezdanitelné částky?"_s},
            module.taZa2OpNezdC, rok))
        return result;

    db::Database& database = run.Database();
    {
        TWaitCursorScope wait;
        auto tx = database.begin();
        result.Count = CopyReliefs(module, database, run.PracIn(u"a"_s), rok, result.Skipped);
        RefreshShownAfterCommit(database, module.taZa2OpNezdC);
        tx.commit();
    }
    QString text = u"Bylo vytvořeno %1 záznamů opakovaných nezdanitelných částek"_s.arg(result.Count);
    if (result.Skipped > 0)
        text += u"\nNezkopírováno %1 položek, které již pracovníci v roce %2 mají."_s.arg(result.Skipped).arg(rok);
    MsgBoxInfo({}, text);
    return result;
}

bool CopyNonTaxableYear(TdmM& module, const QString& prac, int rok)
{
    db::Database& database = module.SharedDb();
    SqlBuilder of;
    of.raw(u"a."_s).ident(u"Prac"_s).raw(u" = "_s).value(prac);
    int skipped = 0;
    auto tx = database.begin();
    const bool copied = CopyReliefs(module, database, of, rok, skipped) > 0;
    RefreshShownAfterCommit(database, module.taZa2OpNezdC);
    tx.commit();
    return copied;
}

int CopyNonTaxableYearForActive(TdmM& module, int rok)
{
    db::Database& database = module.SharedDb();
    int skipped = 0;
    auto tx = database.begin();
    const int employees =
        CopyReliefs(module, database, ActiveEmployeesCondition(module, database, u"a"_s), rok, skipped);
    RefreshShownAfterCommit(database, module.taZa2OpNezdC);
    tx.commit();
    return employees;
}

// --- clearing fields -----------------------------------------------------------------------------------

TMBulkResult ClearFieldsOfEmployees(TdmM& module, const QStringList& fields, const QString& question)
{
    TMBulkResult result;
    TEmployeeRun run(module);
    if ((result.Refusal = run.Begin()))
        return result;
    if ((result.Refusal = EditRightMissing(data::EntityPersonalistika)))
        return result;
    if (run.Filtered())
        MsgBoxInfo({},
                   u"Smazaní záznamu se provede nad vybraným filtrem. \nPokud budete chtít provést funkci nad "
                   u"všemi záznamy, zrušte nejprve filtr."_s);
    if (!Ask(kZamestnanci, QString(question).replace(u"%d"_s, QString::number(run.Count()))))
        return result;
    if ((result.Refusal = run.HeldEmployees()))
        return result;
    db::Database& database = run.Database();
    const db::TableDef def = database.tableDef(run.Table());
    QStringList cleared;
    QVariantList values;
    for (const QString& name : fields) {
        const db::FieldDef* f = def.field(name);
        if (!f)
            continue;
        switch (f->type) {
            case db::FieldType::String:
                cleared << f->name;
                values << QString();
                break;
            case db::FieldType::Float:
            case db::FieldType::Money:
                cleared << f->name;
                values << 0.0;
                break;
            case db::FieldType::Date:
            case db::FieldType::Time:
            case db::FieldType::Timestamp:
                cleared << f->name;
                values << QVariant();
                break;
            default:
                break;
        }
    }
    cleared << u"Zmeneno"_s << u"UID"_s;
    values << QDateTime::currentDateTime() << data::CurrentUserId();
    {
        TWaitCursorScope wait;
        auto tx = database.begin();
        result.Count =
            static_cast<int>(database.exec(SqlBuilder::update(run.Table(), cleared, values, run.Condition())));
        RefreshShownAfterCommit(database, module.taZamest);
        tx.commit();
    }
    MsgBoxInfo({}, u"Bylo provedeno smazání hodnot v údajích ve %1 záznamech"_s.arg(result.Count));
    return result;
}

TMBulkResult ClearHealthReportFields(TdmM& module)
{
    return ClearFieldsOfEmployees(module, {u"ZPKodZmeny"_s, u"ZPDatumZmeny"_s},
                                  u"Chcete smazat u pracovníků (%d) hodnoty, které vstupují do Hromadného oznámení "
                                  u"zaměstnavatele pro zdravotní pojišťovnu?"_s);
}

TMBulkResult ClearTaxSettlementFields(TdmM& module)
{
    if (IsBeingEdited(module.taZamest))
        return {0, 0, UnsavedRefusal(module.taZamest)};
    if (!Ask(kZamestnanci,
             u"Funkce smaže u pracovníků hodnoty odvedené daně a základu odvedené daně, které vstupují "
             u"do ročního zúčtování daně. Toto proveďte až po ročním zúčtování daně.\nChcete "
             u"pokračovat?"_s))
        return {};
    return ClearFieldsOfEmployees(module, {u"ZakladDane"_s, u"OdvedUhrn"_s},
                                  u"Chcete smazat u pracovníků (%d) hodnoty odvedené daně a základu odvedené daně, "
                                  u"které vstupují do ročního zúčtování daně."_s);
}

// --- the wage lock by date ---------------------------------------------------------------------------

namespace bulk {

TMBulkResult SetWagesLockedByDate(TdmM& module, TMBulkAsk& ask, TWageLockCaller caller, bool lock)
{
    TMBulkResult result;
    result.Refusal = caller == TWageLockCaller::MainMenu ? RunRightMissing(data::EntityUzavreniMezd)
                                                         : EditRightMissing(data::EntityMesicniMzdy);
    if (result.Refusal)
        return result;
    TFTable& mzdy = module.taMzdy;
    if (IsBeingEdited(mzdy))
        return {0, 0, UnsavedRefusal(mzdy)};
    const QString section = u"AskDateLock"_s;
    const QString key = u"Datum"_s;
    TExIniFile ini(data::ReportsIniFileName());
    QDate datum = ini.ReadDate(section, key, QDate::currentDate());
    const bool ok = ask.AskDate(kMesicniMzdy,
                                lock ? u"Zadejte datum do kterého chcete zamknout měsíční mzdy"_s
                                     : u"Zadejte datum od kterého chcete odemknout měsíční mzdy"_s,
                                datum);
    if (!ok || !datum.isValid()) {
        if (datum.isValid())
            ini.WriteDate(section, key, datum);
        return result;
    }
    ini.WriteDate(section, key, datum);
    db::Database& database = module.SharedDb();
    const QString wages = database.requireTable(mzdy.TableName());
    SqlBuilder range;
    range.ident(u"MzOb"_s).raw(lock ? u" <= "_s : u" >= "_s).value(datum);
    if ((result.Refusal = HeldByOther(database, mzdy.RecordLocks(), wages, range)))
        return result;
    {
        TWaitCursorScope wait;
        auto tx = database.begin();
        result.Count = static_cast<int>(database.exec(SqlBuilder::update(wages, {u"Ukonceno"_s}, {lock}, range)));
        RefreshShownAfterCommit(database, mzdy);
        tx.commit();
    }
    MsgBoxInfo(kMesicniMzdy, lock ? u"Měsíční mzdy byly zamknuty"_s : u"Měsíční mzdy byly odemknuty"_s);
    return result;
}

}  // namespace bulk

TMBulkResult LockWagesUpTo(TdmM& module, TMBulkAsk& ask, TWageLockCaller caller)
{
    return SetWagesLockedByDate(module, ask, caller, true);
}

TMBulkResult UnlockWagesFrom(TdmM& module, TMBulkAsk& ask, TWageLockCaller caller)
{
    return SetWagesLockedByDate(module, ask, caller, false);
}

}  // namespace pelorn::payroll
