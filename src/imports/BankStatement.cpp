/*
 * Turns the bytes of a statement file into rows of 25 cells in two steps: reading and cleaning the
 * lines, then splitting them. The steps share no state, so the caller passes the lines on itself
 * and looks at the problem first, because a binary file gives no lines.
 */
#include "imports/BankStatement.h"

#include "platform/os/Text.h"
#include "shared/CsvSplit.h"

namespace qz::imports {

namespace {

void CutFirst(std::string& s, std::string_view label, std::string_view mark) {
    const auto at = s.find(label);
    if (at != std::string::npos) s.replace(at, label.size(), mark);
}

}  // namespace

std::string CleanBankLine(std::string_view line) {
    // Upper-casing comes first because the labels below are matched in capitals.
    std::string s = qz::os::UpperCaseAllLetters(line);
    for (const char* label : {"RACHUNEK NADAWCY: ", "RACHUNEK ODBIORCY: ", "NAZWA NADAWCY: ", "NAZWA ODBIORCY: ",
                              "ADRES NADAWCY: ", "ADRES ODBIORCY: "})
        CutFirst(s, label, "");
    CutFirst(s, "RACHUNEK KONTRAHENTA: ", "[RK:]");
    CutFirst(s, "NAZWA I ADRES KONTRAHENTA: ", "[NK:]");
    return s;
}

int BankColumnWidth(int column) { return column >= 3 && column <= 5 ? 150 : 100; }

BankStatementFile ReadBankStatement(std::string_view bytes) {
    BankStatementFile f;
    if (qz::shared::LooksBinary(bytes)) {
        f.problem = BankReadProblem::Binary;
        return f;
    }
    for (auto& line : qz::shared::ReadCsvLines(bytes)) f.lines.push_back(CleanBankLine(line));
    return f;
}

BankSplit SplitBankStatement(const std::vector<std::string>& lines) {
    BankSplit out;
    auto table = qz::shared::SplitCsv(lines, qz::shared::CsvVariant::Bank);
    out.separatorFound = table.separator.sep != 0;
    for (auto& fields : table.rows) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i] = qz::os::LeftChars(fields[i], static_cast<std::size_t>(BankColumnWidth(static_cast<int>(i) + 1)));
        // Short rows are filled up with empty cells and cells past the 25th are dropped, so each
        // row can be indexed as Kol1..Kol25.
        fields.resize(25);
        out.rows.push_back(std::move(fields));
    }
    return out;
}

}  // namespace qz::imports
