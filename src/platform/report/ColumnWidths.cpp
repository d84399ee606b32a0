/*
 * Widens amount columns at the cost of text columns and shifts what the bands draw to match.
 * ColumnEdges turns widths into running positions; Widened takes them before and after the change
 * and, through ForEachBand, carries text and line ends from an old edge to the new one. The
 * table's total width stays the same, since the amounts gain exactly what the texts give.
 */
#include "platform/report/ColumnWidths.h"

#include <algorithm>
#include <cmath>

namespace qz::report {

namespace {

constexpr double kEdgeTolerance = 1e-3;  // mm: an edge this close to a column's edge lies on it

// Calls `f` on every band of the template.
template <class F>
void ForEachBand(ReportTemplate& t, F f) {
    for (auto* b : {&t.reportTitle, &t.pageHeader, &t.columnHeader, &t.pageFooter, &t.reportSummary})
        if (*b) f(**b);
    f(t.master);
    for (auto& g : t.groups) {
        f(g.header);
        f(g.footer);
    }
    if (t.detail) {
        f(t.detail->band);
        if (t.detail->header) f(*t.detail->header);
        if (t.detail->footer) f(*t.detail->footer);
    }
}

}  // namespace

std::vector<double> ColumnEdges(const ReportTemplate& t) {
    std::vector<double> edges{t.columnsX};
    for (const Column& c : t.columns) edges.push_back(edges.back() + c.w);
    return edges;
}

// Both edges must match, so a text over two columns or over part of one gives -1.
int AmountColumnOf(const ReportTemplate& t, const TextObject& o) {
    double left = t.columnsX;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        if (c.kind == ColumnKind::Amount && std::abs(o.x - left) < kEdgeTolerance &&
            std::abs(o.x + o.w - (left + c.w)) < kEdgeTolerance)
            return static_cast<int>(i);
        left += c.w;
    }
    return -1;
}

std::optional<ReportTemplate> Widened(const ReportTemplate& t, const std::vector<double>& needs) {
    const std::size_t n = t.columns.size();
    std::vector<double> extra(n, 0.0);
    double wanted = 0, text = 0;
    // A column without an entry in needs asks for nothing.
    for (std::size_t i = 0; i < n && i < needs.size(); ++i) {
        const Column& c = t.columns[i];
        if (c.kind == ColumnKind::Amount && needs[i] > c.w + kEdgeTolerance) {
            extra[i] = needs[i] - c.w;
            wanted += extra[i];
        }
    }
    for (const Column& c : t.columns)
        if (c.kind == ColumnKind::Text) text += c.w;
    // Without text columns there is no room to take, so this too returns nothing.
    if (wanted <= 0 || text <= 0) return std::nullopt;
    // What the text columns can give; beyond it every amount gets its share.
    const double given = std::min(wanted, text * (1 - kTextKept));
    ReportTemplate wide = t;
    // If an amount of 20 needs 26 and the texts have 50 in all, the 6 are given in full. With
    // texts of 5 only 3 can go, and the amount ends at 23.
    for (std::size_t i = 0; i < n; ++i) {
        Column& c = wide.columns[i];
        if (c.kind == ColumnKind::Amount) c.w += extra[i] * given / wanted;
        else if (c.kind == ColumnKind::Text) c.w -= given * c.w / text;
    }
    const std::vector<double> from = ColumnEdges(t), to = ColumnEdges(wide);
    // An x that lies on no column edge stays where it is.
    auto moved = [&](double x) {
        for (std::size_t k = 0; k < from.size(); ++k)
            if (std::abs(x - from[k]) < kEdgeTolerance) return to[k];
        return x;
    };
    ForEachBand(wide, [&](Band& b) {
        for (TextObject& o : b.texts) {
            // Both ends are worked out before o.x changes, as the right one depends on the old
            // o.x.
            const double left = moved(o.x), right = moved(o.x + o.w);
            o.x = left;
            o.w = std::max(0.0, right - left);
        }
        for (LineObject& l : b.lines) {
            l.x1 = moved(l.x1);
            l.x2 = moved(l.x2);
        }
    });
    return wide;
}

}  // namespace qz::report
