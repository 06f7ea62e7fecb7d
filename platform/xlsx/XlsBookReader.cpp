#include "platform/xlsx/XlsxBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

// Excel 97 workbooks: the Workbook stream of a compound file, read record
// by record (BIFF8). Only values and dates: numbers, texts, booleans,
// errors and the results of formulas, the sheets' names and the number
// formats that make a number a date.
namespace pelorn::xlsx {

namespace {

// An Excel 97 file the reader cannot take.
struct XlsRefusal {
    QString detail;
};

[[noreturn]] void RefuseXls(const QString& detail) { throw XlsRefusal{detail}; }

quint16 U16At(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        RefuseXls(QStringLiteral("záznam je zkrácen"));
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 U32At(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        RefuseXls(QStringLiteral("záznam je zkrácen"));
    return qFromLittleEndian<quint32>(b.constData() + at);
}

double F64At(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 8 > b.size())
        RefuseXls(QStringLiteral("záznam je zkrácen"));
    return qFromLittleEndian<double>(b.constData() + at);
}

// The compound file around the workbook: sectors chained by the file
// allocation table, the directory, the small streams in the mini stream.
class CompoundFile {
public:
    explicit CompoundFile(QByteArray data) : m_data(std::move(data))
    {
        if (m_data.size() < 512 || !m_data.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            RefuseXls(QStringLiteral("soubor není sešit Excel 97"));
        const int shift = U16At(m_data, 30);
        if (shift != 9 && shift != 12)
            RefuseXls(QStringLiteral("chybná velikost sektoru"));
        m_sectorSize = qsizetype(1) << shift;
        if (U16At(m_data, 32) != 6)
            RefuseXls(QStringLiteral("chybná velikost malého sektoru"));
        m_sectorCount = quint32((m_data.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize);
        const quint32 fatSectors = U32At(m_data, 44);
        if (fatSectors > m_sectorCount)
            RefuseXls(QStringLiteral("chybná tabulka sektorů"));
        // The sectors of the table: 109 in the header, the rest in the
        // chain of its extension.
        std::vector<quint32> tableSectors;
        for (int i = 0; i < 109 && tableSectors.size() < fatSectors; ++i)
            tableSectors.push_back(U32At(m_data, 76 + 4 * i));
        quint32 next = U32At(m_data, 68);
        const qsizetype perSector = m_sectorSize / 4;
        for (quint32 guard = 0; tableSectors.size() < fatSectors; ++guard) {
            if (guard > m_sectorCount || next >= m_sectorCount)
                RefuseXls(QStringLiteral("chybná tabulka sektorů"));
            const QByteArray sector = Sector(next);
            for (qsizetype i = 0; i < perSector - 1 && tableSectors.size() < fatSectors; ++i)
                tableSectors.push_back(U32At(sector, 4 * i));
            next = U32At(sector, m_sectorSize - 4);
        }
        for (quint32 s : tableSectors) {
            const QByteArray sector = Sector(s);
            for (qsizetype i = 0; i < perSector; ++i)
                m_fat.push_back(U32At(sector, 4 * i));
        }
        m_directory = Chain(m_fat, U32At(m_data, 48), -1, false);
        m_miniCutoff = U32At(m_data, 56);
        if (m_directory.size() < 128)
            RefuseXls(QStringLiteral("chybí adresář"));
        const QByteArray miniFat = Chain(m_fat, U32At(m_data, 60), -1, true);
        for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat.push_back(U32At(miniFat, i));
    }

    // The stream of the directory entry named name (type 2), or nothing.
    std::optional<QByteArray> Stream(const QString& name, qint64 maxSize)
    {
        for (qsizetype at = 0; at + 128 <= m_directory.size(); at += 128) {
            if (m_directory.at(at + 66) != 2)
                continue;
            const int length = U16At(m_directory, at + 64);
            if (length < 2 || length > 64)
                continue;
            QString entry;
            for (int i = 0; i + 2 < length; i += 2)
                entry += QChar(U16At(m_directory, at + i));
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = U32At(m_directory, at + 116);
            const qint64 size = U32At(m_directory, at + 120);
            if (size > maxSize)
                RefuseXls(QStringLiteral("proud %1 je příliš velký (%2 bajtů)").arg(name).arg(size));
            if (size >= m_miniCutoff)
                return Chain(m_fat, start, size, false);
            // A small stream lives in mini sectors of the root's stream.
            if (m_miniStream.isNull())
                m_miniStream = Chain(m_fat, U32At(m_directory, 116), U32At(m_directory, 120), true);
            return MiniChain(start, size);
        }
        return std::nullopt;
    }

private:
    QByteArray Sector(quint32 index) const
    {
        const qsizetype at = (qsizetype(index) + 1) * m_sectorSize;
        if (index >= m_sectorCount || at + m_sectorSize > m_data.size() + m_sectorSize)
            RefuseXls(QStringLiteral("odkaz na sektor mimo soubor"));
        QByteArray sector = m_data.mid(at, m_sectorSize);
        sector.append(QByteArray(m_sectorSize - sector.size(), '\0'));
        return sector;
    }

    // The sectors of a chain from start; size < 0: the whole chain. An
    // empty chain is allowed where the file may have none.
    QByteArray Chain(const std::vector<quint32>& table, quint32 start, qint64 size, bool mayBeEmpty) const
    {
        constexpr quint32 kEndOfChain = 0xFFFFFFFE;
        QByteArray out;
        quint32 sector = start;
        for (quint32 steps = 0; sector != kEndOfChain; ++steps) {
            if (size >= 0 && out.size() >= size)
                break;
            if (steps > m_sectorCount || sector >= table.size())
                RefuseXls(QStringLiteral("chybný řetěz sektorů"));
            out += Sector(sector);
            sector = table[sector];
        }
        if (out.isEmpty() && !mayBeEmpty && size != 0)
            RefuseXls(QStringLiteral("prázdný řetěz sektorů"));
        if (size >= 0) {
            if (out.size() < size)
                RefuseXls(QStringLiteral("proud je kratší, než udává adresář"));
            out.truncate(size);
        }
        return out;
    }

    QByteArray MiniChain(quint32 start, qint64 size) const
    {
        constexpr quint32 kEndOfChain = 0xFFFFFFFE;
        QByteArray out;
        quint32 sector = start;
        for (quint32 steps = 0; out.size() < size; ++steps) {
            if (sector == kEndOfChain || steps > m_miniFat.size() || sector >= m_miniFat.size() ||
                (qsizetype(sector) + 1) * 64 > m_miniStream.size())
                RefuseXls(QStringLiteral("chybný řetěz malých sektorů"));
            out += m_miniStream.mid(qsizetype(sector) * 64, 64);
            sector = m_miniFat[sector];
        }
        out.truncate(size);
        return out;
    }

    QByteArray m_data;
    qsizetype m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat, m_miniFat;
    QByteArray m_directory;
    QByteArray m_miniStream;
};

// The records of the workbook stream.
struct BiffRecord {
    quint16 type = 0;
    QByteArray body;
};

class BiffStream {
public:
    explicit BiffStream(const QByteArray& data) : m_data(data) {}
    void Seek(qsizetype at)
    {
        if (at < 0 || at > m_data.size())
            RefuseXls(QStringLiteral("list leží mimo sešit"));
        m_at = at;
    }
    bool Next(BiffRecord& record)
    {
        if (m_at + 4 > m_data.size())
            return false;
        record.type = U16At(m_data, m_at);
        const quint16 length = U16At(m_data, m_at + 2);
        if (m_at + 4 + length > m_data.size())
            RefuseXls(QStringLiteral("záznam přesahuje konec sešitu"));
        record.body = m_data.mid(m_at + 4, length);
        m_at += 4 + length;
        return true;
    }
    // The bodies of the CONTINUE records that follow.
    std::vector<QByteArray> Continues()
    {
        std::vector<QByteArray> parts;
        while (m_at + 4 <= m_data.size() && U16At(m_data, m_at) == 0x003C) {
            BiffRecord r;
            Next(r);
            parts.push_back(r.body);
        }
        return parts;
    }

private:
    const QByteArray& m_data;
    qsizetype m_at = 0;
};

// Texts of a record and its continuations. A text split between records
// starts its continuation with a fresh byte of options.
class BiffText {
public:
    explicit BiffText(std::vector<QByteArray> parts) : m_parts(std::move(parts)) {}

    quint8 Byte()
    {
        Ensure();
        return quint8(m_parts[m_part].at(m_at++));
    }
    quint16 U16()
    {
        const quint16 lo = Byte();
        return quint16(lo | Byte() << 8);
    }
    quint32 U32()
    {
        const quint32 lo = U16();
        return lo | quint32(U16()) << 16;
    }
    // A text of count characters whose options byte comes next (count
    // read before it: a 16-bit count for the long form, 8-bit for the short).
    QString Text(quint32 count)
    {
        const quint8 options = Byte();
        bool wide = options & 0x01;
        quint16 runs = 0;
        quint32 extra = 0;
        if (options & 0x08)
            runs = U16();
        if (options & 0x04)
            extra = U32();
        QString text;
        text.reserve(qsizetype(std::min<quint32>(count, 65535)));
        while (quint32(text.size()) < count) {
            if (m_at >= m_parts[m_part].size()) {
                // The characters go on in the next record, after a new
                // options byte that says how wide they are there.
                NextPart();
                wide = Byte() & 0x01;
                continue;
            }
            if (wide) {
                const quint16 lo = Byte();
                text += QChar(quint16(lo | Byte() << 8));
            } else {
                text += QChar(Byte());
            }
        }
        SkipBytes(qint64(runs) * 4 + extra);
        return text;
    }
    void SkipBytes(qint64 n)
    {
        while (n > 0) {
            Ensure();
            const qint64 here = std::min<qint64>(n, m_parts[m_part].size() - m_at);
            m_at += qsizetype(here);
            n -= here;
        }
    }
    bool AtEnd() const { return m_part + 1 >= m_parts.size() && m_at >= m_parts.back().size(); }

private:
    void NextPart()
    {
        if (m_part + 1 >= m_parts.size())
            RefuseXls(QStringLiteral("text přesahuje záznam"));
        ++m_part;
        m_at = 0;
    }
    // At a byte to read, in this record or the next.
    void Ensure()
    {
        while (m_at >= m_parts[m_part].size())
            NextPart();
    }

    std::vector<QByteArray> m_parts;
    size_t m_part = 0;
    qsizetype m_at = 0;
};

QString ErrorText(int code)
{
    switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        default:
            return QStringLiteral("#N/A");
    }
}

double RkValue(quint32 rk)
{
    double v = 0;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

class XlsReader {
public:
    XlsReader(const QString& path, const TBookReadLimits& limits) : m_limits(limits)
    {
        const QFileInfo info(path);
        if (!info.isFile())
            RefuseXls(QStringLiteral("soubor neexistuje"));
        if (info.size() > limits.FileBytes)
            RefuseXls(QStringLiteral("soubor je příliš velký (%1 bajtů)").arg(info.size()));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            RefuseXls(f.errorString());
        CompoundFile file(f.readAll());
        std::optional<QByteArray> stream = file.Stream(QStringLiteral("Workbook"), limits.FileBytes);
        if (!stream)
            RefuseXls(file.Stream(QStringLiteral("Book"), limits.FileBytes)
                          ? QStringLiteral("sešit starší verze než Excel 97")
                          : QStringLiteral("soubor neobsahuje sešit"));
        m_stream = std::move(*stream);
    }

    TBook Read()
    {
        BiffStream records(m_stream);
        BiffRecord r;
        if (!records.Next(r) || r.type != 0x0809 || U16At(r.body, 0) != 0x0600)
            RefuseXls(QStringLiteral("sešit není ve formátu Excel 97"));
        struct SheetEntry {
            quint32 at;
            QString name;
        };
        std::vector<SheetEntry> sheets;
        while (records.Next(r) && r.type != 0x000A) {
            switch (r.type) {
                case 0x0022:  // dates counted from 1904
                    m_date1904 = U16At(r.body, 0) != 0;
                    break;
                case 0x041E: {  // a number format of the file's own
                    BiffText text({r.body});
                    const quint16 id = text.U16();
                    const quint16 count = text.U16();
                    m_formats.insert(id, text.Text(count));
                    break;
                }
                case 0x00E0:  // a cell format: its number format
                    m_xfFormats.push_back(U16At(r.body, 2));
                    break;
                case 0x0085: {  // a sheet
                    std::vector<QByteArray> parts{r.body};
                    BiffText text(parts);
                    const quint32 at = text.U32();
                    (void)text.Byte();
                    const quint8 kind = text.Byte();
                    const quint8 count = text.Byte();
                    const QString name = text.Text(count);
                    if (kind == 0) {
                        if (int(sheets.size()) >= m_limits.Sheets)
                            RefuseXls(QStringLiteral("příliš mnoho listů"));
                        sheets.push_back({at, name});
                    }
                    break;
                }
                case 0x00FC: {  // the shared texts
                    std::vector<QByteArray> parts{r.body};
                    for (QByteArray& more : records.Continues())
                        parts.push_back(std::move(more));
                    BiffText text(std::move(parts));
                    (void)text.U32();
                    const quint32 unique = text.U32();
                    for (quint32 i = 0; i < unique && !text.AtEnd(); ++i) {
                        const quint16 count = text.U16();
                        m_strings.push_back(text.Text(count));
                    }
                    break;
                }
                default:
                    break;
            }
        }
        if (sheets.empty())
            RefuseXls(QStringLiteral("sešit nemá žádný list"));
        TBook book;
        for (const SheetEntry& entry : sheets) {
            TBookSheet sheet;
            sheet.Name = entry.name;
            ReadSheet(records, entry.at, sheet);
            book.Sheets.push_back(std::move(sheet));
        }
        return book;
    }

private:
    void Add(TBookSheet& sheet, int row, int col, int xf, QVariant value, bool error = false)
    {
        if (++m_cells > m_limits.Cells)
            RefuseXls(QStringLiteral("sešit má víc než %1 buněk").arg(m_limits.Cells));
        TBookCell cell;
        cell.Row = row;
        cell.Col = col;
        cell.Error = error;
        if (value.typeId() == QMetaType::Double) {
            const int format = xf >= 0 && xf < int(m_xfFormats.size()) ? m_xfFormats[size_t(xf)] : 0;
            const int date = DateFormatOf(format, m_formats.value(format));
            if (date) {
                cell.NumFmt = date;
                if (m_date1904)
                    value = value.toDouble() + 1462;
            }
        }
        cell.Value = std::move(value);
        sheet.Cells.push_back(std::move(cell));
    }

    void ReadSheet(BiffStream& records, quint32 at, TBookSheet& sheet)
    {
        records.Seek(at);
        BiffRecord r;
        if (!records.Next(r) || r.type != 0x0809 || U16At(r.body, 2) != 0x0010)
            RefuseXls(QStringLiteral("list „%1“ nezačíná svým záhlavím").arg(sheet.Name));
        int formulaRow = -1, formulaCol = -1, formulaXf = 0;  // a formula whose text result follows
        int embedded = 0;                                     // the depth of the charts embedded in the sheet
        while (records.Next(r)) {
            if (r.type == 0x000A && embedded-- == 0)
                break;
            if (r.type == 0x0809)
                ++embedded;
            if (embedded > 0)
                continue;
            const QByteArray& b = r.body;
            switch (r.type) {
                case 0x0203:  // a number
                    Add(sheet, U16At(b, 0), U16At(b, 2), U16At(b, 4), F64At(b, 6));
                    break;
                case 0x027E:  // a packed number
                    Add(sheet, U16At(b, 0), U16At(b, 2), U16At(b, 4), RkValue(U32At(b, 6)));
                    break;
                case 0x00BD: {  // packed numbers of a row
                    const int row = U16At(b, 0);
                    const int first = U16At(b, 2);
                    const int cells = int((b.size() - 6) / 6);
                    for (int i = 0; i < cells; ++i)
                        Add(sheet, row, first + i, U16At(b, 4 + 6 * i), RkValue(U32At(b, 6 + 6 * i)));
                    break;
                }
                case 0x00FD: {  // a shared text
                    const quint32 index = U32At(b, 6);
                    if (index >= m_strings.size())
                        RefuseXls(QStringLiteral("chybný odkaz na text"));
                    Add(sheet, U16At(b, 0), U16At(b, 2), U16At(b, 4), m_strings[index]);
                    break;
                }
                case 0x0204: {  // a text of its own
                    BiffText text({b.mid(6)});
                    const quint16 count = text.U16();
                    Add(sheet, U16At(b, 0), U16At(b, 2), U16At(b, 4), text.Text(count));
                    break;
                }
                case 0x0205: {  // a boolean or an error
                    const int value = quint8(b.size() > 6 ? b.at(6) : 0);
                    const bool error = b.size() > 7 && b.at(7) != 0;
                    if (b.size() < 8)
                        RefuseXls(QStringLiteral("záznam je zkrácen"));
                    if (error)
                        Add(sheet, U16At(b, 0), U16At(b, 2), U16At(b, 4), ErrorText(value), true);
                    else
                        Add(sheet, U16At(b, 0), U16At(b, 2), U16At(b, 4), value != 0);
                    break;
                }
                case 0x0006: {  // a formula: its result only
                    const int row = U16At(b, 0), col = U16At(b, 2), xf = U16At(b, 4);
                    if (b.size() < 14)
                        RefuseXls(QStringLiteral("záznam je zkrácen"));
                    if (U16At(b, 12) != 0xFFFF) {
                        Add(sheet, row, col, xf, F64At(b, 6));
                    } else {
                        const int kind = quint8(b.at(6));
                        const int value = quint8(b.at(8));
                        if (kind == 0) {
                            formulaRow = row;
                            formulaCol = col;
                            formulaXf = xf;
                        } else if (kind == 1) {
                            Add(sheet, row, col, xf, value != 0);
                        } else if (kind == 2) {
                            Add(sheet, row, col, xf, ErrorText(value), true);
                        }
                    }
                    break;
                }
                case 0x0207: {  // the text result of the formula before
                    if (formulaRow < 0)
                        break;
                    std::vector<QByteArray> parts{b};
                    for (QByteArray& more : records.Continues())
                        parts.push_back(std::move(more));
                    BiffText text(std::move(parts));
                    const quint16 count = text.U16();
                    Add(sheet, formulaRow, formulaCol, formulaXf, text.Text(count));
                    formulaRow = -1;
                    break;
                }
                default:
                    break;
            }
        }
        // One entry per cell: of a cell written twice the later one holds.
        std::stable_sort(sheet.Cells.begin(), sheet.Cells.end(), [](const TBookCell& a, const TBookCell& c) {
            return a.Row != c.Row ? a.Row < c.Row : a.Col < c.Col;
        });
        std::vector<TBookCell> unique;
        for (TBookCell& cell : sheet.Cells) {
            if (!unique.empty() && unique.back().Row == cell.Row && unique.back().Col == cell.Col)
                unique.back() = std::move(cell);
            else
                unique.push_back(std::move(cell));
        }
        sheet.Cells = std::move(unique);
    }

    TBookReadLimits m_limits;
    QByteArray m_stream;
    bool m_date1904 = false;
    QHash<int, QString> m_formats;
    std::vector<int> m_xfFormats;
    std::vector<QString> m_strings;
    qint64 m_cells = 0;
};

}  // namespace

TBook ReadXlsBook(const QString& path, const TBookReadLimits& limits)
{
    const QString message = QStringLiteral("Chybný formát souboru %1").arg(QDir::toNativeSeparators(path));
    try {
        return XlsReader(path, limits).Read();
    } catch (const XlsRefusal& refusal) {
        throw TBookFileError(message, refusal.detail);
    } catch (const std::bad_alloc&) {
        throw TBookFileError(message, QStringLiteral("nedostatek paměti"));
    }
}

}  // namespace pelorn::xlsx
