#pragma once

#include "platform/dataset/Refusal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace pelorn::db {
class Database;
}

namespace pelorn::payroll {

// The electronic submission of the pension-insurance record sheets: the
// record-sheet forms of the company's forms table turned into one RELDP
// document (WINDOWS-1250, short element and attribute names) and saved as
// a file for sending.

// The form definitions of the record sheets.
const QStringList& EldpDefinitions();

// One record sheet of the company's forms table.
struct TEldpForm {
    int Klic = 0;
    QString DefID;
    QString Period;
    QString Caption;
    QString Characteristics;
    QString UsrPozn;
    QString Body;
};

// The record sheets of the company's forms table (the shared database), by
// key; forms of other definitions are left out. Refused without the right
// to read the monthly wages.
dataset::TRefusal ReadEldpForms(db::Database& shared, std::vector<TEldpForm>& forms);

// A value of a form data text: the first line after "[Values]" (up to the
// next section line) whose text before its first "=" equals Name, case
// counting unless IgnoreCase; empty when there is none.
QString EldpFormValue(const QString& body, const QString& name, bool ignoreCase = false);
// "yyyy-mm-dd" of a value the program reads as a date ("d.m.yyyy"); empty
// for any other text.
QString ReldpDate(const QString& value);
// One attribute fragment: name="value" with "&", "<", ">", "'" and the
// double quote escaped and trailing blanks dropped; empty for an empty value.
QString ReldpAttribute(const QString& name, const QString& value);

// The prolog and the RELDP element's start with the submitter's attributes
// taken from the form data text.
QString BuildReldpHead(const QString& body);
// The record of one form data text, from "<reldp " to "</reldp> ".
QString BuildReldpRecord(const QString& body);
inline const QString kReldpClose = QStringLiteral("</RELDP> ");

// The refusal of forms of more than one submitter.
extern const QString kRefusalEldpSubmitters;
// The RELDP document of the forms' data texts in their order: the head from
// the first, one record for each, the closing fragment. Forms that differ
// in the submitter's identification (ICOrgce) or variable symbol
// (OrgceVariabilniSymbol) are refused, naming them (Captions, in the same
// order as Bodies), and Document is left empty. Refused as well without the
// right to read the monthly wages.
dataset::TRefusal BuildReldpDocument(const QStringList& bodies, const QStringList& captions, QString& document);

// The text in windows-1250; a character the code page lacks is written as
// a numeric character reference ("&#xF1;"), which is sound in the values
// of an XML document whose names are ASCII.
QByteArray EncodeXmlWindows1250(const QString& text);

// Writes the bytes to the file through a temporary file renamed into place
// when complete; false (the old file intact) when it cannot be written.
bool SaveBytesToFile(const QString& fileName, const QByteArray& bytes);

// The refusal of a file that cannot be written.
extern const QString kRefusalEldpFile;
// The default name of the document's file: "RELDP_" + IČO + "_" + year +
// ".xml" in the user's documents folder.
QString DefaultReldpFileName(const QString& ico, int year);
// Saves the document in windows-1250 (EncodeXmlWindows1250). Refused with
// a Czech message naming the file when it cannot be written, and without
// the right to read the monthly wages; nothing is written then.
dataset::TRefusal SaveReldpFile(const QString& document, const QString& fileName);

}  // namespace pelorn::payroll
