/*
 * Pairs the document tables of TdmC with the captions shown for them and hands the list to
 * CopyOlderEditionTables, which works through it against the old company's directory. The list
 * borrows the addresses of c's tables, so c has to stay alive until the call returns.
 */
#include "exchange/conversion/modules/QCnvCOlderEdition.h"

#include "exchange/conversion/modules/QCnvLOlderEdition.h"

#include "data/QDbFirma.h"
#include "documents/data/DataModC.h"
#include "ledger/data/DataModL.h"

namespace pelorn::exchange::conversion {

using namespace Qt::Literals::StringLiterals;

int CopyModuleCOlderEdition(documents::TdmC& c, const ledger::TdmL& ledger, const QString& oldCompanyDir, int& counter,
                            int total, const data::TOlderRecordProgress& recordProgress,
                            const data::TOlderStepProgress& stepProgress)
{
    // The order of the entries is the order handed to the copy. Both internal document tables
    // carry the same caption, so a caption does not identify a table.
    const std::vector<TOlderEditionTable> tables = {
        {ledger.CashCaption(), &c.taPokladna, {}, {}},
        {u"Položky souhrnného pokladního dokladu"_s, &c.taPokladnaSD, {}, {}},
        {u"Bankovní výpisy"_s, &c.taBanka, {}, {}},
        {u"Položky bankovních výpisů"_s, &c.taBankaP, {}, {}},
        {u"Interní doklady"_s, &c.taIntDokl, {}, {}},
        {u"Interní doklady"_s, &c.taIntDoklSD, {}, {}},
        {u"Příkazy k úhradě"_s, &c.taPrevPrik, {}, {}},
        {u"Položky příkazů k úhradě"_s, &c.taPrevPrikP, {}, {}},
        {ledger.PZCaption(), &c.taPZ, {}, {}},
        {u"Uzávěrkové operace"_s, &c.taUzavOp, {}, {}},
        {u"Počáteční stavy saldokonta"_s, &c.taPSSaldo, {}, {}},
        {ledger.JournalCaption(), &c.taDenik, {}, {}},
    };
    return CopyOlderEditionTables(oldCompanyDir, u"CDATA/S"_s, tables, counter, total, recordProgress, stepProgress);
}

}  // namespace pelorn::exchange::conversion
