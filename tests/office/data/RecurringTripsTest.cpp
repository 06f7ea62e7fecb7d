// Recurring copies of a trip: the refusals before anything is made, the
// copies in the order of their dates with the odometer chain and the
// vehicle's totals, and a run stopped half-way, on both engines.
#include "office/data/OfficeTestSupport.h"

#include "foundation/FDBTable.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class RecurringTrips : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The source: AU1 from its last reading 12500, 40 km, some fuel.
        AddTrip(u"AU1"_s, QDate(2008, 3, 3), 40, 10.0, 300.0);
        ASSERT_EQ(Trips().State(), dataset::TDataSetState::dsBrowse);
        m_sourceKey = Trips().FieldByName(u"Klic"_s)->AsInteger();
    }
    TFTable& Trips() { return K().taJizdy; }
    // The stored trips of AU1 other than the source, by key: date, arrival,
    // start and end reading.
    std::vector<QVariantList> Copies()
    {
        db::SqlBuilder q(u"select "_s);
        q.identList({u"Datum"_s, u"DatumPrij"_s, u"PocStavTachometru"_s, u"KonStavTachometru"_s, u"Ucel"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"KJIZDY.DB"_s))
            .where(db::SqlBuilder::combine(
                db::SqlBuilder::equals({u"Vozidlo"_s}, {u"AU1"_s}), u"and"_s,
                db::SqlBuilder(u"not "_s).append(db::SqlBuilder::equals({u"Klic"_s}, {m_sourceKey}))))
            .raw(u" order by "_s)
            .ident(u"Klic"_s);
        std::vector<QVariantList> out;
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            out.push_back({st.value(0).toDate(), st.value(1).toDate(), st.value(2).toInt(), st.value(3).toInt(),
                           st.value(4).toString()});
        return out;
    }
    int TripCount()
    {
        db::SqlBuilder q(u"select count(*) from "_s);
        q.ident(m_shared->requireTable(u"KJIZDY.DB"_s));
        return m_shared->scalar(q).toInt();
    }
    int m_sourceKey = 0;
};
PELORN_DATA_BOTH_ENGINES(RecurringTrips);

// Four dates make four trips in the list's order, each arriving the day it
// leaves and each starting where the previous one ended; the vehicle's
// totals and last reading follow every copy; all four are marked.
TEST_P(RecurringTrips, FourDatesMakeFourChainedMarkedTrips)
{
    const QList<QDate> dates{QDate(2008, 3, 10), QDate(2008, 3, 17), QDate(2008, 3, 24), QDate(2008, 3, 31)};
    TAnswers answers(IDYES, *m_shared);
    ASSERT_TRUE(K().CheckRecurringTrip());
    ASSERT_TRUE(K().ConfirmRecurringTrips(dates));
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_EQ(answers.Texts[0], u"Vytvořit nové záznamy (4) podle aktuálního záznamu a zadaného opakovaní?"_s);
    std::vector<int> steps;
    EXPECT_EQ(K().CreateRecurringTrips(dates,
                                       [&steps](int done, int total) {
                                           EXPECT_EQ(total, 4);
                                           steps.push_back(done);
                                           return true;
                                       }),
              4);
    EXPECT_EQ(steps, std::vector<int>({1, 2, 3, 4}));
    EXPECT_FALSE(answers.AskedInUnit);
    const std::vector<QVariantList> copies = Copies();
    ASSERT_EQ(copies.size(), 4u);
    int start = 12540;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copies[i][0].toDate(), dates[i]);
        EXPECT_EQ(copies[i][1].toDate(), dates[i]);
        EXPECT_EQ(copies[i][2].toInt(), start);
        EXPECT_EQ(copies[i][3].toInt(), start + 40);
        start += 40;
    }
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU1"_s, u"KonStavTach"_s).toInt(), 12700);
    EXPECT_EQ(VehicleTotals(u"AU1"_s), TripSums(u"AU1"_s));
    EXPECT_EQ(VehicleTotals(u"AU1"_s).value(0).toInt(), 200);
    EXPECT_EQ(Trips().MarkedRows().Count(), 4);
    // The source itself is not marked.
    ASSERT_TRUE(Trips().Locate(u"Klic"_s, m_sourceKey));
    EXPECT_FALSE(Trips().MarkedRows().IsMarked());
}

// A stop asked after the second copy ends the run there with the
// information box; the two copies stay.
TEST_P(RecurringTrips, StopAfterTheCopyInProgressKeepsTheCopiesMade)
{
    const QList<QDate> dates{QDate(2008, 4, 1), QDate(2008, 4, 2), QDate(2008, 4, 3), QDate(2008, 4, 4)};
    TAnswers answers(IDOK, *m_shared);
    EXPECT_EQ(K().CreateRecurringTrips(dates, [](int done, int) { return done < 2; }), 2);
    EXPECT_EQ(answers.Texts, QStringList({u"Vytváření opakovaných záznamů bylo přerušeno uživatelem"_s}));
    EXPECT_EQ(Copies().size(), 2u);
    EXPECT_EQ(Trips().State(), dataset::TDataSetState::dsBrowse);

    // A stop after the last copy has nothing left to stop.
    answers.Texts.clear();
    EXPECT_EQ(K().CreateRecurringTrips({QDate(2008, 4, 5)}, [](int, int) { return false; }), 1);
    EXPECT_TRUE(answers.Texts.isEmpty());
}

// A copy that cannot be stored (the vehicle held by another station, the
// trip not stored alone) is skipped and the run goes on with the next
// date, which starts where the last stored trip ended.
TEST_P(RecurringTrips, FailedCopyIsSkippedAndTheRunGoesOn)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    auto station = std::make_unique<db::Database>(u"Stanice2"_s);
    if (Server())
        station->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        station->setPath(m_sharedFile);
    station->open();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    TFTable& vehicles = K().taAuta;
    vehicles.SetRecordLocks(&mine);
    ASSERT_TRUE(vehicles.Locate(u"Vozidlo"_s, u"AU1"_s));
    theirs.acquire(m_shared->requireTable(u"KAUTA.DB"_s), vehicles.CurrentRecordKey());
    ASSERT_TRUE(Trips().Locate(u"Klic"_s, m_sourceKey));

    TAnswers answers(IDNO, *m_shared);
    const QList<QDate> dates{QDate(2008, 3, 10), QDate(2008, 3, 17), QDate(2008, 3, 24)};
    std::vector<int> steps;
    EXPECT_EQ(K().CreateRecurringTrips(dates,
                                       [&](int done, int) {
                                           steps.push_back(done);
                                           // The other station lets the vehicle go.
                                           if (done == 1)
                                               theirs.releaseAll();
                                           return true;
                                       }),
              2);
    EXPECT_EQ(steps, std::vector<int>({1, 2, 3}));
    ASSERT_EQ(answers.Texts.size(), 1);
    EXPECT_FALSE(answers.AskedInUnit);
    EXPECT_EQ(Trips().State(), dataset::TDataSetState::dsBrowse);
    const std::vector<QVariantList> copies = Copies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0][0].toDate(), dates[1]);
    EXPECT_EQ(copies[0][2].toInt(), 12540);
    EXPECT_EQ(copies[1][0].toDate(), dates[2]);
    EXPECT_EQ(copies[1][2].toInt(), 12580);
    EXPECT_EQ(Trips().MarkedRows().Count(), 2);
    vehicles.SetRecordLocks(nullptr);
}

// The refusals come first and nothing is made after any of them.
TEST_P(RecurringTrips, RefusalsComeBeforeAnythingIsMade)
{
    const int before = TripCount();
    TAnswers answers(IDYES, *m_shared);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<bool()> act;
        QString text;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"a trip in edit", [this] { Trips().Edit(); }, [this] { return K().CheckRecurringTrip(); },
         u"Opakovaný záznam lze vytvořit jen podle nějakého již zadaného a uloženého záznamu."_s,
         [this] { Trips().Cancel(); }},
        {"no vehicle selected", [this] { Trips().SetMasterSource(nullptr); },
         [this] { return K().CheckRecurringTrip(); },
         u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. Přejděte do "
         u"Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový záznam."_s,
         [this] { Trips().SetMasterSource(&K().dsAuta); }},
        {"errors on the trip",
         [this] {
             m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"KJIZDY.DB"_s), {u"KonStavTachometru"_s},
                                                   {5}, db::SqlBuilder::equals({u"Klic"_s}, {m_sourceKey})));
             Trips().Refresh();
             ASSERT_TRUE(Trips().Locate(u"Klic"_s, m_sourceKey));
         },
         [this] { return K().CheckRecurringTrip(); },
         u"Aktuální záznam obsahuje chyby, před vytvořením opakovaných záznamů je třeba chyby opravit.\r\n\r\n"
         u"Chyba: Konečný stav tachometru je menší než počáteční stav. Zkontrolujte a upravte počáteční a koncový "
         u"stav tachometru."_s,
         {}},
        {"past the processed period",
         [this] {
             SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 3, 31)});
             m_ledger->LoadZpracovavaneObdobi();
             m_ledger->SetCheckPeriod(true);
         },
         [this] {
             return K().ConfirmRecurringTrips({QDate(2008, 3, 24), QDate(2008, 3, 31), QDate(2008, 4, 7)});
         },
         u"Datum (okamžik) některého záznamu je mimo zpracovávané období (01.01.2008 - 31.03.2008).\r\nZadejte znovu "
         u"způsob a rozsah opakování záznamu."_s,
         [this] { m_ledger->SetCheckPeriod(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.Texts.clear();
        c.arrange();
        EXPECT_FALSE(c.act());
        ASSERT_FALSE(answers.Texts.isEmpty());
        EXPECT_EQ(answers.Texts.last(), c.text);
        EXPECT_EQ(TripCount(), before);
        if (c.undo)
            c.undo();
    }
    // Answered no, nothing is to be made either.
    TAnswers no(IDNO, *m_shared);
    EXPECT_FALSE(K().ConfirmRecurringTrips({QDate(2008, 3, 10)}));
}

}  // namespace
}  // namespace pelorn::office::test
