#include "admin/data/QGUdrzbaItem.h"

#include "data/DAbs.h"
#include "platform/dataset/DataSetTypes.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

// A company item without folders whose data phase is the test's.
class ScriptedItem : public TUdrzbaFirmaItem {
public:
    explicit ScriptedItem(std::function<void(TUdrzbaItem&)> steps)
        : TUdrzbaFirmaItem(1, QStringLiteral("Firma"), QString(), QString()), m_steps(std::move(steps))
    {
    }

protected:
    void RunDataSteps() override { m_steps(*this); }

private:
    std::function<void(TUdrzbaItem&)> m_steps;
};

class UdrzbaItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UdrzbaEnvironment() = TUdrzbaEnvironment();
        UdrzbaEnvironment().OpenFirmaById = [](int, QString&) { return true; };
        UdrzbaEnvironment().ProcessMessages = [this] { ++m_pumps; };
    }
    void TearDown() override { UdrzbaEnvironment() = TUdrzbaEnvironment(); }
    int m_pumps = 0;
};

TEST_F(UdrzbaItemTest, TablePhaseModeFollowsTheOptions)
{
    TUdrzbaOptions o;
    EXPECT_EQ(TablePhaseMode(o), 0);
    o.RepairTables = true;
    EXPECT_EQ(TablePhaseMode(o), 1);
    o.RebuildAll = true;
    EXPECT_EQ(TablePhaseMode(o), 2);
    o.SkipVerify = true;
    EXPECT_EQ(TablePhaseMode(o), 3);
}

TEST_F(UdrzbaItemTest, ItemWithoutFoldersFinishesBothPhases)
{
    bool dataRan = false;
    ScriptedItem item([&](TUdrzbaItem& i) {
        dataRan = true;
        EXPECT_TRUE(i.CanContinueDataSteps());
    });
    EXPECT_TRUE(item.CanContinueDataSteps());  // not started yet
    EXPECT_TRUE(item.ElapsedText().isEmpty());
    EXPECT_FALSE(item.Run(TUdrzbaOptions()));
    EXPECT_TRUE(dataRan);
    EXPECT_TRUE(item.Folders.isEmpty());
    EXPECT_EQ(item.TableLevel, 0);
    EXPECT_EQ(item.State(), kFinished);
    EXPECT_EQ(item.ElapsedText(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(item.CanContinueDataSteps());  // finished
}

TEST_F(UdrzbaItemTest, AStepBegunWhileAnotherIsOpenStopsTheDataSteps)
{
    QStringList messages;
    ScriptedItem item([](TUdrzbaItem& i) {
        QStringList *w = nullptr, *e = nullptr, *c = nullptr;
        i.BeginStep(QStringLiteral("První"), w, e, c);
        QStringList* const first = w;
        i.BeginStep(QStringLiteral("Druhý"), w, e, c);
        EXPECT_EQ(w, first);  // the caller's lists stay as they were
        EXPECT_EQ(i.StepCaption, QStringLiteral("První"));
        EXPECT_FALSE(i.CanContinueDataSteps());
        i.EndStep();
    });
    item.OnMessage = [&](TUdrzbaItem&, const QString& file, const QString& text) {
        EXPECT_TRUE(file.isEmpty());
        messages.append(text);
    };
    item.Run(TUdrzbaOptions());
    EXPECT_EQ(item.DataLevel, 4);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Nebyla dokončena předchozí část údržby")});
}

TEST_F(UdrzbaItemTest, WarningsAreDroppedWhenNotReported)
{
    UdrzbaEnvironment().ReportWarnings = [] { return false; };
    QStringList reported;
    ScriptedItem item([](TUdrzbaItem& i) {
        QStringList *w = nullptr, *e = nullptr, *c = nullptr;
        i.BeginStep(QStringLiteral("Krok"), w, e, c);
        w->append(QStringLiteral("varování"));
        i.EndStep();
    });
    item.OnStepEnd = [&](TUdrzbaItem&, const QStringList& w, const QStringList&, const QStringList&, std::int64_t) {
        reported = w;
    };
    item.Run(TUdrzbaOptions());
    EXPECT_EQ(item.WarningCount, 0);
    EXPECT_EQ(item.DataLevel, 0);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(UdrzbaItemTest, StepProgressPumpsMessagesEveryHundredthOfTheTotal)
{
    int pumpsDuringLoop = 0;
    ScriptedItem item([&](TUdrzbaItem& i) {
        QStringList *w = nullptr, *e = nullptr, *c = nullptr;
        i.BeginStep(QStringLiteral("Krok"), w, e, c);
        i.StartStepProgress(QStringLiteral("Krok"), QString(), 1000);
        const int before = m_pumps;
        for (int n = 0; n < 1000; ++n)
            i.StepProgress(QStringLiteral("Krok"), QString());
        pumpsDuringLoop = m_pumps - before;
        i.EndStep();
    });
    item.Run(TUdrzbaOptions());
    EXPECT_EQ(pumpsDuringLoop, 100);
}

TEST_F(UdrzbaItemTest, CancelDuringAStepEndsTheItemAsCancelled)
{
    ScriptedItem item([](TUdrzbaItem& i) {
        QStringList *w = nullptr, *e = nullptr, *c = nullptr;
        i.BeginStep(QStringLiteral("Krok"), w, e, c);
        i.StartStepProgress(QStringLiteral("Krok"), QString(), 10);
        for (int n = 0; n < 10; ++n)
            if (i.StepProgress(QStringLiteral("Krok"), QString()))
                break;
        EXPECT_EQ(i.StepPosition, 3);
        i.EndStep();
    });
    item.OnStepProgress = [](TUdrzbaItem&, const QString&, const QString&, int position) { return position == 3; };
    EXPECT_TRUE(item.Run(TUdrzbaOptions()));
    EXPECT_EQ(item.State(), kCancelled);
}

TEST_F(UdrzbaItemTest, CompanyThatCannotBeOpenedSkipsTheDataPhase)
{
    UdrzbaEnvironment().OpenFirmaById = [](int, QString& error) {
        error = QStringLiteral("Firma je poškozena.");
        return false;
    };
    bool dataRan = false;
    QStringList messages;
    ScriptedItem item([&](TUdrzbaItem&) { dataRan = true; });
    item.OnMessage = [&](TUdrzbaItem&, const QString&, const QString& text) { messages.append(text); };
    item.Run(TUdrzbaOptions());
    EXPECT_FALSE(dataRan);
    EXPECT_EQ(item.DataLevel, 5);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Firma je poškozena.")});
}

// A module that checks its stored records: the item runs the check as a step
// of its own, and the records it reports are errors of the item.
TEST_F(UdrzbaItemTest, AModulesRecordCheckIsAStepWithItsErrors)
{
    class CheckingModule : public data::TdmAbs {
    public:
        QString ClassName() const override { return QStringLiteral("TdmPokus"); }
        QString RecordCheckCaption() const override { return QStringLiteral("Kontrola pokusu"); }
        void CheckRecords(QStringList& warnings, QStringList& errors) override
        {
            warnings.append(QStringLiteral("varování"));
            errors.append(QStringLiteral("Účet \"ABC\" nelze uložit."));
        }
    };
    CheckingModule module;
    UdrzbaEnvironment().CompanyModules = [&module] {
        return std::vector<std::pair<char, data::TdmAbs*>>{{'L', &module}, {'C', &module}};
    };
    TUdrzbaFirmaItem item(1, QStringLiteral("Firma"), QString(), QString());
    QStringList steps;
    QStringList reported;
    item.OnStepBegin = [&](TUdrzbaItem&, const QString& caption) { steps.append(caption); };
    item.OnStepEnd = [&](TUdrzbaItem&, const QStringList&, const QStringList& errors, const QStringList&,
                         std::int64_t) { reported += errors; };
    TUdrzbaOptions options;
    options.ModuleL = true;  // the accounting module ('C') is not asked for
    item.Run(options);
    EXPECT_EQ(steps, QStringList{QStringLiteral("Kontrola pokusu")});
    EXPECT_EQ(reported, QStringList{QStringLiteral("Účet \"ABC\" nelze uložit.")});
    EXPECT_EQ(item.ErrorCount, 1);
    EXPECT_EQ(item.DataLevel, 2);
}

// A module's check that fails puts its failure into the step's critical
// errors; a silent abort, which has no text of its own, is named in Czech.
TEST_F(UdrzbaItemTest, AFailedModuleCheckIsACriticalErrorOfItsStep)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString expected;
    };
    const Case cases[] = {
        {"silent abort", [] { dataset::Abort(); },
         QStringLiteral("Záznam nelze uložit, kontroly záznamu uložení odmítly.")},
        {"error", [] { throw std::runtime_error("Tabulka SKLAD je poškozena."); },
         QStringLiteral("Tabulka SKLAD je poškozena.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        class FailingModule : public data::TdmAbs {
        public:
            explicit FailingModule(std::function<void()> fail) : m_fail(std::move(fail)) {}
            QString ClassName() const override { return QStringLiteral("TdmPokus"); }
            QString RecordCheckCaption() const override { return QStringLiteral("Kontrola pokusu"); }
            void CheckRecords(QStringList&, QStringList&) override { m_fail(); }

        private:
            std::function<void()> m_fail;
        };
        FailingModule module(c.fail);
        UdrzbaEnvironment().CompanyModules = [&module] {
            return std::vector<std::pair<char, data::TdmAbs*>>{{'L', &module}};
        };
        TUdrzbaFirmaItem item(1, QStringLiteral("Firma"), QString(), QString());
        QStringList critical;
        item.OnStepEnd = [&](TUdrzbaItem&, const QStringList&, const QStringList&, const QStringList& lines,
                             std::int64_t) { critical += lines; };
        TUdrzbaOptions options;
        options.ModuleL = true;
        item.Run(options);
        EXPECT_EQ(critical, QStringList{c.expected});
    }
}

TEST_F(UdrzbaItemTest, EngineRecordsBecomeProtocolLines)
{
    ScriptedItem item([](TUdrzbaItem&) {});
    QStringList files;
    QStringList lines;
    item.OnTableFile = [&](TUdrzbaItem&, const QString& file) { files.append(file); };
    item.OnMessage = [&](TUdrzbaItem&, const QString& file, const QString& text) { lines.append(file + u'|' + text); };
    TCallbackRecord r;
    r.Name = QStringLiteral("Kauta");
    r.Extension = QStringLiteral(".DB");
    r.RecordCount = 12;
    r.Phase = 0;
    r.Event = 0;
    EXPECT_EQ(item.TableProgressCallback(r), 0);
    r.Event = 1;
    r.Code = kCodeIndex;
    r.Text = QStringLiteral("Chybí index ixNazev");
    item.TableProgressCallback(r);
    EXPECT_EQ(item.TableResult, 1);
    r.Code = kCodeUnrepairable;
    r.Text = QStringLiteral("Vyskytly se neopravitelné chyby. Obnovte data ze zálohy");
    item.TableProgressCallback(r);
    EXPECT_EQ(item.TableResult, 2);
    r.Phase = 1;
    r.Event = 2;
    r.Code = 0;
    r.Text = QStringLiteral("Chyby opraveny");
    item.TableProgressCallback(r);
    EXPECT_EQ(files, QStringList{QStringLiteral("Kauta.DB")});
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Kauta.DB|záznamů: 12"), QStringLiteral("Kauta.DB|Chybí index ixNazev"),
                           QStringLiteral("Kauta.DB|Vyskytly se neopravitelné chyby. Obnovte data ze zálohy"),
                           QStringLiteral("Kauta.DB|Chyby opraveny (záznamů: 12)")}));
    // A cancel answered to a status stops the engine.
    item.OnTableStatus = [](TUdrzbaItem&, const QString&) { return true; };
    r.Phase = 0;
    r.Event = 0;
    EXPECT_EQ(item.TableProgressCallback(r), 2);
}

TEST_F(UdrzbaItemTest, CompanyItemListsOnlyExistingFolders)
{
    QTemporaryDir dir;
    for (const char* sub : {"L/LDATA/L", "S/CDATA/S", "S/MDATA/S"})
        QDir().mkpath(dir.filePath(QLatin1String(sub)));
    TUdrzbaFirmaItem item(4, QStringLiteral("Firma"), dir.filePath(QStringLiteral("L")),
                          dir.filePath(QStringLiteral("S")));
    EXPECT_EQ(item.Folders,
              (QStringList{dir.filePath(QStringLiteral("L/LDATA/L")), dir.filePath(QStringLiteral("S/CDATA/S")),
                           dir.filePath(QStringLiteral("S/MDATA/S"))}));
}

TEST(UdrzbaItems, AggregatesWorstStatesAndSums)
{
    TUdrzbaItems items(true);
    auto* a = new TUdrzbaFirmaItem(1, QStringLiteral("A"), QString(), QString());
    auto* b = new TUdrzbaFirmaItem(2, QStringLiteral("B"), QString(), QString());
    a->TableState = kFinished;
    a->TableLevel = 1;
    a->WarningCount = 2;
    b->DataState = kCancelled;
    b->DataLevel = 3;
    b->ErrorCount = 4;
    b->CriticalCount = 1;
    items.Add(a);
    items.Add(b);
    EXPECT_EQ(items.WorstState(), kCancelled);
    EXPECT_EQ(items.WorstTableLevel(), 1);
    EXPECT_EQ(items.WorstDataLevel(), 3);
    EXPECT_EQ(items.TotalWarnings(), 2);
    EXPECT_EQ(items.TotalErrors(), 4);
    EXPECT_EQ(items.TotalCritical(), 1);
}

}  // namespace
}  // namespace pelorn::admin
