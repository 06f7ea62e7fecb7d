#pragma once

#include "documents/data/QCJournalAmounts.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace pelorn::db {
class Database;
}

namespace pelorn::documents {

// The table captions a failure names (the ledger's captions of the open
// company's kind of bookkeeping).
struct TTurnoverCaptions {
    QString Rozvrh = QStringLiteral("Účtový rozvrh");
    QString Columns;
    QString PZ;
    QString Kinds;
};

// The turnovers that journal lines move, collected over one unit of work
// and written once per touched row when the unit ends: the accounts and
// their synthetic rows (LROZVRH), the money-journal columns (LSLOUPCE), the
// kinds (LDRUHY) and the paid amounts, payment dates and payment states of
// receivables and payables (CPZ). Amounts are kept in whole hundredths.
class TJournalTurnovers {
public:
    // Adds (Sign +1) or takes off (Sign -1) the contributions of one line.
    // SkipPaid leaves the paid documents alone.
    void Add(const TJournalLine& line, const TJournalLineAmounts& amounts, int sign, const TJournalSettings& settings,
             bool skipPaid);
    bool IsEmpty() const;
    void Clear();
    // Adds the deltas another collection holds to these.
    void Merge(const TJournalTurnovers& other);

    // Writes every collected delta with bound updates inside the open unit
    // of Database. A missing account or column raises "Neexistuje nadřízený
    // záznam - <table>"; missing kinds and paid documents are skipped. A
    // row held by another station's record lock is refused with the
    // holder's name and station. UpdatedTable names the table being written
    // when a failure happens. Payment dates and states of the touched
    // receivables and payables are recomputed from the journal rows, which
    // must be written first.
    void Flush(db::Database& database, const TTurnoverCaptions& captions, QString& updatedTable);

    // The keys of the receivables and payables touched so far.
    const std::set<std::pair<QString, QString>>& TouchedPZ() const { return m_touchedPZ; }

private:
    // PSMD, PSD, ObratMD, ObratD
    std::map<QString, std::array<std::int64_t, 4>> m_accounts;
    std::map<QString, std::array<std::int64_t, 4>> m_synthetic;
    std::map<QString, std::int64_t> m_columns;
    std::map<QString, std::int64_t> m_vatColumns;
    std::map<QString, std::int64_t> m_kinds;
    std::map<std::pair<QString, QString>, std::array<std::int64_t, 2>> m_pz;  // Uhrazeno, UhrazVlastni
    std::set<std::pair<QString, QString>> m_touchedPZ;
};

// The payment state of a receivable or payable: "U" when set as paid or
// nothing is left to pay, "N" when nothing is settled, otherwise "C"
// (partly paid) or "V" (overpaid) by the sign of what is left, turned for a
// credit note ("D"). Amounts compare after rounding to hundredths.
QString PaymentStateCode(const QString& typDokladu, bool uhrazenoVse, double kUhrade, double vyrovnano);

// Recomputes DatumPrvniUhrady, DatumPoslUhrady (the earliest and latest
// date of the payment lines of the journal that point at the record) and
// StavUhrad of one receivable or payable, inside the open unit.
void RecomputePZPayments(db::Database& database, const QString& doklSRada, const QString& doklSCislo);

}  // namespace pelorn::documents
