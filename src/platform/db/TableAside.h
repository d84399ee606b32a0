#pragma once
// A table the program creates and fills in one go (a list taken over from an old
// one, a seeded list) is built in a hidden folder beside its name, then put in
// place whole by InstallBuiltTable, only while the name is free: a crash, an I/O
// error or a full disk at any moment leaves the table whole or not there, so that
// the next opening builds it again, and another copy of the program sharing the
// folder keeps the table it made meanwhile.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/Table.h"

namespace qz::db {

// Creates `def` in a new hidden folder beside `folder`'s table of that name, opens
// it, calls `fill` with it inside one transaction (`fill` returns the number of rows
// it wrote), commits, closes and installs it under def.fileName in `folder` with
// Placing::OnlyIfFree. True when this call put the table in place; false when the
// name was taken meanwhile (the table found there stands, the one built here is
// dropped). Throws DbError, or what `fill` throws, when the table could not be
// built or installed: nothing is then left under the name, nor beside it.
bool BuildTableAside(const std::string& folder, const TableDef& def, const std::function<std::int64_t(Table&)>& fill);

// The same for a fill that opens the table itself: `fill` gets the hidden folder
// that holds the created (empty, closed) table and returns the number of rows
// written; it must close what it opened before it returns.
bool BuildTableAsideIn(const std::string& folder, const TableDef& def,
                       const std::function<std::int64_t(const std::string& sideFolder)>& fill);

}  // namespace qz::db
