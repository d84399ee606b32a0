#pragma once
// The price-layer rule kept where warehouse changes are stored. Every unit that
// writes document lines, headers (booking, deletion) or the goods' kind is
// judged on what the tables hold once it is written, for the goods it touches
// only: all lines, and the lines of booked documents alone. A layer (the goods
// symbol in capitals, the price in whole grosze) that the unit would leave below
// zero and lower than it was before refuses the unit whole, with the shortage
// message naming goods, price and line. Services take no stock and stay outside.
//
// The form, the catalogue and the list check their own changes earlier, with the
// same message where the change is typed; this rule holds whatever road a change
// took to the tables.
#include <optional>
#include <string>
#include <vector>

#include "warehouse/MagDocumentRules.h"

namespace qz::data {
class ClientDataSet;
}  // namespace qz::data

namespace qz::db {
class Table;
class WriteUnit;
}  // namespace qz::db

namespace qz::warehouse {

// Adds the rule to every save unit of the program (once; later calls do nothing).
void InstallLayerStoreRule();

// Stores the change logs of the datasets as one unit, with the messages of
// qz::core::ApplyUnitAndReport (`note` follows a failure's text).
enum class StoreOutcome { Stored, Failed, Refused };  // Refused: by the layer rule
StoreOutcome StoreUnit(const std::vector<qz::data::ClientDataSet*>& sets, const std::string& note = "");

// The shortage a unit would leave in its tables, judged as above (empty when the
// unit touches no warehouse line, header or goods kind, or keeps every layer).
std::optional<LayerShortage> UnitLayerShortage(const qz::db::WriteUnit& unit,
                                               const std::vector<qz::db::Table*>& tables);

}  // namespace qz::warehouse
