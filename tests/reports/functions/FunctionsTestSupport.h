#pragma once

#include "foundation/FMsgBoxes.h"
#include "ledger/data/LedgerTestSupport.h"
#include "reports/engine/QqrExpr.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in the messages of failed expectations as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace pelorn::data {
class TBoFirma;
}

namespace pelorn::reports::functions::test {

// The report clock of every test of the functions: 15.3.2008 10:30.
QDateTime TestNow();

// The run's datasets by name (without regard to case); the unknown function
// names an expression met.
class TestEvalContext : public qr::TQrEvalContext {
public:
    dataset::TDataSet* FindDataSet(const QString& name) override;
    void UnknownFunction(const QString& name) override { Unknown << name; }
    void Add(const QString& name, dataset::TDataSet* dataSet) { m_sets.insert(name.toUpper(), dataSet); }
    QStringList Unknown;

private:
    QHash<QString, dataset::TDataSet*> m_sets;
};

// A report function never shows a message box: a box fails the test.
class NoMsgBoxes : public TMsgBoxHandler {
public:
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override {}
};

// The value of an expression as a template evaluates it.
qr::TQrValue Evaluate(const QString& expression, qr::TQrEvalContext& context);

// The value an expression is to give: its kind and the value of that kind
// (for an error, the message it carries when one is given).
struct TExpected {
    QString Expression;
    qr::TQrKind Kind = qr::TQrKind::Error;
    QString Text;
    double Number = 0;
    bool Logical = false;
};
TExpected Text(const QString& expression, const QString& text);
TExpected Floating(const QString& expression, double value);
TExpected Integer(const QString& expression, int value);
TExpected Logical(const QString& expression, bool value);
TExpected Error(const QString& expression, const QString& message = {});
// Evaluates each expression and compares it with what it is to give.
void ExpectValues(std::initializer_list<TExpected> cases, qr::TQrEvalContext& context);

// The program's functions registered, the report clock fixed at TestNow(),
// no program state, no company open and NoMsgBoxes installed for as long
// as it lives.
class FunctionsEnvironment {
public:
    FunctionsEnvironment();
    ~FunctionsEnvironment();
    FunctionsEnvironment(const FunctionsEnvironment&) = delete;
    FunctionsEnvironment& operator=(const FunctionsEnvironment&) = delete;

private:
    NoMsgBoxes m_boxes;
    TMsgBoxHandler* m_previous = nullptr;
};

// The functions without any data.
class FunctionsTest : public ::testing::Test {
protected:
    FunctionsEnvironment m_environment;
    TestEvalContext m_context;
};

// A company on each engine with its ledger open, the documents' tables, the
// general data with the VAT rates the program ships and the functions'
// environment; a company object (kind P, "Firma s.r.o.") that tests open
// with OpenCompany.
class FunctionsCompanyTest : public ledger::test::LedgerTest {
protected:
    QString MoreSharedTablesKey() const override;
    void MakeMoreSharedTables(db::Database& shared) override;
    void SetUp() override;
    void TearDown() override;

    // The company object becomes the open company, of the kind given.
    void OpenCompany(const QString& typOrganizace);
    void CloseCompany();

    std::unique_ptr<FunctionsEnvironment> m_environment;
    std::unique_ptr<db::Database> m_generalLocal;
    std::unique_ptr<data::TBoFirma> m_firma;
    TestEvalContext m_context;
};

}  // namespace pelorn::reports::functions::test
