#pragma once
// Reading the files that the suite's cash program ("*_KP_KW_IMP.CSV", cash
// receipts KP and payments KW) and its exchange-rate add-in ("*_NBP_IMP.CSV",
// exchange-rate differences) leave in the data root's -PARAM- folder, into the
// cash list's KasaImp60.db or the exchange-difference list's NBPimp40.db.
//
// A line is a record of ";"-terminated fields (text after the last ";" is
// ignored, at most ten fields are read): the document, the date, a description,
// the amount and a second description. The whole file is read and checked
// before the list's table is replaced, so a bad amount or date leaves the old
// rows. An amount is read as imports/ImportedValues.h PlainFileAmount reads it, with
// "," or "." as its decimal mark; a cash receipt or payment holds whole grosze (an
// exchange difference may hold less, as the add-in computes it); a date, when
// given, names a day (ReadFileDate) and is kept as written, without a time after it.
#include <string>
#include <string_view>
#include <vector>

#include "imports/BankConversion.h"

namespace qz::imports {

struct CashFileReading {
    std::vector<StagedBankLine> rows;
    int badLine = 0;         // number of the file's line refused (0: none), for its amount or its date
    std::string badAmount;   // that line's amount as read, when the amount was refused
    std::string badWord;     // the currency or word beside that amount's number, when it was refused for it
    bool badTooLarge = false; // the amount is a number, but 10^13 zł or more (no table holds it to the grosz)
    bool badFraction = false; // the amount holds a fraction of a grosz (cash receipts and payments only)
    std::string badDate;     // that line's date as read, when the date names no day
    std::vector<int> unreadLines;  // numbers of the non-empty lines without a ";"-terminated field
    int endMarkLine = 0;     // line whose end-of-file mark ended the file before more text (0: none)
    std::vector<int> cp1250Lines;  // lines read as Windows-1250 in a file otherwise UTF-8
};

// Turns the file's lines into rows of the cash list (`exchange` false) or of the
// exchange-difference list: the amount non-negative and the cash or bank side's
// account set from the sign (cash: a KW document pays out). Empty lines give no
// row; a line without a ";" outside quotes gives none either and is listed in
// `unreadLines`. Lines are counted as in the file.
CashFileReading ReadCashLines(const std::vector<std::string>& lines, bool exchange, const std::string& cashAccount,
                              const std::string& bankAccount);

// The same for the file's bytes: decoded once for the whole file (UTF-8 when all
// of it is, else Windows-1250; a byte-order mark dropped first), cut into lines.
CashFileReading ReadCashFile(std::string_view bytes, bool exchange, const std::string& cashAccount,
                             const std::string& bankAccount);

// The read command of the cash list (group 60) or the exchange-difference list
// (group 40): the file dialog in -PARAM-, the reading, the question before rows
// not yet posted are replaced, and the new table. Lines left unread are listed
// by number before the question. Reports every failure; true
// when the table was replaced.
bool ReadCashFileIntoList(int group);

}  // namespace qz::imports
