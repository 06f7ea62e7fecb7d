/*
 * Checks the report functions for assets, the mail book and the warehouse through the expression
 * engine, the way a template calls them. The first tests compare the registered names, signatures
 * and categories with tables, the next compute values that need no company, and the parameterized
 * ones look names and sums up in databases filled by the fixture. Eval and ExpectCalls carry most
 * of the checks: an expression is parsed, evaluated in a context and compared by kind and value. A
 * context stands for one report run, so a new one reads the data anew while a reused one repeats
 * what it has read. The last test takes the same functions through a template to the text of a
 * PDF.
 */
#include "assets/data/DataModJ.h"
#include "data/QBoFirma.h"
#include "data/QGShippedRegisters.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrXml.h"
#include "reports/functions/QRepFunctionState.h"
#include "reports/render/QqrRender.h"
#include "tests/reports/engine/EngineTestSupport.h"
#include "assets/data/QJAgendas.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "office/data/DataModK.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/engine/QqrExpr.h"
#include "reports/functions/QRepFunctions.h"
#include "warehouse/data/WarehouseTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::reports::functions::assetmailstocktest {
namespace {

using namespace Qt::Literals::StringLiterals;
using qr::TQrKind;
using qr::TQrValue;

// No report function may ever show a box.
class TNoBoxes : public TMsgBoxHandler {
public:
    // The box becomes a test failure carrying its text, and 0 is returned at once, so nothing
    // waits for a user.
    int Show(const QString& caption, const QString& text, int) override
    {
        ADD_FAILURE() << "box shown: " << caption.toStdString() << ": " << text.toStdString();
        return 0;
    }
    void BringToFront() override {}
};

// Offers no data set to an expression, so values can come only from literals and functions. Names
// the library does not know are collected for the caller to check, since an unknown name might
// otherwise be mistaken for an ordinary error result. One object also serves as one report run in
// the test of repeated lookups.
class TNoDataSets : public qr::TQrEvalContext {
public:
    dataset::TDataSet* FindDataSet(const QString&) override { return nullptr; }
    void UnknownFunction(const QString& name) override { Unknown << name; }
    QStringList Unknown;
};

// Each call gets a context of its own, so nothing looked up by an earlier call is reused here. A
// parse error or an unknown function is recorded as a failure with the expression in its message,
// and the value is still returned for the caller to compare.
TQrValue Eval(const QString& expression)
{
    TNoDataSets context;
    qr::TQrExpression parsed = qr::TQrExpression::Parse(expression);
    EXPECT_TRUE(parsed.Valid()) << expression.toStdString();
    const TQrValue value = parsed.Evaluate(context);
    EXPECT_TRUE(context.Unknown.isEmpty()) << expression.toStdString();
    return value;
}

// One call and what it gives: an error, a number, or a text or logical
// value as the template prints it.
struct TCall {
    // The fields are filled by position: an expected error needs only the first two, while a
    // number has to be preceded by an empty Shown.
    const char16_t* Expression;
    TQrKind Kind;
    const char16_t* Shown = u"";
    double Number = 0;
};

void ExpectCalls(std::initializer_list<TCall> calls)
{
    for (const TCall& c : calls) {
        const QString expression = QString::fromUtf16(c.Expression);
        SCOPED_TRACE(expression.toStdString());
        const TQrValue v = Eval(expression);
        // A wrong kind ends the whole list, since the values could not be compared sensibly; the
        // message shows what came instead. The assertion leaves only this helper, so the calling
        // test goes on with its own next line.
        ASSERT_EQ(v.Kind, c.Kind) << qr::DisplayText(v).toStdString();
        if (c.Kind == TQrKind::Floating) {
            // The comparison allows only the last few bits of rounding, so 33.33 and 100.0 / 3.0
            // count as different results.
            EXPECT_DOUBLE_EQ(v.Float, c.Number);
        } else if (c.Kind != TQrKind::Error) {
            EXPECT_EQ(qr::DisplayText(v), QString::fromUtf16(c.Shown));
        }
    }
}

// --- the names of the three units -------------------------------------------------------

struct TUnitName {
    // One row of the expected registration. The signature is one leading character followed by one
    // letter for each argument, so the eight characters of 7NNNNNNN mean seven arguments and a
    // lone 7 means none.
    const char16_t* Name;
    const char16_t* Signature;
    TQrKind Kind;
};

// The rows must stand in the order of registration, because ExpectUnit demands a rising position
// from one row to the next. A new function therefore goes into its place here, not to the end.
const TUnitName kAssetNames[] = {
    {u"CalcMajetekDanOdpisyVRoceCastka", u"7SN", TQrKind::Floating},
    {u"CalcMajetekPlanDanOdpisyVRoceCastka", u"7SN", TQrKind::Floating},
    {u"CalcMajetekAktDatumProOdpSazby", u"7NN", TQrKind::Text},
    {u"CalcMajetekOdpisovaSkupinaNazev", u"7NNSN", TQrKind::Text},
    {u"CalcMajetekOdpisySazbaOdpisu", u"7NN", TQrKind::Floating},
    {u"CalcMajetekDanovaVstupniCenaZvysena", u"7NN", TQrKind::Floating},
    {u"CalcMajetekUcetniVstupniCenaZvysena", u"7NN", TQrKind::Floating},
    {u"CalcMajetekDanoveOdepsanoProcent", u"7NN", TQrKind::Floating},
    {u"CalcMajetekUcetneOdepsanoProcent", u"7NN", TQrKind::Floating},
    {u"CalcMajetekDanovaZustatkovaCena", u"7NN", TQrKind::Floating},
    {u"CalcMajetekUcetniZustatkovaCena", u"7NN", TQrKind::Floating},
    {u"CalcMajetekDanovaZustatkovaCenaProcent", u"7N", TQrKind::Floating},
    {u"CalcMajetekUcetniZustatkovaCenaProcent", u"7N", TQrKind::Floating},
    {u"CalcMajetekTypNazev", u"7S", TQrKind::Text},
    {u"CalcMajetekZpusobDanOdepisovaniNazev", u"7S", TQrKind::Text},
    {u"CalcMajetekZpusobUcOdepisovaniNazev", u"7S", TQrKind::Text},
    {u"GetOdpSazbyNazev", u"7NSN", TQrKind::Text},
    {u"GetMajKlasifikaceNazev", u"7S", TQrKind::Text},
    {u"CalcDrobMajCelkovaCena", u"7NN", TQrKind::Floating},
    {u"CalcDrobMajZustatkovaCena", u"7SSNN", TQrKind::Floating},
    {u"CalcLeasingZauctovanoCelkemProc", u"7NN", TQrKind::Floating},
    {u"CalcLeasingPrenesenoDoPZCelProc", u"7NN", TQrKind::Floating},
    {u"CalcLeasingSplatka", u"7NNNNNNN", TQrKind::Floating},
    {u"CalcLeasingKUhrade", u"7NNNNNNNN", TQrKind::Floating},
};
// These three are registered under the category of the common program functions, not under one of
// their own; the test passes that category in.
const TUnitName kMailNames[] = {
    {u"CalcPostaNazevAdresata", u"7S", TQrKind::Text},
    {u"CalcPostaTypNazev", u"7S", TQrKind::Text},
    {u"CalcZasilkyNazev", u"7S", TQrKind::Text},
};
// Two rows have a signature without letters: they are parameters read without an argument, and for
// them only the call with one argument too many can be tried.
const TUnitName kStockNames[] = {
    {u"ZpUhrady", u"7S", TQrKind::Text},
    {u"CalcCenikRDoklad", u"7SS", TQrKind::Text},
    {u"CalcCenikRCelkem", u"7NN", TQrKind::Floating},
    {u"CalcAgendaName", u"7S", TQrKind::Text},
    {u"CalcObjPCelkem", u"7NN", TQrKind::Floating},
    {u"GetSklParCenybezDPH", u"7", TQrKind::Logical},
    {u"TextAOPoplatku", u"7", TQrKind::Text},
    {u"GetCenikNazev", u"7SS", TQrKind::Text},
    {u"CalcCenikStavSkladu", u"7NN", TQrKind::Floating},
    {u"GetSkladyNazev", u"7S", TQrKind::Text},
    {u"GetTypyPohNazev", u"7S", TQrKind::Text},
    {u"OBJIsPrijata", u"7S", TQrKind::Logical},
};

// Every name resolves whatever its case, in the unit's order, under the
// unit's category; an argument more or fewer than the signature has
// letters gives the error result (they are given as texts that none of
// these functions could compute from).
template <size_t N>
void ExpectUnit(const TUnitName (&names)[N], const QString& category)
{
    // Each test that needs the library registers the functions itself, so it can also be run alone
    // and does not depend on the order of tests.
    RegisterProgramReportFunctions();
    const auto& library = qr::TQrFunctionLibrary::Instance();
    // The comparison below is strict and starts from 0, so even the first name of a unit must have
    // some other entry before it in the library.
    size_t previous = 0;
    for (const TUnitName& n : names) {
        const QString name = QString::fromUtf16(n.Name);
        SCOPED_TRACE(name.toStdString());
        const qr::TQrFunctionEntry* entry = library.Find(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Name, name);
        // Pointers are compared, not contents: every spelling has to lead to the very same entry.
        EXPECT_EQ(library.Find(name.toLower()), entry);
        EXPECT_EQ(library.Find(name.toUpper()), entry);
        EXPECT_EQ(entry->Signature, QString::fromUtf16(n.Signature));
        EXPECT_EQ(entry->ResultKind, n.Kind);
        EXPECT_EQ(entry->CategoryText, category);
        EXPECT_EQ(entry->Vendor, u"Trelvik software"_s);
        // The description has to open with the function's own name and to hold a bar as divider.
        EXPECT_TRUE(entry->Description.startsWith(name)) << entry->Description.toStdString();
        EXPECT_TRUE(entry->Description.contains(u'|'));
        // Find returns a pointer into the library's own array, so the difference from its start is
        // the index of the entry.
        const size_t position = size_t(entry - library.Entries().data());
        EXPECT_GT(position, previous);
        previous = position;

        // For 7SN the size is 3 and the count 2: the call with too many gets three texts and the
        // call with too few gets one.
        const int count = int(entry->Signature.size()) - 1;
        QStringList tooMany(count + 1, u"'x'"_s);
        EXPECT_TRUE(Eval(name + u'(' + tooMany.join(u',') + u')').IsError());
        // A function without arguments cannot be given fewer, and count - 1 would be negative.
        if (count > 0) {
            QStringList tooFew(count - 1, u"'x'"_s);
            // With one argument in the signature the shorter list is empty, and the name is then
            // written without brackets, as a template would write it.
            EXPECT_TRUE(Eval(tooFew.isEmpty() ? name : name + u'(' + tooFew.join(u',') + u')').IsError());
        }
    }
}

TEST(AssetMailStockFunctionNames, AssetsResolveInAnyCaseWithTheirCounts)
{
    ExpectUnit(kAssetNames, u"Funkce majetku"_s);
}

TEST(AssetMailStockFunctionNames, MailBookResolvesInAnyCaseWithItsCounts)
{
    ExpectUnit(kMailNames, u"Společné funkce programu"_s);
}

TEST(AssetMailStockFunctionNames, WarehouseResolvesInAnyCaseWithItsCounts)
{
    ExpectUnit(kStockNames, u"Funkce skladu"_s);
}

// --- the computations ---------------------------------------------------------------

TEST(AssetFunctionsComputations, ValuesPercentagesSmallAssetsAndLeasing)
{
    RegisterProgramReportFunctions();
    TNoBoxes noBoxes;
    // The handler is program-wide and points to a local object, so the previous one has to be put
    // back before this test returns. A failed assertion inside ExpectCalls leaves only that
    // helper, and the restoring line is still reached.
    TMsgBoxHandler* previous = SetMsgBoxHandler(&noBoxes);
    // A zero base gives a share of 0, not an error: (5, 0) and (500, 0) both yield 0. The leasing
    // instalment adds its seven arguments, 1 to 7 giving 28, and the amount to pay subtracts the
    // eighth, 28 - 8 = 20, which may go below zero. The date for year n lies n - 1 years later:
    // 29.2.2008 with 2 becomes 28.2.2009, with 5 it is 29.2.2012, and with 1 it stays as it was.
    // An empty date stays empty, while 30.2.2008 is an error.
    ExpectCalls({
        // The rate of a depreciation rounds to hundredths; the share
        // written off does not.
        {u"CalcMajetekOdpisySazbaOdpisu(1, 3)", TQrKind::Floating, u"", 33.33},
        {u"CalcMajetekOdpisySazbaOdpisu(2, 3)", TQrKind::Floating, u"", 66.67},
        {u"CalcMajetekOdpisySazbaOdpisu(5, 0)", TQrKind::Floating, u"", 0},
        {u"CalcMajetekDanoveOdepsanoProcent(1, 3)", TQrKind::Floating, u"", 100.0 / 3.0},
        {u"CalcMajetekDanoveOdepsanoProcent(500, 0)", TQrKind::Floating, u"", 0},
        // Its two arguments are checked to be numbers; the accounting
        // share reads a number from a text.
        {u"CalcMajetekDanoveOdepsanoProcent('1', 3)", TQrKind::Error},
        {u"CalcMajetekUcetneOdepsanoProcent('1', 4)", TQrKind::Floating, u"", 25},
        {u"CalcMajetekUcetneOdepsanoProcent('jedna', 4)", TQrKind::Error},
        {u"CalcMajetekDanovaVstupniCenaZvysena(100000, 25000.5)", TQrKind::Floating, u"", 125000.5},
        {u"CalcMajetekUcetniVstupniCenaZvysena(100000, 0)", TQrKind::Floating, u"", 100000},
        {u"CalcMajetekDanovaZustatkovaCena(100000, 37500.5)", TQrKind::Floating, u"", 62499.5},
        {u"CalcMajetekUcetniZustatkovaCena(100000, 100000)", TQrKind::Floating, u"", 0},
        {u"CalcMajetekDanovaZustatkovaCenaProcent(37.5)", TQrKind::Floating, u"", 62.5},
        {u"CalcMajetekUcetniZustatkovaCenaProcent(100)", TQrKind::Floating, u"", 0},
        {u"CalcMajetekTypNazev('H')", TQrKind::Text, u"Hmotný majetek"},
        {u"CalcMajetekTypNazev('D')", TQrKind::Text, u"Drobný dlouhodobý hmotný majetek"},
        {u"CalcMajetekTypNazev('h')", TQrKind::Text, u""},
        {u"CalcMajetekZpusobDanOdepisovaniNazev('N')", TQrKind::Text, u"Neodepisovat"},
        {u"CalcMajetekZpusobUcOdepisovaniNazev('D')", TQrKind::Text, u"Rozdělením na stejné díly"},
        {u"CalcMajetekZpusobUcOdepisovaniNazev('N')", TQrKind::Text, u""},
        {u"CalcDrobMajCelkovaCena(1250.5, 4)", TQrKind::Floating, u"", 5002},
        // A discarded small asset is worth nothing whatever its price; the
        // write-off counts once it is posted.
        {u"CalcDrobMajZustatkovaCena('15.5.2008', '1.2.2008', 5000, 1000)", TQrKind::Floating, u"", 0},
        {u"CalcDrobMajZustatkovaCena('', '1.2.2008', 5000, 1000)", TQrKind::Floating, u"", 4000},
        {u"CalcDrobMajZustatkovaCena('', '', 5000, 1000)", TQrKind::Floating, u"", 5000},
        // A date that cannot be read is the error, never a value.
        {u"CalcDrobMajZustatkovaCena('32.1.2008', '', 5000, 1000)", TQrKind::Error},
        {u"CalcDrobMajZustatkovaCena('', 'únor', 5000, 1000)", TQrKind::Error},
        {u"CalcDrobMajZustatkovaCena(39500, '', 5000, 1000)", TQrKind::Error},
        {u"CalcLeasingZauctovanoCelkemProc(30000, 120000)", TQrKind::Floating, u"", 25},
        {u"CalcLeasingPrenesenoDoPZCelProc(30000, 0)", TQrKind::Floating, u"", 0},
        {u"CalcLeasingSplatka(1, 2, 3, 4, 5, 6, 7)", TQrKind::Floating, u"", 28},
        {u"CalcLeasingKUhrade(0, 0, 0, 0, 0, 0, 0, 1000)", TQrKind::Floating, u"", -1000},
        {u"CalcLeasingKUhrade(1, 2, 3, 4, 5, 6, 7, 8)", TQrKind::Floating, u"", 20},
        {u"CalcMajetekAktDatumProOdpSazby('29.2.2008', 2)", TQrKind::Text, u"28.2.2009"},
        {u"CalcMajetekAktDatumProOdpSazby('29.2.2008', '5')", TQrKind::Text, u"29.2.2012"},
        {u"CalcMajetekAktDatumProOdpSazby('15.3.2008', 1)", TQrKind::Text, u"15.3.2008"},
        {u"CalcMajetekAktDatumProOdpSazby('', 2)", TQrKind::Text, u""},
        {u"CalcMajetekAktDatumProOdpSazby('30.2.2008', 2)", TQrKind::Error},
        {u"CalcMajetekAktDatumProOdpSazby(39500, 2)", TQrKind::Error},
    });
    SetMsgBoxHandler(previous);
}

TEST(StockFunctionsComputations, PaymentMethodsTotalsKindsAndOrders)
{
    RegisterProgramReportFunctions();
    // As in the asset test, the local handler turns any box into a failure and is replaced again
    // at the end.
    TNoBoxes noBoxes;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&noBoxes);
    // Codes are compared with their case, so 'h' is not 'H' and falls to the undetermined name, as
    // an empty code does; a number in place of a code is an error. The order total is rounded to
    // hundredths, 3 * 1.125 = 3.375 giving 3.38, while the price-list total keeps 3.375. The
    // document number trims both parts before joining them: ' SP ' and ' 0001 ' give SP0001. A
    // logical value such as 1 = 1 is not accepted as a number.
    ExpectCalls({
        {u"ZpUhrady('H')", TQrKind::Text, u"Hotově"},
        {u"ZpUhrady('B')", TQrKind::Text, u"Bankovním převodem"},
        {u"ZpUhrady('D')", TQrKind::Text, u"Dobírkou"},
        {u"ZpUhrady('Z')", TQrKind::Text, u"Vzájemným zápočtem"},
        {u"ZpUhrady('P')", TQrKind::Text, u"Poštovní poukázkou"},
        {u"ZpUhrady('O')", TQrKind::Text, u"Zálohou"},
        {u"ZpUhrady('K')", TQrKind::Text, u"Kartou"},
        {u"ZpUhrady('J')", TQrKind::Text, u"Jinak"},
        {u"ZpUhrady('X')", TQrKind::Text, u"Neurčeno"},
        {u"ZpUhrady('h')", TQrKind::Text, u"Neurčeno"},
        {u"ZpUhrady('')", TQrKind::Text, u"Neurčeno"},
        {u"ZpUhrady(1)", TQrKind::Error},
        // 3.375 rounds half away from zero.
        {u"CalcObjPCelkem(3, 1.125)", TQrKind::Floating, u"", 3.38},
        {u"CalcObjPCelkem(-3, 1.125)", TQrKind::Floating, u"", -3.38},
        {u"CalcObjPCelkem('3', 1.125)", TQrKind::Error},
        {u"CalcCenikRCelkem(3, 1.125)", TQrKind::Floating, u"", 3.375},
        {u"CalcCenikRCelkem(3, 1 = 1)", TQrKind::Error},
        {u"CalcCenikStavSkladu(10, 2.5)", TQrKind::Floating, u"", 12.5},
        {u"CalcCenikRDoklad(' SP ', ' 0001 ')", TQrKind::Text, u"SP0001"},
        {u"CalcCenikRDoklad('SP', 1)", TQrKind::Error},
        {u"CalcAgendaName('VF')", TQrKind::Text, u"Vydané faktury"},
        {u"CalcAgendaName('SO')", TQrKind::Text, u"Skladové operace"},
        {u"CalcAgendaName('X')", TQrKind::Text, u"Neurčeno"},
        // A received order is the capital O alone.
        {u"OBJIsPrijata('O')", TQrKind::Logical, u"Ano"},
        {u"OBJIsPrijata('o')", TQrKind::Logical, u"Ne"},
        {u"OBJIsPrijata('V')", TQrKind::Logical, u"Ne"},
        {u"OBJIsPrijata(0)", TQrKind::Error},
        {u"CalcPostaNazevAdresata('P')", TQrKind::Text, u"Odesílatel"},
        {u"CalcPostaNazevAdresata('O')", TQrKind::Text, u"Adresát"},
        {u"CalcPostaNazevAdresata('')", TQrKind::Text, u"Odesílatel / Adresát"},
        {u"CalcPostaNazevAdresata(1)", TQrKind::Error},
    });
    SetMsgBoxHandler(previous);
}

// Without a company the modules' tables are not there to read: the error
// result, never an empty name taken for a value.
TEST(AssetMailStockFunctionsWithoutCompany, LookupsGiveTheErrorResult)
{
    RegisterProgramReportFunctions();
    // The three modules must be closed, or the lookups below could find tables and the test would
    // check something else. A test that opens a module therefore has to close it again before it
    // ends.
    ASSERT_EQ(assets::dmJ, nullptr);
    ASSERT_EQ(office::dmK, nullptr);
    ASSERT_EQ(invoicing::dmS, nullptr);
    TNoBoxes noBoxes;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&noBoxes);
    // The lookups fail whether they take keys or, like the two warehouse parameters, no argument
    // at all. The last two calls show that the missing company affects only the functions that
    // read tables.
    ExpectCalls({
        {u"CalcMajetekDanOdpisyVRoceCastka('INV1', 2008)", TQrKind::Error},
        {u"GetMajKlasifikaceNazev('801')", TQrKind::Error},
        {u"CalcPostaTypNazev('DP')", TQrKind::Error},
        {u"CalcZasilkyNazev('DOP')", TQrKind::Error},
        {u"GetCenikNazev('00001', 'A1')", TQrKind::Error},
        {u"GetSklParCenybezDPH", TQrKind::Error},
        {u"TextAOPoplatku", TQrKind::Error},
        // What needs no table still computes.
        {u"ZpUhrady('K')", TQrKind::Text, u"Kartou"},
        {u"CalcPostaNazevAdresata('O')", TQrKind::Text, u"Adresát"},
    });
    SetMsgBoxHandler(previous);
}

// --- over a company ----------------------------------------------------------------------

// The warehouse company on each engine (warehouses 00001 "Zboží" and 00002
// "Materiál", movement types, the parameters row with prices with VAT, the
// price-list items of 00001) with the fixed-asset and office modules open
// on it as well, and the general registers of the program data: an asset
// with its tax depreciation over three years, a classification, the mail
// types DP and FA and the consignment kind DOP, and the depreciation rates
// of group T1 from 2004 and from 2008 (and raised by 10 % from 2004).
class AssetMailStockFunctionsTest : public warehouse::test::WarehouseTest {
protected:
    // The suffix names the J and M tables made in the next method; the two overrides belong
    // together, so a further set of tables needs its mark here too.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+J+M"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        // The tables of the warehouse company are made first and the J and M sets added to the
        // same shared database; the messages gathered on the way are shown if either set cannot be
        // made.
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesJ(shared, {}, &failures)) << failures.join(u'\n').toStdString();
        ASSERT_TRUE(tables::MakeTablesM(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }

    void SetUp() override
    {
        WarehouseTest::SetUp();
        // Leaving the base SetUp early does not stop this one. After a skip or a fatal failure the
        // databases and the ledger used below may not be there, so nothing more is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterProgramReportFunctions();
        m_general = OpenLocalGeneralDb();
        // The program gets plain pointers here; m_general keeps the ownership, which is why
        // TearDown withdraws them before the database is closed.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        // The current user receives full rights to every asset agenda before the asset module
        // opens its data.
        for (const assets::TJAgenda& agenda : assets::AssetAgendas())
            data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
        // Both modules are built over the ledger of the base fixture and opened on its local and
        // shared databases, so they must be gone before the base takes those down.
        m_assets = std::make_unique<assets::TdmJ>(*m_ledger);
        QString error;
        ASSERT_TRUE(m_assets->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        m_office = std::make_unique<office::TdmK>(*m_ledger);
        ASSERT_TRUE(m_office->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();

        const QStringList depreciation = {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s};
        // One claim date in 2009 serves rows dated 2007 and 2008, so a sum that went by the claim
        // date instead of Datum would come out wrong.
        const QDate claimed(2009, 3, 31);
        // The rows of INV1 sit on the edges of the year: 31.12.2007 and 1.1.2009 stay outside
        // 2008, 1.1. and 31.12.2008 are inside. A filled DatumUplatneni marks the amount as
        // claimed, an empty one as planned. For 2008 this gives 100 + 250.5 = 350.5 claimed and 40
        // planned, and for 2009 it gives 777 planned. The large amount of INV2 would show at once
        // if assets were mixed up.
        Insert(u"JDANODPISY.DB"_s, depreciation, {u"INV1"_s, QDate(2007, 12, 31), 999.0, claimed});
        Insert(u"JDANODPISY.DB"_s, depreciation, {u"INV1"_s, QDate(2008, 1, 1), 100.0, claimed});
        Insert(u"JDANODPISY.DB"_s, depreciation, {u"INV1"_s, QDate(2008, 12, 31), 250.5, claimed});
        Insert(u"JDANODPISY.DB"_s, depreciation, {u"INV1"_s, QDate(2008, 6, 30), 40.0, QVariant()});
        Insert(u"JDANODPISY.DB"_s, depreciation, {u"INV1"_s, QDate(2009, 1, 1), 777.0, QVariant()});
        Insert(u"JDANODPISY.DB"_s, depreciation, {u"INV2"_s, QDate(2008, 5, 1), 5000.0, claimed});
        Insert(u"JKLASIF.DB"_s, {u"Klasifikace"_s, u"Nazev"_s}, {u"801"_s, u"Budovy a haly"_s});
        Insert(u"KTYPYPOS.DB"_s, {u"Typ"_s, u"Nazev"_s, u"DruhPosty"_s}, {u"DP"_s, u"Došlá pošta"_s, u"P"_s});
        Insert(u"KTYPYPOS.DB"_s, {u"Typ"_s, u"Nazev"_s, u"DruhPosty"_s}, {u"FA"_s, u"Faktury"_s, u"O"_s});
        Insert(u"KZASILKY.DB"_s, {u"Zasilka"_s, u"Nazev"_s}, {u"DOP"_s, u"Doporučeně"_s});
        // Two rates without an increase follow each other in time, and the one raised by 10 has no
        // successor, so it also applies to later dates.
        AddRate(QDate(2004, 1, 1), 0, u"T1 od 2004"_s);
        AddRate(QDate(2008, 1, 1), 0, u"T1 od 2008"_s);
        AddRate(QDate(2004, 1, 1), 10, u"T1 zvýšená"_s);
        // The handler is replaced last, after the modules are open, so m_previousBoxes stays null
        // when SetUp leaves early.
        m_previousBoxes = SetMsgBoxHandler(&m_noBoxes);
    }
    void TearDown() override
    {
        // TearDown runs even after a SetUp that was skipped or failed. Null then means that this
        // fixture replaced no handler, and the current one is left alone.
        if (m_previousBoxes)
            SetMsgBoxHandler(m_previousBoxes);
        // The modules go first, while the databases they were opened on still exist; then the
        // program's pointers are cleared, then the general database is closed, and the base
        // fixture takes down the rest.
        m_office.reset();
        m_assets.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        m_general.reset();
        WarehouseTest::TearDown();
    }

    // Writes straight into the program database, past any open table. The group is T1 in every
    // row, so rates made here differ only in their start date, increase and name.
    void AddRate(const QDate& datumOd, int zvyseni, const QString& nazev)
    {
        db::Database& db = programDb();
        db.exec(db::SqlBuilder::insert(db.requireTable(u"GODPSAZ.DB"_s),
                                       {u"DatumOd"_s, u"OdpSkupina"_s, u"ZvyseniSazProc"_s, u"Nazev"_s},
                                       {datumOd, u"T1"_s, zvyseni, nazev}));
    }

    TNoBoxes m_noBoxes;
    // Holds the handler to restore; null as long as none has been replaced.
    TMsgBoxHandler* m_previousBoxes = nullptr;
    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<assets::TdmJ> m_assets;
    std::unique_ptr<office::TdmK> m_office;
};

TEST_P(AssetMailStockFunctionsTest, YearlyTaxDepreciationSumsTakeTheYearAsNumberOrText)
{
    // The year may be a whole number, a number with a fraction part of zero, or a text with spaces
    // around it, as in ' 2009 '. A year or an asset without rows sums to 0 and is no error, while
    // a word or a logical value in place of the year is one.
    ExpectCalls({
        {u"CalcMajetekDanOdpisyVRoceCastka('INV1', 2008)", TQrKind::Floating, u"", 350.5},
        {u"CalcMajetekDanOdpisyVRoceCastka('INV1', '2008')", TQrKind::Floating, u"", 350.5},
        {u"CalcMajetekDanOdpisyVRoceCastka('INV1', 2008.0)", TQrKind::Floating, u"", 350.5},
        {u"CalcMajetekPlanDanOdpisyVRoceCastka('INV1', 2008)", TQrKind::Floating, u"", 40},
        {u"CalcMajetekPlanDanOdpisyVRoceCastka('INV1', ' 2009 ')", TQrKind::Floating, u"", 777},
        {u"CalcMajetekDanOdpisyVRoceCastka('INV1', 2006)", TQrKind::Floating, u"", 0},
        {u"CalcMajetekDanOdpisyVRoceCastka('INV9', 2008)", TQrKind::Floating, u"", 0},
        {u"calcmajetekdanodpisyvrocecastka('INV2', 2008)", TQrKind::Floating, u"", 5000},
        {u"CalcMajetekDanOdpisyVRoceCastka('INV1', 'rok')", TQrKind::Error},
        {u"CalcMajetekDanOdpisyVRoceCastka('INV1', 1 = 1)", TQrKind::Error},
    });
}

TEST_P(AssetMailStockFunctionsTest, TheRateNameIsTheOneValidAtTheDate)
{
    // The rate taken is the latest one starting on or before the date: 31.12.2007 still gives the
    // rate of 2004, 1.1.2008 already that of 2008. With an increase of 10 only the raised rate
    // fits, so the one from 2004 holds in 2008 too. A date before the first rate, an unknown group
    // or an empty date gives an empty text. The function with the price in front gives an empty
    // text for a price of 0 and otherwise finds the same names.
    ExpectCalls({
        {u"GetOdpSazbyNazev('31.12.2007', 'T1', 0)", TQrKind::Text, u"T1 od 2004"},
        {u"GetOdpSazbyNazev('1.1.2008', 'T1', 0)", TQrKind::Text, u"T1 od 2008"},
        {u"GetOdpSazbyNazev('1.1.2008', 'T1', '10')", TQrKind::Text, u"T1 zvýšená"},
        {u"GetOdpSazbyNazev('31.12.2003', 'T1', 0)", TQrKind::Text, u""},
        {u"GetOdpSazbyNazev('1.1.2008', 'T2', 0)", TQrKind::Text, u""},
        {u"GetOdpSazbyNazev('', 'T1', 0)", TQrKind::Text, u""},
        // A number is no date; neither is a text that cannot be read.
        {u"GetOdpSazbyNazev(39448, 'T1', 0)", TQrKind::Error},
        {u"GetOdpSazbyNazev('1.13.2008', 'T1', 0)", TQrKind::Error},
        {u"CalcMajetekOdpisovaSkupinaNazev(150000, '30.6.2008', 'T1', 0)", TQrKind::Text, u"T1 od 2008"},
        {u"CalcMajetekOdpisovaSkupinaNazev(150000, '30.6.2007', 'T1', 0)", TQrKind::Text, u"T1 od 2004"},
        {u"CalcMajetekOdpisovaSkupinaNazev(0, '30.6.2008', 'T1', 0)", TQrKind::Text, u""},
        {u"CalcMajetekOdpisovaSkupinaNazev(150000, 'x', 'T1', 0)", TQrKind::Error},
        {u"GetMajKlasifikaceNazev('801')", TQrKind::Text, u"Budovy a haly"},
        {u"GetMajKlasifikaceNazev('802')", TQrKind::Text, u""},
    });
}

TEST_P(AssetMailStockFunctionsTest, MailNamesAreReadByKeyWithoutMovingTheRegisters)
{
    TFTable& types = m_office->taTypyPos;
    // Locate needs an open table, and the module may not have opened this one yet.
    if (!types.Active())
        types.Open();
    // The cursor is parked on FA, a row that none of the calls below asks for. If a lookup moved
    // the shared table to DP, the check at the end would read DP.
    ASSERT_TRUE(types.Locate(u"Typ"_s, u"FA"_s));
    // An unknown or empty key gives an empty text, because the register was read and has no such
    // row; a number as key is an error.
    ExpectCalls({
        {u"CalcPostaTypNazev('DP')", TQrKind::Text, u"Došlá pošta"},
        {u"CalcPostaTypNazev('XX')", TQrKind::Text, u""},
        {u"CalcPostaTypNazev('')", TQrKind::Text, u""},
        {u"CalcZasilkyNazev('DOP')", TQrKind::Text, u"Doporučeně"},
        {u"CalcZasilkyNazev('REK')", TQrKind::Text, u""},
        {u"CalcZasilkyNazev(1)", TQrKind::Error},
        {u"CalcPostaTypNazev(1)", TQrKind::Error},
    });
    EXPECT_EQ(types.FieldByName(u"Typ"_s)->AsString(), u"FA"_s);
}

TEST_P(AssetMailStockFunctionsTest, WarehouseNamesAndParametersAreReadWithoutMovingTheTables)
{
    // The price list is parked on item L3 in the same way, while the lookups ask for A1 and B'2.
    TFTable& cenik = m_sklad->taCenik;
    if (!cenik.Active())
        cenik.Open();
    ASSERT_TRUE(cenik.Locate(u"PolozkaSkladu"_s, u"L3"_s));
    // The parameter is written before the first call, so the text expected below comes from this
    // test and not from the fixture's row.
    SetSklPar({u"TextAOPoplatku"_s}, {u"Autorský poplatek OSA"_s});
    // Inside an expression a quote is written twice, so 'B''2' asks for the item B'2, whose quote
    // must also get through the database query unharmed. Item A1 exists only in warehouse 00001,
    // so with 00002 the name is empty: both parts of the key count.
    ExpectCalls({
        {u"GetCenikNazev('00001', 'A1')", TQrKind::Text, u"Šroub"},
        {u"GetCenikNazev('00001', 'B''2')", TQrKind::Text, u"Plech"},
        {u"GetCenikNazev('00002', 'A1')", TQrKind::Text, u""},
        {u"GetSkladyNazev('00002')", TQrKind::Text, u"Materiál"},
        {u"GetSkladyNazev('00003')", TQrKind::Text, u""},
        {u"GetTypyPohNazev('PRIJ')", TQrKind::Text, u"Příjem"},
        {u"GetTypyPohNazev('NIC')", TQrKind::Text, u""},
        {u"GetSklParCenybezDPH", TQrKind::Logical, u"Ne"},
        {u"TextAOPoplatku", TQrKind::Text, u"Autorský poplatek OSA"},
        // The two parameters take no argument.
        {u"GetSklParCenybezDPH(1)", TQrKind::Error},
        {u"TextAOPoplatku('x')", TQrKind::Error},
    });
    EXPECT_EQ(cenik.FieldByName(u"PolozkaSkladu"_s)->AsString(), u"L3"_s);
    // Each call evaluates in a new context, so the changed parameter shows in the very next one.
    // The empty brackets here are accepted just like the bare name above.
    SetSklPar({u"CenyBezDPH"_s}, {true});
    ExpectCalls({{u"GetSklParCenybezDPH()", TQrKind::Logical, u"Ano"}});
}

// Each distinct lookup of the asset, mail and warehouse units reads the
// data once a run: what is changed while a report is made shows in the
// next run, while the run under way keeps printing what it read first.
TEST_P(AssetMailStockFunctionsTest, LookupsAreReadOnceARun)
{
    // One lookup together with the update that changes its result: the expression, the text shown
    // before and after, and the table, field, value and key for the update.
    struct TLookup {
        const char16_t* Expression;
        const char16_t* First;
        const char16_t* Next;
        // A pointer for each row, since the depreciation rates lie in the program database and the
        // other tables in the shared one.
        db::Database* Database;
        const char16_t* Table;
        const char16_t* Field;
        // Held as a variant because the rows write texts, an amount, a date and a logical value.
        QVariant Value;
        // Both key lists are empty for the warehouse parameters; their table is then updated
        // without a condition.
        QStringList KeyFields;
        QVariantList Keys;
    };
    db::Database* shared = m_shared.get();
    // Gives the text parameter a known first value before any run has read it.
    SetSklPar({u"TextAOPoplatku"_s}, {u"OSA"_s});
    // In most rows the update changes the very value that is shown. The planned depreciation
    // differs: filling DatumUplatneni turns the row of 1.1.2009 from planned into claimed, so the
    // plan for 2009 falls from 777 to 0.
    const TLookup lookups[] = {
        {u"GetMajKlasifikaceNazev('801')",
         u"Budovy a haly",
         u"Haly",
         shared,
         u"JKLASIF.DB",
         u"Nazev",
         u"Haly"_s,
         {u"Klasifikace"_s},
         {u"801"_s}},
        {u"CalcMajetekDanOdpisyVRoceCastka('INV2', 2008)",
         u"5000",
         u"6000",
         shared,
         u"JDANODPISY.DB",
         u"Castka",
         6000.0,
         {u"InvCislo"_s},
         {u"INV2"_s}},
        {u"CalcMajetekPlanDanOdpisyVRoceCastka('INV1', 2009)",
         u"777",
         u"0",
         shared,
         u"JDANODPISY.DB",
         u"DatumUplatneni",
         QDate(2009, 3, 31),
         {u"InvCislo"_s, u"Datum"_s},
         {u"INV1"_s, QDate(2009, 1, 1)}},
        {u"GetOdpSazbyNazev('1.1.2008', 'T1', 0)",
         u"T1 od 2008",
         u"T1 2008",
         &programDb(),
         u"GODPSAZ.DB",
         u"Nazev",
         u"T1 2008"_s,
         {u"DatumOd"_s, u"ZvyseniSazProc"_s},
         {QDate(2008, 1, 1), 0}},
        {u"CalcPostaTypNazev('DP')",
         u"Došlá pošta",
         u"Došlé",
         shared,
         u"KTYPYPOS.DB",
         u"Nazev",
         u"Došlé"_s,
         {u"Typ"_s},
         {u"DP"_s}},
        {u"CalcZasilkyNazev('DOP')",
         u"Doporučeně",
         u"Doporučená",
         shared,
         u"KZASILKY.DB",
         u"Nazev",
         u"Doporučená"_s,
         {u"Zasilka"_s},
         {u"DOP"_s}},
        {u"GetCenikNazev('00001', 'A1')",
         u"Šroub",
         u"Vrut",
         shared,
         u"SCENIK.DB",
         u"Nazev",
         u"Vrut"_s,
         {u"Sklad"_s, u"PolozkaSkladu"_s},
         {u"00001"_s, u"A1"_s}},
        {u"GetSkladyNazev('00002')",
         u"Materiál",
         u"Sklad materiálu",
         shared,
         u"SSKLADY.DB",
         u"Nazev",
         u"Sklad materiálu"_s,
         {u"Sklad"_s},
         {u"00002"_s}},
        {u"GetTypyPohNazev('PRIJ')",
         u"Příjem",
         u"Příjemka",
         shared,
         u"STYPPOH.DB",
         u"Nazev",
         u"Příjemka"_s,
         {u"TypPohybu"_s},
         {u"PRIJ"_s}},
        {u"GetSklParCenybezDPH", u"Ne", u"Ano", shared, u"SPARAMSKL.DB", u"CenyBezDPH", true, {}, {}},
        {u"TextAOPoplatku",
         u"OSA",
         u"OSA a Intergram",
         shared,
         u"SPARAMSKL.DB",
         u"TextAOPoplatku",
         u"OSA a Intergram"_s,
         {},
         {}},
    };
    // The expression is parsed anew at each call, so a value that is repeated can have been kept
    // only with the run passed in, not with the parsed expression.
    const auto shown = [](const TLookup& l, qr::TQrEvalContext& run) {
        SCOPED_TRACE(QString::fromUtf16(l.Expression).toStdString());
        qr::TQrExpression e = qr::TQrExpression::Parse(QString::fromUtf16(l.Expression));
        const TQrValue v = e.Evaluate(run);
        EXPECT_FALSE(v.IsError()) << v.Text.toStdString();
        return qr::DisplayText(v);
    };
    TNoDataSets run;
    // This pass has to come before the updates: it makes the run read every value once, and those
    // are the values it must go on showing.
    for (const TLookup& l : lookups)
        EXPECT_EQ(shown(l, run), QString::fromUtf16(l.First));
    // The changes go to the databases by SQL and not through the modules' open tables, as if
    // another user had made them while the report was running.
    for (const TLookup& l : lookups) {
        db::Database& database = *l.Database;
        const QString table = database.requireTable(QString::fromUtf16(l.Table));
        // A lookup without key fields updates with an empty condition, which reaches every row of
        // the table.
        if (l.KeyFields.isEmpty())
            database.exec(db::SqlBuilder::update(table, {QString::fromUtf16(l.Field)}, {l.Value}, db::SqlBuilder()));
        else
            database.exec(db::SqlBuilder::update(table, {QString::fromUtf16(l.Field)}, {l.Value},
                                                 db::SqlBuilder::equals(l.KeyFields, l.Keys)));
    }
    // The second run starts only after all updates. Both runs are asked in turn for each lookup,
    // so the new run's reading must not disturb what the old one keeps.
    TNoDataSets nextRun;
    for (const TLookup& l : lookups) {
        EXPECT_EQ(shown(l, run), QString::fromUtf16(l.First));
        EXPECT_EQ(shown(l, nextRun), QString::fromUtf16(l.Next));
    }
}

// A template kept beside the tests calls one function of each unit over a
// small Czech list; printed to PDF, the page shows the values the program
// shows elsewhere, and a call that fails shows the engine's error mark.
TEST_P(AssetMailStockFunctionsTest, ATemplateCallingEveryUnitPrintsItsValuesToPdf)
{
    // The VAT parameters the program ships, with the marks a user enters.
    data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
    // The marks go to the row valid from 1.1.2008, the date of the single item printed below; with
    // its rate of 19 the page shows Z19.
    programDb().exec(db::SqlBuilder::update(programDb().requireTable(u"GDPH.DB"_s), {u"OznDPHz"_s, u"OznDPHs"_s},
                                            {u"Z19"_s, u"S9"_s},
                                            db::SqlBuilder::equals({u"DatumOd"_s}, {QDate(2008, 1, 1)})));
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"311100"_s, u"Odběratelé tuzemsko"_s});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Misto"_s}, {u"ABC"_s, u"Šťastný a syn s.r.o."_s, u"Plzeň"_s});
    // The two rows were inserted past the ledger's tables, which are refreshed so that the account
    // and partner lookups can see them.
    m_ledger->taAdresy.Refresh();
    m_ledger->taRozvrh.Refresh();
    // The company is a local object and the program is given its address, so the address is
    // withdrawn again at the end of the test.
    data::TBoFirma firma(nullptr);
    firma.SetNazev(u"Účetní kancelář Řepa s.r.o."_s);
    firma.SetICO(u"25596641"_s);
    firma.SetTypOrganizace(u"P"_s);
    data::SetCurrentFirma(&firma);
    TReportProgramState state;
    // The adviser is supplied by a callback that the report functions call when they need it; here
    // it fills in the surname alone.
    state.Adviser = [] {
        TTaxAdviser adviser;
        adviser.Prijmeni = u"Dvořáková"_s;
        return adviser;
    };
    SetReportProgramState(std::move(state));
    // A fixed clock makes the printed date 15.3.2008 whatever the day of the test.
    qr::SetReportClock([] { return QDateTime(QDate(2008, 3, 15), QTime(10, 30)); });

    // One row feeds every line of the template that depends on data: 100000 - 37500.5 prints as
    // 62499,5, the 2500 is spelled out in words, DP becomes the name of the mail type and K the
    // payment by card.
    auto polozky = qr::test::MakeTable(
        u"Polozky"_s,
        {{u"Ucet"_s, dataset::TFieldType::ftString, 6},
         {u"Firma"_s, dataset::TFieldType::ftString, 10},
         {u"DatumDPH"_s, dataset::TFieldType::ftDate},
         {u"Sazba"_s, dataset::TFieldType::ftString, 2},
         {u"Celkem"_s, dataset::TFieldType::ftCurrency},
         {u"Cena"_s, dataset::TFieldType::ftCurrency},
         {u"Odepsano"_s, dataset::TFieldType::ftCurrency},
         {u"TypPosty"_s, dataset::TFieldType::ftString, 2},
         {u"Uhrada"_s, dataset::TFieldType::ftString, 1}},
        {{u"311100"_s, u"ABC"_s, QDate(2008, 1, 1), u"19"_s, 2500.0, 100000.0, 37500.5, u"DP"_s, u"K"_s}});
    qr::TQrReport report = qr::LoadTemplateFile(QStringLiteral(PELORN_FUNCTIONS_TEST_DIR "/FunkceSestav.qr2"));
    qr::TQrDataSources sources;
    // The name given here is the one under which the template's expressions find the data set.
    sources.Add(u"Polozky"_s, polozky.get());
    polozky->First();
    qr::TQrLayout layout(report, qr::test::Measurer(), sources);
    layout.RunToEnd();
    // Asked once the layout has run; a name the library lacks is reported by itself here, before
    // the printed text is compared.
    EXPECT_TRUE(layout.UnknownFunctions().isEmpty()) << layout.UnknownFunctions().join(u", "_s).toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"funkce.pdf"_s);
    ASSERT_TRUE(qr::WritePdf(layout.Pages(), pdf, report.Title));
    QProcess pdftotext;
    // The layout option keeps a label and its value on one line of text, as they stand on the
    // page.
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\n');
    // Blank lines are dropped and runs of spaces reduced to one, so the comparison covers the
    // texts and their order but not their exact position.
    QStringList printed;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            printed << line.simplified();
    EXPECT_EQ(printed, (QStringList{
                           u"Funkce sestav v jedné předloze"_s,
                           u"Firma: Účetní kancelář Řepa s.r.o."_s,
                           u"IČO: 25596641"_s,
                           u"Poradce: Dvořáková"_s,
                           u"Vytištěno: 15.3.2008"_s,
                           u"Slovy: jedentisíc dvěstětřicetčtyři"_s,
                           u"311100 Odběratelé tuzemsko"_s,
                           u"Partner: Šťastný a syn s.r.o."_s,
                           u"DPH: Z19"_s,
                           u"Celkem slovy: dvatisíce pětset"_s,
                           u"Zůstatková cena: 62499,5"_s,
                           u"Pošta: Došlá pošta"_s,
                           u"Úhrada: Kartou"_s,
                           // The failing call makes its whole expression the error.
                           qr::ErrorMark(),
                       }));
    // The clock, the program state and the company are global, so they are reset for the tests
    // that follow; the company's address would otherwise outlive the local object.
    qr::SetReportClock({});
    SetReportProgramState({});
    data::SetCurrentFirma(nullptr);
}

// The TEST_P bodies run only for the parameters a suite is instantiated with; this line supplies
// both database engines for the whole fixture.
PELORN_DATA_BOTH_ENGINES(AssetMailStockFunctionsTest);

}  // namespace
}  // namespace pelorn::reports::functions::assetmailstocktest
