// The two averages wizards on screen: the period page, the computed rows
// with the stored and the new averages side by side, marks and Finish.
#include "data/QAccessEntities.h"
#include "data/QAgendas.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMAverages.h"
#include "payroll/forms/PdfOutputSupport.h"
#include "payroll/forms/QFMPrumer.h"
#include "payroll/forms/QMFormsCommands.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"

#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Drives the two averages wizards as a user would, from the period page through the computed rows
// to Finish, and then reads the stored averages back with SQL. SetUp gives three employees known
// averages and the same wage in each of January to March 2008, so the expected averages can be
// worked out by hand. Each test opens its wizard inside the fake main window, sets the period,
// steps with bibDalsi and checks what was written. TearDown frees the windows before the data they
// show goes away.
class MPrumer : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or a fatal failure in the base SetUp does not stop this override by itself;
        // m_main then stays null, which TearDown relies on.
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenWorkDatabase();
        m_payroll->SeedPlanKal2008();
        for (int entity : {data::EntityPrumernyVydelek, data::EntityPrumeryNemoc})
            data::CurrentUser->SetRight(data::FirmaAll, entity, true, data::RightPouzit);
        // The stored averages differ from what each employee's wages yield, so a row that Finish
        // left alone can be told from a row it changed.
        for (const auto& [prac, prumVydelek, prumerNemoc] :
             {std::tuple{u"A"_s, 150.0, 400.0}, std::tuple{u"B"_s, 120.0, 300.0}, std::tuple{u"C"_s, 110.0, 200.0}})
            Insert(u"MZAMEST.DB"_s,
                   {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"PrumVydelek"_s, u"PrumerNemoc"_s, u"ZaklPrVyd"_s},
                   {prac, u"Jana"_s, u"Nováková "_s + prac, prumVydelek, prumerNemoc, 0.0});
        // The wage key runs from 1 to 9 over the three months, because Update has to find the very
        // row AddWage has just inserted.
        int klic = 0;
        for (int mesic = 1; mesic <= 3; ++mesic)
            for (const auto& [prac, hruba, hodiny] :
                 {std::tuple{u"A"_s, 10000.0, 56.0}, std::tuple{u"B"_s, 20000.0, 100.0},
                  std::tuple{u"C"_s, 9100.0, 0.0}}) {
                AddWage(++klic, prac, 2008, mesic, hruba);
                Update(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, {u"OdpracovaneH"_s}, {hodiny});
            }
        // The employees were inserted by table name, not through taZamest, so the dataset has to
        // read them again.
        m_payroll->taZamest.Refresh();
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        RegisterPayrollFormsCommands();
    }
    void TearDown() override
    {
        if (m_main) {
            // Windows a failed test left open are freed here too, while the main window and the
            // payroll data still exist.
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<shell::TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterPayrollFormsCommands();
        }
        m_main.reset();
        PayrollTest::TearDown();
    }
    // Reads one average by SQL, past the wizard's own dataset, so it shows what reached the table.
    // The employee's code is bound as a parameter; a null value comes out as 0.
    double Stored(const QString& prac, const QString& field)
    {
        return Scalar(u"select %1 from %2 where \"Prac\" = ?"_s.arg(db::quoteIdentifier(field),
                                                                    m_shared->requireTable(u"MZAMEST.DB"_s)),
                      {prac})
            .toDouble();
    }
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// The quarter 1.1.-31.3.2008: A 30 000 / 168 hours, B 60 000 / 300, C no
// hours. A reversed period stays on the first page; two rows marked, Finish
// changes only them and stores the period end.
TEST_P(MPrumer, AverageEarningsThroughBothPagesWithMarks)
{
    // Declared before the window opens, so that it collects the messages of the whole run, the
    // refused period as well as the closing one.
    shell::test::TRecordingBoxes boxes;
    const data::TAgendaDef* agenda = shell::FindAgendaCommand(u"miMPrumerVyd"_s);
    ASSERT_NE(agenda, nullptr);
    EXPECT_EQ(agenda->FormClassName(), u"TfmMPrumVydelek"_s);
    ASSERT_TRUE(shell::FindMainCommand(u"miMPrumerVyd"_s));
    shell::FindMainCommand(u"miMPrumerVyd"_s)();
    Flush();
    TfmMPrumVydelek* form = fmMPrumVydelek.data();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Zpracování průměrného výdělku"_s);
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(data::EntityPrumernyVydelek));
    EXPECT_EQ(form->PageIndex, 0);
    // The quarter before today's is proposed.
    QDate from, to;
    PrumVydelekDefaultPeriod(QDate::currentDate(), from, to);
    EXPECT_EQ(form->DatumOd(), from);
    EXPECT_EQ(form->DatumDo(), to);
    EXPECT_EQ(form->bibDalsi->text(), u"&Další >>"_s);
    EXPECT_FALSE(form->bibZpet->isVisible());
    EXPECT_TRUE(form->bibStorno->isVisible());
    // Month 13 makes no date, so Next is disabled; a reversed period of two valid dates leaves it
    // enabled and is refused only on the click.
    form->feDatumDo->setText(u"31.13.2008"_s);
    EXPECT_FALSE(form->bibDalsi->isEnabled());
    form->SetPeriod(QDate(2008, 3, 31), QDate(2008, 1, 1));
    EXPECT_TRUE(form->bibDalsi->isEnabled());
    form->bibDalsi->click();
    EXPECT_EQ(form->PageIndex, 0);
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_TRUE(boxes.Texts.last().startsWith(u"Konec období 1.1.2008 předchází"_s));
    form->SetPeriod(QDate(2008, 1, 1), QDate(2008, 3, 31));
    // The rounding decides the expected figure: with this first choice 30 000 / 168 = 178.571...
    // is shown and stored as 178.57.
    form->rgZaokrouhleni->Button(0)->click();
    Flush();
    shell::test::SaveScreenshot(form, u"TfmMPrumVydelek-Obdobi"_s);

    form->bibDalsi->click();
    Flush();
    ASSERT_EQ(form->PageIndex, 1);
    EXPECT_EQ(form->bibDalsi->text(), u"&Dokončit"_s);
    EXPECT_TRUE(form->bibZpet->isVisible());
    EXPECT_FALSE(form->bibStorno->isVisible());
    EXPECT_EQ(shell::GridColumnFields(form->grid),
              (QStringList{u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaklPrVyd"_s, u"OdprHod"_s, u"HrMz"_s,
                           u"Nahr"_s, u"PrumVydelek"_s, u"NewPV"_s}));
    ASSERT_TRUE(form->taWork.Locate(u"Prac"_s, u"A"_s));
    EXPECT_DOUBLE_EQ(form->taWork.FieldByName(u"NewPV"_s)->AsFloat(), 178.57);
    // SetMarked marks the row the dataset stands on, which is why a Locate comes before each mark.
    form->taWork.MarkedRows().SetMarked(true);
    ASSERT_TRUE(form->taWork.Locate(u"Prac"_s, u"C"_s));
    form->taWork.MarkedRows().SetMarked(true);
    Flush();
    shell::test::SaveScreenshot(form, u"TfmMPrumVydelek-Vyber"_s);

    // "&Tisk" prints the marked rows only, under the window's caption.
    {
        TPdfOutput output;
        // The output is a local object handed over by pointer, so it is withdrawn right after the
        // click, before the block ends and destroys it.
        reports::SetReportOutput(&output);
        QTemporaryDir out;
        output.File.OutputFile = QDir(out.path()).filePath(u"opis.pdf"_s);
        form->btnOpis->click();
        reports::SetReportOutput(nullptr);
        EXPECT_EQ(output.Title, u"Zpracování průměrného výdělku"_s);
        bool sound = false;
        const QString text = output.Text(sound);
        EXPECT_TRUE(sound);
        for (const QString& expected : {u"Nováková A"_s, u"178,57"_s, u"Nováková C"_s})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(u"Nováková B"_s)) << text.toStdString();
    }

    form->bibDalsi->click();
    Flush();
    // Finish closes the window, so the local pointer form must not be used from here on.
    EXPECT_FALSE(fmMPrumVydelek);
    EXPECT_DOUBLE_EQ(Stored(u"A"_s, u"PrumVydelek"_s), 178.57);
    // Unmarked, so the stored 120 stays although 60 000 / 300 would have given 200.
    EXPECT_DOUBLE_EQ(Stored(u"B"_s, u"PrumVydelek"_s), 120);
    // C had no hours: kept and named.
    EXPECT_DOUBLE_EQ(Stored(u"C"_s, u"PrumVydelek"_s), 110);
    EXPECT_TRUE(boxes.Texts.last().endsWith(u"průměr: C"_s)) << boxes.Texts.last().toStdString();
    EXPECT_EQ(Scalar(u"select \"LastPrumVyd\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toDate(),
              QDate(2008, 3, 31));
}

// Without marks Finish takes every row; the period moves one month on.
TEST_P(MPrumer, SicknessAveragesOfEveryRowAndThePeriodMovedOn)
{
    shell::test::TRecordingBoxes boxes;
    EXPECT_FALSE(ShowMPrumNemForm());
    Flush();
    TfmMPrumNem* form = fmMPrumNem.data();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Zpracování průměrů pro nemocenské dávky"_s);
    EXPECT_EQ(form->GetIniSection(), u"MPrumNem"_s);
    form->SetPeriod(QDate(2008, 1, 1), QDate(2008, 3, 31));
    shell::test::SaveScreenshot(form, u"TfmMPrumNem-Obdobi"_s);
    form->bibDalsi->click();
    Flush();
    ASSERT_EQ(form->PageIndex, 1);
    EXPECT_EQ(shell::GridColumnFields(form->grid),
              (QStringList{u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"HrMz"_s, u"ZdanitPrijem"_s, u"KalDny"_s,
                           u"OmluvAbsence"_s, u"PrumerNemoc"_s, u"NewPN"_s}));
    shell::test::SaveScreenshot(form, u"TfmMPrumNem-Vyber"_s);
    // Back keeps the rows; Next computes them again.
    form->bibZpet->click();
    EXPECT_EQ(form->PageIndex, 0);
    form->bibDalsi->click();
    ASSERT_EQ(form->PageIndex, 1);
    EXPECT_EQ(form->DatumDo(), QDate(2008, 3, 31));
    form->bibDalsi->click();
    Flush();
    EXPECT_FALSE(fmMPrumNem);
    // 30 000 / 91, 60 000 / 91, 27 300 / 91.
    EXPECT_DOUBLE_EQ(Stored(u"A"_s, u"PrumerNemoc"_s), 329.67);
    // The divisor is the 91 calendar days of the quarter, 31 + 29 + 31 in the leap year; 60 000 /
    // 91 = 659.3406... rounds to 659.34.
    EXPECT_DOUBLE_EQ(Stored(u"B"_s, u"PrumerNemoc"_s), 659.34);
    // Here C does get a new value, since calendar days divide the wage and the missing hours play
    // no part: 3 x 9 100 / 91 = 300.
    EXPECT_DOUBLE_EQ(Stored(u"C"_s, u"PrumerNemoc"_s), 300);
    // The month after the period's end is stored, by its last day: 31.3.2008 becomes 30.4.2008,
    // where the earnings wizard stores 31.3.2008 itself.
    EXPECT_EQ(Scalar(u"select \"LastPrumNem\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toDate(),
              QDate(2008, 4, 30));
}

PELORN_DATA_BOTH_ENGINES(MPrumer);

}  // namespace
}  // namespace pelorn::payroll::test
