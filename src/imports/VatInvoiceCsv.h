#pragma once
// The VAT invoice CSV import up to its list: reading and splitting the file, the
// column schemes of sales (group 10) and purchases (group 20), the conversion of
// split rows into staged invoices and their export, with new postal codes and
// contractors, into the list Imp1020.db of the company folder.
//
// The field rules are plain functions so that the converter window and the tests
// use the same code; nothing here shows a message itself (warnings go through
// the `warn` callback of the conversion and the export).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/TableDef.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::imports {

inline constexpr const char* kVatSalesSchemesFile = "Imp10_szabl.db";
inline constexpr const char* kVatPurchaseSchemesFile = "Imp20_szabl.db";
inline constexpr const char* kVatStagingFile = "Imp1020_rob.db";
inline constexpr const char* kVatListFile = "Imp1020.db";

// Defaults of a contractor whose file gives no postal code, town or identity.
inline constexpr const char* kDefaultPostcode = "34-500";
inline constexpr const char* kDefaultTown = "ZAKOPANE";
inline constexpr const char* kDefaultSymbol = "DOMYSLNY";

// Width of a split column.
inline constexpr int kVatColumnWidth = 100;

// --- Reading and splitting -------------------------------------------------------------

// The non-empty lines of the file's bytes, each decoded on its own.
std::vector<std::string> ReadVatCsvLines(std::string_view fileBytes);

struct VatCsvSplit {
    bool separatorFound = false;
    std::vector<std::array<std::string, 25>> rows;  // Kol1..Kol25, each cut to 100 characters
};
// The separator from the first line only, quotes dropped (a quoted field keeps its
// separators and commas), broken records joined.
VatCsvSplit SplitVatCsv(const std::vector<std::string>& lines);

// The warning of a file without data lines.
std::string VatNoDataText();

// --- Column schemes ---------------------------------------------------------------------

// The sixteen invoice fields in the order of the column choice (Combo2..Combo17).
enum VatField {
    kFSymbol, kFNip, kFName, kFPostcode, kFTown, kFStreet, kFHouse, kFFlat,
    kFInvoice, kFIssueDate, kFDueDate, kFVatDate, kFNet, kFVat, kFGross, kFContact,
};
inline constexpr int kVatFieldCount = 16;
// Column choice per field: 0 none ("Brak"), n column Kol n.
using VatColumns = std::array<int, kVatFieldCount>;

inline constexpr int kVatSchemeCount = 5;  // 0 "Brak wyboru", 1..3, 4 "Inne"
const std::vector<std::string>& VatSchemeNames();
// The captions of the sixteen column combos; the invoice number's by group.
std::string VatFieldCaption(int field, int group);

const char* VatSchemesFile(int group);  // Imp10_szabl.db for 10, Imp20_szabl.db otherwise
VatColumns PresetVatColumns(int group, int scheme);
qz::db::TableDef VatSchemesLayout(int group);
// Creates the group's scheme table with its five preset rows when it is missing.
// Throws qz::db::DbError.
void EnsureVatSchemes(const std::string& companyFolder, int group);
// The scheme's columns; a scheme without a row gets one with no columns.
VatColumns LoadVatScheme(const std::string& companyFolder, int group, int scheme);
// Overwrites the scheme's row with the choices, when the row exists.
void SaveVatScheme(const std::string& companyFolder, int group, int scheme, const VatColumns& columns);

// --- Staged invoices --------------------------------------------------------------------

// A row of Imp1020_rob.db and Imp1020.db.
struct VatInvoiceRow {
    int id = 0;
    int wyb = 0;
    std::string symbolKl, nip, nazwa1, kodP, miasto, ulica, nrdom, nrlok, faktura, dataWyst, terminPlatn,
        dataRozlVat;
    double netto = 0, vat = 0, brutto = 0;
    std::string kontakt;
};

qz::db::TableDef VatInvoicesLayout(const char* fileName);
// Creates the table anew (replacing the old one) and writes the rows in one go.
// Throws qz::db::DbError.
void WriteVatInvoices(const std::string& companyFolder, const char* fileName, const std::vector<VatInvoiceRow>& rows);
// The rows in ID order; an absent table gives none.
std::vector<VatInvoiceRow> ReadVatInvoices(const std::string& companyFolder, const char* fileName = kVatListFile);
// Ticks (1) or unticks (0) one row of the list, or every row when id is 0.
void TickVatInvoices(const std::string& companyFolder, int id, int wyb);
// Deletes the rows of these IDs from the list.
void DeleteVatInvoices(const std::string& companyFolder, const std::vector<int>& ids);

// --- Field rules ------------------------------------------------------------------------

std::string VatSymbolText(std::string_view text);    // "" when shorter than five characters
std::string VatNipText(std::string_view text);       // letters and digits only
std::string VatPostcodeText(std::string_view text);  // "nn-nnn" or the default
std::string VatTownText(std::string_view text);
std::string VatStreetText(std::string_view text);
std::string VatHouseNumber(std::string_view text);
std::string VatFlatNumber(std::string_view text);
// A date as "yyyy-mm-dd" from a text in digits, in any form a file's date takes
// (imports/ImportedValues.h ReadFileDate); nothing when the text does not begin
// with a digit (an empty text gives ""). A text in digits that names no day is
// given as it stands, which IsCalendarDate then refuses.
std::optional<std::string> VatDateText(std::string_view text);
// A "yyyy-mm-dd" text naming a day of the calendar (year 1900 or later).
bool IsCalendarDate(std::string_view date);

enum class AmountReading { Ok, NotNumber, ReadError, NotZloty };
struct VatAmount {
    AmountReading reading = AmountReading::Ok;
    double value = 0;
    std::string word;  // NotZloty: the currency or word beside the number
};
// Blanks, the sign and the currency read as imports/ImportedValues.h
// PlainFileAmount reads them; a text with a comma read with the decimal comma, one
// without with the decimal point; an empty text is 0. A number beside another
// currency or a word is NotZloty; any other text that is not wholly such a number
// is a ReadError when it holds a digit or a comma or begins with "-", else
// NotNumber (value 0).
VatAmount ReadVatAmount(std::string_view text);

// --- Conversion and export --------------------------------------------------------------

using VatWarn = std::function<void(const std::string& caption, const std::string& text)>;

struct VatConversion {
    std::vector<VatInvoiceRow> rows;
    bool stopped = false;  // a reading error ended it; the rows before it stay
};
// Every split row by the columns; warnings through `warn`. An amount the
// regional format cannot read (after the first row) and a date that names no
// day of the calendar are reading errors: the row (and the amount's column) is
// named, dropped, and the conversion ends. A row is named by its number in
// rowNumbers, as the grid of split rows shows it; without them 1, 2, ...
VatConversion ConvertVatRows(const std::vector<std::array<std::string, 25>>& split, const VatColumns& columns,
                             const VatWarn& warn, const std::vector<int>& rowNumbers = {});

struct VatExport {
    int exported = 0;
    int contractorsAdded = 0;
    int postcodesAdded = 0;
    bool contractorsApplied = true;  // false: some were refused (reported)
};
// Writes the staged rows with an issue date into Imp1020.db (created anew), adds
// the missing postal codes to Miastau.db of the year folder and the missing
// contractors to `contractors` (applied every 31 and at the end). Throws
// qz::db::DbError when Imp1020.db cannot be created.
VatExport ExportVatInvoices(const std::vector<VatInvoiceRow>& staged, const std::string& companyFolder,
                            const std::string& yearFolder, qz::data::ClientDataSet* contractors, const VatWarn& warn);

}  // namespace qz::imports
