#pragma once
// The settlements editor's printouts: the transactions of the current account
// (140 open, 141 settled, 142 all) and the open transactions of an account range
// by due date (145) or by days past due (146), each transaction followed by the
// clearings linked to it. The rows are selected with SQL over Transroz.db and
// Rozlicz.db, copied into the work tables TransMast.db and RozliczDet.db of the
// year folder (146 first counts the days in Transroz_rob.db), and shown through
// the report preview on the templates frxReport140 and frxReport145.
#include <optional>
#include <string>
#include <string_view>

#include "core/WorkingContext.h"
#include "platform/db/TableDef.h"
#include "platform/db/Value.h"
#include "platform/report/Template.h"

class QWidget;

namespace qz::settlements {

inline constexpr const char* TransMastFile = "TransMast.db";
inline constexpr const char* RozliczDetFile = "RozliczDet.db";
inline constexpr const char* TransRozRobFile = "Transroz_rob.db";
// Names of the templates' data sources.
inline constexpr const char* TransMastSource = "frxDBTransMastT";
inline constexpr const char* RozliczDetSource = "frxDBRozliczDetT";
inline constexpr const char* NoSettlementRows = "Brak danych do wydruku.";
inline constexpr const char* MissingAccountName = "Brak nazwy konta";

// Work table layouts. `byAccount`: the printouts 145 and 146, which add KONTOX
// and KontotransX to TransMast.db.
qz::db::TableDef TransMastLayout(bool byAccount);
qz::db::TableDef RozliczDetLayout();
qz::db::TableDef TransRozRobLayout();

// Whole days from a due date "yyyy-mm-dd" to the print date "yyyy-mm-dd".
// Empty: no due date (left out silently); Blank: it begins with a blank or is no
// date at all (reported and left out).
enum class DueDateKind { Valid, Empty, Blank };
struct DueDays {
    DueDateKind kind = DueDateKind::Empty;
    long long days = 0;
};
DueDays DaysFromDueDate(const std::string& dueDate, const std::string& printIso);

// PrintDate of the context as "yyyy-mm-dd" (read in the system's date order).
std::string PrintDateIso(const qz::core::WorkingContext& c);
// The settlement accounts' range proposed to the account-range dialog: from the
// lower prefix with "-" to the higher prefix with the Z tail, and its group caption.
void ProposeSettlementAccountRange(qz::core::WorkingContext& c);
// The report title of a printout code (accountCaption: the editor's "Aktualne
// konto" caption; days: the days of 146 as printed).
std::string SettlementReportTitle(int code, const qz::core::WorkingContext& c, const std::string& accountCaption,
                                  const std::string& days);

// The sums printed under the list: debit and credit amounts of the printed
// transactions and of the clearings printed under them.
struct PrintoutSums {
    double wn = 0, ma = 0;
};

// The templates' values by name (letter case ignored); false for a name not known.
bool SettlementReportVariable(const qz::core::WorkingContext& c, const PrintoutSums& sums, std::string_view name,
                              qz::db::Value& value);

qz::report::ReportTemplate SettlementTemplate140();
qz::report::ReportTemplate SettlementTemplate145();

// Steps 2 to 6 of a printout for ReportCode (140, 141, 142, 145, 146): the
// dialogs of 145 and 146, the selection, the work tables and the preview. The
// editor has applied its pending changes before. True when a preview was shown.
bool RunSettlementPrintout(const std::string& yearFolder, const std::string& accountCaption, QWidget* parent);

}  // namespace qz::settlements
