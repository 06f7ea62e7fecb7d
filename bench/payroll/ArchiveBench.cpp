// The year-end archive of the wages of a year of 5,000 employees (60,000
// monthly wages of 2007, each with two wage components and one absence):
// the payroll module's archive up to 31 December 2007 in one unit of work,
// against plain SQL doing the same copies into the wage archive (MARMZ)
// and the absence history (MNESCH) and the same deletes in one
// transaction. The wages are written again before every run, not timed.
#include "bench/payroll/PayrollBenchSupport.h"
#include "platform/db/RecordLock.h"

#include <QDate>
#include <QDateTime>

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;

namespace {

// 5,000 employees; PELORN_BENCH_EMPLOYEES asks for another number.
const int kEmployees = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_EMPLOYEES");
    return n > 0 ? n : 5000;
}();

const QDate kClosing(2007, 12, 31);

// The twelve wages of 2007 of every employee with two components and
// one absence each; the archive and the history empty.
void Fill(Company& c)
{
    db::Database& db = *c.shared;
    db::Transaction tx = db.begin();
    for (const QString& table : {u"MMZDY.DB"_s, u"MSLOZKY.DB"_s, u"MNEODPR.DB"_s, u"MARMZ.DB"_s, u"MNESCH.DB"_s})
        db.exec(u"delete from "_s + Table(db, table));
    db::Statement wages = InsertStatement(db, u"MMZDY.DB"_s,
                                          {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"HrubaMzda"_s,
                                           u"CistaMzda"_s, u"ZaklSP"_s, u"ZaklZP"_s, u"ZdanitPrijem"_s, u"Poznamka"_s});
    db::Statement components =
        InsertStatement(db, u"MSLOZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Celkem"_s});
    db::Statement absences = InsertStatement(
        db, u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s});
    int klic = 0;
    for (int n = 1; n <= kEmployees; ++n)
        for (int mesic = 1; mesic <= 12; ++mesic) {
            ++klic;
            const double hruba = 20000 + (n % 50) * 250;
            Exec(wages, {klic, Prac(n), 2007, mesic, QDate(2007, mesic, 1), hruba, hruba * 0.77, hruba, hruba,
                         hruba * 0.9, u"mzda"_s});
            Exec(components, {2 * klic - 1, klic, u"Prémie"_s, 1500.0});
            Exec(components, {2 * klic, klic, u"Odměny"_s, 800.0});
            Exec(absences, {klic, klic, u"Nemoc"_s, QDate(2007, mesic, 3), QDate(2007, mesic, 7), 5.0});
        }
    tx.commit();
    if (!c.schema.isEmpty())
        for (const QString& table : {u"MMZDY.DB"_s, u"MSLOZKY.DB"_s, u"MNEODPR.DB"_s})
            db.exec(u"analyze "_s + db::quoteIdentifier(c.schema) + u"."_s + Table(db, table));
}

void Count(benchmark::State& state, db::Database& db)
{
    state.counters["archived"] = Rows(db, u"MARMZ.DB"_s);
    state.counters["history"] = Rows(db, u"MNESCH.DB"_s);
    state.counters["wagesLeft"] = Rows(db, u"MMZDY.DB"_s);
}

// The module's archive, as the year-end closing runs it.
void BM_ArchiveWages(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(*c);
        state.ResumeTiming();
        QString error;
        if (!c->dmM->ArchiveWagesUpTo(kClosing, error))
            state.SkipWithError(error.toStdString().c_str());
    }
    Count(state, *c->shared);
}

// The same with the record locks a station holds while it works: every
// wage and detail row archived is locked for the run and given back after.
void BM_ArchiveWagesLocked(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::RecordLocks::ensureLockTable(*c->shared);
    db::RecordLocks locks(*c->shared, db::LockOwner{u"Mzdová účetní"_s, u"ST1"_s, 1});
    c->dmM->taMzdy.SetRecordLocks(&locks);
    for (auto _ : state) {
        state.PauseTiming();
        Fill(*c);
        state.ResumeTiming();
        QString error;
        if (!c->dmM->ArchiveWagesUpTo(kClosing, error))
            state.SkipWithError(error.toStdString().c_str());
    }
    c->dmM->taMzdy.SetRecordLocks(nullptr);
    Count(state, *c->shared);
}

// The floor: the same rows copied and deleted by set statements in one
// transaction (keys numbered from the source rows, the calendar days of
// the empty planning calendar 0).
void BM_PlainSqlFloor(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const QString wages = Table(db, u"MMZDY.DB"_s), archive = Table(db, u"MARMZ.DB"_s),
                  history = Table(db, u"MNESCH.DB"_s), absences = Table(db, u"MNEODPR.DB"_s);
    // The absence fields the history has too.
    QStringList quoted, fromAbsence;
    for (const char* name :
         {"Nazev",   "ZacNep",  "DatumOd", "DatumDo",   "Dny",        "HodZac",  "HodKon",   "Skladba",   "TypSkladby",
          "Sazba",   "PrumDav", "DnyOCR",  "DnyMinMes", "DnyPrac",    "UprZvT",  "UprZv",    "UprSnT",    "UprSn",
          "Castka",  "VarSym",  "KonSym",  "SpecSym",   "Legitimace", "Doklad",  "Diagnoza", "Stredisko", "Vykon",
          "Zakazka", "Druh",    "UcetMD",  "UcetD",     "Ukonceno",   "Poznamka"}) {
        quoted << db::quoteIdentifier(QString::fromLatin1(name));
        fromAbsence << u"a."_s + quoted.last();
    }
    const QString common = quoted.join(u", "_s);
    const QString wageFields =
        u"\"Prac\", \"Rok\", \"Mesic\", \"CistaMzda\", \"HrubaMzda\", \"ZdanitPrijem\", "
        u"\"ZaklSP\", \"ZaklZP\", \"OmluvAbsence\", \"VylouceneDoby\", \"Poznamka\""_s;
    const QString upTo = u"(\"Rok\" < 2007 or (\"Rok\" = 2007 and \"Mesic\" <= 12))"_s;
    const QVariantList at{QDateTime::currentDateTime(), 0};
    for (auto _ : state) {
        state.PauseTiming();
        Fill(*c);
        state.ResumeTiming();
        db::Transaction tx = db.begin();
        db.exec(u"insert into "_s + history + u" (\"Klic\", \"CisPozn\", \"Zmeneno\", \"UID\", \"Prac\", "_s + common +
                    u") select a.\"Klic\", -1, ?, ?, w.\"Prac\", "_s + fromAbsence.join(u", "_s) + u" from "_s +
                    absences + u" a join "_s + wages + u" w on w.\"Klic\" = a.\"KlicMzdy\" where w.\"Rok\" = 2007"_s,
                at);
        db.exec(u"delete from "_s + history + u" where \"DatumDo\" <= ?"_s, {kClosing.addYears(-1)});
        db.exec(u"insert into "_s + archive + u" (\"Klic\", \"Zmeneno\", \"UID\", \"KalDny\", "_s + wageFields +
                    u") select \"Klic\", ?, ?, 0, "_s + wageFields + u" from "_s + wages + u" where "_s + upTo,
                at);
        for (const QString& detail : {u"MNEODPR.DB"_s, u"MDAVKY.DB"_s, u"MVYKAZ.DB"_s, u"MSRAZKY.DB"_s, u"MPRIPL.DB"_s,
                                      u"MNAHR.DB"_s, u"MSLOZKY.DB"_s, u"MNEZDC.DB"_s})
            db.exec(u"delete from "_s + Table(db, detail) + u" where \"KlicMzdy\" in (select \"Klic\" from "_s + wages +
                    u" where "_s + upTo + u")"_s);
        db.exec(u"delete from "_s + wages + u" where "_s + upTo);
        db.exec(u"delete from "_s + archive + u" where \"Rok\" < 2006 or (\"Rok\" = 2006 and \"Mesic\" <= 12)"_s);
        tx.commit();
    }
    Count(state, db);
}

void Register()
{
    RegisterOnEngines({{"BM_ArchiveWages", BM_ArchiveWages},
                       {"BM_ArchiveWagesLocked", BM_ArchiveWagesLocked},
                       {"BM_PlainSqlFloor", BM_PlainSqlFloor}},
                      1);
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Register); }
