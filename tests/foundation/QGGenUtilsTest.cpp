/*
 * Checks the rounding of VAT amounts, the joining of address, name and account texts, the
 * shortening of paths and the warning about low disk space. The calculations and texts are
 * compared with fixed expected values, often in tables of cases. The disk tests replace message
 * boxes with a recorder that gives a preset answer, so they can check both the wording shown and
 * the effect of the user's choice. They also fix the default locale where numbers appear in the
 * text.
 */
#include "foundation/QGGenUtils.h"

#include "foundation/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

namespace pelorn {
namespace {

using test::TRecordingMsgBoxes;

TEST(Vat, RoundVatAmountFollowsOrderAndSwitches)
{
    struct TCase {
        bool roundUp, toTenths, toUnits;
        double x;
        int order;
        double expected;
    };
    const TCase cases[] = {
        {false, false, false, 12.346, 0, 12.35},   {false, false, true, 12.346, 0, 13.0},
        {true, false, false, 12.346, 0, 12.4},     {false, true, false, 12.346, 0, 12.3},
        {false, false, true, 12.346, -1, 12.3},  // the explicit order wins
        {false, false, false, -12.346, 0, -12.35}, {true, false, false, -12.346, 9, -12.4},
        {false, false, false, 12.5, 0 + 1, 10.0},  // order 1: tens
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(RoundVatAmount(c.roundUp, c.toTenths, c.toUnits, c.x, c.order), c.expected)
            << c.x << " order " << c.order;
}

TEST(Vat, CoefficientIsRoundedFirst)
{
    // The coefficient 21/121 = 0.17355 is first rounded to 0.1736, so the tax is 21.0056 and
    // becomes 21.01, not the exact 21.00.
    EXPECT_DOUBLE_EQ(VatFromGross(21, 121), 121 * 0.1736);
    EXPECT_DOUBLE_EQ(VatFromGrossToHundredths(21, 121), 21.01);
    EXPECT_DOUBLE_EQ(PercentOf(19, 1000), 190);
    // 9 % of 33.33 is 2.9997, which rounds to 3.00.
    EXPECT_DOUBLE_EQ(PercentOfToHundredths(9, 33.33), 3.0);
    EXPECT_DOUBLE_EQ(VatFromBaseRoundedUp(false, false, 0, 19, 10.1), 2.0);       // 1.919 → 1.92 → up to 2.0
    EXPECT_DOUBLE_EQ(VatFromGrossRounded(false, false, true, 19, 121, 0), 20.0);  // 19.3237 → 19.32 → 20
    EXPECT_DOUBLE_EQ(VatFromBaseRounded(false, false, false, 19, 10.1, -2), 1.92);
    // 19/119 rounds to 0.1597, and 121 times that is 19.3237; this goes to 19.32 and then to the
    // nearest tenth, 19.3.
    EXPECT_DOUBLE_EQ(VatFromGrossRoundedUp(true, false, 0, 19, 121), 19.3);
}

TEST(AddressTexts, FormatAddressAndNames)
{
    // The last argument chooses the form: true breaks the lines with CR LF, false joins the parts
    // with commas.
    EXPECT_EQ(FormatAddress(QStringLiteral("Dlouhá"), QStringLiteral("12"), QStringLiteral("3"), QString(),
                            QStringLiteral("110 00"), QStringLiteral("Praha 1"), QString(), QString(), true),
              QStringLiteral("Dlouhá 12/3\r\n110 00 Praha 1"));
    // Blanks around the street are trimmed, and with only one of the two house numbers the slash
    // is left out.
    EXPECT_EQ(FormatAddress(QStringLiteral(" Hlavní "), QString(), QStringLiteral("7"), QStringLiteral("15"),
                            QStringLiteral("602 00"), QStringLiteral("Brno"), QStringLiteral("areál B"),
                            QStringLiteral("Česká republika"), false),
              QStringLiteral("Hlavní 7, P.O.Box 15, areál B, 602 00 Brno, Česká republika"));
    EXPECT_EQ(
        FormatAddress(QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(), true),
        QString());
    EXPECT_EQ(FormatPersonName(QStringLiteral("Ing."), QStringLiteral("Jana"), QStringLiteral("Nová"),
                               QStringLiteral("Malá"), QStringLiteral("CSc.")),
              QStringLiteral("Ing. Jana Nová, roz. Malá, CSc."));
    // Empty parts vanish together with their separators and the "roz." prefix.
    EXPECT_EQ(FormatPersonName(QStringLiteral("Ing."), QString(), QStringLiteral("Novák"), QString(), QString()),
              QStringLiteral("Ing. Novák"));
    EXPECT_EQ(JoinAddressParts(QString(), QStringLiteral("b"), true), QStringLiteral("b"));
    EXPECT_EQ(AccountWithBankCode(QStringLiteral("19-123457"), QStringLiteral("0800")),
              QStringLiteral("19-123457/0800"));
    EXPECT_EQ(AccountWithBankCode(QStringLiteral("19-123457"), QString()), QStringLiteral("19-123457"));
}

TEST(AddressTexts, ShortenPath)
{
    // The path has 18 characters. Folders are dropped from the left until the rest fits: limit 17
    // drops only home, limit 16 also a, which leaves 15. A limit of -1 drops every folder but
    // keeps the root or drive and the file name, so the result may be longer than the limit. A
    // text without separators stays whole.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"/home/a/b/c/d/file", 100, "/home/a/b/c/d/file"},
        {"/home/a/b/c/d/file", 17, "/.../a/b/c/d/file"},
        {"/home/a/b/c/d/file", 16, "/.../b/c/d/file"},
        {"/home/a/b/c/d/file", 13, "/.../c/d/file"},
        {"/home/a/b/c/d/file", -1, "/.../file"},
        {"C:\\A\\B\\C\\D\\file", -1, "C:\\...\\file"},
        {"short", 2, "short"},
    };
    for (const auto& [path, maxLen, expected] : cases) {
        const QString text = QString::fromUtf8(path);
        const QString sep = text.contains('\\') ? QStringLiteral("\\") : QStringLiteral("/");
        EXPECT_EQ(ShortenPath(text, sep, QStringLiteral("..."), maxLen), QString::fromUtf8(expected))
            << path << " " << maxLen;
    }
}

// Makes Czech the default locale while it lives, then puts the previous one back, so the expected
// number texts do not depend on the machine's settings.
class CzechLocale {
public:
    CzechLocale() : m_previous(QLocale()) { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }
    ~CzechLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST(FreeSpace, FullDiskWarnsUnknownSkips)
{
    CzechLocale czech;
    {
        TRecordingMsgBoxes boxes(IDYES);
        // -1 stands for an unknown size and passes without a question.
        EXPECT_TRUE(CheckFreeDiskSpaceOf(-1, QStringLiteral("/data"), 30, true, true));
        // Exactly the minimum is enough; one less fails, silently here because the fourth argument
        // turns the box off.
        EXPECT_TRUE(CheckFreeDiskSpaceOf(30, QStringLiteral("/data"), 30, true, true));
        EXPECT_FALSE(CheckFreeDiskSpaceOf(29, QStringLiteral("/data"), 30, false, true));
        EXPECT_TRUE(boxes.Boxes.empty());
    }
    {
        TRecordingMsgBoxes boxes(IDNO);
        EXPECT_FALSE(CheckFreeDiskSpaceOf(0, QStringLiteral("/data"), 30, true, true));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Flags, MB_YESNO + MB_ICONWARNING);
        EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Volné místo na disku s daty /data je již pouze 0,00 MB.\n"
                                                      "Minimální doporučovaná velikost je 30 MB.\n"
                                                      "Doporučuje se nejprve uvolnit příslušný prostor.\n"
                                                      "Chcete přesto pokračovat?"));
    }
    {
        TRecordingMsgBoxes boxes(IDYES);
        EXPECT_TRUE(CheckFreeDiskSpaceOf(1234, QStringLiteral("/data"), 5000, true, true));
        // The Czech locale groups thousands with a no-break space, so an ordinary space would not
        // match.
        EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("pouze 1\u00a0234,00 MB")));
    }
    {
        TRecordingMsgBoxes boxes(IDOK);
        // With the last argument false the box only informs: it has an OK button and no question,
        // and the result stays false whatever is answered.
        EXPECT_FALSE(CheckFreeDiskSpaceOf(3, QStringLiteral("/data"), 5, true, false));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].Flags, MB_OK + MB_ICONWARNING);
        EXPECT_FALSE(boxes.Boxes[0].Text.contains(QStringLiteral("Chcete")));
    }
}

TEST(FreeSpace, RealFolder)
{
    QTemporaryDir tmp;
    TRecordingMsgBoxes boxes(IDNO);
    EXPECT_TRUE(CheckFreeDiskSpace(tmp.path(), 0, true, true));
    // No disk has this much free. The refusal also shows that the real size was read, since an
    // unknown size would have passed.
    EXPECT_FALSE(CheckFreeDiskSpace(tmp.path(), std::numeric_limits<qint64>::max(), true, true));
    // One box in all, so the call with a minimum of 0 showed none.
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

}  // namespace
}  // namespace pelorn
