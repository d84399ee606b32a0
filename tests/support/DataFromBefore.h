#pragma once
// Lays down, while it lives, data written before the store rule existed (texts
// holding control characters, amounts of 10^13 zł and more, quantities of five
// decimals), for the tests of the readers and writers that still meet such data.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/db/Table.h"

namespace qz::test {

struct DataFromBefore {
    DataFromBefore() { qz::db::Table::SuspendStoreRuleForTests(true); }
    ~DataFromBefore() { qz::db::Table::SuspendStoreRuleForTests(false); }
    DataFromBefore(const DataFromBefore&) = delete;
    DataFromBefore& operator=(const DataFromBefore&) = delete;
};

// Gives a table file the field declaration files made before number fields had
// kinds hold: names, types and widths only.
inline void DeclareFieldsWithoutKinds(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The schema names the indexes' collation; any order serves the change.
    sqlite3_create_collation(db, "PLNOCASE", SQLITE_UTF8, nullptr, [](void*, int a, const void* x, int b, const void* y) {
        const int c = std::memcmp(x, y, static_cast<std::size_t>(std::min(a, b)));
        return c ? c : a - b;
    });
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE old_fields AS SELECT pos, name, type, size FROM _qz_fields; "
                           "DROP TABLE _qz_fields; ALTER TABLE old_fields RENAME TO _qz_fields",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace qz::test
