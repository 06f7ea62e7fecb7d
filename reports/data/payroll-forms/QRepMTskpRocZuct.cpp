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

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpValue;

namespace {

// The sum column and the month-count column of an item kind.
struct TItemKind {
    char Letter;
    const char16_t* Sum;
    const char16_t* Months;  // null: not counted
};
constexpr TItemKind kItemKinds[] = {
    {'A', u"DarC", nullptr},           {'C', u"CInvC", u"CInvMes"},         {'D', u"DetiC", nullptr},
    {'E', u"PenzPojC", u"PenzPojMes"}, {'I', u"ZivPojC", u"ZivPojMes"},     {'N', u"ManzelC", u"ManzelMes"},
    {'O', u"OdboryC", nullptr},        {'P', u"PInvC", u"PInvMes"},         {'S', u"StudentC", u"StudentMes"},
    {'T', u"ZtppC", u"ZtppMes"},       {'U', u"UrokUverC", u"UrokUverMes"},
};

// Replaced, not added, when a row is written again.
bool IsReplaced(const QString& column) { return column == u"NezdC"_s || column == u"Duchod"_s; }

QChar FirstLetter(const QString& typ) { return typ.isEmpty() ? QChar(u' ') : typ.at(0); }

// The recurring amounts of an employee, bound by the personal number.
db::Statement PrepareItems(db::Database& company, const QString& table, const QString& key)
{
    return company.prepare(u"select * from "_s + db::quoteIdentifier(company.requireTable(table)) + u" where "_s +
                           db::quoteIdentifier(key) + u" = ?"_s);
}

// The items (kind, amount) of the wage rows a condition over the wage table
// (alias "tM") selects, by the wage's key: one read for the whole run.
QHash<int, QList<QPair<QString, double>>> ReadWageItems(db::Database& company, const db::SqlBuilder& wages)
{
    db::SqlBuilder q;
    q.raw(u"select i."_s).ident(u"KlicMzdy"_s).raw(u", i."_s).ident(u"Typ"_s).raw(u", i."_s).ident(u"Castka"_s);
    q.raw(u" from "_s).ident(company.requireTable(u"MNEZDC.DB"_s)).raw(u" i where i."_s).ident(u"KlicMzdy"_s);
    q.raw(u" in (select tM."_s).ident(u"Klic"_s).raw(u" from "_s).ident(company.requireTable(u"MMZDY.DB"_s));
    q.raw(u" tM where "_s).append(wages).raw(u") order by i."_s).ident(u"KlicMzdy"_s).raw(u", i."_s);
    q.ident(u"Klic"_s);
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
    dataset::TQuery wagesQuery(&company);
    SetReportQueryStatement(wagesQuery, TaxSummarySourceStatement(company, selection));
    wagesQuery.Open();
    wagesQuery.First();
    const QHash<int, QList<QPair<QString, double>>> items =
        ReadWageItems(company, TaxSummarySourceCondition(selection));
    return wages::RunWorkWalk(
        info, u"Příprava dat pro daň z příjmů z měsíčních mezd "_s, wagesQuery.RecordCount(), [&] {
            const TTaxSummaryMonth month = TaxSummaryMonthOf(wagesQuery);
            const int wageRok = wagesQuery.FieldByName(u"Rok"_s)->AsInteger();
            TSettlementValues v;
            v.Values[u"UhrnPrijZC"_s] = month.UhrnPrijZC;
            v.Values[u"Pojistne"_s] = month.Pojistne;
            v.Values[u"ZaklDane"_s] = month.ZaklDane;
            v.Values[u"DanZvyh"_s] = RoundEx(-2, FieldAmount(wagesQuery, u"DanSleva"_s) + month.DanZvyh);
            v.Values[u"DanSlevy"_s] = month.DanSlevy;
            v.Values[u"DanSlevyDeti"_s] = month.DanSlevyDeti;
            v.Values[u"DanBonusy"_s] = month.DanBonusy;
            v.Values[u"ZalohaNaDan"_s] = month.ZalohaNaDan;
            const auto wageItems = items.constFind(wagesQuery.FieldByName(u"Klic"_s)->AsInteger());
            if (wageItems != items.constEnd()) {
                for (const auto& [kind, amount] : *wageItems) {
                    if (v.NezdCIsOK)
                        v.NezdCIsOK = CheckMonthlyCreditAmount(kind, wageRok, amount);
                    AddSettlementItem(v, kind, amount, true, payroll::AnnualTaxCreditAmount(u"Z"_s, wageRok));
                }
            }
            writer.StoreSettlementValues(FieldText(wagesQuery, u"Prac"_s), v);
            wagesQuery.Next();
        });
}

// Pass 2: the employees' yearly amounts of the settlement year.
bool SettlementRecurringPass(TrppInfo& info, db::Database& company, TSettlementWriter& writer, int rok)
{
    dataset::TQuery employees(&company);
    employees.SetSQL(u"select * from "_s + db::quoteIdentifier(company.requireTable(u"MZAMEST.DB"_s)));
    employees.Open();
    employees.First();
    db::Statement recurring = PrepareItems(company, u"MOPNEZDC.DB"_s, u"Prac"_s);
    const int typ = recurring.columnIndex(u"Typ"_s), castka = recurring.columnIndex(u"RocCastka"_s),
              year = recurring.columnIndex(u"Rok"_s);
    return wages::RunWorkWalk(info, u"Plnění ročních nezdanitelných částek"_s, employees.RecordCount(), [&] {
        const QString prac = FieldText(employees, u"Prac"_s);
        if (writer.SettlementRowExists(prac)) {
            TSettlementValues v;
            recurring.reset();
            recurring.bind(1, prac);
            double zaklad = 0;
            while (recurring.next()) {
                const double amount = recurring.real(castka);
                if (recurring.integer(year) != rok || RoundEx(-2, amount) == 0)
                    continue;
                const QString kind = recurring.text(typ);
                if (FirstLetter(kind) == u'Z')
                    zaklad += amount;
                AddSettlementItem(v, kind, amount, false, 0);
            }
            v.Values[u"DetiC"_s] = 0;
            v.Values[u"NezdC"_s] = RoundEx(-2, zaklad);
            v.Values[u"ZaklDane"_s] = FieldAmount(employees, u"ZakladDane"_s);
            v.Values[u"Duchod"_s] = FieldAmount(employees, u"Duchod"_s);
            v.Values[u"ZalohaNaDan"_s] = FieldAmount(employees, u"OdvedUhrn"_s);
            writer.StoreSettlementValues(prac, v);
        }
        employees.Next();
    });
}

// Pass 3: the basic part of a signed declaration and the total of the
// non-taxable parts.
bool SettlementTotalsPass(TrppInfo& info, db::Database& company, TSettlementWriter& writer, int rok)
{
    const QStringList pracs = writer.Pracs();
    const double zaklad = RoundEx(-2, payroll::AnnualTaxCreditAmount(u"Z"_s, rok));
    qsizetype n = 0;
    return wages::RunWorkWalk(info, u"Výpočet zúčtování daně"_s, pracs.size(), [&] {
        const QString& prac = pracs[n++];
        writer.CompleteRow(prac, payroll::GetZamestProhlaseni(company, prac), zaklad);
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
    if (unit == 0)
        return true;
    const double amount = RoundEx(-2, castka);
    if (typ != u"D"_s)
        return amount == unit;
    const QString quotient = QString::number(amount / unit, 'g', QLocale::FloatingPointShortest);
    return !quotient.contains(u'.') && !quotient.contains(u'e');
}

void AddSettlementItem(TSettlementValues& values, const QString& typ, double castka, bool countMonths, double zaklad)
{
    const QChar letter = FirstLetter(typ);
    if (letter == u'M' || letter == u'R') {
        values.NezdCIsOK = false;
        return;
    }
    if (letter == u'Z') {
        if (countMonths)
            values.Values[u"NezdC"_s] = RoundEx(-2, zaklad);
        return;
    }
    for (const TItemKind& kind : kItemKinds) {
        if (letter != QLatin1Char(kind.Letter))
            continue;
        double& sum = values.Values[QString::fromUtf16(kind.Sum)];
        sum = RoundEx(-2, sum + castka);
        if (kind.Months && countMonths)
            values.Values[QString::fromUtf16(kind.Months)] += 1;
    }
}

TSettlementWriter::TSettlementWriter(db::Database& work, const QString& table) : m_work(work), m_table(table) {}

void TSettlementWriter::StoreSettlementValues(const QString& prac, const TSettlementValues& values)
{
    const QStringList& columns = SettlementColumns();
    if (const auto at = m_index.constFind(prac); at != m_index.constEnd()) {
        TRow& row = m_rows[*at];
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const double value = RoundEx(-2, values.Values.value(columns[i]));
            double& stored = row.Values[static_cast<std::size_t>(i)];
            stored = IsReplaced(columns[i]) ? value : stored + value;
        }
        row.NezdCIsOK = row.NezdCIsOK && values.NezdCIsOK;
        return;
    }
    TRow row;
    row.Prac = prac;
    row.Values.reserve(static_cast<std::size_t>(columns.size()));
    for (const QString& column : columns)
        row.Values.push_back(column == u"NezdCastkyCelkem"_s ? 0.0 : RoundEx(-2, values.Values.value(column)));
    row.NezdCIsOK = values.NezdCIsOK;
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

void TSettlementWriter::CompleteRow(const QString& prac, bool basic, double zaklad)
{
    const auto at = m_index.constFind(prac);
    if (at == m_index.constEnd())
        return;
    const QStringList& columns = SettlementColumns();
    TRow& row = m_rows[*at];
    const auto value = [&](const QString& column) -> double& {
        return row.Values[static_cast<std::size_t>(columns.indexOf(column))];
    };
    if (basic) {
        const double rest = zaklad - value(u"Duchod"_s);
        value(u"NezdC"_s) = rest > 0 ? rest : 0;
    }
    double total = value(u"NezdC"_s);
    for (const QString& part : {u"ManzelC"_s, u"CInvC"_s, u"PInvC"_s, u"ZtppC"_s, u"StudentC"_s, u"DarC"_s,
                                u"UrokUverC"_s, u"PenzPojC"_s, u"ZivPojC"_s, u"OdboryC"_s})
        total += value(part);
    value(u"NezdCastkyCelkem"_s) = total;
}

void TSettlementWriter::Flush()
{
    if (m_written >= m_rows.size())
        return;
    const QStringList& columns = SettlementColumns();
    auto tx = m_work.begin();
    db::Statement insert = wages::PrepareWorkInsert(m_work, m_table, 2 + static_cast<int>(columns.size()));
    for (; m_written < m_rows.size(); ++m_written) {
        const TRow& row = m_rows[m_written];
        insert.reset();
        insert.bind(1, row.Prac);
        int i = 2;
        for (const double value : row.Values)
            insert.bind(i++, value);
        insert.bind(i, row.NezdCIsOK);
        insert.exec();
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
    const int rok = info.DateFrom.year();
    TSettlementWriter writer(work, data.Table);
    // A stopped first pass leaves part of the wages: the later passes would
    // only complete figures that are wrong. The rows made are written also
    // then, for the report marked incomplete.
    data.Complete = SettlementWagePass(info, *company, writer) &&
                    SettlementRecurringPass(info, *company, writer, rok) &&
                    SettlementTotalsPass(info, *company, writer, rok);
    writer.Flush();
    return data;
}

TSTskpDPFOZ2554601V11 ReadRocniZuct(dataset::TDataSet& row, db::Database& company, int rok)
{
    TSTskpDPFOZ2554601V11 r;
    r.Rok = rok;
    r.PoplJmPrijm = payroll::GetZamestFullName(company, FieldText(row, u"Prac"_s));
    r.PoplRodCis = FieldText(row, u"RC"_s);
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
    return false;
}

}  // namespace pelorn::reports::payroll_forms
