// The ledger's part of the conversion of older companies, on both engines:
// the company's settings and own address, the code lists, the VAT types,
// the chart of accounts with its opening balances and the document series,
// read from old files that the tests write byte by byte from the documented
// layouts and run through the conversion's drivers in the company's unit.
#include "documents/data/DocumentsTestSupport.h"
#include "exchange/conversion/modules/OldCompanyTest.h"
#include "foundation/fand/FandTestFiles.h"
#include "platform/paradox/ParadoxTestFiles.h"

#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGOlderInst.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "exchange/conversion/modules/QCnvCDocument.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "exchange/conversion/modules/QCnvCOlderEdition.h"
#include "exchange/conversion/modules/QCnvLImport.h"
#include "exchange/conversion/modules/QCnvLOlderEdition.h"
#include "exchange/conversion/modules/QCnvPelorn2007Copy.h"
#include "foundation/fand/QGFandCatalog.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

namespace pelorn::exchange::conversion::test {
namespace {

using data::TConversionRun;
using data::TConversionSource;
using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

QString J(const QStringList& lines) { return lines.join(u'\n'); }
// Texts compared so that a failure shows them as text.
std::string S(const QString& text) { return text.toStdString(); }

const TLayout kGshrpar = {{u"ZkrFy", 'A', 5},
                          {u"TypOrg", 'A', 1},
                          {u"S", 'B'},
                          {u"V", 'B'},
                          {u"Z", 'B'},
                          {u"Měna", 'A', 3},
                          {u"MaláOrg", 'B'},
                          {u"ZaoDPH", 'B'},
                          {u"PrefVarSym", 'A', 2},
                          {u"PrefKonSym", 'A', 2},
                          {u"DatOtevKni", 'D'},
                          {u"ÚčetPočRoz", 'A', 6},
                          {u"ÚčetKonRoz", 'A', 6}};
const TLayout kGadresy = {{u"ZkrFy", 'A', 5},    {u"Firma", 'A', 30},   {u"Oddělení", 'A', 20}, {u"Jméno", 'A', 25},
                          {u"Ulice", 'A', 25},   {u"PSČ", 'A', 6},      {u"Místo", 'A', 20},    {u"Stát", 'A', 3},
                          {u"Telefon", 'A', 15}, {u"Email", 'A', 30},   {u"Fax", 'A', 15},      {u"IČO10", 'A', 10},
                          {u"DIČ", 'A', 14},     {u"Plát_DPH", 'B'},    {u"Účet", 'A', 25},     {u"Spec_Sym", 'A', 10},
                          {u"Kód", 'A', 5},      {u"TypSlevy", 'A', 2}, {u"Splatnost", 'R'},    {u"Poznámka", 'A', 40}};
const TLayout kGadruct = {{u"ZkrFy", 'A', 5}, {u"Název", 'A', 20}, {u"Spec_Sym", 'A', 10}, {u"Účet", 'A', 25}};
const TLayout kGdruhy = {{u"Druh", 'A', 5},   {u"Název", 'A', 20}, {u"TypDPH", 'A', 4},
                         {u"ÚčetMD", 'A', 6}, {u"ÚčetD", 'A', 6},  {u"F", 'B'},
                         {u"S", 'B'},         {u"V", 'B'},         {u"Z", 'B'}};
const TLayout kGsdph = {
    {u"TypDPH", 'A', 4}, {u"Název", 'A', 20}, {u"ÚčetDPHz", 'A', 6}, {u"ÚčetDPHs", 'A', 6}, {u"Sk", 'A', 2}};
const TLayout kGtexty = {{u"Text", 'A', 40}};
const TLayout kGstred = {{u"Středisko", 'A', 5}, {u"Název", 'A', 20}};
const TLayout kGmeny = {{u"Měna", 'A', 3}, {u"Název", 'A', 20}, {u"Kurz", 'R'}, {u"Množ", 'R'}};
const TLayout kGrozvrh = {{u"Účet", 'A', 6}, {u"Název", 'A', 20}, {u"TypÚčtu", 'A', 1}, {u"PS_MD", 'R'},
                          {u"PS_D", 'R'},    {u"Sald", 'B'},      {u"Daň", 'B'},        {u"CountAU", 'R'}};
const TLayout kGdoklady = {{u"Dokl", 'A', 5}, {u"Název", 'A', 20}, {u"Číslo", 'R'}, {u"Účet", 'A', 6},
                           {u"Plus1", 'B'},   {u"PZ", 'A', 1},     {u"D2", 'B'},    {u"Sy", 'B'},
                           {u"Pár", 'B'},     {u"Měna", 'A', 3},   {u"PS", 'R'}};
const TLayout kAdresy = {{u"Cislo", 'A', 5},  {u"Firma", 'A', 30}, {u"Oddeleni", 'A', 20}, {u"Jmeno", 'A', 25},
                         {u"Ulice", 'A', 25}, {u"PSC", 'A', 6},    {u"Misto", 'A', 20},    {u"Stat", 'A', 3},
                         {u"Tlf", 'A', 15},   {u"Fax", 'A', 15},   {u"Ico10", 'A', 10},    {u"Dic", 'A', 14},
                         {u"PlatDPH", 'B'},   {u"Ucet", 'A', 25},  {u"Banka", 'A', 20},    {u"SpecSym", 'A', 10},
                         {u"Kod", 'A', 5}};
const TLayout kCisdruh = {
    {u"Druh", 'A', 5}, {u"NazevDruhu", 'A', 20}, {u"Sloupec", 'A', 2}, {u"DPH", 'B'}, {u"Spec", 'A', 3}};
const TLayout kCisdokl = {{u"Doklad", 'A', 5}, {u"NazevDokladu", 'A', 20}, {u"Cislo", 'R'}, {u"Plat", 'A', 1}};
const TLayout kUvykr = {{u"Řádek", 'R'},       {u"Označení", 'A', 6}, {u"Text", 'A', 30}, {u"AlgBruttoR", 'A', 30},
                        {u"AlgKorR", 'A', 30}, {u"Brutto", 'R'},      {u"Korekce", 'R'},  {u"Minule", 'R'}};
const TLayout kUvykv = {{u"Řádek", 'R'},    {u"Označení", 'A', 6}, {u"Text", 'A', 30},
                        {u"AlgR", 'A', 30}, {u"Celkem", 'R'},      {u"Minule", 'R'}};
const TLayout kUvykc = {
    {u"Řádek", 'R'}, {u"Označení", 'A', 6}, {u"Text", 'A', 30}, {u"AlgR", 'A', 30}, {u"Celkem", 'R'}};
const TLayout kPohlzav = {{u"DatumVyst", 'D'}, {u"DatumSpl", 'D'}, {u"Datum", 'D'},    {u"Doklad", 'A', 30},
                          {u"Text", 'A', 20},  {u"Druh", 'A', 5},  {u"Firma", 'A', 5}, {u"Vykon", 'A', 5},
                          {u"Celkem", 'R'},    {u"DatumDPH", 'D'}, {u"BezDaneZ", 'R'}, {u"DphZ", 'R'},
                          {u"BezDaneS", 'R'},  {u"DphS", 'R'},     {u"BezDane0", 'R'}};
const TLayout kUpohzav = {{u"Doklad1", 'A', 12},  {u"PárZn", 'A', 12}, {u"Symboly", 'A', 20}, {u"DatumVyst", 'D'},
                          {u"DatumDPH", 'D'},     {u"DatumSpl", 'D'},  {u"Firma", 'A', 5},    {u"Druh", 'A', 5},
                          {u"Středisko", 'A', 5}, {u"Výkon", 'A', 5},  {u"Zakázka", 'A', 5},  {u"Pozn", 'A', 20},
                          {u"Text", 'A', 20},     {u"Pohl", 'A', 1},   {u"BÚčet", 'A', 25},   {u"SpecSym", 'A', 10},
                          {u"Kurz", 'R'},         {u"Měna", 'A', 3},   {u"BezDaně", 'R'},     {u"DPHs", 'R'},
                          {u"DPHz", 'R'},         {u"ZáklDPHs", 'R'},  {u"ZáklDPHz", 'R'},    {u"VCizíMěně", 'R'},
                          {u"UhrVCizí", 'R'},     {u"TypDPH", 'A', 5}, {u"Celkem", 'R'},      {u"Uhrazeno", 'R'}};
const TLayout kCisvykon = {{u"Vykon", 'A', 5}, {u"NazevVykonu", 'A', 20}};

class LedgerConversion : public TOldCompanyTest {
protected:
    // The payroll's parameters are the company settings step's too.
    QString MoreSharedTablesKey() const override { return u"CM"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        TOldCompanyTest::MakeMoreSharedTables(shared);
        ASSERT_TRUE(tables::MakeTablesM(shared));
    }
    void SetUp() override
    {
        TOldCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallLedgerConversion();
        InstallDocumentsConversion();
        SetConvertedCompanyRecord(m_firma.get());
        SetFirma({u"Mena"_s, u"UcetPocatecniRozvazny"_s, u"DruhPS"_s}, {u"CZK"_s, u"701000"_s, u"PMO"_s});
    }
    void TearDown() override
    {
        SetConvertedCompanyRecord(nullptr);
        TOldCompanyTest::TearDown();
    }

    // The ledger's entry (or Module's) for the source, as a company
    // transfer runs it; false when the company failed.
    bool Convert(TConversionSource source = TConversionSource::PelornDos, data::TdmAbs* module = nullptr)
    {
        return RunModule(module ? *module : *m_ledger, source);
    }

    // The lines of the log from the step's title line to the next title.
    QStringList StepLog(const QString& title) const
    {
        const QStringList all = Log();
        const qsizetype from = all.indexOf(title);
        if (from < 0)
            return {};
        QStringList lines;
        for (qsizetype i = from; i < all.size(); ++i) {
            if (i > from && all.at(i).startsWith(u"Import "_s))
                break;
            lines << all.at(i);
        }
        return lines;
    }
};

QVariantList Settings(const QString& zkrFy, const QDate& otevreni)
{
    return {zkrFy, u"S"_s, true, false, true, u"CZK"_s, true, true, u"v"_s, u"k"_s, otevreni, u"701000"_s, u"702000"_s};
}
QVariantList Address(const QString& zkrFy, const QString& firma, const QString& jmeno, const QString& ico10,
                     const QString& ucet)
{
    return {zkrFy,       firma,      u"Obchod"_s,     jmeno,       u"Dlouhá 5"_s,
            u"11000"_s,  u"Praha"_s, u"CZ"_s,         u"222333"_s, u"a@b.cz"_s,
            u"444555"_s, ico10,      u"CZ12345678"_s, true,        ucet,
            u"77"_s,     u"K1"_s,    u"A"_s,          14,          u"Poznámka, která je delší než třicet znaků"_s};
}

// The company's own settings and address: GSHRPAR carries "ZkrFy" to the
// address book, whose row of that code fills the company record and adds
// its main bank account named by the bank code; the other rows only go to
// the address book; a converted company next in the run does not see the
// code.
TEST_P(LedgerConversion, CompanySettingsAndOwnAddress)
{
    m_firma->SetICO(u"99999999"_s);
    WriteOld(u"GSHRPAR"_s, kGshrpar, {Settings(u"MOJE"_s, QDate(2008, 1, 1))});
    WriteOld(u"GADRESY"_s, kGadresy,
             {Address(u"JINA"_s, u"Jiná s.r.o."_s, u"Ing. Petr Malý"_s, u"0000000000"_s, u"123-456/0800"_s),
              Address(u"MOJE"_s, u"Moje firma"_s, u"Jan Novák"_s, u"0012345678"_s, u"19-2000/0100"_s)});
    WriteOld(u"GADRUCT"_s, kGadruct, {{u"JINA"_s, u"Hlavní"_s, u"9"_s, u"111/0300"_s}});
    ASSERT_TRUE(Convert()) << J(m_run.Lines()).toStdString();

    EXPECT_EQ(S(J(Rows(u"LFirma.DB"_s, {u"Strediska"_s, u"Vykony"_s, u"Zakazky"_s, u"Mena"_s, u"ZaokDPHNahoru"_s,
                                        u"UcetPocatecniRozvazny"_s, u"UcetKonecnyRozvazny"_s, u"DruhPS"_s}))),
              S(u"1|0|1|CZK|1|701000|702000|PMO"_s));
    EXPECT_EQ(S(J(Rows(u"MPARZPR.DB"_s, {u"MalaOrg"_s}))), S(u"1"_s));
    EXPECT_EQ(m_firma->DatumOtevUcetKnih(), QDate(2008, 1, 1));
    EXPECT_EQ(m_firma->Row().TypOrganizace, u"P"_s);
    EXPECT_EQ(m_firma->Row().Nazev, u"Moje firma"_s);
    EXPECT_EQ(m_firma->Row().Ulice, u"Dlouhá 5"_s);
    EXPECT_EQ(m_firma->Row().ICO, u"12345678"_s);
    EXPECT_EQ(S(J(Rows(u"LFirmaUc.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"Hlavni"_s}))),
              S(u"0100|19-2000|0100|77|1"_s));
    EXPECT_EQ(
        S(J(Rows(u"LAdresy.DB"_s,
                 {u"Firma"_s, u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ICO"_s, u"BaUcet"_s,
                  u"KodBanky"_s, u"Splatnost"_s, u"Poznamka"_s, u"Email"_s, u"PlatDPH"_s}))),
        S(J({u"JINA|Jiná s.r.o.|Ing.|-|Petr Malý|-|123-456|0800|14|Poznámka, která je delší než t|a@b.cz|1"_s,
             u"MOJE|Moje firma|-|Jan|Novák|12345678|19-2000|0100|14|Poznámka, která je delší než t|a@b.cz|1"_s})));
    EXPECT_EQ(S(J(Rows(u"LAdruct.DB"_s, {u"Firma"_s, u"Nazev"_s, u"BaUcet"_s, u"SpecSym"_s}))),
              S(u"JINA|Hlavní|111/0300|9"_s));
    EXPECT_EQ(S(J(StepLog(u"Import parametrů firmy"_s))), S(J({u"Import parametrů firmy"_s, u"OK"_s})));

    // "0000000000" leaves the company's number as it is; without a
    // settings file the code of the previous company is not carried.
    m_firma->SetNazev(u"Další"_s);
    WriteOld(u"GSHRPAR"_s, kGshrpar, {Settings(u"JINA"_s, QDate(2008, 1, 1))});
    ASSERT_TRUE(Convert()) << J(m_run.Lines()).toStdString();
    EXPECT_EQ(m_firma->Row().Nazev, u"Jiná s.r.o."_s);
    EXPECT_EQ(m_firma->Row().ICO, u"12345678"_s);
    QFile::remove(m_old.filePath(u"DATAPRG/GSHRPAR.000"_s));
    m_firma->SetNazev(u"Další"_s);
    ASSERT_TRUE(Convert()) << J(m_run.Lines()).toStdString();
    EXPECT_EQ(m_firma->Row().Nazev, u"Další"_s);
}

// The step protocol: an empty file empties the register and reports no
// record; progress about ten times per file, after the records 0, 2, 4 ...
// of 25; the DOS edition announces 20 steps and numbers them by its table;
// the other product's records without a code are listed as errors.
TEST_P(LedgerConversion, StepProtocol)
{
    Insert(u"Lstred.DB"_s, {u"Stredisko"_s, u"Nazev"_s}, {u"S1"_s, u"Staré"_s});
    WriteOld(u"GSTRED"_s, kGstred, {});
    std::vector<QVariantList> texts;
    for (int i = 0; i < 25; ++i)
        texts.push_back({u"Text %1"_s.arg(i)});
    WriteOld(u"GTEXTY"_s, kGtexty, texts);
    int announced = 0;
    QList<int> steps, records;
    m_run.TableProgress = [&](int current, int total, const QString&) {
        if (current == 0)
            announced = total;
        else
            steps << current;
        return true;
    };
    m_run.RecordProgress = [&](int current, int, const QString& file) {
        if (file.endsWith(u"GTEXTY.000"_s))
            records << current;
        return true;
    };
    ASSERT_TRUE(Convert()) << S(J(m_run.Lines()));
    EXPECT_EQ(announced, 20);
    EXPECT_EQ(steps, (QList<int>{15, 18}));
    // The driver announces the file with 0 and ends it with the count.
    EXPECT_EQ(records, (QList<int>{0, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 25}));
    EXPECT_TRUE(Rows(u"Lstred.DB"_s, {u"Stredisko"_s}).isEmpty());
    EXPECT_EQ(S(J(StepLog(u"Import seznamu středisek"_s))),
              S(J({u"Import seznamu středisek"_s, u"přeneseno záznamů: 0"_s})));
    EXPECT_EQ(Rows(u"Ltexty.DB"_s, {u"Klic"_s}).size(), 25);
    EXPECT_EQ(S(J(Rows(u"Ltexty.DB"_s, {u"Klic"_s, u"Text"_s}, SqlBuilder::equals({u"Klic"_s}, {25})))),
              S(u"25|Text 24"_s));

    // The other product: refused codes are listed with their reason.
    WriteOld(u"ADRESY"_s, kAdresy, {{u"00000"_s, u"Nikdo"_s}, {u"00001"_s, u"Někdo"_s, {}, u"Jan Novák"_s}},
             TConversionSource::Vorm);
    WriteOld(u"CISDOKL"_s, kCisdokl, {{u""_s, u"Bez řady"_s, 1, u"B"_s}, {u"FV"_s, u"Faktury"_s, 7, u"O"_s}},
             TConversionSource::Vorm);
    WriteOld(u"CISVYKON"_s, kCisvykon, {{u""_s, u"Bez kódu"_s}, {u"V1"_s, u"Výkon"_s}}, TConversionSource::Vorm);
    QFile::remove(data::WorkLogFileName());
    steps.clear();
    ASSERT_TRUE(Convert(TConversionSource::Vorm)) << S(J(m_run.Lines()));
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(steps, (QList<int>{1, 3, 4}));
    const QStringList log = Log();
    for (const QString& line : {u"00000 Nikdo"_s, u"  chyba: Firma s nevyplněným označením (00000) se nepřevádí"_s,
                                u" Bez řady"_s, u"  chyba: Dokladová řada s nevyplněným označením se nepřevádí"_s,
                                u" Bez kódu"_s, u"  chyba: Výkon s nevyplněným označením se nepřevádí"_s})
        EXPECT_TRUE(log.contains(line)) << S(line) << "\n" << S(J(log));
    EXPECT_EQ(S(J(StepLog(u"Import seznamu výkonů"_s).mid(3))), S(J({u"přeneseno záznamů: 1"_s, u"nepřeneseno: 1"_s})));
    EXPECT_EQ(S(J(Rows(u"LAdresy.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Prijmeni"_s}))), S(u"00001|Někdo|Novák"_s));
    EXPECT_EQ(S(J(Rows(u"Ldoklady.DB"_s, {u"Rada"_s, u"PristiCislo"_s, u"Agenda"_s, u"Mena"_s}))),
              S(u"FV/|0007|VF|CZK"_s));
    EXPECT_EQ(S(J(Rows(u"Lvykony.DB"_s, {u"Vykon"_s, u"Nazev"_s}))), S(u"V1|Výkon"_s));
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << S(J(m_boxes.texts));
}

// The payment direction of the posting kinds, by the accounts, the code,
// then the VAT type; the three kinds every company has follow, and one the
// old data have already is an error.
TEST_P(LedgerConversion, PostingKinds)
{
    struct Case {
        QString druh, typDph, ucetMD, ucetD, smer;
    };
    const Case cases[] = {
        {u"PR1"_s, {}, u"211000"_s, u"604000"_s, u"P"_s},       // a receipt by its debit account
        {u"VY1"_s, {}, u"518000"_s, u"221000"_s, u"V"_s},       // an expense by its credit account
        {u"pz"_s, {}, u"311000"_s, u"604000"_s, u"P"_s},        // "PZ" is a receipt code
        {u"phm"_s, {}, u"501000"_s, u"321000"_s, u"V"_s},       // "PHM" an expense code
        {u"XY"_s, u"U22"_s, u"501000"_s, u"321000"_s, u"P"_s},  // the VAT type's fulfilment "U"
        {u"XZ"_s, u"Q9"_s, u"501000"_s, u"321000"_s, u"-"_s},   // a VAT type the company lacks
        {u"P"_s, {}, {}, {}, u"-"_s},                           // no rule decides
    };
    std::vector<QVariantList> rows;
    QStringList expected;
    for (const Case& c : cases) {
        rows.push_back({c.druh, u"Druh "_s + c.druh, c.typDph, c.ucetMD, c.ucetD});
        expected << c.druh + u'|' + c.smer;
    }
    rows.push_back({u""_s, u"Bez kódu"_s});
    expected << u"PMO|P"_s << u"V|V"_s;
    expected.sort();
    WriteOld(u"GDRUHY"_s, kGdruhy, rows);
    ASSERT_TRUE(Convert()) << S(J(m_run.Lines()));
    EXPECT_EQ(S(J(Rows(u"Ldruhy.DB"_s, {u"Druh"_s, u"SmerPlatby"_s}))), S(J(expected)));
    EXPECT_EQ(S(J(Rows(u"Ldruhy.DB"_s, {u"Druh"_s, u"Nazev"_s, u"TypDPH"_s, u"UcetMD"_s, u"UcetD"_s, u"TypPrijmu"_s},
                       SqlBuilder::equals({u"Druh"_s}, {u"PMO"_s})))),
              S(u"PMO|Počáteční zůstatek|-|701000|701000|P"_s));
    EXPECT_EQ(S(J(Rows(u"Ldruhy.DB"_s, {u"Nazev"_s, u"TypDPH"_s}, SqlBuilder::equals({u"Druh"_s}, {u"P"_s})))),
              S(u"Druh P|-"_s));
    EXPECT_EQ(S(J(StepLog(u"Import seznamu druhů účtování"_s).mid(1))),
              S(J({u"přeneseno záznamů: 9"_s, u"chyb: 1"_s, u"nepřeneseno: 2"_s})));

    // The other product: the column and the VAT flag, and the special
    // codes that name a VAT type.
    WriteOld(u"CISDRUH"_s, kCisdruh,
             {{u"A1"_s, u"Tržba"_s, u"10"_s, true, u""_s},
              {u"B1"_s, u"Nákup"_s, u"14"_s, true, u""_s},
              {u"C1"_s, u"Reverse"_s, u"14"_s, true, u"RDP"_s},
              {u"D1"_s, u"Převod"_s, u"05"_s, false, u"SL"_s},
              {u"E1"_s, u"Bez DPH"_s, u"30"_s, false, u""_s}},
             TConversionSource::Vorm);
    ASSERT_TRUE(Convert(TConversionSource::Vorm)) << S(J(m_run.Lines()));
    EXPECT_EQ(S(J(Rows(u"Ldruhy.DB"_s, {u"Druh"_s, u"Sloupec"_s, u"SmerPlatby"_s, u"TypDPH"_s, u"TypPrijmu"_s}))),
              S(J({u"A1|10|P|U|P"_s, u"B1|14|V|P|P"_s, u"C1|14|V|PRDP|P"_s, u"D1|05|-|UVS|P"_s, u"E1|30|P|-|P"_s})));
}

// VAT types replace those of their code and keep the others, with the rows
// of the VAT return their fulfilment gives; texts are keyed in turn;
// currencies without a code are left out.
TEST_P(LedgerConversion, VatTypesAndTexts)
{
    WriteOld(u"GSDPH"_s, kGsdph,
             {{u"U22"_s, u"Zahraniční"_s, u"343110"_s, u"343210"_s, u"UZ"_s},
              {u"P19"_s, u"Přijaté"_s, u"343120"_s, u"343220"_s, u"P"_s},
              {u"PZ1"_s, u"Dovoz"_s, u"343130"_s, u"343230"_s, u"PD"_s},
              {u"UT"_s, u"Tuzemsko"_s, u"343140"_s, u"343240"_s, u"U"_s},
              {u""_s, u"Bez kódu"_s}});
    WriteOld(u"GTEXTY"_s, kGtexty, {{u"První"_s}, {u"Druhý"_s}, {u"Třetí"_s}});
    WriteOld(u"GMENY"_s, kGmeny,
             {{u"EUR"_s, u"Euro"_s, 25.5, 1}, {u""_s, u"Nic"_s, 1, 1}, {u"JPY"_s, u"Jen"_s, 17.25, 100}});
    ASSERT_TRUE(Convert()) << S(J(m_run.Lines()));
    const QStringList fields = {u"TypDPH"_s,          u"Nazev"_s,        u"Plneni"_s,          u"Zahranicni"_s,
                                u"UcetDPHz"_s,        u"RadekZaklad0"_s, u"RadekZakladS"_s,    u"RadekDanS"_s,
                                u"RadekZakladZ"_s,    u"RadekDanZ"_s,    u"RadekV11ZakladS"_s, u"RadekV11DanS"_s,
                                u"RadekV11ZakladZ"_s, u"RadekV11DanZ"_s};
    EXPECT_EQ(
        S(J(Rows(u"Lsdph.DB"_s, fields))),
        S(J({u"P19|Přijaté|P|0|343120|-|14|18|15|19|304|304|305|305"_s,
             u"PZ1|Dovoz|P|1|343130|-|12|16|13|17|302|302|303|303"_s, u"U22|Zahraniční|U|1|343110|0|-|-|-|-|-|-|-|-"_s,
             u"U23|-|U|-|343100|-|-|-|-|-|-|-|-|-"_s, u"UT|Tuzemsko|U|0|343140|-|35|37|36|38|444|444|445|445"_s})));
    EXPECT_EQ(S(J(Rows(u"Ltexty.DB"_s, {u"Klic"_s, u"Text"_s}))), S(J({u"1|První"_s, u"2|Druhý"_s, u"3|Třetí"_s})));
    EXPECT_EQ(S(J(Rows(u"Lmeny.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}))),
              S(J({u"EUR|Euro|25.5|1"_s, u"JPY|Jen|17.25|100"_s})));
}

// Opening balances of accounts without analytic accounts become internal
// documents of the series "ps", dated by the day the books were opened.
TEST_P(LedgerConversion, ChartAndOpeningBalances)
{
    WriteOld(u"GSHRPAR"_s, kGshrpar, {Settings(u"MOJE"_s, QDate(2008, 1, 1))});
    WriteOld(u"GROZVRH"_s, kGrozvrh,
             {{u"211000"_s, u"Pokladna"_s, u"A"_s, 1000, 0, false, false, 0},
              {u"321000"_s, u"Dodavatelé"_s, u"P"_s, 200, 300, true, false, 0},
              {u"311"_s, u"Odběratelé"_s, u"A"_s, 500, 0, true, false, 2},
              {u"604000"_s, u"Tržby"_s, u" "_s, 0, 0, false, true, 0}});
    ASSERT_TRUE(Convert()) << S(J(m_run.Lines()));
    EXPECT_EQ(S(J(Rows(u"Lrozvrh.DB"_s, {u"Ucet"_s, u"Nazev"_s, u"TypUctu"_s, u"Saldokontni"_s, u"Danovy"_s}))),
              S(J({u"211000|Pokladna|A|0|0"_s, u"311|Odběratelé|A|1|0"_s, u"321000|Dodavatelé|P|1|0"_s,
                   u"604000|Tržby|O|0|1"_s})));
    EXPECT_EQ(S(J(Rows(u"CIntdokl.DB"_s,
                       {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"UcetMD"_s, u"UcetD"_s, u"CastkaVlastni"_s,
                        u"Castka"_s, u"Text"_s, u"Druh"_s, u"ZpusobUctovani"_s, u"Uctovano"_s, u"ZpracovatDPH"_s}))),
              S(J({u"ps0000|ps|0000|211000|701000|1000|0|Počáteční stav účtu 211000|PMO|A|A|0"_s,
                   u"ps0001|ps|0001|321000|701000|200|0|Počáteční stav účtu 321000|PMO|A|A|0"_s,
                   u"ps0002|ps|0002|701000|321000|300|0|Počáteční stav účtu 321000|PMO|A|A|0"_s})));
    const QVariant issued = m_shared->scalar(
        u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(u"KdyVystaveno"_s),
                                                db::quoteIdentifier(m_shared->requireTable(u"CIntdokl.DB"_s)),
                                                db::quoteIdentifier(u"Doklad"_s)),
        {u"ps0000"_s});
    EXPECT_EQ(issued.toDateTime().date(), QDate(2008, 1, 1));
}

// Document series: the opening state of a cash or bank series, the agenda
// by the account or the code, a foreign currency, the slash removed, a
// code with an apostrophe replaced, and "ps" numbered past its documents.
TEST_P(LedgerConversion, DocumentSeries)
{
    AddSeries(u"O'K"_s, u"0005"_s, u"ID"_s);
    WriteOld(u"GSHRPAR"_s, kGshrpar, {Settings(u"MOJE"_s, QDate(2008, 1, 1))});
    WriteOld(u"GROZVRH"_s, kGrozvrh,
             {{u"211000"_s, u"Pokladna"_s, u"A"_s, 500, 0, false, false, 0},
              {u"501000"_s, u"Spotřeba"_s, u"N"_s, 100, 0, false, false, 0}});
    const auto series = [](const QString& dokl, const QString& nazev, double cislo, const QString& ucet,
                           const QString& pz, const QString& mena, double ps) {
        return QVariantList{dokl, nazev, cislo, ucet, false, pz, false, false, false, mena, ps};
    };
    WriteOld(u"GDOKLADY"_s, kGdoklady,
             {series(u"P"_s, u"Pokladna"_s, 12, u"211000"_s, {}, {}, 500),
              series(u"PZ"_s, u"Faktury"_s, 1, u"211000"_s, u"Z"_s, {}, 0),
              series(u"EUR"_s, u"Devizová"_s, 3, u"221000"_s, {}, u"EUR"_s, 100),
              series(u"FV/08"_s, u"Vydané"_s, 4, u"311000"_s, {}, {}, 0),
              series(u"O'K"_s, u"Nová"_s, 9, u"395000"_s, {}, {}, 0), series({}, u"Bez kódu"_s, 1, {}, {}, {}, 0)});
    m_run.Option = 0x100;
    ASSERT_TRUE(Convert()) << S(J(m_run.Lines()));
    const QStringList fields = {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Ucet"_s, u"Agenda"_s, u"Mena"_s, u"PS"_s};
    EXPECT_EQ(S(J(Rows(u"Ldoklady.DB"_s, fields))),
              S(J({u"EUR|Devizová|0003|221000|B|EUR|100"_s, u"FV08|Vydané|0004|311000|PZ|CZK|0"_s,
                   u"O'K|Nová|0009|395000|ID|CZK|0"_s, u"PZ|Faktury|0001|211000|PZ|CZK|0"_s,
                   u"P|Pokladna|0012|211000|P|CZK|500"_s, u"ps|Počáteční zůstatky účtů|0002|-|ID|-|0"_s})));
    EXPECT_EQ(S(J(Rows(u"CPokl.DB"_s,
                       {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"UcetMD"_s, u"UcetD"_s, u"Castka"_s,
                        u"CastkaVlastni"_s, u"SmerPlatby"_s, u"Sloupec"_s, u"Druh"_s, u"Text"_s, u"Uctovano"_s}))),
              S(u"P0000|P|0000|211000|701000|500|500|P|21|PMO|Počáteční stav dokladové řady P|A"_s));
    EXPECT_EQ(S(J(Rows(u"CBanka.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"ZaznamPS"_s}))),
              S(u"EUR0000|EUR|0000|0"_s));
    EXPECT_EQ(S(J(Rows(u"CBankap.DB"_s,
                       {u"DoklRada"_s, u"DoklCislo"_s, u"UcetMD"_s, u"UcetD"_s, u"Castka"_s, u"CastkaVlastni"_s}))),
              S(u"EUR|0000|221000|701000|100|0"_s));
    // The cash series' opening state replaced the account's internal one.
    EXPECT_EQ(S(J(Rows(u"CIntdokl.DB"_s, {u"Doklad"_s, u"UcetMD"_s}))), S(u"ps0001|501000"_s));
    EXPECT_EQ(S(J(Rows(u"LFirma.DB"_s, {u"PouzitCiziMeny"_s}))), S(u"1"_s));

    // In single-entry books the code decides, not the account.
    m_ledger->SetFirmaKind(u"J"_s);
    WriteOld(
        u"GDOKLADY"_s, kGdoklady,
        {series(u"b"_s, u"Banka"_s, 1, u"211000"_s, {}, {}, 0), series(u"x"_s, u"Jiná"_s, 1, u"221000"_s, {}, {}, 0)});
    ASSERT_TRUE(Convert()) << S(J(m_run.Lines()));
    EXPECT_EQ(S(J(Rows(u"Ldoklady.DB"_s, {u"Rada"_s, u"Agenda"_s}, SqlBuilder::equals({u"Ucet"_s}, {u"211000"_s})))),
              S(J({u"PZ|PZ"_s, u"P|P"_s, u"b|B"_s})));
    EXPECT_EQ(S(J(Rows(u"Ldoklady.DB"_s, {u"Rada"_s, u"Agenda"_s}, SqlBuilder::equals({u"Rada"_s}, {u"x"_s})))),
              S(u"x|ID"_s));
}

// Statement formulas: balance-sheet lines up to the limit give a gross and
// an adjustment row, the others one; the adjustment has no previous value;
// the cash-flow rows of the full form replace those of the abridged one; a
// formula that cannot be translated is kept behind its error and counted; a
// line met twice is refused, and logged only when it has a formula.
TEST_P(LedgerConversion, StatementFormulas)
{
    Insert(u"LAlgorit.DB"_s, {u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"Vzorec"_s}, {u"RP"_s, 99, u""_s, u"u999"_s});
    Insert(u"LAlgorit.DB"_s, {u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"Vzorec"_s}, {u"NR"_s, 1, u""_s, u"u211"_s});
    const auto line = [](int radek, const QString& brutto, const QString& korekce) {
        return QVariantList{radek, u"A."_s, u"  Řádek %1  "_s.arg(radek), brutto, korekce, 100.0 * radek, 5, 7};
    };
    WriteOld(u"UVYKR"_s, kUvykr, {line(53, u"R1,R2"_s, u"081"_s), line(54, u"211, 213"_s, u""_s)},
             TConversionSource::PelornDos, u"UVYKR.000"_s);
    WriteOld(u"UVYKR"_s, kUvykr,
             {line(60, u"R1,[R2-R3]"_s, u"R1"_s), line(61, u"311..315"_s, u""_s), line(62, u"211 # 5"_s, u""_s),
              line(61, u"R60"_s, u""_s), line(63, u""_s, u""_s), line(63, u""_s, u""_s)},
             TConversionSource::PelornDos, u"UVYKRAUD.000"_s);
    WriteOld(u"UVYKV"_s, kUvykv, {{1, u"I."_s, u"Tržby"_s, u"601..604"_s, 300, 250}}, TConversionSource::PelornDos,
             u"UVYKV.000"_s);
    WriteOld(u"UVYKC"_s, kUvykc, {{1, u"P."_s, u"Stav"_s, u"211"_s, 10}}, TConversionSource::PelornDos, u"UVYKC.000"_s);
    WriteOld(u"UVYKC"_s, kUvykc, {{2, u"Z."_s, u"Konec"_s, u"R1,0.5"_s, 20}}, TConversionSource::PelornDos,
             u"UVYKCAUD.000"_s);
    ASSERT_TRUE(Convert()) << S(J(m_run.Lines()));
    const QStringList fields = {u"VykazId"_s, u"Radek"_s,  u"Spec"_s,    u"Oznaceni"_s,
                                u"Text"_s,    u"Vzorec"_s, u"Hodnota"_s, u"MinulaHodnota"_s};
    EXPECT_EQ(
        S(J(Rows(u"LAlgorit.DB"_s, fields))),
        S(J({u"CF|2|-|Z.|Konec|R1+0.5|20|-"_s, u"NR|1|-|-|-|u211|-|-"_s, u"RP|60|B|A.|Řádek 60|R1B+(R2B-R3B)|6000|7"_s,
             u"RP|60|K|A.|Řádek 60|-(R1)|5|0"_s, u"RP|61|-|A.|Řádek 61|u311..315|6100|7"_s,
             u"RP|62|-|A.|Řádek 62|Chyba ve vzorci na pozici 5: neznámý znak „#“ u211|6200|7"_s,
             u"RP|63|-|A.|Řádek 63|-|6300|7"_s, u"RZ|53|B|A.|Řádek 53|R1B+R2B|5300|7"_s,
             u"RZ|53|K|A.|Řádek 53|-(u081)|5|0"_s, u"RZ|54|-|A.|Řádek 54|u211+u213|5400|7"_s,
             u"VZ|1|-|I.|Tržby|u601..604|300|250"_s})));
    EXPECT_EQ(S(J(StepLog(u"Import algoritmu pro výkaz Rozvaha (RP,RZ)"_s).mid(1))), S(u"přeneseno záznamů: 3"_s));
    const QStringList log = Log();
    const qsizetype full = log.lastIndexOf(u"Import algoritmu pro výkaz Rozvaha (RP,RZ)"_s);
    EXPECT_EQ(S(J(log.mid(full + 1, 9))),
              S(J({u"řádek RP.62  "_s, u"  chyba: Chyba ve vzorci na pozici 5: neznámý znak „#“"_s,
                   u"  vzorec: 211 # 5"_s, u"řádek RP.61  "_s, u"  chyba: Duplicitní číslo řádku"_s, u"  vzorec: R60"_s,
                   u"přeneseno záznamů: 4"_s, u"chyb: 1"_s, u"nepřeneseno: 1"_s})));
}

// The 2007 edition's registers: the tables in their order under their
// captions, the document series emptied before their copy, a table the old
// company lacks reported and skipped; the system posting kinds added from
// the image when the company lacks them.
TEST_P(LedgerConversion, ListsCopiedFrom2007)
{
    QTemporaryDir oldCompany;
    {
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        db::Database old(u"PelornOldLedger"_s);
        old.setOptions(options);
        old.setPath(db::storageFile(db::StoragePart::CompanyShared, oldCompany.path()));
        old.open();
        for (const QString& table : {u"Ldruhy.DB"_s, u"Ldoklady.DB"_s, u"Lmeny.DB"_s}) {
            db::TableDef def = m_shared->tableDef(m_shared->requireTable(table));
            def.checks.clear();
            old.createTable(def);
        }
        old.exec(
            SqlBuilder::insert(old.requireTable(u"Ldruhy.DB"_s), {u"Druh"_s, u"Nazev"_s}, {u"ZPPN"_s, u"Starý"_s}));
        old.exec(SqlBuilder::insert(old.requireTable(u"Ldoklady.DB"_s), {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s},
                                    {u"FV"_s, u"Faktury"_s, u"0042"_s}));
        old.exec(SqlBuilder::insert(old.requireTable(u"Lmeny.DB"_s), {u"Mena"_s, u"Kurz"_s}, {u"USD"_s, 20.5}));
        old.close();
    }
    QStringList captions;
    int counter = 0;
    const int failed = CopyLedgerListsFromOlderEdition(*m_ledger, oldCompany.path(), counter, 40, {},
                                                       [&](int& c, int, const QString& caption, bool) {
                                                           captions << caption;
                                                           ++c;
                                                       });
    EXPECT_EQ(counter, 19);
    EXPECT_EQ(failed, 16);
    EXPECT_EQ(captions.at(0), u"Skupiny DPH"_s);
    EXPECT_EQ(captions.indexOf(u"Druhy účtování"_s) + 1, captions.indexOf(u"Dokladové řady"_s));
    EXPECT_EQ(captions.last(), u"Algoritmy výkazů"_s);
    EXPECT_EQ(S(J(Rows(u"Ldoklady.DB"_s, {u"Rada"_s, u"PristiCislo"_s}))), S(u"FV|0042"_s));
    EXPECT_EQ(S(J(Rows(u"Lmeny.DB"_s, {u"Mena"_s, u"Kurz"_s}))), S(u"USD|20.5"_s));
    EXPECT_EQ(S(J(Rows(u"Ldruhy.DB"_s, {u"Druh"_s, u"Nazev"_s}))), S(u"ZPPN|Starý"_s));
    EXPECT_EQ(m_boxes.texts.size(), 16) << S(J(m_boxes.texts));

    // The image's system kinds: one the company has stays, the others come.
    const std::vector<ledger::TStartingRow> image = {
        {{u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s}, {u"ZPPN"_s, u"Zápočet"_s, u"P"_s}},
        {{u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s}, {u"ZAKPO"_s, u"Zaokrouhlení"_s, u""_s}},
        {{u"Druh"_s, u"Nazev"_s}, {u"JINY"_s, u"Jiný"_s}},
    };
    EXPECT_EQ(EnsureSystemPostingKinds(*m_shared, image), 1);
    EXPECT_EQ(S(J(Rows(u"Ldruhy.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s}))),
              S(J({u"ZAKPO|Zaokrouhlení|-"_s, u"ZPPN|Starý|-"_s})));
}

// A company of the 2007 edition copied step by step in the company's unit:
// the company's description into its record (where its data lie stays as
// made), the text templates, the ledger's tables from Paradox files written
// byte by byte, every step counted to the total, the modules that are not
// open and the tables the old company lacks named in the protocol, and the
// client row written for the new company after the commit. A stop at a
// step ends the copy by the user's answer; a damaged company table fails
// the company.
TEST_P(LedgerConversion, Pelorn2007CompanyCopiedStepByStep)
{
    using namespace paradox::test;
    const QString root = m_old.filePath(u"P2007"_s);
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        const QString path = root + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto a = [](const QByteArray& text, int size) { return PxAlpha(text, size); };
    TPxTestTable firmy;
    firmy.Fields = {{"Id", 0x04, 4},
                    {"Oznaceni", 0x01, 20},
                    {"Adresar", 0x01, 20},
                    {"Nazev", 0x01, 60},
                    {"TypOrganizace", 0x01, 1},
                    {"ICO", 0x01, 8},
                    {"Ulice", 0x01, 30},
                    {"PlatDPH", 0x09, 1},
                    {"SitovaData", 0x09, 1},
                    {"DatumOtevUcetKnih", 0x02, 4}};
    firmy.Rows = {
        {PxInteger(4, 4), a("Jina", 20), a("JINA", 20), a("Jin\xE1 firma", 60), a("J", 1), a("", 8), a("", 30),
         PxLogical(false), PxLogical(true), PxDate(QDate(2006, 1, 1))},
        {PxInteger(5, 4), a("Star\xE1", 20), a(" FIRMA1 ", 20), a("Star\xE1 firma s.r.o.", 60), a("P", 1),
         a("12345678", 8), a("Dlouh\xE1 5", 30), PxLogical(true), PxLogical(true), PxDate(QDate(2007, 1, 1))}};
    write(u"DATAPRG/GDATA/S/GFirmy.db"_s, firmy.Write());
    TPxTestTable klienti;
    klienti.Fields = {{"Id", 0x04, 4}, {"Oznaceni", 0x01, 50}, {"Nazev", 0x01, 60}, {"Kod", 0x01, 15}};
    klienti.Rows = {{PxInteger(5, 4), a("Star\xE1", 50), a("Klient Star\xE1", 60), a("K5", 15)}};
    write(u"DATAPRG/GDATA/S/gklienti.db"_s, klienti.Write());
    write(u"Data/FIRMA1/Vzory/Dopis.TXT"_s, "Vazeny pane,");
    write(u"Data/FIRMA1/Vzory/obrazek.bmp"_s, "BM");
    TPxTestTable druhy;
    druhy.Fields = {{"Druh", 0x01, 5}, {"Nazev", 0x01, 30}};
    druhy.Rows = {{a("ZPPN", 5), a("Z\xE1po\xE8"
                                   "et",
                                   30)},
                  {a("PR", 5), a("Prodej", 30)}};
    write(u"Data/FIRMA1/LDATA/S/LDRUHY.DB"_s, druhy.Write());
    TPxTestTable meny;
    meny.Fields = {{"Mena", 0x01, 3}, {"Kurz", 0x06, 8}};
    meny.Rows = {{a("USD", 3), PxDouble(20.5)}};
    write(u"Data/FIRMA1/LDATA/S/Lmeny.db"_s, meny.Write());

    QList<std::tuple<int, int, QString>> steps, records;
    m_run.TableProgress = [&](int current, int total, const QString& text) {
        steps.append({current, total, text});
        return true;
    };
    m_run.RecordProgress = [&](int current, int total, const QString& text) {
        records.append({current, total, text});
        return true;
    };
    QStringList modules;
    m_run.ModuleProgress = [&](int index, const QString& caption, bool done) {
        modules << u"%1 %2%3"_s.arg(index).arg(caption, done ? u" hotovo"_s : QString());
    };
    // The new company keeps its data in the local companies folder.
    struct TProgramDirBack {
        QString Dir = data::ProgramDir();
        ~TProgramDirBack() { data::SetProgramDir(Dir); }
    } programDirBack;
    data::SetProgramDir(m_old.filePath(u"program-dir"_s));
    m_firma->SetAdresar(u"NOVA2007"_s);
    m_firma->SetSitovaData(false);
    const bool sitovaData = m_firma->Row().SitovaData;
    const auto copy = [&] {
        m_run.Source = TConversionSource::Pelorn2007;
        m_run.Catalog = nullptr;
        m_run.Root = root + u'/';
        m_run.Key = u"FIRMA1"_s;
        m_run.Unit = m_shared.get();
        m_run.StartCompany();
        data::TActiveConversionRun active(m_run);
        auto tx = m_shared->begin();
        CopyPelorn2007Firma(TPelorn2007Modules{nullptr, m_ledger.get(), m_documents.get()}, m_run, m_firma.get());
        tx.commit();
    };
    ASSERT_NO_THROW(copy()) << S(J(m_run.Lines()));
    ASSERT_EQ(m_run.AfterCommit.size(), 1u);
    m_run.AfterCommit.front()();
    const QString protocol = J(m_run.Lines());

    EXPECT_EQ(m_firma->Row().Nazev, u"Stará firma s.r.o."_s);
    EXPECT_EQ(m_firma->Row().ICO, u"12345678"_s);
    EXPECT_EQ(m_firma->Row().Ulice, u"Dlouhá 5"_s);
    EXPECT_EQ(m_firma->Row().TypOrganizace, u"P"_s);
    EXPECT_TRUE(m_firma->Row().PlatDPH);
    EXPECT_EQ(m_firma->DatumOtevUcetKnih(), QDate(2007, 1, 1));
    EXPECT_EQ(m_firma->Row().SitovaData, sitovaData);
    const QDir templates(m_firma->TemplatesDir());
    EXPECT_TRUE(templates.exists(u"Dopis.TXT"_s)) << S(templates.path());
    EXPECT_FALSE(templates.exists(u"obrazek.bmp"_s));

    EXPECT_EQ(S(J(Rows(u"Ldruhy.DB"_s, {u"Druh"_s, u"Nazev"_s}, SqlBuilder::equals({u"Druh"_s}, {u"PR"_s})))),
              S(u"PR|Prodej"_s));
    EXPECT_EQ(S(J(Rows(u"Lmeny.DB"_s, {u"Mena"_s, u"Kurz"_s}))), S(u"USD|20.5"_s));
    {
        SqlBuilder q;
        q.raw(u"select Nazev, Kod from "_s)
            .ident(m_general->requireTable(u"GKLIENTI.DB"_s))
            .raw(u" where Id = "_s)
            .value(m_firma->ID());
        db::Statement st = m_general->prepare(q);
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.text(0), u"Klient Stará"_s);
        EXPECT_EQ(st.text(1), u"K5"_s);
    }

    // The steps in their order, counted to the total.
    QStringList captions;
    for (const auto& [current, total, text] : steps) {
        EXPECT_EQ(total, kPelorn2007Steps);
        captions << text;
    }
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(std::get<0>(steps.first()), 0);
    EXPECT_EQ(std::get<0>(steps.last()), kPelorn2007Steps);
    EXPECT_EQ(captions.first(), u"Vzory"_s);
    const qsizetype lists = captions.indexOf(u"Skupiny DPH"_s);
    EXPECT_GT(lists, 0);
    EXPECT_GT(captions.indexOf(u"Sklady"_s), lists);
    EXPECT_GT(captions.indexOf(u"Mzdy"_s), captions.indexOf(u"Sklady"_s));
    for (const QString& module : {u"Texty"_s, u"Kancelář"_s, u"Majetek"_s, u"Sklady"_s, u"Mzdy"_s})
        EXPECT_TRUE(protocol.contains(u"Modul %1 není otevřen"_s.arg(module))) << S(module) << "\n" << S(protocol);
    EXPECT_TRUE(protocol.contains(u"nebyl nalezen, převod byl vynechán."_s)) << S(protocol);
    // The module list: the parts of the modules the company has, each
    // marked done as it ends.
    EXPECT_EQ(S(J(modules)),
              S(J({u"1 Seznamy"_s, u"1 Seznamy hotovo"_s, u"2 Účetnictví"_s, u"2 Účetnictví hotovo"_s})));
    // The records of a table, counted to its rows and named by its step.
    QList<std::tuple<int, int, QString>> kinds;
    for (const auto& r : records)
        if (std::get<2>(r) == u"Druhy účtování"_s)
            kinds << r;
    EXPECT_EQ(kinds, (QList<std::tuple<int, int, QString>>{
                         {0, 2, u"Druhy účtování"_s}, {1, 2, u"Druhy účtování"_s}, {2, 2, u"Druhy účtování"_s}}));
    for (const auto& [current, total, text] : records)
        EXPECT_TRUE(captions.contains(text)) << current << "/" << total << " " << S(text);
    m_run.RecordProgress = {};
    m_run.ModuleProgress = {};

    // A stop at a step: the user's answer decides which stop is raised.
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "stop all" : "stop the company");
        const bool stopAll = all;
        m_run.TableProgress = [&](int, int, const QString& text) {
            if (text != u"Dokladové řady"_s)
                return true;
            m_run.StopAll = stopAll;
            return false;
        };
        if (all) {
            EXPECT_THROW(copy(), data::EAbortPrevodAll);
        } else {
            EXPECT_THROW(copy(), data::EAbortPrevodCurrent);
        }
    }
    m_run.TableProgress = {};
    m_run.StopAll = false;

    // A company table that cannot be read fails the company.
    write(u"DATAPRG/GDATA/S/GFirmy.db"_s, firmy.Write().left(2100));
    EXPECT_THROW(copy(), data::EConversionFailed);
    EXPECT_TRUE(J(m_run.Lines()).contains(u"GFirmy.db"_s)) << S(J(m_run.Lines()));
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << S(J(m_boxes.texts));
}

// A layout without a field the step reads fails the company: the protocol
// names the file and the field, and nothing of the run stays.
TEST_P(LedgerConversion, MissingFieldFailsTheCompany)
{
    WriteOld(u"GSTRED"_s, kGstred, {{u"S9"_s, u"Nové"_s}});
    WriteOld(u"GDRUHY"_s, {{u"Druh", 'A', 5}, {u"Název", 'A', 20}}, {{u"ZZ"_s, u"Bez účtů"_s}});
    const QStringList before = Rows(u"Ldruhy.DB"_s, {u"Druh"_s});
    ASSERT_FALSE(Convert());
    EXPECT_TRUE(m_run.Failed());
    const QString protocol = J(m_run.Lines());
    for (const QString& part : {u"Nebyly nalezeny definice údajů pro"_s, u"GDRUHY.000"_s, u"ÚčetMD"_s})
        EXPECT_TRUE(protocol.contains(part)) << S(part) << "\n" << S(protocol);
    EXPECT_EQ(Rows(u"Ldruhy.DB"_s, {u"Druh"_s}), before);
    EXPECT_TRUE(Rows(u"Lstred.DB"_s, {u"Stredisko"_s}).isEmpty());
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << S(J(m_boxes.texts));
}

PELORN_DATA_BOTH_ENGINES(LedgerConversion);

using DocumentsConversion = LedgerConversion;

// The converted document writer: two lines of one statement make one
// statement with two items; the posted state by the posting mode and the
// difference; the variable symbol without its slash; receivables only in
// double-entry books, an existing one given its accounts, a new one its
// partner and its direction by the chart.
TEST_P(DocumentsConversion, DocumentWriter)
{
    Insert(u"LAdresy.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Oddeleni"_s, u"Stat"_s, u"BaUcet"_s, u"KodBanky"_s},
           {u"P1"_s, u"Partner"_s, u"Nákup"_s, u"SK"_s, u"123"_s, u"0800"_s});
    // The writer works inside the unit of the step that calls it.
    auto tx = m_shared->begin();
    TConvertedDocument d;
    d.Doklad = u"BV0001"_s;
    d.DoklRada = u"BV"_s;
    d.DoklCislo = u"0001"_s;
    d.Datum = QDate(2008, 2, 1).startOfDay();
    d.ZpusobUctovani = u"A"_s;
    d.VarSym = u"12/34"_s;
    d.Castka = d.CastkaVlastni = 100;
    d.Klic = 1;
    AppendConvertedDocument(*m_shared, u"B"_s, d);
    d.Klic = 2;
    d.RozdilUctovani = 5;
    AppendConvertedDocument(*m_shared, u"B"_s, d);
    EXPECT_EQ(S(J(Rows(u"CBanka.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s}))), S(u"BV0001|BV|0001"_s));
    EXPECT_EQ(S(J(Rows(u"CBankap.DB"_s, {u"DoklCislo"_s, u"Klic"_s, u"VarSym"_s, u"Uctovano"_s}))),
              S(J({u"0001|1|1234|A"_s, u"0001|2|1234|R"_s})));
    d.DoklRada = u"ID"_s;
    d.ZpusobUctovani = u"N"_s;
    AppendConvertedDocument(*m_shared, u"ID"_s, d);
    EXPECT_EQ(S(J(Rows(u"CIntdokl.DB"_s, {u"DoklRada"_s, u"Uctovano"_s}))), S(u"ID|N"_s));

    // Receivables: nothing in single-entry books.
    TConvertedDocument f;
    f.Doklad = u"FV0007"_s;
    f.DoklRada = u"FV"_s;
    f.DoklCislo = u"0007"_s;
    f.Firma = u"P1"_s;
    f.UcetMD = u"311001"_s;
    f.UcetD = u"604000"_s;
    f.ZpusobUctovani = u"A"_s;
    f.Castka = f.CastkaVlastni = 1210;
    AppendConvertedDocument(*m_shared, u"PZ"_s, f, false, true);
    EXPECT_TRUE(Rows(u"Cpz.DB"_s, {u"DokladS"_s}).isEmpty());
    AppendConvertedDocument(*m_shared, u"PZ"_s, f, true, true);
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s, {u"DokladS"_s, u"Agenda"_s, u"Druh"_s, u"SmerPlatby"_s, u"FirmaNazev"_s,
                                     u"FirmaOddeleni"_s, u"DovozVyvoz"_s, u"BaUcet"_s, u"Celkem"_s, u"Uctovano"_s}))),
              S(u"FV0007|PZ|P|P|Partner|Nákup|1|123|1210|R"_s));
    f.UcetMD = u"311"_s;
    f.UcetD = u"604100"_s;
    f.Druh = u"PR"_s;
    f.SmerPlatby = u"V"_s;
    f.Castka = 5;
    AppendConvertedDocument(*m_shared, u"PZ"_s, f, true, true);
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s, {u"UcetMD"_s, u"UcetD"_s, u"Druh"_s, u"SmerPlatby"_s, u"Celkem"_s}))),
              S(u"311|604100|PR|V|1210"_s));
    EXPECT_EQ(S(KindPaymentDirection(*m_shared, u" PR "_s)), S(u"P"_s));
    EXPECT_TRUE(KindPaymentDirection(*m_shared, u"NIC"_s).isEmpty());
    tx.commit();
}

// The 2007 edition's accounting documents: twelve tables in their order,
// the internal documents' items under the same caption as the documents.
TEST_P(DocumentsConversion, TablesCopiedFrom2007)
{
    QTemporaryDir oldCompany;
    {
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        db::Database old(u"PelornOldDocuments"_s);
        old.setOptions(options);
        old.setPath(db::storageFile(db::StoragePart::CompanyShared, oldCompany.path()));
        old.open();
        db::TableDef def = m_shared->tableDef(m_shared->requireTable(u"CIntdokl.DB"_s));
        def.checks.clear();
        old.createTable(def);
        old.exec(SqlBuilder::insert(old.requireTable(u"CIntdokl.DB"_s), {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s},
                                    {u"ID"_s, u"0001"_s, u"ID0001"_s}));
        old.close();
    }
    QStringList captions;
    int counter = 0;
    const int failed = CopyModuleCOlderEdition(*m_documents, *m_ledger, oldCompany.path(), counter, 12, {},
                                               [&](int& c, int, const QString& caption, bool) {
                                                   captions << caption;
                                                   ++c;
                                               });
    EXPECT_EQ(failed, 11);
    EXPECT_EQ(S(J(captions)),
              S(J({m_ledger->CashCaption(), u"Položky souhrnného pokladního dokladu"_s, u"Bankovní výpisy"_s,
                   u"Položky bankovních výpisů"_s, u"Interní doklady"_s, u"Interní doklady"_s, u"Příkazy k úhradě"_s,
                   u"Položky příkazů k úhradě"_s, m_ledger->PZCaption(), u"Uzávěrkové operace"_s,
                   u"Počáteční stavy saldokonta"_s, m_ledger->JournalCaption()})));
    EXPECT_EQ(S(J(Rows(u"CIntdokl.DB"_s, {u"Doklad"_s}))), S(u"ID0001"_s));
}

QVariantList Receivable(const QString& doklad, const QString& text, const QString& druh, const QString& firma,
                        const QDate& datumDph = {})
{
    return {QDate(2008, 3, 1),
            QDate(2008, 3, 15),
            QDate(2008, 3, 1),
            doklad,
            text,
            druh,
            firma,
            u"V1"_s,
            1210,
            datumDph,
            1000,
            210,
            0,
            0,
            0};
}

// The other product's receivables and payables: the designation cut apart
// into the symbols, the references to the paying documents and the
// document's series and number; unreadable designations and those of no
// series numbered in "opz", which is made and advanced; repeated
// designations with one suffix for the whole step; the direction and the
// VAT type by the kind's column and the partner's country.
TEST_P(DocumentsConversion, OtherProductReceivables)
{
    AddSeries(u"F"_s, u"0001"_s, u"VF"_s);
    AddSeries(u"P1"_s, u"0001"_s, u"P"_s);
    SetFirma({u"ImplZpusobUctovani"_s}, {u"A"_s});
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Sloupec"_s}, {u"NA"_s, u"12"_s});
    Insert(u"LAdresy.DB"_s, {u"Firma"_s, u"Nazev"_s, u"KrestniJmeno"_s, u"Prijmeni"_s},
           {u"F1"_s, u"Domácí"_s, u"Jan"_s, u"Novák"_s});
    Insert(u"LAdresy.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Stat"_s}, {u"F2"_s, u"Cizí"_s, u"SK"_s});
    Insert(u"Cpz.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OLD"_s, u"1"_s});
    const QDate vat(2008, 3, 1);
    WriteOld(
        u"POHLZAV"_s, kPohlzav,
        {Receivable(u"F/12 v/123456,k/0308"_s, u"Prodej"_s, u"PR"_s, u"00000"_s, vat),
         Receivable(u"1234"_s, u"Nákup"_s, u"NA"_s, u"F1"_s), Receivable(u"F/12"_s, u"Druhá"_s, u"PR"_s, u"F2"_s, vat),
         Receivable(u"F/12"_s, u"Třetí"_s, u"NA"_s, u"F2"_s, vat),
         Receivable(u"Q/5"_s, u"Bez řady"_s, u"PS"_s, u"F1"_s),
         Receivable(u"F/13 P1/0023"_s, u"Placená"_s, u"PR"_s, u"00000"_s)},
        TConversionSource::Vorm);
    int announced = 0;
    m_run.TableProgress = [&](int current, int total, const QString&) {
        if (current == 0)
            announced = total;
        return true;
    };
    ASSERT_TRUE(Convert(TConversionSource::Vorm, m_documents.get())) << S(J(m_run.Lines()));
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(
        S(J(Rows(u"Cpz.DB"_s, {u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"VarSym"_s, u"KonSym"_s, u"SmerPlatby"_s,
                               u"TypDPH"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaJmeno"_s, u"Poznamka"_s}))),
        S(J({u"F0/12-a|F|0/12-a|0/12-a|-|P|UV|F2|Cizí|-|F/12"_s, u"F0/12-b|F|0/12-b|-|-|V|PD|F2|Cizí|-|F/12"_s,
             u"F0/12|F|0/12|123456|0308|P|U|-|-|-|F/12 v/123456,k/0308"_s,
             u"F0/13|F|0/13|0/13|-|P|-|-|-|-|F/13 P1/0023"_s, u"opz0001|opz|0001|-|-|V|-|F1|Domácí|Jan Novák|1234"_s,
             u"opz0002|opz|0002|0002|-|P|-|F1|Domácí|Jan Novák|Q/5"_s})));
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s,
                       {u"DoklSCislo"_s, u"Agenda"_s, u"Mena"_s, u"ZpusobUctovani"_s, u"Celkem"_s, u"CelkemVlastni"_s,
                        u"ZpracovatDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"Kurz"_s, u"Uhrazeno"_s},
                       SqlBuilder::equals({u"DoklSRada"_s}, {u"opz"_s})))),
              S(J({u"0001|PZ|CZK|A|1210|1210|0|-|-|1|0"_s, u"0002|PZ|CZK|A|1210|1210|0|-|-|1|0"_s})));
    // The VAT block only with a VAT date.
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s,
                       {u"DoklSCislo"_s, u"ZpracovatDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ESazbaDPHz"_s, u"ESazbaDPHs"_s},
                       SqlBuilder::equals({u"DoklSRada"_s}, {u"F"_s})))),
              S(J({u"0/12-a|1|1000|210|19|9"_s, u"0/12-b|1|1000|210|19|9"_s, u"0/12|1|1000|210|19|9"_s,
                   u"0/13|0|-|-|-|-"_s})));
    EXPECT_EQ(S(J(Rows(u"Ldoklady.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"Mena"_s},
                       SqlBuilder::equals({u"Rada"_s}, {u"opz"_s})))),
              S(u"opz|Ostatní pohledávky a závazky|0003|PZ|CZK"_s));
    const QStringList log = StepLog(u"Import pohledávek a závazků"_s);
    EXPECT_TRUE(log.contains(u"Q/5 Bez řady"_s)) << S(J(log));
    EXPECT_EQ(S(log.last()), S(u"přeneseno záznamů: 6"_s)) << S(J(log));

    // The slash removed: "F/12" is F0012; only unpaid announces the one
    // step; a "no" to the first table call writes nothing.
    WriteOld(u"POHLZAV"_s, kPohlzav, {Receivable(u"F/12 v/123456,k/0308"_s, u"Prodej"_s, u"PR"_s, u"00000"_s)},
             TConversionSource::Vorm);
    m_run.Option = 0x101;
    ASSERT_TRUE(Convert(TConversionSource::Vorm, m_documents.get())) << S(J(m_run.Lines()));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s, {u"DokladS"_s, u"VarSym"_s, u"KonSym"_s}))), S(u"F0012|123456|0308"_s));
    m_run.TableProgress = [](int, int, const QString&) { return false; };
    WriteOld(u"POHLZAV"_s, kPohlzav, {}, TConversionSource::Vorm);
    ASSERT_TRUE(Convert(TConversionSource::Vorm, m_documents.get())) << S(J(m_run.Lines()));
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s, {u"DokladS"_s}))), S(u"F0012"_s));
}

// A POHLZAV without "Datum", which the step does not otherwise read, fails
// the company: the message names the file and the field, and the
// receivables stay as they were.
TEST_P(DocumentsConversion, OtherProductReceivablesNeedEveryField)
{
    Insert(u"Cpz.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OLD"_s, u"1"_s});
    TLayout layout = kPohlzav;
    layout.erase(layout.begin() + 2);
    QVariantList record = Receivable(u"F/12"_s, u"Prodej"_s, u"PR"_s, u"00000"_s);
    record.removeAt(2);
    WriteOld(u"POHLZAV"_s, layout, {record}, TConversionSource::Vorm);
    EXPECT_FALSE(Convert(TConversionSource::Vorm, m_documents.get()));
    const QString protocol = J(m_run.Lines());
    for (const QString& part : {u"Nebyly nalezeny definice údajů pro"_s, u"POHLZAV"_s, u"(Datum)"_s})
        EXPECT_TRUE(protocol.contains(part)) << S(part) << "\n" << S(protocol);
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s, {u"DoklSRada"_s}))), S(u"OLD"_s));
}

TEST(PadDocumentNumber, PadsShortNumbersToFour)
{
    const struct {
        const char16_t *in, *out;
    } cases[] = {{u"", u"0000"}, {u"12", u"0012"}, {u"/12", u"0/12"}, {u"1234", u"1234"}, {u"12345", u"12345"}};
    for (const auto& c : cases)
        EXPECT_EQ(S(PadDocumentNumber(QString::fromUtf16(c.in))), S(QString::fromUtf16(c.out)))
            << S(QString::fromUtf16(c.in));
}

// A DOS receivable: designation, symbols, partner, kind, "P"/"Z", the
// partner's account, currency, total in own and in foreign currency and
// the paid amounts.
QVariantList DosReceivable(const QString& doklad, const QString& symboly, const QString& firma, const QString& druh,
                           const QString& pohl, const QString& ucet = {}, const QString& mena = u"CZK"_s,
                           double celkem = 1210, double cizi = 0, double uhrazeno = 0, double uhrCizi = 0)
{
    return {doklad,
            u"PZ1"_s,
            symboly,
            QDate(2008, 4, 1),
            QDate(2008, 4, 1),
            QDate(2008, 4, 15),
            firma,
            druh,
            u"S1"_s,
            u"V1"_s,
            u"Z1"_s,
            u"Pozn"_s,
            doklad + u" text"_s,
            pohl,
            ucet,
            u"55"_s,
            1,
            mena,
            0,
            0,
            210,
            0,
            1000,
            cizi,
            uhrCizi,
            u"U22"_s,
            celkem,
            uhrazeno};
}

// The DOS edition's receivables and payables, appended: the symbols; the
// direction and the kind from "Pohl"; the partner's account, own or from
// the address book; a designation of no series, an empty one and one the
// archive part repeats refused and logged once each; foreign currency;
// only-unpaid by the rounded rest; the entry's step numbers.
TEST_P(DocumentsConversion, DosReceivables)
{
    AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
    Insert(u"LAdresy.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Stat"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"F1"_s, u"Odběratel"_s, u"SK"_s, u"123"_s, u"0800"_s, u"9"_s});
    Insert(u"Lmeny.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Mnozstvi"_s}, {u"XEU"_s, u"Zkušební"_s, 100});
    Insert(u"Cpz.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OLD"_s, u"1"_s});
    WriteOld(
        u"UPOHZAV"_s, kUpohzav,
        {DosReceivable(u"FV15"_s, u" 12345"_s, u"F1"_s, u"PR"_s, u"P"_s),
         DosReceivable(u"FV16"_s, u"v/12345,k/0308"_s, u"F1"_s, u""_s, u"Z"_s, u"19-2000/0100"_s),
         DosReceivable(u"XX1"_s, u""_s, u"NIC"_s, u""_s, u"P"_s), DosReceivable(u""_s, u""_s, u""_s, u""_s, u"P"_s),
         DosReceivable(u"FV17"_s, u""_s, u""_s, u"PR"_s, u"P"_s, {}, u"XEU"_s, 27500, 1000)});
    WriteOld(u"UPOHZAV"_s, kUpohzav, {DosReceivable(u"FV15"_s, u""_s, u""_s, u"PR"_s, u"P"_s)},
             TConversionSource::PelornDos, u"UPOHZAVA.000"_s);
    int announced = 0;
    QList<int> steps;
    m_run.TableProgress = [&](int current, int total, const QString&) {
        if (current == 0)
            announced = total;
        else
            steps << current;
        return true;
    };
    ASSERT_TRUE(Convert(TConversionSource::PelornDos, m_documents.get())) << S(J(m_run.Lines()));
    EXPECT_EQ(announced, 8);
    EXPECT_EQ(steps, (QList<int>{1, 2}));
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s, {u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"VarSym"_s, u"KonSym"_s,
                                     u"SmerPlatby"_s, u"Druh"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s,
                                     u"FirmaNazev"_s, u"DovozVyvoz"_s, u"ZpusobUctovani"_s, u"Uctovano"_s}))),
              S(J({u"-|OLD|1|-|-|-|-|-|-|-|-|-|-|-"_s, u"FV0015|FV|0015|12345|-|P|PR|123|0800|9|Odběratel|1|?|N"_s,
                   u"FV0016|FV|0016|12345|0308|V|V|19-2000|0100|55|Odběratel|1|?|N"_s,
                   u"FV0017|FV|0017|-|-|P|PR|-|-|-|-|0|?|N"_s})));
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s, {u"Mena"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"KurzMn"_s, u"DPHz"_s},
                       SqlBuilder::equals({u"DoklSCislo"_s}, {u"0017"_s})))),
              S(u"XEU|1000|27500|100|210"_s));
    const QStringList log = Log();
    EXPECT_TRUE(log.contains(u"Doklad XX1 nemá v dokladových řadách odpovídající řadu."_s)) << S(J(log));
    EXPECT_EQ(log.filter(u"FV15 FV15 text"_s).size(), 1) << S(J(log));
    EXPECT_EQ(log.filter(u"Řada dokladu není v seznamu dokladových řad"_s).size(), 1) << S(J(log));

    // Only unpaid: a rest of 0.25 rounds to nothing, 0.75 does not (amounts
    // the old reals hold exactly).
    WriteOld(u"UPOHZAV"_s, kUpohzav,
             {DosReceivable(u"FV20"_s, u""_s, u""_s, u"PR"_s, u"P"_s, {}, u"CZK"_s, 1000, 0, 999.75),
              DosReceivable(u"FV21"_s, u""_s, u""_s, u"PR"_s, u"P"_s, {}, u"CZK"_s, 1000, 0, 999.25)});
    WriteOld(u"UPOHZAV"_s, kUpohzav, {}, TConversionSource::PelornDos, u"UPOHZAVA.000"_s);
    m_run.Option = 1;
    steps.clear();
    ASSERT_TRUE(Convert(TConversionSource::PelornDos, m_documents.get())) << S(J(m_run.Lines()));
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(S(J(Rows(u"Cpz.DB"_s, {u"DoklSCislo"_s, u"UhrazenoDriveVlastni"_s, u"Uhrazeno"_s},
                       SqlBuilder::equals({u"DoklSRada"_s}, {u"FV"_s})))),
              S(J({u"0015|0|0"_s, u"0016|0|0"_s, u"0017|0|0"_s, u"0021|999.25|0"_s})));
}

TEST(DosSymbols, DigitsOrMarkers)
{
    const struct {
        const char16_t *in, *varSym, *konSym;
    } cases[] = {{u"12345", u"12345", u""},
                 {u" 123/45 ", u"", u""},
                 {u"v/12345,k/0308", u"12345", u"0308"},
                 {u"k/0308", u"", u"0308"},
                 {u"", u"", u""}};
    for (const auto& c : cases) {
        const TDosSymbols s = SplitDosSymbols(QString::fromUtf16(c.in), {});
        EXPECT_EQ(S(s.VarSym), S(QString::fromUtf16(c.varSym))) << S(QString::fromUtf16(c.in));
        EXPECT_EQ(S(s.KonSym), S(QString::fromUtf16(c.konSym))) << S(QString::fromUtf16(c.in));
    }
}

// The DOS receivables report progress after every record of a file of 100
// records, after every tenth of one of 101.
TEST_P(DocumentsConversion, DosReceivablesProgress)
{
    AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
    QList<int> records;
    m_run.RecordProgress = [&](int current, int, const QString& file) {
        if (file.endsWith(u"UPOHZAV.000"_s))
            records << current;
        return true;
    };
    for (const int count : {100, 101}) {
        std::vector<QVariantList> old;
        for (int i = 0; i < count; ++i)
            old.push_back(DosReceivable(u"FV%1"_s.arg(count * 1000 + i), u""_s, u""_s, u"PR"_s, u"P"_s));
        WriteOld(u"UPOHZAV"_s, kUpohzav, old);
        records.clear();
        ASSERT_TRUE(Convert(TConversionSource::PelornDos, m_documents.get())) << S(J(m_run.Lines()));
        QList<int> expected{0};
        for (int i = 0; i<count; i += count> 100 ? 10 : 1)
            expected << i;
        expected << count;
        EXPECT_EQ(records, expected) << count;
    }
    EXPECT_EQ(Rows(u"Cpz.DB"_s, {u"DokladS"_s}).size(), 201);
}

PELORN_DATA_BOTH_ENGINES(DocumentsConversion);

}  // namespace

}  // namespace pelorn::exchange::conversion::test
