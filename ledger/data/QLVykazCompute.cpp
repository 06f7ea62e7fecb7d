/*
 * Computes one financial statement from the formulas stored in LALGORIT and the amounts of an
 * account-state table. ComputeVykaz reads and parses the rows, turns row references into indexes,
 * orders the rows by dependency and evaluates them in two passes, for Hodnota and then for
 * MinulaHodnota. TStatementValues supplies what the formulas read; it looks into the same row
 * vector the results are written to, which is why the order matters. Record locks are taken once
 * the values are known and held until the function ends, while the values go to an optional copy
 * table and then to the company's table.
 */
#include "ledger/data/QLVykazCompute.h"

#include "data/tables/MakeTables.h"
#include "foundation/FRounding.h"
#include "ledger/data/QLVykazFormula.h"
#include "ledger/data/QLVykazy.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace pelorn::ledger {

namespace {

const QString kAlgoritmy = u"LALGORIT"_s;
// How long a computation waits for another station's store of the statement.
constexpr int kLockWaitMs = 2000;
// The positions are used as numbers further on: 0 to 2 are the key of a row, 6 is the formula, 7
// and 8 are the two values. A field moved or inserted here shifts them.
const QStringList kRowFields = {u"VykazId"_s, u"Radek"_s,  u"Spec"_s,    u"Tisk"_s,         u"Oznaceni"_s,
                                u"Text"_s,    u"Vzorec"_s, u"Hodnota"_s, u"MinulaHodnota"_s};

// One row of the statement as LALGORIT holds it, with its parsed formula.
struct TRow {
    // Kept beside the normalized Spec because the lock keys and the update need the key exactly as
    // the table has it.
    QVariantList Stored;  // the values of kRowFields as read
    int Radek = 0;
    QString Spec;  // trimmed
    TVykazFormula Formula;
    std::vector<int> MainDeps, PreviousDeps;  // indexes of the rows read
    // When false, MinulaHodnota stays as read from the table, and other rows may still read it in
    // the second pass.
    bool ComputesPrevious = false;
    double Hodnota = 0, MinulaHodnota = 0;
};

QString RowLabel(int radek, const QString& spec) { return QString::number(radek) + spec; }

// The four amounts of one account of the account-state table.
struct TAmounts {
    double PSMD = 0, PSD = 0, ObratMD = 0, ObratD = 0;
};

// For the previous period ObratMD and ObratD count as zero, so the balances fall back to PSMD and
// PSD. With PSMD 100, PSD 0, ObratMD 50 and ObratD 30, Zustatek is 120 now and 100 for the
// previous period.
double AmountOf(TVykazAmount amount, const TAmounts& a, bool previous)
{
    const double om = previous ? 0.0 : a.ObratMD;
    const double od = previous ? 0.0 : a.ObratD;
    const double zustatek = a.PSMD + om - a.PSD - od;
    switch (amount) {
        case TVykazAmount::Zustatek:
            return zustatek;
        case TVykazAmount::PS:
            return a.PSMD - a.PSD;
        case TVykazAmount::Obrat:
            return om - od;
        case TVykazAmount::ZustatekMD:
            return a.PSMD + om;
        case TVykazAmount::PSMD:
            return a.PSMD;
        case TVykazAmount::ObratMD:
            return om;
        case TVykazAmount::ZustatekD:
            return a.PSD + od;
        case TVykazAmount::PSD:
            return a.PSD;
        case TVykazAmount::ObratD:
            return od;
        case TVykazAmount::AktivniZust:
            // The sign decides which of the two carries the balance: a zustatek of -40 gives 0
            // here and 40 for PasivniZust.
            return std::max(zustatek, 0.0);
        case TVykazAmount::PasivniZust:
            return std::max(-zustatek, 0.0);
    }
    return 0;
}

// Answers the formulas out of the account map and the rows. It keeps references only, so the three
// containers must outlive it, and a value written into a row is seen by the next RowValue.
class TStatementValues : public TVykazValues {
public:
    TStatementValues(const std::map<QString, TAmounts>& accounts, const std::vector<TRow>& rows,
                     const QHash<QString, std::vector<int>>& refs, bool thousands)
        : m_accounts(accounts), m_rows(rows), m_refs(refs), m_divisor(thousands ? 1000.0 : 1.0)
    {
    }
    // Switches both lookups to the previous period; ComputeVykaz sets it between its two passes.
    bool Previous = false;

    double AccountAmount(TVykazAmount amount, const QString& account, const QString& accountTo) const override
    {
        // An account the state table lacks counts as zero, not as an error.
        if (accountTo.isEmpty()) {
            const auto it = m_accounts.find(account);
            return it == m_accounts.end() ? 0.0 : AmountOf(amount, it->second, Previous) / m_divisor;
        }
        double sum = 0;
        // Keys are compared as text. Only three-character ones are added, so 501100 is passed over
        // and 501..502 sums just 501 and 502. A range with its bounds reversed gives 0.
        for (auto it = m_accounts.lower_bound(account); it != m_accounts.end() && it->first <= accountTo; ++it)
            if (it->first.size() == 3)
                sum += AmountOf(amount, it->second, Previous);
        return sum / m_divisor;
    }

    double RowValue(const TVykazRowRef& row) const override
    {
        double sum = 0;
        // The divisor is not applied again, since computed rows already hold scaled amounts. A
        // label that stands for several rows gives their sum.
        for (int i : m_refs.value(RowLabel(row.Row, row.Spec)))
            sum += Previous ? m_rows[i].MinulaHodnota : m_rows[i].Hodnota;
        return sum;
    }

private:
    const std::map<QString, TAmounts>& m_accounts;
    const std::vector<TRow>& m_rows;
    const QHash<QString, std::vector<int>>& m_refs;
    double m_divisor;
};

// Orders the rows so that every row comes after the rows it reads; false
// with the rows of a circle (the first row repeated at its end).
bool OrderRows(const std::vector<TRow>& rows, bool previous, std::vector<int>& order, QStringList& circle)
{
    // White is not visited yet, Grey is on the current path, Black is finished and already in the
    // order. Meeting a Grey row again closes a circle.
    enum { White, Grey, Black };
    std::vector<int> colour(rows.size(), White);
    std::vector<int> path;
    std::function<bool(int)> visit = [&](int i) {
        colour[i] = Grey;
        path.push_back(i);
        for (int d : previous ? rows[i].PreviousDeps : rows[i].MainDeps) {
            if (colour[d] == Grey) {
                // The path may begin before the circle does. With the path R1, R2, R3 and R3
                // reading R2, the message names R2, R3, R2 and leaves R1 out.
                const auto from = std::find(path.begin(), path.end(), d);
                for (auto it = from; it != path.end(); ++it)
                    circle << u"R"_s + RowLabel(rows[*it].Radek, rows[*it].Spec);
                circle << u"R"_s + RowLabel(rows[d].Radek, rows[d].Spec);
                return false;
            }
            if (colour[d] == White && !visit(d))
                return false;
        }
        path.pop_back();
        colour[i] = Black;
        // Appended only after the rows it reads, so the list is the evaluation order without any
        // reversing.
        order.push_back(i);
        return true;
    };
    for (size_t i = 0; i < rows.size(); ++i)
        if (colour[i] == White && !visit(int(i)))
            return false;
    return true;
}

// A row is rounded before others read it, so totals agree with the rows as shown. In thousands,
// two rows of 1400 become 1 each and the row that adds them gives 2, not the 3 that 2800 would
// round to.
double RoundRow(double value, bool thousands) { return RoundEx(thousands ? 0 : -2, value); }

}  // namespace

// Takes the definitions from the table creators' own LAlgorit.DB, so a copy table follows a change
// made there.
std::vector<db::FieldDef> VykazRowColumns()
{
    std::vector<db::FieldDef> columns;
    for (const db::TableDef& def : tables::TablesL())
        if (def.name.compare(u"LAlgorit.DB"_s, Qt::CaseInsensitive) == 0)
            for (const QString& name : kRowFields)
                columns.push_back(*def.field(name));
    return columns;
}

// Only the beginning of the id counts, after trimming and upper-casing, so " rp1" qualifies. In
// these statements a row without braces has its main formula evaluated a second time for the
// previous period.
bool IsBalanceSheetVykaz(const QString& vykazId)
{
    const QString id = vykazId.trimmed().toUpper();
    return id.startsWith(u"RP"_s) || id.startsWith(u"RZ"_s) || id.startsWith(u"NR"_s);
}

QString VykazLockKey(const QString& vykazId) { return vykazId; }

bool ComputeVykaz(db::Database& company, db::Database& work, const TComputeVykazParams& params,
                  TComputeVykazResult& result)
{
    // Cleared first, so nothing of an earlier call stays in a reused result.
    result = TComputeVykazResult();
    const QString vykazId = params.VykazId;
    const auto fail = [&result](const QString& text) {
        result.Rows.clear();
        result.ErrorText = text;
        return false;
    };

    // The statement's rows, each formula parsed once.
    const QString table = company.findTable(kAlgoritmy);
    if (table.isEmpty())
        return fail(MissingVykazAlgorithmText(vykazId));
    std::vector<TRow> rows;
    {
        db::SqlBuilder select;
        select.raw(u"select "_s).identList(kRowFields).raw(u" from "_s).ident(table);
        select.raw(u" where "_s).ident(u"VykazId"_s).raw(u" = "_s).value(vykazId);
        // This also becomes the order of result.Rows.
        select.raw(u" order by "_s).identList({u"Radek"_s, u"Spec"_s});
        db::Statement st = company.prepare(select);
        while (st.next()) {
            TRow row;
            for (int c = 0; c < kRowFields.size(); ++c)
                row.Stored << st.value(c);
            row.Radek = st.integer(1);
            row.Spec = st.text(2).trimmed().toUpper();
            row.MinulaHodnota = st.real(8);
            TVykazFormulaError error;
            if (!ParseVykazFormula(st.text(6), row.Formula, error))
                return fail(u"Výkaz %1, řádek %2: chyba ve vzorci na pozici %3: %4"_s.arg(
                    vykazId, RowLabel(row.Radek, row.Spec), QString::number(error.Position), error.Text));
            rows.push_back(std::move(row));
        }
    }
    // A table that holds no row of this statement is answered just like a missing table.
    if (rows.empty())
        return fail(MissingVykazAlgorithmText(vykazId));

    // Row references: "R12" reads every row of line 12, "R12B" one row.
    QHash<QString, std::vector<int>> refs;
    // With rows 12, 12B and 12K the key "12" lists three indexes and "12B" one. A row without Spec
    // is entered once, under its line alone.
    for (size_t i = 0; i < rows.size(); ++i) {
        refs[RowLabel(rows[i].Radek, {})].push_back(int(i));
        if (!rows[i].Spec.isEmpty())
            refs[RowLabel(rows[i].Radek, rows[i].Spec)].push_back(int(i));
    }
    const bool balanceSheet = IsBalanceSheetVykaz(vykazId);
    for (TRow& row : rows) {
        // An empty pair of braces counts as well: HasPrevious is then set with an empty
        // expression, which gives 0 instead of keeping the stored value.
        row.ComputesPrevious = row.Formula.HasPrevious || balanceSheet;
        const auto resolve = [&](const TVykazExpression& e, std::vector<int>& deps) {
            for (const TVykazRowRef& ref : e.RowRefs()) {
                const auto it = refs.constFind(RowLabel(ref.Row, ref.Spec));
                if (it == refs.constEnd())
                    return fail(u"Výkaz %1, řádek %2: vzorec odkazuje na řádek %3, který výkaz nemá."_s.arg(
                        vykazId, RowLabel(row.Radek, row.Spec), u"R"_s + RowLabel(ref.Row, ref.Spec)));
                // The same index may come in twice, from R12 and from R12B; OrderRows skips
                // finished rows, so the repeat has no effect.
                deps.insert(deps.end(), it->begin(), it->end());
            }
            return true;
        };
        if (!resolve(row.Formula.Main, row.MainDeps))
            return false;
        if (row.ComputesPrevious &&
            !resolve(row.Formula.HasPrevious ? row.Formula.Previous : row.Formula.Main, row.PreviousDeps))
            return false;
    }
    std::vector<int> mainOrder, previousOrder;
    QStringList circle;
    // Two orders are needed because a row may read other rows in its braces than in its main part.
    // A circle in either stops the computation before anything is evaluated.
    if (!OrderRows(rows, false, mainOrder, circle) || !OrderRows(rows, true, previousOrder, circle))
        return fail(u"Výkaz %1: řádky %2 na sebe odkazují v kruhu."_s.arg(vykazId, circle.join(u", "_s)));

    // The amounts of the accounts.
    std::map<QString, TAmounts> accounts;
    {
        const QString stateTable = work.requireTable(params.UcRozvrhTable);
        db::SqlBuilder select;
        select.raw(u"select "_s)
            .identList({u"Ucet"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s})
            .raw(u" from "_s)
            .ident(stateTable);
        db::Statement st = work.prepare(select);
        // Numbers are trimmed to match the accounts written in formulas. A number that comes twice
        // keeps the later row.
        while (st.next())
            accounts[st.text(0).trimmed()] = {st.real(1), st.real(2), st.real(3), st.real(4)};
    }

    // The values: the current ones, then those of the previous period.
    TStatementValues values(accounts, rows, refs, params.InThousands);
    // The result goes into the row at once, because later rows in the order read it through
    // values.
    for (int i : mainOrder)
        rows[i].Hodnota = RoundRow(rows[i].Formula.Main.Evaluate(values), params.InThousands);
    values.Previous = true;
    for (int i : previousOrder) {
        TRow& row = rows[i];
        if (row.ComputesPrevious)
            row.MinulaHodnota =
                RoundRow((row.Formula.HasPrevious ? row.Formula.Previous : row.Formula.Main).Evaluate(values),
                         params.InThousands);
    }

    // The statement's lock: no row of it in edit here, none held elsewhere.
    db::RecordLocks* locks = !params.Store ? nullptr : params.Locks ? params.Locks : company.recordLocks();
    QStringList lockKeys;
    // Without Store, or when there is no lock owner, locks is null and the whole step is skipped.
    if (locks) {
        for (const TRow& row : rows) {
            QStringList parts;
            for (int c = 0; c < 3; ++c)
                parts << row.Stored[c].toString();
            const QString key = parts.join(u'\t');
            // A key this station already holds belongs to a row being edited here. Waiting would
            // block the very user who has to save it, so the refusal comes at once.
            if (locks->holds(table, key))
                return fail(u"Výpočet algoritmu %1 nelze provést.\nUložte nejprve změněný záznam."_s.arg(vykazId));
            lockKeys << key;
        }
        lockKeys << VykazLockKey(vykazId);
        // Another station's store takes a moment: wait for it a little
        // before refusing (a row in edit there is not given up so soon).
        db::LockInfo holder;
        QElapsedTimer waited;
        waited.start();
        // Tried at least once, then about every 50 ms until 2000 ms have passed; the calling
        // thread sleeps in between.
        while (!locks->tryAcquireAll(table, lockKeys, &holder)) {
            if (waited.elapsed() >= kLockWaitMs)
                return fail(dataset::TRefusal::RecordLocked(holder.user, holder.station).Message());
            QThread::msleep(50);
        }
    }
    // Gives the locks back on every way out from here, an exception from the copy or the store
    // included. It refers to table and lockKeys, which are declared earlier and so outlive it.
    struct TRelease {
        db::RecordLocks* Locks;
        const QString& Table;
        const QStringList& Keys;
        ~TRelease()
        {
            if (Locks)
                Locks->release(Table, Keys);
        }
    } release{locks, table, lockKeys};

    // The run's copy, then the company's table in one unit.
    if (!params.CopyTable.isEmpty()) {
        if (work.tableExists(params.CopyTable))
            work.dropTable(params.CopyTable);
        db::TableDef def;
        def.name = params.CopyTable;
        def.fields = VykazRowColumns();
        work.createTable(def);
        // The table is made before the transaction begins, so the transaction does not cover it
        // and a failed insert has to drop it by hand.
        try {
            const QString copy = work.requireTable(params.CopyTable);
            auto tx = work.begin();
            for (const TRow& row : rows) {
                QVariantList v = row.Stored;
                v[7] = row.Hodnota;
                v[8] = row.MinulaHodnota;
                work.queue(db::SqlBuilder::insert(copy, kRowFields, v));
            }
            tx.commit();
        } catch (...) {
            work.dropTable(params.CopyTable);
            throw;
        }
    }
    if (params.Store) {
        try {
            auto tx = company.begin();
            // Rows are addressed by their stored key, so one saved with blanks or lower case in
            // Spec is still found.
            for (const TRow& row : rows)
                company.queue(
                    db::SqlBuilder::update(table, {u"Hodnota"_s, u"MinulaHodnota"_s}, {row.Hodnota, row.MinulaHodnota},
                                           db::SqlBuilder::equals(kRowFields.mid(0, 3), row.Stored.mid(0, 3))));
            tx.commit();
        } catch (...) {
            // The copy already holds values the company's table did not get, so a failed store
            // takes it away too.
            if (!params.CopyTable.isEmpty() && work.tableExists(params.CopyTable))
                work.dropTable(params.CopyTable);
            throw;
        }
    }

    // Filled only after both writes, so an exception from either leaves the result without rows.
    for (const TRow& row : rows)
        result.Rows.push_back({row.Radek, row.Spec, row.Hodnota, row.MinulaHodnota});
    return true;
}

}  // namespace pelorn::ledger
