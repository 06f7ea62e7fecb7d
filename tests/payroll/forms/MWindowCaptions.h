#pragma once

#include "data/QGDescriptions.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {

// Every shown column of the grid is headed by the caption its field's
// description gives (a field without one would show its name).
inline void ExpectColumnsCaptioned(const TFDBGrid* grid)
{
    const auto* table = dynamic_cast<const dataset::TTable*>(grid->DataSource()->DataSet());
    ASSERT_NE(table, nullptr);
    const QHeaderView* header = grid->horizontalHeader();
    for (int logical = 0; logical < header->count(); ++logical) {
        const dataset::TField* field = grid->ColumnField(logical);
        if (header->isSectionHidden(logical) || !field)
            continue;
        const std::string name = (table->TableName() + u' ' + field->FieldName()).toStdString();
        data::TFieldInfo info;
        EXPECT_TRUE(data::FindFieldInfo(table->TableName(), field->FieldName(), QStringLiteral("P"), info) &&
                    !info.DisplayLabel.isEmpty())
            << name;
        EXPECT_EQ(grid->model()->headerData(logical, Qt::Horizontal).toString(), info.DisplayLabel) << name;
    }
}

}  // namespace pelorn::payroll::test
