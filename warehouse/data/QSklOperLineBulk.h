#pragma once

#include "platform/dataset/Refusal.h"
#include "warehouse/data/QSRecord.h"
#include "warehouse/data/QSklOperMovements.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace pelorn::warehouse {

class TdmSSklad;
class TCenikItemLocks;

// What a program asks of a new line of an item; the line rules give the
// rest from the item, the document and the warehouse parameters.
struct TSklOperItemLine {
    QString Sklad;  // empty: the only warehouse, when there is one
    QString PolozkaSkladu;
    double Mnozstvi = 0.0;
    QString Jednotka;                // empty: the item's own unit
    std::optional<double> JednCena;  // empty: the item's stock price in the line's unit
};

// The lines a program fills into stock documents (an invoice ended into
// stock, an order loaded, the opening stock, an inventory) written in bulk,
// inside the caller's unit of work, with the same rows the line rules write
// one line at a time: the line, its movements valued on the item's stock,
// the items' stock, prices and supplier, and the documents' totals and
// posted state. The rows go in by prepared statements kept for the run,
// their values queued; each item is read once (and held by its record lock
// until this object ends), the parameters, movement types and keys are
// taken once for the run, the items are written once each and the totals
// once per document, by Finish.
//
// A line that is refused (an item that is not in the price list, a unit of
// no base units, a missing movement type, an issue above the stock, an item
// another station holds) writes nothing. Nobody is asked inside the unit:
// an issue that takes an item below its minimum quantity needs the user's
// decision (kDecisionBelowMinimum), which the caller gives before the run
// (SetBelowMinimumDecision) or asks after the unit has rolled back
// (PendingDecision), and then runs again with the answer. An engine failure reaches the
// caller as the engine's exception; its unit of work then rolls back. Keep
// the object until the unit has committed or rolled back: it holds the
// items' record locks.
class TSklOperLineBulk {
public:
    explicit TSklOperLineBulk(TdmSSklad& module);
    TSklOperLineBulk(const TSklOperLineBulk&) = delete;
    TSklOperLineBulk& operator=(const TSklOperLineBulk&) = delete;
    ~TSklOperLineBulk();

    // The items (Sklad, PolozkaSkladu) that the following lines will move,
    // announced so that they are read in a few statements and locked in a
    // few more, all of them at once, instead of one by one as each line
    // comes. When another station holds any of them nothing is locked here
    // and each line takes its own items as before, so that the line of a
    // held item is refused with its holder's name. Optional: a line whose
    // item was not announced reads and locks it itself.
    void PrepareItems(const std::vector<std::pair<QString, QString>>& items);
    // The stored document the following lines go under; false with the
    // reason when there is none.
    bool BeginDocument(const QString& rada, const QString& cislo, QString& errorText);
    // The same for a document whose header values come from elsewhere (the
    // header being edited: its buffer, which may not be stored yet as it
    // stands).
    void BeginDocument(const TSFieldReader& header);
    // The values the line rules give a new line of the item under the
    // current document (as typing the item, its unit, the quantity and the
    // price does); false with the reason when the item is not in the price
    // list.
    bool FillLine(const TSklOperItemLine& item, TSklOperLineValues& line, QString& errorText);
    // The price-list item as the run has it (read once, its stock moved on
    // by the lines so far): at least the fields a line takes from its item
    // (Nazev, TypPolozky, the units, GenerovatPohyb, Ucet) and its stock
    // and prices; null when it is not in the price list.
    const TSRecord* ItemRecord(const QString& sklad, const QString& polozkaSkladu);
    // The accounts of a line a program fills from another document (an
    // invoice ended into stock): under stock method A in double-entry books
    // a receipt line (its Prijem) debits the item's account (Ucet) against
    // the account of the line's movement type, an issue line debits the
    // movement type's account against the item's; otherwise the line keeps
    // no accounts.
    void FillDocumentAccounts(TSklOperLineValues& line);
    // Stores a line of the current document (its keys taken when it has
    // none) with its movements and their effect on the items; an issue is
    // tested against the item's stock under its lock, as a line's save
    // does. False with the reason and nothing of the line written. An issue
    // below the item's minimum is refused when the decision was "no"
    // ("Výdej pod minimální množství nebyl potvrzen."), written when it was
    // "yes", and written and remembered for PendingDecision when there is
    // none yet.
    bool AppendLine(TSklOperLineValues& line, QString& errorText);
    // The answer to the question of issues below the items' minimum, when
    // the caller has it (a save run again after the question).
    void SetBelowMinimumDecision(std::optional<bool> answer) { m_belowMinimum = answer; }
    // The decision the lines so far need and do not have: a Confirm refusal
    // kDecisionBelowMinimum whose question names every issue below its
    // item's minimum; empty when none is needed. The caller rolls its unit
    // back, asks outside it and runs again with the answer.
    dataset::TRefusal PendingDecision() const;
    // Writes the items' stock and, unless HeaderTotals is false (a caller
    // that stores the totals itself), the documents' totals; inside the
    // unit of work, before its commit. The document view follows after the
    // commit. Raised instead (dataset::ERefused) while PendingDecision is
    // not empty, with nothing written.
    void Finish(bool headerTotals = true);
    // Whether an issue is tested against the item's stock (on by default).
    // An invoice ended into stock moves what the invoice delivered, whatever
    // the stock, as its one-by-one movement writer did.
    void SetAvailabilityTested(bool tested) { m_availabilityTested = tested; }

private:
    struct THeader {
        QString Rada, Cislo;
        TSklOperHeaderValues Values;
        bool Prijem = false;
        QString Stredisko, Vykon, Zakazka;
    };
    struct TItem {
        TSRecord Record;
        // Fresh: read while this station held the item's lock, so that no
        // other station's change since is missing from it.
        bool Found = false, Dirty = false, Fresh = false;
    };
    struct TKeyBlock {
        QString Name;
        int Next = 0, End = 0, Size = 4;
    };
    TItem& Item(const QString& sklad, const QString& polozkaSkladu);
    void WriteItem(const std::pair<QString, QString>& key, TItem& item);
    int TakeKey(TKeyBlock& block);
    QString TypPohybu(bool prijem, const QString& typPolozky, bool prevod);
    const TSRecord* TypPohybuInfo(const QString& typPohybu);

    TdmSSklad& m_module;
    std::unique_ptr<TCenikItemLocks> m_locks;
    std::optional<THeader> m_header;
    std::map<std::pair<QString, QString>, TItem> m_items;
    std::set<std::pair<QString, QString>> m_documents;
    std::map<std::tuple<bool, QString, bool>, QString> m_typy;
    QHash<QString, std::optional<TSRecord>> m_typyInfo;
    TKeyBlock m_lineKeys, m_pohybKeys;
    bool m_methodA = false, m_oceneni = false, m_minusProdej = false, m_firmaOpen = false;
    bool m_availabilityTested = true;
    std::optional<bool> m_belowMinimum;
    std::vector<std::pair<QString, QString>> m_belowMinimumLines;  // (item, its issue) waiting for the decision
    QString m_onlySklad;
    QVariant m_uid;
    QDateTime m_zmeneno;
    QString m_lineInsert, m_pohybInsert, m_itemUpdate;
};

}  // namespace pelorn::warehouse
