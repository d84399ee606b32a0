#include "platform/ui/ColumnTools.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTreeView>

namespace qz::ui {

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
        const int w = std::max(10, static_cast<int>(static_cast<long>(b) * room / total));
        header->resizeSection(i, w);
        used += w;
        last = i;
    }
    if (last >= 0 && used < room) header->resizeSection(last, header->sectionSize(last) + room - used);
}

namespace {

QHeaderView* ColumnHeader(QAbstractItemView* view) {
    if (auto* tree = qobject_cast<QTreeView*>(view)) return tree->header();
    if (auto* table = qobject_cast<QTableView*>(view)) return table->horizontalHeader();
    return nullptr;
}

}  // namespace

ColumnFitter::ColumnFitter(QAbstractItemView* view) : QObject(view), view_(view), viewport_(view->viewport()) {
    view_->viewport()->installEventFilter(this);
    Refit();
}

void ColumnFitter::Refit() {
    // The view may have been put into its window after this was made.
    if (QObject* w = view_->window(); w != window_) {
        if (window_) window_->removeEventFilter(this);
        window_ = w;
        if (window_ != view_) window_->installEventFilter(this);
    }
    QHeaderView* header = ColumnHeader(view_);
    if (!header) return;
    const bool maximised = view_->window()->isMaximized();
    if (maximised) {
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

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == viewport_ && event->type() == QEvent::Resize) ||
        (watched == window_ && event->type() == QEvent::WindowStateChange))
        Refit();
    return QObject::eventFilter(watched, event);
}

void EnableColumnMenu(QHeaderView* header, bool on) {
    header->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    QObject::disconnect(header, &QHeaderView::customContextMenuRequested, nullptr, nullptr);
    if (!on) return;
    QObject::connect(header, &QHeaderView::customContextMenuRequested, header, [header](const QPoint& at) {
        QMenu menu(header);
        menu.setObjectName(QStringLiteral("ColumnMenu"));
        QAbstractItemModel* model = header->model();
        for (int c = 0; model && c < header->count(); ++c) {
            QString caption = model->headerData(c, Qt::Horizontal).toString().trimmed();
            if (caption.isEmpty()) caption = QStringLiteral("(%1)").arg(c + 1);
            QAction* a = menu.addAction(caption);
            a->setCheckable(true);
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
    if (count <= 0) return emptyText;
    return QStringLiteral("%1 z %2").arg(std::clamp(index, 1, count)).arg(count);
}

void AttachNavigator(QLabel* label, QAbstractItemView* view) {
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
