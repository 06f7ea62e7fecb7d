/*
 * Sets up report runs over the two VAT work tables, the VAT records of one group and the messages
 * of the checks. Both paths fill the run's description and margin setting first, then create a
 * named query on the run, give it its statement and open it. The records path also sets a title,
 * and its condition must parse before anything on the run changes.
 */
#include "forms-official/data/QDphSestavy.h"

#include "forms-official/data/QDphPodminka.h"
#include "forms-official/data/QDphTabulky.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

using namespace Qt::Literals::StringLiterals;

namespace pelorn::forms_official {

namespace {

// Both texts go in through one arg call, so a percent mark inside the first is not taken for the
// place of the second.
QString PeriodDescription(const QString& from, const QString& to) { return u"%1 až %2"_s.arg(from, to); }

}  // namespace

TReportRecZazPv::TReportRecZazPv(const QString& souborSablony)
    : reports::TReportRec(souborSablony, nullptr), SouborSablony(souborSablony)
{
}

bool TReportRecZazPv::PrepareRecords(db::Database& database, const QString& schema, const QString& from,
                                     const QString& to, QString& error)
{
    const std::unique_ptr<TDphPodminka> condition = TDphPodminka::Parse(PodminkaZaznamu, error);
    if (!condition)
        return false;
    reports::TReportRunState& run = Run();
    run.Description = PeriodDescription(from, to);
    run.MarginsFromTemplate = true;
    run.SmallerThanA4 = false;
    run.FromDataModule = false;
    run.DetachDataSet = false;
    run.LabelCaptions.emplace_back(u"NazevSestavy"_s, Titulek);
    SetTitle(Titulek);
    reports::TAuxQuery* query = reports::CreateReportQuery(QString::fromLatin1(kZazPvReportDataSet), *this, database);
    if (!query)
        return false;
    const QString table = QString::fromLatin1(kZazPvDphTable);
    // Only the start of Razeni counts: "doklad,DatumDPH" turns the date order off, while an empty
    // or unknown text falls back to it.
    const bool byDate = !Razeni.trimmed().startsWith(u"Doklad"_s, Qt::CaseInsensitive);
    // A per-day template gets the summed statement, where byDate plays no part.
    reports::SetReportQueryStatement(*query, IsPerDayTemplate(SouborSablony)
                                                 ? ZazPvPerDayStatement(*condition, table, schema)
                                                 : ZazPvRecordsStatement(*condition, byDate, table, schema));
    return query->OpenChecked();
}

void PrepareVatErrorReport(reports::TReportRec& report, db::Database& database, const QString& schema,
                           const QString& from, const QString& to)
{
    reports::TReportRunState& run = report.Run();
    run.Description = PeriodDescription(from, to);
    run.MarginsFromTemplate = true;
    reports::TAuxQuery* query = reports::CreateReportQuery(QString::fromLatin1(kMsgDphReportDataSet), report, database);
    if (!query)
        return;
    db::SqlBuilder select(u"select * from "_s);
    select.table(QString::fromLatin1(kMsgDphTable), schema);
    reports::SetReportQueryStatement(*query, select);
    query->OpenChecked();
}

}  // namespace pelorn::forms_official
