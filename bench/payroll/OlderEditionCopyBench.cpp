// The payroll of a company of the 2007 edition taken over: 10,000 monthly
// wages of 1,000 employees (ten months of 2007 each), every wage with
// fifteen detail rows in the eight detail tables, copied from the old
// company's database by the module's copy (the 31 tables, the adjustments
// of the absences and wages, and the data of 2008) in one unit of work,
// against reading the same old rows and inserting them with one prepared
// statement per table in one transaction (queued on the server, as the copy
// queues its own).
#include "bench/payroll/PayrollBenchSupport.h"

#include "exchange/conversion/modules/QCnvMOlderEdition.h"
#include "ledger/data/QLStartingData.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"

#include <QDate>
#include <QDir>

#include <vector>

using namespace pelorn;
using namespace pelorn::bench::payroll;
using namespace Qt::Literals::StringLiterals;

namespace {

// 10,000 wages; PELORN_BENCH_WAGES asks for another number.
const int kWages = [] {
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_WAGES");
    return n > 0 ? n : 10000;
}();
constexpr int kMonths = 10;

const QStringList kPayrollTables = {
    u"MPARZPR.DB"_s,  u"MPARUCT.DB"_s,  u"MFUNKCE.DB"_s, u"MODVODY.DB"_s, u"MPLANKAL.DB"_s, u"MPLATIDL.DB"_s,
    u"MPOJIST.DB"_s,  u"MPRACE.DB"_s,   u"MPRACOV.DB"_s, u"MSTAV.DB"_s,   u"MTRIDY.DB"_s,   u"MVZDEL.DB"_s,
    u"MSKLADBY.DB"_s, u"MZAMEST.DB"_s,  u"MDETI.DB"_s,   u"MDOVOL.DB"_s,  u"MOPSR.DB"_s,    u"MPRIJM.DB"_s,
    u"MOPSLOZ.DB"_s,  u"MOPNEZDC.DB"_s, u"MNESCH.DB"_s,  u"MARMZ.DB"_s,   u"MMZDY.DB"_s,    u"MSRAZKY.DB"_s,
    u"MNEODPR.DB"_s,  u"MDAVKY.DB"_s,   u"MVYKAZ.DB"_s,  u"MPRIPL.DB"_s,  u"MNAHR.DB"_s,    u"MSLOZKY.DB"_s,
    u"MNEZDC.DB"_s};

// The old company's payroll part and the new-company image, made once.
struct TOldCompany {
    QTemporaryDir dir;
    QString Path() const { return dir.filePath(u"STARA"_s); }
};

std::unique_ptr<db::Database> OpenFile(const QString& file, bool create)
{
    auto database = std::make_unique<db::Database>(u"PelornBenchOld"_s);
    db::DatabaseOptions o = db::Database::defaultOptions();
    o.create = create;
    database->setOptions(o);
    database->setPath(file);
    database->open();
    return database;
}

// The image of new companies: the payroll's tables with the categories and
// the component types of the starting data.
void MakeImage()
{
    QDir().mkpath(data::NewFirmaCommonImageDir());
    auto image = OpenFile(db::storageFile(db::StoragePart::CompanyShared, data::NewFirmaCommonImageDir()), true);
    tables::MakeTablesM(*image);
    for (const ledger::TStartingTable& t : ledger::StartingData(u"J"_s, 0))
        if (t.tableName == u"MODVODY.DB"_s || t.tableName == u"MSKLADBY.DB"_s)
            for (const ledger::TStartingRow& row : t.rows)
                image->exec(db::SqlBuilder::insert(image->requireTable(t.tableName), row.fields, row.values));
}

// The old payroll: the employees with their leave and a non-taxable part
// of 2007, four component types, the planning calendar of 2007, and the
// wages with their fifteen detail rows each: two absences, a benefit, two
// piece-work rows, two deductions, two supplements, two compensations,
// three components and a non-taxable part.
void FillOld(const QString& oldDir)
{
    QDir().mkpath(oldDir);
    auto old = OpenFile(db::storageFile(db::StoragePart::CompanyShared, oldDir), true);
    tables::MakeTablesM(*old);
    db::Database& db = *old;
    db::Transaction tx = db.begin();
    const int employees = std::max(1, kWages / kMonths);
    db::Statement zamest =
        InsertStatement(db, u"MZAMEST.DB"_s, {u"Prac"_s, u"Prijmeni"_s, u"KrestniJmeno"_s, u"Vyrazen"_s, u"PPSPrac"_s});
    db::Statement dovol = InsertStatement(db, u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s, u"Vybrana"_s});
    db::Statement nezdanitelne = InsertStatement(
        db, u"MOPNEZDC.DB"_s, {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s, u"RocCastka"_s});
    for (int n = 1; n <= employees; ++n) {
        Exec(zamest, {Prac(n), u"Novák"_s, u"Jan"_s, n % 20 == 0, Prac(n)});
        Exec(dovol, {Prac(n), 2007, 20.0, 5.0});
        Exec(nezdanitelne, {n, Prac(n), 2007, u"Z"_s, u"Poplatník"_s, 600.0, 0.0});
    }
    db::Statement skladby = InsertStatement(db, u"MSKLADBY.DB"_s,
                                            {u"Skladba"_s, u"DruhSkladby"_s, u"TypSkladby"_s, u"Nazev"_s, u"Sazba"_s});
    Exec(skladby, {u"NEM"_s, u"A"_s, u"N"_s, u"Nemoc"_s, 0.0});
    Exec(skladby, {u"OCR"_s, u"A"_s, u"O"_s, u"Ošetřování člena rodiny"_s, 0.0});
    Exec(skladby, {u"DOV"_s, u"N"_s, u"D"_s, u"Dovolená"_s, 0.0});
    Exec(skladby, {u"PREM"_s, u"S"_s, u"P"_s, u"Prémie"_s, 10.0});
    db::Statement plan = InsertStatement(db, u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s, u"PracDny"_s});
    for (int mesic = 1; mesic <= 12; ++mesic)
        Exec(plan, {2007, mesic, 30.0, 21.0});

    db::Statement wages =
        InsertStatement(db, u"MMZDY.DB"_s,
                        {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"HrubaMzda"_s, u"CistaMzda"_s,
                         u"ZaklSP"_s, u"ZaklZP"_s, u"PPSKlicMzdy"_s, u"PPSHrubaMzda"_s});
    db::Statement absences = InsertStatement(db, u"MNEODPR.DB"_s,
                                             {u"Klic"_s, u"KlicMzdy"_s, u"Skladba"_s, u"TypSkladby"_s, u"Nazev"_s,
                                              u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s, u"DnyMinMes"_s, u"Sazba"_s});
    // Each detail table with its fields past the keys and the values of its rows.
    struct TDetail {
        QString table;
        int perWage;
        QStringList fields;
        QVariantList values;
    };
    const TDetail details[] = {
        {u"MDAVKY.DB"_s, 1, {u"Nazev"_s, u"Castka"_s}, {u"Dávka"_s, 300.0}},
        {u"MVYKAZ.DB"_s, 2, {u"Prace"_s, u"Mnozstvi"_s, u"Sazba"_s}, {u"P1"_s, 10.0, 100.0}},
        {u"MSRAZKY.DB"_s, 2, {u"Nazev"_s, u"Castka"_s}, {u"Srážka"_s, 500.0}},
        {u"MPRIPL.DB"_s, 2, {u"Nazev"_s, u"Hod"_s, u"Sazba"_s}, {u"Příplatek"_s, 8.0, 25.0}},
        {u"MNAHR.DB"_s, 2, {u"Nazev"_s, u"Celkem"_s}, {u"Náhrada"_s, 400.0}},
        {u"MSLOZKY.DB"_s, 3, {u"Nazev"_s, u"Celkem"_s}, {u"Prémie"_s, 1500.0}},
        {u"MNEZDC.DB"_s, 1, {u"Typ"_s, u"Castka"_s}, {u"Z"_s, 600.0}},
    };
    std::vector<db::Statement> inserts;
    for (const TDetail& d : details)
        inserts.push_back(InsertStatement(db, d.table, QStringList{u"Klic"_s, u"KlicMzdy"_s} + d.fields));
    for (int klic = 1; klic <= kWages; ++klic) {
        const int n = (klic - 1) / kMonths + 1;
        const int mesic = (klic - 1) % kMonths + 1;
        const double hruba = 20000 + (n % 50) * 250;
        Exec(wages,
             {klic, Prac(n), 2007, mesic, QDate(2007, mesic, 1), hruba, hruba * 0.77, hruba, hruba, klic, hruba});
        Exec(absences, {2 * klic - 1, klic, u"NEM"_s, u"N"_s, QVariant(), QDate(2007, mesic, 3), QDate(2007, mesic, 7),
                        5.0, 2.0, 60.0});
        Exec(absences, {2 * klic, klic, u"DOV"_s, u"D"_s, u"Dovolená"_s, QDate(2007, mesic, 20), QDate(2007, mesic, 21),
                        2.0, 0.0, 0.0});
        for (size_t i = 0; i < std::size(details); ++i) {
            const TDetail& d = details[i];
            for (int k = 0; k < d.perWage; ++k)
                Exec(inserts[i], QVariantList{d.perWage * klic - k, klic} + d.values);
        }
    }
    tx.commit();
}

std::shared_ptr<TOldCompany> OldCompany()
{
    static std::shared_ptr<TOldCompany> old = [] {
        auto o = std::make_shared<TOldCompany>();
        data::SetProgramDir(o->dir.filePath(u"prog"_s));
        MakeImage();
        FillOld(o->Path());
        return o;
    }();
    return old;
}

// The credits of 2008 the carried non-taxable parts take.
void Parameters2008(Company& c)
{
    db::Database& general = *c.general;
    const QString parRok = general.findTable(u"GPARROK.DB"_s);
    if (parRok.isEmpty())
        return;
    general.exec(db::SqlBuilder::insert(parRok, {u"DatumOd"_s, u"NezdanitelneMinimum"_s, u"Dite"_s, u"Manzelka"_s},
                                        {QDate(2008, 1, 1), 24840.0, 10680.0, 24840.0}));
}

// An old value as its field's type keeps it, so that either engine takes it.
QVariant Typed(const db::Statement& row, int column, db::FieldType type)
{
    if (row.isNull(column))
        return {};
    switch (type) {
        case db::FieldType::Bool:
            return row.int64(column) != 0;
        case db::FieldType::Date:
            return row.date(column);
        case db::FieldType::Time:
            return row.time(column);
        case db::FieldType::Timestamp:
            return row.timestamp(column);
        default:
            return row.value(column);
    }
}

void Count(benchmark::State& state, db::Database& db)
{
    state.counters["wages"] = Rows(db, u"MMZDY.DB"_s);
    int details = 0;
    for (const QString& table : {u"MNEODPR.DB"_s, u"MDAVKY.DB"_s, u"MVYKAZ.DB"_s, u"MSRAZKY.DB"_s, u"MPRIPL.DB"_s,
                                 u"MNAHR.DB"_s, u"MSLOZKY.DB"_s, u"MNEZDC.DB"_s})
        details += Rows(db, table);
    state.counters["details"] = details;
}

// The module's copy, as the conversion of a company of the 2007 edition
// runs it.
void BM_CopyModuleM(benchmark::State& state, Engine engine)
{
    const std::shared_ptr<TOldCompany> old = OldCompany();
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    Parameters2008(*c);
    for (auto _ : state) {
        QStringList protocol;
        int counter = 0;
        const int failed =
            exchange::conversion::CopyModuleMOlderEdition(*c->dmM, old->Path(), protocol, counter, 31, {}, {});
        if (failed != 0 || protocol.size() != 3)
            state.SkipWithError("the copy did not go through");
    }
    Count(state, *c->shared);
}

// The floor: every old table read and its rows inserted by one prepared
// statement (queued on the server), the target emptied first, all in one
// transaction.
void BM_PlainSqlFloor(benchmark::State& state, Engine engine)
{
    const std::shared_ptr<TOldCompany> old = OldCompany();
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    auto from = OpenFile(db::storageFile(db::StoragePart::CompanyShared, old->Path()), false);
    for (auto _ : state) {
        db::Transaction tx = db.begin();
        for (const QString& table : kPayrollTables) {
            QStringList fields;
            std::vector<db::FieldType> types;
            for (const db::FieldDef& f : from->tableDef(from->requireTable(table)).fields) {
                fields << f.name;
                types.push_back(f.type);
            }
            db.exec(u"delete from "_s + Table(db, table));
            db::Statement insert = InsertStatement(db, table, fields);
            QStringList quoted;
            for (const QString& f : fields)
                quoted << db::quoteIdentifier(f);
            db::Statement rows = from->prepare(u"select "_s + quoted.join(u", "_s) + u" from "_s + Table(*from, table));
            while (rows.next()) {
                for (int i = 0; i < fields.size(); ++i)
                    insert.bind(i + 1, Typed(rows, i, types.at(static_cast<size_t>(i))));
                // Sent without waiting for its answer on the server, as the
                // copy sends its inserts in the unit.
                insert.queue();
                insert.reset();
            }
        }
        tx.commit();
    }
    Count(state, db);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] {
        RegisterOnEngines({{"BM_CopyModuleM", BM_CopyModuleM}, {"BM_PlainSqlFloor", BM_PlainSqlFloor}});
    });
}
