#pragma once
// Conversion of the split rows of a bank statement into staged transactions: a
// non-negative amount, the debit (WN) and credit (MA) accounts chosen by the
// direction of the money, and the counterparty's account number in the spaced
// 26-digit form, through which the contractor and its analytic account are found.
// Also the writing of the staging table and the export to BankImp30.db.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imports/BankImportTables.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::imports {

struct StagedBankLine {
    int id = 0;
    int wyb = 0;
    std::string rachBnk, dataTr, opis1, opis2, opis3, opis4;
    double kwota = 0;
    std::string wn, ma;
    std::string document;  // the cash and exchange-difference lists' document (KP1, KURS)
    bool operator==(const StagedBankLine&) const = default;
};

struct BankLedgerAccounts {
    std::string receivables = "200";
    std::string payables = "201";
    std::string bank = "130";
};

// What the contractor search for bank lines is shown.
struct BankSearchRequest {
    std::string text1, text2, text3;  // the row's descriptions
    std::string account;              // the row's spaced account number
    std::string amountText;           // the amount, grouped (negative for a payment)
    bool credit = false;              // true: money comes in
};

struct BankConversionPorts {
    // A warning with OK, and a Yes/No question (true = Yes); "\r" breaks lines.
    std::function<void(const std::string& caption, const std::string& text)> warn;
    std::function<bool(const std::string& caption, const std::string& text)> ask;
    // The contractor search: the chosen contractor's symbol, or "" when none was
    // chosen. Unset while the program has no search: an unknown account then keeps
    // the bare prefixes, without a question.
    std::function<std::string(const BankSearchRequest&)> searchContractor;
    // Finds or creates the analytic account proposed (with the contractor's name);
    // its symbol when it exists or was created.
    std::function<std::optional<std::string>(const std::string& proposed, const std::string& name)> findOrCreateAccount;
};

struct BankConversionResult {
    std::vector<StagedBankLine> rows;
    bool readingError = false;     // an amount or a date was refused: the rows before it stay
    bool stoppedByOperator = false;
};

// The spaced account number of an account column ("" when it is not one).
std::string BankAccountFromColumn(std::string text, bool pkoMarks);

// Converts the split rows (Kol1..Kol25 each) with the template's columns. The
// contractors (the data module's cdsKlienciT, may be null) learn account numbers
// and analytic accounts; their changes are applied to their table. A refusal
// names a row by its number in rowNumbers, the number the grid of split rows shows
// (the file's numbering, kept after rows are deleted); without them 1, 2, ...
BankConversionResult ConvertBankRows(const std::vector<std::vector<std::string>>& rows, int templateNumber,
                                     const BankColumns& columns, const BankLedgerAccounts& accounts,
                                     qz::data::ClientDataSet* contractors, const BankConversionPorts& ports,
                                     const std::vector<int>& rowNumbers = {});

// Prepares the proposed analytic account and, when the chart lacks it, opens the
// chart of accounts in its adding mode (through the launcher, ListCaller 2). Sets
// SelectedAccountSymbol and DialogConfirmed; gives the symbol when confirmed.
std::optional<std::string> FindAccountOrContractor(const std::string& proposed, const std::string& contractorName,
                                                   qz::data::ClientDataSet& chart);

// The staging table Bankimp30_rob.db rebuilt with the rows. Throws DbError.
void WriteBankStaging(const std::string& companyFolder, const std::vector<StagedBankLine>& rows);
// BankImp30.db replaced by the rows, numbered anew from 1: the new table is
// written whole beside the old one and then renamed over it, so a failure leaves
// the old table as it was. Throws DbError.
void ExportBankLines(const std::string& companyFolder, const std::vector<StagedBankLine>& rows);
// The rows of a bank table (converted: BankImp30.db, else the staging table);
// none when the table does not exist.
std::vector<StagedBankLine> ReadBankLines(const std::string& companyFolder, bool converted);

}  // namespace qz::imports
