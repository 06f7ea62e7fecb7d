/*
 * Checks the rules behind a pivot table's field captions, field menus, setup controls and offered
 * fields. The first tests run tables of cases through functions that need nothing but their
 * arguments. The last test builds a temporary database of field descriptions, because the offered
 * fields are read from there, and then hands the resulting set to IsAnalysisField. The loops use
 * EXPECT checks, so one failed case is reported with its inputs and the remaining cases still run.
 */
#include "office/pivot/QPivotSettings.h"

#include "office/pivot/QPivotEngine.h"

#include <gtest/gtest.h>

#include <array>

using namespace pelorn;
using namespace pelorn::office;
using dataset::TFieldType;

namespace {

TEST(PivotSettings, CaptionsKeepOneSuffixOfTheirSummary)
{
    // The old suffix goes before a new one is added: "Částka (souč)" is cut to "Částka", then
    // psAverage in paData makes it "Částka (prům)". In paRow and paColumn the cut base is the
    // whole result, whatever the kind.
    const struct {
        const char* caption;
        int area;
        int kind;
        const char* expected;
    } cases[] = {
        {"Částka (souč)", paData, psAverage, "Částka (prům)"},  // "Průměr" on a sum field
        {"Částka (prům)", paData, psSum, "Částka (souč)"},      // then "Součet": no second suffix
        {"Částka", paData, psCount, "Částka (poč)"},
        {"Částka (max)", paData, psMin, "Částka (min)"},
        {"Částka (souč)", paData, psMax, "Částka (max)"},
        {"Účet (souč)", paRow, psSum, "Účet"},  // outside the data area no suffix
        {"Účet", paColumn, psSum, "Účet"},
        {"Datum (den) (souč)", paData, psSum, "Datum (souč)"},  // the base ends at the first " ("
    };
    for (const auto& c : cases)
        EXPECT_EQ(PivotNormalCaption(QString::fromUtf8(c.caption), c.area, c.kind), QString::fromUtf8(c.expected))
            << c.caption;
}

TEST(PivotSettings, FieldMenuFollowsThePlaceInTheArea)
{
    // The index counts from 0. moveFirst and moveLeft need a field before this one, moveLast and
    // moveRight one after it, so index 2 of 3 can only go back and a lone field cannot move.
    // settingsVisible follows the area instead: it is off in paFilter.
    const struct {
        int area, index, count;
        bool first, last, left, right, settings;
    } cases[] = {
        {paRow, 0, 1, false, false, false, false, true},
        {paRow, 0, 3, false, true, false, true, true},
        {paColumn, 1, 3, true, true, true, true, true},
        {paData, 2, 3, true, false, true, false, true},  // the last: no "Přesun vpravo"
        {paFilter, 0, 2, false, true, false, true, false},
    };
    for (const auto& c : cases) {
        const auto s = PivotFieldMenuState(c.area, c.index, c.count);
        // The parentheses around each std::array keep the preprocessor from splitting the macro's
        // arguments at the inner commas.
        EXPECT_EQ((std::array{s.moveFirst, s.moveLast, s.moveLeft, s.moveRight, s.settingsVisible}),
                  (std::array{c.first, c.last, c.left, c.right, c.settings}))
            << c.area << " " << c.index << "/" << c.count;
    }
}

TEST(PivotSettings, SetupControlsByValueTypeAndArea)
{
    // sorting, summaries, count, top, others, grouping box, by value, by first char, by date
    using Row = std::array<bool, 9>;
    // A text in paData can only be counted, so its summaries flag is off while its count flag is
    // on. The grouping box flag is separate from the grouping choices: for that same field the box
    // is on and the three choices are off.
    const struct {
        TFieldType type;
        int area;
        Row enabled;
    } cases[] = {
        {TFieldType::ftString, paRow, {true, false, false, true, true, true, true, true, false}},
        {TFieldType::ftString, paData, {false, false, true, false, false, true, false, false, false}},
        {TFieldType::ftString, paFilter, {false, false, false, false, false, true, false, false, false}},
        {TFieldType::ftDate, paColumn, {true, false, false, true, true, true, true, false, true}},
        {TFieldType::ftDateTime, paData, {false, true, true, false, false, true, false, false, false}},
        {TFieldType::ftFloat, paData, {false, true, true, false, false, false, false, false, false}},
        {TFieldType::ftFloat, paRow, {true, false, false, true, true, true, true, false, false}},
        {TFieldType::ftInteger, paFilter, {false, false, false, false, false, true, false, false, false}},
    };
    for (const auto& c : cases) {
        const auto e = PivotSetupEnablingFor(c.type, c.area);
        // The members must stand in the order of the Row columns. They are all bool, so a swapped
        // pair would still compile and compare the wrong flags.
        const Row got = {e.sorting,     e.summaries,    e.countSummary,     e.topCount,   e.showOthers,
                         e.groupingBox, e.groupByValue, e.groupByFirstChar, e.groupByDate};
        EXPECT_EQ(got, c.enabled) << int(c.type) << " area " << c.area;
    }
}

}  // namespace

#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QTemporaryDir>

namespace {

TEST(PivotSettings, OfferedFieldsFollowTheDescriptions)
{
    // Declared before the database, so it is destroyed after it and the directory is removed last.
    QTemporaryDir dir;
    db::Database general(QStringLiteral("PivotGeneral"));
    db::DatabaseOptions o = db::Database::defaultOptions();
    // Must be set before open(), because the new directory holds no database file yet.
    o.create = true;
    general.setOptions(o);
    general.setPath(dir.filePath(QStringLiteral("general.db")));
    general.open();
    // Only the description table is created. It has to exist before requireTable asks for it
    // below.
    for (const auto& def : tables::TablesG1())
        if (def.name.compare(QStringLiteral("GZFields.DB"), Qt::CaseInsensitive) == 0)
            general.createTable(def);
    // Poradi is hidden although its empty ProVorm would fit every kind. The apostrophe in O'HARA
    // would end a quoted SQL text early if the name were pasted in unescaped.
    const struct {
        const char* table;
        const char* field;
        const char* proVorm;
        bool visible;
    } rows[] = {
        {"CDENIK", "UcetMD", "", true},       {"CDENIK", "Celkem", "P", true}, {"CDENIK", "Poradi", "", false},
        {"CDENIK", "KdyUcPripad", "J", true}, {"O'HARA", "Jmeno", "", true},
    };
    // r has to be a reference into the array: its distance from the start becomes FieldOrder, 1
    // for Celkem.
    for (const auto& r : rows)
        general.exec(
            db::SqlBuilder::insert(general.requireTable(QStringLiteral("GZFields.DB")),
                                   {QStringLiteral("TableName"), QStringLiteral("FieldName"), QStringLiteral("ProVorm"),
                                    QStringLiteral("FieldOrder"), QStringLiteral("Visible")},
                                   {QString::fromLatin1(r.table), QString::fromLatin1(r.field),
                                    QString::fromLatin1(r.proVorm), int(&r - rows), r.visible}));
    // Table names match in any case, and the offered field names come back in lower case. For "H"
    // no row has its own letter, so only UcetMD with its empty ProVorm is left.
    const struct {
        const char* table;
        const char* letter;
        QSet<QString> offered;
    } cases[] = {
        {"Cdenik", "P", {"ucetmd", "celkem"}},       // an empty ProVorm applies to every kind
        {"Cdenik", "J", {"ucetmd", "kdyucpripad"}},  // a "P" row is not for single-entry books
        {"Cdenik", "H", {"ucetmd"}},
        {"Lrozvrh", "P", {}},  // a table without descriptions offers nothing
        {"o'hara", "P", {"jmeno"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PivotOfferedFields(general, QString::fromLatin1(c.table), QString::fromLatin1(c.letter)), c.offered)
            << c.table << " " << c.letter;
    const auto offered = PivotOfferedFields(general, QStringLiteral("CDENIK"), QStringLiteral("P"));
    // The set holds "ucetmd", so the field name asked for is matched in any case too.
    EXPECT_TRUE(IsAnalysisField(offered, QStringLiteral("UCETMD")));
    EXPECT_FALSE(IsAnalysisField(offered, QStringLiteral("Poradi")));
}

}  // namespace
