/*
 * Shows the saved documents of a year as analysis views: headers grouped by month and document
 * group with the lines of the focused header below, and a second tab with every line.
 * LoadDocumentAnalysis fills the two snapshot datasets and has to succeed before Bind, which
 * builds models over them and caches each line's document number. Moving through the headers then
 * calls FollowJournal, which narrows the lower grid by that cache. Column filters are criteria
 * kept in the grid models, and the menus read their state from there. Unbind detaches the grids
 * before it deletes the models.
 */
#include "warehouse/MagDocumentAnalysis.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTabWidget>
#include <QTreeView>

#include "core/MainToolsDisplay.h"
#include "core/SharedProcedures.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Paths.h"
#include "platform/ui/Grid.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentGrid.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

using qz::data::ClientDataSet;
using qz::data::DataSetModel;
using qz::ui::FooterKind;
using qz::ui::GridColumn;
using qz::ui::GridView;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Loads one snapshot from its copy in the year folder (any letter case of the name).
bool LoadSnapshot(ClientDataSet& ds, const std::string& copyName) {
    const std::string path = qz::os::FindFileNoCase(YearFolder(), copyName + ".xml");
    // Closing comes before the path is tested, so a missing copy cannot leave the rows of an
    // earlier load in place.
    ds.Close();
    if (path.empty()) return false;
    try {
        ds.LoadFromFile(path);
    } catch (const std::exception&) {
        // A load that throws may have got part of the way; the dataset is closed so that the
        // caller finds no half-read rows.
        ds.Close();
        return false;
    }
    return true;
}

// One grid column before binding; its position in the vector becomes its index in both the model
// and the grid.
struct Column {
    std::string field;
    std::string caption;
    FooterKind footer = FooterKind::None;
};

void BindGrid(GridView* grid, DataSetModel* model, const std::vector<Column>& cols) {
    std::vector<std::string> fields;
    for (const Column& c : cols) fields.push_back(c.field);
    model->SetColumns(fields);
    for (const Column& c : cols) model->SetCaption(c.field, c.caption);
    grid->SetSource(new DocumentListDisplay(model));
    std::vector<GridColumn> gc;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        GridColumn g;
        // Grid column i shows model column i, because the model received its fields in this same
        // order. Bind relies on that when it groups by position.
        g.source = static_cast<int>(i);
        g.readOnly = true;
        g.footer = cols[i].footer;
        gc.push_back(g);
    }
    grid->SetColumns(std::move(gc));
    grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

std::vector<Column> LineColumns(const std::map<std::string, std::string>& captions) {
    std::vector<Column> cols;
    for (const DocumentListColumn& c : DocumentLineColumns()) {
        Column col{c.field, c.caption};
        const std::string f = c.field;
        // CalcCena repeats the value of CENA, so it takes the caption the year gives to CENA, or
        // keeps its own if there is none.
        if (f == "CalcCena") {
            auto it = captions.find("CENA");
            if (it != captions.end()) col.caption = it->second;
        }
        if (f == "CNETTO" || f == "CVAT" || f == "CBRUTTO") col.footer = FooterKind::Sum;
        cols.push_back(col);
    }
    return cols;
}

// A group row's caption runs across the whole row.
void SpanGroupRows(GridView* grid, const QModelIndex& parent = {}) {
    // Group levels are nested, so the walk goes down through group rows and stops at data rows,
    // which keep their separate cells.
    qz::ui::GridModel& m = grid->Model();
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        if (!m.IsGroupRow(i)) continue;
        grid->View()->setFirstColumnSpanned(r, parent, true);
        SpanGroupRows(grid, i);
    }
}

// Null, empty and whitespace-only values all count as blank, for the value list as well as for the
// filter.
bool IsBlankValue(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

}  // namespace

qz::xport::GridTable ShownDocumentGridTable(const QWidget& window) {
    // The current tab decides: a page that is itself a grid is taken directly, while the split
    // page gives its upper grid and not the lines below it. Any other tab, or a window without
    // these tabs, falls back to the document list, and without that list the table is empty.
    if (auto* levels = window.findChild<QTabWidget*>("GridMaster")) {
        QWidget* page = levels->currentWidget();
        if (auto* grid = qobject_cast<GridView*>(page)) return qz::xport::TableFromGrid(*grid);
        if (page && page->objectName() == "glGroupBox")
            if (auto* grid = page->findChild<GridView*>("gvGridMasterGroupBox")) return qz::xport::TableFromGrid(*grid);
    }
    auto* list = window.findChild<QTableView*>("cxGridDBTableView1");
    return list ? qz::xport::TableFromView(*list) : qz::xport::GridTable{};
}

std::vector<std::pair<QString, QVariant>> AnalysisColumnValues(const GridView& grid, int column, int limit) {
    std::vector<std::pair<QString, QVariant>> values;
    const qz::ui::GridModel& m = grid.Model();
    // Values are gathered from the source model, not from the visible rows, so a column that is
    // already filtered still offers its other values.
    QAbstractItemModel* source = m.Source();
    if (!source || column < 0 || column >= static_cast<int>(m.Columns().size())) return values;
    const int sc = m.Columns()[column].source;
    std::map<QString, QVariant> seen;  // by the shown text
    for (int r = 0; r < source->rowCount(); ++r) {
        const QModelIndex i = source->index(r, sc);
        QVariant v = i.data(Qt::EditRole);
        const QString text = IsBlankValue(v) ? QString() : i.data(Qt::DisplayRole).toString();
        if (IsBlankValue(v)) v = QVariant();
        // emplace keeps the first value met for a text, so values that look alike give one entry;
        // all blanks meet under the empty text.
        seen.emplace(text, v);
    }
    for (auto& [text, v] : seen) values.emplace_back(text, v);
    // Blanks go first, then the values by their own type and not by text, so the number 9 comes
    // before 10. Equal values keep the text order of the map.
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
        if (IsBlankValue(a.second) != IsBlankValue(b.second)) return IsBlankValue(a.second);
        return QVariant::compare(a.second, b.second) == QPartialOrdering::Less;
    });
    // The cut comes after sorting, so the lowest values remain and a blank entry is not lost
    // unless the limit is 0.
    if (static_cast<int>(values.size()) > limit) values.resize(limit);
    return values;
}

void FilterAnalysisColumn(GridView& grid, int column, const QVariant& value) {
    qz::ui::GridModel& m = grid.Model();
    // Criteria of other columns stay and this column's is replaced. With column 3 set to "03" and
    // column 5 to "AB", choosing "04" in column 3 leaves "04" and "AB" in force together.
    std::vector<qz::ui::FilterCriterion> criteria;
    for (const auto& c : m.Filter())
        if (c.column != column) criteria.push_back(c);
    qz::ui::FilterCriterion c;
    c.column = column;
    // A blank needs its own operator, since it stands for null, empty and whitespace values at
    // once.
    if (IsBlankValue(value)) {
        c.op = qz::ui::FilterCriterion::Op::IsBlank;
    } else {
        c.op = qz::ui::FilterCriterion::Op::Equal;
        c.value = value;
    }
    criteria.push_back(c);
    m.SetFilter(std::move(criteria));
    m.SetFilterActive(true);
    // A new filter rebuilds the group rows, so they are opened again to show what matched.
    if (!m.GroupColumns().empty()) grid.View()->expandAll();
}

bool AnalysisGridFiltered(const GridView& grid) {
    // Both tests are needed: removing the last criterion through a column menu leaves the list
    // empty without switching the filter off.
    return grid.Model().FilterActive() && !grid.Model().Filter().empty();
}

bool LoadDocumentAnalysis() {
    TdmMain& dm = AppDataModule();
    // The copies carry the names of the working datasets, though their rows go into the analysis
    // datasets: cdsKPRnagT.xml is read into cdsNotyRejAnaliza.
    const std::string headers = dm.cdsKPRnagT.Name(), lines = dm.cdsNotyM.Name();
    auto missing = [](const std::string& name) {
        qz::core::ShowInformation("Uwaga !", "Brak zbioru : " + name + ".xml" + "\r" +
                                                 "Zamknij program i uruchom ponownie aby utworzyć szukany plik.");
        return false;
    };
    if (!LoadSnapshot(dm.cdsNotyRejAnaliza, headers)) return missing(headers);
    if (!LoadSnapshot(dm.cdsNotyAnaliza, lines)) {
        // Either both snapshots are open or neither is, so a failure with the lines also gives up
        // the headers.
        dm.cdsNotyRejAnaliza.Close();
        return missing(lines);
    }
    // The sort order must be settled before Bind, which remembers the document numbers by record
    // position; another order afterwards would pair them with the wrong lines.
    dm.cdsNotyRejAnaliza.SetIndexFieldNames("DATAD;NRLP");
    dm.cdsNotyAnaliza.SetIndexFieldNames("DOWOD;LP");
    return true;
}

void CloseDocumentAnalysis() {
    // The grids' models point at these datasets until Unbind has run.
    TdmMain& dm = AppDataModule();
    dm.cdsNotyRejAnaliza.Close();
    dm.cdsNotyAnaliza.Close();
}

DocumentAnalysisLevels::DocumentAnalysisLevels(QTabWidget* levels) : QObject(levels), levels_(levels) {
    auto* split = new QSplitter(Qt::Vertical, levels);
    // ShownDocumentGridTable finds the page and its upper grid by these object names, so they must
    // change together.
    split->setObjectName("glGroupBox");
    journals_ = new GridView(split);
    journals_->setObjectName("gvGridMasterGroupBox");
    journalLines_ = new GridView(split);
    journalLines_->setObjectName("gvDetailGroupBox");
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    levels->addTab(split, Q(" Analiza dzienników "));
    lines_ = new GridView(levels);
    lines_->setObjectName("gvDetail");
    levels->addTab(lines_, Q(" Noty "));
    connect(journals_, &GridView::currentRowChanged, this, &DocumentAnalysisLevels::FollowJournal);
    // The group rows are rebuilt with every filter: their captions span the row again.
    connect(&journals_->Model(), &QAbstractItemModel::modelReset, this, [this] { SpanGroupRows(journals_); });
}

void DocumentAnalysisLevels::Bind(const std::map<std::string, std::string>& captions) {
    // Dropping the earlier binding first lets Bind be called again for a freshly loaded year
    // without leaving old models behind.
    Unbind();
    TdmMain& dm = AppDataModule();
    // Headers: the document list's columns with the year's rate captions, then
    // the month and the group they are grouped by.
    std::vector<Column> headerCols;
    for (const DocumentListColumn& c : DocumentListColumns()) {
        Column col{c.field, c.caption};
        if (auto it = captions.find(c.field); it != captions.end()) col.caption = it->second;
        const std::string f = c.field;
        if (f == "DFAKTZ") col.footer = FooterKind::Count;
        // rfind with position 0 tests for a prefix, so every column whose name begins with D1NETTO
        // or D1VAT gets a sum, whatever rate follows.
        if (f == "SUMAP" || f == "SUMAR" || f == "SUMAD" || f.rfind("D1NETTO", 0) == 0 || f.rfind("D1VAT", 0) == 0)
            col.footer = FooterKind::Sum;
        headerCols.push_back(col);
    }
    // Appended last on purpose: the group index below is computed as the last column.
    headerCols.push_back({"GrDow", "Grupa"});
    headersModel_ = new DataSetModel(&dm.cdsNotyRejAnaliza, this);
    BindGrid(journals_, headersModel_, headerCols);
    // The month is expected as the fourth column of DocumentListColumns(), counted from 0; moving
    // columns there means changing this number too.
    const int month = 3, group = static_cast<int>(headerCols.size()) - 1;
    journals_->SetGroupColumns({month, group});
    journals_->View()->setColumnHidden(group, true);
    journals_->View()->expandAll();
    SpanGroupRows(journals_);

    // The lines of the focused header.
    linesModel_ = new DataSetModel(&dm.cdsNotyAnaliza, this);
    BindGrid(journalLines_, linesModel_, LineColumns(captions));
    lineNumbers_.clear();
    ClientDataSet& l = dm.cdsNotyAnaliza;
    const int dowod = l.FieldByName("DOWOD").Index();
    lineNumbers_.reserve(l.RecordCount());
    // Records count from 1 and the vector from 0, so the number of record 1 lies at index 0,
    // matching the model's row 0.
    for (int rec = 1; rec <= l.RecordCount(); ++rec) lineNumbers_.push_back(l.ValueAt(rec, dowod).AsString());
    followed_.clear();
    // The filter reads the members each time it runs. With no followed number it rejects every
    // row, and the size test covers the time when the cache is empty.
    journalLines_->Model().SetRowFilter([this](int row) {
        return row < static_cast<int>(lineNumbers_.size()) && !followed_.empty() && lineNumbers_[row] == followed_;
    });

    // Every line of the year with its month and group.
    std::vector<Column> all{{"McRej", "Mc"}, {"GrDow", "Grupa"}, {"DOWOD", "Dowód"}, {"DATA", "Data"}};
    for (const Column& c : LineColumns(captions)) all.push_back(c);
    // A second model over the same dataset, because this grid shows other columns and is filtered
    // independently of the lower one.
    allLinesModel_ = new DataSetModel(&dm.cdsNotyAnaliza, this);
    BindGrid(lines_, allLinesModel_, all);
    // The lines of the first document show at once.
    const auto& rows = journals_->Model().VisibleSourceRows();
    // Making the row current raises currentRowChanged, and FollowJournal then fills the lower
    // grid. With no headers nothing is focused and the lower grid stays empty.
    if (!rows.empty()) journals_->SetCurrentSourceRow(rows.front());
}

void DocumentAnalysisLevels::Unbind() {
    // Filters, groups and sources are taken off before the models are deleted; otherwise a grid
    // would still point at a destroyed model.
    for (GridView* g : {journals_, journalLines_, lines_}) {
        g->Model().ClearFilter();
        g->Model().SetRowFilter({});
        g->SetGroupColumns({});
        g->SetSource(nullptr);
    }
    // On the first Bind these pointers are null, and deleting null does nothing.
    delete headersModel_;
    delete linesModel_;
    delete allLinesModel_;
    headersModel_ = linesModel_ = allLinesModel_ = nullptr;
    lineNumbers_.clear();
    followed_.clear();
    RefreshMenus();
}

void DocumentAnalysisLevels::BuildMenus(std::function<QAction*(const char*)> command) {
    // The menus are built once; a second call would add duplicate entries and connections.
    if (journalsMenu_) return;
    auto exports = [command](QMenu* menu, const char* xlsx, const char* xls) {
        // A command the window does not provide comes back null and is left out of the menu.
        for (const char* name : {xlsx, xls})
            if (QAction* a = command(name)) menu->addAction(a);
    };
    journalsMenu_ = new QMenu(journals_);
    journalsMenu_->setObjectName("PopupMenu2");
    exports(journalsMenu_, "PopExcel", "PopExcelOld");
    QAction* expand = journalsMenu_->addAction(Q("Rozwin wszystko"));
    expand->setObjectName("PopRozwinWszystko");
    connect(expand, &QAction::triggered, this, [this] { journals_->View()->expandAll(); });
    QAction* collapse = journalsMenu_->addAction(Q("Zwiń wszystko"));
    collapse->setObjectName("PopZwinWszystko");
    connect(collapse, &QAction::triggered, this, [this] { journals_->View()->collapseAll(); });
    journalsRemoveFilter_ = journalsMenu_->addAction(Q("Usuń Filtr"));
    journalsRemoveFilter_->setObjectName("PopUsunFiltrAnaliza");
    connect(journalsRemoveFilter_, &QAction::triggered, this, [this] {
        journals_->Model().ClearFilter();
        journals_->View()->expandAll();
        RefreshMenus();
    });

    linesMenu_ = new QMenu(lines_);
    linesMenu_->setObjectName("PopupMenu3");
    exports(linesMenu_, "PopNotyExcel", "PopNotyExcelOld");
    linesRemoveFilter_ = linesMenu_->addAction(Q("Usuń Filtr"));
    linesRemoveFilter_->setObjectName("PopUsunFiltrNoty");
    connect(linesRemoveFilter_, &QAction::triggered, this, [this] {
        lines_->Model().ClearFilter();
        RefreshMenus();
    });
    // Filters can also change through the column menus, so the state of "Usuń Filtr" is read
    // afresh each time a menu opens.
    for (QMenu* m : {journalsMenu_, linesMenu_}) connect(m, &QMenu::aboutToShow, this, [this] { RefreshMenus(); });

    // Right click: the grid's own menu on the rows, the values of a column on its caption.
    auto attach = [this](GridView* grid, QMenu* menu, bool columnFilter) {
        QTreeView* view = grid->View();
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [view, menu](const QPoint& p) { menu->popup(view->viewport()->mapToGlobal(p)); });
        if (!columnFilter) return;
        QHeaderView* header = view->header();
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this, [this, grid, header](const QPoint& p) {
            // The logical index still names the right column after columns were moved; a click
            // past the last one gives -1.
            const int column = header->logicalIndexAt(p);
            if (column < 0) return;
            if (QMenu* values = ColumnFilterMenu(grid, column)) {
                // Every right click builds a new menu, which would otherwise pile up under the
                // grid until the grid is destroyed.
                values->setAttribute(Qt::WA_DeleteOnClose);
                values->popup(header->mapToGlobal(p));
            }
        });
    };
    attach(journals_, journalsMenu_, true);
    attach(journalLines_, journalsMenu_, false);  // the lines follow the journals' filter
    attach(lines_, linesMenu_, true);
    RefreshMenus();
}

QMenu* DocumentAnalysisLevels::ColumnFilterMenu(GridView* grid, int column) {
    if (!grid || !grid->Model().Source()) return nullptr;
    auto* menu = new QMenu(grid);
    menu->setObjectName("ColumnFilterMenu");
    QAction* all = menu->addAction(Q("(Wszystkie)"));
    connect(all, &QAction::triggered, this, [this, grid, column] {
        qz::ui::GridModel& m = grid->Model();
        // "(Wszystkie)" drops the criterion of this column alone; filters on other columns stay in
        // force.
        std::vector<qz::ui::FilterCriterion> criteria;
        for (const auto& c : m.Filter())
            if (c.column != column) criteria.push_back(c);
        m.SetFilter(std::move(criteria));
        if (!m.GroupColumns().empty()) grid->View()->expandAll();
        RefreshMenus();
    });
    menu->addSeparator();
    for (const auto& [text, value] : AnalysisColumnValues(*grid, column)) {
        QAction* a = menu->addAction(text.isEmpty() ? Q("(Puste)") : text);
        // The value is copied into the action, since the list it comes from is gone by the time
        // the user picks an entry.
        connect(a, &QAction::triggered, this, [this, grid, column, value = value] {
            FilterAnalysisColumn(*grid, column, value);
            RefreshMenus();
        });
    }
    return menu;
}

void DocumentAnalysisLevels::RefreshMenus() {
    // Bind reaches this through Unbind, possibly before BuildMenus has run, so the actions may
    // still be null.
    if (journalsRemoveFilter_) journalsRemoveFilter_->setEnabled(AnalysisGridFiltered(*journals_));
    if (linesRemoveFilter_) linesRemoveFilter_->setEnabled(AnalysisGridFiltered(*lines_));
}

void DocumentAnalysisLevels::FollowJournal(int sourceRow) {
    ClientDataSet& h = AppDataModule().cdsNotyRejAnaliza;
    // The number stays empty for a row out of range or a closed dataset, and that hides all lines
    // in the lower grid. Source row 4 is record 5.
    std::string number;
    if (sourceRow >= 0 && h.Active() && sourceRow < h.RecordCount())
        number = h.ValueAt(sourceRow + 1, h.FieldByName("DOWOD").Index()).AsString();
    // Moving within the same document number changes nothing, so the lines are not filtered again.
    if (number == followed_) return;
    followed_ = number;
    // The condition is the one Bind installed; setting it again makes the grid evaluate its rows
    // for the new number, which assigning followed_ alone would not do.
    journalLines_->Model().SetRowFilter([this](int row) {
        return row < static_cast<int>(lineNumbers_.size()) && !followed_.empty() && lineNumbers_[row] == followed_;
    });
}

}  // namespace qz::warehouse
