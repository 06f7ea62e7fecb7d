/*
 * Times the writing and reading of a pack of invoices as XML, and sets a cheaper floor beside
 * each: plain SQL for the write, one bare parser pass for the read. The benchmarks take their data
 * from a Fixture, which fixture() builds on first use per engine, so the fill and the first pack
 * stay outside the timed loops. The write benchmarks call Fixture::Write again into files of their
 * own, while the read benchmarks share the pack made by the constructor. Runs that handle invoices
 * check their counts and throw when rows are missing, so an incomplete run gives no figure.
 */
#include "invoicing/xml/QXmlClasses.h"
#include "invoicing/xml/SInvoiceXML.h"

#include "bench/BenchCompany.h"
#include "data/QBoFirma.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace pelorn;
using namespace pelorn::invoicing::xml;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::benchServer;
using pelorn::bench::Engine;

namespace {

// Both constants feed the fill, the count checks and the reported items alike: 10000 * 20 gives
// 200,000 line rows, the unit of every items-per-second figure here.
constexpr int kInvoices = 10000;
constexpr int kLines = 20;

// Stored columns only, since BM_ReadInvoiceRowsFloor puts the same names into plain SQL, where the
// calculated fields do not exist. The first two must stay DoklSRada and DoklSCislo: that benchmark
// takes them by position, as values 0 and 1, to look up each header's lines.
const QStringList kHeaderColumns = {
    u"DoklSRada"_s,      u"DoklSCislo"_s,    u"TypDokladu"_s,    u"Objednavka"_s,    u"FirmaJmeno"_s,
    u"FirmaOddeleni"_s,  u"FirmaUlice"_s,    u"FirmaMisto"_s,    u"FirmaPSC"_s,      u"FirmaStat"_s,
    u"FirmaNazev"_s,     u"FirmaICO"_s,      u"FirmaDIC"_s,      u"PrijemceJmeno"_s, u"PrijemceNazev"_s,
    u"PrijemceOddele"_s, u"PrijemceUlice"_s, u"PrijemceMisto"_s, u"PrijemcePSC"_s,   u"PrijemceStat"_s,
    u"KdyVyhotUD"_s,     u"ZpusobUhrady"_s,  u"ZpusobDopravy"_s, u"DatumSpl"_s,      u"Mena"_s,
    u"BaUcet"_s,         u"KodBanky"_s,      u"DodIBAN"_s,       u"DodSWIFT"_s,      u"SpecSym"_s,
    u"VarSym"_s,         u"KonSym"_s,        u"DodZeme"_s,       u"DatumDPH"_s,      u"CenySDPH"_s,
    u"SazbaDPHz"_s,      u"ZaklDPHz"_s,      u"DPHz"_s,          u"SazbaDPHs"_s,     u"ZaklDPHs"_s,
    u"DPHs"_s,           u"BezDane"_s,       u"PocetPolozek"_s,  u"Zaokrouhleni"_s,  u"CelkemVlastni"_s,
    u"TextNahoruKlic"_s, u"TextDoluKlic"_s};
// Read through the dataset in BM_WalkDatasets and by SQL in the floor, so that both touch the same
// values.
const QStringList kLineColumns = {u"Sklad"_s,    u"PolozkaSkladu"_s, u"CarovyKod"_s,  u"Text"_s,      u"Mnozstvi"_s,
                                  u"Jednotka"_s, u"JednCena"_s,      u"RecyklPopl"_s, u"ProcSlevy"_s, u"ZakladDPH"_s,
                                  u"SazbaDPH"_s, u"CelkemDPH"_s,     u"AOdmenyN"_s};

// Appends rows by one prepared insert of kBatch rows at a time (the last
// batch by a statement of its own): the same SQL on both engines, and few
// round trips to a server.
class TBatchInsert {
public:
    // Every value is a bound parameter: a full batch of the 36 header fields binds 3,600 of them,
    // one of the 16 line fields 1,600. Both engines cap the parameters of one statement, so the
    // widest table limits this number.
    static constexpr int kBatch = 100;

    // Builds the part of the insert that is the same for every batch; Flush adds the value groups
    // to it.
    TBatchInsert(db::Database& database, const QString& table, const QStringList& fields)
        : m_database(database), m_fields(fields)
    {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << db::quoteIdentifier(f);
        m_head = u"insert into "_s + db::quoteIdentifier(database.requireTable(table)) + u" ("_s +
                 quoted.join(u", "_s) + u") values "_s;
    }
    // Takes one value per field, in the order of the constructor's list, since Flush matches them
    // by position alone. A caller must end with Flush(), as nothing else sends a batch that is
    // only partly full.
    void Add(QVariantList row)
    {
        m_rows.append(std::move(row));
        if (m_rows.size() == kBatch)
            Flush();
    }
    void Flush()
    {
        // Without rows the statement would end in "values", which neither engine accepts. The case
        // does occur: 10,000 headers and 200,000 lines both divide by 100, so the closing Flush of
        // each finds nothing left.
        if (m_rows.isEmpty())
            return;
        // One group of marks per row: two fields and three rows give "(?, ?), (?, ?), (?, ?)"
        // after the head.
        const QString marks = u"("_s + QStringList(m_fields.size(), u"?"_s).join(u", "_s) + u")"_s;
        db::Statement st = m_database.prepare(m_head + QStringList(m_rows.size(), marks).join(u", "_s));
        // Parameters are numbered from 1 through the whole statement, not per row: with 36 fields
        // the second row starts at 37.
        int index = 0;
        for (const QVariantList& row : std::as_const(m_rows))
            for (const QVariant& value : row)
                st.bind(++index, value);
        st.exec();
        m_rows.clear();
    }

private:
    // Held by reference, so the database must outlive the batch.
    db::Database& m_database;
    QStringList m_fields;
    QString m_head;
    QList<QVariantList> m_rows;
};

// Pads with zeros so that numbers sort as text in the order of their values: 42 gives "00000042".
// Headers and lines both take their number from here, and the two must agree to the character for
// the lines to be found.
QString Number8(int i) { return QString::number(i).rightJustified(8, u'0'); }

// A company database (a file, or a schema on the test server) with 10,000
// issued invoices of 20 lines each, the header and line datasets over it
// (the line dataset following the header) with the calculated fields the
// writer reads, and the pack written from them: the header walked with its
// controls disabled, each invoice's lines read by the writer's bound query
// of the line table.
struct Fixture {
    // Holds the packs for both engines, and for SQLite the database file too. Declared first, it
    // is destroyed last, after the database that may lie in it.
    QTemporaryDir dir;
    // Empty for SQLite; the destructor takes a name here as the sign that there is a schema to
    // drop.
    QString schema;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<dataset::TTable> header, lines;
    std::unique_ptr<dataset::TDataSource> headerSource;
    data::TBoFirma firma{nullptr};
    // Path of the pack the reading benchmarks open. The writing ones use other file names, so it
    // stays as the constructor wrote it.
    QString pack;

    // The order of the steps matters: tables before rows, rows committed before their statistics,
    // the header open before the lines that follow it, and both datasets open before the first
    // Write.
    explicit Fixture(Engine engine)
    {
        database = std::make_unique<db::Database>(u"PelornSS"_s);
        database->setOptions(bench::CreateOptions());
        if (engine == Engine::Postgres) {
            schema = bench::ProcessSchema(u"xml"_s);
            database->setServer(benchServer(), schema);
        } else {
            database->setPath(dir.filePath(u"Pelorn-S.db"_s));
        }
        database->open();
        tables::MakeTablesS(*database);
        Fill();
        // The rows have just arrived in bulk, so the planner's statistics are gathered now and not
        // left to the server's background run, which could come in the middle of a timing. The
        // schema in the name keeps this to the fixture's own tables.
        if (engine == Engine::Postgres)
            for (const QString& table : {u"SVFH.DB"_s, u"SVFP.DB"_s})
                database->exec(u"analyze "_s + db::quoteIdentifier(schema) + u"."_s +
                               db::quoteIdentifier(database->requireTable(table)));
        header = std::make_unique<dataset::TTable>(database.get());
        header->SetTableName(u"SVFH.DB"_s);
        for (const char* name : {"CaOznDPHz", "CaOznDphs", "CaOznDPH0"})
            header->AddCalcField(QString::fromLatin1(name), dataset::TFieldType::ftString, 10);
        header->AddCalcField(u"CaCelkemTabDPH"_s, dataset::TFieldType::ftFloat);
        // With rates of 19 and 9 the labels read "19%" and "9%". The total leaves out
        // Zaokrouhleni: invoice 57 gives 1057 + 500 + 200.83 + 45 + 100 = 1902.83, against 1903.23
        // in CelkemVlastni.
        header->OnCalcFields = [](dataset::TDataSet& ds) {
            const auto num = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name))->AsFloat(); };
            ds.FieldByName(u"CaOznDPHz"_s)->SetValue(u"%1%"_s.arg(num("SazbaDPHz")));
            ds.FieldByName(u"CaOznDphs"_s)->SetValue(u"%1%"_s.arg(num("SazbaDPHs")));
            ds.FieldByName(u"CaOznDPH0"_s)->SetValue(u"--"_s);
            ds.FieldByName(u"CaCelkemTabDPH"_s)
                ->SetValue(num("ZaklDPHz") + num("ZaklDPHs") + num("DPHz") + num("DPHs") + num("BezDane"));
        };
        header->Open();
        headerSource = std::make_unique<dataset::TDataSource>(header.get());
        lines = std::make_unique<dataset::TTable>(database.get());
        lines->SetTableName(u"SVFP.DB"_s);
        lines->SetMasterSource(headerSource.get());
        // The key columns have the same names in both tables, so one list serves as the link from
        // header to lines.
        lines->SetMasterFields(u"DoklSRada;DoklSCislo"_s);
        lines->AddCalcField(u"CaCelkem"_s, dataset::TFieldType::ftFloat);
        lines->AddCalcField(u"CaDPH"_s, dataset::TFieldType::ftFloat);
        // Both fields copy a stored value, which is why Write names just ZakladDPH and CelkemDPH
        // as their inputs. A handler that reads another field needs it added to that list.
        lines->OnCalcFields = [](dataset::TDataSet& ds) {
            ds.FieldByName(u"CaCelkem"_s)->SetValue(ds.FieldByName(u"ZakladDPH"_s)->AsFloat());
            ds.FieldByName(u"CaDPH"_s)->SetValue(ds.FieldByName(u"CelkemDPH"_s)->AsFloat());
        };
        lines->Open();
        firma.SetNazev(u"Pelorn Obchod s.r.o."_s);
        firma.SetUlice(u"Masarykova"_s);
        firma.SetMisto(u"Brno"_s);
        firma.SetICO(u"25512345"_s);
        firma.SetPlatDPH(true);
        pack = dir.filePath(u"Faktura.xml"_s);
        Write(pack);
    }

    ~Fixture()
    {
        // Released against the order of dependence: the lines point to the source, the source to
        // the header, and both tables to the database, which must still be there when they go.
        lines.reset();
        headerSource.reset();
        header.reset();
        if (database && !schema.isEmpty()) {
            database->close();
            bench::DropServerSchema(schema);
        }
    }

    void Fill()
    {
        // One transaction spans both tables, which spares a commit per batch; it is committed
        // after the last Flush so that no batch falls outside it.
        db::Transaction tx = database->begin();
        TBatchInsert headers(
            *database, u"SVFH.DB"_s,
            {u"DoklSRada"_s,    u"DoklSCislo"_s, u"DokladS"_s,       u"Agenda"_s,        u"TypDokladu"_s,
             u"KdyVyhotUD"_s,   u"DatumSpl"_s,   u"DatumDPH"_s,      u"VarSym"_s,        u"Objednavka"_s,
             u"ZpusobUhrady"_s, u"Mena"_s,       u"BaUcet"_s,        u"KodBanky"_s,      u"FirmaNazev"_s,
             u"FirmaJmeno"_s,   u"FirmaUlice"_s, u"FirmaMisto"_s,    u"FirmaPSC"_s,      u"FirmaStat"_s,
             u"FirmaICO"_s,     u"FirmaDIC"_s,   u"PrijemceNazev"_s, u"PrijemceUlice"_s, u"PrijemceMisto"_s,
             u"CenySDPH"_s,     u"SazbaDPHz"_s,  u"SazbaDPHs"_s,     u"ZaklDPHz"_s,      u"DPHz"_s,
             u"ZaklDPHs"_s,     u"DPHs"_s,       u"BezDane"_s,       u"Zaokrouhleni"_s,  u"CelkemVlastni"_s,
             u"PocetPolozek"_s});
        const QDate issued(2008, 1, 1), due(2008, 1, 15);
        for (int i = 1; i <= kInvoices; ++i) {
            // 2008 has 366 days, so issue dates run from 1 January to 31 December, and due dates,
            // 14 days later, reach 14 January 2009. The total follows from its parts: 1000 + 190 +
            // 500 + 45 + 100 + 0.4 = 1835.4, plus cents and 19 percent of cents.
            const int day = i % 366, cents = i % 100;
            // The values stand in the order of the field list above; a column added there needs
            // its value at the same place here.
            headers.Add({u"FV"_s,
                         Number8(i),
                         u"FV"_s + Number8(i),
                         u"VF"_s,
                         u"F"_s,
                         issued.addDays(day),
                         due.addDays(day),
                         issued.addDays(day),
                         Number8(i),
                         u"OV%1"_s.arg(i),
                         u"B"_s,
                         u"CZK"_s,
                         u"123456789"_s,
                         u"0800"_s,
                         u"Odběratel č. %1"_s.arg(i % 500),
                         u"Jan Novák"_s,
                         u"Dlouhá %1"_s.arg(i),
                         u"Brno"_s,
                         u"602 00"_s,
                         u"CZ"_s,
                         u"12345678"_s,
                         u"CZ12345678"_s,
                         u"Sklad Příjem"_s,
                         u"Krátká 1"_s,
                         u"Olomouc"_s,
                         false,
                         19.0,
                         9.0,
                         1000.0 + cents,
                         190 + cents * 0.19,
                         500.0,
                         45.0,
                         100.0,
                         0.4,
                         1835.4 + cents + cents * 0.19,
                         kLines});
        }
        headers.Flush();
        TBatchInsert items(*database, u"SVFP.DB"_s,
                           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"CarovyKod"_s,
                            u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s, u"JednCena"_s, u"ProcSlevy"_s, u"ZakladDPH"_s,
                            u"SazbaDPH"_s, u"CelkemDPH"_s, u"RecyklPopl"_s, u"AOdmenyN"_s});
        for (int i = 0; i < kInvoices * kLines; ++i) {
            const int item = i % 997;
            // Quantity runs from 1 to 5 and price from 10 to 99: i = 45 gives 1 * 55 = 55 with a
            // tax of 10.45.
            const double quantity = 1 + i % 5, price = 10 + i % 90;
            items.Add({u"FV"_s, Number8(i / kLines + 1), i % kLines + 1, u"00001"_s, u"P%1"_s.arg(item),
                       u"859000%1"_s.arg(item), u"Zboží č. %1 – šroub pozinkovaný"_s.arg(item), quantity, u"ks"_s,
                       price, 0.0, quantity * price, 19.0, quantity * price * 0.19, 0.0, 0.0});
        }
        items.Flush();
        tx.commit();
    }

    // wholeLines: every stored field of a line read, not only those the
    // writer and the handler read (the writer's earlier reading, for
    // comparison).
    void Write(const QString& file, bool wholeLines = false)
    {
        // Carries plain pointers to the fixture's datasets and to firma, so the writer made from
        // it is used and dropped within this call.
        TXmlWriterSources s;
        s.Header = header.get();
        s.Lines = lines.get();
        // The fields the line table's calculated fields are computed from.
        s.LineCalcInputs = QStringList{u"ZakladDPH"_s, u"CelkemDPH"_s};
        if (wholeLines)
            s.LineCalcInputs.reset();
        s.Firma = &firma;
        s.UserName = u"Jana Účetní"_s;
        s.Vendor = u"Výrobce"_s;
        s.Product = u"Pelorn 2008 - ekonomický software"_s;
        s.Version = u"2008.0.0"_s;
        auto writer = TInvoiceXMLWriter::Create(s);
        int written = 0;
        // The writer reads each invoice's lines by its own bound query, so
        // the line table need not follow the header through the walk.
        header->DisableControls();
        // AddDocument takes no argument: the invoice it adds is the one the header stands on, so
        // it is called once between two moves.
        for (header->First(); !header->Eof(); header->Next(), ++written)
            writer->AddDocument();
        // Needed before the fixture is used again, since BM_WalkDatasets relies on the lines
        // following the header.
        header->EnableControls();
        writer->SaveToFile(file);
        if (written != kInvoices)
            throw std::runtime_error("invoices missing");
    }
};

// The fixture of an engine, made once; null (the benchmark skipped) when
// the engine cannot be reached.
std::unique_ptr<Fixture> fixtures[2];

Fixture* fixture(benchmark::State& state, Engine engine)
{
    // Taken by reference, so that a fixture built here serves the later benchmarks too. When the
    // constructor throws, f stays null and the next benchmark of that engine tries again.
    std::unique_ptr<Fixture>& f = fixtures[engine == Engine::Postgres ? 1 : 0];
    if (!f) {
        try {
            f = std::make_unique<Fixture>(engine);
        } catch (const db::EngineError& e) {
            // Only an engine error becomes a skip; the runtime_error of a wrong invoice count
            // passes on to the caller.
            state.SkipWithError(e.message().toStdString().c_str());
            return nullptr;
        }
    }
    return f.get();
}

void BM_WriteInvoicePack(benchmark::State& state, Engine engine)
{
    Fixture* fixturePtr = fixture(state, engine);
    if (!fixturePtr)
        return;
    Fixture& f = *fixturePtr;
    const QString file = f.dir.filePath(u"Znovu.xml"_s);
    for (auto _ : state)
        f.Write(file);
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

// The same pack written with every stored field of each line read.
void BM_WriteInvoicePackWholeLines(benchmark::State& state, Engine engine)
{
    Fixture* fixturePtr = fixture(state, engine);
    if (!fixturePtr)
        return;
    Fixture& f = *fixturePtr;
    const QString file = f.dir.filePath(u"Cele.xml"_s);
    // The flag is the only difference from BM_WriteInvoicePack, so the gap between the two is the
    // cost of the line fields the writer does not need.
    for (auto _ : state)
        f.Write(file, true);
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

// The same walk over the header and line datasets without the writer: what
// the dataset layer's navigation (the line dataset follows each header)
// costs of the write.
void BM_WalkDatasets(benchmark::State& state, Engine engine)
{
    Fixture* fixturePtr = fixture(state, engine);
    if (!fixturePtr)
        return;
    Fixture& f = *fixturePtr;
    dataset::TTable& header = *f.header;
    dataset::TTable& lines = *f.lines;
    for (auto _ : state) {
        // The lengths are summed and handed to DoNotOptimize so that the values read have a use
        // the compiler cannot remove.
        qint64 characters = 0;
        int rows = 0;
        for (header.First(); !header.Eof(); header.Next()) {
            for (const QString& c : kHeaderColumns)
                characters += header.FieldByName(c)->AsString().size();
            for (lines.First(); !lines.Eof(); lines.Next(), ++rows)
                for (const QString& c : kLineColumns)
                    characters += lines.FieldByName(c)->AsString().size();
        }
        if (rows != kInvoices * kLines)
            throw std::runtime_error("rows missing");
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

// The floor: the same header rows and, per header, its line rows read with
// plain SQL, every value taken as the writer takes it.
void BM_ReadInvoiceRowsFloor(benchmark::State& state, Engine engine)
{
    Fixture* fixturePtr = fixture(state, engine);
    if (!fixturePtr)
        return;
    Fixture& f = *fixturePtr;
    db::Database& database = *f.database;
    const QString svfh = database.requireTable(u"SVFH.DB"_s), svfp = database.requireTable(u"SVFP.DB"_s);
    for (auto _ : state) {
        qint64 characters = 0;
        db::SqlBuilder h;
        h.raw(u"select "_s)
            .identList(kHeaderColumns)
            .raw(u" from "_s)
            .ident(svfh)
            .raw(u" order by "_s)
            .identList({u"DoklSRada"_s, u"DoklSCislo"_s});
        db::Statement headers = database.prepare(h);
        db::SqlBuilder l;
        l.raw(u"select "_s).identList(kLineColumns).raw(u" from "_s).ident(svfp);
        // "FV" and "0" only make the two parameters; each header binds its own key over them
        // below, as 1 and 2.
        l.where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV"_s, u"0"_s}));
        l.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement items = database.prepare(l);
        int rows = 0;
        while (headers.next()) {
            for (int c = 0; c < headers.columnCount(); ++c)
                characters += headers.value(c).toString().size();
            // Prepared once and run for each of the 10,000 headers. The reset comes before the
            // binding because SQLite refuses new values on a statement that is still being
            // stepped.
            items.reset();
            items.bind(1, headers.value(0));
            items.bind(2, headers.value(1));
            while (items.next()) {
                for (int c = 0; c < items.columnCount(); ++c)
                    characters += items.value(c).toString().size();
                ++rows;
            }
        }
        if (rows != kInvoices * kLines)
            throw std::runtime_error("rows missing");
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

void BM_ListAndReadPack(benchmark::State& state, Engine engine)
{
    Fixture* fixturePtr = fixture(state, engine);
    if (!fixturePtr)
        return;
    Fixture& f = *fixturePtr;
    for (auto _ : state) {
        const auto reader = TInvoiceXMLWriter::CreateFromFile(f.pack);
        QList<TDocumentEntry> list;
        reader->ListDocuments(list);
        std::vector<TDocumentRow> rows;
        // ReadRows adds to the vector it is given, so one vector collects all documents; reserving
        // 200,000 places keeps its regrowth out of the figure.
        rows.reserve(size_t(kInvoices) * kLines);
        for (const TDocumentEntry& entry : list)
            reader->ReadRows(entry.Document, rows);
        if (list.size() != kInvoices || rows.size() != size_t(kInvoices) * kLines)
            throw std::runtime_error("documents missing");
    }
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

// The floor: one QXmlStreamReader pass over the same file.
void BM_StreamReaderPassFloor(benchmark::State& state, Engine engine)
{
    Fixture* fixturePtr = fixture(state, engine);
    if (!fixturePtr)
        return;
    Fixture& f = *fixturePtr;
    for (auto _ : state) {
        QFile file(f.pack);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("pack missing");
        const QByteArray bytes = file.readAll();
        QXmlStreamReader reader(bytes);
        qint64 elements = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        // atEnd() also turns true on a parse error, so without this check a broken pack would pass
        // as a short, fast run.
        if (reader.hasError())
            throw std::runtime_error("pack not read");
        benchmark::DoNotOptimize(elements);
    }
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

void Register()
{
    // The pack is read the same whatever database it was written from:
    // listing and reading it runs once, from the file's pack.
    using TBench = void (*)(benchmark::State&, Engine);
    // A fixed count keeps the library from finding one by trial runs, which would be slow at
    // 200,000 lines a pass.
    const auto add = [](const char* name, TBench bench, Engine engine, int iterations) {
        benchmark::RegisterBenchmark(name, bench, engine)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    add("BM_WriteInvoicePack/sqlite", BM_WriteInvoicePack, Engine::Sqlite, 1);
    add("BM_WriteInvoicePackWholeLines/sqlite", BM_WriteInvoicePackWholeLines, Engine::Sqlite, 1);
    add("BM_WalkDatasets/sqlite", BM_WalkDatasets, Engine::Sqlite, 1);
    add("BM_ReadInvoiceRowsFloor/sqlite", BM_ReadInvoiceRowsFloor, Engine::Sqlite, 2);
    add("BM_ListAndReadPack", BM_ListAndReadPack, Engine::Sqlite, 2);
    add("BM_StreamReaderPassFloor", BM_StreamReaderPassFloor, Engine::Sqlite, 2);
    // Without a server these two are not registered at all; with one that cannot be reached they
    // are registered, then skipped by fixture().
    if (!benchServer().isEmpty()) {
        add("BM_WriteInvoicePack/postgres", BM_WriteInvoicePack, Engine::Postgres, 1);
        add("BM_ReadInvoiceRowsFloor/postgres", BM_ReadInvoiceRowsFloor, Engine::Postgres, 2);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Register();
    // Takes the library's own flags out of the arguments. A filter among them decides which
    // benchmarks run, and so which fixtures are built.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The server's schema goes while the application still runs.
    for (std::unique_ptr<Fixture>& f : fixtures)
        f.reset();
    benchmark::Shutdown();
    return 0;
}
