#include "platform/ui/FitColumns.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTreeView>

namespace qz::ui {

namespace {

QHeaderView* HeaderOf(QAbstractItemView* view) {
    if (auto* table = qobject_cast<QTableView*>(view)) return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view)) return tree->header();
    return nullptr;
}

// Lives on the view: fits its columns once the view has rows and a width, and
// gives the filling column the rest of the width at every resize.
class ColumnFitter : public QObject {
public:
    ColumnFitter(QAbstractItemView* view, int fill) : QObject(view), view_(view), watched_(view), fill_(fill) {
        setObjectName(kName);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);  // its width is known once it is resized
    }
    static constexpr const char* kName = "qzColumnFitter";

    void FitContents() {
        QHeaderView* header = HeaderOf(view_);
        if (!header || !view_->model() || header->count() == 0) return;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            const int wanted = std::max(header->sectionSizeHint(i), view_->sizeHintForColumn(i));
            header->resizeSection(i, std::min(wanted, 600));
        }
        contentsWidth_ = fill_ >= 0 && fill_ < header->count() ? header->sectionSize(fill_) : 0;
        fitted_ = true;
        Fill();
    }

    void Fill() {
        QHeaderView* header = HeaderOf(view_);
        if (!header || fill_ < 0 || fill_ >= header->count() || header->isSectionHidden(fill_)) return;
        int others = 0;
        for (int i = 0; i < header->count(); ++i)
            if (i != fill_ && !header->isSectionHidden(i)) others += header->sectionSize(i);
        const int rest = view_->viewport()->width() - others;
        header->resizeSection(fill_, std::max(contentsWidth_, rest));
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Compared as plain objects: events still arrive while the view is being
        // destroyed, when it can no longer be taken as an item view.
        if (o == watched_ && e->type() == QEvent::Show && !fitted_) FitContents();
        else if (o != watched_ && e->type() == QEvent::Resize && fitted_) Fill();
        return false;
    }

private:
    QPointer<QAbstractItemView> view_;
    const QObject* watched_;
    int fill_;
    int contentsWidth_ = 0;
    bool fitted_ = false;
};

}  // namespace

void FitColumns(QAbstractItemView* view, int fillColumn) {
    if (!view) return;
    // Found by its name: the class has no meta-object of its own to be found by.
    QObject* found = view->findChild<QObject*>(ColumnFitter::kName, Qt::FindDirectChildrenOnly);
    auto* fitter = found ? static_cast<ColumnFitter*>(found) : new ColumnFitter(view, fillColumn);
    if (view->isVisible()) fitter->FitContents();
}

}  // namespace qz::ui
