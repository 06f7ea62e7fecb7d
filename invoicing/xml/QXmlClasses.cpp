#include "invoicing/xml/QXmlClasses.h"

#include "invoicing/xml/QXmlFormat.h"
#include "invoicing/xml/QXmlValues.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <span>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace pelorn::invoicing::xml {

using namespace Qt::Literals::StringLiterals;

// ---- elements ---------------------------------------------------------------------------

QString TXmlElement::Text() const { return XmlTrimmed(RawText()).toString(); }

const TXmlElement* TXmlElement::Child(QStringView name) const
{
    for (const TXmlElement* child = FirstChild(); child; child = child->NextSibling())
        if (*child->m_name == name)
            return child;
    return nullptr;
}

const TXmlElement* TXmlElement::Find(QStringView path) const
{
    const TXmlElement* element = this;
    for (const QStringView step : path.tokenize(u'/')) {
        element = element->Child(step);
        if (!element)
            return nullptr;
    }
    return element;
}

// ---- the shape of the format --------------------------------------------------------------

namespace {

// The role of an element: where it stands in the tree of the format. Known
// element names may stand only where the tree has them; a leaf holds text
// only; unknown elements are kept and hold unknown elements only.
const QString kLeaf = u"#leaf"_s;
const QString kUnknown = u"#unknown"_s;
const QString kRoot = u"#root"_s;

using TShape = QHash<QString, QHash<QString, QString>>;  // role -> child name -> child role

void AddLeaves(QHash<QString, QString>& children, std::span<const TXmlLeaf> leaves)
{
    for (const TXmlLeaf& leaf : leaves)
        children.insert(QString::fromUtf16(leaf.Name), kLeaf);
}

TShape MakeShape()
{
    TShape s;
    s[kRoot] = {{u"HEADER"_s, u"HEADER"_s}, {u"DOCUMENTS"_s, u"DOCUMENTS"_s}};
    s[u"HEADER"_s] = {{u"Source"_s, u"Source"_s}};
    AddLeaves(s[u"Source"_s], kSourceLeaves);
    s[u"DOCUMENTS"_s] = {{u"Document"_s, u"Document"_s}};
    s[u"Document"_s] = {{u"DocumentHeader"_s, u"DocumentHeader"_s},
                        {u"Suplier"_s, u"#party"_s},
                        {u"Buyer"_s, u"#party"_s},
                        {u"DeliveryTo"_s, u"#delivery"_s},
                        {u"Issue"_s, u"Issue"_s},
                        {u"Payment"_s, u"Payment"_s},
                        {u"VatInfo"_s, u"VatInfo"_s},
                        {u"DocumentTotals"_s, u"DocumentTotals"_s},
                        {u"Rows"_s, u"Rows"_s}};
    AddLeaves(s[u"Document"_s], kTextLeaves);
    AddLeaves(s[u"DocumentHeader"_s], kDocumentHeaderLeaves);
    s[u"#party"_s] = {{u"Person"_s, u"Person"_s}, {u"Address"_s, u"Address"_s}, {u"Company"_s, u"#company"_s}};
    s[u"#delivery"_s] = {{u"Person"_s, u"Person"_s}, {u"Address"_s, u"Address"_s}};
    AddLeaves(s[u"Person"_s], kPersonLeaves);
    AddLeaves(s[u"Address"_s], kAddressLeaves);
    AddLeaves(s[u"#company"_s], kCompanyLeaves);
    AddLeaves(s[u"Issue"_s], kIssueLeaves);
    AddLeaves(s[u"Payment"_s], kPaymentLeaves);
    AddLeaves(s[u"VatInfo"_s], kVatInfoLeaves);
    s[u"VatInfo"_s].insert(u"VATTableRow"_s, u"VATTableRow"_s);
    AddLeaves(s[u"VATTableRow"_s], kVatRowLeaves);
    AddLeaves(s[u"DocumentTotals"_s], kTotalsLeaves);
    s[u"Rows"_s] = {{u"Row"_s, u"Row"_s}};
    AddLeaves(s[u"Row"_s], kRowLeaves);
    s[kUnknown] = {};
    return s;
}

// The shape as numbers, for the check of each element: the known names and
// the roles numbered, and per role the role of each known child name (-1
// where the name may not stand).
struct TShapeTable {
    static constexpr int kRootRole = 0, kLeafRole = 1, kUnknownRole = 2;
    QHash<QString, int> Known;                // known name -> its number
    std::vector<std::vector<int>> ChildRole;  // role -> known name -> role, or -1

    TShapeTable()
    {
        const TShape shape = MakeShape();
        QHash<QString, int> roles{{kRoot, kRootRole}, {kLeaf, kLeafRole}, {kUnknown, kUnknownRole}};
        for (auto it = shape.cbegin(); it != shape.cend(); ++it) {
            if (!roles.contains(it.key()))
                roles.insert(it.key(), int(roles.size()));
            for (auto child = it.value().cbegin(); child != it.value().cend(); ++child)
                if (!Known.contains(child.key()))
                    Known.insert(child.key(), int(Known.size()));
        }
        ChildRole.assign(size_t(roles.size()), std::vector<int>(size_t(Known.size()), -1));
        for (auto it = shape.cbegin(); it != shape.cend(); ++it)
            for (auto child = it.value().cbegin(); child != it.value().cend(); ++child)
                ChildRole[size_t(roles.value(it.key()))][size_t(Known.value(child.key()))] = roles.value(child.value());
    }
};

const TShapeTable& ShapeTable()
{
    static const TShapeTable table;
    return table;
}

bool IsXmlSpaceOnly(QStringView text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    return true;
}

}  // namespace

// The elements of a loaded pack and what they point to. The elements stand
// in one array in document order, room for them reserved once (a file holds
// no more elements than '<' characters), and the texts in one block (a
// file's text has no more UTF-16 characters than the file has bytes):
// neither ever moves, and a pack of many small elements costs no memory
// allocation per element. A text that continues after a child element (not
// the format's, but well-formed) is gathered apart.
struct TXmlTree {
    struct TName {
        QString Name;
        int Known;  // number in the shape table, -1 for a name the format does not know
    };
    std::deque<TName> Names;
    QHash<QStringView, const TName*> NameIndex;
    std::vector<TXmlElement> Elements;
    std::unique_ptr<char16_t[]> Texts;
    qsizetype TextsUsed = 0, TextsRoom = 0;
    std::deque<QString> LateTexts;
};

// Builds the element tree of a pack while it is parsed and checks its shape.
class TXmlTreeBuilder {
public:
    TXmlTreeBuilder(TXmlTree& tree, const QByteArray& bytes) : m_tree(tree)
    {
        const qsizetype tags = qsizetype(std::count(bytes.cbegin(), bytes.cend(), '<'));
        tree.Elements.reserve(size_t(tags));
        tree.TextsRoom = bytes.size();
        tree.Texts.reset(new char16_t[size_t(bytes.size()) + 1]);
    }

    // The reason a start element is refused, or empty.
    QString Start(QStringView name)
    {
        const TXmlTree::TName& n = Intern(name);
        const TShapeTable& shape = ShapeTable();
        int role = TShapeTable::kRootRole;
        const qint32 index = qint32(m_tree.Elements.size());
        if (!m_stack.empty()) {
            TOpen& parent = m_stack.back();
            TXmlElement& p = m_tree.Elements[size_t(parent.Index)];
            if (parent.Role == TShapeTable::kLeafRole)
                return u"Prvek %1 obsahuje jen text, nemůže obsahovat prvek %2."_s.arg(*p.m_name, n.Name);
            if (n.Known >= 0) {
                role = shape.ChildRole[size_t(parent.Role)][size_t(n.Known)];
                if (role < 0)
                    return u"Prvek %1 nemůže být uvnitř prvku %2."_s.arg(n.Name, *p.m_name);
            } else {
                role = TShapeTable::kUnknownRole;
            }
            if (parent.LastChild < 0) {
                // The white space that lays out child elements is no text.
                if (p.m_textSize > 0 && IsXmlSpaceOnly(p.RawText())) {
                    if (p.m_text + p.m_textSize == m_tree.Texts.get() + m_tree.TextsUsed)
                        m_tree.TextsUsed -= p.m_textSize;
                    p.m_text = nullptr;
                    p.m_textSize = 0;
                }
                p.m_firstChild = index - parent.Index;
            } else {
                m_tree.Elements[size_t(parent.LastChild)].m_nextSibling = index - parent.LastChild;
            }
            parent.LastChild = index;
        }
        if (m_tree.Elements.size() == m_tree.Elements.capacity())
            return u"Soubor obsahuje více prvků, než kolik jich může mít."_s;  // cannot happen: see the room
        TXmlElement& element = m_tree.Elements.emplace_back();
        element.m_name = &n.Name;
        if (!m_stack.empty())
            element.m_parent = m_stack.back().Index - index;
        m_stack.push_back({index, -1, role, nullptr});
        return {};
    }

    void Text(QStringView text)
    {
        if (m_stack.empty() || text.isEmpty())
            return;
        TOpen& open = m_stack.back();
        TXmlElement& element = m_tree.Elements[size_t(open.Index)];
        // The white space that lays out child elements is no text.
        if (open.LastChild >= 0 && IsXmlSpaceOnly(text))
            return;
        char16_t* const end = m_tree.Texts.get() + m_tree.TextsUsed;
        if (!open.Late && (element.m_textSize == 0 || element.m_text + element.m_textSize == end) &&
            m_tree.TextsRoom - m_tree.TextsUsed >= text.size()) {
            if (element.m_textSize == 0)
                element.m_text = end;
            std::memcpy(end, text.utf16(), size_t(text.size()) * sizeof(char16_t));
            m_tree.TextsUsed += text.size();
            element.m_textSize += qint32(text.size());
            return;
        }
        // Text after a child element: the element's text continues apart.
        if (!open.Late)
            open.Late = &m_tree.LateTexts.emplace_back(element.RawText().toString());
        open.Late->append(text);
        element.m_text = reinterpret_cast<const char16_t*>(open.Late->constData());
        element.m_textSize = qint32(open.Late->size());
    }

    void End()
    {
        const TOpen open = m_stack.back();
        TXmlElement& element = m_tree.Elements[size_t(open.Index)];
        if (open.LastChild >= 0 && IsXmlSpaceOnly(element.RawText())) {
            element.m_text = nullptr;
            element.m_textSize = 0;
        }
        m_stack.pop_back();
    }

    int Depth() const { return int(m_stack.size()); }

private:
    struct TOpen {
        qint32 Index;      // of the element
        qint32 LastChild;  // index of its last child so far, -1 for none
        int Role;          // in the shape table
        QString* Late;     // its text once it continues after a child
    };

    // Names are shared: a pack repeats a few dozen names many times, and
    // each is made once, not once per element.
    const TXmlTree::TName& Intern(QStringView name)
    {
        if (const TXmlTree::TName* n = m_tree.NameIndex.value(name, nullptr))
            return *n;
        const QString stored = name.toString();
        const int known = ShapeTable().Known.value(stored, -1);
        const TXmlTree::TName& n = m_tree.Names.emplace_back(TXmlTree::TName{stored, known});
        m_tree.NameIndex.insert(QStringView(n.Name), &n);
        return n;
    }

    TXmlTree& m_tree;
    std::vector<TOpen> m_stack;
};

// ---- row values --------------------------------------------------------------------------

TXmlRowValue TXmlRowValue::Amount(double value)
{
    if (!std::isfinite(value))
        (void)FloatToXml(value);  // raises
    TXmlRowValue v;
    v.m_amount = value;
    v.m_isAmount = true;
    return v;
}

QString TXmlRowValue::ToXml() const { return m_isAmount ? FloatToXml(m_amount) : m_text; }

// ---- writing ----------------------------------------------------------------------------

namespace {

// Copies the first Size bytes of the file In behind Offset of the file Out:
// by copy_file_range, inside the kernel, where the two files allow it, the
// rest by reading and writing. False when a byte could not be copied.
bool CopyFileRange(int in, int out, qint64 size, qint64 offset)
{
    loff_t inAt = 0, outAt = offset;
    while (inAt < size) {
        const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt, size_t(size - inAt), 0);
        if (n <= 0)
            break;
    }
    QByteArray chunk;
    while (inAt < size) {
        if (chunk.isEmpty())
            chunk.resize(qsizetype(1) << 20);
        const ssize_t n = ::pread(in, chunk.data(), size_t(std::min<qint64>(chunk.size(), size - inAt)), inAt);
        if (n <= 0)
            return false;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(out, chunk.constData() + written, size_t(n - written), outAt);
            if (w <= 0)
                return false;
            written += w;
            outAt += w;
        }
        inAt += n;
    }
    return true;
}

// The process's file mode creation mask, as the kernel reports it; -1 when
// it does not. (umask() cannot be read without being set, which would race
// with other threads creating files.)
int ProcessUmask()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Umask:"))
            continue;
        bool ok = false;
        const int mask = line.mid(6).trimmed().toInt(&ok, 8);
        return ok && mask >= 0 && mask <= 0777 ? mask : -1;
    }
    return -1;
}

}  // namespace

// Writes elements one per line, indented by two spaces per level, with CR LF
// line ends; an element without text or children is written "<X/>". The
// output is UTF-8 made here, straight into a byte buffer: no stream writer,
// no text encoder and no copy of a value per element. Text is escaped as
// XML text ('&', '<', '>' and '"' as entities); names are the format's own
// ASCII names, literals that outlive the writer.
//
// Between Begin and Finish the writer owns the buffer: it is kept larger
// than what was written (its room), and Finish cuts it to what was.
class TQXMLDocument::TOut {
public:
    explicit TOut(QByteArray* bytes) : m_buffer(bytes) {}
    ~TOut() { Finish(); }
    TOut(const TOut&) = delete;
    TOut& operator=(const TOut&) = delete;

    // Writes behind what the buffer holds, the first element at Depth.
    void Begin(int depth)
    {
        Finish();
        m_depth = depth;
        m_tagOpen = false;
        m_open.clear();
        m_used = m_buffer->size();
        m_room = m_used;
        m_data = m_buffer->data();
        m_active = true;
    }
    // The buffer cut to what was written; nothing more is written.
    void Finish()
    {
        if (!m_active)
            return;
        m_active = false;
        m_buffer->resize(m_used);
    }
    // The bytes written so far, those the buffer held before included.
    qsizetype Size() const { return m_used; }

    void Start(QStringView name)
    {
        MarkParent();
        CloseTag();
        char* d = Room(IndentSize(m_depth) + 1 + name.size());
        d = PutIndent(d, m_depth);
        *d++ = '<';
        d = PutName(d, name);
        Used(d);
        m_tagOpen = true;
        m_open.push_back({name, false});
        ++m_depth;
    }
    void End()
    {
        --m_depth;
        const TOpen open = m_open.back();
        m_open.pop_back();
        if (m_tagOpen) {
            char* d = Room(2);
            *d++ = '/';
            *d++ = '>';
            Used(d);
            m_tagOpen = false;
            return;
        }
        char* d = Room(IndentSize(m_depth) + 3 + open.Name.size());
        if (open.HasChildren)
            d = PutIndent(d, m_depth);
        *d++ = '<';
        *d++ = '/';
        d = PutName(d, open.Name);
        *d++ = '>';
        Used(d);
    }
    void Leaf(const TXmlLeaf& leaf, const QString& value)
    {
        if (value.isEmpty() && !leaf.Always)
            return;
        MarkParent();
        CloseTag();
        // The line, the tags and the text go in by one reservation: the
        // indentation, "<", the name twice, "></" and ">" or "/>", and at
        // most six bytes per character of the text ("&quot;").
        const QStringView name(leaf.Name, qsizetype(leaf.Size));
        char* d = Room(IndentSize(m_depth) + 2 * name.size() + 5 + 6 * value.size());
        d = PutIndent(d, m_depth);
        *d++ = '<';
        d = PutName(d, name);
        if (value.isEmpty()) {
            *d++ = '/';
            *d++ = '>';
        } else {
            *d++ = '>';
            d = PutText(d, value);
            d = PutEndTag(d, name);
        }
        Used(d);
    }
    // A row's value: an amount goes in as the bytes of its text, which
    // is never empty.
    void Leaf(const TXmlLeaf& leaf, const TXmlRowValue& value)
    {
        if (!value.IsAmount()) {
            Leaf(leaf, value.Text());
            return;
        }
        const QByteArrayView bytes = m_numbers.Bytes(value.AmountValue());
        MarkParent();
        CloseTag();
        const QStringView name(leaf.Name, qsizetype(leaf.Size));
        char* d = Room(IndentSize(m_depth) + 2 * name.size() + 5 + bytes.size());
        d = PutIndent(d, m_depth);
        *d++ = '<';
        d = PutName(d, name);
        *d++ = '>';
        std::memcpy(d, bytes.data(), size_t(bytes.size()));
        d += bytes.size();
        d = PutEndTag(d, name);
        Used(d);
    }
    // Leaves in their order, each with its value.
    void Leaves(std::span<const TXmlLeaf> leaves, const QString* values)
    {
        for (size_t i = 0; i < leaves.size(); ++i)
            Leaf(leaves[i], values[i]);
    }
    // The current element's start tag closed for content that is written
    // past the writer (the documents of a pack).
    void OpenForContent()
    {
        CloseTag();
        m_open.back().HasChildren = true;
    }

private:
    struct TOpen {
        QStringView Name;
        bool HasChildren;
    };

    void MarkParent()
    {
        if (!m_open.empty())
            m_open.back().HasChildren = true;
    }
    void CloseTag()
    {
        if (m_tagOpen) {
            char* d = Room(1);
            *d++ = '>';
            Used(d);
            m_tagOpen = false;
        }
    }
    // Room for n more bytes behind what was written; Used(end) keeps what
    // was written up to end. The buffer grows to the room it already has
    // reserved, else to twice what it holds.
    char* Room(qsizetype n)
    {
        Q_ASSERT(m_active);
        if (m_room - m_used < n) {
            m_buffer->resize(std::max({m_used + n, m_buffer->capacity(), 2 * m_used, qsizetype(4096)}));
            m_data = m_buffer->data();
            m_room = m_buffer->size();
        }
        return m_data + m_used;
    }
    void Used(const char* end) { m_used = end - m_data; }
    // A line end and the indentation of a depth: two spaces per level.
    static constexpr int kMaxIndentDepth = 32;
    static qsizetype IndentSize(int depth) { return 2 + 2 * qsizetype(depth); }
    static char* PutIndent(char* d, int depth)
    {
        Q_ASSERT(depth >= 0 && depth <= kMaxIndentDepth);
        static constexpr char kIndent[] = "\r\n                                                                ";
        static_assert(sizeof kIndent - 1 == 2 + 2 * kMaxIndentDepth);
        const size_t n = size_t(IndentSize(depth));
        std::memcpy(d, kIndent, n);
        return d + n;
    }
    // A carriage return inside a value is written as a character reference,
    // so that a reader's end-of-line handling gives it back; characters XML
    // cannot hold (control characters, U+FFFE and U+FFFF) are left out.
    // Writes the text at d, which has room for six bytes per UTF-16 unit
    // ("&quot;"); answers the end of what was written.
    static char* PutText(char* d, const QString& value)
    {
        const char16_t* p = reinterpret_cast<const char16_t*>(value.constData());
        const char16_t* const end = p + value.size();
        while (p < end) {
            const char16_t c = *p++;
            if (c < 0x80) {
                if (kPlainAscii[c]) {
                    *d++ = char(c);
                    continue;
                }
                const auto put = [&d](const char* text, int n) {
                    std::memcpy(d, text, size_t(n));
                    d += n;
                };
                switch (c) {
                    case u'&':
                        put("&amp;", 5);
                        break;
                    case u'<':
                        put("&lt;", 4);
                        break;
                    case u'>':
                        put("&gt;", 4);
                        break;
                    case u'"':
                        put("&quot;", 6);
                        break;
                    case u'\r':
                        put("&#13;", 5);
                        break;
                    default:
                        break;  // a control character
                }
                continue;
            }
            char32_t code = c;
            if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
                code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
            else if (c >= 0xD800 && c < 0xE000)
                code = 0xFFFD;  // an unpaired surrogate stands for the replacement character
            else if (c == 0xFFFE || c == 0xFFFF)
                continue;
            if (code < 0x800) {
                *d++ = char(0xC0 | (code >> 6));
            } else if (code < 0x10000) {
                *d++ = char(0xE0 | (code >> 12));
                *d++ = char(0x80 | ((code >> 6) & 0x3F));
            } else {
                *d++ = char(0xF0 | (code >> 18));
                *d++ = char(0x80 | ((code >> 12) & 0x3F));
                *d++ = char(0x80 | ((code >> 6) & 0x3F));
            }
            *d++ = char(0x80 | (code & 0x3F));
        }
        return d;
    }
    // The ASCII characters a text holds as they are: printable ones but the
    // escaped, tab and line feed.
    static constexpr std::array<bool, 0x80> kPlainAscii = [] {
        std::array<bool, 0x80> plain{};
        for (int c = 0x20; c < 0x80; ++c)
            plain[size_t(c)] = c != '&' && c != '<' && c != '>' && c != '"';
        plain[size_t('\t')] = plain[size_t('\n')] = true;
        return plain;
    }();
    // The names of the format are ASCII.
    static char* PutName(char* d, QStringView name)
    {
        for (const QChar c : name)
            *d++ = char(c.unicode());
        return d;
    }
    static char* PutEndTag(char* d, QStringView name)
    {
        *d++ = '<';
        *d++ = '/';
        d = PutName(d, name);
        *d++ = '>';
        return d;
    }

    QByteArray* m_buffer;    // not owned
    char* m_data = nullptr;  // the buffer's bytes while active
    qsizetype m_used = 0, m_room = 0;
    bool m_active = false;
    int m_depth = 0;
    bool m_tagOpen = false;  // the last start tag still waits for its '>' or "/>"
    std::vector<TOpen> m_open;
    TXmlNumberBytes m_numbers;
};

TQXMLDocument::TQXMLDocument() = default;
TQXMLDocument::~TQXMLDocument() = default;

std::unique_ptr<TQXMLDocument> TQXMLDocument::Create()
{
    std::unique_ptr<TQXMLDocument> document(new TQXMLDocument());
    document->BuildHeader();
    return document;
}

std::unique_ptr<TQXMLDocument> TQXMLDocument::CreateFromFile(const QString& fileName)
{
    std::unique_ptr<TQXMLDocument> document(new TQXMLDocument());
    document->LoadFromFile(fileName);
    return document;
}

void TQXMLDocument::BuildHeader()
{
    GetSourceInfo(m_vendor, m_product, m_version);
    m_documents.clear();
    m_spill.reset();
}

void TQXMLDocument::WriteParty(TOut& out, QStringView name, const QString* values, bool withCompany)
{
    out.Start(name);
    out.Start(u"Person");
    out.Leaves(kPersonLeaves, values);
    out.End();
    out.Start(u"Address");
    out.Leaves(kAddressLeaves, values + 9);
    out.End();
    if (withCompany) {
        out.Start(u"Company");
        out.Leaves(kCompanyLeaves, values + 17);
        out.End();
    }
    out.End();
}

void TQXMLDocument::AddDocument()
{
    // The document is written as UTF-8 straight behind the documents before
    // it; a document that cannot be finished is cut off again.
    const qsizetype before = m_documents.size();
    if (!m_out)
        m_out = std::make_unique<TOut>(&m_documents);
    TOut& out = *m_out;
    out.Begin(2);
    m_writing = true;
    m_rowsOpen = false;
    try {
        out.Start(u"Document");
        THeaderValues header;
        GetHeaderValues(header);
        out.Start(u"DocumentHeader");
        out.Leaves(kDocumentHeaderLeaves, header.data());
        out.End();
        TPartyValues party;
        GetSupplierValues(party);
        WriteParty(out, u"Suplier", party.data(), true);
        party = {};
        GetBuyerValues(party);
        WriteParty(out, u"Buyer", party.data(), true);
        TDeliveryValues delivery;
        GetDeliveryToValues(delivery);
        WriteParty(out, u"DeliveryTo", delivery.data(), false);
        TIssueValues issue;
        GetIssueValues(issue);
        out.Start(u"Issue");
        out.Leaves(kIssueLeaves, issue.data());
        out.End();
        TPaymentValues payment;
        GetPaymentValues(payment);
        out.Start(u"Payment");
        out.Leaves(kPaymentLeaves, payment.data());
        out.End();
        TVatInfoValues vat;
        GetVatInfoValues(vat);
        out.Start(u"VatInfo");
        out.Leaves(kVatInfoLeaves, vat.data());
        for (int rate = 0; rate < 3; ++rate) {
            out.Start(u"VATTableRow");
            out.Leaves(kVatRowLeaves, vat.data() + 3 + 5 * rate);
            out.End();
        }
        out.End();
        TTotalsValues totals;
        GetTotalsValues(totals);
        out.Start(u"DocumentTotals");
        out.Leaves(kTotalsLeaves, totals.data());
        out.End();
        TTextValues texts;
        GetTextValues(texts);
        out.Leaves(kTextLeaves, texts.data());
        AddRows();
        if (m_rowsOpen)
            out.End();
        out.End();
    } catch (...) {
        // A document the Get operations could not finish is not kept.
        out.Finish();
        m_writing = false;
        m_rowsOpen = false;
        m_documents.truncate(before);
        throw;
    }
    out.Finish();
    m_writing = false;
    m_rowsOpen = false;
    if (m_documents.size() >= kSpillBytes)
        SpillDocuments();
}

// The temporary file of a pack's finished documents: the pack's head and the
// documents behind it, so that a save only has to finish it. A save may
// move the file over its target; the documents then stay readable through
// the open file, and the spill takes them back into a file of its own
// before it is written again.
class TQXMLDocument::TSpill {
public:
    // A new file in the temporary folder holding Head; null when none can be
    // made.
    static std::unique_ptr<TSpill> Create(const QByteArray& head)
    {
        auto file = std::make_unique<QTemporaryFile>();
        if (!file->open())
            return nullptr;
        std::unique_ptr<TSpill> spill(new TSpill(std::move(file)));
        if (!spill->Append(head))
            return nullptr;
        return spill;
    }

    // Appends Bytes behind what the file holds; false, with nothing
    // appended, when the file cannot take them (or a save moved it and it
    // cannot be taken back).
    bool Append(const QByteArray& bytes)
    {
        QString reason;
        if (!TakeBack(reason))
            return false;
        if (!m_file->seek(m_end) || m_file->write(bytes) != bytes.size() || !m_file->flush()) {
            m_file->resize(m_end);
            return false;
        }
        m_end += bytes.size();
        return true;
    }

    // After a save moved the file: its head and documents copied into a new
    // file of the spill's own. False with the reason when the moved file was
    // changed since (its documents can no longer be trusted) or the copy
    // cannot be made; the spill then stays as it was.
    bool TakeBack(QString& reason)
    {
        if (!m_movedTo)
            return true;
        struct stat now {};
        if (::fstat(m_file->handle(), &now) != 0 || now.st_size != m_moved.st_size ||
            now.st_mtim.tv_sec != m_moved.st_mtim.tv_sec || now.st_mtim.tv_nsec != m_moved.st_mtim.tv_nsec) {
            reason = u"doklady uložené do souboru %1 nelze použít znovu, soubor se mezitím změnil."_s.arg(*m_movedTo);
            return false;
        }
        auto file = std::make_unique<QTemporaryFile>();
        if (!file->open() || !CopyFileRange(m_file->handle(), file->handle(), m_end, 0)) {
            reason = file->errorString();
            return false;
        }
        m_file = std::move(file);
        m_movedTo.reset();
        return true;
    }

    // Finishes the file with Documents and Tail and renames it over Target,
    // which then has the permissions of the file it replaces or, new, those
    // the umask gives. False, with the spill and the target as they were,
    // where a save beside the target is the one to make: the target is not
    // a plain file this process may write (a link is followed there, a
    // refusal reported there), its folder gives new files its own group,
    // the folder lies on another file system, the umask cannot be read, or
    // the file cannot be finished or renamed.
    bool MoveTo(const QString& target, const QByteArray& documents, const QByteArray& tail)
    {
        const QByteArray path = QFile::encodeName(target);
        struct stat existing {};
        mode_t mode = 0;
        if (::lstat(path.constData(), &existing) == 0) {
            if (!S_ISREG(existing.st_mode) || ::access(path.constData(), W_OK) != 0)
                return false;
            mode = existing.st_mode & 0777;
        } else {
            const int mask = errno == ENOENT ? ProcessUmask() : -1;
            if (mask < 0)
                return false;
            mode = mode_t(0666 & ~mask);
        }
        struct stat folder {
        }, own{};
        const int fd = m_file->handle();
        if (::stat(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), &folder) != 0 ||
            (folder.st_mode & S_ISGID) || fd < 0 || ::fstat(fd, &own) != 0 || own.st_dev != folder.st_dev)
            return false;
        // The file gets its name in the temporary folder only now (until
        // then it has none, and goes with the process whatever happens).
        struct stat named {};
        const QByteArray spillPath = QFile::encodeName(m_file->fileName());
        if (::lstat(spillPath.constData(), &named) != 0 || own.st_dev != named.st_dev || own.st_ino != named.st_ino)
            return false;
        if (!m_file->seek(m_end) || m_file->write(documents) != documents.size() ||
            m_file->write(tail) != tail.size() || !m_file->flush()) {
            m_file->resize(m_end);
            return false;
        }
        // On the disk before it replaces the previous file, as a save beside
        // the file does; a file system that cannot tell saves all the same.
        ::fdatasync(fd);
        if (::rename(spillPath.constData(), path.constData()) != 0) {
            m_file->resize(m_end);
            return false;
        }
        // Made readable to others only once it is the target (the temporary
        // folder is everybody's).
        ::fchmod(fd, mode);
        m_file->setAutoRemove(false);
        ::fstat(fd, &m_moved);
        m_movedTo = target;
        return true;
    }

    // Writes the head and the documents held into File at its position.
    bool CopyInto(QFileDevice& file)
    {
        if (!file.flush())
            return false;
        const qint64 at = file.pos();
        return CopyFileRange(m_file->handle(), file.handle(), m_end, at) && file.seek(at + m_end);
    }

private:
    explicit TSpill(std::unique_ptr<QTemporaryFile> file) : m_file(std::move(file)) {}

    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_end = 0;  // the bytes of the head and the documents
    // Where a save moved the file, and the file's state right after.
    std::optional<QString> m_movedTo;
    struct stat m_moved {};
};

void TQXMLDocument::PackFrame(QByteArray& head, QByteArray& tail, bool withDocuments) const
{
    QByteArray frame = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    TOut out(&frame);
    out.Begin(0);
    out.Start(u"DocumentPack");
    out.Start(u"HEADER");
    out.Start(u"Source");
    const QString source[] = {m_vendor, m_product, m_version};
    out.Leaves(kSourceLeaves, source);
    out.End();
    out.End();
    out.Start(u"DOCUMENTS");
    if (withDocuments)
        out.OpenForContent();
    const qsizetype split = out.Size();
    out.End();
    out.End();
    out.Finish();
    frame.append("\r\n", 2);
    head = frame.left(split);
    tail = frame.mid(split);
}

void TQXMLDocument::SpillDocuments()
{
    // A pack of many documents is not held in memory: the finished documents
    // go to a temporary file behind the pack's head, which SaveToFile
    // finishes. When that file cannot take them they stay in memory.
    if (!m_spill) {
        QByteArray head, tail;
        PackFrame(head, tail, true);
        m_spill = TSpill::Create(head);
        if (!m_spill)
            return;
    }
    if (!m_spill->Append(m_documents))
        return;
    // The buffer keeps its room for the next documents: fresh memory costs a
    // page fault per page on first touch.
    m_documents.truncate(0);
}

void TQXMLDocument::AddRows()
{
    if (!m_writing || m_rowsOpen)
        return;
    m_out->Start(u"Rows");
    m_rowsOpen = true;
}

void TQXMLDocument::WriteRow()
{
    if (!m_writing || !m_rowsOpen)
        return;
    TRowValues values;
    GetRowValues(values);
    m_out->Start(u"Row");
    for (size_t i = 0; i < std::size(kRowLeaves); ++i)
        m_out->Leaf(kRowLeaves[i], values[size_t(kRowValueOfLeaf[i])]);
    m_out->End();
}

void TQXMLDocument::SaveToFile(const QString& fileName) const
{
    if (fileName.isEmpty())
        throw EXmlDocumentError(u"Soubor pro uložní není specifikován"_s);
    QString reason;
    if (m_spill && !m_spill->TakeBack(reason))
        throw EXmlDocumentError(u"Soubor %1 nelze zapsat: %2"_s.arg(fileName, reason));
    QByteArray head, tail;
    PackFrame(head, tail, m_spill || !m_documents.isEmpty());
    if (m_spill && m_spill->MoveTo(fileName, m_documents, tail))
        return;
    QSaveFile file(fileName);
    const auto fail = [&fileName](const QString& why) {
        return EXmlDocumentError(u"Soubor %1 nelze zapsat: %2"_s.arg(fileName, why));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail(file.errorString());
    // The documents held in the spill's file are copied past the device,
    // whose error then does not tell why that copy failed.
    if (m_spill && !m_spill->CopyInto(file))
        throw fail(file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(errno));
    if ((!m_spill && file.write(head) != head.size()) || file.write(m_documents) != m_documents.size() ||
        file.write(tail) != tail.size() || !file.commit())
        throw fail(file.errorString());
}

// ---- reading ----------------------------------------------------------------------------

void TQXMLDocument::LoadFromFile(const QString& fileName)
{
    if (fileName.isEmpty())
        throw EXmlDocumentError(u"Soubor pro načtení není specifikován"_s);
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile())
        throw EXmlDocumentError(u"Soubor %1 neexistuje"_s.arg(fileName));
    if (info.size() > kMaxFileSize)
        throw EXmlDocumentError(u"Soubor %1 je příliš velký (%2 bajtů), načíst lze nejvýše %3 bajtů."_s.arg(fileName)
                                    .arg(info.size())
                                    .arg(kMaxFileSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlDocumentError(u"Soubor %1 nelze přečíst: %2"_s.arg(fileName, file.errorString()));
    // The size found and one byte more, never more than one byte past the
    // limit (a file that grew meanwhile is read cut off and refused so).
    const QByteArray bytes = file.read(std::min(info.size(), kMaxFileSize) + 1);
    if (bytes.size() > kMaxFileSize)
        throw EXmlDocumentError(u"Soubor %1 je příliš velký (%2 bajtů), načíst lze nejvýše %3 bajtů."_s.arg(fileName)
                                    .arg(file.size())
                                    .arg(kMaxFileSize));
    const auto refuse = [&fileName](const QString& reason) {
        return EXmlDocumentError(u"Soubor %1 neodpovídá schématu.\n%2"_s.arg(fileName, reason));
    };
    if (!QByteArrayView(bytes).isValidUtf8())
        throw refuse(u"Soubor není v kódování UTF-8."_s);

    auto tree = std::make_unique<TXmlTree>();
    TXmlTreeBuilder builder(*tree, bytes);
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartDocument: {
                const QString encoding = reader.documentEncoding().toString();
                if (!encoding.isEmpty() && encoding.compare(u"utf-8"_s, Qt::CaseInsensitive) != 0)
                    throw refuse(u"Soubor má kódování %1, načíst lze jen UTF-8."_s.arg(encoding));
                break;
            }
            case QXmlStreamReader::DTD:
                throw refuse(u"Soubor obsahuje deklaraci typu dokumentu (DOCTYPE), kterou formát nepřipouští."_s);
            case QXmlStreamReader::EntityReference:
                throw refuse(u"Soubor odkazuje na entitu %1."_s.arg(reader.name().toString()));
            case QXmlStreamReader::StartElement: {
                if (builder.Depth() >= kMaxDepth)
                    throw refuse(u"Prvky souboru jsou vnořeny hlouběji než do úrovně %1."_s.arg(kMaxDepth));
                const QString reason = builder.Start(reader.name());
                if (!reason.isEmpty())
                    throw refuse(reason);
                break;
            }
            case QXmlStreamReader::EndElement:
                builder.End();
                break;
            case QXmlStreamReader::Characters:
                builder.Text(reader.text());
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) {
        const QString where = u"řádek %1, sloupec %2"_s.arg(reader.lineNumber()).arg(reader.columnNumber());
        throw refuse(reader.error() == QXmlStreamReader::PrematureEndOfDocumentError
                         ? u"Soubor končí uprostřed dokumentu XML (%1)."_s.arg(where)
                         : u"Soubor není správně utvořený dokument XML (%1)."_s.arg(where));
    }
    if (tree->Elements.empty())
        throw refuse(u"Soubor neobsahuje žádný prvek."_s);
    m_tree = std::move(tree);
    m_root = &m_tree->Elements.front();
}

void TQXMLDocument::ReadSourceInfo(QString& vendor, QString& product, QString& version) const
{
    vendor.clear();
    product.clear();
    version.clear();
    const TXmlElement* header = m_root ? m_root->Child(u"HEADER") : nullptr;
    if (!header || header->Children().empty())
        return;
    const TXmlElement* source = header->Children().front();
    const auto text = [source](QStringView name) {
        const TXmlElement* e = source->Child(name);
        return e ? e->Text() : QString();
    };
    vendor = text(u"SoftwareVendor");
    product = text(u"SoftwareProduct");
    version = text(u"SoftwareVersion");
}

void TQXMLDocument::ListDocuments(QList<TDocumentEntry>& list) const
{
    list.clear();
    const TXmlElement* documents = m_root ? m_root->Child(u"DOCUMENTS") : nullptr;
    if (!documents)
        return;
    // Every DocumentID of every DocumentHeader of every Document, as the
    // path "./Document/DocumentHeader/DocumentID" finds them.
    for (const TXmlElement* document : documents->Children()) {
        if (document->Name() != u"Document")
            continue;
        for (const TXmlElement* header : document->Children()) {
            if (header->Name() != u"DocumentHeader")
                continue;
            for (const TXmlElement* id = header->FirstChild(); id; id = id->NextSibling()) {
                if (id->Name() != u"DocumentID")
                    continue;
                QString prefix;
                for (const TXmlElement* type = id->NextSibling(); type; type = type->NextSibling())
                    if (type->Name() == u"TypeOfDocument") {
                        prefix =
                            (XmlTrimmed(type->RawText()) == u"Invoice" ? u"Faktura"_s : u"Objednávka"_s) + u" : "_s;
                        break;
                    }
                prefix.append(XmlTrimmed(id->RawText()));
                list.append({prefix, document});
            }
        }
    }
}

void TQXMLDocument::ReadRows(const TXmlElement* document, std::vector<TDocumentRow>& list) const
{
    if (!m_root || !document)
        return;
    const TXmlElement* rows = document->Child(u"Rows");
    if (!rows)
        return;
    // Each child of a row is matched to its value by its name once; the
    // first child of a name gives the value. Names are shared within a
    // pack, so a name met before is known by its address (the element may
    // come from another object's pack: the addresses are learnt here).
    enum : size_t {
        kWareHouse,
        kItemID,
        kBarCode,
        kSuplierID,
        kLineText,
        kQuantity,
        kUnitOfMeasure,
        kUnitPrice,
        kUnitRecyklationPrice,
        kUnitAuthorPrice,
        kDiscount,
        kUnitPriceAfterDiscount,
        kLineNet,
        kLineVATRate,
        kLineVAT,
        kValues,
        kOther = kValues,
        kRow
    };
    static constexpr const char16_t* kNames[kValues] = {u"WareHouse",       u"ItemID",      u"BarCode",
                                                        u"SuplierID",       u"LineText",    u"Quantity",
                                                        u"UnitOfMeasure",   u"UnitPrice",   u"UnitRecyklationPrice",
                                                        u"UnitAuthorPrice", u"Discount",    u"UnitPriceAfterDiscount",
                                                        u"LineNet",         u"LineVATRate", u"LineVAT"};
    std::vector<std::pair<const QString*, size_t>> known;
    const auto slotOf = [&known](const QString& name) {
        for (const auto& [stored, slot] : known)
            if (stored == &name)
                return slot;
        size_t slot = name == u"Row" ? size_t(kRow) : size_t(kOther);
        for (size_t i = 0; i < kValues && slot == kOther; ++i)
            if (name == QStringView(kNames[i]))
                slot = i;
        known.emplace_back(&name, slot);
        return slot;
    };
    // The rows go into the list only when every one of them converts.
    std::vector<TDocumentRow> read;
    for (const TXmlElement* row = rows->FirstChild(); row; row = row->NextSibling()) {
        if (slotOf(row->Name()) != kRow)
            continue;
        const TXmlElement* found[kValues] = {};
        for (const TXmlElement* child = row->FirstChild(); child; child = child->NextSibling())
            if (const size_t slot = slotOf(child->Name()); slot < kValues && !found[slot])
                found[slot] = child;
        const auto text = [&found](size_t i) {
            return found[i] ? XmlTrimmed(found[i]->RawText()).toString() : QString();
        };
        const auto number = [&found](size_t i) {
            double value = 0;
            if (!found[i])
                return value;
            const QStringView t = XmlTrimmed(found[i]->RawText());
            if (!t.isEmpty() && !XmlTextToFloat(t, value))
                return XmlToFloat(t.toString(), u"Rows/Row/"_s + QString::fromUtf16(kNames[i]));  // raises
            return value;
        };
        TDocumentRow& r = read.emplace_back();
        r.WareHouse = text(kWareHouse);
        r.ItemID = text(kItemID);
        r.BarCode = text(kBarCode);
        r.SuplierID = text(kSuplierID);
        r.LineText = text(kLineText);
        r.Quantity = number(kQuantity);
        r.UnitOfMeasure = text(kUnitOfMeasure);
        r.UnitPrice = number(kUnitPrice);
        r.UnitRecyklationPrice = number(kUnitRecyklationPrice);
        r.UnitAuthorPrice = number(kUnitAuthorPrice);
        r.Discount = number(kDiscount);
        r.UnitPriceAfterDiscount = number(kUnitPriceAfterDiscount);
        r.LineNet = number(kLineNet);
        r.LineVATRate = number(kLineVATRate);
        r.LineVAT = number(kLineVAT);
    }
    list.insert(list.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

const TXmlElement* TQXMLDocument::Find(const TXmlElement* document, QStringView path)
{
    return document ? document->Find(path) : nullptr;
}

// ---- the base's values: every one empty -------------------------------------------------

void TQXMLDocument::GetSourceInfo(QString& vendor, QString& product, QString& version)
{
    vendor.clear();
    product.clear();
    version.clear();
}
void TQXMLDocument::GetRowValues(TRowValues& v) { v = {}; }
void TQXMLDocument::GetHeaderValues(THeaderValues& v) { v = {}; }
void TQXMLDocument::GetTextValues(TTextValues& v) { v = {}; }
void TQXMLDocument::GetTotalsValues(TTotalsValues& v) { v = {}; }
void TQXMLDocument::GetPaymentValues(TPaymentValues& v) { v = {}; }
void TQXMLDocument::GetIssueValues(TIssueValues& v) { v = {}; }
void TQXMLDocument::GetVatInfoValues(TVatInfoValues& v) { v = {}; }
void TQXMLDocument::GetSupplierValues(TPartyValues& v) { v = {}; }
void TQXMLDocument::GetBuyerValues(TPartyValues& v) { v = {}; }
void TQXMLDocument::GetDeliveryToValues(TDeliveryValues& v) { v = {}; }

}  // namespace pelorn::invoicing::xml
