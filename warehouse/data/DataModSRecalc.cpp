/*
 * Recomputes the quantity, prices and running values of warehouse items by replaying their
 * movements in order through StockStep, and replays them up to a chosen day to report the stock of
 * that day. RecalcCenikFromPohyby takes item keys from the price list's view; RecalcCenikItems
 * compares the replay with the stored values and writes the differences. StockToDate works in
 * memory, and ComputeStockStateAtDate and CheckStockToDate put its result into tables of a work
 * database. Both replays rest on the row order of MovementOrder and the column positions in
 * kMovementColumns.
 */
#include "warehouse/data/DataModSSklad.h"

#include "foundation/FRounding.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QCenikItemLocks.h"
#include "warehouse/data/QSkladRules.h"
#include "warehouse/data/QStockValuation.h"

#include <QHash>
#include <QSet>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Items recalculated from one read of their movements.
constexpr int kItemsPerBatch = 500;

// The order matters: the key query reads column 0 as Sklad and column 1 as PolozkaSkladu, and the
// item update pairs these names with values given in the same order.
const QStringList kKeyFields = {u"Sklad"_s, u"PolozkaSkladu"_s};

// The item index compares without case.
const QString kCompareAsIndex = u" collate "_s + QLatin1String(db::kCollationCzechCI);

// The pass over items without movements splits this text again at the first tab. Sklad must
// therefore hold no tab, while one inside PolozkaSkladu survives the split.
QString KeyText(const QString& sklad, const QString& polozka) { return sklad + u'\t' + polozka; }

// (Sklad = ? and PolozkaSkladu in (?, ...)) or ...: the listed items,
// grouped by warehouse so that the item index seeks each of them.
SqlBuilder ItemsCondition(const std::vector<std::pair<QString, QString>>& items, size_t from, size_t to)
{
    // Items (A, 1), (B, 7), (A, 2) become two groups: A with 1 and 2, then B with 7. The range
    // must not be empty, as bare brackets are no SQL condition; the caller's loop guarantees from
    // < to.
    QMap<QString, QVariantList> byWarehouse;
    for (size_t i = from; i < to; ++i)
        byWarehouse[items[i].first].append(items[i].second);
    SqlBuilder q;
    q.raw(u"("_s);
    bool first = true;
    for (auto it = byWarehouse.cbegin(); it != byWarehouse.cend(); ++it) {
        if (!first)
            q.raw(u" or "_s);
        first = false;
        q.raw(u"("_s).ident(u"Sklad"_s).raw(kCompareAsIndex + u" = "_s).value(it.key()).raw(u" and "_s);
        q.ident(u"PolozkaSkladu"_s).raw(kCompareAsIndex + u" in ("_s).valueList(it.value()).raw(u"))"_s);
    }
    q.raw(u")"_s);
    return q;
}

// The columns of a movement the valuation reads, in the order the
// recalculation and the stock to a date read them.
const QStringList kMovementColumns = {u"Sklad"_s,      u"PolozkaSkladu"_s,  u"Datum"_s,         u"SmerToku"_s,
                                      u"Prevod"_s,     u"JednotkovaCena"_s, u"ZaklJednVJedn"_s, u"AditMnozstvi"_s,
                                      u"Firma"_s,      u"FirmaNazev"_s,     u"Klic"_s,          u"SkladovaCena"_s,
                                      u"AktStavSkl"_s, u"PorusCasPosl"_s};

// Sklad, PolozkaSkladu, Datum, receipts before issues, order of entry.
SqlBuilder MovementOrder()
{
    return SqlBuilder::orderBy({u"Sklad"_s, u"PolozkaSkladu"_s, u"Datum"_s, u"SmerToku"_s, u"Klic"_s},
                               {false, false, false, true, false});
}

// The numbers are positions in kMovementColumns, so moving a column there means changing them
// here. Positions 0 and 1 and those from 10 on are left to the callers, which lets StockToDate
// select the first ten columns alone.
TStockMovement MovementOf(const db::Statement& st)
{
    TStockMovement m;
    m.Datum = st.date(2);
    m.Prijem = st.integer(3) > 0;
    m.Prevod = st.boolean(4);
    m.JednotkovaCena = st.real(5);
    m.ZaklJednVJedn = st.real(6);
    m.AditMnozstvi = st.real(7);
    m.Firma = st.text(8);
    m.FirmaNazev = st.text(9);
    return m;
}

struct StoredMovement {
    TStockMovement movement;
    qint64 Klic = 0;
    double SkladovaCena = 0.0, AktStavSkl = 0.0;
    bool PorusCasPosl = false;
};

// The price-list values the replay is compared with. Entries are made from the requested keys
// first, so Found stays false for a key whose row was not read.
struct StoredItem {
    bool Found = false;
    double Mnozstvi = 0.0, SkladovaCena = 0.0, PosNakcena = 0.0, PosProdCena = 0.0;
    bool Prepocet = false, AktualDodav = false;
    QString Dodavatel, NazevDodavatele;
};

}  // namespace

// --- the recalculation ---------------------------------------------------------------------------------

std::vector<std::pair<QString, QString>> TdmSSklad::CenikItemsInView(bool wholeSet)
{
    std::vector<std::pair<QString, QString>> items;
    const auto current = [this] {
        return std::pair{taCenik.FieldByName(u"Sklad"_s)->AsString(),
                         taCenik.FieldByName(u"PolozkaSkladu"_s)->AsString()};
    };
    if (!wholeSet) {
        if (taCenik.Active() && !taCenik.IsEmpty())
            items.push_back(current());
        return items;
    }
    bool complete = true;
    // A closed table leaves complete at true and the condition empty, so the statement below then
    // lists the whole price list.
    const SqlBuilder condition = taCenik.Active() ? taCenik.ViewCondition(&complete) : SqlBuilder();
    if (!complete) {
        // A filter the statement cannot say: the price list's own walk.
        const auto here = current();
        // The walk moves the table's own cursor, so the starting key is taken before it and
        // located again after it, while the controls are still disabled.
        taCenik.DisableControls();
        for (taCenik.First(); !taCenik.Eof(); taCenik.Next())
            items.push_back(current());
        taCenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{here.first, here.second}), {});
        taCenik.EnableControls();
        return items;
    }
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList(kKeyFields).raw(u" from "_s).ident(database.requireTable(taCenik.TableName()));
    q.where(condition).append(SqlBuilder::orderBy(kKeyFields, {false, false}));
    db::Statement st = database.prepare(q);
    while (st.next())
        items.emplace_back(st.text(0), st.text(1));
    return items;
}

bool TdmSSklad::RecalcCenikFromPohyby(bool wholeSet, QStringList* failedItems)
{
    const bool ok = RecalcCenikItems(CenikItemsInView(wholeSet), failedItems);
    // Done after failures too, since the items that succeeded are committed. A table being edited
    // is left alone.
    for (TFTable* table : {&taCenik, &taPohyby})
        if (table->Active() && table->State() == dataset::TDataSetState::dsBrowse)
            table->Refresh();
    return ok;
}

namespace {

// What the recalculation writes for one item: the movements whose values
// changed and the item's changed fields.
struct ItemChange {
    QString Sklad, PolozkaSkladu;
    std::vector<std::pair<qint64, TStockStepResult>> Movements;
    // Fields and Values grow together: a value belongs to the name at the same position.
    QStringList Fields;
    QVariantList Values;
};

}  // namespace

// Reads the stored items, replays the movements into a list of changes, then writes that list in
// one transaction, so nothing is written while movements are still being read. An empty item list
// returns true. failedItems, when given, is cleared first and gets one text for each failed item.
bool TdmSSklad::RecalcCenikItems(const std::vector<std::pair<QString, QString>>& items, QStringList* failedItems)
{
    if (failedItems)
        failedItems->clear();
    db::Database& database = SharedDb();
    const bool oceneni = GetSklParOceneniSkladu();
    const QString cenik = database.requireTable(taCenik.TableName());
    const QString pohyby = database.requireTable(taPohyby.TableName());
    // Built once for its SQL text; the zeros and false only mark places. The write loop supplies
    // values in the same order, with Klic last.
    const SqlBuilder movementUpdate =
        SqlBuilder::update(pohyby, {u"SkladovaCena"_s, u"AktStavSkl"_s, u"PorusCasPosl"_s}, {0.0, 0.0, false},
                           SqlBuilder::equals({u"Klic"_s}, {0}));
    int failures = 0;

    // A few items are sought through the item index (compared without case
    // as it is built, the exact key checked here); many are read by one
    // ordered statement over all movements.
    const bool all = items.size() > size_t(kItemsPerBatch);
    // For a list that is not empty the body runs once. With 500 items it covers 0 to 500 through
    // the item condition; with 501 the condition is empty, both tables are read whole and the
    // wanted items are picked by the hash.
    for (size_t from = 0; from < items.size(); from += all ? items.size() : kItemsPerBatch) {
        const size_t to = all ? items.size() : std::min(items.size(), from + kItemsPerBatch);
        const SqlBuilder condition = all ? SqlBuilder() : ItemsCondition(items, from, to);

        QHash<QString, StoredItem> stored;
        for (size_t i = from; i < to; ++i)
            stored.insert(KeyText(items[i].first, items[i].second), StoredItem());
        {
            SqlBuilder q;
            q.raw(u"select "_s)
                .identList({u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s, u"SkladovaCena"_s, u"PosNakcena"_s,
                            u"PosProdCena"_s, u"Prepocet"_s, u"AktualDodav"_s, u"Dodavatel"_s, u"NazevDodavatele"_s})
                .raw(u" from "_s)
                .ident(cenik)
                .where(condition);
            db::Statement st = database.prepare(q);
            while (st.next()) {
                const auto found = stored.find(KeyText(st.text(0), st.text(1)));
                // Drops rows whose key differs from the requested one in case and, in the whole
                // read, items nobody asked for.
                if (found == stored.end())
                    continue;
                StoredItem& item = *found;
                item.Found = true;
                item.Mnozstvi = st.real(2);
                item.SkladovaCena = st.real(3);
                item.PosNakcena = st.real(4);
                item.PosProdCena = st.real(5);
                item.Prepocet = st.boolean(6);
                item.AktualDodav = st.boolean(7);
                item.Dodavatel = st.text(8);
                item.NazevDodavatele = st.text(9);
            }
        }

        // The running state of each item from its movements in date order;
        // only what differs from the stored values is kept for writing.
        std::vector<ItemChange> changes;
        QSet<QString> seen;
        // Closes one item: an item that already agrees with its movements is neither locked nor
        // written. The change is moved into the list, so the replay loop assigns a fresh one
        // before it goes on.
        const auto finish = [&](const QString& sklad, const QString& polozka, const StoredItem& item,
                                const TStockState& state, bool negative, ItemChange& change) {
            // The comparisons below are exact, so even a difference in the last digit is written.
            const auto set = [&](const QString& name, const QVariant& value, bool differs) {
                if (differs) {
                    change.Fields << name;
                    change.Values << value;
                }
            };
            set(u"Mnozstvi"_s, state.Mnozstvi, state.Mnozstvi != item.Mnozstvi);
            if (oceneni)
                set(u"SkladovaCena"_s, state.SkladovaCena, state.SkladovaCena != item.SkladovaCena);
            set(u"PosNakcena"_s, state.PosNakcena, state.PosNakcena != item.PosNakcena);
            set(u"PosProdCena"_s, state.PosProdCena, state.PosProdCena != item.PosProdCena);
            set(u"Prepocet"_s, negative, negative != item.Prepocet);
            // The supplier follows the movements only for items with AktualDodav set; otherwise
            // the stored one is kept.
            if (item.AktualDodav) {
                set(u"Dodavatel"_s, state.Dodavatel, state.Dodavatel != item.Dodavatel);
                set(u"NazevDodavatele"_s, state.NazevDodavatele, state.NazevDodavatele != item.NazevDodavatele);
            }
            if (!change.Fields.isEmpty() || !change.Movements.empty()) {
                change.Sklad = sklad;
                change.PolozkaSkladu = polozka;
                changes.push_back(std::move(change));
            }
        };
        const auto initial = [&](const StoredItem& item) {
            TStockState state;
            // With the valuation off the stock price stays the item's.
            if (!oceneni)
                state.SkladovaCena = item.SkladovaCena;
            return state;
        };
        {
            SqlBuilder q;
            q.raw(u"select "_s).identList(kMovementColumns).raw(u" from "_s).ident(pohyby);
            q.where(condition).append(MovementOrder());
            db::Statement st = database.prepare(q);
            QString sklad, polozka, key;
            const StoredItem* item = nullptr;
            TStockState state;
            bool negative = false;
            ItemChange change;
            while (st.next()) {
                const QString rowSklad = st.text(0), rowPolozka = st.text(1);
                if (rowSklad != sklad || rowPolozka != polozka) {
                    if (item)
                        finish(sklad, polozka, *item, state, negative, change);
                    sklad = rowSklad;
                    polozka = rowPolozka;
                    key = KeyText(sklad, polozka);
                    const auto found = stored.constFind(key);
                    // Null makes the loop skip the item's rows. The pointer stays valid because
                    // nothing is inserted into the hash after its first filling.
                    item = found != stored.cend() && found->Found ? &*found : nullptr;
                    if (item) {
                        seen.insert(key);
                        state = initial(*item);
                    }
                    negative = false;
                    change = ItemChange();
                }
                if (!item)
                    continue;
                // Tested before the step, so it sees the quantity left by the previous movement.
                // Quantities of 5, -3 and 7 after three movements set the flag at the third row;
                // an item that ends at -3 after its second movement leaves it false.
                if (RoundEx(-6, state.Mnozstvi) < 0.0)
                    negative = true;
                const TStockStepResult step = StockStep(state, MovementOf(st), oceneni);
                // Positions 11 to 13 are SkladovaCena, AktStavSkl and PorusCasPosl. A movement
                // with PorusCasPosl set is rewritten even if its numbers agree, because the write
                // clears that flag.
                if (step.SkladovaCena != st.real(11) || step.AktStavSkl != st.real(12) || st.boolean(13))
                    change.Movements.emplace_back(st.int64(10), step);
            }
            if (item)
                finish(sklad, polozka, *item, state, negative, change);
        }
        // Items without movements: all zero.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            // An item missing from the price list is passed over here and in the replay, and is
            // not counted as a failure.
            if (!it->Found || seen.contains(it.key()))
                continue;
            ItemChange change;
            finish(it.key().section(u'\t', 0, 0), it.key().section(u'\t', 1), *it, initial(*it), false, change);
        }

        // One savepoint per item under its record lock: a failing item is
        // rolled back alone and named.
        auto tx = database.begin();
        for (const ItemChange& change : changes) {
            QString error;
            TCenikItemLocks lock(database, taCenik);
            // The text in error is what marks a failure below: a refused lock leaves its reason
            // there, and so does an engine error during the write.
            if (lock.Acquire({{change.Sklad, change.PolozkaSkladu}}, error)) {
                RunInSavepointUnit(
                    database,
                    [&] {
                        for (const auto& [klic, step] : change.Movements)
                            database.queue(movementUpdate.sql(),
                                           {step.SkladovaCena, step.AktStavSkl, false, QVariant::fromValue(klic)});
                        // An item whose movements alone changed has no field to set, and an update
                        // without columns is not valid SQL.
                        if (!change.Fields.isEmpty())
                            database.exec(SqlBuilder::update(
                                cenik, change.Fields, change.Values,
                                SqlBuilder::equals(kKeyFields, {change.Sklad, change.PolozkaSkladu})));
                        return true;
                    },
                    [&](const db::EngineError& e) { error = e.message(); });
            }
            if (!error.isEmpty()) {
                ++failures;
                if (failedItems)
                    failedItems->append(change.Sklad + u'/' + change.PolozkaSkladu + u": "_s + error);
            }
        }
        tx.commit();
    }
    return failures == 0;
}

// --- the stock to a date ------------------------------------------------------------------------------

bool TdmSSklad::StockToDate(const QString& sklad, bool allWarehouses, const QDate& datum, std::vector<TSStockRow>& rows,
                            std::vector<TSStockError>& errors)
{
    // Each item with a movement up to and including datum gets one row, even if its quantity comes
    // out zero; an item without one is not listed. With allWarehouses true, sklad is ignored.
    rows.clear();
    errors.clear();
    db::Database& database = SharedDb();
    const bool oceneni = GetSklParOceneniSkladu();
    const QString cenik = database.requireTable(taCenik.TableName());

    // What the result rows show of each item.
    QHash<QString, TSStockRow> itemRows;
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"SkladovaCena"_s, u"Jednotka"_s, u"Ucet"_s,
                        u"TypPolozky"_s})
            .raw(u" from "_s)
            .ident(cenik);
        if (!allWarehouses)
            q.where(SqlBuilder::equals({u"Sklad"_s}, {sklad}));
        db::Statement st = database.prepare(q);
        while (st.next()) {
            TSStockRow& row = itemRows[KeyText(st.text(0), st.text(1))];
            row.Nazev = st.text(2);
            row.SkladovaCena = st.real(3);
            row.Jednotka = st.text(4);
            row.Ucet = st.text(5);
            row.TypPolozky = st.text(6);
        }
    }

    SqlBuilder condition;
    condition.ident(u"Datum"_s).raw(u" <= "_s).value(datum);
    if (!allWarehouses)
        condition = SqlBuilder::combine(condition, u"and"_s, SqlBuilder::equals({u"Sklad"_s}, {sklad}));
    SqlBuilder q;
    // Klic still decides the order of rows within a day although it is not among the ten selected
    // columns.
    q.raw(u"select "_s).identList(kMovementColumns.mid(0, 10)).raw(u" from "_s);
    q.ident(database.requireTable(taPohyby.TableName())).where(condition).append(MovementOrder());
    db::Statement st = database.prepare(q);

    QString currentSklad, currentPolozka;
    bool any = false;
    TStockState state;
    const auto finish = [&] {
        // For a movement whose item is not in the price list this gives a default row, so the item
        // is still reported, without a name.
        TSStockRow row = itemRows.value(KeyText(currentSklad, currentPolozka));
        row.Sklad = currentSklad;
        row.PolozkaSkladu = currentPolozka;
        row.Mnozstvi = state.Mnozstvi;
        // The value is always the price computed from the movements; the
        // price shown is the price list's while the valuation is off.
        row.CelkemSkl = state.SkladovaCena * state.Mnozstvi;
        // With a quantity of 4, a computed price of 25 and a list price of 30, CelkemSkl is 100
        // either way; the price shown is 25 with the valuation on and 30 with it off.
        if (oceneni)
            row.SkladovaCena = state.SkladovaCena;
        rows.push_back(row);
    };
    while (st.next()) {
        const QString s = st.text(0), p = st.text(1);
        if (!any || s != currentSklad || p != currentPolozka) {
            if (any)
                finish();
            any = true;
            currentSklad = s;
            currentPolozka = p;
            state = TStockState();
        }
        const TStockMovement movement = MovementOf(st);
        // The last argument is fixed at true so that CelkemSkl has a computed price even with the
        // valuation off.
        StockStep(state, movement, true);
        // The margin absorbs float residue: -0.0000005 passes, -0.00001 is an error. Each movement
        // that leaves the item below it adds an entry, so three in a row give three errors.
        if (state.Mnozstvi < -0.000001) {
            TSStockError error;
            error.Datum = movement.Datum;
            error.Sklad = s;
            error.PolozkaSkladu = p;
            error.Nazev = itemRows.value(KeyText(s, p)).Nazev;
            error.Mnozstvi = state.Mnozstvi;
            errors.push_back(error);
        }
    }
    if (any)
        finish();
    return errors.empty();
}

// Rebuilds SKONTRSKL and SERRTAB in the work database, replacing those of an earlier call, and
// fills them for all warehouses. skontrTable receives the name of the first. The result is false
// when some movement left a quantity below zero.
bool TdmSSklad::CheckStockToDate(db::Database& work, QString& skontrTable, const QDate& datum)
{
    db::Database& database = SharedDb();
    const db::TableDef cenik = database.tableDef(database.requireTable(taCenik.TableName()));
    const db::TableDef pohyby = database.tableDef(database.requireTable(taPohyby.TableName()));
    const auto fieldsOf = [](const db::TableDef& def, const QStringList& names) {
        // Copying the definitions gives the work columns the same types as their sources. A name
        // the table does not have is left out.
        std::vector<db::FieldDef> fields;
        for (const QString& name : names)
            if (const db::FieldDef* field = def.field(name))
                fields.push_back(*field);
        return fields;
    };
    db::TableDef result;
    result.name = u"SKONTRSKL"_s;
    result.fields = fieldsOf(cenik, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"SkladovaCena"_s, u"Mnozstvi"_s,
                                     u"Jednotka"_s, u"Ucet"_s, u"TypPolozky"_s});
    result.fields.push_back({u"CELKEMSKL"_s, db::FieldType::Float, 1});
    db::TableDef errorTable;
    errorTable.name = u"SERRTAB"_s;
    errorTable.fields = fieldsOf(pohyby, {u"Datum"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s});
    errorTable.fields.push_back(fieldsOf(cenik, {u"Mnozstvi"_s}).front());

    auto tx = work.begin();
    for (const db::TableDef* def : {&result, &errorTable}) {
        if (work.tableExists(def->name))
            work.dropTable(def->name);
        work.createTable(*def);
    }
    skontrTable = work.requireTable(result.name);
    const bool ok =
        ComputeStockStateAtDate(QString(), true, work, work.requireTable(errorTable.name), skontrTable, datum);
    tx.commit();
    return ok;
}

// Inserts the rows and errors of StockToDate into two existing tables of work. They are not
// emptied here, so earlier content stays. The result tells whether any stock error was found, not
// whether the inserts worked.
bool TdmSSklad::ComputeStockStateAtDate(const QString& sklad, bool allWarehouses, db::Database& work,
                                        const QString& errorTable, const QString& stateTable, const QDate& datum)
{
    std::vector<TSStockRow> rows;
    std::vector<TSStockError> errors;
    const bool ok = StockToDate(sklad, allWarehouses, datum, rows, errors);
    auto tx = work.begin();
    // One prepared insert bound again for every item.
    db::Statement insertRow =
        work.prepare(SqlBuilder::insert(stateTable,
                                        {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"SkladovaCena"_s, u"Mnozstvi"_s,
                                         u"Jednotka"_s, u"Ucet"_s, u"TypPolozky"_s, u"CELKEMSKL"_s},
                                        QVariantList(9)));
    for (const TSStockRow& r : rows) {
        // Parameters are numbered from 1 in the order of the insert's column list, so the two
        // change together.
        insertRow.bind(1, r.Sklad).bind(2, r.PolozkaSkladu).bind(3, r.Nazev).bind(4, r.SkladovaCena);
        insertRow.bind(5, r.Mnozstvi).bind(6, r.Jednotka).bind(7, r.Ucet).bind(8, r.TypPolozky).bind(9, r.CelkemSkl);
        insertRow.queue();
        insertRow.reset();
    }
    const QString insertError =
        SqlBuilder::insert(errorTable, {u"Datum"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Mnozstvi"_s},
                           QVariantList(5))
            .sql();
    for (const TSStockError& e : errors)
        work.queue(insertError, {e.Datum, e.Sklad, e.PolozkaSkladu, e.Nazev, e.Mnozstvi});
    tx.commit();
    return ok;
}

}  // namespace pelorn::warehouse
