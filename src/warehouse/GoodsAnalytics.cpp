/*
 * Turns the booked warehouse lines of a year into stock and value figures per goods and price
 * layer, and writes the layers left in stock as the closing balance. ReadBookedLines gathers the
 * lines and sorts them, and ComputeAnalytics walks them once, taking each layer as one run of
 * neighbours, so it depends on that order. Its result feeds separate users: ApplyGoodsFigures
 * takes the goods' totals, FillAnalyticsSummary the value sums, and ClosingBalanceRows and
 * NegativeClosingLayers the "B.Z." rows. Sums stay exact while lines are added and are rounded
 * when they are written into a result.
 */
#include "warehouse/GoodsAnalytics.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <map>
#include <tuple>
#include <unordered_map>

#include "core/DataModule.h"
#include "core/ExactSum.h"
#include "core/SharedProcedures.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/db/Value.h"
#include "platform/os/DurableFile.h"
#include "platform/os/Text.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::db::Value;

namespace {

// Compared with the whole document number, not its group: another document of group "00" is an
// ordinary receipt and is placed by its date.
constexpr const char* kOpeningBalance = "00-00-00000-BO";

// Quantities and values of a class of lines, summed without drift. A sum is
// written as the layer holds it: quantities to four decimals, values to the
// grosz (a plain sum of 0.3 three times less 0.1 is 0.7999999999999999, which
// no line could hold and the next year's opening would refuse).
struct Sums {
    // Kept unrounded, so that one set can be added to another without rounding twice.
    qz::core::ExactSum inQ, outQ, inV, outV;
    void Add(const Sums& s) {
        inQ += s.inQ;
        outQ += s.outQ;
        inV += s.inV;
        outV += s.outV;
    }
    // Looks at quantities alone and at each side by itself: 5 received and 5 issued is movement,
    // while a receipt of 3 and its correction of -3 add up to none. The limit is half of the last
    // decimal a quantity keeps.
    bool NotZero() const { return std::fabs(inQ) + std::fabs(outQ) > 0.00005; }
    double In() const { return qz::core::RoundAmount(-4, inQ); }
    double Out() const { return qz::core::RoundAmount(-4, outQ); }
    double InValue() const { return qz::core::RoundAmount(-2, inV); }
    double OutValue() const { return qz::core::RoundAmount(-2, outV); }
    // Received less issued, as the layer holds it.
    double Stock() const {
        // Subtracts the exact sums and rounds once, not the results of In() and Out().
        qz::core::ExactSum left = inQ;
        left -= outQ.Value();
        return qz::core::RoundAmount(-4, left);
    }
};

}  // namespace

namespace {

// Every row of a table of the year as the unit of `storedWith` leaves it (the
// stored rows when that is empty): `take` gets the row and, for each of `names`,
// where that field lies in it (-1 when the row has no such field).
template <typename Take>
void ForEachRowAsStored(const std::string& yearFolder, const char* file,
                        const std::vector<qz::data::ClientDataSet*>& storedWith, const std::vector<std::string>& names,
                        Take&& take) {
    qz::db::Table t;
    t.Open(yearFolder, file);
    qz::data::UnitRows unit(storedWith, yearFolder, file);
    // The table and the unit may hold the fields in a different order, so each has its own
    // positions; `take` must get the list that belongs to its row.
    std::vector<int> inTable, inUnit;
    for (const std::string& n : names) {
        inTable.push_back(t.FieldIndex(n));
        inUnit.push_back(unit.Field(n));
    }
    t.ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& row) {
        // Stays null when the unit replaces the row with nothing; such a row is passed over, as it
        // will be gone once the unit is stored.
        const std::vector<Value>* after = nullptr;
        if (!unit.Replaces(id, after)) take(row, inTable);
        else if (after) take(*after, inUnit);
    });
    // Rows of the unit that stand for no stored row come last, so callers must not count on one
    // row-id order over the whole walk.
    unit.ForEachOther([&](const std::vector<Value>& row) { take(row, inUnit); });
}

// Gives an empty value for a field the row lacks. The value is static because a reference to it is
// returned.
const Value& At(const std::vector<Value>& row, int field) {
    static const Value none;
    return field >= 0 ? row[static_cast<std::size_t>(field)] : none;
}

}  // namespace

std::vector<AnalyticsLine> ReadBookedLines(const std::string& yearFolder, const std::string& yearText,
                                           const std::string& dateTo, const std::string& from, const std::string& to,
                                           const std::vector<qz::data::ClientDataSet*>& storedWith) {
    // Must be complete before the lines are read: a line is kept only when its document is found
    // here, and takes its date from here. When one number is booked twice, the date read last
    // stands.
    std::map<std::string, std::string> booked;  // DOWOD -> DATAD of booked documents
    ForEachRowAsStored(yearFolder, files::Headers, storedWith, {"DOWOD", "KSIEGN", "DATAD"},
                       [&](const std::vector<Value>& row, const std::vector<int>& f) {
                           if (At(row, f[1]).AsInt() == 1) booked[At(row, f[0]).AsString()] = At(row, f[2]).AsString();
                       });
    // A line's symbol is read as the goods field reads it and counted under the
    // goods the finder gives it: the catalogue's symbol in any letter case, else
    // the one the year's carry spells alike, else (goods the catalogue lacks) the
    // first reading met. Every spelling of one goods is one goods, as the layers
    // count them.
    std::unordered_map<std::string, std::string> spelled;  // as stored -> as counted
    // Symbol in capitals -> symbol as the catalogue spells it. emplace keeps the first spelling
    // when two rows differ in letter case alone.
    std::map<std::string, std::string> byFolded;
    std::unordered_map<std::string, std::string> carried;
    if (qz::db::Table::Exists(yearFolder, files::Goods))
        ForEachRowAsStored(yearFolder, files::Goods, storedWith, {"SYMBOL"},
                           [&](const std::vector<Value>& row, const std::vector<int>& f) {
                               // A goods table without SYMBOL adds nothing; the lines' own
                               // readings then fill both maps.
                               if (f[0] < 0) return;
                               const std::string symbol = At(row, f[0]).AsString();
                               byFolded.emplace(qz::os::UpperCase(symbol), symbol);
                               NoteCarriedSymbol(carried, symbol);
                           });
    // Works out each stored spelling once and remembers it. The returned reference stays good
    // while more symbols are added, since an unordered_map does not move its elements when it
    // grows.
    auto counted = [&](const std::string& symbol) -> const std::string& {
        auto it = spelled.find(symbol);
        if (it != spelled.end()) return it->second;
        const std::string read = GoodsSymbolOf(symbol);
        std::string goods = read;
        // The order of the two searches matters: a match in capitals wins over a match by the
        // carry's spelling. With "Abc" in the catalogue, the readings "ABC" and "abc" both count
        // as "Abc".
        if (const auto held = byFolded.find(qz::os::UpperCase(read)); held != byFolded.end()) goods = held->second;
        else if (const auto same = carried.find(CarriedGoodsSymbol(read)); same != carried.end()) goods = same->second;
        else if (!read.empty()) {
            // Noted in both maps so that later spellings join this one: if "xY" is met first, a
            // following "XY" counts as "xY". The spelling shown for goods outside the catalogue
            // thus depends on the order of reading.
            byFolded.emplace(qz::os::UpperCase(read), read);
            NoteCarriedSymbol(carried, read);
        }
        return spelled.emplace(symbol, std::move(goods)).first->second;
    };
    // Dates are compared as text, which gives their true order only while each is written
    // year-month-day with leading zeros.
    const std::string yearStart = yearText + "-01-01";
    std::vector<AnalyticsLine> lines;
    // The last symbol of the range sets no upper bound: symbols beginning with a
    // Polish or a small letter sort after it and would be lost from a full run.
    const bool toLast = to == AllGoodsTo;
    ForEachRowAsStored(
        yearFolder, files::Lines, storedWith, {"SYMBTOW", "DATA", "DOWOD", "CENA", "ILOSC", "LP"},
        [&](const std::vector<Value>& row, const std::vector<int>& f) {
            const std::string& symbol = counted(At(row, f[0]).AsString());
            const std::string date = At(row, f[1]).AsString();
            // The range is tested on the line's own DATA, while the line handed on carries the
            // DATAD of its document. The symbol is tested as counted, not as stored, so all
            // spellings of one goods fall in or out together.
            if (symbol.empty() || symbol < from || (!toLast && symbol > to) || date < yearStart || date > dateTo)
                return;
            auto it = booked.find(At(row, f[2]).AsString());
            if (it == booked.end()) return;
            // The values follow the order of the fields in AnalyticsLine; the first three are all
            // strings, so the compiler would not notice a swap.
            lines.push_back({it->first, symbol, it->second, At(row, f[3]).AsDouble(), At(row, f[4]).AsDouble(),
                             static_cast<int>(At(row, f[5]).AsInt())});
        });
    // ComputeAnalytics needs this order: symbol first, then price, makes each goods and each layer
    // one unbroken run. Sorting by the unrounded price is enough, because prices that round to the
    // same grosz are neighbours. Lines equal in all four keep the order they were read in.
    std::stable_sort(lines.begin(), lines.end(), [](const AnalyticsLine& a, const AnalyticsLine& b) {
        return std::tie(a.symbol, a.price, a.date, a.lp) < std::tie(b.symbol, b.price, b.date, b.lp);
    });
    return lines;
}

// The price must come rounded to the grosz, as ComputeAnalytics passes it, so that the key and the
// layer's price tell the same layer.
std::string LayerKey(const std::string& symbol, double price) {
    return symbol + qz::core::FloatToStrFixed(price, 12, 2);
}

// Three nested loops share the index `i`: goods, layer, line. Only the innermost moves it, and
// each outer loop starts where the inner one stopped. Lines in another order would split a goods
// or a layer into several. No lines give no rows and sums of zero.
AnalyticsResult ComputeAnalytics(const std::vector<AnalyticsLine>& lines, const std::string& dateFrom,
                                 const std::string& dateTo, const GoodsLookup& lookup,
                                 const std::function<void(std::size_t)>& progress) {
    AnalyticsResult r;
    std::map<std::string, GoodsInfo> infos;
    // Keeps an answer per symbol once the goods is found. The layer's price is passed on because
    // the lookup may need it, but a found answer then serves all layers of the goods.
    auto info = [&](const std::string& symbol, double price) -> const GoodsInfo& {
        auto it = infos.find(symbol);
        if (it == infos.end() || !it->second.found) it = infos.insert_or_assign(symbol, lookup(symbol, price)).first;
        return it->second;
    };
    // The run's value sums, kept exactly.
    qz::core::ExactSum boIn, boOut, beforeIn, beforeOut, periodIn, periodOut;
    std::size_t i = 0;
    while (i < lines.size()) {
        // One goods.
        const std::string symbol = lines[i].symbol;
        // Collects over all layers of the goods; a minimum or maximum price of 0 means that none
        // has been taken yet.
        GoodsFigures g;
        g.symbol = symbol;
        qz::core::ExactSum received, issued;
        while (i < lines.size() && lines[i].symbol == symbol) {
            // One layer.
            // A layer's price is told to the grosz, as the layer rule tells it.
            const double price = qz::core::RoundAmount(-2, lines[i].price);
            const std::string key = LayerKey(symbol, price);
            Sums bo, before, period;
            // The end of the layer is told by the key of the rounded price, not by the raw price:
            // lines at 9.996 and 10.004 both belong to layer 10.00.
            while (i < lines.size() && lines[i].symbol == symbol &&
                   LayerKey(symbol, qz::core::RoundAmount(-2, lines[i].price)) == key) {
                const AnalyticsLine& l = lines[i];
                // The first two characters of the document number decide the side: "00" and "20"
                // receive, "10" issues. A line of another group adds nothing to the sums, yet
                // still gets a detail row when its date lies in the period.
                const std::string group = l.dowod.substr(0, 2);
                Sums s;
                if (group == "00" || group == "20") s.inQ = l.quantity;
                else if (group == "10") s.outQ = l.quantity;
                // The value comes from the line's stored price, not the layer's: 100 pieces at
                // 10.004 are worth 1000.40, though the layer is 10.00. Rounding each line first
                // makes the sums agree with the values shown in the detail rows.
                s.inV = qz::core::RoundAmount(-2, l.price * s.inQ);
                s.outV = qz::core::RoundAmount(-2, l.price * s.outQ);
                // The goods' totals take its lines from all layers, the opening balance included.
                received += s.inQ;
                issued += s.outQ;
                if (l.dowod == kOpeningBalance) {
                    // Tested before the dates, so the opening balance never mixes with the
                    // movements of the year, whatever its date. For the rest, with dateFrom
                    // 2024-03-01, a line of 2024-02-29 goes to `before` and one of 2024-03-01 to
                    // `period`.
                    bo.Add(s);
                } else if (l.date < dateFrom) {
                    before.Add(s);
                } else if (l.date <= dateTo) {
                    period.Add(s);
                    AnalyticsRow d;
                    d.key = key;
                    d.symbol = symbol;
                    d.name = info(symbol, price).name;
                    d.price = price;
                    d.layerPrice = price;
                    d.text1 = l.dowod;
                    d.lps = std::to_string(l.lp);
                    d.label = l.date;
                    // The line as stored.
                    d.l2 = s.inQ, d.l3 = s.outQ, d.l4 = s.inV, d.l5 = s.outV;
                    r.rows.push_back(std::move(d));
                }
                ++i;
                // `i` counts over the whole run and not per goods, so the number reported keeps
                // rising.
                if (progress && i % 100 == 0) progress(i);
            }
            boIn += bo.inV, boOut += bo.outV;
            beforeIn += before.inV, beforeOut += before.outV;
            periodIn += period.inV, periodOut += period.outV;
            // The layer's summary rows.
            const GoodsInfo& gi = info(symbol, price);
            // Returns the row just added so that the caller can complete it. The reference holds
            // only until the next row is added, as the vector may then move its rows.
            auto summary = [&](const char* label, const Sums& s) -> AnalyticsRow& {
                AnalyticsRow row;
                row.key = key;
                row.layerPrice = price;
                row.symbol = symbol;
                row.name = gi.name;
                row.label = label;
                row.l2 = s.In(), row.l3 = s.Out(), row.l4 = s.InValue(), row.l5 = s.OutValue();
                r.rows.push_back(std::move(row));
                return r.rows.back();
            };
            // The order of these calls is the order of the rows in the result. "Pocz.m-ca" is
            // written only beside a "MIESIĄC" row: a layer that moved only before the period shows
            // that movement in "ROK" alone.
            if (bo.NotZero()) summary("B.O.", bo);
            if (period.NotZero() && before.NotZero()) summary("Pocz.m-ca", before);
            if (period.NotZero()) summary("MIESIĄC", period);
            // The year leaves the opening balance out, and the closing adds it. With 10 in the
            // opening, 5 received before the period and 3 issued in it, "ROK" shows 5 and 3,
            // "B.Z." shows 15 and 3, and the stock is 12.
            Sums year = before;
            year.Add(period);
            if (year.NotZero()) summary("ROK", year);
            Sums closing = bo;
            closing.Add(year);
            // Written for every layer, even one with nothing left. ClosingBalanceRows and
            // NegativeClosingLayers find layers by this label and read l1 and l6, which no other
            // row sets; the unit and VAT code go along for the closing balance file.
            AnalyticsRow& bz = summary("B.Z.", closing);
            bz.text1 = gi.unit;
            bz.text3 = gi.vat;
            bz.l1 = price;
            bz.l6 = closing.Stock();
            // The goods' lowest and highest layer price, layers in ascending order.
            if (g.minPrice == 0 || g.minPrice > price + 0.001) g.minPrice = price;
            // With layers at 4.00 and 6.50, the minimum stays 4.00 and the maximum moves to 6.50.
            if (g.maxPrice == 0 || g.maxPrice < price + 0.001) g.maxPrice = price;
        }
        g.received = qz::core::RoundAmount(-4, received);
        g.issued = qz::core::RoundAmount(-4, issued);
        r.goods.push_back(g);
    }
    const auto grosze = [](const qz::core::ExactSum& v) { return qz::core::RoundAmount(-2, v); };
    r.boIn = grosze(boIn), r.boOut = grosze(boOut);
    r.beforeIn = grosze(beforeIn), r.beforeOut = grosze(beforeOut);
    r.periodIn = grosze(periodIn), r.periodOut = grosze(periodOut);
    return r;
}

// Posts all changes into the dataset first and hands them to StoreUnit in one call at the end. Any
// outcome other than Stored gives false.
bool ApplyGoodsFigures(qz::data::ClientDataSet& goods, const AnalyticsResult& result, bool fullRun) {
    // The whole run is stored as one unit: zeroed and new figures together, so a
    // stop or a refused row never leaves goods at 0 that the run would have set.
    if (fullRun) {
        for (goods.First(); !goods.Eof(); goods.Next()) {
            goods.Edit();
            for (const char* f : {"STANP", "STANR", "Mincena", "Maxcena"}) goods.FieldByName(f).SetAsFloat(0);
            goods.Post();
        }
    }
    qz::data::LocateOptions o;
    // The counted symbol may differ in letter case from the dataset's row, so an exact search
    // could miss it.
    o.caseInsensitive = true;
    for (const GoodsFigures& g : result.goods) {
        // Goods that have lines but no row in the dataset are skipped; no row is added for them.
        if (!goods.Locate("SYMBOL", {Value(g.symbol)}, o)) continue;
        goods.Edit();
        goods.FieldByName("STANP").SetAsFloat(g.received);
        goods.FieldByName("STANR").SetAsFloat(g.issued);
        goods.FieldByName("Mincena").SetAsFloat(g.minPrice);
        goods.FieldByName("Maxcena").SetAsFloat(g.maxPrice);
        goods.Post();
    }
    return StoreUnit({&goods}) == StoreOutcome::Stored;
}

// Must run before FillAnalyticsSummary, which creates the dataset from the fields defined here.
// The calculated fields are filled by the handler, so nothing else needs to write them.
void DefineAnalyticsSummary(qz::data::ClientDataSet& ds) {
    using qz::data::DataType;
    for (const char* f : {"PBOWN", "PBOMA", "PPOCZWN", "PPOCZMA", "PMCWN", "PMCMA", "POST"})
        ds.AddField(f, DataType::Float);
    for (const char* f : {"C01", "C02", "C03", "C04", "C05", "C06", "C07", "C08", "C09", "C10", "CROKWN", "CROKMA",
                          "CNARWN", "CNARMA"})
        ds.AddCalcField(f, DataType::Float);
    ds.OnCalcFields = AnalyticsSummaryCalcFields;
}

void AnalyticsSummaryCalcFields(qz::data::ClientDataSet& ds) {
    // Reads the stored fields and fills the calculated ones. C01 to C10 hold balances rounded to
    // the grosz, while CROKWN, CROKMA, CNARWN and CNARMA hold plain totals of each side.
    auto v = [&](const char* f) { return ds.FieldByName(f).AsFloat(); };
    auto split = [&](const char* wnField, const char* maField, double wn, double ma) {
        const qz::core::BalanceSides b = qz::core::SplitBalance(-2, wn, ma);
        ds.FieldByName(wnField).SetAsFloat(b.wn);
        ds.FieldByName(maField).SetAsFloat(b.ma);
    };
    split("C01", "C02", v("PBOWN"), v("PBOMA"));
    split("C03", "C04", v("PPOCZWN"), v("PPOCZMA"));
    split("C05", "C06", v("PMCWN"), v("PMCMA"));
    // Adds the sides first and takes the balance afterwards. With PBOWN 100, PPOCZWN 20 and PMCWN
    // 5, CROKWN is 25 and CNARWN is 125.
    const double yearWn = v("PPOCZWN") + v("PMCWN"), yearMa = v("PPOCZMA") + v("PMCMA");
    ds.FieldByName("CROKWN").SetAsFloat(yearWn);
    ds.FieldByName("CROKMA").SetAsFloat(yearMa);
    split("C07", "C08", yearWn, yearMa);
    const double allWn = v("PBOWN") + yearWn, allMa = v("PBOMA") + yearMa;
    ds.FieldByName("CNARWN").SetAsFloat(allWn);
    ds.FieldByName("CNARMA").SetAsFloat(allMa);
    split("C09", "C10", allWn, allMa);
}

// Keeps the summary at one record: an empty dataset gets it, a filled one has its first record
// overwritten. A null result writes zeros, which clears the sums of an earlier run.
void FillAnalyticsSummary(qz::data::ClientDataSet& ds, const AnalyticsResult* result) {
    if (!ds.Active()) ds.CreateDataSet();
    if (ds.IsEmpty()) ds.Append();
    else {
        ds.First();
        ds.Edit();
    }
    const AnalyticsResult none;
    const AnalyticsResult& r = result ? *result : none;
    const std::pair<const char*, double> values[] = {{"PBOWN", r.boIn},       {"PBOMA", r.boOut},
                                                     {"PPOCZWN", r.beforeIn}, {"PPOCZMA", r.beforeOut},
                                                     {"PMCWN", r.periodIn},   {"PMCMA", r.periodOut},
                                                     {"POST", 0.0}};
    for (const auto& [f, x] : values) ds.FieldByName(f).SetAsFloat(x);
    ds.Post();
}

std::vector<ClosingBalanceRow> ClosingBalanceRows(const AnalyticsResult& result) {
    std::vector<ClosingBalanceRow> out;
    // The stock and the difference of the rounded columns must both be above the limit. It lies
    // below 0.0001, the smallest quantity a layer can hold, so even that much is carried on, while
    // empty and negative layers are left out.
    for (const AnalyticsRow& r : result.rows)
        if (r.label == "B.Z." && r.l6 > 0.00001 && r.l2 - r.l3 > 0.00001)
            out.push_back({r.symbol, r.text1, r.text3, r.name, r.l1, r.l6});
    std::stable_sort(out.begin(), out.end(), [](const ClosingBalanceRow& a, const ClosingBalanceRow& b) {
        return std::tie(a.symbol, a.price) < std::tie(b.symbol, b.price);
    });
    return out;
}

std::vector<NegativeLayer> NegativeClosingLayers(const AnalyticsResult& result,
                                                 const std::function<bool(const std::string&)>& isService) {
    std::vector<NegativeLayer> out;
    // `isService` is asked only about layers already found negative, and may be empty; then every
    // negative layer is listed.
    for (const AnalyticsRow& r : result.rows)
        if (r.label == "B.Z." && r.l6 < -0.00001 && !(isService && isService(r.symbol)))
            out.push_back({r.symbol, r.l1, qz::core::RoundAmount(-4, r.l6)});
    std::stable_sort(out.begin(), out.end(), [](const NegativeLayer& a, const NegativeLayer& b) {
        return std::tie(a.symbol, a.price) < std::tie(b.symbol, b.price);
    });
    return out;
}

// Lists each layer on its own line, with four decimals for the quantity, so that a shortage of
// 0.0001 does not read as zero. It does not check for an empty list: the text then still says that
// the closing was not done, so call it only when there are layers to name.
std::string NegativeLayersText(const std::vector<NegativeLayer>& layers) {
    std::string text = "Ujemny stan warstwy cenowej :";
    for (const NegativeLayer& l : layers)
        text += "\r- " + l.symbol + " cena " + qz::os::FormatAmount(l.price) + " stan " +
                qz::os::FormatAmount(l.quantity, 4);
    return text + "\r\rPopraw zapisy dowodów tych towarów i ponownie zamknij rok." +
           "\r-procedura zamknięcia roku nie została wykonana.";
}

std::string ClosingBalanceFileName(int year) { return "BZ_" + std::to_string(year) + ".XML"; }

namespace {

// ReadClosingBalanceFile asks for these fields by name, so a renamed field must be renamed there
// too, and files already written would still carry the old name.
void DefineClosingBalance(qz::data::ClientDataSet& ds) {
    using qz::data::DataType;
    ds.AddField("RSYMBTOW", DataType::String, 15);
    ds.AddField("Liczba1", DataType::Float);
    ds.AddField("Liczba6", DataType::Float);
    ds.AddField("Tekst1", DataType::String, 45);
    ds.AddField("Tekst2", DataType::String, 95);
    ds.AddField("Tekst3", DataType::String, 20);
    ds.AddField("RNAZWA", DataType::String, 90);
}

}  // namespace

void WriteClosingBalanceFile(const std::string& yearFolder, int year, const std::vector<ClosingBalanceRow>& rows) {
    qz::data::ClientDataSet ds("cdsBZ");
    DefineClosingBalance(ds);
    ds.CreateDataSet();
    for (const ClosingBalanceRow& r : rows) {
        ds.Append();
        ds.FieldByName("RSYMBTOW").SetAsString(r.symbol);
        ds.FieldByName("Liczba1").SetAsFloat(r.price);
        ds.FieldByName("Liczba6").SetAsFloat(r.quantity);
        ds.FieldByName("Tekst1").SetAsString(r.unit);
        ds.FieldByName("Tekst2").SetAsString("B.Z.");
        ds.FieldByName("Tekst3").SetAsString(r.vat);
        ds.FieldByName("RNAZWA").SetAsString(r.name);
        ds.Post();
    }
    // The packet is complete in memory before the folder is touched, so a failure while filling
    // the dataset leaves the earlier file as it was.
    const std::string xml = ds.SaveToString();
    const std::string target = (std::filesystem::path(yearFolder) / ClosingBalanceFileName(year)).string();
    // The next year's opening balance is read from it: synced before it takes the
    // old file's place, so a power cut never leaves it empty or cut. What a write of
    // it ended half-way left beside it goes first: the closing runs under the
    // warehouse's lock, so no other workstation is writing that name.
    qz::os::RemoveSideFilesOf(target);
    if (!qz::os::WriteFileDurably(target, xml)) throw std::runtime_error("Nie można zapisać pliku " + target);
}

std::vector<ClosingBalanceRow> ReadClosingBalanceFile(const std::string& path) {
    qz::data::ClientDataSet ds("cdsBZ");
    // The fields come from the file itself; DefineClosingBalance is not called here.
    ds.LoadFromFile(path);
    std::vector<ClosingBalanceRow> rows;
    // The values follow the field order of ClosingBalanceRow, whose first four are all strings, so
    // a swap would compile unnoticed. Tekst2 is not read, as every row holds the same label.
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.push_back({ds.FieldByName("RSYMBTOW").AsString(), ds.FieldByName("Tekst1").AsString(),
                        ds.FieldByName("Tekst3").AsString(), ds.FieldByName("RNAZWA").AsString(),
                        ds.FieldByName("Liczba1").AsFloat(), ds.FieldByName("Liczba6").AsFloat()});
    return rows;
}

}  // namespace qz::warehouse
