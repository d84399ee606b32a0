#pragma once
// The four annexes of the accounting act whose balance sheets, income
// statements and e-reports the program keeps, and the names that follow from
// each: table-name prefix, form class, e-report file prefix and system code.
#include <string>

namespace qz::statements {

// The annex number itself is the value, as EReportAnnex holds it.
enum class Annex : int { Other = 1, Micro = 4, Small = 5, NonProfit = 6 };

inline constexpr Annex kAnnexes[] = {Annex::Other, Annex::Micro, Annex::Small, Annex::NonProfit};

// The annex of an EReportAnnex value; false for any other number.
bool AnnexFromNumber(int number, Annex& annex);

struct AnnexNames {
    const char* tablePrefix;      // "Z1_Inne_"
    const char* formClass;        // "TOBilansInneZal1"
    const char* eReportPrefix;    // "INNE_Z1_"
    const char* systemCode;       // "SFJINZ (1)"
    const char* formulaTable;     // "Z1_Inne_Bil_Form.db"
    const char* yearEndTable;     // "Z1_Inne_Bil_rok.db"
    const char* yearStartTable;   // "Z1_Inne_Bil_pocz.db"
    const char* introTable;       // "Z1_Inne_Bil_Mem_v1_2.db"
    const char* introDataSet;     // "Inne_Z1_MemT"
    int rowCount;                 // rows numbered 1..rowCount
};
const AnnexNames& Names(Annex annex);

}  // namespace qz::statements
