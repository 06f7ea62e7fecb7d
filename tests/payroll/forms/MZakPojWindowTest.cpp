// The statutory-insurance wizard offscreen on both engines: the proposed
// quarter and the Next rule of the period page, the computation with the
// rate and rounding of the payroll parameters, the print table, a print
// whose table cannot be made, the payable with the question before a
// second one, and Finish storing the period's end.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "documents/forms/QFCPZ.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QMainCommandRegistry.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMZakPoj.h"
#include "payroll/forms/QFMZakPoj.h"
#include "payroll/forms/QMFormsCommands.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepRun.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

class MZakPojWindow : public PayrollDocumentsTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        PayrollDocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareInsurancePayable();
        SetFirma({u"Mena"_s}, {u"Kč"_s});
        for (int right : {data::RightFull, data::RightPouzit})
            for (int firmaId : {data::FirmaAll, m_firma->ID()})
                data::CurrentUser->SetRight(firmaId, data::EntityZakonnePojisteni, true, right);
        // The first quarter's bases sum to 1 234 567; the rate 5 per mille
        // rounded up to crowns.
        for (const auto& [klic, zaklSP] :
             {std::pair{1, 300000.5}, std::pair{2, 400000.0}, std::pair{3, 234566.5}, std::pair{4, 300000.0}})
            Update(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, {u"ZaklSP"_s}, {zaklSP});
        Update(u"MPARZPR.DB"_s, {}, {}, {u"ZakPojSazba"_s, u"ZakPojZaok"_s, u"ZakPojZpZaok"_s}, {5.0, 0, 0});
        m_payroll->taMParZpr.Refresh();
        TfmMZakPoj::SetToday([] { return QDate(2008, 4, 15); });
        reports::SetReportDatabase(u"WORK"_s, m_shared.get());
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        RegisterPayrollFormsCommands();
    }
    void TearDown() override
    {
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<shell::TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterPayrollFormsCommands();
        }
        reports::SetReportDatabase(u"WORK"_s, nullptr);
        TfmMZakPoj::SetToday({});
        m_main.reset();
        PayrollDocumentsTest::TearDown();
    }
    TfmMZakPoj* Open()
    {
        const shell::TMainCommandHandler command = shell::FindMainCommand(u"miMZakPoj"_s);
        EXPECT_TRUE(command);
        if (command)
            command();
        Flush();
        return fmMZakPoj.data();
    }
    int Payables() { return int(CountRows(u"CPZ.DB"_s)); }

    std::unique_ptr<shell::test::TFakeMain> m_main;
};

TEST_P(MZakPojWindow, ComputesPrintsTransfersAndFinishes)
{
    TfmMZakPoj* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Zpracování výpočtu zákonného pojištění"_s);
    // "Obdobi": the quarter before April, the stored rate and rounding.
    EXPECT_EQ(form->PageIndex, 0);
    EXPECT_EQ(form->feDatumOd->AsDate(), QDate(2008, 1, 1));
    EXPECT_EQ(form->feDatumDo->AsDate(), QDate(2008, 3, 31));
    EXPECT_DOUBLE_EQ(TFEdit::NormalizeNumber(form->edSazba->text()).toDouble(), 5.0);
    EXPECT_TRUE(form->bibStorno->isVisible());
    EXPECT_FALSE(form->bibZpet->isVisible());
    // Next only with two dates.
    EXPECT_TRUE(form->bibDalsi->isEnabled());
    for (const QString& text : {QString(), u"31.13.2008"_s}) {
        form->feDatumDo->setText(text);
        EXPECT_FALSE(form->bibDalsi->isEnabled()) << text.toStdString();
    }
    form->feDatumDo->SetAsDate(QDate(2008, 3, 31));
    EXPECT_TRUE(form->bibDalsi->isEnabled());
    shell::test::SaveScreenshot(form, u"TfmMZakPoj_Obdobi"_s);

    // "Vyber": the figures.
    form->bibDalsi->click();
    Flush();
    ASSERT_EQ(form->PageIndex, 1);
    EXPECT_DOUBLE_EQ(form->feZaklad->AsFloat(), 1234567.0);
    EXPECT_DOUBLE_EQ(form->feSazbaPoj->AsFloat(), 5.0);
    EXPECT_DOUBLE_EQ(form->fePojistne->AsFloat(), 6173.0);
    EXPECT_DOUBLE_EQ(form->feMinPojistne->AsFloat(), 100.0);
    EXPECT_TRUE(form->fePojistne->isReadOnly());
    EXPECT_FALSE(form->bibStorno->isVisible());
    EXPECT_TRUE(form->bibZpet->isVisible());
    EXPECT_EQ(form->bibDalsi->text(), u"&Dokončit"_s);
    shell::test::SaveScreenshot(form, u"TfmMZakPoj_Vyber"_s);

    // Tisk: the print table holds the computation.
    form->Button1->click();
    const QString table = m_shared->requireTable(QString::fromLatin1(kZakPojTable));
    EXPECT_EQ(m_shared->rowCount(table), 1);
    EXPECT_DOUBLE_EQ(
        m_shared->scalar(db::SqlBuilder(u"select "_s).ident(u"Pojistne"_s).raw(u" from "_s).ident(table)).toDouble(),
        6173.0);

    // Přenos do PZ: one payable; the second press asks and No keeps one.
    const int before = Payables();
    form->Button2->click();
    Flush();
    EXPECT_EQ(Payables(), before + 1) << m_boxes.texts.join(u'\n').toStdString();
    EXPECT_TRUE(documents::forms::fmCPZ);
    form->Button2->click();
    Flush();
    EXPECT_EQ(m_boxes.texts.last(), ZakPojRepeatQuestion(QDate(2008, 1, 1), QDate(2008, 3, 31)));
    EXPECT_EQ(Payables(), before + 1);

    // Finish stores the period's end and closes.
    form->bibDalsi->click();
    Flush();
    EXPECT_FALSE(fmMZakPoj);
    EXPECT_EQ(Scalar(u"select \"LastZakPoj\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toDate(),
              QDate(2008, 3, 31));
}

// A print table that cannot be made shows the failure and no report of
// older figures.
TEST_P(MZakPojWindow, APrintTableThatFailsIsReported)
{
    TfmMZakPoj* form = Open();
    ASSERT_NE(form, nullptr);
    form->bibDalsi->click();
    Flush();
    db::Database closed(u"Zavrena"_s);
    reports::SetReportDatabase(u"WORK"_s, &closed);
    const qsizetype shown = m_boxes.texts.size();
    form->Button1->click();
    reports::SetReportDatabase(u"WORK"_s, m_shared.get());
    ASSERT_GT(m_boxes.texts.size(), shown);
    EXPECT_TRUE(m_boxes.texts.last().startsWith(u"Tiskovou tabulku zákonného pojištění nelze vytvořit."_s))
        << m_boxes.texts.last().toStdString();
}

PELORN_DATA_BOTH_ENGINES(MZakPojWindow);

}  // namespace
}  // namespace pelorn::payroll::test
