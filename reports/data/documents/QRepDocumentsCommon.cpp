#include "reports/data/documents/QRepDocumentsCommon.h"

#include "reports/data/QRepHelpers.h"

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;

QString Col(const char* alias, const QString& field)
{
    return QLatin1String(alias) + u"."_s + db::quoteIdentifier(field);
}

db::SqlBuilder WindowSeriesAndSelection(TrppInfo& info, dataset::TDataSet* query, const QString& windowName,
                                        const QString& seriesField)
{
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(windowName), series, info.Description, seriesField,
                            u"Dokladová řada %s "_s);
    return db::SqlBuilder::combine(series, u"and"_s, selection);
}

}  // namespace pelorn::reports::documents
