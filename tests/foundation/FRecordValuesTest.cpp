/*
 * Works on the values of records: the next value of a field, whole records copied out and in,
 * duplication from the previous record, and templates kept as text. Duplication is the delicate
 * part, since it has to read another record while the current one may be half typed, and must
 * leave its state and typed values alone. The fixture opens four invoices whose numbers follow
 * each other, so a value shows which record it came from.
 */
#include "foundation/FRecordValues.h"

#include "foundation/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"

#include "platform/dataset/EngineAdapter.h"
#include "platform/dataset/TMemTable.h"
#include "platform/dataset/TTable.h"

#include <gtest/gtest.h>

using namespace pelorn;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TFieldType;

namespace {

class Values : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            auto tx = db.Database().begin();
            // Keys are 10, 20, 30 and 40, with names N1 to N4 and series R1 to R4. The gaps leave
            // room for a new key between two records.
            for (int i = 1; i <= 4; ++i)
                db.AddFaktura(i * 10, QStringLiteral("N%1").arg(i), QStringLiteral("R%1").arg(i));
            tx.commit();
        }
        t.SetTableName(QStringLiteral("FAKTURY.DB"));
        t.SetDisplayLabel(QStringLiteral("Faktury"));
        t.SetConfirmUsrPost(false);
        t.Open();
    }
    dataset::TField* F(const char* name) { return t.FieldByName(QString::fromLatin1(name)); }

    test::TDataTestDb db;
    TFTable t{&db.Database()};
};

}  // namespace

TEST_F(Values, IncFieldValueGivesTheNextValueOfEachType)
{
    // An empty date becomes 1 January of the current year, so the expected value has to follow the
    // clock.
    const int year = QDate::currentDate().year();
    struct Case {
        const char* field;
        QVariant value;
        QVariant next;
    };
    // Text counts in its digits and keeps what stands before them: "A099" gives "A100". "99" may
    // grow to "100" because the field holds four characters. A boolean flips, and a date with time
    // moves by one day and keeps the time.
    const std::vector<Case> cases = {
        {"Cislo", QVariant(), QStringLiteral("0000")},
        {"Cislo", QStringLiteral("A099"), QStringLiteral("A100")},
        {"Cislo", QStringLiteral("0041"), QStringLiteral("0042")},
        {"Cislo", QStringLiteral("99"), QStringLiteral("100")},
        {"Pocet", QVariant(), qint64(0)},
        {"Pocet", 41, qint64(42)},
        {"Castka", QVariant(), 0.0},
        {"Castka", 2.5, 3.5},
        {"Aktivni", QVariant(), false},
        {"Aktivni", true, false},
        {"Datum", QVariant(), QDate(year, 1, 1)},
        {"Datum", QDate(2008, 2, 28), QDate(2008, 2, 29)},
        {"Zmeneno", QDateTime(QDate(2008, 12, 31), QTime(10, 0)), QDateTime(QDate(2009, 1, 1), QTime(10, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toString().toStdString());
        EXPECT_EQ(IncFieldValue(F(c.field), c.value), c.next);
    }
}

TEST_F(Values, IncFieldValueRefusesANumberThatWouldNotFitInsteadOfWrapping)
{
    try {
        // The next value, 10000, has five characters and the field holds four, so an error is
        // raised where cutting or wrapping would produce a wrong number.
        IncFieldValue(F("Cislo"), QStringLiteral("9999"));
        FAIL() << "9999 was incremented";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Hodnotu 9999 položky Cislo nelze dále zvyšovat: další hodnota by přesáhla 4 znaků."));
    }
    EXPECT_THROW(IncFieldValue(F("Cislo"), QStringLiteral("ZZZZ")), ERangeError);
}

TEST(ValuesTypes, IncFieldValueOfATimeFieldIsAnInternalError)
{
    dataset::TMemTable m;
    m.AddFieldDef(QStringLiteral("Cas"), TFieldType::ftTime);
    m.Open();
    try {
        // A time field has no next value here, so asking for one is treated as a mistake of the
        // caller and not of the data.
        IncFieldValue(m.FieldByName(QStringLiteral("Cas")), QVariant());
        FAIL() << "no error";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.message(), QStringLiteral("neznamy typ v IncFieldValue"));
    }
}

TEST(ValuesTypes, SameVariantValueComparesScalarsAndArrays)
{
    struct Case {
        QVariant a, b;
        bool same;
    };
    // An unset value and a null are different values, and numbers compare across types (1 and
    // 1.0). Lists must agree in length and item by item, nested lists included; two empty lists do
    // not count as the same.
    const std::vector<Case> cases = {
        {QVariant(), QVariant(), true},
        {QVariant(), VarNull(), false},
        {VarNull(), VarNull(), true},
        {VarNull(), 0, false},
        {1, 1.0, true},
        {1, 2, false},
        {QStringLiteral("a"), QStringLiteral("a"), true},
        {QStringLiteral("a"), QStringLiteral("A"), false},
        {QVariantList(), QVariantList(), false},
        {QVariantList({1, QStringLiteral("x")}), QVariantList({1, QStringLiteral("x")}), true},
        {QVariantList({1, QStringLiteral("x")}), QVariantList({1, QStringLiteral("y")}), false},
        {QVariantList({1}), QVariantList({1, 2}), false},
        {QVariantList({1}), 1, false},
        {QVariantList({QVariantList({1, 2})}), QVariantList({QVariantList({1, 2})}), true},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(SameVariantValue(cases[i].a, cases[i].b), cases[i].same) << "case " << i;
}

TEST_F(Values, RecordImagesGoOutAndBackIn)
{
    const QVariantList image = RecordToVarArray(&t);
    ASSERT_EQ(image.size(), t.FieldCount());
    // The image is ordered by field index, and a null field stays null in it.
    EXPECT_EQ(image[0], QVariant(10));
    EXPECT_TRUE(VarIsNull(image[t.FieldByName(QStringLiteral("Datum"))->Index()]));
    t.Last();
    t.Edit();
    // Writes over the last record, key and nulls included, which is why the table has to be in
    // edit first. The cancel below discards it all.
    VarArrayToRecord(&t, image);
    EXPECT_EQ(F("Klic")->AsInteger(), 10);
    EXPECT_EQ(F("Nazev")->AsString(), QStringLiteral("N1"));
    EXPECT_TRUE(F("Datum")->IsNull());
    t.Cancel();

    dataset::TMemTable m;
    m.AddFieldDef(QStringLiteral("Nazev"), TFieldType::ftString, 30);
    m.AddFieldDef(QStringLiteral("Jiny"), TFieldType::ftInteger);
    m.Open();
    m.Append();
    m.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("před"));
    m.FieldByName(QStringLiteral("Jiny"))->SetAsInteger(5);
    // Fields are paired by name. After the cancel t still stands on its last record, hence N4, and
    // Jiny has no partner in t and keeps its 5.
    CopyRecordValues(&t, &m);
    EXPECT_EQ(m.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("N4"));
    EXPECT_EQ(m.FieldByName(QStringLiteral("Jiny"))->AsInteger(), 5);
    m.Cancel();
}

TEST_F(Values, FieldAsFloatAndCapabilities)
{
    // A null amount counts as zero.
    EXPECT_EQ(FieldAsFloat(F("Castka")), 0.0);
    t.Edit();
    F("Castka")->SetAsFloat(12.5);
    // Text is read with a space between thousands and a decimal comma, so this gives 1234.5. Text
    // that is no number gives 0 without an error.
    F("Nazev")->SetAsString(QStringLiteral("1 234,5"));
    EXPECT_EQ(FieldAsFloat(F("Castka")), 12.5);
    EXPECT_EQ(FieldAsFloat(F("Nazev")), 1234.5);
    F("Nazev")->SetAsString(QStringLiteral("abc"));
    EXPECT_EQ(FieldAsFloat(F("Nazev")), 0.0);
    t.Cancel();

    EXPECT_TRUE(CanSortByField(F("Nazev")));
    EXPECT_FALSE(CanSortByField(F("Poznamka")));
    EXPECT_FALSE(CanSearchByField(nullptr));
    EXPECT_FALSE(CanFilterByField(F("Poznamka")));
    EXPECT_TRUE(CanTabField(F("Poznamka")));
    EXPECT_TRUE(CanDuplicateField(F("Nazev")));
    F("Nazev")->SetReadOnly(true);
    EXPECT_FALSE(CanDuplicateField(F("Nazev")));
    F("Nazev")->SetReadOnly(false);
    // The handler has the last word for each field: Rada is refused although nothing else about it
    // changed.
    t.OnAskCanDuplicate = [](TFTable&, dataset::TField* f, bool& can) {
        can = f->FieldName() != QStringLiteral("Rada");
    };
    EXPECT_TRUE(CanDuplicateField(F("Nazev")));
    EXPECT_FALSE(CanDuplicateField(F("Rada")));
}

TEST_F(Values, DataSetCaptionPrefersTheDisplayLabel)
{
    EXPECT_EQ(DataSetCaption(&t), QStringLiteral("Faktury"));
    t.SetDisplayLabel(QString());
    EXPECT_EQ(DataSetCaption(&t), QString());
    t.SetDisplayLabel(QStringLiteral("FAKTURY.DB"));
    EXPECT_EQ(DataSetCaption(&t), QStringLiteral("FAKTURY.DB"));
    // No display label is set on this table, so its component name serves as the caption.
    dataset::TMemTable m;
    m.SetName(QStringLiteral("mtPrenos"));
    EXPECT_EQ(DataSetCaption(&m), QStringLiteral("mtPrenos"));
}

TEST_F(Values, DuplicationWhileAppendingTakesTheLastRecordAndKeepsTypedValues)
{
    int beforeInsert = 0;
    t.BeforeInsert = [&](TDataSet&) { ++beforeInsert; };
    t.Last();
    // Puts the table into insert state by itself, which is the single BeforeInsert counted below.
    t.SetAppendMode(true);
    F("Klic")->SetAsInteger(50);
    F("Cislo")->SetAsString(QStringLiteral("0007"));
    int tagSeen = -1;
    // The query sees the value before it is written. It leaves its bool untouched, and the copy
    // goes ahead, so permission is the default. The table's Tag is 100 while the query runs and 0
    // again afterwards.
    const bool done = DuplicateFromPreviousRecord(&t, F("Rada"), [&](dataset::TField*, const QVariant& v, bool&) {
        tagSeen = t.Tag();
        EXPECT_EQ(v, QVariant(QStringLiteral("R4")));
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(tagSeen, 100);
    EXPECT_EQ(t.Tag(), 0);
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    EXPECT_EQ(F("Rada")->AsString(), QStringLiteral("R4"));
    EXPECT_EQ(F("Klic")->AsInteger(), 50);
    EXPECT_EQ(F("Cislo")->AsString(), QStringLiteral("0007"));
    EXPECT_TRUE(t.AppendMode());
    // Still one: the duplication did not start a second insert to get its value.
    EXPECT_EQ(beforeInsert, 1);
    t.SetAppendMode(false);
}

TEST_F(Values, DuplicationInEditTakesThePreviousRecordWithoutLeavingTheEdit)
{
    // A refusal in BeforeEdit after the first edit: re-entering the record
    // would fail, so the duplication must not leave it.
    int beforeEdit = 0;
    t.BeforeEdit = [&](TDataSet&) {
        if (++beforeEdit > 1)
            dataset::Abort();
    };
    // The record before 30 is 20, which carries R2.
    t.Locate(QStringLiteral("Klic"), 30);
    t.Edit();
    F("Nazev")->SetAsString(QStringLiteral("Rozepsáno"));
    EXPECT_TRUE(DuplicateFromPreviousRecord(&t, F("Rada"), nullptr));
    EXPECT_EQ(t.State(), TDataSetState::dsEdit);
    EXPECT_EQ(F("Rada")->AsString(), QStringLiteral("R2"));
    EXPECT_EQ(F("Nazev")->AsString(), QStringLiteral("Rozepsáno"));
    EXPECT_EQ(beforeEdit, 1);
    t.Post();
    // A second table reads what was posted, so the check does not rest on the buffer of t.
    dataset::TTable r(&db.Database());
    r.SetTableName(QStringLiteral("FAKTURY"));
    r.Open();
    ASSERT_TRUE(r.Locate(QStringLiteral("Klic"), 30));
    EXPECT_EQ(r.FieldByName(QStringLiteral("Rada"))->AsString(), QStringLiteral("R2"));
    EXPECT_EQ(r.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Rozepsáno"));
}

TEST_F(Values, DuplicationWhileInsertingBeforeARecordTakesTheOneAboveIt)
{
    t.Locate(QStringLiteral("Klic"), 30);
    // Insert places the new record above 30, so its neighbour above is 20 with N2, not the last
    // record as when appending.
    t.Insert();
    F("Klic")->SetAsInteger(25);
    EXPECT_TRUE(DuplicateFromPreviousRecord(&t, F("Nazev"), nullptr));
    EXPECT_EQ(F("Nazev")->AsString(), QStringLiteral("N2"));
    EXPECT_EQ(F("Klic")->AsInteger(), 25);
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    t.Cancel();
}

TEST_F(Values, DuplicationInBrowseEditsTheRecordAndOnTheFirstRecordDoesNothing)
{
    t.Locate(QStringLiteral("Klic"), 20);
    // From browse the call opens the edit itself and leaves it open, so posting or cancelling is
    // up to the caller.
    EXPECT_TRUE(DuplicateFromPreviousRecord(&t, F("Nazev"), nullptr));
    EXPECT_EQ(t.State(), TDataSetState::dsEdit);
    EXPECT_EQ(F("Nazev")->AsString(), QStringLiteral("N1"));
    t.Cancel();
    t.First();
    // The first record has none before it. The answer is false, and no edit may be opened for
    // nothing.
    EXPECT_FALSE(DuplicateFromPreviousRecord(&t, F("Nazev"), nullptr));
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
}

TEST(ValuesEmpty, DuplicationIntoAnEmptyTableFindsNothing)
{
    test::TDataTestDb db;
    TFTable t(&db.Database());
    t.SetTableName(QStringLiteral("FAKTURY.DB"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("První"));
    // An empty table has no record to copy from; the new record stays open with the typed name.
    EXPECT_FALSE(DuplicateFromPreviousRecord(&t, t.FieldByName(QStringLiteral("Rada")), nullptr));
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("První"));
    EXPECT_EQ(t.Tag(), 0);
    t.Cancel();
}

TEST_F(Values, DuplicationRefusedByTheQueryLeavesTheField)
{
    t.Locate(QStringLiteral("Klic"), 20);
    t.Edit();
    F("Nazev")->SetAsString(QStringLiteral("Vlastní"));
    // Both ways to refuse give false: the query passed in the call, and then the table's own
    // handler, even though no query is passed.
    EXPECT_FALSE(DuplicateFromPreviousRecord(
        &t, F("Nazev"), [](dataset::TField*, const QVariant&, bool& canRewrite) { canRewrite = false; }));
    EXPECT_EQ(F("Nazev")->AsString(), QStringLiteral("Vlastní"));
    t.OnAskCanDuplicate = [](TFTable&, dataset::TField*, bool& can) { can = false; };
    EXPECT_FALSE(DuplicateFromPreviousRecord(&t, F("Nazev"), nullptr));
    EXPECT_EQ(F("Nazev")->AsString(), QStringLiteral("Vlastní"));
    t.Cancel();
}

// A template copies a record's values into a new one: the key and the
// stamps never, a missing name kept or cleared as the caller asks, the
// first line of a name counting, the held rules quiet meanwhile.
TEST_F(Values, RecordTemplatesRoundTripAndFillByTheCallersRules)
{
    ASSERT_TRUE(t.Locate(QStringLiteral("Klic"), 20, {}));
    QStringList lines;
    AppendRecordLines(t, QStringLiteral("@1"), lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("@1Nazev=N2"))) << lines.join(u'|').toStdString();

    // The three kinds of line end are mixed on purpose. Names are looked up in capitals, and Nazev
    // occurs twice, so "Vzor" wins over "Druhý".
    const QString text = QStringLiteral("Klic=999\r\nNazev=Vzor\nRADA=X1\nNazev=Druhý\rUID=7");
    const QHash<QString, QString> values = TemplateValues(text);
    EXPECT_EQ(values.value(QStringLiteral("NAZEV")), QStringLiteral("Vzor"));
    EXPECT_EQ(values.value(QStringLiteral("RADA")), QStringLiteral("X1"));

    const QStringList kept = KeyAndStampFields(t);
    for (const char* name : {"KLIC", "UID", "UZIVATEL", "ZMENENO"})
        EXPECT_TRUE(kept.contains(QString::fromLatin1(name))) << name;

    struct Case {
        TMissingTemplateValue missing;
        bool cisloKept;
    };
    for (const Case c : {Case{TMissingTemplateValue::Keep, true}, Case{TMissingTemplateValue::Clear, false}}) {
        SCOPED_TRACE(c.cisloKept ? "keep" : "clear");
        int changes = 0;
        F("Nazev")->OnChange = [&changes](dataset::TField&) { ++changes; };
        t.Edit();
        F("Cislo")->SetAsString(QStringLiteral("0077"));
        F("UID")->SetAsInteger(5);
        // The counter is cleared after the preparing edits, so only changes made by the fill could
        // count.
        changes = 0;
        // Klic=999 and UID=7 are in the template, but both fields are in kept, so 20 and 5 stay.
        // Cislo is not in the template at all: "0077" survives Keep and is emptied by Clear.
        FillFromTemplate(t, values, kept, c.missing, dataset::heFieldChange);
        EXPECT_EQ(changes, 0) << "a held change rule ran";
        EXPECT_EQ(F("Klic")->AsInteger(), 20);
        EXPECT_EQ(F("Nazev")->AsString(), QStringLiteral("Vzor"));
        EXPECT_EQ(F("Rada")->AsString(), QStringLiteral("X1"));
        EXPECT_EQ(F("UID")->AsInteger(), 5);
        EXPECT_EQ(F("Cislo")->AsString(), c.cisloKept ? QStringLiteral("0077") : QString());
        t.Cancel();
        // The handler refers to changes, which ends with this pass of the loop, so it has to be
        // removed before that.
        F("Nazev")->OnChange = nullptr;
    }
}
