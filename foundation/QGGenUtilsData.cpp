/*
 * These services look at or change a dataset's filter and position and put them back afterwards.
 * RecExists chooses its way by the dataset's state and type: a plain Locate, the LocateEx pair, or
 * a second table object. ApplyFilterSafely tries a new filter and returns to the old one when it
 * is refused. TFilterInfo holds one dataset's filter state between SaveFrom and RestoreTo, and
 * TDataSources pairs such states with data sources by index.
 */
#include "foundation/QGGenUtilsData.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"
#include "platform/db/EngineError.h"

namespace pelorn {

using dataset::TDataSet;
using dataset::TDataSetState;

bool RecExists(TDataSet* dataSet, const QString& keyFields, const QVariant& keyValues, dataset::TLocateOptions options,
               bool keepPosition)
{
    if (!dataSet->Active()) {
        throw ELocateEx(QStringLiteral("Nelze provést RecExists nad zavřenou tabulkou (%1).").arg(dataSet->Name()));
    }
    auto* table = dynamic_cast<dataset::TTable*>(dataSet);
    if (dataSet->State() == TDataSetState::dsBrowse) {
        if (!table) {
            // Without a master link there is nothing to suspend but the filter.
            dataSet->DisableControls();
            // The bookmark is taken before the filter is switched off, while the dataset is still
            // on the caller's record. An empty bookmark means that no return is wanted.
            const dataset::TBookmark bm = keepPosition ? dataSet->GetBookmark() : dataset::TBookmark();
            const bool filtered = dataSet->Filtered();
            // The destructor does the restoring, so it runs both after Locate has given its result
            // and when Locate throws. It must not let an exception out, and EnableControls stands
            // outside the try so that it balances DisableControls even if restoring fails. The
            // filter comes back before the bookmark is tested, so the test applies to the dataset
            // as the caller had it.
            struct TRestore {
                TDataSet* ds;
                bool filtered;
                const dataset::TBookmark& bm;
                ~TRestore()
                {
                    try {
                        if (filtered)
                            ds->SetFiltered(true);
                        if (!bm.isEmpty() && ds->BookmarkValid(bm))
                            ds->GotoBookmark(bm);
                    } catch (const std::exception&) {
                        // Restored as far as the dataset lets it be.
                    }
                    ds->EnableControls();
                }
            } restore{dataSet, filtered, bm};
            if (filtered)
                dataSet->SetFiltered(false);
            return dataSet->Locate(keyFields, keyValues, options);
        }
        TLocateExParams params;
        params.IgnoreMaster = true;
        params.IgnoreFilter = true;
        params.DisableControls = true;
        params.KeepPosition = keepPosition;
        bool found = false;
        try {
            found = LocateExStart(*table, keyFields, keyValues, options, params);
        } catch (...) {
            try {
                LocateExEnd(*table, params);
            } catch (const std::exception&) {
                // The search's own error is the one reported.
            }
            throw;
        }
        // This call stays outside the try above: inside it, an error raised here would lead to a
        // second LocateExEnd.
        LocateExEnd(*table, params);
        return found;
    }
    if (!table) {
        throw ELocateEx(
            QStringLiteral("Nelze provést RecExists nad rozeditovanou datovou sadou (%1).").arg(dataSet->Name()));
    }
    // The caller's dataset is not moved on this path, so keepPosition has no bearing on it. The
    // second object gets only the database and table name, hence neither filter nor master link.
    dataset::TTable second(table->Database());
    second.SetName(table->Name());
    second.SetTableName(table->TableName());
    second.Open();
    return second.Locate(keyFields, keyValues, options);
}

bool ApplyFilterSafely(TDataSet* dataSet, const QString& expression, dataset::TFilterOptions options)
{
    // All three values are read before the first setter runs, because any of the setters may
    // throw.
    const QString oldFilter = dataSet->Filter();
    const dataset::TFilterOptions oldOptions = dataSet->FilterOptions();
    const bool oldFiltered = dataSet->Filtered();
    const auto restore = [&] {
        try {
            // The text first: the refused one cannot be parsed again.
            dataSet->SetFilter(oldFilter);
            dataSet->SetFilterOptions(oldOptions);
            dataSet->SetFiltered(oldFiltered);
        } catch (const std::exception&) {
            // The former filter was valid; if it no longer applies the
            // dataset stays unfiltered rather than half-filtered.
        }
    };
    try {
        dataSet->SetFilter(expression);
        dataSet->SetFilterOptions(options);
        dataSet->SetFiltered(true);
        return true;
    } catch (const dataset::EDatabaseError&) {
        // The old filter is back before the box opens, so the dataset is not left with the refused
        // one while the user reads the message.
        restore();
        MsgBoxError(QString(),
                    QStringLiteral("Byla zadána neplatná hodnota v podmínce pro výběr.\nOperaci nelze provést."));
        return false;
    } catch (const db::EngineError& e) {
        restore();
        MsgBoxError(QString(), e.message());
        return false;
    }
}

void TFilterInfo::SaveFrom()
{
    if (!m_dataSet)
        return;
    OnFilterRecord = m_dataSet->OnFilterRecord();
    Filter = m_dataSet->Filter();
    FilterOptions = m_dataSet->FilterOptions();
    Filtered = m_dataSet->Filtered();
}

void TFilterInfo::RestoreTo() const
{
    if (!m_dataSet)
        return;
    // Filtering is off while the handler, text and options are replaced, so the dataset never
    // filters by a mixture of two states. The saved switch therefore has to be set last.
    m_dataSet->SetFiltered(false);
    m_dataSet->SetOnFilterRecord(OnFilterRecord);
    m_dataSet->SetFilter(Filter);
    m_dataSet->SetFilterOptions(FilterOptions);
    m_dataSet->SetFiltered(Filtered);
}

void TDataSources::Add(dataset::TDataSource* dataSource, std::unique_ptr<TFilterInfo> filterInfo)
{
    // The fresh state is not read from the dataset; that takes a SaveFrom call. A null data source
    // gives a state without a dataset, on which SaveFrom and RestoreTo do nothing.
    if (!filterInfo)
        filterInfo = std::make_unique<TFilterInfo>(dataSource ? dataSource->DataSet() : nullptr);
    // Both vectors grow together, since GetDataSource and FilterInfo use the same index for a
    // pair.
    m_sources.push_back(dataSource);
    m_filterInfos.push_back(std::move(filterInfo));
}

}  // namespace pelorn
