#pragma once
// The cash report (ReportCode 156) and the bank statement (157) of one cash or
// bank account for a span of days of the working month: the opening balance
// (the opening-balance document and the year's entries before the span), the
// span's receipts and payments line by line, and the closing balance.
#include <functional>
#include <string>
#include <vector>

#include "core/WorkingContext.h"
#include "platform/db/Value.h"
#include "platform/report/Document.h"
#include "platform/report/Template.h"

namespace qz::settlements {

// One print line: one side of an entry on the account within the span.
struct CashLine {
    std::string accountClass;  // DKONTOKOD: account, "_", entry class
    std::string account;       // DKONTO
    double receipt = 0;        // DKWOTAWN
    double payment = 0;        // DKWOTAMA
    std::string date;          // DDATA: the document date
    std::string document;      // DDOWOD
    std::string description;   // DUWAGI1
};

struct CashReport {
    std::vector<CashLine> lines;  // in the order of their dates
    double openingWn = 0, openingMa = 0;  // PPOCZWN, PPOCZMA
    double spanWn = 0, spanMa = 0;        // PODDOWN, PODDOMA
    int receipts = 0, payments = 0;       // LiczbaKP, LiczbaKW
    // C01..C06: opening, span and closing balances, each on its side, rounded.
    double c[7] = {};
    bool HasLines() const;
    double ClosingWn() const { return openingWn + spanWn; }  // CKONCWN
    double ClosingMa() const { return openingMa + spanMa; }  // CKONCMA
};

// The synthetic account whose sides count: CashAccount for 156, BankAccount for 157.
std::string CashReportPrefix(int reportCode, const qz::core::WorkingContext& c);

// Builds the report over the year folder for AccountFrom (entries whose debit or
// credit account begins with it) from the year's start to DateTo, the span being
// DateFrom..DateTo. Only posted documents dated up to DateTo count; an entry
// without a header is reported. `progress` is called every 10 entries.
CashReport BuildCashReport(int reportCode, const qz::core::WorkingContext& c,
                           const std::function<void(int done, int total)>& progress = {});

// The printout frxRepRapKas156 and its values.
qz::report::ReportTemplate CashReportTemplate();
bool CashReportVariable(const CashReport& r, int reportCode, const qz::core::WorkingContext& c,
                        const std::string& name, qz::db::Value& value);
qz::report::Document LayOutCashReport(const CashReport& r, int reportCode, const qz::core::WorkingContext& c);
// Shows the preview (modal).
void PreviewCashReport(const CashReport& r, int reportCode, const qz::core::WorkingContext& c);

}  // namespace qz::settlements
