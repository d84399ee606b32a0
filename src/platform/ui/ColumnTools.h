#pragma once
// Column helpers for any item view (the grids and the plain table views of the
// converters): fitting the columns to the view's width while its window is
// maximised, the header's menu of columns to hide and show, and the record
// navigator's "n z m" text.
#include <vector>

#include <QObject>
#include <QString>

class QAbstractItemView;
class QHeaderView;
class QLabel;

namespace qz::ui {

// Shares `room` pixels among the header's visible sections in proportion to
// `widths` (one per section; 0 or missing: the section's present size). The
// last visible section takes what rounding leaves.
void FitSections(QHeaderView* header, int room, const std::vector<int>& widths = {});

// While the view's window is maximised the columns fill the view's width;
// leaving the maximised state gives them back the widths they had before.
// Made by the view's owner; lives as long as the view.
class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QAbstractItemView* view);
    // Preferred widths to share out (0: the column's own size).
    void SetWidths(std::vector<int> widths) { widths_ = std::move(widths); }
    bool Fitting() const { return fitted_; }
    void Refit();   // after the columns changed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    // The viewport whose resizes refit, kept as a plain object: its resize
    // events may still come while the view is being destroyed.
    const QObject* viewport_;
    QObject* window_ = nullptr;
    std::vector<int> widths_;
    std::vector<int> normal_;   // the sizes before fitting
    bool fitted_ = false;
};

// The header's context menu: one ticked item per column to hide or show it,
// and "Przywróć układ kolumn" to show them all again.
void EnableColumnMenu(QHeaderView* header, bool on = true);

// "n z m" (1-based position among `count` rows), or `emptyText` when there are none.
QString NavigatorText(int index, int count, const QString& emptyText = QStringLiteral("< Brak danych >"));
// Keeps `label` showing the navigator text of the view's current row among its
// top-level rows (the view's model is set before this is called).
void AttachNavigator(QLabel* label, QAbstractItemView* view);

}  // namespace qz::ui
