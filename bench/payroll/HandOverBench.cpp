// What the payroll hands over outside the program, each against the plain
// work that gives the same result:
//  - the employer's statutory insurance of the fourth quarter of 2007 of
//    10,000 employees (PELORN_BENCH_EMPLOYEES asks for another number; 120,000
//    wages of 2007): the base by ComputeZakPoj and the print table by
//    FillZakPojTable, against one plain sum of the quarter's bases;
//  - the earnings survey's gathering of the year 2007 of the same employees
//    with eight detail rows a wage (960,000: supplements, components,
//    compensations and absences, two of each), against one ordered scan of
//    the same rows joined to their wages;
//  - the RELDP document of 1,500 record sheets (PELORN_BENCH_SHEETS) read
//    from the company's forms table, built and saved in windows-1250,
//    against the least plain code that reads the same data texts and writes
//    the same document (its bytes compared with the program's first).
#include "bench/payroll/PayrollBenchSupport.h"
#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "foundation/FStrUtils.h"
#include "payroll/data/QMEldp.h"
#include "payroll/data/QMIspv.h"
#include "payroll/data/QMZakPoj.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/WorkDatabase.h"

#include <QDate>
#include <QFile>
#include <QHash>

#include <vector>

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;

namespace {

// An unset, unreadable, zero or negative variable gives the fallback, because Qt returns 0 when it
// cannot read a number. The loops that use the result therefore always have at least one row to
// fill.
int EnvOr(const char* name, int fallback)
{
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : fallback;
}

// Both counts are read once, during static initialisation before main, and size the filled tables.
// With PELORN_BENCH_EMPLOYEES=500 there are 6,000 wages and 48,000 detail rows.
const int kEmployees = EnvOr("PELORN_BENCH_EMPLOYEES", 10000);
const int kSheets = EnvOr("PELORN_BENCH_SHEETS", 1500);

// Writes twelve wages for each employee and numbers them without gaps from 1: month m of employee
// n gets Klic (n - 1) * 12 + m, so employee 2 has 13 to 24. FillDetails builds its KlicMzdy values
// on this numbering, so a change here must be followed there.
void FillWages(Company& c)
{
    db::Database& db = *c.shared;
    db::Transaction tx = db.begin();
    db::Statement wages = InsertStatement(
        db, u"MMZDY.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"HrubaMzda"_s, u"ZaklSP"_s});
    int klic = 0;
    for (int n = 1; n <= kEmployees; ++n) {
        // The wage cycles through fifty steps from 20,000 to 32,250: employee 49 gets 32,250 and
        // employee 50 is back at 20,000. Over a full cycle the mean is 26,125, which gives 10,000
        // employees a quarter's base of 10,000 * 3 * 26,125 = 783,750,000.
        const double hruba = 20000 + (n % 50) * 250;
        for (int mesic = 1; mesic <= 12; ++mesic)
            Exec(wages, {++klic, Prac(n), 2007, mesic, QDate(2007, mesic, 1), hruba, hruba});
    }
    tx.commit();
    // A company with its own schema has the table's statistics refreshed, so the planner knows of
    // the bulk insert when it chooses a plan. This comes after the commit, when the rows are in
    // place.
    if (!c.schema.isEmpty())
        db.exec(u"analyze "_s + db::quoteIdentifier(c.schema) + u"."_s + Table(db, u"MMZDY.DB"_s));
}

// The company, its rows and the work database are made before the loop over state, so the timing
// covers the computation and the filling of the print table alone. The benchmark library may call
// the function several times while it looks for an iteration count, and each call prepares its
// data anew.
void BM_ZakPoj(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    FillWages(*c);
    // On Postgres the work database is opened over the shared database, otherwise over the
    // company's directory. It is made once and lives through the whole loop, because each
    // iteration fills its table again.
    const std::unique_ptr<db::WorkDatabase> work = engine == Engine::Postgres
                                                       ? std::make_unique<db::WorkDatabase>(*c->shared)
                                                       : std::make_unique<db::WorkDatabase>(c->dir.path());
    for (auto _ : state) {
        const pelorn::payroll::TZakPojVypocet v =
            pelorn::payroll::ComputeZakPoj(*c->shared, QDate(2007, 10, 1), QDate(2007, 12, 31), 5.0, 0, 0);
        pelorn::payroll::FillZakPojTable(work->database(), v);
        // The counter is assigned, not summed, so it reports the premium of the last iteration
        // whatever the number of iterations.
        state.counters["premium"] = v.Pojistne;
    }
}

void BM_ZakPojPlainSql(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    FillWages(*c);
    db::Database& db = *c->shared;
    for (auto _ : state) {
        // The statement is prepared inside the loop, so its preparation counts in the time. MzOb
        // holds the first day of each month and between includes both ends, so three wages an
        // employee match, 30,000 by default.
        db::Statement st = db.prepare(u"select sum(\"ZaklSP\") from "_s + Table(db, u"MMZDY.DB"_s) +
                                      u" where \"MzOb\" between ? and ?"_s);
        st.bind(1, QDate(2007, 10, 1));
        st.bind(2, QDate(2007, 12, 31));
        // A sum without grouping always yields exactly one row, so a single step is enough to
        // reach the result.
        st.next();
        state.counters["base"] = st.real(0);
    }
}

// The wages of FillWages with their detail rows, two in each detail table.
void FillDetails(Company& c)
{
    // The wages must come first with their keys from 1 to kEmployees * 12, since the detail rows
    // below point to them by number and do not look them up.
    FillWages(c);
    db::Database& db = *c.shared;
    db::Transaction tx = db.begin();
    db::Statement employees =
        InsertStatement(db, u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"RC"_s, u"DatumNastupu"_s});
    // Prac alone tells these rows apart and is made by the same Prac(n) as in the wages, which
    // ties each employee to twelve of them.
    for (int n = 1; n <= kEmployees; ++n)
        Exec(employees, {Prac(n), u"Jan"_s, u"Novák"_s, u"7001011234"_s, QDate(2000, 1, 1)});
    db::Statement pripl = InsertStatement(
        db, u"MPripl.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"TypSkladby"_s, u"Sazba"_s, u"Hod"_s});
    db::Statement slozky = InsertStatement(db, u"MSlozky.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Celkem"_s});
    db::Statement nahr =
        InsertStatement(db, u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Celkem"_s, u"TypSkladby"_s, u"Hod"_s});
    db::Statement neodpr =
        InsertStatement(db, u"MNeodpr.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"TypSkladby"_s, u"DnyPrac"_s});
    int klic = 0;
    for (int wage = 1; wage <= kEmployees * 12; ++wage)
        for (int i = 0; i < 2; ++i) {
            // One number serves all four tables, since each has its own Klic column. Wage w gets
            // the keys 2w - 1 and 2w, so wage 3 has rows 5 and 6 in every detail table.
            ++klic;
            // The two passes over i differ in TypSkladby here and in the compensations and
            // absences, so a wage brings two kinds of row from each of these tables, not one kind
            // twice.
            Exec(pripl, {klic, wage, u"PRES"_s, i == 0 ? u"PRES"_s : u"NOC"_s, 25.0, 4.0});
            Exec(slozky, {klic, wage, 500.0});
            Exec(nahr, {klic, wage, 800.0, i == 0 ? u"D"_s : u"S"_s, 8.0});
            Exec(neodpr, {klic, wage, i == 0 ? u"N"_s : u"O"_s, 1.0});
        }
    tx.commit();
    data::CurrentUser->SetFirmaAccess(c.firma->ID(), true);
    // The right is set both for FirmaAll and for the company itself, after access to the company
    // is granted. BM_IspvPlainSql shares this set-up but queries the tables directly.
    for (int firmaId : {data::FirmaAll, c.firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityZakonnePojisteni, true, data::RightPouzit);
}

void BM_Ispv(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    FillDetails(*c);
    for (auto _ : state) {
        // Both tables are new in each iteration and get their fields before the gathering, so
        // records do not pile up and the employee count stays that of one run.
        dataset::TMemTable ext, prac;
        pelorn::payroll::DefineIspvPracExtTable(ext);
        pelorn::payroll::DefineIspvPracTable(prac);
        // A refusal converts to true and its message becomes the benchmark's error. The return is
        // needed because the loop must not go on after SkipWithError.
        if (const dataset::TRefusal refused = pelorn::payroll::GatherIspvData(
                *c->shared, pelorn::payroll::IspvPeriod(2007, 4), u"12345678"_s, u"LJ1"_s, ext, prac)) {
            state.SkipWithError(refused.Message().toStdString().c_str());
            return;
        }
        state.counters["employees"] = prac.RecordCount();
    }
}

void BM_IspvPlainSql(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    FillDetails(*c);
    db::Database& db = *c->shared;
    // Counts the rows of one detail table joined to their wages. The period is tested on the
    // wage's MzOb, and the fields passed in must carry the prefix d, the alias of the detail
    // table. The order by wage and then by detail key brings the rows of one wage together, as a
    // single pass over them needs.
    const auto scan = [&db](const QString& table, const QString& fields) {
        db::Statement st = db.prepare(u"select w.\"Prac\", "_s + fields + u" from "_s + Table(db, table) +
                                      u" d join "_s + Table(db, u"MMZDY.DB"_s) +
                                      u" w on w.\"Klic\" = d.\"KlicMzdy\" where w.\"MzOb\" between ? and ? "
                                      u"order by d.\"KlicMzdy\", d.\"Klic\""_s);
        st.bind(1, QDate(2007, 1, 1));
        st.bind(2, QDate(2007, 12, 31));
        int rows = 0;
        while (st.next())
            ++rows;
        return rows;
    };
    for (auto _ : state) {
        // The wages are read in order of Klic, the same order in which the scans return KlicMzdy.
        db::Statement wages = db.prepare(u"select * from "_s + Table(db, u"MMZDY.DB"_s) +
                                         u" where \"MzOb\" between ? and ? order by \"Klic\""_s);
        wages.bind(1, QDate(2007, 1, 1));
        wages.bind(2, QDate(2007, 12, 31));
        int rows = 0;
        while (wages.next())
            ++rows;
        rows += scan(u"MPripl.DB"_s, u"d.\"Skladba\", d.\"TypSkladby\", d.\"Sazba\", d.\"Hod\""_s);
        rows += scan(u"MSlozky.DB"_s, u"d.\"Celkem\""_s);
        rows += scan(u"MNAHR.DB"_s, u"d.\"Celkem\", d.\"TypSkladby\", d.\"Hod\""_s);
        rows += scan(u"MNeodpr.DB"_s, u"d.\"TypSkladby\", d.\"DnyPrac\""_s);
        // By default this is 120,000 wages and four times 240,000 detail rows, 1,080,000 together.
        // Another number means that the fill or a join has changed.
        state.counters["rows"] = rows;
    }
}

// A record sheet's data text of the size the program writes.
QString SheetBody(int n)
{
    // The ampersand in the company's name and the accented letters are there to exercise the
    // escaping and the windows-1250 encoding. Lines end in CR LF, on which PlainReldp splits.
    QString body =
        u"[FormHead]\r\nDefID=no_07ELDP\r\n[Values]\r\nICOrgce=12345678\r\n"
        u"OrgceVariabilniSymbol=1234567890\r\nOrgceNazev=Novák & syn\r\nOrgceObec=Děčín\r\n"
        u"OrgceUlice=Dlouhá\r\nOrgceCisDomu=12\r\nOrgcePSC=40502\r\nZaRok=2007\r\nTyp=N\r\n"_s;
    // Both places marked %1 take the sheet's number padded to five digits: sheet 7 gets
    // RodneCislo=7001000007 and the surname ending in 00007. Each sheet thus has its own text, and
    // a swapped order would show in the comparison of the documents.
    body +=
        u"RodneCislo=70010%1\r\nPosledniPrijmeni=Dvořák %1\r\nJmeno=Jan\r\nObec=Brno\r\nUlice=Hlavní\r\n"
        u"CisloDomu=5\r\nPSC=60200\r\nDatumNarozeni=1.1.1970\r\nRodnePrijmeni=Dvořák\r\nMistoNarozeni=Brno\r\n"
        u"ZakladCelkem=240000\r\nTr1znak=1\r\nTr1Od=1.1.2007\r\nTr1Do=31.12.2007\r\nTr1dny=365\r\n"_s.arg(n, 5, 10,
                                                                                                          QChar(u'0'));
    // Twelve separate month flags are set and Tr1m112 is left out, so the plain document has the
    // attributes m1 to m12 but no m13.
    for (int m = 1; m <= 12; ++m)
        body += u"Tr1m%1=true\r\n"_s.arg(m);
    body += u"Tr1zaklad=240000\r\nTr1doby=0\r\nTr1veku=0\r\nDatumVyhotoveni=15.1.2008\r\n"_s;
    return body;
}

// Fills the forms table alone; the record sheet benchmarks need no wages. Klic follows the sheet's
// number, so the order by Klic in the plain query gives the sheets as they were inserted.
void FillSheets(Company& c)
{
    db::Database& db = *c.shared;
    // The tables are made before the transaction begins and before the insert into Ktskp.DB is
    // prepared.
    tables::MakeTablesK(db);
    db::Transaction tx = db.begin();
    db::Statement sheets =
        InsertStatement(db, u"Ktskp.DB"_s, {u"Klic"_s, u"Tskp"_s, u"DefID"_s, u"Period"_s, u"Caption"_s, u"Body"_s});
    for (int n = 1; n <= kSheets; ++n)
        Exec(sheets, {n, 1, u"no_07ELDP"_s, u"2007"_s, u"ELDP %1"_s.arg(n), SheetBody(n)});
    tx.commit();
    data::CurrentUser->SetFirmaAccess(c.firma->ID(), true);
    for (int firmaId : {data::FirmaAll, c.firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityMesicniMzdy, true, data::RightRead);
}

// Times the whole way from the forms table to the file: reading, building, then saving. Each step
// takes the result of the one before, so a refusal at any of them ends the run with its message.
void BM_Reldp(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    FillSheets(*c);
    const QString file = c->dir.filePath(u"RELDP.xml"_s);
    for (auto _ : state) {
        std::vector<pelorn::payroll::TEldpForm> forms;
        if (const dataset::TRefusal refused = pelorn::payroll::ReadEldpForms(*c->shared, forms)) {
            state.SkipWithError(refused.Message().toStdString().c_str());
            return;
        }
        // The two lists run in parallel: the caption at an index belongs to the body at the same
        // index, so they must be filled together.
        QStringList bodies, captions;
        for (const pelorn::payroll::TEldpForm& f : forms) {
            bodies << f.Body;
            captions << f.Caption;
        }
        QString document;
        if (const dataset::TRefusal refused = pelorn::payroll::BuildReldpDocument(bodies, captions, document)) {
            state.SkipWithError(refused.Message().toStdString().c_str());
            return;
        }
        if (const dataset::TRefusal refused = pelorn::payroll::SaveReldpFile(document, file)) {
            state.SkipWithError(refused.Message().toStdString().c_str());
            return;
        }
        state.counters["sheets"] = static_cast<double>(forms.size());
        state.counters["bytes"] = static_cast<double>(QFile(file).size());
    }
}

// The least plain code that writes the same document: the values after
// "[Values]" of each data text in a hash (the first line of a name), each
// attribute escaped by replacing, each date read and written by QDate, the
// fragments of the head and of each record joined by CR LF, and the text
// in windows-1250 by the foundation's encoder.
QString PlainEscape(QString value)
{
    // Spaces are cut from the end only; those at the start stay. A value of nothing but spaces
    // ends up empty here, yet its attribute is still written, because attr tests for emptiness
    // before it escapes.
    while (value.endsWith(u' '))
        value.chop(1);
    // The ampersand must be replaced first. Done later, it would catch the entities already
    // written and turn &lt; into &amp;lt;.
    return value.replace(u'&', u"&amp;"_s)
        .replace(u'<', u"&lt;"_s)
        .replace(u'>', u"&gt;"_s)
        .replace(u'\'', u"&apos;"_s)
        .replace(u'"', u"&quot;"_s);
}

// The lambdas share three variables: read fills v with the values of one sheet, attr adds
// fragments to f, and piece moves f into text. A sheet must therefore be read before its
// attributes are written, and piece called before the next read.
QByteArray PlainReldp(const QStringList& bodies)
{
    QString text;
    QStringList f;
    QHash<QString, QString> v;
    const auto read = [&v](const QString& body) {
        // Without the clearing, a value missing in this sheet would be taken from the one before.
        v.clear();
        bool values = false;
        for (const QString& line : body.split(u"\r\n"_s)) {
            if (!values) {
                values = line == u"[Values]"_s;
                continue;
            }
            // The next section heading ends the values, so names in later sections cannot mix with
            // them.
            if (line.startsWith(u'['))
                break;
            const qsizetype eq = line.indexOf(u'=');
            // The split is at the first equals sign, so A=b=c gives A the value b=c. A line
            // without the sign is passed over, and a repeated name keeps its first value.
            if (eq >= 0 && !v.contains(line.left(eq)))
                v.insert(line.left(eq), line.mid(eq + 1));
        }
    };
    const auto attr = [&f](const QString& name, const QString& value) {
        // An empty value writes no attribute at all. The lambdas date and flag rely on this when
        // they return an empty string for an unreadable date or an unset flag.
        if (!value.isEmpty())
            f << name + u"=\""_s + PlainEscape(value) + u'"';
    };
    const auto date = [&v](const QString& key) {
        // The pattern takes days and months with one or two digits: 1.1.1970 becomes 1970-01-01.
        const QDate d = QDate::fromString(v.value(key), u"d.M.yyyy"_s);
        return d.isValid() ? d.toString(u"yyyy-MM-dd"_s) : QString();
    };
    const auto flag = [&v](const QString& key) {
        return v.value(key).compare(u"true"_s, Qt::CaseInsensitive) == 0 ? u"x"_s : QString();
    };
    const auto piece = [&text, &f] {
        // CR LF stands between the fragments of one piece but not between two pieces, so each
        // record's opening tag follows on the same line as the end of the text before it.
        text += f.join(u"\r\n"_s);
        f.clear();
    };
    const auto address = [&attr, &v](const QString& obec, const QString& ulice, const QString& cislo,
                                     const QString& psc) {
        attr(u"cit"_s, v.value(obec));
        attr(u"str"_s, v.value(ulice));
        attr(u"num"_s, v.value(cislo));
        attr(u"pnu"_s, v.value(psc));
    };
    // The head takes the company from the first sheet. With no sheets value(0) gives an empty
    // text, and the head is written without attributes.
    read(bodies.value(0));
    f << u"<?xml version=\"1.0\" encoding=\"WINDOWS-1250\"?>"_s << u"<RELDP "_s;
    attr(u"id"_s, v.value(u"ICOrgce"_s));
    attr(u"vs"_s, v.value(u"OrgceVariabilniSymbol"_s));
    attr(u"nam"_s, v.value(u"OrgceNazev"_s));
    address(u"OrgceObec"_s, u"OrgceUlice"_s, u"OrgceCisDomu"_s, u"OrgcePSC"_s);
    f << u"> "_s;
    piece();
    for (const QString& body : bodies) {
        read(body);
        QStringList kinds;
        // Rows 1 to 3 take their kind from Tr1znak to Tr3znak. Rows 4 and 5 take it from Druh, or
        // from druh in small letters when the first name is missing; a Druh that is present but
        // empty does not fall back.
        for (int row = 1; row <= 5; ++row)
            kinds << (row <= 3 ? v.value(u"Tr%1znak"_s.arg(row))
                               : v.value(u"Tr%1Druh"_s.arg(row), v.value(u"Tr%1druh"_s.arg(row))));
        f << u"<reldp "_s;
        attr(u"yer"_s, v.value(u"ZaRok"_s));
        attr(u"typ"_s, v.value(u"Typ"_s));
        attr(u"dre"_s, date(u"OpravaZeDne"_s));
        f << u"> "_s << u"<client "_s;
        attr(u"bno"_s, v.value(u"RodneCislo"_s));
        f << u"> "_s << u"<name "_s;
        attr(u"sur"_s, v.value(u"PosledniPrijmeni"_s));
        attr(u"fir"_s, v.value(u"Jmeno"_s));
        attr(u"tit"_s, v.value(u"Titul"_s));
        f << u"/> "_s << u"<adr "_s;
        address(u"Obec"_s, u"Ulice"_s, u"CisloDomu"_s, u"PSC"_s);
        f << u"/> "_s << u"<birth "_s;
        attr(u"dat"_s, date(u"DatumNarozeni"_s));
        attr(u"nam"_s, v.value(u"RodnePrijmeni"_s));
        attr(u"cit"_s, v.value(u"MistoNarozeni"_s));
        f << u"/> "_s << u"</client> "_s << u"<items "_s;
        // Counts the rows with a kind: a missing and an empty value both compare equal to
        // QString(). The sheets of SheetBody fill row 1 alone, so 5 - 4 gives 1.
        attr(u"coun"_s, QString::number(kinds.size() - kinds.count(QString())));
        attr(u"sdex"_s, v.value(u"DobyCelkem"_s));
        attr(u"sinc"_s, v.value(u"ZakladCelkem"_s));
        attr(u"sdar"_s, v.value(u"VekuCelkem"_s));
        f << u"> "_s;
        for (int row = 1; row <= 5; ++row) {
            // The same test as in the count above, so the number in coun matches the rows written.
            if (kinds[row - 1].isEmpty())
                continue;
            const QString tr = u"Tr"_s + QString::number(row);
            f << (row <= 3 ? u"<t1 "_s : u"<t2 "_s);
            // Numbering starts again in the second group: rows 4 and 5 are written as t2 with row
            // 1 and 2.
            attr(u"row"_s, QString::number(row <= 3 ? row : row - 3));
            attr(u"cod"_s, kinds[row - 1]);
            attr(u"fro"_s, date(tr + u"Od"_s));
            attr(u"to"_s, date(tr + u"Do"_s));
            if (row <= 3) {
                attr(u"din"_s, v.value(tr + u"dny"_s));
                // The thirteenth flag is stored under 112, not 13: for row 1 the attribute m13 is
                // read from Tr1m112.
                for (int m = 1; m <= 13; ++m)
                    attr(u"m"_s + QString::number(m), flag(tr + u"m"_s + QString::number(m == 13 ? 112 : m)));
                attr(u"inc"_s, v.value(tr + u"zaklad"_s));
                attr(u"dex"_s, v.value(tr + u"doby"_s));
                attr(u"dar"_s, v.value(tr + u"veku"_s));
            }
            f << u"/> "_s;
        }
        f << u"</items> "_s << u"<comp "_s;
        // The company is written again from the current sheet, so it can differ from the head,
        // which knows the first sheet only.
        attr(u"nam"_s, v.value(u"OrgceNazev"_s));
        attr(u"id"_s, v.value(u"ICOrgce"_s));
        attr(u"vs"_s, v.value(u"OrgceVariabilniSymbol"_s));
        attr(u"cre"_s, date(u"DatumVyhotoveni"_s));
        attr(u"fro"_s, date(u"Od"_s));
        f << u"> "_s << u"<adr "_s;
        address(u"OrgceObec"_s, u"OrgceUlice"_s, u"OrgceCisDomu"_s, u"OrgcePSC"_s);
        f << u"/> "_s << u"</comp> "_s << u"</reldp> "_s;
        piece();
    }
    return EncodeWindows1250(text + u"</RELDP> "_s);
}

// The document of the company's record sheets as the program writes it.
QByteArray OurReldp(db::Database& shared)
{
    std::vector<pelorn::payroll::TEldpForm> forms;
    pelorn::payroll::ReadEldpForms(shared, forms);
    QStringList bodies, captions;
    for (const pelorn::payroll::TEldpForm& f : forms) {
        bodies << f.Body;
        captions << f.Caption;
    }
    QString document;
    pelorn::payroll::BuildReldpDocument(bodies, captions, document);
    return pelorn::payroll::EncodeXmlWindows1250(document);
}

void BM_ReldpPlainSql(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    FillSheets(*c);
    db::Database& db = *c->shared;
    const QString file = c->dir.filePath(u"plain.xml"_s);
    // The same lambda serves the check and the timed loop, so what is measured is the very code
    // whose output was compared.
    const auto build = [&db] {
        db::Statement st = db.prepare(u"select \"Body\" from "_s + Table(db, u"Ktskp.DB"_s) +
                                      u" where \"DefID\" = ? order by \"Klic\""_s);
        st.bind(1, u"no_07ELDP"_s);
        QStringList bodies;
        while (st.next())
            bodies << st.text(0);
        return PlainReldp(bodies);
    };
    // The comparison runs once, before the timing. It also covers the order of the sheets, as each
    // has its own text, and a difference of one byte stops the benchmark, since times for unequal
    // results would not be comparable.
    if (build() != OurReldp(db)) {
        state.SkipWithError("the plain document differs from the program's");
        return;
    }
    for (auto _ : state) {
        const QByteArray bytes = build();
        QFile out(file);
        // The file is emptied at each opening, so every iteration writes one whole document and
        // leaves nothing of the last.
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        out.close();
        state.counters["bytes"] = static_cast<double>(bytes.size());
    }
}

// Each program benchmark stands beside its plain counterpart. A new one needs the same parameters,
// the state and the engine, and an entry here to be run.
void Register()
{
    RegisterOnEngines({{"BM_ZakPoj", BM_ZakPoj},
                       {"BM_ZakPojPlainSql", BM_ZakPojPlainSql},
                       {"BM_Ispv", BM_Ispv},
                       {"BM_IspvPlainSql", BM_IspvPlainSql},
                       {"BM_Reldp", BM_Reldp},
                       {"BM_ReldpPlainSql", BM_ReldpPlainSql}});
}

}  // namespace

// Register is handed over as a function, so RunBenchmarks decides when the benchmarks are
// registered.
int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Register); }
