// The shared steps of the statement readers.
#include "documents/bankfiles/HBReaderSupport.h"

#include "foundation/FErrors.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QHash>
#include <QRegularExpression>

namespace pelorn::documents::bankfiles {

using namespace Qt::Literals::StringLiterals;

QString HBStructureMessage()
{
    return u"Importovaný soubor nemá požadovanou strukturu, patrně se nejedná o výpis z účtu přijatý z banky nebo je "
           "jiný formát souboru."_s;
}

QString HBComparableAccount(const QString& account)
{
    return ledger::NormalizeBankAccountNumber(account).remove(u'-');
}

bool IsHBFormatCode(const QString& code)
{
    for (const char* known : kHBFormatCodes)
        if (code == QLatin1String(known))
            return true;
    return false;
}

bool HasHBReader(const QString& code)
{
    for (const QString& c : {u"ABO"_s, u"ABOOL"_s, u"MBEST"_s, u"GEMINI"_s, u"MCC"_s, u"CITIBANK"_s, u"XML CSOB"_s, u"TXT CSOB"_s,
                             u"XML GE-MB"_s})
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

THBParseResult ParseHBFile(const QString& formatCode, const QByteArray& bytes, const QString& seriesAccount,
                           const QString& bankCode)
{
    if (formatCode == u"ABO"_s || formatCode == u"ABOOL"_s)
        return ParseHBAbo(bytes, seriesAccount, formatCode == u"ABOOL"_s);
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

void BadLine(int line, const QString& reason) { throw THBLineError{line, reason}; }

QStringList DecodedLines(const QByteArray& bytes)
{
    QString text = DecodeWindows1250(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // The break after the last line ends it; it opens no empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString Mid(const QString& line, int from, int to)
{
    if (from < 1 || from > line.size() || to < from)
        return {};
    return line.mid(from - 1, to - from + 1);
}

QString StripZeros(const QString& text) { return ReplaceLeadingChars(u'0', text, QChar(0)); }

QDate DateByMask(const QString& mask, const QString& text, int line, bool strict)
{
    if (text.trimmed().isEmpty())
        return {};
    // The mask read by position: a run of one letter takes one or two
    // digits, a longer run exactly its length; anything else stands for
    // itself. The pattern of each mask is made once.
    struct TMaskPattern {
        QRegularExpression Pattern;
        QList<QChar> Order;
    };
    static QHash<QString, TMaskPattern> patterns;
    auto it = patterns.find(mask);
    if (it == patterns.end()) {
        QString pattern = u"^"_s;
        QList<QChar> order;
        for (qsizetype i = 0; i < mask.size();) {
            const QChar c = mask[i];
            qsizetype n = 1;
            while (i + n < mask.size() && mask[i + n] == c)
                ++n;
            if (c == u'D' || c == u'M' || c == u'Y') {
                pattern += n == 1 ? u"([0-9]{1,2})"_s : u"([0-9]{%1})"_s.arg(n);
                order << c;
            } else
                pattern += QRegularExpression::escape(QString(n, c));
            i += n;
        }
        it = patterns.insert(mask, {QRegularExpression(pattern + u'$'), order});
    }
    const QList<QChar>& order = it->Order;
    const QRegularExpressionMatch m = it->Pattern.match(text.trimmed());
    int day = 0, month = 0, year = 0;
    if (m.hasMatch())
        for (int k = 0; k < order.size(); ++k) {
            const QString part = m.captured(k + 1);
            const int value = part.toInt();
            if (order[k] == u'D')
                day = value;
            else if (order[k] == u'M')
                month = value;
            else
                year = part.size() <= 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
        }
    const QDate date(year, month, day);
    if (m.hasMatch() && date.isValid())
        return date;
    if (strict)
        BadLine(line, u"Chybný formát datumu"_s);
    return {};
}

QDate RequiredDate(const QString& mask, const QString& text, int line)
{
    const QDate date = DateByMask(mask, text, line, true);
    if (!date.isValid())
        BadLine(line, u"Chybný formát datumu"_s);
    return date;
}

double HundredthsAmount(const QString& text, int line)
{
    const QString t = text.trimmed();
    static const QRegularExpression digits(u"^[0-9]{1,15}$"_s);
    if (!digits.match(t).hasMatch())
        BadLine(line, u"Chybná částka „%1“"_s.arg(text));
    return double(t.toLongLong()) / 100.0;
}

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
    if (result.FileAccount != HBComparableAccount(seriesAccount))
        result.FileAccount = row.BaUcetFirmy;
    result.StatementDate = row.DatumVypisu;
    result.Rows.push_back(std::move(row));
}

void AddItem(THBParseResult& result, THBRow row, int line)
{
    static const QRegularExpression digits(u"^[0-9]*$"_s);
    const struct {
        QString* Value;
        const char16_t* Name;
    } symbols[] = {{&row.VS, u"variabilní"}, {&row.KS, u"konstantní"}, {&row.SS, u"specifický"}};
    for (const auto& s : symbols) {
        *s.Value = s.Value->trimmed();
        if (s.Value->size() > 10 || !digits.match(*s.Value).hasMatch())
            BadLine(line, u"Chybný %1 symbol „%2“"_s.arg(QString::fromUtf16(s.Name), *s.Value));
    }
    // Fixed-width fields arrive padded; a stored text keeps no trailing blanks.
    for (QString* text : {&row.Text, &row.AV, &row.BaUcet, &row.KodBanky, &row.MenaPlatby})
        *text = ReplaceTrailingChars(u' ', *text, QChar(0));
    row.Hlavicka = false;
    row.BaUcetFirmy = row.BaUcetFirmy.left(20);
    row.SmerPlatby = row.SmerPlatby.left(1);
    row.Text = row.Text.left(40);
    row.BaUcet = row.BaUcet.left(20);
    row.KodBanky = row.KodBanky.left(4);
    row.MenaPlatby = row.MenaPlatby.left(3);
    row.AV = row.AV.left(30);
    if (row.Castka < 0.0)
        BadLine(line, u"Záporná částka"_s);
    result.Rows.push_back(std::move(row));
}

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
    if (!result.Ok)
        result.Rows.clear();
    return result;
}

}  // namespace detail
}  // namespace pelorn::documents::bankfiles
