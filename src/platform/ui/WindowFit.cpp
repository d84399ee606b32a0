#include "platform/ui/WindowFit.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include "platform/os/Registry.h"

namespace qz::ui {

const char* const WindowSizeKey = "\\Software\\QZtek\\Okna\\";

namespace {

bool g_memory = false;
const char* const kFitted = "qzWindowFitted";

// Windows the rules size: forms and dialogs of the programs, not popups,
// tool tips or Qt's own standard dialogs.
bool IsForm(const QWidget* w) {
    if (!w || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    if (!qobject_cast<const QDialog*>(w) && !qobject_cast<const QMainWindow*>(w)) return false;
    for (const char* cls : {"QFileDialog", "QColorDialog", "QFontDialog", "QAbstractPrintDialog", "QPageSetupDialog",
                            "QMessageBox", "QInputDialog", "QProgressDialog"})
        if (w->inherits(cls)) return false;
    return true;
}

bool HasGrid(const QWidget* w) { return w->findChild<QAbstractItemView*>() != nullptr; }

// A dialog whose grids are short lists (every one with its rows known, none
// longer than a screenful of a small list) opens at the size of its contents,
// each list showing all its rows, not at the size of a big grid window.
constexpr int kShortList = 12;

// Lays a hidden window out at its current size, parents before their parts.
void LayOutNow(QWidget* w) {
    if (QLayout* layout = w->layout()) {
        layout->invalidate();
        layout->activate();
    }
    for (QWidget* part : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!part->isWindow()) LayOutNow(part);
}

// The height a list needs to show all its rows (at least three).
int HeightShowingRows(const QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    const int rows = std::max(model->rowCount(), 3);
    const int rowH = model->rowCount() > 0 ? std::max(view->sizeHintForRow(0), 1) : view->fontMetrics().height() + 8;
    const QHeaderView* header = nullptr;
    if (auto* table = qobject_cast<const QTableView*>(view)) header = table->horizontalHeader();
    else if (auto* tree = qobject_cast<const QTreeView*>(view)) header = tree->header();
    const int headerH = header && !header->isHidden() ? header->sizeHint().height() : 0;
    return headerH + rows * rowH + 2 * view->frameWidth() + 4;
}

std::optional<QSize> ContentsSizeShowingRows(const QWidget* w) {
    if (!qobject_cast<const QDialog*>(w) || w->isVisible()) return std::nullopt;
    std::vector<QAbstractItemView*> lists;
    for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(w)) continue;
        if (!view->model() || view->model()->rowCount() > kShortList) return std::nullopt;
        bool scrolled = false;  // a list on a scrolled page is not measured here
        for (const QWidget* p = view->parentWidget(); p && p != w; p = p->parentWidget())
            if (p->inherits("QScrollArea")) scrolled = true;
        if (!scrolled) lists.push_back(view);
    }
    if (lists.empty()) return std::nullopt;
    // Laid out at the size of its contents, each list grows by what it lacks.
    auto* window = const_cast<QWidget*>(w);
    const QSize before = window->size();
    const bool resized = window->testAttribute(Qt::WA_Resized);
    QSize size = w->sizeHint().isValid() ? w->sizeHint() : w->size();
    size = size.expandedTo(w->minimumSizeHint());
    // Part of the added height may go to other stretching parts: measured again.
    for (int pass = 0; pass < 4; ++pass) {
        window->resize(size);
        LayOutNow(window);
        int extraH = 0;
        for (const QAbstractItemView* view : lists) extraH += std::max(0, HeightShowingRows(view) - view->height());
        if (extraH == 0) break;
        size.rheight() += extraH;
    }
    window->resize(before);
    window->setAttribute(Qt::WA_Resized, resized);
    return size;
}

QRect AvailableFor(const QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
}

std::optional<QSize> Remembered(const QWidget* w) {
    if (!g_memory || WindowSizeName(w).isEmpty()) return std::nullopt;
    const auto text = qz::os::Registry::ReadString(WindowSizeKey, WindowSizeName(w).toStdString());
    if (!text) return std::nullopt;
    const QStringList parts = QString::fromStdString(*text).split(QLatin1Char('x'));
    if (parts.size() != 2) return std::nullopt;
    bool okW = false, okH = false;
    const QSize s(parts[0].toInt(&okW), parts[1].toInt(&okH));
    if (!okW || !okH || s.width() < 50 || s.height() < 50) return std::nullopt;
    return s;
}

}  // namespace

void SetWindowMemory(bool on) { g_memory = on; }
bool WindowMemory() { return g_memory; }

QString WindowSizeName(const QWidget* window) {
    QString name = QString::fromLatin1(window->metaObject()->className());
    if (int colon = name.lastIndexOf(QLatin1Char(':')); colon >= 0) name = name.mid(colon + 1);
    // Windows built from Qt's own classes (small views and entry boxes) are told
    // apart by their object name; without one they have no size to remember, so
    // that one of them never opens at another's size.
    if (name.startsWith(QLatin1Char('Q'))) {
        if (window->objectName().isEmpty()) return {};
        name += QLatin1Char('.') + window->objectName();
    }
    return name;
}

QSize OpeningSize(const QWidget* w, const QSize& available) {
    QSize size = w->size();
    if (auto remembered = Remembered(w)) {
        size = *remembered;
    } else if (auto contents = HasGrid(w) ? ContentsSizeShowingRows(w) : std::nullopt) {
        size = *contents;
    } else if (HasGrid(w)) {
        // A window with a grid shows rows, not one and a half of them.
        const QSize useful(std::min(available.width() * 9 / 10, 1280), std::min(available.height() * 9 / 10, 720));
        size = size.expandedTo(useful);
    } else if (qobject_cast<const QDialog*>(w) && !w->testAttribute(Qt::WA_Resized)) {
        size = w->sizeHint().isValid() ? w->sizeHint() : size;
    }
    size = size.expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    return size.boundedTo(available);
}

namespace {

// The window manager's frame around a window; before the window is first
// mapped it is not known, and a title bar's height is allowed for.
QMargins FrameOf(const QWidget* w) {
    QMargins frame = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) frame = QMargins(4, 30, 4, 4);
    return frame;
}

// The frame's top-left corner that keeps the whole window, frame and title
// included, on the screen, as near to `client` as it can.
QPoint FramePositionInside(const QRect& client, const QMargins& frame, const QRect& avail) {
    const int x = std::clamp(client.x(), avail.left() + frame.left(),
                             std::max(avail.left() + frame.left(), avail.right() - frame.right() - client.width() + 1));
    const int y = std::clamp(client.y(), avail.top() + frame.top(),
                             std::max(avail.top() + frame.top(), avail.bottom() - frame.bottom() - client.height() + 1));
    return {x - frame.left(), y - frame.top()};
}

}  // namespace

void FitWindow(QWidget* w) {
    if (!IsForm(w) || w->isMaximized() || w->isFullScreen()) return;
    const QRect avail = AvailableFor(w);
    const QMargins frame = FrameOf(w);
    const QSize room(avail.width() - frame.left() - frame.right(), avail.height() - frame.top() - frame.bottom());
    if (!w->property(kFitted).toBool()) {
        w->setProperty(kFitted, true);
        const QSize size = OpeningSize(w, avail.size()).boundedTo(room.expandedTo(w->minimumSize()));
        if (size != w->size()) w->resize(size);
        // A dialog opens centred on the window it belongs to (or on the screen).
        if (qobject_cast<QDialog*>(w)) {
            const QWidget* parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
            QRect client(QPoint(0, 0), w->size());
            client.moveCenter(parent && parent->isVisible() ? parent->frameGeometry().center() : avail.center());
            w->move(FramePositionInside(client, frame, avail));
            return;
        }
    } else if (w->width() > avail.width() || w->height() > avail.height()) {
        w->resize(w->size().boundedTo(avail.size()));
    }
    // Inside the screen: a window never opens with its edge (or its title) beyond it.
    const QRect client(w->pos() + QPoint(frame.left(), frame.top()), w->size());
    const QPoint at = FramePositionInside(client, frame, avail);
    if (at != w->pos() && !avail.contains(QRect(w->pos(), w->size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()))))
        w->move(at);
}

void KeepWindowOnScreen(QWidget* w) {
    if (!IsForm(w) || !w->isVisible() || w->isMaximized() || w->isFullScreen() || w->isMinimized()) return;
    // Only a frame the window manager has really put around the window counts
    // here (none: nothing above the window's own top to keep on the screen).
    const QMargins frame = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) return;
    const QRect placed = PlacedOnScreen(w->geometry(), frame, AvailableFor(w), w->minimumSize());
    if (placed == w->geometry()) return;
    // Placed by its client area: the frame the toolkit knows may lag behind the
    // window manager's, so a move by the frame could land the title off the screen again.
    w->setGeometry(placed);
}

QRect PlacedOnScreen(const QRect& client, const QMargins& frame, const QRect& avail, const QSize& minimum) {
    const QRect outer = client.marginsAdded(frame);
    if (avail.contains(outer)) return client;
    const QSize room(avail.width() - frame.left() - frame.right(), avail.height() - frame.top() - frame.bottom());
    const QRect sized(client.topLeft(), client.size().boundedTo(room.expandedTo(minimum)));
    return QRect(FramePositionInside(sized, frame, avail) + QPoint(frame.left(), frame.top()), sized.size());
}

void RememberWindow(QWidget* w) {
    if (!g_memory || !IsForm(w) || w->isMaximized() || w->isFullScreen() || WindowSizeName(w).isEmpty()) return;
    qz::os::Registry::WriteString(WindowSizeKey, WindowSizeName(w).toStdString(),
                                  QString("%1x%2").arg(w->width()).arg(w->height()).toStdString());
}

}  // namespace qz::ui
