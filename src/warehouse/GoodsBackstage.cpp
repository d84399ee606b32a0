/*
 * Shows a dialog for one goods with its lines, a pivot of net values by month, and an import of
 * missing goods. The lines are loaded as the dialog is built, the pivot when its tab is first
 * opened. The pivot reads a dataset shared through AppDataModule, so the dialog lifts its filter
 * and closes it on the way out. Export takes its table from the grid on screen, which is why
 * number cells carry both a text and a number.
 */
#include "warehouse/GoodsBackstage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "core/SharedProcedures.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/MagDataModule.h"

namespace qz::warehouse {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A number cell: the grid shows its text ("1 234,50"), while its edit value, which
// the export to a spreadsheet takes, stays the number. A table item keeps one value
// for both roles, so the number is held beside the text.
class NumberItem : public QTableWidgetItem {
public:
    // Whole numbers are kept as 64-bit integers, so that the export can tell them from amounts.
    explicit NumberItem(const qz::xport::GridCell& cell)
        : QTableWidgetItem(Q(cell.text)),
          number_(cell.integer ? QVariant(static_cast<qlonglong>(cell.number)) : QVariant(cell.number)) {}
    // Only the edit value is replaced; the display text still comes from the base class. The
    // number is fixed at construction: setting the item's data later changes the text alone.
    QVariant data(int role) const override { return role == Qt::EditRole ? number_ : QTableWidgetItem::data(role); }
    // The base class's clone would make a plain item and lose the number.
    QTableWidgetItem* clone() const override { return new NumberItem(*this); }

private:
    QVariant number_;
};

void Fill(QTableWidget& grid, const qz::xport::GridTable& t) {
    // Removes the old items and headings but not the size, which the next two calls set.
    grid.clear();
    grid.setColumnCount(static_cast<int>(t.captions.size()));
    grid.setRowCount(static_cast<int>(t.rows.size()));
    QStringList h;
    for (const auto& c : t.captions) h << Q(c);
    grid.setHorizontalHeaderLabels(h);
    for (int r = 0; r < static_cast<int>(t.rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(t.rows[static_cast<std::size_t>(r)].size()); ++c) {
            const auto& cell = t.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            auto* item = cell.numeric ? new NumberItem(cell) : new QTableWidgetItem(Q(cell.text));
            if (cell.numeric) {
                // Whole-number cells are left out, so a count or a position number of 0 is not
                // marked.
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // Prices, quantities and values of 0.001 or less stand out.
                if (cell.number <= 0.001 && !cell.integer) item->setForeground(Qt::red);
            }
            // The grid takes ownership of the item and deletes it.
            grid.setItem(r, c, item);
        }
}
}  // namespace

// Works in two passes: the first sums the net values by symbol, document group and month, the
// second turns the sums into rows. The months must all be known before the first row is built, as
// each needs a column. A closed dataset gives a table without even captions.
qz::xport::GridTable GoodsPivotTable() {
    auto& ds = AppDataModule().cdsNotyAnaliza;
    qz::xport::GridTable t;
    if (!ds.Active()) return t;
    // Ordered maps sort the rows by symbol and group, and the set below sorts the columns by month
    // as text.
    std::map<std::pair<std::string, std::string>, std::map<std::string, double>> sums;
    std::set<std::string> months;
    // The clone has its own position, so the current record of the shared dataset does not move.
    auto k = ds.CloneCursor();
    for (k->First(); !k->Eof(); k->Next()) {
        // A missing field reads as empty text, and its records then gather under an empty key.
        auto field = [&](const char* n) {
            const auto* f = k->FindField(n);
            return f ? f->AsString() : std::string();
        };
        const auto* net = k->FindField("CNETTO");
        const std::string month = field("MCREJ");
        months.insert(month);
        sums[{field("SYMBTOW"), field("GrDow")}][month] += net ? net->AsFloat() : 0.0;
    }
    t.captions = {"Symb.tow.", "Grupa dow."};
    for (const auto& m : months) t.captions.push_back("Mc rej. " + m + "  Netto");
    t.captions.push_back("Razem  Netto");
    for (const auto& [key, byMonth] : sums) {
        std::vector<qz::xport::GridCell> row(2);
        row[0].text = key.first;
        row[1].text = key.second;
        double total = 0;
        // Goes over all months, not just those of this row, so that the columns line up; a month
        // without records shows as 0.
        for (const auto& m : months) {
            qz::xport::GridCell c;
            const auto it = byMonth.find(m);
            c.number = it == byMonth.end() ? 0.0 : qz::core::RoundAmount(-2, it->second);
            c.numeric = true;
            c.text = qz::os::FormatAmount(c.number);
            total += c.number;
            row.push_back(c);
        }
        qz::xport::GridCell c;
        // The total adds the rounded cells, so it agrees with the figures on screen: two months of
        // 10.004 show 10.00 each and total 20.00, where the raw sum would round to 20.01. Rounding
        // again removes what adding binary fractions leaves behind.
        c.number = qz::core::RoundAmount(-2, total);
        c.numeric = true;
        c.text = qz::os::FormatAmount(c.number);
        row.push_back(c);
        t.rows.push_back(std::move(row));
    }
    return t;
}

// The tabs are told apart by position, so the pivot must be added at the index GoodsPivotTab; a
// tab put in before it shifts that index.
TKontaMBackstage::TKontaMBackstage(const std::string& symbol, const std::string& name, QWidget* parent)
    : QDialog(parent) {
    setObjectName("TKontaMBackstage");
    setWindowTitle(QString::fromUtf8("Inne funkcje"));
    auto* root = new QVBoxLayout(this);
    Tabs = new QTabWidget;
    auto* lines = new QWidget;
    auto* lv = new QVBoxLayout(lines);
    lv->addWidget(new QLabel(Q(GoodsLinesCaption(symbol, name))));
    LinesGrid = new QTableWidget;
    LinesGrid->setObjectName("LinesGrid");
    LinesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->addWidget(LinesGrid, 1);
    Tabs->addTab(lines, QString::fromUtf8("ZAPISY konta "));
    PivotGrid = new QTableWidget;
    PivotGrid->setObjectName("PivotGrid");
    PivotGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabs->addTab(PivotGrid, QString::fromUtf8("ANALIZA zapisów kont"));
    auto* imp = new QWidget;
    auto* iv = new QVBoxLayout(imp);
    iv->addWidget(new QLabel(QString::fromUtf8(
        "Program importuje tylko symbole, których brak, bez zmiany danych dla istniejących towarów.")));
    ImportBtn = new QPushButton(QString::fromUtf8("Importuj konta"));
    ImportBtn->setObjectName("ImportBtn");
    iv->addWidget(ImportBtn);
    iv->addStretch();
    Tabs->addTab(imp, QString::fromUtf8("IMPORT kont"));
    root->addWidget(Tabs, 1);
    auto* b = new QHBoxLayout;
    ExportBtn = new QPushButton(QString::fromUtf8("Eksportuj do Excela"));
    ExportXlsBtn = new QPushButton(QString::fromUtf8("Eksportuj do Excela 97 -2003"));
    auto* back = new QPushButton(QString::fromUtf8("Plan kont"));
    for (auto* x : {ExportBtn, ExportXlsBtn, back}) {
        // Push buttons in a dialog are auto-default, so without this the Enter key could start an
        // export.
        x->setAutoDefault(false);
        b->addWidget(x);
    }
    b->addStretch();
    root->addLayout(b);
    connect(ImportBtn, &QPushButton::clicked, this, &TKontaMBackstage::ImportClick);
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportClick(false); });
    connect(ExportXlsBtn, &QPushButton::clicked, this, [this] { ExportClick(true); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    Fill(*LinesGrid, GoodsLinesTable(ShowGoodsLines(symbol)));
    // Connected last, because adding the first tab already changes the current index and would
    // call TabChanged on a half-built dialog.
    connect(Tabs, &QTabWidget::currentChanged, this, &TKontaMBackstage::TabChanged);
}

// The warning comes at each visit to the pivot tab, the loading only once. After a failed load the
// flag stays false, so the next visit tries again.
void TKontaMBackstage::TabChanged(int tab) {
    if (tab != GoodsPivotTab) return;
    WarnAnalysisSnapshot();
    if (!pivotLoaded_ && LoadGoodsAnalysis()) {
        pivotLoaded_ = true;
        Fill(*PivotGrid, GoodsPivotTable());
    }
}

// Any tab other than the pivot gives the lines, so an export from the import tab exports the
// lines.
qz::xport::GridTable TKontaMBackstage::ActiveTable() const {
    return qz::xport::TableFromView(Tabs->currentIndex() == GoodsPivotTab ? *PivotGrid : *LinesGrid);
}

void TKontaMBackstage::ImportClick() { qz::ui::GuardedRun([] { RunGoodsImport(); }); }

void TKontaMBackstage::ExportClick(bool xls) {
    const auto table = ActiveTable();
    qz::ui::GuardedRun([&] { ExportGoodsView(table, xls); });
}

// Qt brings accept, reject and closing the window through here, so the shared dataset is released
// however the dialog ends. It is left alone when this dialog did not load it.
void TKontaMBackstage::done(int r) {
    // Both line sources are closed with their filters.
    auto& a = AppDataModule().cdsNotyAnaliza;
    if (pivotLoaded_) {
        a.SetFiltered(false);
        a.Close();
        pivotLoaded_ = false;
    }
    QDialog::done(r);
}

void OpenGoodsBackstage(const std::string& symbol, const std::string& name, int tab, QWidget* parent) {
    TKontaMBackstage view(symbol, name, parent);
    // Set before the dialog is shown: choosing the pivot tab raises the tab signal and loads the
    // pivot at once, while choosing the tab already current raises nothing.
    view.Tabs->setCurrentIndex(tab);
    qz::ui::Dialogs().RunModal(view);
}

}  // namespace qz::warehouse
