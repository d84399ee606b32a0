#pragma once
// Balance confirmations (report 190): one page per receivables account at the end
// of the fiscal year, built in the work table Potwsald.db of the company folder.
#include <string>
#include <vector>

#include "core/DataModule.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/TableDef.h"
#include "platform/report/DataSource.h"
#include "platform/report/Document.h"
#include "platform/report/Template.h"

namespace qz::documents {

inline constexpr const char* ConfirmationsFile = "Potwsald.db";
qz::db::TableDef ConfirmationLayout();

// Allowed only with the fiscal year's last month loaded; otherwise the refusal
// text (the caller shows it under "Uwaga !").
bool ConfirmationMonthAllowed(const qz::core::WorkingContext& c, std::string* refusal = nullptr);
// DateFrom, DateTo (and LastDayOfMonth, ReportMonthText) of the fiscal year.
void SetConfirmationPeriod(qz::core::WorkingContext& c);
// The chart filter: the receivables range, and with `all` false only accounts with a total.
std::string ConfirmationFilter(const std::string& receivablesAccount, bool all);

struct ConfirmationRow {
    std::string konto, nazwaKta;
    double saldoWn = 0, saldoMa = 0;
    std::string nazwa, adres, nip;
};
// The addressee's address: postcode, city, street and house number, each followed
// by a blank, then "/" and the flat number when there is one.
std::string AddresseeAddress(const std::string& kod, const std::string& miasto, const std::string& ulica,
                             const std::string& nrdom, const std::string& nrlok);
// A row per visible account of the (filtered) chart in symbol order; with `all`
// false accounts without totals are skipped. A missing contractor is reported once
// per account and the row is written without an addressee. ContractorNip is set
// as it goes.
std::vector<ConfirmationRow> BuildConfirmationRows(qz::data::ClientDataSet& accounts,
                                                   qz::data::ClientDataSet& contractors, bool all,
                                                   qz::core::WorkingContext& c);
// Creates Potwsald.db anew in the company folder and writes the rows (a failure to
// create is reported and the rows are not written).
bool WriteConfirmationTable(const std::string& companyFolder, const std::vector<ConfirmationRow>& rows);
// The rows of Potwsald.db in the order of its "Kontox" index.
std::vector<ConfirmationRow> ReadConfirmationTable(const std::string& companyFolder);

// The confirmation template over the data source "Potw" (fields of Potwsald.db).
qz::report::ReportTemplate ConfirmationTemplate();
qz::report::Document LayOutConfirmations(const std::vector<ConfirmationRow>& rows, const qz::core::WorkingContext& c);

// The "&7   190" command: the month check, the period, the question (all accounts
// or only those needing a confirmation), the rows, the table and the preview.
// The chart stays filtered to the receivables range. False when nothing printed.
bool RunBalanceConfirmations(qz::core::TDM& dm, qz::core::WorkingContext& c);

}  // namespace qz::documents
