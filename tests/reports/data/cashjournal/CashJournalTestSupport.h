#pragma once

#include "ledger/data/LedgerTestSupport.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/cashjournal/QRepCashJournal.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace pelorn::data {
class TBoFirma;
}
namespace pelorn::dataset {
class TDataSet;
}

namespace pelorn::reports::cashjournal::test {

// A single-entry company (kind J) with its accounting documents' tables, a
// work database, the company registered for reports and a reports root
// with the group "Ucetnictvi/Denik". Fixture() fills a small money journal:
// the column register, kinds, partners, journal lines in cash and bank and
// closing operations around the year 2008. The shared part holds the
// accounting documents' and the fixed assets' tables.
class CashJournalTest : public ledger::test::LedgerTest {
protected:
    QString MoreSharedTablesKey() const override { return QStringLiteral("CJ"); }
    void MakeMoreSharedTables(db::Database& shared) override;
    void SetUp() override;
    void TearDown() override;

    // The fixture's journal lines as the spreading reads them (partner,
    // kind and column values looked up by hand) and its closing operations.
    const std::vector<TCashJournalLine>& Lines() const { return m_lines; }
    const std::vector<TCashJournalClosingOp>& ClosingOps() const { return m_ops; }
    void Fixture();
    // Cash, bank, receivables and payables with their payments and fixed
    // assets around the year 2008 (the statement of assets and
    // liabilities); the opening-balance kind is "PS".
    void StatementFixture();
    void AddLine(const TCashJournalLine& line, const QString& firma);
    void AddClosingOp(const TCashJournalClosingOp& op);
    // The open company: kind J, a VAT payer or not.
    void SetVatPayer(bool vatPayer);
    // Writes a description file of the group "Ucetnictvi/Denik" and reloads it.
    TReportRec* AddReport(const QString& fileName, const QByteArray& content);

    db::Database& Work() { return m_work->database(); }

    std::unique_ptr<db::WorkDatabase> m_work;
    std::unique_ptr<data::TBoFirma> m_firma;
    QTemporaryDir m_reports;
    std::unique_ptr<TReportGroup> m_root;
    std::vector<TCashJournalLine> m_lines;
    std::vector<TCashJournalClosingOp> m_ops;
};

// Picks the line of a column code; the other questions are cancelled.
class PickColumn : public TReportQuestions {
public:
    explicit PickColumn(QString code) : m_code(std::move(code)) {}
    bool AskDateTime(const QString&, const QString&, QDateTime&) override { return false; }
    bool AskInteger(const QString&, const QString&, int&) override { return false; }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool PickLine(const QString& caption, const QStringList& lines, QString& chosen) override
    {
        asked << caption;
        for (const QString& l : lines)
            if (l.startsWith(m_code + QStringLiteral(" - ")))
                chosen = l;
        return !chosen.isEmpty();
    }
    QStringList asked;

private:
    QString m_code;
};

// The rows the dataset shows as lines "value|value|...": amounts with two
// decimals, empty values empty.
std::string RowsText(dataset::TDataSet* ds, const QStringList& fields);
std::string JoinedRows(const QStringList& rows);
// The dataset of that name the report's run prepared; null when none.
dataset::TDataSet* PreparedDataSet(TReportRec* report, const QString& name);

// The rows of a work table of the money journal in the order given.
std::vector<TCashJournalRow> ReadCashJournalRows(db::Database& work, const QString& table, const QStringList& order);

}  // namespace pelorn::reports::cashjournal::test
