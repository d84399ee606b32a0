#pragma once
// The import of the documents that the suite's invoicing and warehouse programs
// export into "*_IMP.TXT" exchange files: for every document the open year does
// not have yet, a register header with its net and VAT amounts by rate and one
// empty journal entry, unposted; before that the postal code, the contractor and
// the contractor's analytic settlement account when they are missing.
//
// The file: line 1 "[UZYTKOWNIK]"; tag lines "[nn]value;" of the user block up to
// "[KONIEC UZYTKOWNIK]" (01 the company NIP without "-", 02 the year); then one
// block per document "[NOWY]" ... "[KONIEC NOWY]"; "[KONIEC]" ends the file.
// Each block is written as one unit of the year's write journal: a block that
// fails, or a stop at any moment, leaves none of its rows (an interrupted unit is
// put back when the year is opened next).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/WorkingContext.h"

namespace qz::imports {

// One line as the reader sees it: its word (between the first "[" and the first
// "]") and, for a tag line, the tag and the value (after "]" up to the first ";").
struct ExchangeLine {
    std::string word;
    bool tagLine = false;
    bool badTag = false;  // a tag line whose first two characters are not digits
    int tag = 0;
    std::string value;
};
ExchangeLine ParseExchangeLine(const std::string& line);

// An amount tag in grosze: an optional sign and digits, blanks anywhere (around
// it, between thousands); an empty text is 0. Nothing when it is not such a number.
std::optional<double> GroszeAmount(const std::string& text);
// "yyyymmdd" as "yyyy-mm-dd" when it is a valid date; nothing otherwise.
std::optional<std::string> ExchangeDate(const std::string& text);
// The contractor symbol as the imports build it: folded upper case, only "-",
// digits and A-Z kept, padded with "-" to five; "" when nothing is left.
std::string ImportedContractorSymbol(const std::string& text);

struct SuiteImportResult {
    bool stopped = false;  // the file was refused before anything was written
    int added = 0;         // documents added
    int skipped = 0;       // blocks skipped for a faulty line or a refused write
    // Blocks whose number the register holds for a different document (another
    // contractor, date or amounts): "number  z dnia date  symbol", listed in the
    // closing message. A block imported before (all the same) is not listed.
    std::vector<std::string> taken;
};

// Reads the file into the open company year of the context (year folder
// CompanyDataPath\CurrentYearText), with the messages of the run and its
// closing message. Raises DocumentCount, NextDocumentLp and LastEntryId for the
// documents added.
SuiteImportResult RunSuiteImport(const std::string& path, qz::core::WorkingContext& c);

}  // namespace qz::imports
