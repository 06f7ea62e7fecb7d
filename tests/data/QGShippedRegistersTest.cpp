#include "data/QGShippedRegisters.h"

#include "data/QGDescriptions.h"
#include "data/QGRegisters.h"

#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace pelorn;
using namespace pelorn::data;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Both program databases of a fresh installation, filled once for the suite
// with the registers the program carries.
class ShippedRegisters : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        s_local = std::make_unique<db::Database>(u"PelornGL"_s);
        s_local->setPath(db::storageFile(db::StoragePart::ProgramLocal, s_dir->path()));
        s_local->setOptions(options);
        s_local->open();
        s_shared = std::make_unique<db::Database>(u"PelornGS"_s);
        s_shared->setPath(db::storageFile(db::StoragePart::ProgramShared, s_dir->path()));
        s_shared->setOptions(options);
        s_shared->open();
        ASSERT_TRUE(tables::MakeTablesG1(*s_local));
        ASSERT_TRUE(tables::MakeTablesG2(*s_shared));
        s_loaded = LoadShippedRegisters(*s_local, *s_shared);
    }
    static void TearDownTestSuite()
    {
        s_shared.reset();
        s_local.reset();
        s_dir.reset();
    }
    void SetUp() override { SetGeneralDatabases(s_local.get(), s_shared.get()); }
    void TearDown() override { SetGeneralDatabases(nullptr, nullptr); }

    static db::Database& DbOf(const TShippedRegister& reg)
    {
        return reg.part == TShippedPart::Local ? *s_local : *s_shared;
    }
    static std::int64_t Rows(db::Database& db, const QString& table, const SqlBuilder& condition = {})
    {
        return db.rowCount(db.requireTable(table), condition);
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<db::Database> s_local, s_shared;
    static inline int s_loaded = 0;
};

}  // namespace

// A row whose key repeats an earlier row of its file would be dropped
// silently; every row of every file must arrive.
TEST_F(ShippedRegisters, EveryRowOfEveryFileIsStored)
{
    // Several files may fill one table (the descriptions of the program's
    // and of the ledger's tables): the table holds the rows of all of them.
    int rows = 0;
    std::map<QString, std::int64_t> perTable;
    for (const auto& reg : data::ShippedRegisters()) {
        const auto file = ReadShippedRegister(reg.file);
        rows += int(file.size()) - 1;
        perTable[reg.tableName] += std::int64_t(file.size()) - 1;
    }
    for (const auto& reg : data::ShippedRegisters())
        EXPECT_EQ(Rows(DbOf(reg), reg.tableName), perTable[reg.tableName]) << reg.file.toStdString();
    EXPECT_EQ(s_loaded, rows);
    EXPECT_EQ(LoadShippedRegisters(*s_local, *s_shared), 0);
}

// Program data made by a former release lacks the descriptions added since:
// the refresh at start brings them, and a label the users changed stays.
TEST_F(ShippedRegisters, DescriptionsRefreshAddsOnlyMissingRows)
{
    const QString fields = s_local->requireTable(u"GZFIELDS.DB"_s);
    const auto key = [](const QString& table, const QString& field) {
        return SqlBuilder::equals({u"TableName"_s, u"FieldName"_s}, {table, field});
    };
    s_local->exec(SqlBuilder::remove(fields, key(u"SOBJH.DB"_s, u"DokladS"_s)));
    s_local->exec(
        SqlBuilder::update(fields, {u"DisplayLabel"_s}, {u"Číslo faktury"_s}, key(u"SPFH.DB"_s, u"DokladS"_s)));
    const auto label = [&](const QString& table, const QString& field) {
        TFieldInfo info;
        return FindFieldInfo(table, field, QString(), info) ? info.DisplayLabel : QString();
    };
    ASSERT_TRUE(label(u"SOBJH.DB"_s, u"DokladS"_s).isEmpty());

    EXPECT_EQ(LoadShippedDescriptions(*s_local), 1);
    EXPECT_EQ(label(u"SOBJH.DB"_s, u"DokladS"_s), u"Doklad"_s);
    EXPECT_EQ(label(u"SPFH.DB"_s, u"DokladS"_s), u"Číslo faktury"_s);
    s_local->exec(SqlBuilder::update(fields, {u"DisplayLabel"_s}, {u"Doklad"_s}, key(u"SPFH.DB"_s, u"DokladS"_s)));
}

// Program data made before the descriptions carried pick lists get them at
// the refresh: a stored row without one takes the file's, a caption the
// users changed stays, and no row is added for it.
TEST_F(ShippedRegisters, DescriptionsRefreshGivesStoredRowsTheirPickLists)
{
    const QString fields = s_local->requireTable(u"GZFIELDS.DB"_s);
    const SqlBuilder journalAccount =
        SqlBuilder::equals({u"TableName"_s, u"FieldName"_s}, {u"CDENIK.DB"_s, u"UcetMD"_s});
    s_local->exec(SqlBuilder::update(fields, {u"LKForm"_s, u"LKFields"_s, u"DisplayLabel"_s},
                                     {QVariant(), QVariant(), u"Účet MD"_s}, journalAccount));
    TFieldInfo info;
    ASSERT_TRUE(FindFieldInfo(u"CDENIK.DB"_s, u"UcetMD"_s, QString(), info));
    ASSERT_TRUE(info.LKForm.isEmpty());

    EXPECT_EQ(LoadShippedDescriptions(*s_local), 0);
    ASSERT_TRUE(FindFieldInfo(u"CDENIK.DB"_s, u"UcetMD"_s, QString(), info));
    EXPECT_EQ(info.LKForm, u"TfmLRozvrh"_s);
    EXPECT_EQ(info.LKFields, u"Ucet"_s);
    EXPECT_EQ(info.DisplayLabel, u"Účet MD"_s);
    s_local->exec(SqlBuilder::update(fields, {u"DisplayLabel"_s}, {u"Má dáti"_s}, journalAccount));
}

// The descriptions name their tables in capitals, and a table named in any
// case finds them: the journal as the posting pages and the table
// structures spell it ("Cdenik.DB") gets its labels and caption.
TEST_F(ShippedRegisters, DescriptionsAreFoundWhateverTheCaseOfTheTable)
{
    for (const QString& table : {u"GZFIELDS.DB"_s, u"GZTABLES.DB"_s}) {
        const QString stored = s_local->requireTable(table);
        EXPECT_EQ(s_local
                      ->scalar(u"select count(*) from "_s + db::quoteIdentifier(stored) + u" where "_s +
                               db::quoteIdentifier(u"TableName"_s) + u" <> upper("_s +
                               db::quoteIdentifier(u"TableName"_s) + u")"_s)
                      .toInt(),
                  0)
            << table.toStdString();
    }
    for (const QString& journal : {u"CDENIK.DB"_s, u"Cdenik.DB"_s, u"cdenik.db"_s}) {
        TFieldInfo info;
        ASSERT_TRUE(FindFieldInfo(journal, u"UcetMD"_s, QString(), info)) << journal.toStdString();
        EXPECT_EQ(info.DisplayLabel, u"Má dáti"_s);
        ASSERT_TRUE(FindFieldInfo(journal, u"KdyUcPripad"_s, u"P"_s, info)) << journal.toStdString();
        EXPECT_EQ(info.DisplayLabel, u"Uskutečnění"_s);
    }
    EXPECT_EQ(TableDisplayLabelFor(u"Svfh.DB"_s, 0, u"P"_s, true), u"Vystavené faktury"_s);
}

// A column shifted by one (a missing or extra cell) or a file read in a
// wrong encoding shows in a few values picked across each row.
TEST_F(ShippedRegisters, YearlyParametersOf2007And2008)
{
    struct Case {
        QDate date;
        double nezdanitelneMinimum, dite, danZvyhMax, socMaxZaklad, zdrMaxZaklad, sazZDanNadSD, dppo1;
        double ndRedProc, ndSazba1, ndSazba2, ndSazba4, ndNemDny, ndNemDny3;
        QString poznamka;
    };
    const Case cases[] = {
        {QDate(2007, 6, 30), 7200, 6000, 2500, 0, 0, 0, 24, 90, 25, 69, 0, 3, 0, u"Parametry 2007"_s},
        {QDate(2008, 6, 29), 24840, 10680, 4350, 1034880, 1034880, 15, 21, 90, 0, 60, 72, 3, 60, u"Parametry 2008"_s},
        {QDate(2008, 6, 30), 24840, 10680, 4350, 1034880, 1034880, 15, 21, 90, 60, 60, 72, 3, 60,
         u"Parametry 30.6.2008"_s},
        {QDate(2008, 12, 31), 24840, 10680, 4350, 1034880, 1034880, 15, 21, 90, 25, 60, 72, 3, 60,
         u"Parametry 1.9.2008"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        TParRok p;
        ASSERT_TRUE(GetParRok(c.date, p));
        EXPECT_EQ(p.NezdanitelneMinimum, c.nezdanitelneMinimum);
        EXPECT_EQ(p.Dite, c.dite);
        EXPECT_EQ(p.SOCPojistneP, 8.0);
        EXPECT_EQ(p.SOCPodnikatel, 26.0);
        EXPECT_EQ(p.SOCMaxZaklad, c.socMaxZaklad);
        EXPECT_EQ(p.ZDRPojistneP, 4.5);
        EXPECT_EQ(p.ZDRPodnikatel, 9.0);
        EXPECT_EQ(p.ZDRMinZaklad, 8000.0);
        EXPECT_EQ(p.ZDRMaxZaklad, c.zdrMaxZaklad);
        EXPECT_EQ(p.ZDRMinPrijNP, 400.0);
        EXPECT_EQ(p.SrazkovaDan, 5000.0);
        EXPECT_EQ(p.SazZDanDoSD, 15.0);
        EXPECT_EQ(p.SazZDanNadSD, c.sazZDanNadSD);
        EXPECT_EQ(p.ZPS, 18000.0);
        EXPECT_EQ(p.ZPSTZP, 60000.0);
        EXPECT_EQ(p.DenniSazbaSD, 25.0);
        EXPECT_EQ(p.DPPOSazba1, c.dppo1);
        EXPECT_EQ(p.DPPOSazba2, 5.0);
        EXPECT_EQ(p.SazbaZaklPodn, 50.0);
        EXPECT_EQ(p.DarMinProc, 2.0);
        EXPECT_EQ(p.DarMinKc, 1000.0);
        EXPECT_EQ(p.DarMaxProc, 10.0);
        EXPECT_EQ(p.PenzMaxKc, 12000.0);
        EXPECT_EQ(p.ZivPojMaxKc, 12000.0);
        EXPECT_EQ(p.NDMax1, 550.0);
        EXPECT_EQ(p.NDMax2, 790.0);
        EXPECT_EQ(p.NDMaxProc, 60.0);
        EXPECT_EQ(p.NDRedProc, c.ndRedProc);
        EXPECT_EQ(p.NDSazba1, c.ndSazba1);
        EXPECT_EQ(p.NDSazba2, c.ndSazba2);
        EXPECT_EQ(p.NDSazba4, c.ndSazba4);
        EXPECT_EQ(p.NDNemDny, c.ndNemDny);
        EXPECT_EQ(p.NDNemDny3, c.ndNemDny3);
        EXPECT_EQ(p.Poznamka, c.poznamka);
        double danZvyhMin = 0, danZvyhMax = 0;
        ASSERT_TRUE(GetTaxBonusLimitsAtDate(c.date, danZvyhMin, danZvyhMax));
        EXPECT_EQ(danZvyhMin, 50.0);
        EXPECT_EQ(danZvyhMax, c.danZvyhMax);
    }
}

// The VAT rates valid on each side of their changes, with the abbreviations
// the code lists offer and the postings compare; none before 1993.
TEST_F(ShippedRegisters, VatRatesWithTheirAbbreviationsByDate)
{
    struct Case {
        QDate date;
        double basic, reduced;
        QString zkrBasic, zkrReduced;
    };
    const Case cases[] = {
        {QDate(1993, 1, 1), 23, 5, u"23"_s, u"5"_s}, {QDate(1994, 12, 31), 23, 5, u"23"_s, u"5"_s},
        {QDate(1995, 1, 1), 22, 5, u"22"_s, u"5"_s}, {QDate(2004, 4, 30), 22, 5, u"22"_s, u"5"_s},
        {QDate(2004, 5, 1), 19, 5, u"19"_s, u"5"_s}, {QDate(2007, 12, 31), 19, 5, u"19"_s, u"5"_s},
        {QDate(2008, 1, 1), 19, 9, u"19"_s, u"9"_s}, {QDate(2008, 12, 31), 19, 9, u"19"_s, u"9"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        TVatParams p;
        ASSERT_TRUE(GetVatParamsAtDate(c.date, p));
        EXPECT_EQ(p.SazbaDPHz, c.basic);
        EXPECT_EQ(p.SazbaDPHs, c.reduced);
        EXPECT_EQ(QStringList({p.ZkrDPHz, p.ZkrDPHs, p.ZkrDPH0}), QStringList({c.zkrBasic, c.zkrReduced, u"0"_s}));
        QString z, s, n;
        ASSERT_TRUE(GetVatAbbreviationsAtDate(c.date, z, s, n));
        EXPECT_EQ(QStringList({z, s, n}), QStringList({c.zkrBasic, c.zkrReduced, u"0"_s}));
    }
    TVatParams none;
    EXPECT_FALSE(GetVatParamsAtDate(QDate(1992, 12, 31), none));
}

// Spot checks over the code lists: codes with leading zeros stay text, the
// abbreviation and the name stay in their own columns (a quoted comma inside
// a name does not split it), the Czech letters arrive intact, the names of
// the public lists come whole, an abbreviation stays only with the bank it
// names, and codes the public lists no longer give are kept.
TEST_F(ShippedRegisters, CodeListsHoldTheirWellKnownRows)
{
    const std::tuple<QString, QString, QVariant, QString, QString> rows[] = {
        {u"GBANKY.DB"_s, u"Kod"_s, u"0100"_s, u"Zkratka"_s, u"KB"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0100"_s, u"Nazev"_s, u"Komerční banka, a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0300"_s, u"Zkratka"_s, u"ČSOB"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0300"_s, u"Nazev"_s, u"Československá obchodní banka, a. s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0600"_s, u"Zkratka"_s, QString()},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0600"_s, u"Nazev"_s, u"MONETA Money Bank, a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0710"_s, u"Nazev"_s, u"ČESKÁ NÁRODNÍ BANKA"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0800"_s, u"Nazev"_s, u"Česká spořitelna, a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"2700"_s, u"Nazev"_s, u"UniCredit Bank Czech Republic and Slovakia, a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"3030"_s, u"Nazev"_s, u"Air Bank a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"4000"_s, u"Nazev"_s, u"LBBW Bank CZ a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"5400"_s, u"Zkratka"_s, u"ABN"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"5800"_s, u"Zkratka"_s, u"J&T"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"7980"_s, u"Nazev"_s, u"Wüstenrot hypoteční banka a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"8060"_s, u"Zkratka"_s, u"SSČS"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"8265"_s, u"Nazev"_s,
         u"Industrial and Commercial Bank of China Limited, Prague Branch, odštěpný závod"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"101"_s, u"Nazev"_s,
         u"FO podnikající dle živnostenského zákona nezapsaná v OR"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"112"_s, u"Nazev"_s, u"Společnost s ručením omezeným"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"113"_s, u"Nazev"_s, u"Společnost komanditní"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"233"_s, u"Nazev"_s, u"Bytové družstvo"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"442"_s, u"Nazev"_s, u"Účelová zahraničně obchodní organizace"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"541"_s, u"Nazev"_s, u"Podílový fond"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"711"_s, u"Nazev"_s, u"Politická strana, politické hnutí"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"932"_s, u"Nazev"_s, u"Evropská společnost"_s},
    };
    for (const auto& [table, key, value, field, expected] : rows) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(s_local->requireTable(table));
        q.where(SqlBuilder::equals({key}, {value}));
        EXPECT_EQ(s_local->scalar(q).toString(), expected)
            << table.toStdString() << " " << value.toString().toStdString() << " " << field.toStdString();
    }
    EXPECT_TRUE(BankCodeExists(u"0710"_s));
    EXPECT_TRUE(BankCodeExists(u"5400"_s));
    EXPECT_FALSE(BankCodeExists(u"710"_s));
}

// One row per post code and municipality, with the main post office of the
// code: the program's own main rows (Praha 10 beside the municipality Praha)
// and the municipality the delivering post office is named after.
TEST_F(ShippedRegisters, MunicipalitiesByPostCode)
{
    struct Case {
        QString psc, obec, okres;
    };
    const Case mains[] = {
        {u"74601"_s, u"Opava"_s, u"Opava"_s},
        {u"10000"_s, u"Praha 10"_s, u"Hlavní město Praha"_s},
        {u"79001"_s, u"Jeseník"_s, u"Jeseník"_s},
        {u"36235"_s, u"Abertamy"_s, u"Karlovy Vary"_s},
    };
    for (const auto& c : mains) {
        EXPECT_EQ(ObecByPSC(c.psc), c.obec) << c.psc.toStdString();
        EXPECT_EQ(GetObecOkres(c.psc), c.okres) << c.psc.toStdString();
    }
    const QString obce = s_local->requireTable(u"GOBCE.DB"_s);
    const auto row = [&](const QString& psc, const QString& obec) {
        return SqlBuilder::equals({u"PSC"_s, u"Obec"_s}, {psc, obec});
    };
    EXPECT_EQ(Rows(*s_local, u"GOBCE.DB"_s, row(u"79001"_s, u"Bělá pod Pradědem"_s)), 1);
    EXPECT_EQ(Rows(*s_local, u"GOBCE.DB"_s, row(u"10000"_s, u"Praha"_s)), 1);
    EXPECT_EQ(Rows(*s_local, u"GOBCE.DB"_s, row(u"59231"_s, u"Nová Ves u Nového Města na Moravě"_s)), 1);
    // A part of a municipality is no row of its own.
    EXPECT_EQ(Rows(*s_local, u"GOBCE.DB"_s, row(u"79001"_s, u"Adolfovice"_s)), 0);
    EXPECT_EQ(Rows(*s_local, u"GOBCE.DB"_s, SqlBuilder::equals({u"HlavniPosta"_s}, {true})),
              s_local
                  ->scalar(u"select count(distinct \"PSC\") from "_s + db::quoteIdentifier(obce) +
                           u" where \"HlavniPosta\" = 1"_s)
                  .toLongLong());
}

// The tax offices from 2013 and their workplaces under one numbering; the
// head-office rows carry the office's own name.
TEST_F(ShippedRegisters, TaxOfficesAndWorkplaces)
{
    struct Case {
        int cislo;
        QString nazev, misto, matrika;
    };
    const Case cases[] = {
        {13, u"Specializovaný finanční úřad"_s, u"Praha"_s, u"77620021"_s},
        {460, u"Finanční úřad pro Kraj Vysočina"_s, u"Jihlava"_s, u"67626681"_s},
        {2000, u"Finanční úřad pro hlavní město Prahu"_s, QString(), QString()},
        {2200, u"Finanční úřad pro Jihočeský kraj"_s, QString(), QString()},
        {2300, u"Finanční úřad pro Plzeňský kraj"_s, QString(), QString()},
        {2105, u"Územní pracoviště v Brandýse n.L.-Staré Bol."_s, QString(), QString()},
        {4000, u"Specializovaný finanční úřad"_s, QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cislo);
        TFinUrad f;
        ASSERT_TRUE(GetFinUrad(c.cislo, f));
        EXPECT_EQ(f.Nazev, c.nazev);
        EXPECT_EQ(f.Misto, c.misto);
        EXPECT_EQ(f.Matrika, c.matrika);
    }
    // The source gives no real name for this workplace: no row.
    EXPECT_EQ(FinUradNazev(2123), QString());
}
