#pragma once

#include "invoicing/xml/QXmlWriterBase.h"

namespace pelorn::invoicing::xml {

// The header values of a received order read from a Document.
struct TOrderXmlHeader {
    QString DocumentID;
    TXmlPartyHeader Buyer;     // Street with StreetNo; AddressLine not read
    TXmlPartyHeader Delivery;  // Street with StreetNo; no Company values
    QString PaymentType;       // the word; XmlToPaymentType gives the letter
    QString GoodsTraffic, BankAccount, BankCode, IBAN, Swift;
    QString IssuePerson, TextAbove, TextBelow;
    QDateTime IssueDate;  // today when the element is missing
    bool PricesWithoutVat = true;
    QDate DueDate;  // today when the element is missing
    QString VariableSymbol;
};

// Writes issued orders (SOBJH with its lines SOBJP) and reads the headers of
// received ones.
class TOrderXMLWriter : public TXmlWriterBase {
public:
    static std::unique_ptr<TOrderXMLWriter> Create(TXmlWriterSources sources);
    static std::unique_ptr<TOrderXMLWriter> CreateFromFile(const QString& fileName);

    // The header of an order Document. An element whose text is exactly
    // "string" counts as missing (texts, both dates and VatSource). A value
    // that does not convert raises EXmlValueError.
    TOrderXmlHeader ReadOrderHeader(const TXmlElement* document) const;

protected:
    explicit TOrderXMLWriter(TXmlWriterSources sources);

    QStringList RowFields() const override;
    void GetRowValues(TRowValues& v) override;
    void GetHeaderValues(THeaderValues& v) override;
    void GetTextValues(TTextValues& v) override;
    void GetTotalsValues(TTotalsValues& v) override;
    void GetPaymentValues(TPaymentValues& v) override;
    void GetIssueValues(TIssueValues& v) override;
    void GetVatInfoValues(TVatInfoValues& v) override;
    void GetSupplierValues(TPartyValues& v) override;
    void GetBuyerValues(TPartyValues& v) override;
    void GetDeliveryToValues(TDeliveryValues& v) override;
};

}  // namespace pelorn::invoicing::xml
