#include "QtApp.h"

#include <cstdlib>

#include "platform/ui/Application.h"

namespace qz::test {

QApplication& EnsureApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qz-test";
    static char* argv[] = {name, nullptr};
    static qz::ui::Application app(argc, argv);
    return app;
}

}  // namespace qz::test
