#include "platform/report/Document.h"

#include <algorithm>

namespace qz::report {

namespace {
// Texts whose tops lie within this distance share a row.
constexpr float kRowTolerance = 0.5f;

// Rows of texts: sorted by top edge, texts whose tops lie near the row's first
// one joined to it, each row sorted left to right.
std::vector<std::vector<const PlacedText*>> RowsOf(const Page& p) {
    std::vector<const PlacedText*> v;
    v.reserve(p.texts.size());
    for (const auto& t : p.texts)
        if (!t.text.empty()) v.push_back(&t);
    std::stable_sort(v.begin(), v.end(), [](const PlacedText* a, const PlacedText* b) { return a->y < b->y; });
    std::vector<std::vector<const PlacedText*>> rows;
    for (const auto* t : v) {
        if (rows.empty() || t->y - rows.back().front()->y > kRowTolerance) rows.emplace_back();
        rows.back().push_back(t);
    }
    for (auto& r : rows)
        std::stable_sort(r.begin(), r.end(), [](const PlacedText* a, const PlacedText* b) { return a->x < b->x; });
    return rows;
}
}  // namespace

std::vector<std::string> Page::Texts() const {
    std::vector<std::string> out;
    for (const auto& row : RowsOf(*this))
        for (const auto* t : row) out.push_back(t->text);
    return out;
}

std::vector<std::vector<std::string>> Page::Rows() const {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : RowsOf(*this)) {
        rows.emplace_back();
        for (const auto* t : row) rows.back().push_back(t->text);
    }
    return rows;
}

std::string Page::Dump() const {
    std::string out;
    for (const auto& row : Rows()) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) out += " | ";
            out += row[i];
        }
        out += '\n';
    }
    return out;
}

}  // namespace qz::report
