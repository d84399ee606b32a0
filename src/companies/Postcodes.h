#pragma once
// The postal codes of a year folder ("Miastau.db": KOD, POCZTA, POWIAT, WOJEW)
// and the company list of the system folder, as the year-folder preparation
// makes sure of them (its steps 2 and 3).
#include <string>
#include <vector>

#include "core/YearPrepFrame.h"
#include "shared/CompanyList.h"

namespace qz::companies {

using qz::core::EnsurePostcodes;
using qz::core::PostcodeReport;
using qz::core::PostcodeRowAccepted;

// The bookkeeping program's company list profile (Uzytk_QZ.db).
const qz::shared::CompanyListProfile& CompanyListQz();

// Installs these two steps into the year-folder preparation in place of its
// built-in ones (the program's start-up calls it once).
void InstallCompanyListSteps();

}  // namespace qz::companies
