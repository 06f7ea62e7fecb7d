#pragma once

#include "bench/BenchCompany.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QString>

#include <stdexcept>
#include <vector>

// The journal of the benchmark companies, and what their fixtures share.
namespace pelorn::bench {

// The definition of a table among the defs of a module.
inline const db::TableDef& findDef(const std::vector<db::TableDef>& defs, const QString& name)
{
    for (const db::TableDef& d : defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    throw std::runtime_error("table definition missing");
}

// Fresh planner statistics for the tables of this company alone. A plain
// "analyze" walks every table of the server's database, and fails with
// "relation with OID ... does not exist" when another session drops its
// schema meanwhile (other test and benchmark runs do all the time).
inline void analyzeOwnTables(db::Database& database)
{
    if (!database.isServer())
        return;
    for (const QString& table : database.tableNames())
        database.exec(QStringLiteral("analyze ") + db::quoteIdentifier(table));
}

// Journal lines made by the engine itself, on analytic accounts spread by
// multiplicative hashes, dated over a year, every 50th of the opening kind.
inline void fillJournal(db::Database& database, int rows)
{
    if (database.isServer()) {
        database.exec(
            QStringLiteral(
                "insert into Cdenik (DoklRada, DoklCislo, Klic, Poradi, KdyUcPripad, Druh, UcetMD, UcetD, Celkem)"
                " select 'ID', i::text, 0, 0, date '2008-01-01' + (i % 366)::int,"
                " case when i % 50 = 0 then 'PS' else '' end,"
                " (100 + (i * 7919 % 400) / 4)::text || lpad((1 + (i * 7919 % 400) % 4)::text, 3, '0'),"
                " (100 + ((i * 104729 + 13) % 400) / 4)::text || lpad((1 + ((i * 104729 + 13) % 400) % 4)::text, 3, "
                "'0'),"
                " ((i::bigint * 37) % 100000) / 100.0 from generate_series(1::bigint, ?::bigint) i"),
            {rows});
        database.exec(QStringLiteral("analyze Cdenik"));
        return;
    }
    db::Transaction tx = database.begin();
    database.exec(
        QStringLiteral(
            "with recursive r(i) as (select 1 union all select i + 1 from r where i < ?)"
            " insert into Cdenik (DoklRada, DoklCislo, Klic, Poradi, KdyUcPripad, Druh, UcetMD, UcetD, Celkem)"
            " select 'ID', cast(i as text), 0, 0, date('2008-01-01', '+' || (i % 366) || ' days'),"
            " case when i % 50 = 0 then 'PS' else '' end,"
            " printf('%03d%03d', 100 + (i * 7919 % 400) / 4, 1 + (i * 7919 % 400) % 4),"
            " printf('%03d%03d', 100 + ((i * 104729 + 13) % 400) / 4, 1 + ((i * 104729 + 13) % 400) % 4),"
            " ((i * 37) % 100000) / 100.0 from r"),
        {rows});
    tx.commit();
}

}  // namespace pelorn::bench
