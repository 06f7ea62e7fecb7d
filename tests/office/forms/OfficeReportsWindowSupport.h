#pragma once

#include "data/DataModG.h"
#include "platform/db/Database.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/office/QRepOffice.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrLayout.h"
#include "reports/forms/QqrOutput.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace pelorn::office::test {

// Keeps the text of the pages of the last print job.
class TKeptPageText : public reports::qr::TQrPrintTarget {
public:
    bool Print(const std::vector<reports::qr::TQrPage>& pages, const reports::qr::TQrPrintJob&) override
    {
        Text.clear();
        for (const reports::qr::TQrPage& page : pages)
            Text += page.PlainText() + QStringLiteral("\n");
        return true;
    }
    QString Text;
};

// The office reports as the program runs them from a window, while it
// lives: a single-entry company open for what the reports show, the
// company's and the work database, the office report types, the template
// hooks, printed pages kept in Kept, and a reports folder holding the
// shipped descriptions (with their templates) given to Lay. Everything is
// taken back when it goes. The stand-in company has no general data, so a
// window opens before it comes.
class TOfficeReportsInWindow {
public:
    TOfficeReportsInWindow(db::Database& company, bool server)
    {
        m_general.SetFirmaKind(true, QStringLiteral("J"));
        m_previousGeneral = std::exchange(data::dmG, &m_general);
        reports::office::RegisterOfficeReportTypes();
        reports::qr::InstallTemplateHooks();
        reports::SetReportDatabase(QString(), &company);
        m_work =
            server ? std::make_unique<db::WorkDatabase>(company) : std::make_unique<db::WorkDatabase>(m_root.path());
        reports::SetReportDatabase(QStringLiteral("WORK"), &m_work->database());
        m_output.Target = &Kept;
        reports::SetReportOutput(&m_output);
        reports::SetReportsRootDir(m_root.path());
    }
    ~TOfficeReportsInWindow()
    {
        reports::SetStepRunner(nullptr);
        reports::SetReportOutput(nullptr);
        reports::SetReportsRootDir(QString());
        reports::BuildReportGroupTree();
        reports::ClearReportDatabases();
        reports::SetTemplateHooks({});
        data::dmG = m_previousGeneral;
    }
    // Copies the shipped descriptions Files of the group Folder with the
    // template Predloha, then loads the reports folder.
    void Lay(const QString& folder, const QStringList& files, const QString& predloha)
    {
        ASSERT_TRUE(QDir(m_root.path()).mkpath(folder + QStringLiteral("/Predlohy")));
        QStringList all = files;
        all << QStringLiteral("Predlohy/") + predloha;
        for (const QString& file : all)
            ASSERT_TRUE(QFile::copy(QStringLiteral(PELORN_SHIPPED_REPORTS) + u'/' + folder + u'/' + file,
                                    QDir(m_root.path()).filePath(folder + u'/' + file)))
                << file.toStdString();
        reports::BuildReportGroupTree();
        reports::ReloadReportGroups();
    }

    TKeptPageText Kept;

private:
    data::TdmG m_general;
    data::TdmG* m_previousGeneral = nullptr;
    QTemporaryDir m_root;
    std::unique_ptr<db::WorkDatabase> m_work;
    reports::qr::TQrReportOutput m_output;
};

}  // namespace pelorn::office::test
