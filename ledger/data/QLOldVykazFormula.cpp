/*
 * Translates an old statement formula in one pass from left to right, copying each term to the
 * output in its new spelling. Accounts gain the prefix "u" and line references may gain a "B"; the
 * finished text is then checked by the parser of the new language. A separate function deletes the
 * stored rows of one statement.
 */
#include "ledger/data/QLOldVykazFormula.h"

#include "ledger/data/QLVykazFormula.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::ledger {

using namespace Qt::Literals::StringLiterals;

namespace {

bool IsOldAccountChar(QChar c) { return c.isDigit() || (c.unicode() < 128 && c.isLetter()); }

}  // namespace

bool ConvertOldVykazFormula(const QString& oldFormula, int lineLimit, bool negate, bool /*paired*/, bool /*last*/,
                            QString& newFormula, QString& errorText)
{
    newFormula.clear();
    errorText.clear();
    const QString text = oldFormula.trimmed();
    const qsizetype n = text.size();
    QString out;
    // Positions count from 0 in the trimmed text and are reported from 1, so leading blanks of the
    // original are not counted. The partial output is handed over without the negation.
    const auto fail = [&](qsizetype at, const QString& what) {
        newFormula = out;
        errorText = u"Chyba ve vzorci na pozici %1: %2"_s.arg(at + 1).arg(what);
        return false;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'R' || c == u'r') {
            qsizetype j = i + 1;
            while (j < n && text.at(j).isDigit())
                ++j;
            if (j == i + 1)
                return fail(i + 1, u"chybí číslo řádku"_s);
            const QString line = text.mid(i + 1, j - i - 1);
            // Going through a number drops leading zeros: with a limit of 20, "R012" becomes
            // "R12B" and "R025" becomes "R25".
            out += u'R' + QString::number(line.toInt());
            if (lineLimit >= 0 && line.toInt() <= lineLimit)
                out += u'B';
            i = j;
            continue;
        }
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && text.at(j).isDigit())
                ++j;
            // One dot makes a decimal number, two make a range: "311.5" is copied here, while
            // "311..315" must fall through to the range branch.
            if (j < n && text.at(j) == u'.' && !(j + 1 < n && text.at(j + 1) == u'.')) {
                // A number with a decimal point.
                ++j;
                while (j < n && text.at(j).isDigit())
                    ++j;
                out += text.mid(i, j - i);
                i = j;
                continue;
            }
            // One or two digits are too short for an account and stay a plain number.
            if (j - i < 3) {
                out += text.mid(i, j - i);
                i = j;
                continue;
            }
            if (j - i == 3 && j + 1 < n && text.at(j) == u'.' && text.at(j + 1) == u'.') {
                qsizetype k = j + 2;
                while (k < n && text.at(k).isDigit())
                    ++k;
                if (k - j - 2 != 3)
                    return fail(j + 2, u"rozsah účtů potřebuje tři číslice"_s);
                out += u'u' + text.mid(i, k - i);
                i = k;
                continue;
            }
            // Letters may follow the leading digits, up to six characters in all: "311AB1" becomes
            // "u311AB1", while "3110" fails with four. The loop never shortens a longer run of
            // digits, so seven digits fail as well.
            while (j < n && j - i < 6 && IsOldAccountChar(text.at(j)))
                ++j;
            if (j - i != 3 && j - i != 6)
                return fail(i, u"účet „%1“ nemá tři ani šest znaků"_s.arg(text.mid(i, j - i)));
            out += u'u' + text.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u',') {
            out += u'+';
        } else if (c == u'[') {
            out += u'(';
        } else if (c == u']') {
            out += u')';
        } else if (QStringView(u"+-*/()").contains(c)) {
            out += c;
        } else {
            return fail(i, u"neznámý znak „%1“"_s.arg(c));
        }
        ++i;
    }
    // Brackets keep the minus over the whole sum: "311,321" gives "-(u311+u321)". An empty result
    // is left without them.
    if (negate && !out.isEmpty())
        out = u"-("_s + out + u')';
    const QString fault = VykazFormulaFault(out);
    newFormula = out;
    if (!fault.isEmpty()) {
        errorText = fault;
        return false;
    }
    return true;
}

void DeleteAlgoritmyOfVykaz(db::Database& database, const QString& vykazId)
{
    // The condition on VykazId confines the delete to one statement; the rows of the others stay.
    database.exec(db::SqlBuilder::remove(database.requireTable(u"LAlgorit.DB"_s),
                                         db::SqlBuilder::equals({u"VykazId"_s}, {vykazId})));
}

}  // namespace pelorn::ledger
