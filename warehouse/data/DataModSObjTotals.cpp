// The totals and the fulfilment state of orders, and the loading of an
// order's items into a stock document.

#include "warehouse/data/DataModSSklad.h"
#include "warehouse/data/QSklOperLineBulk.h"

#include "data/DRules.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "foundation/FRounding.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QHash>

#include <optional>
#include <utility>

namespace pelorn::warehouse {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The header values the totals depend on.
struct TObjTotalsHeader {
    // Both sources in ApplyObjTotals, the edit buffer and the stored row, fill these values
    // through one reader, so ComputeObjTotals needs no dataset or database.
    bool Foreign = false, Gross = false, RoundUp = false, ToTenths = false;
    int VatOrder = -2, TotalOrder = 0;
    // Kept as QVariant because an unset rate must stay distinct from a rate of 0; SameRate relies
    // on that difference.
    QVariant SazbaDPHz, SazbaDPHs;
    QString Mena;
    double Kurz = 1.0, KurzMn = 1.0;
};

// One stored item as the totals read it.
struct TObjTotalsItem {
    // Null means the item has no rate and counts in CelkemBezOzn; a stored 0 is a real rate and
    // normally counts in BezDane.
    QVariant SazbaDPH;
    double Mnozstvi = 0.0, JednCena = 0.0, JednCenaC = 0.0, CelkemDPHC = 0.0;
};

// ZaklDPHz and ZaklDPHs end as amounts without VAT in both price modes. For a foreign order Celkem
// is in the order's currency, and CelkemVlastni stays 0 until ApplyObjTotals converts it.
struct TObjTotals {
    double ZaklDPHz = 0.0, DPHz = 0.0, ZaklDPHs = 0.0, DPHs = 0.0, BezDane = 0.0, CelkemBezOzn = 0.0,
           CelkemBezOznC = 0.0, Celkem = 0.0, CelkemVlastni = 0.0;
    int PocetPolozek = 0;
};

// A null on either side matches nothing. Without that test a null rate would read as 0.0 and an
// item without a rate would fall into a header slot whose rate is 0.
bool SameRate(const QVariant& a, const QVariant& b)
{
    return !a.isNull() && !b.isNull() && a.toDouble() == b.toDouble();
}

// Sorts the item amounts by rate, takes the VAT of the two header rates from their sums, and then
// builds the total. With net prices, 100 at 21 percent gives VAT 21 and a total of 121; with gross
// prices, 121 is split into 21 and 100 and the total stays 121. These figures leave out any
// further rounding by VatOrder or TotalOrder.
TObjTotals ComputeObjTotals(const TObjTotalsHeader& h, const std::vector<TObjTotalsItem>& items)
{
    TObjTotals t;
    // The price mode picks the formula: with Gross the amount already contains the VAT, otherwise
    // the VAT comes on top of it. Rate slots and items at other rates share this, so they round by
    // the same header settings.
    const auto vat = [&](double amount, double rate) {
        return h.Gross ? VatFromGrossRounded(h.RoundUp, h.ToTenths, false, rate, amount, h.VatOrder)
                       : VatFromBaseRounded(h.RoundUp, h.ToTenths, false, rate, amount, h.VatOrder);
    };
    // Gross of all items, currency amount and VAT of items with a rate,
    // and the amount and VAT of items at a rate the header does not show.
    double gross = 0.0, currency = 0.0, currencyVat = 0.0, otherAmount = 0.0, otherVat = 0.0;
    for (const TObjTotalsItem& item : items) {
        ++t.PocetPolozek;
        const double celkem = data::InvoiceLineTotal(item.JednCena, item.Mnozstvi);
        const double celkemC = data::InvoiceLineTotal(item.JednCenaC, item.Mnozstvi);
        // The order of the tests matters: the header rates come first, so if one of them is 0,
        // items at 0 count in that slot and not in BezDane. An item lands in one branch at most.
        if (SameRate(h.SazbaDPHz, item.SazbaDPH))
            t.ZaklDPHz += celkem;
        else if (SameRate(h.SazbaDPHs, item.SazbaDPH))
            t.ZaklDPHs += celkem;
        else if (!item.SazbaDPH.isNull() && item.SazbaDPH.toDouble() == 0.0)
            t.BezDane += celkem;
        else if (!item.SazbaDPH.isNull()) {
            // An item at another rate (an old one) is in no slot of the VAT
            // table, but its amount and VAT stay in the total.
            otherAmount += celkem;
            // The VAT is rounded here per item, while the two header rates are rounded once on
            // their sums, so many small items at an old rate can differ by rounding from one sum.
            otherVat += vat(celkem, item.SazbaDPH.toDouble());
        }
        // This is the null case that all the branches above let through. The currency amount is
        // kept for foreign orders alone, so CelkemBezOznC stays 0 for an order in the firm's own
        // currency.
        if (item.SazbaDPH.isNull()) {
            t.CelkemBezOzn += celkem;
            if (h.Foreign)
                t.CelkemBezOznC += celkemC;
        }
        // Items without a rate are included here, so this sum alone is the whole total of a gross
        // order in the firm's currency.
        if (h.Gross)
            gross += celkem;
        // Items without a rate are left out because CelkemBezOznC already holds them and is added
        // to this sum later; counting them here would double them. The VAT is the item's stored
        // CelkemDPHC, not a new calculation.
        if (h.Foreign && !item.SazbaDPH.isNull()) {
            currency += celkemC;
            currencyVat += item.CelkemDPHC;
        }
    }
    // Must run before the subtraction below, since with gross prices the VAT is taken from sums
    // that still contain it.
    t.DPHs = vat(t.ZaklDPHs, h.SazbaDPHs.toDouble());
    t.DPHz = vat(t.ZaklDPHz, h.SazbaDPHz.toDouble());
    // Turns the gross sums into bases, so that base plus VAT gives back what the items added up
    // to: 121 with VAT 21 leaves 100.
    if (h.Gross) {
        t.ZaklDPHz -= t.DPHz;
        t.ZaklDPHs -= t.DPHs;
    }
    // With gross prices currencyVat is left out, because the prices in currency already contain
    // it. For example, currency 200 with currencyVat 42 gives 242 for net prices and 200 for gross
    // ones, before rounding.
    if (h.Foreign) {
        t.Celkem =
            RoundEx(h.TotalOrder, h.Gross ? t.CelkemBezOznC + currency : t.CelkemBezOznC + currency + currencyVat);
    } else {
        // The net total adds up every group, including items at rates outside the header's slots;
        // leaving out otherAmount and otherVat would make such items vanish from the total.
        t.CelkemVlastni = RoundEx(h.TotalOrder, h.Gross ? gross
                                                        : t.ZaklDPHz + t.ZaklDPHs + t.DPHz + t.DPHs + t.BezDane +
                                                              t.CelkemBezOzn + otherAmount + otherVat);
        t.Celkem = t.CelkemVlastni;
    }
    return t;
}

// Keeps a null column as a null QVariant, so that an item without a rate is not taken for one at
// rate 0.
QVariant NullableFloat(db::Statement& st, int column)
{
    return st.isNull(column) ? QVariant() : QVariant(st.real(column));
}

}  // namespace

// Gives N when all items are N, V when all are V, and C for every other mix: V, V gives V, while
// V, N gives C, as does a single C.
QString TdmSSklad::ObjStavFromStates(const QStringList& states)
{
    const qsizetype n = states.count(u"N"_s), v = states.count(u"V"_s);
    // Stands before the V test because an empty list passes both: an order without items gets N,
    // not V.
    if (n == states.size())
        return u"N"_s;
    if (v == states.size())
        return u"V"_s;
    return u"C"_s;
}

// Reads the state from the rows the dataset holds, whereas UpdateObjednavkaStav counts them in the
// table. The cursor moves during the walk, so the controls are off and the caller's row is
// restored through the bookmark.
QString TdmSSklad::ObjStavFromItems(TDataSet& items, const QString& stavField)
{
    QStringList states;
    const dataset::TBookmark mark = items.GetBookmark();
    items.DisableControls();
    try {
        items.First();
        while (!items.Eof()) {
            states << items.FieldByName(stavField)->AsString();
            items.Next();
        }
    } catch (...) {
        items.EnableControls();
        throw;
    }
    // The row is restored before the controls come back on, so they do not show the walk's last
    // position.
    if (!mark.isEmpty() && items.BookmarkValid(mark))
        items.GotoBookmark(mark);
    items.EnableControls();
    return ObjStavFromStates(states);
}

// Computes the totals of one order from its stored items and puts them in the stored row, the
// header's edit buffer, or both. Items are read from the table, so an item edit not yet posted
// does not count. If the order's header is neither in the buffer nor in the table, nothing is
// changed.
void TdmSSklad::ApplyObjTotals(const QString& rada, const QString& cislo, bool writeStored)
{
    TFTable& h = taObjH;
    db::Database& database = SharedDb();
    TObjTotalsHeader header;
    // Takes the source as a function, so both sources go through the same reading. A name added
    // here must also be added to the select list below, which finds its column by name.
    const auto readHeader = [&](const std::function<QVariant(const QString&)>& v) {
        header.Mena = v(u"Mena"_s).toString();
        header.Foreign = !header.Mena.isEmpty() && header.Mena != GetFirmaMena();
        header.Gross = v(u"CenySDPH"_s).toBool();
        header.RoundUp = v(u"ZaokrDPHUp"_s).toBool();
        header.ToTenths = GetFirmaDPHSlovensko();
        header.VatOrder = v(u"DPHZaokMist"_s).toInt();
        header.TotalOrder = v(u"ZaokCelkem"_s).toInt();
        header.SazbaDPHz = v(u"SazbaDPHz"_s);
        header.SazbaDPHs = v(u"SazbaDPHs"_s);
        header.Kurz = v(u"Kurz"_s).toDouble();
        header.KurzMn = v(u"KurzMn"_s).toDouble();
    };
    const QString headers = database.requireTable(h.TableName());
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
    // True when the header being edited is this very order. The remembered key, where set, wins
    // over the field, so a number changed in the buffer does not break the match.
    const bool buffer =
        h.Active() && (h.State() == TDataSetState::dsEdit || h.State() == TDataSetState::dsInsert) &&
        (m_objPKeyRada.isEmpty() ? h.FieldByName(u"DoklSRada"_s)->AsString() : m_objPKeyRada) == rada &&
        (m_objPKeyCislo.isEmpty() ? h.FieldByName(u"DoklSCislo"_s)->AsString() : m_objPKeyCislo) == cislo;
    // While the header is being edited its values come from the buffer, so changes to rates, price
    // mode or rounding that are not yet stored already affect the totals.
    if (buffer) {
        readHeader([&h](const QString& n) { return h.FieldByName(n)->Value(); });
    } else {
        const QStringList fields = {u"Mena"_s,      u"CenySDPH"_s,  u"ZaokrDPHUp"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s,
                                    u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"Kurz"_s,       u"KurzMn"_s};
        SqlBuilder q;
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(headers).where(key);
        db::Statement st = database.prepare(q);
        if (!st.next())
            return;
        readHeader([&](const QString& n) {
            return st.isNull(int(fields.indexOf(n))) ? QVariant() : st.value(int(fields.indexOf(n)));
        });
    }
    std::vector<TObjTotalsItem> items;
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"SazbaDPH"_s, u"Mnozstvi"_s, u"JednCena"_s, u"JednCenaC"_s, u"CelkemDPHC"_s})
            .raw(u" from "_s)
            .ident(database.requireTable(taObjP.TableName()))
            .where(key);
        q.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement st = database.prepare(q);
        while (st.next())
            items.push_back({NullableFloat(st, 0), st.real(1), st.real(2), st.real(3), st.real(4)});
    }
    TObjTotals t = ComputeObjTotals(header, items);
    // ComputeObjTotals leaves CelkemVlastni at 0 for a foreign order; it is derived here from the
    // rounded Celkem, so both amounts describe the same total.
    if (header.Foreign) {
        QString error;
        m_ledger.ConvertCurrencyAmount(header.Mena, header.KurzMn, header.Kurz, t.Celkem, t.CelkemVlastni, error);
    }
    // This list and the values below are matched by position, in the update as well as in the
    // buffer; a field added to one must be added to the other at the same place.
    const QStringList fields = {u"ZaklDPHz"_s, u"DPHz"_s,         u"ZaklDPHs"_s,      u"DPHs"_s,
                                u"BezDane"_s,  u"CelkemBezOzn"_s, u"CelkemBezOznC"_s, u"PocetPolozek"_s,
                                u"Celkem"_s,   u"CelkemVlastni"_s};
    const QVariantList values = {t.ZaklDPHz,     t.DPHz,          t.ZaklDPHs,     t.DPHs,   t.BezDane,
                                 t.CelkemBezOzn, t.CelkemBezOznC, t.PocetPolozek, t.Celkem, t.CelkemVlastni};
    if (writeStored)
        database.exec(SqlBuilder::update(headers, fields, values, key));
    // The switch is on while the fields are set, so code that looks at it can tell these
    // assignments from a user's edit; the guard puts it back at the end of the block.
    if (buffer) {
        TSwitchGuard running(ObjTotalsRecalcRunning, true);
        for (int i = 0; i < fields.size(); ++i) {
            h.FieldByName(fields.at(i))->SetValue(values.at(i));
            // A stored header must not count this as a change of its own.
            const int index = h.FieldByName(fields.at(i))->Index();
            if (writeStored && index < m_objHOld.size())
                m_objHOld[index] = values.at(i);
        }
    } else if (writeStored && h.Active()) {
        // The header shown is not the one being edited, so it is reloaded once the running save
        // has committed. Without a save unit nothing is reloaded here.
        if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
            unit->AfterCommit([this] {
                // The states are tested when the callback runs, not when it is registered, because
                // an edit may have begun in between and a refresh must not disturb it.
                if (taObjH.State() == TDataSetState::dsBrowse && taObjP.State() == TDataSetState::dsBrowse) {
                    // Reloading the header can move the item cursor, so the line's position is
                    // taken before and put back if it still exists.
                    const dataset::TBookmark line = taObjP.GetBookmark();
                    taObjH.Refresh();
                    if (!line.isEmpty() && taObjP.BookmarkValid(line))
                        taObjP.GotoBookmark(line);
                }
            });
    }
}

// Recalculates the totals of the current order in its edit buffer. With post false the header
// stays in edit and the caller has to store it.
void TdmSSklad::RecalcObjTotals(bool post)
{
    TFTable& h = taObjH;
    TSwitchGuard running(ObjTotalsRecalcRunning, true);
    // ApplyObjTotals with writeStored false changes the buffer alone and finds it only in edit or
    // insert; in browse state the result would be lost.
    if (h.State() == TDataSetState::dsBrowse)
        h.Edit();
    ApplyObjTotals(m_objPKeyRada.isEmpty() ? h.FieldByName(u"DoklSRada"_s)->AsString() : m_objPKeyRada,
                   m_objPKeyCislo.isEmpty() ? h.FieldByName(u"DoklSCislo"_s)->AsString() : m_objPKeyCislo, false);
    if (post)
        data::PostWithoutConfirmation(h);
}

// Brings all items of the current order in line with its header: currency VAT, missing defaults
// and reservations, then the header's totals. The header is left in edit with the new totals, not
// posted.
void TdmSSklad::RecountObjednavka()
{
    TFTable& h = taObjH;
    TFTable& p = taObjP;
    if (h.State() == TDataSetState::dsBrowse)
        h.Edit();
    const QString rada = m_objPKeyRada.isEmpty() ? h.FieldByName(u"DoklSRada"_s)->AsString() : m_objPKeyRada;
    const QString cislo = m_objPKeyCislo.isEmpty() ? h.FieldByName(u"DoklSCislo"_s)->AsString() : m_objPKeyCislo;
    const bool foreign = IsObjForeign();
    const bool gross = h.FieldByName(u"CenySDPH"_s)->AsBoolean();
    const bool up = h.FieldByName(u"ZaokrDPHUp"_s)->AsBoolean();
    const int order = h.FieldByName(u"DPHZaokMist"_s)->AsInteger();
    // An order whose Stav is V reserves nothing further, even when its Rezervovat is set; the same
    // test is repeated below for each item.
    const bool headerReserves =
        h.FieldByName(u"Rezervovat"_s)->AsBoolean() && h.FieldByName(u"Stav"_s)->AsString() != u"V"_s;
    const QString agenda = h.FieldByName(u"Agenda"_s)->AsString();
    db::Database& database = SharedDb();
    // The items are written here as they stand: their own rules (checks,
    // reservations, the header's totals, the delivered quantity's state)
    // see the recount under way and stand aside; the rights of the table
    // stay. The header's totals follow once at the end.
    TSwitchGuard itemRules(ObjItemRules, false);
    TSwitchGuard recount(ObjItemsRecountRunning, true);
    std::optional<db::Transaction> tx;
    std::optional<db::Savepoint> part;
    // Inside a running save the work is a savepoint, so the outer unit still decides about the
    // commit. Otherwise it opens its own transaction. Exactly one of tx and part is set.
    if (dataset::TSaveUnit::Current())
        part.emplace(database);
    else
        tx.emplace(database.begin());
    {
        const dataset::TBookmark mark = p.GetBookmark();
        p.DisableControls();
        try {
            for (p.First(); !p.Eof(); p.Next()) {
                p.Edit();
                // Refreshes the stored currency VAT under the header's present price mode and
                // rounding. It has to happen before ApplyObjTotals, which sums CelkemDPHC as
                // stored. Items without a currency price keep their value.
                if (foreign && !p.FieldByName(u"JednCenaC"_s)->IsNull()) {
                    const double lc = data::InvoiceLineTotal(p.FieldByName(u"JednCenaC"_s)->AsFloat(),
                                                             p.FieldByName(u"Mnozstvi"_s)->AsFloat());
                    const double rate = p.FieldByName(u"SazbaDPH"_s)->AsFloat();
                    p.FieldByName(u"CelkemDPHC"_s)
                        ->SetAsFloat(gross ? VatFromGrossRounded(up, GetFirmaDPHSlovensko(), false, rate, lc, order)
                                           : VatFromBaseRounded(up, GetFirmaDPHSlovensko(), false, rate, lc, order));
                }
                // Runs before the reservation test, so an item with a null Rezervovat becomes true
                // here and is then reserved if the header reserves.
                for (const auto& [name, value] : {std::pair{u"Stornovano"_s, false}, std::pair{u"Rezervovat"_s, true}})
                    if (p.FieldByName(name)->IsNull())
                        p.FieldByName(name)->SetAsBoolean(value);
                if (p.FieldByName(u"Dodano"_s)->IsNull())
                    p.FieldByName(u"Dodano"_s)->SetAsFloat(0.0);
                if (headerReserves && !p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty() &&
                    p.FieldByName(u"Rezervovat"_s)->AsBoolean() && p.FieldByName(u"Stav"_s)->AsString() != u"V"_s) {
                    // The row is rewritten from the item; its result is
                    // not examined (a held price-list row keeps its sum for
                    // the maintenance's own recount).
                    QString error, warning;
                    ReserveDocumentItem(agenda, error, warning);
                }
                data::PostWithoutConfirmation(p);
            }
        } catch (...) {
            // Drops the half-changed item before the exception goes on, so the dataset is not left
            // in edit on a row whose recount failed.
            if (p.State() == TDataSetState::dsEdit)
                p.Cancel();
            p.EnableControls();
            throw;
        }
        if (!mark.isEmpty() && p.BookmarkValid(mark))
            p.GotoBookmark(mark);
        p.EnableControls();
    }
    // The header's totals from the items as now stored; the currency
    // conversion follows from them (the caller stores the header).
    ApplyObjTotals(rada, cislo, false);
    if (tx)
        tx->commit();
    if (part)
        part->release();
}

// With all set, stores the state of every order the header dataset shows and ignores post.
// Otherwise it sets the state of the current order, stored at once if post is true. Failures
// caught inside come back as false.
bool TdmSSklad::RecalcObjStav(bool all, bool post)
{
    TFTable& h = taObjH;
    db::Database& database = SharedDb();
    if (all) {
        try {
            // The orders the header dataset shows. Only their keys are read:
            // the calculated fields stay out of the walk unless a filter
            // may read them.
            std::vector<std::pair<QString, QString>> orders;
            {
                struct TQuietWalk {
                    TFTable& table;
                    // The calculated fields are held, not taken off: a rule
                    // added meanwhile stays with the others.
                    std::optional<dataset::THeldEvents> calc;
                    const dataset::TBookmark mark;
                    explicit TQuietWalk(TFTable& t) : table(t), mark(t.GetBookmark())
                    {
                        table.DisableControls();
                        if (!table.Filtered())
                            calc.emplace(table, dataset::heCalcFields);
                    }
                    ~TQuietWalk()
                    {
                        // The order counts: the held events are released first, then the cursor
                        // returns to its row, and the controls come on last, when the row to show
                        // is ready.
                        calc.reset();
                        // A destructor is noexcept by default, so an exception leaving it would
                        // end the program.
                        try {
                            if (!mark.isEmpty() && table.BookmarkValid(mark))
                                table.GotoBookmark(mark);
                        } catch (...) {
                            // The walk's own failure is the one reported.
                        }
                        table.EnableControls();
                    }
                    TQuietWalk(const TQuietWalk&) = delete;
                    TQuietWalk& operator=(const TQuietWalk&) = delete;
                } walk(h);
                // The field objects are fetched once; they give the value of whichever row the
                // cursor stands on.
                const TField* rada = h.FieldByName(u"DoklSRada"_s);
                const TField* cislo = h.FieldByName(u"DoklSCislo"_s);
                for (h.First(); !h.Eof(); h.Next())
                    orders.emplace_back(rada->AsString(), cislo->AsString());
            }
            // The item states of every order, in one grouped statement.
            QHash<QString, QStringList> states;
            SqlBuilder q;
            q.raw(u"select "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"Stav"_s}).raw(u", count(*) from "_s);
            q.ident(database.requireTable(taObjP.TableName()));
            q.raw(u" group by "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"Stav"_s});
            {
                db::Statement st = database.prepare(q);
                while (st.next()) {
                    // The tab keeps the two key parts apart: without it, 1 with 23 and 12 with 3
                    // would both give 123. The lookup below must build the key the same way.
                    QStringList& list = states[st.text(0) + u'\t' + st.text(1)];
                    // Expands the group's count back into single states, as ObjStavFromStates
                    // compares counts with the list's length. Two V and one N become three entries
                    // and give C.
                    for (int i = 0; i < st.integer(3); ++i)
                        list << st.text(2);
                }
            }
            auto tx = database.begin();
            // One statement, its values queued (sent together where the
            // engine allows it; a failure surfaces at the latest at the commit).
            const QString update =
                SqlBuilder::update(database.requireTable(h.TableName()), {u"Stav"_s}, {QString()},
                                   SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {QString(), QString()}))
                    .sql();
            // An order without items is not in the hash, so it gets an empty list and thus N. The
            // bound values must keep the statement's order: state first, then the two key parts.
            for (const auto& [rada, cislo] : orders)
                database.queue(update, {ObjStavFromStates(states.value(rada + u'\t' + cislo)), rada, cislo});
            tx.commit();
        } catch (const std::exception&) {
            return false;
        }
        // A header being edited is not reloaded, so its buffer keeps the state it had before the
        // update.
        if (h.State() == TDataSetState::dsBrowse)
            h.Refresh();
        return true;
    }
    // The current order: the switches are put back as they were (the checks
    // of later posts keep running).
    bool ok = true;
    {
        TSwitchGuard headerRules(ObjHeaderRules, false);
        TSwitchGuard itemRules(ObjItemRules, false);
        try {
            const QString stav = ObjStavFromItems(taObjP);
            // Edit is called just when needed, so a header already in edit or insert keeps its
            // pending changes.
            if (h.State() != TDataSetState::dsEdit && h.State() != TDataSetState::dsInsert)
                h.Edit();
            h.FieldByName(u"Stav"_s)->SetAsString(stav);
            if (post)
                data::PostWithoutConfirmation(h);
        } catch (const dataset::EAbort&) {
            ok = false;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // A failed post leaves the header in edit, and then this refresh is skipped.
    if (post && h.State() == TDataSetState::dsBrowse)
        h.Refresh();
    return ok;
}

// Works on the tables alone, by a document number given as text, so the order need not be the
// current one. The datasets are not refreshed, and the result is true even when no order has that
// number.
bool TdmSSklad::UpdateObjednavkaStav(const QString& designation)
{
    QString rada, cislo;
    m_ledger.SplitDocumentNumber(designation, rada, cislo);
    db::Database& database = SharedDb();
    const QString items = database.requireTable(taObjP.TableName());
    const auto count = [&](const QString& stav) {
        SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(items);
        q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Stav"_s}, {rada, cislo, stav}));
        return database.scalar(q).toLongLong();
    };
    const qint64 v = count(u"V"_s), c = count(u"C"_s), n = count(u"N"_s);
    // Three V give V; two V and one N give C; no counted items at all give N, which is why V also
    // asks for v above 0.
    const QString stav = n == 0 && c == 0 && v > 0 ? u"V"_s : c == 0 && v == 0 ? u"N"_s : u"C"_s;
    database.exec(SqlBuilder::update(database.requireTable(taObjH.TableName()), {u"Stav"_s}, {stav},
                                     SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
    return true;
}

// Copies the order's items that have a PolozkaSkladu into the stock document whose header is
// current in taSklOperH. On false, reason holds a text and no line stays. If decision is filled,
// the caller can repeat the call with the answer in belowMinimum.
bool TdmSSklad::LoadObjednavkaItems(const QString& rada, const QString& cislo, QString& reason,
                                    std::optional<bool> belowMinimum, dataset::TRefusal* decision)
{
    reason.clear();
    if (decision)
        *decision = {};
    db::Database& database = SharedDb();
    TFTable& p = taSklOperP;
    const QStringList fields = {u"Sklad"_s,     u"PolozkaSkladu"_s, u"Text"_s,      u"Jednotka"_s,
                                u"Mnozstvi"_s,  u"ZaklJednVJedn"_s, u"ZakladDPH"_s, u"CelkemDPH"_s,
                                u"Stredisko"_s, u"Vykon"_s,         u"Zakazka"_s,   u"Stornovano"_s};
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(database.requireTable(taObjP.TableName()));
    // Text-only items are left out; a null PolozkaSkladu also fails this comparison in SQL.
    q.where(SqlBuilder::combine(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}), u"and"_s,
                                SqlBuilder().ident(u"PolozkaSkladu"_s).raw(u" <> ''"_s)));
    q.raw(u" order by "_s).ident(u"Klic"_s);
    // All rows are read and the statement is closed before writing begins, so no cursor on the
    // items stays open during the inserts.
    std::vector<QVariantList> rows;
    {
        db::Statement st = database.prepare(q);
        while (st.next()) {
            QVariantList row;
            for (int i = 0; i < fields.size(); ++i)
                row << (st.isNull(i) ? QVariant() : st.value(i));
            rows.push_back(row);
        }
    }
    // An order with nothing to copy is a success: no transaction is opened and reason stays empty.
    if (rows.empty())
        return true;
    const bool cenyBezDPH = GetSklParCenyBezDPH();
    const bool withAccounts = SklOperMethodA();
    const bool firmaOpen = m_ledger.IsFirmaOpen();
    TFTable& h = taSklOperH;
    const bool prijem = h.FieldByName(u"Prijem"_s)->AsBoolean();
    const QString typDokladu = h.FieldByName(u"TypDokladu"_s)->AsString();
    const bool prevod = typDokladu == u"S"_s, inventura = typDokladu == u"I"_s;
    const auto at = [&](const QVariantList& row, const QString& name) { return row.at(int(fields.indexOf(name))); };
    // Every item or none: a refused item takes the others back. Inside a
    // save under way (the header's first store) the lines are a part of its
    // unit that a refused line takes back alone; otherwise they are a unit
    // of their own.
    std::optional<db::Transaction> tx;
    std::optional<db::Savepoint> part;
    if (dataset::TSaveUnit::Current())
        part.emplace(database);
    else
        tx.emplace(database.begin());
    bool ok = true;
    try {
        // The lines go in by the bulk writer of program-filled lines, with
        // their movements and the items' stock, under the header as it is
        // being edited.
        TSklOperLineBulk bulk(*this);
        bulk.SetBelowMinimumDecision(belowMinimum);
        bulk.BeginDocument([&h](const QString& name) { return h.FieldByName(name)->Value(); });
        {
            // The items are announced together before the loop, which then asks for their records
            // one by one.
            std::vector<std::pair<QString, QString>> items;
            for (const QVariantList& row : rows)
                items.emplace_back(at(row, u"Sklad"_s).toString(), at(row, u"PolozkaSkladu"_s).toString());
            bulk.PrepareItems(items);
        }
        // Movement types already looked up, by Pohyb. An empty optional records a failed lookup,
        // so that lines with the same type do not repeat it.
        QHash<QString, std::optional<TSRecord>> typy;
        for (const QVariantList& row : rows) {
            const QString sklad = at(row, u"Sklad"_s).toString();
            const QString polozka = at(row, u"PolozkaSkladu"_s).toString();
            const double mnozstvi = at(row, u"Mnozstvi"_s).toDouble();
            const double zaklad = at(row, u"ZakladDPH"_s).toDouble();
            const double dph = at(row, u"CelkemDPH"_s).toDouble();
            // An item missing from the price list gives a line that moves
            // no stock.
            TSRecord none;
            // Null when the item has no record. The empty record merely gives the reference
            // something to bind to; its values are read below only after found has been tested.
            const TSRecord* found = bulk.ItemRecord(sklad, polozka);
            const TSRecord& item = found ? *found : none;
            TSklOperLineValues line;
            line.Sklad = sklad;
            line.PolozkaSkladu = polozka;
            line.Text = at(row, u"Text"_s).toString();
            line.Jednotka = at(row, u"Jednotka"_s).toString();
            line.MnozstviNull = false;
            line.Mnozstvi = mnozstvi;
            // No factor: the item's own unit.
            const QVariant zakl = at(row, u"ZaklJednVJedn"_s);
            line.ZaklJednVJedn = zakl.isNull() ? 1.0 : zakl.toDouble();
            // The unit price is derived from the item's stored totals. With quantity 4, ZakladDPH
            // 200 and CelkemDPH 42 it is 50 when stock prices exclude VAT and 60.5 when they
            // include it. A zero quantity gives 0 instead of a division by zero.
            line.JednCena = mnozstvi == 0.0 ? 0.0 : (cenyBezDPH ? zaklad : zaklad + dph) / mnozstvi;
            line.Stredisko = at(row, u"Stredisko"_s).toString();
            line.Vykon = at(row, u"Vykon"_s).toString();
            line.Zakazka = at(row, u"Zakazka"_s).toString();
            line.StrediskoP = h.FieldByName(u"Stredisko"_s)->AsString().left(5);
            line.VykonP = h.FieldByName(u"Vykon"_s)->AsString().left(5);
            line.ZakazkaP = h.FieldByName(u"Zakazka"_s)->AsString().left(5);
            line.Stornovano = at(row, u"Stornovano"_s).toBool();
            line.Prevod = prevod;
            line.Inventura = inventura;
            // A first value from the document's kind; a movement type found below replaces it with
            // its own Prijem.
            line.Prijem = prijem && !prevod && !inventura;
            if (prevod)
                line.SkladP = h.FieldByName(u"Sklad"_s)->AsString();
            line.Odepisovat = found && item.Bool(u"GenerovatPohyb"_s);
            line.TypPolozky = found ? item.Text(u"TypPolozky"_s) : QString();
            // Needs TypPolozky set above and fills line.Pohyb, which is the key for the type
            // lookup that follows.
            SklParTypPohybu(prijem, line.TypPolozky, false, false, line.Pohyb);
            auto known = typy.find(line.Pohyb);
            if (known == typy.end()) {
                TSRecord info;
                std::optional<TSRecord> typ;
                if (firmaOpen && GetTypPohybuInfo(line.Pohyb, info))
                    typ = info;
                known = typy.insert(line.Pohyb, typ);
            }
            const std::optional<TSRecord>& typ = *known;
            if (typ) {
                line.Prijem = typ->Bool(u"Prijem"_s);
                line.PocStav = typ->Bool(u"PocStav"_s);
                line.NazevPohybu = typ->Text(u"Nazev"_s);
            }
            if (withAccounts) {
                const QString itemUcet = found ? item.Text(u"Ucet"_s) : QString();
                const QString typUcet = typ ? typ->Text(u"Ucet"_s) : QString();
                // The item's and the movement type's accounts swap sides with the direction. The
                // header's prijem decides, not line.Prijem, which the type may have changed.
                line.UcetMD = prijem ? itemUcet : typUcet;
                line.UcetDal = prijem ? typUcet : itemUcet;
            }
            QString error;
            // The first refused line ends the loop; the lines already appended are taken back by
            // the rollback below.
            if (!bulk.AppendLine(line, error)) {
                reason = error;
                ok = false;
                break;
            }
        }
        if (ok) {
            // Issues below the minimum without the user's answer: nothing
            // stays, and the question goes to the caller.
            if (const dataset::TRefusal pending = bulk.PendingDecision()) {
                reason = pending.Message();
                if (decision)
                    *decision = pending;
                ok = false;
            }
        }
        if (ok) {
            // The stored header's totals follow the lines in their unit (at
            // the first store its row is written already), and the header
            // being edited shows them.
            bulk.Finish(true);
            RecalcSklOperHeader(false);
        }
    } catch (const dataset::EAbort&) {
        ok = false;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
        ok = false;
    }
    if (ok) {
        if (tx)
            tx->commit();
        if (part)
            part->release();
    } else {
        // Undoes just this call's work: the own transaction, or the savepoint within the running
        // save, whose earlier changes remain.
        if (tx)
            tx->rollback();
        if (part)
            part->rollback();
        if (reason.isEmpty())
            reason = u"Položku objednávky nelze uložit."_s;
        if (h.State() == TDataSetState::dsBrowse)
            h.Refresh();
    }
    // The lines were written past this dataset, so it is reloaded after success and failure alike,
    // unless it is being edited.
    if (p.Active() && p.State() == TDataSetState::dsBrowse)
        p.Refresh();
    return ok;
}

}  // namespace pelorn::warehouse
