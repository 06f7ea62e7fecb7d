/*
 * Works out the wizard's periods and message texts, and runs the computation of one VAT period.
 * ComputeVatPeriod drives the rest in a fixed order: the empty return lines, the groups, a new
 * work table, the generated records, the line sums, the group counts. The sums and counts read the
 * records written before them, so the order must stay. The outcome travels in one result object
 * whose Complete is set last, so an early exit leaves it false.
 */
#include "forms-official/data/QDphPruvodce.h"

#include "forms-official/data/QDphTabulky.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSet.h"

#include <exception>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

TVatPeriod GetDefaultVatPeriod(const QDate& today, bool quarterly)
{
    if (quarterly) {
        int year = today.year();
        // On 15 February 2008 QuarterOfDate gives 1, so quarter becomes 0 and turns into quarter 4
        // of 2007: 1 October to 31 December.
        int quarter = QuarterOfDate(today) - 1;
        if (quarter == 0) {
            quarter = 4;
            --year;
        }
        return {QuarterFirstDay(year, quarter), QuarterLastDay(year, quarter)};
    }
    // Going to the first day before stepping back puts From on day 1: 31 March 2008 gives 1
    // February, and To is 29 February.
    const QDate month = FirstDayOfMonth(today).addMonths(-1);
    return {month, LastDayOfMonth(month)};
}

TVatPeriod GetNextVatPeriod(const QDate& to, bool quarterly, const QDate& obdobiDphOd)
{
    // The quarter or month is that of the new start, not of To: 31 March gives 1 April, whose
    // quarter ends on 30 June.
    const QDate from = to.addDays(1);
    QDate end = quarterly ? QuarterLastDay(from.year(), QuarterOfDate(from)) : LastDayOfMonth(from);
    if (obdobiDphOd.isValid() && obdobiDphOd > end)
        end = obdobiDphOd;
    return {from, end};
}

QString VatLockErrorText(ledger::TObdobiDPHResult result)
{
    QString reason;
    switch (result) {
        case ledger::TObdobiDPHResult::AlreadyLocked:
            reason = u"Období zpracování DPH je již zamčeno."_s;
            break;
        case ledger::TObdobiDPHResult::InvalidPeriod:
            reason = u"Zadané období není platné."_s;
            break;
        case ledger::TObdobiDPHResult::NoFirma:
            reason = u"Není otevřena žádná firma."_s;
            break;
        // These two results add no reason, so the text is the general sentence alone.
        case ledger::TObdobiDPHResult::NotLocked:
        case ledger::TObdobiDPHResult::Done:
            break;
    }
    const QString text = u"Chyba při zamykání období pro zpracování DPH."_s;
    return reason.isEmpty() ? text : text + u"\n\n"_s + reason;
}

QString VatLockedQuestionText(const QString& info)
{
    return u"Období zpracování DPH bylo již zamčeno uživatelem %1.\n\nObdobí DPH je nutno před zpracováním v "
           u"průvodci DPH zamknout,\naby v jeho průběhu nemohlo dojít ke změně údajů o DPH.\nDoporučujeme nejprve "
           u"zrušit uzamčení období zpracování DPH v Nastavení firmy.\n\nChcete přesto pokračovat ve zpracování DPH?"_s
               .arg(info);
}

QString VatLockedRefusalText(const QString& info)
{
    return u"Období zpracování DPH bylo již zamčeno uživatelem %1.\n\nUzamčení může zrušit jen uživatel s právem "
           u"na změnu Nastavení firmy."_s.arg(info);
}

QString UnknownLinesQuestionText(const TReturnLines& lines)
{
    // Both values go into one arg call, so a "%1" inside the line descriptions is not taken for a
    // placeholder.
    return u"Tyto částky záznamů DPH leží na řádcích, které přiznání k DPH vz. %1 nezná, a do přiznání se "
           u"nedostanou:\n\n%2\n\nChcete přesto přiznání vytvořit?"_s.arg(lines.Version,
                                                                          DescribeUnknownLines(lines).join(u'\n'));
}

QString VatAgendaCaption(const QString& agenda)
{
    static const std::pair<const char16_t*, const char16_t*> captions[] = {
        {u"PF", u"Přijaté faktury"}, {u"VF", u"Vydané faktury"}, {u"PZ", u"Pohledávky a závazky"},
        {u"P", u"Pokladna"},         {u"B", u"Bankovní výpisy"}, {u"ID", u"Interní doklady"},
    };
    // The match is exact and minds case: "pf" gets no caption.
    for (const auto& [code, caption] : captions)
        if (agenda == QStringView(code))
            return QString::fromUtf16(caption);
    return {};
}

namespace {

// False means the observer asked to stop; the pass under way is then left without its EndPass.
bool Generate(db::Database& company, db::Database& work, const TVatRecordsRun& run,
              const TVatComputationObserver& observer, std::int64_t slice)
{
    TVatRecordsGeneration generation(company, work, run);
    while (generation.BeginPass()) {
        // Position 0 is reported before any writing, so a pass without documents is still
        // announced once.
        if (observer.Generating && !observer.Generating(generation.Agenda(), 0, generation.Count()))
            return false;
        while (generation.Position() < generation.Count()) {
            generation.WriteDocuments(slice);
            if (observer.Generating &&
                !observer.Generating(generation.Agenda(), generation.Position(), generation.Count()))
                return false;
        }
        generation.EndPass();
    }
    return true;
}

}  // namespace

TVatComputation ComputeVatPeriod(db::Database& company, db::Database& work, const TVatRecordsRun& run,
                                 dataset::TDataSet* definitions, const TVatComputationObserver& observer,
                                 std::int64_t sliceDocuments)
{
    TVatComputation result;
    // Made outside the try block: an exception here reaches the caller instead of Failure.
    result.Lines = CreateReturnLines(run.Version);
    try {
        if (definitions && !definitions->Active())
            definitions->Open();
        result.Groups = definitions ? LoadGroups(*definitions) : std::make_unique<TSkZazPvList>();
        // The line sums report positions 0 and 1 and the groups' positions are shifted by 2; with
        // 3 groups the total is 5.
        const int total = result.Groups->Count() + 2;
        // Needs a name so that it lives through the generation, the sums and the counting; leaving
        // the try block destroys it, by return or exception too.
        const TVatTablesControlsOff vatTables;
        CreateVatWorkTable(work);
        // The slice is at least 1 because Generate loops until Position reaches Count.
        if (!Generate(company, work, run, observer, std::max<std::int64_t>(1, sliceDocuments))) {
            result.Stopped = true;
            return result;
        }
        const auto summing = [&](int position) { return !observer.Summing || observer.Summing(position, total); };
        if (!ComputeLineSums(work, result.Lines,
                             [&](std::int64_t position, std::int64_t) { return summing(position == 0 ? 0 : 1); })) {
            result.Stopped = true;
            return result;
        }
        result.GroupCount = CountGroupRecords(*result.Groups, work, QString::fromLatin1(kZazPvDphTable),
                                              [&](int position, int) { return summing(position + 2); });
        if (result.GroupCount.Stopped) {
            result.Stopped = true;
            return result;
        }
        // The answer is ignored, since no work is left to stop.
        summing(total);
        result.Complete = true;
    } catch (const std::exception& e) {
        // Complete is still false here, and Groups is null when reading the groups failed, so
        // callers must look at Complete first.
        result.Failure = QString::fromUtf8(e.what());
    }
    return result;
}

}  // namespace pelorn::forms_official
