#pragma once

namespace pelorn::db {

// The byte order of the stored texts, under the name both engines know it
// by (a server's built-in one; registered on every file connection). Write
// it quoted: " collate " + quoteIdentifier(kCollationBytes). Grouping or
// comparing by it gives the Czech collation's equality (which holds only
// identical texts equal) without its cost; the order differs.
inline constexpr const char* kCollationBytes = "C";

}  // namespace pelorn::db
