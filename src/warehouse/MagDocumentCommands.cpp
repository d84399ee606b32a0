#include "warehouse/MagDocumentCommands.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWheelEvent>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/DocumentList.h"
#include "core/SharedProcedures.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Grid.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentAnalysis.h"
#include "warehouse/MagDocumentGrid.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagTyp.h"
#include "warehouse/TKontaM2O.h"
#include "warehouse/TOUstawaM.h"
#include "warehouse/WarehouseYear.h"
#include "platform/os/NumberText.h"

namespace qz::warehouse {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

qz::data::ClientDataSet& Headers() { return AppDataModule().cdsKPRnagT; }

// The list's own state: a navigator button was the last click (a double click
// then does not edit).
bool& NavigatorClicked() {
    static bool clicked = false;
    return clicked;
}

// The five panels of the status bar for the focused header.
void ShowStatus(QTableView* grid) {
    auto* w = qobject_cast<QMainWindow*>(grid->window());
    if (!w) return;
    qz::data::ClientDataSet& h = Headers();
    if (!Mag().DataEventsEnabled || !h.Active()) return;
    std::array<std::string, 5> texts{"Firma: " + Mag().CompanyShortName, "Dow.: ", "Data: ", "Suma: ", "Opis: "};
    if (!h.IsEmpty()) {
        const std::string sum = qz::os::FormatAmount(h.FieldByName("SUMAD").AsFloat(), 2, 12);
        texts[1] += h.FieldByName("DOWOD").AsString();
        texts[2] += h.FieldByName("DATAD").AsString();
        texts[3] += sum;
        texts[4] += h.FieldByName("TEKST").AsString();
    }
    QStatusBar* bar = w->statusBar();
    if (!bar->findChild<QLabel*>("StatusBar1Panel0")) {
        for (int i = 0; i < 5; ++i) {
            auto* l = new QLabel(bar);
            l->setObjectName(QString("StatusBar1Panel%1").arg(i));
            bar->addWidget(l, i == 4 ? 1 : 0);
        }
    }
    for (int i = 0; i < 5; ++i)
        if (auto* l = bar->findChild<QLabel*>(QString("StatusBar1Panel%1").arg(i))) l->setText(Q(texts[i]));
}

DocumentGridNavigator* NavigatorOf(QTableView* grid) {
    QWidget* page = grid ? grid->parentWidget() : nullptr;
    return page ? page->findChild<DocumentGridNavigator*>() : nullptr;
}
DocumentGridFooter* FooterOf(QTableView* grid) {
    QWidget* page = grid ? grid->parentWidget() : nullptr;
    return page ? page->findChild<DocumentGridFooter*>() : nullptr;
}

// Puts the grid's current row on the dataset's cursor.
void SyncGrid(QTableView* grid) {
    qz::data::ClientDataSet& h = Headers();
    if (!grid || !grid->model() || !h.Active()) return;
    if (auto* nav = NavigatorOf(grid)) nav->Refresh();
    if (auto* removeFilter = grid->findChild<QAction*>("PopUsunFiltr")) removeFilter->setEnabled(DocumentSearchActive());
    // With no row shown the status line names no document.
    if (h.IsEmpty()) {
        ShowStatus(grid);
        return;
    }
    const QSignalBlocker block(grid->selectionModel());
    const int column = std::max(0, grid->currentIndex().column());
    grid->setCurrentIndex(grid->model()->index(h.RecNo() - 1, column));
    grid->scrollTo(grid->currentIndex());
    ShowStatus(grid);
}

// Puts the dataset's cursor on the grid's current row.
void SyncCursor(QTableView* grid) {
    qz::data::ClientDataSet& h = Headers();
    const QModelIndex i = grid->currentIndex();
    if (i.isValid() && h.Active() && i.row() < h.RecordCount() && h.RecNo() != i.row() + 1) h.SetRecNo(i.row() + 1);
}

void Run(TfrmMain& w, const char* name) {
    if (QAction* a = w.Command(name); a && a->isEnabled()) a->trigger();
}

// The document grid's keys, mouse wheel and clicks.
class GridKeys : public QObject {
public:
    GridKeys(TfrmMain& w, QTableView* grid) : QObject(grid), w_(w), grid_(grid), viewport_(grid->viewport()) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The viewport is remembered: a grid being deleted still sends events here
        // after it has stopped being a table view.
        if (watched == viewport_) {
            if (e->type() == QEvent::MouseButtonPress) NavigatorClicked() = false;
            if (e->type() == QEvent::Wheel) {
                // The wheel moves the list one document.
                qz::data::ClientDataSet& h = Headers();
                if (!h.Active() || h.IsEmpty()) return true;
                if (static_cast<QWheelEvent*>(e)->angleDelta().y() < 0) h.Next();
                else h.Prior();
                SyncGrid(grid_);
                return true;
            }
            return false;
        }
        if (e->type() != QEvent::KeyPress || passThrough_) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            w_.ActivateDocumentsTab();
            Run(w_, "RibBtnPopraw");
            return true;
        case Qt::Key_Delete:
            if (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
                // With a modifier held the key does not delete: the grid gets it as
                // its own Enter (which neither edits nor deletes).
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                passThrough_ = true;
                QApplication::sendEvent(grid_, &enter);
                passThrough_ = false;
                return true;
            }
            Run(w_, "RibBtnUsun");
            return true;
        case Qt::Key_Space: {
            qz::data::ClientDataSet& h = Headers();
            SyncCursor(grid_);
            if (h.Active() && !h.IsEmpty()) Run(w_, "RibBtnOdksieguj");
            if (h.Active() && (k->modifiers() & Qt::ControlModifier)) h.Next();
            if (h.Active() && (k->modifiers() & Qt::ShiftModifier)) h.Prior();
            SyncGrid(grid_);
            return true;
        }
        case Qt::Key_Insert:
        case Qt::Key_Plus:
            if (k->key() == Qt::Key_Plus && !(k->modifiers() & Qt::KeypadModifier)) return false;
            if (QAction* nowy = w_.Command("RibBtnNowy"); nowy && nowy->isEnabled() && nowy->menu())
                nowy->menu()->popup(grid_->viewport()->mapToGlobal(grid_->visualRect(grid_->currentIndex()).center()));
            return true;
        case Qt::Key_F1: Run(w_, "PomocOnline1"); return true;
        default: break;
        }
        // Typed characters search the document numbers from the top.
        const QString text = k->text();
        if (text.isEmpty() || !text.at(0).isPrint() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            typed_.clear();
            return false;
        }
        if (!since_.isValid() || since_.elapsed() > 1500) typed_.clear();
        since_.restart();
        const std::string wanted = qz::os::UpperCase((typed_ + text).toStdString());
        qz::data::ClientDataSet& h = Headers();
        if (!h.Active()) return true;
        const int dowod = h.FieldByName("DOWOD").Index();
        for (int rec = 1; rec <= h.RecordCount(); ++rec) {
            if (qz::os::UpperCase(h.ValueAt(rec, dowod).AsString()).rfind(wanted, 0) == 0) {
                typed_ += text;
                h.SetRecNo(rec);
                SyncGrid(grid_);
                return true;
            }
        }
        qz::core::ErrorBeep();
        return true;
    }

private:
    TfrmMain& w_;
    QTableView* grid_;
    QWidget* viewport_;
    QString typed_;
    QElapsedTimer since_;
    bool passThrough_ = false;  // a key handed to the grid's own handling
};

// The month combo: Enter (list closed, no Alt) and Delete go on to the list;
// typed characters are ignored, a month is only picked.
class MonthComboKeys : public QObject {
public:
    MonthComboKeys(QComboBox* combo, QTableView* grid) : QObject(combo), grid_(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const int key = k->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Delete) {
            if (!(k->modifiers() & Qt::AltModifier)) grid_->setFocus();
            return true;
        }
        return !k->text().isEmpty() && k->text().at(0).isPrint();
    }

private:
    QTableView* grid_;
};

// Enter in the line grid gives the focus back to the documents.
class LineGridKeys : public QObject {
public:
    LineGridKeys(QTableView* lines, QTableView* headers) : QObject(lines), headers_(headers) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        headers_->setFocus();
        return true;
    }

private:
    QTableView* headers_;
};

bool WithinWindow(Qt::FocusReason r) { return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason; }

// The search edit: entering, leaving, Enter, Esc and Delete.
class SearchKeys : public QObject {
public:
    struct Handlers {
        std::function<void()> entered, left, accepted, escaped, cleared;
    };
    SearchKeys(QLineEdit* edit, Handlers h) : QObject(edit), edit_(edit), h_(std::move(h)) {
        // Whether the box had its window's keyboard last: the window gives it back
        // to the box when it is activated again.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now->window() == edit_->window()) held_ = now == edit_;
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        // Focus moving with the window's activation or a pop-up is no entering or leaving.
        case QEvent::FocusIn:
            if (WithinWindow(static_cast<QFocusEvent*>(e)->reason())) h_.entered();
            return false;
        case QEvent::FocusOut:
            if (WithinWindow(static_cast<QFocusEvent*>(e)->reason())) h_.left();
            return false;
        // A click into the box of a window without the keyboard gives the box the
        // keyboard only with the window's activation: the click enters the box
        // then, unless the box had the keyboard when the window lost it.
        case QEvent::MouseButtonPress:
            if (QApplication::focusWidget() != edit_ && !held_) {
                held_ = true;
                h_.entered();
            }
            return false;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) h_.accepted();
            else if (key == Qt::Key_Escape) h_.escaped();
            else if (key == Qt::Key_Delete) h_.cleared();
            else return false;
            return true;
        }
        default: return false;
        }
    }

private:
    QLineEdit* edit_;
    Handlers h_;
    bool held_ = false;
};

QTabBar* Tabs(QWidget* parent, const char* name, std::initializer_list<const char*> captions) {
    auto* t = new QTabBar(parent);
    t->setObjectName(name);
    t->setFocusPolicy(Qt::NoFocus);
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
    grid->setModel(new DocumentListDisplay(model));
    // The footer and the navigator follow the list (the footer once per burst of changes).
    auto* footer = FooterOf(grid);
    auto* nav = NavigatorOf(grid);
    auto* empty = grid->viewport()->findChild<QLabel*>("EmptyText");
    QPointer<QTableView> guard(grid);
    auto pending = std::make_shared<bool>(false);
    auto refresh = [guard, footer, nav, empty, pending] {
        if (*pending) return;
        *pending = true;
        QTimer::singleShot(0, guard.data(), [guard, footer, nav, empty, pending] {
            *pending = false;
            if (!guard) return;
            if (footer) footer->Refresh();
            if (nav) nav->Refresh();
            if (empty) empty->setVisible(guard->model()->rowCount() == 0);
        });
    };
    QAbstractItemModel* shown = grid->model();
    QObject::connect(shown, &QAbstractItemModel::modelReset, grid, refresh);
    QObject::connect(shown, &QAbstractItemModel::rowsInserted, grid, refresh);
    QObject::connect(shown, &QAbstractItemModel::rowsRemoved, grid, refresh);
    QObject::connect(shown, &QAbstractItemModel::dataChanged, grid, refresh);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid, [grid, nav] {
        SyncCursor(grid);
        ShowStatus(grid);
        if (nav) nav->Refresh();
    });
    // A click in the "K" cell books or unbooks the document (applied when saved).
    const int k = ColumnOfField(*model, "KSIEGN");
    QObject::connect(grid, &QTableView::clicked, grid, [grid, k](const QModelIndex& index) {
        if (k < 0 || index.column() != k) return;
        SyncCursor(grid);
        qz::ui::GuardedRun([] { ToggleBooked(false); });
        SyncGrid(grid);
    });
    refresh();
}

void WireDocumentCommands(TfrmMain& w, QTableView* grid) {
    auto* keys = new GridKeys(w, grid);
    grid->installEventFilter(keys);
    grid->viewport()->installEventFilter(keys);
    // Whatever moves the list's cursor (a printout going back to the month, the
    // year's opening), the grid marks the row its commands then take, once the
    // move is over.
    {
        QPointer<QTableView> guard(grid);
        auto pending = std::make_shared<bool>(false);
        const int id = Headers().AddListener([guard, pending](qz::data::DataEvent e) {
            if (e != qz::data::DataEvent::Scrolled && e != qz::data::DataEvent::DataSetChanged) return;
            if (*pending || !guard) return;
            *pending = true;
            QTimer::singleShot(0, guard.data(), [guard, pending] {
                *pending = false;
                if (guard) SyncGrid(guard.data());
            });
        });
        QObject::connect(grid, &QObject::destroyed, [id] { Headers().RemoveListener(id); });
    }
    auto after = [grid] { SyncGrid(grid); };
    QWidget* central = w.centralWidget();
    auto* column = central ? qobject_cast<QBoxLayout*>(central->layout()) : nullptr;
    auto* lines = central ? central->findChild<QTableView*>("cxGridDBTableView2") : nullptr;
    auto* combo = central ? central->findChild<QComboBox*>("cxComboBoxMc") : nullptr;
    auto* folder = central ? central->findChild<QLabel*>("cxLabelFolder") : nullptr;

    // The grid's levels: the main panel (the grid, its footer and navigator); the
    // analysis levels are added below and show their tabs only in the analysis view.
    auto* split = qobject_cast<QSplitter*>(grid->parentWidget());
    auto* levels = new QTabWidget(central);
    levels->setObjectName("GridMaster");
    auto* page = new QWidget(levels);
    page->setObjectName("glGridMaster");
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(grid, 1);
    auto* footer = new DocumentGridFooter(grid, page);
    pageLayout->addWidget(footer);
    auto* nav = new DocumentGridNavigator(grid, page);
    pageLayout->addWidget(nav);
    levels->addTab(page, Q(" Panel główny "));
    levels->tabBar()->hide();
    if (split) split->insertWidget(0, levels);
    auto* emptyText = new QLabel(Q("< Brak danych >"), grid->viewport());
    emptyText->setObjectName("EmptyText");
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyText->resize(300, 40);
    emptyText->move(20, 30);
    QObject::connect(nav, &DocumentGridNavigator::buttonClicked, grid, [grid] {
        NavigatorClicked() = true;
        SyncGrid(grid);
        grid->setFocus();
    });
    auto* analysis = new DocumentAnalysisLevels(levels);
    analysis->BuildMenus([&w](const char* name) { return w.Command(name); });

    // Above the list: the search panel (group and month tabs), the search edit and
    // the analysis box.
    auto* strip = new QWidget(central);
    strip->setObjectName("dxLayGrzebien");
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    auto* groupTabs = Tabs(strip, "TabControl1", {"*", "10", "20"});
    auto* monthTabs = Tabs(strip, "TabControl2", {"*", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
                                                  "11", "12"});
    monthTabs->setToolTip(Q("Filtruj dane za miesiąc.\r\nZmiana filtru na inny miesiąc nie powoduje zmiany miesiąca "
                            "rozliczeniowego.\r\nNowe dowody wprowadzane są do wybranego miesiąca rozliczeniowego."));
    stripRow->addWidget(groupTabs);
    stripRow->addWidget(monthTabs);
    strip->hide();
    auto* search = new QLineEdit(central);
    search->setObjectName("edtSzukaj");
    search->setPlaceholderText(Q("WPISZ  OPIS"));
    search->setToolTip(Q("Szukaj: Dowód, Data dowodu, Symbol kontrahenta,  Nr faktury, Tekst nagłówka"));
    search->setMinimumWidth(220);
    auto* analysisBox = new QCheckBox(Q("Analiza "), central);
    analysisBox->setObjectName("cxCheckBox1");
    analysisBox->setToolTip(Q("Analiza głównych baz danych. Export wyników do Excela."));
    if (column) {
        auto* row = new QHBoxLayout;
        row->addWidget(strip);
        row->addStretch();
        auto* label = new QLabel(Q("&Szukaj"), central);
        label->setObjectName("LabSzukaj");
        label->setBuddy(search);
        row->addWidget(label);
        row->addWidget(search);
        row->addWidget(analysisBox);
        column->insertLayout(1, row);
    }
    auto folderText = [](bool searching) {
        const WarehouseContext& c = Mag();
        return Q(" " + c.CurrentYearText + "  " + c.CurrentCompanySymbol +
                 (searching ? std::string() : "  " + c.CompanyShortName));
    };

    // A tab chosen filters the tab's documents, under the search in force.
    auto tabsChanged = [=] {
        qz::ui::GuardedRun([&] {
            FilterDocumentsByTabs(groupTabs->tabText(groupTabs->currentIndex()).toStdString(),
                                  monthTabs->tabText(monthTabs->currentIndex()).toStdString());
        });
        after();
    };
    // A tab the operator chooses filters: by a click, also on the tab already
    // current, or by the mouse wheel over the tabs, which moves them without a
    // click. The other tab control is moved back to "*" without filtering; the
    // program's own moves of the tabs are made with their signals blocked.
    auto groupChosen = [=](int i) {
        if (i == 0) {
            const QSignalBlocker b(monthTabs);
            monthTabs->setCurrentIndex(0);
        }
        tabsChanged();
    };
    auto monthChosen = [=] {
        {
            const QSignalBlocker b(groupTabs);
            groupTabs->setCurrentIndex(0);
        }
        tabsChanged();
    };
    auto clicking = std::make_shared<bool>(false);
    QObject::connect(groupTabs, &QTabBar::tabBarClicked, groupTabs, [=](int i) {
        if (i < 0) return;
        *clicking = true;
        groupTabs->setCurrentIndex(i);
        *clicking = false;
        groupChosen(i);
    });
    QObject::connect(groupTabs, &QTabBar::currentChanged, groupTabs, [=](int i) {
        if (i >= 0 && !*clicking) groupChosen(i);
    });
    QObject::connect(monthTabs, &QTabBar::tabBarClicked, monthTabs, [=](int i) {
        if (i < 0) return;
        *clicking = true;
        monthTabs->setCurrentIndex(i);
        *clicking = false;
        monthChosen();
    });
    QObject::connect(monthTabs, &QTabBar::currentChanged, monthTabs, [=](int i) {
        if (i >= 0 && !*clicking) monthChosen();
    });
    auto resetTabs = [=] {
        const QSignalBlocker b1(groupTabs), b2(monthTabs);
        groupTabs->setCurrentIndex(0);
        monthTabs->setCurrentIndex(0);
    };
    auto resetSearch = [=] {
        resetTabs();
        const QSignalBlocker b(search);
        search->clear();
    };
    // Entering the edit searches every month.
    auto enterSearch = [=] {
        if (folder) folder->setText(folderText(true));
        resetSearch();
        qz::ui::GuardedRun([] { ShowWholeYearDocuments(); });
        strip->show();
        after();
    };
    // The month view: the strip hidden, the box on its prompt, the folder label
    // with the warehouse's name. Every return of the list to the month ends here,
    // and the list takes the keyboard from whatever held it: in the box typing
    // would search the year under the month view's label, on the analysis box
    // Space would open the analysis, on the lines the arrows would not move the
    // list. Only the operator leaving the box keeps the keyboard where it goes.
    // The list takes it once it marks its row, so the focus moves no cursor.
    auto leavingBox = std::make_shared<bool>(false);
    auto endSearchView = [=] {
        resetSearch();
        strip->hide();
        if (folder) folder->setText(folderText(false));
        if (*leavingBox) return;
        QTimer::singleShot(0, grid, [=] {
            if (strip->isHidden() && grid->isVisible() && grid->window()->focusWidget() != grid) grid->setFocus();
        });
    };
    {
        QPointer<QWidget> alive(strip);
        SetMonthViewHook([alive, endSearchView] {
            if (alive) endSearchView();
        });
        QObject::connect(strip, &QObject::destroyed, [] { SetMonthViewHook({}); });
    }
    auto leaveToMonth = [=] {
        qz::ui::GuardedRun([] { ShowCurrentMonthDocuments(); });
        after();
    };
    QObject::connect(search, &QLineEdit::textEdited, search, [=](const QString& typed) {
        const QString upper = Q(qz::os::UpperCase(typed.toStdString()));
        if (upper != typed) {
            const int pos = search->cursorPosition();
            const QSignalBlocker b(search);
            search->setText(upper);
            search->setCursorPosition(pos);
        }
        const int caret = search->cursorPosition();
        qz::ui::GuardedRun([&] { SearchDocuments(qz::core::SearchTextOf(upper.toStdString(), caret)); });
        after();
    });
    search->installEventFilter(new SearchKeys(
        search, {enterSearch,
                 // Leaving with a search offers to remove it, leaving with a tab
                 // chosen keeps the tab's list; with neither the month comes back
                 // (a command that already put the list on the month keeps its row).
                 [=] {
                     if (analysisBox->isChecked()) return;
                     const QScopedValueRollback<bool> leaving(*leavingBox, true);
                     const QSignalBlocker b(search);
                     if (DocumentSearchActive()) search->setText(Q("USUŃ  FILTR"));
                     else if (DocumentTabsChosen()) search->clear();
                     else if (DocumentListOnMonth()) endSearchView();
                     else leaveToMonth();
                 },
                 // Enter: to the list, or a fresh search when nothing is found.
                 [=] {
                     if (grid->model() && grid->model()->rowCount() > 0) grid->setFocus();
                     else enterSearch();
                 },
                 [=] {
                     {
                         const QSignalBlocker b(search);
                         search->clear();
                     }
                     grid->setFocus();
                 },
                 [=] {
                     {
                         const QSignalBlocker b(search);
                         search->clear();
                     }
                     qz::ui::GuardedRun([] { SearchDocuments(""); });
                     after();
                 }}));
    auto* removeFilter = new QAction(Q("Usuń Filtr"), grid);
    removeFilter->setObjectName("PopUsunFiltr");
    removeFilter->setEnabled(false);
    QObject::connect(removeFilter, &QAction::triggered, grid, [=] {
        qz::ui::GuardedRun([] { ClearDocumentSearch(); });
        leaveToMonth();
    });
    if (combo) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, grid, [=, &w] {
            if (!Mag().DataEventsEnabled) return;
            qz::ui::GuardedRun([] { ShowCurrentMonthDocuments(); });
            w.SetWindowCaption(WarehouseWindowCaption());
            after();
        });
        combo->setToolTip(Q("Wybór miesiąca rozliczeniowego. "));
        combo->installEventFilter(new MonthComboKeys(combo, grid));
        // A month picked from the list returns to that month's view, also the month
        // the box shows (which changes no index); the list takes the focus again.
        QObject::connect(combo, &QComboBox::activated, grid, [=] {
            if (Mag().DataEventsEnabled && (strip->isVisible() || !DocumentListOnMonth())) {
                qz::ui::GuardedRun([] { ShowCurrentMonthDocuments(); });
                after();
            }
            grid->setFocus();
        });
        combo->setStyleSheet(QStringLiteral("QComboBox:focus { background: yellow; }"));
    }

    // The analysis view: the year's saved headers and lines in two more levels.
    auto analysisOn = [=, &w](bool on) {
        for (QToolBar* bar : w.findChildren<QToolBar*>()) bar->setVisible(!on);
        // The hidden commands take no key: Alt+O, Alt+P, Alt+U would act on a
        // document no one marked, and Alt+Z is the box's "&Zamknij" alone.
        w.HoldCommandKeys(on);
        if (combo) combo->setVisible(!on);
        if (lines) lines->setVisible(!on);
        search->setVisible(!on);
        if (auto* label = central->findChild<QLabel*>("LabSzukaj")) label->setVisible(!on);
        levels->tabBar()->setVisible(on);
        analysisBox->setText(Q(on ? "&Zamknij" : "Analiza"));
    };
    QObject::connect(analysisBox, &QCheckBox::clicked, analysisBox, [=, &w](bool checked) {
        if (Mag().DataEngineFailed) {
            const QSignalBlocker b(analysisBox);
            analysisBox->setChecked(!checked);
            return;
        }
        if (checked) {
            bool loaded = false;
            qz::ui::GuardedRun([&] { loaded = LoadDocumentAnalysis(); });
            if (!loaded) {
                const QSignalBlocker b(analysisBox);
                analysisBox->setChecked(false);
                grid->setFocus();
                return;
            }
            analysis->Bind(w.ColumnCaptions());
            enterSearch();
            strip->hide();
            analysisOn(true);
            levels->setCurrentIndex(DocumentAnalysisLevels::JournalsLevel);
        } else {
            analysis->Unbind();
            CloseDocumentAnalysis();
            analysisOn(false);
            qz::ui::GuardedRun([] { ClearDocumentSearch(); });
            leaveToMonth();
            levels->setCurrentIndex(DocumentAnalysisLevels::MainPanel);
            grid->setFocus();
        }
    });
    QObject::connect(levels, &QTabWidget::currentChanged, levels, [=](int level) {
        if (analysisBox->isChecked()) strip->setVisible(level == DocumentAnalysisLevels::MainPanel);
    });

    // The document commands.
    w.SetCommandCaption("RibBtnPopraw", "&Edytuj <Enter>");
    w.SetCommandCaption("RibBtnUsun", "&Usuń  < Del > ");
    w.SetCommandCaption("RibBtnOdksieguj", "&Od/Księguj <Spacja>");
    w.SetCommandCaption("RenumeracjaLpdziennika", "&Renumeracja  Lp ( Liczby porządkowej ) dziennika");
    if (QAction* a = w.Command("RibBtnPopraw")) a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    if (QAction* a = w.Command("RibBtnUsun")) a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_U));
    if (QAction* a = w.Command("RibBtnOdksieguj")) a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    // After their boxes the keyboard is on the list again, as after every command.
    w.ProvideCommand("RibBtnUsun", [=] {
        SyncCursor(grid);
        DeleteDocument();
        after();
        grid->setFocus();
    });
    w.ProvideCommand("RibBtnOdksieguj", [=] {
        SyncCursor(grid);
        ToggleBooked(true);
        after();
        grid->setFocus();
    });
    w.ProvideCommand("RenumeracjaLpdziennika", [=, &w] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool events = Mag().DataEventsEnabled;
        try {
            RenumberDocuments();
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        Mag().DataEventsEnabled = false;  // the combo follows without filtering again
        w.SelectMonth(1);
        Mag().DataEventsEnabled = events;
        w.SetWindowCaption(WarehouseWindowCaption());
        after();
        grid->setFocus();
    });
    if (QAction* goods = w.ProvideCommand("BtnTowary", [=, &w] {
            RunGoodsCatalogue(&w);
            after();
            grid->setFocus();
        }))
        goods->setShortcut(Qt::Key_F4);
    if (QAction* settings = w.ProvideCommand("Paramprogr", [=, &w] {
            RunWarehouseSettings(&w);
            ShowCurrentMonthDocuments();
            after();
            w.ActivateDocumentsTab();
            grid->setFocus();
        }))
        settings->setShortcut(Qt::Key_F8);
    SetSettingsCommandHook([&w] { RunWarehouseSettings(&w); });
    // Beside the change of warehouse, before the end of the program.
    if (auto* ribbon = w.findChild<QToolBar*>("RibbonFirma"))
        for (const char* name : {"RenumeracjaLpdziennika", "Paramprogr"})
            if (QAction* a = w.Command(name)) ribbon->insertAction(w.Command("RibBtnZakoncz"), a);
    // The grid's pop-up menu repeats the document commands.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char* name : {"RibBtnPopraw", "RibBtnUsun", "RibBtnOdksieguj", "RenumeracjaLpdziennika"})
        if (QAction* a = w.Command(name)) grid->addAction(a);
    grid->addAction(removeFilter);

    // A double click edits (after a navigator button it only beeps); the line
    // grid gives the focus back.
    QObject::connect(grid, &QTableView::doubleClicked, grid, [&w] {
        if (NavigatorClicked()) qz::core::ErrorBeep();
        else Run(w, "RibBtnPopraw");
    });
    if (lines) {
        lines->installEventFilter(new LineGridKeys(lines, grid));
        QObject::connect(lines, &QTableView::doubleClicked, grid, [grid] { grid->setFocus(); });
    }

    // The new and edit commands need the document form.
    if (!DocumentFormAvailable()) return;
    auto startNew = [=](int group) {
        return [=] {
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
        menu->setObjectName("RibBtnNowyMenu");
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
