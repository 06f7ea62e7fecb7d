/*
 * Exercises the posting of warehouse movements to accounts from the first check of a period to the
 * marks left in the database. Tests of the posting insert movements or stock-document rows through
 * the fixture, call the posting object, and read back the internal documents, the journal, the
 * marks on movements, lines and headers, and the stored posted period. Groups are numbered in the
 * order of their keys, accounts first, so expected document numbers follow from that order and not
 * from the order of insertion. Failures are injected through a static group hook, which stays set
 * until it is replaced or cleared.
 */
#include "warehouse/data/StockPostingATestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"
#include "warehouse/commands/QSStockPostingA.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stand in the
// namespace of QString. The Qt macros open that namespace when Qt is built with one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using pelorn::warehouse::test::StockTest;

namespace {

// The class adds nothing to its base; it gives the parameterised tests below a suite name of their
// own, which the macro after it needs to instantiate them.
class StockPostingA : public test::StockPostingTest {};
PELORN_DATA_BOTH_ENGINES(StockPostingA);

// The check's protocol replaces the one of an earlier check in its folder
// (made when missing); a folder that cannot hold it names the file.
TEST(StockPostingAProtocol, SavedInTheFolderOrTheFileNamed)
{
    // The temporary directory removes itself with everything in it, so the saved protocol and the
    // blocking file need no clean-up.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TStockPostingACheck check;
    check.Protocol = {u"Kontrola záznamů pohybů"_s, u"Chyba: Nevyplněný účet Dal"_s};
    // The folder is only named here, not created: the first save has to make it and the second
    // finds it there.
    const QString folder = dir.filePath(u"Wrk1"_s);
    QString error;
    // The list holds its own copy of check.Protocol, so the assignment in the first pass does not
    // lose the second value. After the loop the check has its original two lines again, and the
    // save into the blocked folder below uses them.
    for (const QStringList& protocol : {QStringList{u"starší"_s, u"kontrola"_s, u"delší"_s}, check.Protocol}) {
        check.Protocol = protocol;
        ASSERT_TRUE(TStockPostingA::SaveCheckProtocol(check, folder, error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
    QFile saved(QDir(folder).filePath(u"Kontroly ZauctA.rtf"_s));
    // Opened without the Text flag, so line ends are compared as the bytes written: one \n after
    // each protocol line, the last one included.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), u"Kontrola záznamů pohybů\nChyba: Nevyplněný účet Dal\n"_s);
    // A plain file where the folder should be.
    QFile blocker(dir.filePath(u"soubor"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path of a plain file is passed as the folder, so no file can be made under it. The
    // message must name the full path of the protocol, not just the folder.
    EXPECT_FALSE(TStockPostingA::SaveCheckProtocol(check, blocker.fileName(), error));
    EXPECT_EQ(error, u"Chyba při zápisu do souboru %1"_s.arg(
                         QDir::toNativeSeparators(QDir(blocker.fileName()).filePath(u"Kontroly ZauctA.rtf"_s))));
}

TEST_P(StockPostingA, OnlyMovementsToPostAreExaminedAndPosted)
{
    // Each row differs from a movement that can be posted in one respect, named beside it. Rows 1
    // and 2 are two lines of the same document SV1, so the line marks can be told apart later.
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});                                                   // posted
    Add({2, u"SV"_s, u"1"_s, 2, D(6), u"504000"_s, u"132000"_s, 1, 50, {}, u"00002"_s});  // warehouse not posted
    Add({3, u"SV"_s, u"2"_s, 1, D(6), u"504000"_s, u"132000"_s, 1, 50, {}, u"00001"_s, u"Z1"_s, true});  // cancelled
    Add({4, u"SV"_s, u"3"_s, 1, D(1, 4)});                                                        // outside the period
    Add({5, u"SV"_s, u"4"_s, 1, D(7), u""_s});                                                    // no account MD
    Add({6, u"SV"_s, u"5"_s, 1, D(8), u"504000"_s, u"132000"_s, 1, 100, {}, u"00001"_s, u""_s});  // no item
    db::WorkDatabase work;
    TStockPostingACheck check;
    EXPECT_FALSE(m_posting->RunChecks(D(1), D(31), check, &work.database()));
    // Only movements 1, 5 and 6 are examined: 2 is in another warehouse, 3 is cancelled and 4 is
    // dated in April. The last two of those examined give the two errors.
    EXPECT_EQ(check.Rows, 3);
    EXPECT_EQ(check.Errors, 2);
    EXPECT_EQ(check.Warnings, 0);
    // An assertion rather than an expectation, because the elements are indexed right after it.
    ASSERT_EQ(check.Messages.size(), 2u);
    EXPECT_EQ(check.Messages[0].Hlaseni, u"Nevyplněný účet Má dáti"_s);
    EXPECT_EQ(check.Messages[0].Doklad, u"SV4"_s);
    EXPECT_EQ(check.Messages[1].Hlaseni, u"Nevyplněná položka skladu"_s);
    // The messages are also written to a table of the work database passed to RunChecks, one row
    // for each message.
    EXPECT_EQ(work.database().rowCount(work.database().requireTable(u"MsgZauctA"_s)), 2);
    EXPECT_EQ(TStockPostingA::CheckOutcomeText(check),
              u"Kontrolované záznamy Pohybů obsahují chyby.\nUkončete průvodce zaúčtováním a chyby opravte."_s);

    TStockPostingAResult result;
    // The run is not held back by the failed check before it: it posts movement 1 and leaves out
    // the two faulty ones without reporting a failure.
    ASSERT_TRUE(m_posting->Run(Options(), result)) << result.Error.toStdString();
    EXPECT_EQ(result.Created, 1);
    for (int klic : {2, 3, 4, 5, 6})
        EXPECT_FALSE(MoveField(klic, u"Zauctovano"_s).toBool()) << klic;
    EXPECT_TRUE(MoveField(1, u"Zauctovano"_s).toBool());
    EXPECT_EQ(MoveField(1, u"DokladUct"_s).toString(), u"ID1"_s);
    // The posting date is the end of the period, the 31st, although the movement is dated the 5th.
    EXPECT_EQ(MoveField(1, u"DatumUctA"_s).toDate(), D(31));
    EXPECT_TRUE(ItemField(u"SV"_s, u"1"_s, 1, u"Uctovano"_s).toBool());
    EXPECT_FALSE(ItemField(u"SV"_s, u"1"_s, 2, u"Uctovano"_s).toBool());
}

TEST_P(StockPostingA, GroupingAndRounding)
{
    // Two movements of one combination in two documents and warehouses, one
    // of another centre, one of other accounts.
    Add({1, u"SV"_s, u"1"_s, 1, D(5), u"504000"_s, u"132000"_s, 2, 100, u"S1"_s});
    // The half cent shows where rounding happens. Without a split by documents the group is 2 *
    // 100 + 1034.565 = 1234.565, posted as 1234.57; split by documents it is 200.00 and 1034.565,
    // the latter posted as 1034.57.
    Add({2, u"SV"_s, u"2"_s, 1, D(6), u"504000"_s, u"132000"_s, 1, 1034.565, u"S1"_s});
    Add({3, u"SV"_s, u"2"_s, 2, D(6), u"504000"_s, u"132000"_s, 1, 10, u"S2"_s});
    // Added last but posted first in both cases, as account 131000 sorts before 504000; that is
    // why ID1 carries 20.00.
    Add({4, u"SP"_s, u"1"_s, 1, D(7), u"131000"_s, u"112000"_s, 1, 20});
    struct Case {
        const char* name;
        bool poDokladech, poSkladech;
        QStringList documents;
    };
    const Case cases[] = {
        {"neither",
         false,
         false,
         {u"ID1 20.00 Zaúčtování skladu [] "_s, u"ID2 1234.57 Zaúčtování skladu [] S1"_s,
          u"ID3 10.00 Zaúčtování skladu [] S2"_s}},
        {"by documents",
         true,
         false,
         {u"ID1 20.00 Zaúčtování skladu SP1 [] "_s, u"ID2 200.00 Zaúčtování skladu SV1 [] S1"_s,
          u"ID3 1034.57 Zaúčtování skladu SV2 [] S1"_s, u"ID4 10.00 Zaúčtování skladu SV2 [] S2"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The groups are read before the run, since a run marks the movements and they would no
        // longer be there to group. Each group here has a non-zero amount, so the number of groups
        // equals the number of documents.
        std::vector<TStockPostingAGroup> groups = m_posting->Groups(Options(c.poDokladech, c.poSkladech));
        EXPECT_EQ(groups.size(), std::size_t(c.documents.size()));
        // The run takes place inside an outer transaction that is rolled back at the end of the
        // pass. The next case therefore finds the movements unposted and its documents start at
        // ID1 again.
        auto tx = m_shared->begin();
        TStockPostingAResult result;
        ASSERT_TRUE(m_posting->Run(Options(c.poDokladech, c.poSkladech), result)) << result.Error.toStdString();
        EXPECT_EQ(Documents(), c.documents);
        tx.rollback();
    }
}

// A group's movements come in the order of their keys, whatever order the
// engine reads them in (added here out of it), with the stock-document line
// each marks.
TEST_P(StockPostingA, GroupMovementsFollowTheirKeys)
{
    Add({7, u"SV"_s, u"1"_s, 1, D(5), u"504000"_s, u"132000"_s, 2, 10});
    Add({3, u"SV"_s, u"2"_s, 1, D(6), u"504000"_s, u"132000"_s, 1, 0.25});
    Add({5, u"SV"_s, u"1"_s, 2, D(5), u"504000"_s, u"132000"_s, 3, 7});
    struct Case {
        const char* name;
        bool poDokladech;
        // The outer vector is the groups in their order, the inner one the movements of a group in
        // ascending key. By documents, SV1 with keys 5 and 7 comes before SV2 with key 3, so the
        // key order holds within a group and not across groups.
        std::vector<std::vector<std::tuple<qint64, QString, int>>> groups;  // key, document, line
    };
    const Case cases[] = {
        {"one group", false, {{{3, u"2"_s, 1}, {5, u"1"_s, 2}, {7, u"1"_s, 1}}}},
        {"by documents", true, {{{5, u"1"_s, 2}, {7, u"1"_s, 1}}, {{3, u"2"_s, 1}}}},
    };
    // Quantity times price: 20, 0.25 and 21, which makes 41.25 in one group, or 41 and 0.25 by
    // documents. All of these are exact in binary, so the totals can be compared with EXPECT_EQ
    // without a tolerance.
    const std::map<qint64, double> amounts{{7, 2 * 10.0}, {3, 0.25}, {5, 3 * 7.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TStockPostingAGroup> groups = m_posting->Groups(Options(c.poDokladech, false));
        ASSERT_EQ(groups.size(), c.groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // The sizes have to agree before the inner loop, which indexes the expected movements
            // by the position of the found ones.
            ASSERT_EQ(groups[g].Movements.size(), c.groups[g].size()) << g;
            double celkem = 0.0;
            for (std::size_t m = 0; m < groups[g].Movements.size(); ++m) {
                const TStockPostingAGroup::TMovement& found = groups[g].Movements[m];
                const auto& [klic, cislo, klicPol] = c.groups[g][m];
                EXPECT_EQ(found.Klic, klic);
                EXPECT_EQ(found.Agenda, u"SO"_s);
                EXPECT_EQ(found.DoklRada, u"SV"_s);
                EXPECT_EQ(found.DoklCislo, cislo);
                EXPECT_EQ(found.KlicPol, klicPol);
                celkem += amounts.at(klic);
            }
            EXPECT_EQ(groups[g].Celkem, celkem) << g;
        }
    }
}

// The posting changes the stock documents and the movements and makes
// internal documents: without the right to edit every stock document, to
// edit every movement, or to append an internal document it writes
// nothing and says which right is missing; with them it posts.
TEST_P(StockPostingA, ThePostingNeedsTheRightsOfWhatItChanges)
{
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});
    data::TBoUser& user = *data::CurrentUser;
    // The rights of every company and of the open one.
    const auto grant = [&](int entity, int level) {
        for (int firma : {data::FirmaAll, data::CurrentFirma()->FirmaId()})
            for (int l : {data::RightRead, data::RightAppend, data::RightEditOwn, data::RightEditAll, data::RightFull})
                user.SetRight(firma, entity, l == level, l);
    };
    const struct {
        int entity, missing, granted;
    } cases[] = {
        {data::EntitySkladoveOperace, data::RightEditAll, data::RightEditAll},
        {data::EntitySklady, data::RightEditAll, data::RightEditAll},
        {data::EntityInterniDoklady, data::RightAppend, data::RightAppend},
    };
    // All three entities get their right first, so that each pass of the next loop lacks a single
    // right and the refusal can come from that one only.
    for (const auto& c : cases)
        grant(c.entity, c.granted);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entity);
        // The user keeps a lesser right to the entity: reading where appending is needed, editing
        // own records where editing all is needed. The refusal must come from the level and not
        // from having no right at all.
        grant(c.entity, c.missing == data::RightAppend ? data::RightRead : data::RightEditOwn);
        // Guards the test itself: if the right were still held, the refusal expected below would
        // prove nothing.
        ASSERT_FALSE(user.HasRight(c.entity, c.missing));
        TStockPostingAResult result;
        EXPECT_FALSE(m_posting->Run(Options(), result));
        EXPECT_EQ(result.Error, data::TBoUser::RightRefusal(c.missing, c.entity).Message());
        EXPECT_EQ(result.Created, 0);
        // Together with the two marks below this shows that the rights are settled before anything
        // is written, whichever of the three is missing.
        EXPECT_TRUE(Documents().isEmpty());
        EXPECT_FALSE(MoveField(1, u"Zauctovano"_s).toBool());
        EXPECT_FALSE(ItemField(u"SV"_s, u"1"_s, 1, u"Uctovano"_s).toBool());
        // Gives the right back before the next entity is tried; after the last pass all three are
        // held again, which the final run relies on.
        grant(c.entity, c.granted);
    }
    TStockPostingAResult result;
    ASSERT_TRUE(m_posting->Run(Options(), result)) << result.Error.toStdString();
    EXPECT_EQ(result.Created, 1);
    EXPECT_TRUE(MoveField(1, u"Zauctovano"_s).toBool());
}

TEST_P(StockPostingA, ProgressStep)
{
    // Up to 100 rows the step is 1, from 101 to 1000 a tenth of the rows, above that a hundredth,
    // rounded down: 101 gives 10, 1000 gives 100, 1001 gives 10. The step for no rows is 1 and not
    // 0. The pairs sit on both sides of each boundary.
    const std::pair<int, int> cases[] = {{0, 1}, {100, 1}, {101, 10}, {150, 15}, {1000, 100}, {1001, 10}, {2500, 25}};
    for (const auto& [rows, step] : cases)
        EXPECT_EQ(TStockPostingA::ProgressStep(rows), step) << rows;
}

TEST_P(StockPostingA, MarkedHeaderStatesFollowTheRunsOfPostingDocuments)
{
    // The posting documents of each header's lines in key order; SV9 lies
    // after the period and keeps what it had.
    const struct {
        QString cislo;
        QStringList doklady;
        QString uctovano, dokladUctA;
        bool dated;
    } cases[] = {
        {u"1"_s, {u"A"_s, u"A"_s, u"B"_s}, u"P"_s, QString(), true},
        {u"2"_s, {u"A"_s, u"B"_s, u"A"_s}, u"P"_s, QString(), true},
        {u"3"_s, {u"A"_s, QString(), u"A"_s}, u"A"_s, u"A"_s, true},
        {u"4"_s, {QString(), QString()}, u"N"_s, QString(), false},
        {u"5"_s, {}, u"N"_s, QString(), false},
    };
    for (const auto& c : cases) {
        // Each header starts as posted to OLD with a date, so the headers expected as N show that
        // old values are cleared and not merely left unset.
        Insert(u"SKLOPERH.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"KdyUskutUP"_s, u"Uctovano"_s, u"DokladUctA"_s, u"DatumUctA"_s},
               {u"SV"_s, c.cislo, D(5), u"A"_s, u"OLD"_s, D(1)});
        // Line keys start at 1 in each header, and the posted lines get the days 4 to 6. None of
        // these is the end of the period, so a date taken from a line would be noticed.
        int klic = 0;
        for (const QString& doklad : c.doklady)
            Insert(u"SKLOPERP.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"Uctovano"_s, u"DokladUctA"_s,
                    u"DatumUctA"_s},
                   {u"SV"_s, c.cislo, ++klic, u"00001"_s, !doklad.isEmpty(),
                    doklad.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(doklad),
                    doklad.isEmpty() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(D(3 + klic))});
    }
    Insert(u"SKLOPERH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"KdyUskutUP"_s, u"Uctovano"_s},
           {u"SV"_s, u"9"_s, D(5, 4), u"N"_s});
    Insert(u"SKLOPERP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"DokladUctA"_s},
           {u"SV"_s, u"9"_s, 1, u"00001"_s, u"A"_s});
    // Reads the headers from the database on each call, so the same expectations serve both ways
    // of setting the states.
    const auto expectStates = [&] {
        for (const auto& c : cases) {
            EXPECT_EQ(HeaderField(u"SV"_s, c.cislo, u"Uctovano"_s).toString(), c.uctovano) << c.cislo.toStdString();
            EXPECT_EQ(HeaderField(u"SV"_s, c.cislo, u"DokladUctA"_s).toString(), c.dokladUctA) << c.cislo.toStdString();
            // The end of the period, not the date of the last posted line.
            EXPECT_EQ(HeaderField(u"SV"_s, c.cislo, u"DatumUctA"_s).toDate(), c.dated ? D(31) : QDate())
                << c.cislo.toStdString();
        }
        EXPECT_EQ(HeaderField(u"SV"_s, u"9"_s, u"Uctovano"_s).toString(), u"N"_s);
        EXPECT_TRUE(HeaderField(u"SV"_s, u"9"_s, u"DatumUctA"_s).isNull());
    };
    // The posting run's statements over the whole period.
    QString error;
    // Called directly and not through Run, as the rows were inserted with their posting documents
    // and there are no movements to post.
    ASSERT_TRUE(m_posting->UpdateSklOperHeaderPosting(D(1), D(31), error)) << error.toStdString();
    {
        SCOPED_TRACE("the posting run");
        expectStates();
    }
    // The invoicing module's walk header by header sets the same, from the
    // states the headers had.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERH.DB"_s),
                                          {u"Uctovano"_s, u"DokladUctA"_s, u"DatumUctA"_s}, {u"A"_s, u"OLD"_s, D(1)},
                                          db::SqlBuilder::equals({u"KdyUskutUP"_s}, {D(5)})));
    // Records each position and count the walk reports. The count is 5 because SV9 is outside the
    // period, and the walk reports both the start, 0 of 5, and the end, 5 of 5.
    std::vector<std::pair<int, int>> told;
    ASSERT_TRUE(m_sklad->MarkSklOperPostedState(
        [&](int position, int count) {
            told.emplace_back(position, count);
            return true;
        },
        error, D(1), D(31)))
        << error.toStdString();
    {
        SCOPED_TRACE("header by header");
        expectStates();
    }
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), std::make_pair(0, 5));
    EXPECT_EQ(told.back(), std::make_pair(5, 5));

    // Stopped by the progress: nothing changes.
    Insert(u"SKLOPERP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"DokladUctA"_s},
           {u"SV"_s, u"5"_s, 1, u"00001"_s, u"C"_s});
    // The callback allows position 0 and refuses the next one. The stop is reported as a failure
    // with a text, and SV5 stays N although its new line now has a document.
    EXPECT_FALSE(m_sklad->MarkSklOperPostedState([](int position, int) { return position == 0; }, error, D(1), D(31)));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(HeaderField(u"SV"_s, u"5"_s, u"Uctovano"_s).toString(), u"N"_s);
    // Without a progress; a period of one day.
    ASSERT_TRUE(m_sklad->MarkSklOperPostedState({}, error, D(5), D(5))) << error.toStdString();
    EXPECT_EQ(HeaderField(u"SV"_s, u"5"_s, u"Uctovano"_s).toString(), u"A"_s);
    EXPECT_EQ(HeaderField(u"SV"_s, u"5"_s, u"DokladUctA"_s).toString(), u"C"_s);
    EXPECT_EQ(HeaderField(u"SV"_s, u"5"_s, u"DatumUctA"_s).toDate(), D(5));
}

TEST_P(StockPostingA, HeaderStatesRepeatAndPostedPeriod)
{
    // SV1: both items in one group; SV2: items of two account pairs; SV3:
    // its only movement without an account.
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});
    Add({2, u"SV"_s, u"1"_s, 2, D(5)});
    Add({3, u"SV"_s, u"2"_s, 1, D(6)});
    Add({4, u"SV"_s, u"2"_s, 2, D(6), u"131000"_s, u"112000"_s});
    Add({5, u"SV"_s, u"3"_s, 1, D(7), u""_s});
    // No period has been posted yet, so there is nothing to overlap and no warning.
    EXPECT_EQ(m_posting->PeriodWarnings(D(1), D(31)), QStringList());
    TStockPostingAOptions options = Options(false, false);
    TStockPostingAResult result;
    ASSERT_TRUE(m_posting->Run(options, result)) << result.Error.toStdString();
    EXPECT_EQ(result.Created, 2);
    EXPECT_EQ(HeaderField(u"SV"_s, u"1"_s, u"Uctovano"_s).toString(), u"A"_s);
    EXPECT_EQ(HeaderField(u"SV"_s, u"1"_s, u"DokladUctA"_s).toString(), u"ID2"_s);
    EXPECT_EQ(HeaderField(u"SV"_s, u"2"_s, u"Uctovano"_s).toString(), u"P"_s);
    EXPECT_EQ(HeaderField(u"SV"_s, u"3"_s, u"Uctovano"_s).toString(), u"N"_s);
    // A successful run stores the beginning and end of its period and also moves the end of the
    // closed period; the warnings at the end of the test are worked out from these.
    EXPECT_EQ(Value(u"SPARAMSKL.DB"_s, u"DatumOdZauctA"_s, {}, {}).toDate(), D(1));
    EXPECT_EQ(Value(u"SPARAMSKL.DB"_s, u"DatumDoZauctA"_s, {}, {}).toDate(), D(31));
    EXPECT_EQ(Value(u"SPARAMSKL.DB"_s, u"ZauctSklADo"_s, {}, {}).toDate(), D(31));
    EXPECT_TRUE(result.Lines.contains(u"Hlavičky skladových operací byly aktualizovány"_s))
        << result.Lines.join(u'\n').toStdString();
    EXPECT_EQ(result.Lines.last(), u"Zaúčtování metodou A bylo provedeno"_s);

    // Back and Next again: nothing new is posted.
    const QStringList documents = Documents();
    // The number of journal rows is kept as well as the documents, as a repeated run could add
    // rows to the journal while the list of documents stayed the same.
    const int journal = JournalRows();
    ASSERT_TRUE(m_posting->Run(options, result)) << result.Error.toStdString();
    // The same result object is passed again, and its count is that of the second run alone: 0,
    // not 2.
    EXPECT_EQ(result.Created, 0);
    EXPECT_EQ(Documents(), documents);
    EXPECT_EQ(JournalRows(), journal);
    // The 15th of March lies inside the posted period and before its end, so the one period gives
    // both warnings, in this order.
    EXPECT_EQ(m_posting->PeriodWarnings(D(15), D(20, 4)),
              (QStringList{u"Zadané období se překrývá s posledním zaúčtovaným obdobím 01.03.2008 - 31.03.2008."_s,
                           u"Zadané období začíná před koncem uzavřeného období skladu (31.03.2008)."_s}));
}

// The headers' posted state that cannot be written (their table gone once
// the group was posted) fails the run with the reason: the document made
// is kept, the posted period is not written, and a run made again marks
// the header.
TEST_P(StockPostingA, HeaderStatesThatCannotBeWrittenFailTheRun)
{
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});
    // The real table name is looked up before the renaming, while the table can still be found
    // under its usual name.
    const QString heads = m_shared->requireTable(u"SKLOPERH.DB"_s);
    const QString aside = heads + u"_stranou"_s;
    const auto rename = [this](const QString& from, const QString& to) {
        m_shared->exec(u"alter table %1 rename to %2"_s.arg(db::quoteIdentifier(from), db::quoteIdentifier(to)));
    };
    // The hook renames the table while the only group is being posted. It must run just once,
    // since a second call would find no table under the old name.
    TStockPostingA::SetGroupHook([&](int) { rename(heads, aside); });
    TStockPostingAResult result;
    // The outcome is kept and checked later, so that the hook is cleared and the table has its
    // name back before any assertion can end the test.
    const bool ok = m_posting->Run(Options(), result);
    TStockPostingA::SetGroupHook({});
    rename(aside, heads);
    EXPECT_FALSE(ok);
    ASSERT_FALSE(result.Error.isEmpty());
    EXPECT_TRUE(result.Lines.contains(u"Při aktualizaci hlaviček skladových operací nastala chyba: "_s + result.Error))
        << result.Lines.join(u'\n').toStdString();
    EXPECT_FALSE(result.Lines.contains(u"Hlavičky skladových operací byly aktualizovány"_s));
    EXPECT_EQ(result.Lines.last(), u"Zaúčtování metodou A skončilo s chybou: \r\n"_s + result.Error);
    // The groups are kept apart from the header step: the document and the movement's mark survive
    // its failure, and only the header and the posted period are left behind.
    EXPECT_EQ(result.Created, 1);
    EXPECT_EQ(Documents().size(), 1);
    EXPECT_TRUE(MoveField(1, u"Zauctovano"_s).toBool());
    EXPECT_EQ(HeaderField(u"SV"_s, u"1"_s, u"Uctovano"_s).toString(), u"N"_s);
    EXPECT_TRUE(Value(u"SPARAMSKL.DB"_s, u"DatumDoZauctA"_s, {}, {}).isNull());

    // There is nothing left to post, yet the run still updates the headers and stores the period,
    // so this work does not depend on a document having been made.
    ASSERT_TRUE(m_posting->Run(Options(), result)) << result.Error.toStdString();
    EXPECT_EQ(result.Created, 0);
    EXPECT_EQ(HeaderField(u"SV"_s, u"1"_s, u"Uctovano"_s).toString(), u"A"_s);
    EXPECT_EQ(HeaderField(u"SV"_s, u"1"_s, u"DokladUctA"_s).toString(), u"ID1"_s);
    EXPECT_EQ(Value(u"SPARAMSKL.DB"_s, u"DatumDoZauctA"_s, {}, {}).toDate(), D(31));
}

// An engine failure in the first pass makes the run again group by group:
// the report says so (the progress starts again from its beginning), and a
// run that then succeeds posts every group once.
TEST_P(StockPostingA, ARunMadeAgainGroupByGroupSaysSo)
{
    Add({1, u"SV"_s, u"1"_s, 1, D(5), u"504000"_s, u"132000"_s, 1, 10});
    Add({2, u"SV"_s, u"2"_s, 1, D(5), u"504000"_s, u"132000"_s, 1, 20, u"S1"_s});
    Add({3, u"SV"_s, u"3"_s, 1, D(5), u"131000"_s, u"112000"_s, 1, 40});
    // The second group fails the first time it is written only.
    int secondGroupWrites = 0;
    // The counter goes up only for group 2, since the left side of the condition is tested first.
    // Its first write throws and its second passes, which gives the 2 expected below.
    TStockPostingA::SetGroupHook([&secondGroupWrites](int group) {
        if (group == 2 && secondGroupWrites++ == 0)
            throw std::runtime_error("Databáze je dočasně nedostupná");
    });
    std::vector<int> positions;
    TStockPostingAResult result;
    // Only positions of the group stage are kept, and the zero that opens the stage is left out.
    // Returning true lets the run go on.
    EXPECT_TRUE(m_posting->Run(Options(), result, [&positions](int stage, int position, int) {
        if (stage == 2 && position > 0)
            positions.push_back(position);
        return true;
    }));
    TStockPostingA::SetGroupHook({});
    EXPECT_EQ(secondGroupWrites, 2);
    // Group 1 was already handled in the first pass, before the failure; neither the count nor the
    // documents may include it twice.
    EXPECT_EQ(result.Created, 3);
    EXPECT_EQ(Documents().size(), 3);
    EXPECT_TRUE(
        result.Lines.contains(u"Databáze ohlásila chybu, zaúčtování se provádí znovu po jednotlivých "
                              u"skupinách: Databáze je dočasně nedostupná"_s))
        << result.Lines.join(u'\n').toStdString();
    EXPECT_EQ(result.Lines.last(), u"Zaúčtování metodou A bylo provedeno"_s);
    // The groups' progress went up to the failure, then from the first group again.
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 3);
}

TEST_P(StockPostingA, FailureInTheThirdGroupKeepsTheFirstTwo)
{
    // Four groups; in key order (131000, 112000), (504000, 132000) without
    // a centre, with S1, with S2.
    Add({1, u"SV"_s, u"1"_s, 1, D(5), u"504000"_s, u"132000"_s, 1, 10});
    Add({2, u"SV"_s, u"2"_s, 1, D(5), u"504000"_s, u"132000"_s, 1, 20, u"S1"_s});
    Add({3, u"SV"_s, u"3"_s, 1, D(5), u"504000"_s, u"132000"_s, 1, 30, u"S2"_s});
    Add({4, u"SV"_s, u"4"_s, 1, D(5), u"131000"_s, u"112000"_s, 1, 40});
    // The engine refuses the writes of the third group after its document was made.
    TStockPostingA::SetGroupHook([](int group) {
        if (group == 3)
            throw std::runtime_error("Zápis byl odmítnut");
    });
    TStockPostingAResult result;
    EXPECT_FALSE(m_posting->Run(Options(), result));
    EXPECT_EQ(result.Error, u"Zápis byl odmítnut"_s);
    EXPECT_EQ(result.Created, 2);
    EXPECT_EQ(result.Lines.last(), u"Zaúčtování metodou A skončilo s chybou: \r\nZápis byl odmítnut"_s);
    EXPECT_EQ(Documents(), (QStringList{u"ID1 40.00 Zaúčtování skladu [] "_s, u"ID2 10.00 Zaúčtování skladu [] "_s}));
    const int journal = JournalRows();
    EXPECT_EQ(journal, 2);
    // The turnovers hold the two kept documents and nothing of the third.
    const auto turnovers = [this] {
        QStringList out;
        // One text per account, debit and credit turnover: the 10.00 document gives 504000 10/0
        // and 132000 0/10. The accounts are in a fixed order, so the lists can be compared whole.
        for (const QString& ucet : {u"504000"_s, u"132000"_s, u"131000"_s, u"112000"_s})
            out << u"%1 %2/%3"_s.arg(ucet)
                       .arg(Value(u"LROZVRH.DB"_s, u"ObratMD"_s, {u"Ucet"_s}, {ucet}).toDouble())
                       .arg(Value(u"LROZVRH.DB"_s, u"ObratD"_s, {u"Ucet"_s}, {ucet}).toDouble());
        return out;
    };
    EXPECT_EQ(turnovers(), (QStringList{u"504000 10/0"_s, u"132000 0/10"_s, u"131000 40/0"_s, u"112000 0/40"_s}));
    for (int klic : {4, 1})
        EXPECT_TRUE(MoveField(klic, u"Zauctovano"_s).toBool()) << klic;
    // Movement 2 is in the group that failed and movement 3 in the one after it; both stay
    // unmarked and without a document number.
    for (int klic : {2, 3}) {
        EXPECT_FALSE(MoveField(klic, u"Zauctovano"_s).toBool()) << klic;
        EXPECT_TRUE(MoveField(klic, u"DokladUct"_s).toString().isEmpty()) << klic;
    }
    EXPECT_FALSE(ItemField(u"SV"_s, u"2"_s, 1, u"Uctovano"_s).toBool());
    // The headers are brought up to date even though the run failed, so SV1 already shows its kept
    // document.
    EXPECT_EQ(HeaderField(u"SV"_s, u"1"_s, u"Uctovano"_s).toString(), u"A"_s);
    EXPECT_EQ(HeaderField(u"SV"_s, u"2"_s, u"Uctovano"_s).toString(), u"N"_s);
    // The number taken for the third document was given back, so the series goes on without a gap.
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"ID"_s}).toString(), u"3"_s);
    EXPECT_TRUE(Value(u"SPARAMSKL.DB"_s, u"DatumDoZauctA"_s, {}, {}).isNull());

    // Again, the documents module refusing the last group's document: the
    // S1 group is posted, the S2 group (now of an unknown centre) is not.
    TStockPostingA::SetGroupHook({});
    // The hook is cleared first, so this failure comes from the documents module itself. Only two
    // groups are left: S1 is posted, which raises 504000 from 10 to 30, and S9 is refused with its
    // own message.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPOHYBY.DB"_s), {u"Stredisko"_s}, {u"S9"_s},
                                          db::SqlBuilder::equals({u"Klic"_s}, {3})));
    EXPECT_FALSE(m_posting->Run(Options(), result));
    EXPECT_EQ(result.Error, u"Neexistující středisko S9"_s);
    EXPECT_EQ(result.Created, 1);
    EXPECT_EQ(Documents().size(), 3);
    EXPECT_TRUE(MoveField(2, u"Zauctovano"_s).toBool());
    EXPECT_FALSE(MoveField(3, u"Zauctovano"_s).toBool());
    EXPECT_EQ(JournalRows(), journal + 1);
    EXPECT_EQ(turnovers(), (QStringList{u"504000 30/0"_s, u"132000 0/30"_s, u"131000 40/0"_s, u"112000 0/40"_s}));
    // A run that kept some groups but failed on a later one still stores no posted period.
    EXPECT_TRUE(Value(u"SPARAMSKL.DB"_s, u"DatumDoZauctA"_s, {}, {}).isNull());
}

// The documents module's open tables are read again once, after the run,
// not after each internal document: the documents and the series' next
// number show the whole run, a failed run's kept part included.
TEST_P(StockPostingA, OpenDocumentTablesAreRefreshedOnceAfterTheRun)
{
    Add({1, u"SV"_s, u"1"_s, 1, D(5), u"504000"_s, u"132000"_s, 1, 10});
    Add({2, u"SV"_s, u"2"_s, 1, D(5), u"504000"_s, u"132000"_s, 1, 20, u"S1"_s});
    Add({3, u"SV"_s, u"3"_s, 1, D(5), u"131000"_s, u"112000"_s, 1, 30});
    TFTable& documents = m_documents->taIntDokl;
    TFTable& series = m_ledger->taDoklRady;
    if (!documents.Active())
        documents.Open();
    ASSERT_TRUE(series.Active());
    int refreshed = 0;
    // Counts how often the open table is read again. The hook notes this count at each group, so a
    // refresh in the middle of a run would show as a number above 0 in the first run.
    documents.AfterRefresh = [&](dataset::TDataSet&) { ++refreshed; };
    std::vector<int> seenInGroups;
    TStockPostingA::SetGroupHook([&](int group) {
        seenInGroups.push_back(refreshed);
        // The third group of the second run, however often it is tried.
        if (group == 3 && seenInGroups.size() > 3)
            throw std::runtime_error("Zápis byl odmítnut");
    });
    TStockPostingAResult result;
    ASSERT_TRUE(m_posting->Run(Options(), result)) << result.Error.toStdString();
    EXPECT_EQ(result.Created, 3);
    EXPECT_EQ(seenInGroups, (std::vector<int>{0, 0, 0}));
    // One refresh for three documents. The open tables then show the whole run without being
    // reopened: three records, and 4 as the next number.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(documents.RecordCount(), 3);
    ASSERT_TRUE(series.Locate(u"Rada"_s, u"ID"_s));
    EXPECT_EQ(series.FieldByName(u"PristiCislo"_s)->AsString(), u"4"_s);

    // A run whose third group fails keeps the first two, and the tables
    // show them.
    Add({4, u"SV"_s, u"4"_s, 1, D(6), u"504000"_s, u"132000"_s, 1, 10});
    Add({5, u"SV"_s, u"5"_s, 1, D(6), u"504000"_s, u"132000"_s, 1, 20, u"S1"_s});
    Add({6, u"SV"_s, u"6"_s, 1, D(6), u"131000"_s, u"112000"_s, 1, 30});
    EXPECT_FALSE(m_posting->Run(Options(), result));
    EXPECT_EQ(result.Created, 2);
    // The failed run adds just one refresh, however many tries its groups took. The two kept
    // documents make five records, and the next number is 6.
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(documents.RecordCount(), 5);
    ASSERT_TRUE(series.Locate(u"Rada"_s, u"ID"_s));
    EXPECT_EQ(series.FieldByName(u"PristiCislo"_s)->AsString(), u"6"_s);
    // The handler refers to a local counter, while the table belongs to the fixture's module and
    // outlives this function.
    documents.AfterRefresh = nullptr;
}

TEST_P(StockPostingA, ZeroGroupIsNeitherPostedNorMarked)
{
    // The group comes to 1 * 100 - 1 * 100 = 0. It counts as skipped and not as an error, so the
    // run succeeds, and its movements and lines stay unmarked.
    Add({1, u"SV"_s, u"1"_s, 1, D(5), u"504000"_s, u"132000"_s, 1, 100});
    Add({2, u"SV"_s, u"1"_s, 2, D(5), u"504000"_s, u"132000"_s, -1, 100});
    Add({3, u"SV"_s, u"2"_s, 1, D(5), u"131000"_s, u"112000"_s, 1, 5});
    TStockPostingAResult result;
    ASSERT_TRUE(m_posting->Run(Options(), result)) << result.Error.toStdString();
    EXPECT_EQ(result.Created, 1);
    EXPECT_EQ(result.Skipped, 1);
    for (int klic : {1, 2}) {
        EXPECT_FALSE(MoveField(klic, u"Zauctovano"_s).toBool());
        EXPECT_TRUE(MoveField(klic, u"DatumUctA"_s).isNull());
    }
    EXPECT_FALSE(ItemField(u"SV"_s, u"1"_s, 1, u"Uctovano"_s).toBool());
    EXPECT_EQ(Documents(), QStringList{u"ID1 5.00 Zaúčtování skladu [] "_s});
}

TEST_P(StockPostingA, SettingsAndCheckOutcome)
{
    QString error;
    // SP is an existing series, but not one of internal documents, so it is refused for its kind.
    EXPECT_FALSE(m_posting->CheckSettings(u"SP"_s, error));
    EXPECT_EQ(error, u"Dokladová řada pro zaúčtování není interní doklad."_s);
    EXPECT_TRUE(m_posting->CheckSettings(u"ID"_s, error));
    TStockPostingAResult result;
    TStockPostingAOptions options = Options();
    options.Rada = u"SP"_s;
    EXPECT_FALSE(m_posting->Run(options, result));
    // Run checks the settings again itself and stops there; its report then holds this single
    // line.
    EXPECT_EQ(result.Lines, QStringList{u"Chyba vstupních podmínek zaúčtování metodou A"_s});
    TStockPostingACheck check;
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});
    EXPECT_TRUE(m_posting->RunChecks(D(1), D(31), check));
    EXPECT_EQ(TStockPostingA::CheckOutcomeText(check),
              u"Kontrolované záznamy Pohybů jsou bez chyby.\nMůžete pokračovat tlačítkem Další."_s);
    // The period is the second line of the protocol. Using value() gives an empty text if the
    // protocol is shorter, so the test fails with a readable message instead of reading past the
    // end.
    EXPECT_EQ(check.Protocol.value(1), u"Kontrolované období od 01.03.2008 do 31.03.2008"_s);
    // A synthetic account with sub-accounts.
    Add({2, u"SV"_s, u"2"_s, 1, D(5), u"132"_s});
    EXPECT_FALSE(m_posting->RunChecks(D(1), D(31), check));
    ASSERT_EQ(check.Messages.size(), 1u);
    EXPECT_EQ(check.Messages[0].Hlaseni, u"Na zadaný účet 132 nelze účtovat. Zkontrolujte nastavení AU."_s);
}

}  // namespace
