// The entry points that change stored data check the rights of their access
// entity themselves, whatever window or routine calls them: a user without
// the right gets the refusal (its code and text) and nothing changes.
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::ledger::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Declared ahead because TEntryCase holds functions that take the fixture, while the fixture's
// body follows the struct.
class EntryRights;

// One entry point: the right it needs, the change it makes, the refusal's
// text and a reading of the stored data the change would alter.
struct TEntryCase {
    // Goes to SCOPED_TRACE, so a failure inside the loop tells which case it belongs to.
    const char* Name;
    int Entity;
    // The right taken away, which need not be the one the refusal names. With RightFull missing, a
    // new row is refused with 'zápis nových', a change with 'zápis a změna všech' and a deletion
    // with 'bez omezení'.
    int Right;
    std::function<void(EntryRights&)> Change;
    const char* Message;
    // Has to return something Change really alters: the test expects the same string after a
    // refusal and a different one after the change goes through.
    std::function<QString(EntryRights&)> Stored;
};

// A company with one row in each register, the ledger open on it, and a
// user who holds every right of the ledger and of the companies manager
// until a case takes one away.
class EntryRights : public LedgerTest {
protected:
    // The order matters: the base opens the ledger, rows are then written by SQL, the tables
    // reread them, and the current rows are set last. The second company is saved at the end, once
    // the rights of the companies manager are granted.
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A fatal failure or a skip in the base returns from the base's SetUp alone, so it is
        // tested here before m_ledger is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ledger->SetTableConfirmations(false, false);
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s, u"TypUctu"_s}, {u"501"_s, u"Spotřeba materiálu"_s, u"N"_s});
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s}, {u"D1"_s, u"Nákup"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s}, {u"S1"_s, u"Materiál"_s, u"V"_s});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s}, {u"EUR"_s, u"Euro"_s});
        Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s}, {u"Hlavní"_s, u"19-123457"_s});
        // The rows went into the database past the open tables. Without rereading, the Locate
        // calls below and in the cases could not count on finding them.
        for (TFTable* t : {&m_ledger->taRozvrh, &m_ledger->taDruhy, &m_ledger->taSloupce, &m_ledger->taAdresy,
                           &m_ledger->taMeny, &m_ledger->taFirmaUct})
            t->Refresh();
        // The cases UcetPartnera and KurzMeny set just BaUcet and Datum and name no partner or
        // currency. ALFA and EUR are made the current rows here, ahead of them.
        ASSERT_TRUE(m_ledger->taAdresy.Locate(u"Firma"_s, u"ALFA"_s));
        ASSERT_TRUE(m_ledger->taMeny.Locate(u"Mena"_s, u"EUR"_s));
        // The base fixture grants rights for the ledger's agendas and the company settings. The
        // two rights of the companies manager are added here so that each can be taken away on its
        // own.
        for (int right : {data::RightZalozit, data::RightSmazat})
            data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, right);
        // The program runs as ST1 while Beta lists just ST0. The current station is therefore not
        // among Beta's when PripojeniFirmy tries to connect it, and a changed list would show in
        // Companies().
        data::PrgParam->SetIdStanice(u"ST1"_s);
        data::TBoFirma firma(&data::DbFirma());
        firma.SetOznaceni(u"Beta"_s);
        firma.SetNazev(u"Firma Beta"_s);
        firma.SetAdresar(u"BETA"_s);
        firma.SetTypOrganizace(u"P"_s);
        firma.SetStations({u"ST0"_s});
        m_beta = firma.Save();
        // Save returns the new company's id, kept for the connect and delete cases. An id of 1
        // fails here as well as a failed save.
        ASSERT_GT(m_beta, 1) << firma.LastError().toStdString();
    }

public:
    // The rows of a table of the company, or of the program's companies.
    QString Rows(const QString& table) { return QString::number(CountRows(table)); }
    QString Value(const QString& table, const QString& keyField, const QString& key, const QString& field)
    {
        // Reads the database directly and not the table object, so values waiting in an edit
        // buffer do not count as stored. Table and column names cannot be bound, so they are
        // quoted into the text, while the key is bound.
        return Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(field),
                                                              db::quoteIdentifier(m_shared->requireTable(table)),
                                                              db::quoteIdentifier(keyField)),
                      {key})
            .toString();
    }
    QString Companies()
    {
        // Joins the number of companies with Beta's stations, so one string shows a creation, a
        // deletion or a connection. Two companies with Beta on ST0 alone read "2/ST0". Beta must
        // still exist when this is called.
        data::TBoFirmy firmy;
        const auto beta = firmy.LoadFirma(m_beta);
        return QString::number(programDb().rowCount(programDb().requireTable(u"GFIRMY.DB"_s))) + u"/"_s +
               beta->Stations().join(u',');
    }
    // A change of a register: the field set and stored.
    static void Append(TFTable& t, const QString& field, const QVariant& value)
    {
        // A refusal from any of these steps passes through to the test and may leave the table in
        // insert state; the test cancels it afterwards.
        t.Append();
        t.FieldByName(field)->SetValue(value);
        t.Post();
    }
    static void Rename(TFTable& t, const QString& field, const QString& value)
    {
        // Edits the current row, so the caller has to Locate the intended one first.
        t.Edit();
        t.FieldByName(field)->SetValue(value);
        t.Post();
    }
    // A company created, connected or deleted; the refusal comes back as a value.
    void RaiseCompanyRefusal(const std::function<bool(data::TBoFirmy&, QString&)>& change)
    {
        // The companies' methods report failure by their return value and keep the refusal in the
        // object. It is raised here as an exception so that the test can handle company and
        // register cases in one catch. The refusal has to be read from the same object that ran
        // the change.
        data::TBoFirmy firmy;
        QString message;
        EXPECT_FALSE(change(firmy, message));
        // The deletion has no message argument and leaves the string empty, so the comparison
        // applies where a text was filled in.
        if (!message.isEmpty()) {
            EXPECT_EQ(message, firmy.LastRefusal().Message());
        }
        firmy.LastRefusal().RaiseIfRefused();
    }

    // Public, as is m_beta, because the functions in the case table are not members and cannot
    // reach the protected m_ledger.
    TdmL& Ledger() { return *m_ledger; }
    int m_beta = 0;
};

// The cases run in this order on one database, and each leaves its change behind. The chart goes
// from one row to two with NovyUcet and back to one with SmazaniUctu. ZmenaUctu needs account 501
// and so must stay ahead of the deletion.
const TEntryCase kCases[] = {
    {"NovyUcet", 1110, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taRozvrh, u"Ucet"_s, u"502"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Účtový rozvrh.",
     [](EntryRights& f) { return f.Rows(u"LROZVRH.DB"_s); }},
    {"ZmenaUctu", 1110, data::RightFull,
     [](EntryRights& f) {
         // A failed ASSERT leaves just this function; the test then goes on and also reports "not
         // refused".
         ASSERT_TRUE(f.Ledger().taRozvrh.Locate(u"Ucet"_s, u"501"_s));
         EntryRights::Rename(f.Ledger().taRozvrh, u"Nazev"_s, u"Jiný"_s);
     },
     "Nemáte přístupové oprávnění\n'zápis a změna všech' pro Účtový rozvrh.",
     [](EntryRights& f) { return f.Value(u"LROZVRH.DB"_s, u"Ucet"_s, u"501"_s, u"Nazev"_s); }},
    {"SmazaniUctu", 1110, data::RightFull,
     [](EntryRights& f) {
         // Delete takes the current row. The refused attempt must leave 501 in place, or the
         // second attempt with the right would not find it.
         ASSERT_TRUE(f.Ledger().taRozvrh.Locate(u"Ucet"_s, u"501"_s));
         f.Ledger().taRozvrh.Delete();
     },
     "Nemáte přístupové oprávnění\n'bez omezení' pro Účtový rozvrh.",
     [](EntryRights& f) { return f.Rows(u"LROZVRH.DB"_s); }},
    {"NovyDruh", 1100, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taDruhy, u"Druh"_s, u"D2"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Druhy účtování.",
     [](EntryRights& f) { return f.Rows(u"LDRUHY.DB"_s); }},
    {"ZmenaSloupce", 1170, data::RightFull,
     [](EntryRights& f) {
         ASSERT_TRUE(f.Ledger().taSloupce.Locate(u"Sloupec"_s, u"S1"_s));
         EntryRights::Rename(f.Ledger().taSloupce, u"Nazev"_s, u"Jiný"_s);
     },
     "Nemáte přístupové oprávnění\n'zápis a změna všech' pro Sloupce peněžního deníku.",
     [](EntryRights& f) { return f.Value(u"LSLOUPCE.DB"_s, u"Sloupec"_s, u"S1"_s, u"Nazev"_s); }},
    {"UcetPartnera", 6020, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taAdrUct, u"BaUcet"_s, u"2000145399"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Adresář.",
     [](EntryRights& f) { return f.Rows(u"LADRUCT.DB"_s); }},
    {"KurzMeny", 7130, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taMenyKurzy, u"Datum"_s, QDate(2008, 1, 2)); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Měny.",
     [](EntryRights& f) { return f.Rows(u"LMENYKURZY.DB"_s); }},
    {"NovaRada", 7110, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taDoklRady, u"Rada"_s, u"PP"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Dokladové řady.",
     [](EntryRights& f) { return f.Rows(u"LDOKLADY.DB"_s); }},
    {"NovyTypDPH", 7120, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taSDph, u"TypDPH"_s, u"T1"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Typy DPH.", [](EntryRights& f) { return f.Rows(u"LSDPH.DB"_s); }},
    {"NoveStredisko", 7140, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taStred, u"Stredisko"_s, u"ST1"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Střediska.",
     [](EntryRights& f) { return f.Rows(u"LSTRED.DB"_s); }},
    {"NovyVykon", 7150, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taVykony, u"Vykon"_s, u"V1"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Výkony.", [](EntryRights& f) { return f.Rows(u"LVYKONY.DB"_s); }},
    {"NovaZakazka", 7160, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taZakazky, u"Zakazka"_s, u"Z1"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Zakázky.",
     [](EntryRights& f) { return f.Rows(u"LZAKAZKY.DB"_s); }},
    {"NovyText", 7170, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taTexty, u"Text"_s, u"Tržba"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Texty.", [](EntryRights& f) { return f.Rows(u"LTEXTY.DB"_s); }},
    {"NovaTrida", 1120, data::RightFull,
     [](EntryRights& f) { EntryRights::Append(f.Ledger().taTridy, u"Trida"_s, u"9"_s); },
     "Nemáte přístupové oprávnění\n'zápis nových' pro Účtové třídy.",
     [](EntryRights& f) { return f.Rows(u"LTRIDY.DB"_s); }},
    {"BankovniUcetFirmy", 7010, data::RightZmenit,
     [](EntryRights& f) {
         // This case takes away RightZmenit, the right the base fixture grants for the company
         // settings, and here the refusal names that same right.
         ASSERT_TRUE(f.Ledger().taFirmaUct.Locate(u"NazevUctu"_s, u"Hlavní"_s));
         EntryRights::Rename(f.Ledger().taFirmaUct, u"BaUcet"_s, u"2000145399"_s);
     },
     "Nemáte přístupové oprávnění\n'změnit' pro Nastavení firmy.",
     [](EntryRights& f) { return f.Value(u"LFIRMAUC.DB"_s, u"NazevUctu"_s, u"Hlavní"_s, u"BaUcet"_s); }},
    {"ZalozeniFirmy", 110, data::RightZalozit,
     [](EntryRights& f) {
         // The method returns the new company's id, so a value above zero stands for success. A
         // company created in spite of the missing right would raise the count in Companies().
         f.RaiseCompanyRefusal([](data::TBoFirmy& firmy, QString& message) {
             return firmy.CreateFirmaWithNewData(u"Gama"_s, u"Firma Gama"_s, false, {}, message, false, false,
                                                 QDate(2008, 1, 1), u"P"_s, u"GAMA"_s) > 0;
         });
     },
     "Nemáte přístupové oprávnění\n'založit' pro Správce firem.", [](EntryRights& f) { return f.Companies(); }},
    {"PripojeniFirmy", 110, data::RightZalozit,
     [](EntryRights& f) {
         f.RaiseCompanyRefusal(
             [&f](data::TBoFirmy& firmy, QString& message) { return firmy.ConnectFirmaById(f.m_beta, message) > 0; });
     },
     "Nemáte přístupové oprávnění\n'založit' pro Správce firem.", [](EntryRights& f) { return f.Companies(); }},
    {"ZruseniFirmy", 110, data::RightSmazat,
     [](EntryRights& f) {
         // The message argument stays unused, which is why RaiseCompanyRefusal accepts an empty
         // text.
         f.RaiseCompanyRefusal([&f](data::TBoFirmy& firmy, QString&) { return firmy.DeleteFirmaById(f.m_beta); });
     },
     "Nemáte přístupové oprávnění\n'smazat' pro Správce firem.", [](EntryRights& f) { return f.Companies(); }},
};

// Each entry point: without its right the change is refused with the code
// and text of the missing right and nothing changes, nothing is shown by
// the data layer; with the right the same change is stored (creating,
// connecting and deleting companies with the right are the companies' own
// tests).
TEST_P(EntryRights, EachChangeNeedsItsRight)
{
    // One test walks the whole table, so the fixture is set up once per engine and the cases share
    // its data.
    for (const TEntryCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const QString before = c.Stored(*this);
        // The right goes away before the change starts, so the refusal may come as early as Append
        // or Edit.
        data::CurrentUser->SetRight(data::FirmaAll, c.Entity, false, c.Right);
        try {
            c.Change(*this);
            ADD_FAILURE() << "not refused";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.Message));
        }
        // A refusal at Post leaves the record being edited. Cancelling brings the table back to
        // browsing, so the repeated change below and later cases can start anew.
        for (TFTable* t : m_ledger->Tables())
            if (t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
        EXPECT_EQ(c.Stored(*this), before);
        EXPECT_TRUE(m_boxes.texts.isEmpty()) << "only the windows show refusals";

        // Given back before the company cases are skipped, because later cases rely on it: 1110
        // and 110 each appear three times in the table.
        data::CurrentUser->SetRight(data::FirmaAll, c.Entity, true, c.Right);
        if (c.Entity == data::EntitySpravceFirem)
            continue;
        // The same change now has to succeed, which shows that the refusal came from the missing
        // right and not from the data of the case.
        c.Change(*this);
        EXPECT_NE(c.Stored(*this), before);
    }
}

// The right is checked again when the change is stored: a right taken away
// while the record was in edit refuses its post.
TEST_P(EntryRights, RightTakenDuringTheEditRefusesThePost)
{
    TFTable& t = m_ledger->taRozvrh;
    t.Append();
    t.FieldByName(u"Ucet"_s)->SetValue(u"503"_s);
    // Append and the field were accepted with the right in place, so Post is the first step that
    // can notice the loss.
    data::CurrentUser->SetRight(data::FirmaAll, 1110, false, data::RightFull);
    try {
        t.Post();
        ADD_FAILURE() << "not refused";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.message(), u"Nemáte přístupové oprávnění\n'zápis nových' pro Účtový rozvrh."_s);
    }
    // The refused post keeps the new record in insert state, so what was entered is not thrown
    // away until Cancel.
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert);
    t.Cancel();
    // The one row is account 501 from SetUp; 503 never reached the database.
    EXPECT_EQ(Rows(u"LROZVRH.DB"_s), u"1"_s);
}

// Supplies the engines as the parameter; without an instantiation the TEST_P bodies would run for
// none.
PELORN_DATA_BOTH_ENGINES(EntryRights);

}  // namespace
}  // namespace pelorn::ledger::test
