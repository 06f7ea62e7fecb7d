/*
 * Writes one sheet of rows straight to the named file, choosing number, date or text for each cell
 * by the type of its variant. Three formats, made once, are shared by the cells that need bold, a
 * date or both. The file itself is written when the workbook is closed at the end, so that result
 * decides between success and failure.
 */
#include "platform/xlsx/XlsxWriter.h"

#include <QDate>
#include <QFile>

#include <xlsxwriter.h>

namespace pelorn::xlsx {

bool WriteXlsxSheet(const QString& fileName, const QString& sheetName, const std::vector<std::vector<TXlsxCell>>& rows,
                    QString* error)
{
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook* book = workbook_new(path.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("workbook");
        return false;
    }
    const QByteArray name = sheetName.toUtf8();
    // For an empty name the library is given null and picks a default name itself.
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format_index(date, 14);
    lxw_format* boldDate = workbook_add_format(book);
    format_set_bold(boldDate);
    format_set_num_format_index(boldDate, 14);
    for (size_t r = 0; r < rows.size() && sheet; ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const TXlsxCell& cell = rows[r][c];
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            const QVariant& v = cell.value;
            // A null cell leaves a gap; the cells after it keep their columns.
            if (v.isNull() || !v.isValid())
                continue;
            switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Double:
                case QMetaType::Float:
                    worksheet_write_number(sheet, row, col, v.toDouble(), cell.bold ? bold : nullptr);
                    break;
                // A date is stored as a number, so it needs a date format even when it is not
                // bold.
                case QMetaType::QDate: {
                    const QDate d = v.toDate();
                    lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0.0};
                    worksheet_write_datetime(sheet, row, col, &dt, cell.bold ? boldDate : date);
                    break;
                }
                // Types not listed above go as their text, booleans and date-times among them.
                default: {
                    const QByteArray text = v.toString().toUtf8();
                    worksheet_write_string(sheet, row, col, text.constData(), cell.bold ? bold : nullptr);
                }
            }
        }
    // Closing frees the workbook even when it fails.
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

}  // namespace pelorn::xlsx
