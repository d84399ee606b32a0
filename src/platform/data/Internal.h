#pragma once
// Internals shared by the dataset's source files: the row store, value helpers, and
// what a cursor keeps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data/BigArray.h"
#include "platform/data/ClientDataSet.h"

namespace qz::db {
class WriteUnit;
}

namespace qz::data {

// Memory for the large arrays of a store (a year's register and entries take a few
// hundred megabytes of cells). Blocks of 4 MB and more are mapped directly and
// asked for huge pages, so that filling them costs a few hundred page faults
// instead of tens of thousands; smaller blocks come from the ordinary heap.

template <class T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        if (n * sizeof(T) < kBigBlock) return std::allocator<T>().allocate(n);
        return static_cast<T*>(AllocateBig(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kBigBlock) std::allocator<T>().deallocate(p, n);
        else ReleaseBig(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const BigAllocator<U>&) const { return true; }
};

// The kind of value a cell holds.
enum class CellKind : std::uint8_t { Null, Int, Real, Text, Bool };

// Rows of a dataset, shared by its clone cursors. A row id is the row's slot and
// never moves. Deleted rows keep their slot (alive = 0) so that the change log can
// still reach their values.
//
// Cells are compact: eight bytes each (an integer, a real, a logical, or where a
// text lies in the store's text arena) with the kind of value in a byte beside, row
// by row, FieldCount cells per row. A null costs its nine bytes and nothing else. A
// text changed later to a longer one is written anew at the end of the arena; the
// old bytes stay unused until the store goes.
struct WaitingSet;

struct ClientDataSet::Store {
    std::vector<FieldDefinition> defs;
    std::size_t nf = 0;
    BigArray<std::uint64_t> cells;
    BigArray<CellKind> kinds;
    BigArray<char> arena;
    std::vector<std::uint8_t> alive;
    std::vector<std::uint8_t> status;     // UpdateStatus
    std::vector<std::int64_t> rowIds;     // row id in the provider table, 0 when none
    std::vector<std::vector<Value>> original;  // per row, filled when first modified
    std::vector<std::uint32_t> log;       // rows in order of their first change (may hold stale ids)
    int changeCount = 0;
    std::uint64_t version = 1;
    std::vector<Value> nullRow;
    // The change logs this one waits with since a unit failed (null when none): they
    // are written together or not at all (SaveUnit.h).
    std::shared_ptr<WaitingSet> waiting;
    // The XML copy this change log was taken back from (a save that failed kept it
    // there): the unit that writes the log puts a copy without it in that copy's
    // place in the same commit, so that no later opening applies it again.
    std::string keptCopy;
    // The rows of the change log that began to wait when a unit could not be
    // written (a table held elsewhere, a failed engine, a kept copy), each with a
    // print of its state then; sorted by row. A row changed since is the work of
    // the unit that stores it, no longer a waiting one (RowWaits). A unit refused
    // by a rule for the values it holds adds none.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> waitingRows;
    // Texts that broke the store rule as the rows were read from their table, and
    // were blanked as the rule blanks them (a dataset that asks for it, see
    // ClientDataSet::SetBlankTextsAsRead).
    std::size_t textsBlanked = 0;

    // The rows of each text of a few fields (ClientDataSet::RowsWithText, Locate),
    // exact or folded as the letter-case-free comparison folds texts: made at the
    // first search that needs them, the rows each text had then, and the rows
    // whose cell of the field was written since (looked at again at every search).
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
    };
    struct TextRows {
        std::size_t field = 0;
        bool folded = false;
        std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> rows;
        std::vector<std::uint32_t> written;  // since the last search
        std::uint32_t madeRows = 0;          // the store's rows when they were made
        std::size_t moved = 0;               // rows of then written since (their old places stay)
        bool mixed = false;  // a cell held a value other than a text or null
    };
    static constexpr std::size_t kTextRowFields = 4;
    std::vector<std::unique_ptr<TextRows>> textRows;  // the ones made last at the end
    // Locate's searches of each field and letter rule (field * 2 + folded): the
    // rows of its texts are made at the second.
    std::unordered_map<std::size_t, int> locateSearches;
    void ForgetTextRows() { textRows.clear(); }
    TextRows* TextRowsOf(std::size_t f, bool folded) {
        for (auto& t : textRows)
            if (t->field == f && t->folded == folded) return t.get();
        return nullptr;
    }

    // A text's place: offset in the arena (40 bits) and length (24 bits); a text of
    // kLongText bytes or more keeps its length in the eight bytes before it.
    static constexpr std::uint64_t kLongText = 0xFFFFFF;

    std::uint32_t Rows() const { return static_cast<std::uint32_t>(alive.size()); }
    std::size_t At(std::uint32_t r, std::size_t f) const { return std::size_t(r) * nf + f; }

    // A print of a row's state in the change log: its status and every cell.
    std::uint64_t RowPrint(std::uint32_t r) const;
    // Every changed row of the log begins to wait as it is now.
    void MarkRowsWaiting();
    // True when the row waits since a failed save as it was then.
    bool RowWaits(std::uint32_t r) const;
    // A waiting row the store changed itself (a text blanked by the store's rule) keeps waiting.
    void KeepWaiting(std::uint32_t r);

    CellKind Kind(std::uint32_t r, std::size_t f) const { return kinds[At(r, f)]; }
    bool IsNull(std::uint32_t r, std::size_t f) const { return kinds[At(r, f)] == CellKind::Null; }
    std::int64_t Int(std::uint32_t r, std::size_t f) const { return static_cast<std::int64_t>(cells[At(r, f)]); }
    double Real(std::uint32_t r, std::size_t f) const {
        double d;
        std::memcpy(&d, &cells[At(r, f)], sizeof d);
        return d;
    }
    bool Bool(std::uint32_t r, std::size_t f) const { return cells[At(r, f)] != 0; }
    std::string_view Text(std::uint32_t r, std::size_t f) const { return TextOf(cells[At(r, f)]); }
    std::string_view TextOf(std::uint64_t cell) const {
        std::uint64_t off = cell >> 24, len = cell & kLongText;
        if (len == kLongText) {
            std::memcpy(&len, arena.data() + off, sizeof len);
            off += sizeof len;
        }
        return std::string_view(arena.data() + off, len);
    }

    // The value of a cell, and the same into an existing value (keeping the room
    // of a text it holds).
    Value Get(std::uint32_t r, std::size_t f) const {
        Value v;
        GetInto(r, f, v);
        return v;
    }
    void GetInto(std::uint32_t r, std::size_t f, Value& out) const {
        switch (Kind(r, f)) {
        case CellKind::Null: out = Value(); break;
        case CellKind::Int: out = Value(Int(r, f)); break;
        case CellKind::Real: out = Value(Real(r, f)); break;
        case CellKind::Bool: out = Value(Bool(r, f)); break;
        case CellKind::Text: out.AssignText(Text(r, f)); break;
        }
    }
    // Every cell of a row into out (sized to nf).
    void RowInto(std::uint32_t r, std::vector<Value>& out) const {
        out.resize(nf);
        for (std::size_t f = 0; f < nf; ++f) GetInto(r, f, out[f]);
    }
    std::vector<Value> RowValues(std::uint32_t r) const {
        std::vector<Value> v;
        RowInto(r, v);
        return v;
    }
    // True when the cell holds exactly v.
    bool Same(std::uint32_t r, std::size_t f, const Value& v) const {
        switch (Kind(r, f)) {
        case CellKind::Null: return v.IsNull();
        case CellKind::Int: return v.IsInt() && std::get<std::int64_t>(v.Raw()) == Int(r, f);
        case CellKind::Real: return v.IsDouble() && std::get<double>(v.Raw()) == Real(r, f);
        case CellKind::Bool: return v.IsBool() && std::get<bool>(v.Raw()) == Bool(r, f);
        case CellKind::Text: return v.IsText() && std::get<std::string>(v.Raw()) == Text(r, f);
        }
        return false;
    }

    void SetNull(std::uint32_t r, std::size_t f) { Put(At(r, f), CellKind::Null, 0); }
    void SetInt(std::uint32_t r, std::size_t f, std::int64_t v) { Put(At(r, f), CellKind::Int, std::uint64_t(v)); }
    void SetReal(std::uint32_t r, std::size_t f, double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        Put(At(r, f), CellKind::Real, b);
    }
    void SetBool(std::uint32_t r, std::size_t f, bool v) { Put(At(r, f), CellKind::Bool, v ? 1 : 0); }
    // A text no longer than the one the cell holds takes its place (calculated
    // fields are written again at every move of the cursor); a longer one goes to
    // the end of the arena.
    void SetText(std::uint32_t r, std::size_t f, std::string_view s) {
        const std::size_t at = At(r, f);
        if (kinds[at] == CellKind::Text) {
            const std::uint64_t off = cells[at] >> 24, len = cells[at] & kLongText;
            if (len != kLongText && s.size() <= len) {
                if (!s.empty()) std::memmove(arena.data() + off, s.data(), s.size());
                cells[at] = (off << 24) | s.size();
                Written(at);
                return;
            }
        }
        Put(at, CellKind::Text, AddText(s));
    }
    void Set(std::uint32_t r, std::size_t f, const Value& v) {
        switch (v.Raw().index()) {
        case 0: SetNull(r, f); break;
        case 1: SetInt(r, f, std::get<std::int64_t>(v.Raw())); break;
        case 2: SetReal(r, f, std::get<double>(v.Raw())); break;
        case 3: SetText(r, f, std::get<std::string>(v.Raw())); break;
        case 4: SetBool(r, f, std::get<bool>(v.Raw())); break;
        }
    }
    // Copies a cell of another store (or of this one).
    void CopyCell(std::uint32_t r, std::size_t f, const Store& from, std::uint32_t fr, std::size_t ff) {
        const CellKind k = from.Kind(fr, ff);
        if (k == CellKind::Text) SetText(r, f, from.Text(fr, ff));
        else Put(At(r, f), k, from.cells[from.At(fr, ff)]);
    }

    // The text's bytes at the end of the arena; returns its cell.
    std::uint64_t AddText(std::string_view s) {
        std::uint64_t off = arena.size();
        if (s.size() >= kLongText) {
            const std::uint64_t len = s.size();
            arena.append(reinterpret_cast<const char*>(&len), sizeof len);
            arena.append(s.data(), s.size());
            return (off << 24) | kLongText;
        }
        arena.append(s.data(), s.size());
        return (off << 24) | s.size();
    }

    void Reset(std::vector<FieldDefinition> d) {
        defs = std::move(d);
        nf = defs.size();
        Clear();
        nullRow.assign(nf, Value());
    }
    void Clear() {
        ForgetTextRows();
        cells.clear(); kinds.clear(); arena.clear();
        alive.clear(); status.clear(); rowIds.clear(); original.clear(); log.clear();
        changeCount = 0;
        textsBlanked = 0;
        waiting.reset();
        waitingRows.clear();
        ++version;
    }
    // A new row of nulls at the end.
    std::uint32_t AddNullRow(std::int64_t rowId = 0) {
        std::uint32_t r = Rows();
        cells.resize(cells.size() + nf, 0);
        kinds.resize(kinds.size() + nf, CellKind::Null);
        alive.push_back(1);
        status.push_back(0);
        rowIds.push_back(rowId);
        while (original.size() < alive.size()) original.emplace_back();
        return r;
    }
    std::uint32_t AddRow(const std::vector<Value>& values, std::int64_t rowId = 0) {
        std::uint32_t r = AddNullRow(rowId);
        for (std::size_t f = 0; f < values.size() && f < nf; ++f) Set(r, f, values[f]);
        return r;
    }
    // Drops the last row (one just added).
    void DropLastRow() {
        cells.resize(cells.size() - nf);
        kinds.resize(kinds.size() - nf);
        alive.pop_back(); status.pop_back(); rowIds.pop_back();
        if (original.size() > alive.size()) original.resize(alive.size());
    }
    void Reserve(std::size_t rows, std::size_t textBytes = 0) {
        cells.reserve(rows * nf); kinds.reserve(rows * nf);
        alive.reserve(rows); status.reserve(rows); rowIds.reserve(rows); original.reserve(rows);
        if (textBytes) arena.reserve(textBytes);
    }
    // Adds the rows of another store of the same fields at the end: their cells
    // as they are, their texts after this store's (the cells' text places moved by
    // as much), taken from the other store without copying where the arenas allow
    // (the other store's texts are gone afterwards). Only for stores just loaded,
    // without a change log.
    void AppendRowsTaking(Store& o) {
        ForgetTextRows();
        const std::uint64_t base = arena.append_taking(o.arena);
        const std::size_t first = cells.size();
        cells.append(o.cells.data(), o.cells.size());
        kinds.append(o.kinds.data(), o.kinds.size());
        for (std::size_t i = first; i < cells.size(); ++i)
            if (kinds[i] == CellKind::Text) cells[i] += base << 24;
        alive.insert(alive.end(), o.alive.begin(), o.alive.end());
        status.insert(status.end(), o.status.begin(), o.status.end());
        rowIds.insert(rowIds.end(), o.rowIds.begin(), o.rowIds.end());
        original.resize(alive.size());
        textsBlanked += o.textsBlanked;
    }
    // Puts the rows in the order given (row i becomes the old row order[i]); only
    // for a store without a change log, such as one just loaded.
    void Permute(const std::vector<std::uint32_t>& order);

private:
    void Put(std::size_t at, CellKind k, std::uint64_t bits) {
        kinds[at] = k;
        cells[at] = bits;
        Written(at);
    }
    void Written(std::size_t at) {
        if (textRows.empty()) return;
        const std::size_t f = at % nf;
        for (auto& t : textRows)
            if (t->field == f) t->written.push_back(std::uint32_t(at / nf));
    }
};

// One field of an index key.
struct ClientDataSet::KeyPart {
    int field = 0;
    bool desc = false;
    bool noCase = false;
};

// The live rows whose text field `f` holds `text` (folded: the same text once
// both are folded), ascending, through the store's rows of each text (made when
// missing). `mixed` tells that the field held a value other than a text or a null
// when they were made: a text search then compares more than texts.
std::vector<std::uint32_t> RowsOfTextIn(ClientDataSet::Store& s, std::size_t f, std::string_view text, bool folded,
                                        bool& mixed);

// Sorts rows of a store by the key, equal keys in the order of their row ids.
void SortRows(const ClientDataSet::Store& s, std::vector<std::uint32_t>& rows,
              const std::vector<ClientDataSet::KeyPart>& parts);

// Comparison of two values as an index orders them: null first, numbers by value,
// texts by bytes or folded case.
int CompareValues(const Value& a, const Value& b, bool noCase);
// The same for two cells of stores (without building values for texts and numbers).
int CompareCells(const ClientDataSet::Store& sa, std::uint32_t ra, std::size_t fa, const ClientDataSet::Store& sb,
                 std::uint32_t rb, std::size_t fb, bool noCase);
// The same for a cell against a value.
int CompareCellValue(const ClientDataSet::Store& s, std::uint32_t r, std::size_t f, const Value& v, bool noCase);
// The value converted to a field type (String cut to size); throws DataSetError
// for a text that is no number.
Value ConvertTo(const Value& v, const FieldDefinition& def);
inline bool IsStored(const FieldDefinition& d) { return !d.calculated; }
inline bool IsNumber(const Value& v) { return v.IsInt() || v.IsDouble() || v.IsBool(); }
inline bool IsTextType(DataType t) {
    return t == DataType::String || t == DataType::Memo || t == DataType::Date || t == DataType::DateTime;
}
// The text without leading and trailing blanks and tabs.
inline std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}
// The cores this process may run on (its processor affinity), at least one: a
// process held to two cores of a larger machine gets two, not all of them.
unsigned UsableCores();
// Splits "A;B" into names (trimmed, empty parts dropped).
std::vector<std::string> SplitNames(const std::string& list);
// A file looked up regardless of the letter case of its name; the path as given
// when nothing is found.
std::string FindFileNoCase(const std::string& path);

// ---------------------------------------------------------------------------------
// What a cursor keeps: its indexes, the order and view it walks, range, filter,
// master link and aggregates.

struct ClientDataSet::IndexSpec {
    std::string name;
    std::string fieldsText;
    std::vector<KeyPart> parts;
    IndexOptions options;
};

// A filter expression, as a tree.
struct ClientDataSet::Expr {
    enum Kind { And, Or, Not, Cmp, Const } kind = Const;
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    std::unique_ptr<Expr> a, b;
    // operands of a comparison: a field index or a literal
    int lf = -1, rf = -1;
    Value lv, rv;
    bool constant = true;
};

// Parses a filter expression; `fieldIndex` gives the index of a field named in it,
// or -1 when the dataset has none of that name. Throws DataSetError on a malformed
// expression.
std::unique_ptr<ClientDataSet::Expr> ParseFilter(const std::string& expression,
                                                 const std::function<int(const std::string&)>& fieldIndex);

struct Aggregate {
    std::string name;
    std::string func;  // SUM COUNT MIN MAX AVG
    int field = -1;
    int level = 0;
};

struct ClientDataSet::Cursor {
    std::vector<std::uint32_t> view;
    int pos = -1;
    std::uint64_t seen = 0;
    bool dirty = true;

    std::vector<KeyPart> parts;  // current order
    std::vector<IndexSpec> indexes;

    // cached full order (alive rows sorted by parts) and the link order (sorted by
    // detail fields, then parts)
    std::vector<std::uint32_t> order;
    std::uint64_t orderSeen = 0;
    std::vector<std::uint32_t> linkOrder;
    std::uint64_t linkSeen = 0;

    bool ranged = false;
    std::vector<Value> rangeStart, rangeEnd;

    std::unique_ptr<Expr> filter;

    std::vector<int> masterIdx, detailIdx;
    std::vector<Value> masterKey;

    std::vector<Aggregate> aggs;

    // The key of the link order: the detail fields, then the current order.
    std::vector<KeyPart> LinkParts() const {
        std::vector<KeyPart> lp;
        for (int f : detailIdx) lp.push_back({f, false, false});
        lp.insert(lp.end(), parts.begin(), parts.end());
        return lp;
    }

    // What more than one source file of the dataset does with its private members
    // (a class nested in the dataset reaches them as the dataset's own functions do).

    // The fields of a dataset read another record for a while (a candidate of a
    // filter or a copy, a row being calculated, a view's row): the one they read
    // before comes back when the guard goes, also when an error ends the while.
    class PeekGuard {
    public:
        PeekGuard(ClientDataSet& ds, const Value* values, std::uint32_t row)
            : ds_(ds), values_(ds.peek_), row_(ds.peekRow_) {
            ds.peek_ = values;
            ds.peekRow_ = row;
        }
        ~PeekGuard() {
            ds_.peek_ = values_;
            ds_.peekRow_ = row_;
        }
        PeekGuard(const PeekGuard&) = delete;
        PeekGuard& operator=(const PeekGuard&) = delete;

    private:
        ClientDataSet& ds_;
        const Value* values_;
        std::uint32_t row_;
    };
    // The definitions of the dataset's fields, in field order.
    static std::vector<FieldDefinition> Definitions(const ClientDataSet& ds);
    // The stored fields become `defs`, keeping the Field objects (handlers, captions,
    // read-only marks) of the same names; calculated fields declared in code follow.
    static void ReplaceStoredFields(ClientDataSet& ds, std::vector<FieldDefinition> defs);
    // Opens the dataset on a store just filled: calculated fields computed (unless
    // `calculated` says they are), the first record current, views and details told.
    static void OpenOnStore(ClientDataSet& ds, std::shared_ptr<Store> s, bool calculated);
    // After posting a pending edit, the place in the view of the first record whose
    // key on the current index is not below `key`.
    static std::size_t SeekKey(ClientDataSet& ds, const std::vector<Value>& key);
};

// A SaveUnit being saved on this thread: ApplyUpdates of a dataset whose table
// belongs to it writes through the unit and leaves the change log as it is until
// the unit is committed (onCommit then accepts it).
struct UnitSession {
    qz::db::WriteUnit* unit = nullptr;
    std::vector<const qz::db::Table*> tables;
    std::vector<std::function<void()>> onCommit;
    // The rows the store's rule refused (the write goes on to find them all; the
    // unit is then rolled back): each dataset row with the rule's message.
    struct RefusedRow {
        const ClientDataSet::Store* store;
        std::uint32_t row;
        std::string message;
    };
    std::vector<RefusedRow> refused;
    // The stores whose rows waiting since a failed save are left out (a unit's own
    // work judged without them).
    std::vector<const ClientDataSet::Store*> withoutWaiting;
};
UnitSession*& ActiveUnitSession();

// The datasets whose change logs a failed unit left waiting: the changes of one
// document (its register, entries and balances) lie in several change logs, and a
// write of one of them alone would store a part of them. A member counts while its
// store still points at the set; a member whose change log is emptied (written,
// merged, cancelled) or replaced leaves it.
struct WaitingSet {
    std::vector<ClientDataSet*> members;
};
// The members of ds's waiting set other than ds (by store) that still hold changes;
// empty when ds waits with nobody. Members that no longer count are dropped.
std::vector<ClientDataSet*> WaitingPartners(ClientDataSet& ds);
// Writes ds's change log together with the change logs it waits with, as one
// unit (SaveUnit). Throws DataSetError saying why when that failed: nothing is
// then written and every change log stays as it was.
void ApplyWithWaitingPartners(ClientDataSet& ds);
// A dataset going away leaves every waiting set.
void ForgetWaitingMember(const ClientDataSet* ds);

}  // namespace qz::data
