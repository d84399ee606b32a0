#pragma once
// A row of drop-down lists walked by the keyboard, as the converters' column
// choices are: nothing can be typed into them (a typed character and Delete are
// swallowed); with the list closed, Enter or Down moves to the next enabled and
// shown list and Up to the previous one (Up on the first stays there); from the
// last one Enter or Down moves to the widget after the row when it is enabled;
// Alt with Up or Down opens the list in hand. The yellow of the focused list
// comes from the keyboard rules (window colour while its list is open).
#include <vector>

#include <QObject>

class QComboBox;
class QWidget;

namespace qz::ui {

class ComboChain : public QObject {
public:
    // `after` (may be null) is reached from the last list.
    ComboChain(std::vector<QComboBox*> combos, QWidget* after, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Next(int from, int step) const;

    std::vector<QComboBox*> combos_;
    QWidget* after_;
};

}  // namespace qz::ui
