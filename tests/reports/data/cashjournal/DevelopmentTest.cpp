/*
 * Checks the reports on how receipts and expenditure develop by month, by day and by bank
 * statement date. Each step writes a small description file, lets the report prepare its datasets
 * on the fixture's journal and compares their rows as text. The company's kind and the journal
 * window's lookup are state shared by the runs: a test changes them between two runs, and only a
 * report prepared afterwards shows the change. The caller ends each run before it starts the next
 * one.
 */
#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepDevelopment.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::cashjournal;
using namespace pelorn::reports::cashjournal::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A window selection fixed to one document series for as long as the object lives.
class SeriesSelected : public TNavigSelection {
public:
    explicit SeriesSelected(QString series) : m_series(std::move(series)) {}
    bool HasSelection() const override { return true; }
    QString SelectedValue() const override { return m_series; }

private:
    QString m_series;
};

// Holds the prepare step and short names for the shared row helpers, so that the expectations
// below stay readable.
class Development : public CashJournalTest {
protected:
    void SetUp() override
    {
        CashJournalTest::SetUp();
        // Google Test carries on after a skip or a fatal failure in the base SetUp, so this part
        // has to leave by itself before it touches the company.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"DruhPS"_s}, {u"PS"_s});
    }
    void TearDown() override
    {
        // The lookup is global and Daily's one refers to a local object, so it must be gone before
        // another test prepares a report.
        SetWindowNavigLookup(nullptr);
        CashJournalTest::TearDown();
    }
    // Returns the report still open, with its datasets readable through Run(); the caller must
    // call EndPrepare when done. Null means the description file was not loaded. A failed
    // preparation is recorded with the message boxes' texts, but the report is still returned.
    TReportRec* Prepare(int type)
    {
        TReportRec* report = AddReport(u"%1OS@Vývoj.txt"_s.arg(type), "[Nastaveni]\r\nTyp=" + QByteArray::number(type) +
                                                                          "\r\n[Data]\r\nZdroj=Vyvoj\r\n");
        EXPECT_NE(report, nullptr);
        if (report) {
            report->BeginPrepare();
            EXPECT_TRUE(report->Prepare(TPrepareRequest{})) << m_boxes.texts.join(u'\n').toStdString();
        }
        return report;
    }
    static dataset::TDataSet* DataSet(TReportRec* report, const QString& name) { return PreparedDataSet(report, name); }
    static std::string Rows(dataset::TDataSet* ds, const QStringList& fields) { return RowsText(ds, fields); }
    static std::string Joined(const QStringList& rows) { return JoinedRows(rows); }
};

// The months in their order over two years; a line without direction adds
// nothing; transit columns only in double-entry books.
TEST_P(Development, Monthly)
{
    Fixture();
    TCashJournalLine transit;
    transit.DoklRada = u"PO"_s;
    transit.DoklCislo = u"6"_s;
    transit.Klic = 1;
    transit.Doklad = u"PO6"_s;
    transit.KdyUcPripad = QDate(2008, 5, 10);
    transit.Agenda = u"P"_s;
    transit.SmerPlatby = u"P"_s;
    // A receipt in a transit column, dated in May, where the fixture has no other line. If the
    // line were counted, a whole row 05/2008 would appear instead of a changed sum.
    transit.Sloupec = u"05"_s;
    transit.Druh = u"TR"_s;
    transit.Celkem = 30.00;
    AddLine(transit, {});
    // June keeps its row with 0.00 on both sides: its only line has no direction, so the month is
    // listed but nothing is summed.
    const QStringList singleEntry = {u"01/2008|121.00|0.00"_s, u"02/2008|1000.00|60.00"_s, u"03/2008|0.00|242.00"_s,
                                     u"04/2008|50.00|0.00"_s,  u"06/2008|0.00|0.00"_s,     u"12/2008|300.00|0.00"_s,
                                     u"01/2009|0.00|100.00"_s};
    TReportRec* report = Prepare(kMonthlyDevelopmentType);
    ASSERT_NE(report, nullptr);
    const QStringList fields = {u"MesRok"_s, u"CelkemPrijem"_s, u"CelkemVydej"_s};
    EXPECT_EQ(Rows(report->Run().MainDataSet, fields), Joined(singleEntry));
    report->EndPrepare();

    // The same lines are read again as double-entry books, where the transit line counts.
    m_ledger->SetFirmaKind(u"P"_s);
    report = Prepare(kMonthlyDayDevelopmentType);
    ASSERT_NE(report, nullptr);
    dataset::TDataSet* ds = report->Run().MainDataSet;
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->Name(), u"UcKnihaVyvojPrijmuAVydajuMesPrijmy"_s);
    QStringList doubleEntry = singleEntry;
    // Index 4 lies between 04/2008 and 06/2008, so the comparison also proves that May is sorted
    // in its place.
    doubleEntry.insert(4, u"05/2008|30.00|0.00"_s);
    EXPECT_EQ(Rows(ds, fields), Joined(doubleEntry));
    ds->First();
    // The daily variant carries a true date beside the month's text: January 2008 is represented
    // by its first day.
    EXPECT_EQ(ds->FieldByName(u"DenMesRok"_s)->AsDateTime().date(), QDate(2008, 1, 1));
    report->EndPrepare();
}

// The daily pairs of the journal and of the bank statements; the series
// chosen in the window narrows them.
TEST_P(Development, Daily)
{
    Fixture();
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"BA"_s, u"1"_s, QDate(2008, 2, 1)});
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"BB"_s, u"1"_s, QDate(2008, 2, 3)});
    // Two items of one statement go to opposite directions, 1000.00 in and 60.00 out. The 400.00
    // of BB stands in column 05 and must not show up among the bank receipts.
    const std::tuple<const char*, int, const char*, double, const char*> items[] = {
        {"BA", 1, "P", 1000.00, "20"}, {"BA", 2, "V", 60.00, "25"}, {"BB", 1, "P", 400.00, "05"}};
    for (const auto& [rada, klic, smer, castka, sloupec] : items)
        Insert(
            u"CBANKAP.DB"_s,
            {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"SmerPlatby"_s, u"CastkaVlastni"_s, u"Sloupec"_s},
            {QString::fromLatin1(rada), u"1"_s, klic, QString::fromLatin1(smer), castka, QString::fromLatin1(sloupec)});

    TReportRec* report = Prepare(kDailyDevelopmentType);
    ASSERT_NE(report, nullptr);
    const QStringList fields = {u"KdyUcPripad"_s, u"Celkem"_s};
    EXPECT_EQ(report->Run().MainDataSet->Name(), u"UcKnihaVyvojPrijmuAVydajuDnyPrijmy"_s);
    EXPECT_EQ(Rows(report->Run().MainDataSet, fields),
              Joined({u"10.1.2008|121.00"_s, u"1.2.2008|1000.00"_s, u"1.4.2008|50.00"_s, u"31.12.2008|300.00"_s}));
    EXPECT_EQ(Rows(DataSet(report, u"UcKnihaVyvojPrijmuAVydajuDnyVydaje"_s), fields),
              Joined({u"1.2.2008|60.00"_s, u"5.3.2008|242.00"_s, u"5.1.2009|100.00"_s}));
    report->EndPrepare();

    // The bank statements: the transit column of BB left out; the
    // expenditure is the main dataset.
    report = Prepare(kBankDevelopmentType);
    ASSERT_NE(report, nullptr);
    const QStringList bank = {u"KdyVystaveno"_s, u"CastkaVlastni"_s};
    EXPECT_EQ(report->Run().MainDataSet->Name(), u"BankaVyvojVG"_s);
    EXPECT_EQ(Rows(DataSet(report, u"BankaVyvojPG"_s), bank), Joined({u"1.2.2008|1000.00"_s}));
    EXPECT_EQ(Rows(DataSet(report, u"BankaVyvojVG"_s), bank), Joined({u"1.2.2008|60.00"_s}));
    report->EndPrepare();

    // The series of the journal window.
    SeriesSelected po(u"PO"_s);
    // The lambda keeps a reference to po, so po has to live through the Prepare below. Other
    // windows get null, which means no selection.
    SetWindowNavigLookup(
        [&po](const QString& window) -> const TNavigSelection* { return window == u"fmCDenik"_s ? &po : nullptr; });
    report = Prepare(kDailyDevelopmentType);
    ASSERT_NE(report, nullptr);
    // Of the four days above, the 1000.00 of series BA and the 300.00 of ID are gone; the two cash
    // receipts remain.
    EXPECT_EQ(Rows(report->Run().MainDataSet, fields), Joined({u"10.1.2008|121.00"_s, u"1.4.2008|50.00"_s}));
    EXPECT_TRUE(report->Run().Description.contains(u"Dokladová řada PO"_s)) << report->Run().Description.toStdString();
    report->EndPrepare();
}

}  // namespace

PELORN_DATA_BOTH_ENGINES(Development);
