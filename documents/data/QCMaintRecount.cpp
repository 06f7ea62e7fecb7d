/*
 * Recomputes the totals that are kept beside the journal: the turnovers of kinds, columns and
 * accounts, the payment states of receivables and payables, and the month and year of each line.
 * The conditions that class a journal line are built as SQL in one place and shared by the
 * recounts and by the query of single lines' contributions, so both count a line alike. Amounts
 * are rounded to whole hundredths per row before they are summed, which keeps the sums exact. A
 * recount runs the chosen parts in one transaction, and within a part the reset comes before the
 * sums, and the sums before whatever is derived from them.
 */
#include "documents/data/QCMaintRecount.h"

#include "documents/data/DataModC.h"
#include "documents/data/QCMaintDocs.h"
#include "documents/data/QCTurnovers.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QHash>

#include <array>
#include <vector>

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The conditions that class a journal line, as bound SQL over its columns.
class TLineClasses {
public:
    // Keeps a reference to the settings, so they must outlive this object.
    explicit TLineClasses(const TJournalSettings& settings) : m_settings(settings) {}

    // The line is of the opening-balance kind.
    SqlBuilder PsKind() const
    {
        SqlBuilder q;
        // Without this exit an empty DruhPS would match every line with an empty or null Druh,
        // since the comparison below turns null into an empty string. That coalesce also keeps the
        // result from being null, so the negation in Turnover holds for lines without a kind.
        if (m_settings.DruhPS.isEmpty())
            return q.raw(u"1 = 0"_s);
        return q.raw(u"coalesce("_s).ident(u"Druh"_s).raw(u", '') = "_s).value(m_settings.DruhPS);
    }
    // The line is dated in the monitored period (no period, or no date:
    // inside).
    SqlBuilder InPeriod() const
    {
        SqlBuilder q;
        if (!m_settings.SledovaneOd.isValid() && !m_settings.SledovaneDo.isValid())
            return q.raw(u"1 = 1"_s);
        // The null test comes first and the bounds stand in their own parentheses, so a line
        // without a date passes whichever bounds are set. Both bounds are inclusive, and with one
        // bound the period is open on the other side.
        q.raw(u"("_s).ident(u"KdyUcPripad"_s).raw(u" is null or ("_s);
        if (m_settings.SledovaneOd.isValid())
            q.ident(u"KdyUcPripad"_s).raw(u" >= "_s).value(m_settings.SledovaneOd);
        if (m_settings.SledovaneOd.isValid() && m_settings.SledovaneDo.isValid())
            q.raw(u" and "_s);
        if (m_settings.SledovaneDo.isValid())
            q.ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(m_settings.SledovaneDo);
        return q.raw(u"))"_s);
    }
    // Its Celkem counts in the opening balances: of the opening-balance
    // kind, or dated before a period that has a start.
    SqlBuilder OpeningBalance() const
    {
        SqlBuilder q;
        q.raw(u"("_s).append(PsKind());
        // With a start of 1 January 2024, a line of 31 December 2023 counts here and not in the
        // turnovers, while an ordinary line after the end of the period counts in neither. A line
        // without a date makes this comparison null, and When then takes its else branch.
        if (m_settings.SledovaneOd.isValid())
            q.raw(u" or "_s).ident(u"KdyUcPripad"_s).raw(u" < "_s).value(m_settings.SledovaneOd);
        return q.raw(u")"_s);
    }
    // Its Celkem counts in the turnovers of accounts and kinds.
    SqlBuilder Turnover() const
    {
        SqlBuilder q;
        // A line of the opening-balance kind is left out even when its date lies in the period,
        // because OpeningBalance already counts it.
        return q.raw(u"(not ("_s).append(PsKind()).raw(u") and "_s).append(InPeriod()).raw(u")"_s);
    }
    // case when Condition then Amount else 0 end
    static SqlBuilder When(const SqlBuilder& condition, const SqlBuilder& amount)
    {
        SqlBuilder q;
        return q.raw(u"case when "_s).append(condition).raw(u" then "_s).append(amount).raw(u" else 0 end"_s);
    }
    // Celkem in whole hundredths, null as 0.
    static SqlBuilder Celkem()
    {
        SqlBuilder q;
        return q.raw(HundredthsSql(db::quoteIdentifier(u"Celkem"_s)));
    }
    // Celkem - DPH, for a credit note -Celkem - DPH.
    static SqlBuilder WithoutVat()
    {
        // Both amounts are rounded separately and then subtracted as integers: Celkem 121.00 and
        // DPH 21.00 give 12100 - 2100 = 10000. On a credit note only Celkem changes its sign, DPH
        // is subtracted as stored. A null TypDokladuS falls to the else branch and counts as no
        // credit note.
        SqlBuilder q;
        q.raw(u"(case when "_s).ident(u"TypDokladuS"_s).raw(u" = "_s).value(u"D"_s).raw(u" then -"_s);
        q.append(Celkem()).raw(u" else "_s).append(Celkem()).raw(u" end - "_s);
        return q.raw(HundredthsSql(db::quoteIdentifier(u"DPH"_s))).raw(u")"_s);
    }
    // "18" for an income that is no credit note and an expense credit note,
    // else "25".
    static SqlBuilder VatColumn()
    {
        SqlBuilder q;
        // The coalesce is needed in the first test only: null <> 'D' would be null and send an
        // ordinary income to "25". In the second test a null type simply fails to match, which is
        // the wanted result. So "P" without "D" and "V" with "D" give "18", the two other pairs
        // "25".
        q.raw(u"case when ("_s).ident(u"SmerPlatby"_s).raw(u" = "_s).value(u"P"_s).raw(u" and coalesce("_s);
        q.ident(u"TypDokladuS"_s).raw(u", '') <> "_s).value(u"D"_s).raw(u") or ("_s).ident(u"SmerPlatby"_s);
        q.raw(u" = "_s).value(u"V"_s).raw(u" and "_s).ident(u"TypDokladuS"_s).raw(u" = "_s).value(u"D"_s);
        return q.raw(u") then "_s).value(u"18"_s).raw(u" else "_s).value(u"25"_s).raw(u" end"_s);
    }

private:
    const TJournalSettings& m_settings;
};

// Adds the bound sums of the rows of Query (key, then the sums) to the row
// of Table whose KeyField holds the key; rows with all sums 0 are passed
// over (the reset left them at 0).
void StoreSums(db::Database& database, const SqlBuilder& query, const QString& table, const QString& keyField,
               const QStringList& fields, bool add)
{
    // Sums stand in the order of the fields argument, which must match the order of the query's
    // columns after the key.
    struct TRow {
        QString Key;
        std::vector<std::int64_t> Sums;
    };
    std::vector<TRow> rows;
    {
        // The rows are read to the end and the statement is closed before the first update, so no
        // update runs while the query is still open.
        db::Statement st = database.prepare(query);
        while (st.next()) {
            TRow row{st.text(0), {}};
            bool any = false;
            for (int i = 0; i < fields.size(); ++i) {
                row.Sums.push_back(st.isNull(i + 1) ? 0 : st.int64(i + 1));
                any = any || row.Sums.back() != 0;
            }
            // An empty key belongs to lines that name no account, kind or column, so there is no
            // row to store their sums in.
            if (any && !row.Key.isEmpty())
                rows.push_back(std::move(row));
        }
    }
    for (const TRow& row : rows) {
        SqlBuilder q;
        q.raw(u"update "_s).ident(table).raw(u" set "_s);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i)
                q.raw(u", "_s);
            q.ident(fields[i]).raw(u" = "_s);
            // Adding treats a null field as 0, otherwise null plus a number would stay null.
            // Without add the sum replaces the stored value.
            if (add)
                q.raw(u"coalesce("_s).ident(fields[i]).raw(u", 0) + "_s);
            q.value(FromHundredths(row.Sums[static_cast<size_t>(i)]));
        }
        // A key with no row in the table matches nothing; no row is appended for it.
        q.raw(u" where "_s).ident(keyField).raw(u" = "_s).value(row.Key);
        database.exec(q);
    }
}

// Fills the opening balances and turnovers of the accounts from one grouped query. The reset has
// to come first, because StoreSums passes over accounts whose sums are all 0, and the synthetic
// accounts last, because they are summed from the stored analytic ones.
void RecountAccounts(db::Database& database, const TLineClasses& classes, bool resets)
{
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    const QString rozvrh = database.requireTable(u"LROZVRH.DB"_s);
    if (resets)
        ResetChartOfAccountsTurnovers(database);
    // Each line twice: its debit account with the debit sums, its credit
    // account with the credit sums.
    const SqlBuilder ps = TLineClasses::When(classes.OpeningBalance(), TLineClasses::Celkem());
    const SqlBuilder obrat = TLineClasses::When(classes.Turnover(), TLineClasses::Celkem());
    SqlBuilder q;
    // The columns are the account, then opening debit, opening credit, turnover debit and turnover
    // credit. A line of 500.00 in the period gives its UcetMD the row 0, 0, 50000, 0 and its UcetD
    // the row 0, 0, 0, 50000. The union must keep duplicates, or lines with equal accounts and
    // amounts would be counted once.
    q.raw(u"select u, sum(psmd), sum(psd), sum(omd), sum(od) from (select "_s).ident(u"UcetMD"_s);
    q.raw(u" as u, "_s).append(ps).raw(u" as psmd, 0 as psd, "_s).append(obrat).raw(u" as omd, 0 as od from "_s);
    q.ident(denik).raw(u" union all select "_s).ident(u"UcetD"_s).raw(u", 0, "_s).append(ps).raw(u", 0, "_s);
    q.append(obrat).raw(u" from "_s).ident(denik).raw(u") x group by u"_s);
    StoreSums(database, q, rozvrh, u"Ucet"_s, {u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s}, false);
    if (resets)
        RecalcAccountTurnovers(database);
}

// Sums the turnover per kind. Lines of the opening-balance kind contribute 0, so that kind is
// passed over by StoreSums and keeps what the reset left.
void RecountKinds(db::Database& database, const TLineClasses& classes)
{
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Druh"_s).raw(u", sum("_s);
    q.append(TLineClasses::When(classes.Turnover(), TLineClasses::Celkem()));
    q.raw(u") from "_s).ident(denik).raw(u" group by "_s).ident(u"Druh"_s);
    StoreSums(database, q, database.requireTable(u"LDRUHY.DB"_s), u"Druh"_s, {u"Obrat"_s}, false);
}

// Sums the amounts without VAT per column, by the period alone: a line of the opening-balance kind
// counts here too.
void RecountColumns(db::Database& database, const TLineClasses& classes, const TJournalSettings& settings)
{
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    const QString sloupce = database.requireTable(u"LSLOUPCE.DB"_s);
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Sloupec"_s).raw(u", sum("_s);
    q.append(TLineClasses::When(classes.InPeriod(), TLineClasses::WithoutVat()));
    q.raw(u") from "_s).ident(denik).raw(u" group by "_s).ident(u"Sloupec"_s);
    StoreSums(database, q, sloupce, u"Sloupec"_s, {u"Obrat"_s}, false);
    if (!settings.IsSingleEntry())
        return;
    // The VAT of single-entry books goes to column "18" or "25" besides.
    SqlBuilder vat;
    vat.raw(u"select c, sum(d) from (select "_s).append(TLineClasses::VatColumn()).raw(u" as c, "_s);
    vat.append(TLineClasses::When(classes.InPeriod(), SqlBuilder().raw(HundredthsSql(db::quoteIdentifier(u"DPH"_s)))));
    vat.raw(u" as d from "_s).ident(denik).raw(u") x group by c"_s);
    // Has to add, and to run after the first store, since "18" and "25" may have received amounts
    // of their own lines: 100.00 stored above and 21.00 of VAT make 121.00.
    StoreSums(database, vat, sloupce, u"Sloupec"_s, {u"Obrat"_s}, true);
}

}  // namespace

// Works from the amounts stored in CPZ, so the paid amounts must be rebuilt before it is called.
// Only rows whose state differs are written.
void RecomputeAllPaymentStates(db::Database& database)
{
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"TypDokladu"_s, u"UhrazenoVse"_s, u"Celkem"_s, u"Uhrazeno"_s,
                    u"Zalohy"_s, u"UhrazenoDrive"_s, u"StavUhrad"_s});
    q.raw(u" from "_s).ident(pz);
    std::vector<std::array<QString, 3>> changes;
    {
        db::Statement st = database.prepare(q);
        while (st.next()) {
            // The settled amount is Uhrazeno, Zalohy and UhrazenoDrive together. With Celkem 1000,
            // Uhrazeno 300, Zalohy 200 and UhrazenoDrive 0, the state is chosen from 500 remaining
            // and 500 settled.
            const double vyrovnano = st.real(5) + st.real(6) + st.real(7);
            const QString stav = PaymentStateCode(st.text(2), st.boolean(3), st.real(4) - vyrovnano, vyrovnano);
            // A null state is always written, even where the new code equals the text read from
            // it.
            if (st.isNull(8) || st.text(8) != stav)
                changes.push_back({st.text(0), st.text(1), stav});
        }
    }
    for (const auto& [rada, cislo, stav] : changes)
        database.exec(SqlBuilder::update(pz, {u"StavUhrad"_s}, {stav},
                                         SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
}

// Gives an SQL expression that rounds a column half away from zero: 1.005 becomes about 100.5 +
// 0.5000001 and is cut to 101, -1.005 to -101. The sign factor is what makes negative amounts
// mirror the positive ones, as trunc cuts towards zero. The argument goes into the SQL as it is,
// so it must already be quoted.
QString HundredthsSql(const QString& quotedColumn)
{
    // A half within a ten-millionth of a hundredth counts as a half, as the
    // foundation's rounding counts it (an amount like 1.005 is stored a
    // little below its half).
    return u"cast(trunc(coalesce(%1, 0) * 100 + sign(coalesce(%1, 0)) * 0.5000001) as bigint)"_s.arg(quotedColumn);
}

void ResetKindAndColumnTurnovers(db::Database& database)
{
    for (const QString& name : {u"LDRUHY.DB"_s, u"LSLOUPCE.DB"_s}) {
        SqlBuilder q;
        q.raw(u"update "_s).ident(database.requireTable(name)).raw(u" set "_s).ident(u"Obrat"_s).raw(u" = 0"_s);
        database.exec(q);
    }
}

// Zeroes the sums and the count of analytic accounts in every row, and derives SU and AU anew from
// the account number: "311002" gives SU "311" and AU "002".
void ResetChartOfAccountsTurnovers(db::Database& database)
{
    SqlBuilder q;
    q.raw(u"update "_s).ident(database.requireTable(u"LROZVRH.DB"_s)).raw(u" set "_s);
    for (const QString& field : {u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s, u"PocetAU"_s})
        q.ident(field).raw(u" = 0, "_s);
    q.ident(u"SU"_s).raw(u" = substr("_s).ident(u"Ucet"_s).raw(u", 1, 3), "_s);
    q.ident(u"AU"_s).raw(u" = substr("_s).ident(u"Ucet"_s).raw(u", 4, 3)"_s);
    database.exec(q);
}

// Sums the analytic accounts, those with something other than blanks in characters 4 to 6, into
// their synthetic account. If 311001 has ObratMD 100.00 and 311002 has 50.00, the row 311 gets
// 150.00 and PocetAU 2. This replaces the row's own amounts, while a synthetic account without
// analytic ones forms no group and keeps them.
void RecalcAccountTurnovers(db::Database& database)
{
    const QString rozvrh = database.requireTable(u"LROZVRH.DB"_s);
    const QStringList fields{u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s};
    SqlBuilder q;
    q.raw(u"select substr("_s).ident(u"Ucet"_s).raw(u", 1, 3) as su"_s);
    for (const QString& field : fields)
        q.raw(u", sum("_s).raw(HundredthsSql(db::quoteIdentifier(field))).raw(u")"_s);
    q.raw(u", count(*) from "_s).ident(rozvrh).raw(u" where trim(substr("_s).ident(u"Ucet"_s);
    q.raw(u", 4, 3)) <> '' group by substr("_s).ident(u"Ucet"_s).raw(u", 1, 3)"_s);
    struct TSynthetic {
        QString Su;
        std::array<std::int64_t, 4> Sums{};
        int Count = 0;
    };
    std::vector<TSynthetic> rows;
    {
        db::Statement st = database.prepare(q);
        while (st.next()) {
            // The count is column 5, after the key and the four sums.
            TSynthetic row{st.text(0), {}, static_cast<int>(st.integer(5))};
            for (int i = 0; i < 4; ++i)
                row.Sums[static_cast<size_t>(i)] = st.isNull(i + 1) ? 0 : st.int64(i + 1);
            rows.push_back(std::move(row));
        }
    }
    // The synthetic row is stored as three characters, with or without
    // three blanks.
    for (const TSynthetic& row : rows) {
        SqlBuilder u = SqlBuilder::update(rozvrh, fields + QStringList{u"PocetAU"_s},
                                          {FromHundredths(row.Sums[0]), FromHundredths(row.Sums[1]),
                                           FromHundredths(row.Sums[2]), FromHundredths(row.Sums[3]), row.Count},
                                          SqlBuilder()
                                              .raw(u"("_s)
                                              .ident(u"Ucet"_s)
                                              .raw(u" = "_s)
                                              .value(row.Su)
                                              .raw(u" or "_s)
                                              .ident(u"Ucet"_s)
                                              .raw(u" = "_s)
                                              .value(row.Su + u"   "_s)
                                              .raw(u")"_s));
        database.exec(u);
    }
}

// Gathers the chosen parts first, so that the progress callback knows their number, then runs them
// in one transaction. Answers true only after the commit, and false when the callback stops the
// work.
bool RecountJournalTotals(db::Database& database, const TJournalSettings& settings, const TRecountScope& scope,
                          const TRecountProgress& progress)
{
    const TLineClasses classes(settings);
    // The parts capture the locals and arguments by reference, which holds because they run before
    // this function returns.
    std::vector<std::function<void()>> parts;
    if (scope.Kinds || scope.Columns)
        parts.emplace_back([&] {
            if (scope.Resets)
                ResetKindAndColumnTurnovers(database);
            if (scope.Kinds)
                RecountKinds(database, classes);
            // Columns are counted only outside double-entry books, accounts only within them.
            if (scope.Columns && !settings.IsDoubleEntry())
                RecountColumns(database, classes, settings);
        });
    if (scope.Accounts && settings.IsDoubleEntry())
        parts.emplace_back([&] { RecountAccounts(database, classes, scope.Resets); });
    if (scope.Payments)
        parts.emplace_back([&] {
            // The order matters: the payments are added onto cleared rows, and the states are
            // computed from the resulting amounts.
            if (scope.Resets)
                ResetPZPayments(database);
            AddPZPayments(database, settings.Mena);
            RecomputeAllPaymentStates(database);
        });
    if (scope.MesicRok)
        parts.emplace_back([&] {
            // Month and year of every line whose stored ones differ.
            const QString date = u"cast("_s + db::quoteIdentifier(u"KdyUcPripad"_s) + u" as text)"_s;
            // Relies on the date's text having the form year-month-day: 2024-03-15 gives month 3
            // from characters 6 and 7, and year 2024 from the first four.
            const QString mesic = u"cast(substr(%1, 6, 2) as integer)"_s.arg(date);
            const QString rok = u"cast(substr(%1, 1, 4) as integer)"_s.arg(date);
            SqlBuilder q;
            q.raw(u"update "_s).ident(database.requireTable(u"CDENIK.DB"_s)).raw(u" set "_s).ident(u"Mesic"_s);
            q.raw(u" = "_s + mesic + u", "_s).ident(u"Rok"_s).raw(u" = "_s + rok + u" where "_s);
            // Lines without a date keep their month and year. A null Mesic or Rok is compared as
            // 0, which differs from the real value, so such a line is filled in; without the
            // coalesce the condition could be null and skip it.
            q.ident(u"KdyUcPripad"_s).raw(u" is not null and not (coalesce("_s).ident(u"Mesic"_s);
            q.raw(u", 0) = "_s + mesic + u" and coalesce("_s).ident(u"Rok"_s).raw(u", 0) = "_s + rok + u")"_s);
            database.exec(q);
        });
    auto tx = database.begin();
    const int total = static_cast<int>(parts.size());
    for (int i = 0; i < total; ++i) {
        // With two parts the callback gets (0, 2), (1, 2) and at the end (2, 2), and each of these
        // calls can still stop the recount, the last one just before the commit.
        if (progress && !progress(i, total))
            return false;  // the unit rolls back
        parts[static_cast<size_t>(i)]();
        TdmC::MaintenanceTestPoint("recount part");
    }
    if (progress && !progress(total, total))
        return false;
    tx.commit();
    return true;
}

// Builds, without running it, a query with one row per journal line. After the four key columns
// come the opening balance, the turnover, the amount without VAT and the VAT, all in hundredths,
// and last the column that takes the VAT. The expressions are those of the recounts, so a change
// in the line classes reaches both. The kind of bookkeeping is not looked at here.
db::SqlBuilder JournalContributionsSql(db::Database& database, const TJournalSettings& settings)
{
    const TLineClasses classes(settings);
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s}).raw(u", "_s);
    q.append(TLineClasses::When(classes.OpeningBalance(), TLineClasses::Celkem())).raw(u", "_s);
    q.append(TLineClasses::When(classes.Turnover(), TLineClasses::Celkem())).raw(u", "_s);
    q.append(TLineClasses::When(classes.InPeriod(), TLineClasses::WithoutVat())).raw(u", "_s);
    q.append(TLineClasses::When(classes.InPeriod(), SqlBuilder().raw(HundredthsSql(db::quoteIdentifier(u"DPH"_s)))));
    q.raw(u", "_s).append(TLineClasses::VatColumn()).raw(u" from "_s).ident(database.requireTable(u"CDENIK.DB"_s));
    return q;
}

}  // namespace pelorn::documents

namespace pelorn::documents {

// Reads the keys of all columns. The query sets no order, so callers must not rely on one.
QStringList ColumnKeys(db::Database& database)
{
    QStringList columns;
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Sloupec"_s).raw(u" from "_s).ident(database.requireTable(u"LSLOUPCE.DB"_s));
    db::Statement st = database.prepare(q);
    while (st.next())
        columns << st.text(0);
    return columns;
}

}  // namespace pelorn::documents
