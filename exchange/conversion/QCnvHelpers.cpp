/*
 * Cuts old free-text fields into separate values: personal names, payment symbols behind a prefix,
 * the two halves of a bank account and the codes of journal columns. The functions keep no state
 * between calls. ExtractPrefixedValue shortens the text it is given, so calls with different
 * prefixes on the same text take out one symbol after another. ReadConversionPrefixes supplies the
 * configured markers.
 */
#include "exchange/conversion/QCnvHelpers.h"

#include "foundation/FExIniFiles.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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
// Longer endings are cut at this length and the surplus goes into no field.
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

// "JUDr.Ing.Jan Novák, CSc." gives "JUDr.Ing.", "Jan", "Novák" and "CSc.". A leading blank makes
// the first word empty, and the whole remainder is then treated as the surname.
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
        // Each title found is cut out before the next is sought, so "JUDr" must stand before "Dr"
        // in the list; otherwise "Dr" would match inside it and leave "JU". The list's spelling is
        // stored, so "ing." becomes "Ing.".
        for (const QString& title : kTitlesBefore) {
            const qsizetype at = titlePart.indexOf(title, 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            qsizetype length = title.size();
            // The title's own dot goes with it, as one is added again below; a dot left behind
            // would end up in the first name.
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

QString ExtractPrefixedValue(const QString& prefix, QString& text)
{
    if (prefix.isEmpty() || prefix == u"/"_s)
        return {};
    const qsizetype at = text.indexOf(prefix);
    if (at < 0)
        return {};
    QString value = text.mid(at + prefix.size());
    // With "v/" in "Platba v/12345,k/0308" at is 7, so the first 6 characters stay and the blank
    // is dropped. For a prefix at the very start, the limit of 0 matters: left(-1) would return
    // the entire text.
    QString kept = text.left(std::max<qsizetype>(at - 1, 0));
    const qsizetype comma = value.indexOf(u',');
    if (comma >= 0) {
        kept += value.mid(comma);
        value.truncate(comma);
    }
    qsizetype lead = 0;
    // A prefix at the start leaves the comma behind its value in front: "v/1,k/2" becomes ",k/2"
    // and then "k/2".
    while (lead < kept.size() && kept.at(lead) == u',')
        ++lead;
    text = kept.mid(lead);
    return value;
}

QString AccountNumberPart(const QString& text)
{
    const qsizetype slash = text.indexOf(u'/');
    return slash < 0 ? QString() : text.left(slash);
}

QString BankCodePart(const QString& text)
{
    const qsizetype slash = text.indexOf(u'/');
    const QString code = slash < 0 ? text.left(4) : text.mid(slash + 1, 4);
    qsizetype end = code.size();
    // Padding does not count as part of the code: "01" followed by two blanks has length 2 and
    // gives an empty result.
    while (end > 0 && code.at(end - 1) == u' ')
        --end;
    return end < 4 ? QString() : code;
}

namespace {

// Texts compared by their character codes, as the old journal's codes are.
bool Between(const QString& code, const QString& from, const QString& to)
{
    return QString::compare(code, from, Qt::CaseSensitive) >= 0 && QString::compare(code, to, Qt::CaseSensitive) <= 0;
}

}  // namespace

// The ranges interlock with those of IsExpenseColumn, so change both together. Codes below "09",
// the empty text included, belong to neither.
bool IsReceiptColumn(const QString& code)
{
    return Between(code, u"09"_s, u"11"_s) || Between(code, u"17"_s, u"21"_s) ||
           QString::compare(code, u"30"_s, Qt::CaseSensitive) >= 0;
}

bool IsExpenseColumn(const QString& code) { return Between(code, u"12"_s, u"16"_s) || Between(code, u"22"_s, u"29"_s); }

TConversionPrefixes ReadConversionPrefixes(const QString& writableFolder, const QString& utilsFolder)
{
    TConversionPrefixes prefixes;
    for (const QString& folder : {writableFolder, utilsFolder}) {
        if (folder.isEmpty())
            continue;
        const QString file = db::findPathIgnoringCase(QDir(folder).filePath(u"PREFIXES.INI"_s));
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue;
        TExIniFile ini(file);
        const auto read = [&ini](const QString& key, QString& value) {
            const QString text = ini.ReadString(u"PREFIXES"_s, key, QString());
            // A missing or empty value keeps the default already in the structure.
            if (!text.isEmpty())
                value = text;
        };
        read(u"PrefVS"_s, prefixes.PrefVS);
        read(u"PrefKS"_s, prefixes.PrefKS);
        read(u"PrefJD"_s, prefixes.PrefJD);
        // The files are not merged: keys absent from the first file found get the defaults, not
        // the values of the second.
        break;
    }
    return prefixes;
}

}  // namespace pelorn::exchange::conversion
