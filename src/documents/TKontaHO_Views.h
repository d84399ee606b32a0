#pragma once
// The item models behind the chart's tree and pivot views.
#include "documents/ChartBackstage.h"

class QObject;
class QStandardItemModel;

namespace qz::documents {

// The tree: one item row per account under its parent, a "Suma grupy" row closing
// each group and a "Razem" row at the top level; the symbol's item keeps the
// symbol in Qt::UserRole (empty on the sum rows).
QStandardItemModel* AccountTreeModel(const AccountTree& tree, QObject* parent);
// The pivot as a flat table with the captions of EntryPivotTable.
QStandardItemModel* EntryPivotModel(const EntryPivot& pivot, QObject* parent);

}  // namespace qz::documents
