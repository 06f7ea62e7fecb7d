/*
 * Exercises the view manager dialog against real files in a temporary program folder. Views are
 * text files in a system folder and a user folder, and the manager lists, applies, copies, creates
 * and deletes them for the data window it is attached to. Tests write their files before
 * LoadForForm or ShowViewAdm, because those calls fill the list. Nothing waits for a person: names
 * come from the answers queue, message boxes go to a recorder that replies with its Answer value,
 * and the view editor is replaced by the EditView callback. The closing test works without the
 * fixture and switches between real agenda windows.
 */
#include "framework/QFViewAdm.h"

#include "data/QDbFirma.h"
#include "foundation/forms/DataControlsSupport.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/AgendaTestSupport.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsSpravce.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// A data window "fmFirmy" with one grid over the company table, a program
// folder of its own, and the manager over that window. Every field but
// Poznamka is described as shown.
class ViewAdmTest : public ::testing::Test {
protected:
    // The program folder is redirected before the view folders are created, so that tests work in
    // the temporary directory. The window gets its name and the grid its object name here because
    // both return in the view files, as the fmFirmy file prefix and the [*grFirmy_FIRMY] section.
    void SetUp() override
    {
        EnsureApp();
        m_previousDir = data::ProgramDir();
        data::SetProgramDir(m_dir.path());
        // SetViewFieldGate hands back the gate it replaces. It is kept so that TearDown can
        // restore it for tests that run later in the same process.
        m_previousGate = SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField& f, bool& readOnly) {
            readOnly = false;
            return f.FieldName() != QLatin1String("Poznamka");
        });
        QDir().mkpath(data::SystemViewsDir());
        QDir().mkpath(data::UserViewsDir());
        window = new TTestForm(QStringLiteral("fmFirmy"));
        window->SetBaseCaption(QStringLiteral("Firmy"));
        window->setWindowTitle(QStringLiteral("Firmy"));
        grid = new TFDBGrid(window);
        grid->setObjectName(QStringLiteral("grFirmy"));
        grid->SetDataSource(&data.Source());
        adm = new TfmViewAdm;
        // Stands in for the name prompt. The call is recorded before the queue is looked at, so a
        // cancelled prompt counts in asked as well. An entry joins caption, prompt and proposed
        // text, for example "Pohledy|Zadejte název pohledu|Základní (kopie)". An empty queue means
        // the user cancelled.
        adm->AskName = [this](const QString& caption, const QString& prompt, QString& text) {
            asked << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + text;
            if (answers.isEmpty())
                return false;
            text = answers.takeFirst();
            return true;
        };
    }
    // The manager goes before the window it is attached to. The grid is a child of the window and
    // is deleted with it. A test that deletes the window or the manager itself must set the
    // pointer to nullptr, which makes the delete here harmless.
    void TearDown() override
    {
        delete adm;
        delete window;
        SetViewFieldGate(std::move(m_previousGate));
        data::SetProgramDir(m_previousDir);
    }

    // Writes a view that enables the given columns in the given order. The file name carries the
    // window name, a five-digit number and the title: fmFirmy_00000_Adresy.txt is listed for
    // fmFirmy as "Adresy". A failed ASSERT leaves only this helper, and the test goes on with the
    // failure recorded.
    void WriteView(const QString& folder, const QString& name, const QStringList& columns)
    {
        QStringList lines{QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[COLUMNS]")};
        for (const QString& c : columns)
            lines << c + QStringLiteral(".ENABLE=1");
        QString error;
        ASSERT_TRUE(SaveLinesToFile(QDir(folder).filePath(name), lines, error));
    }
    // Titles in row order, so comparing the result checks the sorting of the list as well as its
    // content.
    QStringList Titles() const
    {
        QStringList out;
        for (int i = 0; i < adm->lbSeznam->count(); ++i)
            out << adm->lbSeznam->item(i)->text();
        return out;
    }
    // Walks the header by visual position and maps each one to its logical column. The result is
    // therefore the order seen on screen, with hidden columns left out, and not the order in which
    // the grid holds its columns.
    QStringList VisibleFields() const
    {
        QStringList out;
        QHeaderView* h = grid->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int l = h->logicalIndex(v);
            if (!h->isSectionHidden(l))
                out << grid->ColumnField(l)->FieldName();
        }
        return out;
    }
    QStringList UserFiles() const { return QDir(data::UserViewsDir()).entryList(QDir::Files, QDir::Name); }
    // An unknown title gives index -1, which clears the selection instead of failing. A misspelt
    // title therefore shows up only in the checks that follow.
    void Select(const QString& title) { adm->lbSeznam->setCurrentRow(Titles().indexOf(title)); }

    // Removes the folder and the files in it when the fixture is destroyed. Being the first
    // member, it goes last, after the other members.
    QTemporaryDir m_dir;
    QString m_previousDir;
    TViewFieldGate m_previousGate;
    pelorn::test::TFirmyData data{3};
    pelorn::test::TRecordingBoxes boxes;
    TTestForm* window = nullptr;
    TFDBGrid* grid = nullptr;
    TfmViewAdm* adm = nullptr;
    QStringList answers;
    QStringList asked;
};

// The disabled buttons act on a selected view, and an empty list has none. New needs only an
// attached window, so it stays available.
TEST_F(ViewAdmTest, WithoutViewsOnlyNewIsEnabled)
{
    adm->LoadForForm(window);
    EXPECT_EQ(adm->lbSeznam->count(), 0);
    EXPECT_FALSE(adm->lbSeznam->isEnabled());
    EXPECT_TRUE(adm->btNovy->isEnabled());
    for (QPushButton* b : {adm->btZkopirovat, adm->btSmazat, adm->btVlastnosti, adm->btPouzit})
        EXPECT_FALSE(b->isEnabled());
}

// Alphabetically "Adresy" would precede "Základní", so the expected order shows that the folder
// counts before the title. The third file belongs to fmJine and must not appear, because the
// prefix of the file name decides which window a view is for. Copying and applying remain possible
// for a system view.
TEST_F(ViewAdmTest, SystemViewsComeFirstInNavyAndCannotBeDeletedOrEdited)
{
    WriteView(data::SystemViewsDir(), QStringLiteral("fmFirmy_00000_Základní.txt"), {QStringLiteral("Nazev")});
    WriteView(data::UserViewsDir(), QStringLiteral("fmFirmy_00000_Adresy.txt"), {QStringLiteral("Mesto")});
    WriteView(data::UserViewsDir(), QStringLiteral("fmJine_00000_Cizí.txt"), {QStringLiteral("Mesto")});
    adm->LoadForForm(window);
    EXPECT_EQ(Titles(), QStringList({QStringLiteral("Základní"), QStringLiteral("Adresy")}));
    EXPECT_EQ(adm->lbSeznam->item(0)->foreground().color(), QColor(0, 0, 128));
    Select(QStringLiteral("Základní"));
    EXPECT_TRUE(adm->btZkopirovat->isEnabled());
    EXPECT_TRUE(adm->btPouzit->isEnabled());
    EXPECT_FALSE(adm->btSmazat->isEnabled());
    EXPECT_FALSE(adm->btVlastnosti->isEnabled());
    Select(QStringLiteral("Adresy"));
    EXPECT_TRUE(adm->btSmazat->isEnabled());
    EXPECT_TRUE(adm->btVlastnosti->isEnabled());
}

// Follows one view through its life: saved from the current arrangement, applied in turn with a
// system view, then deleted. The steps build on each other, so their order matters.
TEST_F(ViewAdmTest, ViewSavedSwitchedAndDeleted)
{
    WriteView(data::SystemViewsDir(), QStringLiteral("fmFirmy_00000_Základní.txt"), {QStringLiteral("Nazev")});
    adm->LoadForForm(window);
    // The window's own arrangement is saved as a new view.
    ApplyViewLines(window, {QStringLiteral("[*grFirmy_FIRMY]"), QStringLiteral("[COLUMNS]"),
                            QStringLiteral("Mesto.ENABLE=1"), QStringLiteral("Castka.ENABLE=1")});
    // The answer has to be queued first, since NewView asks for the name before it returns.
    answers << QStringLiteral("Města a částky");
    adm->NewView();
    // For a new view the prompt text itself is the proposed name, hence the same words twice.
    EXPECT_EQ(asked.value(0), QStringLiteral("Pohledy|Zadejte název pohledu|Zadejte název pohledu"));
    EXPECT_EQ(UserFiles(), QStringList({QStringLiteral("fmFirmy_00000_Města a částky.txt")}));
    EXPECT_EQ(Titles(), QStringList({QStringLiteral("Základní"), QStringLiteral("Města a částky")}));

    // Switching: the system view, then the saved one.
    Select(QStringLiteral("Základní"));
    // Applying a view also writes its title behind the base caption, "Firmy" becoming "Firmy -
    // Základní". The second switch shows that the earlier title is replaced and not appended to.
    adm->UseView();
    EXPECT_EQ(VisibleFields(), QStringList({QStringLiteral("Nazev")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Firmy - Základní"));
    Select(QStringLiteral("Města a částky"));
    adm->UseView();
    EXPECT_EQ(VisibleFields(), QStringList({QStringLiteral("Mesto"), QStringLiteral("Castka")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Firmy - Města a částky"));

    // Deleting asks with No as the default; No keeps the file, Yes deletes it.
    boxes.Answer = IDNO;
    // Works on the view selected for the last UseView. With IDNO the question is shown and the
    // file count stays at 1.
    adm->DeleteView();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Chcete opravdu smazat pohled Města a částky?"));
    EXPECT_EQ(UserFiles().size(), 1);
    boxes.Answer = IDYES;
    // Selected again so that the second attempt does not depend on which row the refused deletion
    // left current.
    Select(QStringLiteral("Města a částky"));
    adm->DeleteView();
    EXPECT_TRUE(UserFiles().isEmpty());
    EXPECT_EQ(Titles(), QStringList({QStringLiteral("Základní")}));
}

// While a record is being edited, neither applying a view nor changing its properties is allowed.
// Each attempt gives its own message, so the two recorded texts in this order show that both
// commands stopped.
TEST_F(ViewAdmTest, ViewIsNotAppliedWhileTheTableIsEdited)
{
    WriteView(data::UserViewsDir(), QStringLiteral("fmFirmy_00000_Adresy.txt"), {QStringLiteral("Mesto")});
    adm->LoadForForm(window);
    const QStringList before = VisibleFields();
    // Puts the table into edit state, which is what the two commands refuse. Cancel below returns
    // it to browsing before the window is torn down.
    data.Table().Edit();
    adm->UseView();
    adm->EditViewProperties();
    data.Table().Cancel();
    EXPECT_EQ(VisibleFields(), before);
    EXPECT_EQ(
        boxes.Texts,
        QStringList({QStringLiteral("Pohled můžete použít pokud jsou všechna data uložena. Nejprve uložte záznamy."),
                     QStringLiteral("Úpravu pohledů lze provést, pokud jsou všechna data uložena. Nejprve uložte "
                                    "záznamy a pak upravte formulář.")}));
}

// A name becomes part of a file name, so path separators, a drive prefix and ".." must be refused
// both when creating and when copying a view.
TEST_F(ViewAdmTest, HostileNamesAreRefusedAndNothingIsWrittenOutside)
{
    WriteView(data::UserViewsDir(), QStringLiteral("fmFirmy_00000_Adresy.txt"), {QStringLiteral("Mesto")});
    adm->LoadForForm(window);
    boxes.Answer = IDNO;
    // Four refused names give four messages but five prompts: after the fourth refusal the queue
    // is empty, the prompt reports a cancel and the loop ends. Without that cancel NewView would
    // go on asking.
    answers << QStringLiteral("../../ven") << QStringLiteral("a/b") << QStringLiteral("..") << QStringLiteral("c:\\x");
    adm->NewView();  // each refused name asks again; the fifth ask is cancelled
    EXPECT_EQ(asked.size(), 5);
    ASSERT_EQ(boxes.Texts.size(), 4);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Název „../../ven“ nelze použít: nesmí obsahovat znaky * / \\ ? : < > | "
                                             "\" ani \"..\" a nesmí začínat tečkou."));
    // CopyView follows the same rule. The one queued name is refused and the next prompt is
    // cancelled, so no second file appears in the user folder.
    answers << QStringLiteral("../kopie");
    Select(QStringLiteral("Adresy"));
    adm->CopyView();
    EXPECT_EQ(UserFiles(), QStringList({QStringLiteral("fmFirmy_00000_Adresy.txt")}));
    // A name with ".." in it would place the file in a folder above the user views. Both listings
    // look only at files directly in the folder, so the subfolders made in SetUp do not disturb
    // them.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(data::ViewsDir()).entryList(QDir::Files), QStringList());
}

// An empty name leads to a question instead of a refusal. The answer Yes brings the prompt back,
// and the second queued name is the one saved, still with number 00000 because the first round
// wrote nothing.
TEST_F(ViewAdmTest, EmptyNameOffersToTypeAgain)
{
    adm->LoadForForm(window);
    boxes.Answer = IDYES;
    answers << QString() << QStringLiteral("Druhý pokus");
    adm->NewView();
    EXPECT_EQ(boxes.Texts,
              QStringList({QStringLiteral("Nebyl zadán název pohledu, chcete ho zadat znovu a pohled uložit?")}));
    EXPECT_EQ(UserFiles(), QStringList({QStringLiteral("fmFirmy_00000_Druhý pokus.txt")}));
}

// Two copies under the same title must both survive. The title stays the same and the number in
// the file name rises from 00000 to 00001.
TEST_F(ViewAdmTest, CopiesAreNumberedAndNeverOverwrite)
{
    WriteView(data::SystemViewsDir(), QStringLiteral("fmFirmy_00000_Základní.txt"), {QStringLiteral("Nazev")});
    adm->LoadForForm(window);
    Select(QStringLiteral("Základní"));
    answers << QStringLiteral("Základní (kopie)");
    adm->CopyView();
    EXPECT_EQ(asked.value(0), QStringLiteral("Pohledy|Zadejte název pohledu|Základní (kopie)"));
    // Selects the original again, so that the second copy is also made from the system view,
    // whichever row the first copy left current.
    Select(QStringLiteral("Základní"));
    answers << QStringLiteral("Základní (kopie)");
    adm->CopyView();
    EXPECT_EQ(UserFiles(), QStringList({QStringLiteral("fmFirmy_00000_Základní (kopie).txt"),
                                        QStringLiteral("fmFirmy_00001_Základní (kopie).txt")}));
    QFile copy(QDir(data::UserViewsDir()).filePath(QStringLiteral("fmFirmy_00001_Základní (kopie).txt")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Read as raw bytes, without the Text flag, so that the CRLF line ends are part of the
    // comparison. The copy has the same lines that WriteView put into the original.
    EXPECT_EQ(copy.readAll(), QByteArray("[*grFirmy_FIRMY]\r\n[COLUMNS]\r\nNazev.ENABLE=1\r\n"));
}

// The manager reads the view file, passes its lines to EditView and, when that returns true,
// writes the changed lines back to the same file.
TEST_F(ViewAdmTest, PropertiesWriteTheEditedTextBack)
{
    WriteView(data::UserViewsDir(), QStringLiteral("fmFirmy_00000_Adresy.txt"), {QStringLiteral("Mesto")});
    adm->LoadForForm(window);
    QList<TFDBGrid*> seen;
    // Plays the editor: it changes the lines in place and accepts. It also checks what the manager
    // hands over, namely the grids of the data window and that window as the owner.
    adm->EditView = [&](QStringList& lines, const QList<TFDBGrid*>& grids, QWidget* owner) {
        seen = grids;
        EXPECT_EQ(owner, window);
        lines << QStringLiteral("Castka.ENABLE=1");
        return true;
    };
    adm->EditViewProperties();
    EXPECT_EQ(seen, QList<TFDBGrid*>({grid}));
    QStringList lines;
    QString error;
    // The file is read again from disk, because the lines changed in the callback alone would not
    // prove that anything was written.
    ASSERT_TRUE(
        ReadViewFile(QDir(data::UserViewsDir()).filePath(QStringLiteral("fmFirmy_00000_Adresy.txt")), lines, error));
    EXPECT_EQ(lines.last(), QStringLiteral("Castka.ENABLE=1"));
    // The window's arrangement is not changed by the properties.
    EXPECT_EQ(VisibleFields().size(), grid->ColumnCount());
}

// The manager can outlive its data window. It must then drop the pointer, empty the list and
// disable even New, since there is no arrangement left to save.
TEST_F(ViewAdmTest, ClosingTheDataWindowDetachesTheManager)
{
    WriteView(data::UserViewsDir(), QStringLiteral("fmFirmy_00000_Adresy.txt"), {QStringLiteral("Mesto")});
    adm->LoadForForm(window);
    EXPECT_EQ(adm->lbSeznam->count(), 1);
    delete window;
    // Keeps TearDown from deleting the window a second time.
    window = nullptr;
    EXPECT_EQ(adm->windowTitle(), QStringLiteral("Pohledy"));
    EXPECT_EQ(adm->lbSeznam->count(), 0);
    EXPECT_FALSE(adm->btNovy->isEnabled());
    EXPECT_EQ(adm->AttachedForm(), nullptr);
}

// There is one manager for the program, reached through fmViewAdm. ShowViewAdm creates it on the
// first call and afterwards only attaches it to the window given.
TEST_F(ViewAdmTest, OneManagerServesTheLastActivatedWindow)
{
    TFakeMain main;
    TLoggedOnUser user;
    WriteView(data::UserViewsDir(), QStringLiteral("fmFirmy_00000_Adresy.txt"), {QStringLiteral("Mesto")});
    delete adm;  // the manager is made on first use here
    adm = nullptr;
    // Deleting the manager has to clear the global pointer. Otherwise ShowViewAdm would take the
    // deleted one for an existing manager.
    ASSERT_EQ(fmViewAdm, nullptr);
    TfmViewAdm* shown = ShowViewAdm(window);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(fmViewAdm, shown);
    EXPECT_EQ(shown->lbSeznam->count(), 1);
    TTestForm other(QStringLiteral("fmJine"));
    EXPECT_EQ(ShowViewAdm(&other), shown);
    // The only view file written here carries the fmFirmy prefix, so the list for fmJine is empty.
    EXPECT_EQ(shown->lbSeznam->count(), 0);
    EXPECT_EQ(shown->AttachedForm(), &other);
    // The manager is freed while the second window, a local of this test, still exists.
    FreeForm(shown);
    EXPECT_EQ(fmViewAdm, nullptr);
}

// The key handling belongs to the base class, so the keys are sent through a TfmAbsSpravce
// pointer. Return opens the properties, Insert creates a view and Delete removes one.
TEST_F(ViewAdmTest, ManagerBaseRoutesTheKeysToTheViewCommands)
{
    auto* manager = qobject_cast<TfmAbsSpravce*>(adm);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(adm->btNovy->text(), QStringLiteral("&Nový"));
    EXPECT_EQ(adm->btZkopirovat->text(), QStringLiteral("K&opie"));
    EXPECT_EQ(adm->btVlastnosti->text(), QStringLiteral("&Vlastnosti"));
    EXPECT_TRUE(adm->btPouzit->isDefault());
    WriteView(data::UserViewsDir(), QStringLiteral("fmFirmy_00000_Adresy.txt"), {QStringLiteral("Mesto")});
    adm->LoadForForm(window);
    int edits = 0;
    // Counts the calls and answers as if the editor was cancelled, so the view file stays as
    // written.
    adm->EditView = [&](QStringList&, const QList<TFDBGrid*>&, QWidget*) {
        ++edits;
        return false;
    };
    // Calls the handler directly, so no window needs the keyboard focus. The event must remain
    // accepted in each case, also when there is no view to act on.
    auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        manager->FormKeyDown(&e);
        EXPECT_TRUE(e.isAccepted());
    };
    // No row is selected by the test: after LoadForForm the single view is already current. Return
    // leads to the properties although Použít is the default button.
    press(Qt::Key_Return);
    EXPECT_EQ(edits, 1);
    press(Qt::Key_Insert);
    EXPECT_EQ(asked.size(), 1);  // the new view's name was asked (and cancelled)
    boxes.Answer = IDNO;
    press(Qt::Key_Delete);
    EXPECT_EQ(boxes.Texts, QStringList({QStringLiteral("Chcete opravdu smazat pohled Adresy?")}));
    EXPECT_EQ(UserFiles().size(), 1);
    // Without a selected view the keys do nothing.
    adm->lbSeznam->setCurrentRow(-1);
    // Both counters keep the value 1 from the earlier presses, which shows that neither the editor
    // nor the question was reached.
    press(Qt::Key_Return);
    press(Qt::Key_Delete);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(boxes.Texts.size(), 1);
}

// The manager follows the agenda window activated last.
TEST(ViewAdmFollowsAgenda, ActivatingAnAgendaWindowAttachesTheManager)
{
    TFakeMain main;
    TTestIni ini;
    // The settings file is redirected before the first window is created, so that the windows work
    // with the test's own file.
    SetTestIniFileName(ini.FileName());
    TAgendaData data;
    TRecordingBoxes boxes;
    ShowMainActive(main);
    TfmTestBanky* banky = CreateForm<TfmTestBanky>(data);
    TfmTestFirmy* firmy = CreateForm<TfmTestFirmy>(data);
    Flush();
    // The manager is attached to the window passed in, although firmy was created after banky.
    TfmViewAdm* adm = ShowViewAdm(banky);
    Flush();
    EXPECT_EQ(adm->AttachedForm(), banky);
    // From here on nobody calls ShowViewAdm. Activation alone must move the manager to firmy and
    // then back to banky.
    firmy->ShowAndActivate();
    Flush();
    EXPECT_EQ(adm->AttachedForm(), firmy);
    banky->ShowAndActivate();
    Flush();
    EXPECT_EQ(adm->AttachedForm(), banky);
    // The manager is freed first, then the windows it can be attached to. All go before the table
    // data and the main window, which are locals of this test.
    FreeForm(adm);
    FreeForm(firmy);
    FreeForm(banky);
    Flush();
}

}  // namespace
}  // namespace pelorn::shell::test
