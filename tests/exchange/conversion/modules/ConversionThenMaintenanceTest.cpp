// A whole old company taken over, then the data maintenance that the
// conversion wizard runs after the commit, on both engines and for both
// sources that keep their books in FAND files (the DOS edition and the
// other older product). The old files are written byte by byte from their
// layouts; the company is converted through the frame (its unit of work,
// the ledger, documents and warehouse modules in their order) and the
// maintenance re-posts and recounts it. The books are then checked with
// the test's own SQL: every document marked posted has its journal lines,
// every stock item's quantity is the sum of its movements and its opening
// receipt is valued as the old price list was, every series' next number
// lies above its converted numbers and every key generator above its keys.
#include "documents/data/DocumentsTestSupport.h"
#include "exchange/conversion/modules/OldCompanyTest.h"
#include "foundation/fand/FandTestFiles.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModG.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGOlderInst.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "exchange/conversion/QCnvCompany.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "exchange/conversion/modules/QCnvLImport.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSAgendas.h"
#include "platform/db/Storage.h"
#include "warehouse/data/QSAgendas.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace pelorn::exchange::conversion::test {
namespace {

using data::TConversionRun;
using data::TConversionSource;
using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

QString Joined(const QStringList& lines) { return lines.join(u'\n'); }
std::string Str(const QString& text) { return text.toStdString(); }

// --- the DOS edition's files ------------------------------------------------------------

const TLayout kGshrpar = {{u"ZkrFy", 'A', 5},
                          {u"TypOrg", 'A', 1},
                          {u"S", 'B'},
                          {u"V", 'B'},
                          {u"Z", 'B'},
                          {u"Měna", 'A', 3},
                          {u"MaláOrg", 'B'},
                          {u"ZaoDPH", 'B'},
                          {u"PrefVarSym", 'A', 2},
                          {u"PrefKonSym", 'A', 2},
                          {u"DatOtevKni", 'D'},
                          {u"ÚčetPočRoz", 'A', 6},
                          {u"ÚčetKonRoz", 'A', 6}};
const TLayout kGrozvrh = {{u"Účet", 'A', 6}, {u"Název", 'A', 20}, {u"TypÚčtu", 'A', 1}, {u"PS_MD", 'R'},
                          {u"PS_D", 'R'},    {u"Sald", 'B'},      {u"Daň", 'B'},        {u"CountAU", 'R'}};
const TLayout kGdoklady = {{u"Dokl", 'A', 5}, {u"Název", 'A', 20}, {u"Číslo", 'R'}, {u"Účet", 'A', 6},
                           {u"Plus1", 'B'},   {u"PZ", 'A', 1},     {u"D2", 'B'},    {u"Sy", 'B'},
                           {u"Pár", 'B'},     {u"Měna", 'A', 3},   {u"PS", 'R'}};
const TLayout kUpohzav = {{u"Doklad1", 'A', 12},  {u"PárZn", 'A', 12}, {u"Symboly", 'A', 20}, {u"DatumVyst", 'D'},
                          {u"DatumDPH", 'D'},     {u"DatumSpl", 'D'},  {u"Firma", 'A', 5},    {u"Druh", 'A', 5},
                          {u"Středisko", 'A', 5}, {u"Výkon", 'A', 5},  {u"Zakázka", 'A', 5},  {u"Pozn", 'A', 20},
                          {u"Text", 'A', 20},     {u"Pohl", 'A', 1},   {u"BÚčet", 'A', 25},   {u"SpecSym", 'A', 10},
                          {u"Kurz", 'R'},         {u"Měna", 'A', 3},   {u"BezDaně", 'R'},     {u"DPHs", 'R'},
                          {u"DPHz", 'R'},         {u"ZáklDPHs", 'R'},  {u"ZáklDPHz", 'R'},    {u"VCizíMěně", 'R'},
                          {u"UhrVCizí", 'R'},     {u"TypDPH", 'A', 5}, {u"Celkem", 'R'},      {u"Uhrazeno", 'R'}};
const TLayout kUdenik = {{u"Datum", 'D'},        {u"Doklad1", 'A', 12}, {u"Doklad2", 'A', 12}, {u"PárZn", 'A', 12},
                         {u"Symboly", 'A', 20},  {u"Text", 'A', 20},    {u"Druh", 'A', 5},     {u"Firma", 'A', 5},
                         {u"Středisko", 'A', 5}, {u"Výkon", 'A', 5},    {u"Zakázka", 'A', 5},  {u"Pozn", 'A', 20},
                         {u"ÚčetMD", 'A', 6},    {u"ÚčetD", 'A', 6},    {u"Celkem", 'R'},      {u"DatumDPH", 'D'},
                         {u"DPHz", 'R'},         {u"DPHs", 'R'},        {u"Kdo_Edit", 'A', 5}, {u"Kdy_Edit", 'D'},
                         {u"Částka", 'R'},       {u"VCizíMěně", 'R'},   {u"TypDPH", 'A', 5},   {u"ZáklDPHz", 'R'},
                         {u"ZáklDPHs", 'R'},     {u"BezDaně", 'R'},     {u"Kurz", 'R'},        {u"Měna", 'A', 3},
                         {u"Kdy_Poř", 'R'},      {u"Pořadí", 'R'},      {u"RozúčVět", 'R'}};
const TLayout kUdenik1 = {{u"Středisko", 'A', 5}, {u"Výkon", 'A', 5},  {u"Zakázka", 'A', 5},
                          {u"Pozn", 'A', 20},     {u"ÚčetMD", 'A', 6}, {u"ÚčetD", 'A', 6},
                          {u"Částka", 'R'},       {u"Kdy_Poř", 'R'},   {u"Pořadí", 'R'}};
const TLayout kScispoh = {{u"Pohyb", 'A', 5},  {u"Název", 'A', 30}, {u"Příjem", 'B'},  {u"Převod", 'B'},
                          {u"ÚčetMD", 'A', 6}, {u"ÚčetD", 'A', 6},  {u"Poč_Stav", 'B'}};
const TLayout kScissk = {{u"Sklad", 'A', 5}, {u"Název", 'A', 30}};

// --- the other product's files ------------------------------------------------------------

const TLayout kCisdokl = {{u"Doklad", 'A', 5}, {u"NazevDokladu", 'A', 20}, {u"Cislo", 'R'}, {u"Plat", 'A', 1}};
const TLayout kPohlzav = {{u"DatumVyst", 'D'}, {u"DatumSpl", 'D'}, {u"Datum", 'D'},    {u"Doklad", 'A', 30},
                          {u"Text", 'A', 20},  {u"Druh", 'A', 5},  {u"Firma", 'A', 5}, {u"Vykon", 'A', 5},
                          {u"Celkem", 'R'},    {u"DatumDPH", 'D'}, {u"BezDaneZ", 'R'}, {u"DphZ", 'R'},
                          {u"BezDaneS", 'R'},  {u"DphS", 'R'},     {u"BezDane0", 'R'}};
const TLayout kDenik = {{u"Datum", 'D'},    {u"Doklad", 'A', 30}, {u"Text", 'A', 20}, {u"Druh", 'A', 5},
                        {u"Firma", 'A', 5}, {u"Vykon", 'A', 5},   {u"Plat", 'A', 1},  {u"Celkem", 'R'},
                        {u"DatumDPH", 'D'}, {u"BezDaneZ", 'R'},   {u"DphZ", 'R'},     {u"BezDaneS", 'R'},
                        {u"DphS", 'R'},     {u"BezDane0", 'R'}};
const TLayout kUzav = {{u"Datum", 'D'}, {u"Text", 'A', 20}, {u"Typ", 'A', 1}, {u"Castka", 'R'}};
const TLayout kStockFile = {{u"Cislo", 'A', 10}, {u"Nazev", 'A', 30}, {u"Klasifikace", 'A', 5}, {u"NakCena", 'R'},
                            {u"ProdCena", 'R'},  {u"MinMnoz", 'R'},   {u"Jednotka", 'A', 3},    {u"Mnozstvi", 'R'},
                            {u"JednCena", 'R'},  {u"SazbaDPH", 'R'},  {u"KodDPH", 'A', 1}};

// One item of an old price list with stock: where it lies, its number,
// quantity and unit price (the old file's stock price).
struct TOldStock {
    QString sklad, polozka;
    double mnozstvi, cena;
};

// The data phase of the company's maintenance item over the test's
// modules, its errors collected by step.
class TMaintenanceItem : public admin::TUdrzbaFirmaItem {
public:
    TMaintenanceItem(int firmaId, const QString& dir) : TUdrzbaFirmaItem(firmaId, u"Firma"_s, dir, dir)
    {
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList&, const QStringList& errors, const QStringList& critical,
                           std::int64_t) {
            for (const QString& line : errors + critical)
                Errors << m_caption + u": "_s + line;
        };
        OnMessage = [this](TUdrzbaItem&, const QString&, const QString& text) { Errors << text; };
    }
    void RunData() { RunDataSteps(); }
    QStringList Errors;

private:
    QString m_caption;
};

class ConversionThenMaintenance : public TOldCompanyTest, public TConversionHost {
protected:
    // The warehouse's tables, and the payroll's parameters that the
    // company settings step writes.
    QString MoreSharedTablesKey() const override { return u"CSM"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        TOldCompanyTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesS(shared, {}, &failures)) << Str(Joined(failures));
        ASSERT_TRUE(tables::MakeTablesM(shared));
    }
    void SetUp() override
    {
        TOldCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir(m_old.path()).mkpath(u"FIRMA/S00001"_s);
        InstallLedgerConversion();
        InstallDocumentsConversion();
        SetConvertedCompanyRecord(m_firma.get());
        SetFirma({u"Mena"_s, u"UcetPocatecniRozvazny"_s, u"DruhPS"_s}, {u"CZK"_s, u"701000"_s, u"PMO"_s});

        // The user converting may change every agenda of the invoicing and
        // the warehouse, in the test's company as in any other.
        for (const int firma :
             {data::FirmaAll, data::CurrentFirma() ? data::CurrentFirma()->FirmaId() : data::FirmaAll}) {
            for (const invoicing::TSInvoicingAgenda& agenda : invoicing::InvoicingAgendas())
                data::CurrentUser->SetRight(firma, agenda.Def.Entity, true, data::RightFull);
            for (const warehouse::TSAgenda& agenda : warehouse::WarehouseAgendas())
                for (const int entity : {agenda.Def.Entity, agenda.DataEntity})
                    data::CurrentUser->SetRight(firma, entity, true, data::RightFull);
        }
        m_sklad = std::make_unique<invoicing::TdmS>(*m_ledger);
        QString error;
        ASSERT_TRUE(m_sklad->OpenData(m_local.get(), m_shared.get(), false, error)) << Str(error);
    }
    void TearDown() override
    {
        m_sklad.reset();
        SetConvertedCompanyRecord(nullptr);
        TOldCompanyTest::TearDown();
    }

    // --- the host: the test's company, its modules and its maintenance -------------------
    int CreateCompany(const QString&, const QString&, QString&) override { return m_firma->ID(); }
    bool OpenCompany(int, QString&) override { return true; }
    QString CompanyFolder() override { return m_old.filePath(u"FIRMA"_s); }
    db::Database* SharedDatabase() override { return m_shared.get(); }
    data::TdmAbs* Module(const QString& folder) override
    {
        if (folder == u"LDATA"_s)
            return m_ledger.get();
        if (folder == u"CDATA"_s)
            return m_documents.get();
        if (folder == u"SDATA"_s)
            return m_sklad.get();
        return nullptr;
    }
    void CloseCompany() override {}
    bool DeleteCompany(int, QString& message) override
    {
        message = u"Firmu test nemaže."_s;
        return false;
    }
    // The re-posting maintenance of the ledger, documents and warehouse
    // modules, as the wizard runs it after the commit.
    QStringList RunMaintenance() override
    {
        // The stock as the conversion committed it.
        m_convertedStock = StockPerItem();
        m_convertedMovements = MovementsPerItem();
        m_convertedReceipts = OpeningReceiptLines();
        admin::TUdrzbaEnvironment& env = admin::UdrzbaEnvironment();
        const auto savedModules = env.CompanyModules;
        env.CompanyModules = [this] {
            return std::vector<std::pair<char, data::TdmAbs*>>{
                {'L', m_lsys.get()}, {'L', m_ledger.get()}, {'C', m_documents.get()}, {'S', m_sklad.get()}};
        };
        TMaintenanceItem item(m_firma->ID(), m_old.filePath(u"FIRMA"_s));
        item.Options.Repost = true;
        item.Options.ModuleL = item.Options.ModuleC = item.Options.ModuleS = true;
        item.RunData();
        env.CompanyModules = savedModules;
        m_maintenanceErrors = item.Errors;
        m_maintained = true;
        return {};
    }

    // --- the old files ------------------------------------------------------------------------
    // The DOS edition's price list of warehouse 00001 with its items.
    void WriteDosPriceList(const std::vector<TOldStock>& items)
    {
        m_program.DeclareDosPriceList();
        QList<QByteArray> records;
        for (const TOldStock& item : items)
            records << data::test::DosPriceListItem(item.polozka.toLatin1(), (u"Zbozi "_s + item.polozka).toLatin1(),
                                                    "22", item.mnozstvi, item.cena);
        ASSERT_TRUE(WriteFile(m_old.filePath(u"FIRMA/S00001/SCENIK.000"_s), FandFile(records)));
        Catalog(TConversionSource::PelornDos, u"SCENIK"_s, u"SCENIK.000"_s);
    }

    // The company converted through the frame with the ledger, documents
    // and warehouse modules, then maintained; false when it failed.
    bool ConvertAndMaintain(TConversionSource source)
    {
        const bool dos = source == TConversionSource::PelornDos;
        TConversionRun run;
        run.Source = source;
        run.Root = m_old.path() + u'/';
        run.CatalogDir = m_old.path() + u'/';
        run.CompanyDir = run.DataDir = m_old.filePath(u"FIRMA"_s);
        run.Version = dos ? 13 : 2007;
        run.Key = u"FIRMA1"_s;
        TCompanyConversion company;
        company.OldKey = u"FIRMA1"_s;
        company.Oznaceni = u"NOVA"_s;
        company.Nazev = u"Nová firma"_s;
        company.ModuleSet = kModuleL | kModuleC | kModuleS;
        // A question of a step (a retry) is refused: nothing waits on it.
        m_boxes.answers.assign(8, IDCANCEL);
        const TCompanyConversionResult result = ConvertCompany(*this, run, company, m_protocol);
        return result.Converted;
    }

    // --- the independent checks ---------------------------------------------------------------
    QString T(const QString& table) { return db::quoteIdentifier(m_shared->requireTable(table)); }
    QStringList Query(const QString& sql)
    {
        db::Statement st = m_shared->prepare(SqlBuilder().raw(sql));
        QStringList rows;
        while (st.next()) {
            QStringList values;
            for (int i = 0; i < st.columnCount(); ++i)
                values << (st.isNull(i) ? u"-"_s : st.value(i).toString().trimmed());
            rows << values.join(u'|');
        }
        rows.sort();
        return rows;
    }

    // Documents marked posted without a journal line of their own (a bank
    // statement's item by its key); each as "table|series|number".
    QStringList PostedWithoutLines()
    {
        QStringList missing;
        for (const auto& [table, items] : {std::pair{u"CPokl.DB"_s, false}, std::pair{u"CBankap.DB"_s, true},
                                           std::pair{u"CIntdokl.DB"_s, false}, std::pair{u"Cpz.DB"_s, false}}) {
            const QString rada = table == u"Cpz.DB"_s ? u"DoklSRada"_s : u"DoklRada"_s;
            const QString cislo = table == u"Cpz.DB"_s ? u"DoklSCislo"_s : u"DoklCislo"_s;
            for (const QString& row :
                 Query(u"select d.%1, d.%2 from %3 d where d.\"Uctovano\" = 'A' and not exists (select 1 from %4 j "
                       "where j.\"DoklRada\" = d.%1 and j.\"DoklCislo\" = d.%2 and j.\"Klic\" = %5)"_s.arg(
                           db::quoteIdentifier(rada), db::quoteIdentifier(cislo), T(table), T(u"CDENIK.DB"_s),
                           items ? u"d.\"Klic\""_s : u"0"_s)))
                missing << table + u'|' + row;
        }
        return missing;
    }
    // Documents marked posted, per table, as "table: count".
    QStringList PostedCounts()
    {
        QStringList counts;
        for (const QString& table : {u"CPokl.DB"_s, u"CBankap.DB"_s, u"CIntdokl.DB"_s, u"Cpz.DB"_s})
            counts << table + u": "_s +
                          Query(u"select count(*) from %1 where \"Uctovano\" = 'A'"_s.arg(T(table))).value(0);
        return counts;
    }
    // Price-list items whose quantity is not the sum of their movements.
    QStringList StockOffItsMovements()
    {
        return Query(
            u"select c.\"Sklad\", c.\"PolozkaSkladu\", c.\"Mnozstvi\", coalesce((select sum(p.\"AditMnozstvi\") "
            "from %2 p where p.\"Sklad\" = c.\"Sklad\" and p.\"PolozkaSkladu\" = c.\"PolozkaSkladu\"), 0) from %1 c "
            "where abs(c.\"Mnozstvi\" - coalesce((select sum(p.\"AditMnozstvi\") from %2 p where p.\"Sklad\" = "
            "c.\"Sklad\" and p.\"PolozkaSkladu\" = c.\"PolozkaSkladu\"), 0)) > 0.0005"_s.arg(T(u"SCENIK.DB"_s),
                                                                                             T(u"SPOHYBY.DB"_s)));
    }
    // The opening receipts' lines: "warehouse|item|quantity|value", the
    // value rounded to hundredths.
    QStringList OpeningReceiptLines()
    {
        return Query(
            u"select \"Sklad\", \"PolozkaSkladu\", \"Mnozstvi\", round(\"Mnozstvi\" * \"JednCena\" * 100) "
            "from %1"_s.arg(T(u"SKLOPERP.DB"_s)));
    }
    // Every item of the price lists: "warehouse|item|quantity|value", the
    // value (the quantity at the stock price) in hundredths.
    QStringList StockPerItem()
    {
        return Query(
            u"select \"Sklad\", \"PolozkaSkladu\", \"Mnozstvi\", round(\"Mnozstvi\" * \"SkladovaCena\" * 100) "
            "from %1"_s.arg(T(u"SCENIK.DB"_s)));
    }
    // The stock movements summed per item and warehouse:
    // "warehouse|item|quantity|value", the value in hundredths.
    QStringList MovementsPerItem()
    {
        return Query(
            u"select \"Sklad\", \"PolozkaSkladu\", sum(\"AditMnozstvi\"), round(sum(\"Celkem\") * 100) from %1 "
            "group by \"Sklad\", \"PolozkaSkladu\""_s.arg(T(u"SPOHYBY.DB"_s)));
    }
    // What the old price lists give: every item with its quantity and value
    // (All), or only those with stock.
    static QStringList Expected(const std::vector<TOldStock>& items, bool all)
    {
        QStringList rows;
        for (const TOldStock& i : items)
            if (all || i.mnozstvi > 0)
                rows << u"%1|%2|%3|%4"_s.arg(i.sklad, i.polozka, QString::number(i.mnozstvi),
                                             QString::number(std::round(i.mnozstvi * i.cena * 100)));
        rows.sort();
        return rows;
    }
    // Series whose next number does not lie above a number the company's
    // documents of that series use: "series next < number (table)". A
    // number counts by its digits (the other product's "/0023" is 23, a
    // duplicate's "0023-a" too).
    QStringList SeriesBelowTheirNumbers()
    {
        static const QRegularExpression digits(u"\\d+"_s);
        const auto number = [](const QString& text) {
            const QRegularExpressionMatch m = digits.match(text);
            return m.hasMatch() ? m.captured().toLongLong() : -1LL;
        };
        std::map<QString, qlonglong> next;
        for (const QString& row : Query(u"select \"Rada\", \"PristiCislo\" from %1"_s.arg(T(u"Ldoklady.DB"_s))))
            next[row.section(u'|', 0, 0)] = number(row.section(u'|', 1, 1));
        QStringList below;
        for (const auto& [table, rada, cislo] : {std::tuple{u"CPokl.DB"_s, u"DoklRada"_s, u"DoklCislo"_s},
                                                 std::tuple{u"CBanka.DB"_s, u"DoklRada"_s, u"DoklCislo"_s},
                                                 std::tuple{u"CIntdokl.DB"_s, u"DoklRada"_s, u"DoklCislo"_s},
                                                 std::tuple{u"Cpz.DB"_s, u"DoklSRada"_s, u"DoklSCislo"_s},
                                                 std::tuple{u"CUzavop.DB"_s, u"DoklRada"_s, u"DoklCislo"_s},
                                                 std::tuple{u"SKLOPERH.DB"_s, u"DoklSRada"_s, u"DoklSCislo"_s}})
            for (const QString& row : Query(
                     u"select %1, %2 from %3"_s.arg(db::quoteIdentifier(rada), db::quoteIdentifier(cislo), T(table)))) {
                const QString series = row.section(u'|', 0, 0);
                const auto found = next.find(series);
                const qlonglong used = number(row.section(u'|', 1, 1));
                if (found == next.end() || found->second <= used)
                    below << u"%1 %2 < %3 (%4)"_s.arg(series)
                                 .arg(found == next.end() ? u"?"_s : QString::number(found->second))
                                 .arg(row.section(u'|', 1, 1), table);
            }
        return below;
    }
    // Key generators whose next value does not lie above the keys of their
    // table: "generator next <= highest key".
    QStringList GeneratorsBelowTheirKeys()
    {
        QStringList below;
        db::Database& keys = *m_lsys->taKlice.Database();
        db::Statement st = keys.prepare(
            SqlBuilder().raw(u"select \"Nazev\", \"DalsiHodnota\" from "_s).ident(keys.requireTable(u"LKLICE.DB"_s)));
        std::vector<std::pair<QString, qlonglong>> generators;
        while (st.next())
            generators.emplace_back(st.text(0), st.integer(1));
        for (const auto& [name, value] : generators) {
            db::Database* owner = m_shared->tableExists(name)  ? m_shared.get()
                                  : m_local->tableExists(name) ? m_local.get()
                                                               : nullptr;
            if (!owner)
                continue;
            const QVariant max = owner->maxValue(owner->requireTable(name), u"Klic"_s);
            if (!max.isNull() && value <= max.toLongLong())
                below << u"%1 %2 <= %3"_s.arg(name).arg(value).arg(max.toLongLong());
        }
        return below;
    }
    // The four conditions after the maintenance, each failure with its rows;
    // the stock of every item and warehouse is checked as the conversion
    // committed it (its price lists, opening receipts and their movements)
    // and again after the maintenance's recount.
    void ExpectBooksAgree(const std::vector<TOldStock>& stock)
    {
        ASSERT_TRUE(m_maintained);
        EXPECT_TRUE(m_maintenanceErrors.isEmpty()) << Str(Joined(m_maintenanceErrors));
        EXPECT_EQ(Str(Joined(PostedWithoutLines())), "");
        const std::string items = Str(Joined(Expected(stock, true))), held = Str(Joined(Expected(stock, false)));
        EXPECT_EQ(Str(Joined(m_convertedStock)), items);
        EXPECT_EQ(Str(Joined(m_convertedReceipts)), held);
        EXPECT_EQ(Str(Joined(m_convertedMovements)), held);
        EXPECT_EQ(Str(Joined(StockOffItsMovements())), "");
        EXPECT_EQ(Str(Joined(StockPerItem())), items);
        EXPECT_EQ(Str(Joined(MovementsPerItem())), held);
        EXPECT_EQ(Str(Joined(OpeningReceiptLines())), held);
        EXPECT_EQ(Str(Joined(SeriesBelowTheirNumbers())), "");
        EXPECT_EQ(Str(Joined(GeneratorsBelowTheirKeys())), "");
    }

    std::unique_ptr<invoicing::TdmS> m_sklad;
    QStringList m_protocol;
    QStringList m_maintenanceErrors;
    QStringList m_convertedStock, m_convertedMovements, m_convertedReceipts;
    bool m_maintained = false;
};

// One money-journal record of the DOS edition: designation, paid document,
// kind, accounts, amount and the old pair.
QVariantList DosMoney(const QString& doklad1, const QString& doklad2, const QString& druh, const QString& ucetMD,
                      const QString& ucetD, double celkem, double poradi)
{
    return {QDate(2008, 5, 6),
            doklad1,
            doklad2,
            u"PZ1"_s,
            u""_s,
            doklad1 + u" text"_s,
            druh,
            QString(),
            u"S1"_s,
            u"V1"_s,
            u"Z1"_s,
            u"Pozn"_s,
            ucetMD,
            ucetD,
            celkem,
            QDate(),
            0,
            0,
            u"ADM"_s,
            QDate(2008, 5, 7),
            celkem,
            0,
            u""_s,
            0,
            0,
            0,
            1,
            u"CZK"_s,
            1,
            poradi,
            0};
}
QVariantList DosAllocation(double poradi, const QString& ucetMD, const QString& ucetD, double castka)
{
    return {u"S1"_s, u"V1"_s, u"Z1"_s, u"Rozuctovani"_s, ucetMD, ucetD, castka, 1, poradi};
}

// The DOS edition: the company's settings, its chart with opening balances
// (internal documents "ps"), its series with a cash opening state, an
// issued invoice, the money journal paying it (cash, a bank statement of
// two items, an internal document) with its allocations, and the
// warehouse's movement types, warehouse and price list with stock.
TEST_P(ConversionThenMaintenance, DosEdition)
{
    constexpr auto dos = TConversionSource::PelornDos;
    m_source = dos;
    WriteOld(u"GSHRPAR"_s, kGshrpar,
             {{u"MOJE"_s, u"S"_s, true, false, true, u"CZK"_s, true, true, u"v"_s, u"k"_s, QDate(2008, 1, 1),
               u"701000"_s, u"702000"_s}});
    WriteOld(u"GROZVRH"_s, kGrozvrh,
             {{u"211000"_s, u"Pokladna"_s, u"A"_s, 1000, 0, false, false, 0},
              {u"221000"_s, u"Banka"_s, u"A"_s, 5000, 0, false, false, 0},
              {u"311000"_s, u"Odberatele"_s, u"A"_s, 0, 0, true, false, 0},
              {u"321000"_s, u"Dodavatele"_s, u"P"_s, 0, 300, true, false, 0},
              {u"131000"_s, u"Zbozi na sklade"_s, u"A"_s, 0, 0, false, false, 0},
              {u"343100"_s, u"DPH"_s, u"P"_s, 0, 0, false, false, 0},
              {u"501000"_s, u"Spotreba"_s, u"N"_s, 0, 0, false, true, 0},
              {u"504000"_s, u"Prodane zbozi"_s, u"N"_s, 0, 0, false, true, 0},
              {u"604000"_s, u"Trzby"_s, u"V"_s, 0, 0, false, true, 0},
              {u"701000"_s, u"Pocatecni ucet"_s, u"Z"_s, 0, 0, false, false, 0},
              {u"702000"_s, u"Konecny ucet"_s, u"Z"_s, 0, 0, false, false, 0}});
    const auto series = [](const QString& dokl, const QString& nazev, double cislo, const QString& ucet,
                           const QString& pz, double ps) {
        return QVariantList{dokl, nazev, cislo, ucet, false, pz, false, false, false, QString(), ps};
    };
    WriteOld(u"GDOKLADY"_s, kGdoklady,
             {series(u"PP"_s, u"Pokladna"_s, 4, u"211000"_s, {}, 1000),
              series(u"BV"_s, u"Banka"_s, 2, u"221000"_s, {}, 0), series(u"ID"_s, u"Interni"_s, 2, u"395000"_s, {}, 0),
              series(u"FV"_s, u"Vydane faktury"_s, 16, u"311000"_s, u"P"_s, 0)});
    WriteOld(u"UPOHZAV"_s, kUpohzav,
             {{u"FV15"_s,
               u"PZ1"_s,
               u"12345"_s,
               QDate(2008, 4, 1),
               QDate(2008, 4, 1),
               QDate(2008, 4, 15),
               QString(),
               u"PR"_s,
               u"S1"_s,
               u"V1"_s,
               u"Z1"_s,
               u"Pozn"_s,
               u"Prodej"_s,
               u"P"_s,
               QString(),
               QString(),
               1,
               u"CZK"_s,
               0,
               0,
               210,
               0,
               1000,
               0,
               0,
               u"U"_s,
               1210,
               1210}});
    WriteOld(u"UPOHZAV"_s, kUpohzav, {}, u"UPOHZAVA.000"_s);
    WriteOld(u"UDENIK"_s, kUdenik,
             {DosMoney(u"PP0001"_s, u"FV15"_s, u"PR"_s, u"211000"_s, u"311000"_s, 1210, 1),
              DosMoney(u"BV0001"_s, QString(), u"PR"_s, u"221000"_s, u"604000"_s, 500, 2),
              DosMoney(u"BV0001"_s, QString(), u"PR"_s, u"501000"_s, u"221000"_s, 200, 3),
              DosMoney(u"ID0001"_s, QString(), u"PR"_s, u"501000"_s, u"321000"_s, 300, 4)});
    WriteOld(u"UDENIK1"_s, kUdenik1,
             {DosAllocation(1, u"211000"_s, u"311000"_s, 1210), DosAllocation(2, u"221000"_s, u"604000"_s, 500),
              DosAllocation(3, u"501000"_s, u"221000"_s, 200), DosAllocation(4, u"501000"_s, u"321000"_s, 300)});
    WriteOld(u"SCISPOH"_s, kScispoh,
             {{u"PRIJ"_s, u"Prijem"_s, true, false, u"131000"_s, u"321000"_s, false},
              {u"VYD"_s, u"Vydej"_s, false, false, u"504000"_s, u"131000"_s, false}});
    WriteOld(u"SCISSKL"_s, kScissk, {{u"00001"_s, u"Hlavni"_s}});
    const std::vector<TOldStock> stock = {
        {u"00001"_s, u"A1"_s, 3, 12.5}, {u"00001"_s, u"B2"_s, 0, 9}, {u"00001"_s, u"C3"_s, 4, 7.25}};
    WriteDosPriceList(stock);

    ASSERT_TRUE(ConvertAndMaintain(dos)) << Str(Joined(m_protocol));
    // The conversion took over what the books are checked on.
    EXPECT_EQ(Str(Joined(PostedCounts())),
              Str(Joined({u"CPokl.DB: 2"_s, u"CBankap.DB: 2"_s, u"CIntdokl.DB: 3"_s, u"Cpz.DB: 0"_s})))
        << Str(Joined(m_protocol));
    ExpectBooksAgree(stock);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << Str(Joined(m_boxes.texts));
}

// One payment of the other product's money journal, of 1210 (1000 and 210
// of VAT) on 10 March 2008.
QVariantList VormPayment(const QString& doklad, const QString& text, const QString& plat, const QString& druh)
{
    return {QDate(2008, 3, 10), doklad, text, druh, u"00000"_s, u"V1"_s, plat, 1210,
            QDate(2008, 3, 10), 1000,   210,  0,    0,          0};
}
QVariantList VormReceivable(const QString& doklad, const QString& text, const QString& druh)
{
    return {QDate(2008, 3, 1),
            QDate(2008, 3, 15),
            QDate(2008, 3, 1),
            doklad,
            text,
            druh,
            u"00000"_s,
            u"V1"_s,
            1210,
            QDate(2008, 3, 1),
            1000,
            210,
            0,
            0,
            0};
}
QVariantList VormStock(const QString& cislo, double mnozstvi, double cena)
{
    return {cislo, u"Zbozi "_s + cislo, u"K1"_s, 5, 9, 1, u"ks"_s, mnozstvi, cena, 21, u"Z"_s};
}

// An opening receipt that cannot be written whole (here the user may not
// write stock documents) fails the company: nothing of it stays, neither the
// price list nor a part of the receipt, and the maintenance does not run.
TEST_P(ConversionThenMaintenance, OpeningReceiptThatCannotBeWrittenFailsTheCompany)
{
    m_source = TConversionSource::PelornDos;
    WriteOld(u"SCISPOH"_s, kScispoh, {{u"PRIJ"_s, u"Prijem"_s, true, false, u"131000"_s, u"321000"_s, false}});
    WriteOld(u"SCISSKL"_s, kScissk, {{u"00001"_s, u"Hlavni"_s}});
    WriteDosPriceList({{u"00001"_s, u"A1"_s, 3, 12.5}, {u"00001"_s, u"C3"_s, 4, 7.25}});
    for (const int firma : {data::FirmaAll, data::CurrentFirma() ? data::CurrentFirma()->FirmaId() : data::FirmaAll})
        for (const int right : {data::RightFull, data::RightEditAll, data::RightEditOwn, data::RightAppend})
            data::CurrentUser->SetRight(firma, data::EntitySkladoveOperace, false, right);

    ASSERT_FALSE(ConvertAndMaintain(TConversionSource::PelornDos)) << Str(Joined(m_protocol));
    EXPECT_EQ(m_protocol.filter(u"Počáteční stav skladu nelze vytvořit: "_s).size(), 1) << Str(Joined(m_protocol));
    EXPECT_FALSE(m_maintained);
    for (const QString& table : {u"SCENIK.DB"_s, u"SKLOPERH.DB"_s, u"SKLOPERP.DB"_s, u"SPOHYBY.DB"_s})
        EXPECT_EQ(Str(Joined(Query(u"select count(*) from %1"_s.arg(T(table))))), "0") << Str(table);
}

// The other product: its series, receivables (one numbered in "opz"), the
// money journal (cash, a bank statement, an internal document), closing
// operations, and goods and material with stock.
TEST_P(ConversionThenMaintenance, OtherProduct)
{
    constexpr auto vorm = TConversionSource::Vorm;
    m_source = vorm;
    m_ledger->SetFirmaKind(u"F"_s);
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"Sloupec"_s}, {u"NA"_s, u"V"_s, u"12"_s});
    WriteOld(u"CISDOKL"_s, kCisdokl,
             {{u"P1"_s, u"Pokladna"_s, 3, u"C"_s},
              {u"B1"_s, u"Banka"_s, 2, u"B"_s},
              {u"ID"_s, u"Interni"_s, 2, u"I"_s},
              {u"F"_s, u"Faktury"_s, 13, u"O"_s}});
    WriteOld(u"POHLZAV"_s, kPohlzav,
             {VormReceivable(u"F/12"_s, u"Prodej"_s, u"PR"_s), VormReceivable(u"1234"_s, u"Nakup"_s, u"NA"_s)});
    WriteOld(
        u"DENIK"_s, kDenik,
        {VormPayment(u"P1/0001"_s, u"Trzba"_s, u"C"_s, u"PR"_s),
         VormPayment(u"P1/0002,F/12"_s, u"Uhrada"_s, u"C"_s, u"PR"_s),
         VormPayment(u"B1/0001"_s, u"Nakup"_s, u"B"_s, u"NA"_s), VormPayment(u"B1/0001"_s, u"Urok"_s, u"B"_s, u"PR"_s),
         VormPayment(u"ID/0001"_s, u"Interni"_s, u"X"_s, u"NA"_s)});
    WriteOld(u"UZAV"_s, kUzav,
             {{QDate(2008, 12, 31), u"Odpisy"_s, u"H"_s, 5000}, {QDate(2008, 12, 31), u"Prijem"_s, u"P"_s, 100}});
    WriteOld(u"ZBOZI"_s, kStockFile, {VormStock(u"000123"_s, 4, 7.5), VormStock(u"0042"_s, 0, 3)});
    WriteOld(u"MATERIAL"_s, kStockFile, {VormStock(u"7"_s, 2, 10)});
    WriteOld(u"VYROBKY"_s, kStockFile, {});

    ASSERT_TRUE(ConvertAndMaintain(vorm)) << Str(Joined(m_protocol));
    EXPECT_EQ(Str(Joined(PostedCounts())),
              Str(Joined({u"CPokl.DB: 2"_s, u"CBankap.DB: 2"_s, u"CIntdokl.DB: 1"_s, u"Cpz.DB: 0"_s})))
        << Str(Joined(m_protocol));
    // The goods' numbers lose their leading zeros; the material lies in
    // its own warehouse.
    ExpectBooksAgree({{u"00001"_s, u"123"_s, 4, 7.5}, {u"00001"_s, u"42"_s, 0, 3}, {u"00002"_s, u"7"_s, 2, 10}});
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << Str(Joined(m_boxes.texts));
}

PELORN_DATA_BOTH_ENGINES(ConversionThenMaintenance);

}  // namespace
}  // namespace pelorn::exchange::conversion::test
