#include "platform/ui/WindowFit.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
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

void FitWindow(QWidget* w) {
    if (!IsForm(w) || w->isMaximized() || w->isFullScreen()) return;
    const QRect avail = AvailableFor(w);
    if (!w->property(kFitted).toBool()) {
        w->setProperty(kFitted, true);
        const QSize size = OpeningSize(w, avail.size());
        if (size != w->size()) w->resize(size);
    } else if (w->width() > avail.width() || w->height() > avail.height()) {
        w->resize(w->size().boundedTo(avail.size()));
    }
    // Inside the screen: a window never opens with its edge beyond it.
    QRect frame(w->pos(), w->size());
    if (!avail.contains(frame)) {
        const int x = std::clamp(frame.x(), avail.left(), std::max(avail.left(), avail.right() - frame.width() + 1));
        const int y = std::clamp(frame.y(), avail.top(), std::max(avail.top(), avail.bottom() - frame.height() + 1));
        if (QPoint(x, y) != w->pos()) w->move(x, y);
    }
}

void RememberWindow(QWidget* w) {
    if (!g_memory || !IsForm(w) || w->isMaximized() || w->isFullScreen() || WindowSizeName(w).isEmpty()) return;
    qz::os::Registry::WriteString(WindowSizeKey, WindowSizeName(w).toStdString(),
                                  QString("%1x%2").arg(w->width()).arg(w->height()).toStdString());
}

}  // namespace qz::ui
