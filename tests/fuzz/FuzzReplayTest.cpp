#include "fuzz/targets/FuzzTargets.h"

#include "documents/bankfiles/HBStatementRows.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace pelorn::fuzz {
namespace {

// The inputs of one target kept under tests/fuzz: the seeds it starts
// from and every crash or hang input it found.
QStringList InputsOf(const char* target, const char* kind)
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/fuzz/%1/%2").arg(QLatin1String(kind), QLatin1String(target)), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzReplay, EveryKeptInputRunsThroughItsTargetWithoutFault)
{
    const TFuzzTarget& target = GetParam();
    const QStringList seeds = InputsOf(target.name, "seeds");
    EXPECT_FALSE(seeds.isEmpty()) << "every target starts from seeds";
    for (const QString& path : seeds + InputsOf(target.name, "crashes")) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray input = f.readAll();
        // A fault shows as a sanitizer's report or a crash of this test;
        // the targets themselves answer 0.
        EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size())), 0);
    }
}

// The kept inputs of the statement readers that a check refuses or asks
// about: each still gives its refusal (line and reason) or its figures
// that do not agree, as the reader gave them when it was kept.
TEST(FuzzReplayBankFiles, KeptRefusalsAndDiscrepancies)
{
    using namespace Qt::Literals::StringLiterals;
    using documents::bankfiles::THBParseResult;
    const struct {
        const char16_t* Input;
        const char16_t* Bank;
        int Line;                // of a refusal
        const char16_t* Reason;  // empty: read
        size_t Rows, Discrepancies;
    } cases[] = {
        {u"hb_abo/real_gbp_statement", u"5500", 0, u"", 7, 0},
        {u"hb_abo/unreconciled_records", u"0300", 0, u"", 2, 2},
        {u"hb_abo/savings_bank_reversals", u"0800", 0, u"", 3, 0},
        {u"hb_abo/refused_cut_075", u"0100", 2, u"Záznam 075 je zkrácen na 100 znaků, chybí text (znaky 98–117)", 0, 0},
        {u"hb_abo/refused_unknown_currency", u"0100", 2, u"Neznámý kód měny „0999“", 0, 0},
        {u"hb_abo/refused_unknown_code", u"0100", 2, u"Neznámý kód účtování „3“ (formát ABO banky 0100)", 0, 0},
        {u"hb_abo/refused_other_account", u"0100", 2, u"Položka patří k účtu 555, výpis je z účtu 1234567890", 0, 0},
        {u"hb_mt940/real_betterplace", u"0100", 0, u"", 13, 1},
        {u"hb_mt940/missing_closing_balance", u"0300", 0, u"", 3, 1},
        {u"hb_mt940/unreconciled_details", u"0800", 0, u"", 2, 1},
        {u"hb_mt940/multicash_savings_bank", u"0800", 0, u"", 2, 0},
        {u"hb_mt940/refused_repeated_25", u"0100", 6,
         u"Opakovaný účet (:25:) v jednom výpisu: „:25:166?00GUTSCHRIFT?100399?20EREF+EndToEndId TFNR 22 004?21 "
         u"00001?22“",
         0, 0},
        {u"hb_mt940/refused_february_30", u"0100", 6, u"Chybné datum „160230“ v řádku „:61:1602300301DR6,00N024NONREF“",
         0, 0},
        {u"hb_mt940/refused_sum_overflow", u"0100", 98, u"Součet částek výpisu je příliš velký", 0, 0},
        {u"hb_mt940/refused_unchained_pages", u"0100", 13,
         u"Strana výpisu 005 účtu 1234567890 začíná zůstatkem 140,00, předchozí strana končí zůstatkem 150,00", 0, 0},
    };
    for (const auto& c : cases) {
        const QString input = QString::fromUtf16(c.Input);
        SCOPED_TRACE(input.toStdString());
        QFile f(u":/fuzz/seeds/"_s + input);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const QString bank = QString::fromUtf16(c.Bank);
        THBParseResult r;
        if (input.startsWith(u"hb_abo/"_s))
            r = documents::bankfiles::ParseHBAbo(bytes, u"1234567890"_s, false, bank);
        else
            // The MT940 target's first byte chooses the bank.
            r = documents::bankfiles::ParseHBMT940(bytes.mid(1), u"1234567890"_s, bank);
        const QString reason = QString::fromUtf16(c.Reason);
        EXPECT_EQ(r.Ok, reason.isEmpty()) << r.Line << ' ' << r.Message.toStdString();
        EXPECT_EQ(r.Message, reason);
        EXPECT_EQ(r.Line, c.Line);
        EXPECT_EQ(r.Rows.size(), c.Rows);
        EXPECT_EQ(r.Discrepancies.size(), c.Discrepancies);
    }
    // The savings bank's keys cut over lines, read whole.
    QFile f(u":/fuzz/seeds/hb_mt940/multicash_savings_bank"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const THBParseResult r = documents::bankfiles::ParseHBMT940(f.readAll().mid(1), u"1234567890"_s, u"0800"_s);
    ASSERT_EQ(r.Rows.size(), 2u);
    EXPECT_EQ(r.Rows[1].KS, u"0308"_s);
    EXPECT_EQ(r.Rows[1].VS, u"2008001"_s);
    EXPECT_EQ(r.Rows[1].BaUcet, u"19-0000123457"_s);
    EXPECT_EQ(r.Rows[1].Text, u"NOVÁK JAN"_s);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<TFuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pelorn::fuzz
