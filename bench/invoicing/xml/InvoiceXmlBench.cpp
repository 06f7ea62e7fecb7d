#include "invoicing/xml/QXmlClasses.h"
#include "invoicing/xml/SInvoiceXML.h"

#include "data/QBoFirma.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace pelorn;
using namespace pelorn::invoicing::xml;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kInvoices = 10000;
constexpr int kLines = 20;

const QStringList kHeaderColumns = {
    u"DoklSRada"_s, u"DoklSCislo"_s, u"TypDokladu"_s, u"Objednavka"_s, u"FirmaJmeno"_s, u"FirmaOddeleni"_s,
    u"FirmaUlice"_s, u"FirmaMisto"_s, u"FirmaPSC"_s, u"FirmaStat"_s, u"FirmaNazev"_s, u"FirmaICO"_s, u"FirmaDIC"_s,
    u"PrijemceJmeno"_s, u"PrijemceNazev"_s, u"PrijemceOddele"_s, u"PrijemceUlice"_s, u"PrijemceMisto"_s,
    u"PrijemcePSC"_s, u"PrijemceStat"_s, u"KdyVyhotUD"_s, u"ZpusobUhrady"_s, u"ZpusobDopravy"_s, u"DatumSpl"_s,
    u"Mena"_s, u"BaUcet"_s, u"KodBanky"_s, u"DodIBAN"_s, u"DodSWIFT"_s, u"SpecSym"_s, u"VarSym"_s, u"KonSym"_s,
    u"DodZeme"_s, u"DatumDPH"_s, u"CenySDPH"_s, u"SazbaDPHz"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"SazbaDPHs"_s,
    u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s, u"PocetPolozek"_s, u"Zaokrouhleni"_s, u"CelkemVlastni"_s,
    u"TextNahoruKlic"_s, u"TextDoluKlic"_s};
const QStringList kLineColumns = {u"Sklad"_s, u"PolozkaSkladu"_s, u"CarovyKod"_s, u"Text"_s, u"Mnozstvi"_s,
                                  u"Jednotka"_s, u"JednCena"_s, u"RecyklPopl"_s, u"ProcSlevy"_s, u"ZakladDPH"_s,
                                  u"SazbaDPH"_s, u"CelkemDPH"_s, u"AOdmenyN"_s};

// A company file with 10,000 issued invoices of 20 lines each, the header
// and line datasets over it (the line dataset following the header) with
// the calculated fields the writer reads, and the pack written from them:
// the header walked with its controls disabled, each invoice's lines read
// by the writer's bound query of the line table.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<dataset::TTable> header, lines;
    std::unique_ptr<dataset::TDataSource> headerSource;
    data::TBoFirma firma{nullptr};
    QString pack;

    Fixture()
    {
        database = std::make_unique<db::Database>(u"PelornSS"_s);
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = true;
        database->setOptions(o);
        database->setPath(dir.filePath(u"Pelorn-S.db"_s));
        database->open();
        tables::MakeTablesS(*database);
        const QString svfh = database->requireTable(u"SVFH.DB"_s), svfp = database->requireTable(u"SVFP.DB"_s);
        db::Transaction tx = database->begin();
        database->exec(
            u"with recursive r(i) as (select 1 union all select i + 1 from r where i < ?)"
            " insert into %1 (DoklSRada, DoklSCislo, DokladS, Agenda, TypDokladu, KdyVyhotUD, DatumSpl, DatumDPH,"
            " VarSym, Objednavka, ZpusobUhrady, Mena, BaUcet, KodBanky, FirmaNazev, FirmaJmeno, FirmaUlice, FirmaMisto,"
            " FirmaPSC, FirmaStat, FirmaICO, FirmaDIC, PrijemceNazev, PrijemceUlice, PrijemceMisto, CenySDPH,"
            " SazbaDPHz, SazbaDPHs, ZaklDPHz, DPHz, ZaklDPHs, DPHs, BezDane, Zaokrouhleni, CelkemVlastni, PocetPolozek)"
            " select 'FV', printf('%08d', i), 'FV' || printf('%08d', i), 'VF', 'F', date('2008-01-01', '+' || (i % 366)"
            " || ' days'), date('2008-01-15', '+' || (i % 366) || ' days'), date('2008-01-01', '+' || (i % 366) ||"
            " ' days'), printf('%08d', i), 'OV' || i, 'B', 'CZK', '123456789', '0800', 'Odběratel č. ' || (i % 500),"
            " 'Jan Novák', 'Dlouhá ' || i, 'Brno', '602 00', 'CZ', '12345678', 'CZ12345678', 'Sklad Příjem',"
            " 'Krátká 1', 'Olomouc', 0, 19, 9, 1000 + i % 100, 190 + (i % 100) * 0.19, 500, 45, 100, 0.4,"
            " 1835.4 + i % 100 + (i % 100) * 0.19, 20 from r"_s.arg(svfh),
            {kInvoices});
        database->exec(
            u"with recursive r(i) as (select 0 union all select i + 1 from r where i < ?)"
            " insert into %1 (DoklSRada, DoklSCislo, Klic, Sklad, PolozkaSkladu, CarovyKod, Text, Mnozstvi, Jednotka,"
            " JednCena, ProcSlevy, ZakladDPH, SazbaDPH, CelkemDPH, RecyklPopl, AOdmenyN)"
            " select 'FV', printf('%08d', i / 20 + 1), i % 20 + 1, '00001', 'P' || (i % 997), '859000' || (i % 997),"
            " 'Zboží č. ' || (i % 997) || ' – šroub pozinkovaný', 1 + i % 5, 'ks', 10 + i % 90, 0,"
            " (1 + i % 5) * (10 + i % 90), 19, (1 + i % 5) * (10 + i % 90) * 0.19, 0, 0 from r"_s.arg(svfp),
            {kInvoices * kLines - 1});
        tx.commit();

        header = std::make_unique<dataset::TTable>(database.get());
        header->SetTableName(u"SVFH.DB"_s);
        for (const char* name : {"CaOznDPHz", "CaOznDphs", "CaOznDPH0"})
            header->AddCalcField(QString::fromLatin1(name), dataset::TFieldType::ftString, 10);
        header->AddCalcField(u"CaCelkemTabDPH"_s, dataset::TFieldType::ftFloat);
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
        lines->SetMasterFields(u"DoklSRada;DoklSCislo"_s);
        lines->AddCalcField(u"CaCelkem"_s, dataset::TFieldType::ftFloat);
        lines->AddCalcField(u"CaDPH"_s, dataset::TFieldType::ftFloat);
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

    void Write(const QString& file)
    {
        TXmlWriterSources s;
        s.Header = header.get();
        s.Lines = lines.get();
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
        for (header->First(); !header->Eof(); header->Next(), ++written)
            writer->AddDocument();
        header->EnableControls();
        writer->SaveToFile(file);
        if (written != kInvoices)
            throw std::runtime_error("invoices missing");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_WriteInvoicePack(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString file = f.dir.filePath(u"Znovu.xml"_s);
    for (auto _ : state)
        f.Write(file);
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

// The same walk over the header and line datasets without the writer: what
// the dataset layer's navigation (the line dataset follows each header)
// costs of the write.
void BM_WalkDatasets(benchmark::State& state)
{
    Fixture& f = fixture();
    dataset::TTable& header = *f.header;
    dataset::TTable& lines = *f.lines;
    for (auto _ : state) {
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
void BM_ReadInvoiceRowsFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    db::Database& database = *f.database;
    const QString svfh = database.requireTable(u"SVFH.DB"_s), svfp = database.requireTable(u"SVFP.DB"_s);
    for (auto _ : state) {
        qint64 characters = 0;
        db::SqlBuilder h;
        h.raw(u"select "_s).identList(kHeaderColumns).raw(u" from "_s).ident(svfh).raw(u" order by "_s)
            .identList({u"DoklSRada"_s, u"DoklSCislo"_s});
        db::Statement headers = database.prepare(h);
        db::SqlBuilder l;
        l.raw(u"select "_s).identList(kLineColumns).raw(u" from "_s).ident(svfp);
        l.where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV"_s, u"0"_s}));
        l.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement items = database.prepare(l);
        int rows = 0;
        while (headers.next()) {
            for (int c = 0; c < headers.columnCount(); ++c)
                characters += headers.value(c).toString().size();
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

void BM_ListAndReadPack(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto reader = TInvoiceXMLWriter::CreateFromFile(f.pack);
        QList<TDocumentEntry> list;
        reader->ListDocuments(list);
        std::vector<TDocumentRow> rows;
        rows.reserve(size_t(kInvoices) * kLines);
        for (const TDocumentEntry& entry : list)
            reader->ReadRows(entry.Document, rows);
        if (list.size() != kInvoices || rows.size() != size_t(kInvoices) * kLines)
            throw std::runtime_error("documents missing");
    }
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

// The floor: one QXmlStreamReader pass over the same file.
void BM_StreamReaderPassFloor(benchmark::State& state)
{
    Fixture& f = fixture();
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
        if (reader.hasError())
            throw std::runtime_error("pack not read");
        benchmark::DoNotOptimize(elements);
    }
    state.SetItemsProcessed(state.iterations() * kInvoices * kLines);
}

BENCHMARK(BM_WriteInvoicePack)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WalkDatasets)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadInvoiceRowsFloor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ListAndReadPack)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StreamReaderPassFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
