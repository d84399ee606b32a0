#pragma once
// The warehouse year the benchmarks work in: a fresh company BENCH, year 2019,
// under the temporary folder `rootName`; returns the year folder, made.
#include <filesystem>
#include <string>

#include "platform/os/Paths.h"
#include "warehouse/MagTyp.h"

inline std::string MagBenchYear(const char* rootName) {
    const std::string root = (std::filesystem::temp_directory_path() / rootName).string();
    std::filesystem::remove_all(root);
    qz::warehouse::WarehouseContext& c = qz::warehouse::Mag();
    c.MagRootFolder = root + "/MAG/";
    c.SystemFolderName = "SYSTEM";
    c.CurrentCompanySymbol = "BENCH";
    c.CompanyDataPath = c.MagRootFolder + "BENCH";
    c.YearFolderSuffix = ".MRQ";
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    const std::string y = qz::warehouse::YearFolder();
    qz::os::MakeFolders(y);
    return y;
}
