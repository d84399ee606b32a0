/*
 * Drives the preparation of a year from the working context to the final report. PrepareYearFolder
 * works out the folders, creates the two it needs and hands the ordered steps to the core frame
 * through RunSteps. The postal-code and company-list steps go through replaceable function slots,
 * which fall back to the built-in versions here while they are empty. The PrepRun object is the
 * state shared by the steps: it carries the folders in and collects the report that
 * PrepareYearFolder returns.
 */
#include "companies/YearPrep.h"

#include "companies/YearPrepSupport.h"
#include "core/Tables.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "shared/CompanyList.h"

namespace qz::companies {

using qz::core::WorkingContext;
namespace cf = qz::core::files;

YearFolders YearFolders::FromContext(const WorkingContext& c) {
    YearFolders f;
    f.year = c.CurrentYear;
    // The text names the folder and serves as the ROK key, so it is derived from the number when
    // the context has none.
    f.yearText = c.CurrentYearText.empty() ? std::to_string(c.CurrentYear) : c.CurrentYearText;
    f.company = c.CompanyDataPath;
    f.yearFolder = qz::os::JoinPath(f.company, f.yearText);
    // Built from the number, not from yearText: for 2019 it ends in "2018".
    f.previousYear = qz::os::JoinPath(f.company, std::to_string(f.year - 1));
    f.common = qz::os::JoinPath(f.company, "WSPOLNY");
    // The data root may be kept with the system's trailing "\".
    std::string root = c.RqRootFolder;
    while (root.size() > 1 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
    f.system = qz::os::JoinPath(root, c.SystemFolderName.empty() ? "SYSTEM" : c.SystemFolderName);
    f.param = qz::os::JoinPath(root, "-PARAM-");
    return f;
}

// ---- Steps 2 and 3: the built-in stand-ins ----------------------------------

namespace {

std::function<void(PrepRun&)>& PostcodeStep() {
    // A function-local static is created on first use, so a step may be installed even while other
    // static objects are still being initialised. An empty function means that the built-in step
    // runs.
    static std::function<void(PrepRun&)> step;
    return step;
}
std::function<void(PrepRun&)>& CompanyListStep() {
    static std::function<void(PrepRun&)> step;
    return step;
}

// Copies the postal codes of `source` whose code is six characters long and
// whose post office is given, skipping codes already present.
void CopyPostcodes(StagedTable& t, const MemTable& source) {
    for (std::size_t r = 0; r < source.Size(); ++r) {
        std::string kod = Text(source.Get(r, "KOD"));
        // A code such as "34-500" has the six characters required; rows with other lengths or an
        // empty POCZTA are passed over.
        if (qz::os::CharCount(kod) != 6 || Text(source.Get(r, "POCZTA")).empty()) continue;
        t.Append({{"KOD", kod},
                  {"POCZTA", source.Get(r, "POCZTA")},
                  {"POWIAT", source.Get(r, "POWIAT")},
                  {"WOJEW", source.Get(r, "WOJEW")}},
                 false);
    }
}

void BuiltInPostcodes(PrepRun& run) {
    if (qz::db::Table::Exists(run.f.yearFolder, cf::Postcodes)) return;
    StagedTable t(run.f.yearFolder, Layout(cf::Postcodes));
    const std::string& previous = run.PreviousYear();
    // Only one source is read: the SYSTEM table is consulted when the previous year has no postal
    // codes at all, not to complete a partial list.
    if (qz::db::Table::Exists(previous, cf::Postcodes))
        CopyPostcodes(t, MemTable::Read(previous, cf::Postcodes));
    else if (qz::db::Table::Exists(run.f.system, cf::Postcodes))
        CopyPostcodes(t, MemTable::Read(run.f.system, cf::Postcodes));
    // Added after the copying, so a "34-500" row brought from the source keeps its own post
    // office. With no source this is the table's single row.
    t.Append({{"KOD", "34-500"}, {"POCZTA", "ZAKOPANE"}, {"POWIAT", "TATRZAŃSKI"}, {"WOJEW", "MAŁOPOLSKIE"}}, false);
    t.Install(run);
}

// The company list's own unit creates the list with the starter company and
// takes over an old list.
void BuiltInCompanyList(PrepRun& run) {
    if (qz::db::Table::Exists(run.f.system, cf::CompanyList)) return;
    // The outcome is judged by whether the file exists afterwards, so a list that could not be
    // created still ends as a failed step.
    qz::shared::EnsureCompanyList(qz::shared::BookkeepingCompanyList(Layout(cf::CompanyList)), run.f.system);
    if (!qz::db::Table::Exists(run.f.system, cf::CompanyList))
        throw StepFailed("", std::string("Problem podczas próby utworzenia zbioru : ") + cf::CompanyList);
}

}  // namespace

// The slots serve the whole process and keep their contents until the next call. Passing an empty
// function brings the built-in step back.
void SetCompanyListSteps(std::function<void(PrepRun&)> postcodes, std::function<void(PrepRun&)> companyList) {
    PostcodeStep() = std::move(postcodes);
    CompanyListStep() = std::move(companyList);
}

void PreparePostcodes(PrepRun& run) {
    if (PostcodeStep()) PostcodeStep()(run);
    else BuiltInPostcodes(run);
}

void PrepareCompanyList(PrepRun& run) {
    if (CompanyListStep()) CompanyListStep()(run);
    else BuiltInCompanyList(run);
}

// ---- Step 16: the year list ------------------------------------------------

void MarkYearPrepared(PrepRun& run) {
    // The row is the fiscal-year dialog's; without the list or the row nothing is written.
    if (!qz::db::Table::Exists(run.f.common, cf::YearList)) return;
    try {
        qz::db::Table t;
        t.Open(run.f.common, cf::YearList);
        // The year list is searched by the year as a number, unlike the tax scale, which is
        // searched by its text.
        if (t.FindKey({Value(run.f.year)})) {
            t.Edit();
            t.SetField("Transmisja", Value(1));
            t.Post();
        }
        t.Close();
    } catch (const std::exception& e) {
        // Turns an error of opening, finding or posting into the step failure that the frame
        // reports.
        throw StepFailed("Uwaga !", WritingMessage(e.what(), cf::YearList));
    }
}

// ---- The frame ---------------------------------------------------------------

std::vector<YearPrepStep> YearPrepSteps() {
    // The position in this list is the order of execution, and the name beside each function is
    // the table its failure is reported under.
    return {
        {cf::YearParams, PrepareYearParams},         {cf::Postcodes, PreparePostcodes},
        {cf::CompanyList, PrepareCompanyList},       {cf::Register, PrepareRegister},
        {cf::CloneRegister, PrepareCloneRegister},   {cf::Entries, PrepareEntries},
        {cf::Contractors, PrepareContractors},       {cf::Accounts, PrepareAccounts},
        {cf::SyntheticAccounts, PrepareSyntheticAccounts}, {cf::Journals, PrepareJournals},
        {cf::Phrases, PreparePhrases},               {"Skalapodqz.db", PrepareTaxScale},
        {cf::MonthCounters, PrepareMonthCounters},   {cf::InvoiceLinks, PrepareInvoiceLinks},
        {cf::InternalDocs, PrepareInternalDocs},     {cf::YearList, MarkYearPrepared},
        {cf::MaskGroups, PrepareMaskGroups},         {cf::Partners, PreparePartners},
    };
}

void RunSteps(PrepRun& run, const std::vector<YearPrepStep>& steps) {
    std::vector<qz::core::PrepStep> frame;
    // The closures hold references to `run` and to the elements of `steps`, not copies. Both
    // belong to the caller and outlast the call below; storing the frame for later use would leave
    // the references dangling.
    for (const auto& step : steps) frame.push_back({step.table, [&run, &step] { step.run(run); }});
    qz::core::RunPrepSteps(run, frame, cf::Register);
}

YearPrepReport PrepareYearFolder(WorkingContext& ctx) {
    PrepRun run(ctx, YearFolders::FromContext(ctx));
    // The folders are made before the check of PreparedYear, so one that was removed meanwhile is
    // created again even for a year already prepared.
    for (const std::string& folder : {run.f.yearFolder, run.f.common}) {
        if (!qz::os::MakeFolders(folder)) {
            std::string text = "Nie można utworzyć folderu : " + folder;
            // Without its folders no step could work, so the run ends here. The failure goes both
            // into the report and to the operator, and PreparedYear keeps its old value.
            run.report.failures.push_back({folder, text});
            qz::core::ShowWarning("Uwaga !", text);
            return run.report;
        }
    }
    // This early return leaves the tables untouched and sets alreadyPrepared, by which the caller
    // can tell it from a full run.
    if (ctx.PreparedYear == run.f.year) {
        run.report.alreadyPrepared = true;
        return run.report;
    }
    RunSteps(run, YearPrepSteps());
    if (run.report.Succeeded()) ctx.PreparedYear = run.f.year;
    return run.report;
}

}  // namespace qz::companies
