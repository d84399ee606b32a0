#pragma once
// Reading a bank statement file: its lines decoded and upper-cased, the
// descriptive labels some banks write before their fields cut out (the PKO BP
// counterparty labels turned into the marks "[RK:]" and "[NK:]"), and the split
// rows with their columns cut to the widths of the split grid.
#include <string>
#include <string_view>
#include <vector>

namespace qz::imports {

// One line upper-cased, the six labels cut out and the two marks put in, each at
// its first occurrence only.
std::string CleanBankLine(std::string_view line);

// Width of split column n (1..25): 150 for columns 3 to 5, else 100.
int BankColumnWidth(int column);

enum class BankReadProblem { None, Binary };

struct BankStatementFile {
    BankReadProblem problem = BankReadProblem::None;
    std::vector<std::string> lines;  // cleaned, non-empty
};
BankStatementFile ReadBankStatement(std::string_view fileBytes);

// The split rows of the cleaned lines (no separator: no rows, separatorFound false).
struct BankSplit {
    bool separatorFound = false;
    std::vector<std::vector<std::string>> rows;  // Kol1..Kol25, cut to their widths
};
BankSplit SplitBankStatement(const std::vector<std::string>& lines);

}  // namespace qz::imports
