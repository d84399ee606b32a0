#pragma once
// Year closing: after a trial balance (or analytical ledger) run with
// YearClosingMode set, the closing balances of the analytic accounts are written
// to "BZ_<year>.XML" in the year folder, from which the next year's
// opening-balance document is filled by the document form's import.
#include <string>
#include <vector>

#include "core/WorkingContext.h"
#include "settlements/AnalysisRows.h"

namespace qz::settlements {

struct ClosingRow {
    std::string konto;
    double liczba3 = 0;  // debit balance
    double liczba4 = 0;  // credit balance
};

// The closing rows of the analytic accounts ("B.Z."), with a balance above 0.001
// on either side, without the accounts 4.., 5.., 7.. and the sub-accounts of
// 699-99; in ascending order of the account.
std::vector<ClosingRow> ClosingRows(const std::vector<RejaRow>& rows);

// "BZ_" + year + ".XML".
std::string ClosingBalanceFileName(const std::string& yearText);

// Writes the closing-balance packet (Konto string 20, Liczba3 r8, Liczba4 r8,
// Tekst3 string 25, "B.Z." in every row). The file is written under a temporary
// name and replaces the old one only when complete; what an earlier write of the
// name ended half-way left beside it is removed first. Throws on failure.
void WriteClosingBalanceFile(const std::string& path, const std::vector<ClosingRow>& rows);

// The closing step of a run: clears YearClosingMode; in December writes the file
// of the year folder and tells the operator what to do next, otherwise refuses.
// A run over a narrowed account range (`wholeChart` false) is refused too: the
// file would leave out every account outside the range. So is a run whose rows
// counted changes that wait and were not stored (`entriesStored` false): the file
// would not agree with the year's entries. True when the file was written.
bool RunYearClosing(const std::vector<RejaRow>& rows, qz::core::WorkingContext& c, bool wholeChart = true,
                    bool entriesStored = true);

}  // namespace qz::settlements
