#pragma once
// The period turnovers that statement formulas are evaluated over: every entry
// of the year dated in the period (posted or not, no opening balance) adds its
// amount to the debit turnover of its debit account and to the credit
// turnover of its credit account. Feed the result to SumByPrefix (Formula.h).
#include <string>
#include <vector>

#include "core/Formula.h"

namespace qz::core {

// Reads the entries table of `yearFolder` for dateFrom..dateTo ("yyyy-mm-dd",
// both included) whose debit or credit account lies between "000-" and
// "999-ZZZZZZZZZZ". One row per account, sorted by symbol; accounts that differ
// only in letter case share one row, spelled as the last entry spelled it. An
// entry without a debit account adds only its credit side; an empty credit
// account collects under the empty symbol, which no formula item matches.
// Throws qz::db::DbError when the table cannot be read.
std::vector<AccountTurnover> CollectPeriodTurnovers(const std::string& yearFolder, const std::string& dateFrom,
                                                    const std::string& dateTo);

}  // namespace qz::core
