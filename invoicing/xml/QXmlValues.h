#pragma once

#include "foundation/FErrors.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>

namespace pelorn::invoicing::xml {

// The value formats of the invoice and order XML documents. Every writer and
// reader of the format converts through these routines, whatever the locale.

// A value of a document that does not convert: the message names the element
// and the text ("Prvek Rows/Row/Quantity obsahuje hodnotu 'deset', která
// není číslo."). The importing window lists that document as failed.
class EXmlValueError : public EConvertError {
public:
    using EConvertError::EConvertError;
};

// Rounded to hundredths by RoundEx (halves away from zero) and written with
// two decimals and "." ("1234.50", "-0.01"); a value that rounds to zero is
// "0.00". EConvertError for an infinite or undefined value.
QString FloatToXml(double value);
// FloatToXml's texts of the values converted lately, kept by the bits of
// the value: a pack repeats few distinct amounts (rates, quantities, unit
// prices, zero), whose texts are then shared instead of made again. Each
// text is the one FloatToXml gives for the value; an infinite or undefined
// value raises as there. One object per writer (not shared between
// threads).
class TXmlNumberTexts {
public:
    QString Text(double value);

private:
    static constexpr int kSlotBits = 9;
    struct TSlot {
        quint64 Bits = 0;
        QString Text;  // null: the slot holds no value yet
    };
    std::array<TSlot, size_t(1) << kSlotBits> m_slots;
};
// The same for the bytes a pack holds: FloatToXml's text of the values
// converted lately as UTF-8 (ASCII), made without a QString. The bytes stay
// valid until the next call.
class TXmlNumberBytes {
public:
    QByteArrayView Bytes(double value);

private:
    static constexpr int kSlotBits = 9;
    struct TSlot {
        quint64 Bits = 0;
        qint8 Size = -1;  // -1: the slot holds no value yet
        char Text[23];    // the longest text of a value below 1e15: sign, 15 digits, ".", 2 digits
    };
    std::array<TSlot, size_t(1) << kSlotBits> m_slots;
    QByteArray m_long;  // the text of a value beyond exact hundredths
};
// Decimal digits with a leading "-" when negative.
QString IntToXml(int value);
// "yyyy-mm-dd"; an invalid (zero) date gives an empty text.
QString DateToXml(const QDate& date);
// "yyyy-mm-ddThh:nn:ss.zz": the milliseconds with two digits below 100 and
// three from 100 on; an invalid (zero) date gives an empty text.
QString DateTimeToXml(const QDateTime& dateTime);
// DateTimeToXml's text of midnight of the date, in whatever time zone;
// an invalid (zero) date gives an empty text.
QString MidnightToXml(const QDate& date);
// "true" or "false".
QString BoolToXml(bool value);
// The text as it is.
QString StrToXml(const QString& text);

// Text of a document with the XML white space (space, tab, carriage return,
// line feed) removed at both ends.
QString XmlTrim(const QString& text);
// The same without a copy: the part of the text inside the white space.
QStringView XmlTrimmed(QStringView text);

// The readers. Each trims its text first; an empty text is 0 or no date.
// Element names the element in a refusal (EXmlValueError).
//
// A number: an optional sign, digits and one decimal separator, "." or ","
// alike; no thousands separators, no exponent.
double XmlToFloat(const QString& text, const QString& element);
// The number of a trimmed, non-empty text in the form XmlToFloat reads;
// false (value untouched) for any other text.
bool XmlTextToFloat(QStringView text, double& value);
// An integer: an optional sign and digits within the range of int.
int XmlToInt(const QString& text, const QString& element);
// A date: "yyyy-mm-dd", or a date and time in the form XmlToDateTime reads,
// of which the written date is taken.
QDate XmlToDate(const QString& text, const QString& element);
// A date and time: "yyyy-mm-ddThh:nn:ss" with an optional fraction and an
// optional offset ("Z", "+hh:mm", "-hh:mm"), or a plain date (midnight); the
// same instant in the program's local time. The fraction is dropped: the
// written form "ss.zz" is no decimal fraction of a second below 100 ms.
QDateTime XmlToDateTime(const QString& text, const QString& element);
// The trimmed text.
QString XmlToStr(const QString& text);

// The payment method letter as the word of PaymentType ("B" "BankTransfer");
// a letter not in the table is "NonSpecific".
QString PaymentTypeToXml(const QString& letter);
// The word back to its letter; a word not in the table is "N".
QString XmlToPaymentType(const QString& word);

// DocumentCaption of an issued invoice by its document type: "F" "FAKTURA -
// daňový doklad", "Z", "P", "D", "J"; any other type an empty text.
QString InvoiceCaption(const QString& typDokladu);
// TaxVoucher of an issued invoice: "true" for the types "F" and "D".
QString InvoiceTaxVoucher(const QString& typDokladu);
// VatSource: "NetPayment" when the prices include VAT, else "TaxableValue".
QString VatSourceToXml(bool pricesWithVat);

// The group of a VATTableRow by its rate: 10 or more the basic rate, above 0
// and below 10 the reduced rate, anything else the zero rate.
enum class TVatGroup { Basic = 0, Reduced = 1, Zero = 2 };
TVatGroup VatGroupOfRate(double rate);

}  // namespace pelorn::invoicing::xml
