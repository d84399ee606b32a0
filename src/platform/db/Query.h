#pragma once
// SQL over the table files of one folder. The text names tables as the system's
// queries do ("FROM Rejestrqz", "Rejestrqz.Datad", "FROM Notyqz INNER JOIN
// Rejestrqz ON ..."); every name in the text that matches a table file of the
// folder ("Rejestrqz.db", letter case ignored) is made available under that name.
// Logical fields hold 0/1, so "Checkrozl = False" and "= True" work as written.
//
// Outside values go in only as bound parameters: ":name" bound with
// SetParam("name", v), or "?" bound by position with SetParam(0, v) (0-based).
//
// Open() runs a SELECT and keeps its rows: read them through the cursor
// (First/Next/Eof, FieldByName). ExecSQL() runs a statement that changes rows and
// returns how many rows it changed. Errors: DbError with the engine's own text.
#include <cstdint>
#include <functional>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Errors.h"
#include "platform/db/TableDef.h"
#include "platform/db/Value.h"

namespace qz::db {

// One row of a streamed result (Query::ForEachRow), valid only during the call:
// columns by position, texts as views into the engine's buffer.
class StreamRow {
public:
    bool IsNull(int col) const;
    std::int64_t Int(int col) const;       // 0 for null
    double Real(int col) const;            // 0 for null
    std::string_view Text(int col) const;  // "" for null

private:
    friend class Query;
    explicit StreamRow(void* statement) : st_(statement) {}
    void* st_;
};

class Query {
public:
    Query();
    explicit Query(const std::string& folder);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void SetFolder(const std::string& folder);  // closes the query
    const std::string& Folder() const;

    // The SQL text; setting it closes the query and clears the parameters.
    void SetSQL(const std::string& text);
    const std::string& SQL() const;

    // Parameters, kept until the text changes.
    void SetParam(const std::string& name, const Value& value);  // ":name" or "name"
    void SetParam(int position, const Value& value);            // 0-based, for "?"
    void ClearParams();

    // Runs the SELECT and positions on its first row. Throws DbError.
    void Open();
    void Close();
    bool Active() const;
    // Runs the SELECT and hands each row to `row` as it is read, keeping none (the
    // query is closed afterwards). For large results read once. Throws DbError.
    void ForEachRow(const std::function<void(const StreamRow&)>& row);
    // Runs a statement that changes rows; returns the number of rows changed.
    std::int64_t ExecSQL();

    // ---- Result cursor ---------------------------------------------------------
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    std::int64_t RecordCount() const;
    // Columns of the result, with the declared type of the table field a column comes
    // from (a computed column: Number for reals, Integer for integers, else Alpha).
    const std::vector<FieldDef>& Fields() const;
    int FieldIndex(const std::string& name) const;  // regardless of letter case; -1 when unknown
    Value FieldByName(const std::string& name) const;  // DbError for an unknown column
    Value Field(int index) const;
    // All rows of the result, in Fields() order (for loaders).
    const std::vector<std::vector<Value>>& Rows() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qz::db
