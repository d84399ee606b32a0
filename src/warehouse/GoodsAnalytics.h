#pragma once
// The goods analytics behind report 150 and the stock refresh: the booked lines
// of the year up to the end of a period, grouped per goods and price layer
// (symbol + the price as a 12-wide fixed text), with the rows of each layer
// ("B.O.", "Pocz.m-ca", "MIESIĄC", "ROK", "B.Z."), the received and issued
// quantities and the lowest and highest layer prices of each goods, and the
// layers still in stock that the year's closing balance carries.
#include <functional>
#include <string>
#include <vector>

namespace qz::data {
class ClientDataSet;
}

namespace qz::warehouse {

inline constexpr const char* AllGoodsTo = "ZZZZZZZZZZZZZZZ";

struct AnalyticsLine {
    std::string dowod, symbol, date;  // date: the document's DATAD
    double price = 0, quantity = 0;
    int lp = 0;
};

// The booked lines of the year folder dated from January 1 to dateTo with a
// symbol in from..to (a blank symbol never), ordered by symbol, price, date and LP.
// `storedWith`: the datasets the figures computed from them are stored with (the
// goods'). Their unit takes in the changes that wait with them (a failed save's,
// a kept copy's), so the headers, lines and goods are read as that unit leaves
// them: the figures are those of the lines it stores. None: as stored.
std::vector<AnalyticsLine> ReadBookedLines(const std::string& yearFolder, const std::string& yearText,
                                           const std::string& dateTo, const std::string& from, const std::string& to,
                                           const std::vector<qz::data::ClientDataSet*>& storedWith = {});

// The layer key: the symbol followed by the price as FloatToStrFixed(12, 2).
std::string LayerKey(const std::string& symbol, double price);

struct GoodsInfo {
    bool found = false;
    std::string name, unit, vat;
};

// One row of the work table Reja.db.
struct AnalyticsRow {
    std::string key, symbol, name, lps, text1, label, text3;
    double price = 0;       // RCENA, detail rows
    double layerPrice = 0;  // the layer's price, every row
    double l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0, l6 = 0;
};

struct GoodsFigures {
    std::string symbol;
    double received = 0, issued = 0, minPrice = 0, maxPrice = 0;
};

struct AnalyticsResult {
    std::vector<AnalyticsRow> rows;     // in the order the report reads them
    std::vector<GoodsFigures> goods;    // one per goods with lines
    // Value sums: opening balance, before the period, the period (received, issued).
    double boIn = 0, boOut = 0, beforeIn = 0, beforeOut = 0, periodIn = 0, periodOut = 0;
};

// The layers and their rows. `lines` come as ReadBookedLines gives them;
// `lookup` answers the goods' name, unit and VAT code (given the symbol and the
// price of the layer in hand). A goods not found is asked for again at its next row.
using GoodsLookup = std::function<GoodsInfo(const std::string& symbol, double layerPrice)>;
// `progress`, when given, hears the number of lines walked every 100 lines.
AnalyticsResult ComputeAnalytics(const std::vector<AnalyticsLine>& lines, const std::string& dateFrom,
                                 const std::string& dateTo, const GoodsLookup& lookup,
                                 const std::function<void(std::size_t)>& progress = {});

// The summary record of the run (MemSumujAT): the stored value sums PBOWN,
// PBOMA (opening balance), PPOCZWN, PPOCZMA (before the period), PMCWN, PMCMA
// (the period) and POST, and the calculated fields: C01..C06 the balance of
// each pair on its own side, CROKWN/CROKMA the year (before the period plus the
// period) with C07/C08, CNARWN/CNARMA everything so far with C09/C10. WN is
// received (purchases), MA issued (sales).
void DefineAnalyticsSummary(qz::data::ClientDataSet& ds);
// The calculated fields of the current record (the dataset's OnCalcFields).
void AnalyticsSummaryCalcFields(qz::data::ClientDataSet& ds);
// Opens the summary with one record of zeros when needed and writes the sums
// of the result into it (posted).
void FillAnalyticsSummary(qz::data::ClientDataSet& ds, const AnalyticsResult* result);

// Writes STANP, STANR, Mincena and Maxcena into the goods dataset and stores
// them as one unit. A full run first zeroes every goods, so that goods without
// booked lines show no stock; a narrower run changes only its goods. When the
// table refuses a row, nothing is stored: every change stays in the change log
// and the refusal is reported in one warning; false then.
bool ApplyGoodsFigures(qz::data::ClientDataSet& goods, const AnalyticsResult& result, bool fullRun);

// One line of the closing balance.
struct ClosingBalanceRow {
    std::string symbol, unit, vat, name;
    double price = 0, quantity = 0;
};
// The "B.Z." rows with a closing quantity above 0.00001, by symbol and price.
std::vector<ClosingBalanceRow> ClosingBalanceRows(const AnalyticsResult& result);

// A layer whose closing quantity is below zero: the year's closing stops on it,
// so that the lines are corrected before the next year opens with it.
struct NegativeLayer {
    std::string symbol;
    double price = 0, quantity = 0;
};
// The "B.Z." rows below zero, by symbol and price; lines of services (told by
// `isService`) take no stock and are not counted.
std::vector<NegativeLayer> NegativeClosingLayers(const AnalyticsResult& result,
                                                 const std::function<bool(const std::string&)>& isService);
// The closing's message naming every negative layer.
std::string NegativeLayersText(const std::vector<NegativeLayer>& layers);

// "BZ_" + year + ".XML".
std::string ClosingBalanceFileName(int year);
// Writes the closing balance into the year folder as an XML data packet with the
// fields RSYMBTOW, Liczba1, Liczba6, Tekst1, Tekst2 ("B.Z."), Tekst3, RNAZWA;
// the file is written whole under a temporary name and then replaces an earlier
// one; what an earlier write of it ended half-way left beside it is removed
// first. Throws when it cannot be written (the earlier file stays).
void WriteClosingBalanceFile(const std::string& yearFolder, int year, const std::vector<ClosingBalanceRow>& rows);
// The rows of a closing-balance file as they were written.
std::vector<ClosingBalanceRow> ReadClosingBalanceFile(const std::string& path);

}  // namespace qz::warehouse
