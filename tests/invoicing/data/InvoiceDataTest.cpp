/*
 * Exercises the invoicing data module on database tables, for issued and received invoices: VAT by
 * date, totals, storing, renaming, deleting, periods, rights, currencies, item order and
 * templates. The fixture extends the warehouse fixture with a company, number series, item kinds,
 * VAT types and a currency, and puts recording handlers in place of the process-wide message boxes
 * and discrepancy list. A typical test seeds rows by SQL or through the module, refreshes and
 * locates the header, sets fields so that the module's cascades run, calls Post or Delete, and
 * reads the stored rows back with separate queries. SQL writes go past the open datasets, so a
 * Refresh, and usually a Locate, has to follow them before a dataset is used. The received flag
 * selects tables, series "FP" or "FV" and expected values, which lets one test body cover both
 * kinds.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/DAbs.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using dataset::TField;

namespace {

// Answers questions from a script and records every box.
class ScriptedBoxes : public TMsgBoxHandler {
public:
    // Records the text first, then takes the next scripted answer; once the script is used up it
    // returns the default button coded in the flags. With answers = {IDYES} the first box gets
    // IDYES and a second one its default, so a test scripts answers just for the questions it
    // wants to steer.
    int Show(const QString&, const QString& text, int flags) override
    {
        shown << text;
        if (answers.empty())
            return MsgBoxDefaultButton(flags);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BringToFront() override {}
    // Collects over the whole test and is not emptied between steps; a test that checks the boxes
    // of a single step clears it first.
    QStringList shown;
    // Used up from the front, one entry per box, in the order the boxes appear.
    std::deque<int> answers;
};

// The discrepancy list as the windows show it: records what it was shown.
class RecordingDiscrepancies : public data::TErrorWarningListView {
public:
    bool ReportWarnings() const override { return true; }
    // Keeps the title and the first list; the unnamed second list is dropped, so nothing in it can
    // be checked here. The lists of several calls run together: one call with two errors adds one
    // title and two lines. The answer returned is a default-constructed one.
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList&) override
    {
        titles << title;
        lines << errors;
        return {};
    }
    void FocusField(dataset::TField*) override {}
    QStringList titles, lines;
};

// A VAT-paying double-entry company in CZK with the series "FP" and "FV",
// the general registers with the shipped VAT rates by date, and the
// receivables and payables tables.
class InvoiceData : public warehouse::test::WarehouseTest {
protected:
    // The receivables and payables tables, made with the company's shared part.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    // Adds the tables of MakeTablesC to those of the base fixture, which go in first.
    // MoreSharedTablesKey() marks this wider set with "+C", so the key and the tables made here
    // belong together and are changed together.
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        // A fatal assertion leaves just this function, not the test. That is why SetUp() asks
        // HasFatalFailure() after the base set-up instead of relying on having been stopped.
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    // The shipped registers of the shared program data.
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    // Builds on what the base set-up provides (m_dir, m_shared, m_ledger, m_sklad), so that runs
    // first and a skipped or failed one ends here. Then come the general databases, the company,
    // the number series and registers, the handlers, and last the opening of the four invoice
    // tables.
    void SetUp() override
    {
        WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        // The module gets plain pointers, while the fixture keeps ownership of m_general;
        // TearDown() clears them before the database is destroyed.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        // These company fields are the starting point of the expected values below: home currency
        // CZK, total rounding order -2 and posting mode "N". A test that needs another value sets
        // it with SetFirma() before it inserts a header, as the posting mode test does with "A".
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"N"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        // Both series start at next number 0001, which the save tests rely on: storing FV0001
        // moves the series to 0002, and a failed save leaves it at 0001.
        AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
        AddSeries(u"FP"_s, u"0001"_s, u"PF"_s);
        // Gives the series the same document type "F" that NewInvoice() writes into a header, so
        // that series and header agree.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {u"FV"_s})));
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {u"FP"_s})));
        // The item kinds of the warehouse parameters.
        for (const QString& prefix : {u"PF"_s, u"VF"_s})
            for (const QChar typ : u"ZVPOLSNQ"_s)
                Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s},
                       {prefix + typ, prefix == u"PF"_s ? u"PD"_s : u"UD"_s, prefix == u"PF"_s ? u"V"_s : u"P"_s});
        // The two VAT types match the item kinds inserted above. The loop makes sixteen kinds,
        // eight letters for each of two prefixes: those starting with "PF" carry type "PD" and
        // payment direction "V", those with "VF" carry "UD" and "P". NewInvoice() uses "PFQ" and
        // "VFQ" of these.
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"PD"_s, u"P"_s});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"UD"_s, u"U"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        // The series were changed by SQL behind the open dataset, so it is read again before a
        // header looks for its series there.
        m_ledger->taDoklRady.Refresh();
        // The setters return the handler in force before, which TearDown() puts back. The
        // recorders are members of the fixture and die with it, so the process-wide pointers must
        // not go on pointing at them.
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
    }
    // Takes the set-up apart so that no process-wide pointer outlives its object: handlers first,
    // then the general databases and the current company, and just then the objects behind them.
    // The base tear-down runs while m_firma and m_general still exist.
    void TearDown() override
    {
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    // Dereferences the module of the base fixture without a check, so it may be called only after
    // the set-up has succeeded.
    invoicing::TdmS& S() { return *m_sklad; }
    TFTable& Header(bool received) { return received ? S().taPrijateFaktH : S().taVydaneFaktH; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }

    // A new header stored through the module: designation, issue and VAT dates.
    void NewInvoice(bool received, const QString& dokladS, const QDate& datumDPH)
    {
        TFTable& h = Header(received);
        h.Insert();
        F(h, u"DokladS"_s)->SetAsString(dokladS);
        F(h, u"Druh"_s)->SetAsString(received ? u"PFQ"_s : u"VFQ"_s);
        F(h, u"TypDokladu"_s)->SetAsString(u"F"_s);
        F(h, u"KdyVyhotUD"_s)->SetValue(datumDPH);
        F(h, u"KdyUskutUP"_s)->SetValue(datumDPH);
        F(h, u"Mena"_s)->SetAsString(u"CZK"_s);
        F(h, u"DatumDPH"_s)->SetValue(datumDPH);
        // The domestic supply: its items take the type, as the item checks want.
        F(h, u"TypDPH"_s)->SetAsString(received ? u"PD"_s : u"UD"_s);
        F(h, u"UcetDal"_s)->SetAsString(u"311000"_s);
    }
    // Writes the item straight into the table, past the module: no header total is recomputed, no
    // key is drawn from the generator and an open dataset does not see the row until it is
    // refreshed. Quantity is 1, so the VAT base equals the price, and the VAT is rounded to
    // hundredths: 1105.47 at 19 % is 210.0393 and is stored as 210.04. The item gets no VAT type,
    // which the rate class test depends on.
    void AddItem(bool received, const QString& rada, const QString& cislo, int klic, double rate, double price,
                 const QString& text = u"Položka"_s)
    {
        Insert(received ? u"SPFP.DB"_s : u"SVFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"JednCena"_s, u"SazbaDPH"_s,
                u"ZakladDPH"_s, u"CelkemDPH"_s, u"Zaloha"_s},
               {rada, cislo, klic, text, 1.0, price, rate, price, RoundEx(-2, price * rate / 100), false});
    }
    // EUR (marked EMU) and "XXX" without any rate, in a company that keeps
    // foreign currencies.
    void AddCurrencies()
    {
        // EUR has a standing rate of 26 CZK for one unit; a test can add a dated rate on top.
        // "XXX" is inserted without the rate column to provoke the refusal for a currency that has
        // none.
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s, u"EMU"_s},
               {u"EUR"_s, u"Euro"_s, 26.0, 1.0, true});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Mnozstvi"_s}, {u"XXX"_s, u"Bez kurzu"_s, 1.0});
        SetFirma({u"PouzitCiziMeny"_s}, {true});
        // The currency rows were inserted by SQL, so the ledger's currency table is read again
        // before a header looks up a rate.
        m_ledger->taMeny.Refresh();
    }
    // Counts the rows whose key columns equal the values, pairing both lists by position. It asks
    // the shared database and not a dataset, so it shows what was stored and is not affected by a
    // pending insert or edit.
    qint64 Count(const QString& table, const QStringList& keys, const QVariantList& values)
    {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(m_shared->requireTable(table));
        q.where(db::SqlBuilder::equals(keys, values));
        return m_shared->scalar(q).toLongLong();
    }

    // Owned here and lent to the data layer as a plain pointer by SetGeneralDatabases().
    std::unique_ptr<db::Database> m_general;
    // The current company of the process during a test; SetCurrentFirma() gets the bare pointer,
    // so it is cleared before this object goes.
    std::unique_ptr<data::TBoFirma> m_firma;
    ScriptedBoxes m_boxes;
    RecordingDiscrepancies m_discrepancies;
    // The handlers that were in force before the test, kept so that TearDown() can restore them.
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};

// Registers the instances of the suite; a TEST_P body does not run without one.
PELORN_DATA_BOTH_ENGINES(InvoiceData);

// The series and number columns that tie a document together: the header, its items and its rows
// in CPZ.DB and CPZZ.DB are found by the same pair. Values are passed in this order, such as
// {"FV", "0001"}.
const QStringList kKey = {u"DoklSRada"_s, u"DoklSCislo"_s};

// Runs one header through VAT dates on both sides of two rate changes and reads back the basic and
// the reduced rate: 30 April 2004 still gives 22 and 5, the day after 19 and 5; 31 December 2007
// gives 19 and 5, the next day 19 and 9. No rate is typed, so the values come from the date alone.
TEST_P(InvoiceData, VatRatesFollowTheVatDate)
{
    struct Case {
        QDate date;
        QVariant z, s;
    };
    // The case without a date has to stay last: clearing the VAT date also empties the VAT type,
    // the bases and the VAT, and the checks after the loop look at that emptied header.
    const Case cases[] = {{{2004, 4, 30}, 22.0, 5.0},
                          {{2004, 5, 1}, 19.0, 5.0},
                          {{2007, 12, 31}, 19.0, 5.0},
                          {{2008, 1, 1}, 19.0, 9.0},
                          {{}, {}, {}}};
    for (const bool received : {true, false}) {
        NewInvoice(received, received ? u"FP0001"_s : u"FV0001"_s, {2008, 1, 1});
        TFTable& h = Header(received);
        // Overrides the type NewInvoice() chose, so the received header runs through the same
        // dates with "UD" as well.
        F(h, u"TypDPH"_s)->SetAsString(u"UD"_s);
        for (const Case& c : cases) {
            F(h, u"DatumDPH"_s)->SetValue(c.date.isValid() ? QVariant(c.date) : QVariant());
            const QString at = c.date.toString(Qt::ISODate);
            // Null is compared apart from the number, because an empty rate reads as 0.0 through
            // AsFloat() and the empty expected variant converts to 0.0 too; the float comparison
            // alone could not tell an emptied rate from a zero one.
            EXPECT_EQ(F(h, u"SazbaDPHz"_s)->Value().isNull(), c.z.isNull()) << at.toStdString();
            EXPECT_EQ(F(h, u"SazbaDPHz"_s)->AsFloat(), c.z.toDouble()) << at.toStdString();
            EXPECT_EQ(F(h, u"SazbaDPHs"_s)->AsFloat(), c.s.toDouble()) << at.toStdString();
        }
        // Cleared: the type, bases and VAT emptied and VAT not processed.
        EXPECT_TRUE(F(h, u"TypDPH"_s)->IsNull());
        EXPECT_TRUE(F(h, u"ZaklDPHz"_s)->IsNull());
        EXPECT_TRUE(F(h, u"DPHs"_s)->IsNull());
        EXPECT_FALSE(F(h, u"ZpracovatDPH"_s)->AsBoolean());
        // Nothing was posted; the cancel brings the dataset back to browse and drops the header.
        h.Cancel();
    }
}

// Typing a base computes its VAT at the header's rate: 1000 at the 19 % of March 2008 gives 190.
// With the VAT date cleared there is no rate, and the same base then gives an empty VAT and not
// zero.
TEST_P(InvoiceData, BaseOfTheHeaderGivesItsVat)
{
    NewInvoice(false, u"FV0001"_s, {2008, 3, 1});
    TFTable& h = Header(false);
    F(h, u"ZaklDPHz"_s)->SetAsFloat(1000);
    EXPECT_DOUBLE_EQ(F(h, u"DPHz"_s)->AsFloat(), 190.00);
    F(h, u"DatumDPH"_s)->Clear();
    F(h, u"ZaklDPHz"_s)->SetAsFloat(1000);
    EXPECT_TRUE(F(h, u"DPHz"_s)->IsNull());
    h.Cancel();
}

// Follows a price change in an issued item through its dependent fields. The price goes from 100
// to 250 at 5 %, so the line total and base must be 250 and the VAT 12.50; a cascade reading the
// old total would give 5.00 of VAT. The header is inserted by SQL with its rates and item count,
// which is why both datasets are refreshed before the edit.
TEST_P(InvoiceData, ItemAmountCascadeReadsRecomputedLineTotal)
{
    Insert(u"SVFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"DatumDPH"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s,
            u"PocetPolozek"_s, u"DPHZaokMist"_s},
           {u"FV"_s, u"0001"_s, u"FV0001"_s, u"CZK"_s, QDate(2007, 12, 28), 19.0, 5.0, 1, 0});
    AddItem(false, u"FV"_s, u"0001"_s, 1, 5, 100);
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    TFTable& p = S().taVydaneFaktP;
    p.Refresh();
    // The item table shows the items of the located header, so an empty one here means that the
    // header was not found or the item not read, and the edit below would have no row to work on.
    ASSERT_FALSE(p.IsEmpty());
    p.Edit();
    F(p, u"JednCena"_s)->SetAsFloat(250);
    // The cascade read the line total of the new price, not of the old one.
    EXPECT_DOUBLE_EQ(F(p, u"CaCelkem"_s)->AsFloat(), 250.00);
    EXPECT_DOUBLE_EQ(F(p, u"CelkemDPH"_s)->AsFloat(), 12.50);
    EXPECT_DOUBLE_EQ(F(p, u"ZakladDPH"_s)->AsFloat(), 250.00);
    // Issued: discount and fees (2 × 100 at 15 %, fee 0.5, levy 1.25).
    F(p, u"Mnozstvi"_s)->SetAsFloat(2);
    F(p, u"JednCena"_s)->SetAsFloat(100);
    F(p, u"ProcSlevy"_s)->SetAsFloat(15);
    F(p, u"RecyklPopl"_s)->SetAsFloat(0.5);
    F(p, u"AOdmenyN"_s)->SetAsFloat(1.25);
    // The discount acts on the unit price, while fee and levy are added per piece after it: 100
    // less 15 % is 85, and 2 × (85 + 0.5 + 1.25) = 173.5.
    EXPECT_DOUBLE_EQ(F(p, u"CaJednCenaSL"_s)->AsFloat(), 85);
    EXPECT_DOUBLE_EQ(F(p, u"CaCelkem"_s)->AsFloat(), 173.5);
    // "12,3456789" typed with a decimal comma; blanks clear the price.
    F(p, u"JednCena"_s)->SetText(u"12,3456789"_s);
    // Typed text is rounded to six decimals, 12.3456789 becoming 12.345679.
    EXPECT_DOUBLE_EQ(F(p, u"JednCena"_s)->AsFloat(), 12.345679);
    F(p, u"JednCena"_s)->SetText(u"  "_s);
    EXPECT_TRUE(F(p, u"JednCena"_s)->IsNull());
    // An item without a price has an empty line total, not a total of zero.
    EXPECT_TRUE(F(p, u"CaCelkem"_s)->IsNull());
    p.Cancel();
}

// A rate typed into an item classes it against the header's rates: the
// basic one first, then the reduced one, then zero; another rate keeps the
// class it had. Without a rate, or on a header without a VAT date, the
// class and the VAT type are emptied; a received item without a type takes
// the header's once it has a rate again.
TEST_P(InvoiceData, ItemRateClassAgainstTheHeadersRates)
{
    // Two received headers with the same rates, 19 and 9, and type "PD"; the second one has no VAT
    // date. That is the sole difference that matters, so a different result on FP0002 is due to
    // the missing date and not to the rates.
    const QStringList header = {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s,        u"DatumDPH"_s,
                                u"SazbaDPHz"_s, u"SazbaDPHs"_s,  u"TypDPH"_s,  u"PocetPolozek"_s};
    Insert(u"SPFH.DB"_s, header, {u"FP"_s, u"0001"_s, u"FP0001"_s, u"CZK"_s, QDate(2008, 3, 1), 19.0, 9.0, u"PD"_s, 1});
    Insert(u"SPFH.DB"_s, header, {u"FP"_s, u"0002"_s, u"FP0002"_s, u"CZK"_s, QVariant(), 19.0, 9.0, u"PD"_s, 1});
    AddItem(true, u"FP"_s, u"0001"_s, 1, 19, 100);
    AddItem(true, u"FP"_s, u"0002"_s, 2, 19, 100);
    TFTable& h = Header(true);
    TFTable& p = S().taPrijateFaktP;
    h.Refresh();
    // The steps on one document build on each other, so their order counts. The rate 5 belongs to
    // no header rate and keeps class "0" just because the step before left "0" there; after the 9
    // it would have kept "S". The first step expects "PD" although AddItem() gives the item no
    // type: it is taken from the header.
    const struct {
        const char* doklad;
        QVariant rate;
        const char* typSazby;  // nullptr: emptied
        const char* typDPH;
    } steps[] = {
        {"FP0001", 9.0, "S", "PD"},
        {"FP0001", 19.0, "Z", "PD"},
        {"FP0001", 0.0, "0", "PD"},
        {"FP0001", 5.0, "0", "PD"},
        {"FP0001", QVariant(), nullptr, nullptr},
        {"FP0001", 9.0, "S", "PD"},
        {"FP0002", 9.0, nullptr, "PD"},
        {"FP0002", 19.0, nullptr, "PD"},
    };
    QString current;
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.doklad << " " << s.rate.toString().toStdString());
        // A change of document closes the edit of the old item, moves the header, reads the new
        // header's items and starts one edit, which the following steps on that document share.
        if (current != QString::fromLatin1(s.doklad)) {
            current = QString::fromLatin1(s.doklad);
            if (p.State() != dataset::TDataSetState::dsBrowse)
                p.Cancel();
            ASSERT_TRUE(h.Locate(u"DokladS"_s, QString::fromLatin1(s.doklad)));
            p.Refresh();
            ASSERT_FALSE(p.IsEmpty());
            p.Edit();
        }
        F(p, u"SazbaDPH"_s)->SetValue(s.rate);
        if (s.typSazby)
            EXPECT_EQ(F(p, u"TypSazby"_s)->AsString(), QString::fromLatin1(s.typSazby));
        else
            EXPECT_TRUE(F(p, u"TypSazby"_s)->IsNull()) << F(p, u"TypSazby"_s)->AsString().toStdString();
        if (s.typDPH)
            EXPECT_EQ(F(p, u"TypDPH"_s)->AsString(), QString::fromLatin1(s.typDPH));
        else
            EXPECT_TRUE(F(p, u"TypDPH"_s)->IsNull()) << F(p, u"TypDPH"_s)->AsString().toStdString();
    }
    p.Cancel();
}

// Typed quantities are rounded to three decimals, 1.23456 becoming 1.235, and the line total to
// hundredths: 3 × 10.333 = 30.999 gives 31.00. Entering a 10 % discount then leaves the total at
// 31.00, unlike on an issued item, where the discount lowers it.
TEST_P(InvoiceData, ReceivedItemRoundsLineAndIgnoresDiscount)
{
    Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"PocetPolozek"_s},
           {u"FP"_s, u"0001"_s, u"FP0001"_s, u"CZK"_s, 1});
    AddItem(true, u"FP"_s, u"0001"_s, 1, 19, 1);
    TFTable& h = Header(true);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FP0001"_s));
    TFTable& p = S().taPrijateFaktP;
    p.Refresh();
    p.Edit();
    F(p, u"Mnozstvi"_s)->SetText(u"1,23456"_s);
    EXPECT_DOUBLE_EQ(F(p, u"Mnozstvi"_s)->AsFloat(), 1.235);
    F(p, u"Mnozstvi"_s)->SetText(u" "_s);
    EXPECT_TRUE(F(p, u"Mnozstvi"_s)->IsNull());
    F(p, u"Mnozstvi"_s)->SetAsFloat(3);
    F(p, u"JednCena"_s)->SetAsFloat(10.333);
    EXPECT_DOUBLE_EQ(F(p, u"CaCelkem"_s)->AsFloat(), 31.00);
    // The received discount is kept as the supplier stated it; the line
    // total is the supplier's amount.
    F(p, u"ProcSlevy"_s)->SetAsFloat(10);
    EXPECT_DOUBLE_EQ(F(p, u"CaCelkem"_s)->AsFloat(), 31.00);
    p.Cancel();
}

// Posting a new header also writes its twin in CPZ.DB and a row in CPZZ.DB under the same series
// and number. The twin starts with payment state "N", its UcetD holds the account the header had
// in UcetDal, and the direction is "V" for a received and "P" for an issued invoice.
TEST_P(InvoiceData, SaveCreatesTheReceivableOrPayable)
{
    for (const bool received : {true, false}) {
        const QString rada = received ? u"FP"_s : u"FV"_s;
        NewInvoice(received, rada + u"0001"_s, {2008, 3, 1});
        TFTable& h = Header(received);
        F(h, u"ZaklDPHz"_s)->SetAsFloat(1000);
        F(h, u"CelkemVlastni"_s)->SetAsFloat(1190);
        F(h, u"Celkem"_s)->SetAsFloat(1190);
        h.Post();
        EXPECT_EQ(Value(u"CPZ.DB"_s, u"StavUhrad"_s, kKey, {rada, u"0001"_s}).toString(), u"N"_s);
        EXPECT_EQ(Value(u"CPZ.DB"_s, u"UcetD"_s, kKey, {rada, u"0001"_s}).toString(), u"311000"_s);
        // Cut to the first ten characters, the ISO date, so that a time part a database may return
        // with the value does not matter.
        EXPECT_EQ(QDate::fromString(Value(u"CPZ.DB"_s, u"KdyVystaveno"_s, kKey, {rada, u"0001"_s}).toString().left(10),
                                    Qt::ISODate),
                  QDate(2008, 3, 1));
        EXPECT_DOUBLE_EQ(Value(u"CPZ.DB"_s, u"Celkem"_s, kKey, {rada, u"0001"_s}).toDouble(), 1190);
        EXPECT_EQ(Value(u"CPZZ.DB"_s, u"SmerPlatby"_s, kKey, {rada, u"0001"_s}).toString(), received ? u"V"_s : u"P"_s);
        // The series' next number moved past the stored one.
        EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {rada}).toString(), u"0002"_s);
    }
}

TEST_P(InvoiceData, FailedReceivableWriteStoresNothing)
{
    // A receivable of that designation left behind: the header's own insert
    // of its twin fails, and with it the whole save.
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Agenda"_s}, {u"FV"_s, u"0001"_s, u"VF"_s});
    NewInvoice(false, u"FV0001"_s, {2008, 3, 1});
    TFTable& h = Header(false);
    F(h, u"Celkem"_s)->SetAsFloat(500);
    // Accepts any exception, because this failure comes out of the write itself and is not one of
    // the module's refusals with a code.
    EXPECT_ANY_THROW(h.Post());
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_DOUBLE_EQ(F(h, u"Celkem"_s)->AsFloat(), 500);
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"CPZZ.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 0);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FV"_s}).toString(), u"0001"_s);
    h.Cancel();
}

// Changing the designation of a stored invoice has to carry along whatever hangs on the old
// number: two items, the row in CPZ.DB and the one in CPZZ.DB. DokladS is split into series and
// number, so "FV0'8" is then found under "FV" and "0'8".
TEST_P(InvoiceData, RenamedInvoiceMovesItsItemsAndReceivableBound)
{
    NewInvoice(false, u"FV0007"_s, {2008, 3, 1});
    TFTable& h = Header(false);
    h.Post();
    AddItem(false, u"FV"_s, u"0007"_s, 1, 19, 100);
    AddItem(false, u"FV"_s, u"0007"_s, 2, 19, 200);
    // The amount of 400 marks the existing row: found again under the new number, it proves that
    // the receivable was moved with its payment and not created afresh.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CPZ.DB"_s), {u"Uhrazeno"_s}, {400.0},
                                          db::SqlBuilder::equals(kKey, {u"FV"_s, u"0007"_s})));
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0007"_s));
    h.Edit();
    // A number with an apostrophe is stored and renamed as typed.
    F(h, u"DokladS"_s)->SetAsString(u"FV0'8"_s);
    F(h, u"Stornovano"_s)->SetAsBoolean(true);
    // AddItem() does not touch the header, so the item count is entered by hand here.
    F(h, u"PocetPolozek"_s)->SetAsInteger(2);
    F(h, u"Celkem"_s)->SetAsFloat(1000);
    h.Post();
    EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0007"_s}), 0);
    EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0'8"_s}), 2);
    EXPECT_EQ(Count(u"SVFP.DB"_s, kKey + QStringList{u"Stornovano"_s}, {u"FV"_s, u"0'8"_s, true}), 2);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FV"_s, u"0007"_s}), 0);
    EXPECT_EQ(Value(u"CPZ.DB"_s, u"StavUhrad"_s, kKey, {u"FV"_s, u"0'8"_s}).toString(), u"C"_s);
    EXPECT_DOUBLE_EQ(Value(u"CPZ.DB"_s, u"Uhrazeno"_s, kKey, {u"FV"_s, u"0'8"_s}).toDouble(), 400);
    EXPECT_EQ(Count(u"CPZZ.DB"_s, kKey, {u"FV"_s, u"0'8"_s}), 1);
    // Counted over the whole series, to show that the rename left no copies of the items under
    // some other number.
    EXPECT_EQ(Count(u"SVFP.DB"_s, {u"DoklSRada"_s}, {u"FV"_s}), 2);
}

// Covers a number that gets taken between typing and saving. The first Post() finds FP0009 used,
// asks, and on the scripted yes raises the designation to FP0010, yet still throws and stays in
// insert state; just the second Post() stores the invoice, together with its payable.
TEST_P(InvoiceData, UsedNumberIsIncrementedAndTheSecondSaveStores)
{
    NewInvoice(true, u"FP0009"_s, {2008, 3, 1});
    // The number typed while free is stored meanwhile by another station.
    Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s}, {u"FP"_s, u"0009"_s, u"FP0009"_s});
    TFTable& h = Header(true);
    // One answer for one question; the check that a single box was shown makes sure no other box
    // took it.
    m_boxes.answers = {IDYES};
    EXPECT_ANY_THROW(h.Post());
    ASSERT_EQ(m_boxes.shown.size(), 1) << m_boxes.shown.join(u" | "_s).toStdString();
    EXPECT_EQ(m_boxes.shown.first(), u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s);
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(F(h, u"DokladS"_s)->AsString(), u"FP0010"_s);
    h.Post();
    EXPECT_EQ(Count(u"SPFH.DB"_s, kKey, {u"FP"_s, u"0010"_s}), 1);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FP"_s, u"0010"_s}), 1);
}

// Moving the VAT date can leave items at a rate the header no longer has. The item is at 5 %,
// valid on 28 December 2007; with 2 January 2008 the header's rates become 19, 9 and 0, and the
// save is refused naming the item. The second half re-rates the item and shows that the same date
// change then stores.
TEST_P(InvoiceData, ItemAtARateOfNoHeaderRateRefusesTheSave)
{
    Insert(u"SVFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"KdyUskutUP"_s, u"DatumDPH"_s, u"SazbaDPHz"_s,
            u"SazbaDPHs"_s, u"PocetPolozek"_s, u"DPHZaokMist"_s, u"ZpracovatDPH"_s, u"ZaokCelkem"_s, u"Druh"_s,
            u"TypDokladu"_s, u"SmerPlatby"_s, u"TypPlneni"_s, u"TypDPH"_s, u"ZpusobUctovani"_s},
           {u"FV"_s, u"0001"_s, u"FV0001"_s, u"CZK"_s, QDate(2007, 12, 28), QDate(2007, 12, 28), 19.0, 5.0, 1, 0, true,
            -2, u"VFQ"_s, u"F"_s, u"P"_s, u"T"_s, u"UD"_s, u"N"_s});
    // The header was written by SQL and has no twin of its own; storing a changed header updates
    // that row and is refused when there is none, so it is added by hand.
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Agenda"_s}, {u"FV"_s, u"0001"_s, u"VF"_s});
    AddItem(false, u"FV"_s, u"0001"_s, 1, 5, 250, u"Kniha"_s);
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    h.Edit();
    F(h, u"DatumDPH"_s)->SetValue(QDate(2008, 1, 2));
    EXPECT_EQ(F(h, u"SazbaDPHs"_s)->AsFloat(), 9.0);
    try {
        h.Post();
        // FAIL() returns from the whole test, which is right here, as the remaining steps make no
        // sense on a stored header. ADD_FAILURE(), used elsewhere in such blocks, records the
        // failure and goes on.
        FAIL() << "stored";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), u"ItemRateNotInHeader"_s);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Sazba DPH není v hlavičce dokladu. Sazba DPH může být pouze 19,  9,  0 (položka „Kniha“)"_s);
    }
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsEdit);
    h.Cancel();
    // Read from the table: the 9 % shown during the edit was never written.
    EXPECT_EQ(Value(u"SVFH.DB"_s, u"SazbaDPHs"_s, kKey, {u"FV"_s, u"0001"_s}).toDouble(), 5.0);
    // Re-rated to 9 %, the item is in the recapitulation and the save stores.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SVFP.DB"_s), {u"SazbaDPH"_s, u"CelkemDPH"_s},
                                          {9.0, 22.5}, db::SqlBuilder::equals(kKey, {u"FV"_s, u"0001"_s})));
    h.Refresh();
    S().taVydaneFaktP.Refresh();
    h.Edit();
    // The cancel and the refresh brought back the date of 2007, so it is changed again. The
    // recount now finds the item among the rates: 250 at 9 % is 22.50 of VAT, and 272.50 in total.
    F(h, u"DatumDPH"_s)->SetValue(QDate(2008, 1, 2));
    EXPECT_DOUBLE_EQ(F(h, u"DPHs"_s)->AsFloat(), 22.50);
    EXPECT_DOUBLE_EQ(F(h, u"CelkemVlastni"_s)->AsFloat(), 272.50);
    h.Post();
    EXPECT_DOUBLE_EQ(Value(u"CPZ.DB"_s, u"CelkemVlastni"_s, kKey, {u"FV"_s, u"0001"_s}).toDouble(), 272.50);
}

// Two different refusals must leave the header, item and payable rows in place; after both reasons
// are removed, one Delete() takes the header, its items and its rows in CPZ.DB and CPZZ.DB.
TEST_P(InvoiceData, DeleteRefusalsChangeNothingAndDeleteIsOneUnit)
{
    NewInvoice(true, u"FP0001"_s, {2008, 3, 1});
    TFTable& h = Header(true);
    h.Post();
    AddItem(true, u"FP"_s, u"0001"_s, 1, 19, 100);
    struct Case {
        const char* field;
        QVariant value;
        const char* code;
    };
    const Case cases[] = {{"Uctovano", u"R"_s, "PostedByHand"}};
    for (const Case& c : cases) {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {QString::fromLatin1(c.field)},
                                              {c.value}, db::SqlBuilder::equals(kKey, {u"FP"_s, u"0001"_s})));
        // The field was changed by SQL, so the header is read again and located before the delete
        // decides on it.
        h.Refresh();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FP0001"_s));
        try {
            h.Delete();
            ADD_FAILURE() << "deleted";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), QString::fromLatin1(c.code));
        }
        EXPECT_EQ(Count(u"SPFH.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 1);
        EXPECT_EQ(Count(u"SPFP.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 1);
        EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 1);
    }
    // The invoice's VAT date, 1 March 2008, lies outside the VAT period of April set here.
    // Uctovano goes back to "N" just below, so that this second refusal can come from the period
    // alone.
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 4, 1), QDate(2008, 4, 30)});
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"Uctovano"_s}, {u"N"_s},
                                          db::SqlBuilder::equals(kKey, {u"FP"_s, u"0001"_s})));
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FP0001"_s));
    EXPECT_THROW(h.Delete(), dataset::ERefused);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 1);
    // Without the bounds the period no longer stands in the way, and the delete below goes
    // through.
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QVariant(), QVariant()});
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FP0001"_s));
    h.Delete();
    EXPECT_EQ(Count(u"SPFH.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"SPFP.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"CPZZ.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 0);
}

// An invoice lies in the processed period by its taxable-supply date: one
// outside cannot be edited, stored or deleted, nor its items changed; one
// without that date counts as inside.
TEST_P(InvoiceData, InvoiceOutsideTheProcessedPeriodIsRefused)
{
    const QStringList period{u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s};
    for (const bool received : {true, false}) {
        SCOPED_TRACE(received ? "received" : "issued");
        const QString rada = received ? u"FP"_s : u"FV"_s;
        const QString headers = received ? u"SPFH.DB"_s : u"SVFH.DB"_s;
        const QString items = received ? u"SPFP.DB"_s : u"SVFP.DB"_s;
        // The first pass leaves the period set to 2008; without clearing it the second pass could
        // not store its invoice of 2007.
        SetFirma(period, {QVariant(), QVariant()});
        TFTable& h = Header(received);
        TFTable& p = received ? S().taPrijateFaktP : S().taVydaneFaktP;
        NewInvoice(received, rada + u"0001"_s, {2007, 6, 1});
        h.Post();
        AddItem(received, rada, u"0001"_s, 1, 19, 100);
        SetFirma(period, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
        h.Refresh();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, rada + u"0001"_s));
        p.Refresh();
        // Makes sure the item steps below have a row to edit and delete, so that a refusal is not
        // mistaken for an empty table.
        ASSERT_EQ(p.RecordCount(), 1);

        // The header's period check refuses with its code (the window shows
        // the text); the items' own rules show their box.
        struct Step {
            std::function<void()> run;
            QString text;
            bool refusal;
        };
        // The third value tells how the step refuses. Header operations throw ERefused with a code
        // and show no box; item operations show a box themselves and leave by EAbort. The text is
        // compared exactly in both ways, including the full stop at the end of the item delete
        // message.
        const Step steps[] = {
            {[&h] { h.Edit(); }, u"Záznam nelze editovat, protože není ve zpracovávaném období"_s, true},
            {[&h] { h.Delete(); }, u"Záznam nelze smazat, protože není ve zpracovávaném období"_s, true},
            {[&p] { p.Insert(); }, u"Záznam nelze pořídit, protože doklad není ve zpracovávaném období"_s, false},
            {[&p] { p.Edit(); }, u"Záznam nelze změnit, protože doklad není ve zpracovávaném období"_s, false},
            {[&p] { p.Delete(); }, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s, false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.text.toStdString());
            // Emptied for the step, so that the comparison sees just the boxes of this one
            // operation.
            m_boxes.shown.clear();
            if (step.refusal) {
                try {
                    step.run();
                    ADD_FAILURE() << "not refused";
                } catch (const dataset::ERefused& e) {
                    EXPECT_EQ(e.Refusal().Code(), data::kRefusalOutOfPeriod);
                    EXPECT_EQ(e.Refusal().Message(), step.text);
                }
                EXPECT_TRUE(m_boxes.shown.isEmpty());
            } else {
                EXPECT_THROW(step.run(), dataset::EAbort);
                EXPECT_EQ(m_boxes.shown, QStringList{step.text});
            }
            // Both tables must still be browsing: a refused edit or insert may not leave either of
            // them half open for the next step.
            EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
            EXPECT_EQ(p.State(), dataset::TDataSetState::dsBrowse);
        }
        EXPECT_EQ(Count(headers, kKey, {rada, u"0001"_s}), 1);
        EXPECT_EQ(Count(items, kKey, {rada, u"0001"_s}), 1);

        // A new invoice dated outside is not stored; one dated inside is.
        NewInvoice(received, rada + u"0002"_s, {2007, 6, 2});
        m_boxes.shown.clear();
        try {
            h.Post();
            ADD_FAILURE() << "stored outside the period";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalOutOfPeriod);
            EXPECT_EQ(e.Refusal().Message(), u"Záznam nelze uložit, protože není ve zpracovávaném období"_s);
        }
        EXPECT_TRUE(m_boxes.shown.isEmpty());
        EXPECT_EQ(Count(headers, kKey, {rada, u"0002"_s}), 0);
        F(h, u"KdyUskutUP"_s)->SetValue(QDate(2008, 6, 2));
        h.Post();
        EXPECT_EQ(Count(headers, kKey, {rada, u"0002"_s}), 1);
        // The first one without its supply date counts as inside.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(headers), {u"KdyUskutUP"_s}, {QVariant()},
                                              db::SqlBuilder::equals(kKey, {rada, u"0001"_s})));
        h.Refresh();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, rada + u"0001"_s));
        EXPECT_TRUE(h.IsInDTInterval());
        m_boxes.shown.clear();
        h.Edit();
        EXPECT_EQ(h.State(), dataset::TDataSetState::dsEdit);
        h.Cancel();
        EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u" | "_s).toStdString();
    }
}

// Opening the company brings the generator of every table keyed by Klic up
// to the table's stored rows: a company restored from a backup, or filled
// from outside, hands out no key that is already stored.
TEST_P(InvoiceData, OpeningBringsTheKeyGeneratorsUpToTheStoredRows)
{
    // These tables get a document key along with Klic when a row is inserted; the ones in the next
    // list get Klic alone.
    const QStringList documentLines{u"SVFP.DB"_s, u"SPFP.DB"_s, u"SKLOPERP.DB"_s, u"SOBJP.DB"_s};
    const QStringList keyedByKlic{u"SPOHYBY.DB"_s,    u"SREZERV.DB"_s,  u"SVYRCIS.DB"_s, u"SINTRASTAT.DB"_s,
                                  u"SEODDELENI.DB"_s, u"SVYROBCI.DB"_s, u"ORDERS.DB"_s,  u"CUSTOMERS.DB"_s};
    const QStringList tables = documentLines + keyedByKlic;
    // The generators are read and written through the database of taKlice, which need not be the
    // shared one, so the queries use this reference and not m_shared.
    db::Database& keys = *data::dmLsys->taKlice.Database();
    const QString generators = keys.requireTable(u"LKLICE.DB"_s);
    for (const QString& table : tables) {
        if (documentLines.contains(table))
            Insert(table, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"ZZ"_s, u"0001"_s, 40});
        else
            Insert(table, {u"Klic"_s}, {40});
        // The generator as an older backup left it, far behind the rows.
        keys.exec(db::SqlBuilder::remove(generators, db::SqlBuilder::equals({u"Nazev"_s}, {table})));
        keys.exec(db::SqlBuilder::insert(generators, {u"Nazev"_s, u"DalsiHodnota"_s}, {table, 2}));
    }
    QString error;
    // Opening the data again is the step under test: it has to compare each generator with the
    // rows stored at that moment.
    ASSERT_TRUE(S().OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    for (const QString& table : tables) {
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(u"DalsiHodnota"_s).raw(u" from "_s).ident(generators);
        q.where(db::SqlBuilder::equals({u"Nazev"_s}, {table}));
        // DalsiHodnota is the next key to hand out, so with a highest stored key of 40 it must be
        // 41.
        EXPECT_EQ(keys.scalar(q).toInt(), 41) << table.toStdString();
    }
    // The generator also hands the raised value out, so it is not held back by a value read
    // earlier.
    EXPECT_EQ(data::dmLsys->KeyGenNext(u"SVFP.DB"_s), 41);
}

// ---- items --------------------------------------------------------------------------------

// An item's store and delete recompute the header's recapitulation from the
// stored items and store the header, and its receivable or payable with it,
// in the item's own unit of work; a header that cannot be stored takes the
// item back with it and the item stays in insert with the user's values.
TEST_P(InvoiceData, ItemStoreAndDeleteStoreTheHeaderTotalsInTheirUnit)
{
    for (const bool received : {true, false}) {
        SCOPED_TRACE(received ? "received" : "issued");
        const QString rada = received ? u"FP"_s : u"FV"_s;
        const QString headerTable = received ? u"SPFH.DB"_s : u"SVFH.DB"_s;
        const QString itemTable = received ? u"SPFP.DB"_s : u"SVFP.DB"_s;
        const QVariantList key = {rada, u"0001"_s};
        NewInvoice(received, rada + u"0001"_s, {2008, 3, 1});
        TFTable& h = Header(received);
        // Prices without VAT, so the amount typed into an item is its base, and the expected
        // totals follow by adding the VAT.
        F(h, u"CenySDPH"_s)->SetAsBoolean(false);
        h.Post();
        TFTable& p = received ? S().taPrijateFaktP : S().taVydaneFaktP;
        // Enters an item as a window would. Inserting it already puts the header into edit, gives
        // quantity 1 and fills Klic; posting it stores the header too, which is why the header is
        // back in browse after the calls.
        const auto addItem = [&](double price, double rate) {
            p.Insert();
            EXPECT_EQ(h.State(), dataset::TDataSetState::dsEdit);
            EXPECT_DOUBLE_EQ(F(p, u"Mnozstvi"_s)->AsFloat(), 1);
            EXPECT_FALSE(F(p, u"Klic"_s)->IsNull());
            F(p, u"Text"_s)->SetAsString(u"Zboží"_s);
            F(p, u"SazbaDPH"_s)->SetAsFloat(rate);
            F(p, u"JednCena"_s)->SetAsFloat(price);
            p.Post();
        };
        addItem(1000, 19);
        addItem(100, 9);
        EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
        struct Expected {
            const char* field;
            double value;
        };
        // Compares the stored header fields and then the total in both the header and CPZ.DB,
        // since the two have to stay equal after each change of the items.
        const auto expectStored = [&](std::initializer_list<Expected> expected, double total) {
            for (const Expected& e : expected)
                EXPECT_DOUBLE_EQ(Value(headerTable, QString::fromLatin1(e.field), kKey, key).toDouble(), e.value)
                    << e.field;
            EXPECT_DOUBLE_EQ(Value(headerTable, u"CelkemVlastni"_s, kKey, key).toDouble(), total);
            EXPECT_DOUBLE_EQ(Value(u"CPZ.DB"_s, u"CelkemVlastni"_s, kKey, key).toDouble(), total);
        };
        // 1000 at 19 % gives 190 and 100 at 9 % gives 9, together 1299 from two items.
        expectStored({{"ZaklDPHz", 1000}, {"DPHz", 190}, {"ZaklDPHs", 100}, {"DPHs", 9}, {"PocetPolozek", 2}}, 1299);

        // The reduced-rate item deleted: its amounts leave the header in the same unit.
        ASSERT_TRUE(p.Locate(u"SazbaDPH"_s, 9.0));
        p.Delete();
        EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
        // Without the 9 % item its base and VAT are stored as 0, the count falls to 1 and the
        // total to 1000 + 190 = 1190.
        expectStored({{"ZaklDPHz", 1000}, {"DPHz", 190}, {"ZaklDPHs", 0}, {"DPHs", 0}, {"PocetPolozek", 1}}, 1190);

        // The receivable or payable gone, the header cannot be stored: the
        // item is not stored either.
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"CPZ.DB"_s), db::SqlBuilder::equals(kKey, key)));
        p.Insert();
        F(p, u"Text"_s)->SetAsString(u"Služba"_s);
        F(p, u"SazbaDPH"_s)->SetAsFloat(19);
        F(p, u"JednCena"_s)->SetAsFloat(500);
        try {
            p.Post();
            ADD_FAILURE() << "stored";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), u"PZUpdateFailed"_s);
        }
        EXPECT_EQ(p.State(), dataset::TDataSetState::dsInsert);
        EXPECT_DOUBLE_EQ(F(p, u"JednCena"_s)->AsFloat(), 500);
        // Just the first item is stored, and the header row still has the totals of that one item:
        // both writes were taken back together.
        EXPECT_EQ(Count(itemTable, kKey, key), 1);
        EXPECT_DOUBLE_EQ(Value(headerTable, u"ZaklDPHz"_s, kKey, key).toDouble(), 1000);
        EXPECT_EQ(Value(headerTable, u"PocetPolozek"_s, kKey, key).toInt(), 1);
        // Cancelling the item cancels the header's pending totals too.
        p.Cancel();
        EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
        EXPECT_DOUBLE_EQ(F(h, u"ZaklDPHz"_s)->AsFloat(), 1000);
    }
}

// A header stored before the flag of prices with VAT existed (CenySDPH
// Null): its item's store prepares the header for its store, the Null
// becomes false without a second recount inside the item's store, and the
// item, the totals and the flag commit together.
TEST_P(InvoiceData, ItemOfAHeaderWithoutThePriceFlagStoresOnce)
{
    for (const bool received : {true, false}) {
        SCOPED_TRACE(received ? "received" : "issued");
        const QString rada = received ? u"FP"_s : u"FV"_s;
        const QString headerTable = received ? u"SPFH.DB"_s : u"SVFH.DB"_s;
        const QVariantList key = {rada, u"0001"_s};
        // The columns listed leave out CenySDPH, and also the bases, VAT and total. The header is
        // thus a valid old row without the flag, and the totals checked at the end can come only
        // from the recount.
        Insert(headerTable,
               {u"DoklSRada"_s,   u"DoklSCislo"_s,   u"DokladS"_s,    u"Mena"_s,           u"KdyVyhotUD"_s,
                u"KdyUskutUP"_s,  u"DatumDPH"_s,     u"SazbaDPHz"_s,  u"SazbaDPHs"_s,      u"PocetPolozek"_s,
                u"DPHZaokMist"_s, u"ZpracovatDPH"_s, u"ZaokCelkem"_s, u"Druh"_s,           u"TypDokladu"_s,
                u"SmerPlatby"_s,  u"TypPlneni"_s,    u"TypDPH"_s,     u"ZpusobUctovani"_s, u"Agenda"_s},
               {rada,
                u"0001"_s,
                rada + u"0001"_s,
                u"CZK"_s,
                QDate(2008, 3, 1),
                QDate(2008, 3, 1),
                QDate(2008, 3, 1),
                19.0,
                9.0,
                1,
                0,
                true,
                -2,
                received ? u"PFQ"_s : u"VFQ"_s,
                u"F"_s,
                received ? u"V"_s : u"P"_s,
                u"T"_s,
                received ? u"PD"_s : u"UD"_s,
                u"N"_s,
                received ? u"PF"_s : u"VF"_s});
        // The twin the header's store will update; without it the item could not be stored.
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Agenda"_s},
               {rada, u"0001"_s, received ? u"PF"_s : u"VF"_s});
        AddItem(received, rada, u"0001"_s, 1, 19, 1000);
        // The test has a point only while the flag is empty, so this is made sure of before
        // anything else happens.
        ASSERT_TRUE(Value(headerTable, u"CenySDPH"_s, kKey, key).isNull());
        TFTable& h = Header(received);
        h.Refresh();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, rada + u"0001"_s));
        TFTable& p = received ? S().taPrijateFaktP : S().taVydaneFaktP;
        p.Refresh();
        p.Insert();
        F(p, u"Text"_s)->SetAsString(u"Služba"_s);
        F(p, u"TypDPH"_s)->SetAsString(received ? u"PD"_s : u"UD"_s);
        F(p, u"SazbaDPH"_s)->SetAsFloat(9);
        F(p, u"JednCena"_s)->SetAsFloat(100);
        p.Post();
        EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
        EXPECT_EQ(p.State(), dataset::TDataSetState::dsBrowse);
        EXPECT_EQ(Count(received ? u"SPFP.DB"_s : u"SVFP.DB"_s, kKey, key), 2);
        // An empty value also converts to false, so the check for Null on the next line is needed
        // to show that the flag was really written.
        EXPECT_FALSE(Value(headerTable, u"CenySDPH"_s, kKey, key).toBool());
        EXPECT_FALSE(Value(headerTable, u"CenySDPH"_s, kKey, key).isNull());
        EXPECT_EQ(Value(headerTable, u"PocetPolozek"_s, kKey, key).toInt(), 2);
        EXPECT_DOUBLE_EQ(Value(headerTable, u"ZaklDPHs"_s, kKey, key).toDouble(), 100);
        EXPECT_DOUBLE_EQ(Value(headerTable, u"DPHs"_s, kKey, key).toDouble(), 9);
        // The recount takes in the item written by SQL as well as the new one: 1000 + 190 + 100 +
        // 9 = 1299.
        EXPECT_DOUBLE_EQ(Value(headerTable, u"CelkemVlastni"_s, kKey, key).toDouble(), 1299);
        EXPECT_DOUBLE_EQ(Value(u"CPZ.DB"_s, u"CelkemVlastni"_s, kKey, key).toDouble(), 1299);
        // The current item is still the one just stored.
        EXPECT_EQ(F(p, u"Text"_s)->AsString(), u"Služba"_s);
    }
}

// The rights of the invoice agendas are checked where the data change: a
// user without the right of one kind cannot add, change or delete its
// invoices or their items, whatever calls the dataset, and nothing changes;
// the other kind is untouched by it.
TEST_P(InvoiceData, InvoiceRightsAreCheckedWhereTheDataChange)
{
    for (const bool received : {true, false}) {
        // Stored while the rights are still in place, one invoice of each kind; the received one
        // is used at the end to show that its kind is not affected.
        NewInvoice(received, (received ? u"FP"_s : u"FV"_s) + u"0001"_s, {2008, 3, 1});
        Header(received).Post();
    }
    AddItem(false, u"FV"_s, u"0001"_s, 1, 19, 100);
    TFTable& h = Header(false);
    TFTable& p = S().taVydaneFaktP;
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    p.Refresh();
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* message;
    };
    // Each operation names the right it lacks, and these differ: adding needs the one for new
    // records, editing an item the one for changing all, deleting the one without limits. The
    // texts are compared in full, so a check that asks for the wrong right shows up.
    const Case cases[] = {
        {"new invoice",
         [&] {
             NewInvoice(false, u"FV0002"_s, {2008, 3, 2});
         },
         "Nemáte přístupové oprávnění\n'zápis nových' pro Vystavené faktury."},
        // The user made this invoice: the right to change one's own records is missing.
        {"changed invoice", [&] { h.Edit(); },
         "Nemáte přístupové oprávnění\n'zápis a změna vlastních' pro Vystavené faktury."},
        {"deleted invoice", [&] { h.Delete(); }, "Nemáte přístupové oprávnění\n'bez omezení' pro Vystavené faktury."},
        {"new item", [&] { p.Insert(); }, "Nemáte přístupové oprávnění\n'zápis nových' pro Vystavené faktury."},
        {"changed item", [&] { p.Edit(); },
         "Nemáte přístupové oprávnění\n'zápis a změna všech' pro Vystavené faktury."},
        {"deleted item", [&] { p.Delete(); }, "Nemáte přístupové oprávnění\n'bez omezení' pro Vystavené faktury."},
    };
    // The whole stored row is kept, so that a change in a column no one thought of would show too.
    const QStringList header = Row(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0001"_s});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The right is taken away just for the one operation and given back right after it, so the
        // cases do not influence each other.
        data::CurrentUser->SetRight(data::FirmaAll, invoicing::kEntityVydaneFaktury, false, data::RightFull);
        try {
            c.change();
            ADD_FAILURE() << "changed";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
            EXPECT_EQ(e.Refusal().Message().toStdString(), c.message);
        }
        // A refused operation may leave a table in insert or edit. The item is cancelled before
        // its header, as an item under way can hold the header in edit.
        for (TFTable* t : {&p, &h})
            if (t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
        data::CurrentUser->SetRight(data::FirmaAll, invoicing::kEntityVydaneFaktury, true, data::RightFull);
        EXPECT_EQ(Count(u"SVFH.DB"_s, {u"DoklSRada"_s}, {u"FV"_s}), 1);
        EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 1);
        EXPECT_EQ(Row(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0001"_s}), header);
        // An insert that was begun and cancelled can move the header's position; the next case
        // needs FV0001 as the current one.
        ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    }
    // Without any right to the issued invoices, the received ones still change.
    data::CurrentUser->SetRight(data::FirmaAll, invoicing::kEntityVydaneFaktury, false, data::RightFull);
    TFTable& received = Header(true);
    ASSERT_TRUE(received.Locate(u"DokladS"_s, u"FP0001"_s));
    received.Edit();
    F(received, u"VarSym"_s)->SetAsString(u"123"_s);
    received.Post();
    EXPECT_EQ(Value(u"SPFH.DB"_s, u"VarSym"_s, kKey, {u"FP"_s, u"0001"_s}).toString(), u"123"_s);
}

}  // namespace

namespace {

// ---- value lists -------------------------------------------------------------------------

TEST_P(InvoiceData, ValueListsOfCodedFields)
{
    // The same list and index go through all the calls. Each result must have exactly the expected
    // number of lines, so a call has to replace what the one before it left.
    QStringList items;
    int index = 0;
    // A field of no list.
    EXPECT_FALSE(S().FillFieldCodeList(S().taVydaneFaktH.FieldByName(u"Druh"_s), items, index));
    EXPECT_TRUE(items.isEmpty());
    // The index started at 0, so -1 shows that the function sets it even when the field has no
    // list.
    EXPECT_EQ(index, -1);

    struct Case {
        const char* field;
        int size;
        int lines;
        const char* first;
    };
    // Holds the field name, its size, the number of lines and the beginning of the first line. The
    // code stands before the dots; some codes are padded with blanks, which is why the prefixes
    // differ in spacing.
    const Case cases[] = {
        {"ZpusobUctovani", 1, 4, "A ... Automaticky"},
        {"TypDokladu", 2, 5, "F  ...  Faktura "},
        {"TypPolozky", 1, 9, "Z ... Zboží"},
        {"Stav", 2, 3, "N  ... Nevyřízená"},
        {"ZemeOdPrij", 2, 26, "AT ... Rakousko"},
        {"ZemePuvodu", 2, 26, "AT ... Rakousko"},
        {"KrajOdPrij", 2, 15, "10 ... Hl. město Praha"},
        {"Transakce", 2, 9, "1  ... Transakce zahrnuje"},
        {"DodPodminky", 3, 14, "CPT ... Přeprava placena do"},
        {"DruhDopravy", 1, 7, "2 ... Železniční doprava"},
        {"ZvlPohyb", 2, 9, "MZ ... Malé zásilky"},
    };
    for (const Case& c : cases) {
        // A field made on its own, without a dataset, is enough: the list is found by the field's
        // name. It has no value, so there is no current line and the index stays -1.
        dataset::TField field(nullptr, QString::fromLatin1(c.field), dataset::TFieldType::ftString, c.size,
                              dataset::TFieldKind::fkData);
        EXPECT_TRUE(S().FillFieldCodeList(&field, items, index)) << c.field;
        EXPECT_EQ(items.size(), c.lines) << c.field;
        ASSERT_FALSE(items.isEmpty()) << c.field;
        EXPECT_TRUE(items.first().startsWith(QString::fromUtf8(c.first))) << items.first().toStdString();
        EXPECT_EQ(index, -1) << c.field;
    }
    // Bulgaria and Romania, members since 2007, are on the country list.
    dataset::TField zeme(nullptr, u"ZemeOdPrij"_s, dataset::TFieldType::ftString, 2, dataset::TFieldKind::fkData);
    S().FillFieldCodeList(&zeme, items, index);
    EXPECT_TRUE(items.contains(u"BG ... Bulharsko"_s));
    EXPECT_TRUE(items.contains(u"RO ... Rumunsko"_s));

    // The payment method of an issued header: nine lines, the current one found.
    NewInvoice(false, u"FV0001"_s, {2008, 3, 1});
    TFTable& h = Header(false);
    // "B" is the second line, so the index counted from zero is 1; once the field is cleared there
    // is no current line again.
    F(h, u"ZpusobUhrady"_s)->SetAsString(u"B"_s);
    ASSERT_TRUE(S().FillFieldCodeList(F(h, u"ZpusobUhrady"_s), items, index));
    EXPECT_EQ(items.size(), 9);
    EXPECT_EQ(items.at(1), u"B ... Bankovním převodem"_s);
    EXPECT_EQ(index, 1);
    F(h, u"ZpusobUhrady"_s)->Clear();
    EXPECT_TRUE(S().FillFieldCodeList(F(h, u"ZpusobUhrady"_s), items, index));
    EXPECT_EQ(index, -1);
    // The type of supply by the header it belongs to.
    ASSERT_TRUE(S().FillFieldCodeList(F(h, u"TypPlneni"_s), items, index));
    // The same field name gives a different list on each kind of header: the first line speaks of
    // a sale on an issued one and of a purchase on a received one.
    EXPECT_EQ(items.first(), u"T ... Prodej tuzemsko"_s);
    ASSERT_TRUE(S().FillFieldCodeList(S().taPrijateFaktH.FieldByName(u"TypPlneni"_s), items, index));
    EXPECT_EQ(items.first(), u"T ... Nákup tuzemsko"_s);
    h.Cancel();
}

// The rate list offered for an item is made from the abbreviations valid on the header's VAT date.
// The header starts in 2007 and is moved to 2008 during an edit; the reduced line must follow at
// once, before the header is stored.
TEST_P(InvoiceData, VatRateListOfItemsFollowsTheHeadersVatDate)
{
    // The abbreviations of the rates by their dates.
    for (const auto& [from, reduced] : {std::pair{QDate(2004, 5, 1), u"5"_s}, std::pair{QDate(2008, 1, 1), u"9"_s}})
        programDb().exec(db::SqlBuilder::update(programDb().requireTable(u"GDPH.DB"_s),
                                                {u"ZkrDPHz"_s, u"ZkrDPHs"_s, u"ZkrDPH0"_s}, {u"19"_s, reduced, u"0"_s},
                                                db::SqlBuilder::equals({u"DatumOd"_s}, {from})));
    QString z2007, s2007, zero, z2008, s2008;
    ASSERT_TRUE(data::GetVatAbbreviationsAtDate({2007, 12, 28}, z2007, s2007, zero));
    ASSERT_TRUE(data::GetVatAbbreviationsAtDate({2008, 1, 2}, z2008, s2008, zero));
    // If both dates had the same abbreviation, the comparisons below would pass whichever date was
    // used.
    ASSERT_NE(s2007, s2008);
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"DatumDPH"_s},
           {u"FV"_s, u"0001"_s, u"FV0001"_s, u"CZK"_s, QDate(2007, 12, 28)});
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    QStringList items;
    int index = 0;
    ASSERT_TRUE(S().FillFieldCodeList(S().taVydaneFaktP.FieldByName(u"SazbaDPH"_s), items, index));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(1), s2007 + u" ... Snížená sazba"_s);
    h.Edit();
    F(h, u"DatumDPH"_s)->SetValue(QDate(2008, 1, 2));
    ASSERT_TRUE(S().FillFieldCodeList(S().taVydaneFaktP.FieldByName(u"SazbaDPH"_s), items, index));
    EXPECT_EQ(items.at(1), s2008 + u" ... Snížená sazba"_s);
    h.Cancel();
}

// Gives one stock item a commodity code and expects the signs belonging to that code, in order.
// Item L3, whose code this test does not set, must have no list at all.
TEST_P(InvoiceData, StatisticalSignsByTheCommodityCode)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"IntraKod"_s}, {u"27101929"_s},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    TFTable& cenik = S().taCenik;
    if (!cenik.Active())
        cenik.Open();
    cenik.Refresh();
    ASSERT_TRUE(cenik.Locate(u"PolozkaSkladu"_s, u"A1"_s));
    QStringList items;
    int index = 0;
    ASSERT_TRUE(S().FillFieldCodeList(cenik.FieldByName(u"IntraStatZnak"_s), items, index));
    QStringList codes;
    // A line starts with its code followed by blanks and dots, so the first three characters
    // without blanks are the code.
    for (const QString& line : items)
        codes << line.left(3).trimmed();
    EXPECT_EQ(codes, (QStringList{u"10"_s, u"20"_s, u"91"_s, u"99"_s}));
    ASSERT_TRUE(cenik.Locate(u"PolozkaSkladu"_s, u"L3"_s));
    EXPECT_FALSE(S().FillFieldCodeList(cenik.FieldByName(u"IntraStatZnak"_s), items, index));
}

}  // namespace

// ---- currencies ------------------------------------------------------------------------

TEST_P(InvoiceData, ForeignTotalsFollowTheRate)
{
    AddCurrencies();
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, QDate(2008, 3, 3), 26.5});
    NewInvoice(true, u"FP0001"_s, {2008, 3, 3});
    TFTable& h = Header(true);
    F(h, u"Mena"_s)->SetAsString(u"EUR"_s);
    EXPECT_DOUBLE_EQ(F(h, u"Kurz"_s)->AsFloat(), 26.5);
    EXPECT_DOUBLE_EQ(F(h, u"KurzMn"_s)->AsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(F(h, u"KurzDPH"_s)->AsFloat(), 26.5);
    F(h, u"Celkem"_s)->SetAsFloat(100);
    EXPECT_DOUBLE_EQ(F(h, u"CelkemVlastni"_s)->AsFloat(), 2650.00);
    F(h, u"Kurz"_s)->SetAsFloat(27);
    EXPECT_DOUBLE_EQ(F(h, u"CelkemVlastni"_s)->AsFloat(), 2700.00);
    h.Cancel();
}

TEST_P(InvoiceData, CurrencyWithoutRateIsRefusedAndStoresNothing)
{
    AddCurrencies();
    NewInvoice(false, u"FV0001"_s, {2008, 3, 3});
    TFTable& h = Header(false);
    F(h, u"Mena"_s)->SetAsString(u"XXX"_s);
    // Choosing the currency is allowed and leaves a rate of 0; just the save refuses it, so the
    // user can still type a rate into the document.
    EXPECT_DOUBLE_EQ(F(h, u"Kurz"_s)->AsFloat(), 0);
    try {
        h.Post();
        FAIL() << "stored";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), u"NoCurrencyRate"_s);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Pro měnu XXX není zadán kurz k datu 03.03.08. Doplňte kurz v seznamu měn "
                  u"nebo jej zadejte v dokladu."_s);
    }
    // Neither the header nor its receivable may be left behind by the refused save.
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 0);
    h.Cancel();
}

// The rounding typed into a received invoice is added to both totals.
TEST_P(InvoiceData, ReceivedRoundingAddsToTheTotal)
{
    Insert(u"SPFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"PocetPolozek"_s, u"CelkemVlastni"_s,
            u"Celkem"_s, u"Zaokrouhleni"_s},
           {u"FP"_s, u"0001"_s, u"FP0001"_s, u"CZK"_s, 1, 1000.0, 1000.0, 0.0});
    TFTable& h = Header(true);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FP0001"_s));
    h.Edit();
    const struct {
        double rounding, total;
    } steps[] = {{0.4, 1000.4}, {-0.3, 999.7}};
    // The second rounding replaces the first and is not added to it: after 0.4 and then -0.3 the
    // total is 1000 - 0.3 = 999.7, where piling up would give 1000.1.
    for (const auto& s : steps) {
        F(h, u"Zaokrouhleni"_s)->SetAsFloat(s.rounding);
        // Rounded to hundredths before comparing, because adding and removing such amounts leaves
        // small binary remainders.
        EXPECT_DOUBLE_EQ(RoundEx(-2, F(h, u"CelkemVlastni"_s)->AsFloat()), s.total);
        EXPECT_DOUBLE_EQ(RoundEx(-2, F(h, u"Celkem"_s)->AsFloat()), s.total);
    }
    h.Cancel();
}

// The rounding order of the total is read right after the payment method is set, so each step
// prepares the date or the flag first and sets the method last. "H" gives 0 with the issue date in
// September 2008, "P" gives -2, and "H" with the August date and the spreading flag gives -5.
TEST_P(InvoiceData, PaymentMethodSetsTheIssuedRoundingOrder)
{
    NewInvoice(false, u"FV0001"_s, {2008, 9, 15});
    TFTable& h = Header(false);
    F(h, u"ZpusobUhrady"_s)->SetAsString(u"H"_s);
    EXPECT_EQ(F(h, u"ZaokCelkem"_s)->AsInteger(), 0);
    F(h, u"KdyVyhotUD"_s)->SetValue(QDate(2008, 8, 1));
    F(h, u"ZpusobUhrady"_s)->SetAsString(u"P"_s);
    EXPECT_EQ(F(h, u"ZaokCelkem"_s)->AsInteger(), -2);
    F(h, u"RozpocetDPHZaok"_s)->SetAsBoolean(true);
    F(h, u"ZpusobUhrady"_s)->SetAsString(u"H"_s);
    EXPECT_EQ(F(h, u"ZaokCelkem"_s)->AsInteger(), -5);
    h.Cancel();
}

// A cash total typed into an issued invoice without items, whose VAT table
// would leave a rounding of neither 0 nor 50 hundredths, goes whole into the
// VAT of its one rate when the rounding is spread into the VAT; otherwise the
// bases stay and the difference is the invoice's rounding.
TEST_P(InvoiceData, CashTotalOfAnIssuedInvoiceWithoutItemsGoesIntoItsVat)
{
    struct Case {
        bool spread;
        const char* zpusobUhrady;
        bool split;
    };
    // Just the first case meets both conditions, payment "H" and spreading switched on; each of
    // the others lacks one of them and must keep the typed base.
    const Case cases[] = {{true, "H", true}, {false, "H", false}, {true, "B", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zpusobUhrady + std::string(c.spread ? " spread" : ""));
        NewInvoice(false, u"FV0001"_s, {2008, 3, 1});
        TFTable& h = Header(false);
        F(h, u"RozpocetDPHZaok"_s)->SetAsBoolean(c.spread);
        F(h, u"ZpusobUhrady"_s)->SetAsString(QString::fromLatin1(c.zpusobUhrady));
        F(h, u"ZaklDPHz"_s)->SetAsFloat(100.20);
        const double vat = F(h, u"DPHz"_s)->AsFloat();
        // The base of 100.20 has to give more than 19.00 of VAT, so that the VAT table exceeds the
        // total typed next and there is a rounding to deal with.
        ASSERT_GT(vat, 19.0);
        F(h, u"CelkemVlastni"_s)->SetAsFloat(119.00);
        EXPECT_DOUBLE_EQ(F(h, u"Celkem"_s)->AsFloat(), 119.00);
        if (c.split) {
            // The total of 119.00 is split backwards at 19 %: 119 / 1.19 = 100 of base and 19 of
            // VAT, with nothing left as rounding.
            EXPECT_DOUBLE_EQ(F(h, u"ZaklDPHz"_s)->AsFloat(), 100.00);
            EXPECT_DOUBLE_EQ(F(h, u"DPHz"_s)->AsFloat(), 19.00);
            EXPECT_DOUBLE_EQ(F(h, u"Zaokrouhleni"_s)->AsFloat(), 0.0);
        } else {
            EXPECT_DOUBLE_EQ(F(h, u"ZaklDPHz"_s)->AsFloat(), 100.20);
            EXPECT_DOUBLE_EQ(F(h, u"DPHz"_s)->AsFloat(), vat);
            // The base and VAT stay, and the rounding is the total less both, a negative amount
            // here because the VAT table is above 119.00.
            EXPECT_DOUBLE_EQ(F(h, u"Zaokrouhleni"_s)->AsFloat(), RoundEx(-2, 119.00 - 100.20 - vat));
        }
        h.Cancel();
    }
}

TEST_P(InvoiceData, StoredRoundingOfAnIssuedInvoiceIsWhatItsTotalLeavesOverTheVatTable)
{
    // The total typed first, a base changed afterwards: the store keeps the
    // rounding between the total and the VAT table as they stand, so the
    // posting and the receivable add up to the total.
    NewInvoice(false, u"FV0001"_s, {2008, 3, 1});
    TFTable& h = Header(false);
    F(h, u"ZaklDPHz"_s)->SetAsFloat(100);
    // Base 100 and VAT 19 make 119, so this total leaves a rounding of 0.50.
    F(h, u"CelkemVlastni"_s)->SetAsFloat(119.50);
    EXPECT_DOUBLE_EQ(F(h, u"Zaokrouhleni"_s)->AsFloat(), RoundEx(-2, 119.50 - 100 - F(h, u"DPHz"_s)->AsFloat()));
    F(h, u"ZaklDPHz"_s)->SetAsFloat(100.20);
    const double table = 100.20 + F(h, u"DPHz"_s)->AsFloat();
    // After the base changed, the field still has the rounding of the old base. If it already
    // matched, the test could not show that the store computes it anew.
    ASSERT_NE(RoundEx(-2, 119.50 - table), F(h, u"Zaokrouhleni"_s)->AsFloat());
    h.Post();
    EXPECT_DOUBLE_EQ(Value(u"SVFH.DB"_s, u"Zaokrouhleni"_s, kKey, {u"FV"_s, u"0001"_s}).toDouble(),
                     RoundEx(-2, 119.50 - table));
    // An invoice in a foreign currency keeps none.
    AddCurrencies();
    NewInvoice(false, u"FV0002"_s, {2008, 3, 1});
    F(h, u"Mena"_s)->SetAsString(u"EUR"_s);
    // A rounding typed by hand, to show that the store sets it to zero in a foreign currency.
    F(h, u"Zaokrouhleni"_s)->SetAsFloat(0.30);
    h.Post();
    EXPECT_DOUBLE_EQ(Value(u"SVFH.DB"_s, u"Zaokrouhleni"_s, kKey, {u"FV"_s, u"0002"_s}).toDouble(), 0.0);
}

// The VAT date is checked when it is set, not at the save: 2 April lies outside the period of
// March, so the setter throws, the field goes back to 10 March, and the discrepancy list shows one
// line with both bounds of the period.
TEST_P(InvoiceData, VatDateInClosedVatPeriodIsRefusedWithItsBounds)
{
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 3, 1), QDate(2008, 3, 31)});
    NewInvoice(false, u"FV0001"_s, {2008, 3, 10});
    TFTable& h = Header(false);
    F(h, u"ZpracovatDPH"_s)->SetAsBoolean(true);
    EXPECT_THROW(F(h, u"DatumDPH"_s)->SetValue(QDate(2008, 4, 2)), dataset::EAbort);
    EXPECT_EQ(F(h, u"DatumDPH"_s)->AsDate(), QDate(2008, 3, 10));
    ASSERT_EQ(m_discrepancies.lines.size(), 1);
    EXPECT_EQ(m_discrepancies.lines.first(),
              u"Nelze měnit údaje v uzavřeném období DPH. Zadejte povolené datum DPH nebo změňte zpracovávané období "
              u"DPH 01.03.08 - 31.03.08 v nastavení firmy)."_s);
    h.Cancel();
}

TEST_P(InvoiceData, SwitchGuardRestoresAfterAnException)
{
    // A reference to the switch itself, so the checks see its value during and after the guard's
    // life.
    bool& on = S().InvoiceCheckSwitches.PFPChecksOn;
    ASSERT_TRUE(on);
    try {
        // Switches the checks off for its scope and restores them in its destructor, which also
        // runs when an exception leaves the block. Without that, one failed bulk operation would
        // leave the checks off for the rest of the session.
        invoicing::TdmS::TCheckSwitchOff off(on);
        EXPECT_FALSE(on);
        throw std::runtime_error("bulk work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(on);
}

TEST_P(InvoiceData, ConfirmationsOnTheInvoiceTablesOnly)
{
    // The parameters row and the components of assemblies keep their
    // designed settings either way; both views of the serial numbers follow.
    const bool designed = S().taSklPar.ConfirmUsrPost();
    // Read before the first call, since afterwards there would be no way to tell a kept setting
    // from one just written.
    const bool designedComponents = S().taCenikPol.ConfirmUsrPost();
    // Both values are tried, so that a table which happens to have one of them already cannot pass
    // unnoticed.
    for (const bool ask : {true, false}) {
        S().SetTableConfirmations(ask, ask);
        EXPECT_EQ(S().taPrijateFaktH.ConfirmUsrPost(), ask);
        EXPECT_EQ(S().taVydaneFaktP.ConfirmUsrDelete(), ask);
        EXPECT_EQ(S().taCenik.ConfirmUsrPost(), ask);
        EXPECT_EQ(S().taVyrCis.ConfirmUsrDelete(), ask);
        EXPECT_EQ(S().taCenikV.ConfirmUsrPost(), ask);
        EXPECT_EQ(S().taCenikV.ConfirmUsrDelete(), ask);
        EXPECT_EQ(S().taIntra.ConfirmUsrPost(), ask);
        EXPECT_EQ(S().taKodyKN.ConfirmUsrDelete(), ask);
        EXPECT_EQ(S().taSklPar.ConfirmUsrPost(), designed);
        EXPECT_EQ(S().taCenikPol.ConfirmUsrPost(), designedComponents);
    }
}

// The headers of the agendas carry the agendas' names; the other tables the
// general descriptions, as before.
TEST_P(InvoiceData, AgendaHeadersAreNamedAsTheirAgendas)
{
    S().SetDisplayLabels();
    EXPECT_EQ(S().taVydaneFaktH.DisplayLabel(), u"Vydané faktury"_s);
    EXPECT_EQ(S().taPrijateFaktH.DisplayLabel(), u"Přijaté faktury"_s);
    EXPECT_EQ(S().taObjH.DisplayLabel(), u"Objednávky"_s);
    EXPECT_EQ(S().taSklOperH.DisplayLabel(), u"Skladové operace"_s);
    // An item table takes the general description for its table name; just the headers named above
    // differ from it.
    EXPECT_EQ(S().taVydaneFaktP.DisplayLabel(), data::TdmAbs::TableDisplayLabel(S().taVydaneFaktP.TableName()));
}

TEST_P(InvoiceData, ForeignPriceThatCannotBeConvertedIsKeptAndRefused)
{
    AddCurrencies();
    // The stored amounts agree: 4 EUR at 27 is 108 CZK. The price of 108 is what has to survive
    // the failed conversion.
    Insert(u"SVFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"Kurz"_s, u"KurzMn"_s, u"PocetPolozek"_s},
           {u"FV"_s, u"0001"_s, u"FV0001"_s, u"EUR"_s, 27.0, 1.0, 1});
    Insert(u"SVFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s, u"JednCenaC"_s},
           {u"FV"_s, u"0001"_s, 1, 1.0, 108.0, 4.0});
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    TFTable& p = S().taVydaneFaktP;
    p.Refresh();
    p.Edit();
    // 1e308 is still a valid double, but multiplied by the rate of 27 it exceeds the largest one,
    // so the conversion has no usable result.
    F(p, u"JednCenaC"_s)->SetAsFloat(1e308);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.first(),
              u"Nelze provést přepočet měny EUR, došlo k chybě při přepočtu, zkontrolujte seznam měn."_s);
    EXPECT_DOUBLE_EQ(F(p, u"JednCena"_s)->AsFloat(), 108.0);
    // Setting the price only showed a box and kept the old CZK price. Completing the item has to
    // throw, or a foreign price would be stored beside a CZK price that does not belong to it.
    try {
        S().CompleteVydaneFaktPItem();
        FAIL() << "completed";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), u"ConversionFailed"_s);
    }
    EXPECT_DOUBLE_EQ(F(p, u"JednCena"_s)->AsFloat(), 108.0);
    p.Cancel();
}

TEST_P(InvoiceData, NewRateRepricesItemsFromTheirForeignPricesOnce)
{
    AddCurrencies();
    Insert(u"SVFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"Kurz"_s, u"KurzMn"_s, u"PocetPolozek"_s,
            u"Celkem"_s},
           {u"FV"_s, u"0001"_s, u"FV0001"_s, u"EUR"_s, 27.0, 1.0, 1, 8.0});
    Insert(u"SVFP.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s, u"JednCenaC"_s, u"SazbaDPH"_s},
           {u"FV"_s, u"0001"_s, 1, 2.0, 108.0, 4.0, 0.0});
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    S().taVydaneFaktP.Refresh();
    h.Edit();
    // A new rate recomputes the header and writes its items: the total of 8 EUR at 25 is 200, and
    // so is the item's base, 2 × 100.
    F(h, u"Kurz"_s)->SetAsFloat(25);
    EXPECT_DOUBLE_EQ(F(h, u"CelkemVlastni"_s)->AsFloat(), 200.0);
    // 4 EUR at 25, not 108 CZK converted again.
    EXPECT_DOUBLE_EQ(Value(u"SVFP.DB"_s, u"JednCena"_s, kKey, {u"FV"_s, u"0001"_s}).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(Value(u"SVFP.DB"_s, u"ZakladDPH"_s, kKey, {u"FV"_s, u"0001"_s}).toDouble(), 200.0);
    // The cancelled edit leaves the item as the edit found it.
    h.Cancel();
    EXPECT_DOUBLE_EQ(Value(u"SVFP.DB"_s, u"JednCena"_s, kKey, {u"FV"_s, u"0001"_s}).toDouble(), 108.0);
    EXPECT_TRUE(Value(u"SVFP.DB"_s, u"ZakladDPH"_s, kKey, {u"FV"_s, u"0001"_s}).isNull());
    // Another agenda changes nothing.
    S().ReconvertInvoiceItems(u"SO"_s);
    // The agenda passed just before is not the one of issued invoices, so the price stays as it
    // was.
    EXPECT_DOUBLE_EQ(Value(u"SVFP.DB"_s, u"JednCena"_s, kKey, {u"FV"_s, u"0001"_s}).toDouble(), 108.0);
}

// Checks fields computed from the stored row. The partner is shown by the firm's name or, without
// one, the person's name, followed by "/ " and the town if there is one. The supply text depends
// on the marks of the VAT type and on the kind of invoice.
TEST_P(InvoiceData, CalculatedHeaderFields)
{
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"EU"_s, u"Zahranicni"_s}, {u"EUZ"_s, true, true});
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"EU"_s, u"Zahranicni"_s}, {u"ZAH"_s, false, true});
    struct Case {
        bool received;
        const char* typDPH;
        const char* nazev;
        const char* jmeno;
        const char* misto;
        const char* mena;
        double celkem;
        const char* plneni;
        const char* firma;
        double zaokrouhleni;
    };
    // The last two rows show when a rounding appears: the total of 100.4 less the base of 100
    // gives 0.4 in CZK, while the same amounts in EUR give 0.
    const Case cases[] = {
        {true, "EUZ", "Alfa", "Jan", "Brno", "CZK", 100.4, "Pořízení z EU", "Alfa/ Brno", 0},
        {true, "ZAH", "", "Jan Novák", "Brno", "CZK", 100.4, "Dovoz mimo EU", "Jan Novák/ Brno", 0},
        {false, "", "", "Jan Novák", "", "CZK", 100.4, "Prodej tuzemsko", "Jan Novák", 0.4},
        {false, "EUZ", "Beta", "", "", "EUR", 100.4, "Dodání do EU", "Beta", 0},
    };
    int n = 1;
    for (const Case& c : cases) {
        const QString cislo = u"000%1"_s.arg(n++);
        Insert(
            c.received ? u"SPFH.DB"_s : u"SVFH.DB"_s,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDPH"_s, u"FirmaNazev"_s, u"FirmaJmeno"_s,
             u"FirmaMisto"_s, u"Mena"_s, u"Celkem"_s, u"ZaklDPHz"_s, u"PocetPolozek"_s},
            {c.received ? u"FP"_s : u"FV"_s, cislo, cislo, QString::fromUtf8(c.typDPH), QString::fromUtf8(c.nazev),
             QString::fromUtf8(c.jmeno), QString::fromUtf8(c.misto), QString::fromLatin1(c.mena), c.celkem, 100.0, 0});
        TFTable& h = Header(c.received);
        h.Refresh();
        // Number and designation are equal here, and the counter runs over both kinds, so a number
        // is found in just one of the two header tables.
        ASSERT_TRUE(h.Locate(u"DoklSCislo"_s, cislo));
        EXPECT_EQ(F(h, u"CaNazevPlneni"_s)->AsString(), QString::fromUtf8(c.plneni)) << cislo.toStdString();
        EXPECT_EQ(F(h, u"CaFirmaNazev"_s)->AsString(), QString::fromUtf8(c.firma)) << cislo.toStdString();
        EXPECT_EQ(F(h, u"CaPocetPolozek"_s)->AsString(), u"(0)"_s);
        EXPECT_DOUBLE_EQ(F(h, u"CaCelkemTabDPH"_s)->AsFloat(), 100.0);
        if (!c.received) {
            EXPECT_DOUBLE_EQ(RoundEx(-2, F(h, u"CaZaokrouhleni"_s)->AsFloat()), c.zaokrouhleni) << cislo.toStdString();
        }
    }
}

// The kind of supply a header shows follows the VAT types register: a type
// added, changed or deleted through the register is shown as it now stands.
// The marks are read once per type: a row changed behind the register's
// back (as another station would) is shown once the register is read again.
TEST_P(InvoiceData, CalculatedSupplyKindFollowsTheVatTypesRegister)
{
    data::CurrentUser->SetRight(data::FirmaAll, 7120, true, data::RightFull);
    TFTable& types = m_ledger->taSDph;
    if (!types.Active())
        types.Open();
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDPH"_s, u"Mena"_s, u"PocetPolozek"_s},
           {u"FV"_s, u"0001"_s, u"FV0001"_s, u"X1"_s, u"CZK"_s, 0});
    TFTable& h = Header(false);
    // Reads the header again on each call, so the text is computed anew. It uses EXPECT_TRUE
    // because a fatal assertion cannot stand in a function that returns a value.
    const auto shown = [&h] {
        h.Refresh();
        EXPECT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
        return F(h, u"CaNazevPlneni"_s)->AsString().toStdString();
    };
    // The header names type "X1" before the register has it; an unknown type counts as a domestic
    // sale, and so it does again after the type is deleted.
    EXPECT_EQ(shown(), "Prodej tuzemsko");
    types.Append();
    F(types, u"TypDPH"_s)->SetAsString(u"X1"_s);
    F(types, u"Plneni"_s)->SetAsString(u"U"_s);
    F(types, u"EU"_s)->SetAsBoolean(true);
    types.Post();
    EXPECT_EQ(shown(), "Dodání do EU");
    ASSERT_TRUE(types.Locate(u"TypDPH"_s, u"X1"_s));
    types.Edit();
    F(types, u"EU"_s)->SetAsBoolean(false);
    F(types, u"Zahranicni"_s)->SetAsBoolean(true);
    types.Post();
    EXPECT_EQ(shown(), "Vývoz mimo EU");
    // Changed behind the register's back: read again with the register.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LSDPH.DB"_s), {u"EU"_s, u"Zahranicni"_s},
                                          {true, false}, db::SqlBuilder::equals({u"TypDPH"_s}, {u"X1"_s})));
    // Refreshing the header does not read the type's marks again, so the old text is still right
    // here; it changes with the refresh of the register below.
    EXPECT_EQ(shown(), "Vývoz mimo EU");
    types.Refresh();
    EXPECT_EQ(shown(), "Dodání do EU");
    ASSERT_TRUE(types.Locate(u"TypDPH"_s, u"X1"_s));
    types.Delete();
    EXPECT_EQ(shown(), "Prodej tuzemsko");
    // Another company's register: closed and opened again.
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"EU"_s, u"Zahranicni"_s}, {u"X1"_s, false, true});
    // Closing and opening has to drop the remembered marks as a refresh does; the type was deleted
    // before, and its new row came by SQL.
    types.Close();
    types.Open();
    EXPECT_EQ(shown(), "Vývoz mimo EU");
}

// The header texts of the VAT type and the posting mode: a received invoice
// names the type's supply as the register does, an issued one by its kind,
// both in one space each side; the posting mode by its text.
TEST_P(InvoiceData, CalculatedVatTypeAndPostingModeTexts)
{
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"EU"_s}, {u"EP"_s, u"P"_s, true});
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"VR"_s, u"V"_s});
    struct Case {
        bool received;
        const char *cislo, *typDPH, *zpusob;
        QString typText, zpusobText;
    };
    // "VR" is on both sides on purpose: a received invoice shows just the two spaces for it, an
    // issued one a text. Posting mode "X" is not a known one and gives an empty text, while "?"
    // has a text of its own.
    const Case cases[] = {
        {true, "0001", "EP", "A", u" Pořízení z EU "_s, u"Automaticky"_s},
        {true, "0002", "PD", "S", u" Nákup tuzemsko "_s, u"V položkách souhrnného dokladu"_s},
        {true, "0003", "VR", "P", u"  "_s, u"Později"_s},
        {false, "0001", "UD", "N", u" uskutečněné plnění "_s, u"Neúčtovat"_s},
        {false, "0002", "VR", "?", u" vrácená daň "_s, u"Nevím"_s},
        {false, "0003", "", "X", u"  "_s, QString()},
    };
    for (const Case& c : cases) {
        const QString rada = c.received ? u"FP"_s : u"FV"_s;
        const QString cislo = QString::fromLatin1(c.cislo);
        Insert(c.received ? u"SPFH.DB"_s : u"SVFH.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDPH"_s, u"ZpusobUctovani"_s, u"Mena"_s,
                u"PocetPolozek"_s},
               {rada, cislo, rada + cislo, QString::fromLatin1(c.typDPH), QString::fromLatin1(c.zpusob), u"CZK"_s, 0});
    }
    for (const Case& c : cases) {
        const QString doklad = (c.received ? u"FP"_s : u"FV"_s) + QString::fromLatin1(c.cislo);
        SCOPED_TRACE(doklad.toStdString());
        TFTable& h = Header(c.received);
        h.Refresh();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, doklad));
        EXPECT_EQ(F(h, u"CaNazevTypuDPH"_s)->AsString(), c.typText);
        EXPECT_EQ(F(h, c.received ? u"CaZpusUct"_s : u"CaZpusUctNazev"_s)->AsString(), c.zpusobText);
        // The posting text has a different field name on each kind of header, and the other kind's
        // name must not exist there.
        EXPECT_EQ(h.FindField(c.received ? u"CaZpusUctNazev"_s : u"CaZpusUct"_s), nullptr);
        EXPECT_EQ(F(h, u"CaKurzTxt"_s)->AsString(), u"Kurz"_s);
        // The headers were written by SQL and have no row in CPZ.DB, so the payment state is empty
        // and the settled amount 0.
        EXPECT_TRUE(F(h, u"CaStavUhrad"_s)->AsString().isEmpty());
        EXPECT_DOUBLE_EQ(F(h, u"CaVyrovnanoVlastni"_s)->AsFloat(), 0.0);
    }
}

// A new header's posting mode: the company's default in double-entry books,
// "N" in single-entry ones, and "N" for a received invoice of a company
// keeping its VAT by the Slovak rules (an issued one keeps the default).
TEST_P(InvoiceData, NewHeaderPostingModeFollowsTheBooksAndTheSlovakRules)
{
    const struct {
        const char* kind;
        bool slovak, received;
        const char* expected;
    } cases[] = {
        {"P", false, true, "A"}, {"P", false, false, "A"}, {"P", true, true, "N"},  {"P", true, false, "A"},
        {"J", false, true, "N"}, {"J", false, false, "N"}, {"J", true, false, "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << (c.slovak ? " slovak" : "") << (c.received ? " PF" : " VF"));
        m_ledger->SetFirmaKind(QString::fromLatin1(c.kind));
        // The company's default is set to "A" because the fixture's "N" equals the fallback, and
        // the two could not be told apart.
        SetFirma({u"ImplZpusobUctovani"_s, u"DPHSlovensko"_s}, {u"A"_s, c.slovak});
        TFTable& h = Header(c.received);
        h.Insert();
        // Filled by the insert itself, before a field is touched, so the header can be cancelled
        // right after.
        EXPECT_EQ(F(h, u"ZpusobUctovani"_s)->AsString(), QString::fromLatin1(c.expected));
        h.Cancel();
    }
}

// --- commands of the issued-invoices window -----------------------------------------------

TEST_P(InvoiceData, ReorderedItemsTakeNewKeysAndTheirSerialNumbers)
{
    NewInvoice(false, u"FV0007"_s, {2008, 3, 1});
    Header(false).Post();
    AddItem(false, u"FV"_s, u"0007"_s, 1, 19, 100, u"C"_s);
    AddItem(false, u"FV"_s, u"0007"_s, 2, 19, 100, u"A"_s);
    AddItem(false, u"FV"_s, u"0007"_s, 3, 19, 100, u"B"_s);
    const QStringList serial{u"Klic"_s, u"VyrCislo"_s, u"DoklRadaV"_s, u"DoklCisloV"_s, u"KlicPolV"_s};
    // Issued on B, and on item 3 of another invoice (which keeps it).
    Insert(u"SVYRCIS.DB"_s, serial, {1, u"SN-B"_s, u"FV"_s, u"0007"_s, 3});
    Insert(u"SVYRCIS.DB"_s, serial, {2, u"SN-X"_s, u"FV"_s, u"0008"_s, 3});
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0007"_s));
    ASSERT_TRUE(S().ReorderVydaneFaktItems({2, 3, 1, 99}));
    const auto key = [&](const QString& text) {
        return Value(u"SVFP.DB"_s, u"Klic"_s, kKey + QStringList{u"Text"_s}, {u"FV"_s, u"0007"_s, text}).toInt();
    };
    const int a = key(u"A"_s), b = key(u"B"_s), c = key(u"C"_s);
    EXPECT_GT(a, 3);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // KlicPol has to repeat the item's own key, so it must change together with Klic.
    for (const QString& text : {u"A"_s, u"B"_s, u"C"_s})
        EXPECT_EQ(Value(u"SVFP.DB"_s, u"KlicPol"_s, kKey + QStringList{u"Text"_s}, {u"FV"_s, u"0007"_s, text}).toInt(),
                  key(text));
    // The serial number issued on B pointed at key 3 and now points at B's new key. The one of
    // invoice 0008 also had 3 and keeps it, so serial numbers are matched by document and key
    // together.
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"KlicPolV"_s, {u"VyrCislo"_s}, {u"SN-B"_s}).toInt(), b);
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"KlicPolV"_s, {u"VyrCislo"_s}, {u"SN-X"_s}).toInt(), 3);
}

// Reordering is one unit of work. A would move to key 4 with its serial number, then B to 5, which
// C still has; the duplicate fails, and the items and the serial number must all have their old
// keys again.
TEST_P(InvoiceData, ReorderThatFailsMidwayKeepsTheOldOrder)
{
    NewInvoice(false, u"FV0007"_s, {2008, 3, 1});
    Header(false).Post();
    AddItem(false, u"FV"_s, u"0007"_s, 1, 19, 100, u"A"_s);
    AddItem(false, u"FV"_s, u"0007"_s, 2, 19, 100, u"B"_s);
    AddItem(false, u"FV"_s, u"0007"_s, 5, 19, 100, u"C"_s);
    Insert(u"SVYRCIS.DB"_s, {u"Klic"_s, u"VyrCislo"_s, u"DoklRadaV"_s, u"DoklCisloV"_s, u"KlicPolV"_s},
           {1, u"SN-A"_s, u"FV"_s, u"0007"_s, 1});
    // The generator's next keys are 4 and 5: the second item's new key is
    // taken, after the first item was moved and its serial number with it.
    data::dmLsys->KeyGenNext(u"SVFP.DB"_s);
    db::Database& keys = *data::dmLsys->taKlice.Database();
    keys.exec(db::SqlBuilder::update(keys.requireTable(data::dmLsys->taKlice.TableName()), {u"DalsiHodnota"_s}, {4},
                                     db::SqlBuilder::equals({u"Nazev"_s}, {u"SVFP.DB"_s})));
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0007"_s));
    EXPECT_ANY_THROW(S().ReorderVydaneFaktItems({1, 2, 5}));
    for (const auto& [text, klic] : {std::pair{u"A"_s, 1}, std::pair{u"B"_s, 2}, std::pair{u"C"_s, 5}})
        EXPECT_EQ(Value(u"SVFP.DB"_s, u"Klic"_s, kKey + QStringList{u"Text"_s}, {u"FV"_s, u"0007"_s, text}).toInt(),
                  klic)
            << text.toStdString();
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"KlicPolV"_s, {u"VyrCislo"_s}, {u"SN-A"_s}).toInt(), 1);
}

TEST_P(InvoiceData, BuyerOverdueDebtSumsItsOverdueReceivables)
{
    const QStringList cols{u"DoklSRada"_s, u"DoklSCislo"_s, u"Firma"_s,    u"SmerPlatby"_s,
                           u"DatumSpl"_s,  u"Celkem"_s,     u"Uhrazeno"_s, u"Zalohy"_s};
    const QDate today(2008, 6, 30);
    // Counts with what is still open: 1000 less 300 paid and 100 of advances is 600. Together with
    // the 50.5 of the next invoice this makes the expected 650.5.
    Insert(u"CPZ.DB"_s, cols, {u"FV"_s, u"0001"_s, u"ABC"_s, u"P"_s, QDate(2008, 6, 1), 1000.0, 300.0, 100.0});
    Insert(u"CPZ.DB"_s, cols, {u"FV"_s, u"0002"_s, u"ABC"_s, u"P"_s, QDate(2008, 5, 1), 50.5, 0.0, 0.0});
    // Not yet due, a payable, due today: none counts.
    Insert(u"CPZ.DB"_s, cols, {u"FV"_s, u"0003"_s, u"ABC"_s, u"P"_s, QDate(2008, 7, 1), 900.0, 0.0, 0.0});
    Insert(u"CPZ.DB"_s, cols, {u"FP"_s, u"0001"_s, u"ABC"_s, u"V"_s, QDate(2008, 6, 1), 800.0, 0.0, 0.0});
    // Due on the very day asked about, so not overdue yet: the due date has to lie before that
    // day.
    Insert(u"CPZ.DB"_s, cols, {u"FV"_s, u"0004"_s, u"ABC"_s, u"P"_s, today, 700.0, 0.0, 0.0});
    // A code with an apostrophe is a value like any other.
    Insert(u"CPZ.DB"_s, cols, {u"FV"_s, u"0005"_s, u"A'B"_s, u"P"_s, QDate(2008, 6, 1), 10.0, 0.0, 0.0});
    EXPECT_DOUBLE_EQ(S().BuyerOverdueDebt(u"ABC"_s, today), 650.5);
    EXPECT_DOUBLE_EQ(S().BuyerOverdueDebt(u"A'B"_s, today), 10.0);
    // The whole text is one buyer code that no row has, so the sum is 0 and not the debts of all
    // buyers.
    EXPECT_DOUBLE_EQ(S().BuyerOverdueDebt(u"A' or '1'='1"_s, today), 0.0);
    // Without a buyer code the result is 0.
    EXPECT_DOUBLE_EQ(S().BuyerOverdueDebt(QString(), today), 0.0);
}

TEST_P(InvoiceData, DuplicateVariableSymbolsListOtherIssuedInvoices)
{
    const QStringList cols{u"DoklSRada"_s, u"DoklSCislo"_s,    u"DokladS"_s,
                           u"VarSym"_s,    u"CelkemVlastni"_s, u"FirmaNazev"_s};
    Insert(u"SVFH.DB"_s, cols, {u"FV"_s, u"0001"_s, u"FV0001"_s, u"4'2"_s, 100.0, u"Alfa"_s});
    Insert(u"SVFH.DB"_s, cols, {u"FV"_s, u"0002"_s, u"FV0002"_s, u"4'2"_s, 1234.5, u"Beta"_s});
    Insert(u"SVFH.DB"_s, cols, {u"FV"_s, u"0003"_s, u"FV0003"_s, u"4'2"_s, 7.0, u"Gama"_s});
    Insert(u"SVFH.DB"_s, cols, {u"FV"_s, u"0004"_s, u"FV0004"_s, u"42"_s, 7.0, u"Delta"_s});
    // A received invoice with the symbol is no duplicate of an issued one.
    Insert(u"SPFH.DB"_s, cols, {u"FP"_s, u"0001"_s, u"FP0001"_s, u"4'2"_s, 7.0, u"Epsilon"_s});
    // Asks for the symbol "4'2" while excluding FV0002, the invoice being checked. FV0004 has
    // "42", which is a different symbol.
    db::Statement st = m_shared->prepare(S().DuplicateVarSymQuery(false, u"4'2"_s, u"FV0002"_s));
    QStringList found;
    while (st.next())
        found << st.value(0).toString() + u' ' + st.value(3).toString();
    EXPECT_EQ(found, (QStringList{u"FV0001 Alfa"_s, u"FV0003 Gama"_s}));
}

TEST_P(InvoiceData, IssuedVatCorrectionKeepsTheDifference)
{
    NewInvoice(false, u"FV0001"_s, {2008, 3, 1});
    F(Header(false), u"CenySDPH"_s)->SetAsBoolean(false);
    Header(false).Post();
    // 1,105.47 at 19 % gives 210.04 of VAT.
    AddItem(false, u"FV"_s, u"0001"_s, 1, 19, 1105.47);
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    h.Edit();
    F(h, u"PocetPolozek"_s)->SetAsInteger(1);
    S().RecalcVydaneFaktTotals(true);
    ASSERT_DOUBLE_EQ(F(h, u"DPHz"_s)->AsFloat(), 210.04);
    const double dphs = F(h, u"DPHs"_s)->AsFloat();
    // The amounts equal those the header already has, so there is nothing to correct and the call
    // returns false.
    EXPECT_FALSE(S().CorrectInvoiceVat(false, 210.04, dphs));
    ASSERT_TRUE(S().CorrectInvoiceVat(false, 210.00, dphs));
    EXPECT_DOUBLE_EQ(Value(u"SVFH.DB"_s, u"UpravDPHz"_s, {u"DokladS"_s}, {u"FV0001"_s}).toDouble(), -0.04);
    EXPECT_DOUBLE_EQ(Value(u"SVFH.DB"_s, u"DPHz"_s, {u"DokladS"_s}, {u"FV0001"_s}).toDouble(), 210.00);
    ASSERT_TRUE(S().CorrectInvoiceVat(false, 210.04, dphs));
    EXPECT_DOUBLE_EQ(Value(u"SVFH.DB"_s, u"UpravDPHz"_s, {u"DokladS"_s}, {u"FV0001"_s}).toDouble(), 0.0);
    // The header checks must be on again once the corrections are done.
    EXPECT_TRUE(S().InvoiceCheckSwitches.VFHChecksOn);
}

// Turns an invoice into a template text and makes a new invoice from it. Texts, items and header
// fields are carried over, while number, variable symbol, issue date and item keys are those of
// the new invoice and the link to the order is dropped.
TEST_P(InvoiceData, IssuedInvoiceTemplateCarriesItsTextsAndNumbersTheNewOne)
{
    NewInvoice(false, u"FV0001"_s, {2008, 3, 1});
    F(Header(false), u"Text"_s)->SetAsString(u"Servis"_s);
    Header(false).Post();
    AddItem(false, u"FV"_s, u"0001"_s, 1, 19, 100, u"Práce"_s);
    AddItem(false, u"FV"_s, u"0001"_s, 2, 19, 200, u"Materiál"_s);
    TFTable& h = Header(false);
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    h.Edit();
    F(h, u"PocetPolozek"_s)->SetAsInteger(2);
    // Left empty in the source, so the symbol found in the new invoice cannot be a copied one.
    F(h, u"VarSym"_s)->Clear();
    h.Post();
    // The source fulfils an order; the new invoice does not take its link.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SVFH.DB"_s), {u"Objednavka"_s}, {u"OV0005"_s},
                                          db::SqlBuilder::equals(kKey, {u"FV"_s, u"0001"_s})));
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    const QString text = S().VydaneFaktTemplateText(false, u"Fakturujeme"_s, u"Děkujeme\nza zakázku"_s);
    EXPECT_TRUE(text.contains(u"\rObjednavka=OV0005\r"_s)) << text.toStdString();
    // The template is a row of name=value entries ended by a carriage return, starting with the
    // number of items. Fields of an item have its number in front, as in "@2Text", and a text of
    // several lines is stored as a line count followed by one entry per line.
    ASSERT_TRUE(text.startsWith(u"Recs=2\r"_s)) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains(u"\rPocetPolozek=2\r"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\rmeTextPodLines=2\rmeTextPod0=Děkujeme\rmeTextPod1=za zakázku\r"_s));
    EXPECT_TRUE(text.contains(u"\r@2Text=Materiál"_s));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0012"_s},
                                          db::SqlBuilder::equals({u"Rada"_s}, {u"FV"_s})));
    // The next number was changed by SQL, so the series are read again before the template asks
    // for it.
    m_ledger->taDoklRady.Refresh();
    S().ApplyVydaneFaktTemplate(text, u"FV"_s);
    EXPECT_EQ(F(h, u"DokladS"_s)->AsString(), u"FV0012"_s);
    // The symbol comes from the new number 0012 without its leading zeros.
    EXPECT_EQ(Value(u"SVFH.DB"_s, u"VarSym"_s, kKey, {u"FV"_s, u"0012"_s}).toString(), u"12"_s);
    EXPECT_EQ(Value(u"SVFH.DB"_s, u"Text"_s, kKey, {u"FV"_s, u"0012"_s}).toString(), u"Servis"_s);
    // The template text contains the order, as checked above; it is left out when the template is
    // applied, so the order is not fulfilled twice.
    EXPECT_EQ(Value(u"SVFH.DB"_s, u"Objednavka"_s, kKey, {u"FV"_s, u"0012"_s}).toString(), QString());
    // The new invoice is dated today, not 1 March 2008 like its source.
    EXPECT_EQ(QDate::fromString(Value(u"SVFH.DB"_s, u"KdyVyhotUD"_s, kKey, {u"FV"_s, u"0012"_s}).toString().left(10),
                                Qt::ISODate),
              QDate::currentDate());
    EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0012"_s}), 2);
    for (const QString& item : {u"Práce"_s, u"Materiál"_s}) {
        const QStringList keyText = kKey + QStringList{u"Text"_s};
        const QVariantList values{u"FV"_s, u"0012"_s, item};
        // The copies must refer to their own new keys and not to those of the source items.
        EXPECT_EQ(Value(u"SVFP.DB"_s, u"KlicPol"_s, keyText, values).toInt(),
                  Value(u"SVFP.DB"_s, u"Klic"_s, keyText, values).toInt());
    }
    // Both texts stored under the new invoice's keys.
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0012"_s));
    QString above, below;
    // The header has just the key of each text; the text itself is read through that key, line
    // break included.
    ASSERT_TRUE(data::dmLsys->ReadMemoText(F(h, u"TextNahoruKlic"_s), above));
    ASSERT_TRUE(data::dmLsys->ReadMemoText(F(h, u"TextDoluKlic"_s), below));
    EXPECT_EQ(above, u"Fakturujeme"_s);
    EXPECT_EQ(below, u"Děkujeme\nza zakázku"_s);
}

// The marking of the stock documents' posted state tells its progress every
// step: each header up to 100, a tenth of them up to 1,000, a hundredth beyond.
TEST(SklOperMarking, ProgressStepGrowsWithTheNumberOfHeaders)
{
    const std::pair<int, int> cases[] = {{0, 1},    {1, 1},      {100, 1},   {101, 10},
                                         {150, 15}, {1000, 100}, {1001, 10}, {2500, 25}};
    for (const auto& [count, step] : cases)
        EXPECT_EQ(invoicing::TdmS::MarkSklOperProgressStep(count), step) << count;
}
