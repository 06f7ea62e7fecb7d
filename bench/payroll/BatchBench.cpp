// The wages of November 2008 of 10,000 employees (PELORN_BENCH_WAGES asks
// for another number) with ten detail rows a wage (100,000: two deductions,
// two benefits, three absences and three work-report rows), spread over
// 150 centres, handed over in batches grouped by centre:
// - stages 1 and 2 of the posting and of the transfer (every wage's lines
//   checked into the line table, grouped into the batch table), against
//   plain SQL reading the same wage and detail rows, inserting the same
//   lines with one prepared statement and grouping them by one
//   INSERT ... SELECT ... GROUP BY;
// - stage 3 (the Finish) of the posting (an internal document a batch row,
//   posted, with its journal line and the turnovers) and of the transfer (a
//   receivable or payable a batch row with its payments row), against plain
//   SQL inserting the same documents and journal lines, or receivables and
//   payables and their payments rows, in one transaction.
#include "bench/payroll/PayrollBenchSupport.h"
#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "documents/data/DataModC.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMBatch.h"
#include "platform/db/WorkDatabase.h"

#include <QDate>
#include <QDateTime>

#include <map>
#include <vector>

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;
using pelorn::payroll::TBatchKind;
using pelorn::payroll::TBatchOptions;
using pelorn::payroll::TPayrollBatch;

namespace {

// Also the number of employees, since Fill writes one wage for each. Zero, negative or unreadable
// values give 10,000.
const int kWages = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_WAGES");
    return n > 0 ? n : 10000;
}();
// Used both for the centres registered and for spreading the wages, so a change here keeps the two
// in step.
constexpr int kCentres = 150;

// The remainder padded to three digits: 1 gives S001, 150 gives S000 and 10,000 gives S100. Fill
// registers 0 to 149, which covers every name this can return.
QString Centre(int n) { return u"S%1"_s.arg(n % kCentres, 3, 10, QChar(u'0')); }

// Every question of a run answered Yes.
class TYesBoxes : public TMsgBoxHandler {
public:
    // Answers at once whatever the text and the buttons asked for, so a run never waits for a
    // person.
    int Show(const QString&, const QString&, int) override { return IDYES; }
    void BringToFront() override {}
};

// The payroll company with the documents module, the general registers of
// the station and the instance's work database.
struct TBatchCompany {
    // Owns the connections that the documents module and, in a server schema, the work database
    // are built on; both are released before it.
    std::unique_ptr<Company> C;
    std::unique_ptr<db::Database> Registers;
    std::unique_ptr<documents::TdmC> Documents;
    std::unique_ptr<db::WorkDatabase> Work;
    // Its address is handed to the global handler, so this object must not move while the handler
    // is set. It is held through a unique_ptr for that reason too.
    TYesBoxes Boxes;
    // The handler that was set before Fill put in its own; the destructor gives it back.
    TMsgBoxHandler* PreviousBoxes = nullptr;

    // The order matters. The message handler is taken back while Boxes still exists, the work
    // database and the documents go before the company they use, and the general registers are
    // unhooked before the databases behind them close.
    ~TBatchCompany()
    {
        SetMsgBoxHandler(PreviousBoxes);
        Work.reset();
        Documents.reset();
        // Without a company Fill never ran, so no general databases were set and there is nothing
        // to unhook.
        if (C)
            data::SetGeneralDatabases(nullptr, nullptr);
        C.reset();
    }
};

// Built once and shared by Run and Finish, so both stages see the same month and the same
// grouping. Year and month must match the wages Fill writes and the dates in the plain SQL.
const TBatchOptions& November()
{
    static const TBatchOptions options = [] {
        TBatchOptions o;
        o.Rok = 2008;
        o.Mesic = 11;
        o.Stred = true;
        return o;
    }();
    return options;
}

// The registers the batches name (accounts, kind, centres, series,
// partners, insurers, the posting and transfer rows), the employees, the
// month's wages and their detail rows; the rights of the runs.
void Fill(TBatchCompany& b)
{
    // Throws on failure; MakeBatchCompany turns that into a skipped benchmark. The steps build on
    // each other: tables, registers, wages, rights, then the modules that read them.
    Company& c = *b.C;
    db::Database& db = *c.shared;
    // The table maker collects its failures in a list; they are joined into one exception so that
    // the skip message names them all.
    QStringList failures;
    tables::MakeTablesC(db, {}, &failures);
    if (!failures.isEmpty())
        throw std::runtime_error(failures.join(u'\n').toStdString());
    // The general registers are opened from a path in the company's own directory whichever engine
    // holds the company's data.
    b.Registers = std::make_unique<db::Database>(u"PelornGL"_s);
    b.Registers->setOptions(bench::CreateOptions());
    b.Registers->setPath(c.dir.filePath(u"Pelorn-GL.db"_s));
    b.Registers->open();
    tables::MakeTablesG1(*b.Registers);
    // The bank code that the employees paid to an account carry below.
    Insert(*b.Registers, u"GBANKY.DB"_s, {u"Kod"_s, u"Nazev"_s}, {u"0800"_s, u"Banka"_s});
    // Sets global pointers to databases owned by this object and its company; the destructor sets
    // them back to null.
    data::SetGeneralDatabases(b.Registers.get(), c.general.get());

    db::Transaction tx = db.begin();
    // These are all the accounts the posting rows below name. An account added there has to be
    // added here as well.
    for (const char* ucet :
         {"521100", "523100", "331100", "335100", "336100", "336200", "342100", "342200", "366100", "379100", "524100"})
        Insert(db, u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {QString::fromLatin1(ucet), u"A"_s, 0});
    // The kind MZ that the posting and transfer rows carry, with direction V and column 18. The
    // plain SQL writes the same V and 18 as constants into its internal documents and journal
    // lines.
    Insert(db, u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s, u"Sloupec"_s},
           {u"MZ"_s, u"Mzdy"_s, u"V"_s, u"18"_s});
    Insert(db, u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {u"18"_s, u"V"_s});
    for (int n = 0; n < kCentres; ++n)
        Insert(db, u"LSTRED.DB"_s, {u"Stredisko"_s}, {Centre(n)});
    // Three series starting at 1: MU for internal documents (agenda ID), MP and MZ for receivables
    // and payables (agenda PZ). The parameter row below names the same three.
    for (const auto& [rada, agenda] :
         {std::pair{u"MU"_s, u"ID"_s}, std::pair{u"MP"_s, u"PZ"_s}, std::pair{u"MZ"_s, u"PZ"_s}})
        Insert(db, u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
               {rada, u"Řada "_s + rada, u"1"_s, agenda});
    // The partners named by the posting rows, the transfer rows and the deductions, and the
    // insurer VZP.
    for (const auto& [firma, nazev] :
         {std::pair{u"OSSZ"_s, u"Okresní správa sociálního zabezpečení"_s}, std::pair{u"FU"_s, u"Finanční úřad"_s},
          std::pair{u"EXEK"_s, u"Exekutorský úřad"_s}, std::pair{u"VZP"_s, u"Všeobecná zdravotní pojišťovna"_s}})
        Insert(db, u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {firma, nazev});
    // The two insurers differ on purpose of the data: VZP has a variable symbol pattern and a
    // partner row, OZP has neither. A third of the wages belongs to OZP.
    Insert(db, u"MPOJIST.DB"_s, {u"Pojistovna"_s, u"KodZP"_s, u"Nazev"_s, u"VarSym"_s},
           {u"VZP"_s, u"111"_s, u"Všeobecná zdravotní pojišťovna"_s, u"RRRRMM"_s});
    Insert(db, u"MPOJIST.DB"_s, {u"Pojistovna"_s, u"KodZP"_s, u"Nazev"_s},
           {u"OZP"_s, u"207"_s, u"Oborová zdravotní pojišťovna"_s});
    // Names and values are paired by position, so the two lists must keep the same length and
    // order. The day 15 agrees with the due date of 15 December that the plain transfer writes.
    const QStringList zpr{u"DoklRadaU"_s,     u"DoklRadaP"_s, u"DoklRadaZ"_s, u"DenVyplaty"_s,
                          u"UctovatZaPrac"_s, u"Saldo331"_s,  u"Saldo366"_s};
    const QVariantList zprValues{u"MU"_s, u"MP"_s, u"MZ"_s, 15, false, true, false};
    // The parameters are one row: it is inserted if the table is empty and otherwise overwritten.
    // The update has no condition and would change all rows.
    if (Rows(db, u"MPARZPR.DB"_s) == 0)
        Insert(db, u"MPARZPR.DB"_s, zpr, zprValues);
    else
        db.exec(db::SqlBuilder::update(db.requireTable(u"MPARZPR.DB"_s), zpr, zprValues));
    // Removes any posting rows already there, so that only the ones listed below take part and
    // their IDs can't collide.
    db.exec(db::SqlBuilder::remove(db.requireTable(u"MPARUCT.DB"_s)));
    // The posting rows: employees, and the members' at ID + 1000.
    const struct {
        int id;
        const char* text;
        const char* md;
        const char* d;
        const char* firma;
    } posting[] = {
        {1000, "Hrubé mzdy", "521100", "331100", ""},
        {2000, "Odměny společníků", "523100", "366100", ""},
        {1005, "Úkolová mzda", "521100", "331100", ""},
        {2005, "Úkolová mzda", "523100", "366100", ""},
        {1010, "ZP zaměstnanec", "331100", "336200", ""},
        {2010, "ZP společník", "366100", "336200", ""},
        {1020, "ZP zaměstnavatel", "524100", "336200", ""},
        {2020, "ZP zaměstnavatel", "524100", "336200", ""},
        {1030, "SP zaměstnanec", "331100", "336100", "OSSZ"},
        {2030, "SP společník", "366100", "336100", "OSSZ"},
        {1040, "SP zaměstnavatel", "524100", "336100", "OSSZ"},
        {2040, "SP zaměstnavatel společníci", "524100", "336100", "OSSZ"},
        {1050, "Záloha na daň", "331100", "342100", "FU"},
        {2050, "Záloha na daň", "366100", "342100", "FU"},
        {1060, "Srážková daň", "331100", "342200", "FU"},
        {2060, "Srážková daň", "366100", "342200", "FU"},
        {1070, "Dávky", "336100", "331100", ""},
        {2070, "Dávky", "336100", "366100", ""},
        {1080, "Náhrady", "521100", "331100", ""},
        {2080, "Náhrady", "523100", "366100", ""},
        {1090, "Pohledávka", "335100", "331100", ""},
        {2090, "Pohledávka", "335100", "366100", ""},
        {1095, "Zálohy", "331100", "335100", ""},
        {2095, "Zálohy", "366100", "335100", ""},
        {1100, "Srážky", "331100", "379100", ""},
        {2100, "Srážky", "366100", "379100", ""},
    };
    // The ID decides the type: 1030 gives TypPar 1, 2030 gives TypPar 2. The texts hold accented
    // letters and are read as UTF-8; the account codes are plain ASCII.
    for (const auto& p : posting)
        Insert(
            db, u"MPARUCT.DB"_s,
            {u"ID"_s, u"TypPar"_s, u"Text"_s, u"Druh"_s, u"UcetMD"_s, u"ZpAUMD"_s, u"UcetD"_s, u"ZpAUD"_s, u"Firma"_s},
            {p.id, p.id < 2000 ? 1 : 2, QString::fromUtf8(p.text), u"MZ"_s, QString::fromLatin1(p.md), u"N"_s,
             QString::fromLatin1(p.d), u"N"_s, QString::fromLatin1(p.firma)});
    // The transfer rows have IDs from 3000 and no accounts; where the partner or a symbol is blank
    // here, an empty string is stored.
    const struct {
        int id;
        const char* text;
        const char* firma;
        const char* varSym;
        const char* konSym;
    } transfer[] = {
        {3000, "Zdravotní pojištění", "", "", ""},
        {3010, "Sociální pojištění", "OSSZ", "12345", "0558"},
        {3020, "Záloha na daň", "FU", "7654", "1148"},
        {3030, "Srážková daň", "FU", "7655", "1148"},
        {3050, "srážky", "", "", ""},
        {3060, "Mzda na účet", "", "", "0138"},
        {3070, "Mzda v hotovosti", "", "", ""},
        {3080, "Pohledávka za zaměstnancem", "", "", ""},
    };
    // Same table as the posting rows, told apart by TypPar 3.
    for (const auto& t : transfer)
        Insert(db, u"MPARUCT.DB"_s, {u"ID"_s, u"TypPar"_s, u"Text"_s, u"Druh"_s, u"Firma"_s, u"VarSym"_s, u"KonSym"_s},
               {t.id, 3, QString::fromUtf8(t.text), u"MZ"_s, QString::fromLatin1(t.firma),
                QString::fromLatin1(t.varSym), QString::fromLatin1(t.konSym)});

    // Every twentieth a company member paid in cash with withholding tax,
    // every other employee paid to a bank account, every tenth owing.
    db::Statement zamest = InsertStatement(
        db, u"MZAMEST.DB"_s,
        {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Pojistovna"_s, u"Zamestnanec"_s, u"BaUcet"_s, u"KodBanky"_s});
    // The values in the loop are bound by position, so a field added here needs its value at the
    // same place in the Exec call. The statement is prepared once for all wages.
    db::Statement mzdy = InsertStatement(
        db, u"MMZDY.DB"_s,
        {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"Pojistovna"_s, u"HrubaMzda"_s, u"ZaklZP"_s, u"ZPZa"_s,
         u"ZaklSP"_s, u"SPZa"_s, u"TypDan"_s, u"Dan"_s, u"Dluh"_s, u"NaUcet"_s, u"Dobirka"_s, u"Stredisko"_s});
    db::Statement srazky = InsertStatement(
        db, u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s, u"Firma"_s, u"VarSym"_s});
    db::Statement davky = InsertStatement(db, u"MDAVKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s});
    db::Statement neodpr = InsertStatement(db, u"MNEODPR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s});
    db::Statement vykaz = InsertStatement(db, u"MVYKAZ.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Mnozstvi"_s, u"Sazba"_s});
    // One counter runs through all four detail tables, so a key is unique across them. Wage 1
    // takes 1 and 2 for deductions, 3 and 4 for benefits, 5 to 7 for absences and 8 to 10 for work
    // reports; wage 2 starts at 11.
    int detail = 0;
    for (int n = 1; n <= kWages; ++n) {
        // Membership wins over the bank account: 2 is paid to an account, 20 is a member and is
        // not, 1 is neither.
        const bool member = n % 20 == 0, bank = !member && n % 2 == 0;
        const QString pojistovna = n % 3 == 0 ? u"OZP"_s : u"VZP"_s;
        Exec(zamest, {Prac(n), u"Jan"_s, u"Novák %1"_s.arg(n), pojistovna, !member,
                      bank ? QVariant(u"19-2000145399"_s) : QVariant(), bank ? QVariant(u"0800"_s) : QVariant()});
        // Forty wage levels from 20,000 to 29,750. Wage 8 has 22,000 gross, with 4.5 % or 990 for
        // zp and 8 % or 1,760 for sp.
        const double hruba = 20000 + (n % 40) * 250, zp = RoundEx(0, hruba * 0.045), sp = RoundEx(0, hruba * 0.08);
        // Members pay 15 % of the gross; employees pay 15 % of 1.35 times the gross, less 2,070.
        // Wage 8: 4,455 - 2,070 = 2,385.
        const double dan = member ? RoundEx(0, hruba * 0.15) : RoundEx(0, hruba * 1.35 * 0.15) - 2070;
        // For wage 8 that leaves 22,000 - 990 - 1,760 - 2,385 = 16,865. The debt of 300 and the
        // deductions written below are not taken off this figure.
        const double cista = hruba - zp - sp - dan, dluh = n % 10 == 0 ? 300.0 : 0.0;
        // The wage's key is n itself, which the detail rows name in KlicMzdy. Dobirka holds the
        // net amount for everybody, NaUcet only for those paid to an account and 0 for the rest.
        Exec(mzdy, {n, Prac(n), 2008, 11, QDate(2008, 11, 1), pojistovna, hruba, hruba, zp, hruba, sp,
                    member ? u"S"_s : u"Z"_s, dan, dluh, bank ? cista : 0.0, cista, Centre(n)});
        // This deduction names a registered partner and a variable symbol; the next one leaves
        // both null, so the lines cover both cases.
        Exec(srazky, {++detail, n, u"Exekuce"_s, 500.0, u"EXEK"_s, u"777"_s});
        Exec(srazky, {++detail, n, u"Spoření"_s, 200.0, QVariant(), QVariant()});
        // The amounts within a wage differ by 1 (350 and 351), so the rows of one wage are not
        // identical.
        for (int i = 0; i < 2; ++i)
            Exec(davky, {++detail, n, u"Nemocenská"_s, 350.0 + i});
        for (int i = 0; i < 3; ++i)
            Exec(neodpr, {++detail, n, u"Neodpracováno"_s, 100.0 + i});
        // Work-report rows carry a quantity and a rate instead of an amount: 10, 11 and 12 at 50
        // each.
        for (int i = 0; i < 3; ++i)
            Exec(vykaz, {++detail, n, 10.0 + i, 50.0});
    }
    tx.commit();
    // Done after the commit and only in a named schema, so the planner has counts for the big
    // tables before the timing starts.
    if (!c.schema.isEmpty())
        for (const QString& t :
             {u"MMZDY.DB"_s, u"MZAMEST.DB"_s, u"MSRAZKY.DB"_s, u"MDAVKY.DB"_s, u"MNEODPR.DB"_s, u"MVYKAZ.DB"_s})
            db.exec(u"analyze "_s + db::quoteIdentifier(c.schema) + u"."_s + Table(db, t));

    // The rights are set on the process-wide current user, before the modules are used for a run.
    data::CurrentUser->SetFirmaAccess(c.firma->ID(), true);
    // Granted both for all companies and for this one, so a check made under either ID finds the
    // right.
    for (int firmaId : {data::FirmaAll, c.firma->ID()}) {
        for (const pelorn::payroll::TMAgenda& agenda : pelorn::payroll::PayrollAgendas())
            data::CurrentUser->SetRight(firmaId, agenda.Def.Entity, true, data::RightFull);
        for (int entity : {data::EntityInterniDoklady, data::EntityPohledavkyZavazky})
            data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
        for (int entity : {data::EntityPrenosMezdDoPZ, data::EntityPrenosMezdDoDeniku})
            data::CurrentUser->SetRight(firmaId, entity, true, data::RightPouzit);
    }
    // Turns the period check on with the whole of 2008 open, which takes in the documents' dates
    // of 30 November. A null QTime with a valid date means midnight.
    c.dmL->SetCheckPeriod(true);
    c.dmL->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 12, 31), QTime()));
    // Their rows were written by direct SQL, past these table objects, so they are read again
    // before a batch looks up kinds, columns, series or accounts.
    for (TFTable* t : {&c.dmL->taDruhy, &c.dmL->taSloupce, &c.dmL->taDoklRady, &c.dmL->taRozvrh})
        t->Refresh();
    QString error;
    // Opened only now, when its tables exist and the registers are committed.
    b.Documents = std::make_unique<documents::TdmC>();
    if (!b.Documents->OpenData(c.local.get(), c.shared.get(), false, error))
        throw std::runtime_error(error.toStdString());
    // Without a schema the work tables get their own place in the company's directory; with one
    // they go through the company's connection.
    b.Work =
        c.schema.isEmpty() ? std::make_unique<db::WorkDatabase>(c.dir.path()) : std::make_unique<db::WorkDatabase>(db);
    // Left to the end, after the steps that can throw, so the handler is replaced only for a
    // company that is complete.
    b.PreviousBoxes = SetMsgBoxHandler(&b.Boxes);
}

// A null result means the state has already been skipped with a message, and the caller just
// returns. On a failure half way, the destructor releases what Fill had made.
std::unique_ptr<TBatchCompany> MakeBatchCompany(benchmark::State& state, Engine engine)
{
    auto b = std::make_unique<TBatchCompany>();
    b->C = MakeCompanyOrSkip(state, engine);
    if (!b->C)
        return nullptr;
    try {
        Fill(*b);
    } catch (const db::EngineError& e) {
        // Engine errors have a handler of their own because their text is a QString from
        // message(); other exceptions are reported by what().
        state.SkipWithError(e.message().toStdString().c_str());
        return nullptr;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    return b;
}

// Gives a new batch object on the same modules and work database, so runs of either kind use the
// same line and batch tables. The company must outlive the batch.
TPayrollBatch Batch(TBatchCompany& b, TBatchKind kind)
{
    return TPayrollBatch(*b.C->dmM, *b.Documents, b.Work->database(), kind);
}

// False means the state has been skipped and the caller must leave its loop. Otherwise the
// counters show the last run.
bool RunStages(benchmark::State& state, TPayrollBatch& batch)
{
    pelorn::payroll::TBatchRun run;
    if (!batch.Run(November(), run)) {
        state.SkipWithError(run.Refusal.join(u'\n').toStdString().c_str());
        return false;
    }
    state.counters["rows"] = run.BatchRows;
    // Errors found in the wages don't stop the benchmark; they show up as a counter, which should
    // be looked at before times are compared.
    state.counters["errors"] = run.Errors;
    state.counters["warnings"] = run.Warnings;
    return true;
}

// No documents, the series from 1 and no stamps: each Finish starts alike.
void ClearDocuments(TBatchCompany& b)
{
    // Finish numbers its documents from the series and stamps the month, so without this a second
    // iteration would start from what the first one left.
    db::Database& db = *b.C->shared;
    for (const QString& t : {u"CINTDOKL.DB"_s, u"CDENIK.DB"_s, u"CPZ.DB"_s, u"CPZZ.DB"_s})
        db.exec(db::SqlBuilder::remove(db.requireTable(t)));
    // Has no condition, so all series go back to 1, as Fill wrote them.
    db.exec(db::SqlBuilder::update(db.requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"1"_s}));
    db.exec(db::SqlBuilder::update(db.requireTable(u"MPARZPR.DB"_s), {u"LastPZ"_s, u"LastZauct"_s},
                                   {QVariant(), QVariant()}));
}

// --- stages 1 and 2 ----------------------------------------------------------------------

void BM_Stages(benchmark::State& state, Engine engine, TBatchKind kind)
{
    // The company is made once, outside the timing; making the batch object is part of the timed
    // work.
    auto b = MakeBatchCompany(state, engine);
    if (!b)
        return;
    for (auto _ : state) {
        TPayrollBatch batch = Batch(*b, kind);
        if (!RunStages(state, batch))
            return;
    }
    // Read after the loop, when the line table still holds the lines of the last run.
    state.counters["lines"] = static_cast<double>(b->Work->database().rowCount(TPayrollBatch::kLineTable));
}

// The columns the plain read fetches from a wage. Several of them are not written by Fill and keep
// whatever the table gives by default.
const QStringList kWageFields{u"Klic"_s,        u"Rok"_s,    u"Mesic"_s,      u"Prac"_s,    u"HrubaMzda"_s,
                              u"UkolovaMzda"_s, u"Zaloha"_s, u"Pojistovna"_s, u"ZPZa"_s,    u"SPZa"_s,
                              u"ZaklZP"_s,      u"ZaklSP"_s, u"Neodpr"_s,     u"TypDan"_s,  u"Dan"_s,
                              u"RocniVyuct"_s,  u"Dluh"_s,   u"NaUcet"_s,     u"Dobirka"_s, u"Stredisko"_s,
                              u"Vykon"_s,       u"Zakazka"_s};

// What the plain work reads of a member: the amount of its lines and the
// detail tables with their fields. The columns of the lines and of the
// groups are those of the work tables the module's run made.
struct TMemberShape {
    // The one column that is summed when lines are grouped; the other columns of the batch table
    // form the group.
    QString Amount;
    // Table names with the columns to read. KlicMzdy is not listed, as the query adds it.
    std::vector<std::pair<QString, QStringList>> Details;
};

// The transfer needs only the deductions and sums Celkem; the posting reads all four detail tables
// and sums Castka.
TMemberShape Shape(TBatchKind kind)
{
    if (kind == TBatchKind::TransferPZ)
        return {u"Celkem"_s,
                {{u"MSRAZKY.DB"_s,
                  {u"Klic"_s, u"Druh"_s, u"Nazev"_s, u"Firma"_s, u"Castka"_s, u"VarSym"_s, u"KonSym"_s, u"SpecSym"_s,
                   u"BaUcet"_s, u"KodBanky"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s}}}};
    // Shared by three of the tables; the deductions get Firma in addition. The work reports have
    // their own list, with quantity and rate in place of Castka.
    const QStringList detail{u"Klic"_s,  u"Druh"_s,      u"Nazev"_s, u"Castka"_s, u"UcetMD"_s,
                             u"UcetD"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s};
    return {
        u"Castka"_s,
        {{u"MVYKAZ.DB"_s,
          {u"Klic"_s, u"Mnozstvi"_s, u"Sazba"_s, u"UcetMD"_s, u"UcetD"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s}},
         {u"MSRAZKY.DB"_s, QStringList(detail) << u"Firma"_s},
         {u"MDAVKY.DB"_s, detail},
         {u"MNEODPR.DB"_s, detail}}};
}

// The columns of a table of the work database.
QStringList ColumnsOf(db::Database& work, const QString& table)
{
    // The table must exist already, so this can be called only after a batch has run its stages.
    db::Statement st = work.prepare(db::SqlBuilder().raw(u"select * from "_s).ident(work.requireTable(table)));
    st.next();  // a server describes the columns once the query ran
    QStringList columns;
    for (int i = 0; i < st.columnCount(); ++i)
        columns << st.columnName(i);
    return columns;
}

// Steps through the rows without fetching a value from them, so the time is that of the query and
// its transfer.
int ReadToTheEnd(db::Database& db, const db::SqlBuilder& query)
{
    db::Statement st = db.prepare(query);
    int rows = 0;
    while (st.next())
        ++rows;
    return rows;
}

// The same wage and detail rows read, the same lines inserted with one
// prepared statement and grouped by one statement, in one unit of the work
// database.
void BM_StagesPlainSql(benchmark::State& state, Engine engine, TBatchKind kind)
{
    auto b = MakeBatchCompany(state, engine);
    if (!b)
        return;
    const TMemberShape shape = Shape(kind);
    db::Database& company = *b->C->shared;
    db::Database& work = b->Work->database();
    // The lines of the module's run, which the plain work writes again.
    {
        // Run once before the loop and not timed. It creates the work tables and fills them, and
        // both the column lists and the lines below are taken from it.
        TPayrollBatch batch = Batch(*b, kind);
        if (!RunStages(state, batch))
            return;
    }
    const QStringList lineColumns = ColumnsOf(work, TPayrollBatch::kLineTable);
    QStringList groupColumns = ColumnsOf(work, TPayrollBatch::kBatchTable);
    // The amount is taken out because it is summed and not grouped by; it is put back as the last
    // column when the batch rows are inserted.
    groupColumns.removeAll(shape.Amount);
    // Kept in memory so the timed part doesn't read the lines it is about to delete. The values
    // stand in the order of lineColumns, which the insert below binds by position.
    std::vector<QVariantList> lines;
    {
        db::Statement st = work.prepare(db::SqlBuilder()
                                            .raw(u"select "_s)
                                            .identList(lineColumns)
                                            .raw(u" from "_s)
                                            .ident(work.requireTable(TPayrollBatch::kLineTable)));
        while (st.next()) {
            QVariantList row;
            for (int i = 0; i < lineColumns.size(); ++i)
                row << st.value(i);
            lines.push_back(std::move(row));
        }
    }
    const QString mzdy = company.requireTable(u"MMZDY.DB"_s);
    for (auto _ : state) {
        // Same month as November(), in the order of the keys. The rows are only counted.
        int read = ReadToTheEnd(company, db::SqlBuilder()
                                             .raw(u"select "_s)
                                             .identList(kWageFields)
                                             .raw(u" from "_s)
                                             .ident(mzdy)
                                             .raw(u" where "_s)
                                             .append(db::SqlBuilder::equals({u"Rok"_s, u"Mesic"_s}, {2008, 11}))
                                             .raw(u" order by "_s)
                                             .ident(u"Klic"_s));
        // With 10,000 wages the posting reads 10,000 + 100,000 = 110,000 rows and the transfer
        // 10,000 + 20,000 = 30,000.
        for (const auto& [table, fields] : shape.Details) {
            db::SqlBuilder q;
            q.raw(u"select "_s).identList(QStringList(fields) << u"KlicMzdy"_s).raw(u" from "_s);
            // The month is known only to the wage, so the details are picked through the keys of
            // its wages. Sorting by wage and then by key keeps the details of a wage together.
            q.ident(company.requireTable(table)).raw(u" where "_s).ident(u"KlicMzdy"_s).raw(u" in (select "_s);
            q.ident(u"Klic"_s).raw(u" from "_s).ident(mzdy).raw(u" where "_s);
            q.append(db::SqlBuilder::equals({u"Rok"_s, u"Mesic"_s}, {2008, 11}));
            q.raw(u") order by "_s).identList({u"KlicMzdy"_s, u"Klic"_s});
            read += ReadToTheEnd(company, q);
        }
        // One transaction covers both deletes, the inserts and the grouping, so the batch table
        // never goes with other lines than its own.
        auto unit = work.begin();
        const QString lineTable = work.requireTable(TPayrollBatch::kLineTable);
        const QString batchTable = work.requireTable(TPayrollBatch::kBatchTable);
        work.exec(db::SqlBuilder::remove(lineTable));
        // The list of empty values only sets the number of parameters, one a column; the real
        // values are bound line by line.
        db::Statement insert =
            work.prepare(db::SqlBuilder::insert(lineTable, lineColumns, QVariantList(lineColumns.size())));
        for (const QVariantList& line : lines)
            Exec(insert, line);
        // Emptied before the grouping, or the rows of the last iteration would stay beside the new
        // ones.
        work.exec(db::SqlBuilder::remove(batchTable));
        db::SqlBuilder group;
        group.raw(u"insert into "_s).ident(batchTable).raw(u" ("_s);
        // The amount comes last in the insert list and its sum last in the select, so the columns
        // line up. Every other batch column must exist in the line table under the same name.
        group.identList(QStringList(groupColumns) << shape.Amount).raw(u") select "_s);
        group.identList(groupColumns).raw(u", sum("_s).ident(shape.Amount).raw(u") from "_s).ident(lineTable);
        // Grouping treats nulls as equal, so lines that leave the same column empty still fall
        // into one batch row.
        group.raw(u" group by "_s).identList(groupColumns);
        work.exec(group);
        unit.commit();
        state.counters["read"] = read;
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}

// --- stage 3 -----------------------------------------------------------------------------

void BM_Finish(benchmark::State& state, Engine engine, TBatchKind kind)
{
    // Only Finish is timed. Clearing the documents and running the stages again happen while the
    // clock is stopped, so each Finish gets a fresh batch.
    auto b = MakeBatchCompany(state, engine);
    if (!b)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        // Comes before the stages, so the batch is built with the series at 1 and the month not
        // yet stamped.
        ClearDocuments(*b);
        TPayrollBatch batch = Batch(*b, kind);
        if (!RunStages(state, batch))
            return;
        state.ResumeTiming();
        pelorn::payroll::TBatchFinish finish;
        // Takes the same options as Run. On a refusal the benchmark is skipped with the message
        // and ends.
        if (!batch.Finish(November(), finish)) {
            state.SkipWithError(finish.Message.toStdString().c_str());
            return;
        }
        state.counters["documents"] = finish.Count;
        state.counters["unposted"] = finish.Unposted;
    }
}

// The same documents written by plain inserts in one transaction: for the
// posting an internal document and its journal line a batch row, for the
// transfer a receivable or payable and its payments row; the series' next
// numbers and the stamp.
void BM_FinishPlainSql(benchmark::State& state, Engine engine, TBatchKind kind)
{
    // The module builds the batch rows once, untimed; the loop then writes the same rows again and
    // again, clearing the documents in between.
    auto b = MakeBatchCompany(state, engine);
    if (!b)
        return;
    const bool pz = kind == TBatchKind::TransferPZ;
    {
        TPayrollBatch batch = Batch(*b, kind);
        if (!RunStages(state, batch))
            return;
    }
    db::Database& work = b->Work->database();
    // Held by column name, as the posting and the transfer have different columns. A name that is
    // missing gives an empty QVariant and no error, so a misspelt one would pass unnoticed.
    std::vector<QVariantHash> rows;
    {
        db::Statement st = work.prepare(
            db::SqlBuilder().raw(u"select * from "_s).ident(work.requireTable(TPayrollBatch::kBatchTable)));
        while (st.next()) {
            QVariantHash row;
            for (int i = 0; i < st.columnCount(); ++i)
                row.insert(st.columnName(i), st.value(i));
            rows.push_back(std::move(row));
        }
    }
    db::Database& db = *b->C->shared;
    // The last day of the wage month, used for issue and accounting dates, and a due date in the
    // following month.
    const QDate last(2008, 11, 30), due(2008, 12, 15);
    const int uid = data::CurrentUser->ID();
    for (auto _ : state) {
        state.PauseTiming();
        ClearDocuments(*b);
        state.ResumeTiming();
        db::Transaction tx = db.begin();
        // Taken once, so all documents of a run carry the same change time.
        const QDateTime now = QDateTime::currentDateTime();
        // The last number used in each series. A new entry starts at 0, so the first document gets
        // 1, in line with the series reset by ClearDocuments.
        std::map<QString, int> next;
        if (pz) {
            // The field list and the values in the loop go by position and have to be changed
            // together.
            db::Statement doc = InsertStatement(
                db, u"CPZ.DB"_s,
                {u"DoklSRada"_s,  u"DoklSCislo"_s, u"DokladS"_s,      u"Agenda"_s,      u"VarSym"_s,
                 u"ParZnak"_s,    u"KonSym"_s,     u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"DatumSpl"_s,
                 u"Text"_s,       u"Druh"_s,       u"SmerPlatby"_s,   u"Celkem"_s,      u"CelkemVlastni"_s,
                 u"Uctovano"_s,   u"BaUcet"_s,     u"KodBanky"_s,     u"SpecSym"_s,     u"Firma"_s,
                 u"FirmaNazev"_s, u"FirmaJmeno"_s, u"Stredisko"_s,    u"Zmeneno"_s,     u"UID"_s});
            db::Statement payments = InsertStatement(
                db, u"CPZZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Mena"_s, u"UID"_s});
            for (const QVariantHash& r : rows) {
                const QString rada = r.value(u"DoklSRada"_s).toString();
                // Numbers run separately in each series: the first MP row becomes MP1 and the
                // first MZ row MZ1.
                const QString cislo = QString::number(++next[rada]);
                // The series alone decides the direction: MP gives P, anything else V.
                const QString smer = rada == u"MP"_s ? u"P"_s : u"V"_s;
                // The amount goes into both Celkem and CelkemVlastni. The document is marked N in
                // Uctovano, as no journal line is written for it here.
                Exec(doc, {rada,
                           cislo,
                           rada + cislo,
                           u"PZ"_s,
                           r.value(u"VarSym"_s),
                           r.value(u"ParZnak"_s),
                           r.value(u"KonSym"_s),
                           last,
                           last,
                           due,
                           r.value(u"Text"_s),
                           r.value(u"Druh"_s),
                           smer,
                           r.value(u"Celkem"_s),
                           r.value(u"Celkem"_s),
                           u"N"_s,
                           r.value(u"BaUcet"_s),
                           r.value(u"KodBanky"_s),
                           r.value(u"SpecSym"_s),
                           r.value(u"Firma"_s),
                           r.value(u"FirmaNazev"_s),
                           r.value(u"FirmaJmeno"_s),
                           r.value(u"Stredisko"_s),
                           now,
                           uid});
                // Bound to its document by the same series and number, with the same direction and
                // an empty currency.
                Exec(payments, {rada, cislo, smer, QString(), uid});
            }
            // The stamp is the first day of the wage month; ClearDocuments sets it back to null.
            db.exec(db::SqlBuilder::update(db.requireTable(u"MPARZPR.DB"_s), {u"LastPZ"_s}, {QDate(2008, 11, 1)}));
        } else {
            // Internal documents all go to the series MU and are marked A in Uctovano, because
            // their journal line is written in the same step.
            db::Statement doc = InsertStatement(
                db, u"CINTDOKL.DB"_s,
                {u"DoklRada"_s, u"DoklCislo"_s,     u"Doklad"_s,     u"KdyVystaveno"_s, u"KdyUcPripad"_s,
                 u"VarSym"_s,   u"ParZnak"_s,       u"Text"_s,       u"Druh"_s,         u"Firma"_s,
                 u"Castka"_s,   u"CastkaVlastni"_s, u"SmerPlatby"_s, u"Stredisko"_s,    u"Uctovano"_s,
                 u"Sloupec"_s,  u"UcetMD"_s,        u"UcetD"_s,      u"PocetPolozek"_s, u"Zmeneno"_s,
                 u"UID"_s});
            db::Statement line = InsertStatement(
                db, u"CDENIK.DB"_s,
                {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s,       u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s,
                 u"Agenda"_s,   u"VarSym"_s,    u"ParZnak"_s,    u"Text"_s,   u"Druh"_s,   u"Sloupec"_s,
                 u"UcetMD"_s,   u"UcetD"_s,     u"SmerPlatby"_s, u"Firma"_s,  u"Celkem"_s, u"Stredisko"_s,
                 u"Mesic"_s,    u"Rok"_s,       u"Zmeneno"_s,    u"UID"_s});
            for (const QVariantHash& r : rows) {
                // One number does three jobs: document number as text, part of the document's name
                // and, as an integer, the key of the journal line. That works because the journal
                // is empty at the start of a run.
                const int n = ++next[u"MU"_s];
                const QString cislo = QString::number(n);
                Exec(doc, {u"MU"_s,
                           cislo,
                           u"MU"_s + cislo,
                           last,
                           last,
                           r.value(u"VarSym"_s),
                           r.value(u"ParZnak"_s),
                           r.value(u"Text"_s),
                           r.value(u"Druh"_s),
                           r.value(u"Firma"_s),
                           r.value(u"Castka"_s),
                           r.value(u"Castka"_s),
                           u"V"_s,
                           r.value(u"Stredisko"_s),
                           u"A"_s,
                           u"18"_s,
                           r.value(u"UcetMD"_s),
                           r.value(u"UcetD"_s),
                           1,
                           now,
                           uid});
                // Repeats the document's accounts, amount and symbols with line order 1, matching
                // the count of 1 in the document. Month and year are constants and must follow the
                // wage month.
                Exec(line, {u"MU"_s,
                            cislo,
                            n,
                            1,
                            u"MU"_s + cislo,
                            last,
                            u"ID"_s,
                            r.value(u"VarSym"_s),
                            r.value(u"ParZnak"_s),
                            r.value(u"Text"_s),
                            r.value(u"Druh"_s),
                            u"18"_s,
                            r.value(u"UcetMD"_s),
                            r.value(u"UcetD"_s),
                            u"V"_s,
                            r.value(u"Firma"_s),
                            r.value(u"Castka"_s),
                            r.value(u"Stredisko"_s),
                            11,
                            2008,
                            now,
                            uid});
            }
            db.exec(db::SqlBuilder::update(db.requireTable(u"MPARZPR.DB"_s), {u"LastZauct"_s}, {QDate(2008, 11, 1)}));
        }
        // The next free number is one past the last used: after 150 documents a series is set to
        // 151. A series with no documents has no entry here and stays at 1.
        for (const auto& [rada, count] : next)
            db.exec(db::SqlBuilder::update(db.requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s},
                                           {QString::number(count + 1)}, db::SqlBuilder::equals({u"Rada"_s}, {rada})));
        // Inside the timed part, so the cost of making the documents lasting is counted.
        tx.commit();
        // Batch rows, so one a document; the journal lines or payments rows are not added in.
        state.counters["documents"] = static_cast<double>(rows.size());
    }
}

// These wrappers fix the batch kind, since the registration takes functions of a state and an
// engine only.
void BM_PostingStages(benchmark::State& s, Engine e) { BM_Stages(s, e, TBatchKind::Posting); }
void BM_PostingStagesPlainSql(benchmark::State& s, Engine e) { BM_StagesPlainSql(s, e, TBatchKind::Posting); }
void BM_PostingFinish(benchmark::State& s, Engine e) { BM_Finish(s, e, TBatchKind::Posting); }
void BM_PostingFinishPlainSql(benchmark::State& s, Engine e) { BM_FinishPlainSql(s, e, TBatchKind::Posting); }
void BM_TransferStages(benchmark::State& s, Engine e) { BM_Stages(s, e, TBatchKind::TransferPZ); }
void BM_TransferStagesPlainSql(benchmark::State& s, Engine e) { BM_StagesPlainSql(s, e, TBatchKind::TransferPZ); }
void BM_TransferFinish(benchmark::State& s, Engine e) { BM_Finish(s, e, TBatchKind::TransferPZ); }
void BM_TransferFinishPlainSql(benchmark::State& s, Engine e) { BM_FinishPlainSql(s, e, TBatchKind::TransferPZ); }

}  // namespace

int main(int argc, char** argv)
{
    // The benchmarks are registered from a callback that RunBenchmarks gets, with each module run
    // listed next to its plain SQL counterpart.
    return RunBenchmarks(argc, argv, [] {
        RegisterOnEngines({{"BM_PostingStages", BM_PostingStages},
                           {"BM_PostingStagesPlainSql", BM_PostingStagesPlainSql},
                           {"BM_PostingFinish", BM_PostingFinish},
                           {"BM_PostingFinishPlainSql", BM_PostingFinishPlainSql},
                           {"BM_TransferStages", BM_TransferStages},
                           {"BM_TransferStagesPlainSql", BM_TransferStagesPlainSql},
                           {"BM_TransferFinish", BM_TransferFinish},
                           {"BM_TransferFinishPlainSql", BM_TransferFinishPlainSql}});
    });
}
