/*
 * Spreads journal lines and closing operations into amount columns that keep the main bank account
 * apart from other accounts, then lists or sums the resulting work table. A run starts its query
 * on the work database, takes the record selection and has BuildForReport walk the company's data
 * through a layout. The layout's two callbacks turn a line or an operation into a value list,
 * using spreading functions that return fixed arrays. Only their order ties the arrays, the value
 * lists and the declared columns together, so a change to one has to be made in the others. The
 * finished table is read with the selection as its condition.
 */
#include "reports/data/cashjournal/QRepCashJournalByAccount.h"

#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"

namespace pelorn::reports::cashjournal {

using namespace Qt::Literals::StringLiterals;

namespace {

// The spreading input of a journal line.
TAccountSpread SpreadOfLine(const TCashJournalLine& l, bool vatPayer, const QString& mainSeries)
{
    TAccountSpread s;
    s.Receipt = l.SmerPlatby == u"P"_s;
    s.Expense = l.SmerPlatby == u"V"_s;
    s.Agenda = l.Agenda;
    s.TypDokladuS = l.TypDokladuS;
    s.Sloupec = l.Sloupec;
    s.SloupecTyp = l.SloupecTyp;
    s.Taxable = l.Zdanovany;
    // The test for an empty series matters when there is no main account: without it, a line with
    // an empty DoklRada would count as the main account's.
    s.MainAccount = !mainSeries.isEmpty() && l.DoklRada == mainSeries;
    // A company that takes no VAT gets 0 here, so the net amounts are later worked out from the
    // whole total.
    s.Vat = vatPayer ? l.Dph : 0.0;
    s.Total = l.Celkem;
    return s;
}

// A closing operation: no direction, no VAT.
TAccountSpread SpreadOfClosingOp(const TCashJournalClosingOp& op)
{
    // Receipt and Expense stay false, so the cash, bank, Prijem and Vydaj amounts are skipped; the
    // sum goes just where the column's number or type sends it.
    TAccountSpread s;
    s.Agenda = u"UO"_s;
    s.Sloupec = op.Sloupec;
    s.SloupecTyp = op.SloupecTyp;
    s.Total = op.Castka;
    return s;
}

// Both ends are included and the number is padded to two digits: Numbered(5, 42) gives the 38
// names S05 to S42, one for each amount of SpreadExtendedAmounts.
QStringList Numbered(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << u"S"_s + QString::number(n).rightJustified(2, u'0');
    return out;
}

std::vector<db::FieldDef> MoneyColumns(const QStringList& names)
{
    std::vector<db::FieldDef> out;
    for (const QString& n : names)
        out.push_back({n, db::FieldType::Money, 1});
    return out;
}

db::FieldDef SloupecColumn()
{
    // The width is that of the journal's own field, so the work table can hold a line's Sloupec at
    // full length.
    return {u"Sloupec"_s, db::FieldType::String, CompanyFieldSize(u"CDENIK"_s, u"Sloupec"_s)};
}

template <std::size_t N>
void AppendAmounts(QVariantList& values, const std::array<double, N>& amounts)
{
    for (double v : amounts)
        values << v;
}

TCashJournalLayout ExtendedLayout(bool vatPayer, const QString& mainSeries)
{
    TCashJournalLayout layout;
    layout.Columns = CashJournalLeadingColumns();
    layout.Columns.push_back(SloupecColumn());
    for (const db::FieldDef& f : MoneyColumns(Numbered(5, 42)))
        layout.Columns.push_back(f);
    // The values follow the order of Columns above: the leading ones, Sloupec, then S05 to S42.
    auto values = [](const TCashJournalRow& r, const TAccountSpread& s) {
        QVariantList v = CashJournalLeadingValues(r);
        v << StoredText(r.Sloupec);
        AppendAmounts(v, SpreadExtendedAmounts(s));
        return v;
    };
    // The callbacks capture by copy because the build calls them after this function has returned,
    // when references to its parameters and locals would dangle.
    layout.Line = [=](const TCashJournalLine& l) -> std::optional<QVariantList> {
        return values(CashJournalRowOfLine(l, vatPayer), SpreadOfLine(l, vatPayer, mainSeries));
    };
    layout.ClosingOp = [=](const TCashJournalClosingOp& op) -> std::optional<QVariantList> {
        if (const std::optional<TCashJournalRow> r = CashJournalRowOfClosingOp(op))
            return values(*r, SpreadOfClosingOp(op));
        return std::nullopt;
    };
    return layout;
}

TCashJournalLayout CompactLayout(bool vatPayer, const QString& mainSeries)
{
    TCashJournalLayout layout;
    layout.Columns = CashJournalLeadingColumns();
    for (const db::FieldDef& f : MoneyColumns(Numbered(1, 8)))
        layout.Columns.push_back(f);
    layout.Columns.push_back(SloupecColumn());
    for (const db::FieldDef& f : MoneyColumns({u"Prijem"_s, u"Vydaj"_s}))
        layout.Columns.push_back(f);
    auto values = [](const TCashJournalRow& r, const TAccountSpread& s) {
        QVariantList v = CashJournalLeadingValues(r);
        // Sloupec stands between S08 and Prijem in this layout, so the ten amounts can't be
        // appended in one go: a[0] to a[7] come before it, a[8] and a[9] after it.
        const std::array<double, 10> a = SpreadCompactAmounts(s);
        for (int i = 0; i < 8; ++i)
            v << a[std::size_t(i)];
        v << StoredText(r.Sloupec) << a[8] << a[9];
        return v;
    };
    layout.Line = [=](const TCashJournalLine& l) -> std::optional<QVariantList> {
        return values(CashJournalRowOfLine(l, vatPayer), SpreadOfLine(l, vatPayer, mainSeries));
    };
    layout.ClosingOp = [=](const TCashJournalClosingOp& op) -> std::optional<QVariantList> {
        if (const std::optional<TCashJournalRow> r = CashJournalRowOfClosingOp(op))
            return values(*r, SpreadOfClosingOp(op));
        return std::nullopt;
    };
    return layout;
}

// The layout built for the run; a stopped build marks the report.
QString BuildForReport(TReportRec& report, db::Database& company, db::Database& work, bool extended)
{
    const bool vatPayer = CompanyIsVatPayer();
    const QString main = MainBankAccountSeries();
    const TCashJournalBuild build =
        BuildCashJournalLayout(company, work, StepRunner(),
                               extended ? ExtendedLayout(vatPayer, main) : CompactLayout(vatPayer, main), u"RPenDen"_s);
    // The table is handed to the run before the outcome is looked at, so the partial table of a
    // stopped build is dropped at the end of the run too. Its rows are still listed, with the
    // report marked incomplete.
    KeepRunTable(report, work, build.Table);
    MarkStoppedBuild(report, build.Complete);
    return build.Table;
}

bool PrepareRows(TrppInfo& info, bool extended)
{
    TReportRec& report = *info.Report;
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    const QString table = BuildForReport(report, *company, work, extended);
    db::SqlBuilder q;
    q.raw(u"select * from "_s).ident(table);
    q.where(selection);
    // Trideni puts the journal lines (0) before the closing operations (1); Klic settles ties of
    // date and number.
    q.raw(u" order by "_s).identList({u"Trideni"_s, u"KdyUcPripad"_s, u"DoklCislo"_s, u"Klic"_s});
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

// A taxable cash receipt of 121 with VAT 21 in column "17" gives S05 = 121, S11 = 121 and S17 =
// 100. A Sloupec without leading digits has number 0 and fills no numbered column, so such a line
// shows in cash or bank alone.
std::array<double, 38> SpreadExtendedAmounts(const TAccountSpread& line)
{
    std::array<double, 38> a{};
    auto at = [&a](int column) -> double& { return a[std::size_t(column - 5)]; };
    const int n = CashJournalColumnNumber(line.Sloupec);
    const double total = RoundEx(-2, line.Total);
    const double net = CashJournalNetAmount(line.Total, line.Vat, line.TypDokladuS);
    const bool bank = line.Agenda == u"B"_s;
    if (line.Receipt || line.Expense) {
        // Receipt and expense columns are neighbours, so the offset picks one of the pair: a bank
        // expense lands in S08 for the main account and in S10 for another.
        const int offset = line.Receipt ? 0 : 1;
        if (line.Agenda == u"P"_s)
            at(5 + offset) = total;
        else if (bank)
            at((line.MainAccount ? 7 : 9) + offset) = total;
        if (n >= 17) {
            double& sum = at((line.Taxable ? 11 : 13) + offset);
            sum = RoundEx(-2, sum + total);
        }
    }
    // This has to follow the direction block, as a column from 5 to 10 replaces what that block
    // wrote: a cash receipt of 121 with VAT 21 in column "5" ends with S05 = 100.
    if (n >= 5 && n <= 10)
        at(n) = net;
    else if (n >= 11 && n <= 14)
        at(n) = RoundEx(-2, at(n) + net);
    else if (n >= 15 && n <= 42)
        at(n) = net;
    return a;
}

// Indexes 0 to 7 are S01 to S08, 8 is Prijem and 9 is Vydaj. A bank expense of 121 with VAT 21 on
// another account, in a column of type "V", gives S06 = 121, S08 = 100 and Vydaj = 100.
std::array<double, 10> SpreadCompactAmounts(const TAccountSpread& line)
{
    std::array<double, 10> a{};
    const double total = RoundEx(-2, line.Total);
    const double net = CashJournalNetAmount(line.Total, line.Vat, line.TypDokladuS);
    if (line.Receipt || line.Expense) {
        const std::size_t offset = line.Receipt ? 0 : 1;
        if (line.Agenda == u"P"_s)
            a[0 + offset] = total;
        else if (line.Agenda == u"B"_s)
            a[(line.MainAccount ? 2 : 4) + offset] = total;
        a[8 + offset] = net;
    }
    // The column's type decides here, not the direction, so closing operations reach S07 and S08
    // although they add nothing to Prijem and Vydaj.
    if (line.SloupecTyp == u"P"_s)
        a[6] = net;
    else if (line.SloupecTyp == u"V"_s)
        a[7] = net;
    return a;
}

QString MainBankAccountSeries()
{
    ledger::TFirmaUctData data;
    // With an empty result SpreadOfLine marks no line as the main account's, and all bank amounts
    // go to the other accounts' columns.
    if (!ledger::dmL || !ledger::dmL->GetMainFirmaUctData(data))
        return {};
    return data.DoklRada;
}

bool PrepareExtendedCashJournalReport(TrppInfo& info) { return PrepareRows(info, true); }

bool PrepareCompactCashJournalReport(TrppInfo& info) { return PrepareRows(info, false); }

bool PrepareCashJournalColumnSummaryReport(TrppInfo& info)
{
    TReportRec& report = *info.Report;
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    const QString table = BuildForReport(report, *company, work, false);
    // The statement runs in the work database, so the column names are copied there first; the
    // copy is dropped with the run like the journal table.
    const QString names = CopyColumnRegister(*company, work, {u"Sloupec"_s, u"Nazev"_s});
    KeepRunTable(report, work, names);
    // The selection is applied inside the subquery, where its field names can't clash with those
    // of the joined register.
    auto rows = [&]() {
        db::SqlBuilder b;
        b.raw(u"(select * from "_s).ident(table);
        b.where(selection);
        b.raw(u")"_s);
        return b;
    };
    // A sum of no rows stays empty.
    auto sum = [&work](const QString& expression) {
        return u"(cast("_s + SqlHundredthsSum(work, u"("_s + expression + u")"_s) + u" as double precision) / 100)"_s;
    };
    auto col = [](const QString& c) { return u"tD."_s + db::quoteIdentifier(c); };
    const int nameSize = ColumnNameSize();
    const std::tuple<QString, QString, QString> titles[] = {
        {u"Peníze v hotovosti"_s, col(u"S01"_s), col(u"S02"_s)},
        {u"Peníze na bankovních účtech"_s, col(u"S03"_s) + u" + "_s + col(u"S05"_s),
         col(u"S04"_s) + u" + "_s + col(u"S06"_s)},
        {u"Zisk"_s, col(u"S07"_s), col(u"S08"_s)},
    };
    db::SqlBuilder q;
    q.raw(u"select * from ("_s);
    bool first = true;
    for (const auto& [title, income, expense] : titles) {
        if (!first)
            q.raw(u" union all "_s);
        // The first part names the columns of the union, and the later parts match it by position.
        // TypedText gives the constants a definite type and length for this.
        q.raw(u"select "_s).append(TypedText(u""_s, 2)).raw(u" as "_s + db::quoteIdentifier(u"Sloupec"_s) + u", "_s);
        q.append(TypedText(title, nameSize)).raw(u" as "_s + db::quoteIdentifier(u"NazevSloupce"_s) + u", "_s);
        q.raw(sum(income) + u" as "_s + db::quoteIdentifier(u"Prijem"_s) + u", "_s + sum(expense) + u" as "_s +
              db::quoteIdentifier(u"Vydaj"_s) + u", 0 as "_s + db::quoteIdentifier(u"Poradi"_s) + u" from "_s);
        q.append(rows()).raw(u" tD"_s);
        first = false;
    }
    // The left join keeps a column that is not in the register, with an empty name. Poradi is 1
    // here and 0 in the title rows, which sorts the columns after them.
    q.raw(u" union all select "_s + col(u"Sloupec"_s) + u", tS."_s + db::quoteIdentifier(u"Nazev"_s) + u", "_s +
          sum(col(u"Prijem"_s)) + u", "_s + sum(col(u"Vydaj"_s)) + u", 1 from "_s);
    q.append(rows()).raw(u" tD left outer join "_s).ident(names);
    q.raw(u" tS on ("_s + col(u"Sloupec"_s) + u" = tS."_s + db::quoteIdentifier(u"Sloupec"_s) + u") group by "_s +
          col(u"Sloupec"_s) + u", tS."_s + db::quoteIdentifier(u"Nazev"_s));
    // The title rows first, in their order, then the columns.
    q.raw(u") s order by s."_s + db::quoteIdentifier(u"Poradi"_s) + u", s."_s + db::quoteIdentifier(u"Sloupec"_s) +
          u" nulls first"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace pelorn::reports::cashjournal
