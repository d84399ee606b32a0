#pragma once
// The one install step of every table the programs build apart and then give its
// name (a new year's tables, a layout rebuild, a shipped list, a reindexed or
// archived copy, a list filled at the first start): a crash, an I/O error or a full
// disk at any moment leaves either the old table whole or the new one whole under
// the name, never a table short of rows.
#include <cstdint>
#include <string>

#include "platform/os/DurableFile.h"

namespace qz::db {

// Puts a table built aside in place. `built` is a closed table file (any name, in
// any folder of the same file system) holding the table of `fileName`. Its log is
// folded into it and found empty, its rows are counted against `expectedRows`
// (unless negative), it is synced and renamed to `fileName` in `folder` (the file
// of that name found regardless of letter case), and the folder is synced. With
// Placing::Replace it goes over the table of that name, whose own log is folded
// first so that dropping it loses nothing; with Placing::OnlyIfFree it takes the
// name only while no file holds it. Throws DbError naming the table and the
// system's reason when any step fails: the table of that name is then as it was,
// and `built` is removed. A failed sync of the folder after the rename throws too
// (the new table is then in place).
void InstallBuiltTable(const std::string& built, const std::string& folder, const std::string& fileName,
                       std::int64_t expectedRows, os::Placing how = os::Placing::Replace);

// The rows of the one table a table file holds (its log included).
std::int64_t CountTableRows(const std::string& path);

}  // namespace qz::db
