/*
 * Keeps the session rows of "GSESSION.DB": one class reads, writes and deletes a single row by its
 * ID, the other lists the IDs or empties the whole table. A row whose CasOdhlaseni is NULL counts
 * as open, and the listing relies on the writer storing it so. Record locks are held under the
 * session's ID, so both ways of deleting rows clear the locks in the same transaction.
 */
#include "data/QDbSession.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace pelorn::data {

using db::SqlBuilder;

namespace {

const QString kSession = QStringLiteral("GSESSION.DB");

// A null time must reach the table as NULL, because ListIds tells open from closed sessions by "is
// null".
QVariant StoredTime(const QDateTime& t) { return t.isNull() ? QVariant() : QVariant(t); }

}  // namespace

std::unique_ptr<TTblInfo> TDbSession::TableInfo() const
{
    return TTblInfo::FromTableDef(SharedProgramTableDef(kSession));
}

int TDbSession::NewId() { return NextIdFrom(kSession, 1); }

// An ID without a row deletes nothing, but its locks are still cleared. Engine errors reach the
// caller, unlike in WriteSession.
void TDbSession::Delete(int id)
{
    db::Database& database = Database();
    auto tx = database.begin();
    database.exec(
        SqlBuilder::remove(database.requireTable(kSession), SqlBuilder::equals({QStringLiteral("ID")}, {id})));
    // The locks of a removed session have no holder any more.
    db::RecordLocks::clearSession(database, id);
    tx.commit();
}

bool TDbSession::ReadSession(int id, TSessionRow& row)
{
    // Reset first, so that an ID without a row leaves the defaults and no values of an earlier
    // read.
    row = TSessionRow{};
    db::Database& database = Database();
    SqlBuilder q;
    // The column order here fixes the indexes 0 to 8 read below; change both together.
    q.raw(QStringLiteral("select ID, IDUser, IDStanice, MyPCName, MyPath, MyWinUser, MyIPAdresa, CasPrihlaseni, "
                         "CasOdhlaseni from "))
        .ident(database.requireTable(kSession))
        .raw(QStringLiteral(" where ID = "))
        .value(id);
    db::Statement st = database.prepare(q);
    if (!st.next())
        return false;
    row.ID = st.integer(0);
    row.IDUser = st.integer(1);
    row.IDStanice = st.text(2);
    row.MyPCName = st.text(3);
    row.MyPath = st.text(4);
    row.MyWinUser = st.text(5);
    row.MyIPAdresa = st.text(6);
    row.CasPrihlaseni = st.isNull(7) ? QDateTime() : st.timestamp(7);
    row.CasOdhlaseni = st.isNull(8) ? QDateTime() : st.timestamp(8);
    return true;
}

// Answers the ID written, or -1 on an engine error. The caller's row is not changed, so a new ID
// is known only from the result.
int TDbSession::WriteSession(const TSessionRow& row)
{
    try {
        db::Database& database = Database();
        const QString table = database.requireTable(kSession);
        auto tx = database.begin();
        int id = row.ID;
        bool exists = false;
        // A positive ID without a row is inserted under that ID; 0 or less takes a new one,
        // determined inside the transaction that inserts it.
        if (id > 0) {
            SqlBuilder q;
            q.raw(QStringLiteral("select ID from ")).ident(table).raw(QStringLiteral(" where ID = ")).value(id);
            exists = !database.scalar(q).isNull();
        } else {
            id = NewId();
        }
        const QStringList fields = {QStringLiteral("IDUser"),        QStringLiteral("IDStanice"),
                                    QStringLiteral("MyPCName"),      QStringLiteral("MyPath"),
                                    QStringLiteral("MyWinUser"),     QStringLiteral("MyIPAdresa"),
                                    QStringLiteral("CasPrihlaseni"), QStringLiteral("CasOdhlaseni")};
        // Values pair with the field names by position. Longer texts are cut without notice: a
        // MyPath of 300 characters keeps its first 255.
        const QVariantList values = {row.IDUser,
                                     row.IDStanice.left(38),
                                     row.MyPCName.left(60),
                                     row.MyPath.left(255),
                                     row.MyWinUser.left(60),
                                     row.MyIPAdresa.left(45),
                                     StoredTime(row.CasPrihlaseni),
                                     StoredTime(row.CasOdhlaseni)};
        if (exists)
            database.exec(SqlBuilder::update(table, fields, values, SqlBuilder::equals({QStringLiteral("ID")}, {id})));
        else
            database.exec(
                SqlBuilder::insert(table, QStringList{QStringLiteral("ID")} + fields, QVariantList{id} + values));
        tx.commit();
        return id;
    } catch (const db::EngineError&) {
        return -1;
    }
}

std::unique_ptr<TIdList> TdbSeznamSession::ListIds(bool open, bool closed)
{
    auto ids = std::make_unique<TIdList>();
    db::Database& database = Database();
    SqlBuilder q;
    q.raw(QStringLiteral("select ID from ")).ident(database.requireTable(TableName()));
    // Equal flags set no condition, so false with false lists every session, just as true with
    // true does.
    if (open != closed)
        q.raw(open ? QStringLiteral(" where CasOdhlaseni is null") : QStringLiteral(" where CasOdhlaseni is not null"));
    db::Statement st = database.prepare(q);
    while (st.next())
        ids->Add(st.integer(0));
    return ids;
}

void TdbSeznamSession::ClearAll()
{
    db::Database& database = Database();
    auto tx = database.begin();
    const QString table = database.requireTable(TableName());
    // The IDs are gathered first, and the inner block ends the query before the locks and rows are
    // changed.
    std::vector<int> ids;
    {
        SqlBuilder q;
        q.raw(QStringLiteral("select ID from ")).ident(table);
        db::Statement st = database.prepare(q);
        while (st.next())
            ids.push_back(st.integer(0));
    }
    for (int id : ids)
        db::RecordLocks::clearSession(database, id);
    database.exec(SqlBuilder::remove(table));
    tx.commit();
}

}  // namespace pelorn::data
