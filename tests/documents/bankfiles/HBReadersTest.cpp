/*
 * Feeds the bank statement and postal order readers with small files assembled in memory and
 * checks the rows, messages and line numbers they return. The shared steps come first (cutting
 * lines, dates, amounts), then one group of tests per format, and finally round trips in which a
 * writer from the test helpers produces a file that must read back to the same rows. Expected rows
 * are built by Header and Item: a header row opens a statement and the movement rows after it
 * belong to it. Failing input is expected to give a line number and a Czech message.
 */
#include "documents/bankfiles/HBFileLayouts.h"
#include "documents/bankfiles/HBPostalOrders.h"
#include "documents/bankfiles/HBReaderSupport.h"
#include "documents/bankfiles/HBStatementRows.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stand in the
// namespace of QString. These macros open that namespace when Qt is built inside one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelorn::documents::bankfiles {

// This must stay in the namespace of THBRow and outside the unnamed one below, so that GoogleTest
// finds it by its argument. Absent optional values print as -1. The two balances and MenaCastky
// are not printed, so rows that look identical in a failure message may differ in one of those.
inline void PrintTo(const THBRow& r, std::ostream* os)
{
    *os << (r.Hlavicka ? "H " : "P ") << r.BaUcetFirmy.toStdString() << ' '
        << r.DatumVypisu.toString(Qt::ISODate).toStdString() << " c=" << r.CisloVypisu.toStdString()
        << " smer=" << r.SmerPlatby.toStdString() << " vs=" << r.VS.toStdString() << " ks=" << r.KS.toStdString()
        << " ss=" << r.SS.toStdString() << " text=" << r.Text.toStdString() << " ucet=" << r.BaUcet.toStdString() << '/'
        << r.KodBanky.toStdString() << " castka=" << r.Castka << " mena=" << r.MenaPlatby.toStdString()
        << " platba=" << (r.CastkaPlatby ? *r.CastkaPlatby : -1)
        << " spl=" << r.DatumSpl.toString(Qt::ISODate).toStdString()
        << " odep=" << r.DatumOdepsani.toString(Qt::ISODate).toStdString() << " av=" << r.AV.toStdString()
        << " kurz=" << (r.Kurz ? *r.Kurz : -1);
}

namespace {

using namespace Qt::Literals::StringLiterals;
using test::Record;

const QString kOwn = u"0000001234567890"_s;  // the series' account 1234567890 as the readers compare it

// Sets just the fields a statement's first row needs and leaves the balances at their defaults.
// Tests of formats that carry balances have to fill those in before comparing whole rows.
THBRow Header(const QDate& date, const QString& number, const QString& account = kOwn)
{
    THBRow r;
    r.Hlavicka = true;
    r.BaUcetFirmy = account;
    r.DatumVypisu = date;
    r.CisloVypisu = number;
    return r;
}

// A movement takes the account and the statement date from its header but not the statement
// number, which stays on the header row. The amount is positive in both directions; smer carries
// the sign, P for money coming in and V for money going out.
THBRow Item(const THBRow& header, const QString& smer, double castka, const QString& vs, const QString& text)
{
    THBRow r;
    r.BaUcetFirmy = header.BaUcetFirmy;
    r.DatumVypisu = header.DatumVypisu;
    r.SmerPlatby = smer;
    r.Castka = castka;
    r.VS = vs;
    r.Text = text;
    return r;
}

// --- the readers' shared steps -----------------------------------------------------------------

TEST(HBReaderSupport, LinesCutAtEveryBreak)
{
    // CR LF counts as one break and a lone CR or LF as one each, so "\r\r\n" gives two empty
    // lines. A break at the very end adds no empty line after it, and a last line without a break
    // still counts. The final case checks that windows-1250 bytes are decoded.
    const struct {
        const char* Text;
        QStringList Lines;
    } cases[] = {
        {"a\r\nb\rc\n\nd", {u"a"_s, u"b"_s, u"c"_s, QString(), u"d"_s}},
        {"a\r\n", {u"a"_s}},
        {"", {}},
        {"\r\r\n", {QString(), QString()}},
        {"x\n\n", {u"x"_s, QString()}},
        {"konec", {u"konec"_s}},
        {"\x8a\x9e\r\n\x8a", {u"Šž"_s, u"Š"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QByteArray bytes(c.Text);
        EXPECT_EQ(detail::DecodedLines(bytes), c.Lines);
        // The views point into this string and own nothing, so it has to be a named variable that
        // lives through the loop.
        const QString text = DecodeWindows1250(bytes);
        QStringList views;
        for (QStringView v : detail::LineViews(text))
            views << v.toString();
        EXPECT_EQ(views, c.Lines);
    }
}

TEST(HBReaderSupport, DatesByTheirMasks)
{
    // Two-digit years turn at 50: 49 is read as 2049 and 50 as 1950. Blanks around the text are
    // ignored, but the digits must match the mask in number and be plain ASCII, so a letter O or
    // full-width digits give no date. D and M accept one digit or two. 310208 has the right shape
    // but is no day of the calendar.
    const struct {
        const char16_t* Mask;
        const char16_t* Text;
        QDate Date;  // null: no date (a bad line when strict, unless the text is blank)
    } cases[] = {
        {u"DDMMYY", u"250308", QDate(2008, 3, 25)},
        {u"DDMMYY", u" 311299 ", QDate(1999, 12, 31)},
        {u"DDMMYY", u"250349", QDate(2049, 3, 25)},
        {u"DDMMYY", u"250350", QDate(1950, 3, 25)},
        {u"DDMMYY", u"2503O8", QDate()},
        {u"DDMMYY", u"25038", QDate()},
        {u"DDMMYY", u"2503080", QDate()},
        {u"DDMMYY", u"310208", QDate()},
        {u"DDMMYY", u"２５0308", QDate()},
        {u"YYYYMMDD", u"20080325", QDate(2008, 3, 25)},
        {u"DD.MM.YYYY", u"25.03.2008", QDate(2008, 3, 25)},
        {u"DD.MM.YYYY", u"25-03-2008", QDate()},
        {u"YYYY.MM.DD", u"2008.03.25", QDate(2008, 3, 25)},
        {u"D.M.YYYY", u"5.3.2008", QDate(2008, 3, 5)},
        {u"D.M.YYYY", u"05.03.2008", QDate(2008, 3, 5)},
        {u"D.M.YYYY", u"5.3.08", QDate()},
        {u"DDMMYY", u"   ", QDate()},
    };
    for (const auto& c : cases) {
        const QString mask = QString::fromUtf16(c.Mask), text = QString::fromUtf16(c.Text);
        SCOPED_TRACE((mask + u' ' + text).toStdString());
        // Without the strict flag a text that cannot be read just gives a null date. The 7 is the
        // line number the strict call below must put into its error.
        EXPECT_EQ(detail::DateByMask(mask, text, 7, false), c.Date);
        const bool blank = text.trimmed().isEmpty();
        try {
            EXPECT_EQ(detail::DateByMask(mask, text, 7, true), c.Date);
            // Reaching this line means the strict call did not throw, which is right for a valid
            // date and for a blank text. The handler checks the opposite, so each case is tested
            // whichever way it goes.
            EXPECT_TRUE(c.Date.isValid() || blank);
        } catch (const detail::THBLineError& e) {
            EXPECT_FALSE(c.Date.isValid() || blank);
            EXPECT_EQ(e.Line, 7);
            EXPECT_EQ(e.Reason, u"Chybný formát datumu"_s);
        }
    }
}

TEST(HBReaderSupport, HundredthsAndLeadingZeros)
{
    // The text is a whole number of hundredths, at most 15 digits once blanks around it are
    // removed; a sixteenth digit is refused. Signs are refused too, plus included, since no sign
    // belongs in such a field. An empty text is an error and not zero.
    const struct {
        const char16_t* Text;
        double Amount;  // negative: a bad line
    } cases[] = {
        {u"000000012345", 123.45},
        {u" 12 ", 0.12},
        {u"999999999999999", 9999999999999.99},
        {u"0", 0.0},
        {u"1234567890123456", -1},
        {u"", -1},
        {u"12a", -1},
        {u"+12", -1},
        {u"-12", -1},
        {u"1 2", -1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(text.toStdString());
        try {
            EXPECT_DOUBLE_EQ(detail::HundredthsAmount(text, 3), c.Amount);
            // A text marked as bad that is nevertheless read without an exception fails here,
            // because its expected amount is negative.
            EXPECT_GE(c.Amount, 0.0);
        } catch (const detail::THBLineError& e) {
            EXPECT_LT(c.Amount, 0.0);
            EXPECT_EQ(e.Line, 3);
            EXPECT_EQ(e.Reason, u"Chybná částka „%1“"_s.arg(text));
        }
    }
    for (const auto& [text, stripped] : {std::pair{u"000120"_s, u"120"_s}, std::pair{u"000"_s, QString()},
                                         std::pair{QString(), QString()}, std::pair{u"0a0"_s, u"a0"_s}})
        EXPECT_EQ(detail::StripZeros(text), stripped);
    // The bounds are positions counted from 1 with both ends included, so 2 to 4 of abcdef is bcd.
    // An end beyond the text is clipped, while a start beyond it or at 0 gives an empty view.
    EXPECT_EQ(detail::MidView(u"abcdef", 2, 4), u"bcd");
    EXPECT_EQ(detail::MidView(u"abcdef", 5, 9), u"ef");
    EXPECT_TRUE(detail::MidView(u"abc", 4, 9).isEmpty());
    EXPECT_TRUE(detail::MidView(u"abc", 0, 2).isEmpty());
}

// --- ABO ------------------------------------------------------------------------------------

// A 074 record of the account: statement number and date, balances and
// turnovers as given.
QString AboHead(const QString& number, const QString& date, double oldBalance = 0.0, double newBalance = 0.0,
                double debit = 0.0, double credit = 0.0, const QString& account = kOwn)
{
    using test::AboFigure;
    // Each balance and turnover takes 15 columns, 14 digits of hundredths and then a sign. The
    // second argument of AboFigure selects how a positive sign is written: + after balances and 0
    // after turnovers, as the golden bytes in the first ABO test show. The date at 40 is a
    // different one from the statement date at 109, so mixing them up would show.
    return Record({{1, 3, u"074"_s},
                   {4, 16, account},
                   {20, 20, u"Firma s.r.o."_s},
                   {40, 6, u"240308"_s},
                   {46, 15, AboFigure(oldBalance, false)},
                   {61, 15, AboFigure(newBalance, false)},
                   {76, 15, AboFigure(debit, true)},
                   {91, 15, AboFigure(credit, true)},
                   {106, 3, number},
                   {109, 6, date}});
}

// A 075 record of 128 characters: amount in hundredths, movement code and
// the other fields given.
QString AboItem(const QString& hundredths, const QString& code, const QString& vs = QString(),
                const QString& ss = QString(), const QString& currency = u"0000"_s, const QString& account = kOwn)
{
    // Amount and symbols are aligned to the right and filled with zeros, so 100 becomes
    // 000000000100, which is 1.00. The record ends at column 128 with the due date. The tests
    // below cut it or overwrite single characters, relying on these positions.
    return Record({{1, 3, u"075"_s},
                   {4, 16, account},
                   {20, 16, u"0000000000000000"_s},
                   {36, 13, u"0"_s, true, u'0'},
                   {49, 12, hundredths, true, u'0'},
                   {61, 1, code},
                   {62, 10, vs, true, u'0'},
                   {72, 10, u"0"_s, true, u'0'},
                   {82, 10, ss, true, u'0'},
                   {92, 6, u"250308"_s},
                   {98, 20, u"Text"_s},
                   {118, 1, u"0"_s},
                   {119, 4, currency},
                   {123, 6, u"250308"_s}});
}

TEST(HBAbo, ReadsTheRecordsOfItsLayout)
{
    THBRow h = Header(QDate(2008, 3, 25), u"012"_s);
    // The helper completes the header from the movements: 5000.00 + 123.45 - 1500.00 = 3623.45. In
    // the file the turnovers are then 1500.00 debit and 123.45 credit.
    h.PocatecniZustatek = 5000.0;
    THBRow a = Item(h, u"P"_s, 123.45, u"2008001"_s, u"Žluťoučký kůň"_s);
    // An account with a prefix is expected with its number padded to ten digits, while the one
    // below, without a prefix, has its leading zeros removed.
    a.BaUcet = u"19-0000123457"_s;
    a.KodBanky = u"0800"_s;
    a.KS = u"0308"_s;
    a.SS = u"77"_s;
    a.MenaPlatby = u"Kč"_s;
    a.DatumSpl = QDate(2008, 3, 24);
    a.DatumOdepsani = QDate(2008, 3, 25);
    a.AV = u"Úhrada faktury č. 1"_s;
    THBRow b = Item(h, u"V"_s, 1500.0, QString(), u"Nájem"_s);
    b.BaUcet = u"987654321"_s;
    b.KodBanky = u"0100"_s;
    b.KS = u"0558"_s;
    b.MenaPlatby = u"Kč"_s;
    const std::vector<THBRow> rows = test::WithStatementFigures({h, a, b});
    EXPECT_EQ(rows[0].KonecnyZustatek, 3623.45);
    const QByteArray file = test::FileBytes(test::AboLines(rows));
    // The golden bytes: the amount of the first item in hundredths at 49-60,
    // the new balance and the turnovers of the 074, Czech letters in
    // windows-1250.
    EXPECT_TRUE(file.contains("000000012345"));
    EXPECT_TRUE(file.contains("00000000500000+00000000362345+000000001500000000000000123450"));
    EXPECT_TRUE(file.contains("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2"));
    // The account is passed in its short form and compared in the 16-digit form, so the reader has
    // to normalize it. The false leaves the digits of the file's accounts in their written order.
    const THBParseResult r = ParseHBAbo(file, u"1234567890"_s, false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.Rows, rows);
    EXPECT_EQ(r.FileAccount, kOwn);
    EXPECT_EQ(r.StatementDate, QDate(2008, 3, 25));
    EXPECT_TRUE(r.Discrepancies.empty());
}

// The movement codes by the layout of the account's bank: the published
// one (1 debit, 2 credit, 4 and 5 their reversals) and the savings bank's
// (3 and 4 the reversals); an unknown code refuses the item.
TEST(HBAbo, MovementCodesByTheBanksLayout)
{
    // These two records extend the movement before them: the 076 brings the debit date in columns
    // 30 to 35 and the 078 the message. The date differs from the one in the 075 so that the
    // source of DatumOdepsani is visible.
    const QString debit = Record({{1, 3, u"076"_s}, {30, 6, u"260308"_s}});
    const QString message = Record({{1, 3, u"078"_s}, {4, 30, u"Zpráva"_s}});
    // The same code changes its meaning with the bank: 4 is money coming in for 0100 and going out
    // for 0800. No bank given, or 0300, follows the published reading. Codes 0 and 3 are unknown
    // there, as 5 is for 0800.
    const struct {
        const char16_t* Bank;
        const char16_t* Code;
        const char16_t* Smer;  // empty: refused
    } cases[] = {
        {u"0100", u"1", u"V"}, {u"0100", u"2", u"P"}, {u"0100", u"4", u"P"}, {u"0100", u"5", u"V"},
        {u"0100", u"3", u""},  {u"0100", u"0", u""},  {u"", u"4", u"P"},     {u"0300", u"5", u"V"},
        {u"0800", u"1", u"V"}, {u"0800", u"2", u"P"}, {u"0800", u"3", u"P"}, {u"0800", u"4", u"V"},
        {u"0800", u"5", u""},
    };
    for (const auto& c : cases) {
        const QString bank = QString::fromUtf16(c.Bank), code = QString::fromUtf16(c.Code);
        SCOPED_TRACE((bank + u' ' + code).toStdString());
        const bool incoming = QString::fromUtf16(c.Smer) == u"P"_s;
        // The figures of the header are set by the direction the code should have, one crown in or
        // out. A code read the wrong way would therefore also show up as a discrepancy.
        const QString head =
            AboHead(u"001"_s, u"250308"_s, 0.0, incoming ? 1.0 : -1.0, incoming ? 0.0 : 1.0, incoming ? 1.0 : 0.0);
        const THBParseResult r =
            ParseHBAbo(test::FileBytes({head, AboItem(u"100"_s, code), debit, message}), kOwn, false, bank);
        if (QString::fromUtf16(c.Smer).isEmpty()) {
            EXPECT_FALSE(r.Ok);
            EXPECT_EQ(r.Line, 2);
            // The message names the bank whose layout was applied, or a Czech word for "not given"
            // when the caller passed none.
            EXPECT_EQ(r.Message, u"Neznámý kód účtování „%1“ (formát ABO banky %2)"_s.arg(
                                     code, bank.isEmpty() ? u"neuvedené"_s : bank));
            continue;
        }
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        ASSERT_EQ(r.Rows.size(), 2u);
        EXPECT_EQ(r.Rows[1].SmerPlatby, QString::fromUtf16(c.Smer));
        EXPECT_DOUBLE_EQ(r.Rows[1].Castka, 1.0);
        EXPECT_EQ(r.Rows[1].DatumOdepsani, QDate(2008, 3, 26));
        EXPECT_EQ(r.Rows[1].AV, u"Zpráva"_s);
        // The reversal lowers the turnover of its kind or counts as the
        // money's direction: either reconciles.
        EXPECT_TRUE(r.Discrepancies.empty());
    }
    // A 075 followed directly by another has neither the debit date nor the message.
    const THBParseResult r =
        ParseHBAbo(test::FileBytes({AboHead(u"001"_s, u"250308"_s, 0, 2, 0, 2), AboItem(u"100"_s, u"2"_s),
                                    AboItem(u"100"_s, u"2"_s), message}),
                   kOwn, false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.Rows[1].AV, QString());
    EXPECT_EQ(r.Rows[2].AV, u"Zpráva"_s);
}

// The statement's own figures against its items: old balance + credit -
// debit is the new balance, and the items give the turnovers; what does
// not agree is named with both figures (the reader does not refuse it:
// the import asks).
TEST(HBAbo, ReconcilesTheStatement)
{
    // Published codes: 100.00 credit, 25.00 debit and a 5.00 reversal of a debit. The balance
    // rises by 100 - 25 + 5 = 80. The bank may state the debit turnover as 20, less the reversal,
    // or as 25 with the 5 counted as credit, and both must pass.
    const QStringList items{AboItem(u"10000"_s, u"2"_s), AboItem(u"2500"_s, u"1"_s), AboItem(u"500"_s, u"4"_s)};
    const struct {
        double Old, New, Debit, Credit;
        // An expected entry ends with the name of the figure, the value the file states and the
        // value worked out. The new balance is worked out from the stated turnovers, not from the
        // items: with a debit of 30 the file's 1070 agrees with 1000 + 100 - 30, so only the
        // turnover is reported, against the items' 20.
        std::vector<THBDiscrepancy> Expected;
    } cases[] = {
        // Credits 100, debits 25 with a reversal of 5: by kind 20 and 100.
        {1000.0, 1080.0, 20.0, 100.0, {}},
        // The same items by direction: out 25, in 105.
        {1000.0, 1080.0, 25.0, 105.0, {}},
        // A negative old balance and a negative debit turnover (reversals only) are read with their signs.
        {-100.0, -20.0, 20.0, 100.0, {}},
        {1000.0, 1090.0, 20.0, 100.0, {{0, 1, u"nový zůstatek"_s, 1090.0, 1080.0}}},
        {1000.0, 1070.0, 30.0, 100.0, {{0, 1, u"obrat debet"_s, 30.0, 20.0}}},
        {1000.0, 1100.0, 20.0, 120.0, {{0, 1, u"obrat kredit"_s, 120.0, 100.0}}},
        {1000.0, 1000.0, 0.0, 0.0, {{0, 1, u"obrat debet"_s, 0.0, 20.0}, {0, 1, u"obrat kredit"_s, 0.0, 100.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.New);
        const THBParseResult r = ParseHBAbo(
            test::FileBytes(QStringList{AboHead(u"001"_s, u"250308"_s, c.Old, c.New, c.Debit, c.Credit)} + items), kOwn,
            false, u"0100"_s);
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        EXPECT_EQ(r.Rows[0].PocatecniZustatek, c.Old);
        EXPECT_EQ(r.Rows[0].KonecnyZustatek, c.New);
        EXPECT_EQ(r.Discrepancies, c.Expected);
    }
    // A file cut after its header: its statement has no items, and says so.
    const THBParseResult cut = ParseHBAbo(
        test::FileBytes({AboHead(u"001"_s, u"250308"_s, 0, 75, 25, 100), AboHead(u"002"_s, u"260308"_s)}), kOwn, false);
    ASSERT_TRUE(cut.Ok);
    const std::vector<THBDiscrepancy> expected{{0, 1, u"obrat debet"_s, 25.0, 0.0},
                                               {0, 1, u"obrat kredit"_s, 100.0, 0.0}};
    EXPECT_EQ(cut.Discrepancies, expected);
}

// A record cut inside the layout is refused with its line and the first
// field it lacks; no field of it is read. Longer records stay readable.
TEST(HBAbo, RefusesCutRecords)
{
    // The header promises the 12.34 that the item brings, so the cases that can be read also
    // reconcile.
    const QString head = AboHead(u"001"_s, u"250308"_s, 0, 12.34, 0, 12.34);
    const QString item = AboItem(u"1234"_s, u"2"_s, u"1234567890"_s);
    const struct {
        QStringList Lines;
        int Line;
        // Both limits of the header are tested: 114 characters are enough and 113 lose the last
        // digit of the date. The item cut at 60 still has its amount but no movement code, so the
        // code is what gets named. Characters after the layout's end are ignored.
        QString Message;  // empty: read
    } cases[] = {
        {{head.left(113), item}, 1, u"Záznam 074 je zkrácen na 113 znaků, chybí datum výpisu (znaky 109–114)"_s},
        {{head.left(114), item}, 0, QString()},
        {{head, item.left(127)}, 2, u"Záznam 075 je zkrácen na 127 znaků, chybí datum splatnosti (znaky 123–128)"_s},
        // A variable symbol cut short is never read as a shorter one.
        {{head, item.left(68)}, 2, u"Záznam 075 je zkrácen na 68 znaků, chybí variabilní symbol (znaky 62–71)"_s},
        {{head, item.left(60)}, 2, u"Záznam 075 je zkrácen na 60 znaků, chybí kód účtování (znak 61)"_s},
        {{head, item + QString(300, u'x')}, 0, QString()},
        {{head, item, Record({{1, 3, u"076"_s}, {4, 26, u"REF"_s}, {30, 3, u"260"_s}})},
         3,
         u"Záznam 076 je zkrácen na 32 znaků, chybí datum odepsání (znaky 30–35)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        const THBParseResult r = ParseHBAbo(test::FileBytes(c.Lines), kOwn, false);
        if (c.Message.isEmpty()) {
            ASSERT_TRUE(r.Ok) << r.Message.toStdString();
            EXPECT_EQ(r.Rows[1].VS, u"1234567890"_s);
            EXPECT_TRUE(r.Discrepancies.empty());
            continue;
        }
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Line, c.Line);
        EXPECT_EQ(r.Message, c.Message);
        // A refusal discards the rows read before the bad line too, so a caller does not get part
        // of a statement.
        EXPECT_TRUE(r.Rows.empty());
    }
}

// Field 13 of the 075 is the ISO number of the item's currency: the item
// is in that currency; 0000 says nothing (the series' currency); a number
// the standard does not know refuses the item. The savings bank keeps its
// own data there.
TEST(HBAbo, CurrencyOfEachItem)
{
    // Zeros and blanks both mean that no currency is stated: MenaCastky stays empty, the payment
    // falls back to Kč and no payment amount is set. With a known number the movement's amount is
    // also its payment amount. For bank 0800 the field is left unread, so 1101, refused for 0300,
    // passes there.
    const struct {
        const char16_t* Bank;
        const char16_t* Number;
        const char16_t* Currency;  // MenaCastky; "!" refused
        const char16_t* Payment;   // MenaPlatby
    } cases[] = {
        {u"0300", u"0203", u"CZK", u"CZK"}, {u"0300", u"0978", u"EUR", u"EUR"}, {u"2010", u"0826", u"GBP", u"GBP"},
        {u"0300", u"0840", u"USD", u"USD"}, {u"0300", u"0000", u"", u"Kč"},     {u"0300", u"    ", u"", u"Kč"},
        {u"0300", u"0999", u"!", u""},      {u"0300", u"1101", u"!", u""},      {u"0300", u"EUR ", u"!", u""},
        {u"0800", u"1101", u"", u"Kč"},     {u"0800", u"0826", u"", u"Kč"},
    };
    for (const auto& c : cases) {
        const QString number = QString::fromUtf16(c.Number);
        SCOPED_TRACE((QString::fromUtf16(c.Bank) + u' ' + number).toStdString());
        const THBParseResult r = ParseHBAbo(test::FileBytes({AboHead(u"001"_s, u"250308"_s, 0, 12.34, 0, 12.34),
                                                             AboItem(u"1234"_s, u"2"_s, QString(), QString(), number)}),
                                            kOwn, false, QString::fromUtf16(c.Bank));
        if (QString::fromUtf16(c.Currency) == u"!"_s) {
            EXPECT_FALSE(r.Ok);
            EXPECT_EQ(r.Line, 2);
            EXPECT_EQ(r.Message, u"Neznámý kód měny „%1“"_s.arg(number));
            continue;
        }
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        EXPECT_EQ(r.Rows[1].MenaCastky, QString::fromUtf16(c.Currency));
        EXPECT_EQ(r.Rows[1].MenaPlatby, QString::fromUtf16(c.Payment));
        EXPECT_EQ(r.Rows[1].CastkaPlatby,
                  QString::fromUtf16(c.Currency).isEmpty() ? std::nullopt : std::optional<double>(12.34));
    }
    // The lookup by number accepts 826 without the leading zero that the file's four columns have.
    // An unknown code gives an entry whose Code is empty.
    EXPECT_EQ(HBCurrencyByNumber(u"826"_s).Name, u"britská libra"_s);
    EXPECT_EQ(HBCurrencyByCode(u"SKK"_s).Number, 703);
    EXPECT_TRUE(HBCurrencyByCode(u"XYZ"_s).Code.isEmpty());
}

TEST(HBAbo, RepeatedNumbersAndTheInternalOrder)
{
    // Three statements with the same number in one file would be indistinguishable, so the second
    // and third get a suffix: 012, 012/001, 012/002. The account differs from the one the caller
    // names; the rows keep the account of the file.
    QStringList lines;
    for (int i = 0; i < 3; ++i)
        lines << AboHead(u"012"_s, u"250308"_s, 0, 0, 0, 0, u"1234567890123456"_s);
    const THBParseResult standard = ParseHBAbo(test::FileBytes(lines), kOwn, false);
    ASSERT_TRUE(standard.Ok);
    ASSERT_EQ(standard.Rows.size(), 3u);
    EXPECT_EQ(standard.Rows[0].CisloVypisu, u"012"_s);
    EXPECT_EQ(standard.Rows[1].CisloVypisu, u"012/001"_s);
    EXPECT_EQ(standard.Rows[2].CisloVypisu, u"012/002"_s);
    EXPECT_EQ(standard.Rows[0].BaUcetFirmy, u"1234567890123456"_s);
    // With the flag set, the 16 digits are taken in the bank's internal order and rearranged. For
    // 1234567890123456 the new number begins with digits 11 to 16, 123456, goes on with digits 5
    // to 9, 56789, and closes with digits 4, 10, 2, 3 and 1, which are 4, 0, 2, 3, 1.
    const THBParseResult internal = ParseHBAbo(test::FileBytes(lines), kOwn, true);
    ASSERT_TRUE(internal.Ok);
    // Positions ABCDEFGHIJKLMNOP give KLMNOPEFGHIDJBCA.
    EXPECT_EQ(internal.Rows[0].BaUcetFirmy, u"1234565678940231"_s);
    EXPECT_EQ(internal.FileAccount, u"1234565678940231"_s);
}

// A line the reader cannot read refuses the file with its line and reason.
TEST(HBAbo, RefusesBadLines)
{
    const QString head = AboHead(u"001"_s, u"250308"_s, 0, 2, 0, 2);
    // The replaced characters are indexed from 0: 59, 89 and 104 are columns 60, 90 and 105, where
    // the signs of the old balance and the two turnovers stand. A plus is accepted after a
    // turnover as well as the usual 0. Symbols and accounts are quoted without their leading
    // zeros, so 000000012A is reported as 12A, while a bad amount is quoted with all twelve
    // characters.
    const struct {
        QStringList Lines;
        int Line;
        QString Message;
    } cases[] = {
        {{AboItem(u"100"_s, u"2"_s)}, 1, HBStructureMessage()},
        {{AboHead(u"001"_s, u"320308"_s)}, 1, u"Chybný formát datumu"_s},
        {{QString(head).replace(59, 1, u'*')}, 1, u"Chybné znaménko starého zůstatku „*“"_s},
        {{QString(head).replace(89, 1, u'+'), AboItem(u"200"_s, u"2"_s)}, 0, QString()},
        {{QString(head).replace(104, 1, u'x')}, 1, u"Chybné znaménko obratu kredit „x“"_s},
        {{head, QString(AboItem(u"100"_s, u"2"_s)).replace(52, 1, u'x')}, 2, u"Chybná částka „0000x0000100“"_s},
        {{head, AboItem(u"100"_s, u"2"_s, u"000000012A"_s)}, 2, u"Chybný variabilní symbol „12A“"_s},
        {{head, AboItem(u"100"_s, u"2"_s, u"1"_s), AboItem(u"100"_s, u"2"_s, QString(), u"12 3"_s)},
         3,
         u"Chybný specifický symbol „12 3“"_s},
        // Every item belongs to the statement's account.
        {{head, AboItem(u"200"_s, u"2"_s, QString(), QString(), u"0000"_s, u"0000000000000555"_s)},
         2,
         u"Položka patří k účtu 555, výpis je z účtu 1234567890"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        const THBParseResult r = ParseHBAbo(test::FileBytes(c.Lines), kOwn, false);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(r.Ok) << r.Message.toStdString();
            continue;
        }
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Line, c.Line);
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_TRUE(r.Rows.empty());
    }
}

// --- MBEST -----------------------------------------------------------------------------------

TEST(HBMbest, ReadsItsLayout)
{
    const auto header = [](const QString& number) {
        return Record({{1, 2, u"51"_s}, {3, 16, kOwn}, {19, 8, u"20080325"_s}, {27, 3, number}});
    };
    // The 16 digits at column 24 split into prefix and number, 19-0000123457. Code 3 at column 47
    // is expected as an outgoing payment, and 150050 hundredths as 1500.50. The two dates differ
    // by a day to show which column feeds DatumSpl and which DatumOdepsani.
    const QString movement = Record({{1, 2, u"52"_s},
                                     {24, 16, u"0000190000123457"_s},
                                     {43, 4, u"0800"_s},
                                     {47, 1, u"3"_s},
                                     {48, 3, u"CZK"_s},
                                     {51, 15, u"150050"_s, true, u'0'},
                                     {118, 10, u"2008001"_s, true, u'0'},
                                     {138, 4, u"0308"_s},
                                     {148, 10, u"5"_s, true, u'0'},
                                     {168, 8, u"20080324"_s},
                                     {184, 8, u"20080325"_s},
                                     {270, 30, u"Zpráva pro příjemce"_s},
                                     {440, 30, u"Žluťoučký kůň"_s}});
    // The file has to open with the HO line, which gives no row of its own; the last check of this
    // test sends a header without it and expects a refusal. The second statement has no movements
    // and still gives its header row.
    const THBParseResult r =
        ParseHBMbest(test::FileBytes({u"HO"_s, header(u"000"_s), movement, header(u"007"_s)}), kOwn);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    ASSERT_EQ(r.Rows.size(), 3u);
    EXPECT_EQ(r.Rows[0].CisloVypisu, QString());  // number 000: the series' next number
    EXPECT_EQ(r.Rows[2].CisloVypisu, u"007"_s);
    THBRow expected = Item(r.Rows[0], u"V"_s, 1500.50, u"2008001"_s, u"Žluťoučký kůň"_s);
    expected.BaUcet = u"19-0000123457"_s;
    expected.KodBanky = u"0800"_s;
    expected.MenaPlatby = u"CZK"_s;
    expected.KS = u"0308"_s;
    expected.SS = u"5"_s;
    expected.DatumSpl = QDate(2008, 3, 24);
    expected.DatumOdepsani = QDate(2008, 3, 25);
    expected.AV = u"Zpráva pro příjemce"_s;
    EXPECT_EQ(r.Rows[1], expected);
    EXPECT_FALSE(ParseHBMbest(test::FileBytes({header(u"001"_s)}), kOwn).Ok);
}

// --- CITIBANK ----------------------------------------------------------------------------------

TEST(HBCitibank, FieldsAndAmounts)
{
    // The decimal mark is a point, so 1.234 is a little over one and not a thousand. After the
    // amount come direction, account prefix, number, bank code and the constant, variable and
    // specific symbols, then the name. In the third case the quotes are dropped but do not protect
    // the comma, so the name ends at Novák.
    const struct {
        QString Line;
        double Castka;
        QString BaUcet, Text, VS;
    } cases[] = {
        {u"2,01,,,,24032008,1500.5,2,19,123457,0800,0308,2008001,,Žluťoučký kůň,Zpráva"_s, 1500.5, u"19-0000123457"_s,
         u"Žluťoučký kůň"_s, u"2008001"_s},
        {u"2,01,,,,24032008,1.234,1,,123457,0800,,,,Nájem,"_s, 1.234, u"123457"_s, u"Nájem"_s, QString()},
        // A quoted comma separates: the fields after it shift by one.
        {u"2,01,,,,24032008,10,2,,123457,0800,,77,,\"Novák, Jan\",x"_s, 10.0, u"123457"_s, u"Novák"_s, u"77"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        // The record starting with 1 carries the account and gives the header row; the one
        // starting with 2 gives the movement.
        const THBParseResult r =
            ParseHBCitibank(test::FileBytes({u"1,1234567890,,,,25032008"_s, c.Line}), u"1234567890"_s);
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        ASSERT_EQ(r.Rows.size(), 2u);
        EXPECT_EQ(r.Rows[0].BaUcetFirmy, kOwn);
        EXPECT_DOUBLE_EQ(r.Rows[1].Castka, c.Castka);
        EXPECT_EQ(r.Rows[1].BaUcet, c.BaUcet);
        EXPECT_EQ(r.Rows[1].Text, c.Text);
        EXPECT_EQ(r.Rows[1].VS, c.VS);
        EXPECT_EQ(r.Rows[1].MenaPlatby, u"Kč"_s);
    }
    const THBParseResult bad =
        ParseHBCitibank(test::FileBytes({u"1,1234567890,,,,25032008"_s, u"2,01,,,,24032008,12a,2"_s}), kOwn);
    EXPECT_FALSE(bad.Ok);
    EXPECT_EQ(bad.Line, 2);
    EXPECT_EQ(bad.Message, u"Chybná částka „12a“"_s);
}

// --- ČSOB text and XML -------------------------------------------------------------------------------

TEST(HBTxtCsob, CzechAndSlovakKeepEveryDigit)
{
    // The same movement in Czech and in Slovak labels, with different line ends. The label of the
    // account contains a no-break space, which the reader has to recognize. The minus becomes
    // direction V with a positive amount, leading zeros of the variable symbol go, a specific
    // symbol of 0 means none, and CZK is returned as Kč.
    const struct {
        QStringList Lines;
        QString Eol;
    } cases[] = {
        {{u"Pohyby na účtu\u00A0č.: 1234567890"_s, u""_s, u"Datum zaúčtování: 24.3.2008"_s, u"Měna: CZK"_s,
          u"Částka: -1500,50"_s, u"Protiúčet: 19-123457/0800"_s, u"VS: 002008001"_s, u"KS: 0308"_s, u"SS: 0"_s,
          u"Název protiúčtu: Žluťoučký kůň"_s, u"Poznámka: nájem"_s},
         u"\r\n"_s},
        {{u"Pohyby na účte\u00A0č.: 1234567890"_s, u"Dátum zaúčtovania: 24.3.2008"_s, u"Mena: CZK"_s,
          u"Suma: -1500,50"_s, u"Protiúčet: 19-123457/0800"_s, u"VS: 2008001"_s, u"KS: 0308"_s,
          u"Názov protiúčtu: Žluťoučký kůň"_s, u"Poznámka: nájem"_s},
         u"\n"_s},
    };
    for (const auto& c : cases) {
        const THBParseResult r = ParseHBTxtCsob(test::FileBytes(c.Lines, c.Eol), u"1234567890"_s);
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        ASSERT_EQ(r.Rows.size(), 2u);
        EXPECT_EQ(r.FileAccount, kOwn);
        // The text has no statement date, so the header takes the date of the movement, which also
        // fills both dates of the movement itself.
        EXPECT_EQ(r.Rows[0].DatumVypisu, QDate(2008, 3, 24));
        THBRow expected = Item(r.Rows[0], u"V"_s, 1500.50, u"2008001"_s, u"Žluťoučký kůň"_s);
        expected.MenaPlatby = u"Kč"_s;
        expected.BaUcet = u"19-123457"_s;
        expected.KodBanky = u"0800"_s;
        expected.KS = u"0308"_s;
        expected.DatumSpl = expected.DatumOdepsani = QDate(2008, 3, 24);
        expected.AV = u"nájem"_s;
        EXPECT_EQ(r.Rows[1], expected);
    }
}

TEST(HBXmlCsob, StatementsOfTwoAccountsEntitiesAndCodePages)
{
    // The first movement is domestic: its currency is returned as Kč and a lone hyphen as specific
    // symbol counts as empty. The second is marked FOI, and the ORIG_ elements and RATE then
    // supply currency, payment amount and exchange rate beside the booked amount.
    const QString body =
        u"<FINSTA><FINSTA03><S25_CISLO_UCTU>1234567890/0300</S25_CISLO_UCTU><S28_CISLO_VYPISU>12</S28_CISLO_VYPISU>"
        "<S62_DATUM>25.03.2008</S62_DATUM>"
        "<FINSTA05><S61_CD_INDIK>D</S61_CD_INDIK><S61_CASTKA>-1500,50</S61_CASTKA><PART_ACCNO>19-123457</PART_ACCNO>"
        "<PART_BANK_ID>0800</PART_BANK_ID><S86_VARSYMOUR>002008001</S86_VARSYMOUR><S86_KONSTSYM>0308</S86_KONSTSYM>"
        "<S86_SPECSYMOUR>-</S86_SPECSYMOUR><PART_ACC_ID>Žluťoučký &amp; kůň</PART_ACC_ID><DPROCD>24.03.2008</DPROCD>"
        "<DPROCOTHER>25.03.2008</DPROCOTHER><PART_ID1_1>Zpráva</PART_ID1_1><DOM_ZAHR>DOM</DOM_ZAHR></FINSTA05>"
        "</FINSTA03><FINSTA03><S25_CISLO_UCTU>555</S25_CISLO_UCTU><S28_CISLO_VYPISU>3</S28_CISLO_VYPISU>"
        "<S62_DATUM>25.03.2008</S62_DATUM><FINSTA05><S61_CD_INDIK>C</S61_CD_INDIK><S61_CASTKA>10</S61_CASTKA>"
        "<DOM_ZAHR>FOI</DOM_ZAHR><ORIG_CURR>EUR</ORIG_CURR><ORIG_AMOUNT>0,40</ORIG_AMOUNT><RATE>25,1</RATE>"
        "</FINSTA05></FINSTA03></FINSTA>"_s;
    // One body under two declarations. The reader must take the encoding from the declaration, or
    // the accented letters of the first file would not match. The second file also begins with a
    // byte order mark, which must not stop the parser.
    const QByteArray files[] = {
        EncodeWindows1250(u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"_s + body),
        (u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"_s + body).toUtf8(),
    };
    for (const QByteArray& file : files) {
        const THBParseResult r = ParseHBXmlCsob(file, u"1234567890"_s);
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        ASSERT_EQ(r.Rows.size(), 4u);
        EXPECT_EQ(r.FileAccount, kOwn);  // one statement of the series' account is enough
        // Statement number 12 is padded to three digits, so it has the same form as in the formats
        // with a fixed column.
        EXPECT_EQ(r.Rows[0], Header(QDate(2008, 3, 25), u"012"_s));
        THBRow expected = Item(r.Rows[0], u"V"_s, 1500.50, u"2008001"_s, u"Žluťoučký & kůň"_s);
        expected.BaUcet = u"19-123457"_s;
        expected.KodBanky = u"0800"_s;
        expected.KS = u"0308"_s;
        expected.MenaPlatby = u"Kč"_s;
        expected.DatumSpl = QDate(2008, 3, 24);
        expected.DatumOdepsani = QDate(2008, 3, 25);
        expected.AV = u"Zpráva"_s;
        EXPECT_EQ(r.Rows[1], expected);
        EXPECT_EQ(r.Rows[2].BaUcetFirmy, u"0000000000000555"_s);
        EXPECT_EQ(r.Rows[3].MenaPlatby, u"EUR"_s);
        EXPECT_EQ(r.Rows[3].CastkaPlatby, 0.40);
        EXPECT_EQ(r.Rows[3].Kurz, 25.1);
    }
    // The closing tag does not match the open element, and the parser's position on the second
    // line has to reach the caller. The next check is well-formed XML whose statement lacks its
    // contents, which counts as a wrong structure and not as a syntax error.
    const THBParseResult broken = ParseHBXmlCsob("<FINSTA><FINSTA03>\n<FINSTA05></FINSTA03>", kOwn);
    EXPECT_FALSE(broken.Ok);
    EXPECT_EQ(broken.Line, 2);
    EXPECT_EQ(ParseHBXmlCsob("<FINSTA><FINSTA03/></FINSTA>", kOwn).Message, HBStructureMessage());
}

TEST(HBXmlGeMb, MessagesUpToFortyCharactersAndEmptyElements)
{
    // Nineteen letters and a digit make exactly 20 characters.
    const QString twenty = u"abcdefghijklmnopqrs%1"_s;
    const QString file =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><statement><header><account number=\"1234567890\" "
        "currency=\"CZK\"/><stmt date=\"2008.03.25\"/></header><transactions>"
        "<transaction amount=\"-1500,00\" other-account-number=\"19-123457/0800\" var-sym=\"002008001\" "
        "date-eff=\"2008.03.24\"><trn-messages><trn-message>%1</trn-message><trn-message>%2</trn-message>"
        "<trn-message>%3</trn-message></trn-messages></transaction>"
        "<transaction amount=\"250.5\" other-account-number=\"ABC/0800\"/></transactions></statement>"_s.arg(
            twenty.arg(1), twenty.arg(2), u"Žluťoučký kůň"_s);
    const THBParseResult r = ParseHBXmlGeMb(file.toUtf8(), u"1234567890"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    ASSERT_EQ(r.Rows.size(), 3u);
    EXPECT_EQ(r.Rows[0], Header(QDate(2008, 3, 25), u"000"_s));  // no trn-cnt
    // The messages are joined with a comma and a blank as long as the text stays within 40
    // characters. Adding the second would give 20 + 2 + 20 = 42, so it is left out; the third
    // still fits with 20 + 2 + 13 = 35. A message that does not fit is skipped and does not end
    // the joining.
    EXPECT_EQ(r.Rows[1].Text, twenty.arg(1) + u", Žluťoučký kůň"_s);
    EXPECT_EQ(r.Rows[1].SmerPlatby, u"V"_s);
    EXPECT_DOUBLE_EQ(r.Rows[1].Castka, 1500.0);
    EXPECT_EQ(r.Rows[1].BaUcet, u"19-123457"_s);
    EXPECT_EQ(r.Rows[1].VS, u"2008001"_s);
    EXPECT_EQ(r.Rows[1].MenaPlatby, u"Kč"_s);
    EXPECT_EQ(r.Rows[2].SmerPlatby, u"P"_s);
    EXPECT_DOUBLE_EQ(r.Rows[2].Castka, 250.5);
    // ABC is no account number and is dropped, but the bank code after the slash is kept. Amounts
    // in this form may use a comma or a point.
    EXPECT_EQ(r.Rows[2].BaUcet, QString());
    EXPECT_EQ(r.Rows[2].KodBanky, u"0800"_s);
    EXPECT_EQ(ParseHBXmlGeMb("<statement><header/></statement>", kOwn).Message, HBStructureMessage());
}

// --- GEMINI ---------------------------------------------------------------------------------------

// A GEMINI line: the fixed part and the separated fields of the remark part.
QString GeminiLine(const QString& key, const QString& mark, const QString& amount, const QString& kind,
                   const QStringList& fields)
{
    QString line = Record({{1, 35, u"1234567890"_s},
                           {36, 3, u"CZK"_s},
                           {44, 5, key},
                           {49, 8, u"20080325"_s},
                           {73, 2, mark},
                           {75, 15, amount, true},
                           {126, 16, kind},
                           {176, 1, QString()}});
    // The separated fields start at column 176, in place of the blank the fixed part ends with.
    // Each is followed by the character with code 4, the last one included.
    if (!fields.isEmpty())
        line = line.left(175) + fields.join(QChar(4)) + QChar(4);
    return line;
}

TEST(HBGemini, KeysMarksAndSeparatedFields)
{
    // List indexes count from 0, so credit[2] is the third field. The values are written as the
    // bank shortens them: 800 has to become bank code 0800, 190000123457 the account
    // 19-0000123457, and 0005 the symbol 5.
    QStringList credit(15, QString());
    credit[2] = u"800"_s;
    credit[5] = u"0308"_s;
    credit[6] = u"190000123457"_s;
    credit[10] = u"0005"_s;
    credit[13] = u"Zpráva"_s;
    credit[14] = u"002008001"_s;
    credit[0] = QString(QChar(4));  // field 1 ends at the marker's separator
    credit.removeFirst();
    // A foreign transfer, marked GE-FT in the fixed part, uses other fields than a domestic one:
    // rate, currency and payment amount are the third to fifth and the message is the last of 24.
    QStringList foreign(24, QString());
    foreign[2] = u"25,10"_s;
    foreign[3] = u"EUR"_s;
    foreign[4] = u"40,00"_s;
    foreign[23] = u"Platba ze zahraničí"_s;
    // A new key opens a new statement, so the four lines give five rows: header 012 with two
    // movements, then header 013 with one. The last line has no key and yields nothing. Both 12
    // and 00013 come out as three digits.
    const QStringList lines{
        GeminiLine(u"12"_s, u"C"_s, u"1004,00"_s, QString(), QStringList{QString()} + credit),
        GeminiLine(u"12"_s, u"RD"_s, u"10,5"_s, QString(), {}),
        GeminiLine(u"00013"_s, u"D"_s, u"1004,00"_s, u"GE-FT"_s, foreign),
        GeminiLine(QString(), u"C"_s, u"1,00"_s, QString(), {}),
    };
    const THBParseResult r = ParseHBGemini(test::FileBytes(lines), u"1234567890"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << " " << r.Line;
    ASSERT_EQ(r.Rows.size(), 5u);
    EXPECT_EQ(r.Rows[0], Header(QDate(2008, 3, 25), u"012"_s));
    EXPECT_EQ(r.Rows[1].SmerPlatby, u"P"_s);
    EXPECT_DOUBLE_EQ(r.Rows[1].Castka, 1004.0);
    EXPECT_EQ(r.Rows[1].VS, u"2008001"_s);
    EXPECT_EQ(r.Rows[1].SS, u"5"_s);
    EXPECT_EQ(r.Rows[1].KS, u"0308"_s);
    EXPECT_EQ(r.Rows[1].KodBanky, u"0800"_s);
    EXPECT_EQ(r.Rows[1].BaUcet, u"19-0000123457"_s);
    EXPECT_EQ(r.Rows[1].AV, u"Zpráva"_s);
    // The mark RD is expected as an outgoing movement, the same as D.
    THBRow rd = Item(r.Rows[0], u"V"_s, 10.5, QString(), QString());
    rd.MenaPlatby = u"CZK"_s;
    EXPECT_EQ(r.Rows[2], rd);
    EXPECT_EQ(r.Rows[3], Header(QDate(2008, 3, 25), u"013"_s));
    EXPECT_EQ(r.Rows[4].Kurz, 25.1);
    EXPECT_EQ(r.Rows[4].MenaPlatby, u"EUR"_s);
    EXPECT_EQ(r.Rows[4].CastkaPlatby, 40.0);
    EXPECT_EQ(r.Rows[4].AV, u"Platba ze zahraničí"_s);
    EXPECT_EQ(ParseHBGemini(test::FileBytes({GeminiLine(u"12"_s, u"X"_s, u"1"_s, QString(), {})}), kOwn).Message,
              HBStructureMessage());
}

// --- MT940 ----------------------------------------------------------------------------------------

// A message of one statement page: account, number, opening and closing
// balance (CZK) and movements.
QStringList Mt940Block(const QString& account, const QString& number, const QStringList& movements,
                       const QString& opening = u"C080324CZK100,00"_s, const QString& closing = u"C080325CZK100,00"_s)
{
    return QStringList{u"{1:F01BANKCZPPAXXX0000000000}{2:I940BANKCZPPXXXXN}{4:"_s, u":20:STARTUMS"_s,
                       u":25:0300/"_s + account, u":28C:"_s + number, u":60F:"_s + opening} +
           movements + QStringList{u":62F:"_s + closing, u"-}"_s};
}

THBRow Mt940Header(const QDate& date, const QString& number, double opening, double closing,
                   const QString& account = kOwn)
{
    THBRow h = Header(date, number, account);
    h.PocatecniZustatek = opening;
    h.KonecnyZustatek = closing;
    h.MenaCastky = u"CZK"_s;
    return h;
}

// Pages of one statement are merged when each opens with the balance the
// one before closed with; statements of every account of the file are
// read.
TEST(HBMt940, PagesAccountsAndMovementLines)
{
    // The balances chain: 100.00 + 1234.50 - 100.00 = 1234.50 closes the first page and opens the
    // second, which ends at 2469.00. The third block belongs to another account and falls to 0.00.
    // Two pages merged and one separate statement give two headers and four movements.
    const QStringList lines =
        Mt940Block(u"1234567890"_s, u"00012/00001"_s,
                   {u":61:0803250325C1234,50NTRF//232"_s, u":86:REF:19-123457/0800 VS: 2008001 KS: 0308 nájem"_s,
                    u":61:080324D100,NTRF"_s},
                   u"C080324CZK100,00"_s, u"C080325CZK1234,50"_s) +
        Mt940Block(u"1234567890"_s, u"00012/00002"_s, {u":61:0811191119C1234,50NTRF"_s}, u"C080325CZK1234,50"_s,
                   u"C080325CZK2469,00"_s) +
        Mt940Block(u"5555"_s, u"00001/00001"_s, {u":61:080324D1,NTRF"_s}, u"C080324CZK1,00"_s, u"D080325CZK0,00"_s);
    const THBParseResult r = ParseHBMT940(test::FileBytes(lines), u"1234567890"_s, u"0300"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << " " << r.Line;
    ASSERT_EQ(r.Rows.size(), 6u);
    // The merged header takes its opening balance from the first page and its closing balance from
    // the last.
    EXPECT_EQ(r.Rows[0], Mt940Header(QDate(2008, 3, 25), u"012"_s, 100.0, 2469.0));
    THBRow first;
    first.BaUcetFirmy = kOwn;
    first.SmerPlatby = u"P"_s;
    first.Castka = 1234.50;
    first.DatumSpl = QDate(2008, 3, 25);
    first.DatumOdepsani = QDate(2008, 3, 25);
    // A free-text :86: is taken apart: the account and bank code after REF:, the symbols after
    // their labels, and what remains becomes the message.
    first.BaUcet = u"19-123457"_s;
    first.KodBanky = u"0800"_s;
    first.VS = u"2008001"_s;
    first.KS = u"0308"_s;
    first.AV = u"nájem"_s;
    first.MenaCastky = u"CZK"_s;
    EXPECT_EQ(r.Rows[1], first);
    EXPECT_EQ(r.Rows[2].SmerPlatby, u"V"_s);  // no :86: line
    EXPECT_DOUBLE_EQ(r.Rows[2].Castka, 100.0);
    // An entry month after the statement's month belongs to the year before.
    EXPECT_EQ(r.Rows[3].DatumSpl, QDate(2008, 11, 19));
    // The entry date has no year. The statement closes in March 2008, so an entry in November
    // cannot belong to that year and gets 2007, while the value date keeps the year written in it.
    EXPECT_EQ(r.Rows[3].DatumOdepsani, QDate(2007, 11, 19));
    EXPECT_DOUBLE_EQ(r.Rows[3].Castka, 1234.50);
    // The other account's statement is read too (the import refuses it by name).
    EXPECT_EQ(r.Rows[4], Mt940Header(QDate(2008, 3, 25), u"001"_s, 1.0, 0.0, u"0000000000005555"_s));
    EXPECT_EQ(r.FileAccount, kOwn);
    EXPECT_TRUE(r.Discrepancies.empty());
}

// The forms banks write: with the SWIFT envelope, plain messages ending
// with "-", the MultiCash header lines; the :25: as "bank/account",
// "account/bank code" or an IBAN. Each file gives the same statement.
TEST(HBMt940, EnvelopesAndAccountForms)
{
    const QStringList body{u":20:STARTUMS"_s, u":28C:7/1"_s, u":60F:C080324CZK1000,00"_s,
                           u":61:0803250325D250,00NTRFNONREF"_s, u":62F:C080325CZK750,00"_s};
    const auto statement = [&body](const QString& account) {
        // The lambda copies the body and puts the account line after :20:, so each case gets its
        // own list and differs just in the account form and the lines around it.
        QStringList lines = body;
        lines.insert(1, u":25:"_s + account);
        return lines;
    };
    // In the one-line envelope :20: follows the opening bracket directly, so mid(1) removes the
    // separate :20: line from the body. The IBAN carries the bank code 0800 and the 16-digit
    // account after its two check digits. The last case stops after :62F: with no end mark and
    // must still give its statement.
    const struct {
        const char* Name;
        QStringList Lines;
    } cases[] = {
        {"envelope", QStringList{u"{1:F01GIBACZPXAXXX0000000000}{2:I940GIBACZPXXXXXN}{4:"_s} +
                         statement(u"0800/0000001234567890"_s) + QStringList{u"-}{5:{CHK:123}}"_s}},
        {"envelope on one line", QStringList{u"{1:F01X}{2:I940X}{4::20:STARTUMS"_s} +
                                     statement(u"1234567890/0800"_s).mid(1) + QStringList{u"-}"_s}},
        {"plain", statement(u"GIBACZPX/1234567890"_s) + QStringList{u"-"_s}},
        {"MultiCash", QStringList{u"GIBACZPX 0800"_s, u"940 00"_s, u""_s} + statement(u"CZ4908000000001234567890"_s) +
                          QStringList{u"-"_s}},
        {"no end", statement(u"0800/1234567890"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const THBParseResult r = ParseHBMT940(test::FileBytes(c.Lines), u"1234567890"_s, u"0800"_s);
        ASSERT_TRUE(r.Ok) << r.Line << ' ' << r.Message.toStdString();
        ASSERT_EQ(r.Rows.size(), 2u);
        EXPECT_EQ(r.Rows[0], Mt940Header(QDate(2008, 3, 25), u"007"_s, 1000.0, 750.0));
        EXPECT_DOUBLE_EQ(r.Rows[1].Castka, 250.0);
        EXPECT_TRUE(r.Discrepancies.empty());
    }
}

// Pages that do not chain, balances that do not agree with the lines, and
// lines out of the layout.
TEST(HBMt940, BalancesPagesAndBadLines)
{
    const QStringList page1 =
        Mt940Block(u"1234567890"_s, u"5/1"_s, {u":61:080325C50,NTRF"_s}, u"C080324CZK100,00"_s, u"C080325CZK150,00"_s);
    const QStringList page2 =
        Mt940Block(u"1234567890"_s, u"5/2"_s, {u":61:080325D20,NTRF"_s}, u"C080325CZK140,00"_s, u"C080325CZK120,00"_s);
    const THBParseResult unchained = ParseHBMT940(test::FileBytes(page1 + page2), u"1234567890"_s, u"0100"_s);
    EXPECT_FALSE(unchained.Ok);
    EXPECT_EQ(unchained.Line, 13);
    EXPECT_EQ(unchained.Message,
              u"Strana výpisu 005 účtu 1234567890 začíná zůstatkem 140,00, předchozí strana končí "
              "zůstatkem 150,00"_s);
    // The D before the opening balance makes it negative: -100 + 50 = -50, while the file states
    // +50. Unlike pages that do not chain, this is not refused; it is returned as a discrepancy at
    // the :62F: line.
    const THBParseResult wrong =
        ParseHBMT940(test::FileBytes(Mt940Block(u"1234567890"_s, u"5"_s, {u":61:080325C50,NTRF"_s},
                                                u"D080324CZK100,00"_s, u"C080325CZK50,00"_s)),
                     u"1234567890"_s, u"0100"_s);
    ASSERT_TRUE(wrong.Ok) << wrong.Message.toStdString();
    const std::vector<THBDiscrepancy> expected{{0, 7, u"konečný zůstatek"_s, 50.0, -50.0}};
    EXPECT_EQ(wrong.Discrepancies, expected);
    EXPECT_EQ(wrong.Rows[0].PocatecniZustatek, -100.0);
    // The comma in an amount is mandatory even without decimals, so C50NTRF is no movement line.
    // Dates must exist in the calendar, which refuses both February 30 and a month 13. A second
    // account or opening balance within one block is refused instead of replacing the first.
    const struct {
        QStringList Movements;
        int Line;
        QString Message;
    } cases[] = {
        {{u":61:080325C50NTRF"_s}, 6, u"Řádek pohybu nemá tvar :61: „:61:080325C50NTRF“"_s},
        {{u":61:080325X50,NTRF"_s}, 6, u"Řádek pohybu nemá tvar :61: „:61:080325X50,NTRF“"_s},
        {{u":61:080230C50,NTRF"_s}, 6, u"Chybné datum „080230“ v řádku „:61:080230C50,NTRF“"_s},
        {{u":61:0803251332C50,NTRF"_s}, 6, u"Chybné datum „1332“ v řádku „:61:0803251332C50,NTRF“"_s},
        {{u":61:080325C50,NTRF"_s, u":25:0300/1234567890"_s},
         7,
         u"Opakovaný účet (:25:) v jednom výpisu: „:25:0300/1234567890“"_s},
        {{u"volný text"_s}, 6, u"Řádek „volný text“ nepatří k žádnému údaji výpisu"_s},
        {{u":60F:C080324CZK1,0"_s}, 6, u"Opakovaný počáteční zůstatek „:60F:C080324CZK1,0“"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        const THBParseResult r =
            ParseHBMT940(test::FileBytes(Mt940Block(u"1234567890"_s, u"5"_s, c.Movements)), u"1234567890"_s, u"0100"_s);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Line, c.Line);
        EXPECT_EQ(r.Message, c.Message);
    }
    // Lines whose sum no account can hold (each just below 10^15): refused
    // at the line that overflows, never wrapped round.
    const QStringList huge(100, u":61:080325C999999999999999,99NTRF"_s);
    const THBParseResult overflow =
        ParseHBMT940(test::FileBytes(Mt940Block(u"1234567890"_s, u"5"_s, huge)), u"1234567890"_s, u"0100"_s);
    EXPECT_FALSE(overflow.Ok);
    EXPECT_EQ(overflow.Line, 5 + 93);
    EXPECT_EQ(overflow.Message, u"Součet částek výpisu je příliš velký"_s);
    EXPECT_EQ(ParseHBMT940("no statement", kOwn, QString()).Message, HBStructureMessage());
    EXPECT_EQ(ParseHBMT940(":61:080325C50,NTRF", kOwn, QString()).Message,
              u"Údaj „:61:080325C50,NTRF“ stojí mimo výpis (chybí :20: a :25:)"_s);
}

// The structured :86: of the banks with readings of their own, its
// subfields cut over lines ("?2" at a line's end and "2..." on the next):
// the counter-account from the bank's keys, else from ?30/?31 (a Czech
// IBAN in ?31 or ?38), the name from ?32/?33, KS of four digits.
TEST(HBMt940, ReadingsOfTheBanks)
{
    // In the structured text a question mark and two digits form a key and the rest up to the next
    // key is its value: ?200308 is key 20 with the value 0308. The same symbols stand under
    // different keys at different banks, so the bank passed to the reader chooses the meaning.
    // Lines are joined before keys are looked for, with nothing between them: ?2 followed by
    // 1002008001 becomes key 21. When ?31 or ?38 holds a Czech IBAN, bank code and account come
    // from it and ?30 is set aside.
    const struct {
        QString Bank, Movement;
        QStringList Info;
        QString BaUcet, KodBanky, VS, KS, SS, AV, Mena, Text;
    } cases[] = {
        {u"2700"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:051?20190000123457/0800?21KS0308?22VS2008001?23SS5?24Zpráva"_s},
         u"19-0000123457"_s,
         u"0800"_s,
         u"2008001"_s,
         u"0308"_s,
         u"5"_s,
         u"Zpráva"_s,
         QString(),
         QString()},
        {u"2700"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:205?20?22EUR 1.000,50?23KURS25,10?24  pro Nováka "_s},
         QString(),
         QString(),
         QString(),
         QString(),
         QString(),
         u"pro Nováka"_s,
         u"EUR"_s,
         QString()},
        {u"0300"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:111?20190000123457/0800?21VS2008001?22 5?23 308?24Zpráva"_s},
         u"19-0000123457"_s,
         u"0800"_s,
         u"2008001"_s,
         u"0308"_s,
         u"5"_s,
         u"Zpráva"_s,
         QString(),
         QString()},
        {u"0800"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:020?200308?21002008001?22x5?230800/19-123457?25Zpráva"_s},
         u"19-0000123457"_s,
         u"0800"_s,
         u"2008001"_s,
         u"0308"_s,
         u"5"_s,
         u"Zpráva"_s,
         QString(),
         QString()},
        // The savings bank's keys cut over lines.
        {u"0800"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:030?200308?2"_s, u"1002008001?22x5?2"_s, u"30800/19-123457?25Zpr"_s, u"áva?32NOVÁK JAN"_s},
         u"19-0000123457"_s,
         u"0800"_s,
         u"2008001"_s,
         u"0308"_s,
         u"5"_s,
         u"Zpráva"_s,
         QString(),
         u"NOVÁK JAN"_s},
        {u"6200"_s,
         u":61:080325C10,NTRF//RC232"_s,
         {u":86:123?21VS2008001?22SS5?23KS0308?24Zpráva?28X19/123457/0800"_s},
         u"19-0000123457"_s,
         u"0800"_s,
         u"2008001"_s,
         u"0308"_s,
         u"5"_s,
         u"Zpráva"_s,
         QString(),
         QString()},
        {u"0100"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:REF 1234567890 EUR 40,00 KURS 25,100 PT ABCDPlatba"_s},
         QString(),
         QString(),
         QString(),
         QString(),
         QString(),
         u"Platba"_s,
         u"EUR"_s,
         QString()},
        // Any bank: the standard subfields.
        {u"0100"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:166?00PLATBA?300100?3119-123457?32Alfa, s.r.o. a ?33Beta"_s},
         u"19-0000123457"_s,
         u"0100"_s,
         QString(),
         QString(),
         QString(),
         QString(),
         QString(),
         u"Alfa, s.r.o. a Beta"_s},
        {u"5500"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:166?00PLATBA?30RZBCCZPP?31CZ6508000000192000145399?32Gama"_s},
         u"19-2000145399"_s,
         u"0800"_s,
         QString(),
         QString(),
         QString(),
         QString(),
         QString(),
         u"Gama"_s},
        {u"5500"_s,
         u":61:080325C10,NTRF"_s,
         {u":86:166?00PLATBA?30DEUTDEFF?31DE1234?38CZ650800000"_s, u"0192000145399"_s},
         u"19-2000145399"_s,
         u"0800"_s,
         QString(),
         QString(),
         QString(),
         QString(),
         QString(),
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Info.join(u'|').toStdString());
        // Bank 6200 reads its own account from the :25: digits 4 to 10 and their check digit.
        const QString account = c.Bank == u"6200"_s ? u"9990123456"_s : u"1234567890"_s;
        // The balances rise from 0 to 10,00, matching the single movement of 10, so that no
        // discrepancy hides behind a correct row.
        const THBParseResult r =
            ParseHBMT940(test::FileBytes(Mt940Block(account, u"1"_s, QStringList{c.Movement} + c.Info,
                                                    u"C080324CZK0,00"_s, u"C080325CZK10,00"_s)),
                         u"1234567890"_s, c.Bank);
        ASSERT_TRUE(r.Ok) << r.Message.toStdString() << " " << r.Line;
        ASSERT_EQ(r.Rows.size(), 2u);
        const THBRow& row = r.Rows[1];
        EXPECT_EQ(row.BaUcet, c.BaUcet);
        EXPECT_EQ(row.KodBanky, c.KodBanky);
        EXPECT_EQ(row.VS, c.VS);
        EXPECT_EQ(row.KS, c.KS);
        EXPECT_EQ(row.SS, c.SS);
        EXPECT_EQ(row.AV, c.AV);
        EXPECT_EQ(row.MenaPlatby, c.Mena);
        EXPECT_EQ(row.Text, c.Text);
        EXPECT_TRUE(r.Discrepancies.empty());
    }
}

TEST(HBMt940, Bank6200CheckDigitAndBadSymbols)
{
    // 0123456: weights 7 9 10 5 8 4 2 give 1*9+2*10+3*5+4*8+5*4+6*2 = 108, 108 mod 11 = 9, check 2.
    const THBParseResult r =
        ParseHBMT940(test::FileBytes(Mt940Block(u"9990123456"_s, u"1"_s, {})), u"1234567890"_s, u"6200"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.FileAccount, u"0000000001234562"_s);
    // 0000001: 1*2 = 2, check 9; 0000010: 4, check 7; 0000006: 12 mod 11 = 1, check 10: no account.
    const THBParseResult bad =
        ParseHBMT940(test::FileBytes(Mt940Block(u"9990000006"_s, u"1"_s, {})), u"1234567890"_s, u"6200"_s);
    EXPECT_FALSE(bad.Ok);
    EXPECT_EQ(bad.Line, 3);
    EXPECT_EQ(bad.Message, u"Chybné číslo účtu „9990000006“"_s);
    const THBParseResult symbol = ParseHBMT940(
        test::FileBytes(Mt940Block(u"1234567890"_s, u"1"_s, {u":61:080325C10,NTRF"_s, u":86:REF:1/0800 VS: 12A"_s},
                                   u"C080324CZK0,00"_s, u"C080325CZK10,00"_s)),
        u"1234567890"_s, u"0100"_s);
    EXPECT_FALSE(symbol.Ok);
    EXPECT_EQ(symbol.Line, 6);
    EXPECT_EQ(symbol.Message, u"Chybný variabilní symbol „12A“"_s);
}

// --- postal orders -----------------------------------------------------------------------------------

TEST(HBPostalOrders, BatchesOrdersAndRefusals)
{
    // The fee is split over two fields with a column between them: crowns 00012 at 64 and hellers
    // 50 at 70 give 12.50.
    const QString summary =
        Record({{1, 1, u"1"_s}, {16, 10, u"0001234567"_s}, {64, 5, u"12"_s, true, u'0'}, {70, 2, u"50"_s}});
    // The amount is split the same way, seven digits of crowns and two of hellers: 1210 and 05
    // give 1210.05. When they cannot be read, the message quotes the two parts joined by a comma.
    const auto order = [](const QString& date, const QString& crowns, const QString& vs) {
        return Record({{1, 1, u"2"_s},
                       {8, 10, date},
                       {18, 5, u"00123"_s},
                       {23, 7, crowns, true, u'0'},
                       {31, 2, u"05"_s},
                       {33, 4, u"0308"_s},
                       {37, 10, vs, true, u'0'},
                       {47, 10, u"7"_s, true, u'0'}});
    };
    // Each record starting with 1 opens a batch and those starting with 2 join the latest one; a
    // record starting with 3 is passed over. The file uses bare CR as its line end.
    const THBPostalFile f =
        ParseHBPostalOrders(test::FileBytes({summary, order(u"24.03.2008"_s, u"1210"_s, u"2008001"_s),
                                             u"3 jiný záznam"_s, summary, order(u"32.03.2008"_s, u"1"_s, QString())},
                                            u"\r"_s));
    ASSERT_TRUE(f.Ok) << f.Message.toStdString();
    ASSERT_EQ(f.Batches.size(), 2u);
    EXPECT_EQ(f.Batches[0].VarSym, u"0001234567"_s);
    EXPECT_DOUBLE_EQ(f.Batches[0].Poplatek, 12.5);
    ASSERT_EQ(f.Batches[0].Orders.size(), 1u);
    // The first value is the line on which the order stands. The post office number loses its
    // leading zeros.
    const THBPostalOrder expected{2, QDate(2008, 3, 24), u"123"_s, 1210.05, u"0308"_s, u"2008001"_s, u"7"_s};
    EXPECT_EQ(f.Batches[0].Orders[0], expected);
    EXPECT_EQ(f.Batches[1].Orders[0].Datum, QDate());  // a bad date leaves the order without it
    const struct {
        QStringList Lines;
        int Line;
        QString Message;
    } refusals[] = {
        {{}, 0, u"Soubor neobsahuje data"_s},
        {{order(u"24.03.2008"_s, u"1"_s, QString())},
         0,
         u"Importovaný soubor nemá požadovanou strukturu, patrně se nejedná o soubor realizovaných poštovních poukázek "
         "A-V"_s},
        {{summary, order(u"24.03.2008"_s, u"1x"_s, QString())}, 2, u"Chybná částka „000001x,05“"_s},
        {{summary, order(u"24.03.2008"_s, u"1"_s, u"12A"_s)}, 2, u"Chybný variabilní symbol „12A“"_s},
    };
    for (const auto& r : refusals) {
        const THBPostalFile bad = ParseHBPostalOrders(test::FileBytes(r.Lines));
        EXPECT_FALSE(bad.Ok);
        EXPECT_EQ(bad.Line, r.Line);
        EXPECT_EQ(bad.Message, r.Message);
    }
}

// --- round trips: rows written by the tests' own writer of a layout and read back ------------------

// Two statements of the account: movements both ways with every field the
// layouts carry, Czech letters included.
std::vector<THBRow> RoundTripRows(bool withNumbers, const QString& currency)
{
    // Formats that carry no statement number get an empty one here, since the rows must compare
    // equal after reading.
    const THBRow h1 = Header(QDate(2008, 3, 25), withNumbers ? u"012"_s : QString());
    THBRow a = Item(h1, u"P"_s, 1234.56, u"2008001"_s, u"Žluťoučký kůň"_s);
    a.BaUcet = u"19-0000123457"_s;
    a.KodBanky = u"0800"_s;
    a.KS = u"0308"_s;
    a.SS = u"77"_s;
    a.MenaPlatby = currency;
    a.DatumSpl = QDate(2008, 3, 24);
    a.DatumOdepsani = QDate(2008, 3, 25);
    a.AV = u"Úhrada faktury č. 1"_s;
    // Five hellers, with no variable symbol, specific symbol or message, check that small amounts
    // and empty fields survive. The third movement goes the other way, with eight digits of crowns
    // and a ten-digit symbol.
    THBRow b = Item(h1, u"V"_s, 0.05, QString(), u"Nájem"_s);
    b.BaUcet = u"987654321"_s;
    b.KodBanky = u"0100"_s;
    b.KS = u"0558"_s;
    b.MenaPlatby = currency;
    b.DatumSpl = b.DatumOdepsani = QDate(2008, 3, 25);
    const THBRow h2 = Header(QDate(2008, 3, 26), withNumbers ? u"013"_s : QString());
    THBRow c = Item(h2, u"P"_s, 99999999.99, u"9999999999"_s, u"Příliš žluťoučký kůň úpěl"_s);
    c.BaUcet = u"123456-1234567890"_s;
    c.KodBanky = u"2700"_s;
    c.SS = u"1"_s;
    c.MenaPlatby = currency;
    c.DatumSpl = c.DatumOdepsani = QDate(2008, 3, 26);
    // The tests below rely on this order: index 0 and 3 are the headers, 1 and 2 the movements of
    // the first statement, 4 the movement of the second.
    return {h1, a, b, h2, c};
}

TEST(HBRoundTrip, MbestRowsReadBack)
{
    const std::vector<THBRow> rows = RoundTripRows(true, u"CZK"_s);
    const THBParseResult r = ParseHBMbest(test::FileBytes(test::MbestLines(rows)), u"1234567890"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << ' ' << r.Line;
    EXPECT_EQ(r.Rows, rows);
    EXPECT_EQ(r.FileAccount, kOwn);
    // With two statements in the file the date reported for the whole is that of the later, last
    // one.
    EXPECT_EQ(r.StatementDate, QDate(2008, 3, 26));
}

TEST(HBRoundTrip, CitibankRowsReadBack)
{
    // The home-currency form carries no statement number; its debit date
    // is its value date.
    std::vector<THBRow> rows = RoundTripRows(false, u"Kč"_s);
    // Fields the format cannot hold are adjusted in the expected rows before writing, so that one
    // list serves both as input and as expected result. The other round trips do the same.
    for (THBRow& r : rows)
        if (!r.Hlavicka)
            r.DatumOdepsani = r.DatumSpl;
    // A foreign payment (form "02"): its currency, account, text, message
    // and amount in the payment's currency.
    THBRow f = Item(rows[0], u"V"_s, 1004.0, u"55"_s, u"Zahraniční dodavatel"_s);
    // The IBAN has 22 characters and is cut to 20 before it is written, so the shortened form is
    // what must come back.
    f.BaUcet = u"DE89370400440532013000"_s.left(20);
    f.MenaPlatby = u"EUR"_s;
    f.CastkaPlatby = 40.0;
    f.AV = u"Invoice 2008/1"_s;
    f.DatumSpl = f.DatumOdepsani = QDate(2008, 3, 24);
    // Position 3 is just before the second header, which puts the payment at the end of the first
    // statement. Its header data were taken from rows[0] for the same reason.
    rows.insert(rows.begin() + 3, f);
    const THBParseResult r = ParseHBCitibank(test::FileBytes(test::CitibankLines(rows)), u"1234567890"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << ' ' << r.Line;
    EXPECT_EQ(r.Rows, rows);
}

TEST(HBRoundTrip, GeminiRowsReadBack)
{
    // The layout carries no text and no dates of a movement.
    std::vector<THBRow> rows = RoundTripRows(true, u"CZK"_s);
    for (THBRow& r : rows) {
        if (r.Hlavicka)
            continue;
        r.Text.clear();
        r.DatumSpl = r.DatumOdepsani = QDate();
    }
    // A foreign transfer: rate, currency, amount and message.
    THBRow f = Item(rows[3], u"P"_s, 1004.0, QString(), QString());
    f.Kurz = 25.1;
    f.MenaPlatby = u"EUR"_s;
    f.CastkaPlatby = 40.0;
    f.AV = u"Platba ze zahraničí"_s;
    rows.push_back(f);
    const THBParseResult r = ParseHBGemini(test::FileBytes(test::GeminiLines(rows)), u"1234567890"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << ' ' << r.Line;
    EXPECT_EQ(r.Rows, rows);
}

TEST(HBRoundTrip, XmlCsobRowsReadBack)
{
    std::vector<THBRow> rows = RoundTripRows(true, u"Kč"_s);
    // The characters & < > have meaning in XML; the writer has to escape them and the reader has
    // to restore them.
    rows[1].Text = u"Novák & syn <s.r.o.>"_s;
    // A foreign payment with its currency, amount and rate.
    THBRow f = Item(rows[3], u"P"_s, 1004.0, u"55"_s, u"Zahraniční odběratel"_s);
    f.MenaPlatby = u"EUR"_s;
    f.CastkaPlatby = 40.0;
    f.Kurz = 25.1;
    f.DatumSpl = f.DatumOdepsani = QDate(2008, 3, 26);
    rows.push_back(f);
    const QByteArray file = test::XmlCsobFile(rows);
    // Confirms the escaping in the file itself. \xE1 is the letter á in windows-1250. Without this
    // check a writer and a reader that both left out the escaping might still agree with each
    // other.
    EXPECT_TRUE(file.contains("Nov\xE1k &amp; syn &lt;s.r.o.&gt;"));
    const THBParseResult r = ParseHBXmlCsob(file, u"1234567890"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << ' ' << r.Line;
    EXPECT_EQ(r.Rows, rows);
}

TEST(HBRoundTrip, XmlGeMbRowsReadBack)
{
    // One statement; the messages make the text, the value date is also
    // the debit date, and the form has no message for the payee.
    std::vector<THBRow> rows = RoundTripRows(true, u"Kč"_s);
    // Keeps the first header and its two movements, since the form holds one statement.
    rows.resize(3);
    for (THBRow& r : rows) {
        if (r.Hlavicka)
            continue;
        r.AV.clear();
        r.DatumOdepsani = r.DatumSpl;
    }
    // The text contains the comma and blank with which the reader joins messages and stays under
    // its limit of 40 characters, so it can come back unchanged.
    rows[1].Text = u"Žluťoučký kůň, faktura 1"_s;
    const THBParseResult r = ParseHBXmlGeMb(test::XmlGeMbFile(rows), u"1234567890"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << ' ' << r.Line;
    EXPECT_EQ(r.Rows, rows);
}

TEST(HBRoundTrip, TxtCsobRowsReadBackInBothLanguages)
{
    // One statement without a number, dated by its first movement; each
    // movement's date is its value and debit date.
    for (const bool slovak : {false, true}) {
        SCOPED_TRACE(slovak ? "slovensky" : "česky");
        std::vector<THBRow> rows = RoundTripRows(false, u"Kč"_s);
        // Removing the second header makes its movement the third one of the first statement.
        rows.erase(rows.begin() + 3);
        for (THBRow& r : rows) {
            // March 24 is the date of the first movement, from which the reader dates the
            // statement. The rows of the later movements must carry it too, although their own
            // dates differ.
            r.DatumVypisu = QDate(2008, 3, 24);
            r.DatumOdepsani = r.DatumSpl;
        }
        const THBParseResult r = ParseHBTxtCsob(test::FileBytes(test::TxtCsobLines(rows, slovak)), u"1234567890"_s);
        ASSERT_TRUE(r.Ok) << r.Message.toStdString() << ' ' << r.Line;
        EXPECT_EQ(r.Rows, rows);
    }
}

TEST(HBRoundTrip, Mt940UnstructuredRowsReadBack)
{
    // The movements carry no text and no payment currency in this reading,
    // and their rows no statement date of their own; the statements are in
    // crowns and in euros by their balances, the second opening overdrawn.
    std::vector<THBRow> rows = RoundTripRows(true, QString());
    for (THBRow& r : rows) {
        if (r.Hlavicka)
            continue;
        r.Text.clear();
        r.DatumVypisu = QDate();
    }
    rows[0].MenaCastky = u"CZK"_s;
    rows[3].MenaCastky = u"EUR"_s;
    // A negative opening balance has to be written with the mark D and read back with its minus.
    // The helper below works out the closing balances, so the opening one must be set before it is
    // called.
    rows[3].PocatecniZustatek = -500.25;
    rows = test::WithStatementFigures(rows, false);
    const THBParseResult r = ParseHBMT940(test::FileBytes(test::Mt940Lines(rows)), u"1234567890"_s, u"0100"_s);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << ' ' << r.Line;
    EXPECT_EQ(r.Rows, rows);
    EXPECT_TRUE(r.Discrepancies.empty());
}

TEST(HBRoundTrip, PostalOrderBatchesReadBack)
{
    // The records' lines are those the writer gives them.
    const std::vector<THBPostalBatch> batches{
        {1,
         u"0099887766"_s,
         12.5,
         {{2, QDate(2008, 3, 20), u"123"_s, 1500.0, u"0308"_s, u"2008001"_s, u"77"_s},
          {3, QDate(2008, 3, 21), u"99999"_s, 0.05, QString(), u"9999999999"_s, QString()}}},
        {4, u"0011223344"_s, 0.0, {{5, QDate(2008, 3, 22), u"7"_s, 99999.99, QString(), QString(), u"1"_s}}},
    };
    // Equality includes the line stored in each batch and order. The writer gives one line per
    // record, so the numbers run on across batches: 1 to 3 for the first and 4 and 5 for the
    // second.
    const THBPostalFile r = ParseHBPostalOrders(test::FileBytes(test::PostalLines(batches)));
    ASSERT_TRUE(r.Ok) << r.Message.toStdString() << ' ' << r.Line;
    EXPECT_EQ(r.Batches, batches);
}

TEST(HBFormats, CodesReadersAndFilters)
{
    // ZB is a known code without a reader, so the two questions have to be asked separately. Codes
    // are compared with their case, and abo is not ABO.
    EXPECT_TRUE(IsHBFormatCode(u"ZB"_s));
    EXPECT_FALSE(HasHBReader(u"ZB"_s));
    EXPECT_FALSE(IsHBFormatCode(u"abo"_s));
    EXPECT_EQ(HBStatementFileFilter(u"ABO"_s), u"Výpisy z účtů ve formátu ABO (*.GPC *.gpc);;Všechny soubory (*)"_s);
    const THBParseResult none = ParseHBFile(u"ZB"_s, "x", kOwn, QString());
    EXPECT_FALSE(none.Ok);
    // An empty message with Ok false tells the caller that no reader exists for the code, as
    // opposed to a file that was read and refused.
    EXPECT_TRUE(none.Message.isEmpty());
}

}  // namespace
}  // namespace pelorn::documents::bankfiles
