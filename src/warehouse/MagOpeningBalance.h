#pragma once
// The opening-balance document of a year ("00-00-00000-BO") filled from the
// previous year's closing balance BZ_<year-1>.XML: one line per price layer left
// in stock, with its goods, price, quantity, unit and VAT code. Goods the
// catalogue lacks are added as "(2)" + name with no stock; every quantity reaches
// the catalogue when the document is saved, like a receipt.
#include <string>

namespace qz::warehouse {

// The previous year's closing-balance file of the open year:
// CompanyDataPath/<year-1><suffix>/BZ_<year-1>.XML, folder and file found
// regardless of letter case.
std::string OpeningBalanceSourceFile();

struct OpeningBalanceImport {
    // Imported: the document's lines replaced in the form (stored with its save).
    // Refused: a row holds what no line may (OpeningBalanceRowFault), nothing imported.
    enum class Outcome { NoFile, Unreadable, NoRows, Declined, Imported, Refused };
    Outcome outcome = Outcome::NoFile;
    std::string file;
    int deletedLines = 0;   // lines of the document removed before the import
    int importedLines = 0;
    int createdGoods = 0;   // goods added to the catalogue
};

// "&ImportBZ" on the document in hand (CurrentDocumentNumber, DocumentDate):
// the file read, the document's lines replaced on the operator's Yes when it has
// any, one line per row of the file numbered from 1, then the document's
// totals. Nothing is written: the lines are stored with the document's save,
// which judges them like any other change of its lines.
OpeningBalanceImport ImportOpeningBalance();

struct ClosingBalanceRow;
// What a row of the file (1-based) holds that no line may, "" when nothing: a
// quantity below 0, not finite, or with more than the 4 decimals a line's
// quantity keeps (a quantity within a rounding remainder of 4 decimals, as a sum
// of doubles leaves it, is taken as those 4 decimals); a price that is not finite or is 10^13 zł or more once rounded.
// The file is the program's own, yet may come from elsewhere or be damaged: such
// a row refuses the whole import, named in the message.
std::string OpeningBalanceRowFault(const ClosingBalanceRow& row, int rowNumber);

}  // namespace qz::warehouse
