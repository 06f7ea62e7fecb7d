// The statement request of a form over a small statement of the ledger:
// the period asked, the computed rows as the form's values, and nothing
// when the dialog is cancelled or the computation fails.
#include "forms-official/data/QTskpForm.h"
#include "forms-official/data/QTskpStatement.h"

#include "data/tables/MakeTables.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/db/WorkDatabase.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// Checks how a request's date texts become a period, and how a statement computed from ledger rows
// becomes the values of a form. An empty start means 1 January of the end's year, while an
// unreadable date on either side drops both and gives the whole year of today, here 2009. For the
// request itself the fixture seeds accounts, journal entries and formulas. RunTskpStatementRequest
// then offers the period to a callback, computes with the dates the callback leaves and returns
// name=value lines, which ApplyValues puts into the form.
TEST(TskpStatementPeriod, FromTheRequestsDates)
{
    const QDate today(2009, 4, 2);
    struct Case {
        QString od, doDne;
        QDate from, to;
    };
    const Case cases[] = {
        {u"1.3.2008"_s, u"31.3.2008"_s, QDate(2008, 3, 1), QDate(2008, 3, 31)},
        {u""_s, u"30.6.2008"_s, QDate(2008, 1, 1), QDate(2008, 6, 30)},
        {u"1.1.2008"_s, u"třicátého"_s, QDate(2009, 1, 1), QDate(2009, 12, 31)},
        {u"x"_s, u"30.6.2008"_s, QDate(2009, 1, 1), QDate(2009, 12, 31)},
    };
    for (const Case& c : cases) {
        TTskpStatementRequest r;
        r.ObdobiOd = c.od;
        r.ObdobiDo = c.doDne;
        EXPECT_EQ(TskpStatementPeriod(r, today), std::make_pair(c.from, c.to)) << c.od.toStdString();
    }
}

// Adds the ledger rows and a work database to the base fixture; both tests pass the two databases
// to the request.
class TskpStatementRequest : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so without this
        // check the seeding would go on without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table is created only when the base fixture has not done so, from the definition
        // whose name matches in any letter case.
        if (!m_shared->tableExists(u"Cdenik"_s))
            for (const db::TableDef& def : tables::TablesC())
                if (def.name.compare(u"Cdenik.DB"_s, Qt::CaseInsensitive) == 0)
                    m_shared->createTable(def);
        for (const QString& ucet : {u"211"_s, u"601"_s})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"SU"_s, u"AU"_s, u"Nazev"_s, u"TypUctu"_s, u"PocetAU"_s},
                   {ucet, ucet, u""_s, u"Účet "_s + ucet, ucet == u"211"_s ? u"A"_s : u"V"_s, 0});
        const QStringList journal = {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s,  u"Poradi"_s, u"KdyUcPripad"_s,
                                     u"Druh"_s,     u"UcetMD"_s,    u"UcetD"_s, u"Celkem"_s};
        // Both entries post to 211 and 601, but only this one, 100.4 in February, falls before the
        // end of March that the first test confirms; the 50.0 of May must stay out.
        Insert(u"CDENIK.DB"_s, journal, {u"B"_s, u"1"_s, 1, 1, QDate(2008, 2, 1), u""_s, u"211"_s, u"601"_s, 100.4});
        Insert(u"CDENIK.DB"_s, journal, {u"B"_s, u"2"_s, 2, 2, QDate(2008, 5, 1), u""_s, u"211"_s, u"601"_s, 50.0});
        const QStringList algorit = {u"VykazId"_s, u"Radek"_s,  u"Spec"_s,    u"Tisk"_s,         u"Oznaceni"_s,
                                     u"Text"_s,    u"Vzorec"_s, u"Hodnota"_s, u"MinulaHodnota"_s};
        // Row 1 has no previous value and gives one line, while row 2 carries 7.6 and gives a
        // second line ending in _LAST.
        Insert(u"LALGORIT.DB"_s, algorit, {u"VZ"_s, 1, u""_s, true, u"A."_s, u"Peníze"_s, u"u211"_s, 0.0, 0.0});
        Insert(u"LALGORIT.DB"_s, algorit, {u"VZ"_s, 2, u"b"_s, true, u"B."_s, u"Tržby"_s, u"-o601"_s, 0.0, 7.6});
        // CHYBA is the statement whose formula cannot be computed; the failure test needs it.
        Insert(u"LALGORIT.DB"_s, algorit, {u"CHYBA"_s, 1, u""_s, true, u"A."_s, u"x"_s, u"R9"_s, 0.0, 0.0});
        m_work = std::make_unique<db::WorkDatabase>(path(u"WORK"_s));
    }
    void TearDown() override
    {
        // Released before the base fixture, whose path it was opened under.
        m_work.reset();
        LedgerTest::TearDown();
    }
    std::unique_ptr<db::WorkDatabase> m_work;
};
PELORN_DATA_BOTH_ENGINES(TskpStatementRequest);

TEST_P(TskpStatementRequest, ComputesTheStatementForTheConfirmedPeriod)
{
    TTskpStatementRequest request;
    request.VykazId = u"VZ"_s;
    request.ObdobiOd = u"1.1.2008"_s;
    request.ObdobiDo = u"31.12.2008"_s;
    QDate askedFrom, askedTo;
    // The dates come in as the proposal and go out as the user's choice, so they are recorded
    // before the end is changed; returning true confirms.
    const auto ask = [&](QDate& from, QDate& to) {
        askedFrom = from;
        askedTo = to;
        to = QDate(2008, 3, 31);  // the user shortens the period
        return true;
    };
    QStringList lines;
    QString error;
    ASSERT_TRUE(RunTskpStatementRequest(*m_shared, m_work->database(), request, ask, lines, error))
        << error.toStdString();
    EXPECT_EQ(askedFrom, QDate(2008, 1, 1));
    EXPECT_EQ(askedTo, QDate(2008, 12, 31));
    // Names join the row number and the Spec in capitals, so row 2 with b is 2B. Values are
    // rounded to whole numbers: 100.4 gives 100 and 7.6 gives 8.
    EXPECT_EQ(lines, (QStringList{u"1=100"_s, u"2B=100"_s, u"2B_LAST=8"_s}));

    // The lines fill the form's fields of those names.
    TTskpDefinition def;
    ASSERT_TRUE(
        ParseTskpDefinition(uR"(<TskpDefinition DefID="V" Version="1"><Title>V</Title>
 <Sections><Section Id="a" Title="A"/></Sections><Pages><Page Number="1"><Section Id="a"/></Page></Pages>
 <Fields><Field Name="1" Label="1" Section="a" Kind="amount"/><Field Name="2B_LAST" Label="2" Section="a" Kind="amount"/>
 </Fields></TskpDefinition>)"_s.toUtf8(),
                            u"V.fdr"_s, def, error))
        << error.toStdString();
    TTskpForm form;
    // The form is loaded with no values, so those checked below can only come from the lines.
    ASSERT_TRUE(form.Load(u"[FormHead]\r\nDefID=V\r\n[Values]\r\n"_s, true, &def, error));
    form.ApplyValues(lines, true);
    EXPECT_EQ(form.Value(u"1"_s), u"100"_s);
    EXPECT_EQ(form.Value(u"2B_LAST"_s), u"8"_s);
    // The definition has no field 2B, so that line leaves no value behind.
    EXPECT_FALSE(form.Values().contains(u"2B"_s));
}

TEST_P(TskpStatementRequest, ACancelOrAFailureGivesNothing)
{
    TTskpStatementRequest request;
    request.VykazId = u"VZ"_s;
    request.ObdobiDo = u"31.12.2008"_s;
    // A leftover line shows that the request empties the list even when it ends early.
    QStringList lines{u"stale=1"_s};
    QString error;
    EXPECT_FALSE(RunTskpStatementRequest(
        *m_shared, m_work->database(), request, [](QDate&, QDate&) { return false; }, lines, error));
    EXPECT_TRUE(lines.isEmpty());
    // An empty error is how the caller tells a cancel from a failure, which leaves a message.
    EXPECT_TRUE(error.isEmpty());
    request.VykazId = u"CHYBA"_s;
    // This time the period is confirmed, so the refusal comes from the computation.
    EXPECT_FALSE(RunTskpStatementRequest(
        *m_shared, m_work->database(), request, [](QDate&, QDate&) { return true; }, lines, error));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace pelorn::forms_official
