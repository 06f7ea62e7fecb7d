#pragma once

#include "invoicing/xml/QXmlClasses.h"
#include "invoicing/xml/SInvoiceXML.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pelorn::invoicing {
class TdmS;
}

namespace pelorn::invoicing::xml {

// One invoice of a received file, read before anything is written: its
// list text ("Faktura : 45"), its header values and rows. A document whose
// values do not convert keeps the reason in ReadError and is never stored.
struct TInvoiceImportDocument {
    QString Caption;
    TInvoiceXmlHeader Header;
    std::vector<TDocumentRow> Rows;
    QString ReadError;
};

// Reads the whole file and every document's header and rows. A file that
// cannot be read or is no pack (not well-formed, another encoding, a
// DOCTYPE, too large or too deep) raises EXmlDocumentError and nothing is
// returned; a document with a value that does not convert is returned
// with its ReadError.
std::vector<TInvoiceImportDocument> ReadInvoiceImportFile(const QString& fileName);

struct TInvoiceImportOptions {
    QString Rada;                     // the series of received invoices the documents go into
    bool ImportSkladAPolozku = true;  // "Importovat sklad a číslo položky"
    QString DefaultSklad;             // the warehouse of the items otherwise
    QString Druh;                     // the kind the window offers for a new invoice
};

// The text of an imported invoice: "Došlá faktura č. <id> ze <issue date>".
QString ImportedInvoiceText(const TInvoiceXmlHeader& header);

// Imports one document as a received invoice of the series with its
// items, in one unit of work: on any failure nothing of it stays (no
// header, no item, no number used) and Reason says why. The header is
// checked as a whole before it is stored ("Chyba při vytvoření dokladu
// XML" with the checks' messages).
bool ImportInvoiceDocument(TdmS& dm, const TInvoiceImportDocument& doc, const TInvoiceImportOptions& options,
                           QString& reason);

// Imports the documents one by one; the list texts of those that failed,
// each followed by its reason.
QStringList ImportInvoiceDocuments(TdmS& dm, const std::vector<TInvoiceImportDocument>& docs,
                                   const TInvoiceImportOptions& options);

}  // namespace pelorn::invoicing::xml
