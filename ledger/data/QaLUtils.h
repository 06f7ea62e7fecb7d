#pragma once

#include "foundation/FBankAccounts.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pelorn::db {
class Database;
class SqlBuilder;
}  // namespace pelorn::db
namespace pelorn::dataset {
class TDataSet;
class TField;
}  // namespace pelorn::dataset
namespace pelorn::data {
struct TCheckList;
}

// The ledger's small services that need no open company: partner and
// account texts, bank-account numbers, identification numbers, CSV fields,
// required-field checks and existence tests.
namespace pelorn::ledger {

struct TFirmaUctData;

// --- texts ----------------------------------------------------------------------
// Nazev, or Prijmeni when Nazev is empty, followed by "/ " and the place
// when the place is not empty.
QString FormatNazevInformativni(const QString& nazev, const QString& prijmeni, const QString& misto);
// "" for 1 unit, otherwise "/" and the number of units.
QString FormatKurzJednotka(double units);
QString GetKurzLabel();
// The posting mode's text ("A" "Automaticky", "N" "Neúčtovat", "P"
// "Později", "?" "Nevím", "S" "V položkách souhrnného dokladu"); "" otherwise.
QString ZpusobUctovaniText(const QString& code);
// The cash-journal column type's text ("P", "V", "OP", "OV", "X"); "" otherwise.
QString SloupecTypText(const QString& typ);
// The default of a document's VAT flag: the argument itself.
bool DefaultZpracovatDPH(bool isVatPayer);
// The supply-kind name of a VAT type: received ("P") "Pořízení z EU",
// "Dovoz mimo EU", "Nákup tuzemsko"; issued "Dodání do EU", "Vývoz mimo EU",
// "Prodej tuzemsko" by the EU and foreign flags; "" for another kind.
QString NazevPlneni(const QString& plneni, bool eu, bool zahranicni);

// --- amounts ----------------------------------------------------------------------
// |A − B| ≥ 1, both amounts rounded to hundredths first.
bool AmountsDifferByOneOrMore(double a, double b);
// Null for blank text, else the number rounded to 2 decimals. Text that is
// no number raises EConvertError "'%s' není platná číselná hodnota".
QVariant ParseAmountToVariant(const QString& text);
// When the date field holds a date, every Null amount field (null pointers
// skipped) becomes 0. The dataset must be in edit or insert.
void ZeroNullAmountsIfDated(dataset::TField* dateField, dataset::TField* a1, dataset::TField* a2, dataset::TField* a3,
                            dataset::TField* a4, dataset::TField* a5);

// --- check lists --------------------------------------------------------------------
// Moves each line of List to Target as Prefix + "(" + Detail + "): " + line
// (or Prefix + ": " + line without Detail); List is emptied.
void AppendPrefixedMessages(QStringList& list, const QString& prefix, const QString& detail, QStringList& target);
// An empty string field, or a date field without a date, adds "Nezadaná
// hodnota údaje %s." (Short) or the long form with the field's label, the
// field as the line's object, and Count + 1. Other fields pass.
void CheckRequiredField(dataset::TField* field, data::TCheckList& list, int& count, bool shortText);

// --- identification and bank-account numbers ------------------------------------------
// The Czech identification number (IČO): up to 8 digits, left-padded with
// zeros; weights 8..2 on the first seven; the eighth is (11 − sum mod 11)
// mod 10. Anything but digits fails, and so does an empty text.
bool IsValidIco(const QString& ico);
// The account as a 6-digit prefix, "-" and a 10-digit number: the text
// is split at its first "-" wherever it stands (the prefix before it, the
// number after it, each zero-padded); without "-" the whole text is
// zero-padded to 16 and split 6 + 10. Blanks and a bank code after "/"
// are left out; a part longer than its width stays whole (such a text is
// no valid account, IsValidBankAccount).
QString NormalizeBankAccountNumber(const QString& account);
// Characters 1–6 without leading zeros and, when these are not empty, "-"
// and characters 7–16; otherwise the whole text without leading zeros.
QString DenormalizeBankAccountNumber(const QString& account);
// A 16-character ABO account in the bank's internal digit order rearranged
// to the standard order; any other length gives "".
QString AboAccountToStandard(const QString& account);
// The one check of a Czech bank account (foundation/FBankAccounts.h).
using pelorn::IsValidBankAccount;

// --- CSV -------------------------------------------------------------------------------
// The n-th (1-based) comma-separated field of the line. A comma inside
// straight double quotes does not separate; the straight double quotes and
// the closing typographic quote "”" are removed. "" when there is no such field.
QString CsvField(const QString& line, int n);
// CsvField with "." replaced by the decimal comma, converted when it is a
// number, else 0.
double CsvFloat(const QString& line, int n);

// --- small file and text helpers -------------------------------------------------------
// The mark that stands for a line break inside one line of a form data
// text: the dot above (U+02D9, the byte 255 of windows-1250, the code page
// of the exchange files) followed by "#".
inline constexpr char16_t kLineBreakMark = u'\u02D9';
// CR LF replaced by kLineBreakMark followed by "#".
QString EscapeLineBreaks(const QString& text);
// The escaped line breaks back to CR LF: kLineBreakMark + "#", and
// U+00FF + "#" that texts written by earlier versions hold.
QString UnescapeLineBreaks(const QString& text);
// The text with one more nested section: an empty Text starts as
// "[NestedSections]", otherwise its lines "[/NestedSections]" are removed;
// then CR LF, "[" + Name + "]", CR LF, Section and "[/" + Name + "]" are
// appended, the whole trimmed, and CR LF and "[/NestedSections]" close it.
// Adding to the text before its line breaks are escaped keeps one
// container for every section.
QString AddNestedSection(const QString& text, const QString& name, const QString& section);
// A new GUID in its "{…}" form, upper case.
QString NewGuidString();
// Folder/Base(n)Extension for the first n from 1 to 1000 whose file does not
// exist; empty when all of them exist (never a name in use).
QString NumberedFileName(const QString& folder, const QString& base, const QString& extension);

// --- existence tests and counts ----------------------------------------------------------
// Whether a record with the two values exists; the dataset's position is kept.
bool RecExistsByTwoFields(dataset::TDataSet& dataSet, const QString& field1, const QVariant& value1,
                          const QString& field2, const QVariant& value2);
// Whether a record whose field holds the value exists; position kept.
bool TableHasFieldValue(dataset::TDataSet& dataSet, const QString& fieldName, const QVariant& value);
// The rows of the table matching the condition (built with the quoting SQL
// builders, values bound); −1 when the table or statement fails.
int CountRecordsWhere(db::Database& database, const QString& tableName, const db::SqlBuilder& condition);
// MAX of an integer field over the matching rows; 0 when nothing matches.
int MaxIntFieldWhere(db::Database& database, const QString& fieldName, const QString& tableName,
                     const db::SqlBuilder& condition);

// --- a company's main bank account read from its folder ----------------------------------
// The main account (Hlavni true) of a company that need not be the open
// one: its shared database (the folder Dir, or the server schema Schema of
// a networked company) is opened read-only for the read. True only when
// exactly one row is marked main; the fields of the first row otherwise
// (all empty when none or when the data cannot be read).
bool ReadMainBankAccount(const QString& dir, const QString& schema, TFirmaUctData& data);
// The same on an open company database.
bool ReadMainBankAccount(db::Database& database, TFirmaUctData& data);

}  // namespace pelorn::ledger
