// The chart window's tree of accounts ("Drzewo") and the pivot of the year's
// entries ("ANALIZA zapisów kont"), each in a window of its own with the
// spreadsheet exports of what it shows.
#include "documents/TKontaHO_Views.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "documents/TKontaHO.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"

namespace qz::documents {

namespace {

QStandardItem* TextItem(const std::string& s) {
    auto* item = new QStandardItem(QString::fromStdString(s));
    item->setEditable(false);
    return item;
}

// Shows the amount as grouped text and keeps the number beside it, so the exact value is not lost
// in the formatting. It uses the role after Qt::UserRole, because the tree keeps its account
// symbols in Qt::UserRole itself.
QStandardItem* AmountItem(double v) {
    auto* item = new QStandardItem(QString::fromStdString(qz::core::FormatAmountGrouped(v)).trimmed());
    item->setEditable(false);
    item->setData(v, Qt::UserRole + 1);  // the amount itself
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Builds a bold row of seven cells to match the seven columns of the tree: the symbol cell is
// blank, the caption stands under the name, and the last date and document are blank. No symbol is
// stored in it, which is how the tree's search tells it from an account.
QList<QStandardItem*> SumRow(const std::string& caption, double wn, double ma, double diff) {
    QList<QStandardItem*> row{TextItem(""), TextItem(caption), AmountItem(wn), AmountItem(ma), AmountItem(diff),
                              TextItem(""), TextItem("")};
    for (auto* item : row) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    return row;
}

// The two export buttons of a view's window.
void AddExportButtons(QHBoxLayout* bar, QWidget* owner, std::function<qz::xport::GridTable()> table) {
    auto* xlsx = new QPushButton("Eksportuj do Excela", owner);
    auto* xls = new QPushButton("Eksportuj do Excela 97 -2003", owner);
    xlsx->setAutoDefault(false);
    xls->setAutoDefault(false);
    // The table is built at the click, not when the button is made. Whatever the function refers
    // to must therefore live as long as the window.
    QObject::connect(xlsx, &QPushButton::clicked, owner, [table] { ExportChartView(table(), false, false); });
    QObject::connect(xls, &QPushButton::clicked, owner, [table] { ExportChartView(table(), true, false); });
    bar->addWidget(xlsx);
    bar->addWidget(xls);
}

}  // namespace

// Turns the account tree into a Qt model that belongs to parent. Each account is a row; under an
// account with children come the children, then their group sum, and the grand total closes the
// model. A 201 with two accounts below it thus gets three rows inside: the two accounts and "Suma
// grupy 201".
QStandardItemModel* AccountTreeModel(const AccountTree& tree, QObject* parent) {
    auto* model = new QStandardItemModel(parent);
    model->setHorizontalHeaderLabels(
        {" Symbol", " Nazwa", "STANWN", "STANMA", "ROZNICA", "OSTDATA", "Ost.Dowód"});
    // A std::function, because the step calls itself for the children. It captures by reference,
    // which holds since it is used only before this method returns.
    std::function<void(QStandardItem*, int)> add = [&](QStandardItem* under, int i) {
        const auto& r = tree.rows[i];
        auto* symbol = TextItem(r.symbol);
        symbol->setData(QString::fromStdString(r.symbol), Qt::UserRole);
        QList<QStandardItem*> row{symbol,           TextItem(r.nazwa),      AmountItem(r.stanWn), AmountItem(r.stanMa),
                                  AmountItem(r.roznica), TextItem(r.ostData), TextItem(r.ostDow)};
        // Children hang on the first cell of their parent's row, which is why the symbol item is
        // what the recursion passes on.
        if (under) under->appendRow(row);
        else model->appendRow(row);
        for (int c : r.children) add(symbol, c);
        // Added after the children so that the sum stands below them; an account without children
        // gets no sum row.
        if (!r.children.empty()) symbol->appendRow(SumRow("Suma grupy " + r.symbol, r.groupWn, r.groupMa, r.groupRoznica));
    };
    // Only rows without a parent start a branch. The others are reached through children, and
    // adding them here too would show them twice.
    for (int i = 0; i < int(tree.rows.size()); ++i)
        if (tree.rows[i].parent < 0) add(nullptr, i);
    model->appendRow(SumRow("Razem", tree.totalWn, tree.totalMa, tree.totalRoznica));
    return model;
}

// Builds the model from EntryPivotTable, the same table the export buttons use, so the window and
// the spreadsheet show the same rows and columns.
QStandardItemModel* EntryPivotModel(const EntryPivot& pivot, QObject* parent) {
    const auto table = EntryPivotTable(pivot);
    auto* model = new QStandardItemModel(parent);
    QStringList captions;
    for (const auto& c : table.captions) captions << QString::fromStdString(c);
    model->setHorizontalHeaderLabels(captions);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        QList<QStandardItem*> row;
        for (const auto& cell : table.rows[r]) row << (cell.numeric ? AmountItem(cell.number) : TextItem(cell.text));
        // Only the last row is bold: with five rows that is r = 4. The sum on the left avoids
        // subtracting from an unsigned size.
        if (r + 1 == table.rows.size())
            for (auto* item : row) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
        model->appendRow(row);
    }
    return model;
}

// Builds the tree from the chart dataset and shows it in a modal window with search, exports and a
// context menu. The symbol is read before the building and looked up after it, so the list keeps
// its place even if the building moves the cursor.
void TKontaHO::TreeClick() {
    auto& ds = dm_.cdsKontaT;
    if (!ds.Active()) return;
    const std::string symbol = CurrentSymbol();
    const AccountTree tree = BuildAccountTree(ds);
    GoToAccount(symbol);

    QDialog view(this);
    view.setObjectName("DrzewoKont");
    view.setWindowTitle("Drzewo");
    auto* layout = new QVBoxLayout(&view);
    auto* bar = new QHBoxLayout;
    auto* search = new QLineEdit(&view);
    search->setObjectName("edtSzukajDrzewo");
    search->setPlaceholderText("Symbol");
    bar->addWidget(new QLabel("Szukaj :"));
    bar->addWidget(search);
    // The reference is good for the window's whole life: tree is declared before view and so is
    // destroyed after it.
    AddExportButtons(bar, &view, [&tree] { return AccountTreeTable(tree); });
    layout->addLayout(bar);

    auto* treeView = new QTreeView(&view);
    treeView->setObjectName("treeKonta");
    treeView->setModel(AccountTreeModel(tree, treeView));
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    treeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(treeView);

    QObject::connect(treeView, &QWidget::customContextMenuRequested, &view, [treeView](const QPoint& pos) {
        // The group under the mouse: the node itself when it has children, else its parent.
        QModelIndex under = treeView->indexAt(pos).siblingAtColumn(0);
        // On a childless account or a sum row the group is the one that contains it. At the top
        // level a childless row has no parent, so the index becomes invalid and both group
        // commands below are disabled.
        if (under.isValid() && !treeView->model()->hasChildren(under)) under = under.parent();
        QMenu menu;
        QObject::connect(menu.addAction("Rozwiń wszystko"), &QAction::triggered, treeView, &QTreeView::expandAll);
        QObject::connect(menu.addAction("Zwiń wszystko"), &QAction::triggered, treeView, &QTreeView::collapseAll);
        QAction* expand = menu.addAction("Rozwiń bieżącą grupę");
        QAction* collapse = menu.addAction("Zwiń Bieżącą Grupę");
        expand->setEnabled(under.isValid());
        collapse->setEnabled(under.isValid());
        QObject::connect(expand, &QAction::triggered, treeView, [treeView, under] { treeView->expandRecursively(under); });
        // Closes this node alone, while the command above opens every level under it. Inner groups
        // keep their own state for the next time the node is opened.
        QObject::connect(collapse, &QAction::triggered, treeView, [treeView, under] { treeView->collapse(under); });
        menu.exec(treeView->viewport()->mapToGlobal(pos));
    });
    // Incremental search: the first account (tree order) whose symbol begins with the text.
    QObject::connect(search, &QLineEdit::textChanged, &view, [treeView](const QString& text) {
        // Emptying the box leaves the selection where the last search put it.
        if (text.isEmpty()) return;
        const std::string wanted = text.toStdString();
        auto* model = static_cast<QStandardItemModel*>(treeView->model());
        // Goes depth first and tests a node before its children. With 201 above 201-1, typing
        // "201" stops at 201 and "201-" goes on to 201-1. An invalid index means that the branch
        // holds no match.
        std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex idx = model->index(r, 0, parent);
                const std::string sym = idx.data(Qt::UserRole).toString().toStdString();
                // Sum rows carry no symbol, so they are passed over and the search stops only on
                // accounts.
                if (!sym.empty() && qz::os::StartsWithNoCase(sym, wanted)) return idx;
                if (const QModelIndex inner = find(idx); inner.isValid()) return inner;
            }
            return {};
        };
        // The search starts from the invisible root. Without a match the current row stays as it
        // was.
        if (const QModelIndex hit = find({}); hit.isValid()) {
            treeView->setCurrentIndex(hit);
            treeView->scrollTo(hit);
        }
    });
    treeView->expandAll();
    view.resize(900, 600);
    qz::ui::Dialogs().RunModal(view);
}

// Warns that the newest changes may be absent, loads the year's entries into a dataset of its own,
// sums them into a pivot and shows it in a modal window. The chart's dataset is not used, so the
// list behind keeps its position.
void TKontaHO::PivotClick() {
    qz::core::ShowWarning("Uwaga !",
                          "Analiza pokazuje stan po ostatnim zamknięciu programu\ri nie obejmuje świeżo wprowadzonych "
                          "zmian.\r\rZignoruj komunikat - jeżeli nie było zmian.\rAby odświeżyć zapisy, zamknij program i "
                          "uruchom ponownie.");
    qz::data::ClientDataSet data("cdsNotyAnaliza");
    // The calculated fields are put in before the loading, so the dataset already has them when
    // the entries arrive.
    qz::core::InstallEntryCalcFields(data, true);
    if (!LoadPivotData(data, YearFolder())) return;  // reported by the loading
    const EntryPivot pivot = BuildEntryPivot(data);
    // The pivot holds all that the window needs, so the entries are let go before it opens.
    data.Close();

    QDialog view(this);
    view.setObjectName("AnalizaZapisow");
    view.setWindowTitle("ANALIZA zapisów kont");
    auto* layout = new QVBoxLayout(&view);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    // The pivot is declared before view and outlives it, so the export buttons can refer to it
    // without a copy.
    AddExportButtons(bar, &view, [&pivot] { return EntryPivotTable(pivot); });
    layout->addLayout(bar);
    auto* grid = new QTableView(&view);
    grid->setObjectName("gridAnaliza");
    grid->setModel(EntryPivotModel(pivot, grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(grid);
    view.resize(1000, 600);
    qz::ui::Dialogs().RunModal(view);
}

}  // namespace qz::documents
