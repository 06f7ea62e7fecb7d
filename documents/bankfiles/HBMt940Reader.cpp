// The reader of SWIFT MT940 statement files with the payment details of
// the banks whose :86: texts have a reading of their own.
#include "documents/bankfiles/HBReaderSupport.h"
#include "documents/bankfiles/HBStatementRows.h"

#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QRegularExpression>

namespace pelorn::documents::bankfiles {

using namespace Qt::Literals::StringLiterals;
using namespace detail;

namespace {

// The display form of an account text, with or without its dash: a
// dashed account keeps its prefix apart from its number.
QString AccountDisplay(const QString& account)
{
    return ledger::DenormalizeBankAccountNumber(ledger::NormalizeBankAccountNumber(account).remove(u'-'));
}

// Subfield ?NN of a structured text; "." and "-" stand for nothing.
QString Subfield(const QString& text, const QString& code)
{
    const qsizetype at = text.indexOf(u'?' + code);
    if (at < 0)
        return {};
    const qsizetype from = at + 3;
    const qsizetype end = text.indexOf(u'?', from);
    const QString value = text.mid(from, end < 0 ? -1 : end - from);
    return value == u"."_s || value == u"-"_s ? QString() : value;
}

// The run of digits at the value's end (never its first character),
// leading zeros removed and zero-padded to Length (0: not padded).
QString TrailingDigits(const QString& value, int length)
{
    qsizetype from = value.size();
    while (from > 1 && value[from - 1].isDigit())
        --from;
    if (from == value.size())
        return {};
    const QString digits = StripZeros(value.mid(from));
    return length > 0 ? PadLeftZeros(digits, length) : digits;
}

// "Account/bank" of a subfield: when it begins with a digit.
void TakeAccountValue(const QString& value, THBRow& row)
{
    if (value.isEmpty() || !value[0].isDigit())
        return;
    row.BaUcet = AccountDisplay(value.section(u'/', 0, 0));
    row.KodBanky = value.section(u'/', 1).left(4);
}

// The amount "digits,digits" around the first comma from a position.
double CommaAmount(const QString& text, qsizetype from = 0)
{
    const qsizetype comma = text.indexOf(u',', from);
    if (comma < 0)
        return 0.0;
    qsizetype b = comma;
    while (b > from && text[b - 1].isDigit())
        --b;
    qsizetype e = comma + 1;
    while (e < text.size() && text[e].isDigit())
        ++e;
    const QString whole = text.mid(b, comma - b);
    const QString fraction = text.mid(comma + 1, e - comma - 1);
    return ((whole.isEmpty() ? u"0"_s : whole) + u'.' + (fraction.isEmpty() ? u"0"_s : fraction)).toDouble();
}

// The 6200 own account: digits 4 to 10 and their modulo-11 check digit; a
// number whose digit would be 10 is no valid account.
QString Bank6200Account(const QString& account, int line)
{
    const QString seven = Mid(account, 4, 10);
    static const QRegularExpression digits(u"^[0-9]{7}$"_s);
    if (!digits.match(seven).hasMatch())
        BadLine(line, u"Chybné číslo účtu „%1“"_s.arg(account));
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += seven[i].digitValue() * weights[i];
    const int check = 11 - sum % 11;
    if (check == 10)
        BadLine(line, u"Chybné číslo účtu „%1“"_s.arg(account));
    return seven + QString::number(check == 11 ? 0 : check);
}

// The information text of a movement read into its row.
void ReadInformation(const QString& text, bool structured, const QString& bankCode, const QString& transaction,
                     THBRow& row)
{
    const QString after = text.mid(4);
    if (structured) {
        const QString kind = text.mid(4, 3);
        const QChar kind1 = kind.isEmpty() ? QChar() : kind[0];
        if (bankCode == u"2700"_s) {
            if (kind1 == u'0') {
                TakeAccountValue(Subfield(text, u"20"_s), row);
                row.KS = TrailingDigits(Subfield(text, u"21"_s), 4);
                row.VS = TrailingDigits(Subfield(text, u"22"_s), 0);
                row.SS = TrailingDigits(Subfield(text, u"23"_s), 0);
                row.AV = Subfield(text, u"24"_s);
            } else if (kind1 == u'2') {
                const QString s20 = Subfield(text, u"20"_s);
                row.AV = s20.isEmpty() ? Subfield(text, u"24"_s).trimmed()
                                       : u"=účet: "_s + s20 + u"; "_s + Subfield(text, u"24"_s);
                const QString s22 = Subfield(text, u"22"_s);
                if (!s22.isEmpty()) {
                    row.MenaPlatby = s22.left(3);
                    QString amount = s22.mid(3).trimmed().remove(u'.').replace(u',', u'.');
                    bool ok = false;
                    const double v = amount.toDouble(&ok);
                    if (ok)
                        row.CastkaPlatby = v;
                }
                const QString s23 = Subfield(text, u"23"_s);
                if (!s23.isEmpty()) {
                    bool ok = false;
                    const double v = s23.mid(4).trimmed().replace(u',', u'.').toDouble(&ok);
                    if (ok)
                        row.Kurz = v;
                }
            } else if (kind == u"899"_s)
                row.AV = Subfield(text, u"20"_s);
            else if (kind == u"999"_s)
                row.AV = text.mid(7, 30);
            else
                row.AV = after;
        } else if (bankCode == u"0300"_s) {
            if (kind == u"111"_s) {
                TakeAccountValue(Subfield(text, u"20"_s), row);
                row.KS = TrailingDigits(Subfield(text, u"23"_s), 4);
                row.VS = TrailingDigits(Subfield(text, u"21"_s), 0);
                row.SS = TrailingDigits(Subfield(text, u"22"_s), 0);
                row.AV = Subfield(text, u"24"_s);
            } else if (kind == u"040"_s) {
                row.KS = TrailingDigits(Subfield(text, u"26"_s), 4);
                row.VS = TrailingDigits(Subfield(text, u"20"_s), 0);
                row.SS = TrailingDigits(Subfield(text, u"25"_s), 0);
                row.AV = Subfield(text, u"21"_s);
            }
        } else if (bankCode == u"0800"_s) {
            if (kind == u"020"_s || kind == u"030"_s) {
                const QString s23 = Subfield(text, u"23"_s);
                if (!s23.isEmpty() && s23[0].isDigit()) {
                    row.KodBanky = s23.left(4);
                    row.BaUcet = AccountDisplay(s23.section(u'/', 1).remove(u' '));
                }
                row.KS = TrailingDigits(Subfield(text, u"20"_s), 0);
                row.VS = TrailingDigits(Subfield(text, u"21"_s), 0);
                row.SS = TrailingDigits(Subfield(text, u"22"_s), 0);
                row.AV = Subfield(text, u"25"_s);
            }
        } else if (bankCode == u"6200"_s) {
            const auto account28 = [&text, &row] {
                QString v = Subfield(text, u"28"_s).mid(1);
                const qsizetype slash = v.indexOf(u'/');
                if (slash >= 0)
                    v[slash] = u'-';
                if (v.isEmpty() || !v[0].isDigit())
                    return;
                row.BaUcet = AccountDisplay(v.section(u'/', 0, 0));
                row.KodBanky = v.section(u'/', 1).left(4);
            };
            static const QStringList symbols{u"232"_s, u"233"_s, u"218"_s, u"217"_s, u"247"_s, u"248"_s};
            if (symbols.contains(transaction)) {
                account28();
                row.KS = TrailingDigits(Subfield(text, u"23"_s), 4);
                row.VS = TrailingDigits(Subfield(text, u"21"_s), 0);
                row.SS = TrailingDigits(Subfield(text, u"22"_s), 0);
                row.AV = Subfield(text, u"24"_s);
            } else if (transaction == u"220"_s || transaction == u"227"_s) {
                account28();
                row.AV = Subfield(text, u"24"_s);
                const qsizetype ocmt = text.indexOf(u"/OCMT"_s);
                if (ocmt >= 0)
                    row.MenaPlatby = text.mid(ocmt + 6, 3);
            } else
                row.AV = Subfield(text, u"20"_s);
        }
        return;
    }
    const QString form = text.mid(4, 4);
    if (form == u"REF:"_s) {
        const qsizetype r = text.indexOf(u'/');
        qsizetype end = -1;  // where the message may start
        if (r >= 0) {
            qsizetype b = r;
            while (b > 0 && (text[b - 1].isDigit() || text[b - 1] == u'-'))
                --b;
            row.BaUcet = text.mid(b, r - b);
            row.KodBanky = text.mid(r + 1, 4);
            end = r + 5;
        }
        const struct {
            const char16_t* Label;
            QString* Value;
        } labels[] = {{u"VS:", &row.VS}, {u"KS:", &row.KS}, {u"SS:", &row.SS}};
        for (const auto& l : labels) {
            const qsizetype at = text.indexOf(QString::fromUtf16(l.Label));
            if (at < 0)
                continue;
            qsizetype b = at + 3;
            while (b < text.size() && text[b] == u' ')
                ++b;
            qsizetype e = b;
            while (e < text.size() && text[e] != u' ')
                ++e;
            *l.Value = text.mid(b, e - b);
            end = std::max(end, e);
        }
        if (end >= 0 && end < text.size() - 1)
            row.AV = text.mid(end, 30).trimmed();
    } else if (form == u"REF "_s) {
        const qsizetype p = text.indexOf(u"REF "_s);  // 0-based; the Part's P is p + 1
        row.MenaPlatby = text.mid(p + 15, 3);
        const qsizetype kurs = text.indexOf(u"KURS"_s), rate = text.indexOf(u"RATE"_s);
        const qsizetype k = kurs < 0 ? rate : rate < 0 ? kurs : std::min(kurs, rate);
        if (k >= 0) {
            QString amount = text.mid(p + 19, k - (p + 19)).remove(u'.').replace(u',', u'.').trimmed();
            bool ok = false;
            const double v = amount.toDouble(&ok);
            if (ok)
                row.CastkaPlatby = v;
            row.Kurz = CommaAmount(text, k);
            const qsizetype pt = text.indexOf(u"PT "_s, k);
            if (pt >= 0)
                row.AV = text.mid(pt + 7, 30);
        }
    } else
        row.AV = after;
}

}  // namespace

THBParseResult ParseHBMT940(const QByteArray& bytes, const QString& seriesAccount, const QString& bankCode)
{
    return RunReader([&](THBParseResult& result) {
        // The lines of the trimmed text; Offset: how many leading lines the trim took.
        QStringList all = DecodedLines(bytes);
        int offset = 0;
        while (!all.isEmpty() && all.first().trimmed().isEmpty()) {
            all.removeFirst();
            ++offset;
        }
        while (!all.isEmpty() && all.last().trimmed().isEmpty())
            all.removeLast();
        if (!all.isEmpty())
            all.first() = all.first().trimmed();
        const QString joined = all.join(u'\n');
        if (all.isEmpty() || !joined.contains(u"{4:"_s) || !joined.contains(u"-}"_s))
            BadLine(0, HBStructureMessage());
        QString firstAccount, lastNumber;
        std::optional<THBRow> header;
        for (int start = 0; start < all.size(); ++start) {
            if (!all[start].contains(u"{4:"_s))
                continue;
            int end = start + 1;
            while (end < all.size() && !all[end].startsWith(u"-}"_s))
                ++end;
            const int last = std::min<int>(end, int(all.size()) - 1);
            // The date of the block's first :62 line.
            QString blockDate;
            int blockDateLine = 0;
            for (int i = start; i <= last && blockDate.isNull(); ++i)
                if (all[i].startsWith(u":62"_s)) {
                    blockDate = Mid(all[i], 7, 12);
                    blockDateLine = i + 1 + offset;
                }
            for (int i = start; i <= last; ++i) {
                const QString& line = all[i];
                const int lineNo = i + 1 + offset;
                if (line.startsWith(u":25:"_s)) {
                    const qsizetype slash = line.indexOf(u'/');
                    QString account = slash >= 0 ? line.mid(slash + 1, 16) : line.mid(4, 16);
                    account = ReplaceTrailingChars(u' ', account, QChar(0));
                    if (!firstAccount.isEmpty() && account != firstAccount)
                        break;
                    firstAccount = account;
                } else if (line.startsWith(u":28:"_s) || line.startsWith(u":28C:"_s)) {
                    const int from = line.startsWith(u":28C:"_s) ? 5 : 4;
                    const qsizetype slash = line.indexOf(u'/', from);
                    const QString number =
                        PadLeftZeros(StripZeros(line.mid(from, slash < 0 ? -1 : slash - from).trimmed()), 3);
                    if (number == lastNumber)
                        continue;
                    THBRow h;
                    const QString own = bankCode == u"6200"_s ? Bank6200Account(firstAccount, lineNo) : firstAccount;
                    h.BaUcetFirmy = HBComparableAccount(own);
                    h.CisloVypisu = number;
                    h.DatumVypisu = DateByMask(u"YYMMDD"_s, blockDate, blockDateLine, true);
                    lastNumber = number;
                    header = h;
                    // Every header sets the file's account.
                    AddHeader(result, std::move(h), seriesAccount);
                    result.FileAccount = result.Rows.back().BaUcetFirmy;
                } else if (line.startsWith(u":61:"_s)) {
                    if (!header)
                        BadLine(lineNo, HBStructureMessage());
                    THBRow row;
                    row.BaUcetFirmy = header->BaUcetFirmy;
                    row.DatumSpl = DateByMask(u"YYMMDD"_s, Mid(line, 5, 10), lineNo, false);
                    const bool entryDate = Mid(line, 11, 11).size() == 1 && Mid(line, 11, 11)[0].isDigit();
                    const QString mark = entryDate || !(Mid(line, 11, 11) == u"C"_s || Mid(line, 11, 11) == u"D"_s)
                                             ? Mid(line, 15, 16)
                                             : Mid(line, 11, 12);
                    row.SmerPlatby = mark == u"RD"_s || mark.startsWith(u'C')   ? u"P"_s
                                     : mark == u"RC"_s || mark.startsWith(u'D') ? u"V"_s
                                                                                 : QString();
                    row.Castka = CommaAmount(line);
                    // The entry date: the statement's year, the year before
                    // for a month after the statement's.
                    if (entryDate && header->DatumVypisu.isValid()) {
                        const QString mmdd = Mid(line, 11, 14);
                        const int month = mmdd.left(2).toInt(), day = mmdd.mid(2, 2).toInt();
                        const int year = header->DatumVypisu.year() - (month > header->DatumVypisu.month() ? 1 : 0);
                        const QDate d(year, month, day);
                        if (d.isValid())
                            row.DatumOdepsani = d;
                    }
                    QString transaction;
                    const qsizetype slashes = line.indexOf(u"//"_s);
                    if (slashes >= 0) {
                        const QString code = line.mid(slashes + 2, 5).remove(u"RC"_s);
                        if (code.size() == 3)
                            transaction = code;
                    }
                    int info = -1;
                    for (int k = i + 1; k <= std::min(i + 2, last) && info < 0; ++k)
                        if (all[k].startsWith(u":86:"_s))
                            info = k;
                    if (info >= 0) {
                        int stop = info + 1;
                        while (stop <= last && !all[stop].startsWith(u":6"_s) && !all[stop].startsWith(u"-}"_s))
                            ++stop;
                        const QString after = all[info].mid(4);
                        const bool structured = !after.isEmpty() && after[0].isDigit() &&
                                                !after.startsWith(u"REF:"_s) && !after.startsWith(u"REF "_s);
                        QString text;
                        for (int k = info; k < stop; ++k) {
                            if (structured)
                                text += ReplaceTrailingChars(u' ', all[k], QChar(0));
                            else
                                text += (k == info ? QString() : u" "_s) + all[k].trimmed();
                        }
                        ReadInformation(text, structured, bankCode, transaction, row);
                    }
                    AddItem(result, std::move(row), lineNo);
                }
            }
            start = last;
        }
    });
}

}  // namespace pelorn::documents::bankfiles
