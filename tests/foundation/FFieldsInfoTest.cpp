/*
 * Checks how TFFieldsInfo keeps a sort order and per-field flags for a data set and turns the
 * order into a table index. The fixture fills a small database, opens a table on it and binds the
 * object through a data source. Tests then state an order with SetOrder, apply it with
 * ReOrderDataSet, and compare the table's index name, the order reported and the rows read. Fake
 * grids and labels record the notifications they get.
 */
#include "foundation/FFieldsInfo.h"

#include "foundation/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/SystemTestSupport.h"

#include "platform/dataset/TTable.h"
#include "platform/db/TableDef.h"

#include <gtest/gtest.h>

using namespace pelorn;

namespace {

// Counts each kind of notification separately, so a test can tell a layout change from a tab stop
// change and see which field was meant.
class TFakeGrid : public TFieldsInfoGrid {
public:
    QString FieldsInfoGridName() const override { return QStringLiteral("grFaktury"); }
    void FieldsInfoLayoutChanged() override { ++layout; }
    void FieldsInfoTabStopsChanged() override { ++tabStops; }
    void FieldsInfoFieldChanged(const QString& fieldName) override { fields << fieldName; }
    void FieldsInfoDestroyed() override { destroyed = true; }
    int layout = 0, tabStops = 0;
    QStringList fields;
    bool destroyed = false;
};

class TFakeLabel : public TFieldsInfoLabel {
public:
    explicit TFakeLabel(QString field) : m_field(std::move(field)) {}
    QString FieldsInfoLabelCaption() const override { return QStringLiteral("&") + m_field; }
    QString FieldsInfoFieldName() const override { return m_field; }
    void FieldsInfoFlagsChanged() override { ++flags; }
    void FieldsInfoDestroyed() override { destroyed = true; }
    int flags = 0;
    bool destroyed = false;

private:
    QString m_field;
};

class FieldsInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureCoreApp();
        {
            auto tx = db.Database().begin();
            // Row i gets key i + 1, "FA" for odd i and "FB" for even i, and 5 - i padded to four
            // digits. Cyril thus has 1, FB, 0005 and Dan 5, FB, 0001, so sorting by key, name or
            // number gives three different row orders.
            const QStringList names = {QStringLiteral("Cyril"), QStringLiteral("adam"), QStringLiteral("Bohouš"),
                                       QStringLiteral("Čeněk"), QStringLiteral("Dan")};
            for (int i = 0; i < names.size(); ++i) {
                db.AddFaktura(i + 1, names[i], i % 2 ? QStringLiteral("FA") : QStringLiteral("FB"),
                              QStringLiteral("%1").arg(5 - i, 4, 10, QLatin1Char('0')));
                // The texts run against the row number, T3, T2, T1 for r = 1, 2, 3, so a sort by
                // Text differs from entry order.
                for (int r = 1; r <= 3; ++r)
                    db.AddPolozka(i + 1, r, QStringLiteral("T%1").arg(4 - r));
            }
            tx.commit();
        }
        t.SetTableName(QStringLiteral("FAKTURY.DB"));
        t.Open();
        fi.SetName(QStringLiteral("fiFaktury"));
        fi.SetDataSource(&source);
    }
    // Walks the whole table in its current index order and leaves the cursor at the end, so a
    // caller that needs a certain row must locate it again.
    QStringList Names()
    {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(QStringLiteral("Nazev"))->AsString();
        return out;
    }
    void Sort(const QString& field, quint8 order, bool append = false)
    {
        fi.SetOrder(field, order, append);
        fi.ReOrderDataSet();
    }

    // The order of these members matters: each depends on an earlier one, and destruction runs
    // backwards, so fi goes before the source, table and database.
    test::TDataTestDb db;
    TFTable t{&db.Database()};
    dataset::TDataSource source{&t};
    TFFieldsInfo fi;
};

template <class F>
QString AssertionOf(F fn)
{
    try {
        fn();
    } catch (const EAssertionFailed& e) {
        return e.message();
    }
    return QStringLiteral("<none>");
}

}  // namespace

TEST_F(FieldsInfo, ItemsFollowTheDataSetsFields)
{
    EXPECT_TRUE(fi.IsActive());
    EXPECT_EQ(fi.Count(), t.FieldCount());
    int index = -1;
    ASSERT_NE(fi.FindItem(QStringLiteral("Nazev"), &index), nullptr);
    EXPECT_EQ(index, 3);
    // The lookup is exact in case, and a miss overwrites index with -1, so the 3 from the earlier
    // hit does not linger.
    EXPECT_EQ(fi.FindItem(QStringLiteral("nazev"), &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(fi.OrderedCount(), 0);
}

TEST_F(FieldsInfo, TitleClicksCycleAscendingDescendingAndNone)
{
    int reordered = 0;
    fi.OnReOrderDataSet = [&](TFFieldsInfo&) { ++reordered; };
    // NextOrderState only tells what a click would lead to; Sort must carry it out before the next
    // question. For a single field the answers run 1 (ascending), 2 (descending), 0 (none).
    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Nazev"), false), 1);
    Sort(QStringLiteral("Nazev"), 1);
    EXPECT_EQ(t.IndexName(), QStringLiteral("ixNazev"));
    EXPECT_EQ(Names(), QStringList({"adam", "Bohouš", "Cyril", "Čeněk", "Dan"}));
    // -2 is neither a real position nor the -1 reported for an unsorted field, so the checks prove
    // that GetFieldOrder writes the value.
    int position = -2;
    EXPECT_EQ(fi.GetFieldOrder(QStringLiteral("Nazev"), position), 1);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(reordered, 1);

    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Nazev"), false), 2);
    Sort(QStringLiteral("Nazev"), 2);
    EXPECT_EQ(t.IndexName(), QStringLiteral("PracIndex"));
    EXPECT_EQ(Names(), QStringList({"Dan", "Čeněk", "Cyril", "Bohouš", "adam"}));
    EXPECT_EQ(fi.GetFieldOrder(QStringLiteral("Nazev"), position), 2);
    EXPECT_EQ(reordered, 2);

    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Nazev"), false), 0);
    Sort(QStringLiteral("Nazev"), 0);
    // With no order left the index name is empty and the rows come back in key order, as SetUp
    // added them.
    EXPECT_EQ(t.IndexName(), QString());
    EXPECT_EQ(fi.OrderedCount(), 0);
    EXPECT_EQ(Names(), QStringList({"Cyril", "adam", "Bohouš", "Čeněk", "Dan"}));
    EXPECT_EQ(fi.GetFieldOrder(QStringLiteral("Nazev"), position), 0);
    EXPECT_EQ(position, -1);
}

TEST_F(FieldsInfo, NextOrderStateRules)
{
    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Neni"), false), 0);
    fi.SetOrder(QStringLiteral("Rada"), 1, false);
    fi.SetOrder(QStringLiteral("Cislo"), 2, true);
    // With a sort of two fields a plain click starts ascending.
    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Cislo"), false), 1);
    // With true the clicked field moves on in its own cycle although two fields are sorted: Cislo
    // goes from 2 to 0, the unsorted Nazev from 0 to 1.
    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Cislo"), true), 0);
    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Nazev"), true), 1);
    // In this mode a plain click no longer restarts at 1 when two fields are sorted: Cislo goes
    // from 2 to 0 and Rada from 1 to 2.
    fi.SetUseWrkQuery(true);
    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Cislo"), false), 0);
    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Rada"), false), 2);
    EXPECT_EQ(fi.NextOrderState(QStringLiteral("Nazev"), false), 1);
}

TEST_F(FieldsInfo, ShiftClickAppendsAndTheFirstFieldGivesTheDirection)
{
    fi.SetOrder(QStringLiteral("Rada"), 2, false);
    fi.SetOrder(QStringLiteral("Nazev"), 1, true);
    EXPECT_EQ(fi.OrderFieldNames(), QStringLiteral("Rada;Nazev"));
    // The stated order may mix directions, but the options follow the first field: Rada's 2 gives
    // ixDescending although Nazev asked for 1.
    EXPECT_EQ(fi.OrderOptions(), unsigned(db::ixDescending));
    EXPECT_EQ(fi.OrderText(), QStringLiteral("Rada DESC,Nazev ASC"));
    fi.ReOrderDataSet();
    EXPECT_EQ(t.IndexName(), QStringLiteral("PracIndex"));
    // The FB rows come first, then the FA rows, with names descending inside each group. The order
    // text now says Nazev DESC, in line with what was applied.
    EXPECT_EQ(Names(), QStringList({"Dan", "Cyril", "Bohouš", "Čeněk", "adam"}));
    EXPECT_EQ(fi.OrderText(), QStringLiteral("Rada DESC,Nazev DESC"));
}

TEST_F(FieldsInfo, AnIndexThatBeginsWithTheFieldsIsUsedInsteadOfAWorkIndex)
{
    Sort(QStringLiteral("Rada"), 1);
    // ixRada sorts by Rada and then Cislo, so it already serves a sort by Rada and no PracIndex is
    // built.
    EXPECT_EQ(t.IndexName(), QStringLiteral("ixRada"));
    const auto& indexes = t.TableDef().indexes;
    EXPECT_TRUE(std::none_of(indexes.begin(), indexes.end(),
                             [](const db::IndexDef& ix) { return ix.name == QStringLiteral("PracIndex"); }));
    // The items show what the table really uses: the whole index.
    EXPECT_EQ(fi.OrderFieldNames(), QStringLiteral("Rada;Cislo"));
}

TEST_F(FieldsInfo, MarkedRowsSurviveAReSort)
{
    for (const QString& name : {QStringLiteral("adam"), QStringLiteral("Dan")}) {
        t.Locate(QStringLiteral("Nazev"), name);
        t.MarkedRows().SetMarked(true);
    }
    test::TRecordingMsgBoxes boxes(IDOK);
    Sort(QStringLiteral("Cislo"), 2);
    // The streamed text is evaluated only when the check fails, so Boxes[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text.toStdString();
    EXPECT_EQ(t.IndexName(), QStringLiteral("PracIndex"));
    QStringList marked;
    for (t.FirstMarked(); !t.EofMarked(); t.NextMarked())
        marked << t.FieldByName(QStringLiteral("Nazev"))->AsString();
    // Makes the check independent of the order of the walk. Case is ignored because a plain
    // comparison would put "Dan" before "adam".
    marked.sort(Qt::CaseInsensitive);
    EXPECT_EQ(marked, QStringList({"adam", "Dan"}));
}

TEST_F(FieldsInfo, ADetailKeepsItsMasterFieldsLeadingTheSort)
{
    TFTable detail(&db.Database());
    detail.SetTableName(QStringLiteral("POLOZKY.DB"));
    detail.SetMasterFields(QStringLiteral("Klic"));
    detail.SetMasterSource(&source);
    detail.Open();
    dataset::TDataSource detailSource(&detail);
    TFFieldsInfo dfi;
    dfi.SetDataSource(&detailSource);
    dfi.SetOrder(QStringLiteral("Text"), 1, false);
    // The linking field is put in front of the requested Text, which keeps the rows of one master
    // together in the index. The detail then yields three rows, not all fifteen.
    EXPECT_EQ(dfi.OrderFieldNames(), QStringLiteral("Faktura;Text"));
    dfi.ReOrderDataSet();
    QStringList texts;
    for (detail.First(); !detail.Eof(); detail.Next())
        texts << detail.FieldByName(QStringLiteral("Text"))->AsString();
    EXPECT_EQ(texts, QStringList({"T1", "T2", "T3"}));
    EXPECT_EQ(detail.IndexName(), QStringLiteral("PracIndex"));
}

TEST_F(FieldsInfo, AnIndexChangedBehindItsBackIsReadAgain)
{
    TFakeGrid grid;
    fi.AddGrid(&grid);
    t.SetIndexName(QStringLiteral("ixRada"));
    EXPECT_EQ(fi.OrderFieldNames(), QStringLiteral("Rada;Cislo"));
    EXPECT_GT(grid.layout, 0);
    // grid is local while fi belongs to the fixture and lives longer, so the grid must leave the
    // list before it goes out of scope.
    fi.RemoveGrid(&grid);
}

TEST_F(FieldsInfo, FlagsAreSharedAndSurviveClosingTheDataSet)
{
    TFakeGrid grid;
    TFakeLabel nazev(QStringLiteral("Nazev")), rada(QStringLiteral("Rada"));
    fi.AddGrid(&grid);
    fi.AddLabel(&nazev);
    fi.AddLabel(&rada);
    fi.SetTabelator(QStringLiteral("Nazev"), true);
    fi.SetDuplikace(QStringLiteral("Nazev"), true);
    // Repeating a value already set sends nothing, so the three calls give the grid two field
    // entries and the Nazev label two calls.
    fi.SetDuplikace(QStringLiteral("Nazev"), true);
    EXPECT_EQ(grid.tabStops, 1);
    EXPECT_EQ(grid.fields, QStringList({"Nazev", "Nazev"}));
    EXPECT_EQ(nazev.flags, 2);
    EXPECT_EQ(rada.flags, 0);
    EXPECT_EQ(fi.TabulatorCount(), 1);
    EXPECT_TRUE(fi.HasDuplicates());

    t.Close();
    // While the table is closed the flag reads as false, yet it is remembered and returns with
    // Open.
    EXPECT_FALSE(fi.IsTabulator(QStringLiteral("Nazev")));
    t.Open();
    bool duplicate = false, tabulator = false;
    fi.GetFlags(QStringLiteral("Nazev"), duplicate, tabulator);
    EXPECT_TRUE(duplicate);
    EXPECT_TRUE(tabulator);
    EXPECT_FALSE(fi.IsTabulator(QStringLiteral("Rada")));
    fi.RemoveLabel(&rada);
    fi.RemoveLabel(&nazev);
    fi.RemoveGrid(&grid);
}

TEST_F(FieldsInfo, ProgrammingErrorsAreAsserted)
{
    TFakeGrid grid;
    TFakeLabel label(QStringLiteral("Nazev"));
    EXPECT_EQ(AssertionOf([&] { fi.SetTabelator(QStringLiteral("Neni"), true); }),
              QStringLiteral("SetTabelator: udaj Neni nenalezen"));
    EXPECT_EQ(AssertionOf([&] { fi.SetDuplikace(QStringLiteral("Neni"), true); }),
              QStringLiteral("SetDuplikace: udaj Neni nenalezen"));
    int pos = 0;
    EXPECT_EQ(AssertionOf([&] { fi.GetFieldOrder(QStringLiteral("Neni"), pos); }),
              QStringLiteral("chyba: neaktualizovany seznam"));
    EXPECT_EQ(AssertionOf([&] { fi.RemoveGrid(&grid); }),
              QStringLiteral("RemoveGrid: pokus odstranit nezarazenou mrizku <grFaktury>"));
    EXPECT_EQ(AssertionOf([&] { fi.RemoveGrid(nullptr); }), QStringLiteral("RemoveGrid: AGrid je nil"));
    EXPECT_EQ(AssertionOf([&] { fi.RemoveLabel(&label); }), QStringLiteral("RemoveLabel: nezarazeny TLabel <&Nazev>"));
    fi.AddGrid(&grid);
    fi.AddLabel(&label);
    EXPECT_EQ(AssertionOf([&] { fi.AddGrid(&grid); }), QStringLiteral("Pokus o duplicitni zarazeni mrizky do seznamu"));
    EXPECT_EQ(AssertionOf([&] { fi.AddLabel(&label); }), QStringLiteral("AddLabel: duplicitni vyskyt TLabel=&Nazev"));
    EXPECT_EQ(AssertionOf([&] { fi.AddLabel(nullptr); }), QStringLiteral("AddLabel: ALabel neni TFLabel"));
    {
        // Both objects now sit in two lists. The destructor of other notifies them, but their
        // places in fi stay, so the removals at the end still succeed, even with the table closed.
        TFFieldsInfo other;
        other.AddGrid(&grid);
        other.AddLabel(&label);
    }
    EXPECT_TRUE(grid.destroyed);
    EXPECT_TRUE(label.destroyed);
    t.Close();
    EXPECT_EQ(AssertionOf([&] { fi.SetOrder(QStringLiteral("Nazev"), 1, false); }),
              QStringLiteral("SetOrder: DataSet neni aktivni"));
    fi.RemoveGrid(&grid);
    fi.RemoveLabel(&label);
}

// The table has one field and no key. SetOrder accepts the order, but ReOrderDataSet cannot apply
// it, reports that in a message box instead of throwing, and leaves no field ordered.
TEST(FieldsInfoNoKey, AReSortThatCannotBeAppliedIsReported)
{
    test::EnsureCoreApp();
    test::TDataTestDb db;
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("BEZKLICE.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 20);
    db.Database().createTable(b.Finish());
    TFTable t(&db.Database());
    t.SetTableName(QStringLiteral("BEZKLICE.DB"));
    t.Open();
    dataset::TDataSource source(&t);
    TFFieldsInfo fi;
    fi.SetDataSource(&source);
    test::TRecordingMsgBoxes boxes(IDOK);
    fi.SetOrder(QStringLiteral("Nazev"), 1, false);
    fi.ReOrderDataSet();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Chyba: nepodařilo se setřídit podle \n'Nazev ASC'"));
    EXPECT_EQ(fi.OrderedCount(), 0);
}
