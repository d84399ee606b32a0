#include "platform/db/Table.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "platform/db/Engine.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace fs = std::filesystem;

namespace qz::db {

using engine::Quote;

namespace {

const char* TypeCode(FieldType t) {
    switch (t) {
        case FieldType::Alpha: return "A";
        case FieldType::Integer: return "I";
        case FieldType::Short: return "S";
        case FieldType::Number: return "N";
        case FieldType::AutoInc: return "+";
        case FieldType::Logical: return "L";
        case FieldType::Memo: return "M";
        case FieldType::Date: return "D";
    }
    return "A";
}

FieldType TypeFromCode(const std::string& c) {
    if (c == "I") return FieldType::Integer;
    if (c == "S") return FieldType::Short;
    if (c == "N") return FieldType::Number;
    if (c == "+") return FieldType::AutoInc;
    if (c == "L") return FieldType::Logical;
    if (c == "M") return FieldType::Memo;
    if (c == "D") return FieldType::Date;
    return FieldType::Alpha;
}

std::string BaseName(const std::string& fileName) { return fs::path(fileName).stem().string(); }

std::vector<std::string> SplitFields(const std::string& list) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : list) {
        if (c == ';' || c == ',') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string JoinFields(const std::vector<std::string>& f) {
    std::string r;
    for (const auto& s : f) r += (r.empty() ? "" : ";") + s;
    return r;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The single integer field of the primary key becomes SQLite's row id, so that
// reading in primary order is a plain scan of the table.
int RowidAliasField(const TableDef& def) {
    if (def.primaryKey.size() != 1) return -1;
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        if (SameName(f.name, def.primaryKey[0]) &&
            (f.type == FieldType::Integer || f.type == FieldType::Short || f.type == FieldType::AutoInc))
            return static_cast<int>(i);
    }
    return -1;
}

// Flushes a file (or a folder's entries) to the disk; false with errno set on failure.
bool SyncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

void RemoveSideFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

bool ParseInt(const std::string& s, std::int64_t& out) {
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    const char* first = s.data() + b;
    const char* last = s.data() + e + 1;
    if (*first == '+') ++first;
    auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
}

bool ParseDouble(const std::string& s, double& out) {
    std::string t = s;
    for (auto& c : t)
        if (c == ',') c = '.';
    std::size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    const char* first = t.data() + b;
    const char* last = t.data() + e + 1;
    if (*first == '+') ++first;
    auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
}

// Compares two values of one key column as the index orders them (null first).
int CompareKey(const Value& a, const Value& b, bool noCase) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    if (a.IsText() && b.IsText()) {
        const auto& x = std::get<std::string>(a.Raw());
        const auto& y = std::get<std::string>(b.Raw());
        if (noCase) return os::CompareNoCase(x, y);
        int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (a.IsText() != b.IsText()) return a.IsText() ? 1 : -1;  // numbers sort before texts
    double x = a.AsDouble(), y = b.AsDouble();
    if (a.IsInt() && b.IsInt()) return a.AsInt() < b.AsInt() ? -1 : a.AsInt() > b.AsInt() ? 1 : 0;
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

struct Table::Impl {
    std::unique_ptr<engine::Connection> db;
    std::string folder, path, name;
    TableDef def;
    int aliasField = -1;     // field that is the row id, or -1
    std::string qname;       // quoted table name
    std::string columns;     // "rowid, "F1", "F2", ..."
    std::string insertSql, updateSql;

    // Current order.
    struct KeyCol {
        int field;
        bool noCase;
        bool desc;
    };
    std::string indexName, indexFieldNames;
    std::vector<KeyCol> keys;

    bool hasRange = false;
    std::vector<Value> lo, hi;

    // Position: a live statement on the current row, or a parked copy of it.
    enum class Pos { None, Live, Parked };
    Pos pos = Pos::None;
    sqlite3_stmt* live = nullptr;
    bool liveForward = true;
    std::vector<Value> buf;
    std::int64_t bufRowId = 0;
    bool eof = true, bof = true;

    State state = State::Inactive;
    std::vector<Value> edit;
    std::int64_t editRowId = 0;
    bool inTransaction = false;
    mutable std::int64_t countCache = -1;
    mutable std::int64_t countVersion = -1;  // data_version when counted: other connections' commits change it

    std::int64_t DataVersion() const {
        sqlite3_stmt* st = db->Prepare("PRAGMA data_version");
        std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_reset(st);
        return v;
    }

    // ---- helpers --------------------------------------------------------
    void RequireOpen() const {
        if (!db) throw DbError("Table is not open");
    }
    int Field(const std::string& n) const {
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            if (SameName(def.fields[i].name, n)) return static_cast<int>(i);
        return -1;
    }
    int FieldOrThrow(const std::string& n) const {
        int i = Field(n);
        if (i < 0) throw DbError("Field '" + n + "' not found in table " + name);
        return i;
    }
    std::string KeyExpr(const KeyCol& k) const {
        std::string e = Quote(def.fields[k.field].name);
        if (k.noCase) e += std::string(" COLLATE ") + engine::kNoCase;
        return e;
    }
    std::string OrderBy(bool forward) const {
        std::string r = " ORDER BY ";
        for (const auto& k : keys) r += KeyExpr(k) + ((k.desc == forward) ? " DESC, " : ", ");
        return r + (forward ? "rowid" : "rowid DESC");
    }

    // Condition "the row's key (first vals.size() key columns, then the row id when
    // withRowid) lies after (forward) or before (!forward) vals in the index order",
    // or at it too when !strict. Values are appended to `binds`.
    std::string Beyond(const std::vector<Value>& vals, bool withRowid, std::int64_t rowid, bool forward, bool strict,
                       std::vector<Value>& binds) const {
        std::size_t n = std::min(vals.size(), keys.size());
        bool simple = forward;
        for (std::size_t i = 0; i < n; ++i)
            if (vals[i].IsNull() || keys[i].desc) simple = false;
        if (simple) {
            // Row-value comparison: SQLite walks the index from the position.
            std::string l = "(", r = "(";
            for (std::size_t i = 0; i < n; ++i) {
                l += (i ? ", " : "") + KeyExpr(keys[i]);
                r += i ? ", ?" : "?";
                binds.push_back(vals[i]);
            }
            if (withRowid) {
                l += n ? ", rowid" : "rowid";
                r += n ? ", ?" : "?";
                binds.push_back(Value(rowid));
            }
            if (l == "(") return strict ? "0" : "1";
            return l + ") " + (strict ? ">" : ">=") + " " + r + ")";
        }
        // General form: lexicographic, nulls first in ascending order.
        std::string out, prefix;
        std::vector<Value> prefixBinds;
        std::size_t total = n + (withRowid ? 1 : 0);
        for (std::size_t i = 0; i < total; ++i) {
            bool isRowid = i == n;
            std::string e = isRowid ? "rowid" : KeyExpr(keys[i]);
            Value v = isRowid ? Value(rowid) : vals[i];
            bool after = forward != (!isRowid && keys[i].desc);  // larger values come after
            std::string beyond;
            std::vector<Value> vb;
            if (v.IsNull()) beyond = after ? e + " IS NOT NULL" : "0";
            else {
                beyond = after ? e + " > ?" : "(" + e + " < ? OR " + e + " IS NULL)";
                vb.push_back(v);
            }
            out += (out.empty() ? "(" : " OR (") + prefix + beyond + ")";
            binds.insert(binds.end(), prefixBinds.begin(), prefixBinds.end());
            binds.insert(binds.end(), vb.begin(), vb.end());
            if (v.IsNull()) prefix += e + " IS NULL AND ";
            else {
                prefix += e + " = ? AND ";
                prefixBinds.push_back(v);
            }
        }
        if (!strict) {
            std::string eq = prefix.size() >= 5 ? prefix.substr(0, prefix.size() - 5) : "1";
            out += (out.empty() ? "(" : " OR (") + eq + ")";
            binds.insert(binds.end(), prefixBinds.begin(), prefixBinds.end());
        }
        return out.empty() ? (strict ? "0" : "1") : "(" + out + ")";
    }

    std::string RangeWhere(std::vector<Value>& binds) const {
        if (!hasRange) return "";
        std::string w;
        if (!lo.empty()) w += Beyond(lo, false, 0, true, false, binds);
        if (!hi.empty()) w += (w.empty() ? "" : " AND ") + Beyond(hi, false, 0, false, false, binds);
        return w;
    }

    // Runs "SELECT ... WHERE range AND extra ORDER BY" and makes it the live statement,
    // stepped once. False (and no position change) when it gives no row.
    bool Seek(const std::string& extra, std::vector<Value> binds, bool forward) {
        std::vector<Value> all;
        std::string where = RangeWhere(all);
        if (!extra.empty()) where += (where.empty() ? "" : " AND ") + extra;
        all.insert(all.end(), binds.begin(), binds.end());
        std::string sql = "SELECT " + columns + " FROM " + qname + (where.empty() ? "" : " WHERE " + where) +
                          OrderBy(forward);
        DropLive();
        sqlite3_stmt* st = db->Prepare(sql);
        for (std::size_t i = 0; i < all.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), all[i]);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            live = st;
            liveForward = forward;
            pos = Pos::Live;
            return true;
        }
        sqlite3_reset(st);
        db->Check(rc);
        return false;
    }

    void DropLive() {
        if (live) sqlite3_reset(live);
        live = nullptr;
        if (pos == Pos::Live) pos = Pos::None;
    }

    // Keeps a copy of the current row and lets go of the statement (before writes).
    void Park() {
        if (pos != Pos::Live) return;
        buf.resize(def.fields.size());
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            buf[i] = engine::Read(live, static_cast<int>(i + 1), def.fields[i].type);
        bufRowId = sqlite3_column_int64(live, 0);
        sqlite3_reset(live);
        live = nullptr;
        pos = Pos::Parked;
    }

    Value Current(int i) const {
        if (state == State::Edit || state == State::Insert) return edit[i];
        if (pos == Pos::Live) return engine::Read(live, i + 1, def.fields[i].type);
        if (pos == Pos::Parked) return buf[i];
        return {};
    }
    std::int64_t CurrentRowId() const {
        if (pos == Pos::Live) return sqlite3_column_int64(live, 0);
        if (pos == Pos::Parked) return bufRowId;
        return 0;
    }
    std::vector<Value> CurrentKey() const {
        std::vector<Value> k;
        for (const auto& c : keys) k.push_back(Current(c.field));
        return k;
    }

    bool SeekFirst() { return Seek("", {}, true); }
    bool SeekLast() { return Seek("", {}, false); }

    // Next/Prior from the current row.
    bool Step(bool forward) {
        if (pos == Pos::Live && liveForward == forward) {
            int rc = sqlite3_step(live);
            if (rc == SQLITE_ROW) return true;
            sqlite3_reset(live);
            live = nullptr;
            pos = Pos::None;
            db->Check(rc);
            return false;
        }
        if (pos == Pos::None) return false;
        std::vector<Value> binds;
        std::string cond = Beyond(CurrentKey(), true, CurrentRowId(), forward, true, binds);
        return Seek(cond, binds, forward);
    }

    // Converts a value to what the field stores; throws for values the field cannot hold.
    Value Convert(int i, const Value& v) const {
        const FieldDef& f = def.fields[i];
        if (v.IsNull()) return {};
        auto fail = [&](const std::string& why) -> DbError {
            return DbError("'" + v.AsString() + "' " + why + " for field " + name + "." + f.name);
        };
        switch (f.type) {
            case FieldType::Alpha:
                return Value(f.size > 0 ? os::LeftChars(v.AsString(), static_cast<std::size_t>(f.size)) : v.AsString());
            case FieldType::Memo:
            case FieldType::Date: return Value(v.AsString());
            case FieldType::Integer:
            case FieldType::Short:
            case FieldType::AutoInc: {
                std::int64_t x = 0;
                if (v.IsText()) {
                    const auto& s = std::get<std::string>(v.Raw());
                    if (s.find_first_not_of(' ') == std::string::npos) return {};
                    if (!ParseInt(s, x)) throw fail("is not a valid integer value");
                } else if (v.IsDouble()) {
                    double d = v.AsDouble();
                    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) throw fail("is out of range");
                    x = static_cast<std::int64_t>(std::llround(d));
                } else {
                    x = v.AsInt();
                }
                std::int64_t lo = f.type == FieldType::Short ? -32768 : std::numeric_limits<std::int32_t>::min();
                std::int64_t hi = f.type == FieldType::Short ? 32767 : std::numeric_limits<std::int32_t>::max();
                if (x < lo || x > hi)
                    throw fail("is out of range (" + std::to_string(lo) + " .. " + std::to_string(hi) + ")");
                return Value(x);
            }
            case FieldType::Number: {
                if (v.IsText()) {
                    const auto& s = std::get<std::string>(v.Raw());
                    if (s.find_first_not_of(' ') == std::string::npos) return {};
                    double d = 0;
                    if (!ParseDouble(s, d)) throw fail("is not a valid number");
                    return Value(d);
                }
                return Value(v.AsDouble());
            }
            case FieldType::Logical:
                if (v.IsText()) {
                    const auto& s = std::get<std::string>(v.Raw());
                    if (s.empty()) return {};
                    return Value(v.AsBool() || s == "1" || s == "Y" || s == "y");
                }
                return Value(v.AsBool());
        }
        return v;
    }

    std::vector<Value> ConvertKey(const std::vector<Value>& vals) const {
        std::vector<Value> out;
        for (std::size_t i = 0; i < vals.size() && i < keys.size(); ++i) out.push_back(Convert(keys[i].field, vals[i]));
        return out;
    }

    void ChooseOrder(const std::vector<std::string>& fields, const IndexDef* idx) {
        keys.clear();
        for (const auto& fname : fields) {
            int f = Field(fname);
            if (f < 0) throw DbError("Field '" + fname + "' not found in table " + name);
            keys.push_back({f, idx && idx->caseInsensitive, idx && idx->descending});
        }
        hasRange = false;
        lo.clear();
        hi.clear();
        countCache = -1;
    }

    void AfterWrite() { countCache = -1; }

    void ResetFlags(bool found) {
        eof = bof = !found;
    }
};

Table::Table() : d_(std::make_unique<Impl>()) {}
Table::~Table() {
    if (!d_) return;  // moved from
    try {
        Close();
    } catch (...) {
    }
}
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;

// ---- Table files ---------------------------------------------------------------

std::string Table::FilePath(const std::string& folder, const std::string& fileName) {
    return os::FindFileNoCase(folder, fileName);
}

void Table::SetBusyTimeout(int milliseconds) { engine::gBusyTimeoutMs = milliseconds; }

bool Table::Exists(const std::string& folder, const std::string& fileName) {
    std::string p = FilePath(folder, fileName);
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

void Table::Delete(const std::string& folder, const std::string& fileName) {
    std::string p = FilePath(folder, fileName);
    if (p.empty()) return;
    std::error_code ec;
    fs::remove(p, ec);
    if (ec) throw DbError(ec.message() + ": " + p);
    RemoveSideFiles(p);
}

void Table::Create(const std::string& folder, const TableDef& def) {
    if (def.fields.empty()) throw DbError("Table " + def.fileName + " has no fields");
    std::string table = BaseName(def.fileName);
    fs::path target = fs::path(folder) / def.fileName;
    // A read-only table (shipped or archived data) is never replaced.
    if (const std::string existing = os::FindFileNoCase(folder, def.fileName);
        !existing.empty() && ::faccessat(AT_FDCWD, existing.c_str(), W_OK, AT_EACCESS) != 0)
        throw DbError("Table file is read-only: " + existing);
    std::mt19937_64 rng(std::random_device{}());
    fs::path tmp = fs::path(folder) / ("." + def.fileName + ".new" + std::to_string(rng() % 1000000));
    std::error_code ec;
    fs::remove(tmp, ec);
    int alias = RowidAliasField(def);
    try {
        engine::Connection db(tmp.string(), true);
        db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
        std::string sql = "CREATE TABLE " + Quote(table) + " (";
        for (std::size_t i = 0; i < def.fields.size(); ++i) {
            const auto& f = def.fields[i];
            sql += (i ? ", " : "") + Quote(f.name) + " " + engine::DeclType(f, static_cast<int>(i) == alias);
            if (static_cast<int>(i) == alias) {
                sql += " PRIMARY KEY";
                if (f.type == FieldType::AutoInc) sql += " AUTOINCREMENT";
            }
        }
        if (alias < 0 && !def.primaryKey.empty()) {
            sql += ", PRIMARY KEY (";
            for (std::size_t i = 0; i < def.primaryKey.size(); ++i)
                sql += (i ? ", " : "") + Quote(def.primaryKey[i]);
            sql += ")";
        }
        db.Exec(sql + ")");
        for (const auto& idx : def.indexes) {
            std::string s = std::string("CREATE ") + (idx.unique ? "UNIQUE " : "") + "INDEX " + Quote(idx.name) +
                            " ON " + Quote(table) + " (";
            for (std::size_t i = 0; i < idx.fields.size(); ++i) {
                s += (i ? ", " : "") + Quote(idx.fields[i]);
                if (idx.caseInsensitive) s += std::string(" COLLATE ") + engine::kNoCase;
                if (idx.descending) s += " DESC";
            }
            db.Exec(s + ")");
        }
        // The declaration, so that opening gives back types, widths and index options.
        db.Exec("CREATE TABLE _qz_table (name TEXT, filename TEXT)");
        db.Exec("CREATE TABLE _qz_fields (pos INTEGER, name TEXT, type TEXT, size INTEGER)");
        db.Exec(
            "CREATE TABLE _qz_indexes (pos INTEGER, name TEXT, fields TEXT, isunique INTEGER, nocase INTEGER, "
            "descending INTEGER, isprimary INTEGER)");
        sqlite3_stmt* st = db.Prepare("INSERT INTO _qz_table VALUES (?, ?)");
        engine::Bind(st, 1, Value(table));
        engine::Bind(st, 2, Value(def.fileName));
        db.Check(sqlite3_step(st));
        for (std::size_t i = 0; i < def.fields.size(); ++i) {
            st = db.Prepare("INSERT INTO _qz_fields VALUES (?, ?, ?, ?)");
            engine::Bind(st, 1, Value(static_cast<std::int64_t>(i)));
            engine::Bind(st, 2, Value(def.fields[i].name));
            engine::Bind(st, 3, Value(TypeCode(def.fields[i].type)));
            engine::Bind(st, 4, Value(def.fields[i].size));
            db.Check(sqlite3_step(st));
        }
        auto addIndex = [&](int p, const std::string& n, const std::vector<std::string>& f, bool u, bool nc, bool ds,
                            bool primary) {
            sqlite3_stmt* s = db.Prepare("INSERT INTO _qz_indexes VALUES (?, ?, ?, ?, ?, ?, ?)");
            engine::Bind(s, 1, Value(p));
            engine::Bind(s, 2, Value(n));
            engine::Bind(s, 3, Value(JoinFields(f)));
            engine::Bind(s, 4, Value(u ? 1 : 0));
            engine::Bind(s, 5, Value(nc ? 1 : 0));
            engine::Bind(s, 6, Value(ds ? 1 : 0));
            engine::Bind(s, 7, Value(primary ? 1 : 0));
            db.Check(sqlite3_step(s));
        };
        if (!def.primaryKey.empty()) addIndex(0, "", def.primaryKey, true, false, false, true);
        for (std::size_t i = 0; i < def.indexes.size(); ++i) {
            const auto& x = def.indexes[i];
            addIndex(static_cast<int>(i + 1), x.name, x.fields, x.unique, x.caseInsensitive, x.descending, false);
        }
        db.Exec("COMMIT");
        db.Exec("PRAGMA journal_mode=WAL");
    } catch (...) {
        fs::remove(tmp, ec);
        RemoveSideFiles(tmp.string());
        throw;
    }
    RemoveSideFiles(tmp.string());
    // The new file was written without the engine's syncing: it reaches the disk
    // before it takes the old table's place.
    if (!SyncPath(tmp.string())) {
        const std::string why = std::strerror(errno);
        fs::remove(tmp, ec);
        throw DbError("Cannot create table " + target.string() + ": " + why);
    }
    // Replace the old table: its side files go first so they are never applied to the new one.
    std::string old = os::FindFileNoCase(folder, def.fileName);
    RemoveSideFiles(target.string());
    if (!old.empty() && old != target.string()) {
        fs::remove(old, ec);
        RemoveSideFiles(old);
    }
    std::error_code renameError;
    fs::rename(tmp, target, renameError);
    if (renameError) {
        fs::remove(tmp, ec);
        throw DbError("Cannot create table " + target.string() + ": " + renameError.message());
    }
    SyncPath(folder);  // the rename itself
}

// ---- Opening ------------------------------------------------------------------

void Table::Open(const std::string& folder, const std::string& fileName) {
    Close();
    Impl& d = *d_;
    std::string path = os::FindFileNoCase(folder, fileName);
    if (path.empty()) throw DbError("Table does not exist: " + (fs::path(folder) / fileName).string());
    auto db = std::make_unique<engine::Connection>(path, false);
    sqlite3_exec(db->Handle(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-32000", nullptr,
                 nullptr, nullptr);
    TableDef def;
    def.fileName = fs::path(path).filename().string();
    std::string table = BaseName(def.fileName);
    {
        sqlite3_stmt* st = db->Prepare("SELECT name FROM _qz_table");
        if (sqlite3_step(st) == SQLITE_ROW) table = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_reset(st);
        st = db->Prepare("SELECT name, type, size FROM _qz_fields ORDER BY pos");
        while (sqlite3_step(st) == SQLITE_ROW) {
            FieldDef f;
            f.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            f.type = TypeFromCode(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            f.size = sqlite3_column_int(st, 2);
            def.fields.push_back(f);
        }
        sqlite3_reset(st);
        st = db->Prepare(
            "SELECT name, fields, isunique, nocase, descending, isprimary FROM _qz_indexes ORDER BY pos");
        while (sqlite3_step(st) == SQLITE_ROW) {
            IndexDef x;
            x.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            x.fields = SplitFields(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            x.unique = sqlite3_column_int(st, 2) != 0;
            x.caseInsensitive = sqlite3_column_int(st, 3) != 0;
            x.descending = sqlite3_column_int(st, 4) != 0;
            if (sqlite3_column_int(st, 5)) def.primaryKey = x.fields;
            else def.indexes.push_back(x);
        }
        sqlite3_reset(st);
    }
    if (def.fields.empty()) throw DbError("Not a table file of this system: " + path);
    d.db = std::move(db);
    d.folder = folder;
    d.path = path;
    d.name = table;
    d.def = std::move(def);
    d.aliasField = RowidAliasField(d.def);
    d.qname = Quote(table);
    d.columns = "rowid";
    std::string cols, marks, sets;
    for (std::size_t i = 0; i < d.def.fields.size(); ++i) {
        std::string q = Quote(d.def.fields[i].name);
        d.columns += ", " + q;
        cols += (i ? ", " : "") + q;
        marks += i ? ", ?" : "?";
        sets += (i ? ", " : "") + q + " = ?";
    }
    d.insertSql = "INSERT INTO " + d.qname + " (" + cols + ") VALUES (" + marks + ")";
    d.updateSql = "UPDATE " + d.qname + " SET " + sets + " WHERE rowid = ?";
    d.state = State::Browse;
    d.indexName.clear();
    d.indexFieldNames.clear();
    d.ChooseOrder(d.def.primaryKey, nullptr);
    First();
}

void Table::Close() {
    Impl& d = *d_;
    if (!d.db) return;
    d.DropLive();
    if (d.inTransaction) sqlite3_exec(d.db->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    d.inTransaction = false;
    d.db.reset();
    d.state = State::Inactive;
    d.pos = Impl::Pos::None;
    d.eof = d.bof = true;
    d.hasRange = false;
    d.countCache = -1;
}

void Table::CheckIntegrity() const {
    const Impl& d = *d_;
    d.RequireOpen();
    std::string findings;
    {
        sqlite3_stmt* st = d.db->Prepare("PRAGMA quick_check");
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string line = t ? t : "";
            if (line != "ok") findings += (findings.empty() ? "" : "; ") + line;
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) d.db->Fail();
    }
    if (!findings.empty()) throw DbError("Table " + d.name + " is damaged: " + findings, SQLITE_CORRUPT);
    // The table itself must be there and readable.
    sqlite3_stmt* st = d.db->Prepare("SELECT COUNT(*) FROM " + d.qname);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_ROW) d.db->Fail();
}

bool Table::Active() const { return d_->db != nullptr; }
Table::State Table::GetState() const { return d_->state; }
const std::string& Table::TableName() const { return d_->name; }
const std::string& Table::Folder() const { return d_->folder; }
const std::string& Table::Path() const { return d_->path; }
const TableDef& Table::Definition() const { return d_->def; }
const std::vector<FieldDef>& Table::Fields() const { return d_->def.fields; }
int Table::FieldIndex(const std::string& name) const { return d_->Field(name); }
int Table::FieldCount() const { return static_cast<int>(d_->def.fields.size()); }

// ---- Index ----------------------------------------------------------------------

void Table::SetIndexName(const std::string& name) {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    if (name.empty()) {
        d.ChooseOrder(d.def.primaryKey, nullptr);
    } else {
        const IndexDef* found = nullptr;
        for (const auto& x : d.def.indexes)
            if (SameName(x.name, name)) found = &x;
        if (!found) throw DbError("Index '" + name + "' not found in table " + d.name);
        d.ChooseOrder(found->fields, found);
    }
    d.indexName = name;
    d.indexFieldNames.clear();
    First();
}

const std::string& Table::IndexName() const { return d_->indexName; }

void Table::SetIndexFieldNames(const std::string& fields) {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    auto want = SplitFields(fields);
    auto same = [&](const std::vector<std::string>& f) {
        if (f.size() != want.size()) return false;
        for (std::size_t i = 0; i < f.size(); ++i)
            if (!SameName(f[i], want[i])) return false;
        return true;
    };
    const IndexDef* found = nullptr;
    if (!same(d.def.primaryKey))
        for (const auto& x : d.def.indexes)
            if (same(x.fields) && !found) found = &x;
    d.ChooseOrder(want, found);
    d.indexName.clear();
    d.indexFieldNames = fields;
    First();
}

const std::string& Table::IndexFieldNames() const { return d_->indexFieldNames; }

std::vector<std::string> Table::IndexFields() const {
    std::vector<std::string> r;
    for (const auto& k : d_->keys) r.push_back(d_->def.fields[k.field].name);
    return r;
}

// ---- Cursor ---------------------------------------------------------------------

void Table::First() {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    bool found = d.SeekFirst();
    if (!found) d.pos = Impl::Pos::None;
    d.bof = true;
    d.eof = !found;
}

void Table::Last() {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    bool found = d.SeekLast();
    if (!found) d.pos = Impl::Pos::None;
    d.eof = true;
    d.bof = !found;
}

void Table::Next() {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    if (d.pos == Impl::Pos::None) {
        d.eof = true;
        return;
    }
    if (d.Step(true)) {
        d.eof = d.bof = false;
    } else {
        // Past the last row: stay on it, as the cursor did.
        bool found = d.SeekLast();
        if (!found) d.pos = Impl::Pos::None;
        d.eof = true;
        d.bof = !found;
    }
}

void Table::Prior() {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    if (d.pos == Impl::Pos::None) {
        d.bof = true;
        return;
    }
    if (d.Step(false)) {
        d.eof = d.bof = false;
    } else {
        bool found = d.SeekFirst();
        if (!found) d.pos = Impl::Pos::None;
        d.bof = true;
        d.eof = !found;
    }
}

bool Table::Eof() const { return d_->eof; }
bool Table::Bof() const { return d_->bof; }
bool Table::IsEmpty() const { return RecordCount() == 0; }

std::int64_t Table::DataVersion() {
    d_->RequireOpen();
    d_->Park();
    return d_->DataVersion();
}

std::int64_t Table::RecordCount() const {
    Impl& d = *d_;
    d.RequireOpen();
    // A live statement keeps the snapshot it started on; let go of it to count what is there now.
    d.Park();
    std::int64_t version = d.DataVersion();
    if (d.countCache >= 0 && version == d.countVersion) return d.countCache;
    std::vector<Value> binds;
    std::string where = d.RangeWhere(binds);
    sqlite3_stmt* st =
        d.db->Prepare("SELECT count(*) FROM " + d.qname + (where.empty() ? "" : " WHERE " + where));
    for (std::size_t i = 0; i < binds.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), binds[i]);
    int rc = sqlite3_step(st);
    d.db->Check(rc);
    d.countCache = sqlite3_column_int64(st, 0);
    d.countVersion = version;
    sqlite3_reset(st);
    return d.countCache;
}

// ---- Fields -----------------------------------------------------------------------

Value Table::FieldByName(const std::string& name) const {
    d_->RequireOpen();
    return d_->Current(d_->FieldOrThrow(name));
}

Value Table::Field(int index) const {
    d_->RequireOpen();
    if (index < 0 || index >= FieldCount()) throw DbError("Field index out of range in table " + d_->name);
    return d_->Current(index);
}

void Table::SetField(const std::string& name, const Value& value) { SetField(d_->FieldOrThrow(name), value); }

void Table::SetField(int index, const Value& value) {
    Impl& d = *d_;
    d.RequireOpen();
    if (d.state != State::Edit && d.state != State::Insert)
        throw DbError("Table " + d.name + " is not in edit or insert mode");
    if (index < 0 || index >= FieldCount()) throw DbError("Field index out of range in table " + d.name);
    d.edit[index] = d.Convert(index, value);
}

std::int64_t Table::RowId() const {
    if (d_->state == State::Edit) return d_->editRowId;
    if (d_->state == State::Insert) return 0;
    return d_->CurrentRowId();
}

bool Table::GotoRowId(std::int64_t rowId) {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    // Read the row's key, then seek to it so that Next/Prior continue from there.
    sqlite3_stmt* st = d.db->Prepare("SELECT " + d.columns + " FROM " + d.qname + " WHERE rowid = ?");
    sqlite3_bind_int64(st, 1, rowId);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(st);
        d.db->Check(rc);
        return false;
    }
    std::vector<Value> key;
    for (const auto& k : d.keys) key.push_back(engine::Read(st, k.field + 1, d.def.fields[k.field].type));
    sqlite3_reset(st);
    std::vector<Value> binds;
    std::string cond = d.Beyond(key, true, rowId, true, false, binds);
    if (!d.Seek(cond, binds, true) || d.CurrentRowId() != rowId) {
        if (d.pos == Impl::Pos::Live) d.DropLive();
        return false;
    }
    d.eof = d.bof = false;
    return true;
}

// ---- Search -------------------------------------------------------------------------

bool Table::FindKey(const std::vector<Value>& key) {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    auto k = d.ConvertKey(key);
    d.Park();  // keep the current row in case the search fails
    std::vector<Value> binds;
    std::string cond = d.Beyond(k, false, 0, true, false, binds);
    Impl::Pos before = d.pos;
    if (d.Seek(cond, binds, true)) {
        bool equal = true;
        for (std::size_t i = 0; i < k.size() && equal; ++i)
            equal = CompareKey(d.Current(d.keys[i].field), k[i], d.keys[i].noCase) == 0;
        if (equal) {
            d.eof = d.bof = false;
            return true;
        }
        d.DropLive();
    }
    d.pos = before == Impl::Pos::Parked ? Impl::Pos::Parked : Impl::Pos::None;
    return false;
}

void Table::FindNearest(const std::vector<Value>& key) {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    auto k = d.ConvertKey(key);
    std::vector<Value> binds;
    std::string cond = d.Beyond(k, false, 0, true, false, binds);
    if (d.Seek(cond, binds, true)) {
        d.eof = d.bof = false;
    } else {
        Last();
    }
}

bool Table::Locate(const std::string& fields, const std::vector<Value>& values, LocateOptions options) {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    auto names = SplitFields(fields);
    if (names.size() != values.size()) throw DbError("Locate: " + std::to_string(names.size()) + " fields but " +
                                                     std::to_string(values.size()) + " values");
    std::string cond;
    std::vector<Value> binds;
    for (std::size_t i = 0; i < names.size(); ++i) {
        int f = d.FieldOrThrow(names[i]);
        Value v = values[i].IsNull() ? Value() : d.Convert(f, values[i]);
        std::string e = Quote(d.def.fields[f].name);
        std::string c;
        bool text = v.IsText();
        if (v.IsNull()) c = e + " IS NULL";
        else if (text && options.partialKey) c = "qz_prefix(" + e + ", ?, " + (options.caseInsensitive ? "1" : "0") + ")";
        else if (text && options.caseInsensitive) c = e + " = ? COLLATE " + engine::kNoCase;
        else c = e + " = ?";
        if (!v.IsNull()) binds.push_back(v);
        cond += (cond.empty() ? "" : " AND ") + c;
    }
    d.Park();
    Impl::Pos before = d.pos;
    if (d.Seek(cond, binds, true)) {
        d.eof = d.bof = false;
        return true;
    }
    d.pos = before == Impl::Pos::Parked ? Impl::Pos::Parked : Impl::Pos::None;
    return false;
}

void Table::SetRange(const std::vector<Value>& lo, const std::vector<Value>& hi) {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    d.lo = d.ConvertKey(lo);
    d.hi = d.ConvertKey(hi);
    d.hasRange = true;
    d.countCache = -1;
    First();
}

void Table::CancelRange() {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    d.hasRange = false;
    d.lo.clear();
    d.hi.clear();
    d.countCache = -1;
    First();
}

bool Table::HasRange() const { return d_->hasRange; }

// ---- Editing ----------------------------------------------------------------------

void Table::Append() {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    d.edit.assign(d.def.fields.size(), Value());
    d.editRowId = 0;
    d.state = State::Insert;
}

void Table::Insert() { Append(); }

void Table::Edit() {
    Impl& d = *d_;
    d.RequireOpen();
    if (d.state == State::Edit) return;
    Cancel();
    if (d.pos == Impl::Pos::None) throw DbError("Table " + d.name + " has no current row to edit");
    d.edit.resize(d.def.fields.size());
    for (std::size_t i = 0; i < d.def.fields.size(); ++i) d.edit[i] = d.Current(static_cast<int>(i));
    d.editRowId = d.CurrentRowId();
    d.state = State::Edit;
}

void Table::Post() {
    Impl& d = *d_;
    d.RequireOpen();
    if (d.state != State::Edit && d.state != State::Insert) return;
    d.Park();
    sqlite3* h = d.db->Handle();
    std::int64_t rowid = d.editRowId;
    if (d.state == State::Insert) {
        // An auto-increment field that is not the row id takes the next number.
        for (std::size_t i = 0; i < d.def.fields.size(); ++i) {
            if (d.def.fields[i].type != FieldType::AutoInc || static_cast<int>(i) == d.aliasField ||
                !d.edit[i].IsNull())
                continue;
            sqlite3_stmt* st = d.db->Prepare("SELECT ifnull(max(" + Quote(d.def.fields[i].name) + "), 0) + 1 FROM " +
                                             d.qname);
            d.db->Check(sqlite3_step(st));
            d.edit[i] = Value(static_cast<std::int64_t>(sqlite3_column_int64(st, 0)));
            sqlite3_reset(st);
        }
        sqlite3_stmt* st = d.db->Prepare(d.insertSql);
        for (std::size_t i = 0; i < d.edit.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), d.edit[i]);
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) d.db->Fail();
        rowid = sqlite3_last_insert_rowid(h);
        if (d.aliasField >= 0) d.edit[d.aliasField] = Value(rowid);
    } else {
        sqlite3_stmt* st = d.db->Prepare(d.updateSql);
        for (std::size_t i = 0; i < d.edit.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), d.edit[i]);
        sqlite3_bind_int64(st, static_cast<int>(d.edit.size() + 1), rowid);
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) d.db->Fail();
        if (d.aliasField >= 0 && !d.edit[d.aliasField].IsNull()) rowid = d.edit[d.aliasField].AsInt();
    }
    d.buf = std::move(d.edit);
    d.edit.clear();
    d.bufRowId = rowid;
    d.pos = Impl::Pos::Parked;
    d.state = State::Browse;
    d.eof = d.bof = false;
    d.AfterWrite();
}

void Table::Cancel() {
    Impl& d = *d_;
    if (d.state == State::Edit || d.state == State::Insert) {
        d.state = State::Browse;
        d.edit.clear();
    }
}

void Table::Delete() {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    if (d.pos == Impl::Pos::None) throw DbError("Table " + d.name + " has no current row to delete");
    d.Park();
    sqlite3_stmt* st = d.db->Prepare("DELETE FROM " + d.qname + " WHERE rowid = ?");
    sqlite3_bind_int64(st, 1, d.bufRowId);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) d.db->Fail();
    d.AfterWrite();
    // On to the row that followed; the new last row when it was the last.
    if (d.Step(true)) {
        d.eof = d.bof = false;
    } else {
        bool found = d.SeekLast();
        if (!found) d.pos = Impl::Pos::None;
        d.eof = true;
        d.bof = !found;
    }
}

void Table::EmptyTable() {
    Impl& d = *d_;
    d.RequireOpen();
    Cancel();
    d.DropLive();
    d.db->Exec("DELETE FROM " + d.qname);
    d.pos = Impl::Pos::None;
    d.eof = d.bof = true;
    d.AfterWrite();
}

// ---- Transactions ---------------------------------------------------------------

void Table::StartTransaction() {
    Impl& d = *d_;
    d.RequireOpen();
    if (d.inTransaction) throw DbError("A transaction is already active on table " + d.name);
    d.Park();
    d.db->Exec("BEGIN IMMEDIATE");
    d.inTransaction = true;
}

void Table::Commit() {
    Impl& d = *d_;
    d.RequireOpen();
    if (!d.inTransaction) return;
    d.Park();
    try {
        d.db->Exec("COMMIT");
    } catch (...) {
        // The engine may already have rolled the transaction back; either way
        // none stays open, and the engine's own error goes to the caller.
        if (!sqlite3_get_autocommit(d.db->Handle())) sqlite3_exec(d.db->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        d.inTransaction = false;
        d.AfterWrite();
        try {
            if (d.pos != Impl::Pos::Parked || !GotoRowId(d.bufRowId)) First();
        } catch (const std::exception&) {
        }
        throw;
    }
    d.inTransaction = false;
}

void Table::Rollback() {
    Impl& d = *d_;
    d.RequireOpen();
    if (!d.inTransaction) return;
    Cancel();
    d.Park();
    d.inTransaction = false;
    // A transaction the engine already ended (a failed write, a full disk) has
    // nothing left to roll back.
    if (!sqlite3_get_autocommit(d.db->Handle())) d.db->Exec("ROLLBACK");
    d.AfterWrite();
    // The current row may be gone or changed: read it again, else start over.
    if (d.pos != Impl::Pos::Parked || !GotoRowId(d.bufRowId)) First();
}

bool Table::InTransaction() const { return d_->inTransaction; }

// ---- Bulk read ------------------------------------------------------------------

void Table::ForEachRowWithId(const std::function<void(std::int64_t, const std::vector<Value>&)>& fn) const {
    const Impl& d = *d_;
    d.RequireOpen();
    std::vector<Value> binds;
    std::string where = d.RangeWhere(binds);
    // A text of its own, so this statement never collides with the cursor's live one.
    sqlite3_stmt* st = d.db->Prepare("SELECT /*bulk*/ " + d.columns + " FROM " + d.qname +
                                     (where.empty() ? "" : " WHERE " + where) + d.OrderBy(true));
    for (std::size_t i = 0; i < binds.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), binds[i]);
    std::vector<Value> row(d.def.fields.size());
    std::vector<FieldType> types;
    for (const auto& f : d.def.fields) types.push_back(f.type);
    int rc;
    try {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = engine::Read(st, static_cast<int>(i + 1), types[i]);
            fn(sqlite3_column_int64(st, 0), row);
        }
    } catch (...) {
        sqlite3_reset(st);
        throw;
    }
    sqlite3_reset(st);
    d.db->Check(rc);
}

void Table::ForEachRow(const std::function<void(const std::vector<Value>&)>& fn) const {
    ForEachRowWithId([&](std::int64_t, const std::vector<Value>& row) { fn(row); });
}

// ---- Bulk copy ----------------------------------------------------------------------
// Column 0 of the bulk statement is the row id; field i is column i + 1.

namespace {
sqlite3_stmt* Stmt(void* st) { return static_cast<sqlite3_stmt*>(st); }
}  // namespace

std::int64_t Table::RowReader::RowId() const { return sqlite3_column_int64(Stmt(st_), 0); }
bool Table::RowReader::IsNull(int f) const { return sqlite3_column_type(Stmt(st_), f + 1) == SQLITE_NULL; }
Table::RowReader::Stored Table::RowReader::StoredAs(int f) const {
    switch (sqlite3_column_type(Stmt(st_), f + 1)) {
    case SQLITE_NULL: return Stored::Null;
    case SQLITE_INTEGER: return Stored::Integer;
    case SQLITE_FLOAT: return Stored::Real;
    case SQLITE_TEXT: return Stored::Text;
    default: return Stored::Blob;
    }
}
std::int64_t Table::RowReader::Int(int f) const { return sqlite3_column_int64(Stmt(st_), f + 1); }
double Table::RowReader::Real(int f) const { return sqlite3_column_double(Stmt(st_), f + 1); }
bool Table::RowReader::Logical(int f) const { return sqlite3_column_int(Stmt(st_), f + 1) != 0; }
std::string_view Table::RowReader::Text(int f) const {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(Stmt(st_), f + 1));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(Stmt(st_), f + 1))) : std::string_view();
}

std::vector<Table::KeyField> Table::CurrentKey() const {
    std::vector<KeyField> out;
    for (const auto& k : d_->keys) out.push_back({k.field, k.desc, k.noCase});
    return out;
}

void Table::ForEachRowByRowId(const std::function<void(const RowReader&)>& fn) const {
    const Impl& d = *d_;
    d.RequireOpen();
    std::vector<Value> binds;
    std::string where = d.RangeWhere(binds);
    sqlite3_stmt* st = d.db->Prepare("SELECT /*bulk by rowid*/ " + d.columns + " FROM " + d.qname +
                                     (where.empty() ? "" : " WHERE " + where) + " ORDER BY rowid");
    for (std::size_t i = 0; i < binds.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), binds[i]);
    // The scan reads every page once: through a small page cache its pages are
    // reused, instead of each taking fresh memory that nothing reads again.
    std::string cacheSize;
    {
        sqlite3_stmt* q = d.db->Prepare("PRAGMA cache_size");
        if (sqlite3_step(q) == SQLITE_ROW) cacheSize = std::to_string(sqlite3_column_int64(q, 0));
        sqlite3_reset(q);
    }
    if (!cacheSize.empty()) d.db->Exec("PRAGMA cache_size=-2048");
    auto restore = [&] {
        if (!cacheSize.empty()) sqlite3_exec(d.db->Handle(), ("PRAGMA cache_size=" + cacheSize).c_str(), nullptr, nullptr, nullptr);
    };
    const RowReader reader(st);
    int rc;
    try {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) fn(reader);
    } catch (...) {
        sqlite3_reset(st);
        restore();
        throw;
    }
    sqlite3_reset(st);
    restore();
    d.db->Check(rc);
}

}  // namespace qz::db
