#pragma once
// The data the program ships for its data roots' SYSTEM folders: the two
// system charts of accounts (extended Kontaqz1.db, simplified Kontaqz2.db),
// the synthetic-account template Kontsyntqz.db, the account types
// Konta_typ.db, the account masks Konta_maski.db, the postal-code master
// Miastau.db and the tax-office list cdsKodyUST.xml. They are kept as plain
// text files in the repository's data/ folder and built into the program; the
// tables are made from them on first start.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/TableDef.h"

namespace qz::companies {

struct SystemDataResult {
    std::vector<std::string> installed;  // file names written this time
    std::vector<std::string> failures;   // "file: engine text" for each file that could not be written
    bool Succeeded() const { return failures.empty(); }
};

// A template table another subsystem ships: the name of its CSV file in data/
// and the layout the table is built with (the file name is the layout's).
using ShippedTableSource = std::pair<std::string, qz::db::TableDef>;

// Installs into rqRootFolder + "SYSTEM" every shipped file that is missing
// there (an existing file, in any letter case, is left as it is), together with
// the further tables named. The folder is created when missing. Nothing is
// shown: the caller reports failures.
SystemDataResult InstallSystemData(const std::string& rqRootFolder, const std::string& systemFolderName = "SYSTEM",
                                   const std::vector<ShippedTableSource>& moreTables = {});
// The warehouse data root needs the postal-code master and the tax-office list.
SystemDataResult InstallWarehouseSystemData(const std::string& magRootFolder,
                                            const std::string& systemFolderName = "SYSTEM");

// Text of a shipped data file by its name in data/ ("Kontaqz1.csv"), nullopt when unknown.
std::optional<std::string> ShippedDataText(const std::string& name);

}  // namespace qz::companies
