/*
 * Describes the bookkeeping year's tables in one profile and feeds it to the shared year tools.
 * The reindex and archive plans and both form classes take the same profile, so a change to it
 * reaches the emergency reindex and the archive copy alike. The forms work inside FormCreate,
 * which their constructors call, and take the company, year folder and ListCaller from the working
 * context, so that context must be filled before either form is created.
 */
#include "companies/YearTableTools.h"

#include "core/MainTools.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"

namespace qz::companies {

using qz::db::Value;
using qz::shared::WhenMissing;
namespace files = qz::core::files;

const qz::shared::YearToolsProfile& BookkeepingYearTools() {
    static const qz::shared::YearToolsProfile p = [] {
        qz::shared::YearToolsProfile p;
        p.layout = &qz::core::TableLayout;
        p.headers = {.file = files::Register, .copy = "cdsNotyRejT"};
        p.lines = {.file = files::Entries, .copy = "cdsNotyT"};
        p.accounts = {.file = files::Accounts, .copy = "cdsKontaT"};
        p.contractors = {.file = files::Contractors, .copy = "cdsKlienciT"};
        p.archiveRestartNote = false;
        // When missing, the settlement tables are skipped with their own message and the month
        // counters without one. Entries that name no whenMissing keep the default of the profile's
        // type.
        p.archiveTables = {
            {.file = files::InvoiceLinks, .copy = "cdsFakt_kontrahT", .restartNote = false},
            // The settlements: the settlements editor's copies, then the archive's own backups.
            {.file = files::Transactions,
             .copy = "cdsTransRozT",
             .backup = "TransRozT",
             .whenMissing = WhenMissing::SkipWithMessage,
             .missingText = "Nie przeniesiono transakcji rozrachunków do archiwum.",
             .restartNote = false},
            {.file = files::Clearings,
             .copy = "cdsRozliczT",
             .backup = "RozliczT",
             .whenMissing = WhenMissing::SkipWithMessage,
             .missingText = "Nie przeniesiono rozliczeń transakcji rozrachunków do archiwum.",
             .restartNote = false},
            {.file = files::MonthCounters,
             .copy = "NrRejMcT",
             .whenMissing = WhenMissing::SkipSilently,
             .basicTable = false,
             .restartNote = false},
            {.file = files::InternalDocs, .copy = "cdsDok_wewnT", .restartNote = false}};

        p.settlementField = "NRTRANS";
        p.placeholderDateFields = {"DATAD", "DATAR", "DATAZ", "DATAU"};
        p.placeholderZeros = {"SUMAD",      "D1NETTO22",  "D1NETTO07",  "D1NETTO05",  "D1NETTO03",  "D1NETTO00",
                              "D1NETTOZW",  "D1VAT22",    "D1VAT07",    "D1VAT05",    "D1VAT03",    "DSPOZOSN",
                              "DSPOZOSV",   "DZZAKZWOL",  "DZWYLZW",    "DZWYLOPN",   "DZWYLOPV",   "DZOPZWN",
                              "DZOPZWV",    "DZPODNALWS", "DZPODNALSK", "DZPODNALKO", "DZPROPORCW", "DZPROPORCS"};
        p.placeholderValues = {{"KSIEGN", Value(0)}, {"KSIEG", Value("-")}, {"TRANSR", Value(0)}};
        return p;
    }();
    return p;
}

qz::shared::RebuildPlan BookkeepingReindexPlan() { return qz::shared::YearReindexPlan(BookkeepingYearTools()); }

qz::shared::RebuildPlan BookkeepingArchivePlan(const std::string& archiveFolder, const std::string& yearFolder) {
    return qz::shared::YearArchivePlan(BookkeepingYearTools(), archiveFolder, yearFolder);
}

std::function<void(const std::string&, int)>& TOBrqidxH::TestRowHook() {
    // Returned by reference, so a caller assigns the hook in place. It starts empty and stays set
    // for later reindexes until it is replaced.
    static std::function<void(const std::string&, int)> hook;
    return hook;
}

void TOBrqidxH::FormCreate() {
    auto& c = qz::core::Ctx();
    // Tested before the lock, so a non-zero ListCaller ends the run without a lock warning.
    if (c.ListCaller != 0) return;
    // The tables are written anew over the files: never under another program
    // working in the company.
    if (!qz::core::CompanyLockHeldHere(qz::core::LockFilePath(c.CompanyDataPath), c.CurrentCompanySymbol)) return;
    qz::shared::ReindexYear(BookkeepingYearTools(), c, qz::core::YearFolderOf(c), TestRowHook());
}

void TOidxArchH::FormCreate() {
    auto& c = qz::core::Ctx();
    // ListCaller does not stop the archive as it stops the reindex: a non-zero value turns the
    // last argument false, which leaves out the day's folder.
    qz::shared::ArchiveYear(BookkeepingYearTools(), qz::core::YearFolderOf(c), qz::core::ArchiveFolder(c), c.OperatorCode,
                            c.ListCaller == 0);
}

}  // namespace qz::companies
