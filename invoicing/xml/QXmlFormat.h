/*
 * Constant tables that give, group by group, the leaf elements of a pack, in the order they stand
 * in the document and each with its rule for an empty text. A table holds no values: entry i pairs
 * by position with value i of the matching array type in QXmlClasses.h, or of one section of it.
 * Adding, removing or moving an entry therefore means changing that array's size and the
 * operations that fill it in the same step. The row table is the exception, as its values arrive
 * in another order and go through an index map.
 */
#pragma once

#include <QStringView>

#include <string>

namespace pelorn::invoicing::xml {

// The element names of the format in document order, with the rule of each:
// an always-element is written even when its text is empty, an if-set
// element only when it is not.
struct TXmlLeaf {
    // Not explicit, so that the tables can be written as plain brace pairs. The length is computed
    // at compile time and leaves out the terminating null: u"DueDate" gives 7. The name must be a
    // null-terminated string, not a null pointer.
    constexpr TXmlLeaf(const char16_t* name, bool always)
        : Name(name), Always(always), Size(std::char_traits<char16_t>::length(name))
    {
    }
    // Not owned; the tables point it at string literals, which live as long as the program.
    const char16_t* Name;
    bool Always;
    // The names in the tables are plain ASCII, so this is also their length in UTF-8 bytes.
    size_t Size;  // of Name, in characters
};

inline constexpr TXmlLeaf kSourceLeaves[] = {
    {u"SoftwareVendor", true}, {u"SoftwareProduct", true}, {u"SoftwareVersion", true}};
inline constexpr TXmlLeaf kDocumentHeaderLeaves[] = {{u"DocumentID", true},
                                                     {u"TypeOfDocument", true},
                                                     {u"DocumentCaption", true},
                                                     {u"RelatedDocumentID", false},
                                                     {u"RelatedDocumentType", false}};
// Values 0 to 8 of both TPartyValues and TDeliveryValues. A further entry here would shift the
// address and company values behind it.
inline constexpr TXmlLeaf kPersonLeaves[] = {{u"FirstName", false}, {u"LastName", true},  {u"Title", false},
                                             {u"Suffix", false},    {u"Position", false}, {u"Phone", false},
                                             {u"Fax", false},       {u"Mobile", false},   {u"Email", false}};
// Values 9 to 16 of the same two arrays; a delivery ends here.
inline constexpr TXmlLeaf kAddressLeaves[] = {{u"AddressLine", false}, {u"Department", false}, {u"Street", true},
                                              {u"StreetNo", false},    {u"City", true},        {u"PostalCode", false},
                                              {u"State", false},       {u"Country", false}};
// Values 17 to 24, which only TPartyValues has.
inline constexpr TXmlLeaf kCompanyLeaves[] = {{u"Company", true},
                                              {u"CompanyRegistrationNo", true},
                                              {u"CompanyTaxRegistrationNo", false},
                                              {u"VATPayer", true},
                                              {u"Url", false},
                                              {u"JuridicalCourt", false},
                                              {u"JuridicalMark", false},
                                              {u"JuridicalRegistrationDate", false}};
inline constexpr TXmlLeaf kIssueLeaves[] = {{u"IssuePerson", true}, {u"IssueDate", true}};
inline constexpr TXmlLeaf kPaymentLeaves[] = {
    {u"PaymentType", true}, {u"GoodsTraffic", false},  {u"DueDate", false},        {u"CurrencyCode", true},
    {u"BankAccount", true}, {u"BankCode", true},       {u"IBAN", false},           {u"Swift", false},
    {u"SpecSymbol", false}, {u"VariableSymbol", true}, {u"ConstantSymbol", false}, {u"BankName", false},
    {u"BankCity", false},   {u"BankCountry", false},   {u"PaymentComment", false}};
// Values 0 to 2 of TVatInfoValues; the groups per rate follow them.
inline constexpr TXmlLeaf kVatInfoLeaves[] = {{u"VatDate", true}, {u"TaxVoucher", true}, {u"VatSource", true}};
// Used once per VAT rate, three times in all: leaf i of rate r, both from 0, is value 3 + 5 * r +
// i. VATAtRate of the second rate is 3 + 5 + 3 = 11, and the last value is 3 + 10 + 4 = 17.
inline constexpr TXmlLeaf kVatRowLeaves[] = {{u"VATRate", true},
                                             {u"VATRateCaption", false},
                                             {u"TotalTaxableAtRate", true},
                                             {u"VATAtRate", true},
                                             {u"TotalWithVAT", true}};
inline constexpr TXmlLeaf kTotalsLeaves[] = {{u"NumberOfLines", true},
                                             {u"NumberOfVATRates", true},
                                             {u"Discount", false},
                                             {u"RecyklationTotal", false},
                                             {u"TaxableTotal", true},
                                             {u"VatTotal", true},
                                             {u"NetTotal", true},
                                             {u"AdvancePaymentTotal", true},
                                             {u"NetPaymentTotal", true},
                                             {u"NetPaymentTotalRounding", true},
                                             {u"NetPaymentTotalRounded", true}};
inline constexpr TXmlLeaf kTextLeaves[] = {{u"TextAbove", false}, {u"TextBelow", false}};
// The position here is not the index of the value: UnitAuthorPrice is entry 9 but value 14, so
// Discount, entry 10, is value 9. A change of order here needs the same change in kRowValueOfLeaf,
// or amounts land under the wrong names.
inline constexpr TXmlLeaf kRowLeaves[] = {
    {u"WareHouse", false},       {u"ItemID", false},     {u"BarCode", false},
    {u"SuplierID", false},       {u"LineText", true},    {u"Quantity", true},
    {u"UnitOfMeasure", false},   {u"UnitPrice", true},   {u"UnitRecyklationPrice", false},
    {u"UnitAuthorPrice", false}, {u"Discount", false},   {u"UnitPriceAfterDiscount", false},
    {u"LineNet", true},          {u"LineVATRate", true}, {u"LineVAT", true}};
// The index into the values of GetRowValues of each element of kRowLeaves:
// that operation hands UnitAuthorPrice last.
inline constexpr int kRowValueOfLeaf[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 9, 10, 11, 12, 13};

}  // namespace pelorn::invoicing::xml
