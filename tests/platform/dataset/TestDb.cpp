#include "TestDb.h"

namespace pelorn::dataset::test {

db::TableDef TestDb::firmyDef() {
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Firmy.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 20);
    b.AddFieldDesc(QStringLiteral("Mesto"), db::FieldType::String, 20);
    b.AddFieldDesc(QStringLiteral("Pocet"), db::FieldType::Int16);
    b.AddFieldDesc(QStringLiteral("Castka"), db::FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Datum"), db::FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Aktivni"), db::FieldType::Bool);
    b.AddFieldDesc(QStringLiteral("Poznamka"), db::FieldType::BlobMemo, 20);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, db::ixMaintained | db::ixCaseInsensitive);
    b.AddIndexDesc(QStringLiteral("ixMesto"), {QStringLiteral("Mesto"), QStringLiteral("Nazev")}, db::ixMaintained);
    b.AddIndexDesc(QStringLiteral("ixPocet"), {QStringLiteral("Pocet")}, db::ixMaintained | db::ixDescending);
    return b.Finish();
}

db::TableDef TestDb::polozkyDef() {
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Polozky.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Firma"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Radek"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 30);
    b.AddPrimaryKey({QStringLiteral("Firma"), QStringLiteral("Radek")});
    return b.Finish();
}

TestDb::TestDb() {
    m_db = std::make_unique<db::Database>(QStringLiteral("TEST"));
    m_db->setPath(path());
    db::DatabaseOptions o;
    o.create = true;
    m_db->setOptions(o);
    m_db->open();
    m_db->createTable(firmyDef());
    m_db->createTable(polozkyDef());
}

std::unique_ptr<db::Database> TestDb::openSecond() {
    auto second = std::make_unique<db::Database>(QStringLiteral("TEST2"));
    second->setPath(path());
    second->open();
    return second;
}

void TestDb::addFirma(int klic, const QString& nazev, const QString& mesto, int pocet) {
    m_db->exec(QStringLiteral("insert into Firmy (Klic, Nazev, Mesto, Pocet) values (?, ?, ?, ?)"),
               {klic, nazev.isEmpty() ? QVariant() : QVariant(nazev), mesto.isEmpty() ? QVariant() : QVariant(mesto), pocet});
}

void TestDb::addPolozka(int firma, int radek, const QString& text) {
    m_db->exec(QStringLiteral("insert into Polozky (Firma, Radek, Text) values (?, ?, ?)"), {firma, radek, text});
}

}  // namespace pelorn::dataset::test
