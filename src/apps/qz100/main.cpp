// The bookkeeping program QZ100: wiring only.
#include "apps/qz100/QzLauncher.h"
#include "apps/qz100/QzStartupServices.h"
#include "core/DataModule.h"
#include "core/MainWindow.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/WindowFit.h"

int main(int argc, char** argv) {
    qz::ui::Application app(argc, argv);
    qz::os::InitProgramFolder(argc, argv);
    qz::ui::SetWindowMemory(true);   // each form opens at its last size
    qz::ui::SetProgramTitle(qz::core::Ctx().ProgramTitle);

    qz::apps::QzStartupServices services;
    qz::core::SetStartupServices(&services);
    qz::apps::QzLauncher launcher;
    qz::core::SetLauncher(&launcher);
    qz::companies::InstallCompanyListSteps();
    // The data module comes first, so that every handler of the main window finds it.
    qz::core::AppDataModule();
    qz::core::TfrmMain window;
    if (window.TerminationRequested()) return 1;
    window.show();
    return app.exec();
}
