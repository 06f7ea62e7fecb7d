/*
 * Fills the value arrays of an issued invoice's XML document from the current header and line
 * rows, and reads the header of a received invoice back from a parsed document. Create is the way
 * to a writer and builds the document header at once; CreateFromFile gives a reader with no data
 * sources, whose ReadInvoiceHeader then takes a loaded document element. The Get… overrides fill
 * their arrays by position, so an empty string or value holds the place of something an invoice
 * does not supply. Both directions share the field access, party blocks and VAT rules of
 * TXmlWriterBase with the order writer.
 */
#include "invoicing/xml/SInvoiceXML.h"

#include "invoicing/xml/QXmlValues.h"
#include "platform/dataset/TDataSet.h"

namespace pelorn::invoicing::xml {

using namespace Qt::Literals::StringLiterals;

TInvoiceXMLWriter::TInvoiceXMLWriter(TXmlWriterSources sources) : TXmlWriterBase(std::move(sources)) {}

std::unique_ptr<TInvoiceXMLWriter> TInvoiceXMLWriter::Create(TXmlWriterSources sources)
{
    // The constructor is protected, so std::make_unique cannot reach it; plain new inside this
    // static member can.
    std::unique_ptr<TInvoiceXMLWriter> writer(new TInvoiceXMLWriter(std::move(sources)));
    writer->BuildHeader();
    return writer;
}

std::unique_ptr<TInvoiceXMLWriter> TInvoiceXMLWriter::CreateFromFile(const QString& fileName)
{
    // A reader gets empty sources, with Header and Lines null: it serves the Read method, not the
    // writing of documents.
    std::unique_ptr<TInvoiceXMLWriter> reader(new TInvoiceXMLWriter({}));
    reader->LoadFromFile(fileName);
    return reader;
}

void TInvoiceXMLWriter::GetHeaderValues(THeaderValues& v)
{
    // Read once because it decides two values: an invoice with Objednavka "125" refers to document
    // "125" of type "Order", and one without it leaves both the number and the type empty.
    const QString order = Text(u"Objednavka"_s);
    v = {Text(u"DoklSCislo"_s), u"Invoice"_s, InvoiceCaption(Text(u"TypDokladu"_s)), order,
         order.isEmpty() ? QString() : u"Order"_s};
}

// On an issued invoice the open company sells and the header's partner buys; orders swap the two.
void TInvoiceXMLWriter::GetSupplierValues(TPartyValues& v) { OwnCompany(v); }

void TInvoiceXMLWriter::GetBuyerValues(TPartyValues& v) { Partner(v); }

// The header names its department field differently from the order header (PrijemceOddeleni),
// which is why Recipient is told the name.
void TInvoiceXMLWriter::GetDeliveryToValues(TDeliveryValues& v) { Recipient(v, u"PrijemceOddele"_s); }

void TInvoiceXMLWriter::GetIssueValues(TIssueValues& v)
{
    const QDate issued = Date(u"KdyVyhotUD"_s);
    // Midnight of the date as it stands, in no time zone: no daylight-saving
    // change can move it.
    v = {m_sources.UserName, MidnightToXml(issued)};
}

void TInvoiceXMLWriter::GetPaymentValues(TPaymentValues& v)
{
    const QString bank = Text(u"KodBanky"_s);
    // The bank code is written as the sixth value and also looked up for the twelfth, the bank
    // name. BankName is tested first because calling an empty std::function throws. The two empty
    // strings keep DodZeme in the fourteenth place; removing one would shift what follows it.
    v = {PaymentTypeToXml(Text(u"ZpusobUhrady"_s)),
         Text(u"ZpusobDopravy"_s),
         DateToXml(Date(u"DatumSpl"_s)),
         Text(u"Mena"_s),
         Text(u"BaUcet"_s),
         bank,
         Text(u"DodIBAN"_s),
         Text(u"DodSWIFT"_s),
         Text(u"SpecSym"_s),
         Text(u"VarSym"_s),
         Text(u"KonSym"_s),
         m_sources.BankName ? m_sources.BankName(bank) : QString(),
         QString(),
         Text(u"DodZeme"_s),
         QString()};
}

void TInvoiceXMLWriter::GetVatInfoValues(TVatInfoValues& v)
{
    // Clears the whole array first, so that entries neither set here nor by VatTable stay empty.
    v = {};
    v[0] = DateToXml(Date(u"DatumDPH"_s));
    v[1] = InvoiceTaxVoucher(Text(u"TypDokladu"_s));
    VatTable(v, u"CaOznDphs"_s);
}

void TInvoiceXMLWriter::GetTotalsValues(TTotalsValues& v)
{
    Totals(v);
    // The invoice header stores its rounding, so it is written as it stands. It is set after
    // Totals, which leaves this entry to the caller; the order writer computes it instead.
    v[9] = Number(u"Zaokrouhleni"_s);
}

void TInvoiceXMLWriter::GetTextValues(TTextValues& v) { Texts(v); }

QStringList TInvoiceXMLWriter::RowFields() const
{
    // Must name every stored field that GetRowValues reads, since the line query may fetch just
    // these and the inputs of the calculated fields. CaCelkem and CaDPH are left out because they
    // are calculated, not stored.
    return {u"Sklad"_s,    u"PolozkaSkladu"_s, u"CarovyKod"_s, u"Text"_s,      u"Mnozstvi"_s, u"Jednotka"_s,
            u"JednCena"_s, u"RecyklPopl"_s,    u"ProcSlevy"_s, u"ZakladDPH"_s, u"SazbaDPH"_s, u"AOdmenyN"_s};
}

void TInvoiceXMLWriter::GetRowValues(TRowValues& v)
{
    // In the order of the values, each read once.
    v[0] = LineText(u"Sklad"_s);
    v[1] = LineText(u"PolozkaSkladu"_s);
    v[2] = LineText(u"CarovyKod"_s);
    // The place of the supplier's item number, which only orders look up. It is emptied explicitly
    // because this method sets the entries one by one and never clears the array.
    v[3] = TXmlRowValue();
    v[4] = LineText(u"Text"_s);
    v[5] = LineAmount(u"Mnozstvi"_s);
    v[6] = LineText(u"Jednotka"_s);
    v[7] = LineAmount(u"JednCena"_s);
    v[8] = LineAmount(u"RecyklPopl"_s);
    v[9] = LineAmount(u"ProcSlevy"_s);
    v[10] = LineAmount(u"CaCelkem"_s);
    v[11] = LineAmount(u"ZakladDPH"_s);
    v[12] = LineAmount(u"SazbaDPH"_s);
    v[13] = LineAmount(u"CaDPH"_s);
    v[14] = LineAmount(u"AOdmenyN"_s);
}

TInvoiceXmlHeader TInvoiceXMLWriter::ReadInvoiceHeader(const TXmlElement* document) const
{
    const auto element = [document](const char16_t* path) { return Find(document, QStringView(path)); };
    const auto text = [&](const char16_t* path) { return TextOf(element(path)); };
    // The path is passed along with the text so that a failed conversion can name the element it
    // came from.
    const auto number = [&](const char16_t* path) { return XmlToFloat(text(path), QString::fromUtf16(path)); };
    TInvoiceXmlHeader h;
    h.DocumentID = text(u"DocumentHeader/DocumentID");
    // An invoice counts every element found as present, so the filter hands each one back
    // unchanged; false takes Street without appending StreetNo.
    h.Supplier = ReadParty(document, u"Suplier"_s, false, [](const TXmlElement* e) { return e; });
    h.BankAccount = text(u"Payment/BankAccount");
    h.BankCode = text(u"Payment/BankCode");
    h.IBAN = text(u"Payment/IBAN");
    h.Swift = text(u"Payment/Swift");
    h.VariableSymbol = text(u"Payment/VariableSymbol");
    h.SpecSymbol = text(u"Payment/SpecSymbol");
    h.ConstantSymbol = text(u"Payment/ConstantSymbol");
    h.BankName = text(u"Payment/BankName");
    h.BankCity = text(u"Payment/BankCity");
    h.IssuePerson = text(u"Issue/IssuePerson");
    h.TextAbove = text(u"TextAbove");
    h.TextBelow = text(u"TextBelow");
    h.CurrencyCode = text(u"Payment/CurrencyCode");
    // Taken once, so that both missing dates fall on the same day even if midnight passes during
    // the read.
    const QDate today = QDate::currentDate();
    const TXmlElement* issued = element(u"Issue/IssueDate");
    // Only a missing element gives today at 00:00; an element that is there goes through the
    // conversion and can raise.
    h.IssueDate = issued ? XmlToDateTime(issued->Text(), u"Issue/IssueDate"_s) : QDateTime(today, QTime(0, 0));
    const TXmlElement* due = element(u"Payment/DueDate");
    h.DueDate = due ? XmlToDate(due->Text(), u"Payment/DueDate"_s) : today;
    h.PricesWithoutVat = PricesWithoutVat(element(u"VatInfo/VatSource"));
    if (const TXmlElement* vatInfo = element(u"VatInfo")) {
        // VatInfo also holds other children, such as VatSource, so rows are picked by name.
        for (const TXmlElement* row : vatInfo->Children()) {
            if (row->Name() != u"VATTableRow")
                continue;
            const auto value = [row](const char16_t* name) {
                return XmlToFloat(TextOf(row->Child(name)), u"VatInfo/VATTableRow/"_s + QString::fromUtf16(name));
            };
            TInvoiceXmlHeader::TVatGroupValues g;
            g.Rate = value(u"VATRate");
            g.Taxable = value(u"TotalTaxableAtRate");
            g.Vat = value(u"VATAtRate");
            g.Total = value(u"TotalWithVAT");
            // The rate alone chooses the slot, not the row's position. A second row of the same
            // group replaces the first, and a group without a row keeps its zeros.
            h.Vat[int(VatGroupOfRate(g.Rate))] = g;
        }
    }
    // The totals are taken as the document states them and are not compared with the VAT rows
    // above.
    h.TaxableTotal = number(u"DocumentTotals/TaxableTotal");
    h.VatTotal = number(u"DocumentTotals/VatTotal");
    h.NetTotal = number(u"DocumentTotals/NetTotal");
    h.AdvancePaymentTotal = number(u"DocumentTotals/AdvancePaymentTotal");
    h.NetPaymentTotal = number(u"DocumentTotals/NetPaymentTotal");
    h.NetPaymentTotalRounding = number(u"DocumentTotals/NetPaymentTotalRounding");
    h.NetPaymentTotalRounded = number(u"DocumentTotals/NetPaymentTotalRounded");
    h.NumberOfLines = XmlToInt(text(u"DocumentTotals/NumberOfLines"), u"DocumentTotals/NumberOfLines"_s);
    h.NumberOfVATRates = XmlToInt(text(u"DocumentTotals/NumberOfVATRates"), u"DocumentTotals/NumberOfVATRates"_s);
    return h;
}

}  // namespace pelorn::invoicing::xml
