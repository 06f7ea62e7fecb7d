/*
 * Carries out mass changes of the price list, each in one transaction that is kept whole or undone
 * whole. The plain field changes give ChangeRows the fields to read and a function that turns a
 * row's old values into new ones; the recalculations from movements and the copy between
 * warehouses hand the work to the module inside transactions of their own. Where existing rows
 * change, they are locked after the rights are checked and before anything is written. A refusal,
 * an error or a stop comes back as a text with a false result, and the open tables are refreshed
 * once the transaction has ended.
 */
#include "warehouse/commands/QSCenikBulk.h"

#include "invoicing/data/DataModS.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/dataset/Refusal.h"
#include "warehouse/data/QCenikItemLocks.h"
#include "warehouse/data/QSkladRules.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The text names the item first and the warehouse second, the reverse of the key's order. It ends
// with a colon and a space because callers append the refusal itself.
QString RowName(const TCenikKey& key) { return u"Ceníková položka %1 skladu %2: "_s.arg(key.second, key.first); }

// Thrown to leave a unit of work when the user stops the command.
struct TStopped {};

}  // namespace

TCenikBulk::TCenikBulk(invoicing::TdmS& module) : m_s(module) {}

bool TCenikBulk::Step(int position, int total) { return !m_progress || m_progress(position, total); }

// Called after the commit or rollback, so the tables show what the database finally holds. A table
// in edit or insert state is passed over, since re-reading it would disturb the record the user
// has open.
void TCenikBulk::Refresh()
{
    for (TFTable* table : {&m_s.taCenik, &m_s.taPohyby})
        if (table->Active() && table->State() == dataset::TDataSetState::dsBrowse)
            table->Refresh();
}

// Goes from the strongest right down: with nobody logged on, no rows, or the right to edit
// everything, no row is looked at, and without even the right to edit own records the refusal is
// immediate. Only the middle case reads the price list: it fetches the keys of rows that are not
// the user's and stops at the first one found among those asked about.
QString TCenikBulk::EditRefusal(const std::vector<TCenikKey>& rows)
{
    data::TBoUser* user = data::CurrentUser;
    if (!user || rows.empty() || user->HasRight(kEntitySkladoveSeznamy, data::RightFull) ||
        user->HasRight(kEntitySkladoveSeznamy, data::RightEditAll))
        return {};
    if (!user->HasRight(kEntitySkladoveSeznamy, data::RightEditOwn))
        return data::TBoUser::RefusalText(data::RightEditAll, kEntitySkladoveSeznamy);
    // Only his own rows: any row concerned that another user (or nobody)
    // created refuses the command.
    QSet<QString> wanted;
    // The tab keeps the two halves of a key apart: warehouse 1 with item 23 and warehouse 12 with
    // item 3 would otherwise both read 123.
    for (const TCenikKey& key : rows)
        wanted.insert(key.first + u'\t' + key.second);
    db::Database& database = m_s.SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Sklad"_s, u"PolozkaSkladu"_s}).raw(u" from "_s);
    q.ident(database.requireTable(m_s.taCenik.TableName()));
    // A comparison with Null is never true in SQL, so rows without a creator need their own
    // condition to count as not the user's.
    q.raw(u" where "_s).ident(u"UID"_s).raw(u" is null or "_s).ident(u"UID"_s).raw(u" <> "_s).value(user->ID());
    db::Statement st = database.prepare(q);
    while (st.next())
        if (wanted.contains(st.text(0) + u'\t' + st.text(1)))
            return data::TBoUser::RefusalText(data::RightEditAll, kEntitySkladoveSeznamy);
    return {};
}

QString TCenikBulk::AppendRefusal()
{
    return data::CurrentUser ? data::CurrentUser->AppendRefusal(kEntitySkladoveSeznamy).Message() : QString();
}

std::vector<TCenikKey> TCenikBulk::ViewRows(bool wholeView) { return m_s.CenikItemsInView(wholeView); }

// Walking the marks moves the table's cursor, as each key is read from the record the cursor
// stands on. The controls are switched off meanwhile so that they do not follow, and the cursor
// then returns to its place if that bookmark is still valid.
std::vector<TCenikKey> TCenikBulk::MarkedRows()
{
    std::vector<TCenikKey> keys;
    TFTable& cenik = m_s.taCenik;
    if (!cenik.Active() || cenik.MarkedRows().Count() == 0)
        return keys;
    const dataset::TBookmark here = cenik.GetBookmark();
    cenik.DisableControls();
    for (bool on = cenik.MarkedRows().First(); on; on = cenik.MarkedRows().Next())
        keys.emplace_back(cenik.FieldByName(u"Sklad"_s)->AsString(), cenik.FieldByName(u"PolozkaSkladu"_s)->AsString());
    if (cenik.BookmarkValid(here))
        cenik.GotoBookmark(here);
    cenik.EnableControls();
    return keys;
}

// The shared path of the field changes: each row's asked fields are read, the change function
// names the new values, and an update is queued that also stamps the row with user and time. A row
// for which the function names nothing is therefore still stamped.
bool TCenikBulk::ChangeRows(const std::vector<TCenikKey>& rows, const QStringList& fields,
                            const std::function<TSFieldValues(const TSRecord&)>& change, QString& error)
{
    error.clear();
    // The price-list checks stay off while the rows are written and come on
    // again however the command ends.
    invoicing::TdmS::TCheckSwitchOff checksOff(m_s.InvoiceCheckSwitches.CenikChecksOn);
    bool ok = false;
    try {
        error = EditRefusal(rows);
        if (!error.isEmpty())
            return false;
        db::Database& database = m_s.SharedDb();
        // Taken before the values are read, so that the change function computes from what the
        // update will replace. Declared ahead of the transaction, the locks are destroyed after
        // it.
        TCenikItemLocks locks(database, m_s.taCenik);
        TCenikKey refused;
        if (!locks.Acquire(rows, error, &refused)) {
            error = RowName(refused) + error;
            return false;
        }
        const QString cenik = database.requireTable(m_s.taCenik.TableName());
        // The rows' values: one statement over the price list for many rows,
        // the row by its key for a few.
        const bool many = rows.size() > 50;
        QHash<QString, TSRecord> read;
        const auto keyText = [](const QString& sklad, const QString& polozka) { return sklad + u'\t' + polozka; };
        if (many) {
            QSet<QString> wanted;
            for (const TCenikKey& key : rows)
                wanted.insert(keyText(key.first, key.second));
            SqlBuilder q;
            q.raw(u"select "_s).identList(QStringList{u"Sklad"_s, u"PolozkaSkladu"_s} + fields).raw(u" from "_s);
            q.ident(cenik);
            TSRecord empty;
            empty.Define(database, cenik, fields);
            db::Statement st = database.prepare(q);
            while (st.next()) {
                const QString key = keyText(st.text(0), st.text(1));
                if (!wanted.contains(key))
                    continue;
                TSRecord row = empty;
                // The two key columns come first in the select, so field f of the list stands in
                // column f + 2. Null is kept as an empty variant, apart from a real zero or empty
                // text.
                for (int f = 0; f < int(fields.size()); ++f)
                    row.Assign(f, st.isNull(f + 2) ? QVariant() : st.value(f + 2));
                read.insert(key, row);
            }
        }
        const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
        const QDateTime now = QDateTime::currentDateTime();
        QHash<QString, QString> statements;  // changed fields -> the prepared update
        // The rows of one command mostly change the same fields: the last
        // row's statement serves the next one without looking it up.
        QStringList lastNames;
        QString lastSql;
        auto tx = database.begin();
        const int total = int(rows.size());
        for (int i = 0; i < total; ++i) {
            const TCenikKey& key = rows[std::size_t(i)];
            TSRecord row;
            if (many) {
                const auto found = read.constFind(keyText(key.first, key.second));
                if (found == read.cend())
                    continue;  // deleted meanwhile: nothing to change
                row = *found;
            } else if (!m_s.ReadByKey(m_s.taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {key.first, key.second}, fields,
                                      row)) {
                continue;
            }
            // The row's new values with its stamp, by one prepared update
            // per set of changed fields.
            const TSFieldValues values = change(row);
            QStringList names;
            QVariantList bound;
            for (const auto& [name, value] : values) {
                names << name;
                bound << value;
            }
            // The order must follow the update's text: new values, stamp, then the key of the
            // where clause. Filling the stock price binds five values: price, user, time,
            // warehouse and item.
            names << u"UID"_s << u"Zmeneno"_s;
            bound << uid << now << key.first << key.second;
            if (names != lastNames) {
                const QString signature = names.join(u',');
                auto sql = statements.constFind(signature);
                // Only the text of the statement is kept; the empty values here just make its
                // placeholders, and the real ones are bound for each row.
                if (sql == statements.cend())
                    sql = statements.insert(
                        signature,
                        SqlBuilder::update(cenik, names, QVariantList(names.size()),
                                           SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {QString(), QString()}))
                            .sql());
                lastNames = names;
                lastSql = *sql;
            }
            database.queue(lastSql, bound);
            // Asked after the row's update is queued, so a stop takes back this row with all
            // before it, even when it comes at the last one.
            if (!Step(i + 1, total)) {
                error = StoppedText();
                tx.rollback();
                Refresh();
                return false;
            }
        }
        tx.commit();
        ok = true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        ok = false;
    }
    Refresh();
    return ok;
}

// CenikMarginChange works out the new prices of one row. The function passed on refers to local
// variables, which holds because ChangeRows calls it only before returning.
bool TCenikBulk::RecalcPrices(const std::vector<TCenikKey>& rows, bool add, const double margins[5], QString& error)
{
    const double m[5] = {margins[0], margins[1], margins[2], margins[3], margins[4]};
    return ChangeRows(
        rows, TdmSSklad::CenikMarginFields(),
        [&](const TSRecord& row) { return TdmSSklad::CenikMarginChange(row, add, m); }, error);
}

bool TCenikBulk::FillStockPrice(const std::vector<TCenikKey>& rows, QString& error)
{
    return ChangeRows(
        rows, {u"NakupniCena"_s},
        [](const TSRecord& row) {
            return TSFieldValues{{u"SkladovaCena"_s, row.Float(u"NakupniCena"_s)}};
        },
        error);
}

// The old rate is read but plays no part: 21 writes 21.0 to both rate fields, also where it stood
// already, and such a row still gets a new stamp.
bool TCenikBulk::ChangeVatRate(const std::vector<TCenikKey>& rows, int rate, QString& error)
{
    return ChangeRows(
        rows, {u"ESazbaDPHn"_s},
        [rate](const TSRecord&) {
            return TSFieldValues{{u"ESazbaDPHn"_s, double(rate)}, {u"ESazbaDPHp"_s, double(rate)}};
        },
        error);
}

// Only an account with 0 analytic sub-accounts passes, and a Null number counts as 0. An account
// with 3 of them and one missing from the chart get the same message. An empty account passes
// without a query, because FillAccount uses it to empty the field.
bool TCenikBulk::CheckAccount(const QString& ucet, QString& error)
{
    error.clear();
    if (ucet.isEmpty())
        return true;
    db::Database& database = m_s.SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"PocetAU"_s).raw(u" from "_s).ident(database.requireTable(u"LROZVRH.DB"_s));
    q.where(SqlBuilder::equals({u"Ucet"_s}, {ucet}));
    db::Statement st = database.prepare(q);
    // An account missing from the chart counts as one with sub-accounts.
    const int pocetAU = !st.next() ? 100 : (st.isNull(0) ? 0 : int(st.integer(0)));
    if (pocetAU != 0) {
        error = u"Na zadaný účet(%1) nelze účtovat. Změňte účet."_s.arg(ucet);
        return false;
    }
    return true;
}

bool TCenikBulk::FillAccount(const std::vector<TCenikKey>& rows, const QString& ucet, QString& error)
{
    if (!CheckAccount(ucet, error))
        return false;
    return ChangeRows(
        rows, {u"Ucet"_s},
        [&ucet](const TSRecord&) {
            return TSFieldValues{
                {u"Ucet"_s, ucet.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(ucet)}};
        },
        error);
}

// Takes the same steps as ChangeRows up to the transaction, but leaves reading and writing to
// RecalcCenikItems. The first entry of its list of failures becomes the message, and the batches
// already done are rolled back too.
bool TCenikBulk::RecalcAverageStockPrice(const std::vector<TCenikKey>& rows, QString& error)
{
    error.clear();
    bool ok = false;
    try {
        error = EditRefusal(rows);
        if (!error.isEmpty())
            return false;
        db::Database& database = m_s.SharedDb();
        TCenikItemLocks locks(database, m_s.taCenik);
        TCenikKey refused;
        if (!locks.Acquire(rows, error, &refused)) {
            error = RowName(refused) + error;
            return false;
        }
        // The recalculation's own units join this one: any failed item
        // rolls back every item.
        auto tx = database.begin();
        QStringList failed;
        const std::size_t batch = 500;
        // The user can stop between batches: 1200 rows go as 500, 500 and 200, with progress
        // reported at 500, 1000 and 1200.
        for (std::size_t from = 0; from < rows.size(); from += batch) {
            const std::vector<TCenikKey> part(rows.begin() + std::ptrdiff_t(from),
                                              rows.begin() + std::ptrdiff_t(std::min(rows.size(), from + batch)));
            if (!m_s.RecalcCenikItems(part, &failed)) {
                error = failed.value(0);
                tx.rollback();
                Refresh();
                return false;
            }
            if (!Step(int(from + part.size()), int(rows.size()))) {
                error = StoppedText();
                tx.rollback();
                Refresh();
                return false;
            }
        }
        tx.commit();
        ok = true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    Refresh();
    return ok;
}

// The current record decides the warehouse, so the price list must be open and not empty. The rows
// collected here serve only the rights and the locks; the calculation is a single call and reports
// no progress.
bool TCenikBulk::RecalcStockQuantity(bool wholeWarehouse, QString& error)
{
    error.clear();
    TFTable& cenik = m_s.taCenik;
    if (!cenik.Active() || cenik.IsEmpty()) {
        error = u"Ceník nemá žádnou položku."_s;
        return false;
    }
    const QString sklad = cenik.FieldByName(u"Sklad"_s)->AsString();
    bool ok = false;
    try {
        db::Database& database = m_s.SharedDb();
        std::vector<TCenikKey> rows;
        if (!wholeWarehouse) {
            rows.emplace_back(sklad, cenik.FieldByName(u"PolozkaSkladu"_s)->AsString());
        } else {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"PolozkaSkladu"_s).raw(u" from "_s);
            q.ident(database.requireTable(cenik.TableName())).where(SqlBuilder::equals({u"Sklad"_s}, {sklad}));
            db::Statement st = database.prepare(q);
            while (st.next())
                rows.emplace_back(sklad, st.text(0));
        }
        error = EditRefusal(rows);
        if (!error.isEmpty())
            return false;
        TCenikItemLocks locks(database, cenik);
        TCenikKey refused;
        if (!locks.Acquire(rows, error, &refused)) {
            error = RowName(refused) + error;
            return false;
        }
        auto tx = database.begin();
        ok = m_s.UpdateCenikMnozstviBySql(!wholeWarehouse, sklad, false);
        if (ok)
            tx.commit();
        else {
            error = FailureText();
            tx.rollback();
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        ok = false;
    }
    Refresh();
    return ok;
}

// Goes through the source's items in key order and appends those the target lacks, each read whole
// and written under the target's key. Copying a warehouse onto itself finds its items present and
// adds nothing.
bool TCenikBulk::CopyCenik(const QString& source, const QString& target, int& added, QString& error)
{
    added = 0;
    error.clear();
    bool ok = false;
    // The copy writes whole rows as they are: the price-list rules do not run.
    invoicing::TdmS::TCheckSwitchOff checksOff(m_s.InvoiceCheckSwitches.CenikChecksOn);
    try {
        error = AppendRefusal();
        if (!error.isEmpty())
            return false;
        db::Database& database = m_s.SharedDb();
        const QString cenik = database.requireTable(m_s.taCenik.TableName());
        std::vector<QString> items;
        {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"PolozkaSkladu"_s).raw(u" from "_s).ident(cenik);
            q.where(SqlBuilder::equals({u"Sklad"_s}, {source}));
            q.append(SqlBuilder::orderBy({u"PolozkaSkladu"_s}, {false}));
            db::Statement st = database.prepare(q);
            while (st.next())
                items.push_back(st.text(0));
        }
        // The fields copied: every field of the row but its stamp; the stock
        // figures and last prices and dates start empty in the target.
        static const QStringList zero = {u"Mnozstvi"_s,  u"SkladovaCena"_s, u"Blokace"_s,    u"Rezervace"_s,
                                         u"Objednano"_s, u"PosNakcena"_s,   u"PosProdCena"_s};
        static const QStringList cleared = {u"DatPosProdeje"_s, u"DatPosNakupu"_s, u"DatPosPohybu"_s};
        auto tx = database.begin();
        const int total = int(items.size());
        for (int i = 0; i < total; ++i) {
            const QString& polozka = items[std::size_t(i)];
            TSRecord existing;
            if (!m_s.ReadByKey(m_s.taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {target, polozka}, {u"Nazev"_s},
                               existing)) {
                TSRecord row;
                m_s.ReadCenikRecord(source, polozka, row);
                TSFieldValues values = {{u"Sklad"_s, target}, {u"PolozkaSkladu"_s, polozka}};
                // The first rule that fits decides: a source row with a stock of 40 and a purchase
                // price of 12 arrives with stock 0 and purchase price 12. Dates are cleared to a
                // Null of date type.
                for (const QString& field : row.Fields()) {
                    if (field == u"Zmeneno"_s)
                        continue;
                    if (zero.contains(field))
                        values.emplace_back(field, 0.0);
                    else if (cleared.contains(field))
                        values.emplace_back(field, QVariant(QMetaType::fromType<QDate>()));
                    else if (field == u"Prepocet"_s)
                        values.emplace_back(field, false);
                    else
                        values.emplace_back(field, row.Value(field));
                }
                QString message;
                // One refused item undoes the whole copy, so the target is not left with a part of
                // it.
                if (!m_s.WriteCenikRecord(target, polozka, values, true, false, message)) {
                    error = RowName({target, polozka}) + message;
                    tx.rollback();
                    Refresh();
                    return false;
                }
                // Items found in the target move the progress on but are not counted: 10 source
                // items of which 4 exist there give 6.
                ++added;
            }
            if (!Step(i + 1, total)) {
                error = StoppedText();
                added = 0;
                tx.rollback();
                Refresh();
                return false;
            }
        }
        tx.commit();
        ok = true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        added = 0;
    }
    Refresh();
    return ok;
}

}  // namespace pelorn::warehouse
