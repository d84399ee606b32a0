#pragma once
// The account analysis's print command as plain steps (collection, day-book
// check, Reja.db, year closing, title, printout) and its runs without a window:
// the trial balance that the JPK_KR file is built from runs through
// RunAccountAnalysisWithoutWindow(TrialBalance, ...).
#include <functional>
#include <string>
#include <vector>

#include "core/WorkingContext.h"
#include "platform/db/Value.h"
#include "platform/report/Document.h"
#include "platform/report/Template.h"
#include "settlements/AnalysisCollect.h"
#include "settlements/AnalysisRows.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::settlements {

// The caption of the window for a mode and period.
std::string AnalysisCaption(int mode, const qz::core::WorkingContext& c, const std::string& from,
                            const std::string& to);
// ReportTitle of the printout for a mode and the saved period.
std::string AnalysisReportTitle(int mode, const qz::core::WorkingContext& c, const std::string& from,
                                const std::string& to);
// The account range as the print command takes it from the two fields: blanks
// removed, "-" (or nothing) standing for the full range's end.
std::string NormalizedAccountFrom(const std::string& field);
std::string NormalizedAccountTo(const std::string& field);

struct AnalysisOutcome {
    int mode = TrialBalance;
    Collection collection;
    SummaryColumns columns;
    std::vector<RejaRow> rows;  // the rows written to Reja.db (none in mode 158)
    bool rowsWritten = false;
};

struct AnalysisRequest {
    int mode = TrialBalance;
    std::string accountFrom = FullRangeFrom, accountTo = FullRangeTo;
    std::string savedFrom, savedTo;            // the period after the period rules
    qz::data::ClientDataSet* chart = nullptr;  // the chart dataset (cdsKontaT), may be null
    std::function<void(int done, int total)> progress;
};

// The print command's data steps, in the window's order: collection, day-book
// check (full range), Reja.db (modes other than 158), the year closing when
// YearClosingMode is set (modes 150 and 154), ReportTitle. DateFrom/DateTo are
// put back to the saved period. Failures of the tables are reported, never thrown.
AnalysisOutcome RunAnalysisSteps(const AnalysisRequest& r, qz::core::WorkingContext& c);

// The printout of a run: the template, its values and the laid-out document.
qz::report::ReportTemplate AnalysisTemplate(int mode);
bool AnalysisReportVariable(const AnalysisOutcome& o, const qz::core::WorkingContext& c, const std::string& name,
                            qz::db::Value& value);
qz::report::Document LayOutAnalysis(const AnalysisOutcome& o, const qz::core::WorkingContext& c);
// Shows the preview (modal); after a trial balance TrialBalanceShown becomes true.
void PreviewAnalysis(const AnalysisOutcome& o, qz::core::WorkingContext& c);

// A run without the window, for callers that need only its results: the period
// rules on DateFrom/DateTo, the steps over AccountFrom..AccountTo, the preview
// when `preview`, and DateFrom/DateTo put back to the checked period.
// Example, the JPK_KR form before it reads Reja.db:
//   c.DateFrom = "2019-01-01"; c.DateTo = "2019-12-31";
//   c.AccountFrom = FullRangeFrom; c.AccountTo = FullRangeTo;
//   RunAccountAnalysisWithoutWindow(TrialBalance, &dm.cdsKontaT, c, false);
AnalysisOutcome RunAccountAnalysisWithoutWindow(int mode, qz::data::ClientDataSet* chart,
                                                qz::core::WorkingContext& c, bool preview);

}  // namespace qz::settlements
