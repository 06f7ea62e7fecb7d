#pragma once

#include <QString>

// Helpers of the conversion of older data that cut old text fields into the
// program's structured fields. Display-free; they never fail on any text.
namespace pelorn::exchange::conversion {

// A person's name written as one text, in the four name fields of the
// address and employee records.
struct TPersonName {
    QString TitlesBefore;  // "Ing.", "JUDr.Ing."
    QString FirstName;
    QString Surname;
    QString TitlesAfter;  // "CSc.", "PhD"
};

// The text before the first blank is the first name, the text after it the
// surname. Academic titles written in front of the first name (with a dot,
// as in "Ing.Jan") are moved to TitlesBefore, the latest found in front of
// those found before; a salutation in front ("p.", "pí.") is dropped, any
// other text in front stays with the first name ("St. Jan"); "pan" and
// "paní" as the first name leave it empty. From the surname, the part from
// the first of "CSc", "DrSc", "PhD" or "MBA" on (in any case, at most 30
// characters) becomes TitlesAfter, and the surname is trimmed with a
// trailing comma removed. A text without a blank is the first name alone.
TPersonName SplitPersonName(const QString& name);

// The value that follows the prefix in the text, removed from it with the
// prefix and the one separator before the prefix; what follows a comma in
// the value stays in the text ("Platba v/12345,k/0308" with "v/" gives
// "12345" and leaves "Platba,k/0308"), and leading commas of the text are
// dropped. Empty, with the text unchanged, when the prefix is empty, is
// "/" alone or is not in the text.
QString ExtractPrefixedValue(const QString& prefix, QString& text);

// The halves of an old bank account written as number "/" code: the number
// is the part before the first "/" (empty without one, not trimmed); the
// code the four characters after it (without "/", the first four), empty
// when they are fewer than four without trailing blanks.
QString AccountNumberPart(const QString& text);
QString BankCodePart(const QString& text);

// The columns of the old cash journal, by their two-digit codes compared as
// texts by character codes: receipts "09" to "11", "17" to "21" and from
// "30" on; expenses "12" to "16" and "22" to "29".
bool IsReceiptColumn(const QString& code);
bool IsExpenseColumn(const QString& code);

// The markers of the symbols in old texts, from "PREFIXES.INI" (section
// "PREFIXES"); a missing file, key or value gives the default.
struct TConversionPrefixes {
    QString PrefVS = QStringLiteral("v");  // variable symbol
    QString PrefKS = QStringLiteral("k");  // constant symbol
    QString PrefJD = QStringLiteral("j");
};
// The user's copy in the writable folder is read first, then the shipped
// file in the program's "UTILS" folder; the first that exists counts.
TConversionPrefixes ReadConversionPrefixes(const QString& writableFolder, const QString& utilsFolder);

}  // namespace pelorn::exchange::conversion
