/*
 * Works out the period of a statement request and runs the request against the ledger. The run
 * goes from the proposed period through the caller's dialog to a temporary table of account states
 * in the work database, then to the computed rows and their "name=value" lines. The table lives
 * only for the computation, and lines are written only once that has succeeded.
 */
#include "forms-official/data/QTskpStatement.h"

#include "foundation/FRounding.h"
#include "ledger/data/DataModLRozvrh.h"
#include "ledger/data/QLVykazCompute.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/db/Database.h"

#include <cmath>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

std::pair<QDate, QDate> TskpStatementPeriod(const TTskpStatementRequest& request, const QDate& today)
{
    const auto to = dataset::ParseDateText(request.ObdobiDo.trimmed());
    const QString fromText = request.ObdobiOd.trimmed();
    const auto from = fromText.isEmpty() ? std::optional<QDate>() : dataset::ParseDateText(fromText);
    // An unreadable start date discards a readable end date too. With only "30.6.2023" as the end,
    // the period is 1.1.2023 to 30.6.2023.
    if (!to || (!fromText.isEmpty() && !from))
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    return {from ? *from : QDate(to->year(), 1, 1), *to};
}

bool RunTskpStatementRequest(db::Database& company, db::Database& work, const TTskpStatementRequest& request,
                             const TAskStatementPeriod& askPeriod, QStringList& lines, QString& errorText)
{
    lines.clear();
    errorText.clear();
    auto [from, to] = TskpStatementPeriod(request, QDate::currentDate());
    // The dialog gets the dates by reference, so what it changes is the period used below. Without
    // a dialog the request counts as cancelled.
    if (!askPeriod || !askPeriod(from, to))
        return false;
    ledger::TPrepareUcRozvrhParams prepare;
    prepare.DatumOd = from;
    prepare.DatumDo = to;
    const QString states = ledger::PrepareUcRozvrh(company, work, prepare);
    if (states.isEmpty())
        return false;
    ledger::TComputeVykazParams params;
    params.VykazId = request.VykazId;
    params.InThousands = request.InThousands;
    params.UcRozvrhTable = states;
    ledger::TComputeVykazResult result;
    bool computed = false;
    try {
        computed = ledger::ComputeVykaz(company, work, params, result);
    } catch (...) {
        // The table is dropped on this path as well, before the exception goes on to the caller.
        work.dropTable(states);
        throw;
    }
    work.dropTable(states);
    if (!computed) {
        errorText = result.ErrorText;
        return false;
    }
    for (const ledger::TVykazRowResult& row : result.Rows) {
        const QString name = QString::number(row.Radek) + row.Spec.trimmed().toUpper();
        lines << name + u'=' + QString::number(static_cast<qint64>(RoundEx(0, row.Hodnota)));
        // The zero test follows the rounding, so a previous value of 0.3 writes no "_LAST" line.
        const qint64 previous = static_cast<qint64>(RoundEx(0, row.MinulaHodnota));
        if (previous != 0)
            lines << name + u"_LAST="_s + QString::number(previous);
    }
    return true;
}

}  // namespace pelorn::forms_official
