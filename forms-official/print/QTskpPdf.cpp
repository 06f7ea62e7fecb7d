/*
 * Loads a blank PDF form through Poppler, reports its pages and fields in millimetres, and writes
 * a copy with a form's values. Load or LoadData has to succeed first: it sets m_doc, which the
 * other methods read, and m_formResources, the verdict of a separate scan of the raw bytes.
 * DrawsFilledCopy uses that verdict and the definition to choose the way WriteFilled goes. Either
 * the values go into the PDF's own fields, or PrintPages works out boxes and the values are
 * painted over the drawn pages. Both ways write a ".part" file that ReplaceFile then moves to the
 * target.
 */
#include "forms-official/print/QTskpPdf.h"

#include "data/QDbFirma.h"
#include "reports/render/QqrRender.h"

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// Millimetres in a PDF point of 1/72 inch: a page 595 points wide comes to about 209.9 mm.
constexpr double kPointMm = 25.4 / 72;

// The widget of a field the values go into: text fields and check boxes.
bool IsCheckBox(const Poppler::FormField& field)
{
    // The type is tested first because the cast is valid for buttons only; push and radio buttons
    // give false.
    return field.type() == Poppler::FormField::FormButton &&
           static_cast<const Poppler::FormFieldButton&>(field).buttonType() == Poppler::FormFieldButton::CheckBox;
}

// The pages of the document and their fields, kept together: a field
// belongs to its page.
struct TPageFields {
    // Members are destroyed in reverse order, so the fields go before the page they belong to.
    std::unique_ptr<Poppler::Page> Page;
    std::vector<std::unique_ptr<Poppler::FormField>> Fields;
};

std::vector<TPageFields> ReadPages(const Poppler::Document& doc)
{
    std::vector<TPageFields> pages;
    for (int i = 0; i < doc.numPages(); ++i) {
        TPageFields p;
        p.Page = doc.page(i);
        if (p.Page)
            p.Fields = p.Page->formFields();
        // A page that could not be opened still gets its entry, so that an index in the vector
        // stays the page's index in the document.
        pages.push_back(std::move(p));
    }
    return pages;
}

// The field of that name (full name first, then the short one).
Poppler::FormField* FindField(const std::vector<TPageFields>& pages, const QString& name, int* pageIndex = nullptr)
{
    // Two full passes over the pages: a full name on the last page wins over a short name on the
    // first. Among equal names the first in page order is taken.
    for (bool full : {true, false})
        for (size_t i = 0; i < pages.size(); ++i)
            for (const auto& f : pages[i].Fields)
                if ((full ? f->fullyQualifiedName() : f->name()) == name) {
                    if (pageIndex)
                        *pageIndex = int(i);
                    return f.get();
                }
    return nullptr;
}

QSizeF PageSizeMm(const Poppler::Page& page)
{
    const QSizeF pt = page.pageSizeF();
    return {pt.width() * kPointMm, pt.height() * kPointMm};
}

// Writes through a file beside the target, so that a failure leaves an
// existing file as it was.
bool ReplaceFile(const QString& part, const QString& target, QString& errorText)
{
    // A missing file also has size 0, so this catches both a writer that produced nothing and one
    // that left an empty file.
    if (QFileInfo(part).size() <= 0) {
        QFile::remove(part);
        errorText = u"Dokument PDF se nepodařilo vytvořit."_s;
        return false;
    }
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        errorText = u"Soubor %1 nelze zapsat."_s.arg(QDir::toNativeSeparators(target));
        return false;
    }
    return true;
}

bool PdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// Moves i past whitespace and tells whether there was some. Callers that need a separator test the
// result; where whitespace is optional it is ignored.
bool PdfSpaces(const QByteArray& bytes, qsizetype& i)
{
    const qsizetype from = i;
    while (i < bytes.size() && PdfSpace(bytes[i]))
        ++i;
    return i > from;
}

// Reads decimal digits at i, moves i past them and tells whether there were any; there is no sign
// handling, so "-1" fails at once.
bool PdfDigits(const QByteArray& bytes, qsizetype& i, qint64* value = nullptr)
{
    const qsizetype from = i;
    qint64 v = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
        // Once the value has reached 2^40 further digits are skipped but no longer added, so a
        // long run cannot overflow: twenty nines stop at 9999999999999. The callers compare the
        // result with the file's size or with object numbers, where so large a value finds no
        // match.
        if (v < (qint64(1) << 40))
            v = v * 10 + (bytes[i] - '0');
        ++i;
    }
    if (value)
        *value = v;
    return i > from;
}

// "N G R" at i: true with the object's number.
bool PdfReference(const QByteArray& bytes, qsizetype i, qint64& number)
{
    // The position is a copy, so the caller's stays where it was. For "12 0 R" number becomes 12;
    // the generation has to be there but its value is dropped. number may have been changed even
    // when the answer is false.
    return PdfDigits(bytes, i, &number) && PdfSpaces(bytes, i) && PdfDigits(bytes, i) && PdfSpaces(bytes, i) &&
           i < bytes.size() && bytes[i] == 'R';
}

// The dictionary that starts at i ("<<") up to its closing ">>"; empty when
// none starts there or it does not close.
QByteArray PdfDictionary(const QByteArray& bytes, qsizetype i)
{
    if (bytes.mid(i, 2) != "<<")
        return {};
    // Nested dictionaries raise the depth: in "<</A<</B 1>>/C 2>>" the first ">>" brings it from 2
    // to 1 and the last one to 0, which ends the result. Both characters of a pair are stepped
    // over, so that none is counted twice.
    int depth = 0;
    for (qsizetype j = i; j + 1 < bytes.size(); ++j) {
        if (bytes[j] == '<' && bytes[j + 1] == '<') {
            ++depth;
            ++j;
        } else if (bytes[j] == '>' && bytes[j + 1] == '>') {
            ++j;
            if (--depth == 0)
                return bytes.mid(i, j + 1 - i);
        }
    }
    return {};
}

// Where the last "N G obj" of each object number begins its body.
QHash<qint64, qsizetype> PdfLastObjects(const QByteArray& bytes)
{
    QHash<qint64, qsizetype> objects;
    for (qsizetype at = bytes.indexOf("obj"); at >= 0; at = bytes.indexOf("obj", at + 3)) {
        // Lets through only "obj" followed by whitespace or "<". An object written otherwise, such
        // as "5 0 obj[", is not listed, and a table that names it then makes ShowsFormResources
        // answer false.
        if (at + 3 < bytes.size() && !PdfSpace(bytes[at + 3]) && bytes[at + 3] != '<')
            continue;
        // The character before must be whitespace, which also drops the "obj" inside "endobj".
        qsizetype i = at - 1;
        if (i < 0 || !PdfSpace(bytes[i]))
            continue;
        // Back over the generation and the number.
        while (i >= 0 && PdfSpace(bytes[i]))
            --i;
        const qsizetype generationEnd = i;
        while (i >= 0 && bytes[i] >= '0' && bytes[i] <= '9')
            --i;
        if (i == generationEnd)
            continue;
        while (i >= 0 && PdfSpace(bytes[i]))
            --i;
        const qsizetype numberEnd = i;
        while (i >= 0 && bytes[i] >= '0' && bytes[i] <= '9')
            --i;
        if (i == numberEnd)
            continue;
        // Having gone backwards, i stands just before the number, so it is read forwards from the
        // next character. For "12 0 obj" at the start of the file, i is -1, the number is 12 and
        // the body begins at 8.
        qsizetype from = i + 1;
        qint64 number = 0;
        PdfDigits(bytes, from, &number);
        // Inserting replaces an earlier entry, so the last definition in the file remains.
        objects.insert(number, at + 3);
    }
    return objects;
}

// The cross-reference tables of the file, newest first: the offset of each
// object in use and the catalogue's number. False for anything else (a
// cross-reference stream, a damaged table, a loop of sections).
bool ReadPdfXref(const QByteArray& bytes, QHash<qint64, qsizetype>& offsets, qint64& root)
{
    root = -1;
    // Each update appended to a PDF ends with its own "startxref", so the last one leads to the
    // newest table.
    const qsizetype start = bytes.lastIndexOf("startxref");
    if (start < 0)
        return false;
    qsizetype i = start + 9;
    PdfSpaces(bytes, i);
    qint64 section = 0;
    if (!PdfDigits(bytes, i, &section))
        return false;
    QSet<qint64> sections;
    QSet<qint64> seen;
    while (true) {
        // Checked for the first section and again for each "/Prev": the offset must lie inside the
        // file and be new. The set of visited sections ends a loop, and the size limit ends an
        // overlong chain.
        if (section < 0 || section >= bytes.size() || sections.contains(section) || sections.size() > 64)
            return false;
        sections.insert(section);
        qsizetype p = section;
        if (bytes.mid(p, 4) != "xref")
            return false;
        p += 4;
        while (true) {
            PdfSpaces(bytes, p);
            if (bytes.mid(p, 7) == "trailer")
                break;
            qint64 first = 0;
            qint64 count = 0;
            // A subsection header such as "0 6" announces objects 0 to 5. An entry takes at least
            // 18 bytes (ten digits, a space, five digits, a space and the type letter), so a count
            // the file has no room for is refused before the loop.
            if (!PdfDigits(bytes, p, &first) || !PdfSpaces(bytes, p) || !PdfDigits(bytes, p, &count) ||
                count > bytes.size() / 18)
                return false;
            for (qint64 k = 0; k < count; ++k) {
                PdfSpaces(bytes, p);
                qint64 offset = 0;
                if (!PdfDigits(bytes, p, &offset) || !PdfSpaces(bytes, p) || !PdfDigits(bytes, p) ||
                    !PdfSpaces(bytes, p) || p >= bytes.size())
                    return false;
                const char type = bytes[p++];
                if (type != 'n' && type != 'f')
                    return false;
                // The newest section decides; a free entry hides older ones.
                if (!seen.contains(first + k)) {
                    seen.insert(first + k);
                    if (type == 'n')
                        offsets.insert(first + k, qsizetype(offset));
                }
            }
        }
        p += 7;
        PdfSpaces(bytes, p);
        const QByteArray trailer = PdfDictionary(bytes, p);
        if (trailer.isEmpty())
            return false;
        // Only the newest trailer is asked for the catalogue; if it names none, the whole reading
        // fails.
        if (root < 0) {
            const qsizetype at = trailer.indexOf("/Root");
            qsizetype r = at + 5;
            if (at < 0 || (PdfSpaces(trailer, r), !PdfReference(trailer, r, root)))
                return false;
        }
        // No "/Prev" means that the oldest section has been read. Otherwise its offset goes into
        // section and is checked at the top of the loop.
        const qsizetype prev = trailer.indexOf("/Prev");
        if (prev < 0)
            return root >= 0;
        qsizetype r = prev + 5;
        PdfSpaces(trailer, r);
        if (!PdfDigits(trailer, r, &section))
            return false;
    }
}

// Whether a blank's form can take its values through Poppler. Poppler 22.12
// reads through a null pointer when a text field is given a value in a form
// without a resources dictionary ("/DR"), so values are filled in only when
// the file's own bytes show, without doubt, the form's dictionary holding
// one: the cross-reference tables read, each object they name found where
// they say and being the last of its number in the file (so that Poppler,
// were it to rebuild the table, would find the same), no compressed object
// streams, the catalogue's "/AcroForm" and in it "/DR" with a dictionary or
// a reference to an object of the file. Any other blank gets its values
// drawn over its pages.
bool ShowsFormResources(const QByteArray& bytes)
{
    // Objects packed into a stream cannot be found by this plain search of the bytes, so their
    // mere presence decides for drawing.
    if (bytes.contains("/ObjStm"))
        return false;
    QHash<qint64, qsizetype> offsets;
    qint64 root = -1;
    if (!ReadPdfXref(bytes, offsets, root))
        return false;
    const QHash<qint64, qsizetype> last = PdfLastObjects(bytes);
    QHash<qint64, qsizetype> bodies;
    // Each offset has to lead to "N G obj" with the very number of its entry, and to the last such
    // place in the file. With offset 100 and "12 0 obj" there, the body begins at 108, and
    // PdfLastObjects must give 108 for 12 as well. A single mismatch rejects the file.
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        qsizetype i = it.value();
        qint64 number = -1;
        if (i < 0 || !PdfDigits(bytes, i, &number) || number != it.key() || !PdfSpaces(bytes, i) ||
            !PdfDigits(bytes, i) || !PdfSpaces(bytes, i) || bytes.mid(i, 3) != "obj" || last.value(number, -1) != i + 3)
            return false;
        bodies.insert(number, i + 3);
    }
    // The dictionary at i, or the one of the object a reference at i names.
    const auto resolve = [&](const QByteArray& in, qsizetype i) -> QByteArray {
        PdfSpaces(in, i);
        if (in.mid(i, 2) == "<<")
            return PdfDictionary(in, i);
        // One reference is followed, no further: if the object's body does not itself begin with
        // "<<", the result is empty, which the callers take as not found.
        qint64 number = 0;
        if (!PdfReference(in, i, number) || !bodies.contains(number))
            return {};
        qsizetype body = bodies.value(number);
        PdfSpaces(bytes, body);
        return PdfDictionary(bytes, body);
    };
    // A key of a dictionary, not a longer name that starts so.
    const auto key = [](const QByteArray& dictionary, const QByteArray& name) -> qsizetype {
        // A hit counts only if a delimiter, whitespace or digit follows: "/DR 5 0 R" and "/DR<<"
        // match, "/DRX" does not and the search goes on. The result is the position just after the
        // name, where the value starts.
        for (qsizetype at = dictionary.indexOf(name); at >= 0; at = dictionary.indexOf(name, at + 1)) {
            const qsizetype end = at + name.size();
            if (end >= dictionary.size())
                return -1;
            const char c = dictionary[end];
            if (PdfSpace(c) || c == '<' || c == '/' || c == '[' || c == '(' || (c >= '0' && c <= '9'))
                return end;
        }
        return -1;
    };
    // The catalogue's number is written out as a reference so that resolve can look it up like the
    // others; the generation 0 plays no part in that. An empty catalogue or form dictionary simply
    // yields no key, hence false.
    const QByteArray catalogue = resolve(QByteArray::number(root) + " 0 R", 0);
    const qsizetype form = key(catalogue, "/AcroForm");
    if (form < 0)
        return false;
    const QByteArray formDictionary = resolve(catalogue, form);
    const qsizetype resources = key(formDictionary, "/DR");
    return resources >= 0 && !resolve(formDictionary, resources).isEmpty();
}

}  // namespace

QString TskpBlankPdfFolder() { return QDir(data::TaxOfficeReportsDir()).filePath(u"PredlohyPDF"_s); }

// Accepts a bare file name only, so that the result stays directly in the blanks' folder.
// Separators, colons, "." and ".." and control characters give an empty path; surrounding blanks
// are trimmed first, so " a.pdf " becomes "a.pdf".
QString TskpBlankPdfPath(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n == u"."_s || n == u".."_s || n.contains(u'/') || n.contains(u'\\') || n.contains(u':'))
        return {};
    for (const QChar c : n)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    return QDir(TskpBlankPdfFolder()).filePath(n);
}

TTskpBlankPdf::TTskpBlankPdf() = default;
TTskpBlankPdf::~TTskpBlankPdf() = default;

QString TTskpBlankPdf::Damaged() const { return u"Předlohu PDF %1 nelze přečíst, soubor je poškozený."_s.arg(m_name); }

bool TTskpBlankPdf::Load(const QString& fileName, QString& errorText)
{
    // The former document is dropped before anything can fail, so after a failed load PageCount is
    // 0 and WriteFilled reports an error instead of using the old blank.
    m_doc.reset();
    m_name = QDir::toNativeSeparators(fileName);
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        errorText = u"Předloha PDF %1 nebyla nalezena."_s.arg(m_name);
        return false;
    }
    // Tested on the file's size, before its contents are read into memory; LoadData tests the
    // bytes it is given again.
    if (file.size() > kTskpBlankPdfLimit) {
        errorText = Damaged();
        return false;
    }
    return LoadData(file.readAll(), fileName, errorText);
}

bool TTskpBlankPdf::LoadData(const QByteArray& bytes, const QString& name, QString& errorText)
{
    // A damaged blank is reported in the message; Poppler's own complaints
    // about its structure are not the user's business.
    static const bool quiet = [] {
        // The handler applies to Poppler in the whole process; as the initializer of a local
        // static it is set just once, at the first load.
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)quiet;
    m_doc.reset();
    m_name = QDir::toNativeSeparators(name);
    if (bytes.size() > kTskpBlankPdfLimit) {
        errorText = Damaged();
        return false;
    }
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(bytes);
    // A document that needs a password to open is refused with the same message as a damaged one.
    if (!doc || doc->isLocked() || doc->numPages() < 1) {
        errorText = Damaged();
        return false;
    }
    // Each page is opened once here, so that a blank with an unreadable page or one without an
    // area is refused now and not halfway through drawing.
    for (int i = 0; i < doc->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = doc->page(i);
        if (!page || page->pageSizeF().width() <= 0 || page->pageSizeF().height() <= 0) {
            errorText = Damaged();
            return false;
        }
    }
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    // Stored only after all checks have passed, so m_doc is either null or a document whose pages
    // could be opened.
    m_doc = std::move(doc);
    m_formResources = ShowsFormResources(bytes);
    return true;
}

int TTskpBlankPdf::PageCount() const { return m_doc ? m_doc->numPages() : 0; }

std::vector<TTskpBlankPdf::TField> TTskpBlankPdf::Fields() const
{
    std::vector<TField> out;
    if (!m_doc)
        return out;
    const std::vector<TPageFields> pages = ReadPages(*m_doc);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].Page)
            continue;
        const QSizeF size = PageSizeMm(*pages[i].Page);
        for (const auto& f : pages[i].Fields) {
            TField field;
            field.Name = f->fullyQualifiedName();
            field.Page = int(i) + 1;
            const QRectF r = f->rect();
            // Poppler gives a field's rectangle as fractions of the page, so each part is
            // multiplied by the page size: x 0.5 on a page 210 mm wide is 105 mm.
            field.Rect = QRectF(r.x() * size.width(), r.y() * size.height(), r.width() * size.width(),
                                r.height() * size.height());
            if (IsCheckBox(*f)) {
                field.Check = true;
                field.Value = static_cast<const Poppler::FormFieldButton&>(*f).state() ? u"TRUE"_s : u"FALSE"_s;
            } else if (f->type() == Poppler::FormField::FormText) {
                field.Text = true;
                field.Value = static_cast<const Poppler::FormFieldText&>(*f).text();
            }
            out.push_back(field);
        }
    }
    return out;
}

// Builds the pages in a local vector and hands them over at the end, so a caller gets an empty
// list after an error. Each definition field becomes a box in millimetres, taken from the PDF
// field it names or, without a name, from its own page and position.
bool TTskpBlankPdf::PrintPages(const TTskpDefinition& definition, double dpi, std::vector<TTskpBlankPage>& pages,
                               QString& errorText) const
{
    pages.clear();
    if (!m_doc) {
        errorText = Damaged();
        return false;
    }
    const std::vector<TPageFields> read = ReadPages(*m_doc);
    std::vector<TTskpBlankPage> out(read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        const QSizeF size = PageSizeMm(*read[i].Page);
        out[i].Width = size.width();
        out[i].Height = size.height();
        // With a dpi of 0 just the sizes and boxes are worked out; WriteFilled asks for that, as
        // it draws the pages itself.
        if (dpi > 0) {
            const QImage image = read[i].Page->renderToImage(dpi, dpi);
            if (image.isNull()) {
                errorText = Damaged();
                return false;
            }
            QBuffer buffer(&out[i].Picture);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
    }
    for (const TTskpPdfField& f : definition.Print.PdfFields) {
        TTskpBlankBox box;
        box.Field = f.Field;
        if (!f.PdfName.isEmpty()) {
            int index = -1;
            const Poppler::FormField* field = FindField(read, f.PdfName, &index);
            if (!field) {
                errorText = u"Předloha PDF %1 nemá pole %2."_s.arg(m_name, f.PdfName);
                return false;
            }
            const QRectF r = field->rect();
            TTskpBlankPage& page = out[size_t(index)];
            box.X = r.x() * page.Width;
            box.Y = r.y() * page.Height;
            box.Width = r.width() * page.Width;
            box.Height = r.height() * page.Height;
            box.Check = IsCheckBox(*field);
            page.Boxes.push_back(box);
        } else {
            // Pages are numbered from 1 in the definition and from 0 in the vector, so the range
            // is checked before 1 is subtracted.
            if (f.Page < 1 || f.Page > int(out.size())) {
                errorText = u"Předloha PDF %1 nemá stranu %2 (údaj %3)."_s.arg(m_name).arg(f.Page).arg(f.Field);
                return false;
            }
            TTskpBlankPage& page = out[size_t(f.Page - 1)];
            box.X = f.X;
            box.Y = f.Y;
            // The box runs from the position to the right edge less the margin; a position inside
            // the margin or beyond the edge gives width 0, not a negative one.
            box.Width = std::max(0.0, page.Width - f.X - kTskpPdfPointMargin);
            box.Height = kTskpPdfPointHeight;
            // At a bare position no PDF field tells what is entered, so the definition's field
            // kind decides whether it is a tick.
            const TTskpFieldDef* def = definition.Field(f.Field);
            box.Check = def && def->Kind == TTskpFieldKind::Flag;
            page.Boxes.push_back(box);
        }
    }
    pages = std::move(out);
    return true;
}

bool TTskpBlankPdf::DrawsFilledCopy(const TTskpDefinition& definition) const
{
    // A single field without a PDF name is enough to have the whole copy drawn, since the two ways
    // are not mixed. With no fields at all, all_of is true and the form resources alone decide.
    return !m_formResources || !std::all_of(definition.Print.PdfFields.begin(), definition.Print.PdfFields.end(),
                                            [](const TTskpPdfField& f) { return !f.PdfName.isEmpty(); });
}

bool TTskpBlankPdf::WriteFilled(const TTskpDefinition& definition, const TTskpPrintInput& input,
                                const reports::qr::TQrTextMeasurer& measurer, const QString& workFile,
                                QString& errorText)
{
    errorText.clear();
    if (!m_doc) {
        errorText = Damaged();
        return false;
    }
    const QString part = workFile + u".part"_s;
    // A leftover of an earlier run would otherwise pass the size check in ReplaceFile although
    // nothing had been written this time.
    QFile::remove(part);
    if (!DrawsFilledCopy(definition)) {
        // The blank's own fields get the values.
        const std::vector<TPageFields> read = ReadPages(*m_doc);
        for (const TTskpPdfField& f : definition.Print.PdfFields) {
            Poppler::FormField* field = FindField(read, f.PdfName);
            if (!field) {
                errorText = u"Předloha PDF %1 nemá pole %2."_s.arg(m_name, f.PdfName);
                return false;
            }
            // The "&" mark is cut off for looking up the value only; PrintFieldValue below gets
            // the field's name with its mark.
            QString item = f.Field;
            if (item.startsWith(u'&'))
                item = item.mid(1);
            if (IsCheckBox(*field)) {
                // An empty form still sets each box and text, with an empty value, because the
                // loaded document keeps what an earlier call put into it.
                const QString value = input.Empty || !input.FieldValue ? QString() : input.FieldValue(item);
                static_cast<Poppler::FormFieldButton*>(field)->setState(TskpFlagTicked(value));
            } else if (field->type() == Poppler::FormField::FormText) {
                // Names that begin with "$" are not asked of FieldText; PrintFieldValue gets them
                // with an empty text and the input's items.
                const QString text =
                    input.Empty || item.startsWith(u'$') || !input.FieldText ? QString() : input.FieldText(item);
                const QString printed = input.Empty ? QString() : PrintFieldValue(f.Field, text, input.Items);
                static_cast<Poppler::FormFieldText*>(field)->setText(printed);
            } else {
                errorText = u"Pole %1 předlohy PDF %2 nelze vyplnit."_s.arg(f.PdfName, m_name);
                return false;
            }
        }
        const std::unique_ptr<Poppler::PDFConverter> converter = m_doc->pdfConverter();
        converter->setOutputFileName(part);
        // Without this option the converter would write the document as it was loaded, without the
        // values just set.
        converter->setPDFOptions(Poppler::PDFConverter::WithChanges);
        if (!converter->convert()) {
            QFile::remove(part);
            errorText = u"Soubor %1 nelze zapsat."_s.arg(QDir::toNativeSeparators(workFile));
            return false;
        }
        return ReplaceFile(part, workFile, errorText);
    }
    // Values at positions: each page drawn as vectors, the values over it.
    TTskpPrintInput withBlank = input;
    // The input is constant, so a copy takes the pages and boxes of the blank, from which the
    // printer lays out its sheets.
    if (!PrintPages(definition, 0, withBlank.Blank, errorText))
        return false;
    const TTskpPagePrinter printer(definition, withBlank, measurer);
    const std::vector<TPageFields> read = ReadPages(*m_doc);
    m_doc->setRenderBackend(Poppler::Document::QPainterBackend);
    bool drawn = true;
    {
        // The writer lives in a block of its own so that it has let go of the file before
        // ReplaceFile checks and renames it. If there are no sheets, painting never begins and
        // ReplaceFile reports the missing or empty file.
        QPdfWriter writer(part);
        writer.setCreator(u"Pelorn"_s);
        writer.setTitle(input.Title);
        QPainter painter;
        for (size_t i = 0; i < printer.Sheets().size() && drawn; ++i) {
            reports::qr::TQrPage sheet = printer.Sheets()[i];
            // A layout applies to pages started after it is set, so it has to come before begin()
            // for the first sheet and before newPage() for the others; sheets may thus differ in
            // size.
            writer.setPageLayout(reports::qr::PageLayoutOf(sheet));
            if (i == 0)
                drawn = painter.begin(&writer);
            else
                drawn = writer.newPage();
            if (!drawn)
                break;
            const double res = writer.resolution();
            painter.save();
            // Sheet i goes over page i of the blank. The page is rendered at the writer's own
            // resolution so that it fills the sheet at true size, and save and restore keep its
            // painter settings from affecting the values.
            drawn = read[i].Page->renderToPainter(&painter, res, res);
            painter.restore();
            // The page itself has just been drawn as vectors, so picture items are taken out of
            // this copy of the sheet; painted afterwards, they could cover it.
            std::erase_if(sheet.Items, [](const reports::qr::TQrPageItem& item) {
                return item.Type == reports::qr::TQrPageItem::Kind::Image;
            });
            reports::qr::PaintPage(painter, sheet);
        }
        if (painter.isActive())
            painter.end();
    }
    // Reached after success and failure alike, as the loop is left by break and not by return;
    // later calls of PrintPages then render their pictures with Splash again.
    m_doc->setRenderBackend(Poppler::Document::SplashBackend);
    if (!drawn) {
        QFile::remove(part);
        errorText = u"Dokument PDF se nepodařilo vytvořit."_s;
        return false;
    }
    return ReplaceFile(part, workFile, errorText);
}

}  // namespace pelorn::forms_official
