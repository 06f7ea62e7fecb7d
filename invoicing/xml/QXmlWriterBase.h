#pragma once

#include "invoicing/xml/QXmlClasses.h"
#include "invoicing/xml/QXmlValues.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

namespace pelorn::data {
class TBoFirma;
class TdmLsys;
}  // namespace pelorn::data
namespace pelorn::dataset {
class TDataSet;
class TField;
class TQuery;
}  // namespace pelorn::dataset
namespace pelorn::db {
class Database;
}
namespace pelorn::ledger {
class TdmL;
}

namespace pelorn::invoicing::xml {

// What the writers of issued invoices and orders read. The caller positions
// Header on each document before AddDocument; every look-up runs a query of
// its own and moves no cursor. When Lines is a table, the lines of each
// document are read by a bound query of that table's rows with the
// header's DoklSRada and DoklSCislo, in the order of its primary key, with
// its calculated fields and their handler: Lines itself never moves and
// need not follow Header (a caller walking many headers may disable
// Header's controls, so that no detail re-reads its rows on each move).
// When that key begins with DoklSRada and DoklSCislo, one query reads the
// lines of the following documents of the series too, whole documents, and
// the next document in the table's order takes its lines from them; a
// document asked for out of that order is read again from the table.
// That query reads the stored fields the writer writes and those named by
// LineCalcInputs; without LineCalcInputs it reads every stored field.
// Any other dataset, and a filtered table, is walked from its first row to
// its end and must follow Header.
struct TXmlWriterSources {
    dataset::TDataSet* Header = nullptr;  // SVFH or SOBJH; not owned
    dataset::TDataSet* Lines = nullptr;   // SVFP or SOBJP; not owned
    // The stored line fields that the calculated fields' handler of Lines
    // reads (beside those the writer writes). Unset: unknown, every stored
    // field of a line is read.
    std::optional<QStringList> LineCalcInputs;
    const data::TBoFirma* Firma = nullptr;       // the open company; null: its values empty
    dataset::TDataSet* FirmaSettings = nullptr;  // LFIRMA; not owned; null: register data empty
    dataset::TDataSet* FirmaAccount = nullptr;   // LFIRMAUC on its current row; not owned
    // The memo text of the key a field holds (empty for a null key).
    std::function<QString(dataset::TField* key)> MemoText;
    // Nazev of the GBANKY row of a bank code; empty when there is none.
    std::function<QString(const QString& kod)> BankName;
    // ObjednCislo of the SCENIK item; empty when there is none.
    std::function<QString(const QString& sklad, const QString& polozka)> SupplierItemId;
    QString UserName;  // the logged-on user's display name
    QString Vendor, Product, Version;
};

// The stored fields of issued-invoice and order lines that the data
// modules' calculated line fields (CaCelkem, CaCelkemC, CaDPH, CaStavNazev
// and the like) are computed from.
const QStringList& DataModuleLineCalcInputs();

// The sources of the open company: the ledger's LFIRMA and LFIRMAUC, memo
// texts of the accounting system, the banks register in Banks (null: no
// bank names), the price list in Shared, the logged-on user and the
// program's own version information.
TXmlWriterSources XmlWriterSourcesOf(dataset::TDataSet& header, dataset::TDataSet& lines, ledger::TdmL& ledger,
                                     const data::TBoFirma* firma, data::TdmLsys& lsys, db::Database& shared,
                                     db::Database* banks);

// The party values of a read document header.
struct TXmlPartyHeader {
    QString FirstName, LastName, Department, Street, City, PostalCode, State, AddressLine;
    QString Company, CompanyRegistrationNo, CompanyTaxRegistrationNo, VATPayer;
};

// What the two writers share: the own company, the partner and the
// recipient blocks, the VAT table and the walk over the lines.
class TXmlWriterBase : public TQXMLDocument {
protected:
    explicit TXmlWriterBase(TXmlWriterSources sources);
    ~TXmlWriterBase() override;

    void AddRows() override;
    // The stored line fields GetRowValues reads.
    virtual QStringList RowFields() const = 0;
    void GetSourceInfo(QString& vendor, QString& product, QString& version) override;

    // The current header's or line's field as the format's text; empty or
    // 0 without a current row.
    QString Text(const QString& field) const;
    QDate Date(const QString& field) const;
    bool Flag(const QString& field) const;
    QString Number(const QString& field) const;
    QString LineText(const QString& field) const;
    // The line's field as an amount of a row (0 without a current line).
    TXmlRowValue LineAmount(const QString& field) const;
    double Value(const QString& field) const;
    // The sum of header fields, each rounded to hundredths first, so that a
    // written total is the sum of the written parts.
    QString Sum(std::initializer_list<const char16_t*> fields) const;
    // Person, Address and Company of the open company.
    void OwnCompany(TPartyValues& v) const;
    // The header's partner block (Firma…): LastName, the address and the
    // company's name and numbers.
    void Partner(TPartyValues& v) const;
    // The header's recipient block; Department is its field of that name.
    void Recipient(TDeliveryValues& v, const QString& department) const;
    // VatSource and the three VATTableRow groups from the header.
    void VatTable(TVatInfoValues& v, const QString& reducedCaption) const;
    // The counts and sums of DocumentTotals but the rounding, from the header.
    void Totals(TTotalsValues& v) const;
    void Texts(TTextValues& v) const;
    QString Account(const QString& field) const;

    // The trimmed text of an element; empty for none.
    static QString TextOf(const TXmlElement* element);
    // A party of a read document: Street alone, or Street, a blank and
    // StreetNo when JoinStreetNo and it is set. Present gives the element
    // or null when it counts as missing (the order reader's placeholder
    // "string").
    using TElementFilter = std::function<const TXmlElement*(const TXmlElement*)>;
    static TXmlPartyHeader ReadParty(const TXmlElement* document, const QString& party, bool joinStreetNo,
                                     const TElementFilter& present);
    // The VatSource rule of both readers: prices are without VAT when the
    // element is missing or says "TaxableValue".
    static bool PricesWithoutVat(const TXmlElement* vatSource);

    TXmlWriterSources m_sources;

private:
    // The fields of the header and line datasets by name, found once: they
    // stay while the datasets stay open, which they do for one write.
    dataset::TField* HeaderField(const QString& name) const;
    dataset::TField* LineField(const QString& name) const;
    // The lines of the current header. Lines itself (walked from its first
    // row to its end), or the block of the writer's query over Lines'
    // table positioned on the document's first line (walked while the rows
    // are the document's: Bounded set). Null without lines to write.
    dataset::TDataSet* DocumentLines(bool& bounded);
    // Whether the line query's current row is a line of the document.
    bool AtDocument(const QString& rada, const QString& cislo) const;
    // Opens the block of the line query from the document on.
    void ReadBlock(const QString& rada, const QString& cislo);
    // Fields found by name, kept by the name's characters: the writers name
    // fields by literals, whose characters stay where they are, so a field
    // asked for again is found by comparing the characters' address and the
    // name, without hashing it.
    struct TFieldCache {
        struct TEntry {
            QString Name;
            dataset::TField* Field;
        };
        std::vector<TEntry> Entries;
        mutable size_t Next = 0;  // where the next search begins
        dataset::TField* Find(const QString& name) const;
        void Clear()
        {
            Entries.clear();
            Next = 0;
        }
    };
    mutable TFieldCache m_headerFields, m_lineFields;
    mutable TXmlNumberTexts m_numberTexts;
    std::unique_ptr<dataset::TQuery> m_lineQuery;
    // The line query reads blocks: the lines of the documents of a series
    // from one document on, whole documents up to about m_blockRows rows
    // (the table's primary key begins with the document's series and number).
    bool m_blocks = false;
    int m_blockRows = 0;
    // The query's current row is the first line of a document (or its end),
    // every document before it in the block written whole.
    bool m_atDocumentStart = false;
    dataset::TField *m_lineRada = nullptr, *m_lineCislo = nullptr;
    dataset::TDataSet* m_lines = nullptr;               // the line rows being written; not owned
    const dataset::TDataSet* m_lineFieldsOf = nullptr;  // whose fields m_lineFields holds
};

}  // namespace pelorn::invoicing::xml
