#pragma once

#include "forms-official/data/QTskpBody.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace pelorn::forms_official {

// ---- The official forms XML ------------------------------------------------
//
// A file of root element "TskpPack": a "Header" with the message data, the
// separators and the originating software, then one "Tskp" element per
// form with its header fields, its attachment as paragraphs and one
// "Field" per value line. The file is windows-1250 with CR LF between lines
// and one space of indentation per level; a text the code page cannot hold
// is refused, never written as "?".

// The envelope of a forms XML file. The separators belong to the object
// and are only written and read; nothing of the process changes.
struct TXmlTskpHeader {
    QString MessageId;
    QDateTime Sent;
    QString Subject;
    QString ToEmail;
    QString FromEmail;
    QChar DecimalSeparator = u',';
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QString SoftwareManufacturer;
    QString SoftwareProduct;
    QString SoftwareVersion;
};

// The "Field" elements of a body, one per line in the body's order, at
// level 2 (a check box with Bool="1" and the value "1" or "0").
QString TskpBodyXmlFields(const TTskpBody& body);

// The whole file of the forms. Besides the elements of the format the
// writer emits "UsrLock" (0 or 1) after "AuxSubTskp", so that a lock
// survives a round trip. False with a Czech ErrorText naming the form and
// the field when a text cannot be written in windows-1250.
bool WriteTskpXml(const TXmlTskpHeader& header, const std::vector<const TTskpBody*>& bodies, QByteArray& bytes,
                  QString& errorText);
// Reads a forms XML (windows-1250 as declared, or any encoding the reader
// knows); the root's name is not compared, elements it does not know are
// passed over. A document type declaration, an entity beyond the five of
// XML, a missing or non-numeric "Typ", "RokZdanovaciObdobi", "RokPodani",
// "AuxOrder" or "AuxSubTskp" and a malformed date-time refuse the file
// with a Czech ErrorText naming the line; the bodies read before stay. A
// missing "UsrLock" reads as not locked; a "Tskp" without "Id" gets Klic -1.
bool ReadTskpXml(const QByteArray& bytes, TXmlTskpHeader& header, std::vector<TTskpBody>& bodies, QString& errorText);

// The export of forms to a file: a new message id, sent now, the program's
// maker, title and version; the folder is made when missing and the file is
// replaced only once written whole.
bool ExportTskpBodiesToXml(const QString& fileName, const std::vector<const TTskpBody*>& bodies, QString& errorText);
bool ImportTskpBodiesFromXml(const QString& fileName, std::vector<TTskpBody>& bodies, QString& errorText);

}  // namespace pelorn::forms_official
