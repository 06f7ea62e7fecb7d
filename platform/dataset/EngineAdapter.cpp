#include "platform/dataset/EngineAdapter.h"

#include "platform/db/Database.h"

namespace pelorn::dataset {

namespace {
// Bytes of the database file mapped for reading.
constexpr qint64 kMappedBytes = 256ll * 1024 * 1024;
}  // namespace

void PrepareConnectionForDataSets(db::Database& database)
{
    // A server database has no file to map; its reads are the server's.
    if (!database.isOpen() || database.isServer())
        return;
    if (database.scalar(QStringLiteral("pragma mmap_size")).toLongLong() >= kMappedBytes)
        return;
    database.scalar(QStringLiteral("pragma mmap_size = %1").arg(kMappedBytes));
}

}  // namespace pelorn::dataset
