#pragma once
// The inside of Table, shared by the files it is split into: the open file and
// its declaration, the current order and range, the cursor's position (a live
// statement or a parked copy of the row) and the row being edited.
//
// Table.cpp opens and closes files and chooses the order, Table_Files.cpp creates
// and removes table files, Table_Cursor.cpp moves, reads and searches,
// Table_Edit.cpp writes rows and runs transactions, Table_Bulk.cpp reads whole
// tables; Table_Impl.cpp builds the statements they run.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Engine.h"
#include "platform/db/Table.h"

namespace qz::db {

namespace tablefile {

// "Rejestrqz" of "Rejestrqz.db".
std::string BaseName(const std::string& fileName);
// "F1;F2" (or "F1,F2") as its field names, blanks dropped.
std::vector<std::string> SplitFields(const std::string& list);
// Names compared regardless of letter case.
bool SameName(const std::string& a, const std::string& b);
// The single integer field of the primary key, which becomes the engine's row id
// (so that reading in primary order is a plain scan of the table); -1 when none.
int RowidAliasField(const TableDef& def);

}  // namespace tablefile

struct Table::Impl {
    std::unique_ptr<engine::Connection> db;
    std::string folder, path, name;
    TableDef def;
    int aliasField = -1;     // field that is the row id, or -1
    std::vector<int> timesField;  // per field: the quantity a price is multiplied by, or -1
    std::vector<char> keyField;   // per field: held by the primary key or a unique index (never cut)
    std::string fileName;    // "Notym.db", as the rule's messages name the table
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
    // Drops a pending edit or insert (the row stays as it was).
    void CancelEdit() {
        if (state == State::Edit || state == State::Insert) {
            state = State::Browse;
            edit.clear();
        }
    }
    // What every move and search starts with: the table open and no edit pending.
    Impl& Browse() {
        RequireOpen();
        CancelEdit();
        return *this;
    }
    int Field(const std::string& n) const {
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            if (tablefile::SameName(def.fields[i].name, n)) return static_cast<int>(i);
        return -1;
    }
    int FieldOrThrow(const std::string& n) const {
        int i = Field(n);
        if (i < 0) throw DbError("Field '" + n + "' not found in table " + name);
        return i;
    }
    std::string KeyExpr(const KeyCol& k) const {
        std::string e = engine::Quote(def.fields[k.field].name);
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
                       std::vector<Value>& binds) const;
    // The same condition on the first n key fields, without the bound Beyond puts first.
    std::string Lexicographic(const std::vector<Value>& vals, std::size_t n, bool withRowid, std::int64_t rowid,
                              bool forward, bool strict, std::vector<Value>& binds) const;
    std::string RangeWhere(std::vector<Value>& binds) const;
    // `head` ("SELECT ... FROM table") limited to the range, then `tail`, prepared
    // with the range's values bound.
    // `extra`, when given, is one more condition beside the range.
    sqlite3_stmt* PrepareOnRange(const std::string& head, const std::string& tail, const std::string& extra = {}) const;

    // Runs "SELECT ... WHERE range AND extra ORDER BY" and makes it the live statement,
    // stepped once. False (and no position change) when it gives no row.
    bool Seek(const std::string& extra, std::vector<Value> binds, bool forward);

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
    // After a search that found nothing: back on the parked row, else on none.
    void KeepPosition(Pos before) { pos = before == Pos::Parked ? Pos::Parked : Pos::None; }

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

    // On the first (last) row of the range, or on none when it is empty.
    void ToFirst() {
        bool found = Seek("", {}, true);
        if (!found) pos = Pos::None;
        bof = true;
        eof = !found;
    }
    void ToLast() {
        bool found = Seek("", {}, false);
        if (!found) pos = Pos::None;
        eof = true;
        bof = !found;
    }

    // Next/Prior from the current row.
    bool Step(bool forward);
    // Next (Prior) row; past the end the cursor stays on the last (first) row,
    // as the cursor did.
    void Move(bool forward) {
        if (Step(forward)) eof = bof = false;
        else if (forward) ToLast();
        else ToFirst();
    }
    // Next/Prior of the table: without a current row only the end is marked.
    void Advance(bool forward) {
        if (pos != Pos::None) Move(forward);
        else if (forward) eof = true;
        else bof = true;
    }

    // Positions on the row with that row id (in the current order, so that
    // Next/Prior continue from there); false, the cursor unmoved, when it does
    // not exist or lies outside the range.
    bool GotoRowId(std::int64_t rowId);
    // After a transaction ended: the current row read again (it may be gone or
    // changed), else the first row.
    void ReadCurrentAgain() {
        CancelEdit();
        if (pos != Pos::Parked || !GotoRowId(bufRowId)) ToFirst();
    }

    // The rule every stored row keeps (platform/db/StoreRule.h), on the row being
    // written: its texts made to keep it, its numbers judged (only the fields an
    // edit changed). Throws StoreRuleError.
    void KeepStoreRule();

    // Converts a value to what the field stores; throws for values the field cannot hold.
    Value Convert(int i, const Value& v) const;
    std::vector<Value> ConvertKey(const std::vector<Value>& vals) const;

    void ChooseOrder(const std::vector<std::string>& fields, const IndexDef* idx);

    void AfterWrite() { countCache = -1; }
};

}  // namespace qz::db
