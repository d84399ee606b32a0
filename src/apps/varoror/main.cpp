// The warehouse program Varoror: wiring only.
#include "companies/SystemData.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/WindowFit.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagServiceCommands.h"
#include "warehouse/MagStartup.h"
#include "warehouse/MagTyp.h"
#include "warehouse/MagYearTools.h"
#include "warehouse/TODowMag.h"

int main(int argc, char** argv) {
    qz::ui::Application app(argc, argv);
    qz::os::InitProgramFolder(argc, argv);
    qz::ui::SetWindowMemory(true);
    qz::ui::SetProgramTitle(qz::warehouse::Mag().ProgramTitle);
    qz::warehouse::UseWarehouseMessageBuffer();

    qz::warehouse::WarehouseHooks hooks;
    hooks.installSystemData = [] {
        const auto& c = qz::warehouse::Mag();
        const auto r = qz::companies::InstallWarehouseSystemData(c.MagRootFolder, c.SystemFolderName);
        for (const std::string& f : r.failures) qz::core::ShowWarning("Uwaga !", f);
    };
    hooks.archiveYear = [] { qz::warehouse::TOidxArchM archive; };
    qz::warehouse::SetWarehouseHooks(std::move(hooks));
    qz::warehouse::SetDocumentFormHook(qz::warehouse::ShowDocumentForm);

    // The data module comes first, so that every handler of the main window finds it.
    qz::warehouse::AppDataModule();
    qz::warehouse::TfrmMain window;
    if (window.TerminationRequested()) return 1;
    qz::warehouse::InstallWarehouseTools(window);
    qz::warehouse::ProvideServiceCommands(window);
    // Maximized, the tool bars' rows show every command on a 1366×768 screen.
    window.showMaximized();
    return app.exec();
}
