// The backup as a bookkeeper runs it in the middle of her work: a company
// open, a dozen agenda windows open from the main window's menus, "Zálohování
// dat", the wizard's OK and its messages answered; then the program closed.

#include "StartUpTestSupport.h"

#include "admin/forms/QFZalArchivace.h"
#include "data/QBoFirma.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsMdiData.h"
#include "framework/QMainCommandRegistry.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace pelorn::shell {
namespace {

using namespace test;

// The agendas a bookkeeper keeps open: the documents, the invoices, the
// journal and the registers.
const char* const kAgendaCommands[] = {
    "miKAdresy", "miUUctovyRozvrh",    "miCDenik",          "miLPokladna",         "miLBanka", "miLInterniDoklady",
    "miLPZ",     "miLPrevodniPrikazy", "miLPrijateFaktury", "miLVystaveneFaktury", "miLRady",  "miLMeny",
};

class Backup : public StartUp {
protected:
    // The main window's command run as a click runs it: from the program's
    // event loop, which deletes closed windows only once the command is over.
    static void Command(const char* name)
    {
        const TMainCommandHandler handler = FindMainCommand(QString::fromLatin1(name));
        ASSERT_TRUE(handler) << name;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            handler();
            loop.quit();
        });
        loop.exec();
        Flush();
    }
    static int OpenDataWindows(TfmMain* main)
    {
        int count = 0;
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
            if (qobject_cast<TfmAbsMdiData*>(sub->widget()))
                ++count;
        return count;
    }
    // A company made from new data (double entry, 2008), opened as the
    // companies window opens it.
    int NewCompany(TfmMain* main, const QString& name)
    {
        data::TBoFirmy firmy;
        firmy.SetFilterAndLoad(true, true, false, PrgParam->IdStanice());
        QString message;
        const int id = firmy.CreateFirmaWithNewData(name, name + QStringLiteral(" s.r.o."), true, {}, message, true,
                                                    false, QDate(2008, 1, 1), QStringLiteral("P"), name.toLower());
        EXPECT_GT(id, 1) << message.toStdString();
        QString error;
        EXPECT_TRUE(main->OpenFirmaByIdEx(id, error, true)) << error.toStdString();
        return id;
    }
    // The wizard run as the user runs it: the archive named, OK.
    bool RunBackup(const QString& zip)
    {
        bool done = false;
        pelorn::test::WhenModalShown<admin::TfmZalArchivace>([&](admin::TfmZalArchivace* wizard) {
            wizard->cbZipName->setEditText(zip);
            wizard->bibDalsi->click();
            done = wizard->IsClosed();
            if (!done)
                wizard->bibStorno->click();
        });
        Command("miYZalohovaniDat");
        return done;
    }
};

TEST_F(Backup, WithManyAgendaWindowsOpenEndsWithTheCompanyOpenAgain)
{
    UseBuiltReferenceDatabase();
    ASSERT_FALSE(HasFatalFailure());
    auto s = NewStartUp();
    TStartUp* startUp = s.get();
    s->SetMessageLoop([&] {
        TfmMain* main = startUp->MainForm();
        const int id = NewCompany(main, QStringLiteral("Alfa"));
        ASSERT_TRUE(main->IsFirmaOpen());
        for (const char* command : kAgendaCommands)
            Command(command);
        ASSERT_GE(OpenDataWindows(main), 10) << m_boxes.texts.join(u'|').toStdString();

        m_boxes.texts.clear();
        // The final message comes when the wizard and its progress are gone.
        QStringList wizardsUnderMessage;
        m_boxes.seen = [&](const QString& text) {
            if (text != QStringLiteral("Záloha byla vytvořena."))
                return;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<admin::TfmZalArchivace*>(window) && window->isVisible())
                    wizardsUnderMessage << window->windowTitle();
        };
        const QString zip = path(QStringLiteral("zalohy/alfa.zip"));
        QDir().mkpath(QFileInfo(zip).path());
        ASSERT_TRUE(RunBackup(zip)) << m_boxes.texts.join(u'|').toStdString();
        m_boxes.seen = {};
        EXPECT_TRUE(m_boxes.texts.contains(QStringLiteral("Záloha byla vytvořena.")))
            << m_boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(wizardsUnderMessage.isEmpty()) << wizardsUnderMessage.join(u'|').toStdString();
        // The rows the wizard marks as backed up ask the user nothing (the
        // recommendation belongs to the user's own ticking).
        for (const QString& text : m_boxes.texts)
            EXPECT_FALSE(text.startsWith(QStringLiteral("Doporučujeme zálohovat"))) << text.toStdString();
        EXPECT_TRUE(QFileInfo(zip).isFile());
        // The data windows were closed for the backup; the company is open again.
        EXPECT_EQ(OpenDataWindows(main), 0);
        ASSERT_TRUE(main->IsFirmaOpen());
        EXPECT_EQ(main->Firma()->ID(), id);
        // The agendas open again on the company.
        for (const char* command : kAgendaCommands)
            Command(command);
        EXPECT_GE(OpenDataWindows(main), 10);
        // Leaving right after the backup: no reminder of the backup interval.
        m_boxes.texts.clear();
        m_boxes.answers.push_back(IDNO);
        main->close();
        EXPECT_FALSE(m_boxes.texts.join(u'|').contains(QStringLiteral("Uplynul nastavený interval")))
            << m_boxes.texts.join(u'|').toStdString();
    });
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    s->Run();
    s->Shutdown();
}

// Leaving the program with the company used since its last backup: the
// reminder's Yes runs the backup, after which the program ends without
// asking again; the next start finds nothing to remind of.
TEST_F(Backup, TheReminderOnLeavingBacksUpAndEndsTheProgram)
{
    UseBuiltReferenceDatabase();
    ASSERT_FALSE(HasFatalFailure());
    const QString reminder = QStringLiteral(
        "Uplynul nastavený interval pro zálohování.\nDoporučujeme "
        "zálohovat data pravidelně jak na pevný disk tak i na výměnná "
        "média.\n\nChcete zálohovat data?");
    const QString zip = path(QStringLiteral("zalohy/beta.zip"));
    QDir().mkpath(QFileInfo(zip).path());
    auto s = NewStartUp();
    TStartUp* startUp = s.get();
    bool backedUp = false;
    bool closed = false;
    s->SetMessageLoop([&] {
        TfmMain* main = startUp->MainForm();
        NewCompany(main, QStringLiteral("Beta"));
        ASSERT_TRUE(main->IsFirmaOpen());
        Command("miKAdresy");
        m_boxes.texts.clear();
        m_boxes.answers.push_back(IDYES);
        pelorn::test::WhenModalShown<admin::TfmZalArchivace>([&](admin::TfmZalArchivace* wizard) {
            wizard->cbZipName->setEditText(zip);
            wizard->bibDalsi->click();
            backedUp = wizard->IsClosed();
            if (!backedUp)
                wizard->bibStorno->click();
        });
        // The close box, from the program's event loop.
        QPointer<TfmMain> guard(main);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            main->close();
            loop.quit();
        });
        loop.exec();
        Flush();
        closed = !guard || !guard->isVisible();
        if (guard && guard->isVisible())
            guard->close();
    });
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    s->Run();
    s->Shutdown();
    EXPECT_TRUE(backedUp) << m_boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(closed) << "the program ends after the backup";
    EXPECT_EQ(m_boxes.texts.count(reminder), 1) << m_boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo(zip).isFile());

    // The next start opens the company and leaving asks nothing.
    m_boxes.texts.clear();
    m_boxes.answers.clear();
    auto next = NewStartUp();
    TStartUp* nextStart = next.get();
    next->SetMessageLoop([&] {
        EXPECT_TRUE(nextStart->MainForm()->IsFirmaOpen());
        nextStart->MainForm()->close();
    });
    ASSERT_EQ(next->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    next->Run();
    next->Shutdown();
    EXPECT_EQ(m_boxes.texts.count(reminder), 0) << m_boxes.texts.join(u'|').toStdString();
}

// Leaving the program while an agenda window holds an unsaved record: the
// window asks first; Storno keeps the program and the record, Ne drops the
// record and the program ends.
TEST_F(Backup, LeavingAsksTheWindowWithAnUnsavedRecordFirst)
{
    UseBuiltReferenceDatabase();
    ASSERT_FALSE(HasFatalFailure());
    const QString question = QStringLiteral(
        "Chcete uložit provedené změny?\n\nAno - uložit změny\n"
        "Ne - zrušit změny\nStorno - pokračovat v editaci");
    auto s = NewStartUp();
    TStartUp* startUp = s.get();
    bool keptOnStorno = false;
    bool closedOnNe = false;
    s->SetMessageLoop([&] {
        TfmMain* main = startUp->MainForm();
        NewCompany(main, QStringLiteral("Gama"));
        ASSERT_TRUE(main->IsFirmaOpen());
        Command("miLMeny");
        shell::TfmAbsDb* window = nullptr;
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
            if (auto* form = qobject_cast<shell::TfmAbsDb*>(sub->widget()))
                window = form;
        ASSERT_NE(window, nullptr) << m_boxes.texts.join(u'|').toStdString();
        dataset::TDataSet* ds = window->MainDataSet();
        ASSERT_NE(ds, nullptr);
        ds->Append();
        const auto closeMain = [&] {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                main->close();
                loop.quit();
            });
            loop.exec();
            Flush();
        };
        QPointer<TfmMain> guard(main);
        m_boxes.texts.clear();
        m_boxes.answers = {IDCANCEL};
        closeMain();
        EXPECT_TRUE(m_boxes.texts.contains(question)) << m_boxes.texts.join(u'|').toStdString();
        keptOnStorno = guard && guard->isVisible() && ds->State() == dataset::TDataSetState::dsInsert;
        m_boxes.texts.clear();
        m_boxes.answers = {IDNO, IDNO};  // drop the record; no backup now
        closeMain();
        closedOnNe = !guard || !guard->isVisible();
        if (guard && guard->isVisible())
            guard->close();
    });
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    s->Run();
    s->Shutdown();
    EXPECT_TRUE(keptOnStorno) << "Storno ended the program or dropped the record";
    EXPECT_TRUE(closedOnNe) << m_boxes.texts.join(u'|').toStdString();
}

}  // namespace
}  // namespace pelorn::shell
