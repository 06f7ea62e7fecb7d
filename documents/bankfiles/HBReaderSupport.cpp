// The shared steps of the statement readers.
#include "documents/bankfiles/HBReaderSupport.h"

#include "foundation/FErrors.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace pelorn::documents::bankfiles {

using namespace Qt::Literals::StringLiterals;

QString HBStructureMessage()
{
    return u"Importovaný soubor nemá požadovanou strukturu, patrně se nejedná o výpis z účtu přijatý z banky nebo je "
           "jiný formát souboru."_s;
}

// The hyphen goes too, so an account compares by its digits however it was divided. AddHeader
// compares this form with FileAccount as it stands there.
QString HBComparableAccount(const QString& account) { return ledger::NormalizeBankAccountNumber(account).remove(u'-'); }

namespace {

// ISO 4217: the currencies a Czech company meets, and the European ones of
// the years before the euro.
const struct {
    // The number is kept without leading zeros, since HBCurrencyByNumber compares integers: "036"
    // becomes 36 and finds AUD.
    int Number;
    const char16_t* Code;
    const char16_t* Name;
} kCurrencies[] = {
    {36, u"AUD", u"australský dolar"},     {40, u"ATS", u"rakouský šilink"},    {56, u"BEF", u"belgický frank"},
    {124, u"CAD", u"kanadský dolar"},      {156, u"CNY", u"čínský jüan"},       {191, u"HRK", u"chorvatská kuna"},
    {196, u"CYP", u"kyperská libra"},      {203, u"CZK", u"česká koruna"},      {208, u"DKK", u"dánská koruna"},
    {233, u"EEK", u"estonská koruna"},     {246, u"FIM", u"finská marka"},      {250, u"FRF", u"francouzský frank"},
    {276, u"DEM", u"německá marka"},       {300, u"GRD", u"řecká drachma"},     {344, u"HKD", u"hongkongský dolar"},
    {348, u"HUF", u"maďarský forint"},     {352, u"ISK", u"islandská koruna"},  {356, u"INR", u"indická rupie"},
    {372, u"IEP", u"irská libra"},         {376, u"ILS", u"izraelský šekel"},   {380, u"ITL", u"italská lira"},
    {392, u"JPY", u"japonský jen"},        {398, u"KZT", u"kazašské tenge"},    {410, u"KRW", u"jihokorejský won"},
    {428, u"LVL", u"lotyšský lat"},        {440, u"LTL", u"litevský litas"},    {442, u"LUF", u"lucemburský frank"},
    {470, u"MTL", u"maltská lira"},        {484, u"MXN", u"mexické peso"},      {528, u"NLG", u"nizozemský gulden"},
    {554, u"NZD", u"novozélandský dolar"}, {578, u"NOK", u"norská koruna"},     {620, u"PTE", u"portugalské escudo"},
    {643, u"RUB", u"ruský rubl"},          {702, u"SGD", u"singapurský dolar"}, {703, u"SKK", u"slovenská koruna"},
    {705, u"SIT", u"slovinský tolar"},     {710, u"ZAR", u"jihoafrický rand"},  {724, u"ESP", u"španělská peseta"},
    {752, u"SEK", u"švédská koruna"},      {756, u"CHF", u"švýcarský frank"},   {764, u"THB", u"thajský baht"},
    {807, u"MKD", u"makedonský denár"},    {826, u"GBP", u"britská libra"},     {840, u"USD", u"americký dolar"},
    {941, u"RSD", u"srbský dinár"},        {946, u"RON", u"rumunský lei"},      {949, u"TRY", u"turecká lira"},
    {974, u"BYR", u"běloruský rubl"},      {975, u"BGN", u"bulharský lev"},     {978, u"EUR", u"euro"},
    {980, u"UAH", u"ukrajinská hřivna"},   {985, u"PLN", u"polský zlotý"},      {986, u"BRL", u"brazilský real"},
};

}  // namespace

// The code must match exactly, so "eur" or "EUR " finds nothing and gives an empty THBCurrency, as
// an unknown code does.
THBCurrency HBCurrencyByCode(const QString& code)
{
    for (const auto& c : kCurrencies)
        if (code == QStringView(c.Code))
            return {c.Number, QString::fromUtf16(c.Code), QString::fromUtf16(c.Name)};
    return {};
}

// Takes one to four ASCII digits with blanks around them, so "0203" finds CZK. The digits are
// tested before toInt, which would accept a sign as well.
THBCurrency HBCurrencyByNumber(const QString& number)
{
    const QString digits = number.trimmed();
    if (digits.isEmpty() || digits.size() > 4 ||
        !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    const int n = digits.toInt();
    for (const auto& c : kCurrencies)
        if (c.Number == n)
            return {c.Number, QString::fromUtf16(c.Code), QString::fromUtf16(c.Name)};
    return {};
}

// Puts a discrepancy into one sentence, for instance "Výpis č. 12 ze dne 3.5.2004 účtu ...: ...
// podle výpisu 100,00, podle položek 90,50." Header is an index into Rows, so the result must
// still hold the rows it was counted on.
QString HBDiscrepancyText(const THBParseResult& result, const THBDiscrepancy& d)
{
    const auto amount = [](double v) { return QString::number(v, 'f', 2).replace(u'.', u','); };
    QString statement = u"Výpis"_s;
    // An index outside the rows names no statement; the sentence then begins with the bare
    // "Výpis".
    if (d.Header < result.Rows.size()) {
        const THBRow& h = result.Rows[d.Header];
        if (!h.CisloVypisu.isEmpty())
            statement += u" č. "_s + h.CisloVypisu;
        if (h.DatumVypisu.isValid())
            statement += u" ze dne "_s + h.DatumVypisu.toString(u"d.M.yyyy"_s);
        statement += u" účtu "_s + ledger::DenormalizeBankAccountNumber(h.BaUcetFirmy);
    }
    if (d.Line > 0)
        statement += u" (řádek %1)"_s.arg(d.Line);
    // A missing value is put into words and not shown as 0,00, which would read as a real sum.
    const QString stated = d.Stated ? u"podle výpisu "_s + amount(*d.Stated) : u"ve výpisu chybí"_s;
    const QString counted = d.Counted ? u"podle položek "_s + amount(*d.Counted) : u"podle položek nelze spočítat"_s;
    // All four texts go in by one arg call, so a "%1" inside one of them is not taken for a place
    // to fill.
    return u"%1: %2 %3, %4."_s.arg(statement, d.What, stated, counted);
}

bool IsHBFormatCode(const QString& code)
{
    for (const char* known : kHBFormatCodes)
        if (code == QLatin1String(known))
            return true;
    return false;
}

// The list must hold the same codes as the branches of ParseHBFile. A code added only there would
// be reported as having no reader, and one added only here would get the empty result at its end.
bool HasHBReader(const QString& code)
{
    for (const QString& c : {u"ABO"_s, u"ABOOL"_s, u"MBEST"_s, u"GEMINI"_s, u"MCC"_s, u"CITIBANK"_s, u"XML CSOB"_s,
                             u"TXT CSOB"_s, u"XML GE-MB"_s})
        if (code == c)
            return true;
    return false;
}

QString HBStatementFileFilter(const QString& code)
{
    // Description and masks of each filter; every mask in both cases.
    struct TPart {
        const char16_t* Description;
        const char16_t* Extension;
    };
    // Each part becomes one filter with its mask in upper and lower case, as some file systems
    // tell the two apart: "Výpisy z účtů ve formátu ABO (*.GPC *.gpc)". The filter for all files
    // is put last, and ";;" parts the filters as Qt's file dialogs expect.
    const auto build = [](std::initializer_list<TPart> parts) {
        QStringList filters;
        for (const TPart& p : parts) {
            const QString ext = QString::fromUtf16(p.Extension);
            filters << u"%1 (*.%2 *.%3)"_s.arg(QString::fromUtf16(p.Description), ext.toUpper(), ext.toLower());
        }
        filters << u"Všechny soubory (*)"_s;
        return filters.join(u";;"_s);
    };
    if (code == u"ABO"_s || code == u"ABOOL"_s)
        return build({{u"Výpisy z účtů ve formátu ABO", u"GPC"}});
    if (code == u"MBEST"_s)
        return build({{u"Výpisy z účtů KB ve formátu MBEST", u"KMO"}});
    if (code == u"GEMINI"_s)
        return build({{u"Výpisy z účtů ve formátu GEMINI", u"ACE"}, {u"Výpisy z účtů ve formátu GEMINI", u"TXT"}});
    if (code == u"MCC"_s)
        return build({{u"Výpisy z účtů ve formátu MCC", u"STA"}, {u"Výpisy z účtů Commerzbank", u"KT"}});
    if (code == u"CITIBANK"_s)
        return build({{u"Výpisy z účtů ve formátu CITIBANK", u"CSV"}});
    if (code == u"XML CSOB"_s)
        return build({{u"Výpisy z účtů ve formátu XML ČSOB", u"XML"}});
    if (code == u"TXT CSOB"_s)
        return build({{u"Výpisy z účtů ve formátu TXT ČSOB", u"TXT"}});
    if (code == u"XML GE-MB"_s)
        return build({{u"Výpisy z účtů ve formátu XML GE Money", u"XML"}});
    return u"Všechny soubory (*)"_s;
}

// Hands the bytes to the reader of the code. ABO and ABOOL share one reader and differ by its
// flag, and only that reader and the one for MCC get the bank code. Any other code gives a default
// result, so HasHBReader should be asked first.
THBParseResult ParseHBFile(const QString& formatCode, const QByteArray& bytes, const QString& seriesAccount,
                           const QString& bankCode)
{
    if (formatCode == u"ABO"_s || formatCode == u"ABOOL"_s)
        return ParseHBAbo(bytes, seriesAccount, formatCode == u"ABOOL"_s, bankCode);
    if (formatCode == u"MBEST"_s)
        return ParseHBMbest(bytes, seriesAccount);
    if (formatCode == u"CITIBANK"_s)
        return ParseHBCitibank(bytes, seriesAccount);
    if (formatCode == u"MCC"_s)
        return ParseHBMT940(bytes, seriesAccount, bankCode);
    if (formatCode == u"GEMINI"_s)
        return ParseHBGemini(bytes, seriesAccount);
    if (formatCode == u"XML CSOB"_s)
        return ParseHBXmlCsob(bytes, seriesAccount);
    if (formatCode == u"TXT CSOB"_s)
        return ParseHBTxtCsob(bytes, seriesAccount);
    if (formatCode == u"XML GE-MB"_s)
        return ParseHBXmlGeMb(bytes, seriesAccount);
    return {};
}

namespace detail {

QString CurrencySymbol() { return u"Kč"_s; }

// Always throws, so the readers go on after a call without a return of their own. RunReader,
// ReadOrderFile and ParseHBPostalOrders catch the error and turn it into a message and a line.
void BadLine(int line, const QString& reason) { throw THBLineError{line, reason}; }

// Cuts the text at CR LF, LF or CR without copying it. The views point into the text's own buffer,
// so the text must outlive them unchanged. Empty lines inside the text are kept, which keeps the
// line numbers of the messages right.
std::vector<QStringView> LineViews(const QString& text)
{
    std::vector<QStringView> lines;
    const auto* d = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.emplace_back(d + start, i - start);
        // CR LF is one break. Counted as two, it would put an empty line after every record and
        // double the line numbers.
        if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The break after the last line ends it; it opens no empty line.
    if (start < n)
        lines.emplace_back(d + start, n - start);
    return lines;
}

QStringList DecodedLines(const QByteArray& bytes)
{
    const QString text = DecodeWindows1250(bytes);
    const std::vector<QStringView> views = LineViews(text);
    QStringList lines;
    lines.reserve(qsizetype(views.size()));
    // Each line is copied, because the decoded text that the views point into ends with this
    // method.
    for (QStringView line : views)
        lines << line.toString();
    return lines;
}

// Positions count from 1 and include both ends, as record layouts state them: 2 to 4 of "ABCDEF"
// is "BCD". A line that ends inside the field gives the part that is there, and one that ends
// before it gives an empty text; neither is an error, so a reader that needs the whole field must
// test the length first.
QString Mid(const QString& line, int from, int to)
{
    if (from < 1 || from > line.size() || to < from)
        return {};
    return line.mid(from - 1, to - from + 1);
}

QStringView MidView(QStringView line, int from, int to)
{
    if (from < 1 || from > line.size() || to < from)
        return {};
    // The length is held to what the line still has: positions 5 to 9 of a line of 6 characters
    // give min(5, 2), so 2 characters. The view is valid only as long as the text under it.
    return line.mid(from - 1, std::min<qsizetype>(to - from + 1, line.size() - (from - 1)));
}

// Only leading zeros go: "0000000120" gives "120" and "000" gives an empty text. A leading blank
// stops the run at once, so padding must be trimmed before if zeros stand behind it.
QString StripZeros(QStringView text)
{
    qsizetype run = 0;
    while (run < text.size() && text[run] == u'0')
        ++run;
    return text.mid(run).toString();
}

namespace {

// QChar::isDigit also accepts the digits of other scripts, for which the subtraction of '0' in the
// readers below would give a wrong value.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Reads a date by a mask of D, M and Y runs. Blank text gives a null date even when strict is set;
// text that does not fit the mask, or names no real day, gives a null date or, when strict, a bad
// line.
QDate DateByMask(const QString& mask, QStringView text, int line, bool strict)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The mask read by position: a run of one letter takes one or two
    // digits, a longer run exactly its length; anything else stands for
    // itself. The pattern of each mask is made once; a mask of fixed
    // width (no run of one letter) is read by position without it.
    struct TMaskPattern {
        QRegularExpression Pattern;
        QList<QChar> Order;
        bool Fixed = true;
    };
    static QHash<QString, TMaskPattern> patterns;
    auto it = patterns.find(mask);
    if (it == patterns.end()) {
        QString pattern = u"^"_s;
        QList<QChar> order;
        bool fixed = true;
        for (qsizetype i = 0; i < mask.size();) {
            const QChar c = mask[i];
            qsizetype n = 1;
            while (i + n < mask.size() && mask[i + n] == c)
                ++n;
            if (c == u'D' || c == u'M' || c == u'Y') {
                // The mask "D.M.YYYY" gives ^([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4})$ with the
                // order D, M, Y, and its single letters make it not fixed. The order tells later
                // which capture is the day, the month and the year.
                pattern += n == 1 ? u"([0-9]{1,2})"_s : u"([0-9]{%1})"_s.arg(n);
                order << c;
                fixed = fixed && n > 1;
            } else
                pattern += QRegularExpression::escape(QString(n, c));
            i += n;
        }
        it = patterns.insert(mask, {QRegularExpression(pattern + u'$'), order, fixed});
    }
    int day = 0, month = 0, year = 0;
    bool matched = false;
    // A year of one or two digits is placed by the limit 50: "49" is 2049 and "50" is 1950. A
    // longer year is taken as it stands.
    const auto take = [&](QChar letter, int value, qsizetype digits) {
        if (letter == u'D')
            day = value;
        else if (letter == u'M')
            month = value;
        else
            year = digits <= 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
    };
    if (it->Fixed) {
        // The lengths must agree before anything is read, since the loop takes the text's
        // characters by the mask's positions. With "DD.MM.YYYY" the text "05.03.2004" gives 5, 3
        // and 2004, while "5.3.2004" is too short and does not match.
        matched = trimmed.size() == mask.size();
        for (qsizetype i = 0; matched && i < mask.size();) {
            const QChar c = mask[i];
            qsizetype n = 1;
            while (i + n < mask.size() && mask[i + n] == c)
                ++n;
            if (c == u'D' || c == u'M' || c == u'Y') {
                int value = 0;
                for (qsizetype k = i; k < i + n && matched; ++k) {
                    matched = IsAsciiDigit(trimmed[k]);
                    value = value * 10 + (trimmed[k].unicode() - u'0');
                }
                if (matched)
                    take(c, value, n);
            } else
                for (qsizetype k = i; k < i + n && matched; ++k)
                    matched = trimmed[k] == c;
            i += n;
        }
    } else {
        const QList<QChar>& order = it->Order;
        const QRegularExpressionMatch m = it->Pattern.match(trimmed.toString());
        matched = m.hasMatch();
        if (matched)
            for (int k = 0; k < order.size(); ++k) {
                const QString part = m.captured(k + 1);
                take(order[k], part.toInt(), part.size());
            }
    }
    // A text can fit the mask and still be no date, as "31.02.2004"; QDate finds that, and it is
    // treated like a text that does not fit.
    const QDate date(year, month, day);
    if (matched && date.isValid())
        return date;
    if (strict)
        BadLine(line, u"Chybný formát datumu"_s);
    return {};
}

QDate RequiredDate(const QString& mask, QStringView text, int line)
{
    const QDate date = DateByMask(mask, text, line, true);
    // DateByMask has already refused unreadable text, so what is caught here is the blank text,
    // for which it gives a null date.
    if (!date.isValid())
        BadLine(line, u"Chybný formát datumu"_s);
    return date;
}

double HundredthsAmount(QStringView text, int line) { return double(HundredthsValue(text, line)) / 100.0; }

// Takes unsigned digits only, with blanks around them allowed; a sign, a separator, a blank field
// or more than 15 digits is a bad line. Fifteen digits fit a qint64 and also convert to double
// exactly, so the callers lose nothing before they divide by 100.
qint64 HundredthsValue(QStringView text, int line)
{
    const QStringView t = text.trimmed();
    bool ok = !t.isEmpty() && t.size() <= 15;
    qint64 hundredths = 0;
    for (qsizetype i = 0; ok && i < t.size(); ++i) {
        ok = IsAsciiDigit(t[i]);
        hundredths = hundredths * 10 + (t[i].unicode() - u'0');
    }
    if (!ok)
        BadLine(line, u"Chybná částka „%1“"_s.arg(text));
    return hundredths;
}

// Refuses a record that ends before the last position of a field, so a field cut in the middle
// counts as missing too. The fields are tested in the order given and the first missing one is
// named: for 60 to 69 in a line of 64 characters the message ends with "(znaky 60–69)".
void RequireFields(QStringView line, int lineNo, const QString& type, std::initializer_list<TRecordField> fields)
{
    for (const TRecordField& f : fields)
        if (line.size() < f.To)
            BadLine(lineNo,
                    u"Záznam %1 je zkrácen na %2 znaků, chybí %3 (%4)"_s.arg(type)
                        .arg(line.size())
                        .arg(QString::fromUtf16(f.Name),
                             f.From == f.To ? u"znak %1"_s.arg(f.From) : u"znaky %1–%2"_s.arg(f.From).arg(f.To)));
}

// Reads a signed decimal number. The ignored characters are removed before the test for empty
// text, so a field of nothing else counts as empty and gives the value of empty, or a bad line
// without one. With a decimal comma and an ignored blank, "1 234,50" becomes "1234.50".
double DecimalAmount(const QString& text, QChar decimal, const QString& ignored, int line, std::optional<double> empty)
{
    QString t = text.trimmed();
    for (QChar c : ignored)
        t.remove(c);
    if (t.isEmpty()) {
        if (!empty)
            BadLine(line, u"Chybná částka „%1“"_s.arg(text));
        return *empty;
    }
    // The pattern knows only the point. A thousands point must therefore be among the ignored
    // characters, or "1.234,50" becomes "1.234.50" and is refused.
    if (decimal != u'.')
        t.replace(decimal, u'.');
    static const QRegularExpression number(u"^[+-]?[0-9]{1,15}(\\.[0-9]{0,9})?$"_s);
    if (!number.match(t).hasMatch())
        BadLine(line, u"Chybná částka „%1“"_s.arg(text));
    return t.toDouble();
}

void AddHeader(THBParseResult& result, THBRow row, const QString& seriesAccount)
{
    row.Hlavicka = true;
    row.BaUcetFirmy = row.BaUcetFirmy.left(20);
    row.CisloVypisu = row.CisloVypisu.left(7);
    // Once a header has matched the account of the series, later headers no longer replace it, so
    // a file with several statements still shows the match. Without one, the account of the last
    // header stays.
    if (result.FileAccount != HBComparableAccount(seriesAccount))
        result.FileAccount = row.BaUcetFirmy;
    result.StatementDate = row.DatumVypisu;
    result.Rows.push_back(std::move(row));
}

// Checks and stores one item. The row is taken by value, so the trimming and cutting do not reach
// the caller's own row. Symbols that do not fit refuse the file, because a shortened symbol would
// be a different one, while texts that are too long are only cut.
void AddItem(THBParseResult& result, THBRow row, int line)
{
    const struct {
        QString* Value;
        const char16_t* Name;
    } symbols[] = {{&row.VS, u"variabilní"}, {&row.KS, u"konstantní"}, {&row.SS, u"specifický"}};
    for (const auto& s : symbols) {
        *s.Value = s.Value->trimmed();
        // An empty symbol passes, as there is no character in it that could fail the test.
        if (s.Value->size() > 10 || !std::all_of(s.Value->cbegin(), s.Value->cend(), IsAsciiDigit))
            BadLine(line, u"Chybný %1 symbol „%2“"_s.arg(QString::fromUtf16(s.Name), *s.Value));
    }
    // Fixed-width fields arrive padded; a stored text keeps no trailing blanks.
    for (QString* text : {&row.Text, &row.AV, &row.BaUcet, &row.KodBanky, &row.MenaPlatby}) {
        qsizetype n = text->size();
        while (n > 0 && text->at(n - 1) == u' ')
            --n;
        text->truncate(n);
    }
    row.Hlavicka = false;
    row.BaUcetFirmy.truncate(20);
    row.SmerPlatby.truncate(1);
    row.Text.truncate(40);
    row.BaUcet.truncate(20);
    row.KodBanky.truncate(4);
    row.MenaPlatby.truncate(3);
    row.AV.truncate(30);
    // Zero is allowed. The test comes before push_back, so a refused row is not added to the
    // result.
    if (row.Castka < 0.0)
        BadLine(line, u"Záporná částka"_s);
    result.Rows.push_back(std::move(row));
}

// Runs a reader's body on a fresh result and sets Ok only when it returns without an error. A
// THBLineError gives its reason and line; an EConvertError knows no line and gives only its
// message. Exceptions of other types pass on to the caller.
THBParseResult RunReader(const std::function<void(THBParseResult&)>& body)
{
    THBParseResult result;
    try {
        body(result);
        result.Ok = true;
    } catch (const THBLineError& e) {
        result.Ok = false;
        result.Message = e.Reason;
        result.Line = e.Line;
    } catch (const EConvertError& e) {
        result.Ok = false;
        result.Message = e.message();
    }
    // Rows read before the error are dropped so that no part of a refused file is taken for a
    // statement. FileAccount and StatementDate keep what the last header set.
    if (!result.Ok) {
        result.Rows.clear();
        result.Discrepancies.clear();
    }
    return result;
}

}  // namespace detail
}  // namespace pelorn::documents::bankfiles
