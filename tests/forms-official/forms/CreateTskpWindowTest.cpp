// The window "Vytvoření formuláře" (offscreen): the kinds' columns and
// captions, the detail queries bound to the master's row, the procedure's
// arguments, the copied statement with its bound values, one window at a
// time; and the e-mail column of a report query.
#include "forms-official/forms/QFRCreateTskp.h"

#include "data/DataModuleTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepHelpers.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TQuery;
using shell::test::Flush;

// Runs the window over small tables of employees, wages and insurers in the test's shared
// database. A test builds report queries with Query or Employees and passes them, with a
// procedure, to one of the openers. It then reaches the window through the global
// CreateTskpWindow(), reads its grid and presses its button. The procedures write what they
// receive into a list of strings, which shows the row and the record counts they were given. SetUp
// makes the main window before any opener runs, and TearDown frees the form window before the main
// one.
class CreateTskpWindow : public data::test::CompanyEngineTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        data::test::CompanyEngineTest::SetUp();
        // A skip or a fatal failure in the base SetUp does not end this method by itself, and the
        // lines below need the database it prepares. TearDown still runs then, so it has to cope
        // with an empty m_main.
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenModules();
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, true, data::RightFull);
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_shared->exec(
            db::SqlBuilder(u"create table TPRAC (Prac integer, KrestniJmeno text, Prijmeni text, "
                           u"Rok integer, RodneCislo text, Email text)"_s));
        m_shared->exec(db::SqlBuilder(u"create table TMZDY (Prac integer, Mesic integer, Hruba real)"_s));
        m_shared->exec(
            db::SqlBuilder(u"create table TPOJ (Mesic integer, Pojistovna text, Nazev text, KodZP text, "
                           u"ZaklZP real, Pojistne real, Poznamka text)"_s));
        // Two employees belong to 2025 and one to 2024, so a query that loses its year shows up as
        // a wrong record count.
        for (const QVariantList& row : {QVariantList{1, u"Jan"_s, u"Novák"_s, 2025, u"800101/1234"_s, u"jan@x.cz"_s},
                                        QVariantList{2, u"Eva"_s, u"Malá"_s, 2025, u"855101/1234"_s, u"eva@x.cz"_s},
                                        QVariantList{3, u"Petr"_s, u"Starý"_s, 2024, u"700101/1234"_s, u""_s}})
            m_shared->exec(db::SqlBuilder::insert(
                u"TPRAC"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Rok"_s, u"RodneCislo"_s, u"Email"_s}, row));
        // Employee 1 has one wage row and employee 2 has two. The counts 1, 2 and 3 therefore tell
        // whether a detail was bound to the first employee, to the second or to neither.
        for (const QVariantList& row :
             {QVariantList{1, 1, 30000.0}, QVariantList{2, 1, 41000.0}, QVariantList{2, 2, 42000.0}})
            m_shared->exec(db::SqlBuilder::insert(u"TMZDY"_s, {u"Prac"_s, u"Mesic"_s, u"Hruba"_s}, row));
        m_shared->exec(db::SqlBuilder::insert(
            u"TPOJ"_s, {u"Mesic"_s, u"Pojistovna"_s, u"Nazev"_s, u"KodZP"_s, u"ZaklZP"_s, u"Pojistne"_s, u"Poznamka"_s},
            {1, u"111"_s, u"VZP"_s, u"111"_s, 71000.0, 9585.0, u""_s}));
    }
    void TearDown() override
    {
        // The name must be qualified: inside the fixture a plain CreateTskpWindow is the fixture
        // class, not the function that returns the open window.
        if (forms_official::CreateTskpWindow())
            shell::FreeForm(forms_official::CreateTskpWindow());
        // Lets the pending deletion of the window finish while the main window and the database
        // are still there.
        Flush();
        m_main.reset();
        data::test::CompanyEngineTest::TearDown();
    }
    // A report query: employees of a year (bound), wages of an employee
    // (:Prac), insurers.
    std::unique_ptr<TQuery> Query(const QString& sql, const QVariantList& values = {})
    {
        auto query = std::make_unique<TQuery>(m_shared.get());
        query->SetSQL(sql);
        // Values go to the parameters by position, so they may not outnumber them. A parameter
        // without a value, such as :Prac of a detail query, stays unset for the window to bind.
        for (int i = 0; i < values.size(); ++i)
            query->Params(i).SetValue(values.at(i));
        // The query is returned unopened; a test that reads it directly has to call Open first.
        return query;
    }
    std::unique_ptr<TQuery> Employees(int year)
    {
        // The order makes employee 1 the first row and, for 2025, employee 2 the last, which the
        // tests rely on when they move with Next and Last.
        return Query(u"select * from TPRAC where Rok = :rok order by Prac"_s, {year});
    }
    static QStringList Headers(TfmRCreateTskp& window)
    {
        QStringList headers;
        for (int c = 0; c < window.FDBGrid1->model()->columnCount(); ++c)
            headers << window.FDBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        return headers;
    }
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// The suite runs on SQLite alone, although the fixture takes the engine as its parameter.
INSTANTIATE_TEST_SUITE_P(Sqlite, CreateTskpWindow, ::testing::Values(data::test::Engine::Sqlite),
                         data::test::engineName);

// The columns and captions of the kinds; the copied statement keeps its
// bound year; a query without rows leaves "Vytvořit" off.
TEST_P(CreateTskpWindow, KindsColumnsAndTheCopiedStatement)
{
    struct Case {
        int kind;
        QStringList headers;
    };
    const Case cases[] = {
        {1, {u"Pracovník"_s, u"Křestní jméno"_s, u"Příjmení"_s}},
        {12, {u"Pracovník"_s, u"Křestní jméno"_s, u"Příjmení"_s}},
        {3, {u"Pracovník"_s, u"Křestní jméno"_s, u"Příjmení"_s, u"Rok"_s}},
        {16, {u"Pracovník"_s, u"Křestní jméno"_s, u"Příjmení"_s}},
    };
    const reports::TrppInfo info;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // This query ends with each pass, while the window of the last pass is still drawn for the
        // screenshot after the loop. The window therefore has to work on its own copy of the
        // statement.
        auto master = Employees(2025);
        // Kinds 1, 12 and 3 have openers of their own; the opener without a number gives kind 16.
        const auto open = c.kind == 1    ? OpenCreateTskpWindowKind1
                          : c.kind == 12 ? OpenCreateTskpWindowKind12
                          : c.kind == 3  ? OpenCreateTskpWindowKind3
                                         : OpenCreateTskpWindow;
        open(
            *master, [](TDataSet&, const reports::TrppInfo&) {}, info);
        ASSERT_TRUE(forms_official::CreateTskpWindow());
        TfmRCreateTskp& window = *forms_official::CreateTskpWindow();
        EXPECT_EQ(window.Kind(), c.kind);
        EXPECT_EQ(Headers(window), c.headers);
        // Two of the three employees are from 2025, so the copy has kept both the condition and
        // its value.
        EXPECT_EQ(window.qMaster().RecordCount(), 2);
        EXPECT_TRUE(window.btnCreate->isEnabled());
    }
    shell::test::SaveScreenshot(forms_official::CreateTskpWindow()->FormWindow(), u"RCreateTskp"_s);

    auto insurers = Query(u"select * from TPOJ"_s);
    OpenCreateTskpWindowKind13(
        *insurers, [](TDataSet&, const reports::TrppInfo&) {}, info);
    // All seven columns of TPOJ are shown here. Poznamka keeps its column name as the caption,
    // unlike the other six.
    EXPECT_EQ(Headers(*forms_official::CreateTskpWindow()),
              QStringList({u"Měsíc"_s, u"Pojišťovna"_s, u"Název pojišťovny"_s, u"Kód zdrav. poj."_s, u"Základ"_s,
                           u"Pojistné"_s, u"Poznamka"_s}));

    // No employee has the year 2030, so the master opens empty and there is no row to make a form
    // from.
    auto none = Employees(2030);
    OpenCreateTskpWindowKind14(
        *none, [](TDataSet&, const reports::TrppInfo&) {}, info);
    EXPECT_FALSE(forms_official::CreateTskpWindow()->btnCreate->isEnabled());
}

// "Vytvořit" hands the procedure the master on the chosen row, the detail
// queries of the kind (bound ones on that row's employee) and the info; a
// second opener closes the first window.
TEST_P(CreateTskpWindow, ProcedureArgumentsAndOneWindow)
{
    reports::TrppInfo info;
    info.Description = u"Potvrzení o zdanitelných příjmech"_s;
    auto master = Employees(2025);
    auto wages = Query(u"select * from TMZDY where Prac = :Prac order by Mesic"_s);
    QStringList calls;
    // No window is open yet and the result is false; at the kind 17 call below the first window
    // still stands and the result is true.
    EXPECT_FALSE(OpenCreateTskpWindowKind2(
        *master, *wages,
        [&calls](TDataSet& m, TDataSet& d, const reports::TrppInfo& i) {
            calls << u"%1 %2 %3"_s.arg(m.FieldByName(u"Prac"_s)->AsInteger()).arg(d.RecordCount()).arg(i.Description);
        },
        info));
    // QPointer turns null when the window is deleted, which is how the test later sees that the
    // second opener has removed it.
    QPointer<TfmRCreateTskp> first = forms_official::CreateTskpWindow();
    ASSERT_TRUE(first);
    first->btnCreate->click();
    // Moving the window's master has to move the detail with it: the first click gives employee 1
    // with one wage row, the second employee 2 with two.
    first->qMaster().Next();
    first->btnCreate->click();
    EXPECT_EQ(calls,
              QStringList({u"1 1 Potvrzení o zdanitelných příjmech"_s, u"2 2 Potvrzení o zdanitelných příjmech"_s}));

    // Kind 17: the first detail is not bound, the second is.
    calls.clear();
    // This parameter is also named Prac but already has the value 0, which must survive. With 0
    // all three wage rows match; bound again to employee 2 it would match only one.
    auto all = Query(u"select * from TMZDY where Prac <> :Prac"_s, {0});
    auto bound = Query(u"select * from TMZDY where Prac = :Prac"_s);
    EXPECT_TRUE(OpenCreateTskpWindowKind17(
        *master, *all, *bound,
        [&calls](TDataSet& m, TDataSet& d, TDataSet& d2, const reports::TrppInfo&) {
            calls
                << u"%1 %2 %3"_s.arg(m.FieldByName(u"Prac"_s)->AsInteger()).arg(d.RecordCount()).arg(d2.RecordCount());
        },
        info));
    // The first window is gone only after the pending events have run, so the pointer is checked
    // after this call.
    Flush();
    EXPECT_FALSE(first);
    TfmRCreateTskp& second = *forms_official::CreateTskpWindow();
    second.qMaster().Last();
    second.btnCreate->click();
    // Employee 2, the three rows of the unbound detail and the two of the bound one.
    EXPECT_EQ(calls, QStringList{u"2 3 2"_s});
    EXPECT_EQ(m_main->Area->subWindowList().size(), 1);
}

// The e-mail of a report query's row: a column named EMAIL in any case.
TEST_P(CreateTskpWindow, EmailColumnOfAQuery)
{
    auto employees = Employees(2025);
    employees->Open();
    // The query stands on its first row after opening, which is employee 1.
    EXPECT_EQ(reports::QueryEmailFieldValue(*employees), u"jan@x.cz"_s);
    auto wages = Query(u"select * from TMZDY"_s);
    wages->Open();
    // TMZDY has no such column, and the answer is an empty string rather than an error.
    EXPECT_EQ(reports::QueryEmailFieldValue(*wages), QString());
}

}  // namespace
}  // namespace pelorn::forms_official
