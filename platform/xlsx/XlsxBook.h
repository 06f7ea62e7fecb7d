#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

// A workbook as plain data, the form in which the spreadsheet's workbooks
// go to and come from files: Office Open XML workbooks (".xlsx") written
// through libxlsxwriter and read by our own reader, and the older Excel 97
// workbooks (".xls") read for their values by our own record reader.
namespace pelorn::xlsx {

// Line styles of cell edges, in the workbook format's own numbering.
enum TBookBorderStyle : int {
    kBorderNone = 0,
    kBorderThin = 1,
    kBorderMedium = 2,
    kBorderThick = 5,
    kBorderDouble = 6,
};

// Horizontal alignment, in the workbook format's own numbering.
enum TBookAlign : int {
    kAlignGeneral = 0,
    kAlignLeft = 1,
    kAlignCenter = 2,
    kAlignRight = 3,
    kAlignFill = 4,
    kAlignJustify = 5,
};

// The built-in number formats the spreadsheet chooses for its values.
inline constexpr int kNumFmtGeneral = 0;
inline constexpr int kNumFmtDate = 14;      // d.m.yyyy
inline constexpr int kNumFmtTime = 21;      // h:mm:ss
inline constexpr int kNumFmtDateTime = 22;  // d.m.yyyy h:mm

// One cell. Value is what the cell shows:
// - null (or invalid): nothing (the cell may still carry its format);
// - bool;
// - a number (any integer or floating type); dates are numbers too, the
//   days since the format's day zero (DateTimeToSerial), with a date
//   number format;
// - QDate, QDateTime or QTime, accepted by the writer as the number of the
//   moment (with NumFmt 14, 22 or 21 when NumFmt is general);
// - a text (QString); with Error set, the text is an error value such as
//   "#DIV/0!", "#NAME?", "#REF!" or "#VALUE!".
// Formula is the formula as typed, with its leading "=" ("=SUM(B3:B12)");
// for a formula cell Value is its computed result. The file keeps a result
// that is a number as a number and any other (a text, TRUE or FALSE, an
// error value) as its text; an error value without a formula is kept as
// the formula that gives it ("=#N/A").
// NumFmtCode is a number format of the file's own; when it shows a date or
// a time, the reader sets NumFmt to the built-in format nearest to it.
struct TBookCell {
    int Row = 0, Col = 0;  // from 0
    QVariant Value;
    QString Formula;
    bool Error = false;
    int NumFmt = kNumFmtGeneral;  // a built-in number format
    QString NumFmtCode;           // a format of the file's own, in place of NumFmt (empty: none)
    QString FontName;             // empty: the workbook's default font
    double FontSize = 0;          // points; 0: the default size
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    int HAlign = kAlignGeneral;
    int BorderLeft = kBorderNone, BorderTop = kBorderNone, BorderRight = kBorderNone, BorderBottom = kBorderNone;
};

// A rectangle of cells, inclusive, from 0.
struct TBookRange {
    int FirstRow = 0, FirstCol = 0, LastRow = 0, LastCol = 0;
    friend bool operator==(const TBookRange&, const TBookRange&) = default;
};

// The width of a column in characters of the default font, as the
// workbook's column dialog shows it.
struct TBookColumnWidth {
    int Col = 0;
    double Width = 0;
};

struct TBookSheet {
    QString Name;
    std::vector<TBookCell> Cells;  // any order; one entry per cell
    // More cells, handed to the writer one at a time after Cells, so that a
    // large sheet need not be copied first: each call sets every member of
    // the cell and answers whether there was one. The writer alone uses it.
    std::function<bool(TBookCell&)> MoreCells;
    std::vector<int> HiddenRows;
    std::vector<int> HiddenCols;
    std::vector<TBookRange> Merges;
    std::vector<TBookColumnWidth> ColumnWidths;
};

// A name given to a range of cells: Sheet is the index of the range's sheet
// among TBook::Sheets; a local name belongs to that sheet alone, any other
// to the whole workbook.
struct TBookDefinedName {
    QString Name;
    int Sheet = 0;
    TBookRange Range;
    bool Local = false;
    friend bool operator==(const TBookDefinedName&, const TBookDefinedName&) = default;
};

// Whether a text can name a range in a workbook file: a letter, "_" or "\"
// first, then letters, digits, "_", "." and "\", at most 255 characters,
// and no cell reference ("AB12", "R1C1", "R", "C").
bool IsDefinedName(const QString& name);

struct TBook {
    std::vector<TBookSheet> Sheets;
    std::vector<TBookDefinedName> Names;
};

// A workbook file that cannot be read or written. The message is the
// Czech text for the user, "Chybný formát souboru %s" with the file's name
// for a file that cannot be read; Detail says what was wrong with it.
class TBookFileError : public std::runtime_error {
public:
    TBookFileError(const QString& message, const QString& detail);
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// The number of a moment in the workbook's 1900 date system: whole days
// since 30.12.1899 plus the share of the day. The dates before 1.3.1900
// keep the system's count, which takes 1900 for a leap year (1.1.1900 is 1).
double DateTimeToSerial(const QDateTime& moment);
// The moment of a number of the 1900 date system; an invalid QDateTime for
// a negative number or one beyond the year 9999. The number 0 is 30.12.1899
// (the program's empty date), and 60, the day that never was, 28.2.1900.
QDateTime SerialToDateTime(double serial);
// What a number format shows of a moment: 0 for no date or time, else the
// built-in format nearest to it: 14 a date, 21 a time, 22 both. The
// built-in formats 14 to 22 and 45 to 47 are dates or times; a format code
// is one when it has day, month, year, hour or second fields outside its
// quoted texts and brackets (or an elapsed time such as "[h]"); "m" is a
// minute after an hour or before a second, else a month.
int DateFormatOf(int numFmt, const QString& code = {});

// Writes the workbook as an Office Open XML workbook, with its defined
// names (a name the format cannot hold is refused). Each formula goes
// with its computed result, so that programs that do not recalculate show
// the values. Raises TBookFileError ("Chyba při uložení souboru %s") when
// the file cannot be written or the book cannot be expressed in the format
// (a bad or repeated sheet name, a text too long for a cell, overlapping
// merges); an older file of that name then stays as it was.
void WriteXlsxBook(const TBook& book, const QString& path);

// What a reader takes in at most, so that an archive bomb or a file
// blown up to millions of cells is refused before it takes the memory.
struct TBookReadLimits {
    qint64 EntryBytes = 64 * 1024 * 1024;   // one unpacked part of the archive
    qint64 TotalBytes = 256 * 1024 * 1024;  // all unpacked parts together
    qint64 FileBytes = 64 * 1024 * 1024;    // an ".xls" file
    qint64 Cells = 2'000'000;               // cells the file lists, formatted empty ones too, all sheets
    int Sheets = 1024;
};

// Reads an Office Open XML workbook: values (shared and inline texts,
// numbers, booleans, errors), formulas with their cached results (shared
// formulas moved to their cells), number formats, fonts, horizontal
// alignment, edges, merges, hidden rows and columns, column widths, and the
// names of single ranges of cells (hidden and built-in names, and names of
// anything else, are passed over).
// Dates come as numbers with their date format (a workbook counted from
// 1904 is moved to the 1900 count). Raises TBookFileError
// ("Chybný formát souboru %s") for anything it cannot read or that goes
// beyond the limits.
TBook ReadXlsxBook(const QString& path, const TBookReadLimits& limits = {});

// Reads an Excel 97 workbook (".xls", the BIFF8 records of the compound
// file's Workbook stream): the sheets' names and their values, numbers,
// texts, booleans, errors and the last results of formulas, with dates as
// numbers with the format 14, 22 or 21; no formulas and no formats. An
// older version's workbook is refused. Raises TBookFileError as
// ReadXlsxBook.
TBook ReadXlsBook(const QString& path, const TBookReadLimits& limits = {});

}  // namespace pelorn::xlsx
