/*
 * Keeps a list on the row being edited until that edit has been ended. An event filter on the view
 * and on its viewport asks a callback before a key or click may change the current row, and
 * swallows the event when the answer is no. The edit itself is a row key with two flags: opening
 * sets them up, and BeforeMove ends the edit through the window's callback and closes it on
 * success. StandOnRow brings a dataset's cursor to a row by its key.
 */
#include "platform/ui/BoundEdit.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Grid.h"

namespace qz::ui {

namespace {

bool MovesRow(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End: return true;
        default: return false;
    }
}

class RowHold : public QObject {
public:
    RowHold(QAbstractItemView* grid, std::function<bool()> mayMove, std::function<void()> back)
        : QObject(grid), grid_(grid), viewport_(grid->viewport()), mayMove_(std::move(mayMove)), back_(std::move(back)) {
        grid->installEventFilter(this);
        viewport_->installEventFilter(this);
    }

protected:
    // The grid is asked nothing but for a key or a click: events also come while
    // it is being destroyed, when it is no longer a grid.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (watched == grid_ && t == QEvent::KeyPress) {
            if (!MovesRow(static_cast<QKeyEvent*>(event)->key()) || mayMove_()) return false;
            back_();
            return true;
        }
        if (watched != viewport_) return false;
        switch (t) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                const QModelIndex at = grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                // The order of the tests matters: mayMove_ may end the edit, so it is asked last,
                // and only for a press on a real row other than the current one.
                held_ = at.isValid() && at.row() != grid_->currentIndex().row() && !mayMove_();
                if (held_) back_();
                return held_;
            }
            case QEvent::MouseMove: return held_ && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
            case QEvent::MouseButtonRelease:
                if (!held_) return false;
                // With two buttons down, letting go of one keeps the hold; it ends with the last
                // one.
                held_ = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
                return true;
            default: return false;
        }
    }

private:
    QAbstractItemView* grid_;
    QObject* viewport_;  // compared only
    std::function<bool()> mayMove_;
    std::function<void()> back_;
    bool held_ = false;  // a click held back: its drag and release go nowhere
};

}  // namespace

void HoldGridOnRow(QAbstractItemView* grid, std::function<bool()> mayMove, std::function<void()> back) {
    MarkCurrentRow(grid);
    // The grid is the filter's parent and deletes it.
    new RowHold(grid, std::move(mayMove), std::move(back));
}

void BoundEdit::Open(std::string key) {
    key_ = std::move(key);
    open_ = true;
}

void BoundEdit::Close() {
    open_ = false;
    key_.clear();
}

bool BoundEdit::BeforeMove() {
    // Ending the edit may itself ask to move the list; ending_ lets that inner call through
    // instead of running `end` a second time.
    if (!open_ || ending_) return true;
    ending_ = true;
    bool ended = false;
    try {
        ended = !end || end();
    } catch (...) {
        // Left set, the flag would let every later move through while the edit is still open.
        ending_ = false;
        throw;
    }
    ending_ = false;
    if (ended) Close();
    return ended;
}

bool StandOnRow(qz::data::ClientDataSet& ds, const std::string& keyField, const std::string& key) {
    if (key.empty() || !ds.Active() || ds.IsEmpty()) return false;
    // Tested before any search, so a cursor already on a matching row is not moved to another row
    // with the same key.
    if (ds.FieldByName(keyField).AsString() == key) return true;
    if (ds.Locate(keyField, {qz::db::Value(key)})) return true;
    qz::data::LocateOptions o;
    o.caseInsensitive = true;
    return ds.Locate(keyField, {qz::db::Value(key)}, o);
}

}  // namespace qz::ui
