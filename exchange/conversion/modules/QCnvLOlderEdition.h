#pragma once

#include "data/QGOlderEditionCopy.h"
#include "ledger/data/QLStartingData.h"

#include <QString>

#include <functional>
#include <vector>

namespace pelorn {
class TFTable;
}
namespace pelorn::ledger {
class TdmL;
}

// The ledger's registers of a company of the 2007 edition copied into the
// current company ("Seznamy" of the company copy), and the system posting
// kinds that a company needs whatever its old data held.
namespace pelorn::exchange::conversion {

// One table of a module's copy from the 2007 edition: its caption, the
// target, and what is done just before and just after its copy (when
// given; After only when the copy went through).
struct TOlderEditionTable {
    QString Caption;
    TFTable* Table = nullptr;
    std::function<void()> Before, After;
};
// Copies the tables in their order from the old company's module folder,
// each announced by StepProgress (when given) and written to the conversion
// log with its caption and its counts. Answers the number that failed.
int CopyOlderEditionTables(const QString& oldCompanyDir, const QString& subFolder,
                           const std::vector<TOlderEditionTable>& tables, int& counter, int total,
                           const data::TOlderRecordProgress& recordProgress,
                           const data::TOlderStepProgress& stepProgress);

// Copies the ledger's registers from the old company's "LDATA/S" table by
// table in their fixed order, each announced by StepProgress with its
// caption (when given), RecordProgress following the rows. The document
// series are emptied before their copy; after the posting kinds the system
// kinds are ensured. A table the old company does not have, or that fails,
// is written to the conversion log and the next table follows (inside a
// conversion run the copy's own rule applies: a missing table is a
// protocol line, any other failure fails the company). Answers the number
// of tables that failed.
int CopyLedgerListsFromOlderEdition(ledger::TdmL& ledger, const QString& oldCompanyDir, int& counter, int total,
                                    const data::TOlderRecordProgress& recordProgress,
                                    const data::TOlderStepProgress& stepProgress);

// Appends to the company's posting kinds each system kind ("ZPPN", "SPPN",
// "ZAKPO") of the image rows that the company lacks, with the image row's
// non-empty fields (rows of the same table); a kind the company has stays as it
// is. Answers the kinds appended.
int EnsureSystemPostingKinds(db::Database& database, const std::vector<ledger::TStartingRow>& imageRows);
// The same with the posting kinds of the new-company starting data of
// single-entry books, from which every new company's image is made.
int EnsureSystemPostingKinds(db::Database& database);

}  // namespace pelorn::exchange::conversion
