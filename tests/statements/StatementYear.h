#pragma once
// A company year for the statement tests: the document tests' prepared year
// (FIRMA/2019 with every core table), the statement folders of the working
// context, and helpers for last year's folder and the shipped templates.
#include <filesystem>
#include <string>

#include "DocumentYear.h"
#include "companies/SystemData.h"
#include "statements/ShippedTemplates.h"
#include "statements/StatementTables.h"
#include "support/QtApp.h"

namespace qz::test {

class StatementYear : public DocumentYear {
public:
    StatementYear() {
        EnsureApplication();
        auto& c = qz::core::Ctx();
        c.DateFrom = "2019-01-01";
        c.DateTo = "2019-12-31";
    }
    qz::statements::StatementFolders Folders() const { return qz::statements::FoldersFromContext(); }
    std::string LastYear() const {
        const std::string f = company + "/2018";
        std::filesystem::create_directories(f);
        return f;
    }
    void InstallTemplates() const {
        const auto r = qz::companies::InstallSystemData(rq, "SYSTEM", qz::statements::ShippedTemplates());
        if (!r.Succeeded()) ADD_FAILURE() << r.failures.front();
    }
};

}  // namespace qz::test
