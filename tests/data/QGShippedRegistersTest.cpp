#include "data/QGShippedRegisters.h"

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
        {QDate(2007, 6, 30), 7200, 6000, 2500, 0, 0, 0, 24, 0, 69, 72, 0, 14, 0, u"Parametry 2007"_s},
        {QDate(2008, 12, 31), 24840, 10680, 4350, 1034880, 1034880, 15, 21, 90, 0, 60, 72, 3, 60, u"Parametry 2008"_s},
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

// Spot checks over the code lists: codes with leading zeros stay text, the
// abbreviation and the name stay in their own columns (a quoted comma inside
// a name does not split it), and the Czech letters arrive intact.
TEST_F(ShippedRegisters, CodeListsHoldTheirWellKnownRows)
{
    const std::tuple<QString, QString, QVariant, QString, QString> rows[] = {
        {u"GBANKY.DB"_s, u"Kod"_s, u"0100"_s, u"Zkratka"_s, u"KB"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0100"_s, u"Nazev"_s, u"Komerční banka, a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0300"_s, u"Zkratka"_s, u"ČSOB"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0710"_s, u"Nazev"_s, u"Česká národní banka"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"0800"_s, u"Nazev"_s, u"Česká spořitelna, a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"2700"_s, u"Nazev"_s, u"UniCredit Bank Czech Republic, a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"6300"_s, u"Nazev"_s, u"Fortis Bank SA/NV, pobočka Česká republika"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"7970"_s, u"Nazev"_s, u"Wüstenrot - stavební spořitelna a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"8060"_s, u"Zkratka"_s, u"SSČS"_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"8150"_s, u"Nazev"_s, u"HSBC Bank plc - pobočka Praha"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"101"_s, u"Nazev"_s,
         u"FO podnikající dle živnostenského zákona nezapsaná v OR"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"112"_s, u"Nazev"_s, u"Společnost s ručením omezeným"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"233"_s, u"Nazev"_s, u"Bytové družstvo"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"442"_s, u"Nazev"_s, u"Účelová zahraničně obchodní organizace"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"711"_s, u"Nazev"_s, u"Politická strana, politické hnutí"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"932"_s, u"Nazev"_s, u"Evropská společnost"_s},
        {u"GOBCE.DB"_s, u"PSC"_s, u"74601"_s, u"Obec"_s, u"Opava"_s},
        {u"GOBCE.DB"_s, u"PSC"_s, u"10000"_s, u"Obec"_s, u"Praha 10"_s},
    };
    for (const auto& [table, key, value, field, expected] : rows) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(s_local->requireTable(table));
        q.where(SqlBuilder::equals({key}, {value}));
        EXPECT_EQ(s_local->scalar(q).toString(), expected)
            << table.toStdString() << " " << value.toString().toStdString() << " " << field.toStdString();
    }
    EXPECT_TRUE(BankCodeExists(u"0710"_s));
    EXPECT_FALSE(BankCodeExists(u"710"_s));
}
