#pragma once
// The highest number a field holds over every row, for the year's counters read
// from what is stored: the journal number in use (NRLPDATA), the running number
// (NRLP), the last entry id (IDNOTY).
#include <string>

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

}  // namespace qz::shared
