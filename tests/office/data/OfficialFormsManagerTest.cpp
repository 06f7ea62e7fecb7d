// The commands of the forms manager on the office module's forms table, on
// both engines: lock and unlock, delete, copy, the rights of each command
// and a form another station holds.
#include "office/data/OfficeTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "forms-official/data/QTskpManager.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using namespace forms_official;
using namespace Qt::Literals::StringLiterals;

class OfficialFormsManager : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int right : {kRightTskpNew, kRightTskpOpenSave, kRightTskpDelete, kRightTskpLock})
            data::CurrentUser->SetRight(data::FirmaAll, data::EntityTiskopisy, true, right);
    }
    void AddForm(int klic, int tskp, bool locked = false, const QVariant& poznKlic = {})
    {
        Insert(u"KTSKP.DB"_s,
               {u"Klic"_s, u"Tskp"_s, u"UsrLock"_s, u"RokZdanovaciObdobi"_s, u"RokPodani"_s, u"Caption"_s, u"Period"_s,
                u"Body"_s, u"PoznKlic"_s, u"Porizeno"_s, u"Zmeneno"_s},
               {klic, tskp, locked, 2025, 2026, u"Přiznání %1"_s.arg(klic), u"2025"_s, u"[FormHead]\r\nDefID=7\r\n"_s,
                poznKlic, QDateTime(QDate(2026, 1, 5), QTime(8, 0)), QDateTime(QDate(2026, 1, 6), QTime(9, 0))});
    }
    QVariant Form(int klic, const QString& field)
    {
        return Stored(u"KTSKP.DB"_s, u"Klic"_s, QString::number(klic), field);
    }
    QString Memo(const QVariant& klic)
    {
        return Scalar(u"select \"Poznamka\" from %1 where \"Klic\" = ?"_s.arg(
                          db::quoteIdentifier(m_shared->requireTable(u"LMEMO.DB"_s))),
                      {klic})
            .toString();
    }
    TFTable& Forms() { return K().taTskp; }
    std::function<bool(int)> Remove()
    {
        return [this](int klic) { return K().DeleteTskp(klic); };
    }
};
PELORN_DATA_BOTH_ENGINES(OfficialFormsManager);

// Lock and unlock; a locked form is not deleted; an unlocked one goes with
// its memo text; a key that is gone is reported as not found.
TEST_P(OfficialFormsManager, LockUnlockAndDelete)
{
    AddForm(1, -7, false, 41);
    Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {41, u"Poznámka k přiznání"_s});
    Forms().Refresh();

    TTskpCommandResult r = ToggleTskpLock(Forms(), 1);
    EXPECT_TRUE(r.Found && r.Done && !r.Refusal);
    EXPECT_TRUE(Form(1, u"UsrLock"_s).toBool());
    r = DeleteTskpForm(Forms(), 1, Remove());
    EXPECT_FALSE(r.Done);
    EXPECT_EQ(r.Refusal.Message(), u"Zamknutý tiskopis nelze smazat."_s);
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 1);

    r = ToggleTskpLock(Forms(), 1);
    EXPECT_TRUE(r.Done);
    EXPECT_FALSE(Form(1, u"UsrLock"_s).toBool());
    r = DeleteTskpForm(Forms(), 1, Remove());
    EXPECT_TRUE(r.Done && !r.Refusal);
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 0);
    EXPECT_EQ(CountRows(u"LMEMO.DB"_s), 0);

    for (const TTskpCommandResult& gone :
         {ToggleTskpLock(Forms(), 1), DeleteTskpForm(Forms(), 1, Remove()), CopyTskpForm(Forms(), 1)})
        EXPECT_TRUE(!gone.Found && !gone.Done && !gone.Refusal);
}

// A form of the external kind is copied with its own key, unlocked, with
// its memo text under a key of its own (deleting the copy keeps the
// original's text); a form of the built-in window is not copied.
TEST_P(OfficialFormsManager, CopyOnlyExternalFormsWithTheirOwnTexts)
{
    AddForm(1, -7, true, 41);
    Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {41, u"Poznámka k přiznání"_s});
    AddForm(2, 14);
    Forms().Refresh();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    TTskpCommandResult r = CopyTskpForm(Forms(), 1);
    ASSERT_TRUE(r.Done && !r.Refusal);
    ASSERT_GT(r.NewKlic, 2);
    EXPECT_EQ(Form(r.NewKlic, u"Tskp"_s).toInt(), -7);
    EXPECT_EQ(Form(r.NewKlic, u"Caption"_s).toString(), u"Přiznání 1"_s);
    EXPECT_EQ(Form(r.NewKlic, u"Body"_s).toString(), u"[FormHead]\r\nDefID=7\r\n"_s);
    EXPECT_EQ(Form(r.NewKlic, u"RokZdanovaciObdobi"_s).toInt(), 2025);
    EXPECT_FALSE(Form(r.NewKlic, u"UsrLock"_s).toBool());
    EXPECT_GE(Form(r.NewKlic, u"Porizeno"_s).toDateTime(), before);
    EXPECT_GE(Form(r.NewKlic, u"Zmeneno"_s).toDateTime(), before);
    const QVariant copiedMemo = Form(r.NewKlic, u"PoznKlic"_s);
    EXPECT_NE(copiedMemo.toInt(), 41);
    EXPECT_EQ(Memo(copiedMemo), u"Poznámka k přiznání"_s);
    EXPECT_TRUE(K().DeleteTskp(r.NewKlic));
    EXPECT_EQ(Memo(41), u"Poznámka k přiznání"_s);

    const int rows = CountRows(u"KTSKP.DB"_s);
    r = CopyTskpForm(Forms(), 2);
    EXPECT_TRUE(r.Found && !r.Done && !r.Refusal);
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), rows);
}

// Each command checks its own right even when the window would hide it,
// and refuses a form another station holds, naming the holder; nothing
// changes either way.
TEST_P(OfficialFormsManager, RightsAndAFormHeldElsewhere)
{
    AddForm(1, -7);
    Forms().Refresh();
    struct Case {
        int right;
        std::function<TTskpCommandResult()> command;
    };
    const Case cases[] = {
        {kRightTskpLock, [this] { return ToggleTskpLock(Forms(), 1); }},
        {kRightTskpDelete, [this] { return DeleteTskpForm(Forms(), 1, Remove()); }},
        {kRightTskpNew, [this] { return CopyTskpForm(Forms(), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityTiskopisy, false, c.right);
        const TTskpCommandResult r = c.command();
        EXPECT_FALSE(r.Done);
        EXPECT_EQ(r.Refusal.Code(), data::kRefusalRightMissing);
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityTiskopisy, true, c.right);
    }

    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    Forms().SetRecordLocks(&mine);
    ASSERT_TRUE(Forms().Locate(u"Klic"_s, 1));
    theirs.acquire(m_shared->requireTable(u"KTSKP.DB"_s), Forms().CurrentRecordKey());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        const TTskpCommandResult r = c.command();
        EXPECT_TRUE(r.Found);
        EXPECT_FALSE(r.Done);
        EXPECT_EQ(r.Refusal.Code(), dataset::kRefusalRecordLocked);
        EXPECT_TRUE(r.Refusal.Message().contains(u"Svoboda"_s)) << r.Refusal.Message().toStdString();
    }
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 1);
    EXPECT_FALSE(Form(1, u"UsrLock"_s).toBool());

    theirs.releaseAll();
    EXPECT_TRUE(ToggleTskpLock(Forms(), 1).Done);
    EXPECT_FALSE(mine.holds(m_shared->requireTable(u"KTSKP.DB"_s), Forms().CurrentRecordKey()));
    Forms().SetRecordLocks(nullptr);
}

}  // namespace
}  // namespace pelorn::office::test
