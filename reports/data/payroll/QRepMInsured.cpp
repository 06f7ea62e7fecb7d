/*
 * Builds the monthly list of insured employees as numbered lines in a work table, in one variant
 * with flagged employees and a longer one without. PrepareInsuredList asks for the payment date,
 * reads the wages and any flagged employees, has BuildInsuredListLines shape them and stores the
 * result with Poradi, by which the final query orders. BuildInsuredListLines reads no tables
 * itself and needs its wages grouped by period, which the order in ReadWageLines provides. Klic
 * ranks the lines of a month: -1 for wages, 0 for flagged employees, the position for the filler
 * lines that pad the month.
 */
#include "reports/data/payroll/QRepMInsured.h"
#include "reports/data/payroll/QRepMCommon.h"

#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <algorithm>

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

namespace {

// Tells whether a line takes a position in its month. Any code but 0 does, an empty one included,
// and surrounding spaces are ignored.
bool Counted(const QString& socPoj) { return socPoj.trimmed() != u"0"_s; }

QDate MonthDate(int rok, int mesic) { return payroll::FirstDayOfMzdoveObdobi(rok, mesic); }

std::vector<TInsuredLine> ReadWageLines(db::Database& company, const db::SqlBuilder& selection)
{
    db::SqlBuilder wages;
    wages.raw(u"select * from "_s + Id(company.requireTable(u"MMZDY.DB"_s)));
    wages.where(selection);
    db::SqlBuilder q;
    q.raw(u"select tM."_s + Id(u"Rok"_s) + u", tM."_s + Id(u"Mesic"_s) + u", tM."_s + Id(u"MzOb"_s) + u", tM."_s +
          Id(u"Prac"_s) + u", tM."_s + Id(u"Titul"_s) + u", tM."_s + Id(u"Prijmeni"_s) + u", tM."_s +
          Id(u"KrestniJmeno"_s) + u", tM."_s + Id(u"ZaklSP"_s) + u", tM."_s + Id(u"HrubaMzda"_s) + u", tM."_s +
          Id(u"SPZa"_s) + u", tK."_s + Id(u"OSSZ"_s) + u", tK."_s + Id(u"SocPoj"_s) + u", tM."_s + Id(u"Odvod"_s) +
          u", tM."_s + Id(u"OmluvAbsence"_s) + u", tM."_s + Id(u"VylouceneDoby"_s) + u" from ("_s);
    // The selection is applied to the wages alone, before the join: Odvod exists in both tables,
    // so an unqualified name would be ambiguous after it.
    q.append(wages);
    q.raw(u") tM left outer join "_s + Id(company.requireTable(u"MODVODY.DB"_s)) + u" tK on (tM."_s + Id(u"Odvod"_s) +
          u" = tK."_s + Id(u"Odvod"_s) + u")"_s);
    // Periods have to come out contiguous, as BuildInsuredListLines closes a month as soon as the
    // year or month changes.
    q.raw(u" order by tM."_s + Id(u"Rok"_s) + u", tM."_s + Id(u"Mesic"_s) + u", tM."_s + Id(u"Prijmeni"_s) +
          u" collate "_s + QLatin1String(db::kCollationCzech));
    std::vector<TInsuredLine> lines;
    db::Statement st = company.prepare(q);
    while (st.next()) {
        TInsuredLine l;
        l.Rok = st.integer(0);
        l.Mesic = st.integer(1);
        l.MzOb = st.date(2);
        l.Prac = st.text(3);
        l.Titul = st.text(4);
        l.Prijmeni = st.text(5);
        l.KrestniJmeno = st.text(6);
        l.ZaklSP = st.real(7);
        l.HrubaMzda = st.real(8);
        l.SPZa = st.real(9);
        l.OSSZ = st.text(10);
        l.SocPoj = st.text(11);
        l.Odvod = st.text(12);
        l.OmluvAbsence = st.real(13);
        l.VylouceneDoby = st.real(14);
        lines.push_back(l);
    }
    return lines;
}

std::vector<TFlaggedEmployee> ReadFlaggedEmployees(db::Database& company)
{
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Prac"_s, u"Titul"_s, u"Prijmeni"_s, u"KrestniJmeno"_s, u"Odvod"_s})
        .raw(u" from "_s)
        .ident(company.requireTable(u"MZAMEST.DB"_s))
        .raw(u" where "_s)
        .ident(u"PrehlOSSZ"_s)
        .raw(u" = "_s)
        .value(true)
        .raw(u" order by "_s)
        .ident(u"Prac"_s);
    std::vector<TFlaggedEmployee> out;
    db::Statement st = company.prepare(q);
    while (st.next())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), QString(), QString()});
    // OSSZ and SocPoj are found through the employee's Odvod code, so they are filled in once the
    // employee rows are read.
    for (TFlaggedEmployee& e : out) {
        e.OSSZ = payroll::GetOdvodyOSSZ(company, e.Odvod);
        e.SocPoj = payroll::GetOdvodySocPoj(company, e.Odvod);
    }
    return out;
}

bool PrepareInsuredList(TrppInfo& info, bool withFlagged)
{
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"Zamestnanci"_s, company);
    if (!query || !AskReportPaymentDate())
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    const std::vector<TFlaggedEmployee> flagged =
        withFlagged ? ReadFlaggedEmployees(*company) : std::vector<TFlaggedEmployee>();
    // The last argument is the last filler position, counted from 0: 26 pads a month to 27
    // positions and 53 to 54.
    const std::vector<TInsuredLine> lines =
        BuildInsuredListLines(ReadWageLines(*company, selection), withFlagged ? &flagged : nullptr,
                              withFlagged ? u"P"_s : u"0"_s, withFlagged ? 26 : 53);

    // The insert below names no columns, so this order and that of the bindAll values must match
    // one for one.
    const std::vector<db::FieldDef> columns = {
        {u"Poradi"_s, db::FieldType::Int32, 1},
        {u"Klic"_s, db::FieldType::Int32, 1},
        {u"Rok"_s, db::FieldType::Int32, 1},
        {u"Mesic"_s, db::FieldType::Int32, 1},
        {u"MzOb"_s, db::FieldType::Date, 1},
        {u"Prac"_s, db::FieldType::String, 10},
        {u"Titul"_s, db::FieldType::String, 10},
        {u"Prijmeni"_s, db::FieldType::String, 35},
        {u"KrestniJmeno"_s, db::FieldType::String, 24},
        {u"PopisZam"_s, db::FieldType::String, 1},
        {u"ZaklSP"_s, db::FieldType::Money, 1},
        {u"HrubaMzda"_s, db::FieldType::Money, 1},
        {u"SPZa"_s, db::FieldType::Money, 1},
        {u"OSSZ"_s, db::FieldType::String, 10},
        {u"SocPoj"_s, db::FieldType::String, 1},
        {u"Odvod"_s, db::FieldType::String, 10},
        {u"OmluvAbsence"_s, db::FieldType::Float, 1},
        {u"VylouceneDoby"_s, db::FieldType::Float, 1},
    };
    const QString table = ledger::NewRunWorkTable(info, u"MSocPoj"_s, columns);
    db::Database& work = ReportWorkDatabase();
    db::Statement insert = PrepareWorkInsert(work, table, int(columns.size()));
    auto tx = work.begin();
    int poradi = 0;
    for (const TInsuredLine& l : lines) {
        insert.bindAll({++poradi, l.Klic, l.Rok, l.Mesic, l.MzOb.isValid() ? QVariant(l.MzOb) : QVariant(), l.Prac,
                        l.Titul, l.Prijmeni, l.KrestniJmeno, l.PopisZam, l.ZaklSP, l.HrubaMzda, l.SPZa, l.OSSZ,
                        l.SocPoj, l.Odvod, l.OmluvAbsence, l.VylouceneDoby});
        insert.exec();
        insert.reset();
    }
    // One transaction holds all the lines, and it is committed before the query over this table is
    // opened.
    tx.commit();

    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + ledger::WorkTableRef(*company, table) + u" tM order by "_s + Id(u"Poradi"_s));
    return HandOverReportQuery(info, *query, statement, false);
}

}  // namespace

QString InsuredCaptionCharacter(int n)
{
    static const QString word = u"Zaměstnanci"_s;
    if (n < 8 || n > 18)
        return u" "_s;
    // Positions 8 to 18 spell the word upwards, one letter per line: 8 gives the last letter, i,
    // and 18 the first, Z.
    return word.mid(18 - n, 1);
}

std::vector<TInsuredLine> BuildInsuredListLines(const std::vector<TInsuredLine>& wages,
                                                const std::vector<TFlaggedEmployee>* flagged, const QString& fillerCode,
                                                int limit)
{
    std::vector<TInsuredLine> out;
    int rok = wages.empty() ? 0 : wages.front().Rok;
    int mesic = wages.empty() ? 0 : wages.front().Mesic;
    int i = 0;
    // Adds the flagged employees to the month being closed, taken from rok and mesic, so it must
    // run before those move on. It also has to precede addFillers, because counted employees raise
    // i, the position where the fillers start.
    const auto addFlagged = [&] {
        const QDate first = MonthDate(rok, mesic);
        for (const TFlaggedEmployee& e : *flagged) {
            TInsuredLine l;
            l.Klic = 0;
            l.Rok = rok;
            l.Mesic = mesic;
            l.MzOb = first;
            l.Prac = e.Prac;
            l.Prijmeni = e.Prijmeni;
            l.Titul = e.Titul;
            l.KrestniJmeno = e.KrestniJmeno;
            l.Odvod = e.Odvod;
            l.OSSZ = e.OSSZ;
            // Both day counts get the whole month, 30 for April, or 0 when the period gives no
            // valid date.
            l.OmluvAbsence = l.VylouceneDoby = first.isValid() ? first.daysInMonth() : 0;
            if (Counted(e.SocPoj))
                l.PopisZam = InsuredCaptionCharacter(i++);
            out.push_back(l);
        }
    };
    const auto addFillers = [&] {
        // Fills from the first free position up to and including the limit. With 5 counted lines
        // and a limit of 26, n runs from 5 to 26 and adds 22 lines; with more than 26 counted
        // lines none are added.
        for (int n = i; n <= limit; ++n) {
            TInsuredLine l;
            l.Klic = n;
            l.Rok = rok;
            l.Mesic = mesic;
            l.MzOb = MonthDate(rok, mesic);
            l.SocPoj = fillerCode;
            l.PopisZam = InsuredCaptionCharacter(n);
            out.push_back(l);
        }
    };
    for (const TInsuredLine& w : wages) {
        // The first wage never closes a month, since rok and mesic start from it.
        if (w.Rok != rok || w.Mesic != mesic) {
            if (flagged)
                addFlagged();
            addFillers();
            i = 0;
            rok = w.Rok;
            mesic = w.Mesic;
        }
        TInsuredLine l = w;
        l.Klic = -1;
        // Uncounted wages get a blank caption and leave i alone, so they take no position.
        l.PopisZam = Counted(l.SocPoj) ? InsuredCaptionCharacter(i++) : u" "_s;
        out.push_back(l);
    }
    if (flagged && (i != 0 || wages.empty()))
        addFlagged();
    addFillers();

    // The lines in the report's order: period, kind of line, surname and
    // first name; the counted lines of each month captioned again in it.
    std::stable_sort(out.begin(), out.end(), [flagged](const TInsuredLine& a, const TInsuredLine& b) {
        if (a.Rok != b.Rok)
            return a.Rok < b.Rok;
        if (a.Mesic != b.Mesic)
            return a.Mesic < b.Mesic;
        if (a.Klic != b.Klic)
            return a.Klic < b.Klic;
        if (const int c = db::compareCzech(a.Prijmeni, b.Prijmeni); c != 0)
            return c < 0;
        // Without flagged employees equal surnames compare as equal, and the stable sort leaves
        // them in the order they were read.
        return flagged && db::compareCzech(a.KrestniJmeno, b.KrestniJmeno) < 0;
    });
    if (flagged) {
        // The first pass gave out captions in input order, which the sort can change, while the
        // word reads properly only if consecutive counted lines carry consecutive letters.
        int counter = 0;
        for (std::size_t k = 0; k < out.size(); ++k) {
            if (k > 0 && (out[k].Rok != out[k - 1].Rok || out[k].Mesic != out[k - 1].Mesic))
                counter = 0;
            if (Counted(out[k].SocPoj))
                out[k].PopisZam = InsuredCaptionCharacter(counter++);
        }
    }
    return out;
}

bool PrepareInsuredEmployeesReport(TrppInfo& info) { return PrepareInsuredList(info, true); }
bool PrepareInsuredEmployeesLongReport(TrppInfo& info) { return PrepareInsuredList(info, false); }

}  // namespace pelorn::reports::wages
