#pragma once
// Grid over any item model (the dataset model of the forms, or any other):
// chosen columns with captions and widths, read-only columns, footers (sums,
// counts, ...), grouping by columns with the rows as children, a view filter
// kept apart from the dataset's own filter, colours from a handler, and an
// incremental search in the focused column. A grid shows and chooses: it takes
// typing into its cells only where its form says it stores what is typed.

#include <functional>
#include <vector>

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QColor>
#include <QString>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

class QPainter;
class QRect;
class QTimer;

namespace qz::ui {

enum class FooterKind { None, Sum, Count, Min, Max, Average };

struct GridColumn {
    int source = 0;              // column of the source model
    QString caption{};           // empty: the source's header
    int width = 0;               // pixels; 0 = as the view decides
    bool readOnly = false;
    FooterKind footer = FooterKind::None;
    QString footerPrefix{};      // text in front of the footer value ("Suma ")
    int decimals = 2;            // of Sum/Min/Max/Average footers
    Qt::Alignment alignment = {};   // {} = the source's
    bool checkBox = false;       // a flag shown as a check box (ticked when true), not as words
};

// One criterion of the view filter; all active criteria must hold.
struct FilterCriterion {
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, StartsWith, Contains, IsBlank, NotBlank };
    int column = 0;              // grid column
    Op op = Op::Equal;
    QVariant value;
};

// Colours of a cell; an invalid colour keeps the default.
struct CellStyle {
    QColor background;
    QColor foreground;
};
// Called with the source row and the grid column (-1 asks for the whole row).
using CellStyleHandler = std::function<CellStyle(int sourceRow, int column)>;

// Formats a footer number: fixed decimals, "," as decimal point and blanks
// between groups of thousands ("1 234,50").
QString FormatFooterNumber(double value, int decimals);

// Draws a footer sum right-aligned in `cell` in `bold`; a cell narrowed by hand
// below the text takes it in smaller letters, so an amount is never drawn cut.
void DrawFooterText(QPainter& p, const QRect& cell, const QFont& bold, const QString& text);

// The model the grid view shows: the source's rows that pass the view
// filter, grouped when group columns are set.
class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    void SetSource(QAbstractItemModel* source);   // not owned
    QAbstractItemModel* Source() const { return source_; }
    void SetColumns(std::vector<GridColumn> columns);   // empty: every source column
    const std::vector<GridColumn>& Columns() const { return columns_; }

    void SetGroupColumns(std::vector<int> gridColumns);
    const std::vector<int>& GroupColumns() const { return groupBy_; }

    // View filter (the dataset's own filter is not touched).
    void SetFilter(std::vector<FilterCriterion> criteria);
    void AddFilter(const FilterCriterion& criterion);
    void ClearFilter();                               // criteria removed
    void SetFilterActive(bool active);
    bool FilterActive() const { return filterActive_; }
    const std::vector<FilterCriterion>& Filter() const { return criteria_; }
    void SetRowFilter(std::function<bool(int sourceRow)> accept);   // extra custom condition
    // Changes between Begin and End rebuild the view once.
    void BeginFilterUpdate();
    void EndFilterUpdate();

    void SetCellStyle(CellStyleHandler handler);
    // Off (the default): no cell takes typing, whatever the source allows.
    void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }

    // Footer of a grid column over the rows in view; invalid when it has none.
    QVariant FooterValue(int column) const;
    QString FooterText(int column) const;

    // Source rows in view, in display order.
    const std::vector<int>& VisibleSourceRows() const { return visibleRows_; }
    int SourceRow(const QModelIndex& index) const;   // -1 for a group row
    QModelIndex IndexOfSourceRow(int sourceRow, int column = 0) const;
    bool IsGroupRow(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void footersChanged();

private:
    struct Node {
        int parent = -1;        // node index, -1 = top level
        int rowInParent = 0;
        int sourceRow = -1;     // -1 = group row
        QString groupText;
        int leafCount = 0;
        std::vector<int> children;
    };
    void Rebuild();
    void OnSourceDataChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles);
    bool Accepts(int sourceRow) const;
    QVariant SourceValue(int sourceRow, int column, int role = Qt::DisplayRole) const;
    int SourceColumn(int column) const;
    void BuildLevel(int parentNode, std::vector<int> rows, std::size_t level);
    const std::vector<int>& ChildrenOf(int node) const;

    QAbstractItemModel* source_ = nullptr;
    std::vector<QMetaObject::Connection> sourceConnections_;
    std::vector<GridColumn> columns_;
    std::vector<int> groupBy_;
    std::vector<FilterCriterion> criteria_;
    bool filterActive_ = true;
    std::function<bool(int)> rowFilter_;
    int filterUpdateDepth_ = 0;
    CellStyleHandler cellStyle_;
    bool editable_ = false;

    std::vector<Node> nodes_;
    std::vector<int> top_;
    std::vector<int> visibleRows_;
    std::vector<int> nodeOfSourceRow_;
};

// The editor of a cell that takes typing: a line edit holding the cell's text as
// shown ("1 234,56"), whose text as typed goes to the model, so that the model
// reads a number as every other field does (never a spin box that drops a
// decimal comma or keeps the digits before a letter).
class CellTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// A grid marks one row, its current row: whatever moves the current row (a key,
// with Ctrl held or not, a click, the program, the removal of the row it stood
// on) moves the mark with it, a click on a column's header marks no column, and
// no other row is ever marked beside it. A view without a current row marks
// none. Put once on a view (again does nothing); it lasts through a change of the
// view's model. The grids of the programs' windows get it with the keyboard
// rules when they are first shown (IsWindowGrid), a GridView and a grid held on
// its row at once.
void MarkCurrentRow(QAbstractItemView* view);
// A table, tree or list of a window: not the list of a chooser or a completer, a
// calendar's days nor a header. (The keyboard rules leave Qt's standard dialogs'
// views out as well.)
bool IsWindowGrid(const QWidget* w);

class GridFooter;
class ColumnFitter;

class GridView : public QWidget {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    void SetSource(QAbstractItemModel* source);
    void SetColumns(std::vector<GridColumn> columns);
    void SetGroupColumns(std::vector<int> gridColumns);   // groups open expanded
    void SetCellStyle(CellStyleHandler handler) { model_->SetCellStyle(std::move(handler)); }
    // Read-only by default: a double click or Enter chooses the row (enterPressed).
    // A form whose grid stores typed cells turns editing on: a double click or F2
    // then opens the cell's editor (CellTextDelegate).
    void SetEditable(bool editable);
    bool Editable() const { return model_->Editable(); }
    // A footer never shows its sum cut: a column narrower than its footer's
    // text widens to it whenever the sums change (or, narrowed by hand below
    // it, shows the sum in smaller letters).
    void SetFooterVisible(bool visible);
    // Text shown in the middle of the grid while it has no rows ("< Brak danych >").
    void SetEmptyText(const QString& text);
    QString EmptyText() const;
    // When on, the columns share the grid's width while the window is
    // maximised; otherwise (and in a normal window) they keep their widths.
    void SetFitColumnsWhenMaximised(bool on);
    // The header's context menu of columns to hide and show (ColumnMenu).
    void SetCustomisable(bool on);
    // "n z m" of the current row among the rows in view; `emptyText` when none.
    QString NavigatorText(const QString& emptyText = QStringLiteral("< Brak danych >")) const;

    GridModel& Model() const { return *model_; }
    QTreeView* View() const { return view_; }
    QString FooterText(int column) const { return model_->FooterText(column); }

    // Moves to the first row in view whose text in the column (-1: the current
    // column) starts with `text`, regardless of letter case. False when none.
    bool IncrementalSearch(const QString& text, int column = -1);
    QString SearchText() const { return search_; }
    void SetIncrementalSearch(bool on) { searchOn_ = on; }

    int CurrentSourceRow() const;
    void SetCurrentSourceRow(int sourceRow);

signals:
    void insertRequested();          // Insert or the keypad's "+"
    void deleteRequested();          // Delete without Shift, Ctrl or Alt
    void enterPressed(int sourceRow);   // Enter, or a double click on a row of a read-only grid
    void helpRequested();            // F1
    void currentRowChanged(int sourceRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyWidths();
    void WidenForFooters();

    GridModel* model_;
    QTreeView* view_;
    GridFooter* footer_;
    QString search_;
    bool searchOn_ = true;
    ColumnFitter* fitter_ = nullptr;
    QTimer* footerFit_ = nullptr;
};

}  // namespace qz::ui
