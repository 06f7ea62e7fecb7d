#pragma once

#include "reports/data/QRepRun.h"
#include "reports/engine/QqrModel.h"

#include <QString>

#include <memory>

namespace pelorn::reports {
class TReportRec;
}

// What the engine does with a report's preparation run: it takes the
// template (generated in memory or read from the template file), adapts it
// after loading (the selection text, a detached dataset, the smaller-than-
// A4 placement or the printer's margins, then the run's own hook), and
// offers the run's datasets to the layout. The two hooks that routines
// attach to a run adapt loaded templates of document reports.
namespace pelorn::reports::qr {

class TQrDataSources;
class TQrTextMeasurer;

// The label's caption from the field descriptions (GZFIELDS) of the table
// and the label's name: the row for every kind of bookkeeping first, then
// the open company's kind. Nothing changes when no row is found.
void SetLabelCaptionFromFieldInfo(const QString& tableName, TQrComponent& label);

// After-load hook: the pictures "LogoFirmy" and "LogoFirmy2" from the
// company's logo file (cleared without one); the labels "Stredisko",
// "Vykon" and "Zakazka" captioned from the descriptions of the run's
// tables, a later table overriding an earlier one.
void SetReportLogoAndLabels(TReportRec& report);
// After-load hook of document reports: SetReportLogoAndLabels, then the
// optional sections by the report's type: "ZahlaviSkupiny" starts a new
// page unless the type is 2008 or 2106; "ZauctZahl", "ZauctDet" and the
// expressions "UctUctPr", "UctUcetMD", "UctUcetD", "UctCastka" print for
// the types 2007, 2105, 2802 and 2902; "VyrobniCislaZahl" and
// "VyrobniCislaDet" for 2803. Missing names are skipped.
void SetDocumentReportBands(TReportRec& report);

// Gives the report data's routines the two hooks above (TemplateHooks).
void InstallTemplateHooks();

// The run's after-load step over the template it uses.
void AfterReportLoaded(TReportRec& report, TQrReport& report_template);

// The template of a prepared run: the generated one, or the template file
// read (a refusal raises the reader's message). AfterReportLoaded has run
// over it, and the run state keeps it.
std::shared_ptr<TQrReport> LoadRunTemplate(TReportRec& report);

// The datasets of a run: the names offered to the template (the tables
// found by name, the prepared datasets), the main dataset, the company
// table; tables of other names are found by component name.
void AddRunDataSources(TReportRec& report, TQrDataSources& sources);

// The generator the preparation run calls for reports without a template;
// it keeps the generated template in the run state.
class TQrAutoTemplateGenerator : public TAutoTemplateGenerator {
public:
    explicit TQrAutoTemplateGenerator(const TQrTextMeasurer& measurer) : m_measurer(measurer) {}
    void Generate(TReportRec& report, dataset::TDataSet& dataSet, const TAutoTemplateSettings& settings,
                  const TReportMargins& margins) override;

private:
    const TQrTextMeasurer& m_measurer;  // not owned
};

}  // namespace pelorn::reports::qr
