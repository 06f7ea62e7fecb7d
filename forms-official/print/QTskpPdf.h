#pragma once

#include "forms-official/data/QTskpDef.h"
#include "forms-official/data/QTskpPrint.h"
#include "reports/engine/QqrLayout.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace Poppler {
class Document;
}

// The official blank PDF of a form, which the user puts into the folder
// "PredlohyPDF" of the tax adviser's reports folder: read through Poppler,
// its pages drawn under the form's values (printing and preview) and its
// form fields filled with them (the filled copy, the work file).
namespace pelorn::forms_official {

// The largest blank read.
inline constexpr qint64 kTskpBlankPdfLimit = 64 * 1024 * 1024;

// TaxOfficeReportsDir()/PredlohyPDF.
QString TskpBlankPdfFolder();
// The blank a definition names in that folder; empty when the name is not
// a plain file name (a folder part, "..", a control character).
QString TskpBlankPdfPath(const QString& name);

// A value placed at a position (PdfField without a name) gets a box from
// its point to the page's right edge less this margin, this high.
inline constexpr double kTskpPdfPointMargin = 5;
inline constexpr double kTskpPdfPointHeight = 5;

class TTskpBlankPdf {
public:
    TTskpBlankPdf();
    ~TTskpBlankPdf();
    TTskpBlankPdf(const TTskpBlankPdf&) = delete;
    TTskpBlankPdf& operator=(const TTskpBlankPdf&) = delete;

    // Reads the blank FileName. A missing file gives "Předloha PDF %1
    // nebyla nalezena."; a larger one than the limit, an encrypted one or
    // one Poppler cannot read (no pages) "Předlohu PDF %1 nelze přečíst,
    // soubor je poškozený." False then, nothing read.
    bool Load(const QString& fileName, QString& errorText);
    // The same from the file's bytes; Name stands in the messages.
    bool LoadData(const QByteArray& bytes, const QString& name, QString& errorText);
    bool Loaded() const { return bool(m_doc); }
    int PageCount() const;

    // A form field of the blank: its full name, page (from 1), place (mm
    // from the page's top left corner) and value ("TRUE"/"FALSE" for a
    // check box).
    struct TField {
        QString Name;
        int Page = 0;
        QRectF Rect;
        bool Check = false;
        bool Text = false;
        QString Value;
    };
    std::vector<TField> Fields() const;

    // The pages for printing: each page drawn as a picture at Dpi (none
    // when Dpi is 0) with the boxes of the definition's PDF fields: a named
    // one in the rectangle of the blank's field, a positioned one from its
    // point (mm from the page's top left corner). A field name the blank
    // does not have, or a position on a page it does not have, is refused
    // with a Czech message naming it; false then.
    bool PrintPages(const TTskpDefinition& definition, double dpi, std::vector<TTskpBlankPage>& pages,
                    QString& errorText) const;

    // The filled copy WorkFile. When the definition places every value
    // into a named field and the blank's form has its resources (fonts),
    // the blank's fields get the values (a text field
    // the item's printed text, a check box ticked by the value) and the
    // blank is saved with the changes; otherwise every page is drawn as
    // vectors with the values drawn over it (as they print). An existing
    // WorkFile is replaced only by a complete one. "PrnEmpty" (Input's
    // Empty) leaves the fields empty. False with the reason.
    // Whether WriteFilled draws the pages (true) or fills the fields.
    bool DrawsFilledCopy(const TTskpDefinition& definition) const;
    bool WriteFilled(const TTskpDefinition& definition, const TTskpPrintInput& input,
                     const reports::qr::TQrTextMeasurer& measurer, const QString& workFile, QString& errorText);

private:
    QString Damaged() const;

    std::unique_ptr<Poppler::Document> m_doc;
    QString m_name;
    bool m_formResources = false;
};

}  // namespace pelorn::forms_official
