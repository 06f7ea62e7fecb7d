/*
 * Steps through the backup and restore wizards and the restore mode dialog against a program
 * database with a logged-on administrator. The main test makes a company, backs it up to an
 * archive, restores it from there and then offers an archive from another major version. Each
 * wizard lists rows to tick, and its Next button is enabled only when a selection exists. Message
 * texts collect in m_boxes, so they are cleared before each action whose messages are counted or
 * read by position.
 */
#include "admin/forms/QFASKObnova.h"
#include "admin/forms/QFZalArchivace.h"
#include "admin/forms/QFZalObnova.h"

#include "admin/data/QGZaloha.h"
#include "data/DataTestSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "foundation/forms/FormsTestSupport.h"
#include "platform/archive/ZipArchive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

using data::test::Engine;

class BackupWizards : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        ProgramDataTest::SetUp();
        // Neither a skip nor a fatal failure in the base SetUp() stops this function by itself,
        // and the steps below need the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::PrgParam->SetIdStanice(QStringLiteral("{STANICE-W}"));
        data::TBoUser admin(data::DbUser);
        admin.SetupAdministrator();
        // The administrator has to be stored before the logon on the next line.
        ASSERT_EQ(admin.Save(), 1) << admin.LastError().toStdString();
        ASSERT_TRUE(data::LogOnUser(data::kLogonOrdinary, QString()));
        SetZalohyHost({});
    }

    // Saves the company record first, since its folders are then taken from the saved object to
    // create the tables. EXPECT is used instead of ASSERT because googletest's ASSERT macros work
    // only in functions returning void.
    int MakeCompany(const QString& oznaceni, const QString& folder)
    {
        data::TBoFirmy firmy;
        auto firma = firmy.NewFirmaObjectBasic(oznaceni, folder, false);
        const int id = firma->Save();
        EXPECT_GT(id, 0) << firma->LastError().toStdString();
        EXPECT_TRUE(data::DbFirma().MakeFirmaTables(firma->LocalDataDir(), firma->DataDir()));
        return id;
    }

    static QList<bool> Ticks(const TfmAbsZalohy& w)
    {
        QList<bool> ticks;
        for (int i = 0; i < w.RowCount(); ++i)
            ticks.append(w.IsTicked(i));
        return ticks;
    }
};

TEST_P(BackupWizards, BackupAndRestoreAreSteppedThrough)
{
    const int id = MakeCompany(QStringLiteral("Alfa/Beta"), QStringLiteral("ALFA"));

    // --- backup ---
    shell::TFormPtr<TfmZalArchivace> backup(shell::CreateForm<TfmZalArchivace>());
    // A fixed date makes the proposed archive name predictable: 7 March gives the prefix "0307".
    backup->Today = QDate(2008, 3, 7);
    EXPECT_EQ(backup->windowTitle(), QStringLiteral("Zálohování"));
    // One company plus five groups. The company is row 0, and group i of kBackupGroupOrder is row
    // i + 1.
    ASSERT_EQ(backup->RowCount(), 6);
    EXPECT_TRUE(backup->Row(0)->HasId(id));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(backup->Row(i + 1)->HasCode(kBackupGroupOrder[size_t(i)]));
    EXPECT_EQ(Ticks(*backup), QList<bool>(6, true)) << "nothing was backed up yet";
    EXPECT_EQ(backup->cklbZaloha->topLevelItem(0)->text(2), QStringLiteral("nezálohováno"));
    EXPECT_TRUE(backup->fckVsechnyFirmy->isChecked());
    EXPECT_EQ(backup->btOznacitVse->text(), QStringLiteral("Zrušit v&še"));

    // While everything is ticked the button offers to untick, so this click clears all six rows.
    backup->btOznacitVse->click();
    EXPECT_EQ(Ticks(*backup), QList<bool>(6, false));
    EXPECT_FALSE(backup->bibDalsi->isEnabled()) << "nothing ticked";
    backup->cklbZaloha->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // The slash of "Alfa/Beta" cannot be part of a file name and appears as "%1". Here that is
    // literal text and not a placeholder for arg().
    EXPECT_EQ(QFileInfo(backup->cbZipName->currentText()).fileName(), QStringLiteral("0307Alfa%1Beta.zip"));
    EXPECT_TRUE(backup->meZipComment->toPlainText().endsWith(QStringLiteral("\n- Alfa/Beta")));

    // Group 40 without all companies asks for the recommended choice; Yes ticks them.
    backup->cklbZaloha->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    m_boxes.texts.clear();
    // Row 5 is the last group in kBackupGroupOrder. Ticking it while row 0 is clear triggers the
    // question.
    backup->cklbZaloha->topLevelItem(5)->setCheckState(0, Qt::Checked);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts[0].startsWith(QStringLiteral("Doporučujeme zálohovat společně všechny firmy")));
    EXPECT_TRUE(backup->IsTicked(0));
    // Row 0 stays ticked from the answer above. With row 5 cleared again, the archive holds only
    // the company, which is why the restore window later lists a single row.
    backup->cklbZaloha->topLevelItem(5)->setCheckState(0, Qt::Unchecked);

    const QString zip = path(QStringLiteral("zalohy/alfa.zip"));
    backup->cbZipName->setEditText(zip);
    ASSERT_TRUE(backup->bibDalsi->isEnabled());
    m_boxes.texts.clear();
    backup->bibDalsi->click();
    EXPECT_EQ(m_boxes.texts, QStringList{QStringLiteral("Záloha byla vytvořena.")});
    EXPECT_TRUE(backup->IsClosed());
    EXPECT_TRUE(archive::ZipEntryNames(zip).contains(QStringLiteral("DATA/ALFA/Pelorn-S.db")));
    // The company is loaded anew from the database, so this checks the stored time and not a value
    // kept by the wizard.
    EXPECT_TRUE(data::TBoFirmy().LoadFirma(id)->KdyZaloha().isValid()) << "the backup time is stored";
    // The backup window is destroyed before the restore window is created.
    backup.reset();

    // --- restore over the company ---
    shell::TFormPtr<TfmZalObnova> restore(shell::CreateForm<TfmZalObnova>());
    EXPECT_EQ(restore->windowTitle(), QStringLiteral("Obnova"));
    EXPECT_EQ(restore->cbZipName->currentText(), zip) << "the newest archive of the history";
    restore->show();  // activation reads the archive
    ASSERT_EQ(restore->RowCount(), 1);
    EXPECT_EQ(restore->Row(0)->Caption, QStringLiteral("Alfa/Beta"));
    // Unlike the backup window on its first use, the restore window starts with nothing ticked, so
    // overwriting data takes a deliberate choice.
    EXPECT_FALSE(restore->bibDalsi->isEnabled());
    restore->cklbZaloha->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(restore->bibDalsi->isEnabled());
    m_boxes.texts.clear();
    restore->bibDalsi->click();
    // Guards the access to the first and last message below, which would be invalid on an empty
    // list.
    ASSERT_FALSE(m_boxes.texts.isEmpty());
    EXPECT_TRUE(m_boxes.texts[0].startsWith(QStringLiteral("Data firmy Alfa/Beta budou přepsána daty ze zálohy.")))
        << m_boxes.texts[0].toStdString();
    EXPECT_EQ(m_boxes.texts.last(), QStringLiteral("Obnova dat ze zálohy byla dokončena."));
    EXPECT_EQ(restore->ModalResult(), IDOK);
    ASSERT_EQ(restore->lbPrubeh->count(), 1);
    EXPECT_EQ(restore->lbPrubeh->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(data::TBoFirmy().LoadFirma(id)->Exists());
    restore.reset();

    // --- an archive of another major version is refused ---
    const QString content = path(QStringLiteral("cizi/obsah.ini"));
    QDir().mkpath(path(QStringLiteral("cizi")));
    {
        // The inner block closes the file at its end, so the content is on disk before WriteZip()
        // reads it.
        QFile f(content);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Verze]\nMajor=99\n[Program]\n0=60\n");
    }
    const QString foreign = path(QStringLiteral("zalohy/cizi.zip"));
    archive::WriteZip(foreign, {{content, QStringLiteral("obsah.ini")}});
    shell::TFormPtr<TfmZalObnova> refused(shell::CreateForm<TfmZalObnova>());
    m_boxes.texts.clear();
    // Entering a name reads the archive at once, without the window being shown. The version is
    // refused with one message, and no rows are listed.
    refused->cbZipName->setEditText(foreign);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(
        m_boxes.texts[0].startsWith(QStringLiteral("Obnovu dat nelze provést.\n\nZáloha byla vytvořena v "
                                                   "programu verze 99\n")));
    EXPECT_EQ(refused->RowCount(), 0);
    EXPECT_FALSE(refused->bibDalsi->isEnabled());
}

// What the backup window shows: the note's prompt as typed in the source,
// the comment about the login name (no other system's user), and the dates
// of the last use and backup in the Czech short form.
TEST_P(BackupWizards, BackupWindowShowsCzechTextsAndDates)
{
    const int id = MakeCompany(QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    {
        data::TBoFirmy firmy;
        auto firma = firmy.LoadFirma(id);
        // Day, month and hour have one digit here, so the expected "7.3.2008 9:05" shows that they
        // get no leading zero, while the minute keeps two digits.
        firma->SetKdyZaloha(QDateTime(QDate(2008, 3, 7), QTime(9, 5)));
        // Saving a loaded company returns its existing ID, which shows that the record was updated
        // and no second one added.
        ASSERT_EQ(firma->Save(), id);
    }
    shell::TFormPtr<TfmZalArchivace> backup(shell::CreateForm<TfmZalArchivace>());
    backup->show();
    EXPECT_EQ(backup->meUserComment->toPlainText(), QStringLiteral("<zde můžete napsat vlastní poznámku>"));
    EXPECT_EQ(backup->cklbZaloha->topLevelItem(0)->text(2), QStringLiteral("7.3.2008 9:05"));
    const QString comment = backup->meZipComment->toPlainText();
    EXPECT_FALSE(comment.contains(QStringLiteral("s přihlášeným uživatelem"))) << comment.toStdString();
    EXPECT_TRUE(comment.contains(QStringLiteral(" pod přihlašovacím jménem "))) << comment.toStdString();
    // The comment carries the time of the test run, so only its shape can be checked: one or two
    // digits for day, month and hour, two for minutes and seconds.
    const QRegularExpression czechDate(
        QStringLiteral("Vytvořena \\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{1,2}:\\d{2}:\\d{2},"));
    EXPECT_TRUE(czechDate.match(comment).hasMatch()) << comment.toStdString();
}

TEST_P(BackupWizards, RestoreModeDialogAnswersTheChosenWay)
{
    shell::TFormPtr<TfmAskObnova> dialog(shell::CreateForm<TfmAskObnova>());
    dialog->Prepare(QStringLiteral("Alfa"), true);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Obnovit Alfa"));
    EXPECT_EQ(dialog->laSubjektExistuje1->text(), QStringLiteral("Firma Alfa již existuje,"));
    EXPECT_EQ(dialog->laSubjektExistuje2->text(), QStringLiteral("ale data firmy jsou sdílená."));
    // Checks the number that stands for each choice: 1 for the preset state, 2 for a new subject
    // kept as local, 4 when the dialog is left by Storno, and 1 for rbJakoSdilena confirmed with
    // OK.
    EXPECT_EQ(dialog->Mode(), 1);
    dialog->rbZalozitNovySubjekt->click();
    dialog->rbJakoLokalni->click();
    EXPECT_EQ(dialog->Mode(), 2);
    EXPECT_TRUE(dialog->btOK->isEnabled());
    // AskRestoreMode() waits until its dialog closes, so the reaction has to be registered before
    // the call.
    test::WhenModalShown<TfmAskObnova>([](TfmAskObnova* d) { d->btStorno->click(); });
    EXPECT_EQ(AskRestoreMode(QStringLiteral("Beta"), false), 4);
    test::WhenModalShown<TfmAskObnova>([](TfmAskObnova* d) {
        d->rbJakoSdilena->click();
        d->btOK->click();
    });
    EXPECT_EQ(AskRestoreMode(QStringLiteral("Beta"), false), 1);
}

// Also covers the BackupWizards test that follows: googletest matches tests and instantiations by
// suite name, not by their order in the source.
INSTANTIATE_TEST_SUITE_P(Sqlite, BackupWizards, ::testing::Values(Engine::Sqlite), data::test::engineName);

}  // namespace
}  // namespace pelorn::admin

namespace pelorn::admin {
namespace {

// The openers check the run rights themselves, whoever calls them.
TEST_P(BackupWizards, OpenersRefuseAUserWithoutTheRunRight)
{
    // A new user object that was never loaded replaces the administrator from SetUp(). The next
    // line confirms that it lacks the right, so the refusals below have the intended cause.
    data::ReplaceCurrentUser(std::make_unique<data::TBoUser>(data::DbUser));
    ASSERT_FALSE(data::CurrentUser->HasRight(7050, 101));
    m_boxes.texts.clear();
    OpenBackupWizard(false);
    OpenRestoreWizard();
    EXPECT_EQ(m_boxes.texts, (QStringList{QStringLiteral("Nemáte přístupové oprávnění pro Zálohování dat."),
                                          QStringLiteral("Nemáte přístupové oprávnění pro Obnova dat.")}));
    // After both refusals no wizard may be left open as a modal window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace pelorn::admin
