// The office agenda's part of the year-end closing on both engines: the
// vehicle log and a household's consumption records closed inside the
// closing's unit of work, and a failure part-way that leaves the company as
// it was.
#include "office/data/OfficeTestSupport.h"

#include "office/data/QKYearEnd.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Stores trips and consumption records on both sides of the year's end, closes up to 31 December
// 2008 and compares what the tables hold afterwards. SetUp makes the company a household and
// inserts the rows; a test may then change the kind of company or add a refusing trigger, and only
// after that calls Close. Close runs the office module's part in one transaction and gives back
// its result and error text. Records and Vehicle read the stored values afterwards, and in the
// failure test beforehand too, so that both states can be compared.
class OfficeYearEnd : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so without this
        // return the inserts below would run on a company that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The consumption records are closed only for a household; the test for the double-entry
        // kind overrides this before it closes.
        SetKind(u"H"_s);
        const QStringList trip{u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"Vzdalenost"_s, u"PHM"_s, u"PlacenoPHM"_s};
        // The dates lie around the closing day: one well before it, one on it and one two days
        // after it. The rows are inserted directly, not through AddTrip.
        Insert(u"KJIZDY.DB"_s, trip, {u"AU2"_s, 1, QDate(2008, 6, 1), 100, 10.0, 300.0});
        Insert(u"KJIZDY.DB"_s, trip, {u"AU2"_s, 2, QDate(2008, 12, 31), 50, 0.0, 0.0});
        Insert(u"KJIZDY.DB"_s, trip, {u"AU2"_s, 3, QDate(2009, 1, 2), 20, 4.0, 120.0});
        const QStringList record{u"Spotreba"_s, u"Datum"_s,          u"Klic"_s,          u"PocStav"_s,
                                 u"KonStav"_s,  u"PocStavSnizena"_s, u"KonStavSnizena"_s};
        // E has two records in the closed year, so the opening state has to come from the later
        // one (5230.5 and 1200). V has one record on each side of the closing day, and P has none.
        Insert(u"KSPOTREB.DB"_s, record, {u"E"_s, QDate(2008, 3, 1), 1, 5000.0, 5100.0, 1000.0, 1100.0});
        Insert(u"KSPOTREB.DB"_s, record, {u"E"_s, QDate(2008, 9, 1), 2, 5100.0, 5230.5, 1100.0, 1200.0});
        Insert(u"KSPOTREB.DB"_s, record, {u"V"_s, QDate(2008, 5, 1), 3, 80.0, 88.2, 0.0, 0.0});
        Insert(u"KSPOTREB.DB"_s, record, {u"V"_s, QDate(2009, 1, 10), 4, 88.2, 90.0, 0.0, 0.0});
    }
    // The closing's part run as the closing runs it: in one unit, rolled
    // back when it fails.
    bool Close(const QDate& d, QString& error)
    {
        const documents::TYearEndModule module = OfficeYearEndModule(K());
        // Run gets an open transaction and reports failure by returning false; whether its changes
        // stay is decided here, not in the module.
        auto tx = m_shared->begin();
        const bool ok = module.Run(d, error);
        if (ok)
            tx.commit();
        else
            tx.rollback();
        // Refresh comes after the commit or rollback and runs in both cases, so it meets the final
        // state of the rows.
        module.Refresh();
        return ok;
    }
    // Every consumption record as "type date start end start2 end2 note".
    QStringList Records()
    {
        // Sorting by type and then by date gives a fixed order as long as no type has two records
        // on one day, which holds for the rows here.
        db::SqlBuilder q(u"select "_s);
        q.identList({u"Spotreba"_s, u"Datum"_s, u"PocStav"_s, u"KonStav"_s, u"PocStavSnizena"_s, u"KonStavSnizena"_s,
                     u"Poznamka"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"KSPOTREB.DB"_s))
            .raw(u" order by "_s)
            .identList({u"Spotreba"_s, u"Datum"_s});
        QStringList rows;
        db::Statement st = m_shared->prepare(q);
        // An empty number reads as 0, and the default number format drops trailing zeros, so
        // 1200.0 becomes "1200". The note is filled in last, so a percent sign in it cannot be
        // taken for a placeholder; an empty note leaves a space at the end of the row, which the
        // expected texts must have too.
        while (st.next())
            rows << u"%1 %2 %3 %4 %5 %6 %7"_s.arg(st.text(0), st.value(1).toDate().toString(u"d.M.yyyy"_s))
                        .arg(st.value(2).toDouble())
                        .arg(st.value(3).toDouble())
                        .arg(st.value(4).toDouble())
                        .arg(st.value(5).toDouble())
                        .arg(st.text(6));
        return rows;
    }
    // The expected lists depend on this order: first reading, last reading, starting fuel, then
    // the totals of distance, fuel and amount. An empty field reads as 0.
    QVariantList Vehicle(const QString& code)
    {
        QVariantList values;
        for (const QString& field : {u"PocStavKm"_s, u"KonStavTach"_s, u"PocStavNadrze"_s, u"CelkemUjeteKm"_s,
                                     u"CelkemCerpano"_s, u"Celkem"_s})
            values << Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, code, field).toDouble();
        return values;
    }
};
PELORN_DATA_BOTH_ENGINES(OfficeYearEnd);

TEST_P(OfficeYearEnd, ClosesTheVehicleLogAndTheConsumption)
{
    QString error;
    // The trip made on the closing day itself is closed too: 100 + 50 = 150 km. The trip of 2
    // January adds neither its 20 km nor its 4.0 of fuel to the totals.
    ASSERT_TRUE(Close(QDate(2008, 12, 31), error)) << error.toStdString();
    // 150 km of the closed trips on the first reading; their totals kept.
    EXPECT_EQ(Vehicle(u"AU2"_s), QVariantList({150.0, 150.0, 10.0, 150.0, 10.0, 300.0}));
    // Only the trip of 2 January 2009 remains.
    EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), 1);
    EXPECT_EQ(Vehicle(u"AU1"_s).value(0).toDouble(), 10000.0) << "a vehicle without trips is left alone";

    // The three E and V records of 2008 give way to one opening record for each type, dated the
    // day after the closing, with the last end state as both its start and its end: V ended at
    // 88.2, so it opens with 88.2 and 88.2. P had no records and gets no opening one.
    EXPECT_EQ(Records(),
              (QStringList{u"E 1.1.2009 5230.5 5230.5 1200 1200 Počáteční stav k 31.12.2008"_s,
                           u"V 1.1.2009 88.2 88.2 0 0 Počáteční stav k 31.12.2008"_s, u"V 10.1.2009 88.2 90 0 0 "_s}));
}

TEST_P(OfficeYearEnd, NoConsumptionClosingOutsideAHousehold)
{
    SetKind(u"P"_s);
    QString error;
    ASSERT_TRUE(Close(QDate(2008, 12, 31), error)) << error.toStdString();
    // All four consumption records stay, while the vehicle log is closed just as in a household.
    EXPECT_EQ(CountRows(u"KSPOTREB.DB"_s), 4);
    EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), 1);
}

// The engine refuses the opening record: nothing of the closing stays.
TEST_P(OfficeYearEnd, AFailurePartWayLeavesEverythingAsItWas)
{
    const QString records = m_shared->requireTable(u"KSPOTREB.DB"_s);
    // The trigger can be added only now, since it would also refuse the inserts of SetUp. The
    // server needs a function for the trigger to call, created first; the other engine takes the
    // refusal in the trigger's own body.
    if (Server()) {
        m_shared->exec(
            u"create function pelorn_refuse_opening() returns trigger language plpgsql as "
            u"$$ begin raise exception 'odmítnuto'; end $$"_s);
        m_shared->exec(
            u"create trigger refuse_opening before insert on %1 for each row execute function "
            u"pelorn_refuse_opening()"_s.arg(db::quoteIdentifier(records)));
    } else {
        // This abort undoes just the refused insert and leaves the transaction open, so earlier
        // changes of the closing disappear only through the rollback in Close.
        m_shared->exec(
            u"create trigger refuse_opening before insert on %1 begin select raise(abort, "
            u"'odmítnuto'); end"_s.arg(db::quoteIdentifier(records)));
    }
    // Taken after the trigger is in place and before the closing, so a difference later can come
    // only from Close.
    const QStringList before = Records();
    const QVariantList vehicle = Vehicle(u"AU2"_s);
    QString error;
    EXPECT_FALSE(Close(QDate(2008, 12, 31), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(Vehicle(u"AU2"_s), vehicle);
    EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), 3);
    // A depth above zero would mean that the failed closing left its transaction open for whatever
    // runs next.
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

}  // namespace
}  // namespace pelorn::office::test
