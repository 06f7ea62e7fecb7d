// The earnings survey: the period of a quarter, the employees' records
// gathered from the wages on each engine, the kept codes, the employer's
// record with its postal code, the code lists, and the XML file in the
// survey's layout read back by xmllint.
#include "payroll/data/QMIspv.h"

#include "payroll/PayrollTestSupport.h"
#include "data/DataTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "payroll/data/QMEldp.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using dataset::TMemTable;
using namespace Qt::Literals::StringLiterals;

// Returns the trimmed standard output on success, otherwise the error text, so that comparing the
// result with the expected text shows the cause in the test log. The option --nonet keeps the
// check from fetching anything over the network.
QString IspvXmllint(const QStringList& arguments, bool& ok)
{
    QProcess xmllint;
    xmllint.start(u"xmllint"_s, QStringList{u"--nonet"_s} + arguments);
    // The order matters: an exit code means something only after the process has finished and has
    // not crashed. If xmllint cannot be started, the wait fails and errorString gives the reason.
    ok = xmllint.waitForFinished(60000) && xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
    return ok ? QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed()
              : QString::fromUtf8(xmllint.readAllStandardError()) + xmllint.errorString();
}

// Reads from the current record, so the caller first has to position the table with First or
// Locate.
QVariant IspvField(TMemTable& t, const QString& name) { return t.FieldByName(name)->Value(); }

TEST(IspvPeriods, RunFromJanuaryToTheEndOfTheQuarter)
{
    // The start is 1 January for every quarter because the survey is cumulative; only the end
    // moves. A quarter that does not exist gives an invalid end date.
    const std::tuple<int, QDate> cases[] = {
        {1, QDate(2008, 3, 31)}, {2, QDate(2008, 6, 30)}, {3, QDate(2008, 9, 30)}, {4, QDate(2008, 12, 31)}};
    for (const auto& [quarter, to] : cases) {
        const TIspvPeriod p = IspvPeriod(2008, quarter);
        EXPECT_EQ(p.From, QDate(2008, 1, 1));
        EXPECT_EQ(p.To, to) << quarter;
    }
    EXPECT_FALSE(IspvPeriod(2008, 5).To.isValid());
}

TEST(IspvFirma, ThePostalCodeIsTakenWithoutBlanksOrRefused)
{
    struct Case {
        QString psc;
        QVariant written;
        bool refused;
    };
    // Blanks are removed before the check, so "110 00" becomes 11000 and "110 001" is refused for
    // its six digits. The fifth row has the letter O in place of a zero. An empty code is accepted
    // and stored as null.
    const Case cases[] = {
        {u"110 00"_s, 11000, false}, {u"11000"_s, 11000, false}, {{}, QVariant(), false},
        {u"1100"_s, {}, true},       {u"11O00"_s, {}, true},     {u"110 001"_s, {}, true},
    };
    for (const Case& c : cases) {
        TMemTable firma;
        DefineIspvFirmaTable(firma);
        const dataset::TRefusal refusal =
            FillIspvFirma(firma, {u"12345678"_s, u"Firma"_s, {}, {}, {}, c.psc}, {}, {}, {}, {}, {}, u"3"_s, u"x"_s);
        EXPECT_EQ(refusal.IsRefused(), c.refused) << c.psc.toStdString();
        // A refusal must leave no half-filled employer's record, and its message has to point the
        // user to the company settings, where the code is corrected.
        if (c.refused) {
            EXPECT_EQ(refusal.Code(), kRefusalIspvPostalCode);
            EXPECT_TRUE(refusal.Message().contains(u"nastavení firmy"_s));
            EXPECT_EQ(firma.RecordCount(), 0);
            continue;
        }
        firma.First();
        EXPECT_EQ(IspvField(firma, u"PSC"_s).toInt(), c.written.toInt());
        // A null field also reads as 0 through toInt, so only this comparison tells an empty
        // postal code from a zero.
        EXPECT_EQ(IspvField(firma, u"PSC"_s).isNull(), c.written.isNull());
        EXPECT_EQ(IspvField(firma, u"POCFYZ"_s).toInt(), 3);
        EXPECT_EQ(IspvField(firma, u"POCFYZP"_s).toInt(), 0);  // text that is no number
    }
}

TEST(IspvCodeLists, AMissingFileLeavesTheListEmptyAndAFileIsReadByItsHeader)
{
    QTemporaryDir dir;
    TMemTable list;
    EXPECT_FALSE(LoadIspvCodeList(list, dir.filePath(u"nuts.txt"_s)));
    // After a failed load the table may not have been opened, so its records are counted only when
    // it is active.
    EXPECT_EQ(list.Active() ? list.RecordCount() : 0, 0);
    QFile file(dir.filePath(u"STOBC.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sample has a quoted header, a comma at the end of each line, CRLF line ends and UTF-8
    // text. The letter e is written as \x65 because a hexadecimal escape takes in all the hex
    // digits that follow, and a plain e would become part of \x8C.
    file.write("\"STOBC\",\"NAZEV\",\r\n\"CZ\",\"\xC4\x8C\x65sko\",\r\n\"SK\",\"Slovensko\",\r\n");
    file.close();
    // The table whose load has just failed is used again, so a failed attempt must not prevent a
    // later one.
    ASSERT_TRUE(LoadIspvCodeList(list, file.fileName()));
    EXPECT_EQ(list.RecordCount(), 2);
    ASSERT_TRUE(list.Locate(u"STOBC"_s, u"CZ"_s));
    EXPECT_EQ(IspvField(list, u"NAZEV"_s).toString(), u"Česko"_s);
    // Every list the program ships is read with its code column.
    for (const TIspvCodeList& shipped : IspvCodeLists()) {
        TMemTable t;
        // PELORN_PAYROLL_STATS has to be a string literal supplied by the build, since it is
        // joined with "/" at compile time.
        const QString path = QStringLiteral(PELORN_PAYROLL_STATS "/") + shipped.FileName;
        ASSERT_TRUE(LoadIspvCodeList(t, path)) << path.toStdString();
        EXPECT_NE(t.FindField(shipped.CodeField), nullptr) << path.toStdString();
    }
}

// The survey's document of a company with "&" in its name and two
// employees, laid out from the survey's description.
TEST(IspvXml, TheDocumentIsTheSurveysLayout)
{
    // A default-constructed QLocale takes the current default, which is kept here to be put back
    // later. Czech uses a decimal comma, so a writer that followed the locale would produce 344,5
    // and fail the comparison.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Czech));
    TMemTable firma, prac;
    DefineIspvFirmaTable(firma);
    DefineIspvPracTable(prac);
    ASSERT_FALSE(FillIspvFirma(firma, {u"12345678"_s, u"Novák & syn"_s, u"Dlouhá"_s, u"5"_s, u"Praha"_s, u"110 00"_s},
                               u"LJ1"_s, u"CZ0100"_s, u"74"_s, u"1"_s, u"2"_s, u"2"_s, {}));
    // Only these fields are filled. The remaining ones stay empty and must still appear in the
    // document as empty elements.
    const QStringList columns{u"IDZAM"_s,   u"ROKNAR"_s,  u"POHLAVI"_s, u"STOBC"_s,   u"EVIDDNY"_s,
                              u"KONECEP"_s, u"FONDSTA"_s, u"MZDA"_s,    u"PRUMVYD"_s, u"POVOLANI"_s};
    // The second row holds the awkward values: nulls become empty elements, 0.1 + 0.2 must come
    // out as 0.3 and not with its binary remainder, and 1e20 is written as 1e+20. In the first row
    // the occupation contains angle brackets, of which only the opening one is escaped.
    const QVariantList rows[] = {
        {u"NOV1"_s, 1985, u"Z"_s, u"CZ"_s, 122, 0, 344.5, 41002, 168.5, u"<účetní>"_s},
        {u"NOV2"_s, QVariant(), u"M"_s, QVariant(), 136, 20080515, 0.1 + 0.2, 0, 1e20, QVariant()},
    };
    for (const QVariantList& row : rows) {
        prac.Append();
        for (qsizetype i = 0; i < columns.size(); ++i)
            prac.FieldByName(columns[i])->SetValue(row[i]);
        prac.Post();
    }

    const QString ns = u"http://www.ispv.cz/ispv2006/schema/1"_s;
    // The comparison is by exact text, so the blanks at the ends of these lines and the uneven
    // indentation are part of the expected layout.
    QStringList lines{u"<?xml version=\"1.0\" encoding=\"windows-1250\" ?> "_s,
                      u"<ispv "_s,
                      u"struktura=\"2006\" "_s,
                      u"verze=\"1\" "_s,
                      u"podverze=\"1\" "_s,
                      u"xmlns=\"%1\" "_s.arg(ns),
                      u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "_s,
                      u"xsi:schemaLocation=\"%1 "_s.arg(ns),
                      u" %1/schema1.xsd\" "_s.arg(ns),
                      u"> "_s,
                      u"   <parametry>"_s,
                      u"     <desTeckaCarka>.</desTeckaCarka>"_s,
                      u"   </parametry>"_s,
                      u"   <odesilatel>"_s,
                      u"   </odesilatel>"_s,
                      u"   <zamestnavatel ico=\"12345678\">"_s,
                      u"    <ekonomickySubjekt>"_s};
    // Each pair is split at its first equals sign, and the rest of the text is the value. Name and
    // value are put in by one arg call, so a percent sign in a value would not be taken for a
    // placeholder.
    const auto values = [&lines](const QStringList& pairs) {
        for (const QString& pair : pairs) {
            const QString name = pair.section(u'=', 0, 0);
            lines << u"      <%1>%2</%1>"_s.arg(name, pair.section(u'=', 1));
        }
    };
    // Street and number are joined into one element, the postal code loses its blank, and the
    // missing count POCFYZP leaves an empty element.
    values({u"nazev=Novák &amp; syn"_s, u"ulicecp=Dlouhá 5"_s, u"misto=Praha"_s, u"psc=11000"_s, u"nuts4=CZ0100"_s,
            u"okec=74"_s, u"finkont=1"_s, u"ksmlouva=2"_s, u"pocfyz=2"_s, u"pocfyzp="_s});
    lines << u"    </ekonomickySubjekt>"_s << u"   </zamestnavatel>"_s << u"   <zamestnanci ico=\"12345678\">"_s;
    const QStringList first{
        u"idzam=NOV1"_s,  u"roknar=1985"_s, u"pohlavi=Z"_s,     u"stobc=CZ"_s,  u"vzdelani="_s,
        u"czicse="_s,     u"mistovp="_s,    u"zamest="_s,       u"vedouci="_s,  u"povolani=&lt;účetní>"_s,
        u"eviddny=122"_s, u"konecep=0"_s,   u"fondsta=344.5"_s, u"fondsje="_s,  u"dobazam="_s,
        u"odpracd="_s,    u"prescas="_s,    u"abscelk="_s,      u"absnemoc="_s, u"absplac="_s,
        u"absdovol="_s,   u"mzda=41002"_s,  u"poprav="_s,       u"poneprav="_s, u"prippcas="_s,
        u"priplat="_s,    u"nahrady="_s,    u"pohotov="_s,      u"cistmzda="_s, u"prumvyd=168.5"_s};
    // The second employee is a copy of the first with values replaced by position. Adding or
    // moving an element in the first list shifts these indexes; for example, 21 is mzda and 29 is
    // prumvyd.
    QStringList second = first;
    second[0] = u"idzam=NOV2"_s;
    second[1] = u"roknar="_s;
    second[2] = u"pohlavi=M"_s;
    second[3] = u"stobc="_s;
    second[9] = u"povolani="_s;
    second[10] = u"eviddny=136"_s;
    second[11] = u"konecep=20080515"_s;
    second[12] = u"fondsta=0.3"_s;
    second[21] = u"mzda=0"_s;
    second[29] = u"prumvyd=1e+20"_s;
    for (const QStringList& employee : {first, second}) {
        lines << u"     <zamestnanec>"_s;
        values(employee);
        lines << u"     </zamestnanec>"_s;
    }
    lines << u"   </zamestnanci>"_s << u"  </ispv> "_s;
    // Numbers are written with a point whatever the locale.
    const QString xml = BuildIspvXml(firma, prac);
    // The default locale applies to the whole process, so it is restored before the comparison and
    // the following tests do not inherit the Czech one.
    QLocale::setDefault(previous);
    // Every line ends with CRLF, the last one too, which join alone would not add.
    EXPECT_EQ(xml, lines.join(u"\r\n"_s) + u"\r\n"_s);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"ISPVData.xml"_s);
    data::TBoUser* const previousUser = data::CurrentUser;
    // With no current user the save must be refused, and a refusal tests as true. The pointer is
    // global, so it is put back straight afterwards.
    data::CurrentUser = nullptr;
    EXPECT_TRUE(SaveIspvFile(xml, file));  // nobody may run the survey
    data::CurrentUser = previousUser;
    // The bytes must be in windows-1250 because the document declares that encoding; otherwise
    // xmllint would misread the accented letters or reject them.
    ASSERT_TRUE(SaveBytesToFile(file, EncodeXmlWindows1250(xml)));
    bool ok = false;
    EXPECT_EQ(IspvXmllint({u"--noout"_s, file}, ok).toStdString(), "");
    // The elements are in the survey's default namespace, so a plain name in the path would find
    // nothing; local-name() avoids registering a prefix. The value comes back with a plain "&",
    // which shows that the escaping was undone by a real parser.
    EXPECT_EQ(IspvXmllint({u"--xpath"_s, u"string(//*[local-name()='nazev'])"_s, file}, ok), u"Novák & syn"_s);
    // When the document is valid, xmllint reports that on the error output, so the standard output
    // is empty. An invalid document returns the messages instead.
    EXPECT_EQ(IspvXmllint({u"--noout"_s, u"--schema"_s, QStringLiteral(PELORN_PAYROLL_SCHEMAS "/ispv.xsd"), file}, ok)
                  .toStdString(),
              "");
    EXPECT_TRUE(ok);
}

// The survey gathered from the wages of a small company, on each engine.
class IspvGather : public PayrollTest {
protected:
    // Builds a company whose totals can be checked by hand. The detail rows hang on the wages
    // through their keys, so the wages are added first.
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or a fatal failure in the base class only leaves the base method. Without this
        // check the inserts below would run without a prepared database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Gathering is refused without this right, so it is granted for all the tests; the last
        // one takes it away again.
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityZakonnePojisteni, true, data::RightPouzit);
        const QStringList fields{u"Prac"_s,          u"RC"_s,          u"Narozeni"_s,   u"DatumNastupu"_s,
                                 u"DatumUkonceni"_s, u"PrumVydelek"_s, u"TydUvazHod"_s, u"TydUvazDnu"_s};
        // Hired on 1.3.2008, still employed, a woman by the birth number.
        Insert(u"MZAMEST.DB"_s, fields,
               {u"NOV1"_s, u"855101/1234"_s, QDate(1985, 1, 1), QDate(2008, 3, 1), QVariant(), 168.5, 40.0, 5.0});
        // Employed since 2000 up to 15.5.2008, without a birth number.
        Insert(u"MZAMEST.DB"_s, fields,
               {u"NOV2"_s, QVariant(), QDate(1970, 6, 1), QDate(2000, 1, 1), QDate(2008, 5, 15), 150.0, 40.0, 5.0});
        Wage(1, u"NOV1"_s, 3, 168.5, 160, 20000.5, 15000);
        Wage(2, u"NOV1"_s, 4, 176, 150, 21001.5, 16000);
        Wage(3, u"NOV1"_s, 7, 184, 184, 99999, 75000);  // after the second quarter
        Wage(4, u"NOV2"_s, 1, 184, 184, 10000, 8000);
        // The overtime bonus is 50 crowns × 4 hours = 200. The night bonus is a percentage: 10 %
        // of the average 100 × 10 hours = 100. They end up in PRIPPCAS and PRIPLAT.
        Detail(u"MPRIPL.DB"_s, 1, 1, {u"Skladba"_s, u"TypSkladby"_s, u"Sazba"_s, u"Hod"_s},
               {u"PRES"_s, u"K"_s, 50.0, 4.0});
        Detail(u"MPRIPL.DB"_s, 2, 1, {u"Skladba"_s, u"TypSkladby"_s, u"Sazba"_s, u"Hod"_s, u"PrumVydelek"_s},
               {u"NOC"_s, u"P"_s, 10.0, 10.0, 100.0});
        // The 5000 belongs to wage 3, which is for July, so it must not get into the second
        // quarter. Only the 1000.5 of April counts.
        Detail(u"MSLOZKY.DB"_s, 1, 2, {u"Celkem"_s}, {1000.5});
        Detail(u"MSLOZKY.DB"_s, 2, 3, {u"Celkem"_s}, {5000.0});
        // The replacements add up to 2000 + 900 = 2900 and 16 + 8 = 24 paid hours. The 3 days not
        // worked become 24 hours, because 40 hours over 5 days make 8 a day.
        Detail(u"MNAHR.DB"_s, 1, 2, {u"TypSkladby"_s, u"Hod"_s, u"Celkem"_s}, {u"D"_s, 16.0, 2000.0});
        Detail(u"MNAHR.DB"_s, 2, 2, {u"TypSkladby"_s, u"Hod"_s, u"Celkem"_s}, {u"S"_s, 8.0, 900.0});
        Detail(u"MNEODPR.DB"_s, 1, 2, {u"TypSkladby"_s, u"DnyPrac"_s}, {u"N"_s, 3.0});
        DefineIspvPracTable(m_prac);
        DefineIspvPracExtTable(m_ext);
    }
    // AddWage takes only the gross wage, so the hours and the net wage are written by a second
    // statement that finds the row by its key. All wages are from 2008.
    void Wage(int klic, const QString& prac, int mesic, double hodVMes, double odprac, double hruba, double cista)
    {
        AddWage(klic, prac, 2008, mesic, hruba);
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, {u"HodVMes"_s, u"OdpracovaneH"_s, u"CistaMzda"_s},
               {hodVMes, odprac, cista});
    }
    // The two keys are put in front of both the fields and the values, so the caller's lists must
    // match each other in order. The keys start again from 1 in each table; the second one says
    // which wage the row belongs to.
    void Detail(const QString& table, int klic, int klicMzdy, const QStringList& fields, const QVariantList& values)
    {
        Insert(table, QStringList{u"Klic"_s, u"KlicMzdy"_s} + fields, QVariantList{klic, klicMzdy} + values);
    }
    // Gathers into the fixture's tables and fails the test on a refusal. The returned list names
    // the employees without a birth number.
    QStringList Gather(int quarter)
    {
        QStringList noBirthNumber;
        EXPECT_FALSE(GatherIspvData(Company(), IspvPeriod(2008, quarter), u"12345678"_s, u"LJ1"_s, m_ext, m_prac,
                                    &noBirthNumber));
        return noBirthNumber;
    }
    // Moves the table to the employee's record, so a position set by the caller is lost.
    QVariant Of(const QString& prac, const QString& field)
    {
        EXPECT_TRUE(m_prac.Locate(u"IDZAM"_s, prac)) << prac.toStdString();
        return IspvField(m_prac, field);
    }
    TMemTable m_prac, m_ext;
};

// Each TEST_P below runs once on each of the two engines, so the expected sums must not depend on
// how one of them orders or rounds data.
PELORN_DATA_BOTH_ENGINES(IspvGather);

TEST_P(IspvGather, TheSecondQuarterSumsTheWagesFromJanuaryToJune)
{
    // Only NOV2 is reported, being the one stored without a birth number, yet that employee still
    // gets a record.
    EXPECT_EQ(Gather(2), QStringList{u"NOV2"_s});
    ASSERT_EQ(m_prac.RecordCount(), 2);
    // The rows in the order of the wages' keys.
    m_prac.First();
    EXPECT_EQ(IspvField(m_prac, u"IDZAM"_s).toString(), u"NOV1"_s);
    // Values for March and April, the only months of NOV1 within the period: the fund is 168.5 +
    // 176 = 344.5 and the hours worked 160 + 150 = 310. From 1 March to 30 June there are 31 + 30
    // + 31 + 30 = 122 days. The absence of 48 hours is 24 paid and 24 unpaid.
    const std::pair<const char16_t*, QVariant> nov1[] = {
        {u"ICO", u"12345678"_s},
        {u"KODLJ", u"LJ1"_s},
        {u"ROKNAR", 1985},
        {u"POHLAVI", u"Z"_s},
        {u"EVIDDNY", 122},
        {u"KONECEP", 0},
        {u"FONDSTA", 344.5},
        {u"FONDSJE", 344.5},
        {u"ODPRACD", 310.0},
        {u"PRESCAS", 4.0},
        {u"PRIPPCAS", 200},
        {u"PRIPLAT", 100},
        // 20000.5 and 21001.5 rounded at each addition, halves to even.
        {u"MZDA", 41002},
        {u"CISTMZDA", 31000},
        {u"PONEPRAV", 1000},
        {u"NAHRADY", 2900},
        {u"ABSDOVOL", 16.0},
        {u"ABSPLAC", 24.0},
        {u"ABSNEMOC", 24.0},
        {u"ABSCELK", 48.0},
        {u"PRUMVYD", 168.5},
    };
    // Both sides are compared as text, so a field may hold an integer or a double as long as it
    // prints the same.
    for (const auto& [field, value] : nov1)
        EXPECT_EQ(Of(u"NOV1"_s, QString::fromUtf16(field)).toString(), value.toString())
            << QString::fromUtf16(field).toStdString();
    for (const char16_t* never : {u"DOBAZAM", u"POPRAV", u"POHOTOV", u"STOBC", u"ZAMEST"})
        EXPECT_TRUE(Of(u"NOV1"_s, QString::fromUtf16(never)).toString().isEmpty());
    // Ended on 15.5.2008: counted from 1 January to that day.
    EXPECT_EQ(Of(u"NOV2"_s, u"EVIDDNY"_s).toInt(), 136);
    // The end of employment is a number in the form year, month, day; 0 stands for an employment
    // that has not ended within the period. The 136 days above are 31 + 29 + 31 + 30 + 15, as 2008
    // is a leap year.
    EXPECT_EQ(Of(u"NOV2"_s, u"KONECEP"_s).toLongLong(), 20080515);
    EXPECT_EQ(Of(u"NOV2"_s, u"POHLAVI"_s).toString(), u"Z"_s);
    EXPECT_EQ(Of(u"NOV2"_s, u"MZDA"_s).toInt(), 10000);
}

// The employment ends on 15 May, after this period, so no end is reported and the whole quarter
// counts: 31 + 29 + 31 = 91 days. NOV1 has only the 31 days of March, and the wage of 20000.5 is
// rounded to the even 20000.
TEST_P(IspvGather, TheFirstQuarterEndsBeforeTheEndOfEmployment)
{
    Gather(1);
    EXPECT_EQ(Of(u"NOV2"_s, u"KONECEP"_s).toLongLong(), 0);
    EXPECT_EQ(Of(u"NOV2"_s, u"EVIDDNY"_s).toInt(), 91);
    EXPECT_EQ(Of(u"NOV1"_s, u"EVIDDNY"_s).toInt(), 31);
    EXPECT_EQ(Of(u"NOV1"_s, u"MZDA"_s).toInt(), 20000);
}

TEST_P(IspvGather, CodesFilledByTheUserAreKeptForTheNextRun)
{
    Gather(2);
    ASSERT_TRUE(m_prac.Locate(u"IDZAM"_s, u"NOV2"_s));
    m_prac.Edit();
    m_prac.FieldByName(u"STOBC"_s)->SetValue(u"SK"_s);
    m_prac.FieldByName(u"ZAMEST"_s)->SetValue(u"24110"_s);
    m_prac.FieldByName(u"POVOLANI"_s)->SetValue(u"účetní"_s);
    m_prac.Post();
    QTemporaryDir dir;
    // The directories MDATA and Ostatni do not exist in the fresh temporary directory, so saving
    // has to create them.
    const QString file = dir.filePath(u"MDATA/Ostatni/mtPracExt.csv"_s);
    ASSERT_TRUE(SaveIspvPracExt(m_prac, m_ext, file));

    // New tables are used so that the codes can come only from the saved file and not from what
    // the first gathering left in memory.
    TMemTable ext, prac;
    DefineIspvPracExtTable(ext);
    DefineIspvPracTable(prac);
    LoadIspvPracExt(ext, file);
    ASSERT_FALSE(GatherIspvData(Company(), IspvPeriod(2008, 2), u"12345678"_s, u"LJ1"_s, ext, prac));
    ASSERT_TRUE(prac.Locate(u"IDZAM"_s, u"NOV2"_s));
    EXPECT_EQ(IspvField(prac, u"STOBC"_s).toString(), u"SK"_s);
    EXPECT_EQ(IspvField(prac, u"ZAMEST"_s).toString(), u"24110"_s);
    EXPECT_EQ(IspvField(prac, u"POVOLANI"_s).toString(), u"účetní"_s);
    // Codes are kept for each employee separately: what was filled in for NOV2 must not appear at
    // NOV1.
    ASSERT_TRUE(prac.Locate(u"IDZAM"_s, u"NOV1"_s));
    EXPECT_TRUE(IspvField(prac, u"STOBC"_s).toString().isEmpty());
    // Another local unit keeps codes of its own.
    ASSERT_FALSE(GatherIspvData(Company(), IspvPeriod(2008, 2), u"12345678"_s, u"LJ2"_s, ext, prac));
    // The same file and the same employee, but the codes were saved under LJ1, so a gathering for
    // LJ2 finds none.
    ASSERT_TRUE(prac.Locate(u"IDZAM"_s, u"NOV2"_s));
    EXPECT_TRUE(IspvField(prac, u"STOBC"_s).toString().isEmpty());
}

TEST_P(IspvGather, IsRefusedWithoutTheRightAndLeavesNothingAfterAFailure)
{
    // The refusal comes before any record is written, so the table stays empty.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityZakonnePojisteni, false, data::RightPouzit);
    EXPECT_TRUE(GatherIspvData(Company(), IspvPeriod(2008, 2), {}, {}, m_ext, m_prac));
    EXPECT_EQ(m_prac.RecordCount(), 0);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityZakonnePojisteni, true, data::RightPouzit);
    // The table is filled first, so that the final check also proves that the records of an
    // earlier run are removed, not only those of the failed one.
    Gather(2);
    ASSERT_EQ(m_prac.RecordCount(), 2);
    // A detail table that cannot be read stops the gathering half-way.
    db::SqlBuilder drop;
    // The table's real name is looked up and added as an identifier, so the statement works on
    // both engines.
    drop.raw(u"drop table "_s).ident(Company().requireTable(u"MNEODPR.DB"_s));
    Company().exec(drop);
    EXPECT_ANY_THROW(GatherIspvData(Company(), IspvPeriod(2008, 2), {}, {}, m_ext, m_prac));
    EXPECT_EQ(m_prac.RecordCount(), 0);
}

}  // namespace
}  // namespace pelorn::payroll::test
