/*
 * Works out a pivot field's caption, its menu and the choices of its setup, and reads which fields
 * of a table are offered for analysis. The caption, menu and setup functions depend on their
 * arguments alone. PivotOfferedFields stores names in lower case, and IsAnalysisField relies on
 * that when it looks one up.
 */
#include "office/pivot/QPivotSettings.h"

#include "office/pivot/QPivotEngine.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

namespace pelorn::office {

// Each suffix starts with " (", the mark PivotBaseCaption cuts at; a new one must do the same to
// come off again.
QString PivotSummarySuffix(int summaryKind)
{
    switch (summaryKind) {
        case psSum:
            return QStringLiteral(" (souč)");
        case psAverage:
            return QStringLiteral(" (prům)");
        case psMax:
            return QStringLiteral(" (max)");
        case psMin:
            return QStringLiteral(" (min)");
        case psCount:
            return QStringLiteral(" (poč)");
        default:
            return {};
    }
}

QString PivotBaseCaption(const QString& caption)
{
    // The cut is at the first " (", so a bracketed part of the caption itself goes too; a bracket
    // without a blank before it stays.
    const int at = caption.indexOf(QStringLiteral(" ("));
    return at < 0 ? caption : caption.left(at);
}

QString PivotNormalCaption(const QString& caption, int area, int summaryKind)
{
    // Taking the old suffix off first keeps suffixes from piling up: "X (souč)" with psMax in the
    // data area becomes "X (max)", and "X" in any other area.
    return PivotBaseCaption(caption) + (area == paData ? PivotSummarySuffix(summaryKind) : QString());
}

TPivotFieldMenuState PivotFieldMenuState(int area, int indexInArea, int visibleInArea)
{
    TPivotFieldMenuState s;
    s.moveFirst = indexInArea > 0;
    s.moveLast = visibleInArea > 1 && indexInArea < visibleInArea - 1;
    s.moveLeft = indexInArea > 0;
    // In an area of three, index 0 can move right and index 2 cannot. With a count of 0 this
    // compares with -1 and is false.
    s.moveRight = indexInArea < visibleInArea - 1;
    s.settingsVisible = area != paFilter;
    return s;
}

TPivotSetupEnabling PivotSetupEnablingFor(dataset::TFieldType type, int area)
{
    using dataset::TFieldType;
    // The base state, then the value type, then the area, later steps overriding earlier ones.
    TPivotSetupEnabling e;
    e.sorting = true;
    e.topCount = true;
    e.showOthers = true;
    e.groupByValue = true;
    // The type is tested before the area, so a text in the data area gets the count but not the
    // other summaries.
    if (type == TFieldType::ftString || type == TFieldType::ftMemo) {
        e.countSummary = true;
        e.groupByFirstChar = true;
    } else if (type == TFieldType::ftDate || type == TFieldType::ftDateTime) {
        e.summaries = e.countSummary = true;
        e.groupByDate = true;
    } else if (area == paData) {
        e.summaries = e.countSummary = true;
        e.groupingBox = false;
    } else {
        e.groupingBox = true;
    }
    // A data field keeps the summaries its type allowed; row and column fields lose them but keep
    // the grouping choices. For paNone the state from the type stands.
    if (area == paFilter || area == paData) {
        if (area == paFilter)
            e.summaries = e.countSummary = false;
        e.sorting = e.topCount = e.showOthers = false;
        e.groupByValue = e.groupByFirstChar = e.groupByDate = false;
    } else if (area == paColumn || area == paRow) {
        e.sorting = true;
        e.summaries = e.countSummary = false;
    }
    return e;
}

QSet<QString> PivotOfferedFields(db::Database& general, const QString& tableName, const QString& letter)
{
    // The descriptions name their tables in capitals.
    db::SqlBuilder q;
    q.raw(QStringLiteral("select "))
        .identList({QStringLiteral("FieldName"), QStringLiteral("Visible"), QStringLiteral("ProVorm")})
        .raw(QStringLiteral(" from "))
        .ident(general.requireTable(QStringLiteral("GZFIELDS.DB")))
        .raw(QStringLiteral(" where "))
        .ident(QStringLiteral("TableName"))
        .raw(QStringLiteral(" = "))
        .value(tableName.toUpper());
    QSet<QString> offered;
    auto st = general.prepare(q);
    while (st.next()) {
        const QString proVorm = st.text(2);
        // An empty ProVorm holds for every letter. One passing row is enough to offer a field,
        // even when other rows for it fail.
        if (st.boolean(1) && (proVorm.isEmpty() || proVorm == letter))
            offered.insert(st.text(0).toLower());
    }
    return offered;
}

bool IsAnalysisField(const QSet<QString>& offered, const QString& fieldName)
{
    return offered.contains(fieldName.toLower());
}

}  // namespace pelorn::office
