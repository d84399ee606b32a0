/*
 * Works out VAT columns, dates, booking and stock for warehouse documents on plain values handed
 * in by the caller, keeping no state of its own between calls. RateColumnFor is the common root of
 * the VAT side: both RateForCode and SumDocumentLines go through it. Stock is kept on two levels,
 * per goods in GoodsStockRow and per price layer in LayerState, and both are changed in place, so
 * the order of calls matters. A reopened document's lines are given back first (TakeBackLine,
 * ReserveOwnLines) before BookLine or TakeFromLayer measures new quantities, or they would count
 * twice. FindLayerShortage works apart from the reservations, comparing complete line lists before
 * and after a change.
 */
#include "warehouse/MagDocumentRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/SharedProcedures.h"
#include "platform/os/Text.h"
#include "shared/DateRange.h"

namespace qz::warehouse {

using qz::core::RoundAmount;

// Codes are matched as exact text, so "7" or "zw" ends in None. The same code moves one column
// down from 2011: "05" gives Net05 in 2010 and Net03 in 2011.
RateColumn RateColumnFor(std::string_view code, int year) {
    const bool from2011 = year >= 2011;
    if (code == "22" || code == "23") return RateColumn::Net22;
    if (code == "08") return RateColumn::Net07;
    if (code == "07") return from2011 ? RateColumn::Net05 : RateColumn::Net07;
    if (code == "05") return from2011 ? RateColumn::Net03 : RateColumn::Net05;
    if (code == "03") return from2011 ? RateColumn::None : RateColumn::Net03;
    if (code == "00") return RateColumn::Net00;
    if (code == "ZW") return RateColumn::NetZw;
    return RateColumn::None;
}

VatCodeRate RateForCode(std::string_view code, int year, const YearVatRates& r) {
    // A line takes the rate and the letter of the rate column its code goes to
    // in the year, so the line's VAT, the header's columns and the printout's
    // rows agree: before 2011 "07" is the second rate (7 %) and "05" the third
    // (6 %), from 2011 they are the third and the fourth.
    if (code == "17") return {17, "B", true};
    // "17" has to be answered before this switch, since RateColumnFor gives None for it and the
    // code would come out as unknown.
    switch (RateColumnFor(code, year)) {
        case RateColumn::Net22: return {r.r22, "A", true};
        case RateColumn::Net07: return {r.r07, "C", true};
        case RateColumn::Net05: return {r.r05, "D", true};
        case RateColumn::Net03: return {r.r03, "E", true};
        case RateColumn::Net00: return {0, "F", true};
        case RateColumn::NetZw: return {0, "G", true};
        case RateColumn::None: break;
    }
    return {0, "0", false};
}

// A goods line whose code has no column still counts in sum, vatSum and gross, so the six net
// columns add up to sum only when linesWithoutColumn is 0.
DocumentTotals SumDocumentLines(const std::vector<DocumentLineValues>& lines, int year) {
    DocumentTotals t;
    for (const auto& l : lines) {
        ++t.lineCount;
        if (l.symbol.empty()) continue;
        t.sum += l.net;
        t.vatSum += l.vat;
        t.gross += l.gross;
        const RateColumn c = RateColumnFor(l.vatCode, year);
        if (c == RateColumn::None) {
            ++t.linesWithoutColumn;
            continue;
        }
        // The enum value is the array index, so the order of RateColumn must match net and vat.
        // None (6) lies past the end of net and has to be skipped before this point. Net00 (4) and
        // NetZw (5) have no place in vat, which the size check below keeps out.
        const auto i = static_cast<std::size_t>(c);
        t.net[i] += l.net;
        if (i < t.vat.size()) t.vat[i] += l.vat;
    }
    // Adding and subtracting doubles can leave a tiny remainder, or a minus zero, where the lines
    // cancel out; callers may compare gross with 0 directly.
    if (std::fabs(t.gross) < 0.005) t.gross = 0;
    return t;
}

// The month is checked first, so LastDayOfMonthText is asked only about months 1 to 12.
bool DayExists(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) return false;
    return day <= std::atoi(qz::shared::LastDayOfMonthText(month, year).c_str());
}

namespace {
// Checks the shape only, ten characters with dashes at positions 4 and 7 and digits elsewhere:
// "2024-13-45" passes here and is refused by DayExists. On failure the outputs may be partly
// filled.
bool ParseIso(std::string_view s, int& y, int& m, int& d) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    auto num = [&](std::size_t from, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    return num(0, 4, y) && num(5, 2, m) && num(8, 2, d);
}
}  // namespace

bool VatDateAccepted(std::string_view iso, int dataYear, int documentMonth) {
    int y = 0, m = 0, d = 0;
    if (!ParseIso(iso, y, m, d) || !DayExists(y, m, d)) return false;
    // A March document takes dates from February on. For January the bound is 0, so the whole data
    // year is accepted.
    if (y == dataYear) return m >= documentMonth - 1;
    if (y == dataYear + 1) return true;
    if (y == dataYear - 1) return m == 12;
    return false;
}

// Cuts by position, so the separator may be any single character. Text under ten characters comes
// back unchanged and then fails the length check in VatDateAccepted.
std::string VatDateFromField(std::string_view f, bool ymd) {
    if (f.size() < 10) return std::string(f);
    if (ymd) return std::string(f.substr(0, 4)) + "-" + std::string(f.substr(5, 2)) + "-" + std::string(f.substr(8, 2));
    return std::string(f.substr(6, 4)) + "-" + std::string(f.substr(3, 2)) + "-" + std::string(f.substr(0, 2));
}

bool HasAtMostDecimals(double value, int decimals) {
    const double scaled = std::fabs(value) * std::pow(10.0, decimals);
    // The allowance grows with the value because the rounding error of a double does too. With 4
    // decimals 12.3401 scales to 123401 and passes, while 12.34015 scales to 123401.5, half a unit
    // off, and fails.
    return std::fabs(scaled - std::round(scaled)) < 1e-6 + 1e-12 * scaled;
}

// The checks run independently and can only clear `booked`, never set it again, so one document
// may collect several warnings.
BookingDecision DecideBooking(const BookingFacts& f) {
    BookingDecision b;
    const bool salesOrPurchase = f.group == 10 || f.group == 20;
    if (f.invoiceFieldEnabled && salesOrPurchase && (f.contractor.empty() || f.invoice.empty())) {
        b.booked = false;
        b.missingDataText = "Uzupełnij wymagane dane dla pola: ";
        if (f.invoice.empty()) b.missingDataText += "\rFaktura";
        if (f.contractor.empty()) b.missingDataText += "\rKontrahent";
        // With a zero sum the document is left unbooked without this warning, though the text is
        // still filled in.
        b.warnMissingData = f.documentSum != 0;
    }
    if (f.duplicateInvoice && !f.contractor.empty() && !f.invoice.empty()) {
        // One invoice may cover several receipts: with a sum it is only a warning.
        if (f.documentSum != 0)
            b.warnDuplicateInvoice = true;
        else
            b.booked = false;
    }
    if (f.goodsLineCount == 0) {
        b.booked = false;
        b.warnNoEntries = f.lineCount > 0;
    }
    if (f.stockCutBelowZero) b.booked = false;
    return b;
}

// The limit clears both rounding remainders and a negative result, so taking back more than was
// booked ends at 0.
void TakeBackLine(GoodsStockRow& g, int group, double q) {
    double& v = group == 10 ? g.issued : g.received;
    v -= q;
    if (v < 0.0001) v = 0;
}

// The row is updated at once, so a later line of the same goods sees what earlier lines took. With
// 10 received and 7 issued, a line of 5 is cut to 3 and issued becomes 10; the next line then
// finds 0 on hand.
StockBooking BookLine(GoodsStockRow& g, int group, double q) {
    StockBooking r{q, false, false};
    if (group != 10) {
        g.received += q;
        return r;
    }
    if (g.service) {
        g.issued += q;
        return r;
    }
    // Both sides of the comparison are rounded to four decimals, so a remainder in the subtraction
    // does not cut a line that takes exactly the whole stock.
    const double onHand = RoundAmount(-4, g.received - g.issued);
    if (onHand < 0) {
        r.quantity = 0;
        // A line asking for 0 is not reported as cut, but the negative stock is still flagged.
        r.cut = q != 0;
        r.negativeStock = true;
        return r;
    }
    if (onHand < RoundAmount(-4, q)) {
        r.quantity = onHand;
        r.cut = true;
    }
    g.issued += r.quantity;
    return r;
}

// An exact key wins over one that differs only in letter case, which is why there are two passes.
// The pointer leads into the vector and is lost when the vector grows.
LayerState* FindLayer(std::vector<LayerState>& layers, std::string_view key) {
    for (auto& l : layers)
        if (l.key == key) return &l;
    // The symbol in another letter case is the same layer.
    const std::string folded = qz::os::UpperCase(key);
    for (auto& l : layers)
        if (qz::os::UpperCase(l.key) == folded) return &l;
    return nullptr;
}

void ReserveOwnLines(std::vector<LayerState>& layers, const std::vector<OwnLine>& lines) {
    for (const auto& line : lines) {
        LayerState* l = FindLayer(layers, line.key);
        if (!l) {
            LayerState added;
            added.key = line.key;
            added.symbol = line.symbol;
            added.price = line.price;
            layers.push_back(added);
            // Taken only after push_back, which may move the elements.
            l = &layers.back();
        }
        // Available rises and issued falls by the same quantity. In a layer just added, a line of
        // 4 gives available 4, received 0 and issued -4, so LayersWithStock still lists it.
        l->available = RoundAmount(-4, l->available + line.quantity);
        l->issued = RoundAmount(-4, l->issued - line.quantity);
        // When two lines of the document share a layer, the first one holds it; the second only
        // adds its quantity to available.
        if (l->holderLp < 1 || l->holderLp == line.lp) {
            l->reserved = line.quantity;
            l->holderLp = line.lp;
        }
    }
}

// Only the reservation changes, never `available`. A line asking again is therefore measured
// against the full available quantity, and its new reservation replaces the old one.
LayerTake TakeFromLayer(LayerState* l, int lp, double q) {
    if (!l) return {q, LayerOutcome::NoLayer, 0};
    if (l->holderLp >= 1 && l->holderLp != lp) return {0, LayerOutcome::HeldByOther, l->holderLp};
    LayerTake t{q, LayerOutcome::Taken, 0};
    const double limit = std::max(0.0, l->available);
    // The margin is just under one unit of the fourth decimal: against 5 available, 5.0001 is cut,
    // while a rounding remainder passes.
    if (q > limit + 0.00009) {
        t.quantity = limit;
        t.outcome = LayerOutcome::Cut;
    }
    // A line that ends with practically nothing does not hold the layer, and one that held it
    // before lets it go, so other lines can take from it.
    if (t.quantity > 0.00005) {
        l->reserved = t.quantity;
        l->holderLp = lp;
    } else if (l->holderLp == lp) {
        l->reserved = 0;
        l->holderLp = 0;
    }
    return t;
}

void FreeLayerOf(std::vector<LayerState>& layers, int lp) {
    for (auto& l : layers)
        if (l.holderLp == lp) {
            l.reserved = 0;
            l.holderLp = 0;
        }
}

double LayerState::Left() const { return RoundAmount(-4, available - reserved); }

// Reservations are not looked at, so a layer held by another line is listed too. The pointers lead
// into `layers` and last only while that vector is not resized.
std::vector<const LayerState*> LayersWithStock(const std::vector<LayerState>& layers, std::string_view symbol) {
    std::vector<const LayerState*> out;
    const std::string wanted = qz::os::UpperCase(symbol);
    for (const auto& l : layers)
        if (qz::os::UpperCase(l.symbol) == wanted && l.received > l.issued && l.available > 0) out.push_back(&l);
    std::sort(out.begin(), out.end(), [](const LayerState* a, const LayerState* b) { return a->key < b->key; });
    return out;
}

// Rounding again after the multiplication matters: a product a hair under 251 would be truncated
// to 250 and land in another layer.
long long PriceInGrosze(double price) { return std::llround(RoundAmount(-2, price) * 100); }

namespace {
// A layer: the symbol in capitals and the price in whole grosze.
using LayerId = std::pair<std::string, long long>;
LayerId LayerOf(const LayerLine& l) { return {qz::os::UpperCase(l.symbol), PriceInGrosze(l.price)}; }
// The change a line makes to its layer's stock; a group other than 0, 10 or 20 counts as 0.
double Signed(const LayerLine& l) {
    // A line below zero (left from before quantities were checked) makes no
    // stock, as the layers table leaves it out.
    if (l.quantity < 0) return 0;
    if (l.group == 10) return -l.quantity;
    if (l.group == 0 || l.group == 20) return l.quantity;
    return 0;
}
// Half a unit of the fourth decimal, the precision quantities are rounded to here.
constexpr double kLayerTolerance = 0.00005;
}  // namespace

// Adds up each layer the change touches twice, with the old lines and with the new, and looks for
// one that ends below zero and lower than it was. With 10 received by other lines, an issue raised
// from 4 to 12 takes the layer from 6 to -2, and the shortage offers 10.
std::optional<LayerShortage> FindLayerShortage(const std::vector<LayerLine>& others,
                                               const std::vector<LayerLine>& before,
                                               const std::vector<LayerLine>& after, int editedId) {
    // Both maps get the same keys here, and no later step adds lines to a layer outside them.
    std::map<LayerId, double> was, will;
    for (const auto* side : {&before, &after})
        for (const LayerLine& l : *side)
            if (!l.symbol.empty() && (editedId == 0 || l.id == editedId))
                was.emplace(LayerOf(l), 0), will.emplace(LayerOf(l), 0);
    // Most lines are of goods the change does not touch: a spelling is folded
    // once, and only the lines of the goods concerned are placed in a layer.
    std::set<std::string> concerned;
    for (const auto& [id, sum] : was) concerned.insert(id.first);
    std::unordered_map<std::string, bool> spellings;
    auto concerns = [&](const std::string& symbol) {
        auto it = spellings.find(symbol);
        if (it == spellings.end()) it = spellings.emplace(symbol, concerned.count(qz::os::UpperCase(symbol)) > 0).first;
        return it->second;
    };
    auto count = [&](std::map<LayerId, double>& into, const LayerLine& l) {
        if (l.symbol.empty() || !concerns(l.symbol)) return;
        if (auto it = into.find(LayerOf(l)); it != into.end()) it->second += Signed(l);
    };
    // The other lines go into both sums, so they do not affect whether the layer was lowered, only
    // whether it is below zero.
    for (const LayerLine& l : others) count(was, l), count(will, l);
    for (const LayerLine& l : before) count(was, l);
    for (const LayerLine& l : after) count(will, l);
    auto short_ = [&](const LayerId& id) {
        const auto w = will.find(id);
        if (w == will.end()) return false;
        // A layer at -3 that stays at -3 is no shortage; one that goes from -3 to -4 is.
        return w->second < -kLayerTolerance && w->second < was[id] - kLayerTolerance;
    };
    // The line named: an issue line offered what the layer holds for it (every
    // other line counted), a receipt line with the stock the layer is left with.
    auto named = [&](const LayerLine& l) {
        const double left = will[LayerOf(l)];
        // Adding the quantity back undoes the line's own take: -2 left plus its 12 gives the 10 it
        // could have had.
        if (l.group == 10) return LayerShortage{l.symbol, l.price, RoundAmount(-4, left + l.quantity), l.lp, false};
        return LayerShortage{l.symbol, l.price, RoundAmount(-4, left), l.lp, true};
    };
    if (editedId != 0) {
        // The line being edited, at its new place first, then at the place it left.
        for (const auto* side : {&after, &before})
            for (const LayerLine& l : *side)
                if (l.id == editedId && !l.symbol.empty() && short_(LayerOf(l))) {
                    LayerShortage s = named(l);
                    if (side == &before) {
                        // The layer it left: what the layer is left with, named by the line's LP.
                        s.available = RoundAmount(-4, will[LayerOf(l)]);
                        s.receipt = true;
                        // The line may carry a new LP after the change, and that is the one to
                        // show.
                        for (const LayerLine& a : after)
                            if (a.id == editedId) s.lp = a.lp;
                    }
                    return s;
                }
        return std::nullopt;
    }
    // The line to name: an issue line of the layer first, then a receipt line
    // still in the document, then the receipt line that left it.
    for (const LayerLine& l : after)
        if (!l.symbol.empty() && l.group == 10 && short_(LayerOf(l))) return named(l);
    // Short layers with an issue line in `after` have already returned above, so what lowers the
    // layer here is a receipt reduced, moved or removed. The fields are set outright because the
    // line found in `before` may itself be an issue.
    for (const auto* side : {&after, &before})
        for (const LayerLine& l : *side)
            if (!l.symbol.empty() && short_(LayerOf(l))) {
                LayerShortage s = named(l);
                s.available = RoundAmount(-4, will[LayerOf(l)]);
                s.receipt = true;
                return s;
            }
    return std::nullopt;
}

// Nets the two lists per layer. A receipt of 5 moved from price 2.50 to 2.60 gives -5 at 250 and
// +5 at 260, so it counts as lowered although the total quantity is the same.
bool LowersAnyLayer(const std::vector<LayerLine>& before, const std::vector<LayerLine>& after) {
    std::map<LayerId, double> change;
    for (const LayerLine& l : before)
        if (!l.symbol.empty()) change[LayerOf(l)] -= Signed(l);
    for (const LayerLine& l : after)
        if (!l.symbol.empty()) change[LayerOf(l)] += Signed(l);
    // Half the tolerance: sums that differ only by rounding still count as lowered.
    for (const auto& [id, by] : change)
        if (by < -kLayerTolerance / 2) return true;
    return false;
}

std::string LayerShortageText(const LayerShortage& s) {
    std::string text = "Brak na stanie: " + s.symbol + " cena " + qz::os::FormatAmount(s.price) + " dostępne " +
                       qz::os::FormatAmount(s.available, 4);
    if (s.lp > 0) text += "\rSprawdź zapis w pozycji Lp= " + std::to_string(s.lp);
    return text;
}

std::string DisplayOrder(const std::string& iso, bool ymd, const std::string& separator) {
    // A text too short to be a date is shown as it is; characters after the tenth are ignored.
    if (iso.size() < 10) return iso;
    qz::shared::ShortDate f{ymd, separator.empty() ? "-" : separator};
    return qz::shared::DisplayDate(std::atoi(iso.substr(0, 4).c_str()), std::atoi(iso.substr(5, 2).c_str()),
                                   std::atoi(iso.substr(8, 2).c_str()), f);
}

std::string ProposedInvoiceNumber(int counter, const std::string& yearText) {
    return std::to_string(counter) + "/" + (yearText.size() >= 2 ? yearText.substr(yearText.size() - 2) : yearText);
}

// The steps build on each other: the day is completed, the opening balance forced to 1 January,
// the date checked, the lines redated, and only then are the VAT date and invoice number proposed.
DayFieldOutcome LeaveDayField(const DayFieldInput& in) {
    DayFieldOutcome out;
    out.dayText = in.dayText;
    out.monthText = in.monthText;
    out.documentDate = in.documentDate;
    // The year comes from the document's own date when it has one, so leaving the day field never
    // moves the document to another year.
    const std::string year = in.documentDate.size() >= 4 ? in.documentDate.substr(0, 4) : in.yearText;
    if (out.dayText.empty() || out.dayText[0] == ' ')
        out.dayText = in.documentDate.size() >= 10 ? in.documentDate.substr(8, 2) : "01";
    // A single typed digit is not padded: "5" becomes "01", not "05".
    if (out.dayText.size() < 2 || out.dayText[1] == ' ') out.dayText = "01";
    std::string built = year + "-" + out.monthText + "-" + out.dayText;
    if (in.documentNumber.rfind("00-00", 0) == 0) {
        out.monthText = "01";
        out.dayText = "01";
        built = year + "-01-01";
    }
    int day = 0;
    // Any character that is not a digit drives the value far below zero, where a following digit
    // cannot bring it back ("x5" gives -9995), so DayExists refuses it.
    for (char ch : out.dayText) day = ch >= '0' && ch <= '9' ? day * 10 + (ch - '0') : -1000;
    const int month = std::atoi(out.monthText.c_str());
    if (!DayExists(std::atoi(year.c_str()), month, day)) {
        out.valid = false;
        // Characters 3 and 4 of the number are its month: "20-03" gives "03".
        out.monthText = in.documentNumber.size() >= 5 ? in.documentNumber.substr(3, 2) : out.monthText;
        out.dayText = "01";
        built = year + "-" + out.monthText + "-01";
    }
    // Runs for a refused day as well, so the document and its lines move together to the date put
    // back.
    if (built != in.documentDate) {
        out.documentDate = built;
        out.redateLines = true;
    }
    // After a refused day the VAT date and invoice number stay unset, leaving those fields alone.
    if (!out.valid) return out;
    const std::string shown = DisplayOrder(out.documentDate, in.dateOrderIsYmd, in.dateSeparator);
    if (in.documentVatDate.empty()) out.vatDateText = shown;
    // Until a contractor is chosen the VAT date follows the document date even if it was already
    // filled; later it is proposed only when empty.
    if (in.newWithoutContractor) {
        out.vatDateText = shown;
        if (in.invoiceShownEmpty) out.invoiceNumber = ProposedInvoiceNumber(in.counter, in.yearText);
    }
    return out;
}

// The house number is always followed by a blank, so a flat reads "5 /7" and an address without
// one ends in a blank.
std::string ContractorAddressWithPostOffice(const std::string& kod, const std::string& postOffice,
                                            const std::string& miasto, const std::string& ulica,
                                            const std::string& nrdom, const std::string& nrlok) {
    std::string s = kod + " ";
    if (!postOffice.empty() && postOffice != miasto) s += postOffice + " ";
    s += miasto + " " + ulica + " " + nrdom + " ";
    if (!nrlok.empty()) s += "/" + nrlok;
    return s;
}

bool ContainsTyped(std::string_view text, std::string_view typed) {
    const std::string needle = qz::os::UpperCase(qz::core::RemoveSpaces(typed));
    // Nothing typed, or only blanks, matches every text, so the list stays whole.
    if (needle.empty()) return true;
    return qz::os::UpperCase(text).find(needle) != std::string::npos;
}

std::string InvoiceListPrefix(int group, const std::string& monthText) {
    std::string g = std::to_string(group);
    // Pads to two digits, so group 0 in March gives "00-03".
    if (g.size() < 2) g = "0" + g;
    return g + "-" + monthText;
}

}  // namespace qz::warehouse
