#include "warehouse/StockLayers.h"

#include <cstdio>
#include <map>
#include <utility>

#include "core/WorkingContext.h"
#include "core/ExactSum.h"
#include "core/SharedProcedures.h"
#include "platform/db/Query.h"
#include "platform/db/TableInstall.h"
#include "platform/os/Text.h"
#include "platform/os/Paths.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "platform/os/NumberText.h"

namespace qz::warehouse {

using qz::db::Value;

namespace {

// The company and year the layers on disk were built from in this run.
std::string& BuiltFor() {
    static std::string s;
    return s;
}

std::string OpenYearTag() { return Mag().CompanyDataPath + "|" + Mag().CurrentYearText; }

}  // namespace

const qz::db::TableDef& StockLayersLayout() {
    static const qz::db::TableDef def = [] {
        using namespace qz::db;
        TableDef t;
        t.fileName = files::StockLayers;
        t.fields = {A("SYMBOLCEN", 40), A("DKONTO", 15), N("DCENA"),    N("DILOSCP"),
                    N("DILOSCR"),       A("DATAP", 10),  N("Rozchtmp"), I("Lptmp")};
        t.primaryKey = {"SYMBOLCEN"};
        return t;
    }();
    return def;
}

std::string StockLayerKey(std::string_view symbol, double price) {
    // One key per layer on every desktop: the decimal point, never the locale's mark.
    return std::string(symbol) + "_" + qz::os::GeneralText(qz::core::RoundAmount(-2, price), 15);
}

bool LineMakesLayer(std::string_view symbol, double quantity, double price) {
    return !symbol.empty() && quantity > 0.00001 && price > 0.01;
}

qz::db::Table& StankontT() {
    static qz::db::Table t;
    return t;
}

void CloseStockLayers() {
    StankontT().Close();
    // Closed, the table is no longer known to hold the year's layers: the year's
    // tables may change before it is next read (the reindex rewrites the lines,
    // the archive copy reads them, another program may store its own), so the
    // next document that needs the layers builds them again.
    ForgetStockLayersYear();
}

bool RebuildStockLayers(std::string* failure) {
    WarehouseContext& c = Mag();
    const std::string folder = c.CompanyDataPath;
    CloseStockLayers();
    const qz::db::TableFileAtName before = qz::db::TableFileAtName::Of(folder, files::StockLayers);
    // Received and issued are summed without drift and kept to four decimals,
    // as a line's quantity is.
    struct Layer {
        std::string symbol;
        double price = 0;
        qz::core::ExactSum received, issued;
        std::string date;
    };
    // Lines come in symbol and price order, so a layer is complete when the key
    // changes; the map only guards against two prices that print alike.
    std::map<std::string, Layer> layers;
    try {
        // Both spellings of a symbol make one layer, under the catalogue's symbol
        // (the first spelling met for goods the catalogue lacks).
        std::map<std::string, std::string> spelling;
        if (qz::db::Table::Exists(YearFolder(), files::Goods)) {
            qz::db::Query g(YearFolder());
            g.SetSQL("SELECT SYMBOL FROM Kontab");
            g.ForEachRow([&](const qz::db::StreamRow& r) {
                const std::string symbol(r.Text(0));
                spelling.emplace(qz::os::UpperCase(symbol), symbol);
            });
        }
        std::string lastSymbol, layerSymbol;
        qz::db::Query q(YearFolder());
        q.SetSQL(
            "SELECT SYMBTOW, CENA, ILOSC, DOWOD, DATA FROM Notym WHERE (Notym.SYMBTOW <> '') AND "
            "(Notym.ILOSC > 0.00001) AND (Notym.CENA > 0.01) ORDER BY Notym.SYMBTOW, Notym.CENA");
        q.ForEachRow([&](const qz::db::StreamRow& r) {
            const std::string_view symbol = r.Text(0);
            const double price = r.Real(1), quantity = r.Real(2);
            if (!LineMakesLayer(symbol, quantity, price)) return;
            const std::string_view dowod = r.Text(3);
            const int group = dowod.size() >= 2 && dowod[0] >= '0' && dowod[0] <= '9' && dowod[1] >= '0' &&
                                      dowod[1] <= '9'
                                  ? (dowod[0] - '0') * 10 + (dowod[1] - '0')
                                  : -1;
            if (symbol != lastSymbol) {
                lastSymbol = std::string(symbol);
                layerSymbol = spelling.emplace(qz::os::UpperCase(symbol), lastSymbol).first->second;
            }
            // Prices are told apart to the grosz, as the layer rule tells them.
            Layer& l = layers[StockLayerKey(layerSymbol, price)];
            if (l.symbol.empty()) {
                l.symbol = layerSymbol;
                l.price = qz::core::RoundAmount(-2, price);
            }
            if (group == 0 || group == 20) l.received += quantity;
            else if (group == 10) l.issued += quantity;
            l.date = std::string(r.Text(4));
        });

        // Built beside the old table and put over it only when whole.
        qz::db::TableBuiltAside built(folder, StockLayersLayout(), before);
        qz::db::Table& t = built.Rows();
        for (const auto& [key, l] : layers) {
            t.Append();
            t.SetField(0, Value(key));
            t.SetField(1, Value(l.symbol));
            t.SetField(2, Value(l.price));
            t.SetField(3, Value(qz::core::RoundAmount(-4, l.received)));
            t.SetField(4, Value(qz::core::RoundAmount(-4, l.issued)));
            t.SetField(5, Value(l.date));
            t.Post();
        }
        built.Install();
        StankontT().Open(folder, files::StockLayers);
    } catch (const std::exception& e) {
        const std::string text =
            std::string(e.what()) + "\r\r" + "Problem podczas próby utworzenia zbioru : " + files::StockLayers;
        if (failure) *failure = text;
        else qz::core::ShowWarning("Uwaga !", text);
        BuiltFor().clear();
        try {
            if (qz::db::Table::Exists(folder, files::StockLayers)) StankontT().Open(folder, files::StockLayers);
        } catch (const std::exception&) {
            CloseStockLayers();
        }
        return false;
    }
    BuiltFor() = OpenYearTag();
    return true;
}

bool StockLayersCurrent() {
    return BuiltFor() == OpenYearTag() && StankontT().Active() &&
           qz::db::Table::Exists(Mag().CompanyDataPath, files::StockLayers);
}

bool EnsureStockLayers(std::string* failure) { return StockLayersCurrent() || RebuildStockLayers(failure); }

void ForgetStockLayersYear() { BuiltFor().clear(); }

}  // namespace qz::warehouse
