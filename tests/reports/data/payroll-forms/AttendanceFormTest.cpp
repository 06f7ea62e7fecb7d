// The monthly attendance record made from the wages of March 2008.
#include "data/QBoUser.h"
#include "forms-official/data/QTskpData.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/payroll-forms/QRepMAttendanceForm.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "tests/data/DataTestSupport.h"

#include "tests/reports/data/payroll-forms/PayrollFormDefinitionCheck.h"

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using reports::payroll_forms::BuildAttendanceFormValues;
using reports::payroll_forms::SetPayrollFormSink;
using reports::payroll_forms::TPayrollFormSink;

class AttendanceForm : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetNazev(u"Dřevo & syn s.r.o."_s);
        data::SetCurrentFirma(m_firma.get());
        m_before = SetPayrollFormSink([this](const QString& text) {
            m_handed << text;
            return true;
        });
    }
    void TearDown() override
    {
        SetPayrollFormSink(std::move(m_before));
        data::SetCurrentFirma(nullptr);
        m_firma.reset();
        PayrollFilledTest::TearDown();
    }
    void Open(dataset::TQuery& query, const QString& table, const QString& order, int mesic = 0)
    {
        db::SqlBuilder statement;
        statement.raw(u"select * from "_s).ident(m_shared->requireTable(table));
        if (mesic)
            statement.raw(u" where "_s).ident(u"Mesic"_s).raw(u" = "_s).value(mesic);
        statement.raw(u" order by "_s).ident(order);
        query.SetDatabase(m_shared.get());
        reports::SetReportQueryStatement(query, statement);
        query.Open();
    }

    std::unique_ptr<data::TBoFirma> m_firma;
    TPayrollFormSink m_before;
    QStringList m_handed;
};

// Two wages of March: the first with titled name, worked days, an absence
// from the 3rd to the 5th, the codes "S", "NV" and "A", a row running into
// April (cut at the 31st), a row from February and a kind without a code
// (not marked); the second with no marked day and no worked day. The rows
// of the February wages stay out.
TEST_P(AttendanceForm, ValuesOfTheMonth)
{
    const QStringList klic = {u"Klic"_s};
    const QStringList wageFields = {u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"OdpracovaneD"_s};
    Update(u"MMZDY.DB"_s, klic, {3}, wageFields, {u"Ing."_s, u"Jan"_s, u"Novák"_s, 18.5});
    Update(u"MMZDY.DB"_s, klic, {4}, wageFields, {QString(), u"Jana"_s, u"Nováková"_s, 0.0});
    const QStringList rowFields = {u"Klic"_s, u"KlicMzdy"_s, u"DatumOd"_s, u"DatumDo"_s, u"TypSkladby"_s};
    Insert(u"MNAHR.DB"_s, rowFields, {20, 3, QDate(2008, 3, 12), QDate(2008, 3, 13), u"S"_s});
    Insert(u"MNAHR.DB"_s, rowFields, {21, 3, QDate(2008, 3, 20), QDate(2008, 3, 20), u"X"_s});
    Insert(u"MNEODPR.DB"_s, rowFields, {20, 3, QDate(2008, 3, 3), QDate(2008, 3, 5), u"N"_s});
    Insert(u"MNEODPR.DB"_s, rowFields, {21, 3, QDate(2008, 3, 10), QDate(2008, 3, 10), u"E"_s});
    Insert(u"MNEODPR.DB"_s, rowFields, {22, 3, QDate(2008, 3, 29), QDate(2008, 4, 2), u"R"_s});
    Insert(u"MNEODPR.DB"_s, rowFields, {23, 3, QDate(2008, 2, 27), QDate(2008, 3, 2), u"N"_s});
    Insert(u"MNEODPR.DB"_s, rowFields, {24, 1, QDate(2008, 3, 7), QDate(2008, 3, 7), u"N"_s});

    dataset::TQuery wages, compensations, absences;
    Open(wages, u"MMZDY.DB"_s, u"Prac"_s, 3);
    Open(compensations, u"MNAHR.DB"_s, u"Klic"_s);
    Open(absences, u"MNEODPR.DB"_s, u"Klic"_s);
    QStringList values;
    EXPECT_TRUE(BuildAttendanceFormValues(values, wages, compensations, 3, 2008, absences));

    const QString expectedValues =
        u"Firma=Dřevo & syn s.r.o.\r\nMes=3\r\nRok=2008\r\n"
        u"EvCis1=NOV1\r\nJmZamce1=Ing. Jan Novák\r\n"
        u"Den12R1=S\r\nDen13R1=S\r\n"
        u"Den3R1=N\r\nDen4R1=N\r\nDen5R1=N\r\nDen10R1=NV\r\n"
        u"Den29R1=A\r\nDen30R1=A\r\nDen31R1=A\r\n"
        u"CelkNeodDnu1=9\r\nCelkOdDnu1=18,5\r\n"
        u"EvCis2=NOV2\r\nJmZamce2=Jana Nováková\r\nCelkNeodDnu2=0\r\n"_s;
    ASSERT_EQ(m_handed.size(), 1);
    EXPECT_EQ(m_handed[0].toStdString(),
              (u"[FormHead]\r\nDefID=no_06EvidDoch\r\n[Values]\r\n"_s + expectedValues + u"\r\n[Comment]\r\n"_s)
                  .toStdString());
    EXPECT_EQ(values.join(u"\r\n"_s) + u"\r\n"_s, expectedValues);

    // The forms manager reads it as a record of that form with no comment.
    forms_official::TTskpDataText parsed;
    QString error;
    ASSERT_TRUE(forms_official::ParseTskpDataText(m_handed[0], parsed, error)) << error.toStdString();
    EXPECT_EQ(parsed.DefID(), u"no_06EvidDoch"_s);
    EXPECT_EQ(parsed.ValueOf(u"Den31R1"_s), u"A"_s);
    EXPECT_EQ(parsed.ValueOf(u"CelkOdDnu2"_s), QString());
    // Its definition names every value: the days by its row rule.
    reports::payroll_forms::test::ExpectNamedByDefinition(m_handed[0]);

    // Refused by the forms: false.
    TPayrollFormSink fixtureSink = SetPayrollFormSink([](const QString&) { return false; });
    EXPECT_FALSE(BuildAttendanceFormValues(values, wages, compensations, 3, 2008, absences));
    SetPayrollFormSink(std::move(fixtureSink));
}

PELORN_DATA_BOTH_ENGINES(AttendanceForm);

}  // namespace
}  // namespace pelorn::payroll::test
