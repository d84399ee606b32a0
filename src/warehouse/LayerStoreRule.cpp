#include "warehouse/LayerStoreRule.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/CompanyYear.h"
#include "core/WorkingContext.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Text.h"
#include "warehouse/CatalogueRows.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::db::Table;
using qz::db::Value;

namespace {

bool IsFile(const Table* t, const char* file) {
    if (!t) return false;
    const std::string& path = t->Path();
    const std::size_t slash = path.find_last_of('/');
    return strcasecmp(path.c_str() + (slash == std::string::npos ? 0 : slash + 1), file) == 0;
}

int FieldIndex(const Table& t, const char* name) {
    const auto& f = t.Fields();
    for (std::size_t i = 0; i < f.size(); ++i)
        if (strcasecmp(f[i].name.c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}

int GroupOf(std::string_view number) {
    if (number.size() < 2 || number[0] < '0' || number[0] > '9' || number[1] < '0' || number[1] > '9') return -1;
    return (number[0] - '0') * 10 + (number[1] - '0');
}

bool ServiceKind(std::string_view kind) { return ServiceKindCode(kind); }

// A table of the unit, or the same table of the year opened on its own (its
// rows are then as stored: the unit does not write it).
struct TableIn {
    Table* table = nullptr;
    std::unique_ptr<Table> own;
    bool inUnit = false;
    std::string folder;
    const char* file = nullptr;
    void Use(const std::vector<Table*>& tables, const std::string& yearFolder, const char* name) {
        folder = yearFolder;
        file = name;
        for (Table* t : tables)
            if (IsFile(t, file)) {
                table = t;
                inUnit = true;
                return;
            }
    }
    // The table, opened on its own the first time a unit that does not write it needs it.
    Table* Get() {
        if (table || !file) return table;
        if (folder.empty() || !Table::Exists(folder, file)) {
            file = nullptr;
            return nullptr;
        }
        own = std::make_unique<Table>();
        own->Open(folder, file);
        table = own.get();
        return table;
    }
};

struct Line {
    std::string dowod, symbol;  // the symbol as stored
    double price = 0, quantity = 0;
    int lp = 0, id = 0;
    std::int64_t rowId = 0;  // of a line read from the table
};

class Judge {
public:
    Judge(const qz::db::WriteUnit& unit, const std::vector<Table*>& tables) : unit_(unit) {
        std::string folder;
        for (Table* t : tables)
            if (IsFile(t, files::Lines) || IsFile(t, files::Headers) || IsFile(t, files::Goods)) folder = t->Folder();
        if (folder.empty()) return;
        lines_.Use(tables, folder, files::Lines);
        headers_.Use(tables, folder, files::Headers);
        goods_.Use(tables, folder, files::Goods);
        relevant_ = lines_.inUnit || headers_.inUnit || goods_.inUnit;
    }

    std::optional<LayerShortage> Run() {
        if (!relevant_) return std::nullopt;
        CollectTouched();
        if (symbols_.empty()) return std::nullopt;
        for (const std::string& s : symbols_)
            if (auto shortage = JudgeSymbol(s)) return shortage;
        return std::nullopt;
    }

private:
    // --- Reading ---------------------------------------------------------------------------
    Line LineFrom(const Table::RowReader& r) const {
        Line l;
        l.dowod = std::string(r.Text(li_.dowod));
        l.symbol = std::string(r.Text(li_.symbol));
        l.price = r.Real(li_.price);
        l.quantity = r.Real(li_.quantity);
        l.lp = static_cast<int>(r.Int(li_.lp));
        l.id = static_cast<int>(r.Int(li_.id));
        l.rowId = r.RowId();
        return l;
    }
    Line LineFrom(const std::vector<Value>& v) const {
        Line l;
        l.dowod = v[li_.dowod].AsString();
        l.symbol = v[li_.symbol].AsString();
        l.price = v[li_.price].AsDouble();
        l.quantity = v[li_.quantity].AsDouble();
        l.lp = static_cast<int>(v[li_.lp].AsInt());
        l.id = static_cast<int>(v[li_.id].AsInt());
        return l;
    }
    // The current row of a table by its row id (none when the unit removed it).
    template <typename F>
    void Current(Table& t, std::int64_t rowId, F&& f) const {
        t.ForEachRowWhereEqual("rowid", Value(rowId), false, f);
    }

    // Whether a document is booked: as stored now (in the unit: after it), and before the unit.
    bool BookedAfter(const std::string& dowod) {
        auto it = bookedAfter_.find(dowod);
        if (it != bookedAfter_.end()) return it->second;
        bool booked = false;
        if (HeadersTable() && hi_.dowod >= 0 && hi_.booked >= 0)
            headers_.table->ForEachRowWhereEqual("DOWOD", Value(dowod), false, {hi_.booked},
                                                 [&](const Table::RowReader& r) { booked = booked || r.Int(hi_.booked) == 1; });
        bookedAfter_.emplace(dowod, booked);
        return booked;
    }
    bool BookedBefore(const std::string& dowod) {
        auto it = bookedBefore_.find(dowod);
        return it != bookedBefore_.end() ? it->second : BookedAfter(dowod);
    }
    // Whether the goods of a symbol (in capitals) is a service, after and before
    // the unit: judged over all its rows, goods while any row is goods.
    bool ServiceAfter(const std::string& folded) {
        auto it = serviceAfter_.find(folded);
        if (it != serviceAfter_.end()) return it->second;
        SymbolKind kind;
        if (GoodsTable() && gi_.symbol >= 0 && gi_.kind >= 0)
            for (const CatalogueRow& row : CatalogueRowsOfSymbol(*goods_.table, folded)) kind.Add(row.kind);
        serviceAfter_.emplace(folded, kind.Service());
        return kind.Service();
    }
    // Before the unit: the rows it left alone as they are, and the rows it wrote as they were.
    bool ServiceBefore(const std::string& folded) {
        if (!kindTouched_.count(folded)) return ServiceAfter(folded);
        auto it = serviceBefore_.find(folded);
        if (it != serviceBefore_.end()) return it->second;
        SymbolKind kind;
        goods_.table->ForEachRowWhereEqual("SYMBOL", Value(folded), true, [&](const Table::RowReader& r) {
            if (!writtenGoods_.count(r.RowId()) && qz::os::UpperCase(r.Text(gi_.symbol)) == folded)
                kind.Add(r.Text(gi_.kind));
        });
        for (auto [at, end] = goodsBefore_.equal_range(folded); at != end; ++at) kind.Add(at->second);
        serviceBefore_.emplace(folded, kind.Service());
        return kind.Service();
    }

    // --- What the unit touches -----------------------------------------------------------------
    // The lines table with its field numbers (null when the year has none).
    Table* LinesTable() {
        Table* lt = lines_.Get();
        if (!lt || linesRead_) return lt;
        linesRead_ = true;
        li_ = {FieldIndex(*lt, "DOWOD"), FieldIndex(*lt, "SYMBTOW"), FieldIndex(*lt, "CENA"),
               FieldIndex(*lt, "ILOSC"), FieldIndex(*lt, "LP"),      FieldIndex(*lt, "IDNOTY")};
        if (li_.dowod < 0 || li_.symbol < 0 || li_.price < 0 || li_.quantity < 0 || li_.lp < 0 || li_.id < 0) {
            lines_.table = nullptr;
            lines_.file = nullptr;
            return nullptr;
        }
        return lt;
    }
    std::vector<int> LineFieldNumbers() const { return {li_.dowod, li_.symbol, li_.price, li_.quantity, li_.lp, li_.id}; }
    Table* HeadersTable() {
        Table* t = headers_.Get();
        if (t && hi_.dowod < 0) hi_ = {FieldIndex(*t, "DOWOD"), FieldIndex(*t, "KSIEGN")};
        return t;
    }
    Table* GoodsTable() {
        Table* t = goods_.Get();
        if (t && gi_.symbol < 0) gi_ = {FieldIndex(*t, "SYMBOL"), FieldIndex(*t, "GRTOWUSL")};
        return t;
    }

    void CollectTouched() {
        // Lines written: their symbols before and after.
        if (lines_.inUnit) {
            if (!LinesTable()) return;
            Table& lt = *lines_.table;
            unit_.ForEachWritten(lt, [&](std::int64_t rowId, const std::vector<Value>* before) {
                written_.insert(rowId);
                if (before) {
                    Line l = LineFrom(*before);
                    Touch(l.symbol);
                    beforeOfSymbol_[Folded(l.symbol)].push_back(writtenBefore_.size());
                    beforeOfDocument_[l.dowod].push_back(writtenBefore_.size());
                    writtenBefore_.push_back(std::move(l));
                }
                lt.ForEachRowWhereEqual("rowid", Value(rowId), false, LineFieldNumbers(), [&](const Table::RowReader& r) {
                    Line l = LineFrom(r);
                    Touch(l.symbol);
                    afterOfSymbol_[Folded(l.symbol)].push_back(writtenAfter_.size());
                    writtenAfter_.push_back(std::move(l));
                });
            });
        }
        // Headers written: a document booked, unbooked, added or removed moves its
        // lines in or out of the booked lines.
        if (headers_.inUnit && HeadersTable() && hi_.dowod >= 0 && hi_.booked >= 0) {
            std::set<std::string> documents;
            unit_.ForEachWritten(*headers_.table, [&](std::int64_t rowId, const std::vector<Value>* before) {
                bool was = false, is = false;
                std::string number;
                if (before) {
                    number = (*before)[hi_.dowod].AsString();
                    was = (*before)[hi_.booked].AsInt() == 1;
                }
                std::string now;
                Current(*headers_.table, rowId, [&](const Table::RowReader& r) {
                    now = std::string(r.Text(hi_.dowod));
                    is = r.Int(hi_.booked) == 1;
                });
                if (!number.empty() && number != now) {
                    bookedBefore_[number] = was;
                    documents.insert(number);
                }
                if (!now.empty()) {
                    bookedBefore_[now] = now == number ? was : false;
                    bookedAfter_[now] = is;
                    if (was != is || now != number) documents.insert(now);
                } else if (!number.empty()) {
                    bookedAfter_[number] = false;
                }
            });
            Table* lt = documents.empty() ? nullptr : LinesTable();
            for (const std::string& d : lt ? documents : std::set<std::string>{}) {
                lt->ForEachRowWhereEqual("DOWOD", Value(d), true, LineFieldNumbers(), [&](const Table::RowReader& r) {
                    if (std::string_view(r.Text(li_.dowod)) != d) return;
                    Touch(std::string(r.Text(li_.symbol)));
                    if (written_.count(r.RowId())) return;
                    Line l = LineFrom(r);
                    movedOfSymbol_[Folded(l.symbol)].push_back(movedLines_.size());
                    movedLines_.push_back(std::move(l));
                });
                if (auto at = beforeOfDocument_.find(d); at != beforeOfDocument_.end())
                    for (std::size_t i : at->second) Touch(writtenBefore_[i].symbol);
            }
            movedDocuments_ = std::move(documents);
        }
        // Goods rows whose kind or symbol changed, added or removed: the symbols
        // they leave and enter may change kind (judged over all their rows).
        if (goods_.inUnit && GoodsTable() && gi_.symbol >= 0 && gi_.kind >= 0) {
            unit_.ForEachWritten(*goods_.table, [&](std::int64_t rowId, const std::vector<Value>* before) {
                writtenGoods_.insert(rowId);
                std::string was, is;
                bool wasService = false, isService = false;
                if (before) {
                    was = qz::os::UpperCase((*before)[gi_.symbol].AsString());
                    wasService = ServiceKind((*before)[gi_.kind].AsString());
                    goodsBefore_.emplace(was, (*before)[gi_.kind].AsString());
                }
                bool present = false;
                Current(*goods_.table, rowId, [&](const Table::RowReader& r) {
                    present = true;
                    is = qz::os::UpperCase(r.Text(gi_.symbol));
                    isService = ServiceKind(r.Text(gi_.kind));
                });
                if (was == is && wasService == isService && (before != nullptr) == present) return;
                for (const std::string* s : {&was, &is})
                    if (!s->empty()) {
                        kindTouched_.insert(*s);
                        symbols_.insert(*s);
                    }
            });
        }
    }
    void Touch(const std::string& symbol) {
        if (!symbol.empty()) symbols_.insert(Folded(symbol));
    }
    // A symbol in capitals; the lines of one goods mostly share one spelling, folded once.
    const std::string& Folded(std::string_view spelling) {
        auto it = folded_.find(spelling);
        if (it == folded_.end()) it = folded_.emplace(std::string(spelling), qz::os::UpperCase(spelling)).first;
        return it->second;
    }

    // --- The rule for one goods -------------------------------------------------------------------
    static LayerLine AsLayer(const Line& l) { return {l.symbol, l.price, l.quantity, GroupOf(l.dowod), l.lp, l.id}; }
    template <typename F>
    void EachOf(const std::unordered_map<std::string, std::vector<std::size_t>>& of, const std::string& folded,
                const std::vector<Line>& lines, F&& f) const {
        if (auto at = of.find(folded); at != of.end())
            for (std::size_t i : at->second) f(lines[i]);
    }
    // Whether the unit lowers a layer of a goods (whose kind it leaves as it was)
    // among all its lines or among the booked ones, judged from the lines it
    // wrote and the lines of the documents it moved: the lines it left alone
    // count alike before and after, so they are read only when it does.
    bool LowersALayer(const std::string& folded) {
        std::vector<LayerLine> was, will, bookedWas, bookedWill;
        EachOf(beforeOfSymbol_, folded, writtenBefore_, [&](const Line& l) {
            was.push_back(AsLayer(l));
            if (BookedBefore(l.dowod)) bookedWas.push_back(AsLayer(l));
        });
        EachOf(afterOfSymbol_, folded, writtenAfter_, [&](const Line& l) {
            will.push_back(AsLayer(l));
            if (BookedAfter(l.dowod)) bookedWill.push_back(AsLayer(l));
        });
        EachOf(movedOfSymbol_, folded, movedLines_, [&](const Line& l) {
            const bool now = BookedAfter(l.dowod), then = BookedBefore(l.dowod);
            if (now == then) return;
            if (now) bookedWill.push_back(AsLayer(l));
            if (then) bookedWas.push_back(AsLayer(l));
        });
        return LowersAnyLayer(was, will) || LowersAnyLayer(bookedWas, bookedWill);
    }
    std::optional<LayerShortage> JudgeSymbol(const std::string& folded) {
        if (!LinesTable()) return std::nullopt;
        Table& lt = *lines_.table;
        const bool goodsBefore = !ServiceBefore(folded), goodsAfter = !ServiceAfter(folded);
        if (!goodsBefore && !goodsAfter) return std::nullopt;
        const bool kindChanged = goodsBefore != goodsAfter;
        if (!kindChanged && !LowersALayer(folded)) return std::nullopt;
        // Every line of the goods as the tables hold them after the unit, and before it.
        std::vector<std::pair<Line, bool>> after;  // line, written by the unit
        lt.ForEachRowWhereEqual("SYMBTOW", Value(folded), true, LineFieldNumbers(), [&](const Table::RowReader& r) {
            if (Folded(r.Text(li_.symbol)) != folded) return;
            after.emplace_back(LineFrom(r), written_.count(r.RowId()) > 0);
        });
        // In the order the file keeps them, which decides the line a shortage names.
        std::sort(after.begin(), after.end(), [](const auto& a, const auto& b) { return a.first.rowId < b.first.rowId; });
        std::vector<const Line*> beforeWritten;
        if (auto at = beforeOfSymbol_.find(folded); at != beforeOfSymbol_.end())
            for (std::size_t i : at->second) beforeWritten.push_back(&writtenBefore_[i]);
        // A layer is judged only where the unit moves stock: the layers of the lines
        // it wrote (before and after) and of the lines of documents it booked,
        // unbooked, renumbered, added or removed. A line of any other layer changes
        // nothing the rule judges, so it is left out before its document is looked
        // up. A goods that changes kind moves every layer.
        if (!kindChanged) {
            std::unordered_set<long long> layers;
            for (const auto& [l, written] : after)
                if (written || movedDocuments_.count(l.dowod)) layers.insert(PriceInGrosze(l.price));
            for (const Line* l : beforeWritten) layers.insert(PriceInGrosze(l->price));
            std::erase_if(after, [&](const std::pair<Line, bool>& a) { return !layers.count(PriceInGrosze(a.first.price)); });
        }
        // All lines: the lines the unit left alone count on both sides.
        {
            std::vector<LayerLine> others, was, will;
            for (const auto& [l, written] : after) {
                if (!written && !kindChanged) others.push_back(AsLayer(l));
                else if (goodsAfter) will.push_back(AsLayer(l));
                if (!written && kindChanged && goodsBefore) was.push_back(AsLayer(l));
            }
            if (goodsBefore)
                for (const Line* l : beforeWritten) was.push_back(AsLayer(*l));
            if (auto s = FindLayerShortage(others, was, will)) return s;
        }
        // The lines of booked documents alone, as the reports and the closing count them.
        {
            std::vector<LayerLine> others, was, will;
            for (const auto& [l, written] : after) {
                const bool bookedNow = BookedAfter(l.dowod);
                const bool bookedThen = BookedBefore(l.dowod);
                if (!written && !kindChanged && bookedNow == bookedThen) {
                    if (bookedNow) others.push_back(AsLayer(l));
                    continue;
                }
                if (bookedNow && goodsAfter) will.push_back(AsLayer(l));
                if (!written && bookedThen && goodsBefore) was.push_back(AsLayer(l));
            }
            if (goodsBefore)
                for (const Line* l : beforeWritten)
                    if (BookedBefore(l->dowod)) was.push_back(AsLayer(*l));
            if (auto s = FindLayerShortage(others, was, will)) return s;
        }
        return std::nullopt;
    }

    struct LineFields {
        int dowod = -1, symbol = -1, price = -1, quantity = -1, lp = -1, id = -1;
    };
    struct HeaderFields {
        int dowod = -1, booked = -1;
    };
    struct GoodsFields {
        int symbol = -1, kind = -1;
    };

    const qz::db::WriteUnit& unit_;
    TableIn lines_, headers_, goods_;
    bool relevant_ = false;
    bool linesRead_ = false;
    LineFields li_;
    HeaderFields hi_;
    GoodsFields gi_;
    std::set<std::string> symbols_;
    std::unordered_set<std::int64_t> written_;
    std::vector<Line> writtenBefore_;
    // The written lines before the unit, by their symbol in capitals and by their document.
    std::unordered_map<std::string, std::vector<std::size_t>> beforeOfSymbol_, beforeOfDocument_;
    // The written lines as the unit leaves them, and the lines it left alone in the
    // documents it moved, by their symbol in capitals.
    std::vector<Line> writtenAfter_, movedLines_;
    std::unordered_map<std::string, std::vector<std::size_t>> afterOfSymbol_, movedOfSymbol_;
    // Documents whose lines the unit moves in or out of the booked lines.
    std::set<std::string> movedDocuments_;
    std::map<std::string, std::string, std::less<>> folded_;  // a symbol's spelling: in capitals
    // Goods rows the unit wrote, and their symbols (in capitals) and kinds before it.
    std::unordered_set<std::int64_t> writtenGoods_;
    std::unordered_multimap<std::string, std::string> goodsBefore_;  // folded symbol: its kind before
    std::set<std::string> kindTouched_;
    std::unordered_map<std::string, bool> bookedAfter_, bookedBefore_, serviceAfter_, serviceBefore_;
};

}  // namespace

std::optional<LayerShortage> UnitLayerShortage(const qz::db::WriteUnit& unit, const std::vector<Table*>& tables) {
    Judge j(unit, tables);
    return j.Run();
}

StoreOutcome StoreUnit(const std::vector<qz::data::ClientDataSet*>& sets, const std::string& note) {
    InstallLayerStoreRule();
    qz::data::SaveUnit unit("");
    for (qz::data::ClientDataSet* ds : sets)
        if (ds) unit.Add(*ds);
    const qz::data::SaveUnit::Outcome o = unit.Save();
    if (o.ok) return StoreOutcome::Stored;
    if (o.ruleRefused) {
        qz::core::ReportRuleRefusal(sets, o);
        return StoreOutcome::Refused;
    }
    std::string text = qz::core::UnitFailureText(o.table, o.refused, o.error) +
                       "\r\rŻaden ze zbiorów nie został zmieniony; zmiany czekają na zapis.";
    if (!note.empty()) text += "\r\r" + note;
    qz::core::ShowWarning("Uwaga !", text);
    return StoreOutcome::Failed;
}

void InstallLayerStoreRule() {
    static const bool installed = [] {
        qz::data::SaveUnit::AddStoreRule([](const qz::db::WriteUnit& unit, const std::vector<Table*>& tables) {
            const auto s = UnitLayerShortage(unit, tables);
            return s ? LayerShortageText(*s) : std::string();
        });
        return true;
    }();
    (void)installed;
}

}  // namespace qz::warehouse
