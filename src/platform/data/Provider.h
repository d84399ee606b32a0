#pragma once
// What a dataset asks of the table or query its rows come from. The dataset owns the
// calls: it asks for the source's fields, has the rows read into a store of its own,
// and has its change log written back. What is here knows tables, queries and row
// stores, and nothing of the dataset that asks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/data/Internal.h"
#include "platform/db/Table.h"

namespace qz::db {
class Query;
class WriteUnit;
}  // namespace qz::db

namespace qz::data {

// How many bytes of a table file one connection reads ahead: a larger file is
// read by several at once, one run of row ids each (64 MB; tests set less).
void SetReadAheadPartBytes(std::uintmax_t bytes);

// Runs part(0) .. part(parts - 1), the first on this thread and the others on
// threads of their own (on this one too when no thread is to be had), and throws
// the first failure of any once all have ended.
void RunParts(std::size_t parts, const std::function<void(std::size_t)>& part);

// The fields of the source: of the table (which must be open) or of the query (run
// when it has not been).
std::vector<qz::db::FieldDef> SourceFields(qz::db::Table* table, qz::db::Query* query);

// Every row of the source into `s`, a store reset to the dataset's fields. `map` gives
// the dataset field of each source column (-1: none), `convert` the columns whose
// values are converted to their field's type. `plainCopy`: the table's columns are
// the dataset's first fields, unconverted, and its rows may go straight into the
// store in the order of the table's current index. `blankTexts`: a table's texts
// of one-line and memo fields that break the store rule are blanked as the rule
// blanks them, and counted in the store.
void ReadSourceRows(qz::db::Table* table, qz::db::Query* query, ClientDataSet::Store& s, const std::vector<int>& map,
                    const std::vector<char>& convert, bool plainCopy, bool blankTexts);

// Positions the table on the row a dataset row came from: by its row id when the
// row was fetched from this table, else (a row read from an XML copy) by the
// primary key, or every stored field, of its original values.
bool FindTableRow(qz::db::Table& t, std::int64_t rowId, const std::vector<FieldDefinition>& defs,
                  const Value* original);
// FindTableRow for a write: a row of an XML copy found by its key must also hold
// the copy's original values, else the row that holds them is taken (a key left
// apart at the opening reaches the copy cleaned, as another row's key).
bool FindOwnRow(qz::db::Table& t, std::int64_t rowId, const std::vector<FieldDefinition>& defs,
                const Value* original);

// A change log written to its table inside a transaction the caller runs: the rows
// the table took (with the auto-increment values it gave), and the refused ones.
struct WrittenChanges {
    struct Done {
        std::uint32_t row;
        std::int64_t rowId;
        std::vector<std::pair<int, Value>> readBack;
    };
    std::vector<Done> done;
    ApplyResult result;
};
// `unit`, when given, records every row before it is written (platform/db/WriteUnit.h).
// `session`, when given (the unit's), takes the rows the store's rule refuses
// instead of the write ending at the first, and may leave the waiting rows out.
WrittenChanges WriteChangeLog(ClientDataSet::Store& s, qz::db::Table& t, qz::db::WriteUnit* unit,
                              UnitSession* session = nullptr);
// The change log written in one transaction: the table's own, started and committed
// here, or the one the table is in already. When more than maxErrors rows are refused
// (maxErrors >= 0) the transaction is rolled back and the result says so.
WrittenChanges WriteChangeLogInTransaction(ClientDataSet::Store& s, qz::db::Table& t, int maxErrors);

// The rows of a table read ahead on a thread and a connection of its own.
struct TableReadAhead::State {
    std::string folder, file, index;
    std::vector<FieldDefinition> defs;
    std::thread worker;
    // Filled by the worker; read after joining it: the table on a connection of its
    // own, with the file's data version taken before any row was read.
    qz::db::Table table;
    std::int64_t version = 0;
    std::shared_ptr<ClientDataSet::Store> store;
    bool ok = false;
    bool taken = false;
    const ClientDataSet* like = nullptr;
    // Computes the calculated fields of the rows read, on the thread, when set.
    std::function<void(const std::shared_ptr<ClientDataSet::Store>&)> calc;
    bool calculated = false;
    // The texts read keep the store rule (the dataset's SetBlankTextsAsRead).
    bool blankTexts = false;

    // Starts the thread that reads the rows (none when no thread is to be had).
    void Start();
    void Read();
    void Wait();
    // The rows read, for `taker` opening on `t` with the fields `defs`: when they came
    // from the same file on the same index for the same fields and no other
    // connection has written the file since; else nothing. `computed` tells
    // whether their calculated fields are computed for the taker. The rows are taken
    // once: afterwards there is nothing to take.
    std::shared_ptr<ClientDataSet::Store> Take(const qz::db::Table& t, const std::vector<FieldDefinition>& defs,
                                               const ClientDataSet* taker, bool& computed);
};

}  // namespace qz::data
