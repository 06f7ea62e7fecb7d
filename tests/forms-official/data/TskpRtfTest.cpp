// Older texts of a form's attachment and notes in RTF, read as plain text
// with their paragraphs.
#include "forms-official/data/QTskpRtf.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(TskpRtf, ReadsTheTextWithItsParagraphs)
{
    struct Case {
        const char* what;
        QString rtf;
        QString text;
    };
    const Case cases[] = {
        {"paragraphs, a tab and escaped characters",
         uR"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial CE;}}\pard\f0\fs20 Prvn\'ed\par Druh\'fd\tab konec \{\}\\\par
})"_s,
         u"První\nDruhý\tkonec {}\\"_s},
        {"the code page of the document", uR"({\rtf1\ansi\ansicpg1250 \'8a\'9e\'e8\'f8\line z\'e1pis})"_s,
         u"Šžčř\nzápis"_s},
        {"unicode characters with their replacements", uR"({\rtf1\uc1 \u269?\u345?x{\uc2\u-3913??y}\u8364?})"_s,
         u"čřx\uF0B7y€"_s},
        {"tables, styles, pictures and marked groups give nothing",
         uR"({\rtf1{\colortbl;\red0\green0\blue0;}{\stylesheet{\s1 Nadpis;}}{\*\generator Riched20;}{\info{\title T}})"
         uR"({\pict\wmetafile8 0a0b}Text{\*\unknown skryto}\par})"_s,
         u"Text"_s},
        {"a group left open reads as far as it goes", uR"({\rtf1 a\par b{\b c)"_s, u"a\nbc"_s},
        {"a closing brace too many is passed over", uR"({\rtf1 a}}b})"_s, u"ab"_s},
        {"a broken escape", uR"({\rtf1 a\'zz b\)"_s, u"azz b"_s},
        {"symbols by name", uR"({\rtf1 \ldblquote x\rdblquote\emdash y\bullet})"_s, u"\u201Cx\u201D\u2014y\u2022"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(IsTskpRtfText(c.rtf));
        EXPECT_EQ(TskpRtfToPlainText(c.rtf), c.text);
    }
    EXPECT_TRUE(IsTskpRtfText(u"  {\\rtf1 x}"_s));
    EXPECT_FALSE(IsTskpRtfText(u"<p>{\\rtf1</p>"_s));
}

// Groups nested deeper than the reader follows give no text and do not
// overflow anything; the text after them is read again.
TEST(TskpRtf, DeepNestingIsPassedOver)
{
    QString rtf = u"{\\rtf1 a"_s;
    rtf += QString(100000, u'{') + u"x"_s + QString(100000, u'}');
    rtf += u"b}"_s;
    EXPECT_EQ(TskpRtfToPlainText(rtf), u"ab"_s);
}

}  // namespace
}  // namespace pelorn::forms_official
