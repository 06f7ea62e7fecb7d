// Depreciation plans of 10,000 assets of mixed groups and methods (some
// with technical appreciation, some with applied or posted years): the tax
// plan (yearly) and the accounting plan (monthly, spread over the year) of
// every card, each written by the module in its own unit of work, against
// plain SQL inserting the same plan rows in one transaction. Beside them
// the parts of a generation on their own: the plans computed with their
// rate lookups and yearly sums, the deletes of the unapplied rows and the
// recounts of the cards' stored totals.
#include "bench/BenchCompany.h"
#include "assets/data/DataModJ.h"
#include "assets/data/QJCalc.h"
#include "assets/data/QJPlans.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;
using pelorn::bench::Exec;
using pelorn::bench::InsertStatement;

namespace {

// 10,000 cards; PELORN_BENCH_ASSETS asks for another number.
const int kAssets = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ASSETS");
    return n > 0 ? n : 10000;
}();

// The card of asset n: groups 1 to 3 mostly and every tenth in group 4;
// straight-line and accelerated tax plans; accounting straight-line,
// accelerated and every seventh in equal parts over four years; placed on
// the 15th of every month of 2007 and 2008.
struct TCard {
    QString InvCislo, Skupina, ZpusobDan, ZpusobUc;
    QDate DatumZarazeni;
    double Cena = 0;
    int PocetDilu = 0;
};

TCard Card(int n)
{
    static const char* const groups[] = {"1", "2", "3", "1", "2", "3", "2", "3", "1", "4"};
    TCard c;
    c.InvCislo = u"M%1"_s.arg(n, 6, 10, QChar(u'0'));
    c.Skupina = QString::fromLatin1(groups[n % 10]);
    c.ZpusobDan = n % 2 == 0 ? u"R"_s : u"Z"_s;
    c.ZpusobUc = n % 7 == 0 ? u"D"_s : n % 3 == 0 ? u"Z"_s : u"R"_s;
    c.PocetDilu = c.ZpusobUc == u"D"_s ? 4 : 0;
    c.DatumZarazeni = QDate(2007 + n % 2, 1 + n % 12, 15);
    c.Cena = 40000 + (n % 97) * 1013.5;
    return c;
}

// A double-entry company with the fixed-assets module open on its 10,000
// cards, and the program's general data with the shipped depreciation
// groups of 2007 and 2008.
struct Company : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<assets::TdmJ> dmJ;

    ~Company()
    {
        dmJ.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }

    // Every fifth card has appreciation of 30 % of its price included in its
    // third year; every fourth has its first tax year applied and its first
    // accounting year posted.
    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        db::Statement cards =
            InsertStatement(db, u"JMAJETEK.DB"_s,
                            {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"RokOdepisovani"_s, u"DatumPorizeni"_s,
                             u"DatumZarazeni"_s, u"OdpisovaSkupina"_s, u"ZvyseniSazProc"_s, u"ZpusobDanOdepisovani"_s,
                             u"ZpusobUcOdepisovani"_s, u"DanovaVstupniCena"_s, u"UcetniVstupniCena"_s});
        db::Statement techZhod =
            InsertStatement(db, u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s});
        db::Statement danOdpisy =
            InsertStatement(db, u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s});
        db::Statement ucOdpisy =
            InsertStatement(db, u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s});
        for (int n = 1; n <= kAssets; ++n) {
            const TCard c = Card(n);
            Exec(cards, {c.InvCislo, u"Majetek "_s + c.InvCislo, u"H"_s, 1, c.DatumZarazeni, c.DatumZarazeni, c.Skupina,
                         0, c.ZpusobDan, c.ZpusobUc, c.Cena, c.Cena});
            if (n % 5 == 0)
                Exec(techZhod, {c.InvCislo, QDate(c.DatumZarazeni.year() + 2, 6, 30), c.Cena * 0.3, true});
            if (n % 4 == 0) {
                const QDate end(c.DatumZarazeni.year(), 12, 31);
                Exec(danOdpisy, {c.InvCislo, end, 5000.0, QDate(end.year() + 1, 3, 31)});
                Exec(ucOdpisy, {c.InvCislo, end, 4000.0, QDate(end.year() + 1, 1, 31)});
            }
        }
        tx.commit();
    }

    void Analyze()
    {
        if (schema.isEmpty())
            return;
        for (const QString& table :
             {u"JMAJETEK.DB"_s, u"JTECHZHOD.DB"_s, u"JDANODPISY.DB"_s, u"JUCODPISY.DB"_s, u"JPOLOZKY.DB"_s})
            shared->exec(u"analyze "_s + db::quoteIdentifier(schema) + u"."_s +
                         db::quoteIdentifier(shared->requireTable(table)));
    }

    // The plan rows removed: what is left are the applied and posted rows.
    void RemovePlanned()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        for (const QString& table : {u"JDANODPISY.DB"_s, u"JUCODPISY.DB"_s})
            db.exec(u"delete from "_s + db::quoteIdentifier(db.requireTable(table)) + u" where "_s +
                    db::quoteIdentifier(u"DatumUplatneni"_s) + u" is null"_s);
        tx.commit();
    }
};

std::unique_ptr<Company> MakeCompany(Engine engine)
{
    auto c = std::make_unique<Company>();
    c->OpenLocal(u"PelornLL"_s);
    c->OpenGeneral();
    data::LoadShippedRegisters(*c->general, data::TShippedPart::Shared);
    c->OpenShared(engine, u"PelornJS"_s, bench::NumberedSchema(engine, u"assets"_s));
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesJ(*c->shared);
    tables::MakeTablesM(*c->shared);
    c->Fill();
    c->Analyze();
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(c->firma.get());
    // The user may change the cards of this company.
    data::CurrentUser->SetFirmaAccess(c->firma->FirmaId(), true);
    for (const int firmaId : {data::FirmaAll, c->firma->FirmaId()})
        data::CurrentUser->SetRight(firmaId, 8010, true, data::RightFull);
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmJ = std::make_unique<assets::TdmJ>(*c->dmL);
    if (!c->dmJ->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dmJ->SetTableConfirmations(false, false);
    return c;
}

std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    return bench::MakeOrSkip(state, [engine] { return MakeCompany(engine); });
}

int StoredRows(db::Database& db)
{
    int rows = 0;
    for (const QString& table : {u"JDANODPISY.DB"_s, u"JUCODPISY.DB"_s})
        rows += db.scalar(u"select count(*) from "_s + db::quoteIdentifier(db.requireTable(table))).toInt();
    return rows;
}

// Both plans of every card, as the card's two commands write them.
void BM_GeneratePlans(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    assets::TdmJ& j = *c->dmJ;
    // As in the card window's first tab: the detail tables do not follow.
    j.DetachMajetekDetails();
    for (auto _ : state) {
        int cards = 0;
        for (j.taMajetek.First(); !j.taMajetek.Eof(); j.taMajetek.Next()) {
            const int n = j.taMajetek.FieldByName(u"InvCislo"_s)->AsString().mid(1).toInt();
            if (dataset::TRefusal r = j.GenDanOdpisy())
                state.SkipWithError(r.Message().toStdString().c_str());
            if (dataset::TRefusal r = j.GenUcOdpisy(false, true, {}, Card(n).PocetDilu))
                state.SkipWithError(r.Message().toStdString().c_str());
            ++cards;
        }
        if (cards != kAssets)
            state.SkipWithError("not every card was visited");
    }
    state.counters["rows"] = StoredRows(*c->shared);
}

// What a plan reads, straight from the stored rows (the module's own reader).
class TPlanReads : public assets::TPlanData {
public:
    TPlanReads(db::Database& db, QString invCislo, bool isTax) : m_db(db), m_inv(std::move(invCislo)), m_tax(isTax) {}
    bool Rates(const QString& skupina, int zvyseni, const QDate& datum, data::TOdpSazby& out) override
    {
        return data::GetOdpSazby(skupina, zvyseni, datum, out);
    }
    double TechZhodVRoce(int rok) override { return assets::CalcTechZhodVRoceCastka(m_db, m_inv, rok); }
    double OdpisyVRoce(int rok) override
    {
        return m_tax ? assets::CalcDanOdpisyVRoceCastka(m_db, m_inv, rok)
                     : assets::CalcUcOdpisyVRoceCastka(m_db, m_inv, rok);
    }

private:
    db::Database& m_db;
    QString m_inv;
    bool m_tax;
};

// The plan rows of every card as the generation computes them: the plans
// with their rate lookups and yearly sums, and the applied years looked up.
struct TPlan {
    QString InvCislo;
    bool IsTax;
    std::vector<assets::TPlanRow> Rows;
};

std::vector<TPlan> ComputePlans(db::Database& db)
{
    std::vector<TPlan> plans;
    plans.reserve(2 * kAssets);
    for (int n = 1; n <= kAssets; ++n) {
        const TCard c = Card(n);
        for (const bool tax : {true, false}) {
            assets::TPlanInput in;
            in.InvCislo = c.InvCislo;
            in.OdpisovaSkupina = c.Skupina;
            in.Zpusob = tax ? c.ZpusobDan : c.ZpusobUc;
            in.VstupniCena = c.Cena;
            in.DatumZarazeni = c.DatumZarazeni;
            in.IsTax = tax;
            in.PocetDilu = tax ? 0 : c.PocetDilu;
            TPlanReads reads(db, c.InvCislo, tax);
            const assets::TPlanResult plan = assets::CalcPlanOdpisu(in, reads);
            if (plan.Refusal)
                throw std::runtime_error(plan.Refusal.Message().toStdString());
            plans.push_back({c.InvCislo, tax, assets::PlanRows(plan.Amounts, c.DatumZarazeni, tax, true, [&](int year) {
                                 return (tax ? assets::CountDanOdpisyVRoce(db, c.InvCislo, year)
                                             : assets::CountUcOdpisyVRoce(db, c.InvCislo, year)) != 0;
                             })});
        }
    }
    return plans;
}

// The plan rows written by prepared statements in one transaction.
void WritePlans(db::Database& db, const std::vector<TPlan>& plans)
{
    const QDateTime now = QDateTime::currentDateTime();
    db::Transaction tx = db.begin();
    const QStringList fields{u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"Zmeneno"_s, u"UID"_s};
    db::Statement dan = InsertStatement(db, u"JDANODPISY.DB"_s, fields);
    db::Statement uc = InsertStatement(db, u"JUCODPISY.DB"_s, fields);
    for (const TPlan& plan : plans)
        for (const assets::TPlanRow& row : plan.Rows)
            Exec(plan.IsTax ? dan : uc, {plan.InvCislo, row.Datum, row.Castka, now, 0});
    tx.commit();
}

// The floor: the same plan rows inserted by prepared statements in one
// transaction (the planned rows removed between the runs, not timed).
void BM_PlainSqlFloor(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const std::vector<TPlan> plans = ComputePlans(db);
    for (auto _ : state) {
        state.PauseTiming();
        c->RemovePlanned();
        state.ResumeTiming();
        WritePlans(db, plans);
    }
    state.counters["rows"] = StoredRows(db);
}

// The floor with the generation's commits: the same plan rows inserted by
// prepared statements, a transaction a plan (each commit of the shared data
// is synced to disk, as the module's units are).
void BM_PlainSqlFloorUnitAPlan(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const std::vector<TPlan> plans = ComputePlans(db);
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList fields{u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"Zmeneno"_s, u"UID"_s};
    for (auto _ : state) {
        state.PauseTiming();
        c->RemovePlanned();
        state.ResumeTiming();
        for (const TPlan& plan : plans) {
            db::Transaction tx = db.begin();
            db::Statement insert = InsertStatement(db, plan.IsTax ? u"JDANODPISY.DB"_s : u"JUCODPISY.DB"_s, fields);
            for (const assets::TPlanRow& row : plan.Rows)
                Exec(insert, {plan.InvCislo, row.Datum, row.Castka, now, 0});
            tx.commit();
        }
    }
    state.counters["rows"] = StoredRows(db);
}
// The part: both plans of every card computed through the lookups one year
// at a time (a rate lookup, two yearly sums and a count of applied rows for
// every year, as the report functions ask them); the generation itself
// reads each plan's rate rows and applied and appreciation rows once.
void BM_PartLookups(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputePlans(*c->shared));
}

// The part: the unapplied rows of each card's two plans deleted, a unit
// a plan (the rows written again between the runs, not timed).
void BM_PartDeletes(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    const std::vector<TPlan> plans = ComputePlans(db);
    for (auto _ : state) {
        state.PauseTiming();
        c->RemovePlanned();
        WritePlans(db, plans);
        state.ResumeTiming();
        for (int n = 1; n <= kAssets; ++n) {
            const QString inv = Card(n).InvCislo;
            for (const QString& table : {u"JDANODPISY.DB"_s, u"JUCODPISY.DB"_s}) {
                db::Transaction tx = db.begin();
                db::SqlBuilder remove =
                    db::SqlBuilder::remove(db.requireTable(table), db::SqlBuilder::equals({u"InvCislo"_s}, {inv}));
                remove.raw(u" and "_s).ident(u"DatumUplatneni"_s).raw(u" is null"_s);
                db.exec(remove);
                tx.commit();
            }
        }
    }
}

// The part: every card's stored totals recounted from its rows and stored,
// a unit a card, as after each plan.
void BM_PartRecounts(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    assets::TdmJ& j = *c->dmJ;
    j.DetachMajetekDetails();
    for (auto _ : state)
        for (j.taMajetek.First(); !j.taMajetek.Eof(); j.taMajetek.Next())
            j.RecalcMajetek();
}

// The part: the cards visited one after another, as the generation walks
// them (each step brings the card's detail rows).
void BM_PartCardWalk(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    assets::TdmJ& j = *c->dmJ;
    for (auto _ : state) {
        int cards = 0;
        for (j.taMajetek.First(); !j.taMajetek.Eof(); j.taMajetek.Next())
            ++cards;
        benchmark::DoNotOptimize(cards);
    }
}

void Register()
{
    bench::RegisterOnEngines({{"BM_GeneratePlans", BM_GeneratePlans},
                              {"BM_PlainSqlFloor", BM_PlainSqlFloor},
                              {"BM_PlainSqlFloorUnitAPlan", BM_PlainSqlFloorUnitAPlan},
                              {"BM_PartLookups", BM_PartLookups},
                              {"BM_PartDeletes", BM_PartDeletes},
                              {"BM_PartRecounts", BM_PartRecounts},
                              {"BM_PartCardWalk", BM_PartCardWalk}},
                             1);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, Register); }
