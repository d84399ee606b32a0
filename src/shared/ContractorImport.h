#pragma once
// Bringing contractors in from outside, for both programs: the import from
// another contractor table (Klienci*.db of another company, year or program of
// the suite) and the rules of the contractor CSV import: the column schemes
// (ImpKontrahSzabl.db), the conversion of a cut CSV record into a work row
// (ImpKontrahRob.db) and the writing of the new contractors. The window of the
// CSV import is TImpKontrahHO (TImpKontrahHO.h). Imports only add: an existing
// symbol (letter case ignored) is never changed.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace qz::shared {

// --- Import from another contractor table ---------------------------------------------

// The fields a source table must have.
const std::vector<std::string>& ContractorImportFields();

// The symbol under which a source contractor is stored: Polish letters folded,
// upper case, only "-", digits and A-Z, padded with "-" to five characters.
std::string ImportedContractorSymbol(const std::string& sourceSymbol);

struct TableImportResult {
    bool refused = false;  // the open year's own table was picked
    bool failed = false;   // stopped at a row (reported)
    int added = 0;
    int skipped = 0;       // symbols already present
};

// Copies the missing contractors of `sourceFile` into the contractor table
// `targetFile` of `targetFolder`. The own table (same folder, compared by
// canonical path) is refused with its message; a source lacking a field or a row
// that cannot be written stops the import with the warning naming both tables
// (the rows written before stay). "Import kontrahentów zakończony." closes an
// import that ran to its end.
TableImportResult ImportContractorsFromTable(const std::string& targetFolder, const std::string& targetFile,
                                             const std::string& sourceFile);

// --- CSV schemes ------------------------------------------------------------------------

inline constexpr const char* CsvSchemeFile = "ImpKontrahSzabl.db";
inline constexpr const char* CsvWorkFile = "ImpKontrahRob.db";
inline constexpr int kCsvFieldBoxes = 9;  // symbol, NIP, name 1, name 2, code, town, street, house, flat

// The column chosen for each field box (0 = "Brak", n = Kol n).
using CsvColumnChoice = std::array<int, kCsvFieldBoxes>;

// Creates ImpKontrahSzabl.db in the company folder when missing, with the rows
// 0 to 3 and every column 0. Throws the engine's error.
void EnsureCsvSchemeTable(const std::string& companyFolder);
// The columns of a scheme; a missing row is added with zeros.
CsvColumnChoice LoadCsvScheme(const std::string& companyFolder, int scheme);
void SaveCsvScheme(const std::string& companyFolder, int scheme, const CsvColumnChoice& columns);

// --- CSV conversion ---------------------------------------------------------------------

struct CsvContractorRow {
    std::string symbol, nip, nazwa1, nazwa2, kodP, miasto, ulica, nrDom, nrLok;
};

inline constexpr const char* DefaultPostcode = "34-500";
inline constexpr const char* DefaultTown = "ZAKOPANE";

std::string CsvContractorSymbol(const std::string& text);
std::string CsvContractorNip(const std::string& text);
std::string CsvPostcode(const std::string& text);
std::string CsvTown(const std::string& text);
std::string CsvStreet(const std::string& text);
// House and flat number from one column (see the .cpp for the rule).
struct HouseNumber {
    std::string house, flat;
};
HouseNumber CsvHouseNumber(const std::string& text);

// One column-table record converted by the chosen columns.
CsvContractorRow ConvertCsvRecord(const std::vector<std::string>& columns, const CsvColumnChoice& choice);

// Writes the work table ImpKontrahRob.db anew in the company folder. Throws.
void WriteCsvWorkTable(const std::string& companyFolder, const std::vector<CsvContractorRow>& rows);
std::vector<CsvContractorRow> ReadCsvWorkTable(const std::string& companyFolder);

// --- Writing the new contractors -----------------------------------------------------

struct CsvWriteResult {
    int added = 0;
    int skippedExisting = 0;
    int skippedEmpty = 0;
    int applies = 0;  // applies made (one when there were new contractors)
    // The contractors' table refused the apply (the apply reported it): the new rows
    // wait in the working copy for the year's save.
    bool applyFailed = false;
    std::string postcodeError;  // the engine's text when the new postal codes were not written
};

// Adds every row whose symbol `contractors` lacks (letter case ignored) and the
// missing postal codes to Miastau.db of `yearFolder`; `apply` applies the
// contractors' pending changes once, at the end, and the new postal codes are
// written in the same unit (a stop at any moment leaves both or neither). Codes of
// contractors the year already holds, with no new contractor, are written alone.
CsvWriteResult WriteCsvContractors(const std::vector<CsvContractorRow>& rows, qz::data::ClientDataSet& contractors,
                                   const std::string& yearFolder,
                                   const std::function<bool(qz::data::ClientDataSet&)>& apply);
// The closing message of the writing.
std::string CsvWriteMessage(const CsvWriteResult& r);

}  // namespace qz::shared
