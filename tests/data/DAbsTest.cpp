/*
 * Runs the data modules against a test company on both database engines and checks what they do
 * around the plain writes of their tables. Vehicles (taAuta) are the master and trips (taJizdy)
 * the detail in most of it, joined by Vozidlo: posting or deleting a trip must move the totals in
 * its vehicle's row within the same save. Results are mostly read back from the stored tables, so
 * a value that sits only in a field's buffer does not pass. After refused or failed writes the
 * tests also look at the table's state, the save unit and the transaction depth, because a
 * leftover there would affect the next write. The remaining tests cover display settings, import
 * steps, the rules file, generated unique values and closing and reopening.
 */
#include "data/DAbs.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModuleTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "platform/dataset/Refusal.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"

#include <QFile>

namespace pelorn::data::test {
namespace {

using dataset::EAbort;
using dataset::TDataSet;
using namespace Qt::Literals::StringLiterals;

class DataModule : public CompanyEngineTest {
protected:
    void SetUp() override
    {
        CompanyEngineTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function, so it
        // has to be asked for here before the modules are opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenModules();
    }
    // Goes through Insert and Post of the table, so the module's rules run as they do for a user's
    // entry. The table stays on the new trip, and the tests rely on that when they call Edit or
    // Delete right afterwards.
    void AddTrip(const QString& vehicle, int km)
    {
        auto& t = m_agenda->taJizdy;
        t.Insert();
        t.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(vehicle);
        t.FieldByName(QStringLiteral("Vzdalenost"))->SetAsInteger(km);
        t.Post();
    }
};
PELORN_DATA_BOTH_ENGINES(DataModule);

using CompanyData = CompanyEngineTest;
// This suite uses the base fixture as it is, with the modules not yet opened, because its test
// calls OpenData itself.
PELORN_DATA_BOTH_ENGINES(CompanyData);

TEST_P(DataModule, StampsEveryWriteWithUserTimeAndCreator)
{
    auto& t = m_agenda->taStamp;
    // The second of slack covers a time stored without its fraction: a post at 10:00:05.700 kept
    // as 10:00:05.000 is still later than 10:00:04.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    t.Insert();
    EXPECT_EQ(t.FieldByName(QStringLiteral("UID"))->AsInteger(), 7);  // after OnNewRecord
    t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(1);
    t.Post();
    EXPECT_EQ(CountRows(QStringLiteral("XStamp.DB"),
                        QStringLiteral("\"Uzivatel\" = 7 AND \"UID\" = 7 AND \"Zmeneno\" IS NOT NULL")),
              1);
    EXPECT_GE(t.FieldByName(QStringLiteral("Zmeneno"))->AsDateTime(), before);

    // Another user edits: Uzivatel and Zmeneno follow him, the creator stays.
    CurrentUser->SetID(9);
    t.Edit();
    t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("změna"));
    t.Post();
    EXPECT_EQ(CountRows(QStringLiteral("XStamp.DB"), QStringLiteral("\"Uzivatel\" = 9 AND \"UID\" = 7")), 1);
}

TEST_P(DataModule, TableWithoutUzivatelPostsWithoutMessage)
{
    AddVehicle(QStringLiteral("A"));
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    // Besides causing no message, the post must still write the other stamps, UID and Zmeneno.
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB"), QStringLiteral("\"UID\" = 7 AND \"Zmeneno\" IS NOT NULL")), 1);
}

// Each operation outside the processed period is refused with its message
// and changes nothing.
TEST_P(DataModule, RefusesWritesOutsideTheProcessedPeriod)
{
    AddVehicle(QStringLiteral("A"), 10);
    auto& t = m_agenda->taAuta;
    // The handler answers "outside" for every row, so the refusals do not depend on any dates in
    // the test data.
    t.OnIsInDTInterval = [](TFTable&, bool& isIn) { isIn = false; };
    struct Case {
        const char* name;
        std::function<void()> op;
        QString message;
    };
    // In the post case Insert and the field assignment pass; the refusal comes only from Post, as
    // its message about saving shows.
    const std::vector<Case> cases = {
        {"edit", [&] { t.Edit(); }, QStringLiteral("Záznam nelze editovat, protože není ve zpracovávaném období")},
        {"delete", [&] { t.Delete(); }, QStringLiteral("Záznam nelze smazat, protože není ve zpracovávaném období")},
        {"post",
         [&] {
             t.Insert();
             t.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("B"));
             t.Post();
         },
         QStringLiteral("Záznam nelze uložit, protože není ve zpracovávaném období")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.texts.clear();
        try {
            c.op();
            ADD_FAILURE() << "not refused";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), kRefusalOutOfPeriod);
            EXPECT_EQ(e.Refusal().Message(), c.message);
        }
        // The window shows the text; the data module shows nothing.
        EXPECT_TRUE(m_boxes.texts.isEmpty());
        // A refused post leaves the new row pending in the table. It is cancelled so that the next
        // step starts from a browsing table and vehicle B is not stored later.
        if (t.State() != dataset::TDataSetState::dsBrowse)
            t.Cancel();
    }
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB")), 1);

    // With the check switched off every operation is allowed.
    m_agenda->SetCheckPeriod(false);
    // The handler is still installed and still answers "outside"; the module's switch alone lets
    // this edit through.
    t.Edit();
    t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Octavia"));
    t.Post();
    EXPECT_EQ(CountRows(QStringLiteral("Kauta.DB"), QStringLiteral("\"Nazev\" = 'Octavia'")), 1);
}

TEST_P(DataModule, SystemEventsOwnerGovernsEveryModule)
{
    AddVehicle(QStringLiteral("A"));
    m_agenda->taAuta.OnIsInDTInterval = [](TFTable&, bool& isIn) { isIn = false; };
    // From here on the owner's CheckPeriod decides for the agenda too. The same edit passes with
    // the owner's switch off and is refused with it on, while the agenda's own switch is not
    // touched.
    TdmAbs::SetSystemEventsOwner(m_lsys.get());
    m_lsys->SetCheckPeriod(false);
    m_agenda->taAuta.Edit();  // the agenda's own switch is on, the owner's is off
    m_agenda->taAuta.Cancel();
    m_lsys->SetCheckPeriod(true);
    try {
        m_agenda->taAuta.Edit();
        ADD_FAILURE() << "edited outside the period";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalOutOfPeriod);
    }
    // The owner is set for all modules at once and belongs to this fixture, so it must be cleared
    // before the fixture's modules go away.
    TdmAbs::SetSystemEventsOwner(nullptr);
}

// Insert, edit, move and delete of a trip keep the vehicles' totals.
TEST_P(DataModule, MasterTotalsFollowDetailRows)
{
    AddVehicle(QStringLiteral("A"));
    AddVehicle(QStringLiteral("B"));
    auto& trips = m_agenda->taJizdy;
    AddTrip(QStringLiteral("A"), 100);
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 100);
    trips.Edit();
    trips.FieldByName(QStringLiteral("Vzdalenost"))->SetAsInteger(150);
    trips.Post();
    // An edit replaces the old amount and does not add to it: 100 - 100 + 150 = 150, not 250.
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 150);
    trips.Edit();
    trips.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("B"));
    trips.Post();
    // Changing the key touches two masters in one post: the old 150 leaves A and the same 150 goes
    // to B.
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 0);
    EXPECT_EQ(VehicleKm(QStringLiteral("B")), 150);
    trips.Delete();
    EXPECT_EQ(VehicleKm(QStringLiteral("B")), 0);
    // No master update, save unit or transaction may stay open. An update left running would make
    // the rules stand aside for later trips, as RulesStandAsideWhileAMasterUpdateRuns shows.
    EXPECT_TRUE(MasterSumUpdateIdle());
    EXPECT_EQ(trips.SaveUnit(), nullptr);
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

// A detail post that fails after its masters were updated leaves the
// masters as they were.
TEST_P(DataModule, FailedDetailPostLeavesMasterTotals)
{
    AddVehicle(QStringLiteral("A"));
    AddTrip(QStringLiteral("A"), 100);
    auto& trips = m_agenda->taJizdy;
    const int usedKey = trips.FieldByName(QStringLiteral("Klic"))->AsInteger();

    // Key violation in the engine's write.
    trips.Insert();
    // The duplicate key gets past the module's rules and fails only in the write, when the
    // vehicle's total has already been raised. Without the rollback A would stay at 100 + 40 =
    // 140.
    trips.FieldByName(QStringLiteral("Klic"))->SetAsInteger(usedKey);
    trips.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    trips.FieldByName(QStringLiteral("Vzdalenost"))->SetAsInteger(40);
    EXPECT_THROW(trips.Post(), EAbort);
    trips.Cancel();
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 100);

    // Refused by the period check after the master was updated.
    trips.OnIsInDTInterval = [](TFTable&, bool& isIn) { isIn = false; };
    trips.Insert();
    trips.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    trips.FieldByName(QStringLiteral("Vzdalenost"))->SetAsInteger(40);
    EXPECT_THROW(trips.Post(), dataset::ERefused);
    trips.Cancel();
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 100);
    // Neither failed post left a row behind; the only trip is the one that gave the 100 km.
    EXPECT_EQ(CountRows(QStringLiteral("Kjizdy.DB")), 1);
    EXPECT_EQ(trips.SaveUnit(), nullptr);
    EXPECT_TRUE(MasterSumUpdateIdle());
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

TEST_P(DataModule, CopiedMasterValueMovesWithItsDetail)
{
    AddVehicle(QStringLiteral("A"));
    AddVehicle(QStringLiteral("B"));
    auto& trips = m_agenda->taJizdy;
    trips.Insert();
    trips.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
    trips.FieldByName(QStringLiteral("KonStavTachometru"))->SetAsInteger(12500);
    trips.Post();
    const QString odometer = QStringLiteral("SELECT \"KonStavTach\" FROM %1 WHERE \"Vozidlo\" = ?")
                                 .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("Kauta.DB"))));
    // The value is read by SQL from the stored table, so an edit left unposted in taAuta would not
    // count.
    EXPECT_EQ(Scalar(odometer, {QStringLiteral("A")}).toInt(), 12500);
    // Only the vehicle changes in this edit. The odometer value is not touched, yet it has to
    // follow the trip to B.
    trips.Edit();
    trips.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("B"));
    trips.Post();
    // Cleared; the program table stores a cleared number as 0 (null fields filled).
    EXPECT_EQ(Scalar(odometer, {QStringLiteral("A")}).toInt(), 0);
    EXPECT_EQ(Scalar(odometer, {QStringLiteral("B")}).toInt(), 12500);
}

// Several totals of one master row move together: into the row of the
// detail's key, out of the old key's row when the key changes, out again
// on removal; the master table returns to the row it was on.
TEST_P(DataModule, SeveralTotalsOfOneMasterRowMoveTogether)
{
    AddVehicle(QStringLiteral("A"));
    AddVehicle(QStringLiteral("B"));
    auto& cars = m_agenda->taAuta;
    // The master is placed on B and the first update goes to A, so the last check of the position
    // can tell whether the table came back.
    ASSERT_TRUE(cars.Locate(QStringLiteral("Vozidlo"), QStringLiteral("B")));
    auto& trips = m_agenda->taJizdy;
    const auto f = [&trips](const char* name) { return trips.FieldByName(QString::fromLatin1(name)); };
    const std::vector<TMasterTotal> totals{{f("Vzdalenost"), QStringLiteral("CelkemUjeteKm")},
                                           {f("KonStavTachometru"), QStringLiteral("KonStavTach")}};
    // The key is given as a field index because the old values passed later are a plain list in
    // field order, addressed by the same index.
    const std::vector<int> keys{f("Vozidlo")->Index()};
    const QString odometer = QStringLiteral("SELECT \"KonStavTach\" FROM %1 WHERE \"Vozidlo\" = ?")
                                 .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("Kauta.DB"))));
    trips.Insert();
    f("Vozidlo")->SetAsString(QStringLiteral("A"));
    f("Vzdalenost")->SetAsInteger(120);
    f("KonStavTachometru")->SetAsInteger(300);
    // Called directly while the trip is still being inserted, so it takes the amounts from the
    // fields as they stand. The empty list means there are no old values to take off any row.
    UpdateMasterTotals(cars, QStringLiteral("Vozidlo"), keys, totals, {}, false, true, false);
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 120);
    EXPECT_EQ(Scalar(odometer, {QStringLiteral("A")}).toInt(), 300);

    // All fields are copied before the trip changes, so the list holds A, 120 and 300. The next
    // call needs them to know which row to reduce and by how much.
    QVariantList old;
    for (int i = 0; i < trips.FieldCount(); ++i)
        old.append(trips.Fields(i)->Value());
    f("Vozidlo")->SetAsString(QStringLiteral("B"));
    f("Vzdalenost")->SetAsInteger(50);
    // A goes to 120 - 120 = 0 and 300 - 300 = 0. B receives the new 50 and the 300 that was not
    // edited.
    UpdateMasterTotals(cars, QStringLiteral("Vozidlo"), keys, totals, old, false, true, false);
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 0);
    EXPECT_EQ(Scalar(odometer, {QStringLiteral("A")}).toInt(), 0);
    EXPECT_EQ(VehicleKm(QStringLiteral("B")), 50);
    EXPECT_EQ(Scalar(odometer, {QStringLiteral("B")}).toInt(), 300);

    // With the first flag true the call is a removal: the trip's current 50 and 300 come off B,
    // and no old values are needed.
    UpdateMasterTotals(cars, QStringLiteral("Vozidlo"), keys, totals, {}, true, true, false);
    EXPECT_EQ(VehicleKm(QStringLiteral("B")), 0);
    EXPECT_EQ(Scalar(odometer, {QStringLiteral("B")}).toInt(), 0);
    trips.Cancel();
    EXPECT_EQ(cars.FieldByName(QStringLiteral("Vozidlo"))->AsString(), QStringLiteral("B"));
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

TEST_P(DataModule, RulesStandAsideWhileAMasterUpdateRuns)
{
    AddVehicle(QStringLiteral("A"));
    // Between Begin and End the module's rules count as running inside a master update, so the
    // trip is stored but its total is left out. EndMasterUpdate does not make up for it: the 70 km
    // never reach A.
    BeginMasterUpdate();
    EXPECT_FALSE(MasterSumUpdateIdle());
    AddTrip(QStringLiteral("A"), 70);
    EndMasterUpdate();
    EXPECT_TRUE(MasterSumUpdateIdle());
    EXPECT_EQ(m_agenda->RulesSkipped, 1);
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 0);
}

// The totals go into the master row without the master's own rules (its
// save rules, its after-commit work, its fields' handlers), none of them
// left to run after the detail's commit either; they stay with the master
// and run on its own save.
TEST_P(DataModule, MasterTotalsAreStoredWithoutTheMastersOwnRules)
{
    AddVehicle(QStringLiteral("A"));
    auto& cars = m_agenda->taAuta;
    QStringList ran;
    // One entry for each stage of a save, so the list shows both which of the master's rules ran
    // and in what order.
    Rules(cars)
        .InUnit(TUnitStep::BeforePost, [&](TDataSet&) { ran << QStringLiteral("before"); })
        .InUnit(TUnitStep::AfterPost, [&](TDataSet&) { ran << QStringLiteral("after"); })
        .AfterCommit(TSaveOp::Post, [&](TDataSet&) { ran << QStringLiteral("commit"); });
    cars.FieldByName(QStringLiteral("CelkemUjeteKm"))->OnChange = [&](dataset::TField&) {
        ran << QStringLiteral("change");
    };
    AddTrip(QStringLiteral("A"), 100);
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 100);
    EXPECT_TRUE(ran.isEmpty()) << ran.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(cars.Locate(QStringLiteral("Vozidlo"), QStringLiteral("A")));
    cars.Edit();
    cars.FieldByName(QStringLiteral("CelkemUjeteKm"))->SetAsInteger(120);
    cars.Post();
    // The field's handler comes first because it runs at the assignment, before Post; the steps
    // inside the save follow, and the after-commit work is last.
    EXPECT_EQ(ran, QStringList({QStringLiteral("change"), QStringLiteral("before"), QStringLiteral("after"),
                                QStringLiteral("commit")}));
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 120);
}

// A detail whose master total cannot be written is refused with the
// reason, asks nothing, and is not stored without its total.
TEST_P(DataModule, MissingRequiredMasterRefusesTheSaveAndReturnsToEditing)
{
    // With this switch on, a trip without its vehicle is an error. No vehicle exists at all here,
    // so the total of X has no row to go to.
    m_agenda->RequireMaster = true;
    auto& trips = m_agenda->taJizdy;
    trips.Insert();
    trips.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("X"));
    trips.FieldByName(QStringLiteral("Vzdalenost"))->SetAsInteger(5);
    try {
        trips.Post();
        ADD_FAILURE() << "the trip was stored without its vehicle's total";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalRelatedNotUpdated);
        EXPECT_EQ(e.Refusal().Message(),
                  QStringLiteral("Nelze aktualizovat údaje v tabulce Vozidla. Neexistuje nadřízený záznam - taAuta"));
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    // The table is still inserting, so the entered values are kept and can be corrected. Cancel
    // then drops them and nothing is stored.
    EXPECT_EQ(trips.State(), dataset::TDataSetState::dsInsert);
    trips.Cancel();
    EXPECT_EQ(CountRows(QStringLiteral("Kjizdy.DB")), 0);
}

TEST_P(DataModule, MasterEditedByTheUserIsUpdatedThroughACopy)
{
    AddVehicle(QStringLiteral("A"));
    auto& cars = m_agenda->taAuta;
    cars.Edit();
    cars.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("rozepsáno"));
    // The vehicle's row holds an unfinished name. Writing the total through taAuta itself would
    // have to post or lose that text, so the stored total changes while the edit stays open with
    // its own values.
    AddTrip(QStringLiteral("A"), 30);
    EXPECT_EQ(VehicleKm(QStringLiteral("A")), 30);
    EXPECT_EQ(cars.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(cars.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("rozepsáno"));
    cars.Cancel();
}

// A master update that no save of a detail carries is a change of the
// master by the user: it needs the master's rights, also when the user has
// the master in edit and the update goes through a copy of it.
TEST_P(DataModule, MasterUpdateOutsideASaveNeedsTheMastersRights)
{
    AddVehicle(QStringLiteral("A"));
    auto& cars = m_agenda->taAuta;
    auto& trips = m_agenda->taJizdy;
    const std::vector<int> keys{trips.FieldByName(QStringLiteral("Vozidlo"))->Index()};
    for (const bool masterInEdit : {false, true}) {
        SCOPED_TRACE(masterInEdit ? "master in edit" : "master in browse");
        ASSERT_TRUE(cars.Locate(QStringLiteral("Vozidlo"), QStringLiteral("A")));
        if (masterInEdit)
            cars.Edit();
        // Installed only after Edit, so the update is the one thing it can refuse. It lets inserts
        // pass and refuses other changes of the master.
        cars.OnSysCheckRights = [](TFTable&, TTableChange change) {
            if (change != TTableChange::Insert)
                dataset::TRefusal(kRefusalRightMissing, QStringLiteral("Nemáte právo měnit vozidla")).Raise();
        };
        trips.Insert();
        trips.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(QStringLiteral("A"));
        trips.FieldByName(QStringLiteral("Vzdalenost"))->SetAsInteger(40);
        // The trip is not posted, so no save of a detail stands behind this update and the
        // master's rights are asked for. AddTrip would reach the same total through a save.
        EXPECT_THROW(
            UpdateMasterTotals(cars, QStringLiteral("Vozidlo"), keys, *trips.FieldByName(QStringLiteral("Vzdalenost")),
                               QStringLiteral("CelkemUjeteKm"), {}, false, true, false),
            dataset::ERefused);
        // Removed before the next round, whose Edit of the vehicle would otherwise meet the
        // handler.
        cars.OnSysCheckRights = nullptr;
        trips.Cancel();
        EXPECT_EQ(VehicleKm(QStringLiteral("A")), 0);
        EXPECT_EQ(m_shared->transactionDepth(), 0);
        if (masterInEdit)
            cars.Cancel();
    }
}

TEST_P(DataModule, SepThousandRewritesDisplayFormats)
{
    auto* km = m_agenda->taAuta.FieldByName(QStringLiteral("Celkem"));
    auto* plain = m_agenda->taAuta.FieldByName(QStringLiteral("Sazba"));
    // The leading comma asks for the thousands separator, so switching it off gives "0.00" and
    // switching it on restores ",0.00". An empty format has nothing to rewrite and must stay
    // empty.
    km->SetDisplayFormat(QStringLiteral(",0.00"));
    plain->SetDisplayFormat(QString());
    m_agenda->ApplySepThousand(false);
    EXPECT_EQ(km->DisplayFormat(), QStringLiteral("0.00"));
    m_agenda->ApplySepThousand(true);
    EXPECT_EQ(km->DisplayFormat(), QStringLiteral(",0.00"));
    EXPECT_TRUE(plain->DisplayFormat().isEmpty());
}

TEST_P(DataModule, SettingsKeepTheSeparatorPerModule)
{
    auto* total = m_agenda->taAuta.FieldByName(QStringLiteral("Celkem"));
    total->SetDisplayFormat(QStringLiteral(",0.00"));
    const QString file = path(QStringLiteral("uzivatel.ini"));
    {
        TExIniFile ini(file);
        m_agenda->ReadSettings(ini);  // default: on
        EXPECT_TRUE(m_agenda->SepThousand());
        m_agenda->SetSepThousand(false);
        EXPECT_EQ(total->DisplayFormat(), QStringLiteral("0.00"));
        m_agenda->WriteSettings(ini);
        // UpdateFile writes the settings out before the block ends; below, a new object reads the
        // same file from the start.
        ini.UpdateFile();
    }
    // Set to the opposite of what was saved, so the later "off" can only have come from the file.
    m_agenda->SetSepThousand(true);
    TExIniFile ini(file);
    // The section is the module's class name, which keeps the modules' settings apart. The default
    // passed is true, so false proves that the value was stored.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("TdmTestAgenda"), QStringLiteral("SepThousand"), true));
    m_agenda->ReadSettings(ini);
    EXPECT_FALSE(m_agenda->SepThousand());
    EXPECT_EQ(total->DisplayFormat(), QStringLiteral("0.00"));
}

// Without steps installed for its folder a module's entries announce no
// steps; the steps installed for the folder and the source run instead.
TEST_P(DataModule, ImportSlotsRunTheInstalledStepsOrAnnounceNone)
{
    QStringList calls;
    data::TConversionRun run;
    run.TableProgress = [&](int current, int total, const QString& text) {
        calls << u"%1/%2 %3"_s.arg(current).arg(total).arg(text);
        return true;
    };
    m_agenda->ImportVormData(run);
    // A module without steps still reports once, with 0 of 0 and an empty text, so the caller
    // hears that there was nothing to do.
    EXPECT_EQ(calls, QStringList{u"0/0 "_s});

    calls.clear();
    InstallConversionEntry(u"kdata"_s, TConversionSource::Vorm,
                           [](TdmAbs& module, TConversionRun& r) { r.Table(1, 1, module.ClassName()); });
    m_agenda->ImportVormData(run);
    m_agenda->ImportPelorn5xData(run);
    // Empty steps remove the installed ones. The entry was made for "kdata" and is found as
    // "KDATA", so the case of the folder name does not matter.
    InstallConversionEntry(u"KDATA"_s, TConversionSource::Vorm, {});
    m_agenda->ImportVormData(run);
    // The first run calls the installed step. The second asks for another source and the third
    // comes after the removal, so both announce 0/0.
    EXPECT_EQ(calls, (QStringList{u"1/1 TdmTestAgenda"_s, u"0/0 "_s, u"0/0 "_s}));
}

TEST_P(DataModule, CheckRulesFileHoldsExactlyTheCurrentRules)
{
    m_agenda->taJizdy.SetMasterSource(&m_agenda->dsAuta);
    m_agenda->taJizdy.SetMasterFields(QStringLiteral("Vozidlo"));
    const QString folder = path(QStringLiteral("rules"));
    QDir().mkpath(folder);
    {
        // An older file with a section of its own stands in the folder. That section must be gone
        // afterwards, so the rules are not merged into what was there.
        TExIniFile old(folder + QStringLiteral("/OCHECK.INI"));
        old.WriteString(QStringLiteral("Stara"), QStringLiteral("MASTER1"), QStringLiteral("X.DB"));
        old.UpdateFile();
    }
    m_agenda->WriteCheckRulesFile(folder);
    // The second call meets the file written by the first and must end with the same single
    // section.
    m_agenda->WriteCheckRulesFile(folder);
    TExIniFile ini(folder + QStringLiteral("/OCHECK.INI"));
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList{QStringLiteral("KJIZDY")});
    EXPECT_EQ(ini.ReadString(QStringLiteral("KJIZDY"), QStringLiteral("MASTER1"), {}), QStringLiteral("KAUTA.DB"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("KJIZDY"), QStringLiteral("MFIELDS1"), {}), QStringLiteral("Vozidlo"));
    // The trips' key is (Vozidlo, Klic): the link is its leading field, one
    // detail field for the one master field, or the maintenance refuses the rule.
    EXPECT_EQ(ini.ReadString(QStringLiteral("KJIZDY"), QStringLiteral("DFIELDS1"), {}), QStringLiteral("Vozidlo"));
    m_agenda->taJizdy.SetMasterSource(nullptr);
}

TEST_P(DataModule, UniqueValueGeneratorStartsAfterTheMaximum)
{
    auto& trips = m_agenda->taJizdy;
    AddVehicle(QStringLiteral("A"));
    AddTrip(QStringLiteral("A"), 1);
    trips.Edit();
    trips.FieldByName(QStringLiteral("Klic"))->SetAsInteger(41);
    trips.Post();
    std::vector<TUniqueValueGenerator> generators{{QStringLiteral("Klic"), {}, {}, false}};
    m_agenda->ReadUniqueMaxValues(trips, generators);
    // The highest stored key is 41, so the generator starts at 42. The check that follows also
    // moves it on, which is why CurrentValue is 43 after a single call.
    EXPECT_EQ(generators[0].StartValue.toInt(), 42);
    EXPECT_TRUE(m_agenda->UniqueValuesUnchanged(trips, generators, true));
    EXPECT_EQ(generators[0].CurrentValue.toInt(), 43);
}

// A code that cannot grow within its field leaves the generator without
// values: the import learns it as it learns of a cycle back to the start.
TEST_P(DataModule, UniqueValueGeneratorWithoutValuesLeftAnswersFalse)
{
    auto& cars = m_agenda->taAuta;
    AddVehicle(QStringLiteral("99998"));  // Vozidlo holds 5 characters
    std::vector<TUniqueValueGenerator> generators{{QStringLiteral("Vozidlo"), {}, {}, false}};
    m_agenda->ReadUniqueMaxValues(cars, generators);
    EXPECT_EQ(generators[0].StartValue.toString(), QStringLiteral("99999"));
    // After 99999 would come 100000, six characters in a field of five. The call answers false and
    // CurrentValue stays at the last value that fits.
    EXPECT_FALSE(m_agenda->UniqueValuesUnchanged(cars, generators, true));
    EXPECT_EQ(generators[0].CurrentValue.toString(), QStringLiteral("99999"));
    // A locked generator is not advanced unless all are.
    generators[0].Locked = true;
    EXPECT_TRUE(m_agenda->UniqueValuesUnchanged(cars, generators, false));
    EXPECT_FALSE(m_agenda->UniqueValuesUnchanged(cars, generators, true));

    // A table whose highest code is already the last one gives no start.
    AddVehicle(QStringLiteral("99999"));
    try {
        // Here 99999 is already stored, so not even a first value exists. Reading the maximum
        // raises the range error at once and does not leave it to the later check.
        m_agenda->ReadUniqueMaxValues(cars, generators);
        FAIL() << "a start value after 99999";
    } catch (const ERangeError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Hodnotu 99999 položky Vozidlo nelze dále zvyšovat: další hodnota by přesáhla 5 znaků."));
    }
}

TEST_P(DataModule, CloseAndReopenDataSets)
{
    m_agenda->CloseDataSets();
    EXPECT_FALSE(m_agenda->taAuta.Active());
    EXPECT_TRUE(m_agenda->ReopenDataSets());
    EXPECT_TRUE(m_agenda->taAuta.Active());
    // Controls must be enabled again once the table is reopened; the next test asks the same even
    // of a table that could not be opened.
    EXPECT_FALSE(m_agenda->taAuta.ControlsDisabled());
    EXPECT_TRUE(m_agenda->OwnsDataSet(&m_agenda->taAuta));
    m_agenda->CloseData();
    EXPECT_FALSE(m_agenda->IsOpen());
    EXPECT_FALSE(m_agenda->taAuta.Active());
    // The company switch frees the databases after closing: no table of the
    // module may still point at them.
    for (TFTable* t : m_agenda->Tables())
        EXPECT_EQ(t->Database(), nullptr) << t->Name().toStdString();
    // Both databases are freed while the module still exists, so a table that kept its pointer
    // would now refer to a destroyed object.
    m_shared.reset();
    m_local.reset();
}

TEST_P(DataModule, ReopenAfterARemovedTableReopensTheOthers)
{
    m_agenda->CloseDataSets();
    m_shared->dropTable(QStringLiteral("XStamp.DB"));
    // The dropped table makes the answer false but does not stop the loop over the others: they
    // are opened, and only taStamp stays closed.
    EXPECT_FALSE(m_agenda->ReopenDataSets());
    for (TFTable* t : {&m_agenda->taAuta, &m_agenda->taJizdy, &m_agenda->taTskp}) {
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
        EXPECT_FALSE(t->ControlsDisabled());
    }
    EXPECT_FALSE(m_agenda->taStamp.Active());
    EXPECT_FALSE(m_agenda->taStamp.ControlsDisabled());
}

TEST_P(CompanyData, OpenDataWithoutDatabaseReportsTheError)
{
    QString error;
    // A null database is answered with false and a text, not with an exception. A database whose
    // path does not exist is reported the same way, and the module can still be opened after both
    // failures.
    EXPECT_FALSE(m_agenda->OpenData(m_local.get(), nullptr, false, error));
    EXPECT_FALSE(error.isEmpty());
    db::Database missing(QStringLiteral("PelornKS"));
    missing.setPath(path(QStringLiteral("prog/DATA/CHYBI/Pelorn-S.db")));
    EXPECT_FALSE(m_agenda->OpenData(m_local.get(), &missing, false, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(m_agenda->taAuta.Active());
    // With the third argument true the module counts as open although its tables stay closed, so
    // IsOpen does not promise an active table.
    EXPECT_TRUE(m_agenda->OpenData(m_local.get(), m_shared.get(), true, error));
    EXPECT_TRUE(m_agenda->IsOpen());
    EXPECT_FALSE(m_agenda->taAuta.Active());  // NoTables
}

}  // namespace
}  // namespace pelorn::data::test
