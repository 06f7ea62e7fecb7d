/*
 * Assembles a small PDF in memory without a PDF library. The bodies of the objects are listed
 * first, then appended one after another while their byte offsets are noted. The cross-reference
 * table and the trailer are built from those offsets, so a body can change its length without any
 * number being corrected by hand.
 */
#include "TskpPdfSupport.h"

#include <QList>

namespace pelorn::forms_official::test {

QByteArray BlankPdfWithFields(bool formResources)
{
    // /Length is counted from the data, so it stays right when a caption changes; empty data gives
    // a valid stream of length 0.
    const auto stream = [](const QByteArray& dict, const QByteArray& data) {
        return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    // An object's number is its index here plus one, and references such as "7 0 R" rely on it: a
    // new object belongs at the end.
    const QList<QByteArray> objects = {
        // 1 catalogue with the form
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] /DA (/Helv 0 Tf 0 g) " +
            QByteArray(formResources ? "/DR << /Font << /Helv 7 0 R >> >> " : "") + ">> >>",
        // 2 pages
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        // 3, 4 the pages
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 8 0 R "
        "/Resources << /Font << /F1 7 0 R >> >> /Annots [5 0 R 6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 9 0 R "
        "/Resources << /Font << /F1 7 0 R >> >> >>",
        // 5 the text field, 6 the check box
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (jmeno) /V () /Rect [100 700 300 720] /P 3 0 R "
        "/F 4 /DA (/Helv 10 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (platce) /V /Off /AS /Off /Rect [100 650 115 665] "
        "/P 3 0 R /F 4 /MK << /CA (8) >> /DA (/ZaDb 10 Tf 0 g) /AP << /N << /Yes 10 0 R /Off 11 0 R >> >> >>",
        // 7 the font
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        // 8, 9 the captions
        stream("", "BT /F1 12 Tf 100 760 Td (Predloha strana 1) Tj ET 0 0 0 RG 100 700 200 20 re S"),
        stream("", "BT /F1 12 Tf 100 760 Td (Predloha strana 2) Tj ET"),
        // 10, 11 the check box's appearances
        stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", "0 g 2 2 11 11 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", ""),
    };
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Noted before the append, so it points at the object's "n 0 obj" line; the first one is
        // 15, just after the header.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes long: 15 becomes "0000000015 00000 n " and the line
    // feed.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace pelorn::forms_official::test
