#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

namespace pelorn::invoicing::xml::test {

// An element of an expected pack, spelled out in a test from the tree of the
// format: a leaf with its text or a group with its children.
struct TNode {
    QString Name;
    QString Text;
    std::vector<TNode> Children;
    bool Group = false;
    bool Dropped = false;  // an if-set element without text
};

// A leaf written always (empty: "<X/>").
TNode L(const QString& name, const QString& text = {});
// A leaf written only when its text is not empty.
TNode O(const QString& name, const QString& text = {});
// A group; dropped children are left out.
TNode G(const QString& name, std::vector<TNode> children);

// Values of an expected document by the path of their element below
// Document ("Payment/DueDate", "Suplier/Person/LastName", "TextAbove"); a
// missing path is an empty text. A row's values by element name.
using TValues = QHash<QString, QString>;
// One Document with the tree of the format: every element in document
// order, the always-elements present (empty when they have no value), the
// if-set ones only with a value. VatInfo's three VATTableRow elements take
// the paths "VATTableRow1/VATRate" … "VATTableRow3/TotalWithVAT".
TNode ExpectedDocument(const TValues& values, const std::vector<TValues>& rows);
// The pack with its HEADER and the documents.
TNode ExpectedPack(const QString& vendor, const QString& product, const QString& version, std::vector<TNode> documents);

// The bytes of a pack as the format lays it out: the declaration of version
// "1.0" and encoding "utf-8", one element per line indented by two spaces,
// CR LF line ends, an element without text or children as "<X/>", the file
// ending with CR LF; in texts '&', '<', '>', '"' and CR as references,
// control characters but tab and LF left out. Written here independently
// of the program's writer.
QByteArray PackBytes(const TNode& root);

// Writes Bytes to a file in Folder and returns its path.
QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes);
// The schema of the format written into Folder (from the test's resources).
QString SchemaFile(const QString& folder);
// Validates a file with xmllint against the schema; empty when valid, else
// xmllint's report.
QString XmllintErrors(const QString& schema, const QString& file);

}  // namespace pelorn::invoicing::xml::test
