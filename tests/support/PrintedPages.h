#pragma once
// How a laid-out page reads to the eye: where each text's letters are drawn, texts
// whose letters land on each other, texts in type under a legible size, and
// whether a long text is printed whole wherever it wrapped.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/report/Document.h"
#include "platform/report/Layout.h"
#include "support/DrawnWidths.h"

namespace qz::test {

struct Ink {
    double left, top, right, bottom;
};

// The area a text's letters take on the page, as the page draws them: its lines
// one under another from the box's top, middle or bottom, each as wide as drawn
// and placed by the text's alignment.
inline Ink InkOf(const qz::report::PlacedText& t, qz::report::TextMeasurer& m) {
    constexpr double kPad = 0.5, kLine = 1.18 * 25.4 / 72.0;
    const auto widths = DrawnLineWidths(t, m);
    const double wide = *std::max_element(widths.begin(), widths.end());
    const double block = static_cast<double>(widths.size()) * t.fontSize * kLine;
    double top = t.y + kPad;
    if (t.valign == qz::report::VAlign::Center) top = t.y + (t.h - block) / 2;
    else if (t.valign == qz::report::VAlign::Bottom) top = t.y + t.h - kPad - block;
    double left = t.x + kPad;
    if (t.halign == qz::report::HAlign::Right) left = t.x + t.w - kPad - wide;
    else if (t.halign == qz::report::HAlign::Center) left = t.x + (t.w - wide) / 2;
    return {left, top, left + wide, top + block};
}

// Pairs of texts of the page whose letters are drawn over each other, each as
// "'text' over 'text'" (blank texts left out).
inline std::vector<std::string> Overprinted(const qz::report::Page& page, qz::report::TextMeasurer& m) {
    constexpr double kTouch = 0.05;  // mm: letters closer than this are not counted as over
    std::vector<std::pair<const qz::report::PlacedText*, Ink>> inks;
    for (const auto& t : page.texts)
        if (t.text.find_first_not_of(" \n") != std::string::npos) inks.emplace_back(&t, InkOf(t, m));
    std::vector<std::string> over;
    for (std::size_t i = 0; i < inks.size(); ++i)
        for (std::size_t j = i + 1; j < inks.size(); ++j) {
            const Ink &a = inks[i].second, &b = inks[j].second;
            if (std::min(a.right, b.right) - std::max(a.left, b.left) > kTouch &&
                std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > kTouch)
                over.push_back("'" + OneLine(inks[i].first->text) + "' over '" + OneLine(inks[j].first->text) + "'");
        }
    return over;
}

// Texts of the page printed in type under `points`, each as "'text' at N pt".
inline std::vector<std::string> SmallerThan(const qz::report::Page& page, double points) {
    std::vector<std::string> small;
    for (const auto& t : page.texts)
        if (!t.text.empty() && t.fontSize < points - 1e-6) {
            std::ostringstream s;
            s << "'" << OneLine(t.text) << "' at " << t.fontSize << " pt";
            small.push_back(s.str());
        }
    return small;
}

// Lines of a text drawn wider than its box, each as "'line' needs N of M mm".
inline std::vector<std::string> RunningOut(const qz::report::Page& page, qz::report::TextMeasurer& m) {
    std::vector<std::string> out;
    for (const auto& t : page.texts) {
        const auto widths = DrawnLineWidths(t, m);
        for (double w : widths)
            if (w > t.w - 1.0 + 1e-3) {
                std::ostringstream s;
                s << "'" << OneLine(t.text) << "' needs " << w << " of " << t.w - 1.0 << " mm";
                out.push_back(s.str());
            }
    }
    return out;
}

// A text of exactly `chars` characters made of `words` said over and over, as a
// field filled to its width holds it (never ending in a blank).
inline std::string FullWidthText(const std::string& words, std::size_t chars) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; count < chars; i = (i + 1) % words.size()) {
        const auto c = static_cast<unsigned char>(words[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string ch = words.substr(i, len);
        i += len - 1;
        if (count + 1 == chars && ch == " ") ch = ".";
        out += ch;
        ++count;
    }
    return out;
}

// Names, addresses and towns as long as the widest fields that feed the printouts
// hold them: a company's two name fields of 60 characters, its address with every
// part filled, a contractor's name of 120 characters and its street and town.
struct FullWidthParties {
    std::string companyName1 = FullWidthText("SPÓŁDZIELNIA PRODUKCYJNO-HANDLOWA „ŻÓŁW” W ŁODZI ", 60);
    std::string companyName2 = FullWidthText("SPÓŁKA Z OGRANICZONĄ ODPOWIEDZIALNOŚCIĄ SPÓŁKA KOMANDYTOWA ", 60);
    std::string companyTown = FullWidthText("ŁÓDŹ-WIDZEW ", 30);
    std::string companyAddress = "90-001 " + companyTown + " " + companyTown + " " +
                                 FullWidthText("ULICA GENERAŁA JAROSŁAWA DĄBROWSKIEGO ", 30) + " 12345 / 67890";
    std::string contractorName = FullWidthText(
        "PRZEDSIĘBIORSTWO HANDLOWE ŻÓŁW SPÓŁKA Z OGRANICZONĄ ODPOWIEDZIALNOŚCIĄ SPÓŁKA KOMANDYTOWA ", 120);
    std::string contractorTown = FullWidthText("SZCZEBRZESZYN-ZDRÓJ ", 30);
    std::string contractorStreet = FullWidthText("ALEJA KSIĘCIA JÓZEFA PONIATOWSKIEGO ", 30);
};

// What the eye finds wrong on a page: texts over each other, lines running out of
// their boxes, type under 6 pt (none when the page reads well).
inline std::vector<std::string> LayoutFaults(const qz::report::Page& page, qz::report::TextMeasurer& m) {
    std::vector<std::string> faults = Overprinted(page, m);
    const auto out = RunningOut(page, m), small = SmallerThan(page, 6);
    faults.insert(faults.end(), out.begin(), out.end());
    faults.insert(faults.end(), small.begin(), small.end());
    return faults;
}

// Whether some text of the page prints `whole`, whatever lines it was wrapped into.
inline bool PrintsWhole(const qz::report::Page& page, const std::string& whole) {
    for (const auto& t : page.texts)
        if (OneLine(t.text).find(whole) != std::string::npos) return true;
    return false;
}

}  // namespace qz::test
