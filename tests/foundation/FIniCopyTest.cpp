/*
 * Checks copying between ini files, by a list of rules or as a whole. The fixture writes a source
 * file with three sections; the tests copy into a destination and, for successful copies, read it
 * back through a new TExIniFile once the writing object is gone.
 */
#include "foundation/FIniCopy.h"

#include "foundation/FExIniFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace pelorn {
namespace {

class IniCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile f(tmp.filePath("src.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[Main]\nLeft=10\nTop=20\nTitle=Účetnictví\n"
            "[fmCPokl]\nLeft=5\nWidth=300\n"
            "[fmLDenik]\nWidth=640\n");
    }
    QString Dst() const { return tmp.filePath("dst.ini"); }

    QTemporaryDir tmp;
};

TEST_F(IniCopy, RulesCopyValuesSectionsAndKeysAcrossSections)
{
    {
        const TExIniFile src(tmp.filePath("src.ini"));
        TExIniFile dst(Dst());
        // A rule reads source section, source key, target section, target key, and an empty target
        // keeps the source name. "fmCPokl;;;" copies a whole section, and ";Width;;" copies that
        // key from the sections that have it, here fmCPokl and fmLDenik. A key missing in the
        // source is skipped without creating an entry.
        CopyIniByRules(src, dst,
                       {QStringLiteral("Main;Title;Program;Nazev"), QStringLiteral("fmCPokl;;;"),
                        QStringLiteral(";Width;;"), QStringLiteral("Main;Missing;;")});
    }
    const TExIniFile check(Dst());  // read back from the written file
    EXPECT_EQ(check.ReadString("Program", "Nazev", "?"), QStringLiteral("Účetnictví"));
    EXPECT_EQ(check.ReadString("fmCPokl", "Left", "?"), QStringLiteral("5"));
    EXPECT_EQ(check.ReadString("fmCPokl", "Width", "?"), QStringLiteral("300"));
    EXPECT_EQ(check.ReadString("fmLDenik", "Width", "?"), QStringLiteral("640"));
    EXPECT_FALSE(check.ValueExists("Main", "Left"));
    EXPECT_FALSE(check.ValueExists("Main", "Missing"));
    EXPECT_TRUE(QFile::exists(Dst()));
}

TEST_F(IniCopy, MalformedRulesAreInternalErrors)
{
    const TExIniFile src(tmp.filePath("src.ini"));
    TExIniFile dst(Dst());
    try {
        // After "Main;" is taken off, "Left" has no separator behind it, and the message quotes
        // that rest.
        CopyIniByRules(src, dst, {QStringLiteral("Main;Left")});
        FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("chybi oddelovac: Left"));
    }
    try {
        // With both source parts empty the rule names nothing to copy.
        CopyIniByRules(src, dst, {QStringLiteral(";;Target;Key")});
        FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("musi byt zadana sekce nebo klic"));
    }
}

TEST_F(IniCopy, WholeFile)
{
    {
        TExIniFile dst(Dst());
        // The copy merges: Left also exists in the source, so 99 becomes 10, while the section Own
        // is kept.
        dst.WriteString("Main", "Left", "99");
        dst.WriteString("Own", "Kept", "1");
        CopyIniFileFrom(tmp.filePath("src.ini"), dst);
    }
    const TExIniFile check(Dst());
    EXPECT_EQ(check.ReadString("Main", "Left", "?"), QStringLiteral("10"));
    EXPECT_EQ(check.ReadString("fmLDenik", "Width", "?"), QStringLiteral("640"));
    EXPECT_EQ(check.ReadString("Own", "Kept", "?"), QStringLiteral("1"));
}

}  // namespace
}  // namespace pelorn
