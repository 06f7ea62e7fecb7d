#pragma once

#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <QTemporaryDir>

#include <memory>

namespace pelorn::dataset::test {

// A fresh database file in its own temporary folder with the table "Firmy":
//   Klic int32 (primary key), Nazev string(20), Mesto string(20),
//   Pocet int16, Castka money, Datum date, Aktivni bool, Poznamka memo;
//   index ixNazev on Nazev (case-insensitive), ixMesto on Mesto;Nazev,
//   ixPocet on Pocet (descending).
// and the table "Polozky" (detail of Firmy): Firma int32, Radek int32,
// Text string(30); primary key Firma;Radek.
class TestDb {
public:
    TestDb();
    db::Database& database() { return *m_db; }
    QString path() const { return m_dir.filePath(QStringLiteral("test.db")); }
    // A second connection to the same file (another station).
    std::unique_ptr<db::Database> openSecond();
    // Adds a row to Firmy directly through SQL.
    void addFirma(int klic, const QString& nazev, const QString& mesto = {}, int pocet = 0);
    void addPolozka(int firma, int radek, const QString& text);

    static db::TableDef firmyDef();
    static db::TableDef polozkyDef();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_db;
};

}  // namespace pelorn::dataset::test
