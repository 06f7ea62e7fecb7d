/*
 * Matches texts against wildcard masks, both through the one-call MatchesMask and through a TMask
 * that is built once and asked repeatedly. A mask is checked when the TMask is constructed, so a
 * bad one throws EInvalidMask there and not at the first match. The cases pin the case rules,
 * sets, backtracking over several stars, error positions and the limit on elements after stars.
 */
#include "foundation/FErrors.h"
#include "foundation/FMasks.h"

#include <gtest/gtest.h>

using namespace pelorn;

namespace {

struct MaskCase {
    const char* mask;
    const char* text;
    bool matches;
};

TEST(TMask, MatchesWithSetsAndBacktracking)
{
    // ASCII letters match in either case, inside sets too ("[A-C]*" takes "b.txt"), while "Č" does
    // not match "č".
    const MaskCase cases[] = {
        {"*.DB", "FIRMA.DB", true},
        {"*.DB", "firma.db", true},
        {"*.DB", "FIRMA.DBX", false},
        {"*", "", true},
        {"*", "anything at all", true},
        {"FA??.X*", "FA01.X02", true},
        {"FA??.X*", "fa01.x", true},
        {"FA??.X*", "FA1.X02", false},
        {"[A-C]*", "b.txt", true},
        {"[A-C]*", "D.TXT", false},
        {"[!A-C]*", "D.TXT", true},
        {"[!A-C]*", "a.txt", false},
        {"a?", "a", false},
        {"a[!x]", "a", false},
        {"*?", "", true},
        {"?*", "", false},
        {"Č*", "č.txt", false},
        {"Č*", "Č.txt", true},
        // "*" must give back characters it took first: the first "." is not the
        // one the mask needs.
        {"*.txt", "a.b.txt", true},
        {"*a*b", "xaxxaxb", true},
        {"*a*b", "xaxxaxbc", false},
        {"*ab*ab", "aabxabab", true},
        {"a*b*c*d", "aXbXcXbXcXd", true},
        {"a*b*c*d", "aXbXcXbXcX", false},
        {"*[0-9][0-9].DB", "LDEN2008.DB", true},
        {"*[0-9][0-9].DB", "LDEN200X.DB", false},
        {"[abc]", "B", true},
        // The first "]" ends the range A..], the second closes the set.
        {"[a-]]", "x", true},
        {"[a-]]", "a]", false},
        {"x", "", false},
        {"", "", true},
        {"", "a", false},
        {"a**b", "ab", true},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), c.matches)
            << c.mask << " / " << c.text;
}

TEST(TMask, CompiledMaskMatchesManyTexts)
{
    const TMask mask(QStringLiteral("Q*.TMP"));
    EXPECT_TRUE(mask.Matches(QStringLiteral("QRP1.tmp")));
    EXPECT_TRUE(mask.Matches(QStringLiteral("q.TMP")));
    EXPECT_FALSE(mask.Matches(QStringLiteral("XRP1.tmp")));
}

TEST(TMask, RefusesMalformedMasksWithTheirPosition)
{
    // Positions count from 1. A mask that ends too early reports one past its end: "abc[" has four
    // characters, so 5. Otherwise the offending character is named, as the "]" at 3 in "[!]".
    const struct {
        const char* mask;
        const char* message;
    } cases[] = {
        {"abc[", "'abc[' is an invalid mask at (5)"}, {"[]", "'[]' is an invalid mask at (2)"},
        {"[-a]", "'[-a]' is an invalid mask at (2)"}, {"[!]", "'[!]' is an invalid mask at (3)"},
        {"[a-", "'[a-' is an invalid mask at (4)"},
    };
    for (const auto& c : cases) {
        try {
            TMask mask(QString::fromUtf8(c.mask));
            // Reached only when the constructor accepts the mask; without this line such a case
            // would pass unnoticed.
            ADD_FAILURE() << c.mask;
        } catch (const EInvalidMask& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(TMask, AllowsThirtyElementsAfterStarsButNotThirtyOne)
{
    const QString thirty = QStringLiteral("*a").repeated(30);
    EXPECT_NO_THROW(TMask{thirty});
    // Thirty stars each take nothing here, so the limit itself still matches.
    EXPECT_TRUE(MatchesMask(QStringLiteral("a").repeated(30), thirty));
    EXPECT_THROW(TMask{thirty + QStringLiteral("*a")}, EInvalidMask);
    // A trailing "*" gives the end element the skip flag: the 31st.
    EXPECT_THROW(TMask{thirty + QStringLiteral("*")}, EInvalidMask);
}

}  // namespace
