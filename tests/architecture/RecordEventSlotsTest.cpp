#include "architecture/RecordEventSlots.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

using namespace pelorn::architecture;
using namespace Qt::StringLiterals;

namespace {

std::string Listed(const QStringList& list) { return list.join(u'\n').toStdString(); }

// What the scan takes for a slot assigned around the rules, and what it
// leaves: the rules API, the fields' own handlers, comparisons, reads of a
// slot and comments.
TEST(RecordEventSlots, AssignmentsAndHandlersTakenOutAreFoundNothingElse)
{
    struct Case {
        const char* code;
        bool found;
    };
    const Case cases[] = {
        {"    taCenik.AfterOpen = [](TDataSet& ds) {", true},
        {"        t->OnPostError = HandlePostError;", true},
        {"    header.OnCalcFields=[this](TDataSet&) {};", true},
        {"    taObjH . BeforeInsert = guard;", true},
        {"        calc = std::exchange(table.OnCalcFields, nullptr);", true},
        {"    chain(taCenik.BeforeEdit, [](TDataSet&) {});", true},
        {"    if (table.AfterDelete)", false},
        {"    data::Rules(taCenik).On(data::TRecordEvent::AfterOpen, [](TDataSet& ds) {", false},
        {"        ds.FieldByName(u\"Mena\"_s)->OnChange = [this](TField& f) {", false},
        {"    if (table.AfterDelete == nullptr)", false},
        {"    const auto kept = table.AfterOpen;", false},
        {"    m_dataSet->AfterScroll = [this](TDataSet& ds) {", false},
        {"    // taCenik.AfterOpen = [](TDataSet&) {};", false},
        {"    /* taCenik.AfterOpen = x; */ int a = 0;", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectSlotAssignments(u"x.cpp"_s, QString::fromUtf8(c.code)).size(), c.found ? 1 : 0) << c.code;
    // A block comment over several lines hides what it holds.
    EXPECT_TRUE(DirectSlotAssignments(u"x.cpp"_s, u"/*\n  t.AfterOpen = f;\n*/\nint b;"_s).isEmpty());
    EXPECT_EQ(DirectSlotAssignments(u"x.cpp"_s, u"int a;\n\n  t.BeforePost = f;"_s),
              QStringList{u"x.cpp:3: t.BeforePost = f;"_s});
}

// The program's data modules add the rules of their tables only through
// data::Rules. Exempt are the datasets the rules do not serve: the general
// module's plain tables, the update's memory tables and the windows'
// fan-out, which joins a table's rules where it has them.
TEST(RecordEventSlots, DataModulesAssignNoRecordEventSlot)
{
    const QString root = QStringLiteral(PELORN_SOURCE_ROOT);
    const QStringList exempt{u"data/DataModG.cpp"_s, u"data/QGUpdateTables.cpp"_s, u"data/QGNotify.cpp"_s};
    const QStringList sources = DataModuleSources(root, exempt);
    ASSERT_GT(sources.size(), 100);
    ASSERT_TRUE(sources.contains(u"invoicing/data/DataModSHeader.cpp"_s));
    ASSERT_TRUE(sources.contains(u"warehouse/data/DataModSObj.cpp"_s));
    QStringList found;
    for (const QString& source : sources) {
        QFile file(QDir(root).filePath(source));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << source.toStdString();
        found << DirectSlotAssignments(source, QString::fromUtf8(file.readAll()));
    }
    EXPECT_TRUE(found.isEmpty()) << Listed(found);
}

}  // namespace
