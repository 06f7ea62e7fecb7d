#include "FuzzMeasurer.h"
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "forms-official/data/QTskpDb.h"
#include "forms-official/data/QTskpDef.h"
#include "forms-official/data/QXmlTskp.h"
#include "forms-official/print/QTskpPdf.h"
#include "framework/QRtfText.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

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
    // The further rows of the row rules: a value of row 7 of each template
    // makes its rows, each name once.
    QList<TTskpValue> further;
    static const QRegularExpression number(u"\\{[A-Za-z]+\\}"_s);
    for (const TTskpRowRule& rule : def.MoreRows)
        for (const TTskpRowItem& item : rule.Items)
            if (!item.Rows)
                further.append({QString(item.Field.Name).replace(number, u"7"_s), u"x"_s});
    const TTskpDefinition rows = TskpDefinitionWithFallback(&def, def.DefID, further);
    QSet<QString> names;
    for (const TTskpFieldDef& f : rows.Fields) {
        if (names.contains(f.Name))
            __builtin_trap();
        names.insert(f.Name);
    }
    return 0;
}

int FuzzRtfText(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = shell::RtfToPlainText(bytes);
    // Older texts of the forms come from the database as text: a document
    // of plain ASCII (as RTF writers write it) read as text gives the same.
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii && shell::RtfToPlainText(QString::fromLatin1(bytes)) != text)
        __builtin_trap();
    return 0;
}

int FuzzTskpBlankPdf(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    using namespace forms_official;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TTskpBlankPdf pdf;
    QString error;
    if (!pdf.LoadData(bytes, u"fuzz.pdf"_s, error))
        return 0;  // refused with its message
    // Every field the blank has is filled with a value, the pages drawn
    // small, the filled copy written.
    TTskpDefinition def;
    def.DefID = u"fuzz"_s;
    for (const TTskpBlankPdf::TField& f : pdf.Fields()) {
        if (f.Page < 1 || f.Page > pdf.PageCount())
            __builtin_trap();
        def.Print.PdfFields.push_back({f.Name, f.Name, 0, 0, 0});
    }
    std::vector<TTskpBlankPage> pages;
    if (pdf.PrintPages(def, 4, pages, error) && int(pages.size()) != pdf.PageCount())
        __builtin_trap();
    TTskpPrintInput input;
    input.FieldText = [](const QString&) { return u"Žluťoučký kůň"_s; };
    input.FieldValue = [](const QString&) { return u"TRUE"_s; };
    static QTemporaryDir dir;
    static const TFixedMeasurer measurer;
    // Drawing the pages as vectors takes the fonts of Qt Gui, which the
    // fuzzing process does not start; filling the form's fields does not.
    if (!pdf.DrawsFilledCopy(def) || qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        pdf.WriteFilled(def, input, measurer, dir.filePath(u"vyplneno.pdf"_s), error);
    return 0;
}

}  // namespace pelorn::fuzz
