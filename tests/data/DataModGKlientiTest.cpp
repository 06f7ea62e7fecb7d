// The clients of a tax adviser follow the companies of the station.

#include "data/DataModG.h"

#include "data/DataModLsys.h"
#include "data/DataTestSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QAccessEntities.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/Refusal.h"

#include "data/tables/MakeTables.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace pelorn;
using namespace pelorn::data;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

using TKlient = TdmG::TKlientFirma;

// Each test works with two databases: a local one owned by the fixture and the program database of
// the base class, where the client tables are read. The tests change data through the module and
// then check the stored rows with SQL of their own.
class Klienti : public pelorn::data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before programDb is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateCheckLists();
        m_local = OpenLocalGeneralDb();
        m_shared = &programDb();
        // The tables have to be there before dmGCreate gets the database.
        ASSERT_TRUE(tables::MakeTablesG1(*m_local));
        CurrentUser->SetID(3);
        // The adviser may change the clients and their payment calendars.
        CurrentUser->SetRight(FirmaAll, EntityAdresar, true, RightFull);
        PrgParam->SetIdStanice(u"ST1"_s);
        m_dmG = std::make_unique<TdmG>();
        // The global pointer refers to the module owned by the fixture, so TearDown must clear it
        // once the module is gone.
        dmG = m_dmG.get();
        QString error;
        ASSERT_TRUE(m_dmG->dmGCreate(m_local.get(), m_shared, error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The pointer is empty when SetUp returned early. Otherwise the data are closed before the
        // module is destroyed, and the databases it was given go after it.
        if (m_dmG) {
            m_dmG->CloseData();
            m_dmG.reset();
        }
        dmG = nullptr;
        FreeCheckLists();
        m_local.reset();
        ProgramDataTest::TearDown();
    }
    // An empty condition counts the whole table.
    std::int64_t Rows(const QString& table, const SqlBuilder& condition = {})
    {
        return m_shared->rowCount(m_shared->requireTable(table), condition);
    }
    // Reads the stored row directly, not through the dataset of the module, so a change that is
    // still being edited does not show up here.
    QString Client(int id, const QString& field)
    {
        return m_shared
            ->scalar(SqlBuilder()
                         .raw(u"select "_s)
                         .ident(field)
                         .raw(u" from "_s)
                         .ident(m_shared->requireTable(u"GKLIENTI.DB"_s))
                         .where(SqlBuilder::equals({u"Id"_s}, {id})))
            .toString();
    }
    // Derives the other fields from the short name: Firma(3, "Beta") gets the name "Firma Beta"
    // and a lower-case mailbox. The phone number is left unset.
    static TKlient Firma(int id, const QString& oznaceni)
    {
        TKlient k;
        k.Id = id;
        k.Oznaceni = oznaceni;
        k.Nazev = u"Firma "_s + oznaceni;
        k.ICO = u"12345678"_s;
        k.Email = oznaceni.toLower() + u"@example.cz"_s;
        return k;
    }
    // Appends fees to the payment calendar of the current client.
    void AddFees(int count)
    {
        // The fees go to the client the module stands on, so a caller has to use LocateClient
        // first.
        auto& dk = m_dmG->taPoplatniciDK;
        // With the confirmation off, Post stores the row without asking. The setting stays off
        // after the call.
        dk.SetConfirmUsrPost(false);
        // The counter is also the day in March 2008, so each fee gets its own date and the count
        // must not exceed 31.
        for (int day = 1; day <= count; ++day) {
            dk.Append();
            dk.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 3, day));
            dk.FieldByName(u"Zkratka"_s)->SetValue(u"DPH"_s);
            dk.FieldByName(u"Castka"_s)->SetValue(1500.0);
            dk.Post();
        }
    }

    // Declared before m_dmG, so that even without TearDown the module would be destroyed before
    // the database it uses.
    std::unique_ptr<db::Database> m_local;
    db::Database* m_shared = nullptr;  // not owned
    std::unique_ptr<TdmG> m_dmG;
};

PELORN_DATA_BOTH_ENGINES(Klienti);

}  // namespace

TEST_P(Klienti, ListsTheStationsCompaniesWithTheirContacts)
{
    TBoFirmy firmy;
    auto beta = firmy.NewFirmaObjectBasic(u"Beta"_s, u"BETA"_s, false);
    beta->SetNazev(u"Beta s.r.o."_s);
    beta->SetICO(u"27074358"_s);
    beta->SetTelefon(u"800 123 456"_s);
    const int betaId = beta->Save();
    auto alfa = firmy.NewFirmaObjectBasic(u"Alfa"_s, u"ALFA"_s, false);
    const int alfaId = alfa->Save();
    ASSERT_GT(betaId, 0);
    // Beta is saved first and gets the lower Id, so the list checked below follows the Ids and not
    // the alphabet.
    ASSERT_GT(alfaId, betaId);

    const std::vector<TKlient> list = TdmG::ListKlientFirmy();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Id, betaId);
    EXPECT_EQ(list[0].Oznaceni, u"Beta"_s);
    EXPECT_EQ(list[0].Nazev, u"Beta s.r.o."_s);
    EXPECT_EQ(list[0].ICO, u"27074358"_s);
    EXPECT_EQ(list[0].Telefon, u"800 123 456"_s);
    EXPECT_EQ(list[1].Oznaceni, u"Alfa"_s);

    // Without an argument the companies of the station are used, the same two that were saved
    // above.
    m_dmG->SyncClientsWithFirmy();
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 2);
    EXPECT_EQ(Client(betaId, u"Nazev"_s), u"Beta s.r.o."_s);
}

TEST_P(Klienti, ClientsFollowTheCompaniesAndKeepTheAdvisersData)
{
    auto& t = m_dmG->taPoplatnici;
    // Rows are inserted and deleted only while the flag is on.
    std::vector<bool> flagAtInsert;
    // Runs for each row the sync adds and notes the state of the flag at that moment; two new
    // companies must give two entries, both true.
    t.OnNewRecord = [&](dataset::TDataSet&) { flagAtInsert.push_back(m_dmG->ClientSyncActive()); };
    m_dmG->SyncClientsWithFirmy({Firma(2, u"Alfa"_s), Firma(3, u"Beta"_s)});
    // The handler is taken off because it refers to the local vector, and the later sync adds a
    // row as well.
    t.OnNewRecord = {};
    EXPECT_EQ(flagAtInsert, std::vector<bool>({true, true}));
    EXPECT_FALSE(m_dmG->ClientSyncActive());
    ASSERT_EQ(Rows(u"GKLIENTI.DB"_s), 2);
    // A new company is an active client with nothing processed yet.
    EXPECT_EQ(Client(2, u"Aktivni"_s), u"1"_s);
    // An empty text also converts to 0, so a null passes here just like a stored zero.
    EXPECT_EQ(Client(2, u"ZpracDPH"_s).toInt(), 0);
    EXPECT_EQ(Client(3, u"Email"_s), u"beta@example.cz"_s);

    // The adviser's code and state of Alfa, the fees of Beta.
    ASSERT_TRUE(m_dmG->LocateClient(2));
    t.SetConfirmUsrPost(false);
    // These three fields have no counterpart in the company data that Firma fills in, so the next
    // sync must leave them as they are.
    t.Edit();
    t.FieldByName(u"Kod"_s)->SetValue(u"A-01"_s);
    t.FieldByName(u"StavDPH"_s)->SetValue(u"P"_s);
    t.FieldByName(u"ZpracDPH"_s)->SetValue(true);
    t.Post();
    ASSERT_TRUE(m_dmG->LocateClient(3));
    AddFees(3);
    // The condition on Id proves that the fees were tied to the located client, though AddFees
    // sets no Id.
    ASSERT_EQ(Rows(u"GKLIENTIDK.DB"_s, SqlBuilder::equals({u"Id"_s}, {3})), 3);

    // Alfa renamed, Beta gone, Gama new.
    TKlient alfa = Firma(2, u"Alfa2"_s);
    alfa.Nazev = u"Alfa a syn"_s;
    // Companies are matched by Id: 2 is in both lists and is updated, 3 is missing and is removed,
    // 4 is new. That leaves 2 - 1 + 1 = 2 rows.
    m_dmG->SyncClientsWithFirmy({alfa, Firma(4, u"Gama"_s)});
    EXPECT_FALSE(m_dmG->ClientSyncActive());
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 2);
    EXPECT_EQ(Client(2, u"Oznaceni"_s), u"Alfa2"_s);
    EXPECT_EQ(Client(2, u"Nazev"_s), u"Alfa a syn"_s);
    EXPECT_EQ(Client(2, u"Kod"_s), u"A-01"_s);
    EXPECT_EQ(Client(2, u"StavDPH"_s), u"P"_s);
    EXPECT_EQ(Client(2, u"ZpracDPH"_s).toInt(), 1);
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s, SqlBuilder::equals({u"Id"_s}, {3})), 0);
    // The payment calendar went with its client.
    EXPECT_EQ(Rows(u"GKLIENTIDK.DB"_s), 0);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'|').toStdString();
    // By hand a client is neither inserted nor deleted.
    EXPECT_THROW(t.Append(), dataset::EAbort);
    EXPECT_THROW(t.Delete(), dataset::EAbort);
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 2);
}

TEST_P(Klienti, PendingEditIsStoredAndPositionAndFilterStay)
{
    auto& t = m_dmG->taPoplatnici;
    m_dmG->SyncClientsWithFirmy({Firma(2, u"Alfa"_s), Firma(3, u"Beta"_s), Firma(5, u"Delta"_s)});
    // New clients are active, so all three rows pass this filter.
    t.SetFilter(u"Aktivni = 1"_s);
    t.SetFiltered(true);
    ASSERT_TRUE(m_dmG->LocateClient(5));
    // The edit is left open on purpose; the sync that follows has to store it before it touches
    // other rows.
    t.Edit();
    t.FieldByName(u"Poznamka"_s)->SetValue(u"Nedodal výpisy"_s);
    m_dmG->SyncClientsWithFirmy({Firma(2, u"Alfa"_s), Firma(5, u"Delta"_s)});
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_TRUE(t.Filtered());
    EXPECT_EQ(t.FieldByName(u"Id"_s)->AsInteger(), 5);
    EXPECT_EQ(Client(5, u"Poznamka"_s), u"Nedodal výpisy"_s);
    // The test has not changed this setting, so it must still be on after the sync.
    EXPECT_TRUE(t.ConfirmUsrPost());
    // The filter is lifted first, so that a failed search means the row is gone and not merely
    // hidden.
    t.SetFiltered(false);
    // An unknown client is not found; the list stays where it was.
    EXPECT_FALSE(m_dmG->LocateClient(3));
    EXPECT_FALSE(m_dmG->LocateClient(0));
}

// Bringing the client rows into line with the companies is the program's
// own write: a user who may only read the client-management agenda still
// gets every company's row, renamed, new or removed with its payment
// calendar. His own changes of a client and of its calendar are refused for
// want of the right, with nothing written; with the right they are stored.
TEST_P(Klienti, SyncWritesForEveryUserWhileEditsNeedTheRights)
{
    m_dmG->SyncClientsWithFirmy({Firma(2, u"Alfa"_s), Firma(3, u"Beta"_s)});
    ASSERT_TRUE(m_dmG->LocateClient(3));
    AddFees(2);
    // Switches on the given level and switches the other five off. This is needed because SetUp
    // granted RightFull, which would otherwise stay in force beside the lower level.
    const auto grant = [](int level) {
        for (int l : {RightNone, RightRead, RightAppend, RightEditOwn, RightEditAll, RightFull})
            CurrentUser->SetRight(FirmaAll, EntityAdresar, l == level, l);
    };
    grant(RightRead);
    TKlient alfa = Firma(2, u"Alfa2"_s);
    alfa.Nazev = u"Alfa a syn"_s;
    m_dmG->SyncClientsWithFirmy({alfa, Firma(4, u"Gama"_s)});
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 2);
    EXPECT_EQ(Client(2, u"Nazev"_s), u"Alfa a syn"_s);
    EXPECT_EQ(Client(4, u"Oznaceni"_s), u"Gama"_s);
    // The two fees of Beta are gone too, although the user could not have deleted them himself.
    EXPECT_EQ(Rows(u"GKLIENTIDK.DB"_s), 0);

    auto& t = m_dmG->taPoplatnici;
    auto& dk = m_dmG->taPoplatniciDK;
    t.SetConfirmUsrPost(false);
    dk.SetConfirmUsrPost(false);
    // The sync may have moved the list, and both the edit and the new fee act on the current
    // client.
    ASSERT_TRUE(m_dmG->LocateClient(2));
    // Each change is wrapped in a function so that it runs inside the try block below. Client 2
    // has no fees yet, so the refusal of the deletion cannot depend on finding rows.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a change of the client", [&] { t.Edit(); }},
        {"a new fee", [&] { dk.Append(); }},
        {"the calendar deleted", [&] { m_dmG->DeleteClientDetailRows(2); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Only ERefused is caught, and its code must name the missing right; another exception
        // leaves the test body and fails it.
        try {
            change();
            ADD_FAILURE() << "allowed without the right";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), kRefusalRightMissing);
        }
        // Both datasets must be back in browse state, so a refused change leaves no half-open
        // record for the next case.
        EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
        EXPECT_EQ(dk.State(), dataset::TDataSetState::dsBrowse);
    }
    EXPECT_TRUE(Client(2, u"Kod"_s).isEmpty());

    // The same edit and a new fee now go through on client 2, which shows that only the right was
    // lacking.
    grant(RightFull);
    t.Edit();
    t.FieldByName(u"Kod"_s)->SetValue(u"A-01"_s);
    t.Post();
    EXPECT_EQ(Client(2, u"Kod"_s), u"A-01"_s);
    AddFees(1);
    // A count of exactly 1 also proves that the refused Append left no row behind.
    EXPECT_EQ(Rows(u"GKLIENTIDK.DB"_s, SqlBuilder::equals({u"Id"_s}, {2})), 1);
}
