#include "warehouse/GoodsKind.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/SharedProcedures.h"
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
    // A text of single bytes (ASCII, or a stored one that is not UTF-8) loses its
    // blanks and control characters byte by byte.
    auto bytewise = [](std::string_view t) {
        std::string out = qz::os::WithoutBlanks(t);
        std::erase_if(out, [](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            return c < 0x20 || c == 0x7F;
        });
        return out;
    };
    if (std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
        return bytewise(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString read = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError()) return bytewise(text);
    // One spelling of each letter with its marks, then nothing that shows no
    // character: blanks, control characters and invisible format characters.
    const QString composed = read.normalized(QString::NormalizationForm_C);
    QString kept;
    kept.reserve(composed.size());
    for (const QChar ch : composed) {
        const QChar::Category k = ch.category();
        if (ch.isSpace() || k == QChar::Other_Control || k == QChar::Other_Format) continue;
        kept += ch;
    }
    return kept.toStdString();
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

std::string CarriedGoodsSymbol(std::string_view symbol) {
    const std::string kept = qz::core::CleanSymbol(std::string(symbol));
    return kept.empty() ? kept : qz::core::PadRightWithChar(kept, 5, "-");
}

void NoteCarriedSymbol(std::unordered_map<std::string, std::string>& carried, const std::string& symbol) {
    std::string spelled = CarriedGoodsSymbol(symbol);
    if (spelled.empty()) return;
    auto [it, added] = carried.emplace(std::move(spelled), symbol);
    if (!added && symbol == it->first) it->second = symbol;
}

void GoodsFinder::Remember(const std::string& symbol) { NoteCarriedSymbol(carried_, symbol); }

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
    const auto it = carried_.find(CarriedGoodsSymbol(symbol));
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
