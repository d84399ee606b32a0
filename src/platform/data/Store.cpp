// The row store of a dataset: compact cells, their comparison, and sorting rows by
// an index key.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/data/Internal.h"
#include "platform/os/Text.h"

namespace qz::data {

using Store = ClientDataSet::Store;
using KeyPart = ClientDataSet::KeyPart;

void Store::Permute(const std::vector<std::uint32_t>& order) {
    ForgetTextRows();
    // In place, cycle by cycle (row j takes the old row order[j]), so that no second
    // copy of the cells is ever made.
    std::vector<std::uint64_t> cellTmp(nf);
    std::vector<CellKind> kindTmp(nf);
    std::vector<std::uint8_t> done(order.size(), 0);
    auto move = [&](std::size_t to, std::size_t from) {
        std::memcpy(&cells[to * nf], &cells[from * nf], nf * sizeof(std::uint64_t));
        std::memcpy(&kinds[to * nf], &kinds[from * nf], nf * sizeof(CellKind));
        alive[to] = alive[from];
        status[to] = status[from];
        rowIds[to] = rowIds[from];
    };
    if (nf == 0) {
        // Rows without fields: only the row facts move.
        std::vector<std::uint8_t> a2(order.size()), s2(order.size());
        std::vector<std::int64_t> id2(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            a2[i] = alive[order[i]];
            s2[i] = status[order[i]];
            id2[i] = rowIds[order[i]];
        }
        alive.swap(a2);
        status.swap(s2);
        rowIds.swap(id2);
        ++version;
        return;
    }
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (done[start] || order[start] == start) continue;
        std::memcpy(cellTmp.data(), &cells[start * nf], nf * sizeof(std::uint64_t));
        std::memcpy(kindTmp.data(), &kinds[start * nf], nf * sizeof(CellKind));
        const std::uint8_t a = alive[start], st = status[start];
        const std::int64_t id = rowIds[start];
        std::size_t j = start;
        for (;;) {
            done[j] = 1;
            const std::size_t k = order[j];
            if (k == start) {
                std::memcpy(&cells[j * nf], cellTmp.data(), nf * sizeof(std::uint64_t));
                std::memcpy(&kinds[j * nf], kindTmp.data(), nf * sizeof(CellKind));
                alive[j] = a;
                status[j] = st;
                rowIds[j] = id;
                break;
            }
            move(j, k);
            j = k;
        }
    }
    ++version;
}

namespace {

bool IsNumberKind(CellKind k) { return k == CellKind::Int || k == CellKind::Real || k == CellKind::Bool; }

double AsDouble(const Store& s, std::uint32_t r, std::size_t f) {
    switch (s.Kind(r, f)) {
    case CellKind::Int: return double(s.Int(r, f));
    case CellKind::Real: return s.Real(r, f);
    case CellKind::Bool: return s.Bool(r, f) ? 1.0 : 0.0;
    default: return 0;
    }
}

int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

}  // namespace

int CompareCells(const Store& sa, std::uint32_t ra, std::size_t fa, const Store& sb, std::uint32_t rb, std::size_t fb,
                 bool noCase) {
    const CellKind ka = sa.Kind(ra, fa), kb = sb.Kind(rb, fb);
    const bool an = ka == CellKind::Null, bn = kb == CellKind::Null;
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (ka == CellKind::Text && kb == CellKind::Text) {
        const std::string_view x = sa.Text(ra, fa), y = sb.Text(rb, fb);
        return noCase ? qz::os::CompareNoCase(x, y) : Sign(x.compare(y));
    }
    if (ka == CellKind::Int && kb == CellKind::Int) {
        const std::int64_t x = sa.Int(ra, fa), y = sb.Int(rb, fb);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (IsNumberKind(ka) && IsNumberKind(kb)) {
        const double x = AsDouble(sa, ra, fa), y = AsDouble(sb, rb, fb);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return CompareValues(sa.Get(ra, fa), sb.Get(rb, fb), noCase);
}

int CompareCellValue(const Store& s, std::uint32_t r, std::size_t f, const Value& v, bool noCase) {
    const CellKind k = s.Kind(r, f);
    if (k == CellKind::Text && v.IsText()) {
        const std::string_view x = s.Text(r, f);
        const std::string& y = std::get<std::string>(v.Raw());
        return noCase ? qz::os::CompareNoCase(x, y) : Sign(x.compare(y));
    }
    if (k == CellKind::Null || v.IsNull()) {
        const bool an = k == CellKind::Null, bn = v.IsNull();
        return an == bn ? 0 : (an ? -1 : 1);
    }
    if (k == CellKind::Int && v.IsInt()) {
        const std::int64_t x = s.Int(r, f), y = std::get<std::int64_t>(v.Raw());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return CompareValues(s.Get(r, f), v, noCase);
}

// ---------------------------------------------------------------------------------
// Sorting rows by an index. Every row gets, for each of its first key fields, a
// 128-bit prefix whose order agrees with the comparison of cells: the first 16 bytes
// of a text (ASCII letters folded for a case-insensitive field), or the bits of a
// number arranged to sort as unsigned integers. Rows whose prefixes differ are
// ordered without touching the rows; equal prefixes that may hide a difference
// (longer texts, nulls, large integers) fall back to comparing the cells. Equal
// keys keep the row order.

namespace {

enum class PrefixMode { None, Text, Number };

// The 16-byte prefix of a text as two words; exact when the prefix is the whole text.
void TextPrefix(std::string_view t, bool noCase, bool& exact, std::uint64_t& hi, std::uint64_t& lo) {
    std::uint64_t p[2] = {0, 0};
    const std::size_t n = std::min<std::size_t>(t.size(), 16);
    exact = t.size() <= 16;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == 0) exact = false;  // ties with the padding
        if (noCase) {
            if (c >= 0x80) {
                // Any letter beyond ASCII folds to a code point above every ASCII one.
                p[i / 8] |= std::uint64_t(0x80) << (8 * (7 - i % 8));
                exact = false;
                break;
            }
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        }
        p[i / 8] |= std::uint64_t(c) << (8 * (7 - i % 8));
    }
    hi = p[0];
    lo = p[1];
}

// Lead bytes that a lenient UTF-8 decoder may read as a code point below 0x80.
bool MayDecodeToAscii(std::string_view t) {
    const std::size_t n = std::min<std::size_t>(t.size(), 16);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == 0xC0 || c == 0xC1 || c == 0xE0 || c >= 0xF0) return true;
    }
    return false;
}

std::uint64_t NumberPrefix(const Store& s, std::uint32_t r, std::size_t f, bool& exact) {
    double d;
    exact = true;
    switch (s.Kind(r, f)) {
    case CellKind::Int: {
        const std::int64_t i = s.Int(r, f);
        exact = i >= -(std::int64_t(1) << 53) && i <= (std::int64_t(1) << 53);
        d = double(i);
        break;
    }
    case CellKind::Bool: d = s.Bool(r, f) ? 1.0 : 0.0; break;
    default: d = s.Real(r, f); break;
    }
    if (std::isnan(d)) {
        exact = false;
        return 0;
    }
    if (d == 0) d = 0;  // -0 sorts as 0
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return (b >> 63) ? ~b : (b | (std::uint64_t(1) << 63));
}

template <std::size_t K>
struct SortKey {
    std::uint64_t p[2 * K];  // two words per key field (the second 0 for numbers)
    std::uint32_t row;
    std::uint32_t inexact;  // bit i: prefix i may tie with a different value
};

template <std::size_t K>
void SortByKeys(const Store& s, std::vector<std::uint32_t>& rows, const std::vector<KeyPart>& parts) {
    PrefixMode mode[K];
    for (std::size_t i = 0; i < K; ++i) {
        const std::size_t f = std::size_t(parts[i].field);
        bool text = true, number = true;
        for (std::uint32_t r : rows) {
            const CellKind k = s.Kind(r, f);
            if (k == CellKind::Null) continue;
            if (k == CellKind::Text) {
                number = false;
                if (parts[i].noCase && MayDecodeToAscii(s.Text(r, f))) text = false;
            } else {
                text = false;
            }
            if (!text && !number) break;
        }
        mode[i] = text ? PrefixMode::Text : number ? PrefixMode::Number : PrefixMode::None;
    }
    std::vector<SortKey<K>> keys(rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        auto& k = keys[j];
        const std::uint32_t r = rows[j];
        k.row = r;
        k.inexact = 0;
        for (std::size_t i = 0; i < K; ++i) {
            const std::size_t f = std::size_t(parts[i].field);
            std::uint64_t p = 0, q = 0;
            bool exact = false;
            if (s.IsNull(r, f) || mode[i] == PrefixMode::None) {
                p = 0;
            } else if (mode[i] == PrefixMode::Text) {
                TextPrefix(s.Text(r, f), parts[i].noCase, exact, p, q);
            } else {
                p = NumberPrefix(s, r, f, exact);
            }
            k.p[2 * i] = parts[i].desc ? ~p : p;
            k.p[2 * i + 1] = parts[i].desc ? ~q : q;
            if (!exact) k.inexact |= 1u << i;
        }
    }
    const std::size_t np = parts.size();
    auto less = [&](const SortKey<K>& a, const SortKey<K>& b) {
        for (std::size_t i = 0; i < np; ++i) {
            if (i < K) {
                if (a.p[2 * i] != b.p[2 * i]) return a.p[2 * i] < b.p[2 * i];
                if (a.p[2 * i + 1] != b.p[2 * i + 1]) return a.p[2 * i + 1] < b.p[2 * i + 1];
                if (!((a.inexact | b.inexact) & (1u << i))) continue;
            }
            const auto& part = parts[i];
            int c = CompareCells(s, a.row, std::size_t(part.field), s, b.row, std::size_t(part.field), part.noCase);
            if (c) return part.desc ? c > 0 : c < 0;
        }
        return a.row < b.row;
    };
    // Rows that are in order already (a table fetched in its index order, a link
    // over rows loaded in the same order) cost one pass.
    if (!std::is_sorted(keys.begin(), keys.end(), less)) std::sort(keys.begin(), keys.end(), less);
    for (std::size_t j = 0; j < rows.size(); ++j) rows[j] = keys[j].row;
}

}  // namespace

void SortRows(const Store& s, std::vector<std::uint32_t>& rows, const std::vector<KeyPart>& parts) {
    if (parts.empty()) return;
    switch (std::min<std::size_t>(parts.size(), 4)) {
    case 1: SortByKeys<1>(s, rows, parts); break;
    case 2: SortByKeys<2>(s, rows, parts); break;
    case 3: SortByKeys<3>(s, rows, parts); break;
    default: SortByKeys<4>(s, rows, parts); break;
    }
}

}  // namespace qz::data
