/*
 * Checks how a ledger window is found or opened by class name, and how an accounting document is
 * opened from its agenda, document number and item key. Both fixtures show a main window and
 * register small dispatchers that create a form only when asked to open it. The lookups under test
 * reach the forms through those callbacks, and the assertions compare the returned pointer, the
 * flags and the state of the data sets. The callbacks capture the fixture, so TearDown replaces
 * them with empty ones before it frees the forms.
 */
#include "ledger/forms/QLFormServices.h"

#include "LedgerFormsTestSupport.h"

#include "ledger/forms/QLNavigator.h"
#include "framework/QFormServices.h"

#include <QPointer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace pelorn::ledger::test {
namespace {

using shell::test::Flush;

// A ledger register window (registered with the ledger's dispatcher) and a
// window of another module, each opened on demand.
class LedgerDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::test::SetTestIniFileName(ini.FileName());
        main.Window.show();
        RegisterLedgerFormsDispatcher();
        // The open flag separates looking from creating: with false the callback reports only a
        // window that already exists, with true it creates one on first use and returns the same
        // one afterwards.
        RegisterModuleLForm(QStringLiteral("TfmLTexty"), [this](bool open) -> shell::TfmAbs* {
            if (!texty && open)
                texty =
                    shell::CreateForm<shell::test::TTestMdiForm>(QStringLiteral("fmLTexty"), QStringLiteral("Texty"));
            return texty.data();
        });
        shell::RegisterFormDispatcher(
            shell::TFormModule::Office, [this](const QString& name, bool open) -> shell::TfmAbs* {
                // A null answer for a foreign name leaves this module out of the search, which the
                // TfmNeznamy case relies on.
                if (name != QLatin1String("TfmKAuta"))
                    return nullptr;
                if (!auta && open)
                    auta = shell::CreateForm<shell::test::TTestMdiOther>(QStringLiteral("Vozidla"));
                return auta.data();
            });
    }
    void TearDown() override
    {
        // The callbacks hold this fixture's address, so they have to be gone before the fixture is
        // destroyed, or a later lookup would call into a dead object.
        RegisterModuleLForm(QStringLiteral("TfmLTexty"), {});
        shell::RegisterFormDispatcher(shell::TFormModule::LedgerRegisters, {});
        shell::RegisterFormDispatcher(shell::TFormModule::Office, {});
        shell::FreeForm(texty.data());
        shell::FreeForm(auta.data());
        Flush();
    }

    shell::test::TFakeMain main;
    shell::test::TTestIni ini;
    // QPointer turns null when its form is destroyed, so the callbacks cannot return a dangling
    // window.
    QPointer<shell::TfmAbs> texty, auta;
};

TEST_F(LedgerDispatch, FindsLedgerWindowsAndPassesOtherNamesOn)
{
    // Both flags start as true so that the false expected in shown proves the call wrote it.
    bool shown = true, found = true;
    EXPECT_EQ(FindOrShowModuleLForm(QStringLiteral("TfmLTexty"), shown, false, found), nullptr);
    EXPECT_TRUE(found);  // the ledger knows the class; no window is open
    EXPECT_FALSE(shown);

    shell::TfmAbs* form = FindOrShowModuleLForm(QStringLiteral("TfmLTexty"), shown, true, found);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form, texty.data());
    EXPECT_TRUE(found);
    EXPECT_TRUE(shown);
    // The general lookup, asked not to open anything, must return the same window, which shows
    // that the ledger's dispatcher is registered with the shell.
    EXPECT_EQ(shell::FindModuleFormByClassName(QStringLiteral("TfmLTexty"), false), form);

    form = FindOrShowModuleLForm(QStringLiteral("TfmKAuta"), shown, true, found);
    EXPECT_EQ(form, auta.data());
    EXPECT_TRUE(found);
    EXPECT_TRUE(shown);

    // Both flags are still true from the previous call, so an unknown name must actively reset
    // them.
    EXPECT_EQ(FindOrShowModuleLForm(QStringLiteral("TfmNeznamy"), shown, true, found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_FALSE(shown);
}

// The document windows of the accounting documents, as their module would
// offer them through its dispatcher.
class SourceDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::test::SetTestIniFileName(ini.FileName());
        main.Window.show();
        shell::RegisterFormDispatcher(shell::TFormModule::Documents,
                                      [this](const QString& name, bool open) -> shell::TfmAbs* {
                                          if (name != QLatin1String("TfmCIntDokl"))
                                              return nullptr;
                                          // The result of CreateForm is not used: the callback
                                          // returns Instance, which must therefore be set by the
                                          // time creation ends.
                                          if (!TfmCIntDokl::Instance && open)
                                              shell::CreateForm<TfmCIntDokl>(data);
                                          return TfmCIntDokl::Instance;
                                      });
    }
    void TearDown() override
    {
        shell::RegisterFormDispatcher(shell::TFormModule::Documents, {});
        // The form works on data, a fixture member, so it is freed here while data still exists.
        shell::FreeForm(TfmCIntDokl::Instance);
        Flush();
    }

    shell::test::TFakeMain main;
    shell::test::TTestIni ini;
    TLedgerDocData data;
    shell::test::TRecordingBoxes boxes;
};

TEST_F(SourceDocument, OtherAgendasAndAgendasNotInTheProgramGiveFalse)
{
    EXPECT_FALSE(OpenSourceDocument(QStringLiteral("PF"), QStringLiteral("PF1"), QStringLiteral("0")));
    EXPECT_FALSE(OpenSourceDocument(QStringLiteral("P"), QStringLiteral("P1"), QStringLiteral("0")));
    EXPECT_FALSE(OpenSourceDocument(QStringLiteral("B"), QStringLiteral("B1"), QStringLiteral("0")));
    // A refused agenda must not leave a window behind as a side effect.
    EXPECT_EQ(TfmCIntDokl::Instance, nullptr);
}

TEST_F(SourceDocument, OpensTheWindowOnTheDocumentAndItsItem)
{
    // Item key 0 asks for the document alone, so only the list page is shown; the later call with
    // key 2 also shows the items page and moves the item cursor to 2.
    ASSERT_TRUE(OpenSourceDocument(QStringLiteral("ID"), QStringLiteral("ID2"), QStringLiteral("0")));
    TfmCIntDokl* form = TfmCIntDokl::Instance;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(data.taDoklady.FieldValue(QStringLiteral("Doklad")).toString(), QStringLiteral("ID2"));
    EXPECT_EQ(form->PagesShown, QStringList{QStringLiteral("list")});

    // From a series chosen in the navigator the window goes back to the root.
    QTreeWidgetItem* root = form->twNavig()->topLevelItem(0);
    // Choosing a series limits the documents to that series through MasterSource. The next call
    // asks for ID1, so it has to lift that limit before it can rely on finding the document.
    form->twNavig()->setCurrentItem(root->child(1));
    Flush();
    // PagesShown accumulates over calls; clearing it leaves only the pages of the second opening
    // to compare.
    form->PagesShown.clear();
    ASSERT_TRUE(OpenSourceDocument(QStringLiteral("ID"), QStringLiteral("ID1"), QStringLiteral("2")));
    EXPECT_EQ(TfmCIntDokl::Instance, form);  // the open window is reused
    EXPECT_EQ(form->twNavig()->currentItem(), root);
    EXPECT_EQ(data.taDoklady.MasterSource(), nullptr);
    EXPECT_EQ(form->PagesShown, (QStringList{QStringLiteral("list"), QStringLiteral("items")}));
    EXPECT_EQ(data.taDoklady.FieldValue(QStringLiteral("Doklad")).toString(), QStringLiteral("ID1"));
    EXPECT_EQ(data.taPolozky.FieldValue(QStringLiteral("Klic")).toInt(), 2);

    // Either missing part gives false: ID9 is no document, while ID2 exists but has no item 5.
    EXPECT_FALSE(OpenSourceDocument(QStringLiteral("ID"), QStringLiteral("ID9"), QStringLiteral("0")));
    EXPECT_FALSE(OpenSourceDocument(QStringLiteral("ID"), QStringLiteral("ID2"), QStringLiteral("5")));
}

}  // namespace
}  // namespace pelorn::ledger::test
