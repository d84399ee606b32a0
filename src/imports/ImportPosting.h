#pragma once
// Posting ticked import lines as journal entries of the document open in the
// document form (the data module's cdsNotyT, kept on that document's entries).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imports/BankConversion.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::imports {

struct PostingPorts {
    std::function<void(const std::string& caption, const std::string& text)> warn;
    std::function<bool(const std::string& caption, const std::string& text)> ask;
};

// The date of a bank line as "yyyy-mm-dd": the day its date names in any form a
// file writes (ReadFileDate: 15.01.2019, 20190115, 2019-1-5); another text of 10
// characters day-first turned round or kept, anything else "".
std::string BankLineDate(const std::string& dataTr);

// Posts the ticked lines, in their order, into the entries dataset with the next
// entry ids and line numbers (LastEntryId, EntryLineCounter; the empty first line
// of a new document is filled and keeps its id). A line whose date differs from the document's is
// asked about; in the bank list (group 30) the operator may stop the asking for
// the rest of the posting, the cash (60) and exchange-difference (40) lists ask
// for every such line. Gives the ids of the lines posted (a line declined at the
// question is not). A bank or cash line whose amount holds a fraction of a grosz
// (a list read before such amounts were refused) is not posted: the lines are
// named in one warning and their ids given in `refused`, to stay on the list.
// `entryOfLine`, when given, takes the entry id (IDNOTY) each posted line became.
std::vector<int> PostBankLines(const std::vector<StagedBankLine>& lines, qz::data::ClientDataSet& entries,
                               const PostingPorts& ports, int group = 30, std::vector<int>* refused = nullptr,
                               std::map<int, std::int64_t>* entryOfLine = nullptr);

// Deletes the lines of these ids from a list's table (BankImp30.db by default).
void DeleteBankLines(const std::string& companyFolder, const std::vector<int>& ids,
                     const std::string& tableFile = kBankConvertedFile);
// Sets the tick of one line, or of every line when id is 0.
void TickBankLines(const std::string& companyFolder, int id, int wyb,
                   const std::string& tableFile = kBankConvertedFile);

}  // namespace qz::imports
