/*
 * Builds a work table that copies the chart of accounts and puts journal sums for a period in
 * place of its stored balances and turnovers. A Preparation object carries one run: it sums the
 * journal by SQL, or by a cursor when the filter cannot be said in SQL, into an Accumulator that
 * adds analytic accounts to their synthetic rows. It then reads the chart row by row, has
 * CalcUcRozvrhRow derive the calculated values and inserts the result in one transaction. Amounts
 * stay whole hundredths in integers until they are stored. Both summing paths must classify and
 * round a line alike.
 */
#include "ledger/data/DataModLRozvrh.h"

#include "foundation/FRounding.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"

#include <QHash>

#include <cmath>

namespace pelorn::ledger {

namespace {

const QString kJournal = QStringLiteral("Cdenik.DB");
const QString kChart = QStringLiteral("Lrozvrh.DB");

// The calculated columns with their stored types.
struct CalcColumn {
    const char* name;
    db::FieldType type;
    int size;
};
// The order is binding: the table definition, the insert's column list and UcRozvrhCalcFieldNames
// walk this array, but Run binds the values by hand in the same sequence. A column added or moved
// here needs its bind moved as well, or values land in the wrong columns.
const CalcColumn kCalcColumns[] = {
    {"CaZustatek", db::FieldType::Float, 1},  {"CaZustatekMD", db::FieldType::Float, 1},
    {"CaZustatekD", db::FieldType::Float, 1}, {"CaSign", db::FieldType::Int32, 1},
    {"CaTrida", db::FieldType::String, 1},    {"CaPrevStr", db::FieldType::String, 1},
    {"CaTyp", db::FieldType::String, 1},      {"CaPS", db::FieldType::Float, 1},
    {"CaObrat", db::FieldType::Float, 1},     {"CaNazevTypu", db::FieldType::String, 30},
    {"CaLzeUctovat", db::FieldType::Bool, 1},
};

// An amount in hundredths as the stored value: exact to the hundredth and
// rounded once by the program's rounding.
double Amount(std::int64_t hundredths) { return RoundEx(-2, double(hundredths) / 100.0); }

// A journal amount in whole hundredths, as HundredthsSql makes it.
std::int64_t Hundredths(double value) { return std::llround(value * 100.0); }

// The account's key in the chart: trailing blanks do not count.
QString AccountKey(const QString& ucet)
{
    // Blanks at the end are cut and those at the front stay, so "321 " and "321" meet in one key
    // while " 321" remains another.
    QString key = ucet;
    while (!key.isEmpty() && key.back().isSpace())
        key.chop(1);
    return key;
}

// The synthetic account of an account with an analytic part (characters 4
// to 6 not blank), else an empty text.
QString SyntheticOf(const QString& key)
{
    // "321100" gives "321", while "321" itself gives an empty text, which keeps RolledUp from
    // adding a synthetic account to itself.
    if (key.size() <= 3 || key.mid(3).trimmed().isEmpty())
        return {};
    return key.left(3);
}

// Sums per account key and side, rolled up to synthetic rows at the end.
class Accumulator {
public:
    void Add(const QString& ucet, bool debit, bool opening, std::int64_t hundredths)
    {
        const QString key = AccountKey(ucet);
        // A side without an account adds nothing. SumByCursor relies on this, as it hands over
        // both sides of a line unchecked.
        if (key.isEmpty())
            return;
        TUcRozvrhAmounts& a = m_rows[key];
        if (debit)
            (opening ? a.PSMD : a.ObratMD) += hundredths;
        else
            (opening ? a.PSD : a.ObratD) += hundredths;
    }
    // Every account's amounts also on its synthetic row.
    QHash<QString, TUcRozvrhAmounts> RolledUp() const
    {
        // The loop reads m_rows and writes to a copy, so inserting a synthetic row cannot disturb
        // the iteration. With 500 posted straight to "321", 200 to "321100" and 300 to "321200",
        // the row "321" ends at 1000.
        QHash<QString, TUcRozvrhAmounts> result = m_rows;
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            const QString syn = SyntheticOf(it.key());
            if (syn.isEmpty())
                continue;
            // The row starts from zeros when nothing was posted to the synthetic account directly.
            // The roll-up follows the accounts found in the journal, so an analytic account absent
            // from the chart still counts in its synthetic row.
            TUcRozvrhAmounts& s = result[syn];
            s.PSMD += it->PSMD;
            s.PSD += it->PSD;
            s.ObratMD += it->ObratMD;
            s.ObratD += it->ObratD;
        }
        return result;
    }

private:
    QHash<QString, TUcRozvrhAmounts> m_rows;
};

// The journal line's amount in whole hundredths as SQL: the amount times 100
// rounded half away from zero, the same integer on both engines (SQLite's
// round() rounds halves away from zero; PostgreSQL's round() of a double
// rounds them to even, so it is spelled out there).
QString HundredthsSql(const db::Database& company, const QString& column)
{
    // For -0.125 the server form computes trunc(-12.5 - 0.5) = -13, which is also what Hundredths
    // gets from llround. The forms must stay in step, because the same line may be rounded here or
    // in SumByCursor depending on the filter.
    if (company.isServer())
        return QStringLiteral("cast(trunc(%1 * 100 + sign(%1) * 0.5) as bigint)").arg(column);
    return QStringLiteral("cast(round(%1 * 100) as integer)").arg(column);
}

// One run of the preparation. It keeps references to the caller's databases, parameters and
// callback, so these must outlive it. The sums are not reset between runs, so an object serves for
// a single Run.
class Preparation {
public:
    Preparation(db::Database& company, db::Database& work, const TPrepareUcRozvrhParams& params,
                const TPrepareUcRozvrhProgress& progress)
        : m_company(company), m_work(work), m_params(params), m_progress(progress)
    {
    }

    QString Run();

private:
    // A missing callback counts as consent to go on.
    bool Step(int step, int total) { return !m_progress || m_progress(step, total); }
    // The journal filter as bound SQL; false when it cannot be said in SQL.
    bool FilterSql(db::SqlBuilder& sql);
    // The opening-balance condition over the journal (bound values).
    db::SqlBuilder OpeningSql() const;
    // The lines not after the period (opening lines always count).
    db::SqlBuilder NotLaterSql() const;
    void SumBySql(const db::SqlBuilder& filter);
    void SumByCursor();
    QString CreateWorkTable(const db::TableDef& chartDef);

    db::Database& m_company;
    db::Database& m_work;
    const TPrepareUcRozvrhParams& m_params;
    const TPrepareUcRozvrhProgress& m_progress;
    // Stays empty with UseCurrentValues, where Run takes the amounts from the chart row itself.
    Accumulator m_sums;
    // The journal's stored name, set at the start of Run and needed by SumBySql.
    QString m_journal;
};

// The conditions are joined by "or": a line of the opening-balance kind is an opening line
// whatever its date. SumByCursor spells out the same rule in C++, so a change belongs in both
// places.
db::SqlBuilder Preparation::OpeningSql() const
{
    db::SqlBuilder q;
    QString glue;
    if (!m_params.DruhPS.isEmpty()) {
        q.ident(QStringLiteral("Druh")).raw(QStringLiteral(" = ")).value(m_params.DruhPS);
        glue = QStringLiteral(" or ");
    }
    if (m_params.DatumOd.isValid()) {
        // An undated line counts as dated day 0, before every start.
        q.raw(glue).raw(QStringLiteral("(")).ident(QStringLiteral("KdyUcPripad")).raw(QStringLiteral(" is null or "));
        q.ident(QStringLiteral("KdyUcPripad"))
            .raw(QStringLiteral(" < "))
            .value(m_params.DatumOd)
            .raw(QStringLiteral(")"));
    }
    // With neither a kind nor a start date no line is an opening one. A condition that is false
    // for every row keeps the "case when" and the brackets around it valid SQL.
    if (q.isEmpty())
        q.raw(QStringLiteral("1 = 0"));
    return q;
}

db::SqlBuilder Preparation::NotLaterSql() const
{
    db::SqlBuilder q;
    // An empty builder stands for no upper bound.
    if (!m_params.DatumDo.isValid())
        return q;
    // Undated lines need their own test, since a comparison with null would drop them. For a
    // period from day 10 to day 20, an ordinary line of day 9 is an opening line, one of day 15 a
    // turnover, and one of day 21 is left out.
    q.raw(QStringLiteral("(")).append(OpeningSql()).raw(QStringLiteral(") or "));
    q.ident(QStringLiteral("KdyUcPripad")).raw(QStringLiteral(" is null or "));
    q.ident(QStringLiteral("KdyUcPripad")).raw(QStringLiteral(" <= ")).value(m_params.DatumDo);
    return q;
}

// Without a filter the answer is true and sql stays as it came. On false sql is untouched too, and
// Run turns to SumByCursor.
bool Preparation::FilterSql(db::SqlBuilder& sql)
{
    if (m_params.JournalFilter.trimmed().isEmpty())
        return true;
    std::unique_ptr<dataset::FilterExpr> expr = dataset::FilterExpr::Parse(m_params.JournalFilter);
    // This table is not opened; it supplies field definitions for looking up names. The lambdas
    // below refer to it, so it must live until ToSql has finished.
    dataset::TTable fields(&m_company);
    fields.SetTableName(kJournal);
    fields.CreateFields();
    dataset::FilterSqlContext ctx;
    ctx.field = [&fields](const QString& name) -> const dataset::TField* { return fields.FindField(name); };
    ctx.column = [](const dataset::TField* f) { return db::quoteIdentifier(f->FieldName()); };
    ctx.toStorage = [](const dataset::TField* f, const QVariant& v) { return dataset::StorageValue(f, v); };
    ctx.caseInsensitiveCollation = QLatin1String(db::kCollationCzechCI);
    ctx.caseSensitiveCollation = QLatin1String(db::kCollationCzech);
    QString text;
    QVariantList values;
    if (!expr->ToSql(ctx, 0, text, values))
        return false;
    // The expression tree's SQL holds a "?" for every literal (the field
    // names are the journal's own): each becomes a bound value in order.
    db::SqlBuilder bound;
    // Splitting yields one part more than there are marks: "A = ? and B > ?" becomes "A = ", " and
    // B > " and an empty end, so the last part takes no value.
    const QStringList parts = text.split(u'?');
    for (int i = 0; i < parts.size(); ++i) {
        bound.raw(parts.at(i));
        if (i + 1 < parts.size())
            bound.value(values.value(i));
    }
    sql = bound;
    return true;
}

// One grouped query runs for the debit accounts and one for the credit accounts, as a journal line
// can name an account on either side. A result row brings an opening sum and a turnover sum, and
// Add merges groups whose accounts differ just in trailing blanks.
void Preparation::SumBySql(const db::SqlBuilder& filter)
{
    const QString amount = HundredthsSql(m_company, db::quoteIdentifier(QStringLiteral("Celkem")));
    for (bool debit : {true, false}) {
        const QString side = debit ? QStringLiteral("UcetMD") : QStringLiteral("UcetD");
        db::SqlBuilder q;
        q.raw(QStringLiteral("select ")).ident(side);
        // The condition is built in anew for both sums, because it brings its bound values along
        // and these have to follow the order of the marks in the text.
        q.raw(QStringLiteral(", cast(sum(case when ")).append(OpeningSql());
        q.raw(QStringLiteral(" then ") + amount + QStringLiteral(" else 0 end) as bigint)"));
        q.raw(QStringLiteral(", cast(sum(case when ")).append(OpeningSql());
        q.raw(QStringLiteral(" then 0 else ") + amount + QStringLiteral(" end) as bigint)"));
        q.raw(QStringLiteral(" from ")).ident(m_journal);
        db::SqlBuilder where = db::SqlBuilder::combine(NotLaterSql(), QStringLiteral("and"), filter);
        where = db::SqlBuilder::combine(where, QStringLiteral("and"),
                                        db::SqlBuilder().ident(side).raw(QStringLiteral(" is not null")));
        q.where(where);
        q.raw(QStringLiteral(" group by ")).ident(side);
        db::Statement st = m_company.prepare(q);
        while (st.next()) {
            const QString ucet = st.text(0);
            m_sums.Add(ucet, debit, true, st.int64(1));
            m_sums.Add(ucet, debit, false, st.int64(2));
        }
    }
}

void Preparation::SumByCursor()
{
    // A filter SQL cannot say: every line is read and judged by the dataset.
    dataset::TTable t(&m_company);
    t.SetTableName(kJournal);
    t.SetFilter(m_params.JournalFilter);
    t.SetFiltered(true);
    t.Open();
    dataset::TField* md = t.FieldByName(QStringLiteral("UcetMD"));
    dataset::TField* d = t.FieldByName(QStringLiteral("UcetD"));
    dataset::TField* druh = t.FieldByName(QStringLiteral("Druh"));
    dataset::TField* datum = t.FieldByName(QStringLiteral("KdyUcPripad"));
    dataset::TField* celkem = t.FieldByName(QStringLiteral("Celkem"));
    for (t.First(); !t.Eof(); t.Next()) {
        const QDate date = datum->AsDate();
        // The counterpart of OpeningSql. An undated line is an opening line once there is a start
        // date; without one, and unless its kind says otherwise, it is a turnover.
        const bool opening = (!m_params.DruhPS.isEmpty() && druh->AsString() == m_params.DruhPS) ||
                             (m_params.DatumOd.isValid() && (!date.isValid() || date < m_params.DatumOd));
        if (!opening && m_params.DatumDo.isValid() && date.isValid() && date > m_params.DatumDo)
            continue;
        // Rounded line by line before adding, as in the SQL: two lines of 0.125 give 13 + 13 = 26
        // hundredths, not 25.
        const std::int64_t h = Hundredths(celkem->AsFloat());
        m_sums.Add(md->AsString(), true, opening, h);
        m_sums.Add(d->AsString(), false, opening, h);
    }
    t.Close();
}

// Takes the first free name, WROZVRH, then WROZVRH1, WROZVRH2 and so on, so existing account-state
// tables are left alone. The calculated columns are appended after the chart's fields, which keeps
// the chart's field indexes valid for the new table.
QString Preparation::CreateWorkTable(const db::TableDef& chartDef)
{
    QString name = QLatin1String(kUcRozvrhWorkTable);
    for (int n = 1; m_work.tableExists(name); ++n)
        name = QLatin1String(kUcRozvrhWorkTable) + QString::number(n);
    db::TableDef def = chartDef;
    def.name = name + QStringLiteral(".DB");
    def.checks.clear();
    for (const CalcColumn& c : kCalcColumns)
        def.fields.push_back(db::FieldDef{QLatin1String(c.name), c.type, c.size});
    m_work.createTable(def);
    return name;
}

QString Preparation::Run()
{
    m_journal = m_company.requireTable(kJournal);
    const QString chart = m_company.requireTable(kChart);
    const db::TableDef chartDef = m_company.tableDef(chart);
    const int total = 3;
    // No work table exists yet, so a stop here or at the next step has nothing to clean up.
    if (!Step(0, total))
        return {};
    if (!m_params.UseCurrentValues) {
        db::SqlBuilder filter;
        if (FilterSql(filter))
            SumBySql(filter);
        else
            SumByCursor();
    }
    if (!Step(1, total))
        return {};

    // The chart, row by row, with its amounts and calculated values.
    QStringList fields;
    for (const db::FieldDef& f : chartDef.fields)
        fields << f.name;
    // The select lists the fields in the definition's order, so these indexes address the row
    // being read from 0 and, with 1 added, the parameters of the insert.
    const int iUcet = chartDef.fieldIndex(QStringLiteral("Ucet"));
    const int iTyp = chartDef.fieldIndex(QStringLiteral("TypUctu"));
    const int iPocetAU = chartDef.fieldIndex(QStringLiteral("PocetAU"));
    const int amountColumns[4] = {
        chartDef.fieldIndex(QStringLiteral("PSMD")), chartDef.fieldIndex(QStringLiteral("PSD")),
        chartDef.fieldIndex(QStringLiteral("ObratMD")), chartDef.fieldIndex(QStringLiteral("ObratD"))};
    const QHash<QString, TUcRozvrhAmounts> sums = m_sums.RolledUp();

    const QString name = CreateWorkTable(chartDef);
    QStringList columns = fields;
    for (const CalcColumn& c : kCalcColumns)
        columns << QLatin1String(c.name);
    db::SqlBuilder insert;
    insert.raw(QStringLiteral("insert into ")).ident(name).raw(QStringLiteral(" (")).identList(columns);
    insert.raw(QStringLiteral(") values (")).raw(QStringList(columns.size(), QStringLiteral("?")).join(u", "));
    insert.raw(QStringLiteral(")"));
    try {
        // The table was created before this transaction began, so a stop has to drop it in
        // addition to rolling back the rows.
        auto tx = m_work.begin();
        db::Statement out = m_work.prepare(insert.sql());
        db::SqlBuilder select;
        select.raw(QStringLiteral("select ")).identList(fields).raw(QStringLiteral(" from ")).ident(chart);
        select.raw(QStringLiteral(" order by ")).ident(QStringLiteral("Ucet"));
        db::Statement in = m_company.prepare(select);
        while (in.next()) {
            const QString ucet = in.text(iUcet);
            TUcRozvrhAmounts a;
            if (m_params.UseCurrentValues) {
                a.PSMD = Hundredths(in.real(amountColumns[0]));
                a.PSD = Hundredths(in.real(amountColumns[1]));
                a.ObratMD = Hundredths(in.real(amountColumns[2]));
                a.ObratD = Hundredths(in.real(amountColumns[3]));
            } else {
                // An account without journal lines gets four zeros, so the chart's stored amounts
                // do not show through.
                a = sums.value(AccountKey(ucet));
            }
            const TUcRozvrhCalc c = CalcUcRozvrhRow(ucet, in.text(iTyp), in.integer(iPocetAU), a);
            // The chart row is bound whole first; the binds after it replace the copied type and
            // amounts, so they must stay behind this loop.
            for (int i = 0; i < fields.size(); ++i)
                out.bind(i + 1, in.value(i));
            out.bind(iTyp + 1, c.TypUctu);
            out.bind(amountColumns[0] + 1, Amount(a.PSMD));
            out.bind(amountColumns[1] + 1, Amount(a.PSD));
            out.bind(amountColumns[2] + 1, Amount(a.ObratMD));
            out.bind(amountColumns[3] + 1, Amount(a.ObratD));
            // From here on the sequence must match kCalcColumns.
            int col = fields.size() + 1;
            out.bind(col++, Amount(c.CaZustatek));
            out.bind(col++, Amount(c.CaZustatekMD));
            out.bind(col++, Amount(c.CaZustatekD));
            out.bind(col++, c.CaSign);
            out.bind(col++, c.CaTrida);
            out.bind(col++, c.CaPrevStr);
            out.bind(col++, c.TypUctu);  // CaTyp: the effective type
            out.bind(col++, Amount(c.CaPS));
            out.bind(col++, Amount(c.CaObrat));
            out.bind(col++, c.CaNazevTypu);
            out.bind(col++, c.CaLzeUctovat);
            out.queue();
        }
        if (!Step(2, total)) {
            tx.rollback();
            m_work.dropTable(name);
            return {};
        }
        tx.commit();
    } catch (...) {
        // The transaction object went out of scope with the try block, so the drop runs outside
        // it. The error then goes on to the caller.
        if (m_work.tableExists(name))
            m_work.dropTable(name);
        throw;
    }
    // The answer is ignored, as the rows are already committed.
    Step(total, total);
    return name;
}

}  // namespace

QStringList UcRozvrhCalcFieldNames()
{
    QStringList names;
    for (const CalcColumn& c : kCalcColumns)
        names << QLatin1String(c.name);
    return names;
}

// Run does not make this test: with UseCurrentValues set it ignores the dates and the filter, so
// the caller has to ask here before setting the flag.
bool CanUseCurrentUcRozvrhValues(const QDate& datumOd, const QDate& datumDo, const QString& journalFilter,
                                 const QDate& sledovaneOd, const QDate& sledovaneDo)
{
    auto same = [](const QDate& a, const QDate& b) { return a.isValid() ? a == b : !b.isValid(); };
    return journalFilter.trimmed().isEmpty() && same(datumOd, sledovaneOd) && same(datumDo, sledovaneDo);
}

// For type "R" with PSMD 10000 and ObratD 15000, the debit side is 10000 and the credit side
// 15000, so the type becomes "P" and the sign -1. CaPS is then -10000, CaObrat 15000 and
// CaZustatek 5000, a credit balance shown as positive.
TUcRozvrhCalc CalcUcRozvrhRow(const QString& ucet, const QString& typUctu, int pocetAU, const TUcRozvrhAmounts& a)
{
    TUcRozvrhCalc c;
    c.CaZustatekMD = a.PSMD + a.ObratMD;
    c.CaZustatekD = a.PSD + a.ObratD;
    c.TypUctu = typUctu;
    // The resolved type depends on the amounts, so the same account may be "A" in one period and
    // "P" in another. Equal sides give "A".
    if (typUctu == QLatin1String("R"))
        c.TypUctu = c.CaZustatekMD >= c.CaZustatekD ? QStringLiteral("A") : QStringLiteral("P");
    c.CaSign = (c.TypUctu == QLatin1String("P") || c.TypUctu == QLatin1String("V")) ? -1 : 1;
    c.CaTrida = ucet.left(1);
    c.CaPrevStr = c.CaZustatekD > c.CaZustatekMD ? QStringLiteral("D") : QStringLiteral("M");
    c.CaPS = (a.PSMD - a.PSD) * c.CaSign;
    c.CaObrat = (a.ObratMD - a.ObratD) * c.CaSign;
    c.CaZustatek = c.CaPS + c.CaObrat;
    if (c.TypUctu == QLatin1String("A"))
        c.CaNazevTypu = QStringLiteral("Aktiva");
    else if (c.TypUctu == QLatin1String("P"))
        c.CaNazevTypu = QStringLiteral("Pasiva");
    else if (c.TypUctu == QLatin1String("N"))
        c.CaNazevTypu = QStringLiteral("Náklady");
    else if (c.TypUctu == QLatin1String("V"))
        c.CaNazevTypu = QStringLiteral("Výnosy");
    c.CaLzeUctovat = pocetAU == 0;
    return c;
}

QString PrepareUcRozvrh(db::Database& company, db::Database& work, const TPrepareUcRozvrhParams& params,
                        const TPrepareUcRozvrhProgress& progress)
{
    Preparation p(company, work, params, progress);
    return p.Run();
}

// The table works on the given database, so it must be closed before that database goes away.
std::unique_ptr<dataset::TTable> OpenUcRozvrhTable(db::Database& work, const QString& tableName)
{
    auto table = std::make_unique<dataset::TTable>(&work);
    table->SetName(QStringLiteral("taUcRozvrh"));
    table->SetTableName(tableName);
    table->Open();
    return table;
}

// The check for a removed file runs when this is called, so callers should ask again before new
// work instead of keeping the reference.
db::Database& LedgerWorkDatabase()
{
    static std::unique_ptr<db::WorkDatabase> work;
    if (!work)
        work = std::make_unique<db::WorkDatabase>();
    else
        work->renewIfRemoved();
    return work->database();
}

}  // namespace pelorn::ledger
