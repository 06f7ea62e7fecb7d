/*
 * Checks the ledger data module against real databases: what opens where, the settings row and the
 * periods kept in it, captions, calculated fields, own bank accounts and exclusive use. The
 * fixture opens the module on a local and a shared database before a test body runs, so tests
 * start with a company open. Most tests write rows through fixture helpers or the module's own
 * tables, ask the module, and where it matters read the stored rows back to tell saved data from
 * data held in memory. Tests that depend on files or a server schema branch on Server().
 */
#include "ledger/data/LedgerTestSupport.h"

#include "data/DataModG.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGNotify.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::ledger;
using namespace Qt::Literals::StringLiterals;
using pelorn::ledger::test::LedgerTest;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own, which the macro
// below needs in order to instantiate them with parameters.
class LedgerModule : public LedgerTest {};
PELORN_DATA_BOTH_ENGINES(LedgerModule);

// Keeps the tables of cases short. The QDate converts implicitly to QVariant, so the same call
// serves in lists of field values and as an argument.
QDate D(int y, int m, int d) { return QDate(y, m, d); }

}  // namespace

TEST_P(LedgerModule, OpensEveryTableWithAgendasOnTheLocalPart)
{
    // EXPECT rather than ASSERT, so one run names each table that failed to open instead of
    // stopping at the first.
    for (TFTable* t : m_ledger->Tables())
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
    // The two tables live in different databases: agendas belong to the local one, the chart of
    // accounts to the shared one. Comparing pointers proves it is the very same connection, not
    // another one to the same data.
    EXPECT_EQ(m_ledger->taAgendy.Database(), m_local.get());
    EXPECT_EQ(m_ledger->taRozvrh.Database(), m_shared.get());
    EXPECT_EQ(m_ledger->dbS(), m_shared.get());
    EXPECT_EQ(m_ledger->dbL(), m_local.get());
    EXPECT_EQ(dmL, m_ledger.get());
    ASSERT_NE(m_ledger->SloupceNotify(), nullptr);
    EXPECT_EQ(&m_ledger->SloupceNotify()->DataSource(), &m_ledger->dsSloupce);
}

TEST_P(LedgerModule, SettingsRowIsAppendedOnceWithDefaults)
{
    // The fixture has already opened the company, so the row must exist before this test writes
    // anything.
    EXPECT_EQ(CountRows(u"LFIRMA.DB"_s), 1);
    EXPECT_TRUE(m_ledger->IsFirmaOpen());
    EXPECT_EQ(m_ledger->FirmaString(u"Mena"_s), u"CZK"_s);
    EXPECT_EQ(m_ledger->FirmaString(u"ImplZpusobUctovani"_s), u"A"_s);
    // A default other than 0 matters here: with no company open FirmaInt returns 0, so -2 can only
    // come from the settings row.
    EXPECT_EQ(m_ledger->FirmaInt(u"DPHZaokMist"_s), -2);
    // Opening the company again (or on another station) adds no second row.
    m_ledger->CloseData();
    EXPECT_FALSE(m_ledger->IsFirmaOpen());
    QString error;
    ASSERT_TRUE(m_ledger->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    // A second module opens the same two databases while the first is still open. The decision to
    // append must rest on the stored row, not on what one module remembers, or the count below
    // would become 2.
    TdmL other;
    ASSERT_TRUE(other.OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    EXPECT_EQ(CountRows(u"LFIRMA.DB"_s), 1);
}

TEST_P(LedgerModule, WithoutCompanySettingsReadEmptyAndChangesAreRefused)
{
    // From here on the readers have no settings row to consult. They return the empty value of
    // their type: false, 0 or an empty string.
    m_ledger->CloseData();
    EXPECT_FALSE(m_ledger->taFirma.Active());
    EXPECT_FALSE(m_ledger->FirmaBool(u"Intrastat"_s));
    EXPECT_EQ(m_ledger->FirmaInt(u"DPHZaokMist"_s), 0);
    EXPECT_EQ(m_ledger->FirmaString(u"Mena"_s), QString());
    // Without settings there is no limit to apply, so period questions are answered with yes, even
    // for 1990.
    EXPECT_TRUE(m_ledger->IsInSledovaneObdobi(D(2008, 5, 1)));
    EXPECT_TRUE(m_ledger->IsDateInZpracovavaneObdobi(D(1990, 1, 1)));
    QString info;
    EXPECT_FALSE(m_ledger->IsObdobiDPHLocked(info));
    // Both arguments form a valid period, so the refusal comes from the closed company and not
    // from the dates.
    EXPECT_EQ(m_ledger->SetObdobiDPH(D(2008, 1, 1), D(2008, 12, 31)), TObdobiDPHResult::NoFirma);
    EXPECT_EQ(m_ledger->LockObdobiDPH(D(2008, 1, 1), D(2008, 3, 31)), TObdobiDPHResult::NoFirma);
}

TEST_P(LedgerModule, CaptionsFollowTheKindOfBookkeeping)
{
    // Captions are kept as UTF-8 char pointers and go through fromUtf8 before comparison, since
    // they hold Czech letters.
    struct Case {
        const char* kind;
        const char* cash;
        const char* pz;
        const char* journal;
        const char* columns;
        const char* kinds;
        const char* subject;
    };
    // Between J or C and P or V only the journal caption differs. H changes the other captions and
    // the subject but shares its journal caption with J and C, so a rule written for one caption
    // cannot be reused for another.
    const Case cases[] = {
        {"J", "Pokladna", "Pohledávky a závazky", "Peněžní deník", "Sloupce peněžního deníku", "Druhy účtování",
         "firmy"},
        {"C", "Pokladna", "Pohledávky a závazky", "Peněžní deník", "Sloupce peněžního deníku", "Druhy účtování",
         "firmy"},
        {"P", "Pokladna", "Pohledávky a závazky", "Účetní deník", "Sloupce peněžního deníku", "Druhy účtování",
         "firmy"},
        {"V", "Pokladna", "Pohledávky a závazky", "Účetní deník", "Sloupce peněžního deníku", "Druhy účtování",
         "firmy"},
        {"H", "Hotovost", "Plánované příjmy a výdaje", "Peněžní deník", "Skupiny příjmů a výdajů",
         "Druhy příjmů a výdajů", "domácnosti"},
    };
    // The general module tells the kind of the open company.
    struct General {
        // Ties the global pointer to the life of the module. The destructor body runs before the
        // member is destroyed, so dmG is cleared while the module still exists, and a test that
        // leaves early through an ASSERT leaves no dangling pointer for later ones.
        data::TdmG module;
        General() { data::dmG = &module; }
        ~General() { data::dmG = nullptr; }
    } g;
    data::TdmG& general = g.module;
    for (const Case& c : cases) {
        // The kind is set first and the ledger told second; the captions are compared only after
        // FirmaChanged, when the new kind is in place.
        general.SetFirmaKind(true, QString::fromUtf8(c.kind));
        m_ledger->FirmaChanged();
        // The kind is printed on failure because the line number is the same for each row of the
        // table.
        EXPECT_EQ(m_ledger->CashCaption(), QString::fromUtf8(c.cash)) << c.kind;
        EXPECT_EQ(m_ledger->PZCaption(), QString::fromUtf8(c.pz)) << c.kind;
        EXPECT_EQ(m_ledger->JournalCaption(), QString::fromUtf8(c.journal)) << c.kind;
        EXPECT_EQ(m_ledger->ColumnsCaption(), QString::fromUtf8(c.columns)) << c.kind;
        EXPECT_EQ(m_ledger->KindsCaption(), QString::fromUtf8(c.kinds)) << c.kind;
        EXPECT_EQ(m_ledger->SubjectGenitive(), QString::fromUtf8(c.subject)) << c.kind;
    }
    // Closed: the captions of a firm without double entry.
    general.SetFirmaKind(false, QString());
    // The last case was H, whose journal caption equals the one expected now. The cash caption is
    // what shows the switch, going from Hotovost back to Pokladna.
    m_ledger->FirmaChanged();
    EXPECT_EQ(m_ledger->JournalCaption(), u"Peněžní deník"_s);
    EXPECT_EQ(m_ledger->CashCaption(), u"Pokladna"_s);
}

TEST_P(LedgerModule, ProcessedPeriodComesFromTheSettingsRow)
{
    // The bounds are QVariant so that a case can hold Null, which must be told apart from a date.
    struct Case {
        QVariant from, to;
        QDate date;
        bool inside;
    };
    const QVariant none;
    // A bound holding this date stands for no bound at all, just like Null.
    const QVariant zero = D(1899, 12, 30);
    // Both ends belong to the period: 1 January and 31 December 2008 are inside, while 31 December
    // 2007 and 1 January 2009, one day further, are outside.
    const Case cases[] = {
        {D(2008, 1, 1), D(2008, 12, 31), D(2008, 1, 1), true},
        {D(2008, 1, 1), D(2008, 12, 31), D(2008, 12, 31), true},
        {D(2008, 1, 1), D(2008, 12, 31), D(2007, 12, 31), false},
        {D(2008, 1, 1), D(2008, 12, 31), D(2009, 1, 1), false},
        {D(2008, 1, 1), none, D(2030, 1, 1), true},  // Null end: open
        {D(2008, 1, 1), zero, D(2030, 1, 1), true},  // zero end: open alike
        {none, D(2008, 12, 31), D(1990, 1, 1), true},
        {zero, zero, D(1990, 1, 1), true},
    };
    for (const Case& c : cases) {
        // Both columns are written for each case, so no bound is left over from the case before.
        SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {c.from, c.to});
        EXPECT_EQ(m_ledger->IsDateInZpracovavaneObdobi(c.date), c.inside) << c.date.toString().toStdString();
    }
    // Off: every date passes.
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {D(2008, 1, 1), D(2008, 12, 31)});
    // The date of 2001 lies outside the stored 2008 period, so it can pass only because the check
    // is off. The check goes back on because later expectations need a refusal.
    m_ledger->SetCheckPeriod(false);
    EXPECT_TRUE(m_ledger->IsDateInZpracovavaneObdobi(D(2001, 1, 1)));
    m_ledger->SetCheckPeriod(true);
    // A saved settings row moves the period at once.
    m_ledger->taFirma.Edit();
    // This time the row is changed through the module's own table. No reopening or FirmaChanged
    // follows the Post, so the module must take over the new bounds by itself.
    m_ledger->taFirma.FieldByName(u"ZpracovavaneObdobiOd"_s)->SetAsDate(D(2009, 1, 1));
    m_ledger->taFirma.FieldByName(u"ZpracovavaneObdobiDo"_s)->SetAsDate(D(2009, 12, 31));
    m_ledger->taFirma.Post();
    EXPECT_EQ(m_ledger->PeriodFrom().date(), D(2009, 1, 1));
    // This day was inside the 2008 period; it is refused now because the bounds have moved to
    // 2009.
    EXPECT_FALSE(m_ledger->IsDateInZpracovavaneObdobi(D(2008, 6, 30)));
    // A date field: a Null date passes.
    TFTable& t = m_ledger->taFirma;
    // RejstrikDatum merely serves as a date field to pass in. Its value can be changed only in
    // edit state, and the Cancel at the end throws both trial values away, so the settings row
    // stays as posted.
    t.Edit();
    t.FieldByName(u"RejstrikDatum"_s)->Clear();
    EXPECT_TRUE(m_ledger->IsDateFieldInZpracovavaneObdobi(t.FieldByName(u"RejstrikDatum"_s)));
    t.FieldByName(u"RejstrikDatum"_s)->SetAsDate(D(2008, 6, 30));
    EXPECT_FALSE(m_ledger->IsDateFieldInZpracovavaneObdobi(t.FieldByName(u"RejstrikDatum"_s)));
    t.Cancel();
}

TEST_P(LedgerModule, MonitoredAndVatPeriodsTreatNullAndZeroAsOpen)
{
    const QVariant none;
    const QVariant zero = D(1899, 12, 30);
    SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {none, none});
    EXPECT_TRUE(m_ledger->IsInSledovaneObdobi(D(1990, 1, 1)));
    SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {D(2008, 1, 1), zero});
    // An open end does not loosen the start: 2030 passes, yet the day before 1 January 2008 is
    // still refused.
    EXPECT_TRUE(m_ledger->IsInSledovaneObdobi(D(2030, 1, 1)));
    EXPECT_FALSE(m_ledger->IsInSledovaneObdobi(D(2007, 12, 31)));
    SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {D(2008, 1, 1), D(2008, 3, 31)});
    // The end day counts as inside, the day after it does not.
    EXPECT_TRUE(m_ledger->IsInSledovaneObdobi(D(2008, 3, 31)));
    EXPECT_FALSE(m_ledger->IsInSledovaneObdobi(D(2008, 4, 1)));

    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {D(2008, 4, 1), zero});
    // Two dates are judged together, and one of them outside is enough for true. Here both are on
    // or after the start and the end is open, so the answer is false.
    EXPECT_FALSE(m_ledger->IsOutsideObdobiDPH(D(2008, 4, 1), D(2030, 1, 1)));
    // An invalid QDate is passed over, so the second date decides alone: 31 March is one day
    // before the start. With both dates invalid, as in the next check, nothing can be outside.
    EXPECT_TRUE(m_ledger->IsOutsideObdobiDPH(QDate(), D(2008, 3, 31)));
    EXPECT_FALSE(m_ledger->IsOutsideObdobiDPH(QDate(), QDate()));
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {D(2008, 4, 1), D(2008, 6, 30)});
    // The first date is inside, but 1 July is one day past the end, which makes the pair outside.
    EXPECT_TRUE(m_ledger->IsOutsideObdobiDPH(D(2008, 5, 1), D(2008, 7, 1)));
    EXPECT_FALSE(m_ledger->IsOutsideObdobiDPH(D(2008, 5, 1), D(2008, 6, 30)));
}

TEST_P(LedgerModule, MarkDenikChangedStampsTheSettingsRow)
{
    // One second of slack, so that a stamp stored without its fractions of a second does not look
    // earlier than the call.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    m_ledger->MarkDenikChanged();
    // Read with SQL from the shared database rather than through taFirma, so the stamp is proved
    // to be stored. requireTable turns the table's file-style name into the one the engine uses.
    const QDateTime stamp = Scalar(u"SELECT \"DatumCasZmenyDeniku\" FROM %1"_s.arg(
                                       db::quoteIdentifier(m_shared->requireTable(u"LFIRMA.DB"_s))))
                                .toDateTime();
    EXPECT_GE(stamp, before);
    // The settings table must not be left in edit state by the stamping.
    EXPECT_EQ(m_ledger->taFirma.State(), dataset::TDataSetState::dsBrowse);
}

TEST_P(LedgerModule, VatPeriodLockKeepsTheLargerPartOpen)
{
    // The lock information starts with the name of the current user, so the name has to be set
    // before locking.
    data::CurrentUser->SetUserName(u"Účetní"_s);
    ASSERT_EQ(m_ledger->SetObdobiDPH(D(2008, 1, 1), D(2008, 12, 31)), TObdobiDPHResult::Done);
    // Locking January to March out of the whole year leaves 1 April to 31 December. The start
    // moves to the day after the locked part, and the former start is kept in ObdobiDPHOdOld for
    // the unlock.
    ASSERT_EQ(m_ledger->LockObdobiDPH(D(2008, 1, 1), D(2008, 3, 31)), TObdobiDPHResult::Done);
    QString info;
    EXPECT_TRUE(m_ledger->IsObdobiDPHLocked(info));
    EXPECT_TRUE(info.startsWith(u"Účetní "_s)) << info.toStdString();
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOd"_s), D(2008, 4, 1));
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHDo"_s), D(2008, 12, 31));
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOdOld"_s), D(2008, 1, 1));
    // Locked: neither a second lock nor a new period.
    EXPECT_EQ(m_ledger->LockObdobiDPH(D(2008, 4, 1), D(2008, 6, 30)), TObdobiDPHResult::AlreadyLocked);
    EXPECT_EQ(m_ledger->SetObdobiDPH(D(2009, 1, 1), D(2009, 12, 31)), TObdobiDPHResult::AlreadyLocked);
    // The refused calls must change nothing: the start is still the one set by the first lock.
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOd"_s), D(2008, 4, 1));
    ASSERT_EQ(m_ledger->UnlockObdobiDPH(), TObdobiDPHResult::Done);
    EXPECT_FALSE(m_ledger->IsObdobiDPHLocked(info));
    // The information is filled in even when the answer is false, so callers must go by the return
    // value and not by whether the text is empty.
    EXPECT_TRUE(info.startsWith(u"Účetní "_s));
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOd"_s), D(2008, 1, 1));
    EXPECT_EQ(m_ledger->UnlockObdobiDPH(), TObdobiDPHResult::NotLocked);
    // The end part locked: the part before it stays open.
    ASSERT_EQ(m_ledger->LockObdobiDPH(D(2008, 10, 1), D(2008, 12, 31)), TObdobiDPHResult::Done);
    // The locked quarter now lies at the end, so the start stays and the end moves back to 30
    // September, the day before the locked part.
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOd"_s), D(2008, 1, 1));
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHDo"_s), D(2008, 9, 30));
    m_ledger->UnlockObdobiDPH();
}

TEST_P(LedgerModule, VatPeriodLockOverTheWholeOpenPeriodAcceptsNoVatDateUntilUnlocked)
{
    // The wizard's usual case: the period it processes is the whole open one.
    ASSERT_EQ(m_ledger->SetObdobiDPH(D(2008, 4, 1), D(2008, 6, 30)), TObdobiDPHResult::Done);
    // The start is later than the end. The call is refused without leaving a lock behind,
    // otherwise the next one would report AlreadyLocked.
    EXPECT_EQ(m_ledger->LockObdobiDPH(D(2008, 6, 1), D(2008, 5, 1)), TObdobiDPHResult::InvalidPeriod);
    // The locked year encloses the open quarter, so no part remains to stay open. That is still a
    // valid lock and not an error.
    ASSERT_EQ(m_ledger->LockObdobiDPH(D(2008, 1, 1), D(2008, 12, 31)), TObdobiDPHResult::Done);
    QString info;
    EXPECT_TRUE(m_ledger->IsObdobiDPHLocked(info));
    // Besides both ends of the former period, today and yesterday are tried, so whatever bounds
    // stand for the closed period must not let current dates in. The second date is invalid,
    // leaving the first to decide.
    for (const QDate& d : {D(2008, 4, 1), D(2008, 6, 30), QDate::currentDate(), QDate::currentDate().addDays(-1)})
        EXPECT_TRUE(m_ledger->IsOutsideObdobiDPH(d, QDate())) << d.toString().toStdString();
    ASSERT_EQ(m_ledger->UnlockObdobiDPH(), TObdobiDPHResult::Done);
    // Both ends come back, including the end, although no part of the period had stayed open.
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHOd"_s), D(2008, 4, 1));
    EXPECT_EQ(m_ledger->FirmaDate(u"ObdobiDPHDo"_s), D(2008, 6, 30));
    EXPECT_FALSE(m_ledger->IsOutsideObdobiDPH(D(2008, 5, 15), QDate()));
}

TEST_P(LedgerModule, CalculatedFieldsOfTheRegisters)
{
    AddSeries(u"PP"_s, u"0007"_s);
    // Nazev is Null here, so CaCelyNazev has to fall back on the composed personal name. The
    // second address has a Nazev, which then wins over the surname.
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s},
           {u"NOVAK"_s, QVariant(), u"Ing."_s, u"Jan"_s, u"Novák"_s, u"CSc."_s});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Prijmeni"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s, u"Malá"_s});
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"EU"_s, u"Zahranicni"_s}, {u"PEU"_s, u"P"_s, true, false});
    // No analytic accounts in the first row (PocetAU 0) and two in the second, which decides below
    // whether CaLzeUctovat is true.
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s, u"PocetAU"_s},
           {u"395"_s, u"R"_s, 100.0, 0.0, 50.0, 400.0, 0});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s, u"PocetAU"_s},
           {u"602"_s, u"V"_s, 0.0, 0.0, 10.0, 500.0, 2});
    // The rows were put in by the fixture's helper and not through these tables, so they are
    // refreshed before Locate looks for them.
    for (TFTable* t : {&m_ledger->taDoklRady, &m_ledger->taAdresy, &m_ledger->taSDph, &m_ledger->taRozvrh})
        t->Refresh();
    auto& series = m_ledger->taDoklRady;
    ASSERT_TRUE(series.Locate(u"Rada"_s, u"PP"_s));
    // Joined from the series and its number, keeping the leading zeros.
    EXPECT_EQ(series.FieldByName(u"CaDoklad"_s)->AsString(), u"PP0007"_s);
    auto& adresy = m_ledger->taAdresy;
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"NOVAK"_s));
    // The title before the name is joined by a space, the one after the surname by a comma and a
    // space.
    EXPECT_EQ(adresy.FieldByName(u"CaCeleJmeno"_s)->AsString(), u"Ing. Jan Novák, CSc."_s);
    EXPECT_EQ(adresy.FieldByName(u"CaCelyNazev"_s)->AsString(), u"Ing. Jan Novák, CSc."_s);
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"ALFA"_s));
    EXPECT_EQ(adresy.FieldByName(u"CaCelyNazev"_s)->AsString(), u"Alfa s.r.o."_s);
    ASSERT_TRUE(m_ledger->taSDph.Locate(u"TypDPH"_s, u"PEU"_s));
    EXPECT_EQ(m_ledger->taSDph.FieldByName(u"CaNazevPlneni"_s)->AsString(), u"Pořízení z EU"_s);

    auto& rozvrh = m_ledger->taRozvrh;
    // Looks the field up in whichever row is current, so the same lambda serves account 395 and,
    // after the next Locate, 602.
    const auto f = [&rozvrh](const char* name) { return rozvrh.FieldByName(QString::fromUtf8(name)); };
    ASSERT_TRUE(rozvrh.Locate(u"Ucet"_s, u"395"_s));
    // A result account with its balance on the credit side counts as a liability.
    EXPECT_EQ(f("CaTyp")->AsString(), u"P"_s);
    // The sign turns debit minus credit around for accounts that grow on the credit side; the
    // amounts below depend on it.
    EXPECT_EQ(f("CaSign")->AsInteger(), -1);
    // Opening balance plus turnover on each side: 100 + 50 = 150 on debit, 0 + 400 = 400 on
    // credit. Credit is larger, hence D as the prevailing side.
    EXPECT_DOUBLE_EQ(f("CaZustatekMD")->AsFloat(), 150.0);
    EXPECT_DOUBLE_EQ(f("CaZustatekD")->AsFloat(), 400.0);
    EXPECT_EQ(f("CaPrevStr")->AsString(), u"D"_s);
    // With the sign applied: -(100 - 0) = -100 to open, -(50 - 400) = 350 of turnover, and
    // together 250, which equals 400 - 150.
    EXPECT_DOUBLE_EQ(f("CaPS")->AsFloat(), -100.0);
    EXPECT_DOUBLE_EQ(f("CaObrat")->AsFloat(), 350.0);
    EXPECT_DOUBLE_EQ(f("CaZustatek")->AsFloat(), 250.0);
    EXPECT_EQ(f("CaNazevTypu")->AsString(), u"Pasiva"_s);
    EXPECT_EQ(f("CaTrida")->AsString(), u"3"_s);
    EXPECT_TRUE(f("CaLzeUctovat")->AsBoolean());
    ASSERT_TRUE(rozvrh.Locate(u"Ucet"_s, u"602"_s));
    EXPECT_EQ(f("CaNazevTypu")->AsString(), u"Výnosy"_s);
    // Revenue is also counted from the credit side: 500 - 10 = 490.
    EXPECT_DOUBLE_EQ(f("CaZustatek")->AsFloat(), 490.0);
    EXPECT_FALSE(f("CaLzeUctovat")->AsBoolean());
}

TEST_P(LedgerModule, HomeBankingFormatsAreOffered)
{
    QStringList items;
    int value = 0;
    Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"FormatHB"_s}, {u"KB"_s, u"MBEST"_s});
    m_ledger->taFirmaUct.Refresh();
    ASSERT_TRUE(m_ledger->taFirmaUct.Locate(u"NazevUctu"_s, u"KB"_s));
    // value starts at 0, so the 2 expected below must have been set by this call for the stored
    // format MBEST.
    ASSERT_TRUE(m_ledger->FillFieldCodeList(m_ledger->taFirmaUct.FieldByName(u"FormatHB"_s), items, value));
    // ASSERT, because first() and last() must not be called on an empty list.
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items.first(), u"ABO        ... formát ABO (eBanka: eKomunikátor, ČSOB: Homebanking 24)"_s);
    EXPECT_EQ(items.last(), u"XML GE-MB  ... formát XML/ABO GE Money"_s);
    EXPECT_EQ(value, 2);
    // Another field has no list of the ledger.
    EXPECT_FALSE(m_ledger->FillFieldCodeList(m_ledger->taFirmaUct.FieldByName(u"BaUcet"_s), items, value));
}

TEST_P(LedgerModule, OnlyOneOwnAccountIsTheMainOne)
{
    auto& uct = m_ledger->taFirmaUct;
    // Nobody is there to answer a question during Post, so the confirmation is turned off.
    uct.SetConfirmUsrPost(false);
    // Posts through the module's own table, unlike the Insert helper, because the rule under test
    // acts when this table is edited.
    const auto add = [&uct](const QString& name, const QString& account, bool main) {
        uct.Insert();
        uct.FieldByName(u"NazevUctu"_s)->SetAsString(name);
        uct.FieldByName(u"BaUcet"_s)->SetAsString(account);
        uct.FieldByName(u"KodBanky"_s)->SetAsString(u"0100"_s);
        uct.FieldByName(u"Hlavni"_s)->SetAsBoolean(main);
        uct.Post();
    };
    // KB takes the mark first, CS takes it over, and FIO without the mark leaves CS alone. One
    // marked row remains.
    add(u"KB"_s, u"19-2000145399"_s, true);
    add(u"CS"_s, u"2000145399"_s, true);
    add(u"FIO"_s, u"123"_s, false);
    EXPECT_EQ(CountRows(u"LFIRMAUC.DB"_s, u"\"Hlavni\" = ?"_s, {true}), 1);
    TFirmaUctData data;
    ASSERT_TRUE(m_ledger->GetMainFirmaUctData(data));
    EXPECT_EQ(data.NazevUctu, u"CS"_s);
    EXPECT_EQ(m_ledger->GetMainFirmaUctBaUcet(), u"2000145399"_s);
    EXPECT_EQ(m_ledger->GetMainFirmaUctKodBanky(), u"0100"_s);
    TFirmaUctData read;
    EXPECT_TRUE(ReadMainBankAccount(*m_shared, read));
    EXPECT_EQ(read.NazevUctu, u"CS"_s);
    // Reading from a folder makes sense only for the file engine; on a server there is no company
    // folder.
    if (!Server()) {
        // A company that is not open is read from its folder, read-only.
        TFirmaUctData fromFolder;
        EXPECT_TRUE(ReadMainBankAccount(path(u"prog/DATA/FIRMA"_s), QString(), fromFolder));
        EXPECT_EQ(fromFolder.BaUcet, u"2000145399"_s);
        // The same structure is reused on purpose. It still holds the account just read, and a
        // failed read must empty it, so no stale account can reach the caller.
        EXPECT_FALSE(ReadMainBankAccount(path(u"prog/DATA/JINA"_s), QString(), fromFolder));
        EXPECT_TRUE(fromFolder.NazevUctu.isEmpty());
    }
    // Two rows marked main by older data: the first one, but no unique main account.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LFIRMAUC.DB"_s), {u"Hlavni"_s}, {true}));
    // False means there is no single main account, even though the structure names one. Callers
    // that need certainty must check the result.
    EXPECT_FALSE(ReadMainBankAccount(*m_shared, read));
    EXPECT_EQ(read.NazevUctu, u"CS"_s);
    EXPECT_EQ(m_ledger->GetMainFirmaUctNazevUctu(), u"CS"_s);
}

TEST_P(LedgerModule, FirstOwnAccountIsProposedAsTheMainOne)
{
    auto& uct = m_ledger->taFirmaUct;
    uct.SetConfirmUsrPost(false);
    const auto add = [&uct](const QString& name, const QString& account) {
        uct.Append();
        // Must be read right after Append, before any field is filled in, to catch the value the
        // new row proposes.
        const bool proposed = uct.FieldByName(u"Hlavni"_s)->AsBoolean();
        uct.FieldByName(u"NazevUctu"_s)->SetAsString(name);
        uct.FieldByName(u"BaUcet"_s)->SetAsString(account);
        uct.FieldByName(u"KodBanky"_s)->SetAsString(u"0100"_s);
        uct.Post();
        return proposed;
    };
    // A new company: its first account becomes the one the invoices use.
    EXPECT_TRUE(add(u"KB"_s, u"19-2000145399"_s));
    EXPECT_EQ(m_ledger->GetMainFirmaUctBaUcet(), u"19-2000145399"_s);
    TFirmaUctData read;
    EXPECT_TRUE(ReadMainBankAccount(*m_shared, read));
    EXPECT_EQ(read.NazevUctu, u"KB"_s);
    // Further accounts keep the main one where it is.
    EXPECT_FALSE(add(u"CS"_s, u"2000145399"_s));
    EXPECT_EQ(CountRows(u"LFIRMAUC.DB"_s, u"\"Hlavni\" = ?"_s, {true}), 1);
    EXPECT_EQ(m_ledger->GetMainFirmaUctNazevUctu(), u"KB"_s);
    // A filter of the window does not hide the stored accounts from the rule.
    uct.SetFilter(u"NazevUctu = 'XX'"_s);
    // No stored name equals XX, so through the filter the table looks empty. A rule that counted
    // only visible rows would wrongly propose FIO as the main account.
    uct.SetFiltered(true);
    EXPECT_FALSE(add(u"FIO"_s, u"123"_s));
    uct.SetFiltered(false);
    // The proposal is only a proposal: the user may take the mark off.
    m_shared->exec(u"delete from "_s + m_shared->requireTable(u"LFIRMAUC.DB"_s));
    uct.Refresh();
    uct.Append();
    EXPECT_TRUE(uct.FieldByName(u"Hlavni"_s)->AsBoolean());
    uct.FieldByName(u"NazevUctu"_s)->SetAsString(u"KB"_s);
    uct.FieldByName(u"Hlavni"_s)->SetAsBoolean(false);
    uct.Post();
    // Post keeps the user's choice and does not restore the mark. A company may thus have an
    // account but no main one, which ReadMainBankAccount reports as false.
    EXPECT_EQ(CountRows(u"LFIRMAUC.DB"_s, u"\"Hlavni\" = ?"_s, {true}), 0);
    EXPECT_FALSE(ReadMainBankAccount(*m_shared, read));
}

TEST_P(LedgerModule, ExclusiveUseIsHeldUntilReleased)
{
    QString error;
    {
        // The lock lasts as long as the returned object, so the inner block sets its span and the
        // closing brace releases it. It is granted although the module itself has the company
        // open.
        std::unique_ptr<db::ExclusiveUse> exclusive = m_ledger->LockFirmaExclusively(error);
        ASSERT_NE(exclusive, nullptr) << error.toStdString();
        // Another station cannot open the company meanwhile.
        db::Database other(u"PelornLS"_s);
        if (Server())
            other.setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            other.setPath(m_sharedFile);
        EXPECT_THROW(other.open(), db::EngineError);
    }
    // Released: another connection may open it, and then the lock is refused.
    db::Database other(u"PelornLS"_s);
    if (Server())
        other.setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        other.setPath(m_sharedFile);
    // Throws, and so fails the test, if the lock had outlived the block. The connection stays open
    // to the end of the test, which is what makes the next request fail.
    other.open();
    // A refusal comes as a null pointer with a reason in error, not as an exception.
    EXPECT_EQ(m_ledger->LockFirmaExclusively(error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST_P(LedgerModule, TextKeysWithoutTheirMemoAreCleared)
{
    // A memo is stored under key 5 and none under 6, so of the two keys set next only the second
    // points nowhere.
    Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {5, u"Text nad"_s});
    SetFirma({u"TextNadKlic"_s, u"TextPodKlic"_s}, {5, 6});
    // Returns true when a key had to be cleared. The repeated call at the end finds nothing more
    // to clear and returns false.
    EXPECT_TRUE(m_ledger->CheckFirmaTextKeys());
    EXPECT_EQ(m_ledger->FirmaInt(u"TextNadKlic"_s), 5);
    EXPECT_EQ(m_ledger->FirmaInt(u"TextPodKlic"_s), 0);
    // Counted in the stored table as well, so the cleared key is known to be saved and not just
    // changed in the module.
    EXPECT_EQ(CountRows(u"LFIRMA.DB"_s, u"\"TextNadKlic\" = ? AND \"TextPodKlic\" = ?"_s, {5, 0}), 1);
    EXPECT_FALSE(m_ledger->CheckFirmaTextKeys());
}
