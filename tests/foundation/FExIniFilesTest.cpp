/*
 * Exercises TExIniFile on real files in a temporary folder: bytes are written, the object reads or
 * edits them, and the bytes on disk are compared afterwards. Objects that name one file share one
 * image in memory, and edits stay there until UpdateFile, a WriteString with three empty strings,
 * or the end of the last object writes them out. The braces around objects therefore decide when a
 * file is written and are part of what is tested. Refused input and failed writes are expected as
 * EIniFileError, and the image must survive them.
 */
#include "foundation/FExIniFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace pelorn;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own and file names may repeat between tests.
class ExIniFile : public ::testing::Test {
protected:
    // Only joins the strings. Odd case, "." and ".." stay in the result, so the spelling chosen by
    // a test reaches TExIniFile unchanged.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Opened without the Text flag, so "\r\n" and "\n" land on disk exactly as given. ASSERT_TRUE
    // needs a void function and leaves only this helper, not the calling test.
    void writeBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A file that cannot be opened gives the same empty array as an empty file, so a test that
    // cares about absence has to ask QFile::exists.
    QByteArray readBytes(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Removes the folder when the fixture goes. Objects local to a test body are destroyed before
    // that, so their last write still finds the folder.
    QTemporaryDir m_dir;
};

TEST_F(ExIniFile, ObjectsOnOneFileShareOneImageHoweverItIsSpelled)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Data")));
    writeBytes(QStringLiteral("Data/Nastaveni.ini"), "[Okno]\nSirka=100\n");
    TExIniFile a(path(QStringLiteral("Data/Nastaveni.ini")));
    // On a file system that tells case apart no such path exists; the object has to find the real
    // "Data/Nastaveni.ini" by comparing names without case.
    TExIniFile b(path(QStringLiteral("DATA/NASTAVENI.INI")));
    // There is no folder "x", so this path can match only after "x/.." has been dropped from the
    // text.
    TExIniFile c(path(QStringLiteral("data/./x/../nastaveni.ini")));
    EXPECT_EQ(b.GetFileName(), QFileInfo(path(QStringLiteral("Data/Nastaveni.ini"))).absoluteFilePath());
    EXPECT_EQ(c.GetFileName(), a.GetFileName());

    // Written through one object and read through the two others. The differing case of "Okno" and
    // "Sirka" shows that section and key names are matched without case as well.
    a.WriteString(QStringLiteral("Okno"), QStringLiteral("Sirka"), QStringLiteral("200"));
    EXPECT_EQ(b.ReadString(QStringLiteral("OKNO"), QStringLiteral("sirka"), QString()), QStringLiteral("200"));
    EXPECT_EQ(c.ReadInteger(QStringLiteral("okno"), QStringLiteral("SIRKA"), 0), 200);
    // Nothing is on disk before a flush.
    EXPECT_EQ(readBytes(QStringLiteral("Data/Nastaveni.ini")), QByteArray("[Okno]\nSirka=100\n"));

    // A file that does not exist yet is found under its folder's real name.
    TExIniFile d(path(QStringLiteral("DATA/nove.ini")));
    // Only the folder's case differs between d and e. The file name has no spelling on disk to
    // follow yet, so it keeps the one that was given.
    TExIniFile e(path(QStringLiteral("data/nove.ini")));
    d.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 7);
    EXPECT_EQ(e.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 7);
    EXPECT_EQ(d.GetFileName(), path(QStringLiteral("Data/nove.ini")));
}

TEST_F(ExIniFile, LastObjectWritesAChangedImage)
{
    const QString file = path(QStringLiteral("a.ini"));
    {
        TExIniFile a(file);
        {
            // The end of this inner scope destroys b while a is still attached. That must neither
            // write the file nor drop the value b has put into the image.
            TExIniFile b(file);
            b.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        }
        EXPECT_FALSE(QFile::exists(file)) << "the image lives while an object is attached";
        EXPECT_EQ(a.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("v"));
    }
    // Here a, the last object, is gone, and the end of its scope alone has created the file;
    // nobody called UpdateFile.
    EXPECT_EQ(readBytes(QStringLiteral("a.ini")), QByteArray("[S]\nk=v\n"));
    // A new image reads the file again.
    TExIniFile c(file);
    EXPECT_EQ(c.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("v"));
}

TEST_F(ExIniFile, RewriteMergesRepeatedSectionsAndKeepsHeaderLines)
{
    // The sample mixes what a rewrite has to normalise: CRLF line ends, lines before the first
    // section, blank lines inside and after sections, and a second "[a]" that differs from "[A]"
    // only in case.
    writeBytes(QStringLiteral("m.ini"),
               "; nastaveni programu\r\n\r\n# druhy komentar\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n; poznamka\r\n"
               "[a]\r\nz=3\r\n\r\n\r\n");
    TExIniFile ini(path(QStringLiteral("m.ini")));
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"A", "B"}));
    QStringList lines;
    // The values of both parts come back in file order: x=1 from "[A]", then z=3 from "[a]". The
    // list is replaced and not extended, as the next call with the same list shows.
    ini.ReadSectionValues(QStringLiteral("a"), lines);
    EXPECT_EQ(lines, (QStringList{"x=1", "z=3"}));
    ini.ReadSectionValues(QStringLiteral("B"), lines);
    EXPECT_EQ(lines, (QStringList{"y=2", "; poznamka"}));
    // Returns key names only. The comment line in B has no "=", so it yields an empty name instead
    // of being skipped, and the names still match the lines of ReadSectionValues one to one.
    ini.ReadSection(QStringLiteral("B"), lines);
    EXPECT_EQ(lines, (QStringList{"y", ""}));
    // An explicit UpdateFile rewrites the file although nothing was changed through the object.
    // The result keeps the first spelling "[A]" and its place, moves z=3 up to it, ends lines with
    // LF and puts one blank line between sections, while the blank line within the header stays.
    ini.UpdateFile();
    EXPECT_EQ(readBytes(QStringLiteral("m.ini")),
              QByteArray("; nastaveni programu\n\n# druhy komentar\n[A]\nx=1\nz=3\n\n[B]\ny=2\n; poznamka\n"));
}

TEST_F(ExIniFile, WriteStringFollowsTheProfileConventions)
{
    // "Key = 5" splits into the name "Key " and the value " 5", both with their blank. "d" and "D"
    // are one name given twice.
    writeBytes(QStringLiteral("w.ini"), "[S]\nKey = 5\nk=\nq=\"v\"\nd=1\nD=2\n[T]\nt=1\n");
    TExIniFile ini(path(QStringLiteral("w.ini")));
    // Names and values are not trimmed; quotes mean nothing; the first of
    // two keys of one name counts.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Key "), QString()), QStringLiteral(" 5"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("def")), QStringLiteral("def"));
    // A key with nothing after "=" reads as the default, yet ValueExists below still reports it as
    // present. Only ValueExists can tell an empty value from a missing key.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("q"), QString()), QStringLiteral("\"v\""));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("d"), QString()), QStringLiteral("1"));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("s"), QStringLiteral("K")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("missing")));

    // The line takes over the new spelling too: "d=1" becomes "D=3", and the second line "D=2"
    // stays untouched behind it.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("3"));    // replaces the first "d"
    ini.WriteString(QStringLiteral("S"), QStringLiteral("q"), QString());              // deletes
    ini.WriteString(QStringLiteral("N"), QStringLiteral("n"), QStringLiteral("a=b"));  // new section at the end
    ini.WriteString(QStringLiteral("T"), QString(), QString());                        // removes the section
    ini.DeleteKey(QStringLiteral("E"), QStringLiteral("x"));                           // leaves a bare header
    ini.EraseSection(QStringLiteral("missing"));
    ini.WriteString(QString(), QString(), QString());  // flush
    // T is gone, and N and E follow in the order they were first named. "n=a=b" reads back as a=b
    // because a line is split at its first "=".
    EXPECT_EQ(readBytes(QStringLiteral("w.ini")), QByteArray("[S]\nKey = 5\nk=\nD=3\nD=2\n\n[N]\nn=a=b\n\n[E]\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("N"), QStringLiteral("n"), QString()), QStringLiteral("a=b"));
}

TEST_F(ExIniFile, TypedReadersUseTheirFixedFormats)
{
    writeBytes(QStringLiteral("t.ini"),
               "[I]\nhex=0x1F\ndollar=$1F\nx=x1F\nneg=-0x10\nall=0xFFFFFFFF\nbare=0x\nmixed=12abc\n"
               "blank=12 \nbig=2147483648\nlead=  42\n"
               "[B]\none=1\nzero=0\nseven=7\nword=true\n"
               "[F]\ncomma=0,5\npoint=0.5\nexp=1,5E3\nneg=-12,25\n"
               "[D]\nshort=5.3.2008\nlong=05.03.2008\nbad=31.2.2008\nusa=2008-03-05\n"
               "time=07:08:09\ntshort=7:08\nstamp=05.03.2008 13:14:15\n");
    TExIniFile ini(path(QStringLiteral("t.ini")));
    // The default of -99 is no expected reading, so it marks refused text. Hex may start with 0x,
    // $ or x and wraps to 32 bits: 0xFFFFFFFF gives -1. Decimal 2147483648 is one above the
    // largest int and is refused, as are "0x" without digits and anything after the number, even a
    // blank. Leading blanks are accepted.
    const struct {
        const char* key;
        int value;
    } ints[] = {{"hex", 31},    {"dollar", 31}, {"x", 31},    {"neg", -16}, {"all", -1},     {"bare", -99},
                {"mixed", -99}, {"blank", -99}, {"big", -99}, {"lead", 42}, {"missing", -99}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("I"), QString::fromUtf8(c.key), -99), c.value) << c.key;

    // The defaults for one, zero and seven are the opposite of the expected result, so falling
    // back cannot pass for reading. Any of these numbers but 0 is true. The text "true" is no
    // number and follows the default, hence the two calls for it.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("B"), QStringLiteral("one"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("B"), QStringLiteral("zero"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("B"), QStringLiteral("seven"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("B"), QStringLiteral("word"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("B"), QStringLiteral("word"), true));

    // The decimal sign is a comma whatever the locale of the machine, and "0.5" is refused. The
    // expected values are exact in binary, so comparing doubles for equality works.
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("F"), QStringLiteral("comma"), -1), 0.5);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("F"), QStringLiteral("point"), -1), -1);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("F"), QStringLiteral("exp"), -1), 1500.0);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("F"), QStringLiteral("neg"), -1), -12.25);

    // A date that differs from the ones in the file, so a refused text can be told from a parsed
    // one.
    const QDate fallback(1999, 1, 1);
    // Order is day, month, year, with or without leading zeros. 31.2.2008 does not exist and gives
    // the default rather than rolling over into March, and year-first text is refused too.
    EXPECT_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("short"), fallback), QDate(2008, 3, 5));
    EXPECT_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("long"), fallback), QDate(2008, 3, 5));
    EXPECT_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("bad"), fallback), fallback);
    EXPECT_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("usa"), fallback), fallback);
    EXPECT_EQ(ini.ReadTime(QStringLiteral("D"), QStringLiteral("time"), QTime()), QTime(7, 8, 9));
    EXPECT_EQ(ini.ReadTime(QStringLiteral("D"), QStringLiteral("tshort"), QTime()), QTime(7, 8));
    // "long" holds a date; read as a time it must give the default and not a time made from its
    // digits.
    EXPECT_EQ(ini.ReadTime(QStringLiteral("D"), QStringLiteral("long"), QTime(1, 1)), QTime(1, 1));
    EXPECT_EQ(ini.ReadDateTime(QStringLiteral("D"), QStringLiteral("stamp"), QDateTime()),
              QDateTime(QDate(2008, 3, 5), QTime(13, 14, 15)));
}

TEST_F(ExIniFile, TypedWritersUseTheirFixedFormats)
{
    {
        TExIniFile ini(path(QStringLiteral("o.ini")));
        // 0.5 is written with a comma, 1e20 as 1E20 without a plus sign, and a third with fifteen
        // digits, 0,333333333333333, so it does not read back as exactly the same double.
        ini.WriteFloat(QStringLiteral("S"), QStringLiteral("half"), 0.5);
        ini.WriteFloat(QStringLiteral("S"), QStringLiteral("big"), 1e20);
        ini.WriteFloat(QStringLiteral("S"), QStringLiteral("third"), 1.0 / 3.0);
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("int"), -42);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("yes"), true);
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("no"), false);
        ini.WriteDate(QStringLiteral("S"), QStringLiteral("date"), QDate(2008, 3, 5));
        ini.WriteTime(QStringLiteral("S"), QStringLiteral("time"), QTime(7, 8, 9));
        ini.WriteDateTime(QStringLiteral("S"), QStringLiteral("stamp"), QDateTime(QDate(2008, 3, 5), QTime(13, 4, 5)));
        // Stored first so that the null date on the next line has a key to delete. The key then
        // reads as the default and is absent from the file.
        ini.WriteDate(QStringLiteral("S"), QStringLiteral("gone"), QDate(2001, 1, 1));
        ini.WriteDate(QStringLiteral("S"), QStringLiteral("gone"), QDate());
        EXPECT_EQ(ini.ReadDate(QStringLiteral("S"), QStringLiteral("gone"), QDate(1999, 9, 9)), QDate(1999, 9, 9));
    }
    EXPECT_EQ(readBytes(QStringLiteral("o.ini")),
              QByteArray("[S]\nhalf=0,5\nbig=1E20\nthird=0,333333333333333\nint=-42\nyes=1\nno=0\n"
                         "date=05.03.2008\ntime=07:08:09\nstamp=05.03.2008 13:04:05\n"));
}

TEST_F(ExIniFile, RefusesNamesAndValuesThatWouldBreakTheLineStructure)
{
    writeBytes(QStringLiteral("i.ini"), "[Hledani]\nposledni=abc\n");
    TExIniFile ini(path(QStringLiteral("i.ini")));
    // Each row would change the structure if written as it stands. The first value would add a
    // section "[Slozky]" with its own key, and key "[x" with value "y]" would form the line
    // "[x=y]", which looks like a header. A lone "\r" counts as a line end. The last row has an
    // empty value, so the section name is checked there too.
    const struct {
        // In the expected messages a line break inside a name appears as one blank, also for the
        // pair "\r\n", so the text stays on one line.
        QString section, ident, value, message;
    } cases[] = {
        {"Hledani", "posledni", "x\n[Slozky]\nData=/tmp",
         "Hodnotu klíče „posledni“ v sekci „Hledani“ nelze uložit do souboru nastavení: obsahuje konec řádku."},
        {"Hledani", "posledni", "x\ry",
         "Hodnotu klíče „posledni“ v sekci „Hledani“ nelze uložit do souboru nastavení: obsahuje konec řádku."},
        {"Hledani", "a=b", "1",
         "Název klíče „a=b“ v souboru nastavení nesmí obsahovat = ani konec řádku a nesmí začínat [."},
        {"Hledani", "[x", "y]",
         "Název klíče „[x“ v souboru nastavení nesmí obsahovat = ani konec řádku a nesmí začínat [."},
        {"Hledani", "a\nb", "1",
         "Název klíče „a b“ v souboru nastavení nesmí obsahovat = ani konec řádku a nesmí začínat [."},
        {"x]\n[y", "k", "1", "Název sekce „x] [y“ v souboru nastavení nesmí obsahovat konec řádku."},
        {"x\r\n[y]", "k", "", "Název sekce „x [y]“ v souboru nastavení nesmí obsahovat konec řádku."},
    };
    for (const auto& c : cases) {
        try {
            // The refusal has to come from WriteString itself and not from a later flush, when the
            // bad text would already be in the image.
            ini.WriteString(c.section, c.ident, c.value);
            ADD_FAILURE() << qPrintable(c.ident);
        } catch (const EIniFileError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // A refused call must leave nothing behind: no new section, no changed value. The forced
    // rewrite below proves the same for the bytes on disk.
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList{"Hledani"});
    EXPECT_EQ(ini.ReadString(QStringLiteral("Hledani"), QStringLiteral("posledni"), QString()), QStringLiteral("abc"));
    ini.UpdateFile();
    EXPECT_EQ(readBytes(QStringLiteral("i.ini")), QByteArray("[Hledani]\nposledni=abc\n"));
}

TEST_F(ExIniFile, BracketsAndEqualSignsThatCannotBreakALineAreKept)
{
    {
        TExIniFile ini(path(QStringLiteral("b.ini")));
        // These are harmless because the line does not begin with "[": the key "a[b]" starts with
        // a letter, and brackets or "=" in the value come after the first "=".
        ini.WriteString(QStringLiteral("Tiskarna HP [LPT1]"), QStringLiteral("a[b]"), QStringLiteral("[x]=y"));
        ini.WriteString(QStringLiteral("a]b"), QStringLiteral(";k"), QStringLiteral("v"));
        // An empty section name together with a key is an ordinary section, written as "[]".
        // WriteString takes the call as a flush only when all three strings are empty.
        ini.WriteString(QString(), QStringLiteral("bez sekce"), QStringLiteral("1"));
    }
    EXPECT_EQ(readBytes(QStringLiteral("b.ini")),
              QByteArray("[Tiskarna HP [LPT1]]\na[b]=[x]=y\n\n[a]b]\n;k=v\n\n[]\nbez sekce=1\n"));
    // The first object is gone, so this one parses the file anew. Names ending in "]" survive
    // because the header's last bracket closes it: "[a]b]" gives "a]b". The line ";k=v" is read as
    // a key despite its semicolon.
    TExIniFile again(path(QStringLiteral("b.ini")));
    QStringList sections;
    again.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"Tiskarna HP [LPT1]", "a]b", ""}));
    EXPECT_EQ(again.ReadString(QStringLiteral("tiskarna hp [lpt1]"), QStringLiteral("A[B]"), QString()),
              QStringLiteral("[x]=y"));
    EXPECT_EQ(again.ReadString(QStringLiteral("a]b"), QStringLiteral(";k"), QString()), QStringLiteral("v"));
    EXPECT_EQ(again.ReadInteger(QString(), QStringLiteral("bez sekce"), 0), 1);
}

TEST_F(ExIniFile, ReadsOlderWindows1250FilesAndWritesUtf8)
{
    // "[Firma]\nNázev=Žluťoučký kůň\n" in windows-1250, with bytes the code
    // page leaves undefined kept as characters of their own.
    writeBytes(QStringLiteral("cp.ini"),
               QByteArray("[Firma]\r\nN\xE1zev=\x8Elu\x9Do\xE8k\xFD k\xF9\xF2 \x80 \x81\r\n"));
    // Starts with the UTF-8 byte order mark. If it stayed in the text, the first line would no
    // longer begin with "[" and the section would be lost.
    writeBytes(QStringLiteral("utf.ini"),
               QByteArray("\xEF\xBB\xBF[Firma]\nN\xC3\xA1zev=\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD\n"));
    {
        TExIniFile cp(path(QStringLiteral("cp.ini")));
        EXPECT_EQ(cp.ReadString(QStringLiteral("Firma"), QStringLiteral("Název"), QString()),
                  QStringLiteral("Žluťočký kůň € \u0081"));
        TExIniFile utf(path(QStringLiteral("utf.ini")));
        EXPECT_EQ(utf.ReadString(QStringLiteral("Firma"), QStringLiteral("Název"), QString()),
                  QStringLiteral("Žluťoučký"));
        // Needed because cp was only read; without it the file would stay in its old encoding.
        cp.UpdateFile();
    }
    EXPECT_EQ(readBytes(QStringLiteral("cp.ini")), QStringLiteral("[Firma]\nNázev=Žluťočký kůň € \u0081\n").toUtf8());
}

TEST_F(ExIniFile, FileThatWasOnlyReadIsNeverTouched)
{
    // A rewrite would change these bytes in several ways: CRLF, the blank line, the repeated
    // section and the missing final line end. Any write therefore shows up in the comparison.
    const QByteArray bytes("[S]\r\n\r\nk=v\r\n[S]\r\nm=n");
    writeBytes(QStringLiteral("r.ini"), bytes);
    // A time far in the past, in whole seconds, exposes even a rewrite that happens to produce
    // equal bytes.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile f(path(QStringLiteral("r.ini")));
        // ReadWrite keeps the contents, whereas WriteOnly would truncate the file that has just
        // been prepared.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    {
        TExIniFile ini(path(QStringLiteral("r.ini")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("m"), QString()), QStringLiteral("n"));
        // Erasing a section that is not there must not mark the image as changed, or the end of
        // this scope would rewrite the file.
        ini.EraseSection(QStringLiteral("missing"));
    }
    EXPECT_EQ(readBytes(QStringLiteral("r.ini")), bytes);
    EXPECT_EQ(QFileInfo(path(QStringLiteral("r.ini"))).lastModified().toUTC(), old);
}

TEST_F(ExIniFile, FailedWriteRaisesAndKeepsTheOldFile)
{
    // A missing folder is no error when the object is made or a value is set; it matters only once
    // the image has to be written.
    TExIniFile lost(path(QStringLiteral("missing-folder/x.ini")));
    lost.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    try {
        lost.UpdateFile();
        FAIL();
    } catch (const EIniFileError& e) {
        // Only the start is compared; the text after the colon gives the reason for the failure
        // and is left open.
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Soubor nastavení %1 nelze zapsat: ").arg(path(QStringLiteral("missing-folder/x.ini")))))
            << qPrintable(e.message());
    }
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("missing-folder")));
    lost.UpdateFile();  // the image kept its change
    EXPECT_EQ(readBytes(QStringLiteral("missing-folder/x.ini")), QByteArray("[S]\nk=v\n"));
}

TEST_F(ExIniFile, FailedWriteKeepsTheOldFileWhole)
{
    // A name so long that the temporary file beside it cannot be created: the
    // write fails before anything touches the file (also for the superuser).
    const QString name = QString(250, u'n') + QStringLiteral(".ini");
    writeBytes(name, "[S]\nk=old\n");
    TExIniFile ini(path(name));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
    EXPECT_THROW(ini.UpdateFile(), EIniFileError);
    EXPECT_EQ(readBytes(name), QByteArray("[S]\nk=old\n"));
    // The failed write must not undo the edit: the file still says old while the image says new.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("new"));
    // The image stays changed; the last object tries again and can only warn.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("old"));
}

TEST_F(ExIniFile, ALinkInPlaceOfTheFileIsNeitherWrittenThroughNorRead)
{
    const QString refused = QStringLiteral("Soubor nastavení %1 je symbolický odkaz; program jej nepoužije.");
    writeBytes(QStringLiteral("target.txt"), "secret\n");
    // A link planted where a user's settings file will be written.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target.txt")), path(QStringLiteral("user.ini"))));
    try {
        // The constructor itself has to refuse the link, before the target's contents can get into
        // an image.
        TExIniFile ini(path(QStringLiteral("user.ini")));
        FAIL() << "read through the link";
    } catch (const EIniFileError& e) {
        EXPECT_EQ(e.message(), refused.arg(path(QStringLiteral("user.ini"))));
    }
    // A link planted after the file was read: the write refuses it.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("user.ini"))));
    // The link is gone, so this object starts from a file that does not exist, and the edit lives
    // only in its image.
    TExIniFile ini(path(QStringLiteral("user.ini")));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target.txt")), path(QStringLiteral("user.ini"))));
    try {
        ini.UpdateFile();
        FAIL() << "written through the link";
    } catch (const EIniFileError& e) {
        EXPECT_EQ(e.message(), refused.arg(path(QStringLiteral("user.ini"))));
    }
    // Both ends are checked: the target keeps its bytes, and the link is still a link and was not
    // replaced by a regular file.
    EXPECT_EQ(readBytes(QStringLiteral("target.txt")), QByteArray("secret\n"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("user.ini"))).isSymLink());
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    // Once the link is gone the image is written as a file of its own.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("user.ini"))));
    // The same object writes now, because the refused attempt left its change in the image.
    ini.UpdateFile();
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("user.ini"))).isSymLink());
    EXPECT_EQ(readBytes(QStringLiteral("user.ini")), QByteArray("[S]\nk=v\n"));
}

TEST_F(ExIniFile, RewriteKeepsThePermissionsOfTheFile)
{
    writeBytes(QStringLiteral("p.ini"), "[S]\nk=old\n");
    // Owner read and write plus group read, chosen to differ from common defaults so that a
    // replacement file with fresh permissions would be noticed.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("p.ini")), permissions));
    {
        TExIniFile ini(path(QStringLiteral("p.ini")));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
        ini.UpdateFile();
    }
    EXPECT_EQ(readBytes(QStringLiteral("p.ini")), QByteArray("[S]\nk=new\n"));
    // Qt also reports what the current user may do in the ReadUser and WriteUser bits. They were
    // never set by the test and are masked out before comparing.
    EXPECT_EQ(QFile::permissions(path(QStringLiteral("p.ini"))) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              permissions);
}

TEST_F(ExIniFile, AFileBeyondSixteenMegabytesIsNoSettingsFile)
{
    QFile f(path(QStringLiteral("big.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte above 16 MiB: 16 * 1024 * 1024 + 1 = 16777217, the number the message has to show.
    // resize sets the length without the test having to write any data.
    ASSERT_TRUE(f.resize(16 * 1024 * 1024 + 1));
    f.close();
    try {
        TExIniFile ini(path(QStringLiteral("big.ini")));
        FAIL() << "read whole";
    } catch (const EIniFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Soubor nastavení %1 je příliš velký (16777217 bajtů).")
                                   .arg(path(QStringLiteral("big.ini"))));
    }
}

// Uses no temporary folder, since bare names resolve to the real settings folder. Only names are
// checked; writing a key here would leave files in that folder.
TEST(ExIniFileNames, BareNamesLiveInTheSettingsFolder)
{
    TExIniFile named(QStringLiteral("Pelorn-test.ini"));
    EXPECT_EQ(named.GetFileName(), QDir::cleanPath(IniDefaultFolder() + QStringLiteral("/Pelorn-test.ini")));
    // The braces matter: with parentheses, TExIniFile unnamed(QString()) would declare a function.
    // An empty name stands for WIN.INI.
    TExIniFile unnamed{QString()};
    EXPECT_EQ(unnamed.GetFileName(), QDir::cleanPath(IniDefaultFolder() + QStringLiteral("/WIN.INI")));
}

}  // namespace
