// Table's bulk reads: every row of the current range in the index order, or
// read in place in the file's own order for loaders that keep rows their own way.
#include <limits>
#include <string>

#include "platform/db/Table_Impl.h"

namespace qz::db {

// ---- Bulk read ------------------------------------------------------------------

void Table::ForEachRowWithId(const std::function<void(std::int64_t, const std::vector<Value>&)>& fn) const {
    const Impl& d = *d_;
    d.RequireOpen();
    // A text of its own, so this statement never collides with the cursor's live one.
    sqlite3_stmt* st = d.PrepareOnRange("SELECT /*bulk*/ " + d.columns + " FROM " + d.qname, d.OrderBy(true));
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

void Table::ForEachRowWhereEqual(const std::string& field, const Value& value, bool caseInsensitive,
                                 const std::function<void(const RowReader&)>& fn) const {
    ForEachRowWhereEqual(field, value, caseInsensitive, {}, fn);
}

void Table::ForEachRowWhereEqual(const std::string& field, const Value& value, bool caseInsensitive,
                                 const std::vector<int>& read, const std::function<void(const RowReader&)>& fn) const {
    const Impl& d = *d_;
    d.RequireOpen();
    std::string cond;
    Value v = value;
    if (field == "rowid") {
        cond = "rowid = ?";
    } else {
        const int f = d.FieldOrThrow(field);
        v = value.IsNull() ? Value() : d.Convert(f, value);
        cond = engine::Quote(d.def.fields[f].name) + " = ?";
        if (caseInsensitive && v.IsText()) cond += std::string(" COLLATE ") + engine::kNoCase;
    }
    // Fields left unread keep their column as a null, so a field's number is its column's.
    std::string columns, order = " ORDER BY rowid";
    if (read.empty()) {
        columns = d.columns;
    } else {
        order.clear();
        std::vector<char> wanted(d.def.fields.size(), 0);
        for (int f : read)
            if (f >= 0 && static_cast<std::size_t>(f) < wanted.size()) wanted[static_cast<std::size_t>(f)] = 1;
        columns = "rowid";
        for (std::size_t i = 0; i < wanted.size(); ++i)
            columns += wanted[i] ? ", " + engine::Quote(d.def.fields[i].name) : std::string(", NULL");
    }
    sqlite3_stmt* st = d.db->Prepare("SELECT /*equal*/ " + columns + " FROM " + d.qname + " WHERE " + cond + order);
    engine::Bind(st, 1, v);
    const RowReader reader(st);
    int rc;
    try {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) fn(reader);
    } catch (...) {
        sqlite3_reset(st);
        throw;
    }
    sqlite3_reset(st);
    d.db->Check(rc);
}

std::vector<Table::KeyField> Table::CurrentKey() const {
    std::vector<KeyField> out;
    for (const auto& k : d_->keys) out.push_back({k.field, k.desc, k.noCase});
    return out;
}

void Table::ForEachRowByRowId(const std::function<void(const RowReader&)>& fn) const {
    ForEachRowByRowId(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), fn);
}

void Table::ForEachRowByRowId(std::int64_t fromRowId, std::int64_t toRowId,
                              const std::function<void(const RowReader&)>& fn) const {
    const Impl& d = *d_;
    d.RequireOpen();
    // The bounds are numbers written by the program, never text from outside.
    std::string bounds;
    if (fromRowId != std::numeric_limits<std::int64_t>::min()) bounds += "rowid >= " + std::to_string(fromRowId);
    if (toRowId != std::numeric_limits<std::int64_t>::max())
        bounds += (bounds.empty() ? "" : " AND ") + std::string("rowid < ") + std::to_string(toRowId);
    sqlite3_stmt* st = d.PrepareOnRange("SELECT /*bulk by rowid*/ " + d.columns + " FROM " + d.qname,
                                        " ORDER BY rowid", bounds);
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

std::vector<std::int64_t> Table::RowIdCuts(int parts) const {
    const Impl& d = *d_;
    d.RequireOpen();
    std::vector<std::int64_t> cuts;
    if (parts < 2) return cuts;
    // The lowest and highest row ids come from the ends of the table's tree; a
    // year's row ids are dense, so equal spans of ids hold about as many rows.
    sqlite3_stmt* ends = d.db->Prepare("SELECT min(rowid), max(rowid) FROM " + d.qname);
    std::int64_t lo = 0, hi = -1;
    if (sqlite3_step(ends) == SQLITE_ROW && sqlite3_column_type(ends, 0) != SQLITE_NULL) {
        lo = sqlite3_column_int64(ends, 0);
        hi = sqlite3_column_int64(ends, 1);
    }
    sqlite3_reset(ends);
    if (hi <= lo) return cuts;
    const long double span = static_cast<long double>(hi) - static_cast<long double>(lo) + 1;
    for (int p = 1; p < parts; ++p) {
        const std::int64_t id = lo + static_cast<std::int64_t>(span * p / parts);
        if (id > lo && id <= hi && (cuts.empty() || id > cuts.back())) cuts.push_back(id);
    }
    return cuts;
}

}  // namespace qz::db
