/*
 * Runs reports from small INI texts, mostly against a table of five documents, and checks what
 * Prepare leaves behind. Prepare turns the chosen rows and period into table filters or SQL
 * conditions, calls the routine registered for the report's Typ, and fills the run state with data
 * sets, their names and a description. EndPrepare must follow, also after a failed Prepare, since
 * it gives the tables back their filter, position and controls. Refusals show as a false result
 * and one message in m_boxes. The last two tests call the placement and SQL marker functions
 * directly, without the fixture.
 */
#include "reports/data/QRepRun.h"

#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FErrors.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "reports/data/QRepTypes.h"
#include "tests/reports/data/ReportsTestSupport.h"

#include <gtest/gtest.h>

namespace pelorn::reports::test {
namespace {

class ReportRun : public ReportDataTest {
protected:
    void SetUp() override
    {
        ReportDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterFrameworkReportTypes();
        // The document tests count on exactly these rows: FA has the IDs 1, 2 and 5, March 2008
        // has 2 and 3, and four rows lie on or after 1 March. O'N supplies a value with an
        // apostrophe for the conditions.
        AddDoklad(1, QStringLiteral("FA"), 1, QDate(2008, 2, 10), 100.0);
        AddDoklad(2, QStringLiteral("FA"), 2, QDate(2008, 3, 5), 250.5);
        AddDoklad(3, QStringLiteral("PO"), 1, QDate(2008, 3, 20), 80.0);
        AddDoklad(4, QStringLiteral("O'N"), 1, QDate(2008, 4, 1), 12.25);
        AddDoklad(5, QStringLiteral("FA"), 3, QDate(2008, 4, 2), 10.0);
    }

    // An invalid QDate switches that end of the period off, so a default argument means an open
    // end. The helper opens the run with BeginPrepare, and the calling test closes it with
    // EndPrepare, whatever Prepare returned.
    bool Prepare(TReportRec& r, int kind, QDate from = {}, QDate to = {})
    {
        TPrepareRequest rq;
        rq.SelectionKind = kind;
        rq.DateFrom = from;
        rq.DateTo = to;
        rq.FromActive = from.isValid();
        rq.ToActive = to.isValid();
        r.BeginPrepare();
        return r.Prepare(rq);
    }
};

TEST_P(ReportRun, TypeThreeFiltersTheFirstTableBySelectionAndPeriod)
{
    TReportRec* r = AddReport(QStringLiteral("00010OS@Seznam.txt"),
                              "[Nastaveni]\nTyp=3\nZdrojOznacenychZaznamu=taDoklady\n"
                              "[Data1]\nZdroj=Datamodul\nTabulky=taDoklady;taRady\n[Obdobi]\nDatum=OdDo\n");
    ASSERT_NE(r, nullptr);
    // The filter, its options, the flag and the cursor are all moved from their defaults first, so
    // that a restore which missed one of them would show. Within FA the last row is ID 5.
    m_doklady->SetFilter(QStringLiteral("Rada = 'FA'"));
    m_doklady->SetFilterOptions(dataset::foCaseInsensitive);
    m_doklady->SetFiltered(true);
    m_doklady->Last();
    const QStringList before = Column(*m_doklady, QStringLiteral("ID"));

    ASSERT_TRUE(Prepare(*r, skFilter, QDate(2008, 3, 1), QDate(2008, 3, 31)));
    TReportRunState& run = r->Run();
    EXPECT_EQ(run.MainDataSet, m_doklady.get());
    // taRady is named first although Tabulky lists it second; the main data set is still the first
    // table, taDoklady.
    EXPECT_EQ(run.DataSetNames, (QStringList{QStringLiteral("taRady"), QStringLiteral("taDoklady")}));
    // The user's filter and the period are each put in brackets and joined with and. Of the FA
    // rows, ID 1 is from February and 5 from April, so just 2 stays.
    EXPECT_EQ(m_doklady->Filter(), QStringLiteral("(Rada = 'FA')and((Datum>='01.03.2008')and(Datum<='31.03.2008'))"));
    EXPECT_EQ(Column(*m_doklady, QStringLiteral("ID")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(run.Description, QStringLiteral("Podle filtru 'Rada = 'FA''\r\nObdobí 1.3.2008 až 31.3.2008 (Datum)"));
    EXPECT_FALSE(run.TemplateGiven);
    EXPECT_TRUE(m_doklady->ControlsDisabled());

    r->EndPrepare();
    EXPECT_EQ(m_doklady->Filter(), QStringLiteral("Rada = 'FA'"));
    EXPECT_EQ(m_doklady->FilterOptions(), unsigned(dataset::foCaseInsensitive));
    EXPECT_TRUE(m_doklady->Filtered());
    EXPECT_FALSE(m_doklady->ControlsDisabled());
    EXPECT_EQ(m_doklady->FieldByName(QStringLiteral("ID"))->AsString(), QStringLiteral("5"));
    EXPECT_EQ(Column(*m_doklady, QStringLiteral("ID")), before);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
}

TEST_P(ReportRun, PeriodWithOnlyAFirstDate)
{
    TReportRec* r = AddReport(QStringLiteral("00010OS@Období.txt"),
                              "[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\n"
                              "[Data1]\nZdroj=Datamodul\nTabulky=taDoklady\n[Obdobi]\nDatum=OdDo\n");
    // The missing end date drops its half of the condition, so no and appears. Rows 2, 3, 4 and 5
    // pass, April included.
    ASSERT_TRUE(Prepare(*r, skAll, QDate(2008, 3, 1)));
    EXPECT_EQ(r->Run().Description, QStringLiteral("Všechny záznamy\r\nObdobí od 1.3.2008 (Datum)"));
    EXPECT_EQ(m_doklady->Filter(), QStringLiteral("(Datum>='01.03.2008')"));
    EXPECT_EQ(Column(*m_doklady, QStringLiteral("ID")).size(), 4);
    r->EndPrepare();
    EXPECT_FALSE(m_doklady->Filtered());
}

// The marker %%WhereRozsah brings its own WHERE. With skAll and no period there is no condition,
// so the word must go as well, or the statement would read WHERE order by and fail.
TEST_P(ReportRun, WhereRangeWithAllRowsAndNoPeriodLeavesNoWhere)
{
    TReportRec* r = AddReport(QStringLiteral("00010OS@Dotaz.txt"),
                              "[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\n"
                              "[Data1]\nZdroj=SQL1\n[Obdobi]\nDatum=OdDo\n\n"
                              "[SQL1]\nselect ID, Rada from Doklady\n%%WhereRozsah\norder by ID\n");
    ASSERT_TRUE(Prepare(*r, skAll));
    auto* q = dynamic_cast<dataset::TQuery*>(r->Run().MainDataSet);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Name(), QStringLiteral("SQL1"));
    EXPECT_FALSE(q->SQL().contains(QStringLiteral("WHERE"), Qt::CaseInsensitive));
    EXPECT_EQ(Column(*q, QStringLiteral("ID")).size(), 5);
    r->EndPrepare();

    // With a period the range is the bound period condition.
    ASSERT_TRUE(Prepare(*r, skAll, QDate(2008, 3, 1), QDate(2008, 3, 31))) << m_boxes.texts.join(u'\n').toStdString();
    q = dynamic_cast<dataset::TQuery*>(r->Run().MainDataSet);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->SQL().contains(QStringLiteral("WHERE (\"Datum\">=:pelornRozsah1)")));
    EXPECT_EQ(Column(*q, QStringLiteral("ID")), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    r->EndPrepare();
}

// The link comes from the parameter name: :ID in Polozky matches the ID field of Hlava. The detail
// is also the main data set here, so its rows are read through MainDataSet.
TEST_P(ReportRun, ADetailQueryIsLinkedToItsMastersFields)
{
    TReportRec* r = AddReport(QStringLiteral("00010OS@Detail.txt"),
                              "[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\n"
                              "[Data1]\nZdroj=Hlava\n[Data2]\nZdroj=Polozky\n\n"
                              "[Hlava]\nselect ID, Rada from Doklady order by ID\n\n"
                              "[Polozky]\nselect Cislo, Datum from Doklady where ID = :ID\n");
    ASSERT_TRUE(Prepare(*r, skAll)) << m_boxes.texts.join(u'\n').toStdString();
    TReportRunState& run = r->Run();
    ASSERT_EQ(run.DetailLinks.size(), 1u);
    EXPECT_EQ(run.DetailLinks[0].Master->Name(), QStringLiteral("Hlava"));
    EXPECT_EQ(run.DetailLinks[0].Detail->Name(), QStringLiteral("Polozky"));
    EXPECT_EQ(run.DetailLinks[0].Detail, run.MainDataSet);
    // Opened for the master's current (first) row.
    EXPECT_EQ(Column(*run.MainDataSet, QStringLiteral("Cislo")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(run.DataSetNames, (QStringList{QStringLiteral("Hlava"), QStringLiteral("Polozky")}));
    r->EndPrepare();
}

TEST_P(ReportRun, MarkedRowsWithNothingMarked)
{
    TReportRec* r =
        AddReport(QStringLiteral("00010OS@Označené.txt"),
                  "[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\n[Data1]\nZdroj=Datamodul\nTabulky=taDoklady\n");
    EXPECT_FALSE(Prepare(*r, skMarked));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.at(0), QStringLiteral("Není označen žádný záznam."));
    r->EndPrepare();
    EXPECT_FALSE(r->Preparing());
}

TEST_P(ReportRun, MarkedKeyWithAnApostropheGoesThroughBound)
{
    TReportRec* r = AddReport(QStringLiteral("00010OS@Řady.txt"),
                              "[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\n"
                              "[Data1]\nZdroj=SQL1\n\n[SQL1]\nselect ID, Rada from Doklady\n%%WhereRozsah\n");
    // The rows are marked in the order 4, 2. A mark goes to the row the cursor is on, hence the
    // Locate before each.
    ASSERT_TRUE(m_doklady->Locate(QStringLiteral("ID"), 4));
    m_doklady->MarkedRows().SetMarked(true);
    ASSERT_TRUE(m_doklady->Locate(QStringLiteral("ID"), 2));
    m_doklady->MarkedRows().SetMarked(true);
    ASSERT_TRUE(Prepare(*r, skMarked));
    EXPECT_EQ(r->Run().Description, QStringLiteral("Označené záznamy"));
    auto* q = dynamic_cast<dataset::TQuery*>(r->Run().MainDataSet);
    ASSERT_NE(q, nullptr);
    // The value O'N must not stand in the SQL text, where its apostrophe would end a literal. It
    // still has to select its row, which the next check on Rada shows.
    EXPECT_FALSE(q->SQL().contains(QStringLiteral("O'N")));
    EXPECT_EQ(Column(*q, QStringLiteral("Rada")), (QStringList{QStringLiteral("FA"), QStringLiteral("O'N")}));
    r->EndPrepare();
}

TEST_P(ReportRun, DataSectionsThatMayNotRunAreRefused)
{
    struct Case {
        const char* section;
        const char* expected;
    };
    // Each case breaks one rule: a statement that writes, a table that reports may not read, two
    // statements in one, a foreign database, and a column that cannot be selected. The second
    // string is a part of the message expected for it.
    const Case cases[] = {
        {"[Data1]\nZdroj=SQL1\n\n[SQL1]\ndelete from Doklady\n", "smí data jen číst"},
        {"[Data1]\nZdroj=SQL1\n\n[SQL1]\nselect * from Doklady join GUSR on 1=1\n", "GUSR"},
        {"[Data1]\nZdroj=SQL1\n\n[SQL1]\nselect * from Doklady; delete from Doklady\n", "nelze použít"},
        {"[Data1]\nZdroj=SQL1\nDatabase=Cizi\n\n[SQL1]\nselect * from Doklady\n", "Databáze Cizi"},
        // A query that fails ends the run; the next dataset does not stand in.
        {"[Data1]\nZdroj=SQL1\n[Data2]\nZdroj=Datamodul\nTabulky=taDoklady\n\n[SQL1]\nselect Nic from Doklady\n",
         "nelze použít"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        m_boxes.texts.clear();
        const QString name = QStringLiteral("0002%1OS@Zlý.txt").arg(++n);
        TReportRec* r = AddReport(name, QByteArray("[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\n") + c.section);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(Prepare(*r, skAll));
        ASSERT_EQ(m_boxes.texts.size(), 1);
        EXPECT_TRUE(m_boxes.texts.at(0).contains(r->FullFileName())) << m_boxes.texts.at(0).toStdString();
        EXPECT_TRUE(m_boxes.texts.at(0).contains(QString::fromUtf8(c.expected), Qt::CaseInsensitive))
            << m_boxes.texts.at(0).toStdString();
        r->EndPrepare();
        // Two of the cases contain a delete, so the count of 5 proves that neither took effect.
        EXPECT_EQ(programDb().rowCount(QStringLiteral("Doklady")), 5);
    }
}

TEST_P(ReportRun, ARoutineThatRaisesEndsTheRunUnderTheTablesLabel)
{
    // The routine changes the table first and raises afterwards, so the test can tell that
    // EndPrepare undoes even a half finished routine. The exception does not leave Prepare: it
    // turns into a false result and a message box captioned with the table's label.
    TReportTypes::Instance().Add(99001, [](TrppInfo& info) -> bool {
        info.DataSet->SetFilter(QStringLiteral("ID = 1"));
        info.DataSet->SetFiltered(true);
        throw Exception(QStringLiteral("Rutina selhala."));
    });
    TReportRec* r = AddReport(QStringLiteral("00010OS@Rutina.txt"),
                              "[Nastaveni]\nTyp=99001\nZdrojOznacenychZaznamu=taDoklady\n"
                              "[Data1]\nZdroj=Datamodul\nTabulky=taDoklady\n");
    m_doklady->Locate(QStringLiteral("ID"), 3);
    EXPECT_FALSE(Prepare(*r, skAll));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.at(0), QStringLiteral("Rutina selhala."));
    EXPECT_EQ(m_boxes.captions.at(0), QStringLiteral("Pokladní doklady"));
    r->EndPrepare();
    EXPECT_FALSE(m_doklady->Filtered());
    EXPECT_EQ(m_doklady->FieldByName(QStringLiteral("ID"))->AsString(), QStringLiteral("3"));
    EXPECT_FALSE(m_doklady->ControlsDisabled());
}

TEST_P(ReportRun, TheRoutineGetsOnlyOrderingByFieldsQuoted)
{
    // Static, so the lambda can write to it without a capture. The copy lets the test look at the
    // arguments after Prepare has returned; its DataSet and Report are pointers, compared by
    // address.
    static TrppInfo seen;
    TReportTypes::Instance().Add(99002, [](TrppInfo& info) {
        seen = info;
        return true;
    });
    TReportRec* r = AddReport(QStringLiteral("00010OS@Pořadí.txt"),
                              "[Nastaveni]\nTyp=99002\nZdrojOznacenychZaznamu=taDoklady\n"
                              "[Data1]\nZdroj=Datamodul\nTabulky=taDoklady\nOrderBy=Datum desc, Neni; drop, Cislo\n"
                              "OrderFlds=Rada;X\"Y\n");
    ASSERT_TRUE(Prepare(*r, skAll, QDate(2008, 3, 1)));
    // OrderBy is split at commas. 'Neni; drop' names no field and is left out whole, while Datum
    // and Cislo are quoted and desc is kept. OrderFlds is split at semicolons, and X"Y falls out
    // of it in the same way.
    EXPECT_EQ(seen.OrderBy, QStringLiteral("\"Datum\" desc, \"Cislo\""));
    EXPECT_EQ(seen.OrderFields, QStringList{QStringLiteral("\"Rada\"")});
    EXPECT_EQ(seen.DataSet, m_doklady.get());
    EXPECT_EQ(seen.DateFrom, QDate(2008, 3, 1));
    EXPECT_FALSE(seen.DateTo.isValid());
    EXPECT_EQ(seen.Report, r);
    r->EndPrepare();
}

TEST_P(ReportRun, CurrentRecordWithoutARoutineFiltersOnItsKey)
{
    TReportRec* r =
        AddReport(QStringLiteral("00010OS@Jeden.txt"),
                  "[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\n[Data1]\nZdroj=Datamodul\nTabulky=taDoklady\n");
    // The cursor picks the record: on ID 3 the table is narrowed to that row, and EndPrepare
    // brings all five back.
    m_doklady->Locate(QStringLiteral("ID"), 3);
    ASSERT_TRUE(Prepare(*r, skCurrent));
    EXPECT_EQ(r->Run().Description, QStringLiteral("Aktuální záznam"));
    EXPECT_EQ(Column(*m_doklady, QStringLiteral("ID")), QStringList{QStringLiteral("3")});
    r->EndPrepare();
    EXPECT_EQ(Column(*m_doklady, QStringLiteral("ID")).size(), 5);
}

TEST_P(ReportRun, ATemplateOfAnotherEngineIsRefused)
{
    TReportRec* r = AddReport(QStringLiteral("00010OS@Cizí.txt"), "[Nastaveni]\nPredloha=Cizi.fr3\n");
    EXPECT_FALSE(Prepare(*r, skAll));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.at(0).contains(QStringLiteral("Cizi.fr3")));
    r->EndPrepare();
}

TEST_P(ReportRun, CompaniesRoutineGivesTheOpenCompanyOrEveryCompanyOfThisStation)
{
    data::PrgParam->SetIdStanice(QStringLiteral("{STANICE-R}"));
    for (int right : {data::RightZalozit, data::RightSmazat})
        data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, right);
    data::TBoFirmy firmy;
    QString message;
    const int alfa =
        firmy.CreateFirmaWithNewData(QStringLiteral("Alfa"), QStringLiteral("Alfa s.r.o."), false, {}, message, false,
                                     false, QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("ALFA"));
    ASSERT_GT(alfa, 0) << message.toStdString();
    ASSERT_GT(
        firmy.CreateFirmaWithNewData(QStringLiteral("Beta"), QStringLiteral("Beta v.o.s."), false, {}, message, false,
                                     false, QDate(2008, 1, 1), QStringLiteral("J"), QStringLiteral("BETA")),
        0)
        << message.toStdString();
    // open owns the company, and SetCurrentFirma gets a bare pointer to it. The object has to
    // outlive both runs below, and the pointer is unset before the function ends and destroys it.
    const std::unique_ptr<data::TBoFirma> open = firmy.LoadFirma(alfa);
    data::SetCurrentFirma(open.get());
    m_boxes.texts.clear();
    // The report has no data section, so Firmy and Tiskopisy come from the report type itself.
    TReportRec* r = AddReport(QStringLiteral("00010OS@Firmy.txt"), "[Nastaveni]\nTyp=1100\n");
    ASSERT_TRUE(Prepare(*r, skCurrent)) << m_boxes.texts.join(u'\n').toStdString();
    dataset::TDataSet* main = r->Run().MainDataSet;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Name(), QStringLiteral("Firmy"));
    EXPECT_EQ(r->Run().DataSetNames, (QStringList{QStringLiteral("Firmy"), QStringLiteral("Tiskopisy")}));
    EXPECT_EQ(Column(*main, QStringLiteral("Nazev")), QStringList{QStringLiteral("Alfa s.r.o.")});
    EXPECT_EQ(Column(*main, QStringLiteral("Oznaceni")), QStringList{QStringLiteral("Alfa")});
    EXPECT_TRUE(main->FieldByName(QStringLiteral("FirmaInfo"))->AsString().startsWith(QStringLiteral("Alfa s.r.o.")));
    // The forms table is made for the template's detail band and stays empty.
    const auto& prepared = r->Run().PreparedDataSets;
    ASSERT_FALSE(prepared.empty());
    EXPECT_EQ(prepared.back()->Name(), QStringLiteral("Tiskopisy"));
    EXPECT_TRUE(prepared.back()->Active());
    EXPECT_TRUE(prepared.back()->IsEmpty());
    r->EndPrepare();
    ASSERT_TRUE(Prepare(*r, skAll));
    QStringList names = Column(*r->Run().MainDataSet, QStringLiteral("Nazev"));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alfa s.r.o."), QStringLiteral("Beta v.o.s.")}));
    // Oznaceni is filled for the open company and stays empty when all companies are listed.
    EXPECT_EQ(Column(*r->Run().MainDataSet, QStringLiteral("Oznaceni")), (QStringList{QString(), QString()}));
    r->EndPrepare();
    data::SetCurrentFirma(nullptr);
}

TEST(ReportRunParts, SmallerFormPlacement)
{
    struct Case {
        int placement;
        TSmallerPlacementResult expected;
    };
    // The expected margins are what is left over: 210 - 150 = 60 and 297 - 100 = 197. Placement 2
    // halves the 197 into 98.5 and 98.5, while 1 and 3 put all of it on one side. Placement 4 is
    // not applied, and its margins stay 0.
    const Case cases[] = {
        {1, {0, 60, 197, 0, 100, true}},
        {2, {98.5, 60, 98.5, 0, 100, true}},
        {3, {197, 0, 0, 60, 100, true}},
        {4, {0, 0, 0, 0, 100, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        const TSmallerPlacementResult r = PlaceSmallerForm(210, 297, 150, 100, c.placement);
        EXPECT_DOUBLE_EQ(r.Top, c.expected.Top);
        EXPECT_DOUBLE_EQ(r.Left, c.expected.Left);
        EXPECT_DOUBLE_EQ(r.Bottom, c.expected.Bottom);
        EXPECT_DOUBLE_EQ(r.Right, c.expected.Right);
        EXPECT_EQ(r.Applied, c.expected.Applied);
        if (r.Applied) {
            EXPECT_EQ(r.DetailHeight, 100);
        }
    }
}

TEST(ReportRunParts, RangeMarkers)
{
    db::SqlBuilder cond;
    // The builder quotes the identifier and keeps the value apart: the text gets ? and values()
    // gets O'N.
    cond.raw(QStringLiteral("("))
        .ident(QStringLiteral("Rada"))
        .raw(QStringLiteral("="))
        .value(QStringLiteral("O'N"))
        .raw(QStringLiteral(")"));
    const db::SqlBuilder a = ApplyRangeToSql(QStringLiteral("select * from T where 1=1 %%Rozsah"), cond);
    // %%Rozsah turns into and plus the condition, so the query must already have a where, here
    // 1=1.
    EXPECT_EQ(a.sql(), QStringLiteral("select * from T where 1=1 and (\"Rada\"=?)"));
    EXPECT_EQ(a.values(), QVariantList{QStringLiteral("O'N")});
    const db::SqlBuilder b = ApplyRangeToSql(QStringLiteral("select * from T %%WhereRozsah"), {});
    EXPECT_EQ(b.sql(), QStringLiteral("select * from T "));
    // A statement without a marker comes back unchanged; the condition is not added at its end.
    EXPECT_EQ(ApplyRangeToSql(QStringLiteral("select 1"), cond).sql(), QStringLiteral("select 1"));
}

PELORN_DATA_BOTH_ENGINES(ReportRun);

}  // namespace
}  // namespace pelorn::reports::test
