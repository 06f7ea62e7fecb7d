#pragma once

#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrModel.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
}

// The band walk: a template over its datasets laid out into pages. The
// layout decides everything (page breaks, stretched heights, where each
// line of text starts) in millimetres on the metrics a text measurer
// gives; the painters only draw the page model, so PDF, preview and
// printer show the same pages.
namespace pelorn::reports::qr {

// Text metrics in millimetres. The render library measures with the real
// fonts; the layout never touches a display.
class TQrTextMeasurer {
public:
    virtual ~TQrTextMeasurer() = default;
    virtual double TextWidth(const TQrFont& font, const QString& text) const = 0;
    virtual double LineHeight(const TQrFont& font) const = 0;
    virtual double Ascent(const TQrFont& font) const = 0;
};

// The text broken into lines no wider than width: at blanks, a word wider
// than the width at characters; line breaks in the text are kept.
QStringList WrapText(const TQrTextMeasurer& measurer, const TQrFont& font, const QString& text, double width);

// One thing drawn on a page, in mm from the page's top left corner. A
// text item is one line: X is where its text starts (alignment already
// applied), Baseline where it stands.
struct TQrPageItem {
    enum class Kind { Text, Line, Rectangle, Image } Type = Kind::Text;
    double X = 0, Y = 0, Width = 0, Height = 0;  // a line runs from (X, Y) to (X + Width, Y + Height)
    double Baseline = 0;
    QString Text;
    TQrFont Font;
    double PenWidth = 0.2;
    QByteArray Picture;
    QString Source;  // the component's name
};

struct TQrPage {
    double Width = 210, Height = 297;
    std::vector<TQrPageItem> Items;
    // The text of the page in reading order (top to bottom, left to right),
    // lines joined by "\n": what tests and the page-ready listener read.
    QString PlainText() const;
};

// The datasets a layout reads, by name (case-insensitive). The run's
// datasets are added; Fallback finds the rest (tables by component name).
class TQrDataSources {
public:
    void Add(const QString& name, dataset::TDataSet* dataSet);  // not owned
    dataset::TDataSet* Find(const QString& name) const;
    std::function<dataset::TDataSet*(const QString& name)> Fallback;
    // The datasets added, in order (what a template may name).
    const std::vector<std::pair<QString, dataset::TDataSet*>>& Entries() const { return m_sets; }

private:
    std::vector<std::pair<QString, dataset::TDataSet*>> m_sets;
};

// The layout of one report. Pages are made incrementally: each Step lays
// out until one more page is finished (or the report ends), so a caller
// on the event loop shows page 1 while the rest follows. Cancel is
// honoured at the next step.
class TQrLayout {
public:
    TQrLayout(TQrReport& report, const TQrTextMeasurer& measurer, TQrDataSources& sources);
    ~TQrLayout();
    TQrLayout(const TQrLayout&) = delete;
    TQrLayout& operator=(const TQrLayout&) = delete;

    // A run marked incomplete prints this text on every page.
    void SetIncompleteText(const QString& text) { m_incomplete = text; }
    // The number of the first page (a part of a composite report goes on
    // from the part before) and whether PAGECOUNT is put in at the end
    // (a composite report puts in its own total).
    void SetFirstPageNumber(int number) { m_firstPageNumber = number; }
    void SetFillPageCount(bool fill) { m_fillPageCount = fill; }
    // Called with the index of each page when it is finished.
    std::function<void(int page)> OnPageReady;

    // True while more is to come.
    bool Step();
    void RunToEnd();
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    bool Finished() const { return m_phase == Phase::Done; }

    const std::vector<TQrPage>& Pages() const { return m_pages; }
    std::vector<TQrPage> TakePages() { return std::move(m_pages); }
    // The unknown function names met, each once, in order.
    const QStringList& UnknownFunctions() const { return m_unknown; }
    // The messages of calls a function refused (READINI of another file),
    // each once, in order.
    const QStringList& RefusedCalls() const { return m_refused; }

private:
    enum class Phase { Start, Records, End, Done };
    struct Content;
    class Context;
    // The group headers of the master's rows or of one sub-detail's rows,
    // outermost first, with the values of the row before.
    struct Groups {
        std::vector<const TQrBand*> Headers;
        std::vector<TQrExpression> Expressions;
        QStringList Values;
    };

    void Advance();
    void StartPage();
    void FinishPage();
    bool ConditionHolds(const TQrBand& band);
    Content Build(const TQrBand& band);
    void Place(const TQrBand& band, bool withChildren = true);
    void PlaceContent(Content content);
    // A detail band of a report in columns: beside the previous one on its
    // row, or at the left of a new row.
    void PlaceInColumn(Content content);
    // Puts a band's item on the page at the current position.
    void Put(TQrPageItem item);
    void PrintRecord();
    void PrintSubDetails();
    void CheckGroups(Groups& groups, dataset::TDataSet* ds, bool first);
    void PrintGroupFooters(const Groups& groups, int fromLevel);
    void ResetAfterPrint(const TQrBand& band);
    TQrExpression& ExpressionOf(const TQrComponent& component);
    dataset::TDataSet* Master() const;
    double BodyBottom() const;

    TQrReport& m_report;
    const TQrTextMeasurer& m_measurer;
    TQrDataSources& m_sources;
    std::unique_ptr<Context> m_context;
    std::map<const TQrComponent*, TQrExpression> m_expressions;
    std::map<const TQrBand*, TQrExpression> m_conditions;
    Groups m_groups;
    // A group header whose parent is a sub-detail groups that sub-detail's
    // rows; the aggregates of its header and footer count those rows.
    std::map<const TQrBand*, Groups> m_subDetailGroups;
    std::set<const TQrComponent*> m_subDetailComponents;
    bool m_firstRecord = true;
    bool m_anyRecord = false;
    Phase m_phase = Phase::Start;
    bool m_cancelled = false;
    QString m_incomplete;
    std::vector<TQrPage> m_pages;
    std::unique_ptr<TQrPage> m_page;
    double m_y = 0;
    double m_bodyTop = 0;  // where the page's body began, below its headers
    int m_column = 0;      // the column the next detail band takes
    double m_rowTop = 0, m_rowBottom = 0;
    bool m_inPageStart = false;
    std::set<const TQrComponent*> m_pageFooterComponents;
    QStringList m_unknown;
    QStringList m_refused;
    int m_firstPageNumber = 1;
    bool m_fillPageCount = true;
};

// Puts the page count in place of PAGECOUNT on every page.
void FillPageCount(std::vector<TQrPage>& pages);

// One part of a composite report: a template over its datasets.
struct TQrCompositePart {
    TQrReport* Report = nullptr;        // not owned
    TQrDataSources* Sources = nullptr;  // not owned
};
// Several reports joined into one page stream: page numbers go on from
// part to part and PAGECOUNT counts every page. PartPageCounts, when given,
// receives the number of pages of each part (an export writes a file per
// part).
std::vector<TQrPage> LayoutComposite(const std::vector<TQrCompositePart>& parts, const TQrTextMeasurer& measurer,
                                     std::vector<int>* partPageCounts = nullptr);

// Lays out the whole report at once.
std::vector<TQrPage> LayoutReport(TQrReport& report, const TQrTextMeasurer& measurer, TQrDataSources& sources,
                                  const QString& incompleteText = {});

}  // namespace pelorn::reports::qr
