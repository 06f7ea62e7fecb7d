/*
 * Tests the window that lists stored check messages: its filter by type and by active window, the
 * jump from a message to its record, its saved settings and its opener. The fixture writes four
 * messages, and the tests then move the banks table or the message table and compare the codes
 * left in the list. A change of mode or types shows at once, while a change of the active window
 * or its record is followed by Flush before the check.
 */
#include "framework/ELsysMsg.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "LsysTestSupport.h"
#include "QFAskTestSupport.h"

#include "data/DataModLsys.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// The messages window with the test settings file.
class TTestLsysMsg : public TfmLsysMsg {
public:
    explicit TTestLsysMsg(data::TdmLsys* module) : TfmLsysMsg(module) {}
    QString GetIniFileName() override { return TestIniFileName(); }
};

// The banks register and the messages of its checks: an error on the name
// of 0100, a warning of 0300, a tip bound to no window and a warning of
// another window.
class MessagesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        ShowMainActive(main);
        // The global module pointer is swapped before the register is created, so code that goes
        // through it works on this test's store. Before "::" the name data means the namespace;
        // elsewhere in the fixture it is the member.
        previousLsys = data::dmLsys;
        data::dmLsys = &store.lsys;
        banks = CreateForm<TfmTestBanky>(data);
        Flush();
        WriteBankMessages();
        data::TCheckList errors, warnings, tips;
        tips.Add(QStringLiteral("T001 Zálohujte data"));
        Lsys().WriteMessages(QString(), nullptr, nullptr, errors, warnings, tips);
        const data::TMsgForm other{QStringLiteral("TfmJine"), QStringLiteral("Jiné okno")};
        warnings.Add(QStringLiteral("J001 Jinde"));
        // The same tips list goes into both calls, yet the tests expect T001 to be stored once:
        // four messages in all.
        Lsys().WriteMessages(other.ClassName, &other, nullptr, errors, warnings, tips);
        // WriteBankMessages left the table on 0300. The tests start from 0100, the record with the
        // error.
        Locate(QStringLiteral("0100"));
        banks->ShowAndActivate();
        Flush();
    }
    void TearDown() override
    {
        // A test that frees this window itself must set the pointer to nullptr, or it would be
        // freed twice.
        FreeForm(messages);
        // Instance is used rather than banks, because a test may have freed the first register and
        // had the dispatcher open another.
        if (TfmTestBanky::Instance)
            FreeForm(TfmTestBanky::Instance);
        // Deferred deletions run here, while the global pointer still leads to the test's module.
        Flush();
        data::dmLsys = previousLsys;
    }
    data::TdmLsys& Lsys() { return store.lsys; }
    // The register's check results: an error on the name of 0100, a warning of 0300.
    void WriteBankMessages()
    {
        const data::TMsgForm form{QStringLiteral("TfmTestBanky"), QStringLiteral("Banky")};
        data::TCheckList errors, warnings, tips;
        Locate(QStringLiteral("0100"));
        // The field is stored with the message so that the jump can focus its edit. The record
        // comes from the table's current position, hence the Locate before each write.
        errors.Add(QStringLiteral("B001 Název je příliš dlouhý"), data.taBanky.FieldByName(QStringLiteral("Nazev")));
        Lsys().WriteMessages(form.ClassName, &form, &data.taBanky, errors, warnings, tips);
        Locate(QStringLiteral("0300"));
        warnings.Add(QStringLiteral("B002 Chybí SWIFT"));
        Lsys().WriteMessages(form.ClassName, &form, &data.taBanky, errors, warnings, tips);
    }
    // A failed assert leaves only this helper, not the calling test, which goes on with the
    // failure recorded.
    void Locate(const QString& kod) { ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), kod)); }
    void OpenMessages()
    {
        messages = CreateForm<TTestLsysMsg>(&Lsys());
        Flush();
    }
    // The codes of the listed messages, in the order of the table.
    QStringList Codes()
    {
        QStringList codes;
        TFTable& msg = Lsys().taMsg;
        msg.First();
        while (!msg.Eof()) {
            codes << msg.FieldByName(QStringLiteral("Kod"))->AsString();
            msg.Next();
        }
        // Sorting makes the result independent of the table order, so expected lists are written
        // by ascending code. Duplicates stay in. The walk leaves the cursor at the end, so a test
        // that needs a certain message calls GoToMessage afterwards.
        codes.sort();
        return codes;
    }
    // Moves the cursor of the shared message table; GotoHlaseni then works from that row.
    void GoToMessage(const QString& kod) { ASSERT_TRUE(Lsys().taMsg.Locate(QStringLiteral("Kod"), kod)); }
    int StoredMessages() { return store.StoredMessages(); }

    // The order matters: main comes first and makes sure the application exists before any widget.
    // Members are destroyed in reverse, so the dispatcher goes before the data it refers to, and
    // the main window goes last.
    TFakeMain main;
    TTestIni ini;
    TLoggedOnUser user;
    TAgendaData data;
    TBankyDispatcher dispatcher{data};
    TLsysData store;
    TRecordingBoxes boxes;
    data::TdmLsys* previousLsys = nullptr;
    TfmTestBanky* banks = nullptr;
    TTestLsysMsg* messages = nullptr;
};

TEST_F(MessagesWindow, ListsAllMessagesOfTheChosenTypes)
{
    OpenMessages();
    messages->SetMsgViewMode(TfmLsysMsg::kAllMessages);
    EXPECT_EQ(messages->windowTitle(), QStringLiteral("Hlášení - všechny tabulky"));
    EXPECT_EQ(Codes(), QStringList({"B001", "B002", "J001", "T001"}));
    EXPECT_EQ(messages->FDBGrid1()->DataSetModel()->rowCount(), 4);

    struct Case {
        int types;
        QStringList codes;
    };
    // The types combine as bits: errors with tips give B001 and T001, and 0 gives an empty list
    // rather than an unfiltered one.
    const Case cases[] = {{TfmLsysMsg::kErrors, {"B001"}},
                          {TfmLsysMsg::kWarnings, {"B002", "J001"}},
                          {TfmLsysMsg::kTips, {"T001"}},
                          {TfmLsysMsg::kErrors | TfmLsysMsg::kTips, {"B001", "T001"}},
                          {0, {}}};
    for (const Case& c : cases) {
        messages->SetShownTypes(c.types);
        EXPECT_EQ(Codes(), c.codes) << "types " << c.types;
    }
}

TEST_F(MessagesWindow, FollowsTheActiveWindowAndItsRecord)
{
    OpenMessages();
    EXPECT_EQ(ActiveDataForm(), banks);
    EXPECT_EQ(ActiveTable(), &data.taBanky);
    // The default: the current record of the active window (0100).
    EXPECT_EQ(messages->MsgViewMode(), TfmLsysMsg::kCurrentRecordMessages);
    EXPECT_EQ(messages->windowTitle(), QStringLiteral("Hlášení - Banky/aktuální záznam"));
    EXPECT_EQ(Codes(), QStringList({"B001"}));

    // Another record of the active window.
    Locate(QStringLiteral("0300"));
    Flush();
    EXPECT_EQ(Codes(), QStringList({"B002"}));
    // 0800 has no message, so the list must become empty and not fall back to a wider choice.
    Locate(QStringLiteral("0800"));
    Flush();
    EXPECT_EQ(Codes(), QStringList());

    // The window's messages and those bound to no window.
    messages->SetMsgViewMode(TfmLsysMsg::kActiveFormMessages);
    EXPECT_EQ(messages->windowTitle(), QStringLiteral("Hlášení - Banky"));
    // J001 is missing because it belongs to the window class TfmJine.
    EXPECT_EQ(Codes(), QStringList({"B001", "B002", "T001"}));

    // Activating the messages window itself changes nothing, nor does a
    // focus change inside it move the current message.
    messages->ShowAndActivate();
    Flush();
    EXPECT_EQ(ActiveDataForm(), banks);
    EXPECT_EQ(Codes(), QStringList({"B001", "B002", "T001"}));
    // Codes() left the cursor at the end, so a known message is made current before the call that
    // must not move it.
    GoToMessage(QStringLiteral("T001"));
    messages->ActiveFormChanged();
    EXPECT_EQ(Lsys().taMsg.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("T001"));
    // The type column shows the icon only.
    const int typ = messages->FDBGrid1()->DataSetModel()->columnCount() > 0 ? [&] {
        for (int c = 0; c < messages->FDBGrid1()->ColumnCount(); ++c)
            if (messages->FDBGrid1()->ColumnField(c)->FieldName() == QLatin1String("Typ")) return c;
        return -1;
    }() : -1;
    // The lambda above gives the index of the column Typ, or -1 when there is none; the assert
    // keeps -1 from reaching the delegate check.
    ASSERT_GE(typ, 0);
    EXPECT_NE(messages->FDBGrid1()->itemDelegateForColumn(typ), nullptr);

    // Without an active data window only messages bound to none.
    FreeForm(banks);
    banks = nullptr;
    Flush();
    EXPECT_EQ(ActiveDataForm(), nullptr);
    EXPECT_EQ(messages->windowTitle(), QStringLiteral("Hlášení"));
    EXPECT_EQ(Codes(), QStringList({"T001"}));
}

TEST_F(MessagesWindow, LeadsToTheRecordOfTheMessage)
{
    OpenMessages();
    messages->SetMsgViewMode(TfmLsysMsg::kAllMessages);
    // The register is closed: the dispatcher opens it. Closing it deleted
    // its messages; the check writes them again while it is closed.
    FreeForm(banks);
    banks = nullptr;
    Flush();
    WriteBankMessages();
    GoToMessage(QStringLiteral("B001"));
    // No register is open now, so the jump has to create one. WriteBankMessages left the table on
    // 0300, so finding 0100 afterwards proves that the jump moved it. The focus lands on edNazev
    // because B001 was written with the field Nazev.
    messages->GotoHlaseni();
    Flush();
    ASSERT_NE(TfmTestBanky::Instance, nullptr);
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("0100"));
    EXPECT_EQ(QApplication::focusWidget(), TfmTestBanky::Instance->edNazev);
    EXPECT_EQ(main.Area->activeSubWindow()->widget(), TfmTestBanky::Instance);

    // Tab in the grid of messages jumps as well.
    GoToMessage(QStringLiteral("B002"));
    messages->ShowAndActivate();
    messages->FDBGrid1()->setFocus();
    Flush();
    QTest::keyClick(messages->FDBGrid1(), Qt::Key_Tab);
    Flush();
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("0300"));
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST_F(MessagesWindow, WindowWithAnUnsavedRecordIsNotMoved)
{
    OpenMessages();
    messages->SetMsgViewMode(TfmLsysMsg::kAllMessages);
    Locate(QStringLiteral("0800"));
    // The open edit on 0800 is what makes the window refuse: one message box appears and the table
    // stays on 0800 instead of moving to 0100.
    data.taBanky.Edit();
    GoToMessage(QStringLiteral("B001"));
    messages->GotoHlaseni();
    Flush();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.front(), QStringLiteral("Formulář obsahuje neuložený záznam.\nUkončete nejprve editaci."));
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("0800"));
    // Ends the edit so that TearDown does not close the register over an unsaved record.
    data.taBanky.Cancel();
}

TEST_F(MessagesWindow, MessageOfARemovedRecordIsOfferedForDeletion)
{
    OpenMessages();
    messages->SetMsgViewMode(TfmLsysMsg::kAllMessages);
    Locate(QStringLiteral("0300"));
    data.taBanky.Delete();
    // Counted after the record is gone, so the later comparisons measure only what the answers No
    // and Yes do to the messages.
    const int before = StoredMessages();

    {
        TAnsweringBoxes no(IDNO);
        GoToMessage(QStringLiteral("B002"));
        messages->GotoHlaseni();
        Flush();
        ASSERT_EQ(no.Texts.size(), 1);
        EXPECT_EQ(no.Texts.front(),
                  QStringLiteral("Záznam odpovídající hlášení nenalezen.\nChcete zrušit neplatné hlášení?"));
        EXPECT_EQ(no.Captions.front(), messages->windowTitle());
        EXPECT_EQ(StoredMessages(), before);
        // After No the message is still stored but marked as not valid; it is located again so
        // that the flag is read from the right row.
        GoToMessage(QStringLiteral("B002"));
        EXPECT_FALSE(Lsys().taMsg.FieldByName(QStringLiteral("Valid"))->AsBoolean());
    }
    {
        TAnsweringBoxes yes(IDYES);
        GoToMessage(QStringLiteral("B002"));
        messages->GotoHlaseni();
        Flush();
        // The question comes again although the message is already marked invalid, and this time
        // Yes removes exactly one row.
        EXPECT_EQ(yes.Texts.size(), 1);
        EXPECT_EQ(StoredMessages(), before - 1);
        EXPECT_FALSE(Lsys().taMsg.Locate(QStringLiteral("Kod"), QStringLiteral("B002")));
    }
}

TEST_F(MessagesWindow, SettingsKeepTypesModeAndColours)
{
    OpenMessages();
    messages->SetShownTypes(TfmLsysMsg::kErrors | TfmLsysMsg::kTips);
    messages->SetMsgViewMode(TfmLsysMsg::kActiveFormMessages);
    messages->SetWarningColor(0x00FF00);
    // Freeing the window is what writes the settings, so the file is read only after this and the
    // Flush.
    FreeForm(messages);
    messages = nullptr;
    Flush();
    // The filter went with the window.
    EXPECT_TRUE(Lsys().taMsg.Filter().isEmpty());
    TExIniFile settings(ini.FileName());
    // Each default given here differs from the expected value, so a key missing from the file
    // fails the check instead of passing by chance.
    EXPECT_TRUE(settings.ReadBool(QStringLiteral("LsysMsg"), QStringLiteral("MsgSE"), false));
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("LsysMsg"), QStringLiteral("MsgSW"), true));
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("LsysMsg"), QStringLiteral("MsgVM"), -1), 1);
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("LsysMsg"), QStringLiteral("clW"), -1), 0x00FF00);

    OpenMessages();
    EXPECT_EQ(messages->ShownTypes(), TfmLsysMsg::kErrors | TfmLsysMsg::kTips);
    EXPECT_EQ(messages->MsgViewMode(), TfmLsysMsg::kActiveFormMessages);
    EXPECT_EQ(messages->WarningColor(), 0x00FF00u);
    // The error colour was not changed by the test, so this is the value the window has by
    // default.
    EXPECT_EQ(messages->ErrorColor(), 255u);
    // Both restored settings act together: B002 drops out as a warning, and J001 both as a warning
    // and as a message of another window.
    EXPECT_EQ(Codes(), QStringList({"B001", "T001"}));
}

TEST_F(MessagesWindow, OpenerBringsTheOneWindowToFront)
{
    // The opener answers false when it had to create the window and true when one was already
    // there.
    EXPECT_FALSE(ShowLsysMsgForm());
    Flush();
    ASSERT_NE(fmLsysMsg, nullptr);
    TfmLsysMsg* first = fmLsysMsg;
    // The register is brought to the front first, so the second call has to change the active
    // window to pass.
    banks->ShowAndActivate();
    Flush();
    EXPECT_TRUE(ShowLsysMsgForm());
    Flush();
    EXPECT_EQ(fmLsysMsg, first);
    EXPECT_EQ(main.Area->activeSubWindow()->widget(), first);
    // The member messages stays null in this test, so TearDown does not free this window again.
    FreeForm(first);
    Flush();
    EXPECT_EQ(fmLsysMsg, nullptr);
}

// Runs without the fixture, on a module whose message table was not opened: the window must come
// up with an empty grid and leave the table closed.
TEST(MessagesWithoutCompany, ListIsEmpty)
{
    TFakeMain main;
    TTestIni ini;
    SetTestIniFileName(ini.FileName());
    data::TdmLsys closed;
    TTestLsysMsg* form = CreateForm<TTestLsysMsg>(&closed);
    Flush();
    EXPECT_FALSE(closed.taMsg.Active());
    EXPECT_EQ(form->FDBGrid1()->DataSetModel()->rowCount(), 0);
    // The window refers to the local module, so it is freed and flushed before that module goes
    // out of scope.
    FreeForm(form);
    Flush();
}

}  // namespace
}  // namespace pelorn::shell::test
