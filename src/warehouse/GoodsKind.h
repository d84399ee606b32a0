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
#include <unordered_map>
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

// A goods symbol as the goods field reads typed text: combining marks composed
// with their letters ("Z" followed by a combining dot above is "Ż"), every blank
// removed (spaces of any width, tabs, and control characters, which a table
// stores as blanks) and every invisible character (zero-width spaces and
// joiners, soft hyphens, direction marks), which no key of the field types;
// letters and other characters as they are. Every road that adds or finds goods
// reads a symbol from elsewhere through this.
std::string GoodsSymbolOf(std::string_view text);
// The width of the goods symbol, the catalogue's key: a longer symbol names no
// goods and is never cut to one (a cut symbol may be another goods').
int GoodsSymbolWidth();
// Why a symbol read from elsewhere cannot name goods, "" when it can: longer than
// the field. `where` names its row ("w wierszu nr 5").
std::string GoodsSymbolWidthFault(std::string_view symbol, const std::string& where);

// A goods symbol as the year's carry spells it: capitals, Polish letters
// without their marks, only "-", 0-9 and A-Z kept, and a symbol shorter than 5
// characters filled with "-" to 5, as a contractor's is ("ab" is "AB---").
// Empty when nothing is kept. The goods import spells its symbols so too.
std::string CarriedGoodsSymbol(std::string_view symbol);

// Notes a catalogue's symbol under its carried spelling: of several rows
// spelled alike by the carry, the one the carry itself spells so is the goods
// the carry made; otherwise the first noted.
void NoteCarriedSymbol(std::unordered_map<std::string, std::string>& carried, const std::string& symbol);

// Finds the row of a symbol on a cursor over the goods as the roads that bring
// symbols from elsewhere (the opening balance, the take-back, the catalogue's
// new goods) must: a row equal to it in any letter case first, so a year that
// holds two spellings keeps them as two goods; when there is none, the row
// whose symbol the year's carry spells the same (CarriedGoodsSymbol: ŻÓŁWI and
// ZOLWI, ab and AB---), so the carry's fold never splits one goods into two
// rows. The folds of the catalogue are read once, at the first symbol not
// found by letter case; rows added through the same cursor join them by Added.
class GoodsFinder {
public:
    explicit GoodsFinder(qz::data::ClientDataSet& goods) : goods_(goods) {}
    // Moves the cursor to the symbol's row; false (cursor left where it was) when there is none.
    bool Locate(std::string_view symbol);
    // Locate for a line that takes the goods: when the row is found only through
    // the carry's fold, `symbol` becomes the row's own, so the line reaches the
    // goods as the program compares symbols (in capitals).
    bool LocateForLine(std::string& symbol);
    // The row the cursor is on was just added.
    void Added();

private:
    void Remember(const std::string& symbol);
    qz::data::ClientDataSet& goods_;
    bool read_ = false;
    std::unordered_map<std::string, std::string> carried_;  // the carry's fold -> the symbol of its row
};

// The symbols with more than one row once folded, each as its spellings joined
// by " / ", in folded order.
std::vector<std::string> FoldedDuplicateSymbols(qz::data::ClientDataSet& goods);
// Tells the operator which symbols of the catalogue have more than one row
// (nothing when none has); the year opens all the same.
void ReportFoldedDuplicateGoods(qz::data::ClientDataSet& goods);

}  // namespace qz::warehouse
