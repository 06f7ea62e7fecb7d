/*
 * Runs an SQL text and serves its result as a data set that cannot be edited. SetSQL finds the
 * parameters, Prepare binds their values, and Start begins a run whose rows FetchInto reads one at
 * a time as the cursor asks for them. Normally the rows read are kept in m_rows, so the cursor can
 * go back and bookmarks are row numbers. In unidirectional mode only the first row is kept, and
 * going back means running the statement again. m_pos is -1 before the first row, and m_done tells
 * that the statement has no more to give.
 */
#include "platform/dataset/TQuery.h"

#include "platform/dataset/StorageValues.h"

#include "platform/db/Database.h"

#include <QRegularExpression>
#include <QtEndian>

namespace pelorn::dataset {

namespace {

// A server table carries its row identity as a column of its own, which
// "select *" lists; the embedded engine keeps it hidden. A query shows it
// only when its text asks for it by name.
bool hiddenRowId(const db::Database& database, const QString& column, const QString& sql)
{
    // Whole words only: "select rowid, name" shows the column, while a name such as my_rowid does
    // not count as asking for it.
    static const QRegularExpression named(QStringLiteral("\\browid\\b"), QRegularExpression::CaseInsensitiveOption);
    return database.isServer() && column.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 &&
           !named.match(sql).hasMatch();
}

// The bookmark is the zero-based index of the row in m_rows, not the identity of a record: after a
// refresh the same bookmark may stand on other data.
TBookmark rowBookmark(int row)
{
    QByteArray b(4, '\0');
    qToBigEndian<qint32>(row, b.data());
    return b;
}

int bookmarkRow(const TBookmark& b)
{
    // Also turns away the empty bookmarks that unidirectional rows carry.
    if (b.size() != 4)
        return -1;
    return qFromBigEndian<qint32>(b.constData());
}

// The ":name" parameters of an SQL text, outside quoted texts and names.
QStringList parameterNames(const QString& sql)
{
    QStringList names;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside a quoted part only its closing character matters. A doubled quote, as in 'it''s',
        // closes the text and opens it again at once, so the scan stays in step.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            continue;
        }
        // A letter or underscore must follow the colon, so 10:30 gives no parameter.
        if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            // Names differing only in case are one parameter, kept in the first spelling: ":Id"
            // and later ":id" give just "Id".
            bool known = false;
            for (const QString& n : names)
                known = known || n.compare(name, Qt::CaseInsensitive) == 0;
            if (!known)
                names << name;
            // Stops on the last character of the name, as the loop's own step then moves past it.
            i = j - 1;
        }
    }
    return names;
}

}  // namespace

TQuery::TQuery(db::Database* database) { SetDatabase(database); }

TQuery::~TQuery()
{
    // An exception leaving a destructor would end the program.
    try {
        CloseForDestruction();
    } catch (const std::exception&) {
        // Closing at destruction cannot report anything.
    }
    // Done after the close and whatever its outcome, so the session does not keep a pointer to a
    // destroyed query.
    if (m_session)
        m_session->unregisterDataSet(this);
}

void TQuery::SetDatabase(db::Database* database)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Databázi lze změnit jen u zavřeného dotazu"));
    // Leaves the session it was registered with before m_session is replaced; a null database
    // leaves the query registered nowhere.
    if (m_session)
        m_session->unregisterDataSet(this);
    m_db = database;
    m_session = m_db ? m_db->session() : nullptr;
    if (m_session)
        m_session->registerDataSet(this);
}

void TQuery::SetSQL(const QString& sql)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Text dotazu lze změnit jen u zavřeného dotazu"));
    // The list is built anew from the text, but a parameter whose name was there before, in
    // whatever case, keeps its value. Those gone from the text are dropped.
    std::vector<TParam> params;
    for (const QString& name : parameterNames(sql)) {
        TParam p(name);
        for (const TParam& old : m_params) {
            if (old.Name().compare(name, Qt::CaseInsensitive) == 0)
                p.SetValue(old.Value());
        }
        params.push_back(p);
    }
    m_sql = sql;
    m_params = std::move(params);
}

// The reference points into m_params and is good only until the next SetSQL, which replaces the
// list.
TParam& TQuery::ParamByName(const QString& name)
{
    for (TParam& p : m_params) {
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    throw EDatabaseError(QStringLiteral("Parametr '%1' nenalezen").arg(name));
}

// Makes a fresh statement with the parameter values of this moment, opening the database first
// when it is closed. Each run goes through here, so a changed parameter takes effect at the next
// Start, also on a refresh.
db::Statement TQuery::Prepare()
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("Dotaz nemá nastavenou databázi"));
    if (!m_db->isOpen())
        m_db->open();
    db::Statement st = m_db->prepare(m_sql);
    for (const TParam& p : m_params)
        st.bind(QStringLiteral(":") + p.Name(), p.Value());
    return st;
}

std::int64_t TQuery::ExecSQL()
{
    // A statement of its own: the rows and the cursor of an open result are not touched.
    db::Statement st = Prepare();
    return st.exec();
}

// Works out the fields by running the statement once on its own, apart from the run Start makes
// later. A column's type comes from the first source that knows it: a data field already present,
// a stored field of the same name in a table the text names, the value in the first row, and last
// of all string.
void TQuery::InternalInitFieldDefs(std::vector<TFieldDef>& defs)
{
    db::Statement st = Prepare();
    // Only the first row is read, and only to judge the type of columns nothing else describes.
    const bool hasRow = st.next();
    // Types of stored fields of the tables the text names.
    QHash<QString, TFieldDef> known;
    // Takes every word of the text as a possible table name, without parsing the SQL;
    // findStatementTables sorts out which ones are tables.
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    auto it = word.globalMatch(m_sql);
    QStringList seen;
    QHash<QString, QString> textSpelling;  // folded word -> its first spelling in the text
    while (it.hasNext()) {
        const QString w = it.next().captured(0);
        if (textSpelling.contains(w.toLower()))
            continue;
        seen << w;
        textSpelling.insert(w.toLower(), w);
    }
    // All words in one look-up (one request to a server, none for words
    // asked before).
    const QStringList tables = m_db->findStatementTables(seen);
    for (const QString& table : tables) {
        if (table.isEmpty())
            continue;
        const db::TableDef def = m_db->tableDef(table);
        for (const db::FieldDef& f : def.fields) {
            const QString key = f.name.toLower();
            // When several tables have a field of this name, the first table found gives the type.
            if (!known.contains(key)) {
                known.insert(key, TFieldDef{f.name, DataSetFieldType(f.type),
                                            f.type == db::FieldType::String ? f.size : 0, false});
            }
        }
    }
    for (int c = 0; c < st.columnCount(); ++c) {
        TFieldDef d;
        d.name = st.columnName(c);
        if (hiddenRowId(*m_db, d.name, m_sql))
            continue;
        // A server gives the names folded to lower case; the fields keep
        // the spelling the text (or else the table's definition) gives them,
        // as the embedded engine names them.
        if (m_db->isServer()) {
            const auto spelled = textSpelling.constFind(d.name.toLower());
            if (spelled != textSpelling.cend())
                d.name = *spelled;
            else if (known.contains(d.name.toLower()))
                d.name = known.value(d.name.toLower()).name;
        }
        // Only a data field decides; a calculated or lookup field of the same name does not
        // describe the column.
        if (const TField* f = FindField(d.name); f && f->FieldKind() == TFieldKind::fkData) {
            d.type = f->DataType();
            d.size = f->Size();
        } else if (known.contains(d.name.toLower())) {
            d.type = known.value(d.name.toLower()).type;
            d.size = known.value(d.name.toLower()).size;
        } else if (hasRow) {
            switch (st.kind(c)) {
                case db::driver::ValueKind::Integer: {
                    const qint64 v = st.int64(c);
                    // Judged by this one value: 3000000000 does not fit in 32 bits and gives a
                    // large integer field, 5 a plain integer.
                    d.type = (v >= INT32_MIN && v <= INT32_MAX) ? TFieldType::ftInteger : TFieldType::ftLargeint;
                    break;
                }
                case db::driver::ValueKind::Real:
                    d.type = TFieldType::ftFloat;
                    break;
                case db::driver::ValueKind::Blob:
                    d.type = TFieldType::ftBlob;
                    break;
                default:
                    d.type = TFieldType::ftString;
                    break;
            }
        } else {
            d.type = TFieldType::ftString;
        }
        defs.push_back(d);
    }
}

// Begins a run from the top. Rows kept from an earlier run are dropped with it, and the cursor
// stands before the first row.
void TQuery::Start()
{
    m_st = Prepare();
    m_done = false;
    m_rows.clear();
    m_pos = -1;
}

void TQuery::InternalOpen()
{
    m_columnField.clear();
    m_texts.Clear();
    Start();
    for (int c = 0; c < m_st.columnCount(); ++c) {
        const QString name = m_st.columnName(c);
        // Field indexes are looked up once here, so reading a row needs no search by name. A
        // hidden row identity gets -1 and FetchInto passes over it. The test must be the one
        // InternalInitFieldDefs uses, since a column hidden there has no field to find.
        m_columnField.push_back(hiddenRowId(*m_db, name, m_sql) ? -1 : FieldByName(name)->Index());
    }
}

void TQuery::InternalClose()
{
    // Assigning an empty statement lets go of the running one; m_done then keeps FetchInto from
    // reading it.
    m_st = db::Statement();
    m_done = true;
    m_rows.clear();
    m_pos = -1;
}

void TQuery::SetUniDirectional(bool uni)
{
    // The two modes use m_rows, m_firstRow and m_pos differently, so a switch under an open result
    // would leave the cursor without its rows.
    if (Active())
        throw EDatabaseError(QStringLiteral("Způsob čtení lze změnit jen u zavřeného dotazu"));
    m_uni = uni;
}

// Reads the next row of the statement into the record, for both modes. At the end it releases the
// statement and sets m_done, and further calls return false until Start. It sets no bookmark; that
// is left to the caller.
bool TQuery::FetchInto(TRecordBuffer& rec)
{
    if (m_done)
        return false;
    if (!m_st.next()) {
        m_done = true;
        m_st = db::Statement();
        return false;
    }
    rec.values.resize(FieldCount());
    for (size_t c = 0; c < m_columnField.size(); ++c) {
        if (m_columnField[c] < 0)
            continue;
        ReadFieldFromStorage(rec.values[m_columnField[c]], Fields(m_columnField[c]), m_st, static_cast<int>(c),
                             m_texts);
    }
    return true;
}

bool TQuery::FetchOne()
{
    TRecordBuffer rec;
    if (!FetchInto(rec))
        return false;
    // The size before the push is the index this row is about to get.
    rec.bookmark = rowBookmark(static_cast<int>(m_rows.size()));
    m_rows.push_back(std::move(rec));
    return true;
}

bool TQuery::InternalFirst(TRecordBuffer& rec)
{
    if (m_uni) {
        // Still on the first row: it is the one row kept. Else the
        // statement again, unless it has not read a row yet.
        if (m_pos == 0) {
            rec = m_firstRow;
            return true;
        }
        if (m_pos > 0 || m_done)
            Start();
        if (!FetchInto(rec))
            return false;
        m_pos = 0;
        rec.bookmark = TBookmark();  // rows are not kept: no bookmark finds one again
        m_firstRow = rec;
        return true;
    }
    // Kept rows are not read again: the statement is asked only when nothing has been fetched yet.
    if (m_rows.empty() && !FetchOne())
        return false;
    m_pos = 0;
    rec = m_rows[0];
    return true;
}

bool TQuery::InternalLast(TRecordBuffer& rec)
{
    if (m_uni) {
        // Read to the end; the last row read is the last row.
        if (m_pos >= 0 || m_done)
            Start();
        TRecordBuffer row;
        bool any = false;
        while (FetchInto(row)) {
            // Each row replaces the one before, so the last one read remains. Over three rows
            // m_pos goes from -1 to 2.
            rec.values.swap(row.values);
            any = true;
            ++m_pos;
        }
        rec.bookmark = TBookmark();
        return any;
    }
    // Reaching the end brings all remaining rows into memory.
    while (FetchOne()) {
    }
    if (m_rows.empty())
        return false;
    m_pos = static_cast<int>(m_rows.size()) - 1;
    rec = m_rows[m_pos];
    return true;
}

bool TQuery::InternalNext(TRecordBuffer& rec)
{
    if (m_uni) {
        if (!FetchInto(rec))
            return false;
        ++m_pos;
        rec.bookmark = TBookmark();
        return true;
    }
    // The statement is read only past the last kept row. With six rows kept and the cursor moved
    // back to index 4, Next takes index 5 from memory, and only the step after it fetches. At the
    // end m_pos stays on the last row.
    if (m_pos + 1 >= static_cast<int>(m_rows.size()) && !FetchOne())
        return false;
    ++m_pos;
    rec = m_rows[m_pos];
    return true;
}

bool TQuery::InternalPrior(TRecordBuffer& rec)
{
    if (m_uni || m_pos <= 0)
        return false;
    --m_pos;
    rec = m_rows[m_pos];
    return true;
}

bool TQuery::InternalGotoBookmark(const TBookmark& bookmark, TRecordBuffer& rec)
{
    const int row = bookmarkRow(bookmark);
    if (row < 0 || m_uni)
        return false;
    // A row not reached yet is fetched along with those before it. This lets a bookmark be found
    // again after a refresh has emptied m_rows; if the new result is shorter, the answer is false
    // and m_pos is unchanged.
    while (row >= static_cast<int>(m_rows.size())) {
        if (!FetchOne())
            return false;
    }
    m_pos = row;
    rec = m_rows[row];
    return true;
}

void TQuery::InternalPost(TRecordBuffer&, bool) { throw EDatabaseError(QStringLiteral("Výsledek dotazu nelze měnit")); }

void TQuery::InternalDelete(const TRecordBuffer&)
{
    throw EDatabaseError(QStringLiteral("Výsledek dotazu nelze měnit"));
}

// Runs the statement again and leaves the cursor before the first row. m_columnField stays valid,
// as the text cannot change while the query is open.
void TQuery::InternalRefresh() { Start(); }

// Must be paired with reopenAfterRestructure, which gives back the controls disabled here.
void TQuery::closeForRestructure()
{
    DisableControls();
    Close();
}

void TQuery::reopenAfterRestructure()
{
    try {
        Open();
    } catch (...) {
        // The controls are enabled even when the query cannot be opened again, or they would stay
        // disabled for good.
        EnableControls();
        throw;
    }
    EnableControls();
}

}  // namespace pelorn::dataset
