// The rights of every agenda of the invoicing and warehouse module, walked
// from the agendas' declarations on both engines: without the rights of its
// entity no table of an agenda takes a new, changed or deleted record,
// whether through its dataset or through the CSV import, and whether a
// window is open or not; with them the change goes through.
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "exchange/csv/QCsvImportRun.h"
#include "exchange/csv/QCsvLines.h"
#include "invoicing/data/QSAgendas.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "warehouse/data/QSAgendas.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

namespace pelorn::warehouse::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using exchange::csv::kRightImport;
using exchange::csv::TCsvDuplicateMode;
using exchange::csv::TCsvImportParams;
using exchange::csv::TCsvImportRun;

// The key of a price-list item.
const QStringList kItemKey = {u"Sklad"_s, u"PolozkaSkladu"_s};

// One table of a declared agenda and the entity its declaration gives it.
struct TAgendaTable {
    QString Agenda;
    TFTable* Table;
    int Entity;
    QString Trace() const { return Agenda + u" "_s + Table->Name(); }
};

class AgendaRights : public WarehouseTest {
protected:
    void SetUp() override
    {
        WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
    }
    void TearDown() override
    {
        if (m_previousBoxes)
            SetMsgBoxHandler(m_previousBoxes);
        WarehouseTest::TearDown();
    }

    // Every table of every agenda the module declares.
    std::vector<TAgendaTable> DeclaredTables()
    {
        std::vector<TAgendaTable> tables;
        for (const TSAgenda& agenda : WarehouseAgendas())
            for (const char* name : agenda.Tables)
                tables.push_back({agenda.Def.FormClassName(), &m_sklad->ComponentTable(name), agenda.DataEntity});
        for (const TSTableEntity& table : WarehouseTableEntities())
            tables.push_back({u"-"_s, &m_sklad->ComponentTable(table.Table), table.Entity});
        for (const invoicing::TSInvoicingAgenda& agenda : invoicing::InvoicingAgendas())
            for (TFTable invoicing::TdmS::*table : agenda.Tables)
                tables.push_back({agenda.Def.FormClassName(), &((*m_sklad).*table), agenda.Def.Entity});
        return tables;
    }
    // Leaves the user exactly one level on the entity (RightNone: none at
    // all) and the import right when Import.
    void Grant(int entity, int level, bool import = false)
    {
        for (int l : {data::RightNone, data::RightRead, data::RightAppend, data::RightEditOwn, data::RightEditAll,
                      data::RightFull})
            data::CurrentUser->SetRight(data::FirmaAll, entity, l == level, l);
        data::CurrentUser->SetRight(data::FirmaAll, entity, import, kRightImport);
    }
    // The change must be refused for a missing right; the table is left
    // in browse state.
    static void ExpectRefused(TFTable& table, const std::function<void()>& change, const char* what)
    {
        try {
            change();
            ADD_FAILURE() << what << " without the right";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing) << what;
        }
        if (table.State() != dataset::TDataSetState::dsBrowse)
            table.Cancel();
    }
    // One row in every table of the agendas that the fixture leaves empty;
    // the detail rows belong to the first price-list item (A1) and to the
    // documents inserted here.
    void InsertAgendaRows()
    {
        const QString sklad = u"00001"_s, polozka = u"A1"_s;
        Insert(u"SSKUPINY.DB"_s, {u"Skupina"_s}, {u"G1"_s});
        Insert(u"SVYRCIS.DB"_s, {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s},
               {1, sklad, polozka, u"SN1"_s});
        Insert(u"SPOHYBY.DB"_s, {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s}, {1, sklad, polozka});
        Insert(u"SREZERV.DB"_s, {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s}, {1, sklad, polozka});
        Insert(u"SCENIKPOL.DB"_s, {u"SkladZ"_s, u"PolozkaSkladuZ"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s},
               {sklad, polozka, sklad, u"B'2"_s, 2.0});
        Insert(u"SCENIKCENY.DB"_s, {u"Nazev"_s, u"Sklad"_s, u"PolozkaSkladu"_s}, {u"VELKO"_s, sklad, polozka});
        const QStringList header = {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s};
        const QStringList line = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s};
        for (const auto& [h, p, rada] :
             {std::tuple{"SKLOPERH.DB", "SKLOPERP.DB", "SP"}, std::tuple{"SOBJH.DB", "SOBJP.DB", "OV"},
              std::tuple{"SVFH.DB", "SVFP.DB", "FV"}, std::tuple{"SPFH.DB", "SPFP.DB", "FP"}}) {
            Insert(QString::fromLatin1(h), header,
                   {QString::fromLatin1(rada), u"1"_s, QString::fromLatin1(rada) + u"1"_s});
            Insert(QString::fromLatin1(p), line, {QString::fromLatin1(rada), u"1"_s, 1});
        }
        Insert(u"SIntrastat.DB"_s, {u"Klic"_s}, {1});
        Insert(u"SKodyKN.DB"_s, {u"KodKN"_s}, {u"12345678"_s});
        Insert(u"SVyrobci.DB"_s, {u"Klic"_s}, {1});
        Insert(u"SEOddeleni.DB"_s, {u"Klic"_s}, {1});
    }
    void OpenDeclaredTables()
    {
        for (const TAgendaTable& t : DeclaredTables()) {
            t.Table->SetConfirmUsrPost(false);
            t.Table->SetConfirmUsrDelete(false);
            if (!t.Table->Active())
                m_sklad->OpenTable(*t.Table);
            else
                t.Table->Refresh();
        }
    }
    int Rows(const TFTable& table) { return CountRows(table.TableName()); }
    // Runs the import of Text into the table; false when its checks refused.
    bool Import(TFTable& table, const QString& text, TCsvDuplicateMode mode)
    {
        const QStringList records = exchange::csv::SplitCsvRecords(text, u';', u'"');
        QStringList header;
        exchange::csv::SplitCsvLine(u';', u'"', records.value(0), header);
        std::vector<exchange::csv::TImportPair> columns = exchange::csv::BuildImportMapping(table, header);
        TCsvImportParams params;
        params.Mode = mode;
        TCsvImportRun run(*m_sklad, table, records, columns, params);
        if (!run.CheckBeforeRun())
            return false;
        run.Run();
        m_importErrors = run.Errors();
        return true;
    }

    ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    QStringList m_importErrors;
};
PELORN_DATA_BOTH_ENGINES(AgendaRights);

// Each declared table takes its rights from its declaration: with the read
// right alone a new record, a change and a deletion are refused before any
// rule of the module runs and nothing is written; with full rights the
// record can be changed.
TEST_P(AgendaRights, EveryTableOfADeclaredAgendaRefusesChangesWithoutItsRights)
{
    InsertAgendaRows();
    OpenDeclaredTables();
    std::set<QString> edited;
    for (const TAgendaTable& t : DeclaredTables()) {
        SCOPED_TRACE(t.Trace().toStdString());
        TFTable& table = *t.Table;
        EXPECT_EQ(m_sklad->AccessEntity(table), t.Entity);
        if (table.ReadOnly())
            continue;
        Grant(t.Entity, data::RightRead);
        const int before = Rows(table);
        ExpectRefused(
            table, [&] { table.Append(); }, "a new record");
        if (!table.IsEmpty()) {
            ExpectRefused(
                table, [&] { table.Edit(); }, "a change");
            // The parameter row is never deleted, with or without rights.
            if (!(table.ExMode() & emNoDelete))
                ExpectRefused(
                    table, [&] { table.Delete(); }, "a deletion");
        }
        EXPECT_EQ(Rows(table), before);
        Grant(t.Entity, data::RightFull);
        if (!table.IsEmpty()) {
            table.Edit();
            EXPECT_EQ(table.State(), dataset::TDataSetState::dsEdit);
            table.Cancel();
            edited.insert(table.Name());
        }
    }
    // The masters and the rows of the first item and documents were there.
    for (const char* name : {"taCenik", "taSklady", "taTypyPoh", "taSkupiny", "taVyrCis", "taPohyby", "taSklOperH",
                             "taSklOperP", "taObjH", "taObjP", "taCenikR", "taCenikV", "taVydaneFaktH",
                             "taPrijateFaktH", "taIntra", "taKodyKN", "taEVyrobci", "taEOddeleni"})
        EXPECT_TRUE(edited.count(QString::fromLatin1(name))) << name;
}

// A stored change asks again: the right taken away while the record is
// being edited refuses its save.
TEST_P(AgendaRights, TheSaveAsksForTheRightAgain)
{
    OpenDeclaredTables();
    TFTable& cenik = m_sklad->taCenik;
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"A1"_s})));
    const double price = cenik.FieldByName(u"ProdejniCena"_s)->AsFloat();
    cenik.Edit();
    cenik.FieldByName(u"ProdejniCena"_s)->SetAsFloat(777);
    Grant(data::EntitySklady, data::RightRead);
    ExpectRefused(
        cenik, [&] { cenik.Post(); }, "a stored price");
    EXPECT_DOUBLE_EQ(Value(u"SCENIK.DB"_s, u"ProdejniCena"_s, kItemKey, {u"00001"_s, u"A1"_s}).toDouble(), price);
}

// The CSV import of every declared table needs the import right and the
// rights to add (and to change, when it overwrites) on the table's entity;
// a table that no agenda guards takes no import at all.
TEST_P(AgendaRights, TheImportOfEveryDeclaredTableNeedsItsRights)
{
    OpenDeclaredTables();
    const QStringList records = {u"X"_s};
    struct TImportCase {
        int Level;
        bool ImportRight;
        TCsvDuplicateMode Mode;
        bool Allowed;
    };
    const TImportCase cases[] = {
        {data::RightFull, false, TCsvDuplicateMode::KeepOld, false},
        {data::RightRead, true, TCsvDuplicateMode::KeepOld, false},
        {data::RightAppend, true, TCsvDuplicateMode::Overwrite, false},
        {data::RightAppend, true, TCsvDuplicateMode::KeepOld, true},
        {data::RightEditAll, true, TCsvDuplicateMode::Overwrite, true},
    };
    for (const TAgendaTable& t : DeclaredTables()) {
        if (t.Table->ReadOnly())
            continue;
        for (const TImportCase& c : cases) {
            SCOPED_TRACE(
                (t.Trace() +
                 u" level %1 import %2 mode %3"_s.arg(c.Level).arg(c.ImportRight).arg(static_cast<int>(c.Mode)))
                    .toStdString());
            Grant(t.Entity, c.Level, c.ImportRight);
            std::vector<exchange::csv::TImportPair> columns;
            TCsvImportParams params;
            params.Mode = c.Mode;
            const TCsvImportRun run(*m_sklad, *t.Table, records, columns, params);
            EXPECT_EQ(run.RightsRefusal().isEmpty(), c.Allowed) << run.RightsRefusal().toStdString();
        }
    }
}

// No table of the warehouse that a user can change is left without the
// entity whose rights guard it: the price levels of the whole list, the
// recycling fees and the parameters take those of the warehouse registers.
TEST_P(AgendaRights, EveryChangeableWarehouseTableHasItsEntity)
{
    for (const char* name : {"taCenik", "taSklady", "taTypyPoh", "taSkupiny", "taSklPar", "taPohyby", "taCenikR",
                             "taSklOperH", "taSklOperP", "taObjH", "taObjP", "taVyrCis", "taCenikV", "taCenikPol",
                             "taCenikCeny", "taGlobalCeny", "taCisRecykl"}) {
        TFTable& table = m_sklad->ComponentTable(name);
        EXPECT_FALSE(table.ReadOnly()) << name;
        EXPECT_NE(m_sklad->AccessEntity(table), 0) << name;
    }
    for (const char* name : {"taSklPar", "taGlobalCeny", "taCisRecykl"})
        EXPECT_EQ(m_sklad->AccessEntity(m_sklad->ComponentTable(name)), data::EntitySklady) << name;
}

// The warehouse's writers by statements and its commands take the rights
// of what they change from the same declarations, whether a window is open
// or not: without them nothing is written and the missing right is named;
// with them the change goes through.
TEST_P(AgendaRights, BulkPathsNeedTheRightsOfWhatTheyChange)
{
    OpenDeclaredTables();
    struct TBulkCase {
        const char* name;
        int entity, refusedLevel, grantedLevel, missingRight;
        std::function<bool(QString&)> run;
        std::function<bool()> written;
    };
    const auto price = [&] {
        return Value(u"SCENIK.DB"_s, u"ProdejniCena"_s, kItemKey, {u"00001"_s, u"A1"_s}).toDouble();
    };
    const int documents = Rows(m_sklad->taSklOperH);
    const TBulkCase cases[] = {
        {"a price by the price-list writer", data::EntitySklady, data::RightAppend, data::RightEditAll,
         data::RightEditAll,
         [&](QString& error) {
             return m_sklad->WriteCenikRecord(u"00001"_s, u"A1"_s, {{u"ProdejniCena"_s, 777.0}}, false, false, error);
         },
         [&] { return price() == 777; }},
        // The item was last stored by this user just now: his right to edit
        // his own records is enough.
        {"a stock quantity of his own item by the price-list writer", data::EntitySklady, data::RightAppend,
         data::RightEditOwn, data::RightEditAll,
         [&](QString& error) {
             return m_sklad->SetCenikMnozstvi(u"00001"_s, u"A1"_s, false, 9.0, false, error, false);
         },
         [&] {
             return Value(u"SCENIK.DB"_s, u"Mnozstvi"_s, kItemKey, {u"00001"_s, u"A1"_s}).toDouble() == 9;
         }},
        {"a new item by the price-list writer", data::EntitySklady, data::RightRead, data::RightAppend,
         data::RightAppend,
         [&](QString& error) {
             return m_sklad->WriteCenikRecord(u"00001"_s, u"N9"_s, {{u"Nazev"_s, u"Nový"_s}}, true, false, error);
         },
         [&] { return CountRows(u"SCENIK.DB"_s, u"\"PolozkaSkladu\" = ?"_s, {u"N9"_s}) == 1; }},
        {"a stock document made by a command", data::EntitySkladoveOperace, data::RightRead, data::RightAppend,
         data::RightAppend,
         [&](QString& error) {
             TSSklOperHeader header;
             header.Rada = u"SP"_s;
             header.Datum = QDate(2008, 3, 12);
             QString designation;
             return m_sklad->CreateSklOperHeader(header, designation, error);
         },
         [&] { return Rows(m_sklad->taSklOperH) == documents + 1; }},
    };
    for (const TBulkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Grant(c.entity, c.refusedLevel);
        QString error;
        EXPECT_FALSE(c.run(error));
        EXPECT_EQ(error, data::TBoUser::RightRefusal(c.missingRight, c.entity).Message());
        EXPECT_FALSE(c.written());
        Grant(c.entity, c.grantedLevel);
        EXPECT_TRUE(c.run(error)) << error.toStdString();
        EXPECT_TRUE(c.written());
    }
}

// The sale price of an item overwritten by an import: refused, and the
// price kept, for a user with the read right and no import right; stored
// with both rights.
TEST_P(AgendaRights, AnImportOverwritesAPriceOnlyWithTheRights)
{
    OpenDeclaredTables();
    // The item's account is in the chart, so that the item passes its checks.
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {u"132000"_s, u"A"_s, 0});
    TFTable& cenik = m_sklad->taCenik;
    // The line carries what the item's checks ask of a new record: the
    // import stores it as new first and overwrites on the key's collision.
    for (const auto& [name, label] : {std::pair{"Sklad", "Import sklad"}, std::pair{"PolozkaSkladu", "Import položka"},
                                      std::pair{"TypPolozky", "Import typ"}, std::pair{"Nazev", "Import název"},
                                      std::pair{"Ucet", "Import účet"}, std::pair{"ProdejniCena", "Import cena"}})
        cenik.FieldByName(QString::fromLatin1(name))->SetDisplayLabel(QString::fromUtf8(label));
    const QString file =
        u"Import sklad;Import položka;Import typ;Import název;Import účet;Import cena\r\n"
        u"00001;A1;Z;Šroub;132000;777\r\n"_s;
    const auto price = [&] {
        return Value(u"SCENIK.DB"_s, u"ProdejniCena"_s, kItemKey, {u"00001"_s, u"A1"_s}).toDouble();
    };
    const double before = price();
    ASSERT_NE(before, 777);
    Grant(data::EntitySklady, data::RightRead);
    EXPECT_FALSE(Import(cenik, file, TCsvDuplicateMode::Overwrite));
    EXPECT_DOUBLE_EQ(price(), before);
    Grant(data::EntitySklady, data::RightFull, true);
    ASSERT_TRUE(Import(cenik, file, TCsvDuplicateMode::Overwrite));
    EXPECT_TRUE(m_importErrors.isEmpty()) << m_importErrors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(price(), 777);
}

}  // namespace
}  // namespace pelorn::warehouse::test
