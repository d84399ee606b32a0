#include "platform/ui/Application.h"

#include "platform/ui/InputRules.h"
#include "platform/ui/MessagePort.h"

namespace qz::ui {

std::string ErrorBoxCaption() {
    const QString title = QGuiApplication::applicationDisplayName();
    // Without a title of its own Qt gives the executable's name; that is no caption.
    if (title.isEmpty() || title == QCoreApplication::applicationName()) return "Błąd";
    return title.toStdString();
}

void ReportUncaughtError(const std::string& text) {
    Messages().Show(MessageKind::Error, ErrorBoxCaption(), text);
}

void ReportUncaughtError(const std::exception& error) { ReportUncaughtError(std::string(error.what())); }

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    KeyboardRules::Install(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    GuardedRun([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace qz::ui
