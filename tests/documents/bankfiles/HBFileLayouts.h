#pragma once

#include "documents/bankfiles/HBPostalOrders.h"
#include "documents/bankfiles/HBStatementRows.h"

#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QString>
#include <QStringList>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <cmath>
#include <initializer_list>
#include <optional>

// The tests' own writers of the statement layouts: a record is built from a
// table of its fields (position, width, alignment, filler, content) and a
// file from its records in windows-1250 with CR LF after each line.
namespace pelorn::documents::bankfiles::test {

using namespace Qt::Literals::StringLiterals;

struct TLayoutField {
    int From;  // 1-based position
    int Width;
    QString Content;
    bool Right = false;  // aligned right (numbers), otherwise left
    QChar Filler = u' ';
};

inline QString Record(std::initializer_list<TLayoutField> fields)
{
    QString line;
    for (const TLayoutField& f : fields) {
        QString value = f.Content.left(f.Width);
        const QString fill(f.Width - value.size(), f.Filler);
        value = f.Right ? fill + value : value + fill;
        if (line.size() < f.From - 1 + f.Width)
            line = line.leftJustified(f.From - 1 + f.Width, u' ');
        line.replace(f.From - 1, f.Width, value);
    }
    return line;
}

inline QByteArray FileBytes(const QStringList& lines, const QString& eol = u"\r\n"_s)
{
    QString text;
    for (const QString& l : lines)
        text += l + eol;
    return EncodeWindows1250(text);
}

inline QString Hundredths(double amount, int width)
{
    return QString::number(qint64(amount * 100.0 + 0.5)).rightJustified(width, u'0');
}

// The rows with the figures an ABO or MT940 statement states filled in:
// the opening balance of each header (0 unless given), its debit and
// credit turnovers (unless Turnovers is false) and its closing balance
// from its items; the items take the header's currency when it has one.
inline std::vector<THBRow> WithStatementFigures(std::vector<THBRow> rows, bool turnovers = true)
{
    THBRow* header = nullptr;
    for (THBRow& r : rows) {
        if (r.Hlavicka) {
            header = &r;
            r.PocatecniZustatek = r.PocatecniZustatek.value_or(0.0);
            r.KonecnyZustatek = r.PocatecniZustatek;
            if (turnovers)
                r.ObratDebet = r.ObratKredit = 0.0;
            continue;
        }
        if (!header)
            continue;
        const double signedAmount = r.SmerPlatby == u"V"_s ? -r.Castka : r.Castka;
        header->KonecnyZustatek = std::round((*header->KonecnyZustatek + signedAmount) * 100.0) / 100.0;
        if (turnovers) {
            double& turnover = *(r.SmerPlatby == u"V"_s ? header->ObratDebet : header->ObratKredit);
            turnover = std::round((turnover + r.Castka) * 100.0) / 100.0;
        }
        if (!header->MenaCastky.isEmpty())
            r.MenaCastky = header->MenaCastky;
    }
    return rows;
}

// A signed amount of the 074 record: 14 digits of hundredths and the sign
// (a turnover writes "0" for plus).
inline QString AboFigure(double amount, bool turnover)
{
    const QString digits = QString::number(qint64(std::round(std::fabs(amount) * 100.0))).rightJustified(14, u'0');
    return digits + (amount < 0 ? u"-"_s : turnover ? u"0"_s : u"+"_s);
}

// ABO lines of statements (a header row and its items): 074, 075 and, for
// an item with a debit date or a message, 076 and 078. The 074 figures
// are the header's (WithStatementFigures), or computed from the items; an
// item's currency is written as the ISO number of its MenaCastky ("0000"
// when empty: not given).
inline QStringList AboLines(const std::vector<THBRow>& rows)
{
    QStringList lines;
    const std::vector<THBRow> figured = WithStatementFigures(rows);
    for (size_t k = 0; k < rows.size(); ++k) {
        const THBRow& r = rows[k];
        if (r.Hlavicka) {
            const THBRow& f = figured[k];
            const auto figure = [](const std::optional<double>& given, const std::optional<double>& computed) {
                return given ? *given : *computed;
            };
            lines << Record({{1, 3, u"074"_s},
                             {4, 16, r.BaUcetFirmy},
                             {20, 20, u"Firma s.r.o."_s},
                             {40, 6, r.DatumVypisu.addDays(-1).toString(u"ddMMyy"_s)},
                             {46, 15, AboFigure(figure(r.PocatecniZustatek, f.PocatecniZustatek), false)},
                             {61, 15, AboFigure(figure(r.KonecnyZustatek, f.KonecnyZustatek), false)},
                             {76, 15, AboFigure(figure(r.ObratDebet, f.ObratDebet), true)},
                             {91, 15, AboFigure(figure(r.ObratKredit, f.ObratKredit), true)},
                             {106, 3, r.CisloVypisu.left(3)},
                             {109, 6, r.DatumVypisu.toString(u"ddMMyy"_s)},
                             {115, 14, QString()}});
            continue;
        }
        const QString account = ledger::NormalizeBankAccountNumber(r.BaUcet).remove(u'-');
        const QString code = r.SmerPlatby == u"P"_s ? u"2"_s : r.SmerPlatby == u"V"_s ? u"1"_s : u"0"_s;
        const int currency = r.MenaCastky.isEmpty() ? 0 : HBCurrencyByCode(r.MenaCastky).Number;
        lines << Record({{1, 3, u"075"_s},
                         {4, 16, r.BaUcetFirmy},
                         {20, 16, account},
                         {36, 13, u"0"_s, true, u'0'},
                         {49, 12, Hundredths(r.Castka, 12)},
                         {61, 1, code},
                         {62, 10, r.VS, true, u'0'},
                         {72, 2, u"00"_s},
                         {74, 4, r.KodBanky},
                         {78, 4, r.KS},
                         {82, 10, r.SS, true, u'0'},
                         {92, 6, r.DatumSpl.toString(u"ddMMyy"_s)},
                         {98, 20, r.Text},
                         {118, 1, u"0"_s},
                         {119, 4, QString::number(currency), true, u'0'},
                         {123, 6, r.DatumSpl.isValid() ? r.DatumSpl.toString(u"ddMMyy"_s) : u"000000"_s}});
        if (r.DatumOdepsani.isValid())
            lines << Record({{1, 3, u"076"_s}, {4, 26, u"REF"_s}, {30, 6, r.DatumOdepsani.toString(u"ddMMyy"_s)}});
        if (!r.AV.isEmpty())
            lines << Record({{1, 3, u"078"_s}, {4, 35, r.AV}});
    }
    return lines;
}

// The counter-account of a row as 16 digits (prefix 6, number 10).
inline QString Account16(const QString& display) { return ledger::NormalizeBankAccountNumber(display).remove(u'-'); }

inline QString Ymd(const QDate& d) { return d.isValid() ? d.toString(u"yyyyMMdd"_s) : u"00000000"_s; }

// MBEST lines: "HO", then a 51 header and 52 movements per statement.
inline QStringList MbestLines(const std::vector<THBRow>& rows)
{
    QStringList lines{u"HO"_s};
    for (const THBRow& r : rows) {
        if (r.Hlavicka) {
            lines << Record({{1, 2, u"51"_s},
                             {3, 16, r.BaUcetFirmy},
                             {19, 8, Ymd(r.DatumVypisu)},
                             {27, 3, r.CisloVypisu.isEmpty() ? u"000"_s : r.CisloVypisu}});
            continue;
        }
        const QString code = r.SmerPlatby == u"P"_s ? u"1"_s : r.SmerPlatby == u"V"_s ? u"0"_s : u"9"_s;
        lines << Record({{1, 2, u"52"_s},
                         {24, 16, Account16(r.BaUcet)},
                         {43, 4, r.KodBanky},
                         {47, 1, code},
                         {48, 3, r.MenaPlatby},
                         {51, 15, Hundredths(r.Castka, 15)},
                         {118, 10, r.VS, true, u'0'},
                         {138, 4, r.KS},
                         {148, 10, r.SS, true, u'0'},
                         {168, 8, Ymd(r.DatumSpl)},
                         {184, 8, Ymd(r.DatumOdepsani)},
                         {270, 30, r.AV},
                         {440, 30, r.Text}});
    }
    return lines;
}

// CITIBANK lines: "1" headers and "2" movements, comma-separated; a
// movement in the home currency (form "01") carries the counter-account in
// fields 9 to 11, one in a foreign currency (form "02") its currency,
// account, text, message and amount in fields 20, 21, 22, 30 and 38.
inline QStringList CitibankLines(const std::vector<THBRow>& rows)
{
    QStringList lines;
    const auto amount = [](double v) { return QString::number(v, 'f', 2); };
    for (const THBRow& r : rows) {
        if (r.Hlavicka) {
            lines << u"1,%1,,,,%2"_s.arg(r.BaUcetFirmy.right(10), r.DatumVypisu.toString(u"ddMMyyyy"_s));
            continue;
        }
        QStringList f(38);
        f[0] = u"2"_s;
        f[1] = r.CastkaPlatby ? u"02"_s : u"01"_s;
        f[5] = r.DatumSpl.toString(u"ddMMyyyy"_s);
        f[6] = amount(r.Castka);
        f[7] = r.SmerPlatby == u"P"_s ? u"2"_s : r.SmerPlatby == u"V"_s ? u"1"_s : QString();
        f[11] = r.KS;
        f[12] = r.VS;
        f[13] = r.SS;
        if (r.CastkaPlatby) {
            f[19] = r.MenaPlatby;
            f[20] = r.BaUcet;
            f[21] = r.Text;
            f[29] = r.AV;
            f[37] = amount(*r.CastkaPlatby);
        } else {
            const QString account = Account16(r.BaUcet);
            f[8] = account.left(6);
            f[9] = account.mid(6);
            f[10] = r.KodBanky;
            f[14] = r.Text;
            f[15] = r.AV;
        }
        lines << f.join(u',');
    }
    return lines;
}

// GEMINI lines: one per movement, the statement in its fixed part (own
// account 1-35, currency 36-38, key 44-48, date 49-56, mark 73-74, amount
// 75-89 with a decimal comma) and the payment details in fields separated
// by the character of code 4 from position 176 on. A row with a rate is a
// foreign transfer ("GE-FT" at 126): rate, currency, amount and message in
// fields 3, 4, 5 and 24.
inline QStringList GeminiLines(const std::vector<THBRow>& rows)
{
    QStringList lines;
    QString key, account;
    QDate date;
    const auto decimal = [](double v) { return QString::number(v, 'f', 2).replace(u'.', u','); };
    for (const THBRow& r : rows) {
        if (r.Hlavicka) {
            key = PadLeftZeros(r.CisloVypisu, 5);
            account = r.BaUcetFirmy;
            date = r.DatumVypisu;
            continue;
        }
        const bool credit = r.SmerPlatby == u"P"_s;
        QString line = Record({{1, 35, account},
                               {36, 3, r.Kurz ? u"CZK"_s : r.MenaPlatby},
                               {44, 5, key},
                               {49, 8, Ymd(date)},
                               {73, 2, credit ? u"C"_s : u"D"_s},
                               {75, 15, decimal(r.Castka), true},
                               {126, 16, r.Kurz ? u"GE-FT"_s : QString()},
                               {175, 1, QString()}});
        QStringList f(26);
        if (r.Kurz) {
            f[2] = decimal(*r.Kurz);
            f[3] = r.MenaPlatby;
            f[4] = r.CastkaPlatby ? decimal(*r.CastkaPlatby) : QString();
            f[23] = r.AV;
        } else {
            f[credit ? 2 : 3] = r.KodBanky;
            f[5] = r.KS;
            f[credit ? 6 : 8] = Account16(r.BaUcet);
            f[credit ? 10 : 11] = r.SS;
            f[credit ? 13 : 12] = r.AV;
            f[credit ? 14 : 15] = r.VS;
        }
        // Field 1 is the fixed part itself.
        lines << line + QChar(4) + f.mid(1).join(QChar(4)) + QChar(4);
    }
    return lines;
}

inline QString Dmy(const QDate& d) { return d.isValid() ? d.toString(u"dd.MM.yyyy"_s) : QString(); }
inline QString Comma(double v, int decimals = 2) { return QString::number(v, 'f', decimals).replace(u'.', u','); }

// The ČSOB XML form in windows-1250: a FINSTA03 element per statement with
// its FINSTA05 movements; "-" stands for an empty value, a foreign payment
// ("FOI") carries its currency, amount and rate.
inline QByteArray XmlCsobFile(const std::vector<THBRow>& rows)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartElement(u"FINSTA"_s);
    const auto value = [&xml](const QString& name, const QString& v) {
        xml.writeTextElement(name, v.isEmpty() ? u"-"_s : v);
    };
    bool open = false;
    for (const THBRow& r : rows) {
        if (r.Hlavicka) {
            if (open)
                xml.writeEndElement();
            open = true;
            xml.writeStartElement(u"FINSTA03"_s);
            value(u"S25_CISLO_UCTU"_s, QString(r.BaUcetFirmy).remove(QRegularExpression(u"^0+"_s)) + u"/0300"_s);
            value(u"S28_CISLO_VYPISU"_s, r.CisloVypisu);
            value(u"S62_DATUM"_s, Dmy(r.DatumVypisu));
            continue;
        }
        xml.writeStartElement(u"FINSTA05"_s);
        value(u"S61_CD_INDIK"_s, r.SmerPlatby == u"P"_s ? u"C"_s : u"D"_s);
        value(u"S61_CASTKA"_s, (r.SmerPlatby == u"V"_s ? u"-"_s : u"+"_s) + Comma(r.Castka));
        value(u"PART_ACCNO"_s, r.BaUcet);
        value(u"PART_BANK_ID"_s, r.KodBanky);
        value(u"S86_VARSYMOUR"_s, r.VS);
        value(u"S86_KONSTSYM"_s, r.KS);
        value(u"S86_SPECSYMOUR"_s, r.SS);
        value(u"PART_ACC_ID"_s, r.Text);
        value(u"DPROCD"_s, Dmy(r.DatumSpl));
        value(u"DPROCOTHER"_s, Dmy(r.DatumOdepsani));
        value(u"PART_ID1_1"_s, r.AV);
        value(u"DOM_ZAHR"_s, r.Kurz ? u"FOI"_s : u"DOM"_s);
        if (r.Kurz) {
            value(u"ORIG_CURR"_s, r.MenaPlatby);
            value(u"ORIG_AMOUNT"_s, r.CastkaPlatby ? Comma(*r.CastkaPlatby) : QString());
            value(u"RATE"_s, Comma(*r.Kurz, 3));
        }
        xml.writeEndElement();
    }
    if (open)
        xml.writeEndElement();
    xml.writeEndElement();
    return EncodeWindows1250(u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"_s + text);
}

// The GE Money XML form in UTF-8: the statement's header (account and
// statement) and its transactions with their messages, which the reader
// joins into the text.
inline QByteArray XmlGeMbFile(const std::vector<THBRow>& rows)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(u"statements"_s);
    xml.writeStartElement(u"statement"_s);
    for (const THBRow& r : rows) {
        if (r.Hlavicka) {
            xml.writeStartElement(u"header"_s);
            xml.writeEmptyElement(u"account"_s);
            xml.writeAttribute(u"number"_s, QString(r.BaUcetFirmy).remove(QRegularExpression(u"^0+"_s)));
            xml.writeAttribute(u"currency"_s, u"CZK"_s);
            xml.writeEmptyElement(u"stmt"_s);
            xml.writeAttribute(u"trn-cnt"_s, r.CisloVypisu);
            xml.writeAttribute(u"date"_s, r.DatumVypisu.toString(u"yyyy.MM.dd"_s));
            xml.writeEndElement();
            xml.writeStartElement(u"transactions"_s);
            continue;
        }
        xml.writeStartElement(u"transaction"_s);
        xml.writeAttribute(u"amount"_s, (r.SmerPlatby == u"V"_s ? u"-"_s : QString()) + Comma(r.Castka));
        xml.writeAttribute(u"other-account-number"_s, r.BaUcet + u'/' + r.KodBanky);
        xml.writeAttribute(u"var-sym"_s, r.VS);
        xml.writeAttribute(u"con-sym"_s, r.KS);
        xml.writeAttribute(u"spec-sym"_s, r.SS);
        xml.writeAttribute(u"date-eff"_s, r.DatumSpl.toString(u"yyyy.MM.dd"_s));
        xml.writeStartElement(u"trn-messages"_s);
        for (const QString& m : r.Text.split(u", "_s, Qt::SkipEmptyParts))
            xml.writeTextElement(u"trn-message"_s, m);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return bytes;
}

// The ČSOB labelled text form of one statement (Czech or Slovak labels):
// the account in the first line, then a block per movement from its
// posting date to its remark.
inline QStringList TxtCsobLines(const std::vector<THBRow>& rows, bool slovak)
{
    const auto label = [slovak](const char16_t* cz, const char16_t* sk) {
        return QString::fromUtf16(slovak ? sk : cz);
    };
    QStringList lines;
    for (const THBRow& r : rows) {
        if (r.Hlavicka) {
            lines << label(u"Pohyby na účtu\u00A0č.: ", u"Pohyby na účte\u00A0č.: ") +
                         QString(r.BaUcetFirmy).remove(QRegularExpression(u"^0+"_s))
                  << QString();
            continue;
        }
        lines << label(u"Datum zaúčtování: ", u"Dátum zaúčtovania: ") + r.DatumSpl.toString(u"d.M.yyyy"_s)
              << label(u"Částka: ", u"Suma: ") + (r.SmerPlatby == u"V"_s ? u"-"_s : QString()) + Comma(r.Castka)
              << label(u"Měna: ", u"Mena: ") + u"CZK"_s << u"Protiúčet: "_s + r.BaUcet + u'/' + r.KodBanky
              << u"VS: "_s + r.VS << u"KS: "_s + r.KS << u"SS: "_s + r.SS
              << label(u"Název protiúčtu: ", u"Názov protiúčtu: ") + r.Text << u"Poznámka: "_s + r.AV << QString();
    }
    return lines;
}

// SWIFT MT940 blocks, one per statement: its account (:25:), number
// (:28C:), opening balance (:60F:, the header's or 0) and closing balance
// (:62F:, the opening one and the movements), and per movement the :61:
// line (value date, entry date, mark, amount) with an unstructured
// ":86:REF:" text of the counter-account, the symbols that are not empty
// and the message. The balances carry the header's MenaCastky (CZK when
// empty).
inline QStringList Mt940Lines(const std::vector<THBRow>& rows)
{
    QStringList lines;
    QDate date;
    QString currency;
    const std::vector<THBRow> figured = WithStatementFigures(rows, false);
    double closing = 0.0;
    const auto balance = [](const QString& tag, double amount, const QDate& d, const QString& mena) {
        return u":%1:%2%3%4%5"_s.arg(tag, amount < 0 ? u"D"_s : u"C"_s, d.toString(u"yyMMdd"_s), mena,
                                     Comma(std::fabs(amount)));
    };
    for (size_t k = 0; k < rows.size(); ++k) {
        const THBRow& r = rows[k];
        if (r.Hlavicka) {
            if (!lines.isEmpty())
                lines << balance(u"62F"_s, closing, date, currency) << u"-}"_s;
            date = r.DatumVypisu;
            currency = r.MenaCastky.isEmpty() ? u"CZK"_s : r.MenaCastky;
            closing = *figured[k].KonecnyZustatek;
            lines << u"{1:F01BANKCZPPAXXX0000000000}{2:I940BANKCZPPXXXXN}{4:"_s << u":20:STARTUMS"_s
                  << u":25:0100/"_s + QString(r.BaUcetFirmy).remove(QRegularExpression(u"^0+"_s))
                  << u":28C:"_s + r.CisloVypisu
                  << balance(u"60F"_s, *figured[k].PocatecniZustatek, date.addDays(-1), currency);
            continue;
        }
        lines << u":61:"_s + r.DatumSpl.toString(u"yyMMdd"_s) + r.DatumOdepsani.toString(u"MMdd"_s) +
                     (r.SmerPlatby == u"P"_s ? u"C"_s : u"D"_s) + Comma(r.Castka) + u"NTRF//12345"_s;
        QString text = u":86:REF:"_s + r.BaUcet + u'/' + r.KodBanky;
        for (const auto& [label, value] :
             {std::pair{u"VS:"_s, r.VS}, std::pair{u"KS:"_s, r.KS}, std::pair{u"SS:"_s, r.SS}})
            if (!value.isEmpty())
                text += u' ' + label + value;
        lines << text + u' ' + r.AV;
    }
    if (!lines.isEmpty())
        lines << balance(u"62F"_s, closing, date, currency) << u"-}"_s;
    return lines;
}

// A file of realised postal orders: per batch its summary record "1" (the
// transfer's variable symbol at 16, the fee in crowns at 64 and hellers at
// 70) and an order record "2" per order (date at 8, posting number at 18,
// amount in crowns at 23 and hellers at 31, symbols at 33, 37 and 47).
inline QStringList PostalLines(const std::vector<THBPostalBatch>& batches)
{
    const auto crowns = [](double v) { return QString::number(qint64(v * 100.0 + 0.5) / 100); };
    const auto hellers = [](double v) {
        return QString::number(qint64(v * 100.0 + 0.5) % 100).rightJustified(2, u'0');
    };
    QStringList lines;
    for (const THBPostalBatch& b : batches) {
        lines << Record({{1, 1, u"1"_s},
                         {16, 10, b.VarSym},
                         {64, 5, crowns(b.Poplatek), true},
                         {69, 1, u","_s},
                         {70, 2, hellers(b.Poplatek)}});
        for (const THBPostalOrder& o : b.Orders)
            lines << Record({{1, 1, u"2"_s},
                             {8, 10, o.Datum.isValid() ? o.Datum.toString(u"dd.MM.yyyy"_s) : QString()},
                             {18, 5, o.PodaciCislo, true, u'0'},
                             {23, 7, crowns(o.Castka), true},
                             {30, 1, u","_s},
                             {31, 2, hellers(o.Castka)},
                             {33, 4, o.KS},
                             {37, 10, o.VS, true, u'0'},
                             {47, 10, o.SS, true, u'0'}});
    }
    return lines;
}

}  // namespace pelorn::documents::bankfiles::test
