#include "exchange/csv/QCsvValues.h"

#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TField.h"

namespace pelorn::exchange::csv {

using dataset::TFieldType;

namespace {

// A date or a time is written as it is stored: it goes through no time
// zone, which would cost a look-up of the station's zone per value and
// would lose a day the station's zone skipped (a date whose midnight the
// zone does not have).
QDateTime Unzoned(const QDate& date, const QTime& time = QTime(0, 0)) { return QDateTime(date, time, Qt::UTC); }

}  // namespace

QString FieldExportText(const dataset::TField* field)
{
    if (field->IsNull())
        return QString();
    switch (field->DataType()) {
        case TFieldType::ftBoolean:
            return field->AsBoolean() ? kTrueText : kFalseText;
        case TFieldType::ftDate:
            return dataset::FormatDateTime(dataset::CzechFormat::shortDateFormat(), Unzoned(field->AsDate()));
        case TFieldType::ftTime:
            return dataset::FormatDateTime(dataset::CzechFormat::longTimeFormat(),
                                           Unzoned(QDate(1899, 12, 30), field->AsTime()));
        case TFieldType::ftDateTime: {
            const QDateTime value = field->AsDateTime();
            if (value.time() == QTime(0, 0))
                return dataset::FormatDateTime(dataset::CzechFormat::shortDateFormat(), value);
            return dataset::FormatDateTime(
                dataset::CzechFormat::shortDateFormat() + QLatin1Char(' ') + dataset::CzechFormat::longTimeFormat(),
                value);
        }
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return dataset::FormatFloat(QString(), field->AsFloat());
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return QString::number(field->AsLargeInt());
        default:
            return field->AsString();
    }
}

void SetFieldFromText(dataset::TField* field, const QString& text)
{
    if (field->DataType() == TFieldType::ftBoolean) {
        field->SetAsBoolean(text.compare(kTrueText, Qt::CaseInsensitive) == 0);
        return;
    }
    field->SetText(text);
}

bool IsSystemStampField(const QString& fieldName)
{
    for (const char* name : {"Uzivatel", "Zmeneno", "UID"})
        if (fieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsImportTarget(const dataset::TField* field)
{
    return field && field->FieldKind() == dataset::TFieldKind::fkData && !IsSystemStampField(field->FieldName());
}

}  // namespace pelorn::exchange::csv
