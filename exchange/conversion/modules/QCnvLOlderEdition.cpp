/*
 * Moves the ledger's registers from an older company's folder into the current company, driven by
 * a list that pairs each table with a caption and optional hooks. CopyLedgerListsFromOlderEdition
 * builds the list and hands it to CopyOlderEditionTables, the loop the payroll copy runs on too,
 * which counts a table whose copy answers false and goes on to the next. Two hooks add work around
 * a copy: the document series are emptied before theirs, and EnsureSystemPostingKinds fills in
 * missing system kinds after the posting kinds.
 */
#include "exchange/conversion/modules/QCnvLOlderEdition.h"

#include "data/QBoFirma.h"
#include "data/QDbFirma.h"
#include "foundation/FDBTable.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "warehouse/fand/QSFandRows.h"

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOldLedgerFolder = u"LDATA/S"_s;

}  // namespace

int EnsureSystemPostingKinds(db::Database& database, const std::vector<ledger::TStartingRow>& imageRows)
{
    static const QStringList systemKinds = {u"ZPPN"_s, u"SPPN"_s, u"ZAKPO"_s};
    const QString table = database.requireTable(u"Ldruhy.DB"_s);
    int appended = 0;
    for (const ledger::TStartingRow& row : imageRows) {
        // Fields and values are parallel lists, so the position of the name is also the position
        // of the value. A row without "Druh" cannot be matched and is passed over.
        const qsizetype druhAt = row.fields.indexOf(u"Druh"_s);
        if (druhAt < 0)
            continue;
        const QString druh = row.values.at(druhAt).toString();
        // The table is asked again for each row, after the earlier inserts, so a kind repeated in
        // the image goes in once. A company that has only "ZPPN" gets "SPPN" and "ZAKPO", and the
        // answer is 2.
        if (!systemKinds.contains(druh) || database.rowCount(table, SqlBuilder::equals({u"Druh"_s}, {druh})) > 0)
            continue;
        QStringList fields;
        QVariantList values;
        for (qsizetype i = 0; i < row.fields.size(); ++i) {
            // Null and empty values are left out of the insert, so those columns get whatever the
            // table gives a column that is not named.
            const QVariant& v = row.values.at(i);
            // The image's rows are of the same table: every field is the target's.
            if (v.isNull() || v.toString().isEmpty())
                continue;
            fields << row.fields.at(i);
            values << v;
        }
        database.exec(SqlBuilder::insert(table, fields, values));
        ++appended;
    }
    return appended;
}

int EnsureSystemPostingKinds(db::Database& database)
{
    // Only the first table of that name is used, compared without regard to case; starting data
    // without it appends nothing and answers 0.
    for (const ledger::TStartingTable& t : ledger::StartingData(u"J"_s, 0))
        if (t.tableName.compare(u"Ldruhy.DB"_s, Qt::CaseInsensitive) == 0)
            return EnsureSystemPostingKinds(database, t.rows);
    return 0;
}

int CopyOlderEditionTables(const QString& oldCompanyDir, const QString& subFolder,
                           const std::vector<TOlderEditionTable>& tables, int& counter, int total,
                           const data::TOlderRecordProgress& recordProgress,
                           const data::TOlderStepProgress& stepProgress)
{
    int failed = 0;
    for (const TOlderEditionTable& t : tables) {
        if (stepProgress)
            stepProgress(counter, total, t.Caption, static_cast<bool>(recordProgress));
        if (t.Before)
            t.Before();
        data::WriteWorkLogLine(t.Caption);
        // Fresh counts for each table, so one table's numbers or error text never show up under
        // the next caption.
        data::TOlderCopyCounts counts;
        if (!data::CopyOlderEditionTable(oldCompanyDir, subFolder, *t.Table, {}, recordProgress, &counts)) {
            ++failed;
            if (!counts.ErrorText.isEmpty())
                data::WriteWorkLogLine(t.Table->TableName() + u": "_s + counts.ErrorText);
        } else if (t.After) {
            t.After();
        }
        // Written for a failed table as well, so the log also shows how far its copy got.
        data::WriteWorkLogLine(
            warehouse::FormatTransferCounts(counts.Transferred, counts.Errors, counts.NotTransferred));
    }
    return failed;
}

int CopyLedgerListsFromOlderEdition(ledger::TdmL& ledger, const QString& oldCompanyDir, int& counter, int total,
                                    const data::TOlderRecordProgress& recordProgress,
                                    const data::TOlderStepProgress& stepProgress)
{
    db::Database& database = *ledger.dbS();
    const QString nastaveni = u"Nastavení "_s + data::SubjectNounByCase(2);
    // The hooks capture by reference, which holds because the list is used up before this function
    // returns. The system kinds are ensured after the copy so that those the old data brought are
    // found and left alone.
    const std::vector<TOlderEditionTable> tables = {
        {u"Skupiny DPH"_s, &ledger.taSDph, {}, {}},
        {u"Skupiny záznamní povinnosti DPH 1"_s, &ledger.taSkZazPv, {}, {}},
        {nastaveni, &ledger.taFirma, {}, {}},
        {nastaveni + u" - bankovní účty"_s, &ledger.taFirmaUct, {}, {}},
        {u"Adresář"_s, &ledger.taAdresy, {}, {}},
        {u"Adresář - bankovní účty"_s, &ledger.taAdrUct, {}, {}},
        {u"Adresář - osoby"_s, &ledger.taAdrOs, {}, {}},
        {u"Adresář - další adresy"_s, &ledger.taAdrAdr, {}, {}},
        {u"Výkony"_s, &ledger.taVykony, {}, {}},
        {u"Zakázky"_s, &ledger.taZakazky, {}, {}},
        {u"Střediska"_s, &ledger.taStred, {}, {}},
        {u"Druhy účtování"_s, &ledger.taDruhy, {}, [&database] { EnsureSystemPostingKinds(database); }},
        {u"Dokladové řady"_s,
         &ledger.taDoklRady,
         [&database, &ledger] {
             // The delete has no condition: it clears every series the company already has before
             // the old ones arrive.
             database.exec(SqlBuilder::remove(database.requireTable(ledger.taDoklRady.TableName())));
         },
         {}},
        {u"Měny"_s, &ledger.taMeny, {}, {}},
        {u"Texty"_s, &ledger.taTexty, {}, {}},
        {u"Sloupce peněžního deníku"_s, &ledger.taSloupce, {}, {}},
        {u"Účtové třídy"_s, &ledger.taTridy, {}, {}},
        {u"Účtový rozvrh"_s, &ledger.taRozvrh, {}, {}},
        {u"Algoritmy výkazů"_s, &ledger.taAlgoritmy, {}, {}},
    };
    return CopyOlderEditionTables(oldCompanyDir, kOldLedgerFolder, tables, counter, total, recordProgress,
                                  stepProgress);
}

}  // namespace pelorn::exchange::conversion
