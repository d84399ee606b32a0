#pragma once
// Stock by price layers. A layer is the quantity of one goods symbol received
// and issued at one unit price; issue lines must take their goods from a layer
// that still holds stock. The layers live in Stankont.db of the company folder
// (not the year folder) and are derived data: RebuildStockLayers writes them
// anew from every saved line of the open year.
#include <string>
#include <string_view>

#include "platform/db/Table.h"
#include "platform/db/TableDef.h"

namespace qz::warehouse {

namespace files {
inline constexpr const char* StockLayers = "Stankont.db";
}

// The layout of Stankont.db. The key SYMBOLCEN is wide enough for any symbol
// and price text, so two prices never share a layer through a cut key.
const qz::db::TableDef& StockLayersLayout();

// The key of a layer: symbol, "_", the price rounded to the grosz in the general
// number format (up to 15 significant digits, no trailing zeros) with the
// program's decimal separator: ABC at 12.50 is "ABC_12,5" under a Polish setting.
std::string StockLayerKey(std::string_view symbol, double price);

// Whether a line of Notym.db makes a layer: a goods symbol, a quantity above
// 0.00001 and a price above 0.01.
bool LineMakesLayer(std::string_view symbol, double quantity, double price);

// The layer table of the data module (StankontT); open after a rebuild.
qz::db::Table& StankontT();
// Closes it (the year's save does); the layers then count as not built, and the
// next EnsureStockLayers builds them again from the year's lines.
void CloseStockLayers();

// Rebuilds Stankont.db from Notym.db of the open year, in symbol and price
// order: groups 00 and 20 add to the received quantity, group 10 to the issued
// one. A layer is a symbol without regard to letter case (kept as the catalogue
// spells it) at a price to the grosz. The new table is written beside the old one and replaces it only when
// complete; a failure leaves the old table, shows "Uwaga !" with the engine's
// text and "Problem podczas próby utworzenia zbioru : Stankont.db" (or, given
// `failure`, puts that text there unshown) and returns false. StankontT is left
// open on the table.
bool RebuildStockLayers(std::string* failure = nullptr);

// True when Stankont.db holds the layers of the open company and year as built
// in this run and StankontT is open on them (a change of year, or the year's
// save closing the table, makes them stale).
bool StockLayersCurrent();
// Rebuilds the layers unless they are current; false when a rebuild failed
// (`failure` as for RebuildStockLayers).
bool EnsureStockLayers(std::string* failure = nullptr);
// Forgets which year the layers were built from (tests, a change of company).
void ForgetStockLayersYear();

}  // namespace qz::warehouse
