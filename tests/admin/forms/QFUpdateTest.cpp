/*
 * Drives the form groups dialog and the update wizard through their own buttons, then checks the
 * tables in TGUpdateTables and the files written under a temporary folder. The wizard tests write
 * a source folder, search it and follow PageIndex: 0 is the search, 1 to 3 hold offers, 4 is the
 * recapitulation, 5 is reached when nothing can be offered and 6 is the end. Message boxes are
 * recorded and answered by the fixture. Closing the wizard takes effect only after pending events
 * have been processed.
 */
#include "admin/forms/QFUpdate.h"
#include "admin/forms/QFUpdateGroups.h"

#include "admin/update/UpdateTestSupport.h"
#include "data/QGUpdateTables.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/archive/ZipArchive.h"
#include "platform/dataset/TField.h"
#include "framework/FrameworkTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

using test::FormRow;
using test::Lines;
using test::ReadFile;
using test::WriteFile;

// Adds one row and leaves the cursor on it, so a caller that needs the first row has to move back
// itself.
void AddGroup(data::TGUpdateTables& t, const QString& group, bool select)
{
    t.mtSelDefGr.Append();
    t.mtSelDefGr.FieldByName(QStringLiteral("Group"))->SetValue(group);
    t.mtSelDefGr.FieldByName(QStringLiteral("Select"))->SetValue(select);
    t.mtSelDefGr.Post();
}

class FormGroupsDialog : public ::testing::Test {
protected:
    shell::test::TTestIni ini;
    QTemporaryDir root;
    // Built from root, so root must stay declared above it: members are initialized in the order
    // of declaration.
    TUpdateFolders f = TUpdateFolders::UnderRoot(root.path(), root.path() + QStringLiteral("/prog"));
    data::TGUpdateTables t;
};

TEST_F(FormGroupsDialog, MarkButtonsAndCloseBoxStoreTheSelection)
{
    AddGroup(t, QStringLiteral("DPH"), true);
    AddGroup(t, QStringLiteral("MZDY"), true);
    // Puts the cursor on DPH. The same row is expected after the dialog, although its buttons
    // change all rows.
    t.mtSelDefGr.First();
    // "Zrušit vše", then the dialog is closed by its close box.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfmDefGr*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Skupiny formulářů"));
        dialog->btnFormZrus->click();
        // Keys that would delete, insert or edit rows do nothing.
        QTest::keyClick(dialog->grDefGr, Qt::Key_Delete);
        QTest::keyClick(dialog->grDefGr, Qt::Key_Insert);
        dialog->close();
    });
    // This call blocks until the dialog is closed. The timer above has to be queued beforehand,
    // since it fires inside the dialog's own event loop and closes it.
    ShowFormGroupsDialog(t, f);
    // Closing the dialog by its close box stores the selection too. Each row becomes a quoted name
    // and a quoted True or False, both followed by a comma, with CRLF at the end.
    EXPECT_EQ(ReadFile(f.GroupSelectionFile), QByteArray("\"DPH\",\"False\",\r\n\"MZDY\",\"False\",\r\n"));
    EXPECT_EQ(t.mtSelDefGr.FieldByName(QStringLiteral("Group"))->AsString(), QStringLiteral("DPH"));

    // This dialog is never shown; its button works directly on the table. Locate() then moves the
    // cursor to the second row, which proves that not only the current row was ticked.
    TfmDefGr dialog(t);
    dialog.btnFormOzn->click();
    EXPECT_TRUE(t.mtSelDefGr.Locate(QStringLiteral("Group"), QStringLiteral("MZDY")));
    EXPECT_TRUE(t.mtSelDefGr.FieldByName(QStringLiteral("Select"))->AsBoolean());
    EXPECT_TRUE(dialog.grDefGr->isEnabled());
}

// With no rows to mark, neither button may add one.
TEST_F(FormGroupsDialog, EmptySelectionDoesNothing)
{
    TfmDefGr dialog(t);
    dialog.btnFormOzn->click();
    dialog.btnFormZrus->click();
    EXPECT_EQ(t.mtSelDefGr.RecordCount(), 0);
}

// Opens the wizard over an empty source. Tests that need something to install call Offer() before
// Search(); without it the search ends on page 5.
class UpdateWizard : public ::testing::Test {
protected:
    shell::test::TFakeMain main;
    shell::test::TTestIni ini;
    QTemporaryDir root;
    QString base = root.path() + QStringLiteral("/source/");
    TUpdateFolders f =
        TUpdateFolders::UnderRoot(root.path() + QStringLiteral("/data"), root.path() + QStringLiteral("/prog"));
    data::TGUpdateTables t;
    test::RecordingBoxes boxes;
    // The fixture never deletes this pointer. Finishing or cancelling closes the wizard, so it
    // must not be used once ActiveUpdateWizard() returns null.
    TfmAktual* w = nullptr;

    void SetUp() override
    {
        QDir().mkpath(f.ProgramDir);
        // This file is what Search() enters as the path. Its content is empty; the offered forms
        // come from the 2008/Defs folder beside it.
        WriteFile(base + QStringLiteral("aktualizace_pelorn2008.txt"), "");
        w = shell::CreateForm<TfmAktual>(t, f);
        w->StartWizard();
        w->ShowAndActivate();
    }
    void TearDown() override
    {
        // A test may have closed the wizard already, so w is touched only while one is still
        // active.
        if (ActiveUpdateWizard())
            w->bibStornoClicked();
        shell::test::Flush();
    }
    // Writes a list with forms A and B, and for each of them a .fde and a .fdr file, all in the
    // source folder.
    void Offer()
    {
        WriteFile(base + QStringLiteral("2008/Defs/defs.fdl"),
                  Lines({FormRow(QStringLiteral("A")).Line(), FormRow(QStringLiteral("B")).Line()}));
        for (const char* id : {"A", "B"}) {
            WriteFile(base + QStringLiteral("2008/Defs/%1.fde").arg(QLatin1String(id)), "def");
            WriteFile(base + QStringLiteral("2008/Defs/%1.fdr").arg(QLatin1String(id)), "rep");
        }
    }
    void Search()
    {
        // The path box starts disabled, so the folder option is chosen before the path is entered.
        w->rbAdresar->setChecked(true);
        w->cbPath->setEditText(base + QStringLiteral("aktualizace_pelorn2008.txt"));
        w->edRokAkt->setText(QStringLiteral("2020"));
        w->bibDalsi->click();
    }
};

TEST_F(UpdateWizard, SearchOffersRunInstallsAndFinishCloses)
{
    EXPECT_EQ(w->bibDalsi->text(), QStringLiteral("&Další >>"));
    EXPECT_FALSE(w->bibZpet->isVisible());
    EXPECT_FALSE(w->cbPath->isEnabled());
    Offer();
    Search();
    ASSERT_EQ(w->PageIndex, 1);
    EXPECT_EQ(w->Notebook1->currentWidget()->objectName(), QStringLiteral("Formulare"));
    EXPECT_EQ(w->laFormSize->text(), QStringLiteral("28 kB"));
    // The sizes follow the ticks: 28 kB with both forms, 0 kB with none, and 28 kB again once they
    // are ticked.
    w->btnFormZrus->click();
    EXPECT_EQ(w->laFormSize->text(), QStringLiteral("0 kB"));
    w->btnFormOzn->click();
    EXPECT_EQ(w->laSumSize->text(), QStringLiteral("28 kB"));
    // Two clicks lead from page 1 to page 3, where the program update is switched off. The third
    // leads to page 4, so only the forms are installed.
    w->bibDalsi->click();
    w->bibDalsi->click();
    w->chkAktualPrgs->setChecked(false);
    EXPECT_EQ(w->laPrgSize->text(), QStringLiteral("0 kB"));
    w->bibDalsi->click();
    ASSERT_EQ(w->PageIndex, 4);
    EXPECT_EQ(w->bibDalsi->text(), QStringLiteral("&Aktualizovat"));
    EXPECT_TRUE(w->laSumSize->isVisible());
    w->bibDalsi->click();
    // A run that installs goes from page 4 straight to 6; page 5 belongs to searches without
    // offers.
    EXPECT_EQ(w->PageIndex, 6);
    EXPECT_TRUE(w->meInfo->toPlainText().endsWith(QStringLiteral("Aktualizace proběhla v pořádku.")));
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Aktualizace proběhla v pořádku."));
    EXPECT_EQ(ReadFile(f.LocalFormsDir + QStringLiteral("A.fde")), QByteArray("def"));
    EXPECT_EQ(w->bibDalsi->text(), QStringLiteral("&Dokončit"));
    w->bibDalsi->click();
    // The wizard is gone only after the pending events have run, so both checks below must follow
    // this call.
    shell::test::Flush();
    EXPECT_EQ(ActiveUpdateWizard(), nullptr);
    EXPECT_TRUE(main.Area->subWindowList().isEmpty());
}

TEST_F(UpdateWizard, NothingNewEndsOnRecapitulationAndFinishCloses)
{
    Search();
    ASSERT_EQ(w->PageIndex, 5);
    EXPECT_EQ(w->bibDalsi->text(), QStringLiteral("&Dokončit"));
    EXPECT_FALSE(w->bibZpet->isVisible());
    EXPECT_FALSE(w->laSumSize->isVisible());
    EXPECT_TRUE(w->meInfo->toPlainText().contains(QStringLiteral("Nejsou k dispozici žádné aktualizace.")));
    w->bibDalsi->click();
    EXPECT_EQ(w->PageIndex, 6);
    w->bibDalsi->click();
    shell::test::Flush();
    EXPECT_EQ(ActiveUpdateWizard(), nullptr);
}

TEST_F(UpdateWizard, BackFromOffersDiscardsThem)
{
    Offer();
    Search();
    ASSERT_EQ(w->PageIndex, 1);
    // Going back empties the table of offers and the total size, so a new search does not start
    // with the old rows.
    w->bibZpet->click();
    EXPECT_EQ(w->PageIndex, 0);
    EXPECT_TRUE(t.mtSelectDefs.IsEmpty());
    EXPECT_EQ(w->laSumSize->text(), QStringLiteral("0 kB"));
}

TEST_F(UpdateWizard, StornoAtRecapitulationAsksBeforeInterrupting)
{
    Offer();
    Search();
    for (int i = 0; i < 3; ++i)
        w->bibDalsi->click();
    ASSERT_EQ(w->PageIndex, 4);
    // Answering No leaves the wizard on page 4 with StopFlag unset. With Yes as the first answer
    // the flag is set and the wizard moves to page 6, where one more Storno closes it.
    boxes.answers = {IDNO};
    w->bibStorno->click();
    EXPECT_EQ(w->PageIndex, 4);
    EXPECT_FALSE(w->Context().StopFlag);
    EXPECT_EQ(ActiveUpdateWizard(), w);
    boxes.answers = {IDYES, IDOK};
    w->bibStorno->click();
    EXPECT_TRUE(w->Context().StopFlag);
    EXPECT_EQ(w->PageIndex, 6);
    EXPECT_TRUE(w->meInfo->toPlainText().contains(
        QStringLiteral("Aktualizace byla přerušena. Průvodce aktualizací ukončíte tlačítkem Storno.")));
    w->bibStorno->click();
    shell::test::Flush();
    EXPECT_EQ(ActiveUpdateWizard(), nullptr);
}

TEST_F(UpdateWizard, UnsafeArchiveIsReportedAndNothingOffered)
{
    const QString content = root.path() + QStringLiteral("/evil.txt");
    WriteFile(content, "x");
    const QString pack = root.path() + QStringLiteral("/evil.zip");
    // The entry name climbs two folders up, so unpacking it under that name would write outside
    // the target folder. The wizard must refuse the archive, name it in a message and end on page
    // 5.
    archive::WriteZip(pack, {{content, QStringLiteral("../../evil.txt")}});
    w->rbAdresar->setChecked(true);
    w->cbPath->setEditText(pack);
    w->bibDalsi->click();
    EXPECT_EQ(w->PageIndex, 5);
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts.last().startsWith(QStringLiteral("Archiv evil.zip obsahuje nepřípustnou cestu")));
    EXPECT_TRUE(w->bibDalsi->isEnabled());
}

}  // namespace
}  // namespace pelorn::admin
