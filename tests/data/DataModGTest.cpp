#include "data/DataModG.h"
#include "data/QAccessEntities.h"

#include "data/DataModLsys.h"
#include "data/DataTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGNotify.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"

#include "data/tables/MakeTables.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace pelorn;
using namespace pelorn::data;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The general data module opened on the program data of a fresh
// installation (both parts made by the table structures and filled with the
// registers the program carries). Message boxes are recorded.
class GeneralDataModule : public pelorn::data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        // The base set-up can skip or fail, and that returns only from its own body. Without the
        // check below, this method would go on to use program data that was not made.
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Made before the module opens and freed in TearDown after it is gone, so the lists
        // outlive their use by the module.
        CreateCheckLists();
        m_local = test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_local, nullptr);
        m_shared = &programDb();
        LoadShippedRegisters(*m_shared, TShippedPart::Shared);
        // Number 3 comes back as the UID of a record the tests post. The user starts with full
        // rights to these entities; a test about refusals withdraws one of them itself, so a
        // refusal there has a single cause.
        CurrentUser->SetID(3);
        for (int entity : {7210, 7220, 7230, 7240, 7250, 6050, 1130, 6020})
            CurrentUser->SetRight(FirmaAll, entity, true, RightFull);
        m_dmG = std::make_unique<TdmG>();
        dmG = m_dmG.get();
        QString error;
        ASSERT_TRUE(m_dmG->dmGCreate(m_local.get(), m_shared, error)) << error.toStdString();
    }
    // Takes things down in the reverse order of SetUp: the module closes its tables and is
    // destroyed while both databases still exist, then the local database goes, and the base
    // fixture ends with its own. The module is null when SetUp returned early, hence the test
    // before CloseData.
    void TearDown() override
    {
        if (m_dmG) {
            m_dmG->CloseData();
            m_dmG.reset();
        }
        dmG = nullptr;
        FreeCheckLists();
        m_local.reset();
        ProgramDataTest::TearDown();
    }
    // Counts over the connection and not through an open table, so the result is what is stored,
    // not what sits in an edit buffer. Without a condition the whole table is counted.
    std::int64_t Rows(db::Database& db, const QString& table, const SqlBuilder& condition = {})
    {
        return db.rowCount(db.requireTable(table), condition);
    }

    // Declared before the module so that, with members destroyed in reverse order, the module
    // would still go first if TearDown had not released it.
    std::unique_ptr<db::Database> m_local;
    db::Database* m_shared = nullptr;  // not owned
    std::unique_ptr<TdmG> m_dmG;
};

PELORN_DATA_BOTH_ENGINES(GeneralDataModule);

}  // namespace

// Uses no fixture, because the fixture would create the databases. Both paths lead into an empty
// directory, so dmGCreate must answer with false and a text, leave its tables closed, and allow
// CloseData after the failed start.
TEST(GeneralDataModuleStart, ReportsAMissingGeneralDatabase)
{
    QTemporaryDir dir;
    db::Database local(u"PelornGL"_s), shared(u"PelornGS"_s);
    local.setPath(db::storageFile(db::StoragePart::ProgramLocal, dir.path()));
    shared.setPath(db::storageFile(db::StoragePart::ProgramShared, dir.path()));
    TdmG g;
    QString error;
    EXPECT_FALSE(g.dmGCreate(&local, &shared, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(g.taObce.Active());
    g.CloseData();
}

TEST_P(GeneralDataModule, OpensTheGeneralTablesAndAnswersLookups)
{
    // A braced list in a range-for needs elements of one exact type, so the tables of derived
    // classes are cast to the common base pointer.
    for (dataset::TTable* t :
         {static_cast<dataset::TTable*>(&m_dmG->taGKlice), static_cast<dataset::TTable*>(&m_dmG->taObce),
          &m_dmG->taSvatky, static_cast<dataset::TTable*>(&m_dmG->taDph), &m_dmG->taToDo,
          static_cast<dataset::TTable*>(&m_dmG->taPoplatniciDK), &m_dmG->taFields})
        EXPECT_TRUE(t->Active()) << t->TableName().toStdString();
    // The import tables stay closed after the start; OpenImportMetadata opens them on demand. The
    // lookups below also show that a table may have no notification object: GSVATKY.DB answers
    // null, which a caller has to expect.
    EXPECT_FALSE(m_dmG->taIeTables.Active());
    EXPECT_NE(m_dmG->NotifyEvents(u"GOBCE.DB"_s), nullptr);
    EXPECT_NE(m_dmG->NotifyEvents(u"GKLIENTIDK.DB"_s), nullptr);
    EXPECT_EQ(m_dmG->NotifyEvents(u"GSVATKY.DB"_s), nullptr);
    // Both rates are returned by reference. For 1 January 2008 the second one must be 9, which
    // shows that the period is chosen by the date passed in and not by today's.
    double z = 0, s = 0;
    ASSERT_TRUE(GetVatRatesAtDate(QDate(2008, 1, 1), z, s));
    EXPECT_EQ(s, 9.0);
    EXPECT_EQ(TdmAbs::SystemEventsOwner(), m_dmG.get());
    EXPECT_EQ(TdmAbs::TableDisplayLabel(u"GDPH.DB"_s), u"Sazby DPH"_s);
}

TEST_P(GeneralDataModule, ToDoItemsGetKeysFromTheGenerator)
{
    m_dmG->AddToDo(1, u"Přiznání DPH"_s, QDateTime(QDate(2008, 1, 25), QTime(0, 0)), u"za prosinec"_s, false);
    m_dmG->AddToDo(1, u"Mzdy"_s, QDateTime(QDate(2008, 1, 20), QTime(0, 0)), QString(), false);
    // Looks the key up by description, straight in the shared database, so descriptions must stay
    // unique within this test. A null answer converts to 0, which the check for a key above zero
    // would catch.
    auto klic = [&](const QString& description) {
        return m_shared->scalar(SqlBuilder()
                                    .raw(u"select "_s)
                                    .ident(u"Klic"_s)
                                    .raw(u" from "_s)
                                    .ident(m_shared->requireTable(u"GTodo.DB"_s))
                                    .where(SqlBuilder::equals({u"Description"_s}, {description})));
    };
    const int first = klic(u"Přiznání DPH"_s).toInt();
    const int second = klic(u"Mzdy"_s).toInt();
    EXPECT_GT(first, 0);
    // Nothing else draws from this generator during the test, so the second item has to get the
    // very next number.
    EXPECT_EQ(second, first + 1);
    // The update is addressed by key and changes the description. Finding the same key under the
    // new text proves that the row was changed in place and not added again.
    m_dmG->UpdateToDo(second, 1, u"Mzdy za leden"_s, QDateTime(QDate(2008, 2, 20), QTime(0, 0)), QString(), true);
    EXPECT_EQ(klic(u"Mzdy za leden"_s).toInt(), second);
    m_dmG->DeleteToDo(first);
    EXPECT_EQ(Rows(*m_shared, u"GTodo.DB"_s), 1);
    m_dmG->DeleteToDo(12345);  // no such item: nothing happens
    EXPECT_EQ(Rows(*m_shared, u"GTodo.DB"_s), 1);
}

TEST_P(GeneralDataModule, MissingGeneratorStartsAboveTheHighestKey)
{
    // Written by SQL behind the module's back, so the generator does not learn of key 41. All
    // generator rows are then deleted, and the next key has to come from the table itself: highest
    // key 41, so 42 is handed out. The following 43 shows that the new generator was also stored.
    m_shared->exec(SqlBuilder::insert(m_shared->requireTable(u"GDane.DB"_s), {u"Klic"_s, u"Datum"_s, u"Popis"_s},
                                      {41, QDate(2008, 3, 31), u"Daň z nemovitostí"_s}));
    m_shared->exec(SqlBuilder::remove(m_shared->requireTable(u"GKLICE.DB"_s)));
    EXPECT_EQ(m_dmG->KeyGenNextG(u"GDane.DB"_s), 42);
    EXPECT_EQ(m_dmG->KeyGenNextG(u"GDane.DB"_s), 43);
    QStringList warnings;
    // The generator of GDane is not reported, because the two calls above already made it again;
    // the check finds just the remaining two.
    m_dmG->CheckGlobalKeyGenerators(warnings);
    EXPECT_EQ(warnings.size(), 2);  // GTodo and GSchedule had lost their generators
}

TEST_P(GeneralDataModule, TaxCalendarProtectsSystemEventsAndOneEventPerDay)
{
    // The recorded box texts pile up over the whole test, which is why they are read at positions
    // 0, 1 and 2. Reading with value() gives an empty string when a box did not appear, so the
    // test fails there instead of crashing.
    auto& dane = m_dmG->taDane;
    dane.Append();
    dane.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 1, 31));
    dane.FieldByName(u"Popis"_s)->SetValue(u"Silniční daň"_s);
    dane.FieldByName(u"System"_s)->SetValue(true);
    dane.Post();
    EXPECT_EQ(TaxCalendarText(QDate(2008, 1, 31)), u"Silniční daň"_s);
    // The test never sets caRok; the table calculates 2008 from Datum.
    EXPECT_EQ(dane.FieldByName(u"caRok"_s)->AsInteger(), 2008);

    EXPECT_THROW(dane.Delete(), dataset::EAbort);
    EXPECT_EQ(m_boxes.texts.value(0), u"Nelze odstranit systémový záznam"_s);
    EXPECT_EQ(Rows(*m_shared, u"GDane.DB"_s), 1);

    // A second event on 31 January is refused at Post, not while the date is typed. The record
    // stays in insert state, so the user keeps his input; here the date is moved to 15 February
    // and the same record is posted.
    dane.Append();
    dane.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 1, 31));
    dane.FieldByName(u"Popis"_s)->SetValue(u"Druhá událost"_s);
    EXPECT_THROW(dane.Post(), dataset::EAbort);
    EXPECT_EQ(m_boxes.texts.value(1), u"Zadané datum již existuje. Pro jeden den lze definovat pouze jednu událost"_s);
    EXPECT_EQ(dane.State(), dataset::TDataSetState::dsInsert);
    dane.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 2, 15));
    dane.Post();

    // The question's default button is No: the recorded box answers it.
    EXPECT_THROW(dane.Delete(), dataset::EAbort);
    EXPECT_EQ(m_boxes.texts.value(2), u"Chcete odstranit záznam"_s);
    EXPECT_EQ(Rows(*m_shared, u"GDane.DB"_s), 2);
}

TEST_P(GeneralDataModule, ClientsChangeOnlyDuringSynchronisationAndDetailRowsDeleteAlone)
{
    // Outside a synchronisation the client table aborts an append silently: EAbort is thrown but
    // no box is recorded. SetClientSyncActive opens the table for changes, and must be switched
    // off again, since the last step relies on the protection being back.
    auto& klienti = m_dmG->taPoplatnici;
    klienti.SetConfirmUsrPost(false);
    EXPECT_THROW(klienti.Append(), dataset::EAbort);
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    m_dmG->SetClientSyncActive(true);
    klienti.Append();
    klienti.FieldByName(u"Id"_s)->SetValue(7);
    klienti.FieldByName(u"Nazev"_s)->SetValue(u"Klient s.r.o."_s);
    klienti.Post();
    m_dmG->SetClientSyncActive(false);

    // The loop never sets Id, yet the count below looks for client 7, so the detail table must
    // supply the client's key itself. Confirmations are off, because a recorded question would be
    // answered with its default and stop the work.
    auto& detail = m_dmG->taPoplatniciDK;
    detail.SetConfirmUsrPost(false);
    detail.SetConfirmUsrDelete(false);
    for (int day : {1, 2, 3}) {
        detail.Append();
        detail.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 4, day));
        detail.FieldByName(u"Castka"_s)->SetValue(100.0 * day);
        detail.Post();
    }
    ASSERT_EQ(Rows(*m_shared, u"GKLIENTIDK.DB"_s, SqlBuilder::equals({u"Id"_s}, {7})), 3);
    // Deleting one of the three rows has to leave the other two, so the delete may not reach all
    // rows sharing the client's Id. DeleteClientDetailRows is the call that does: it takes the
    // rest by client number and leaves the client itself.
    detail.First();
    detail.Delete();
    EXPECT_EQ(Rows(*m_shared, u"GKLIENTIDK.DB"_s, SqlBuilder::equals({u"Id"_s}, {7})), 2);
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    m_dmG->DeleteClientDetailRows(7);
    EXPECT_EQ(Rows(*m_shared, u"GKLIENTIDK.DB"_s), 0);
    EXPECT_THROW(klienti.Delete(), dataset::EAbort);
    EXPECT_EQ(Rows(*m_shared, u"GKLIENTI.DB"_s), 1);
}

TEST_P(GeneralDataModule, ShortMunicipalityNameGivesATip)
{
    auto& obce = m_dmG->taObce;
    // Works on a shipped record in edit state, because the check reads the values being edited.
    // The edit is cancelled at the end, so the register keeps its original name.
    ASSERT_TRUE(obce.Locate(u"PSC"_s, u"60200"_s));
    obce.Edit();
    obce.FieldByName(u"Obec"_s)->SetValue(u"Aš"_s);
    TCheckList errors, warnings, tips;
    // True means that the check found something. Fields runs parallel to Lines: entry 0 names the
    // field that the first message belongs to, so a window can lead the user to it.
    EXPECT_TRUE(m_dmG->CheckObec(errors, warnings, nullptr, tips));
    EXPECT_EQ(tips.Lines, QStringList({u"G004 Neni to kratky nazev obce? Aš"_s}));
    EXPECT_EQ(tips.Fields.at(0), obce.FieldByName(u"Obec"_s));
    EXPECT_TRUE(errors.IsEmpty() && warnings.IsEmpty());
    obce.FieldByName(u"Obec"_s)->SetValue(u"Brno-střed"_s);
    // The lists go in again with the first tip still inside. With a longer name and just PSC asked
    // for, the result is false and the list comes back empty, so a check clears old findings
    // itself.
    EXPECT_FALSE(m_dmG->CheckObec(errors, warnings, obce.FieldByName(u"PSC"_s), tips));
    EXPECT_TRUE(tips.IsEmpty());
    obce.Cancel();
}

TEST_P(GeneralDataModule, DescriptionsAppliedToTheModuleTables)
{
    // Adds a description valid for the kind letter P beside the shipped row, whose ProVorm is null
    // and which serves all kinds. Three passes follow: kind J does not match P, kind R leads to P
    // but the null row takes precedence, and once that row is deleted the P row supplies the
    // label.
    m_local->exec(SqlBuilder::insert(
        m_local->requireTable(u"GZFIELDS.DB"_s),
        {u"TableName"_s, u"FieldName"_s, u"ProVorm"_s, u"FieldType"_s, u"DisplayLabel"_s, u"LKForm"_s},
        {u"GFINURAD.DB"_s, u"PSC"_s, u"P"_s, 1, u"PSČ úřadu"_s, u"TfmGObce"_s}));
    m_dmG->SetFirmaKind(true, u"J"_s);
    m_dmG->ApplyDisplayLabels(*m_dmG);
    EXPECT_EQ(m_dmG->taObce.DisplayLabel(), u"Obce"_s);
    EXPECT_EQ(m_dmG->taObce.FieldByName(u"PSC"_s)->DisplayLabel(), u"PSČ"_s);
    EXPECT_EQ(m_dmG->taObce.FieldByName(u"UID"_s)->DisplayLabel(), u"UID"_s);
    EXPECT_EQ(m_dmG->taFinUrad.FieldByName(u"PSC"_s)->Tag(), 0);  // the "P" row: not for single entry

    m_dmG->SetFirmaKind(true, u"R"_s);
    m_dmG->ApplyDisplayLabels(*m_dmG);
    // The row for all kinds wins over the derived letter.
    EXPECT_EQ(m_dmG->taFinUrad.FieldByName(u"PSC"_s)->DisplayLabel(), u"PSČ"_s);
    // The empty QVariant stands for a null ProVorm, so this removes the general row and keeps the
    // one for P. Labels are held by the fields, so the change shows only after ApplyDisplayLabels
    // has run again.
    m_local->exec(SqlBuilder::remove(
        m_local->requireTable(u"GZFIELDS.DB"_s),
        SqlBuilder::equals({u"TableName"_s, u"FieldName"_s, u"ProVorm"_s}, {u"GFINURAD.DB"_s, u"PSC"_s, QVariant()})));
    m_dmG->ApplyDisplayLabels(*m_dmG);
    EXPECT_EQ(m_dmG->taFinUrad.FieldByName(u"PSC"_s)->DisplayLabel(), u"PSČ úřadu"_s);
    EXPECT_EQ(m_dmG->taFinUrad.FieldByName(u"PSC"_s)->Tag(), 1);
    QString form, fields;
    // Finding the lookup form depends on the row that was applied last: TfmGObce is the LKForm of
    // the P row inserted at the top.
    EXPECT_TRUE(m_dmG->FieldLookupInfo(*m_dmG->taFinUrad.FieldByName(u"PSC"_s), form, fields));
    EXPECT_EQ(form, u"TfmGObce"_s);
    EXPECT_EQ(m_dmG->FieldDisplayLabel(*m_dmG->taFinUrad.FieldByName(u"UID"_s)), u"UID"_s);
    EXPECT_EQ(m_dmG->FieldShortHint(*m_dmG->taObce.FieldByName(u"PSC"_s)), u"Poštovní směrovací číslo"_s);
    EXPECT_FALSE(m_dmG->FieldIsReadOnly(*m_dmG->taObce.FieldByName(u"PSC"_s)));
}

// A module that adds calculated fields before its table is first opened
// still gets its stored fields labelled: the grids show those.
TEST_P(GeneralDataModule, DescriptionsReachStoredFieldsBesideCalculatedOnes)
{
    // The smallest module the labelling accepts: one table, registered as belonging to the local
    // database. The calculated field is added while the table is closed, so the table's field list
    // is no longer empty when the labels are applied.
    struct Module : TdmAbs {
        QString ClassName() const override { return u"TdmTest"_s; }
        TFTable table;
    } module;
    module.table.SetTableName(u"GOBCE.DB"_s);
    module.table.SetDatabase(m_local.get());
    module.table.AddCalcField(u"CaText"_s, dataset::TFieldType::ftString, 20);
    module.RegisterDataSet(&module.table, TModuleDb::Local);
    m_dmG->SetFirmaKind(true, u"P"_s);
    m_dmG->ApplyDisplayLabels(module);
    // The stored fields must exist before the first Open, or the label would have nothing to go
    // to. CaText has no description and falls back to its own name.
    ASSERT_NE(module.table.FindField(u"PSC"_s), nullptr);
    EXPECT_EQ(module.table.FieldByName(u"PSC"_s)->DisplayLabel(), u"PSČ"_s);
    EXPECT_EQ(module.table.FieldByName(u"CaText"_s)->DisplayLabel(), u"CaText"_s);
    // Opening may not rebuild the fields, or the labels applied before it would be lost.
    module.table.Open();
    EXPECT_EQ(module.table.FieldByName(u"PSC"_s)->DisplayLabel(), u"PSČ"_s);
    module.table.Close();
}

TEST_P(GeneralDataModule, ConfirmationsOnlyOfTheRegisterTables)
{
    // Despite its name the call is limited to the registers. taGKlice and taPoplatnici must still
    // answer false after both switches were turned on, so work on them brings up no questions.
    m_dmG->SetConfirmationsAll(true, true);
    EXPECT_TRUE(m_dmG->taObce.ConfirmUsrPost());
    EXPECT_TRUE(m_dmG->taKalendar.ConfirmUsrDelete());
    EXPECT_FALSE(m_dmG->taGKlice.ConfirmUsrPost());
    EXPECT_FALSE(m_dmG->taGKlice.ConfirmUsrDelete());
    EXPECT_FALSE(m_dmG->taPoplatnici.ConfirmUsrDelete());
    m_dmG->SetConfirmationsAll(false, false);
    EXPECT_FALSE(m_dmG->taObce.ConfirmUsrPost());
}

TEST_P(GeneralDataModule, CalendarDaysAndReminders)
{
    // 24 March 2008 was a Monday, and the day's name is calculated from Datum. The reminder comes
    // from the Upozornit flag of that very day; the day after must answer false.
    auto& kal = m_dmG->taKalendar;
    kal.SetConfirmUsrPost(false);
    kal.Append();
    kal.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 3, 24));
    kal.FieldByName(u"Upozornit"_s)->SetValue(true);
    kal.Post();
    EXPECT_EQ(kal.FieldByName(u"CaNazevDne"_s)->AsString(), u"pondělí"_s);
    EXPECT_TRUE(HasRemindersOnDate(QDate(2008, 3, 24)));
    EXPECT_FALSE(HasRemindersOnDate(QDate(2008, 3, 25)));
}

TEST_P(GeneralDataModule, ImportMetadataAndDatasetsAroundABackup)
{
    EXPECT_TRUE(m_dmG->OpenImportMetadata());
    m_dmG->CloseImportMetadata();
    EXPECT_FALSE(m_dmG->taIeTables.Active());

    // Closing everything and reopening must be symmetric, so that work around a backup finds the
    // same tables open as before. The switch that follows gets the same two databases and no
    // company modules, and has to succeed with an empty error text.
    m_dmG->CloseAllDatasets();
    EXPECT_FALSE(m_dmG->taObce.Active());
    EXPECT_FALSE(m_dmG->taDph.Active());
    m_dmG->ReopenAllDatasets();
    EXPECT_TRUE(m_dmG->taObce.Active());
    EXPECT_TRUE(m_dmG->taDph.Active());
    QString error;
    EXPECT_TRUE(m_dmG->ChangeDataPathsAll(m_local.get(), m_shared, true, error));
    EXPECT_TRUE(error.isEmpty());
}

TEST_P(GeneralDataModule, RateRegisterChangesNeedItsRightReadingDoesNot)
{
    // The depreciation rates every company's plans are made from.
    auto& sazby = m_dmG->taOdpSazby;
    sazby.SetConfirmUsrPost(false);
    // Counts afresh on each call, so the number before can be compared with the one after a
    // refusal and after a successful post.
    const auto rows = [&] { return Rows(*m_shared, u"GODPSAZ.DB"_s); };
    const std::int64_t before = rows();
    CurrentUser->SetRight(FirmaAll, 7250, false, RightFull);
    // Caught by hand instead of with EXPECT_THROW, because the code and the text inside the
    // refusal are checked too. Should Append go through, ADD_FAILURE marks the test as failed.
    try {
        sazby.Append();
        ADD_FAILURE() << "no right to append";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalRightMissing);
        EXPECT_EQ(e.message(), TBoUser::RefusalText(RightAppend, 7250));
    }
    // The refusal comes before the table enters insert state, so there is nothing to cancel.
    EXPECT_EQ(sazby.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(rows(), before);
    // Reading stays open to everyone.
    sazby.First();
    EXPECT_TRUE(sazby.Active());

    // With the right back, the same Append works. The new rate is valid from 1 January 2030 and is
    // asked for as of 1 June 2030, so the lookup must match a start date before the day asked for,
    // and must see a row posted just now.
    CurrentUser->SetRight(FirmaAll, 7250, true, RightFull);
    sazby.Append();
    sazby.FieldByName(u"DatumOd"_s)->SetValue(QDate(2030, 1, 1));
    sazby.FieldByName(u"OdpSkupina"_s)->SetValue(u"9"_s);
    sazby.FieldByName(u"ZvyseniSazProc"_s)->SetValue(0);
    sazby.FieldByName(u"Nazev"_s)->SetValue(u"Zkušební"_s);
    sazby.Post();
    EXPECT_EQ(rows(), before + 1);
    TOdpSazby found;
    EXPECT_TRUE(GetOdpSazby(u"9"_s, 0, QDate(2030, 6, 1), found));
    EXPECT_EQ(found.Nazev, u"Zkušební"_s);
}

// Every register a user changes is guarded by the entity of its agenda:
// without its right a new record is refused before anything is written.
TEST_P(GeneralDataModule, EveryRegisterTableIsGuardedByItsAgendasEntity)
{
    // Pairs each table with the entity expected to guard it. A register added to the module needs
    // a line here, or this test says nothing about it.
    const std::vector<std::pair<TFTable*, int>> guarded = {
        {&m_dmG->taBanky, EntityBanky},
        {&m_dmG->taObce, EntityObce},
        {&m_dmG->taPravFrm, EntityPravniFormy},
        {&m_dmG->taFinUrad, EntityFinancniUrady},
        {&m_dmG->taOdpSazby, EntityOdpisoveSazby},
        {&m_dmG->taKalendar, EntityKalendar},
        {&m_dmG->taSouvz, EntitySouvztaznosti},
    };
    for (const auto& [table, entity] : guarded) {
        SCOPED_TRACE(table->Name().toStdString());
        EXPECT_EQ(m_dmG->AccessEntity(*table), entity);
        CurrentUser->SetRight(FirmaAll, entity, false, RightFull);
        // The tables are spread over both databases, so the rows are counted in the database that
        // the table itself reports.
        const std::int64_t before = Rows(table->Database() == m_local.get() ? *m_local : *m_shared, table->TableName());
        try {
            table->Append();
            ADD_FAILURE() << "no right to append";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), kRefusalRightMissing);
            EXPECT_EQ(e.message(), TBoUser::RefusalText(RightAppend, entity));
        }
        EXPECT_EQ(table->State(), dataset::TDataSetState::dsBrowse);
        EXPECT_EQ(Rows(table->Database() == m_local.get() ? *m_local : *m_shared, table->TableName()), before);
        // Granting the right again and repeating the Append proves that the missing right caused
        // the refusal. It also leaves full rights for the next round, and Cancel leaves the table
        // without an unfinished record.
        CurrentUser->SetRight(FirmaAll, entity, true, RightFull);
        table->Append();
        EXPECT_EQ(table->State(), dataset::TDataSetState::dsInsert);
        table->Cancel();
    }
}

TEST_P(GeneralDataModule, RegisterChangesNeedTheUsersRight)
{
    CurrentUser->SetRight(FirmaAll, 7210, false, RightFull);
    // The refusal is a value the window shows; the data module shows nothing.
    try {
        m_dmG->taBanky.Append();
        ADD_FAILURE() << "no right to append";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalRightMissing);
        EXPECT_EQ(e.message(), TBoUser::RefusalText(RightAppend, 7210));
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    EXPECT_EQ(m_dmG->taBanky.State(), dataset::TDataSetState::dsBrowse);

    // Losing the right to one entity may not touch another: banks are refused while municipalities
    // still accept a record.
    auto& obce = m_dmG->taObce;
    obce.SetConfirmUsrPost(false);
    obce.Append();
    obce.FieldByName(u"PSC"_s)->SetValue(u"35299"_s);
    obce.FieldByName(u"Obec"_s)->SetValue(u"Aš"_s);
    obce.Post();
    EXPECT_EQ(ObecByPSC(u"35299"_s), QString());  // not the main post office
    EXPECT_EQ(Rows(*m_local, u"GOBCE.DB"_s, SqlBuilder::equals({u"PSC"_s}, {u"35299"_s})), 1);
    // The test does not fill UID; the 3 is the current user's number from SetUp, stamped on the
    // record when it is saved.
    EXPECT_EQ(obce.FieldByName(u"UID"_s)->AsInteger(), 3);
}

TEST_P(GeneralDataModule, GeneratorNeverHandsOutKeyZero)
{
    // Here the generator row exists but says 0, unlike a generator that is gone. The call must
    // skip 0, hand out 1 and store the step, so 2 follows. The row is named in upper case while
    // the calls write GTodo.DB, so the spelling of the name passed in does not matter.
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"GKLICE.DB"_s), {u"DalsiHodnota"_s}, {0},
                                      SqlBuilder::equals({u"Nazev"_s}, {u"GTODO.DB"_s})));
    EXPECT_EQ(m_dmG->KeyGenNextG(u"GTodo.DB"_s), 1);
    EXPECT_EQ(m_dmG->KeyGenNextG(u"GTodo.DB"_s), 2);
}

TEST_P(GeneralDataModule, ShortMunicipalityNameStoresATipUntilRenamed)
{
    // The company's two databases do not exist yet, so opening them needs the create option. Their
    // tables are made before TdmLsys opens, because it expects to find them.
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    db::Database companyLocal(u"PelornLsysL"_s), companyShared(u"PelornLsysS"_s);
    companyLocal.setPath(db::storageFile(db::StoragePart::CompanyLocal, m_dir.filePath(u"firma"_s)));
    companyLocal.setOptions(options);
    companyShared.setPath(db::storageFile(db::StoragePart::CompanyShared, m_dir.filePath(u"firma"_s)));
    companyShared.setOptions(options);
    companyLocal.open();
    companyShared.open();
    ASSERT_TRUE(tables::MakeTablesLsys(companyLocal));
    ASSERT_TRUE(tables::MakeTablesL(companyShared));
    TdmLsys lsys;
    QString error;
    ASSERT_TRUE(lsys.OpenData(&companyLocal, &companyShared, false, error)) << error.toStdString();
    // From here on a tip raised by the general module has a company to be stored in. The pointer
    // leads to a local object and is cleared before that object closes, as the fixture still uses
    // the general module afterwards.
    dmLsys = &lsys;
    auto tips = [&]() { return Rows(companyLocal, u"LMSG.DB"_s, SqlBuilder::equals({u"Kod"_s}, {u"G004"_s})); };

    auto& obce = m_dmG->taObce;
    obce.SetConfirmUsrPost(false);
    obce.Append();
    obce.FieldByName(u"PSC"_s)->SetValue(u"35299"_s);
    obce.FieldByName(u"Obec"_s)->SetValue(u"Aš"_s);
    obce.Post();
    EXPECT_EQ(tips(), 1);
    // The code G004 goes to its own column, so the stored text begins after it. With a single
    // message in the table the query needs no condition.
    EXPECT_EQ(
        companyLocal.scalar(u"select \"Text\" from "_s + db::quoteIdentifier(companyLocal.requireTable(u"LMSG.DB"_s))),
        QVariant(u"Neni to kratky nazev obce? Aš"_s));
    // Saving the record with a longer name checks it again and takes the old tip away: one row
    // becomes none.
    obce.Edit();
    obce.FieldByName(u"Obec"_s)->SetValue(u"Ostrov"_s);
    obce.Post();
    EXPECT_EQ(tips(), 0);
    dmLsys = nullptr;
    lsys.CloseData();
}

namespace {

// A module whose data cannot be opened, or one that records its opening.
class TTestModule : public TdmAbsSL {
public:
    explicit TTestModule(bool fails) : m_fails(fails) { Create(); }
    QString ClassName() const override { return u"TdmTest"_s; }
    // Ignores the databases and counts the attempt before deciding on the result, so a failing
    // module is counted as well.
    bool OpenData(db::Database*, db::Database*, bool, QString& errorText) override
    {
        ++opened;
        if (m_fails)
            errorText = u"Mzdová data nelze otevřít."_s;
        return !m_fails;
    }
    int opened = 0;

private:
    bool m_fails;
};

}  // namespace

TEST_P(GeneralDataModule, CompanySwitchStopsAtTheFirstModuleThatFails)
{
    // The switch goes through the modules in the order L, M, K. The second one fails, so the first
    // two were asked once, the third not at all, and the text of the failing module reaches the
    // caller unchanged.
    TTestModule ledger(false), payroll(true), office(false);
    TModuleDataModules modules;
    modules.L = &ledger;
    modules.M = &payroll;
    modules.K = &office;
    m_dmG->SetModules(modules);
    QString error;
    EXPECT_FALSE(m_dmG->ChangeDataPathsAll(m_local.get(), m_shared, true, error));
    EXPECT_EQ(error, u"Mzdová data nelze otevřít."_s);
    EXPECT_EQ(ledger.opened, 1);
    EXPECT_EQ(payroll.opened, 1);
    EXPECT_EQ(office.opened, 0);
    EXPECT_TRUE(m_boxes.texts.isEmpty());  // no disk-space check after a failure
    // The modules are locals of this test and are held by pointer. They are taken out before they
    // go out of scope, because the fixture closes the general module later.
    m_dmG->SetModules({});
}
