/*
 * Builds a report template in memory: each call adds or resets a part and returns a reference to
 * it, so that the caller can fill it in.
 */
#include "platform/report/Template.h"

namespace qz::report {

// The reference points into `texts`; the next Text or Row on this band may reallocate the vector
// and leave it dangling.
TextObject& Band::Text(double x, double y, double w, double h, std::string text) {
    TextObject t;
    t.x = x;
    t.y = y;
    t.w = w;
    t.h = h;
    t.text = std::move(text);
    texts.push_back(std::move(t));
    return texts.back();
}

Band& Band::Line(double x1, double y1, double x2, double y2, double width) {
    lines.push_back({x1, y1, x2, y2, width});
    return *this;
}

Band& Band::Row(double x, double y, double h, const std::vector<std::pair<double, std::string>>& cells,
                unsigned char frame, bool bold) {
    // Each cell starts where the last one ended: widths 30, 20 and 50 from x = 0 start at 0, 30
    // and 50.
    for (const auto& [w, caption] : cells) {
        Text(x, y, w, h, caption).Frame(frame).Bold(bold);
        x += w;
    }
    return *this;
}

Band& ReportTemplate::Slot(std::optional<Band>& slot, BandKind kind, double height) {
    // Asking for the same band again starts it empty, dropping its earlier texts and lines; Master
    // keeps those of its band.
    slot.emplace();
    slot->kind = kind;
    slot->height = height;
    return *slot;
}

Band& ReportTemplate::Master(std::string dataset, double height) {
    masterDataset = std::move(dataset);
    master.kind = BandKind::MasterData;
    master.height = height;
    return master;
}

// Call order is nesting order, outermost first. Finish with the returned group before adding
// another, which may move it.
GroupDef& ReportTemplate::Group(std::string condition, double headerHeight, double footerHeight) {
    GroupDef g;
    g.condition = std::move(condition);
    g.header.height = headerHeight;
    g.footer.height = footerHeight;
    groups.push_back(std::move(g));
    return groups.back();
}

DetailDef& ReportTemplate::Detail(std::string dataset, double height, std::string masterField,
                                  std::string detailField) {
    detail.emplace();
    detail->dataset = std::move(dataset);
    detail->band.height = height;
    detail->masterField = std::move(masterField);
    detail->detailField = std::move(detailField);
    return *detail;
}

}  // namespace qz::report
