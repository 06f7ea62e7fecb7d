// The readers of the line-oriented statement files: ABO (standard and
// internal account order), MBEST and the comma-separated CITIBANK form.
#include "documents/bankfiles/HBReaderSupport.h"
#include "documents/bankfiles/HBStatementRows.h"

#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QSet>

namespace pelorn::documents::bankfiles {

using namespace Qt::Literals::StringLiterals;
using namespace detail;

namespace {

// The display form of a 16-digit account text.
QString DisplayAccount(const QString& account) { return ledger::DenormalizeBankAccountNumber(account); }

}  // namespace

namespace {

// The movement codes of an ABO layout and whether its record carries the
// item's currency. The published layout (and most banks): 1 debit, 2
// credit, 4 reversal of a debit, 5 reversal of a credit, the ISO code of
// the currency at 119-122. The savings bank (0800): 1 debit, 2 credit, 3
// reversal of a debit, 4 reversal of a credit, and its own data at 119-122.
struct TAboLayout {
    // The defaults are the layout used for any bank without its own entry in AboLayoutOfBank. The
    // item branch of ParseHBAbo compares the record's code with these four characters, so they
    // must stay different from each other within one layout.
    QChar Debit = u'1', Credit = u'2', DebitReversal = u'4', CreditReversal = u'5';
    bool Currency = true;
};

// Chooses the layout by bank code alone, so the same file reads differently under another code: an
// item coded 4 is money coming in under the default layout, but money going out for 0800, where 4
// reverses a credit.
TAboLayout AboLayoutOfBank(const QString& bankCode)
{
    if (bankCode.trimmed() == u"0800"_s)
        return {u'1', u'2', u'3', u'4', false};
    // An empty or unlisted bank code ends here and gets the member defaults.
    return {};
}

// A sign of the 074 record: a balance carries "+" or "-", a turnover "0"
// (or "+") or "-".
int AboSign(QStringView sign, bool turnover, int lineNo, const QString& what)
{
    // The minus is accepted for turnovers too, so a stated turnover can be negative, as when the
    // reversals of a kind exceed its postings.
    if (sign == u"-")
        return -1;
    if (sign == u"+" || (turnover && sign == u"0"))
        return 1;
    // BadLine has to leave the function by itself, as no value is returned after it. A balance
    // signed "0" also ends here, because "0" is accepted for turnovers only.
    BadLine(lineNo, u"Chybné znaménko %1 „%2“"_s.arg(what, sign));
}

// What a statement's items add up to, in hundredths: by their posting kind
// (a reversal lowers the turnover of its kind) and by the direction of the
// money.
struct TAboSums {
    // A debit of 100.00 and a debit reversal of 30.00 leave Debit at 70.00 and Credit at 0.
    qint64 Debit = 0, Credit = 0;  // by kind
    // The same two items give Out 100.00 and In 30.00, since nothing is subtracted here. Both
    // pairs are kept because a statement may state its turnovers in either way.
    qint64 Out = 0, In = 0;        // by direction
};

}  // namespace

// Walks the records once: each 074 closes the checks of the statement before it and opens a new
// one, and each 075 becomes an item that looks ahead for its own 076 and 078 lines. The
// internalOrder flag affects only the own account and the counter-account, which are put into
// standard order; every other position is read alike.
THBParseResult ParseHBAbo(const QByteArray& bytes, const QString& seriesAccount, bool internalOrder,
                          const QString& bankCode)
{
    return RunReader([&](THBParseResult& result) {
        // The lines are read as views into the decoded text: a statement
        // file of many movements is cut without a string per line or field.
        const QString text = DecodeWindows1250(bytes);
        // The views in lines, and headerAccount below, point into text, so text must stay
        // unchanged and alive until the reader ends.
        const std::vector<QStringView> lines = LineViews(text);
        if (lines.empty() || !lines.front().startsWith(u"074"))
            BadLine(1, HBStructureMessage());
        // A line gives at most one row, so the number of lines is an upper bound for the
        // reservation.
        result.Rows.reserve(lines.size());
        const TAboLayout layout = AboLayoutOfBank(bankCode);
        const auto field = [](QStringView line, int from, int to) { return MidView(line, from, to).toString(); };
        // One suffix serves the whole file. It advances with each repeated number, whichever
        // number that is, and does not start again for a new one.
        QString suffix = u"001"_s;
        QSet<QString> numbers;  // the statement numbers written, upper-cased
        std::optional<THBRow> header;
        size_t headerIndex = 0;
        int headerLine = 0;
        QStringView headerAccount;  // positions 4-19 of the statement's 074, as written
        // Amounts are kept as whole hundredths so that the comparisons in reconcile are exact;
        // they become double only when stored in a row or a discrepancy.
        qint64 oldBalance = 0, newBalance = 0, debit = 0, credit = 0;
        TAboSums sums;
        const QString currency = CurrencySymbol();
        const QString incoming = u"P"_s, outgoing = u"V"_s;
        // The statement's figures against its items: old + credit - debit
        // is the new balance, and the items give the turnovers, counted by
        // their kind or by their direction.
        const auto reconcile = [&] {
            // The first 074 calls this before any statement has been read, so there is nothing to
            // compare yet.
            if (!header)
                return;
            const auto add = [&](const char16_t* what, qint64 stated, qint64 counted) {
                result.Discrepancies.push_back({headerIndex, headerLine, QString::fromUtf16(what),
                                                double(stated) / 100.0, double(counted) / 100.0});
            };
            // With an old balance of 1000.00, credit 200.00 and debit 50.00, the new balance must
            // be 1150.00; any other figure is recorded as a discrepancy and the reading goes on.
            if (oldBalance + credit - debit != newBalance)
                add(u"nový zůstatek", newBalance, oldBalance + credit - debit);
            // Both turnovers must agree under the same way of counting. A debit that fits by kind
            // together with a credit that fits only by direction does not pass.
            const bool byKind = sums.Debit == debit && sums.Credit == credit;
            const bool byDirection = sums.Out == debit && sums.In == credit;
            if (!byKind && !byDirection) {
                // When neither way fits, the counts by kind are the ones reported, and only for
                // the side that differs. At least one side does, because byKind is false here.
                if (sums.Debit != debit)
                    add(u"obrat debet", debit, sums.Debit);
                if (sums.Credit != credit)
                    add(u"obrat kredit", credit, sums.Credit);
            }
        };
        for (size_t i = 0; i < lines.size(); ++i) {
            const QStringView line = lines[i];
            const int lineNo = int(i) + 1;
            const QStringView type = line.left(3);
            if (type == u"074") {
                // This must run before the figures below are overwritten, as it still needs the
                // previous statement's balances, turnovers, sums and header position.
                reconcile();
                RequireFields(line, lineNo, u"074"_s,
                              {{4, 19, u"číslo účtu"},
                               {20, 39, u"název účtu"},
                               {40, 45, u"datum starého zůstatku"},
                               {46, 59, u"starý zůstatek"},
                               {60, 60, u"znaménko starého zůstatku"},
                               {61, 74, u"nový zůstatek"},
                               {75, 75, u"znaménko nového zůstatku"},
                               {76, 89, u"obrat debet"},
                               {90, 90, u"znaménko obratu debet"},
                               {91, 104, u"obrat kredit"},
                               {105, 105, u"znaménko obratu kredit"},
                               {106, 108, u"číslo výpisu"},
                               {109, 114, u"datum výpisu"}});
                THBRow row;
                // Kept as written, before any reordering, because the 075 records are compared
                // with it in the same raw form.
                headerAccount = MidView(line, 4, 19);
                row.BaUcetFirmy = headerAccount.toString();
                if (internalOrder)
                    row.BaUcetFirmy = ledger::AboAccountToStandard(row.BaUcetFirmy);
                // Each figure's digits, then its sign.
                const auto figure = [&line, lineNo](int from, int to, bool turnover, const QString& name) {
                    const qint64 hundredths = HundredthsValue(MidView(line, from, to), lineNo);
                    // The sign stands in the position right after the digits: the old balance in
                    // 46-59 takes its sign from 60. Digits 12345 with "-" give -12345, which is
                    // -123.45.
                    return AboSign(MidView(line, to + 1, to + 1), turnover, lineNo, name) * hundredths;
                };
                oldBalance = figure(46, 59, false, u"starého zůstatku"_s);
                newBalance = figure(61, 74, false, u"nového zůstatku"_s);
                debit = figure(76, 89, true, u"obratu debet"_s);
                credit = figure(91, 104, true, u"obratu kredit"_s);
                row.PocatecniZustatek = double(oldBalance) / 100.0;
                row.KonecnyZustatek = double(newBalance) / 100.0;
                row.ObratDebet = double(debit) / 100.0;
                row.ObratKredit = double(credit) / 100.0;
                const QString number = field(line, 106, 108);
                // The comparison ignores case. Three statements numbered 005 become "005", then
                // "005/001", then "005/" with the suffix that IncAlphaNum gives after 001.
                const bool repeated = numbers.contains(number.toUpper());
                if (repeated) {
                    row.CisloVypisu = number + u'/' + suffix;
                    suffix = IncAlphaNum(suffix);
                } else
                    row.CisloVypisu = number;
                // The number is stored with its suffix, so a later statement whose own number has
                // that full form would also count as repeated.
                numbers.insert(row.CisloVypisu.toUpper());
                row.DatumVypisu = RequiredDate(u"DDMMYY"_s, MidView(line, 109, 114), lineNo);
                // The copy is taken before the row is moved into AddHeader below; the items take
                // their own account and statement date from it.
                header = row;
                // Read before AddHeader runs, so it is the index the header row is about to take.
                // The discrepancies found later refer to the header by this index.
                headerIndex = result.Rows.size();
                headerLine = lineNo;
                // The sums belong to one statement, so they start from zero here, after reconcile
                // has used the previous ones.
                sums = {};
                AddHeader(result, std::move(row), seriesAccount);
            } else if (type == u"075") {
                if (!header)
                    BadLine(lineNo, HBStructureMessage());
                RequireFields(line, lineNo, u"075"_s,
                              {{4, 19, u"číslo účtu"},
                               {20, 35, u"číslo protiúčtu"},
                               {36, 48, u"číslo dokladu"},
                               {49, 60, u"částka"},
                               {61, 61, u"kód účtování"},
                               {62, 71, u"variabilní symbol"},
                               {72, 81, u"kód banky a konstantní symbol"},
                               {82, 91, u"specifický symbol"},
                               {92, 97, u"datum valuty"},
                               {98, 117, u"text"},
                               {118, 118, u"kód změny položky"},
                               {119, 122, u"kód měny"},
                               {123, 128, u"datum splatnosti"}});
                // The raw texts are compared, so an item's account must repeat the header's digits
                // exactly, leading zeros included. The display form is used only in the message.
                if (MidView(line, 4, 19) != headerAccount)
                    BadLine(lineNo, u"Položka patří k účtu %1, výpis je z účtu %2"_s.arg(
                                        ledger::DenormalizeBankAccountNumber(field(line, 4, 19)),
                                        ledger::DenormalizeBankAccountNumber(headerAccount.toString())));
                THBRow row;
                row.BaUcetFirmy = header->BaUcetFirmy;
                row.DatumVypisu = header->DatumVypisu;
                QString account = field(line, 20, 35);
                if (internalOrder)
                    account = ledger::AboAccountToStandard(account);
                row.BaUcet = DisplayAccount(account);
                const qint64 hundredths = HundredthsValue(MidView(line, 49, 60), lineNo);
                row.Castka = double(hundredths) / 100.0;
                // Positions are counted from 1 and the view is indexed from 0, so index 60 is
                // position 61, the posting code checked above.
                const QChar code = line[60];
                // The amount itself carries no sign; the direction of an item comes from this code
                // alone. Each branch updates one sum by kind and one by direction, and reconcile
                // depends on both being kept.
                if (code == layout.Debit) {
                    row.SmerPlatby = outgoing;
                    sums.Debit += hundredths;
                    sums.Out += hundredths;
                } else if (code == layout.Credit) {
                    row.SmerPlatby = incoming;
                    sums.Credit += hundredths;
                    sums.In += hundredths;
                } else if (code == layout.DebitReversal) {
                    // Reversing a debit returns money to the account: the item is incoming, yet it
                    // lowers the debit turnover instead of raising the credit one.
                    row.SmerPlatby = incoming;
                    sums.Debit -= hundredths;
                    sums.In += hundredths;
                } else if (code == layout.CreditReversal) {
                    // The mirror case: taking back a credit is an outgoing item that lowers the
                    // credit turnover.
                    row.SmerPlatby = outgoing;
                    sums.Credit -= hundredths;
                    sums.Out += hundredths;
                } else
                    BadLine(lineNo,
                            u"Neznámý kód účtování „%1“ (formát ABO banky %2)"_s.arg(
                                QString(code), bankCode.trimmed().isEmpty() ? u"neuvedené"_s : bankCode.trimmed()));
                row.VS = StripZeros(MidView(line, 62, 71).trimmed());
                // The field checked as 72-81 holds two values: the bank code in 74-77 and the
                // constant symbol in 78-81. Positions 72-73 are not used.
                row.KodBanky = field(line, 74, 77);
                row.KS = field(line, 78, 81);
                row.SS = StripZeros(MidView(line, 82, 91).trimmed());
                row.Text = field(line, 98, 117);
                row.DatumSpl = DateByMask(u"DDMMYY"_s, MidView(line, 123, 128), lineNo, false);
                // The local currency is the starting value; it is replaced below when the record
                // names a currency of its own.
                row.MenaPlatby = currency;
                const QStringView currencyNumber = MidView(line, 119, 122);
                // Blanks or zeros mean that no currency is stated, and the row keeps the local
                // one. The layout is tested first because for 0800 these positions hold other
                // data, which would be refused as an unknown currency.
                if (layout.Currency && !StripZeros(currencyNumber.trimmed()).isEmpty()) {
                    const THBCurrency c = HBCurrencyByNumber(currencyNumber.toString());
                    if (c.Code.isEmpty())
                        BadLine(lineNo, u"Neznámý kód měny „%1“"_s.arg(currencyNumber));
                    row.MenaCastky = c.Code;
                    row.MenaPlatby = c.Code;
                    row.CastkaPlatby = row.Castka;
                }
                // The loop has no branch for 076 and 078, so they are read from here, as part of
                // the 075 before them. Past the end of the file the views are empty and match no
                // record type.
                const QStringView next = i + 1 < lines.size() ? lines[i + 1] : QStringView();
                const QStringView afterNext = i + 2 < lines.size() ? lines[i + 2] : QStringView();
                if (next.startsWith(u"076")) {
                    // The record checked is the following one, so its own line number, lineNo + 1,
                    // is passed for any error message.
                    RequireFields(next, lineNo + 1, u"076"_s,
                                  {{4, 29, u"identifikace transakce"}, {30, 35, u"datum odepsání"}});
                    row.DatumOdepsani = DateByMask(u"DDMMYY"_s, MidView(next, 30, 35), lineNo + 1, false);
                }
                // The message is taken from a 078 right after the item, or from one two lines on,
                // as in 075, 076, 078. When the next line is another 075, the 078 behind it
                // belongs to that item and is left to it.
                if (next.startsWith(u"078"))
                    row.AV = field(next, 4, 33);
                else if (!next.startsWith(u"075") && afterNext.startsWith(u"078"))
                    row.AV = field(afterNext, 4, 33);
                AddItem(result, std::move(row), lineNo);
            }
        }
        // No further 074 follows the last statement, so its figures are checked here.
        reconcile();
    });
}

// Line type 51 opens a statement and 52 adds an item to it; other types are passed over. No
// balances or turnovers are read, so nothing is reconciled here.
THBParseResult ParseHBMbest(const QByteArray& bytes, const QString& seriesAccount)
{
    return RunReader([&](THBParseResult& result) {
        const QStringList lines = DecodedLines(bytes);
        // The leading HO line only identifies the format and gives no row.
        if (lines.isEmpty() || !lines.first().startsWith(u"HO"_s))
            BadLine(1, HBStructureMessage());
        std::optional<THBRow> header;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const int lineNo = i + 1;
            const QString type = line.left(2);
            if (type == u"51"_s) {
                THBRow row;
                row.BaUcetFirmy = Mid(line, 3, 18);
                row.DatumVypisu = RequiredDate(u"YYYYMMDD"_s, Mid(line, 19, 26), lineNo);
                const QString number = Mid(line, 27, 29);
                // A number of zeros, blanks or anything not numeric converts to 0 and leaves
                // CisloVypisu unset. A real one is kept as text, so "007" keeps its zeros.
                if (number.toInt() != 0)
                    row.CisloVypisu = number;
                header = row;
                AddHeader(result, std::move(row), seriesAccount);
            } else if (type == u"52"_s) {
                // The file begins with HO rather than 51, so an item can come before any
                // statement; it is refused, as it would have no account or date to take over.
                if (!header)
                    BadLine(lineNo, HBStructureMessage());
                THBRow row;
                row.BaUcetFirmy = header->BaUcetFirmy;
                row.DatumVypisu = header->DatumVypisu;
                row.BaUcet = DisplayAccount(Mid(line, 24, 39));
                row.KodBanky = Mid(line, 43, 46);
                const QString code = Mid(line, 47, 47);
                // Codes 1 and 2 are incoming, 0 and 3 outgoing. Unlike in the ABO reader, another
                // code does not stop the reading; the direction is left empty.
                row.SmerPlatby = code == u"1"_s || code == u"2"_s   ? u"P"_s
                                 : code == u"0"_s || code == u"3"_s ? u"V"_s
                                                                    : QString();
                row.MenaPlatby = Mid(line, 48, 50);
                row.Castka = HundredthsAmount(Mid(line, 51, 65), lineNo);
                row.VS = StripZeros(Mid(line, 118, 127).trimmed());
                row.KS = Mid(line, 138, 141);
                row.SS = StripZeros(Mid(line, 148, 157).trimmed());
                row.DatumSpl = DateByMask(u"YYYYMMDD"_s, Mid(line, 168, 175), lineNo, false);
                row.DatumOdepsani = DateByMask(u"YYYYMMDD"_s, Mid(line, 184, 191), lineNo, false);
                row.AV = Mid(line, 270, 299);
                row.Text = Mid(line, 440, 469);
                AddItem(result, std::move(row), lineNo);
            }
        }
    });
}

namespace {

// Field N (1-based) of a CITIBANK line: every comma separates, the
// straight double quote and the closing typographic one are removed.
QString CitiField(const QStringList& fields, int n)
{
    // A field past the end of the line counts as empty, which lets the caller ask for numbers as
    // high as 38 without checking the length of the line first.
    if (n < 1 || n > fields.size())
        return {};
    QString f = fields[n - 1];
    f.remove(u'"');
    f.remove(QChar(0x201D));
    return f;
}

// A numeric field: "." and "," both stand for the decimal comma
// ("1.234" is one and 234 thousandths); empty gives 0.
double CitiAmountDot(const QStringList& fields, int n, int line)
{
    QString t = CitiField(fields, n);
    // DecimalAmount is given the comma as its decimal mark, so "1234.50" has to be passed as
    // "1234,50".
    t.replace(u'.', u',');
    return DecimalAmount(t, u',', QString(), line);
}

}  // namespace

// The first field gives the line type: 1 opens a statement, 2 adds an item, and others are passed
// over. As with MBEST, no balances are read.
THBParseResult ParseHBCitibank(const QByteArray& bytes, const QString& seriesAccount)
{
    return RunReader([&](THBParseResult& result) {
        const QStringList lines = DecodedLines(bytes);
        // CitiField removes the quotes, so a first field written as 1 or as "1" is accepted alike.
        if (lines.isEmpty() || CitiField(lines.first().split(u','), 1) != u"1"_s)
            BadLine(1, HBStructureMessage());
        std::optional<THBRow> header;
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(u',');
            const int lineNo = i + 1;
            const QString type = CitiField(fields, 1);
            if (type == u"1"_s) {
                THBRow row;
                // Six zeros fill the place of the account prefix, so a 10-digit number becomes a
                // 16-digit account text.
                row.BaUcetFirmy = u"000000"_s + CitiField(fields, 2);
                row.DatumVypisu = RequiredDate(u"DDMMYYYY"_s, CitiField(fields, 6), lineNo);
                header = row;
                AddHeader(result, std::move(row), seriesAccount);
            } else if (type == u"2"_s) {
                if (!header)
                    BadLine(lineNo, HBStructureMessage());
                THBRow row;
                row.BaUcetFirmy = header->BaUcetFirmy;
                row.DatumVypisu = header->DatumVypisu;
                // The line has one date for both uses, so the due date and the posting date are
                // always equal here.
                row.DatumSpl = row.DatumOdepsani = DateByMask(u"DDMMYYYY"_s, CitiField(fields, 6), lineNo, false);
                row.Castka = CitiAmountDot(fields, 7, lineNo);
                const QString smer = CitiField(fields, 8);
                // Code 2 is incoming and 1 outgoing; any other value leaves the direction empty.
                row.SmerPlatby = smer == u"2"_s ? u"P"_s : smer == u"1"_s ? u"V"_s : QString();
                row.KS = CitiField(fields, 12);
                row.VS = StripZeros(CitiField(fields, 13).trimmed());
                row.SS = StripZeros(CitiField(fields, 14).trimmed());
                // Field 2 selects the layout of the rest of the line. With "02" the currency,
                // account and payment amount come from fields 20 onward, the account stays as
                // written, and no bank code is set.
                if (CitiField(fields, 2) == u"02"_s) {
                    row.MenaPlatby = CitiField(fields, 20);
                    row.BaUcet = CitiField(fields, 21);
                    row.Text = CitiField(fields, 22);
                    row.AV = CitiField(fields, 30);
                    row.CastkaPlatby = CitiAmountDot(fields, 38, lineNo);
                } else {
                    // The prefix and the number are padded separately, so that the border between
                    // them stays after the sixth digit: "19" and "123" give "000019" and
                    // "0000000123", joined into 16 digits.
                    row.BaUcet =
                        DisplayAccount(PadLeftZeros(CitiField(fields, 9), 6) + PadLeftZeros(CitiField(fields, 10), 10));
                    row.KodBanky = CitiField(fields, 11);
                    row.Text = CitiField(fields, 15);
                    row.AV = CitiField(fields, 16);
                    row.MenaPlatby = CurrencySymbol();
                }
                AddItem(result, std::move(row), lineNo);
            }
        }
    });
}

namespace {

// Field N (1-based) of a GEMINI line: the text between the (N-1)-th and
// the N-th character of code 4; empty without its closing separator.
QString GeminiField(const QString& line, int n)
{
    const QStringList parts = line.split(QChar(4));
    // The strict comparison leaves out the last part, which has no separator after it. A line with
    // "a", a separator and "b" splits into two parts: field 1 is "a" and field 2 is empty.
    return n >= 1 && n < parts.size() ? parts[n - 1] : QString();
}

}  // namespace

// The format has no header records: every line with a key is an item, and a header row is made
// whenever the key differs from that of the line before. Basic data comes from fixed positions,
// payment details from the separated fields.
THBParseResult ParseHBGemini(const QByteArray& bytes, const QString& seriesAccount)
{
    return RunReader([&](THBParseResult& result) {
        const QStringList lines = DecodedLines(bytes);
        // The mark takes up to two positions; trimming lets the one-letter marks compare equal to
        // "C" and "D".
        const auto mark = [](const QString& line) { return Mid(line, 73, 74).trimmed(); };
        static const QStringList marks{u"C"_s, u"D"_s, u"RC"_s, u"RD"_s};
        if (lines.isEmpty() || !marks.contains(mark(lines.first())))
            BadLine(1, HBStructureMessage());
        // It starts empty while lines with an empty key are skipped, so the first line with a key
        // always opens a statement. That is why header can be used below without a test.
        QString previousKey;
        std::optional<THBRow> header;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const int lineNo = i + 1;
            const QString key = Mid(line, 44, 48).remove(u' ');
            if (key.isEmpty())
                continue;
            // Only the key of the last line read is remembered. A key that returns after a
            // different one opens another statement.
            if (key != previousKey) {
                THBRow h;
                h.BaUcetFirmy = PadLeftZeros(Mid(line, 1, 35).remove(u' '), 16);
                // A key of three or more characters gives its number from positions 46-48 as
                // written; a shorter one is padded, so "7" becomes "007".
                h.CisloVypisu = key.size() >= 3 ? Mid(line, 46, 48) : PadLeftZeros(key, 3);
                // The date comes from the line that opens the statement and is used for all of its
                // items.
                h.DatumVypisu = RequiredDate(u"YYYYMMDD"_s, Mid(line, 49, 56), lineNo);
                previousKey = key;
                header = h;
                AddHeader(result, std::move(h), seriesAccount);
            }
            THBRow row;
            row.BaUcetFirmy = header->BaUcetFirmy;
            row.DatumVypisu = header->DatumVypisu;
            row.MenaPlatby = Mid(line, 36, 38);
            const QString m = mark(line);
            row.SmerPlatby = m == u"C"_s || m == u"RC"_s ? u"P"_s : m == u"D"_s || m == u"RD"_s ? u"V"_s : QString();
            row.Castka = DecimalAmount(Mid(line, 75, 89), u',', QString(), lineNo);
            const auto account = [](const QString& field) { return DisplayAccount(PadLeftZeros(field.trimmed(), 16)); };
            // Lines with this reference carry a rate, a currency and a payment amount in the
            // separated fields; that currency replaces the one read from positions 36-38.
            if (Mid(line, 126, 141).trimmed().startsWith(u"GE-FT"_s)) {
                // A blank field gives no value instead of 0, so an absent rate or amount stays
                // distinct from a stated zero.
                const auto optional = [lineNo](const QString& field) -> std::optional<double> {
                    if (field.trimmed().isEmpty())
                        return std::nullopt;
                    return DecimalAmount(field, u',', QString(), lineNo);
                };
                row.Kurz = optional(GeminiField(line, 3));
                row.MenaPlatby = GeminiField(line, 4);
                row.CastkaPlatby = optional(GeminiField(line, 5));
                row.AV = GeminiField(line, 24);
            } else if (Mid(line, 176, 177).contains(QChar(4)) && (m == u"C"_s || m == u"D"_s)) {
                // The counter-party's details stand in different fields for each direction: the
                // account is in field 7 for a credit and in field 9 for a debit. The constant
                // symbol is in field 6 for both.
                const bool credit = m == u"C"_s;
                row.KodBanky = PadLeftZeros(GeminiField(line, credit ? 3 : 4), 4);
                row.KS = GeminiField(line, 6);
                row.BaUcet = account(GeminiField(line, credit ? 7 : 9));
                row.SS = StripZeros(GeminiField(line, credit ? 11 : 12).trimmed());
                row.AV = GeminiField(line, credit ? 14 : 13);
                row.VS = StripZeros(GeminiField(line, credit ? 15 : 16).trimmed());
            }
            // The line that opened a statement is an item as well, so it gives two rows: its
            // header and this one.
            AddItem(result, std::move(row), lineNo);
        }
    });
}

}  // namespace pelorn::documents::bankfiles
