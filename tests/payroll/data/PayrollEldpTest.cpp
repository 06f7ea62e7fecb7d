// The RELDP document of the pension-insurance record sheets: the values of
// a form data text, the document's exact text of two sheets, its bytes in
// windows-1250 read back by xmllint, the sheets of the company's forms
// table on each engine, forms of two submitters refused, and the file.
#include "payroll/data/QMEldp.h"

#include "payroll/PayrollTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/DataTestSupport.h"
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A record sheet carrying the escapes: "&", "<", ">", "'", trailing and
// leading blanks, a key before "[Values]" and in "[Comment]", a key twice,
// month flags of every kind, an impossible date and the kind of row 4
// under a key in lower case.
const QString kSheetA =
    u"[FormHead]\r\nDefID=no_07ELDP\r\nTitul=Ing.\r\n[Values]\r\n"
    u"ICOrgce=12345678\r\nOrgceVariabilniSymbol=1234567890\r\nOrgceNazev=Novák & syn  \r\n"
    u"OrgceObec=Děčín\r\nOrgceUlice=<Dlouhá>\r\nOrgceCisDomu=12\r\nOrgcePSC=40502\r\n"
    u"ZaRok=2007\r\nTyp=N\r\nOpravaZeDne=31.13.2007\r\nRodneCislo=7001011234\r\n"
    u"PosledniPrijmeni=Dvořák\r\nJmeno= Jan\r\nJmeno=Petr\r\nObec=Brno\r\nUlice=Hlavní\r\n"
    u"CisloDomu=5\r\nPSC=60200\r\nDatumNarozeni=1.1.1970\r\nRodnePrijmeni=Dvořák\r\n"
    u"MistoNarozeni=Ústí n'L\r\nDobyCelkem=0\r\nZakladCelkem=240000\r\nVekuCelkem=\r\n"
    u"Tr1znak=1\r\nTr1Od=1.1.2007\r\nTr1Do=31.12.2007\r\nTr1dny=365\r\nTr1m1=true\r\n"
    u"Tr1m2=TRUE\r\nTr1m3=1\r\nTr1m4=ano\r\nTr1m112=True\r\nTr1zaklad=240000\r\nTr1doby=0\r\n"
    u"Tr1veku=0\r\nTr4druh=N\r\nTr4Od=5.3.2007\r\nTr4Do=20.3.2007\r\n"
    u"DatumVyhotoveni=15.1.2008\r\nOd=1.1.2007\r\n[Comment]\r\nTitul=Bc.\r\n"_s;
// A sheet with only the kind of the first period and the submitter.
const QString kSheetB =
    u"[FormHead]\r\nDefID=no_05ELDP\r\n[Values]\r\nICOrgce=12345678\r\n"
    u"OrgceVariabilniSymbol=1234567890\r\nPosledniPrijmeni=Novotná\r\nTr1znak=3\r\n"_s;

// The document of the two sheets, laid out from the format's description:
// one fragment per line, CR LF between the fragments of the head and of
// each record, the pieces joined without a separator.
QString ExpectedDocument()
{
    // The head takes the submitter from the first sheet. The trailing blanks of "Novák & syn  "
    // are gone and the markup characters are escaped. The blank after "<RELDP" and after ">" is
    // part of the fragments and must stay.
    const QStringList head{u"<?xml version=\"1.0\" encoding=\"WINDOWS-1250\"?>"_s,
                           u"<RELDP "_s,
                           u"id=\"12345678\""_s,
                           u"vs=\"1234567890\""_s,
                           u"nam=\"Novák &amp; syn\""_s,
                           u"cit=\"Děčín\""_s,
                           u"str=\"&lt;Dlouhá&gt;\""_s,
                           u"num=\"12\""_s,
                           u"pnu=\"40502\""_s,
                           u"> "_s};
    // What is absent matters as much: the impossible OpravaZeDne and the empty VekuCelkem give no
    // attribute, while a 0 does. Of the month flags "true", "TRUE" and "True" give x, "1" and
    // "ano" nothing, and Tr1m112 becomes m13. Row 4 of the form becomes a t2 element whose row
    // number starts again at 1, and coun counts both.
    const QStringList a{u"<reldp "_s,
                        u"yer=\"2007\""_s,
                        u"typ=\"N\""_s,
                        u"> "_s,
                        u"<client "_s,
                        u"bno=\"7001011234\""_s,
                        u"> "_s,
                        u"<name "_s,
                        u"sur=\"Dvořák\""_s,
                        u"fir=\" Jan\""_s,
                        u"/> "_s,
                        u"<adr "_s,
                        u"cit=\"Brno\""_s,
                        u"str=\"Hlavní\""_s,
                        u"num=\"5\""_s,
                        u"pnu=\"60200\""_s,
                        u"/> "_s,
                        u"<birth "_s,
                        u"dat=\"1970-01-01\""_s,
                        u"nam=\"Dvořák\""_s,
                        u"cit=\"Ústí n&apos;L\""_s,
                        u"/> "_s,
                        u"</client> "_s,
                        u"<items "_s,
                        u"coun=\"2\""_s,
                        u"sdex=\"0\""_s,
                        u"sinc=\"240000\""_s,
                        u"> "_s,
                        u"<t1 "_s,
                        u"row=\"1\""_s,
                        u"cod=\"1\""_s,
                        u"fro=\"2007-01-01\""_s,
                        u"to=\"2007-12-31\""_s,
                        u"din=\"365\""_s,
                        u"m1=\"x\""_s,
                        u"m2=\"x\""_s,
                        u"m13=\"x\""_s,
                        u"inc=\"240000\""_s,
                        u"dex=\"0\""_s,
                        u"dar=\"0\""_s,
                        u"/> "_s,
                        u"<t2 "_s,
                        u"row=\"1\""_s,
                        u"cod=\"N\""_s,
                        u"fro=\"2007-03-05\""_s,
                        u"to=\"2007-03-20\""_s,
                        u"/> "_s,
                        u"</items> "_s,
                        u"<comp "_s,
                        u"nam=\"Novák &amp; syn\""_s,
                        u"id=\"12345678\""_s,
                        u"vs=\"1234567890\""_s,
                        u"cre=\"2008-01-15\""_s,
                        u"fro=\"2007-01-01\""_s,
                        u"> "_s,
                        u"<adr "_s,
                        u"cit=\"Děčín\""_s,
                        u"str=\"&lt;Dlouhá&gt;\""_s,
                        u"num=\"12\""_s,
                        u"pnu=\"40502\""_s,
                        u"/> "_s,
                        u"</comp> "_s,
                        u"</reldp> "_s};
    // The elements client, name, adr, birth and comp are written even when they have no
    // attributes, so a sparse sheet keeps the full structure. Only the period that has data gets
    // an element, hence coun 1.
    const QStringList b{u"<reldp "_s,
                        u"> "_s,
                        u"<client "_s,
                        u"> "_s,
                        u"<name "_s,
                        u"sur=\"Novotná\""_s,
                        u"/> "_s,
                        u"<adr "_s,
                        u"/> "_s,
                        u"<birth "_s,
                        u"/> "_s,
                        u"</client> "_s,
                        u"<items "_s,
                        u"coun=\"1\""_s,
                        u"> "_s,
                        u"<t1 "_s,
                        u"row=\"1\""_s,
                        u"cod=\"3\""_s,
                        u"/> "_s,
                        u"</items> "_s,
                        u"<comp "_s,
                        u"id=\"12345678\""_s,
                        u"vs=\"1234567890\""_s,
                        u"> "_s,
                        u"<adr "_s,
                        u"/> "_s,
                        u"</comp> "_s,
                        u"</reldp> "_s};
    // No line break stands between the parts: the head's "> " is followed directly by "<reldp ",
    // and one record's end by the next one's start.
    return head.join(u"\r\n"_s) + a.join(u"\r\n"_s) + b.join(u"\r\n"_s) + u"</RELDP> "_s;
}

// xmllint's answer (standard output, UTF-8) for a file; Ok false when it failed.
QString EldpXmllint(const QStringList& arguments, bool& ok)
{
    // Runs the xmllint program found on the search path, so the tests that call this need it
    // installed. The option --nonet keeps it from fetching anything over the network.
    QProcess xmllint;
    xmllint.start(u"xmllint"_s, QStringList{u"--nonet"_s} + arguments);
    // The exit status and code mean something only after the process has finished, so the wait
    // comes first. A program that cannot start or takes over 60 seconds makes ok false as well.
    ok = xmllint.waitForFinished(60000) && xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
    // On failure the error text is returned in place of the output, so that a failed comparison in
    // a test prints the reason.
    return ok ? QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed()
              : QString::fromUtf8(xmllint.readAllStandardError()) + xmllint.errorString();
}

// The lookup starts at the "[Values]" line and stops at the next section, so keys of the form's
// head and of its comment are not seen. Sections ended by LF alone are read as well as those ended
// by CR LF.
TEST(EldpValues, AreReadAfterTheValuesSectionUpToTheNextSection)
{
    struct Case {
        const char* what;
        QString name;
        bool ignoreCase;
        QString expected;
    };
    // The values come back untrimmed: " Jan" keeps its leading blank and the name its two trailing
    // ones. The cutting seen in the document is done later, when an attribute is made.
    const Case cases[] = {
        {"a key twice gives its first value", u"Jmeno"_s, false, u" Jan"_s},
        {"a key before [Values] is not found", u"Titul"_s, false, {}},
        {"case counts", u"icorgce"_s, false, {}},
        {"unless told otherwise", u"tr4DRUH"_s, true, u"N"_s},
        {"an empty value", u"VekuCelkem"_s, false, {}},
        {"a missing key", u"Neni"_s, false, {}},
        {"trailing blanks are the value's", u"OrgceNazev"_s, false, u"Novák & syn  "_s},
    };
    // An empty QString equals a null one, so the empty value and the missing key are the same
    // expectation here.
    for (const Case& c : cases)
        EXPECT_EQ(EldpFormValue(kSheetA, c.name, c.ignoreCase), c.expected) << c.what;
    // A key in [Comment] is no value.
    EXPECT_EQ(EldpFormValue(u"[Values]\nA=1\n[Comment]\nB=2\n"_s, u"B"_s), QString());
}

TEST(EldpValues, DatesAndAttributes)
{
    // Day and month may have one digit and come out with two: 1.2.2008 is 1 February. A text that
    // is no real date, such as 30.2.2008 in a leap year, gives an empty result and not a shifted
    // day.
    const std::pair<QString, QString> dates[] = {
        {u"31.12.2007"_s, u"2007-12-31"_s},
        {u"1.2.2008"_s, u"2008-02-01"_s},
        {u"31.13.2007"_s, {}},
        {u"30.2.2008"_s, {}},
        {u"leden"_s, {}},
        {{}, {}},
    };
    for (const auto& [text, iso] : dates)
        EXPECT_EQ(ReldpDate(text), iso) << text.toStdString();
    // Trailing blanks are cut and leading ones kept, as with fir=" Jan" in the expected document.
    EXPECT_EQ(ReldpAttribute(u"nam"_s, u"  A\"B'C  "_s), u"nam=\"  A&quot;B&apos;C\""_s);
    // An empty value yields no attribute text at all. This is why missing keys and impossible
    // dates leave no trace in a record.
    EXPECT_EQ(ReldpAttribute(u"nam"_s, {}), QString());
    // Without a sheet the record has only its fixed fragments and coun 0.
    EXPECT_EQ(BuildReldpRecord({}),
              u"<reldp \r\n> \r\n<client \r\n> \r\n<name \r\n/> \r\n<adr \r\n/> \r\n<birth \r\n/> \r\n"
              u"</client> \r\n<items \r\ncoun=\"0\"\r\n> \r\n</items> \r\n<comp \r\n> \r\n<adr \r\n/> \r\n"
              u"</comp> \r\n</reldp> "_s);
}

// The document's bytes: a letter of the code page one byte, any other
// character (also one beyond the basic plane) a character reference.
TEST(EldpValues, TheCodePageOrACharacterReference)
{
    // The smiley is a surrogate pair in the QString and must become one reference, not two. "?<&"
    // passes unchanged: escaping markup is the work of ReldpAttribute, and doing it here again
    // would spoil the finished tags.
    const std::pair<QString, QByteArray> cases[] = {
        {u"Dvořák"_s, "Dvo\xF8\xE1k"},         {u"Muñoz"_s, "Mu&#xF1;oz"}, {u"a\U0001F600b"_s, "a&#x1F600;b"},
        {u"€ – „x“"_s, "\x80 \x96 \x84x\x93"}, {u"?<&"_s, "?<&"},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(EncodeXmlWindows1250(text), bytes) << text.toStdString();
}

// The record sheets of the company's forms table, on each engine.
class EldpForms : public PayrollTest {
protected:
    // Gives the user the two rights the tests rely on: one to store new forms, one to read the
    // monthly wages.
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the company's objects are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CurrentUser->SetRight(data::FirmaAll, forms_official::kEntityTiskopisy, true,
                                    forms_official::kRightTskpNew);
        // Building the document needs this right, and so does saving it. The test of missing
        // rights takes it away again.
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, true, data::RightRead);
    }
    // Stores a form text as a new form of the company and returns its key. Text and form go
    // through the same parser and entry point, so ReadEldpForms later meets really stored rows.
    int Store(const QString& text)
    {
        forms_official::TTskpDataText data;
        QString error;
        EXPECT_TRUE(forms_official::ParseTskpDataText(text, data, error)) << error.toStdString();
        // Stays 0 unless the call below sets it.
        int klic = 0;
        // A refusal converts to true, so EXPECT_FALSE here and in the tests below means that the
        // call was not refused.
        EXPECT_FALSE(forms_official::DoOpenNovyTskp(Company(), data, klic));
        return klic;
    }
};

// Runs the TEST_P tests of this fixture on each engine. The EldpValues tests are plain TESTs
// without a database and run once.
PELORN_DATA_BOTH_ENGINES(EldpForms);

TEST_P(EldpForms, TheDocumentOfTwoSheetsIsTheFormatsText)
{
    QString document;
    // The second list names the sheets in the order of the first. ASSERT stops the test on a
    // refusal, as there would be no document to compare.
    ASSERT_FALSE(BuildReldpDocument({kSheetA, kSheetB}, {u"A"_s, u"B"_s}, document));
    EXPECT_EQ(document, ExpectedDocument());
}

TEST_P(EldpForms, TheSavedFileHoldsTheTextInWindows1250ThatXmllintReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The second sheet's surname has a letter the code page lacks.
    QString sheetB = kSheetB;
    // The letter is replaced in the source text, so it passes through the whole chain of reading,
    // building and encoding.
    sheetB.replace(u"Novotná"_s, u"Muñoz"_s);
    QString document;
    ASSERT_FALSE(BuildReldpDocument({kSheetA, sheetB}, {u"A"_s, u"B"_s}, document));
    // The document in memory still holds "ñ" itself. The character reference appears only when the
    // text is encoded for the file.
    EXPECT_EQ(document, ExpectedDocument().replace(u"Novotná"_s, u"Muñoz"_s));

    const QString file = dir.filePath(u"RELDP_12345678_2007.xml"_s);
    ASSERT_FALSE(SaveReldpFile(document, file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // Ties the file to the encoder tested above: saving may add nothing, such as a byte order mark
    // or changed line ends.
    EXPECT_EQ(bytes, EncodeXmlWindows1250(document));
    // Byte for byte: "ř" and "á" are one byte each of the code page, "ñ" a
    // character reference, the line ends CR LF.
    EXPECT_TRUE(bytes.contains("sur=\"Dvo\xF8\xE1k\"\r\n"));
    // Each of "ě", "č" and "í" is one byte, and the "n" after \xED ends the escape because it is
    // no hexadecimal digit.
    EXPECT_TRUE(bytes.contains("cit=\"D\xEC\xE8\xEDn\""));
    EXPECT_TRUE(bytes.contains("sur=\"Mu&#xF1;oz\""));
    EXPECT_TRUE(bytes.endsWith("</reldp> </RELDP> "));

    bool ok = false;
    // With --noout xmllint prints nothing for a well-formed file. The text is compared before ok
    // so that an error message is shown in the failure.
    EXPECT_EQ(EldpXmllint({u"--noout"_s, file}, ok).toStdString(), "");
    EXPECT_TRUE(ok);
    // Reading the values back through a parser shows that the declared encoding and the bytes
    // agree, which comparing bytes alone would not.
    EXPECT_EQ(EldpXmllint({u"--xpath"_s, u"string(/RELDP/@cit)"_s, file}, ok), u"Děčín"_s);
    // XPath counts from 1, so this is the second sheet. The parser turns the reference &#xF1; back
    // into "ñ".
    EXPECT_EQ(EldpXmllint({u"--xpath"_s, u"string(/RELDP/reldp[2]/client/name/@sur)"_s, file}, ok), u"Muñoz"_s);
    // The folder is a string literal supplied by the build and joined to the file name by the
    // compiler, so it has to be defined as a quoted text.
    const QString schema = QStringLiteral(PELORN_PAYROLL_SCHEMAS "/reldp.xsd");
    // xmllint reports a successful validation on its error output, so the standard output stays
    // empty here too.
    EXPECT_EQ(EldpXmllint({u"--noout"_s, u"--schema"_s, schema, file}, ok).toStdString(), "");
    EXPECT_TRUE(ok);
}

TEST_P(EldpForms, SheetsOfTwoSubmittersAreRefusedNamingThem)
{
    QString other = kSheetB;
    // Only the ICOrgce differs from the second sheet. Sheets A and B differ in the submitter's
    // name and address, which B lacks, and are still accepted together, so those do not count as
    // another submitter.
    other.replace(u"ICOrgce=12345678"_s, u"ICOrgce=87654321"_s);
    QString document;
    // The third name belongs to the sheet that departs from the first one. The message must name
    // it and leave out the second, which agrees.
    const dataset::TRefusal refusal =
        BuildReldpDocument({kSheetA, kSheetB, other}, {u"Dvořák"_s, u"Novotná"_s, u"Cizí"_s}, document);
    EXPECT_EQ(refusal.Code(), kRefusalEldpSubmitters);
    EXPECT_TRUE(refusal.Message().contains(u"Cizí"_s));
    EXPECT_FALSE(refusal.Message().contains(u"Novotná"_s));
    EXPECT_TRUE(document.isEmpty());
}

TEST_P(EldpForms, NothingIsBuiltOrSavedWithoutTheRightOrIntoAFolderThatCannotBeWritten)
{
    QTemporaryDir dir;
    // The folder "chybi" is not created, so the file cannot be opened for writing. Saving must
    // refuse and not make the folder.
    const QString missing = dir.filePath(u"chybi/RELDP.xml"_s);
    const dataset::TRefusal refusal = SaveReldpFile(u"<RELDP/>"_s, missing);
    EXPECT_EQ(refusal.Code(), kRefusalEldpFile);
    EXPECT_TRUE(refusal.Message().contains(u"Chyba při zápisu do souboru"_s));
    EXPECT_FALSE(QFile::exists(missing));

    // The broader rights are withdrawn along with reading, so that none of the three can let the
    // calls through.
    for (const int right : {data::RightFull, data::RightEditAll, data::RightRead})
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, false, right);
    QString document;
    EXPECT_TRUE(BuildReldpDocument({kSheetA}, {}, document));
    // The folder exists and can be written this time, so only the missing right can cause the
    // refusal, and no file may be left behind.
    EXPECT_TRUE(SaveReldpFile(u"<RELDP/>"_s, dir.filePath(u"a.xml"_s)));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"a.xml"_s)));
}

TEST_P(EldpForms, OnlyRecordSheetsAreListedAndTheirDocumentIsTheFormats)
{
    const int a = Store(kSheetA);
    // A form of another kind stored between the two sheets shows that the list is chosen by DefID,
    // and that the gap does not disturb the order.
    Store(u"[FormHead]\r\nDefID=ni_05IntrastatPrijeti\r\n[Values]\r\nICOrgce=1\r\n"_s);
    const int b = Store(kSheetB);
    std::vector<TEldpForm> forms;
    ASSERT_FALSE(ReadEldpForms(Company(), forms));
    // ASSERT guards the indexing below: with fewer than two forms the test ends here.
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].Klic, a);
    EXPECT_EQ(forms[0].DefID, u"no_07ELDP"_s);
    EXPECT_EQ(forms[1].Klic, b);
    QString document;
    // Uses the bodies as read from the database. They must give the same document as the original
    // texts, so storing may not lose blanks, first values or the order of keys that the result
    // depends on.
    ASSERT_FALSE(BuildReldpDocument({forms[0].Body, forms[1].Body}, {forms[0].Caption, forms[1].Caption}, document));
    EXPECT_EQ(document, ExpectedDocument());
}

}  // namespace
}  // namespace pelorn::payroll::test
