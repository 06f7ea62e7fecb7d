#pragma once

#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "documents/data/DataModC.h"
#include "ledger/data/LedgerTestSupport.h"
#include "payroll/data/DataModM.h"
#include "platform/db/WorkDatabase.h"

#include <QStringList>
#include <QVariantList>

#include <memory>

namespace pelorn::payroll::test {

// The discrepancy list of a post: remembers what it showed and answers OK,
// without a pick (so warnings alone let the post go on) unless Pick names
// the line the user chooses: of the error list, or of the warnings with
// PickWarning.
class TPayrollDiscrepancies : public data::TErrorWarningListView {
public:
    TPayrollDiscrepancies() { m_previous = data::SetErrorWarningListView(this); }
    ~TPayrollDiscrepancies() override { data::SetErrorWarningListView(m_previous); }
    TPayrollDiscrepancies(const TPayrollDiscrepancies&) = delete;
    TPayrollDiscrepancies& operator=(const TPayrollDiscrepancies&) = delete;
    bool ReportWarnings() const override { return true; }
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors,
                                   const QStringList& warnings) override
    {
        Titles << title;
        Errors << errors;
        Warnings << warnings;
        const QStringList& picked = PickWarning ? warnings : errors;
        return {true, Pick < picked.size() ? Pick : -1, PickWarning};
    }
    void FocusField(dataset::TField*) override {}
    QStringList Titles, Errors, Warnings;
    int Pick = -1;
    bool PickWarning = false;

private:
    data::TErrorWarningListView* m_previous = nullptr;
};

// A small company of 2008 on each engine with the ledger and the payroll
// data module open on it, and a user who holds every right of the payroll
// agendas and of the company settings.
//
// FillCompany adds the payroll data the tests of the module share: two
// employee categories, three insurers (the code "VZP" also a partner of the
// address book), a workplace, five component types of each kind, three
// employees (NOV1, NOV2 and O'BRIEN) with their leave and yearly-base rows,
// and the wages of February and March 2008 of NOV1 and NOV2 with a few
// detail rows. The company keeps double entry unless a test makes it a
// single-entry one (UseSingleEntry).
class PayrollTest : public ledger::test::LedgerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The payroll tables besides the ledger's.
    QString MoreSharedTablesKey() const override { return QStringLiteral("M"); }
    void MakeMoreSharedTables(db::Database& shared) override;

    // The payroll data named above, written by bound SQL, the module's
    // tables refreshed.
    void FillCompany();
    // The company keeps single-entry books.
    void UseSingleEntry();
    // Closes the module and opens it again as the company switch does.
    void ReopenPayroll();
    // The common new-company image (its shared database) with the payroll's
    // tables and the categories and component types of the starting data.
    void MakeStartingDataImage();

    // A wage of the employee for the month, with its key, its period date
    // (MzOb) and the employee's insurer; the detail rows follow by
    // AddWageDetail.
    void AddWage(int klic, const QString& prac, int rok, int mesic, double hrubaMzda);
    void AddWageDetail(const QString& table, int klic, int klicMzdy, const QString& prac);

    // Changes the rows of a shared table whose Keys hold KeyValues (every
    // row without keys) by bound SQL.
    void Update(const QString& table, const QStringList& keys, const QVariantList& keyValues, const QStringList& fields,
                const QVariantList& values);
    // The shipped descriptions of tables and fields laid into the program
    // data and given to the module's tables, as the company's opening does.
    void ApplyShippedDescriptions();

    // The company's shared database as the payroll module reads it.
    db::Database& Company() { return m_payroll->SharedDb(); }
    // A second connection to the company's shared part: another station.
    std::unique_ptr<db::Database> OtherStation();

    // The instance's work database registered for the reports (the
    // averages join it to the company); taken down with the test.
    void OpenWorkDatabase();

    std::unique_ptr<db::Database> m_generalLocal;
    std::unique_ptr<TdmM> m_payroll;
    std::unique_ptr<db::WorkDatabase> m_work;
};

// The company with the payroll data of FillCompany.
class PayrollFilledTest : public PayrollTest {
protected:
    void SetUp() override;
};

// The filled company with the documents module open on it (its tables made
// with the company's shared part) and the program's row of the company as
// the current one, the user given access to it.
class PayrollDocumentsTest : public PayrollFilledTest {
protected:
    QString MoreSharedTablesKey() const override { return QStringLiteral("M+C"); }
    void MakeMoreSharedTables(db::Database& shared) override;
    void SetUp() override;
    void TearDown() override;
    // What the payable of the statutory insurance needs: the kind "ZP" with
    // its money-journal column, the series "zm" of the receivables and
    // payables (its first number taken), the insurer "KOOP" as partner with
    // the symbols and account of the posting row 3090, the user's rights on
    // the receivables and payables, and the processed period 2008.
    void PrepareInsurancePayable();

    std::unique_ptr<documents::TdmC> m_documents;
    std::unique_ptr<data::TBoFirma> m_firma;
};

}  // namespace pelorn::payroll::test
