/*
 * Runs the shipped description files of the single-entry books from end to end on the fixture's
 * data. SetUp copies them into a temporary reports root, builds the matching group tree and
 * collects the reports sorted by type; the tests then bind the templates to the prepared datasets,
 * print to PDF and read the text back, compare sums with plain SQL and stop a run halfway.
 * Questions, output, table lookup and work database are global hooks, so TearDown has to clear
 * them. Printing tests install the template hooks and report functions before the first run.
 */
#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "data/QBoFirma.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepSeed.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/cashjournal/QRepSingleEntryStatements.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrModel.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QqrOutput.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/data/DataTestSupport.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::cashjournal;
using namespace pelorn::reports::cashjournal::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The report types of the single-entry books.
bool SingleEntryType(int type)
{
    // 2402 and 2411 list the journal's lines in the documents' reports.
    return (type >= 10000 && type <= 10009) || (type >= 10100 && type <= 10105) || (type >= 15000 && type <= 18023) ||
           type == 2101 || (type >= 2401 && type <= 2416 && type != 2402 && type != 2411);
}

// What each report prints beside its title: the company's head, the period
// as the condition text where the routine reads the period, the column
// captions (from the column register where the template names it) and a
// few amounts of the fixture in Czech notation.
std::map<int, QStringList> ExpectedTexts()
{
    // The key is the report type. PrintToPdf stops at a printed type that has no entry, and fails
    // at its end if an entry was not printed, so a new shipped report needs a line here. The texts
    // are looked up after runs of white space were reduced to one plain space; an amount such as 1
    // 843,00 is therefore written with an ordinary space.
    return {
        {2101,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Příjmy"_s, u"Datum"_s, u"Částka"_s, u"1 000,00"_s, u"600,00"_s,
          u"01.02.2008"_s}},
        {2401,
         {u"Období 1.1.2008 až 31.12.2008"_s, u"Strana"_s, u"Datum"_s, u"Doklad"_s, u"121,00"_s, u"-28,00"_s,
          u"10.1.2008"_s, u"09 Sloupec"_s}},
        {2403,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Směr"_s,
          u"Řada"_s, u"500,00"_s, u"3 950,00"_s, u"01.01.2008"_s}},
        {2405,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s, u"Sloupec 09"_s}},
        {2406,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"10.01.2008"_s}},
        {2407,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Měsíc"_s, u"Příjmy"_s,
          u"Výdaje"_s, u"121,00"_s, u"302,00"_s}},
        {2408,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Datum"_s,
          u"Celkem"_s, u"121,00"_s, u"242,00"_s, u"10.01.2008"_s}},
        {2409,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Měsíc"_s, u"Příjmy"_s,
          u"121,00"_s, u"302,00"_s, u"01.01.2008"_s}},
        {2410,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Sloupec"_s,
          u"Řada"_s, u"121,00"_s, u"1 170,00"_s, u"10.01.2008"_s}},
        {2412,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Položka"_s, u"počátku"_s,
          u"období"_s, u"1 600,00"_s, u"1 900,00"_s, u"Peníze v hotovosti"_s, u"Závazky"_s}},
        {2413,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Tržby"_s, u"prodeje"_s,
          u"zboží"_s, u"170,00"_s, u"80,00"_s}},
        {2414,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Sloupec"_s,
          u"Řada"_s, u"100,00"_s, u"242,00"_s, u"10.01.2008"_s}},
        {2415,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Sloupec"_s, u"Název"_s,
          u"sloupce"_s, u"171,00"_s, u"-70,00"_s, u"Sloupec 09"_s, u"Výdaj"_s, u"Peníze v hotovosti"_s,
          u"Peníze na bankovních účtech"_s, u"Zisk"_s}},
        {2416,
         {u"Období 1.1.2008 až 31.12.2008"_s, u"Strana"_s, u"Datum"_s, u"Doklad"_s, u"1 000,00"_s, u"-28,00"_s,
          u"1.2.2008"_s}},
        {10000,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Směr"_s, u"Druh"_s,
          u"50,00"_s, u"73,00"_s}},
        {10001,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Druh"_s,
          u"Název"_s, u"350,00"_s, u"302,00"_s}},
        {10002,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"50,00"_s, u"73,00"_s, u"01.04.2008"_s}},
        {10003,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Datum"_s,
          u"Druh"_s, u"121,00"_s, u"242,00"_s, u"10.01.2008"_s}},
        {10004,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Směr"_s,
          u"Sloupec"_s, u"50,00"_s, u"73,00"_s, u"Sloupec 25"_s}},
        {10005,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s}},
        {10006,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Druh"_s, u"Název"_s,
          u"Celkem"_s, u"722,00"_s, u"73,00"_s}},
        {10007,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Druh"_s,
          u"Název"_s, u"121,00"_s, u"1 843,00"_s, u"10.01.2008"_s}},
        {10008,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Druh"_s,
          u"Název"_s, u"350,00"_s, u"250,00"_s}},
        {10009,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Datum"_s,
          u"Druh"_s, u"100,00"_s, u"200,00"_s, u"10.01.2008"_s}},
        {10100,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s}},
        {10101,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Směr"_s,
          u"Sloupec"_s, u"50,00"_s, u"102,00"_s, u"Sloupec 11"_s}},
        {10102,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Směr"_s, u"Sloupec"_s,
          u"Druh"_s, u"70,00"_s, u"170,00"_s}},
        {10103,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"50,00"_s, u"146,00"_s, u"01.04.2008"_s}},
        {10104,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Datum"_s,
          u"Celkem"_s, u"121,00"_s, u"242,00"_s, u"10.01.2008"_s}},
        {10105,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s}},
        {15000,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Směr"_s,
          u"Středisko"_s, u"50,00"_s, u"73,00"_s}},
        {15001,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s}},
        {15002,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"50,00"_s, u"73,00"_s, u"01.04.2008"_s}},
        {15020,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Středisko"_s,
          u"Název"_s, u"1 471,00"_s, u"302,00"_s}},
        {15021,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Středisko"_s, u"Název"_s,
          u"Celkem"_s, u"1 843,00"_s}},
        {15022,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Středisko"_s,
          u"Název"_s, u"1 450,00"_s, u"250,00"_s}},
        {16000,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Směr"_s, u"Výkon"_s,
          u"50,00"_s, u"73,00"_s}},
        {16001,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s}},
        {16002,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"50,00"_s, u"73,00"_s, u"01.04.2008"_s}},
        {16020,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Výkon"_s,
          u"Název"_s, u"1 471,00"_s, u"302,00"_s}},
        {16021,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Výkon"_s, u"Název"_s,
          u"Celkem"_s, u"1 843,00"_s}},
        {16022,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Výkon"_s,
          u"Název"_s, u"1 450,00"_s, u"250,00"_s}},
        {17000,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Směr"_s,
          u"Zakázka"_s, u"50,00"_s, u"73,00"_s}},
        {17001,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s}},
        {17002,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"50,00"_s, u"73,00"_s, u"01.04.2008"_s}},
        {17020,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Zakázka"_s,
          u"Název"_s, u"1 471,00"_s, u"302,00"_s}},
        {17021,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Zakázka"_s, u"Název"_s,
          u"Celkem"_s, u"1 843,00"_s}},
        {17022,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Zakázka"_s,
          u"Název"_s, u"1 450,00"_s, u"250,00"_s}},
        {18000,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Směr"_s, u"Firma"_s,
          u"50,00"_s, u"73,00"_s}},
        {18001,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s}},
        {18002,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"50,00"_s, u"73,00"_s, u"01.04.2008"_s}},
        {18003,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Směr"_s, u"Firma"_s,
          u"70,00"_s, u"73,00"_s}},
        {18004,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"30.06.2008"_s}},
        {18010,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Firma"_s,
          u"Název"_s, u"50,00"_s, u"73,00"_s}},
        {18011,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s, u"Směr"_s,
          u"01.04.2008"_s}},
        {18012,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Datum"_s, u"Typ"_s,
          u"Firma"_s, u"50,00"_s, u"73,00"_s, u"01.04.2008"_s}},
        {18013,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Typ"_s, u"Firma"_s,
          u"Název"_s, u"50,00"_s, u"73,00"_s}},
        {18020,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Firma"_s,
          u"Název"_s, u"350,00"_s, u"60,00"_s}},
        {18021,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Firma"_s, u"Název"_s,
          u"Celkem"_s, u"662,00"_s, u"1 843,00"_s}},
        {18022,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Příjmy"_s, u"Firma"_s,
          u"Název"_s, u"350,00"_s, u"50,00"_s}},
        {18023,
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"Období 1.1.2008 až 31.12.2008"_s, u"Firma"_s, u"Název"_s,
          u"Celkem"_s, u"620,00"_s, u"1 770,00"_s}},
    };
}

// The shipped description files of the single-entry books, seeded into the
// reports root as the program seeds them, each found in a group chain that
// mirrors its folder; the fixture's money journal in a company of kind J
// paying VAT.
class ShippedReports : public CashJournalTest {
protected:
    // The order matters: the data and the seeded files come first, then the groups, then the
    // reload that makes the reports available, and only then the search for them. The journal's
    // table is opened last, on the filled database.
    void SetUp() override
    {
        // The text measures of the page layout need the application's fonts.
        qr::test::Measurer();
        CashJournalTest::SetUp();
        // After a skip or a failure in the base SetUp the databases may be missing, and the steps
        // below would use them.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The reports build their work tables in the shared database itself, beside the fixture's
        // own tables. EveryRunTakesItsWorkTablesWithIt relies on this when it compares the lists
        // of tables.
        AttachReportWorkDatabase(m_shared.get());
        Fixture();
        StatementFixture();
        // Accented letters in the company's name let the printed text show that Czech characters
        // survive the way into the PDF and back.
        m_firma->SetNazev(u"Truhlářství Žďár"_s);
        m_firma->SetICO(u"12345678"_s);
        SeedShippedReports(QStringLiteral(PELORN_SHIPPED_REPORTS), m_reports.path());
        // Replaces the root set up by the base class, so that the tree holds just the groups made
        // from the seeded folders.
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        const QDir root(m_reports.path());
        QDirIterator it(m_reports.path(), {u"*.txt"_s}, QDir::Files, QDirIterator::Subdirectories);
        // Pairs of file name and group are kept aside, because the report objects can be looked up
        // only after the reload below.
        std::vector<std::pair<QString, TReportGroup*>> found;
        while (it.hasNext()) {
            const QString file = it.next();
            // A text file without a type reads as 0, which is no single-entry type, so it is
            // passed over like the reports of other modules.
            const int type = TExIniFile(file).ReadInteger(u"Nastaveni"_s, u"Typ"_s, 0);
            if (!SingleEntryType(type))
                continue;
            // The folder relative to the root gives the chain of groups: a file in
            // Ucetnictvi/Vykony leads to the group Ucetnictvi and, inside it, to Vykony.
            const QString folder = root.relativeFilePath(QFileInfo(file).path());
            TReportGroup* group = m_root.get();
            QString path;
            for (const QString& part : folder.split(u'/')) {
                // The key grows with each level and starts with a slash: /Ucetnictvi, then
                // /Ucetnictvi/Vykony. The household test looks its groups up by such keys.
                path += u'/' + part;
                // Inserts a placeholder only if the path is new. Files that share a folder thus
                // share one group, and a subgroup is created once, at the first file that needs
                // it.
                auto [g, added] = m_groups.try_emplace(path, nullptr);
                if (added)
                    g->second = group->AddSubgroup(part, part, QString());
                // Goes one level down, whether the group was just made or already there.
                group = g->second;
            }
            found.emplace_back(QFileInfo(file).fileName(), group);
        }
        // Loads the reports for a company of kind J. It has to follow the loop, once the whole
        // tree of groups exists.
        m_root->Reload(TReportCompany::Of(u'J'));
        // A file the reload did not turn into a report is left out here; the lowest count demanded
        // in TemplatesBindToTheirRoutines keeps such losses from going unnoticed.
        for (const auto& [file, group] : found)
            if (TReportRec* r = group->FindReport(file))
                m_shipped.push_back(r);
        // Directory order is not fixed, so the reports are put in the order of their types to make
        // the runs repeatable.
        std::sort(m_shipped.begin(), m_shipped.end(),
                  [](TReportRec* a, TReportRec* b) { return a->GetTypeNumber() < b->GetTypeNumber(); });
        // Reports that ask for a column get the line beginning with "09 - "; the other questions
        // are answered as cancelled.
        SetReportQuestions(&m_pick);
        // The journal's table the descriptions name for the period, as the
        // accounting documents' module holds it.
        m_denik = std::make_unique<TFTable>(m_shared.get());
        m_denik->SetTableName(m_shared->requireTable(u"CDENIK.DB"_s));
        m_denik->SetName(u"taDenik"_s);
        m_denik->Open();
        // Descriptions ask for the table by its window name; other names get null. The lambda
        // reads m_denik through this fixture, so the lookup may not outlive it.
        SetWindowTableLookup([this](const QString& name) { return name == u"taDenik"_s ? m_denik.get() : nullptr; });
    }
    // The lookup goes before the table it hands out, and the table is closed before the base class
    // takes the database down. The output set by a test was a local object there, so the global
    // pointer to it is cleared too.
    void TearDown() override
    {
        SetWindowTableLookup({});
        m_denik.reset();
        SetReportQuestions(nullptr);
        SetReportOutput(nullptr);
        SetTemplateHooks({});
        // These lists hold plain pointers into the tree of groups, which owns the reports, so they
        // are emptied before the base class cleans up.
        m_shipped.clear();
        m_groups.clear();
        AttachReportWorkDatabase(nullptr);
        CashJournalTest::TearDown();
    }

    // A period bounded on both sides. The fixture also has lines in January 2009, so a routine
    // that ignored the end date would print different sums.
    static TPrepareRequest Year2008()
    {
        TPrepareRequest rq;
        rq.DateFrom = QDate(2008, 1, 1);
        rq.DateTo = QDate(2008, 12, 31);
        rq.FromActive = rq.ToActive = true;
        return rq;
    }

    // The template the description file names.
    static qr::TQrReport TemplateOf(TReportRec& r)
    {
        // The description gives just a file name; it is resolved against the folder Predlohy
        // beside the description file, not against the reports root.
        const TExIniFile ini(r.FullFileName());
        const QString predloha = ini.ReadString(u"Nastaveni"_s, u"Predloha"_s, QString());
        return qr::LoadTemplateFile(QDir(QFileInfo(r.FullFileName()).path()).filePath(u"Predlohy/"_s + predloha));
    }

    // An open table on the shared journal, handed to the reports as taDenik.
    std::unique_ptr<TFTable> m_denik;
    // From the full folder path with a leading slash to its group; the groups belong to m_root.
    std::map<QString, TReportGroup*> m_groups;
    std::vector<TReportRec*> m_shipped;
    // Must stay alive while it is registered for the questions, hence a member and not a local of
    // SetUp.
    PickColumn m_pick{u"09"_s};
};

// Every dataset and field a shipped template names is there after its
// routine ran on the fixture.
TEST_P(ShippedReports, TemplatesBindToTheirRoutines)
{
    // A lower bound keeps the loop from passing on an empty list, for instance when the seeding
    // copied nothing.
    ASSERT_GE(m_shipped.size(), 58u);
    // Finds pairs written as name.name. Both parts must start with a letter, so a number such as
    // 1.5 is no match.
    const QRegularExpression reference(u"\\b([A-Za-z]\\w*)\\.([A-Za-z]\\w*)"_s);
    // Each report goes through prepare, comparison with its template and end. The trace names the
    // file, since one failed expectation would not tell which template it came from.
    for (TReportRec* r : m_shipped) {
        SCOPED_TRACE(r->FileName().toStdString());
        r->BeginPrepare();
        ASSERT_TRUE(r->Prepare(Year2008()));
        std::map<QString, dataset::TDataSet*> datasets;
        // Names are compared in lower case, as templates and routines may spell them differently.
        // The pointers are valid only until EndPrepare, so the map is built anew for each report.
        for (const auto& ds : r->Run().PreparedDataSets)
            datasets[ds->Name().toLower()] = ds.get();
        // False both when the dataset is missing and when it lacks the field, so one expectation
        // covers the two mistakes.
        const auto field = [&](const QString& ds, const QString& name) {
            const auto d = datasets.find(ds.toLower());
            return d != datasets.end() && d->second->FindField(name) != nullptr;
        };
        const qr::TQrReport t = TemplateOf(*r);
        // A template that was not loaded would have no bands, and the loops below would then check
        // nothing.
        ASSERT_FALSE(t.Bands.empty());
        if (!t.DataSet.isEmpty()) {
            EXPECT_TRUE(datasets.contains(t.DataSet.toLower())) << t.DataSet.toStdString();
        }
        for (const qr::TQrBand& band : t.Bands) {
            if (!band.DataSet.isEmpty()) {
                EXPECT_TRUE(datasets.contains(band.DataSet.toLower())) << band.DataSet.toStdString();
            }
            for (const qr::TQrComponent& c : band.Components) {
                // Components without a field, such as plain captions, have nothing to bind and are
                // checked through their expression only.
                if (!c.Field.isEmpty()) {
                    EXPECT_TRUE(field(c.DataSet, c.Field)) << c.DataSet.toStdString() << "." << c.Field.toStdString();
                }
                for (const auto& m : reference.globalMatch(c.Expression)) {
                    // A dot in an expression need not mean a dataset, so a pair is checked only if
                    // its first part is the name of a prepared one. A misspelt dataset inside an
                    // expression is therefore passed over here, while a misspelt field is
                    // reported.
                    if (datasets.contains(m.captured(1).toLower())) {
                        EXPECT_TRUE(field(m.captured(1), m.captured(2))) << c.Expression.toStdString();
                    }
                }
            }
        }
        r->EndPrepare();
    }
}

// Every shipped report of the single-entry books printed through the
// catalogue to PDF on the fixture for 2008: the title and the texts of
// ExpectedTexts; qpdf finds each file sound.
TEST_P(ShippedReports, PrintToPdf)
{
    // Hooks and functions are installed before the first run because the templates' expressions
    // are evaluated during printing.
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    qr::TQrReportOutput output;
    SetReportOutput(&output);
    QTemporaryDir out;
    // Keeps the printed pages in memory besides the PDF file, which is what the comparison with
    // the reference image needs. The one object serves the whole loop; only its file name changes.
    qr::test::TKeptPages file;
    output.Target = &file;
    const std::map<int, QStringList> expected = ExpectedTexts();
    std::set<int> printed;
    for (TReportRec* r : m_shipped) {
        const int type = r->GetTypeNumber();
        SCOPED_TRACE(r->FileName().toStdString());
        file.OutputFile = QDir(out.path()).filePath(u"%1.pdf"_s.arg(type));
        // An assertion, because without a printed file the checks of its text below would only
        // repeat the same failure.
        ASSERT_TRUE(RunManagedReport(*r, false, Year2008(), QString(), 1, true));
        QString text = qr::test::RunPdfTool(u"pdftotext"_s, {u"-layout"_s, file.OutputFile, u"-"_s});
        // Czech number formats separate thousands by a no-break space. It becomes a plain space
        // here, so that 1 000,00 can be found as written in ExpectedTexts.
        text.replace(QChar(0x00A0), u' ');
        // The layout mode pads columns with spaces and breaks lines; reduced to single spaces, a
        // caption or period is found however far its words stand apart on one line.
        text = text.simplified();
        // 2416 prints the template of the money journal and its heading.
        QStringList texts = {type == kCashJournalBySeriesType ? u"Peněžní deník"_s : r->Title()};
        // A missing entry ends the test at once, since the iterator is read in the next step.
        const auto own = expected.find(type);
        ASSERT_NE(own, expected.end()) << "no expected texts for " << type;
        texts << own->second;
        // A household's overviews have no VAT column (its sum 73,00).
        if (!r->IsShownForCompany(TReportCompany::Of(u'J')))
            texts.removeAll(u"73,00"_s);
        for (const QString& t : texts)
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        // An expression that could not be evaluated leaves this mark on the page, which the
        // expected texts alone would not reveal.
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
        // Starts with a value other than success, so a tool that set no exit code would not count
        // as a pass.
        int exitCode = -1;
        qr::test::RunPdfTool(u"qpdf"_s, {u"--check"_s, file.OutputFile}, &exitCode);
        EXPECT_EQ(exitCode, 0);
        printed.insert(type);
        // The first page of the money journal against its reference image.
        if (type == 2401 && GetParam() == data::test::Engine::Sqlite) {
            ASSERT_FALSE(file.Pages.empty());
            qr::test::ExpectPageLikeReference(file.Pages.front(),
                                              QStringLiteral(PELORN_RENDER_REFERENCES "/penezni-denik.png"));
        }
    }
    // Each printed type had an entry, so equal counts mean that each entry was printed as well.
    EXPECT_EQ(printed.size(), expected.size());

    // A household's books caption the columns as its groups.
    m_firma->SetTypOrganizace(u"H"_s);
    const auto entries = std::find_if(m_shipped.begin(), m_shipped.end(),
                                      [](TReportRec* r) { return r->GetTypeNumber() == kColumnEntriesType; });
    ASSERT_NE(entries, m_shipped.end());
    file.OutputFile = QDir(out.path()).filePath(u"domacnost.pdf"_s);
    ASSERT_TRUE(RunManagedReport(**entries, false, Year2008(), QString(), 1, true));
    const QString household = qr::test::RunPdfTool(u"pdftotext"_s, {u"-layout"_s, file.OutputFile, u"-"_s});
    // Only the changed caption is checked; the amounts were covered by the company's print.
    EXPECT_TRUE(household.contains(u"Skupina"_s)) << household.toStdString();
}

// A household's groups of places, activities and persons offer their own
// reports and none of the companies'; the receipts and expenses by
// activity, printed for the household, sum the journal lines of each
// activity as plain SQL sums them (transit columns and the opening balance
// left out) and caption the code as the household's "Činnost".
TEST_P(ShippedReports, AHouseholdsPlacesActivitiesAndPersons)
{
    const TReportCompany household = TReportCompany::Of(u'H');
    // Loads the tree again for the household. From here on the test goes through m_groups and
    // leaves m_shipped aside, as that was collected from the earlier load.
    m_root->Reload(household);
    struct Group {
        const char* Folder;
        const char* Whose;  // the household's word in the titles
        // The word that ends the titles meant for companies, by which their reports are told apart
        // below.
        const char* Companies;
    };
    // One group for each folder: what is a centre, an activity or an order for a company is a
    // place, an activity or a person for a household.
    for (const Group& g : {Group{"Strediska", "míst", "středisek"}, Group{"Vykony", "činností", "výkonů"},
                           Group{"Zakazky", "osob", "zakázek"}}) {
        SCOPED_TRACE(g.Folder);
        // The key has the form SetUp built, for example /Ucetnictvi/Strediska.
        const auto found = m_groups.find(u"/Ucetnictvi/"_s + QString::fromLatin1(g.Folder));
        ASSERT_NE(found, m_groups.end());
        QStringList titles;
        // A group also holds the reports of other kinds of company, so the titles are gathered
        // only from those the household is shown.
        for (const auto& r : found->second->Reports())
            if (r->IsShownForCompany(household))
                titles << r->GetTitle();
        const QString whose = QString::fromUtf8(g.Whose);
        // The comparison covers the order as well as the titles, since the group lists them in
        // this order to the user.
        EXPECT_EQ(titles, (QStringList{u"Přehled podle "_s + whose, u"Doklady podle "_s + whose,
                                       u"Denní přehled podle "_s + whose, u"Příjmy a výdaje podle "_s + whose,
                                       u"Obraty podle "_s + whose}));
        // The group's default report has to be the household's overview, not the one meant for
        // companies.
        const TReportRec* base = found->second->FindDefaultReport();
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->GetTitle(), u"Přehled podle "_s + whose);
        for (const auto& r : found->second->Reports()) {
            // Looks from the other side: a report whose title ends in the companies' word must be
            // hidden from the household.
            if (r->GetTitle().endsWith(QString::fromUtf8(g.Companies))) {
                EXPECT_FALSE(r->IsShownForCompany(household)) << r->FileName().toStdString();
            }
        }
    }

    // The household's books: the fixture's lines, two activities.
    m_ledger->SetFirmaKind(u"H"_s);
    m_firma->SetTypOrganizace(u"H"_s);
    m_firma->SetPlatDPH(false);
    Insert(u"LVYKONY.DB"_s, {u"Vykon"_s, u"Nazev"_s}, {u"ZAH"_s, u"Zahrada"_s});
    Insert(u"LVYKONY.DB"_s, {u"Vykon"_s, u"Nazev"_s}, {u"AUTO"_s, u"Automobil"_s});
    const QString denik = m_shared->requireTable(u"CDENIK.DB"_s);
    // Lines of series PO get ZAH and those of BA get AUTO. Other series, such as ID, keep an empty
    // code, which gives the sums a group without an activity.
    for (const auto& [rada, vykon] : {std::pair{u"PO"_s, u"ZAH"_s}, std::pair{u"BA"_s, u"AUTO"_s}})
        m_shared->exec(
            db::SqlBuilder::update(denik, {u"Vykon"_s}, {vykon}, db::SqlBuilder::equals({u"DoklRada"_s}, {rada})));

    // The sums of each direction by plain SQL, per activity (an empty code
    // first), as "code|amount".
    const auto sums = [&](const char* smer) {
        db::SqlBuilder q;
        // The outer join keeps lines whose column is empty or not in the register. The coalesce
        // around the type is needed for them: a null compared with 'X' is not true in SQL, and the
        // where clause would drop the line. The kind is treated in the same way.
        q.raw(u"select coalesce(t.\"Vykon\", ''), sum(t.\"Celkem\") from "_s + db::quoteIdentifier(denik) +
              u" t left outer join "_s + db::quoteIdentifier(m_shared->requireTable(u"LSLOUPCE.DB"_s)) +
              u" s on s.\"Sloupec\" = t.\"Sloupec\" where t.\"SmerPlatby\" = "_s)
            .value(QString::fromLatin1(smer))
            .raw(u" and t.\"KdyUcPripad\" between "_s)
            .value(QDate(2008, 1, 1))
            .raw(u" and "_s)
            .value(QDate(2008, 12, 31))
            .raw(
                u" and coalesce(s.\"Typ\", '') <> 'X' and coalesce(t.\"Druh\", '') <> 'PS'"_s
                u" group by coalesce(t.\"Vykon\", '') order by 1"_s);
        QStringList rows;
        db::Statement st = m_shared->prepare(q);
        // The amount is rounded to two decimals as text, so small differences of floating point
        // sums do not break the comparison.
        while (st.next())
            rows << st.value(0).toString() + u'|' + QString::number(st.value(1).toDouble(), 'f', 2);
        return rows;
    };
    // Reads a prepared dataset into the same form of code, bar and amount, so both sides can be
    // compared as lists.
    const auto rows = [](dataset::TDataSet* ds) {
        QStringList out;
        // A missing dataset gives a list that can match no sum, and the failure then says what is
        // wrong instead of crashing.
        if (!ds)
            return QStringList{u"no dataset"_s};
        // Starts from the first row explicitly, since the position left by the preparation is not
        // known here.
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(u"Vykon"_s)->AsString() + u'|' +
                       QString::number(ds->FieldByName(u"Celkem"_s)->AsFloat(), 'f', 2);
        return out;
    };
    // The report is found by the household's title in the group of activities; the group keeps
    // ownership.
    TReportRec* pair = nullptr;
    for (const auto& r : m_groups[u"/Ucetnictvi/Vykony"_s]->Reports())
        if (r->GetTitle() == u"Příjmy a výdaje podle činností"_s)
            pair = r.get();
    ASSERT_NE(pair, nullptr);
    const QStringList receipts = sums("P"), expenses = sums("V");
    // Receipts should fall into at least three groups: empty, AUTO and ZAH. The minimum also
    // prevents two empty lists from being taken for a match.
    ASSERT_GE(receipts.size(), 3) << receipts.join(u' ').toStdString();
    ASSERT_GE(expenses.size(), 2) << expenses.join(u' ').toStdString();
    // The two datasets are named after the source in the description file, with P added for
    // receipts and V for expenses.
    const QString source = TExIniFile(pair->FullFileName()).ReadString(u"Data"_s, u"Zdroj"_s, QString());
    pair->BeginPrepare();
    ASSERT_TRUE(pair->Prepare(Year2008()));
    // The lists are compared in order, so the dataset must also be sorted by code with the empty
    // one first.
    EXPECT_EQ(rows(PreparedDataSet(pair, source + u"P"_s)), receipts);
    EXPECT_EQ(rows(PreparedDataSet(pair, source + u"V"_s)), expenses);
    // The values have been read, so this run is closed before the same report is run again for
    // printing.
    pair->EndPrepare();

    // Printed: its title, the household's caption of the code and the
    // activities' sums in Czech notation.
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    qr::TQrReportOutput output;
    SetReportOutput(&output);
    QTemporaryDir out;
    qr::test::TKeptPages file;
    output.Target = &file;
    file.OutputFile = QDir(out.path()).filePath(u"cinnosti.pdf"_s);
    ASSERT_TRUE(RunManagedReport(*pair, false, Year2008(), QString(), 1, true));
    QString text = qr::test::RunPdfTool(u"pdftotext"_s, {u"-layout"_s, file.OutputFile, u"-"_s});
    // The same clean-up as in PrintToPdf: no-break spaces and column padding would hide the
    // amounts.
    text.replace(QChar(0x00A0), u' ');
    text = text.simplified();
    QStringList expected = {u"Příjmy a výdaje podle činností"_s, u"Činnost"_s, u"Zahrada"_s, u"Automobil"_s};
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // Takes the part after the bar, which also works for the empty code: "|300.00" gives 300.00
    // and then 300,00. The group separator of the Czech format is changed as in the printed text.
    for (const QString& row : receipts + expenses)
        expected << czech.toString(row.section(u'|', 1).toDouble(), 'f', 2).replace(QChar(0x00A0), u' ');
    for (const QString& t : expected)
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // The companies' caption must be gone altogether; finding "Činnost" alone would not exclude a
    // heading left unchanged elsewhere.
    EXPECT_FALSE(text.contains(u"Výkon"_s)) << text.toStdString();
    int exitCode = -1;
    qr::test::RunPdfTool(u"qpdf"_s, {u"--check"_s, file.OutputFile}, &exitCode);
    EXPECT_EQ(exitCode, 0);
}

// Each shipped report's run leaves no table in the work database once it
// ended: what it built for its pages goes with it.
TEST_P(ShippedReports, EveryRunTakesItsWorkTablesWithIt)
{
    // This is the shared database attached in SetUp, so the list taken before the runs already
    // holds the fixture's tables.
    db::Database& work = ReportWorkDatabase();
    QStringList before = work.tableNames();
    // The order in which an engine lists its tables is of no interest, so both lists are sorted
    // before they are compared.
    before.sort();
    int built = 0;
    for (TReportRec* r : m_shipped) {
        SCOPED_TRACE(r->FileName().toStdString());
        r->BeginPrepare();
        ASSERT_TRUE(r->Prepare(Year2008()));
        // Counted while the run is still open, before EndPrepare takes the tables away.
        built += int(r->Run().WorkTables.size());
        r->EndPrepare();
        QStringList after = work.tableNames();
        after.sort();
        // Compared after each report and not once at the end, so the trace names the report that
        // left a table behind.
        EXPECT_EQ(after, before);
    }
    // Shows that the runs really created tables; otherwise the unchanged lists would prove
    // nothing.
    EXPECT_GT(built, 10);
}

// The money journal and the statement of assets and liabilities whose walk
// was stopped: every page of the printed file says the report is not
// complete; printed again in full, none does.
TEST_P(ShippedReports, AStoppedBuildMarksEveryPageOfThePdf)
{
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    qr::TQrReportOutput output;
    SetReportOutput(&output);
    QTemporaryDir out;
    qr::test::TKeptPages file;
    output.Target = &file;
    // The text is taken from the program itself, so the test does not depend on its wording.
    const QString mark = IncompleteReportText();
    TDirectStepRunner stopping;
    // The runner gives up before step 1, so the walk ends early while the report still goes on to
    // print what it has.
    stopping.StopBeforeStep = 1;
    // Both types are cast to int to give the list one element type.
    for (const int type : {int(kCashJournalByDateType), int(kAssetsLiabilitiesType)}) {
        const auto report = std::find_if(m_shipped.begin(), m_shipped.end(),
                                         [type](TReportRec* r) { return r->GetTypeNumber() == type; });
        ASSERT_NE(report, m_shipped.end()) << type;
        // The stopped run comes first, so the complete one also shows that the mark does not carry
        // over from a run before it.
        for (const bool stopped : {true, false}) {
            SCOPED_TRACE(std::to_string(type) + (stopped ? " stopped" : " complete"));
            // The two prints of a report get separate files, ending in -1 when stopped and in -0
            // when complete.
            file.OutputFile = QDir(out.path()).filePath(u"%1-%2.pdf"_s.arg(type).arg(int(stopped)));
            SetStepRunner(stopped ? &stopping : nullptr);
            const bool printed = RunManagedReport(**report, false, Year2008(), QString(), 1, true);
            // Removed before the assertion below: if that ended the test, the global pointer would
            // be left on a local object.
            SetStepRunner(nullptr);
            // A stopped preparation does not cancel the print; the call still succeeds and the
            // pages carry the mark.
            ASSERT_TRUE(printed);
            // Without pages the loop would check nothing, and the expected count in the file's
            // text would be zero.
            ASSERT_FALSE(file.Pages.empty());
            // Each page is checked by itself, so a mark printed only on the first or the last page
            // is not enough.
            for (std::size_t i = 0; i < file.Pages.size(); ++i)
                EXPECT_EQ(file.Pages[i].PlainText().contains(mark), stopped) << "page " << i + 1;
            const QString text = qr::test::RunPdfTool(u"pdftotext"_s, {u"-layout"_s, file.OutputFile, u"-"_s});
            // The file must carry the mark as many times as there are pages, which also rules out
            // a page that prints it twice.
            EXPECT_EQ(text.count(mark), stopped ? qsizetype(file.Pages.size()) : 0) << text.toStdString();
        }
    }
    // The user has to be told about the interruption as well; this is checked once for the runs
    // together.
    EXPECT_TRUE(m_boxes.texts.contains(u"Byla přerušena příprava dat"_s)) << m_boxes.texts.join(u'\n').toStdString();
}

}  // namespace

// Parameterised tests run only when they are instantiated; this gives the suite its engines, which
// PrintToPdf reads through GetParam.
PELORN_DATA_BOTH_ENGINES(ShippedReports);
