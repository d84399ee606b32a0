/*
 * Shows a source item model as a grid with chosen columns, filtering, grouping and footers.
 * GridModel copies no cell values: Rebuild picks the accepted rows, BuildLevel arranges them into
 * a tree of nodes, and values are read from the source when asked for. GridView puts that model in
 * a tree view above a footer bar and turns keys into signals or an incremental search. A rebuild
 * ends in a model reset, after which GridView applies the widths again, and in footersChanged,
 * which starts a timer that widens columns to their footers. Rows are passed to and from callers
 * as source row numbers.
 */
#include "platform/ui/Grid.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/data/DataSetModel.h"
#include "platform/os/Text.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/InputRules.h"

namespace qz::ui {

namespace {

// Booleans and texts are left out on purpose of the list, so two booleans are ordered by
// CompareValues as the texts "false" and "true", and a text made of digits counts as a number only
// beside a real number.
bool IsNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Zero and false are not blank, since their texts are "0" and "false". A text of spaces is not
// blank either, because nothing is trimmed here.
bool IsBlank(const QVariant& v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

// A flag's value as a check box: booleans as they are, numbers when not zero,
// texts "True"/"T"/"1"/"TAK" (any case).
bool IsTicked(const QVariant& v) {
    if (IsBlank(v)) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (IsNumeric(v)) return v.toDouble() != 0;
    // Trimming comes before the comparison, so " t " is ticked, while texts outside the four
    // listed, such as "0" or "yes", are not.
    const QString t = v.toString().trimmed().toUpper();
    return t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("1") || t == QLatin1String("TAK");
}

// Orders two cell values: numbers by value, everything else as text
// regardless of letter case (Polish letters too).
int CompareValues(const QVariant& a, const QVariant& b) {
    // Blanks equal one another and come before anything else. Group sorting therefore puts them
    // first, and a "less than" criterion accepts a blank cell.
    bool aBlank = IsBlank(a), bBlank = IsBlank(b);
    if (aBlank || bBlank) return aBlank == bBlank ? 0 : (aBlank ? -1 : 1);
    // One numeric side is enough to try both as numbers: 10 against the text "9" gives 1. If
    // either side does not convert, as with 10 against "abc", the comparison falls through to
    // text.
    if (IsNumeric(a) || IsNumeric(b)) {
        bool okA = false, okB = false;
        double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
    }
    return qz::os::CompareNoCase(a.toString().toStdString(), b.toString().toStdString());
}

// Keeps one entry for each column, zeros included, so that a position in the result is still the
// grid column's number.
std::vector<int> WidthsOf(const std::vector<GridColumn>& columns) {
    std::vector<int> widths;
    for (const auto& c : columns) widths.push_back(c.width);
    return widths;
}

}  // namespace

// Shrinks the text until it fits the cell instead of cutting digits off. The painter must already
// hold `bold`: the branch for text that fits draws with the font in force, and the other branch
// puts `bold` back for the next cell.
void DrawFooterText(QPainter& p, const QRect& cell, const QFont& bold, const QString& text) {
    const int wide = QFontMetrics(bold).horizontalAdvance(text);
    if (wide > cell.width() && cell.width() > 0) {
        QFont small = bold;
        // First guess by proportion: a 10 point text 120 pixels wide in a cell of 60 starts at 5
        // points. Glyph widths do not scale exactly with the size, so the loop below takes off
        // half a point at a time, stopping at 1 point even if the text is still too wide.
        small.setPointSizeF(std::max(1.0, bold.pointSizeF() * cell.width() / wide));
        while (small.pointSizeF() > 1.0 && QFontMetrics(small).horizontalAdvance(text) > cell.width())
            small.setPointSizeF(std::max(1.0, small.pointSizeF() - 0.5));
        p.setFont(small);
        p.drawText(cell, Qt::AlignVCenter | Qt::AlignRight, text);
        p.setFont(bold);
    } else {
        p.drawText(cell, Qt::AlignVCenter | Qt::AlignRight, text);
    }
}

// A negative number of decimals is taken as 0.
QString FormatFooterNumber(double value, int decimals) {
    return QString::fromStdString(qz::os::FormatAmount(value, std::max(0, decimals)));
}

// ---- model -----------------------------------------------------------------

GridModel::GridModel(QObject* parent) : QAbstractItemModel(parent) {}

// Swaps the model being shown. The old connections go first, so a former source that lives on can
// no longer trigger rebuilds here. Changes to the source's rows, columns or layout rebuild the
// whole tree, because the nodes hold source row numbers that such a change makes stale; changed
// values go through OnSourceDataChanged, which may get by with less. A null source is allowed and
// gives an empty grid.
void GridModel::SetSource(QAbstractItemModel* source) {
    for (auto& c : sourceConnections_) disconnect(c);
    sourceConnections_.clear();
    source_ = source;
    if (source_) {
        auto rebuild = [this] { Rebuild(); };
        sourceConnections_ = {
            connect(source_, &QAbstractItemModel::modelReset, this, rebuild),
            connect(source_, &QAbstractItemModel::rowsInserted, this, rebuild),
            connect(source_, &QAbstractItemModel::rowsRemoved, this, rebuild),
            connect(source_, &QAbstractItemModel::rowsMoved, this, rebuild),
            connect(source_, &QAbstractItemModel::layoutChanged, this, rebuild),
            connect(source_, &QAbstractItemModel::columnsInserted, this, rebuild),
            connect(source_, &QAbstractItemModel::columnsRemoved, this, rebuild),
            connect(source_, &QAbstractItemModel::dataChanged, this, &GridModel::OnSourceDataChanged),
            connect(source_, &QObject::destroyed, this, [this] {
                // Cleared before Rebuild, which would otherwise ask a model in the middle of its
                // destruction for its rows.
                source_ = nullptr;
                sourceConnections_.clear();
                Rebuild();
            }),
        };
    }
    Rebuild();
}

// An empty list is a mode of its own: the grid then shows the source's columns one to one, without
// captions, footers or check boxes of its own.
void GridModel::SetColumns(std::vector<GridColumn> columns) {
    columns_ = std::move(columns);
    Rebuild();
}

void GridModel::SetGroupColumns(std::vector<int> gridColumns) {
    groupBy_ = std::move(gridColumns);
    Rebuild();
}

void GridModel::SetFilter(std::vector<FilterCriterion> criteria) {
    criteria_ = std::move(criteria);
    Rebuild();
}

void GridModel::AddFilter(const FilterCriterion& criterion) {
    criteria_.push_back(criterion);
    Rebuild();
}

void GridModel::ClearFilter() {
    criteria_.clear();
    Rebuild();
}

// Switching the filter off keeps the criteria for later; Accepts just passes over them. The
// function given to SetRowFilter applies either way.
void GridModel::SetFilterActive(bool active) {
    filterActive_ = active;
    Rebuild();
}

void GridModel::SetRowFilter(std::function<bool(int)> accept) {
    rowFilter_ = std::move(accept);
    Rebuild();
}

// Opens a batch in which Rebuild does nothing, so that several filter changes cost one rebuild.
// Batches nest: Begin, Begin, SetFilter, End, End rebuilds once, at the second End. Until then the
// tree still shows the former rows.
void GridModel::BeginFilterUpdate() { ++filterUpdateDepth_; }

void GridModel::EndFilterUpdate() {
    // An End without a Begin finds the depth at 0 and does nothing, so the depth cannot go
    // negative.
    if (filterUpdateDepth_ > 0 && --filterUpdateDepth_ == 0) Rebuild();
}

void GridModel::SetCellStyle(CellStyleHandler handler) {
    cellStyle_ = std::move(handler);
    // Announced as changed data and not as a reset, since a reset would cost the view its current
    // row and its opened groups.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Maps a grid column to a column of the source. With no columns set the number passes through
// unchanged; a column out of range gives -1, which SourceValue, flags and headerData treat as "no
// such column".
int GridModel::SourceColumn(int column) const {
    if (columns_.empty()) return column;
    if (column < 0 || column >= static_cast<int>(columns_.size())) return -1;
    return columns_[column].source;
}

// Reads straight through to the source; a missing source or an unmapped column gives an invalid
// value, which IsBlank counts as blank.
QVariant GridModel::SourceValue(int sourceRow, int column, int role) const {
    const int sc = SourceColumn(column);
    if (!source_ || sc < 0) return {};
    return source_->index(sourceRow, sc).data(role);
}

// A row must pass the row filter and every criterion; the first one that fails settles it.
// Criteria name grid columns, not source columns, and test the edit value, so formatting done for
// display does not affect the result.
bool GridModel::Accepts(int sourceRow) const {
    if (rowFilter_ && !rowFilter_(sourceRow)) return false;
    if (!filterActive_) return true;
    using Op = FilterCriterion::Op;
    for (const FilterCriterion& c : criteria_) {
        const QVariant v = SourceValue(sourceRow, c.column, Qt::EditRole);
        bool ok = true;
        switch (c.op) {
        case Op::IsBlank: ok = IsBlank(v); break;
        case Op::NotBlank: ok = !IsBlank(v); break;
        case Op::StartsWith:
            ok = qz::os::StartsWithNoCase(v.toString().toStdString(), c.value.toString().toStdString());
            break;
        case Op::Contains:
            ok = qz::os::FoldCase(v.toString().toStdString()).find(qz::os::FoldCase(c.value.toString().toStdString())) !=
                 std::string::npos;
            break;
        // The six ordering operators share one CompareValues call, so equality here ignores letter
        // case in texts and treats 5 and the text "5" as equal when one of them is held as a
        // number.
        default: {
            const int cmp = CompareValues(v, c.value);
            ok = c.op == Op::Equal ? cmp == 0 : c.op == Op::NotEqual ? cmp != 0 : c.op == Op::Less ? cmp < 0
                 : c.op == Op::LessOrEqual ? cmp <= 0 : c.op == Op::Greater ? cmp > 0 : cmp >= 0;
        }
        }
        if (!ok) return false;
    }
    return true;
}

// Adds the nodes for `rows` below `parentNode` (-1 for the top), one grouping column per level,
// and calls itself for the rows of each group. Once the grouping columns are used up it adds the
// rows as leaves. Leaves are reached in display order, so visibleRows_ ends up in the order the
// user sees, which the search and the navigator text rely on.
void GridModel::BuildLevel(int parentNode, std::vector<int> rows, std::size_t level) {
    auto addNode = [&](Node n) {
        n.parent = parentNode;
        // The position is taken before the node is appended, so it equals the number of siblings
        // already there: 0 for the first child. Nodes refer to each other by number and not by
        // pointer, as nodes_ may move when it grows.
        n.rowInParent = static_cast<int>((parentNode < 0 ? top_ : nodes_[parentNode].children).size());
        nodes_.push_back(std::move(n));
        const int id = static_cast<int>(nodes_.size()) - 1;
        (parentNode < 0 ? top_ : nodes_[parentNode].children).push_back(id);
        return id;
    };
    if (level >= groupBy_.size()) {
        for (int r : rows) {
            Node n;
            n.sourceRow = r;
            const int id = addNode(n);
            nodeOfSourceRow_[r] = id;
            visibleRows_.push_back(r);
        }
        return;
    }
    const int column = groupBy_[level];
    // Equal keys must become neighbours for the run search below to find whole groups. The sort is
    // stable, so within a group the rows keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return CompareValues(SourceValue(a, column, Qt::EditRole), SourceValue(b, column, Qt::EditRole)) < 0;
    });
    const QString caption = headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // Each pass takes one run of equal keys. For sorted keys A, A, B the first run is i = 0 to j =
    // 2, a group of 2 rows, and the second is 2 to 3. Keys differing only in letter case share a
    // group, whose caption shows the first row's value.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        const QVariant key = SourceValue(rows[i], column, Qt::EditRole);
        while (j < rows.size() && CompareValues(SourceValue(rows[j], column, Qt::EditRole), key) == 0) ++j;
        Node g;
        g.groupText = caption + QStringLiteral(" : ") + SourceValue(rows[i], column, Qt::DisplayRole).toString();
        // Counts the data rows below the group at any depth, not its direct children: a group of 7
        // rows split into 2 subgroups shows 7.
        g.leafCount = static_cast<int>(j - i);
        const int id = addNode(g);
        BuildLevel(id, std::vector<int>(rows.begin() + i, rows.begin() + j), level + 1);
        i = j;
    }
}

// Builds the whole tree afresh between beginResetModel and endResetModel, so views drop their old
// indexes, whose node numbers no longer hold. Footers are announced after the reset, when
// visibleRows_ is complete.
void GridModel::Rebuild() {
    if (filterUpdateDepth_ > 0) return;
    beginResetModel();
    nodes_.clear();
    top_.clear();
    visibleRows_.clear();
    const int n = source_ ? source_->rowCount() : 0;
    // Starts every source row at -1, meaning not shown; BuildLevel fills in the node number of the
    // accepted ones.
    nodeOfSourceRow_.assign(n, -1);
    std::vector<int> rows;
    for (int r = 0; r < n; ++r)
        if (Accepts(r)) rows.push_back(r);
    // The most that can be needed: a leaf for each row and, at worst, a group for each row at each
    // level. With 10 rows and 2 grouping columns that is 30.
    nodes_.reserve(rows.size() * (groupBy_.size() + 1));
    BuildLevel(-1, std::move(rows), 0);
    endResetModel();
    emit footersChanged();
}

void GridModel::OnSourceDataChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>&) {
    // With grouping or a filter in force, a new value can move a row to another group or in or out
    // of view, so the tree is built again. Otherwise the nodes stay right and only the rows
    // concerned are announced, which leaves the view's selection and scroll position alone.
    const bool structural = !groupBy_.empty() || rowFilter_ || (filterActive_ && !criteria_.empty());
    if (structural) {
        Rebuild();
        return;
    }
    // The upper bound also protects against a range reaching past the rows known at the last
    // rebuild. Changed columns are not mapped back to grid columns; the whole row is announced.
    for (int r = from.row(); r <= to.row() && r < static_cast<int>(nodeOfSourceRow_.size()); ++r) {
        const int node = nodeOfSourceRow_[r];
        if (node < 0) continue;
        emit dataChanged(createIndex(nodes_[node].rowInParent, 0, quintptr(node + 1)),
                         createIndex(nodes_[node].rowInParent, columnCount() - 1, quintptr(node + 1)));
    }
    emit footersChanged();
}

const std::vector<int>& GridModel::ChildrenOf(int node) const { return node < 0 ? top_ : nodes_[node].children; }

// Gives -1 for a group row, an invalid index or an index of another model, so callers can use
// "below 0" as the test for "no data row".
int GridModel::SourceRow(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    return nodes_[index.internalId() - 1].sourceRow;
}

bool GridModel::IsGroupRow(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && nodes_[index.internalId() - 1].sourceRow < 0;
}

// The reverse of SourceRow. A row that is filtered out or out of range gives an invalid index.
QModelIndex GridModel::IndexOfSourceRow(int sourceRow, int column) const {
    if (sourceRow < 0 || sourceRow >= static_cast<int>(nodeOfSourceRow_.size())) return {};
    const int node = nodeOfSourceRow_[sourceRow];
    if (node < 0) return {};
    return createIndex(nodes_[node].rowInParent, column, quintptr(node + 1));
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const {
    const int parentNode = parent.isValid() ? static_cast<int>(parent.internalId()) - 1 : -1;
    const auto& children = ChildrenOf(parentNode);
    if (row < 0 || row >= static_cast<int>(children.size()) || column < 0 || column >= columnCount()) return {};
    // The index carries the node number plus 1, so node 4 travels as 5; everything that reads
    // internalId takes the 1 off again. An invalid parent stands for -1, the top level.
    return createIndex(row, column, quintptr(children[row] + 1));
}

QModelIndex GridModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const int p = nodes_[child.internalId() - 1].parent;
    if (p < 0) return {};
    // Parents are given in column 0, as Qt expects of a tree model; rowCount in turn reports no
    // children below other columns.
    return createIndex(nodes_[p].rowInParent, 0, quintptr(p + 1));
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(ChildrenOf(parent.isValid() ? static_cast<int>(parent.internalId()) - 1 : -1).size());
}

int GridModel::columnCount(const QModelIndex&) const {
    if (!columns_.empty()) return static_cast<int>(columns_.size());
    return source_ ? source_->columnCount() : 0;
}

// Group rows answer from the node alone: text and count in column 0, such as "City : Torun (3)",
// and a bold font. Data rows try the style handler, the column's alignment and its check box in
// turn, and whatever these leave open comes from the source.
QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Node& node = nodes_[index.internalId() - 1];
    if (node.sourceRow < 0) {
        if (role == Qt::DisplayRole && index.column() == 0)
            return node.groupText + QStringLiteral(" (") + QString::number(node.leafCount) + QStringLiteral(")");
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    const int column = index.column();
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && cellStyle_) {
        CellStyle cell = cellStyle_(node.sourceRow, column);
        // Column -1 asks the handler for the style of the whole row. A valid colour of the cell
        // wins over the row's, and if neither is valid the source's own colour is used.
        CellStyle row = cellStyle_(node.sourceRow, -1);
        const QColor c = role == Qt::BackgroundRole ? (cell.background.isValid() ? cell.background : row.background)
                                                    : (cell.foreground.isValid() ? cell.foreground : row.foreground);
        if (c.isValid()) return c;
    }
    if (role == Qt::TextAlignmentRole && !columns_.empty() && columns_[column].alignment != Qt::Alignment())
        return QVariant::fromValue(columns_[column].alignment);
    if (!columns_.empty() && columns_[column].checkBox) {
        // The flag is drawn as a box; its words stay with the data (reports and exports read those).
        if (role == Qt::DisplayRole) return {};
        if (role == Qt::CheckStateRole)
            return IsTicked(SourceValue(node.sourceRow, column, Qt::EditRole)) ? Qt::Checked : Qt::Unchecked;
    }
    return SourceValue(node.sourceRow, column, role);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // flags() gives no editable bit for an invalid index, a group row, a missing source or an
    // unmapped column, so past this line there is a data row and a source to write to.
    if (!(flags(index) & Qt::ItemIsEditable)) return false;
    const Node& node = nodes_[index.internalId() - 1];
    return source_->setData(source_->index(node.sourceRow, SourceColumn(index.column())), value, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Node& node = nodes_[index.internalId() - 1];
    if (node.sourceRow < 0) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int sc = SourceColumn(index.column());
    Qt::ItemFlags f = source_ && sc >= 0 ? source_->index(node.sourceRow, sc).flags() : Qt::ItemIsEnabled;
    // The grid can only take editing away: a cell that the source itself marks as not editable
    // stays so even in an editable grid. Check box columns lose both editing and ticking, so they
    // only show the flag.
    if (!editable_ || (!columns_.empty() && columns_[index.column()].readOnly)) f &= ~Qt::ItemIsEditable;
    if (!columns_.empty() && columns_[index.column()].checkBox) f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    return f;
}

// A column without a caption of its own falls back on the source's header text. BuildLevel takes
// group captions from here too.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && !columns_.empty() && section >= 0 &&
        section < static_cast<int>(columns_.size()) && !columns_[section].caption.isEmpty())
        return columns_[section].caption;
    if (orientation == Qt::Horizontal) {
        const int sc = SourceColumn(section);
        return source_ && sc >= 0 ? source_->headerData(sc, orientation, role) : QVariant();
    }
    return {};
}

// Works over the visible data rows only, so the footer follows the filter and group rows add
// nothing. For the values 4, blank, "x" and 8, Count gives 3, as it takes anything not blank,
// while Sum gives 12 and Average 6, as these skip what does not convert to a number.
QVariant GridModel::FooterValue(int column) const {
    if (columns_.empty() || column < 0 || column >= static_cast<int>(columns_.size())) return {};
    const FooterKind kind = columns_[column].footer;
    if (kind == FooterKind::None) return {};
    int count = 0;
    double sum = 0, lo = 0, hi = 0;
    for (int r : visibleRows_) {
        const QVariant v = SourceValue(r, column, Qt::EditRole);
        if (IsBlank(v)) continue;
        if (kind == FooterKind::Count) {
            ++count;
            continue;
        }
        bool ok = false;
        const double x = v.toDouble(&ok);
        if (!ok) continue;
        // The first number sets both bounds; starting from 0 would make 0 the minimum of 4 and 8.
        lo = count == 0 ? x : std::min(lo, x);
        hi = count == 0 ? x : std::max(hi, x);
        sum += x;
        ++count;
    }
    switch (kind) {
    case FooterKind::Count: return count;
    // With no numbers at all a sum is still 0 and is shown, while minimum, maximum and average are
    // invalid, which FooterText turns into an empty cell.
    case FooterKind::Sum: return sum;
    case FooterKind::Min: return count ? QVariant(lo) : QVariant();
    case FooterKind::Max: return count ? QVariant(hi) : QVariant();
    case FooterKind::Average: return count ? QVariant(sum / count) : QVariant();
    case FooterKind::None: break;
    }
    return {};
}

QString GridModel::FooterText(int column) const {
    const QVariant v = FooterValue(column);
    if (!v.isValid()) return {};
    // A valid value means FooterValue has already checked that the column lies within columns_.
    const GridColumn& c = columns_[column];
    const QString number = c.footer == FooterKind::Count ? QString::number(v.toInt()) : FormatFooterNumber(v.toDouble(), c.decimals);
    return c.footerPrefix + number;
}

// ---- footer bar ------------------------------------------------------------

class GridFooter : public QWidget {
public:
    GridFooter(GridModel* model, QTreeView* view, QWidget* parent) : QWidget(parent), model_(model), view_(view) {
        setObjectName(QStringLiteral("GridFooter"));
        setFixedHeight(fontMetrics().height() + 8);
        setBackgroundRole(QPalette::Button);
        setAutoFillBackground(true);
        // The bar paints its cells at the header's positions but is a separate widget, so
        // resizing, moving and scrolling columns do not repaint it unless it listens for them.
        auto repaint = [this] { update(); };
        connect(model, &GridModel::footersChanged, this, repaint);
        connect(view->header(), &QHeaderView::sectionResized, this, repaint);
        connect(view->header(), &QHeaderView::sectionMoved, this, repaint);
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    }

    QFont TextFont() const {
        QFont bold = font();
        bold.setBold(true);
        return bold;
    }
    // The width a column needs to show its footer whole; 0 when it has none.
    int WidthFor(int column) const {
        const QString text = model_->FooterText(column);
        // The margin of 10 covers the 6 pixels paintEvent takes off the section and leaves 4 to
        // spare: a text 74 wide asks for a column of 84, whose cell is then 78.
        return text.isEmpty() ? 0 : QFontMetrics(TextFont()).horizontalAdvance(text) + kCellMargin;
    }
    static constexpr int kCellMargin = 10;   // the cell's inset and frame on both sides

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFont bold = TextFont();
        p.setFont(bold);
        // The distance between the left edges of the view's viewport and this bar, measured
        // through their common window. Header positions count from the viewport, so without it the
        // cells would be off by the view's frame.
        const int offset = view_->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
        QHeaderView* header = view_->header();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString text = model_->FooterText(c);
            if (text.isEmpty()) continue;
            // With an offset of 1, a section at 100 that is 80 wide gives a cell starting at 104
            // and 74 wide. The section position already includes scrolling and moved columns.
            const QRect cell(offset + header->sectionViewportPosition(c) + 3, 1, header->sectionSize(c) - 6, height() - 2);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell.adjusted(-2, 1, 1, -2));
            p.setPen(palette().color(QPalette::ButtonText));
            DrawFooterText(p, cell, bold, text);
        }
    }

private:
    GridModel* model_;
    QTreeView* view_;
};

// The tree view of a grid: draws the empty-list text over an empty viewport.
class GridTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;
    QString emptyText;

protected:
    void paintEvent(QPaintEvent* event) override {
        QTreeView::paintEvent(event);
        // rowCount() counts top level rows, so the text also appears when a filter has left
        // nothing to show.
        if (emptyText.isEmpty() || !model() || model()->rowCount() > 0) return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect(), Qt::AlignCenter, emptyText);
    }
};

// ---- the marked row --------------------------------------------------------

namespace {

// Keeps a view's selection to its current row alone. Qt's own single row
// selection already moves the mark with most moves; this catches the rest: a
// move with Ctrl held that deselects instead, a current row set without a
// selection (a row removed, the keyboard given to the view, a move of the
// selection model's own), a selection made beside the current row.
class RowMark : public QObject {
public:
    // Becomes a child of the view and goes with it. Hook is called at once in case the view
    // already has a model; if it has none, the events watched below lead to it later.
    explicit RowMark(QAbstractItemView* view) : QObject(view), view_(view), viewport_(view->viewport()) {
        setObjectName(QLatin1String(kName));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->installEventFilter(this);
        viewport_->installEventFilter(this);
        Hook();
    }
    static constexpr const char* kName = "qzRowMark";

protected:
    // A new model gives the view a new selection model: it is taken up once it is
    // whole (the view announces it as it is made), and before any key or click.
    // The view is asked nothing on other events: some come while it is destroyed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ChildAdded:
                if (watched == view_) QMetaObject::invokeMethod(this, [this] { Hook(); }, Qt::QueuedConnection);
                break;
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::FocusIn:
            case QEvent::Show:
                if (watched == view_ || watched == viewport_) Hook();
                break;
            default: break;
        }
        return false;
    }

private:
    void Hook() {
        // Called on every key and click, so the usual case of an unchanged selection model returns
        // at once. hooked_ becomes null by itself when the selection model is destroyed, and the
        // next one is then seen as new.
        QItemSelectionModel* selection = view_->selectionModel();
        if (selection == hooked_) return;
        for (const auto& c : connections_) disconnect(c);
        connections_.clear();
        hooked_ = selection;
        if (!selection) return;
        connections_ = {
            connect(selection, &QItemSelectionModel::currentChanged, this, &RowMark::Sync),
            connect(selection, &QItemSelectionModel::selectionChanged, this, &RowMark::Sync),
        };
        Sync();
    }

    // True when the selection is the current row whole and nothing else.
    static bool MarksCurrentRowAlone(const QItemSelectionModel& selection, const QModelIndex& current) {
        // The row must be one single range over all columns: with 5 columns, left 0 and right 4.
        // Anything else, even the same row in two pieces, counts as not marked and makes Sync
        // select it again.
        const QItemSelection marked = selection.selection();
        if (marked.size() != 1) return false;
        const QItemSelectionRange& r = marked.first();
        return r.parent() == current.parent() && r.top() == current.row() && r.bottom() == current.row() &&
               r.left() == 0 && r.right() == current.model()->columnCount(current.parent()) - 1;
    }

    void Sync() {
        QItemSelectionModel* selection = hooked_;
        if (!selection || syncing_) return;
        const QModelIndex current = selection->currentIndex();
        if (current.isValid() ? MarksCurrentRowAlone(*selection, current) : !selection->hasSelection()) return;
        // Selecting emits selectionChanged, which calls Sync again before this call has finished;
        // the flag makes that inner call return. With no current row there is nothing to mark, so
        // a leftover selection is cleared instead.
        syncing_ = true;
        if (current.isValid()) selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else selection->clearSelection();
        syncing_ = false;
    }

    QAbstractItemView* view_;
    QObject* viewport_;  // compared only
    QPointer<QItemSelectionModel> hooked_;
    std::vector<QMetaObject::Connection> connections_;
    bool syncing_ = false;
};

}  // namespace

void MarkCurrentRow(QAbstractItemView* view) {
    // A second call on the same view does nothing. RowMark declares no meta-object of its own, so
    // its object name is what tells it from the view's other children.
    if (!view || view->findChild<RowMark*>(QLatin1String(RowMark::kName), Qt::FindDirectChildrenOnly)) return;
    new RowMark(view);
}

bool IsWindowGrid(const QWidget* w) {
    if (!w || w->isWindow()) return false;   // a completer's list is a window of its own
    // The match is on the exact class name, so a subclass declared with Q_OBJECT is not accepted.
    // One without it, such as GridTreeView, reports its base class "QTreeView" and is.
    const char* kind = w->metaObject()->className();
    static const char* const grids[] = {"QTableView", "QTableWidget", "QTreeView", "QTreeWidget", "QListWidget"};
    if (std::none_of(std::begin(grids), std::end(grids), [kind](const char* g) { return qstrcmp(kind, g) == 0; }))
        return false;
    // Lists that are the inner part of a combo box or a calendar are ruled out at any depth of
    // parents.
    for (const QObject* up = w->parent(); up; up = up->parent())
        if (up->inherits("QComboBox") || up->inherits("QCalendarWidget")) return false;
    return true;
}

// ---- view ------------------------------------------------------------------

GridView::GridView(QWidget* parent) : QWidget(parent) {
    model_ = new GridModel(this);
    view_ = new GridTreeView(this);
    view_->setObjectName(QStringLiteral("GridTableView"));
    // The model is set before MarkCurrentRow and before the connection to currentChanged below,
    // since both need the selection model that setModel creates.
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setItemDelegate(new CellTextDelegate(view_));
    view_->setAllColumnsShowFocus(true);
    view_->header()->setStretchLastSection(false);
    view_->header()->setDefaultAlignment(Qt::AlignCenter);
    // MarkCurrentRow installs its own filter after this one, and Qt runs the latest first. That
    // filter returns false, so keys still arrive here once the selection model has been taken up.
    view_->installEventFilter(this);
    MarkCurrentRow(view_);
    footer_ = new GridFooter(model_, view_, this);
    footer_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    setFocusProxy(view_);

    // A reset closes all groups, so they are opened again. The configured widths go on first and
    // the fitter, if there is one, works from there.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        ApplyWidths();
        if (fitter_) fitter_->Refit();
        if (!model_->GroupColumns().empty()) view_->expandAll();
    });
    // The sums are measured once the changes of a turn of the event loop are in.
    footerFit_ = new QTimer(this);
    // Restarting a running timer merges requests: a hundred footersChanged signals in one turn
    // lead to one measuring pass, when control returns to the event loop.
    footerFit_->setSingleShot(true);
    footerFit_->setInterval(0);
    connect(footerFit_, &QTimer::timeout, this, &GridView::WidenForFooters);
    connect(model_, &GridModel::footersChanged, this, [this] {
        if (footer_->isVisibleTo(this)) footerFit_->start();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
        emit currentRowChanged(model_->SourceRow(now));
    });
    // A double click on a row of a list that edits nothing chooses it, as Enter does.
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
        // In an editable grid the double click opens the cell's editor instead, and on a group row
        // there is no data row to choose.
        if (model_->Editable() || model_->SourceRow(at) < 0) return;
        search_.clear();
        emit enterPressed(model_->SourceRow(at));
    });
}

void GridView::SetEditable(bool editable) {
    // Both halves are needed: the triggers decide whether the view starts an editor, and the
    // model's flags decide whether a cell accepts one.
    model_->SetEditable(editable);
    view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
}

QWidget* CellTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // A cell of a dataset's text field takes no more characters than the field
    // holds, so that what the cell shows as typed is what the row stores.
    if (const auto* model = qobject_cast<const qz::data::DataSetModel*>(index.model()); model && model->DataSet()) {
        if (const int field = model->FieldOfColumn(index.column()); field >= 0) {
            const qz::data::Field& f = model->DataSet()->Fields(field);
            if (f.Type() == qz::data::DataType::String && f.Size() > 0) editor->setMaxLength(f.Size());
        }
    }
    return editor;
}

void CellTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    // The editor starts from the display text, all of it selected, so typing replaces the old
    // value at once.
    line->setText(index.data(Qt::DisplayRole).toString());
    line->selectAll();
}

void CellTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // The value goes back as text whatever the cell's type; setData of the model decides what
    // becomes of it.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) model->setData(index, line->text(), Qt::EditRole);
}

void GridView::SetSource(QAbstractItemModel* source) { model_->SetSource(source); }

void GridView::SetColumns(std::vector<GridColumn> columns) {
    // Worked out before the columns are moved away into the model.
    bool anyFooter = std::any_of(columns.begin(), columns.end(), [](const GridColumn& c) { return c.footer != FooterKind::None; });
    model_->SetColumns(std::move(columns));
    // Replaces whatever SetFooterVisible chose earlier. The model's reset above came while the bar
    // could still be hidden, when footersChanged starts no timer, hence the explicit start at the
    // end.
    footer_->setVisible(anyFooter);
    ApplyWidths();
    if (fitter_) {
        fitter_->SetWidths(WidthsOf(model_->Columns()));
        fitter_->Refit();
    }
    if (anyFooter) footerFit_->start();
}

// Only widens: a column already wide enough for its footer keeps its width, also one the user has
// set. A direct call stops the timer first, so the same pass is not run twice.
void GridView::WidenForFooters() {
    footerFit_->stop();
    if (!footer_->isVisibleTo(this)) return;
    QHeaderView* header = view_->header();
    for (int c = 0; c < model_->columnCount() && c < header->count(); ++c) {
        if (header->isSectionHidden(c) || model_->Columns()[c].footer == FooterKind::None) continue;
        const int needed = footer_->WidthFor(c);
        if (header->sectionSize(c) < needed) header->resizeSection(c, needed);
    }
}

void GridView::SetGroupColumns(std::vector<int> gridColumns) {
    // Expanders are shown only while there are groups; a flat list has nothing to open.
    view_->setRootIsDecorated(!gridColumns.empty());
    model_->SetGroupColumns(std::move(gridColumns));
    view_->expandAll();
}

void GridView::SetFooterVisible(bool visible) {
    footer_->setVisible(visible);
    if (visible) footerFit_->start();
}

void GridView::SetEmptyText(const QString& text) {
    static_cast<GridTreeView*>(view_)->emptyText = text;
    // The text is not part of the model, so nothing else would cause a repaint.
    view_->viewport()->update();
}

QString GridView::EmptyText() const { return static_cast<GridTreeView*>(view_)->emptyText; }

QString GridView::NavigatorText(const QString& emptyText) const {
    const auto& rows = model_->VisibleSourceRows();
    const auto at = std::find(rows.begin(), rows.end(), CurrentSourceRow());
    // Positions count from 1 in display order: with visible rows 4, 2, 7 and current source row 2
    // it is 2 of 3. When no data row is current, as on a group row, position 1 is given.
    return qz::ui::NavigatorText(at == rows.end() ? 1 : static_cast<int>(at - rows.begin()) + 1,
                                 static_cast<int>(rows.size()), emptyText);
}

void GridView::SetFitColumnsWhenMaximised(bool on) {
    // Asking twice for the same state changes nothing. fitter_ must go back to null after the
    // delete, as the reset handler and SetColumns test it before use.
    if (on && !fitter_) {
        fitter_ = new ColumnFitter(view_);
        fitter_->SetWidths(WidthsOf(model_->Columns()));
        fitter_->Refit();
    } else if (!on && fitter_) {
        delete fitter_;
        fitter_ = nullptr;
    }
}

void GridView::SetCustomisable(bool on) { EnableColumnMenu(view_->header(), on); }

// A width of 0 means "not set" and leaves the section as it is.
void GridView::ApplyWidths() {
    const auto& cols = model_->Columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
        if (cols[i].width > 0) view_->header()->resizeSection(i, cols[i].width);
}

int GridView::CurrentSourceRow() const { return model_->SourceRow(view_->currentIndex()); }

void GridView::SetCurrentSourceRow(int sourceRow) {
    // Keeps the user's column, or takes the first when there is no current cell and the column is
    // -1. If the row is filtered out, the current row stays where it was.
    const int column = std::max(0, view_->currentIndex().column());
    QModelIndex idx = model_->IndexOfSourceRow(sourceRow, column);
    if (idx.isValid()) {
        view_->setCurrentIndex(idx);
        view_->scrollTo(idx);
    }
}

// Moves to the first visible row, from the top, whose displayed text in the column begins with
// `text`, ignoring letter case. It starts from the top each time, so the result depends on the
// text alone and not on where the cursor was. Without a match nothing moves and false is returned.
// A negative column means the current one.
bool GridView::IncrementalSearch(const QString& text, int column) {
    if (column < 0) column = std::max(0, view_->currentIndex().column());
    const std::string wanted = text.toStdString();
    for (int r : model_->VisibleSourceRows()) {
        const QModelIndex idx = model_->IndexOfSourceRow(r, column);
        if (qz::os::StartsWithNoCase(idx.data(Qt::DisplayRole).toString().toStdString(), wanted)) {
            view_->setCurrentIndex(idx);
            view_->scrollTo(idx);
            return true;
        }
    }
    return false;
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    // Shown, the columns may have been fitted to their rows: the sums are measured again.
    if (watched == view_ && event->type() == QEvent::Show && footer_->isVisibleTo(this)) footerFit_->start();
    if (watched != view_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped so that Delete on the keypad counts as plain Delete, while Ctrl
    // or Shift with Delete is not taken as a request to delete.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Insert:
        search_.clear();
        emit insertRequested();
        return true;
    case Qt::Key_Plus:
        // Only the plus of the keypad inserts; the one on the main keys goes on to the search as
        // an ordinary character.
        if (key->modifiers() & Qt::KeypadModifier) {
            search_.clear();
            emit insertRequested();
            return true;
        }
        break;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier) {
            search_.clear();
            emit deleteRequested();
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The search ends before the signal goes out, so a handler that stays in the grid finds it
        // ready for a new search. On a group row the signal carries -1.
        search_.clear();
        emit enterPressed(CurrentSourceRow());
        return true;
    case Qt::Key_F1:
        emit helpRequested();
        return true;
    case Qt::Key_Escape:
        // The first Escape ends a search and is used up by it; with no search going on the key
        // passes on, so it can still close a dialog.
        if (!search_.isEmpty()) {
            search_.clear();
            return true;
        }
        break;
    case Qt::Key_Backspace:
        if (searchOn_ && !search_.isEmpty()) {
            // The shorter text is searched again from the top, so the cursor may return to an
            // earlier row. Once the text is empty the cursor stays where it is.
            search_.chop(1);
            if (!search_.isEmpty()) IncrementalSearch(search_);
            return true;
        }
        break;
    default:
        break;
    }
    const QString text = key->text();
    if (searchOn_ && !text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        // A character is kept only if some row still matches: after "AB", a "C" that no row
        // continues with gives the sound and leaves "AB", so the next key is tried against "AB"
        // again.
        if (IncrementalSearch(search_ + text)) search_ += text;
        else AlertSound();
        return true;
    }
    // Shift arrives as a key press of its own before a capital letter, and must not end the search
    // that the letter is about to extend.
    if (key->key() != Qt::Key_Shift) search_.clear();   // moving about ends the search
    return QWidget::eventFilter(watched, event);
}

}  // namespace qz::ui
