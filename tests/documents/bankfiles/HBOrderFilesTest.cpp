/*
 * Builds bank order files from one sample order and compares their text with what the ABO, MBEST,
 * GEMINI, MCC and CITIBANK formats require. The fixture supplies the order, its items, the
 * settings and a fixed moment; a test adjusts them, calls a builder and passes the result to
 * LinesOf, which checks the encoding and line ends before cutting the text into lines. Expected
 * lines are literals or come from Record, which places values at given columns. Later tests go the
 * opposite way and read the written files back, and the last ones cover orders that are refused
 * and a code that has no writer.
 */
#include "documents/bankfiles/HBFileLayouts.h"
#include "documents/bankfiles/HBOrderFiles.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::documents::bankfiles {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::Record;

// The file's lines: the bytes must be windows-1250 with CR LF after every
// line, the last one included.
QStringList LinesOf(const THBOrderFile& f)
{
    // These are EXPECT checks, so a bad file is reported and the function still returns lines. A
    // test that indexes the result therefore asserts the number of lines first where a short list
    // would be read out of range.
    EXPECT_TRUE(f.Ok) << f.ErrorText.toStdString();
    EXPECT_TRUE(f.Bytes.endsWith("\r\n"));
    EXPECT_FALSE(f.Bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(f.Bytes.contains('\0'));
    QString text = DecodeWindows1250(f.Bytes);
    // Cutting the final CR LF keeps split from adding an empty string after the last line, so the
    // size of the list is the number of records.
    text.chop(2);
    return text.split(u"\r\n"_s);
}

// GoogleTest creates a new fixture object for each test, so a test may change order, items and
// settings without affecting another. Within one test a change stays in force, which is why loops
// over cases set again the fields they vary.
class HBOrderFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        order.DoklCislo = u"0007"_s;
        order.BaUcet = u"19-2000145399"_s;
        order.KodBanky = u"0800"_s;
        order.DatumSpl = QDate(2008, 3, 26);
        // The total is stored apart from the items and has to agree with them after rounding to
        // hellers: 100000 + 50000 = 150000.
        order.Celkem = 1500.0;
        // The initializers are positional: account, bank code, amount, variable, constant and
        // specific symbol, Zprava, Poznamka and the partner's name. The first item is well filled
        // and its Zprava holds the marks |, # and ~, which some formats drop; the second leaves
        // most texts empty to show how blanks are written. Its 499.999 is 49999.9 hellers and must
        // come out as 50000.
        items = {
            {u"123457"_s, u"0800"_s, 1000.0, u"2008001"_s, u"308"_s, QString(), u"Žluťoučký|kůň#~"_s, u"Poznámka"_s,
             u"Alfa, s.r.o."_s},
            {u"35-987654327"_s, u"0300"_s, 499.999, QString(), QString(), u"77"_s, QString(), QString(), QString()}};
        // The @ and the accented letters matter: the file for bank 2400 must lose the @ and raise
        // just the unaccented letters, while the other banks in the table keep the name as
        // entered.
        settings.ZkrNazev = u"firma@žluť"_s;
        settings.CisloKlienta = u"1234567"_s;
        settings.IntervalOd = u"010"_s;
        settings.IntervalDo = u"020"_s;
        settings.PevnaCastKlice = u"123456"_s;
        settings.CisloPobocky = u"005"_s;
        settings.CisloStanice = u"42"_s;
        settings.IdentPorizovatele = u"Účetní"_s;
        settings.CompanyName = u"Žluťoučký kůň a.s."_s;
    }
    THBOrder order;
    std::vector<THBOrderItem> items;
    THBOrderSettings settings;
    // A fixed moment makes the creation date in the headers predictable, 250308 or 080325
    // depending on the format. It is one day before DatumSpl, so a writer that mixed up the two
    // dates would be caught.
    const QDateTime now{QDate(2008, 3, 25), QTime(10, 0)};
};

TEST_F(HBOrderFiles, AboByTheOwnBank)
{
    // The item line reads account, hellers, variable symbol, bank code joined with the constant
    // symbol, specific symbol, message. 308 is padded to 0308 and gives 08000308. The two blanks
    // before AV: surround the empty specific symbol, and the message has lost its |, # and ~.
    const QString itemA = u"000000-0000123457 100000 2008001 08000308  AV:Žluťoučkýkůň"_s;
    // An empty variable symbol leaves two blanks in a row, an empty constant symbol becomes 0000
    // after the bank code, and without a message the line ends at the specific symbol.
    const QString itemB = u"000035-0987654327 50000  03000000 77"_s;
    // Each entry of Record is a starting column counted from 1, a width and a text; the optional
    // flag and fill character align the text to the right. The header is thus 58 characters long,
    // with its last six columns blank.
    const QString header = Record({{1, 4, u"UHL1"_s},
                                   {5, 6, u"250308"_s},
                                   {11, 20, u"firma@žluť"_s},
                                   {31, 10, u"1234567"_s},
                                   {41, 3, u"010"_s},
                                   {44, 3, u"020"_s},
                                   {47, 6, u"123456"_s},
                                   {53, 6, QString()}});
    const QString group = u"2 000019-2000145399 150000 260308"_s;
    // The second line of the file carries 1501 for payments or 1502 for collections, then the file
    // number joined with the branch 005. Asked 7 gives 007005 and 1234 is written whole as
    // 1234005. For bank 0800 the same 7 comes out as 010, the figure of IntervalOd. Banks 0300 and
    // 3400 get 000000 and bank 2400 gets 111111. Bank 3400 also fills the header from column 31
    // with zeros, pads the constant symbol with blanks instead of zeros and takes no message.
    const struct {
        QString Bank;
        std::optional<int> Asked;
        bool Inkaso;
        QStringList Lines;
    } cases[] = {
        {u"0100"_s, 7, false, {header, u"1 1501 007005 0100"_s, group, itemA, itemB, u"3 +"_s, u"5 +"_s}},
        {u"0100"_s, std::nullopt, false, {header, u"1 1501 001005 0100"_s, group, itemA, itemB, u"3 +"_s, u"5 +"_s}},
        {u"0100"_s, 1234, true, {header, u"1 1502 1234005 0100"_s, group, itemA, itemB, u"3 +"_s, u"5 +"_s}},
        {u"0300"_s, 7, false, {header, u"1 1501 000000 0300"_s, group, itemA, itemB, u"3 +"_s, u"5 +"_s}},
        {u"2400"_s,
         std::nullopt,
         false,
         {Record({{1, 4, u"UHL1"_s},
                  {5, 6, u"250308"_s},
                  {11, 20, u"FIRMAžLUť"_s},
                  {31, 10, u"1234567"_s},
                  {41, 3, u"010"_s},
                  {44, 3, u"020"_s},
                  {47, 6, u"123456"_s},
                  {53, 6, QString()}}),
          u"1 1501 111111 2400"_s, group, itemA, itemB, u"3 +"_s, u"5 +"_s}},
        {u"3400"_s,
         std::nullopt,
         false,
         {Record({{1, 4, u"UHL1"_s}, {5, 6, u"250308"_s}, {11, 20, u"firma@žluť"_s}, {31, 28, u"0"_s, true, u'0'}}),
          u"1 1501 000000 3400"_s, group, u"000000-0000123457 100000 2008001 0800308  0"_s,
          u"000035-0987654327 50000  0300     77"_s, u"3 +"_s, u"5 +"_s}},
        {u"0800"_s, 7, false, {header, u"1 1501 010005 0800"_s, group, itemA, itemB, u"3 +"_s, u"5 +"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bank.toStdString());
        order.KodBanky = c.Bank;
        order.Inkaso = c.Inkaso;
        const THBOrderFile f = BuildOrderFile(u"ABOOL"_s, order, items, settings, {c.Asked, 1}, now);
        EXPECT_EQ(LinesOf(f), c.Lines);
    }
    // The Czech letters as windows-1250 bytes.
    order.KodBanky = u"0100"_s;
    // The order still has Inkaso false from the last case. The sequence ends with CR LF because
    // the message closes the item's line with no padding after it.
    EXPECT_TRUE(BuildAboFile(order, items, settings, {7, 1}, now).Bytes.contains("\x8Elu\x9Dou\xE8k\xFDk\xF9\xF2\r\n"));
    // The name joins day and month of the given date with the document number: 25.03. and 0007
    // give 25030007.
    EXPECT_EQ(HBOrderFileName(u"ABO"_s, u"0007"_s, now.date()), u"25030007.KPC"_s);
}

TEST_F(HBOrderFiles, MbestRecordsOf351Characters)
{
    // The item number has two digits derived from Day and three that count the items. Day 2 gives
    // 01 and day 0 gives 00, while 150 is held at 98, so the number still fits its five columns.
    const struct {
        int Day;
        QString First, Second;
    } cases[] = {{0, u"00001"_s, u"00002"_s}, {150, u"98001"_s, u"98002"_s}, {2, u"01001"_s, u"01002"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Day);
        const QStringList lines = LinesOf(BuildMbestFile(order, items, settings, {std::nullopt, c.Day}, now));
        // The four lines are a header, one record for each of the two items, and a trailer. The
        // assertion has to stop the test here, because the checks below index up to lines[3].
        ASSERT_EQ(lines.size(), 4);
        for (const QString& l : lines)
            EXPECT_EQ(l.size(), 351);
        EXPECT_EQ(lines[0], Record({{1, 5, u"HI000"_s},
                                    {6, 6, u"000042"_s},
                                    {12, 6, u"080325"_s},
                                    {18, 30, QString()},
                                    {48, 10, u"1234567"_s},
                                    {58, 20, u"Účetní"_s},
                                    {78, 274, QString()}}));
        // Own bank and account stand in columns 200 to 219 and the partner's in 273 to 292, both
        // accounts as 16 digits without a hyphen: 19-2000145399 becomes 0000192000145399. The
        // variable symbol is written on both sides, at 220 and at 293. The message drops |, # and
        // ~.
        EXPECT_EQ(lines[1], Record({{1, 2, u"01"_s},
                                    {3, 5, c.First},
                                    {8, 8, u"20080325"_s},
                                    {16, 8, u"20080326"_s},
                                    {24, 3, u"CZK"_s},
                                    {27, 15, u"100000"_s, true, u'0'},
                                    {42, 1, u"0"_s},
                                    {43, 4, u"0000"_s},
                                    {47, 10, u"308"_s, true, u'0'},
                                    {57, 140, u"Žluťoučkýkůň"_s},
                                    {197, 3, u"000"_s},
                                    {200, 4, u"0800"_s, true},
                                    {204, 16, u"0000192000145399"_s},
                                    {220, 10, u"2008001"_s, true, u'0'},
                                    {230, 10, u"0"_s, true, u'0'},
                                    {240, 30, u"Poznámka"_s, true},
                                    {270, 3, u"000"_s},
                                    {273, 4, u"0800"_s, true},
                                    {277, 16, u"0000000000123457"_s},
                                    {293, 10, u"2008001"_s, true, u'0'},
                                    {303, 10, u"0"_s, true, u'0'},
                                    {313, 39, QString()}}));
        EXPECT_EQ(lines[2].mid(2, 5), c.Second);
        EXPECT_EQ(lines[2].mid(26, 15), u"000000000050000"_s);  // 499.999 in whole hellers
        // The trailer repeats the item count and the sum in hellers, 100000 + 50000. The second
        // term is the rounded one, so the sum matches what the item records say.
        EXPECT_EQ(lines[3], Record({{1, 5, u"TI000"_s},
                                    {6, 6, u"000042"_s},
                                    {12, 6, u"080325"_s},
                                    {18, 6, u"000002"_s},
                                    {24, 18, u"150000"_s, true, u'0'},
                                    {42, 310, QString()}}));
    }
    // The third item of day 2.
    items.push_back(items.front());
    // With three items the file has five lines, so index 3 is now the third item and no longer the
    // trailer.
    EXPECT_EQ(LinesOf(BuildMbestFile(order, items, settings, {std::nullopt, 2}, now))[3].mid(2, 5), u"01003"_s);
}

TEST_F(HBOrderFiles, GeminiOneRecordPerItem)
{
    order.Inkaso = true;
    const QStringList lines = LinesOf(BuildGeminiFile(order, items, now));
    // GEMINI has neither a header nor a trailer here: two items give two lines.
    ASSERT_EQ(lines.size(), 2);
    // Columns 7 and 8 hold 32 for a collection, yet the own account stays at 80 and the partner's
    // at 96, the same columns the round trip below reads for a payment. The message keeps its |, #
    // and ~, and at 15 characters it exactly fills the last field.
    EXPECT_EQ(lines[0], Record({{1, 6, u"000001"_s},
                                {7, 2, u"32"_s},
                                {9, 6, u"080325"_s},
                                {15, 4, u"0800"_s},
                                {19, 3, QString()},
                                {22, 4, u"0800"_s},
                                {26, 3, QString()},
                                {29, 15, u"100000"_s, true, u'0'},
                                {44, 6, u"080326"_s},
                                {50, 10, u"308"_s, true, u'0'},
                                {60, 10, u"2008001"_s, true, u'0'},
                                {70, 10, QString(), true, u'0'},
                                {80, 6, u"000019"_s},
                                {86, 10, u"2000145399"_s},
                                {96, 6, u"000000"_s},
                                {102, 10, u"0000123457"_s},
                                {112, 15, u"Žluťoučký|kůň#~"_s}}));
    EXPECT_EQ(lines[1].mid(95, 16), u"0000350987654327"_s);
}

TEST_F(HBOrderFiles, MccBlocksForBothKinds)
{
    // One item goes in while the order keeps its total of 1500.00, so S1 must show a count of 1
    // beside 150000: the count comes from the items and the amount from Celkem. The 5 passed in
    // appears as the block number in HD.
    const QStringList payment = LinesOf(BuildMccFile(order, {items.front()}, settings, {std::nullopt, 5}));
    EXPECT_EQ(payment, (QStringList{u"HD:11 080326 0800 5 0800"_s, u"KC:100000 000000 CZK"_s, u"UD:19 2000145399"_s,
                                    u"AD:0"_s, u"DI:ŽLUŤOUČKÝ KŮŇ A.S."_s, u"UK: 123457"_s, u"AK:0"_s,
                                    u"KI:ALFA, S.R.O."_s, u"EC:0308"_s, u"ZD:0002008001"_s, u"ZK:0002008001"_s,
                                    u"AV:ŽLUŤOUČKÝ|KŮŇ#~"_s, u"S1:000000001 150000"_s, u"S3:000000000 000"_s}));
    // A collection swaps the two parties. UD and DI now describe the partner and UK the own
    // account, HD starts with 32 instead of 11, and the totals move from S1 to S3.
    order.Inkaso = true;
    const QStringList collection = LinesOf(BuildMccFile(order, items, settings, {std::nullopt, 5}));
    // Twelve lines for the first item, eleven for the second and the two closing lines. The second
    // block therefore begins at index 12, and S1 and S3 are at 23 and 24.
    ASSERT_EQ(collection.size(), 12 + 11 + 2);
    EXPECT_EQ(collection[2], u"UD: 0000123457"_s);
    EXPECT_EQ(collection[4], u"DI:ALFA, S.R.O."_s);
    EXPECT_EQ(collection[5], u"UK:19 2000145399"_s);
    EXPECT_EQ(collection[12], u"HD:32 080326 0800 6 0300"_s);
    EXPECT_EQ(collection[14], u"UD:35 0987654327"_s);
    EXPECT_EQ(collection[16], u"DI: "_s);
    EXPECT_EQ(collection[23], u"S1:000000000 000"_s);
    EXPECT_EQ(collection[24], u"S3:000000002 150000"_s);
}

TEST_F(HBOrderFiles, CitibankFieldsAndTotal)
{
    // One tenth of a heller rounds to 0.00. The item still gets its record and takes number 003,
    // so the closing record is numbered 004 and the total stays 1500.00.
    items.push_back({u"19-369"_s, u"0100"_s, 0.001, QString(), QString(), QString(), QString(), QString(), QString()});
    const QStringList lines = LinesOf(BuildCitibankFile(order, items));
    // Prefix and number of the partner's account are separate fields, the prefix empty when there
    // is none. The message is reduced to plain capitals without accents, blanks or marks, so the
    // first one becomes ZLUTOUCKYKUN. The amount 499.999 is written as 500.00.
    EXPECT_EQ(
        lines,
        (QStringList{u"1,\"001\",\"2000145399\",\"\",\"26032008\",1000.00,\"\",\"123457\",\"0800\",\"308\","
                     "\"2008001\",\"\",\"ZLUTOUCKYKUN\""_s,
                     u"1,\"002\",\"2000145399\",\"\",\"26032008\",500.00,\"35\",\"987654327\",\"0300\",\"\",\"\","
                     "\"77\",\"\""_s,
                     u"1,\"003\",\"2000145399\",\"\",\"26032008\",0.00,\"19\",\"369\",\"0100\",\"\",\"\",\"\",\"\""_s,
                     u"9,\"004\",1500.00"_s}));
}

// The order read back from the written files by the layouts' positions:
// every field of the order and its items comes back, amounts in whole
// hellers.
TEST_F(HBOrderFiles, RoundTripsThroughTheLayouts)
{
    // From here the item holds the rounded amount itself. The new message has exactly 15
    // characters, the width of the GEMINI field, so it can come back whole from both formats
    // below.
    items[1].Castka = 500.0;
    items[1].Zprava = u"Nájem za březen"_s;
    // Layouts count columns from 1 and mid counts from 0, hence the minus one.
    const auto field = [](const QString& line, int from, int width) { return line.mid(from - 1, width); };
    // Going through a number drops leading zeros and turns an empty text into 0, so a symbol left
    // blank in the order compares equal to a column filled with zeros.
    const auto number = [](const QString& text) { return QString::number(text.toLongLong()); };
    {
        const QStringList lines = LinesOf(BuildMbestFile(order, items, settings, {std::nullopt, 3}, now));
        ASSERT_EQ(lines.size(), int(items.size()) + 2);
        // The sum is added up from the amounts read in the file, not from the items, so the
        // trailer is checked against the records a bank would see.
        qint64 sum = 0;
        for (size_t k = 0; k < items.size(); ++k) {
            SCOPED_TRACE(k);
            const QString& l = lines[int(k) + 1];
            const THBOrderItem& i = items[k];
            // Day 3 gives the leading digits 02, so the items are numbered 2001 and 2002.
            EXPECT_EQ(field(l, 3, 5).toInt(), 2000 + int(k) + 1);
            EXPECT_EQ(QDate::fromString(field(l, 16, 8), u"yyyyMMdd"_s), order.DatumSpl);
            EXPECT_EQ(field(l, 27, 15).toLongLong(), Hellers(i.Castka));
            sum += field(l, 27, 15).toLongLong();
            EXPECT_EQ(field(l, 42, 1), order.Inkaso ? u"1"_s : u"0"_s);
            EXPECT_EQ(number(field(l, 47, 10)), number(i.KonSym));
            EXPECT_EQ(field(l, 57, 140).trimmed(), QString(i.Zprava).remove(u'|').remove(u'#').remove(u'~'));
            EXPECT_EQ(field(l, 200, 4).trimmed(), order.KodBanky);
            // The column holds 16 digits without a hyphen. The expected value is brought to the
            // same form, normalized and then stripped of its hyphen, before both are shortened;
            // otherwise an account with a prefix would not compare equal.
            EXPECT_EQ(
                ledger::DenormalizeBankAccountNumber(field(l, 204, 16)),
                ledger::DenormalizeBankAccountNumber(ledger::NormalizeBankAccountNumber(order.BaUcet).remove(u'-')));
            EXPECT_EQ(number(field(l, 220, 10)), number(i.VarSym));
            EXPECT_EQ(number(field(l, 230, 10)), number(i.SpecSym));
            EXPECT_EQ(field(l, 240, 30).trimmed(), i.Poznamka);
            EXPECT_EQ(field(l, 273, 4).trimmed(), i.KodBanky);
            EXPECT_EQ(ledger::DenormalizeBankAccountNumber(field(l, 277, 16)),
                      ledger::DenormalizeBankAccountNumber(ledger::NormalizeBankAccountNumber(i.BaUcet).remove(u'-')));
        }
        EXPECT_EQ(field(lines.last(), 18, 6).toInt(), int(items.size()));
        EXPECT_EQ(field(lines.last(), 24, 18).toLongLong(), sum);
        EXPECT_EQ(sum, Hellers(order.Celkem));
    }
    {
        const QStringList lines = LinesOf(BuildGeminiFile(order, items, now));
        ASSERT_EQ(lines.size(), int(items.size()));
        for (size_t k = 0; k < items.size(); ++k) {
            SCOPED_TRACE(k);
            const QString& l = lines[int(k)];
            const THBOrderItem& i = items[k];
            EXPECT_EQ(field(l, 1, 6).toInt(), int(k) + 1);
            EXPECT_EQ(field(l, 15, 4).trimmed(), order.KodBanky);
            EXPECT_EQ(field(l, 22, 4).trimmed(), i.KodBanky);
            EXPECT_EQ(field(l, 29, 15).toLongLong(), Hellers(i.Castka));
            // The field has a two-digit year, so the century is put in front to let the date be
            // parsed with yyyyMMdd.
            EXPECT_EQ(QDate::fromString(u"20"_s + field(l, 44, 6), u"yyyyMMdd"_s), order.DatumSpl);
            EXPECT_EQ(number(field(l, 50, 10)), number(i.KonSym));
            EXPECT_EQ(number(field(l, 60, 10)), number(i.VarSym));
            EXPECT_EQ(number(field(l, 70, 10)), number(i.SpecSym));
            EXPECT_EQ(number(field(l, 80, 6)) + u'-' + number(field(l, 86, 10)), u"19-2000145399"_s);
            // An account without a prefix is read here as 0-123457. Both sides are normalized so
            // that this equals the 123457 of the order.
            const QString partner = number(field(l, 96, 6)) + u'-' + number(field(l, 102, 10));
            EXPECT_EQ(ledger::NormalizeBankAccountNumber(partner), ledger::NormalizeBankAccountNumber(i.BaUcet));
            EXPECT_EQ(l.mid(111), i.Zprava);
        }
    }
}

// Accounts of every length, with short prefixes and numbers: each format
// written and read back by its layout gives the same accounts, amounts and
// symbols.
TEST_F(HBOrderFiles, ShortAccountsRoundTripInEveryFormat)
{
    // The accounts have to pass the modulo 11 check or the order would be refused before writing.
    // For 123 the weighted sum is 3*1 + 2*2 + 1*4 = 11. The symbols range from empty through
    // zero-padded to the full ten digits, and the amounts go down to a single heller.
    items = {
        {u"19-19"_s, u"0100"_s, 1.0, u"1"_s, u"308"_s, u"2"_s, u"Zpráva"_s, QString(), u"Alfa"_s},
        {u"123-123"_s, u"0300"_s, 12.34, u"9999999999"_s, u"0008"_s, u"9999999999"_s, QString(), QString(), QString()},
        {u"19"_s, u"0800"_s, 99999.99, QString(), QString(), QString(), QString(), QString(), QString()},
        {u"0-369"_s, u"2010"_s, 0.01, u"0000012345"_s, u"1"_s, QString(), QString(), QString(), QString()},
        {u"264866-9407570735"_s, u"5500"_s, 1500.0, u"2008001"_s, QString(), u"77"_s, QString(), QString(), QString()}};
    // Each account as the bank must read it: prefix 6 and number 10 digits.
    const QString expected[] = {u"000019-0000000019"_s, u"000123-0000000123"_s, u"000000-0000000019"_s,
                                u"000000-0000000369"_s, u"264866-9407570735"_s};
    order.BaUcet = u"19-19"_s;
    // The sum of the five items: 1.00 + 12.34 + 99999.99 + 0.01 + 1500.00.
    order.Celkem = 101513.34;
    for (const QString& format : {u"ABO"_s, u"MBEST"_s, u"GEMINI"_s, u"MCC"_s, u"CITIBANK"_s}) {
        for (const bool collection : {false, true}) {
            SCOPED_TRACE((format + (collection ? u" inkaso"_s : QString())).toStdString());
            order.Inkaso = collection;
            const THBOrderFile f = BuildOrderFile(format, order, items, settings, {7, 3}, now);
            ASSERT_TRUE(f.Ok) << f.ErrorText.toStdString();
            const THBOrderFileContent back = ReadOrderFile(format, f.Bytes);
            ASSERT_TRUE(back.Ok) << back.Line << ' ' << back.Message.toStdString();
            ASSERT_EQ(back.Items.size(), items.size());
            for (size_t k = 0; k < items.size(); ++k) {
                SCOPED_TRACE(items[k].BaUcet.toStdString());
                const THBOrderItem& got = back.Items[k];
                // The formats spell accounts differently, with or without a prefix or leading
                // zeros, so the account read back is normalized to six and ten digits before
                // comparing.
                EXPECT_EQ(ledger::NormalizeBankAccountNumber(got.BaUcet), expected[k]);
                EXPECT_EQ(got.KodBanky, items[k].KodBanky);
                EXPECT_EQ(Hellers(got.Castka), Hellers(items[k].Castka));
                // Zeros added by padding do not count: 0008 and 8 are the same symbol, and a field
                // of zeros is the same as none.
                const auto value = [](const QString& symbol) {
                    return QString(symbol).remove(QRegularExpression(u"^0+"_s));
                };
                EXPECT_EQ(value(got.VarSym), value(items[k].VarSym));
                EXPECT_EQ(value(got.KonSym), value(items[k].KonSym));
                EXPECT_EQ(value(got.SpecSym), value(items[k].SpecSym));
            }
        }
    }
    // The short prefix and number stay apart in the ABO record.
    const QStringList abo = LinesOf(BuildOrderFile(u"ABO"_s, order, items, settings, {7, 3}, now));
    EXPECT_EQ(abo[2], u"2 000019-0000000019 10151334 260308"_s);
    EXPECT_EQ(abo[3], u"000019-0000000019 100 1 01000308 2 AV:Zpráva"_s);
    EXPECT_EQ(abo[4], u"000123-0000000123 1234 9999999999 03000008 9999999999"_s);
}

// An order whose account or symbol would not reach the bank as entered is
// not written at all; the refusal names the item's place in the order.
TEST_F(HBOrderFiles, OrdersRefusedBeforeWriting)
{
    const struct {
        const char* Name;
        // Change works on copies of a valid order and spoils one value in them, so the refusal can
        // come from nothing else. In the first case 2000145399 has the weighted sum 121, which is
        // 11 * 11; ending in 8 it gives 120 and fails.
        std::function<void(THBOrder&, std::vector<THBOrderItem>&)> Change;
        QString Reason;
    } cases[] = {
        {"own account", [](THBOrder& o, auto&) { o.BaUcet = u"19-2000145398"_s; },
         u"vlastní účet „19-2000145398“: číslo účtu nesplňuje kontrolu modulo 11"_s},
        {"own bank code", [](THBOrder& o, auto&) { o.KodBanky = u"80"_s; },
         u"kód banky vlastního účtu „80“ nemá 4 číslice"_s},
        {"zero account", [](THBOrder&, auto& i) { i[1].BaUcet = u"0"_s; },
         u"položka 2 příkazu, účet „0“: číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné než nula"_s},
        {"zeros", [](THBOrder&, auto& i) { i[1].BaUcet = u"000000-0000000000"_s; },
         u"položka 2 příkazu, účet „000000-0000000000“: číslo účtu musí mít 2 až 10 číslic, z nich alespoň dvě jiné "
         "než nula"_s},
        {"prefix", [](THBOrder&, auto& i) { i[0].BaUcet = u"1-123457"_s; },
         u"položka 1 příkazu, účet „1-123457“: předčíslí nesplňuje kontrolu modulo 11"_s},
        {"bank code", [](THBOrder&, auto& i) { i[0].KodBanky.clear(); },
         u"položka 1 příkazu, kód banky „“ nemá 4 číslice"_s},
        {"variable symbol", [](THBOrder&, auto& i) { i[1].VarSym = u"12A"_s; },
         u"položka 2 příkazu, variabilní symbol „12A“ smí mít nejvýše 10 číslic a nic jiného"_s},
        {"long variable symbol", [](THBOrder&, auto& i) { i[0].VarSym = u"12345678901"_s; },
         u"položka 1 příkazu, variabilní symbol „12345678901“ smí mít nejvýše 10 číslic a nic jiného"_s},
        {"constant symbol", [](THBOrder&, auto& i) { i[0].KonSym = u"03080"_s; },
         u"položka 1 příkazu, konstantní symbol „03080“ smí mít nejvýše 4 číslic a nic jiného"_s},
        {"specific symbol", [](THBOrder&, auto& i) { i[1].SpecSym = u"7 7"_s; },
         u"položka 2 příkazu, specifický symbol „7 7“ smí mít nejvýše 10 číslic a nic jiného"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THBOrder o = order;
        std::vector<THBOrderItem> i = items;
        c.Change(o, i);
        EXPECT_EQ(HBOrderRefusal(o, i), c.Reason);
        // The refusal must not depend on the format: every code listed here has to return no bytes
        // and the same sentence wrapped around the reason.
        for (const QString& format : {u"ABO"_s, u"ABOOL"_s, u"MBEST"_s, u"GEMINI"_s, u"MCC"_s, u"CITIBANK"_s}) {
            const THBOrderFile f = BuildOrderFile(format, o, i, settings, {7, 3}, now);
            EXPECT_FALSE(f.Ok) << format.toStdString();
            EXPECT_TRUE(f.Bytes.isEmpty());
            EXPECT_EQ(f.ErrorText, u"Chyba při exportu: %1. Export nebyl proveden."_s.arg(c.Reason));
        }
    }
    // The untouched order gives an empty reason, which shows that the refusals above come from the
    // changes.
    EXPECT_EQ(HBOrderRefusal(order, items), QString());
}

TEST_F(HBOrderFiles, CodesWithoutAWriter)
{
    EXPECT_FALSE(HasHBOrderWriter(u"ZB"_s));
    // Ok is false but ErrorText is empty. That is how a code without a writer differs from a
    // refused order, whose ErrorText holds the reason.
    const THBOrderFile f = BuildOrderFile(u"ZB"_s, order, items, settings, {}, now);
    EXPECT_FALSE(f.Ok);
    EXPECT_TRUE(f.ErrorText.isEmpty());
    EXPECT_EQ(HBOrderFileFilter(u"MBEST"_s),
              u"Příkazy k úhradě KB ve formátu MBEST (*.IKM *.ikm);;Všechny soubory (*)"_s);
}

}  // namespace
}  // namespace pelorn::documents::bankfiles
