#pragma once

#include "documents/bankfiles/HBStatementRows.h"

#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

// The tests' own writers of the statement layouts: a record is built from a
// table of its fields (position, width, alignment, filler, content) and a
// file from its records in windows-1250 with CR LF after each line.
namespace pelorn::documents::bankfiles::test {

using namespace Qt::Literals::StringLiterals;

struct TLayoutField {
    int From;           // 1-based position
    int Width;
    QString Content;
    bool Right = false; // aligned right (numbers), otherwise left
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

// ABO lines of statements (a header row and its items): 074, 075 and, for
// an item with a debit date or a message, 076 and 078.
inline QStringList AboLines(const std::vector<THBRow>& rows)
{
    QStringList lines;
    for (const THBRow& r : rows) {
        if (r.Hlavicka) {
            lines << Record({{1, 3, u"074"_s},
                             {4, 16, r.BaUcetFirmy},
                             {20, 20, u"Firma s.r.o."_s},
                             {40, 6, r.DatumVypisu.addDays(-1).toString(u"ddMMyy"_s)},
                             {46, 14, u"0"_s, true, u'0'},
                             {60, 1, u"+"_s},
                             {61, 14, u"0"_s, true, u'0'},
                             {75, 1, u"+"_s},
                             {76, 14, u"0"_s, true, u'0'},
                             {90, 1, u"0"_s},
                             {91, 14, u"0"_s, true, u'0'},
                             {105, 1, u"0"_s},
                             {106, 3, r.CisloVypisu.left(3)},
                             {109, 6, r.DatumVypisu.toString(u"ddMMyy"_s)},
                             {115, 14, QString()}});
            continue;
        }
        const QString account = ledger::NormalizeBankAccountNumber(r.BaUcet).remove(u'-');
        const QString code = r.SmerPlatby == u"P"_s ? u"2"_s : r.SmerPlatby == u"V"_s ? u"1"_s : u"0"_s;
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
                         {119, 4, u"0203"_s},
                         {123, 6, r.DatumSpl.isValid() ? r.DatumSpl.toString(u"ddMMyy"_s) : u"000000"_s}});
        if (r.DatumOdepsani.isValid())
            lines << Record({{1, 3, u"076"_s}, {4, 26, u"REF"_s}, {30, 6, r.DatumOdepsani.toString(u"ddMMyy"_s)}});
        if (!r.AV.isEmpty())
            lines << Record({{1, 3, u"078"_s}, {4, 35, r.AV}});
    }
    return lines;
}

}  // namespace pelorn::documents::bankfiles::test
