#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace pelorn::dataset {

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftBlob,
};

enum class TFieldKind { fkData, fkCalculated, fkLookup };

// One field of a dataset. Its value lives in the dataset's active record
// buffer; a field holds its rules (type, size, read-only, required, formats)
// and its events. Values are QVariants: an invalid QVariant is NULL.
// A string field never holds an empty string: empty text is NULL and NULL
// reads as empty text, as the stored tables always had it.
class TField {
public:
    TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size, TFieldKind kind);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;
    virtual ~TField();

    TDataSet* DataSet() const { return m_dataSet; }  // not owned
    const QString& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_kind; }
    int Size() const { return m_size; }
    // Position in the dataset's field list.
    int Index() const { return m_index; }
    bool IsBlob() const { return m_dataType == TFieldType::ftMemo || m_dataType == TFieldType::ftBlob; }
    bool IsNumeric() const;
    bool Calculated() const { return m_kind == TFieldKind::fkCalculated; }
    bool Lookup() const { return m_kind == TFieldKind::fkLookup; }

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString& label) { m_displayLabel = label; }
    QString DisplayName() const { return DisplayLabel(); }
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format) { m_displayFormat = format; }
    const QString& EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString& format) { m_editFormat = format; }
    // "true text;false text" of a boolean field; "Ano;Ne" unless set.
    const QString& DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const QString& values) { m_displayValues = values; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool Required() const { return m_required; }
    void SetRequired(bool value) { m_required = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }
    int DisplayWidth() const;
    void SetDisplayWidth(int value) { m_displayWidth = value; }
    // Whether a value may be written now (dataset in edit or insert, field
    // not read-only, dataset not read-only).
    bool CanModify() const;

    // Range of a numeric field; both 0: no range beyond the type's own.
    double MinValue() const { return m_minValue; }
    double MaxValue() const { return m_maxValue; }
    void SetMinValue(double value) { m_minValue = value; }
    void SetMaxValue(double value) { m_maxValue = value; }
    // A currency field shows its amount with the currency sign when it has
    // no display format.
    bool Currency() const { return m_currency; }
    void SetCurrency(bool value) { m_currency = value; }

    // Lookup field: KeyFields of this dataset are looked up in
    // LookupDataSet by LookupKeyFields, giving LookupResultField.
    TDataSet* LookupDataSet() const { return m_lookupDataSet; }  // not owned
    void SetLookupDataSet(TDataSet* dataSet) { m_lookupDataSet = dataSet; }
    const QString& KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString& fields) { m_keyFields = fields; }
    const QString& LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString& fields) { m_lookupKeyFields = fields; }
    const QString& LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString& field) { m_lookupResultField = field; }

    // Value access. Writing runs the field's rules (read-only, type, size,
    // range), then OnValidate, then stores the value, then OnChange.
    QVariant Value() const;
    void SetValue(const QVariant& value);
    // A value a rule gives the field (a total, a value copied from
    // another record): converted and checked as SetValue does (read-only,
    // type, size, range, the data set in edit or insert and modifiable),
    // stored, the calculated fields and the controls told; the field's
    // OnValidate and OnChange do not run, as they answer a value the user
    // typed. The record's save runs every rule of the record as ever.
    void SetValueQuietly(const QVariant& value);
    // The value the record had when the edit began (NULL for a new record).
    QVariant OldValue() const;
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString& value);
    int AsInteger() const;
    void SetAsInteger(int value) { SetValue(value); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value) { SetValue(value); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetValue(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }
    QDate AsDate() const;
    void SetAsDate(const QDate& value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }
    QTime AsTime() const;
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }
    QByteArray AsBytes() const;

    // The edit text (EditFormat, then OnGetText with DisplayText false) and
    // its setter (OnSetText when assigned, else the text parsed).
    QString Text() const;
    void SetText(const QString& text);
    // The display text (DisplayFormat, then OnGetText with DisplayText true).
    QString DisplayText() const;

    // Converts a value to this field's stored form: throws EDatabaseError
    // with a Czech message when the value does not fit the type or range.
    // A string longer than the field's size is cut to the size.
    QVariant ConvertValue(const QVariant& value) const;
    // Formats a stored value as display or edit text without the events.
    QString FormatValue(const QVariant& value, bool display) const;
    // Parses a text into a value of this field; throws EDatabaseError.
    QVariant ParseText(const QString& text) const;

    void FocusControl();

    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

private:
    // The value where the data set keeps it: the accessors read it at once
    // instead of copying it.
    const QVariant& ValueRef() const;
    friend class TDataSet;
    TDataSet* m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    int m_size;
    TFieldKind m_kind;
    int m_index = -1;
    QString m_displayLabel;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_displayValues = QStringLiteral("Ano;Ne");
    bool m_readOnly = false;
    bool m_required = false;
    bool m_visible = true;
    bool m_currency = false;
    int m_tag = 0;
    int m_displayWidth = 0;
    double m_minValue = 0;
    double m_maxValue = 0;
    TDataSet* m_lookupDataSet = nullptr;
    QString m_keyFields;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
};

// The typed kinds. They only fix the type; the rules live in TField.
class TStringField : public TField {
public:
    TStringField(TDataSet* d, const QString& n, int size, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftString, size, k)
    {
    }
};
class TSmallintField : public TField {
public:
    TSmallintField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftSmallint, 0, k)
    {
    }
};
class TIntegerField : public TField {
public:
    TIntegerField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftInteger, 0, k)
    {
    }
};
class TLargeintField : public TField {
public:
    TLargeintField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftLargeint, 0, k)
    {
    }
};
class TBooleanField : public TField {
public:
    TBooleanField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftBoolean, 0, k)
    {
    }
};
class TFloatField : public TField {
public:
    TFloatField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftFloat, 0, k)
    {
    }

protected:
    TFloatField(TDataSet* d, const QString& n, TFieldType t, TFieldKind k) : TField(d, n, t, 0, k) {}
};
class TCurrencyField : public TFloatField {
public:
    TCurrencyField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TFloatField(d, n, TFieldType::ftCurrency, k)
    {
        SetCurrency(true);
    }
};
class TDateField : public TField {
public:
    TDateField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftDate, 0, k)
    {
    }
};
class TTimeField : public TField {
public:
    TTimeField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftTime, 0, k)
    {
    }
};
class TDateTimeField : public TField {
public:
    TDateTimeField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftDateTime, 0, k)
    {
    }
};
class TMemoField : public TField {
public:
    TMemoField(TDataSet* d, const QString& n, int size = 0, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftMemo, size, k)
    {
    }
};
class TBlobField : public TField {
public:
    TBlobField(TDataSet* d, const QString& n, TFieldKind k = TFieldKind::fkData)
        : TField(d, n, TFieldType::ftBlob, 0, k)
    {
    }
};

}  // namespace pelorn::dataset
