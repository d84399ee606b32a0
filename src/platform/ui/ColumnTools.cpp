/*
 * Sizes, hides and counts the columns and rows of item views. A ColumnFitter lives on its view and
 * works from events: in one mode it shares the view's width out while the window is maximised and
 * puts the old widths back afterwards; in the other it fits columns to their contents when first
 * shown, then widens them as the model changes and gives one column the remaining width. The flag
 * fitted_ says in both modes whether a fit is in force. The header menu and the navigator text
 * stand apart from the fitter and hang on signals of the header, model and selection.
 */
#include "platform/ui/ColumnTools.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace qz::ui {

// Three visible sections of equal width in a room of 100 get 33 each, and the last one takes the
// missing pixel and becomes 34. Hidden sections keep a base of 0, which leaves them out of both
// the total and the sharing.
void FitSections(QHeaderView* header, int room, const std::vector<int>& widths) {
    std::vector<int> base(static_cast<std::size_t>(header->count()), 0);
    long total = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        const int wanted = i < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(i)] : 0;
        base[static_cast<std::size_t>(i)] = wanted > 0 ? wanted : header->sectionSize(i);
        total += base[static_cast<std::size_t>(i)];
    }
    if (total <= 0 || room <= 0) return;
    int used = 0, last = -1;
    for (int i = 0; i < header->count(); ++i) {
        const int b = base[static_cast<std::size_t>(i)];
        if (b <= 0) continue;
        // The floor of 10 pixels keeps a narrow column within reach of the mouse, but it can push
        // the sum past `room`; the last section is then not shrunk to make up for it.
        const int w = std::max(10, static_cast<int>(static_cast<long>(b) * room / total));
        header->resizeSection(i, w);
        used += w;
        last = i;
    }
    if (last >= 0 && used < room) header->resizeSection(last, header->sectionSize(last) + room - used);
}

namespace {

// Null for a view that is neither a tree nor a table. ContentsWidth does not test for that, so its
// callers must do so first.
QHeaderView* ColumnHeader(QAbstractItemView* view) {
    if (auto* tree = qobject_cast<QTreeView*>(view)) return tree->header();
    if (auto* table = qobject_cast<QTableView*>(view)) return table->horizontalHeader();
    return nullptr;
}

// The name a contents fitter is found by: the class has no meta-object of its own.
constexpr const char* kContentsFitter = "qzColumnFitter";

}  // namespace

// Refits at once, so that a view made in a window already maximised is fitted without waiting for
// an event.
ColumnFitter::ColumnFitter(QAbstractItemView* view)
    : QObject(view), view_(view), watchedView_(view), viewport_(view->viewport()) {
    view->viewport()->installEventFilter(this);
    Refit();
}

// Nothing is sized here: the first fit comes with the view's Show event, or from FitColumns when
// the view is visible already.
ColumnFitter::ColumnFitter(QAbstractItemView* view, int fillColumn)
    : QObject(view), view_(view), watchedView_(view), viewport_(view->viewport()), toContents_(true),
      fill_(fillColumn) {
    setObjectName(kContentsFitter);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);  // its width is known once it is resized
    grow_ = new QTimer(this);
    grow_->setSingleShot(true);
    // Each change restarts the timer, so a hundred edited values in one turn of the event loop end
    // in a single pass over the columns.
    grow_->setInterval(0);
    connect(grow_, &QTimer::timeout, this, [this] { GrowToContents(); });
    WatchModel();
}

void ColumnFitter::WatchModel() {
    // Called before each fit, because the view may have been given another model since; with the
    // same model it does nothing, so connections do not pile up.
    if (!view_ || view_->model() == model_) return;
    for (const auto& c : modelConnections_) disconnect(c);
    modelConnections_.clear();
    model_ = view_->model();
    if (!model_) return;
    auto later = [this] {
        // Before the first fit there are no widths to grow, and that fit will measure the rows
        // anyway.
        if (fitted_) grow_->start();
    };
    modelConnections_ = {connect(model_, &QAbstractItemModel::modelReset, this, later),
                         connect(model_, &QAbstractItemModel::rowsInserted, this, later),
                         connect(model_, &QAbstractItemModel::dataChanged, this, later),
                         connect(model_, &QAbstractItemModel::layoutChanged, this, later)};
}

// The wider of the caption and the cells, but at most 600 pixels, so that one long text does not
// push the other columns out of view.
int ColumnFitter::ContentsWidth(int column) const {
    QHeaderView* header = ColumnHeader(view_);
    return std::min(std::max(header->sectionSizeHint(column), view_->sizeHintForColumn(column)), 600);
}

// Columns only widen here, which is what preserves a width set by hand. For the filling column
// only its least width is raised, and Fill then sets its size.
void ColumnFitter::GrowToContents() {
    if (!view_ || !fitted_) return;
    WatchModel();
    QHeaderView* header = ColumnHeader(view_);
    if (!header || !view_->model()) return;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        const int wanted = ContentsWidth(i);
        if (i == fill_) contentsWidth_ = std::max(contentsWidth_, wanted);
        else if (header->sectionSize(i) < wanted) header->resizeSection(i, wanted);
    }
    Fill();
}

void ColumnFitter::Refit() {
    if (!view_) return;
    if (toContents_) {
        FitContents();
        return;
    }
    // The view may have been put into its window after this was made.
    if (QObject* w = view_->window(); w != window_) {
        // The filter follows the view to its new window, otherwise a change of that window's state
        // would go unnoticed.
        if (window_) window_->removeEventFilter(this);
        window_ = w;
        if (window_ != view_) window_->installEventFilter(this);
    }
    QHeaderView* header = ColumnHeader(view_);
    if (!header) return;
    const bool maximised = view_->window()->isMaximized();
    if (maximised) {
        // The sizes are taken only on entering the maximised state. Later refits, such as those
        // after a resize, would otherwise record the fitted widths as the normal ones.
        if (!fitted_) {
            normal_.clear();
            for (int i = 0; i < header->count(); ++i) normal_.push_back(header->sectionSize(i));
            fitted_ = true;
        }
        FitSections(header, view_->viewport()->width(), widths_);
    } else if (fitted_) {
        fitted_ = false;
        for (int i = 0; i < header->count() && i < static_cast<int>(normal_.size()); ++i)
            header->resizeSection(i, normal_[static_cast<std::size_t>(i)]);
    }
}

void ColumnFitter::FitContents() {
    WatchModel();
    QHeaderView* header = ColumnHeader(view_);
    // Leaving here keeps fitted_ false, so a view without a model or columns is tried again at its
    // next Show.
    if (!header || !view_->model() || header->count() == 0) return;
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i)) header->resizeSection(i, ContentsWidth(i));
    contentsWidth_ = fill_ >= 0 && fill_ < header->count() ? header->sectionSize(fill_) : 0;
    fitted_ = true;
    Fill();
}

void ColumnFitter::Fill() {
    QHeaderView* header = ColumnHeader(view_);
    if (!header || fill_ < 0 || fill_ >= header->count() || header->isSectionHidden(fill_)) return;
    int others = 0;
    for (int i = 0; i < header->count(); ++i)
        if (i != fill_ && !header->isSectionHidden(i)) others += header->sectionSize(i);
    // With a viewport of 500 and 320 in the other columns, a filling column whose contents need
    // 120 gets 180. At 400 only 80 would be left, so it keeps 120 and the columns run past the
    // viewport.
    const int rest = view_->viewport()->width() - others;
    header->resizeSection(fill_, std::max(contentsWidth_, rest));
}

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (toContents_) {
        // Only the first Show fits; fitting again at every Show would undo widths set by hand.
        if (watched == watchedView_ && type == QEvent::Show && !fitted_) FitContents();
        else if (watched == viewport_ && type == QEvent::Resize && fitted_) Fill();
    } else if ((watched == viewport_ && type == QEvent::Resize) ||
               (watched == window_ && type == QEvent::WindowStateChange)) {
        Refit();
    }
    return QObject::eventFilter(watched, event);
}

void FitColumns(QAbstractItemView* view, int fillColumn) {
    if (!view) return;
    // One fitter per view: a second call finds the first by its name and keeps the fill column
    // given then. The cast relies on no other direct child of the view bearing that name.
    QObject* found = view->findChild<QObject*>(kContentsFitter, Qt::FindDirectChildrenOnly);
    auto* fitter = found ? static_cast<ColumnFitter*>(found) : new ColumnFitter(view, fillColumn);
    if (view->isVisible()) fitter->Refit();
}

void EnableColumnMenu(QHeaderView* header, bool on) {
    header->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // Drops whatever was connected to this signal of the header, so that enabling the menu twice
    // does not open it twice.
    QObject::disconnect(header, &QHeaderView::customContextMenuRequested, nullptr, nullptr);
    if (!on) return;
    QObject::connect(header, &QHeaderView::customContextMenuRequested, header, [header](const QPoint& at) {
        QMenu menu(header);
        menu.setObjectName(QStringLiteral("ColumnMenu"));
        QAbstractItemModel* model = header->model();
        for (int c = 0; model && c < header->count(); ++c) {
            QString caption = model->headerData(c, Qt::Horizontal).toString().trimmed();
            // A column without a caption is listed by its 1-based number: the third one shows as
            // "(3)".
            if (caption.isEmpty()) caption = QStringLiteral("(%1)").arg(c + 1);
            QAction* a = menu.addAction(caption);
            a->setCheckable(true);
            // Set before the connection is made, so that filling the menu does not hide or show
            // anything.
            a->setChecked(!header->isSectionHidden(c));
            QObject::connect(a, &QAction::toggled, header, [header, c](bool shown) { header->setSectionHidden(c, !shown); });
        }
        menu.addSeparator();
        QObject::connect(menu.addAction(QStringLiteral("Przywróć układ kolumn")), &QAction::triggered, header, [header] {
            for (int c = 0; c < header->count(); ++c) header->setSectionHidden(c, false);
        });
        menu.exec(header->mapToGlobal(at));
    });
}

QString NavigatorText(int index, int count, const QString& emptyText) {
    // Tested before the clamp, which needs a count of at least 1. With 12 rows, index 0 (no
    // current row) gives "1 z 12" and 15 gives "12 z 12".
    if (count <= 0) return emptyText;
    return QStringLiteral("%1 z %2").arg(std::clamp(index, 1, count)).arg(count);
}

void AttachNavigator(QLabel* label, QAbstractItemView* view) {
    // The model is taken once: its signals and its row count are used from then on, and a model
    // set later on the view is not followed.
    QAbstractItemModel* model = view->model();
    if (!model) return;
    auto show = [label, view, model] {
        label->setText(NavigatorText(view->currentIndex().row() + 1, model->rowCount()));
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, label, show);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, label, show);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, label, show);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, label, show);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, label, show);
    show();
}

}  // namespace qz::ui
