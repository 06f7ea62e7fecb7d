#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace pelorn::forms_official {

// The walk of the official forms' XML readers over QXmlStreamReader: a
// document type declaration, an entity beyond the five of XML and any XML
// error end the read through Fail with a Czech message. Strict walks refuse
// text between elements and elements inside a text; lenient ones pass them
// over.
class TTskpXmlStream {
public:
    explicit TTskpXmlStream(const QByteArray& bytes) : m_xml(bytes) {}
    explicit TTskpXmlStream(const QString& text) : m_xml(text) {}
    virtual ~TTskpXmlStream() = default;

protected:
    QXmlStreamReader m_xml;

    // Raises the reader's own error with the message and the current line.
    [[noreturn]] virtual void Fail(const QString& message) const = 0;
    void Check();
    // The next start element of the document; false at its end.
    bool NextElement();
    // The next child element of the current one; false at its end.
    bool NextChild(bool strict);
    // The text of the current element up to its end.
    QString Text(bool strict);
    // Passes over the current element and its content.
    void Skip();
    // Reads to the end of the document; Strict refuses a further element.
    void ReadToEnd(bool strict);
};

}  // namespace pelorn::forms_official
