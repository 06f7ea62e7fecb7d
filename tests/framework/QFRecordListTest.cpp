/*
 * Tests the record list opened directly over a query, in its two forms: SelectFromRecordList,
 * which returns the values of the chosen row, and ShowRecordList, which answers only true or
 * false. Each test has its own database with two partners. The user's part is queued with
 * WhenModal before the call, because the call does not return until the list is closed. Besides
 * the choice itself, the tests cover bound parameters, the empty result, column labels taken from
 * other tables and a failing query.
 */
#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/db/Database.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "framework/QFRecordList.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace pelorn::shell::test {
namespace {

// Sends a real double click to the middle of a cell. visualRect answers in viewport coordinates,
// so the event goes to the viewport and not to the grid itself. The row counts from 0 and must
// exist in the model.
void DoubleClickRow(TfmRecordList* form, int row)
{
    QAbstractItemView* grid = form->FDBGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// A small partner table in a database file of its own.
class RecordList : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        db.setPath(dir.filePath(QStringLiteral("firmy.db")));
        // The file does not exist yet, so the create option has to be set before open.
        DatabaseOptions options = db.options();
        options.create = true;
        db.setOptions(options);
        db.open();
        db.exec(QStringLiteral("CREATE TABLE Firmy (Kod TEXT, Nazev TEXT, Obrat REAL)"));
        db.exec(QStringLiteral("INSERT INTO Firmy VALUES (?, ?, ?)"),
                {QStringLiteral("ONEIL"), QStringLiteral("O'Neil a syn"), 1500.5});
        db.exec(QStringLiteral("INSERT INTO Firmy VALUES (?, ?, ?)"),
                {QStringLiteral("ZLUT"), QStringLiteral("Žluťoučký kůň"), 20.0});
    }

    // The name travels as the value of :Nazev and never becomes part of the SQL text, so quotes in
    // it need no escaping.
    TRecordListQuery ByName(const QString& name)
    {
        return {&db,
                QStringLiteral("SELECT Kod, Nazev, Obrat FROM Firmy WHERE Nazev = :Nazev"),
                {{QStringLiteral("Nazev"), name}}};
    }
    TRecordListQuery All() { return {&db, QStringLiteral("SELECT Kod, Nazev, Obrat FROM Firmy ORDER BY Kod"), {}}; }

    using DatabaseOptions = db::DatabaseOptions;
    // Declared before the database on purpose or not, the order matters: members are destroyed in
    // reverse, so the connection goes before the directory with its file.
    QTemporaryDir dir;
    db::Database db{QStringLiteral("FIRMY")};
};

TEST_F(RecordList, ValueWithAnApostropheIsBoundAndTheRowIsChosen)
{
    QVariantList values;
    WhenModal([](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Výběr firmy"));
        EXPECT_TRUE(form->FDBGrid1->isVisible());
        EXPECT_FALSE(form->paMsg->isVisible());
        EXPECT_EQ(form->btOK->text(), QStringLiteral("&Vybrat"));
        EXPECT_EQ(form->btOK->width(), 75);
        EXPECT_TRUE(form->btOK->isDefault());
        EXPECT_EQ(form->btCancel->text(), QStringLiteral("&Zavřít"));
        // The query matches one partner only, so OK takes that row without any selection first.
        form->btOK->click();
    });
    ASSERT_TRUE(
        SelectFromRecordList(QStringLiteral("Výběr firmy"), ByName(QStringLiteral("O'Neil a syn")), {}, false, values));
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values.at(0).toString(), QStringLiteral("ONEIL"));
    EXPECT_EQ(values.at(1).toString(), QStringLiteral("O'Neil a syn"));
    EXPECT_DOUBLE_EQ(values.at(2).toDouble(), 1500.5);
}

TEST_F(RecordList, EmptyResultShowsTheMessageAndOnlyZavrit)
{
    // The old entry must be gone afterwards: a call that finds nothing empties values.
    QVariantList values{1};
    WhenModal([](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->paMsg->text(), QStringLiteral("Nenalezen žádný odpovídající záznam."));
        EXPECT_FALSE(form->FDBGrid1->isVisible());
        EXPECT_FALSE(form->btOK->isVisible());
        EXPECT_TRUE(form->btCancel->isDefault());
        // Return reaches Zavřít because it is the default button while OK is hidden.
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_FALSE(
        SelectFromRecordList(QStringLiteral("Výběr"), ByName(QStringLiteral("' OR 1=1 --")), {}, false, values));
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(RecordList, OpenRecordModeHasTheWiderButtonAndDoubleClickConfirms)
{
    QVariantList values;
    WhenModal([](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->btOK->text(), QStringLiteral("&Otevřít záznam"));
        EXPECT_EQ(form->btOK->width(), 95);
        // The rows are ordered by Kod, so row 0 is ONEIL and row 1 is ZLUT.
        DoubleClickRow(form, 1);
    });
    ASSERT_TRUE(SelectFromRecordList(QStringLiteral("Firmy"), All(), {}, true, values));
    EXPECT_EQ(values.value(0).toString(), QStringLiteral("ZLUT"));
}

TEST_F(RecordList, ShowRecordListAnswersWithoutAWindowWhenEmpty)
{
    // Nothing is queued with WhenModal here, as no window may appear. An empty result answers
    // true, the same as a confirmed list, so true does not prove that a row was shown.
    EXPECT_TRUE(ShowRecordList(QStringLiteral("Firmy"), ByName(QStringLiteral("nikdo")), {}));

    WhenModal([](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->btOK->isVisible());
        EXPECT_TRUE(form->btCancel->isDefault());
        form->btCancel->click();
    });
    // Closing the list with Zavřít answers false, which sets it apart from the empty result above.
    EXPECT_FALSE(ShowRecordList(QStringLiteral("Firmy"), All(), {}));

    WhenModal([](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        DoubleClickRow(form, 0);
    });
    EXPECT_TRUE(ShowRecordList(QStringLiteral("Firmy"), All(), {})) << "a double click presses the hidden OK";
}

TEST_F(RecordList, ColumnsTakeLabelsAndFormatsOfTheTables)
{
    dataset::TQuery first(&db);
    first.SetSQL(QStringLiteral("SELECT Kod, Obrat FROM Firmy"));
    first.Open();
    first.FieldByName(QStringLiteral("Kod"))->SetDisplayLabel(QStringLiteral("Zkratka"));
    // The label equals the field name, so for this column only the display format can show that
    // the table was used.
    first.FieldByName(QStringLiteral("Obrat"))->SetDisplayLabel(QStringLiteral("Obrat"));
    first.FieldByName(QStringLiteral("Obrat"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
    dataset::TQuery second(&db);
    second.SetSQL(QStringLiteral("SELECT Kod FROM Firmy"));
    second.Open();
    second.FieldByName(QStringLiteral("Kod"))->SetDisplayLabel(QStringLiteral("Kód firmy"));
    // A table that has no title of its own for a column takes none away.
    dataset::TQuery third(&db);
    third.SetSQL(QStringLiteral("SELECT Kod FROM Firmy"));
    third.Open();

    QStringList labels;
    QString format;
    WhenModal([&](QWidget* w) {
        auto* form = qobject_cast<TfmRecordList*>(w);
        ASSERT_NE(form, nullptr);
        // Read while the list is open, from the form's own query.
        for (int i = 0; i < form->Q().FieldCount(); ++i)
            labels << form->Q().Fields(i)->DisplayLabel();
        format = form->Q().FieldByName(QStringLiteral("Obrat"))->DisplayFormat();
        form->btCancel->click();
    });
    QVariantList values;
    EXPECT_FALSE(SelectFromRecordList(QStringLiteral("Firmy"), All(), {&first, &second, &third}, false, values));
    // Kod is titled "Zkratka" by the first table and "Kód firmy" by the second, and the later one
    // wins; the third sets no label and changes nothing. Nazev occurs in none of them and keeps
    // its name.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Kód firmy"), QStringLiteral("Nazev"), QStringLiteral("Obrat")}))
        << "later tables override earlier ones; a column without a table field keeps its own label";
    // Only the first table has Obrat, so its format survives the tables that follow.
    EXPECT_EQ(format, QStringLiteral("#,##0.00"));
}

TEST_F(RecordList, QueryErrorReachesTheCallerAndRestoresTheWaitCursor)
{
    const int nesting = WaitCursorNesting();
    QVariantList values;
    // The table in the query does not exist, so opening fails before a list could be shown. Any
    // exception type is accepted; what counts is that it gets through to the caller.
    EXPECT_ANY_THROW(SelectFromRecordList(QStringLiteral("Firmy"), {&db, QStringLiteral("SELECT * FROM Neni"), {}}, {},
                                          false, values));
    // An unequal depth would mean that the failed call left the wait cursor switched on.
    EXPECT_EQ(WaitCursorNesting(), nesting);
}

}  // namespace
}  // namespace pelorn::shell::test
