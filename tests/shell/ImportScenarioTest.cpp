// The conversion of the 2007 edition as a tax adviser runs it on the real
// windows: "Soubor / Import", the old installation's folder with the lock
// files a copy from Windows keeps, two companies ticked, "Dokončit"; one
// company is converted and stays current, the other fails and is gone, and
// the protocol says so. The old installation is written by the test, its
// Paradox tables byte by byte. Also the first start after an installed
// update, which grants the administrator the rights of the added agendas.

#include "StartUpTestSupport.h"

#include "admin/update/QGUpdCatalog.h"
#include "admin/update/QGUpdStartup.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QboAccessRights.h"
#include "exchange/forms/QFImportPruv.h"
#include "exchange/forms/QFPrgsImport.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskUlozJako.h"
#include "framework/QFShowRTF.h"
#include "framework/QMainCommandRegistry.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/paradox/ParadoxTestFiles.h"
#include "reports/engine/QqrModel.h"
#include "reports/engine/QqrXml.h"
#include "shell/QMainFirma.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace pelorn::shell {
namespace {

using namespace test;
using namespace Qt::Literals::StringLiterals;

class ImportScenario : public StartUp {
protected:
    // The main window's command run as a click runs it.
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
    void Write(const QString& relative, const QByteArray& bytes)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << relative.toStdString();
        out.write(bytes);
    }
    // The old installation: its company table, two companies (the second
    // with a damaged table), the lock file of a copy from Windows and the
    // tax-office templates.
    void WriteOldInstallation()
    {
        using namespace paradox::test;
        TPxTestTable firmy;
        firmy.Fields = {{"Id", 0x04, 4},
                        {"Oznaceni", 0x01, 20},
                        {"Adresar", 0x01, 20},
                        {"Nazev", 0x01, 60},
                        {"TypOrganizace", 0x01, 1},
                        {"ICO", 0x01, 8},
                        {"DatumOtevUcetKnih", 0x02, 4}};
        firmy.Rows = {
            {PxInteger(5, 4), PxAlpha("Star\xE1", 20), PxAlpha("STARA1", 20), PxAlpha("Star\xE1 firma s.r.o.", 60),
             PxAlpha("P", 1), PxAlpha("12345678", 8), PxDate(QDate(2007, 1, 1))},
            {PxInteger(6, 4), PxAlpha("Druh\xE1", 20), PxAlpha("STARA2", 20), PxAlpha("Druh\xE1 firma", 60),
             PxAlpha("P", 1), PxAlpha("", 8), PxDate(QDate(2007, 1, 1))}};
        Write(u"stary/DATAPRG/GDATA/S/GFirmy.db"_s, firmy.Write());
        TPxTestTable druhy;
        druhy.Fields = {{"Druh", 0x01, 5}, {"Nazev", 0x01, 30}};
        druhy.Rows = {{PxAlpha("PR", 5), PxAlpha("Prodej", 30)}, {PxAlpha("ZPPN", 5), PxAlpha("Zaokrouhlen\xED", 30)}};
        const QByteArray table = druhy.Write();
        Write(u"stary/DATA/STARA1/LDATA/S/LDRUHY.DB"_s, table);
        Write(u"stary/DATA/STARA1/LDATA/S/PDOXUSRS.LCK"_s, QByteArray());
        Write(u"stary/DATA/STARA2/LDATA/S/LDRUHY.DB"_s, table.left(table.size() - 500));
        Write(u"stary/Sestavy/DanovaKancelar/Predlohy/K99VZP4.QR2"_s,
              reports::qr::WriteTemplateXml(reports::qr::TQrReport()));
    }
    // Watches the progress windows of the run: one that ended and waits for
    // its OK (a company that failed) is recorded with its last text and
    // pictured, then confirmed as the user confirms it.
    void WatchProgress(QStringList& endings)
    {
        m_progress = std::make_unique<QTimer>();
        m_progress->setInterval(20);
        QObject::connect(m_progress.get(), &QTimer::timeout, [&endings] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<exchange::forms::TfmPrgsImport*>(window);
                if (!progress || !progress->isVisible() || !progress->btOK->isEnabled())
                    continue;
                endings << progress->laTable->text();
                // No counter shows a count that was never reported.
                EXPECT_NE(progress->laRecNo->text(), u"99999/99999"_s);
                EXPECT_NE(progress->laTabNo->text(), u"99999/99999"_s);
                SaveScreenshot(progress, u"ImportScenario-2007-progress"_s);
                progress->btOK->click();
            }
        });
        m_progress->start();
    }
    std::unique_ptr<QTimer> m_progress;

    QStringList Rows(db::Database& database, const QString& table, const QString& druh)
    {
        db::SqlBuilder q;
        q.raw(u"select Druh, Nazev from "_s).ident(database.requireTable(table)).raw(u" where Druh = "_s).value(druh);
        db::Statement st = database.prepare(q);
        QStringList rows;
        while (st.next())
            rows << st.text(0).trimmed() + u'|' + st.text(1).trimmed();
        return rows;
    }
};

TEST_F(ImportScenario, OlderEditionCompaniesThroughTheWizardToTheProtocol)
{
    UseBuiltReferenceDatabase();
    ASSERT_FALSE(HasFatalFailure());
    WriteOldInstallation();
    ASSERT_FALSE(HasFatalFailure());
    auto s = NewStartUp();
    TStartUp* startUp = s.get();
    s->SetMessageLoop([&] {
        TfmMain* main = startUp->MainForm();
        m_boxes.texts.clear();
        QString protocol;
        int companies = -1;
        bool protocolShown = false;
        QStringList endings;
        WatchProgress(endings);
        pelorn::test::WhenModalShown<exchange::forms::TfmImportPruv>([&](exchange::forms::TfmImportPruv* wizard) {
            wizard->cbDirLRoot->setEditText(path(u"stary"_s) + u'/');
            wizard->chkTestVerze->setChecked(true);
            // The lock file: only Yes goes on.
            m_boxes.answers = {IDYES};
            wizard->bibDalsi->click();
            if (wizard->PageIndex != 1) {
                wizard->bibStorno->click();
                return;
            }
            companies = wizard->clbFirmy->count();
            for (int i = 0; i < wizard->clbFirmy->count(); ++i)
                wizard->clbFirmy->item(i)->setCheckState(Qt::Checked);
            wizard->fckNastaveniProgramu->setChecked(false);
            wizard->fckUdrzba->setChecked(false);
            SaveScreenshot(wizard, u"ImportScenario-2007-companies"_s);
            pelorn::test::WhenModalShown<TfmShowRTF>([&](TfmShowRTF* viewer) {
                protocolShown = true;
                protocol = viewer->RichEdit1->toPlainText();
                EXPECT_EQ(viewer->windowTitle(), u"Protokol o importu dat"_s);
                SaveScreenshot(viewer, u"ImportScenario-2007-protocol"_s);
                viewer->btZavrit->click();
            });
            wizard->bibDalsi->click();
        });
        Command("miSImportPelorn71xJUPU");
        const std::string shown = protocol.toStdString();
        EXPECT_EQ(companies, 2);
        // The first company's window closed by itself; the second's waited.
        EXPECT_EQ(endings, QStringList{u"Import skončil s chybou."_s});
        ASSERT_TRUE(protocolShown) << m_boxes.texts.join(u'|').toStdString();
        // The lock-file question was the only box; the old file stays.
        ASSERT_EQ(m_boxes.texts.size(), 1) << m_boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(m_boxes.texts.first().contains(u"PDOXUSRS.LCK"_s)) << m_boxes.texts.first().toStdString();
        EXPECT_TRUE(QFile::exists(path(u"stary/DATA/STARA1/LDATA/S/PDOXUSRS.LCK"_s)));

        // The first company whole, the second gone with its reason.
        const qsizetype first = protocol.indexOf(u"Firma STARA1 → STARA1"_s);
        const qsizetype second = protocol.indexOf(u"Firma STARA2 → STARA2"_s);
        ASSERT_GE(first, 0) << shown;
        ASSERT_GT(second, first) << shown;
        EXPECT_EQ(protocol.indexOf(u"Data byla převedena."_s, first), protocol.indexOf(u"Data byla převedena."_s))
            << shown;
        EXPECT_LT(protocol.indexOf(u"Data byla převedena."_s, first), second) << shown;
        EXPECT_GT(protocol.indexOf(u"LDRUHY.DB"_s, second), second) << shown;
        // The tables the old company lacks are skipped, one line each, and
        // are no errors of their copies.
        EXPECT_GT(protocol.indexOf(u"LMENY.DB nebyl nalezen, převod byl vynechán."_s, first), first) << shown;
        EXPECT_FALSE(protocol.left(second).contains(u"neexistuje"_s)) << shown;
        EXPECT_FALSE(protocol.left(second).contains(u"chyb: "_s)) << shown;
        EXPECT_GT(protocol.indexOf(u"Data nebyla převedena."_s, second), second) << shown;
        EXPECT_TRUE(protocol.contains(u"Sestavy daňové kanceláře"_s)) << shown;
        EXPECT_TRUE(QFile::exists(data::TaxOfficeTemplatesDir() + u"/K99VZP4.QR2"_s));

        data::TBoFirmy firmy;
        firmy.SetFilterAndLoad(true, true, false, PrgParam->IdStanice());
        firmy.LoadAllSorted();
        EXPECT_TRUE(firmy.GetOznaceniList().contains(u"STARA1"_s)) << firmy.GetOznaceniList().join(u'|').toStdString();
        EXPECT_FALSE(firmy.GetOznaceniList().contains(u"STARA2"_s));

        // The converted company is current, described from the old row and
        // filled from its tables, although the later one failed.
        ASSERT_TRUE(main->IsFirmaOpen());
        EXPECT_EQ(main->Firma()->Oznaceni(), u"STARA1"_s);
        EXPECT_EQ(main->Firma()->Nazev(), u"Stará firma s.r.o."_s);
        EXPECT_EQ(main->Firma()->Row().ICO, u"12345678"_s);
        db::Database* shared = main->FirmaSwitch().SharedDatabase();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(Rows(*shared, u"Ldruhy.DB"_s, u"PR"_s), QStringList{u"PR|Prodej"_s});

        // The same company once more: its designation is taken, the dialog
        // proposes a free one, and Storno leaves the company out.
        QString proposal;
        protocol.clear();
        m_boxes.texts.clear();
        pelorn::test::WhenModalShown<exchange::forms::TfmImportPruv>([&](exchange::forms::TfmImportPruv* wizard) {
            wizard->cbDirLRoot->setEditText(path(u"stary"_s) + u'/');
            wizard->chkTestVerze->setChecked(true);
            m_boxes.answers = {IDYES};
            wizard->bibDalsi->click();
            if (wizard->PageIndex != 1) {
                wizard->bibStorno->click();
                return;
            }
            wizard->clbFirmy->item(0)->setCheckState(Qt::Checked);
            wizard->fckNastaveniProgramu->setChecked(false);
            pelorn::test::WhenModalShown<TfmUlozJako>([&](TfmUlozJako* dialog) {
                proposal = dialog->edNazev->text();
                dialog->btStorno->click();
            });
            pelorn::test::WhenModalShown<TfmShowRTF>([&](TfmShowRTF* viewer) {
                protocol = viewer->RichEdit1->toPlainText();
                viewer->btZavrit->click();
            });
            wizard->bibDalsi->click();
        });
        Command("miSImportPelorn71xJUPU");
        EXPECT_EQ(proposal, u"STARA1 v2"_s);
        EXPECT_TRUE(protocol.contains(u"Firma STARA1\nChyba: Uživatel nezadal označení.\nData nebyla převedena."_s))
            << protocol.toStdString();
        firmy.SetFilterAndLoad(true, true, false, PrgParam->IdStanice());
        firmy.LoadAllSorted();
        EXPECT_EQ(firmy.GetOznaceniList().count(u"STARA1"_s), 1);
        EXPECT_FALSE(firmy.GetOznaceniList().contains(proposal));
        m_progress.reset();
        main->close();
    });
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    s->Run();
    s->Shutdown();
}

// The first start after an installed update grants the administrator the
// rights of the agendas it added and says so; the next start does not.
TEST_F(ImportScenario, TheFirstStartAfterAnUpdateGrantsTheAddedRights)
{
    UseBuiltReferenceDatabase();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(admin::MarkProgramUpdated(admin::TUpdateFolders::FromPrgParam(), {u"pelorn"_s}));
    bool granted = false;
    auto s = NewStartUp();
    TStartUp* startUp = s.get();
    s->SetMessageLoop([&] {
        data::TBoUser administrator(data::DbUser);
        administrator.SetID(1);
        administrator.Load();
        granted = administrator.HasRightIn(data::FirmaAll, data::EntityUzavreniMezd, data::RightFull) &&
                  administrator.SignatureValid();
        startUp->MainForm()->close();
    });
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    const QString message = u"Byla provedena aktualizace programu na verzi %1."_s.arg(PrgParam->VersionText3());
    EXPECT_EQ(m_boxes.texts.count(message), 1) << m_boxes.texts.join(u'|').toStdString();
    s->Run();
    s->Shutdown();
    EXPECT_TRUE(granted);

    m_boxes.texts.clear();
    auto next = NewStartUp();
    ASSERT_EQ(next->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    EXPECT_FALSE(m_boxes.texts.join(u'|').contains(u"Byla provedena aktualizace"_s))
        << m_boxes.texts.join(u'|').toStdString();
    next->Run();
    next->Shutdown();
}

}  // namespace
}  // namespace pelorn::shell
