#pragma once
// Partners' monthly income-tax advances on the scale (PIT-5) and at the linear
// rate (PIT-5L): the two variants' tables, the cumulative computation of a month
// row, the health-contribution fill, the saving of a month with the carry-forward
// into the next month's row, and the company's revenue and costs taken from the
// books through the formula rows.
//
// The computation is a pure function of a row's stored values and the scale row
// (or the linear rate); the month dataset's calculated-field handler and the
// tests call the same function.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/Formula.h"
#include "core/PeriodTurnovers.h"
#include "platform/db/TableDef.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::taxfiles {

struct Pit5Variant {
    bool linear;
    const char* declaration;  // "PIT-5" / "PIT-5L"
    const char* formulaFile;  // "Pit5Fv1.db" / "Pit5LFv1.db"
    const char* monthFile;    // "Pit5w1W.db" / "Pit5Lw1W.db"
    int reportCode;           // 205 / 206
};
const Pit5Variant& Pit5Scale();
const Pit5Variant& Pit5Linear();

// The table layouts of a variant.
qz::db::TableDef Pit5FormulaLayout(const Pit5Variant& v);
qz::db::TableDef Pit5MonthLayout(const Pit5Variant& v);
// Creates the variant's formula table in `folder` when it is missing, with its rows
// C1 (revenue) and C2 (costs) and empty formulas: both rows or no table. Throws
// DbError when it could not be made.
void EnsurePit5FormulaTable(const std::string& folder, const Pit5Variant& v);
// The calculated fields of a variant, in computing order.
const std::vector<std::string>& Pit5CalcFields(const Pit5Variant& v);

// The scale row of the year (Skalapodqz.db).
struct TaxScale {
    double prog1 = 0, prog2 = 0, proc1 = 0, proc2 = 0, proc3 = 0, reducing = 0;  // ULGAPOD12X
};
// Reads the year's scale row from the parameter folder; false when there is none.
bool ReadTaxScale(const std::string& paramFolder, const std::string& yearText, TaxScale& scale);

// A row's stored number by field name (an empty field counts as 0).
using StoredValue = std::function<double(std::string_view field)>;
using Pit5Values = std::map<std::string, double, std::less<>>;

// The calculated fields of a PIT-5 row on the scale.
Pit5Values ComputePit5(const StoredValue& stored, const TaxScale& scale);
// The calculated fields of a PIT-5L row at the linear rate (percent).
Pit5Values ComputePit5L(const StoredValue& stored, double ratePercent);

// The month's health contribution: 7.75 % of the base, to grosze.
double HealthContribution(double base);

// A month in two digits ("03").
std::string Pit5MonthText(int month);
// The key of a partner's month row: FOLDERNIP "_" month in two digits.
std::string Pit5RowKey(const std::string& folderNip, int month);

// Adds the variant's calculated fields to a closed month dataset (declared from
// the month layout) and installs the handler: PIT-5 reads the scale through
// `scale` (nullptr: every scale value 0), PIT-5L the rate through `rate`.
void InstallPit5CalcFields(qz::data::ClientDataSet& ds, const Pit5Variant& v, const TaxScale* scale,
                           const double* rate);

// The state of one form's run that the saving and the import share.
struct Pit5RunState {
    int entryMonth = 0;
    int currentMonth = 0;
    std::string partnerName, partnerNip, partnerRegon, folderNip, companyName, partnerPlace;
    std::string partnerTown;  // MIASTO of the partner's row: the town the partner lives in
    double handOffShare = 0;
    std::string currentRowKey;
    double companyRevenue = 0, companyCosts = 0;
    double rowShare = 0;
    bool monthLoaded = false;
    bool declarationPrinted = false;
    double amountToPay = 0;
};

// Saves the month: posts the current month's row (partner NIP and REGON, NRMC)
// and carries D32STRUB, CALCE34ROK, CALCZDRROK and CALCZALROK with the share into
// the next month's row (made when missing; none after December). Nothing when no
// month is loaded; only the warning of a month change when another month was
// loaded last. The rows are in `months` (positioned again on the current row);
// the caller applies them. Messages go through the message port. Returns whether
// the month was saved.
bool CarryPit5MonthForward(qz::data::ClientDataSet& months, Pit5RunState& st);

// The period turnovers are collected by the core, as for every statement.
using qz::core::CollectPeriodTurnovers;

struct Pit5FormulaRow {
    int wiersz = 0;
    std::string formula;
};
struct Pit5CompanyTotals {
    double revenue = 0;  // row 1
    double costs = 0;    // row 2
    bool bracketError = false;
};
// Evaluates the formula rows in order over the turnovers; a bracket error stops
// the later rows. The formula messages go through the message buffer.
Pit5CompanyTotals EvaluatePit5Formulas(const std::vector<Pit5FormulaRow>& rows,
                                       const std::vector<qz::core::AccountTurnover>& turnovers);

// The partner's share of an amount, to grosze.
double PartnerShareOf(double amount, double sharePercent);

}  // namespace qz::taxfiles
