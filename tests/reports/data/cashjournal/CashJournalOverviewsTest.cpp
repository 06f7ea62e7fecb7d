#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::cashjournal;
using namespace pelorn::reports::cashjournal::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class CashJournalOverviews : public CashJournalTest {
protected:
    void SetUp() override
    {
        CashJournalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"DruhPS"_s}, {u"PS"_s});
    }
    // Prepares a report of the type; the datasets stay until EndPrepare.
    TReportRec* Prepare(int type, bool expectShown = true)
    {
        TReportRec* report =
            AddReport(u"1%1OS@Přehled.txt"_s.arg(type),
                      "[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\n[Data]\r\nZdroj=Prehled\r\n");
        EXPECT_NE(report, nullptr);
        if (!report)
            return nullptr;
        report->BeginPrepare();
        EXPECT_EQ(report->Prepare(TPrepareRequest{}), expectShown) << m_boxes.texts.join(u'\n').toStdString();
        return report;
    }
    static dataset::TDataSet* DataSet(TReportRec* report, const QString& name) { return PreparedDataSet(report, name); }
    // The rows as "field|field|..." with amounts to two decimals, "-" for
    // an empty value, one row a line.
    static std::string Joined(const QStringList& rows) { return JoinedRows(rows); }
    static std::string Rows(dataset::TDataSet* ds, const QStringList& fields)
    {
        QStringList out;
        if (!ds)
            return "no dataset";
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString& f : fields) {
                dataset::TField* field = ds->FieldByName(f);
                row << (f == u"Celkem"_s || f == u"DPH"_s ? QString::number(field->AsFloat(), 'f', 2)
                        : field->IsNull()                 ? u"-"_s
                                                          : field->AsString());
            }
            out << row.join(u'|');
        }
        return out.join(u'\n').toStdString();
    }
};

// 10101: the sums per column of receipts and expenses; the VAT of a VAT
// payer in "18" and "25" (the name of "18" only for kind J), transit
// columns and opening balances left out, a line without a column kept.
TEST_P(CashJournalOverviews, ByColumn)
{
    Fixture();
    struct Case {
        const char* Name;
        const char* Kind;
        bool VatPayer;
        QStringList Income, Expense;
    };
    const Case cases[] = {
        {"VAT payer of kind J",
         "J",
         true,
         {u"-|-|50.00"_s, u"09|Sloupec 09|100.00"_s, u"11|Sloupec 11|300.00"_s, u"18|Sloupec 18|21.00"_s,
          u"20|Sloupec 20|1000.00"_s},
         {u"12|Sloupec 12|200.00"_s, u"16|Sloupec 16|100.00"_s, u"25|Sloupec 25|102.00"_s}},
        {"not a VAT payer",
         "J",
         false,
         {u"-|-|50.00"_s, u"09|Sloupec 09|121.00"_s, u"11|Sloupec 11|300.00"_s, u"20|Sloupec 20|1000.00"_s},
         {u"12|Sloupec 12|242.00"_s, u"16|Sloupec 16|100.00"_s, u"25|Sloupec 25|60.00"_s}},
        {"VAT payer of kind C",
         "C",
         true,
         {u"-|-|50.00"_s, u"09|Sloupec 09|100.00"_s, u"11|Sloupec 11|300.00"_s, u"18|-|21.00"_s,
          u"20|Sloupec 20|1000.00"_s},
         {u"12|Sloupec 12|200.00"_s, u"16|Sloupec 16|100.00"_s, u"25|Sloupec 25|102.00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        SetVatPayer(c.VatPayer);
        TReportRec* report = Prepare(kColumnIncomeExpenseType);
        ASSERT_NE(report, nullptr);
        const QStringList fields = {u"Sloupec"_s, u"Nazev"_s, u"Celkem"_s};
        EXPECT_EQ(Rows(DataSet(report, u"SloupcePrehlPVSPrijem"_s), fields), Joined(c.Income));
        EXPECT_EQ(Rows(DataSet(report, u"SloupcePrehlPVSVydaje"_s), fields), Joined(c.Expense));
        // The expenses are the main dataset.
        ASSERT_NE(report->Run().MainDataSet, nullptr);
        EXPECT_EQ(report->Run().MainDataSet->Name(), u"SloupcePrehlPVSVydaje"_s);
        EXPECT_TRUE(report->Run().DataSetNames.contains(u"SloupcePrehlPVSPrijem"_s));
        report->EndPrepare();
    }
}

// 10100: every line with its amount, for a VAT payer of kind J with a VAT
// row of each receipt ("18", "OP") and expense ("25", "OV"); no line is
// left out. Lines without a column come first.
TEST_P(CashJournalOverviews, ByColumnEntries)
{
    Fixture();
    const QStringList fields = {u"Typ"_s, u"Sloupec"_s, u"SmerPlatby"_s, u"Doklad"_s, u"Celkem"_s};
    TReportRec* report = Prepare(kColumnEntriesType);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(
        Rows(report->Run().MainDataSet, fields),
        Joined(QStringList{u"-|-|P|PO5|50.00"_s, u"D|25|V|BA1|50.00"_s, u"OP|18|P|PO3|0.00"_s, u"OP|18|P|PO1|21.00"_s,
                           u"OP|18|P|BA1|0.00"_s, u"OP|18|P|PO5|0.00"_s, u"OP|18|P|ID1|0.00"_s, u"OV|25|V|BA1|10.00"_s,
                           u"OV|25|V|PO2|42.00"_s, u"OV|25|V|PO4|0.00"_s, u"P|09|-|BA2|70.00"_s, u"P|09|P|PO1|100.00"_s,
                           u"P|11|P|ID1|300.00"_s, u"P|20|P|BA1|1000.00"_s, u"V|12|V|PO2|200.00"_s,
                           u"V|16|V|PO4|100.00"_s, u"X|05|P|PO3|5000.00"_s}));
    report->EndPrepare();
    // Not a VAT payer: gross amounts and no VAT rows.
    SetVatPayer(false);
    report = Prepare(kColumnEntriesAllType);
    ASSERT_NE(report, nullptr);
    const QStringList rows = QString::fromStdString(Rows(report->Run().MainDataSet, fields)).split(u'\n');
    EXPECT_EQ(rows.size(), 9);
    EXPECT_TRUE(rows.contains(u"P|09|P|PO1|121.00"_s));
    EXPECT_TRUE(rows.filter(u"|18|"_s).isEmpty() && rows.filter(u"OV|"_s).isEmpty());
    report->EndPrepare();
}

// 10102: the chosen column by kind; a cancelled question prints nothing.
TEST_P(CashJournalOverviews, ByColumnAndKind)
{
    Fixture();
    TReportRec* report = Prepare(kColumnByKindType, false);
    ASSERT_NE(report, nullptr);
    report->EndPrepare();
    PickColumn pick(u"09"_s);
    SetReportQuestions(&pick);
    report = Prepare(kColumnByKindType);
    SetReportQuestions(nullptr);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(pick.asked, QStringList{u"Vyberte sloupec"_s});
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Sloupec"_s, u"Druh"_s, u"NazevDruhu"_s, u"SmerPlatby"_s, u"Celkem"_s}),
              Joined({u"09|-|-|-|70.00"_s, u"09|TR|Tržby|P|100.00"_s}));
    report->EndPrepare();
}

// 10103 and 10104: the sums per day; the VAT rows take their own direction.
TEST_P(CashJournalOverviews, ByColumnDaily)
{
    Fixture();
    TReportRec* report = Prepare(kColumnDailyType);
    ASSERT_NE(report, nullptr);
    const QStringList rows =
        QString::fromStdString(Rows(report->Run().MainDataSet,
                                    {u"Typ"_s, u"Sloupec"_s, u"SmerPlatby"_s, u"KdyUcPripad"_s, u"Celkem"_s, u"DPH"_s}))
            .split(u'\n');
    EXPECT_TRUE(rows.contains(u"OP|18|P|10.1.2008|0.00|21.00"_s)) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(u"OV|25|V|1.2.2008|0.00|10.00"_s));
    EXPECT_TRUE(rows.contains(u"P|09|P|10.1.2008|121.00|21.00"_s));
    EXPECT_EQ(rows.filter(u"OP|"_s).size(), 5);
    EXPECT_EQ(rows.filter(u"OV|"_s).size(), 3);
    report->EndPrepare();

    report = Prepare(kColumnDailyIncomeExpenseType);
    ASSERT_NE(report, nullptr);
    const QStringList fields = {u"KdyUcPripad"_s, u"Celkem"_s};
    // Receipts less the transit column and the opening balance; the bank
    // statement of 1.2. holds one receipt and one expense.
    EXPECT_EQ(Rows(DataSet(report, u"SloupceVyvojPVDenPrijmy"_s), fields),
              Joined({u"10.1.2008|121.00"_s, u"1.2.2008|1000.00"_s, u"1.4.2008|50.00"_s, u"31.12.2008|300.00"_s}));
    EXPECT_EQ(Rows(DataSet(report, u"SloupceVyvojPVDenVydaje"_s), fields),
              Joined({u"1.2.2008|60.00"_s, u"5.3.2008|242.00"_s, u"5.1.2009|100.00"_s}));
    EXPECT_EQ(report->Run().MainDataSet->Name(), u"SloupceVyvojPVDenVydaje"_s);
    report->EndPrepare();
}

// The overviews by kind: the pairs leave out transit columns and opening
// balances, the totals keep them with the kind's budget; the direction is
// grouped in single-entry books only.
TEST_P(CashJournalOverviews, ByKind)
{
    Fixture();
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDRUHY.DB"_s), {u"Rozpocet"_s}, {2000.0},
                                          db::SqlBuilder::equals({u"Druh"_s}, {u"TR"_s})));
    struct Case {
        const char* Name;
        int Type;
        const char* Kind;
        QString DataSet;  // the main dataset's name; empty: the report's
        QString Other;    // the other dataset of a pair
        QStringList Fields;
        QStringList Main, OtherRows;
    };
    const QStringList pair = {u"Druh"_s, u"Nazev"_s, u"Celkem"_s};
    const Case cases[] = {
        {"10001 receipts and expenses, expenses main",
         10001,
         "J",
         u"DruhyPrehlPVDVydaje"_s,
         u"DruhyPrehlPVDPrijmy"_s,
         pair,
         {u"-|-|402.00"_s},
         {u"-|-|350.00"_s, u"TR|Tržby|1121.00"_s}},
        {"10008 without VAT",
         10008,
         "J",
         u"DruhyPrehlPVDVydaje"_s,
         u"DruhyPrehlPVDPrijmy"_s,
         pair,
         {u"-|-|350.00"_s},
         {u"-|-|350.00"_s, u"TR|Tržby|1100.00"_s}},
        {"10003 daily, receipts main",
         10003,
         "J",
         u"DruhyVyvojPVDPrijmy"_s,
         u"DruhyVyvojPVDVydaje"_s,
         {u"KdyUcPripad"_s, u"Druh"_s, u"Celkem"_s},
         {u"10.1.2008|TR|121.00"_s, u"1.2.2008|TR|1000.00"_s, u"1.4.2008|-|50.00"_s, u"31.12.2008|-|300.00"_s},
         {u"1.2.2008|-|60.00"_s, u"5.3.2008|-|242.00"_s, u"5.1.2009|-|100.00"_s}},
        {"10000 single-entry: by direction, opening balances kept",
         10000,
         "J",
         {},
         {},
         {u"Typ"_s, u"Druh"_s, u"SmerPlatby"_s, u"Rozpocet"_s, u"Celkem"_s, u"DPH"_s},
         {u"-|-|P|-|50.00|0.00"_s, u"D|-|V|-|60.00|10.00"_s, u"P|-|-|-|70.00|0.00"_s, u"P|-|P|-|300.00|0.00"_s,
          u"P|TR|P|2000|1121.00|21.00"_s, u"V|-|V|-|342.00|42.00"_s, u"X|PS|P|-|5000.00|0.00"_s},
         {}},
        {"10000 double-entry: no direction",
         10000,
         "P",
         {},
         {},
         {u"Typ"_s, u"Druh"_s, u"Celkem"_s},
         {u"-|-|50.00"_s, u"D|-|60.00"_s, u"P|-|370.00"_s, u"P|TR|1121.00"_s, u"V|-|342.00"_s, u"X|PS|5000.00"_s},
         {}},
        {"10006 turnover of either direction",
         10006,
         "J",
         u"DruhyPrehlPVDPrijmy"_s,
         {},
         {u"Druh"_s, u"Celkem"_s, u"DPH"_s},
         {u"-|822.00|52.00"_s, u"TR|1121.00|21.00"_s},
         {}},
        {"10004 by column and kind",
         10004,
         "J",
         {},
         {},
         {u"Typ"_s, u"Sloupec"_s, u"Druh"_s, u"SmerPlatby"_s, u"Celkem"_s},
         {u"-|-|-|P|50.00"_s, u"D|25|-|V|60.00"_s, u"P|09|-|-|70.00"_s, u"P|09|TR|P|121.00"_s, u"P|11|-|P|300.00"_s,
          u"P|20|TR|P|1000.00"_s, u"V|12|-|V|242.00"_s, u"V|16|-|V|100.00"_s, u"X|05|PS|P|5000.00"_s},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        TReportRec* report = Prepare(c.Type);
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* main = report->Run().MainDataSet;
        ASSERT_NE(main, nullptr);
        if (!c.DataSet.isEmpty()) {
            EXPECT_EQ(main->Name(), c.DataSet);
        }
        EXPECT_EQ(Rows(main, c.Fields), Joined(c.Main));
        if (!c.Other.isEmpty()) {
            EXPECT_EQ(Rows(DataSet(report, c.Other), c.Fields), Joined(c.OtherRows));
        }
        report->EndPrepare();
    }
    // The lines of 10005 in single-entry books: by column type, kind, direction.
    TReportRec* report = Prepare(10005);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Typ"_s, u"Doklad"_s, u"Nazev"_s, u"NazevSloupce"_s}),
              Joined({u"-|PO5|-|-"_s, u"D|BA1|-|Sloupec 25"_s, u"P|BA2|-|Sloupec 09"_s, u"P|ID1|-|Sloupec 11"_s,
                      u"P|PO1|Tržby|Sloupec 09"_s, u"P|BA1|Tržby|Sloupec 20"_s, u"V|PO2|-|Sloupec 12"_s,
                      u"V|PO4|-|Sloupec 16"_s, u"X|PO3|Počáteční stav|Sloupec 05"_s}));
    report->EndPrepare();
}

// The pairs and turnover of a cost centre (the same pattern serves
// activities and jobs): a line without a centre or of a centre missing
// from the register stays with an empty name.
TEST_P(CashJournalOverviews, ByDimension)
{
    Fixture();
    Insert(u"LSTRED.DB"_s, {u"Stredisko"_s, u"Nazev"_s}, {u"S1"_s, u"Prodejna"_s});
    const std::pair<const char*, const char*> centres[] = {{"PO", "S1"}, {"BA", "S2"}};
    for (const auto& [rada, stredisko] : centres)
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"CDENIK.DB"_s), {u"Stredisko"_s}, {QString::fromLatin1(stredisko)},
            db::SqlBuilder::equals({u"DoklRada"_s, u"Klic"_s}, {QString::fromLatin1(rada), 1})));
    // PO1 to PO5 are of S1, the first lines of BA1 and BA2 of S2.
    struct Case {
        int Type;
        QStringList Receipts, Expenses;
    };
    const Case cases[] = {
        {15020,
         {u"-|-|300.00"_s, u"S1|Prodejna|171.00"_s, u"S2|-|1000.00"_s},
         {u"-|-|60.00"_s, u"S1|Prodejna|342.00"_s}},
        {15022,
         {u"-|-|300.00"_s, u"S1|Prodejna|150.00"_s, u"S2|-|1000.00"_s},
         {u"-|-|50.00"_s, u"S1|Prodejna|300.00"_s}},
        // Either direction; the opening balance PO3 left out.
        {15021, {u"-|-|360.00"_s, u"S1|Prodejna|513.00"_s, u"S2|-|1070.00"_s}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        TReportRec* report = Prepare(c.Type);
        ASSERT_NE(report, nullptr);
        const QStringList fields = {u"Stredisko"_s, u"Nazev"_s, u"Celkem"_s};
        EXPECT_EQ(Rows(DataSet(report, u"PrehledP"_s), fields), Joined(c.Receipts));
        if (!c.Expenses.isEmpty()) {
            EXPECT_EQ(Rows(DataSet(report, u"PrehledV"_s), fields), Joined(c.Expenses));
            EXPECT_EQ(report->Run().MainDataSet->Name(), u"PrehledV"_s);
        }
        report->EndPrepare();
    }
    // A company without an opening-balance kind keeps every line, the
    // opening balance PO3 among them.
    SetFirma({u"DruhPS"_s}, {QVariant()});
    TReportRec* report = Prepare(15021);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(DataSet(report, u"PrehledP"_s), {u"Stredisko"_s, u"Nazev"_s, u"Celkem"_s}),
              Joined({u"-|-|360.00"_s, u"S1|Prodejna|5513.00"_s, u"S2|-|1070.00"_s}));
    report->EndPrepare();
}

// The partners: the direction by the report's type also in double-entry
// books, the totals by size within the direction or the column type.
TEST_P(CashJournalOverviews, ByPartner)
{
    Fixture();
    m_ledger->SetFirmaKind(u"P"_s);
    struct Case {
        int Type;
        QStringList Fields, Rows;
    };
    const Case cases[] = {
        {18003,
         {u"SmerPlatby"_s, u"Firma"_s, u"Celkem"_s},
         {u"-|-|70.00"_s, u"P|-|5000.00"_s, u"P|NOV|1000.00"_s, u"P|-|300.00"_s, u"P|ABC|121.00"_s, u"P|-|50.00"_s,
          u"V|-|342.00"_s, u"V|ABC|60.00"_s}},
        {18013,
         {u"Typ"_s, u"Firma"_s, u"Celkem"_s},
         {u"-|-|50.00"_s, u"D|ABC|60.00"_s, u"P|NOV|1000.00"_s, u"P|-|370.00"_s, u"P|ABC|121.00"_s, u"V|-|342.00"_s,
          u"X|-|5000.00"_s}},
        {18000,
         {u"Typ"_s, u"Firma"_s, u"Nazev"_s, u"SmerPlatby"_s, u"Celkem"_s, u"DPH"_s},
         {u"-|-|-|P|50.00|0.00"_s, u"D|ABC|ABC s.r.o.|V|60.00|10.00"_s, u"P|-|-|-|70.00|0.00"_s,
          u"P|-|-|P|300.00|0.00"_s, u"P|ABC|ABC s.r.o.|P|121.00|21.00"_s, u"P|NOV|-|P|1000.00|0.00"_s,
          u"V|-|-|V|342.00|42.00"_s, u"X|-|-|P|5000.00|0.00"_s}},
        {18004, {u"SmerPlatby"_s, u"Firma"_s, u"Doklad"_s}, {u"-|-|BA2"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        TReportRec* report = Prepare(c.Type);
        ASSERT_NE(report, nullptr);
        const std::string rows = Rows(report->Run().MainDataSet, c.Fields);
        if (c.Type == 18004) {
            // Ordered by direction and partner only: the first row is the one
            // without direction.
            EXPECT_EQ(rows.substr(0, rows.find('\n')), Joined(c.Rows));
        } else {
            EXPECT_EQ(rows, Joined(c.Rows));
        }
        report->EndPrepare();
    }
    TReportRec* report = Prepare(18020);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(DataSet(report, u"PrehledP"_s), {u"Firma"_s, u"Nazev"_s, u"Celkem"_s}),
              Joined({u"-|-|350.00"_s, u"ABC|ABC s.r.o.|121.00"_s, u"NOV|-|1000.00"_s}));
    report->EndPrepare();
}

}  // namespace

PELORN_DATA_BOTH_ENGINES(CashJournalOverviews);
