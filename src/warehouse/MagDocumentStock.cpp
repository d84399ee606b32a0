#include "warehouse/MagDocumentStock.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "core/SharedProcedures.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/WorkingContext.h"
#include "platform/os/Text.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::RoundAmount;
using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

// An unfiltered cursor over every line of the year, in the order of their
// slots (a clone takes neither the dataset's link, nor its filter, nor its index).
std::unique_ptr<ClientDataSet> AllLines() { return AppDataModule().cdsNotyM.CloneCursor(); }

// Calls `f` with the unfiltered cursor `all` (AllLines) on each line of document
// `number`, in the order a walk of that cursor meets them. The lines are found
// through the rows of each document number, so a document costs its own lines,
// not the year's.
template <class F>
void ForEachLineOf(ClientDataSet& all, const std::string& number, F&& f) {
    if (number.empty()) {
        for (all.First(); !all.Eof(); all.Next())
            if (all.FieldByName("DOWOD").AsString().empty()) f();
        return;
    }
    for (const qz::data::Bookmark& b : all.RowsWithText("DOWOD", number)) {
        all.GotoBookmark(b);
        f();
    }
}
template <class F>
void ForEachOwnLine(ClientDataSet& all, F&& f) {
    ForEachLineOf(all, Mag().CurrentDocumentNumber, std::forward<F>(f));
}

// The goods row of a symbol (letter case ignored) on an unfiltered cursor.
std::unique_ptr<ClientDataSet> AllGoods() {
    auto g = AppDataModule().cdsKontaM.CloneCursor();
    g->SetMasterSource(nullptr, "", "");
    g->SetFiltered(false);
    return g;
}
bool FindGoods(ClientDataSet& g, const std::string& symbol) { return LocateGoods(g, symbol); }

// The services of the catalogue, each symbol judged over all its rows.
std::set<std::string> CatalogueServices() { return ServiceSymbols(AppDataModule().cdsKontaM); }
bool InServices(const std::set<std::string>& services, const std::string& symbol) {
    return !services.empty() && services.count(qz::os::UpperCase(symbol)) > 0;
}

// A quantity that books nothing: 0 at the four decimals quantities keep.
bool NoQuantity(double q) { return std::fabs(q) < 0.00005; }

int Group() {
    const int g = Mag().DocumentGroupCode;
    return g == 10 || g == 20 ? g : 0;
}

}  // namespace

YearVatRates OpenYearVatRates() {
    YearVatRates r;
    if (Mag().CurrentYear < 2011) r = {22, 7, 6, 3};
    try {
        qz::db::Table p;
        p.Open(YearFolder(), files::YearParams);
        if (p.FindKey({Value(Mag().CurrentYearText)})) {
            r.r22 = p.FieldByName("STVAT22").AsDouble();
            r.r07 = p.FieldByName("STVAT07").AsDouble();
            r.r05 = p.FieldByName("STVAT05").AsDouble();
            r.r03 = p.FieldByName("STVAT03").AsDouble();
        }
    } catch (const std::exception&) {
    }
    return r;
}

DocumentTotals ComputeDocumentTotals() {
    std::vector<DocumentLineValues> lines;
    auto all = AllLines();
    ForEachOwnLine(*all, [&] {
        // The line values as the data module computes them, from the stored
        // quantity, price and rate (never a calculated field left from before a cut).
        const LineValues v = ComputeLineValues(all->FieldByName("ILOSC").AsFloat(), all->FieldByName("CENA").AsFloat(),
                                               all->FieldByName("STVAT").AsFloat(), Mag().PricesGross != 0);
        lines.push_back({all->FieldByName("SYMBTOW").AsString(), all->FieldByName("OPISVAT").AsString(), v.net, v.vat,
                         v.gross});
    });
    const DocumentTotals t = SumDocumentLines(lines, Mag().CurrentYear);
    if (t.linesWithoutColumn > 0) ShowWarning("Uwaga !", kMissingVatRateText);

    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (h.Active() && !h.IsEmpty() && h.FieldByName("DOWOD").AsString() == Mag().CurrentDocumentNumber) {
        if (h.State() == qz::data::DataSetState::Browse) h.Edit();
        for (std::size_t i = 0; i < kNetColumnNames.size(); ++i) h.FieldByName(kNetColumnNames[i]).SetAsFloat(t.net[i]);
        for (std::size_t i = 0; i < kVatColumnNames.size(); ++i) h.FieldByName(kVatColumnNames[i]).SetAsFloat(t.vat[i]);
        h.FieldByName("SUMAD").SetAsFloat(t.sum);
        h.FieldByName("BRUTTO").SetAsFloat(t.gross);
        h.Post();
    }
    Mag().DocumentSum = t.sum;
    Mag().DocumentGross = t.gross;
    return t;
}

int TakeBackStock() {
    WarehouseContext& c = Mag();
    const int group = Group();
    const YearVatRates rates = OpenYearVatRates();
    auto all = AllLines();
    auto goods = AllGoods();
    const std::set<std::string> services = CatalogueServices();
    auto holders = AllGoods();
    GoodsFinder finder(*goods);
    c.EntryLineCounter = 0;
    int lp = 0;
    ForEachOwnLine(*all, [&] {
        ++lp;
        ++c.EntryLineCounter;
        // The line's symbol read as the goods field reads it (no blanks); a goods
        // found only through the carry's fold gives the line its own symbol, so
        // the line's stock and layers are those of the goods the carry made.
        const std::string stored = all->FieldByName("SYMBTOW").AsString();
        std::string symbol = GoodsSymbolOf(stored);
        const bool found = finder.LocateForLine(symbol);
        c.SelectedAccountSymbol = symbol;
        all->Edit();
        if (symbol != stored) all->FieldByName("SYMBTOW").SetAsString(symbol);
        all->FieldByName("LP").SetAsInteger(lp);
        all->FieldByName("DATA").SetAsString(c.DocumentDate);
        if (found) {
            all->FieldByName("NAZWA").SetAsString(goods->FieldByName("NAZWA").AsString() +
                                                  goods->FieldByName("NAZWA_CD").AsString());
            // The line's stock comes back from the row its booking reached (the
            // stored symbol in any letter case: a row spelled with blanks, kept
            // from before symbols were read so); the save books it again where
            // the line now points.
            ClientDataSet& holder = FindGoods(*holders, stored) ? *holders : *goods;
            GoodsStockRow row{holder.FieldByName("STANP").AsFloat(), holder.FieldByName("STANR").AsFloat(),
                              InServices(services, holder.FieldByName("SYMBOL").AsString())};
            TakeBackLine(row, group, all->FieldByName("ILOSC").AsFloat());
            holder.Edit();
            holder.FieldByName(group == 10 ? "STANR" : "STANP").SetAsFloat(group == 10 ? row.issued : row.received);
            holder.Post();
            if (goods->FieldByName("GRTOWUSL").AsString().empty()) {
                goods->Edit();
                goods->FieldByName("GRTOWUSL").SetAsString("1");
                goods->Post();
            }
            const std::string code = goods->FieldByName("VAT").AsString();
            if (all->FieldByName("OPISVAT").AsString() != code) {
                const VatCodeRate r = RateForCode(code, c.CurrentYear, rates);
                if (!r.known) ShowWarning("Uwaga !", kMissingVatRateText);
                c.LineVatRate = r.rate;
                all->FieldByName("STVAT").SetAsFloat(r.rate);
                all->FieldByName("SYMBVAT").SetAsString(r.letter);
                all->FieldByName("OPISVAT").SetAsString(code);
            }
        } else if (qz::os::CharCount(symbol) > 4) {
            qz::core::ShowInformation("Informacja", "Dopisanie brakującego symbolu : " + std::string("\r") + symbol +
                                                        "\r" +
                                                        "Nazwę i inne ustawienia należy uzupełnić w module kont towarów.");
            const std::string code = all->FieldByName("OPISVAT").AsString();
            goods->Append();
            goods->FieldByName("SYMBOL").SetAsString(symbol);
            goods->FieldByName("CENA").SetAsFloat(all->FieldByName("CENA").AsFloat());
            goods->FieldByName("NAZWA").SetAsString("(2)" + symbol);
            goods->FieldByName("NAZWA_CD").SetAsString("");
            goods->FieldByName("JM").SetAsString(all->FieldByName("JM").AsString());
            goods->FieldByName("VAT").SetAsString(code.empty() ? "00" : code);
            goods->FieldByName("STANP").SetAsFloat(0);
            goods->FieldByName("STANR").SetAsFloat(0);
            goods->FieldByName(group == 10 ? "OSTDATAR" : "OSTDATAP").SetAsString(c.DocumentDate);
            goods->FieldByName("OSTDOW").SetAsString(c.CurrentDocumentNumber);
            goods->FieldByName("GRTOWUSL").SetAsString("1");
            goods->FieldByName("NAOPAK").SetAsFloat(all->FieldByName("ILNAOPK").AsFloat());
            goods->Post();
            finder.Added();
        } else if (!symbol.empty()) {
            ShowWarning("Uwaga !", "Błędny symbol : " + symbol + "\r" + "Popraw błędny zapis.");
        }
        all->Post();
    });
    // Nothing is written here: the lines are stored with the document's save.
    return lp;
}

std::string FirstLineWithMissingGoods() {
    auto all = AllLines();
    auto goods = AllGoods();
    std::string missing;
    ForEachOwnLine(*all, [&] {
        const std::string symbol = all->FieldByName("SYMBTOW").AsString();
        if (missing.empty() && !symbol.empty() && !FindGoods(*goods, symbol)) missing = symbol;
    });
    return missing;
}

// --- Price layers ------------------------------------------------------------------------

namespace {

int GroupOfNumber(std::string_view number) {
    if (number.size() < 2 || number[0] < '0' || number[0] > '9' || number[1] < '0' || number[1] > '9') return -1;
    return (number[0] - '0') * 10 + (number[1] - '0');
}

// The symbols of services, upper-cased: their lines take no stock.
std::set<std::string> ServiceSymbols() { return CatalogueServices(); }

LayerLine LayerLineOf(ClientDataSet& l, int group) {
    return {l.FieldByName("SYMBTOW").AsString(), l.FieldByName("CENA").AsFloat(), l.FieldByName("ILOSC").AsFloat(),
            group, static_cast<int>(l.FieldByName("LP").AsInteger()), static_cast<int>(l.FieldByName("IDNOTY").AsInteger())};
}

}  // namespace

namespace {
// A line of Notym.db with a goods symbol, with its document and its symbol as
// the services' set holds it.
struct StoredLine {
    std::string dowod, folded;
    LayerLine line;
};
std::vector<StoredLine> ReadAllStoredLines() {
    std::vector<StoredLine> out;
    try {
        qz::db::Query q(YearFolder());
        // In the table's row order, which decides the line a shortage names (an
        // index holding these fields would otherwise give its own order).
        q.SetSQL("SELECT DOWOD, SYMBTOW, CENA, ILOSC, LP, IDNOTY FROM Notym WHERE SYMBTOW <> '' ORDER BY rowid");
        q.ForEachRow([&](const qz::db::StreamRow& r) {
            const std::string dowod(r.Text(0)), symbol(r.Text(1));
            out.push_back({dowod, qz::os::UpperCase(symbol),
                           {symbol, r.Real(2), r.Real(3), GroupOfNumber(dowod), static_cast<int>(r.Int(4)),
                            static_cast<int>(r.Int(5))}});
        });
    } catch (const std::exception&) {
        // A year without its lines table holds no stored lines.
    }
    return out;
}
// The stored lines read once for the fields of an open document form (see
// StoredLinesReading), and whether a check must read the table all the same.
struct StoredLinesSnapshot {
    bool read = false;
    std::vector<StoredLine> lines;
};
StoredLinesSnapshot* gSnapshot = nullptr;
int gReadTable = 0;
struct ReadTheTable {
    ReadTheTable() { ++gReadTable; }
    ~ReadTheTable() { --gReadTable; }
};
}  // namespace

StoredLinesReading::StoredLinesReading() {
    if (!gSnapshot) {
        gSnapshot = new StoredLinesSnapshot;
        owner_ = true;
    }
}
StoredLinesReading::~StoredLinesReading() {
    if (!owner_) return;
    delete gSnapshot;
    gSnapshot = nullptr;
}

// Reads the lines of Notym.db: `into` gives the list a document's lines go to
// (none: left out). Services are left out as the catalogue has them now.
void ReadStoredLines(const std::function<std::vector<LayerLine>*(const std::string&)>& into) {
    const std::set<std::string> services = ServiceSymbols();
    auto take = [&](const StoredLine& s) {
        std::vector<LayerLine>* out = into(s.dowod);
        if (out && (services.empty() || !services.count(s.folded))) out->push_back(s.line);
    };
    if (gSnapshot && gReadTable == 0) {
        if (!gSnapshot->read) {
            gSnapshot->lines = ReadAllStoredLines();
            gSnapshot->read = true;
        }
        for (const StoredLine& s : gSnapshot->lines) take(s);
        return;
    }
    for (const StoredLine& s : ReadAllStoredLines()) take(s);
}

namespace {
// Whether the headers dataset holds document `dowod` booked (KSIEGN 1 on any
// header of that number), found through the rows of each number.
bool HeaderBooked(ClientDataSet& headers, const std::string& dowod) {
    for (const qz::data::Bookmark& b : headers.RowsWithText("DOWOD", dowod)) {
        const Value k = headers.FieldValueAt(b, "KSIEGN");
        if (!k.IsNull() && k.AsInt() == 1) return true;
    }
    return false;
}

// The stored lines a document's layers are judged on, read through the lines'
// indexes instead of the whole table: the document's own lines as stored (by
// its number) and the other documents' lines of the goods it touches (by the
// symbol folded). `symbols` (folded) are the goods of its lines as the form
// holds them; the goods of its stored lines join them. The lines of other goods
// never change a layer of these, so the judgement is the one a reading of the
// year gives. Lines come in the table's row order, services left out;
// `counted` says which other documents count.
void ReadTouchedStoredLines(const std::string& number, std::set<std::string> symbols,
                            const std::function<bool(const std::string&)>& isService,
                            const std::function<bool(const std::string&)>& counted, LayerLines& out,
                            const std::function<bool(const std::string&)>& alsoCounted = {},
                            std::vector<LayerLine>* alsoOthers = nullptr) {
    try {
        qz::db::Table t;
        t.Open(YearFolder(), files::Lines);
        const int dowod = t.FieldIndex("DOWOD"), symbol = t.FieldIndex("SYMBTOW"), price = t.FieldIndex("CENA"),
                  quantity = t.FieldIndex("ILOSC"), lp = t.FieldIndex("LP"), id = t.FieldIndex("IDNOTY");
        if (dowod < 0 || symbol < 0 || price < 0 || quantity < 0 || lp < 0 || id < 0) return;
        auto line = [&](const qz::db::Table::RowReader& r, std::string_view dw) {
            return LayerLine{std::string(r.Text(symbol)), r.Real(price), r.Real(quantity), GroupOfNumber(dw),
                             static_cast<int>(r.Int(lp)), static_cast<int>(r.Int(id))};
        };
        if (!number.empty())
            t.ForEachRowWhereEqual(t.Fields()[std::size_t(dowod)].name, Value(number), true,
                                   [&](const qz::db::Table::RowReader& r) {
                if (r.Text(dowod) != number || r.Text(symbol).empty()) return;
                const std::string folded = qz::os::UpperCase(r.Text(symbol));
                symbols.insert(folded);
                if (isService(folded)) return;
                out.stored.push_back(line(r, number));
            });
        for (const std::string& folded : symbols) {
            if (folded.empty() || isService(folded)) continue;
            t.ForEachRowWhereEqual(t.Fields()[std::size_t(symbol)].name, Value(folded), true,
                                   [&](const qz::db::Table::RowReader& r) {
                const std::string_view dw = r.Text(dowod);
                if (dw == number || qz::os::UpperCase(r.Text(symbol)) != folded) return;
                const std::string other(dw);
                if (counted(other)) out.others.push_back(line(r, dw));
                if (alsoOthers && alsoCounted(other)) alsoOthers->push_back(line(r, dw));
            });
        }
    } catch (const std::exception&) {
        // A year without its lines table holds no stored lines.
    }
}
}  // namespace

namespace {
// CollectLayerLines; with `booked`, the same with the other lines of booked
// documents alone goes there from the same reading (judged on the table only).
LayerLines CollectLayerLinesAnd(const std::string& number, bool bookedOnly, const std::string& alsoSymbol,
                                LayerLines* booked);
}  // namespace

LayerLines CollectLayerLines(const std::string& number, bool bookedOnly, const std::string& alsoSymbol) {
    return CollectLayerLinesAnd(number, bookedOnly, alsoSymbol, nullptr);
}

namespace {
LayerLines CollectLayerLinesAnd(const std::string& number, bool bookedOnly, const std::string& alsoSymbol,
                                LayerLines* alsoBooked) {
    LayerLines out;
    const int group = GroupOfNumber(number);
    // Services are judged for the symbols met only, through the catalogue's index.
    std::map<std::string, bool> serviceOf;
    auto isService = [&](const std::string& folded) {
        auto it = serviceOf.find(folded);
        if (it == serviceOf.end())
            it = serviceOf.emplace(folded, SymbolIsService(AppDataModule().cdsKontaM, folded)).first;
        return it->second;
    };
    // The document's own lines as the form holds them.
    std::set<std::string> symbols;
    auto all = AllLines();
    ForEachLineOf(*all, number, [&] {
        const std::string symbol = all->FieldByName("SYMBTOW").AsString();
        if (symbol.empty() || isService(qz::os::UpperCase(symbol))) return;
        symbols.insert(qz::os::UpperCase(symbol));
        out.own.push_back(LayerLineOf(*all, group));
    });
    if (!(gSnapshot && gReadTable == 0)) {
        // The document judged on the table as it is: the lines of the goods it touches.
        if (!alsoSymbol.empty()) symbols.insert(qz::os::UpperCase(alsoSymbol));
        ClientDataSet& headers = AppDataModule().cdsKPRnagT;
        std::map<std::string, bool> booked;
        auto isBooked = [&](const std::string& dowod) {
            if (!headers.Active()) return false;
            auto it = booked.find(dowod);
            if (it == booked.end()) it = booked.emplace(dowod, HeaderBooked(headers, dowod)).first;
            return it->second;
        };
        if (!alsoBooked) {
            ReadTouchedStoredLines(number, std::move(symbols), isService, [&](const std::string& dowod) {
                return !bookedOnly || isBooked(dowod);
            }, out, nullptr);
            return out;
        }
        ReadTouchedStoredLines(number, std::move(symbols), isService, [&](const std::string&) { return true; }, out,
                               [&](const std::string& dowod) { return isBooked(dowod); }, &alsoBooked->others);
        alsoBooked->own = out.own;
        alsoBooked->stored = out.stored;
        return out;
    }
    // Every other line as stored (the layers are built from the same table).
    std::set<std::string> booked;
    if (bookedOnly) {
        auto h = AppDataModule().cdsKPRnagT.CloneCursor();
        h->SetFiltered(false);
        for (h->First(); !h->Eof(); h->Next())
            if (!h->FieldByName("KSIEGN").IsNull() && h->FieldByName("KSIEGN").AsInteger() == 1)
                booked.insert(h->FieldByName("DOWOD").AsString());
    }
    // One reading of the table (kept while the form is open) gives the other
    // documents' lines and the document's own lines as stored.
    ReadStoredLines([&](const std::string& dowod) -> std::vector<LayerLine>* {
        if (dowod == number) return &out.stored;
        return !bookedOnly || booked.count(dowod) ? &out.others : nullptr;
    });
    if (alsoBooked) *alsoBooked = CollectLayerLinesAnd(number, true, alsoSymbol, nullptr);
    return out;
}
}  // namespace

std::vector<LayerLine> StoredLayerLines(const std::string& number) {
    std::vector<LayerLine> out;
    ReadStoredLines([&](const std::string& dowod) { return dowod == number ? &out : nullptr; });
    return out;
}

void ShowLayerShortage(const LayerShortage& s) {
    // An issue line without a price has chosen no layer: there is none at its
    // price, and a price of 0,00 is not named.
    if (!s.receipt && PriceInGrosze(s.price) == 0 && s.available <= 0.00005) {
        ShowWarning("UWAGA BŁĄD !", "Nie znaleziono symolu o podanej cenie \rlub towar w tej cennie został już "
                                    "całkowicie rozchodowany.");
        return;
    }
    ShowWarning("Uwaga !", LayerShortageText(s));
}

std::optional<LayerShortage> LineChangeShortage(int id, double price, double quantity, bool removed,
                                                const std::string& symbol) {
    return LineChangeShortage(CollectLayerLines(Mag().CurrentDocumentNumber, false, symbol), id, price, quantity,
                              removed, symbol);
}

std::optional<LayerShortage> LineChangeShortage(const LayerLines& lines, int id, double price, double quantity,
                                                bool removed, const std::string& symbol) {
    const std::string& number = Mag().CurrentDocumentNumber;
    // A line moved to a service leaves the layers.
    bool toService = false;
    if (!symbol.empty()) {
        toService = SymbolIsService(AppDataModule().cdsKontaM, symbol);
    }
    std::vector<LayerLine> after;
    bool found = false;
    for (const LayerLine& l : lines.own) {
        if (l.id != id) {
            after.push_back(l);
            continue;
        }
        found = true;
        if (removed || toService) continue;
        LayerLine changed = l;
        if (!symbol.empty()) changed.symbol = symbol;
        changed.price = price;
        changed.quantity = quantity;
        after.push_back(changed);
    }
    if (!found && !removed && !toService && !symbol.empty()) {
        // A line of a service made goods: it enters the layers.
        auto l = AllLines();
        if (l->Locate("IDNOTY", {Value(std::int64_t(id))}))
            after.push_back({symbol, price, quantity, GroupOfNumber(number),
                             static_cast<int>(l->FieldByName("LP").AsInteger()), id});
    }
    // Judged against the document as stored, as its save is: the form's own
    // unsaved lines never stop their own undoing.
    return FindLayerShortage(lines.others, lines.stored, after, id);
}

std::optional<LayerShortage> ServiceToGoodsShortage(const std::string& symbol) {
    // The kind is stored at once, so it is judged on the lines as stored (a
    // document open in the form counts as it was stored; its save is judged on
    // its own): all lines, and the booked documents' lines alone.
    const std::string wanted = qz::os::UpperCase(symbol);
    std::vector<LayerLine> lines, booked;
    std::set<std::string> bookedDocuments;
    {
        auto h = AppDataModule().cdsKPRnagT.CloneCursor();
        h->SetFiltered(false);
        for (h->First(); !h->Eof(); h->Next())
            if (!h->FieldByName("KSIEGN").IsNull() && h->FieldByName("KSIEGN").AsInteger() == 1)
                bookedDocuments.insert(h->FieldByName("DOWOD").AsString());
    }
    try {
        // The goods' lines, through the lines' index on the symbol folded.
        qz::db::Table t;
        t.Open(YearFolder(), files::Lines);
        const int dowodField = t.FieldIndex("DOWOD"), symbolField = t.FieldIndex("SYMBTOW"),
                  price = t.FieldIndex("CENA"), quantity = t.FieldIndex("ILOSC"), id = t.FieldIndex("IDNOTY");
        if (!wanted.empty() && dowodField >= 0 && symbolField >= 0 && price >= 0 && quantity >= 0 && id >= 0)
            t.ForEachRowWhereEqual(t.Fields()[std::size_t(symbolField)].name, Value(wanted), true,
                                   [&](const qz::db::Table::RowReader& r) {
                const std::string dowod(r.Text(dowodField));
                if (qz::os::UpperCase(r.Text(symbolField)) != wanted) return;
                const LayerLine l{std::string(r.Text(symbolField)), r.Real(price), r.Real(quantity),
                                  GroupOfNumber(dowod), 0, static_cast<int>(r.Int(id))};
                lines.push_back(l);
                if (bookedDocuments.count(dowod)) booked.push_back(l);
            });
    } catch (const std::exception&) {
        // A year without its lines table holds no lines.
    }
    // As a service none of them counted: every layer they make starts from nothing.
    auto s = FindLayerShortage({}, {}, lines);
    if (!s) s = FindLayerShortage({}, {}, booked);
    if (s) s->lp = 0;
    return s;
}

namespace {
// Whether the document in hand was stored booked (KSIEGN of its first header).
bool StoredBooked(const std::string& number) {
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    return h.Active() && HeaderBooked(h, number);
}
}  // namespace

std::optional<LayerShortage> CheckDocumentLayers(const SaveForecast& forecast) {
    // The save is judged on the table as it is now.
    const ReadTheTable fresh;
    const std::string& number = Mag().CurrentDocumentNumber;
    // Reports and the closing count booked documents only: a document that is
    // or was booked is also judged on them, as booking from the list is. One
    // reading gives the lines of both judgements.
    const bool wasBooked = StoredBooked(number);
    const bool judgeBooked = wasBooked || forecast.booked;
    LayerLines booked;
    const LayerLines lines = CollectLayerLinesAnd(number, false, {}, judgeBooked ? &booked : nullptr);
    const std::vector<LayerLine>& stored = lines.stored;
    auto shortage = FindLayerShortage(lines.others, stored, lines.own);
    if (!shortage && judgeBooked) {
        std::vector<LayerLine> saved;
        if (forecast.booked) {
            saved = booked.own;
            for (LayerLine& l : saved)
                if (const auto q = forecast.quantities.find(l.id); q != forecast.quantities.end()) l.quantity = q->second;
        }
        const std::vector<LayerLine> none;
        shortage = FindLayerShortage(booked.others, wasBooked ? stored : none, saved);
    }
    if (shortage) ShowLayerShortage(*shortage);
    return shortage;
}

StockSaveResult BookDocumentStock() {
    WarehouseContext& c = Mag();
    const int group = Group();
    StockSaveResult res;
    auto all = AllLines();
    auto goods = AllGoods();
    const std::set<std::string> services = CatalogueServices();
    int lp = 0;
    ForEachOwnLine(*all, [&] {
        ++res.lineCount;
        const std::string symbol = all->FieldByName("SYMBTOW").AsString();
        c.SelectedAccountSymbol = symbol;
        all->Edit();
        ++lp;
        all->FieldByName("LP").SetAsInteger(lp);
        all->FieldByName("DATA").SetAsString(c.DocumentDate);
        // A line cut to 0 (refused in the form or here) makes no entry.
        double kept = all->FieldByName("ILOSC").AsFloat();
        if (FindGoods(*goods, symbol)) {
            const double quantity = kept;
            const double price = all->FieldByName("CENA").AsFloat();
            c.LinePrice = price;
            GoodsStockRow row{goods->FieldByName("STANP").AsFloat(), goods->FieldByName("STANR").AsFloat(),
                              InServices(services, symbol)};
            const StockBooking b = BookLine(row, group, quantity);
            kept = b.quantity;
            goods->Edit();
            if (group == 10) {
                goods->FieldByName("STANR").SetAsFloat(row.issued);
                if (b.cut) {
                    all->FieldByName("ILOSC").SetAsFloat(b.quantity);
                    ++res.cutLines;
                    ShowWarning("Uwaga !", "-Przekroczenie lub zerowy stan varororowy.\r-Sprawdź zapis w pozycji Lp= " +
                                               std::to_string(lp) + "  " + "\r" + "-Nazwa : " +
                                               all->FieldByName("NAZWA").AsString() + "\r\r" +
                                               "-Odśwież zapisy w planie kont - WDR 150 Analityka" + "\r" +
                                               " i ponownie wejdź do dowodu.");
                }
                if (b.negativeStock) res.negativeStock = true;
                if (goods->FieldByName("OSTDATAR").AsString() < c.DocumentDate)
                    goods->FieldByName("OSTDATAR").SetAsString(c.DocumentDate);
            } else {
                goods->FieldByName("STANP").SetAsFloat(row.received);
                if (goods->FieldByName("OSTDATAP").AsString() < c.DocumentDate)
                    goods->FieldByName("OSTDATAP").SetAsString(c.DocumentDate);
                goods->FieldByName("CENA").SetAsFloat(price);
                double minPrice = goods->FieldByName("Mincena").AsFloat();
                double maxPrice = goods->FieldByName("Maxcena").AsFloat();
                if (price > 0.001) {
                    if (minPrice == 0 || minPrice > price + 0.001) minPrice = price;
                    if (price > maxPrice - 0.001) maxPrice = price;
                }
                goods->FieldByName("Mincena").SetAsFloat(minPrice);
                goods->FieldByName("Maxcena").SetAsFloat(maxPrice);
            }
            goods->FieldByName("OSTDOW").SetAsString(c.CurrentDocumentNumber);
            goods->Post();
        }
        if (!symbol.empty() && !NoQuantity(kept)) ++res.goodsLineCount;
        all->Post();
    });
    // The header's columns and sums follow the quantities as saved.
    res.totals = ComputeDocumentTotals();
    return res;
}

}  // namespace qz::warehouse

namespace qz::warehouse {

namespace {
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
std::string DisplayDate(const std::string& iso) {
    return DisplayOrder(iso, Mag().DateOrderIsYmd, Mag().DateSeparator);
}
}  // namespace

namespace {
// The booking the save will decide, read from the form before anything is
// booked: the catalogue's stock is booked on copies, so an issue cut to the
// stock (and one unbooked by a negative stock) is foreseen, with the
// quantities its lines will be saved with.
SaveForecast ForecastSave(const DocumentEntry& e, bool duplicateInvoice) {
    SaveForecast out;
    const int group = Group();
    BookingFacts f;
    f.group = group;
    f.invoiceFieldEnabled = e.invoiceFieldEnabled;
    f.contractor = Trimmed(e.contractor);
    f.invoice = Trimmed(e.invoice);
    f.duplicateInvoice = duplicateInvoice;
    std::map<std::string, GoodsStockRow> rows;
    std::vector<DocumentLineValues> values;
    auto goods = AllGoods();
    auto all = AllLines();
    const std::set<std::string> services = CatalogueServices();
    ForEachOwnLine(*all, [&] {
        ++f.lineCount;
        const std::string symbol = all->FieldByName("SYMBTOW").AsString();
        if (symbol.empty()) return;
        if (!FindGoods(*goods, symbol)) {
            if (!NoQuantity(all->FieldByName("ILOSC").AsFloat())) ++f.goodsLineCount;
            return;
        }
        const std::string key = qz::os::UpperCase(symbol);
        auto it = rows.find(key);
        if (it == rows.end())
            it = rows.emplace(key, GoodsStockRow{goods->FieldByName("STANP").AsFloat(),
                                                 goods->FieldByName("STANR").AsFloat(), InServices(services, symbol)})
                     .first;
        const StockBooking b = BookLine(it->second, group, all->FieldByName("ILOSC").AsFloat());
        if (!NoQuantity(b.quantity)) ++f.goodsLineCount;
        if (b.negativeStock) f.stockCutBelowZero = true;
        out.quantities[static_cast<int>(all->FieldByName("IDNOTY").AsInteger())] = b.quantity;
        // The sum the save will write, from the quantities it keeps (the form's
        // sum may still be that of a field not yet left).
        const LineValues v = ComputeLineValues(b.quantity, all->FieldByName("CENA").AsFloat(),
                                               all->FieldByName("STVAT").AsFloat(), Mag().PricesGross != 0);
        values.push_back({symbol, all->FieldByName("OPISVAT").AsString(), v.net, v.vat, v.gross});
    });
    f.documentSum = SumDocumentLines(values, Mag().CurrentYear).sum;
    out.booked = DecideBooking(f).booked;
    return out;
}
}  // namespace

DocumentCheck CheckDocument(DocumentEntry& e) {
    WarehouseContext& c = Mag();
    DocumentCheck r;
    // Day of issue.
    if (e.dayText.empty() || e.dayText[0] == ' ') e.dayText = c.DocumentDate.size() >= 10 ? c.DocumentDate.substr(8, 2) : "";
    const int day = e.dayText.size() >= 2 && e.dayText[1] != ' ' ? std::atoi(e.dayText.c_str()) : 0;
    const int year = std::atoi(c.DataYearText.c_str());
    const int month = c.DocumentDate.size() >= 7 ? std::atoi(c.DocumentDate.substr(5, 2).c_str()) : 0;
    if (day < 1 || !DayExists(year, month, day)) {
        if (e.dayText.size() < 2 || e.dayText[1] == ' ') e.dayText = "01";
        r.refused = true;
        r.focus = DocumentCheck::Focus::Day;
        ShowWarning("Uwaga BŁĄD !", "Brak pola lub błędnie wprowadzone : DZIEŃ KSIĘGOWANIA DOWODU.");
        return r;
    }
    // The VAT (settlement) date.
    if (e.vatDateField.empty() || e.vatDateField[0] == ' ') e.vatDateField = DisplayDate(c.DocumentDate);
    r.vatDateIso = VatDateFromField(e.vatDateField, c.DateOrderIsYmd);
    if (!VatDateAccepted(r.vatDateIso, year, month)) {
        const std::string typed = e.vatDateField;
        e.vatDateField = DisplayDate(c.DocumentDate);
        r.refused = true;
        r.focus = DocumentCheck::Focus::VatDate;
        ShowWarning("UWAGA !", "Błędna data : " + typed + " w polu : DATA ROZLICZENIA VAT" + "\r\r" +
                                   "Jeśli data rozliczenia jest wcześniejsza niż data wystwienia dokumentu," + "\r" +
                                   "możliwe jest wprowadzenie daty mniejszej tylko o jeden miesiąc." + "\r\r" +
                                   "Program zmieni datę rozliczenia na datę wystwienia : " + c.DocumentDate);
        return r;
    }
    // The contractor's invoice number in another document.
    const std::string contractor = Trimmed(e.contractor), invoice = Trimmed(e.invoice);
    ClientDataSet& links = AppDataModule().cdsFakt_kontrahT;
    if (!contractor.empty() && !invoice.empty() && links.Active()) {
        // The links of that invoice number, not the year's links.
        for (const qz::data::Bookmark& b : links.RowsWithText("Faktura", invoice)) {
            const std::string dowod = links.FieldValueAt(b, "Dowod").AsString();
            if (links.FieldValueAt(b, "Symbolkl").AsString() != contractor || dowod == c.CurrentDocumentNumber)
                continue;
            r.duplicateInvoice = true;
            if (c.DocumentSum != 0)
                ShowWarning("UWAGA !", "Podany symbol faktury dla kontrahenta <" + contractor + "> już istnieje." + "\r" +
                                           "Sprawdź dowód : " + dowod + "\r" +
                                           "Z dnia: " + links.FieldValueAt(b, "DataD").AsString() + "\r" +
                                           "Wprowadź inny symbol faktury lub zapisz ponownie.");
            break;
        }
    }
    // Goods that left the catalogue: reported before any stock changes.
    r.missingGoods = FirstLineWithMissingGoods();
    if (!r.missingGoods.empty()) {
        r.refused = true;
        r.focus = DocumentCheck::Focus::Lines;
        ShowWarning("UWAGA !", std::string("Brak towaru o symbolu : ") + "\r" + r.missingGoods);
        return r;
    }
    // No line may take a price layer below zero (checked before anything is stored).
    if (CheckDocumentLayers(ForecastSave(e, r.duplicateInvoice))) {
        r.refused = true;
        r.focus = DocumentCheck::Focus::Lines;
    }
    return r;
}

bool SaveDocument(DocumentEntry& e, DocumentCheck* result) {
    WarehouseContext& c = Mag();
    const DocumentCheck check = CheckDocument(e);
    if (result) *result = check;
    if (check.refused) return false;
    // The day typed in the header dates the document.
    if (c.DocumentDate.size() >= 10 && e.dayText.size() == 2) c.DocumentDate = c.DocumentDate.substr(0, 8) + e.dayText;
    const int group = Group();
    const StockSaveResult stock = BookDocumentStock();
    const DocumentTotals& totals = stock.totals;

    BookingFacts facts;
    facts.group = group;
    facts.invoiceFieldEnabled = e.invoiceFieldEnabled;
    facts.contractor = Trimmed(e.contractor);
    facts.invoice = Trimmed(e.invoice);
    facts.duplicateInvoice = check.duplicateInvoice;
    facts.documentSum = totals.sum;
    facts.lineCount = stock.lineCount;
    facts.goodsLineCount = stock.goodsLineCount;
    facts.stockCutBelowZero = stock.negativeStock;
    const BookingDecision booking = DecideBooking(facts);
    if (booking.warnMissingData)
        ShowWarning("Uwaga !!! ", booking.missingDataText + "\r\r" + "Dokument nie zostanie zaksięgowany.");
    if (booking.warnNoEntries)
        ShowWarning("UWAGA !", "Brak zapisów księgowych.\rDokument nie zostanie zaksięgowany.\r\rPonownie wczytaj aby "
                               "uzupełnić brakujące zapisy \rlub usuń z listy dokumentów.");

    TdmMain& dm = AppDataModule();
    ClientDataSet& h = dm.cdsKPRnagT;
    if (!h.Locate("DOWOD", {Value(c.CurrentDocumentNumber)})) return false;
    h.Edit();
    c.DocumentText = e.description;
    h.FieldByName("TEKST").SetAsString(e.description);
    h.FieldByName("KSIEGN").SetAsInteger(booking.booked ? 1 : 0);
    h.FieldByName("WYB").SetAsString(booking.booked ? "+" : "-");
    h.FieldByName("SUMAD").SetAsFloat(totals.sum);
    h.FieldByName("BRUTTO").SetAsFloat(totals.gross);
    h.FieldByName("DATAD").SetAsString(c.DocumentDate);
    c.DocumentVatDate = check.vatDateIso;
    h.FieldByName("DATAR").SetAsString(check.vatDateIso);
    h.FieldByName("DYSP").SetAsString(c.OperatorCode);
    const bool own = h.FieldByName("DSTRANSPOZ").AsString() == "000";
    h.FieldByName("DSPOZOSN").SetAsFloat(own ? totals.sum : 0);
    h.FieldByName("DSPOZOSV").SetAsFloat(own ? totals.vatSum : 0);
    if (e.counter) h.FieldByName("NRPZWZ").SetAsInteger(*e.counter);
    const std::string invoice = Trimmed(e.invoice);
    h.FieldByName("DFAKTZ").SetAsString(invoice.empty() ? std::to_string(h.FieldByName("NRPZWZ").AsInteger()) : invoice);
    h.FieldByName("SUMAP").SetAsFloat(group == 10 ? 0 : totals.sum);
    h.FieldByName("SUMAR").SetAsFloat(group == 10 ? totals.sum : 0);
    h.FieldByName("DSYMBOLKL").SetAsString(group == 0 ? "" : Trimmed(e.contractor));
    h.Post();
    c.CurrentContractorSymbol = group == 0 ? "" : Trimmed(e.contractor);

    if (group != 0 && !c.CurrentContractorSymbol.empty() && dm.cdsKlienciT.Active()) {
        auto k = dm.cdsKlienciT.CloneCursor();
        k->SetFiltered(false);
        if (k->Locate("SYMBOLKL", {Value(c.CurrentContractorSymbol)})) {
            k->Edit();
            k->FieldByName("OSTDATA").SetAsString(c.DocumentDate);
            k->Post();
        }
    }
    // The invoice link of the document (the duplicate check reads it).
    if (group != 0 && dm.cdsFakt_kontrahT.Active()) {
        auto l = dm.cdsFakt_kontrahT.CloneCursor();
        l->SetFiltered(false);
        // The document's link, found through the links of its number.
        const auto own = l->RowsWithText("Dowod", c.CurrentDocumentNumber);
        if (!own.empty()) {
            l->GotoBookmark(own.front());
            l->Edit();
        }
        else {
            l->Append();
            l->FieldByName("Dowod").SetAsString(c.CurrentDocumentNumber);
        }
        l->FieldByName("DataD").SetAsString(c.DocumentDate);
        l->FieldByName("Symbolkl").SetAsString(c.CurrentContractorSymbol);
        l->FieldByName("Faktura").SetAsString(invoice);
        l->Post();
    }
    // The header, its lines, the goods' stock, the contractor and the invoice link
    // are stored as one unit. A failure is reported and writes none of them: the
    // changes stay in the change logs (written with the year's data); the document
    // is saved all the same, its stock already booked.
    // The layer rule of the stored tables refuses the unit whole: the document
    // stays open with its stock taken back again, as it was before the save.
    if (StoreUnit({&dm.cdsKPRnagT, &dm.cdsNotyM, &dm.cdsKontaM, &dm.cdsKlienciT, &dm.cdsFakt_kontrahT},
                  "Zapis zostanie ponowiony przy zamknięciu roku.") == StoreOutcome::Refused) {
        TakeBackStock();
        ComputeDocumentTotals();
        if (result) {
            result->refused = true;
            result->focus = DocumentCheck::Focus::Lines;
        }
        return false;
    }
    c.DocumentSum = totals.sum;
    c.DocumentGross = totals.gross;
    // The year's last document, as the year list names it: a stored document whose
    // booking day was moved later may now be the latest. A day moved earlier leaves
    // the place as it is, as a delete does.
    qz::core::RaiseLastDocument(c.LastDocumentNumber, c.LastDocumentDate, c.CurrentDocumentNumber, c.DocumentDate);
    return true;
}

}  // namespace qz::warehouse
