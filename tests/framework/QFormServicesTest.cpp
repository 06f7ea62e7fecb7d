/*
 * Exercises the services that the main window offers around its forms: finding a form through
 * module dispatchers, reopening windows at start-up, looking for unsaved records, picking a colour
 * with stored custom colours, and asking a data module for a field's code list. Dispatchers, the
 * current company and the colour dialog runner are set through global functions, so the fixtures
 * that use them reset them in their destructors. Settings go to an ini file that belongs to the
 * test.
 */
#include "FrameworkTestSupport.h"

#include "data/DAbs.h"
#include "data/QBoUser.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "framework/QFormServices.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QMdiSubWindow>

namespace pelorn::shell::test {
namespace {

// --- dispatchers --------------------------------------------------------------------

class FormDispatchers : public ::testing::Test {
protected:
    FormDispatchers() { EnsureApp(); }
    // An empty function clears a module's slot. The dispatchers registered by the tests capture
    // local variables by reference, so they must not stay behind. A module that a new test
    // registers has to be in this list.
    ~FormDispatchers() override
    {
        for (TFormModule m : {TFormModule::LedgerRegisters, TFormModule::GeneralRegisters, TFormModule::Documents,
                              TFormModule::InvoicingWarehouse, TFormModule::Payroll, TFormModule::Assets,
                              TFormModule::Office, TFormModule::Company})
            RegisterFormDispatcher(m, {});
    }
};

// Office is registered first, yet the ledger is asked first, so the order of the modules decides
// and not the order of registration. Both answer to TfmSpolecne, and the ledger's form ends the
// search before office is asked.
TEST_F(FormDispatchers, AskedInModuleOrderFirstAnswerWins)
{
    TTestForm ledger(QStringLiteral("fmLedger"));
    TTestForm office(QStringLiteral("fmOffice"));
    QStringList asked;
    RegisterFormDispatcher(TFormModule::Office, [&](const QString& cls, bool) -> TfmAbs* {
        asked << QStringLiteral("office");
        return cls == QStringLiteral("TfmSpolecne") || cls == QStringLiteral("TfmKniha") ? &office : nullptr;
    });
    RegisterFormDispatcher(TFormModule::LedgerRegisters, [&](const QString& cls, bool) -> TfmAbs* {
        asked << QStringLiteral("ledger");
        return cls == QStringLiteral("TfmSpolecne") ? &ledger : nullptr;
    });
    EXPECT_EQ(FindModuleFormByClassName(QStringLiteral("TfmSpolecne"), true), &ledger);
    EXPECT_EQ(asked, QStringList{QStringLiteral("ledger")});
    asked.clear();
    // The ledger answers nullptr for this class, so the search goes on to office and both names
    // are recorded.
    EXPECT_EQ(FindModuleFormByClassName(QStringLiteral("TfmKniha"), true), &office);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("ledger"), QStringLiteral("office")}));
    EXPECT_EQ(FindModuleFormByClassName(QStringLiteral("TfmNeznamy"), true), nullptr);
}

// The variable starts as false, so it is the second call, with true, that shows the flag really
// reaches the dispatcher.
TEST_F(FormDispatchers, OpenFlagIsPassedOn)
{
    bool seen = false;
    RegisterFormDispatcher(TFormModule::Payroll, [&](const QString&, bool open) -> TfmAbs* {
        seen = open;
        return nullptr;
    });
    FindModuleFormByClassName(QStringLiteral("TfmMzdy"), false);
    EXPECT_FALSE(seen);
    FindModuleFormByClassName(QStringLiteral("TfmMzdy"), true);
    EXPECT_TRUE(seen);
}

TEST_F(FormDispatchers, NoModuleRegisteredFindsNothing)
{
    EXPECT_EQ(FindModuleFormByClassName(QStringLiteral("TfmGrMapa"), true), nullptr);
}

// --- start-up windows ---------------------------------------------------------------

class TTestFirma : public data::TFirmaIdentity {
public:
    int FirmaId() const override { return 2; }
    int RightsKind() const override { return 1; }
};

// Covers reopening a window from its key in the StartUp section of the settings. The key is the
// class name of the window, and a true result means that a window was created.
class StartupForms : public ::testing::Test {
protected:
    StartupForms() { EnsureApp(); }
    // The window may or may not exist by now. The QPointer becomes null when its window is
    // deleted, so the check prevents a second release.
    ~StartupForms() override
    {
        data::SetCurrentFirma(nullptr);
        if (form)
            FreeForm(form);
    }
    // Written out with UpdateFile, because Restore opens the same file through an object of its
    // own.
    void StoreKey(const QString& cls, bool value)
    {
        TExIniFile file(ini.FileName());
        file.WriteBool(QStringLiteral("StartUp"), cls, value);
        file.UpdateFile();
    }
    bool Restore(bool onlyWithCompany)
    {
        TExIniFile file(ini.FileName());
        return RestoreStartupForm(file, form, onlyWithCompany);
    }

    TTestIni ini;
    TLoggedOnUser user;
    QPointer<TTestForm> form;
};

TEST_F(StartupForms, CreatedWhenTheKeyIsTrue)
{
    StoreKey(QStringLiteral("TTestForm"), true);
    EXPECT_TRUE(Restore(false));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->IsCreated());
}

// Three cases create nothing: no key, the key set to false, and a true key of a different class.
// The false key from the second case is still in the file during the third.
TEST_F(StartupForms, NothingWithoutTheKeyOrWithFalse)
{
    EXPECT_FALSE(Restore(false));
    EXPECT_FALSE(form);
    StoreKey(QStringLiteral("TTestForm"), false);
    EXPECT_FALSE(Restore(false));
    EXPECT_FALSE(form);
    StoreKey(QStringLiteral("TfmJine"), true);
    EXPECT_FALSE(Restore(false)) << "another class's key";
    EXPECT_FALSE(form);
}

// The result is false although the key is true, because nothing was created. The pointer must
// still hold the same window and not a second one.
TEST_F(StartupForms, AnOpenWindowIsLeftAlone)
{
    StoreKey(QStringLiteral("TTestForm"), true);
    form = CreateForm<TTestForm>();
    TTestForm* open = form;
    EXPECT_FALSE(Restore(false));
    EXPECT_EQ(form.data(), open);
}

// The same key gives nothing without a company and a window once one is set, so only the company
// makes the difference.
TEST_F(StartupForms, CompanyWindowsOnlyWithACompanyOpen)
{
    StoreKey(QStringLiteral("TTestForm"), true);
    data::SetCurrentFirma(nullptr);
    EXPECT_FALSE(Restore(true));
    EXPECT_FALSE(form);
    TTestFirma firma;
    data::SetCurrentFirma(&firma);
    EXPECT_TRUE(Restore(true));
    EXPECT_TRUE(form);
}

// --- unsaved records -----------------------------------------------------------------

// An MDI agenda window with one edit over its own table.
class TAgendaForm : public TTestMdiForm {
public:
    // Leaves the table in browse state with one posted record, so a new window has nothing unsaved
    // until a test calls Edit or Append.
    TAgendaForm(const QString& name, const QString& caption) : TTestMdiForm(name, caption)
    {
        table.AddFieldDef(QStringLiteral("Nazev"), dataset::TFieldType::ftString, 20);
        table.Open();
        table.Append();
        table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("první"));
        table.Post();
        source.SetDataSet(&table);
        auto* edit = new TFDBEdit(this);
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("Nazev"));
    }
    // Tests free windows whose record is still being edited or added. The pending change is
    // discarded before the table is destroyed.
    ~TAgendaForm() override
    {
        if (table.State() != dataset::TDataSetState::dsBrowse)
            table.Cancel();
    }
    // Declared before the source, so that the source, which points to the table, is destroyed
    // first.
    dataset::TMemTable table;
    dataset::TDataSource source;
};

class UnsavedRecords : public ::testing::Test {
protected:
    TTestIni ini;
    TLoggedOnUser user;
    TFakeMain main;
    TRecordingBoxes boxes;
};

TEST_F(UnsavedRecords, NoneWhenEveryDatasetBrowses)
{
    auto* a = CreateForm<TAgendaForm>(QStringLiteral("fmA"), QStringLiteral("Pokladna"));
    EXPECT_EQ(FindUnsavedAgendaForm(), nullptr);
    EXPECT_TRUE(CheckNoUnsavedAgenda());
    EXPECT_TRUE(boxes.Texts.isEmpty());
    FreeForm(a);
}

// Two windows have unsaved records, a by editing and b by appending, while c has none. The one in
// front is reported, so bringing b forward changes the answer from a to b.
TEST_F(UnsavedRecords, NamesTheFrontWindowFirst)
{
    auto* a = CreateForm<TAgendaForm>(QStringLiteral("fmA"), QStringLiteral("Pokladna"));
    auto* b = CreateForm<TAgendaForm>(QStringLiteral("fmB"), QStringLiteral("Banka"));
    auto* c = CreateForm<TAgendaForm>(QStringLiteral("fmC"), QStringLiteral("Deník"));
    a->table.Edit();
    b->table.Append();
    main.Area->setActiveSubWindow(c->SubWindow());
    main.Area->setActiveSubWindow(a->SubWindow());
    EXPECT_EQ(FindUnsavedAgendaForm(), a);
    main.Area->setActiveSubWindow(b->SubWindow());
    EXPECT_EQ(FindUnsavedAgendaForm(), b);
    // The message uses the caption of the window found, "Banka", and not its object name.
    EXPECT_FALSE(CheckNoUnsavedAgenda());
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.at(0),
              QStringLiteral("Ve formuláři Banka je neuložený záznam.\nZáznam uložte nebo zrušte editaci. Potom "
                             "můžete pokračovat."));
    // The flags can carry button bits as well, so only the icon part is compared.
    EXPECT_EQ(boxes.Flags.at(0) & MB_ICONMASK, MB_ICONINFORMATION);
    FreeForm(a);
    FreeForm(b);
    FreeForm(c);
}

// --- colours --------------------------------------------------------------------------

class CustomColours : public ::testing::Test {
protected:
    CustomColours() { EnsureApp(); }
    // Takes the test's runner out again, since the lambdas given to it refer to local variables.
    ~CustomColours() override { SetColorDialogRunner({}); }
    TTestIni ini;
};

// The first run confirms the dialog and the second cancels it. Colours are passed as numbers with
// red in the lowest byte, so AA, BB, CC comes back as 0x00CCBBAA.
TEST_F(CustomColours, OkStoresTheDialogsCustomColours)
{
    SetColorDialogRunner([](QColorDialog& dialog) {
        QColorDialog::setCustomColor(0, QColor(0x11, 0x22, 0x33));
        dialog.setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
        return true;
    });
    EXPECT_EQ(PickColorWithCustomColors(0x000000FFu, ini.FileName()), 0x00CCBBAAu);
    {
        TUserDefBarvy stored(ini.FileName());
        ASSERT_EQ(stored.size(), QColorDialog::customCount());
        // The stored text uses the same byte order: red 11, green 22, blue 33 is written as
        // 332211. There is one line for each custom colour slot of the dialog.
        EXPECT_EQ(stored.at(0), QStringLiteral("ColorA=332211"));
    }
    QColor seen;
    SetColorDialogRunner([&](QColorDialog& dialog) {
        seen = QColorDialog::customColor(0);
        EXPECT_EQ(dialog.currentColor(), QColor(0x80, 0x40, 0x20)) << "preset with the given colour";
        return false;
    });
    // 0x00204080 means red 80, green 40, blue 20, which is the colour the dialog must open with.
    // After the cancel the number comes back unchanged.
    EXPECT_EQ(PickColorWithCustomColors(0x00204080u, ini.FileName()), 0x00204080u) << "Cancel: the given colour";
    EXPECT_EQ(seen, QColor(0x11, 0x22, 0x33)) << "the stored colours preset the dialog";
}

// --- code lists ------------------------------------------------------------------------

class TCodeModule : public data::TdmAbs {
public:
    // Registering the table makes this module its owner, and that is how GetFieldCodeList gets
    // from a field to the module.
    TCodeModule()
    {
        table.AddFieldDef(QStringLiteral("Druh"), dataset::TFieldType::ftString, 1);
        RegisterDataSet(&table);
    }
    QString ClassName() const override { return QStringLiteral("TdmKody"); }
    // Serves only the field Druh and appends to the list without clearing it. Emptying the list is
    // therefore left to the caller.
    bool FillFieldCodeList(dataset::TField* field, QStringList& items, int& value) override
    {
        if (field->FieldName() != QStringLiteral("Druh"))
            return false;
        items << QStringLiteral("P příjem") << QStringLiteral("V výdej");
        value = 1;
        return true;
    }
    dataset::TMemTable table;
};

TEST(FieldCodeLists, AskTheModuleThatOwnsTheDataset)
{
    EnsureApp();
    TCodeModule module;
    module.table.Open();
    // The old entry shows that the list is cleared before the module is asked, as the module
    // itself only appends.
    QStringList items{QStringLiteral("staré")};
    int extra = -1;
    EXPECT_TRUE(GetFieldCodeList(module.table.FieldByName(QStringLiteral("Druh")), items, extra));
    EXPECT_EQ(items, (QStringList{QStringLiteral("P příjem"), QStringLiteral("V výdej")}));
    EXPECT_EQ(extra, 1);

    // The field has the same name, but its table is registered with no module. Ownership of the
    // dataset decides, not the field name.
    dataset::TMemTable loose;
    loose.AddFieldDef(QStringLiteral("Druh"), dataset::TFieldType::ftString, 1);
    loose.Open();
    items = QStringList{QStringLiteral("staré")};
    EXPECT_FALSE(GetFieldCodeList(loose.FieldByName(QStringLiteral("Druh")), items, extra));
    EXPECT_TRUE(items.isEmpty()) << "the list is cleared";
}

}  // namespace
}  // namespace pelorn::shell::test
