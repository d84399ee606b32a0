#pragma once
// The catalogue's rows of one goods symbol, found as the program compares
// symbols: folded to capitals. The goods table's folded index on SYMBOL serves
// the search, so a lookup reads the rows of that symbol, never the catalogue.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Value.h"

namespace qz::db {
class Table;
}  // namespace qz::db

namespace qz::warehouse {

struct CatalogueRow {
    std::int64_t rowId = 0;
    std::string symbol;                 // SYMBOL as stored
    std::string kind;                   // GRTOWUSL: "1" goods, anything else a service
    std::vector<qz::db::Value> values;  // every field, in the table's field order
};

// Every row of the goods table (Kontab.db, open in `goods`) whose symbol in
// capitals equals `symbol` in capitals, in row-id order; none for an empty
// symbol. Reads on the table's own connection, so the writes of its running
// transaction are seen.
std::vector<CatalogueRow> CatalogueRowsOfSymbol(const qz::db::Table& goods, std::string_view symbol);

}  // namespace qz::warehouse
