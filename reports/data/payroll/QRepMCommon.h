#pragma once

#include "platform/db/SqlBuilder.h"

#include <QString>

// What the payroll report routines share.
namespace pelorn::reports::wages {

// A column or table name as SQL reads it.
inline QString Id(const QString& name) { return db::quoteIdentifier(name); }

}  // namespace pelorn::reports::wages
