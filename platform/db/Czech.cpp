// Czech ordering and search folding shared by the SQL functions and C++ callers.
#include "platform/db/Database.h"

#include <unicode/ucol.h>

#include <memory>

namespace pelorn::db {

// Folds texts for searching and compares them in Czech order. Search patterns are built from
// folded text, so they match only text folded the same way. Comparison keeps accents significant
// and draws on collators cached per thread.
QString foldForSearch(const QString& text)
{
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto cat = c.category();
        // Decomposition has split accents from their letters, so dropping marks turns "Příliš"
        // into "prilis" after case folding.
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || cat == QChar::Mark_SpacingCombining)
            continue;
        out += c;
    }
    return out.toCaseFolded();
}

QString searchPattern(const QString& typed, bool anywhere)
{
    // Escaping precedes the appended wildcard, so a typed % stays literal while the last one
    // matches any ending.
    const QString body = escapeLike(foldForSearch(typed)) + QLatin1Char('%');
    return anywhere ? QLatin1Char('%') + body : body;
}

namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

UCollator* czechCollator(bool caseInsensitive)
{
    // Each thread opens its own pair on first use and closes it on exit, so callers must not free
    // the pointer.
    thread_local std::unique_ptr<UCollator, CollatorCloser> cs, ci;
    auto& slot = caseInsensitive ? ci : cs;
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(ucol_open("cs", &status));
        // Secondary strength ignores case but not accents; tertiary also separates case.
        ucol_setStrength(slot.get(), caseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY);
        ucol_setAttribute(slot.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    }
    return slot.get();
}

}  // namespace

int compareCzech(const QString& a, const QString& b, bool caseInsensitive)
{
    const UCollationResult r = ucol_strcoll(czechCollator(caseInsensitive), reinterpret_cast<const UChar*>(a.utf16()),
                                            int(a.size()), reinterpret_cast<const UChar*>(b.utf16()), int(b.size()));
    if (r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    if (caseInsensitive)
        return 0;
    // As the collations do: equal texts by ICU order by code points.
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    // UTF-8 bytes sort by code point, unlike UTF-16 units once surrogates occur.
    const int m = ua.compare(ub);
    return m < 0 ? -1 : (m > 0 ? 1 : 0);
}

}  // namespace pelorn::db
