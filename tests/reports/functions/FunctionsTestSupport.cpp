/*
 * Evaluates report expressions for the function tests and compares the results by kind and value
 * under controlled program-wide state. ExpectValues sends each case through Evaluate with the
 * caller's context. FunctionsEnvironment sets that state in its constructor and undoes it in its
 * destructor. FunctionsCompanyTest puts databases beneath it, so it creates the environment after
 * them and destroys it before them.
 */
#include "reports/functions/FunctionsTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "reports/data/QRepRun.h"
#include "reports/functions/QRepFunctionState.h"
#include "reports/functions/QRepFunctions.h"

#include <cmath>

namespace pelorn::reports::functions::test {

using namespace Qt::Literals::StringLiterals;

// Expected results follow from this moment: a penalty due on 10.3.2008 with no payment date runs
// for 5 days.
QDateTime TestNow() { return {QDate(2008, 3, 15), QTime(10, 30)}; }

// Names are looked up in upper case because Add stores them so; QHash::value gives a null pointer
// for a name that was not added.
dataset::TDataSet* TestEvalContext::FindDataSet(const QString& name) { return m_sets.value(name.toUpper()); }

int NoMsgBoxes::Show(const QString& caption, const QString& text, int)
{
    ADD_FAILURE() << "a report function showed a message box: " << caption.toStdString() << ": " << text.toStdString();
    return 0;
}

qr::TQrValue Evaluate(const QString& expression, qr::TQrEvalContext& context)
{
    qr::TQrExpression parsed = qr::TQrExpression::Parse(expression);
    EXPECT_TRUE(parsed.Valid()) << expression.toStdString() << ": " << parsed.ParseError().toStdString();
    return parsed.Evaluate(context);
}

TExpected Text(const QString& expression, const QString& text) { return {expression, qr::TQrKind::Text, text}; }
TExpected Floating(const QString& expression, double value) { return {expression, qr::TQrKind::Floating, {}, value}; }
TExpected Integer(const QString& expression, int value)
{
    // The number travels as a double, which holds a 32-bit int exactly, so the cast back in
    // ExpectValues loses nothing.
    return {expression, qr::TQrKind::Integer, {}, double(value)};
}
TExpected Logical(const QString& expression, bool value) { return {expression, qr::TQrKind::Logical, {}, 0, value}; }
TExpected Error(const QString& expression, const QString& message) { return {expression, qr::TQrKind::Error, message}; }

// A wrong kind leaves the function at once and the remaining cases are not evaluated; a wrong
// value is only recorded and the loop goes on.
void ExpectValues(std::initializer_list<TExpected> cases, qr::TQrEvalContext& context)
{
    for (const TExpected& c : cases) {
        SCOPED_TRACE(c.Expression.toStdString());
        const qr::TQrValue v = Evaluate(c.Expression, context);
        ASSERT_EQ(int(v.Kind), int(c.Kind)) << "text: " << v.Text.toStdString() << ", number: " << v.AsNumber();
        switch (c.Kind) {
            case qr::TQrKind::Text:
                EXPECT_EQ(v.Text, c.Text);
                break;
            case qr::TQrKind::Floating:
                // Accepts a difference of up to 4 units in the last place, so a decimal such as
                // 1234.57 need not match bit for bit.
                EXPECT_DOUBLE_EQ(v.Float, c.Number);
                break;
            case qr::TQrKind::Integer:
                EXPECT_EQ(v.Int, int(c.Number));
                break;
            case qr::TQrKind::Logical:
                EXPECT_EQ(v.Bool, c.Logical);
                break;
            case qr::TQrKind::Error:
                // An expected error without a message accepts whatever text the error carries.
                if (!c.Text.isEmpty()) {
                    EXPECT_EQ(v.Text, c.Text);
                }
                break;
        }
    }
}

FunctionsEnvironment::FunctionsEnvironment()
{
    m_previous = SetMsgBoxHandler(&m_boxes);
    RegisterProgramReportFunctions();
    qr::SetReportClock(&TestNow);
    SetReportProgramState({});
    data::SetCurrentFirma(nullptr);
}

FunctionsEnvironment::~FunctionsEnvironment()
{
    data::SetCurrentFirma(nullptr);
    SetReportProgramState({});
    qr::SetReportClock({});
    // The constructor does not set this option, but tests do, with callbacks that refer to their
    // local variables.
    qr::SetPrintDateOption({});
    SetMsgBoxHandler(m_previous);
}

QString FunctionsCompanyTest::MoreSharedTablesKey() const { return u"C"_s; }

void FunctionsCompanyTest::MakeMoreSharedTables(db::Database& shared)
{
    LedgerTest::MakeMoreSharedTables(shared);
    QStringList failures;
    ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
}

void FunctionsCompanyTest::SetUp()
{
    LedgerTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The general databases and registers are in place before the environment and the company
    // object are made; the company is not opened here.
    m_generalLocal = OpenLocalGeneralDb();
    data::SetGeneralDatabases(m_generalLocal.get(), &programDb());
    data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
    SetReportDatabase(QString(), m_shared.get());
    m_environment = std::make_unique<FunctionsEnvironment>();
    m_firma = std::make_unique<data::TBoFirma>(nullptr);
    m_firma->SetNazev(u"Firma s.r.o."_s);
    m_firma->SetTypOrganizace(u"P"_s);
}

void FunctionsCompanyTest::OpenCompany(const QString& typOrganizace)
{
    // The kind stays on the object after CloseCompany, until the next call replaces it.
    m_firma->SetTypOrganizace(typOrganizace);
    data::SetCurrentFirma(m_firma.get());
}

void FunctionsCompanyTest::CloseCompany() { data::SetCurrentFirma(nullptr); }

void FunctionsCompanyTest::TearDown()
{
    // The environment's destructor closes the company, so it goes before m_firma. Likewise the
    // program lets go of the general databases before m_generalLocal is destroyed.
    m_environment.reset();
    m_firma.reset();
    ClearReportDatabases();
    data::SetGeneralDatabases(nullptr, nullptr);
    m_generalLocal.reset();
    LedgerTest::TearDown();
}

}  // namespace pelorn::reports::functions::test
