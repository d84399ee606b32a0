/*
 * Paints laid-out report pages with QPainter and writes them out as PDF, CSV or print jobs.
 * PaintPage, the PDF export and printing all go through PaintWith and DrawText, which turn page
 * millimetres into device pixels by one factor, so the targets differ only in that factor and the
 * origin. A FontCache goes along with each painter and mirrors its pen and font, so it must not be
 * shared between painters. CSV skips painting and takes the pages' rows. PDF and CSV are built
 * whole in memory before the file is written. The current print port is one process-wide slot.
 */
#include "platform/report/Output.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/os/DurableFile.h"
#include "platform/os/Text.h"
#include "platform/ui/MessagePort.h"

namespace qz::report {

namespace {

// 25.4 / 72 is about 0.3528, so a 10 pt font is 3.53 mm high and, with the line spacing factor
// below, a text line takes about 4.16 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kLineSpacing = 1.18;
// Padding and frame width are in millimetres and are scaled with the page; DrawText keeps a frame
// at least one device pixel wide.
constexpr double kPadding = 0.5;
constexpr double kFrameWidth = 0.2;

// Fonts and their metrics by size and weight, made once per painting.
class FontCache {
public:
    FontCache(const QString& family, QPaintDevice* device, double pxPerMm)
        : family_(family), device_(device), pxPerMm_(pxPerMm) {}

    // The metrics are taken for the painter's own device, so measured widths match what is drawn
    // there.
    struct Entry {
        QFont font;
        QFontMetricsF metrics;
    };

    const Entry& Get(float points, bool bold, bool italic = false) {
        auto key = std::make_tuple(points, bold, italic);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        QFont f(family_);
        // The point size is rescaled so that text grows with the page scale whatever the device's
        // dpi. At 300 dpi and 11.81 px/mm, 10 pt gives 41.7 px and so 10 pt again; on a 96 dpi
        // screen at 7.56 px/mm, twice its natural scale, it gives 26.7 px and so 20 pt. The lower
        // bound of 0.5 keeps the size positive, which setPointSizeF requires.
        const double px = points * kMmPerPoint * pxPerMm_;
        const double dpi = device_ ? device_->logicalDpiY() : 72.0;
        f.setPointSizeF(std::max(0.5, px * 72.0 / dpi));
        f.setBold(bold);
        f.setItalic(italic);
        // Map nodes do not move on later insertions, so returned references stay valid and Use can
        // compare entries by address.
        return cache_.emplace(key, Entry{f, QFontMetricsF(f, device_)}).first->second;
    }

    // Sets font and pen on the painter only when they change: every change is a
    // state switch in the PDF or print stream.
    void Use(QPainter& p, const Entry& e) {
        if (current_ != &e) {
            p.setFont(e.font);
            current_ = &e;
        }
    }
    // The painter's restore() puts back the font it had before save(): the next
    // text must set its own again.
    void Forget() { current_ = nullptr; }
    // Text and line pens share the painter's single pen. textPen_ tells which of the two is set,
    // so switching from one to the other sets it again even when the line width is unchanged.
    void TextPen(QPainter& p) {
        if (!textPen_) {
            p.setPen(Qt::black);
            textPen_ = true;
        }
    }
    void LinePen(QPainter& p, double width) {
        if (textPen_ || width != lineWidth_) {
            p.setPen(QPen(Qt::black, width));
            lineWidth_ = width;
            textPen_ = false;
        }
    }

private:
    const Entry* current_ = nullptr;
    bool textPen_ = false;
    // No real width is negative, so the first LinePen call sets the pen.
    double lineWidth_ = -1;
    QString family_;
    QPaintDevice* device_;
    double pxPerMm_;
    std::map<std::tuple<float, bool, bool>, Entry> cache_;
};

// Draws one cell: fill, then frame, then text on top. k is pixels per millimetre, and ox and oy
// are the page origin in pixels. A cell without text still gets its fill and frame.
void DrawText(QPainter& p, FontCache& fonts, const PlacedText& t, double k, double ox, double oy) {
    const double left = ox + t.x * k, top = oy + t.y * k, width = t.w * k, height = t.h * k;
    if (t.fill != kNoFill) p.fillRect(QRectF(left, top, width, height), QColor(QRgb(t.fill)));
    if (t.frame) {
        fonts.LinePen(p, std::max(1.0, kFrameWidth * k));
        if (t.frame & kFrameTop) p.drawLine(QPointF(left, top), QPointF(left + width, top));
        if (t.frame & kFrameBottom) p.drawLine(QPointF(left, top + height), QPointF(left + width, top + height));
        if (t.frame & kFrameLeft) p.drawLine(QPointF(left, top), QPointF(left, top + height));
        if (t.frame & kFrameRight) p.drawLine(QPointF(left + width, top), QPointF(left + width, top + height));
    }
    if (t.text.empty()) return;
    // Set before save(), so restore() leaves this pen in place and textPen_ stays true to the
    // painter; only the font has to be forgotten afterwards.
    fonts.TextPen(p);
    const double pad = kPadding * k;
    const double lineH = t.fontSize * kLineSpacing * kMmPerPoint * k;
    const auto& base = fonts.Get(t.fontSize, t.bold, t.italic);
    // A trailing newline counts as one more, empty line and takes up height in the vertical
    // alignment.
    const int lineCount = 1 + static_cast<int>(std::count(t.text.begin(), t.text.end(), '\n'));
    double y0 = top + pad;
    const double block = lineCount * lineH;
    // With a 10 mm cell and two 10 pt lines the block is 8.33 mm, so it starts 0.84 mm below the
    // top. A block taller than the cell gives a negative offset and sticks out equally above and
    // below.
    if (t.valign == VAlign::Center) y0 = top + (height - block) / 2;
    else if (t.valign == VAlign::Bottom) y0 = top + height - pad - block;
    // Centres the font's height within the line and goes down to the baseline. The base font
    // serves for the whole cell, so bold and plain pieces stand on the same baseline.
    const double ascentShift = (lineH - base.metrics.height()) / 2 + base.metrics.ascent();

    // Nothing is drawn beyond the column's left and right edges.
    p.save();
    // The clip is exact in width but leaves room above and below, so that text taller than its
    // cell is not cut at the cell's upper and lower edges.
    p.setClipRect(QRectF(left, top - height - lineH, width, 3 * height + block + 2 * lineH), Qt::IntersectClip);
    std::size_t start = 0;
    for (int line = 0; line < lineCount; ++line) {
        std::size_t end = t.text.find('\n', start);
        if (end == std::string::npos) end = t.text.size();
        // Pieces of the line with their weight.
        struct Piece {
            QString text;
            bool bold;
        };
        std::vector<Piece> pieces;
        if (t.boldSpans.empty()) {
            pieces.push_back({QString::fromUtf8(t.text.data() + start, static_cast<qsizetype>(end - start)), t.bold});
        } else {
            // Bold spans are byte offsets into the whole text, newlines included, with the end
            // exclusive; they must not split a UTF-8 character, as each piece is decoded alone.
            // For "Sum 12 kg" with the span 4 to 6 the pieces are "Sum " plain, "12" bold and "
            // kg" plain. The next boundary is beyond pos in every case, so the loop moves on.
            std::size_t pos = start;
            while (pos < end) {
                bool inBold = false;
                std::size_t next = end;
                for (auto [b, e] : t.boldSpans) {
                    if (pos >= b && pos < e) {
                        inBold = true;
                        next = std::min<std::size_t>(next, e);
                    } else if (b > pos) {
                        next = std::min<std::size_t>(next, b);
                    }
                }
                pieces.push_back({QString::fromUtf8(t.text.data() + pos, static_cast<qsizetype>(next - pos)),
                                  t.bold || inBold});
                pos = next;
            }
        }
        // Left-aligned lines start at the padding and need no measuring. For the others the width
        // is summed piece by piece, each in its own weight, since bold text is usually wider.
        double lineWidth = 0;
        if (t.halign != HAlign::Left)
            for (const auto& pc : pieces) lineWidth += fonts.Get(t.fontSize, pc.bold, t.italic).metrics.horizontalAdvance(pc.text);
        double x = left + pad;
        if (t.halign == HAlign::Right) x = left + width - pad - lineWidth;
        else if (t.halign == HAlign::Center) x = left + (width - lineWidth) / 2;
        const double baseline = y0 + line * lineH + ascentShift;
        for (const auto& pc : pieces) {
            const auto& f = fonts.Get(t.fontSize, pc.bold, t.italic);
            fonts.Use(p, f);
            p.drawText(QPointF(x, baseline), pc.text);
            if (pieces.size() > 1) x += f.metrics.horizontalAdvance(pc.text);
        }
        start = end + 1;
    }
    p.restore();
    fonts.Forget();
}

// The order makes the layers: page fills lie under the lines, and both lie under the cells, whose
// own fill can cover a line.
void PaintWith(QPainter& p, FontCache& fonts, const Page& page, double k, double ox, double oy) {
    for (const auto& f : page.fills)
        p.fillRect(QRectF(ox + f.x * k, oy + f.y * k, f.w * k, f.h * k), QColor(QRgb(f.rgb)));
    for (const auto& l : page.lines) {
        fonts.LinePen(p, std::max(1.0, l.width * k));
        p.drawLine(QPointF(ox + l.x1 * k, oy + l.y1 * k), QPointF(ox + l.x2 * k, oy + l.y2 * k));
    }
    for (const auto& t : page.texts) DrawText(p, fonts, t, k, ox, oy);
}

// Made on first use with the dialog port. The reference is to the slot itself, which lets
// SetPrintPort replace its content.
std::shared_ptr<PrintPort>& PortSlot() {
    static std::shared_ptr<PrintPort> port = std::make_shared<DialogPrintPort>();
    return port;
}

}  // namespace

// The painter's pen may be left changed, so a caller that goes on drawing sets its own.
void PaintPage(QPainter& painter, const Document& doc, const Page& page, double pxPerMm, double originX,
               double originY) {
    FontCache fonts(QString::fromStdString(doc.fontFamily), painter.device(), pxPerMm);
    PaintWith(painter, fonts, page, pxPerMm, originX, originY);
}

namespace {

std::string CannotSave(const std::string& path) { return "Nie można zapisać pliku : " + path; }

// Pages from..to (1-based) as a PDF, made in memory: the file is then written in
// one checked step, so that a failing disk never leaves a PDF that looks whole.
// Empty when the painting failed.
QByteArray PdfBytes(const Document& doc, int fromPage, int toPage) {
    // Declared outside the inner block, because the writer must be destroyed, and the PDF thereby
    // finished, before the bytes are checked. The page numbers are used as indexes unchecked:
    // callers pass a range within the document.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(doc.width, doc.height), QPageSize::Millimeter));
        // Without margins the painter's origin is the corner of the sheet, which the layout's
        // coordinates count from.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        writer.setTitle(QString::fromStdString(doc.title));
        writer.setCreator(QStringLiteral("QZ100"));
        QPainter p;
        if (!p.begin(&writer)) return {};
        // 300 / 25.4 is about 11.81 pixels per millimetre, so a 210 mm wide page is some 2480
        // pixels across.
        const double k = writer.resolution() / 25.4;
        FontCache fonts(QString::fromStdString(doc.fontFamily), &writer, k);
        for (int i = fromPage; i <= toPage; ++i) {
            // The writer starts with its first page open, so only the later ones need a new page.
            if (i > fromPage) writer.newPage();
            PaintWith(p, fonts, doc.pages[static_cast<std::size_t>(i - 1)], k, 0, 0);
        }
        if (!p.end()) return {};
    }
    // The writer closes the document with its trailer when it is done.
    if (!bytes.trimmed().endsWith("%%EOF")) return {};
    return bytes;
}

// A failed painting and a failed write give the caller the same message; error may be null.
bool WritePdfPages(const Document& doc, int fromPage, int toPage, const std::string& path, std::string* error) {
    const QByteArray bytes = PdfBytes(doc, fromPage, toPage);
    if (bytes.isEmpty() ||
        !os::WriteFileDurably(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        if (error) *error = CannotSave(path);
        return false;
    }
    return true;
}

}  // namespace

bool WritePdf(const Document& doc, const std::string& path, std::string* error) {
    return WritePdfPages(doc, 1, static_cast<int>(doc.pages.size()), path, error);
}

// Rows of successive pages follow each other with nothing between them. A cell holding a
// semicolon, quote or line break is quoted and its inner quotes doubled: a;"b" becomes "a;""b""".
std::string CsvBytes(const Document& doc) {
    std::string out;
    for (const auto& page : doc.pages) {
        for (const auto& row : page.Rows()) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i) out += ';';
                const std::string& cell = row[i];
                if (cell.find_first_of(";\"\r\n") == std::string::npos) {
                    out += cell;
                } else {
                    out += '"';
                    for (char c : cell) {
                        if (c == '"') out += '"';
                        out += c;
                    }
                    out += '"';
                }
            }
            out += "\r\n";
        }
    }
    return os::ToCp1250(out);
}

bool WriteCsv(const Document& doc, const std::string& path, std::string* error) {
    if (!os::WriteFileDurably(path, CsvBytes(doc))) {
        if (error) *error = CannotSave(path);
        return false;
    }
    return true;
}

// Page numbers count from 1, and a last page below 1 or past the end means the last one. Of 5
// pages, 0 to 0 prints 1 to 5, 3 to 9 prints 3 to 5, and 7 to 9 returns false. The error text is
// filled only on the PDF file route, so false can come without a message.
bool PrintDocument(const Document& doc, QPrinter& printer, int fromPage, int toPage, std::string* error) {
    const int count = static_cast<int>(doc.pages.size());
    if (count == 0) return false;
    if (fromPage < 1) fromPage = 1;
    if (toPage < 1 || toPage > count) toPage = count;
    if (fromPage > toPage) return false;
    // Printing to a PDF file takes the road of the PDF export: the printer's own
    // engine writes straight into the file and does not tell when a write failed.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return WritePdfPages(doc, fromPage, toPage, printer.outputFileName().toStdString(), error);
    // Full page puts the origin at the paper's corner instead of the printable area's. These
    // settings come before begin() so that they hold from the first page.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(doc.width, doc.height), QPageSize::Millimeter));
    printer.setDocName(QString::fromStdString(doc.title));
    QPainter p;
    if (!p.begin(&printer)) return false;
    const double k = printer.resolution() / 25.4;
    FontCache fonts(QString::fromStdString(doc.fontFamily), &printer, k);
    for (int i = fromPage; i <= toPage; ++i) {
        if (i > fromPage) printer.newPage();
        PaintWith(p, fonts, doc.pages[static_cast<std::size_t>(i - 1)], k, 0, 0);
    }
    return p.end();
}

// A cancelled dialog returns false just as a failed print does, but shows no message.
bool DialogPrintPort::Print(const Document& doc, QWidget* parent) {
    if (doc.pages.empty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QSizeF(doc.width, doc.height), QPageSize::Millimeter));
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, static_cast<int>(doc.pages.size()));
    if (dialog.exec() != QDialog::Accepted) return false;
    return PrintAsChosen(doc, printer);
}

bool PrintAsChosen(const Document& doc, QPrinter& printer) {
    // A last page of 0 stands for the whole document; PrintDocument turns it into the real last
    // page.
    int from = 1, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    std::string error;
    if (PrintDocument(doc, printer, from, to, &error)) return true;
    if (!error.empty()) ui::Messages().Show(ui::MessageKind::WarningOk, "Uwaga !", error);
    return false;
}

// The reference holds only until SetPrintPort replaces the port, which may destroy the old one.
PrintPort& CurrentPrintPort() { return *PortSlot(); }

// A null port brings back the dialog port, so the slot is not left empty and CurrentPrintPort can
// dereference it.
void SetPrintPort(std::shared_ptr<PrintPort> port) {
    PortSlot() = port ? std::move(port) : std::make_shared<DialogPrintPort>();
}

}  // namespace qz::report
