#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "tests/data/DataTestSupport.h"
#include "tests/reports/data/ledger/LedgerReportsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::ledger;
using namespace pelorn::reports::ledger::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using TRows = std::vector<QStringList>;

std::string Text(const TRows& rows)
{
    QStringList lines;
    for (const QStringList& r : rows)
        lines << r.join(u" | "_s);
    return lines.join(u"\n"_s).toStdString();
}

#define EXPECT_ROWS(actual, expected) EXPECT_EQ(actual, expected) << Text(actual)

// Answers the account-state question as a user would: cancels, or confirms
// the period it was given or another.
class TPrompt : public TAccountStatePrompt {
public:
    QString Prepare(db::Database& company, db::Database& work, pelorn::ledger::TPrepareUcRozvrhParams& params) override
    {
        ++Asked;
        Filter = params.JournalFilter;
        if (Cancel)
            return {};
        if (From.isValid())
            params.DatumOd = From;
        if (To.isValid())
            params.DatumDo = To;
        return pelorn::ledger::PrepareUcRozvrh(company, work, params);
    }
    bool Cancel = false;
    QDate From, To;
    int Asked = 0;
    QString Filter;
};

// The report's dataset by name.
dataset::TDataSet* DataSet(TReportRec* report, const QString& name)
{
    for (const auto& ds : report->Run().PreparedDataSets)
        if (ds->Name() == name)
            return ds.get();
    return nullptr;
}

class LedgerReports : public LedgerReportsTest {};

// 2431: the master lists the synthetic accounts with an opening balance or
// a turnover (not 321 without any, not 701 of type "O"); the detail the
// movements of March under their synthetic account: no opening-balance
// line, nothing of February or April, one row per side, one-sided lines
// once.
TEST_P(LedgerReports, GeneralLedger)
{
    TReportRec* report =
        AddReport(u"24310HS@Hlavní kniha.txt"_s, "[Nastaveni]\r\nTyp=2431\r\n[Data]\r\nZdroj=HlKniha\r\n");
    ASSERT_NE(report, nullptr);
    dataset::TDataSet* detail = Run(report);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Name(), u"HlKniha"_s);
    dataset::TDataSet* master = DataSet(report, u"HlKnihaH"_s);
    ASSERT_NE(master, nullptr);
    EXPECT_ROWS(Rows(*master, {u"Ucet"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s}),
                (TRows{{u"211"_s, u"10000.00"_s, u"200.00"_s, u"1309.99"_s, u"0.00"_s},
                       {u"311"_s, u"0.00"_s, u"0.00"_s, u"1810.00"_s, u"1309.99"_s},
                       {u"411"_s, u"0.00"_s, u"10000.00"_s, u"0.00"_s, u"0.00"_s},
                       {u"501"_s, u"200.00"_s, u"0.00"_s, u"50.00"_s, u"0.00"_s},
                       {u"602"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"1840.00"_s}}));
    EXPECT_TRUE(report->Run().DataSetNames.contains(u"HlKnihaH"_s));
    ASSERT_EQ(report->Run().DetailLinks.size(), 1u);
    EXPECT_EQ(report->Run().DetailLinks[0].Master, master);

    auto& query = dynamic_cast<dataset::TQuery&>(*detail);
    const QStringList fields = {u"KdyUcPripad"_s, u"MesRok"_s,    u"Trida"_s,    u"Ucet"_s,    u"Nazev"_s,
                                u"TypUctu"_s,     u"TypUctuRV"_s, u"CelkemMD"_s, u"CelkemD"_s, u"NazevTridy"_s};
    struct TCase {
        QString Ucet;
        TRows Expected;
    };
    const TCase cases[] = {
        {u"311   "_s,
         {{u"5.3.2008"_s, u"1.3.2008"_s, u"3"_s, u"311"_s, u"Odběratelé"_s, u"A"_s, u"R"_s, u"1210.00"_s, u"0.00"_s,
           u"Zúčtovací vztahy"_s},
          {u"10.3.2008"_s, u"1.3.2008"_s, u"3"_s, u"311"_s, u"Odběratelé"_s, u"A"_s, u"R"_s, u"500.00"_s, u"0.00"_s,
           u"Zúčtovací vztahy"_s},
          {u"20.3.2008"_s, u"1.3.2008"_s, u"3"_s, u"311"_s, u"Odběratelé"_s, u"A"_s, u"R"_s, u"0.00"_s, u"1210.00"_s,
           u"Zúčtovací vztahy"_s},
          {u"28.3.2008"_s, u"1.3.2008"_s, u"3"_s, u"311"_s, u"Odběratelé"_s, u"A"_s, u"R"_s, u"100.00"_s, u"0.00"_s,
           u"Zúčtovací vztahy"_s},
          {u"29.3.2008"_s, u"1.3.2008"_s, u"3"_s, u"311"_s, u"Odběratelé"_s, u"A"_s, u"R"_s, u"0.00"_s, u"99.99"_s,
           u"Zúčtovací vztahy"_s}}},
        {u"211   "_s,
         {{u"20.3.2008"_s, u"1.3.2008"_s, u"2"_s, u"211"_s, u"Pokladna"_s, u"A"_s, u"R"_s, u"1210.00"_s, u"0.00"_s,
           u"Finanční účty"_s},
          {u"29.3.2008"_s, u"1.3.2008"_s, u"2"_s, u"211"_s, u"Pokladna"_s, u"A"_s, u"R"_s, u"99.99"_s, u"0.00"_s,
           u"Finanční účty"_s}}},
        {u"501   "_s,
         {{u"25.3.2008"_s, u"1.3.2008"_s, u"5"_s, u"501"_s, u"Spotřeba materiálu"_s, u"N"_s, u"V"_s, u"50.00"_s,
           u"0.00"_s, u"Náklady"_s}}},
        {u"411   "_s, {}},
        {u"701   "_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ucet.toStdString());
        const TRows rows = DetailRows(query, c.Ucet, fields);
        EXPECT_ROWS(rows, c.Expected);
    }
    // The credit sides of 602: the one-sided credit line among them.
    const TRows revenue = DetailRows(query, u"602   "_s, {u"KdyUcPripad"_s, u"CelkemD"_s});
    EXPECT_ROWS(revenue, (TRows{{u"5.3.2008"_s, u"1210.00"_s},
                                {u"10.3.2008"_s, u"500.00"_s},
                                {u"26.3.2008"_s, u"30.00"_s},
                                {u"28.3.2008"_s, u"100.00"_s}}));
}

// The period's edges: from 10.3. the invoice of 5.3. moves into the opening
// balance and out of the lines; the line of 5.4. enters with a period to
// the end of April.
TEST_P(LedgerReports, GeneralLedgerPeriodEdges)
{
    TReportRec* report =
        AddReport(u"24310HS@Hlavní kniha.txt"_s, "[Nastaveni]\r\nTyp=2431\r\n[Data]\r\nZdroj=HlKniha\r\n");
    ASSERT_NE(report, nullptr);
    dataset::TDataSet* detail = Run(report, skAll, {2008, 3, 10}, {2008, 4, 30});
    ASSERT_NE(detail, nullptr);
    auto& query = dynamic_cast<dataset::TQuery&>(*detail);
    EXPECT_ROWS(DetailRows(query, u"311   "_s, {u"KdyUcPripad"_s, u"CelkemMD"_s, u"CelkemD"_s}),
                (TRows{{u"10.3.2008"_s, u"500.00"_s, u"0.00"_s},
                       {u"20.3.2008"_s, u"0.00"_s, u"1210.00"_s},
                       {u"28.3.2008"_s, u"100.00"_s, u"0.00"_s},
                       {u"29.3.2008"_s, u"0.00"_s, u"99.99"_s}}));
    EXPECT_ROWS(DetailRows(query, u"501   "_s, {u"KdyUcPripad"_s, u"MesRok"_s, u"CelkemMD"_s}),
                (TRows{{u"25.3.2008"_s, u"1.3.2008"_s, u"50.00"_s}, {u"5.4.2008"_s, u"1.4.2008"_s, u"70.00"_s}}));
    dataset::TDataSet* master = DataSet(report, u"HlKnihaH"_s);
    ASSERT_TRUE(master->Locate(u"Ucet"_s, u"311   "_s));
    EXPECT_DOUBLE_EQ(master->FieldByName(u"PSMD"_s)->AsFloat(), 1210.00);
}

// The names of the general ledger's lines in older data: a synthetic row
// without the three blanks names the lines when it is the only one, the
// row with the blanks wins over it; a line of a class without a name and
// of an account outside the account states keeps its month and amounts.
TEST_P(LedgerReports, GeneralLedgerNamesOfOlderData)
{
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"SU"_s, u"AU"_s, u"Nazev"_s, u"TypUctu"_s},
           {u"602"_s, u"602"_s, QString(), u"Výnosy bez mezer"_s, u"V"_s});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"SU"_s, u"AU"_s, u"Nazev"_s, u"TypUctu"_s},
           {u"801"_s, u"801"_s, QString(), u"Podrozvahové účty"_s, u"O"_s});
    AddLine(u"ID"_s, u"5"_s, 1, {2008, 3, 31}, u"ID"_s, u"801100"_s, QString(), 40.00);
    TReportRec* report =
        AddReport(u"24310HS@Hlavní kniha.txt"_s, "[Nastaveni]\r\nTyp=2431\r\n[Data]\r\nZdroj=HlKniha\r\n");
    ASSERT_NE(report, nullptr);
    dataset::TDataSet* detail = Run(report);
    ASSERT_NE(detail, nullptr);
    auto& query = dynamic_cast<dataset::TQuery&>(*detail);
    const QStringList fields = {u"KdyUcPripad"_s, u"MesRok"_s,    u"Trida"_s,    u"Ucet"_s,    u"Nazev"_s,
                                u"TypUctu"_s,     u"TypUctuRV"_s, u"CelkemMD"_s, u"CelkemD"_s, u"NazevTridy"_s};
    EXPECT_ROWS(DetailRows(query, u"801"_s, fields),
                (TRows{{u"31.3.2008"_s, u"1.3.2008"_s, u"8"_s, u"801"_s, u"Podrozvahové účty"_s, QString(), u"Z"_s,
                        u"40.00"_s, u"0.00"_s, QString()}}));
    const TRows revenue = DetailRows(query, u"602   "_s, {u"Nazev"_s, u"NazevTridy"_s});
    ASSERT_EQ(revenue.size(), 4u);
    for (const QStringList& row : revenue)
        EXPECT_EQ(row, (QStringList{u"Tržby z prodeje služeb"_s, u"Výnosy"_s}));
}

// 2435 and 2438 together list every synthetic account with a balance or a
// turnover once, by account: 321 without any is in neither, the analytics
// in neither, 701 (type "O") only in 2438.
TEST_P(LedgerReports, TrialBalanceAndOtherAccounts)
{
    TReportRec* trial =
        AddReport(u"24350OS@Obratová předvaha.txt"_s, "[Nastaveni]\r\nTyp=2435\r\n[Data]\r\nZdroj=Predvaha\r\n");
    TReportRec* other =
        AddReport(u"24380OS@Ostatní účty.txt"_s, "[Nastaveni]\r\nTyp=2438\r\n[Data]\r\nZdroj=Ostatni\r\n");
    trial = m_group->FindReport(u"24350OS@Obratová předvaha.txt"_s);
    ASSERT_NE(trial, nullptr);
    ASSERT_NE(other, nullptr);
    const QStringList fields = {u"Ucet"_s, u"TypUctu"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s};
    dataset::TDataSet* ds = Run(trial);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->Name(), u"Predvaha"_s);
    EXPECT_ROWS(Rows(*ds, fields), (TRows{{u"211"_s, u"A"_s, u"10000.00"_s, u"200.00"_s, u"1309.99"_s, u"0.00"_s},
                                          {u"311"_s, u"A"_s, u"0.00"_s, u"0.00"_s, u"1810.00"_s, u"1309.99"_s},
                                          {u"411"_s, u"P"_s, u"0.00"_s, u"10000.00"_s, u"0.00"_s, u"0.00"_s},
                                          {u"501"_s, u"N"_s, u"200.00"_s, u"0.00"_s, u"50.00"_s, u"0.00"_s},
                                          {u"602"_s, u"V"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"1840.00"_s}}));
    ds = Run(other);
    ASSERT_NE(ds, nullptr);
    EXPECT_ROWS(Rows(*ds, fields), (TRows{{u"701"_s, u"O"_s, u"10000.00"_s, u"10000.00"_s, u"0.00"_s, u"0.00"_s}}));
}

// 2436: the six control totals over every journal line, whatever its
// date; the one-sided lines make the debit and credit turnovers differ and
// the "O" account keeps the split apart from the total. Marked lines sum
// only those lines.
TEST_P(LedgerReports, JournalControlTotals)
{
    TReportRec* report = AddReport(u"24360OS@Kontrolní součty.txt"_s,
                                   "[Nastaveni]\r\nTyp=2436\r\nZdrojOznacenychZaznamu=taDenik\r\n"
                                   "[Data]\r\nZdroj=Kontrola\r\n");
    ASSERT_NE(report, nullptr);
    const QStringList fields = {u"ObrMD"_s, u"ObrD"_s, u"VyslMD"_s, u"VyslD"_s, u"RozvMD"_s, u"RozvD"_s};
    dataset::TDataSet* ds = Run(report);
    ASSERT_NE(ds, nullptr);
    EXPECT_ROWS(Rows(*ds, fields),
                (TRows{{u"23439.99"_s, u"23419.99"_s, u"320.00"_s, u"1840.00"_s, u"13119.99"_s, u"11579.99"_s}}));
    // The current journal line: the invoice FV1.
    ASSERT_TRUE(m_denik->Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"FV"_s, u"1"_s}));
    ds = Run(report, skCurrent);
    ASSERT_NE(ds, nullptr);
    EXPECT_ROWS(Rows(*ds, fields),
                (TRows{{u"1210.00"_s, u"1210.00"_s, u"0.00"_s, u"1210.00"_s, u"1210.00"_s, u"0.00"_s}}));
    // An empty journal: one row of six zeros.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"CDENIK.DB"_s)));
    ds = Run(report);
    ASSERT_NE(ds, nullptr);
    EXPECT_ROWS(Rows(*ds, fields), (TRows{{u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s}}));
}

// 2430, 2433, 2434: the journal of March by sides (two rows for a line
// with both accounts, one for a one-sided line), by lines, and by account;
// the variant's grouping column leads the order.
TEST_P(LedgerReports, Journals)
{
    struct TCase {
        const char* File;
        const char* Content;
        QStringList Fields;
        TRows Expected;
    };
    const TCase cases[] = {
        {"24300OS@Deník.txt",
         "[Nastaveni]\r\nTyp=2430\r\n[Data]\r\nZdroj=UcDenS\r\n",
         {u"Stredisko"_s, u"Doklad"_s, u"Ucet"_s, u"ProtiUcet"_s, u"TypUctu"_s, u"CelkemMD"_s, u"CelkemD"_s,
          u"Nazev"_s},
         {{u""_s, u"BV1"_s, u"211"_s, u"311100"_s, u"A"_s, u"1210.00"_s, u"0.00"_s, u"ABC s.r.o."_s},
          {u""_s, u"BV1"_s, u"311100"_s, u"211"_s, u"A"_s, u"0.00"_s, u"1210.00"_s, u"ABC s.r.o."_s},
          {u""_s, u"ID2"_s, u"501200"_s, u""_s, u"N"_s, u"50.00"_s, u"0.00"_s, u""_s},
          {u""_s, u"ID3"_s, u"602"_s, u""_s, u"V"_s, u"0.00"_s, u"30.00"_s, u""_s},
          {u""_s, u"FV3"_s, u"311100"_s, u"602"_s, u"A"_s, u"100.00"_s, u"0.00"_s, u"ABC s.r.o."_s},
          {u""_s, u"FV3"_s, u"602"_s, u"311100"_s, u"V"_s, u"0.00"_s, u"100.00"_s, u"ABC s.r.o."_s},
          {u""_s, u"BV2"_s, u"211"_s, u"311100"_s, u"A"_s, u"99.99"_s, u"0.00"_s, u"ABC s.r.o."_s},
          {u""_s, u"BV2"_s, u"311100"_s, u"211"_s, u"A"_s, u"0.00"_s, u"99.99"_s, u"ABC s.r.o."_s},
          {u"S1"_s, u"FV1"_s, u"311100"_s, u"602"_s, u"A"_s, u"1210.00"_s, u"0.00"_s, u"ABC s.r.o."_s},
          {u"S1"_s, u"FV1"_s, u"602"_s, u"311100"_s, u"V"_s, u"0.00"_s, u"1210.00"_s, u"ABC s.r.o."_s},
          {u"S2"_s, u"FV2"_s, u"311200"_s, u"602"_s, u"A"_s, u"500.00"_s, u"0.00"_s, u"XYZ"_s},
          {u"S2"_s, u"FV2"_s, u"602"_s, u"311200"_s, u"V"_s, u"0.00"_s, u"500.00"_s, u"XYZ"_s}}},
        {"24330OS@Deník MD D.txt",
         "[Nastaveni]\r\nTyp=2433\r\n[Data]\r\nZdroj=UcDenU\r\n",
         {u"Doklad"_s, u"UcetMD"_s, u"TypUctuMD"_s, u"UcetD"_s, u"TypUctuD"_s, u"Celkem"_s, u"Prijmeni"_s},
         {{u"FV1"_s, u"311100"_s, u"A"_s, u"602"_s, u"V"_s, u"1210.00"_s, u""_s},
          {u"FV2"_s, u"311200"_s, u"A"_s, u"602"_s, u"V"_s, u"500.00"_s, u"Novák"_s},
          {u"BV1"_s, u"211"_s, u"A"_s, u"311100"_s, u"A"_s, u"1210.00"_s, u""_s},
          {u"ID2"_s, u"501200"_s, u"N"_s, u""_s, u""_s, u"50.00"_s, u""_s},
          {u"ID3"_s, u""_s, u""_s, u"602"_s, u"V"_s, u"30.00"_s, u""_s},
          {u"FV3"_s, u"311100"_s, u"A"_s, u"602"_s, u"V"_s, u"100.00"_s, u""_s},
          {u"BV2"_s, u"211"_s, u"A"_s, u"311100"_s, u"A"_s, u"99.99"_s, u""_s}}},
        {"24340OS@Deník dle účtů.txt",
         "[Nastaveni]\r\nTyp=2434\r\n[Data]\r\nZdroj=UDFDleUc\r\n",
         // UcetMD, UcetD and Celkem are the whole journal line's.
         {u"Firma"_s, u"Ucet"_s, u"MesRok"_s, u"Doklad"_s, u"DokladS"_s, u"CelkemMD"_s, u"CelkemD"_s, u"UcetMD"_s,
          u"UcetD"_s, u"Celkem"_s},
         {{u""_s, u"501200"_s, u"1.3.2008"_s, u"ID2"_s, u"ID2"_s, u"50.00"_s, u"0.00"_s, u"501200"_s, u""_s,
           u"50.00"_s},
          {u""_s, u"602"_s, u"1.3.2008"_s, u"ID3"_s, u"ID3"_s, u"0.00"_s, u"30.00"_s, u""_s, u"602"_s, u"30.00"_s},
          {u"ABC"_s, u"211"_s, u"1.3.2008"_s, u"BV1"_s, u"BV1"_s, u"1210.00"_s, u"0.00"_s, u"211"_s, u"311100"_s,
           u"1210.00"_s},
          {u"ABC"_s, u"211"_s, u"1.3.2008"_s, u"BV2"_s, u"BV2"_s, u"99.99"_s, u"0.00"_s, u"211"_s, u"311100"_s,
           u"99.99"_s},
          {u"ABC"_s, u"311100"_s, u"1.3.2008"_s, u"FV1"_s, u"FV1"_s, u"1210.00"_s, u"0.00"_s, u"311100"_s, u"602"_s,
           u"1210.00"_s},
          {u"ABC"_s, u"311100"_s, u"1.3.2008"_s, u"BV1"_s, u"BV1"_s, u"0.00"_s, u"1210.00"_s, u"211"_s, u"311100"_s,
           u"1210.00"_s},
          {u"ABC"_s, u"311100"_s, u"1.3.2008"_s, u"FV3"_s, u"FV3"_s, u"100.00"_s, u"0.00"_s, u"311100"_s, u"602"_s,
           u"100.00"_s},
          {u"ABC"_s, u"311100"_s, u"1.3.2008"_s, u"BV2"_s, u"BV2"_s, u"0.00"_s, u"99.99"_s, u"211"_s, u"311100"_s,
           u"99.99"_s},
          {u"ABC"_s, u"602"_s, u"1.3.2008"_s, u"FV1"_s, u"FV1"_s, u"0.00"_s, u"1210.00"_s, u"311100"_s, u"602"_s,
           u"1210.00"_s},
          {u"ABC"_s, u"602"_s, u"1.3.2008"_s, u"FV3"_s, u"FV3"_s, u"0.00"_s, u"100.00"_s, u"311100"_s, u"602"_s,
           u"100.00"_s},
          {u"XYZ"_s, u"311200"_s, u"1.3.2008"_s, u"FV2"_s, u"FV2"_s, u"500.00"_s, u"0.00"_s, u"311200"_s, u"602"_s,
           u"500.00"_s},
          {u"XYZ"_s, u"602"_s, u"1.3.2008"_s, u"FV2"_s, u"FV2"_s, u"0.00"_s, u"500.00"_s, u"311200"_s, u"602"_s,
           u"500.00"_s}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TReportRec* report = AddReport(QString::fromUtf8(c.File), c.Content);
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* ds = Run(report);
        ASSERT_NE(ds, nullptr);
        EXPECT_ROWS(Rows(*ds, c.Fields), c.Expected);
    }
}

// The journal window's series narrows the listing and names itself in the
// header; without a series or with the window closed nothing changes.
TEST_P(LedgerReports, JournalWindowSeries)
{
    TReportRec* report = AddReport(u"24300OS@Deník.txt"_s, "[Nastaveni]\r\nTyp=2430\r\n[Data]\r\nZdroj=Denik\r\n");
    ASSERT_NE(report, nullptr);
    struct TCase {
        const char* Name;
        QString Series;
        bool Open;
        TRows Expected;
        bool Header;
    };
    const TRows all = {{u"FV1"_s}, {u"FV1"_s}, {u"FV2"_s}, {u"FV2"_s}, {u"BV1"_s}, {u"BV1"_s},
                       {u"ID2"_s}, {u"ID3"_s}, {u"FV3"_s}, {u"FV3"_s}, {u"BV2"_s}, {u"BV2"_s}};
    const TCase cases[] = {
        {"series BV", u"BV"_s, true, {{u"BV1"_s}, {u"BV1"_s}, {u"BV2"_s}, {u"BV2"_s}}, true},
        {"no series", QString(), true, all, false},
        {"window closed", u"BV"_s, false, all, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetJournalSeries(c.Series, c.Open);
        dataset::TDataSet* ds = Run(report);
        ASSERT_NE(ds, nullptr);
        EXPECT_ROWS(Rows(*ds, {u"Doklad"_s}), c.Expected);
        EXPECT_EQ(report->Run().Description.contains(u"\r\nDokladová řada BV "_s), c.Header);
    }
}

// 2434 from the chart window with its current account: only that
// account's movements, on either side, enter the listing.
TEST_P(LedgerReports, JournalByAccountFromTheChartWindow)
{
    TReportRec* report = AddReport(u"24340OS@Deník účtu.txt"_s,
                                   "[Nastaveni]\r\nTyp=2434\r\nZdrojOznacenychZaznamu=taRozvrh\r\n"
                                   "[Data]\r\nZdroj=DleUctu\r\n");
    ASSERT_NE(report, nullptr);
    TFTable* chart = FindTableByName(u"taRozvrh"_s);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->Locate(u"Ucet"_s, u"311100"_s));
    dataset::TDataSet* ds = Run(report, skCurrent);
    ASSERT_NE(ds, nullptr);
    EXPECT_ROWS(Rows(*ds, {u"Ucet"_s, u"ProtiUcet"_s, u"Doklad"_s, u"CelkemMD"_s, u"CelkemD"_s}),
                (TRows{{u"311100"_s, u"602"_s, u"FV1"_s, u"1210.00"_s, u"0.00"_s},
                       {u"311100"_s, u"211"_s, u"BV1"_s, u"0.00"_s, u"1210.00"_s},
                       {u"311100"_s, u"602"_s, u"FV3"_s, u"100.00"_s, u"0.00"_s},
                       {u"311100"_s, u"211"_s, u"BV2"_s, u"0.00"_s, u"99.99"_s}}));
}

// 2437: the closing variant lists the lines on the closing balance account
// or the profit and loss account, the opening variant those on the
// opening account, another name the whole closing journal, by Poradi.
TEST_P(LedgerReports, ClosingEntries)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"UZZavU", {u"1"_s, u"2"_s}},
        {"UZOtevU", {u"3"_s}},
        {"UZ", {u"1"_s, u"2"_s, u"3"_s}},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        TReportRec* report = AddReport(u"24370OS@Závěrka "_s + QString::fromLatin1(source) + u".txt"_s,
                                       QByteArray("[Nastaveni]\r\nTyp=2437\r\n[Data]\r\nZdroj=") + source + "\r\n");
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* ds = Run(report);
        ASSERT_NE(ds, nullptr);
        QStringList order;
        for (const QStringList& r : Rows(*ds, {u"Poradi"_s}))
            order << r.first();
        EXPECT_EQ(order, expected);
    }
}

// The account-state question: a cancel prints nothing; a changed period
// goes back into the run; from the journal window the marked lines alone
// make the balances.
TEST_P(LedgerReports, AccountStateQuestion)
{
    TPrompt prompt;
    SetAccountStatePrompt(&prompt);
    TReportRec* report = AddReport(u"24350OS@Obratová předvaha.txt"_s,
                                   "[Nastaveni]\r\nTyp=2435\r\nZdrojOznacenychZaznamu=taDenik\r\n"
                                   "[Data]\r\nZdroj=Predvaha\r\n");
    ASSERT_NE(report, nullptr);
    prompt.Cancel = true;
    EXPECT_EQ(Run(report), nullptr);
    EXPECT_FALSE(LastResult());
    EXPECT_EQ(prompt.Asked, 1);

    prompt.Cancel = false;
    prompt.From = QDate(2008, 1, 1);
    dataset::TDataSet* ds = Run(report);
    ASSERT_NE(ds, nullptr);
    // From 1.1. the line of February is a movement, not an opening balance.
    ASSERT_TRUE(ds->Locate(u"Ucet"_s, u"211   "_s));
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"PSD"_s)->AsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"ObratD"_s)->AsFloat(), 200.0);

    // Marked journal lines: the invoices FV1 and FV2 only.
    prompt.From = QDate();
    ASSERT_TRUE(m_denik->Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"FV"_s, u"1"_s}));
    m_denik->MarkedRows().SetMarked(true);
    ASSERT_TRUE(m_denik->Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"FV"_s, u"2"_s}));
    m_denik->MarkedRows().SetMarked(true);
    ds = Run(report, skMarked);
    ASSERT_NE(ds, nullptr);
    EXPECT_FALSE(prompt.Filter.isEmpty());
    EXPECT_ROWS(Rows(*ds, {u"Ucet"_s, u"ObratMD"_s, u"ObratD"_s}),
                (TRows{{u"311"_s, u"1710.00"_s, u"0.00"_s}, {u"602"_s, u"0.00"_s, u"1710.00"_s}}));
}

// A walk stopped after the debit sides: the report shows what was written
// and is marked incomplete; the run's work tables go when it ends.
TEST_P(LedgerReports, StoppedWalkAndWorkTables)
{
    TReportRec* report =
        AddReport(u"24310HS@Hlavní kniha.txt"_s, "[Nastaveni]\r\nTyp=2431\r\n[Data]\r\nZdroj=HlKniha\r\n");
    ASSERT_NE(report, nullptr);
    TDirectStepRunner runner;
    runner.StopBeforeStep = 1;
    SetStepRunner(&runner);
    dataset::TDataSet* detail = Run(report);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(report->IsIncomplete());
    EXPECT_TRUE(m_boxes.texts.contains(u"Byla přerušena příprava dat"_s));
    auto& query = dynamic_cast<dataset::TQuery&>(*detail);
    EXPECT_ROWS(DetailRows(query, u"602   "_s, {u"CelkemD"_s}), TRows{});
    EXPECT_EQ(DetailRows(query, u"311   "_s, {u"CelkemMD"_s}).size(), 3u);

    std::vector<TRunWorkTable> tables = report->Run().WorkTables;
    ASSERT_EQ(tables.size(), 2u);
    for (const TRunWorkTable& t : tables)
        EXPECT_TRUE(t.Database->tableExists(t.Name)) << t.Name.toStdString();
    report->EndPrepare();
    for (const TRunWorkTable& t : tables)
        EXPECT_FALSE(t.Database->tableExists(t.Name)) << t.Name.toStdString();
}

// 2432: the accounts with a balance or a turnover (types other than "O")
// by kind, class, synthetic account and analytic part, and under each its
// movements with the counter-account; an opening-balance line's amount
// stands apart from the movements.
TEST_P(LedgerReports, AccountBooks)
{
    TReportRec* report =
        AddReport(u"24320OS@Účetní knihy.txt"_s, "[Nastaveni]\r\nTyp=2432\r\n[Data]\r\nZdroj=UcKniha\r\n");
    ASSERT_NE(report, nullptr);
    dataset::TDataSet* detail = Run(report, skAll, QDate(2008, 1, 1), kTo);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Name(), u"UcKnihaP"_s);
    dataset::TDataSet* master = DataSet(report, u"UcKniha"_s);
    ASSERT_NE(master, nullptr);
    QStringList accounts;
    for (const QStringList& r : Rows(*master, {u"Ucet"_s, u"TypUctuRV"_s}))
        accounts << r.join(u":"_s);
    EXPECT_EQ(accounts, (QStringList{u"211:R"_s, u"311:R"_s, u"311100:R"_s, u"311200:R"_s, u"411:R"_s, u"501:V"_s,
                                     u"501100:V"_s, u"501200:V"_s, u"602:V"_s}));
    auto& query = dynamic_cast<dataset::TQuery&>(*detail);
    EXPECT_ROWS(DetailRows(query, u"211   "_s,
                           {u"KdyUcPripad"_s, u"MesRok"_s, u"ProtiUcet"_s, u"PSUctuMD"_s, u"PSUctuD"_s, u"CelkemMD"_s,
                            u"CelkemD"_s, u"NazevTridy"_s}),
                (TRows{{u"1.1.2008"_s, u"1.1.2008"_s, u"701"_s, u"10000.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s,
                        u"Finanční účty"_s},
                       {u"15.2.2008"_s, u"1.2.2008"_s, u"501100"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"200.00"_s,
                        u"Finanční účty"_s},
                       {u"20.3.2008"_s, u"1.3.2008"_s, u"311100"_s, u"0.00"_s, u"0.00"_s, u"1210.00"_s, u"0.00"_s,
                        u"Finanční účty"_s},
                       {u"29.3.2008"_s, u"1.3.2008"_s, u"311100"_s, u"0.00"_s, u"0.00"_s, u"99.99"_s, u"0.00"_s,
                        u"Finanční účty"_s}}));
    // The credit side of an opening-balance line.
    EXPECT_ROWS(DetailRows(query, u"411   "_s, {u"PSUctuD"_s, u"CelkemD"_s}), (TRows{{u"10000.00"_s, u"0.00"_s}}));
}

// 10200 to 10205: the chart with balances. The balance sheet prints each
// account's own amounts with its synthetic account's type; its opening
// variant counts only the opening-balance lines; the profit-and-loss
// accounts of 10204 and 10205 make 501 the sum of its tax-relevant or
// tax-irrelevant analytic only.
TEST_P(LedgerReports, ChartBalances)
{
    struct TCase {
        const char* Type;
        const char* Source;
        TRows Expected;
    };
    const TCase cases[] = {
        {"10200",
         "Rozvaha",
         {{u"211"_s, u"A"_s, u"10000.00"_s, u"200.00"_s, u"1309.99"_s, u"0.00"_s},
          {u"311"_s, u"A"_s, u"0.00"_s, u"0.00"_s, u"1810.00"_s, u"1309.99"_s},
          {u"311100"_s, u"A"_s, u"0.00"_s, u"0.00"_s, u"1310.00"_s, u"1309.99"_s},
          {u"311200"_s, u"A"_s, u"0.00"_s, u"0.00"_s, u"500.00"_s, u"0.00"_s},
          {u"411"_s, u"P"_s, u"0.00"_s, u"10000.00"_s, u"0.00"_s, u"0.00"_s}}},
        {"10200",
         "RozvrhRozvahaPS",
         {{u"211"_s, u"A"_s, u"10000.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s},
          {u"411"_s, u"P"_s, u"0.00"_s, u"10000.00"_s, u"0.00"_s, u"0.00"_s}}},
        {"10201",
         "RozvrhVysl",
         {{u"501"_s, u"N"_s, u"200.00"_s, u"0.00"_s, u"50.00"_s, u"0.00"_s},
          {u"501100"_s, u"N"_s, u"200.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s},
          {u"501200"_s, u"N"_s, u"0.00"_s, u"0.00"_s, u"50.00"_s, u"0.00"_s},
          {u"602"_s, u"V"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"1840.00"_s}}},
        {"10204",
         "RozvrhVysl",
         {{u"501"_s, u"N"_s, u"200.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s},
          {u"501100"_s, u"N"_s, u"200.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s},
          {u"602"_s, u"V"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"1840.00"_s}}},
        {"10205",
         "RozvrhVysl",
         {{u"501"_s, u"N"_s, u"0.00"_s, u"0.00"_s, u"50.00"_s, u"0.00"_s},
          {u"501200"_s, u"N"_s, u"0.00"_s, u"0.00"_s, u"50.00"_s, u"0.00"_s}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Source);
        TReportRec* report =
            AddReport(QString::fromLatin1(c.Type) + u"0OS@Rozvrh "_s + QString::fromLatin1(c.Source) + u".txt"_s,
                      QByteArray("[Nastaveni]\r\nTyp=") + c.Type + "\r\n[Data]\r\nZdroj=" + c.Source + "\r\n");
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* ds = Run(report);
        ASSERT_NE(ds, nullptr);
        EXPECT_ROWS(Rows(*ds, {u"Ucet"_s, u"TypUctu"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s}), c.Expected);
        if (QLatin1String(c.Source) == "RozvrhRozvahaPS") {
            EXPECT_EQ(report->Run().Description, u"Všechny záznamy\r\nk 1.3.2008"_s);
        }
    }
}

// 10400 and 10401: the items of the open-item accounts as at 31.3., summed
// per document line: opening balances up to the period's end, no
// opening-balance journal line; a pair is settled when its sides are equal
// in whole hundredths (F4, off by 0.004), open when they differ by 0.01
// (F2). By partner the same mark F1 of ABC (settled) and of XYZ (open) are
// two items. A walk stopped before the opening balances prints nothing and
// marks the report.
TEST_P(LedgerReports, OpenItems)
{
    struct TCase {
        const char* Type;
        const char* Source;
        TRows Expected;
    };
    const TCase cases[] = {
        {"10400",
         "SldNU",
         {{u"311100"_s, u"F0"_s, u"ABC"_s, u"31.12.2007"_s, u"300.00"_s, u"0.00"_s},
          {u"311100"_s, u"F2"_s, u"ABC"_s, u"28.3.2008"_s, u"100.00"_s, u"0.00"_s},
          {u"311100"_s, u"F2"_s, u"ABC"_s, u"29.3.2008"_s, u"0.00"_s, u"99.99"_s},
          {u"311200"_s, u"F1"_s, u"XYZ"_s, u"10.3.2008"_s, u"500.00"_s, u"0.00"_s}}},
        {"10400",
         "SldVU",
         {{u"311100"_s, u"F1"_s, u"ABC"_s, u"5.3.2008"_s, u"1210.00"_s, u"0.00"_s},
          {u"311100"_s, u"F1"_s, u"ABC"_s, u"20.3.2008"_s, u"0.00"_s, u"1210.00"_s},
          {u"311100"_s, u"F4"_s, u"ABC"_s, u"1.1.2008"_s, u"50.00"_s, u"0.00"_s},
          {u"311100"_s, u"F4"_s, u"ABC"_s, u"1.1.2008"_s, u"0.00"_s, u"50.00"_s}}},
        {"10401",
         "SldNF",
         {{u"311100"_s, u"F0"_s, u"ABC"_s, u"31.12.2007"_s, u"300.00"_s, u"0.00"_s},
          {u"311100"_s, u"F2"_s, u"ABC"_s, u"28.3.2008"_s, u"100.00"_s, u"0.00"_s},
          {u"311100"_s, u"F2"_s, u"ABC"_s, u"29.3.2008"_s, u"0.00"_s, u"99.99"_s},
          {u"311200"_s, u"F1"_s, u"XYZ"_s, u"10.3.2008"_s, u"500.00"_s, u"0.00"_s}}},
    };
    const QStringList fields = {u"Ucet"_s, u"ParZnak"_s, u"Firma"_s, u"KdyUcPripad"_s, u"CelkemMD"_s, u"CelkemD"_s};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Source);
        TReportRec* report =
            AddReport(QString::fromLatin1(c.Type) + u"0OS@Saldo "_s + QString::fromLatin1(c.Source) + u".txt"_s,
                      QByteArray("[Nastaveni]\r\nTyp=") + c.Type + "\r\n[Data]\r\nZdroj=" + c.Source + "\r\n");
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* ds = Run(report);
        ASSERT_NE(ds, nullptr);
        EXPECT_ROWS(Rows(*ds, fields), c.Expected);
        EXPECT_FALSE(report->IsIncomplete());
    }
    // From the chart window with its current account: that account's items.
    TReportRec* fromChart = AddReport(u"104001OS@Saldo účtu.txt"_s,
                                      "[Nastaveni]\r\nTyp=10400\r\nZdrojOznacenychZaznamu=taRozvrh\r\n"
                                      "[Data]\r\nZdroj=SldNU\r\n");
    TFTable* chart = FindTableByName(u"taRozvrh"_s);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->Locate(u"Ucet"_s, u"311200"_s));
    dataset::TDataSet* items = Run(fromChart, skCurrent);
    ASSERT_NE(items, nullptr);
    EXPECT_ROWS(Rows(*items, fields),
                (TRows{{u"311200"_s, u"F1"_s, u"XYZ"_s, u"10.3.2008"_s, u"500.00"_s, u"0.00"_s}}));

    TReportRec* report = AddReport(u"104000OS@Saldo.txt"_s, "[Nastaveni]\r\nTyp=10400\r\n[Data]\r\nZdroj=SldNU\r\n");
    TDirectStepRunner runner;
    runner.StopBeforeStep = 2;
    SetStepRunner(&runner);
    dataset::TDataSet* ds = Run(report);
    ASSERT_NE(ds, nullptr);
    EXPECT_TRUE(report->IsIncomplete());
    EXPECT_EQ(ds->RecordCount(), 0);
}

// 2439: the marked journal lines alone are copied and make the balances;
// the header ends with the selection's filter.
TEST_P(LedgerReports, AccountBooksOfSelectedLines)
{
    TReportRec* report = AddReport(u"24390OS@Účetní knihy řádků.txt"_s,
                                   "[Nastaveni]\r\nTyp=2439\r\nZdrojOznacenychZaznamu=taDenik\r\n"
                                   "[Data]\r\nZdroj=UcKniha\r\n");
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(m_denik->Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"FV"_s, u"1"_s}));
    m_denik->MarkedRows().SetMarked(true);
    dataset::TDataSet* detail = Run(report, skMarked);
    ASSERT_NE(detail, nullptr);
    QStringList accounts;
    for (const QStringList& r : Rows(*DataSet(report, u"UcKniha"_s), {u"Ucet"_s}))
        accounts << r.first();
    EXPECT_EQ(accounts, (QStringList{u"311"_s, u"311100"_s, u"602"_s}));
    auto& query = dynamic_cast<dataset::TQuery&>(*detail);
    EXPECT_ROWS(DetailRows(query, u"311100"_s, {u"Doklad"_s, u"CelkemMD"_s}), (TRows{{u"FV1"_s, u"1210.00"_s}}));
    const QString head = u"Označené záznamy\r\n"_s;
    EXPECT_TRUE(report->Run().Description.startsWith(head));
    EXPECT_GT(report->Run().Description.size(), head.size());
}

// A second preparation under a name still in use is refused.
TEST_P(LedgerReports, BusyName)
{
    TReportRec* first = AddReport(u"24350OS@Předvaha.txt"_s, "[Nastaveni]\r\nTyp=2435\r\n[Data]\r\nZdroj=Predvaha\r\n");
    TReportRec* second =
        AddReport(u"24351OS@Předvaha 2.txt"_s, "[Nastaveni]\r\nTyp=2435\r\n[Data]\r\nZdroj=Predvaha\r\n");
    first = m_group->FindReport(u"24350OS@Předvaha.txt"_s);
    ASSERT_NE(Run(first), nullptr);
    EXPECT_EQ(Run(second), nullptr);
    EXPECT_TRUE(m_boxes.texts.contains(u"Prosím vyčtejte až bude dokončena příprava sestavy."_s));
}

}  // namespace

PELORN_DATA_BOTH_ENGINES(LedgerReports);
