#pragma once
// The three lists of imported lines that the document form opens for its
// document's register group: the bank list (30), the exchange-difference list
// (40) and the cash list (60). One window serves the three (TBankImpO); what
// differs between them is their profile below: the table in the company
// folder, the captions, the grid's columns, the date rule and the entry's
// description. Rows of the three tables are read into StagedBankLine.
#include <string>
#include <vector>

#include "imports/BankConversion.h"
#include "platform/db/TableDef.h"

namespace qz::imports {

inline constexpr const char* kCashImportFile = "KasaImp60.db";
inline constexpr const char* kExchangeImportFile = "NBPimp40.db";

struct ImportListProfile {
    int group = 30;
    const char* caption = "";        // window caption
    const char* tableFile = "";      // table in the company folder
    const char* documentField = "";  // field of the line's document ("" for the bank list)
    const char* readCaption = "";    // the read command
    const char* allCaption = "";     // the "tick all" check box
    std::vector<std::string> headers;
    bool bank() const { return group == 30; }
};

// The profile of register group 30, 40 or 60; nullptr for any other group.
const ImportListProfile* ImportListOf(int group);

// The layout of a list's table (the bank list: BankTransactionsLayout(true)).
qz::db::TableDef ImportListLayout(const ImportListProfile& p);

// The rows of a list's table in the order of ID; none when the table does not exist.
std::vector<StagedBankLine> ReadImportLines(const std::string& companyFolder, const ImportListProfile& p);

// Replaces a list's table by the rows, numbered anew from 1. The new table is
// written whole beside the old one and renamed over it, so a failure leaves the
// old rows as they were. Throws qz::db::DbError, also for rows CheckImportLines
// refuses.
void ReplaceImportLines(const std::string& companyFolder, const ImportListProfile& p,
                        const std::vector<StagedBankLine>& rows);

// What every table of imported lines holds, checked before one is written: an
// amount in whole grosze (the exchange differences, group 40, excepted: the add-in
// computes them finer) and a date written in digits naming a day. Throws
// qz::db::DbError naming the first row (its place among the rows, from 1) that does not.
void CheckImportLines(const std::vector<StagedBankLine>& rows, int group);

// The date text D of a cash or exchange-difference row: the day its date names
// (ReadFileDate) as "yyyy-mm-dd"; another text day-first (its fifth character a
// digit) turned round, anything else kept as it is.
std::string CashLineDate(const std::string& dataTr);

// The entry description of a row under its list: the bank's three descriptions,
// or the document, " / " and the first description.
std::string ImportLineDescription(const ImportListProfile& p, const StagedBankLine& r);

}  // namespace qz::imports
