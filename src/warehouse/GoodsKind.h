#pragma once
// One goods symbol, one judgement. The program compares goods symbols folded
// (upper-cased with qz::os::UpperCase, as the layer rule and the reports fold
// them), so every road that adds goods finds an existing symbol that way, and a
// catalogue that still holds one symbol in two spellings (rows stored before
// such duplicates were refused) is read as one goods: it is goods while any of
// its rows is goods (GRTOWUSL "1" or empty), a service only when every row is a
// service. The document form, the save's checks, the store-time layer rule and
// the year closing all ask here.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qz::data {
class ClientDataSet;
}  // namespace qz::data

namespace qz::warehouse {

// Whether one row's GRTOWUSL makes it a service (anything but "1" or empty).
bool ServiceKindCode(std::string_view kind);

// The kind of one folded symbol, gathered over its rows.
class SymbolKind {
public:
    void Add(std::string_view kind) {
        seen_ = true;
        if (!ServiceKindCode(kind)) goods_ = true;
    }
    // A service only when the symbol has rows and every one is a service.
    bool Service() const { return seen_ && !goods_; }
    bool Seen() const { return seen_; }

private:
    bool seen_ = false, goods_ = false;
};

// Read over every row of the goods dataset (its filter and master link aside).
// The folded symbols that are services.
std::set<std::string> ServiceSymbols(qz::data::ClientDataSet& goods);
// Whether the symbol (any spelling) is a service.
bool SymbolIsService(qz::data::ClientDataSet& goods, std::string_view symbol);
// Moves the cursor to the first row of the symbol as the program compares
// symbols; false (cursor left where it was) when there is none.
bool LocateGoods(qz::data::ClientDataSet& goods, std::string_view symbol);

// The symbols with more than one row once folded, each as its spellings joined
// by " / ", in folded order.
std::vector<std::string> FoldedDuplicateSymbols(qz::data::ClientDataSet& goods);
// Tells the operator which symbols of the catalogue have more than one row
// (nothing when none has); the year opens all the same.
void ReportFoldedDuplicateGoods(qz::data::ClientDataSet& goods);

}  // namespace qz::warehouse
