#pragma once

#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TTable;
}

// What the payroll report routines share.
namespace pelorn::reports::wages {

// A column or table name as SQL reads it.
inline QString Id(const QString& name) { return db::quoteIdentifier(name); }
// A text column of an ORDER BY (quoted, qualified) in the Czech order.
QString CzechOrdered(const QString& column);
// The order of a window's table: its index fields quoted, qualified by
// Alias when given, the texts in the Czech order; empty without a table or
// an index.
QString CzechWindowOrder(dataset::TTable* window, const QString& alias = QString());

// The report query of the run on the company's database, named by the
// report's data source (DefaultName without one); null when there is no
// company or the name is busy (the frame's warning shown).
TAuxQuery* CreateWageReportQuery(TrppInfo& info, const QString& defaultName, db::Database*& company);

// Gives the query Statement, opens it and makes it the run's main dataset
// with its field formats; with LogoAndLabels the template gets the
// company's logo and the field labels. False when it does not open.
bool HandOverReportQuery(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement, bool logoAndLabels);

// "insert into Table values (?, ...)" with Count values, prepared.
db::Statement PrepareWorkInsert(db::Database& work, const QString& table, int count);

// Runs Count steps under the step runner ("Příprava dat", Action) in one
// unit of work of the work database. A stopped walk keeps what was
// written, shows "Byla přerušena příprava dat", marks the report
// incomplete and answers false.
bool RunWorkWalk(TrppInfo& info, const QString& action, std::int64_t count, const std::function<void()>& step);

}  // namespace pelorn::reports::wages
