/*
 * Checks the search for the next control to focus, and some helpers for object names, rich text
 * and data controls. Most focus tests call FindNextFocusControl on a small grid of edits and
 * compare the returned widget, so the focus itself never has to move. Tab-order modes follow the
 * order of creation, geometric modes follow the positions. The last test adds data-bound edits,
 * where flags in a shared TFFieldsInfo narrow down which controls count.
 */
#include "foundation/forms/FSysUtils.h"

#include "foundation/FFieldsInfo.h"
#include "foundation/forms/FDBCtrls.h"

#include "DataControlsSupport.h"
#include "FormsTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace pelorn {
namespace {

// Edits placed by hand:   a (10,10)   b (120,10)
//                         c (10,40)   d (120,40)
// and a button after them in tab order.
class FocusFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        form.resize(300, 120);
        // The table holds the addresses of the member pointers, so the loop fills a to d while
        // creating them in the tab order the tests rely on.
        for (auto [e, x, y] : {std::tuple{&a, 10, 10}, {&b, 120, 10}, {&c, 10, 40}, {&d, 120, 40}}) {
            *e = new QLineEdit(&form);
            (*e)->setGeometry(x, y, 100, 22);
        }
        button = new QPushButton(QStringLiteral("OK"), &form);
        button->setGeometry(10, 80, 60, 24);
        test::ShowActive(&form);
    }

    // The application exists before the window member is made.
    bool m_appReady = (test::EnsureApp(), true);
    QWidget form;
    QLineEdit *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(FocusFixture, TabOrderModes)
{
    // Of the modes given as bare numbers, 130 leads from a to b as fmNext does, while 6 and 127
    // leave the focus where it is.
    const struct {
        QWidget* from;
        int mode;
        QWidget* expected;
    } cases[] = {
        {b, fmFirst, a},    {b, fmLast, d}, {a, fmNext, b}, {b, fmNext, c},
        {b, fmPrevious, a}, {d, fmNext, d},  // no wrap at the end (the button is no candidate)
        {a, fmPrevious, a}, {a, 130, b},    {a, 6, a},      {a, 127, a},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        // With nowhere to go the function returns the starting control, not null.
        EXPECT_EQ(FindNextFocusControl(k.from, k.mode), k.expected);
    }
}

TEST_F(FocusFixture, GeometricModes)
{
    EXPECT_EQ(FindNextFocusControl(a, fmBelow), c);
    EXPECT_EQ(FindNextFocusControl(d, fmAbove), b);
    EXPECT_EQ(FindNextFocusControl(a, fmAbove), a);
    // One pixel of overlap is not enough.
    c->setGeometry(109, 40, 100, 22);
    EXPECT_EQ(FindNextFocusControl(a, fmBelow), a);
    // a covers x from 10 to 109. A control starting at 109 shares one pixel column with it, one
    // starting at 108 shares two, and that is enough to count as below.
    c->setGeometry(108, 40, 100, 22);
    EXPECT_EQ(FindNextFocusControl(a, fmBelow), c);
}

TEST_F(FocusFixture, UnfocusableControlsAreSkipped)
{
    b->setEnabled(false);
    EXPECT_EQ(FindNextFocusControl(a, fmNext), c);
    // b is still disabled here, so with c hidden the search has to pass over both to reach d.
    c->hide();
    EXPECT_EQ(FindNextFocusControl(a, fmNext), d);
}

TEST(SetUniqueComponentName, AddsTheFirstFreeNumber)
{
    QObject parent;
    (new QObject(&parent))->setObjectName(QStringLiteral("edit"));
    (new QObject(&parent))->setObjectName(QStringLiteral("edit2"));
    auto* o = new QObject(&parent);
    // "edit" and "edit2" are taken by siblings. The result is edit3 although "edit1" is free, so 1
    // is not tried as a suffix.
    SetUniqueComponentName(o, QStringLiteral("edit"));
    EXPECT_EQ(o->objectName(), QStringLiteral("edit3"));
}

TEST(RichEditRoutines, AppendReturnsTheLinesBefore)
{
    test::EnsureApp();
    QTextEdit edit;
    // The return value is the number of lines before the call, so an empty document gives 0.
    EXPECT_EQ(RichEditAppendLine(&edit, QStringLiteral("první")), 0);
    EXPECT_EQ(RichEditAppendLine(&edit, QStringLiteral("druhý")), 1);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("první\ndruhý"));
    // The text is read as HTML: the tags become formatting and vanish from the plain text.
    RichEditSetText(&edit, QStringLiteral("<b>tučně</b>"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("tučně"));
    EXPECT_TRUE(RichEditGetText(&edit).contains(QStringLiteral("tučně")));
}

// With tab-order fields in effect, the edits of unflagged fields are skipped.
TEST(FieldTabOrder, OnlyFlaggedFieldsAreVisited)
{
    test::TFirmyData data;
    TFFieldsInfo info;
    info.SetDataSource(&data.Source());
    QWidget form;
    std::vector<TFDBEdit*> edits;
    int y = 10;
    for (const char* name : {"Nazev", "Mesto", "Castka"}) {
        auto* e = new TFDBEdit(&form);
        e->SetDataSource(&data.Source());
        e->SetDataField(QLatin1String(name));
        e->SetFieldsInfo(&info);
        // The edits sit below each other at y = 10, 40 and 70, so tab order and geometry agree.
        e->setGeometry(10, y, 120, 22);
        y += 30;
        edits.push_back(e);
    }
    test::ShowActive(&form);
    // As long as no field is flagged, every edit counts, so Mesto comes next.
    EXPECT_EQ(FindNextFocusControl(edits[0], fmNext), edits[1]);
    // The first flags switch the restriction on: Mesto has none and is skipped forwards, backwards
    // and by position.
    info.SetTabelator(QStringLiteral("Nazev"), true);
    info.SetTabelator(QStringLiteral("Castka"), true);
    EXPECT_EQ(FindNextFocusControl(edits[0], fmNext), edits[2]);
    EXPECT_EQ(FindNextFocusControl(edits[2], fmPrevious), edits[0]);
    EXPECT_EQ(FindNextFocusControl(edits[0], fmBelow), edits[2]);
    TInterfaceToMarkedRows* marks = nullptr;
    TFFieldsInfo* fi = nullptr;
    dataset::TField* field = nullptr;
    // The three variables are filled by reference. Mesto being unflagged does not matter here; its
    // field is still found.
    GetControlDataInfo(edits[1], marks, fi, field);
    EXPECT_EQ(fi, &info);
    EXPECT_EQ(field, data.Table().FieldByName(QStringLiteral("Mesto")));
    ASSERT_NE(marks, nullptr);
    EXPECT_TRUE(marks->HasMarkedRows());
}

}  // namespace
}  // namespace pelorn
