/*
 * Builds the step lists that reindex or archive a company's year tables, and runs them. Both plans
 * start from the same table steps, filled from a YearToolsProfile, and then set what differs.
 * RunYearTool turns an exception from a run into a reported error and false. ArchiveYear fills a
 * separate build folder and hands it to PlaceArchiveDay only after a run without failed tables, so
 * a failed run leaves the day's earlier copy alone.
 */
#include "shared/YearTablePlans.h"

#include <filesystem>

#include "platform/os/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessagePort.h"
#include "shared/ArchiveDayFolder.h"

namespace qz::shared {

using qz::db::Value;

namespace {

RebuildTableStep Step(const YearToolsProfile& p, const YearTable& t) {
    RebuildTableStep s;
    s.def = p.layout(t.file);
    s.copyName = t.copy;
    s.backupName = t.backup;
    s.whenMissing = t.whenMissing;
    s.missingText = t.missingText;
    s.basicTable = t.basicTable;
    s.restartNote = t.restartNote;
    return s;
}

// A header without a document number is dropped, and a bad date reported.
RebuildTableStep HeadersStep(const YearToolsProfile& p) {
    RebuildTableStep s = Step(p, p.headers);
    s.requiredText = "DOWOD";
    s.dateField = "DATAD";
    s.dateOwnerField = "DOWOD";
    return s;
}

// A line without its number is dropped.
RebuildTableStep LinesStep(const YearToolsProfile& p) {
    RebuildTableStep s = Step(p, p.lines);
    s.nonNegativeNumber = "IDNOTY";
    return s;
}

// A plan step has a place for a table rebuild and one for an orphan check; this fills only the
// table. Steps are appended, so the order of calls is the order in the plan.
void Add(RebuildPlan& plan, RebuildTableStep s) {
    RebuildStep r;
    r.table = std::move(s);
    plan.steps.push_back(std::move(r));
}

}  // namespace

RebuildPlan YearReindexPlan(const YearToolsProfile& p) {
    RebuildPlan plan;
    plan.failureEndsProgram = true;
    plan.putBackInterruptedSave = true;
    Add(plan, HeadersStep(p));
    Add(plan, LinesStep(p));

    // Stands after the header and line steps because it works on both files: dropping a header
    // without DOWOD can leave lines that have no header.
    OrphanCheckStep o;
    o.headerFile = p.headers.file;
    o.headerIndex = "LSTDOWX";
    o.lineFile = p.lines.file;
    o.lineIndex = "DOWODX";
    o.settlementField = p.settlementField;
    o.dateFields = p.placeholderDateFields;
    // Values are collected in three groups: empty texts, then zeros, then the profile's own pairs.
    for (const char* f : {"TEKST", "DFAKTZ", "DSYMBOLKL"}) o.fixedValues.emplace_back(f, Value(std::string()));
    for (const auto& f : p.placeholderZeros) o.fixedValues.emplace_back(f, Value(0.0));
    for (const auto& v : p.placeholderValues) o.fixedValues.push_back(v);
    RebuildStep orphans;
    orphans.orphans = std::move(o);
    plan.steps.push_back(std::move(orphans));

    Add(plan, Step(p, p.accounts));
    // One contractor per symbol; an empty NIP takes the symbol.
    RebuildTableStep contractors = Step(p, p.contractors);
    // These settings are made for reindexing only. The archive uses the plain contractors step, so
    // they do not apply to its copies.
    contractors.restartNote = false;
    contractors.firstOfKey = true;
    contractors.keyAsEmpty = "NIP";
    Add(plan, std::move(contractors));
    plan.doneCaption = "Informacja";
    plan.doneText = "Indeksacja zbiorów zakończona.\rWczytaj ponownie dane roczne dla wybranej firmy.";
    return plan;
}

RebuildPlan YearArchivePlan(const YearToolsProfile& p, const std::string& archiveFolder,
                            const std::string& yearFolder) {
    RebuildPlan plan;
    plan.failureEndsProgram = false;
    plan.anyFailureEndsRun = true;
    // Each step is taken by value because the elements of a braced list are const and could not be
    // changed or moved from. The profile's archiveRestartNote overrides the note of these four
    // tables, while the archiveTables below keep their own.
    for (RebuildTableStep s : {HeadersStep(p), LinesStep(p), Step(p, p.accounts), Step(p, p.contractors)}) {
        s.restartNote = p.archiveRestartNote;
        Add(plan, std::move(s));
    }
    for (const YearTable& t : p.archiveTables) Add(plan, Step(p, t));
    plan.doneCaption = "Informacja";
    plan.doneText = "Archiwizacja zbiorów zakończona.\r\rZbiory zapisano w folderze :\r" + archiveFolder +
                    "\r\rW sytuacji awaryjnej należy zakończyć pracę programu a następnie \r"
                    "skopiować wszystkie pliki z tej lokalizacji do folderu rocznego :\r\r" +
                    yearFolder;
    return plan;
}

// True says only that no exception came out. Tables that failed are listed in run.failed, which
// the caller has to check as well.
bool RunYearTool(const RebuildPlan& plan, RebuildRun& run) {
    try {
        RunRebuild(plan, run);
        return true;
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
        return false;
    }
}

namespace {

// The archive ended without its copy: what stands under the day's name.
std::string ArchiveNotMadeText(const std::string& archiveFolder, bool older) {
    std::string t = "Archiwizacja zbiorów nie została wykonana.";
    if (older) t += "\r\rPoprzednia kopia z tego dnia pozostała bez zmian w folderze :\r" + archiveFolder;
    return t;
}

}  // namespace

bool ArchiveYear(const YearToolsProfile& p, const std::string& yearFolder, const std::string& archiveFolder,
                 const std::string& operatorCode, bool copyTables) {
    namespace fs = std::filesystem;
    // archiveFolder names the day's folder and its parent the year's: "A/2019/day" gives "A/2019".
    // A trailing separator would make parent_path return the day's folder itself.
    const fs::path yearArchive = fs::path(archiveFolder).parent_path();
    if (!qz::os::MakeFolders(yearArchive.string())) {
        qz::ui::ReportUncaughtError("Nie można utworzyć folderu " + yearArchive.string());
        return false;
    }
    // Recovery comes before the copyTables test, so it also happens when no copy is wanted. The
    // false returned then does not mean a failure.
    RecoverArchiveDays(yearArchive.parent_path().string());
    if (!copyTables) return false;

    std::error_code ec;
    // Noted before anything is built or placed, so the refusal can tell the operator whether an
    // earlier copy from that day exists.
    const bool older = fs::exists(archiveFolder, ec);
    auto notMade = [&](const std::string& why) {
        qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, "Uwaga !",
                                (why.empty() ? "" : why + "\r\r") + ArchiveNotMadeText(archiveFolder, older));
        return false;
    };
    std::string built;
    try {
        built = MakeArchiveBuildFolder(archiveFolder);
    } catch (const std::exception& e) {
        return notMade(e.what());
    }
    // The closing box is said here, once the folder stands in place.
    RebuildPlan plan = YearArchivePlan(p, archiveFolder, yearFolder);
    // The success text is taken out of the plan so that the run cannot announce an archive that
    // has not yet been placed; it is shown after Placed.
    const std::string doneCaption = plan.doneCaption, doneText = plan.doneText;
    plan.doneText.clear();
    RebuildRun run;
    run.sourceFolder = yearFolder;
    run.targetFolder = built;
    run.operatorCode = operatorCode;
    if (!RunYearTool(plan, run) || !run.failed.empty()) {
        // A partly filled build folder is removed before the refusal is shown. The error_code
        // keeps a failed removal from throwing.
        fs::remove_all(built, ec);
        return notMade("");
    }
    std::string why;
    switch (PlaceArchiveDay(built, archiveFolder, &why)) {
        case DayPlacing::Placed:
            qz::ui::Messages().Show(qz::ui::MessageKind::InformationOk, doneCaption, doneText);
            return true;
        // The archive stands under its name, so the result is still true, but the operator gets a
        // warning with the reason instead of the success text.
        case DayPlacing::PlacedNotSynced:
            qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, "Uwaga !",
                                    why + "\r\rProblem podczas próby zapisu do folderu : " + archiveFolder);
            return true;
        case DayPlacing::NotPlaced: break;
    }
    return notMade(why + "\r\rProblem podczas próby zapisu do folderu : " + archiveFolder);
}

}  // namespace qz::shared
