// The payment-order writers: ABO, MBEST, GEMINI, MCC and CITIBANK.
#include "documents/bankfiles/HBOrderFiles.h"
#include "documents/bankfiles/HBReaderSupport.h"

#include "foundation/FBankAccounts.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pelorn::documents::bankfiles {

using namespace Qt::Literals::StringLiterals;

namespace {

// Padded on the right (Left) or on the left (Right) with blanks; a longer
// value stays whole.
QString Left(const QString& s, int n) { return s.leftJustified(n, u' '); }
QString Right(const QString& s, int n) { return s.rightJustified(n, u' '); }
QString Zeros(const QString& s, int n) { return PadLeftZeros(s, n); }
QString Zeros(qint64 v, int n) { return PadLeftZeros(QString::number(v), n); }
QString Blanks(int n) { return QString(n, u' '); }

// The 17 characters of the account with its dash (prefix 6, number 10).
QString Normalized(const QString& account) { return ledger::NormalizeBankAccountNumber(account); }

// Characters a bank file must not carry in a message: dropped.
QString WithoutControlMarks(QString text)
{
    for (QChar c : {u'|', u'#', u'~'})
        text.remove(c);
    return text;
}

// The file: every line followed by CR LF, in windows-1250.
THBOrderFile Done(const QStringList& lines)
{
    // Ok is set to true only here, so a refusal keeps the default, which BuildOrderFile tests
    // before it reads a file back.
    THBOrderFile f;
    f.Ok = true;
    QString text;
    // The last line gets its CR LF too, and an empty list gives an empty text.
    for (const QString& l : lines)
        text += l + u"\r\n"_s;
    // The writers count their column widths in characters. They still hold after encoding because
    // windows-1250 uses one byte for each character it contains.
    f.Bytes = EncodeWindows1250(text);
    return f;
}

// Trims the characters of codes 0 to 32 from both ends.
QString TrimControls(const QString& s)
{
    // b and e bound the part to keep, with e just past its end. The second loop stops at b, so a
    // text made up only of such characters comes back empty.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Prefix and number of an account as stored, split at its first dash.
std::pair<QString, QString> SplitAccount(const QString& account)
{
    const TBankAccountParts parts = SplitBankAccount(account);
    return {parts.Prefix, parts.Number};
}

// These codes share one writer, one extension and one dialog text. The comparison is exact,
// including case and the inner blank.
bool IsAboCode(const QString& code)
{
    for (const QString& c : {u"ABO"_s, u"ABOOL"_s, u"XML CSOB"_s, u"TXT CSOB"_s, u"XML GE-MB"_s})
        if (code == c)
            return true;
    return false;
}

// The refusal of an order that fails its checks, or nothing.
std::optional<THBOrderFile> Refused(const THBOrder& order, const std::vector<THBOrderItem>& items)
{
    // Each writer calls this first, so the checks also run when a writer is called directly and
    // not through BuildOrderFile.
    const QString reason = HBOrderRefusal(order, items);
    if (reason.isEmpty())
        return std::nullopt;
    THBOrderFile f;
    f.ErrorText = u"Chyba při exportu: %1. Export nebyl proveden."_s.arg(reason);
    return f;
}

// A symbol of the file compared as the bank reads it: without its
// leading zeros.
QString SymbolValue(const QString& symbol) { return detail::StripZeros(symbol.trimmed()); }

}  // namespace

// The final llround matters because the product is often not a whole number in binary: 1.15 *
// 100.0 gives 114.99999999999999, which truncation would turn into 114 instead of 115.
qint64 Hellers(double amount) { return std::llround(RoundEx(-2, amount) * 100.0); }

// Returns the text of the first failure found, or an empty string when the order passes. The own
// account and its bank code come first, then the items in order, each by account, bank code and
// symbols.
QString HBOrderRefusal(const THBOrder& order, const std::vector<THBOrderItem>& items)
{
    // Accepts the characters 0 to 9 and no other Unicode digits. An empty string passes, which is
    // what lets an item leave out a symbol.
    const auto digits = [](const QString& s) {
        return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    static const QRegularExpression bankCode(u"^[0-9]{4}$"_s);
    if (const QString error = BankAccountError(order.BaUcet); !error.isEmpty())
        return u"vlastní účet „%1“: %2"_s.arg(order.BaUcet, error);
    if (!bankCode.match(order.KodBanky).hasMatch())
        return u"kód banky vlastního účtu „%1“ nemá 4 číslice"_s.arg(order.KodBanky);
    for (size_t k = 0; k < items.size(); ++k) {
        const THBOrderItem& i = items[k];
        // Items are counted from 1 in the messages, so index 0 is reported as item 1.
        const QString item = u"položka %1 příkazu"_s.arg(k + 1);
        if (const QString error = BankAccountError(i.BaUcet); !error.isEmpty())
            return u"%1, účet „%2“: %3"_s.arg(item, i.BaUcet, error);
        if (!bankCode.match(i.KodBanky).hasMatch())
            return u"%1, kód banky „%2“ nemá 4 číslice"_s.arg(item, i.KodBanky);
        // The padding helpers lengthen a value but do not cut it, so a symbol over its width would
        // push the following columns of a fixed-width record to the right. The pointers refer to
        // the item's own strings and are used only within this pass of the loop.
        const struct {
            const QString* Value;
            const char16_t* Name;
            int Width;
        } symbols[] = {{&i.VarSym, u"variabilní", 10}, {&i.KonSym, u"konstantní", 4}, {&i.SpecSym, u"specifický", 10}};
        // As a constant symbol, "0308" passes, "03080" fails on its length and "03a" on its
        // letter.
        for (const auto& sym : symbols)
            if (sym.Value->size() > sym.Width || !digits(*sym.Value))
                return u"%1, %2 symbol „%3“ smí mít nejvýše %4 číslic a nic jiného"_s.arg(
                    item, QString::fromUtf16(sym.Name), *sym.Value, QString::number(sym.Width));
    }
    return {};
}

// A code counts as supported when it has an extension, so a new format needs its entry in
// HBOrderExtension as well as its branch in BuildOrderFile.
bool HasHBOrderWriter(const QString& code) { return !HBOrderExtension(code).isEmpty(); }

// Returns an empty string for an unknown code, and HasHBOrderWriter and HBOrderFileFilter rely on
// that.
QString HBOrderExtension(const QString& code)
{
    if (IsAboCode(code))
        return u"KPC"_s;
    if (code == u"MBEST"_s)
        return u"IKM"_s;
    if (code == u"GEMINI"_s)
        return u"P01"_s;
    if (code == u"MCC"_s)
        return u"CFD"_s;
    if (code == u"CITIBANK"_s)
        return u"TXT"_s;
    return {};
}

QString HBOrderFileFilter(const QString& code)
{
    const QString ext = HBOrderExtension(code);
    QString description;
    if (IsAboCode(code))
        description = u"Příkazy k úhradě ve formátu ABO"_s;
    else if (code == u"MBEST"_s)
        description = u"Příkazy k úhradě KB ve formátu MBEST"_s;
    else if (code == u"GEMINI"_s)
        description = u"Příkazy k úhradě ve formátu GEMINI"_s;
    else if (code == u"MCC"_s)
        description = u"Příkazy k úhradě ve formátu MCC"_s;
    else if (code == u"CITIBANK"_s)
        description = u"Příkazy k úhradě ve formátu CITIBANK"_s;
    const QString all = u"Všechny soubory (*)"_s;
    if (ext.isEmpty())
        return all;
    // Both cases of the extension are listed for file systems that tell them apart. MCC, for
    // example, gets the pattern (*.CFD *.cfd), followed by the entry for all files.
    return u"%1 (*.%2 *.%3);;%4"_s.arg(description, ext, ext.toLower(), all);
}

// On 5 March, document number 123 in the MCC format gives 0503123.CFD.
QString HBOrderFileName(const QString& code, const QString& doklCislo, const QDate& today)
{
    return today.toString(u"ddMM"_s) + doklCislo + u'.' + HBOrderExtension(code);
}

// Picks the writer by code, then parses the bytes it produced and compares them with the order. A
// new or changed layout therefore has to be matched in ReadOrderFile, or every export in that
// format ends in a refusal.
THBOrderFile BuildOrderFile(const QString& code, const THBOrder& order, const std::vector<THBOrderItem>& items,
                            const THBOrderSettings& settings, const THBOrderAnswers& answers, const QDateTime& now)
{
    THBOrderFile file;
    if (IsAboCode(code))
        file = BuildAboFile(order, items, settings, answers, now);
    else if (code == u"MBEST"_s)
        file = BuildMbestFile(order, items, settings, answers, now);
    else if (code == u"GEMINI"_s)
        file = BuildGeminiFile(order, items, now);
    else if (code == u"MCC"_s)
        file = BuildMccFile(order, items, settings, answers);
    else if (code == u"CITIBANK"_s)
        file = BuildCitibankFile(order, items);
    // A refused order has no bytes to read back, and returning here keeps the writer's own error
    // text.
    if (!file.Ok)
        return file;
    // The written file read back by its layout must name the same
    // accounts, amounts and symbols as the order, or it is not handed out.
    const THBOrderFileContent back = ReadOrderFile(code, file.Bytes);
    // Holds the first mismatch found; an empty text means that the file agrees with the order.
    QString difference;
    if (!back.Ok)
        difference = back.Message;
    else if (back.Items.size() != items.size())
        difference = u"počet položek %1 místo %2"_s.arg(back.Items.size()).arg(items.size());
    // A failed read or a different item count has already filled difference, so the loop body runs
    // only when both lists have the same length and back.Items[k] exists.
    for (size_t k = 0; difference.isEmpty() && k < items.size(); ++k) {
        const THBOrderItem& want = items[k];
        const THBOrderItem& got = back.Items[k];
        const QString item = u"položka %1 příkazu"_s.arg(k + 1);
        // Both sides are normalized because the layouts write accounts differently, some without
        // the dash or the leading zeros. For the same reason symbols are compared without zeros:
        // MBEST writes 308 as 0000000308. Amounts are compared in whole hellers, not as doubles.
        if (ledger::NormalizeBankAccountNumber(got.BaUcet) != ledger::NormalizeBankAccountNumber(want.BaUcet) ||
            got.KodBanky.trimmed() != want.KodBanky.trimmed())
            difference = u"%1 se čte jako účet %2/%3 místo %4/%5"_s.arg(item, got.BaUcet, got.KodBanky, want.BaUcet,
                                                                        want.KodBanky);
        else if (Hellers(got.Castka) != Hellers(want.Castka))
            difference = u"%1 se čte s jinou částkou"_s.arg(item);
        else if (SymbolValue(got.VarSym) != SymbolValue(want.VarSym) ||
                 SymbolValue(got.KonSym) != SymbolValue(want.KonSym) ||
                 SymbolValue(got.SpecSym) != SymbolValue(want.SpecSym))
            difference = u"%1 se čte s jinými symboly"_s.arg(item);
    }
    if (difference.isEmpty())
        return file;
    // A fresh object is returned so that the bytes of the rejected file do not travel with the
    // error.
    THBOrderFile refused;
    refused.ErrorText =
        u"Chyba při exportu: zapsaný soubor neodpovídá příkazu (%1). Export nebyl proveden."_s.arg(difference);
    return refused;
}

// Writes a header, one accounting file with one group, a line per item and the two closing lines.
// The bank code of the own account, not the format code, decides which variant of the header and
// items is used.
THBOrderFile BuildAboFile(const THBOrder& order, const std::vector<THBOrderItem>& items, const THBOrderSettings& s,
                          const THBOrderAnswers& answers, const QDateTime& now)
{
    if (std::optional<THBOrderFile> refused = Refused(order, items))
        return *refused;
    const QString k = order.KodBanky;
    const QString today = now.date().toString(u"ddMMyy"_s);
    const QString t = order.Inkaso ? u"1502"_s : u"1501"_s;
    const bool b2400 = k == u"2400"_s || k == u"5500"_s;
    QStringList lines;
    // The header: the account's own client number, interval and fixed
    // part of the code; the secret part of the code is never written.
    if (k == u"3400"_s)
        lines << u"UHL1"_s + today + Left(s.ZkrNazev, 20) + QString(28, u'0');
    else {
        // Works on a copy because the settings are const. For the two bank codes of b2400, @ is
        // dropped and a to z become capitals, while accented letters stay as they are.
        QString name = s.ZkrNazev;
        if (b2400) {
            name.remove(u'@');
            for (QChar& c : name)
                if (c >= u'a' && c <= u'z')
                    c = QChar(c.unicode() - 32);
        }
        // The widths add up to 58 characters, the same as in the 3400 header with its 28 zeros.
        // Left only pads, so the settings must already fit their columns.
        lines << u"UHL1"_s + today + Left(name, 20) + Left(s.CisloKlienta, 10) + Left(s.IntervalOd, 3) +
                     Left(s.IntervalDo, 3) + Left(s.PevnaCastKlice, 6) + Blanks(6);
    }
    if (k == u"3400"_s || k == u"0300"_s)
        lines << u"1 "_s + t + u" 000000 "_s + Left(k, 4);
    else if (b2400)
        lines << u"1 "_s + t + u" 111111 "_s + Left(k, 4);
    else {
        // For 0100 the number comes from the user's answer, padded to three digits (7 becomes
        // 007), or is 001 when there is no answer. Other banks use the start of the client's
        // interval.
        const QString number =
            k == u"0100"_s
                ? (answers.AccountingFileNumber ? Zeros(QString::number(*answers.AccountingFileNumber), 3) : u"001"_s)
                : s.IntervalOd;
        // Number and branch are joined without a blank: 007 and branch 123 give "1 1501 007123
        // 0100" for a payment order.
        lines << u"1 "_s + t + u' ' + Left(number, 3) + Left(s.CisloPobocky, 3) + u' ' + Left(k, 4);
    }
    // The total is taken from the order's Celkem and not added up from the items, so the caller
    // must keep the two in agreement. It is written in hellers: 1250.50 becomes 125050.
    lines << u"2 "_s + Normalized(order.BaUcet) + u' ' + QString::number(Hellers(order.Celkem)) + u' ' +
                 order.DatumSpl.toString(u"ddMMyy"_s);
    for (const THBOrderItem& i : items) {
        // No blank follows the bank code because the constant symbol is joined to it as one field:
        // 0800 and 0308 give 08000308.
        QString record = Normalized(i.BaUcet) + u' ' + QString::number(Hellers(i.Castka)) + u' ' + i.VarSym + u' ' +
                         Left(i.KodBanky, 4);
        // This variant pads the constant symbol with blanks instead of zeros, writes 0 for an
        // empty specific symbol and carries no message.
        if (k == u"3400"_s)
            record += Left(i.KonSym, 4) + u' ' + (i.SpecSym.isEmpty() ? u"0"_s : i.SpecSym);
        else
            record += Left(Zeros(i.KonSym, 4), 4) + u' ' + i.SpecSym + u' ' +
                      (i.Zprava.isEmpty() ? QString() : u"AV:"_s + WithoutControlMarks(i.Zprava));
        // An item without a specific symbol and message ends in blanks, which are cut off here.
        lines << TrimControls(record);
    }
    lines << u"3 +"_s << u"5 +"_s;
    return Done(lines);
}

// Writes fixed-width records: a header, one record per item and a trailer. Each is 351 characters
// long when its values fit their columns, so a change to one width must be balanced in the blanks
// that fill up the record.
THBOrderFile BuildMbestFile(const THBOrder& order, const std::vector<THBOrderItem>& items, const THBOrderSettings& s,
                            const THBOrderAnswers& answers, const QDateTime& now)
{
    if (std::optional<THBOrderFile> refused = Refused(order, items))
        return *refused;
    // The day number selects a block of 1000 record numbers: with r = 3 the second item gets 2 *
    // 1000 + 2, written as 02002. The clamp keeps the block start within the five digits, and
    // orders of up to 1000 items stay inside their block.
    const int r = std::clamp(answers.DayNumber, 1, 99);
    const QDate today = now.date();
    const QString station = Right(Zeros(s.CisloStanice, 6), 6);
    QStringList lines;
    lines << u"HI000"_s + station + today.toString(u"yyMMdd"_s) + Blanks(30) + Left(s.CisloKlienta, 10) +
                 Left(s.IdentPorizovatele, 20) + Blanks(274);
    // Without the dash the account takes 16 characters, the width its column has in the record.
    const QString own = Normalized(order.BaUcet).remove(u'-');
    // Adding the rounded hellers as integers makes the trailer total exactly the sum of the
    // amounts written in the items.
    qint64 sum = 0;
    int n = 0;
    for (const THBOrderItem& i : items) {
        ++n;
        const qint64 hellers = Hellers(i.Castka);
        sum += hellers;
        const QString partner = Normalized(i.BaUcet).remove(u'-');
        // The own account comes first for payments and collections alike; the 1 or 0 after the
        // amount tells them apart. The variable and specific symbols are written twice, once after
        // each account.
        lines << u"01"_s + Zeros(qint64(r - 1) * 1000 + n, 5) + today.toString(u"yyyyMMdd"_s) +
                     order.DatumSpl.toString(u"yyyyMMdd"_s) + u"CZK"_s + Zeros(hellers, 15) +
                     (order.Inkaso ? u"1"_s : u"0"_s) + u"0000"_s + Zeros(i.KonSym, 10) +
                     Left(WithoutControlMarks(i.Zprava), 140) + u"000"_s + Right(order.KodBanky, 4) + own +
                     Zeros(i.VarSym, 10) + Zeros(i.SpecSym, 10) + Right(i.Poznamka, 30) + u"000"_s +
                     Right(i.KodBanky, 4) + partner + Zeros(i.VarSym, 10) + Zeros(i.SpecSym, 10) + Blanks(39);
    }
    lines << u"TI000"_s + station + today.toString(u"yyMMdd"_s) + Zeros(n, 6) + Zeros(sum, 18) + Blanks(310);
    return Done(lines);
}

// Each item is one line that repeats the order's own data; there is no header or trailer, so an
// order without items gives an empty file.
THBOrderFile BuildGeminiFile(const THBOrder& order, const std::vector<THBOrderItem>& items, const QDateTime& now)
{
    if (std::optional<THBOrderFile> refused = Refused(order, items))
        return *refused;
    QStringList lines;
    const auto [ownPrefix, ownNumber] = SplitAccount(order.BaUcet);
    int n = 0;
    for (const THBOrderItem& i : items) {
        const auto [prefix, number] = SplitAccount(i.BaUcet);
        // The columns before the message take 111 characters. The message has no fixed width and
        // must stay last, where its length cannot shift anything.
        lines << Zeros(++n, 6) + (order.Inkaso ? u"32"_s : u"11"_s) + now.date().toString(u"yyMMdd"_s) +
                     Left(order.KodBanky, 4) + Blanks(3) + Left(i.KodBanky, 4) + Blanks(3) +
                     Zeros(Hellers(i.Castka), 15) + order.DatumSpl.toString(u"yyMMdd"_s) + Zeros(i.KonSym, 10) +
                     Zeros(i.VarSym, 10) + Zeros(i.SpecSym, 10) + Zeros(ownPrefix, 6) + Zeros(ownNumber, 10) +
                     Zeros(prefix, 6) + Zeros(number, 10) + i.Zprava;
    }
    return Done(lines);
}

THBOrderFile BuildMccFile(const THBOrder& order, const std::vector<THBOrderItem>& items, const THBOrderSettings& s,
                          const THBOrderAnswers& answers)
{
    if (std::optional<THBOrderFile> refused = Refused(order, items))
        return *refused;
    // An account as its prefix and number without leading zeros.
    const auto account = [](const QString& stored) {
        // An account with a dash loses the leading zeros of both parts: 000019-0012345678 becomes
        // 19 and 12345678. One without a dash is taken whole as the number, with an empty prefix.
        const qsizetype dash = stored.indexOf(u'-');
        if (dash < 0)
            return std::pair<QString, QString>{QString(), stored};
        return std::pair<QString, QString>{detail::StripZeros(stored.left(dash)),
                                           detail::StripZeros(stored.mid(dash + 1))};
    };
    // Cuts the name to 35 characters and puts a single blank in place of an empty one, so the DI
    // and KI lines always have a value.
    const auto name = [](const QString& n) {
        const QString upper = n.trimmed().left(35).toUpper();
        return upper.isEmpty() ? u" "_s : upper;
    };
    const auto [ownPrefix, ownNumber] = account(order.BaUcet);
    const QString ownName = name(s.CompanyName);
    // Numbers the items onward from the day number: starting at 5, three items get 5, 6 and 7.
    qint64 s1 = answers.DayNumber;
    QStringList lines;
    for (const THBOrderItem& i : items) {
        const auto [prefix, number] = account(i.BaUcet);
        const QString partnerName = name(i.PartnerName);
        const QString specSym = i.SpecSym.isEmpty() ? u"0"_s : i.SpecSym;
        // In a payment the own account is the debtor and the partner the creditor. A collection
        // swaps the accounts here and the names in the DI and KI lines below, and the two swaps
        // must stay in step.
        const bool collection = order.Inkaso;
        const QString debtorPrefix = collection ? prefix : ownPrefix;
        const QString debtorNumber = collection ? number : ownNumber;
        const QString creditorPrefix = collection ? ownPrefix : prefix;
        const QString creditorNumber = collection ? ownNumber : number;
        lines << u"HD:"_s + (collection ? u"32"_s : u"11"_s) + u' ' + order.DatumSpl.toString(u"yyMMdd"_s) + u' ' +
                     Zeros(order.KodBanky, 4) + u' ' + QString::number(s1) + u' ' + Zeros(i.KodBanky, 4);
        lines << u"KC:"_s + QString::number(Hellers(i.Castka)) + u" 000000 CZK"_s;
        // The blank is written even when the prefix is empty, which keeps the number in second
        // place.
        lines << u"UD:"_s + debtorPrefix.trimmed() + u' ' + Zeros(debtorNumber, 10);
        lines << u"AD:"_s + specSym;
        lines << u"DI:"_s + (collection ? partnerName : ownName);
        lines << u"UK:"_s + creditorPrefix.trimmed() + u' ' + creditorNumber;
        lines << u"AK:"_s + specSym;
        lines << u"KI:"_s + (collection ? ownName : partnerName);
        lines << u"EC:"_s + Zeros(i.KonSym, 4);
        lines << u"ZD:"_s + Zeros(i.VarSym, 10);
        lines << u"ZK:"_s + Zeros(i.VarSym, 10);
        // An item without a message gets no AV line at all, so the number of lines per item
        // varies.
        if (!i.Zprava.isEmpty())
            lines << u"AV:"_s + i.Zprava.toUpper();
        ++s1;
    }
    const QString total = Zeros(qint64(items.size()), 9) + u' ' + QString::number(Hellers(order.Celkem));
    // The total goes to S1 for payments and to S3 for collections, and the other line gets zeros.
    // Two payments of 1500.00 in all give "S1:000000002 150000" and "S3:000000000 000".
    lines << u"S1:"_s + (order.Inkaso ? u"000000000 000"_s : total);
    lines << u"S3:"_s + (order.Inkaso ? total : u"000000000 000"_s);
    return Done(lines);
}

// Writes one comma-separated line per item and a closing line of type 9 with the sum. The amounts
// and the leading type digit stand without quotes.
THBOrderFile BuildCitibankFile(const THBOrder& order, const std::vector<THBOrderItem>& items)
{
    if (std::optional<THBOrderFile> refused = Refused(order, items))
        return *refused;
    const auto quoted = [](const QString& v) { return u'"' + v + u'"'; };
    // The sign is written separately because integer division would lose it for small amounts: -50
    // hellers give 0 and 50, written as -0.50. The remainder is padded to two digits, so 125005
    // becomes 1250.05.
    const auto amount = [](qint64 hellers) {
        return u"%1%2.%3"_s.arg(hellers < 0 ? u"-"_s : QString())
            .arg(std::llabs(hellers) / 100)
            .arg(std::llabs(hellers) % 100, 2, 10, QChar(u'0'));
    };
    // Without the dash, characters 0 to 5 are the prefix and the ten from position 6 are the
    // number, which alone is written.
    const QString own = Normalized(order.BaUcet).remove(u'-').mid(6, 10);
    QStringList lines;
    qint64 sum = 0;
    int n = 0;
    for (const THBOrderItem& i : items) {
        // The dash is kept here, so the prefix is at positions 0 to 5 and the number starts at 7,
        // not at 6 as in own.
        const QString partner = Normalized(i.BaUcet);
        QString message;
        // Diacritics go first so that an accented letter survives as its plain capital instead of
        // being dropped by the filter below.
        for (QChar c : StripCzechDiacritics(i.Zprava)) {
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
            // The permitted set has no quotation mark, and quoted does not escape one, so this
            // filter keeps a message from ending its field early.
            if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || QStringView(u" ()+-./:?").contains(c))
                message += c;
        }
        const qint64 hellers = Hellers(i.Castka);
        sum += hellers;
        lines << QStringList{order.Inkaso ? u"2"_s : u"1"_s,
                             quoted(Zeros(++n, 3)),
                             quoted(own),
                             quoted(QString()),
                             quoted(order.DatumSpl.toString(u"ddMMyyyy"_s)),
                             amount(hellers),
                             quoted(detail::StripZeros(partner.left(6))),
                             quoted(detail::StripZeros(partner.mid(7, 10))),
                             quoted(i.KodBanky),
                             quoted(i.KonSym),
                             quoted(i.VarSym),
                             quoted(i.SpecSym),
                             quoted(message)}
                     .join(u',');
    }
    // The closing line continues the numbering of the items: after three items it carries 004.
    lines << u"9,"_s + quoted(Zeros(n + 1, 3)) + u',' + amount(sum);
    return Done(lines);
}

}  // namespace pelorn::documents::bankfiles
