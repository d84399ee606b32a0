#pragma once
// The warehouse program's emergency reindex TOFaktidxM and archive copy
// TOidxArchM of the open warehouse year, on the year tools both programs share
// (shared/YearTablePlans.h): the warehouse's profile (its tables, the names of
// their XML mirrors, the placeholder header of a line without one) and the two
// procedures, which do all their work when they are created.
//
// The main window's two commands save the year before a procedure and reopen it
// after, so the procedures always work on saved data: nothing pending is lost
// and nothing pending bypasses the archive.
#include <functional>
#include <string>

#include "core/CompanyYear.h"
#include "shared/YearTablePlans.h"

namespace qz::warehouse {

// Headers, lines, goods, contractors; invoice links and month counters in the
// archive only; the placeholder header.
const qz::shared::YearToolsProfile& WarehouseYearTools();
// Headers, lines, the check of lines without a header, goods, contractors.
qz::shared::RebuildPlan WarehouseReindexPlan();
// The six tables of the year written into the archive folder (NrRejMc.db only
// when it exists).
qz::shared::RebuildPlan WarehouseArchivePlan(const std::string& archiveFolder, const std::string& yearFolder);

// CompanyDataPath/ARCHIWUM/<year>/<TodayIso>.
std::string WarehouseArchiveFolder();

// The reindex of the working context's year: sets DataEngineFailed when a table
// cannot be created, NextDocumentLp and DocumentCount when a header was added.
// A warehouse whose lock this program does not hold is refused with the lock's
// warning and nothing is written.
class TOFaktidxM {
public:
    TOFaktidxM() { FormCreate(); }
    void FormCreate();
    // Tests inject failures through the run before the form is created.
    static std::function<void(const std::string&, int)>& TestRowHook();
};

// The archive copy: the year's archive folder always, the day's folder, whole,
// only while CatalogueOpenMode is 0.
class TOidxArchM {
public:
    TOidxArchM() { FormCreate(); }
    void FormCreate();
};

// The main window's commands (the window is told to show the documents again).
// "&Awaryjne indeksowanie głównych baz danych": two warnings, the reindex on
// Yes; the year saved before and reopened after whatever the answer. Throws
// core's EZakoncz when the reindex left the data engine failed. Without the
// warehouse's lock only the lock's warning.
void AwaryjneindeksClick(qz::core::MainWindowPort& window);
// "Archiwum głównych baz danych": the question, then the year saved, archived
// and reopened.
void LargeBtnNarzArchiwumClick(qz::core::MainWindowPort& window);
// The archive question of the archive command and of the shutdown; true on Yes.
bool AskArchiveYear();

// Saves (when open) and reopens the year, data events held off meanwhile.
void ReopenWarehouseYear(qz::core::MainWindowPort& window);

}  // namespace qz::warehouse
