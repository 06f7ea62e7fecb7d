/*
 * Carries a payroll report from its source name to an open dataset. A report gets its query and
 * the company database from CreateWageReportQuery, builds its SQL with the ordering helpers and
 * passes both to HandOverReportQuery, which opens the query and publishes it in info. A report
 * with computed rows can fill a work table in between, through a prepared insert run inside
 * RunWorkWalk. A null query must end the run, since HandOverReportQuery relies on info.Report
 * being set.
 */
#include "reports/data/payroll/QRepMCommon.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"

#include <QStringList>

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

TAuxQuery* CreateWageReportQuery(TrppInfo& info, const QString& defaultName, db::Database*& company)
{
    company = info.Report ? FindReportDatabase(QString()) : nullptr;
    if (!company)
        return nullptr;
    TReportRec& report = *info.Report;
    const QString name = report.Run().SourceName.isEmpty() ? defaultName : report.Run().SourceName;
    return CreateReportQuery(name, report, *company);
}

bool HandOverReportQuery(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement, bool logoAndLabels)
{
    SetReportQueryStatement(query, statement);
    if (!query.OpenChecked())
        return false;
    // Info is touched only after a successful open, so a failed query never becomes the main
    // dataset. A name already listed is not added twice.
    info.DataSet = &query;
    if (!info.DataSetNames.contains(query.Name()))
        info.DataSetNames << query.Name();
    info.Report->CopyFieldFormats(query);
    if (logoAndLabels)
        info.Report->Run().AfterLoadHook = TemplateHooks().LogoAndLabels;
    return true;
}

// There is no column list, so callers bind in the table's column order; a Count of 3 ends in
// values (?, ?, ?).
db::Statement PrepareWorkInsert(db::Database& work, const QString& table, int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << u"?"_s;
    return work.prepare(u"insert into "_s + Id(table) + u" values ("_s + marks.join(u", "_s) + u")"_s);
}

QString CzechOrdered(const QString& column) { return column + u" collate "_s + QLatin1String(db::kCollationCzech); }

QString CzechWindowOrder(dataset::TTable* window, const QString& alias)
{
    if (!window)
        return {};
    QStringList fields;
    for (const QString& part : ActiveIndexFields(*window).split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        const dataset::TField* field = window->FindField(name);
        const QString column = alias.isEmpty() ? Id(name) : alias + u"."_s + Id(name);
        // A name that FindField does not resolve is ordered plainly, like a number.
        fields << (field && field->DataType() == dataset::TFieldType::ftString ? CzechOrdered(column) : column);
    }
    return fields.join(u", "_s);
}

bool RunWorkWalk(TrppInfo& info, const QString& action, std::int64_t count, const std::function<void()>& step)
{
    db::Database& work = ReportWorkDatabase();
    std::int64_t done = 0;
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = action;
    walk.Maximum = count;
    walk.Step = [&done, count, &step](TStepWalk&) {
        // Calls past Count do nothing, so a step that indexes a list by its own counter stays in
        // range.
        if (done < count) {
            step();
            ++done;
        }
        return true;
    };
    auto tx = work.begin();
    const bool complete = StepRunner().Run(walk);
    tx.commit();
    if (!complete) {
        MsgBoxInfo(QString(), u"Byla přerušena příprava dat"_s);
        if (info.Report)
            info.Report->MarkIncomplete();
    }
    return complete;
}

}  // namespace pelorn::reports::wages
