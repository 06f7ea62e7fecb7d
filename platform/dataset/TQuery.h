#pragma once

#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TDataSet.h"

#include "platform/db/Session.h"
#include "platform/db/Statement.h"

#include <QMap>

#include <memory>
#include <vector>

namespace pelorn::db {
class Database;
}

namespace pelorn::dataset {

// A parameter of a query: a name from the SQL text (":Nazev") and a value
// that is bound, never pasted into the text.
class TParam {
public:
    explicit TParam(const QString& name = {}) : m_name(name) {}
    const QString& Name() const { return m_name; }
    const QVariant& Value() const { return m_value; }
    void SetValue(const QVariant& value) { m_value = value; }
    bool IsNull() const { return m_value.isNull(); }
    void Clear() { m_value = QVariant(); }
    void SetAsString(const QString& v) { m_value = v; }
    void SetAsInteger(int v) { m_value = v; }
    void SetAsFloat(double v) { m_value = v; }
    void SetAsBoolean(bool v) { m_value = v; }
    void SetAsDate(const QDate& v) { m_value = v; }
    void SetAsDateTime(const QDateTime& v) { m_value = v; }

private:
    QString m_name;
    QVariant m_value;
};

// A read-only dataset over a SELECT of the engine's SQL with :named
// parameters. Rows are read as the dataset moves forward and kept, so going
// back, bookmarks and RecordCount work; Last and RecordCount read to the end.
// Column types come from the fields added before opening, else from the
// catalogue of the tables the text names, else from the first row's values.
// ExecSQL runs a statement that returns no rows.
class TQuery : public TDataSet, public db::DataSetClient {
public:
    explicit TQuery(db::Database* database = nullptr);
    ~TQuery() override;

    db::Database* Database() const { return m_db; }  // not owned
    void SetDatabase(db::Database* database);
    const QString& SQL() const { return m_sql; }
    // Sets the text while closed; the parameters are taken from it (values
    // of parameters of the same name are kept).
    void SetSQL(const QString& sql);
    int ParamCount() const { return static_cast<int>(m_params.size()); }
    TParam& Params(int index) { return m_params.at(index); }
    // Raises "Parametr 'X' nenalezen" for a name the text does not use.
    TParam& ParamByName(const QString& name);
    // Runs the text (an insert, update, delete...) with the parameters;
    // answers the number of rows changed.
    std::int64_t ExecSQL();

    bool CanModify() const override { return false; }

    // Forward only: rows are read as the dataset moves on and not kept, so
    // a walk over many rows copies none of them. First runs the statement
    // again (unless it stands before or on its first row); Prior, bookmarks
    // and the record number find nothing. Set while closed.
    void SetUniDirectional(bool uni);
    bool UniDirectional() const { return m_uni; }

    db::Database* dataSetDatabase() const override { return m_db; }
    bool isDataSetOpen() const override { return Active(); }
    void closeForRestructure() override;
    void reopenAfterRestructure() override;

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
    db::Statement Prepare();
    bool FetchOne();
    // Reads the statement's next row into rec; false at the end.
    bool FetchInto(TRecordBuffer& rec);
    void Start();

    db::Database* m_db = nullptr;      // not owned
    db::Session* m_session = nullptr;  // not owned
    QString m_sql;
    std::vector<TParam> m_params;
    db::Statement m_st;
    bool m_done = true;
    std::vector<TRecordBuffer> m_rows;
    std::vector<int> m_columnField;  // field index of each column; -1 for a column not shown
    TStorageTexts m_texts;           // the texts of the row read last, by column
    int m_pos = -1;
    bool m_uni = false;
    TRecordBuffer m_firstRow;  // forward only: the first row, while the dataset stands on it
};

}  // namespace pelorn::dataset
