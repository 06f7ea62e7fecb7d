#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The general services that work on datasets: a record-exists test that
// disturbs neither the position nor a record in edit, the safe application
// of a user's filter expression, and the filter state and data source list
// of a data window.

namespace pelorn {

// Whether a record with KeyValues in KeyFields exists, past the master link
// and the filter. A closed dataset raises ELocateEx "Nelze provést
// RecExists nad zavřenou tabulkou (%s)." with its name. While browsing, the
// master link and filter are suspended and restored in every case, and with
// KeepPosition the dataset returns to its record. While a record is being
// edited or inserted, a second table object on the same table is searched,
// so the edited record is not disturbed (a dataset that is no table then
// raises ELocateEx "Nelze provést RecExists nad rozeditovanou datovou sadou (%s).").
bool RecExists(dataset::TDataSet* dataSet, const QString& keyFields, const QVariant& keyValues,
               dataset::TLocateOptions options, bool keepPosition);

// Filters the dataset by a user's expression. An expression that cannot be
// read shows "Byla zadána neplatná hodnota v podmínce pro výběr.\nOperaci
// nelze provést." in the error box, an engine error its own message; both
// give false and leave the dataset's filter as it was. Other errors pass.
bool ApplyFilterSafely(dataset::TDataSet* dataSet, const QString& expression, dataset::TFilterOptions options);

// The filter state of one dataset, saved and restored around work that
// filters it differently (the reports manager).
class TFilterInfo {
public:
    // A state with no handler, no text, no options, not filtered.
    explicit TFilterInfo(dataset::TDataSet* dataSet = nullptr) : m_dataSet(dataSet) {}

    dataset::TDataSet* DataSet() const { return m_dataSet; }  // not owned
    dataset::TFilterRecordEvent OnFilterRecord;
    QString Filter;
    dataset::TFilterOptions FilterOptions = 0;
    bool Filtered = false;

    // Takes the dataset's present filter state.
    void SaveFrom();
    // Gives the dataset this filter state.
    void RestoreTo() const;

private:
    dataset::TDataSet* m_dataSet;  // not owned
};

// A data window's data sources, each with its filter state (owned).
class TDataSources {
public:
    // Appends the source with FilterInfo, or with a fresh state for its
    // dataset when FilterInfo is null. The list owns the filter state.
    void Add(dataset::TDataSource* dataSource, std::unique_ptr<TFilterInfo> filterInfo = nullptr);
    int Count() const { return static_cast<int>(m_sources.size()); }
    dataset::TDataSource* GetDataSource(int index) const { return m_sources.at(index); }
    TFilterInfo& FilterInfo(int index) const { return *m_filterInfos.at(index); }

private:
    std::vector<dataset::TDataSource*> m_sources;  // not owned
    std::vector<std::unique_ptr<TFilterInfo>> m_filterInfos;
};

}  // namespace pelorn
