#pragma once
// Report templates, written in code. A template is a page setup and bands:
// report title, page header, column header, master data (with group headers and
// footers around it and an optional detail band under each record), page footer
// and report summary. Bands hold text objects and lines placed in millimetres.
//
// A text object's text is fixed text with expressions in square brackets:
//   [NrWDR]                a variable, asked from the form's value handler
//   [cds."DOWOD"]          a field of the data source attached as "cds"
//   [SUM(cds."SUMAD")]     the sum of a field over the group (in a group footer),
//                          over the master's details (in a detail footer) or over
//                          the whole report (in the summary); COUNT(cds) counts records
//   [Page] [TotalPages]    page number and number of pages ("Strona [Page] z [TotalPages]")
//   [Line]                 running number of the record within its band's run
// With Html() the text may hold <b>..</b> for bold parts.
// Colours are 0xRRGGBB; kNoFill leaves the paper white. A band may shade its
// lines: every one, or the odd or even ones of its run ([Line] 1, 3, ... or 2, 4, ...).
//
// The builder functions return references for chaining within one statement:
//   band.Text(0, 0, 30, 5, "[cds.\"SUMAD\"]").Number("# ##0.00").Right().Frame(kFrameAll);
#include <optional>
#include <string>
#include <vector>

#include "platform/report/Format.h"

namespace qz::report {

constexpr int kNoFill = -1;
constexpr int kLightGrey = 0xF7F7F7;

enum class HAlign : unsigned char { Left, Center, Right };
enum class VAlign : unsigned char { Top, Center, Bottom };

enum : unsigned char {
    kFrameNone = 0,
    kFrameLeft = 1,
    kFrameTop = 2,
    kFrameRight = 4,
    kFrameBottom = 8,
    kFrameAll = 15,
};

struct TextObject {
    double x = 0, y = 0, w = 0, h = 0;  // mm, relative to the band
    std::string text;
    Format format;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    unsigned char frame = kFrameNone;
    bool bold = false;
    bool italic = false;
    int fill = kNoFill;    // background of the text's box
    // A text is never cut: one wider than its box wraps at its blanks, and a text of
    // several lines gets their height, moving down what lies under it (a number is
    // printed in a smaller font instead of wrapping).
    bool wordWrap = false; // wraps at its blanks, wider or not
    bool stretch = false;  // gets a line's height even when one line is all it has
    bool html = false;     // <b>..</b> inside the text
    bool whole = false;    // one line: a line too wide is printed in a smaller font,
                           // down to 6 pt; wider still, it wraps at its own size
    double fontSize = 9;   // points

    TextObject& Number(std::string_view pattern) { format = Format::Number(pattern); return *this; }
    TextObject& BlankZero() { format.blankZero = true; return *this; }
    TextObject& Date(std::string pattern) { format = Format::Date(std::move(pattern)); return *this; }
    TextObject& Left() { halign = HAlign::Left; return *this; }
    TextObject& Center() { halign = HAlign::Center; return *this; }
    TextObject& Right() { halign = HAlign::Right; return *this; }
    TextObject& Middle() { valign = VAlign::Center; return *this; }
    TextObject& Bottom() { valign = VAlign::Bottom; return *this; }
    TextObject& Frame(unsigned char sides = kFrameAll) { frame = sides; return *this; }
    TextObject& Bold(bool on = true) { bold = on; return *this; }
    TextObject& Italic(bool on = true) { italic = on; return *this; }
    TextObject& Fill(int rgb) { fill = rgb; return *this; }
    TextObject& Wrap(bool grow = true) { wordWrap = true; stretch = grow; return *this; }
    TextObject& Html() { html = true; return *this; }
    TextObject& Whole() { whole = true; return *this; }
    TextObject& Size(double points) { fontSize = points; return *this; }
};

struct LineObject {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // mm, relative to the band
    double width = 0.2;                     // mm
};

enum class BandKind {
    ReportTitle, PageHeader, ColumnHeader, MasterData, DetailData,
    GroupHeader, GroupFooter, DetailHeader, DetailFooter, PageFooter, ReportSummary
};

enum class ShadedLines : unsigned char { All, Odd, Even };

struct Band {
    Band() = default;
    explicit Band(BandKind k, double h = 0) : kind(k), height(h) {}

    BandKind kind = BandKind::MasterData;
    double height = 0;  // mm
    std::vector<TextObject> texts;
    std::vector<LineObject> lines;
    int fill = kNoFill;                     // shading behind the band, across its texts
    ShadedLines shaded = ShadedLines::All;  // which of the band's lines are shaded

    Band& Shade(int rgb, ShadedLines which = ShadedLines::All) { fill = rgb; shaded = which; return *this; }

    TextObject& Text(double x, double y, double w, double h, std::string text);
    Band& Line(double x1, double y1, double x2, double y2, double width = 0.2);
    // Same text objects side by side: one per caption, each of the given width.
    Band& Row(double x, double y, double h, const std::vector<std::pair<double, std::string>>& cells,
              unsigned char frame = kFrameAll, bool bold = false);
};

struct GroupDef {
    std::string condition;  // expression; a new group starts where its text changes
    Band header{BandKind::GroupHeader};
    Band footer{BandKind::GroupFooter};
    bool newPage = false;       // every group after the first starts on a new page
    bool keepTogether = false;  // the group is not split over pages when it fits on one
};

struct DetailDef {
    std::string dataset;
    std::string masterField, detailField;  // link; empty when the source follows its master itself
    Band band{BandKind::DetailData};
    std::optional<Band> header, footer;    // before the first / after the last detail of a record
};

// What a column of a printout's table does in a run whose amounts need more room
// than the template gives them.
enum class ColumnKind : unsigned char {
    Fixed,   // keeps its width: a symbol, a date, a number of another kind
    Text,    // gives the amounts the room they need; its texts wrap in their rows
    Amount,  // takes the room an amount of the run needs to print at 6 pt or larger
};

struct Column {
    double w = 0;  // mm
    ColumnKind kind = ColumnKind::Fixed;
};

struct PageSetup {
    double width = 210, height = 297;  // mm, A4 portrait
    double left = 10, top = 10, right = 10, bottom = 10;
    int copiesPerPage = 1;             // 2: a small form printed twice on one sheet (cash vouchers)
};

class ReportTemplate {
public:
    std::string name;
    PageSetup page;
    NumberStyle numbers;
    std::string fontFamily = "DejaVu Sans";
    // The report title opens the first page above the page header (a heading
    // with its boxes over the column captions); otherwise it follows the header.
    bool titleAbovePageHeader = false;

    Band& ReportTitle(double height) { return Slot(reportTitle, BandKind::ReportTitle, height); }
    Band& PageHeader(double height) { return Slot(pageHeader, BandKind::PageHeader, height); }
    Band& ColumnHeader(double height) { return Slot(columnHeader, BandKind::ColumnHeader, height); }
    Band& PageFooter(double height) { return Slot(pageFooter, BandKind::PageFooter, height); }
    Band& ReportSummary(double height) { return Slot(reportSummary, BandKind::ReportSummary, height); }

    // The master data band: one instance per record of `dataset`.
    Band& Master(std::string dataset, double height);
    // Groups, outermost first, around the master records.
    GroupDef& Group(std::string condition, double headerHeight, double footerHeight);
    // A detail band under each master record.
    DetailDef& Detail(std::string dataset, double height, std::string masterField = {}, std::string detailField = {});

    std::optional<Band> reportTitle, pageHeader, columnHeader, pageFooter, reportSummary;
    std::string masterDataset;
    Band master{BandKind::MasterData};
    bool masterKeepTogether = false;  // a record with its details is not split over pages
    std::vector<GroupDef> groups;
    std::optional<DetailDef> detail;

    // The columns of the printout's table, left to right from `columnsX`. A run
    // with ordinary values keeps the template's places. In a run where an amount
    // would print under 6 pt in its column's template width, each amount column
    // takes the width its widest value of the run needs, from the text columns,
    // once for the whole run: every text and line of every band whose edge lies on
    // a column's edge moves with that edge, so the captions, the rows, the group
    // footers and the summary keep one frame.
    double columnsX = 0;
    std::vector<Column> columns;
    void Columns(double x, std::vector<Column> cols) {
        columnsX = x;
        columns = std::move(cols);
    }

private:
    static Band& Slot(std::optional<Band>& slot, BandKind kind, double height);
};

}  // namespace qz::report
