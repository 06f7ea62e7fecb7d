// The wizard of the earnings survey through its six pages: the period, the
// employer's page with the code lists, the employees gathered from the
// wages, and the export of the XML file.
#include "data/DataTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "framework/FrameworkTestSupport.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMIspv.h"
#include "payroll/forms/QFMIspv.h"
#include "payroll/forms/QMFormsCommands.h"
#include "platform/dataset/TMemTable.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class MStatWizard : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityZakonnePojisteni, true, data::RightPouzit);
        const QStringList fields{u"Prac"_s,         u"RC"_s,         u"Narozeni"_s,
                                 u"DatumNastupu"_s, u"TydUvazHod"_s, u"TydUvazDnu"_s};
        Insert(u"MZAMEST.DB"_s, fields, {u"NOV1"_s, u"855101/1234"_s, QDate(1985, 1, 1), QDate(2008, 3, 1), 40.0, 5.0});
        Insert(u"MZAMEST.DB"_s, fields, {u"NOV2"_s, QVariant(), QDate(1970, 6, 1), QDate(2000, 1, 1), 40.0, 5.0});
        AddWage(1, u"NOV1"_s, 2008, 3, 20000);
        AddWage(2, u"NOV2"_s, 2008, 4, 18000);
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
            shell::test::Flush();
            UnregisterPayrollFormsCommands();
        }
        m_main.reset();
        PayrollTest::TearDown();
    }
    TfmMStat* Window()
    {
        for (QMdiSubWindow* sub : m_main->Area->subWindowList())
            if (auto* w = qobject_cast<TfmMStat*>(sub->widget()))
                return w;
        return nullptr;
    }
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

PELORN_DATA_BOTH_ENGINES(MStatWizard);

TEST_P(MStatWizard, GathersTheEmployeesAndExportsTheSurvey)
{
    shell::test::TTestIni settings;
    // Only a logged-on user's settings are written.
    const bool loggedOn = data::CurrentUser->LoggedOn();
    data::CurrentUser->SetLoggedOn(true);
    struct TRestore {
        bool value;
        ~TRestore() { data::CurrentUser->SetLoggedOn(value); }
    } restore{loggedOn};
    shell::test::TRecordingBoxes boxes;
    EXPECT_FALSE(ShowMStatForm());
    TfmMStat* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pages->currentIndex(), 0);
    EXPECT_FALSE(w->bibZpet->isVisible());
    EXPECT_EQ(w->bibDalsi->text(), u"&Další >>"_s);
    shell::test::SaveScreenshot(w->FormWindow(), u"TfmMStat_0_Uvod"_s);

    w->bibDalsi->click();
    ASSERT_EQ(w->Pages->currentIndex(), 1);
    w->seRok->setValue(2008);
    w->cbCtvrtleti->setCurrentText(u"2"_s);
    EXPECT_TRUE(w->bibDalsi->isEnabled());
    shell::test::SaveScreenshot(w->FormWindow(), u"TfmMStat_1_Obdobi"_s);

    w->bibDalsi->click();
    ASSERT_EQ(w->Pages->currentIndex(), 2);
    w->edIdLokJ->setText(u"LJ1"_s);
    // A list whose file is there offers its codes with their names; a
    // missing one leaves its picker empty.
    for (QComboBox* combo : {w->cbNUTS4, w->cbOKEC, w->cbFINKONT, w->cbKSMLOUVA})
        EXPECT_GE(combo->count(), 1);
    shell::test::SaveScreenshot(w->FormWindow(), u"TfmMStat_2_Firma"_s);

    w->bibDalsi->click();
    ASSERT_EQ(w->Pages->currentIndex(), 3);
    w->fePPZamF->setText(u"2"_s);
    w->fePPZamFP->setText(u"1"_s);
    shell::test::SaveScreenshot(w->FormWindow(), u"TfmMStat_3_PrumPocZam"_s);

    w->bibDalsi->click();
    ASSERT_EQ(w->Pages->currentIndex(), 4);
    EXPECT_EQ(w->mtPrac().RecordCount(), 2);
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_TRUE(boxes.Texts.last().contains(u"NOV2"_s));  // sex set without a birth number
    shell::test::SaveScreenshot(w->FormWindow(), u"TfmMStat_4_Zamestnanci"_s);

    w->bibDalsi->click();
    ASSERT_EQ(w->Pages->currentIndex(), 5);
    EXPECT_EQ(w->bibDalsi->text(), u"&Dokončit"_s);
    EXPECT_FALSE(w->bibStorno->isVisible());
    EXPECT_EQ(w->mtFirma().RecordCount(), 1);
    QTemporaryDir dir;
    w->edPath->setText(dir.filePath(u"ISPVData.xml"_s));
    shell::test::SaveScreenshot(w->FormWindow(), u"TfmMStat_5_Export"_s);
    w->btExportovat->click();
    EXPECT_TRUE(boxes.Texts.last().startsWith(u"Data byla uložena do souboru"_s));
    QFile file(dir.filePath(u"ISPVData.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("      <idzam>NOV1</idzam>\r\n"));
    EXPECT_TRUE(xml.contains("      <pocfyz>2</pocfyz>\r\n"));
    // The names the grid shows beside the codes are not written.
    EXPECT_FALSE(xml.contains("_nazev"));
    EXPECT_TRUE(xml.contains("      <stobc></stobc>\r\n      <vzdelani></vzdelani>\r\n"));

    // A folder that cannot be written: the message, the wizard stays.
    w->edPath->setText(dir.filePath(u"chybi/ISPVData.xml"_s));
    w->btExportovat->click();
    EXPECT_TRUE(boxes.Texts.last().startsWith(u"Chyba při zápisu do souboru"_s));
    EXPECT_EQ(Window(), w);

    // The settings come back with the next window of the same company; a
    // path whose folder is missing gives way to the default file.
    shell::FreeForm(w);
    shell::test::Flush();
    ShowMStatForm();
    w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->seRok->value(), 2008);
    EXPECT_EQ(w->cbCtvrtleti->currentText(), u"2"_s);
    EXPECT_EQ(w->edIdLokJ->text(), u"LJ1"_s);
    EXPECT_EQ(w->fePPZamFP->text(), u"1"_s);
    EXPECT_TRUE(w->edPath->text().endsWith(u"ISPVData.xml"_s));
    EXPECT_FALSE(w->edPath->text().contains(u"chybi"_s));
}

}  // namespace
}  // namespace pelorn::payroll::test
