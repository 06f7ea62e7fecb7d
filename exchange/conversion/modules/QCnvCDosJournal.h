#pragma once

#include <QString>
#include <QStringList>

namespace pelorn::data {
class TConversionRun;
}
namespace pelorn::exchange {
class TPelorn5xCatalog;
}
namespace pelorn::ledger {
class TdmL;
}

// The journal of the DOS edition in the conversion of older companies: the
// money journal ("UDENIK" and its archive part "UDENIKa.000") turned into
// cash documents, internal documents, bank statements and receivables, the
// allocations ("UDENIK1", "UDENIK1a.000") into the lines of the journal,
// the payments of earlier years ("UDENIKm.000") added to the receivables
// and payables, and the opening subledger balances ("USALDOp").
namespace pelorn::exchange::conversion {

// Runs the steps after the receivables and payables, numbered from
// FirstStep of StepCount: with only-unpaid the opening subledger balances
// alone, otherwise the four journal files, the payments of earlier years
// and the opening balances. Each allocation file reads the lines of the
// money-journal file before it, kept for this run only.
void ImportDosJournalSteps(ledger::TdmL& ledger, data::TConversionRun& run, TPelorn5xCatalog& catalog, int firstStep,
                           int stepCount);

// The series and the number of an old designation with the remove-slash
// option: the text trimmed, the slashes removed when Slash is set, split by
// the company's series (Found false when none begins it) and the number
// padded with zeros to four characters.
struct TDosDesignation {
    QString Text, Rada, Cislo;
    bool Found = false;
};
TDosDesignation SplitDosDesignation(const QString& oldText, bool removeSlash, const QStringList& seriesCodes);

}  // namespace pelorn::exchange::conversion
