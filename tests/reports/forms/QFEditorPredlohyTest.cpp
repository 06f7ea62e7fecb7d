/*
 * Drives the template editor through its widgets and public calls, without showing the window. One
 * test compares the function tree with the function library; the other opens a shipped sheet of
 * labels, changes the column count and a field's width, saves, and reads the file back. Edits show
 * in the editor's Report() first and reach the disk with Save(). Table, sources and editor are
 * linked by plain pointers, so they are declared in that order and destroyed in reverse.
 */
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QFEditorPredlohy.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::reports {
namespace {

using namespace Qt::StringLiterals;

// Looks at direct children only and compares the whole text of column 0. A null parent gives null,
// so a failed lookup ends in the caller's assertion and not in a crash.
QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

// The editor lists the function registry by category: each function's
// syntax line as its heading, the rest of its description as explanation.
TEST(TemplateEditorFunctionList, ShowsEveryFunctionUnderItsCategoryWithSyntaxAndExplanation)
{
    // Registered before the editor is built, since its tree is compared with the whole library
    // below. The part of the description before the bar is expected as the heading, the part after
    // it as the explanation.
    qr::RegisterReportFunction(
        u"EditorTestCastka"_s, u"EditorTestCastka(<X>)|Vrací částku X slovy"_s, u"7N"_s,
        [](const std::vector<qr::TQrValue>& a, qr::TQrEvalContext&) { return a[0]; }, {1}, qr::TQrKind::Text,
        u"Společné funkce programu"_s);
    qr::TQrReport report;
    report.Title = u"Zkouška"_s;
    TfmEditorPredlohy editor(report, u"zkouska.qr2"_s, nullptr);

    QTreeWidgetItem* root = editor.tvFunkce->invisibleRootItem();
    QStringList categories;
    int functions = 0;
    for (int i = 0; i < root->childCount(); ++i) {
        categories << root->child(i)->text(0);
        functions += root->child(i)->childCount();
    }
    EXPECT_EQ(functions, int(qr::TQrFunctionLibrary::Instance().Entries().size()));
    // Zero removed also means that the list still lines up with the top-level items, which the
    // lookup by index below relies on.
    EXPECT_EQ(categories.removeDuplicates(), 0);
    for (const QString& c : {u"Logické"_s, u"Statistické"_s, u"Datum & čas"_s, u"Společné funkce programu"_s})
        EXPECT_TRUE(categories.contains(c)) << c.toStdString();

    const struct {
        QString category, syntax, explanation;
    } shown[] = {
        {u"Statistické"_s, u"SUM(<X>)"_s, u"Součet hodnot X za vytištěné záznamy"_s},
        {u"Logické"_s, u"IF(<podmínka>, <hodnota1>, <hodnota2>)"_s,
         u"Vrací hodnotu1, platí-li podmínka, jinak hodnotu2"_s},
        {u"Společné funkce programu"_s, u"EditorTestCastka(<X>)"_s, u"Vrací částku X slovy"_s},
        {u"Společné funkce programu"_s, u"RepDatum"_s,
         u"Vrací dnešní datum v závislosti na nastavení parametru firmy."_s},
    };
    for (const auto& s : shown) {
        SCOPED_TRACE(s.syntax.toStdString());
        const int at = categories.indexOf(s.category);
        ASSERT_GE(at, 0);
        QTreeWidgetItem* item = Child(root->child(at), s.syntax);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(1), s.explanation);
    }
}

// The columns panel over the shipped sheet of price-list labels: the count
// of columns, the width of one, and the label fields that no longer fit a
// narrower column; a change redraws the page and is saved with the
// template, a refused count changes nothing.
TEST(TemplateEditorColumns, ShowsAndChangesTheColumnsOfASheetOfLabels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The template is read from the shipped folder but saved under this scratch name, so Save()
    // leaves the shipped file alone.
    const QString file = QDir(dir.path()).filePath(u"StitkyCenik.qr2"_s);
    const qr::TQrReport shipped =
        qr::LoadTemplateFile(QStringLiteral(PELORN_SHIPPED_REPORTS) + u"/Sklady/Cenik/Predlohy/StitkyCenik.qr2"_s);
    // The widths below rest on this count: 3 columns of 70 mm make 210 mm, and 210 / 4 = 52.5 mm.
    ASSERT_EQ(shipped.Columns, 3);
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= 8; ++i)
        rows.push_back({u"Šroub M%1"_s.arg(i), u"S%1"_s.arg(i), u"859000000%1"_s.arg(i), 12.5 * i});
    auto stitky = qr::test::MakeTable(u"Stitky"_s,
                                      {{u"Nazev"_s, dataset::TFieldType::ftString, 40},
                                       {u"PolozkaSkladu"_s, dataset::TFieldType::ftString, 20},
                                       {u"CarovyKod"_s, dataset::TFieldType::ftString, 20},
                                       {u"ProdejniCena"_s, dataset::TFieldType::ftFloat}},
                                      rows);
    qr::TQrDataSources sources;
    sources.Add(u"Stitky"_s, stitky.get());
    qr::test::Measurer();
    TfmEditorPredlohy editor(shipped, file, &sources);

    EXPECT_EQ(editor.seSloupce->value(), 3);
    EXPECT_EQ(editor.laSirkaSloupce->text(), u"Šířka sloupce: 70 mm"_s);
    // isHidden() is used because the editor is never shown; isVisible() would be false whether or
    // not the label was hidden.
    EXPECT_TRUE(editor.laPresahSloupce->isHidden());
    const QImage threeColumns = editor.PreviewImage();
    ASSERT_FALSE(threeColumns.isNull());

    editor.seSloupce->setValue(4);
    EXPECT_EQ(editor.Report().Columns, 4);
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.laSirkaSloupce->text(), u"Šířka sloupce: 52,5 mm"_s);
    EXPECT_FALSE(editor.laPresahSloupce->isHidden());
    EXPECT_EQ(editor.laPresahSloupce->text(),
              u"Přesahují šířku sloupce: Stitek.Nazev, Stitek.PolozkaSkladu, Stitek.CarovyKod, Stitek.Cena"_s);
    EXPECT_GT(qr::test::ImageDifference(threeColumns, editor.PreviewImage()), 0.0);

    // At 45 mm this field fits the 52.5 mm column, so it alone leaves the list of overflowing
    // fields.
    ASSERT_TRUE(editor.SelectItem(u"Nazev"_s));
    ASSERT_TRUE(editor.SetProperty(u"Width"_s, u"45"_s));
    EXPECT_EQ(editor.laPresahSloupce->text(),
              u"Přesahují šířku sloupce: Stitek.PolozkaSkladu, Stitek.CarovyKod, Stitek.Cena"_s);

    {
        shell::test::TRecordingBoxes boxes;
        // One above the limit, 11 in the message; the report and the spin box must both stay at 4.
        EXPECT_FALSE(editor.SetColumns(qr::kMaxTemplateColumns + 1));
        EXPECT_EQ(boxes.Texts, QStringList{u"Hodnota '11' není pro vlastnost Počet sloupců platná."_s});
    }
    EXPECT_EQ(editor.Report().Columns, 4);
    EXPECT_EQ(editor.seSloupce->value(), 4);

    ASSERT_TRUE(editor.Save());
    qr::TQrReport saved = qr::LoadTemplateFile(file);
    EXPECT_EQ(saved.Columns, 4);
    EXPECT_DOUBLE_EQ(saved.FindComponent(u"Nazev"_s)->Width, 45);
}

}  // namespace
}  // namespace pelorn::reports
