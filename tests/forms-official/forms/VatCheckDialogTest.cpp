// The dialog of the VAT date check as the report routines ask it: the kind
// of the chosen radio for "Z&kontrolovat", none for "&Zavřít" or Esc, and
// the last choice offered again for the rest of the run.
#include "forms-official/forms/QFRCheckDPH.h"

#include "framework/FrameworkTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// Asks as a report routine does, doing Act in the dialog once it shows.
int AskWith(const std::function<void(TfmRCheckDPH&)>& act)
{
    QTimer::singleShot(0, [act] {
        TfmRCheckDPH* form = VatCheckDialogForm();
        EXPECT_TRUE(form->isVisible());
        act(*form);
    });
    int kind = vdcNone;
    ShowVatCheckDialog(kind);
    return kind;
}

TEST(VatCheckDialog, AnswersTheChosenKindAndOffersItAgain)
{
    shell::test::EnsureApp();
    InstallVatCheckDialog();
    TfmRCheckDPH* form = VatCheckDialogForm();
    EXPECT_EQ(form->windowTitle(), u"Rozdíl data DPH a data pro zaúčtování"_s);
    EXPECT_EQ(form->btnOk->text(), u"Z&kontrolovat"_s);
    EXPECT_EQ(form->Button2->text(), u"&Zavřít"_s);
    // The day the first time.
    EXPECT_EQ(AskWith([](TfmRCheckDPH& f) {
                  EXPECT_TRUE(f.rbDen->isChecked());
                  f.btnOk->click();
              }),
              vdcDay);
    EXPECT_EQ(AskWith([](TfmRCheckDPH& f) {
                  f.rbMes->click();
                  f.btnOk->click();
              }),
              vdcMonth);
    // The month again, whatever closes the dialog.
    EXPECT_EQ(AskWith([](TfmRCheckDPH& f) {
                  EXPECT_TRUE(f.rbMes->isChecked());
                  f.rbRok->click();
                  f.Button2->click();
              }),
              vdcNone);
    EXPECT_EQ(AskWith([](TfmRCheckDPH& f) {
                  EXPECT_TRUE(f.rbRok->isChecked());
                  QTest::keyClick(&f, Qt::Key_Escape);
              }),
              vdcNone);
    EXPECT_EQ(AskWith([](TfmRCheckDPH& f) { f.btnOk->click(); }), vdcYear);
    EXPECT_EQ(VatCheckDialogForm(), form);
    SetVatCheckDialog(nullptr);
    int kind = vdcDay;
    EXPECT_FALSE(ShowVatCheckDialog(kind));
    EXPECT_EQ(kind, vdcNone);
}

}  // namespace
}  // namespace pelorn::forms_official
