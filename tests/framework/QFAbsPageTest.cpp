#include "framework/QFAbsPage.h"

#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSource.h"
#include "framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// A page with a grid over a table of its own, embedded in a host window.
class TTestPage : public TfmAbsPage {
public:
    explicit TTestPage(QWidget* parent) : TfmAbsPage(parent)
    {
        setObjectName(QStringLiteral("fmTestPage"));
        Table.SetName(QStringLiteral("taTest"));
        Source.SetDataSet(&Table);
        Grid = new TFDBGrid(PageArea());
        Grid->SetDataSource(&Source);
    }
    QString GetIniFileName() override { return TestIniFileName(); }
    TFTable Table;
    dataset::TDataSource Source;
    TFDBGrid* Grid;
};

TEST(AbsPage, EmbeddedPageScrollsAndKeepsNoSettings)
{
    TTestIni ini;
    TLoggedOnUser user;
    TTestForm host;
    auto* page = new TTestPage(&host);
    page->Create();
    EXPECT_EQ(page->parentWidget(), &host);
    EXPECT_EQ(page->sbAllPage()->widget(), page->PageArea());
    EXPECT_EQ(page->sbAllPage()->frameShape(), QFrame::NoFrame);
    page->DoFormDestroy();
    delete page;
    // A logged-on user's window writes its section; the page wrote none.
    TExIniFile file(TestIniFileName());
    QStringList keys;
    file.ReadSection(QStringLiteral("fmTestPage"), keys);
    EXPECT_TRUE(keys.isEmpty()) << keys.join(u',').toStdString();
}

TEST(AbsPage, MarkColourGoesToTheTablesOfThePage)
{
    TTestIni ini;
    TTestForm host;
    TTestPage page(&host);
    page.SetColorSel(0x00FF00);
    EXPECT_EQ(page.ColorSel(), 0x00FF00u);
    EXPECT_EQ(page.Table.MarkColor(), 0x00FF00u);
    // The same colour again changes nothing, not even a table set otherwise.
    page.Table.SetMarkColor(0x0000FF);
    page.SetColorSel(0x00FF00);
    EXPECT_EQ(page.Table.MarkColor(), 0x0000FFu);
}

}  // namespace
}  // namespace pelorn::shell::test
