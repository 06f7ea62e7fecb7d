#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace pelorn::db {
class Database;
}

// Lookups of the general registers that every module reads: VAT rates,
// yearly tax and insurance parameters, tax-advance brackets, tax offices,
// municipalities, banks and the working-day calendar.
//
// Every lookup runs its own query on the general databases and never moves,
// filters or re-indexes a dataset that a register window may be showing or
// editing at the same moment. A date-effective lookup answers the row with
// the latest DatumOd not after the date. A lookup that finds no valid row
// answers false (or 0, or the empty text) with every output cleared;
// engine errors reach the caller as EngineError.
namespace pelorn::data {

// The general databases the lookups read: the local program part (code
// lists delivered with the program) and the shared program part. The general
// data module sets them when it opens its data and clears them when it
// closes; neither is owned.
void SetGeneralDatabases(db::Database* local, db::Database* shared);
// The databases set; asserts that they are (a lookup before the general
// data are open is a programming error).
db::Database& GeneralLocalDb();
db::Database& GeneralSharedDb();
bool GeneralDatabasesSet();

// --- VAT rates by date (GDPH) ------------------------------------------------
struct TVatParams {
    double SazbaDPHz = 0;  // standard rate, %
    double SazbaDPHs = 0;  // reduced rate, %
    QString OznDPHz, OznDPHs, OznDPH0;
    QString ZkrDPHz, ZkrDPHs, ZkrDPH0;
    QDateTime Zmeneno;
    QString Vyber;
    int UID = 0;
};
bool GetVatParamsAtDate(const QDate& date, TVatParams& out);
bool GetVatRatesAtDate(const QDate& date, double& sazbaDPHz, double& sazbaDPHs);
bool GetVatRatesAtDocDate(const QDate& date, double& sazbaDPHz, double& sazbaDPHs);
bool GetVatMarksAtDate(const QDate& date, QString& oznDPHz, QString& oznDPHs, QString& oznDPH0);
bool GetVatAbbreviationsAtDate(const QDate& date, QString& zkrDPHz, QString& zkrDPHs, QString& zkrDPH0);
bool GetVatRatesAndMarksAtDate(const QDate& date, double& sazbaDPHz, double& sazbaDPHs, QString& oznDPHz,
                               QString& oznDPHs, QString& oznDPH0);
// The shortest text of the rate followed by "%" ("19%", "9.5%"); empty for 0.
QString FormatVatPercent(double rate);

// --- depreciation groups and rates by date (GODPSAZ) -------------------------
// The row of a depreciation group: its name, the years of depreciation, the
// straight-line rates (%) of the first year, the further years and after an
// increase of the price, and the accelerated coefficients of the same cases.
struct TOdpSazby {
    QString Nazev;
    int DobaOdepisovani = 0;
    double SazbaPrvniRok = 0, SazbaDalsiRoky = 0, SazbaZvysenaCena = 0;
    double KoefPrvniRok = 0, KoefDalsiRoky = 0, KoefZvysCena = 0;
};
// The stored row of OdpSkupina and ZvyseniSazProc with the latest DatumOd
// not after the date; false with every output cleared when none applies
// (an invalid date included). A row being edited in the register counts
// once it is stored.
bool GetOdpSazby(const QString& odpSkupina, int zvyseniSazProc, const QDate& datum, TOdpSazby& out);
// Nazev and DobaOdepisovani of that row; empty and 0 when none applies.
QString GetOdpSazbyNazev(const QString& odpSkupina, int zvyseniSazProc, const QDate& datum);
int GetOdpSazbyDoba(const QString& odpSkupina, int zvyseniSazProc, const QDate& datum);

// --- yearly tax and insurance parameters (GPARROK) --------------------------
struct TParRok {
    double NezdanitelneMinimum = 0, Dite = 0, Manzelka = 0, CastInvalDuchod = 0, InvalDuchod = 0, ZTPP = 0, Student = 0;
    double SOCPojistneP = 0, SOCMinZaklad = 0, SOCMaxZaklad = 0, SOCPodnikatel = 0;
    double ZDRPojistneP = 0, ZDRPodnikatel = 0, ZDRMinZaklad = 0, ZDRMaxZaklad = 0, ZDRDuchodce = 0;
    double SrazkovaDan = 0, SazZDanDoSD = 0, SazZDanNadSD = 0, MaxCastkaM = 0;
    double ZPS = 0, ZPSTZP = 0, DenniSazbaSD = 0, SnizeniSDZemStr = 0;
    double DPPOSazba1 = 0, DPPOSazba2 = 0;
    double SazbaZaklPodn = 0, SazbaNPOdSP = 0, SazbaZahranici1 = 0, SazbaZahranici2 = 0, LimitOznPovin = 0;
    double DarMaxProc = 0, DarMinProc = 0, DarMinKc = 0, PenzMaxKc = 0, ZivPojMaxKc = 0;
    double NDMax1 = 0, NDMax2 = 0, NDMaxProc = 0, NDRedDny = 0, NDRedProc = 0, NDSazba1 = 0, NDSazba2 = 0, NDSazba3 = 0,
           NDSazba4 = 0, NDNemDny = 0, NDNemDny2 = 0, NDNemDny3 = 0, ZDRMinPrijNP = 0;
    QString Poznamka;
    int CisPozn = 0;
    QDateTime Zmeneno;
    QString Vyber;
};
// The full lookup: the row valid on the date, whatever a register window
// shows (its filter and position are never used or changed).
bool GetParRok(const QDate& date, TParRok& out);

bool GetParRokAllowances(const QDate& date, double& nezdanitelneMinimum, double& dite, double& manzelka,
                         double& castInvalDuchod, double& invalDuchod, double& ztpp, double& student);
bool GetParRokAllowancesForYear(int year, double& nezdanitelneMinimum, double& dite, double& manzelka,
                                double& castInvalDuchod, double& invalDuchod, double& ztpp, double& student);
bool GetDPPORatesAtDate(const QDate& date, double& dppoSazba1, double& dppoSazba2);
// NDMax1 ... NDNemDny3 in the register's order.
struct TNDParams {
    double NDMax1 = 0, NDMax2 = 0, NDMaxProc = 0, NDRedDny = 0, NDRedProc = 0, NDSazba1 = 0, NDSazba2 = 0, NDSazba3 = 0,
           NDSazba4 = 0, NDNemDny = 0, NDNemDny2 = 0, NDNemDny3 = 0;
};
bool GetNDParamsAtDate(const QDate& date, TNDParams& out);
struct TParRokSubset {
    double SazbaZaklPodn = 0, SazbaNPOdSP = 0, SOCMinZaklad = 0, SOCMaxZaklad = 0, SOCPojistneP = 0, SOCPodnikatel = 0,
           ZDRMinZaklad = 0, ZDRMaxZaklad = 0, ZDRPojistneP = 0, ZDRPodnikatel = 0, ZDRDuchodce = 0;
};
bool GetParRokSubsetAtDate(const QDate& date, TParRokSubset& out);
// Health insurance: SazbaZaklPodn, ZDRMinZaklad, ZDRMaxZaklad, ZDRPojistneP,
// ZDRPodnikatel, ZDRDuchodce (and ZDRMinPrijNP for the Ex form).
struct TZPParams {
    double SazbaZaklPodn = 0, ZDRMinZaklad = 0, ZDRMaxZaklad = 0, ZDRPojistneP = 0, ZDRPodnikatel = 0, ZDRDuchodce = 0,
           ZDRMinPrijNP = 0;
};
bool GetZPParamsAtDate(const QDate& date, TZPParams& out);
bool GetZPParamsForMonth(int year, int month, TZPParams& out);
bool GetZPParamsForMonthEx(int year, int month, TZPParams& out);
double ParZPPodForMonth(int year, int month);
double ParZPPracForMonth(int year, int month);
// Social insurance: SazbaZaklPodn, SazbaNPOdSP, SOCMinZaklad, SOCMaxZaklad,
// SOCPojistneP, SOCPodnikatel, ZDRDuchodce.
struct TSPParams {
    double SazbaZaklPodn = 0, SazbaNPOdSP = 0, SOCMinZaklad = 0, SOCMaxZaklad = 0, SOCPojistneP = 0, SOCPodnikatel = 0,
           ZDRDuchodce = 0;
};
bool GetSPParamsAtDate(const QDate& date, TSPParams& out);
bool GetSPParamsForMonth(int year, int month, TSPParams& out);
double ParSPPodForMonth(int year, int month);
double ParSPPracForMonth(int year, int month);
bool GetWithholdingParamsAtDate(const QDate& date, double& srazkovaDan, double& sazZDanDoSD, double& sazZDanNadSD,
                                double& maxCastkaM);
bool GetWithholdingParamsForMonth(int year, int month, double& srazkovaDan, double& sazZDanDoSD, double& sazZDanNadSD,
                                  double& maxCastkaM);
double SrazkovaDanAtDate(const QDate& date);
double SrazkovaDanForYear(int year);
bool GetTaxBonusLimitsAtDate(const QDate& date, double& danZvyhMin, double& danZvyhMax);

// --- tax-advance brackets (GZALDAN) -----------------------------------------
struct TZalohaBracket {
    double CastkaOd = 0, CastkaDo = 0, Rozdil = 0, Dan = 0;
    QString Poznamka;
    QDateTime Zmeneno;
    QString Vyber;
    int UID = 0;
};
// The first bracket of the year whose CastkaDo is not below the amount.
bool GetZalohaBracket(int year, double amount, TZalohaBracket& out);
// The same with CastkaOd, CastkaDo and Rozdil divided by 12 (Dan is not).
bool GetZalohaBracketMonthly(int year, double amount, TZalohaBracket& out);

// --- tax offices, municipalities, banks -------------------------------------
struct TFinUrad {
    QString Nazev, Ulice, PSC, Misto, Telefon, Fax, Matrika;
    int UID = 0;
};
bool GetFinUrad(int cisloFU, TFinUrad& out);
QString FinUradNazev(int cisloFU);
// The postal code trimmed is at most 5 characters long.
bool IsValidPscLength(const QString& psc);
// A field of the main post office's row of the postal code (GOBCE), as text;
// the empty text when there is none, the value is null or the field is not
// one of the register's fields.
QString ObecFieldByPSC(const QString& psc, const QString& fieldName);
QString ObecByPSC(const QString& psc);
QString GetObecOkres(const QString& psc);
QString ObecCisloFU(const QString& psc);
// A bank of that code exists (compared without regard to case).
bool BankCodeExists(const QString& kod);

// --- calendar ---------------------------------------------------------------
// The Svatek flag of the day's GSVATKY row; a day without a row or with a
// null flag is no holiday.
bool IsCalendarHoliday(const QDate& date);
// Saturday, Sunday, Easter Monday or a holiday of GSVATKY.
bool IsNonWorkingDay(const QDate& date);
// The date itself, or the first following day, that is a working day.
QDate NextWorkingDay(const QDate& date);
// The name day of the date's month and day; empty when there is none.
QString NameDayName(const QDate& date);
// A calendar day (GKALEND) of the date with a reminder.
bool HasRemindersOnDate(const QDate& date);
// Popis of the tax-calendar event (GDane) of the date; empty when none.
QString TaxCalendarText(const QDate& date);

}  // namespace pelorn::data
