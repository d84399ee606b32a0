#pragma once
// The highest number a field holds over every row, for the year's counters read
// from what is stored: the journal number in use (NRLPDATA), the running number
// (NRLP), the last entry id (IDNOTY).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::db {
class Table;
}
namespace qz::data {
class ClientDataSet;
}

namespace qz::shared {

// Over the rows of the table's current range, whatever its index; 0 when no row
// holds a number (or the table has no such field).
int HighestNumberIn(const qz::db::Table& table, const std::string& field);
// Over every row of the dataset, its filter and master link aside, the rows that
// wait to be stored with them.
int HighestNumberIn(const qz::data::ClientDataSet& rows, const std::string& field);

// The year's counters read from the register's rows (the bookkeeping's register
// or the warehouse's headers), met in any order, in one pass: the highest running
// number, the highest journal number in use (a delete may have left a gap below
// it, which stays until the renumbering) and the year's last document. That is the
// document of the latest booking date and, of several on it, the first entered
// (the lowest running number): what a new document's raise of the pair leaves when
// the documents are entered one by one. So a year list written after a start that
// followed a crash names the same document as one written after those raises. A
// row without a running number or a date never takes the last document's place.
class RegisterCountersOfRows {
public:
    // One row: its running number and journal number (nothing when empty), its
    // document number and booking date.
    void Offer(std::optional<std::int64_t> runningNumber, std::optional<std::int64_t> journalNumber,
               std::string_view number, std::string_view date);
    int HighestRunningNumber() const { return int(highestRunning_); }
    int HighestJournalNumber() const { return int(highestJournal_); }
    const std::string& LastNumber() const { return lastNumber_; }
    const std::string& LastDate() const { return lastDate_; }

private:
    std::int64_t highestRunning_ = 0, highestJournal_ = 0, lastRunning_ = 0;
    std::string lastNumber_, lastDate_;
};

// The counters of a register (NRLP, NRLPDATA, DOWOD, DATAD): over the rows of the
// table's current range, and over every row of the dataset as HighestNumberIn
// reads it.
RegisterCountersOfRows RegisterCountersIn(const qz::db::Table& table);
RegisterCountersOfRows RegisterCountersIn(const qz::data::ClientDataSet& rows);

}  // namespace qz::shared
