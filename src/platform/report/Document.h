#pragma once
// A laid-out report: pages of positioned texts and lines, in millimetres from the
// sheet's top-left corner. The preview, the printer, the PDF writer and the CSV
// writer all draw from this one structure, and tests read it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/report/Template.h"

namespace qz::report {

struct PlacedText {
    float x = 0, y = 0, w = 0, h = 0;
    std::string text;  // final text; wrapped lines separated by '\n'
    // Bold byte ranges [begin, end) of `text` from inline <b> tags; empty otherwise.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> boldSpans;
    float fontSize = 9;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    unsigned char frame = kFrameNone;
    bool bold = false;
    bool italic = false;
    int fill = kNoFill;   // 0xRRGGBB behind the box
};

struct PlacedLine {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0.2f;
};

// A shaded rectangle, drawn under the page's lines and texts.
struct PlacedFill {
    float x = 0, y = 0, w = 0, h = 0;
    int rgb = kLightGrey;
};

struct Page {
    std::vector<PlacedFill> fills;
    std::vector<PlacedText> texts;
    std::vector<PlacedLine> lines;

    // The page's texts top to bottom, left to right (empty texts left out).
    std::vector<std::string> Texts() const;
    // The page's texts grouped into rows of the same top edge, each row left to right.
    std::vector<std::vector<std::string>> Rows() const;
    // Rows joined: cells by " | ", rows by "\n" (handy to read and compare).
    std::string Dump() const;
};

struct Document {
    std::string name;    // the template's name
    std::string title;   // the printout's title as printed (the preview's caption)
    double width = 210, height = 297;  // mm of a sheet
    std::string fontFamily = "DejaVu Sans";
    std::vector<Page> pages;
};

}  // namespace qz::report
