#pragma once
// The layouts of the warehouse program's tables, declared once (as core/Tables
// declares the bookkeeping program's). The data module, the year preparation,
// the company list and the later tools create and read their tables from these
// declarations, looked up by file name. Several file names are also used by the
// bookkeeping program with other layouts, so the two lists are kept apart.
#include <string>
#include <string_view>
#include <vector>

#include "core/Tables.h"

namespace qz::warehouse {

using qz::core::TableDecl;
using qz::core::TableFolder;

// Every declared table: the year tables, then the company's and the system's.
const std::vector<TableDecl>& WarehouseTables();
// The declaration of a table by its file name (letter case ignored), nullptr when none.
const TableDecl* FindWarehouseTable(std::string_view fileName);
// The layout of a declared table; throws std::out_of_range for an unknown name.
const qz::db::TableDef& WarehouseLayout(std::string_view fileName);

namespace files {
inline constexpr const char* Headers = "Magnag.db";
inline constexpr const char* Lines = "Notym.db";
inline constexpr const char* Goods = "Kontab.db";
inline constexpr const char* Contractors = "Klienci.db";
inline constexpr const char* InvoiceLinks = "Fakt_kontrahn.db";
inline constexpr const char* OldInvoiceLinks = "Fakt_kontrah.db";
inline constexpr const char* YearParams = "Param.db";
inline constexpr const char* LastNumbers = "Numer.db";
inline constexpr const char* MonthCounters = "NrRejMc.db";
inline constexpr const char* MonthHistory = "Zbhist.db";
inline constexpr const char* Journals = "Dziennik.db";
inline constexpr const char* Phrases = "Dopisz.db";
inline constexpr const char* OldPhrases = "Dopisek.db";
inline constexpr const char* Postcodes = "Miastau.db";
inline constexpr const char* Communities = "Wspoln.db";
inline constexpr const char* YearList = "Lataks_m.db";
inline constexpr const char* CompanyList = "Maguzytk.db";
inline constexpr const char* OldCompanyList = "Maguz.db";
}  // namespace files

// The goods table's index on SYMBOL folding letters, as the program compares
// symbols: a symbol's rows are found through it, whatever their letter case.
inline constexpr const char* kGoodsFoldedIndex = "SYMBOLX";

// Other fixed file names of the warehouse program.
inline constexpr const char* kLockFileName = "Openmag.log";
inline constexpr const char* kStartFileName = "Start_varoror.XML";
inline constexpr const char* kProgramStartFile = "Startprg.log";
inline constexpr const char* kTaxOfficeList = "cdsKodyUST.xml";

// The opening-balance document every year starts with.
inline constexpr const char* kOpeningBalanceNumber = "00-00-00000-BO";

}  // namespace qz::warehouse
