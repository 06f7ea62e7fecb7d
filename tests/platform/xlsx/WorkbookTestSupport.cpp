/*
 * Builds spreadsheet files for the tests: binary workbooks as BIFF8 records inside a compound
 * file, and the XML parts of an .xlsx package. For the binary kind, WorkbookStream turns the
 * sheets into one record stream through the little-endian buffer Bytes, and BiffWorkbook pads that
 * stream to sectors and puts the header, FAT and directory before it. For the XML kind, XlsxParts
 * returns pairs of name and content, which a caller can change before WriteZipParts stores them.
 * The two paths share no state.
 */
#include "WorkbookTestSupport.h"

#include "platform/archive/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <stdexcept>

namespace pelorn::xlsx::test {

namespace {

class Bytes {
public:
    // Keeps the low eight bits only, which lets U16 pass v and v >> 8 as they are: 0x0809 becomes
    // 09 08.
    void U8(int v) { m_data.append(char(v & 0xFF)); }
    void U16(int v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(quint32 v)
    {
        U16(int(v & 0xFFFF));
        U16(int(v >> 16));
    }
    void F64(double v)
    {
        char raw[8];
        qToLittleEndian(v, raw);
        m_data.append(raw, 8);
    }
    void Utf16(const QString& s)
    {
        for (QChar ch : s)
            U16(ch.unicode());
    }
    void Append(const QByteArray& b) { m_data.append(b); }
    void Zeros(qsizetype n) { m_data.append(QByteArray(n, '\0')); }
    qsizetype Size() const { return m_data.size(); }
    QByteArray& Data() { return m_data; }

private:
    QByteArray m_data;
};

// Puts the type and the length, 16 bits each, before the body. Nothing here splits a long body, so
// its length must fit the field.
void Record(Bytes& out, int type, const QByteArray& body)
{
    out.U16(type);
    out.U16(int(body.size()));
    out.Append(body);
}

QByteArray Bof(int kind, int version)
{
    Bytes b;
    b.U16(version);  // 0x0600: BIFF8
    b.U16(kind);     // 0x0005 workbook globals, 0x0010 worksheet
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0);
    b.U32(0x06);
    return b.Data();
}

QByteArray Xf(int numFmt)
{
    Bytes b;
    b.U16(0);       // font
    b.U16(numFmt);  // number format
    b.U16(0x0001);  // a locked cell format of the normal style
    b.U8(0x20);     // bottom vertical alignment
    b.Zeros(15);
    return b.Data();
}

// The length counts UTF-16 units, not bytes, and the options byte 1 says that each takes two
// bytes: "Ab" is 02 00 01 41 00 62 00.
void WideText(Bytes& b, const QString& text)
{
    b.U16(int(text.size()));
    b.U8(1);
    b.Utf16(text);
}

// The Workbook stream of the sheets.
QByteArray WorkbookStream(const std::vector<TBiffSheet>& sheets, const TBiffOptions& options)
{
    // The shared strings, each once, in the order first met; a cell later stores the index of its
    // text in this list. Labels and formula texts carry their own text and stay out.
    QStringList strings;
    for (const TBiffSheet& s : sheets)
        for (const TBiffCell& c : s.Cells)
            if (c.Kind == TBiffKind::Auto && c.Value.typeId() == QMetaType::QString &&
                !strings.contains(c.Value.toString()))
                strings << c.Value.toString();

    Bytes globals;
    Record(globals, 0x0809, Bof(0x0005, options.Version));
    {
        Bytes b;
        b.U16(1200);  // texts in UTF-16
        Record(globals, 0x0042, b.Data());
    }
    {
        Bytes b;
        b.U16(options.Date1904 ? 1 : 0);
        Record(globals, 0x0022, b.Data());
    }
    {
        Bytes b;
        b.U16(164);
        WideText(b, options.DateFormat);
        Record(globals, 0x041E, b.Data());
    }
    // A cell's XF is an index into these five records, so their order must stay: XF 0 has number
    // format 0, and XF 4 has format 164, defined just above from DateFormat.
    for (int fmt : {0, 14, 22, 21, 164})
        Record(globals, 0x00E0, Xf(fmt));
    std::vector<qsizetype> sheetOffsetAt;
    for (const TBiffSheet& s : sheets) {
        Bytes b;
        // The offset is the first field of the body, behind the record's four-byte header. The
        // globals open the stream, so the place noted here holds in the finished stream too.
        sheetOffsetAt.push_back(globals.Size() + 4);
        b.U32(0);  // the sheet's offset, set below
        b.U8(0);   // visible
        b.U8(0);   // worksheet
        b.U8(int(s.Name.size()));
        b.U8(1);  // UTF-16 characters
        b.Utf16(s.Name);
        Record(globals, 0x0085, b.Data());
    }
    {
        Bytes b;
        b.U32(quint32(strings.size()));
        b.U32(quint32(strings.size()));
        QByteArray rest;
        for (qsizetype i = 0; i < strings.size(); ++i) {
            const QString& s = strings[i];
            // Only the last text can be split: the CONTINUE record comes after the whole table, so
            // a text behind the split one would be out of place. Two characters are the least that
            // fill both halves.
            const bool split = options.SplitSharedTexts && i + 1 == strings.size() && s.size() >= 2;
            if (!split) {
                WideText(b, s);
                continue;
            }
            // The first half in this record, the rest, 8-bit where it can
            // be, in a CONTINUE record after a fresh options byte.
            const qsizetype half = s.size() / 2;
            // The full length stands here though only half the text follows: "abcde" gives length
            // 5 and "ab" in 16-bit characters, then in the next record the options byte 0 and
            // "cde" as three bytes.
            b.U16(int(s.size()));
            b.U8(1);
            b.Utf16(s.left(half));
            Bytes more;
            const QString tail = s.mid(half);
            bool narrow = true;
            for (QChar ch : tail)
                narrow = narrow && ch.unicode() < 256;
            more.U8(narrow ? 0 : 1);
            for (QChar ch : tail) {
                if (narrow)
                    more.U8(ch.unicode());
                else
                    more.U16(ch.unicode());
            }
            rest = more.Data();
        }
        Record(globals, 0x00FC, b.Data());
        if (!rest.isEmpty())
            Record(globals, 0x003C, rest);
    }
    Record(globals, 0x000A, {});

    Bytes stream;
    stream.Append(globals.Data());
    for (size_t i = 0; i < sheets.size(); ++i) {
        // The size so far is where this sheet's BOF will stand, so it must be taken before that
        // record is added. It counts from the start of the stream, not of the compound file.
        qToLittleEndian(quint32(stream.Size()), stream.Data().data() + sheetOffsetAt[i]);
        Record(stream, 0x0809, Bof(0x0010, options.Version));
        int rows = 0, cols = 0;
        for (const TBiffCell& c : sheets[i].Cells) {
            rows = std::max(rows, c.Row + 1);
            cols = std::max(cols, c.Col + 1);
        }
        {
            Bytes b;
            b.U32(0);
            b.U32(quint32(rows));
            b.U16(0);
            b.U16(cols);
            b.U16(0);
            Record(stream, 0x0200, b.Data());
        }
        for (const TBiffCell& c : sheets[i].Cells) {
            Bytes b;
            b.U16(c.Row);
            b.U16(c.Col);
            if (c.Kind == TBiffKind::MulRk) {
                // One record for a run of integers in a row. Each value has its own XF, so the
                // single one written below is skipped. The last column closes the record: three
                // values from column 2 end at 4.
                const QVariantList values = c.Value.toList();
                for (const QVariant& v : values) {
                    b.U16(c.XF);
                    // Bit 1 marks the value as an integer: 5 becomes 22 and -1 becomes 0xFFFFFFFE.
                    // Two bits are lost to the shift, so a value must fit in 30 bits with its
                    // sign.
                    b.U32(quint32(v.toInt()) << 2 | 0x2);
                }
                b.U16(c.Col + int(values.size()) - 1);
                Record(stream, 0x00BD, b.Data());
                continue;
            }
            b.U16(c.XF);
            switch (c.Kind) {
                case TBiffKind::Label:
                    WideText(b, c.Value.toString());
                    Record(stream, 0x0204, b.Data());
                    break;
                case TBiffKind::Bool:
                case TBiffKind::Error:
                    b.U8(c.Kind == TBiffKind::Bool ? int(c.Value.toBool()) : c.Value.toInt());
                    b.U8(c.Kind == TBiffKind::Error ? 1 : 0);
                    Record(stream, 0x0205, b.Data());
                    break;
                case TBiffKind::FormulaNumber:
                case TBiffKind::FormulaText:
                case TBiffKind::FormulaBool:
                case TBiffKind::FormulaError: {
                    if (c.Kind == TBiffKind::FormulaNumber) {
                        b.F64(c.Value.toDouble());
                    } else {
                        // A result that is no number has its kind in the first of the eight bytes,
                        // a truth value or error code in the third and 0xFFFF in the last two.
                        // Read as a double that is a NaN, so it can't be mistaken for a number.
                        const int kind = c.Kind == TBiffKind::FormulaText   ? 0
                                         : c.Kind == TBiffKind::FormulaBool ? 1
                                                                            : 2;
                        b.U8(kind);
                        b.U8(0);
                        b.U8(kind == 0 ? 0 : kind == 1 ? int(c.Value.toBool()) : c.Value.toInt());
                        b.U8(0);
                        b.U16(0);
                        b.U16(0xFFFF);
                    }
                    b.U16(0);  // options
                    b.U32(0);
                    // The expression is the integer 1 whatever the result, so a reader gives the
                    // expected value only if it takes the stored result.
                    b.U16(3);  // the formula: one integer token
                    b.U8(0x1E);
                    b.U16(1);
                    Record(stream, 0x0006, b.Data());
                    if (c.Kind == TBiffKind::FormulaText) {
                        Bytes text;
                        WideText(text, c.Value.toString());
                        Record(stream, 0x0207, text.Data());
                    }
                    break;
                }
                // The type of the value picks the record. The text of an Auto cell is in the list,
                // as the first loop gathered it; what is neither text nor int, a qlonglong
                // included, goes out as a double.
                default:
                    if (c.Value.typeId() == QMetaType::QString) {
                        b.U32(quint32(strings.indexOf(c.Value.toString())));
                        Record(stream, 0x00FD, b.Data());
                    } else if (c.Value.typeId() == QMetaType::Int) {
                        // An integer RK value: shifted by two, bit 1 set.
                        b.U32(quint32(c.Value.toInt()) << 2 | 0x2);
                        Record(stream, 0x027E, b.Data());
                    } else {
                        b.F64(c.Value.toDouble());
                        Record(stream, 0x0203, b.Data());
                    }
            }
        }
        Record(stream, 0x000A, {});
    }
    return stream.Data();
}

// These marks stand in the FAT and mini FAT, where a plain entry is the number of the next sector
// in the chain.
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kNoStream = 0xFFFFFFFF;

// Writes 128 bytes, so four entries fill a sector. The name is padded to 64 bytes, which leaves 31
// characters and a terminator; the length counts bytes with the terminator, so "Workbook" gives
// 18.
void DirectoryEntry(Bytes& out, const QString& name, int type, quint32 child, quint32 start, quint32 size)
{
    const qsizetype from = out.Size();
    out.Utf16(name);
    out.Zeros(64 - (out.Size() - from));
    out.U16(name.isEmpty() ? 0 : int((name.size() + 1) * 2));
    out.U8(type);  // 0 unused, 2 stream, 5 root
    out.U8(1);     // black
    out.U32(kNoStream);
    out.U32(kNoStream);
    out.U32(child);
    out.Zeros(16 + 4 + 8 + 8);
    out.U32(start);
    out.U32(size);
    out.U32(0);
}

}  // namespace

// Lays the stream out as a compound file, with the stream itself last. One FAT sector has 512 / 4
// = 128 entries, one for each sector, the FAT and directory included; std::length_error is thrown
// if more are needed.
QByteArray BiffWorkbook(const std::vector<TBiffSheet>& sheets, const TBiffOptions& options)
{
    QByteArray stream = WorkbookStream(sheets, options);
    const quint32 streamSize = quint32(stream.size());
    const bool mini = options.SmallStream && stream.size() < 4096;
    if (!mini) {
        // A stream of at least 4096 bytes lives in ordinary sectors.
        const qsizetype size = std::max<qsizetype>(stream.size(), 4096);
        // Zeros fill up whole sectors: 1000 bytes grow to 4096 and 5000 to 5120. The directory
        // gives the padded size, as a reader looks for anything below the cutoff in the mini
        // stream.
        stream.append(QByteArray(((size + 511) / 512) * 512 - stream.size(), '\0'));
    } else {
        stream.append(QByteArray(((stream.size() + 511) / 512) * 512 - stream.size(), '\0'));
    }
    // Sector 0 the FAT, 1 the directory, 2 the mini FAT (small stream
    // only), then the stream (or the mini stream that holds it).
    const quint32 first = mini ? 3 : 2;
    const quint32 streamSectors = quint32(stream.size() / 512);
    if (streamSectors + first > 128)
        throw std::length_error("workbook too large for one FAT sector");

    Bytes file;
    // Header.
    file.Append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    file.Zeros(16);
    file.U16(0x003E);
    file.U16(0x0003);
    file.U16(0xFFFE);
    file.U16(9);  // 512-byte sectors
    file.U16(6);  // 64-byte mini sectors
    file.Zeros(6);
    file.U32(0);                       // directory sectors (version 3)
    file.U32(1);                       // FAT sectors
    file.U32(1);                       // first directory sector
    file.U32(0);                       // transaction
    file.U32(4096);                    // mini stream cutoff
    file.U32(mini ? 2 : kEndOfChain);  // mini FAT
    file.U32(mini ? 1 : 0);
    file.U32(kEndOfChain);  // DIFAT
    file.U32(0);
    file.U32(0);  // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        file.U32(kFreeSector);
    // Sector 0: the FAT.
    file.U32(kFatSector);
    file.U32(kEndOfChain);  // the directory
    if (mini)
        file.U32(kEndOfChain);  // the mini FAT
    // The stream's sectors lie in a row, so each entry names the next: with first 2 and 8 sectors,
    // entries 2 to 8 hold 3 to 9 and entry 9 ends the chain.
    for (quint32 s = 0; s < streamSectors; ++s)
        file.U32(s + 1 < streamSectors ? s + first + 1 : kEndOfChain);
    while (file.Size() < 1024)
        file.U32(kFreeSector);
    // Sector 1: the directory.
    DirectoryEntry(file, QStringLiteral("Root Entry"), 5, 1, mini ? first : kEndOfChain,
                   mini ? quint32(stream.size()) : 0);
    // Entry 1, which the root names as its child. For a small stream the root's start and size
    // describe the mini stream, while this entry starts at mini sector 0 and gives the size before
    // padding.
    DirectoryEntry(file, options.StreamName, 2, kNoStream, mini ? 0 : first,
                   mini ? streamSize : quint32(stream.size()));
    DirectoryEntry(file, QString(), 0, kNoStream, 0, 0);
    DirectoryEntry(file, QString(), 0, kNoStream, 0, 0);
    if (mini) {
        // Sector 2: the mini FAT, one chain through the mini sectors.
        const quint32 miniSectors = (streamSize + 63) / 64;
        // A stream of 1000 bytes takes 16 mini sectors: entries 0 to 14 name the next, 15 ends the
        // chain and the others are free. Below 4096 bytes at most 64 are used, so one sector is
        // enough.
        for (quint32 s = 0; s < 128; ++s)
            file.U32(s + 1 < miniSectors ? s + 1 : s + 1 == miniSectors ? kEndOfChain : kFreeSector);
    }
    file.Append(stream);
    return file.Data();
}

// Each part is first written to a temporary file, which the archive is then made from. The files
// are named by number because part names contain slashes. Throws std::runtime_error if a part
// can't be written.
void WriteZipParts(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts, int level)
{
    QTemporaryDir dir;
    std::vector<archive::ZipSource> sources;
    int i = 0;
    for (const auto& [name, content] : parts) {
        const QString file = dir.filePath(QString::number(i++));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            throw std::runtime_error("cannot write a part");
        sources.push_back({file, name});
    }
    archive::ZipOptions options;
    options.level = level;
    archive::WriteZip(path, sources, options);
}

// Each sheet is a name and the XML inside its worksheet element; shared strings and styles are
// whole parts, and an empty one is left out with its relationship. Everything goes in as given, so
// a sheet name must hold no characters that XML needs escaped.
std::vector<std::pair<QString, QByteArray>> XlsxParts(const std::vector<std::pair<QString, QByteArray>>& sheets,
                                                      const QByteArray& sharedStrings, const QByteArray& styles,
                                                      const QByteArray& workbookProperties)
{
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<std::pair<QString, QByteArray>> parts;
    QByteArray types = header +
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/"
                       "vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (size_t i = 0; i < sheets.size(); ++i)
        types += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(qulonglong(i + 1)) +
                 ".xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "</Types>";
    parts.emplace_back(QStringLiteral("[Content_Types].xml"), types);
    parts.emplace_back(QStringLiteral("_rels/.rels"),
                       header +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"" +
                           rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    QByteArray workbook =
        header + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\">" + workbookProperties + "<sheets>";
    QByteArray rels = header + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        // The number n ties a sheet to its file: sheet 2 has r:id rId2, whose relationship leads
        // to worksheets/sheet2.xml.
        workbook += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        parts.emplace_back(
            QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
            header + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\">" + sheets[i].second + "</worksheet>");
    }
    workbook += "</sheets></workbook>";
    if (!sharedStrings.isEmpty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.emplace_back(QStringLiteral("xl/sharedStrings.xml"), sharedStrings);
    }
    if (!styles.isEmpty()) {
        // This target starts at the package root, the others at the workbook's folder xl/; both
        // forms lead to a part under xl/.
        rels += "<Relationship Id=\"rIdT\" Type=\"" + rel + "/styles\" Target=\"/xl/styles.xml\"/>";
        parts.emplace_back(QStringLiteral("xl/styles.xml"), styles);
    }
    rels += "</Relationships>";
    // Added last because the loop and the optional parts still append to the relationships.
    parts.emplace_back(QStringLiteral("xl/workbook.xml"), workbook);
    parts.emplace_back(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    return parts;
}

}  // namespace pelorn::xlsx::test
