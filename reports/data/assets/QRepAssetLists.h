#pragma once

#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepTypes.h"

#include <QString>

// The list reports of the fixed assets: long-term assets (5000-5023), their
// tax and accounting depreciation rows (5051-5066), small assets
// (5100-5146), leased assets with their instalments and tax costs
// (5200-5221). Each lists every stored column of its base table (and of
// the table joined to it, a repeated name with "_1" appended), narrowed by
// the record selection and its own condition, in its order.
namespace pelorn::reports::assets {

// The tables a list reads.
enum class TAssetBase {
    Assets,          // JMAJETEK
    TaxDepr,         // JDANODPISY with its asset
    AccDepr,         // JUCODPISY with its asset
    SmallAssets,     // JDROBMAJ
    Leasing,         // JLEASING
    LeasingInstal,   // JSPLKAL with its leasing
    LeasingTaxCost,  // JDANNAKL with its leasing
};

// The list step of the asset reports: the rows of Base narrowed by the
// record selection and Filter (each in parentheses, joined by "and"), in
// Order (quoted fields joined by ", "; empty: none), handed to the report
// even when the engine refuses them. True when the query opened.
bool OpenAssetReportQuery(TrppInfo& info, TAssetBase base, const db::SqlBuilder& filter, const QString& order);

// The inventory number's column of the work tables, as the asset table
// defines it.
db::FieldDef AssetNumberColumn();

// Registers the list reports and the data checks with the report types.
void RegisterAssetReportTypes();

}  // namespace pelorn::reports::assets
