/*
 * Checks how stock documents and issued invoices become Intrastat records, how a period's records
 * are checked for errors and warnings, and how they are summed into the sheets of the monthly
 * statement. The plain tests call the calculation helpers without a database; the parameterised
 * ones work on the tables of the inherited warehouse fixture. AddLine supplies document lines for
 * CreateIntrastatRecords, whose result Records reads back from SIntrastat.DB, while the check and
 * sheet tests put their rows into that table with AddRecord. The check walk leaves its messages in
 * a work database, from which the error report is built. The message box handler and the test hook
 * outlive a single test, so the fixture puts them back.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "invoicing/data/QSIntrastat.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelorn;
using namespace pelorn::invoicing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The worked examples of a line's supplementary units and net mass.
TEST(IntrastatLine, AmountsOfTheWorkedExamples)
{
    // The first row reads 3 × 2 × 0.5 = 3 supplementary units, and 3 units at 1.2 kg give 3.6 kg.
    // With coefficient 0 there are no supplementary units, so the mass is taken from 3 × 2 = 6
    // base units, 7.2 kg.
    const struct {
        double mnozstvi, zakl, koef, vlHm, mj, hmotnost;
    } cases[] = {
        {3, 2, 0.5, 1.2, 3, 3.6},  // coefficient 0.5
        {3, 2, 0, 1.2, 0, 7.2},    // coefficient 0: the mass counts base units
        {1, 1, 1, 0, 1, 0},        // no mass per unit
        {-2, 1, 1, 2, -2, -4},     // a return keeps its sign
    };
    for (const auto& c : cases) {
        const TIntrastatLineAmounts a = IntrastatLineAmounts(c.mnozstvi, c.zakl, c.koef, c.vlHm);
        // The comparison has to tolerate the last bits: 3 × 1.2 in doubles is 3.5999999999999996,
        // not the double nearest to 3.6.
        EXPECT_DOUBLE_EQ(a.MnozstviMJ, c.mj) << c.mnozstvi << ' ' << c.koef;
        EXPECT_DOUBLE_EQ(a.VlHmotnost, c.hmotnost) << c.mnozstvi << ' ' << c.koef;
    }
}

TEST(IntrastatLine, DirectionOfAStockDocumentType)
{
    // There are three outcomes, not two. An optional holding false means dispatch, while an empty
    // one means the type has no direction at all, so callers have to test has_value before they
    // read the flag.
    EXPECT_EQ(SklOperIntrastatArrival(u"N"_s), std::optional<bool>(true));
    EXPECT_EQ(SklOperIntrastatArrival(u"R"_s), std::optional<bool>(false));
    for (const QString& other : {u"I"_s, u"S"_s, u""_s})
        EXPECT_FALSE(SklOperIntrastatArrival(other).has_value()) << other.toStdString();
}

// The published rules against the rounding of the statement's sums. Each
// row names its source; a rule not confirmed from a public source keeps
// the behaviour the module has always had.
TEST(IntrastatStatement, RoundingOfTheSums)
{
    // The function pointer in each row lets one table drive all three rounding functions. They
    // differ near zero: 0.4 kg becomes 1 because a mass has a minimum, whereas 0.4 units become 0
    // and a mass of exactly 0 stays 0.
    const struct {
        const char* what;
        double (*round)(double);
        double sum, written;
        const char* source;
    } cases[] = {
        {"invoiced value", IntrastatValueRounded, 100.01, 101,
         "whole CZK; the rounding direction of 2008 not confirmed from a public source: up, as kept"},
        {"invoiced value", IntrastatValueRounded, 100.0, 100, "a whole value stays"},
        {"invoiced value", IntrastatValueRounded, -100.01, -101, "a correction rounds away from zero like a sale"},
        {"statistical value", IntrastatValueRounded, 55.2, 56, "rounded as the invoiced value"},
        {"net mass", IntrastatMassRounded, 2.5, 3, "whole kg, halves up (decree 200/2004 Sb.)"},
        {"net mass", IntrastatMassRounded, 2.4, 2, "whole kg (decree 200/2004 Sb.)"},
        {"net mass", IntrastatMassRounded, 0.4, 1,
         "below 1 kg given as 1 kg (decree 200/2004 Sb.; the 2008 text not confirmed here)"},
        {"net mass", IntrastatMassRounded, 0, 0, "no mass stays none"},
        {"supplementary units", IntrastatUnitsRounded, 2.5, 3, "whole units, halves away from zero"},
        {"supplementary units", IntrastatUnitsRounded, 0.4, 0, "whole units"},
    };
    // The inputs are picked to tell similar roundings apart. 2.5 to 3 rules out rounding halves to
    // even, which gives 2, and -100.01 to -101 rules out a plain ceiling, which gives -100.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.round(c.sum), c.written) << c.what << ' ' << c.sum << " (" << c.source << ')';
}

TEST(IntrastatStatement, FormVersionAndPeriodHelpers)
{
    // The default period is the whole calendar month before the given day. The two dates cover the
    // edges: 15 March 2008 leads to a February of 29 days, and 31 January steps back over the
    // year's end to December 2007.
    EXPECT_EQ(IntrastatDefaultPeriod(QDate(2008, 3, 15)), std::make_pair(QDate(2008, 2, 1), QDate(2008, 2, 29)));
    EXPECT_EQ(IntrastatDefaultPeriod(QDate(2008, 1, 31)), std::make_pair(QDate(2007, 12, 1), QDate(2007, 12, 31)));
    // The result is the month's number when the range runs from its first to its last day, and 0
    // otherwise. 1 to 30 March lacks the last day and 2 to 31 March the first, so both give 0.
    EXPECT_EQ(IntrastatWholeMonth(QDate(2008, 2, 1), QDate(2008, 2, 29)), 2);
    EXPECT_EQ(IntrastatWholeMonth(QDate(2008, 3, 1), QDate(2008, 3, 30)), 0);
    EXPECT_EQ(IntrastatWholeMonth(QDate(2008, 3, 2), QDate(2008, 3, 31)), 0);
}

// The sheets' address line leaves out the parts not filled in with their
// separators: a company without an address gets an empty line, not ",".
TEST(IntrastatStatement, AddressOfTheReportingUnit)
{
    // Parts holding only spaces count as not filled in, as the fourth row shows. The slash appears
    // only with an orientation number after it, and the comma only when there is something on both
    // sides of it, even if the left side is a lone house number as in "247, Lhota".
    const struct {
        const char *ulice, *popisne, *orientacni, *psc, *misto, *expected;
    } cases[] = {
        {"Dlouhá", "12", "3a", "110 00", "Praha 1", "Dlouhá 12/3a, 110 00 Praha 1"},
        {"Dlouhá", "12", "", "110 00", "Praha 1", "Dlouhá 12, 110 00 Praha 1"},
        {"", "", "", "", "", ""},
        {"  ", " ", "", " ", "", ""},
        {"", "", "", "110 00", "Praha 1", "110 00 Praha 1"},
        {"", "", "", "", "Lhota", "Lhota"},
        {"Dlouhá", "12", "", "", "", "Dlouhá 12"},
        {"", "247", "", "", "Lhota", "247, Lhota"},
    };
    for (const auto& c : cases) {
        TIntrastatReporter r;
        r.Ulice = QString::fromUtf8(c.ulice);
        r.CisloPopisne = QString::fromUtf8(c.popisne);
        r.CisloOrientacni = QString::fromUtf8(c.orientacni);
        r.PSC = QString::fromUtf8(c.psc);
        r.Misto = QString::fromUtf8(c.misto);
        EXPECT_EQ(IntrastatAddress(r), QString::fromUtf8(c.expected)) << c.ulice << '|' << c.psc << '|' << c.misto;
    }
}

TEST(IntrastatChecks, StatisticalSignOfMineralOils)
{
    // One record is changed step by step: the oil code without a sign is an error, the same code
    // with sign 01 passes, and another code passes without any sign.
    TIntrastatRecord r;
    r.KodPol = u"27101941"_s;
    QStringList errors;
    // True means that something was found and its text added to the list; false is the good
    // outcome. Reading the result the other way round would turn the check upside down.
    EXPECT_TRUE(CheckIntrastatRecordErrors(r, errors));
    EXPECT_EQ(errors, QStringList{u"Statistický znak musí být u zadaného druhu zboží vyplněn"_s});
    // The list is emptied once here and not again, so the isEmpty test further down covers both
    // later calls: neither may add a text.
    errors.clear();
    r.StatZnak = u"01"_s;
    EXPECT_FALSE(CheckIntrastatRecordErrors(r, errors));
    r.StatZnak.clear();
    r.KodPol = u"84713000"_s;
    EXPECT_FALSE(CheckIntrastatRecordErrors(r, errors));
    EXPECT_TRUE(errors.isEmpty());
    // The record still has no negative amount at this point, so the first call has to stay silent;
    // a value of -10 alone is then enough for one warning.
    QStringList warnings;
    EXPECT_FALSE(CheckIntrastatRecordWarnings(r, warnings));
    r.HodnotaFakt = -10;
    EXPECT_TRUE(CheckIntrastatRecordWarnings(r, warnings));
    EXPECT_EQ(warnings.size(), 1);
}

// Base of the database tests. It adds the Intrastat columns of two price list items, two commodity
// codes, a scripted message box and helpers that write source rows and read results back as text.
class Intrastat : public warehouse::test::WarehouseTest {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base only ends the base's own SetUp. Without the test
        // below, this function would carry on and use a database that may not have been opened.
        WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // CreateIntrastatRecords refuses to work without the right to append stock documents, so
        // the full right is granted before each test; CreatingNeedsTheRightToAppend takes it away
        // again.
        data::CurrentUser->SetRight(data::FirmaAll, kEntitySkladoveDoklady, true, data::RightFull);
        m_previous = SetMsgBoxHandler(&m_script);
        // Only 84713000 gets a supplementary unit; 73181500 is entered without one. The sheet
        // tests depend on this difference, because MJ is filled in only for a code that has a
        // unit.
        Insert(u"SKodyKN.DB"_s, {u"KodKN"_s, u"Popis"_s, u"DoplnJedn"_s}, {u"84713000"_s, u"Notebooky"_s, u"p/st"_s});
        Insert(u"SKodyKN.DB"_s, {u"KodKN"_s, u"Popis"_s}, {u"73181500"_s, u"Šrouby"_s});
        SetItem(u"A1"_s, u"73181500"_s, 0.5, 1.2);
        // The apostrophe in B'2, like the one in the series SP', is deliberate test data: a value
        // pasted into SQL text without quoting would break the statement.
        SetItem(u"B'2"_s, u"84713000"_s, 0, 1.2);
    }
    void TearDown() override
    {
        // Some tests leave a hook that throws, and it would go off in a later test if it stayed
        // set. The box handler points at m_script, a member of this fixture, so the previous one
        // has to return before the object is destroyed.
        SetIntrastatTestHook({});
        SetMsgBoxHandler(m_previous);
        WarehouseTest::TearDown();
    }
    void SetItem(const QString& polozka, const QString& kod, double koef, double vlHm)
    {
        // This is an update, so the item must already stand in SCENIK.DB under warehouse 00001; a
        // key that matches no row changes nothing. Each item set here gets the sign AB, which the
        // arrival test expects in its record.
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"SCENIK.DB"_s),
            {u"IntraKod"_s, u"IntraKoefMJ"_s, u"IntraVlHmMJ"_s, u"IntraStatZnak"_s}, {kod, koef, vlHm, u"AB"_s},
            db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, polozka})));
    }
    // A line of a stock document (SKLOPERP) or of an issued invoice (SVFP).
    void AddLine(bool invoice, const QString& rada, const QString& cislo, int klic, const QString& polozka,
                 double mnozstvi, double zakl, double value)
    {
        // Both tables share the key and quantity columns, but the value comes from ZakladDPH on an
        // invoice and from Celkem on a stock document. An empty item stores null in both Sklad and
        // PolozkaSkladu, which makes the line one without a stock item.
        Insert(invoice ? u"SVFP.DB"_s : u"SKLOPERP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s,
                u"ZaklJednVJedn"_s, invoice ? u"ZakladDPH"_s : u"Celkem"_s},
               {rada, cislo, klic, polozka.isEmpty() ? QVariant() : QVariant(u"00001"_s),
                polozka.isEmpty() ? QVariant() : QVariant(polozka), u"Řádek "_s + QString::number(klic), mnozstvi, zakl,
                value});
    }
    TIntrastatDocument StockDocument(bool arrival = true) const
    {
        // The designation SP'1 is the series SP' followed by the number 1. Lines are looked up by
        // series and number and records by the designation, so a test that changes one of them can
        // make the two disagree.
        return {u"SO"_s, arrival, u"SP'1"_s, u"SP'"_s, u"1"_s, QDate(2008, 3, 10)};
    }
    // In the records created from this, DE becomes ZemeOdPrij, AT ZemePuvodu, 52 KrajOdPrij, EXW
    // DodPodminky, 3 DruhDopravy and 11 Transakce. DE and AT differ so that a mix-up of the two
    // states shows.
    static TIntrastatTransfer Transfer() { return {u"DE"_s, u"AT"_s, u"52"_s, u"EXW"_s, u"3"_s, u""_s, u"11"_s}; }
    // The records of a document as "field=value" texts, in key order.
    std::vector<QStringList> Records(const QString& doklad)
    {
        // The order matters: ArrivalFromAStockReceipt compares a whole row by position and treats
        // index 2 as the date. Klic is not among the fields, so sets of records can be compared
        // even if their keys differ.
        const QStringList fields = {
            u"Source"_s,      u"DovozVyvoz"_s,  u"Datum"_s,       u"IDPolozky"_s,   u"Sklad"_s,      u"PolozkaSkl"_s,
            u"NazevPolSkl"_s, u"KodPol"_s,      u"NazevZbozi"_s,  u"StatZnak"_s,    u"ZemeOdPrij"_s, u"ZemePuvodu"_s,
            u"KrajOdPrij"_s,  u"Transakce"_s,   u"DodPodminky"_s, u"DruhDopravy"_s, u"MnozstviMJ"_s, u"VlHmotnost"_s,
            u"HodnotaFakt"_s, u"HodnotaStat"_s, u"DoklSRada"_s,   u"DoklSCislo"_s};
        db::SqlBuilder q;
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(m_shared->requireTable(u"SIntrastat.DB"_s));
        q.where(db::SqlBuilder::equals({u"Doklad"_s}, {doklad}));
        q.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
        std::vector<QStringList> rows;
        db::Statement st = m_shared->prepare(q);
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QVariant v = st.value(i);
                // QString::number writes at most six significant digits by default, so a mass
                // stored as 3.5999999999999996 reads as 3.6 and the tests can compare plain text.
                row << fields.at(i) + u'=' +
                           (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : st.text(i));
            }
            rows.push_back(row);
        }
        return rows;
    }
    // A record of the period straight into the table.
    void AddRecord(int klic, int direction, const QDate& datum, const QString& kod, double hodnota, double hmotnost,
                   double mj, const QString& sklad = u"00001"_s, const QString& doklad = u"D1"_s,
                   const QString& zeme = u"DE"_s, const QString& statZnak = {})
    {
        // The direction is 1 for arrival and 2 for dispatch. An arrival gets the state in both
        // ZemeOdPrij and ZemePuvodu, a dispatch only in ZemePuvodu, where its destination is kept.
        // The one value is stored as both the invoiced and the statistical value, and the
        // remaining grouping columns are constants, so records fall into different rows only
        // through what a test passes.
        Insert(u"SIntrastat.DB"_s,
               {u"Klic"_s, u"Source"_s, u"Doklad"_s, u"Datum"_s, u"DovozVyvoz"_s, u"Sklad"_s, u"KodPol"_s,
                u"ZemeOdPrij"_s, u"ZemePuvodu"_s, u"KrajOdPrij"_s, u"Transakce"_s, u"DodPodminky"_s, u"DruhDopravy"_s,
                u"StatZnak"_s, u"HodnotaFakt"_s, u"HodnotaStat"_s, u"VlHmotnost"_s, u"MnozstviMJ"_s},
               {klic, u"SO"_s, doklad, datum, direction, sklad, kod, direction == 1 ? QVariant(zeme) : QVariant(), zeme,
                u"52"_s, u"11"_s, u"EXW"_s, u"3"_s, statZnak.isEmpty() ? QVariant() : QVariant(statZnak), hodnota,
                hodnota, hmotnost, mj});
    }
    TIntrastatReporter Reporter() const
    {
        TIntrastatReporter r;
        // The number is given without its country prefix on purpose: the sheets are expected to
        // show CZ12345678.
        r.DIC = u"12345678"_s;
        r.PravnickaOsoba = true;
        r.ObchJmeno = u"Firma s.r.o."_s;
        r.Jmeno = u"Jan"_s;
        r.Prijmeni = u"Novák"_s;
        r.Ulice = u"Dlouhá"_s;
        r.CisloPopisne = u"12"_s;
        r.CisloOrientacni = u"3a"_s;
        r.PSC = u"110 00"_s;
        r.Misto = u"Praha 1"_s;
        r.Telefon = u"222333444"_s;
        r.Email = u"info@firma.cz"_s;
        return r;
    }
    static QString ValueOf(const TIntrastatSheet& sheet, const QString& key)
    {
        for (const QString& line : sheet.Lines)
            if (line.startsWith(key + u'='))
                return line.mid(key.size() + 1);
        return u"<none>"_s;
    }

    // Stands in for the user: answers holds the replies to come, and shown collects the boxes as
    // "caption: text", so shown.last() is the latest one.
    warehouse::test::ScriptedBoxes m_script;
    TMsgBoxHandler* m_previous = nullptr;
};

PELORN_DATA_BOTH_ENGINES(Intrastat);

// A receipt of the worked example: 3 units of 2 base units, coefficient 0.5
// and 1.2 kg a unit; with coefficient 0 the mass counts every base unit.
TEST_P(Intrastat, ArrivalFromAStockReceipt)
{
    // Three of the five lines become records. An item missing from the price list still counts, as
    // its value has to be reported, while a line without an item and a line of the series SP
    // without the apostrophe do not.
    AddLine(false, u"SP'"_s, u"1"_s, 1, u"A1"_s, 3, 2, 150);
    AddLine(false, u"SP'"_s, u"1"_s, 2, u"B'2"_s, 3, 2, 80);
    AddLine(false, u"SP'"_s, u"1"_s, 3, QString(), 1, 1, 10);  // no stock item: left out
    AddLine(false, u"SP'"_s, u"1"_s, 4, u"X9"_s, 1, 1, 7);     // not in the price list
    AddLine(false, u"SP"_s, u"1"_s, 5, u"A1"_s, 1, 1, 1);      // another document
    int count = 0;
    QString error;
    ASSERT_EQ(CreateIntrastatRecords(*m_shared, StockDocument(), Transfer(), count, error),
              TIntrastatCreateResult::Created)
        << error.toStdString() << m_script.shown.join(u"|"_s).toStdString();
    EXPECT_EQ(count, 3);
    const auto rows = Records(u"SP'1"_s);
    // This has to be fatal, because the lines below index rows[0] to rows[2] and would read past
    // the end of a shorter result.
    ASSERT_EQ(rows.size(), 3u);
    // The code, the sign, the coefficient and the unit mass come from the price list, the goods
    // name from the code table and the item name from the line's own text. The line's 150 serves
    // as both values.
    const QStringList first = {
        u"Source=SO"_s,         u"DovozVyvoz=1"_s,   u"Datum=2008-03-10"_s,    u"IDPolozky=-1"_s,
        u"Sklad=00001"_s,       u"PolozkaSkl=A1"_s,  u"NazevPolSkl=Řádek 1"_s, u"KodPol=73181500"_s,
        u"NazevZbozi=Šrouby"_s, u"StatZnak=AB"_s,    u"ZemeOdPrij=DE"_s,       u"ZemePuvodu=AT"_s,
        u"KrajOdPrij=52"_s,     u"Transakce=11"_s,   u"DodPodminky=EXW"_s,     u"DruhDopravy=3"_s,
        u"MnozstviMJ=3"_s,      u"VlHmotnost=3.6"_s, u"HodnotaFakt=150"_s,     u"HodnotaStat=150"_s,
        u"DoklSRada=SP'"_s,     u"DoklSCislo=1"_s};
    QStringList got = rows[0];
    // "Datum=" takes 6 characters and the ISO date 10, so 16 keep the day and drop a time part
    // that may follow it.
    got[2] = got[2].left(16);  // a date as the engine writes it
    EXPECT_EQ(got, first);
    // Here contains compares whole entries, not parts of them: "MnozstviMJ=0" would not match
    // "MnozstviMJ=0.5", and "KodPol=" matches only a record whose code is empty.
    EXPECT_TRUE(rows[1].contains(u"MnozstviMJ=0"_s));
    EXPECT_TRUE(rows[1].contains(u"VlHmotnost=7.2"_s));
    // The item missing from the price list: no code, no mass, no units.
    EXPECT_TRUE(rows[2].contains(u"KodPol="_s));
    EXPECT_TRUE(rows[2].contains(u"VlHmotnost=0"_s));
    EXPECT_TRUE(rows[2].contains(u"HodnotaFakt=7"_s));
}

// An issued invoice is a dispatch: no state of dispatch, the destination in
// ZemePuvodu, the value the VAT base of the line.
TEST_P(Intrastat, DispatchFromAnIssuedInvoice)
{
    AddLine(true, u"VF"_s, u"08001"_s, 1, u"A1"_s, 3, 2, 300);
    // The flag false makes this a dispatch, stored as DovozVyvoz 2. The transfer still carries DE
    // as its first state, so the empty ZemeOdPrij expected below shows that this value is dropped
    // for a dispatch.
    const TIntrastatDocument invoice{u"VF"_s, false, u"VF08001"_s, u"VF"_s, u"08001"_s, QDate(2008, 3, 5)};
    int count = 0;
    QString error;
    ASSERT_EQ(CreateIntrastatRecords(*m_shared, invoice, Transfer(), count, error), TIntrastatCreateResult::Created)
        << error.toStdString();
    const auto rows = Records(u"VF08001"_s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].contains(u"Source=VF"_s));
    EXPECT_TRUE(rows[0].contains(u"DovozVyvoz=2"_s));
    EXPECT_TRUE(rows[0].contains(u"ZemeOdPrij="_s));
    EXPECT_TRUE(rows[0].contains(u"ZemePuvodu=AT"_s));
    EXPECT_TRUE(rows[0].contains(u"HodnotaFakt=300"_s));
    // The record names its document by series and number too.
    EXPECT_TRUE(rows[0].contains(u"DoklSRada=VF"_s));
    EXPECT_TRUE(rows[0].contains(u"DoklSCislo=08001"_s));
}

// Creating twice gives the same set; a changed date is found no more while
// creating still replaces the records whatever their date.
TEST_P(Intrastat, CreatingAgainReplacesAndFindingMatchesTheDate)
{
    AddLine(false, u"SP'"_s, u"1"_s, 1, u"A1"_s, 3, 2, 150);
    AddLine(false, u"SP'"_s, u"1"_s, 2, u"B'2"_s, 1, 1, 20);
    int count = 0;
    QString error;
    ASSERT_EQ(CreateIntrastatRecords(*m_shared, StockDocument(), Transfer(), count, error),
              TIntrastatCreateResult::Created);
    const auto once = Records(u"SP'1"_s);
    ASSERT_EQ(CreateIntrastatRecords(*m_shared, StockDocument(), Transfer(), count, error),
              TIntrastatCreateResult::Created);
    // Equal sets also rule out doubling: if the second run had added to the first, there would be
    // four rows here instead of two.
    EXPECT_EQ(Records(u"SP'1"_s), once);
    EXPECT_EQ(FindIntrastatRecords(*m_shared, StockDocument()).size(), 2u);

    // Only the date moves, from 10 to 12 March, while the designation stays. Finding compares the
    // date as well and so returns nothing, which the command reports in a box.
    TIntrastatDocument moved = StockDocument();
    moved.Datum = QDate(2008, 3, 12);
    EXPECT_TRUE(RunFindIntrastatCommand(*m_shared, moved).empty());
    EXPECT_EQ(m_script.shown.last(), u"Intrastat: Záznamy Intrastatu pro doklad nebyly nalezeny"_s);
    ASSERT_EQ(CreateIntrastatRecords(*m_shared, moved, Transfer(), count, error), TIntrastatCreateResult::Created);
    // Two rows and not four: the records dated 10 March were replaced although the document now
    // says 12 March. Matching the date when replacing would leave the old set behind and report
    // the goods twice.
    EXPECT_EQ(CountRows(u"SIntrastat.DB"_s), 2);
    EXPECT_EQ(FindIntrastatRecords(*m_shared, moved).size(), 2u);
}

// A failure while the records are written leaves the old ones as they were.
TEST_P(Intrastat, FailureInTheMiddleKeepsTheOldRecords)
{
    AddLine(false, u"SP'"_s, u"1"_s, 1, u"A1"_s, 3, 2, 150);
    int count = 0;
    QString error;
    ASSERT_EQ(CreateIntrastatRecords(*m_shared, StockDocument(), Transfer(), count, error),
              TIntrastatCreateResult::Created);
    const auto before = Records(u"SP'1"_s);
    // The second line gives the next run two records to write, and the hook throws when its index
    // reaches 1. Replacing the records has to be all or nothing, or the document would be left
    // with part of its set.
    AddLine(false, u"SP'"_s, u"1"_s, 2, u"B'2"_s, 1, 1, 20);
    SetIntrastatTestHook([](int index) {
        if (index == 1)
            throw std::runtime_error("disk full");
    });
    EXPECT_EQ(CreateIntrastatRecords(*m_shared, StockDocument(), Transfer(), count, error),
              TIntrastatCreateResult::Failed);
    EXPECT_EQ(error, u"disk full"_s);
    // The first run left 1 in count, so 0 shows that a failed run resets it and does not pass on
    // the earlier number.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Records(u"SP'1"_s), before);
}

// The command's boxes: declining the dialog or the question writes nothing;
// a document without stock lines ends with its information, its old
// records gone.
TEST_P(Intrastat, CommandBoxes)
{
    AddLine(false, u"SP'"_s, u"1"_s, 1, u"A1"_s, 3, 2, 150);
    // Takes the place of the transfer dialog: it fills in the data and returns true for a
    // confirmed dialog. The first call below passes one that returns false, as if the user had
    // cancelled.
    const auto ask = [](bool, TIntrastatTransfer& t) {
        t = Transfer();
        return true;
    };
    EXPECT_FALSE(
        RunCreateIntrastatCommand(*m_shared, StockDocument(), [](bool, TIntrastatTransfer&) { return false; }));
    EXPECT_EQ(m_script.shown.last(), u"Generování záznamů: Nebyly vygenerovány záznamy Intrastatu"_s);
    // One scripted No covers only the next run. The run after it gets no new answer and goes
    // through, so the order of these calls matters.
    m_script.answers = {IDNO};
    EXPECT_FALSE(RunCreateIntrastatCommand(*m_shared, StockDocument(), ask));
    EXPECT_EQ(CountRows(u"SIntrastat.DB"_s), 0);
    EXPECT_TRUE(RunCreateIntrastatCommand(*m_shared, StockDocument(), ask));
    EXPECT_EQ(m_script.shown.last(), u"Generování záznamů: Záznamy Intrastatu byly úspěšně vytvořeny"_s);
    EXPECT_EQ(CountRows(u"SIntrastat.DB"_s), 1);

    // Shows the two lookups apart: number 2 has no lines, but the designation SP'1 still matches
    // the record written above. That record is removed although nothing replaces it, and the
    // command returns false.
    TIntrastatDocument empty = StockDocument();
    empty.Doklad = u"SP'1"_s;
    empty.Cislo = u"2"_s;  // the same designation, but no lines under this number
    EXPECT_FALSE(RunCreateIntrastatCommand(*m_shared, empty, ask));
    EXPECT_EQ(m_script.shown.last(), u"Generování záznamů: Nejsou žádné záznamy k zápisu do Intrastatu"_s);
    EXPECT_EQ(CountRows(u"SIntrastat.DB"_s), 0);
}

TEST_P(Intrastat, CreatingNeedsTheRightToAppend)
{
    AddLine(false, u"SP'"_s, u"1"_s, 1, u"A1"_s, 3, 2, 150);
    // SetUp granted the full right, so it has to be withdrawn along with the right to append.
    data::CurrentUser->SetRight(data::FirmaAll, kEntitySkladoveDoklady, false, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, kEntitySkladoveDoklady, false, data::RightAppend);
    if (data::CurrentUser->IsAdministrator())
        GTEST_SKIP() << "the administrator holds every right";
    int count = 0;
    QString error;
    EXPECT_EQ(CreateIntrastatRecords(*m_shared, StockDocument(), Transfer(), count, error),
              TIntrastatCreateResult::Failed);
    // The expected text is taken from the user class itself, so a change of its wording does not
    // break this test, while a refusal for a different right or entity does.
    EXPECT_EQ(error, data::TBoUser::RefusalText(data::RightAppend, kEntitySkladoveDoklady));
    EXPECT_EQ(CountRows(u"SIntrastat.DB"_s), 0);
}

// --- the check walk -----------------------------------------------------------------------

class IntrastatCheck : public Intrastat {
protected:
    void SetUp() override
    {
        Intrastat::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // With a server the work database is built on the shared connection's database, otherwise
        // in the test's own directory. The walk needs it as a second database beside m_shared, for
        // its message table.
        m_work =
            Server() ? std::make_unique<db::WorkDatabase>(*m_shared) : std::make_unique<db::WorkDatabase>(m_dir.path());
    }
    void TearDown() override
    {
        // The work database is released first because it was built from m_shared or m_dir, which
        // belong to the base fixture and must still be there while it closes.
        m_work.reset();
        Intrastat::TearDown();
    }
    QStringList MsgIntraRows()
    {
        db::Database& work = m_work->database();
        db::SqlBuilder q;
        // The columns are joined in this order with "|", giving document, source, code, type and
        // message. The type is Ch for an error and V for a warning.
        q.raw(u"select "_s).identList({u"Doklad"_s, u"Agenda"_s, u"KodPol"_s, u"TypChyby"_s, u"Hlaseni"_s});
        q.raw(u" from "_s).ident(work.requireTable(QString::fromLatin1(kMsgIntraTable)));
        QStringList rows;
        db::Statement st = work.prepare(q);
        while (st.next())
            rows << st.text(0) + u'|' + st.text(1) + u'|' + st.text(2) + u'|' + st.text(3) + u'|' + st.text(4);
        return rows;
    }
    std::unique_ptr<db::WorkDatabase> m_work;
};

// GoogleTest instantiates parameters by suite, so the derived fixture needs a line of its own; the
// one for Intrastat does not cover the tests written against IntrastatCheck.
PELORN_DATA_BOTH_ENGINES(IntrastatCheck);

TEST_P(IntrastatCheck, NoRecordsPassWithoutErrors)
{
    // Dated 1 March, one day after the checked period ends, so the walk has to count no records at
    // all. An empty period passes, and its protocol consists of the two heading lines alone.
    AddRecord(1, 1, QDate(2008, 3, 1), u"73181500"_s, 10, 1, 1);  // outside the period
    const TIntrastatCheckResult r =
        CheckIntrastatPeriod(*m_shared, m_work->database(), QDate(2008, 2, 1), QDate(2008, 2, 29));
    EXPECT_EQ(r.Records, 0);
    EXPECT_EQ(r.Errors, 0);
    EXPECT_EQ(r.Warnings, 0);
    EXPECT_TRUE(r.Passed());
    EXPECT_FALSE(r.OutcomeIsError());
    EXPECT_EQ(r.OutcomeText(),
              u"Kontrolované záznamy Intrastatu jsou bez chyby.\nMůžete pokračovat tlačítkem Další."_s);
    EXPECT_EQ(r.Protocol,
              (QStringList{u"Kontrola záznamů Intrastatu"_s, u"Kontrolované období od 01.02.2008 do 29.02.2008"_s}));
    EXPECT_TRUE(MsgIntraRows().isEmpty());
}

TEST_P(IntrastatCheck, MineralOilWithoutSignIsAnError)
{
    // One record for each outcome: an oil code without a sign is an error, negative amounts are a
    // warning, and an oil code with sign 01 gives no message. The second has both its value and
    // its mass below zero and still counts as a single warning.
    AddRecord(1, 2, QDate(2008, 2, 10), u"27101941"_s, 10, 1, 1, u"00001"_s, u"SV'7"_s);
    AddRecord(2, 1, QDate(2008, 2, 11), u"73181500"_s, -5, -1, 0, u"00001"_s, u"SP9"_s);
    AddRecord(3, 1, QDate(2008, 2, 12), u"27101941"_s, 10, 1, 1, u"00001"_s, u"SP10"_s, u"DE"_s, u"01"_s);
    const TIntrastatCheckResult r =
        CheckIntrastatPeriod(*m_shared, m_work->database(), QDate(2008, 2, 1), QDate(2008, 2, 29));
    EXPECT_EQ(r.Records, 3);
    EXPECT_EQ(r.Errors, 1);
    EXPECT_EQ(r.Warnings, 1);
    EXPECT_FALSE(r.Passed());
    EXPECT_TRUE(r.OutcomeIsError());
    EXPECT_EQ(r.OutcomeText(),
              u"Kontrolované záznamy Intrastatu obsahují chyby.\nUkončete průvodce zpracováním "
              u"Intrastatu a chyby opravte."_s);
    EXPECT_EQ(MsgIntraRows(),
              (QStringList{u"SV'7|SO|27101941|Ch|Statistický znak musí být u zadaného druhu zboží vyplněn"_s,
                           u"SP9|SO|73181500|V|Záznam má zápornou hodnotu, hmotnost nebo množství; výkaz je sečte s "
                           u"ostatními záznamy."_s}));
    // After the two heading lines each reported record takes three: a rule of 60 dashes, the
    // document and the message. The error's block fills indexes 2 to 4, so the warning of the next
    // one stands at 7.
    EXPECT_EQ(r.Protocol.at(2), QString(60, u'-'));
    EXPECT_EQ(r.Protocol.at(3), u"SO\tSV'7,\t10.02.2008,\t,\t"_s);
    EXPECT_EQ(r.Protocol.at(4), u"Chyba: Statistický znak musí být u zadaného druhu zboží vyplněn"_s);
    EXPECT_TRUE(r.Protocol.at(7).startsWith(u"Upozornění: "_s));
    // The error report: the period's caption, the rows, the protocol.
    const QString html =
        IntrastatErrorReportHtml(m_work->database(), QDate(2008, 2, 1), QDate(2008, 2, 29), r.Protocol);
    // The rows of the report come from the work database the walk has just filled, while the
    // protocol is handed over as text. The check therefore has to run first, and on the same work
    // database.
    EXPECT_TRUE(html.contains(u"Chyby a varování záznamů Intrastatu 01.02.2008 až 29.02.2008"_s));
    EXPECT_TRUE(html.contains(u"<td>SV'7</td><td>10.02.2008</td><td>SO</td><td>27101941</td>"_s));
    EXPECT_TRUE(html.contains(u"<td>Ch</td><td>Statistický znak musí být u zadaného druhu zboží vyplněn</td>"_s));
    EXPECT_TRUE(html.contains(u"Chyba: Statistický znak"_s));
}

// A failure midway ends the walk as interrupted with its reason; the
// statement may still be built (no errors were counted).
TEST_P(IntrastatCheck, FailureInterruptsTheWalk)
{
    for (int i = 1; i <= 3; ++i)
        AddRecord(i, 1, QDate(2008, 2, i), u"73181500"_s, 10, 1, 1);
    // The hook throws at index 2, in the middle of a walk over three records. The two already
    // counted stay in the result, and the exception does not reach the caller.
    SetIntrastatTestHook([](int index) {
        if (index == 2)
            throw std::runtime_error("spojení přerušeno");
    });
    const TIntrastatCheckResult r =
        CheckIntrastatPeriod(*m_shared, m_work->database(), QDate(2008, 2, 1), QDate(2008, 2, 29));
    EXPECT_TRUE(r.Interrupted);
    EXPECT_EQ(r.Records, 2);
    // Passed looks at the number of errors, whereas OutcomeIsError also covers an interrupted
    // walk, so both are true here. Code that needs to know whether the whole period was seen has
    // to look at Interrupted too.
    EXPECT_TRUE(r.Passed());
    EXPECT_TRUE(r.OutcomeIsError());
    EXPECT_EQ(r.OutcomeText(), u"Kontrola záznamů Intrastatu byla přerušena.\nspojení přerušeno"_s);
}

// --- the sheets ---------------------------------------------------------------------------

TEST_P(Intrastat, NoRecordsGiveTwoNegativeSheets)
{
    const auto sheets =
        BuildIntrastatSheets(*m_shared, QDate(2008, 2, 1), QDate(2008, 2, 29), Reporter(), QDate(2008, 3, 3));
    // A period without records still has to be reported, so each direction gets one sheet marked
    // as negative, the arrival first. It calls itself sheet 1 of 1 with 0 rows and has no row keys
    // at all, not even empty ones.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].Caption, u"Intrastat negativní dovoz 1 z 1"_s);
    EXPECT_EQ(sheets[1].Caption, u"Intrastat negativní vývoz 1 z 1"_s);
    for (const TIntrastatSheet& s : sheets) {
        EXPECT_EQ(ValueOf(s, u"PocRadku"_s), u"0"_s);
        EXPECT_EQ(ValueOf(s, u"List"_s), u"1"_s);
        EXPECT_EQ(ValueOf(s, u"ZListu"_s), u"1"_s);
        EXPECT_EQ(ValueOf(s, u"NegativHl"_s), u"TRUE"_s);
        EXPECT_EQ(ValueOf(s, u"KodZb1"_s), u"<none>"_s);
    }
}

// Records equal in the nine grouping columns are one row, whatever their
// document or warehouse; 16 rows make two sheets, the second numbered from 1.
TEST_P(Intrastat, GroupingAndSheets)
{
    // Shows that the sum is rounded and not its parts. 60.004 + 40.006 = 100.01 becomes 101, while
    // rounding first would give 61 + 41 = 102; 1.3 + 1.2 = 2.5 kg becomes 3, against 1 + 1 = 2.
    AddRecord(1, 1, QDate(2008, 2, 3), u"73181500"_s, 60.004, 1.3, 0, u"00001"_s, u"D1"_s);
    AddRecord(2, 1, QDate(2008, 2, 4), u"73181500"_s, 40.006, 1.2, 0, u"00002"_s, u"D2"_s);
    // The codes run from 84713000 to 84713015 and so make 16 separate rows. A sheet holds 15,
    // which leaves the last code alone on the second sheet.
    for (int i = 0; i < 16; ++i)
        AddRecord(10 + i, 2, QDate(2008, 2, 5), u"8471%1"_s.arg(3000 + i), 1, 1, 1);
    AddRecord(40, 2, QDate(2008, 3, 1), u"99999999"_s, 1, 1, 1);  // outside the period
    const auto sheets =
        BuildIntrastatSheets(*m_shared, QDate(2008, 2, 1), QDate(2008, 2, 29), Reporter(), QDate(2008, 3, 3));
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].Caption, u"Intrastat dovoz 1 z 1"_s);
    EXPECT_EQ(ValueOf(sheets[0], u"FakturHodn1"_s), u"101"_s);
    EXPECT_EQ(ValueOf(sheets[0], u"VlastHmot1"_s), u"3"_s);
    EXPECT_EQ(ValueOf(sheets[0], u"KodZb2"_s), u"<none>"_s);
    EXPECT_EQ(sheets[1].Caption, u"Intrastat vývoz 1 z 2"_s);
    EXPECT_EQ(sheets[2].Caption, u"Intrastat vývoz 2 z 2"_s);
    EXPECT_EQ(ValueOf(sheets[1], u"KodZb15"_s), u"84713014"_s);
    EXPECT_EQ(ValueOf(sheets[1], u"KodZb16"_s), u"<none>"_s);
    EXPECT_EQ(ValueOf(sheets[2], u"KodZb1"_s), u"84713015"_s);
    EXPECT_EQ(ValueOf(sheets[2], u"KodZb2"_s), u"<none>"_s);
    // The number of filled rows of the whole statement on each sheet.
    EXPECT_EQ(ValueOf(sheets[1], u"PocRadku"_s), u"16"_s);
    EXPECT_EQ(ValueOf(sheets[2], u"PocRadku"_s), u"16"_s);
    EXPECT_EQ(ValueOf(sheets[2], u"List"_s), u"2"_s);
    EXPECT_EQ(ValueOf(sheets[2], u"NegativHl"_s), u"FALSE"_s);
    // Supplementary units only for a code that carries them.
    EXPECT_EQ(ValueOf(sheets[0], u"MJ1"_s), u""_s);
    EXPECT_EQ(ValueOf(sheets[1], u"MJ1"_s), u"1"_s);
    // The record of 84713015 does hold 1 unit, but that code has no entry in SKodyKN.DB, so the
    // field stays empty. An unknown code is treated like one without a supplementary unit.
    EXPECT_EQ(ValueOf(sheets[2], u"MJ1"_s), u""_s);
}

// The forms before 1 July 2005 carry the statistical value; from that day not.
TEST_P(Intrastat, FormVersionByThePeriodStart)
{
    AddRecord(1, 1, QDate(2005, 6, 30), u"84713000"_s, 10.2, 0.4, 2.5);
    AddRecord(2, 1, QDate(2005, 7, 1), u"84713000"_s, 10.2, 0.4, 2.5);
    const auto before =
        BuildIntrastatSheets(*m_shared, QDate(2005, 6, 30), QDate(2005, 7, 31), Reporter(), QDate(2005, 8, 1));
    // The first line of a sheet is [FormHead], so the form's name is at index 1. The second record
    // is dated 1 July, yet the old form is used, because the period's start decides.
    EXPECT_EQ(before[0].Lines.at(1), u"DefID=ni_04IntrastatPrijeti"_s);
    EXPECT_EQ(before[1].Lines.at(1), u"DefID=ni_04IntrastatOdesl"_s);
    // Both records fall into this period and form one row: 10.2 + 10.2 = 20.4 is rounded up to 21,
    // and 2.5 + 2.5 gives exactly 5 units.
    EXPECT_EQ(ValueOf(before[0], u"StatisHodn1"_s), u"21"_s);
    EXPECT_EQ(ValueOf(before[0], u"MJ1"_s), u"5"_s);
    const auto after =
        BuildIntrastatSheets(*m_shared, QDate(2005, 7, 1), QDate(2005, 7, 1), Reporter(), QDate(2005, 8, 1));
    EXPECT_EQ(after[0].Lines.at(1), u"DefID=ni_05IntrastatPrijeti"_s);
    // The new form leaves the key out altogether instead of sending it empty. With a single record
    // in the period, 10.2 becomes 11, 0.4 kg is raised to 1 and 2.5 units become 3.
    EXPECT_EQ(ValueOf(after[0], u"StatisHodn1"_s), u"<none>"_s);
    EXPECT_EQ(ValueOf(after[0], u"FakturHodn1"_s), u"11"_s);
    EXPECT_EQ(ValueOf(after[0], u"VlastHmot1"_s), u"1"_s);
    EXPECT_EQ(ValueOf(after[0], u"MJ1"_s), u"3"_s);
}

TEST_P(Intrastat, ReporterOfANaturalPerson)
{
    // ObchJmeno is still filled in here, so the test shows that a natural person is named by first
    // name and surname even when a trade name is present.
    TIntrastatReporter r = Reporter();
    r.PravnickaOsoba = false;
    r.CisloOrientacni.clear();
    // This number already carries its prefix and has to come out unchanged, whereas the one in
    // Reporter gets CZ put in front.
    r.DIC = u"CZ7001011234"_s;
    auto sheets = BuildIntrastatSheets(*m_shared, QDate(2008, 2, 1), QDate(2008, 2, 29), r, QDate(2008, 3, 3));
    EXPECT_EQ(ValueOf(sheets[0], u"Nazev"_s), u"Jan Novák"_s);
    EXPECT_EQ(ValueOf(sheets[0], u"KontaktOsoba"_s), u"Jan Novák"_s);
    EXPECT_EQ(ValueOf(sheets[0], u"KontaktOsobaTretiStr"_s), u"<none>"_s);
    EXPECT_EQ(ValueOf(sheets[0], u"Adresa"_s), u"Dlouhá 12, 110 00 Praha 1"_s);
    EXPECT_EQ(ValueOf(sheets[0], u"DIC"_s), u"CZ7001011234"_s);
    // Once a representative is given, that name takes over as the contact person and also appears
    // in the third party's line, which was missing before.
    r.ZastupceJmeno = u"Eva"_s;
    r.ZastupcePrijmeni = u"Malá"_s;
    sheets = BuildIntrastatSheets(*m_shared, QDate(2008, 2, 1), QDate(2008, 2, 29), r, QDate(2008, 3, 3));
    EXPECT_EQ(ValueOf(sheets[0], u"KontaktOsoba"_s), u"Eva Malá"_s);
    EXPECT_EQ(ValueOf(sheets[0], u"KontaktOsobaTretiStr"_s), u"Eva Malá"_s);
}

// A month with one arrival and one dispatch, compared line by line with the
// data texts the official forms read.
TEST_P(Intrastat, GoldenMonth)
{
    // The amounts make each rounding visible: 1000.4 becomes 1001, 2.5 kg become 3 and 12.4 kg
    // become 12. The state SK on the dispatch checks that its destination is read from ZemePuvodu.
    AddRecord(1, 1, QDate(2008, 2, 3), u"84713000"_s, 1000.4, 2.5, 2);
    AddRecord(2, 2, QDate(2008, 2, 4), u"73181500"_s, 500, 12.4, 0, u"00001"_s, u"D2"_s, u"SK"_s);
    const auto sheets =
        BuildIntrastatSheets(*m_shared, QDate(2008, 2, 1), QDate(2008, 2, 29), Reporter(), QDate(2008, 3, 3));
    ASSERT_EQ(sheets.size(), 2u);
    // Both sheets can share this block because each direction has exactly one row. Mesic is 2
    // since the period is the whole of February, and Datum is the last argument of
    // BuildIntrastatSheets, not a date of the records.
    const QStringList header = {u"Group=Statistika"_s,
                                u"[Values]"_s,
                                u"Rok=2008"_s,
                                u"Mesic=2"_s,
                                u"PocRadku=1"_s,
                                u"List=1"_s,
                                u"ZListu=1"_s,
                                u"DIC=CZ12345678"_s,
                                u"SpecPrah=FALSE"_s,
                                u"NegativHl=FALSE"_s,
                                u"Nazev=Firma s.r.o."_s,
                                u"Adresa=Dlouhá 12/3a, 110 00 Praha 1"_s,
                                u"Telefon=222333444"_s,
                                u"Email=info@firma.cz"_s,
                                u"Fax="_s,
                                u"EmailTretiStr="_s,
                                u"TelefonTretiStr="_s,
                                u"FaxTretiStr="_s,
                                u"DICTretiStr="_s,
                                u"JmenoPrijmeni=Jan Novák"_s,
                                u"KontaktOsoba=Jan Novák"_s,
                                u"Datum=03.03.2008"_s};
    QStringList arrival = {u"[FormHead]"_s, u"DefID=ni_05IntrastatPrijeti"_s};
    arrival << header << QStringList{u"KodZb1=84713000"_s,  u"StatOdesl1=DE"_s, u"StatPuv1=DE"_s, u"KrajUrc1=52"_s,
                                     u"FakturHodn1=1001"_s, u"VlastHmot1=3"_s,  u"MJ1=2"_s,       u"Transakce1=11"_s,
                                     u"DodPodm1=EXW"_s,     u"DruhDopr1=3"_s,   u"StatZnak1="_s,  u"ZvlPohyb1="_s};
    // A dispatch has one key fewer than an arrival: StatUrc and KrajPuv stand in place of
    // StatOdesl, StatPuv and KrajUrc. MJ is present but empty, as 73181500 has no supplementary
    // unit.
    QStringList dispatch = {u"[FormHead]"_s, u"DefID=ni_05IntrastatOdesl"_s};
    dispatch << header << QStringList{u"KodZb1=73181500"_s, u"StatUrc1=SK"_s, u"KrajPuv1=52"_s,   u"FakturHodn1=500"_s,
                                      u"VlastHmot1=12"_s,   u"MJ1="_s,        u"Transakce1=11"_s, u"DodPodm1=EXW"_s,
                                      u"DruhDopr1=3"_s,     u"StatZnak1="_s,  u"ZvlPohyb1="_s};
    EXPECT_EQ(sheets[0].Caption, u"Intrastat dovoz 1 z 1"_s);
    EXPECT_EQ(sheets[1].Caption, u"Intrastat vývoz 1 z 1"_s);
    // The loop runs to the longer of the two lists, and value returns an empty string past the end
    // instead of failing. A missing or surplus line with text in it is thus reported with its
    // number.
    for (int i = 0; i < std::max(arrival.size(), sheets[0].Lines.size()); ++i)
        EXPECT_EQ(sheets[0].Lines.value(i), arrival.value(i)) << "arrival line " << i;
    for (int i = 0; i < std::max(dispatch.size(), sheets[1].Lines.size()); ++i)
        EXPECT_EQ(sheets[1].Lines.value(i), dispatch.value(i)) << "dispatch line " << i;
    // The lines are joined with CR LF, and no line break follows the last one.
    EXPECT_EQ(sheets[0].Text(), arrival.join(u"\r\n"_s));
}

}  // namespace
