#include "platform/xlsx/XlsxBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace pelorn::xlsx {

namespace {

// An Excel 97 file the reader cannot take.
struct XlsRefusal {
    QString detail;
};

void CheckXls(int result, const char* what)
{
    if (result != FREEXL_OK)
        throw XlsRefusal{QStringLiteral("%1 (%2)").arg(QLatin1String(what)).arg(result)};
}

// The open file, closed however the reading ends.
class XlsHandle {
public:
    explicit XlsHandle(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        const int result = freexl_open(native.constData(), &m_handle);
        if (result != FREEXL_OK) {
            // A failed open has released what it took.
            m_handle = nullptr;
            CheckXls(result, "freexl_open");
        }
    }
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    XlsHandle(const XlsHandle&) = delete;
    XlsHandle& operator=(const XlsHandle&) = delete;
    const void* get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

// A date, a time or both as freexl gives them: "yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss".
TBookCell MomentCell(int type, const char* text)
{
    const QString s = QString::fromLatin1(text ? text : "");
    TBookCell cell;
    if (type == FREEXL_CELL_TIME) {
        const QTime time = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            throw XlsRefusal{QStringLiteral("chybný čas „%1“").arg(s.left(30))};
        cell.Value = time.msecsSinceStartOfDay() / 86400000.0;
        cell.NumFmt = kNumFmtTime;
        return cell;
    }
    const QDateTime moment = type == FREEXL_CELL_DATE
                                 ? QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0))
                                 : QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid())
        throw XlsRefusal{QStringLiteral("chybné datum „%1“").arg(s.left(30))};
    cell.Value = DateTimeToSerial(moment);
    cell.NumFmt = type == FREEXL_CELL_DATE ? kNumFmtDate : kNumFmtDateTime;
    return cell;
}

TBook ReadXls(const QString& path, const TBookReadLimits& limits)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw XlsRefusal{QStringLiteral("soubor neexistuje")};
    if (info.size() > limits.FileBytes)
        throw XlsRefusal{QStringLiteral("soubor je příliš velký (%1 bajtů)").arg(info.size())};
    XlsHandle xls(path);
    unsigned int value = 0;
    CheckXls(freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &value), "password");
    if (value == FREEXL_BIFF_OBFUSCATED)
        throw XlsRefusal{QStringLiteral("sešit je chráněn heslem")};
    unsigned int sheets = 0;
    CheckXls(freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &sheets), "sheet count");
    if (sheets == 0)
        throw XlsRefusal{QStringLiteral("sešit nemá žádný list")};
    if (sheets > unsigned(limits.Sheets))
        throw XlsRefusal{QStringLiteral("příliš mnoho listů")};
    TBook book;
    qint64 cells = 0;
    for (unsigned int s = 0; s < sheets; ++s) {
        TBookSheet sheet;
        const char* name = nullptr;
        CheckXls(freexl_get_worksheet_name(xls.get(), static_cast<unsigned short>(s), &name), "sheet name");
        sheet.Name = QString::fromUtf8(name ? name : "");
        CheckXls(freexl_select_active_worksheet(xls.get(), static_cast<unsigned short>(s)), "sheet");
        unsigned int rows = 0;
        unsigned short cols = 0;
        CheckXls(freexl_worksheet_dimensions(xls.get(), &rows, &cols), "dimensions");
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(xls.get(), r, c, &v) != FREEXL_OK)
                    continue;
                TBookCell cell;
                switch (v.type) {
                    case FREEXL_CELL_INT:
                        cell.Value = double(v.value.int_value);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        cell.Value = v.value.double_value;
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        cell.Value = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        cell = MomentCell(v.type, v.value.text_value);
                        break;
                    default:
                        continue;
                }
                if (++cells > limits.Cells)
                    throw XlsRefusal{QStringLiteral("sešit má víc než %1 buněk").arg(limits.Cells)};
                cell.Row = int(r);
                cell.Col = int(c);
                sheet.Cells.push_back(std::move(cell));
            }
        book.Sheets.push_back(std::move(sheet));
    }
    return book;
}

}  // namespace

TBook ReadXlsBook(const QString& path, const TBookReadLimits& limits)
{
    try {
        return ReadXls(path, limits);
    } catch (const XlsRefusal& refusal) {
        throw TBookFileError(QStringLiteral("Chybný formát souboru %1").arg(QDir::toNativeSeparators(path)),
                             refusal.detail);
    } catch (const std::bad_alloc&) {
        throw TBookFileError(QStringLiteral("Chybný formát souboru %1").arg(QDir::toNativeSeparators(path)),
                             QStringLiteral("nedostatek paměti"));
    }
}

}  // namespace pelorn::xlsx
