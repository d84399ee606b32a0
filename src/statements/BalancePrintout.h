#pragma once
// The balance-sheet printouts of the four annexes, built from the position
// descriptors: one line per numbered position (row number, caption, year-start
// and year-end amount, subtotals included) under "AKTYWA" and "PASYWA", with the
// company header, the period and the signature block of the annex. Annex 1
// starts the liabilities on a page of their own.
#include <string>

#include "platform/db/Value.h"
#include "platform/report/DataSource.h"
#include "platform/report/Template.h"
#include "statements/BalancePositions.h"

namespace qz::statements {

// The data source name and its fields: STRONA ("AKTYWA"/"PASYWA"), NR, OPIS, POCZ, ROK.
inline constexpr const char* kPrintoutSource = "bil";

qz::report::ReportTemplate BalancePrintoutTemplate(Annex annex);
// Fills the source with one row per numbered position in display order.
void FillBalancePrintout(qz::report::TableDataSource& source, Annex annex, const BalanceAmounts& yearStart,
                         const BalanceAmounts& yearEnd);

// The values the printout asks for.
struct BalancePrintValues {
    std::string programTitle;  // SystemPar
    std::string town;          // MIASTOSYS
    std::string printDate;     // DATASYS
    std::string name;          // NAZWAU
    std::string address;       // ADRESU
    std::string nip;           // NIPU
    std::string regon;         // REGONU
    std::string periodFrom;    // dd-mm-yyyy
    std::string periodTo;
};
// The printout's value handler: fills the names it knows (letter case ignored)
// and leaves any other value untouched.
void BalancePrintValue(const BalancePrintValues& values, const std::string& name, qz::db::Value& value);

}  // namespace qz::statements
