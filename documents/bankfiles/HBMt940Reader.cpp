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

// An IBAN of a Czech account ("CZ65 0800 0000 1920 0014 5399"): its bank
// code and its account in display form; false for any other text.
bool CzechIban(const QString& value, QString& account, QString& bankCode)
{
    QString iban = value;
    iban.remove(u' ');
    static const QRegularExpression pattern(u"^CZ[0-9]{22}$"_s);
    if (!pattern.match(iban.toUpper()).hasMatch())
        return false;
    bankCode = iban.mid(4, 4);
    account = ledger::DenormalizeBankAccountNumber(iban.mid(8, 16));
    return true;
}

// The counter-party of the standard subfields, where the bank's own keys
// gave none: the bank code in ?30 and the account in ?31 (a Czech IBAN in
// either, or in ?38), the name in ?32 and ?33.
void ReadCounterParty(const QString& text, THBRow& row)
{
    if (row.BaUcet.isEmpty()) {
        const QString bank = Subfield(text, u"30"_s).trimmed();
        const QString account = Subfield(text, u"31"_s).trimmed();
        static const QRegularExpression czechAccount(u"^([0-9]{1,6}-)?[0-9]{1,10}$"_s);
        QString ibanAccount, ibanBank;
        if (CzechIban(account, ibanAccount, ibanBank) || CzechIban(Subfield(text, u"38"_s), ibanAccount, ibanBank)) {
            row.BaUcet = ibanAccount;
            row.KodBanky = ibanBank;
        } else if (czechAccount.match(account).hasMatch() && !StripZeros(QString(account).remove(u'-')).isEmpty()) {
            row.BaUcet = AccountDisplay(account);
            static const QRegularExpression code(u"^[0-9]{4}$"_s);
            if (code.match(bank).hasMatch())
                row.KodBanky = bank;
        }
    }
    if (row.Text.isEmpty())
        row.Text = (Subfield(text, u"32"_s) + Subfield(text, u"33"_s)).simplified();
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
                row.KS = TrailingDigits(Subfield(text, u"20"_s), 4);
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
        ReadCounterParty(text, row);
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

namespace {

// A balance line (:60F:, :60M:, :62F:, :62M:): mark, date, currency and
// amount; a debit balance is negative.
struct TBalance {
    qint64 Hundredths = 0;
    QDate Date;
    QString Currency;
    int Line = 0;
};

TBalance ReadBalance(const QString& tagLine, const QString& value, int lineNo)
{
    static const QRegularExpression pattern(u"^([CD])([0-9]{6})([A-Z]{3})([0-9]{1,15}),([0-9]{0,2})$"_s);
    const QRegularExpressionMatch m = pattern.match(value.trimmed());
    if (!m.hasMatch())
        BadLine(lineNo, u"Chybný zůstatek „%1“"_s.arg(tagLine.trimmed()));
    TBalance b;
    b.Line = lineNo;
    b.Date = DateByMask(u"YYMMDD"_s, m.captured(2), lineNo, false);
    if (!b.Date.isValid())
        BadLine(lineNo, u"Chybné datum „%1“ v řádku „%2“"_s.arg(m.captured(2), tagLine.trimmed()));
    b.Currency = m.captured(3);
    b.Hundredths = m.captured(4).toLongLong() * 100 + m.captured(5).leftJustified(2, u'0').toLongLong();
    if (m.captured(1) == u"D"_s)
        b.Hundredths = -b.Hundredths;
    return b;
}

// One movement: its row, its signed amount and the transaction code of
// its "//" part (bank 6200).
struct TMovement {
    THBRow Row;
    qint64 Signed = 0;
    QString Transaction;
    int Line = 0;
    int EntryMonth = 0, EntryDay = 0;  // the entry date without its year; 0: none
    QStringList Information;           // the :86: line and its continuation lines
};

// The :61: line by its structure: value date, entry date (optional),
// mark (C, D, RC, RD), the third letter of the currency (optional), the
// amount with its decimal comma and the transaction type (N, F or S and
// three characters), then the references.
TMovement ReadMovement(const QString& tagLine, const QString& value, int lineNo)
{
    static const QRegularExpression pattern(
        u"^([0-9]{6})([0-9]{4})?(RC|RD|C|D)([A-Z])?([0-9]{1,15}),([0-9]{0,2})([NFS][A-Z0-9]{3})(.*)$"_s);
    const QRegularExpressionMatch m = pattern.match(value);
    if (!m.hasMatch())
        BadLine(lineNo, u"Řádek pohybu nemá tvar :61: „%1“"_s.arg(tagLine.trimmed()));
    TMovement movement;
    movement.Line = lineNo;
    THBRow& row = movement.Row;
    row.DatumSpl = DateByMask(u"YYMMDD"_s, m.captured(1), lineNo, false);
    if (!row.DatumSpl.isValid())
        BadLine(lineNo, u"Chybné datum „%1“ v řádku „%2“"_s.arg(m.captured(1), tagLine.trimmed()));
    const QString entry = m.captured(2);
    // The entry date has no year: it must be a day of some year.
    if (!entry.isEmpty() && !QDate(2000, entry.left(2).toInt(), entry.mid(2).toInt()).isValid())
        BadLine(lineNo, u"Chybné datum „%1“ v řádku „%2“"_s.arg(entry, tagLine.trimmed()));
    const QString mark = m.captured(3);
    const bool incoming = mark == u"C"_s || mark == u"RD"_s;
    row.SmerPlatby = incoming ? u"P"_s : u"V"_s;
    const qint64 hundredths = m.captured(5).toLongLong() * 100 + m.captured(6).leftJustified(2, u'0').toLongLong();
    row.Castka = double(hundredths) / 100.0;
    movement.Signed = incoming ? hundredths : -hundredths;
    if (!entry.isEmpty()) {
        movement.EntryMonth = entry.left(2).toInt();
        movement.EntryDay = entry.mid(2).toInt();
    }
    const qsizetype slashes = value.indexOf(u"//"_s);
    if (slashes >= 0) {
        const QString code = value.mid(slashes + 2, 5).remove(u"RC"_s);
        if (code.size() == 3)
            movement.Transaction = code;
    }
    return movement;
}

// One page of a statement: the lines from its :20: (or its :25:) to the
// end of its message.
struct TPage {
    int Line = 0;     // its first line
    QString Account;  // the :25: account as the file writes it
    int AccountLine = 0;
    QString Number;         // the statement number, zero-padded to 3
    bool Numbered = false;  // a :28: or :28C: line was read
    std::optional<TBalance> Opening, Closing;
    std::vector<TMovement> Movements;
};

// A statement: its pages merged.
struct TStatement {
    THBRow Header;
    int Line = 0;
    std::vector<TMovement> Movements;
    std::vector<THBDiscrepancy> Discrepancies;  // Header still to be set
    std::optional<TBalance> LastClosing;
    QString AccountText;  // the first page's :25: account as written
};

// The own account of a :25: value: a Czech IBAN, "account/bank code" (the
// part after "/" is a bank code of 4 digits and the part before it longer
// than a bank code, or with its prefix's dash), or "bank/account" (16 characters
// after the first "/", trailing blanks removed).
QString OwnAccountText(const QString& value)
{
    const QString v = value.trimmed();
    QString account, bank;
    if (CzechIban(v, account, bank))
        return account;
    const qsizetype slash = v.indexOf(u'/');
    if (slash < 0)
        return QString(v).remove(u' ');
    static const QRegularExpression bankCode(u"^[0-9]{4}$"_s);
    static const QRegularExpression accountText(u"^[0-9-]{2,17}$"_s);
    const QString left = v.left(slash).trimmed(), right = v.mid(slash + 1);
    if (bankCode.match(right.trimmed()).hasMatch() && accountText.match(left).hasMatch() &&
        (left.size() > 4 || left.contains(u'-')))
        return left;
    return ReplaceTrailingChars(u' ', right.left(16), QChar(0));
}

}  // namespace

THBParseResult ParseHBMT940(const QByteArray& bytes, const QString& seriesAccount, const QString& bankCode)
{
    return RunReader([&](THBParseResult& result) {
        const QStringList lines = DecodedLines(bytes);
        static const QRegularExpression tagPattern(u"^:([0-9]{2}[A-Z]?):(.*)$"_s);
        std::vector<TStatement> statements;
        std::optional<TPage> page;
        QString field;  // the tag of the field the next continuation line belongs to
        // A finished page: its balances against its lines, then its
        // statement (a page of the previous statement of the same account
        // and number only when its opening balance is that page's closing
        // balance).
        const auto finishPage = [&] {
            if (!page)
                return;
            TPage p = std::move(*page);
            page.reset();
            field.clear();
            if (p.Account.isEmpty())
                BadLine(p.Line, u"Výpis nemá účet (:25:)"_s);
            const QString own = bankCode == u"6200"_s ? Bank6200Account(p.Account, p.AccountLine) : p.Account;
            const QString account = HBComparableAccount(own);
            const QString number = p.Numbered ? p.Number : u"000"_s;
            TStatement* statement = nullptr;
            if (!statements.empty() && statements.back().Header.BaUcetFirmy == account &&
                statements.back().Header.CisloVypisu == number) {
                TStatement& previous = statements.back();
                if (!previous.LastClosing || !p.Opening || previous.LastClosing->Hundredths != p.Opening->Hundredths) {
                    const auto figure = [](const std::optional<TBalance>& b) {
                        return b ? QString::number(double(b->Hundredths) / 100.0, 'f', 2).replace(u'.', u',')
                                 : u"(chybí)"_s;
                    };
                    BadLine(p.Opening ? p.Opening->Line : p.Line,
                            u"Strana výpisu %1 účtu %2 začíná zůstatkem %3, předchozí strana končí zůstatkem %4"_s.arg(
                                number, ledger::DenormalizeBankAccountNumber(account), figure(p.Opening),
                                figure(previous.LastClosing)));
                }
                statement = &previous;
            } else {
                TStatement s;
                s.Line = p.Line;
                s.AccountText = p.Account;
                s.Header.BaUcetFirmy = account;
                s.Header.CisloVypisu = number;
                // The date of the statement: its closing balance's, else
                // its last movement's, else its opening balance's.
                if (p.Closing)
                    s.Header.DatumVypisu = p.Closing->Date;
                else if (!p.Movements.empty())
                    s.Header.DatumVypisu = p.Movements.back().Row.DatumSpl;
                else if (p.Opening)
                    s.Header.DatumVypisu = p.Opening->Date;
                if (p.Opening)
                    s.Header.PocatecniZustatek = double(p.Opening->Hundredths) / 100.0;
                statements.push_back(std::move(s));
                statement = &statements.back();
            }
            // The opening balance and the lines in hundredths; a sum no
            // account can hold refuses the page.
            qint64 counted = p.Opening ? p.Opening->Hundredths : 0;
            for (const TMovement& m : p.Movements)
                if (__builtin_add_overflow(counted, m.Signed, &counted))
                    BadLine(m.Line, u"Součet částek výpisu je příliš velký"_s);
            if (!p.Closing)
                statement->Discrepancies.push_back(
                    {0, p.Line, u"konečný zůstatek (:62F:)"_s, std::nullopt,
                     p.Opening ? std::optional<double>(double(counted) / 100.0) : std::nullopt});
            else if (!p.Opening)
                statement->Discrepancies.push_back(
                    {0, p.Closing->Line, u"počáteční zůstatek (:60F:)"_s, std::nullopt, std::nullopt});
            else if (counted != p.Closing->Hundredths)
                statement->Discrepancies.push_back({0, p.Closing->Line, u"konečný zůstatek"_s,
                                                    double(p.Closing->Hundredths) / 100.0, double(counted) / 100.0});
            if (p.Closing) {
                statement->Header.KonecnyZustatek = double(p.Closing->Hundredths) / 100.0;
                statement->Header.MenaCastky = p.Closing->Currency;
            } else if (p.Opening && statement->Header.MenaCastky.isEmpty())
                statement->Header.MenaCastky = p.Opening->Currency;
            statement->LastClosing = p.Closing;
            for (TMovement& m : p.Movements)
                statement->Movements.push_back(std::move(m));
        };
        for (int i = 0; i < lines.size(); ++i) {
            const int lineNo = i + 1;
            QString line = lines[i];
            // The envelope: "{1:...}{2:...}{4:" opens a message (what
            // follows "{4:" is its first line), "-}" or "-" ends one, and
            // the trailer blocks are left out.
            const qsizetype envelope = line.indexOf(u"{4:"_s);
            if (envelope >= 0) {
                finishPage();
                line = line.mid(envelope + 3);
            }
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(u"-}"_s) || trimmed == u"-"_s || trimmed.startsWith(u'{')) {
                finishPage();
                continue;
            }
            if (trimmed.isEmpty())
                continue;
            const QRegularExpressionMatch tag = tagPattern.match(line);
            if (!tag.hasMatch()) {
                // A line outside a statement (the MultiCash header lines,
                // texts between messages) is not read; inside one it
                // continues the field before it.
                if (!page)
                    continue;
                static const QStringList singleLine{u"20"_s,  u"25"_s,  u"28"_s,  u"28C"_s, u"60F"_s,
                                                    u"60M"_s, u"62F"_s, u"62M"_s, u"64"_s,  u"65"_s};
                if (field == u"86"_s)
                    page->Movements.back().Information << line;
                else if (singleLine.contains(field))
                    BadLine(lineNo, u"Řádek „%1“ nepatří k žádnému údaji výpisu"_s.arg(trimmed));
                continue;
            }
            const QString name = tag.captured(1);
            const QString value = tag.captured(2);
            if (name == u"20"_s || (!page && name == u"25"_s)) {
                finishPage();
                page.emplace();
                page->Line = lineNo;
            }
            if (!page) {
                if (name == u"61"_s || name == u"60F"_s || name == u"62F"_s || name == u"28C"_s || name == u"28"_s)
                    BadLine(lineNo, u"Údaj „%1“ stojí mimo výpis (chybí :20: a :25:)"_s.arg(trimmed));
                continue;
            }
            field = name;
            if (name == u"25"_s) {
                if (!page->Account.isEmpty())
                    BadLine(lineNo, u"Opakovaný účet (:25:) v jednom výpisu: „%1“"_s.arg(trimmed));
                page->Account = OwnAccountText(value);
                page->AccountLine = lineNo;
                if (page->Account.isEmpty())
                    BadLine(lineNo, u"Chybný účet „%1“"_s.arg(trimmed));
            } else if (name == u"28"_s || name == u"28C"_s) {
                const QString number = value.section(u'/', 0, 0).trimmed();
                static const QRegularExpression digits(u"^[0-9]{1,5}$"_s);
                if (!digits.match(number).hasMatch())
                    BadLine(lineNo, u"Chybné číslo výpisu „%1“"_s.arg(trimmed));
                page->Number = PadLeftZeros(StripZeros(number), 3);
                page->Numbered = true;
            } else if (name == u"60F"_s || name == u"60M"_s) {
                if (page->Opening)
                    BadLine(lineNo, u"Opakovaný počáteční zůstatek „%1“"_s.arg(trimmed));
                page->Opening = ReadBalance(line, value, lineNo);
            } else if (name == u"62F"_s || name == u"62M"_s) {
                if (page->Closing)
                    BadLine(lineNo, u"Opakovaný konečný zůstatek „%1“"_s.arg(trimmed));
                page->Closing = ReadBalance(line, value, lineNo);
            } else if (name == u"61"_s) {
                if (page->Closing)
                    BadLine(lineNo, u"Pohyb „%1“ stojí za konečným zůstatkem"_s.arg(trimmed));
                page->Movements.push_back(ReadMovement(line, value, lineNo));
            } else if (name == u"86"_s) {
                // The information of the movement right before it; one
                // after the balances belongs to the statement.
                if (!page->Movements.empty() && !page->Closing && page->Movements.back().Information.isEmpty())
                    page->Movements.back().Information << line;
                else
                    field = u"86S"_s;
            }
        }
        finishPage();
        if (statements.empty())
            BadLine(0, HBStructureMessage());
        for (TStatement& s : statements) {
            const size_t headerIndex = result.Rows.size();
            const QDate date = s.Header.DatumVypisu;
            AddHeader(result, s.Header, seriesAccount);
            for (THBDiscrepancy d : s.Discrepancies) {
                d.Header = headerIndex;
                result.Discrepancies.push_back(std::move(d));
            }
            for (TMovement& m : s.Movements) {
                THBRow& row = m.Row;
                row.BaUcetFirmy = s.Header.BaUcetFirmy;
                row.MenaCastky = s.Header.MenaCastky;
                // The entry date takes the statement's year, the year
                // before for a month after the statement's.
                if (m.EntryMonth > 0 && date.isValid()) {
                    const QDate d(date.year() - (m.EntryMonth > date.month() ? 1 : 0), m.EntryMonth, m.EntryDay);
                    row.DatumOdepsani = d.isValid() ? d : QDate();
                }
                if (!m.Information.isEmpty()) {
                    const QString after = m.Information.first().mid(4);
                    const bool structured = !after.isEmpty() && after[0] >= u'0' && after[0] <= u'9' &&
                                            !after.startsWith(u"REF:"_s) && !after.startsWith(u"REF "_s);
                    // A structured text is joined without a separator, so
                    // a subfield cut at a line's end ("?2", "2...") is
                    // whole again; a free text with one blank.
                    QString text;
                    for (int k = 0; k < m.Information.size(); ++k) {
                        if (structured)
                            text += ReplaceTrailingChars(u' ', m.Information[k], QChar(0));
                        else
                            text += (k == 0 ? QString() : u" "_s) + m.Information[k].trimmed();
                    }
                    ReadInformation(text, structured, bankCode, m.Transaction, row);
                }
                AddItem(result, std::move(row), m.Line);
            }
        }
    });
}

}  // namespace pelorn::documents::bankfiles
