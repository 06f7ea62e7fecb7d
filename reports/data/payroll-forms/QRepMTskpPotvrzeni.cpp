/*
 * Makes the yearly tax certificate of employees, as a report and as two official forms with
 * different row layouts. PrepareTaxCertificateData reads the wage rows, computes each month's
 * amounts and adds them up per employee in one work table, and puts the children in another. The
 * report and the forms then open the summary joined with the employees as master and the children
 * as detail; for a form, a record is read from both and written as named values. The months must
 * be stored in ascending order, as the accounted period is taken from the first and the last one
 * stored.
 */
#include "reports/data/payroll-forms/QRepMTskpPotvrzeni.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "forms-official/data/QTskpBody.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/QGGenUtils.h"
#include "payroll/data/QMFormulas.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll/QRepMCommon.h"

#include <algorithm>
#include <tuple>
#include <stdexcept>

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpInt;
using forms_official::AddTskpValue;

namespace {

// The names here and the values in AmountsOf must keep the same order, because the statements bind
// by position: Pojistne is second in both, so it is parameter 2 of the update and, after the three
// text columns, parameter 5 of the insert. A new amount has to be added to both lists at the same
// place.
const QStringList kSummaryAmounts = {u"UhrnPrijZC"_s, u"Pojistne"_s, u"PojistneCel"_s, u"ZaklDane"_s,
                                     u"DanZvyh"_s,    u"DanSlevy"_s, u"DanBonusy"_s,   u"ZalohaNaDan"_s};

QList<double> AmountsOf(const TTaxSummaryMonth& m)
{
    return {m.UhrnPrijZC, m.Pojistne, m.PojistneCel, m.ZaklDane, m.DanZvyh, m.DanSlevy, m.DanBonusy, m.ZalohaNaDan};
}

// The same flag picks the writer in GeneratePotvrzeni. Definition and writer belong together,
// since the two layouts put the same amounts in rows with different numbers.
QString CertificateDefId(bool rules2008) { return rules2008 ? u"df_08DPFOZ5460_16"_s : u"df_07DPFOZ5460_15"_s; }

// Writes the part the two layouts share. From R5 on their rows differ, so each writer adds its own
// rows between this head and WriteFoot.
void WriteHead(const TSTskpDPFOZ255460V14& r, QStringList& values)
{
    AddTskpInt(values, u"ZdObdobi"_s, r.ZdObdobi);
    AddTskpValue(values, u"JmPrijm"_s, r.JmPrijm);
    AddTskpValue(values, u"RodCis"_s, r.RodCis);
    AddTskpValue(values, u"Adresa"_s, r.Adresa);
    AddTskpValue(values, u"PSC"_s, r.PSC);
    AddTskpAmount(values, u"R1"_s, 0, r.UhrnPrijZC);
    AddTskpAmount(values, u"R2"_s, 0, r.UhrnPrijZC);
    AddTskpValue(values, u"R3"_s, r.ZuctovanoOd + u"-"_s + r.ZuctovanoDo);
}

void WriteFoot(const TSTskpDPFOZ255460V14& r, QStringList& values)
{
    // Runs at least to kCertificateChildRows, so unused rows are added as empty texts, and beyond
    // it when there are more children, so that none is dropped.
    for (int n = 1; n <= std::max<int>(kCertificateChildRows, r.Deti.size()); ++n) {
        const TCertificateChild child = r.Deti.value(n - 1);
        AddTskpValue(values, u"DetiOdDo"_s + QString::number(n), child.OdDo);
        // Past the end of the list value() gives an empty child; without this test such a row
        // would hold the single space that joins name and number.
        AddTskpValue(values, u"DetiJmRC"_s + QString::number(n),
                     n <= r.Deti.size() ? child.Jmeno + u" "_s + child.RC : QString());
    }
    AddTskpValue(values, u"PlatJmeno"_s, r.PlatJmeno);
    AddTskpValue(values, u"PlatUlice"_s, r.PlatUlice);
    AddTskpValue(values, u"PlatMisto"_s, r.PlatMisto);
    AddTskpValue(values, u"PlatDIC"_s, r.PlatDIC);
    AddTskpValue(values, u"Vyhotovil"_s, r.Vyhotovil);
    AddTskpValue(values, u"Telefon"_s, r.Telefon);
    AddTskpValue(values, u"Datum"_s, r.Datum);
}

// The :Prac parameter stays open here: the query gives the children of one employee at a time, to
// go with the current row of the summary. The form window and the report share this text.
QString ChildrenSql(const QString& children)
{
    return u"select * from "_s + db::quoteIdentifier(children) + u" tD where ("_s + db::quoteIdentifier(u"Prac"_s) +
           u" = :Prac)"_s;
}

// Makes the form for the employee on which summary stands. The company database is looked up again
// here instead of being carried over from the preparation; when none is found, nothing is made.
void GeneratePotvrzeni(dataset::TDataSet& summary, dataset::TDataSet& children, bool rules2008, int year)
{
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return;
    const TSTskpDPFOZ255460V14 record =
        ReadPotvrzeni(summary, children, *company, year, OpenCertificatePayer(),
                      data::CurrentUser ? data::CurrentUser->UserName() : QString(), QDate::currentDate());
    const bool made = SubmitPayrollForm(
        CertificateDefId(rules2008),
        [&record, rules2008](QStringList& values) {
            rules2008 ? WritePotvrzeni16Values(record, values) : WritePotvrzeni15Values(record, values);
        },
        record.JmPrijm);
    const QString overflow = CertificateChildrenOverflowMessage(record);
    // The message speaks of further children on a continuation sheet, so it is shown just when the
    // form was really made and some children did not fit.
    if (made && !overflow.isEmpty())
        MsgBoxInfo(QString(), overflow);
}

// Entries 4263 and 4265.
bool PreparePotvrzeniForm(TrppInfo& info, bool rules2008)
{
    if (!ConfirmTaxYearPeriod(info.DateFrom, info.DateTo))
        return false;
    const std::optional<TTaxCertificateData> data = PrepareTaxCertificateData(info);
    if (!data)
        return false;
    // The form stops here when the data is marked incomplete, because the yearly totals would then
    // lack some months.
    if (!data->Complete) {
        MsgBoxWarning(QString(), IncompleteFormDataText());
        return false;
    }
    // Not tested for null, because PrepareTaxCertificateData has already given up without a
    // company database.
    db::Database* company = FindReportDatabase(QString());
    TAuxQuery* summary = CreateReportQuery(PayrollFormSourceName(info, u"Potvrzeni"_s), *info.Report, *company);
    if (!summary)
        return false;
    // The children's query takes its name from the summary's, with a "D" added, and runs on the
    // work database, where their table was created; the summary runs on the company database
    // because it joins the employees.
    TAuxQuery* children = CreateReportQuery(summary->Name() + u"D"_s, *info.Report, ReportWorkDatabase());
    if (!children)
        return false;
    if (!wages::HandOverReportQuery(info, *summary, WorkRowsWithEmployees(*company, data->Summary), true))
        return false;
    children->SetSQL(ChildrenSql(data->Children));
    const int year = info.DateFrom.year();
    // The callback captures the flag and the year by value, so it does not depend on the locals of
    // this function. It does nothing without a detail dataset.
    OpenPayrollFormWindow(
        TPayrollFormWindow::Detail, *summary, children, nullptr,
        [rules2008, year](dataset::TDataSet& master, dataset::TDataSet* detail, dataset::TDataSet*, const TrppInfo&) {
            if (detail)
                GeneratePotvrzeni(master, *detail, rules2008, year);
        },
        info);
    // False is the result after opening the window too, so a caller cannot tell success from
    // refusal by it.
    return false;
}

}  // namespace

// The outer join keeps a summary row whose employee is not in MZAMEST; its employee columns are
// then null. The joined columns are what ReadPotvrzeni takes RC, Ulice, Misto and PSC from, so an
// inner join would lose certificates and a join without tZ would lose addresses.
db::SqlBuilder WorkRowsWithEmployees(db::Database& company, const QString& table)
{
    db::SqlBuilder q;
    q.raw(u"select * from "_s + ledger::WorkTableRef(company, table) + u" tD left outer join "_s +
          ledger::CompanyTableRef(company, u"MZAMEST.DB"_s) + u" tZ on (tD."_s + db::quoteIdentifier(u"Prac"_s) +
          u" = tZ."_s + db::quoteIdentifier(u"Prac"_s) + u")"_s);
    return q;
}

// Turns one wage row into the amounts of its month. Some are copied from the row, others are
// computed again with the rules of that year and month, and all are rounded before they are added
// up, so a yearly total is the sum of rounded months.
TTaxSummaryMonth TaxSummaryMonthOf(const TTaxSummaryWage& wage)
{
    const int rok = wage.Rok;
    const int mesic = wage.Mesic;
    const double hruba = wage.HrubaMzda;
    TTaxSummaryMonth m;
    m.UhrnPrijZC = hruba + wage.ZaklDanZv;
    m.Pojistne = wage.ZPZa + wage.SPZa;
    // Includes what Pojistne already holds, so their difference is the part above it. With a ZP
    // total of 1350, ZPZa 450, SPZa 650 and a ComputeSPPodnik of 2500, this is 4500, Pojistne is
    // 1100, and the 3400 between them is 900 plus 2500.
    m.PojistneCel = payroll::ComputeZPCelkem(rok, mesic, wage.ZaklZP) + wage.SPZa +
                    payroll::ComputeSPPodnik(rok, mesic, wage.ZaklSP);
    m.ZaklDane = wage.ZaklDan;
    m.DanZvyh = wage.DanZvyh;
    // This tax is needed just as an input of the relief computation that follows. The advance
    // stored in the summary comes from wage.Dan instead.
    const double dan = payroll::ComputeZalohaDane(rok, mesic, wage.TypDan, wage.Prohlaseni, hruba,
                                                  payroll::ComputeZaklDaneRound(wage.TypDan, wage.ZaklDanSn));
    const payroll::TDanZvyhodneni slevy = payroll::ComputeDanZvyhodneni(
        rok, mesic, wage.DnyVMes, wage.HodVMes, wage.OdpracovaneH, m.DanZvyh, hruba,
        payroll::MzdParametryMesice(rok, mesic).Par.ZDRMinZaklad, dan, wage.FillInt1, wage.DanSleva);
    m.DanSlevy = slevy.SlevaUplatnena + slevy.JineSlevy;
    m.DanBonusy = slevy.Bonus;
    m.DanSlevyDeti = slevy.SlevaUplatnena;
    // A negative tax counts as no advance: -200 becomes 0 and does not lower the other months'
    // sum.
    m.ZalohaNaDan = std::max(wage.Dan, 0.0);
    m.Obdobi = payroll::FormatMzdoveObdobi(rok, mesic);
    // The columns sum whole hundredths.
    for (double* a : {&m.UhrnPrijZC, &m.Pojistne, &m.PojistneCel, &m.ZaklDane, &m.DanZvyh, &m.DanSlevy, &m.DanBonusy,
                      &m.DanSlevyDeti, &m.ZalohaNaDan})
        *a = RoundEx(-2, *a);
    return m;
}

void CreateTaxSummaryTable(db::Database& work, const QString& table)
{
    // The three texts must stay in front and in this order, because the insert binds them as
    // parameters 1 to 3 and the amounts from 4 on.
    std::vector<db::FieldDef> columns = {{u"Prac"_s, db::FieldType::String, 10},
                                         {u"ZuctovanoOd"_s, db::FieldType::String, 10},
                                         {u"ZuctovanoDo"_s, db::FieldType::String, 10}};
    for (const QString& name : kSummaryAmounts)
        columns.push_back({name, db::FieldType::Money, 1});
    CreateWorkTable(work, table, columns);
}

namespace {

// Builds one statement that adds to the eight amounts and replaces ZuctovanoDo: parameters 1 to 8
// are the amounts, 9 the period and 10 the employee. ZuctovanoOd is left alone, so it keeps the
// first month. The comma after each amount is right because ZuctovanoDo follows the last one.
db::Statement PrepareSummaryUpdate(db::Database& work, const QString& table)
{
    QString sql = u"update "_s + db::quoteIdentifier(table) + u" set "_s;
    for (const QString& name : kSummaryAmounts)
        sql += db::quoteIdentifier(name) + u" = "_s + db::quoteIdentifier(name) + u" + ?, "_s;
    sql += db::quoteIdentifier(u"ZuctovanoDo"_s) + u" = ? where "_s + db::quoteIdentifier(u"Prac"_s) + u" = ?"_s;
    return work.prepare(sql);
}

}  // namespace

// Both statements are prepared once and reset for each month. They name the table, which
// PrepareTaxCertificateData therefore creates before it builds the writer.
TTaxSummaryWriter::TTaxSummaryWriter(db::Database& work, const QString& table)
    : m_update(PrepareSummaryUpdate(work, table)),
      m_insert(wages::PrepareWorkInsert(work, table, 3 + static_cast<int>(kSummaryAmounts.size())))
{
}

// Tries the update first and inserts when no row was changed, so the first month of an employee
// creates the row and later ones add to it. Months of 20000 and 21000 give 41000. ZuctovanoDo is
// the last month stored, not the latest by date, so the caller must pass an employee's months in
// ascending order. A gap between months does not show in the period.
void TTaxSummaryWriter::StoreTaxSummaryMonth(const QString& prac, const TTaxSummaryMonth& month)
{
    const QList<double> amounts = AmountsOf(month);
    m_update.reset();
    int i = 1;
    for (double a : amounts)
        m_update.bind(i++, a);
    m_update.bind(i++, month.Obdobi);
    m_update.bind(i, prac);
    if (m_update.exec() > 0)
        return;
    m_insert.reset();
    m_insert.bind(1, prac).bind(2, month.Obdobi).bind(3, month.Obdobi);
    i = 4;
    for (double a : amounts)
        m_insert.bind(i++, a);
    m_insert.exec();
}

// An empty selection is not combined, as that would leave an "and" with nothing on one side.
db::SqlBuilder TaxSummarySourceCondition(const db::SqlBuilder& selection)
{
    db::SqlBuilder payers;
    payers.ident(u"TypDan"_s).raw(u" = "_s).value(u"Z"_s);
    return selection.isEmpty() ? payers : db::SqlBuilder::combine(payers, u"and"_s, selection);
}

db::SqlBuilder TaxSummarySourceStatement(db::Database& company, const db::SqlBuilder& selection)
{
    // The columns the walks read (TaxSummaryMonthOf, the key and the
    // employee), not the whole wide wage row.
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Klic"_s,      u"Prac"_s,     u"Rok"_s,        u"Mesic"_s,   u"TypDan"_s,  u"HrubaMzda"_s,
                    u"ZaklDanZv"_s, u"ZPZa"_s,     u"SPZa"_s,       u"ZaklZP"_s,  u"ZaklSP"_s,  u"ZaklDan"_s,
                    u"ZaklDanSn"_s, u"DanZvyh"_s,  u"Prohlaseni"_s, u"DnyVMes"_s, u"HodVMes"_s, u"OdpracovaneH"_s,
                    u"FillInt1"_s,  u"DanSleva"_s, u"Dan"_s})
        .raw(u" from "_s + db::quoteIdentifier(company.requireTable(u"MMZDY.DB"_s)) + u" tM where "_s);
    // The "where" is already written, which works because the condition holds at least the TypDan
    // test even without a selection.
    q.append(TaxSummarySourceCondition(selection));
    return q;
}

// Reads all matching wage rows into memory and sorts them there, by employee and then by month.
// That order is what StoreTaxSummaryMonth relies on for the accounted period.
std::vector<TTaxSummaryWage> ReadTaxSummaryWages(db::Database& company, const db::SqlBuilder& selection)
{
    db::Statement st = company.prepare(TaxSummarySourceStatement(company, selection));
    // Finds each column's position by name once, before the rows are read. A name missing from the
    // select list throws at once, even when no wage row matches.
    const auto column = [&st](const QString& name) {
        const int at = st.columnIndex(name);
        if (at < 0)
            throw std::logic_error("a wage column the summaries read is missing");
        return at;
    };
    struct TAmount {
        double TTaxSummaryWage::*Member;
        int Column;
    };
    // Pairs each amount's member with its column so one loop fills them all. A new amount needs a
    // member in TTaxSummaryWage, a name in the select list and a line here.
    const TAmount amounts[] = {{&TTaxSummaryWage::HrubaMzda, column(u"HrubaMzda"_s)},
                               {&TTaxSummaryWage::ZaklDanZv, column(u"ZaklDanZv"_s)},
                               {&TTaxSummaryWage::ZPZa, column(u"ZPZa"_s)},
                               {&TTaxSummaryWage::SPZa, column(u"SPZa"_s)},
                               {&TTaxSummaryWage::ZaklZP, column(u"ZaklZP"_s)},
                               {&TTaxSummaryWage::ZaklSP, column(u"ZaklSP"_s)},
                               {&TTaxSummaryWage::ZaklDan, column(u"ZaklDan"_s)},
                               {&TTaxSummaryWage::ZaklDanSn, column(u"ZaklDanSn"_s)},
                               {&TTaxSummaryWage::DanZvyh, column(u"DanZvyh"_s)},
                               {&TTaxSummaryWage::DnyVMes, column(u"DnyVMes"_s)},
                               {&TTaxSummaryWage::HodVMes, column(u"HodVMes"_s)},
                               {&TTaxSummaryWage::OdpracovaneH, column(u"OdpracovaneH"_s)},
                               {&TTaxSummaryWage::DanSleva, column(u"DanSleva"_s)},
                               {&TTaxSummaryWage::Dan, column(u"Dan"_s)}};
    const int klic = column(u"Klic"_s), prac = column(u"Prac"_s), rok = column(u"Rok"_s), mesic = column(u"Mesic"_s),
              typDan = column(u"TypDan"_s), prohlaseni = column(u"Prohlaseni"_s), fillInt1 = column(u"FillInt1"_s);
    std::vector<TTaxSummaryWage> wages;
    while (st.next()) {
        TTaxSummaryWage& w = wages.emplace_back();
        w.Klic = st.integer(klic);
        w.Prac = st.text(prac);
        w.Rok = st.integer(rok);
        w.Mesic = st.integer(mesic);
        w.TypDan = st.text(typDan);
        for (const TAmount& a : amounts)
            w.*a.Member = st.real(a.Column);
        w.Prohlaseni = st.boolean(prohlaseni);
        w.FillInt1 = st.integer(fillInt1);
    }
    // By employee in the order of the personal numbers' column (Czech, the
    // texts equal by it by their code points), then by year and month; the
    // rows of one month in the order they were read. The few personal
    // numbers are compared as texts, the rows by their places among them.
    QHash<QString, int> place;
    // The 0 is a placeholder: this pass just collects the distinct personal numbers, and their
    // real places are set after the sort.
    for (const TTaxSummaryWage& w : wages)
        place.insert(w.Prac, 0);
    QStringList pracs = place.keys();
    std::sort(pracs.begin(), pracs.end(),
              [](const QString& a, const QString& b) { return db::compareCzech(a, b) < 0; });
    for (int i = 0; i < pracs.size(); ++i)
        place[pracs.at(i)] = i;
    // Holds each row's employee place and its index in wages, so the sort moves small pairs
    // instead of whole rows. Rows of B, A, B give the pairs (1,0), (0,1), (1,2), since A has place
    // 0 and B place 1.
    std::vector<std::pair<int, std::size_t>> order;
    order.reserve(wages.size());
    for (std::size_t i = 0; i < wages.size(); ++i)
        order.emplace_back(place.value(wages[i].Prac), i);
    std::stable_sort(order.begin(), order.end(), [&wages](const auto& a, const auto& b) {
        const TTaxSummaryWage& x = wages[a.second];
        const TTaxSummaryWage& y = wages[b.second];
        return std::tie(a.first, x.Rok, x.Mesic) < std::tie(b.first, y.Rok, y.Mesic);
    });
    std::vector<TTaxSummaryWage> sorted;
    sorted.reserve(wages.size());
    // Each index occurs once in order, so no row is read after it was moved. This must come after
    // the sort, whose comparison still reads the rows in wages.
    for (const auto& [p, i] : order)
        sorted.push_back(std::move(wages[i]));
    return sorted;
}

void CreateCertificateChildrenTable(db::Database& work, const QString& table)
{
    CreateWorkTable(work, table,
                    {{u"Prac"_s, db::FieldType::String, 10},
                     {u"Jmeno"_s, db::FieldType::String, 30},
                     {u"RC"_s, db::FieldType::String, 11},
                     {u"Narozeni"_s, db::FieldType::Date, 1},
                     {u"UplatneniOd"_s, db::FieldType::String, 7},
                     {u"UplatneniDo"_s, db::FieldType::String, 7}});
}

// Takes the flagged children of the whole company, not just of the selected employees; the detail
// query later picks those of one employee. The six values are bound in the column order of
// CreateCertificateChildrenTable.
void FillCertificateChildrenTable(db::Database& company, db::Database& work, const QString& table, const QDate& from,
                                  const QDate& to)
{
    db::SqlBuilder children;
    children.raw(u"select "_s)
        .identList({u"Prac"_s, u"Jmeno"_s, u"RC"_s, u"Narozeni"_s})
        .raw(u" from "_s)
        .ident(company.requireTable(u"MDETI.DB"_s))
        .raw(u" where "_s)
        .ident(u"UplatnitNezdC"_s)
        .raw(u" = "_s)
        .value(true)
        .raw(u" order by "_s)
        .identList({u"Prac"_s, u"Jmeno"_s});
    db::Statement st = company.prepare(children);
    db::Statement insert = wages::PrepareWorkInsert(work, table, 6);
    while (st.next()) {
        const QDate narozeni = st.date(3);
        // A child born after the period is left out. One without a valid birth date stays and is
        // counted for the whole period.
        if (narozeni.isValid() && narozeni > to)
            continue;
        // The claim starts at birth when that falls within the period. For January to December
        // 2008, a child born on 15 May 2008 runs from May, one born in 2001 from January; both end
        // in December.
        const QDate od = narozeni.isValid() && narozeni >= from ? narozeni : from;
        insert.reset();
        insert.bind(1, st.text(0))
            .bind(2, st.text(1))
            .bind(3, st.text(2))
            .bind(4, narozeni)
            .bind(5, payroll::FormatObdobiMRR(od))
            .bind(6, payroll::FormatObdobiMRR(to));
        insert.exec();
    }
}

// Gives nothing just when no company database is found; a walk that did not finish is told by
// Complete being false. Each work table is handed to KeepRunWorkTable right after it is created,
// before rows go in.
std::optional<TTaxCertificateData> PrepareTaxCertificateData(TrppInfo& info)
{
    // Every wage row reads the parameters of its month: each month once.
    const payroll::TMzdParametryScope parameters;
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return std::nullopt;
    StoreReportPeriod(info);
    db::Database& work = ReportWorkDatabase();
    TTaxCertificateData data;
    data.Summary = NewWorkTableName(u"MPotvrz"_s);
    CreateTaxSummaryTable(work, data.Summary);
    ledger::KeepRunWorkTable(info, work, data.Summary);

    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    const std::vector<TTaxSummaryWage> wageRows = ReadTaxSummaryWages(*company, selection);
    TTaxSummaryWriter writer(work, data.Summary);
    // Counts the rows handled so far. The walk gets the number of wage rows as its step count, and
    // each step takes the next row, which keeps the sorted order.
    std::size_t next = 0;
    data.Complete = wages::RunWorkWalk(info, u"Příprava dat pro daň z příjmů z měsíčních mezd "_s,
                                       static_cast<std::int64_t>(wageRows.size()), [&wageRows, &writer, &next] {
                                           const TTaxSummaryWage& wage = wageRows[next++];
                                           writer.StoreTaxSummaryMonth(wage.Prac, TaxSummaryMonthOf(wage));
                                       });

    data.Children = NewWorkTableName(u"MPotvrzD"_s);
    CreateCertificateChildrenTable(work, data.Children);
    ledger::KeepRunWorkTable(info, work, data.Children);
    FillCertificateChildrenTable(*company, work, data.Children, info.DateFrom, info.DateTo);
    return data;
}

TCertificatePayer OpenCertificatePayer()
{
    const auto* f = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (!f)
        return {};
    return {f->Nazev(),        f->Titul(), f->Jmeno(), f->Prijmeni(), f->Ulice(),
            f->CisloPopisne(), f->PSC(),   f->Misto(), f->DIC(),      f->Telefon()};
}

// The summary must stand on the wanted employee and is not moved, while the children are walked
// from the first to the end. The user and the current date come in as arguments, so the result
// does not depend on global state for them.
TSTskpDPFOZ255460V14 ReadPotvrzeni(dataset::TDataSet& summary, dataset::TDataSet& children, db::Database& company,
                                   int year, const TCertificatePayer& payer, const QString& user, const QDate& today)
{
    TSTskpDPFOZ255460V14 r;
    r.ZdObdobi = year;
    const QString prac = FieldText(summary, u"Prac"_s);
    r.JmPrijm = payroll::GetZamestFullName(company, prac);
    r.RodCis = FieldText(summary, u"RC"_s);
    r.Adresa = FieldText(summary, u"Ulice"_s) + u", "_s + FieldText(summary, u"Misto"_s);
    r.PSC = FieldText(summary, u"PSC"_s);
    r.UhrnPrijZC = FieldAmount(summary, u"UhrnPrijZC"_s);
    r.Pojistne = FieldAmount(summary, u"Pojistne"_s);
    r.PojistneCel = FieldAmount(summary, u"PojistneCel"_s);
    r.ZalohaNaDan = FieldAmount(summary, u"ZalohaNaDan"_s);
    r.DanBonusy = FieldAmount(summary, u"DanBonusy"_s);
    r.ZuctovanoOd = FieldText(summary, u"ZuctovanoOd"_s).trimmed();
    r.ZuctovanoDo = FieldText(summary, u"ZuctovanoDo"_s).trimmed();
    for (children.First(); !children.Eof(); children.Next())
        r.Deti.append({FieldText(children, u"UplatneniOd"_s).trimmed() + u" - "_s +
                           FieldText(children, u"UplatneniDo"_s).trimmed(),
                       FieldText(children, u"Jmeno"_s), FieldText(children, u"RC"_s)});
    // The company name wins; without one the payer is named as a person. The trim removes the
    // space that an empty title would leave in front.
    r.PlatJmeno =
        !payer.Nazev.isEmpty() ? payer.Nazev : (payer.Titul + u" "_s + payer.Jmeno + u" "_s + payer.Prijmeni).trimmed();
    r.PlatUlice = (payer.Ulice + u" "_s + payer.CisloPopisne).trimmed();
    r.PlatMisto = payer.PSC + u" "_s + payer.Misto;
    r.PlatDIC = payer.DIC;
    r.Vyhotovil = user;
    r.Telefon = payer.Telefon;
    r.Datum = CzechDateText(today);
    return r;
}

void WritePotvrzeni15Values(const TSTskpDPFOZ255460V14& r, QStringList& values)
{
    WriteHead(r, values);
    AddTskpAmount(values, u"R5"_s, 0, r.Pojistne);
    AddTskpAmount(values, u"R6"_s, 0, r.Pojistne);
    // The income less the insurance: 300000 with 37500 gives 262500.
    AddTskpAmount(values, u"R8"_s, 0, r.UhrnPrijZC - r.Pojistne);
    AddTskpAmount(values, u"R9"_s, 0, r.ZalohaNaDan);
    AddTskpAmount(values, u"R10"_s, 0, r.ZalohaNaDan);
    AddTskpAmount(values, u"R12"_s, 0, r.DanBonusy);
    WriteFoot(r, values);
}

// The rows do not line up with the other layout: the advance is in R8 and R9 here but in R9 and
// R10 there, and the bonus in R11 instead of R12. R5 and R6 hold the insurance above the Pojistne
// part, where the other layout writes Pojistne itself.
void WritePotvrzeni16Values(const TSTskpDPFOZ255460V14& r, QStringList& values)
{
    WriteHead(r, values);
    AddTskpAmount(values, u"R5"_s, 0, r.PojistneCel - r.Pojistne);
    AddTskpAmount(values, u"R6"_s, 0, r.PojistneCel - r.Pojistne);
    AddTskpAmount(values, u"R7"_s, 0, r.UhrnPrijZC - r.Pojistne);
    AddTskpAmount(values, u"R8"_s, 0, r.ZalohaNaDan);
    AddTskpAmount(values, u"R9"_s, 0, r.ZalohaNaDan);
    AddTskpAmount(values, u"R11"_s, 0, r.DanBonusy);
    WriteFoot(r, values);
}

QString CertificateChildrenOverflowMessage(const TSTskpDPFOZ255460V14& record)
{
    QStringList children;
    // Starts at the index of the first child that does not fit, since the list counts from 0. With
    // as many children as rows, or fewer, the loop does not run and the empty text tells the
    // caller there is nothing to show.
    for (int n = kCertificateChildRows; n < record.Deti.size(); ++n)
        children << record.Deti[n].Jmeno + u" "_s + record.Deti[n].RC;
    if (children.isEmpty())
        return {};
    // The children's text is put in last, so a percent sign in a name cannot be taken for a
    // placeholder by a later arg call.
    return u"Do tiskopisu se vejde %1 vyživovaných dětí. Tyto další děti jsou uvedeny na pokračovacím listu:\n%2"_s
        .arg(kCertificateChildRows)
        .arg(children.join(u"\n"_s));
}

QString IncompleteFormDataText()
{
    return u"Příprava dat byla přerušena, tiskopis nelze vytvořit z neúplných údajů."_s;
}

// Uses the same data and the same summary query as the forms, but hands them to the report run:
// the summary as master, the children from the work database as its detail, linked by Prac.
bool PrepareTaxCertificateReport(TrppInfo& info)
{
    if (!ConfirmTaxYearPeriod(info.DateFrom, info.DateTo))
        return false;
    const std::optional<TTaxCertificateData> data = PrepareTaxCertificateData(info);
    if (!data)
        return false;
    db::Database* company = FindReportDatabase(QString());
    TAuxQuery* summary = CreateReportQuery(PayrollFormSourceName(info, u"Potvrzeni"_s), *info.Report, *company);
    if (!summary || !wages::HandOverReportQuery(info, *summary, WorkRowsWithEmployees(*company, data->Summary), true))
        return false;
    db::SqlBuilder children;
    children.raw(ChildrenSql(data->Children));
    return OpenReportDetailQuery(info, ReportWorkDatabase(), *summary, children, {u"Prac"_s});
}

bool PreparePotvrzeni15Form(TrppInfo& info) { return PreparePotvrzeniForm(info, false); }

bool PreparePotvrzeni16Form(TrppInfo& info) { return PreparePotvrzeniForm(info, true); }

}  // namespace pelorn::reports::payroll_forms
