#include "data/QBoMetaData.h"

#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QFileInfo>

namespace pelorn::data {

using db::SqlBuilder;

namespace {
const QString kZTables = QStringLiteral("GZTABLES.DB");
}

QString TBoMetaDataTable::DisplayLabelFor(const QString& kind) const
{
    const QChar c = kind.isEmpty() ? QChar() : kind.at(0);
    if (c == QLatin1Char('C') || c == QLatin1Char('J'))
        return DisplayLabelJU;
    if (c == QLatin1Char('H'))
        return DisplayLabelDU;
    if (c == QLatin1Char('N') || c == QLatin1Char('P') || c == QLatin1Char('R') || c == QLatin1Char('V'))
        return DisplayLabelPU;
    return TableName;
}

QString TBoMetaDataTable::TableKey() const { return QFileInfo(TableName).completeBaseName().toUpper(); }

bool TBoMetaData::LoadTableNames()
{
    Clear();
    SqlBuilder q;
    q.raw(QStringLiteral("select TableName from "))
        .ident(m_db.requireTable(kZTables))
        .raw(QStringLiteral(" where KO = "))
        .value(true);
    db::Statement st = m_db.prepare(q);
    while (st.next())
        m_tables.emplace(st.text(0), nullptr);
    return true;
}

QString TBoMetaData::Names(int index) const { return std::next(m_tables.begin(), index)->first; }

const TBoMetaDataTable* TBoMetaData::GetTable(int index)
{
    auto it = std::next(m_tables.begin(), index);
    if (it->second)
        return it->second.get();
    SqlBuilder q;
    q.raw(QStringLiteral("select "))
        .identList({QStringLiteral("TableName"), QStringLiteral("DisplayLabelDU"), QStringLiteral("DisplayLabelJU"),
                    QStringLiteral("DisplayLabelPU"), QStringLiteral("Type")})
        .raw(QStringLiteral(" from "))
        .ident(m_db.requireTable(kZTables))
        .raw(QStringLiteral(" where TableName = "))
        .value(it->first);
    db::Statement st = m_db.prepare(q);
    if (!st.next())
        return nullptr;
    auto table = std::make_unique<TBoMetaDataTable>();
    table->TableName = st.text(0);
    table->DisplayLabelDU = st.text(1);
    table->DisplayLabelJU = st.text(2);
    table->DisplayLabelPU = st.text(3);
    table->Type = st.text(4);
    it->second = std::move(table);
    return it->second.get();
}

}  // namespace pelorn::data
