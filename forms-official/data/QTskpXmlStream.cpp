/*
 * Walks an XML document element by element for a derived reader. Each step reads one token and
 * passes it to Check, which leaves through Fail on anything refused. A caller has to consume each
 * child with Text, Skip or its own NextChild loop before asking for the next one; otherwise the
 * child's end would pass for the parent's.
 */
#include "forms-official/data/QTskpXmlStream.h"

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

void TTskpXmlStream::Check()
{
    if (m_xml.tokenType() == QXmlStreamReader::DTD)
        Fail(u"deklarace typu dokumentu není dovolena"_s);
    if (m_xml.tokenType() == QXmlStreamReader::EntityReference)
        Fail(u"odkaz na entitu %1 není dovolen"_s.arg(m_xml.name()));
    if (m_xml.hasError())
        Fail(u"chybný zápis XML (%1)"_s.arg(m_xml.errorString()));
}

bool TTskpXmlStream::NextElement()
{
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        Check();
        if (m_xml.isStartElement())
            return true;
    }
    // Reached without a step when the reader already stood at its end, so that a pending error is
    // still reported.
    Check();
    return false;
}

bool TTskpXmlStream::NextChild(bool strict)
{
    for (;;) {
        m_xml.readNext();
        Check();
        if (m_xml.isStartElement())
            return true;
        if (m_xml.isEndElement())
            return false;
        if (strict && m_xml.isCharacters() && !m_xml.isWhitespace())
            Fail(u"neočekávaný text „%1“"_s.arg(m_xml.text().trimmed().left(40)));
        if (m_xml.atEnd())
            Fail(u"neukončený prvek"_s);
    }
}

QString TTskpXmlStream::Text(bool strict)
{
    QString text;
    for (;;) {
        m_xml.readNext();
        Check();
        if (m_xml.isCharacters())
            text += m_xml.text();
        else if (m_xml.isStartElement()) {
            if (strict)
                Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
            // A lenient read drops the inner element with its content: "a", an element holding
            // "x", then "c" give "ac".
            Skip();
        } else if (m_xml.isEndElement())
            return text;
        else if (m_xml.atEnd())
            Fail(u"neukončený prvek"_s);
    }
}

void TTskpXmlStream::Skip()
{
    // Each level ends on its own end element, so the reader stands on the end of the skipped
    // element afterwards.
    while (NextChild(false))
        Skip();
}

void TTskpXmlStream::ReadToEnd(bool strict)
{
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        Check();
        if (strict && m_xml.isStartElement())
            Fail(u"za dokumentem následuje další prvek"_s);
    }
}

}  // namespace pelorn::forms_official
