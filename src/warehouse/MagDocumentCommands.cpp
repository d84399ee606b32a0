#include "warehouse/MagDocumentCommands.h"

#include <QAction>
#include <QBoxLayout>
#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <functional>
#include <QStatusBar>
#include <QToolBar>
#include <cstdio>

#include "core/DocumentList.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/Application.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagTyp.h"
#include "warehouse/TKontaM2O.h"
#include "warehouse/TOUstawaM.h"

namespace qz::warehouse {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The five panels of the status bar for the focused header.
void ShowStatus(QTableView* grid) {
    auto* w = qobject_cast<QMainWindow*>(grid->window());
    if (!w) return;
    qz::data::ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (!Mag().DataEventsEnabled || !h.Active()) return;
    std::array<std::string, 5> texts{"Firma: " + Mag().CompanyShortName, "Dow.: ", "Data: ", "Suma: ", "Opis: "};
    if (!h.IsEmpty()) {
        char sum[32];
        std::snprintf(sum, sizeof sum, "%12.2f", h.FieldByName("SUMAD").AsFloat());
        texts[1] += h.FieldByName("DOWOD").AsString();
        texts[2] += h.FieldByName("DATAD").AsString();
        texts[3] += sum;
        texts[4] += h.FieldByName("TEKST").AsString();
    }
    QStatusBar* bar = w->statusBar();
    auto panels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (panels.size() < 5) {
        for (int i = 0; i < 5; ++i) {
            auto* l = new QLabel(bar);
            l->setObjectName(QString("StatusBar1Panel%1").arg(i));
            bar->addWidget(l, i == 4 ? 1 : 0);
        }
        panels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    }
    for (int i = 0; i < 5; ++i)
        if (auto* l = bar->findChild<QLabel*>(QString("StatusBar1Panel%1").arg(i))) l->setText(Q(texts[i]));
}

// Puts the grid's current row on the dataset's cursor.
void SyncGrid(QTableView* grid) {
    qz::data::ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (!grid || !grid->model() || !h.Active()) return;
    if (h.IsEmpty()) return;
    const QSignalBlocker block(grid->selectionModel());
    grid->setCurrentIndex(grid->model()->index(h.RecNo() - 1, 0));
    ShowStatus(grid);
}

// Puts the dataset's cursor on the grid's current row.
void SyncCursor(QTableView* grid) {
    qz::data::ClientDataSet& h = AppDataModule().cdsKPRnagT;
    const QModelIndex i = grid->currentIndex();
    if (i.isValid() && h.Active() && i.row() < h.RecordCount() && h.RecNo() != i.row() + 1) h.SetRecNo(i.row() + 1);
}

class GridKeys : public QObject {
public:
    GridKeys(TfrmMain& w, QTableView* grid) : QObject(grid), w_(w), grid_(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        auto run = [&](const char* name) {
            if (QAction* a = w_.Command(name); a && a->isEnabled()) a->trigger();
            return true;
        };
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return run("RibBtnPopraw");
        case Qt::Key_Delete:
            if (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
            return run("RibBtnUsun");
        case Qt::Key_Space: {
            run("RibBtnOdksieguj");
            qz::data::ClientDataSet& h = AppDataModule().cdsKPRnagT;
            if (h.Active() && (k->modifiers() & Qt::ControlModifier)) h.Next();
            if (h.Active() && (k->modifiers() & Qt::ShiftModifier)) h.Prior();
            SyncGrid(grid_);
            return true;
        }
        case Qt::Key_Insert:
        case Qt::Key_Plus:
            if (k->key() == Qt::Key_Plus && !(k->modifiers() & Qt::KeypadModifier)) return false;
            return run("RibBtnNowy");
        default: return false;
        }
    }

private:
    TfrmMain& w_;
    QTableView* grid_;
};

// The search edit's focus and Esc.
class SearchKeys : public QObject {
public:
    SearchKeys(QLineEdit* edit, std::function<void()> entered, std::function<void()> left, QTableView* grid)
        : QObject(edit), edit_(edit), entered_(std::move(entered)), left_(std::move(left)), grid_(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) entered_();
        if (e->type() == QEvent::FocusOut) left_();
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            edit_->clear();
            grid_->setFocus();
            return true;
        }
        return false;
    }

private:
    QLineEdit* edit_;
    std::function<void()> entered_, left_;
    QTableView* grid_;
};

QTabBar* Tabs(QWidget* parent, const char* name, std::initializer_list<const char*> captions) {
    auto* t = new QTabBar(parent);
    t->setObjectName(name);
    for (const char* c : captions) t->addTab(Q(c));
    return t;
}

}  // namespace

void AttachDocumentGrid(QTableView* grid) {
    if (!grid || grid->property("documentListAttached").toBool()) return;
    auto* model = qobject_cast<qz::data::DataSetModel*>(grid->model());
    if (!model) return;
    grid->setProperty("documentListAttached", true);
    model->OnRowStyle = [](qz::data::ClientDataSet& ds, int role) -> QVariant {
        if (role == Qt::ForegroundRole && qz::core::IsUnpostedRow(ds.FieldByName("KSIEGN").Value()))
            return QColor(Qt::red);
        return {};
    };
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [grid] {
                         SyncCursor(grid);
                         ShowStatus(grid);
                     });
}

void WireDocumentCommands(TfrmMain& w, QTableView* grid) {
    grid->installEventFilter(new GridKeys(w, grid));
    auto after = [grid] { SyncGrid(grid); };

    // The filters above the list: group tabs, month tabs and the search edit.
    QWidget* central = w.centralWidget();
    auto* column = central ? qobject_cast<QBoxLayout*>(central->layout()) : nullptr;
    auto* groupTabs = Tabs(central, "TabControl1", {"*", "10", "20"});
    auto* monthTabs = Tabs(central, "TabControl2", {"*", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
                                                    "11", "12"});
    monthTabs->setToolTip(Q("Filtruj dane za miesiąc.\r\nZmiana filtru na inny miesiąc nie powoduje zmiany miesiąca "
                            "rozliczeniowego.\r\nNowe dowody wprowadzane są do wybranego miesiąca rozliczeniowego."));
    auto* search = new QLineEdit(central);
    search->setObjectName("edtSzukaj");
    search->setPlaceholderText(Q("WPISZ  OPIS"));
    if (column) {
        auto* row = new QHBoxLayout;
        row->addWidget(groupTabs);
        row->addWidget(monthTabs);
        row->addWidget(search, 1);
        column->insertLayout(1, row);
    }
    auto tabsChanged = [=] {
        qz::ui::GuardedRun([&] {
            ClearDocumentSearch();
            FilterDocumentsByTabs(groupTabs->tabText(groupTabs->currentIndex()).toStdString(),
                                  monthTabs->tabText(monthTabs->currentIndex()).toStdString());
        });
        after();
    };
    QObject::connect(groupTabs, &QTabBar::tabBarClicked, groupTabs, [=](int i) {
        groupTabs->setCurrentIndex(i);
        if (i == 0) {
            const QSignalBlocker b(monthTabs);
            monthTabs->setCurrentIndex(0);
        }
        tabsChanged();
    });
    QObject::connect(monthTabs, &QTabBar::tabBarClicked, monthTabs, [=](int i) {
        monthTabs->setCurrentIndex(i);
        {
            const QSignalBlocker b(groupTabs);
            groupTabs->setCurrentIndex(0);
        }
        tabsChanged();
    });
    QObject::connect(search, &QLineEdit::textEdited, search, [=](const QString& text) {
        {
            const QSignalBlocker b1(groupTabs), b2(monthTabs);
            groupTabs->setCurrentIndex(0);
            monthTabs->setCurrentIndex(0);
        }
        const int caret = search->cursorPosition();
        qz::ui::GuardedRun([&] { SearchDocuments(qz::core::SearchTextOf(text.toStdString(), caret)); });
        after();
    });
    QObject::connect(search, &QLineEdit::returnPressed, grid, [grid] { grid->setFocus(); });
    auto resetSearch = [=] {
        const QSignalBlocker b1(groupTabs), b2(monthTabs), b3(search);
        groupTabs->setCurrentIndex(0);
        monthTabs->setCurrentIndex(0);
        search->clear();
    };
    // Entering the edit searches every month; leaving it without a search goes
    // back to the month, with one it offers to remove it.
    search->installEventFilter(new SearchKeys(
        search,
        [=] {
            resetSearch();
            qz::ui::GuardedRun([] { SearchDocuments(""); });
            after();
        },
        [=] {
            if (DocumentSearchActive()) {
                const QSignalBlocker b(search);
                search->setText(Q("USUŃ  FILTR"));
            } else {
                qz::ui::GuardedRun([] { ShowCurrentMonthDocuments(); });
                after();
            }
        },
        grid));
    auto* removeFilter = new QAction(Q("Usuń Filtr"), grid);
    removeFilter->setObjectName("PopUsunFiltr");
    QObject::connect(removeFilter, &QAction::triggered, grid, [=] {
        resetSearch();
        qz::ui::GuardedRun([] { ShowCurrentMonthDocuments(); });
        after();
    });
    grid->addAction(removeFilter);
    if (auto* combo = central ? central->findChild<QComboBox*>("cxComboBoxMc") : nullptr)
        QObject::connect(combo, &QComboBox::currentIndexChanged, grid, [=] {
            if (!Mag().DataEventsEnabled) return;
            resetSearch();
            qz::ui::GuardedRun([] { ShowCurrentMonthDocuments(); });
            after();
        });

    w.ProvideCommand("RibBtnUsun", [=] {
        SyncCursor(grid);
        DeleteDocument();
        after();
    });
    w.ProvideCommand("RibBtnOdksieguj", [=] {
        SyncCursor(grid);
        ToggleBooked(true);
        after();
    });
    w.ProvideCommand("RenumeracjaLpdziennika", [=, &w] {
        resetSearch();
        const bool events = Mag().DataEventsEnabled;
        RenumberDocuments();
        Mag().DataEventsEnabled = false;  // the combo follows without filtering again
        w.SelectMonth(1);
        Mag().DataEventsEnabled = events;
        after();
    });
    if (QAction* goods = w.ProvideCommand("BtnTowary", [&w] { RunGoodsCatalogue(&w); }))
        goods->setShortcut(Qt::Key_F4);
    if (QAction* settings = w.ProvideCommand("Paramprogr", [&w] { RunWarehouseSettings(&w); }))
        settings->setShortcut(Qt::Key_F8);
    SetSettingsCommandHook([&w] { RunWarehouseSettings(&w); });
    if (auto* ribbon = w.findChild<QToolBar*>("RibbonDokumenty"))
        for (const char* name : {"RenumeracjaLpdziennika", "Paramprogr"})
            if (QAction* a = w.Command(name)) ribbon->addAction(a);
    // The grid's pop-up menu repeats the document commands.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char* name : {"RibBtnPopraw", "RibBtnUsun", "RibBtnOdksieguj", "RenumeracjaLpdziennika"})
        if (QAction* a = w.Command(name)) grid->addAction(a);

    // The new and edit commands need the document form.
    if (!DocumentFormAvailable()) return;
    auto startNew = [=](int group) {
        return [=] {
            resetSearch();
            StartNewDocument(group);
            after();
            grid->setFocus();
        };
    };
    w.ProvideCommand("RibNowy10", startNew(10));
    w.ProvideCommand("RibNowy20", startNew(20));
    if (QAction* nowy = w.ProvideCommand("RibBtnNowy", [&w] {
            if (QAction* a = w.Command("RibBtnNowy"); a && a->menu()) a->menu()->popup(QCursor::pos());
        })) {
        auto* menu = new QMenu(&w);
        menu->addAction(w.Command("RibNowy10"));
        menu->addAction(w.Command("RibNowy20"));
        nowy->setMenu(menu);
    }
    w.ProvideCommand("RibBtnPopraw", [=] {
        SyncCursor(grid);
        EditDocument();
        after();
        grid->setFocus();
    });
}

}  // namespace qz::warehouse
