#pragma once

#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepTypes.h"

#include <QString>

namespace pelorn::dataset {
class TDataSet;
}

// The pieces the routines of the accounting documents' reports share.
namespace pelorn::reports::documents {

// "Alias."Field"".
QString Col(const char* alias, const QString& field);

// The series selected in the window WindowName (SeriesField = the series,
// and the line "Dokladová řada <series> " added to the run's description)
// and the record selection (ApplyReportSelection with Query), series first.
db::SqlBuilder WindowSeriesAndSelection(TrppInfo& info, dataset::TDataSet* query, const QString& windowName,
                                        const QString& seriesField);

}  // namespace pelorn::reports::documents
