#pragma once
// Preparation of a company's year folder: makes sure the chosen year's folder
// holds every table the data module opens, and keeps the shared tables outside
// it (the tax scale in -PARAM-, the company list in SYSTEM, the year list in
// WSPOLNY). For each table, in a fixed order, an existing table is left alone;
// a missing one is built from its declaration and filled by the first rule that
// applies: convert a table of an old layout lying in the same folder, carry the
// table over from the previous year's folder, or seed default rows.
//
// Every table that is built and filled is written in a staging folder and moved
// into place only when complete, so a failure never leaves a half-built table.
// A step that fails is reported (its table's name and the engine's text) and the
// following steps still run; PreparedYear is set only when every step succeeded,
// so the next preparation retries whatever failed.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/WorkingContext.h"
#include "core/YearPrepFrame.h"

namespace qz::companies {

// The folders one preparation works in, built from the working context.
struct YearFolders {
    int year = 0;
    std::string yearText;      // "2019": folder names and ROK keys
    std::string company;       // CompanyDataPath
    std::string yearFolder;    // company + year
    std::string previousYear;  // company + (year - 1)
    std::string common;        // company + "WSPOLNY"
    std::string system;        // RqRootFolder + SystemFolderName
    std::string param;         // RqRootFolder + "-PARAM-"

    static YearFolders FromContext(const qz::core::WorkingContext& c);
};

using qz::core::StepFailure;
using qz::core::YearPrepReport;

// The running preparation, handed to every step: folders, working context and
// the messages. Steps throw on failure; the frame reports and goes on.
class PrepRun : public qz::core::PrepReporter {
public:
    PrepRun(qz::core::WorkingContext& ctx, YearFolders folders)
        : PrepReporter(folders.previousYear), ctx(ctx), f(std::move(folders)) {}

    qz::core::WorkingContext& ctx;
    YearFolders f;
};

using qz::core::CreationMessage;
using qz::core::DeletionMessage;
using qz::core::OpeningMessage;
using qz::core::StepFailed;
using qz::core::WideningMessage;
using qz::core::WritingMessage;

// The table steps, in their order. Each may be run on its own (tests do).
void PrepareYearParams(PrepRun& run);       // 1  Paramqz.db
void PreparePostcodes(PrepRun& run);        // 2  Miastau.db
void PrepareCompanyList(PrepRun& run);      // 3  Uzytk_QZ.db
void PrepareRegister(PrepRun& run);         // 4  Rejestrqz.db, counters handed to the context
void PrepareCloneRegister(PrepRun& run);    // 5  RejestrKlon.db
void PrepareEntries(PrepRun& run);          // 6  Notyqz.db, LastEntryId
void PrepareContractors(PrepRun& run);      // 7  Klienciqz.db
void PrepareAccounts(PrepRun& run);         // 8  Kontaqz.db
void PrepareSyntheticAccounts(PrepRun& run);// 9  Kontsyntqz.db
void PrepareJournals(PrepRun& run);         // 10 Dzienniqz.db
void PreparePhrases(PrepRun& run);          // 11 Dopisz.db
void PrepareTaxScale(PrepRun& run);         // 12 Skalapodqz.db
void PrepareMonthCounters(PrepRun& run);    // 13 NrRejMc.db
void PrepareInvoiceLinks(PrepRun& run);     // 14 Fakt_kontrahn.db, rebuilt on every run
void PrepareInternalDocs(PrepRun& run);     // 15 Dok_wewn.db
void MarkYearPrepared(PrepRun& run);        // 16 Lataksqz.db
void PrepareMaskGroups(PrepRun& run);       // 17 Konta_maski_gr.db
void PreparePartners(PrepRun& run);         // 18 Kprwlas.db

struct YearPrepStep {
    const char* table;
    std::function<void(PrepRun&)> run;
};
// The steps in the order they run.
std::vector<YearPrepStep> YearPrepSteps();

// The postal codes and the company list (steps 2 and 3) belong to the company
// list's unit, which may install its own steps here. Until it does, the company
// list is made by shared/CompanyList (EnsureCompanyList), and a missing postal-code
// table is filled from the previous year or the SYSTEM master, always with the
// code "34-500" (the old system table Miastauz.db is not read).
void SetCompanyListSteps(std::function<void(PrepRun&)> postcodes, std::function<void(PrepRun&)> companyList);

// The whole preparation for the company and year of the working context.
// Creates the year folder and WSPOLNY when missing; stops there when
// PreparedYear already names the year; otherwise runs every step and sets
// PreparedYear only when all of them succeeded.
YearPrepReport PrepareYearFolder(qz::core::WorkingContext& ctx);

// Runs the given steps with failure reporting (tests use it to run a part).
void RunSteps(PrepRun& run, const std::vector<YearPrepStep>& steps);

}  // namespace qz::companies
