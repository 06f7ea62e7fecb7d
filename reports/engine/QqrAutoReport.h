#pragma once

#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/engine/QqrModel.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pelorn::dataset {
class TDataSet;
class TField;
}  // namespace pelorn::dataset
namespace pelorn::reports {
struct TAutoTemplateSettings;
}

// The automatic report: a template generated from a dataset and a group of
// settings ([Vzhled] of a description file, or what a grid shows). It lays
// out a title band for the empty report, a page header with title,
// company, selection text, page number and date, a column header with one
// label per column sized from the field's display width, a detail band,
// group header and footer bands per grouping field, a summary band with
// sums and the record count, and a page footer. The names of bands and
// components are a contract other code finds them by.
namespace pelorn::reports::qr {

class TQrTextMeasurer;

// Every input of the generator; the defaults are those of a grid.
struct TAutoReportInputs {
    bool SummarySeparator = true;
    bool GroupSeparator = false;
    bool RecordCount = true;
    bool LevelMarks = false;
    bool GroupHeaders = false;
    bool ColumnHeader = true;
    bool PageNumber = true;
    bool PageHeader = true;
    bool DetailWordWrap = false;
    QStringList WidthRatios;  // "field=ratio"
    QStringList MaxWidths;    // "field=mm"
    QStringList MinWidths;    // "field=mm"
    TReportMargins Margins;
    // Margins in millimetres that replace those of Margins; a negative one
    // keeps it.
    double ExactLeft = -1, ExactTop = -1, ExactRight = -1, ExactBottom = -1;
    int MinFontSize = 5;
    TQrFont Font;  // Arial 8 unless given
    bool WrapColumns = false;
    bool SumsOnly = false;
    bool BreakFirstLevelGroups = false;
    int Orientation = 0;  // 0 portrait, landscape when the columns do not fit; 1 portrait; 2 landscape
    int DateFormat = 1;   // 0 none; 1 RepDatum; other Date+' '+Time
    QString EmptyCaption;
    QString Description;
    QString Title;
    QString Groups;  // ";"-separated field names
    QString Sums;
    QString Columns;
    bool DetachDataSet = false;
};

// The inputs of a description file's settings (16.104's table).
TAutoReportInputs InputsFromSettings(const TAutoTemplateSettings& settings, const TReportMargins& margins,
                                     const QString& title, const QString& description, bool detachDataSet);

// One column, sum or group field of the generator.
struct TARColumnInfo {
    dataset::TField* Field = nullptr;  // not owned
    double Top = 0, Left = 0, Width = 0;
    double MinWidth = -1, MaxWidth = -1;
    double WidthRatio = 1.0;
    bool Placed = false;
};

// What the generator decided, for the callers and the tests.
struct TAutoReportResult {
    TQrReport Report;
    double FontSize = 0;  // the font size the column fitting chose
    bool Landscape = false;
    int HeaderRows = 0;    // rows of column labels
    QStringList Unplaced;  // columns no row could hold (named in the page header)
};

// GenerateAutoReport: the template over the dataset's name; fields the
// lists name that the dataset lacks are dropped.
TAutoReportResult GenerateAutoReport(dataset::TDataSet& dataSet, const TAutoReportInputs& inputs,
                                     const TQrTextMeasurer& measurer);

// A described report's [Vzhled] settings.
TAutoReportResult GenerateAutoReportFromSettings(dataset::TDataSet& dataSet, const TAutoTemplateSettings& settings,
                                                 const TReportMargins& margins, const QString& title,
                                                 const QString& description, bool detachDataSet,
                                                 const TQrTextMeasurer& measurer);

using reports::TGridColumn;
// What a grid shows: its visible columns in order; numeric ones are summed.
// The page's margins replace the given ones where it sets them.
TAutoReportResult GenerateAutoReportFromGrid(dataset::TDataSet& dataSet, const std::vector<TGridColumn>& columns,
                                             const QString& title, const QString& description,
                                             const QString& emptyCaption, const TReportMargins& margins,
                                             const TQrTextMeasurer& measurer, const TGridReportPage& page = {});

// Gives every band and component a unique name: its own, or its kind's,
// followed by 2, 3, ... while the name is taken.
void RenameAllGeneratedComponents(TQrReport& report);

// The caption of the header line that names columns the page could not
// hold: "Nevytištěné sloupce: " and their captions.
QString UnplacedColumnsText(const QStringList& captions);

}  // namespace pelorn::reports::qr
