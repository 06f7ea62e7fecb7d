/*
 * Turns the employee rows of a pension-insurance year table into values for the "nc_08ELDP" form.
 * PrepareELDPForm builds the year table, hands the joined query to the report and opens the year
 * window. The window's callback has ReadELDP turn a row into a TSTskp04ELDP and WriteELDPValues
 * turn that into named form values, which it submits. Lookups and derivations belong to the
 * reading step, while the writing step works from the record alone, so a new form field usually
 * needs a change in both.
 */
#include "reports/data/payroll-forms/QRepMTskpEldp.h"

#include "forms-official/data/QTskpBody.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll/QRepEldp.h"
#include "reports/data/payroll/QRepMCommon.h"
#include "reports/data/payroll/QRepMSummaries.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpBool;
using forms_official::AddTskpDate;
using forms_official::AddTskpInt;
using forms_official::AddTskpValue;

// Splits at the last blank, so a street name of several words stays whole: "Nova Ulice 12" gives
// "Nova Ulice". The text is trimmed first because a trailing blank would otherwise be taken as the
// split and leave the number in the street.
QString StreetNamePart(const QString& ulice)
{
    const QString text = ulice.trimmed();
    const qsizetype blank = text.lastIndexOf(u' ');
    return blank < 0 ? text : text.left(blank).trimmed();
}

// Has to split at the same blank as StreetNamePart, or a part of the line would be lost or printed
// twice: "Nova Ulice 12" gives "12" here. Without a blank the number is empty, since
// StreetNamePart then returns the whole text.
QString HouseNumberPart(const QString& ulice)
{
    const QString text = ulice.trimmed();
    const qsizetype blank = text.lastIndexOf(u' ');
    return blank < 0 ? QString() : text.mid(blank + 1);
}

QString PostalCodeDigits(const QString& psc)
{
    QString digits = psc;
    digits.remove(u' ');
    // Positions 3 and 4 are taken from the copy without blanks, which closes the gap: "110 00"
    // gives "110" and "00". "11000" comes out unchanged, and whatever follows the fifth character
    // is cut off.
    return psc.left(3) + digits.mid(3, 2);
}

// The outer join keeps a year row whose Prac has no match in MZAMEST.DB; its employee fields are
// then null. Prac sorts by the Czech ordering expression, and Rok puts the years of one employee
// in sequence.
db::SqlBuilder EldpYearStatement(db::Database& company, const QString& yearTable)
{
    const auto id = [](const QString& name) { return db::quoteIdentifier(name); };
    db::SqlBuilder q;
    q.raw(u"select tM.*, tZ.* from "_s + ledger::WorkTableRef(company, yearTable) + u" tM left outer join "_s +
          id(company.requireTable(u"MZAMEST.DB"_s)) + u" tZ on (tZ."_s + id(u"Prac"_s) + u" = tM."_s + id(u"Prac"_s) +
          u") order by "_s + wages::CzechOrdered(u"tM."_s + id(u"Prac"_s)) + u", tM."_s + id(u"Rok"_s));
    return q;
}

TSTskp04ELDP ReadELDP(dataset::TDataSet& row, db::Database& company, const TPayrollFormCompany& firma,
                      const QDate& periodStart, const QDate& today)
{
    TSTskp04ELDP r;
    const QString prac = FieldText(row, u"Prac"_s);
    // The sheet is of the row's year, whatever the run period.
    r.ZaRok = row.FieldByName(u"Rok"_s)->AsInteger();
    // The name and title are looked up by Prac, while the other personal data comes from the
    // joined row.
    r.PosledniPrijmeni = payroll::GetZamestPrijmeni(company, prac);
    r.Jmeno = payroll::GetZamestKrestniJmeno(company, prac);
    r.Titul = payroll::GetZamestTitul(company, prac);
    r.DatumNarozeni = FieldDate(row, u"Narozeni"_s).date();
    r.RodneCislo = FieldText(row, u"RC"_s);
    const QString ulice = FieldText(row, u"Ulice"_s);
    r.Ulice = StreetNamePart(ulice);
    r.CisloDomu = HouseNumberPart(ulice);
    r.RodnePrijmeni = FieldText(row, u"RodnePrijmeni"_s);
    const QString misto = FieldText(row, u"Misto"_s);
    const QString psc5 = PostalCodeDigits(FieldText(row, u"PSC"_s));
    r.PojZahrOs = !FieldText(row, u"ZPCisloPoj"_s).trimmed().isEmpty();
    // A filled ZPCisloPoj changes the address layout: town and postal code go together into Obec,
    // "Wien" and "10100" giving "Wien 10100", while Posta and PSC stay empty. Otherwise Posta
    // takes the first five characters of the town and PSC has its own field.
    if (r.PojZahrOs) {
        r.Obec = (misto + u" "_s + QString(psc5).remove(u' ')).trimmed();
    } else {
        r.Obec = misto;
        r.Posta = misto.left(5);
        r.PSC = psc5;
    }
    r.MistoNarozeni = FieldText(row, u"MistoNarozeni"_s);
    const QDate nastup = FieldDate(row, u"DatumNastupu"_s).date();
    // The employment dates are narrowed by the row's year and its months MesOd and MesDo. The day
    // count takes both results, so it must come after them.
    r.Tr1Od = ELDPDatumOd(nastup, r.ZaRok, row.FieldByName(u"MesOd"_s)->AsInteger());
    r.Tr1Do = ELDPDatumDo(FieldDate(row, u"DatumUkonceni"_s).date(), r.ZaRok, row.FieldByName(u"MesDo"_s)->AsInteger());
    r.Tr1Dny = ELDPDny(r.Tr1Od, r.Tr1Do);
    r.Tr1doby = FieldAmount(row, u"VylouceneDoby"_s);
    r.Tr1zaklad = FieldAmount(row, u"VymerZakl"_s);
    r.OrgceNazev = firma.Nazev;
    r.ICOrgce = firma.ICO;
    r.OrgceVariabilniSymbol = payroll::GetOSSZVarSym(company);
    r.OrgceUlice = firma.Ulice;
    r.OrgceCisDomu = firma.CisloPopisne;
    r.OrgceObec = firma.Misto;
    r.OrgcePSC = firma.PSC;
    // The comparison is strict: employment that starts on the first day of the period, or later,
    // leaves Od invalid, and WriteELDPValues then omits the value.
    if (nastup.isValid() && periodStart.isValid() && nastup < periodStart)
        r.Od = nastup;
    r.DatumVyhotoveni = today;
    return r;
}

// The value names are the contract with the form, so renaming a record field must not change the
// quoted text. Typ, Tr1Znak, Tr1Znepl and the month flags are constants here and do not come from
// the record.
void WriteELDPValues(const TSTskp04ELDP& r, QStringList& values)
{
    AddTskpInt(values, u"ZaRok"_s, r.ZaRok);
    AddTskpValue(values, u"Typ"_s, u"01"_s);
    AddTskpValue(values, u"PosledniPrijmeni"_s, r.PosledniPrijmeni);
    AddTskpValue(values, u"Jmeno"_s, r.Jmeno);
    AddTskpValue(values, u"Titul"_s, r.Titul);
    AddPayrollDateAlways(values, u"DatumNarozeni"_s, r.DatumNarozeni);
    AddTskpValue(values, u"RodneCislo"_s, r.RodneCislo);
    AddTskpValue(values, u"Ulice"_s, r.Ulice);
    AddTskpValue(values, u"CisloDomu"_s, r.CisloDomu);
    AddTskpValue(values, u"RodnePrijmeni"_s, r.RodnePrijmeni);
    AddTskpValue(values, u"Obec"_s, r.Obec);
    AddTskpValue(values, u"Posta"_s, r.Posta);
    AddTskpValue(values, u"PSC"_s, r.PSC);
    AddTskpValue(values, u"MistoNarozeni"_s, r.MistoNarozeni);
    AddTskpBool(values, u"PojZahrOs"_s, r.PojZahrOs);
    AddTskpValue(values, u"Tr1Znak"_s, QString());
    AddPayrollDateAlways(values, u"Tr1Od"_s, r.Tr1Od);
    AddPayrollDateAlways(values, u"Tr1Do"_s, r.Tr1Do);
    AddTskpAmount(values, u"Tr1Dny"_s, 0, r.Tr1Dny);
    // Produces Tr1M1 to Tr1M12. Tr1M112 is a separate name outside the loop's range and is
    // therefore added on its own.
    for (int m = 1; m <= 12; ++m)
        AddTskpBool(values, u"Tr1M"_s + QString::number(m), false);
    AddTskpBool(values, u"Tr1M112"_s, false);
    AddTskpAmount(values, u"Tr1doby"_s, 0, r.Tr1doby);
    AddTskpAmount(values, u"Tr1zaklad"_s, 0, r.Tr1zaklad);
    AddTskpValue(values, u"Tr1Znepl"_s, QString());
    AddTskpValue(values, u"OrgceNazev"_s, r.OrgceNazev);
    AddTskpValue(values, u"ICOrgce"_s, r.ICOrgce);
    AddTskpValue(values, u"OrgceVariabilniSymbol"_s, r.OrgceVariabilniSymbol);
    AddTskpValue(values, u"OrgceUlice"_s, r.OrgceUlice);
    AddTskpValue(values, u"OrgceCisDomu"_s, r.OrgceCisDomu);
    AddTskpValue(values, u"OrgceObec"_s, r.OrgceObec);
    AddTskpValue(values, u"OrgcePSC"_s, r.OrgcePSC);
    if (r.Od.isValid())
        AddTskpDate(values, u"Od"_s, r.Od.startOfDay());
    AddTskpDate(values, u"DatumVyhotoveni"_s, r.DatumVyhotoveni.startOfDay());
}

// Returns false on failure and after opening the window alike, so a caller cannot tell the two
// apart by the result.
bool PrepareELDPForm(TrppInfo& info)
{
    db::Database* company = nullptr;
    TAuxQuery* rows = wages::CreateWageReportQuery(info, u"ELDP"_s, company);
    if (!rows)
        return false;
    // The year table has to exist before the query, which selects from it by name. The empty check
    // comes first in the condition, so no statement is built without a table.
    const QString yearTable = wages::CreatePensionYearTable(info);
    if (yearTable.isEmpty() || !wages::HandOverReportQuery(info, *rows, EldpYearStatement(*company, yearTable), true))
        return false;
    const QDate periodStart = info.DateFrom;
    OpenPayrollFormWindow(
        TPayrollFormWindow::Year, *rows, nullptr, nullptr,
        [periodStart](dataset::TDataSet& master, dataset::TDataSet*, dataset::TDataSet*, const TrppInfo&) {
            // The callback finds the database itself and captures only periodStart, by value, so
            // it depends on no local of the enclosing function. Without a database it submits
            // nothing.
            db::Database* database = FindReportDatabase(QString());
            if (!database)
                return;
            const TSTskp04ELDP record =
                ReadELDP(master, *database, OpenPayrollFormCompany(), periodStart, QDate::currentDate());
            SubmitPayrollForm(
                u"nc_08ELDP"_s, [&record](QStringList& values) { WriteELDPValues(record, values); },
                record.Jmeno + u" "_s + record.PosledniPrijmeni);
        },
        info);
    return false;
}

}  // namespace pelorn::reports::payroll_forms
