#pragma once

#include <QString>

namespace pelorn::dataset {
class TDataSource;
}

// The few questions the windows ask the field information registry, in one
// place: the grid, the labels, the edits and the popup menu go through
// these calls, so that the registry's own interface is used from one unit.

namespace pelorn {

class TFFieldsInfo;
class TFDBGrid;
class TFLabel;

namespace fi {

// Sort states of a field.
inline constexpr int kOrderNone = 0;
inline constexpr int kOrderAsc = 1;
inline constexpr int kOrderDesc = 2;

bool IsActive(TFFieldsInfo* info);
dataset::TDataSource* DataSource(TFFieldsInfo* info);
bool HasItem(TFFieldsInfo* info, const QString& fieldName);
bool IsTabulator(TFFieldsInfo* info, const QString& fieldName);
bool IsDuplicate(TFFieldsInfo* info, const QString& fieldName);
int TabulatorCount(TFFieldsInfo* info);
bool HasDuplicates(TFFieldsInfo* info);
// The order state and the position in the sort order (-1 when not ordered).
int GetFieldOrder(TFFieldsInfo* info, const QString& fieldName, int& position);
int NextOrderState(TFFieldsInfo* info, const QString& fieldName, bool append);
void SetOrder(TFFieldsInfo* info, const QString& fieldName, int order, bool append);
void ReOrderDataSet(TFFieldsInfo* info);
void SetTabelator(TFFieldsInfo* info, const QString& fieldName, bool value);
void SetDuplikace(TFFieldsInfo* info, const QString& fieldName, bool value);

void AddGrid(TFFieldsInfo* info, TFDBGrid* grid);
void RemoveGrid(TFFieldsInfo* info, TFDBGrid* grid);
void AddLabel(TFFieldsInfo* info, TFLabel* label);
void RemoveLabel(TFFieldsInfo* info, TFLabel* label);

}  // namespace fi
}  // namespace pelorn
