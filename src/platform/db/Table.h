#pragma once
// A table file opened as the system's programs use it: a cursor that walks the
// rows in the order of the chosen index, key search, ranges, locate, and editing
// of the current row (append/insert/edit, post/cancel, delete).
//
// Storage: one SQLite file per table, named as the system names it
// ("Rejestrqz.db"), holding one table named after the file's base name with the
// declared fields and indexes (index names as declared). The declaration itself
// is kept in the file too, so Fields() and Definition() give back the declared
// types, widths, kinds of number fields and index options (a file made before
// number fields had kinds gives them all as plain numbers).
//
// Writes: A n values are cut to n characters, I and S values are range-checked
// (DbError when out of range), L values are stored as 0/1, D values as
// "yyyy-mm-dd" texts; null stays null and is never turned into 0 or "".
// Every row written keeps the store rule (platform/db/StoreRule.h) on the
// declared fields: texts lose the characters outside the text rule, and a number
// that does not fit its field's kind refuses the row (StoreRuleError).
// Every write is durable on return (outside a transaction) or on Commit.
//
// Errors: DbError, whose what() is the engine's own text where the engine refused.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Errors.h"
#include "platform/db/TableDef.h"
#include "platform/db/Value.h"

namespace qz::db {

struct LocateOptions {
    bool caseInsensitive = false;  // texts compared folding ASCII and Polish letters
    bool partialKey = false;       // a text value matches the beginning of the field
};

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;

    // ---- Table files -------------------------------------------------------
    // Creates the file def.fileName in `folder` with its fields and indexes. An
    // existing table of that name (in any letter case) is replaced; the new file is
    // built under a temporary name and renamed over the old one, so a failure leaves
    // the old table as it was. Throws DbError.
    static void Create(const std::string& folder, const TableDef& def);
    // True when the folder holds the file (name matched regardless of letter case).
    static bool Exists(const std::string& folder, const std::string& fileName);
    // Adds the secondary index to the table file when the file has no index of that
    // name (kept in the file's declaration too, as Create keeps it), all or nothing.
    // A missing file is passed over. Throws DbError (a read-only file, a file held
    // by another program); a held file is not waited for, the error comes at once.
    static void EnsureIndex(const std::string& folder, const std::string& fileName, const IndexDef& index);
    // Gives a table file made before number fields had kinds the kinds, decimals and
    // quantity fields of `declared` (matched by field name), so that the rule every
    // stored row keeps judges its numbers as it judges a new file's; a file that has
    // kinds gets those of the fields declared of a kind since it was made (fields it
    // holds as plain numbers). A file that knows every kind, or is missing, is left
    // alone. Throws DbError as EnsureIndex (a held file not waited for).
    static void EnsureFieldKinds(const std::string& folder, const std::string& fileName, const TableDef& declared);
    // Brings the texts a table file holds under the rule every stored row keeps
    // (StoreRule.h): rows stored before the rule existed may hold characters it
    // blanks, which an XML copy of them cannot carry. Each such character becomes a
    // blank as the rule makes it one, in one transaction; the rest of the row stays
    // as stored; a text that a unique index holds and that would, blanked, equal
    // another row's stays as stored. One read pass finds them, and a file that
    // holds none is not written. Returns the number of rows changed; a missing
    // file is passed over. Throws DbError as EnsureIndex (a held file not waited
    // for: its texts are brought under the rule by a later call).
    static std::int64_t BringTextsUnderRule(const std::string& folder, const std::string& fileName);
    // A key text the rule could not clean: cleaned, it would equal another row's
    // key, so both rows stay as stored until the operator changes one.
    struct KeyLeftApart {
        std::string file;     // the table file
        std::string field;    // the key field
        std::string stored;   // the text as stored
        std::string cleaned;  // the text the rule makes of it: the other row's key
    };
    struct TextSweep {
        std::int64_t rows = 0;     // rows changed
        bool keysChanged = false;  // a text a key holds was changed
        std::vector<KeyLeftApart> apart;
    };
    // BringTextsUnderRule telling what it changed and what it left apart. A key's
    // text is never cut to its width.
    static TextSweep SweepTextsUnderRule(const std::string& folder, const std::string& fileName);
    // Removes the table file (and the engine's side files). A missing file is no error.
    static void Delete(const std::string& folder, const std::string& fileName);
    // Full path of the table file as it lies in the folder ("" when missing).
    static std::string FilePath(const std::string& folder, const std::string& fileName);
    // Folds the table file's write-ahead log into the file itself and flushes the
    // file to the disk, so that the file alone holds every committed row: for a
    // file about to be renamed or copied without its side files. Throws DbError
    // with the system's (or the engine's) text when that failed; the rows are then
    // still only in the log.
    static void FoldLog(const std::string& folder, const std::string& fileName);
    // How long a write waits for another program's write to end before it fails
    // with "database is locked" (milliseconds; 10 s unless set). For connections
    // opened afterwards.
    static void SetBusyTimeout(int milliseconds);

    // ---- Opening -----------------------------------------------------------
    // Opens `fileName` ("Rejestrqz.db") in `folder`, file looked up regardless of
    // letter case, on the primary index, positioned on the first row.
    void Open(const std::string& folder, const std::string& fileName);
    void Close();  // cancels a pending edit; a running transaction is rolled back
    // Runs the engine's integrity check over the open file and reads the table's
    // rows once; throws DbError with the engine's findings when the file is damaged.
    void CheckIntegrity() const;
    bool Active() const;
    State GetState() const;

    const std::string& TableName() const;   // base name of the file, "Rejestrqz"
    const std::string& Folder() const;
    const std::string& Path() const;        // full path of the open file
    const TableDef& Definition() const;     // fields, primary key and indexes read back from the file
    const std::vector<FieldDef>& Fields() const;
    int FieldIndex(const std::string& name) const;  // regardless of letter case; -1 when unknown
    int FieldCount() const;

    // ---- Current index -----------------------------------------------------
    // "" = the primary index (rowid order when the table has no primary key).
    // Choosing an index cancels a range and positions on the first row.
    void SetIndexName(const std::string& name);  // DbError for an unknown index
    const std::string& IndexName() const;
    // Orders by the given fields ("DOWOD;LP"): an index over exactly those fields is
    // used with its options when there is one, else a plain ascending order.
    void SetIndexFieldNames(const std::string& fields);
    const std::string& IndexFieldNames() const;
    // Fields of the current order, in key order.
    std::vector<std::string> IndexFields() const;

    // ---- Cursor ------------------------------------------------------------
    void First();
    void Next();   // past the last row: Eof() and the cursor stays on the last row
    void Prior();  // before the first row: Bof() and the cursor stays on the first row
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;  // no row in the current range
    // Rows in the current range.
    std::int64_t RecordCount() const;
    // A number that changes whenever another connection commits a change to the
    // file (this one's own writes leave it as it is). The read the cursor holds open
    // is let go first (the cursor keeps its row), so that the number counts every
    // commit up to now, not only those the cursor's read could see.
    std::int64_t DataVersion();

    // ---- Fields of the current row (or of the row being edited) ---------------
    Value FieldByName(const std::string& name) const;  // DbError for an unknown field
    Value Field(int index) const;
    // Only in the Edit or Insert state; the value is converted to the field's type
    // and checked on Post.
    void SetField(const std::string& name, const Value& value);
    void SetField(int index, const Value& value);
    // Engine row id of the current row (0 when there is none); stable while the row exists.
    std::int64_t RowId() const;
    // Positions on the row with that row id; false (cursor unmoved) when it does not exist
    // or lies outside the range.
    bool GotoRowId(std::int64_t rowId);

    // ---- Search on the current index -----------------------------------------
    // Values of the first key fields (fewer values than fields search on a prefix).
    // FindKey: exact match; true and positioned on the first matching row, or false
    // and the cursor unmoved. A case-insensitive index compares folding the letters.
    bool FindKey(const std::vector<Value>& key);
    // Positions on the first row whose key is at or after `key` (the last row when none).
    void FindNearest(const std::vector<Value>& key);
    // First row in the current order whose fields ("F1;F2") equal the values.
    // True and positioned there, or false and the cursor unmoved.
    bool Locate(const std::string& fields, const std::vector<Value>& values, LocateOptions options = {});

    // Limits the rows to those whose key (on the first lo.size()/hi.size() fields of the
    // current index) lies between lo and hi inclusive; positions on the first row.
    void SetRange(const std::vector<Value>& lo, const std::vector<Value>& hi);
    void CancelRange();
    bool HasRange() const;

    // ---- Editing -------------------------------------------------------------
    void Append();  // a new empty row (all fields null); written by Post
    void Insert();  // same as Append: the row takes its place by its key
    void Edit();    // edits the current row; DbError when there is none
    // Writes the new or edited row and stays on it (an edit is judged by the store
    // rule on the fields it changed). Throws DbError, StoreRuleError for a value
    // the rule refuses (the row stays in the Edit/Insert state so the caller may
    // Cancel).
    void Post();
    void Cancel();
    // Deletes the current row; the cursor moves to the next row (or the new last row).
    void Delete();
    // Deletes every row of the table (not only the range).
    void EmptyTable();

    // ---- Transactions --------------------------------------------------------
    // Writes between StartTransaction and Commit are one unit; Rollback (or a failure
    // the caller answers with Rollback) leaves the table as it was before.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // ---- Bulk read -----------------------------------------------------------
    // Calls `row` for every row of the current range in the current index order,
    // with the values in Fields() order, without moving the cursor. The vector is
    // reused between calls (copy what you keep). Meant for loaders reading whole tables.
    void ForEachRow(const std::function<void(const std::vector<Value>& row)>& row) const;
    // Same, with the row id of each row.
    void ForEachRowWithId(const std::function<void(std::int64_t rowId, const std::vector<Value>& row)>& row) const;

    // For loaders that keep rows their own way: one row of a bulk read, each field
    // read as the table reads it (I, S and + as integers, N as reals, L as logicals,
    // the others as texts that stay valid until the next row).
    class RowReader {
    public:
        std::int64_t RowId() const;
        bool IsNull(int field) const;
        // How the file keeps the field's value (an index orders by it: nulls,
        // then numbers, then texts, whatever the field's type).
        enum class Stored { Null, Integer, Real, Text, Blob };
        Stored StoredAs(int field) const;
        std::int64_t Int(int field) const;
        double Real(int field) const;
        bool Logical(int field) const;
        std::string_view Text(int field) const;

    private:
        friend class Table;
        explicit RowReader(void* st) : st_(st) {}
        void* st_;
    };
    // The fields of the current index in key order; empty for the row-id order.
    struct KeyField {
        int field;
        bool descending;
        bool caseInsensitive;
    };
    std::vector<KeyField> CurrentKey() const;
    // Calls `row` for every row of the current range in row-id order, the order in
    // which the table file keeps them (much cheaper than the index order, which the
    // caller then builds from CurrentKey(): equal keys in row-id order).
    void ForEachRowByRowId(const std::function<void(const RowReader& row)>& row) const;
    // The same for the rows whose row ids lie from `fromRowId` to before `toRowId`.
    void ForEachRowByRowId(std::int64_t fromRowId, std::int64_t toRowId,
                           const std::function<void(const RowReader& row)>& row) const;
    // Row ids that cut the span of the table's row ids into `parts` equal runs, in
    // ascending order (fewer when the span is shorter): each is the first row id of
    // a run after the first. Dense row ids give runs of about equal length.
    std::vector<std::int64_t> RowIdCuts(int parts) const;
    // Calls `row` for every row whose field equals `value` (texts compared
    // folding letters as the case-insensitive indexes do when `caseInsensitive`;
    // an index declared so on the field serves the search), whatever the range,
    // in row-id order. "rowid" as the field reads one row by its id. Reads on the
    // table's own connection, so the writes of its running transaction are seen.
    void ForEachRowWhereEqual(const std::string& field, const Value& value, bool caseInsensitive,
                              const std::function<void(const RowReader& row)>& row) const;
    // The same, reading only the fields numbered in `read` (the others read as
    // null), in no set order: a look-up that needs a few fields of a wide row
    // leaves the rest unread, and an index holding every field read serves it
    // without reading the rows themselves. The caller orders what it keeps.
    void ForEachRowWhereEqual(const std::string& field, const Value& value, bool caseInsensitive,
                              const std::vector<int>& read, const std::function<void(const RowReader& row)>& row) const;

    // For tests: called before each commit of a table's transaction (also the
    // commits of a write unit) with the number of commits made since it was set.
    static void SetCommitProbe(void (*probe)(int committed));
    // For tests of readers that meet data written before the store rule
    // (platform/db/StoreRule.h) existed: while suspended, Post writes rows as
    // they are. Nothing in the programs calls it.
    static void SuspendStoreRuleForTests(bool suspended);
    // While one lives, Post writes rows as they are, as SuspendStoreRuleForTests
    // does. A table rebuilt from its own rows (or from its copy) takes them as they
    // were stored: the rule judges new values, and a value stored before the rule
    // existed is kept rather than dropped with its row.
    class RowsAsStored {
    public:
        RowsAsStored();
        ~RowsAsStored();
        RowsAsStored(const RowsAsStored&) = delete;
        RowsAsStored& operator=(const RowsAsStored&) = delete;

    private:
        bool was_;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qz::db
