#pragma once
// The emergency reindex and the archive copy of a year, as both programs run
// them on the rebuild engine (shared/TableRebuild.h). The step lists are built
// from a profile of the program's year tables: the document headers and lines,
// the accounts (or goods), the contractors, the tables only the archive takes,
// and the placeholder header that the check of lines without a header adds.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/TableDef.h"
#include "platform/db/Value.h"
#include "shared/TableRebuild.h"

namespace qz::shared {

// A table of the year as the reindex and the archive copy it.
struct YearTable {
    std::string file;    // "Rejestrqz.db"
    std::string copy;    // base name of its XML copy, "cdsNotyRejT"
    std::string backup{};  // base name of its backup when it differs from the copy's
    WhenMissing whenMissing = WhenMissing::ReadCopies;
    std::string missingText{};
    bool basicTable = true;
    bool restartNote = true;
};

struct YearToolsProfile {
    // The declared layout of a table of the year, by file name.
    const qz::db::TableDef& (*layout)(std::string_view fileName) = nullptr;
    YearTable headers, lines, accounts, contractors;
    // Whether the archive's read failure box of those four tables carries the restart note.
    bool archiveRestartNote = false;
    // The archive's tables after those four, in order.
    std::vector<YearTable> archiveTables;

    // The placeholder header given to lines without one: a line linked to a
    // settlement through this field is warned about first ("" for none), the
    // fields taking the line's date, the amounts set to 0, the other fixed values.
    std::string settlementField;
    std::vector<std::string> placeholderDateFields;
    std::vector<std::string> placeholderZeros;
    std::vector<std::pair<std::string, qz::db::Value>> placeholderValues;
};

// Headers, lines, the check of lines without a header, accounts, contractors.
RebuildPlan YearReindexPlan(const YearToolsProfile& p);
// The four main tables and the archive's own tables written into the archive folder.
RebuildPlan YearArchivePlan(const YearToolsProfile& p, const std::string& archiveFolder,
                            const std::string& yearFolder);

// Runs a year tool's plan; an error the steps do not handle ends it with the
// standard error box, and false.
bool RunYearTool(const RebuildPlan& plan, RebuildRun& run);

// The reindex of the year folder; the program's working context gets
// DataEngineFailed when a table could not be created, NextDocumentLp and
// DocumentCount when a placeholder header was added.
template <class Context>
void ReindexYear(const YearToolsProfile& p, Context& c, const std::string& yearFolder,
                 const std::function<void(const std::string&, int)>& beforeRow) {
    RebuildRun run;
    run.sourceFolder = run.targetFolder = yearFolder;
    run.operatorCode = c.OperatorCode;
    run.beforeRow = beforeRow;
    RunYearTool(YearReindexPlan(p), run);
    if (run.engineFailed) c.DataEngineFailed = true;
    if (run.headerAdded) {
        c.NextDocumentLp = run.nextDocumentLp;
        c.DocumentCount = run.documentCount;
    }
}

// The archive copy of the year folder into the day's folder `archiveFolder`
// (ARCHIWUM/<year>/<day>). The year's archive folder is made in every case (the
// standard error box when it cannot be) and what a stopped archive left in the
// company's archive is set right (RecoverArchiveDays); the tables are copied only
// when `copyTables`. They are built into a hidden folder beside the day's, which
// takes the day's name whole, over an older copy of the day (ArchiveDayFolder.h),
// before the closing box is said. A table that cannot be created or written whole,
// or a folder that cannot be put in place, ends the archive with the older copy
// of the day (or none) in place, and says so. True when the new copy stands.
bool ArchiveYear(const YearToolsProfile& p, const std::string& yearFolder, const std::string& archiveFolder,
                 const std::string& operatorCode, bool copyTables);

}  // namespace qz::shared
