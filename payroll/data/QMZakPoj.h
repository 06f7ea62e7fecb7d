#pragma once

#include <QDate>
#include <QString>

#include <vector>

namespace pelorn::db {
class Database;
struct FieldDef;
}  // namespace pelorn::db
namespace pelorn::documents {
class TdmC;
}
namespace pelorn::reports {
class TReportRec;
}

// The employer's statutory insurance against liability for work injuries
// and occupational diseases for a past period: the social-insurance bases
// of the period's wages times a rate in per mille, rounded as the payroll
// parameters say and never below the minimum of a calendar quarter; its
// print table and report, and its payable handed over once per period
// unless the user asks for another.
namespace pelorn::payroll {

class TdmM;

// The minimum premium of a calendar quarter (crowns), for a period of any
// length.
inline constexpr double kZakPojMinimum = 100.0;

// The way of the computation for the way stored in the payroll parameters
// (0 "nahoru", 1 "aritmeticky", 2 "dolů"): 0 gives 2, 1 stays, 2 gives 0,
// any other value rounds up (2).
int ZakPojComputationWay(int storedWay);
// The period proposed on Today: the calendar quarter before Today's.
void ProposedZakPojPeriod(const QDate& today, QDate& from, QDate& to);

// The inputs and the result of one computation.
struct TZakPojVypocet {
    QDate Od, Do;
    double Zaklad = 0, Sazba = 0, Pojistne = 0, MinPojistne = kZakPojMinimum;
    int Zaokrouhleni = 0;  // the order
    int Zpusob = 2;        // the way of the computation
};
// The premium of the period with the rate, the order and the stored way:
// the base by SumZaklSPObdobi, the premium by ComputeUrazovePojisteni.
TZakPojVypocet ComputeZakPoj(db::Database& company, const QDate& from, const QDate& to, double rate, int order,
                             int storedWay);

// The print table "ZakPoj" of the report work database: made anew with its
// columns (Zaklad, SazbaPoj, Pojistne, MinPojistne, ZaokrouhleniM,
// ZpusZaokr, DatumOd, DatumDo; the texts of the order and of the way of the
// computation) and the computation's one row by one bound
// insert, in one unit of work. An engine error passes to the caller and
// leaves no row of an earlier computation behind.
inline constexpr char kZakPojTable[] = "ZakPoj";
const std::vector<db::FieldDef>& ZakPojColumns();
void FillZakPojTable(db::Database& work, const TZakPojVypocet& v);
// The shipped template "Mzdy/ZakPoj.QR2" of the reports folder.
QString ZakPojReportTemplate();
// The run of the report over the print table of Work: its dataset "ZakPoj",
// the template and the period as its description.
void PrepareZakPojReport(reports::TReportRec& report, db::Database& work, const TZakPojVypocet& v);

// A payable of the period was made before: by this window (TransferredHere)
// or by a run whose end (LastZakPoj) is not before the period's end.
bool ZakPojPeriodHandedOver(const QDate& periodEnd, const QDate& lastZakPoj, bool transferredHere);
QString ZakPojRepeatQuestion(const QDate& from, const QDate& to);
// The payable of the premium (TdmM::TransferZakPojToPZ); a period handed
// over before asks first, No (the default) writing nothing. True when the
// payable was made.
bool TransferZakPoj(TdmM& module, documents::TdmC& documents, const TZakPojVypocet& v, bool transferredHere,
                    const QDate& today);
// The end of the processed period into the payroll parameters (LastZakPoj),
// stored without the questions of the parameters' window.
void StoreLastZakPoj(TdmM& module, const QDate& periodEnd);

}  // namespace pelorn::payroll
