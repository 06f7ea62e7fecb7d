#pragma once

#include "platform/dataset/TDataSet.h"

#include <QHash>

#include <memory>
#include <vector>

namespace pelorn::dataset {

// An in-memory table: field definitions given by the program, records kept
// in memory for the life of the object (closing keeps them; EmptyTable
// removes them), shown in the order of IndexFieldNames or in the order of
// insertion. For transfers, selections and small registers; big data
// belongs in TTable.
class TMemTable : public TDataSet {
public:
    TMemTable();
    ~TMemTable() override;

    // Definitions, while closed and empty.
    void AddFieldDef(const QString& name, TFieldType type, int size = 0, bool required = false);
    void ClearFieldDefs();

    // Orders the records by a ";"-separated field list (empty: insertion order).
    const QString& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names, bool caseInsensitive = false, bool descending = false);
    QString IndexFieldList() const override { return m_indexFieldNames; }

    // Removes every record.
    void EmptyTable();
    // Number of records stored, whatever the filter.
    int StoredRecordCount() const { return static_cast<int>(m_rows.size()); }
    // Copies the records of another dataset (its view, from its first
    // record) into this table, field by field of the same name; the source
    // ends on its last record.
    void LoadFromDataSet(TDataSet& source);

    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;

protected:
    void InternalInitFieldDefs(std::vector<TFieldDef>& defs) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst(TRecordBuffer& rec) override;
    bool InternalLast(TRecordBuffer& rec) override;
    bool InternalNext(TRecordBuffer& rec) override;
    bool InternalPrior(TRecordBuffer& rec) override;
    bool InternalGotoBookmark(const TBookmark& bookmark, TRecordBuffer& rec) override;
    void InternalPost(TRecordBuffer& rec, bool inserting) override;
    void InternalDelete(const TRecordBuffer& rec) override;
    void InternalRefresh() override;

private:
    struct Row {
        qint64 id = 0;
        std::vector<QVariant> values;  // by field definition
    };
    void Fill(const Row& row, TRecordBuffer& rec) const;
    void RebuildView();
    bool Less(const Row* a, const Row* b) const;
    int ViewPosition(qint64 id) const;
    static TBookmark IdBookmark(qint64 id);
    static qint64 BookmarkId(const TBookmark& bookmark);

    std::vector<TFieldDef> m_defs;
    std::vector<int> m_fieldOfDef;  // field index of each definition
    std::vector<std::unique_ptr<Row>> m_rows;
    QHash<qint64, Row*> m_byId;
    std::vector<Row*> m_view;
    qint64 m_nextId = 1;
    int m_pos = -1;        // index in m_view of the cursor's record
    bool m_inGap = false;  // the cursor's record was deleted: it sits before m_view[m_pos]
    QString m_indexFieldNames;
    bool m_indexCaseInsensitive = false;
    bool m_indexDescending = false;
    std::vector<int> m_indexDefs;  // definition index of each index field
};

}  // namespace pelorn::dataset
