#pragma once
// The financial-statement e-report of an annex as XML text (the published
// e-Sprawozdania schemas, version 1-2): one writer per annex, each a pure
// function of the records the balance-sheet form holds (the hand-off record,
// the year-end and year-start balance records with their subtotals, the
// income-statement record of the chosen variant, the introduction record, the
// period, the NIP and the report date). Writing the file is the caller's.
//
// The text is UTF-8 without a byte-order mark, every line ending in CR LF.
// Text values are escaped and stripped of characters XML cannot carry;
// amounts are rounded to grosze and written as plain decimals.
//
// Before writing, EReportFaults lists every value the schema needs that is
// empty or malformed, for the creation step to report.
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

// ---- The writers ---------------------------------------------------------------
std::string WriteEReportXmlOther(const EReportInput& in);      // annex 1
std::string WriteEReportXmlMicro(const EReportInput& in);      // annex 4
std::string WriteEReportXmlSmall(const EReportInput& in);      // annex 5
std::string WriteEReportXmlNonProfit(const EReportInput& in);  // annex 6
// The writer of in.annex.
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

// Annex 1's warning when the merger method is empty.
inline constexpr const char* MergerMethodCaption = "Uwaga - brak pola opisowego P6_B !";
std::string MergerMethodText();

// ---- The value rules, shared by the four writers ----------------------------------
// Shortest plain decimal of the amount rounded to grosze: 1234.5, 0, -20.
std::string EReportAmountText(double x);
// The change amount KwotaB1: current minus previous, rounded to grosze.
double EReportChange(double current, double previous);
// Whether a position with these two amounts is written (|A| + |B| > 0.001).
bool EReportNonzero(double current, double previous);
// The voivodeship as the report names it: lower case, first letter capital.
std::string EReportVoivodeship(std::string_view text);
// A text value: &, <, > escaped, characters XML cannot carry dropped.
std::string EReportText(std::string_view text);
// The company name: &, double quote and ";" removed, then as EReportText.
std::string EReportCompanyName(std::string_view text);
// Whether the code is a PKD subclass of the official list ("6920Z").
bool IsPkdSubclass(std::string_view code);

}  // namespace qz::statements
