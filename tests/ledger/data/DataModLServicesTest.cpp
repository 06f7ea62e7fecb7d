/*
 * Checks the ledger's lookup and calculation services against rows inserted for each test: posting
 * accounts, VAT checks, roll-up sums, currency rates, address checks and the free helpers on
 * register tables. Most tests insert rows by SQL, call m_ledger and compare the result; where the
 * call works on an open register's current row, the register is refreshed and located first.
 * Company options set through SetFirma switch several services on, so their order within a test
 * matters. Many checks return true when they found a problem, not when all is well.
 */
#include "ledger/data/LedgerTestSupport.h"

#include "data/tables/MakeTables.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::ledger;
using namespace Qt::Literals::StringLiterals;
using dataset::TField;
using pelorn::ledger::test::LedgerTest;

namespace {

class LedgerServices : public LedgerTest {
protected:
    // Reads one column of an account directly from the table. A column name cannot be a bound
    // parameter, so it is quoted into the statement, while the account is bound.
    double RozvrhValue(const QString& ucet, const QString& field)
    {
        return Scalar(u"SELECT %1 FROM %2 WHERE \"Ucet\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"LROZVRH.DB"_s))),
                      {ucet})
            .toDouble();
    }
    // PocetAU starts at 0 for every account, so another value found later was written by the
    // roll-up.
    void AddAccount(const QString& ucet, double psmd, double psd, double obratMD, double obratD)
    {
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s, u"PocetAU"_s},
               {ucet, u"A"_s, psmd, psd, obratMD, obratD, 0});
    }
};
PELORN_DATA_BOTH_ENGINES(LedgerServices);

QDate Day(int y, int m, int d) { return QDate(y, m, d); }

}  // namespace

TEST_P(LedgerServices, PostingAccountsTakeTheSeriesAccountBySide)
{
    // Only series P brings an account of its own; B has none, so its documents keep the accounts
    // of the kind.
    AddSeries(u"P"_s, u"1"_s, u"P"_s, u"211100"_s);
    AddSeries(u"B"_s, u"1"_s, u"B"_s);
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"UcetMD"_s, u"UcetD"_s, u"Sloupec"_s},
           {u"TRZBA"_s, u"P"_s, u"211000"_s, u"602000"_s, u"P1"_s});
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"UcetMD"_s, u"UcetD"_s},
           {u"NAKUP"_s, u"V"_s, u"501000"_s, u"211000"_s});
    // Mind the order of the outputs: GetPostingAccounts takes d before md, LookupDruhAccounts
    // takes md before d. Both are plain strings, so the compiler would not notice a swap.
    QString d, md;
    ASSERT_TRUE(m_ledger->GetPostingAccounts(u"P"_s, u"TRZBA"_s, d, md));
    // The direction of the kind picks the side that the series account replaces. TRZBA has
    // direction P, so 211100 takes the place of 211000 on the MD side and 602000 stays.
    EXPECT_EQ(md, u"211100"_s);
    EXPECT_EQ(d, u"602000"_s);
    ASSERT_TRUE(m_ledger->GetPostingAccounts(u"P"_s, u"NAKUP"_s, d, md));
    EXPECT_EQ(md, u"501000"_s);
    // With direction V the replaced side is D, and 501000 stays on MD.
    EXPECT_EQ(d, u"211100"_s);
    ASSERT_TRUE(m_ledger->GetPostingAccounts(u"B"_s, u"NAKUP"_s, d, md));
    EXPECT_EQ(d, u"211000"_s);
    // An unknown kind empties both outputs, so accounts from the previous call cannot be mistaken
    // for its own.
    EXPECT_FALSE(m_ledger->GetPostingAccounts(u"P"_s, u"NIC"_s, d, md));
    EXPECT_TRUE(d.isEmpty() && md.isEmpty());
    // This lookup knows no series, so it returns the kind's own 211000 where the posting above
    // gave 211100.
    ASSERT_TRUE(m_ledger->LookupDruhAccounts(u"TRZBA"_s, md, d));
    EXPECT_EQ(md, u"211000"_s);
    EXPECT_FALSE(m_ledger->LookupDruhAccounts(u"NIC"_s, md, d));
    EXPECT_EQ(m_ledger->LookupDruhSloupec(u"TRZBA"_s), u"P1"_s);
}

TEST_P(LedgerServices, DefaultKindForPayingADocument)
{
    // Only four of the company's default kinds are filled in; the cases expecting DEF show that
    // the caller's own default comes back when no kind applies.
    SetFirma({u"DruhFAP"_s, u"DruhZFAP"_s, u"DruhFAV"_s, u"DruhOstatniPohl"_s},
             {u"FAP"_s, u"ZFAP"_s, u"FAV"_s, u"POHL"_s});
    struct Case {
        const char* agenda;
        const char* typ;
        const char* direction;
        const char* kind;
    };
    const Case cases[] = {
        {"PF", "F", "V", "FAP"}, {"PF", "Z", "V", "ZFAP"},
        {"VF", "F", "P", "FAV"}, {"VF", "Z", "P", "DEF"},  // no advance kind set
        {"P", "", "P", "POHL"},  {"P", "", "V", "DEF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_ledger->GetDefaultDruhForDocument(QString::fromUtf8(c.agenda), QString::fromUtf8(c.typ), u"DEF"_s,
                                                      QString::fromUtf8(c.direction)),
                  QString::fromUtf8(c.kind))
            << c.agenda << c.typ << c.direction;
}

TEST_P(LedgerServices, KindAndVatMustAgree)
{
    // A kind counts as one for VAT documents when its TypDPH is filled; BEZ leaves it empty.
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s}, {u"SDPH"_s, u"U"_s});
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s}, {u"BEZ"_s});
    QString message;
    // True means that kind and document disagree, and the message then explains in which way.
    EXPECT_TRUE(m_ledger->CheckDruhMatchesVat(u"SDPH"_s, false, QDate(), message));
    EXPECT_EQ(message,
              u"Použitý druh účtování SDPH je nastaven pro doklad s DPH. Zkontrolujte, zda se skutečně jedná "
              u"o doklad bez DPH nebo použijte jiný druh účtování."_s);
    EXPECT_TRUE(m_ledger->CheckDruhMatchesVat(u"BEZ"_s, true, QDate(), message));
    EXPECT_EQ(message,
              u"Použitý druh účtování BEZ není nastaven pro doklad s DPH. Zkontrolujte, zda se jedná o doklad "
              u"s DPH nebo použijte jiný druh účtování."_s);
    // Agreement also has to empty the message, which still holds the text of the call before.
    EXPECT_FALSE(m_ledger->CheckDruhMatchesVat(u"SDPH"_s, true, QDate(), message));
    EXPECT_TRUE(message.isEmpty());
    // With the data closed the kind cannot be looked up, and the check stays silent. The same
    // arguments gave true at the start of the test.
    m_ledger->CloseData();
    EXPECT_FALSE(m_ledger->CheckDruhMatchesVat(u"SDPH"_s, false, QDate(), message));
}

TEST_P(LedgerServices, VatToleranceOfSplitGrossAmounts)
{
    struct Case {
        bool basic;
        double base, vat;
        bool out;
    };
    // Rates 19 % and 9 %, hundredths.
    const Case cases[] = {
        {true, 0.0, 0.0, false},
        {true, 1000.0, 190.0, false},
        {true, 1000.0, 190.50, false},  // within half a crown
        {true, 1000.0, 191.0, true},
        {false, 1000.0, 90.0, false},
        {false, 1000.0, 190.0, true},  // basic VAT on a reduced-rate base
        // A gross price of 119 split by the coefficient: base 100.01, VAT 18.99.
        {true, 100.01, 18.99, false},
        {true, 0.0, 5.0, true},
    };
    // The expected VAT is the base times the chosen rate, and the difference decides. From 1000 at
    // 19 % comes 190, so 190.50 is off by 0.50 and passes, while 191 is off by 1 and does not. For
    // 100.01 the tax is 19.0019, about 0.01 from 18.99. A zero base expects no VAT, so 5 is out of
    // tolerance.
    for (const Case& c : cases)
        EXPECT_EQ(m_ledger->IsVatAmountOutOfTolerance(c.basic, 9.0, 19.0, c.vat, c.base), c.out)
            << c.basic << " " << c.base << " " << c.vat;
}

TEST_P(LedgerServices, AmountsWithoutVatReturnLineByLayout)
{
    // In the newer columns the basic rate has a line for both base and tax, in the V11 columns
    // only for the base. The reduced rate and the untaxed amount have none in either.
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"ERadekZakladZ"_s, u"ERadekDanZ"_s, u"RadekV11ZakladZ"_s},
           {u"U"_s, u"1"_s, u"1"_s, u"100"_s});
    QStringList list;
    // The amounts are base and tax at the basic rate, base and tax at the reduced rate, and the
    // untaxed amount. Zeros are not reported, so the types without a line do no harm here.
    EXPECT_FALSE(m_ledger->ListAmountsWithoutVatReturnLine(u"U"_s, 1000, 190, 0, 0, 0, Day(2008, 1, 1), list));
    EXPECT_TRUE(m_ledger->ListAmountsWithoutVatReturnLine(u"U"_s, 1000, 190, 100, 0, 50, Day(2008, 1, 1), list));
    // The reduced tax was passed as 0 and is therefore not listed beside its base.
    EXPECT_EQ(list, (QStringList{u"základ daně ve snížené sazbě"_s, u"nezdanitelné plnění"_s}));
    // Before May 2004 the older layout counts: the tax line is missing there.
    EXPECT_TRUE(m_ledger->ListAmountsWithoutVatReturnLine(u"U"_s, 1000, 190, 0, 0, 0, Day(2003, 6, 1), list));
    // The list holds only this call's finding, so each call starts it afresh instead of adding to
    // it.
    EXPECT_EQ(list, (QStringList{u"daň v základní sazbě"_s}));

    // RC fills both ERadekDanZ and ERadekDanZx, and its amount becomes 0; U fills only the first,
    // and its 190 comes back unchanged.
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"ERadekDanZ"_s, u"ERadekDanZx"_s}, {u"RC"_s, u"10"_s, u"43"_s});
    EXPECT_DOUBLE_EQ(m_ledger->VatTypeAmountOrZero(u"RC"_s, 190.0), 0.0);
    EXPECT_DOUBLE_EQ(m_ledger->VatTypeAmountOrZero(u"U"_s, 190.0), 190.0);
}

TEST_P(LedgerServices, RollUpSumsEqualTheAnalyticSums)
{
    // The sums go to the account named by the first three digits: 311100, 311200 and 311300 all
    // count towards 311.
    AddAccount(u"311"_s, 0, 0, 0, 0);
    AddAccount(u"311100"_s, 100.10, 20.0, 300.0, 50.0);
    AddAccount(u"311200"_s, 0.20, 5.0, 40.0, 60.55);
    AddAccount(u"311300"_s, 1.0, 2.0, 3.0, 4.0);
    AddAccount(u"321"_s, 7.0, 7.0, 7.0, 7.0);
    m_ledger->RollUpSyntheticAccount(u"311100"_s, false);
    // PSMD is 100.10 + 0.20 + 1.00 = 101.30 and ObratD is 50.00 + 60.55 + 4.00 = 114.55.
    // EXPECT_DOUBLE_EQ tolerates only the last few bits, so an error built up while adding would
    // show.
    const double analytic[4] = {101.30, 27.0, 343.0, 114.55};
    const char* fields[4] = {"PSMD", "PSD", "ObratMD", "ObratD"};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(RozvrhValue(u"311"_s, QString::fromUtf8(fields[i])), analytic[i]) << fields[i];
    EXPECT_EQ(RozvrhValue(u"311"_s, u"PocetAU"_s), 3);
    // 321 has another prefix and must keep its values.
    EXPECT_EQ(RozvrhValue(u"321"_s, u"PSMD"_s), 7.0);
    // The account about to be removed no longer counts.
    m_ledger->RollUpSyntheticAccount(u"311300"_s, true);
    // The row of 311300 is still in the table; the true passed above leaves it out. Three accounts
    // become two, and 101.30 less its 1.00 gives 100.30.
    EXPECT_EQ(RozvrhValue(u"311"_s, u"PocetAU"_s), 2);
    EXPECT_DOUBLE_EQ(RozvrhValue(u"311"_s, u"PSMD"_s), 100.30);
    // A synthetic account rolls nothing up.
    m_ledger->RollUpSyntheticAccount(u"321"_s, false);
    EXPECT_EQ(RozvrhValue(u"321"_s, u"PocetAU"_s), 0);
}

TEST_P(LedgerServices, RollUpRefusesALockedSyntheticRow)
{
    AddAccount(u"311"_s, 0, 0, 0, 0);
    AddAccount(u"311100"_s, 1, 0, 0, 0);
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"S1"_s, 1});
    db::RecordLocks other(*m_shared, {u"Novák"_s, u"S2"_s, 2});
    other.acquire(m_shared->requireTable(u"LROZVRH.DB"_s), u"311"_s);
    // The register has to carry locks of its own station, so that the row of 311 held by the other
    // one is seen as foreign.
    m_ledger->taRozvrh.SetRecordLocks(&mine);
    // Here a locked row comes as an EngineError, unlike the advance of a series, which returns a
    // refusal. Callers have to be ready to catch it.
    try {
        m_ledger->RollUpSyntheticAccount(u"311100"_s, false);
        ADD_FAILURE() << "no lock error";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.message(), u"Záznam uzamčen uživatelem Novák."_s);
    }
    // The lock object is local, so the register gives it up before the test ends.
    m_ledger->taRozvrh.SetRecordLocks(nullptr);
    // The analytic account holds 1 in PSMD, so 0 shows that nothing was written before the lock
    // was noticed.
    EXPECT_EQ(RozvrhValue(u"311"_s, u"PSMD"_s), 0.0);
}

TEST_P(LedgerServices, ColumnBudgetIsTheSumOfItsKinds)
{
    Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Rozpocet"_s}, {u"P1"_s, 0.0});
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Sloupec"_s, u"Rozpocet"_s}, {u"A"_s, u"P1"_s, 100.25});
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Sloupec"_s, u"Rozpocet"_s}, {u"B"_s, u"P1"_s, 50.5});
    // This kind belongs to column P2. Its large budget would stand out at once if the sum ignored
    // the column.
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Sloupec"_s, u"Rozpocet"_s}, {u"C"_s, u"P2"_s, 1000.0});
    m_ledger->UpdateSloupecRozpocet(u"P1"_s);
    // 100.25 + 50.5 makes 150.75. The statement needs no condition, because only one column row
    // was inserted.
    EXPECT_DOUBLE_EQ(
        Scalar(u"SELECT \"Rozpocet\" FROM %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"LSLOUPCE.DB"_s))))
            .toDouble(),
        150.75);
}

TEST_P(LedgerServices, CurrencyConversionRoundsToSixDecimals)
{
    double result = -1;
    QString error;
    // The arguments are the currency, the quantity the rate applies to, the rate and the amount.
    // Despite a rate of 25.5 the amount stays 10, as the option is still off.
    ASSERT_TRUE(m_ledger->ConvertCurrencyAmount(u"EUR"_s, 1, 25.5, 10.0, result, error));
    EXPECT_DOUBLE_EQ(result, 10.0);  // the company keeps no foreign currencies
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    // A quantity of 0 is taken as 1, so it never divides by zero. 25.123456789 times 3 is
    // 75.370370367, which rounds to 75.370370.
    ASSERT_TRUE(m_ledger->ConvertCurrencyAmount(u"EUR"_s, 0, 25.123456789, 3.0, result, error));
    EXPECT_DOUBLE_EQ(result, 75.370370);
    // The rate is for 100 units: 1000 / 100 * 8.5 = 85.
    ASSERT_TRUE(m_ledger->ConvertCurrencyAmount(u"HUF"_s, 100, 8.5, 1000.0, result, error));
    EXPECT_DOUBLE_EQ(result, 85.0);
    // An empty currency means the home currency, so quantity and rate are ignored.
    ASSERT_TRUE(m_ledger->ConvertCurrencyAmount(QString(), 100, 8.5, 1000.0, result, error));
    EXPECT_DOUBLE_EQ(result, 1000.0);
    // The product is beyond the range of a double. The call reports failure, sets the result to 0
    // and does not hand out an infinity.
    EXPECT_FALSE(m_ledger->ConvertCurrencyAmount(u"XXX"_s, 1e-300, 1e300, 1e300, result, error));
    EXPECT_EQ(result, 0.0);
    EXPECT_EQ(error, u"Nelze provést přepočet měny XXX, došlo k chybě při přepočtu, zkontrolujte seznam měn."_s);
}

TEST_P(LedgerServices, RatesAreFoundBackOverWeekendsAndHolidays)
{
    // The calendar of the general registers: 28 October is a holiday.
    db::DatabaseOptions options = db::Database::defaultOptions();
    // Opening has to create the database file, since the test sets up the general registers by
    // itself.
    options.create = true;
    db::Database general(u"PelornGL"_s);
    general.setOptions(options);
    general.setPath(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
    general.open();
    ASSERT_TRUE(tables::MakeTablesG1(general));
    // The holiday is stored by month and day, with no year.
    general.exec(db::SqlBuilder::insert(general.requireTable(u"GSVATKY.DB"_s), {u"Mesic"_s, u"Den"_s, u"Svatek"_s},
                                        {10, 28, true}));
    // The databases are set only after the last ASSERT, so an early return cannot leave a pointer
    // to the local database behind.
    data::SetGeneralDatabases(&general, &programDb());
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, 24.0, 1.0});
    // Friday 24 October 2008 has a rate; Monday 27 a rate; Tuesday 28 is a holiday.
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, Day(2008, 10, 24), 24.5});
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, Day(2008, 10, 27), 24.75});
    struct Case {
        QDate date;
        double rate;
        bool fromTable;
    };
    // The search goes back only over days off. Sunday 26 passes Saturday and stops at Friday 24,
    // and the holiday on Tuesday 28 stops at Monday 27. Wednesday 29 is a working day, so it does
    // not borrow Monday's 24.75 but falls back to the 24.0 stored with the currency.
    const Case cases[] = {
        {Day(2008, 10, 24), 24.5, true},  {Day(2008, 10, 25), 24.5, true},  // Saturday
        {Day(2008, 10, 26), 24.5, true},                                    // Sunday
        {Day(2008, 10, 28), 24.75, true},                                   // the holiday
        {Day(2008, 10, 29), 24.0, false},  // a working day without its rate: the stored rate
        {Day(2008, 11, 20), 24.0, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that never sets the flag fails
        // the test.
        bool fromTable = !c.fromTable;
        EXPECT_DOUBLE_EQ(m_ledger->GetCurrencyRateForDate(u"EUR"_s, c.date, &fromTable), c.rate)
            << c.date.toString().toStdString();
        EXPECT_EQ(fromTable, c.fromTable) << c.date.toString().toStdString();
    }
    // A currency that is not in the list gives the rate 0, and callers must not divide by it.
    EXPECT_DOUBLE_EQ(m_ledger->GetCurrencyRateForDate(u"USD"_s, Day(2008, 10, 24)), 0.0);
    // The general database is a local of this test and is about to be destroyed.
    data::SetGeneralDatabases(nullptr, nullptr);
}

TEST_P(LedgerServices, AddressBookLookupsAndChecks)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Misto"_s, u"BaUcet"_s, u"ICO"_s},
           {u"ALFA"_s, u"Alfa s.r.o."_s, u"Brno"_s, u"19-2000145399"_s, u"27082440"_s});
    Insert(u"LSTRED.DB"_s, {u"Stredisko"_s, u"Nazev"_s}, {u"S1"_s, u"Dílna"_s});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"211000"_s, u"Pokladna"_s});
    EXPECT_EQ(m_ledger->LookupAdresyField(u"ALFA"_s, u"BaUcet"_s), u"19-2000145399"_s);
    EXPECT_EQ(m_ledger->LookupAdresyField(u"BETA"_s, u"BaUcet"_s), QString());
    // The field name has to match a column of the table. This one matches none and contains a
    // quote, so the lookup gives an empty text and no SQL error.
    EXPECT_EQ(m_ledger->LookupAdresyField(u"ALFA"_s, u"Nazev\" from x --"_s), QString());
    // A field named in another case is the table's field; one added while
    // the company is open is found too.
    EXPECT_EQ(m_ledger->LookupAdresyField(u"ALFA"_s, u"ico"_s), u"27082440"_s);
    // The column is added after lookups have already read the table, so a field list remembered
    // from then would not know it.
    db::TableDef adresyDef = m_shared->tableDef(u"LADRESY.DB"_s);
    adresyDef.fields.push_back({u"Prezdivka"_s, db::FieldType::String, 20});
    m_shared->addMissingFields(adresyDef);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LADRESY.DB"_s), {u"Prezdivka"_s}, {u"Alfička"_s},
                                          db::SqlBuilder::equals({u"Firma"_s}, {u"ALFA"_s})));
    EXPECT_EQ(m_ledger->LookupAdresyField(u"ALFA"_s, u"PREZDIVKA"_s), u"Alfička"_s);
    EXPECT_EQ(m_ledger->LookupAdresyField(u"ALFA"_s, u"Prezdivka2"_s), QString());
    // The name and the town are joined by a slash and a space.
    EXPECT_EQ(m_ledger->LookupAdresyNazevInformativni(u"ALFA"_s), u"Alfa s.r.o./ Brno"_s);
    EXPECT_EQ(m_ledger->LookupAdresyMisto(u"ALFA"_s), u"Brno"_s);
    EXPECT_EQ(m_ledger->LookupAdresyBaUcet(u"ALFA"_s), u"19-2000145399"_s);
    EXPECT_EQ(m_ledger->LookupStrediskoNazev(u"S1"_s), u"Dílna"_s);
    EXPECT_EQ(m_ledger->LookupUcetNazev(u"211000"_s), u"Pokladna"_s);
    EXPECT_EQ(m_ledger->LookupZakazkaNazev(u"Z1"_s), QString());

    auto& adresy = m_ledger->taAdresy;
    adresy.Refresh();
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"ALFA"_s));
    data::TCheckList list;
    // False means that nothing was found, both for errors and for warnings.
    EXPECT_FALSE(m_ledger->CheckAddressErrors(list, nullptr));
    EXPECT_FALSE(m_ledger->CheckAddressWarnings(list, nullptr));
    adresy.SetConfirmUsrPost(false);
    // The changes are never posted. The checks therefore have to read the edited values of the
    // current record and not the stored row.
    adresy.Edit();
    adresy.FieldByName(u"SpecSym"_s)->SetAsString(u"12A"_s);
    // The last digit is raised by one, and the account's below is lowered by one, so each number
    // just fails its modulo 11 check.
    adresy.FieldByName(u"ICO"_s)->SetAsString(u"27082441"_s);
    adresy.FieldByName(u"BaUcet"_s)->SetAsString(u"19-2000145398"_s);
    EXPECT_TRUE(m_ledger->CheckAddressErrors(list, nullptr));
    // The wrong company number and account are absent here, because they count as warnings and do
    // not belong to the errors.
    EXPECT_EQ(list.Lines, (QStringList{u"L022 Specifický symbol 12A smí obsahovat pouze číslice."_s}));
    list.Clear();
    // Passing a field limits the check to it: the account is wrong too but is not reported. With
    // nullptr below, both are.
    EXPECT_TRUE(m_ledger->CheckAddressWarnings(list, adresy.FieldByName(u"ICO"_s)));
    EXPECT_EQ(list.Lines, (QStringList{u"L030 IČO 27082441 neodpovídá kontrole modulo 11."_s}));
    list.Clear();
    EXPECT_TRUE(m_ledger->CheckAddressWarnings(list, nullptr));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Lines.value(1), u"L031 Číslo účtu 19-2000145398 neodpovídá kontrole modulo 11."_s);
    adresy.Cancel();
}

TEST_P(LedgerServices, TextsAreCompletedAndAddedByTheCompanysOptions)
{
    // Both options are still off, so a text is neither added nor completed.
    EXPECT_FALSE(m_ledger->AddTextToTexty(u"Nákup materiálu"_s));
    EXPECT_EQ(m_ledger->CompleteFromTexty(u"Ná"_s), QString());
    SetFirma({u"PridavatTextyDoSez"_s, u"DoplnovatText"_s}, {true, true});
    EXPECT_TRUE(m_ledger->AddTextToTexty(u"Nákup materiálu"_s));
    // A repeated text and a blank one are turned down, which is why two rows are counted below
    // after four attempts.
    EXPECT_FALSE(m_ledger->AddTextToTexty(u"Nákup materiálu"_s));
    EXPECT_FALSE(m_ledger->AddTextToTexty(u"   "_s));
    EXPECT_TRUE(m_ledger->AddTextToTexty(u"Nájem"_s));
    EXPECT_EQ(CountRows(u"LTEXTY.DB"_s), 2);
    // "Nájem" also begins with "Ná", so the third letter is needed to single out one text.
    EXPECT_EQ(m_ledger->CompleteFromTexty(u"Nák"_s), u"Nákup materiálu"_s);
    EXPECT_EQ(m_ledger->CompleteFromTexty(u"Xy"_s), QString());
}

TEST_P(LedgerServices, RecordHelpersOnRegisterTables)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Misto"_s, u"Splatnost"_s},
           {u"ALFA"_s, u"Alfa s.r.o."_s, u"Brno"_s, 14});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Misto"_s, u"Splatnost"_s},
           {u"BETA"_s, u"Beta a.s."_s, u"Brno"_s, 30});
    auto& adresy = m_ledger->taAdresy;
    adresy.Refresh();
    // Stands on BETA while the helpers look for ALFA, so a helper that moved the data set would be
    // caught by the position check.
    ASSERT_TRUE(adresy.Locate(u"Firma"_s, u"BETA"_s));
    EXPECT_TRUE(RecExistsByTwoFields(adresy, u"Firma"_s, u"ALFA"_s, u"Misto"_s, u"Brno"_s));
    EXPECT_FALSE(RecExistsByTwoFields(adresy, u"Firma"_s, u"ALFA"_s, u"Misto"_s, u"Praha"_s));
    EXPECT_TRUE(TableHasFieldValue(adresy, u"Nazev"_s, u"Alfa s.r.o."_s));
    EXPECT_FALSE(TableHasFieldValue(adresy, u"Nazev"_s, u"Gama"_s));
    EXPECT_EQ(adresy.FieldByName(u"Firma"_s)->AsString(), u"BETA"_s);  // the position stays

    EXPECT_EQ(CountRecordsWhere(*m_shared, u"LADRESY.DB"_s, db::SqlBuilder::equals({u"Misto"_s}, {u"Brno"_s})), 2);
    // -1 tells a table that does not exist from one with no matching record, which would give 0.
    EXPECT_EQ(CountRecordsWhere(*m_shared, u"LNEEXISTUJE.DB"_s, {}), -1);
    EXPECT_EQ(MaxIntFieldWhere(*m_shared, u"Splatnost"_s, u"LADRESY.DB"_s, {}), 30);
    // With no matching row there is no maximum, and the helper gives 0, which looks the same as a
    // stored 0.
    EXPECT_EQ(MaxIntFieldWhere(*m_shared, u"Splatnost"_s, u"LADRESY.DB"_s,
                               db::SqlBuilder::equals({u"Misto"_s}, {u"Ostrava"_s})),
              0);

    // Required fields: an empty text, a missing date; other classes pass.
    data::TCheckList list;
    int count = 0;
    adresy.Edit();
    adresy.FieldByName(u"Nazev"_s)->Clear();
    adresy.FieldByName(u"Nazev"_s)->SetDisplayLabel(u"Název"_s);
    // The last argument chooses the short message: true leaves only the first sentence, false adds
    // the request to enter a value. The display label is set beforehand because the message names
    // the field by it.
    CheckRequiredField(adresy.FieldByName(u"Nazev"_s), list, count, true);
    CheckRequiredField(adresy.FieldByName(u"Splatnost"_s), list, count, false);
    adresy.Cancel();
    auto& firma = m_ledger->taFirma;
    firma.Edit();
    firma.FieldByName(u"RejstrikDatum"_s)->SetDisplayLabel(u"Datum zápisu"_s);
    CheckRequiredField(firma.FieldByName(u"RejstrikDatum"_s), list, count, false);
    // Two of the three checked fields were empty; Splatnost holds 30 and adds nothing.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list.Lines, (QStringList{u"Nezadaná hodnota údaje Název."_s,
                                       u"Nezadaná hodnota údaje Datum zápisu. Údaj musí obsahovat nějakou hodnotu, "
                                       u"zadejte ji."_s}));
    // One list can collect fields of several tables, here the address book and the company.
    EXPECT_EQ(list.Fields.back(), firma.FieldByName(u"RejstrikDatum"_s));

    // Null amounts become 0 once the date is there.
    TField* rozdil = firma.FieldByName(u"UctNedoplatkuRozdil"_s);
    TField* proc = firma.FieldByName(u"MaxProcRozdilDPHPrizn"_s);
    rozdil->Clear();
    proc->SetAsFloat(2.5);
    // The date is still empty, so the cleared amount has to stay null. Amount positions that are
    // not needed may be passed as nullptr.
    ZeroNullAmountsIfDated(firma.FieldByName(u"RejstrikDatum"_s), rozdil, proc, nullptr, nullptr, nullptr);
    EXPECT_TRUE(rozdil->IsNull());
    firma.FieldByName(u"RejstrikDatum"_s)->SetAsDate(Day(2008, 1, 1));
    ZeroNullAmountsIfDated(firma.FieldByName(u"RejstrikDatum"_s), rozdil, proc, nullptr, nullptr, nullptr);
    EXPECT_FALSE(rozdil->IsNull());
    EXPECT_EQ(rozdil->AsFloat(), 0.0);
    // Only nulls are filled in; an amount already entered keeps its value.
    EXPECT_EQ(proc->AsFloat(), 2.5);
    // Cancelling drops the date and the amounts, so the company's stored record stays as it was.
    firma.Cancel();
}
