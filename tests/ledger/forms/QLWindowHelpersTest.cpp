/*
 * Checks the helpers that lock and unlock edits, lock a field in its controls, move the focus, and
 * complete or collect texts from the ledger's register. The first fixture binds an edit and a grid
 * to the same documents, so a change made through one control or the data set can be watched in
 * the other. The second types into a plain edit whose textEdited signal runs the completion
 * against a seeded register. Real focus matters throughout, because a focused edit is not locked
 * and completion reacts to key events, so both fixtures activate their window first.
 */
#include "ledger/forms/QLWindowHelpers.h"

#include "LedgerFormsTestSupport.h"
#include "ledger/data/LedgerTestSupport.h"

#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"
#include "framework/QFColors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::ledger::test {
namespace {

using shell::test::Flush;

// Types Text into the widget a character at a time, as the keyboard does
// (QTest's key clicks take ASCII only).
void TypeText(QWidget* widget, const QString& text)
{
    // Works on UTF-16 units, which is enough for the Czech letters typed here; a character needing
    // a surrogate pair would arrive as two keys.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the completion for one character has finished before the
        // next is typed, and the event can live on the stack.
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A detail edit and a grid over the documents, and a plain edit, in a shown
// window.
class WindowHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.taDoklady.Open();
        auto* layout = new QVBoxLayout(&window);
        edit = new TFDBEdit(&window);
        edit->SetDataSource(&data.dsDoklady);
        edit->SetDataField(QStringLiteral("Text"));
        plain = new QLineEdit(&window);
        grid = new TFDBGrid(&window);
        grid->SetDataSource(&data.dsDoklady);
        layout->addWidget(edit);
        layout->addWidget(plain);
        layout->addWidget(grid);
        window.show();
        window.activateWindow();
        // Focus is given only within an active window, so activation is requested and awaited
        // before the focus is set.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
        // The focus starts on the grid because SetEditEditable leaves an edit that has it
        // unchanged; otherwise the locking tests would see no effect.
        grid->setFocus();
        Flush();
    }
    QColor Base(QLineEdit* e) const { return e->palette().color(QPalette::Base); }
    // Looks a column up by field name, so tests do not depend on the grid's order; -1 means the
    // field has no column.
    int Column(const QString& field) const
    {
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c)->FieldName() == field)
                return c;
        return -1;
    }

    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // and its bound controls go while the data they use still exists.
    TLedgerDocData data;
    QWidget window;
    TFDBEdit* edit = nullptr;
    QLineEdit* plain = nullptr;
    TFDBGrid* grid = nullptr;
};

TEST_F(WindowHelpers, ReadOnlyEditStaysReadOnlyAsItFollowsItsRecords)
{
    const QColor windowColor = shell::ColorToQColor(shell::clWindow);
    const QColor face = shell::ColorToQColor(shell::clBtnFace);
    // The bound and the plain edit go through the same checks, as the helper accepts any
    // QLineEdit; the casts give the list one element type.
    for (QLineEdit* e : {static_cast<QLineEdit*>(edit), plain}) {
        SetEditEditable(e, false);
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_EQ(e->focusPolicy(), Qt::ClickFocus) << "no tab stop, a click still enters";
        EXPECT_EQ(Base(e), face);
    }
    // Moving and refreshing make the bound edit reload its text, the moment at which it could also
    // recompute its read-only state and lose the lock.
    data.taDoklady.Next();
    data.taDoklady.Refresh();
    EXPECT_EQ(edit->text(), QStringLiteral("Mzdy"));
    EXPECT_TRUE(edit->isReadOnly()) << "the record it shows does not unlock it";

    for (QLineEdit* e : {static_cast<QLineEdit*>(edit), plain}) {
        SetEditEditable(e, true);
        EXPECT_FALSE(e->isReadOnly());
        EXPECT_EQ(e->focusPolicy(), Qt::StrongFocus);
        EXPECT_EQ(Base(e), windowColor);
    }
    // The unlock has to last over a record change just as the lock did.
    data.taDoklady.Next();
    EXPECT_FALSE(edit->isReadOnly());

    // The data set's own lock wins: asking for an editable edit then still gives a read-only one.
    data.taDoklady.SetReadOnly(true);
    data.taDoklady.Refresh();
    SetEditEditable(edit, true);
    EXPECT_TRUE(edit->isReadOnly()) << "editable as far as its data allows";
}

TEST_F(WindowHelpers, TheEditTheUserIsInIsLeftAlone)
{
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    // The call is ignored as a whole while the edit has the focus: neither the read-only state nor
    // the focus policy changes. Repeated after the focus has moved to the grid, it takes effect.
    SetEditEditable(edit, false);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
    grid->setFocus();
    SetEditEditable(edit, false);
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(WindowHelpers, FieldLockedInItsEditAndGridColumnStaysWritableForTheProgram)
{
    dataset::TField* text = data.taDoklady.FieldByName(QStringLiteral("Text"));
    // The lock sits on the edit and the grid column, not on the field, so the program can still
    // write the value that the user cannot.
    SetFieldReadOnlyInControls(text, grid, edit, true);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(grid->ColumnReadOnly(Column(QStringLiteral("Text"))));
    EXPECT_FALSE(grid->ColumnReadOnly(Column(QStringLiteral("Doklad"))));
    ASSERT_FALSE(text->ReadOnly());
    data.taDoklady.Edit();
    text->SetAsString(QStringLiteral("Souhrnný"));
    data.taDoklady.Post();
    EXPECT_EQ(edit->text(), QStringLiteral("Souhrnný"));
    EXPECT_TRUE(edit->isReadOnly());

    // With no field given, the column is found through the edit's own field, Text, and both
    // controls are unlocked.
    SetFieldReadOnlyInControls(nullptr, grid, edit, false);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_FALSE(grid->ColumnReadOnly(Column(QStringLiteral("Text")))) << "the edit's field names the column";
    // With neither grid nor edit there is nothing to lock, so the column stays writable although
    // the field is named.
    SetFieldReadOnlyInControls(text, nullptr, nullptr, true);
    EXPECT_FALSE(grid->ColumnReadOnly(Column(QStringLiteral("Text"))));
}

TEST_F(WindowHelpers, FocusGoesOnlyWhereItCan)
{
    // Has no parent and is never shown, unlike hiddenChild, which is hidden inside a visible
    // window; both must be refused.
    QLineEdit hidden;
    auto* disabled = new QLineEdit(&window);
    disabled->setEnabled(false);
    auto* unfocusable = new QLineEdit(&window);
    unfocusable->setFocusPolicy(Qt::NoFocus);
    auto* hiddenChild = new QLineEdit(&window);
    hiddenChild->hide();
    // Children added to a window already on screen stay hidden until shown. Showing these two
    // leaves being disabled or having no focus policy as the only reason for refusal.
    disabled->show();
    unfocusable->show();
    for (QWidget* w : {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(&hidden), static_cast<QWidget*>(disabled),
                       static_cast<QWidget*>(unfocusable), static_cast<QWidget*>(hiddenChild)})
        EXPECT_FALSE(TrySetFocus(w));
    // Failed attempts must not take the focus away from where it was.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_TRUE(TrySetFocus(plain));
    EXPECT_EQ(QApplication::focusWidget(), plain);
    // Locking leaves the edit with click focus only, which drops it from the tab order but still
    // lets the program focus it.
    SetEditEditable(edit, false);
    EXPECT_TRUE(TrySetFocus(edit)) << "a read-only edit can still be entered";
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// A text edit of a document window over the texts register of a company:
// "Nájem kanceláře" and "Nákup materiálu"; completion runs on the user's
// typing as the windows connect it.
class LedgerEditTexts : public LedgerTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        LedgerTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        Insert(QStringLiteral("LTEXTY.DB"), {QStringLiteral("Klic"), QStringLiteral("Text")},
               {1, QStringLiteral("Nákup materiálu")});
        // This text has the higher key yet is the one offered for "N", so the tests also show that
        // the choice does not follow key order.
        Insert(QStringLiteral("LTEXTY.DB"), {QStringLiteral("Klic"), QStringLiteral("Text")},
               {2, QStringLiteral("Nájem kanceláře")});
        window = std::make_unique<QWidget>();
        edit = new QLineEdit(window.get());
        // textEdited is emitted for the user's edits and not for setText, so loading a record's
        // text does not start the completion.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { AutoCompleteEditFromTexty(edit); });
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        edit->setFocus();
    }
    int Texts(const QString& text)
    {
        return CountRows(QStringLiteral("LTEXTY.DB"), QStringLiteral("\"Text\" = ?"), {text});
    }

    void TearDown() override
    {
        // The window goes first because its edit's handler uses the ledger that the base TearDown
        // closes.
        window.reset();
        LedgerTest::TearDown();
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* edit = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, LedgerEditTexts, ::testing::Values(data::test::Engine::Sqlite),
                         data::test::engineName);

TEST_P(LedgerEditTexts, TypingCompletesFromTheRegisterAndDeletingTakesItBack)
{
    SetFirma({QStringLiteral("DoplnovatText")}, {true});
    // The completed part is left selected from position 1, so the next key replaces it.
    TypeText(edit, QStringLiteral("N"));
    EXPECT_EQ(edit->text(), QStringLiteral("Nájem kanceláře"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ájem kanceláře"));
    // Typing "á" gives "Ná", which still fits both texts; "k" then leaves only "Nákup materiálu",
    // with the selection starting after "Nák".
    TypeText(edit, QStringLiteral("ák"));
    EXPECT_EQ(edit->text(), QStringLiteral("Nákup materiálu")) << "each key types over the completed part";
    EXPECT_EQ(edit->selectedText(), QStringLiteral("up materiálu"));
    // Backspace deletes just the selected completion. It also emits textEdited, so the completion
    // has to recognise a deletion, or the removed part would come straight back.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Nák")) << "deleting removes the completion and completes nothing";
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Ná"));
    TypeText(edit, QStringLiteral("kupx"));
    EXPECT_EQ(edit->text(), QStringLiteral("Nákupx")) << "no text begins with it";
    edit->setCursorPosition(1);
    TypeText(edit, QStringLiteral("e"));
    EXPECT_EQ(edit->text(), QStringLiteral("Neákupx")) << "typing inside the text completes nothing";
}

TEST_P(LedgerEditTexts, CompletionFollowsTheCompanyOptionAndOnlyTheUsersTyping)
{
    TypeText(edit, QStringLiteral("Nák"));
    EXPECT_EQ(edit->text(), QStringLiteral("Nák")) << "the company does not complete texts";
    SetFirma({QStringLiteral("DoplnovatText")}, {true});
    edit->setText(QStringLiteral("Nák"));
    // Called by hand because setText emits no textEdited; the function itself must tell program
    // text from typing, even with the option on and a matching text.
    AutoCompleteEditFromTexty(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("Nák")) << "text put in by the program is the record's";
}

TEST_P(LedgerEditTexts, EnterAddsANewTextOnceWhenTheCompanyAddsTexts)
{
    edit->setText(QStringLiteral("Služby"));
    EXPECT_FALSE(AddEditTextToTexty(edit)) << "the company does not add texts";
    SetFirma({QStringLiteral("PridavatTextyDoSez")}, {true});
    // The first call adds the text and the second finds it there, so only one row exists.
    EXPECT_TRUE(AddEditTextToTexty(edit));
    EXPECT_FALSE(AddEditTextToTexty(edit));
    EXPECT_EQ(Texts(QStringLiteral("Služby")), 1);
    edit->setText(QStringLiteral("  "));
    EXPECT_FALSE(AddEditTextToTexty(edit));
    // Blanks are not added: the 2 seeded texts and "Služby" make 3 rows.
    EXPECT_EQ(CountRows(QStringLiteral("LTEXTY.DB")), 3);
    EXPECT_FALSE(AddEditTextToTexty(nullptr));
}

}  // namespace
}  // namespace pelorn::ledger::test
