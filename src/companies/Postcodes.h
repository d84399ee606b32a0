#pragma once
// The postal codes of a year folder ("Miastau.db": KOD, POCZTA, POWIAT, WOJEW)
// and the company list of the system folder, as the year-folder preparation
// makes sure of them (its steps 2 and 3).
#include <string>
#include <vector>

#include "shared/CompanyList.h"

namespace qz::companies {

// A postal-code row is taken over only with a post office and a code of exactly
// six characters ("34-500").
bool PostcodeRowAccepted(const std::string& kod, const std::string& poczta);

struct PostcodeReport {
    bool created = false;
    bool convertedOld = false;              // Miastauz.db was read (and deleted)
    std::string carriedFrom;                // "previous" / "system" / "default"
    int rowsWritten = 0;
    std::vector<std::string> duplicates;    // codes of Miastauz.db met again and skipped
};

// Gives the year folder its Miastau.db when it has none: the old system table
// Miastauz.db (then deleted), then the codes the table lacks from the previous
// year's table or else from the system master, or else the single code "34-500"
// ZAKOPANE. An existing table is left alone. Throws DbError when the table cannot
// be written (the whole table is then left as it was: it is built beside the year
// folder and moved in only when complete).
PostcodeReport EnsurePostcodes(const std::string& yearFolder, const std::string& previousYearFolder,
                               const std::string& systemFolder);

// The bookkeeping program's company list profile (Uzytk_QZ.db).
const qz::shared::CompanyListProfile& CompanyListQz();

// Installs these two steps into the year-folder preparation in place of its
// built-in ones (the program's start-up calls it once).
void InstallCompanyListSteps();

}  // namespace qz::companies
