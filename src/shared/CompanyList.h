#pragma once
// The company list of the system folder, for both programs: the bookkeeping
// program's "Uzytk_QZ.db" and the warehouse program's "Maguzytk.db". A missing
// list is created with the starter company "WZOR" and takes over the companies of
// an old list; an old-layout list (too few fields) is rebuilt once per run in the
// current layout. The company symbol FOLDER is also the company's folder name,
// so it is checked before it becomes a path.
#include <map>
#include <string>
#include <vector>

#include "platform/db/TableDef.h"
#include "shared/YearList.h"

namespace qz::shared {

// Fixed field values ("field" -> text).
using FieldValues = std::vector<std::pair<std::string, std::string>>;

struct CompanyListProfile {
    Program program;
    qz::db::TableDef layout;                 // the current layout, primary index on FOLDER
    FieldValues starter;                     // the starter company's values (other fields empty)
    bool starterAlways;                      // true: starter first, then the old list; false: starter only without one
    std::vector<std::string> oldLists;       // old lists tried in order; the first found is imported and deleted
    std::vector<std::string> importFields;   // fields copied from an old list
    FieldValues importFixed;                 // values every imported row gets
    int rebuildAtOrBelow;                    // a list of this many fields or fewer is rebuilt
    std::vector<std::string> rebuildFields;  // fields kept by the rebuild
    FieldValues rebuildFixed;                // values every rebuilt row gets
};

// The two programs' profiles, given the list's declared layout (each program
// declares its own table layouts once).
CompanyListProfile BookkeepingCompanyList(const qz::db::TableDef& uzytkQzLayout);
CompanyListProfile WarehouseCompanyList(const qz::db::TableDef& maguzytkLayout);

// What a conversion did: rows written and the keys skipped as repeated.
struct ConversionReport {
    bool created = false;
    std::string importedFrom;               // old list taken ("" = none)
    int rowsWritten = 0;
    std::vector<std::string> duplicates;    // FOLDER values met again and skipped
    std::vector<std::string> invalidFolders;  // FOLDER values no folder may carry, skipped
};

// Creates the list in `systemFolder` when it is missing (starter company and the
// old list, which is then deleted). An existing list is never touched. Repeated
// FOLDER values of an old list are skipped and reported in one message.
// Creation and deletion failures are reported and the work goes on.
ConversionReport EnsureCompanyList(const CompanyListProfile& profile, const std::string& systemFolder);

// The layout check of the picker. `rememberedFieldCount` is the field count kept
// for the program run (0 until measured): while it is at or below the profile's
// limit and the list exists, a list with that few fields is rebuilt in the current
// layout (values kept, the others from the profile), and the count is then
// remembered. Returns what was done.
ConversionReport CheckCompanyListLayout(const CompanyListProfile& profile, const std::string& systemFolder,
                                        int& rememberedFieldCount);

// One company row, all fields as text, keyed by field name.
using CompanyRow = std::map<std::string, std::string>;
// The rows of the list in key order (empty when it cannot be read).
std::vector<CompanyRow> ReadCompanyList(const CompanyListProfile& profile, const std::string& systemFolder);

// The tax offices of the list shipped into a system folder (cdsKodyUST.xml): each
// office's name (Nazwaurzskarb) by its code (Kodus). Empty when the folder holds
// no readable list.
using TaxOfficeNames = std::map<std::string, std::string>;
TaxOfficeNames ReadTaxOfficeNames(const std::string& systemFolder);
// The tax offices of a company row: the code field and the field of the office's name.
inline constexpr std::pair<const char*, const char*> kTaxOfficeFields[] = {{"KodusVAT", "URZSKARVAT"},
                                                                           {"KodusCIT", "URZSKARCIT"}};
// A row about to be stored that holds an office's code and no name for it takes
// the name the list gives that code; a code the list does not hold stays without one.
void NameTaxOffices(CompanyRow& row, const TaxOfficeNames& offices);

// True when a company symbol may become a folder name: 1 to 8 characters, each
// "A"-"Z", "0"-"9" or "-", and not a folder of the data root itself ("SYSTEM",
// "-PARAM-"). Such a name cannot leave the data root.
bool IsValidCompanyFolder(const std::string& folder);
// The message for a symbol that may not be used as a folder.
void ReportInvalidCompanyFolder(const std::string& folder);

}  // namespace qz::shared
