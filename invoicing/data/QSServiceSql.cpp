/*
 * Runs one typed SQL statement for a logged-on administrator and reports the outcome as a code and
 * a text, checking the user before it looks at the statement.
 */
#include "invoicing/data/QSServiceSql.h"
#include "data/QBoUser.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"

#include <exception>

namespace pelorn::invoicing {

using namespace Qt::StringLiterals;

bool MayRunServiceSql(const data::TBoUser* user) { return user && user->LoggedOn() && user->IsAdministrator(); }

TServiceSqlResult RunServiceSql(db::Database& database, const data::TBoUser* user, const QString& text)
{
    using Outcome = TServiceSqlResult::Outcome;
    if (!MayRunServiceSql(user))
        return {Outcome::Refused, u"Příkazy SQL může provádět pouze správce programu."_s};
    const QString statement = text.trimmed();
    if (statement.isEmpty())
        return {Outcome::Empty, u"SQL příkaz je prázdný"_s};
    try {
        // The transaction lives inside the try block, so a throw from exec or commit ends it
        // uncommitted before the handler builds its message.
        auto tx = database.begin();
        database.exec(statement);
        tx.commit();
    } catch (const std::exception& e) {
        return {Outcome::Failed, u"Ve vykonávaném příkazu se vyskytly chyby:\n%1"_s.arg(QString::fromUtf8(e.what()))};
    }
    return {Outcome::Done, u"Požadovaný příkaz byl proveden"_s};
}

}  // namespace pelorn::invoicing
