/*
 * Fits a prepared run's template to the report and hands the run's datasets to the layout.
 * LoadRunTemplate takes the template kept in the run state or reads the file, then
 * AfterReportLoaded writes the run's captions, bindings and margins into it and calls the run's
 * own hook last. The hooks given out by InstallTemplateHooks work on the template in the run state
 * and do nothing while there is none. All these changes belong before a TQrLayout is made, because
 * its constructor parses expressions and print conditions as they then stand.
 */
#include "reports/engine/QqrHooks.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QGDescriptions.h"
#include "foundation/FDBTable.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSet.h"
#include "reports/data/QRepFiles.h"
#include "reports/engine/QqrAutoReport.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrXml.h"

#include <QFile>

namespace pelorn::reports::qr {

namespace {

// Null when no company is current or the current object is of another class, so callers test it.
const data::TBoFirma* OpenCompany() { return dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()); }

}  // namespace

void SetLabelCaptionFromFieldInfo(const QString& tableName, TQrComponent& label)
{
    const data::TBoFirma* firma = OpenCompany();
    data::TFieldInfo info;
    if (data::FindFieldInfo(tableName, label.Name, firma ? firma->TypOrganizace() : QString(), info))
        label.Caption = info.DisplayLabel;
}

void SetReportLogoAndLabels(TReportRec& report)
{
    TQrReport* t = report.Run().Template.get();
    if (!t)
        return;
    const data::TBoFirma* firma = OpenCompany();
    // Stays empty without a company or a readable file; the assignment below then clears a picture
    // stored in the template, and the layout draws no image without data.
    QByteArray logo;
    if (firma) {
        QFile f(firma->LogoFileName());
        if (f.exists() && f.open(QIODevice::ReadOnly))
            logo = f.readAll();
    }
    for (const QString& name : {QStringLiteral("LogoFirmy"), QStringLiteral("LogoFirmy2")})
        if (TQrComponent* image = t->FindComponent(name, TQrComponentType::Image))
            image->Picture = logo;
    for (const TDataSetEntry& entry : report.Run().DataSets) {
        if (!entry.Table)
            continue;
        for (const QString& name : {QStringLiteral("Stredisko"), QStringLiteral("Vykon"), QStringLiteral("Zakazka")})
            if (TQrComponent* label = t->FindComponent(name, TQrComponentType::Label))
                SetLabelCaptionFromFieldInfo(entry.Table->TableName(), *label);
    }
}

void SetDocumentReportBands(TReportRec& report)
{
    SetReportLogoAndLabels(report);
    TQrReport* t = report.Run().Template.get();
    if (!t)
        return;
    const int type = report.GetTypeNumber();
    const bool posting = type == 2007 || type == 2105 || type == 2802 || type == 2902;
    const bool serials = type == 2803;
    const bool groupsTogether = type == 2008 || type == 2106;
    // Only the page break changes here; the layout still ignores NewPage before the first group,
    // so no empty page comes first.
    if (TQrBand* b = t->FindBand(QStringLiteral("ZahlaviSkupiny")))
        b->NewPage = !groupsTogether;
    // Enabled is written both ways, so what the template itself says for these bands is
    // overridden.
    for (const QString& name : {QStringLiteral("ZauctZahl"), QStringLiteral("ZauctDet")})
        if (TQrBand* b = t->FindBand(name))
            b->Enabled = posting;
    for (const QString& name : {QStringLiteral("UctUctPr"), QStringLiteral("UctUcetMD"), QStringLiteral("UctUcetD"),
                                QStringLiteral("UctCastka")})
        if (TQrComponent* e = t->FindComponent(name, TQrComponentType::Expression))
            e->Enabled = posting;
    for (const QString& name : {QStringLiteral("VyrobniCislaZahl"), QStringLiteral("VyrobniCislaDet")})
        if (TQrBand* b = t->FindBand(name))
            b->Enabled = serials;
}

void InstallTemplateHooks() { SetTemplateHooks({SetReportLogoAndLabels, SetDocumentReportBands}); }

void AfterReportLoaded(TReportRec& report, TQrReport& t)
{
    TReportRunState& run = report.Run();
    if (TQrComponent* c = t.FindComponent(QStringLiteral("PodminkaVyberu")))
        c->Caption = run.Description;
    for (const auto& [name, caption] : run.LabelCaptions)
        if (TQrComponent* c = t.FindComponent(name, TQrComponentType::Label))
            c->Caption = caption;
    // A data field of the name is preferred to an expression of the same name. An empty binding
    // switches the component off, so it prints nothing instead of an error mark.
    for (const auto& [name, bound] : run.FieldBindings) {
        if (TQrComponent* c = t.FindComponent(name, TQrComponentType::DataField)) {
            c->Field = bound;
            c->Enabled = !bound.isEmpty();
        } else if (TQrComponent* e = t.FindComponent(name, TQrComponentType::Expression)) {
            e->Expression = bound;
            e->Enabled = !bound.isEmpty();
        }
    }
    // Without a dataset name the layout finds no master and prints the detail band once.
    if (run.DetachDataSet)
        t.DataSet.clear();
    // When the placement does not apply, the template's own margins stay: the branch with the
    // run's margins is not tried.
    if (run.SmallerThanA4) {
        const TSmallerPlacementResult p = PlaceSmallerForm(t.Page.PageWidth(), t.Page.PageHeight(), run.SmallerWidth,
                                                           run.SmallerHeight, run.SmallerPlacement);
        if (p.Applied) {
            if (TQrBand* detail = t.FirstBand(TQrBandType::Detail))
                detail->Height = p.DetailHeight;
            t.Page.Top = p.Top;
            t.Page.Left = p.Left;
            t.Page.Bottom = p.Bottom;
            t.Page.Right = p.Right;
        }
    } else if (!run.MarginsFromTemplate && !report.IsProgramWide()) {
        t.Page.Left = run.Margins.Left;
        t.Page.Top = run.Margins.Top;
        t.Page.Right = run.Margins.Right;
        t.Page.Bottom = run.Margins.Bottom;
        // A grid's window may set margins of its own.
        const TGridReportPage& own = run.GridPage;
        // A negative side means not set and leaves the run's margin; 0 is a real margin and is
        // taken.
        for (auto [exact, side] : {std::pair{own.Left, &t.Page.Left}, std::pair{own.Top, &t.Page.Top},
                                   std::pair{own.Right, &t.Page.Right}, std::pair{own.Bottom, &t.Page.Bottom}})
            if (exact >= 0)
                *side = exact;
    }
    // Comes last so that the hook sees the finished template and its changes are not overwritten.
    if (run.AfterLoadHook)
        run.AfterLoadHook(report);
}

std::shared_ptr<TQrReport> LoadRunTemplate(TReportRec& report)
{
    TReportRunState& run = report.Run();
    // A template marked as given is read from its file again on each call; otherwise one already
    // in the run state is used as it is.
    if (!run.Template || run.TemplateGiven)
        run.Template = std::make_shared<TQrReport>(LoadTemplateFile(run.TemplateFile));
    AfterReportLoaded(report, *run.Template);
    return run.Template;
}

void AddRunDataSources(TReportRec& report, TQrDataSources& sources)
{
    TReportRunState& run = report.Run();
    // Order matters: a lookup returns the first entry of a name, so a prepared dataset hides a
    // later table named alike. The sources keep bare pointers, and the run must outlive them.
    for (const std::unique_ptr<dataset::TDataSet>& ds : run.PreparedDataSets)
        sources.Add(ds->Name(), ds.get());
    for (const TDataSetEntry& e : run.DataSets)
        sources.Add(e.Name, e.Table ? e.Table : FindTableByName(e.Name));
    if (run.MainDataSet)
        sources.Add(run.MainDataSet->Name(), run.MainDataSet);
    if (ledger::dmL)
        sources.Add(ledger::dmL->taFirma.Name(), &ledger::dmL->taFirma);
    // Asked only for names that none of the entries above matched.
    sources.Fallback = [](const QString& name) -> dataset::TDataSet* { return FindTableByName(name); };
}

void TQrAutoTemplateGenerator::Generate(TReportRec& report, dataset::TDataSet& dataSet,
                                        const TAutoTemplateSettings& settings, const TReportMargins& margins)
{
    TReportRunState& run = report.Run();
    TAutoReportResult r = GenerateAutoReportFromSettings(dataSet, settings, margins, report.GetTitle(), run.Description,
                                                         run.DetachDataSet, m_measurer);
    // Stored in the run state, where LoadRunTemplate picks it up instead of reading a file.
    run.Template = std::make_shared<TQrReport>(std::move(r.Report));
}

}  // namespace pelorn::reports::qr
