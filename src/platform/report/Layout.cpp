#include "platform/report/Layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/os/Text.h"
#include "platform/report/ColumnWidths.h"

namespace qz::report {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kLineSpacing = 1.18;  // line height as a multiple of the font size
constexpr double kPadding = 0.5;       // mm between a text and its frame
constexpr double kMinFontSize = 6;     // points: no text is made smaller to fit
constexpr double kFitMargin = 0.98;    // a text made smaller to fit takes this part of its box
// Stand-ins for page numbers until the number of pages is known.
constexpr char kPageMark = '\x01';
constexpr char kTotalMark = '\x02';

double LineHeightMm(double points) { return points * kLineSpacing * kMmPerPoint; }

class QtMeasurer : public TextMeasurer {
public:
    explicit QtMeasurer(const std::string& family) {
        QFont f(QString::fromStdString(family));
        f.setPixelSize(kRefPixels);
        f.setHintingPreference(QFont::PreferNoHinting);
        regular_ = std::make_unique<QFontMetricsF>(f);
        f.setBold(true);
        bold_ = std::make_unique<QFontMetricsF>(f);
    }
    double WidthMm(std::string_view utf8, double points, bool bold) override {
        const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        double px = (bold ? bold_ : regular_)->horizontalAdvance(s);
        return px / kRefPixels * points * kMmPerPoint;
    }

private:
    static constexpr int kRefPixels = 100;
    std::unique_ptr<QFontMetricsF> regular_, bold_;
};

class AverageMeasurer : public TextMeasurer {
public:
    double WidthMm(std::string_view utf8, double points, bool bold) override {
        return static_cast<double>(os::CharCount(utf8)) * points * kMmPerPoint * (bold ? 0.6 : 0.55);
    }
};

struct Seg {
    enum Kind { Literal, Variable, Field, Sum, Count, PageNo, TotalPages, LineNo } kind = Literal;
    std::string text;                 // literal text, variable name or field name
    ReportDataSource* src = nullptr;  // Field, Sum, Count
    int agg = -1;                     // Sum, Count: accumulator
    int slot = -1;                    // Field of the master: remembered value for footers
};

struct CText {
    const TextObject* obj = nullptr;
    std::vector<Seg> segs;
    int amountColumn = -1;  // the table's amount column the text fills, if any
};

struct CBand {
    const Band* band = nullptr;
    std::vector<CText> texts;
    int aggLevel = 0;          // which accumulator level SUM/COUNT read
    bool useSnapshot = false;  // master fields from the last record printed
    bool detailLine = false;   // [Line] counts details
};

struct AggDef {
    ReportDataSource* src = nullptr;
    std::string field;
    bool count = false;
};

struct Instance {
    double height = 0;
    std::vector<PlacedText> texts;  // y relative to the band
    std::vector<PlacedLine> lines;
    std::vector<PlacedFill> fills;
    bool pageBreak = false;
    bool keepWithNext = false;  // headers: not left alone at the foot of a page
    bool pageNumbers = false;  // some text holds page number stand-ins
};

std::string Trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

std::string Unquote(std::string_view s) {
    std::string t = Trim(s);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
    return t;
}

// Inline bold: removes <b> and </b> and notes the bold byte ranges of what is left.
std::string StripBoldTags(const std::string& in, std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans) {
    std::string out;
    out.reserve(in.size());
    int depth = 0;
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < in.size();) {
        if (in.compare(i, 3, "<b>") == 0 || in.compare(i, 3, "<B>") == 0) {
            if (depth++ == 0) start = static_cast<std::uint32_t>(out.size());
            i += 3;
        } else if (in.compare(i, 4, "</b>") == 0 || in.compare(i, 4, "</B>") == 0) {
            if (depth > 0 && --depth == 0 && out.size() > start)
                spans.emplace_back(start, static_cast<std::uint32_t>(out.size()));
            i += 4;
        } else {
            out += in[i++];
        }
    }
    if (depth > 0 && out.size() > start) spans.emplace_back(start, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::size_t Utf8Len(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Width of text[begin, end) as the page draws it: the bold ranges in bold, the
// rest in the text's own weight, piece by piece.
double DrawnWidth(std::string_view text, std::size_t begin, std::size_t end, const Spans& spans, bool bold,
                  double points, TextMeasurer& m) {
    if (bold || spans.empty()) return m.WidthMm(text.substr(begin, end - begin), points, bold);
    double w = 0;
    for (std::size_t pos = begin; pos < end;) {
        bool inBold = false;
        std::size_t next = end;
        for (auto [b, e] : spans) {
            if (pos >= b && pos < e) {
                inBold = true;
                next = std::min<std::size_t>(next, e);
            } else if (b > pos) {
                next = std::min<std::size_t>(next, b);
            }
        }
        w += m.WidthMm(text.substr(pos, next - pos), points, inBold);
        pos = next;
    }
    return w;
}

bool LooksLikeNumber(std::string_view line) {
    bool digit = false;
    for (char c : line) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != ' ' && c != ',' && c != '.' && c != '-' && c != '+' && c != '%') return false;
    }
    return digit;
}

// Word wrap into `width` mm: spaces where a line breaks become '\n'; a word wider
// than the line is broken between characters (a '\n' is inserted, spans shifted).
// Lines are measured as drawn, so the fit that follows finds each one inside.
// With `keepNumbers` a line that reads as a number is left whole.
void WrapText(std::string& text, Spans& spans, double width, double points, bool bold, TextMeasurer& m,
              bool keepNumbers = false) {
    if (width <= 0) return;
    auto measure = [&](std::size_t b, std::size_t e) { return DrawnWidth(text, b, e, spans, bold, points, m); };
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t eol = text.find('\n', lineStart);
        if (eol == std::string::npos) eol = text.size();
        const bool number = keepNumbers && LooksLikeNumber(std::string_view(text).substr(lineStart, eol - lineStart));
        if (!number && measure(lineStart, eol) > width) {
            std::size_t cur = lineStart;  // start of the line being filled
            std::size_t lastFit = std::string::npos;
            std::size_t pos = lineStart;
            while (pos < eol) {
                std::size_t sp = text.find(' ', pos);
                if (sp == std::string::npos || sp > eol) sp = eol;
                if (measure(cur, sp) <= width) {
                    lastFit = sp;
                    pos = sp + 1;
                    continue;
                }
                if (lastFit != std::string::npos && lastFit > cur) {
                    text[lastFit] = '\n';
                    cur = lastFit + 1;
                    lastFit = std::string::npos;
                    continue;
                }
                // A single word wider than the line: cut it.
                std::size_t cut = cur, next = cur;
                while (next < sp) {
                    std::size_t n = next + Utf8Len(static_cast<unsigned char>(text[next]));
                    if (n > cur && measure(cur, n) > width && next > cur) break;
                    next = n;
                }
                cut = next;
                if (cut >= sp) {  // the rest fits after all (rounding)
                    lastFit = sp;
                    pos = sp + 1;
                    continue;
                }
                text.insert(cut, 1, '\n');
                for (auto& [b, e] : spans) {
                    if (b >= cut) ++b;
                    if (e > cut) ++e;
                }
                ++eol;
                cur = cut + 1;
                pos = cur;
                lastFit = std::string::npos;
            }
        }
        lineStart = eol + 1;
    }
}

// Blanks at the end of a line print nothing: a line wider than `width` mm only by
// them loses them, so that its letters are placed inside the box.
void DropOverhangingBlanks(PlacedText& p, double width, TextMeasurer& m) {
    for (std::size_t start = 0; start <= p.text.size();) {
        std::size_t end = p.text.find('\n', start);
        if (end == std::string::npos) end = p.text.size();
        std::size_t keep = end;
        while (keep > start && p.text[keep - 1] == ' ') --keep;
        if (keep < end && DrawnWidth(p.text, start, end, p.boldSpans, p.bold, p.fontSize, m) > width) {
            const auto at = static_cast<std::uint32_t>(keep), n = static_cast<std::uint32_t>(end - keep);
            p.text.erase(keep, end - keep);
            auto shifted = [&](std::uint32_t pos) { return pos <= at ? pos : pos >= at + n ? pos - n : at; };
            for (auto& [b, e] : p.boldSpans) {
                b = shifted(b);
                e = shifted(e);
            }
            end = keep;
        }
        start = end + 1;
    }
}

// The width a box needs so that the number lines of `p` print in type of 6 pt or
// larger: 0 when they print at their own size in `width` mm (FitInside makes a
// number smaller by the ratio of the widths, with its margin).
double NumberNeed(const PlacedText& p, double width, TextMeasurer& m) {
    if (p.fontSize < kMinFontSize) return 0;
    double need = 0;
    for (std::size_t start = 0; start <= p.text.size();) {
        std::size_t end = p.text.find('\n', start);
        if (end == std::string::npos) end = p.text.size();
        if (LooksLikeNumber(std::string_view(p.text).substr(start, end - start)) &&
            DrawnWidth(p.text, start, end, p.boldSpans, p.bold, p.fontSize, m) > width)
            need = std::max(need, DrawnWidth(p.text, start, end, p.boldSpans, p.bold, kMinFontSize, m) / kFitMargin);
        start = end + 1;
    }
    return need > 0 ? need + 2 * kPadding + 1e-3 : 0;
}

// A text stays inside its column and is printed whole: a line wider than `width`
// mm, measured as drawn, wraps at its blanks (a word wider than the column breaks
// between characters) and the box then grows to hold the lines. A number is never
// broken: its font is made smaller. A text meant for one line (`whole`) is made
// smaller too, but not under kMinFontSize: one that would need a smaller font
// wraps at its own size instead.
void FitInside(PlacedText& p, double width, TextMeasurer& m, bool whole) {
    if (width <= 0 || p.text.empty()) return;
    DropOverhangingBlanks(p, width, m);
    double numberScale = 1, textScale = 1;
    bool tooWide = false;
    for (std::size_t start = 0; start <= p.text.size();) {
        std::size_t end = p.text.find('\n', start);
        if (end == std::string::npos) end = p.text.size();
        const double w = DrawnWidth(p.text, start, end, p.boldSpans, p.bold, p.fontSize, m);
        if (w > width) {
            const double scale = width / w * kFitMargin;
            if (LooksLikeNumber(std::string_view(p.text).substr(start, end - start))) {
                numberScale = std::min(numberScale, scale);
            } else {
                tooWide = true;
                textScale = std::min(textScale, scale);
            }
        }
        start = end + 1;
    }
    if (tooWide) {
        if (whole && p.fontSize * textScale >= kMinFontSize) numberScale = std::min(numberScale, textScale);
        else WrapText(p.text, p.boldSpans, width, p.fontSize, p.bold, m, true);
        DropOverhangingBlanks(p, width, m);
    }
    if (numberScale < 1) p.fontSize = static_cast<float>(p.fontSize * numberScale);
}

class Engine {
public:
    Engine(const ReportTemplate& tpl, const DataSources& sources, const ValueHandler& values, TextMeasurer& m)
        : t_(tpl), values_(values), m_(m) {
        for (const auto& [name, src] : sources) sources_[os::FoldCase(name)] = src;
        master_ = Find(tpl.masterDataset);
        if (!tpl.masterDataset.empty() && !master_)
            throw std::invalid_argument("report data source not given: " + tpl.masterDataset);
        if (tpl.detail) {
            detail_ = Find(tpl.detail->dataset);
            if (!detail_) throw std::invalid_argument("report data source not given: " + tpl.detail->dataset);
        }
        int g = static_cast<int>(tpl.groups.size());
        detailLevel_ = g + 1;
        // A title above the page header reads the first record, as that header does.
        Compile(tpl.reportTitle, title_, 0, !tpl.titleAbovePageHeader);
        Compile(tpl.pageHeader, pageHeader_, 0, false);
        Compile(tpl.columnHeader, columnHeader_, 0, false);
        Compile(tpl.pageFooter, pageFooter_, 0, false);
        Compile(tpl.reportSummary, summary_, 0, true);
        masterBand_ = CompileBand(tpl.master, 0, false);
        for (int i = 0; i < g; ++i) {
            groupHeaders_.push_back(CompileBand(tpl.groups[static_cast<std::size_t>(i)].header, i + 1, false));
            groupFooters_.push_back(CompileBand(tpl.groups[static_cast<std::size_t>(i)].footer, i + 1, true));
            groupConds_.push_back(Parse(tpl.groups[static_cast<std::size_t>(i)].condition, false));
        }
        if (tpl.detail) {
            detailBand_ = CompileBand(tpl.detail->band, detailLevel_, false);
            detailBand_.detailLine = true;
            Compile(tpl.detail->header, detailHeader_, detailLevel_, false);
            Compile(tpl.detail->footer, detailFooter_, detailLevel_, false);
        }
        acc_.assign(aggs_.size(), std::vector<double>(static_cast<std::size_t>(detailLevel_) + 1, 0.0));
        needs_.assign(tpl.columns.size(), 0.0);
        snapshot_.resize(slots_.size());

        const int copies = std::max(1, tpl.page.copiesPerPage);
        copyHeight_ = tpl.page.height / copies;
        bodyTop_ = tpl.page.top;
        bodyBottom_ = copyHeight_ - tpl.page.bottom - (tpl.pageFooter ? tpl.pageFooter->height : 0.0);
    }

    Document Run() {
        NewPage();
        if (title_ && !t_.titleAbovePageHeader) {
            Instance in = Make(*title_);
            NoteTitle(in);
            Emit(std::move(in));
        }
        if (master_) RunMaster();
        if (summary_) Emit(Make(*summary_));
        if (!glue_.empty()) {  // a header with nothing after it
            std::vector<Instance> glued = std::move(glue_);
            glue_.clear();
            for (auto& g : glued) PlaceOne(std::move(g));
        }
        FinishPage();
        return Finish();
    }

    // The width each table column needs for the amounts this run printed in it
    // (0 where its template width holds them at their own size).
    const std::vector<double>& ColumnNeeds() const { return needs_; }

private:
    ReportDataSource* Find(const std::string& name) const {
        auto it = sources_.find(os::FoldCase(name));
        return it == sources_.end() ? nullptr : it->second;
    }

    std::vector<Seg> Parse(const std::string& text, bool snapshot) {
        std::vector<Seg> segs;
        std::size_t i = 0;
        auto literal = [&](std::string_view s) {
            if (s.empty()) return;
            if (!segs.empty() && segs.back().kind == Seg::Literal) segs.back().text += s;
            else segs.push_back({Seg::Literal, std::string(s)});
        };
        while (i < text.size()) {
            std::size_t open = text.find('[', i);
            std::size_t close = open == std::string::npos ? open : text.find(']', open);
            if (open == std::string::npos || close == std::string::npos) {
                literal(std::string_view(text).substr(i));
                break;
            }
            literal(std::string_view(text).substr(i, open - i));
            segs.push_back(ParseExpr(Trim(std::string_view(text).substr(open + 1, close - open - 1)), snapshot));
            i = close + 1;
        }
        return segs;
    }

    // Splits `dataset."FIELD"`; false when the text names no known data source.
    bool SplitField(const std::string& e, ReportDataSource*& src, std::string& field) const {
        auto dot = e.find('.');
        if (dot == std::string::npos) return false;
        src = Find(Unquote(std::string_view(e).substr(0, dot)));
        field = Unquote(std::string_view(e).substr(dot + 1));
        return src != nullptr;
    }

    Seg ParseExpr(const std::string& e, bool snapshot) {
        Seg s;
        const std::string up = os::UpperCase(e);
        auto aggregate = [&](std::size_t prefix, bool count) -> bool {
            if (e.size() <= prefix || e.back() != ')') return false;
            std::string inner = Trim(std::string_view(e).substr(prefix, e.size() - prefix - 1));
            ReportDataSource* src = nullptr;
            std::string field;
            if (!SplitField(inner, src, field)) {
                if (!count) return false;
                src = Find(Unquote(inner));
                if (!src) return false;
            }
            s.kind = count ? Seg::Count : Seg::Sum;
            s.src = src;
            s.text = field;
            s.agg = AggIndex(src, field, count);
            return true;
        };
        if (up.rfind("SUM(", 0) == 0 && aggregate(4, false)) return s;
        if (up.rfind("COUNT(", 0) == 0 && aggregate(6, true)) return s;
        ReportDataSource* src = nullptr;
        std::string field;
        if (SplitField(e, src, field)) {
            s.kind = Seg::Field;
            s.src = src;
            s.text = field;
            if (snapshot && src == master_) s.slot = SlotIndex(field);
            return s;
        }
        if (up == "PAGE" || up == "PAGE#") s.kind = Seg::PageNo;
        else if (up == "TOTALPAGES" || up == "TOTALPAGES#") s.kind = Seg::TotalPages;
        else if (up == "LINE" || up == "LINE#") s.kind = Seg::LineNo;
        else s.kind = Seg::Variable;
        s.text = e;
        return s;
    }

    int AggIndex(ReportDataSource* src, const std::string& field, bool count) {
        for (std::size_t i = 0; i < aggs_.size(); ++i)
            if (aggs_[i].src == src && aggs_[i].count == count && os::EqualNoCase(aggs_[i].field, field))
                return static_cast<int>(i);
        aggs_.push_back({src, field, count});
        return static_cast<int>(aggs_.size()) - 1;
    }

    int SlotIndex(const std::string& field) {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (os::EqualNoCase(slots_[i], field)) return static_cast<int>(i);
        slots_.push_back(field);
        return static_cast<int>(slots_.size()) - 1;
    }

    CBand CompileBand(const Band& b, int level, bool snapshot) {
        CBand cb;
        cb.band = &b;
        cb.aggLevel = level;
        cb.useSnapshot = snapshot;
        for (const auto& t : b.texts) cb.texts.push_back({&t, Parse(t.text, snapshot), AmountColumnOf(t_, t)});
        return cb;
    }

    void Compile(const std::optional<Band>& b, std::optional<CBand>& out, int level, bool snapshot) {
        if (b) out = CompileBand(*b, level, snapshot);
    }

    db::Value Variable(const std::string& name) const {
        db::Value v;
        if (values_) values_(name, v);
        return v;
    }

    // Text of an expression list; `pageNumbers` set when it holds page number stand-ins.
    std::string Evaluate(const std::vector<Seg>& segs, const Format& fmt, const CBand* band, bool& pageNumbers) {
        std::string out;
        for (const auto& s : segs) {
            switch (s.kind) {
            case Seg::Literal: out += s.text; break;
            case Seg::Variable: out += FormatValue(Variable(s.text), fmt, t_.numbers); break;
            case Seg::Field: {
                db::Value v = (band && band->useSnapshot && s.slot >= 0) ? snapshot_[static_cast<std::size_t>(s.slot)]
                                                                         : s.src->FieldValue(s.text);
                out += FormatValue(v, fmt, t_.numbers);
                break;
            }
            case Seg::Sum:
            case Seg::Count: {
                double v = acc_[static_cast<std::size_t>(s.agg)][static_cast<std::size_t>(band ? band->aggLevel : 0)];
                db::Value val = s.kind == Seg::Count ? db::Value(static_cast<std::int64_t>(v)) : db::Value(v);
                out += FormatValue(val, fmt, t_.numbers);
                break;
            }
            case Seg::PageNo: out += kPageMark; pageNumbers = true; break;
            case Seg::TotalPages: out += kTotalMark; pageNumbers = true; break;
            case Seg::LineNo:
                out += FormatValue(db::Value(static_cast<std::int64_t>(band && band->detailLine ? detailLine_ : masterLine_)),
                                   fmt, t_.numbers);
                break;
            }
        }
        return out;
    }

    Instance Make(const CBand& cb) {
        Instance in;
        in.height = cb.band->height;
        in.texts.reserve(cb.texts.size());
        for (const auto& ct : cb.texts) {
            const TextObject& o = *ct.obj;
            PlacedText p;
            p.x = static_cast<float>(o.x);
            p.y = static_cast<float>(o.y);
            p.w = static_cast<float>(o.w);
            p.h = static_cast<float>(o.h);
            p.fontSize = static_cast<float>(o.fontSize);
            p.halign = o.halign;
            p.valign = o.valign;
            p.frame = o.frame;
            p.bold = o.bold;
            p.italic = o.italic;
            p.fill = o.fill;
            bool pages = false;
            p.text = Evaluate(ct.segs, o.format, &cb, pages);
            in.pageNumbers = in.pageNumbers || pages;
            if (o.html) p.text = StripBoldTags(p.text, p.boldSpans);
            if (ct.amountColumn >= 0) {
                double& need = needs_[static_cast<std::size_t>(ct.amountColumn)];
                need = std::max(need, NumberNeed(p, o.w - 2 * kPadding, m_));
            }
            if (o.wordWrap) WrapText(p.text, p.boldSpans, o.w - 2 * kPadding, o.fontSize, o.bold, m_);
            FitInside(p, o.w - 2 * kPadding, m_, o.whole);
            // A text of several lines gets the height they need; a stretching text
            // gets it for one line too.
            const auto lines = std::count(p.text.begin(), p.text.end(), '\n') + 1;
            if (o.stretch || lines > 1) {
                const double need = static_cast<double>(lines) * LineHeightMm(p.fontSize) + 2 * kPadding;
                if (need > o.h) p.h = static_cast<float>(need);
            }
            in.texts.push_back(std::move(p));
        }
        for (const auto& l : cb.band->lines)
            in.lines.push_back({static_cast<float>(l.x1), static_cast<float>(l.y1), static_cast<float>(l.x2),
                                static_cast<float>(l.y2), static_cast<float>(l.width)});
        MakeRoom(in, cb);
        if (cb.band->fill != kNoFill && !in.texts.empty()) {
            const std::int64_t line = cb.detailLine ? detailLine_ : masterLine_;
            const ShadedLines which = cb.band->shaded;
            if (which == ShadedLines::All || (which == ShadedLines::Odd) == (line % 2 == 1)) {
                float left = in.texts.front().x, right = left + in.texts.front().w;
                for (const auto& t : in.texts) {
                    left = std::min(left, t.x);
                    right = std::max(right, t.x + t.w);
                }
                in.fills.push_back({left, 0, right - left, static_cast<float>(in.height), cb.band->fill});
            }
        }
        return in;
    }

    // Gives the texts that grew their room within the band. What lies below a grown
    // text, across any of its width, moves down as far as it must so that nothing is
    // printed over it (a gap under the text takes what it can first); a box around
    // texts grows with them, keeping its margin under the lowest, and what lies in it
    // moves with it; framed cells of one row keep one height; the band grows when
    // what it holds reaches past its foot. Ordinary texts change nothing.
    static void MakeRoom(Instance& in, const CBand& cb) {
        constexpr double eps = 1e-3;
        const Band& band = *cb.band;
        bool grew = false;
        for (std::size_t i = 0; i < in.texts.size(); ++i)
            grew = grew || in.texts[i].h > cb.texts[i].obj->h + eps;
        if (!grew) return;

        struct Box {
            double top, bottom, left, right, height;  // as the template places it; height as it is now
            bool area, framed;
        };
        std::vector<Box> boxes;
        for (std::size_t i = 0; i < in.texts.size(); ++i) {
            const TextObject& o = *cb.texts[i].obj;
            boxes.push_back({o.y, o.y + o.h, o.x, o.x + o.w, in.texts[i].h, o.w > eps && o.h > eps,
                             o.frame != kFrameNone || o.fill != kNoFill});
        }
        for (const auto& l : band.lines) {
            const double top = std::min(l.y1, l.y2), bottom = std::max(l.y1, l.y2);
            boxes.push_back({top, bottom, std::min(l.x1, l.x2), std::max(l.x1, l.x2), bottom - top, false, false});
        }
        const std::size_t n = boxes.size();
        auto across = [&](const Box& a, const Box& b) {   // the two share some of their width
            return std::min(a.right, b.right) - std::max(a.left, b.left) > eps ||
                   (a.left == a.right && a.left >= b.left - eps && a.left <= b.right + eps) ||
                   (b.left == b.right && b.left >= a.left - eps && b.left <= a.right + eps);
        };
        auto inside = [&](const Box& k, const Box& c) {
            return k.left >= c.left - eps && k.right <= c.right + eps && k.top >= c.top - eps &&
                   k.bottom <= c.bottom + eps;
        };
        std::vector<std::vector<std::size_t>> above(n), children(n), parents(n), mates(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                if (i == j) continue;
                const Box &a = boxes[i], &b = boxes[j];
                if (b.bottom <= a.top + eps && across(a, b)) above[i].push_back(j);
                if (a.area && inside(b, a)) {
                    children[i].push_back(j);
                    parents[j].push_back(i);
                }
                if (a.framed && b.framed && std::abs(a.top - b.top) < eps && std::abs(a.bottom - b.bottom) < eps)
                    mates[i].push_back(j);
            }
        }
        std::vector<double> top(n), bottom(n);
        for (std::size_t i = 0; i < n; ++i) {
            top[i] = boxes[i].top;
            bottom[i] = boxes[i].top + boxes[i].height;
        }
        // Every step only moves things down; it ends when nothing moves.
        for (std::size_t round = 0; round < 4 * n + 8; ++round) {
            bool moved = false;
            for (std::size_t i = 0; i < n; ++i) {
                const Box& b = boxes[i];
                double t = b.top;
                for (std::size_t j : above[i]) t = std::max(t, bottom[j]);
                for (std::size_t c : parents[i]) t = std::max(t, b.top + top[c] - boxes[c].top);
                double bt = t + b.height;
                if (!children[i].empty()) {
                    double lowest = 0, lowestNow = 0;
                    for (std::size_t k : children[i]) {
                        lowest = std::max(lowest, boxes[k].bottom);
                        lowestNow = std::max(lowestNow, bottom[k]);
                    }
                    bt = std::max(bt, lowestNow + (b.bottom - lowest));
                }
                for (std::size_t m : mates[i]) bt = std::max(bt, bottom[m]);
                if (t > top[i] + eps || bt > bottom[i] + eps) {
                    top[i] = std::max(top[i], t);
                    bottom[i] = std::max(bottom[i], bt);
                    moved = true;
                }
            }
            if (!moved) break;
        }
        double lowestNow = 0;
        for (std::size_t i = 0; i < n; ++i) lowestNow = std::max(lowestNow, bottom[i]);
        for (std::size_t i = 0; i < in.texts.size(); ++i) {
            in.texts[i].y = static_cast<float>(top[i]);
            in.texts[i].h = static_cast<float>(bottom[i] - top[i]);
        }
        for (std::size_t i = in.texts.size(); i < n; ++i) {
            const auto dy = static_cast<float>(top[i] - boxes[i].top);
            PlacedLine& l = in.lines[i - in.texts.size()];
            l.y1 += dy;
            l.y2 += dy;
        }
        in.height = std::max(band.height, lowestNow);
    }

    // --- placing ---

    void Emit(Instance&& in) {
        if (!keep_.empty()) keep_.back().push_back(std::move(in));
        else Place(std::move(in));
    }

    void BeginKeep() { keep_.emplace_back(); }

    void EndKeep() {
        std::vector<Instance> block = std::move(keep_.back());
        keep_.pop_back();
        if (!keep_.empty()) {
            for (auto& in : block) keep_.back().push_back(std::move(in));
            return;
        }
        double total = 0;
        for (const auto& in : block) total += in.height;
        // Start the block on a fresh page when it does not fit here but fits there.
        if (pageHasBody_ && y_ + total > bodyBottom_ + 1e-6 && total <= bodyBottom_ - bodyStart_ + 1e-6) NewPage();
        for (auto& in : block) Place(std::move(in));
    }

    void Place(Instance&& in) {
        if (in.keepWithNext && !in.pageBreak) {
            glue_.push_back(std::move(in));
            return;
        }
        if (!glue_.empty()) {
            double total = in.pageBreak ? 0.0 : in.height;
            for (const auto& g : glue_) total += g.height;
            if (pageHasBody_ && y_ + total > bodyBottom_ + 1e-6 && total <= bodyBottom_ - bodyStart_ + 1e-6) NewPage();
            std::vector<Instance> glued = std::move(glue_);
            glue_.clear();
            for (auto& g : glued) PlaceOne(std::move(g));
        }
        PlaceOne(std::move(in));
    }

    void PlaceOne(Instance&& in) {
        if (in.pageBreak) {
            if (pageHasBody_) NewPage();
            return;
        }
        if (pageHasBody_ && y_ + in.height > bodyBottom_ + 1e-6) NewPage();
        Put(std::move(in), y_);
        y_ += in.height;
        pageHasBody_ = true;
    }

    void Put(Instance&& in, double top) {
        Page& page = pages_.back();
        const float dx = static_cast<float>(t_.page.left), dy = static_cast<float>(top);
        for (auto& t : in.texts) {
            t.x += dx;
            t.y += dy;
            if (in.pageNumbers && t.text.find_first_of("\x01\x02") != std::string::npos)
                numbered_.emplace_back(pages_.size() - 1, page.texts.size());
            page.texts.push_back(std::move(t));
        }
        for (auto& l : in.lines) {
            l.x1 += dx;
            l.x2 += dx;
            l.y1 += dy;
            l.y2 += dy;
            page.lines.push_back(l);
        }
        for (auto f : in.fills) {
            f.x += dx;
            f.y += dy;
            f.h = static_cast<float>(in.height);   // a band stretched by its texts is shaded whole
            page.fills.push_back(f);
        }
    }

    void NewPage() {
        if (!pages_.empty()) FinishPage();
        pages_.emplace_back();
        y_ = bodyTop_;
        pageHasBody_ = false;
        // Bands of the page frame go straight onto the page, whatever is being kept together.
        auto frame = [&](const std::optional<CBand>& b) {
            if (!b) return;
            Instance in = Make(*b);
            if (&b == &pageHeader_ && pages_.size() == 1) NoteTitle(in);
            double h = in.height;
            Put(std::move(in), y_);
            y_ += h;
        };
        if (t_.titleAbovePageHeader && title_ && pages_.size() == 1) {
            Instance in = Make(*title_);
            NoteTitle(in);
            const double h = in.height;
            Put(std::move(in), y_);
            y_ += h;
        }
        frame(pageHeader_);
        frame(columnHeader_);
        bodyStart_ = y_;
    }

    void FinishPage() {
        if (pageFooter_) {
            Instance in = Make(*pageFooter_);
            Put(std::move(in), bodyBottom_);
        }
    }

    // --- data ---

    void Accumulate(ReportDataSource* src, int topLevel) {
        for (std::size_t i = 0; i < aggs_.size(); ++i) {
            if (aggs_[i].src != src) continue;
            double v = aggs_[i].count ? 1.0 : src->FieldValue(aggs_[i].field).AsDouble();
            for (int l = 0; l <= topLevel; ++l) acc_[i][static_cast<std::size_t>(l)] += v;
        }
    }

    void ResetLevel(int level) {
        for (auto& a : acc_) a[static_cast<std::size_t>(level)] = 0;
    }

    void CloseGroups(int from) {
        for (int g = static_cast<int>(groupFooters_.size()) - 1; g >= from; --g) {
            Emit(Make(groupFooters_[static_cast<std::size_t>(g)]));
            if (t_.groups[static_cast<std::size_t>(g)].keepTogether) EndKeep();
        }
    }

    void RunMaster() {
        const int g = static_cast<int>(t_.groups.size());
        std::vector<std::string> current(static_cast<std::size_t>(g));
        bool first = true;
        for (master_->First(); !master_->Eof(); master_->Next()) {
            // Group changes: the outermost group whose condition changed and all inside it.
            int changed = g;
            std::vector<std::string> now(static_cast<std::size_t>(g));
            for (int i = 0; i < g; ++i) {
                bool unused = false;
                now[static_cast<std::size_t>(i)] = Evaluate(groupConds_[static_cast<std::size_t>(i)], {}, nullptr, unused);
                if (changed == g && (first || now[static_cast<std::size_t>(i)] != current[static_cast<std::size_t>(i)]))
                    changed = i;
            }
            if (changed < g) {
                if (!first) CloseGroups(changed);
                for (int i = changed; i < g; ++i) {
                    const GroupDef& gd = t_.groups[static_cast<std::size_t>(i)];
                    ResetLevel(i + 1);
                    if (gd.newPage && !first) {
                        Instance br;
                        br.pageBreak = true;
                        Emit(std::move(br));
                    }
                    if (gd.keepTogether) BeginKeep();
                    Instance header = Make(groupHeaders_[static_cast<std::size_t>(i)]);
                    header.keepWithNext = true;
                    Emit(std::move(header));
                }
                current = std::move(now);
            }
            first = false;

            ++masterLine_;
            Accumulate(master_, g);
            if (t_.masterKeepTogether) BeginKeep();
            Emit(Make(masterBand_));
            if (detail_) RunDetail();
            if (t_.masterKeepTogether) EndKeep();
            for (std::size_t s = 0; s < slots_.size(); ++s) snapshot_[s] = master_->FieldValue(slots_[s]);
        }
        if (!first) CloseGroups(0);
    }

    void RunDetail() {
        const DetailDef& d = *t_.detail;
        ResetLevel(detailLevel_);
        detailLine_ = 0;
        const bool linked = !d.masterField.empty() && !d.detailField.empty();
        db::Value key;
        bool filter = false;
        if (linked) {
            key = master_->FieldValue(d.masterField);
            filter = !detail_->RestrictTo(d.detailField, key);
        }
        const std::string keyText = key.AsString();
        for (detail_->First(); !detail_->Eof(); detail_->Next()) {
            if (filter && detail_->FieldValue(d.detailField).AsString() != keyText) continue;
            if (detailLine_ == 0 && detailHeader_) {
                Instance header = Make(*detailHeader_);
                header.keepWithNext = true;
                Emit(std::move(header));
            }
            ++detailLine_;
            Accumulate(detail_, detailLevel_);
            Emit(Make(detailBand_));
        }
        if (detailLine_ > 0 && detailFooter_) Emit(Make(*detailFooter_));
        if (linked) detail_->ClearRestriction();
    }

    Document Finish() {
        const int total = static_cast<int>(pages_.size());
        for (auto [p, i] : numbered_) {
            std::string& s = pages_[p].texts[i].text;
            std::string out;
            for (char c : s) {
                if (c == kPageMark) out += std::to_string(p + 1);
                else if (c == kTotalMark) out += std::to_string(total);
                else out += c;
            }
            s = std::move(out);
        }
        Document doc;
        doc.name = t_.name;
        doc.title = printedTitle_.empty() ? t_.name : printedTitle_;
        doc.width = t_.page.width;
        doc.height = t_.page.height;
        doc.fontFamily = t_.fontFamily;
        const int copies = std::max(1, t_.page.copiesPerPage);
        if (copies == 1) {
            doc.pages = std::move(pages_);
            return doc;
        }
        // Each sheet carries its page `copies` times, one below the other.
        doc.pages.reserve(pages_.size());
        for (auto& page : pages_) {
            Page sheet;
            for (int c = 0; c < copies; ++c) {
                const float dy = static_cast<float>(copyHeight_ * c);
                for (auto t : page.texts) {
                    t.y += dy;
                    sheet.texts.push_back(std::move(t));
                }
                for (auto l : page.lines) {
                    l.y1 += dy;
                    l.y2 += dy;
                    sheet.lines.push_back(l);
                }
                for (auto f : page.fills) {
                    f.y += dy;
                    sheet.fills.push_back(f);
                }
            }
            doc.pages.push_back(std::move(sheet));
        }
        return doc;
    }

    const ReportTemplate& t_;
    const ValueHandler& values_;
    TextMeasurer& m_;
    std::map<std::string, ReportDataSource*> sources_;
    ReportDataSource* master_ = nullptr;
    ReportDataSource* detail_ = nullptr;
    int detailLevel_ = 1;

    // The printout's title as printed: the most prominent text of the report
    // title (or, without one, of the first page header), by font size, bold first.
    void NoteTitle(const Instance& in) {
        if (!printedTitle_.empty()) return;
        const PlacedText* best = nullptr;
        for (const auto& t : in.texts) {
            if (Trim(t.text).empty()) continue;
            if (!best || t.fontSize > best->fontSize || (t.fontSize == best->fontSize && t.bold && !best->bold))
                best = &t;
        }
        if (!best) return;
        std::string one;
        for (char c : Trim(best->text)) {
            if (c == '\n') c = ' ';
            if (c == ' ' && !one.empty() && one.back() == ' ') continue;   // runs of blanks read as one
            one += c;
        }
        printedTitle_ = one;
    }
    std::string printedTitle_;

    std::optional<CBand> title_, pageHeader_, columnHeader_, pageFooter_, summary_, detailHeader_, detailFooter_;
    CBand masterBand_, detailBand_;
    std::vector<CBand> groupHeaders_, groupFooters_;
    std::vector<std::vector<Seg>> groupConds_;

    std::vector<double> needs_;  // per table column, see ColumnNeeds
    std::vector<AggDef> aggs_;
    std::vector<std::vector<double>> acc_;  // [aggregate][level]: 0 report, 1.. groups, last detail run
    std::vector<std::string> slots_;
    std::vector<db::Value> snapshot_;
    std::int64_t masterLine_ = 0, detailLine_ = 0;

    std::vector<Page> pages_;
    std::vector<std::pair<std::size_t, std::size_t>> numbered_;  // (page, text) holding page number stand-ins
    std::vector<std::vector<Instance>> keep_;
    std::vector<Instance> glue_;
    double copyHeight_ = 297, bodyTop_ = 0, bodyBottom_ = 0, bodyStart_ = 0, y_ = 0;
    bool pageHasBody_ = false;
};

}  // namespace

std::unique_ptr<TextMeasurer> MakeTextMeasurer(const std::string& fontFamily) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::make_unique<QtMeasurer>(fontFamily);
    return std::make_unique<AverageMeasurer>();
}

Document LayOut(const ReportTemplate& tpl, const DataSources& sources, const ValueHandler& values,
                TextMeasurer* measurer) {
    std::unique_ptr<TextMeasurer> own;
    if (!measurer) {
        own = MakeTextMeasurer(tpl.fontFamily);
        measurer = own.get();
    }
    // Laid out in the template's widths; once more in wider amount columns when an
    // amount of the run needs them, the widths then holding for the whole run.
    Engine e(tpl, sources, values, *measurer);
    Document doc = e.Run();
    const std::optional<ReportTemplate> wide = Widened(tpl, e.ColumnNeeds());
    if (!wide) return doc;
    Engine again(*wide, sources, values, *measurer);
    return again.Run();
}

}  // namespace qz::report
