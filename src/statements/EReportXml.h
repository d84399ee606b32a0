#pragma once
// The financial-statement e-report of an annex as XML text (the published
// e-Sprawozdania schemas, version 1-2): one writer over a description of each
// annex, a pure function of the records the balance-sheet form holds (the
// hand-off record, the year-end and year-start balance records with their
// subtotals, the income-statement record of the chosen variant, the
// introduction record, the period, the NIP and the report date). Writing the
// file is the caller's.
//
// The text is UTF-8 without a byte-order mark, every line ending in CR LF.
// Text values are escaped and stripped of characters XML cannot carry;
// amounts are rounded to grosze and written as plain decimals.
//
// Before writing, EReportFaults lists every value the schema needs that is
// empty, too long, malformed or beyond the schema's digits, each text judged
// as it will be written, for the creation step to report; EReportImbalances
// names the columns whose assets and liabilities differ, for a warning.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Value.h"
#include "statements/Annex.h"
#include "statements/AnnexIncomeRecords.h"
#include "statements/BalancePositions.h"

namespace qz::statements {

// The company fields of the hand-off record the report names.
struct EReportCompany {
    std::string name;         // NAZWAU
    std::string voivodeship;  // WOJEWU
    std::string district;     // POWIATU
    std::string commune;      // Gmina
    std::string town;         // Miejsc
    std::string street;       // Ulica
    std::string house;        // Nrdom
    std::string flat;         // Nrlok
    std::string postcode;     // KODP
    std::string postOffice;   // POCZTAU
};

struct EReportInput {
    Annex annex = Annex::Other;
    EReportCompany company;
    std::string dateFrom;    // the period, "yyyy-mm-dd"
    std::string dateTo;
    std::string nipDigits;   // the company NIP without separators
    std::string reportDate;  // the report date, "yyyy-mm-dd"
    BalanceAmounts yearEnd;    // with the subtotals computed
    BalanceAmounts yearStart;  // with the subtotals computed
    // The income-statement record of the variant the introduction record's
    // RZiS_v picks (EReportStatement): "A" + position current, "B" + position previous.
    IncomeAmounts income;
    // The introduction record, field by name (ReadFirstRecord).
    std::map<std::string, qz::db::Value> intro;
};

// Fills the records of `in` (balance records, introduction record and the
// income-statement record of the variant it names) from the annex's tables in
// the year folder. Throws qz::db::DbError when a table cannot be read.
void LoadEReportRecords(EReportInput& in, const std::string& yearFolder);

// The introduction record's value of a field (letter case disregarded), nullptr when missing.
const qz::db::Value* EReportIntroValue(const EReportInput& in, std::string_view field);
// Its text ("" when missing) and its whole number (0 when missing, empty or no number).
std::string EReportIntroText(const EReportInput& in, std::string_view field);
long long EReportIntroInt(const EReportInput& in, std::string_view field);

// ---- The writer -----------------------------------------------------------------
// The report of in.annex: one writer over a description of each annex.
std::string WriteEReportXml(const EReportInput& in);

// ---- The check before writing ----------------------------------------------------
struct EReportFault {
    std::string item;  // the element or field concerned ("Powiat", "P_1D", "DataOdOgr")
    std::string text;  // what is wrong, for the operator
    bool warningOnly = false;  // the file is valid without it (annex 1's merger method)
};
std::vector<EReportFault> EReportFaults(const EReportInput& in);
// The faults as one message text, one per line ("" when there are none).
std::string EReportFaultsText(const std::vector<EReportFault>& faults);

// The balance sheet's total assets and total liabilities and equity of a
// column whose two totals differ by a grosz or more.
struct EReportImbalance {
    bool yearEnd = true;  // the year-end column (KwotaA); false: the year start (KwotaB)
    double assets = 0;
    double liabilities = 0;
};
std::vector<EReportImbalance> EReportImbalances(const EReportInput& in);
inline constexpr const char* ImbalanceCaption = "Uwaga - bilans nie bilansuje się !";
std::string EReportImbalanceText(const std::vector<EReportImbalance>& imbalances);

// Annex 1's warning when the merger method is empty.
inline constexpr const char* MergerMethodCaption = "Uwaga - brak pola opisowego P6_B !";
std::string MergerMethodText();

// ---- The value rules, shared by the four writers ----------------------------------
// Shortest plain decimal of the amount rounded to grosze: 1234.5, 0, -20.
std::string EReportAmountText(double x);
// The change amount KwotaB1: current minus previous, rounded to grosze.
double EReportChange(double current, double previous);
// Whether the amount, as written, fits the schema's amounts: at most 18 digits
// (2 of them after the point); never for an infinite or not-a-number value.
bool EReportAmountFits(double x);
// An amount the operator types into an edit of the balance-sheet forms, read as
// every field of grosze reads it; `refusal` says why the text cannot be stored
// under `field`: it is no amount, it holds more than two decimals, or no table
// (and no report's 18 digits) holds it. An empty text is 0 and `empty`.
struct FormAmount {
    bool empty = false;
    double value = 0;
    std::string refusal;
};
FormAmount ReadFormAmount(std::string_view typed, const std::string& field);
// Every amount the annex's file holds in its positions and notes: the element,
// the column ("KwotaA", "KwotaB", "KwotaB1", "RB", "RP") and the value.
struct EReportAmount {
    std::string item;
    std::string column;
    double value = 0;
};
std::vector<EReportAmount> EReportAmounts(const EReportInput& in);
// Whether a position with these two amounts is written (|A| + |B| > 0.001).
bool EReportNonzero(double current, double previous);
// The voivodeship as the report names it: lower case, first letter capital.
std::string EReportVoivodeship(std::string_view text);
// A text value: &, <, > escaped, characters XML cannot carry dropped.
std::string EReportText(std::string_view text);
// The company name: &, double quote and ";" removed, then as EReportText.
std::string EReportCompanyName(std::string_view text);
// A text value as the file's reader sees it, which is what the schema's length
// limits count: the characters XML carries, each line end (CR LF, CR or LF)
// one line feed.
std::u32string EReportValueChars(std::string_view text);
// Whether the code is a PKD subclass of the official list ("6920Z").
bool IsPkdSubclass(std::string_view code);

}  // namespace qz::statements
