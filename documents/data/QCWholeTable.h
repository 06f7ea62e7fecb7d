#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"

#include <QString>

namespace pelorn::documents {

// A table shows all its records for the life of this object: its master
// link and its filter are taken off and put back afterwards, also when the
// work ends by an exception (the maintenance walks whole tables whatever a
// window set on them). With KeepMasterLink a detail keeps its link and only
// its filter is taken off: it shows every row of its header.
class TWholeTable {
public:
    explicit TWholeTable(dataset::TTable& table, bool keepMasterLink = false)
        : m_table(table),
          m_source(keepMasterLink ? nullptr : table.MasterSource()),
          m_fields(table.MasterFields()),
          m_filtered(table.Filtered())
    {
        if (m_source)
            m_table.SetMasterSource(nullptr);
        if (m_filtered)
            m_table.SetFiltered(false);
    }
    TWholeTable(const TWholeTable&) = delete;
    TWholeTable& operator=(const TWholeTable&) = delete;
    ~TWholeTable()
    {
        try {
            if (m_filtered)
                m_table.SetFiltered(true);
            if (m_source) {
                m_table.SetMasterFields(m_fields);
                m_table.SetMasterSource(m_source);
            }
        } catch (...) {
            // A table that cannot show its former view again stays whole.
        }
    }

private:
    dataset::TTable& m_table;
    dataset::TDataSource* m_source;
    QString m_fields;
    bool m_filtered;
};

}  // namespace pelorn::documents
