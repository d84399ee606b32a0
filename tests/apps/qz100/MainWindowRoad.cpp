/*
 * Points the program's global state at the fixture's own folder, services and launcher before each
 * test. TearDown withdraws the pointers again while the members still exist.
 */
#include "MainWindowRoad.h"

#include <QLocale>

#include "core/DataModule.h"
#include "core/Launcher.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "support/QtApp.h"

namespace qz::test {

void MainWindowRoad::SetUp() {
    EnsureApplication();
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    qz::os::Registry::SetFile((folder / "registry.ini").string());
    qz::os::SetProgramFolder(folder.Str());
    qz::core::ResetContext();
    // A data module left from an earlier test would still refer to that test's folder.
    qz::core::ResetAppDataModule();
    qz::core::SetStartupServices(&services);
    qz::core::SetLauncher(&launcher);
}

void MainWindowRoad::TearDown() {
    qz::core::SetLauncher(nullptr);
    qz::core::SetStartupServices(nullptr);
    QLocale::setDefault(QLocale::c());
}

}  // namespace qz::test
