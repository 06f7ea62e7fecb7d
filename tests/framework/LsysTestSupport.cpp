/*
 * Sets up two new database files in a temporary folder and opens the module under test on them.
 * The tables are made in the local file first, two of them are then created in the shared one, and
 * only after that does OpenData run over both.
 */
#include "LsysTestSupport.h"

#include "data/tables/MakeTables.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

namespace pelorn::shell::test {

TLsysData::TLsysData()
{
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    local.setOptions(options);
    local.setPath(dir.filePath(QStringLiteral("Pelorn-L.db")));
    local.open();
    shared.setOptions(options);
    shared.setPath(dir.filePath(QStringLiteral("Pelorn-S.db")));
    shared.open();
    QStringList failures;
    EXPECT_TRUE(tables::MakeTablesLsys(local, {}, &failures)) << failures.join(u'\n').toStdString();
    // Of all the definitions only these two go into the shared file; their names are compared
    // without regard to case.
    for (const db::TableDef& def : tables::TablesL()) {
        if (def.name.compare(QStringLiteral("LKlice.DB"), Qt::CaseInsensitive) == 0 ||
            def.name.compare(QStringLiteral("LMemo.DB"), Qt::CaseInsensitive) == 0)
            shared.createTable(def);
    }
    QString error;
    EXPECT_TRUE(lsys.OpenData(&local, &shared, false, error)) << error.toStdString();
}

// Counts through the database and not through the module, so a test can compare the two.
int TLsysData::StoredMessages()
{
    return local
        .scalar(QStringLiteral("SELECT COUNT(*) FROM ") +
                db::quoteIdentifier(local.requireTable(QStringLiteral("LMsg.DB"))))
        .toInt();
}

}  // namespace pelorn::shell::test
