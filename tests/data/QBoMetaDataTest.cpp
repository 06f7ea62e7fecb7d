#include "data/tables/MakeTables.h"
#include "data/QBoMetaData.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::data;

namespace {

class MetaData : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.setPath(db::storageFile(db::StoragePart::ProgramLocal, m_dir.filePath(QStringLiteral("DATAPRG"))));
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = true;
        m_db.setOptions(o);
        m_db.open();
        ASSERT_TRUE(tables::MakeTablesG1(m_db));
        const QString sql = QStringLiteral(
            "insert into GZTables (TableName, KO, DisplayLabelDU, DisplayLabelJU, DisplayLabelPU, Type) "
            "values (?, ?, ?, ?, ?, ?)");
        m_db.exec(sql, {QStringLiteral("Lrozvrh.DB"), true, QStringLiteral("DU"), QStringLiteral("JU"),
                        QStringLiteral("PU"), QStringLiteral("S")});
        m_db.exec(sql, {QStringLiteral("Cbanky.DB"), true, QString(), QString(), QString(), QStringLiteral("L")});
        m_db.exec(sql, {QStringLiteral("Aobjekt.DB"), false, QString(), QString(), QString(), QString()});
    }
    QTemporaryDir m_dir;
    db::Database m_db{QStringLiteral("PelornGL")};
};

}  // namespace

TEST_F(MetaData, ListsOfferedTablesSortedByName)
{
    TBoMetaData meta(m_db);
    EXPECT_TRUE(meta.LoadTableNames());
    ASSERT_EQ(meta.Count(), 2);
    EXPECT_EQ(meta.Names(0), QStringLiteral("Cbanky.DB"));
    EXPECT_EQ(meta.Names(1), QStringLiteral("Lrozvrh.DB"));
    const TBoMetaDataTable* t = meta.GetTable(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(meta.GetTable(1), t);
    EXPECT_TRUE(t->IsTypeS());
    EXPECT_EQ(t->TableKey(), QStringLiteral("LROZVRH"));
    struct Case {
        const char* kind;
        const char* label;
    };
    for (const Case& c : {Case{"J", "JU"}, Case{"C", "JU"}, Case{"H", "DU"}, Case{"V", "PU"}, Case{"P", "PU"},
                          Case{"h", "Lrozvrh.DB"}, Case{"", "Lrozvrh.DB"}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(t->DisplayLabelFor(QString::fromUtf8(c.kind)), QString::fromUtf8(c.label));
    }
}

TEST_F(MetaData, MissingRowGivesNoDescription)
{
    TBoMetaData meta(m_db);
    meta.LoadTableNames();
    m_db.exec(QStringLiteral("delete from GZTables where TableName = ?"), {QStringLiteral("Cbanky.DB")});
    EXPECT_EQ(meta.GetTable(0), nullptr);
    EXPECT_NE(meta.GetTable(1), nullptr);
}
