#pragma once

#include "data/QGConversionRun.h"
#include "data/QGOlderInst.h"
#include "exchange/conversion/QCnvHelpers.h"

#include <QString>
#include <QStringList>

namespace pelorn::exchange {
class TFandData;
}
namespace pelorn::ledger {
class TdmL;
}

// The other older product's money journal and closing operations taken
// over into the accounting documents of the company under conversion.
namespace pelorn::exchange::conversion {

// The money journal ("DENIK"): every old record becomes the cash document,
// the bank statement item or the internal document of its means of payment,
// marked posted; the company's journal stays empty. The documents of the
// module (cash, bank statements, internal documents) are replaced. False
// when the user stopped the step.
bool ImportVormMoneyJournal(ledger::TdmL& ledger, data::TConversionRun& run, TFandData& file, int& errors,
                            const data::TImportProgressEvent& progress, int interval);

// The closing operations ("UZAV"), replacing those of the company and
// numbered in the company's first series of agenda "UO" (the series "ux"
// made when there is none) from its next number on; the series' next
// number is left above every number used, refused records included. False
// when the user stopped the step.
bool ImportVormClosingOperations(ledger::TdmL& ledger, data::TConversionRun& run, TFandData& file, int& errors,
                                 const data::TImportProgressEvent& progress, int interval);

struct TVormJournalDesignation {
    QString VarSym;
    // The row's own document: its designation, series and number (empty
    // when no series of the agenda occurs in the old text).
    QString Doklad, DoklRada, DoklCislo;
    // The paid document named after it, with its series and number when a
    // series of the company begins it.
    QString DokladS, DoklSRada, DoklSCislo;
};
// Cuts a money-journal record's "Doklad" apart: the variable symbol after
// its marker, the constant symbol and the marker "PrefJD" dropped, the
// slashes removed when asked; the first series (Codes, with their Agendas
// in the same order) of the row's agenda that occurs in the rest gives the
// document, what follows it the paid document. SeriesCodes are the codes
// the designations are split by (the longest that begins one).
TVormJournalDesignation SplitVormJournalDesignation(const QString& doklad, const QString& agenda,
                                                    const QStringList& codes, const QStringList& agendas,
                                                    const QStringList& seriesCodes, const TConversionPrefixes& prefixes,
                                                    bool removeSlash);

// The agenda of a money-journal record by the first character of "Plat":
// "B" bank, "C" and "H" cash ("P"), anything else an internal document.
QString VormJournalAgenda(const QString& plat);

}  // namespace pelorn::exchange::conversion
