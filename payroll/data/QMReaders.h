#pragma once

#include "platform/db/SqlBuilder.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pelorn::db {
class Database;
}

// The payroll services that are no formulas: readers of a whole leave or
// insurer row, the questions of the ledger whether payroll uses an account
// or a kind, the averages and counts over the monthly wages, the texts of
// the payroll codes and periods, and the check of a document series.
//
// Readers, questions and aggregates run their own bound queries on the
// company's shared database (no dataset a window shows is moved; a row in
// edit reads as stored); engine failures reach the caller.
namespace pelorn::payroll {

// --- readers ----------------------------------------------------------------------------------
struct TDovolenaRecord {
    double Narok = 0, Vybrana = 0, Proplacena = 0, ZMinRoku = 0;
    QString Poznamka;
};
// The employee's leave row of the year (MDOVOL); false with 0 and an
// empty note when there is none.
bool ReadDovolenaRecord(db::Database& company, const QString& prac, int rok, TDovolenaRecord& out);

struct TPojistovnaRecord {
    QString KodZP, Nazev, Ulice, PSC, Misto, Stat, ICO, DIC, BaUcet, KodBanky, VarSym, SpecSym, KonSym, Telefon, Fax,
        Mobil, Email, WWW, AU, Klient;
    bool PlatDPH = false;
    QString Poznamka;
};
// The insurer's row (MPOJIST by Pojistovna); false and cleared when none.
bool ReadPojistovnaRecord(db::Database& company, const QString& pojistovna, TPojistovnaRecord& out);
// The insurer's name, street, postal code, town, state, ICO and DIC.
bool GetPojistovnaUdaje(db::Database& company, const QString& pojistovna, QString& nazev, QString& ulice, QString& psc,
                        QString& misto, QString& stat, QString& ico, QString& dic);

// --- what the ledger asks -----------------------------------------------------------------------
// Whether payroll data use the account as UcetMD or UcetD: Where gets one
// line for each table that does, in the order "Parametry zpracování mezd",
// "Opakované srážky", "Měsíční srážky", "Opakované složky", "Jiné dávky",
// "Nepřítomnost". An empty account is used nowhere.
bool UctyPouzitiMzdy(db::Database& company, const QString& ucet, QStringList& where);
// Whether the posting parameters use the kind (Druh): the line "Parametry
// zpracování mezd".
bool DruhPouzitiMzdy(db::Database& company, const QString& druh, QStringList& where);

// --- lookups of report templates ---------------------------------------------------------------
// The lookup a report template asks of a table of a data module: the module
// by its name ("dmM"), its table component by name ("taPojist"), key and
// result fields separated by ";". Only a data module that exists, a table
// component of it and fields of the stored table's definition are used; a
// table no report may read (users, rights, sessions, record locks) is not;
// anything else, or no matching row, answers an unassigned value. A closed
// table raises EDatabaseError.
QVariant LookupRepValue(const QString& moduleName, const QString& tableName, const QString& keyFields,
                        const QVariant& keyValues, const QString& resultFields);

// --- code texts ------------------------------------------------------------------------------
// Each the text of its code; an unknown code gives the empty text.
QString NazevDaneText(const QString& typDane);         // "S", "Z", "N"
QString PracPravVzText(const QString& pracPravVztah);  // by the first letter
QString DuchodDruhText(const QString& duchodDruh);     // by the first letter
QString ZtpText(const QString& zps);                   // the whole value
QString SkladbaDruhText(const QString& druhSkladby);   // by the first letter
QString SlevaKodText(const QString& typ);              // by the first letter
// The kind's caption, the unit (a "%" or the company currency Mena) and the
// type's text of a wage component type; three empty texts for an unknown
// kind.
void SkladbaTypTexty(const QString& druh, const QString& typ, const QString& mena, QString& caption, QString& unit,
                     QString& typeText);
// "Chybně vybraný druh mzdy. ..." naming the component type's kind and the
// page where that kind is entered.
QString ChybnyDruhMzdyText(db::Database& company, const QString& skladba);

// --- periods --------------------------------------------------------------------------------------
// The first day of the payroll period; no date when year or month is 0.
QDate FirstDayOfMzdoveObdobi(int rok, int mesic);
// "3.2008"
QString FormatMzdoveObdobi(int rok, int mesic);
// "3.08"
QString FormatObdobiMRR(const QDate& date);
// "mo03" for number 0 and month 3, "mo112" for number 2 and month 11.
QString MoKodMesice(int number, int mesic);
// Trim(a + " " + b), then " (" + Trim(c) + ")" when c is not blank.
QString FormatPracovnikID(const QString& a, const QString& b, const QString& c);

// --- aggregates -----------------------------------------------------------------------------------
// Field >= From and Field <= To, a bound left out when it is no date; empty
// with neither.
db::SqlBuilder SqlRangeCondition(const QString& field, const QDate& from, const QDate& to);
// AVG(Field) of the table's rows matching the condition; 0 when none.
double SelectAvg(db::Database& company, const QString& table, const QString& field, const db::SqlBuilder& condition);
// The average gross (net) wage of the monthly wages of the employee (all
// employees for an empty personal number) whose period MzOb lies within
// the bounds (a bound that is no date is open), in whole crowns.
double ComputeMzAVGHrubaMzda(db::Database& company, const QString& prac, const QDate& from, const QDate& to);
double ComputeMzAVGCistaMzda(db::Database& company, const QString& prac, const QDate& from, const QDate& to);
// The persons of the insurer in the month: its wages of that month and the
// employees reported to it without wages (PrehlOSSZ).
int CountZPPracovnici(db::Database& company, const QString& pojistovna, int rok, int mesic);

// --- document series -----------------------------------------------------------------------------
// Adds TextNoSeries to List when Rada is empty, TextMissing when the ledger
// has no such series (LDOKLADY); true when the list is empty.
bool CheckDoklRada(db::Database& company, QStringList& list, const QString& rada, const QString& textNoSeries,
                   const QString& textMissing);
// The same on a new list shown in the error box "Chyby".
bool CheckDoklRadaZobraz(db::Database& company, const QString& rada, const QString& textNoSeries,
                         const QString& textMissing);

}  // namespace pelorn::payroll
