#pragma once

#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pelorn::db::test {

// A fresh temporary folder per test with helpers to open databases in it.
class DbTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    const QString& folder() const { return m_folder; }
    // Opens (creating) a database file in the test folder; the fixture owns it.
    Database& openDb(const QString& fileName, const QString& name = {});

    QTemporaryDir m_dir;
    QString m_folder = m_dir.path();
    std::vector<std::unique_ptr<Database>> m_dbs;
};

// Small definitions shaped like the program's tables.
TableDef agendyDef();   // "Lagendy.DB": Kod int32 key, Nazev string 30, ixNazev case-insensitive
TableDef firmyDef();    // "Lfirmy.DB": Klic int32 key, Nazev string 40 (ixNazev too), Datum date, Castka money
TableDef unkeyedDef();  // "Ltexty.DB": no index at all
std::vector<TableDef> unitDefs();  // the three above in order

}  // namespace pelorn::db::test
