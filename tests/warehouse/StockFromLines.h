#pragma once
// The stored goods' stock and the closing-balance file of a warehouse year judged
// on the year's stored lines alone: each goods' received and issued quantities
// (STANP, STANR) are the sums of its lines of booked documents (the opening
// balance and receipts in, issues out), and BZ_<year>.XML holds each price layer
// left in stock with its quantity, nothing else.
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Table.h"
#include "warehouse/GoodsAnalytics.h"

namespace qz::test {

// Every disagreement, named; none when the stock and the file are the lines'.
inline std::vector<std::string> StockOffTheLines(const std::string& year, int yearNumber = 2019) {
    using qz::db::Table;
    std::vector<std::string> faults;
    std::set<std::string> booked;
    Table h;
    h.Open(year, "Magnag.db");
    for (h.First(); !h.Eof(); h.Next())
        if (h.FieldByName("KSIEGN").AsInt() == 1) booked.insert(h.FieldByName("DOWOD").AsString());
    std::map<std::string, std::pair<double, double>> stock;     // symbol: received, issued
    std::map<std::pair<std::string, long long>, double> layers;  // symbol, price in grosze: quantity
    Table l;
    l.Open(year, "Notym.db");
    for (l.First(); !l.Eof(); l.Next()) {
        const std::string dowod = l.FieldByName("DOWOD").AsString(), symbol = l.FieldByName("SYMBTOW").AsString();
        if (!booked.count(dowod) || symbol.empty()) continue;
        const double q = l.FieldByName("ILOSC").AsDouble();
        const bool in = dowod.compare(0, 2, "10") != 0;
        (in ? stock[symbol].first : stock[symbol].second) += q;
        layers[{symbol, std::llround(l.FieldByName("CENA").AsDouble() * 100)}] += in ? q : -q;
    }
    Table g;
    g.Open(year, "Kontab.db");
    for (g.First(); !g.Eof(); g.Next()) {
        const std::string symbol = g.FieldByName("SYMBOL").AsString();
        const auto [in, out] = stock[symbol];
        const double p = g.FieldByName("STANP").AsDouble(), r = g.FieldByName("STANR").AsDouble();
        if (std::fabs(p - in) > 1e-9 || std::fabs(r - out) > 1e-9)
            faults.push_back(symbol + ": stock " + std::to_string(p) + "/" + std::to_string(r) + ", lines " +
                             std::to_string(in) + "/" + std::to_string(out));
    }
    const std::filesystem::path file = std::filesystem::path(year) / qz::warehouse::ClosingBalanceFileName(yearNumber);
    if (std::filesystem::exists(file)) {
        std::map<std::pair<std::string, long long>, double> written;
        for (const auto& row : qz::warehouse::ReadClosingBalanceFile(file.string()))
            written[{row.symbol, std::llround(row.price * 100)}] += row.quantity;
        for (const auto& [layer, q] : layers)
            if (q > 0.00001 && std::fabs(written[layer] - q) > 1e-9)
                faults.push_back("BZ " + layer.first + " @ " + std::to_string(layer.second) + ": " +
                                 std::to_string(written[layer]) + ", lines " + std::to_string(q));
        for (const auto& [layer, q] : written)
            if (!(layers[layer] > 0.00001))
                faults.push_back("BZ " + layer.first + " @ " + std::to_string(layer.second) + ": " +
                                 std::to_string(q) + ", not in stock by the lines");
    }
    return faults;
}

}  // namespace qz::test
