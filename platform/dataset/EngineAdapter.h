#pragma once

namespace pelorn::db {
class Database;
}

namespace pelorn::dataset {

// What the dataset layer asks of a connection before it reads tables by
// index: memory-mapped reads (SQLite's mmap_size), which make the random
// row reads of an index order on a big table about as cheap as on a small
// one. Applied once per connection (a connection that has it keeps it);
// nothing for a database on a server, which has no file to map.
// The engine's own connection options are the place for it; until they
// offer it, the layer sets it here.
void PrepareConnectionForDataSets(db::Database& database);

}  // namespace pelorn::dataset
