#pragma once
// Columns of a grid fitted to what they show: every column as wide as its
// caption and the rows in view, and one column (the name or description)
// taking whatever width is left. Fitted when the grid is first shown (or at
// once when it is shown already) and, for the filling column, again whenever
// the grid is resized; a column the operator widens by hand keeps its width.

class QAbstractItemView;

namespace qz::ui {

// `fillColumn` is a column of the view's model, or -1 for none.
void FitColumns(QAbstractItemView* view, int fillColumn);

}  // namespace qz::ui
