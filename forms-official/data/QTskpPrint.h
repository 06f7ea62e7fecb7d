#pragma once

#include "forms-official/data/QTskpDef.h"
#include "reports/engine/QqrLayout.h"

#include <QString>

#include <functional>
#include <vector>

// The printed pages of an official form as page models of the report
// engine (millimetres from the sheet's top left corner), so that the
// preview, the printers and PDF draw them with the report painter. A form
// whose definition has an authored layout prints each value into its box;
// every other form prints as a clean listing of its values.
namespace pelorn::forms_official {

// What the main window's options say about printed items, and the form's
// filing kind (2 regular, 3 corrective, 4 supplementary, 0 none).
struct TTskpItemOptions {
    int FilingKind = 0;
    bool ItemTexts = false;     // "TI": items marked "&" print their text
    bool DashForEmpty = false;  // "NP": an empty item prints "-"
};

// The printed text of one item of a printed page. Item is a field name, or
// one of the markers: "$RADNE", "$OPRAVNE" and "$DODATECNE" print nothing
// on the filing kind they name and "======" (struck out) on the others; an
// item "&Name" prints as the item "Name" with "TI" and a single blank
// without it; "$Word" prints the word itself; anything else prints Text
// (the field's printed text). An empty result of the last three becomes
// "-" with "NP".
QString PrintFieldValue(const QString& item, const QString& text, const TTskpItemOptions& options);

// One page of an official blank PDF as the printed sheet's background:
// its size (mm), the page drawn as a picture (PNG bytes) and the boxes
// (mm from the page's top left corner) of the form's values on it, a
// box's Field the form's value name (an item of PrintFieldValue). Check
// marks (Check) print "X" when the value is ticked.
struct TTskpBlankBox {
    QString Field;
    double X = 0, Y = 0, Width = 0, Height = 0;
    bool Check = false;
};
struct TTskpBlankPage {
    double Width = 210, Height = 297;
    QByteArray Picture;
    std::vector<TTskpBlankBox> Boxes;
};

// What is printed of one form.
struct TTskpPrintInput {
    QString Title;  // the definition's title, or the form's id
    QString Company;
    QString Period;
    QString FilingKindText;
    // "PrnEmpty": the form printed without its values.
    bool Empty = false;
    TTskpItemOptions Items;
    // The printed text of a field by name (the form window's
    // FieldPrintText); null prints nothing.
    std::function<QString(const QString& name)> FieldText;
    // The pages of the official blank PDF the definition names, once read
    // (see forms-official/print): the form prints over them.
    std::vector<TTskpBlankPage> Blank;
    // The raw value of a field (flags "TRUE"/"1" ticked), for check marks.
    std::function<QString(const QString& name)> FieldValue;
};

// The printed sheets of one form, made at once from its definition (the
// definition the form is shown with, "Ostatní údaje" included).
//
// Over an official blank PDF (Input's Blank given) each blank page is one
// sheet of its size: the page's picture, then each value in its box as
// with a layout, a check mark "X" centred in its box when ticked.
//
// With an authored layout (the print part's pages) each layout page is one
// sheet and each box gets its item's printed text, left-aligned and
// vertically centred inside the box, the font made smaller until the text
// fits the box.
//
// Otherwise the clean printout: per page of the definition the form's
// title, the company, the period and the filing kind, then the page's
// sections with their labels and values (calculated values marked "*",
// long texts wrapped). A page longer than a sheet continues on further
// sheets under the title. Every sheet ends with "Strana n z m", counting
// the sheets of the whole form.
class TTskpPagePrinter {
public:
    TTskpPagePrinter(const TTskpDefinition& definition, const TTskpPrintInput& input,
                     const reports::qr::TQrTextMeasurer& measurer);

    bool HasLayout() const { return m_layout; }
    bool OverBlank() const { return m_blank; }
    // The printed pages (sheets) of the form.
    int PageCount() const { return int(m_sheets.size()); }
    // Adds the sheet Page (from 1); false, adding nothing, past the last.
    bool PrintPage(int page, std::vector<reports::qr::TQrPage>& out) const;
    // Every sheet in order, for the preview.
    void AddReports(std::vector<reports::qr::TQrPage>& out) const;
    const std::vector<reports::qr::TQrPage>& Sheets() const { return m_sheets; }

private:
    void BuildLayout(const TTskpDefinition& definition, const TTskpPrintInput& input,
                     const reports::qr::TQrTextMeasurer& measurer);
    void BuildBlank(const TTskpPrintInput& input, const reports::qr::TQrTextMeasurer& measurer);
    void BuildListing(const TTskpDefinition& definition, const TTskpPrintInput& input,
                      const reports::qr::TQrTextMeasurer& measurer);

    bool m_layout = false;
    bool m_blank = false;
    std::vector<reports::qr::TQrPage> m_sheets;
};

}  // namespace pelorn::forms_official
