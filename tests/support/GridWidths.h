#pragma once
// Whether a grid (a table or a tree view) shows its column captions and the
// texts of its rows in view whole: each measured with the view's own font
// against the room its column (and its row) gives it.
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

namespace qz::test {

inline QHeaderView* ColumnHeaderOf(const QAbstractItemView* view) {
    if (auto* t = qobject_cast<const QTableView*>(view)) return t->horizontalHeader();
    if (auto* t = qobject_cast<const QTreeView*>(view)) return t->header();
    return nullptr;
}

// "caption 'text' needs N, has M" for each column whose caption is wider than
// its section (the header's margins on both sides counted); a header that
// highlights the selected row's sections draws their captions in bold.
inline std::vector<std::string> CaptionsCutIn(const QAbstractItemView* view) {
    std::vector<std::string> cut;
    const QHeaderView* header = ColumnHeaderOf(view);
    const QAbstractItemModel* model = view->model();
    if (!model || !header || header->isHidden()) return cut;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QFont font = header->font();
    if (header->highlightSections()) font.setBold(true);
    const QFontMetrics fm(font);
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
inline std::vector<std::string> CellsCutIn(const QAbstractItemView* view) {
    std::vector<std::string> cut;
    const QAbstractItemModel* model = view->model();
    const QHeaderView* header = ColumnHeaderOf(view);
    if (!model || !header) return cut;
    auto* table = qobject_cast<const QTableView*>(view);
    auto* tree = qobject_cast<const QTreeView*>(view);
    const bool wraps = table ? table->wordWrap() : tree && tree->wordWrap();
    // The item's text keeps the focus frame's margin and one pixel on each side.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QRect inView = view->viewport()->rect();
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QModelIndex i = model->index(r, c);
            const QRect cell = view->visualRect(i);
            if (!cell.isValid() || !inView.intersects(cell)) continue;
            const QString text = i.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant f = i.data(Qt::FontRole);
            const QFontMetrics fm(f.isValid() ? f.value<QFont>() : view->font());
            const int width = header->sectionSize(c) - 2 * margin;
            const int oneLine = fm.horizontalAdvance(text);
            auto report = [&](int needs, int has, const char* what) {
                cut.push_back("row " + std::to_string(r + 1) + " '" + text.toStdString() + "' needs " + what + " " +
                              std::to_string(needs) + ", has " + std::to_string(has));
            };
            if (oneLine <= width) {
                if (fm.height() > cell.height()) report(fm.height(), cell.height(), "height");
                continue;
            }
            if (!wraps) {
                report(oneLine, width, "width");
                continue;
            }
            const QRect wrapped = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
            if (wrapped.width() > width) report(wrapped.width(), width, "width");
            if (wrapped.height() > cell.height()) report(wrapped.height(), cell.height(), "height");
        }
    }
    return cut;
}

}  // namespace qz::test
