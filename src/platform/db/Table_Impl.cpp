// How the table's cursor is built on the engine: the order and range conditions
// of its statements, seeking and stepping, and the conversion of values to what
// a field stores.
#include "platform/db/Table_Impl.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/os/Text.h"

namespace qz::db {

namespace tablefile {

// Only the last extension goes: "data/orders.v2.db" gives "orders.v2".
std::string BaseName(const std::string& fileName) { return std::filesystem::path(fileName).stem().string(); }

// Cuts the list at semicolons and commas alike. Spaces are dropped and empty pieces skipped, so
// "A; B,,C" gives A, B and C.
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
    // The last name has no separator after it, so it is added here.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Gives the index of the single integer key field, or -1 for a key of several fields, one of
// another type, or none.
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

}  // namespace tablefile

namespace {

// A whole number or decimal of the text, blanks around it and a leading "+" allowed.
template <class Number>
bool ParseNumber(const std::string& s, Number& out) {
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    // For empty or blank text both searches give npos, so this must come before the pointers are
    // worked out.
    if (b == std::string::npos) return false;
    const char* first = s.data() + b;
    const char* last = s.data() + e + 1;
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over by hand.
    if (*first == '+') ++first;
    auto r = std::from_chars(first, last, out);
    // The whole text must be used up: "12abc" stops at the "a" and is refused. A number too large
    // for the type comes back as an error code and is refused too.
    return r.ec == std::errc() && r.ptr == last;
}

bool ParseInt(const std::string& s, std::int64_t& out) { return ParseNumber(s, out); }

// A decimal comma is read as a point.
bool ParseDouble(const std::string& s, double& out) {
    // "1,5" is read as 1.5, while "1,234,5" becomes "1.234.5" and is refused, since parsing stops
    // at the second point.
    std::string t = s;
    for (auto& c : t)
        if (c == ',') c = '.';
    return ParseNumber(t, out);
}

}  // namespace

// Builds the condition for rows that come after the position in the given direction; without
// strict, rows equal to it count too. The values are appended to binds in the order of their
// placeholders, so the caller must put the text behind whatever it has already bound.
std::string Table::Impl::Beyond(const std::vector<Value>& vals, bool withRowid, std::int64_t rowid, bool forward,
                                bool strict, std::vector<Value>& binds) const {
    // Fewer values than key fields compare only the leading fields; surplus values are ignored.
    std::size_t n = std::min(vals.size(), keys.size());
    // The first key field at or beyond its value, put first as a bound that the
    // engine seeks in the index; the whole condition is then judged only from
    // there on. Without it the engine walks the index from its start for a row
    // value over a folded field and for the lexicographic form, once per seek.
    // (Where smaller values come after, null keys come after as well, and no
    // such bound holds.)
    const std::size_t first = binds.size();
    // Larger values come after when going forward on an ascending field or backward on a
    // descending one.
    const bool bounded = n > 0 && !vals[0].IsNull() && forward != keys[0].desc;
    std::string rest = Lexicographic(vals, n, withRowid, rowid, forward, strict, binds);
    if (!bounded) return rest;
    // The bound's placeholder stands before those of rest, so its value goes in where binds ended
    // on entry. Appending it would shift every value of rest by one.
    binds.insert(binds.begin() + std::ptrdiff_t(first), vals[0]);
    return "(" + KeyExpr(keys[0]) + " >= ? AND " + rest + ")";
}

std::string Table::Impl::Lexicographic(const std::vector<Value>& vals, std::size_t n, bool withRowid,
                                       std::int64_t rowid, bool forward, bool strict, std::vector<Value>& binds) const {
    // The row-value form needs larger values to come after in every field, and a comparison with
    // null is never true in SQL. Going backward, rows with null keys come last and "<" would lose
    // them, so that case takes the general form.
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
        // With nothing to compare, every row is at the position: none is strictly beyond it and
        // all are at or beyond it.
        if (l == "(") return strict ? "0" : "1";
        return l + ") " + (strict ? ">" : ">=") + " " + r + ")";
    }
    // General form: lexicographic, nulls first in ascending order.
    std::string out, prefix;
    // Each term repeats the equalities of the fields before it, so their values must be bound
    // again for each term. Going backward from A=5, B=7 on ascending keys, strict gives ((A < ? OR
    // A IS NULL)) OR (A = ? AND (B < ? OR B IS NULL)), bound as 5, 5, 7.
    std::vector<Value> prefixBinds;
    std::size_t total = n + (withRowid ? 1 : 0);
    for (std::size_t i = 0; i < total; ++i) {
        bool isRowid = i == n;
        std::string e = isRowid ? "rowid" : KeyExpr(keys[i]);
        Value v = isRowid ? Value(rowid) : vals[i];
        bool after = forward != (!isRowid && keys[i].desc);  // larger values come after
        std::string beyond;
        std::vector<Value> vb;
        // Nulls are the smallest: where larger values come after, every non-null row lies beyond a
        // null; otherwise nothing does, and the term is "0".
        if (v.IsNull()) beyond = after ? e + " IS NOT NULL" : "0";
        else {
            beyond = after ? e + " > ?" : "(" + e + " < ? OR " + e + " IS NULL)";
            vb.push_back(v);
        }
        out += (out.empty() ? "(" : " OR (") + prefix + beyond + ")";
        binds.insert(binds.end(), prefixBinds.begin(), prefixBinds.end());
        binds.insert(binds.end(), vb.begin(), vb.end());
        // "= NULL" matches no row, so a null needs IS NULL, which has no placeholder and adds no
        // value.
        if (v.IsNull()) prefix += e + " IS NULL AND ";
        else {
            prefix += e + " = ? AND ";
            prefixBinds.push_back(v);
        }
    }
    if (!strict) {
        // Cuts the trailing " AND ", five characters, leaving the equality of all fields as the
        // term for the position itself.
        std::string eq = prefix.size() >= 5 ? prefix.substr(0, prefix.size() - 5) : "1";
        out += (out.empty() ? "(" : " OR (") + eq + ")";
        binds.insert(binds.end(), prefixBinds.begin(), prefixBinds.end());
    }
    return out.empty() ? (strict ? "0" : "1") : "(" + out + ")";
}

// The lower limit is "at or after lo" going forward, the upper "at or after hi" going backward.
// Both ends are included, and a short limit covers its whole group: hi of {5} on keys A, B lets in
// every row with A = 5.
std::string Table::Impl::RangeWhere(std::vector<Value>& binds) const {
    if (!hasRange) return "";
    std::string w;
    if (!lo.empty()) w += Beyond(lo, false, 0, true, false, binds);
    if (!hi.empty()) w += (w.empty() ? "" : " AND ") + Beyond(hi, false, 0, false, false, binds);
    return w;
}

// The range values are bound from parameter 1, so head must hold no placeholder. The statement is
// returned before its first step.
sqlite3_stmt* Table::Impl::PrepareOnRange(const std::string& head, const std::string& tail, const std::string& extra) const {
    std::vector<Value> binds;
    std::string where = RangeWhere(binds);
    if (!extra.empty()) where = where.empty() ? extra : "(" + where + ") AND " + extra;
    sqlite3_stmt* st = db->Prepare(head + (where.empty() ? "" : " WHERE " + where) + tail);
    for (std::size_t i = 0; i < binds.size(); ++i) engine::Bind(st, static_cast<int>(i + 1), binds[i]);
    return st;
}

// Starts a new statement in key order and steps to its first row. The range comes first in the
// text, so its values are bound before those of extra. As extra is joined by a plain AND, an OR at
// its top level must be in parentheses.
bool Table::Impl::Seek(const std::string& extra, std::vector<Value> binds, bool forward) {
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
    // The result code is kept from the step, and the statement is reset before Check so that it is
    // not left half run if Check raises an error.
    sqlite3_reset(st);
    db->Check(rc);
    return false;
}

bool Table::Impl::Step(bool forward) {
    // A running statement can only go on in its own direction; a turn falls through to a new seek
    // from the current key.
    if (pos == Pos::Live && liveForward == forward) {
        int rc = sqlite3_step(live);
        if (rc == SQLITE_ROW) return true;
        sqlite3_reset(live);
        live = nullptr;
        // After the last row there is no position, so a further Step returns false until a row is
        // found again.
        pos = Pos::None;
        db->Check(rc);
        return false;
    }
    if (pos == Pos::None) return false;
    std::vector<Value> binds;
    // The row id separates rows with equal keys: from key 5, row id 3, the next is key 5, row id
    // 8. By key alone, a strict condition would skip that row. The key is read before Seek drops
    // the live statement.
    std::string cond = Beyond(CurrentKey(), true, CurrentRowId(), forward, true, binds);
    return Seek(cond, binds, forward);
}

bool Table::Impl::GotoRowId(std::int64_t rowId) {
    // One look-up by the row id, the range judged on that row alone. The row is
    // kept as the current one: Next and Prior go on from its key and row id.
    std::vector<Value> binds;
    const std::string range = RangeWhere(binds);
    sqlite3_stmt* st = db->Prepare("SELECT " + columns + " FROM " + qname + " WHERE rowid = ?" +
                                   (range.empty() ? "" : " AND (" + range + ")"));
    sqlite3_bind_int64(st, 1, rowId);
    // The row id's placeholder comes first in the text, so the range values start at parameter 2.
    for (std::size_t i = 0; i < binds.size(); ++i) engine::Bind(st, static_cast<int>(i + 2), binds[i]);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(st);
        db->Check(rc);
        return false;
    }
    std::vector<Value> row(def.fields.size());
    // Column 0 is passed over, so columns must list one column ahead of the fields, which follow
    // in the order of def.fields.
    for (std::size_t i = 0; i < def.fields.size(); ++i)
        row[i] = engine::Read(st, static_cast<int>(i + 1), def.fields[i].type);
    // The values are copied out before the reset, after which the statement's columns can't be
    // read. The old position is given up only now, so a failed look-up leaves it as it was.
    sqlite3_reset(st);
    DropLive();
    buf = std::move(row);
    bufRowId = rowId;
    pos = Pos::Parked;
    eof = bof = false;
    return true;
}

// Turns a value into what the field stores. Null stays null, and text or numbers that don't fit an
// integer or number field throw a DbError naming the value and the field.
Value Table::Impl::Convert(int i, const Value& v) const {
    const FieldDef& f = def.fields[i];
    if (v.IsNull()) return {};
    auto fail = [&](const std::string& why) -> DbError {
        return DbError("'" + v.AsString() + "' " + why + " for field " + name + "." + f.name);
    };
    switch (f.type) {
        case FieldType::Alpha:
            // A key is never cut: a cut key may be another row's (a longer one is
            // refused where it is written, and found nowhere).
            return Value(f.size > 0 && !keyField[static_cast<std::size_t>(i)]
                             ? os::LeftChars(v.AsString(), static_cast<std::size_t>(f.size))
                             : v.AsString());
        case FieldType::Memo:
        case FieldType::Date: return Value(v.AsString());
        case FieldType::Integer:
        case FieldType::Short:
        case FieldType::AutoInc: {
            std::int64_t x = 0;
            if (v.IsText()) {
                const auto& s = std::get<std::string>(v.Raw());
                // Blank text is stored as null, not as zero.
                if (s.find_first_not_of(' ') == std::string::npos) return {};
                if (!ParseInt(s, x)) throw fail("is not a valid integer value");
            } else if (v.IsDouble()) {
                double d = v.AsDouble();
                // Checked before rounding, because llround has no defined result outside 64 bits,
                // and NaN or infinity has no whole number. Halves round away from zero: 2.5
                // becomes 3 and -2.5 becomes -3.
                if (!std::isfinite(d) || std::fabs(d) > 9.2e18) throw fail("is out of range");
                x = static_cast<std::int64_t>(std::llround(d));
            } else {
                x = v.AsInt();
            }
            // The limits are applied after rounding, so 32767.4 fits a Short as 32767 while 40000
            // is refused. Integer and AutoInc are held to 32 bits although the work is done in 64.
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
                // Only text of no length is null here; blanks go on to be judged as a logical
                // value.
                if (s.empty()) return {};
                return Value(v.AsBool() || s == "1" || s == "Y" || s == "y");
            }
            return Value(v.AsBool());
    }
    return v;
}

// Values are taken in key order, each converted for its own key field, so that they compare with
// what is stored. A partial key stays partial, and values beyond the last key field are dropped.
std::vector<Value> Table::Impl::ConvertKey(const std::vector<Value>& vals) const {
    std::vector<Value> out;
    for (std::size_t i = 0; i < vals.size() && i < keys.size(); ++i) out.push_back(Convert(keys[i].field, vals[i]));
    return out;
}

// Sets the key fields, most significant first. The index's case and direction flags apply to every
// field; without an index the order is ascending and case counts.
void Table::Impl::ChooseOrder(const std::vector<std::string>& fields, const IndexDef* idx) {
    keys.clear();
    for (const auto& fname : fields)
        keys.push_back({FieldOrThrow(fname), idx && idx->caseInsensitive, idx && idx->descending});
    // The limits were given in the order of the old key fields and mean nothing for the new ones,
    // so the range is dropped, and the cached count with it.
    hasRange = false;
    lo.clear();
    hi.clear();
    countCache = -1;
}

}  // namespace qz::db
