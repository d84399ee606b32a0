#pragma once
// The width of each line of a laid-out text as the page draws it: the parts in
// <b> bold, the rest in the text's own weight. Checks that a text stays inside its
// box read the lines this way, whatever the layout measured.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/report/Document.h"
#include "platform/report/Layout.h"

namespace qz::test {

inline std::vector<double> DrawnLineWidths(const qz::report::PlacedText& t, qz::report::TextMeasurer& m) {
    std::vector<double> widths;
    std::size_t start = 0;
    while (start <= t.text.size()) {
        std::size_t end = t.text.find('\n', start);
        if (end == std::string::npos) end = t.text.size();
        double w = 0;
        for (std::size_t pos = start; pos < end;) {
            bool bold = false;
            std::size_t next = end;
            for (auto [b, e] : t.boldSpans) {
                if (pos >= b && pos < e) {
                    bold = true;
                    next = std::min<std::size_t>(next, e);
                } else if (b > pos) {
                    next = std::min<std::size_t>(next, b);
                }
            }
            w += m.WidthMm(std::string_view(t.text).substr(pos, next - pos), t.fontSize, t.bold || bold);
            pos = next;
        }
        widths.push_back(w);
        start = end + 1;
    }
    return widths;
}

// The text with its line breaks read as blanks: what was printed, wherever it wrapped.
inline std::string OneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

}  // namespace qz::test
