// The layouts of the main windows on the screens a user has: the main window
// as large as a 1024×768 and a 1920×1080 screen, each register window of a
// double-entry company, the company settings, the users and the companies
// window opened in it. A window lies inside the main window's client area,
// and no caption of a label, check box, radio button or button is cut off.
// Pictures of every window at both sizes are kept (ScreenshotDir).

#include "CompanyFormsTestSupport.h"
#include "MainWindowTestSupport.h"

#include "company/forms/QFFirmaNastaveni.h"
#include "company/forms/QFFirmy.h"
#include "company/forms/QFUzivatele.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QAgendas.h"
#include "foundation/forms/FMainStatusBar.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "shell/QFMain.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QMainCommandRegistry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace pelorn::company::test {
namespace {

using shell::test::Flush;
using shell::test::SaveScreenshot;

// The captions of the window cut off: a label that does not wrap its words,
// a check box, radio or push button narrower than its text needs, a wrapped
// label lower than its lines. Only what the user can see is looked at (the
// page shown of a tab control included).
QStringList CutCaptions(QWidget* window)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        QString text;
        auto* label = qobject_cast<QLabel*>(w);
        if (label && label->wordWrap() && !label->text().isEmpty()) {
            // A wrapped text needs the height of all its lines.
            if (label->height() < label->heightForWidth(label->width()))
                cut << QStringLiteral("%1 \"%2\" (%3 < %4 high)")
                           .arg(label->objectName(), label->text())
                           .arg(label->height())
                           .arg(label->heightForWidth(label->width()));
            continue;
        }
        if (label && !label->text().isEmpty() && label->pixmap().isNull())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
            text = button->text();
        else
            continue;
        if (w->width() < w->minimumSizeHint().width())
            cut << QStringLiteral("%1 \"%2\" (%3 < %4)")
                       .arg(w->objectName(), text)
                       .arg(w->width())
                       .arg(w->minimumSizeHint().width());
    }
    return cut;
}

class WindowLayout : public MainWindowTest {
protected:
    void SetUp() override
    {
        UsersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetUpMainWindow(QStringLiteral("ST1"), true);
        if (HasFatalFailure())
            return;
        ASSERT_GT(OpenNewCompany(QStringLiteral("P"), QStringLiteral("Alfa")), 0);
    }
    void TearDown() override
    {
        for (shell::TfmAbs* form : std::initializer_list<shell::TfmAbs*>{fmFirmaNastaveni, fmUzivatele, fmFirmy})
            if (form)
                shell::FreeForm(form);
        Flush();
        TearDownMainWindow();
        UsersTest::TearDown();
    }

    // The window inside the main window's client area, nothing of it cut
    // off; its picture kept under the size's name.
    void Check(shell::TfmAbs* form, const QString& name, const QString& size)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(form, nullptr);
        Flush();
        QWidget* frame = form->FormWindow();
        const QRect client = m_main->MdiArea()->viewport()->rect();
        EXPECT_TRUE(client.contains(frame->geometry()))
            << "window " << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->width() << "x"
            << frame->height() << " outside the client area " << client.width() << "x" << client.height();
        const QStringList cut = CutCaptions(form);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
        // Every page of a tab control is looked at.
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(form))
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                Flush();
                const QStringList cutOnPage = CutCaptions(form);
                EXPECT_TRUE(cutOnPage.isEmpty())
                    << tabs->tabText(i).toStdString() << ": " << cutOnPage.join(QStringLiteral(", ")).toStdString();
            }
            tabs->setCurrentIndex(0);
        }
        SaveScreenshot(m_main, QStringLiteral("Rozlozeni%1_%2").arg(size, name));
    }
};

TEST_P(WindowLayout, MainWindowsFitScreensOf1024x768And1920x1080)
{
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        SCOPED_TRACE(size.toStdString());
        m_main->setGeometry(QRect(QPoint(0, 0), screen));
        Flush();
        // The main window's own parts stay inside it.
        const QRect inside = m_main->rect();
        EXPECT_TRUE(inside.contains(m_main->StatusBar()->geometry()));
        EXPECT_TRUE(inside.contains(m_main->MdiArea()->geometry()));
        EXPECT_TRUE(CutCaptions(m_main->StatusBar()).isEmpty())
            << CutCaptions(m_main->StatusBar()).join(u',').toStdString();

        for (const ledger::TLRegisterWindow& w : ledger::LedgerRegisterWindows()) {
            if (!w.Open())
                continue;
            shell::TfmAbs* form = w.Window();
            Check(form, w.Agenda->FormClassName(), size);
            shell::FreeForm(form);
            Flush();
        }
        for (const char* command : {"miYNastaveniFirmy", "miSUzivatele", "miSFirmy"}) {
            shell::FindMainCommand(QString::fromLatin1(command))();
            Flush();
        }
        Check(fmFirmaNastaveni, QStringLiteral("TfmFirmaNastaveni"), size);
        Check(fmUzivatele, QStringLiteral("TfmUzivatele"), size);
        Check(fmFirmy, QStringLiteral("TfmFirmy"), size);
        for (shell::TfmAbs* form : std::initializer_list<shell::TfmAbs*>{fmFirmaNastaveni, fmUzivatele, fmFirmy})
            if (form)
                shell::FreeForm(form);
        Flush();
    }
}

PELORN_DATA_BOTH_ENGINES(WindowLayout);

}  // namespace
}  // namespace pelorn::company::test
