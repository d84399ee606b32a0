#include "warehouse/GoodsKind.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "core/WorkingContext.h"
#include "core/YearPrepFrame.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Text.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

namespace {
// Every row of the goods, whatever the dataset's filter and master link.
std::unique_ptr<qz::data::ClientDataSet> AllRows(qz::data::ClientDataSet& goods) {
    auto g = goods.CloneCursor();
    g->SetMasterSource(nullptr, "", "");
    g->SetFiltered(false);
    return g;
}
// Duplicates named in the notice; the rest are counted.
constexpr std::size_t kNamedDuplicates = 20;
}  // namespace

bool ServiceKindCode(std::string_view kind) { return !kind.empty() && kind != "1"; }

std::set<std::string> ServiceSymbols(qz::data::ClientDataSet& goods) {
    std::set<std::string> out;
    if (!goods.Active()) return out;
    auto g = AllRows(goods);
    const int symbol = g->FieldByName("SYMBOL").Index(), kind = g->FieldByName("GRTOWUSL").Index();
    // The symbols of service rows (few), then those that also have a goods row are dropped.
    for (g->First(); !g->Eof(); g->Next())
        if (ServiceKindCode(g->Fields(kind).AsString())) out.insert(qz::os::UpperCase(g->Fields(symbol).AsString()));
    if (out.empty()) return out;
    for (g->First(); !g->Eof(); g->Next())
        if (!ServiceKindCode(g->Fields(kind).AsString())) out.erase(qz::os::UpperCase(g->Fields(symbol).AsString()));
    return out;
}

bool SymbolIsService(qz::data::ClientDataSet& goods, std::string_view symbol) {
    if (symbol.empty() || !goods.Active()) return false;
    // The symbol's rows through the dataset's rows of each folded text, not a walk
    // of the catalogue: this is asked on every quantity a form takes.
    const std::string wanted = qz::os::UpperCase(symbol);
    SymbolKind k;
    for (const auto& b : goods.RowsWithText("SYMBOL", symbol, true))
        if (qz::os::UpperCase(goods.FieldValueAt(b, "SYMBOL").AsString()) == wanted)
            k.Add(goods.FieldValueAt(b, "GRTOWUSL").AsString());
    return k.Service();
}

bool LocateGoods(qz::data::ClientDataSet& goods, std::string_view symbol) {
    // A case-insensitive locate folds the ASCII and Polish letters exactly as
    // UpperCase does.
    return !symbol.empty() && goods.Active() &&
           goods.Locate("SYMBOL", {qz::db::Value(std::string(symbol))}, {true, false});
}

std::string GoodsSymbolOf(std::string_view text) {
    std::string out = qz::os::WithoutBlanks(text);
    std::erase_if(out, [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
    return out;
}

int GoodsSymbolWidth() {
    static const int width = WarehouseLayout(files::Goods).FindField("SYMBOL")->size;
    return width;
}

std::string GoodsSymbolWidthFault(std::string_view symbol, const std::string& where) {
    const std::size_t chars = qz::os::CharCount(symbol);
    if (chars <= static_cast<std::size_t>(GoodsSymbolWidth())) return {};
    return "Symbol towaru " + std::string(symbol) + " " + where + " ma " + std::to_string(chars) +
           " znaków, a symbol w bazie kont mieści " + std::to_string(GoodsSymbolWidth()) +
           "; symbol nie może być skrócony.";
}

void GoodsFinder::Remember(const std::string& symbol) {
    std::string folded = qz::core::CleanSymbol(symbol);
    if (folded.empty()) return;
    // Of several rows with one fold, the one already spelled as the carry spells
    // it is the goods the carry made; otherwise the first.
    auto [it, added] = carried_.emplace(std::move(folded), symbol);
    if (!added && symbol == it->first) it->second = symbol;
}

bool GoodsFinder::Locate(std::string_view symbol) {
    // A symbol wider than the field names no goods (cut, it could name another).
    if (!GoodsSymbolWidthFault(symbol, "").empty()) return false;
    if (LocateGoods(goods_, symbol)) return true;
    if (symbol.empty() || !goods_.Active()) return false;
    if (!read_) {
        read_ = true;
        auto g = AllRows(goods_);
        const int field = g->FieldByName("SYMBOL").Index();
        for (g->First(); !g->Eof(); g->Next()) Remember(g->Fields(field).AsString());
    }
    const auto it = carried_.find(qz::core::CleanSymbol(std::string(symbol)));
    return it != carried_.end() && LocateGoods(goods_, it->second);
}

bool GoodsFinder::LocateForLine(std::string& symbol) {
    if (!Locate(symbol)) return false;
    const std::string own = goods_.FieldByName("SYMBOL").AsString();
    if (qz::os::UpperCase(own) != qz::os::UpperCase(symbol)) symbol = own;
    return true;
}

void GoodsFinder::Added() {
    if (read_) Remember(goods_.FieldByName("SYMBOL").AsString());
}

std::vector<std::string> FoldedDuplicateSymbols(qz::data::ClientDataSet& goods) {
    std::vector<std::string> out;
    if (!goods.Active()) return out;
    // The first spelling of every symbol; the symbols met again, with all their spellings.
    std::unordered_map<std::string, std::string> first;
    std::map<std::string, std::string> repeated;
    auto g = AllRows(goods);
    const int field = g->FieldByName("SYMBOL").Index();
    for (g->First(); !g->Eof(); g->Next()) {
        std::string symbol = g->Fields(field).AsString();
        auto [it, added] = first.emplace(qz::os::UpperCase(symbol), symbol);
        if (added) continue;
        std::string& joined = repeated[it->first];
        if (joined.empty()) joined = it->second;
        joined += " / " + symbol;
    }
    for (auto& [folded, joined] : repeated) out.push_back(std::move(joined));
    return out;
}

void ReportFoldedDuplicateGoods(qz::data::ClientDataSet& goods) {
    const std::vector<std::string> duplicates = FoldedDuplicateSymbols(goods);
    if (duplicates.empty()) return;
    std::string text =
        "W bazie kont towarów ten sam symbol występuje w kilku pozycjach (różnią się tylko wielkością liter):";
    for (std::size_t i = 0; i < duplicates.size() && i < kNamedDuplicates; ++i) text += "\r" + duplicates[i];
    if (duplicates.size() > kNamedDuplicates)
        text += "\r... i jeszcze " + std::to_string(duplicates.size() - kNamedDuplicates);
    text += "\r\rProgram traktuje każdy taki symbol jako jedno konto: towar, gdy choć jedna jego pozycja jest "
            "towarem.\rNowe pozycje o tych symbolach nie zostaną dopisane.";
    qz::core::ShowWarning("Uwaga !", text);
}

}  // namespace qz::warehouse
