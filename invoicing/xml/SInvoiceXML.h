#pragma once

#include "invoicing/xml/QXmlWriterBase.h"

namespace pelorn::invoicing::xml {

// The header values of a received invoice read from a Document.
struct TInvoiceXmlHeader {
    QString DocumentID;
    TXmlPartyHeader Supplier;  // Street without StreetNo; AddressLine not read
    QString BankAccount, BankCode, IBAN, Swift, VariableSymbol, SpecSymbol, ConstantSymbol, BankName, BankCity;
    QString IssuePerson, TextAbove, TextBelow, CurrencyCode;
    QDateTime IssueDate;  // today when the element is missing
    QDate DueDate;        // today when the element is missing
    bool PricesWithoutVat = true;
    struct TVatGroupValues {
        double Rate = 0, Taxable = 0, Vat = 0, Total = 0;
    };
    TVatGroupValues Vat[3];  // basic, reduced, zero rate (TVatGroup)
    double TaxableTotal = 0, VatTotal = 0, NetTotal = 0, AdvancePaymentTotal = 0, NetPaymentTotal = 0,
           NetPaymentTotalRounding = 0, NetPaymentTotalRounded = 0;
    int NumberOfLines = 0, NumberOfVATRates = 0;
};

// Writes issued invoices (SVFH with its lines SVFP) and reads the headers of
// received ones.
class TInvoiceXMLWriter : public TXmlWriterBase {
public:
    static std::unique_ptr<TInvoiceXMLWriter> Create(TXmlWriterSources sources);
    static std::unique_ptr<TInvoiceXMLWriter> CreateFromFile(const QString& fileName);

    // The header of an invoice Document. A value that does not convert
    // raises EXmlValueError naming the element and the text.
    TInvoiceXmlHeader ReadInvoiceHeader(const TXmlElement* document) const;

protected:
    explicit TInvoiceXMLWriter(TXmlWriterSources sources);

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
