// The users manager, the user's properties with the rights tree and the
// password change of the logged-on user, driven on the offscreen platform.

#include "CompanyFormsTestSupport.h"

#include "company/forms/QCompanyFormsCommands.h"
#include "company/forms/QFRightsEditor.h"
#include "company/forms/QFUzivVlast.h"
#include "company/forms/QFUzivatele.h"
#include "company/forms/QFZmenaHesla.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QMainCommandRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::company::test {
namespace {

using data::CurrentUser;
using data::FirmaAll;

// Drives the users manager and its dialogs through their own controls and then reads the outcome
// from the stored users, the logged-on user or the message boxes. Most tests follow one path: log
// a user on, open the manager, select a row, register a handler for the modal dialog and press the
// button that opens it. A change of rights counts for the logged-on user after a new LogOn. The
// manager is a single global window, so TearDown frees it before the base fixture goes down.
class UsersWindow : public UsersTest {
protected:
    void TearDown() override
    {
        if (fmUzivatele)
            shell::FreeForm(fmUzivatele);
        shell::test::Flush();
        UsersTest::TearDown();
    }
    TfmUzivatele& Open()
    {
        ShowUzivateleForm();
        EXPECT_TRUE(fmUzivatele);
        return *fmUzivatele;
    }
    // Selects by id, as the row of a user depends on the list. A failed ASSERT leaves only this
    // helper and the calling test goes on.
    void Select(TfmUzivatele& form, int id)
    {
        form.lbSeznam->setCurrentRow(form.IndexOfId(id));
        ASSERT_EQ(form.GetSelectedId(), id);
    }
    // Chooses a level of an entity in the dialog's rights tree as the user would.
    static void ChooseLevel(TfmUzivVlast* dialog, int entityId, int rightId)
    {
        ASSERT_TRUE(dialog->Prava->SelectEntity(entityId));
        QComboBox* combo = dialog->Prava->cbUroven;
        // Looks the level up by the right's id stored with the entry. An entity that does not
        // offer the level gives -1, which the next line catches.
        const int index = combo->findData(rightId);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit combo->activated(index);
    }

    shell::test::TFakeMain m_main;
};

// Jana may look but not change. The manager opens for her with the adding, copying and deleting
// buttons disabled, and properties open read-only.
TEST_P(UsersWindow, UserWithoutRightsIsRefusedAndSeesPropertiesReadOnly)
{
    LogOn(m_jana);
    TfmUzivatele& form = Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Uživatelé"));
    ASSERT_EQ(form.lbSeznam->count(), 2);
    EXPECT_EQ(form.lbSeznam->item(0)->text(), QStringLiteral("Správce"));
    EXPECT_EQ(form.lbSeznam->item(1)->text(), QStringLiteral("Jana"));
    Select(form, 1);
    EXPECT_FALSE(form.btNovy->isEnabled());
    EXPECT_FALSE(form.btZkopirovat->isEnabled());
    EXPECT_FALSE(form.btSmazat->isEnabled());
    EXPECT_TRUE(form.btVlastnosti->isEnabled());
    EXPECT_TRUE(form.btPouzit->isEnabled());

    TScriptedBoxes boxes;
    // Called directly, since a click on a disabled button does nothing. The method has to refuse
    // by itself as well.
    form.DoNew();
    EXPECT_EQ(boxes.Texts,
              QStringList{QStringLiteral("Nemáte přístupové oprávnění\n'založit' pro Správce uživatelů.")});

    // The checks inside the handler run only if the dialog opens; this flag makes sure that they
    // did.
    bool seen = false;
    WhenModal<TfmUzivVlast>([&](TfmUzivVlast* dialog) {
        seen = true;
        EXPECT_TRUE(dialog->IsReadOnly());
        EXPECT_FALSE(dialog->btOK->isVisible());
        EXPECT_TRUE(dialog->feUserName->isReadOnly());
        EXPECT_EQ(dialog->feUserName->text(), QStringLiteral("Správce"));
        EXPECT_FALSE(dialog->Prava->cbUroven->isEnabled());
        dialog->btStorno->click();
    });
    form.DoProperties();
    EXPECT_TRUE(seen);
}

// Follows one right from the combo box to its effect: the administrator chooses reading for entity
// 7210, the level is stored, and after Jana logs on the register refuses her.
TEST_P(UsersWindow, RightsSetInTheWindowRefuseAddingInARegister)
{
    LogOn(1);
    TfmUzivatele& form = Open();
    Select(form, m_jana);
    WhenModal<TfmUzivVlast>([&](TfmUzivVlast* dialog) {
        EXPECT_FALSE(dialog->IsReadOnly());
        ChooseLevel(dialog, 7210, data::RightRead);
        dialog->btOK->click();
    });
    form.btVlastnosti->click();
    auto stored = Load(m_jana);
    EXPECT_EQ(stored->EntityLevel(FirmaAll, *data::FindAccessEntity(7210)), data::RightRead);

    // Logged on after the change, so that the current user works with the rights just stored.
    LogOn(m_jana);
    // Reading permits neither operation, but each refusal names the right it lacks: adding asks
    // for 'zápis nových', deleting for 'bez omezení'.
    EXPECT_EQ(CurrentUser->AppendRefusal(7210).Message(),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis nových' pro Banky."));
    EXPECT_EQ(CurrentUser->DeleteRefusal(7210).Message(),
              QStringLiteral("Nemáte přístupové oprávnění\n'bez omezení' pro Banky."));
    EXPECT_THROW(CurrentUser->CheckCanAppend(7210), dataset::ERefused);
    // The neighbouring entity was left alone, so adding there yields an empty refusal, which
    // converts to false.
    EXPECT_FALSE(CurrentUser->AppendRefusal(7220));
}

// The administrator gives Jana a company, then sets the address book to
// "čtení" for all companies: the company she was given follows, and the
// address book refuses her a new partner there. Every label of the dialog
// that marks an accelerator leads to its control, so no "&" is shown.
TEST_P(UsersWindow, RightsChosenForAllCompaniesReachTheCompaniesGivenEarlier)
{
    LogOn(1);
    data::PrgParam->SetIdStanice(QStringLiteral("ST1"));
    data::TBoFirmy firmy;
    const int alfa = firmy.NewFirmaObjectBasic(QStringLiteral("Alfa"), QStringLiteral("ALFA"), false)->Save();
    ASSERT_GT(alfa, 0);
    TfmUzivatele& form = Open();
    Select(form, m_jana);
    WhenModal<TfmUzivVlast>([&](TfmUzivVlast* dialog) {
        QListWidgetItem* item = nullptr;
        // The company is found by the id kept in the item's user role, not by the text shown.
        for (int i = 0; i < dialog->lwFirmy->count(); ++i)
            if (dialog->lwFirmy->item(i)->data(Qt::UserRole).toInt() == alfa)
                item = dialog->lwFirmy->item(i);
        // An EXPECT on purpose: an ASSERT would leave the handler before OK is pressed and the
        // modal dialog would stay open.
        EXPECT_NE(item, nullptr);
        if (item)
            item->setCheckState(Qt::Checked);
        dialog->btOK->click();
    });
    form.btVlastnosti->click();
    // The second half depends on this: the company must be Jana's before the level for all
    // companies is changed.
    ASSERT_TRUE(Load(m_jana)->HasFirmaAccess(alfa));

    WhenModal<TfmUzivVlast>([&](TfmUzivVlast* dialog) {
        EXPECT_EQ(dialog->cbFirma->currentData().toInt(), FirmaAll);
        EXPECT_EQ(dialog->cbFirma->currentText(), QStringLiteral("Všechny firmy a společné agendy"));
        ChooseLevel(dialog, 6020, data::RightRead);
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            const QString text = label->text();
            // A single "&" marks an accelerator, whereas "&&" is how Qt writes a plain ampersand,
            // so labels with the latter are passed over.
            if (text.contains(u'&') && !text.contains(QStringLiteral("&&"))) {
                EXPECT_NE(label->buddy(), nullptr) << text.toStdString();
            }
        }
        dialog->btOK->click();
    });
    form.btVlastnosti->click();
    auto stored = Load(m_jana);
    EXPECT_EQ(stored->EntityLevel(FirmaAll, *data::FindAccessEntity(6020)), data::RightRead);
    // The level was chosen for all companies, yet it has to be found under the company itself too.
    EXPECT_EQ(stored->EntityLevel(alfa, *data::FindAccessEntity(6020)), data::RightRead);

    LogOn(m_jana);
    const auto firma = firmy.LoadFirma(alfa);
    // Only a plain pointer is handed over and firma remains the owner. The current company is
    // therefore cleared below, before firma is destroyed at the end of the test.
    data::SetCurrentFirma(firma.get());
    EXPECT_EQ(CurrentUser->AppendRefusal(6020).Message(),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis nových' pro Adresář."));
    data::SetCurrentFirma(nullptr);
}

TEST_P(UsersWindow, NewUserStartsWithTheRightsOfANewUser)
{
    LogOn(1);
    TfmUzivatele& form = Open();
    WhenModal<TfmUzivVlast>([&](TfmUzivVlast* dialog) {
        EXPECT_EQ(dialog->feUserName->text(), QString());
        // The surrounding spaces are deliberate; the name is expected back as "Petr".
        dialog->feUserName->setText(QStringLiteral("  Petr "));
        dialog->feDisplayName->setText(QStringLiteral("Petr Novák"));
        dialog->btOK->click();
    });
    form.btNovy->click();
    ASSERT_EQ(form.lbSeznam->count(), 3);
    // The new user is selected once the dialog closes, which is why the id can be taken from the
    // selection.
    EXPECT_EQ(form.GetSelectedName(), QStringLiteral("Petr"));
    auto petr = Load(form.GetSelectedId());
    EXPECT_EQ(petr->DisplayName(), QStringLiteral("Petr Novák"));
    // State 0 is a right the user has and state 1 one that is withheld. A new user thus has full
    // use of entity 1010, but not the access to all companies.
    EXPECT_EQ(petr->GetRightState(FirmaAll, 1010, data::RightFull), 0);
    EXPECT_EQ(petr->GetRightState(FirmaAll, 110, data::RightAccessAllFirmy), 1);
    EXPECT_FALSE(petr->HasRightIn(FirmaAll, data::EntitySpravceUzivatelu, data::RightZmenit));
}

// The companies manager's creating and deleting are not ticked for a new
// user, are not stored for him, and the company data refuse him.
TEST_P(UsersWindow, ANewUserIsGivenNeitherCreatingNorDeletingCompanies)
{
    LogOn(1);
    TfmUzivatele& form = Open();
    // Collects the ticks by right id. If the dialog does not open or the entity is not found, the
    // map stays empty and the comparison below fails.
    QMap<int, Qt::CheckState> shown;
    WhenModal<TfmUzivVlast>([&](TfmUzivVlast* dialog) {
        dialog->feUserName->setText(QStringLiteral("Petr"));
        if (dialog->Prava->SelectEntity(data::EntitySpravceFirem)) {
            for (int i = 0; i < dialog->Prava->lwFunkce->count(); ++i) {
                const QListWidgetItem* item = dialog->Prava->lwFunkce->item(i);
                shown.insert(item->data(Qt::UserRole).toInt(), item->checkState());
            }
        }
        dialog->btOK->click();
    });
    form.btNovy->click();
    // Comparing whole maps also proves that the list offers these three functions and no others.
    const QMap<int, Qt::CheckState> expected{{data::RightZalozit, Qt::Unchecked},
                                             {data::RightSmazat, Qt::Unchecked},
                                             {data::RightAccessAllFirmy, Qt::Unchecked}};
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(form.GetSelectedName(), QStringLiteral("Petr"));
    const int petrId = form.GetSelectedId();
    auto petr = Load(petrId);
    for (int right : {data::RightZalozit, data::RightSmazat}) {
        SCOPED_TRACE(right);
        EXPECT_EQ(petr->GetRightState(FirmaAll, data::EntitySpravceFirem, right), 1);
    }

    // The last step tries the right out: creating a company as Petr gives -1 instead of an id, and
    // the reason comes back in message.
    LogOn(petrId);
    data::TBoFirmy firmy;
    QString message;
    EXPECT_EQ(firmy.CreateFirmaWithNewData(QStringLiteral("Petrova"), QStringLiteral("Petrova s.r.o."), true, {},
                                           message, false, false, QDate(2008, 1, 1), QStringLiteral("P"), QString()),
              -1);
    EXPECT_EQ(message, QStringLiteral("Nemáte přístupové oprávnění\n'založit' pro Správce firem."));
}

// The administrator is protected twice, by the disabled button and by the method itself. Another
// user goes only after an explicit yes.
TEST_P(UsersWindow, AdministratorIsNeverDeletedOtherUsersAfterTheQuestion)
{
    LogOn(1);
    TfmUzivatele& form = Open();
    Select(form, 1);
    EXPECT_FALSE(form.btSmazat->isEnabled());
    TScriptedBoxes boxes;
    // Bypasses the disabled button to reach the check inside the method.
    form.DoDelete();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Správce programu nelze smazat.")});
    EXPECT_EQ(Load(1)->UserName(), QStringLiteral("Správce"));

    Select(form, m_jana);
    ASSERT_TRUE(form.btSmazat->isEnabled());
    boxes.Texts.clear();
    form.btSmazat->click();  // the question's default is No
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Smazat uživatele Jana?")});
    // With no answer scripted the question ends in No, so both users are still listed.
    EXPECT_EQ(form.lbSeznam->count(), 2);
    boxes.Answers = {IDYES};
    form.btSmazat->click();
    EXPECT_EQ(form.lbSeznam->count(), 1);
    // Loading an id that no longer exists leaves the object without a name, which shows that the
    // row is gone.
    EXPECT_TRUE(Load(m_jana)->UserName().isEmpty());
}

TEST_P(UsersWindow, OwnPasswordNeedsTheOldOneAndTheNewOneTwice)
{
    {
        // The password is stored before Jana logs on, so that the current user already carries it.
        auto jana = Load(m_jana);
        jana->SetPassword(QStringLiteral("jaro2008"));
        ASSERT_EQ(jana->Save(), m_jana);
    }
    LogOn(m_jana);
    TScriptedBoxes boxes;
    bool stayedOpen = false;
    QPointer<TfmZmenaHesla> shown;
    WhenModal<TfmZmenaHesla>([&](TfmZmenaHesla* dialog) {
        shown = dialog;
        EXPECT_EQ(dialog->feStare->echoMode(), QLineEdit::Password);
        // The first attempt has a wrong old password and a matching new pair. The second corrects
        // the old password alone, so the new pair has to survive the refusal.
        dialog->feStare->setText(QStringLiteral("zima"));
        dialog->feNove->setText(QStringLiteral("leto"));
        dialog->feNove2->setText(QStringLiteral("leto"));
        dialog->btOK->click();
        // Noted between the two attempts, because after the second one the dialog is closed either
        // way.
        stayedOpen = dialog->isVisible();
        dialog->feStare->setText(QStringLiteral("jaro2008"));
        dialog->btOK->click();
    });
    EXPECT_TRUE(ChangeOwnPassword());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes.Texts, (QStringList{data::TBoUser::WrongOldPasswordText(), QStringLiteral("Heslo bylo změněno.")}));
    // The change must reach both the stored user and the one in memory; a difference would show
    // here.
    EXPECT_EQ(Load(m_jana)->PwdSign(), CurrentUser->PwdSign());
    EXPECT_TRUE(CurrentUser->CheckPassword(QStringLiteral("leto")));
}

// The same dialog is opened twice over a separate copy of the logged-on user. Without the right to
// change users it turns read-only and stores nothing; with the right it stores the new level.
TEST_P(UsersWindow, OwnRightsChangeOnlyWithTheRightToChangeUsers)
{
    LogOn(m_jana);
    const data::TAccessEntity* pokladna = data::FindAccessEntity(1010);
    {
        data::TBoUser copy(data::DbUser);
        copy.SetUserName(QStringLiteral("Jana"));
        ASSERT_TRUE(copy.LoadByUserName());
        TfmUzivVlast dialog;
        // Asked editable, but the user may not change rights.
        dialog.Init(&copy, pokladna, false);
        EXPECT_TRUE(dialog.IsReadOnly());
        EXPECT_TRUE(dialog.Prava->IsReadOnly());
        EXPECT_FALSE(dialog.Prava->cbUroven->isEnabled());
        EXPECT_EQ(dialog.Prava->EntityOf(dialog.Prava->tvPrava->currentItem()), pokladna);
        // Changes the copy behind the dialog's back, so that an accept which stored it would show
        // in the database.
        copy.SetEntityLevel(FirmaAll, *pokladna, data::RightNone);
        dialog.accept();
        // Accepting a read-only dialog ends as Rejected, so the caller does not take it for a
        // change.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Load(m_jana)->EntityLevel(FirmaAll, *pokladna), data::RightFull);

    {
        auto admin = Load(1);
        auto jana = Load(m_jana);
        jana->SetRight(FirmaAll, data::EntitySpravceUzivatelu, true, data::RightZmenit);
        // The administrator stores the new right for Jana; an empty string means that there was no
        // refusal.
        ASSERT_EQ(admin->StoreUser(*jana), QString());
    }
    LogOn(m_jana);
    // Loaded anew after the logon, so that this copy contains the right just granted.
    data::TBoUser copy(data::DbUser);
    copy.SetUserName(QStringLiteral("Jana"));
    ASSERT_TRUE(copy.LoadByUserName());
    TfmUzivVlast dialog;
    dialog.Init(&copy, pokladna, false);
    ASSERT_FALSE(dialog.IsReadOnly());
    ChooseLevel(&dialog, 1010, data::RightEditOwn);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Load(m_jana)->EntityLevel(FirmaAll, *pokladna), data::RightEditOwn);
}

// Works on the tree without pressing OK: every tick changes the rights of the user object passed
// to Init at once, and the states are read from both sides.
TEST_P(UsersWindow, GroupShowsTheMixedStateOfItsChildren)
{
    LogOn(1);
    auto jana = Load(m_jana);
    // Jana may create companies, not delete them.
    jana->SetRight(FirmaAll, data::EntitySpravceFirem, true, data::RightZalozit);
    TfmUzivVlast dialog;
    dialog.Init(jana.get(), nullptr, false);
    TRightsEditor& tree = *dialog.Prava;
    QTreeWidgetItem* soubor = tree.ItemOf(100);
    ASSERT_NE(soubor, nullptr);
    // One child right is granted and another is not, so the group is neither ticked nor empty.
    EXPECT_EQ(soubor->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(TRightsEditor::ImageIndexOf(soubor), 6);  // "SOME"
    EXPECT_EQ(TRightsEditor::ImageIndexOf(tree.ItemOf(110)), 6);
    // An editable tree records the mixed group as state 2.
    EXPECT_EQ(jana->GetRightState(FirmaAll, 100, data::RightGroupAll), data::RightStateMixed);

    // Ticking the group grants everything below it, so item 110 goes from mixed to full. Unticking
    // it afterwards empties the same item.
    soubor->setCheckState(0, Qt::Checked);
    EXPECT_EQ(jana->EntityLevel(FirmaAll, *data::FindAccessEntity(100)), data::RightGroupAll);
    EXPECT_EQ(TRightsEditor::ImageIndexOf(tree.ItemOf(110)), 5);  // "FULL"
    EXPECT_EQ(soubor->checkState(0), Qt::Checked);

    soubor->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(TRightsEditor::ImageIndexOf(tree.ItemOf(110)), 0);  // "EMPTY"
    // An agenda of the group offers its levels; a group only its two.
    ASSERT_TRUE(tree.SelectEntity(7020));
    EXPECT_EQ(tree.cbUroven->count(), 0);
    EXPECT_EQ(tree.lwFunkce->count(), 3);
    ASSERT_TRUE(tree.SelectEntity(1010));
    EXPECT_EQ(tree.cbUroven->count(), 6);
    // Still full after group 100 was emptied, so clearing one group does not reach this entity.
    EXPECT_EQ(tree.cbUroven->currentData().toInt(), data::RightFull);
}

TEST_P(UsersWindow, CommandsOpenOneManagerThatRefreshes)
{
    LogOn(1);
    RegisterCompanyFormsCommands();
    for (const char* name : {"miSUzivatele", "miYNastPrg", "miHOprogramu"})
        EXPECT_TRUE(shell::IsMainCommandRegistered(QString::fromLatin1(name))) << name;
    // The lookup returns the registered function, which the second pair of brackets calls just as
    // the menu would.
    shell::FindMainCommand(QStringLiteral("miSUzivatele"))();
    ASSERT_TRUE(fmUzivatele);
    TfmUzivatele* first = fmUzivatele;
    // A second call has to bring back the window that is already open and not create another.
    shell::FindMainCommand(QStringLiteral("miSUzivatele"))();
    EXPECT_EQ(fmUzivatele, first);
    EXPECT_EQ(FindUzivateleForm(QStringLiteral("TfmUzivatele"), false), first);
    EXPECT_EQ(FindUzivateleForm(QStringLiteral("TfmFirmy"), true), nullptr);

    // A user stored elsewhere appears after the refresh, the selection kept.
    Select(*first, m_jana);
    // Stored without the manager knowing, so its list stays at two until the refresh. The
    // selection must then be on Jana by id, wherever her row has moved.
    AddUser(QStringLiteral("Petr"), QString());
    EXPECT_EQ(first->lbSeznam->count(), 2);
    RefreshUzivateleForm();
    EXPECT_EQ(first->lbSeznam->count(), 3);
    EXPECT_EQ(first->GetSelectedId(), m_jana);
    // The registered commands are shared by the whole test program. They are replaced with empty
    // ones, and the properties dialog is unset, so that later tests do not inherit them.
    for (const char* name : {"miSUzivatele", "miYNastPrg", "miHOprogramu"})
        shell::RegisterMainCommand(QString::fromLatin1(name), {});
    shell::SetUserPropertiesDialog({});
}

// A TEST_P suite runs only when it is instantiated; this line gives the whole suite one pass for
// each of the two data engines.
PELORN_DATA_BOTH_ENGINES(UsersWindow);

}  // namespace
}  // namespace pelorn::company::test
