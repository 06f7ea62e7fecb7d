/*
 * Forwards calls to a TFFieldsInfo and gives the queries and setters a defined result when the
 * pointer is null: false, nullptr, 0 or kOrderNone, or no action. The calls that register and
 * remove grids and labels have no such fallback and need a real object.
 */
#include "foundation/forms/FFieldsInfoLink.h"

#include "foundation/FFieldsInfo.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FStdCtrls.h"

namespace pelorn::fi {

bool IsActive(TFFieldsInfo* info) { return info && info->IsActive(); }

dataset::TDataSource* DataSource(TFFieldsInfo* info) { return info ? info->DataSource() : nullptr; }

bool HasItem(TFFieldsInfo* info, const QString& fieldName) { return info && info->FindItem(fieldName); }

bool IsTabulator(TFFieldsInfo* info, const QString& fieldName) { return info && info->IsTabulator(fieldName); }

bool IsDuplicate(TFFieldsInfo* info, const QString& fieldName) { return info && info->IsDuplicate(fieldName); }

int TabulatorCount(TFFieldsInfo* info) { return info ? info->TabulatorCount() : 0; }

bool HasDuplicates(TFFieldsInfo* info) { return info && info->HasDuplicates(); }

int GetFieldOrder(TFFieldsInfo* info, const QString& fieldName, int& position)
{
    // Written before the early return, so the caller reads -1 rather than an old value when the
    // registry or the field is absent.
    position = -1;
    if (!info || !info->FindItem(fieldName))
        return kOrderNone;
    return info->GetFieldOrder(fieldName, position);
}

int NextOrderState(TFFieldsInfo* info, const QString& fieldName, bool append)
{
    return info ? info->NextOrderState(fieldName, append) : kOrderNone;
}

void SetOrder(TFFieldsInfo* info, const QString& fieldName, int order, bool append)
{
    // The order is an int up to here and is narrowed to quint8, which keeps 0 to 255 unchanged;
    // the three kOrder constants fit.
    if (info)
        info->SetOrder(fieldName, static_cast<quint8>(order), append);
}

void ReOrderDataSet(TFFieldsInfo* info)
{
    if (info)
        info->ReOrderDataSet();
}

void SetTabelator(TFFieldsInfo* info, const QString& fieldName, bool value)
{
    if (info)
        info->SetTabelator(fieldName, value);
}

void SetDuplikace(TFFieldsInfo* info, const QString& fieldName, bool value)
{
    if (info)
        info->SetDuplikace(fieldName, value);
}

// Precondition for this call and the three below: info must not be null, as it is dereferenced
// without a test.
void AddGrid(TFFieldsInfo* info, TFDBGrid* grid) { info->AddGrid(grid); }

void RemoveGrid(TFFieldsInfo* info, TFDBGrid* grid) { info->RemoveGrid(grid); }

void AddLabel(TFFieldsInfo* info, TFLabel* label) { info->AddLabel(label); }

void RemoveLabel(TFFieldsInfo* info, TFLabel* label) { info->RemoveLabel(label); }

}  // namespace pelorn::fi
