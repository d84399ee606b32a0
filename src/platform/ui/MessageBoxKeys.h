#pragma once
// The keyboard around a message box of the programs.
//
// Keys the operator typed before a box could be seen never answer it: keys
// typed ahead while a check ran wait in the window system's queue and would
// reach the box as soon as it is up, and a box that comes up under a running
// hand is not read either. So while the box is being put on the screen, and for
// a moment after it took the keyboard (shorter than anyone reads a box in),
// every key is dropped. A key that types text but answers nothing (a digit, a
// comma, a letter that is none of the buttons') shows a hand typing on without
// having read the box: it is dropped, and so is every key after it until the
// keyboard has rested a while, so that the Enter ending what was typed does not
// close the box unseen.
//
// When the box closes, the window that had the keyboard before takes it back,
// with the field that had it: a small window manager whose keyboard follows the
// pointer otherwise leaves no window with the keyboard when the pointer rests
// away from the box, and the next keys go nowhere. A box that comes up as
// another closes, before the window system has given the keyboard back, gives
// it back to the same window.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace qz::ui {

class MessageBoxKeys : public QObject {
public:
    // Watches `box` from now until this object goes (after the box's exec()).
    explicit MessageBoxKeys(QWidget* box);
    ~MessageBoxKeys() override;
    MessageBoxKeys(const MessageBoxKeys&) = delete;
    MessageBoxKeys& operator=(const MessageBoxKeys&) = delete;

    // How long keys are dropped after the box was shown and took the keyboard.
    static int SettleMilliseconds();
    // Tests shorten or lengthen it; a value below 0 puts back the default.
    static void SetSettleMilliseconds(int ms);
    // How long the keyboard must rest after a key typed on into the box.
    static int TypedOnQuietMilliseconds();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Settled() const;
    bool TypedOn(const QKeyEvent* key) const;

    QPointer<QWidget> box_;
    QPointer<QWidget> before_;       // the window that had the keyboard
    QPointer<QWidget> beforeField_;  // and its field
    QElapsedTimer since_;            // from the box's show, again from its activation
    QElapsedTimer typedOn_;          // from the last key typed on into the box
};

}  // namespace qz::ui
