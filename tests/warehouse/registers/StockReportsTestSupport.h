#pragma once

// The shipped reports of the warehouse wizards laid into a reports root of
// the test, with the work database the wizards write their messages into
// and an output that lays each previewed report out as page texts.
#include "foundation/FFileUtils.h"
#include "platform/db/Database.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/forms/QqrOutput.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace pelorn::warehouse::test {

// The preview of a report: its template's name and the text of its pages.
class TPagesOutput : public reports::qr::TQrReportOutput {
public:
    void Preview(reports::TReportRec& report) override
    {
        Templates << QFileInfo(report.Run().TemplateFile).fileName();
        QString text;
        for (const reports::qr::TQrPage& page : Produce(report))
            text += page.PlainText() + QLatin1Char('\n');
        Pages << text;
    }
    QStringList Templates, Pages;
};

// While it lives, the program's reports are the shipped ones, seen by a
// double-entry company, previewed into Output; the shared part and the
// work database are those of the test's company.
class TShippedReports {
public:
    explicit TShippedReports(db::Database& shared)
    {
        m_ok = pelorn::CopyDirTree(QStringLiteral(PELORN_SHIPPED_REPORTS), m_root.path()) > 0;
        m_work = shared.isServer() ? std::make_unique<db::WorkDatabase>(shared)
                                   : std::make_unique<db::WorkDatabase>(m_workDir.path());
        reports::SetReportDatabase(QString(), &shared);
        reports::SetReportDatabase(QStringLiteral("WORK"), &m_work->database());
        reports::SetReportsRootDir(m_root.path());
        reports::BuildReportGroupTree();
        reports::ReportRoot()->Reload(reports::TReportCompany::Of(QLatin1Char('P')));
        reports::SetReportOutput(&Output);
    }
    ~TShippedReports()
    {
        reports::SetReportOutput(nullptr);
        reports::ReportRoot()->Reload(reports::TReportCompany::None());
        reports::SetReportsRootDir(QString());
        reports::ClearReportDatabases();
    }
    bool Ok() const { return m_ok; }
    db::Database& Work() { return m_work->database(); }
    TPagesOutput Output;

private:
    QTemporaryDir m_root, m_workDir;
    std::unique_ptr<db::WorkDatabase> m_work;
    bool m_ok = false;
};

}  // namespace pelorn::warehouse::test
