#pragma once
// The layouts of the bookkeeping program's tables, declared once. The data
// module, the year-folder preparation, the reindex and the archive copy all
// create and read their tables from these declarations, looked up by file name.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/TableDef.h"

namespace qz::core {

// Where a table lives.
enum class TableFolder {
    Year,     // CompanyDataPath + "\" + year
    Company,  // CompanyDataPath
    Common,   // CompanyDataPath + "\WSPOLNY"
    System,   // RqRootFolder + SystemFolderName
    Param,    // RqRootFolder + "-PARAM-"
};

struct TableDecl {
    std::string component;  // the data module's table component, e.g. "NotyRejT"
    TableFolder folder;
    qz::db::TableDef def;   // fields in their declared order, primary and secondary indexes
};

// Every declared table, in a fixed order (document tables first, then master data,
// then the small tables of the data module).
const std::vector<TableDecl>& DeclaredTables();

// The declaration of a table by its file name ("Rejestrqz.db"; letter case ignored),
// or nullptr when none is declared.
const TableDecl* FindTableDecl(std::string_view fileName);

// The layout of a declared table; throws std::out_of_range for an unknown file name.
const qz::db::TableDef& TableLayout(std::string_view fileName);

// Creates a declared table (fields, primary key and indexes) in the folder,
// replacing one of that name; throws std::out_of_range for an undeclared name
// and qz::db::DbError when the engine refuses.
void CreateDeclaredTable(const std::string& folder, std::string_view fileName);

// The declarations of one folder, in declaration order.
std::vector<const TableDecl*> TablesOfFolder(TableFolder folder);

// File names of the tables, as the code refers to them.
namespace files {
inline constexpr const char* Register = "Rejestrqz.db";
inline constexpr const char* CloneRegister = "RejestrKlon.db";
inline constexpr const char* Entries = "Notyqz.db";
inline constexpr const char* InvoiceLinks = "Fakt_kontrahn.db";
inline constexpr const char* InternalDocs = "Dok_wewn.db";
inline constexpr const char* MonthCounters = "NrRejMc.db";
inline constexpr const char* JournalPrintMaster = "NotyrejaMaster.db";
inline constexpr const char* JournalPrintDetail = "NotyDetail.db";
inline constexpr const char* Accounts = "Kontaqz.db";
inline constexpr const char* SyntheticAccounts = "Kontsyntqz.db";
inline constexpr const char* Contractors = "Klienciqz.db";
inline constexpr const char* YearParams = "Paramqz.db";
inline constexpr const char* CompanyList = "Uzytk_QZ.db";
inline constexpr const char* Postcodes = "Miastau.db";
inline constexpr const char* Partners = "Kprwlas.db";
inline constexpr const char* YearList = "Lataksqz.db";
inline constexpr const char* Transactions = "Transroz.db";
inline constexpr const char* Clearings = "Rozlicz.db";
inline constexpr const char* MaskGroups = "Konta_maski_gr.db";
inline constexpr const char* Masks = "Konta_maski.db";
inline constexpr const char* AccountTypes = "Konta_typ.db";
inline constexpr const char* Journals = "Dzienniqz.db";
inline constexpr const char* Phrases = "Dopisz.db";
inline constexpr const char* IncomePlan = "Bdoch.db";
inline constexpr const char* ExpensePlan = "Bwyd.db";
}  // namespace files

}  // namespace qz::core
