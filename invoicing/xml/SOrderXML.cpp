/*
 * Fills the value arrays of an issued order's XML document and reads the header of a received
 * order. It has the same shape as the invoice writer: Create builds the document header,
 * CreateFromFile loads a file for ReadOrderHeader, and the Get… overrides fill their arrays by
 * position. The roles are turned round, as the open company is the buyer here and its own bank
 * account supplies the payment data. The reader also treats a placeholder text as a missing
 * element, which the invoice reader does not.
 */
#include "invoicing/xml/SOrderXML.h"

#include "data/QBoFirma.h"
#include "foundation/FRounding.h"
#include "invoicing/xml/QXmlValues.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

namespace pelorn::invoicing::xml {

using namespace Qt::Literals::StringLiterals;

TOrderXMLWriter::TOrderXMLWriter(TXmlWriterSources sources) : TXmlWriterBase(std::move(sources)) {}

std::unique_ptr<TOrderXMLWriter> TOrderXMLWriter::Create(TXmlWriterSources sources)
{
    std::unique_ptr<TOrderXMLWriter> writer(new TOrderXMLWriter(std::move(sources)));
    // Runs on the finished object, so virtual methods called from it reach this class's overrides.
    writer->BuildHeader();
    return writer;
}

std::unique_ptr<TOrderXMLWriter> TOrderXMLWriter::CreateFromFile(const QString& fileName)
{
    std::unique_ptr<TOrderXMLWriter> reader(new TOrderXMLWriter({}));
    reader->LoadFromFile(fileName);
    return reader;
}

void TOrderXMLWriter::GetHeaderValues(THeaderValues& v)
{
    // The last two values would name a document this one refers to; an order gives none.
    v = {Text(u"DoklSCislo"_s), u"Order"_s, u"Objednávka"_s, QString(), QString()};
}

// The header's partner is the one who delivers, so it fills the supplier block.
void TOrderXMLWriter::GetSupplierValues(TPartyValues& v) { Partner(v); }

void TOrderXMLWriter::GetBuyerValues(TPartyValues& v) { OwnCompany(v); }

void TOrderXMLWriter::GetDeliveryToValues(TDeliveryValues& v) { Recipient(v, u"PrijemceOddeleni"_s); }

void TOrderXMLWriter::GetIssueValues(TIssueValues& v)
{
    const QDate date = Date(u"Datum"_s);
    // Midnight of the date as it stands, in no time zone: no daylight-saving
    // change can move it.
    v = {m_sources.UserName, MidnightToXml(date)};
}

void TOrderXMLWriter::GetPaymentValues(TPaymentValues& v)
{
    // The bank details come through Account, from the company's own account, where an invoice
    // reads them from its header. The third value takes DatumDodani where an invoice puts
    // DatumSpl, and the three payment symbols stay empty.
    const QString bank = Account(u"KodBanky"_s);
    v = {PaymentTypeToXml(Text(u"ZpusobUhrady"_s)),
         Text(u"ZpusobDopravy"_s),
         DateToXml(Date(u"DatumDodani"_s)),
         Text(u"Mena"_s),
         Account(u"BaUcet"_s),
         bank,
         Account(u"IBAN"_s),
         Account(u"SWIFT"_s),
         QString(),
         QString(),
         QString(),
         m_sources.BankName ? m_sources.BankName(bank) : QString(),
         Account(u"AdresaBanky"_s),
         m_sources.Firma ? m_sources.Firma->Stat() : QString(),
         QString()};
}

void TOrderXMLWriter::GetVatInfoValues(TVatInfoValues& v)
{
    v = {};
    v[0] = DateToXml(Date(u"Datum"_s));
    // An order is never a tax voucher, so this is fixed; an invoice derives it from TypDokladu.
    v[1] = BoolToXml(false);
    VatTable(v, u"CaOznDPHs"_s);
}

void TOrderXMLWriter::GetTotalsValues(TTotalsValues& v)
{
    Totals(v);
    // The rounding is what the order's total has beyond the total of the VAT table. Each term is
    // rounded to hundredths before the subtraction, so fractions below that do not show up as
    // rounding: 100.004 and 99.996 both become 100.00 and give 0, while 121.00 against 120.96
    // gives 0.04.
    v[9] = FloatToXml(RoundEx(-2, Value(u"CelkemVlastni"_s)) - RoundEx(-2, Value(u"CaCelkemTabDPH"_s)));
}

void TOrderXMLWriter::GetTextValues(TTextValues& v) { Texts(v); }

QStringList TOrderXMLWriter::RowFields() const
{
    // CelkemDPH is listed because GetRowValues falls back to it when the lines have no CaDPH,
    // which is calculated and so not named here.
    return {u"Sklad"_s,    u"PolozkaSkladu"_s, u"CarovyKod"_s, u"Text"_s,     u"Mnozstvi"_s,
            u"Jednotka"_s, u"JednCena"_s,      u"ZakladDPH"_s, u"SazbaDPH"_s, u"CelkemDPH"_s};
}

void TOrderXMLWriter::GetRowValues(TRowValues& v)
{
    const QString sklad = LineText(u"Sklad"_s), polozka = LineText(u"PolozkaSkladu"_s);
    // Each look-up runs a query, so a line without an item, such as a pure text line, skips it.
    const QString supplierId =
        m_sources.SupplierItemId && !polozka.isEmpty() ? m_sources.SupplierItemId(sklad, polozka) : QString();
    // The line's VAT: the calculated field where the order lines have it,
    // else the VAT the item rules store with the line.
    const dataset::TDataSet* lines = m_sources.Lines;
    // Asks which fields Lines has, not what the row holds: the answer is the same for all lines of
    // one dataset.
    const bool calculated = lines && lines->FindField(u"CaDPH"_s);
    // The empty values stand where an invoice line has RecyklPopl, ProcSlevy, CaCelkem and
    // AOdmenyN.
    v = {sklad,
         polozka,
         LineText(u"CarovyKod"_s),
         supplierId,
         LineText(u"Text"_s),
         LineAmount(u"Mnozstvi"_s),
         LineText(u"Jednotka"_s),
         LineAmount(u"JednCena"_s),
         QString(),
         QString(),
         QString(),
         LineAmount(u"ZakladDPH"_s),
         LineAmount(u"SazbaDPH"_s),
         LineAmount(calculated ? u"CaDPH"_s : u"CelkemDPH"_s),
         QString()};
}

TOrderXmlHeader TOrderXMLWriter::ReadOrderHeader(const TXmlElement* document) const
{
    // A partner's program that fills unknown values with the placeholder
    // "string" leaves them missing.
    const auto present = [](const TXmlElement* e) -> const TXmlElement* {
        // The comparison is exact and case-sensitive, so "String" is kept as a real text.
        return e && e->RawText() != u"string" ? e : nullptr;
    };
    // Filtering here covers every text below, both dates and VatSource: a placeholder date becomes
    // today instead of a conversion error. ReadParty gets the same filter, as it finds its own
    // elements.
    const auto element = [&](const char16_t* path) { return present(Find(document, QStringView(path))); };
    const auto text = [&](const char16_t* path) { return TextOf(element(path)); };
    TOrderXmlHeader h;
    h.DocumentID = text(u"DocumentHeader/DocumentID");
    h.Buyer = ReadParty(document, u"Buyer"_s, true, present);
    h.Delivery = ReadParty(document, u"DeliveryTo"_s, true, present);
    // Read separately, since ReadParty does not supply it.
    h.Delivery.AddressLine = text(u"DeliveryTo/Address/AddressLine");
    // A delivery address carries no company identity, so whatever ReadParty found for these four
    // is dropped.
    h.Delivery.Company = h.Delivery.CompanyRegistrationNo = h.Delivery.CompanyTaxRegistrationNo = h.Delivery.VATPayer =
        QString();
    h.PaymentType = text(u"Payment/PaymentType");
    h.GoodsTraffic = text(u"Payment/GoodsTraffic");
    h.BankAccount = text(u"Payment/BankAccount");
    h.BankCode = text(u"Payment/BankCode");
    h.IBAN = text(u"Payment/IBAN");
    h.Swift = text(u"Payment/Swift");
    h.IssuePerson = text(u"Issue/IssuePerson");
    h.TextAbove = text(u"TextAbove");
    h.TextBelow = text(u"TextBelow");
    const QDate today = QDate::currentDate();
    const TXmlElement* issued = element(u"Issue/IssueDate");
    // A date that is present keeps its time of day; the substitute for a missing one is today at
    // 00:00.
    h.IssueDate = issued ? XmlToDateTime(issued->Text(), u"Issue/IssueDate"_s) : QDateTime(today, QTime(0, 0));
    h.PricesWithoutVat = PricesWithoutVat(element(u"VatInfo/VatSource"));
    const TXmlElement* due = element(u"Payment/DueDate");
    h.DueDate = due ? XmlToDate(due->Text(), u"Payment/DueDate"_s) : today;
    h.VariableSymbol = text(u"Payment/VariableSymbol");
    return h;
}

}  // namespace pelorn::invoicing::xml
