#pragma once

#include "foundation/FErrors.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace pelorn::invoicing::xml {
struct TXmlTree;
}

namespace pelorn::invoicing::xml {

// A file that cannot be loaded or saved: no name, missing, too large, not a
// document of the format. The message names the file and the reason.
class EXmlDocumentError : public Exception {
public:
    using Exception::Exception;
};

// One element of a loaded pack: its name as written (without a prefix), its
// text and its child elements in document order. Owned by the document,
// which keeps all its elements side by side and their texts in one block.
class TXmlElement {
public:
    // The child elements in document order: a range of element pointers.
    class TChildren {
    public:
        class iterator {
        public:
            using value_type = const TXmlElement*;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            explicit iterator(const TXmlElement* e) : m_e(e) {}
            const TXmlElement* operator*() const { return m_e; }
            iterator& operator++()
            {
                m_e = m_e->NextSibling();
                return *this;
            }
            iterator operator++(int)
            {
                iterator before = *this;
                ++*this;
                return before;
            }
            bool operator==(const iterator&) const = default;

        private:
            const TXmlElement* m_e = nullptr;
        };
        explicit TChildren(const TXmlElement* first) : m_first(first) {}
        iterator begin() const { return iterator(m_first); }
        iterator end() const { return iterator(); }
        bool empty() const { return !m_first; }
        const TXmlElement* front() const { return m_first; }

    private:
        const TXmlElement* m_first;
    };

    const QString& Name() const { return *m_name; }
    // The element's own text, trimmed of XML white space.
    QString Text() const;
    // The element's own text as written.
    QStringView RawText() const { return QStringView(m_text, m_textSize); }
    TChildren Children() const { return TChildren(FirstChild()); }
    const TXmlElement* FirstChild() const { return m_firstChild ? this + m_firstChild : nullptr; }
    const TXmlElement* NextSibling() const { return m_nextSibling ? this + m_nextSibling : nullptr; }
    const TXmlElement* Parent() const { return m_parent ? this + m_parent : nullptr; }
    // The first child element of that name; null when there is none.
    const TXmlElement* Child(QStringView name) const;
    // The first element of a fixed path of child names relative to this one
    // ("Payment/DueDate"); null when a step is missing.
    const TXmlElement* Find(QStringView path) const;

private:
    friend class TXmlTreeBuilder;
    const QString* m_name = nullptr;
    const char16_t* m_text = nullptr;
    qint32 m_textSize = 0;
    // The parent, the first child and the next sibling as distances to this
    // element among the document's elements; 0 for none.
    qint32 m_parent = 0, m_firstChild = 0, m_nextSibling = 0;
};

// One read Row of a document.
struct TDocumentRow {
    QString WareHouse, ItemID, BarCode, SuplierID, LineText;
    double Quantity = 0;
    QString UnitOfMeasure;
    double UnitPrice = 0, UnitRecyklationPrice = 0, UnitAuthorPrice = 0, Discount = 0, UnitPriceAfterDiscount = 0,
           LineNet = 0, LineVATRate = 0, LineVAT = 0;
};

// One entry of the document list: "Faktura : 45", "Objednávka : 7" or the
// bare number, and the Document element it stands for.
struct TDocumentEntry {
    QString Caption;
    const TXmlElement* Document = nullptr;  // not owned
};

// The values the Get operations hand to the writing steps, already texts in
// the formats of QXmlValues.h, in the order of the elements they fill.
using THeaderValues = std::array<QString, 5>;     // DocumentID … RelatedDocumentType
using TPartyValues = std::array<QString, 25>;     // Person 9, Address 8, Company 8
using TDeliveryValues = std::array<QString, 17>;  // Person 9, Address 8
using TIssueValues = std::array<QString, 2>;      // IssuePerson, IssueDate
using TPaymentValues = std::array<QString, 15>;   // the children of Payment
using TVatInfoValues = std::array<QString, 18>;   // VatDate, TaxVoucher, VatSource, 3 × 5 per rate
using TTotalsValues = std::array<QString, 11>;    // the children of DocumentTotals
using TTextValues = std::array<QString, 2>;       // TextAbove, TextBelow
// A value of a Row: a text in the formats of QXmlValues.h, or an amount,
// which is written as FloatToXml writes it without its text being made
// (a pack holds millions of row amounts, and few distinct ones).
class TXmlRowValue {
public:
    TXmlRowValue() = default;
    TXmlRowValue(QString text) : m_text(std::move(text)) {}
    // EConvertError, as FloatToXml raises it, for an infinite or undefined
    // value: a row refuses it when its values are read, as its text would.
    static TXmlRowValue Amount(double value);
    bool IsAmount() const { return m_isAmount; }
    double AmountValue() const { return m_amount; }
    // The text; empty for an amount.
    const QString& Text() const { return m_text; }
    // The text written: FloatToXml's for an amount.
    QString ToXml() const;

private:
    QString m_text;
    double m_amount = 0;
    bool m_isAmount = false;
};
// WareHouse, ItemID, BarCode, SuplierID, LineText, Quantity, UnitOfMeasure,
// UnitPrice, UnitRecyklationPrice, Discount, UnitPriceAfterDiscount,
// LineNet, LineVATRate, LineVAT, UnitAuthorPrice (the order in which
// GetRowValues hands them, not that of the elements).
using TRowValues = std::array<TXmlRowValue, 15>;

// A pack of invoices and orders (root DocumentPack with HEADER and
// DOCUMENTS), written or read. One object per write or read: made by Create
// (writing) or CreateFromFile (reading) of this class or of a writer class,
// freed when done. The base writes every value empty.
class TQXMLDocument {
public:
    // Longest file that is loaded; a longer one is refused before parsing.
    static constexpr qint64 kMaxFileSize = qint64(256) * 1024 * 1024;
    // Deepest nesting of elements that is loaded (the format needs 6).
    static constexpr int kMaxDepth = 32;

    virtual ~TQXMLDocument();
    TQXMLDocument(const TQXMLDocument&) = delete;
    TQXMLDocument& operator=(const TQXMLDocument&) = delete;

    // A new pack for writing, its HEADER from GetSourceInfo.
    static std::unique_ptr<TQXMLDocument> Create();
    // A pack loaded for reading; see LoadFromFile.
    static std::unique_ptr<TQXMLDocument> CreateFromFile(const QString& fileName);

    // --- writing ------------------------------------------------------------------
    // Appends one Document with the values the Get operations read now; when
    // one of them raises, nothing of that document is kept and the exception
    // passes on.
    void AddDocument();
    // Writes the pack as UTF-8 with CR LF line ends, complete under another
    // name and then renamed over the file, so a failed save keeps the
    // previous file and leaves no other behind. A pack whose documents went
    // to a temporary file is finished in that file and renamed over the
    // target when both lie on one file system (the pack is written once);
    // otherwise it is written under a temporary name beside the file. The
    // saved file keeps the permissions of the file it replaces; a new one
    // has those the user's umask gives. The pack can be saved again and
    // documents added after a save. An empty name raises "Soubor pro uložní
    // není specifikován"; a file that cannot be written EXmlDocumentError.
    void SaveToFile(const QString& fileName) const;

    // --- reading (empty results for an object made by Create) ----------------------
    void ReadSourceInfo(QString& vendor, QString& product, QString& version) const;
    // One entry per Document of the first DOCUMENTS, in document order.
    void ListDocuments(QList<TDocumentEntry>& list) const;
    // Appends one row per Row of the document's first Rows. A number that
    // does not convert raises EXmlValueError naming the element and the
    // text, and no row of the document is appended.
    void ReadRows(const TXmlElement* document, std::vector<TDocumentRow>& list) const;
    // The root element of a loaded pack; null when writing.
    const TXmlElement* Root() const { return m_root; }

protected:
    TQXMLDocument();
    // Starts the pack: HEADER from GetSourceInfo (the descendant's override
    // in force) and an empty DOCUMENTS. Called by every Create.
    void BuildHeader();
    // Loads and checks a file. Refused, with EXmlDocumentError and nothing
    // kept: an empty name ("Soubor pro načtení není specifikován"), a missing
    // file ("Soubor %1 neexistuje"), a file over kMaxFileSize, and, as
    // "Soubor %1 neodpovídá schématu." with the reason on the next line: a
    // file that is not well-formed, declares an encoding other than UTF-8 or
    // holds bytes that are not UTF-8, has a DOCTYPE (so no entity, external
    // DTD or schema is ever read), nests deeper than kMaxDepth, or nests a
    // known element of the format where the format does not have it. The
    // name of the root element is not checked; unknown elements are kept and
    // ignored by the readers.
    void LoadFromFile(const QString& fileName);

    // Appends Rows to the current Document; the writers then call WriteRow
    // once per line.
    virtual void AddRows();
    // Appends one Row with the values of GetRowValues.
    void WriteRow();
    virtual void GetSourceInfo(QString& vendor, QString& product, QString& version);
    virtual void GetRowValues(TRowValues& v);
    virtual void GetHeaderValues(THeaderValues& v);
    virtual void GetTextValues(TTextValues& v);
    virtual void GetTotalsValues(TTotalsValues& v);
    virtual void GetPaymentValues(TPaymentValues& v);
    virtual void GetIssueValues(TIssueValues& v);
    virtual void GetVatInfoValues(TVatInfoValues& v);
    virtual void GetSupplierValues(TPartyValues& v);
    virtual void GetBuyerValues(TPartyValues& v);
    virtual void GetDeliveryToValues(TDeliveryValues& v);

    // The element of a fixed path relative to the document, for the header
    // readers.
    static const TXmlElement* Find(const TXmlElement* document, QStringView path);

private:
    class TOut;
    void WriteParty(TOut& out, QStringView name, const QString* values, bool withCompany);

    // Writing: the header values and the Document elements written so far.
    QString m_vendor, m_product, m_version;
    // The pack's text before its first document (up to the DOCUMENTS start
    // tag, left open for documents when WithDocuments) and after its last.
    void PackFrame(QByteArray& head, QByteArray& tail, bool withDocuments) const;
    // Finished documents as UTF-8: those past kSpillBytes in m_spill's file
    // (behind the pack's head), the newer ones in m_documents.
    static constexpr qsizetype kSpillBytes = qsizetype(1) << 20;
    void SpillDocuments();
    QByteArray m_documents;
    class TSpill;
    // A save moves the spill's file but keeps what it holds: the pointer is
    // const in SaveToFile, the spill is not.
    std::unique_ptr<TSpill> m_spill;
    // Writes the documents into m_documents; made by the first AddDocument
    // and kept, so that the texts of its amounts stay from one document to
    // the next.
    std::unique_ptr<TOut> m_out;
    bool m_writing = false;  // AddDocument runs
    bool m_rowsOpen = false;

    // Reading: the elements of the loaded pack.
    std::unique_ptr<TXmlTree> m_tree;
    const TXmlElement* m_root = nullptr;
};

}  // namespace pelorn::invoicing::xml
