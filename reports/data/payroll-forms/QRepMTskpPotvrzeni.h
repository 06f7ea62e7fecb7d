#pragma once

#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::reports {
struct TrppInfo;
}

// The certificate of an employee's taxable income of a year: the tax
// summary of the monthly wages of the advance payers and their claimed
// children (work tables of each run), the printed summary (4256) and the
// forms of the rules up to 2007 ("df_07DPFOZ5460_15") and of 2008
// ("df_08DPFOZ5460_16").
namespace pelorn::reports::payroll_forms {

struct TPayrollFormCompany;

// What one wage month adds to the employee's summary row (amounts in whole
// hundredths).
struct TTaxSummaryMonth {
    double UhrnPrijZC = 0;   // gross income
    double Pojistne = 0;     // the employee's insurance
    double PojistneCel = 0;  // the employee's and the employer's insurance
    double ZaklDane = 0, DanZvyh = 0;
    double DanSlevy = 0;      // the credits taken off the tax
    double DanBonusy = 0;     // the child bonus
    double DanSlevyDeti = 0;  // the child credit taken off the tax
    double ZalohaNaDan = 0;   // the tax advance, never below 0
    QString Obdobi;           // "1.2008"
};
// The columns of a wage row the summaries read (a null reads as 0, the
// empty text or false).
struct TTaxSummaryWage {
    int Klic = 0, Rok = 0, Mesic = 0;
    QString Prac, TypDan;
    double HrubaMzda = 0, ZaklDanZv = 0, ZPZa = 0, SPZa = 0, ZaklZP = 0, ZaklSP = 0, ZaklDan = 0, ZaklDanSn = 0,
           DanZvyh = 0, DnyVMes = 0, HodVMes = 0, OdpracovaneH = 0, DanSleva = 0, Dan = 0;
    bool Prohlaseni = false;
    int FillInt1 = 0;  // the invalidity percentage of the bonus
};
// The month of a wage row (the tax and the credits as the payroll computes
// them).
TTaxSummaryMonth TaxSummaryMonthOf(const TTaxSummaryWage& wage);

// The rows of a work table (a column Prac) joined with the employees.
db::SqlBuilder WorkRowsWithEmployees(db::Database& company, const QString& table);

// The summary table: one row per employee.
void CreateTaxSummaryTable(db::Database& work, const QString& table);
// Adds a month to the employee's row (its last period becomes the month),
// or starts the row with the month as first and last period; the update
// and the insert prepared once.
class TTaxSummaryWriter {
public:
    TTaxSummaryWriter(db::Database& work, const QString& table);
    void StoreTaxSummaryMonth(const QString& prac, const TTaxSummaryMonth& month);

private:
    db::Statement m_update, m_insert;
};

// The wage rows of the advance payers ("Z") of the record selection: the
// columns the summaries read.
db::SqlBuilder TaxSummarySourceStatement(db::Database& company, const db::SqlBuilder& selection);
// Those rows read by one bound statement, by employee (in the order of the
// personal numbers' column), year and month.
std::vector<TTaxSummaryWage> ReadTaxSummaryWages(db::Database& company, const db::SqlBuilder& selection);
// The condition of those rows over the wage table (alias "tM").
db::SqlBuilder TaxSummarySourceCondition(const db::SqlBuilder& selection);

// The claimed children table: Prac, Jmeno, RC, Narozeni and the first and
// last month of the claim ("3.08").
void CreateCertificateChildrenTable(db::Database& work, const QString& table);
// Every claimed child of the company's employees born by the period's end;
// the claim from the birth month when born within the period.
void FillCertificateChildrenTable(db::Database& company, db::Database& work, const QString& table, const QDate& from,
                                  const QDate& to);

// The prepared data of a run.
struct TTaxCertificateData {
    QString Summary, Children;
    bool Complete = false;  // false: the pass was stopped, the summary holds part of the wages
};
// Keeps the run period, builds both tables (the wage pass under the
// progress window); none without a company database.
std::optional<TTaxCertificateData> PrepareTaxCertificateData(TrppInfo& info);

// One child on the certificate.
struct TCertificateChild {
    QString OdDo, Jmeno, RC;
};
// The form has five rows for children.
inline constexpr int kCertificateChildRows = 5;

struct TSTskpDPFOZ255460V14 {
    int ZdObdobi = 0;
    QString JmPrijm, RodCis, Adresa, PSC;
    double UhrnPrijZC = 0, Pojistne = 0, PojistneCel = 0, ZalohaNaDan = 0, DanBonusy = 0;
    QString ZuctovanoOd, ZuctovanoDo;
    // Every claimed child, in its order: the children after the fifth go on
    // as further numbered values on a continuation page.
    QList<TCertificateChild> Deti;
    QString PlatJmeno, PlatUlice, PlatMisto, PlatDIC, Vyhotovil, Telefon, Datum;
};

// The payer's part of the certificate.
struct TCertificatePayer {
    QString Nazev, Titul, Jmeno, Prijmeni, Ulice, CisloPopisne, PSC, Misto, DIC, Telefon;
};
TCertificatePayer OpenCertificatePayer();

// Fills the record from the summary row joined with the employee, its
// children (from the first row), the year, the payer, the user and today.
TSTskpDPFOZ255460V14 ReadPotvrzeni(dataset::TDataSet& summary, dataset::TDataSet& children, db::Database& company,
                                   int year, const TCertificatePayer& payer, const QString& user, const QDate& today);

void WritePotvrzeni15Values(const TSTskpDPFOZ255460V14& record, QStringList& values);
void WritePotvrzeni16Values(const TSTskpDPFOZ255460V14& record, QStringList& values);

// The children that did not fit the form's five rows, for the user; empty
// when all fitted.
QString CertificateChildrenOverflowMessage(const TSTskpDPFOZ255460V14& record);

// The message of a form entry whose data were not prepared to the end.
QString IncompleteFormDataText();

// Entry 4256: the printed summary with the children; 4263 and 4265: the
// forms of the employee chosen. The forms are refused when the pass was
// stopped.
bool PrepareTaxCertificateReport(TrppInfo& info);
bool PreparePotvrzeni15Form(TrppInfo& info);
bool PreparePotvrzeni16Form(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
