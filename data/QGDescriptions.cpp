/*
 * Looks up captions, hints and flags in the local database and puts the captions on the fields of
 * a table. ApplyFieldDescriptions calls FindFieldInfo for each field, which tries up to three
 * ProVorm values through ReadFieldRow, one query apiece, and stops at the first hit.
 * TableDisplayLabelFor is a separate look-up in which the kind selects the caption column, not the
 * row. No results are kept between calls, so a repeated call queries the database again.
 */
#include "data/QGDescriptions.h"

#include "data/QGRegisters.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

namespace pelorn::data {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

QString DerivedKind(const QString& kind)
{
    if (kind == u"C"_s)
        return u"J"_s;
    if (kind == u"N"_s || kind == u"R"_s || kind == u"V"_s)
        return u"P"_s;
    return kind;
}

bool FieldRowAppliesToKind(const QString& proVorm, const QString& kind, bool companyOpen)
{
    if (!companyOpen)
        return false;
    if (proVorm.isEmpty())
        return true;
    auto has = [&](QChar letter) { return proVorm.contains(letter); };
    if (kind == u"H"_s)
        return has(u'H');
    if (kind == u"J"_s)
        return has(u'J');
    // A "C" company also takes the rows of "J", but not the reverse: ProVorm "HC" applies to "C"
    // and not to "J".
    if (kind == u"C"_s)
        return has(u'J') || has(u'C');
    if (kind == u"P"_s)
        return has(u'P');
    // These kinds share the "P" rows and add those with their own letter. For kind "N", ProVorm
    // "PV" applies through "P", "HN" through "N", and "V" alone does not apply.
    if (kind == u"R"_s || kind == u"N"_s || kind == u"V"_s)
        return has(u'P') || has(kind.at(0));
    return false;
}

namespace {

bool ReadFieldRow(const QString& tableName, const QString& fieldName, const QString& proVorm, TFieldInfo& out)
{
    auto& db = GeneralLocalDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"ProVorm"_s, u"FieldOrder"_s, u"ReadOnly"_s, u"Visible"_s, u"Calculated"_s, u"LKForm"_s,
                    u"LKFields"_s, u"DisplayLabel"_s, u"ShortHint"_s, u"Description"_s})
        .raw(u" from "_s)
        .ident(db.requireTable(u"GZFIELDS.DB"_s));
    q.raw(u" where "_s).ident(u"TableName"_s).raw(u" = "_s).value(tableName.toUpper());
    q.raw(u" and "_s).ident(u"FieldName"_s).raw(u" = "_s).value(fieldName);
    // The row for all kinds is stored with an empty (null) ProVorm.
    if (proVorm.isEmpty())
        q.raw(u" and ("_s).ident(u"ProVorm"_s).raw(u" is null or "_s).ident(u"ProVorm"_s).raw(u" = '')"_s);
    else
        q.raw(u" and "_s).ident(u"ProVorm"_s).raw(u" = "_s).value(proVorm);
    auto st = db.prepare(q);
    if (!st.next())
        return false;
    out = TFieldInfo();
    // The names are stored as the caller spelled them; only the query uses the table name in
    // capitals. ProVorm comes from the row instead, so it tells which of the attempts matched.
    out.TableName = tableName;
    out.FieldName = fieldName;
    out.ProVorm = st.text(0);
    out.FieldOrder = st.integer(1);
    out.ReadOnly = st.boolean(2);
    out.Visible = st.boolean(3);
    out.Calculated = st.boolean(4);
    out.LKForm = st.text(5);
    out.LKFields = st.text(6);
    out.DisplayLabel = st.text(7);
    out.ShortHint = st.text(8);
    out.Description = st.text(9);
    return true;
}

}  // namespace

bool FindFieldInfo(const QString& tableName, const QString& fieldName, const QString& kind, TFieldInfo& out)
{
    // Cleared before the first attempt because ReadFieldRow leaves out untouched on a miss.
    // ApplyFieldDescriptions reuses one TFieldInfo for all fields, so without this a field not
    // described would still hold the row of the field before it.
    out = TFieldInfo();
    if (ReadFieldRow(tableName, fieldName, QString(), out))
        return true;
    if (kind.isEmpty())
        return false;
    if (ReadFieldRow(tableName, fieldName, kind, out))
        return true;
    const QString derived = DerivedKind(kind);
    // The comparison saves a second identical query. Kind "R" is tried as the empty value, "R" and
    // then "P"; kind "H" derives to itself and ends after two attempts.
    return derived != kind && ReadFieldRow(tableName, fieldName, derived, out);
}

void ApplyFieldDescriptions(dataset::TTable& table, const QString& kind)
{
    TFieldInfo info;
    for (int i = 0; i < table.FieldCount(); ++i) {
        dataset::TField* field = table.Fields(i);
        if (FindFieldInfo(table.TableName(), field->FieldName(), kind, info)) {
            field->SetDisplayLabel(info.DisplayLabel);
            field->SetTag(info.LKForm.isEmpty() ? 0 : 1);
        } else {
            field->SetTag(0);
        }
    }
}

QString TableDisplayLabelFor(const QString& tableName, int tag, const QString& kind, bool companyOpen)
{
    // Capitals are applied after the tag is joined on: "Abc" with tag 2 is looked up as "ABC_2",
    // with tag 0 as "ABC".
    const QString key = (tag != 0 ? tableName + u"_"_s + QString::number(tag) : tableName).toUpper();
    auto& db = GeneralLocalDb();
    QString column = u"DisplayLabelPU"_s;
    if (companyOpen && kind == u"H"_s)
        column = u"DisplayLabelDU"_s;
    else if (companyOpen && (kind == u"J"_s || kind == u"C"_s))
        column = u"DisplayLabelJU"_s;
    SqlBuilder q;
    q.raw(u"select "_s).ident(column).raw(u" from "_s).ident(db.requireTable(u"GZTABLES.DB"_s));
    q.raw(u" where "_s).ident(u"TableName"_s).raw(u" = "_s).value(key);
    auto st = db.prepare(q);
    return st.next() ? st.text(0) : QString();
}

}  // namespace pelorn::data
