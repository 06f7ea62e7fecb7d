/*
 * Splits each person's advance or cash wage into the denominations of the register and prepares a
 * report with one column of piece counts per denomination. The denominations are read once, from
 * the largest down, and that one list sets the work table's columns, the order of the split and
 * the template's slots. The people are read into memory first, then split and inserted in a second
 * walk. The template is bound last, once the query has been handed over.
 */
#include "reports/data/payroll/QRepMCoins.h"
#include "reports/data/payroll/QRepMCommon.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulas.h"
#include "payroll/data/QMReaders.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <QLocale>
#include <QRegularExpression>

#include <stdexcept>

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

// Takes as many pieces as fit of each denomination in turn, so the list must run from the largest
// to the smallest. 1270 over 1000, 500, 200, 100, 50, 20, 10 gives 1, 0, 1, 0, 1, 1, 0. The result
// has one count per denomination, in the same order; a rest that no denomination covers is not
// returned.
std::vector<int> BreakdownCoins(double amount, const std::vector<double>& denominations)
{
    std::vector<int> pieces;
    pieces.reserve(denominations.size());
    double rest = amount;
    for (double d : denominations) {
        const double whole = RoundToWholeEven(d);
        // Both sides are whole numbers, so the division drops the fraction. A denomination that
        // rounds to less than 1 gets no pieces, which also keeps the divisor from being zero.
        const int count =
            whole >= 1
                ? static_cast<int>(static_cast<long long>(RoundToWholeEven(rest)) / static_cast<long long>(whole))
                : 0;
        pieces.push_back(count);
        rest -= count * d;
    }
    return pieces;
}

QString CoinColumnName(double denomination)
{
    // The work table's columns and the template's bindings both take their names from here, so
    // they match: 50 gives "p50", 0.5 gives "p0.5".
    return u"p"_s + QString::number(denomination, 'g', QLocale::FloatingPointShortest);
}

namespace {

// The walked rows: the amount, MzOb and Pracovnik of each person.
struct TCoinRow {
    QString MzOb = u""_s, Pracovnik;
    double Amount = 0;
};

// The register's denominations from the largest to the smallest.
std::vector<double> ReadDenominations(db::Database& company)
{
    // The descending order is what BreakdownCoins relies on; null amounts are left out.
    std::vector<double> out;
    db::Statement st =
        company.prepare(u"select "_s + Id(u"Castka"_s) + u" from "_s + Id(company.requireTable(u"MPLATIDL.DB"_s)) +
                        u" where "_s + Id(u"Castka"_s) + u" is not null order by "_s + Id(u"Castka"_s) + u" desc"_s);
    while (st.next())
        out.push_back(st.value(0).toDouble());
    return out;
}

// The denomination columns of a breakdown's template: labels "THd01" to
// "THd14" over fields "TDd01" to "TDd14" and their sums "SUMd01" to
// "SUMd14". The register's denominations take the slots from the largest,
// the unused slots stay empty. A register of more denominations than
// slots prints on the generated layout.
constexpr std::size_t kCoinSlots = 14;

void BindCoinSlots(TrppInfo& info, const QString& dataSet, const std::vector<double>& denominations)
{
    if (info.TemplateFile.isEmpty())
        return;
    if (denominations.size() > kCoinSlots) {
        info.TemplateFile.clear();
        return;
    }
    TReportRunState& run = info.Report->Run();
    for (std::size_t i = 0; i < kCoinSlots; ++i) {
        const QString slot = u"%1"_s.arg(i + 1, 2, 10, QLatin1Char('0'));
        const bool used = i < denominations.size();
        const QString column = used ? CoinColumnName(denominations[i]) : QString();
        // The caption shows the number with a decimal comma, 0.5 as "0,5", while the field binding
        // keeps the column's name with its point.
        run.LabelCaptions.emplace_back(
            u"THd"_s + slot, used ? QString::number(denominations[i], 'g', 15).replace(u'.', u',') : QString());
        run.FieldBindings.emplace_back(u"TDd"_s + slot, column);
        // A fractional denomination's column is no name of the expressions.
        const bool summed = used && !column.contains(u'.');
        run.FieldBindings.emplace_back(u"SUMd"_s + slot,
                                       summed ? u"SUM("_s + dataSet + u"."_s + column + u")"_s : QString());
    }
}

// EmployeeAdvance reads Zaloha from the employees, WageAdvance reads Zaloha from the monthly
// wages, and WageCash takes what remains of Dobirka after NaUcet from the monthly wages.
enum class TCoinSource { EmployeeAdvance, WageAdvance, WageCash };

bool PrepareCoinBreakdown(TrppInfo& info, TCoinSource source)
{
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"Mincovka"_s, company);
    if (!query)
        return false;
    const std::vector<double> denominations = ReadDenominations(*company);
    if (denominations.empty()) {
        MsgBoxInfo(QString(), u"Číselník platidel je prázdný, rozpis na platidla nelze připravit."_s);
        return false;
    }
    static const QRegularExpression plain(u"^p[0-9]+(\\.[0-9]+)?$"_s);
    std::vector<db::FieldDef> columns = {{u"MzOb"_s, db::FieldType::String, 7},
                                         {u"Pracovnik"_s, db::FieldType::String, 30},
                                         {u"Castka"_s, db::FieldType::Money, 1}};
    for (double d : denominations) {
        const QString name = CoinColumnName(d);
        // The name is built from register data and becomes a column of the work table, so only
        // "p", digits and one decimal part pass. A minus sign or an exponent ends the run here,
        // before the table is created.
        if (!plain.match(name).hasMatch())
            throw std::runtime_error("Invalid denomination column " + name.toStdString());
        columns.push_back({name, db::FieldType::Int32, 1});
    }

    const bool employees = source == TCoinSource::EmployeeAdvance;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder condition;
    // Cash must be above zero to be listed, while an advance only has to differ from zero, so a
    // negative advance is listed too.
    if (source == TCoinSource::WageCash)
        condition.raw(u"("_s).ident(u"Dobirka"_s).raw(u" - "_s).ident(u"NaUcet"_s).raw(u") > "_s).value(0.0);
    else
        condition.raw(u"("_s).ident(u"Zaloha"_s).raw(u" <> "_s).value(0.0).raw(u")"_s);
    db::SqlBuilder walk;
    walk.raw(u"select "_s + Id(u"Prac"_s) + u", "_s + Id(u"Prijmeni"_s) + u", "_s + Id(u"KrestniJmeno"_s) + u", "_s +
             Id(u"Zaloha"_s));
    // The columns are read by position below: 0 to 3 are Prac, Prijmeni, KrestniJmeno and Zaloha;
    // 4 to 7, present for wages only, are Rok, Mesic, Dobirka and NaUcet.
    if (!employees)
        walk.raw(u", "_s + Id(u"Rok"_s) + u", "_s + Id(u"Mesic"_s) + u", "_s + Id(u"Dobirka"_s) + u", "_s +
                 Id(u"NaUcet"_s));
    walk.raw(u" from "_s + Id(company->requireTable(employees ? u"MZAMEST.DB"_s : u"MMZDY.DB"_s)) + u" tV"_s);
    walk.where(db::SqlBuilder::combine(condition, u"and"_s, selection));
    TFTable* window =
        payroll::dmM ? (employees ? &payroll::dmM->taZamest : &payroll::dmM->taMzdy) : static_cast<TFTable*>(nullptr);
    const QString order = CzechWindowOrder(window);
    if (!order.isEmpty())
        walk.raw(u" order by "_s + order);

    // Reading all the rows first gives the walk below its exact count, which it needs as
    // rows[next++] has no bounds check.
    std::vector<TCoinRow> rows;
    db::Statement st = company->prepare(walk);
    while (st.next()) {
        TCoinRow row;
        row.Pracovnik =
            payroll::FormatPracovnikID(st.value(1).toString(), st.value(2).toString(), st.value(0).toString());
        if (source == TCoinSource::WageCash)
            row.Amount = payroll::ComputeDobVHot(st.value(6).toDouble(), st.value(7).toDouble());
        else
            row.Amount = st.value(3).toDouble();
        if (!employees)
            row.MzOb = payroll::FormatMzdoveObdobi(st.value(4).toInt(), st.value(5).toInt());
        rows.push_back(row);
    }

    const QString table = ledger::NewRunWorkTable(info, u"MMincovka"_s, columns);
    db::Database& work = ReportWorkDatabase();
    // One parameter per column: the three fixed ones and one for each denomination.
    db::Statement insert = PrepareWorkInsert(work, table, static_cast<int>(columns.size()));
    std::size_t next = 0;
    // A failed insert throws and ends the run: no breakdown without a person.
    RunWorkWalk(info, u"Probíhá příprava dat pro sestavu"_s, static_cast<std::int64_t>(rows.size()), [&] {
        const TCoinRow& row = rows[next++];
        insert.bind(1, row.MzOb).bind(2, row.Pracovnik.left(30)).bind(3, row.Amount);
        const std::vector<int> pieces = BreakdownCoins(row.Amount, denominations);
        // Parameters count from 1 and the first three are taken, so the first denomination goes to
        // 4. Columns and counts both follow the order of denominations, which keeps each count
        // under its own column.
        for (std::size_t i = 0; i < pieces.size(); ++i)
            insert.bind(static_cast<int>(i) + 4, pieces[i]);
        insert.exec();
        insert.reset();
    });

    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + ledger::WorkTableRef(*company, table) + u" tV"_s);
    if (!HandOverReportQuery(info, *query, statement, true))
        return false;
    // The sums in the template name the query as their data set, hence its name is passed on.
    BindCoinSlots(info, query->Name(), denominations);
    return true;
}

}  // namespace

bool PrepareAdvanceCoinBreakdownReport(TrppInfo& info)
{
    return PrepareCoinBreakdown(info, TCoinSource::EmployeeAdvance);
}
bool PrepareWageAdvanceCoinBreakdownReport(TrppInfo& info)
{
    return PrepareCoinBreakdown(info, TCoinSource::WageAdvance);
}
bool PrepareWageCashCoinBreakdownReport(TrppInfo& info) { return PrepareCoinBreakdown(info, TCoinSource::WageCash); }

}  // namespace pelorn::reports::wages
