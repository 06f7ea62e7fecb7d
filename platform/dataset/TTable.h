#pragma once

#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

#include "platform/db/Database.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"

#include <deque>
#include <functional>
#include <memory>

namespace pelorn::db {
class Database;
class RecordLocks;
class ExclusiveUse;
class Statement;
}  // namespace pelorn::db

namespace pelorn::dataset {

class TTable;

// Follows the master's current record for a detail table.
class TMasterDataLink : public TDataLink {
public:
    explicit TMasterDataLink(TTable& detail) : m_detail(detail) {}

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void RecordChanged(TField* field) override;

private:
    TTable& m_detail;
};

// A dataset over one stored table of an engine database.
//
// Order: IndexName (an index of the table; empty: the primary key) or
// IndexFieldNames (a field list). The records are read through a keyset
// cursor: a window of rows around the current one, fetched by seeking the
// index from the key of the window's edge, so that opening, going to the
// last record, paging and locating cost about the same on a million rows as
// on a thousand; the table is never loaded whole.
//
// Filters become parameterised SQL where they can (the rest is evaluated
// per record); ranges and master links are conditions on a prefix of the
// current order's fields. Bookmarks are the record's primary-key values
// (the row's identity when the table has no primary key). Edit takes the
// record lock of the engine (naming its holder to others) and re-reads the
// record; Post and Cancel release it.
class TTable : public TDataSet, public db::DataSetClient {
public:
    explicit TTable(db::Database* database = nullptr);
    ~TTable() override;

    db::Database* Database() const { return m_db; }  // not owned
    void SetDatabase(db::Database* database);
    const QString& TableName() const { return m_tableName; }
    void SetTableName(const QString& name);
    // The definition read from the engine's catalogue (the table must exist).
    const db::TableDef& TableDef();

    const QString& IndexName() const { return m_indexName; }
    void SetIndexName(const QString& name);
    const QString& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names);
    QString IndexFieldList() const override;
    // Names of the table's secondary indexes.
    QStringList IndexNames();

    // Limits the records to those whose leading index fields lie between
    // the start and end values (inclusive, compared as a composite key in
    // the index order). A NULL value leaves that end open from that field on.
    void SetRange(const QVariantList& startValues, const QVariantList& endValues);
    void CancelRange();
    bool HasRange() const { return m_rangeActive; }

    // Master/detail: while MasterSource has an open dataset, this table shows
    // the records whose first index fields equal the master's MasterFields
    // (";"-separated, paired in order), and a new record takes those values.
    TDataSource* MasterSource() const { return m_masterLink.DataSource(); }
    void SetMasterSource(TDataSource* source);
    const QString& MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString& fields);

    // Record locks: those set here, otherwise the record locks of the
    // table's database (Database::recordLocks, there once its session names
    // a lock owner). Without any, edits take no lock of their own.
    void SetRecordLocks(db::RecordLocks* locks) { m_locks = locks; }
    db::RecordLocks* RecordLocks() const;

    // Exclusive use of the table's database while open (batch work).
    // Opening raises the engine's "in use" error when others use it.
    bool Exclusive() const { return m_exclusive; }
    void SetExclusive(bool value);

    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
    // The bookmark the open table gives the row whose primary-key fields
    // hold Values (in the key's order, as the fields hold them), for rows a
    // statement found without reading them through the table; empty while
    // closed, without a primary key or for another count of values.
    TBookmark BookmarkOfKey(const QVariantList& values) const;
    // The lock key of the current record (primary-key values joined by a tab).
    QString CurrentRecordKey() const;
    // The condition of the records the open table shows (master link, range
    // and the filter as far as SQL says it), with its values bound, for a
    // statement over the same rows. Complete tells whether it says the
    // whole view; otherwise the rows it finds still need the filter.
    db::SqlBuilder ViewCondition(bool* complete = nullptr) const;

    // db::DataSetClient
    db::Database* dataSetDatabase() const override { return m_db; }
    bool isDataSetOpen() const override { return Active(); }
    void closeForRestructure() override;
    void reopenAfterRestructure() override;

    // For TMasterDataLink.
    void MasterChanged(bool force);

protected:
    void InternalInitFieldDefs(std::vector<TFieldDef>& defs) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst(TRecordBuffer& rec) override;
    bool InternalLast(TRecordBuffer& rec) override;
    bool InternalNext(TRecordBuffer& rec) override;
    bool InternalPrior(TRecordBuffer& rec) override;
    bool InternalGotoBookmark(const TBookmark& bookmark, TRecordBuffer& rec) override;
    bool InternalGotoPosted(const TBookmark& bookmark, TRecordBuffer& rec) override;
    void InternalEdit(TRecordBuffer& rec) override;
    void InternalBeginSave(TSaveUnit& unit) override;
    void InternalPost(TRecordBuffer& rec, bool inserting) override;
    void InternalCancel() override;
    void InternalDelete(const TRecordBuffer& rec) override;
    void InternalRefresh() override;
    bool InternalFindRecord(const std::vector<TField*>& fields, const QVariantList& values, TLocateOptions options,
                            TRecordBuffer& rec) override;
    bool InternalFindNearest(const QVariantList& values, TRecordBuffer& rec) override;
    bool InternalFindPrefixFrom(const TField* field, const QString& prefix, TRecordBuffer& rec, bool& handled) override;
    int InternalRecordCount() override;
    void InternalPeekRecords(int first, int count, std::vector<TRecordBuffer>& out) override;
    int InternalRecNo(const TRecordBuffer& current) override;
    int InternalRecNoNear(const TRecordBuffer& rec, int bound) override;
    int InternalPeekRecordsNear(const TRecordBuffer& anchor, int from, int count,
                                std::vector<TRecordBuffer>& out) override;
    void InternalFilterChanged() override;
    bool FilterExpressionHandled() const override { return m_filterInSql; }
    void DoOnNewRecord() override;

private:
    bool MasterOpen() const;
    struct OrderCol {
        QString name;  // column name; empty for the row id
        bool desc = false;
        bool ci = false;  // Czech case-insensitive order
        int field = -1;   // field index; -1 for the row id
    };
    struct Row {
        TRecordBuffer rec;
        qint64 rowid = 0;
        // Stored values of the order columns, kept only when they cannot be
        // told from the field values (an empty text stored as such, a date
        // stored in another spelling); otherwise made when needed.
        QVariantList rawKey;
    };

    void LoadDef();
    void BuildOrder();
    void BuildWhere();
    void ApplyOrderChange();
    QString SelectList() const;
    db::SqlBuilder Column(const OrderCol& c) const;
    db::SqlBuilder OrderBy(bool forward) const;
    db::SqlBuilder Equal(const OrderCol& c, const QVariant& v) const;
    std::vector<db::SqlBuilder> AfterTerms(const QVariantList& key, bool forward) const;
    // Whether a key has the values of the leading columns the view fixes.
    bool KeyInFixedColumns(const QVariantList& key) const;
    db::SqlBuilder BoundCondition(const std::vector<OrderCol>& cols, const QVariantList& values, int from,
                                  bool lower) const;
    void Fetch(const db::SqlBuilder& extra, bool forward, int limit, std::vector<Row>& out) const;
    void FetchPrefixCandidates(const db::SqlBuilder& candidates, const db::SqlBuilder& extra, int limit,
                               std::vector<Row>& out) const;
    void FetchAfter(const QVariantList& key, bool forward, int limit, std::vector<Row>& out) const;
    Row ReadRow(db::Statement& st) const;
    db::SqlBuilder BookmarkCondition(const TBookmark& bookmark) const;
    bool ReadByBookmark(const TBookmark& bookmark, bool withinView, Row& row) const;
    QVariant StorageValue(const TField* field, const QVariant& value) const;
    QVariant FieldFromStorage(const TField* field, db::Statement& st, int column) const;
    QString LockKey(const TBookmark& bookmark) const;
    QVariantList KeyOf(const TRecordBuffer& rec, qint64 rowid) const;
    QVariantList RowKey(const Row& row) const;
    // Rows of the view in the terms, counted up to Limit.
    qint64 CountTerms(const std::vector<db::SqlBuilder>& terms, qint64 limit) const;
    // Positions of the view known without counting again: the row count
    // and rows whose position was counted or read. They hold while the
    // engine's change stamp stays as it was when they were learnt; a write
    // of this table, a refresh or closing forgets them. A change of the
    // view forgets the rows' positions but keeps the row counts of the views
    // shown before, so that coming back to a view (the root of a series
    // navigator after a series) does not count it again; on a server the
    // counts are always taken fresh.
    struct Known {
        int pos = 0;
        QVariantList key;
    };
    struct ViewCount {
        QString where;        // the view's condition
        QVariantList values;  // and its bound values
        int count = 0;
    };
    void CheckKnownPositions();
    void ForgetPositions();
    void LearnPosition(int pos, const QVariantList& key);
    // The 0-based position of a row of the key when known; -1 otherwise.
    int KnownPosition(const QVariantList& key) const;
    // Whether the view is filtered by more than SQL says (positions are
    // then counted record by record by the base).
    bool FilteredBeyondSql() const;
    // The view's row count counted fresh, remembered for the view.
    int CountView();
    // After the view changed: the positions of the old view go, the count
    // of the new one is taken from the remembered ones when there.
    void ViewChanged();
    // The cursor's window emptied: the next read starts afresh.
    void ClearWindow();
    void SetWindow(std::vector<Row> rows, int pos);
    void TrimWindow();
    void DropWindow();
    void KeepSpare(Row& dropped);
    int WindowMax() const;  // rows the window keeps after a trim
    int BatchMax() const;   // rows a walk fetches at most by one query
    void CheckDatabase() const;

    db::Database* m_db = nullptr;      // not owned
    db::Session* m_session = nullptr;  // not owned
    QString m_tableName;
    QString m_stored;
    db::TableDef m_def;
    bool m_defLoaded = false;
    QString m_indexName;
    QString m_indexFieldNames;
    std::vector<OrderCol> m_order;
    std::vector<int> m_pkFields;        // field indexes of the primary key
    std::vector<char> m_keyField;       // by field index: in the order or the primary key
    std::vector<int> m_selectColumn;    // select column of each field index (-1: none)
    std::vector<TField*> m_dataFields;  // in the order of the select list
    mutable QString m_selectList;       // the select list of m_dataFields, made on first use
    mutable TStorageTexts m_texts;      // the texts of the row read last, by select column

    db::SqlBuilder m_where;
    bool m_filterInSql = false;

    bool m_rangeActive = false;
    QVariantList m_rangeStart, m_rangeEnd;

    TMasterDataLink m_masterLink;
    QString m_masterFields;
    QVariantList m_masterValues;
    bool m_masterApplied = false;

    db::RecordLocks* m_locks = nullptr;  // not owned
    QString m_lockedKey;
    bool m_exclusive = false;
    std::unique_ptr<db::ExclusiveUse> m_exclusiveUse;
    bool m_reopenDisabled = false;

    std::deque<Row> m_window;
    mutable std::vector<std::vector<QVariant>> m_spare;  // value buffers to reuse
    int m_pos = -1;
    bool m_inGap = false;
    QVariantList m_gapKey;
    qint64 m_lastRowId = 0;
    int m_runBatch = 64;  // rows of the next fetch in the walk's direction
    bool m_runForward = true;
    db::ChangeStamp m_knownStamp;        // the stamp under which the known positions hold
    int m_knownCount = -1;               // rows of the view; -1: not known
    std::deque<Known> m_known;           // rows of known position, the latest last
    std::deque<ViewCount> m_viewCounts;  // row counts of views, the latest last
    QVariantList m_fixedValues;          // the values of the leading columns the view fixes
};

}  // namespace pelorn::dataset
