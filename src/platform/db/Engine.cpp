/*
 * Wraps SQLite for the table layer: it opens connections, hands out prepared statements and moves
 * values between statements and Value objects. A Connection registers the collation and qz_prefix
 * as it opens, so SQL prepared through it can use both. Prepare keeps statements by their SQL
 * text; callers fill them with Bind and fetch columns with Read or ReadAny, and the Connection
 * finalizes them. Connections are opened without SQLite's mutex, so one must not be used by two
 * threads at once. Failures to open, prepare or execute are thrown as DbError.
 */
#include "platform/db/Engine.h"

#include <strings.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/Text.h"

namespace qz::db::engine {
namespace {

// SQLite passes lengths in bytes and no terminating zero, hence the views. The order comes from
// the same CompareNoCase that the dataset comparisons use, so both sides agree. If that order
// changes, existing indexes built with this collation no longer match it and need a REINDEX.
int CollateNoCase(void*, int la, const void* a, int lb, const void* b) {
    return os::CompareNoCase(std::string_view(static_cast<const char*>(a), la),
                             std::string_view(static_cast<const char*>(b), lb));
}

// The text must be fetched before its length, because sqlite3_value_text may convert the value and
// change the byte count. The view points into SQLite's memory and must not outlive the function
// call.
std::string_view ArgText(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string_view(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : std::string_view();
}

// qz_prefix(text, prefix, nocase): 1 when text begins with prefix (letter case
// ignored when nocase is 1); null when either is null.
void PrefixFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string_view text = ArgText(argv[0]), prefix = ArgText(argv[1]);
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal: "ab" does not begin with "abc".
    bool r = sqlite3_value_int(argv[2]) ? os::StartsWithNoCase(text, prefix) : text.substr(0, prefix.size()) == prefix;
    sqlite3_result_int(ctx, r ? 1 : 0);
}

}  // namespace

// How long a connection waits for a lock, in milliseconds. The constructor reads it once, so a new
// value affects only connections opened later.
std::atomic<int> gBusyTimeoutMs{10000};

// SQLite keeps collations and functions per connection, so this has to run on each one before any
// SQL that names them is prepared.
void RegisterFunctions(sqlite3* db) {
    sqlite3_create_collation_v2(db, kNoCase, SQLITE_UTF8, nullptr, CollateNoCase, nullptr);
    sqlite3_create_function_v2(db, "qz_prefix", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, PrefixFn, nullptr,
                               nullptr, nullptr);
}

namespace {

// A file on read-only media (or a read-only file in a read-only folder): the
// engine could not keep its side files there.
bool ReadOnlyFile(const std::string& path) {
    // AT_EACCESS checks the effective user, the one open() will use. A missing file gives false,
    // so the ordinary open is tried and reports the error.
    if (::faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS) != 0) return false;
    // "t.db" gives ".", "/t.db" gives "/" and "/a/t.db" gives "/a".
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 || ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0;
}

// "file:" URI of a path, with the characters a URI gives a meaning escaped.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    // The unsigned type keeps UTF-8 bytes above 0x20, so they pass unchanged. "a?b" becomes
    // "a%3Fb"; left bare, the question mark would start the URI's parameters.
    for (unsigned char ch : path) {
        if (ch == '%' || ch == '?' || ch == '#' || ch < 0x20) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", ch);
            uri += buf;
        } else {
            uri += static_cast<char>(ch);
        }
    }
    return uri;
}

}  // namespace

Connection::Connection(const std::string& path, bool create) {
    int rc;
    // With immutable=1 SQLite neither locks the file nor looks for changes, so the file must not
    // be written by anyone while this connection is open.
    if (!create && ReadOnlyFile(path)) {
        // Shipped or archived tables on read-only media: read as they are. Tables
        // are kept in WAL mode, whose side files cannot be made there, so the file
        // is opened as unchanging.
        rc = sqlite3_open_v2((FileUri(path) + "?immutable=1").c_str(), &db_,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    } else {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
        rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    }
    // A failed open usually still yields a handle, which holds the message and must be closed. The
    // message is copied first because it belongs to the handle, and the destructor does not run
    // for a constructor that throws.
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DbError(msg + ": " + path, rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, gBusyTimeoutMs.load());
    RegisterFunctions(db_);
}

Connection::~Connection() {
    // Statements go before the handle, since sqlite3_close_v2 keeps a connection alive while any
    // statement remains. Pointers obtained from Prepare are invalid afterwards.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    if (db_) sqlite3_close_v2(db_);
}

// The returned statement belongs to the cache, so callers must not finalize it. Asking for the
// same SQL again returns the same statement and resets it, which ends any loop still stepping
// through it.
sqlite3_stmt* Connection::Prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        sqlite3_reset(it->second);
        // A reset keeps the old bindings. Without this, a parameter the caller leaves unbound
        // would carry the previous value instead of null.
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK)
        Fail();
    cache_.emplace(sql, st);
    return st;
}

// Runs one or more statements separated by semicolons and stops at the first error. Those before
// it stay executed unless a transaction is rolled back.
void Connection::Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(msg, sqlite3_extended_errcode(db_));
    }
}

// Call it directly after the failing call, as the next SQLite call on this connection may replace
// the message and code.
void Connection::Fail() const { throw DbError(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_)); }

// Parameters are numbered from 1, whereas the columns in Read start at 0. SQLITE_TRANSIENT makes
// SQLite copy the text, so v may be gone before the statement is stepped.
void Bind(sqlite3_stmt* st, int i, const Value& v) {
    if (v.IsNull()) sqlite3_bind_null(st, i);
    else if (v.IsInt()) sqlite3_bind_int64(st, i, v.AsInt());
    else if (v.IsDouble()) sqlite3_bind_double(st, i, v.AsDouble());
    else if (v.IsBool()) sqlite3_bind_int(st, i, v.AsBool() ? 1 : 0);
    else {
        const auto& s = std::get<std::string>(v.Raw());
        sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
}

Value Read(sqlite3_stmt* st, int col, FieldType type) {
    // The type is asked before any column is fetched, because a conversion makes the answer
    // unreliable. Without the test a null would read as 0 or false.
    if (sqlite3_column_type(st, col) == SQLITE_NULL) return {};
    switch (type) {
        case FieldType::Integer:
        case FieldType::Short:
        case FieldType::AutoInc: return Value(static_cast<std::int64_t>(sqlite3_column_int64(st, col)));
        case FieldType::Number: return Value(sqlite3_column_double(st, col));
        case FieldType::Logical: return Value(sqlite3_column_int(st, col) != 0);
        default: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            return Value(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))));
        }
    }
}

// Follows what each row actually stores instead of a field type, so one column may give different
// kinds of Value. The logical flag affects integers only.
Value ReadAny(sqlite3_stmt* st, int col, bool logical) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER:
            if (logical) return Value(sqlite3_column_int64(st, col) != 0);
            return Value(static_cast<std::int64_t>(sqlite3_column_int64(st, col)));
        case SQLITE_FLOAT: return Value(sqlite3_column_double(st, col));
        default: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            return Value(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))));
        }
    }
}

// Declared types chosen so that SQLite's affinity fits the field (TEXT for A, M, D;
// INTEGER for I, S, +; REAL for N) and the declaration can be read back from a query's
// column.
std::string DeclType(const FieldDef& f, bool rowidAlias) {
    switch (f.type) {
        case FieldType::Alpha: return "VARCHAR(" + std::to_string(f.size) + ")";
        case FieldType::Integer: return "INTEGER";
        case FieldType::Short: return "SMALLINT";
        case FieldType::Number: return "DOUBLE";
        // SQLite makes a primary key an alias of the rowid only when its type is exactly INTEGER.
        // Such a column therefore reads back as Integer, not AutoInc.
        case FieldType::AutoInc: return rowidAlias ? "INTEGER" : "AUTOINC INTEGER";
        case FieldType::Logical: return "BOOLEAN";
        case FieldType::Memo: return "MEMO TEXT";
        // The word TEXT matters: plain DATE would get numeric affinity, and a text such as
        // "20240131" would be stored as a number.
        case FieldType::Date: return "DATE TEXT";
    }
    return "TEXT";
}

bool FieldFromDeclType(const char* decl, FieldDef& out) {
    // SQLite reports no declared type for an expression, such as a sum, so the caller gets false.
    if (!decl) return false;
    if (strncasecmp(decl, "VARCHAR(", 8) == 0) {
        out.type = FieldType::Alpha;
        // atoi stops at the bracket, so "VARCHAR(30)" gives 30.
        out.size = std::atoi(decl + 8);
        return true;
    }
    out.size = 0;
    if (strcasecmp(decl, "INTEGER") == 0) out.type = FieldType::Integer;
    else if (strcasecmp(decl, "SMALLINT") == 0) out.type = FieldType::Short;
    else if (strcasecmp(decl, "DOUBLE") == 0) out.type = FieldType::Number;
    else if (strcasecmp(decl, "AUTOINC INTEGER") == 0) out.type = FieldType::AutoInc;
    else if (strcasecmp(decl, "BOOLEAN") == 0) out.type = FieldType::Logical;
    else if (strcasecmp(decl, "MEMO TEXT") == 0) out.type = FieldType::Memo;
    else if (strcasecmp(decl, "DATE TEXT") == 0) out.type = FieldType::Date;
    else return false;
    return true;
}

// Doubles inner quotes, so a"b becomes "a""b". This is for names only; values go through Bind.
std::string Quote(const std::string& ident) {
    std::string r = "\"";
    for (char c : ident) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// Syncing a file does not make its name durable. After creating or renaming one, its folder needs
// syncing too, with folder set to true.
bool SyncToDisk(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // close may overwrite errno, so the fsync error is kept for the caller to read.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

}  // namespace qz::db::engine
