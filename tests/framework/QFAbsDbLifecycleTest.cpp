/*
 * Exercises what a database window does around its own life: which stored messages it deletes when
 * it is re-sorted or destroyed, which record it reopens on, and how open windows count and notify
 * each other. The tests create windows with CreateForm, release them with FreeForm and call Flush
 * before they check results. The settings file name is set before a window is created. The message
 * tests also replace the global data::dmLsys with their own store and put the old one back in
 * TearDown.
 */
#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "LsysTestSupport.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFieldsInfo.h"
#include "platform/db/SqlBuilder.h"
#include "framework/QFAbs.h"
#include "framework/QFAbsDbNvg.h"

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// The banks register listing the firms as its second table; its class name
// is that of the banks register.
class TBanksAndFirms : public TfmTestBanky {
public:
    // Keeps a reference to the firms source, so the TAgendaData passed in must outlive the window.
    explicit TBanksAndFirms(TAgendaData& data) : TfmTestBanky(data), m_firms(data.dsFirmy) {}

protected:
    void FormCreate() override
    {
        // The base runs first, so the firms follow the source of the banks in the list of data
        // sources.
        TfmTestBanky::FormCreate();
        AddDataSource(&m_firms);
    }

private:
    dataset::TDataSource& m_firms;
};

// A banks register that records its creation and destruction hooks.
class THookedBanks : public TfmTestBanky {
public:
    using TfmTestBanky::TfmTestBanky;
    // Both values are static, so they can still be read after the window is gone. DestroyCount
    // stays at -1 until a destruction hook has run, and a later hook overwrites it.
    static inline int Created = 0;
    static inline int DestroyCount = -1;

protected:
    void AfterCreateHook() override
    {
        ++Created;
        // The data sets are open and the window is laid out by now.
        EXPECT_TRUE(MainDataSet()->Active());
    }
    void BeforeDestroyHook(int count) override { DestroyCount = count; }
};

// A navigator window over the banks that records what it is told to refresh.
class TRecordingNavigator : public TfmAbsDbNvg {
public:
    explicit TRecordingNavigator(TAgendaData& data) : m_data(data) { setObjectName(QStringLiteral("fmNvgBanky")); }
    QString GetIniFileName() override { return TestIniFileName(); }
    // Only notes the table and does not call the base, so the list shows each notification in
    // order, repeats included.
    void RefreshNavigatorFor(TFTable* table) override { Refreshed.push_back(table); }
    std::vector<TFTable*> Refreshed;

protected:
    void FormCreate() override
    {
        // The source is added before the base FormCreate here, so it is already in place when the
        // base runs.
        AddDataSource(&m_data.dsBanky);
        TfmAbsDbNvg::FormCreate();
    }

private:
    TAgendaData& m_data;
};

// Stored messages of the banks register (on both tables), of another
// window on the banks table, and of no window.
class AgendaMessages : public ::testing::Test {
protected:
    // The message store takes the place of the global one before a window exists, and both tables
    // are opened before messages are written for them.
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        previousLsys = data::dmLsys;
        data::dmLsys = &store.lsys;
        data.taBanky.Open();
        data.taFirmy.Open();
        WriteMessages();
    }
    // Frees a register that the test left open, also after a failed ASSERT. The old dmLsys comes
    // back only after the Flush, so the closing window still works with the store of the test.
    void TearDown() override
    {
        if (TfmTestBanky::Instance)
            FreeForm(TfmTestBanky::Instance);
        Flush();
        data::dmLsys = previousLsys;
    }

    // Stores the line as a single warning. An empty class name gives a null form, which makes a
    // message of no window. The form is a local, so its address is good only during the call.
    void Write(const QString& formClass, dataset::TTable* table, const QString& line)
    {
        const data::TMsgForm form{formClass, formClass};
        data::TCheckList errors, warnings, tips;
        warnings.Add(line);
        store.lsys.WriteMessages(formClass, formClass.isEmpty() ? nullptr : &form, table, errors, warnings, tips);
    }
    // The first word of each line becomes the stored code, and its letter tells the messages
    // apart: B and F for the register's two tables, J for another window, T for none.
    void WriteMessages()
    {
        Write(QStringLiteral("TfmTestBanky"), &data.taBanky, QStringLiteral("B001 Chybí SWIFT"));
        Write(QStringLiteral("TfmTestBanky"), &data.taFirmy, QStringLiteral("F001 Firma bez banky"));
        Write(QStringLiteral("TfmJine"), &data.taBanky, QStringLiteral("J001 Jinde"));
        Write(QString(), nullptr, QStringLiteral("T001 Zálohujte data"));
    }
    // The codes of the stored messages, sorted.
    QStringList StoredCodes()
    {
        // Reads the local database directly instead of through taMsg, so it also works after a
        // test has closed that data set.
        QStringList codes;
        auto st = store.local.prepare(QStringLiteral("SELECT \"Kod\" FROM ") +
                                      db::quoteIdentifier(store.local.requireTable(QStringLiteral("LMsg.DB"))) +
                                      QStringLiteral(" ORDER BY \"Kod\""));
        while (st.next())
            codes << st.text(0);
        return codes;
    }
    // Sorts the banks by name through the window's field information.
    void SortByName(TfmAbsDb& window, int order)
    {
        // The order is set in the field information first and then applied to the data set. The
        // tests pass 1 for ascending and 2 for descending.
        window.fiMaster().SetOrder(QStringLiteral("Nazev"), order, false);
        window.fiMaster().ReOrderDataSet();
    }

    // Members are destroyed in reverse order, so main, ini and user outlive the data sets and the
    // message store.
    TFakeMain main;
    TTestIni ini;
    TLoggedOnUser user;
    TAgendaData data;
    TLsysData store;
    TRecordingBoxes boxes;
    data::TdmLsys* previousLsys = nullptr;
};

TEST_F(AgendaMessages, ReorderOfTheMainTableDeletesTheWindowsMessagesOfIt)
{
    auto* banks = CreateForm<TfmTestBanky>(data);
    Flush();
    // Messages are matched by class name, so the name must be the one the fixture wrote, or the
    // later checks would prove nothing.
    ASSERT_EQ(FormClassName(banks), QStringLiteral("TfmTestBanky"));
    EXPECT_EQ(StoredCodes(), QStringList({"B001", "F001", "J001", "T001"}));

    SortByName(*banks, 1);
    ASSERT_EQ(data.taBanky.IndexName(), QStringLiteral("PracIndex"));
    EXPECT_EQ(StoredCodes(), QStringList({"F001", "J001", "T001"}))
        << "only the messages of the window's class and its main table go";

    // A re-sort that keeps the index the table has leaves the messages.
    Write(QStringLiteral("TfmTestBanky"), &data.taBanky, QStringLiteral("B002 Znovu"));
    SortByName(*banks, 1);
    EXPECT_EQ(StoredCodes(), QStringList({"B002", "F001", "J001", "T001"}));

    // Descending needs an index of its own: the index changes again.
    SortByName(*banks, 2);
    EXPECT_EQ(StoredCodes(), QStringList({"F001", "J001", "T001"}));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
}

// B001 and F001 belong to the two tables of this window and go with it. J001 is on the banks table
// too but carries another class, and T001 has no window, so both stay.
TEST_F(AgendaMessages, DestroyedWindowDeletesItsMessagesOfEachOfItsTables)
{
    auto* window = CreateForm<TBanksAndFirms>(data);
    Flush();
    ASSERT_EQ(window->DataSources().size(), 2u);
    EXPECT_EQ(StoredCodes(), QStringList({"B001", "F001", "J001", "T001"}));
    FreeForm(window);
    Flush();
    EXPECT_EQ(StoredCodes(), QStringList({"J001", "T001"}));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
}

TEST_F(AgendaMessages, WithoutTheMessagesTableNothingIsDeletedOrShown)
{
    // Closed before the window is created, so both the re-sort and the destruction meet a closed
    // message table.
    store.lsys.taMsg.Close();
    auto* banks = CreateForm<TfmTestBanky>(data);
    Flush();
    SortByName(*banks, 1);
    FreeForm(banks);
    Flush();
    EXPECT_EQ(StoredCodes(), QStringList({"B001", "F001", "J001", "T001"}));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
}

TEST(AgendaSiblings, HooksAndSiblingsOfTheSameKind)
{
    TFakeMain main;
    TTestIni ini;
    SetTestIniFileName(ini.FileName());
    TAgendaData data;
    THookedBanks::Created = 0;
    auto* banks = CreateForm<THookedBanks>(data);
    auto* firms = CreateForm<TfmTestFirmy>(data);
    Flush();
    EXPECT_EQ(THookedBanks::Created, 1);
    // The count includes the window itself, so a lone banks register gives 1 although the firms
    // window is open as well.
    EXPECT_EQ(banks->CountSiblingForms(), 1) << "fmGBanky and fmTFirmy differ in the third character";
    auto* second = CreateForm<THookedBanks>(data);
    Flush();
    EXPECT_EQ(banks->CountSiblingForms(), 2);
    EXPECT_EQ(firms->CountSiblingForms(), 1);
    FreeForm(second);
    Flush();
    // Only a lower bound is checked: it proves that the hook ran, because the start value is -1.
    EXPECT_GE(THookedBanks::DestroyCount, 1);
    EXPECT_EQ(banks->CountSiblingForms(), 1);
    FreeForm(firms);
    FreeForm(banks);
    Flush();
}

TEST(AgendaSiblings, DataChangeReachesEveryOpenNavigator)
{
    TFakeMain main;
    TTestIni ini;
    SetTestIniFileName(ini.FileName());
    TAgendaData data;
    auto* firms = CreateForm<TfmTestFirmy>(data);
    auto* navigator = CreateForm<TRecordingNavigator>(data);
    Flush();
    firms->NotifyNavigatorForms(&data.taFirmy);
    // The navigator stands over the banks and is still told of the firms table, so the
    // notification is not limited to the navigator's own table.
    EXPECT_EQ(navigator->Refreshed, std::vector<TFTable*>{&data.taFirmy});
    FreeForm(navigator);
    FreeForm(firms);
    Flush();
}

// A company open under the ID 7.
class TOpenFirma : public data::TFirmaIdentity {
public:
    // The company is open for as long as the object lives. Nested objects must end in reverse
    // order, since each one restores the identity it found.
    TOpenFirma() : m_previous(data::CurrentFirma()) { data::SetCurrentFirma(this); }
    ~TOpenFirma() override { data::SetCurrentFirma(m_previous); }
    int FirmaId() const override { return 7; }
    int RightsKind() const override { return 0; }

private:
    const data::TFirmaIdentity* m_previous;
};

class AgendaPosition : public ::testing::Test {
protected:
    void SetUp() override { SetTestIniFileName(ini.FileName()); }
    void TearDown() override
    {
        if (TfmTestBanky::Instance)
            FreeForm(TfmTestBanky::Instance);
        Flush();
    }
    QString CurrentKod() { return data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(); }
    // Opens the register, moves to Kod and closes it again.
    void LeaveOn(const QString& kod)
    {
        // A failed ASSERT leaves only this helper, and the window then stays open until TearDown
        // frees it.
        auto* banks = CreateForm<TfmTestBanky>(data);
        Flush();
        ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), kod));
        FreeForm(banks);
        Flush();
    }

    TFakeMain main;
    TTestIni ini;
    TLoggedOnUser user;
    TAgendaData data;
    TRecordingBoxes boxes;
};

TEST_F(AgendaPosition, WindowReopensOnTheRecordItWasClosedOnPerCompany)
{
    LeaveOn(QStringLiteral("0800"));
    {
        TOpenFirma firma;
        LeaveOn(QStringLiteral("0300"));
    }
    TExIniFile settings(ini.FileName());
    // The section name is the window's state section followed by the table name, with ".7" between
    // them for the open company. The key value is stored with a closing semicolon.
    EXPECT_EQ(settings.ReadString(QStringLiteral("GBankyGBANKY"), QStringLiteral("PK"), {}), QStringLiteral("0800;"));
    EXPECT_EQ(settings.ReadString(QStringLiteral("GBanky.7GBANKY"), QStringLiteral("PK"), {}), QStringLiteral("0300;"));

    // Moves away from the last position, so that finding 0800 afterwards must come from the stored
    // setting.
    data.taBanky.First();
    auto* banks = CreateForm<TfmTestBanky>(data);
    Flush();
    EXPECT_EQ(banks->GetTableStateSection(), QStringLiteral("GBanky"));
    EXPECT_EQ(CurrentKod(), QStringLiteral("0800"));
    FreeForm(banks);
    Flush();

    TOpenFirma firma;
    data.taBanky.First();
    banks = CreateForm<TfmTestBanky>(data);
    Flush();
    EXPECT_EQ(banks->GetTableStateSection(), QStringLiteral("GBanky.7"));
    EXPECT_EQ(CurrentKod(), QStringLiteral("0300"));
}

TEST_F(AgendaPosition, RecordThatIsGoneLeavesTheTableWhereItIs)
{
    LeaveOn(QStringLiteral("0800"));
    data.taBanky.Open();
    ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0800")));
    data.taBanky.Delete();
    // The stored key 0800 no longer exists. The table is put on 0300 so the test can tell staying
    // there from a jump to the first record.
    ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0300")));
    CreateForm<TfmTestBanky>(data);
    Flush();
    EXPECT_EQ(CurrentKod(), QStringLiteral("0300"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
}

}  // namespace
}  // namespace pelorn::shell::test
