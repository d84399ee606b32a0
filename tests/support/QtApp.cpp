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
    // Made on the heap and never destroyed: tearing Qt down from a static destructor,
    // after Qt's own globals are gone, crashes at exit.
    static auto* app = new qz::ui::Application(argc, argv);
    return *app;
}

}  // namespace qz::test
