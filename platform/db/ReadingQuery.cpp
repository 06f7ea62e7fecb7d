#include "platform/db/ReadingQuery.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pelorn::db {

namespace {

[[noreturn]] void refuse(const QString& reason) { throw EngineError(EngineErrorCode::InvalidStatement, reason); }

// Walks a plan node and its children.
void checkPlanNode(const QJsonObject& node, const QStringList& refused)
{
    const QString type = node.value(QStringLiteral("Node Type")).toString();
    if (type == QStringLiteral("ModifyTable") || type == QStringLiteral("LockRows"))
        refuse(QStringLiteral("Dotaz sestavy smí data jen číst."));
    const QString relation = node.value(QStringLiteral("Relation Name")).toString();
    if (!relation.isEmpty() && refused.contains(relation, Qt::CaseInsensitive))
        refuse(QStringLiteral("Dotaz čte tabulku %1, kterou sestava číst nesmí.").arg(relation));
    const QJsonArray plans = node.value(QStringLiteral("Plans")).toArray();
    for (const QJsonValue& child : plans)
        checkPlanNode(child.toObject(), refused);
}

}  // namespace

QStringList tablesReportsMayNotRead()
{
    return {QStringLiteral("GUSR"),        QStringLiteral("GUSRFI"),      QStringLiteral("GUSRRI"),
            QStringLiteral("GSESSION"),    QStringLiteral("GKLICE"),      QLatin1String(kLockTable),
            QLatin1String(kCatalogTables), QLatin1String(kCatalogFields), QLatin1String(kCatalogIndexes),
            QLatin1String(kCatalogChecks)};
}

void checkReadingQuery(Database& db, const QString& sql, const QList<QPair<QString, QVariant>>& params,
                       const QStringList& refusedTables)
{
    if (!db.isServer()) {
        QString reason;
        if (!db.connection().checkReadingOnly(sql, refusedTables, reason))
            refuse(reason);
        return;
    }
    // One statement: the server refuses several commands in one prepared
    // statement, and "explain" takes exactly one.
    Statement st = db.prepare(QStringLiteral("explain (format json) ") + sql);
    for (const auto& p : params)
        st.bind(p.first.startsWith(QLatin1Char(':')) ? p.first : QLatin1Char(':') + p.first, p.second);
    if (!st.next())
        refuse(QStringLiteral("Dotaz sestavy musí být jeden příkaz SELECT."));
    const QJsonDocument plan = QJsonDocument::fromJson(st.text(0).toUtf8());
    const QJsonArray top = plan.array();
    if (top.isEmpty())
        refuse(QStringLiteral("Dotaz sestavy musí být jeden příkaz SELECT."));
    for (const QJsonValue& v : top)
        checkPlanNode(v.toObject().value(QStringLiteral("Plan")).toObject(), refusedTables);
}

ReadingScope::ReadingScope(Database& db)
{
    if (!db.isServer())
        return;
    if (db.transactionDepth() > 0)
        refuse(QStringLiteral("Dotaz sestavy nelze spustit uprostřed ukládání."));
    m_tx = std::make_unique<Transaction>(db);
    db.exec(QStringLiteral("set transaction read only"));
}

ReadingScope::~ReadingScope()
{
    if (m_tx) {
        try {
            m_tx->rollback();
        } catch (...) {
        }
    }
}

}  // namespace pelorn::db
