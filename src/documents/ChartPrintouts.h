#pragma once
// The chart of accounts' own printouts: 180 (current balances), 185 (chart of
// accounts) and 186 (synthetic accounts), the values their headers ask for, and
// the print menu of the chart window. The analysis printouts 150, 152 and 154,
// and the turnovers of one account belong to the account analysis; their
// commands are enabled when the program has it.
#include <string>
#include <string_view>
#include <vector>

#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Value.h"
#include "platform/report/DataSource.h"
#include "platform/report/Document.h"
#include "platform/report/Template.h"

namespace qz::documents {

// Whether the account analysis (report codes 150-154, turnovers of one account)
// can run: the program's launcher has its window.
bool AccountAnalysisAvailable();

struct ChartPrintItem {
    int code;
    std::string caption;
    bool enabled;
};
// The items of the chart's "&Drukuj" menu, in order; the analysis items are
// enabled only when the analysis is available.
std::vector<ChartPrintItem> ChartPrintItems(bool analysisAvailable);

// OPISWDR of the chart's printouts (180, 185, 186, 190); "" for another code.
std::string ChartReportDescription(int code, const qz::core::WorkingContext& c);
// The values the chart's reports ask for by name (letter case ignored); false for
// a name they do not set.
bool ChartReportVariable(const qz::core::WorkingContext& c, int code, std::string_view name, qz::db::Value& value);

// The template of 180, 185 or 186 over the data source "Konta" (fields SYMBOL,
// NAZWA and, for 180, STANWN, STANMA, ROZNICA).
qz::report::ReportTemplate ChartListTemplate(int code);
// Lays the printout out over the source with the working context's values.
qz::report::Document LayOutChartList(int code, qz::report::ReportDataSource& accounts,
                                     const qz::core::WorkingContext& c);

// The commands. Each shows the preview (Report's preview, replaceable in tests);
// 180 applies the chart, prints the accounts with a non-zero total and removes
// its filter afterwards; false when there was nothing to print.
bool PrintCurrentBalances(qz::data::ClientDataSet& accounts, qz::core::WorkingContext& c);
bool PrintChartOfAccounts(qz::data::ClientDataSet& accounts, qz::core::WorkingContext& c);
bool PrintSyntheticAccounts(const std::string& yearFolder, qz::core::WorkingContext& c);

}  // namespace qz::documents
