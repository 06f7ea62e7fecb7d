#pragma once

#include "platform/db/Database.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>

#include <memory>

namespace pelorn::test {

// A fresh database file in its own temporary folder with three tables:
//   FAKTURY: Klic int32 (primary key), Rada string(10), Cislo string(4),
//     Nazev string(30), Castka money, Pocet int32, Datum date, Aktivni bool,
//     Uzivatel int32, Zmeneno timestamp, UID int32, Poznamka memo;
//     ixNazev on Nazev (case-insensitive), ixRada on Rada;Cislo.
//   KLICE: Kod string(300), Datum date, Sazba float, Text string(20);
//     primary key Kod;Datum;Sazba (texts with apostrophes, dates and floats
//     in one key).
//   POLOZKY: Faktura int32, Radek int32, Text string(30); primary key Faktura;Radek.
class TDataTestDb {
public:
    TDataTestDb()
    {
        m_db = std::make_unique<db::Database>(QStringLiteral("DATA"));
        m_db->setPath(Path());
        db::DatabaseOptions o;
        o.create = true;
        m_db->setOptions(o);
        m_db->open();
        {
            db::TableDescBuilder b;
            b.NewTableDesc(QStringLiteral("FAKTURY.DB"), 2048);
            b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
            b.AddFieldDesc(QStringLiteral("Rada"), db::FieldType::String, 10);
            b.AddFieldDesc(QStringLiteral("Cislo"), db::FieldType::String, 4);
            b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 30);
            b.AddFieldDesc(QStringLiteral("Castka"), db::FieldType::Money);
            b.AddFieldDesc(QStringLiteral("Pocet"), db::FieldType::Int32);
            b.AddFieldDesc(QStringLiteral("Datum"), db::FieldType::Date);
            b.AddFieldDesc(QStringLiteral("Aktivni"), db::FieldType::Bool);
            b.AddFieldDesc(QStringLiteral("Uzivatel"), db::FieldType::Int32);
            b.AddFieldDesc(QStringLiteral("Zmeneno"), db::FieldType::Timestamp);
            b.AddFieldDesc(QStringLiteral("UID"), db::FieldType::Int32);
            b.AddFieldDesc(QStringLiteral("Poznamka"), db::FieldType::BlobMemo, 20);
            b.AddPrimaryKey({QStringLiteral("Klic")});
            b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")},
                           db::ixMaintained | db::ixCaseInsensitive);
            b.AddIndexDesc(QStringLiteral("ixRada"), {QStringLiteral("Rada"), QStringLiteral("Cislo")},
                           db::ixMaintained);
            m_db->createTable(b.Finish());
        }
        {
            db::TableDescBuilder b;
            b.NewTableDesc(QStringLiteral("KLICE.DB"), 2048);
            b.AddFieldDesc(QStringLiteral("Kod"), db::FieldType::String, 300);
            b.AddFieldDesc(QStringLiteral("Datum"), db::FieldType::Date);
            b.AddFieldDesc(QStringLiteral("Sazba"), db::FieldType::Float);
            b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 20);
            b.AddPrimaryKey({QStringLiteral("Kod"), QStringLiteral("Datum"), QStringLiteral("Sazba")});
            m_db->createTable(b.Finish());
        }
        {
            db::TableDescBuilder b;
            b.NewTableDesc(QStringLiteral("POLOZKY.DB"), 2048);
            b.AddFieldDesc(QStringLiteral("Faktura"), db::FieldType::Int32);
            b.AddFieldDesc(QStringLiteral("Radek"), db::FieldType::Int32);
            b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 30);
            b.AddPrimaryKey({QStringLiteral("Faktura"), QStringLiteral("Radek")});
            m_db->createTable(b.Finish());
        }
    }

    db::Database& Database() { return *m_db; }
    QString Path() const { return m_dir.filePath(QStringLiteral("data.db")); }
    QString Folder() const { return m_dir.path(); }

    // Another station's connection to the same file.
    std::unique_ptr<db::Database> OpenSecond()
    {
        auto second = std::make_unique<db::Database>(QStringLiteral("DATA2"));
        second->setPath(Path());
        second->open();
        return second;
    }

    void AddFaktura(int klic, const QString& nazev, const QString& rada = QStringLiteral("FA"),
                    const QString& cislo = {})
    {
        m_db->exec(QStringLiteral("insert into FAKTURY (Klic, Nazev, Rada, Cislo) values (?, ?, ?, ?)"),
                   {klic, nazev.isEmpty() ? QVariant() : QVariant(nazev), rada.isEmpty() ? QVariant() : QVariant(rada),
                    cislo.isEmpty() ? QVariant() : QVariant(cislo)});
    }
    void AddPolozka(int faktura, int radek, const QString& text)
    {
        m_db->exec(QStringLiteral("insert into POLOZKY (Faktura, Radek, Text) values (?, ?, ?)"),
                   {faktura, radek, text});
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_db;
};

}  // namespace pelorn::test
