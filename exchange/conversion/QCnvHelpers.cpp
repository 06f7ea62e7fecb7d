#include "exchange/conversion/QCnvHelpers.h"

namespace pelorn::exchange::conversion {

using namespace Qt::Literals::StringLiterals;

namespace {

// Academic titles written in front of a name, in the order they are searched.
const QString kTitlesBefore[] = {u"Ing"_s,  u"JUDr"_s, u"MUDr"_s, u"RNDr"_s, u"MVDr"_s, u"PaeDr"_s,
                                 u"PhDr"_s, u"PhMr"_s, u"Dr"_s,   u"Prof"_s, u"Bc"_s,   u"Mgr"_s};
// Salutations in front of a name, dropped.
const QString kSalutations[] = {u"P"_s, u"P."_s, u"PÍ"_s, u"PÍ."_s};
// Titles written after a name, in the order they are searched.
const QString kTitlesAfter[] = {u"CSC"_s, u"DRSC"_s, u"PHD"_s, u"MBA"_s};
constexpr int kMaxTitlesAfter = 30;

bool IsSalutation(const QString& text)
{
    const QString upper = text.toUpper();
    for (const QString& s : kSalutations)
        if (upper == s)
            return true;
    return false;
}

}  // namespace

TPersonName SplitPersonName(const QString& name)
{
    TPersonName out;
    const qsizetype blank = name.indexOf(u' ');
    if (blank < 0) {
        out.FirstName = name;
        return out;
    }
    QString firstWord = name.left(blank);
    QString rest = name.mid(blank + 1);

    if (!firstWord.isEmpty()) {
        // The titles stand before the last dot of the first word, when that
        // dot is not its first character.
        QString titlePart;
        const qsizetype dot = firstWord.lastIndexOf(u'.');
        if (dot >= 1) {
            titlePart = firstWord.left(dot + 1);
            firstWord = firstWord.mid(dot + 1);
        }
        for (const QString& title : kTitlesBefore) {
            const qsizetype at = titlePart.indexOf(title, 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            qsizetype length = title.size();
            if (at + length < titlePart.size() && titlePart.at(at + length) == u'.')
                ++length;
            titlePart.remove(at, length);
            out.TitlesBefore = (title + u"."_s + out.TitlesBefore).trimmed();
        }
        if (!titlePart.isEmpty() && !IsSalutation(titlePart))
            firstWord = (titlePart + u" "_s + firstWord).trimmed();
        const QString upper = firstWord.toUpper();
        if (upper == u"PANÍ"_s || upper == u"PAN"_s)
            firstWord.clear();
    }

    if (!rest.isEmpty()) {
        for (const QString& title : kTitlesAfter) {
            const qsizetype at = rest.indexOf(title, 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            out.TitlesAfter = rest.mid(at, kMaxTitlesAfter);
            rest = rest.left(at).trimmed();
            if (rest.endsWith(u','))
                rest.chop(1);
            break;
        }
    }
    out.FirstName = firstWord;
    out.Surname = rest;
    return out;
}

}  // namespace pelorn::exchange::conversion
