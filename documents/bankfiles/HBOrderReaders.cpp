// The payment-order files read back by the layouts the writers write:
// what a bank's program reads from them (accounts, amounts, symbols).
#include "documents/bankfiles/HBOrderFiles.h"
#include "documents/bankfiles/HBReaderSupport.h"

#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QStringList>

namespace pelorn::documents::bankfiles {

using namespace Qt::Literals::StringLiterals;
using namespace detail;

namespace {

// The lines of an order file (CR LF after every line).
QStringList OrderLines(const QByteArray& bytes)
{
    QString text = DecodeWindows1250(bytes);
    // Only the last CR LF is cut, since split would otherwise answer one more empty line after the
    // last record, and ReadAbo and ReadGemini refuse an empty line as too short. "a", CR LF, "b",
    // CR LF gives two lines, and an empty file gives none instead of one empty string. A lone LF
    // or CR does not break a line here, unlike in DecodedLines.
    if (text.endsWith(u"\r\n"_s))
        text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(u"\r\n"_s);
}

// An amount in hellers written as whole digits.
double HellerAmount(const QString& text, int line) { return double(HundredthsValue(text, line)) / 100.0; }

// A 16-digit account (prefix 6, number 10) in display form.
QString Account16(const QString& text) { return ledger::DenormalizeBankAccountNumber(text); }

// ABO: the group record "2 <own account> <total> <due date>", then per
// item "<account> <hellers> <VS> <bank code><KS> <SS> AV:<message>", the
// record's trailing blanks cut.
void ReadAbo(const QStringList& lines, THBOrderFileContent& content)
{
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        const int lineNo = k + 1;
        // The closing records "3 +" and "5 +" are shorter than an account, so the item test below
        // would refuse them if they were not passed over first.
        if (line.startsWith(u"UHL1"_s) || line.startsWith(u"1 "_s) || line == u"3 +"_s || line == u"5 +"_s)
            continue;
        if (line.startsWith(u"2 "_s)) {
            // The account is 17 characters, prefix 6, hyphen and number 10, and stays zero-padded
            // as written. The total and the due date behind it are not read, and the bank code of
            // the own account stays empty.
            content.Order.BaUcet = line.mid(2, 17);
            continue;
        }
        if (line.size() < 17 || line[6] != u'-')
            BadLine(lineNo, u"Záznam položky nemá tvar účtu „%1“"_s.arg(line));
        THBOrderItem item;
        item.BaUcet = line.left(17);
        // at stands on the blank before the next word, and word() moves it to the blank after that
        // word or to the line's end. For "000000-0000000123 150050 77 01000308 5 AV:x" it goes
        // from 17 to 24 (1500.50), to 27 (VS 77), by nine to 36 (bank 0100, KS 0308) and to 38 (SS
        // 5), and the message is read from 39.
        qsizetype at = 17;
        const auto word = [&line, &at, lineNo]() {
            if (at >= line.size() || line[at] != u' ')
                BadLine(lineNo, u"Záznam položky „%1“ je neúplný"_s.arg(line));
            const qsizetype from = at + 1;
            // Two blanks in a row give an empty word: an empty variable symbol passes, but an
            // empty amount is refused by HellerAmount.
            qsizetype end = line.indexOf(u' ', from);
            if (end < 0)
                end = line.size();
            at = end;
            return line.mid(from, end - from);
        };
        item.Castka = HellerAmount(word(), lineNo);
        item.VarSym = word();
        // The bank code and the constant symbol stand together without a blank, so they are cut by
        // position, and the blank with its eight characters must still be there.
        if (at + 9 > line.size())
            BadLine(lineNo, u"Záznam položky „%1“ je neúplný"_s.arg(line));
        item.KodBanky = line.mid(at + 1, 4);
        item.KonSym = line.mid(at + 5, 4).trimmed();
        at += 9;
        // A line may end here, because the cut of trailing blanks can take an empty specific
        // symbol and message with it.
        if (at < line.size())
            item.SpecSym = word();
        if (at < line.size()) {
            // The message runs to the line's end and keeps its inner blanks, which word() would
            // split. A text without "AV:" is taken whole.
            const QString rest = line.mid(at + 1);
            item.Zprava = rest.startsWith(u"AV:"_s) ? rest.mid(3) : rest;
        }
        content.Items.push_back(item);
    }
}

// MBEST: the item records "01" by their positions.
void ReadMbest(const QStringList& lines, THBOrderFileContent& content)
{
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        if (!line.startsWith(u"01"_s))
            continue;
        // The last field read below ends at position 302, so a record that passes this test gives
        // every field its full width.
        if (line.size() < 312)
            BadLine(k + 1, u"Záznam položky má %1 znaků místo 351"_s.arg(line.size()));
        THBOrderItem item;
        // Mid counts from 1 and includes both ends, so 27 to 41 are 15 digits, the most
        // HundredthsValue takes: "000000000150050" gives 1500.50.
        item.Castka = HellerAmount(Mid(line, 27, 41), k + 1);
        item.KonSym = Mid(line, 47, 56);
        item.Zprava = Mid(line, 57, 196).trimmed();
        // The own account stands in each item record, so every item sets it again and the last one
        // holds. A file without items leaves it empty.
        content.Order.KodBanky = Mid(line, 200, 203).trimmed();
        content.Order.BaUcet = Account16(Mid(line, 204, 219));
        item.SpecSym = Mid(line, 230, 239);
        item.Poznamka = Mid(line, 240, 269).trimmed();
        item.KodBanky = Mid(line, 273, 276).trimmed();
        item.BaUcet = Account16(Mid(line, 277, 292));
        item.VarSym = Mid(line, 293, 302);
        content.Items.push_back(item);
    }
}

// GEMINI: one record per item by its positions.
void ReadGemini(const QStringList& lines, THBOrderFileContent& content)
{
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        // The partner's account ends at position 111 and only the message follows, so a record of
        // exactly 111 characters is complete and has an empty message.
        if (line.size() < 111)
            BadLine(k + 1, u"Záznam položky má %1 znaků, nejméně 111 je třeba"_s.arg(line.size()));
        THBOrderItem item;
        content.Order.KodBanky = Mid(line, 15, 18).trimmed();
        item.KodBanky = Mid(line, 22, 25).trimmed();
        item.Castka = HellerAmount(Mid(line, 29, 43), k + 1);
        item.KonSym = Mid(line, 50, 59);
        item.VarSym = Mid(line, 60, 69);
        item.SpecSym = Mid(line, 70, 79);
        content.Order.BaUcet = Account16(Mid(line, 80, 95));
        item.BaUcet = Account16(Mid(line, 96, 111));
        item.Zprava = line.mid(111);
        content.Items.push_back(item);
    }
}

// MCC: a block per item from its "HD:" line; the partner is the creditor
// (UK) of a payment order and the debtor (UD) of a collection.
void ReadMcc(const QStringList& lines, THBOrderFileContent& content)
{
    // The item being filled lies in content.Items. A vector may move its elements when it grows,
    // so the pointer is taken again after every emplace_back.
    THBOrderItem* item = nullptr;
    bool collection = false;
    const auto account = [](const QString& value) {
        // The prefix and the number are parted by the first blank: "000019 0000123457" gives
        // "19-123457", and a value that begins with the blank has no prefix and gives the number
        // alone.
        const QString prefix = value.section(u' ', 0, 0), number = value.section(u' ', 1);
        return prefix.isEmpty() ? StripZeros(number) : StripZeros(prefix) + u'-' + StripZeros(number);
    };
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        const QString tag = line.left(3), value = line.mid(3);
        if (tag == u"HD:"_s) {
            const QStringList parts = value.split(u' ');
            // Split keeps empty parts, so a doubled blank also makes the count wrong and is
            // refused. Kind "32" must be known before the block's UK and UD lines, because it
            // decides which of them is the partner.
            if (parts.size() != 5)
                BadLine(k + 1, u"Záhlaví položky „%1“ nemá pět údajů"_s.arg(line));
            collection = parts[0] == u"32"_s;
            content.Order.KodBanky = parts[2];
            content.Items.emplace_back();
            item = &content.Items.back();
            item->KodBanky = parts[4];
            continue;
        }
        // Lines before the first "HD:" have no item to take them. Later tags that the chain below
        // does not name are passed over without an error.
        if (!item)
            continue;
        if (tag == u"KC:"_s)
            item->Castka = HellerAmount(value.section(u' ', 0, 0), k + 1);
        else if (tag == (collection ? u"UD:"_s : u"UK:"_s))
            item->BaUcet = account(value);
        else if (tag == (collection ? u"UK:"_s : u"UD:"_s))
            content.Order.BaUcet = account(value);
        else if (tag == u"AK:"_s)
            item->SpecSym = value;
        else if (tag == u"EC:"_s)
            item->KonSym = value;
        else if (tag == u"ZK:"_s)
            item->VarSym = value;
        else if (tag == u"AV:"_s)
            item->Zprava = value;
    }
}

// CITIBANK: comma-separated item records ("1" or "2") and the total "9".
void ReadCitibank(const QStringList& lines, THBOrderFileContent& content)
{
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        const QString type = ledger::CsvField(line, 1);
        if (type == u"9"_s)
            continue;
        if (type != u"1"_s && type != u"2"_s)
            BadLine(k + 1, u"Neznámý druh záznamu „%1“"_s.arg(type));
        THBOrderItem item;
        content.Order.BaUcet = ledger::CsvField(line, 3);
        // This amount is in crowns with a decimal point, such as "1500.50", not in whole hellers
        // as in the other formats read here.
        item.Castka = DecimalAmount(ledger::CsvField(line, 6), u'.', QString(), k + 1);
        const QString prefix = ledger::CsvField(line, 7), number = ledger::CsvField(line, 8);
        item.BaUcet = prefix.isEmpty() ? number : prefix + u'-' + number;
        item.KodBanky = ledger::CsvField(line, 9);
        item.KonSym = ledger::CsvField(line, 10);
        item.VarSym = ledger::CsvField(line, 11);
        item.SpecSym = ledger::CsvField(line, 12);
        item.Zprava = ledger::CsvField(line, 13);
        content.Items.push_back(item);
    }
}

}  // namespace

// Picks the reader by the format code and turns a thrown THBLineError into Message and Line. A
// code without a reader returns Ok false with an empty Message, which tells it from a file that
// does not fit its layout. The codes with the extension KPC share the ABO reader.
THBOrderFileContent ReadOrderFile(const QString& formatCode, const QByteArray& bytes)
{
    THBOrderFileContent content;
    const QStringList lines = OrderLines(bytes);
    try {
        if (HBOrderExtension(formatCode) == u"KPC"_s)
            ReadAbo(lines, content);
        else if (formatCode == u"MBEST"_s)
            ReadMbest(lines, content);
        else if (formatCode == u"GEMINI"_s)
            ReadGemini(lines, content);
        else if (formatCode == u"MCC"_s)
            ReadMcc(lines, content);
        else if (formatCode == u"CITIBANK"_s)
            ReadCitibank(lines, content);
        else
            return content;
        content.Ok = true;
    } catch (const THBLineError& e) {
        content.Message = e.Reason;
        content.Line = e.Line;
        // A refused file gives no items, but the own account read before the bad line stays in
        // Order, so Ok must be looked at first.
        content.Items.clear();
    }
    return content;
}

}  // namespace pelorn::documents::bankfiles
