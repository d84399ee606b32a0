// The grid over an item model: footers, grouping, view filter, read-only
// columns, colours and the incremental search.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/InputRules.h"
#include "support/RowMarks.h"

#include "platform/ui/ColumnTools.h"
#include "platform/ui/Grid.h"
#include "UiTestSupport.h"

using namespace qz::ui;

namespace {

// Documents: number, group, date, amount.
std::unique_ptr<QStandardItemModel> Documents() {
    struct Row { const char* dowod; const char* grupa; const char* data; double kwota; };
    const Row rows[] = {
        {"01/0001", "01", "2019-03-01", 1234.5},  {"02/0001", "02", "2019-03-02", 100.25},
        {"01/0002", "01", "2019-03-05", 10},      {"03/0001", "03", "2019-04-01", 0},
        {"Łódź/01", "02", "2019-04-02", 2000000}, {"02/0002", "02", "2019-04-03", -0.25},
    };
    auto m = std::make_unique<QStandardItemModel>(0, 4);
    m->setHorizontalHeaderLabels({"DOWOD", "GRUPA", "DATAD", "KWOTA"});
    for (const Row& r : rows) {
        QList<QStandardItem*> items{new QStandardItem(QString::fromUtf8(r.dowod)), new QStandardItem(r.grupa),
                                    new QStandardItem(r.data), new QStandardItem};
        items[3]->setData(r.kwota, Qt::EditRole);
        m->appendRow(items);
    }
    return m;
}

std::vector<GridColumn> Columns() {
    return {
        {.source = 0, .caption = "Dowód", .width = 90, .readOnly = true, .footer = FooterKind::Count, .footerPrefix = "Ilość "},
        {.source = 1, .caption = "Grupa", .width = 50},
        {.source = 2, .caption = "Data księgi", .width = 90},
        {.source = 3, .caption = "Kwota", .width = 110, .footer = FooterKind::Sum, .decimals = 2},
    };
}

}  // namespace

TEST(Grid, FooterSumsAndCountsTheRowsInViewAndFollowsEdits) {
    qz::test::EnsureApplication();
    auto source = Documents();
    GridView grid;
    grid.SetSource(source.get());
    grid.SetColumns(Columns());
    EXPECT_EQ(grid.FooterText(3), "2 001 344,50");
    EXPECT_EQ(grid.FooterText(0), "Ilość 6");
    EXPECT_EQ(grid.FooterText(1), "");

    source->item(2, 3)->setData(20.0, Qt::EditRole);   // the dataset changes under the grid
    EXPECT_DOUBLE_EQ(grid.Model().FooterValue(3).toDouble(), 2001354.5);
    source->removeRow(4);
    EXPECT_EQ(grid.FooterText(3), "1 354,50");

    EXPECT_EQ(FormatFooterNumber(-1234567.891, 2), "-1 234 567,89");
    EXPECT_EQ(FormatFooterNumber(-0.001, 2), "0,00");
    EXPECT_EQ(FormatFooterNumber(999, 0), "999");
}

TEST(Grid, CaptionsWidthsAndReadOnlyColumns) {
    qz::test::EnsureApplication();
    auto source = Documents();
    GridView grid;
    grid.SetSource(source.get());
    grid.SetColumns(Columns());
    GridModel& m = grid.Model();
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("Data księgi"));
    EXPECT_EQ(grid.View()->header()->sectionSize(3), 110);
    // A grid edits nothing unless its form says it stores what is typed, though
    // its source would take it; a double click then chooses the row, as Enter does.
    EXPECT_FALSE(m.flags(m.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 3), 7.0));
    EXPECT_EQ(grid.View()->editTriggers(), QAbstractItemView::NoEditTriggers);
    std::vector<int> chosen;
    QObject::connect(&grid, &GridView::enterPressed, [&](int row) { chosen.push_back(row); });
    emit grid.View()->doubleClicked(m.index(2, 3));
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_DOUBLE_EQ(source->item(0, 3)->data(Qt::EditRole).toDouble(), 1234.5);

    grid.SetEditable(true);
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);   // a read-only column stays so
    EXPECT_TRUE(m.flags(m.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 0), "X"));
    EXPECT_TRUE(m.setData(m.index(0, 3), 7.0));
    EXPECT_DOUBLE_EQ(source->item(0, 3)->data(Qt::EditRole).toDouble(), 7.0);
    emit grid.View()->doubleClicked(m.index(2, 3));   // opens the editor instead
    EXPECT_EQ(chosen.size(), 1u);
    // The cell's editor is a line edit holding the text as shown, handing the
    // text as typed to the source (never a spin box that drops a decimal comma).
    grid.View()->edit(m.index(1, 3));
    auto* editor = grid.View()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), m.index(1, 3).data().toString());
    editor->setText("12,5");
    grid.View()->itemDelegate()->setModelData(editor, &m, m.index(1, 3));
    EXPECT_EQ(source->item(1, 3)->data(Qt::EditRole).toString(), "12,5");
}

TEST(Grid, ViewFilterLeavesTheDatasetAloneAndCanBeClearedAndSwitched) {
    qz::test::EnsureApplication();
    auto source = Documents();
    GridView grid;
    grid.SetSource(source.get());
    grid.SetColumns(Columns());
    GridModel& m = grid.Model();
    m.BeginFilterUpdate();
    m.AddFilter({1, FilterCriterion::Op::Equal, "02"});
    m.AddFilter({2, FilterCriterion::Op::StartsWith, "2019-04"});
    m.EndFilterUpdate();
    EXPECT_EQ(m.VisibleSourceRows(), (std::vector<int>{4, 5}));
    EXPECT_EQ(grid.FooterText(3), "1 999 999,75");
    EXPECT_EQ(source->rowCount(), 6);   // the dataset keeps every row

    m.SetFilterActive(false);
    EXPECT_EQ(m.rowCount(), 6);
    m.SetFilterActive(true);
    EXPECT_EQ(m.rowCount(), 2);
    // Clearing removes the criteria and leaves the filter switched on.
    m.ClearFilter();
    EXPECT_TRUE(m.FilterActive());
    EXPECT_EQ(m.rowCount(), 6);

    m.AddFilter({3, FilterCriterion::Op::LessOrEqual, 0.001});
    EXPECT_EQ(m.VisibleSourceRows(), (std::vector<int>{3, 5}));   // numbers compare as numbers
    m.ClearFilter();
    m.SetRowFilter([&](int r) { return source->item(r, 0)->text().startsWith("01"); });
    EXPECT_EQ(m.rowCount(), 2);
}

TEST(Grid, GroupingByColumnsGivesGroupRowsWithChildRows) {
    qz::test::EnsureApplication();
    auto source = Documents();
    GridView grid;
    grid.SetSource(source.get());
    grid.SetColumns(Columns());
    grid.SetGroupColumns({1});
    GridModel& m = grid.Model();
    ASSERT_EQ(m.rowCount(), 3);
    const QModelIndex g02 = m.index(1, 0);
    EXPECT_TRUE(m.IsGroupRow(g02));
    EXPECT_EQ(g02.data().toString(), "Grupa : 02 (3)");
    ASSERT_EQ(m.rowCount(g02), 3);
    EXPECT_EQ(m.SourceRow(m.index(0, 0, g02)), 1);
    EXPECT_EQ(m.index(2, 0, g02).data().toString(), "02/0002");
    EXPECT_EQ(m.parent(m.index(2, 0, g02)), g02);
    EXPECT_TRUE(grid.View()->isExpanded(g02));
    EXPECT_EQ(grid.FooterText(0), "Ilość 6");

    // Two levels: group, then date.
    grid.SetGroupColumns({1, 2});
    const QModelIndex inner = m.index(0, 0, m.index(1, 0));
    EXPECT_EQ(inner.data().toString(), "Data księgi : 2019-03-02 (1)");
    EXPECT_EQ(m.SourceRow(m.index(0, 0, inner)), 1);
}

TEST(Grid, RowAndCellColoursComeFromTheHandler) {
    qz::test::EnsureApplication();
    auto source = Documents();
    GridView grid;
    grid.SetSource(source.get());
    grid.SetColumns(Columns());
    grid.SetCellStyle([&](int row, int column) {
        CellStyle s;
        if (column == -1 && source->item(row, 1)->text() == "03") s.foreground = Qt::red;   // whole row
        if (column == 3 && source->item(row, 3)->data(Qt::EditRole).toDouble() <= 0.001) s.background = Qt::yellow;
        return s;
    });
    GridModel& m = grid.Model();
    EXPECT_EQ(m.index(3, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(m.index(3, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_FALSE(m.index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(m.index(0, 3).data(Qt::BackgroundRole).isValid());
}

TEST(Grid, IncrementalSearchMovesToTheFirstMatchAndRefusesAMiss) {
    QWidget window;
    auto source = Documents();
    auto* grid = new GridView(&window);
    grid->SetSource(source.get());
    grid->SetColumns(Columns());
    qz::test::ShowActive(window);
    grid->View()->setFocus();
    grid->View()->setCurrentIndex(grid->Model().index(0, 0));

    qz::test::Type("02/");
    EXPECT_EQ(grid->CurrentSourceRow(), 1);
    qz::test::Type("0002");
    EXPECT_EQ(grid->CurrentSourceRow(), 5);
    const int alerts = AlertCount();
    qz::test::Type("9");
    EXPECT_EQ(grid->SearchText(), "02/0002");   // a miss is refused with the alert
    EXPECT_EQ(AlertCount(), alerts + 1);
    qz::test::Press(Qt::Key_Escape);
    qz::test::Type(QString::fromUtf8("ł"));    // letter case does not matter, Polish letters too
    EXPECT_EQ(grid->CurrentSourceRow(), 4);

    int inserts = 0, deletes = 0, entered = -1;
    QObject::connect(grid, &GridView::insertRequested, [&] { ++inserts; });
    QObject::connect(grid, &GridView::deleteRequested, [&] { ++deletes; });
    QObject::connect(grid, &GridView::enterPressed, [&](int row) { entered = row; });
    qz::test::Press(Qt::Key_Insert);
    qz::test::Press(Qt::Key_Plus, "+", Qt::KeypadModifier);
    qz::test::Press(Qt::Key_Delete);
    qz::test::Press(Qt::Key_Delete, {}, Qt::ShiftModifier);
    qz::test::Press(Qt::Key_Return, "\r");
    EXPECT_EQ(inserts, 2);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(entered, 4);
}

// Columns fitted on opening: a column is as wide as what it shows (a document
// number is never cut), and the name column takes the width the others leave,
// again when the grid is resized.
TEST(FitColumns, ContentsWidthsAndTheNameColumnTakesTheRest) {
    qz::test::EnsureApplication();
    QStandardItemModel model(2, 3);
    model.setItem(0, 0, new QStandardItem("20-01- 0001-ZAKUPY"));
    model.setItem(0, 1, new QStandardItem("Nazwa"));
    model.setItem(0, 2, new QStandardItem("1 230,00"));
    QTableView view;
    view.setModel(&model);
    view.resize(700, 300);
    qz::ui::FitColumns(&view, 1);
    view.show();
    QApplication::processEvents();
    QHeaderView* h = view.horizontalHeader();
    EXPECT_GE(h->sectionSize(0), view.fontMetrics().horizontalAdvance("20-01- 0001-ZAKUPY"));
    EXPECT_EQ(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), view.viewport()->width());
    view.resize(900, 300);
    QApplication::processEvents();
    EXPECT_EQ(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), view.viewport()->width());
}

// Rows that change after the opening (an amount typed, a row added, a new
// filter) widen a column that would cut them; a column widened by hand keeps
// its width, and the name column still takes the rest.
TEST(FitColumns, ColumnsRefitWhenTheRowsChange) {
    qz::test::EnsureApplication();
    QStandardItemModel model(1, 3);
    model.setItem(0, 0, new QStandardItem("20-01-0001"));
    model.setItem(0, 1, new QStandardItem("Nazwa"));
    model.setItem(0, 2, new QStandardItem("0,00"));
    QTableView view;
    view.setModel(&model);
    view.resize(700, 300);
    qz::ui::FitColumns(&view, 1);
    view.show();
    QApplication::processEvents();
    QHeaderView* h = view.horizontalHeader();
    const QFontMetrics fm = view.fontMetrics();

    model.item(0, 2)->setText("1 234 500,00");   // an edited amount
    QApplication::processEvents();
    EXPECT_GE(h->sectionSize(2), fm.horizontalAdvance("1 234 500,00"));
    model.appendRow({new QStandardItem("20-01- 0001-/ZKP-LONGER"), new QStandardItem("x"), new QStandardItem("1")});
    QApplication::processEvents();
    EXPECT_GE(h->sectionSize(0), fm.horizontalAdvance("20-01- 0001-/ZKP-LONGER"));
    EXPECT_EQ(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), view.viewport()->width());

    h->resizeSection(0, h->sectionSize(0) + 80);   // widened by hand
    const int byHand = h->sectionSize(0);
    model.item(1, 0)->setText("1");
    QApplication::processEvents();
    EXPECT_EQ(h->sectionSize(0), byHand);
}

// The footer's sums are shown whole: a column narrower than its sum widens when
// the sums change, whatever width the column was given or fitted to.
TEST(Grid, FooterSumsAreShownWhole) {
    qz::test::EnsureApplication();
    auto source = Documents();
    GridView grid;
    grid.SetSource(source.get());
    auto cols = Columns();
    cols[3].width = 30;   // far narrower than "2 001 344,50"
    grid.SetColumns(cols);
    grid.resize(400, 300);
    grid.show();
    QApplication::processEvents();
    auto* footer = grid.findChild<QWidget*>("GridFooter");
    ASSERT_NE(footer, nullptr);
    QFont bold = footer->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    QHeaderView* h = grid.View()->header();
    auto shownWhole = [&](int column) {
        return h->sectionSize(column) - 6 >= fm.horizontalAdvance(grid.FooterText(column));
    };
    EXPECT_TRUE(shownWhole(3)) << h->sectionSize(3);
    EXPECT_TRUE(shownWhole(0)) << h->sectionSize(0);

    source->item(0, 3)->setData(1234567890.5, Qt::EditRole);   // the sum grows
    QApplication::processEvents();
    EXPECT_EQ(grid.FooterText(3), "1 236 568 000,50");
    EXPECT_TRUE(shownWhole(3)) << h->sectionSize(3);
}

TEST(Grid, FlagColumnShowsACheckBoxAndKeepsItsValueForReaders) {
    qz::test::EnsureApplication();
    QStandardItemModel source(0, 2);
    const QVariant flags[] = {true, false, QStringLiteral("True"), QStringLiteral("False"), QVariant(), 1};
    for (const QVariant& f : flags) {
        auto* flag = new QStandardItem;
        flag->setData(f, Qt::EditRole);
        source.appendRow({new QStandardItem("x"), flag});
    }
    GridView grid;
    grid.SetSource(&source);
    grid.SetColumns({{.source = 0}, {.source = 1, .caption = "V", .checkBox = true}});
    const Qt::CheckState expected[] = {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked};
    for (int r = 0; r < 6; ++r) {
        const QModelIndex idx = grid.Model().index(r, 1);
        EXPECT_EQ(idx.data(Qt::CheckStateRole).toInt(), expected[r]) << r;
        EXPECT_TRUE(idx.data(Qt::DisplayRole).toString().isEmpty()) << r;   // no "True"/"False" words
        EXPECT_FALSE(grid.Model().flags(idx) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) << r;
    }
    EXPECT_EQ(source.index(2, 1).data(Qt::DisplayRole).toString(), "True");   // the data keeps its words
    EXPECT_FALSE(grid.Model().index(0, 0).data(Qt::CheckStateRole).isValid());   // other columns have no box
}

TEST(Grid, EmptyGridShowsItsTextAndTheNavigatorCountsRowsInView) {
    qz::test::EnsureApplication();
    auto source = Documents();
    GridView grid;
    grid.SetSource(source.get());
    grid.SetColumns(Columns());
    grid.SetEmptyText("< Brak transakcji >");
    grid.resize(400, 200);
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.EmptyText(), "< Brak transakcji >");
    grid.SetCurrentSourceRow(2);
    EXPECT_EQ(grid.NavigatorText(), "3 z 6");
    grid.Model().SetFilter({{.column = 1, .op = FilterCriterion::Op::Equal, .value = "01"}});
    grid.SetCurrentSourceRow(2);
    EXPECT_EQ(grid.NavigatorText(), "2 z 2");

    auto dark = [&grid] {   // pixels of text drawn in the viewport
        const QImage image = grid.View()->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 230;
        return n;
    };
    grid.Model().SetFilter({{.column = 1, .op = FilterCriterion::Op::Equal, .value = "09"}});
    EXPECT_EQ(grid.NavigatorText(), "< Brak danych >");
    EXPECT_GT(dark(), 0);
    grid.SetEmptyText({});
    EXPECT_EQ(dark(), 0);
}

TEST(Grid, ColumnsFitTheWidthOnlyWhileTheWindowIsMaximised) {
    qz::test::EnsureApplication();
    auto source = Documents();
    QWidget window;
    auto* grid = new GridView(&window);
    grid->SetSource(source.get());
    grid->SetColumns(Columns());
    grid->SetFitColumnsWhenMaximised(true);
    grid->setGeometry(0, 0, 900, 300);
    window.resize(900, 300);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->View()->header()->sectionSize(0), 90);   // normal window: own widths
    window.showMaximized();
    QCoreApplication::processEvents();
    if (window.isMaximized()) {
        grid->setGeometry(0, 0, 1200, 300);
        QCoreApplication::processEvents();
        int total = 0;
        for (int c = 0; c < 4; ++c) total += grid->View()->header()->sectionSize(c);
        EXPECT_EQ(total, grid->View()->viewport()->width());
        EXPECT_GT(grid->View()->header()->sectionSize(0), 90);
        window.showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->View()->header()->sectionSize(0), 90);
    }
}

namespace {

// A window holding a table over the documents, a tree of six rows and a list of
// six rows, as a form holds its grids.
struct GridWindow {
    QWidget window;
    std::unique_ptr<QStandardItemModel> documents = Documents();
    QTableView* table = new QTableView(&window);
    QTreeWidget* tree = new QTreeWidget(&window);
    QListWidget* list = new QListWidget(&window);
    GridWindow() {
        auto* layout = new QVBoxLayout(&window);
        table->setModel(documents.get());
        tree->setColumnCount(3);
        for (int r = 0; r < 6; ++r) {
            new QTreeWidgetItem(tree, {QString::number(r), "a", "b"});
            list->addItem(QString::number(r));
        }
        for (QWidget* w : std::initializer_list<QWidget*>{table, tree, list}) layout->addWidget(w);
    }
    std::vector<std::pair<const char*, QAbstractItemView*>> Grids() const {
        return {{"table", table}, {"tree", tree}, {"list", list}};
    }
};

}  // namespace

// Whatever moves a grid's current row moves its mark with it, and nothing marks a
// row beside it: the keys with Ctrl held, a click on a column's header, Ctrl on a
// click or on Space, the program setting the current row alone, the current row
// removed, a row selected beside it, a new model.
TEST(RowMark, EveryMoveMarksTheCurrentRowAlone) {
    qz::test::EnsureApplication();
    std::vector<qz::test::GridRoad> roads = qz::test::MarkRoads();
    roads.push_back({"the current row set alone", [](QAbstractItemView* g) {
                         g->selectionModel()->setCurrentIndex(g->model()->index(4, 0), QItemSelectionModel::NoUpdate);
                     }});
    roads.push_back({"the current row removed", [](QAbstractItemView* g) { g->model()->removeRow(g->currentIndex().row()); }});
    roads.push_back({"a row selected beside it", [](QAbstractItemView* g) {
                         g->selectionModel()->select(g->model()->index(0, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
                     }});
    for (const auto& road : roads) {
        GridWindow w;
        qz::test::ShowActive(w.window);
        for (const auto& [kind, grid] : w.Grids()) {
            SCOPED_TRACE(std::string(road.name) + ", " + kind);
            grid->setCurrentIndex(grid->model()->index(2, 0));
            ASSERT_EQ(qz::test::MarkFault(grid), "");
            road.take(grid);
            EXPECT_EQ(qz::test::MarkFault(grid), "");
        }
    }
    // A table given a new model marks its current row in it.
    GridWindow w;
    qz::test::ShowActive(w.window);
    QStandardItemModel other(3, 2);
    w.table->setModel(&other);
    QApplication::processEvents();
    w.table->selectionModel()->setCurrentIndex(other.index(1, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(qz::test::MarkFault(w.table), "");
    qz::test::MarkRoads()[0].take(w.table);
    EXPECT_EQ(w.table->currentIndex().row(), 2);
    EXPECT_EQ(qz::test::MarkFault(w.table), "");
}

// The grids of a window mark their rows so once it is shown; the list of a
// chooser and a calendar's days keep Qt's own ways.
TEST(RowMark, AWindowsGridsAreMarkedAsShownNotChoosersOrCalendars) {
    qz::test::EnsureApplication();
    GridWindow w;
    auto* chooser = new QComboBox(&w.window);
    chooser->addItems({"a", "b"});
    auto* calendar = new QCalendarWidget(&w.window);
    w.window.layout()->addWidget(chooser);
    w.window.layout()->addWidget(calendar);
    const auto choosersMode = chooser->view()->selectionMode();
    QTableView* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    const auto daysBehaviour = days->selectionBehavior();
    qz::test::ShowActive(w.window);
    EXPECT_EQ(w.table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(w.table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(chooser->view()->selectionMode(), choosersMode);
    EXPECT_EQ(days->selectionBehavior(), daysBehaviour);
    w.table->setCurrentIndex(w.documents->index(0, 0));
    qz::test::MarkRoads()[0].take(w.table);
    EXPECT_EQ(w.table->currentIndex().row(), 5);
    EXPECT_EQ(qz::test::MarkFault(w.table), "");
}
