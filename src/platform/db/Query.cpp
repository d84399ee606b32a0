/*
 * Runs SQL over table files by attaching them to an in-memory SQLite connection, made on first
 * use. Open, ForEachRow and ExecSQL share one path: Close drops the old result, then Impl::Prepare
 * attaches the files the text names, compiles it and binds the parameters. Open copies the whole
 * result into memory and finalizes the statement, so the cursor methods work on the stored rows
 * alone; ForEachRow hands rows over as they are stepped, and ExecSQL discards them. The folder
 * must be set before a run, and parameters after the text, because SetSQL clears them.
 */
#include "platform/db/Query.h"

#include <strings.h>

#include <cctype>
#include <map>
#include <set>

#include "platform/db/Engine.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::db {

namespace {

// Words of the text that may name tables: identifiers outside quotes and comments.
std::set<std::string> Words(const std::string& sql) {
    // Keywords and column names land in the set too; AttachTables keeps just the words that match
    // a file. For "SELECT Rejestrqz.DOWOD FROM Rejestrqz" the set holds SELECT, Rejestrqz, DOWOD
    // and FROM.
    std::set<std::string> out;
    std::size_t i = 0, n = sql.size();
    while (i < n) {
        char c = sql[i];
        if (c == '\'') {  // string literal
            for (++i; i < n; ++i)
                if (sql[i] == '\'') {
                    // A doubled quote stands for a quote inside the literal, so in 'it''s' the
                    // scan steps over the pair and stops at the last one.
                    if (i + 1 < n && sql[i + 1] == '\'') ++i;
                    else break;
                }
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            std::size_t e = sql.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
        } else if (c == '"' || c == '[' || c == '`') {  // quoted identifier
            char close = c == '[' ? ']' : c;
            std::size_t e = sql.find(close, i + 1);
            // Without a closing mark the rest of the text is the name, and i then moves past n,
            // which ends the loop.
            if (e == std::string::npos) e = n;
            out.insert(sql.substr(i + 1, e - i - 1));
            i = e + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            std::size_t b = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' ||
                             static_cast<unsigned char>(sql[i]) >= 0x80))
                ++i;
            out.insert(sql.substr(b, i - b));
        } else if (c == ':' || c == '@' || c == '$') {  // a parameter is no table name
            ++i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) ++i;
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace

struct Query::Impl {
    std::string folder, sql;
    std::unique_ptr<engine::Connection> db;
    std::map<std::string, std::string> attached;  // folded file path -> schema name
    std::map<std::string, Value> named;           // folded name without the prefix
    std::map<int, Value> positional;
    bool active = false;
    std::vector<FieldDef> fields;
    std::vector<std::vector<Value>> rows;
    std::size_t cur = 0;
    // Both are true when there is no row to stand on, so a loop on Eof over a closed query ends at
    // once.
    bool eof = true, bof = true;

    engine::Connection& Db() {
        if (!db) db = std::make_unique<engine::Connection>(":memory:", true);
        return *db;
    }

    // Makes the table files the text names available, and lets go of the others.
    void AttachTables() {
        engine::Connection& c = Db();
        // Keyed by path, so two spellings of one name in the text, such as Notyqz and NOTYQZ,
        // attach the file once.
        std::map<std::string, std::string> want;
        for (const auto& w : Words(sql)) {
            std::string path = os::FindFileNoCase(folder, w + ".db");
            if (!path.empty()) want.emplace(path, "qzf_" + os::FoldCase(w));
        }
        for (auto it = attached.begin(); it != attached.end();) {
            if (want.count(it->first)) {
                ++it;
                continue;
            }
            // Detaching comes before attaching because SQLite limits how many databases a
            // connection may hold attached, and files of an earlier text would use up the places.
            c.Exec("DETACH DATABASE " + engine::Quote(it->second));
            it = attached.erase(it);
        }
        for (const auto& [path, schema] : want) {
            if (attached.count(path)) continue;
            sqlite3_stmt* st = c.Prepare("ATTACH DATABASE ? AS " + engine::Quote(schema));
            sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            int rc = sqlite3_step(st);
            // The reset comes before the check so that the cached statement is not left in mid-run
            // when Check throws; rc keeps the result of the step. The file is recorded as attached
            // only once that check has passed.
            sqlite3_reset(st);
            c.Check(rc);
            attached.emplace(path, schema);
        }
    }

    // Prepares the text (a statement of its own, not cached) with its parameters bound.
    sqlite3_stmt* Prepare() {
        if (folder.empty()) throw DbError("Query has no folder");
        AttachTables();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Db().Handle(), sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            Db().Fail();
        // SQLite compiles an empty text, or one of comments alone, to no statement and reports no
        // error.
        if (!st) throw DbError("Query has no SQL text");
        int count = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= count; ++i) {
            const char* pname = sqlite3_bind_parameter_name(st, i);
            const Value* v = nullptr;
            // A named parameter is looked up by name and, failing that, by its number, as a plain
            // ? is. In "a = ? AND b = :x" SQLite numbers them 1 and 2, so :x without a named value
            // takes the one set with SetParam(1, v).
            if (pname && *pname != '?') {
                auto it = named.find(os::FoldCase(pname + 1));
                if (it != named.end()) v = &it->second;
            }
            if (!v) {
                auto it = positional.find(i - 1);
                if (it != positional.end()) v = &it->second;
            }
            if (!v) {
                // The name lives in the statement: copy it before the statement goes.
                const std::string shown = pname ? std::string(pname + 1) : std::to_string(i);
                sqlite3_finalize(st);
                throw DbError("No value for parameter '" + shown + "'");
            }
            engine::Bind(st, i, *v);
        }
        return st;
    }
};

Query::Query() : d_(std::make_unique<Impl>()) {}
Query::Query(const std::string& folder) : Query() { d_->folder = folder; }
Query::~Query() = default;

void Query::SetFolder(const std::string& folder) {
    Close();
    d_->folder = folder;
    // The map describes the connection dropped on the next line. If it were kept, AttachTables
    // would skip files that the new connection has not attached.
    d_->attached.clear();
    d_->db.reset();
}

const std::string& Query::Folder() const { return d_->folder; }

void Query::SetSQL(const std::string& text) {
    Close();
    d_->sql = text;
    ClearParams();
}

const std::string& Query::SQL() const { return d_->sql; }

void Query::SetParam(const std::string& name, const Value& value) {
    std::string n = name;
    // Prepare drops the prefix and folds the case in the same way, so ":Dowod", "@dowod" and
    // "DOWOD" all set one entry.
    if (!n.empty() && (n[0] == ':' || n[0] == '@' || n[0] == '$')) n.erase(0, 1);
    d_->named[os::FoldCase(n)] = value;
}

void Query::SetParam(int position, const Value& value) { d_->positional[position] = value; }

void Query::ClearParams() {
    d_->named.clear();
    d_->positional.clear();
}

void Query::Open() {
    Impl& d = *d_;
    Close();
    sqlite3_stmt* st = d.Prepare();
    int cols = sqlite3_column_count(st);
    d.fields.assign(cols, FieldDef{});
    std::vector<bool> declared(cols, false);
    for (int i = 0; i < cols; ++i) {
        d.fields[i].name = sqlite3_column_name(st, i);
        declared[i] = engine::FieldFromDeclType(sqlite3_column_decltype(st, i), d.fields[i]);
        // Alpha is provisional here: the first value that is not null settles the type below, and
        // a column holding only nulls stays Alpha.
        if (!declared[i]) d.fields[i].type = FieldType::Alpha;
    }
    std::vector<bool> typed = declared;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<Value> row(cols);
        for (int i = 0; i < cols; ++i) {
            row[i] = engine::ReadAny(st, i, d.fields[i].type == FieldType::Logical);
            if (!typed[i] && !row[i].IsNull()) {
                // A computed column takes the type of its first value.
                d.fields[i].type = row[i].IsInt() ? FieldType::Integer
                                   : row[i].IsDouble() ? FieldType::Number
                                                       : FieldType::Alpha;
                // Later values no longer change the type: a computed column giving null, 3 and 2.5
                // becomes Integer, and its 2.5 stays a real in the row.
                typed[i] = true;
            }
        }
        d.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        // The text and code are copied before the statement is finalized, since later calls on the
        // connection may replace its last error.
        DbError err(sqlite3_errmsg(d.Db().Handle()), sqlite3_extended_errcode(d.Db().Handle()));
        sqlite3_finalize(st);
        d.rows.clear();
        throw err;
    }
    sqlite3_finalize(st);
    // Number fields hold reals even when a value was stored as a whole number.
    for (int i = 0; i < cols; ++i)
        if (d.fields[i].type == FieldType::Number)
            for (auto& r : d.rows)
                if (r[i].IsInt()) r[i] = Value(static_cast<double>(r[i].AsInt()));
    // Set only when every row is in. Close cleared it at the start, so a run that throws leaves
    // the query inactive.
    d.active = true;
    First();
}

bool StreamRow::IsNull(int col) const {
    return sqlite3_column_type(static_cast<sqlite3_stmt*>(st_), col) == SQLITE_NULL;
}
std::int64_t StreamRow::Int(int col) const { return sqlite3_column_int64(static_cast<sqlite3_stmt*>(st_), col); }
double StreamRow::Real(int col) const { return sqlite3_column_double(static_cast<sqlite3_stmt*>(st_), col); }
std::string_view StreamRow::Text(int col) const {
    auto* st = static_cast<sqlite3_stmt*>(st_);
    // The text is asked for before its length, because sqlite3_column_text may convert the value
    // and sqlite3_column_bytes then counts the converted form. SQLite leaves the column type
    // undefined after such a conversion, so call IsNull before Text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    if (!p) return {};
    return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
}

void Query::ForEachRow(const std::function<void(const StreamRow&)>& row) {
    Impl& d = *d_;
    Close();
    sqlite3_stmt* st = d.Prepare();
    // Finalizes the statement on every way out, also when the callback throws. The callback must
    // not call SetFolder on this query, which would drop the connection the statement runs on.
    struct Finalize {
        sqlite3_stmt* st;
        ~Finalize() { sqlite3_finalize(st); }
    } finalize{st};
    const StreamRow view(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(view);
    if (rc != SQLITE_DONE) throw DbError(sqlite3_errmsg(d.Db().Handle()), sqlite3_extended_errcode(d.Db().Handle()));
}

void Query::Close() {
    d_->active = false;
    d_->rows.clear();
    d_->fields.clear();
    d_->cur = 0;
    d_->eof = d_->bof = true;
}

bool Query::Active() const { return d_->active; }

std::int64_t Query::ExecSQL() {
    Impl& d = *d_;
    Close();
    sqlite3_stmt* st = d.Prepare();
    int rc;
    // Steps to the end even if the statement yields rows, as one with RETURNING does, so that it
    // completes.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        DbError err(sqlite3_errmsg(d.Db().Handle()), sqlite3_extended_errcode(d.Db().Handle()));
        sqlite3_finalize(st);
        throw err;
    }
    sqlite3_finalize(st);
    // SQLite keeps the count of the last INSERT, UPDATE or DELETE, so the result has a meaning
    // only after one of these.
    return sqlite3_changes64(d.Db().Handle());
}

void Query::First() {
    d_->cur = 0;
    d_->bof = true;
    d_->eof = d_->rows.empty();
}

void Query::Next() {
    // Past the last row only eof changes and cur stays. With three rows, the third Next after
    // First leaves cur at 2 with eof set, and Prior then goes to row 1. Writing cur + 1 also
    // avoids size() - 1, which would wrap around on an empty result.
    if (d_->cur + 1 < d_->rows.size()) {
        ++d_->cur;
        d_->bof = false;
    } else {
        d_->eof = true;
    }
}

void Query::Prior() {
    if (d_->cur > 0 && !d_->rows.empty()) {
        --d_->cur;
        d_->eof = false;
    } else {
        d_->bof = true;
    }
}

void Query::Last() {
    d_->cur = d_->rows.empty() ? 0 : d_->rows.size() - 1;
    // Eof is set while the cursor stands on the last row, so a forward loop started here ends at
    // once; walk back with Prior until Bof.
    d_->eof = true;
    d_->bof = d_->rows.empty();
}

bool Query::Eof() const { return d_->eof; }
bool Query::Bof() const { return d_->bof; }
bool Query::IsEmpty() const { return d_->rows.empty(); }
std::int64_t Query::RecordCount() const { return static_cast<std::int64_t>(d_->rows.size()); }
const std::vector<FieldDef>& Query::Fields() const { return d_->fields; }

int Query::FieldIndex(const std::string& name) const {
    // "Rejestrqz.DOWOD" finds the column DOWOD.
    std::string n = name;
    auto dot = n.rfind('.');
    if (dot != std::string::npos) n = n.substr(dot + 1);
    // The part before the dot is not compared and the first match wins, so when two joined tables
    // both give a DOWOD, either qualified name finds the earlier column. Use an alias in the SQL
    // to tell them apart.
    for (std::size_t i = 0; i < d_->fields.size(); ++i)
        if (strcasecmp(d_->fields[i].name.c_str(), n.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

Value Query::FieldByName(const std::string& name) const {
    int i = FieldIndex(name);
    if (i < 0) throw DbError("Field '" + name + "' not found in query result");
    return Field(i);
}

Value Query::Field(int index) const {
    if (index < 0 || index >= static_cast<int>(d_->fields.size()))
        throw DbError("Field index out of range in query result");
    // An open result without rows gives a default Value for a known column; on a closed query the
    // check above throws, as there are no fields.
    if (d_->rows.empty()) return {};
    return d_->rows[d_->cur][index];
}

const std::vector<std::vector<Value>>& Query::Rows() const { return d_->rows; }

}  // namespace qz::db
