// The statement files banks and their customers published (real/README.md
// names their sources): what the readers read from each, header, every
// item and currency, and what they refuse and why.
#include "documents/bankfiles/HBStatementRows.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pelorn::documents::bankfiles {
namespace {

using namespace Qt::Literals::StringLiterals;

QByteArray RealFile(const QString& name)
{
    QFile f(u":/bankfiles/real/"_s + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// An item as the tests state it.
struct TItem {
    const char16_t *Smer, *BaUcet, *KodBanky;
    double Castka;
    const char16_t *VS, *KS, *SS, *Text, *AV;
    QDate DatumSpl, DatumOdepsani;
};

void ExpectItem(const THBRow& row, const TItem& i, const QString& currency)
{
    SCOPED_TRACE(QString::fromUtf16(i.Text).toStdString());
    EXPECT_FALSE(row.Hlavicka);
    EXPECT_EQ(row.SmerPlatby, QString::fromUtf16(i.Smer));
    EXPECT_EQ(row.BaUcet, QString::fromUtf16(i.BaUcet));
    EXPECT_EQ(row.KodBanky, QString::fromUtf16(i.KodBanky));
    EXPECT_DOUBLE_EQ(row.Castka, i.Castka);
    EXPECT_EQ(row.VS, QString::fromUtf16(i.VS));
    EXPECT_EQ(row.KS, QString::fromUtf16(i.KS));
    EXPECT_EQ(row.SS, QString::fromUtf16(i.SS));
    EXPECT_EQ(row.Text, QString::fromUtf16(i.Text));
    EXPECT_EQ(row.AV, QString::fromUtf16(i.AV));
    EXPECT_EQ(row.DatumSpl, i.DatumSpl);
    EXPECT_EQ(row.DatumOdepsani, i.DatumOdepsani);
    EXPECT_EQ(row.MenaCastky, currency);
}

// --- GPC ---------------------------------------------------------------------------------------

// A GBP account's statement: the 074 read whole, every 075 in pounds, the
// debit dates of the 076 and the messages of the 078; the statement
// reconciles.
TEST(HBRealGpc, StatementOfAPoundAccount)
{
    const THBParseResult r = ParseHBAbo(RealFile(u"gpc/pybankreader_report.gpc"_s), u"263847748"_s, false, u"5500"_s);
    ASSERT_TRUE(r.Ok) << r.Line << ' ' << r.Message.toStdString();
    ASSERT_EQ(r.Rows.size(), 7u);
    const THBRow& h = r.Rows[0];
    EXPECT_TRUE(h.Hlavicka);
    EXPECT_EQ(h.BaUcetFirmy, u"0000000263847748"_s);
    EXPECT_EQ(h.CisloVypisu, u"008"_s);
    EXPECT_EQ(h.DatumVypisu, QDate(2014, 9, 30));
    EXPECT_EQ(h.PocatecniZustatek, 2886.83);
    EXPECT_EQ(h.KonecnyZustatek, 4916.54);
    EXPECT_EQ(h.ObratDebet, 4.43);
    EXPECT_EQ(h.ObratKredit, 2034.14);
    EXPECT_EQ(r.FileAccount, u"0000000263847748"_s);
    EXPECT_EQ(r.StatementDate, QDate(2014, 9, 30));
    EXPECT_TRUE(r.Discrepancies.empty());
    const QDate d26(2014, 9, 26), d27(2014, 9, 27), d29(2014, 9, 29), d30(2014, 9, 30);
    const TItem items[] = {
        {u"P", u"5081107266", u"5500", 34.11, u"", u"0000", u"4109388409", u"ALBATROS MEDIA A.S.",
         u"34,11 GBP 1,000000", d26, d26},
        {u"V", u"", u"0000", 1.99, u"", u"0000", u"4109388409", u"Poplatek za zahranič", u"34,11 GBP 1,000000", d26,
         d26},
        {u"P", u"169572178", u"0300", 2000.0, u"", u"0000", u"3108498409", u"ARGO spol. s r.o.", u"2.000,00 GBP", d26,
         d26},
        {u"V", u"169572178", u"0300", 0.17, u"", u"0000", u"3108498409", u"Poplatek za zahranič", u"2.000,00 GBP", d26,
         d26},
        {u"V", u"", u"0000", 2.27, u"", u"0000", u"", u"Za vedení účtu, výpi", u"", d27, d27},
        {u"P", u"", u"0000", 0.03, u"", u"0000", u"", u"Zúčtování kladných ú", u"", d30, d29},
    };
    for (size_t k = 0; k < std::size(items); ++k) {
        ExpectItem(r.Rows[k + 1], items[k], u"GBP"_s);
        // The payment as the bank reports it: in pounds.
        EXPECT_EQ(r.Rows[k + 1].MenaPlatby, u"GBP"_s);
        EXPECT_EQ(r.Rows[k + 1].CastkaPlatby, items[k].Castka);
    }
}

// Single records of another statement: read, but its turnovers are not
// those of its one item, and the import is told both figures of each.
TEST(HBRealGpc, SingleRecordsDoNotReconcile)
{
    const THBParseResult r = ParseHBAbo(RealFile(u"gpc/pybankreader_records.gpc"_s), u"183861478"_s, false, u"0300"_s);
    ASSERT_TRUE(r.Ok) << r.Line << ' ' << r.Message.toStdString();
    ASSERT_EQ(r.Rows.size(), 2u);
    EXPECT_EQ(r.Rows[0].CisloVypisu, u"009"_s);
    EXPECT_EQ(r.Rows[0].KonecnyZustatek, 8141.24);
    ExpectItem(r.Rows[1],
               {u"V", u"", u"0000", 2250.0, u"", u"0000", u"3108539408", u"Aitken Alexander Ass",
                u"2.250,00 EUR 1,000000", QDate(2014, 9, 1), QDate(2014, 9, 1)},
               u"EUR"_s);
    const std::vector<THBDiscrepancy> expected{{0, 1, u"obrat debet"_s, 30659.37, 2250.0},
                                               {0, 1, u"obrat kredit"_s, 32342.91, 0.0}};
    EXPECT_EQ(r.Discrepancies, expected);
    EXPECT_EQ(HBDiscrepancyText(r, r.Discrepancies[0]),
              u"Výpis č. 009 ze dne 30.9.2014 účtu 183861478 (řádek 1): obrat debet podle výpisu 30659,37, podle "
              "položek 2250,00."_s);
}

// Files whose records do not follow the published layout, or hold no
// statement, are refused with the line and the reason.
TEST(HBRealGpc, FilesOutOfTheLayoutAreRefused)
{
    const struct {
        const char16_t* File;
        int Line;
        QString Message;
    } cases[] = {
        // The account name written two characters longer: the sign of the
        // old balance at 60 is a digit.
        {u"gpc/spojenet_basic_format.abo", 1, u"Chybné znaménko starého zůstatku „7“"_s},
        {u"gpc/spojenet_extended_format.abo", 1, u"Chybné znaménko starého zůstatku „0“"_s},
        {u"gpc/spojenet_malformed.abo", 1, u"Záznam 074 je zkrácen na 22 znaků, chybí název účtu (znaky 20–39)"_s},
        {u"gpc/spojenet_empty.abo", 1, HBStructureMessage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.File).toStdString());
        const THBParseResult r = ParseHBAbo(RealFile(QString::fromUtf16(c.File)), u"1234567"_s, false, u"0100"_s);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Line, c.Line);
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_TRUE(r.Rows.empty());
    }
}

// --- MT940 -------------------------------------------------------------------------------------

// Two statements of two accounts without an envelope, their :86: split over
// lines: both read with every movement; the second does not reconcile.
TEST(HBRealMt940, StatementsOfTwoAccountsWithoutEnvelope)
{
    const THBParseResult r =
        ParseHBMT940(RealFile(u"mt940/wolph_betterplace_sepa_snippet.sta"_s), u"0194787400888"_s, u"0100"_s);
    ASSERT_TRUE(r.Ok) << r.Line << ' ' << r.Message.toStdString();
    ASSERT_EQ(r.Rows.size(), 2u + 4u + 7u);
    const THBRow& first = r.Rows[0];
    EXPECT_TRUE(first.Hlavicka);
    EXPECT_EQ(first.BaUcetFirmy, u"0000194787400888"_s);
    EXPECT_EQ(first.CisloVypisu, u"004"_s);
    EXPECT_EQ(first.DatumVypisu, QDate(2007, 9, 4));
    EXPECT_EQ(first.PocatecniZustatek, 766656.49);
    EXPECT_EQ(first.KonecnyZustatek, 1125250.40);
    EXPECT_EQ(first.MenaCastky, u"EUR"_s);
    const QDate d4(2007, 9, 4), d7(2007, 9, 7);
    const TItem items[] = {
        {u"P", u"", u"", 50990.05, u"", u"", u"", u"KARL KAUFMANN", u"", d7, d4},
        {u"P", u"", u"", 154551.93, u"", u"", u"", u"Quentin Quast", u"", d7, d4},
        {u"P", u"", u"", 154551.93, u"", u"", u"", u"Karl Kaufmann", u"", d7, d4},
        {u"V", u"", u"", 1500.0, u"", u"", u"", u"", u"", d4, d4},
    };
    for (size_t k = 0; k < std::size(items); ++k)
        ExpectItem(r.Rows[k + 1], items[k], u"EUR"_s);
    const THBRow& second = r.Rows[5];
    EXPECT_TRUE(second.Hlavicka);
    EXPECT_EQ(second.BaUcetFirmy, u"0000194791600888"_s);
    EXPECT_EQ(second.PocatecniZustatek, -1970431.87);
    EXPECT_EQ(second.KonecnyZustatek, -4472049.09);
    // Amounts "15000," and a name cut into ?32 and ?33 over a line's end.
    EXPECT_DOUBLE_EQ(r.Rows[8].Castka, 15000.0);
    EXPECT_EQ(r.Rows[9].Text, u"Richter Renate 70 Zeichen Beginn Fuellze"_s);
    EXPECT_EQ(r.Rows[12].SmerPlatby, u"V"_s);
    EXPECT_DOUBLE_EQ(r.Rows[12].Castka, 3572569.03);
    // The series' account is in the file: the other account's statement
    // is the import's to refuse by name.
    EXPECT_EQ(r.FileAccount, u"0000194787400888"_s);
    const std::vector<THBDiscrepancy> expected{{5, 55, u"konečný zůstatek"_s, -4472049.09, -4472349.17}};
    EXPECT_EQ(r.Discrepancies, expected);
}

// One movement and balances that do not agree with it: read, and the
// discrepancy named; the name joined from ?32 and ?33 over lines.
TEST(HBRealMt940, BalancesThatDoNotAgreeWithTheLines)
{
    for (const QString& file :
         {u"mt940/wolph_self-provided_details_60-63.sta"_s, u"mt940/wolph_self-provided_malformed_details.sta"_s}) {
        SCOPED_TRACE(file.toStdString());
        const THBParseResult r = ParseHBMT940(RealFile(file), u"1020304050"_s, u"0800"_s);
        ASSERT_TRUE(r.Ok) << r.Line << ' ' << r.Message.toStdString();
        ASSERT_EQ(r.Rows.size(), 2u);
        EXPECT_EQ(r.Rows[0].BaUcetFirmy, u"0000001020304050"_s);
        EXPECT_EQ(r.Rows[0].CisloVypisu, u"000"_s);
        EXPECT_EQ(r.Rows[0].DatumVypisu, QDate(2017, 9, 14));
        ExpectItem(r.Rows[1],
                   {u"V", u"", u"", 233.15, u"", u"", u"", u"Finanzamt Muenchen Abteilung Erhebung", u"",
                    QDate(2017, 9, 14), QDate()},
                   u"EUR"_s);
        ASSERT_EQ(r.Discrepancies.size(), 1u);
        EXPECT_EQ(r.Discrepancies[0].What, u"konečný zůstatek"_s);
        EXPECT_EQ(r.Discrepancies[0].Stated, 12345.98);
        EXPECT_EQ(r.Discrepancies[0].Counted, 12111.97);
    }
}

// A statement cut before its closing balance: read, and the missing
// balance named with what its lines give.
TEST(HBRealMt940, MissingClosingBalance)
{
    const THBParseResult r =
        ParseHBMT940(RealFile(u"mt940/wolph_self-provided_gv_codes.sta"_s), u"1020304050"_s, u"0300"_s);
    ASSERT_TRUE(r.Ok) << r.Line << ' ' << r.Message.toStdString();
    ASSERT_EQ(r.Rows.size(), 3u);
    EXPECT_EQ(r.Rows[1].Text, u"PayPal (Europe) S.a.r.l. et"_s);
    EXPECT_EQ(r.Rows[2].DatumSpl, QDate(2019, 10, 25));
    EXPECT_DOUBLE_EQ(r.Rows[2].Castka, 24.30);
    const std::vector<THBDiscrepancy> expected{{0, 1, u"konečný zůstatek (:62F:)"_s, std::nullopt, 12087.67}};
    EXPECT_EQ(r.Discrepancies, expected);
}

TEST(HBRealMt940, RefusedFiles)
{
    const struct {
        const char16_t* File;
        int Line;
        QString Message;
    } cases[] = {
        {u"mt940/wolph_betterplace_sepa_snippet_broken.sta", 6,
         u"Opakovaný účet (:25:) v jednom výpisu: „:25:166?00GUTSCHRIFT?100399?20EREF+EndToEndId TFNR 22 004?21 "
         "00001?22“"_s},
        {u"mt940/wolph_self-provided_february_30.sta", 6,
         u"Chybné datum „160230“ v řádku „:61:1602300301DR6,00N024NONREF“"_s},
        {u"mt940/wolph_self-provided_invalid_statement.sta", 0, HBStructureMessage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.File).toStdString());
        const THBParseResult r = ParseHBMT940(RealFile(QString::fromUtf16(c.File)), u"1020304050"_s, u"0100"_s);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Line, c.Line);
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_TRUE(r.Rows.empty());
    }
}

}  // namespace
}  // namespace pelorn::documents::bankfiles
