#include "reports/engine/QqrExpr.h"
#include "reports/forms/QFEditorPredlohy.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace pelorn::reports {
namespace {

using namespace Qt::StringLiterals;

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

}  // namespace
}  // namespace pelorn::reports
