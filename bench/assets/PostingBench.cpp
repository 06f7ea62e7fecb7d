// A year of monthly accounting depreciation of 10,000 assets posted into
// the journal by the fixed-assets run: 120,000 internal documents with
// their journal lines, the markers of the depreciation rows and the cards'
// recounts, in units of a few hundred events with a savepoint an event;
// against plain SQL inserting the same document rows and journal lines in
// one transaction, and that with the markers written too.
#include "bench/BenchCompany.h"
#include "assets/data/DataModJ.h"

#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "ledger/data/DataModL.h"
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

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;
using pelorn::bench::Exec;
using pelorn::bench::InsertStatement;

namespace {

// 10,000 cards; PELORN_BENCH_ASSETS asks for another number.
const int kAssets = [] {
    // Read once, before main runs. Qt gives 0 for a variable that is unset or no number, so those
    // cases, like zero and negative values, fall back to 10000.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ASSETS");
    return n > 0 ? n : 10000;
}();

// Padded to six digits, so 7 becomes M000007 and the text order of the numbers is also their
// numeric order up to 999999.
QString InvCislo(int n) { return u"M%1"_s.arg(n, 6, 10, QChar(u'0')); }
// Amounts repeat after 97 cards: card 1 gets 110.5, card 96 gets 1108.0 and card 97 is back at
// 100.0. Both the run's source rows and the plain inserts take their amounts from here.
double Odpis(int n) { return 100.0 + (n % 97) * 10.5; }
// One month on from the first of the month and one day back, which needs no table of month
// lengths: month 2 goes to 1 March and back to 29 February 2008, month 12 to 31 December.
QDate MonthEnd(int month) { return QDate(2008, month, 1).addMonths(1).addDays(-1); }

// A double-entry company with the ledger, documents and fixed-assets
// modules open; 10,000 cards with twelve unposted accounting depreciation
// rows of 2008 each.
struct Company : bench::TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<documents::TdmC> dmC;
    std::unique_ptr<assets::TdmJ> dmJ;

    ~Company()
    {
        // The modules go in the reverse of the order MakeCompany made them, since dmJ was built on
        // a reference to *dmL. The global current firm is cleared in this body because firma,
        // which it points to, is destroyed only after the body ends.
        dmJ.reset();
        dmC.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }

    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        // These two accounts, the kind OM and the document series UM below are what the cards and
        // the posting refer to by code. The codes here, in the cards and in PlainSql have to stay
        // the same.
        for (const char* ucet : {"551000", "082000"})
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LROZVRH.DB"_s), {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
                                           {QString::fromLatin1(ucet), u"A"_s, 0}));
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LDRUHY.DB"_s), {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s},
                                       {u"OM"_s, u"Odpisy"_s, u"V"_s}));
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LDOKLADY.DB"_s),
                                       {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
                                       {u"UM"_s, u"Účtování majetku"_s, u"000001"_s, u"ID"_s}));
        db::Statement cards = InsertStatement(
            db, u"JMAJETEK.DB"_s,
            {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"RokOdepisovani"_s, u"DatumZarazeni"_s, u"UcetniVstupniCena"_s,
             u"DruhUctovaniOdpisu"_s, u"UcetMDOdpisu"_s, u"UcetDalOdpisu"_s, u"DokladZarazeni"_s});
        db::Statement rows = InsertStatement(db, u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s});
        // A card is followed at once by its twelve rows, so 10,000 cards give 120,000 depreciation
        // rows. The two prepared statements are reused throughout and everything is committed
        // together.
        for (int n = 1; n <= kAssets; ++n) {
            Exec(cards, {InvCislo(n), u"Majetek"_s, u"H"_s, 1, QDate(2007, 12, 15), 50000.0, u"OM"_s, u"551000"_s,
                         u"082000"_s, u"UM0"_s});
            // Only the key and the amount are written. The marker columns are left to Reset, which
            // MakeCompany calls before handing the company out.
            for (int month = 1; month <= 12; ++month)
                Exec(rows, {InvCislo(n), MonthEnd(month), Odpis(n)});
        }
        tx.commit();
    }

    // The markers cleared and the documents and lines removed between runs.
    void Reset()
    {
        // Puts the data back to the state before posting in one transaction: no documents, no
        // journal lines, no markers on the depreciation rows. What a posting run reads as its
        // input has to be restored here, or the second iteration would measure different work from
        // the first.
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        for (const QString& table : {u"CINTDOKL.DB"_s, u"CDENIK.DB"_s})
            db.exec(u"delete from "_s + db::quoteIdentifier(db.requireTable(table)));
        db.exec(db::SqlBuilder::update(db.requireTable(u"JUCODPISY.DB"_s), {u"DokladUc"_s, u"DatumUplatneni"_s},
                                       {QVariant(), QVariant()}));
        // The series starts again at 000001, the number PlainSql also starts from, and the
        // turnovers of all the accounts go back to zero.
        db.exec(db::SqlBuilder::update(db.requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"000001"_s}));
        db.exec(db::SqlBuilder::update(db.requireTable(u"LROZVRH.DB"_s), {u"ObratMD"_s, u"ObratD"_s}, {0.0, 0.0}));
        tx.commit();
        // Where the shared data lives in a named schema, the tables just emptied or rewritten in
        // bulk get fresh planner statistics. It runs after the commit, on the state the next
        // measurement will meet.
        if (!schema.isEmpty())
            for (const QString& table : {u"JUCODPISY.DB"_s, u"JMAJETEK.DB"_s, u"CINTDOKL.DB"_s, u"CDENIK.DB"_s})
                db.exec(u"analyze "_s + db::quoteIdentifier(schema) + u"."_s +
                        db::quoteIdentifier(db.requireTable(table)));
    }
};

// The order matters: databases first, then the tables, then the rows, then the current firm and
// the user's rights, and the modules last, because they open on those databases. The caller owns
// the result, and its destructor takes the global firm pointer back.
std::unique_ptr<Company> MakeCompany(Engine engine)
{
    auto c = std::make_unique<Company>();
    c->OpenLocal(u"PelornLL"_s);
    c->OpenGeneral();
    data::LoadShippedRegisters(*c->general, data::TShippedPart::Shared);
    c->OpenShared(engine, u"PelornJS"_s, bench::NumberedSchema(engine, u"posting"_s));
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesC(*c->shared);
    tables::MakeTablesJ(*c->shared);
    tables::MakeTablesM(*c->shared);
    c->Fill();
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(c->firma.get());
    data::CurrentUser->SetFirmaAccess(c->firma->FirmaId(), true);
    // Both rights are granted twice, once under FirmaAll and once under the firm's own number:
    // full right on internal documents, and the right of use on the posting of assets.
    for (const int firmaId : {data::FirmaAll, c->firma->FirmaId()}) {
        data::CurrentUser->SetRight(firmaId, data::EntityInterniDoklady, true, data::RightFull);
        data::CurrentUser->SetRight(firmaId, data::EntityZauctovaniMajetku, true, data::RightPouzit);
    }
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    // OpenData reports failure by returning false with the reason in error. Throwing destroys c on
    // the way out, and its destructor releases the modules opened so far.
    if (!c->dmL->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmC = std::make_unique<documents::TdmC>();
    if (!c->dmC->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dmJ = std::make_unique<assets::TdmJ>(*c->dmL);
    if (!c->dmJ->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    c->dmJ->SetTableConfirmations(false, false);
    // Besides clearing the markers, this first Reset gathers statistics on the freshly filled
    // tables when there is a schema.
    c->Reset();
    return c;
}

std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    // A null result means there is no company to measure; both callers then return before their
    // timing loop.
    return bench::MakeOrSkip(state, [engine] { return MakeCompany(engine); });
}

int Count(db::Database& db, const QString& table)
{
    return db.scalar(u"select count(*) from "_s + db::quoteIdentifier(db.requireTable(table))).toInt();
}

// The year posted by the run.
void BM_PostDepreciation(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    for (auto _ : state) {
        // Reset deletes and rewrites a whole year's rows, so the clock stands still while it runs.
        state.PauseTiming();
        c->Reset();
        state.ResumeTiming();
        QStringList protocol;
        int count = 0;
        assets::TAssetPostingOptions options;
        // PELORN_BENCH_UNIT tries another unit size; unset, zero or negative, it leaves the
        // default of the options in force.
        if (const int unit = qEnvironmentVariableIntValue("PELORN_BENCH_UNIT"); unit > 0)
            options.UnitSize = unit;
        // The period covers the whole of 2008, so all twelve month ends fall inside it. On failure
        // a few protocol lines from the third on become the error text; mid simply returns fewer
        // when the protocol is shorter.
        if (!c->dmJ->PostAssetsToJournal(u"UM"_s, u"UM"_s, u"UM"_s, QDate(2008, 1, 1), QDate(2008, 12, 31), protocol,
                                         count, options))
            state.SkipWithError(protocol.mid(2, 3).join(u" / "_s).toStdString().c_str());
        // A run that took fewer rows would look faster than it is. With the default the count must
        // be 120,000; with PELORN_BENCH_ASSETS=50 it must be 600.
        if (count != 12 * kAssets)
            state.SkipWithError("not every depreciation row was taken");
    }
    // Counted after the loop, when the rows of the last iteration are still there, since Reset
    // runs at the start of an iteration and not at its end.
    state.counters["documents"] = Count(*c->shared, u"CINTDOKL.DB"_s);
    state.counters["lines"] = Count(*c->shared, u"CDENIK.DB"_s);
}

// The floor: the same document rows and journal lines inserted by prepared
// statements in one transaction; with WithMarkers also the markers of the
// depreciation rows written by key, as the run must write them.
void PlainSql(benchmark::State& state, Engine engine, bool withMarkers)
{
    // The full company is built here too, although its modules are not called, so that the plain
    // inserts go into tables made and filled the same way.
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    for (auto _ : state) {
        state.PauseTiming();
        c->Reset();
        state.ResumeTiming();
        const QDateTime now = QDateTime::currentDateTime();
        // Preparing the statements and the final commit are both inside the timed part. The single
        // timestamp taken above serves all the rows.
        db::Transaction tx = db.begin();
        db::Statement documents =
            InsertStatement(db, u"CINTDOKL.DB"_s,
                            {u"DoklRada"_s, u"DoklCislo"_s,    u"Doklad"_s,      u"KdyVystaveno"_s, u"KdyUcPripad"_s,
                             u"Druh"_s,     u"UcetMD"_s,       u"UcetD"_s,       u"Castka"_s,       u"CastkaVlastni"_s,
                             u"Mena"_s,     u"Kurz"_s,         u"KurzMn"_s,      u"Text"_s,         u"ZpusobUctovani"_s,
                             u"Uctovano"_s, u"ZpracovatDPH"_s, u"SlozenyDokl"_s, u"PocetPolozek"_s, u"Zmeneno"_s});
        db::Statement lines = InsertStatement(
            db, u"CDENIK.DB"_s,
            {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Agenda"_s,
             u"Text"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s, u"Mesic"_s, u"Rok"_s, u"Zmeneno"_s});
        // A card has one row per month end, so InvCislo with Datum picks exactly one row. The
        // statement is prepared in both variants, but runs only with withMarkers.
        db::Statement markers = db.prepare(
            u"update "_s + db::quoteIdentifier(db.requireTable(u"JUCODPISY.DB"_s)) +
            u" set \"DokladUc\" = ?, \"DatumUplatneni\" = ?, \"Zmeneno\" = ? where \"InvCislo\" = ? and \"Datum\" = ?"_s);
        int number = 0;
        for (int n = 1; n <= kAssets; ++n)
            for (int month = 1; month <= 12; ++month) {
                // The number runs on across the cards: card n in month m gets (n - 1) * 12 + m, so
                // March of card 2 is 000015 and its document UM000015.
                const QString cislo = u"%1"_s.arg(++number, 6, 10, QChar(u'0'));
                const QString text = u"Odpis majetku inv. č. "_s + InvCislo(n);
                const QDate date = MonthEnd(month);
                // Values are matched to columns by position alone, twenty here and fifteen for the
                // journal line, so a change to either column list above needs the same change
                // here.
                Exec(documents, {u"UM"_s,     cislo,    u"UM"_s + cislo, date,     date, u"OM"_s, u"551000"_s,
                                 u"082000"_s, Odpis(n), Odpis(n),        u"CZK"_s, 1.0,  1,       text,
                                 u"A"_s,      u"A"_s,   false,           false,    0,    now});
                Exec(lines, {u"UM"_s, cislo, 0, 1, u"UM"_s + cislo, date, u"ID"_s, text, u"OM"_s, u"551000"_s,
                             u"082000"_s, Odpis(n), month, 2008, now});
                // The month end appears twice: first as the value for DatumUplatneni, then as part
                // of the key.
                if (withMarkers)
                    Exec(markers, {u"UM"_s + cislo, date, now, InvCislo(n), date});
            }
        tx.commit();
    }
    state.counters["documents"] = Count(db, u"CINTDOKL.DB"_s);
    state.counters["lines"] = Count(db, u"CDENIK.DB"_s);
}

void BM_PlainSqlFloor(benchmark::State& state, Engine engine) { PlainSql(state, engine, false); }
// Set against BM_PlainSqlFloor, the extra time is the price of one keyed update per depreciation
// row.
void BM_PlainSqlWithMarkers(benchmark::State& state, Engine engine) { PlainSql(state, engine, true); }

void Register()
{
    bench::RegisterOnEngines({{"BM_PostDepreciation", BM_PostDepreciation},
                              {"BM_PlainSqlFloor", BM_PlainSqlFloor},
                              {"BM_PlainSqlWithMarkers", BM_PlainSqlWithMarkers}},
                             1);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, Register); }
