#pragma once
// The moves of a grid's current row that no row hold is asked about, made where
// the grid has the keyboard, and the check that the grid then marks one row, its
// current one. The forms' grids of both programs are judged by them.
#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;

namespace qz::test {

struct GridRoad {
    const char* name;
    std::function<void(QAbstractItemView*)> take;
};

// Ctrl with End, Home, Down and Up; a click on a column's header; Ctrl held on a
// click on the current row; Ctrl+Space.
std::vector<GridRoad> MarkRoads();

// Empty when the grid marks its current row alone; else the rows it marks and
// the row it stands on.
std::string MarkFault(const QAbstractItemView* grid);

}  // namespace qz::test
