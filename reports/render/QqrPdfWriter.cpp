/*
 * Turns laid-out pages into a PDF 1.4 file, writing straight through to the device and noting each
 * object's byte offset for the closing cross-reference table. Object numbers are reserved first
 * and written later, so a page can name its parent and the shared resources before either exists.
 * While pages are drawn, texts record the glyphs they use in their fonts and pictures go out at
 * first use. Fonts follow after the last page, since only then is the set of glyphs to embed
 * complete. The public function wraps this in a file that replaces the target only on success.
 */
#include "reports/render/QqrPdfWriter.h"

#include "reports/render/QqrRender.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace pelorn::reports::qr {

namespace {

// A PDF point is 1/72 inch and an inch is 25.4 mm, so a 210 mm page width becomes 595.276 points.
constexpr double kPtPerMm = 72.0 / 25.4;
constexpr int kUnits = 1000;  // glyph space of the fonts: a thousandth of the font size

// --- numbers and strings of the file ------------------------------------------------------

void AppendNumber(QByteArray& out, double v)
{
    // Values that would round to zero become a plain 0; otherwise -0.0004 would print as -0.000
    // and be trimmed to -0.
    if (std::abs(v) < 0.0005)
        v = 0;
    char buf[32];
    // Fixed notation, because PDF knows no exponents, and to_chars writes a point whatever the
    // locale. The trimming below stops at the point, so 100.000 becomes 100 and not 1, while 2.500
    // becomes 2.5.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    char* end = r.ptr;
    // Trailing zeros and a bare point go.
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    out.append(buf, end - buf);
}

void AppendInt(QByteArray& out, long long v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

// Writes the low 16 bits as four digits, which suits both two-byte glyph codes and UTF-16 units:
// 0x1F gives 001F.
void AppendHex4(QByteArray& out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char b[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(b, 4);
}

// A text string of the document's information: UTF-16BE with its mark.
QByteArray TextString(const QString& s)
{
    // The hexadecimal form needs no escaping of brackets or backslashes in a title; "Ab" becomes
    // <FEFF00410062>.
    QByteArray out("<FEFF");
    for (const QChar c : s)
        AppendHex4(out, c.unicode());
    out.append('>');
    return out;
}

// zlib's stream (qCompress puts the length in front of it).
QByteArray Deflate(const QByteArray& data, int level)
{
    QByteArray z = qCompress(data, level);
    return z.mid(4);
}

// --- TrueType ------------------------------------------------------------------------------

quint16 U16(const QByteArray& b, qsizetype at)
{
    // A read past the end gives 0, so a missing or short font table yields zeros in the callers
    // and no access beyond the array.
    if (at + 2 > b.size())
        return 0;
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

// Font files are big-endian; each half is checked against the end on its own.
quint32 U32(const QByteArray& b, qsizetype at) { return (quint32(U16(b, at)) << 16) | U16(b, at + 2); }

// Both bytes must already exist; the one caller has checked the table's length before.
void PutU16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

void AppendU16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void AppendU32(QByteArray& b, quint32 v)
{
    AppendU16(b, quint16(v >> 16));
    AppendU16(b, quint16(v & 0xFFFF));
}

// The sum of a table's big-endian 32-bit words, wrapping on overflow, with the last word filled up
// by zeros. The bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
quint32 TableChecksum(const QByteArray& t)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < t.size() ? quint8(t[i + k]) : 0u);
        sum += v;
    }
    return sum;
}

// The font's outlines with only the used glyphs (and the parts of the
// composite ones) kept; every other glyph is empty, so glyph numbers stay.
// Empty when the font has no TrueType outlines.
QByteArray SubsetTrueType(const QRawFont& raw, std::set<quint32> used)
{
    QByteArray head = raw.fontTable("head");
    const QByteArray maxp = raw.fontTable("maxp");
    const QByteArray loca = raw.fontTable("loca");
    const QByteArray glyf = raw.fontTable("glyf");
    // 54 bytes are a whole head table, which covers the offset format at 50 read and patched
    // below; 6 bytes of maxp reach the glyph count at 4.
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        return {};
    const int glyphCount = U16(maxp, 4);
    // The short form of loca stores half of each offset, so a stored 150 means byte 300 of glyf.
    const bool longOffsets = U16(head, 50) != 0;
    auto offset = [&](int g) -> quint32 {
        return longOffsets ? U32(loca, qsizetype(g) * 4) : quint32(U16(loca, qsizetype(g) * 2)) * 2;
    };
    // Glyph 0 is drawn for missing characters and a font has to contain it, even when no text used
    // it.
    used.insert(0);
    // The components of composite glyphs, as far down as they go.
    std::vector<quint32> pending(used.begin(), used.end());
    // A work list: a component is queued only when it is new to the set, so shared parts are read
    // once and a font whose glyphs refer to each other in a circle still ends.
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        if (int(g) >= glyphCount)
            continue;
        // A glyph's data reaches to the next glyph's offset, which is why loca has one entry more
        // than there are glyphs. An empty glyph such as a space has equal offsets, and one with
        // nothing beyond its 10-byte header has no parts to follow.
        const quint32 from = offset(int(g)), to = offset(int(g) + 1);
        if (to <= from + 10 || to > quint32(glyf.size()))
            continue;
        // A contour count of zero or more is a simple glyph; a negative one marks a composite.
        if (qint16(U16(glyf, from)) >= 0)
            continue;
        qsizetype at = from + 10;
        for (;;) {
            // A component record is flags, glyph number and two offsets, then an optional scale.
            // Flag 0x0001 makes the offsets words (4 bytes, else 2); 0x0008, 0x0040 and 0x0080 add
            // a scale of 2, 4 or 8 bytes. Flags 0x0021 thus advance by 8 and announce another
            // record.
            const quint16 flags = U16(glyf, at);
            const quint16 component = U16(glyf, at + 2);
            if (used.insert(component).second)
                pending.push_back(component);
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            // Flag 0x0020 says that another component follows; the second test keeps damaged data
            // from leading the loop past this glyph's end.
            if (!(flags & 0x0020) || at >= qsizetype(to))
                break;
        }
    }
    QByteArray newGlyf, newLoca;
    for (int g = 0; g < glyphCount; ++g) {
        // The offset is noted before an unused glyph is skipped, so that glyph starts and ends at
        // one place and reads as empty, while the numbering stays unbroken.
        AppendU32(newLoca, quint32(newGlyf.size()));
        if (!used.count(quint32(g)))
            continue;
        const quint32 from = offset(g), to = offset(g + 1);
        if (to > from && to <= quint32(glyf.size())) {
            newGlyf.append(glyf.constData() + from, to - from);
            // Every glyph starts on a multiple of four.
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    // The closing entry gives the last glyph its end.
    AppendU32(newLoca, quint32(newGlyf.size()));
    // The new loca holds 32-bit offsets whatever the source font had, so the format field in head
    // has to agree with it.
    PutU16(head, 50, 1);                // long offsets
    head.replace(8, 4, "\0\0\0\0", 4);  // checksum adjustment, not kept up

    std::map<QByteArray, QByteArray> tables;  // ordered by tag, as the directory wants
    tables[QByteArray("head")] = head;
    tables[QByteArray("maxp")] = maxp;
    tables[QByteArray("loca")] = newLoca;
    tables[QByteArray("glyf")] = newGlyf;
    // These go over unchanged: the metrics still fit because the glyph numbers did not move, and
    // the outlines' hinting relies on the last three. No character map is needed, since the PDF
    // addresses glyphs by number. Tags are four bytes, hence the space in "cvt ".
    for (const char* tag : {"hhea", "hmtx", "cvt ", "fpgm", "prep"}) {
        const QByteArray t = raw.fontTable(tag);
        if (!t.isEmpty())
            tables[QByteArray(tag)] = t;
    }
    const auto count = quint16(tables.size());
    // The directory's binary search fields come from the largest power of two not above the table
    // count. Nine tables give 8 and 3, so the fields are 128, 3 and 9 * 16 - 128 = 16.
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    AppendU32(out, 0x00010000);
    AppendU16(out, count);
    AppendU16(out, quint16(power * 16));
    AppendU16(out, log2);
    AppendU16(out, quint16(count * 16 - power * 16));
    // The tables start after the 12-byte header and 16 bytes per directory entry: with nine tables
    // at 156, a multiple of four like every later start.
    quint32 at = 12 + 16u * count;
    QByteArray body;
    for (const auto& [tag, data] : tables) {
        out.append(tag);
        AppendU32(out, TableChecksum(data));
        AppendU32(out, at + quint32(body.size()));
        // The length leaves out the padding that is added after the table's data.
        AppendU32(out, quint32(data.size()));
        body.append(data);
        while (body.size() % 4)
            body.append('\0');
    }
    out.append(body);
    return out;
}

// --- fonts of the document -----------------------------------------------------------------

struct TPdfFont {
    // Held at a pixel size of kUnits, so that its advances and metrics come out directly in
    // thousandths of the font size.
    QRawFont Raw;
    QString PostScriptName;
    int Resource = 0;  // /F<n>
    // Reserved when the font is loaded; WriteFont writes the object after the last page.
    int Object = 0;    // the Type0 font's object
    bool Embeddable = false;
    // Glyph and advance (thousandths of the size) of the characters below
    // 0x800, the rest by hash; -1 not looked up yet.
    std::vector<qint32> SmallGlyph = std::vector<qint32>(0x800, -1);
    std::vector<float> SmallAdvance = std::vector<float>(0x800, 0);
    QHash<char32_t, std::pair<quint32, float>> OtherGlyphs;
    QHash<quint32, qint16> Kerning;                     // (first << 16 | second) → adjustment
    // Ordered by glyph, so widths and text map come out ascending. If several characters share a
    // glyph, the first one drawn is the text it stands for.
    std::map<quint32, std::pair<float, QString>> Used;  // glyph → advance and the text it stands for

    // Returns the glyph number and advance of a character; number 0 means that the font lacks it.
    // Misses are remembered as well, so each character asks Qt once per font.
    std::pair<quint32, float> Glyph(char32_t c)
    {
        if (c < 0x800 && SmallGlyph[c] >= 0)
            return {quint32(SmallGlyph[c]), SmallAdvance[c]};
        if (c >= 0x800) {
            auto it = OtherGlyphs.constFind(c);
            if (it != OtherGlyphs.constEnd())
                return *it;
        }
        QChar chars[2];
        int n = 0;
        // Qt takes UTF-16, so a character above 0xFFFF goes in as two units and still has to come
        // back as one glyph: U+1F600 is D83D DE00.
        if (QChar::requiresSurrogates(c)) {
            chars[0] = QChar(QChar::highSurrogate(c));
            chars[1] = QChar(QChar::lowSurrogate(c));
            n = 2;
        } else {
            chars[0] = QChar(char16_t(c));
            n = 1;
        }
        quint32 glyph = 0;
        // On input this is the room in the result, on output the number of glyphs found; anything
        // but exactly one counts as missing.
        int glyphs = 1;
        if (!Raw.glyphIndexesForChars(chars, n, &glyph, &glyphs) || glyphs != 1)
            glyph = 0;
        QPointF advance;
        Raw.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics);
        const std::pair<quint32, float> r{glyph, float(advance.x())};
        if (c < 0x800) {
            SmallGlyph[c] = qint32(glyph);
            SmallAdvance[c] = r.second;
        } else {
            OtherGlyphs.insert(c, r);
        }
        return r;
    }

    // The kerning of a pair is the first glyph's advance with kerning less the one without: 560
    // against 600 gives -40. Pairs without kerning are stored as 0, so they are not measured
    // again.
    qint16 Kern(quint32 first, quint32 second)
    {
        const quint32 key = (first << 16) | (second & 0xFFFF);
        auto it = Kerning.constFind(key);
        if (it != Kerning.constEnd())
            return *it;
        const quint32 pair[2] = {first, second};
        QPointF plain[2], kerned[2];
        Raw.advancesForGlyphIndexes(pair, plain, 2, QRawFont::UseDesignMetrics);
        Raw.advancesForGlyphIndexes(pair, kerned, 2, QRawFont::UseDesignMetrics | QRawFont::KernedAdvances);
        const auto k = qint16(std::lround(kerned[0].x() - plain[0].x()));
        Kerning.insert(key, k);
        return k;
    }
};

// A character of a text placed in the font that draws it.
struct TPlacedGlyph {
    // Points into the writer's own font map, which outlives the placed glyphs.
    TPdfFont* Font;
    quint32 Glyph;
    float Advance;
};

// Identifies a loaded font by the family really used, so template names that are substituted by
// the same family share one embedded font.
struct TFontKey {
    QString Family;
    bool Bold = false, Italic = false;
    bool operator<(const TFontKey& o) const
    {
        return std::tie(Family, Bold, Italic) < std::tie(o.Family, o.Bold, o.Italic);
    }
};

// Looks for the name inside the font first, as the family alone does not tell the face. A missing
// name table reads as zero records and leads to the fallback, which turns bold "DejaVu Sans" into
// DejaVuSans-Bold.
QString PostScriptNameOf(const QRawFont& raw, const TFontKey& key)
{
    // The name table's PostScript name (id 6) in its Windows Unicode record.
    const QByteArray name = raw.fontTable("name");
    const int records = U16(name, 2);
    const int strings = U16(name, 4);
    for (int i = 0; i < records; ++i) {
        // Records are 12 bytes each after a 6-byte header; the string's place is counted from the
        // start of the string storage, not of the table.
        const qsizetype r = 6 + qsizetype(i) * 12;
        if (U16(name, r) == 3 && U16(name, r + 6) == 6) {
            const int length = U16(name, r + 8), at = strings + U16(name, r + 10);
            QString s;
            for (int k = 0; k + 1 < length; k += 2)
                s.append(QChar(U16(name, at + k)));
            if (!s.isEmpty())
                return s;
        }
    }
    QString s = key.Family;
    s.remove(QLatin1Char(' '));
    if (key.Bold || key.Italic)
        s += QLatin1Char('-') + QLatin1String(key.Bold ? "Bold" : "") + QLatin1String(key.Italic ? "Italic" : "");
    return s;
}

// --- the document --------------------------------------------------------------------------

class TPdfDocument {
public:
    // The device stays the caller's; it must be open for writing and outlive the document.
    explicit TPdfDocument(QIODevice& out) : m_out(out) {}

    // Hands out the next number without writing anything, so that objects can refer to each other
    // in either direction. Numbers start at 1 because entry 0 of the cross-reference table heads
    // the free list.
    int Reserve() { return ++m_objects; }
    void Begin(int object)
    {
        // Objects are written in another order than they were reserved, so the table grows to
        // whatever number comes.
        if (int(m_offsets.size()) <= object)
            m_offsets.resize(object + 1, 0);
        // Offsets count from the first byte of the file, so everything, the header included, has
        // to pass through Write.
        m_offsets[object] = m_written;
        QByteArray b;
        AppendInt(b, object);
        b.append(" 0 obj\n");
        Write(b);
    }
    void End() { Write("\nendobj\n"); }
    void Object(int object, const QByteArray& body)
    {
        Begin(object);
        Write(body);
        End();
    }
    // Takes the dictionary's entries without their brackets and adds the length of the data as
    // given, that is after compression. The line break before endstream is not part of that
    // length.
    void Stream(int object, const QByteArray& dictionary, const QByteArray& data)
    {
        Begin(object);
        QByteArray b("<<");
        b.append(dictionary);
        b.append(" /Length ");
        AppendInt(b, data.size());
        b.append(">>\nstream\n");
        Write(b);
        Write(data);
        Write("\nendstream");
        End();
    }
    // A short write is remembered and not reported here; callers ask Failed when they can stop.
    // Counting goes on regardless, as the output is then discarded.
    void Write(const QByteArray& b)
    {
        if (m_out.write(b) != b.size())
            m_failed = true;
        m_written += b.size();
    }
    // Has to come last: the table lists every reserved number, and the trailer gives the place
    // where the table itself begins.
    void Finish(int catalog, int info)
    {
        const qint64 xref = m_written;
        QByteArray b("xref\n0 ");
        AppendInt(b, m_objects + 1);
        b.append("\n0000000000 65535 f \n");
        for (int i = 1; i <= m_objects; ++i) {
            // An entry is exactly 20 bytes, because readers compute its position from the object
            // number; the 21st holds the terminating null. Offset 17 becomes 0000000017 00000 n, a
            // space and a line break.
            char line[21];
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", i < int(m_offsets.size()) ? m_offsets[i] : 0LL);
            b.append(line, 20);
        }
        b.append("trailer\n<</Size ");
        AppendInt(b, m_objects + 1);
        b.append(" /Root ");
        AppendInt(b, catalog);
        b.append(" 0 R /Info ");
        AppendInt(b, info);
        b.append(" 0 R>>\nstartxref\n");
        AppendInt(b, xref);
        b.append("\n%%EOF\n");
        Write(b);
    }
    bool Failed() const { return m_failed; }

private:
    QIODevice& m_out;
    int m_objects = 0;
    std::vector<long long> m_offsets;
    qint64 m_written = 0;
    bool m_failed = false;
};

// An indirect reference such as 12 0 R; the generation is 0, as in Begin.
QByteArray Reference(int object)
{
    QByteArray b;
    AppendInt(b, object);
    b.append(" 0 R");
    return b;
}

class TPdfWriter {
public:
    TPdfWriter(QIODevice& out) : m_doc(out) {}

    TQrPdfWriteResult Write(const std::vector<TQrPage>& pages, const QString& title);

private:
    TPdfFont* FontFor(const TQrFont& f);
    TPdfFont* LoadFont(const TFontKey& key);
    void PageContent(const TQrPage& page, QByteArray& content, std::set<int>& fonts, std::set<int>& images);
    void Text(const TQrPageItem& item, double pageHeight, QByteArray& c, std::set<int>& fonts);
    int ImageObject(const QByteArray& picture);
    void WriteFont(TPdfFont& font);

    TPdfDocument m_doc;
    // Owns the fonts. They sit behind pointers, so the plain pointers kept elsewhere in the writer
    // stay good while the map grows.
    std::map<TFontKey, std::unique_ptr<TPdfFont>> m_fonts;
    // In order of loading; a font's resource number is its place here plus one.
    std::vector<TPdfFont*> m_fontOrder;
    // Keyed by the picture's bytes, so a logo repeated on every page is stored once. The value 0
    // marks a picture that could not be read.
    QHash<QByteArray, int> m_images;                  // picture → resource number
    std::vector<std::pair<int, int>> m_imageObjects;  // resource number → object
    bool m_fontMissing = false;
    // The font of the last text item (reports draw run after run in one font).
    const TQrFont* m_lastFont = nullptr;
    TPdfFont* m_lastPdfFont = nullptr;
    // Working space of Text, kept so that its memory is reused from one text to the next.
    std::vector<TPlacedGlyph> m_glyphs;
};

// Returns the one font of a key, loading it at first use. A font without TrueType outlines is
// entered too, but the flag it sets makes Write give up after the current page.
TPdfFont* TPdfWriter::LoadFont(const TFontKey& key)
{
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return it->second.get();
    auto font = std::make_unique<TPdfFont>();
    TQrFont f;
    f.Bold = key.Bold;
    f.Italic = key.Italic;
    QFont qf = ReportQtFont(f);
    // The family has already been chosen by the caller, so it replaces the one that came with the
    // report's font.
    qf.setFamily(key.Family);
    qf.setPixelSize(kUnits);
    font->Raw = QRawFont::fromFont(qf);
    // At 1000 pixels an advance of 0.6 of the font size reads 600, the unit of the PDF's width
    // tables and of the adjustments in texts.
    font->Raw.setPixelSize(kUnits);
    font->Embeddable = font->Raw.isValid() && !font->Raw.fontTable("glyf").isEmpty();
    if (!font->Embeddable)
        m_fontMissing = true;
    font->PostScriptName = PostScriptNameOf(font->Raw, key);
    font->Resource = int(m_fontOrder.size()) + 1;
    font->Object = m_doc.Reserve();
    TPdfFont* p = font.get();
    m_fontOrder.push_back(p);
    m_fonts.emplace(key, std::move(font));
    return p;
}

TPdfFont* TPdfWriter::FontFor(const TQrFont& f)
{
    // The remembered pointer leads into the pages being written, which therefore must stay
    // unchanged until Write returns. It is compared by value, so equal fonts of different items
    // skip the lookup too.
    if (!(m_lastFont && *m_lastFont == f)) {
        m_lastPdfFont = LoadFont({SubstituteFontFamily(f.Name), f.Bold, f.Italic});
        m_lastFont = &f;
    }
    return m_lastPdfFont;
}

// Works in two passes: first each character gets its font and glyph, then the glyphs go out as
// runs of one font with kerning inside the strings. The width summed on the way serves the
// underline.
void TPdfWriter::Text(const TQrPageItem& item, double pageHeight, QByteArray& c, std::set<int>& fonts)
{
    if (item.Text.isEmpty())
        return;
    TPdfFont* main = FontFor(item.Font);
    TPdfFont* wide = nullptr;
    // One entry per character, even for surrogate pairs, so an index into the placed glyphs is
    // also an index into these codes.
    const QList<uint> codes = item.Text.toUcs4();
    // Each character in the template's font, one it lacks in the font that
    // covers Czech and more, as Qt's fallback draws it.
    m_glyphs.clear();
    for (const uint code : codes) {
        TPdfFont* font = main;
        std::pair<quint32, float> glyph = main->Glyph(code);
        // Spaces and control characters do not call for the second font. If that font lacks the
        // character as well, glyph 0 of the main font remains.
        if (glyph.first == 0 && code > 0x20) {
            if (!wide)
                wide = LoadFont({QStringLiteral("DejaVu Sans"), item.Font.Bold, item.Font.Italic});
            const std::pair<quint32, float> other = wide->Glyph(code);
            if (other.first != 0) {
                font = wide;
                glyph = other;
            }
        }
        m_glyphs.push_back({font, glyph.first, glyph.second});
    }
    const double size = item.Font.Size;
    const double x = item.X * kPtPerMm;
    // Pages measure downwards from the top, PDF upwards from the bottom. On a 297 mm page a
    // baseline at 20 mm lies at 841.890 - 56.693 = 785.197 points.
    const double y = pageHeight - item.Baseline * kPtPerMm;
    c.append("BT ");
    AppendNumber(c, x);
    c.append(' ');
    AppendNumber(c, y);
    c.append(" Td");
    // Runs of one font; the text position moves on by the glyphs' widths.
    double width = 0;
    const TPdfFont* current = nullptr;
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        const TPlacedGlyph& g = m_glyphs[i];
        // A change of font closes the open array and starts another. No position is written, as
        // the viewer moves on by the glyph widths itself, and no kerning applies between glyphs of
        // different fonts.
        if (g.Font != current) {
            if (current)
                c.append(">] TJ");
            current = g.Font;
            fonts.insert(g.Font->Resource);
            c.append(" /F");
            AppendInt(c, g.Font->Resource);
            c.append(' ');
            AppendNumber(c, size);
            c.append(" Tf [<");
        } else if (i > 0) {
            const qint16 kern = g.Font->Kern(m_glyphs[i - 1].Glyph, g.Glyph);
            if (kern != 0) {
                c.append('>');
                // The operator subtracts its numbers, so the sign turns round: a kerning of -40 is
                // written as 40 and draws the next glyph closer, while the summed width shrinks by
                // 40.
                AppendInt(c, -kern);
                c.append('<');
                width += kern;
            }
        }
        AppendHex4(c, g.Glyph);
        width += g.Advance;
        // Records the glyph for embedding, for the width table and for the text map; WriteFont
        // sees nothing but what is noted here.
        if (g.Font->Used.find(g.Glyph) == g.Font->Used.end()) {
            const auto code = char32_t(codes[qsizetype(i)]);
            g.Font->Used.emplace(g.Glyph, std::make_pair(g.Advance, QString::fromUcs4(&code, 1)));
        }
    }
    c.append(">] TJ ET\n");
    if (item.Font.Underline) {
        // The line follows the main font even where single characters came from the other one, so
        // it stays at one height. Metrics are thousandths, hence the scaling by the size.
        const double position = main->Raw.underlinePosition() * size / kUnits;
        const double thickness = std::max(0.1, main->Raw.lineThickness() * size / kUnits);
        AppendNumber(c, thickness);
        c.append(" w ");
        AppendNumber(c, x);
        c.append(' ');
        AppendNumber(c, y - position);
        c.append(" m ");
        // A summed width of 2500 at size 10 makes a line of 25 points.
        AppendNumber(c, x + width * size / kUnits);
        c.append(' ');
        AppendNumber(c, y - position);
        c.append(" l S\n");
    }
}

// Gives the picture's resource number and writes its object at first use. This is possible in the
// middle of a page because the page's content is still in memory, so no other object is open in
// the file.
int TPdfWriter::ImageObject(const QByteArray& picture)
{
    auto it = m_images.constFind(picture);
    if (it != m_images.constEnd())
        return *it;
    QImage image = QImage::fromData(picture);
    if (image.isNull()) {
        // The failure is kept as well, so a broken picture is decoded only once.
        m_images.insert(picture, 0);
        return 0;
    }
    // The colours, and the transparency as a soft mask beside them, so that
    // what lies under the picture shows through as the painter draws it.
    const bool alpha = image.hasAlphaChannel();
    // Both formats have a fixed byte order, red first, and colours not multiplied by the
    // transparency, as a plain soft mask expects.
    image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int channels = alpha ? 4 : 3;
    QByteArray pixels, mask;
    pixels.reserve(qsizetype(image.width()) * image.height() * 3);
    if (alpha)
        mask.reserve(qsizetype(image.width()) * image.height());
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const char*>(image.constScanLine(row));
        if (!alpha) {
            // Only the pixels are copied, not the whole scan line, which Qt pads to a multiple of
            // four: at a width of 5, 15 bytes of 16.
            pixels.append(line, qsizetype(image.width()) * 3);
            continue;
        }
        for (int x = 0; x < image.width(); ++x) {
            pixels.append(line + x * channels, 3);
            mask.append(line[x * channels + 3]);
        }
    }
    // Shared by picture and mask, which have the same size and depth and differ in colour space
    // only.
    auto dictionary = [&](const char* colours) {
        QByteArray d("/Type /XObject /Subtype /Image /Width ");
        AppendInt(d, image.width());
        d.append(" /Height ");
        AppendInt(d, image.height());
        d.append(" /ColorSpace ");
        d.append(colours);
        d.append(" /BitsPerComponent 8 /Filter /FlateDecode");
        return d;
    };
    const int object = m_doc.Reserve();
    QByteArray d = dictionary("/DeviceRGB");
    if (alpha) {
        const int softMask = m_doc.Reserve();
        // The mask is a complete object of its own before the picture's object begins, since
        // stream objects cannot be nested.
        m_doc.Stream(softMask, dictionary("/DeviceGray"), Deflate(mask, 6));
        d.append(" /SMask ");
        d.append(Reference(softMask));
    }
    m_doc.Stream(object, d, Deflate(pixels, 6));
    const int resource = int(m_imageObjects.size()) + 1;
    m_imageObjects.emplace_back(resource, object);
    m_images.insert(picture, resource);
    return resource;
}

void TPdfWriter::PageContent(const TQrPage& page, QByteArray& c, std::set<int>& fonts, std::set<int>& images)
{
    // Needed by every item to turn its downward position into PDF's upward one.
    const double h = page.Height * kPtPerMm;
    // Pens as Qt's: square caps, bevelled joins; black.
    c.append("2 J 2 j 0 g 0 G\n");
    // The width last set in this page's content; -1 means unknown and forces the next line or
    // rectangle to set its own.
    double pen = -1;
    for (const TQrPageItem& item : page.Items) {
        switch (item.Type) {
            case TQrPageItem::Kind::Text:
                Text(item, h, c, fonts);
                pen = -1;  // an underline may have set it
                break;
            case TQrPageItem::Kind::Line:
            case TQrPageItem::Kind::Rectangle: {
                // At least one dot of the 1,200 dpi the pages are measured at.
                const double w = std::max(72.0 / 1200.0, item.PenWidth * kPtPerMm);
                if (w != pen) {
                    AppendNumber(c, w);
                    c.append(" w\n");
                    pen = w;
                }
                const double x = item.X * kPtPerMm, y = h - item.Y * kPtPerMm;
                AppendNumber(c, x);
                c.append(' ');
                AppendNumber(c, y);
                if (item.Type == TQrPageItem::Kind::Line) {
                    c.append(" m ");
                    // Width and height of a line are the way to its other end, so a height of 0
                    // draws it level.
                    AppendNumber(c, (item.X + item.Width) * kPtPerMm);
                    c.append(' ');
                    AppendNumber(c, h - (item.Y + item.Height) * kPtPerMm);
                    c.append(" l S\n");
                } else {
                    c.append(' ');
                    AppendNumber(c, item.Width * kPtPerMm);
                    c.append(' ');
                    // The height is negative because the rectangle starts at its upper left corner
                    // and extends down the page.
                    AppendNumber(c, -item.Height * kPtPerMm);
                    c.append(" re S\n");
                }
                break;
            }
            case TQrPageItem::Kind::Image: {
                const int image = ImageObject(item.Picture);
                // An unreadable picture is left out and the rest of the page is still drawn.
                if (image == 0)
                    break;
                images.insert(image);
                // PDF draws a picture into a unit square, so the matrix stretches that square to
                // the item's size and moves its lower left corner into place. The saved state
                // around it keeps the matrix from affecting later items.
                c.append("q ");
                AppendNumber(c, item.Width * kPtPerMm);
                c.append(" 0 0 ");
                AppendNumber(c, item.Height * kPtPerMm);
                c.append(' ');
                AppendNumber(c, item.X * kPtPerMm);
                c.append(' ');
                AppendNumber(c, h - (item.Y + item.Height) * kPtPerMm);
                c.append(" cm /Im");
                AppendInt(c, image);
                c.append(" Do Q\n");
                break;
            }
        }
    }
}

// Writes the five objects of a font: the embedded program, its descriptor, the glyph font with the
// widths, the map back to text and the composite font that pages name. Run it after the last page,
// or glyphs used later would be missing.
void TPdfWriter::WriteFont(TPdfFont& font)
{
    std::set<quint32> glyphs;
    for (const auto& [glyph, use] : font.Used)
        glyphs.insert(glyph);
    const QByteArray program = SubsetTrueType(font.Raw, glyphs);
    // A subset's name: six capitals from the glyphs it holds, then the font's.
    quint32 hash = 2166136261u;
    for (const quint32 g : glyphs)
        hash = (hash ^ g) * 16777619u;
    QByteArray name;
    for (int i = 0; i < 6; ++i) {
        // The letters are the hash's digits to base 26, lowest first: 27 would give BBAAAA.
        name.append(char('A' + hash % 26));
        hash /= 26;
    }
    name.append('+');
    // A space would end a PDF name, so spaces are taken out.
    name.append(font.PostScriptName.toLatin1().replace(' ', ""));

    const int file = m_doc.Reserve(), descriptor = m_doc.Reserve(), cid = m_doc.Reserve(), unicode = m_doc.Reserve();
    QByteArray d("/Length1 ");
    // The length before compression, which the format asks for beside the stream's own length.
    AppendInt(d, program.size());
    d.append(" /Filter /FlateDecode");
    m_doc.Stream(file, d, Deflate(program, 6));

    const QByteArray head = font.Raw.fontTable("head");
    // Units per em from the font's head table; the lower bound avoids a division by zero if the
    // field reads 0.
    const double em = std::max(1, int(U16(head, 18)));
    // Brings a signed font unit to thousandths: 1900 of 2048 becomes 928. The sign matters, as the
    // box usually begins below the baseline.
    auto scaled = [&](qsizetype at) { return std::lround(qint16(U16(head, at)) * kUnits / em); };
    const bool italic = font.Raw.style() != QFont::StyleNormal;
    QByteArray fd("<</Type /FontDescriptor /FontName /");
    fd.append(name);
    fd.append(" /Flags ");
    // 32 declares a nonsymbolic font and 64 adds italic.
    AppendInt(fd, 32 + (italic ? 64 : 0));
    fd.append(" /FontBBox [");
    for (qsizetype at : {36, 38, 40, 42}) {
        fd.append(' ');
        AppendInt(fd, scaled(at));
    }
    fd.append("] /ItalicAngle ");
    AppendInt(fd, italic ? -12 : 0);
    fd.append(" /Ascent ");
    AppendInt(fd, std::lround(font.Raw.ascent()));
    fd.append(" /Descent ");
    // Qt gives the descent as a positive distance, PDF wants it below zero.
    AppendInt(fd, -std::lround(font.Raw.descent()));
    fd.append(" /CapHeight ");
    AppendInt(fd, std::lround(font.Raw.capHeight()));
    fd.append(" /StemV 80 /FontFile2 ");
    fd.append(Reference(file));
    fd.append(">>");
    m_doc.Object(descriptor, fd);

    QByteArray c("<</Type /Font /Subtype /CIDFontType2 /BaseFont /");
    c.append(name);
    c.append(" /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ");
    c.append(Reference(descriptor));
    // With the identity mapping the codes in the texts are glyph numbers of the embedded program,
    // which is why the subset must not renumber them.
    c.append(" /CIDToGIDMap /Identity /DW 1000 /W [");
    for (const auto& [glyph, use] : font.Used) {
        c.append(' ');
        // Each glyph forms a group of its own, for example 36 [600].
        AppendInt(c, glyph);
        c.append(" [");
        AppendNumber(c, use.first);
        c.append(']');
    }
    c.append("]>>");
    m_doc.Object(cid, c);

    // Texts hold glyph numbers, so without this map a viewer could not search or copy them as
    // characters.
    QByteArray map(
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    std::vector<std::pair<quint32, QString>> chars;
    for (const auto& [glyph, use] : font.Used)
        chars.emplace_back(glyph, use.second);
    // A block may hold at most 100 entries, so 250 glyphs make blocks of 100, 100 and 50.
    for (size_t from = 0; from < chars.size(); from += 100) {
        const size_t to = std::min(chars.size(), from + 100);
        AppendInt(map, qint64(to - from));
        map.append(" beginbfchar\n");
        for (size_t i = from; i < to; ++i) {
            map.append('<');
            AppendHex4(map, chars[i].first);
            map.append("> <");
            // UTF-16 units, so a character beyond 0xFFFF is written as eight digits.
            for (const QChar ch : chars[i].second)
                AppendHex4(map, ch.unicode());
            map.append(">\n");
        }
        map.append("endbfchar\n");
    }
    map.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
    m_doc.Stream(unicode, "/Filter /FlateDecode", Deflate(map, 6));

    QByteArray t("<</Type /Font /Subtype /Type0 /BaseFont /");
    t.append(name);
    t.append(" /Encoding /Identity-H /DescendantFonts [");
    t.append(Reference(cid));
    t.append("] /ToUnicode ");
    t.append(Reference(unicode));
    t.append(">>");
    m_doc.Object(font.Object, t);
}

// Sets the order of the whole file: header, pages with their pictures, fonts, shared resources,
// page tree, catalog, information and table. On an early return the output is incomplete and the
// caller has to drop it.
TQrPdfWriteResult TPdfWriter::Write(const std::vector<TQrPage>& pages, const QString& title)
{
    // The four bytes above 127 in the second line tell transfer programs that the file is binary.
    m_doc.Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // These come first because every page refers to the tree and the resources, both written only
    // after the last page.
    const int catalog = m_doc.Reserve(), tree = m_doc.Reserve(), info = m_doc.Reserve(), resources = m_doc.Reserve();
    std::vector<int> pageObjects;
    pageObjects.reserve(pages.size());
    QByteArray content;
    std::set<int> fonts, images;
    for (const TQrPage& page : pages) {
        content.clear();
        PageContent(page, content, fonts, images);
        // Checked after each page, as drawing is what loads fonts; such a page is not worth
        // writing.
        if (m_fontMissing)
            return TQrPdfWriteResult::FontNotEmbeddable;
        const int object = m_doc.Reserve(), stream = m_doc.Reserve();
        // The fastest compression for the many page streams; pictures and fonts, written once
        // each, take level 6.
        m_doc.Stream(stream, "/Filter /FlateDecode", Deflate(content, 1));
        QByteArray p("<</Type /Page /Parent ");
        p.append(Reference(tree));
        p.append(" /MediaBox [0 0 ");
        AppendNumber(p, page.Width * kPtPerMm);
        p.append(' ');
        AppendNumber(p, page.Height * kPtPerMm);
        p.append("] /Resources ");
        p.append(Reference(resources));
        p.append(" /Contents ");
        p.append(Reference(stream));
        p.append(">>");
        m_doc.Object(object, p);
        pageObjects.push_back(object);
        if (m_doc.Failed())
            return TQrPdfWriteResult::Failed;
    }
    // The fonts' records of used glyphs are complete from here on.
    for (TPdfFont* font : m_fontOrder)
        WriteFont(*font);

    // All pages share this one dictionary, which works because font and picture numbers are unique
    // in the whole document.
    QByteArray r("<</ProcSet [/PDF /Text /ImageC] /Font <<");
    for (TPdfFont* font : m_fontOrder) {
        r.append(" /F");
        AppendInt(r, font->Resource);
        r.append(' ');
        r.append(Reference(font->Object));
    }
    r.append(">> /XObject <<");
    for (const auto& [resource, object] : m_imageObjects) {
        r.append(" /Im");
        AppendInt(r, resource);
        r.append(' ');
        r.append(Reference(object));
    }
    r.append(">>>>");
    m_doc.Object(resources, r);

    // The order of the references is the order of the pages; without pages the list is empty and
    // the count 0.
    QByteArray kids("<</Type /Pages /Kids [");
    for (const int p : pageObjects) {
        kids.append(Reference(p));
        kids.append(' ');
    }
    kids.append("] /Count ");
    AppendInt(kids, qint64(pageObjects.size()));
    kids.append(">>");
    m_doc.Object(tree, kids);
    m_doc.Object(catalog, "<</Type /Catalog /Pages " + Reference(tree) + ">>");

    // Taken in UTC to agree with the Z that closes the date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray i("<</Title ");
    i.append(TextString(title));
    i.append(" /Creator ");
    i.append(TextString(QStringLiteral("Pelorn")));
    i.append(" /Producer ");
    i.append(TextString(QStringLiteral("Pelorn")));
    i.append(" /CreationDate (D:");
    i.append(now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1());
    i.append("Z)>>");
    m_doc.Object(info, i);
    m_doc.Finish(catalog, info);
    return m_doc.Failed() ? TQrPdfWriteResult::Failed : TQrPdfWriteResult::Written;
}

}  // namespace

// Reports a font that cannot be embedded apart from other failures, so the caller can tell the
// two. A file already under this name survives either of them.
TQrPdfWriteResult WriteReportPdf(const std::vector<TQrPage>& pages, const QString& fileName, const QString& title)
{
    // The whole file or none: written aside and put in place at the end.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return TQrPdfWriteResult::Failed;
    TPdfWriter writer(file);
    const TQrPdfWriteResult result = writer.Write(pages, title);
    if (result != TQrPdfWriteResult::Written) {
        // Drops what was written aside, so a partial document cannot take the place of the target.
        file.cancelWriting();
        return result;
    }
    // Putting the file in place can itself fail, so success is reported only after it.
    return file.commit() ? TQrPdfWriteResult::Written : TQrPdfWriteResult::Failed;
}

}  // namespace pelorn::reports::qr
