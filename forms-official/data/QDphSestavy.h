#pragma once

#include "reports/data/QRepFiles.h"

#include <QString>

namespace pelorn::db {
class Database;
}

// The reports of the VAT return's work tables: the VAT records of one
// record group and the list of the check messages.
namespace pelorn::forms_official {

// The dataset names the templates read: the VAT records and the messages
// of the checks, as the work tables are named.
inline constexpr const char* kZazPvReportDataSet = "ZazPvDPH";
inline constexpr const char* kMsgDphReportDataSet = "MsgDph";

// The report record of one VAT records report: the template (one of the
// group templates, from the reports root), the title of the group chain,
// the group's full condition and the order.
class TReportRecZazPv : public reports::TReportRec {
public:
    // SouborSablony: the template's file name in the reports root.
    explicit TReportRecZazPv(const QString& souborSablony);

    QString SouborSablony;
    QString Titulek;
    // The condition in the language of the group conditions (QDphPodminka.h).
    QString PodminkaZaznamu;
    // "DatumDPH,Doklad" (the default) or "Doklad,DatumDPH".
    QString Razeni = QStringLiteral("DatumDPH,Doklad");

    // After BeginPrepare: the query "ZazPvDPH" of the run over the VAT
    // records in Schema of Database with the condition bound: one row per
    // VAT date with the base and the VAT summed for a per-day template,
    // otherwise the records in the order of Razeni. The label
    // "NazevSestavy" and the report's title get Titulek, the description
    // "From až To". False with the reason in Error for a condition outside
    // the language; the run is left without the query.
    bool PrepareRecords(db::Database& database, const QString& schema, const QString& from, const QString& to,
                        QString& error);
};

// After BeginPrepare of the plain record of "ChybyDPH.QR2": the query
// "MsgDph" of the run over the check messages in Schema of Database, in
// the order they were written; the description "From až To".
void PrepareVatErrorReport(reports::TReportRec& report, db::Database& database, const QString& schema,
                           const QString& from, const QString& to);

}  // namespace pelorn::forms_official
