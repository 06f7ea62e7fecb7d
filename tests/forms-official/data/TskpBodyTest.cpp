// The value lines of stored forms, the two lookups of the form data text,
// its editing in place and the producers' line builders.
#include "forms-official/data/QTskpBody.h"
#include "forms-official/data/QTskpData.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(TskpValueLine, FormatsAndParsesEveryShape)
{
    struct Case {
        const char* name;
        TTskpLine line;
        QString text;
    };
    const Case cases[] = {
        {"plain edit", {u"fedJmeno"_s, 1, false, u"Novák"_s, u"Novák"_s}, u"fedJmeno=1;0;Novák;Novák;"_s},
        {"semicolon and backslash", {u"R1"_s, 1, false, u"a;b\\c"_s, u"x\\;y"_s}, u"R1=1;0;a\\;b\\\\c;x\\\\\\;y;"_s},
        {"trailing backslash", {u"R2"_s, 1, false, u"a:\\"_s, u"\\"_s}, u"R2=1;0;a:\\\\;\\\\;"_s},
        {"empty texts", {u"R3"_s, 1, false, {}, {}}, u"R3=1;0;;;"_s},
        {"ticked check box", {u"ckRadne"_s, 0, true, {}, u"ano"_s}, u"ckRadne=0;1;;ano;"_s},
        {"check box not ticked", {u"ck2"_s, 0, false, {}, u"ne"_s}, u"ck2=0;0;;ne;"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatTskpLine(c.line), c.text);
        EXPECT_EQ(ParseTskpLine(c.text), c.line);
    }
}

TEST(TskpValueLine, ReadsDefectiveLines)
{
    struct Case {
        const char* name;
        QString text;
        TTskpLine line;
    };
    const Case cases[] = {
        {"nothing after =", u"R1="_s, {u"R1"_s, 1, false, {}, {}}},
        {"missing parts", u"R2=0;1"_s, {u"R2"_s, 0, true, {}, {}}},
        {"unended last part", u"R3=1;0;12,5"_s, {u"R3"_s, 1, false, u"12,5"_s, {}}},
        {"a stray escape drops its character", u"R4=1;0;a\\xb;"_s, {u"R4"_s, 1, false, u"ab"_s, {}}},
        {"a backslash at the end is dropped", u"R5=1;0;ab\\"_s, {u"R5"_s, 1, false, u"ab"_s, {}}},
        {"no =", u"1;1;v;d;"_s, {{}, 1, true, u"v"_s, u"d"_s}},
        {"type not a number", u"R6=x;0;v;"_s, {u"R6"_s, 1, false, u"v"_s, {}}},
        {"further parts ignored", u"R7=1;0;v;d;e;f;"_s, {u"R7"_s, 1, false, u"v"_s, u"d"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseTskpLine(c.text), c.line);
    }
}

// A value with a line break would start a line of its own in the text:
// the break becomes a blank wherever a line is written.
TEST(TskpValueLine, ALineBreakCannotAddALine)
{
    const QString line = FormatTskpLine({u"adresa"_s, 1, false, u"Ulice 1\r\nX=1;0;evil;"_s, u"a\nb"_s});
    EXPECT_FALSE(line.contains(u'\r'));
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_EQ(ParseTskpLine(line).Value, u"Ulice 1 X=1;0;evil;"_s);

    QStringList lines;
    AddTskpValue(lines, u"Adresa"_s, u"Ulice 1\r\nDefID=jiny\nRok=1999\r"_s);
    ASSERT_EQ(lines.size(), 1);
    const QString text = u"[FormHead]\r\nDefID=a\r\n[Values]\r\n"_s + lines.join(u"\r\n"_s) + u"\r\n"_s;
    EXPECT_EQ(TskpHeaderValue(text, u"DefID"_s), u"a"_s);
    bool found = true;
    TskpValuesValue(text, u"Rok"_s, &found);
    EXPECT_FALSE(found);

    QString edited = text;
    SetTskpDataTextValue(edited, u"Adresa"_s, u"jiná\r\nRok=2000"_s);
    TskpValuesValue(edited, u"Rok"_s, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(TskpValuesValue(edited, u"Adresa"_s), u"jiná Rok=2000"_s);
}

TEST(TskpDataTextLookup, TheManagersAndTheRecordSheetReadersKeys)
{
    // DefID stands before the head, "rok" in another case; the reader of
    // record sheets looks only after "[Values]" and counts case.
    const QString text =
        u"DefID=pred\r\n[FormHead]\r\nDefID=nc_06ELDP\r\n[Values]\r\nrok=1\r\nRok=2006\r\nckA=TRUE\r\n"
        u"Rok=2007\r\n"_s;
    EXPECT_EQ(TskpHeaderValue(text, u"defid"_s), u"pred"_s);
    EXPECT_EQ(TskpHeaderValue(text, u"ROK"_s), u"1"_s);
    bool found = false;
    EXPECT_EQ(TskpValuesValue(text, u"Rok"_s, &found), u"2006"_s);
    EXPECT_TRUE(found);
    EXPECT_EQ(TskpValuesValue(text, u"DefID"_s, &found), QString());
    EXPECT_FALSE(found);
    EXPECT_EQ(TskpValuesValue(text, u"ROK"_s, &found), QString());
    EXPECT_FALSE(found);
}

TEST(TskpBody, DecimalCharOfFields)
{
    TTskpBody body;
    body.SetValue({u"A"_s, 1, false, u"1,5"_s, u"1,5"_s});
    body.SetValue({u"B"_s, 1, false, u"2.5"_s, u"2.5"_s});
    body.SetValue({u"C"_s, 1, false, u"abc"_s, u"abc"_s});
    struct Case {
        QStringList names;
        QChar separator;
    };
    const Case cases[] = {{{}, u','},
                          {{u"A"_s, u"B"_s}, u','},
                          {{u"B"_s, u"A"_s}, u'.'},
                          {{u"C"_s, u"missing"_s, u"B"_s}, u'.'},
                          {{u"C"_s}, u','}};
    for (const Case& c : cases)
        EXPECT_EQ(body.DecimalCharOfFields(c.names), c.separator) << c.names.join(u' ').toStdString();
}

// A body read from a row and written back unchanged is the same text, even
// when it is neither sorted nor ended as the program writes it; a changed
// field replaces its own line, a new one goes to its sorted place.
TEST(TskpBody, KeepsTheStoredTextAndChangesOnlyItsLine)
{
    const QString stored = u"b=1;0;2;2;\r\nA=1;0;x\\;y;x\\;y;\r\nck=0;1;;ano;\r\nold line\r\nd=1;0;4;4;"_s;
    TTskpBody body;
    body.SetText(stored);
    ASSERT_EQ(body.Count(), 5);
    EXPECT_EQ(body.Line(1).Value, u"x;y"_s);
    body.SetValue({u"a"_s, 1, false, u"x;y"_s, u"x;y"_s});  // the same field, the same values
    body.SetValue(body.Line(2));
    EXPECT_EQ(body.Text(), stored);

    body.SetValue({u"B"_s, 1, false, u"3"_s, u"3"_s});
    body.SetValue({u"c"_s, 1, false, u"new"_s, u"new"_s});
    EXPECT_EQ(body.Text(),
              u"b=1;0;3;3;\r\nA=1;0;x\\;y;x\\;y;\r\nc=1;0;new;new;\r\nck=0;1;;ano;\r\nold line\r\n"
              u"d=1;0;4;4;\r\n"_s);
    EXPECT_EQ(body.GetDisplayByName(u"C"_s), u"new"_s);
    EXPECT_EQ(body.GetDisplayByName(u"none"_s), QString());
}

// The form data text as a filler edits it: unchanged it stays byte for
// byte; a changed value replaces only the text after "=" of its own line,
// unknown keys and the comment stay, a new value follows the last value.
TEST(TskpDataTextEdit, ChangesOnlyTheValueOfItsLine)
{
    const QString text =
        u"[FormHead]\r\nDefID=ni_05IntrastatOdesl\r\nNeznamy=klic\r\nModifiedTime=0,5\r\n[Values]\r\n"
        u"Rok=2008\r\nPopis1=a=b;c\\ \r\nPopis1=druhý\r\nX-neznámá=1\r\n[Comment]\r\npoznámka\r\n"_s;
    QString same = text;
    SetTskpDataTextValue(same, u"Rok"_s, u"2008"_s);
    SetTskpDataTextHead(same, u"modifiedtime"_s, u"0,5"_s);
    EXPECT_EQ(same, text);

    QString edited = text;
    SetTskpDataTextValue(edited, u"Popis1"_s, u"nový"_s);
    SetTskpDataTextValue(edited, u"Mesic"_s, u"3"_s);
    SetTskpDataTextValue(edited, u"Stat"_s, u"DE"_s);
    SetTskpDataTextHead(edited, u"ModifiedTime"_s, u"0,75"_s);
    EXPECT_EQ(edited,
              u"[FormHead]\r\nDefID=ni_05IntrastatOdesl\r\nNeznamy=klic\r\nModifiedTime=0,75\r\n[Values]\r\n"
              u"Rok=2008\r\nPopis1=nový\r\nPopis1=druhý\r\nX-neznámá=1\r\nMesic=3\r\nStat=DE\r\n[Comment]\r\n"
              u"poznámka\r\n"_s);

    // A text without a final line end and without the values part.
    QString bare = u"[FormHead]\r\nDefID=x"_s;
    SetTskpDataTextHead(bare, u"Group"_s, u"G"_s);
    SetTskpDataTextValue(bare, u"A"_s, u"1"_s);
    EXPECT_EQ(bare, u"[FormHead]\r\nDefID=x\r\nGroup=G\r\n[Values]\r\nA=1\r\n"_s);
    TTskpDataText data;
    QString error;
    EXPECT_TRUE(ParseTskpDataText(bare, data, error)) << error.toStdString();
}

// The producers' lines have the Czech forms whatever the locale.
TEST(TskpLineBuilders, WriteTheFixedCzechForms)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList lines;
    EXPECT_DOUBLE_EQ(AddTskpAmount(lines, u"A"_s, -2, 2.345678), 2.35);
    EXPECT_DOUBLE_EQ(AddTskpAmount(lines, u"B"_s, -2, 0.004), 0.0);
    AddTskpAmount(lines, u"C"_s, 0, -1234567.4);
    AddTskpAmount(lines, u"D"_s, -1, 2.25);
    AddTskpDate(lines, u"E"_s, QDateTime(QDate(2008, 3, 5), QTime(0, 0)));
    AddTskpDate(lines, u"F"_s, QDateTime(QDate(2008, 12, 24), QTime(7, 5, 9)));
    AddTskpDate(lines, u"G"_s, QDateTime());
    AddTskpBool(lines, u"H"_s, true);
    AddTskpBool(lines, u"I"_s, false);
    AddTskpInt(lines, u"J"_s, -7);
    AddTskpValue(lines, u"K"_s, u" a "_s);
    QLocale::setDefault(before);
    EXPECT_EQ(lines, (QStringList{u"A=2,35"_s, u"C=-1234567"_s, u"D=2,3"_s, u"E=5.3.2008"_s, u"F=24.12.2008 7:05:09"_s,
                                  u"H=1"_s, u"I=0"_s, u"J=-7"_s, u"K= a "_s}));
}

}  // namespace
}  // namespace pelorn::forms_official
