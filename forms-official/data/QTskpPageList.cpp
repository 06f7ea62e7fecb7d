/*
 * Turns a typed page list into page numbers, and lists odd or even pages. NextToken cuts the text
 * into separators, dashes and numbers; ParsePageList feeds them to a small state machine that adds
 * pages as soon as a number or range is complete. Between tokens, start carries the page from
 * which an open range goes on.
 */
#include "forms-official/data/QTskpPageList.h"

#include <limits>

namespace pelorn::forms_official {

namespace {

enum class TToken { Separator, Dash, Number, Invalid };

bool IsSeparator(QChar c) { return c == u' ' || c == u',' || c == u';'; }

// The token at Pos (moved past it); Number receives a number's value.
TToken NextToken(const QString& text, qsizetype& pos, qint64& number)
{
    // The caller must pass a position inside the text.
    const QChar c = text.at(pos);
    if (IsSeparator(c)) {
        while (pos < text.size() && IsSeparator(text.at(pos)))
            ++pos;
        return TToken::Separator;
    }
    if (c == u'-') {
        ++pos;
        return TToken::Dash;
    }
    if (c >= u'0' && c <= u'9') {
        number = 0;
        while (pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
            number = number * 10 + (text.at(pos).unicode() - u'0');
            // Tested after each digit, so the 64-bit value cannot overflow however long the number
            // is.
            if (number > std::numeric_limits<int>::max())
                return TToken::Invalid;
            ++pos;
        }
        return TToken::Number;
    }
    return TToken::Invalid;
}

}  // namespace

bool ParsePageList(const QString& text, int pageCount, QList<int>* pages)
{
    QList<int> found;
    bool ok = true;
    // Adds From..To; false for a page above the count.
    const auto add = [&found, pageCount](qint64 from, qint64 to) {
        // With From above To the loop adds nothing and the result is still true, which is how
        // "3-1" gives only 3.
        for (qint64 page = from; page <= to; ++page) {
            if (pageCount > 0 && page > pageCount)
                return false;
            found << static_cast<int>(page);
        }
        return true;
    };
    qint64 start = 1;
    // The states: 0 at the start, 1 after a dash that opens a range, 2 after a number, 3 after a
    // separator, 4 after a number and a dash.
    int state = 0;
    // The pages From..N, then the next range starts after N.
    const auto addUpTo = [&](qint64 from, qint64 n) {
        // For "5-12" the 5 is added at once and start becomes 6; the 12 then adds 6 to 12, so 5 is
        // not repeated.
        ok = add(from, n);
        start = n + 1;
        state = 2;
    };
    qsizetype pos = 0;
    while (ok && pos < text.size()) {
        qint64 n = 0;
        const TToken token = NextToken(text, pos, n);
        if (token == TToken::Invalid) {
            ok = false;
            break;
        }
        switch (state) {
            case 0:
            case 3:
                if (token == TToken::Separator) {
                    ok = false;
                } else if (token == TToken::Dash) {
                    start = 1;
                    state = 1;
                } else {
                    addUpTo(n, n);
                }
                break;
            case 1:
                if (token == TToken::Number)
                    addUpTo(start, n);
                else
                    ok = false;
                break;
            case 2:
                if (token == TToken::Separator)
                    state = 3;
                else if (token == TToken::Dash)
                    state = 4;
                else
                    ok = false;
                break;
            case 4:
                if (token == TToken::Separator) {
                    // An open range inside the list: with ten pages, "8-,2" gives 8, 9, 10 and
                    // then 2.
                    ok = add(start, pageCount);
                    state = 3;
                } else if (token == TToken::Number) {
                    addUpTo(start, n);
                } else {
                    ok = false;
                }
                break;
        }
    }
    // The text may also end on an open range. With a page count of 0, "6-" gives just 6, as the
    // range from 7 to 0 is empty.
    if (ok && state == 4)
        ok = add(start, pageCount);
    if (pages)
        *pages = found;
    return ok;
}

QList<int> OddOrEvenPages(int pageCount, bool odd)
{
    QList<int> pages;
    for (int page = odd ? 1 : 2; page <= pageCount; page += 2)
        pages << page;
    return pages;
}

}  // namespace pelorn::forms_official
