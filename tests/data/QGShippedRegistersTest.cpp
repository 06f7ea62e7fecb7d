#include "data/QGShippedRegisters.h"

#include "data/QGRegisters.h"

#include "admin/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        ASSERT_TRUE(admin::MakeTablesG1(*s_local));
        ASSERT_TRUE(admin::MakeTablesG2(*s_shared));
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
    int rows = 0;
    for (const auto& reg : data::ShippedRegisters()) {
        const auto file = ReadShippedRegister(reg.file);
        rows += int(file.size()) - 1;
        EXPECT_EQ(Rows(DbOf(reg), reg.tableName), std::int64_t(file.size()) - 1) << reg.file.toStdString();
    }
    EXPECT_EQ(s_loaded, rows);
    EXPECT_EQ(LoadShippedRegisters(*s_local, *s_shared), 0);
}

TEST_F(ShippedRegisters, YearlyParametersOf2007And2008)
{
    struct Case {
        QDate date;
        double dppo1, zps, zpsTzp, denniSazbaSD, sazbaZaklPodn;
    };
    const Case cases[] = {{QDate(2007, 6, 30), 24, 18000, 60000, 25, 50},
                          {QDate(2008, 12, 31), 21, 18000, 60000, 25, 50}};
    for (const auto& c : cases) {
        TParRok p;
        ASSERT_TRUE(GetParRok(c.date, p));
        EXPECT_EQ(p.DPPOSazba1, c.dppo1);
        EXPECT_EQ(p.DPPOSazba2, 5.0);
        EXPECT_EQ(p.ZPS, c.zps);
        EXPECT_EQ(p.ZPSTZP, c.zpsTzp);
        EXPECT_EQ(p.DenniSazbaSD, c.denniSazbaSD);
        EXPECT_EQ(p.SazbaZaklPodn, c.sazbaZaklPodn);
    }
}

TEST_F(ShippedRegisters, CodeListsHoldTheirWellKnownRows)
{
    const std::tuple<QString, QString, QVariant, QString, QString> rows[] = {
        {u"GBANKY.DB"_s, u"Kod"_s, u"0800"_s, u"Nazev"_s, u"Česká spořitelna, a.s."_s},
        {u"GBANKY.DB"_s, u"Kod"_s, u"2700"_s, u"Nazev"_s, u"UniCredit Bank Czech Republic, a.s."_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"112"_s, u"Nazev"_s, u"Společnost s ručením omezeným"_s},
        {u"GPRAVFRM.DB"_s, u"PravniForma"_s, u"711"_s, u"Nazev"_s, u"Politická strana, politické hnutí"_s},
        {u"GOBCE.DB"_s, u"PSC"_s, u"74601"_s, u"Obec"_s, u"Opava"_s},
        {u"GOBCE.DB"_s, u"PSC"_s, u"10000"_s, u"Obec"_s, u"Praha 10"_s},
    };
    for (const auto& [table, key, value, field, expected] : rows) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(s_local->requireTable(table));
        q.where(SqlBuilder::equals({key}, {value}));
        EXPECT_EQ(s_local->scalar(q).toString(), expected)
            << table.toStdString() << " " << value.toString().toStdString();
    }
}
