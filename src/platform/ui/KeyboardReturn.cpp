#include "platform/ui/KeyboardReturn.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace qz::ui {

namespace {

// The window that had the keyboard when a window opened, kept on the window.
class Opener : public QObject {
public:
    Opener(QWidget* window, QWidget* opener) : QObject(window), opener_(opener) {
        setObjectName(QStringLiteral("qzKeyboardOpener"));
    }
    QWidget* Window() const { return opener_; }

private:
    QPointer<QWidget> opener_;
};

Opener* OpenerOf(const QWidget* window) {
    return dynamic_cast<Opener*>(
        window->findChild<QObject*>(QStringLiteral("qzKeyboardOpener"), Qt::FindDirectChildrenOnly));
}

// Forms and dialogs; menus, drop-down lists, tips and tool windows never take
// the keyboard from the window below them.
bool TakesKeyboard(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// True when a window of the program has the keyboard (a hidden one no longer does).
bool KeyboardHeld() {
    const QWidget* active = QApplication::activeWindow();
    return active && active->isVisible();
}

// The window a closing window last sent the keyboard back to. Until the window
// system has given it the keyboard, no window of the program holds it (or one
// already hidden still seems to): a window that opens in that moment, as the
// form a dialog leads to does, comes from this window.
QPointer<QWidget>& Returning() {
    static QPointer<QWidget> window;
    return window;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// True when `window` is one of the program's windows (a form, a dialog, a menu).
bool OwnWindow(const QWindow* window) {
    for (const QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) return true;
    return false;
}

// What the X server says of the keyboard: whether a window of another program
// holds it. The window manager gives a program's window the keyboard (a click on
// it, its switch between programs, the pointer coming onto it where the focus
// follows the pointer), and marks each window it manages for a program with the
// WM_STATE property; its own windows (the one it focuses when no window is to
// have the keyboard, a frame) carry none. The root window, PointerRoot with the
// pointer on no window and no focus at all are no program's.
class XKeyboard {
public:
    explicit XKeyboard(xcb_connection_t* connection)
        : connection_(connection), wmState_(Atom(connection, "WM_STATE")) {}

    bool WithAnotherProgram() const {
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        if (!focus) return false;
        const xcb_window_t at = focus->focus;
        std::free(focus);
        if (at == XCB_NONE) return false;
        // With PointerRoot the keys go to the window under the pointer.
        if (at == XCB_INPUT_FOCUS_POINTER_ROOT) return UnderThePointerIsAnotherProgram();
        return AnotherProgramAbove(at);
    }

private:
    static bool Ours(xcb_window_t w) { return QWidget::find(static_cast<WId>(w)) != nullptr; }

    bool ManagedForAProgram(xcb_window_t w) const {
        if (!wmState_) return false;
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, w, wmState_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
        const bool managed = p && p->type != XCB_ATOM_NONE;
        std::free(p);
        return managed;
    }

    // `w` and the windows it lies in, up to the root: none of them is the
    // program's and one is a program's window the window manager manages.
    bool AnotherProgramAbove(xcb_window_t w) const {
        bool managed = false;
        for (int depth = 0; w != XCB_NONE && depth < 32; ++depth) {
            if (Ours(w)) return false;
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr);
            if (!tree) return false;
            const xcb_window_t root = tree->root, parent = tree->parent;
            std::free(tree);
            if (w == root) break;
            managed = managed || ManagedForAProgram(w);
            w = parent;
        }
        return managed;
    }

    // The windows under the pointer, from the root's child down: none of them
    // is the program's and one is a program's window the window manager manages.
    bool UnderThePointerIsAnotherProgram() const {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        xcb_window_t w = XCB_NONE;
        for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
            xcb_query_pointer_reply_t* p =
                xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, s.data->root), nullptr);
            const bool here = p && p->same_screen;
            if (here) w = p->child;
            std::free(p);
            if (here) break;
        }
        bool managed = false;
        for (int depth = 0; w != XCB_NONE && depth < 32; ++depth) {
            if (Ours(w)) return false;
            managed = managed || ManagedForAProgram(w);
            xcb_query_pointer_reply_t* p =
                xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, w), nullptr);
            w = p ? p->child : xcb_window_t(XCB_NONE);
            std::free(p);
        }
        return managed;
    }

    xcb_connection_t* connection_;
    xcb_atom_t wmState_;
};

// True when the keyboard is in a window that is none of the program's: the
// operator went to another program (a click on it, the window manager's switch)
// and the program must not take the keyboard back from it.
bool KeyboardWithAnotherProgram() {
    // A window the program's own window system knows, that none of its forms owns.
    if (const QWindow* focus = QGuiApplication::focusWindow()) return !OwnWindow(focus);
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    static XKeyboard keyboard(x11->connection());
    return keyboard.WithAnotherProgram();
}

// Counts the times the operator was seen in another program: a keyboard return
// started before that gives up.
int& Departures() {
    static int count = 0;
    return count;
}

// Gives `target` the keyboard when nothing of the program has it, now and a few
// times over the next moment, unless the operator has gone to another program
// meanwhile: he chose where his keys go, and it is not here. Another program
// that had the keyboard before (the one the program was started from) was not
// chosen meanwhile.
void GiveKeyboard(QWidget* target) {
    QPointer<QWidget> to(target);
    const int departures = Departures();
    const bool elsewhere = KeyboardWithAnotherProgram();
    for (int delay : {0, 100, 300, 700}) {
        QTimer::singleShot(delay, target, [to, departures, elsewhere] {
            if (Departures() != departures) return;
            if (!to || !to->isVisible() || to->isMinimized() || !to->isEnabled()) return;
            if (!elsewhere && KeyboardWithAnotherProgram()) {
                ++Departures();
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != to) return;   // another modal window holds the keys
            if (QApplication::activeWindow() == to) return;
            if (KeyboardHeld()) return;         // the keys already reach some window
            to->activateWindow();
        });
    }
}

// The window manager's offers of the keyboard: a WM_TAKE_FOCUS message of the
// window manager's protocols, sent to one of the program's windows.
class KeyboardOffers : public QObject, public QAbstractNativeEventFilter {
public:
    KeyboardOffers(QApplication& app, xcb_connection_t* connection)
        : QObject(&app), protocols_(Atom(connection, "WM_PROTOCOLS")), takeFocus_(Atom(connection, "WM_TAKE_FOCUS")) {
        setObjectName(QStringLiteral("qzKeyboardOffers"));
        app.installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !protocols_ || !takeFocus_) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != takeFocus_) return false;
        if (QWidget* window = QWidget::find(static_cast<WId>(m->window))) KeyboardOffered(window, m->data.data32[1]);
        return false;   // Qt reads the offer too
    }

private:
    xcb_atom_t protocols_;
    xcb_atom_t takeFocus_;
};

}  // namespace

QWidget* KeyboardWindow() {
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible()) return active;
    QWidget* back = Returning();
    return back && back->isVisible() ? back : nullptr;
}

void KeyboardWindowShown(QWidget* window) {
    if (!window || !window->isWindow() || !TakesKeyboard(window)) return;
    QWidget* from = KeyboardWindow();
    if (from && from != window && !OpenerOf(window))
        new Opener(window, from);
    // A modal window asks for the keyboard as it opens (and takes the window
    // manager's offer, see KeyboardOffered); a main window does not.
    if (window->windowType() == Qt::Window && !window->isModal() && !window->parentWidget()) GiveKeyboard(window);
}

void KeyboardWindowHidden(QWidget* window) {
    if (!window || !window->isWindow() || !TakesKeyboard(window)) return;
    QWidget* target = nullptr;
    if (Opener* opener = OpenerOf(window)) {
        target = opener->Window();
        delete opener;   // a window shown again notes its opener again
    }
    if (!target && window->parentWidget()) target = window->parentWidget()->window();
    if (!target || target == window || !target->isVisible()) return;
    Returning() = target;
    // The focused widget of the window left behind takes the keys as the window
    // is activated again.
    GiveKeyboard(target);
}

void KeyboardOffered(QWidget* window, unsigned long time) {
    if (!window || !window->isWindow()) return;
    // A window below a modal one is no window to type into; Qt passes the offer
    // to the modal window itself.
    if (QApplication::activeModalWidget() != window || !window->isVisible() || !window->isEnabled()) return;
    // On X the keyboard is taken at the offer's time: it is the time the window
    // manager last moved the keyboard, and Qt's own request carries the time of
    // the last event it has read, which may be earlier and then be refused.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                            static_cast<xcb_timestamp_t>(time));
        xcb_flush(x11->connection());
        return;
    }
    // Asked even when the window still seems active: the window system may have
    // taken the keyboard before the program heard of it.
    if (QWindow* handle = window->windowHandle()) handle->requestActivate();
}

void TakeKeyboardOffers(QApplication& app) {
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    if (app.findChild<QObject*>(QStringLiteral("qzKeyboardOffers"), Qt::FindDirectChildrenOnly)) return;
    new KeyboardOffers(app, x11->connection());
}

bool KeepMenusOpenOnDeactivation() {
    const QWidget* popup = QApplication::activePopupWidget();
    return popup && popup->isVisible() && popup->frameGeometry().contains(QCursor::pos(popup->screen()));
}

}  // namespace qz::ui
