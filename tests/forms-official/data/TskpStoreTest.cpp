// A filled form stored from its filler's result, on each engine: the row
// the result leaves, one row however often the form is applied, what a
// later store keeps, and nothing stored when the store is refused or fails.
#include "forms-official/data/QTskpBody.h"
#include "forms-official/data/QTskpDb.h"
#include "forms-official/data/QTskpFiller.h"

#include "data/DataModLsys.h"
#include "data/DataModuleTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

class TskpResultStore : public data::test::CompanyEngineTest {
protected:
    void SetUp() override
    {
        data::test::CompanyEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenModules();
        for (int right : {kRightTskpNew, kRightTskpOpenSave})
            data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, right);
    }
    void TearDown() override
    {
        SetTskpStoreTestHook({});
        if (m_station && m_shared && m_shared->session())
            m_shared->session()->clearRecordLockOwner();
        m_theirs.reset();
        m_station.reset();
        data::test::CompanyEngineTest::TearDown();
    }
    static TTskpResult Result(const QString& defId, const QString& rok = u"2008"_s)
    {
        TTskpResult r;
        r.DefID = defId;
        r.PeriodYear = rok.toInt();
        r.Caption = u"Přiznání"_s;
        r.SysComment = u"řádné"_s;
        r.Comment = u"pro klienta"_s;
        r.Period = u"\"leden\""_s;
        r.Characteristics = u"IČO 12345678"_s;
        r.Body =
            u"[FormHead]\r\nDefID=%1\r\nGroup=Daně\r\nSubGroup=DPH\r\nModifiedTime=0,5\r\n[Values]\r\nRok=%2\r\n"_s.arg(
                defId, rok);
        r.Priloha = u"<p>příloha</p>"_s;
        r.Poznamka = u"<p>poznámka</p>"_s;
        return r;
    }
    int Forms() { return CountRows(kTskpTable); }
    int Memos() { return CountRows(m_lsys->taMemo.TableName()); }
    QString Memo(const QString& keyField, int klic)
    {
        const QString forms = db::quoteIdentifier(m_shared->requireTable(kTskpTable));
        const QString memo = db::quoteIdentifier(m_shared->requireTable(m_lsys->taMemo.TableName()));
        return Scalar(u"SELECT m.\"Poznamka\" FROM %1 m JOIN %2 t ON m.\"Klic\" = t.%3 WHERE t.\"Klic\" = ?"_s.arg(
                          memo, forms, db::quoteIdentifier(keyField)),
                      {klic})
            .toString();
    }
    void SetColumns(int klic, const QString& set, const QVariantList& values)
    {
        QVariantList all = values;
        all << klic;
        m_shared->exec(
            u"UPDATE %1 SET %2 WHERE \"Klic\" = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(kTskpTable)), set),
            all);
    }
    // Another station ("Novák" at "ST2") edits the row.
    void HoldByAnotherStation(int klic)
    {
        db::RecordLocks::ensureLockTable(*m_shared);
        ASSERT_TRUE(m_shared->session());
        m_shared->session()->setRecordLockOwner({u"Já"_s, u"ST1"_s, 1});
        m_station = std::make_unique<db::Database>(u"Stanice2"_s);
        if (Server())
            m_station->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            m_station->setPath(m_sharedFile);
        m_station->open();
        m_theirs = std::make_unique<db::RecordLocks>(*m_station, db::LockOwner{u"Novák"_s, u"ST2"_s, 2});
        m_theirs->acquire(m_shared->requireTable(kTskpTable), QString::number(klic));
    }

    std::unique_ptr<db::Database> m_station;
    std::unique_ptr<db::RecordLocks> m_theirs;
};

PELORN_DATA_BOTH_ENGINES(TskpResultStore);

TEST_P(TskpResultStore, TheRowAResultLeaves)
{
    struct Case {
        const char* name;
        QString defId;
        QString period;
        int tskp;
        QString storedPeriod;
    };
    const Case cases[] = {
        {"a definition named by text", u"dz_07DPH5401_14"_s, u"\"leden\""_s, -1, u"leden"_s},
        {"a numbered definition", u"5401"_s, u"2008"_s, -5401, u"2008"_s},
        {"four comma parts keep the fourth", u"x"_s, u"a,\"b\",c,\"1. čtvrtletí\""_s, -1, u"1. čtvrtletí"_s},
        {"five parts keep the last two", u"x"_s, u"a,b,c,d,e"_s, -1, u"d,e"_s},
    };
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTskpResult result = Result(c.defId);
        result.Period = c.period;
        result.Locked = true;
        TTskpStoreState state;
        ASSERT_FALSE(StoreTskpResult(*m_shared, result, state));
        EXPECT_TRUE(state.SavedOnce);
        TTskpRow row;
        ASSERT_TRUE(LoadTskpRow(*m_shared, state.Klic, row));
        EXPECT_EQ(row.Tskp, c.tskp);
        EXPECT_EQ(row.Period, c.storedPeriod);
        EXPECT_EQ(row.DefID, c.defId);
        EXPECT_EQ(row.DefGroup, u"Daně"_s);
        EXPECT_EQ(row.SubGroup, u"DPH"_s);
        EXPECT_DOUBLE_EQ(row.DobaUprav, 0.5);
        EXPECT_EQ(row.RokZdanovaciObdobi, 2008);
        EXPECT_EQ(row.RokPodani, QDate::currentDate().year());
        EXPECT_EQ(row.Caption, u"Přiznání"_s);
        EXPECT_EQ(row.SysPozn, u"řádné"_s);
        EXPECT_EQ(row.UsrPozn, u"pro klienta"_s);
        EXPECT_EQ(row.Characteristics, u"IČO 12345678"_s);
        EXPECT_TRUE(row.UsrLock);
        EXPECT_EQ(row.AuxOrder, 0);
        EXPECT_EQ(row.Body, result.Body);
        EXPECT_GE(row.Porizeno, before);
        EXPECT_EQ(state.KnownZmeneno, row.Zmeneno);
        EXPECT_EQ(Memo(u"PoznKlic"_s, state.Klic), u"<p>příloha</p>"_s);
        EXPECT_EQ(Memo(u"PoznamkaKlic"_s, state.Klic), u"<p>poznámka</p>"_s);
    }
    EXPECT_EQ(Forms(), 4);
}

// Apply stores and keeps the form, Save stores it again and closes: one
// row. A later store keeps the creation, the filing year and the order of
// an old form and stamps only its change; an emptied note goes with it.
TEST_P(TskpResultStore, ApplyThenSaveKeepOneRowAndItsCreation)
{
    TTskpFillSession session(*m_shared, {});
    TTskpResult first = Result(u"dz_07DPH5401_14"_s);
    first.OpenDays = 0.25;
    ASSERT_FALSE(session.Apply(first));
    EXPECT_FALSE(session.Closed());
    const int klic = session.State().Klic;
    ASSERT_NE(klic, 0);
    TTskpResult changed = Result(u"dz_07DPH5401_14"_s, u"2009"_s);
    changed.AuxSubTskp = 3;
    changed.OpenDays = 0.5;
    ASSERT_FALSE(session.Save(changed));
    EXPECT_TRUE(session.Closed());
    EXPECT_EQ(session.State().Klic, klic);
    EXPECT_EQ(Forms(), 1);

    const QDateTime old(QDate(2015, 4, 1), QTime(8, 30));
    SetColumns(klic, u"\"Porizeno\" = ?, \"Zmeneno\" = ?, \"RokPodani\" = ?, \"AuxOrder\" = ?"_s, {old, old, 2016, 7});
    TTskpRow row;
    ASSERT_TRUE(LoadTskpRow(*m_shared, klic, row));
    TTskpFillSession later(*m_shared, {row.Body, false, klic, row.Zmeneno});
    changed.Poznamka.clear();
    const int memos = Memos();
    ASSERT_FALSE(later.Save(changed));
    ASSERT_TRUE(LoadTskpRow(*m_shared, klic, row));
    EXPECT_EQ(row.Porizeno, old);
    EXPECT_EQ(row.RokPodani, 2016);
    EXPECT_EQ(row.AuxOrder, 7);
    EXPECT_EQ(row.AuxSubTskp, 3);
    EXPECT_EQ(row.RokZdanovaciObdobi, 2009);
    EXPECT_DOUBLE_EQ(row.DobaOtevreni, 1.25);  // the open times add up
    EXPECT_GT(row.Zmeneno, old);
    EXPECT_EQ(Memos(), memos - 1);
    EXPECT_EQ(Forms(), 1);
}

// A form of the built-in kind keeps its value lines; having no
// "ModifiedTime" of its own, its editing time adds up in DobaUprav. The
// request of a stored form reads it back with its note and memo texts.
TEST_P(TskpResultStore, ValueLinesAddTheirEditingTimeAndReadBack)
{
    TTskpFillSession session(*m_shared, {});
    TTskpResult r = Result(u"12"_s);
    r.Body = u"Jmeno=1;0;Novák;Novák;\r\n"_s;
    r.EditDays = 0.25;
    ASSERT_FALSE(session.Apply(r));
    const int klic = session.State().Klic;
    SetColumns(klic, u"\"Tskp\" = ?"_s, {12});  // a form of the built-in kind
    r.EditDays = 0.5;
    ASSERT_FALSE(session.Apply(r));

    TFormFillerRequest request;
    ASSERT_TRUE(ReadTskpFillerRequest(*m_shared, klic, request));
    EXPECT_TRUE(request.ValueLines);
    EXPECT_EQ(request.DefID, u"12"_s);
    EXPECT_EQ(request.DataText, r.Body);
    EXPECT_EQ(request.Klic, klic);
    EXPECT_FALSE(request.Locked);
    EXPECT_EQ(request.UsrPozn, u"pro klienta"_s);
    EXPECT_EQ(request.Priloha, u"<p>příloha</p>"_s);
    EXPECT_EQ(request.Poznamka, u"<p>poznámka</p>"_s);
    EXPECT_DOUBLE_EQ(request.DobaUprav, 0.75);
    EXPECT_EQ(request.Zmeneno, session.State().KnownZmeneno);

    // A form data text takes its editing time from its header.
    TTskpFillSession text(*m_shared, {});
    ASSERT_FALSE(text.Apply(Result(u"dz_T"_s)));
    ASSERT_TRUE(ReadTskpFillerRequest(*m_shared, text.State().Klic, request));
    EXPECT_FALSE(request.ValueLines);
    EXPECT_DOUBLE_EQ(request.DobaUprav, 0.5);
    EXPECT_FALSE(ReadTskpFillerRequest(*m_shared, 999999, request));
}

// A closing window adds its times to its row: the open time always, the
// editing time only to a row of value lines (a form data text keeps its own
// in its text); the change time stays. Without a row nothing is written; a
// row held by another station or gone is refused and keeps its times.
TEST_P(TskpResultStore, AClosingWindowAddsItsTimes)
{
    TTskpFillSession text(*m_shared, {});
    ASSERT_FALSE(text.Apply(Result(u"dz_T"_s)));  // ModifiedTime 0,5
    TTskpFillSession lines(*m_shared, {});
    TTskpResult r = Result(u"12"_s);
    r.Body = u"Jmeno=1;0;Novák;Novák;\r\n"_s;
    r.EditDays = 0.25;
    ASSERT_FALSE(lines.Apply(r));
    SetColumns(lines.State().Klic, u"\"Tskp\" = ?"_s, {12});
    const auto column = [this](int klic, const QString& name) {
        return Scalar(u"SELECT %1 FROM %2 WHERE \"Klic\" = ?"_s.arg(
                          db::quoteIdentifier(name), db::quoteIdentifier(m_shared->requireTable(kTskpTable))),
                      {klic});
    };
    struct Case {
        TTskpFillSession* session;
        double doba;  // DobaUprav afterwards
    };
    for (const Case& c : {Case{&text, 0.5}, Case{&lines, 0.375}}) {
        const int klic = c.session->State().Klic;
        const QVariant zmeneno = column(klic, u"Zmeneno"_s);
        const double opened = column(klic, u"DobaOtevreni"_s).toDouble();
        EXPECT_FALSE(c.session->AddWindowTimes(0.5, 0.125));
        EXPECT_DOUBLE_EQ(column(klic, u"DobaOtevreni"_s).toDouble(), opened + 0.5);
        EXPECT_DOUBLE_EQ(column(klic, u"DobaUprav"_s).toDouble(), c.doba);
        EXPECT_EQ(column(klic, u"Zmeneno"_s), zmeneno);
    }

    TTskpFillSession unsaved(*m_shared, {});
    EXPECT_FALSE(unsaved.AddWindowTimes(1, 1));
    EXPECT_EQ(Forms(), 2);
    EXPECT_EQ(AddTskpWindowTimes(*m_shared, 999999, 1, 1).Code(), kTskpMissing);

    const int klic = lines.State().Klic;
    const double opened = column(klic, u"DobaOtevreni"_s).toDouble();
    HoldByAnotherStation(klic);
    EXPECT_EQ(lines.AddWindowTimes(1, 1), dataset::TRefusal::RecordLocked(u"Novák"_s, u"ST2"_s));
    EXPECT_DOUBLE_EQ(column(klic, u"DobaOtevreni"_s).toDouble(), opened);
}

TEST_P(TskpResultStore, CancelOnANewFormStoresNothing)
{
    TTskpFillSession session(*m_shared, {});
    session.Cancel();
    EXPECT_TRUE(session.Closed());
    EXPECT_TRUE(session.IsNew());
    EXPECT_EQ(Forms(), 0);
    EXPECT_EQ(Memos(), 0);
}

// A store that fails inside its unit leaves no row and no memo text; the
// session is as before, and the retry stores the same values once.
TEST_P(TskpResultStore, AFailedStoreKeepsTheFormForARetry)
{
    TTskpFillSession session(*m_shared, {});
    SetTskpStoreTestHook([] { throw std::runtime_error("disk full"); });
    EXPECT_THROW(session.Save(Result(u"x"_s)), std::runtime_error);
    EXPECT_TRUE(session.IsNew());
    EXPECT_FALSE(session.SavedOnce());
    EXPECT_FALSE(session.Closed());
    EXPECT_EQ(Forms(), 0);
    EXPECT_EQ(Memos(), 0);
    SetTskpStoreTestHook({});
    ASSERT_FALSE(session.Save(Result(u"x"_s)));
    EXPECT_EQ(Forms(), 1);
    EXPECT_EQ(Memos(), 2);

    // The same for an edit: the stored row keeps its values.
    TTskpFillSession edit(*m_shared, {Result(u"x"_s).Body, false, session.State().Klic, session.State().KnownZmeneno});
    SetTskpStoreTestHook([] { throw std::runtime_error("disk full"); });
    TTskpResult changed = Result(u"x"_s, u"2010"_s);
    changed.Priloha = u"jiná"_s;
    EXPECT_THROW(edit.Apply(changed), std::runtime_error);
    TTskpRow row;
    ASSERT_TRUE(LoadTskpRow(*m_shared, session.State().Klic, row));
    EXPECT_EQ(row.RokZdanovaciObdobi, 2008);
    EXPECT_EQ(Memo(u"PoznKlic"_s, row.Klic), u"<p>příloha</p>"_s);
    SetTskpStoreTestHook({});
    ASSERT_FALSE(edit.Apply(changed));
    ASSERT_TRUE(LoadTskpRow(*m_shared, row.Klic, row));
    EXPECT_EQ(row.RokZdanovaciObdobi, 2010);
    EXPECT_EQ(Memo(u"PoznKlic"_s, row.Klic), u"jiná"_s);
}

TEST_P(TskpResultStore, RefusalsStoreNothing)
{
    TTskpStoreState stored;
    ASSERT_FALSE(StoreTskpResult(*m_shared, Result(u"x"_s), stored));
    TTskpRow row;
    ASSERT_TRUE(LoadTskpRow(*m_shared, stored.Klic, row));
    const TTskpResult changed = Result(u"x"_s, u"2011"_s);

    // Another station changed the row: the question, then the overwrite.
    SetColumns(stored.Klic, u"\"UsrPozn\" = ?, \"Zmeneno\" = ?"_s,
               {u"jejich"_s, QDateTime(QDate(2030, 1, 1), QTime(1, 0))});
    TTskpFillSession session(*m_shared, {row.Body, false, stored.Klic, row.Zmeneno});
    dataset::TRefusal refusal = session.Apply(changed);
    EXPECT_EQ(refusal.Code(), kTskpChangedElsewhere);
    EXPECT_TRUE(refusal.IsDecision());
    EXPECT_TRUE(refusal.Message().contains(u"změněn jiným uživatelem"_s));
    ASSERT_TRUE(LoadTskpRow(*m_shared, stored.Klic, row));
    EXPECT_EQ(row.UsrPozn, u"jejich"_s);
    session.OverwriteOthersChange();
    ASSERT_FALSE(session.Apply(changed));
    ASSERT_TRUE(LoadTskpRow(*m_shared, stored.Klic, row));
    EXPECT_EQ(row.RokZdanovaciObdobi, 2011);
    // The next change of ours needs no question.
    EXPECT_FALSE(session.Apply(Result(u"x"_s, u"2012"_s)));

    // Another station edits the row: refused with its holder.
    HoldByAnotherStation(stored.Klic);
    ASSERT_FALSE(HasFatalFailure());
    refusal = session.Apply(Result(u"x"_s, u"2013"_s));
    EXPECT_EQ(refusal, dataset::TRefusal::RecordLocked(u"Novák"_s, u"ST2"_s));
    ASSERT_TRUE(LoadTskpRow(*m_shared, stored.Klic, row));
    EXPECT_EQ(row.RokZdanovaciObdobi, 2012);
    m_theirs->releaseAll();

    // A form the user locked, a row gone, a missing right.
    TTskpFillSession readOnly(*m_shared, {row.Body, true, stored.Klic, {}});
    EXPECT_TRUE(readOnly.Apply(changed));
    SetColumns(stored.Klic, u"\"UsrLock\" = ?"_s, {true});
    TTskpStoreState state{stored.Klic, true, {}, false};
    EXPECT_EQ(StoreTskpResult(*m_shared, changed, state).Code(), kTskpLockedByUser);
    TTskpStoreState gone{stored.Klic + 100, true, {}, false};
    EXPECT_EQ(StoreTskpResult(*m_shared, changed, gone).Code(), kTskpMissing);
    data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, false, kRightTskpNew);
    TTskpStoreState fresh;
    EXPECT_EQ(StoreTskpResult(*m_shared, changed, fresh), data::TBoUser::RightRefusal(kRightTskpNew, kEntityTiskopisy));
    EXPECT_TRUE(fresh.IsNew());
    ASSERT_TRUE(LoadTskpRow(*m_shared, stored.Klic, row));
    EXPECT_EQ(row.RokZdanovaciObdobi, 2012);
    EXPECT_EQ(Forms(), 1);
}

}  // namespace
}  // namespace pelorn::forms_official
