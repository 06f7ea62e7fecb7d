/*
 * Walks two kinds of wizard through their pages and compares a log, filled by overridden virtual
 * methods, with the expected order of calls. The modal wizard runs inside ShowModal, so its clicks
 * are handed to WhenModal beforehand; the MDI wizard lives in the main window's area and is driven
 * directly. In both, StartWizard calls the base first, then sets LastPage and then updates the
 * buttons, since the caption of Next depends on LastPage.
 */
#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FMsgBoxes.h"
#include "framework/QFAbsPruv.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

namespace pelorn::shell::test {
namespace {

// A modal wizard of three pages whose second page needs a name: Next does
// not leave it while the name is empty.
class TTestPruv : public TfmAbsPruv {
public:
    TTestPruv() { setObjectName(QStringLiteral("fmTestPruv")); }
    QString GetIniFileName() override { return TestIniFileName(); }
    void StartWizard() override
    {
        TfmAbsPruv::StartWizard();
        // LastPage must be set before the buttons are updated: with Pages 0 the comparison 0 == 0
        // turns Next into the finishing button on the first page.
        LastPage = Pages;
        UpdateWizardButtons();
    }
    void NextPage() override
    {
        // Returning without the base call is what keeps the page: PageIndex stays 1 and ShowPage
        // is not called.
        if (PageIndex == 1 && Name.isEmpty()) {
            Log << QStringLiteral("refused");
            return;
        }
        TfmAbsPruv::NextPage();
    }
    void ShowPage() override { Log << QStringLiteral("show%1").arg(PageIndex); }
    void UpdateWizardButtons() override
    {
        bibZpet->setEnabled(PageIndex > 0);
        // True gives the caption "&Dokončit", false gives "&Další >>".
        SetNextCaption(PageIndex == LastPage);
    }
    // This is the index of the last page and not a count: 2 means pages 0, 1 and 2. StartWizard
    // copies it, so a later change has no effect on a started wizard.
    int Pages = 2;
    QString Name;
    QStringList Log;
};

class Wizard : public ::testing::Test {
protected:
    TTestIni ini;
    TLoggedOnUser user;
};

TEST_F(Wizard, SteppedForwardsAndBackWithItsChecksAndFinished)
{
    TFormPtr<TTestPruv> form(CreateForm<TTestPruv>());
    form->StartWizard();
    EXPECT_EQ(form->bibDalsi->text(), QStringLiteral("&Další >>"));
    EXPECT_EQ(form->bibZpet->text(), QStringLiteral("<< &Zpět"));
    EXPECT_EQ(form->bibStorno->text(), QStringLiteral("&Storno"));
    EXPECT_FALSE(form->bibZpet->isEnabled());
    QStringList captions;
    // Registered before ShowModal, which does not return until the wizard has closed.
    WhenModal([&](QWidget*) {
        form->bibDalsi->click();  // 0 → 1
        form->bibDalsi->click();  // refused: no name
        form->bibZpet->click();   // 1 → 0
        form->bibDalsi->click();  // 0 → 1
        form->Name = QStringLiteral("Záloha");
        form->bibDalsi->click();  // 1 → 2
        // Read while page 2 is open, because the next click ends the wizard.
        captions << form->bibDalsi->text();
        form->bibDalsi->click();  // finish
    });
    EXPECT_EQ(form->ShowModal(), IDOK);
    // The first "show0" comes from StartWizard, before the wizard is modal; the refused click logs
    // no page.
    EXPECT_EQ(form->Log, (QStringList{QStringLiteral("show0"), QStringLiteral("show1"), QStringLiteral("refused"),
                                      QStringLiteral("show1"), QStringLiteral("show0"), QStringLiteral("show1"),
                                      QStringLiteral("show2")}))
        << "no page is shown once the wizard has closed";
    EXPECT_EQ(captions, QStringList{QStringLiteral("&Dokončit")});
    EXPECT_EQ(form->PageIndex, form->LastPage) << "never left past the last page";
}

TEST_F(Wizard, StornoAndEscEndAsCancel)
{
    for (bool useEsc : {false, true}) {
        TFormPtr<TTestPruv> form(CreateForm<TTestPruv>());
        form->StartWizard();
        WhenModal([&](QWidget* w) {
            // Moves to page 1, so the cancel comes from the middle of the wizard. The name is
            // still empty there, which holds up Next but not Storno or Esc.
            form->bibDalsi->click();
            if (useEsc)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                form->bibStorno->click();
        });
        EXPECT_EQ(form->ShowModal(), IDCANCEL) << useEsc;
        EXPECT_EQ(form->PageIndex, 1);
    }
}

TEST_F(Wizard, OnePageWizardFinishesOnTheFirstNext)
{
    TFormPtr<TTestPruv> form(CreateForm<TTestPruv>());
    form->Pages = 0;
    form->StartWizard();
    EXPECT_EQ(form->bibDalsi->text(), QStringLiteral("&Dokončit"));
    WhenModal([&](QWidget*) { form->bibDalsi->click(); });
    EXPECT_EQ(form->ShowModal(), IDOK);
    EXPECT_EQ(form->Log, QStringList{QStringLiteral("show0")});
}

// Without a picture the pages take the whole width: no empty grey column;
// given one, the column shows it left of the pages.
TEST_F(Wizard, PictureColumnOnlyWithAPicture)
{
    TFormPtr<TTestPruv> form(CreateForm<TTestPruv>());
    form->StartWizard();
    // Qt reports a child as visible only if its parents are shown, so without this the isVisible
    // checks would say nothing about the picture column.
    form->show();
    Flush();
    EXPECT_FALSE(form->paImage->isVisible());
    EXPECT_EQ(form->paMain->geometry().left(), 0);
    EXPECT_EQ(form->paMain->width(), form->width());

    QPixmap picture(121, 227);
    picture.fill(Qt::darkBlue);
    form->SetWizardPicture(picture);
    Flush();
    EXPECT_TRUE(form->paImage->isVisible());
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(121, 227));
    // QRect::right() is left + width - 1, so a column at 0 with width 121 has right 120 and the
    // pages may start at 121.
    EXPECT_GE(form->paMain->geometry().left(), form->paImage->geometry().right());

    // A null pixmap takes the picture away and hides the column again.
    form->SetWizardPicture(QPixmap());
    Flush();
    EXPECT_FALSE(form->paImage->isVisible());
}

// An MDI wizard that records its protocol and may refuse to finish.
class TTestMdiPruv : public TfmAbsMdiPruv {
public:
    TTestMdiPruv(QStringList& log, int lastPage) : m_log(log), m_lastPage(lastPage)
    {
        setObjectName(QStringLiteral("fmTestMdiPruv"));
    }
    QString GetIniFileName() override { return TestIniFileName(); }
    void StartWizard() override
    {
        TfmAbsMdiPruv::StartWizard();
        LastPage = m_lastPage;
        UpdateButtons();
    }
    // These three overrides record PageIndex as it stands at the call, so "leave1" means that the
    // wizard was still on page 1.
    void LeavePage() override { m_log << QStringLiteral("leave%1").arg(PageIndex); }
    void ShowCurrentPage() override { m_log << QStringLiteral("show%1").arg(PageIndex); }
    void AfterPageChange() override { m_log << QStringLiteral("after%1").arg(PageIndex); }
    void CloseWizard(bool finished) override
    {
        m_log << (finished ? QStringLiteral("finish") : QStringLiteral("cancel"));
        // The attempt is logged before it is decided. A refusal holds back only a finish; a cancel
        // still reaches the base and closes the window.
        if (!RefuseFinish || !finished)
            TfmAbsMdiPruv::CloseWizard(finished);
    }
    // Follows a finish or a cancel that went through; after a refused finish it is not called.
    void DoneWizard() override { m_log << QStringLiteral("done"); }
    bool RefuseFinish = false;

private:
    // A reference to the fixture's list, because the wizard is freed on closing and the log is
    // read afterwards.
    QStringList& m_log;
    int m_lastPage;
};

class MdiWizard : public Wizard {
protected:
    TFakeMain main;
    QStringList log;
};

TEST_F(MdiWizard, PagesChangeWithTheFullProtocolAndFinish)
{
    auto* form = CreateForm<TTestMdiPruv>(log, 1);
    form->StartWizard();
    EXPECT_FALSE(form->bibZpet->isEnabled());
    EXPECT_EQ(form->bibDalsi->text(), QStringLiteral("&Další >>"));
    EXPECT_FALSE(form->PriorPage()) << "Back on page 0 does nothing";
    EXPECT_TRUE(form->NextPage());
    EXPECT_TRUE(form->bibZpet->isEnabled());
    EXPECT_EQ(form->bibDalsi->text(), QStringLiteral("&Dokončit"));
    form->bibZpet->click();
    form->bibDalsi->click();
    // Back and Next have only shown that the buttons work; clearing leaves just the entries of the
    // finishing click.
    log.clear();
    form->bibDalsi->click();
    Flush();
    EXPECT_EQ(log, (QStringList{QStringLiteral("leave1"), QStringLiteral("finish"), QStringLiteral("done")}));
    EXPECT_TRUE(main.Area->subWindowList().isEmpty());
}

TEST_F(MdiWizard, OnePageWizardAndARefusedFinishStayOnTheLastPage)
{
    auto* form = CreateForm<TTestMdiPruv>(log, 0);
    form->StartWizard();
    EXPECT_FALSE(form->bibZpet->isEnabled());
    EXPECT_TRUE(form->bibDalsi->isEnabled());
    EXPECT_EQ(form->bibDalsi->text(), QStringLiteral("&Dokončit"));
    form->RefuseFinish = true;
    log.clear();
    // On the last page NextPage leaves the page and asks to close; since the close is refused, it
    // returns false and PageIndex does not move.
    EXPECT_FALSE(form->NextPage());
    EXPECT_EQ(log, (QStringList{QStringLiteral("leave0"), QStringLiteral("finish")})) << "no other page is shown";
    EXPECT_EQ(form->PageIndex, 0) << "a wizard that did not close stays on its last page";
    EXPECT_FALSE(form->IsClosed());

    log.clear();
    // RefuseFinish is still set, so this shows that Esc takes the cancel path, which logs no
    // "leave".
    QTest::keyClick(form->bibDalsi, Qt::Key_Escape);
    Flush();
    EXPECT_EQ(log, (QStringList{QStringLiteral("cancel"), QStringLiteral("done")}));
    EXPECT_TRUE(main.Area->subWindowList().isEmpty());
}

}  // namespace
}  // namespace pelorn::shell::test
