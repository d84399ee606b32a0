/*
 * Makes moves with Ctrl or on the header of a grid, and tells whether its marks still match its
 * current row. In Qt's extended selection the two can part: Ctrl with an arrow moves the current
 * row without marking it, and Ctrl+Space or a Ctrl+click toggles a mark. The Ctrl moves end by
 * running the pending events, so MarkFault can be asked right after them.
 */
#include "support/RowMarks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTreeView>

#include "support/Roads.h"

namespace qz::test {

namespace {

void CtrlKey(QAbstractItemView* grid, int key) {
    grid->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(grid, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QApplication::sendEvent(grid, &release);
    Settle();
}

QHeaderView* ColumnHeader(QAbstractItemView* grid) {
    if (auto* table = qobject_cast<QTableView*>(grid)) return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(grid)) return tree->header();
    return nullptr;
}

// `point` is in the coordinates of `at`, so a row's visualRect goes with the grid's viewport, not
// with the grid. By the release no button is down any more, hence its empty button set.
void CtrlClick(QWidget* at, const QPoint& point) {
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, point, at->mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(at, &e);
    }
    Settle();
}

}  // namespace

std::vector<GridRoad> MarkRoads() {
    return {
        {"Ctrl+End", [](QAbstractItemView* g) { CtrlKey(g, Qt::Key_End); }},
        {"Ctrl+Home", [](QAbstractItemView* g) { CtrlKey(g, Qt::Key_Home); }},
        {"Ctrl+Down", [](QAbstractItemView* g) { CtrlKey(g, Qt::Key_Down); }},
        {"Ctrl+Up", [](QAbstractItemView* g) { CtrlKey(g, Qt::Key_Up); }},
        {"a click on a column's header",
         [](QAbstractItemView* g) {
             QHeaderView* header = ColumnHeader(g);
             if (!header || header->isHidden()) return;
             // The second column where there is one. With its section starting at 120 in a header
             // 24 high, the click lands at (124, 12).
             const int column = header->count() > 1 ? 1 : 0;
             ClickAsTheMouseDoes(header->viewport(),
                                 QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
         }},
        {"Ctrl with a click on the current row",
         [](QAbstractItemView* g) { CtrlClick(g->viewport(), g->visualRect(g->currentIndex()).center()); }},
        {"Ctrl+Space", [](QAbstractItemView* g) { CtrlKey(g, Qt::Key_Space); }},
    };
}

// Rows 2 and 5 marked with the current row 3 give "marks {2,5}, stands on 3". A grid with no
// current row is a fault even when nothing is marked, and stands on -1.
std::string MarkFault(const QAbstractItemView* grid) {
    const int current = grid->currentIndex().row();
    const std::set<int> marked = SelectedRows(grid);
    if (current >= 0 && marked == std::set<int>{current}) return {};
    std::string rows;
    for (int r : marked) rows += (rows.empty() ? "" : ",") + std::to_string(r);
    return "marks {" + rows + "}, stands on " + std::to_string(current);
}

}  // namespace qz::test
