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
//    against reading the same data texts and writing as many bytes.
#include "bench/payroll/PayrollBenchSupport.h"
#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "payroll/data/QMEldp.h"
#include "payroll/data/QMIspv.h"
#include "payroll/data/QMZakPoj.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/WorkDatabase.h"

#include <QDate>
#include <QFile>

#include <vector>

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;

namespace {

int EnvOr(const char* name, int fallback)
{
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : fallback;
}

const int kEmployees = EnvOr("PELORN_BENCH_EMPLOYEES", 10000);
const int kSheets = EnvOr("PELORN_BENCH_SHEETS", 1500);

void FillWages(Company& c)
{
    db::Database& db = *c.shared;
    db::Transaction tx = db.begin();
    db::Statement wages = InsertStatement(
        db, u"MMZDY.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"HrubaMzda"_s, u"ZaklSP"_s});
    int klic = 0;
    for (int n = 1; n <= kEmployees; ++n) {
        const double hruba = 20000 + (n % 50) * 250;
        for (int mesic = 1; mesic <= 12; ++mesic)
            Exec(wages, {++klic, Prac(n), 2007, mesic, QDate(2007, mesic, 1), hruba, hruba});
    }
    tx.commit();
    if (!c.schema.isEmpty())
        db.exec(u"analyze "_s + db::quoteIdentifier(c.schema) + u"."_s + Table(db, u"MMZDY.DB"_s));
}

void BM_ZakPoj(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    FillWages(*c);
    const std::unique_ptr<db::WorkDatabase> work = engine == Engine::Postgres
                                                       ? std::make_unique<db::WorkDatabase>(*c->shared)
                                                       : std::make_unique<db::WorkDatabase>(c->dir.path());
    for (auto _ : state) {
        const pelorn::payroll::TZakPojVypocet v =
            pelorn::payroll::ComputeZakPoj(*c->shared, QDate(2007, 10, 1), QDate(2007, 12, 31), 5.0, 0, 0);
        pelorn::payroll::FillZakPojTable(work->database(), v);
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
        db::Statement st = db.prepare(u"select sum(\"ZaklSP\") from "_s + Table(db, u"MMZDY.DB"_s) +
                                      u" where \"MzOb\" between ? and ?"_s);
        st.bind(1, QDate(2007, 10, 1));
        st.bind(2, QDate(2007, 12, 31));
        st.next();
        state.counters["base"] = st.real(0);
    }
}

// The wages of FillWages with their detail rows, two in each detail table.
void FillDetails(Company& c)
{
    FillWages(c);
    db::Database& db = *c.shared;
    db::Transaction tx = db.begin();
    db::Statement employees =
        InsertStatement(db, u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"RC"_s, u"DatumNastupu"_s});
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
            ++klic;
            Exec(pripl, {klic, wage, u"PRES"_s, i == 0 ? u"PRES"_s : u"NOC"_s, 25.0, 4.0});
            Exec(slozky, {klic, wage, 500.0});
            Exec(nahr, {klic, wage, 800.0, i == 0 ? u"D"_s : u"S"_s, 8.0});
            Exec(neodpr, {klic, wage, i == 0 ? u"N"_s : u"O"_s, 1.0});
        }
    tx.commit();
    data::CurrentUser->SetFirmaAccess(c.firma->ID(), true);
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
        dataset::TMemTable ext, prac;
        pelorn::payroll::DefineIspvPracExtTable(ext);
        pelorn::payroll::DefineIspvPracTable(prac);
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
        state.counters["rows"] = rows;
    }
}

// A record sheet's data text of the size the program writes.
QString SheetBody(int n)
{
    QString body =
        u"[FormHead]\r\nDefID=no_07ELDP\r\n[Values]\r\nICOrgce=12345678\r\n"
        u"OrgceVariabilniSymbol=1234567890\r\nOrgceNazev=Novák & syn\r\nOrgceObec=Děčín\r\n"
        u"OrgceUlice=Dlouhá\r\nOrgceCisDomu=12\r\nOrgcePSC=40502\r\nZaRok=2007\r\nTyp=N\r\n"_s;
    body +=
        u"RodneCislo=70010%1\r\nPosledniPrijmeni=Dvořák %1\r\nJmeno=Jan\r\nObec=Brno\r\nUlice=Hlavní\r\n"
        u"CisloDomu=5\r\nPSC=60200\r\nDatumNarozeni=1.1.1970\r\nRodnePrijmeni=Dvořák\r\nMistoNarozeni=Brno\r\n"
        u"ZakladCelkem=240000\r\nTr1znak=1\r\nTr1Od=1.1.2007\r\nTr1Do=31.12.2007\r\nTr1dny=365\r\n"_s.arg(n, 5, 10,
                                                                                                          QChar(u'0'));
    for (int m = 1; m <= 12; ++m)
        body += u"Tr1m%1=true\r\n"_s.arg(m);
    body += u"Tr1zaklad=240000\r\nTr1doby=0\r\nTr1veku=0\r\nDatumVyhotoveni=15.1.2008\r\n"_s;
    return body;
}

void FillSheets(Company& c)
{
    db::Database& db = *c.shared;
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

void BM_ReldpPlainSql(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    FillSheets(*c);
    db::Database& db = *c->shared;
    const QString file = c->dir.filePath(u"plain.xml"_s);
    for (auto _ : state) {
        db::Statement st = db.prepare(u"select \"Body\" from "_s + Table(db, u"Ktskp.DB"_s) +
                                      u" where \"DefID\" = ? order by \"Klic\""_s);
        st.bind(1, u"no_07ELDP"_s);
        QByteArray bytes;
        while (st.next())
            bytes += st.text(0).toUtf8();
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        out.close();
        state.counters["bytes"] = static_cast<double>(bytes.size());
    }
}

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

int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Register); }
