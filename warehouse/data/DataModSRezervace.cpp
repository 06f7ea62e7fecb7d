// Reservation rows (SREZERV) and the three committed quantities of the
// price list they make: Rezervace (reserved for customers' orders),
// Objednano (ordered from suppliers) and Blokace (blocked by issued
// invoices not yet out of the warehouse). A row and the counter it moves are
// written in one unit of work, after the record locks of the items it moves
// are taken, so that no station ever sees a row without its counter.

#include "warehouse/data/DataModSSklad.h"

#include "data/DMasterTotals.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "foundation/FRounding.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "warehouse/data/QCenikItemLocks.h"
#include "warehouse/data/QSRefusals.h"
#include "warehouse/data/QSkladRules.h"

namespace pelorn::warehouse {

using dataset::TDataSet;
using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kRezCenikCaption = u"Ceník"_s;
const QString kRezItemsCaption = u"Položky skladových operací"_s;

// Quantities are kept to six places, so that many changes of one counter
// never leave a remainder of binary fractions.
double RezQ6(double value) { return RoundEx(-6, value); }

// A stored reservation row as DeleteDokladRezervace reads it before it changes anything. It
// carries what is needed to take the row's quantity off its counter (item, Agenda, SmerToku,
// AditMnozstvi) and the KlicPol that, with the document key, names the row to delete.
struct TRezStoredRow {
    QString Sklad, PolozkaSkladu, Agenda;
    double AditMnozstvi = 0.0;
    // SmerToku counts only by its sign: below zero picks the customers' counter, zero and above
    // the suppliers' one, unless the agenda is VF.
    int SmerToku = 0, KlicPol = 0;
};

}  // namespace

// Picks the one price-list counter that a reservation row moves. The agenda is looked at first, so
// a VF row moves Blokace whatever its direction. For another agenda, SmerToku -1 gives Rezervace,
// while 1 and also 0 give Objednano. Writing, deleting and summing must all choose through this
// method, or a quantity would be added to one counter and later taken from another.
QString TdmSSklad::RezervaceCounterField(const QString& agenda, int smerToku)
{
    if (agenda == u"VF"_s)
        return u"Blokace"_s;
    return smerToku < 0 ? u"Rezervace"_s : u"Objednano"_s;
}

// Moves the counter by the difference between the old and the new base quantity. On the same item,
// a row going from 5 to 8 adds 3. When the warehouse or the item changed, the old item loses 5 and
// the new one gains 8. A new row is passed with an old quantity of 0, a deleted one with a new
// quantity of 0. The caller holds the item locks, because each counter is read, changed and
// written back.
bool TdmSSklad::ApplyRezervaceToCenik(const QString& sklad, const QString& oldSklad, const QString& polozkaSkladu,
                                      const QString& oldPolozkaSkladu, const QString& agenda, double aditMnozstvi,
                                      int smerToku, double oldAditMnozstvi, QString& errorText)
{
    errorText.clear();
    const QString counter = RezervaceCounterField(agenda, smerToku);
    // One step on one item. The three counters are read together and handed back together, so the
    // two that are not chosen keep the values just read.
    const auto move = [&](const QString& s, const QString& p, double delta, QString& message) {
        TSRecord item;
        if (!ReadCenikRecord(s, p, item))
            return true;  // a missing item has no counter to keep
        double objednano = item.Float(u"Objednano"_s), rezervace = item.Float(u"Rezervace"_s),
               blokace = item.Float(u"Blokace"_s);
        // The reference makes the next line change only the chosen local, which then goes into the
        // write below.
        double& value = counter == u"Blokace"_s ? blokace : counter == u"Rezervace"_s ? rezervace : objednano;
        value = RezQ6(value + delta);
        return SetCenikRezervace(s, p, message, objednano, rezervace, blokace);
    };
    bool ok = true;
    double old = oldAditMnozstvi;
    if (oldSklad != sklad || oldPolozkaSkladu != polozkaSkladu) {
        QString message;
        ok = move(oldSklad, oldPolozkaSkladu, -oldAditMnozstvi, message);
        errorText += message;
        // The old quantity has already left the old item, so the new item receives the full new
        // quantity and not a difference.
        old = 0.0;
    }
    QString message;
    // The call stands before "&& ok" so that the second move is tried even after the first one
    // failed; errorText then holds the messages of both.
    ok = move(sklad, polozkaSkladu, aditMnozstvi - old, message) && ok;
    errorText += message;
    return ok;
}

// Inserts or updates one reservation row and moves its counter with it. A row that cannot be
// written gives false with the reason in rowError. A missing lock or a refused counter does not
// return but raises a refusal built on cenikError, so callers must be ready for both ways out.
bool TdmSSklad::SaveRezervaceRow(const TSRezervaceRow& row, QString& rowError, QString& cenikError)
{
    rowError.clear();
    cenikError.clear();
    db::Database& database = SharedDb();
    TSRecord old;
    // The stored row is found by document, agenda and KlicPol. Its item and quantity are what the
    // counter holds at present, so they must be read before the write below replaces them.
    const bool exists = ReadCenikRRecord(row.DoklRada, row.DoklCislo, row.Agenda, row.KlicPol, old);
    const QString oldSklad = old.Text(u"Sklad"_s), oldPolozka = old.Text(u"PolozkaSkladu"_s);
    const double oldAdit = old.Float(u"AditMnozstvi"_s);
    // A change of price, note or date alone leaves the counter as it is, and then no item lock is
    // asked for. An edited row with the same item, unit factor and base quantity takes this short
    // way.
    const bool counterMoves = !exists || oldSklad != row.Sklad || oldPolozka != row.PolozkaSkladu ||
                              old.Float(u"ZaklJednVJedn"_s) != row.ZaklJednVJedn || oldAdit != row.AditMnozstvi;
    // The key fields are not among the values; they go to WriteCenikRRecord as separate arguments.
    // An invalid date is stored as null.
    const TSFieldValues values = {
        {u"Sklad"_s, row.Sklad},
        {u"PolozkaSkladu"_s, row.PolozkaSkladu},
        {u"DatumRezervace"_s, row.DatumRezervace.isValid() ? QVariant(row.DatumRezervace) : QVariant()},
        {u"JednCena"_s, row.JednCena},
        {u"Mnozstvi"_s, row.Mnozstvi},
        {u"Jednotka"_s, row.Jednotka},
        {u"ZaklJednVJedn"_s, row.ZaklJednVJedn},
        {u"SmerToku"_s, row.SmerToku},
        {u"AditMnozstvi"_s, row.AditMnozstvi},
        {u"FirmaNazev"_s, row.FirmaNazev},
        {u"Poznamka"_s, row.Poznamka},
        {u"Vyber"_s, row.Vyber},
        {u"Typ"_s, row.Typ},
    };
    const QString cenikLabel = taCenik.DisplayLabel().isEmpty() ? kRezCenikCaption : taCenik.DisplayLabel();

    // Declared outside the unit of work, so the locks live until the method is left and the unit
    // has ended before they go.
    TCenikItemLocks locks(database, taCenik);
    // A row is never stored without its counter: an item another station
    // holds, or a counter that cannot be written, refuses it.
    if (counterMoves && !locks.Acquire({{row.Sklad, row.PolozkaSkladu}, {oldSklad, oldPolozka}}, cenikError))
        data::RelatedUpdateRefusal(cenikLabel, cenikError).Raise();
    // Tells a refused counter from a failed row write. Both make the unit return false, but only
    // the first one is raised to the user as a refusal of the price list.
    bool counterFailed = false;
    const bool ok = RunInSavepointUnit(
        database,
        [&] {
            if (!WriteCenikRRecord(row.DoklRada, row.DoklCislo, row.Agenda, row.KlicPol, values, !exists, false,
                                   rowError))
                return false;
            if (!counterMoves)
                return true;
            // An old row keeps the counter its agenda and direction chose.
            if (!ApplyRezervaceToCenik(row.Sklad, exists ? oldSklad : row.Sklad, row.PolozkaSkladu,
                                       exists ? oldPolozka : row.PolozkaSkladu, row.Agenda, row.AditMnozstvi,
                                       row.SmerToku, exists ? oldAdit : 0.0, cenikError)) {
                counterFailed = true;
                return false;
            }
            return true;
        },
        [&](const db::EngineError& e) {
            // An engine error fills rowError only when no step has left its own, more exact text.
            if (rowError.isEmpty() && cenikError.isEmpty())
                rowError = e.message();
        });
    if (ok || !counterFailed)
        return ok;
    // Raised only after the unit has ended. Nothing is returned after it, so Raise must leave by
    // an exception.
    data::RelatedUpdateRefusal(cenikLabel, cenikError).Raise();
}

// Deletes the reservations of a whole document, or only the one with klicPol, and takes their
// quantities off the counters. It works in three steps: read the rows, lock their items, then
// change counters and rows in one unit. deleteError holds the reason of a failure; cenikError is
// filled too when a counter refused.
bool TdmSSklad::DeleteDokladRezervace(const QString& doklRada, const QString& doklCislo, const QString& agenda,
                                      int klicPol, bool wholeDocument, QString& cenikError, QString& deleteError)
{
    cenikError.clear();
    deleteError.clear();
    db::Database& database = SharedDb();
    std::vector<TRezStoredRow> rows;
    SqlBuilder key;
    try {
        const QString table = database.requireTable(taCenikR.TableName());
        // klicPol matters only when wholeDocument is false; otherwise it is ignored.
        key = wholeDocument
                  ? SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s}, {doklRada, doklCislo, agenda})
                  : SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s},
                                       {doklRada, doklCislo, agenda, klicPol});
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Sklad"_s, u"PolozkaSkladu"_s, u"Agenda"_s, u"AditMnozstvi"_s, u"SmerToku"_s, u"KlicPol"_s})
            .raw(u" from "_s)
            .ident(table)
            .where(key);
        q.raw(u" order by "_s).ident(u"KlicPol"_s);
        db::Statement st = database.prepare(q);
        // The rows are gathered into a list first, since the locks need all the items before the
        // first change. Null numbers are read as 0, so a row without a quantity moves its counter
        // by nothing.
        while (st.next())
            rows.push_back({st.text(0), st.text(1), st.text(2), st.isNull(3) ? 0.0 : st.real(3),
                            st.isNull(4) ? 0 : int(st.integer(4)), st.isNull(5) ? 0 : int(st.integer(5))});
    } catch (const db::EngineError& e) {
        deleteError = e.message();
        return false;
    }
    // A document without reservations is a success: nothing to lock and nothing to delete.
    if (rows.empty())
        return true;
    std::vector<std::pair<QString, QString>> items;
    for (const TRezStoredRow& r : rows)
        items.emplace_back(r.Sklad, r.PolozkaSkladu);
    TCenikItemLocks locks(database, taCenik);
    // A lock that cannot be had ends the method before anything is written, with the reason in
    // deleteError.
    if (!locks.Acquire(items, deleteError))
        return false;
    return RunInSavepointUnit(
        database,
        [&] {
            // The new quantity is 0 and the old one is the stored one, so a row of 72 moves its
            // counter by -72. A row whose item is no longer in the price list moves no counter and
            // is still deleted.
            for (const TRezStoredRow& r : rows) {
                // The row's quantity leaves the counter its agenda and
                // direction chose, then the row goes.
                if (!ApplyRezervaceToCenik(r.Sklad, r.Sklad, r.PolozkaSkladu, r.PolozkaSkladu, r.Agenda, 0.0,
                                           r.SmerToku, r.AditMnozstvi, cenikError)) {
                    deleteError = cenikError;
                    return false;
                }
                // Each row is deleted by its own KlicPol right after its counter moved, so only
                // rows that were read, and so taken off a counter, are removed.
                database.exec(
                    SqlBuilder::remove(database.requireTable(taCenikR.TableName()),
                                       SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s},
                                                          {doklRada, doklCislo, r.Agenda, r.KlicPol})));
            }
            return true;
        },
        [&](const db::EngineError& e) {
            QString holder;
            // A lock conflict with a known holder is told by the holder's name; other errors keep
            // the engine's text.
            deleteError = e.isLockConflict(&holder) && !holder.isEmpty() ? RecordLockedText(holder) : e.message();
        });
}

// Carries a document's reservations over to its new number. Item, quantity, agenda and direction
// stay the same, so the counters do not move and no item lock is taken.
bool TdmSSklad::UpdateRezervaceDoklad(const QString& agenda, const QString& newRada, const QString& oldRada,
                                      const QString& newCislo, const QString& oldCislo, QString& errorText)
{
    errorText.clear();
    db::Database& database = SharedDb();
    try {
        database.exec(SqlBuilder::update(
            database.requireTable(taCenikR.TableName()), {u"DoklRada"_s, u"DoklCislo"_s}, {newRada, newCislo},
            SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s}, {oldRada, oldCislo, agenda})));
    } catch (const db::EngineError& e) {
        QString holder;
        errorText = e.isLockConflict(&holder) && !holder.isEmpty() ? RecordLockedText(holder) : e.message();
        return false;
    }
    return true;
}

// Changes the date of all reservations of a document within one agenda. An invalid date clears the
// stored one. The counters do not depend on the date, so they are left alone.
bool TdmSSklad::UpdateRezervaceDatum(const QString& agenda, const QString& rada, const QString& cislo,
                                     const QDate& datum, QString& errorText)
{
    errorText.clear();
    db::Database& database = SharedDb();
    try {
        database.exec(SqlBuilder::update(
            database.requireTable(taCenikR.TableName()), {u"DatumRezervace"_s},
            {datum.isValid() ? QVariant(datum) : QVariant()},
            SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s}, {rada, cislo, agenda})));
    } catch (const db::EngineError& e) {
        QString holder;
        errorText = e.isLockConflict(&holder) && !holder.isEmpty() ? RecordLockedText(holder) : e.message();
        return false;
    }
    return true;
}

// Keeps the counters in step when a row is edited through the open taCenikR table and not through
// SaveRezervaceRow. The new values come from the table's fields, the old ones from m_cenikROld,
// which is indexed by field position and is empty when there is no earlier state. With
// askOnFailure false a failure gives only false; otherwise it is passed to RefuseRelatedUpdate.
bool TdmSSklad::UpdateCenikReservationSums(bool deleting, bool askOnFailure)
{
    TFTable& r = taCenikR;
    const std::vector<int> keys{r.FieldByName(u"Sklad"_s)->Index(), r.FieldByName(u"PolozkaSkladu"_s)->Index()};
    const auto oldOf = [&](const QString& name) {
        const int index = r.FieldByName(name)->Index();
        // The size is tested because the saved values may be empty or shorter than the field list.
        return index < m_cenikROld.size() ? m_cenikROld.at(index) : QVariant();
    };
    const QString counter =
        RezervaceCounterField(r.FieldByName(u"Agenda"_s)->AsString(), r.FieldByName(u"SmerToku"_s)->AsInteger());
    try {
        dataset::TField& adit = *r.FieldByName(u"AditMnozstvi"_s);
        // Without old values the old counter equals the new one, so a new row takes the simple
        // branch below.
        const QString oldCounter =
            m_cenikROld.isEmpty() ? counter
                                  : RezervaceCounterField(oldOf(u"Agenda"_s).toString(), oldOf(u"SmerToku"_s).toInt());
        if (oldCounter != counter && !deleting) {
            // The row changed its counter: off the old one, onto the new one.
            data::UpdateMasterTotals(taCenik, u"Sklad;PolozkaSkladu"_s, keys, adit, oldCounter, m_cenikROld, true, true,
                                     false);
            // Empty old values make this second call count the full new quantity; the old one was
            // taken off by the call above.
            data::UpdateMasterTotals(taCenik, u"Sklad;PolozkaSkladu"_s, keys, adit, counter, {}, false, true, false);
        } else {
            // A deleted row leaves the counter it was stored under, even if its agenda or
            // direction was edited before the delete.
            data::UpdateMasterTotals(taCenik, u"Sklad;PolozkaSkladu"_s, keys, adit, deleting ? oldCounter : counter,
                                     m_cenikROld, deleting, true, false);
        }
    } catch (const dataset::EAbort&) {
        // EAbort has to be caught ahead of the general handler, so that it passes on unchanged and
        // is not turned into a refusal.
        throw;
    } catch (const std::exception& e) {
        // Only a table in browse state is refreshed; a user's unfinished edit of a price-list item
        // is left as it is.
        if (taCenik.Active() && taCenik.State() == TDataSetState::dsBrowse)
            taCenik.Refresh();
        if (!askOnFailure)
            return false;
        data::RefuseRelatedUpdate(taCenik.DisplayLabel().isEmpty() ? kRezCenikCaption : taCenik.DisplayLabel(), e);
    }
    return true;
}

// Gives an order item's state from the ordered and delivered quantities. With 10 ordered, 0
// delivered gives N, 4 gives C and 10 gives V. With 12 delivered no rule applies and the previous
// state stays. Zero is tested first, so an item with 0 ordered and 0 delivered is N and not V.
QString TdmSSklad::ObjItemStavFromDodano(double mnozstvi, double dodano, const QString& previous)
{
    if (dodano == 0.0)
        return u"N"_s;
    if (mnozstvi == dodano)
        return u"V"_s;
    if (mnozstvi > dodano && dodano > 0.0)
        return u"C"_s;
    return previous;
}

// Reserves the current item of the open order, for agenda O only; any other agenda returns true
// with nothing done. errorText receives the row's error and warningText the counter's.
bool TdmSSklad::ReserveDocumentItem(const QString& agenda, QString& errorText, QString& warningText)
{
    errorText.clear();
    warningText.clear();
    if (agenda != u"O"_s)
        return true;
    const TFTable& h = taObjH;
    const TFTable& p = taObjP;
    const QString typ = h.FieldByName(u"TypDokladu"_s)->AsString();
    TSRezervaceRow row;
    row.Typ = typ == u"O"_s ? u"R"_s : typ == u"V"_s ? u"O"_s : QString();
    // Document type V gives direction 1 and each other type -1. The quantity itself is not
    // negated; the direction only chooses the counter.
    row.SmerToku = typ == u"V"_s ? 1 : -1;
    row.FirmaNazev = h.FieldByName(u"FirmaNazev"_s)->AsString();
    if (row.FirmaNazev.isEmpty())
        row.FirmaNazev = h.FieldByName(u"FirmaJmeno"_s)->AsString();
    row.DoklRada = h.FieldByName(u"DoklSRada"_s)->AsString();
    row.DoklCislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    row.KlicPol = p.FieldByName(u"KlicSklad"_s)->AsInteger();
    row.Agenda = h.FieldByName(u"Agenda"_s)->AsString();
    row.Poznamka = p.FieldByName(u"Poznamka"_s)->AsString();
    // Only what is still to be delivered is reserved. With 10 ordered, 4 delivered and 12 base
    // units in the unit, Mnozstvi is 6 and AditMnozstvi is 72.
    const double open = p.FieldByName(u"Mnozstvi"_s)->AsFloat() - p.FieldByName(u"Dodano"_s)->AsFloat();
    row.ZaklJednVJedn = p.FieldByName(u"ZaklJednVJedn"_s)->AsFloat();
    row.Mnozstvi = RezQ6(open);
    row.AditMnozstvi = RezQ6(open * row.ZaklJednVJedn);
    row.JednCena = p.FieldByName(u"JednCena"_s)->AsFloat();
    row.Jednotka = p.FieldByName(u"Jednotka"_s)->AsString();
    row.DatumRezervace = h.FieldByName(u"Datum"_s)->AsDate();
    row.Sklad = p.FieldByName(u"Sklad"_s)->AsString();
    row.PolozkaSkladu = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
    return SaveRezervaceRow(row, errorText, warningText);
}

// Saves reservations for the marked items of the open order, read from the database and not from
// the item table's current row. It builds rows by the same rules as ReserveDocumentItem, and the
// first row that cannot be saved goes to RefuseInUnit.
void TdmSSklad::ReserveOrderItems()
{
    TFTable& h = taObjH;
    db::Database& database = SharedDb();
    // The items stand under the key they carry until the header is stored.
    const QString rada = m_objPKeyRada.isEmpty() ? h.FieldByName(u"DoklSRada"_s)->AsString() : m_objPKeyRada;
    const QString cislo = m_objPKeyCislo.isEmpty() ? h.FieldByName(u"DoklSCislo"_s)->AsString() : m_objPKeyCislo;
    // The reads below go by position in this list: 9 is Rezervovat and 10 is Stav. A field put in
    // the middle would shift them.
    const QStringList fields = {u"KlicSklad"_s, u"Sklad"_s,         u"PolozkaSkladu"_s, u"Mnozstvi"_s,
                                u"Dodano"_s,    u"ZaklJednVJedn"_s, u"JednCena"_s,      u"Jednotka"_s,
                                u"Poznamka"_s,  u"Rezervovat"_s,    u"Stav"_s};
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(database.requireTable(taObjP.TableName()));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    q.raw(u" order by "_s).ident(u"Klic"_s);
    std::vector<TSRezervaceRow> rows;
    {
        const QString typ = h.FieldByName(u"TypDokladu"_s)->AsString();
        QString firmaNazev = h.FieldByName(u"FirmaNazev"_s)->AsString();
        if (firmaNazev.isEmpty())
            firmaNazev = h.FieldByName(u"FirmaJmeno"_s)->AsString();
        db::Statement st = database.prepare(q);
        while (st.next()) {
            // Skips items not marked for reservation, with null counting as not marked, and items
            // in state V, which have nothing left to deliver.
            if (!(!st.isNull(9) && st.boolean(9)) || st.text(10) == u"V"_s)
                continue;
            TSRezervaceRow row;
            row.Typ = typ == u"O"_s ? u"R"_s : typ == u"V"_s ? u"O"_s : QString();
            row.SmerToku = typ == u"V"_s ? 1 : -1;
            row.FirmaNazev = firmaNazev;
            // The reservation gets the header's present number, though the items were looked up
            // under the key they still carry.
            row.DoklRada = h.FieldByName(u"DoklSRada"_s)->AsString();
            row.DoklCislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
            row.Agenda = h.FieldByName(u"Agenda"_s)->AsString();
            row.KlicPol = int(st.integer(0));
            row.Sklad = st.text(1);
            row.PolozkaSkladu = st.text(2);
            const double open = (st.isNull(3) ? 0.0 : st.real(3)) - (st.isNull(4) ? 0.0 : st.real(4));
            // A missing unit factor counts as 1, so the base quantity equals the quantity in the
            // item's unit and does not fall to 0.
            row.ZaklJednVJedn = st.isNull(5) ? 1.0 : st.real(5);
            row.Mnozstvi = RezQ6(open);
            row.AditMnozstvi = RezQ6(open * row.ZaklJednVJedn);
            row.JednCena = st.isNull(6) ? 0.0 : st.real(6);
            row.Jednotka = st.text(7);
            row.Poznamka = st.text(8);
            row.DatumRezervace = h.FieldByName(u"Datum"_s)->AsDate();
            rows.push_back(row);
        }
    }
    QString warning;
    // The saves start only after the block above has closed its statement, so no row is written
    // while the order's items are still being read.
    for (const TSRezervaceRow& row : rows) {
        QString error, cenikWarning;
        if (!SaveRezervaceRow(row, error, cenikWarning))
            RefuseInUnit(kRefusalReservationsNotMoved, error);
        if (!cenikWarning.isEmpty())
            warning = cenikWarning;  // a later one replaces an earlier one
    }
    if (!warning.isEmpty())
        TellAfterCommit(database, [warning] { MsgBoxWarning(kRezItemsCaption, warning); });
}

}  // namespace pelorn::warehouse
