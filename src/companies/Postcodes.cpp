/*
 * Supplies the year-folder preparation with two steps of its own, one for the year's postal-code
 * table and one for the company list in the system folder. InstallCompanyListSteps has to run
 * before a preparation that is to use them. Errors caught in a step leave it as StepFailed with
 * the message text ready.
 */
#include "companies/Postcodes.h"

#include "companies/YearPrep.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::companies {

using qz::db::Table;
using qz::db::Value;

namespace {
constexpr const char* kPostcodes = "Miastau.db";
}  // namespace

const qz::shared::CompanyListProfile& CompanyListQz() {
    // Built on the first call; later calls return the same object, so the reference can be kept.
    static const qz::shared::CompanyListProfile p =
        qz::shared::BookkeepingCompanyList(qz::core::TableLayout(qz::core::files::CompanyList));
    return p;
}

void InstallCompanyListSteps() {
    SetCompanyListSteps(
        [](PrepRun& run) {
            // A table already in the year folder is left as it is.
            if (Table::Exists(run.f.yearFolder, kPostcodes)) return;
            const std::string& previous = run.PreviousYear();
            try {
                EnsurePostcodes(run.f.yearFolder, previous, run.f.system);
            } catch (const std::exception& e) {
                throw StepFailed("Uwaga !", CreationMessage(e.what(), kPostcodes));
            }
        },
        [](PrepRun& run) {
            qz::shared::EnsureCompanyList(CompanyListQz(), run.f.system);
            // Its own failures are reported as they happen; the year counts as
            // prepared only over a list that is there and opens.
            const std::string file = CompanyListQz().layout.fileName;
            try {
                Table t;
                t.Open(run.f.system, file);
            } catch (const std::exception& e) {
                throw StepFailed("Uwaga !", CreationMessage(e.what(), file));
            }
        });
}

}  // namespace qz::companies
