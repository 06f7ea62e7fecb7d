#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// Lines of separated values as the CSV wizards read and write them: the
// separator between values, the delimiter around a wrapped value. The rule
// is the standard one, so that whatever the export writes reads back
// exactly and files from spreadsheets read as they were meant:
//  - a delimiter inside a wrapped value is written doubled and a doubled
//    delimiter reads as one;
//  - a wrapped value may hold line breaks and then spans lines of the file;
//  - a single delimiter inside a wrapped value that is followed by neither
//    the separator nor the end of the line is read leniently as part of
//    the value ("'x'y';z" gives x'y and z), and a wrapped value that never
//    closes runs to the end of the line.
// Blanks are part of the values; nothing is trimmed.
namespace pelorn::exchange::csv {

// The separator box's text for the tab character.
inline const QString kTabText = QStringLiteral("<tabelátor>");
// The list separator the program uses in place of the system's.
inline constexpr QChar kListSeparator = QLatin1Char(';');
// Lines of written files end with CR LF.
inline const QString kLineEnd = QStringLiteral("\r\n");

// The file's text cut into records: each record is one line of the file,
// or several when a wrapped value holds line breaks. Lines end with LF,
// CR LF or CR; the line break of the last line is optional and an empty
// text has no record. The record texts keep their own content verbatim
// (the line breaks inside wrapped values included).
QStringList SplitCsvRecords(const QString& text, QChar separator, QChar delimiter);

// Splits one record into its values (the rule above). An empty record
// gives one empty value; a record ending with the separator has one more,
// empty, value.
void SplitCsvLine(QChar separator, QChar delimiter, const QString& line, QStringList& values);

// When a value is wrapped in the delimiter: mode 0 only where it has to
// be (the value holds the separator, the delimiter or a line break, or
// begins with the delimiter); mode 1 every value of a string field and
// where mode 0 wraps; mode 2 always. Wrapping doubles the delimiters
// inside the value.
enum class TCsvDelimiterMode { Needed = 0, Text = 1, All = 2 };
QString QuoteCsvValue(const QString& value, bool isStringField, TCsvDelimiterMode mode, QChar separator,
                      QChar delimiter);

// The character a separator box's text stands for in the export:
// a text of one character is that character, "<tabelátor>" the tab, any
// other text (the empty one too) ";".
QChar ExportSeparatorFromText(const QString& text);
// The character a format box's text stands for in the import: its first
// character, a blank for an empty text, the tab for "<tabelátor>".
QChar ImportCharFromText(const QString& text);

// The code page of a written file.
enum class TCsvCodePage { Windows1250 = 0, Utf8 = 1 };

// The text of a file's bytes: a UTF-8 byte-order mark or bytes that are
// valid UTF-8 mean UTF-8 (the mark is dropped), anything else windows-1250.
QString DecodeCsvBytes(const QByteArray& bytes);
// The position of the first character of Text that windows-1250 lacks, or
// -1 when it has them all.
qsizetype FirstCharWithoutWindows1250(const QString& text);
// The bytes of a file: windows-1250 without a mark, or UTF-8 with its
// byte-order mark at the start of the file (AtFileStart).
QByteArray EncodeCsvText(const QString& text, TCsvCodePage codePage, bool atFileStart);

}  // namespace pelorn::exchange::csv
