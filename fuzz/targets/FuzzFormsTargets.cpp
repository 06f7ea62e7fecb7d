#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "forms-official/data/QTskpDb.h"
#include "forms-official/data/QTskpDef.h"
#include "forms-official/data/QTskpRtf.h"
#include "forms-official/data/QXmlTskp.h"

#include <QByteArray>

namespace pelorn::fuzz {

using namespace Qt::Literals::StringLiterals;

int FuzzTskpXml(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    using namespace forms_official;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TXmlTskpHeader header;
    std::vector<TTskpBody> bodies;
    QString error;
    if (!ReadTskpXml(bytes, header, bodies, error))
        return 0;  // refused with its message
    // What was read is written again, and that reads back to as many forms.
    std::vector<const TTskpBody*> list;
    for (const TTskpBody& b : bodies)
        list.push_back(&b);
    QByteArray written;
    if (!WriteTskpXml(header, list, written, error))
        return 0;  // a text outside windows-1250
    TXmlTskpHeader again;
    std::vector<TTskpBody> reread;
    if (!ReadTskpXml(written, again, reread, error) || reread.size() != bodies.size())
        __builtin_trap();
    return 0;
}

int FuzzTskpDefinition(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    using namespace forms_official;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TTskpDefinition def;
    QString error;
    if (!ParseTskpDefinition(bytes, u"fuzz.fdr"_s, def, error))
        return 0;  // refused with its message
    if (def.Pages.empty())
        __builtin_trap();
    // The rules run over the empty form and over one holding a value in
    // every field, and the form is shown with a value it does not name.
    TTskpValues values;
    CalculateTskpFields(def, values);
    for (const TTskpFieldDef& f : def.Fields)
        values.insert(f.Name, u"12,5"_s);
    CalculateTskpFields(def, values);
    TTskpResult result;
    FillTskpResult(def, values, result);
    const TTskpDefinition shown = TskpDefinitionWithFallback(&def, def.DefID, {{u"__neznamy"_s, u"1"_s}});
    if (shown.Pages.size() != def.Pages.size() + (def.Field(u"__neznamy"_s) ? 0 : 1))
        __builtin_trap();
    return 0;
}

int FuzzTskpRtf(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    using namespace forms_official;
    // Older texts come from the database as text: read the bytes as
    // windows-1250 would give them, and also as UTF-8.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& rtf : {QString::fromLatin1(bytes), QString::fromUtf8(bytes)}) {
        const QString text = TskpRtfToPlainText(rtf);
        if (text.endsWith(u'\n'))
            __builtin_trap();  // the closing line ends are dropped
        // Plain text without control characters reads as itself.
        if (!rtf.contains(u'\\') && !rtf.contains(u'{') && !rtf.contains(u'}') && !rtf.contains(u'\r') &&
            !rtf.contains(u'\n') && !rtf.endsWith(u'\n') && text != rtf)
            __builtin_trap();
    }
    return 0;
}

}  // namespace pelorn::fuzz
