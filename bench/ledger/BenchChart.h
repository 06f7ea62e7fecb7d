/*
 * Fills the Lrozvrh table, which must exist already, by one prepared insert in a single
 * transaction; fillJournal computes its account numbers within the same range.
 */
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QString>

// The chart of accounts of the benchmark companies.
namespace pelorn::bench {

// 500 accounts: 100 synthetic ones ("100" to "199") with four analytic
// accounts each ("100001" ... "199004").
inline void fillChart(db::Database& database)
{
    db::Transaction tx = database.begin();
    db::Statement st = database.prepare(
        QStringLiteral("insert into Lrozvrh (Ucet, SU, AU, Nazev, TypUctu, PSMD, PSD, ObratMD, ObratD, PocetAU) "
                       "values (?, ?, ?, ?, ?, 0, 0, 0, 0, ?)"));
    for (int s = 100; s < 200; ++s) {
        const QString su = QString::number(s);
        const QString typ = s < 140 ? QStringLiteral("A") : s < 170 ? QStringLiteral("P") : QStringLiteral("R");
        for (int a = 0; a <= 4; ++a) {
            // Empty for a = 0, so that Ucet equals SU: s = 100 gives "100", then "100001" to
            // "100004".
            const QString au = a ? QStringLiteral("%1").arg(a, 3, 10, QLatin1Char('0')) : QString();
            st.bind(1, su + au);
            st.bind(2, su);
            st.bind(3, au);
            st.bind(4, QStringLiteral("Účet ") + su + au);
            st.bind(5, typ);
            // PocetAU is the number of analytic accounts below the row: 4 on a synthetic one,
            // otherwise 0.
            st.bind(6, a ? 0 : 4);
            st.exec();
            st.reset();
        }
    }
    tx.commit();
}

}  // namespace pelorn::bench
