#pragma once

#include "foundation/FDBTable.h"
#include "ledger/data/LedgerTestSupport.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace pelorn::data {
class TBoFirma;
}

namespace pelorn::reports::ledger::test {

// The report period of the fixture: March 2008.
inline const QDate kFrom(2008, 3, 1);
inline const QDate kTo(2008, 3, 31);

// Answers the thousands question.
class ThousandsAnswer : public TReportQuestions {
public:
    bool AskDateTime(const QString&, const QString&, QDateTime&) override { return false; }
    bool AskInteger(const QString&, const QString&, int&) override { return false; }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString& caption, const QString& text) override
    {
        asked << caption + QLatin1Char('/') + text;
        return thousands;
    }
    bool thousands = false;
    QStringList asked;
};

// Installs the template hooks and the program's report functions and makes
// Firma ("Stavby Říčany s.r.o.", IČO 12345678) the company the printed heads
// show; the caller clears it with data::SetCurrentFirma(nullptr).
void PreparePrintedHead(data::TBoFirma& firma);

// A small double-entry company ("P", opening-balance kind "PS"):
// - the chart: 211 cash; 311 with the open-item analytics 311100 and
//   311200; 321 without movements; 411; 501 with a tax-relevant 501100 and
//   a tax-irrelevant 501200; 602; the closing accounts 701, 702, 710 of
//   type "O"; the classes 2 to 7;
// - the journal: opening balances (kind PS) of 1.1., a line of February
//   (before the period), invoices to ABC and XYZ with the same matching
//   mark "F1", ABC's payment, an invoice F2 paid short by 0.01, a line with
//   a debit account only and one with a credit account only, a line of
//   April (after the period); centres, activities and jobs on the invoices;
// - the opening subledger balances CPSSALDO: an open item F0 of 2007, a
//   pair F4 whose sides differ by 0.004, an item of April;
// - the closing journal CDENIKZO: a closing line on 702, one on 710, an
//   opening line on 701.
// The journal and the chart are window tables "taDenik" and "taRozvrh";
// the journal window's series comes from SetJournalSeries.
class LedgerReportsTest : public pelorn::ledger::test::LedgerTest {
protected:
    QString MoreSharedTablesKey() const override { return QStringLiteral("C"); }
    void MakeMoreSharedTables(db::Database& shared) override;
    void SetUp() override;
    void TearDown() override;

    // Description files of the group "Ucetnictvi", written once; the group
    // is read again only while no report of it is being prepared.
    TReportRec* AddReport(const QString& fileName, const QByteArray& content);
    // Prepares the report (ending its previous run first) for March 2008
    // with the selection kind; the main dataset or null.
    dataset::TDataSet* Run(TReportRec* report, int selectionKind = skAll, const QDate& from = kFrom,
                           const QDate& to = kTo);
    bool LastResult() const { return m_lastResult; }

    // The series selected in the journal window's tree (empty: none; the
    // window closed when Open is false).
    void SetJournalSeries(const QString& series, bool open = true);

    // Rows of a dataset as texts of the fields, amounts with two decimals.
    static std::vector<QStringList> Rows(dataset::TDataSet& ds, const QStringList& fields);
    // The rows of Detail for the master's Ucet (reopened as the engine does).
    static std::vector<QStringList> DetailRows(dataset::TQuery& detail, const QString& ucet, const QStringList& fields);

    // Adds a journal line.
    void AddLine(const QString& rada, const QString& cislo, int klic, const QDate& date, const QString& druh,
                 const QString& md, const QString& d, double celkem, const QString& firma = {},
                 const QString& parZnak = {}, const QString& stredisko = {});

    std::unique_ptr<TFTable> m_denik;
    std::unique_ptr<TFTable> m_rozvrh;
    QTemporaryDir m_reports;
    std::unique_ptr<TReportGroup> m_root;
    TReportGroup* m_group = nullptr;
    std::vector<TReportRec*> m_added;
    bool m_lastResult = false;

private:
    class TSeries;
    std::unique_ptr<TSeries> m_series;
};

}  // namespace pelorn::reports::ledger::test
