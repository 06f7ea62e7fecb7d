// The warehouse's part of the conversion of older data: the default
// registers, the stock files of the other older product and the registers
// and price lists of the older version, read from files the tests write
// byte by byte from the documented layouts.
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/OlderProgramData.h"

#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/DataTestSupport.h"
#include "data/tables/MakeTables.h"
#include "foundation/fand/FandTestFiles.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Transaction.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "warehouse/fand/QSFandRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace pelorn::warehouse::test {
namespace {

using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

// Texts of the old files (plain letters, so that no code page matters).
QByteArray OldText(const QString& text, int width) { return Text(text.toLatin1(), width); }

class WarehouseConversion : public OlderDataTest {
protected:
    void SetUp() override
    {
        OlderDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::test::TOlderProgramData::TOptions options;
        options.registers = false;
        ASSERT_TRUE(m_program.Open(m_old.path(), &m_boxes, options));
        m_general = m_program.General();
        QDir().mkpath(data::CurrentWorkDir());
        data::SetWorkLogFile(u"LogImport.txt"_s);
        QFile::remove(data::WorkLogFileName());

        // The other product's stock files (2005 to 2007): delete flag, then
        // number, name, group, prices, minimum, unit, quantity, unit price,
        // VAT rate and VAT code.
        for (const QString& table : {u"ZBOZI"_s, u"MATERIAL"_s, u"VYROBKY"_s}) {
            Table(u"Vorm2005"_s, table);
            Field(u"Vorm2005"_s, table, 1, u"A"_s, u"Cislo"_s, 10);
            Field(u"Vorm2005"_s, table, 11, u"A"_s, u"Nazev"_s, 30);
            Field(u"Vorm2005"_s, table, 41, u"A"_s, u"Klasifikace"_s, 5);
            Field(u"Vorm2005"_s, table, 46, u"R"_s, u"NakCena"_s, 0);
            Field(u"Vorm2005"_s, table, 52, u"R"_s, u"ProdCena"_s, 0);
            Field(u"Vorm2005"_s, table, 58, u"R"_s, u"MinMnoz"_s, 0);
            Field(u"Vorm2005"_s, table, 64, u"A"_s, u"Jednotka"_s, 3);
            Field(u"Vorm2005"_s, table, 67, u"R"_s, u"Mnozstvi"_s, 0);
            Field(u"Vorm2005"_s, table, 73, u"R"_s, u"JednCena"_s, 0);
            Field(u"Vorm2005"_s, table, 79, u"R"_s, u"SazbaDPH"_s, 0);
            Field(u"Vorm2005"_s, table, 85, u"A"_s, u"KodDPH"_s, 1);
        }
        // The older version's registers and price list (read as version 13).
        Table(u"Pelorn13"_s, u"SCISPOH"_s);
        Field(u"Pelorn13"_s, u"SCISPOH"_s, 1, u"A"_s, u"Pohyb"_s, 5);
        Field(u"Pelorn13"_s, u"SCISPOH"_s, 6, u"A"_s, u"Název"_s, 30);
        Field(u"Pelorn13"_s, u"SCISPOH"_s, 36, u"B"_s, u"Příjem"_s, 0);
        Field(u"Pelorn13"_s, u"SCISPOH"_s, 37, u"B"_s, u"Převod"_s, 0);
        Field(u"Pelorn13"_s, u"SCISPOH"_s, 38, u"A"_s, u"ÚčetMD"_s, 6);
        Field(u"Pelorn13"_s, u"SCISPOH"_s, 44, u"A"_s, u"ÚčetD"_s, 6);
        Field(u"Pelorn13"_s, u"SCISPOH"_s, 50, u"B"_s, u"Poč_Stav"_s, 0);
        Table(u"Pelorn13"_s, u"SCISSKL"_s);
        Field(u"Pelorn13"_s, u"SCISSKL"_s, 1, u"A"_s, u"Sklad"_s, 5);
        Field(u"Pelorn13"_s, u"SCISSKL"_s, 6, u"A"_s, u"Název"_s, 30);
        m_program.DeclareDosPriceList();
    }
    void TearDown() override
    {
        data::ClearWorkLogFile();
        m_general = nullptr;
        m_program.Close();
        OlderDataTest::TearDown();
    }
    void Table(const QString& program, const QString& table) { m_program.DeclareTable(program, table); }
    void Field(const QString& program, const QString& table, int offset, const QString& typ, const QString& name,
               int size, int l1 = 0)
    {
        m_program.DeclareField(program, table, offset, typ, name, size, l1);
    }
    static QByteArray VormItem(const QString& cislo, const QString& nazev, double mnozstvi, double cena,
                               const char* kod)
    {
        return QByteArray(1, '\0') + OldText(cislo, 10) + OldText(nazev, 30) + Text("K1", 5) + Real48(5) + Real48(9) +
               Real48(1) + Text("ks", 3) + Real48(mnozstvi) + Real48(cena) + Real48(21) + Text(kod, 1);
    }
    static QByteArray DosItem(const QString& cislo, const char* sazba, double mnozstvi, double cena)
    {
        return data::test::DosPriceListItem(cislo.toLatin1(), (u"Sroub "_s + cislo).toLatin1(), sazba, mnozstvi, cena);
    }
    QStringList Log() const
    {
        QFile f(data::WorkLogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    // A value of the one parameter row.
    QVariant ParValue(const QString& field)
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(m_shared->requireTable(u"SPARAMSKL.DB"_s));
        return m_shared->scalar(q);
    }
    data::test::TOlderProgramData m_program;
    db::Database* m_general = nullptr;
    ScriptedBoxes m_boxes;
};

// The other product: a cancelled step count makes nothing; then the default
// registers, the goods and the material with their opening receipts, and
// the products' missing catalog entry reported.
TEST_P(WarehouseConversion, StockFilesOfTheOtherProduct)
{
    QDir(m_old.path()).mkpath(u"FIRMA1"_s);
    ASSERT_TRUE(WriteFile(Old(u"vorm2007.cat"_s),
                          FandFile({CatalogRecord("ZBOZI", 0x12, "C:\\VORM\\FIRMA1\\ZBOZI.DAT"),
                                    CatalogRecord("MATERIAL", 0x12, "C:\\VORM\\FIRMA1\\MATERIAL.DAT")})));
    ASSERT_TRUE(WriteFile(Old(u"FIRMA1/ZBOZI.DAT"_s), FandFile({VormItem(u"000123"_s, u"Sroub"_s, 4, 7.5, "Z"),
                                                                VormItem(u"0042"_s, u"Matice"_s, 0, 3, "S")})));
    ASSERT_TRUE(WriteFile(Old(u"FIRMA1/MATERIAL.DAT"_s), FandFile({VormItem(u"7"_s, u"Plech"_s, 2, 10, "X")})));
    data::TConversionRun run;
    run.Source = data::TConversionSource::Vorm;
    run.Root = m_old.path();
    run.Version = 2007;
    run.Key = u"FIRMA1"_s;

    const QStringList sklady = Rows(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s});
    const QStringList rady = Rows(u"LDOKLADY.DB"_s, {u"Rada"_s});
    run.TableProgress = [](int current, int total, const QString&) { return current != 0 || total != 3; };
    m_sklad->ImportVormData(run);
    EXPECT_EQ(J(Rows(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s})), J(sklady));
    EXPECT_EQ(J(Rows(u"LDOKLADY.DB"_s, {u"Rada"_s})), J(rady));

    QStringList steps;
    int announced = 0;
    run.TableProgress = [&](int current, int total, const QString& file) {
        if (current == 0)
            announced = total;
        else
            steps << QFileInfo(file).fileName();
        return true;
    };
    run.StartCompany();
    m_sklad->ImportVormData(run);
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(J(steps), J({u"ZBOZI.DAT"_s, u"MATERIAL.DAT"_s}));
    ASSERT_EQ(m_boxes.shown.size(), 1) << J(m_boxes.shown).toStdString();
    EXPECT_TRUE(m_boxes.shown[0].endsWith(u": Chyba při převodu dat z VYROBKY.\nChybí záznam o VYROBKY v katalogu."_s))
        << m_boxes.shown[0].toStdString();

    EXPECT_EQ(J(Rows(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s, u"PristiCislo"_s})),
              J({u"00001|Zboží|00001"_s, u"00002|Materiál|00001"_s, u"00003|Výrobky|00001"_s}));
    QStringList series;
    for (const QString& row :
         Rows(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s, u"Vydej"_s}))
        if (row.at(0).isLower())
            series << row;
    EXPECT_EQ(J(series), J({u"inv|Inventura|0001|SO|I|1"_s, u"prev|Skladový převod|0001|SO|S|1"_s,
                            u"probj|Přijatá objednávka|0001|O|O|0"_s, u"sprij|Příjemka na sklad|0001|SO|N|0"_s,
                            u"svyd|Výdejka ze skladu|0001|SO|R|0"_s, u"vyobj|Vystavená objednávka|0001|O|V|0"_s}));
    const QStringList types = Rows(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"Ucet"_s});
    for (const QString& type : {u"PSPMR|Počáteční stav po uzávěrce|701"_s, u"PRV|Převod výdej mezi sklady|131"_s,
                                u"INVMO|Inventura manko obalů|112"_s, u"PRIJ|Příjem|131000"_s})
        EXPECT_TRUE(types.contains(type)) << type.toStdString();
    EXPECT_EQ(types.size(), 6 + 13);
    const auto flag = [this](const QString& type, const QString& field) {
        return Value(u"STYPPOH.DB"_s, field, {u"TypPohybu"_s}, {type}).toBool();
    };
    EXPECT_TRUE(flag(u"PSPMR"_s, u"Prijem"_s) && flag(u"PSPMR"_s, u"PocStav"_s) && !flag(u"PSPMR"_s, u"Prevod"_s));
    EXPECT_TRUE(!flag(u"PRV"_s, u"Prijem"_s) && flag(u"PRV"_s, u"Prevod"_s));
    EXPECT_EQ(ParValue(u"SPTypPZ"_s).toString(), u"PRP"_s);
    EXPECT_EQ(ParValue(u"IVTypPN"_s).toString(), u"INVMZ"_s);
    EXPECT_EQ(ParValue(u"IPTypPL"_s).toString(), u"INVPV"_s);

    // The goods replaced the price list; the leading zeros are gone; no
    // stock gives no stock price; the VAT code sets the purchase rate.
    EXPECT_EQ(J(Rows(u"SCENIK.DB"_s,
                     {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"TypPolozky"_s, u"Mnozstvi"_s, u"SkladovaCena"_s,
                      u"ESazbaDPHn"_s, u"ESazbaDPHp"_s, u"PocetMistZ"_s, u"PocetMistMC"_s})),
              J({u"00001|123|Sroub|Z|4|7.5|19|21|-2|-1"_s, u"00001|42|Matice|Z|0|0|5|21|-2|-1"_s,
                 u"00002|7|Plech|M|2|10|21|0|-2|-1"_s}));
    // One receipt per file with stock in the first receipt series (the
    // company's "SP"), each with the lines of its own warehouse.
    EXPECT_EQ(J(Rows(u"SKLOPERH.DB"_s, {u"DokladS"_s, u"Text"_s, u"PocetPolozek"_s, u"CelkemVlastni"_s})),
              J({u"SP1|Počáteční stav zboží|1|30"_s, u"SP2|Počáteční stav materiálu|1|20"_s}));
    EXPECT_EQ(
        J(Rows(u"SKLOPERP.DB"_s, {u"DoklSCislo"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s, u"JednCena"_s})),
        J({u"1|00001|123|4|7.5"_s, u"2|00002|7|2|10"_s}));
    // The stock equals its movements, which did not move it twice.
    EXPECT_EQ(J(Rows(u"SPOHYBY.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"AditMnozstvi"_s})),
              J({u"00001|123|4"_s, u"00002|7|2"_s}));
}

// The older version: its movement types replace the register and the
// standard ones follow, its warehouses, the price list of every warehouse
// folder with one receipt (an item met twice taken once); a code that
// cannot name a folder is skipped; a
// second run over a catalog without the price list reports it, names the
// series that exist, and keeps the registers.
TEST_P(WarehouseConversion, RegistersAndPriceListsOfTheOlderVersion)
{
    QDir(m_old.path()).mkpath(u"DATAPRG"_s);
    QDir(m_old.path()).mkpath(u"FIRMA/S00001"_s);
    ASSERT_TRUE(WriteFile(Old(u"S.CAT"_s), FandFile({CatalogRecord("SCISPOH", 0x09, "C:\\UCTO\\DATAPRG\\SCISPOH.000"),
                                                     CatalogRecord("SCISSKL", 0x09, "C:\\UCTO\\DATAPRG\\SCISSKL.000"),
                                                     CatalogRecord("SCENIK", 0x09, "C:\\UCTO\\DATAPRG\\SCENIK.000")})));
    const auto typ = [](const char* code, const QString& nazev, bool prijem, bool pocStav) {
        return QByteArray(1, '\0') + Text(code, 5) + OldText(nazev, 30) + Bytes({prijem ? 1 : 0, 0}) + Text("131", 6) +
               Text("504", 6) + Bytes({pocStav ? 1 : 0});
    };
    ASSERT_TRUE(WriteFile(Old(u"DATAPRG/SCISPOH.000"_s),
                          FandFile({typ("PRIJ", u"Prijem"_s, true, false), typ("PRV", u"Vlastni"_s, false, true)})));
    ASSERT_TRUE(WriteFile(Old(u"DATAPRG/SCISSKL.000"_s),
                          FandFile({QByteArray(1, '\0') + Text("00001", 5) + OldText(u"Hlavni"_s, 30),
                                    QByteArray(1, '\0') + Text("../X", 5) + OldText(u"Jinam"_s, 30)})));
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/S00001/SCENIK.000"_s),
                          FandFile({DosItem(u"A1"_s, " 5", 3, 12.5), DosItem(u"B2"_s, "22", -2, 9),
                                    DosItem(u"C3"_s, "5", 1, 4), DosItem(u"A1"_s, "19", 7, 99)})));
    // A company without a price list; an item met twice is taken once.
    {
        SqlBuilder q;
        q.raw(u"delete from "_s).ident(m_shared->requireTable(u"SCENIK.DB"_s));
        m_shared->exec(q);
    }
    data::TConversionRun run;
    run.Root = m_old.path() + u'/';
    run.CompanyDir = Old(u"FIRMA"_s);
    run.DataDir = Old(u"FIRMA"_s);
    m_sklad->ImportPelorn5xData(run);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << J(m_boxes.shown).toStdString();

    EXPECT_EQ(J(Rows(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s})), J({u"../X|Jinam"_s, u"00001|Hlavni"_s}));
    const QStringList types = Rows(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"Ucet"_s});
    EXPECT_TRUE(types.contains(u"PRIJ|Prijem|131"_s)) << J(types).toStdString();
    EXPECT_TRUE(types.contains(u"PRV|Vlastni|504"_s)) << J(types).toStdString();
    EXPECT_TRUE(types.contains(u"PSPMR|Počáteční stav po uzávěrce|701"_s)) << J(types).toStdString();
    EXPECT_EQ(types.size(), 2 + 12) << J(types).toStdString();
    EXPECT_TRUE(Value(u"STYPPOH.DB"_s, u"PocStav"_s, {u"TypPohybu"_s}, {u"PRV"_s}).toBool());

    EXPECT_EQ(J(Rows(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s, u"SkladovaCena"_s, u"ESazbaDPHn"_s,
                                      u"ESazbaDPHp"_s, u"MC"_s, u"PocetMistZ"_s, u"PocetMistMC"_s, u"CarovyKod"_s,
                                      u"ObjednCislo"_s, u"ZarukaProdej"_s})),
              J({u"00001|A1|3|12.5|5|5|25|-1|-2|8590001|X-1|24"_s, u"00001|B2|0|0|19|19|25|-1|-2|8590001|X-1|24"_s,
                 u"00001|C3|1|4|0|0|25|-1|-2|8590001|X-1|24"_s}));
    // The first receipt series is the company's "SP"; the conversion's own
    // "sprij" comes after it.
    EXPECT_EQ(J(Rows(u"SKLOPERH.DB"_s, {u"DokladS"_s, u"Text"_s, u"PocetPolozek"_s})),
              J({u"SP1|Počáteční stav zboží|2"_s}));
    EXPECT_EQ(J(Rows(u"SPOHYBY.DB"_s, {u"PolozkaSkladu"_s, u"AditMnozstvi"_s})), J({u"A1|3"_s, u"C3|1"_s}));
    // The item met twice is counted and listed, not dropped in silence.
    const QStringList log = Log();
    const QStringList refused = log.filter(u"Položka A1 skladu 00001 nebyla přenesena: "_s);
    EXPECT_EQ(refused.size(), 1) << J(log).toStdString();
    const qsizetype counts = log.indexOf(u"přeneseno záznamů: 3"_s);
    ASSERT_GE(counts, 0) << J(log).toStdString();
    EXPECT_EQ(J(log.mid(counts, 3)), J({u"přeneseno záznamů: 3"_s, u"chyb: 1"_s, u"nepřeneseno: 1"_s}));

    // Again, over a catalog without the movement types and the price list.
    QTemporaryDir other;
    QDir(other.path()).mkpath(u"DATAPRG"_s);
    ASSERT_TRUE(WriteFile(other.filePath(u"S.CAT"_s),
                          FandFile({CatalogRecord("SCISSKL", 0x09, "C:\\UCTO\\DATAPRG\\SCISSKL.000")})));
    ASSERT_TRUE(QFile::copy(Old(u"DATAPRG/SCISSKL.000"_s), other.filePath(u"DATAPRG/SCISSKL.000"_s)));
    m_boxes.shown.clear();
    {
        data::TConversionRun elsewhere;
        elsewhere.Root = other.path() + u'/';
        elsewhere.DataDir = other.path();
        m_sklad->ImportPelorn5xData(elsewhere);
    }
    ASSERT_EQ(m_boxes.shown.size(), 6) << J(m_boxes.shown).toStdString();
    EXPECT_EQ(J(m_boxes.shown.mid(0, 4)),
              J({u"Import skladu: Vytvářený doklad sprij existuje v dokladových řadách."_s,
                 u"Import skladu: Vytvářený doklad svyd existuje v dokladových řadách."_s,
                 u"Import skladu: Vytvářený doklad probj existuje v dokladových řadách."_s,
                 u"Import skladu: Vytvářený doklad vyobj existuje v dokladových řadách."_s}));
    EXPECT_TRUE(m_boxes.shown[4].endsWith(u": Chyba při převodu dat z SCISPOH.\nChybí záznam o SCISPOH v katalogu."_s))
        << m_boxes.shown[4].toStdString();
    EXPECT_TRUE(m_boxes.shown[5].endsWith(u": Chyba při převodu dat z SCENIK.\nChybí záznam o SCENIK v katalogu."_s))
        << m_boxes.shown[5].toStdString();
    EXPECT_EQ(J(Rows(u"SSKLADY.DB"_s, {u"Sklad"_s})), J({u"../X"_s, u"00001"_s}));
    EXPECT_EQ(Rows(u"SCENIK.DB"_s, {u"PolozkaSkladu"_s}).size(), 3);
    EXPECT_EQ(Rows(u"STYPPOH.DB"_s, {u"TypPohybu"_s}).size(), 14);

    // While another station has the company open, no step's targets can be
    // held exclusively: each retry question is cancelled and the step
    // writes nothing.
    const auto snapshot = [&] {
        return QStringList{J(Rows(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s})),
                           J(Rows(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s})),
                           J(Rows(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s})),
                           J(Rows(u"SKLOPERH.DB"_s, {u"DokladS"_s})), J(Rows(u"SPOHYBY.DB"_s, {u"PolozkaSkladu"_s}))};
    };
    // Each step would write over these changes.
    for (const char* table : {"SSKLADY.DB", "STYPPOH.DB"})
        m_shared->exec(
            SqlBuilder::update(m_shared->requireTable(QString::fromLatin1(table)), {u"Nazev"_s}, {u"Jiny"_s}));
    {
        SqlBuilder q;
        q.raw(u"delete from "_s).ident(m_shared->requireTable(u"SCENIK.DB"_s));
        m_shared->exec(q);
    }
    const auto parameters = [&] { return J(Rows(u"SPARAMSKL.DB"_s, {u"SPTypPZ"_s, u"IVTypPN"_s})); };
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"SPARAMSKL.DB"_s), {u"SPTypPZ"_s}, {u"JINY"_s}));
    const QStringList before = snapshot() + QStringList{parameters(), J(Rows(u"LDOKLADY.DB"_s, {u"Rada"_s}))};
    {
        const std::unique_ptr<db::Database> station = OtherStation();
        m_boxes.shown.clear();
        m_boxes.answers.assign(10, IDCANCEL);
        // The entry ends at its first register, whose series table cannot
        // be held.
        EXPECT_THROW(m_sklad->ImportPelorn5xData(run), dataset::EAbort);
        EXPECT_EQ(m_boxes.shown.filter(u"Zkusit znovu ?"_s).size(), 1) << J(m_boxes.shown).toStdString();
        // Each default register alone ends the same way.
        for (const auto& create : std::vector<std::function<void()>>{
                 [&] { m_sklad->CreateDefaultSklPar(); }, [&] { m_sklad->CreateDefaultTypyPohybu(); },
                 [&] { m_sklad->CreateDefaultSklady(); }, [&] { m_sklad->CreateDefaultSklOperRady(); },
                 [&] { m_sklad->CreateDefaultInvPrevRady(); }})
            EXPECT_THROW(create(), dataset::EAbort);
        // The import steps refuse alone and write nothing.
        exchange::TPelorn5xCatalog catalog(m_old.path() + u'/', 13);
        catalog.SetActive(true);
        int errors = 0;
        for (const QString& name : {u"SCISPOH"_s, u"SCISSKL"_s, u"SCENIK"_s}) {
            SCOPED_TRACE(name.toStdString());
            const std::unique_ptr<exchange::TFandData> file = m_sklad->OpenFandFile(
                catalog, 13, QString(), m_old.path() + u'/', Old(u"FIRMA"_s), Old(u"FIRMA"_s), name);
            ASSERT_NE(file, nullptr);
            const bool done = name == u"SCISPOH"_s ? m_sklad->ImportPelornDosMovementTypes(*file, errors, {}, 1)
                              : name == u"SCISSKL"_s
                                  ? m_sklad->ImportPelornDosWarehouses(*file, errors, {}, 1)
                                  : m_sklad->ImportPelornDosPriceLists(*file, Old(u"FIRMA"_s), errors, {});
            EXPECT_FALSE(done);
        }
    }
    EXPECT_EQ(m_boxes.shown.filter(u"Zkusit znovu ?"_s).size(), 1 + 5 + 3) << J(m_boxes.shown).toStdString();
    EXPECT_EQ(J(snapshot() + QStringList{parameters(), J(Rows(u"LDOKLADY.DB"_s, {u"Rada"_s}))}), J(before));
    m_boxes.answers.clear();
}

// Inside a conversion's unit, which holds the company in exclusive use, the
// default registers hold their tables without a question; a company without
// warehouse parameters gets their row.
TEST_P(WarehouseConversion, DefaultRegistersInsideTheUnitOfAConversion)
{
    m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(u"SPARAMSKL.DB"_s)));
    {
        db::ExclusiveUse use(*m_shared, db::LockOwner{u"Správce"_s, u"ST-9"_s, 9});
        db::Transaction tx = m_shared->begin();
        m_sklad->CreateDefaultSklPar();
        m_sklad->CreateDefaultTypyPohybu();
        m_sklad->CreateDefaultSklady();
        tx.commit();
    }
    EXPECT_EQ(m_boxes.shown.filter(u"Zkusit znovu ?"_s).size(), 0) << J(m_boxes.shown).toStdString();
    EXPECT_EQ(J(Rows(u"SPARAMSKL.DB"_s, {u"SPTypPZ"_s, u"IVTypPN"_s})), J({u"PRP|INVMZ"_s}));
}

PELORN_DATA_BOTH_ENGINES(WarehouseConversion);

}  // namespace

// The layout key of each version index of the older sources.
TEST(WarehouseConversionLayouts, VersionIndexes)
{
    const std::pair<int, const char*> cases[] = {
        {4, ""},          {5, "Pelorn5"},   {13, "Pelorn13"}, {14, "Vorm98"},   {15, "Vorm99"},   {16, "Vorm2K"},
        {17, "Vorm2001"}, {20, "Vorm2004"}, {21, "Vorm2005"}, {22, "Vorm2005"}, {23, "Vorm2005"}, {24, ""},
    };
    for (const auto& [index, key] : cases)
        EXPECT_EQ(TdmSSklad::FandLayoutKey(index), QString::fromLatin1(key)) << index;
}

// The result line of a step and the rows' small rules.
TEST(WarehouseConversionLayouts, CountsAndValues)
{
    EXPECT_EQ(FormatTransferCounts(12, 0, 0), u"přeneseno záznamů: 12\r\n"_s);
    EXPECT_EQ(FormatTransferCounts(3, 1, 2), u"přeneseno záznamů: 3\r\nchyb: 1\r\nnepřeneseno: 2\r\n"_s);
    EXPECT_EQ(FormatTransferCounts(-1, 0, 2), u"nepřeneseno: 2\r\n"_s);
    EXPECT_EQ(FormatTransferCounts(0, 0, 0), u"přeneseno záznamů: 0\r\n"_s);
    EXPECT_EQ(FormatTransferCounts(-1, 2, 0), u"chyb: 2\r\n"_s);
    EXPECT_EQ(WithoutLeadingZeros(u"000123"_s), u"123"_s);
    EXPECT_EQ(WithoutLeadingZeros(u"000"_s), QString());
    for (const auto& [raw, rate] : {std::pair{u"22"_s, 19.0}, std::pair{u"19"_s, 19.0}, std::pair{u" 5"_s, 5.0},
                                    std::pair{u"5"_s, 0.0}, std::pair{u"9"_s, 0.0}})
        EXPECT_DOUBLE_EQ(DosSazbaDPH(raw), rate) << raw.toStdString();
    for (const auto& [code, safe] :
         {std::pair{u"00001"_s, true}, std::pair{u"../X"_s, false}, std::pair{u".a"_s, false},
          std::pair{u"a\\b"_s, false}, std::pair{QString(), false}})
        EXPECT_EQ(IsSafeFolderCode(code), safe) << code.toStdString();
}

}  // namespace pelorn::warehouse::test
