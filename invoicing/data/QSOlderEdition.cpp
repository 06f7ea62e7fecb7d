/*
 * Copies the tables of one module from an older edition's data folder into the current datasets,
 * group by group. Each table goes through either a batch copy or a copy by rows that adjusts
 * chosen fields on the way. The groups run in a fixed order because the price list needs a setting
 * from the parameters copied just before it. A table that fails is counted and the copying goes
 * on; the work log gets a caption and summed counts for each group that has tables.
 */
#include "invoicing/data/QSOlderEdition.h"

#include "data/QDbFirma.h"
#include "invoicing/data/DataModS.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "warehouse/fand/QSFandRows.h"

#include <functional>
#include <vector>

namespace pelorn::invoicing {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOldFolder = u"SDATA/S"_s;

// Whether the warehouse parameters copied last keep their prices without VAT.
QVariant CenyBezDPHOfParams(TdmS& sklad)
{
    // Without a database or table the answer is an empty value, which differs from the false given
    // below for a missing row or a null field.
    db::Database* database = sklad.taSklPar.Database();
    if (!database)
        return {};
    const QString table = database->findTable(sklad.taSklPar.TableName());
    if (table.isEmpty())
        return {};
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"CenyBezDPH"_s).raw(u" from "_s).ident(table);
    db::Statement st = database->prepare(q);
    if (!st.next() || st.isNull(0))
        return false;
    return st.int64(0) != 0;
}

struct TTableCopy {
    TFTable* table;
    data::TOlderRowAdjustment adjustment;  // empty: the batch copy
    // This flag alone chooses the way of copying; an adjustment set without it would not be
    // applied.
    bool byRows = false;
};

}  // namespace

// Returns the number of tables that failed, 0 when none did. The counter is not changed here, just
// passed to stepProgress.
int CopyModuleSOlderEdition(TdmS& sklad, const QString& oldCompanyDir, int& counter, int total,
                            const data::TOlderRecordProgress& recordProgress,
                            const data::TOlderStepProgress& stepProgress)
{
    const data::TOlderRowAdjustment params = [](data::TOlderRow& row) { row.Set(u"VystavilFa"_s, QVariant()); };
    QVariant cenyBezDPH;
    // Captures cenyBezDPH by reference: it is still empty here and gets its value in the loop
    // below, right before the rows of taCenik are copied. The variable must therefore outlive the
    // groups.
    const data::TOlderRowAdjustment cenik = [&cenyBezDPH](data::TOlderRow& row) {
        row.Set(u"Neaktivni"_s, false);
        row.Set(u"KodRecyklace"_s, QVariant());
        row.Set(u"RecyklsDPH"_s, cenyBezDPH);
    };
    // Applied to the invoice headers; the items in taVydaneFaktP go through the batch copy
    // unchanged by it.
    const data::TOlderRowAdjustment vydane = [](data::TOlderRow& row) {
        row.Set(u"RozpocetDPHZaok"_s, true);
        row.Set(u"Vystavil"_s, QVariant());
    };
    struct TGroup {
        QString caption;
        std::vector<TTableCopy> tables;
    };
    // The group with taSklPar has to stay ahead of the one with taCenik, or the setting would be
    // read before the old parameters arrive.
    const std::vector<TGroup> groups = {
        {u"Aktualizace dokladových řad"_s, {}},
        {u"Seznam typu pohybu"_s, {{&sklad.taTypyPoh, {}}}},
        {u"Seznam skladů"_s, {{&sklad.taSklady, {}}}},
        {u"Seznam skupin"_s, {{&sklad.taSkupiny, {}}}},
        {u"Skladové pohyby"_s, {{&sklad.taPohyby, {}}}},
        {u"Rezervace"_s, {{&sklad.taCenikR, {}}}},
        {u"Skladové převody"_s, {{&sklad.taSklOperH, {}}, {&sklad.taSklOperP, {}}}},
        {u"Parametry skladu"_s, {{&sklad.taSklPar, params, true}}},
        {u"Ceník"_s, {{&sklad.taCenik, cenik, true}}},
        {u"Seznam výrobních čísel"_s, {{&sklad.taVyrCis, {}}}},
        {u"Objednávky"_s, {{&sklad.taObjH, {}}, {&sklad.taObjP, {}}}},
        {u"Přijaté faktury"_s, {{&sklad.taPrijateFaktH, {}}, {&sklad.taPrijateFaktP, {}}}},
        {u"Vydané faktury"_s, {{&sklad.taVydaneFaktH, vydane, true}, {&sklad.taVydaneFaktP, {}}}},
    };
    int failed = 0;
    for (const TGroup& group : groups) {
        if (stepProgress)
            stepProgress(counter, total, group.caption, static_cast<bool>(recordProgress));
        // A group without tables has reported its step by now, but writes nothing to the log.
        if (group.tables.empty())
            continue;
        data::WriteWorkLogLine(group.caption);
        // Summed over the group: 10 headers and 40 items transferred are logged as 50.
        int transferred = 0, errors = 0, notTransferred = 0;
        for (const TTableCopy& t : group.tables) {
            // The price list takes the parameters' way of keeping prices, as
            // they were copied just before it.
            if (t.table == &sklad.taCenik)
                cenyBezDPH = CenyBezDPHOfParams(sklad);
            data::TOlderCopyCounts counts;
            const bool done = t.byRows ? data::CopyOlderEditionTableByRows(oldCompanyDir, kOldFolder, *t.table, {},
                                                                           recordProgress, t.adjustment, &counts)
                                       : data::CopyOlderEditionTable(oldCompanyDir, kOldFolder, *t.table, {},
                                                                     recordProgress, &counts);
            if (!done) {
                // Counts tables, not groups, so a group whose header and item tables both fail
                // adds 2.
                ++failed;
                if (!counts.ErrorText.isEmpty())
                    data::WriteWorkLogLine(t.table->TableName() + u": "_s + counts.ErrorText);
            }
            // The counts of a failed table are added as well, so the log line includes what it
            // reported before failing.
            transferred += counts.Transferred;
            errors += counts.Errors;
            notTransferred += counts.NotTransferred;
        }
        data::WriteWorkLogLine(warehouse::FormatTransferCounts(transferred, errors, notTransferred));
    }
    return failed;
}

}  // namespace pelorn::invoicing
