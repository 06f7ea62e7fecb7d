// The official forms XML: the file as its layout gives it, byte for byte,
// read back to the same forms, accepted by xmllint, times with their
// offset, the lock, and a text the code page cannot hold.
#include "forms-official/data/QXmlTskp.h"

#include "foundation/FDateUtils.h"
#include "foundation/FStrUtils.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// Checks the writer and the reader of the forms XML against fixed text and against each other. The
// constructor fills one header and two forms: first has a value in nearly every element, while
// second leaves most at their defaults, so elements are written both filled and empty.
// WriteTskpXml turns them into bytes, which one test compares with a literal and another hands to
// ReadTskpXml. The other two tests use files written by hand and input that must be refused. gtest
// builds a new fixture for each test, so a change made in one does not reach the next.
struct XmlTskp : ::testing::Test {
    TXmlTskpHeader header;
    TTskpBody first, second;
    // Both are local times, one in January and one in July, so in a zone with summer time they
    // carry different offsets in the file, in Prague +01:00 and +02:00.
    const QDateTime created{QDate(2008, 1, 15), QTime(10, 20, 30)};
    const QDateTime changed{QDate(2008, 7, 1), QTime(8, 0, 5)};
    XmlTskp()
    {
        header.MessageId = u"{0A1B}"_s;
        header.Sent = QDateTime(QDate(2008, 7, 2), QTime(9, 30));
        header.Subject = u"Předmět & <x>"_s;
        header.ToEmail = u"a@b.cz"_s;
        header.SoftwareManufacturer = u"Výrobce & syn"_s;
        header.SoftwareProduct = u"Účetnictví"_s;
        header.SoftwareVersion = u"1.0.0.1"_s;
        first.Klic = 5;
        first.Tskp = 3;
        // The ampersand and the angle brackets must come out as entities, while the apostrophe
        // stays as it is. The double quotes in UsrPozn become entities too.
        first.Nazev = u"A & <B> 'c'"_s;
        first.RokZdanovaciObdobi = 2008;
        first.RokPodani = 2009;
        first.AuxOrder = 1;
        first.AuxSubTskp = 2;
        first.SysPozn = u"řádné"_s;
        first.UsrPozn = u"\"x\""_s;
        first.Porizeno = created;
        first.Zmeneno = changed;
        // Type 0 is a check field: it is written with the attribute Bool, and its Value comes from
        // the flag, 1 for true, so its text can stay empty.
        first.SetValue({u"ckRadne"_s, 0, true, {}, u"ano"_s});
        // Type 1 is written without Bool. Its Value is the text 1,5 and its Display the separately
        // kept 1,50 with the unit, so the two may differ.
        first.SetValue({u"R1"_s, 1, false, u"1,5"_s, u"1,50 <Kč>"_s});
        second.Klic = 6;
        second.Nazev = u"Prázdný"_s;
        second.UsrLock = true;
        // Each line of the attachment gets its own P element, without the CR LF. Reading must join
        // them with CR LF again, or the comparison of Priloha in the next test fails.
        second.Priloha = u"řádek 1\r\nřádek & 2"_s;
    }
    // The expected text uses the same conversion as the rest of the program, so the comparison
    // holds in whatever time zone the test runs.
    QString Time(const QDateTime& t) const { return DateTimeToXmlText(t); }
};

TEST_F(XmlTskp, WritesTheLayoutByteForByte)
{
    // The order of the elements, the one-space indent per level and the CR LF line ends all count
    // here, as does the lack of a line end after the last tag. Unset numbers are written as 0,
    // unset times and texts as empty elements, and an empty Priloha keeps its two tags on separate
    // lines.
    const QString expected =
        u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
        u"<TskpPack>\r\n"
        u" <Header>\r\n"
        u"  <Message>\r\n"
        u"   <MessageID>{0A1B}</MessageID>\r\n"
        u"   <Sent>"_s +
        Time(header.Sent) +
        u"</Sent>\r\n"
        u"   <Subject>Předmět &amp; &lt;x&gt;</Subject>\r\n"
        u"   <To>\r\n"
        u"    <Email>a@b.cz</Email>\r\n"
        u"   </To>\r\n"
        u"   <From>\r\n"
        u"    <Email></Email>\r\n"
        u"   </From>\r\n"
        u"  </Message>\r\n"
        u"  <Parameters>\r\n"
        u"   <DecimalSeparator>,</DecimalSeparator>\r\n"
        u"   <DateSeparator>.</DateSeparator>\r\n"
        u"   <TimeSeparator>:</TimeSeparator>\r\n"
        u"  </Parameters>\r\n"
        u"  <OriginatingSoftware>\r\n"
        u"   <SoftwareManufacturer>Výrobce &amp; syn</SoftwareManufacturer>\r\n"
        u"   <SoftwareProduct>Účetnictví</SoftwareProduct>\r\n"
        u"   <SoftwareVersion>1.0.0.1</SoftwareVersion>\r\n"
        u"  </OriginatingSoftware>\r\n"
        u" </Header>\r\n"
        u" <Tskp Id=\"5\">\r\n"
        u"  <Typ>3</Typ>\r\n"
        u"  <Nazev>A &amp; &lt;B&gt; 'c'</Nazev>\r\n"
        u"  <RokZdanovaciObdobi>2008</RokZdanovaciObdobi>\r\n"
        u"  <RokPodani>2009</RokPodani>\r\n"
        u"  <AuxOrder>1</AuxOrder>\r\n"
        u"  <AuxSubTskp>2</AuxSubTskp>\r\n"
        u"  <UsrLock>0</UsrLock>\r\n"
        u"  <SysPozn>řádné</SysPozn>\r\n"
        u"  <UsrPozn>&quot;x&quot;</UsrPozn>\r\n"
        u"  <Porizeno>"_s +
        Time(created) + u"</Porizeno>\r\n  <Zmeneno>"_s + Time(changed) +
        u"</Zmeneno>\r\n"
        u"  <Priloha>\r\n"
        u"  </Priloha>\r\n"
        u"  <Field Bool=\"1\">\r\n"
        u"   <Id>ckRadne</Id>\r\n"
        u"   <Value>1</Value>\r\n"
        u"   <Display>ano</Display>\r\n"
        u"  </Field>\r\n"
        u"  <Field>\r\n"
        u"   <Id>R1</Id>\r\n"
        u"   <Value>1,5</Value>\r\n"
        u"   <Display>1,50 &lt;Kč&gt;</Display>\r\n"
        u"  </Field>\r\n"
        u" </Tskp>\r\n"
        u" <Tskp Id=\"6\">\r\n"
        u"  <Typ>0</Typ>\r\n"
        u"  <Nazev>Prázdný</Nazev>\r\n"
        u"  <RokZdanovaciObdobi>0</RokZdanovaciObdobi>\r\n"
        u"  <RokPodani>0</RokPodani>\r\n"
        u"  <AuxOrder>0</AuxOrder>\r\n"
        u"  <AuxSubTskp>0</AuxSubTskp>\r\n"
        u"  <UsrLock>1</UsrLock>\r\n"
        u"  <SysPozn></SysPozn>\r\n"
        u"  <UsrPozn></UsrPozn>\r\n"
        u"  <Porizeno></Porizeno>\r\n"
        u"  <Zmeneno></Zmeneno>\r\n"
        u"  <Priloha>\r\n"
        u"   <P>řádek 1</P>\r\n"
        u"   <P>řádek &amp; 2</P>\r\n"
        u"  </Priloha>\r\n"
        u" </Tskp>\r\n"
        u"</TskpPack>"_s;
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteTskpXml(header, {&first, &second}, bytes, error)) << error.toStdString();
    EXPECT_EQ(bytes, EncodeWindows1250(expected));
    // Decoding back guards the comparison above: a character lost in encoding the expected text
    // could be lost the same way in the written bytes and go unnoticed there.
    EXPECT_EQ(DecodeWindows1250(bytes), expected);  // every character in the code page

    // xmllint accepts the file.
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    // By now the byte comparisons have run, so a machine without xmllint misses only the check by
    // an outside parser.
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"tiskopisy.xml"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // QFile buffers its writes. Closing puts the bytes on disk before the other process opens the
    // file.
    out.close();
    QProcess lint;
    lint.start(xmllint, {u"--noout"_s, file});
    // This is false when xmllint does not start or does not end within 30 seconds; the exit code
    // means something only after it has ended.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(XmlTskp, ReadsBackTheSameForms)
{
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteTskpXml(header, {&first, &second}, bytes, error)) << error.toStdString();
    TXmlTskpHeader read;
    // A separator the file does not contain is set first, so the comma expected below can only
    // come from the reader.
    read.DecimalSeparator = u'?';
    std::vector<TTskpBody> bodies;
    ASSERT_TRUE(ReadTskpXml(bytes, read, bodies, error)) << error.toStdString();
    EXPECT_EQ(read.MessageId, header.MessageId);
    EXPECT_EQ(read.Sent, header.Sent);
    EXPECT_EQ(read.Subject, header.Subject);
    EXPECT_EQ(read.ToEmail, header.ToEmail);
    EXPECT_EQ(read.DecimalSeparator, u',');
    EXPECT_EQ(read.SoftwareManufacturer, header.SoftwareManufacturer);
    // The loop below indexes bodies, so a wrong count has to end the test here.
    ASSERT_EQ(bodies.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The reader keeps the order of the file: index 0 is Klic 5 and index 1 is Klic 6.
        const TTskpBody& a = i == 0 ? first : second;
        const TTskpBody& b = bodies[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b.Klic, a.Klic);
        EXPECT_EQ(b.Tskp, a.Tskp);
        EXPECT_EQ(b.Nazev, a.Nazev);
        EXPECT_EQ(b.UsrLock, a.UsrLock);
        EXPECT_EQ(b.RokZdanovaciObdobi, a.RokZdanovaciObdobi);
        EXPECT_EQ(b.RokPodani, a.RokPodani);
        EXPECT_EQ(b.AuxOrder, a.AuxOrder);
        EXPECT_EQ(b.AuxSubTskp, a.AuxSubTskp);
        EXPECT_EQ(b.SysPozn, a.SysPozn);
        EXPECT_EQ(b.UsrPozn, a.UsrPozn);
        // The second form has no times. Their empty elements must read as unset, not as the error
        // that a malformed time gives.
        EXPECT_EQ(b.Porizeno, a.Porizeno);
        EXPECT_EQ(b.Zmeneno, a.Zmeneno);
        EXPECT_EQ(b.Priloha, a.Priloha);
        EXPECT_EQ(b.Text(), a.Text());
    }
}

// A time written elsewhere with another offset reads as the same instant
// in local time; a missing lock reads as not locked, and a form without Id
// gets Klic -1. A file in UTF-8 reads as well.
TEST_F(XmlTskp, ReadsFilesWrittenElsewhere)
{
    // The file below says 10:00:05 at +02:00, which is 08:00:05 UTC.
    const QDateTime instant(QDate(2008, 7, 1), QTime(8, 0, 5), QTimeZone::utc());
    // The root is Pack instead of TskpPack, the Header is empty and Nazev stands after the
    // numbers, so the reader may depend neither on the root's name nor on the writer's order. Typ
    // shows that a negative number is accepted.
    const QByteArray file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pack><Header/>\n<Tskp><Typ>-1</Typ>"
        "<RokZdanovaciObdobi>2008</RokZdanovaciObdobi><RokPodani>2009</RokPodani><AuxOrder>0</AuxOrder>"
        "<AuxSubTskp>0</AuxSubTskp><Nazev>P\xc5\x99iznání</Nazev><Zmeneno>2008-07-01T10:00:05+02:00</Zmeneno>"
        "<Field Bool=\"1\"><Id>ck</Id><Value>0</Value><Display>ne</Display></Field>"
        "<Field Bool=\"1\"><Id>ck2</Id><Value>x</Value><Display>ano</Display></Field></Tskp></Pack>";
    TXmlTskpHeader header;
    std::vector<TTskpBody> bodies;
    QString error;
    ASSERT_TRUE(ReadTskpXml(file, header, bodies, error)) << error.toStdString();
    ASSERT_EQ(bodies.size(), 1u);
    const TTskpBody& b = bodies[0];
    EXPECT_EQ(b.Klic, -1);
    EXPECT_FALSE(b.UsrLock);
    EXPECT_EQ(b.Nazev, u"Přiznání"_s);
    EXPECT_EQ(b.Zmeneno, instant.toLocalTime());
    // QDateTime compares instants, so the equality above would also hold for a value left in UTC
    // or at +02:00. Only this line proves the conversion to local time.
    EXPECT_EQ(b.Zmeneno.timeSpec(), Qt::LocalTime);
    ASSERT_EQ(b.Count(), 2);
    // For a check field the Value decides: 0 is off, and the x of the second field counts as on,
    // so 1 is not the only text that sets the flag.
    EXPECT_FALSE(b.Line(0).Flag);
    EXPECT_EQ(b.Line(0).Type, 0);
    EXPECT_TRUE(b.Line(1).Flag);
}

TEST_F(XmlTskp, RefusesWhatItCannotWriteOrRead)
{
    // A copy of first, so the message must name that form, with its name as typed and not escaped.
    TTskpBody foreign = first;
    foreign.SetValue({u"Jmeno"_s, 1, false, u"Ωmega"_s, u"Ωmega"_s});
    QByteArray bytes;
    QString error;
    // The writable form comes first, yet bytes must stay empty: a failure in a later form leaves
    // no partial file behind.
    EXPECT_FALSE(WriteTskpXml(header, {&second, &foreign}, bytes, error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(error, u"Text „Ωmega“ údaje Jmeno tiskopisu A & <B> 'c' nelze zapsat v kódové stránce windows-1250."_s);
    // Now both the name and the field Jmeno hold the foreign letter. The message names Nazev,
    // which comes before the fields in the layout.
    foreign.Nazev = u"Ωmega"_s;
    EXPECT_FALSE(WriteTskpXml(header, {&foreign}, bytes, error));
    EXPECT_TRUE(error.contains(u"údaje Nazev"_s)) << error.toStdString();
    TXmlTskpHeader bad = header;
    bad.Subject = u"Ω"_s;
    // The list of forms is empty, so the refusal can only come from the header.
    EXPECT_FALSE(WriteTskpXml(bad, {}, bytes, error));
    EXPECT_TRUE(error.contains(u"údaje Subject"_s)) << error.toStdString();

    struct Case {
        const char* name;
        QByteArray file;
        QString message;
    };
    const Case cases[] = {
        {"entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE p [<!ENTITY e \"x\">]><p>&e;</p>", u"řádek 2"_s},
        {"no Typ", "<p><Tskp><RokZdanovaciObdobi>1</RokZdanovaciObdobi></Tskp></p>", u"chybí údaj Typ"_s},
        {"not a number", "<p>\n<Tskp><Typ>x</Typ></Tskp></p>", u"„x“ není celé číslo"_s},
        {"bad time", "<p><Tskp><Porizeno>včera</Porizeno></Tskp></p>", u"není platné datum a čas"_s},
        {"malformed", "<p><Tskp></p>", u"Chyba v souboru tiskopisů, řádek 1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty header and list, so nothing read from an earlier file
        // carries over.
        TXmlTskpHeader h;
        std::vector<TTskpBody> bodies;
        EXPECT_FALSE(ReadTskpXml(c.file, h, bodies, error));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
    }
}

}  // namespace
}  // namespace pelorn::forms_official
