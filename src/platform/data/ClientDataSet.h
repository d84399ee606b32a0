#pragma once
// The client dataset: the in-memory working copy of a table that the forms edit.
//
// Rows live in memory with typed fields (null kept apart from 0 and ""), a change
// log of inserted, modified and deleted rows, in-memory indexes, ranges, filters,
// master/detail links, calculated fields, aggregates and clone cursors. A dataset is
// fed from a table or a query of platform/db and applies its change log back to its
// table in one transaction; it also saves and loads itself as an XML data packet.
//
// Typical use:
//   ClientDataSet cds;
//   cds.SetTable(&notyRejTable);           // provider: the table the rows come from
//   cds.Open();                            // fetches every row of the table
//   cds.SetIndexFieldNames("Datad;Dowod");
//   cds.SetFilter("[DATAD] = '2019-03*'"); cds.SetFiltered(true);
//   for (cds.First(); !cds.Eof(); cds.Next()) total += cds.FieldByName("SUMAD").AsFloat();
//   cds.Edit(); cds.FieldByName("TEKST").SetValue("Nowy opis"); cds.Post();
//   ApplyResult r = cds.ApplyUpdates(-1);  // refused rows stay in the change log
//   cds.SaveToFile(yearFolder + "/cdsNotyRejT.xml");
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/TableDef.h"
#include "platform/db/Value.h"

namespace qz::db {
class Table;
class Query;
}

namespace qz::data {

using qz::db::Value;

// ---------------------------------------------------------------------------------
// Errors

// Any misuse of a dataset (unknown field, not in edit mode, closed dataset, a packet
// that cannot be read...). what() is the message shown to the operator.
class DataSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a field's OnValidate handler to refuse a value; the field keeps its
// old value and the message goes to the operator ("Ten wiersz może mieć tylko
// jedno konto rozrachunkowe.").
class ValidationError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// ---------------------------------------------------------------------------------
// Field definitions

// Field types of a dataset. They map onto the packet's `fieldtype`:
// String -> "string" WIDTH=n, Short -> "i2", Integer -> "i4", AutoInc -> "i4"
// SUBTYPE="Autoinc", Float -> "r8", Boolean -> "boolean", Date -> "date",
// DateTime -> "dateTime", Memo -> "bin.hex" SUBTYPE="Text".
// Values: String/Memo text; Date text "yyyy-mm-dd"; DateTime text
// "yyyy-mm-ddThh:nn:ss" (optionally ".zzz"); Short/Integer/AutoInc int64;
// Float double; Boolean bool.
enum class DataType { String, Short, Integer, AutoInc, Float, Boolean, Date, DateTime, Memo };

struct FieldDefinition {
    std::string name;
    DataType type = DataType::String;
    int size = 0;             // characters of a String field (values are cut to it, unless a key)
    bool key = false;         // held by a key of the dataset's table: never cut, a cut key may be another row's
    bool calculated = false;  // filled by OnCalcFields, never stored nor applied
    bool readOnly = false;    // the grid model shows it read-only
    std::string displayLabel; // column caption; the name when empty
};

// The dataset field type of a table field (A n -> String n, I -> Integer, S -> Short,
// N -> Float, + -> AutoInc, L -> Boolean, M -> Memo, D -> Date).
FieldDefinition FromTableField(const qz::db::FieldDef& f);

class ClientDataSet;
class TableReadAhead;

// ---------------------------------------------------------------------------------
// Field: a typed accessor of one column of the dataset's current record.
// Reading gives the value of the current record (or of the edit buffer while the
// dataset is in Edit or Insert state); writing needs Edit or Insert state (or the
// calculation of calculated fields).
class Field {
public:
    const std::string& FieldName() const { return def_.name; }
    DataType Type() const { return def_.type; }
    int Size() const { return def_.size; }
    int Index() const { return index_; }
    bool Calculated() const { return def_.calculated; }
    bool ReadOnly() const { return def_.readOnly; }
    void SetReadOnly(bool v) { def_.readOnly = v; }
    const std::string& DisplayLabel() const { return def_.displayLabel.empty() ? def_.name : def_.displayLabel; }
    void SetDisplayLabel(std::string s) { def_.displayLabel = std::move(s); }
    const FieldDefinition& Definition() const { return def_; }
    ClientDataSet& DataSet() const { return *ds_; }

    // The raw value (null, int64, double, text or bool).
    const qz::db::Value& Value() const;
    bool IsNull() const { return Value().IsNull(); }
    // Conversions as the Delphi fields: null gives "", 0, 0.0, false.
    std::string AsString() const;
    std::int64_t AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;

    // Sets the value, converted to the field's type (a String value is cut to the
    // field's size). Runs OnValidate (which may refuse it with ValidationError:
    // the old value is kept and the error propagates), then OnChange and the
    // recomputation of calculated fields.
    void SetValue(const qz::db::Value& v);
    void SetAsString(std::string_view s) { SetValue(qz::db::Value(std::string(s))); }
    void SetAsInteger(std::int64_t v) { SetValue(qz::db::Value(v)); }
    void SetAsFloat(double v) { SetValue(qz::db::Value(v)); }
    void SetAsBoolean(bool v) { SetValue(qz::db::Value(v)); }
    void Clear() { SetValue(qz::db::Value()); }

    // The text a grid shows: OnGetText when set, otherwise AsString().
    std::string DisplayText() const;

    // Handlers. OnValidate sees the new value already in the field and throws
    // ValidationError to refuse it; OnGetText returns the display text.
    std::function<void(Field&)> OnValidate;
    std::function<void(Field&)> OnChange;
    std::function<std::string(const Field&)> OnGetText;

private:
    friend class ClientDataSet;
    Field(ClientDataSet* ds, FieldDefinition def, int index) : ds_(ds), def_(std::move(def)), index_(index) {}
    ClientDataSet* ds_;
    FieldDefinition def_;
    int index_;
    mutable qz::db::Value cache_;  // the value last read from a stored row
};

// ---------------------------------------------------------------------------------
// Options

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// What views are told. DataSetChanged: everything may have changed (reopen, new
// index, filter, range, master record, EnableControls after changes); RecordChanged:
// values of the current record changed; Scrolled: the current record moved;
// StateChanged: the state (browse/edit/insert) changed.
enum class DataEvent { DataSetChanged, RecordChanged, Scrolled, StateChanged };

struct IndexOptions {
    bool caseInsensitive = false;  // folds ASCII and Polish letters
    bool descending = false;       // whole key descending
    bool unique = false;           // informative; uniqueness is the table's business
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // a text value matches as a prefix
};

struct FilterOptions {
    bool caseInsensitive = false;
    bool noPartialCompare = false;  // when true a trailing '*' is a plain character
};

// An opaque position of a record that survives index, filter and range changes.
struct Bookmark {
    std::uint32_t row = UINT32_MAX;
    bool Valid() const { return row != UINT32_MAX; }
    bool operator==(const Bookmark&) const = default;
};

// One refused row of ApplyUpdates: what was tried, the engine's text, and the
// record (a bookmark; a refused deletion has none since the row is not visible).
struct ApplyError {
    enum class Kind { Insert, Modify, Delete } kind;
    std::string message;
    Bookmark record;
    std::vector<Value> values;  // the row's values (stored fields, dataset order)
};

struct ApplyResult {
    int errorCount = 0;
    bool rolledBack = false;  // more errors than maxErrors: nothing was written
    std::vector<ApplyError> errors;
    bool Ok() const { return errorCount == 0; }
};

// Status of a row in the change log.
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// ---------------------------------------------------------------------------------

class ClientDataSet {
public:
    ClientDataSet();
    explicit ClientDataSet(std::string name);
    ~ClientDataSet();
    ClientDataSet(const ClientDataSet&) = delete;
    ClientDataSet& operator=(const ClientDataSet&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    // ---- Field definitions (while closed) ---------------------------------------
    // Adds a field declared in code; a calculated field is filled by OnCalcFields.
    Field& AddField(const std::string& name, DataType type, int size = 0);
    Field& AddCalcField(const std::string& name, DataType type, int size = 0);
    // Field definitions taken from a table layout (stored fields, in table order).
    void DefineFrom(const qz::db::TableDef& def);
    void ClearFields();  // closed only

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    Field& Fields(int i);
    const Field& Fields(int i) const;
    // Regardless of letter case; throws DataSetError "Field 'X' not found".
    Field& FieldByName(std::string_view name);
    const Field& FieldByName(std::string_view name) const;
    Field* FindField(std::string_view name);  // nullptr when missing

    // ---- Provider: a table or a query of platform/db -----------------------------
    // The table the rows come from and the changes go back to (not owned). When no
    // fields are declared, Open() takes them from the table's layout.
    void SetTable(qz::db::Table* table);
    qz::db::Table* Table() const { return table_; }
    // A query as read-only provider: Open() runs it and takes its columns.
    void SetQuery(qz::db::Query* query);
    // Texts read from the table (also ahead, TableReadAhead) that break the rule
    // every stored row keeps (platform/db/StoreRule.h), which rows stored before
    // the rule may hold and an XML copy cannot carry, are blanked as the rule
    // blanks them when this is set (off unless set). TextsBlankedAsRead counts the
    // texts the last read blanked, so that the caller may bring the table under
    // the rule too (Table::BringTextsUnderRule); the table itself is not written.
    void SetBlankTextsAsRead(bool on) { blankTextsAsRead_ = on; }
    bool BlankTextsAsRead() const { return blankTextsAsRead_; }
    std::size_t TextsBlankedAsRead() const;

    // ---- Open / close ----------------------------------------------------------
    // Fetches all rows from the provider; without one, opens an empty dataset on the
    // declared fields (CreateDataSet).
    void Open();
    // Open() taking the rows `ahead` read, when they were read from this dataset's
    // table file on its current index for the same fields and no other connection
    // has written the file since; otherwise (or when the read failed) a plain
    // Open(), which meets any failure of the table itself. The rows are taken once.
    void OpenTaking(TableReadAhead& ahead);
    void CreateDataSet();
    void Close();  // drops rows and the change log (apply or save first)
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    DataSetState State() const { return state_; }
    // Fetches the rows from the provider again; the change log must be empty.
    void Refresh();

    // ---- Cursor ----------------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by n records (negative: back); returns the number actually moved.
    int MoveBy(int n);
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;  // records visible through filter, range and master link
    int RecNo() const;        // 1-based; 0 when empty
    void SetRecNo(int recNo);

    Bookmark GetBookmark() const;
    void GotoBookmark(const Bookmark& b);  // throws when the record is not visible
    bool BookmarkValid(const Bookmark& b) const;

    // ---- Editing ---------------------------------------------------------------
    void Edit();
    void Insert();  // a new record before the current one (order follows the index)
    void Append();  // a new record at the end
    void Post();    // BeforePost, store, change log, AfterPost
    void Cancel();
    void Delete();  // BeforeDelete, remove, change log, AfterDelete
    // Convenience: Append + values in field order (stored fields) + Post.
    void AppendRecord(const std::vector<Value>& values);
    // The values of the current record of every field, in field order.
    std::vector<Value> CurrentValues() const;

    // ---- Change log ------------------------------------------------------------
    int ChangeCount() const;
    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool on) { logChanges_ = on; }
    UpdateStatus GetUpdateStatus() const;  // of the current record
    // The value a field had when the current record was loaded or last merged.
    Value OldValue(std::string_view field) const;
    void MergeChangeLog();  // accepts every change as the new original
    void CancelUpdates();   // undoes every logged change
    void EmptyDataSet();    // removes every row and the change log (nothing to apply)
    // Writes the change log to the provider table in one transaction: inserts,
    // updates of the changed fields only (located by the primary key, or by all
    // original values without one), deletions. A refused row stays in the change
    // log and is reported with the engine's text. maxErrors < 0: no limit; when
    // more than maxErrors rows are refused, the transaction is rolled back and the
    // whole change log stays as it was.
    ApplyResult ApplyUpdates(int maxErrors = -1);
    // The provider table was written anew under the dataset (its rows have new row
    // ids): from now on the changes find their rows by the primary key (or by all
    // original values) when they are applied.
    void ForgetRowIds();
    // Rows refused by the last ApplyUpdates, still in the change log.
    const std::vector<ApplyError>& LastApplyErrors() const { return lastErrors_; }

    // ---- Indexes ---------------------------------------------------------------
    // Order by fields "Datad;Dowod" (ascending, case-sensitive); "" natural order.
    void SetIndexFieldNames(const std::string& fields);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    // A named index over fields; descFields/caseInsFields ("A;B") make single
    // fields descending or case-insensitive in addition to the options.
    void AddIndex(const std::string& name, const std::string& fields, IndexOptions options = {},
                  const std::string& descFields = "", const std::string& caseInsFields = "");
    void DeleteIndex(const std::string& name);  // throws when unknown
    bool HasIndex(const std::string& name) const;
    std::vector<std::string> IndexNames() const;
    // Makes a named index current ("" back to natural order / IndexFieldNames).
    void SetIndexName(const std::string& name);
    const std::string& IndexName() const { return indexName_; }
    // Key search on the current index: exact on the given leading key fields.
    bool FindKey(const std::vector<Value>& key);
    // Moves to the first record whose key is >= key (in index order).
    void FindNearest(const std::vector<Value>& key);
    // Shows only the records whose leading key fields are between start and end
    // (inclusive) on the current index.
    void SetRange(const std::vector<Value>& start, const std::vector<Value>& end);
    void CancelRange();

    // ---- Locate ----------------------------------------------------------------
    // Fields "A;B" with one value each; moves to the first match in the current
    // order. Returns false (cursor unchanged) when nothing matches.
    bool Locate(const std::string& fields, const std::vector<Value>& values, LocateOptions options = {});
    // Every live record whose text field `field` holds exactly `text` (with
    // `ignoreCase`, the same text with letters folded as Locate's caseInsensitive
    // folds them), whatever this cursor's filter, range or master link, in the
    // order of the records' slots (the order of a cursor without index, filter or
    // link). The rows of each text of the field are remembered at the first
    // search and kept up to date as records are written, so a search costs the
    // records it finds, not the dataset. Throws for a field that is not a stored
    // text field.
    std::vector<Bookmark> RowsWithText(const std::string& field, std::string_view text, bool ignoreCase = false);
    // The value of a field of a live record, by its bookmark, without moving the
    // cursor (a null value for a bookmark of no live record).
    Value FieldValueAt(const Bookmark& b, const std::string& field);
    // Finds a record without moving; returns the value of resultFields ("A").
    Value Lookup(const std::string& keyFields, const std::vector<Value>& values, const std::string& resultField);

    // ---- Filters ---------------------------------------------------------------
    // Expression: [DATAD] = '2019-03*' AND (KSIEG <> '+' OR NOT SUMAD > 100);
    // comparisons =, <>, <, <=, >, >=; AND, OR, NOT, brackets; field names in any
    // letter case, bracketed or bare; text literals in single quotes (a trailing '*'
    // matches a prefix), numbers, TRUE/FALSE, NULL ("X = NULL", "X <> NULL").
    // A malformed expression throws DataSetError when set.
    void SetFilter(const std::string& expression);
    const std::string& Filter() const { return filterText_; }
    void SetFilterOptions(FilterOptions o);
    // A predicate over the candidate record: the dataset's fields read that record.
    std::function<bool(ClientDataSet&)> OnFilterRecord;
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }
    // Re-evaluates filter, range and link after a change of OnFilterRecord's inputs.
    void RefreshView();

    // ---- Master / detail -------------------------------------------------------
    // The detail shows only the rows whose detailFields equal the masterFields of
    // the master's current record ("DOWOD", or "A;B"; detailFields empty: the same
    // names). nullptr detaches. The detail follows every move of the master.
    void SetMasterSource(ClientDataSet* master, const std::string& masterFields,
                         const std::string& detailFields = "");
    ClientDataSet* MasterSource() const { return master_; }
    const std::string& MasterFields() const { return masterFieldsText_; }

    // ---- Handlers --------------------------------------------------------------
    // Computes the calculated fields of the current record (set them through
    // FieldByName(...).SetValue). Run for every row on open and load, and for a
    // record whenever it is fetched or its values change.
    std::function<void(ClientDataSet&)> OnCalcFields;
    std::function<void(ClientDataSet&)> BeforePost;  // may throw to stop the post
    std::function<void(ClientDataSet&)> AfterPost;
    std::function<void(ClientDataSet&)> BeforeDelete;  // may throw to stop it
    std::function<void(ClientDataSet&)> AfterDelete;
    std::function<void(ClientDataSet&)> AfterScroll;
    std::function<void(ClientDataSet&)> OnNewRecord;  // default values of a new record
    // Recomputes the calculated fields of every row (after a change of what the
    // handler reads from outside).
    void RecalcAll();

    // ---- Aggregates ------------------------------------------------------------
    // "SUM(KWOTA)" (also COUNT, MIN, MAX, AVG) over the records of the current
    // group: the visible records whose first groupingLevel fields of the current
    // index equal those of the current record (level 0: all visible records).
    void AddAggregate(const std::string& name, const std::string& expression, int groupingLevel);
    void RemoveAggregate(const std::string& name);
    Value AggregateValue(const std::string& name) const;  // null when no record
    void SetAggregatesActive(bool on) { aggregatesActive_ = on; }
    bool AggregatesActive() const { return aggregatesActive_; }

    // ---- Clone -----------------------------------------------------------------
    // A second cursor over the same rows (and change log) with its own position,
    // index, filter and range; changes through either are seen by both.
    std::unique_ptr<ClientDataSet> CloneCursor() const;
    // Opens this dataset on a copy of the rows of `source` that `keep` accepts (it
    // reads the candidate row through the source's fields), in the order the source
    // loaded them, with their current values and table row ids; stored fields are
    // matched by name, the others stay null. Saves fetching from the table rows the
    // source holds already. A snapshot: later changes of either dataset are not seen
    // by the other. The provider set with SetTable stays this dataset's own.
    void OpenCopyOf(ClientDataSet& source, const std::function<bool(ClientDataSet&)>& keep);

    // ---- Notifications ---------------------------------------------------------
    int AddListener(std::function<void(DataEvent)> listener);
    void RemoveListener(int id);
    void DisableControls();  // nests; events are held back
    void EnableControls();   // at the last one, DataSetChanged when anything happened
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ---- XML data packets ------------------------------------------------------
    // Writes every row (also the filtered-out ones, natural order) as one-line
    // UTF-8 XML data packet; for a dataset on a table, rows of the change log (the
    // changes not yet applied) carry their RowState. A pending
    // edit is posted first. A value XML cannot carry (a control character other
    // than tab, CR and LF, bytes that are not UTF-8, NaN or infinity, a malformed
    // date) throws DataSetError naming the field, and nothing is written.
    void SaveToFile(const std::string& path);
    // The same file as the table will be once the change log is written: every
    // row as it is now, without a change log.
    void SaveMergedToFile(const std::string& path);
    std::string SaveToString();
    // Replaces fields and rows with the packet's; the file name is looked up
    // regardless of letter case. Rows with a RowState come back into the change log
    // (inserted, modified with their original values, deleted).
    // Calculated fields declared in code are kept (after the packet's fields).
    void LoadFromFile(const std::string& path);
    void LoadFromString(std::string_view xml);

    // ---- Access for views (no cursor move, no events) --------------------------
    // Runs fn with the dataset's fields reading the recNo-th (1-based) visible
    // record; the cursor stays where it is.
    void WithRecord(int recNo, const std::function<void()>& fn);
    const Value& ValueAt(int recNo, int field) const;

    // Internal structures.
    struct Store;  // rows shared by clones
    struct Cursor;
    struct Expr;
    struct IndexSpec;
    struct KeyPart;

private:
    friend class Field;
    friend class TableReadAhead;
    friend struct WaitingAccess;  // the change logs a failed unit left waiting together (SaveUnit.cpp)

    // Runs `calc` as OnCalcFields over every row of a store no dataset holds (on a
    // dataset of its own, which nothing else sees).
    static void CalcDetached(const std::shared_ptr<Store>& s, const std::function<void(ClientDataSet&)>& calc);

    void Init();
    void Rebind();
    void CheckActive() const;
    void CheckBrowse(const char* what);
    void PostIfEditing();
    void EnsureView() const;
    void BuildView() const;
    void BuildOrder(const IndexSpec* spec) const;
    std::vector<KeyPart> CurrentKeyParts() const;
    bool PassesView(std::uint32_t row) const;
    int CompareRows(std::uint32_t a, std::uint32_t b, const std::vector<KeyPart>& parts) const;
    int CompareRowKey(std::uint32_t row, const std::vector<Value>& key, const std::vector<KeyPart>& parts,
                      bool partialText) const;
    // The value of field i of the record the fields read; a value of a stored row
    // is built in cache.
    const Value& ActiveValue(int i, Value& cache) const;
    void SetFieldValue(Field& f, Value v);
    // Computes the calculated fields of a record: the values given, or when
    // values is null, the stored row.
    void Calc(Value* values, std::uint32_t row);
    void CalcCurrent();
    void Notify(DataEvent e);
    void Scrolled();
    void MasterMoved();
    void SetPos(int pos);
    void InstallStore(std::shared_ptr<Store> s);
    void WriteCopy(const std::string& path, bool withChangeLog);
    std::vector<int> ResolveFields(const std::string& list) const;
    // Locate of one text in one field through the store's rows of each text of
    // the field: 1 found (view place in `at`), 0 not there, -1 walk the view.
    int RememberedPlace(int field, bool noCase, const std::string& text, std::uint32_t& at);
    // The live records whose text field `fi` holds `text` (RowsWithText).
    std::vector<Bookmark> RowsOfText(std::size_t fi, std::string_view text, bool ignoreCase);
    // The place of a record in this cursor's view, the view's size when it is not there.
    std::size_t ViewPlace(std::uint32_t row) const;
    void LoadFromProvider(TableReadAhead* ahead = nullptr);
    bool EvalFilter(const Expr& e, std::uint32_t row) const;

    std::string name_;
    std::shared_ptr<Store> store_;
    std::vector<std::unique_ptr<Field>> fields_;
    DataSetState state_ = DataSetState::Inactive;
    qz::db::Table* table_ = nullptr;
    qz::db::Query* query_ = nullptr;
    bool logChanges_ = true;
    bool blankTextsAsRead_ = false;

    // cursor and view
    std::unique_ptr<Cursor> cur_;
    mutable bool eof_ = true, bof_ = true;

    // edit buffer
    std::vector<Value> buf_;
    std::uint32_t editRow_ = UINT32_MAX;
    bool appendMode_ = false;
    // The record the fields read instead of the current one (WithRecord, filtering,
    // calculation): values, or a stored row.
    const Value* peek_ = nullptr;
    std::uint32_t peekRow_ = UINT32_MAX;
    Value* calcTarget_ = nullptr;
    std::uint32_t calcRow_ = UINT32_MAX;
    mutable std::vector<Value> valueAtCache_;  // ValueAt's values, one per field

    // indexes and filters
    std::string indexFieldNames_, indexName_;
    std::string filterText_;
    FilterOptions filterOptions_;
    bool filtered_ = false;

    // master/detail
    ClientDataSet* master_ = nullptr;
    std::string masterFieldsText_;
    int masterListener_ = -1;
    std::vector<ClientDataSet*> details_;

    // aggregates
    bool aggregatesActive_ = true;

    // notifications
    std::vector<std::pair<int, std::function<void(DataEvent)>>> listeners_;
    int nextListener_ = 1;
    int disableCount_ = 0;
    bool pendingChange_ = false;

    std::vector<ApplyError> lastErrors_;
};

// ---------------------------------------------------------------------------------
// The rows of a table read on a thread and a connection of their own while the
// program does other work, for a dataset opening on that table (OpenTaking) to take
// instead of reading the table again. Nothing of any dataset is touched by the
// thread: it fills a row store of its own, which the dataset installs on its own
// thread.
class TableReadAhead {
public:
    // Starts reading `file` in `folder` in the order of `index` ("" the primary
    // key) for a dataset with the fields of `like` (closed, fields declared).
    // `calculate`: the calculated fields are computed on the thread too, by a copy
    // of like's OnCalcFields over a dataset of the thread's own; only for a handler
    // that reads nothing but the row, and only `like` itself then takes the rows as
    // they are (any other dataset computes them again).
    TableReadAhead(const ClientDataSet& like, std::string folder, std::string file, std::string index,
                   bool calculate = false);
    ~TableReadAhead();  // waits for the thread
    TableReadAhead(const TableReadAhead&) = delete;
    TableReadAhead& operator=(const TableReadAhead&) = delete;

private:
    friend class ClientDataSet;
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace qz::data
