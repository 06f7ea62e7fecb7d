/*
 * Moves field values between the current record of a dataset and variants, other datasets or
 * "name=value" text, and works out values and permissions for data entry. Images pair values with
 * fields by position, while copying between datasets and templates pairs them by name. Duplication
 * first passes the permission test, then peeks at an earlier row, and writes only after the query
 * callback agrees. For templates, the parsed values and the list of kept names are built first and
 * then handed to the filling step, which relies on both holding upper-case names. The dataset
 * itself carries the state; nothing is kept here between calls.
 */
#include "foundation/FRecordValues.h"

#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FRecordLocate.h"
#include "foundation/FStrUtils.h"

#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TTable.h"
#include "platform/db/TableDef.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace pelorn {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldKind;
using dataset::TFieldType;

QVariant VarNull() { return QVariant::fromValue(nullptr); }

// The validity test is needed because isNull() is also true for an invalid variant, which stands
// for unassigned here and not for null.
bool VarIsNull(const QVariant& v) { return v.isValid() && v.isNull(); }

QVariantList RecordToVarArray(TDataSet* dataSet)
{
    QVariantList image;
    image.reserve(dataSet->FieldCount());
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField* f = dataSet->Fields(i);
        image << (f->IsNull() ? VarNull() : f->Value());
    }
    return image;
}

namespace {
// Shared by image restoring and the duplication test, so both refuse calculated or otherwise
// non-stored fields, read-only fields and fields of a dataset that cannot be modified.
bool canWrite(const TField* f)
{
    return f->FieldKind() == TFieldKind::fkData && !f->ReadOnly() && f->DataSet()->CanModify();
}
}  // namespace

void VarArrayToRecord(TDataSet* dataSet, const QVariantList& image)
{
    // The loop ends at the shorter of the two, so a short image leaves the remaining fields
    // untouched. Skipped fields still use up their position: with field 1 read-only, element 2
    // still goes to field 2. The image must therefore come from a dataset with the same field
    // order.
    for (int i = 0; i < dataSet->FieldCount() && i < image.size(); ++i) {
        TField* f = dataSet->Fields(i);
        if (!canWrite(f))
            continue;
        const QVariant& v = image.at(i);
        if (!v.isValid() || v.isNull())
            f->Clear();
        else
            f->SetValue(v);
    }
}

void CopyRecordValues(TDataSet* source, TDataSet* dest)
{
    for (int i = 0; i < source->FieldCount(); ++i) {
        const TField* s = source->Fields(i);
        // A null source value is skipped, not copied, so the destination keeps what it already
        // holds in that field.
        if (s->IsNull())
            continue;
        if (TField* d = dest->FindField(s->FieldName()))
            d->SetValue(s->Value());
    }
}

bool SameVariantValue(const QVariant& a, const QVariant& b)
{
    const bool listA = a.typeId() == QMetaType::QVariantList, listB = b.typeId() == QMetaType::QVariantList;
    if (listA != listB)
        return false;
    if (listA) {
        const QVariantList x = a.toList(), y = b.toList();
        // Two empty lists compare as different, even a list with itself, so callers cannot use
        // this to detect that both are empty.
        if (x.size() != y.size() || x.isEmpty())
            return false;
        for (int i = 0; i < x.size(); ++i) {
            if (!SameVariantValue(x[i], y[i]))
                return false;
        }
        return true;
    }
    // Must precede the null test: an invalid variant also reports isNull(), so unassigned and
    // VarNull() would otherwise compare equal.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Integer and floating types are compared through double, so an Int 1 equals a Double 1.0.
    // Booleans and strings are not in the list and go to the variant's own comparison.
    const auto numeric = [](const QVariant& v) {
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Double:
            case QMetaType::Float:
                return true;
            default:
                return false;
        }
    };
    if (numeric(a) && numeric(b))
        return a.toDouble() == b.toDouble();
    return a == b;
}

QVariant IncFieldValue(TField* field, const QVariant& value)
{
    const bool isNull = !value.isValid() || value.isNull();
    switch (field->DataType()) {
        case TFieldType::ftString: {
            // The size serves twice: as the length of the starting value, so null in a field of
            // size 5 gives "00000", and as the limit for the incremented text. A size of zero or
            // less switches the limit off.
            const int size = field->Size();
            if (isNull)
                return QString(size, QLatin1Char('0'));
            const QString next = IncAlphaNum(value.toString());
            if (size > 0 && next.size() > size) {
                throw ERangeError(
                    QStringLiteral("Hodnotu %1 položky %2 nelze dále zvyšovat: další hodnota by přesáhla %3 znaků.")
                        .arg(value.toString(), field->DisplayName())
                        .arg(size));
            }
            return next;
        }
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            // Null starts the count at 0, not 1; the first increment of a stored 0 then gives 1.
            return isNull ? QVariant(qint64(0)) : QVariant(value.toLongLong() + 1);
        case TFieldType::ftBoolean:
            return isNull ? false : !value.toBool();
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return isNull ? 0.0 : value.toDouble() + 1.0;
        case TFieldType::ftDate:
            if (isNull)
                return QDate(QDate::currentDate().year(), 1, 1);
            return value.toDate().addDays(1);
        case TFieldType::ftDateTime:
            if (isNull)
                return QDate(QDate::currentDate().year(), 1, 1).startOfDay();
            return value.toDateTime().addDays(1);
        default:
            throw EAssertionFailed(QStringLiteral("neznamy typ v IncFieldValue"));
    }
}

double FieldAsFloat(TField* field)
{
    if (field->IsNull())
        return 0;
    if (field->IsNumeric())
        return field->AsFloat();
    return dataset::ParseFloatText(field->AsString()).value_or(0.0);
}

QString DataSetCaption(TDataSet* dataSet)
{
    // A label equal to the table name falls through to the plain table case, which returns that
    // same name.
    if (auto* ft = dynamic_cast<TFTable*>(dataSet); ft && ft->DisplayLabel() != ft->TableName())
        return ft->DisplayLabel();
    if (auto* t = dynamic_cast<dataset::TTable*>(dataSet))
        return t->TableName();
    return dataSet->Name();
}

bool CanDuplicateField(TField* field)
{
    if (!field || !canWrite(field))
        return false;
    if (auto* ft = dynamic_cast<TFTable*>(field->DataSet()); ft && ft->OnAskCanDuplicate) {
        // Starts as true, so a handler that leaves the flag alone agrees to the duplication.
        bool can = true;
        ft->OnAskCanDuplicate(*ft, field, can);
        return can;
    }
    return true;
}

bool CanSortByField(TField* field) { return field && field->FieldKind() == TFieldKind::fkData && !field->IsBlob(); }

bool CanSearchByField(TField* field) { return CanSortByField(field); }

bool CanFilterByField(TField* field) { return CanSortByField(field); }

bool CanTabField(TField* field) { return field != nullptr; }

bool DuplicateFromPreviousRecord(TDataSet* dataSet, TField* field, const TDuplicateQueryEvent& onQuery)
{
    if (!CanDuplicateField(field))
        return false;
    dataSet->DisableControls();
    dataSet->SetTag(100);
    // The destructor resets the tag and enables the controls on every way out, including the early
    // returns and an exception from the callback or the write.
    struct TEnd {
        TDataSet* ds;
        ~TEnd()
        {
            ds->SetTag(0);
            ds->EnableControls();
        }
    } end{dataSet};

    const bool wasInsert = dataSet->State() == TDataSetState::dsInsert;
    auto* ft = dynamic_cast<TFTable*>(dataSet);
    // A dataset that is not a TFTable always counts as appending while inserting. That is what
    // makes the use of ft in the other branch valid: it is reached in insert state only when ft is
    // not null.
    const bool appending = wasInsert && (dataSet->Eof() || !ft || ft->AppendMode());
    // The position (0-based) of the record whose value is taken: the last
    // one when appending, else the one before the record the cursor is on.
    // It is read without moving, so the record in edit or insert stays as
    // the user left it.
    int source = -1;
    if (appending) {
        source = dataSet->RecordCount() - 1;
    } else {
        const int current = wasInsert ? ft->CursorRecNo() : dataSet->RecNo();
        // The record numbers count from 1 and the peek position from 0, hence the two: on record 5
        // the source is position 3, the fourth record. On record 1 there is no predecessor and
        // source stays -1, as it also does when appending to an empty table.
        if (current > 1)
            source = current - 2;
    }
    if (source < 0)
        return false;
    std::vector<dataset::TRecordBuffer> rows;
    dataSet->PeekRecords(source, 1, rows);
    if (rows.empty())
        return false;
    const QVariant value = rows.front().values.at(field->Index());

    // The value has already been read by now, so going into edit cannot affect it. A dataset
    // already in edit or insert stays in that state.
    if (dataSet->State() == TDataSetState::dsBrowse)
        dataSet->Edit();
    bool canRewrite = true;
    if (onQuery)
        onQuery(field, value, canRewrite);
    if (!canRewrite)
        return false;
    field->SetValue(value);
    return true;
}

// ---- Record templates ----

QHash<QString, QString> TemplateValues(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QHash<QString, QString> values;
    for (const QString& line : text.split(lineBreak)) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" and lines with nothing before it. Only the first "=" separates,
        // so "A=b=c" gives the name A and the value "b=c".
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).toUpper();
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1));
    }
    return values;
}

void AppendRecordLines(TDataSet& dataSet, const QString& prefix, QStringList& lines)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField* f = dataSet.Fields(i);
        lines << prefix + f->FieldName() + QLatin1Char('=') + f->AsString();
    }
}

QStringList KeyAndStampFields(TDataSet& dataSet)
{
    // Upper case throughout, because the filling step looks up upper-cased field names in this
    // list with a case-sensitive match. Without a primary index only these three remain.
    QStringList kept{QStringLiteral("UID"), QStringLiteral("UZIVATEL"), QStringLiteral("ZMENENO")};
    if (const db::IndexDef* primary = FindPrimaryIndexDef(&dataSet))
        for (const QString& name : primary->fields)
            kept << name.toUpper();
    return kept;
}

void FillFromTemplate(TDataSet& dataSet, const QHash<QString, QString>& values, const QStringList& kept,
                      TMissingTemplateValue missing, unsigned heldEvents)
{
    // Lives until the function returns, so it spans every write of the loop.
    const dataset::THeldEvents held(dataSet, heldEvents);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField* f = dataSet.Fields(i);
        if (f->FieldKind() != TFieldKind::fkData || !f->CanModify())
            continue;
        const QString name = f->FieldName().toUpper();
        if (kept.contains(name))
            continue;
        const auto value = values.constFind(name);
        // A name given with nothing after "=" still counts as given: the field receives the empty
        // text even under Keep, which applies only to names absent from the template.
        if (value != values.constEnd())
            f->SetAsString(*value);
        else if (missing == TMissingTemplateValue::Clear)
            f->Clear();
    }
}

}  // namespace pelorn
