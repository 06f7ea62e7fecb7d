// The print dialog of official forms (offscreen): the pages it gives, the
// refused page list, the printers and the choice kept per form type.
#include "forms-official/forms/QFPrintTskpDlg.h"

#include "forms-official/forms/QTskpMainLink.h"
#include "framework/FrameworkTestSupport.h"
#include "reports/forms/QqrOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

class TTestPrintDlg : public TfmPrintTskpDlg {
public:
    using TfmPrintTskpDlg::TfmPrintTskpDlg;
    QString GetIniFileName() override { return shell::test::TestIniFileName(); }
};

class TskpPrintDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        TfmPrintTskpDlg::SetPrinterSource([] { return QStringList{u"Laser"_s, u"PDF"_s}; }, [] { return u"PDF"_s; });
    }
    void TearDown() override
    {
        TfmPrintTskpDlg::SetPrinterSource({}, {});
        shell::test::Flush();
    }
    shell::TFormPtr<TTestPrintDlg> Dialog(int tskp, int pageCount)
    {
        shell::TFormPtr<TTestPrintDlg> dialog(shell::CreateForm<TTestPrintDlg>(tskp));
        dialog->Setup(pageCount, true, 2, true, false, false, false);
        return dialog;
    }
    shell::test::TTestIni m_ini;
    shell::test::TLoggedOnUser m_user;
    shell::test::TRecordingBoxes m_boxes;
};

// All pages (with and without a count), odd, even and selected pages; a
// page above the count keeps the dialog open with the message, an empty
// list is accepted.
TEST_F(TskpPrintDialog, PagesAndTheRefusedList)
{
    auto dialog = Dialog(14, 20);
    EXPECT_EQ(dialog->windowTitle(), u"Tisk"_s);
    EXPECT_EQ(dialog->rbVse->text(), u"&Všechny strany 1-20"_s);
    EXPECT_EQ(dialog->fseKopii->value(), 2);
    EXPECT_EQ(dialog->cbTiskarny->currentText(), u"PDF"_s);
    EXPECT_EQ(dialog->PrinterName(), u"PDF"_s);
    EXPECT_FALSE(dialog->GetPageList().has_value());
    dialog->rbLiche->setChecked(true);
    EXPECT_EQ(dialog->GetPageList().value().size(), 10);
    EXPECT_EQ(dialog->GetPageList().value().first(), 1);
    dialog->rbSude->setChecked(true);
    EXPECT_EQ(dialog->GetPageList().value().last(), 20);

    dialog->show();
    dialog->edVybrane->setFocus();
    shell::test::Flush();
    EXPECT_TRUE(dialog->rbVybrane->isChecked());
    dialog->edVybrane->setText(u"1,21"_s);
    shell::test::SaveScreenshot(dialog.get(), u"PrintTskpDlg"_s);
    dialog->btTisk->click();
    EXPECT_EQ(m_boxes.Texts, QStringList{u"Chyba v seznamu stran."_s});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Result(), TfmPrintTskpDlg::Cancelled);
    dialog->edVybrane->setText(u"1,3,5-7"_s);
    dialog->btTisk->click();
    EXPECT_EQ(dialog->Result(), TfmPrintTskpDlg::Print);
    EXPECT_EQ(dialog->GetPageList().value(), QList<int>({1, 3, 5, 6, 7}));
    dialog->edVybrane->clear();
    EXPECT_EQ(dialog->GetPageList().value(), QList<int>());

    auto unknown = Dialog(14, 0);
    EXPECT_EQ(unknown->rbVse->text(), u"&Všechny strany"_s);
    unknown->rbLiche->setChecked(true);
    EXPECT_FALSE(unknown->GetPageList().has_value());
    unknown->btNahled->click();
    EXPECT_EQ(unknown->Result(), TfmPrintTskpDlg::Preview);
}

// The page choice is kept per form type; without a printer the list holds
// the advice and the set-up button is off.
// The dialog opens on the program's current printer, and the printer the
// user chooses becomes the program's current one.
TEST_F(TskpPrintDialog, ThePrinterIsTheProgramsCurrentOne)
{
    int current = 0;
    TTskpMainLink link;
    link.PrinterIndex = [&current] { return current; };
    link.SetPrinterIndex = [&current](int index) { current = index; };
    SetTskpMainLink(link);
    auto dialog = Dialog(14, 20);
    EXPECT_EQ(dialog->cbTiskarny->currentText(), u"Laser"_s);  // not the system's default
    dialog->cbTiskarny->setCurrentIndex(1);
    emit dialog->cbTiskarny->activated(1);
    EXPECT_EQ(current, 1);
    SetTskpMainLink({});
    EXPECT_EQ(Dialog(14, 20)->cbTiskarny->currentText(), u"PDF"_s);
}

TEST_F(TskpPrintDialog, ChoiceKeptPerFormTypeAndNoPrinter)
{
    {
        auto dialog = Dialog(14, 20);
        dialog->rbVybrane->setChecked(true);
        dialog->edVybrane->setText(u"2-4"_s);
        shell::FreeForm(dialog.release());
    }
    auto same = Dialog(14, 20);
    EXPECT_TRUE(same->rbVybrane->isChecked());
    EXPECT_EQ(same->edVybrane->text(), u"2-4"_s);
    auto other = Dialog(15, 20);
    EXPECT_TRUE(other->rbVse->isChecked());
    EXPECT_TRUE(other->edVybrane->text().isEmpty());

    TfmPrintTskpDlg::SetPrinterSource([] { return QStringList(); }, [] { return QString(); });
    auto none = Dialog(14, 20);
    EXPECT_EQ(none->cbTiskarny->currentText(), reports::qr::NoPrinterText());
    EXPECT_TRUE(none->cbTiskarny->currentText().contains(u"CUPS"_s));
    EXPECT_FALSE(none->btVlastnostiTiskarny->isEnabled());
    EXPECT_TRUE(none->PrinterName().isEmpty());
}

}  // namespace
}  // namespace pelorn::forms_official
