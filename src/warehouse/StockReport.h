#pragma once
// The stock list behind report 140: for each goods and price layer (symbol + the
// price as a 12-wide fixed text, the report key, not the stock-layer key of
// Stankont.db) the stock at the start of the period, the receipts and issues of
// the period and the closing stock with its value. The data steps are plain
// functions: the window TOMagDrukM and the tests call them in the window's order.
//
//   ComputeStock        headers and lines of the year folder -> the layers and value sums
//   WriteStockWorkTable the layers into Robdruk.db (recreated by the caller)
//   ReadStockWorkTable  Robdruk.db back through its name index
//   StockPrintRows      the rows of Rejm.db, zero closings dropped on request
//   WriteStockPrintTable / the template and the value handler of report 140
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/TableDef.h"
#include "platform/db/Value.h"
#include "platform/report/DataSource.h"
#include "platform/report/Template.h"

namespace qz::warehouse {

// The layouts of the two work tables of the company folder.
qz::db::TableDef StockWorkLayout();   // Robdruk.db
qz::db::TableDef StockPrintLayout();  // Rejm.db

// One row of Robdruk.db: a price layer of one goods.
struct StockLayer {
    std::string key, symbol, name;
    double inBefore = 0, outBefore = 0;  // DILPOCZP, DILPOCZR
    double inPeriod = 0, outPeriod = 0;  // DILOKRESP, DILOKRESR
    double price = 0;                    // DCENA, as the line holds it
    double grossPrice = 0;               // DCENAB
};

// What one calculation leaves.
struct StockRun {
    std::vector<StockLayer> layers;  // in the order they were first met
    // Value sums of the counted lines in the stored price mode: before the period and in it.
    double beforeIn = 0, beforeOut = 0, periodIn = 0, periodOut = 0;
    // The same values taken gross, for the test whether the run found anything.
    double grossIn = 0, grossOut = 0;
    int lines = 0;  // lines the lines query gave
    bool HasData() const;
};

struct StockRunRequest {
    std::string yearFolder, yearText;  // the year's tables and "yyyy"
    std::string dateFrom, dateTo;      // "yyyy-mm-dd"
    std::string from, to;              // goods symbol range
    bool pricesGross = false;
};

// The goods' name (NAZWA + " " + NAZWA_CD) by symbol; false when the goods is missing.
using GoodsNameLookup = std::function<bool(const std::string& symbol, std::string& name)>;
// Progress: the maximum once (lines / 100), then the position every 100 lines.
using StockProgress = std::function<void(int maximum, int position)>;

// The headers dated from January 1 to dateTo and the lines of the same dates in
// the symbol range (never a blank symbol), read in document order. Lines of
// unbooked documents, of documents whose lines are dated otherwise than the
// document, of documents without a header, with no quantity or no price are
// left out, each fault reported once per document in its own box (the
// opening-balance group 00 silently); lines of goods missing from the catalogue
// are left out after a Yes/No box. Values are RoundAmount(price × quantity) to
// grosze. Throws the engine's error when a table cannot be read.
StockRun ComputeStock(const StockRunRequest& request, const GoodsNameLookup& goodsName,
                      const StockProgress& progress = {});

// Writes the layers into Robdruk.db of `folder` in one transaction. Throws DbError.
void WriteStockWorkTable(const std::string& folder, const std::vector<StockLayer>& layers);
// The rows of Robdruk.db in the order of its name index "NazwaIdx".
std::vector<StockLayer> ReadStockWorkTable(const std::string& folder);

// One row of Rejm.db.
struct StockPrintRow {
    std::string symbol, name;
    double price = 0;                 // RCENA
    double opening = 0;               // LICZBA1
    qz::db::Value received, issued;   // LICZBA2, LICZBA3: null when no movement
    double closing = 0, value = 0;    // LICZBA4, LICZBA5
};
// The printed rows of the layers in the order given. With `dropZeroClosing` a
// layer whose closing quantity is 0 is left out; a layer without any quantity
// never prints. The price is the gross unit price with gross prices, else the net.
std::vector<StockPrintRow> StockPrintRows(const std::vector<StockLayer>& layers, bool dropZeroClosing,
                                          bool pricesGross);
// Writes the rows into Rejm.db of `folder` in one transaction. Throws DbError.
void WriteStockPrintTable(const std::string& folder, const std::vector<StockPrintRow>& rows);
// Rejm.db in insertion order as the report reads it ("tblRejM").
void LoadStockPrintSource(const std::string& folder, qz::report::TableDataSource& source);

// The summary record MemSumujT: stored PBOWN..POST, calculated C03..C08,
// CROKWN and CROKMA (each pair split by SplitBalance to grosze).
void FillStockSummary(const StockRun& run, qz::report::TableDataSource& source);

// Report 140 over "tblRejM" and "MemSumujT".
qz::report::ReportTemplate StockTemplate140();
// The values of report 140 (letter case ignored); false for another name.
bool StockReportValue(std::string_view name, qz::db::Value& value);

// The texts of the stock run.
inline constexpr const char* kStockNoData =
    "Brak danych w wybranym okresie.\r\r- Uruchom procedurę ponownie.\r- Zmień miesiąc rozliczeniowy lub zakres kont.";
inline constexpr const char* kStockZeroQuestion =
    "Drukować BEZ pozycji o stanie końcowym=0 ?\rNie-oznacza drukowanie wszystkich pozycji.\r\rCzy drukować bez "
    "pozycji zerowych ?";
inline constexpr const char* kStockNothingToPrint = "Brak pozycji do wydruku lub pozycje zerowe.";

}  // namespace qz::warehouse
