#pragma once

#include "invoicing/xml/QXmlClasses.h"
#include "invoicing/xml/SOrderXML.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <vector>

namespace pelorn::invoicing {
class TdmS;
}

namespace pelorn::invoicing::xml {

// --- receiving orders ---------------------------------------------------------------------------

// One document of a received file, read and checked before anything is
// written: its list text ("Objednávka : 7"), its header values and rows.
struct TOrderImportDocument {
    QString Caption;
    TOrderXmlHeader Header;
    std::vector<TDocumentRow> Rows;
};

// Reads the whole file and every document's header and rows. A file that
// cannot be read, is no pack or holds a value that does not convert raises
// (EXmlDocumentError, EXmlValueError) and nothing is returned.
std::vector<TOrderImportDocument> ReadOrderImportFile(const QString& fileName);

struct TOrderImportOptions {
    QString Rada;                      // the series of received orders the documents go into
    bool ImportSkladAPolozku = false;  // "Importovat sklad a číslo položky"
    QString DefaultSklad;              // the warehouse of the lines otherwise
    QString Firma;                     // the partner of the address book; empty: the buyer's texts only
    bool TextAboveAsIs = false;        // the text above the lines is the document's own, without the XML's lines
    QString ErrorTitle;                // the start of a failure's reason; empty: "Chyba importu dokladu z XML"
    // Runs inside the document's unit of work after its lines are stored,
    // with the new order's series and number; raising undoes the document.
    std::function<void(const QString& rada, const QString& cislo)> InUnit;
};

// The texts an imported order gets: "Objednávka č. <id> / <issue date>"
// and the text above the lines with the bank, the orderer and the date.
QString ImportedOrderText(const TOrderXmlHeader& header);
QString ImportedOrderTextAbove(const TOrderXmlHeader& header);

// Imports one document as a received order of the series with its lines,
// in one unit of work: on any failure nothing of it stays and Reason says
// why. The header is checked as a whole before it is stored ("Chyba
// importu dokladu z XML").
bool ImportOrderDocument(TdmS& dm, const TOrderImportDocument& doc, const TOrderImportOptions& options,
                         QString& reason);

// Imports the documents one by one; the list texts of those that failed,
// each followed by its reason.
QStringList ImportOrderDocuments(TdmS& dm, const std::vector<TOrderImportDocument>& docs,
                                 const TOrderImportOptions& options);

// --- sending issued orders ---------------------------------------------------------------------------

// An order to send, by its series and number.
struct TOrderKey {
    QString Rada, Cislo;
};

// One message of a send: the partner's orders in "Objednavka.xml", zipped
// with the schema into "Objednavka.zip" in a folder of its own.
struct TOrderSendMessage {
    QString Firma, FirmaNazev;
    QString Address;  // the partner's e-mail address; empty when it has none
    QStringList Numbers;
    QString Body;  // "Obsah:" and one number a line, CR LF
    QString XmlFile, ZipFile;
};

// Writes the orders, grouped by partner (the partner code, or the name for
// orders without one), into a new folder of their own under WorkDir (a
// later send never touches an earlier one's files). The header table is
// moved over the orders and returned to where it was. A file that cannot
// be written or zipped raises with a Czech message.
std::vector<TOrderSendMessage> PrepareOrderSend(TdmS& dm, const std::vector<TOrderKey>& orders,
                                                const TXmlWriterSources& sources, const QString& workDir,
                                                const QString& schemaFile);

}  // namespace pelorn::invoicing::xml
