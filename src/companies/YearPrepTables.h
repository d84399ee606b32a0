#pragma once
// Tables of the year-folder preparation that the data module's declarations do
// not hold: the income-tax scale kept in -PARAM- for every company.
#include <string_view>
#include <vector>

#include "core/Tables.h"

namespace qz::companies {

namespace files {
inline constexpr const char* TaxScale = "Skalapodqz.db";
}

// The preparation's own declarations.
const std::vector<qz::core::TableDecl>& YearPrepTables();
// Its declaration by file name (letter case ignored), nullptr when none.
const qz::core::TableDecl* FindYearPrepTable(std::string_view fileName);

}  // namespace qz::companies
