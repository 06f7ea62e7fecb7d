/*
 * Fills the form no_07ZapList for an employee whose employment ends, with the person's data, the
 * periods of sickness, the wage deductions and the average net earnings. PrepareZapListForm asks
 * for the date and opens a window over three queries: employees, sickness and deductions. For the
 * chosen employee GenerateZapList has ReadZapList gather everything into one TSTskpZaZapList,
 * which WriteZapListValues then turns into named form values. Sickness periods may outnumber the
 * printed rows and run on to a continuation sheet, which the user is told about; deductions stop
 * at the last printed row.
 */
#include "reports/data/payroll-forms/QRepMTskpZapList.h"

#include "forms-official/data/QTskpBody.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"

#include <cmath>

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpBool;
using forms_official::AddTskpDate;
using forms_official::AddTskpInt;
using forms_official::AddTskpValue;

namespace {

// Only the column name is quoted; the alias goes into the statement as it stands and must be a
// plain identifier.
QString Col(const QString& alias, const QString& name) { return alias + u"."_s + db::quoteIdentifier(name); }

// The months the end of employment selects, for a row of year Rok and
// month Mesic: (year of the end - 1 <= Rok and month of the end <= Mesic)
// or (year of the end = Rok and month of the end >= Mesic).
QString EndOfEmploymentMonths(db::Database& company, const QString& rok, const QString& mesic)
{
    // With a null end date both comparisons are unknown in SQL, so an employee without an end of
    // employment gets no rows.
    const QString end = Col(u"tZ"_s, u"DatumUkonceni"_s);
    const QString year = SqlYearOf(company, end);
    const QString month = SqlMonthOf(company, end);
    // The whole condition is in parentheses because it contains an "or" while the callers join it
    // to others by "and".
    return u"(((("_s + year + u" - 1) <= "_s + rok + u") and ("_s + month + u" <= "_s + mesic + u")) or (("_s + year +
           u" = "_s + rok + u") and ("_s + month + u" >= "_s + mesic + u")))"_s;
}

// Shared by both halves of the union, which must deliver the same columns in the same order. Each
// half therefore has to call its absence table tN.
QString SicknessColumns()
{
    QStringList columns;
    for (const QString& name : {u"Diagnoza"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s, u"Nazev"_s, u"Ukonceno"_s})
        columns << Col(u"tN"_s, name);
    return u"select "_s + columns.join(u", "_s);
}

// Table 2, row 1, column 3 gives "T2R1C3".
QString SlotName(int table, int row, int column) { return u"T%1R%2C%3"_s.arg(table).arg(row).arg(column); }

// Slot n (from 1) of the sickness rows: table 1 rows 1-6, table 2 rows 1-6
// and the continuation rows 7, 8... of table 2.
std::pair<int, int> SicknessSlot(int slot)
{
    // With six rows in each table, slot 6 is table 1 row 6, slot 7 is table 2 row 1, and slot 13
    // is table 2 row 7, the first continuation row.
    return slot <= kZapListSicknessRows / 2 ? std::pair{1, slot} : std::pair{2, slot - kZapListSicknessRows / 2};
}

QString PeriodText(const TZapListSickness& s)
{
    return CzechDateText(s.DatumOd.date()) + u" – "_s + CzechDateText(s.DatumDo.date());
}

}  // namespace

// On a server the column is a real date; otherwise it is taken as text starting with year, month
// and day, where "2024-06-30" gives 2024. The cast makes it a number that can be compared with
// Rok.
QString SqlYearOf(db::Database& database, const QString& column)
{
    return database.isServer() ? u"cast(extract(year from "_s + column + u") as integer)"_s
                               : u"cast(substr("_s + column + u", 1, 4) as integer)"_s;
}

// Characters 6 and 7 of the text form: "2024-06-30" gives "06", and the cast makes it 6,
// comparable with Mesic.
QString SqlMonthOf(db::Database& database, const QString& column)
{
    return database.isServer() ? u"cast(extract(month from "_s + column + u") as integer)"_s
                               : u"cast(substr("_s + column + u", 6, 2) as integer)"_s;
}

// Unites two sources of absences, those hanging on a wage and those kept on their own. Both halves
// ask for the same :Prac, for a kind of absence marked ZapList and for a number of days other than
// 0. They differ in where the month comes from: the wage in the first, the absence itself in the
// second.
db::SqlBuilder ZapListSicknessStatement(db::Database& company)
{
    const auto table = [&company](const QString& name) { return db::quoteIdentifier(company.requireTable(name)); };
    db::SqlBuilder q;
    // The absences of the wage months.
    q.raw(SicknessColumns() + u"\r\n from "_s + table(u"MNEODPR.DB"_s) + u" tN"_s);
    // The absence has no personal number of its own here; it is reached through the wage. The
    // joins are outer, but the conditions on tM, tS and tZ drop the rows that find no partner.
    q.raw(u"\r\n left outer join "_s + table(u"MMZDY.DB"_s) + u" tM on ("_s + Col(u"tM"_s, u"Klic"_s) + u" = "_s +
          Col(u"tN"_s, u"KlicMzdy"_s) + u")"_s);
    q.raw(u"\r\n left outer join "_s + table(u"MZAMEST.DB"_s) + u" tZ on ("_s + Col(u"tM"_s, u"Prac"_s) + u" = "_s +
          Col(u"tZ"_s, u"Prac"_s) + u")"_s);
    q.raw(u"\r\n left outer join "_s + table(u"MSKLADBY.DB"_s) + u" tS on ("_s + Col(u"tN"_s, u"Skladba"_s) + u" = "_s +
          Col(u"tS"_s, u"Skladba"_s) + u")"_s);
    q.raw(u"\r\n where ("_s + Col(u"tM"_s, u"Prac"_s) + u" = :Prac) and ("_s + Col(u"tS"_s, u"ZapList"_s) + u" = "_s);
    q.value(true);
    q.raw(u") and "_s + EndOfEmploymentMonths(company, Col(u"tM"_s, u"Rok"_s), Col(u"tM"_s, u"Mesic"_s)) + u" and ("_s +
          Col(u"tN"_s, u"Dny"_s) + u" <> 0)"_s);
    // The absences kept apart, placed by the month of their end.
    const QString end = Col(u"tN"_s, u"DatumDo"_s);
    // "union all" removes no duplicates: a period recorded in both tables is listed twice.
    q.raw(u"\r\n union all\r\n"_s + SicknessColumns() + u"\r\n from "_s + table(u"MNESCH.DB"_s) + u" tN"_s);
    q.raw(u"\r\n left outer join "_s + table(u"MZAMEST.DB"_s) + u" tZ on ("_s + Col(u"tN"_s, u"Prac"_s) + u" = "_s +
          Col(u"tZ"_s, u"Prac"_s) + u")"_s);
    q.raw(u"\r\n left outer join "_s + table(u"MSKLADBY.DB"_s) + u" tS on ("_s + Col(u"tN"_s, u"Skladba"_s) + u" = "_s +
          Col(u"tS"_s, u"Skladba"_s) + u")"_s);
    q.raw(u"\r\n where ("_s + Col(u"tN"_s, u"Prac"_s) + u" = :Prac) and ("_s + Col(u"tS"_s, u"ZapList"_s) + u" = "_s);
    q.value(true);
    // There is no wage to give the month, so the end of the absence does: one from 28 May to 3
    // June 2024 counts as June 2024.
    q.raw(u") and "_s + EndOfEmploymentMonths(company, SqlYearOf(company, end), SqlMonthOf(company, end)) +
          u" and ("_s + Col(u"tN"_s, u"Dny"_s) + u" <> 0)"_s);
    // Sorts the united rows, hence the bare column name without an alias. The order decides which
    // periods get the printed rows and which go to the continuation sheet.
    q.raw(u"\r\n order by "_s + db::quoteIdentifier(u"DatumOd"_s));
    return q;
}

// Klic decides which deductions come first when there are more than the form has rows. Zero
// amounts must be left out here, since ReadZapList counts a slot for each row it reads, even one
// that SetZapListDeductionRow then refuses.
db::SqlBuilder ZapListDeductionStatement(db::Database& company)
{
    db::SqlBuilder q;
    q.raw(u"select * from "_s + db::quoteIdentifier(company.requireTable(u"MOPSR.DB"_s)) + u" tS where ("_s +
          db::quoteIdentifier(u"Prac"_s) + u" = :Prac) and ("_s + db::quoteIdentifier(u"Castka"_s) +
          u" <> 0) order by "_s + db::quoteIdentifier(u"Klic"_s));
    return q;
}

// Slots count from 1, and the list grows to the slot asked for, with no upper limit.
void SetZapListSicknessRow(TSTskpZaZapList& record, int slot, dataset::TDataSet& sickness)
{
    TZapListSickness row;
    row.DatumOd = FieldDate(sickness, u"DatumOd"_s);
    row.DatumDo = FieldDate(sickness, u"DatumDo"_s);
    // Parts of days are cut off, not rounded: 3.5 becomes 3.
    row.Dny = static_cast<int>(std::trunc(sickness.FieldByName(u"Dny"_s)->AsFloat()));
    if (record.Neschopnosti.size() < slot)
        record.Neschopnosti.resize(slot);
    // A row without dates and days is not stored, but its slot stays in the list, so the later
    // rows keep their places.
    if (row.DatumOd.isValid() || row.DatumDo.isValid() || row.Dny != 0)
        record.Neschopnosti[slot - 1] = row;
}

// The creditor's text comes from a function passed in, so this code does not depend on the ledger;
// with an empty function the text is empty.
void SetZapListDeductionRow(TSTskpZaZapList& record, int slot, dataset::TDataSet& deduction,
                            const std::function<QString(const QString& firma)>& creditor)
{
    const double castka = deduction.FieldByName(u"Castka"_s)->AsFloat();
    // Srazky has a fixed number of rows, unlike the sickness list, so a slot outside it is
    // refused. A refused row leaves the record as it was.
    if (slot < 1 || slot > kZapListDeductionRows || castka == 0)
        return;
    TZapListDeduction& s = record.Srazky[slot - 1];
    s.Poradi = slot;
    s.Castka = castka;
    s.Veritel = creditor ? creditor(FieldText(deduction, u"Firma"_s)) : QString();
}

QString ZapListCreditorText(const QString& firma)
{
    ledger::TdmL* l = ledger::dmL;
    // Without the ledger's data module no address can be looked up, and only the separator between
    // name and address is returned.
    if (!l)
        return u", "_s;
    return FormatPersonName(l->LookupAdresyTitul(firma), l->LookupAdresyKrestniJmeno(firma),
                            l->LookupAdresyPrijmeni(firma), QString(), QString()) +
           u", "_s +
           FormatAddress(l->LookupAdresyUlice(firma), QString(), QString(), l->LookupAdresyPOBox(firma),
                         l->LookupAdresyPSC(firma), l->LookupAdresyMisto(firma), QString(), QString(), false);
}

// Moves through the sickness and deductions datasets from their first rows, so both must already
// be open for this employee; the employee's dataset is read where it stands.
TSTskpZaZapList ReadZapList(dataset::TDataSet& employee, dataset::TDataSet& sickness, dataset::TDataSet& deductions,
                            db::Database& company, const TPayrollFormCompany& firma, const QDateTime& datum,
                            const std::function<QString(const QString& firma)>& creditor)
{
    TSTskpZaZapList r;
    r.Zamestnavatel = firma;
    r.Misto = firma.Misto;
    r.Datum = datum;
    r.KrestniJmeno = FieldText(employee, u"KrestniJmeno"_s);
    r.Prijmeni = FieldText(employee, u"Prijmeni"_s);
    r.JmenoZamce = EmployeeNameText(employee);
    r.Narozeni = FieldDate(employee, u"Narozeni"_s);
    r.RodneCislo = FieldText(employee, u"RC"_s);
    r.AdresaZamce = EmployeeAddressText(employee);
    r.ZamestnanOd = FieldDate(employee, u"DatumNastupu"_s);
    r.ZamestnanDo = FieldDate(employee, u"DatumUkonceni"_s);
    r.Pozice = payroll::GetFunkceNazev(company, FieldText(employee, u"Funkce"_s));
    r.TydPracUvaz = employee.FieldByName(u"TydUvazHod"_s)->AsFloat();
    // The average is computed for the month in which the employment ends. Without a valid end date
    // there is no such month, and the amount keeps its initial value.
    if (r.ZamestnanDo.isValid()) {
        const QDate end = r.ZamestnanDo.date();
        r.PrumCisMesVyd =
            payroll::ComputePrumCistVydel(company, FieldText(employee, u"Prac"_s), end.year(), end.month())
                .CistyVydelek;
    }

    int slot = 0;
    // Runs to the end whatever the number of rows; the surplus is dealt with by SicknessSlot and
    // ZapListOverflowMessage.
    for (sickness.First(); !sickness.Eof(); sickness.Next())
        SetZapListSicknessRow(r, ++slot, sickness);
    slot = 0;
    // Ends when the printed rows are used up; further deductions do not reach the record.
    for (deductions.First(); !deductions.Eof() && slot < kZapListDeductionRows; deductions.Next())
        SetZapListDeductionRow(r, ++slot, deductions, creditor);

    const QString duchodDruh = FieldText(employee, u"DuchodDruh"_s);
    // Both an empty code and "0" mean no pension.
    r.DuchodAno = !duchodDruh.isEmpty() && duchodDruh != u"0"_s;
    r.Duchod = payroll::DuchodDruhText(duchodDruh);
    r.DuchodKcZaMes = employee.FieldByName(u"Duchod"_s)->AsFloat();
    const QString pojistovna = FieldText(employee, u"Pojistovna"_s);
    r.NazevZdravPojistovny = payroll::GetPojistovnaNazev(company, pojistovna);
    r.CisloUctu = AccountWithBankCode(payroll::GetPojistovnaBaUcet(company, pojistovna),
                                      payroll::GetPojistovnaKodBanky(company, pojistovna));
    r.DuvodUkonceni = FieldText(employee, u"DuvodPropusteni"_s);
    // Only the exact text "N" gives false; an empty field gives true.
    r.MaZPS = FieldText(employee, u"ZPS"_s) != u"N"_s;
    return r;
}

// Each value goes out under the field name used in the form, so a changed name here would no
// longer meet its field.
void WriteZapListValues(const TSTskpZaZapList& r, QStringList& values)
{
    AddEmployerHeadValues(values, r.Zamestnavatel);
    AddTskpValue(values, u"Misto"_s, r.Misto);
    AddTskpDate(values, u"Datum"_s, r.Datum);
    AddTskpValue(values, u"JmenoZamce"_s, r.JmenoZamce);
    AddTskpDate(values, u"Narozeni"_s, r.Narozeni);
    AddTskpValue(values, u"RodneCislo"_s, r.RodneCislo);
    AddTskpValue(values, u"AdresaZamce"_s, r.AdresaZamce);
    AddTskpDate(values, u"ZamestnanOd"_s, r.ZamestnanOd);
    AddTskpDate(values, u"ZamestnanDo"_s, r.ZamestnanDo);
    AddTskpInt(values, u"ZamestnanRoku"_s, 0);
    AddTskpInt(values, u"ZamestnanDni"_s, 0);
    AddTskpValue(values, u"PrijAjmenoZamce"_s, r.JmenoZamce);
    AddTskpValue(values, u"Pozice"_s, r.Pozice);
    AddTskpAmount(values, u"TydPracUvaz"_s, -2, r.TydPracUvaz);
    AddTskpAmount(values, u"PrumCisMesVyd"_s, 0, r.PrumCisMesVyd);
    // Only the slots in the list are written, including those past the printed rows, which get
    // names such as "T2R7C1".
    for (int n = 1; n <= r.Neschopnosti.size(); ++n) {
        const auto [table, row] = SicknessSlot(n);
        const TZapListSickness& s = r.Neschopnosti[n - 1];
        AddTskpDate(values, SlotName(table, row, 1), s.DatumOd);
        AddTskpDate(values, SlotName(table, row, 2), s.DatumDo);
        AddTskpInt(values, SlotName(table, row, 3), s.Dny);
    }
    // All rows are written, the unused ones with their initial values. The second deduction fills
    // "T3R2C1", "T3R2C5" and "T3R2C9" with its order, amount and creditor.
    for (int n = 1; n <= kZapListDeductionRows; ++n) {
        const TZapListDeduction& s = r.Srazky[n - 1];
        AddTskpInt(values, SlotName(3, n, 1), s.Poradi);
        AddTskpAmount(values, SlotName(3, n, 5), 0, s.Castka);
        AddTskpValue(values, SlotName(3, n, 9), s.Veritel);
    }
    AddTskpBool(values, u"DuchodAno"_s, r.DuchodAno);
    AddTskpValue(values, u"Duchod"_s, r.Duchod);
    AddTskpAmount(values, u"DuchodKcZaMes"_s, 0, r.DuchodKcZaMes);
    AddTskpValue(values, u"NazevZdravPojistovny"_s, r.NazevZdravPojistovny);
    AddTskpValue(values, u"CisloUctu"_s, r.CisloUctu);
    // The same average as in PrumCisMesVyd above; the form has two fields for it.
    AddTskpAmount(values, u"CistyPrijem"_s, 0, r.PrumCisMesVyd);
    AddTskpValue(values, u"DuvodUkonceni"_s, r.DuvodUkonceni);
    AddTskpBool(values, u"MaZPS"_s, r.MaZPS);
    AddTskpInt(values, u"ZapocitanoRoku"_s, 0);
    AddTskpInt(values, u"ZapocitanoDni"_s, 0);
}

// Empty when all periods fit, which GenerateZapList takes as nothing to report.
QString ZapListOverflowMessage(const TSTskpZaZapList& record)
{
    QStringList periods;
    // The index counts from 0, so it starts at the first period that does not fit: with 12 printed
    // rows and 14 periods, the 13th and 14th are listed.
    for (int n = kZapListSicknessRows; n < record.Neschopnosti.size(); ++n)
        periods << PeriodText(record.Neschopnosti[n]);
    if (periods.isEmpty())
        return {};
    return u"Do tiskopisu se vejde %1 období pracovní neschopnosti. Tato další období jsou uvedena "
           u"na pokračovacím listu:\n%2"_s.arg(kZapListSicknessRows)
               .arg(periods.join(u"\n"_s));
}

// The date is not a parameter: it is the stored report date, which PrepareZapListForm has the user
// enter before the window opens.
bool GenerateZapList(dataset::TDataSet& employee, dataset::TDataSet& sickness, dataset::TDataSet& deductions)
{
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    const TSTskpZaZapList record = ReadZapList(employee, sickness, deductions, *company, OpenPayrollFormCompany(),
                                               StoredReportDate(), ZapListCreditorText);
    // The writer refers to the local record and has to be run before this method returns.
    const bool made = SubmitPayrollForm(
        u"no_07ZapList"_s, [&record](QStringList& values) { WriteZapListValues(record, values); },
        record.KrestniJmeno + u" "_s + record.Prijmeni);
    const QString overflow = ZapListOverflowMessage(record);
    // Said only once the form has been made, as the message speaks of its continuation sheet.
    if (made && !overflow.isEmpty())
        MsgBoxInfo(QString(), overflow);
    return made;
}

// Stops without opening the window when the date is not given or one of the three queries cannot
// be had.
bool PrepareZapListForm(TrppInfo& info)
{
    if (!AskAndStoreReportDate(u"Dne"_s))
        return false;
    db::Database* company = nullptr;
    // Also sets company, which the two detail queries below need.
    TAuxQuery* employees = OpenPayrollEmployeeRows(info, company);
    if (!employees)
        return false;
    TAuxQuery* sickness = CreateReportQuery(employees->Name() + u"N"_s, *info.Report, *company);
    // Tried only when the first query exists, so the single test below covers both.
    TAuxQuery* deductions = sickness ? CreateReportQuery(employees->Name() + u"S"_s, *info.Report, *company) : nullptr;
    if (!deductions)
        return false;
    // Both statements still contain :Prac and get no value for it here; it must be set to the
    // chosen employee before GenerateZapList reads the rows.
    SetReportQueryStatement(*sickness, ZapListSicknessStatement(*company));
    SetReportQueryStatement(*deductions, ZapListDeductionStatement(*company));
    OpenPayrollFormWindow(
        TPayrollFormWindow::Details, *employees, sickness, deductions,
        [](dataset::TDataSet& master, dataset::TDataSet* detail, dataset::TDataSet* detail2, const TrppInfo&) {
            if (detail && detail2)
                GenerateZapList(master, *detail, *detail2);
        },
        info);
    // False even when the window was opened; the result of GenerateZapList is not passed on.
    return false;
}

}  // namespace pelorn::reports::payroll_forms
