/*
 * Builds the XML an invoice export is expected to produce and checks files against the schema with
 * xmllint. Small node builders make a tree, ExpectedDocument fills it from path-keyed values,
 * ExpectedPack wraps the documents in an envelope, and PackBytes turns the tree into UTF-8 bytes.
 * Optional elements with no text are removed while the tree is built, so the writer needs no
 * knowledge of them. The file helpers report failure through an empty path, and the validator
 * hands back its messages as text.
 */
#include "invoicing/xml/XmlTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace pelorn::invoicing::xml::test {

using namespace Qt::Literals::StringLiterals;

// A required leaf: it stays in the tree even when text is empty, and is then written as a
// self-closed element.
TNode L(const QString& name, const QString& text) { return TNode{name, text, {}, false, false}; }

// An optional leaf: empty text marks it Dropped, and the enclosing G then discards it. Text of a
// single space is not empty, so that element stays.
TNode O(const QString& name, const QString& text) { return TNode{name, text, {}, false, text.isEmpty()}; }

// A group is itself never marked Dropped, so one whose children have all gone still appears, as an
// empty element.
TNode G(const QString& name, std::vector<TNode> children)
{
    TNode node{name, {}, {}, true, false};
    // The vector is this function's own copy, so its nodes can be moved out. One level is enough,
    // because nested groups were filtered when they were built. For example, an empty O next to an
    // empty L leaves just the L.
    for (TNode& child : children)
        if (!child.Dropped)
            node.Children.push_back(std::move(child));
    return node;
}

namespace {

QString Escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else if (c == u'"')
            out += u"&quot;"_s;
        else if (c == u'\r')
            out += u"&#13;"_s;
        else if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n')
            out += c;  // other control characters are left out
    }
    return out;
}

// Writes a node and its subtree depth first. Each element begins with its own line break, so
// nothing needs to be added between siblings.
void Append(QString& out, const TNode& node, int depth)
{
    // Two spaces per level: depth 2 gives CR LF and four spaces, depth 0 just the line break that
    // separates the root from the XML declaration.
    const QString indent = u"\r\n"_s + QString(2 * depth, u' ');
    out += indent;
    // The test looks at the unescaped text, so a leaf holding nothing but omitted control
    // characters is written as an open and close tag pair, not self-closed.
    if (node.Group ? node.Children.empty() : node.Text.isEmpty()) {
        out += u'<' + node.Name + u"/>"_s;
        return;
    }
    out += u'<' + node.Name + u'>';
    if (node.Group) {
        for (const TNode& child : node.Children)
            Append(out, child, depth + 1);
        // A group's closing tag gets its own line, while a leaf's follows the text directly, since
        // whitespace there would become part of the value.
        out += indent;
    } else {
        out += Escaped(node.Text);
    }
    out += u"</"_s + node.Name + u'>';
}

}  // namespace

// Children are written in the order listed here, so reordering entries changes the resulting
// bytes. Keys in v are paths such as Issue/IssueDate, while each map in rows uses bare element
// names.
TNode ExpectedDocument(const TValues& v, const std::vector<TValues>& rows)
{
    // The name serves as both element name and key prefix: Buyer reads Buyer/Address/City for its
    // City element.
    const auto party = [&v](const QString& name, bool withCompany) {
        const auto at = [&v, &name](const QString& path) { return v.value(name + u'/' + path); };
        std::vector<TNode> groups = {
            G(u"Person"_s, {O(u"FirstName"_s, at(u"Person/FirstName"_s)), L(u"LastName"_s, at(u"Person/LastName"_s)),
                            O(u"Title"_s, at(u"Person/Title"_s)), O(u"Suffix"_s, at(u"Person/Suffix"_s)),
                            O(u"Position"_s, at(u"Person/Position"_s)), O(u"Phone"_s, at(u"Person/Phone"_s)),
                            O(u"Fax"_s, at(u"Person/Fax"_s)), O(u"Mobile"_s, at(u"Person/Mobile"_s)),
                            O(u"Email"_s, at(u"Person/Email"_s))}),
            G(u"Address"_s,
              {O(u"AddressLine"_s, at(u"Address/AddressLine"_s)), O(u"Department"_s, at(u"Address/Department"_s)),
               L(u"Street"_s, at(u"Address/Street"_s)), O(u"StreetNo"_s, at(u"Address/StreetNo"_s)),
               L(u"City"_s, at(u"Address/City"_s)), O(u"PostalCode"_s, at(u"Address/PostalCode"_s)),
               O(u"State"_s, at(u"Address/State"_s)), O(u"Country"_s, at(u"Address/Country"_s))})};
        // Without a company the element is absent altogether; an empty group would still be
        // written as a self-closed Company.
        if (withCompany)
            groups.push_back(
                G(u"Company"_s, {L(u"Company"_s, at(u"Company/Company"_s)),
                                 L(u"CompanyRegistrationNo"_s, at(u"Company/CompanyRegistrationNo"_s)),
                                 O(u"CompanyTaxRegistrationNo"_s, at(u"Company/CompanyTaxRegistrationNo"_s)),
                                 L(u"VATPayer"_s, at(u"Company/VATPayer"_s)), O(u"Url"_s, at(u"Company/Url"_s)),
                                 O(u"JuridicalCourt"_s, at(u"Company/JuridicalCourt"_s)),
                                 O(u"JuridicalMark"_s, at(u"Company/JuridicalMark"_s)),
                                 O(u"JuridicalRegistrationDate"_s, at(u"Company/JuridicalRegistrationDate"_s))}));
        return G(name, std::move(groups));
    };
    // The number appears in the key alone: vatRow(2) reads VATTableRow2/VATRate, with no VatInfo
    // prefix, yet the element is named plain VATTableRow. All three rows are always present, even
    // with empty values.
    const auto vatRow = [&v](int n) {
        const QString p = u"VATTableRow%1/"_s.arg(n);
        return G(
            u"VATTableRow"_s,
            {L(u"VATRate"_s, v.value(p + u"VATRate"_s)), O(u"VATRateCaption"_s, v.value(p + u"VATRateCaption"_s)),
             L(u"TotalTaxableAtRate"_s, v.value(p + u"TotalTaxableAtRate"_s)),
             L(u"VATAtRate"_s, v.value(p + u"VATAtRate"_s)), L(u"TotalWithVAT"_s, v.value(p + u"TotalWithVAT"_s))});
    };
    const auto at = [&v](const char* path) { return v.value(QString::fromLatin1(path)); };
    std::vector<TNode> rowNodes;
    for (const TValues& r : rows) {
        const auto f = [&r](const char* name) { return r.value(QString::fromLatin1(name)); };
        rowNodes.push_back(
            G(u"Row"_s,
              {O(u"WareHouse"_s, f("WareHouse")), O(u"ItemID"_s, f("ItemID")), O(u"BarCode"_s, f("BarCode")),
               O(u"SuplierID"_s, f("SuplierID")), L(u"LineText"_s, f("LineText")), L(u"Quantity"_s, f("Quantity")),
               O(u"UnitOfMeasure"_s, f("UnitOfMeasure")), L(u"UnitPrice"_s, f("UnitPrice")),
               O(u"UnitRecyklationPrice"_s, f("UnitRecyklationPrice")), O(u"UnitAuthorPrice"_s, f("UnitAuthorPrice")),
               O(u"Discount"_s, f("Discount")), O(u"UnitPriceAfterDiscount"_s, f("UnitPriceAfterDiscount")),
               L(u"LineNet"_s, f("LineNet")), L(u"LineVATRate"_s, f("LineVATRate")), L(u"LineVAT"_s, f("LineVAT"))}));
    }
    // Totals and NumberOfLines are taken from v as given, not computed from rows. With no rows,
    // the Rows element remains as an empty one.
    return G(
        u"Document"_s,
        {G(u"DocumentHeader"_s, {L(u"DocumentID"_s, at("DocumentHeader/DocumentID")),
                                 L(u"TypeOfDocument"_s, at("DocumentHeader/TypeOfDocument")),
                                 L(u"DocumentCaption"_s, at("DocumentHeader/DocumentCaption")),
                                 O(u"RelatedDocumentID"_s, at("DocumentHeader/RelatedDocumentID")),
                                 O(u"RelatedDocumentType"_s, at("DocumentHeader/RelatedDocumentType"))}),
         party(u"Suplier"_s, true), party(u"Buyer"_s, true), party(u"DeliveryTo"_s, false),
         G(u"Issue"_s, {L(u"IssuePerson"_s, at("Issue/IssuePerson")), L(u"IssueDate"_s, at("Issue/IssueDate"))}),
         G(u"Payment"_s,
           {L(u"PaymentType"_s, at("Payment/PaymentType")), O(u"GoodsTraffic"_s, at("Payment/GoodsTraffic")),
            O(u"DueDate"_s, at("Payment/DueDate")), L(u"CurrencyCode"_s, at("Payment/CurrencyCode")),
            L(u"BankAccount"_s, at("Payment/BankAccount")), L(u"BankCode"_s, at("Payment/BankCode")),
            O(u"IBAN"_s, at("Payment/IBAN")), O(u"Swift"_s, at("Payment/Swift")),
            O(u"SpecSymbol"_s, at("Payment/SpecSymbol")), L(u"VariableSymbol"_s, at("Payment/VariableSymbol")),
            O(u"ConstantSymbol"_s, at("Payment/ConstantSymbol")), O(u"BankName"_s, at("Payment/BankName")),
            O(u"BankCity"_s, at("Payment/BankCity")), O(u"BankCountry"_s, at("Payment/BankCountry")),
            O(u"PaymentComment"_s, at("Payment/PaymentComment"))}),
         G(u"VatInfo"_s, {L(u"VatDate"_s, at("VatInfo/VatDate")), L(u"TaxVoucher"_s, at("VatInfo/TaxVoucher")),
                          L(u"VatSource"_s, at("VatInfo/VatSource")), vatRow(1), vatRow(2), vatRow(3)}),
         G(u"DocumentTotals"_s,
           {L(u"NumberOfLines"_s, at("DocumentTotals/NumberOfLines")),
            L(u"NumberOfVATRates"_s, at("DocumentTotals/NumberOfVATRates")),
            O(u"Discount"_s, at("DocumentTotals/Discount")),
            O(u"RecyklationTotal"_s, at("DocumentTotals/RecyklationTotal")),
            L(u"TaxableTotal"_s, at("DocumentTotals/TaxableTotal")), L(u"VatTotal"_s, at("DocumentTotals/VatTotal")),
            L(u"NetTotal"_s, at("DocumentTotals/NetTotal")),
            L(u"AdvancePaymentTotal"_s, at("DocumentTotals/AdvancePaymentTotal")),
            L(u"NetPaymentTotal"_s, at("DocumentTotals/NetPaymentTotal")),
            L(u"NetPaymentTotalRounding"_s, at("DocumentTotals/NetPaymentTotalRounding")),
            L(u"NetPaymentTotalRounded"_s, at("DocumentTotals/NetPaymentTotalRounded"))}),
         O(u"TextAbove"_s, at("TextAbove")), O(u"TextBelow"_s, at("TextBelow")), G(u"Rows"_s, std::move(rowNodes))});
}

// Documents keep the order of the vector; an empty vector still yields a DOCUMENTS element.
TNode ExpectedPack(const QString& vendor, const QString& product, const QString& version, std::vector<TNode> documents)
{
    return G(u"DocumentPack"_s,
             {G(u"HEADER"_s, {G(u"Source"_s, {L(u"SoftwareVendor"_s, vendor), L(u"SoftwareProduct"_s, product),
                                              L(u"SoftwareVersion"_s, version)})}),
              G(u"DOCUMENTS"_s, std::move(documents))});
}

// The conversion to UTF-8 has to agree with the encoding named in the declaration. No byte order
// mark is added, and the output ends with one CR LF.
QByteArray PackBytes(const TNode& root)
{
    QString out = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"_s;
    Append(out, root, 0);
    out += u"\r\n"_s;
    return out.toUtf8();
}

// Replaces an existing file and returns its path, or an empty string if opening or writing falls
// short. The folder must already exist. Without the Text flag, line endings reach the disk
// unchanged on every platform.
QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Copies the schema out of the Qt resources, because xmllint runs as a separate process and cannot
// open a resource path. An empty result means that reading or writing failed.
QString SchemaFile(const QString& folder)
{
    QFile resource(u":/invoicing/xml/XMLDocumentSchema.xsd"_s);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return WriteFile(folder, u"XMLDocumentSchema.xsd"_s, resource.readAll());
}

// Gives an empty string when xmllint exits normally with code 0, which it does for a file that
// matches the schema; otherwise returns text for the test to show.
QString XmllintErrors(const QString& schema, const QString& file)
{
    QProcess xmllint;
    // Arguments go as a list, so paths with spaces need no quoting. The --noout option suppresses
    // the echoed document, and --nonet keeps xmllint from fetching anything over the network.
    xmllint.start(u"xmllint"_s, {u"--noout"_s, u"--nonet"_s, u"--schema"_s, schema, file});
    // False covers both a program that could not be started and one still running after 60
    // seconds; errorString tells the two apart.
    if (!xmllint.waitForFinished(60000))
        return u"xmllint did not run: "_s + xmllint.errorString();
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0)
        return {};
    return QString::fromUtf8(xmllint.readAllStandardError());
}

}  // namespace pelorn::invoicing::xml::test
