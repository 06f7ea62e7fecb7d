#pragma once

#include <QString>

#include <vector>

namespace pelorn {

// The program's file-name mask: "*" any run of characters (backtracking), "?"
// one character, "[A-C]" / "[!A-C]" a set or its complement; letters a-z
// compare without case, every other character (accented letters included) as
// it is. A mask is compiled once and matched against many names.
class TMask {
public:
    // Compiles Mask. EInvalidMask "'%s' is an invalid mask at (%d)" with the
    // mask and the 1-based position where compiling stopped, for a "-" with no
    // character before it in a set, a missing "]", an empty set, or more than
    // 30 elements after a "*".
    explicit TMask(const QString& Mask);

    bool Matches(const QString& Text) const;

private:
    enum class Kind { Literal, Any, Set, End };
    struct Range {
        char32_t from;
        char32_t to;
    };
    struct Element {
        bool skip = false;
        Kind kind = Kind::End;
        char32_t ch = 0;            // Literal
        std::vector<Range> ranges;  // Set
        bool negate = false;        // Set
    };

    bool canMatch(const Element& e, char32_t c) const;

    std::vector<Element> m_elements;
};

// Compiles Mask and matches Text; the invalid-mask error propagates.
bool MatchesMask(const QString& Text, const QString& Mask);

}  // namespace pelorn
