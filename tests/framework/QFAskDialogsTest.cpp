/*
 * Puts modal question dialogs through their paces as a user would and checks what they hand back.
 * The ask functions block until their dialog closes, so a test first queues its clicks and typing
 * with WhenModal, then calls the function, and afterwards compares the return value and the in-out
 * argument. Other tests build a dialog object directly and inspect it without running it. Widgets
 * are reached by object name, so renaming one breaks the tests. Paths for remembered input point
 * into a temporary folder, and calls within one test often build on what the previous call stored.
 */
#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FExIniFiles.h"
#include "foundation/forms/FSpin.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFAskInteger.h"
#include "framework/QFAskObdobi.h"
#include "framework/QFAskStr.h"
#include "framework/QFAskStrAndMemo.h"
#include "framework/QFAskUlozJako.h"
#include "framework/QFAskValue.h"
#include "framework/QFAskVyberNzM.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace pelorn::shell::test {
namespace {

// The search goes through the whole widget tree and needs both the type and the object name to
// match. A miss prints the name and still returns null, because EXPECT does not end the caller.
template <class T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// --- period ---------------------------------------------------------------

TEST(AskPeriod, OkTakesBothDatesStornoLeavesThem)
{
    EnsureApp();
    QDate from(2008, 1, 1);
    QDate to(2008, 12, 31);
    WhenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Období tisku"));
        Child<QDateEdit>(w, "dtpOd")->setDate(QDate(2008, 4, 1));
        Child<QDateEdit>(w, "dtpDo")->setDate(QDate(2008, 6, 30));
        Child<QPushButton>(w, "btOK")->click();
    });
    ASSERT_TRUE(AskPeriod(from, to, QStringLiteral("Období tisku")));
    EXPECT_EQ(from, QDate(2008, 4, 1));
    EXPECT_EQ(to, QDate(2008, 6, 30));

    // The second run starts from the dates the first one stored. Only the "od" date is changed
    // before Escape, so a leaked edit would turn 1 April 2008 into 1 January 2001.
    WhenModal([](QWidget* w) {
        Child<QDateEdit>(w, "dtpOd")->setDate(QDate(2001, 1, 1));
        EXPECT_EQ(Child<QPushButton>(w, "btCancel")->text(), QStringLiteral("&Storno"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(AskPeriod(from, to, QStringLiteral("Období tisku")));
    EXPECT_EQ(from, QDate(2008, 4, 1));
}

// --- report copy name --------------------------------------------------------

TEST(AskReportCopyName, ShowsItsTextsAndReturnsTheEditedName)
{
    EnsureApp();
    QString name = QStringLiteral("Kniha faktur");
    WhenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Vytvořit kopii sestavy"));
        EXPECT_EQ(Child<QLabel>(w, "laPopis")->text(), QStringLiteral("Zadejte název kopie sestavy"));
        auto* edit = Child<QLineEdit>(w, "feStr");
        EXPECT_EQ(edit->text(), QStringLiteral("Kniha faktur"));
        edit->setText(QStringLiteral("Kniha faktur – kopie"));
        Child<QPushButton>(w, "btOK")->click();
    });
    ASSERT_TRUE(AskReportCopyName(name));
    EXPECT_EQ(name, QStringLiteral("Kniha faktur – kopie"));

    // The edit is changed before Storno on purpose: without a change, an unchanged name afterwards
    // would prove nothing.
    WhenModal([](QWidget* w) {
        Child<QLineEdit>(w, "feStr")->setText(QStringLiteral("jiná"));
        Child<QPushButton>(w, "btCancel")->click();
    });
    EXPECT_FALSE(AskReportCopyName(name));
    EXPECT_EQ(name, QStringLiteral("Kniha faktur – kopie"));
}

// --- save as -------------------------------------------------------------------

struct NameCase {
    // Held as UTF-8 bytes and decoded with fromUtf8, since some of the cases have Czech letters.
    const char* Name;
    // Serves as the expected answer of the name check and as the expected state of the save
    // button.
    bool Safe;
};

class SafeName : public ::testing::TestWithParam<NameCase> {};

// Each name is checked twice, by the plain function and by the dialog, so that the two cannot
// drift apart. The dialog is not run: Setup alone has to leave the button in the right state.
TEST_P(SafeName, OnlyOneFileNameComponentCanBeSaved)
{
    EnsureApp();
    const QString name = QString::fromUtf8(GetParam().Name);
    EXPECT_EQ(IsSafeFileNameComponent(name), GetParam().Safe) << GetParam().Name;
    TfmUlozJako dialog;
    // Both lists are empty, so no existing name can influence the button and only the spelling of
    // the name counts.
    dialog.Setup(name, QStringLiteral("Vzor"), {}, {}, QStringLiteral("Vzory"));
    EXPECT_EQ(dialog.btUlozit->isEnabled(), GetParam().Safe) << GetParam().Name;
}

// Accented letters, spaces, brackets and a full stop inside a name pass. A full stop alone, two of
// them, blanks only, a slash, a backslash, a colon, a tab, a question mark and an apostrophe do
// not. After C++ unescaping the backslash case reads \..\..\x.
INSTANTIATE_TEST_SUITE_P(Names, SafeName,
                         ::testing::Values(NameCase{"Faktura Žluťoučký kůň", true},
                                           NameCase{"Faktura č. 1 (2008)", true}, NameCase{"O'Neil", false},
                                           NameCase{"", false}, NameCase{"   ", false}, NameCase{".", false},
                                           NameCase{"..", false}, NameCase{"../vzor", false}, NameCase{"a/b", false},
                                           NameCase{"\\..\\..\\x", false}, NameCase{"C:vzor", false},
                                           NameCase{"ta\tb", false}, NameCase{"a?b", false}));

// The question mark is dropped before the name is shown, so "Fa?ktura" opens as "Faktura" and can
// be saved without further typing. The only existing name differs, so no overwrite question comes
// up.
TEST(AskSaveAsName, RemovesInvalidCharactersAndShowsTheTemplateTexts)
{
    EnsureApp();
    QString name = QStringLiteral("Fa?ktura");
    WhenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Uložit vzor jako"));
        EXPECT_EQ(Child<QLineEdit>(w, "edNazev")->text(), QStringLiteral("Faktura"));
        Child<QPushButton>(w, "btUlozit")->click();
    });
    EXPECT_TRUE(AskSaveAsName(name, {QStringLiteral("Jiný")}));
    EXPECT_EQ(name, QStringLiteral("Faktura"));
}

// An existing name keeps the save button enabled and is settled by a question instead. The first
// click is answered No and must leave the dialog open, the second is answered Yes and closes it,
// which makes two recorded questions.
TEST(AskSaveAsName, ExistingNameAsksAndNoKeepsTheDialogOpen)
{
    EnsureApp();
    TAnsweringBoxes boxes(IDNO);
    QString name = QStringLiteral("Hotovost");
    bool stayedOpen = false;
    // Capturing by reference works because the action runs inside the AskSaveAsName call below,
    // while these locals still exist.
    WhenModal([&](QWidget* w) {
        auto* save = Child<QPushButton>(w, "btUlozit");
        EXPECT_TRUE(save->isEnabled());
        save->click();
        // click() returns only after the button's handler and its message box are done, so
        // visibility read here already shows whether the dialog closed.
        stayedOpen = w->isVisible();
        boxes.Answer = IDYES;
        save->click();
    });
    EXPECT_TRUE(AskSaveAsName(name, {QStringLiteral("Banka"), QStringLiteral("Hotovost")}));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_EQ(boxes.Texts.at(0), QStringLiteral("Vzor s názvem Hotovost již existuje\nChcete je přepsat?"));
    EXPECT_EQ(boxes.Captions.at(0), QStringLiteral("Uložit vzor jako"));
}

// An empty name is stopped at two places: the button is disabled, and the click handler checks
// again. Enabling the button by hand is the way to reach the second check.
TEST(AskSaveAsName, EmptyNameIsRefusedWithItsMessage)
{
    EnsureApp();
    TAnsweringBoxes boxes(IDOK);
    TfmUlozJako dialog;
    dialog.Setup(QString(), QStringLiteral("Vzor"), {}, {}, QStringLiteral("Vzory"));
    EXPECT_FALSE(dialog.btUlozit->isEnabled());
    dialog.btUlozit->setEnabled(true);
    dialog.btUlozit->click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.at(0), QStringLiteral("Vzor musí být pojmenován."));
    // A dialog that was accepted would have result 1 (QDialog::Accepted). It was never run, so 0
    // is also its starting value.
    EXPECT_EQ(dialog.result(), 0);
}

// A protected name cannot be overwritten at all, so the message only informs and there is no
// question to answer.
TEST(AskSaveAsSubjectName, ExistingCompanyIsProtected)
{
    EnsureApp();
    TAnsweringBoxes boxes(IDOK);
    TfmUlozJako dialog;
    // The flags run parallel to the names: the true at index 0 protects "ABC" at index 0. The noun
    // is passed capitalised for the start of the message, while the window title shows it in lower
    // case.
    dialog.Setup(QStringLiteral("ABC"), QStringLiteral("Firmu"), {QStringLiteral("ABC")}, {true},
                 QStringLiteral("Firmy"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Uložit firmu jako"));
    EXPECT_FALSE(dialog.btUlozit->isEnabled());
    dialog.btUlozit->setEnabled(true);
    dialog.btUlozit->click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.at(0), QStringLiteral("Firmu ABC nelze přepsat."));
    // The protected row stays in the list, but the typed text decides: "ABD" is not in the list,
    // so saving is allowed again.
    dialog.ListBox->setCurrentRow(0);
    dialog.edNazev->setText(QStringLiteral("ABD"));
    EXPECT_TRUE(dialog.btUlozit->isEnabled());

    // This function takes names without flags, and a listed name still starts with the button
    // disabled. Storno returns false yet the name becomes "XYZ", so a caller has to look at the
    // return value before using the name.
    QString name = QStringLiteral("ABC");
    WhenModal([](QWidget* w) {
        EXPECT_FALSE(Child<QPushButton>(w, "btUlozit")->isEnabled());
        Child<QLineEdit>(w, "edNazev")->setText(QStringLiteral("XYZ"));
        Child<QPushButton>(w, "btStorno")->click();
    });
    EXPECT_FALSE(AskSaveAsSubjectName(name, {QStringLiteral("ABC")}));
    EXPECT_EQ(name, QStringLiteral("XYZ")) << "Name is always set to the edited text";
}

// --- checked items -----------------------------------------------------------------

TEST(AskCheckedItems, OkNeedsATickAndStatesAlwaysComeBack)
{
    EnsureApp();
    const QStringList items{QStringLiteral("Leden"), QStringLiteral("Únor"), QStringLiteral("Březen")};
    // One entry per item in the same order, 0 for unticked and 1 for ticked.
    QList<int> checks{0, 0, 0};
    // Nothing is ticked here, so OK is disabled and Storno is the button left to close the dialog.
    WhenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Měsíce"));
        EXPECT_EQ(Child<QLabel>(w, "laVyberte")->text(), QStringLiteral("Vyberte měsíce"));
        EXPECT_FALSE(Child<QPushButton>(w, "btOK")->isEnabled());
        Child<QPushButton>(w, "btCancel")->click();
    });
    EXPECT_FALSE(
        AskCheckedItems(QStringLiteral("Měsíce"), QStringLiteral("Vyberte měsíce"), items, checks, true, false));
    EXPECT_EQ(checks, (QList<int>{0, 0, 0}));

    WhenModal([](QWidget* w) {
        auto* list = Child<QListWidget>(w, "cklbItems");
        list->item(1)->setCheckState(Qt::Checked);
        EXPECT_TRUE(Child<QPushButton>(w, "btOK")->isEnabled());
        list->item(0)->setCheckState(Qt::Unchecked);
        Child<QPushButton>(w, "btOK")->click();
    });
    // The list goes in empty and comes back with one entry per item. All three start ticked, so
    // ticking item 1 changes nothing and unticking item 0 gives 0, 1, 1.
    checks = {};
    EXPECT_TRUE(
        AskCheckedItems(QStringLiteral("Měsíce"), QStringLiteral("Vyberte měsíce"), items, checks, false, true));
    EXPECT_EQ(checks, (QList<int>{0, 1, 1})) << "CheckAll ticked everything first";
}

// --- integer ---------------------------------------------------------------------

TEST(AskInteger, StartsWithTheLastNumberEnteredWhateverTheCallerPasses)
{
    EnsureApp();
    QTemporaryDir dir;
    // The ini file does not exist yet in the fresh folder, which is what makes the first call
    // start with no remembered number.
    SetReportsIniFileName(dir.filePath(QStringLiteral("Reports.Ini")));
    // The 5 lies within 1 to 12 yet must not appear in the dialog. The missing number counts as 0
    // and is raised to the lower limit, 1.
    int value = 5;
    WhenModal([](QWidget* w) {
        auto* spin = Child<TFSpinEdit>(w, "seNumber");
        EXPECT_EQ(spin->text(), QStringLiteral("1")) << "nothing remembered: 0, held within the limits";
        spin->setText(QStringLiteral("7"));
        Child<QPushButton>(w, "btOK")->click();
    });
    EXPECT_TRUE(AskInteger(value, 1, 12, QStringLiteral("Měsíc"), QStringLiteral("Zadejte měsíc")));
    EXPECT_EQ(value, 7);

    // The 7 comes from the ini file written by the first call, so the two calls cannot be swapped.
    WhenModal([](QWidget* w) {
        auto* spin = Child<TFSpinEdit>(w, "seNumber");
        EXPECT_EQ(spin->text(), QStringLiteral("7"));
        spin->setText(QStringLiteral("9"));
        Child<QPushButton>(w, "btStorno")->click();
    });
    // Set to 3 so that neither the remembered 7 nor the typed 9 can already be there by chance.
    value = 3;
    EXPECT_FALSE(AskInteger(value, 1, 12, QStringLiteral("Měsíc"), QStringLiteral("Zadejte měsíc")));
    EXPECT_EQ(value, 9) << "Value is always set";
    // The file is read directly, with the dialog's name as section and the spin edit's name as
    // key.
    TExIniFile ini(dir.filePath(QStringLiteral("Reports.Ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("fmAskInteger"), QStringLiteral("seNumber"), QString()),
              QStringLiteral("9"))
        << "written also after Storno";
    // The path is shared by the whole process, and its folder is deleted when this test returns.
    SetReportsIniFileName(QString());
}

// --- run-time dialogs ------------------------------------------------------------

TEST(AskValue, ButtonsStandLeftToRightAndEnterAndEscGiveTheirResults)
{
    // The number in a widget's name runs on across edits, labels and buttons: the edit is 0, its
    // label 1, Storno 2 and OK 3. Adding a field or button therefore shifts the names that follow.
    EnsureApp();
    int value = 10;
    WhenModal([](QWidget* w) {
        auto* ok = Child<QPushButton>(w, "bt3");
        auto* storno = Child<QPushButton>(w, "bt2");
        EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
        EXPECT_EQ(storno->text(), QStringLiteral("&Storno"));
        EXPECT_LT(ok->x(), storno->x()) << "OK stands left of Storno";
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(Child<QLabel>(w, "la1")->text(), QStringLiteral("Počet kopií"));
        auto* edit = Child<TFEdit>(w, "ed0");
        EXPECT_EQ(edit->text(), QStringLiteral("10"));
        edit->setText(QStringLiteral("12"));
        // The key goes to the dialog itself, which passes Return to its default button. That is
        // why OK has to be the default.
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(AskValueInt(QStringLiteral("Tisk"), {TDlgButton::OK, TDlgButton::Cancel}, TDlgButton::OK,
                          TDlgButton::Cancel, QStringLiteral("Počet kopií"), value),
              IDOK);
    EXPECT_EQ(value, 12);

    // Escape is not what keeps the 12 here. The edited text is taken over even on a cancelling
    // answer, but "dvanáct" does not convert to an integer.
    WhenModal([](QWidget* w) {
        Child<TFEdit>(w, "ed0")->setText(QStringLiteral("dvanáct"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(AskValueInt(QStringLiteral("Tisk"), {TDlgButton::OK, TDlgButton::Cancel}, TDlgButton::OK,
                          TDlgButton::Cancel, QStringLiteral("Počet kopií"), value),
              IDCANCEL);
    EXPECT_EQ(value, 12) << "a text that is no integer is not taken";
}

// Any text is a valid string, so nothing holds back the new value. Callers that want Storno to
// mean no change must test the result themselves.
TEST(AskValue, StrWithStornoStillReplacesTheValue)
{
    EnsureApp();
    QString value = QStringLiteral("původní");
    WhenModal([](QWidget* w) {
        Child<TFEdit>(w, "ed0")->setText(QStringLiteral("nový text"));
        Child<QPushButton>(w, "bt2")->click();
    });
    EXPECT_EQ(AskValueStr(QStringLiteral("Text"), {TDlgButton::OK, TDlgButton::Cancel}, TDlgButton::OK,
                          TDlgButton::Cancel, QStringLiteral("Text"), value),
              IDCANCEL);
    EXPECT_EQ(value, QStringLiteral("nový text"));
}

TEST(AskValue, AllButtonKindsInTheirOrderWithTheirResults)
{
    EnsureApp();
    const TDlgButtons all{TDlgButton::Yes,     TDlgButton::No,       TDlgButton::OK,     TDlgButton::Cancel,
                          TDlgButton::Abort,   TDlgButton::Retry,    TDlgButton::Ignore, TDlgButton::All,
                          TDlgButton::NoToAll, TDlgButton::YesToAll, TDlgButton::Help};
    // Built step by step in the order edit, label alignment, buttons, and never run, so the button
    // positions must already be set when AddButtons returns.
    TfmAskValue dialog;
    dialog.AddLabeledEdit(QStringLiteral("Hodnota"), TfmAskValue::TEditKind::Text);
    dialog.AlignLabels();
    dialog.AddButtons(all, TDlgButton::Yes, TDlgButton::No);
    const QStringList leftToRight{QStringLiteral("&Ano"),       QStringLiteral("&Ne"),      QStringLiteral("&OK"),
                                  QStringLiteral("&Ignorovat"), QStringLiteral("&Storno"),  QStringLiteral("O&pakovat"),
                                  QStringLiteral("&Přerušit"),  QStringLiteral("&Vše"),     QStringLiteral("N&e všem"),
                                  QStringLiteral("Ano v&šem"),  QStringLiteral("N&ápověda")};
    // findChildren does not go by position on screen, hence the sort by x. The expected order
    // differs from the order in the set above: "&Ignorovat", for one, stands before "&Storno".
    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (QPushButton* b : buttons)
        captions << b->text();
    EXPECT_EQ(captions, leftToRight);
    // The index is the numeric value of the button kind and the entry is its dialog result.
    // Inserting or reordering enum values breaks this table even if the captions stay right.
    const int results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(TDlgButtonResult(static_cast<TDlgButton>(i)), results[i]) << i;
    dialog.Button(TDlgButton::Help)->click();
    EXPECT_EQ(dialog.result(), 0) << "Help leaves the dialog open";
}

// Each date is judged on its own: 15.02.2008 is taken, while 31.02.2008 does not exist and leaves
// 31 January in place. OK is still returned, so a pair can come back half changed.
TEST(AskValue, DatePairTakesOnlyValidDates)
{
    EnsureApp();
    QDate from(2008, 1, 1);
    QDate to(2008, 1, 31);
    WhenModal([](QWidget* w) {
        Child<TFEdit>(w, "ed0")->setText(QStringLiteral("15.02.2008"));
        Child<TFEdit>(w, "ed2")->setText(QStringLiteral("31.02.2008"));
        // With two fields the second edit is number 2, and OK moves from bt3 to bt5.
        Child<QPushButton>(w, "bt5")->click();
    });
    EXPECT_EQ(AskValueDatePair(QStringLiteral("Období"), {TDlgButton::OK, TDlgButton::Cancel}, TDlgButton::OK,
                               TDlgButton::Cancel, QStringLiteral("Od"), from, QStringLiteral("Do"), to),
              IDOK);
    EXPECT_EQ(from, QDate(2008, 2, 15));
    EXPECT_EQ(to, QDate(2008, 1, 31)) << "no such date: the value stays";
}

}  // namespace
}  // namespace pelorn::shell::test

namespace pelorn::shell::test {
namespace {

// --- request text -----------------------------------------------------------------

class RequestText : public ::testing::Test {
protected:
    // The subfolder "prace" is not created here, so the first save has to create it.
    void SetUp() override
    {
        EnsureApp();
        SetReportsIniFileName(dir.filePath(QStringLiteral("Reports.Ini")));
        SetRequestTextFileName(dir.filePath(QStringLiteral("prace/zadost.txt")));
    }
    // Runs after a failed test too, and before dir is destroyed, so neither path outlives its
    // folder.
    void TearDown() override
    {
        SetReportsIniFileName(QString());
        SetRequestTextFileName(QString());
    }
    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder and
    // nothing remembered.
    QTemporaryDir dir;
};

TEST_F(RequestText, OkWritesSubjectAndBodyPerUserAndTheNextQuestionReadsThem)
{
    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmAskStrAndMemo*>(w);
        // ASSERT leaves only this lambda, not the test around it.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Žádost"));
        EXPECT_TRUE(d->feStr->text().isEmpty());
        d->feStr->setText(QStringLiteral("Žádost o prodloužení lhůty"));
        d->Memo->setPlainText(QStringLiteral("Vážení,\nžádáme o prodloužení."));
        d->btOK->click();
    });
    ASSERT_TRUE(AskRequestText());
    // Opened without text mode, so the bytes are compared as stored: UTF-8, a bare line feed, and
    // the body alone without the subject.
    QFile body(dir.filePath(QStringLiteral("prace/zadost.txt")));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(body.readAll()), QStringLiteral("Vážení,\nžádáme o prodloužení."));

    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmAskStrAndMemo*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->feStr->text(), QStringLiteral("Žádost o prodloužení lhůty"));
        EXPECT_EQ(d->Memo->toPlainText(), QStringLiteral("Vážení,\nžádáme o prodloužení."));
        // Deleting empties the memo at once but leaves the dialog open, so it still has to be
        // closed by a button.
        d->btSmazat->click();
        EXPECT_TRUE(d->Memo->toPlainText().isEmpty());
        d->btCancel->click();
    });
    EXPECT_FALSE(AskRequestText());
}

// OK alone is not enough for true: the text must also have reached the disk. A failed save shows
// one message with the full path.
TEST_F(RequestText, WriteFailureIsReportedAndNotOk)
{
    TAnsweringBoxes boxes(IDOK);
    // An ordinary file takes the place where the target path needs a folder, so the save fails
    // whatever rights the user has.
    QFile blocker(dir.filePath(QStringLiteral("soubor")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = dir.filePath(QStringLiteral("soubor/zadost.txt"));
    SetRequestTextFileName(target);
    WhenModal([](QWidget* w) { qobject_cast<TfmAskStrAndMemo*>(w)->btOK->click(); });
    EXPECT_FALSE(AskRequestText());
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Soubor %1 nelze uložit.").arg(target)});
}

TEST_F(RequestText, FileInWindows1250IsRead)
{
    QFile file(dir.filePath(QStringLiteral("stary.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literal is split because a hex escape takes in all hex digits that follow, and the "d"
    // of "dost" is one. The first byte cannot start a UTF-8 character, so this file is not valid
    // UTF-8.
    file.write(
        QByteArray("\x8e\xe1"
                   "dost"));  // "Žádost" in windows-1250
    file.close();
    TfmAskStrAndMemo d;
    ASSERT_TRUE(d.LoadFromFile(file.fileName()));
    EXPECT_EQ(d.Memo->toPlainText(), QStringLiteral("Žádost"));
}

}  // namespace
}  // namespace pelorn::shell::test
