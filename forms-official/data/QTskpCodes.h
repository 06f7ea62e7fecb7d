#pragma once

#include <QString>

namespace pelorn::forms_official {

// The name of an official-form code ("Přiznání k DPH vz. 9" for 14); empty
// for a code the program does not know. Several codes share one name (the
// same form in the code lists of different years).
QString TskpCodeName(int code);
// The caption of a stored form: the code's name, then ", " and the system
// note when there is one, then " - " and the user's note when there is one.
QString TskpCaption(int code, const QString& sysPozn, const QString& usrPozn);
// The caption of a form made from a definition of the external program
// (code -1): its caption, then ", " and the period, ", " and the system
// note, " - " and the user's note, each when not empty.
QString TskpDefinitionCaption(const QString& caption, const QString& period, const QString& sysPozn,
                              const QString& usrPozn);
// The code of a form made from such a definition.
inline constexpr int kTskpDefinitionCode = -1;

// The decimal separator of a number text: "." when it holds a point, ","
// when it holds a comma and no point, empty otherwise.
QString TskpDecimalSeparator(const QString& numberText);
// The longest text a form's edit field takes when it has no length of its own.
inline constexpr int kTskpFieldMaxLength = 300;
int TskpFieldMaxLength();

// The kind of a value handed to the external form-filling program.
enum class TExchangeValueKind { Text, Number, Date };
// A value of the exchange file between double quotes; empty text stays
// empty. A date's points become slashes (31.12.2008 is "31/12/2008") and a
// number's decimal comma a point (1234,50 is "1234.50"); a text is kept as
// it is ("s.r.o." stays). A double quote inside the value is doubled.
QString QuoteExchangeValue(const QString& text, TExchangeValueKind kind);

}  // namespace pelorn::forms_official
