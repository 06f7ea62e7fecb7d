#pragma once

#include "platform/dataset/TField.h"

#include <QSet>
#include <QString>

namespace pelorn::office {

// The suffix of a data field's caption for its summary kind (" (souč)" ...),
// empty for an unknown kind.
QString PivotSummarySuffix(int summaryKind);
// The caption up to its first " (", or the whole caption without one.
QString PivotBaseCaption(const QString& caption);
// The caption the settings dialog gives a field: its base caption, with the
// suffix of its summary kind in the data area.
QString PivotNormalCaption(const QString& caption, int area, int summaryKind);

// The entries of the field menu over a field header: the moves by the
// field's place among the visible fields of its area, and the settings entry
// (with its separator) everywhere but in the filter area.
struct TPivotFieldMenuState {
    bool moveFirst = false;
    bool moveLast = false;
    bool moveLeft = false;
    bool moveRight = false;
    bool settingsVisible = false;
};
TPivotFieldMenuState PivotFieldMenuState(int area, int indexInArea, int visibleInArea);

// The enabled controls of the field settings dialog for a field's value
// type and area.
struct TPivotSetupEnabling {
    bool sorting = false;
    bool summaries = false;     // "Součet", "Průměr", "Maximum", "Minimum"
    bool countSummary = false;  // "Počet položek"
    bool topCount = false;      // "Počet prvních N položek" with its number
    bool showOthers = false;    // "Zobrazit položky mimo skupinu"
    bool groupingBox = true;    // " Skupinování "
    bool groupByValue = false;  // "Skupina tvořena stejnou hodnotou"
    bool groupByFirstChar = false;
    bool groupByDate = false;  // the eight date groupings
};
TPivotSetupEnabling PivotSetupEnablingFor(dataset::TFieldType type, int area);

}  // namespace pelorn::office

namespace pelorn::db {
class Database;
}

namespace pelorn::office {

// The fields of a table the pivot offers for a company of the bookkeeping
// letter ("H", "P" or "J"): the visible rows of the field descriptions
// (GZFIELDS of General) for the table whose ProVorm is empty or the letter.
// The table name and the letter are bound values; names come back in lower
// case, for IsAnalysisField.
QSet<QString> PivotOfferedFields(db::Database& general, const QString& tableName, const QString& letter);
// Whether a dataset field is offered, its name compared without regard to case.
bool IsAnalysisField(const QSet<QString>& offered, const QString& fieldName);

}  // namespace pelorn::office
