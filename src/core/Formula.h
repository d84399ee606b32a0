#pragma once
// Statement formulas: the bracketed items ("[" sign code prefix "]") that say
// which accounts feed a position of an income statement, a balance sheet or a
// tax-advance form, and how. One pure evaluator over period turnovers, shared by
// every statement; the working-context procedures below are a thin adaptor that
// keeps the program-wide formula variables and shows the error messages.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::core {

// Summed debit (Wn) and credit (Ma) turnovers of the period.
struct Turnover {
    double wn = 0;
    double ma = 0;
};

// Gives the period turnovers summed over every account whose symbol begins with
// the prefix. The evaluator never asks for an empty prefix.
using TurnoverLookup = std::function<Turnover(std::string_view prefix)>;

// One account's turnovers of the period.
struct AccountTurnover {
    std::string account;
    double wn = 0;
    double ma = 0;
};
// A lookup over a list of accounts: the prefix is compared case-sensitively from
// the first character; an empty prefix matches no account.
TurnoverLookup SumByPrefix(std::vector<AccountTurnover> accounts);

// Selectors of the five codes; 99 marks an item that cannot be read.
enum FormulaSelectorCode { SelSAL = 0, SelSWN = 1, SelSMA = 2, SelOWN = 3, SelOMA = 4, SelUnreadable = 99 };

enum class FormulaErrorKind {
    None,
    Code,     // an unknown code: the position keeps the items read before it
    Bracket,  // a missing or misplaced bracket: all further positions stop
};

struct FormulaItemValue {
    std::string written;  // the item as written, with its brackets
    int sign = 1;
    int selector = 0;
    std::string prefix;
    double value = 0;     // what the item added to the position
};

struct FormulaResult {
    bool computed = false;  // false for an empty formula: the position is not computed
    double value = 0;       // the sum of the items read
    FormulaErrorKind error = FormulaErrorKind::None;
    std::string badItem;    // Code: the item as written
    std::string remaining;  // Bracket: the unread rest of the formula
    std::vector<FormulaItemValue> items;
};

// Evaluates one position's formula. Blanks, commas and semicolons are ignored;
// text outside brackets adds nothing.
FormulaResult EvaluateFormula(std::string_view formula, const TurnoverLookup& turnovers);

// The formula without blanks, commas and semicolons.
std::string RemoveBlanksCommasSemicolons(std::string_view text);

// The texts of the two error messages ("\r" breaks the lines).
inline constexpr const char* BracketErrorCaption = "Uwaga błąd !";
inline constexpr const char* CodeErrorCaption = "Uwaga !";
std::string BracketErrorText(std::string_view positionLabel, std::string_view remainingFormula);
std::string CodeErrorText(std::string_view item);

// Shows the error of a result, if any, through the message buffer.
void ReportFormulaError(const FormulaResult& result, std::string_view positionLabel);

// --- Working-context adaptor -------------------------------------------------
// Reads the item that starts at FormulaItemCount in FormulaText: sets
// FormulaCursor, FormulaSign, FormulaSelector and FormulaAccountMask, or reports
// the error and sets FormulaSelector to 99 (a bracket error also sets
// FormulaError and clears FormulaItemCount).
void ReadFormulaItem(std::string_view positionLabel);
// Adds the current item's value to PositionValue1 by FormulaSelector.
void AddFormulaItemValue();
// Computes one position the way every evaluating window does: runs the items
// of the formula through the variables above, showing the error messages, and
// returns PositionValue1 (0 for an empty formula, which is not computed).
// onRunningValue, when given, receives the running sum after every item.
double EvaluatePositionFormula(std::string_view positionLabel, std::string_view formula,
                               const TurnoverLookup& turnovers,
                               const std::function<void(double)>& onRunningValue = {});

}  // namespace qz::core
