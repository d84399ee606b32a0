#pragma once
// Whether a grid shows its column captions and the texts of its rows in view
// whole: each measured with the view's own font against the room its column
// (and its row) gives it.
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace qz::test {

// "caption 'text' needs N, has M" for each column whose caption is wider than
// its section (the header's margins on both sides counted).
inline std::vector<std::string> CaptionsCutIn(const QTableView* view) {
    std::vector<std::string> cut;
    const QHeaderView* header = view->horizontalHeader();
    const QAbstractItemModel* model = view->model();
    if (!model || header->isHidden()) return cut;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics fm(header->font());
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        if (caption.isEmpty()) continue;
        const int needs = fm.horizontalAdvance(caption) + 2 * margin;
        if (needs > header->sectionSize(c))
            cut.push_back("caption '" + caption.toStdString() + "' needs " + std::to_string(needs) + ", has " +
                          std::to_string(header->sectionSize(c)));
    }
    return cut;
}

// "row r 'text' needs N, has M" for each text of the rows in view that its cell
// cuts: wider than its column where the view keeps a text on one line, taller
// than its row once broken into the column's width where the view wraps it.
inline std::vector<std::string> CellsCutIn(const QTableView* view) {
    std::vector<std::string> cut;
    const QAbstractItemModel* model = view->model();
    if (!model) return cut;
    // The item's text keeps the focus frame's margin and one pixel on each side.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int viewHeight = view->viewport()->height();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (view->isRowHidden(r)) continue;
        const int top = view->rowViewportPosition(r);
        if (top < 0 || top >= viewHeight) continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view->isColumnHidden(c)) continue;
            const QModelIndex i = model->index(r, c);
            const QString text = i.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant f = i.data(Qt::FontRole);
            const QFontMetrics fm(f.isValid() ? f.value<QFont>() : view->font());
            const int width = view->columnWidth(c) - 2 * margin;
            const int oneLine = fm.horizontalAdvance(text);
            auto cell = [&](int needs, int has, const char* what) {
                cut.push_back("row " + std::to_string(r + 1) + " '" + text.toStdString() + "' needs " + what + " " +
                              std::to_string(needs) + ", has " + std::to_string(has));
            };
            if (oneLine <= width) {
                if (fm.height() > view->rowHeight(r)) cell(fm.height(), view->rowHeight(r), "height");
                continue;
            }
            if (!view->wordWrap()) {
                cell(oneLine, width, "width");
                continue;
            }
            const QRect wrapped = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
            if (wrapped.width() > width) cell(wrapped.width(), width, "width");
            if (wrapped.height() > view->rowHeight(r)) cell(wrapped.height(), view->rowHeight(r), "height");
        }
    }
    return cut;
}

}  // namespace qz::test
