/*
 * Points the registry file, the program folder and the process-wide warehouse state at a temporary
 * folder before each test, and closes the data, drops the lock and clears the hooks after it.
 * SetUp leaves the working context reset, so a test calls UseWarehouse to name a company, year and
 * month before it opens year data. Mag and Year build paths in the same layout that UseWarehouse
 * writes into the context.
 */
#pragma once
// A fresh warehouse program folder for one test: the program folder set, the
// working context and data module new, messages composed in the warehouse
// context, the shipped tax-office list installed on start-up.
#include <gtest/gtest.h>

#include <QLocale>
#include <filesystem>
#include <map>
#include <string>

#include "core/Startup.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "support/QtApp.h"
#include "support/TempFolder.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagStartup.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::test {

class MagFixture : public ::testing::Test {
protected:
    // A test may call TearDown and SetUp again midway; the folder member stays the same then, so
    // files remain unless the test removes them.
    void SetUp() override {
        EnsureApplication();
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        qz::os::Registry::SetFile((folder / "registry.ini").string());
        qz::os::SetProgramFolder(folder.Str());
        qz::warehouse::ResetMag();
        qz::warehouse::ResetAppDataModule();
        qz::warehouse::UseWarehouseMessageBuffer();
        qz::warehouse::WarehouseHooks hooks;
        // Captures this, so the hook must not outlive the fixture; TearDown replaces it with empty
        // hooks.
        hooks.installSystemData = [this] {
            const auto system = Mag() / "SYSTEM";
            std::filesystem::create_directories(system);
            std::filesystem::copy_file(std::string(QZ_SOURCE_DIR) + "/data/cdsKodyUST.xml", system / "cdsKodyUST.xml",
                                       std::filesystem::copy_options::skip_existing);
        };
        qz::warehouse::SetWarehouseHooks(hooks);
    }
    void TearDown() override {
        // Runs while the folder still exists, since the member is destroyed only after TearDown.
        qz::warehouse::AppDataModule().CloseYearData();
        const std::string held = qz::core::CompanyLock::HeldPath();
        if (!held.empty()) qz::core::CompanyLock::Release(held);
        qz::warehouse::SetWarehouseHooks({});
        // The default locale is process-wide; without this, later tests would inherit Polish
        // number formats.
        QLocale::setDefault(QLocale::c());
    }
    std::filesystem::path Mag() const { return folder.Path() / "MAG"; }

    // The context of a warehouse and year without the start-up.
    void UseWarehouse(const std::string& symbol, int year, int month = 1) {
        auto& c = qz::warehouse::Mag();
        c.ProgramFolder = folder.Str() + "/";
        c.MagRootFolder = folder.Str() + "/MAG/";
        c.SystemFolderName = "SYSTEM";
        c.CurrentCompanySymbol = symbol;
        c.CompanyDataPath = (Mag() / symbol).string();
        c.CompanyCaption = symbol;
        c.YearFolderSuffix = ".MRQ";
        c.CurrentYear = year;
        c.CurrentYearText = std::to_string(year);
        c.CurrentMonth = month;
        // Two digits: month 3 gives "03", month 12 gives "12".
        c.CurrentMonthText = (month < 10 ? "0" : "") + std::to_string(month);
        c.TodayIso = "2019-11-15";
        c.PreparedYear = 0;
    }
    // WZOR and 2019 give MAG/WZOR/2019.MRQ; the suffix must match YearFolderSuffix in
    // UseWarehouse.
    std::filesystem::path Year(const std::string& symbol, int year) const {
        return Mag() / symbol / (std::to_string(year) + ".MRQ");
    }
    // The company list in `system` holding FIRMA alone, with its NIP and the fields given.
    static void WriteFirma(const std::filesystem::path& system, const std::map<std::string, std::string>& fields = {}) {
        qz::db::Table list;
        list.Open(system.string(), qz::warehouse::files::CompanyList);
        list.EmptyTable();
        list.Append();
        list.SetField("FOLDER", qz::db::Value("FIRMA"));
        list.SetField("NIP", qz::db::Value("526-104-08-28"));
        // Set after the defaults, so a NIP or FOLDER given by the caller replaces them.
        for (const auto& [f, v] : fields) list.SetField(f, qz::db::Value(v));
        list.Post();
    }

    TempFolder folder;
};

}  // namespace qz::test
