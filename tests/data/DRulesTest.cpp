#include "data/DRules.h"

#include "data/DAbs.h"
#include "data/DataModuleTestSupport.h"
#include "data/QGNotify.h"
#include "foundation/FErrors.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QElapsedTimer>

namespace pelorn::data::test {
namespace {

using dataset::TDataSet;
using dataset::TDataSetNotifyEvent;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

// Answers every box through a function of the test, which may do another
// station's work while the box is open.
class TAnsweringBoxes : public TMsgBoxHandler {
public:
    explicit TAnsweringBoxes(std::function<int(const QString& text)> answer) : m_answer(std::move(answer))
    {
        m_previous = SetMsgBoxHandler(this);
    }
    ~TAnsweringBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString&, const QString& text, int) override
    {
        Texts << text;
        return m_answer(text);
    }
    void BringToFront() override {}
    QStringList Texts;

private:
    std::function<int(const QString&)> m_answer;
    TMsgBoxHandler* m_previous;
};

const QString kPostQuestion = u"Chcete uložit rozpracovaný záznam?\n\nAno - uložit záznam\nNe - pokračovat v editaci"_s;

// A module of its own that adds rules to a table of another module, as a
// later module adds its rules to the ledger's tables; Assign, when set, is
// what its constructor does around the rules API before Create.
class TdmRulesOfOthers : public TdmAbs {
public:
    TdmRulesOfOthers(TFTable& table, const std::function<void(TFTable&)>& rules) : TdmAbs()
    {
        taOwn.SetName(u"taOwn"_s);
        RegisterDataSet(&taOwn, TModuleDb::None);
        rules(table);
        Create();
    }
    QString ClassName() const override { return u"TdmRulesOfOthers"_s; }
    TFTable taOwn;
};

// A module of its own over the vehicles, whose constructor adds the
// handlers of a refused write before Create, as the modules' HookTables do.
class TdmOwnVehicles : public TdmAbsSL {
public:
    explicit TdmOwnVehicles(const std::function<void(TFTable&)>& rules)
    {
        taVozidla.SetName(u"taVozidla"_s);
        taVozidla.SetTableName(u"Kauta.DB"_s);
        taVozidla.SetConfirmUsrPost(false);
        taVozidla.SetConfirmUsrDelete(false);
        RegisterDataSet(&taVozidla, TModuleDb::Shared);
        rules(taVozidla);
        Create();
    }
    ~TdmOwnVehicles() override { CloseData(); }
    QString ClassName() const override { return u"TdmOwnVehicles"_s; }
    QString ModuleFolder() const override { return u"KDATA"_s; }
    void OpenTables() override { OpenTable(taVozidla); }
    TFTable taVozidla;
};

class TableRules : public CompanyEngineTest {
protected:
    void SetUp() override
    {
        CompanyEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenModules();
    }
    // A second connection to the company's shared part: another station,
    // which waits for a lock at most a second.
    std::unique_ptr<db::Database> OtherStation()
    {
        auto other = std::make_unique<db::Database>(u"Stanice2"_s);
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.busyTimeoutMs = 1000;
        other->setOptions(options);
        if (Server())
            other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            other->setPath(m_sharedFile);
        other->open();
        return other;
    }
    int Vehicles(const QString& code) { return CountRows(u"Kauta.DB"_s, u"\"Vozidlo\" = ?"_s, {code}); }
    // Stored by the rule under test inside the unit: a row of XStamp.
    int StampRows() { return CountRows(u"XStamp.DB"_s); }
    void WriteStamp(int klic)
    {
        m_shared->exec(db::SqlBuilder::insert(m_shared->requireTable(u"XStamp.DB"_s), {u"Klic"_s, u"Nazev"_s},
                                              {klic, u"z pravidla"_s}));
    }
    bool UnitOpen() const { return dataset::TSaveUnit::Current() != nullptr; }
};
PELORN_DATA_BOTH_ENGINES(TableRules);

// Each place runs its rules in the order they were registered, several
// modules' rules on one table included; the before-save phase and what
// follows the commit run outside the unit, the rest inside it.
TEST_P(TableRules, RunAtTheirPlacesInRegistrationOrderAcrossModules)
{
    TFTable& t = m_agenda->taAuta;
    QStringList log;
    const auto rule = [&log, this](const QString& name) {
        return [&log, this, name](TDataSet&) { log << name + (UnitOpen() ? u" (v jednotce)"_s : QString()); };
    };
    const auto install = [&](const QString& module) {
        Rules(t)
            .Before(TSaveOp::Post, rule(module + u" Before"_s))
            .InUnit(TUnitStep::BeforePost, rule(module + u" BeforePost"_s))
            .InUnit(TUnitStep::AfterPost, rule(module + u" AfterPost"_s))
            .AfterCommit(TSaveOp::Post, rule(module + u" AfterCommit"_s))
            .Before(TSaveOp::Delete, rule(module + u" BeforeDel"_s))
            .InUnit(TUnitStep::BeforeDelete, rule(module + u" BeforeDelete"_s))
            .InUnit(TUnitStep::AfterDelete, rule(module + u" AfterDelete"_s))
            .AfterCommit(TSaveOp::Delete, rule(module + u" AfterCommitDel"_s));
    };
    install(u"A"_s);
    TdmRulesOfOthers other(t, [&](TFTable&) { install(u"B"_s); });

    AddVehicle(u"1A"_s);
    ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"1A"_s));
    t.Delete();

    EXPECT_EQ(log,
              QStringList({u"A Before"_s, u"B Before"_s, u"A BeforePost (v jednotce)"_s, u"B BeforePost (v jednotce)"_s,
                           u"A AfterPost (v jednotce)"_s, u"B AfterPost (v jednotce)"_s, u"A AfterCommit"_s,
                           u"B AfterCommit"_s, u"A BeforeDel"_s, u"B BeforeDel"_s, u"A BeforeDelete (v jednotce)"_s,
                           u"B BeforeDelete (v jednotce)"_s, u"A AfterDelete (v jednotce)"_s,
                           u"B AfterDelete (v jednotce)"_s, u"A AfterCommitDel"_s, u"B AfterCommitDel"_s}));
    EXPECT_EQ(Vehicles(u"1A"_s), 0);
}

// The record events outside a save chain like the save's places: each
// module's rule runs, in registration order, at the new record, before an
// insert or an edit, after a cancel, for the calculated fields and when the
// table opens; a rule that refuses stops the event as a handler did.
TEST_P(TableRules, RecordEventsChainInRegistrationOrderAcrossModules)
{
    TFTable& t = m_agenda->taAuta;
    AddVehicle(u"7A"_s);
    QStringList log;
    const auto install = [&log](TFTable& table, const QString& module) {
        const auto rule = [&log, module](const QString& name) {
            return [&log, module, name](TDataSet&) { log << module + u' ' + name; };
        };
        Rules(table)
            .On(TRecordEvent::BeforeInsert, rule(u"BeforeInsert"_s))
            .On(TRecordEvent::NewRecord, rule(u"NewRecord"_s))
            .On(TRecordEvent::BeforeEdit, rule(u"BeforeEdit"_s))
            .On(TRecordEvent::AfterCancel, rule(u"AfterCancel"_s))
            .On(TRecordEvent::AfterOpen, rule(u"AfterOpen"_s));
    };
    install(t, u"A"_s);
    TdmRulesOfOthers other(t, [&](TFTable& table) { install(table, u"B"_s); });

    t.Insert();
    t.Cancel();
    ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"7A"_s));
    t.Edit();
    t.Cancel();
    t.Close();
    t.Open();
    EXPECT_EQ(log, QStringList({u"A BeforeInsert"_s, u"B BeforeInsert"_s, u"A NewRecord"_s, u"B NewRecord"_s,
                                u"A AfterCancel"_s, u"B AfterCancel"_s, u"A BeforeEdit"_s, u"B BeforeEdit"_s,
                                u"A AfterCancel"_s, u"B AfterCancel"_s, u"A AfterOpen"_s, u"B AfterOpen"_s}));

    // A refusal of the second module's rule stops the edit: the record stays
    // as it was, in browse state.
    Rules(t).On(TRecordEvent::BeforeEdit, [](TDataSet&) { TRefusal(u"Test"_s, u"Nelze měnit"_s).Raise(); });
    ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"7A"_s));
    EXPECT_THROW(t.Edit(), dataset::ERefused);
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
}

// The calculated fields of several modules' rules are all worked out, in
// registration order, each seeing what the earlier one set.
TEST_P(TableRules, CalculatedFieldsOfSeveralRulesAreAllWorkedOut)
{
    TFTable& t = m_agenda->taAuta;
    AddVehicle(u"8A"_s);
    t.Close();
    t.AddCalcField(u"caPrvni"_s, dataset::TFieldType::ftString, 40);
    t.AddCalcField(u"caDruhe"_s, dataset::TFieldType::ftString, 40);
    Rules(t).On(TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"caPrvni"_s)->SetValue(u"vůz "_s + ds.FieldByName(u"Vozidlo"_s)->AsString());
    });
    TdmRulesOfOthers other(t, [](TFTable& table) {
        Rules(table).On(TRecordEvent::CalcFields, [](TDataSet& ds) {
            ds.FieldByName(u"caDruhe"_s)->SetValue(ds.FieldByName(u"caPrvni"_s)->AsString() + u" (2)"_s);
        });
    });
    t.Open();
    ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"8A"_s));
    EXPECT_EQ(t.FieldByName(u"caPrvni"_s)->AsString(), u"vůz 8A"_s);
    EXPECT_EQ(t.FieldByName(u"caDruhe"_s)->AsString(), u"vůz 8A (2)"_s);
}

// The record events a module keeps its own state by chain as well: each
// module's rule runs, in registration order, when an edit holds, before a
// cancel, around opening and closing, before a refresh and before the
// record is left.
TEST_P(TableRules, StateEventsChainInRegistrationOrderAcrossModules)
{
    TFTable& t = m_agenda->taAuta;
    AddVehicle(u"9A"_s);
    AddVehicle(u"9B"_s);
    // The rules stay with the table after the test (its close runs them).
    const auto log = std::make_shared<QStringList>();
    const auto install = [log](TFTable& table, const QString& module) {
        for (const TRecordEvent event :
             {TRecordEvent::AfterEdit, TRecordEvent::BeforeCancel, TRecordEvent::BeforeOpen, TRecordEvent::BeforeClose,
              TRecordEvent::AfterClose, TRecordEvent::BeforeRefresh, TRecordEvent::BeforeScroll})
            Rules(table).On(event, [log, module, event](TDataSet&) {
                *log << module + u' ' + QString::number(static_cast<int>(event));
            });
    };
    install(t, u"A"_s);
    TdmRulesOfOthers other(t, [&](TFTable& table) { install(table, u"B"_s); });
    struct Case {
        const char* name;
        TRecordEvent event;
        std::function<void()> action;
    };
    const std::vector<Case> cases = {
        {"edit held", TRecordEvent::AfterEdit,
         [&] {
             ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"9A"_s));
             t.Edit();
         }},
        {"cancel", TRecordEvent::BeforeCancel, [&] { t.Cancel(); }},
        {"close", TRecordEvent::BeforeClose, [&] { t.Close(); }},
        {"closed", TRecordEvent::AfterClose, [&] { t.Close(); }},
        {"open", TRecordEvent::BeforeOpen,
         [&] {
             t.Close();
             t.Open();
         }},
        {"refresh", TRecordEvent::BeforeRefresh, [&] { t.Refresh(); }},
        {"scroll", TRecordEvent::BeforeScroll,
         [&] {
             t.First();
             t.Next();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!t.Active())
            t.Open();
        log->clear();
        c.action();
        const QString code = QString::number(static_cast<int>(c.event));
        QStringList ofEvent;
        for (const QString& line : std::as_const(*log))
            if (line.endsWith(u' ' + code))
                ofEvent << line.left(1);
        ASSERT_FALSE(ofEvent.isEmpty());
        for (qsizetype i = 0; i < ofEvent.size(); ++i)
            EXPECT_EQ(ofEvent.at(i), i % 2 == 0 ? u"A"_s : u"B"_s) << ofEvent.join(u',').toStdString();
        EXPECT_EQ(ofEvent.size() % 2, 0);
    }
    if (!t.Active())
        t.Open();
}

// A write the engine refuses reaches the module's handlers in registration
// order until one decides; the general answer to a key another record holds
// comes only after them, and not at all once one has decided.
TEST_P(TableRules, RefusedWriteReachesTheModulesHandlersBeforeTheGeneralAnswer)
{
    AddVehicle(u"KV1"_s);
    AddVehicle(u"KV2"_s);
    QStringList log;
    struct Case {
        const char* name;
        bool correct;  // the second handler gives the record a free key and retries
        QStringList expected;
    };
    for (const Case& c : {Case{"nobody decides", false, {u"A"_s, u"B"_s, u"C"_s}},
                          Case{"the second one decides", true, {u"A"_s, u"B"_s}}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        const bool correct = c.correct;
        TdmOwnVehicles own([&log, correct](TFTable& table) {
            Rules(table)
                .OnWriteError(TSaveOp::Post,
                              [&log](TDataSet&, const std::exception&, dataset::TDataAction&) { log << u"A"_s; })
                .OnWriteError(TSaveOp::Post,
                              [&log, correct](TDataSet& ds, const std::exception&, dataset::TDataAction& action) {
                                  log << u"B"_s;
                                  if (!correct)
                                      return;
                                  ds.FieldByName(u"Vozidlo"_s)->SetAsString(u"KV3"_s);
                                  action = dataset::TDataAction::daRetry;
                              })
                .OnWriteError(TSaveOp::Post,
                              [&log](TDataSet&, const std::exception&, dataset::TDataAction&) { log << u"C"_s; });
        });
        QString error;
        ASSERT_TRUE(own.OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        TFTable& t = own.taVozidla;
        t.Insert();
        t.FieldByName(u"Vozidlo"_s)->SetAsString(u"KV1"_s);
        if (c.correct) {
            t.Post();
            EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
            EXPECT_EQ(Vehicles(u"KV3"_s), 1);
            EXPECT_EQ(log, c.expected);
        } else {
            // The general answer decides after both: a silent abort, the
            // record kept in insert.
            EXPECT_THROW(t.Post(), dataset::EAbort);
            EXPECT_EQ(t.State(), TDataSetState::dsInsert);
            EXPECT_EQ(log, c.expected);
            t.Cancel();
        }
        EXPECT_EQ(Vehicles(u"KV1"_s), 1);
    }
}

// A handler assigned to an event slot directly, around the rules, would
// replace them silently: the next module's Create refuses to start and names
// the table and the event; so does the API when the slot holds a handler.
TEST_P(TableRules, SlotAssignedAroundTheRulesStopsCreate)
{
    TFTable& t = m_agenda->taAuta;
    Rules(t)
        .InUnit(TUnitStep::AfterPost, [](TDataSet&) {})
        .Before(TSaveOp::Post, [](TDataSet&) {})
        .On(TRecordEvent::NewRecord, [](TDataSet&) {})
        .On(TRecordEvent::CalcFields, [](TDataSet&) {});
    struct Case {
        const char* name;
        std::function<void(TFTable&)> around;
        QString event;
    };
    const std::vector<Case> cases = {
        {"replaces the rules", [](TFTable& f) { f.AfterPostInUnit = [](TDataSet&) {}; }, u"AfterPostInUnit"_s},
        {"clears the rules", [](TFTable& f) { f.AfterPostInUnit = nullptr; }, u"AfterPostInUnit"_s},
        {"over a rule of the phase", [](TFTable& f) { f.AskBeforePost = [](TDataSet&) {}; }, u"AskBeforePost"_s},
        {"over a new record's defaults", [](TFTable& f) { f.OnNewRecord = [](TDataSet&) {}; }, u"OnNewRecord"_s},
        {"over the calculated fields", [](TFTable& f) { f.OnCalcFields = nullptr; }, u"OnCalcFields"_s},
        {"over the handlers of a refused write",
         [](TFTable& f) { f.OnPostError = [](TDataSet&, const std::exception&, dataset::TDataAction&) {}; },
         u"OnPostError"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDataSetNotifyEvent keptAfter = t.AfterPostInUnit;
        const TDataSetNotifyEvent keptAsk = t.AskBeforePost;
        const TDataSetNotifyEvent keptNew = t.OnNewRecord;
        const TDataSetNotifyEvent keptCalc = t.OnCalcFields;
        const dataset::TDataSetErrorEvent keptError = t.OnPostError;
        try {
            TdmRulesOfOthers other(t, c.around);
            ADD_FAILURE() << "Create did not fail";
        } catch (const EAssertionFailed& e) {
            EXPECT_TRUE(e.message().contains(u"taAuta"_s)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.event)) << e.message().toStdString();
        }
        t.AfterPostInUnit = keptAfter;
        t.AskBeforePost = keptAsk;
        t.OnNewRecord = keptNew;
        t.OnCalcFields = keptCalc;
        t.OnPostError = keptError;
    }
    // The trips' BeforePost is assigned directly by their module: a rule
    // added there would never run beside it.
    EXPECT_THROW(Rules(m_agenda->taJizdy).InUnit(TUnitStep::BeforePost, [](TDataSet&) {}), EAssertionFailed);
    EXPECT_THROW(Rules(m_agenda->taJizdy).On(TRecordEvent::NewRecord, [](TDataSet&) {}), EAssertionFailed);
    // The rules themselves pass.
    EXPECT_NO_THROW(TdmRulesOfOthers(t, [](TFTable& f) { Rules(f).InUnit(TUnitStep::AfterPost, [](TDataSet&) {}); }));
}

// The windows' fan-out of a table whose deletes have rules joins the rules
// instead of wrapping them: they still run, and no module's Create finds a
// handler around them, while the fan-out lives or after it.
TEST_P(TableRules, NotifyFanOutJoinsTheRulesOfDeletes)
{
    TFTable& t = m_agenda->taAuta;
    QStringList log;
    Rules(t).AfterCommit(TSaveOp::Delete, [&log](TDataSet&) { log << u"pravidlo"_s; });
    AddVehicle(u"6A"_s);
    AddVehicle(u"6B"_s);
    {
        TNotifyEvents notify(m_agenda->dsAuta);
        EXPECT_NO_THROW(TdmRulesOfOthers(t, [](TFTable&) {}));
        ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"6A"_s));
        t.Delete();
    }
    EXPECT_NO_THROW(TdmRulesOfOthers(t, [](TFTable&) {}));
    ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"6B"_s));
    t.Delete();
    EXPECT_EQ(log, QStringList({u"pravidlo"_s, u"pravidlo"_s}));
}

// A rule of the unit that needs the user's decision refuses with it; the
// save asks after the unit rolled back and saves again with the answer.
// Yes stores the record once with what the rule wrote; no keeps the
// record in edit with the user's values; nothing the first attempt wrote
// survives either way.
TEST_P(TableRules, DecisionIsAskedOutsideTheUnitAndTheSaveRetried)
{
    TFTable& t = m_agenda->taAuta;
    int attempts = 0;
    std::vector<std::optional<bool>> seen;
    Rules(t).InUnit(TUnitStep::BeforePost, [&](TDataSet& ds) {
        ++attempts;
        WriteStamp(attempts);
        seen.push_back(ds.Decision(u"VozidloBezSpz"_s));
        if (!ds.Decision(u"VozidloBezSpz"_s))
            TRefusal::Confirm(u"VozidloBezSpz"_s, u"Vozidlo nemá SPZ. Přesto uložit?"_s).Raise();
    });
    struct Case {
        const char* name;
        int answer;
        bool stored;
    };
    for (const Case c : {Case{"no", IDNO, false}, Case{"yes", IDYES, true}}) {
        SCOPED_TRACE(c.name);
        attempts = 0;
        seen.clear();
        bool askedInUnit = false;
        TAnsweringBoxes boxes([&](const QString&) {
            askedInUnit = askedInUnit || UnitOpen() || m_shared->transactionDepth() > 0;
            return c.answer;
        });
        t.Insert();
        t.FieldByName(u"Vozidlo"_s)->SetAsString(u"2B"_s);
        t.FieldByName(u"CelkemUjeteKm"_s)->SetAsInteger(120);
        if (c.stored) {
            t.Post();
            EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
            EXPECT_EQ(attempts, 2);
            EXPECT_EQ(seen, (std::vector<std::optional<bool>>{std::nullopt, true}));
            EXPECT_EQ(Vehicles(u"2B"_s), 1);
            // Only the second attempt's write is stored.
            EXPECT_EQ(CountRows(u"XStamp.DB"_s, u"\"Klic\" = 2"_s), 1);
        } else {
            EXPECT_THROW(t.Post(), dataset::EAbort);
            EXPECT_EQ(t.State(), TDataSetState::dsInsert);
            EXPECT_EQ(t.FieldByName(u"Vozidlo"_s)->AsString(), u"2B"_s);
            EXPECT_EQ(t.FieldByName(u"CelkemUjeteKm"_s)->AsInteger(), 120);
            EXPECT_EQ(attempts, 1);
            EXPECT_EQ(Vehicles(u"2B"_s), 0);
            t.Cancel();
        }
        EXPECT_EQ(StampRows(), c.stored ? 1 : 0);
        EXPECT_EQ(boxes.Texts, QStringList{u"Vozidlo nemá SPZ. Přesto uložit?"_s});
        EXPECT_FALSE(askedInUnit);
    }
}

// A choice goes on with either answer, and the rule takes the path chosen;
// the answers belong to one save only.
TEST_P(TableRules, ChoiceSavesWithEitherAnswerAndAnswersEndWithTheSave)
{
    TFTable& t = m_agenda->taAuta;
    Rules(t).InUnit(TUnitStep::BeforePost, [](TDataSet& ds) {
        const std::optional<bool> round = ds.Decision(u"ZaokrouhlitKm"_s);
        if (!round)
            TRefusal::Choose(u"ZaokrouhlitKm"_s, u"Zaokrouhlit kilometry na stovky?"_s).Raise();
        if (*round) {
            TField* km = ds.FieldByName(u"CelkemUjeteKm"_s);
            km->SetAsInteger(km->AsInteger() / 100 * 100);
        }
    });
    for (const auto& [code, answer, km] : {std::tuple{u"3C"_s, IDNO, 250}, std::tuple{u"3D"_s, IDYES, 200}}) {
        SCOPED_TRACE(code.toStdString());
        const int reply = answer;
        TAnsweringBoxes boxes([reply](const QString&) { return reply; });
        AddVehicle(code, 250);
        EXPECT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(VehicleKm(code), km);
        EXPECT_FALSE(t.Decision(u"ZaokrouhlitKm"_s).has_value());
    }
}

// A dataset that cannot ask (a plain table, no window) hands the decision to
// its caller as the refusal; a question answered in the before-save phase
// needs no second one.
TEST_P(TableRules, DecisionAnsweredBeforeTheUnitAsksNothingInIt)
{
    TFTable& t = m_agenda->taAuta;
    t.SetConfirmUsrPost(true);
    Rules(t)
        .Before(TSaveOp::Post,
                [](TDataSet& ds) {
                    ds.Decide(u"VozidloBezSpz"_s,
                              MsgBoxQuestion(QString(), u"Vozidlo nemá SPZ. Přesto uložit?"_s) == IDYES);
                })
        .InUnit(TUnitStep::BeforePost, [](TDataSet& ds) {
            if (!ds.Decision(u"VozidloBezSpz"_s))
                TRefusal::Confirm(u"VozidloBezSpz"_s, u"Vozidlo nemá SPZ. Přesto uložit?"_s).Raise();
            if (!*ds.Decision(u"VozidloBezSpz"_s))
                dataset::Abort();
        });
    TAnsweringBoxes boxes([](const QString&) { return IDYES; });
    AddVehicle(u"4E"_s);
    EXPECT_EQ(boxes.Texts, QStringList({kPostQuestion, u"Vozidlo nemá SPZ. Přesto uložit?"_s}));
    EXPECT_EQ(Vehicles(u"4E"_s), 1);
}

// Station A's save has its confirmation open; station B saves in the same
// company meanwhile, within a second, and A stores once answered: an open
// question holds nothing of the company's data.
TEST_P(TableRules, AnotherStationSavesWhileAConfirmationIsOpen)
{
    TFTable& t = m_agenda->taAuta;
    t.SetConfirmUsrPost(true);
    const std::unique_ptr<db::Database> station = OtherStation();
    const QString kauta = station->requireTable(u"Kauta.DB"_s);
    bool stationSaved = false;
    qint64 stationMs = -1;
    bool unitOpenWhileAsked = true;
    TAnsweringBoxes boxes([&](const QString& text) {
        if (text != kPostQuestion)
            return IDNO;
        unitOpenWhileAsked = UnitOpen() || m_shared->transactionDepth() > 0;
        QElapsedTimer timer;
        timer.start();
        try {
            auto tx = station->begin();
            station->exec(db::SqlBuilder::insert(kauta, {u"Vozidlo"_s, u"CelkemUjeteKm"_s}, {u"5B"_s, 7}));
            tx.commit();
            stationSaved = true;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "station B: " << e.what();
        }
        stationMs = timer.elapsed();
        return IDYES;
    });
    AddVehicle(u"5A"_s, 3);
    EXPECT_FALSE(unitOpenWhileAsked);
    EXPECT_TRUE(stationSaved);
    EXPECT_LT(stationMs, 1000);
    EXPECT_EQ(boxes.Texts, QStringList{kPostQuestion});
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(VehicleKm(u"5A"_s), 3);
    EXPECT_EQ(VehicleKm(u"5B"_s), 7);
}

// A record whose stamps cannot be set is not stored: the save's unit rolls
// back and the save refuses with the failure's text for the window to show;
// no box opens while the unit is open. Once the stamps can be written the
// same record stores.
TEST_P(TableRules, StampThatCannotBeWrittenRefusesTheSaveWithoutABox)
{
    TFTable& t = m_agenda->taAuta;
    TField* zmeneno = t.FieldByName(u"Zmeneno"_s);
    zmeneno->OnChange = [](TField&) { throw std::runtime_error("hodiny stanice nejdou"); };
    bool askedInUnit = false;
    TAnsweringBoxes boxes([&](const QString&) {
        askedInUnit = askedInUnit || UnitOpen() || m_shared->transactionDepth() > 0;
        return IDYES;
    });
    t.Insert();
    t.FieldByName(u"Vozidlo"_s)->SetAsString(u"6A"_s);
    try {
        t.Post();
        ADD_FAILURE() << "stored without its stamps";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalStampNotWritten);
        EXPECT_EQ(e.Refusal().Message(), u"Chyba v DoWriteSysInfo taAuta\nhodiny stanice nejdou"_s);
    }
    EXPECT_FALSE(askedInUnit);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    EXPECT_EQ(Vehicles(u"6A"_s), 0);
    EXPECT_EQ(m_shared->transactionDepth(), 0);

    zmeneno->OnChange = {};
    t.Post();
    EXPECT_EQ(Vehicles(u"6A"_s), 1);
}

}  // namespace
}  // namespace pelorn::data::test
