/*
 * Compiles a file-name mask into a list of elements and tests names against it. A "*" makes no
 * element of its own but sets the skip flag on the element after it; the list closes with an End
 * element, which carries the flag when the mask ends in "*". Matching walks the elements along the
 * text and, after a failure, goes back to the latest skip element and tries it further right. Both
 * sides are converted to UTF-32 first, so positions and "?" count whole code points.
 */
#include "foundation/FMasks.h"

#include "foundation/FErrors.h"

namespace pelorn {

namespace {

// Limits the elements that carry the skip flag, End included, and so also the resume points
// Matches reserves room for.
constexpr int kMaxSkipElements = 30;

char32_t upAscii(char32_t c) { return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c; }

[[noreturn]] void invalidMask(const QString& Mask, qsizetype index)
{
    throw EInvalidMask(QStringLiteral("'%1' is an invalid mask at (%2)").arg(Mask).arg(index + 1));
}

}  // namespace

TMask::TMask(const QString& Mask)
{
    const std::u32string mask = Mask.toStdU32String();
    const qsizetype n = qsizetype(mask.size());
    bool pendingSkip = false;
    int skipCount = 0;
    qsizetype i = 0;
    // Moves a pending "*" onto the element being added: "a*b" becomes Literal A, Literal B with
    // skip, End.
    auto add = [&](Element e, qsizetype at) {
        e.skip = pendingSkip;
        if (e.skip && ++skipCount > kMaxSkipElements)
            invalidMask(Mask, at);
        pendingSkip = false;
        m_elements.push_back(std::move(e));
    };
    while (i < n) {
        const char32_t c = mask[size_t(i)];
        if (c == U'*') {
            pendingSkip = true;
            ++i;
        } else if (c == U'?') {
            // Directly after "*" a "?" adds nothing: "*?" means "*".
            if (!pendingSkip)
                add(Element{false, Kind::Any, 0, {}, false}, i);
            ++i;
        } else if (c == U'[') {
            const qsizetype start = i;
            Element e{false, Kind::Set, 0, {}, false};
            ++i;
            if (i < n && mask[size_t(i)] == U'!') {
                e.negate = true;
                ++i;
            }
            // 0 means that no character of this set has been read yet, which is how a leading "-"
            // is recognised.
            char32_t last = 0;
            while (i < n && mask[size_t(i)] != U']') {
                const char32_t sc = mask[size_t(i)];
                if (sc == U'-') {
                    if (last == 0)
                        invalidMask(Mask, i);
                    ++i;
                    if (i >= n)
                        invalidMask(Mask, i);
                    const char32_t to = upAscii(mask[size_t(i)]);
                    // For "a-c" the set already holds A to A, and this adds A to C; a reversed
                    // range adds nothing.
                    if (last <= to)
                        e.ranges.push_back({last, to});
                } else {
                    last = upAscii(sc);
                    e.ranges.push_back({last, last});
                }
                ++i;
            }
            if (i >= n || e.ranges.empty())
                invalidMask(Mask, i);
            ++i;  // past "]"
            add(std::move(e), start);
        } else {
            add(Element{false, Kind::Literal, upAscii(c), {}, false}, i);
            ++i;
        }
    }
    add(Element{false, Kind::End, 0, {}, false}, n);
}

bool TMask::canMatch(const Element& e, char32_t c) const
{
    switch (e.kind) {
        case Kind::Literal:
            // The text side alone needs folding, since the constructor stored ch in upper case.
            return upAscii(c) == e.ch;
        case Kind::Any:
            return true;
        case Kind::Set: {
            const char32_t u = upAscii(c);
            bool in = false;
            for (const Range& r : e.ranges) {
                if (u >= r.from && u <= r.to) {
                    in = true;
                    break;
                }
            }
            return in != e.negate;
        }
        case Kind::End:
            return false;
    }
    return false;
}

bool TMask::Matches(const QString& Text) const
{
    const std::u32string text = Text.toStdU32String();
    const size_t len = text.size();
    struct Resume {
        size_t pos;
        size_t element;
    };
    // At most one resume point per element with the skip flag: a point for a
    // later element is always popped before the earlier one is resumed.
    std::vector<Resume> stack;
    stack.reserve(kMaxSkipElements);

    size_t pos = 0;
    size_t el = 0;
    for (;;) {
        bool mismatch = false;
        for (; el < m_elements.size(); ++el) {
            const Element& e = m_elements[el];
            if (e.skip) {
                if (e.kind == Kind::End) {
                    // A trailing "*" takes the rest of the text.
                    pos = len;
                } else {
                    while (pos < len && !canMatch(e, text[pos]))
                        ++pos;
                    // The element takes the first character that fits; the resume point lets it
                    // start one further if the rest fails.
                    if (pos < len)
                        stack.push_back({pos + 1, el});
                }
            }
            if (e.kind == Kind::End) {
                if (pos != len)
                    mismatch = true;
                break;
            }
            if (pos >= len || !canMatch(e, text[pos])) {
                mismatch = true;
                break;
            }
            ++pos;
        }
        if (!mismatch)
            return true;
        if (stack.empty())
            return false;
        // With "*ab" on "aab", A first takes position 0 and B fails at 1. Resuming at 1, A takes
        // the second "a", B fits at 2 and End is reached at 3.
        pos = stack.back().pos;
        el = stack.back().element;
        stack.pop_back();
    }
}

bool MatchesMask(const QString& Text, const QString& Mask) { return TMask(Mask).Matches(Text); }

}  // namespace pelorn
