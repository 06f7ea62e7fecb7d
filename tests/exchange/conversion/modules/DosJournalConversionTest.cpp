// The journal of the DOS edition in the conversion of older companies, on
// both engines: the money journal turned into documents, its allocations
// into the lines of the journal, the payments of earlier years and the
// opening subledger balances, read from old files that the tests write
// byte by byte and run through the module's entry in the company's unit.
#include "documents/data/DocumentsTestSupport.h"
#include "exchange/conversion/modules/OldCompanyTest.h"
#include "foundation/fand/FandTestFiles.h"

#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGOlderInst.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "exchange/conversion/modules/QCnvCDosJournal.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "foundation/fand/QGFandCatalog.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace pelorn::exchange::conversion::test {
namespace {

using data::TConversionRun;
using data::TConversionSource;
using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

QString JoinLines(const QStringList& lines) { return lines.join(u'\n'); }
std::string Str(const QString& text) { return text.toStdString(); }

const TLayout kUdenik = {{u"Datum", 'D'},        {u"Doklad1", 'A', 12}, {u"Doklad2", 'A', 12}, {u"PárZn", 'A', 12},
                         {u"Symboly", 'A', 20},  {u"Text", 'A', 20},    {u"Druh", 'A', 5},     {u"Firma", 'A', 5},
                         {u"Středisko", 'A', 5}, {u"Výkon", 'A', 5},    {u"Zakázka", 'A', 5},  {u"Pozn", 'A', 20},
                         {u"ÚčetMD", 'A', 6},    {u"ÚčetD", 'A', 6},    {u"Celkem", 'R'},      {u"DatumDPH", 'D'},
                         {u"DPHz", 'R'},         {u"DPHs", 'R'},        {u"Kdo_Edit", 'A', 5}, {u"Kdy_Edit", 'D'},
                         {u"Částka", 'R'},       {u"VCizíMěně", 'R'},   {u"TypDPH", 'A', 5},   {u"ZáklDPHz", 'R'},
                         {u"ZáklDPHs", 'R'},     {u"BezDaně", 'R'},     {u"Kurz", 'R'},        {u"Měna", 'A', 3},
                         {u"Kdy_Poř", 'R'},      {u"Pořadí", 'R'},      {u"RozúčVět", 'R'}};
const TLayout kUdenik1 = {{u"Středisko", 'A', 5}, {u"Výkon", 'A', 5},  {u"Zakázka", 'A', 5},
                          {u"Pozn", 'A', 20},     {u"ÚčetMD", 'A', 6}, {u"ÚčetD", 'A', 6},
                          {u"Částka", 'R'},       {u"Kdy_Poř", 'R'},   {u"Pořadí", 'R'}};
const TLayout kUsaldop = {{u"Datum", 'D'},     {u"Doklad1", 'A', 12}, {u"Doklad2", 'A', 12},
                          {u"PárZn", 'A', 12}, {u"Text", 'A', 20},    {u"Účet", 'A', 6},
                          {u"Str", 'A', 1},    {u"Částka", 'R'},      {u"Firma", 'A', 5}};

// One money-journal record: designation, paid document, symbols, kind,
// accounts, amount, the old pair, currency and foreign-currency amount.
QVariantList MoneyRecord(const QString& doklad1, const QString& doklad2, const QString& symboly, const QString& druh,
                         const QString& ucetMD, const QString& ucetD, double celkem, double kdyPor, double poradi,
                         const QString& mena = u"CZK"_s, double cizi = 0)
{
    return {QDate(2008, 5, 6),
            doklad1,
            doklad2,
            u"PZ1"_s,
            symboly,
            doklad1 + u" text"_s,
            druh,
            QString(),
            u"S1"_s,
            u"V1"_s,
            u"Z1"_s,
            u"Poznámka"_s,
            ucetMD,
            ucetD,
            celkem,
            QDate(),
            0,
            0,
            u"ADM"_s,
            QDate(2008, 5, 7),
            celkem,
            cizi,
            u""_s,
            0,
            0,
            0,
            1,
            mena,
            kdyPor,
            poradi,
            0};
}
// One allocation of the money-journal line of the pair.
QVariantList Allocation(double kdyPor, double poradi, const QString& ucetMD, const QString& ucetD, double castka)
{
    return {u"S2"_s, u"V2"_s, u"Z2"_s, u"Rozúčtování"_s, ucetMD, ucetD, castka, kdyPor, poradi};
}

class DosJournalConversion : public TOldCompanyTest {
protected:
    // The general registers keep their VAT rates.
    DosJournalConversion() { m_vatRates2008 = false; }
    void SetUp() override
    {
        TOldCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallDocumentsConversion();
        SetFirma({u"Mena"_s}, {u"CZK"_s});
        m_ledger->taFirma.Refresh();
    }

    // The module's entry as a company transfer runs it, in one unit of
    // work committed when nothing failed. False when the company failed.
    bool Convert() { return RunModule(*m_documents, TConversionSource::PelornDos); }

    // The rows of a query of the test's own as "a|b|c" (null as "-"),
    // sorted as texts.
    QString Query(const QString& sql)
    {
        db::Statement st = m_shared->prepare(SqlBuilder().raw(sql));
        QStringList rows;
        while (st.next()) {
            QStringList values;
            for (int i = 0; i < st.columnCount(); ++i)
                values << (st.isNull(i) ? u"-"_s : st.value(i).toString());
            rows << values.join(u'|');
        }
        rows.sort();
        return JoinLines(rows);
    }
    QString T(const QString& table) { return db::quoteIdentifier(m_shared->requireTable(table)); }
    // The lines of the log from the step's title line up to the next title.
    QStringList StepLog(const QString& title, int occurrence = 0) const
    {
        const QStringList all = Log();
        qsizetype from = -1;
        for (int i = 0; i <= occurrence; ++i)
            from = all.indexOf(title, from + 1);
        if (from < 0)
            return {};
        QStringList lines{all.at(from)};
        for (qsizetype i = from + 1; i < all.size(); ++i) {
            if (all.at(i).startsWith(u"Import "_s) || all.at(i).startsWith(u"Inicializace "_s))
                break;
            lines << all.at(i);
        }
        return lines;
    }
};

// The money journal and its allocations: repeated designations suffixed,
// bank statement lines one statement keyed by record number, the symbols,
// unknown series and blank designations refused and counted, a repeated
// old pair refused alone, the direction from the series' account or the
// paid receivable, an empty currency; each allocation a journal line of
// its document, an allocation without its line counted; the archive part's
// allocations read the archive's lines only.
TEST_P(DosJournalConversion, DosJournal)
{
    AddSeries(u"PP"_s, u"0001"_s, u"P"_s, u"211000"_s);
    AddSeries(u"BV"_s, u"0001"_s, u"B"_s, u"221000"_s);
    AddSeries(u"ID"_s, u"0001"_s, u"ID"_s);
    AddSeries(u"FP"_s, u"0001"_s, u"PZ"_s, u"311000"_s);
    // A receivable of the DOS edition that the journal gives its accounts.
    Insert(u"Cpz.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"TypDokladu"_s, u"SmerPlatby"_s,
            u"ZpusobUctovani"_s, u"Uctovano"_s, u"Celkem"_s},
           {u"FP"_s, u"0008"_s, u"FP0008"_s, u"PZ"_s, u"F"_s, u"V"_s, u"?"_s, u"N"_s, 500.0});
    // A journal line of an earlier conversion: the main file replaces the journal.
    Insert(u"Cdenik.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s}, {u"P"_s, u"0100"_s, 0, 0});

    WriteOld(u"UDENIK"_s, kUdenik,
             {
                 MoneyRecord(u"PP0001"_s, {}, u"v/123,k/0308"_s, {}, u"211000"_s, u"604000"_s, 100, 1, 1),
                 MoneyRecord(u"PP0001"_s, {}, u"12/34"_s, {}, u"518000"_s, u"211000"_s, 50, 1, 2),
                 MoneyRecord(u" PP1"_s, {}, u" 5678"_s, u"PR"_s, u"518000"_s, u"211000"_s, 20, 1, 3),
                 MoneyRecord(u"BV5"_s, {}, {}, {}, u"221000"_s, u"311000"_s, 300, 2, 1),
                 MoneyRecord(u"BV5"_s, {}, {}, {}, u"321000"_s, u"221000"_s, 200, 2, 2),
                 MoneyRecord(u"XX9"_s, {}, {}, {}, u"211000"_s, u"604000"_s, 10, 3, 1),
                 MoneyRecord(u"  "_s, {}, {}, {}, u"211000"_s, u"604000"_s, 10, 3, 2),
                 MoneyRecord(u"ID0003"_s, {}, {}, {}, u"518000"_s, u"321000"_s, 10, 1, 1),
                 MoneyRecord(u"ID2"_s, {}, {}, {}, u"518000"_s, u"321000"_s, 1000, 4, 1, u""_s, 40),
                 MoneyRecord(u"FP7"_s, {}, {}, {}, u"311000"_s, u"604000"_s, 1210, 5, 1),
                 MoneyRecord(u"ID4"_s, u"FP7"_s, {}, {}, u"221000"_s, u"311000"_s, 1210, 6, 1),
                 MoneyRecord(u"FP8"_s, {}, {}, {}, u"518000"_s, u"321000"_s, 500, 7, 1),
             });
    WriteOld(u"UDENIK1"_s, kUdenik1,
             {Allocation(1, 1, u"211000"_s, u"604000"_s, 100), Allocation(1, 2, u"518000"_s, u"211000"_s, 50),
              Allocation(1, 3, u"518000"_s, u"211000"_s, 20), Allocation(2, 1, u"221000"_s, u"311000"_s, 300),
              Allocation(2, 2, u"321000"_s, u"221000"_s, 200), Allocation(9, 9, u"211000"_s, u"604000"_s, 1),
              Allocation(4, 1, u"518000"_s, u"321000"_s, 1000), Allocation(5, 1, u"311000"_s, u"604000"_s, 1000),
              Allocation(5, 1, u"311000"_s, u"343100"_s, 210), Allocation(6, 1, u"221000"_s, u"311000"_s, 1210),
              Allocation(7, 1, u"518000"_s, u"321000"_s, 500)});
    // The archive part: its pair (1, 1) is its own line, not the main file's.
    WriteOld(u"UDENIK"_s, kUdenik, {MoneyRecord(u"PP9"_s, {}, {}, {}, u"211000"_s, u"604000"_s, 70, 1, 1)},
             u"UDENIKa.000"_s);
    WriteOld(u"UDENIK1"_s, kUdenik1, {Allocation(1, 1, u"211000"_s, u"602000"_s, 70)}, u"UDENIK1a.000"_s);
    QList<int> steps;
    m_run.TableProgress = [&](int current, int, const QString&) {
        if (current > 0)
            steps << current;
        return true;
    };
    ASSERT_TRUE(Convert()) << Str(JoinLines(m_run.Lines()));
    EXPECT_EQ(steps, (QList<int>{3, 4, 5, 6}));

    // The documents.
    EXPECT_EQ(Str(JoinLines(Rows(u"CPokl.DB"_s, {u"Doklad"_s, u"DoklCislo"_s, u"VarSym"_s, u"SmerPlatby"_s, u"Druh"_s,
                                                 u"CastkaVlastni"_s, u"Uctovano"_s}))),
              Str(JoinLines({u"PP0001-b|0001-b|-|V|V|50|A"_s, u"PP0001-c|0001-c|5678|V|PR|20|A"_s,
                             u"PP0001|0001|123|P|P|100|A"_s, u"PP0009|0009|-|P|P|70|A"_s})));
    EXPECT_EQ(Str(JoinLines(Rows(u"CBanka.DB"_s, {u"Doklad"_s}))), Str(u"BV0005"_s));
    EXPECT_EQ(Str(JoinLines(Rows(u"CBankap.DB"_s, {u"DoklCislo"_s, u"Klic"_s, u"SmerPlatby"_s, u"CastkaVlastni"_s}))),
              Str(JoinLines({u"0005|4|P|300"_s, u"0005|5|V|200"_s})));
    EXPECT_EQ(Str(JoinLines(Rows(u"CIntdokl.DB"_s, {u"Doklad"_s, u"Mena"_s, u"Castka"_s, u"CastkaVlastni"_s,
                                                    u"DokladS"_s, u"SmerPlatby"_s}))),
              Str(JoinLines({u"ID0002|CZK|40|1000|-|-"_s, u"ID0004|CZK|1210|1210|FP0007|P"_s})));
    EXPECT_EQ(Str(JoinLines(Rows(u"Cpz.DB"_s, {u"DokladS"_s, u"UcetMD"_s, u"UcetD"_s, u"SmerPlatby"_s,
                                               u"ZpusobUctovani"_s, u"Uctovano"_s, u"Celkem"_s}))),
              Str(JoinLines({u"FP0007|311000|604000|P|A|R|1210"_s, u"FP0008|518000|321000|V|A|R|500"_s})));

    // The journal: one line per allocation with its document's keys,
    // numbered through the file; checked by a query of its own.
    EXPECT_EQ(Str(Query(u"select \"Doklad\", \"Klic\", \"Poradi\", \"UcetMD\", \"UcetD\", \"Celkem\", \"DPH\", "
                        "\"Agenda\", \"VarSym\", \"Stredisko\", \"Poznamka\", \"Mesic\", \"Rok\" from %1"_s.arg(
                            T(u"Cdenik.DB"_s)))),
              Str(JoinLines({
                  u"BV0005|4|3|221000|311000|300|0|B|-|S2|Rozúčtování|5|2008"_s,
                  u"BV0005|5|4|321000|221000|200|0|B|-|S2|Rozúčtování|5|2008"_s,
                  u"FP0007|0|6|311000|604000|1000|0|PZ|-|S2|Rozúčtování|5|2008"_s,
                  u"FP0007|0|7|311000|343100|210|0|PZ|-|S2|Rozúčtování|5|2008"_s,
                  u"FP0008|0|9|518000|321000|500|0|PZ|-|S2|Rozúčtování|5|2008"_s,
                  u"ID0002|0|5|518000|321000|1000|0|ID|-|S2|Rozúčtování|5|2008"_s,
                  u"ID0004|0|8|221000|311000|1210|0|ID|-|S2|Rozúčtování|5|2008"_s,
                  u"PP0001-b|0|1|518000|211000|50|0|P|-|S2|Rozúčtování|5|2008"_s,
                  u"PP0001-c|0|2|518000|211000|20|0|P|5678|S2|Rozúčtování|5|2008"_s,
                  u"PP0001|0|0|211000|604000|100|0|P|123|S2|Rozúčtování|5|2008"_s,
                  u"PP0009|0|0|211000|602000|70|0|P|-|S2|Rozúčtování|5|2008"_s,
              })));
    const SqlBuilder paying = SqlBuilder::equals({u"Doklad"_s}, {u"ID0004"_s});
    EXPECT_EQ(Str(JoinLines(Rows(u"Cdenik.DB"_s, {u"DokladS"_s, u"TypDokladuS"_s, u"SmerPlatby"_s}, paying))),
              Str(u"FP0007|-|P"_s));
    // The change date is the day of the old edit.
    EXPECT_EQ(m_shared
                  ->scalar(SqlBuilder()
                               .raw(u"select "_s)
                               .ident(u"Zmeneno"_s)
                               .raw(u" from "_s)
                               .ident(m_shared->requireTable(u"Cdenik.DB"_s))
                               .raw(u" where "_s)
                               .append(paying))
                  .toDateTime(),
              QDate(2008, 5, 7).startOfDay());

    // The protocol: unknown series not transferred, a blank designation and
    // the repeated pair errors, the allocation without its line an error
    // without a line of its own.
    const QStringList journal = StepLog(u"Import peněžního deníku"_s);
    for (const QString& line :
         {u"Doklad XX9 nemá v dokladových řadách odpovídající řadu."_s, u"  chyba: Nelze určit označení dokladu"_s,
          u"přeneseno záznamů: 9"_s, u"chyb: 2"_s, u"nepřeneseno: 3"_s})
        EXPECT_TRUE(journal.contains(line)) << Str(line) << "\n" << Str(JoinLines(journal));
    EXPECT_EQ(journal.filter(u"ID0003 ID0003 text"_s).size(), 1) << Str(JoinLines(journal));
    EXPECT_EQ(Str(JoinLines(StepLog(u"Import rozúčtování"_s))),
              Str(JoinLines({u"Import rozúčtování"_s, u"přeneseno záznamů: 10"_s, u"chyb: 1"_s, u"nepřeneseno: 1"_s})));
    EXPECT_EQ(Str(JoinLines(StepLog(u"Import rozúčtování"_s, 1))),
              Str(JoinLines({u"Import rozúčtování"_s, u"přeneseno záznamů: 1"_s})));
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << Str(JoinLines(m_boxes.texts));
}

// The remove-slash option splits "PP/15" as PP15; in single-entry books a
// receivable's line writes no document and its allocations no journal
// lines (yet count), and the journal lines take the kind's column.
TEST_P(DosJournalConversion, DosJournalSlashAndSingleEntry)
{
    AddSeries(u"PP"_s, u"0001"_s, u"P"_s, u"211000"_s);
    AddSeries(u"FP"_s, u"0001"_s, u"PZ"_s, u"311000"_s);
    m_ledger->SetFirmaKind(u"J"_s);
    WriteOld(u"UDENIK"_s, kUdenik,
             {MoneyRecord(u"PP/15"_s, {}, {}, u"PR"_s, u"211000"_s, u"604000"_s, 100, 1, 1),
              MoneyRecord(u"FP7"_s, {}, {}, {}, u"311000"_s, u"604000"_s, 1210, 2, 1)});
    WriteOld(u"UDENIK1"_s, kUdenik1,
             {Allocation(2, 1, u"311000"_s, u"604000"_s, 1210), Allocation(1, 1, u"211000"_s, u"604000"_s, 100)});
    m_run.Option = 0x100;
    ASSERT_TRUE(Convert()) << Str(JoinLines(m_run.Lines()));
    EXPECT_EQ(Str(JoinLines(Rows(u"CPokl.DB"_s, {u"Doklad"_s, u"Sloupec"_s}))), Str(u"PP0015|11"_s));
    EXPECT_TRUE(Rows(u"Cpz.DB"_s, {u"DokladS"_s}).isEmpty());
    EXPECT_EQ(Str(Query(u"select \"Doklad\", \"Poradi\", \"Sloupec\" from %1"_s.arg(T(u"Cdenik.DB"_s)))),
              Str(u"PP0015|1|11"_s));
    EXPECT_EQ(Str(JoinLines(StepLog(u"Import rozúčtování"_s))),
              Str(JoinLines({u"Import rozúčtování"_s, u"přeneseno záznamů: 2"_s})));
}

// A document the tables refuse (its number taken by a cash document
// already there) fails its record alone: logged with the engine's reason,
// counted as an error, no line of it kept, so that its allocation finds
// no line either; the next record goes in.
TEST_P(DosJournalConversion, DosJournalRecordFailure)
{
    AddSeries(u"PP"_s, u"0001"_s, u"P"_s, u"211000"_s);
    Insert(u"CPokl.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Text"_s},
           {u"PP0050"_s, u"PP"_s, u"0050"_s, u"Dříve"_s});
    WriteOld(u"UDENIK"_s, kUdenik,
             {MoneyRecord(u"PP50"_s, {}, {}, {}, u"211000"_s, u"604000"_s, 100, 1, 1),
              MoneyRecord(u"PP51"_s, {}, {}, {}, u"211000"_s, u"604000"_s, 200, 1, 2)});
    WriteOld(u"UDENIK1"_s, kUdenik1,
             {Allocation(1, 1, u"211000"_s, u"604000"_s, 100), Allocation(1, 2, u"211000"_s, u"604000"_s, 200)});
    ASSERT_TRUE(Convert()) << Str(JoinLines(m_run.Lines()));
    EXPECT_EQ(Str(JoinLines(Rows(u"CPokl.DB"_s, {u"Doklad"_s, u"Text"_s}))),
              Str(JoinLines({u"PP0050|Dříve"_s, u"PP0051|PP51 text"_s})));
    EXPECT_EQ(Str(Query(u"select \"Doklad\", \"Celkem\" from %1"_s.arg(T(u"Cdenik.DB"_s)))), Str(u"PP0051|200"_s));
    const QStringList journal = StepLog(u"Import peněžního deníku"_s);
    const qsizetype at = journal.indexOf(u"PP50 PP50 text"_s);
    ASSERT_GE(at, 0) << Str(JoinLines(journal));
    EXPECT_TRUE(journal.value(at + 1).startsWith(u"  chyba: "_s)) << Str(JoinLines(journal));
    EXPECT_EQ(Str(JoinLines(journal.mid(journal.size() - 3))),
              Str(JoinLines({u"přeneseno záznamů: 1"_s, u"chyb: 1"_s, u"nepřeneseno: 1"_s})));
    EXPECT_EQ(Str(JoinLines(StepLog(u"Import rozúčtování"_s))),
              Str(JoinLines({u"Import rozúčtování"_s, u"přeneseno záznamů: 1"_s, u"chyb: 1"_s, u"nepřeneseno: 1"_s})));
}

// A money journal without a field the step reads fails the company: the
// message names the file and the field, and nothing of the journal stays.
TEST_P(DosJournalConversion, DosJournalNeedsEveryField)
{
    AddSeries(u"PP"_s, u"0001"_s, u"P"_s, u"211000"_s);
    TLayout layout = kUdenik;
    layout.pop_back();
    QVariantList record = MoneyRecord(u"PP1"_s, {}, {}, {}, u"211000"_s, u"604000"_s, 100, 1, 1);
    record.removeLast();
    WriteOld(u"UDENIK"_s, layout, {record});
    EXPECT_FALSE(Convert());
    const QString protocol = JoinLines(m_run.Lines());
    for (const QString& part : {u"Nebyly nalezeny definice údajů pro"_s, u"UDENIK"_s, u"(RozúčVět)"_s})
        EXPECT_TRUE(protocol.contains(part)) << Str(part) << "\n" << Str(protocol);
    EXPECT_TRUE(Rows(u"CPokl.DB"_s, {u"Doklad"_s}).isEmpty());
}

// Payments of earlier years add up on their receivable, in own and in the
// document's currency; an unknown series and an unknown receivable are
// logged and not transferred. Opening subledger balances replace those
// stored; a repeated designation is suffixed; an unknown series is logged.
// With only-unpaid the opening balances alone follow the receivables.
TEST_P(DosJournalConversion, PastYearPaymentsAndOpeningSubledger)
{
    AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
    for (const auto& [cislo, mena] : {std::pair{u"0015"_s, u"CZK"_s}, std::pair{u"0016"_s, u"EUR"_s}})
        Insert(
            u"Cpz.DB"_s,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"UhrazenoDrive"_s, u"UhrazenoDriveVlastni"_s},
            {u"FV"_s, cislo, u"FV"_s + cislo, mena, 0.0, 0.0});
    Insert(u"CPSSaldo.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {u"OLD"_s, u"1"_s, 0});
    WriteOld(u"UDENIK"_s, kUdenik,
             {MoneyRecord({}, u"FV15"_s, {}, {}, u"221000"_s, u"311000"_s, 100, 1, 1),
              MoneyRecord({}, u"FV15"_s, {}, {}, u"221000"_s, u"311000"_s, 50, 1, 2),
              MoneyRecord({}, u"FV16"_s, {}, {}, u"221000"_s, u"311000"_s, 2500, 1, 3, u"EUR"_s, 100),
              MoneyRecord({}, u"FV16"_s, {}, {}, u"221000"_s, u"311000"_s, 260, 1, 4, u"CZK"_s, 10),
              MoneyRecord({}, u"XX1"_s, {}, {}, u"221000"_s, u"311000"_s, 10, 1, 5),
              MoneyRecord({}, u"FV99"_s, {}, {}, u"221000"_s, u"311000"_s, 10, 1, 6),
              MoneyRecord({}, u" "_s, {}, {}, u"221000"_s, u"311000"_s, 10, 1, 7)},
             u"UDENIKm.000"_s);
    const auto saldo = [](const QString& doklad, double castka) {
        return QVariantList{QDate(2008, 1, 1), doklad, u""_s,  u"PZ"_s, u"Saldo"_s,
                            u"311000"_s,       u"M"_s, castka, u"F1"_s};
    };
    WriteOld(u"USALDOp"_s, kUsaldop,
             {saldo(u"FV15"_s, 1), saldo(u"FV15"_s, 2), saldo(u"FV15"_s, 3), saldo(u"XX1"_s, 4), saldo(u""_s, 5)});
    ASSERT_TRUE(Convert()) << Str(JoinLines(m_run.Lines()));

    EXPECT_EQ(
        Str(Query(u"select \"DokladS\", \"UhrazenoDriveVlastni\", \"UhrazenoDrive\" from %1"_s.arg(T(u"Cpz.DB"_s)))),
        Str(JoinLines({u"FV0015|150|150"_s, u"FV0016|2760|360"_s})));
    const QStringList payments = StepLog(u"Inicializace plateb z archivu minulych let"_s);
    for (const QString& line :
         {u"Doklad XX1 nemá v dokladových řadách odpovídající řadu."_s,
          u"Doklad FV99 není mezi pohledávkami a závazky, jeho platba z minulých let se nepřevádí."_s,
          u"přeneseno záznamů: 4"_s, u"nepřeneseno: 2"_s})
        EXPECT_TRUE(payments.contains(line)) << Str(line) << "\n" << Str(JoinLines(payments));

    EXPECT_EQ(Str(Query(u"select \"Doklad\", \"DoklRada\", \"DoklCislo\", \"Ucet\", \"Strana\", \"Castka\", \"Firma\" "
                        "from %1"_s.arg(T(u"CPSSaldo.DB"_s)))),
              Str(JoinLines({u"FV0015-b|FV|0015-b|311000|M|2|F1"_s, u"FV0015-c|FV|0015-c|311000|M|3|F1"_s,
                             u"FV15|FV|15|311000|M|1|F1"_s})));
    const QStringList balances = StepLog(u"Import počátečních stavů saldokonta"_s);
    for (const QString& line :
         {u"Doklad XX1 nemá v dokladových řadách odpovídající řadu."_s, u"přeneseno záznamů: 3"_s, u"nepřeneseno: 2"_s})
        EXPECT_TRUE(balances.contains(line)) << Str(line) << "\n" << Str(JoinLines(balances));

    // Only unpaid: the payments of earlier years are not read, the opening
    // balances are the third and last step.
    QFile::remove(data::WorkLogFileName());
    m_run.Option = 1;
    QList<int> steps;
    m_run.TableProgress = [&](int current, int total, const QString&) {
        steps << current << total;
        return true;
    };
    ASSERT_TRUE(Convert()) << Str(JoinLines(m_run.Lines()));
    EXPECT_EQ(steps, (QList<int>{0, 3, 3, 3}));
    EXPECT_EQ(Str(Query(u"select \"UhrazenoDriveVlastni\" from %1"_s.arg(T(u"Cpz.DB"_s)))),
              Str(JoinLines({u"150"_s, u"2760"_s})));
    EXPECT_EQ(Rows(u"CPSSaldo.DB"_s, {u"Doklad"_s}).size(), 3);
}

TEST(DosDesignation, SeriesNumberAndSlash)
{
    const QStringList codes{u"P"_s, u"PP"_s, u"FV"_s};
    const struct {
        const char16_t* in;
        bool slash;
        const char16_t *text, *rada, *cislo;
        bool found;
    } cases[] = {{u" PP1 ", false, u"PP1", u"PP", u"0001", true},
                 {u"PP/15", true, u"PP15", u"PP", u"0015", true},
                 {u"PP/15", false, u"PP/15", u"PP", u"0/15", true},
                 {u"XX9", false, u"XX9", u"", u"", false},
                 {u" / ", true, u"", u"", u"", false},
                 {u"FV12345", false, u"FV12345", u"FV", u"12345", true}};
    for (const auto& c : cases) {
        const TDosDesignation d = SplitDosDesignation(QString::fromUtf16(c.in), c.slash, codes);
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(Str(d.Text), Str(QString::fromUtf16(c.text))) << Str(in);
        EXPECT_EQ(Str(d.Rada), Str(QString::fromUtf16(c.rada))) << Str(in);
        EXPECT_EQ(Str(d.Cislo), Str(QString::fromUtf16(c.cislo))) << Str(in);
        EXPECT_EQ(d.Found, c.found) << Str(in);
    }
}

PELORN_DATA_BOTH_ENGINES(DosJournalConversion);

}  // namespace
}  // namespace pelorn::exchange::conversion::test
