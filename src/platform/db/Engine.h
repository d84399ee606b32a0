#pragma once
// Internal helpers of the table layer around SQLite's C API: one connection with
// the collation and functions every connection needs, a cache of prepared
// statements, value binding and reading, and the column types we declare.
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/db/Errors.h"
#include "platform/db/TableDef.h"
#include "platform/db/Value.h"

namespace qz::db::engine {

// Busy timeout of connections opened from now on (Table::SetBusyTimeout).
extern std::atomic<int> gBusyTimeoutMs;

// Collation of case-insensitive indexes: folds ASCII and Polish letters.
inline constexpr const char* kNoCase = "PLNOCASE";

class Connection {
public:
    // Opens the file (":memory:" for none). `create` allows creating it.
    Connection(const std::string& path, bool create);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return db_; }
    // A prepared statement for the text, reset and with its bindings cleared. The
    // statement stays owned by the connection; one text gives one statement, so two
    // uses that may be live at once need two different texts.
    sqlite3_stmt* Prepare(const std::string& sql);
    void Exec(const std::string& sql);
    [[noreturn]] void Fail() const;  // throws DbError with the engine's text
    void Check(int rc) const {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) Fail();
    }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// Registers the collation and helper functions on a connection.
void RegisterFunctions(sqlite3* db);

void Bind(sqlite3_stmt* st, int index, const Value& v);
// Value of column `col` read as a field of `type`.
Value Read(sqlite3_stmt* st, int col, FieldType type);
// Value of a column read by its storage class (query results); logical when asked.
Value ReadAny(sqlite3_stmt* st, int col, bool logical);

// Column type declared for a field, and the field read back from such a declaration.
std::string DeclType(const FieldDef& f, bool rowidAlias);
bool FieldFromDeclType(const char* decl, FieldDef& out);

std::string Quote(const std::string& ident);  // "ident" with inner quotes doubled

// Flushes a file, or a folder's entries, to the disk; false with errno set on failure.
bool SyncToDisk(const std::string& path, bool folder = false);

}  // namespace qz::db::engine
