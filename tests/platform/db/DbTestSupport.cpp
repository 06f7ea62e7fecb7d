#include "DbTestSupport.h"

namespace pelorn::db::test {

Database& DbTest::openDb(const QString& fileName, const QString& name)
{
    auto db = std::make_unique<Database>(name.isEmpty() ? fileName : name);
    db->setPath(file(fileName));
    DatabaseOptions o;
    o.create = true;
    db->setOptions(o);
    db->open();
    m_dbs.push_back(std::move(db));
    return *m_dbs.back();
}

TableDef agendyDef()
{
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Lagendy.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Kod"), FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), FieldType::String, 30);
    b.AddPrimaryKey({QStringLiteral("Kod")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, ixCaseInsensitive | ixMaintained);
    return b.Finish();
}

TableDef firmyDef()
{
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Lfirmy.DB"), 4096);
    b.AddFieldDesc(QStringLiteral("Klic"), FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), FieldType::String, 40);
    b.AddFieldDesc(QStringLiteral("Datum"), FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Castka"), FieldType::Money);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, ixMaintained);
    b.AddIndexDesc(QStringLiteral("ixDatum"), {QStringLiteral("Datum"), QStringLiteral("Klic")},
                   ixDescending | ixMaintained);
    return b.Finish();
}

TableDef unkeyedDef()
{
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Ltexty.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Text"), FieldType::String, 80);
    b.AddFieldDesc(QStringLiteral("Pozn"), FieldType::BlobMemo, 40);
    return b.Finish();
}

std::vector<TableDef> unitDefs()
{
    return {agendyDef(), firmyDef(), unkeyedDef()};
}

}  // namespace pelorn::db::test
