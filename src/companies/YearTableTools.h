#pragma once
// The bookkeeping program's emergency reindex TOBrqidxH and archive copy
// TOidxArchH of the open company year: the profile of the year's tables for the
// year tools both programs share (shared/YearTablePlans.h) and the two
// procedures, which do all their work when they are created and are never shown.
#include <functional>
#include <string>

#include "shared/YearTablePlans.h"

namespace qz::companies {

// Register, entries, accounts, contractors; the archive's own tables (invoice
// links, settlements, month counters, internal documents); the placeholder header.
const qz::shared::YearToolsProfile& BookkeepingYearTools();
// Register, entries, the check of entries without a header, accounts, contractors.
qz::shared::RebuildPlan BookkeepingReindexPlan();
// The nine main tables of the year, written into the archive folder.
qz::shared::RebuildPlan BookkeepingArchivePlan(const std::string& archiveFolder, const std::string& yearFolder);

// The emergency reindex of the working context's year: works only while
// ListCaller is 0; sets DataEngineFailed when a table cannot be created, and
// NextDocumentLp and DocumentCount when a placeholder header was added. An
// error the steps do not handle ends it with the standard error box. A company
// whose lock this program does not hold is refused with the lock's warning and
// nothing is written.
class TOBrqidxH {
public:
    TOBrqidxH() { FormCreate(); }
    void FormCreate();
    // Tests inject failures through the run before the form is created.
    static std::function<void(const std::string&, int)>& TestRowHook();
};

// The archive copy of the working context's year into
// CompanyDataPath/ARCHIWUM/<year>/<TodayIso>: the year's archive folder always,
// the day's folder, whole, only while ListCaller is 0. Never sets DataEngineFailed.
class TOidxArchH {
public:
    TOidxArchH() { FormCreate(); }
    void FormCreate();
};

}  // namespace qz::companies
