#pragma once
// Column helpers for any item view (the grids and the plain table views of the
// converters): fitting the columns to what they show or to the view's width
// while its window is maximised, the header's menu of columns to hide and show,
// and the record navigator's "n z m" text.
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractItemModel;
class QAbstractItemView;
class QHeaderView;
class QTimer;
class QLabel;

namespace qz::ui {

// Shares `room` pixels among the header's visible sections in proportion to
// `widths` (one per section; 0 or missing: the section's present size). The
// last visible section takes what rounding leaves.
void FitSections(QHeaderView* header, int room, const std::vector<int>& widths = {});

// Fits the columns of a view; lives on the view, as long as it. Two ways:
// - while the view's window is maximised the columns fill the view's width, and
//   leaving the maximised state gives them back the widths they had before (made
//   by the view's owner);
// - to contents (FitColumns below): every column as wide as its caption and the
//   rows in view when the view is first shown, one column taking whatever width
//   is left, again whenever the view is resized; when the rows change (new rows,
//   edited values, another filter) a column narrower than what it now shows
//   widens to it, so that a longer number or amount is never shown cut.
class ColumnFitter : public QObject {
public:
    // Fits while the window is maximised.
    explicit ColumnFitter(QAbstractItemView* view);
    // Preferred widths to share out while maximised (0: the column's own size).
    void SetWidths(std::vector<int> widths) { widths_ = std::move(widths); }
    bool Fitting() const { return fitted_; }
    void Refit();   // after the columns changed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend void FitColumns(QAbstractItemView* view, int fillColumn);
    ColumnFitter(QAbstractItemView* view, int fillColumn);   // to contents
    void FitContents();
    void Fill();
    void WatchModel();
    void GrowToContents();
    int ContentsWidth(int column) const;

    QPointer<QAbstractItemView> view_;
    // The view and its viewport, kept as plain objects to compare the watched
    // ones with: their events still come while the view is being destroyed,
    // when it can no longer be taken as an item view.
    const QObject* watchedView_;
    const QObject* viewport_;
    QObject* window_ = nullptr;
    bool toContents_ = false;
    int fill_ = -1;              // to contents: the column taking the rest, or -1
    int contentsWidth_ = 0;      // to contents: the filling column's own width
    std::vector<int> widths_;
    std::vector<int> normal_;   // while maximised: the sizes before fitting
    bool fitted_ = false;
    QPointer<QAbstractItemModel> model_;          // to contents: the model whose rows are watched
    std::vector<QMetaObject::Connection> modelConnections_;
    QTimer* grow_ = nullptr;     // to contents: one refit for the changes of a turn of the event loop
};

// Fits the columns to contents once the view has rows and a width (at once when
// it is shown already); `fillColumn` is a column of the view's model, or -1 for
// none. A column the operator widens by hand keeps its width. Called again on a
// view that is shown, it fits the columns again.
void FitColumns(QAbstractItemView* view, int fillColumn);

// The header's context menu: one ticked item per column to hide or show it,
// and "Przywróć układ kolumn" to show them all again.
void EnableColumnMenu(QHeaderView* header, bool on = true);

// "n z m" (1-based position among `count` rows), or `emptyText` when there are none.
QString NavigatorText(int index, int count, const QString& emptyText = QStringLiteral("< Brak danych >"));
// Keeps `label` showing the navigator text of the view's current row among its
// top-level rows (the view's model is set before this is called).
void AttachNavigator(QLabel* label, QAbstractItemView* view);

}  // namespace qz::ui
