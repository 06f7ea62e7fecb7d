// Consumption records: a record's amounts, its values from its type, the
// type change question, the checks of the readings, and the last readings
// and totals of the type moved in the record's own save, on both engines.
#include "office/data/OfficeTestSupport.h"

#include "office/data/QKWindowHooks.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

class Consumption : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"KTYPYSP.DB"_s),
                                              {u"Sazba"_s, u"SazbaSnizena"_s, u"Pausal"_s, u"Zaloha"_s, u"Stredisko"_s,
                                               u"PoslStav"_s, u"PoslStavSniz"_s, u"Jednotka"_s},
                                              {4.5, 2.1, 120.0, 1500.0, u"S1"_s, 5230.5, 0.0, u"kWh"_s},
                                              db::SqlBuilder::equals({u"Spotreba"_s}, {u"E"_s})));
        K().taTypySP.Refresh();
    }
    TFTable& Records() { return K().taSpotreby; }
    TField* Field(const char* name) { return Records().FieldByName(QString::fromLatin1(name)); }
    QVariant Type(const QString& code, const QString& field)
    {
        return Stored(u"KTYPYSP.DB"_s, u"Spotreba"_s, code, field);
    }
    void AddRecord(const QString& typ, const QDate& date, double pocStav, double konStav, double pocSniz = 0,
                   double konSniz = 0)
    {
        Records().Append();
        Field("Spotreba")->SetValue(typ);
        Field("Datum")->SetValue(date);
        Field("PocStav")->SetValue(pocStav);
        Field("KonStav")->SetValue(konStav);
        Field("PocStavSnizena")->SetValue(pocSniz);
        Field("KonStavSnizena")->SetValue(konSniz);
        Records().Post();
    }
};
PELORN_DATA_BOTH_ENGINES(Consumption);

// The navigator of the consumption window as a test sets it.
class TConsumptionWindow : public TOfficeWindowHooks {
public:
    explicit TConsumptionWindow(QString code) : m_code(std::move(code)) { m_previous = SetOfficeWindowHooks(this); }
    ~TConsumptionWindow() override { SetOfficeWindowHooks(m_previous); }
    bool WindowExists(TOfficeWindow window) override { return window == TOfficeWindow::Spotreby; }
    QString SelectedCode(TOfficeWindow) override { return m_code; }
    void FocusTypeEditor(TOfficeWindow) override { ++Focused; }
    int Focused = 0;

private:
    QString m_code;
    TOfficeWindowHooks* m_previous;
};

// A new record of type E takes the type's last readings, prices, fee,
// advance and centre; the record's amounts; the type's totals and last
// readings after its post.
TEST_P(Consumption, RecordOfATypeAndItsAmounts)
{
    Records().Append();
    Field("Spotreba")->SetValue(u"E"_s);
    EXPECT_EQ(Field("PocStav")->AsFloat(), 5230.5);
    EXPECT_EQ(Field("PocStavSnizena")->AsFloat(), 0.0);
    EXPECT_EQ(Field("Sazba")->AsFloat(), 4.5);
    EXPECT_EQ(Field("SazbaSnizena")->AsFloat(), 2.1);
    EXPECT_EQ(Field("Pausal")->AsFloat(), 120.0);
    EXPECT_EQ(Field("Zaloha")->AsFloat(), 1500.0);
    EXPECT_EQ(Field("Stredisko")->AsString(), u"S1"_s);
    EXPECT_EQ(Field("Datum")->AsDate(), QDate::currentDate());

    // The record of the rules: 1000 to 1250 and 400 to 480.
    Field("PocStav")->SetValue(1000.0);
    Field("KonStav")->SetText(u"1250"_s);
    Field("PocStavSnizena")->SetValue(400.0);
    Field("KonStavSnizena")->SetValue(480.0);
    struct Case {
        const char* field;
        double value;
    };
    const Case amounts[] = {{"caSpotrebovano", 250}, {"caSpotrebovanoSnizena", 80}, {"caCelkemSpotrebovano", 330},
                            {"caCastka", 1125},      {"caCastkaSnizena", 168},      {"caCelkovaCastka", 1413},
                            {"caRozdil", 87}};
    Records().Post();
    for (const Case& c : amounts)
        EXPECT_NEAR(Field(c.field)->AsFloat(), c.value, 1e-9) << c.field;
    EXPECT_EQ(Field("caJednotka")->AsString(), u"kWh"_s);

    const Case totals[] = {{"CelkemZalohy", 1500},  {"Celkem", 1125},           {"CelkemSnizena", 168},
                           {"CelkemOdebrano", 250}, {"CelkemOdebranoSniz", 80}, {"PoslStav", 5230.5},
                           {"PoslStavSniz", 480}};
    for (const Case& c : totals)
        EXPECT_NEAR(Type(u"E"_s, QString::fromLatin1(c.field)).toDouble(), c.value, 1e-9) << c.field;
}

// A typed reading is rounded to two places.
TEST_P(Consumption, TypedReadingIsRoundedToTwoPlaces)
{
    Records().Append();
    Field("KonStav")->SetText(u"1234,56789"_s);
    EXPECT_DOUBLE_EQ(Field("KonStav")->AsFloat(), 1234.57);
    Records().Cancel();
}

// Changing the type of a stored record asks: no puts the old code back,
// yes keeps the new one and copies nothing; the type's editor gets the
// focus either way while the window is open.
TEST_P(Consumption, TypeChangeAsks)
{
    AddRecord(u"E"_s, QDate(2008, 2, 1), 5230.5, 5300.0);
    TConsumptionWindow window(u"E"_s);
    struct Case {
        const char* name;
        int answer;
        const char* code;
    };
    for (const Case c : {Case{"ne", IDNO, "E"}, Case{"ano", IDYES, "V"}}) {
        SCOPED_TRACE(c.name);
        TAnswers answers(c.answer, *m_shared);
        ASSERT_TRUE(Records().Locate(u"Spotreba"_s, u"E"_s));
        Records().Edit();
        Field("Spotreba")->SetValue(u"V"_s);
        EXPECT_EQ(answers.Texts, QStringList{u"Chcete změnit typ spotřeby ?"_s});
        EXPECT_EQ(Field("Spotreba")->AsString(), QString::fromLatin1(c.code));
        EXPECT_EQ(Field("Sazba")->AsFloat(), 4.5) << "nothing is copied in edit";
        Records().Cancel();
    }
    EXPECT_EQ(window.Focused, 2);
}

// An end reading below the start is refused on the field (with the window
// open) and on post.
TEST_P(Consumption, EndReadingBelowTheStartIsRefused)
{
    TRecordedDiscrepancies lists;
    const QString error =
        u"Konečný stav měřidla je menší než počáteční stav. Zkontrolujte a upravte počáteční a koncový stav."_s;
    {
        TConsumptionWindow window(u"E"_s);
        Records().Append();
        Field("Spotreba")->SetValue(u"E"_s);
        EXPECT_THROW(Field("KonStav")->SetValue(100.0), dataset::EAbort);
        EXPECT_EQ(lists.Errors, QStringList{error});
        EXPECT_TRUE(Field("KonStav")->IsNull()) << "the refused value is not taken";
        Records().Cancel();
    }
    lists.Errors.clear();
    Records().Append();
    Field("Spotreba")->SetValue(u"E"_s);
    Field("KonStav")->SetValue(100.0);
    EXPECT_THROW(Records().Post(), dataset::EAbort);
    EXPECT_EQ(lists.Errors, QStringList{error});
    Records().Cancel();
    EXPECT_EQ(CountRows(u"KSPOTREB.DB"_s), 0);
}

// The last readings never go down; the totals follow the records of the
// tracked period; deleting the last record of a type zeroes the type.
TEST_P(Consumption, LastReadingsNeverGoDownAndAnEmptiedTypeIsZeroed)
{
    SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
    AddRecord(u"V"_s, QDate(2008, 3, 1), 10.0, 50.0);
    AddRecord(u"V"_s, QDate(2007, 6, 1), 0.0, 10.0);
    EXPECT_EQ(Type(u"V"_s, u"PoslStav"_s).toDouble(), 50.0);
    EXPECT_EQ(Type(u"V"_s, u"CelkemOdebrano"_s).toDouble(), 40.0) << "only the record of the tracked period";

    ASSERT_TRUE(Records().Locate(u"KonStav"_s, 50.0));
    Records().Edit();
    Field("KonStav")->SetValue(30.0);
    Records().Post();
    EXPECT_EQ(Type(u"V"_s, u"PoslStav"_s).toDouble(), 50.0) << "a lowered end reading does not lower it";
    EXPECT_EQ(Type(u"V"_s, u"CelkemOdebrano"_s).toDouble(), 20.0);

    ASSERT_TRUE(Records().Locate(u"KonStav"_s, 10.0));
    Records().Delete();
    EXPECT_EQ(Type(u"V"_s, u"PoslStav"_s).toDouble(), 50.0);
    ASSERT_TRUE(Records().Locate(u"KonStav"_s, 30.0));
    Records().Delete();
    for (const QString& field : {u"PoslStav"_s, u"PoslStavSniz"_s, u"CelkemZalohy"_s, u"Celkem"_s, u"CelkemSnizena"_s,
                                 u"CelkemOdebrano"_s, u"CelkemOdebranoSniz"_s})
        EXPECT_EQ(Type(u"V"_s, field).toDouble(), 0.0) << field.toStdString();
}

// A type that records use is kept; one without them goes.
TEST_P(Consumption, UsedTypeIsKept)
{
    AddRecord(u"E"_s, QDate(2008, 2, 1), 5230.5, 5300.0);
    for (const QString& code : {u"E"_s, u"P"_s}) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(K().taTypySP.Locate(u"Spotreba"_s, code));
        dataset::TRefusal refusal;
        try {
            K().taTypySP.Delete();
        } catch (const dataset::ERefused& e) {
            refusal = e.Refusal();
        }
        EXPECT_EQ(refusal.Message(),
                  code == u"E"_s ? u"Nelze smazat položku, protože existují záznamy v souboru Spotřeby"_s : QString());
        EXPECT_EQ(CountRows(u"KTYPYSP.DB"_s, u"\"Spotreba\" = ?"_s, {code}), code == u"E"_s ? 1 : 0);
    }
}

}  // namespace
}  // namespace pelorn::office::test
