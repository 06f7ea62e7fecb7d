/*
 * Runs the closing operations' reports on the shared report helpers. The two lists differ only in
 * their first sort column and go through one query builder, which joins each operation to its
 * series. The check report describes its table, window and order in a TRecordCheck, with callbacks
 * that judge and copy out one record at a time. The missing-numbers report only passes on its
 * table and field names.
 */
#include "reports/data/documents/QRepClosingOps.h"

#include "documents/data/DataModC.h"
#include "platform/dataset/TDataSet.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/documents/QRepCashChecks.h"
#include "reports/data/documents/QRepDocumentsCommon.h"

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

const QString kWindow = u"fmCUzavOp"_s;
const QString kTable = u"CUZAVOP.DB"_s;

// The column in first leads the sort, ahead of KdyUcPripad and DoklCislo; it is qualified with t1,
// so it has to be a column of the operations' table.
bool PrepareUzavOpList(TrppInfo& info, const QString& first)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    // The company is dereferenced below, so a null query has to end the run here.
    if (!query)
        return false;
    db::SqlBuilder q(u"select *"_s);
    q.append(WithSeries(*company, kTable)).where(WindowSeriesAndSelection(info, query, kWindow, u"DoklRada"_s));
    q.raw(u" order by "_s + Col("t1", first) + u", "_s + Col("t1", u"KdyUcPripad"_s) + u", "_s +
          Col("t1", u"DoklCislo"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

bool PrepareUzavOpBySeriesReport(TrppInfo& info) { return PrepareUzavOpList(info, u"DoklRada"_s); }

bool PrepareUzavOpByTypeReport(TrppInfo& info) { return PrepareUzavOpList(info, u"TypUzavOp"_s); }

bool PrepareUzavOpCheckReport(TrppInfo& info)
{
    TRecordCheck check;
    check.Table = kTable;
    check.Window = kWindow;
    check.SeriesField = u"DoklRada"_s;
    check.Order = {u"DoklRada"_s, u"DoklCislo"_s};
    check.WorkPrefix = u"KontrolaUO"_s;
    check.Check = [](::pelorn::documents::TdmC& module, dataset::TDataSet& record, ::pelorn::data::TCheckList& errors,
                     ::pelorn::data::TCheckList& warnings) {
        // Errors and warnings go to separate lists, which lets the check table put errors first
        // within a document.
        module.CheckUzavOpErrors(errors, record, nullptr);
        module.CheckUzavOpWarnings(warnings, record, nullptr);
    };
    check.Document = [](dataset::TDataSet& record) {
        const auto f = [&record](const QString& name) { return record.FieldByName(name); };
        TCheckedDocument document;
        document.Datum = f(u"KdyUcPripad"_s)->AsDate();
        document.Doklad = f(u"Doklad"_s)->AsString();
        document.DoklRada = f(u"DoklRada"_s)->AsString();
        document.Text = f(u"Text"_s)->AsString();
        document.Castka = f(u"Castka"_s)->AsFloat();
        return document;
    };
    return PrepareRecordCheckReport(info, check);
}

bool PrepareUzavOpMissingNumbersReport(TrppInfo& info)
{
    return PrepareSeriesMissingNumbersReport(info, kTable, u"DoklRada"_s, u"DoklCislo"_s, {u"UO"_s});
}

}  // namespace pelorn::reports::documents
