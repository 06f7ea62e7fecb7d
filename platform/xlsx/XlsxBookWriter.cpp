/*
 * Writes a TBook to an .xlsx file through libxlsxwriter. WriteXlsxBook opens a workbook on a
 * temporary file, writes the sheets in order, then the defined names, closes the workbook and
 * renames the file over the target. The helpers report trouble by throwing WriteRefusal, which
 * WriteXlsxBook catches, closes the workbook for and turns into a TBookFileError naming the path.
 * One FormatCache serves all the sheets, since formats belong to the workbook and not to a sheet.
 */
#include "platform/xlsx/XlsxBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace pelorn::xlsx {

namespace {

// The longest text a cell holds.
constexpr qsizetype kMaxCellText = 32767;

// The book cannot be expressed or written; the text goes to the user.
struct WriteRefusal {
    QString reason;
};

// Lets LXW_NO_ERROR pass and throws for anything else. The message is the caller's text with the
// library's reason in parentheses, or the reason alone when the caller's text is empty.
void Check(lxw_error result, const QString& what)
{
    if (result != LXW_NO_ERROR)
        throw WriteRefusal{what.isEmpty() ? QString::fromUtf8(lxw_strerror(result))
                                          : what + QStringLiteral(" (") + QString::fromUtf8(lxw_strerror(result)) +
                                                QLatin1Char(')')};
}

// Takes zero-based indexes and gives the name a user sees: row 0, column 27 is AB1. A negative
// column gives no letters, so a name can be built for a message before the range is checked.
QString CellName(int row, int col)
{
    QString letters;
    // Letters have no zero digit, hence the minus one at each step. For column 27, c is 28: 27 %
    // 26 = 1 gives B, then c = 27 / 26 = 1 gives A in front of it.
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// A refused write of a cell, named by the cell (the name built only then).
void CheckCell(lxw_error result, const TBookCell& cell)
{
    if (result != LXW_NO_ERROR)
        Check(result, CellName(cell.Row, cell.Col));
}

// The number format of a cell: its own, else the one its value asks for.
int EffectiveNumFmt(const TBookCell& cell)
{
    if (cell.NumFmt != kNumFmtGeneral)
        return cell.NumFmt;
    switch (cell.Value.typeId()) {
        case QMetaType::QDate:
            return kNumFmtDate;
        case QMetaType::QDateTime:
            // A date-time of exactly midnight is shown as a plain date; from the first millisecond
            // after it the time is shown too.
            return cell.Value.toDateTime().time().msecsSinceStartOfDay() == 0 ? kNumFmtDate : kNumFmtDateTime;
        case QMetaType::QTime:
            return kNumFmtTime;
        default:
            return kNumFmtGeneral;
    }
}

// What makes the look of a cell, as a key of the workbook's formats.
struct FormatKey {
    // The defaults below together mean a cell with no look of its own; FormatCache::For compares
    // with them to do without a format.
    int numFmt = kNumFmtGeneral;
    QString numFmtCode;
    QString fontName;
    double fontSize = 0;
    int fontStyle = 0;
    int hAlign = kAlignGeneral;
    int borders[4] = {};

    // Equality and qHash must cover the same fields. A field left out here would give a cell the
    // format of another look.
    bool operator==(const FormatKey& other) const
    {
        return numFmt == other.numFmt && fontSize == other.fontSize && fontStyle == other.fontStyle &&
               hAlign == other.hAlign && std::equal(std::begin(borders), std::end(borders), other.borders) &&
               numFmtCode == other.numFmtCode && fontName == other.fontName;
    }
};

size_t qHash(const FormatKey& key, size_t seed = 0)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.numFmt);
    seed = combine(seed, key.numFmtCode);
    seed = combine(seed, key.fontName);
    seed = combine(seed, key.fontSize);
    seed = combine(seed, key.fontStyle);
    seed = combine(seed, key.hAlign);
    for (int b : key.borders)
        seed = combine(seed, b);
    return seed;
}

// One format of the workbook per distinct look of the cells.
class FormatCache {
public:
    // The workbook is borrowed. It owns the formats and frees them when closed, so the cached
    // pointers are good only until workbook_close.
    explicit FormatCache(lxw_workbook* book) : m_book(book) {}

    lxw_format* For(const TBookCell& cell)
    {
        FormatKey key;
        // The key takes the effective format, so a date without a format of its own does not count
        // as the default look and gets its date format.
        key.numFmt = EffectiveNumFmt(cell);
        key.numFmtCode = cell.NumFmtCode;
        key.fontName = cell.FontName;
        key.fontSize = cell.FontSize;
        // One bit for each style: bold with underline is 1 | 4 = 5.
        key.fontStyle = int(cell.Bold) | int(cell.Italic) << 1 | int(cell.Underline) << 2 | int(cell.Strike) << 3;
        key.hAlign = cell.HAlign;
        key.borders[0] = cell.BorderLeft;
        key.borders[1] = cell.BorderTop;
        key.borders[2] = cell.BorderRight;
        key.borders[3] = cell.BorderBottom;
        // A cell of the default look goes without a format.
        if (key == FormatKey())
            return nullptr;
        auto it = m_formats.constFind(key);
        if (it != m_formats.constEnd())
            return *it;
        lxw_format* format = workbook_add_format(m_book);
        if (!format)
            throw WriteRefusal{QStringLiteral("Nedostatek paměti pro formát buňky")};
        // A format code of the cell's own wins over the index. Indexes from 164 up are the file
        // format's range for custom codes and mean nothing without the code, so they are not set.
        if (!cell.NumFmtCode.isEmpty()) {
            const QByteArray code = cell.NumFmtCode.toUtf8();
            format_set_num_format(format, code.constData());
        } else if (key.numFmt > 0 && key.numFmt < 164) {
            format_set_num_format_index(format, uint8_t(key.numFmt));
        }
        if (!cell.FontName.isEmpty()) {
            const QByteArray name = cell.FontName.toUtf8();
            format_set_font_name(format, name.constData());
        }
        if (cell.FontSize > 0)
            format_set_font_size(format, cell.FontSize);
        if (cell.Bold)
            format_set_bold(format);
        if (cell.Italic)
            format_set_italic(format);
        if (cell.Underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (cell.Strike)
            format_set_font_strikeout(format);
        // An alignment outside the library's range is left unset rather than refused.
        if (cell.HAlign > kAlignGeneral && cell.HAlign <= LXW_ALIGN_DISTRIBUTED)
            format_set_align(format, uint8_t(cell.HAlign));
        // An unknown border style becomes 0, no border, and the cast to a byte never cuts a larger
        // number into some other style.
        const auto border = [](int style) {
            return uint8_t(style > 0 && style <= LXW_BORDER_SLANT_DASH_DOT ? style : 0);
        };
        format_set_left(format, border(cell.BorderLeft));
        format_set_top(format, border(cell.BorderTop));
        format_set_right(format, border(cell.BorderRight));
        format_set_bottom(format, border(cell.BorderBottom));
        m_formats.insert(key, format);
        return format;
    }

private:
    lxw_workbook* m_book;
    QHash<FormatKey, lxw_format*> m_formats;
};

double NumberOf(const QVariant& v)
{
    switch (v.typeId()) {
        case QMetaType::QDate:
            return DateTimeToSerial(QDateTime(v.toDate(), QTime(0, 0)));
        case QMetaType::QDateTime:
            return DateTimeToSerial(v.toDateTime());
        case QMetaType::QTime:
            return v.toTime().msecsSinceStartOfDay() / 86400000.0;
        default:
            return v.toDouble();
    }
}

// Picks the values NumberOf may convert. Dates and times count as numbers; a text of digits stays
// a text, and a boolean is left out because WriteCell handles it on its own.
bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QTime:
            return true;
        default:
            return false;
    }
}

void WriteCell(lxw_worksheet* sheet, const TBookCell& cell, lxw_format* format)
{
    // Checked before the casts below: lxw_col_t has 16 bits, so column 65536 would otherwise wrap
    // to column 0 and land in the wrong place.
    if (cell.Row < 0 || cell.Col < 0 || cell.Row >= int(LXW_ROW_MAX) || cell.Col >= int(LXW_COL_MAX))
        throw WriteRefusal{
            // The message counts from one, as the user sees the sheet.
            QStringLiteral("Buňka mimo rozsah listu (řádek %1, sloupec %2)").arg(cell.Row + 1).arg(cell.Col + 1)};
    const auto row = lxw_row_t(cell.Row);
    const auto col = lxw_col_t(cell.Col);
    const QVariant& v = cell.Value;
    const bool empty = v.isNull() || !v.isValid();
    if (!cell.Formula.isEmpty() || cell.Error) {
        // A formula goes with its result; an error value on its own is the
        // formula that gives it. The format keeps numbers as numbers and
        // any other result as its text.
        QString formula = cell.Formula.isEmpty() ? v.toString() : cell.Formula;
        // A formula is passed on without its equals sign, so "=A1+B1" and "A1+B1" give the same
        // cell.
        if (formula.startsWith(QLatin1Char('=')))
            formula.remove(0, 1);
        const QByteArray text = formula.toUtf8();
        // A cell marked as an error takes the text branch even when its value is numeric, so that
        // the result is kept as the error's text.
        if (!empty && IsNumber(v) && !cell.Error) {
            CheckCell(worksheet_write_formula_num(sheet, row, col, text.constData(), format, NumberOf(v)), cell);
        } else {
            // Booleans are spelled in capitals as a spreadsheet shows them; QVariant's own text
            // would be in lower case.
            QString result;
            if (v.typeId() == QMetaType::Bool)
                result = v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if (!empty)
                result = v.toString();
            const QByteArray r = result.toUtf8();
            CheckCell(worksheet_write_formula_str(sheet, row, col, text.constData(), format, r.constData()), cell);
        }
        return;
    }
    if (empty) {
        // An empty cell is written only to carry its borders or other look. Without a format there
        // is nothing to store and the cell is skipped.
        if (format)
            CheckCell(worksheet_write_blank(sheet, row, col, format), cell);
        return;
    }
    if (v.typeId() == QMetaType::Bool) {
        CheckCell(worksheet_write_boolean(sheet, row, col, v.toBool() ? 1 : 0, format), cell);
    } else if (IsNumber(v)) {
        CheckCell(worksheet_write_number(sheet, row, col, NumberOf(v), format), cell);
    } else {
        const QString s = v.toString();
        // QString counts UTF-16 units: 32767 of them pass and 32768 are refused. Testing here lets
        // the message name both the cell and the limit.
        if (s.size() > kMaxCellText)
            throw WriteRefusal{
                QStringLiteral("Text buňky %1 je delší než 32 767 znaků").arg(CellName(cell.Row, cell.Col))};
        const QByteArray text = s.toUtf8();
        CheckCell(worksheet_write_string(sheet, row, col, text.constData(), format), cell);
    }
}

void WriteSheet(lxw_workbook* book, FormatCache& formats, const TBookSheet& s)
{
    const QByteArray name = s.Name.toUtf8();
    // The library's check also refuses a name that an earlier sheet of this workbook already has.
    const lxw_error nameCheck = workbook_validate_sheet_name(book, name.constData());
    if (s.Name.isEmpty() || nameCheck != LXW_NO_ERROR)
        throw WriteRefusal{QStringLiteral("Chybný název listu „%1“").arg(s.Name)};
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
    if (!sheet)
        throw WriteRefusal{QStringLiteral("Chybný název listu „%1“").arg(s.Name)};

    // Columns: their widths and hidden state together.
    std::map<int, std::pair<double, bool>> columns;
    // When a column is listed twice the last width wins. Columns out of range and negative widths
    // are skipped in silence, while a cell out of range refuses the whole book.
    for (const TBookColumnWidth& w : s.ColumnWidths)
        if (w.Col >= 0 && w.Col < int(LXW_COL_MAX) && w.Width >= 0)
            columns[w.Col].first = w.Width;
    for (int c : s.HiddenCols)
        if (c >= 0 && c < int(LXW_COL_MAX)) {
            // A width stored above is kept and only the hidden flag is set: width 20 becomes 20
            // and hidden. A column with no width of its own enters with the default one.
            auto [it, added] = columns.try_emplace(c, LXW_DEF_COL_WIDTH, true);
            it->second.second = true;
        }
    // Each column is set in a single call, because a second call for the same column would replace
    // the width and options of the first.
    for (const auto& [c, look] : columns) {
        lxw_row_col_options options = {};
        options.hidden = look.second ? 1 : 0;
        Check(worksheet_set_column_opt(sheet, lxw_col_t(c), lxw_col_t(c), look.first, nullptr, &options),
              QStringLiteral("Sloupec %1").arg(c + 1));
    }
    for (int r : s.HiddenRows) {
        if (r < 0 || r >= int(LXW_ROW_MAX))
            continue;
        lxw_row_col_options options = {};
        options.hidden = 1;
        Check(worksheet_set_row_opt(sheet, lxw_row_t(r), LXW_DEF_ROW_HEIGHT, nullptr, &options),
              QStringLiteral("Řádek %1").arg(r + 1));
    }
    // Merges first: the merge writes its own first cell, which the cell
    // written after it replaces.
    // Overlapping merges make a file that other programs take for damaged.
    std::vector<TBookRange> merged;
    for (const TBookRange& m : s.Merges) {
        // Any two opposite corners will do; they are put in order here, which the overlap test
        // below relies on.
        const int r1 = std::min(m.FirstRow, m.LastRow), r2 = std::max(m.FirstRow, m.LastRow);
        const int c1 = std::min(m.FirstCol, m.LastCol), c2 = std::max(m.FirstCol, m.LastCol);
        // A merge of one cell is dropped, since the library returns an error for it and that would
        // refuse the whole book.
        if (r1 == r2 && c1 == c2)
            continue;
        const QString what = QStringLiteral("Sloučené buňky %1:%2").arg(CellName(r1, c1), CellName(r2, c2));
        if (r1 < 0 || c1 < 0 || r2 >= int(LXW_ROW_MAX) || c2 >= int(LXW_COL_MAX))
            throw WriteRefusal{what};
        // Two ranges overlap when both their rows and their columns meet. B2:C3 meets A1:B2 in the
        // cell B2 and is refused; C1:D2 shares rows with A1:B2 but no column, and passes.
        for (const TBookRange& o : merged)
            if (r1 <= o.LastRow && o.FirstRow <= r2 && c1 <= o.LastCol && o.FirstCol <= c2)
                throw WriteRefusal{what + QStringLiteral(" se překrývají s %1:%2")
                                              .arg(CellName(o.FirstRow, o.FirstCol), CellName(o.LastRow, o.LastCol))};
        merged.push_back(TBookRange{r1, c1, r2, c2});
        Check(worksheet_merge_range(sheet, lxw_row_t(r1), lxw_col_t(c1), lxw_row_t(r2), lxw_col_t(c2), "", nullptr),
              what);
    }
    for (const TBookCell& cell : s.Cells)
        WriteCell(sheet, cell, formats.For(cell));
    // Further cells are pulled one at a time until MoreCells returns false, so a long sheet need
    // not be held in memory. The same cell object is passed to each call without being reset, so a
    // field that the callback leaves alone keeps its value from the cell before.
    if (s.MoreCells)
        for (TBookCell cell; s.MoreCells(cell);)
            WriteCell(sheet, cell, formats.For(cell));
}

// A sheet's name as formulas write it: in apostrophes (doubled inside)
// unless it is letters, digits and underscores only.
QString QuotedSheetName(const QString& name)
{
    // A leading digit asks for apostrophes too: 2024 becomes '2024'. Accented letters count as
    // letters and need none.
    bool plain = !name.isEmpty() && !name.at(0).isDigit();
    for (QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == u'_');
    if (plain)
        return name;
    QString quoted = name;
    // The inner apostrophes are doubled before the outer ones are added, or those would be doubled
    // as well: Jan's becomes 'Jan''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Splits the name at its first digit and puts a dollar sign before each part: AB12 becomes $AB$12.
QString AbsoluteCellName(int row, int col)
{
    const QString name = CellName(row, col);
    qsizetype digits = 0;
    while (digits < name.size() && !name.at(digits).isDigit())
        ++digits;
    return QLatin1Char('$') + name.left(digits) + QLatin1Char('$') + name.mid(digits);
}

void DefineName(lxw_workbook* workbook, const TBook& book, const TBookDefinedName& name)
{
    const QString what = QStringLiteral("Chybný název oblasti „%1“").arg(name.Name);
    const TBookRange& r = name.Range;
    // Unlike a merge, a range with its corners swapped is refused, not put in order. The sheet
    // index must be proved here because it is used to index book.Sheets just below.
    if (name.Sheet < 0 || name.Sheet >= int(book.Sheets.size()) || r.FirstRow < 0 || r.FirstCol < 0 ||
        r.LastRow < r.FirstRow || r.LastCol < r.FirstCol || r.LastRow >= int(LXW_ROW_MAX) ||
        r.LastCol >= int(LXW_COL_MAX))
        throw WriteRefusal{what};
    const QString sheet = QuotedSheetName(book.Sheets[size_t(name.Sheet)].Name);
    QString formula = QLatin1Char('=') + sheet + QLatin1Char('!') + AbsoluteCellName(r.FirstRow, r.FirstCol);
    // A single cell is written without a colon, =Data!$A$1, and a larger range with both corners,
    // =Data!$A$1:$B$3.
    if (r.LastRow != r.FirstRow || r.LastCol != r.FirstCol)
        formula += QLatin1Char(':') + AbsoluteCellName(r.LastRow, r.LastCol);
    // A local name carries its sheet in front, as in Data!Total, which is how the library knows
    // its scope. IsDefinedName below is given the bare name.
    const QByteArray full = ((name.Local ? sheet + QLatin1Char('!') : QString()) + name.Name).toUtf8();
    const QByteArray text = formula.toUtf8();
    if (!IsDefinedName(name.Name))
        throw WriteRefusal{what};
    Check(workbook_define_name(workbook, full.constData(), text.constData()), what);
}

}  // namespace

void WriteXlsxBook(const TBook& book, const QString& path)
{
    // Only builds the error, and the caller throws it. The error carries the full message with the
    // path and also the bare reason.
    const auto refuse = [&](const QString& reason) {
        return TBookFileError(
            QStringLiteral("Chyba při uložení souboru %1: %2").arg(QDir::toNativeSeparators(path), reason), reason);
    };
    // Tested first, so that a book without sheets touches nothing on the disk.
    if (book.Sheets.empty())
        throw refuse(QStringLiteral("Sešit nemá žádný list"));
    // The workbook is written beside the target under a temporary name and
    // takes the target's name only when complete, so that a failure leaves
    // an older file of that name as it was.
    const QFileInfo target(path);
    // It has to be in the target's own directory: a rename cannot cross file systems.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                             QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw refuse(temporary.errorString());
    // Closed so that the library can open the file by its name. The object still knows the name
    // and deletes the file on every early exit below.
    temporary.close();
    const QString temporaryPath = temporary.fileName();
    const QByteArray nativeTemporary = QFile::encodeName(temporaryPath);

    lxw_workbook* workbook = workbook_new(nativeTemporary.constData());
    if (!workbook)
        throw refuse(QStringLiteral("Nedostatek paměti"));
    try {
        FormatCache formats(workbook);
        for (const TBookSheet& sheet : book.Sheets)
            WriteSheet(workbook, formats, sheet);
        for (const TBookDefinedName& name : book.Names)
            DefineName(workbook, book, name);
    } catch (const WriteRefusal& refusal) {
        // Closing writes the file: it is written and then dropped.
        workbook_close(workbook);
        throw refuse(refusal.reason);
    }
    // Closing is what assembles and writes the file, so a full disk shows up here. It frees the
    // workbook whatever the result, and neither the workbook nor its formats may be used
    // afterwards.
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR)
        throw refuse(QString::fromUtf8(lxw_strerror(closed)));
    // A temporary file is created for its owner alone. The rights are widened before the rename,
    // so the target is never seen without them.
    QFile::setPermissions(temporaryPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ReadOther);
    // std::rename replaces an existing file on POSIX systems, while QFile::rename refuses when the
    // target exists.
    if (std::rename(nativeTemporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw refuse(QString::fromLocal8Bit(std::strerror(errno)));
    // The temporary name is gone after the rename, so there is nothing left for the destructor to
    // delete.
    temporary.setAutoRemove(false);
}

}  // namespace pelorn::xlsx
