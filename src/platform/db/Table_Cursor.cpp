// Table's cursor: moving over the rows of the current order and range, reading
// the fields of the current row, key search, locate and ranges.
#include "platform/db/StoreRule.h"
#include "platform/db/Table_Impl.h"
#include "platform/os/Text.h"

namespace qz::db {

using engine::Quote;
using tablefile::SplitFields;

namespace {

// Compares two values of one key column as the index orders them (null first).
int CompareKey(const Value& a, const Value& b, bool noCase) {
    // Two nulls compare as equal here, unlike SQL's =, so a null key part given to FindKey can
    // match a null field.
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
    // Two integers are compared as integers because a double cannot tell large neighbours apart:
    // 9007199254740993 and 9007199254740992 become the same double and would pass for one key.
    if (a.IsInt() && b.IsInt()) return a.AsInt() < b.AsInt() ? -1 : a.AsInt() > b.AsInt() ? 1 : 0;
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

// ---- Cursor ---------------------------------------------------------------------

void Table::First() { d_->Browse().ToFirst(); }

void Table::Last() { d_->Browse().ToLast(); }

void Table::Next() { d_->Browse().Advance(true); }

void Table::Prior() { d_->Browse().Advance(false); }

bool Table::Eof() const { return d_->eof; }
bool Table::Bof() const { return d_->bof; }
// Emptiness follows the current range, as RecordCount does: a table with rows is empty here when
// the range holds none of them.
bool Table::IsEmpty() const { return RecordCount() == 0; }

std::int64_t Table::DataVersion() {
    d_->RequireOpen();
    // Parked first for the reason RecordCount gives: a live statement would hold the connection on
    // its old snapshot and hide later commits of other programs.
    d_->Park();
    return d_->DataVersion();
}

std::int64_t Table::RecordCount() const {
    Impl& d = *d_;
    d.RequireOpen();
    // A live statement keeps the snapshot it started on; let go of it to count what is there now.
    d.Park();
    // The version is taken before the count. If another program commits between the two, the count
    // is filed under the older version and the next call counts again; the other way round an old
    // count could pass for a current one.
    std::int64_t version = d.DataVersion();
    // A negative countCache means that no count is known. SetRange and CancelRange set it to -1,
    // since a new range changes the count while the data version stays the same.
    if (d.countCache >= 0 && version == d.countVersion) return d.countCache;
    sqlite3_stmt* st = d.PrepareOnRange("SELECT count(*) FROM " + d.qname, "");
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
    // A number that does not fit an integer field refuses the row as the store rule does.
    if (const std::string fault = IntegerFault(d.def.fields[index].type, value); !fault.empty())
        throw StoreRuleError(StoreRuleText(d.fileName, d.def.fields[index].name, fault));
    // The value goes only into the edit buffer, converted to the field's type; the file is not
    // touched until Post. The integer check above judges the value as the caller gave it, before
    // this conversion.
    d.edit[index] = d.Convert(index, value);
}

std::int64_t Table::RowId() const {
    // During an edit this is the id noted when the edit began. A row being inserted has no id
    // until Post writes it, so it answers 0.
    if (d_->state == State::Edit) return d_->editRowId;
    if (d_->state == State::Insert) return 0;
    return d_->CurrentRowId();
}

bool Table::GotoRowId(std::int64_t rowId) { return d_->Browse().GotoRowId(rowId); }

// ---- Search -------------------------------------------------------------------------

bool Table::FindKey(const std::vector<Value>& key) {
    Impl& d = d_->Browse();
    auto k = d.ConvertKey(key);
    d.Park();  // keep the current row in case the search fails
    std::vector<Value> binds;
    std::string cond = d.Beyond(k, false, 0, true, false, binds);
    Impl::Pos before = d.pos;
    if (d.Seek(cond, binds, true)) {
        // Finding a row is not yet a match, since Seek can stop on a key past the one asked for:
        // with keys 5 and 20, a search for 10 stops at 20, which compares unequal. Only the key
        // parts given are compared, so a shorter key matches on its leading fields.
        bool equal = true;
        for (std::size_t i = 0; i < k.size() && equal; ++i)
            equal = CompareKey(d.Current(d.keys[i].field), k[i], d.keys[i].noCase) == 0;
        if (equal) {
            d.eof = d.bof = false;
            return true;
        }
        // The live statement stands on a row that did not match; it is let go before the cursor
        // takes up its former position again.
        d.DropLive();
    }
    d.KeepPosition(before);
    return false;
}

void Table::FindNearest(const std::vector<Value>& key) {
    Impl& d = d_->Browse();
    auto k = d.ConvertKey(key);
    std::vector<Value> binds;
    std::string cond = d.Beyond(k, false, 0, true, false, binds);
    if (d.Seek(cond, binds, true)) {
        d.eof = d.bof = false;
    } else {
        // No row lies at or after the key, so the cursor goes to the last one: with keys 5 and 20,
        // a search for 30 ends on 20. Unlike FindKey, the former position is not kept.
        Last();
    }
}

bool Table::Locate(const std::string& fields, const std::vector<Value>& values, LocateOptions options) {
    Impl& d = d_->Browse();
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
        // In SQL "= NULL" is never true, so a null needs IS NULL. That form has no placeholder,
        // and the null is therefore not bound below: the values 1, null, 3 give three conditions
        // and two binds.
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
    d.KeepPosition(before);
    return false;
}

void Table::SetRange(const std::vector<Value>& lo, const std::vector<Value>& hi) {
    Impl& d = d_->Browse();
    // Both ends are converted to the types of the key fields first, so that they compare with
    // stored values as the index does.
    d.lo = d.ConvertKey(lo);
    d.hi = d.ConvertKey(hi);
    d.hasRange = true;
    d.countCache = -1;
    First();
}

void Table::CancelRange() {
    Impl& d = d_->Browse();
    d.hasRange = false;
    d.lo.clear();
    d.hi.clear();
    d.countCache = -1;
    // The order now runs over the whole table again, so the cursor starts from its first row, not
    // from where it stood in the range.
    First();
}

bool Table::HasRange() const { return d_->hasRange; }

}  // namespace qz::db
