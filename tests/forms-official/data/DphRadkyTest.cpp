// The lines of the VAT return summed from the VAT records, on each engine,
// and the return's form data text.
#include "forms-official/data/QDphRadky.h"
#include "forms-official/data/QDphZaznamy.h"

#include "forms-official/data/DphTestSupport.h"
#include "forms-official/data/QTskpData.h"
#include "data/QBoFirma.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// Lines are found by their text code in separate lists for bases, taxes and reduced-deduction
// taxes. The same code may be in one list and absent from another, so each lookup here names the
// list it expects.
TEST(DphLines, CodesCompareAsTextRegardlessOfCase)
{
    TReturnLines v10 = CreateReturnLines(u"10"_s);
    // The assertion ends the test on a null result, since FindLine's pointer is dereferenced next.
    ASSERT_NE(v10.RadkyZaklad.FindLine(u"32A"_s), nullptr);
    EXPECT_EQ(v10.RadkyZaklad.FindLine(u"32A"_s)->NazevHodnoty, u"R32a"_s);
    EXPECT_THROW(v10.RadkyZaklad.AddLine(u"35A"_s, u"x"_s), std::logic_error);
    // AddAmount answers false when its list has no line for the code, so the refused amount shows
    // in the result and does not end in an exception, unlike the AddLine above.
    EXPECT_FALSE(v10.RadkyDan.AddAmount(u"2"_s, 5));  // a base line only
    // In version 11 the lines 301, 321, 331, 450 and 451 are base lines.
    const TReturnLines v11 = CreateReturnLines(u"11"_s);
    // The suffix of a value name does not tell its list: R301in and R451out are bases here, while
    // R204in and R534out below are taxes.
    for (const auto& [code, name] :
         {std::pair{u"301"_s, u"R301in"_s}, std::pair{u"451"_s, u"R451out"_s}, std::pair{u"201"_s, u"R201z"_s}}) {
        ASSERT_NE(v11.RadkyZaklad.FindLine(code), nullptr) << code.toStdString();
        EXPECT_EQ(v11.RadkyZaklad.FindLine(code)->NazevHodnoty, name);
    }
    EXPECT_EQ(v11.RadkyDan.FindLine(u"204"_s)->NazevHodnoty, u"R204in"_s);
    EXPECT_EQ(v11.RadkyDan.FindLine(u"534"_s)->NazevHodnoty, u"R534out"_s);
    EXPECT_EQ(v11.RadkyDanKraceni.Count(), 0);
}

// Runs the path from records to return: Record fills the work table, Sum adds it up into the lines
// of one version, and BuildReturnFormData turns those lines and a head into text.
class DphLineSums : public test::DphTest {
protected:
    void SetUp() override
    {
        DphTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateVatWorkTable(Work());
    }
    // Sets just the columns these tests need. The document number is the same in every row, so
    // several records on one line must add up and not replace each other. A null line code stands
    // for a record without that amount's line.
    void Record(const QString& radekZaklad, const QString& radekDan, bool kraceni, double zaklad, double dph)
    {
        Work().exec(db::SqlBuilder::insert(
            u"ZazPvDPH"_s, {u"Doklad"_s, u"RadekZaklad"_s, u"RadekDan"_s, u"Kraceni"_s, u"Zaklad"_s, u"DPH"_s},
            {u"D1"_s, radekZaklad, radekDan, kraceni, zaklad, dph}));
    }
    // Starts from newly created lines on every call, so sums of an earlier call never carry over;
    // the table's records do, until the table is created again.
    TReturnLines Sum(const QString& version)
    {
        TReturnLines lines = CreateReturnLines(version);
        // No callback is passed, so nothing can ask for a stop and the result must be true.
        EXPECT_TRUE(ComputeLineSums(Work(), lines));
        return lines;
    }
    // A head with dates but an empty company, enough for tests that look at the amounts.
    static TVatReturnHead Quarter1()
    {
        TVatReturnHead head;
        head.From = QDate(2008, 1, 1);
        head.To = QDate(2008, 3, 31);
        head.Datum = QDate(2008, 4, 20);
        return head;
    }
    // The value lines of the return's text from R1 on, joined by blanks.
    static QString Amounts(const QStringList& text)
    {
        // A regular expression given to a string list's indexOf must match the whole entry, so
        // this finds R1=TRUE or R1=FALSE and not a longer name such as R10. If it is missing, the
        // result is -1 and the whole text is returned, which makes the comparison fail visibly.
        const qsizetype r1 = text.indexOf(QRegularExpression(u"R1=.*"_s));
        return text.mid(r1 + 1).join(u' ');
    }
};

PELORN_DATA_BOTH_ENGINES(DphLineSums);

// A record's tax goes to the reduced-deduction list only in versions 13 and
// 14, for a type marked Kraceni and a tax line from 310 to 370.
TEST_P(DphLineSums, ReducedDeductionByVersionAndLine)
{
    const struct {
        const char16_t* version;
        const char16_t* line;
        bool kraceni;
        const char16_t* base;
        const char16_t* tax;
        const char16_t* notTax;
    } cases[] = {
        {u"14", u"345", true, u"R345z", u"R345inK", u"R345inP"},
        {u"14", u"345", false, u"R345z", u"R345inP", u"R345inK"},
        {u"13", u"370", true, u"", u"R370inK", u"R370inP"},
        {u"14", u"210", true, u"R210z", u"R210out", u""},
        {u"11", u"322", true, u"R322z", u"R322in", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.version).toStdString() + " " + QString::fromUtf16(c.line).toStdString());
        CreateVatWorkTable(Work());
        Record(QString::fromUtf16(c.line), QString::fromUtf16(c.line), c.kraceni, 1000, 190);
        const TReturnLines lines = Sum(QString::fromUtf16(c.version));
        const QStringList text = BuildReturnFormData(Quarter1(), lines);
        // The first character of an empty literal is its terminating zero, which counts as false.
        if (c.base[0]) {
            EXPECT_TRUE(text.contains(QString::fromUtf16(c.base) + u"=1000"_s));
        }
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.tax) + u"=190"_s));
        if (c.notTax[0]) {
            EXPECT_TRUE(text.contains(QString::fromUtf16(c.notTax) + u"=0"_s));
        }
        // R1 is TRUE for a return without amounts, so one record on a known line must turn it to
        // FALSE.
        EXPECT_TRUE(text.contains(u"R1=FALSE"_s));
    }
}

TEST_P(DphLineSums, NoRecordsOrOnlyUnknownCodesGiveNoAmounts)
{
    TReturnLines lines = Sum(u"14"_s);
    EXPECT_TRUE(lines.BezCastek);
    const QStringList empty = BuildReturnFormData(Quarter1(), lines);
    EXPECT_TRUE(empty.contains(u"R1=TRUE"_s));
    // The equals sign belongs to the check: a value such as 1000 also ends in 0, but not in "=0".
    for (const QString& l : Amounts(empty).split(u' '))
        EXPECT_TRUE(l.endsWith(u"=0"_s)) << l.toStdString();

    // Lines of the 2011 layout in a 2008 return: listed with their sums.
    Record(u"1"_s, u"1"_s, false, 1000, 190);
    // Adds to the same line as the record before: 1000 + 500.25 gives 150025 hundredths of base,
    // and 190 + 95.05 gives 28505 of tax.
    Record(u"1"_s, u"1"_s, false, 500.25, 95.05);
    // Without a tax line code this record yields a base entry but no tax entry.
    Record(u"20"_s, {}, false, 800, 0);
    lines = Sum(u"14"_s);
    // Sums on unknown lines do not count as amounts of the return, so it still passes for empty
    // although records exist. The list has the bases first and then the taxes, the flag being true
    // for a tax.
    EXPECT_TRUE(lines.BezCastek);
    EXPECT_EQ(lines.Unknown,
              (std::vector<TUnknownLine>{{u"1"_s, false, 150025}, {u"20"_s, false, 80000}, {u"1"_s, true, 28505}}));
    EXPECT_EQ(DescribeUnknownLines(lines), (QStringList{u"řádek 1, základ: 1\u00A0500,25"_s,
                                                        u"řádek 20, základ: 800,00"_s, u"řádek 1, daň: 285,05"_s}));
}

// Each line is summed in hundredths and rounded once, halves away from zero.
TEST_P(DphLineSums, TheReturnsText)
{
    Record(u"210"_s, u"210"_s, false, 1000, 190);
    // Marked and between 310 and 370, so in version 14 the tax 19.08 becomes R345inK=19 and
    // R345inP stays 0; the base 100.40 becomes 100.
    Record(u"345"_s, u"345"_s, true, 100.4, 19.08);
    Record(u"510"_s, {}, false, 0.4, 0);
    Record(u"510"_s, {}, false, 0.4, 0);  // 0.80 is 1, each alone would be 0
    // Together with the next record this checks halves of both signs: -1234.5 gives -1235 and
    // 1234.5 gives 1235.
    Record(u"410"_s, {}, false, -1234.5, 0);
    Record(u"220"_s, {}, false, 1234.5, 0);
    const TReturnLines lines = Sum(u"14"_s);

    TVatReturnHead head;
    head.From = QDate(2008, 4, 1);
    head.To = QDate(2008, 6, 30);
    head.Datum = QDate(2008, 7, 5);
    // With an empty first argument the second name is used; the monthly return below passes both,
    // and the first one wins.
    head.Sestavil = ReturnCompiledBy(u""_s, u"Jana Malá"_s);
    // A reference into the head, so the later changes through f also reach the second return built
    // from it.
    TVatReturnCompany& f = head.Firma;
    f.FU = u"Finanční úřad v Brně"_s;
    f.DIC = u"CZ12345678"_s;
    f.Prijmeni = u"Novák"_s;
    f.Jmeno = u"Jan"_s;
    f.Titul = u"Ing."_s;
    f.ObchJmeno = u"Novák a syn"_s;
    f.DodatekObJmena = u"s.r.o."_s;
    f.Misto = u"Brno"_s;
    f.PSC = u"60200"_s;
    f.Ulice = u"Dlouhá\n2. patro"_s;
    f.CisloPopisne = u"12"_s;
    f.CisloOrientacni = u"3a"_s;
    f.ZastupcePostaveni = u"jednatel"_s;
    f.OKEC = u"45"_s;
    f.OKEC1 = u"46"_s;
    f.PredmetPodnikaniHlavni = u"Stavebnictví"_s;
    f.PredmetPodnikaniDalsi = u"Obchod"_s;
    f.Telefon = u"541 000 000"_s;
    f.Fax = u"541 000 001"_s;
    const QStringList quarter = BuildReturnFormData(head, lines);
    // The company's street holds a bare line feed, yet the expected text is escaped from CR LF, so
    // both forms must come out the same. Escaping also keeps the street on one line, as the form
    // data are read line by line.
    const QString street = u"Ulice="_s + ledger::EscapeLineBreaks(u"Dlouhá\r\n2. patro"_s);
    const QStringList expected{u"[FormHead]"_s,
                               u"DefID=dz_07DPH5401_14"_s,
                               u"[Values]"_s,
                               u"feRok=2008"_s,
                               u"PlatceDane=TRUE"_s,
                               u"ckRadne=TRUE"_s,
                               u"FU=Finanční úřad v Brně"_s,
                               u"DIC=CZ12345678"_s,
                               u"Ctvrtleti=2"_s,
                               u"Mesic="_s,
                               u"FOPrijmeni=Novák"_s,
                               u"FOJmeno=Jan"_s,
                               u"FOTitul=Ing."_s,
                               u"ckPo=FALSE"_s,
                               u"POObchJmeno=Novák a syn"_s,
                               u"PODodatek=s.r.o."_s,
                               u"Obec=Brno"_s,
                               u"PSC=60200"_s,
                               street,
                               u"CisloPop=12"_s,
                               u"CisloOrient=3a"_s,
                               u"POJmeno=Jan"_s,
                               u"POPrijmeni=Novák"_s,
                               u"POPostaveni=jednatel"_s,
                               u"Datum=5.7.2008"_s,
                               u"OKEC=45"_s,
                               u"OKEC1=46"_s,
                               u"HlavniCinnost=Stavebnictví"_s,
                               u"HlavniCinnost1=Obchod"_s,
                               u"fldSestavil=Jana Malá"_s,
                               u"fldTelefon=541 000 000"_s,
                               u"Telefon=541 000 000"_s,
                               u"Fax=541 000 001"_s,
                               u"R1=FALSE"_s};
    // The expected part ends with R1, exactly where Amounts begins, so this check and the next
    // cover the whole text, including its order.
    EXPECT_EQ(quarter.mid(0, expected.size()), expected);
    EXPECT_EQ(
        Amounts(quarter),
        u"R210z=1000 R215z=0 R220z=1235 R225z=0 R230z=0 R235z=0 R240z=0 R245z=0 R250z=0 R255z=0 R260z=0 R265z=0 R270z=0 R275z=0 R310z=0 R315z=0 R320z=0 R325z=0 R330z=0 R335z=0 R340z=0 R345z=100 R350z=0 R355z=0 R360z=0 R365z=0 R410=-1235 R420=0 R425=0 R430=0 R440=0 R510upr=1 R520=0 R530=0 R540=0 R600=0 R710=0 R810=0 R815=0 R210out=190 R215out=0 R220out=0 R225out=0 R230out=0 R235out=0 R240out=0 R245out=0 R250out=0 R255out=0 R260out=0 R265out=0 R270out=0 R275out=0 R310inP=0 R315inP=0 R320inP=0 R325inP=0 R330inP=0 R335inP=0 R340inP=0 R345inP=0 R350inP=0 R355inP=0 R360inP=0 R365inP=0 R370inP=0 R310inK=0 R315inK=0 R320inK=0 R325inK=0 R330inK=0 R335inK=0 R340inK=0 R345inK=19 R350inK=0 R355inK=0 R360inK=0 R365inK=0 R370inK=0"_s);
    // The text is one the forms manager reads.
    TTskpDataText parsed;
    QString error;
    // The lines are joined by CR LF before parsing, as the builder returns them without line ends.
    EXPECT_TRUE(ParseTskpDataText(quarter.join(u"\r\n"_s), parsed, error)) << error.toStdString();

    // A month of 2008, a legal person with a representative, the adviser
    // compiling it; version 13 names its own model.
    head.From = QDate(2008, 2, 1);
    head.To = QDate(2008, 2, 29);
    head.Sestavil = ReturnCompiledBy(u"Poradová"_s, u"Jana Malá"_s);
    // For a legal person POJmeno and POPrijmeni come from the representative; in the quarterly
    // return above, for a natural person, they repeated the person's own name.
    f.PravnickaOsoba = true;
    f.ZastupceJmeno = u"Eva"_s;
    f.ZastupcePrijmeni = u"Zástupná"_s;
    const QStringList month = BuildReturnFormData(head, lines);
    for (const QString& line : {u"Ctvrtleti="_s, u"Mesic=2"_s, u"ckPo=TRUE"_s, u"POJmeno=Eva"_s,
                                u"POPrijmeni=Zástupná"_s, u"fldSestavil=Poradová"_s})
        EXPECT_TRUE(month.contains(line)) << line.toStdString();
    // Both period lines are written whatever the period's length, the unused one empty. A missing
    // quarter line would give -1 and pass here, but the loop above has already checked that it is
    // present.
    EXPECT_LT(month.indexOf(u"Ctvrtleti="_s), month.indexOf(u"Mesic=2"_s));
    TReturnLines v13 = CreateReturnLines(u"13"_s);
    EXPECT_EQ(BuildReturnFormData(head, v13).at(1), u"DefID=dz_05DPH5401_13"_s);
}

// The company's settings row gives the tax office, the representative and
// the classification; the company its name and address.
TEST_P(DphLineSums, TheCompanysDataOfTheReturn)
{
    SetFirma({u"TskpFU"_s, u"ZastupceJmeno"_s, u"ZastupcePrijmeni"_s, u"ZastupcePostaveni"_s, u"OKEC"_s, u"OKEC1"_s,
              u"PredmetPodnikaniHlavni"_s, u"PredmetPodnikaniDalsi"_s},
             {u"FÚ Brno I"_s, u"Eva"_s, u"Zástupná"_s, u"jednatelka"_s, u"45"_s, u"46"_s, u"Stavby"_s, u"Obchod"_s});
    data::TBoFirma firma(nullptr);
    firma.SetObchJmeno(u"Novák a syn"_s);
    firma.SetDIC(u"CZ12345678"_s);
    firma.SetPravnickaOsoba(true);
    TVatReturnHead head = Quarter1();
    // Merges two sources: the name, tax number and legal form set on the company object, and the
    // remaining values from the settings row read through the ledger.
    head.Firma = ReadVatReturnCompany(firma, *m_ledger);
    const QStringList text = BuildReturnFormData(head, CreateReturnLines(u"14"_s));
    for (const QString& line : {u"FU=FÚ Brno I"_s, u"DIC=CZ12345678"_s, u"ckPo=TRUE"_s, u"POObchJmeno=Novák a syn"_s,
                                u"POJmeno=Eva"_s, u"POPrijmeni=Zástupná"_s, u"POPostaveni=jednatelka"_s, u"OKEC=45"_s,
                                u"OKEC1=46"_s, u"HlavniCinnost=Stavby"_s, u"HlavniCinnost1=Obchod"_s})
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
}

// A stop asked before the sums are added leaves every line at 0 and the
// return without amounts.
TEST_P(DphLineSums, AStopAddsNothing)
{
    for (int i = 0; i < 5; ++i)
        Record(u"210"_s, u"210"_s, false, 100, 19);
    TReturnLines lines = CreateReturnLines(u"14"_s);
    std::vector<std::int64_t> counts;
    // Returning false from the callback stops the computation, which answers false in turn.
    EXPECT_FALSE(ComputeLineSums(Work(), lines, [&counts](std::int64_t, std::int64_t count) {
        counts.push_back(count);
        return false;
    }));
    // A single entry proves the callback was not asked again after its refusal. The count is of
    // distinct line codes, not of the five records.
    EXPECT_EQ(counts, std::vector<std::int64_t>{2});  // a base and a tax line code
    EXPECT_EQ(lines.RadkyZaklad.FindLine(u"210"_s)->Halere, 0);
    EXPECT_TRUE(lines.BezCastek);
    // The same lines object is used again, so the totals below, 5 × 100 = 500 and 5 × 19 = 95,
    // also prove that the stopped run left no partial sums behind.
    EXPECT_TRUE(ComputeLineSums(Work(), lines, [](std::int64_t, std::int64_t) { return true; }));
    EXPECT_EQ(lines.RadkyZaklad.FindLine(u"210"_s)->Suma(), 500.0);
    EXPECT_EQ(lines.RadkyDan.FindLine(u"210"_s)->Suma(), 95.0);
}

}  // namespace
}  // namespace pelorn::forms_official
