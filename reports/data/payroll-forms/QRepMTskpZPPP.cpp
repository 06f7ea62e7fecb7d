/*
 * Sums the health-insurance bases and premiums of the selected wages per year, month and insurer,
 * and fills the official form belonging to the insurer's code. One pass writes a work table with a
 * row per wage, a grouping query sums it, and a window offers the grouped rows. The window's
 * callback turns the chosen row into a TSTskpZPPP and submits it. The differences between the
 * forms are kept as data in OverviewForms: the form id, the field names and the way the payer's
 * head is split. Names and values are matched by position alone, so both must change together.
 */
#include "reports/data/payroll-forms/QRepMTskpZPPP.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "forms-official/data/QTskpBody.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpPotvrzeni.h"
#include "reports/data/payroll/QRepMCommon.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpInt;
using forms_official::AddTskpValue;

namespace {

// The names of an overview's values in their order: the head texts, the
// five numbers (month, year, employees, base, premium) and the date (empty:
// none).
struct TOverviewForm {
    // Compared exactly with the record's code. Null matches every code, so an entry with null has
    // to stand last.
    const char16_t* KodZP;
    const char16_t* DefId;
    // Selects the value list that WriteInsurerOverviewValues builds for the head: four values for
    // PayerUnit, three for PayerNumber and NameAndSeat, eight for StreetApart.
    enum Head { PayerUnit, PayerNumber, StreetApart, NameAndSeat } Kind;
    // In the order of the values of Kind. A name without a value is written with an empty text, a
    // value without a name is dropped.
    QStringList Heads;
    // At most five, because the position of a name is the index into an array of five numbers.
    QStringList Numbers;
    QString Date;
};

// Built on the first call and shared afterwards, so the references that OverviewFormOf hands out
// stay valid until the program ends.
const std::vector<TOverviewForm>& OverviewForms()
{
    // The two forms of the same layout ("209", "211").
    const QStringList streetHeads = {u"IC"_s,     u"IC2"_s, u"Nazev"_s, u"Ulice"_s,
                                     u"CisPop"_s, u"PSC"_s, u"Obec"_s,  u"Tel"_s};
    const QStringList streetNumbers = {u"HlasZaMes"_s, u"HlasZaRok"_s, u"PocZamcu"_s, u"UhrnVymZak"_s, u"SoucPoj"_s};
    static const std::vector<TOverviewForm> forms = {
        {u"201",
         u"nj_03VoZPPrehlPlatPojist",
         TOverviewForm::PayerUnit,
         {u"CisloPlatcePoj"_s, u"CisloPlatcePoj2"_s, u"ZamteleNazev"_s, u"ZamteleSidlo"_s},
         {u"PojMesic"_s, u"PojRok"_s, u"PocetZamcu"_s, u"UhrnVymZakl"_s, u"Pojistne"_s},
         u"Dne"_s},
        {u"205",
         u"nj_04HZPPrehlPlatPojist",
         TOverviewForm::PayerNumber,
         {u"CisloPlatcePoj"_s, u"ZamteleNazev"_s, u"ZamteleSidlo"_s},
         {u"PojMesic"_s, u"PojRok"_s, u"PocetZamcu"_s, u"UhrnVymZakl"_s, u"Pojistne"_s},
         u"Dne"_s},
        {u"207",
         u"nj_07OZPPrehlPlatPojist",
         TOverviewForm::PayerUnit,
         {u"ICO"_s, u"Spc"_s, u"ObchodJmeno"_s, u"SidloZamtele"_s},
         {u"HlasMes"_s, u"HlasRok"_s, u"PocetZam"_s, u"UhrnVymZak"_s, u"VysePoj"_s},
         u"Dne"_s},
        {u"209", u"nj_06ZPSPrehlPlatPojist", TOverviewForm::StreetApart, streetHeads, streetNumbers, u"Dne"_s},
        {u"211", u"nj_06ZPMVCRPrehlPlatPojist", TOverviewForm::StreetApart, streetHeads, streetNumbers, u"Datum"_s},
        {u"213",
         u"nj_05RBPPrehlPlatPojist",
         TOverviewForm::NameAndSeat,
         {u"CisPlatPoj"_s, u"CisPlatPoj2"_s, u"NazevAdr"_s},
         {u"Mes"_s, u"Rok"_s, u"PocetZamcu"_s, u"UhrnVymZakl"_s, u"Pojistne"_s},
         u"Dne"_s},
        {u"217",
         u"nj_04ZPMAHlasPlatPoj",
         TOverviewForm::PayerUnit,
         {u"ICO"_s, u"OrgJedn"_s, u"NazevZamtele"_s, u"SidloZamtele"_s},
         {u"HlaseniZaMes"_s, u"HlaseniZaRok"_s, u"PocZamnychPoj"_s, u"UhrnVymerZaklZamcu"_s,
          u"CelkovaCastkaPojZaZamce"_s},
         QString()},
        {u"222",
         u"nj_04CNZPPrehlPlatPojist",
         TOverviewForm::PayerUnit,
         {u"IC"_s, u"OrgJednotka"_s, u"Nazev"_s, u"Sidlo"_s},
         {u"HlaseniMes"_s, u"HlaseniRok"_s, u"PocZam"_s, u"UhrnVymZak"_s, u"VysePojist"_s},
         u"Dne"_s},
        {nullptr,
         u"nj_05VZPPrehlPlatPojist",
         TOverviewForm::PayerNumber,
         {u"CisloPlatcePoj"_s, u"ZamteleNazev"_s, u"ZamteleSidlo"_s},
         {u"Mesic"_s, u"Rok"_s, u"PocetZamcu"_s, u"UhrnVymZakl"_s, u"Pojistne"_s},
         u"Dne"_s},
    };
    return forms;
}

// Takes the first entry whose code equals kodZP. "205" gives nj_04HZPPrehlPlatPojist; an empty or
// unlisted code such as "999" passes the eight coded entries and gets the last one,
// nj_05VZPPrehlPlatPojist.
const TOverviewForm& OverviewFormOf(const QString& kodZP)
{
    // The null test comes first, so no text is made from a null code.
    for (const TOverviewForm& form : OverviewForms())
        if (!form.KodZP || kodZP == QString::fromUtf16(form.KodZP))
            return form;
    return OverviewForms().back();
}

}  // namespace

// The columns stand in the order of the parameters 1 to 7 bound in FillInsurerOverviewTable. A
// column added or moved here must be followed there, together with the count given to
// PrepareWorkInsert.
void CreateInsurerOverviewTable(db::Database& work, const QString& table)
{
    CreateWorkTable(work, table,
                    {{u"Rok"_s, db::FieldType::Int32, 1},
                     {u"Mesic"_s, db::FieldType::Int32, 1},
                     {u"Pojistovna"_s, db::FieldType::String, 10},
                     {u"Nazev"_s, db::FieldType::String, 40},
                     {u"KodZP"_s, db::FieldType::String, 3},
                     {u"ZaklZP"_s, db::FieldType::Money, 1},
                     {u"Pojistne"_s, db::FieldType::Money, 1}});
}

// Reads from company and writes to work. The premium is not copied from the wage but computed anew
// from the rounded base and the wage's month.
bool FillInsurerOverviewTable(TrppInfo& info, db::Database& company, db::Database& work, const QString& table)
{
    // Every wage row reads the parameters of its month: each month once.
    const payroll::TMzdParametryScope parameters;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder source;
    source.raw(u"select * from "_s).ident(company.requireTable(u"MMZDY.DB"_s)).raw(u" tM"_s);
    // With an empty selection the where clause is left out and every wage is taken.
    if (!selection.isEmpty())
        source.raw(u"\r\n where "_s).append(selection);
    source.raw(u" order by "_s).identList({u"Rok"_s, u"Mesic"_s, u"Klic"_s});
    dataset::TQuery wagesQuery(&company);
    SetReportQueryStatement(wagesQuery, source);
    wagesQuery.Open();
    wagesQuery.First();
    db::Statement insert = wages::PrepareWorkInsert(work, table, 7);
    // The walk gets only the number of rows, not the query, so the body handles one wage and has
    // to move the query on itself.
    return wages::RunWorkWalk(info, u"Probíhá příprava dat pro sestavu"_s, wagesQuery.RecordCount(), [&] {
        const int rok = wagesQuery.FieldByName(u"Rok"_s)->AsInteger();
        const int mesic = wagesQuery.FieldByName(u"Mesic"_s)->AsInteger();
        const QString pojistovna = FieldText(wagesQuery, u"Pojistovna"_s);
        // Rounded before the premium is computed, so that the stored premium belongs to the stored
        // base.
        const double zaklad = RoundEx(0, FieldAmount(wagesQuery, u"ZaklZP"_s));
        // One prepared statement serves all the rows and must be reset before it takes new values.
        insert.reset();
        insert.bind(1, rok)
            .bind(2, mesic)
            .bind(3, pojistovna)
            .bind(4, payroll::GetPojistovnaNazev(company, pojistovna))
            .bind(5, payroll::GetPojistovnaKodZP(company, pojistovna))
            .bind(6, zaklad)
            .bind(7, RoundEx(-2, payroll::ComputeZPCelkem(rok, mesic, zaklad)));
        insert.exec();
        wagesQuery.Next();
    });
}

// The values fill TInsurerOverviewCompany by position. All are texts, so a swapped pair would
// still compile and end up in the wrong fields.
TInsurerOverviewCompany OpenInsurerOverviewCompany()
{
    // The cast gives null when there is no current company and when it is of another type; the
    // payer's texts are then empty.
    const auto* f = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (!f)
        return {};
    return {f->ICO(),   f->Nazev(),        f->Titul(), f->Jmeno(), f->Prijmeni(),
            f->Ulice(), f->CisloPopisne(), f->PSC(),   f->Misto(), f->Telefon()};
}

// Joins three sources: the period and sums of the grouped row, the payer's data from firma, and
// what company holds for the insurer.
TSTskpZPPP ReadInsurerOverview(dataset::TDataSet& row, db::Database& company, const TInsurerOverviewCompany& firma,
                               const QString& today)
{
    TSTskpZPPP r;
    const QString pojistovna = FieldText(row, u"Pojistovna"_s);
    r.ICO = firma.ICO;
    r.OrgJednotka = payroll::GetPojistovnaOrgJednotka(company, pojistovna);
    // The outer trim removes the joining space when one part is empty: Nazev "Pekárna" without a
    // person gives "Pekárna", with no blank at the end.
    r.ZamteleNazev =
        (firma.Nazev + u" "_s + (firma.Titul + u" "_s + firma.Jmeno + u" "_s + firma.Prijmeni).trimmed()).trimmed();
    r.ZamteleSidlo = firma.Ulice + u" "_s + firma.CisloPopisne + u", "_s + firma.PSC + u" "_s + firma.Misto;
    r.Ulice = firma.Ulice;
    r.CisPop = firma.CisloPopisne;
    r.PSC = firma.PSC;
    r.Obec = firma.Misto;
    r.Tel = firma.Telefon;
    // OverviewFormOf compares the whole text, so a code padded with blanks would fall through to
    // the last form.
    r.KodZP = FieldText(row, u"KodZP"_s).trimmed();
    r.Mesic = row.FieldByName(u"Mesic"_s)->AsInteger();
    r.Rok = row.FieldByName(u"Rok"_s)->AsInteger();
    // The grouped row carries sums but no number of employees, so it is counted for the insurer
    // and month.
    r.PocetZamcu = payroll::CountZPPracovnici(company, pojistovna, r.Rok, r.Mesic);
    // The cast alone would cut the fraction off, so the sums are rounded first.
    r.UhrnVymZakl = static_cast<int>(RoundEx(0, FieldAmount(row, u"ZaklZP"_s)));
    r.Pojistne = static_cast<int>(RoundEx(0, FieldAmount(row, u"Pojistne"_s)));
    r.Dne = today;
    return r;
}

// The same lookup gives the field names in WriteInsurerOverviewValues; both must get the same
// code, or the names would not fit the form.
QString InsurerOverviewDefId(const QString& kodZP) { return QString::fromUtf16(OverviewFormOf(kodZP).DefId); }

void WriteInsurerOverviewValues(const TSTskpZPPP& r, QStringList& values)
{
    const TOverviewForm& form = OverviewFormOf(r.KodZP);
    // ICO 12345678 with the unit 02 gives "12345678/02"; without a unit the slash is left out too.
    const QString payerNumber = r.OrgJednotka.isEmpty() ? r.ICO : r.ICO + u"/"_s + r.OrgJednotka;
    QStringList heads;
    switch (form.Kind) {
        case TOverviewForm::PayerUnit:
            heads = {r.ICO, r.OrgJednotka, r.ZamteleNazev, r.ZamteleSidlo};
            break;
        case TOverviewForm::PayerNumber:
            heads = {payerNumber, r.ZamteleNazev, r.ZamteleSidlo};
            break;
        case TOverviewForm::StreetApart:
            heads = {r.ICO, r.OrgJednotka, r.ZamteleNazev, r.Ulice, r.CisPop, r.PSC, r.Obec, r.Tel};
            break;
        case TOverviewForm::NameAndSeat:
            heads = {r.ICO, r.OrgJednotka, r.ZamteleNazev.trimmed() + u", "_s + r.ZamteleSidlo.trimmed()};
            break;
    }
    for (int i = 0; i < form.Heads.size(); ++i)
        AddTskpValue(values, form.Heads[i], heads.value(i));
    // In the order of TOverviewForm::Numbers: month, year, employees, base, premium.
    const int numbers[] = {r.Mesic, r.Rok, r.PocetZamcu, r.UhrnVymZakl, r.Pojistne};
    for (int i = 0; i < form.Numbers.size(); ++i)
        AddTskpInt(values, form.Numbers[i], numbers[i]);
    // The form of code "217" names no date field, so it gets no date.
    if (!form.Date.isEmpty())
        AddTskpValue(values, form.Date, r.Dne);
}

bool PrepareInsurerOverviewForm(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    db::Database& work = ReportWorkDatabase();
    const QString table = NewWorkTableName(u"MPrehlZP"_s);
    CreateInsurerOverviewTable(work, table);
    // Handed to the run before it is filled, so the run has the table even when the pass is
    // stopped.
    ledger::KeepRunWorkTable(info, work, table);
    // A stopped pass: the overview would give wrong totals.
    if (!FillInsurerOverviewTable(info, *company, work, table)) {
        MsgBoxWarning(QString(), IncompleteFormDataText());
        return false;
    }
    TAuxQuery* rows = CreateReportQuery(PayrollFormSourceName(info, u"PrehledZP"_s), *info.Report, work);
    if (!rows)
        return false;
    // Nazev and KodZP are grouped as well, because SQL wants the columns selected beside a sum in
    // the group by list.
    const QStringList group = {u"Rok"_s, u"Mesic"_s, u"Pojistovna"_s, u"Nazev"_s, u"KodZP"_s};
    db::SqlBuilder q;
    q.raw(u"select "_s).identList(group);
    // The sums keep the names of their columns, by which ReadInsurerOverview reads them. Two wages
    // of one insurer and month with bases 30000 and 25000 make one row with 55000.
    q.raw(u", sum("_s + db::quoteIdentifier(u"ZaklZP"_s) + u") as "_s + db::quoteIdentifier(u"ZaklZP"_s) + u", sum("_s +
          db::quoteIdentifier(u"Pojistne"_s) + u") as "_s + db::quoteIdentifier(u"Pojistne"_s));
    q.raw(u"\r\n from "_s).ident(table).raw(u" tM\r\n group by "_s).identList(group);
    q.raw(u"\r\n order by "_s).identList({u"Rok"_s, u"Mesic"_s, u"Pojistovna"_s});
    if (!wages::HandOverReportQuery(info, *rows, q, true))
        return false;
    OpenPayrollFormWindow(
        TPayrollFormWindow::Insurers, *rows, nullptr, nullptr,
        [](dataset::TDataSet& master, dataset::TDataSet*, dataset::TDataSet*, const TrppInfo&) {
            // The callback captures nothing, so it finds the company database again; without one
            // the choice has no effect.
            db::Database* database = FindReportDatabase(QString());
            if (!database)
                return;
            const TSTskpZPPP record = ReadInsurerOverview(master, *database, OpenInsurerOverviewCompany(),
                                                          CzechDateText(QDate::currentDate()));
            // The writer holds record by reference and must not run after this callback has
            // returned.
            SubmitPayrollForm(
                InsurerOverviewDefId(record.KodZP),
                [&record](QStringList& values) { WriteInsurerOverviewValues(record, values); }, std::nullopt);
        },
        info);
    // False after success too: the form is made by the callback, and this result says nothing
    // about it.
    return false;
}

}  // namespace pelorn::reports::payroll_forms
