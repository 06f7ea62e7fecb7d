/*
 * Computes the yearly tax settlement of employees, one row per personal number, and offers it as a
 * report or as an official form. Three passes feed a writer that keeps the rows in memory: monthly
 * wages create the rows, yearly amounts and employee data are added to them, and a last pass works
 * out the basic part and the total. The order matters, because the second pass skips employees
 * without a row and the third needs the pension the second stored. The rows then go to a work
 * table in one flush, and both entries read them back joined with the employees.
 */
#include "reports/data/payroll-forms/QRepMTskpRocZuct.h"

#include "forms-official/data/QTskpBody.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpPotvrzeni.h"
#include "reports/data/payroll/QRepMCommon.h"

#include <algorithm>
#include <cmath>

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpValue;

namespace {

// The sum column and the month-count column of an item kind.
struct TItemKind {
    char Letter;
    TSettlementColumn Sum;
    int Months;  // -1: not counted
};
// An item is matched by the first letter of its kind. In the wage pass an item 'C' of 200 adds 200
// to scCInvC and 1 to scCInvMes; an item 'A' has no month column and adds just its amount. The
// kinds 'Z', 'M' and 'R' are absent because AddSettlementItem deals with them before it searches
// this table.
constexpr TItemKind kItemKinds[] = {
    {'A', scDarC, -1},
    {'C', scCInvC, scCInvMes},
    {'D', scDetiC, -1},
    {'E', scPenzPojC, scPenzPojMes},
    {'I', scZivPojC, scZivPojMes},
    {'N', scManzelC, scManzelMes},
    {'O', scOdboryC, -1},
    {'P', scPInvC, scPInvMes},
    {'S', scStudentC, scStudentMes},
    {'T', scZtppC, scZtppMes},
    {'U', scUrokUverC, scUrokUverMes},
};

// Replaced, not added, when a row is written again.
constexpr bool IsReplaced(int column) { return column == scNezdC || column == scDuchod; }

// An amount in whole hundredths (most columns of a set are 0, which needs
// no rounding).
double Hundredths(double value) { return value == 0 ? 0.0 : RoundEx(-2, value); }

// An empty kind becomes a blank, which matches no entry of the item table, so such an item adds
// nothing.
QChar FirstLetter(const QString& typ) { return typ.isEmpty() ? QChar(u' ') : typ.at(0); }

// The items (kind, amount) of the wage rows a condition over the wage table
// (alias "tM") selects, by the wage's key: one read for the whole run.
QHash<int, QList<QPair<QString, double>>> ReadWageItems(db::Database& company, const db::SqlBuilder& wages)
{
    db::SqlBuilder q;
    q.raw(u"select i."_s).ident(u"KlicMzdy"_s).raw(u", i."_s).ident(u"Typ"_s).raw(u", i."_s).ident(u"Castka"_s);
    q.raw(u" from "_s).ident(company.requireTable(u"MNEZDC.DB"_s)).raw(u" i where i."_s).ident(u"KlicMzdy"_s);
    // The inner select must name the wage table tM, because the condition handed in refers to its
    // columns by that alias.
    q.raw(u" in (select tM."_s).ident(u"Klic"_s).raw(u" from "_s).ident(company.requireTable(u"MMZDY.DB"_s));
    q.raw(u" tM where "_s).append(wages).raw(u")"_s);
    QHash<int, QList<QPair<QString, double>>> items;
    db::Statement st = company.prepare(q);
    while (st.next())
        items[st.integer(0)].append({st.text(1), st.real(2)});
    return items;
}

// Pass 1: the wage months with their items.
bool SettlementWagePass(TrppInfo& info, db::Database& company, TSettlementWriter& writer)
{
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    // The wages and their items are read with the same selection, so the items found by key below
    // belong to the wages walked here.
    const std::vector<TTaxSummaryWage> wageRows = ReadTaxSummaryWages(company, selection);
    const QHash<int, QList<QPair<QString, double>>> items =
        ReadWageItems(company, TaxSummarySourceCondition(selection));
    // The position lives outside the callback, which takes one wage per call; the number of steps
    // given to the walk must therefore be the number of rows.
    std::size_t next = 0;
    // The basic part of the year of the wage before (the wages come by
    // employee, then by year); 0 for no year.
    int zakladRok = 0;
    double zakladZ = 0;
    return wages::RunWorkWalk(
        info, u"Příprava dat pro daň z příjmů z měsíčních mezd "_s, static_cast<std::int64_t>(wageRows.size()), [&] {
            const TTaxSummaryWage& wage = wageRows[next++];
            const TTaxSummaryMonth month = TaxSummaryMonthOf(wage);
            TSettlementValues v;
            v.Values[scUhrnPrijZC] = month.UhrnPrijZC;
            v.Values[scPojistne] = month.Pojistne;
            v.Values[scZaklDane] = month.ZaklDane;
            // This column joins two figures, the DanSleva of the wage row itself and the DanZvyh
            // computed for the month, whereas the neighbouring ones take over the month's value
            // alone.
            v.Values[scDanZvyh] = RoundEx(-2, wage.DanSleva + month.DanZvyh);
            v.Values[scDanSlevy] = month.DanSlevy;
            v.Values[scDanSlevyDeti] = month.DanSlevyDeti;
            v.Values[scDanBonusy] = month.DanBonusy;
            v.Values[scZalohaNaDan] = month.ZalohaNaDan;
            if (const auto wageItems = items.constFind(wage.Klic); wageItems != items.constEnd()) {
                // The yearly amount is looked up again only when the year changes, and not at all
                // for a wage without items.
                if (zakladRok != wage.Rok) {
                    zakladRok = wage.Rok;
                    zakladZ = payroll::AnnualTaxCreditAmount(u"Z"_s, wage.Rok);
                }
                for (const auto& [kind, amount] : *wageItems) {
                    // After the first item that fails, the remaining ones of this wage are no
                    // longer checked, but their amounts are still added. The writer carries the
                    // failure over to the employee's row.
                    if (v.NezdCIsOK)
                        v.NezdCIsOK = CheckMonthlyCreditAmount(kind, wage.Rok, amount);
                    // For an item 'Z' the yearly amount is passed along and stored in place of the
                    // item's own. As the writer replaces that column, twelve months leave it once
                    // in the row, not twelve times.
                    AddSettlementItem(v, kind, amount, true, zakladZ);
                }
            }
            writer.StoreSettlementValues(wage.Prac, v);
        });
}

// The employee columns the later passes read.
struct TSettlementEmployee {
    QString Prac;
    double ZakladDane = 0, Duchod = 0, OdvedUhrn = 0;
    bool Prohlaseni = false;
};

std::vector<TSettlementEmployee> ReadSettlementEmployees(db::Database& company)
{
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Prac"_s, u"ZakladDane"_s, u"Duchod"_s, u"OdvedUhrn"_s, u"Prohlaseni"_s})
        .raw(u" from "_s)
        .ident(company.requireTable(u"MZAMEST.DB"_s));
    std::vector<TSettlementEmployee> employees;
    db::Statement st = company.prepare(q);
    // The columns are read by position, so the list in the select and the members of
    // TSettlementEmployee have to keep the same order.
    while (st.next())
        employees.push_back({st.text(0), st.real(1), st.real(2), st.real(3), st.boolean(4)});
    return employees;
}

// The yearly amounts (kind, amount) of the year, by personal number, in the
// order they were entered: one read for the whole run.
QHash<QString, QList<QPair<QString, double>>> ReadRecurringItems(db::Database& company, int rok)
{
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Prac"_s, u"Typ"_s, u"RocCastka"_s})
        .raw(u" from "_s)
        .ident(company.requireTable(u"MOPNEZDC.DB"_s))
        .where(db::SqlBuilder::equals({u"Rok"_s}, {rok}))
        .raw(u" order by "_s)
        .ident(u"Klic"_s);
    QHash<QString, QList<QPair<QString, double>>> items;
    db::Statement st = company.prepare(q);
    while (st.next())
        items[st.text(0)].append({st.text(1), st.real(2)});
    return items;
}

// Pass 2: the employees' yearly amounts of the settlement year.
bool SettlementRecurringPass(TrppInfo& info, const std::vector<TSettlementEmployee>& employees,
                             const QHash<QString, QList<QPair<QString, double>>>& recurring, TSettlementWriter& writer)
{
    std::size_t next = 0;
    return wages::RunWorkWalk(
        info, u"Plnění ročních nezdanitelných částek"_s, static_cast<std::int64_t>(employees.size()), [&] {
            const TSettlementEmployee& employee = employees[next++];
            // Only employees with a row from the wage pass go on. Without this test the writer
            // would start a row for everybody in the employee table, also for those outside the
            // record selection.
            if (!writer.SettlementRowExists(employee.Prac))
                return;
            TSettlementValues v;
            double zaklad = 0;
            if (const auto items = recurring.constFind(employee.Prac); items != recurring.constEnd()) {
                for (const auto& [kind, amount] : *items) {
                    // An amount that rounds to zero is left out altogether, so an empty item of
                    // kind 'M' or 'R' does not mark the row as not in order in this pass.
                    if (RoundEx(-2, amount) == 0)
                        continue;
                    // AddSettlementItem ignores 'Z' when months are not counted, so the sum is
                    // kept here. Two such items of 20000 and 5000 give a basic part of 25000.
                    if (FirstLetter(kind) == u'Z')
                        zaklad += amount;
                    AddSettlementItem(v, kind, amount, false, 0);
                }
            }
            // Yearly amounts for children are dropped. This column is added to, not replaced, so
            // the 0 leaves the sum of the monthly items in the row untouched.
            v.Values[scDetiC] = 0;
            // This replaces what the wage pass stored, even with 0 when the employee has no yearly
            // item 'Z'. The pension below is replaced too, while the tax base and the advance are
            // added: 200000 from wages and 30000 from the employee make 230000.
            v.Values[scNezdC] = RoundEx(-2, zaklad);
            v.Values[scZaklDane] = employee.ZakladDane;
            v.Values[scDuchod] = employee.Duchod;
            v.Values[scZalohaNaDan] = employee.OdvedUhrn;
            writer.StoreSettlementValues(employee.Prac, v);
        });
}

// Pass 3: the basic part of a signed declaration and the total of the
// non-taxable parts.
bool SettlementTotalsPass(TrppInfo& info, const std::vector<TSettlementEmployee>& employees, TSettlementWriter& writer,
                          int rok)
{
    QHash<QString, bool> signedDeclaration;
    signedDeclaration.reserve(static_cast<qsizetype>(employees.size()));
    for (const TSettlementEmployee& employee : employees)
        signedDeclaration.insert(employee.Prac, employee.Prohlaseni);
    const QStringList pracs = writer.Pracs();
    // The basic part is that of the settlement year and is the same for each employee, so it is
    // looked up once before the walk.
    const double zaklad = RoundEx(-2, payroll::AnnualTaxCreditAmount(u"Z"_s, rok));
    qsizetype n = 0;
    return wages::RunWorkWalk(info, u"Výpočet zúčtování daně"_s, pracs.size(), [&] {
        const QString& prac = pracs[n++];
        // A wage of a personal number without its employee has no declaration.
        writer.CompleteRow(prac, signedDeclaration.value(prac, false), zaklad);
    });
}

// The settlement rows joined with the employees as the run's main dataset.
TAuxQuery* OpenSettlementRows(TrppInfo& info, const TSettlementData& data)
{
    db::Database* company = FindReportDatabase(QString());
    TAuxQuery* rows =
        company ? CreateReportQuery(PayrollFormSourceName(info, u"RocniZuct"_s), *info.Report, *company) : nullptr;
    if (!rows || !wages::HandOverReportQuery(info, *rows, WorkRowsWithEmployees(*company, data.Table), true))
        return nullptr;
    return rows;
}

}  // namespace

const QStringList& SettlementColumns()
{
    // The order is binding: the work table gets its columns from this list, and Flush binds the
    // values by their TSettlementColumn index without naming columns. A column added or moved here
    // must change in the enumeration as well.
    static const QStringList columns = {
        u"UhrnPrijZC"_s,       u"Pojistne"_s,   u"ZaklDane"_s,   u"NezdC"_s,        u"Duchod"_s,    u"DetiC"_s,
        u"ManzelMes"_s,        u"ManzelC"_s,    u"CInvMes"_s,    u"CInvC"_s,        u"PInvMes"_s,   u"PInvC"_s,
        u"ZtppMes"_s,          u"ZtppC"_s,      u"StudentMes"_s, u"StudentC"_s,     u"DarC"_s,      u"UrokUverMes"_s,
        u"UrokUverC"_s,        u"PenzPojMes"_s, u"PenzPojC"_s,   u"ZivPojMes"_s,    u"ZivPojC"_s,   u"OdboryC"_s,
        u"NezdCastkyCelkem"_s, u"DanZvyh"_s,    u"DanSlevy"_s,   u"DanSlevyDeti"_s, u"DanBonusy"_s, u"ZalohaNaDan"_s};
    return columns;
}

bool CheckMonthlyCreditAmount(const QString& typ, int rok, double castka)
{
    const double unit = RoundEx(-2, payroll::MonthlyTaxCreditAmount(typ, rok));
    // Without a monthly amount for this kind and year there is nothing to compare with, so any
    // amount passes.
    if (unit == 0)
        return true;
    const double amount = RoundEx(-2, castka);
    // Both sides are rounded to hundredths, which makes the exact comparison meaningful. Only the
    // kind "D" may be a multiple: with a unit of 500, an amount of 1000 passes as 2 and 750 fails
    // as 1.5. The kind is compared whole here, while the sums go by its first letter.
    if (typ != u"D"_s)
        return amount == unit;
    // A whole multiple: the quotient written without a decimal point or an
    // exponent. A fraction never is; a small whole number always is.
    const double quotient = amount / unit;
    if (quotient != std::trunc(quotient))
        return false;
    if (std::fabs(quotient) < 1000)
        return true;
    const QString text = QString::number(quotient, 'g', QLocale::FloatingPointShortest);
    return !text.contains(u'.') && !text.contains(u'e');
}

void AddSettlementItem(TSettlementValues& values, const QString& typ, double castka, bool countMonths, double zaklad)
{
    const QChar letter = FirstLetter(typ);
    // These two kinds add no amount to any column; their presence alone marks the values as not in
    // order.
    if (letter == u'M' || letter == u'R') {
        values.NezdCIsOK = false;
        return;
    }
    // The item's own amount is not used. When months are counted the caller's yearly amount is
    // set; otherwise nothing happens and the caller sums these items itself.
    if (letter == u'Z') {
        if (countMonths)
            values.Values[scNezdC] = RoundEx(-2, zaklad);
        return;
    }
    for (const TItemKind& kind : kItemKinds) {
        if (letter != QLatin1Char(kind.Letter))
            continue;
        double& sum = values.Values[kind.Sum];
        sum = RoundEx(-2, sum + castka);
        // The count rises by one for each item, not for each wage, and stays as it is for yearly
        // amounts, which cover no particular month.
        if (kind.Months >= 0 && countMonths)
            values.Values[static_cast<std::size_t>(kind.Months)] += 1;
    }
}

TSettlementWriter::TSettlementWriter(db::Database& work, const QString& table) : m_work(work), m_table(table) {}

// Merges a set of values into the employee's row, or starts the row when the personal number is
// new. Nothing reaches the database here. For a known number, 1000 and then 1200 of insurance
// become 2200, whereas a basic part of 30000 stored twice stays 30000.
void TSettlementWriter::StoreSettlementValues(const QString& prac, const TSettlementValues& values)
{
    if (const auto at = m_index.constFind(prac); at != m_index.constEnd()) {
        TRow& row = m_rows[*at];
        for (int i = 0; i < scColumnCount; ++i) {
            const double value = Hundredths(values.Values[static_cast<std::size_t>(i)]);
            double& stored = row.Values[static_cast<std::size_t>(i)];
            stored = IsReplaced(i) ? value : stored + value;
        }
        // One set that is not in order marks the row for good; later sets cannot clear it.
        row.NezdCIsOK = row.NezdCIsOK && values.NezdCIsOK;
        return;
    }
    TRow row;
    row.Prac = prac;
    // The total of a new row starts at 0 whatever the set holds, since CompleteRow works it out
    // from the other columns.
    for (int i = 0; i < scColumnCount; ++i)
        row.Values[static_cast<std::size_t>(i)] =
            i == scNezdCastkyCelkem ? 0.0 : Hundredths(values.Values[static_cast<std::size_t>(i)]);
    row.NezdCIsOK = values.NezdCIsOK;
    // The index takes the size before the row is appended, which is the position the row is about
    // to get. The two lines must not be swapped.
    m_index.insert(prac, m_rows.size());
    m_rows.push_back(std::move(row));
}

QStringList TSettlementWriter::Pracs() const
{
    QStringList pracs;
    pracs.reserve(static_cast<qsizetype>(m_rows.size()));
    for (const TRow& row : m_rows)
        pracs << row.Prac;
    return pracs;
}

// Finishes a row once its sums are in place. A personal number without a row is passed over.
void TSettlementWriter::CompleteRow(const QString& prac, bool basic, double zaklad)
{
    const auto at = m_index.constFind(prac);
    if (at == m_index.constEnd())
        return;
    TRow& row = m_rows[*at];
    const auto value = [&row](TSettlementColumn column) -> double& {
        return row.Values[static_cast<std::size_t>(column)];
    };
    // The basic part is reduced by the pension but never below 0: 70000 less a pension of 50000
    // leaves 20000, and a pension of 80000 leaves 0. Without a declaration the value stored by the
    // pass before stays.
    if (basic) {
        const double rest = zaklad - value(scDuchod);
        value(scNezdC) = rest > 0 ? rest : 0;
    }
    double total = value(scNezdC);
    // The amount for children and the month counts are not part of the total. The sum is set, not
    // added, so completing a row again does not double it.
    for (const TSettlementColumn part :
         {scManzelC, scCInvC, scPInvC, scZtppC, scStudentC, scDarC, scUrokUverC, scPenzPojC, scZivPojC, scOdboryC})
        total += value(part);
    value(scNezdCastkyCelkem) = total;
}

void TSettlementWriter::Flush()
{
    // Rows up to m_written are already in the table. A later call writes just those appended
    // since, and changes made to a written row do not reach the table.
    if (m_written >= m_rows.size())
        return;
    // Several rows a statement (a server answers each statement, not each
    // row), within the engines' limit of bound values.
    constexpr int kColumns = 2 + scColumnCount;
    // With the 30 names of SettlementColumns a row takes 32 values, so a full statement binds 960.
    // More columns raise that figure, and the number of rows may then have to go down.
    constexpr std::size_t kRowsAStatement = 30;
    const auto prepare = [this](std::size_t rows) {
        QString values = u"("_s + QString(u"?, "_s).repeated(kColumns - 1) + u"?)"_s;
        QStringList all(static_cast<qsizetype>(rows), values);
        return m_work.prepare(u"insert into "_s + db::quoteIdentifier(m_table) + u" values "_s + all.join(u", "_s));
    };
    auto tx = m_work.begin();
    // The statement for a full block is prepared once and reused; a shorter one is prepared for
    // what is left at the end. For example, 70 rows go out as 30, 30 and 10.
    std::optional<db::Statement> full;
    while (m_written < m_rows.size()) {
        const std::size_t rows = std::min(kRowsAStatement, m_rows.size() - m_written);
        std::optional<db::Statement> rest;
        if (rows == kRowsAStatement) {
            if (!full)
                full.emplace(prepare(rows));
        } else {
            rest.emplace(prepare(rows));
        }
        db::Statement& insert = rest ? *rest : *full;
        insert.reset();
        // The parameter numbers start at 1 and run on across the rows of a statement. Within a row
        // the order is the personal number, the value columns and the flag, as
        // CreateSettlementTable lays them out.
        int i = 1;
        for (std::size_t n = 0; n < rows; ++n) {
            const TRow& row = m_rows[m_written + n];
            insert.bind(i++, row.Prac);
            for (const double value : row.Values)
                insert.bind(i++, value);
            insert.bind(i++, row.NezdCIsOK);
        }
        insert.queue();
        m_written += rows;
    }
    tx.commit();
}

void CreateSettlementTable(db::Database& work, const QString& table)
{
    std::vector<db::FieldDef> columns = {{u"Prac"_s, db::FieldType::String, 10}};
    for (const QString& name : SettlementColumns())
        columns.push_back({name, db::FieldType::Money, 1});
    columns.push_back({u"NezdCIsOK"_s, db::FieldType::Bool, 1});
    CreateWorkTable(work, table, columns);
}

std::optional<TSettlementData> PrepareSettlementData(TrppInfo& info)
{
    // Every wage row reads the parameters of its month: each month once.
    const payroll::TMzdParametryScope parameters;
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return std::nullopt;
    StoreReportPeriod(info);
    db::Database& work = ReportWorkDatabase();
    TSettlementData data;
    data.Table = NewWorkTableName(u"MRocZuct"_s);
    CreateSettlementTable(work, data.Table);
    ledger::KeepRunWorkTable(info, work, data.Table);
    // The start of the period decides the settlement year, which selects the yearly amounts and
    // the basic part.
    const int rok = info.DateFrom.year();
    TSettlementWriter writer(work, data.Table);
    // A stopped first pass leaves part of the wages: the later passes would
    // only complete figures that are wrong. The rows made are written also
    // then, for the report marked incomplete.
    data.Complete = SettlementWagePass(info, *company, writer);
    if (data.Complete) {
        const std::vector<TSettlementEmployee> employees = ReadSettlementEmployees(*company);
        // When the second pass is stopped the totals pass is not run, and the data count as
        // incomplete.
        data.Complete = SettlementRecurringPass(info, employees, ReadRecurringItems(*company, rok), writer) &&
                        SettlementTotalsPass(info, employees, writer, rok);
    }
    writer.Flush();
    return data;
}

TSTskpDPFOZ2554601V11 ReadRocniZuct(dataset::TDataSet& row, db::Database& company, int rok)
{
    TSTskpDPFOZ2554601V11 r;
    r.Rok = rok;
    r.PoplJmPrijm = payroll::GetZamestFullName(company, FieldText(row, u"Prac"_s));
    r.PoplRodCis = FieldText(row, u"RC"_s);
    // The separator is put in even when the street or the town is empty.
    r.PoplAdresa = FieldText(row, u"Ulice"_s) + u", "_s + FieldText(row, u"Misto"_s);
    r.PoplPSC = FieldText(row, u"PSC"_s);
    for (const QString& column : SettlementColumns())
        r.Values[column] = FieldAmount(row, column);
    return r;
}

void WriteRocniZuctValues(const TSTskpDPFOZ2554601V11& r, QStringList& values)
{
    AddTskpValue(values, u"PoplJmPrijm"_s, r.PoplJmPrijm);
    AddTskpValue(values, u"PoplRodCis"_s, r.PoplRodCis);
    AddTskpValue(values, u"PoplAdresa"_s, r.PoplAdresa);
    AddTskpValue(values, u"PoplPSC"_s, r.PoplPSC);
    // The names ending in "m" carry month counts and come just before the amount they belong to.
    // DanBonusy is written twice, as R25 and as R28.
    static const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"R1", u"UhrnPrijZC"}, {u"R2", u"Pojistne"},      {u"R3", u"ZaklDane"},   {u"R4", u"DarC"},
        {u"R5", u"UrokUverC"},  {u"R6", u"PenzPojC"},      {u"R7", u"ZivPojC"},    {u"R8", u"OdboryC"},
        {u"R13", u"NezdC"},     {u"R14m", u"ManzelMes"},   {u"R14", u"ManzelC"},   {u"R15m", u"CInvMes"},
        {u"R15", u"CInvC"},     {u"R16m", u"PInvMes"},     {u"R16", u"PInvC"},     {u"R17m", u"ZtppMes"},
        {u"R17", u"ZtppC"},     {u"R18m", u"StudentMes"},  {u"R18", u"StudentC"},  {u"R21", u"ZalohaNaDan"},
        {u"R23", u"DetiC"},     {u"R24", u"DanSlevyDeti"}, {u"R25", u"DanBonusy"}, {u"R28", u"DanBonusy"}};
    for (const auto& [name, column] : rows)
        AddTskpAmount(values, QString::fromUtf16(name), 0, r.Values.value(QString::fromUtf16(column)));
}

bool PrepareSettlementReport(TrppInfo& info)
{
    if (!ConfirmTaxYearPeriod(info.DateFrom, info.DateTo))
        return false;
    const std::optional<TSettlementData> data = PrepareSettlementData(info);
    // The report is opened also when a pass was stopped; the form entry below refuses such data
    // instead.
    return data && OpenSettlementRows(info, *data);
}

bool PrepareRocniZuctForm(TrppInfo& info)
{
    if (!ConfirmTaxYearPeriod(info.DateFrom, info.DateTo))
        return false;
    const std::optional<TSettlementData> data = PrepareSettlementData(info);
    if (!data)
        return false;
    if (!data->Complete) {
        MsgBoxWarning(QString(), IncompleteFormDataText());
        return false;
    }
    TAuxQuery* rows = OpenSettlementRows(info, *data);
    if (!rows)
        return false;
    const int rok = info.DateFrom.year();
    // The callback keeps its own copy of the year and looks the company database up anew for each
    // form, giving up quietly when there is none.
    OpenPayrollFormWindow(
        TPayrollFormWindow::Plain, *rows, nullptr, nullptr,
        [rok](dataset::TDataSet& master, dataset::TDataSet*, dataset::TDataSet*, const TrppInfo&) {
            db::Database* company = FindReportDatabase(QString());
            if (!company)
                return;
            const TSTskpDPFOZ2554601V11 record = ReadRocniZuct(master, *company, rok);
            SubmitPayrollForm(
                u"df_07DPFOZ54601_12"_s, [&record](QStringList& values) { WriteRocniZuctValues(record, values); },
                record.PoplJmPrijm);
        },
        info);
    // The forms are made from the window, so the entry reports false even after a successful run.
    return false;
}

}  // namespace pelorn::reports::payroll_forms
