/*
 * Keeps a list of tables owned by open windows and lets the reports find them by name. The first
 * registration hands FindWindowReportTable to the reports; the owner's destruction removes the
 * entry.
 */
#include "framework/QReportTables.h"

#include "foundation/FDBTable.h"
#include "reports/data/QRepRun.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace pelorn::shell {

namespace {

struct TEntry {
    QPointer<QObject> Owner;
    TFTable* Table;
};

std::vector<TEntry>& Entries()
{
    static std::vector<TEntry> entries;
    return entries;
}

}  // namespace

void RegisterReportTable(QObject* owner, TFTable& table)
{
    static const bool installed = [] {
        reports::SetWindowTableLookup(&FindWindowReportTable);
        return true;
    }();
    Q_UNUSED(installed);
    // Registering a table again replaces its entry and moves it to the end, behind others of the
    // same name.
    UnregisterReportTable(table);
    Entries().push_back({owner, &table});
    if (owner)
        QObject::connect(owner, &QObject::destroyed, owner, [t = &table] { UnregisterReportTable(*t); });
}

void UnregisterReportTable(const TFTable& table)
{
    std::erase_if(Entries(), [&table](const TEntry& e) { return e.Table == &table; });
}

TFTable* FindWindowReportTable(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    // An entry whose owner is null or already destroyed is passed over, so its table is not
    // touched.
    for (const TEntry& e : Entries())
        if (e.Owner && e.Table->Name() == name)
            return e.Table;
    return nullptr;
}

}  // namespace pelorn::shell
