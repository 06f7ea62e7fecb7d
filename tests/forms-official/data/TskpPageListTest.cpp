// The page list of the print dialog of official forms.
#include "forms-official/data/QTskpPageList.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// Twenty pages: numbers, ranges, open ranges, a backward range, runs of
// separators; a leading separator, two dashes, another character, a huge
// number and a page above the count are errors.
TEST(TskpPageList, ParsesTheListOfTwentyPages)
{
    struct Case {
        QString text;
        bool ok;
        QList<int> pages;
    };
    const Case cases[] = {
        {u"1,3,5-12"_s, true, {1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
        {u"5-"_s, true, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {u"18-, 2"_s, true, {18, 19, 20, 2}},
        {u"-3"_s, true, {1, 2, 3}},
        {u"3-1"_s, true, {3}},
        {u"2 ,, 4"_s, true, {2, 4}},
        {u"2;4"_s, true, {2, 4}},
        {QString(), true, {}},
        {u", 2"_s, false, {}},
        {u"2--4"_s, false, {2}},
        {u"2,x"_s, false, {2}},
        {u"99999999999"_s, false, {}},
        {u"21"_s, false, {}},
        {u"19-21"_s, false, {19, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QList<int> pages;
        EXPECT_EQ(ParsePageList(c.text, 20, &pages), c.ok);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(ParsePageList(c.text, 20, nullptr), c.ok);
    }
    // Without a known page count an open range keeps only its first page and
    // nothing is too high.
    QList<int> pages;
    EXPECT_TRUE(ParsePageList(u"21,3-"_s, 0, &pages));
    EXPECT_EQ(pages, QList<int>({21, 3}));
}

TEST(TskpPageList, OddAndEvenPages)
{
    EXPECT_EQ(OddOrEvenPages(5, true), QList<int>({1, 3, 5}));
    EXPECT_EQ(OddOrEvenPages(5, false), QList<int>({2, 4}));
    EXPECT_EQ(OddOrEvenPages(1, false), QList<int>());
}

}  // namespace
}  // namespace pelorn::forms_official
