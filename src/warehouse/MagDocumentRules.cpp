#include "warehouse/MagDocumentRules.h"

#include <algorithm>
#include <cmath>

#include "core/SharedProcedures.h"

namespace qz::warehouse {

using qz::core::RoundAmount;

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
    if (code == "22" || code == "23") return {r.r22, "A", true};
    if (code == "17") return {17, "B", true};
    if (code == "08") return {r.r07, "C", true};
    if (code == "07") return {r.r05, "D", true};
    if (code == "05") return {r.r03, "E", true};
    if (code == "03" && year < 2011) return {r.r03, "E", true};
    if (code == "00") return {0, "F", true};
    if (code == "ZW") return {0, "G", true};
    return {0, "0", false};
}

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
        const auto i = static_cast<std::size_t>(c);
        t.net[i] += l.net;
        if (i < t.vat.size()) t.vat[i] += l.vat;
    }
    if (std::fabs(t.gross) < 0.005) t.gross = 0;
    return t;
}

bool DayExists(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : days[month - 1];
    return day <= last;
}

namespace {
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
    if (y == dataYear) return m >= documentMonth - 1;
    if (y == dataYear + 1) return true;
    if (y == dataYear - 1) return m == 12;
    return false;
}

std::string VatDateFromField(std::string_view f, bool ymd) {
    if (f.size() < 10) return std::string(f);
    if (ymd) return std::string(f.substr(0, 4)) + "-" + std::string(f.substr(5, 2)) + "-" + std::string(f.substr(8, 2));
    return std::string(f.substr(6, 4)) + "-" + std::string(f.substr(3, 2)) + "-" + std::string(f.substr(0, 2));
}

bool HasAtMostDecimals(double value, int decimals) {
    const double scaled = std::fabs(value) * std::pow(10.0, decimals);
    return std::fabs(scaled - std::round(scaled)) < 1e-6 + 1e-12 * scaled;
}

BookingDecision DecideBooking(const BookingFacts& f) {
    BookingDecision b;
    const bool salesOrPurchase = f.group == 10 || f.group == 20;
    if (f.invoiceFieldEnabled && salesOrPurchase && (f.contractor.empty() || f.invoice.empty())) {
        b.booked = false;
        b.missingDataText = "Uzupełnij wymagane dane dla pola: ";
        if (f.invoice.empty()) b.missingDataText += "\rFaktura";
        if (f.contractor.empty()) b.missingDataText += "\rKontrahent";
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

void TakeBackLine(GoodsStockRow& g, int group, double q) {
    double& v = group == 10 ? g.issued : g.received;
    v -= q;
    if (v < 0.0001) v = 0;
}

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
    const double onHand = RoundAmount(-4, g.received - g.issued);
    if (onHand < 0) {
        r.quantity = 0;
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

LayerState* FindLayer(std::vector<LayerState>& layers, std::string_view key) {
    for (auto& l : layers)
        if (l.key == key) return &l;
    return nullptr;
}

void ReserveOwnLines(std::vector<LayerState>& layers, const std::vector<OwnLine>& lines) {
    for (const auto& line : lines) {
        LayerState* l = FindLayer(layers, line.key);
        if (!l) {
            layers.push_back({line.key, 0, 0, 0});
            l = &layers.back();
        }
        l->available = RoundAmount(-4, l->available + line.quantity);
        if (l->holderLp < 1 || l->holderLp == line.lp) {
            l->reserved = line.quantity;
            l->holderLp = line.lp;
        }
    }
}

LayerTake TakeFromLayer(LayerState* l, int lp, double q) {
    if (!l) return {q, LayerOutcome::NoLayer, 0};
    if (l->holderLp >= 1 && l->holderLp != lp) return {0, LayerOutcome::HeldByOther, l->holderLp};
    LayerTake t{q, LayerOutcome::Taken, 0};
    const double limit = std::max(0.0, l->available);
    if (q > limit + 0.00009) {
        t.quantity = limit;
        t.outcome = LayerOutcome::Cut;
    }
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

}  // namespace qz::warehouse
