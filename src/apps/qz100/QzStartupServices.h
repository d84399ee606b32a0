#pragma once
// The bookkeeping program's start-up services: the forms of the companies
// subsystem that the core's start-up, shutdown and change of company call.
// Header-only so that the program and the tests of the whole road use the
// same wiring.
#include <string>

#include "companies/PeriodDialog.h"
#include "companies/Postcodes.h"
#include "companies/SystemData.h"
#include "companies/TOUzytkH.h"
#include "companies/TOPaswH.h"
#include "companies/TORokTransH.h"
#include "companies/YearTableTools.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "shared/CompanyList.h"
#include "statements/ShippedTemplates.h"

namespace qz::apps {

class QzStartupServices : public qz::core::StartupServices {
public:
    void InstallSystemData() override {
        const auto& c = qz::core::Ctx();
        const auto r = qz::companies::InstallSystemData(c.RqRootFolder, c.SystemFolderName,
                                                         qz::statements::ShippedTemplates());
        for (const std::string& f : r.failures) qz::core::ShowWarning("Uwaga !", f);
        // Templates an earlier release installed with names cut by the store.
        const std::string system = qz::os::JoinPath(c.RqRootFolder, c.SystemFolderName);
        for (const std::string& f : qz::statements::MendInstalledTemplates(system)) qz::core::ShowWarning("Uwaga !", f);
    }

    void Login() override { qz::companies::RunLogin(); }

    void PrepareCompanyList() override {
        auto& c = qz::core::Ctx();
        const auto profile = qz::shared::BookkeepingCompanyList(qz::core::TableLayout(qz::core::files::CompanyList));
        qz::shared::CheckCompanyListLayout(profile, c.RqRootFolder + c.SystemFolderName, c.CompanyListFieldCount);
    }

    void PickCompany() override { qz::companies::RunCompanyPicker(); }

    void PickPeriod() override { qz::companies::RunPeriodDialog(); }

    void PrepareYear() override { qz::companies::TORokTransH prep; }

    // The archive copy TOidxArchH, after the year was saved at the program's close.
    void ArchiveYear() override { qz::companies::TOidxArchH form; }
};

}  // namespace qz::apps
