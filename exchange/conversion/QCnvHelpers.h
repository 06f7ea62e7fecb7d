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

}  // namespace pelorn::exchange::conversion
